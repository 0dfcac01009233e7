/*
 * Sets up record-based panel sites for tests and plays the site manager's part while they connect
 * and transfer. A RecordSite joins an account, a factory panel, a site and its protocol; a
 * ConnectionDriver then works on that site through the global communication manager. Start must
 * come first, since it creates the link and sets the cursors. RunSteps then reads link steps from
 * the window queue until login, and RunJobs or RunJobCount read job results and progress from the
 * thread queue. Each driver keeps its own cursors and accepts messages only when wParam is its
 * site's address.
 */
#include "comm/protocols/tests/record_based_support.h"

#include "comm/events/job_id.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid000d_messages.h"
#include "panel/module_info.h"
#include "panel/items/panel_model_classes.h"

namespace comm::record_based_test {

void RecordBasedTest::SetUp() {
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  panel::RegisterPanelModelClasses();
  panel::RegisterSolvantaPanels();
  panel::RegisterWQ1550Panel();
  netmsg::RegisterClass(panel::TWQ1550Panel::StaticClassInfo());
  RegisterSiteManager(&fake_);
}

// The global registration goes back to the fixture's manager because fake_ is a member of the test
// and dies with it.
void RecordBasedTest::TearDown() {
  RegisterSiteManager(&SiteManager());
  hn_set_bind_address(nullptr);
}

// GoogleTest's fatal assertions can't be used in a constructor, so failures here are only recorded
// with EXPECT and the object still gets built. Without a family manager the constructor stops
// early, and P() must not be called then, as it dereferences that manager.
RecordSite::RecordSite(FakeSiteManager& Fake, int32_t Product, const std::string& Name) : fake(Fake) {
  info.Name = Name;
  info.ProductID = static_cast<uint32_t>(Product);
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(Product, nullptr, nullptr, 1, 0);
  EXPECT_TRUE(made) << Product;
  if (made) info.LinkedObject = made.release();  // the site frees it
  site = std::make_unique<TSite>();
  site->SetAccount(&account);
  fake.site = site.get();
  std::unique_ptr<TBaseSiteManager> manager = CreateRecordBasedSiteManager(site.get(), site->Panel());
  EXPECT_TRUE(manager) << Product;
  site->SetBaseSiteManager(std::move(manager));
  if (!site->BaseSiteManager()) return;
  site->BaseSiteManager()->AfterCreation(&account);
  site->BaseSiteManager()->COMProtocol()->SetPanel(site->Panel());
}

// The link is destroyed while the site it was created for still exists, as members go only after
// this body. The fake's pointer is cleared only if it still names this site, because a RecordSite
// made later on the same fake may have replaced it.
RecordSite::~RecordSite() {
  if (site && site->ComLinkCreated()) GetCommunicationManager()->DestroyComLink(site.get());
  if (fake.site == site.get()) fake.site = nullptr;
}

ConnectionDriver::ConnectionDriver(RecordSite& Site, TSMConnectionSequence Sequence, std::string Login,
                                   std::string Password)
    : s_(Site), sequence_(Sequence), login_(std::move(Login)), password_(std::move(Password)) {}

void ConnectionDriver::Start() {
  // Both cursors are taken before the link exists, so messages of earlier connections are passed
  // over and none of this one is missed.
  windowCursor_ = SiteManager().WindowMark();
  threadCursor_ = SiteManager().thread().Received().size();
  TCommunicationManager* manager = GetCommunicationManager();
  ASSERT_EQ(manager->CreateComLink(s_.site.get()), 0);
  s_.site->SetComLinkCreated(true);
  s_.info.ConnectJobID = job_;
  // RunSteps takes a nonzero value here as a disconnection that has begun, so it must start at
  // zero.
  s_.info.DisconnectJobID = 0;
  foundation::TMemoryStream ms;
  ASSERT_EQ(s_.P().NXConnectionParamsValidated(&s_.info, job_, &ms, login_, password_, false, sequence_), 0);
  // The protocol has just written its batch to the stream; Connect has to read it from the start.
  ms.SetPosition(0);
  ASSERT_EQ(manager->Connect(s_.site.get(), ms, job_), 0);
}

// Gives the last answer of the connection batch, or null if the result can't be fetched or the
// batch has no answer. The list belongs to the local seq, so the caller gets a clone of its own.
std::unique_ptr<netmsg::TNXCustomMessage> ConnectionDriver::LastReply() {
  netmsg::TNXMemoryStream ms;
  int32_t in = 0, out = 0;
  if (GetCommunicationManager()->GetConnectionMessagesResult(s_.site.get(), ms, in, out) < 0) return nullptr;
  progress::THNPConnection seq;
  seq.LoadFromStream(ms);
  netmsg::TNXCustomMessage* last = seq.Batch.OutMsgList.Last();
  return last ? last->Clone() : nullptr;
}

bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    platform::ThreadMessage m;
    const uintptr_t id = s_.Id();
    if (!SiteManager().NextWindow(
            windowCursor_, [&](const platform::ThreadMessage& x) { return x.message == em::kLinkStep && x.wParam == id; },
            m)) {
      // No step came in time. failedStep is left alone, so a value still at -1 tells this case, or
      // a refusal, from a step that reported failure.
      return false;
    }
    switch (static_cast<int32_t>(m.lParam)) {
      case sc::kIdentifyDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        int32_t status = 2;
        identifyResult = s_.P().NXHandleSuccessfullPanelIdentification(reply.get(), job_, status);
        identifyStatus = status;
        // Refused: the step failed, or (version 1) the disconnection began.
        if (identifyResult != 0 || s_.info.DisconnectJobID != 0) return false;
        break;
      }
      case sc::kPIDListDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        auto* list = dynamic_cast<netmsg::TNXPID0000_PIDListMessage*>(reply.get());
        EXPECT_NE(list, nullptr);
        if (!list) return false;
        // The supported list has to be updated before the next batch is built, since the same call
        // as in Start now continues the sequence under the same job id.
        s_.P().NXUpdateSupportedPIDList(&list->PIDList, false);
        foundation::TMemoryStream ms;
        EXPECT_EQ(s_.P().NXConnectionParamsValidated(&s_.info, job_, &ms, login_, password_, false, sequence_), 0);
        ms.SetPosition(0);
        EXPECT_EQ(manager->Connect(s_.site.get(), ms, job_), 0);
        break;
      }
      case sc::kLoginDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        // The session id is stored before the protocol handles the login. A reply of another type
        // leaves it unchanged, and the login is still handled.
        if (auto* login = dynamic_cast<netmsg::TNXPID0001_LoginMessage*>(reply.get())) s_.info.SessionID = login->SessionID;
        s_.P().NXHandleLoginSuccessfull(0, nullptr);
        return true;
      }
      case sc::kIdentifyFailed:
      case sc::kLoginFailed:
      case sc::kPIDListFailed:
      case sc::kPushFailed:
      case sc::kConnectionLost:
      case sc::kSocketFailed:
      case sc::kSerialFailed:
        failedStep = static_cast<int32_t>(m.lParam);
        return false;
      // Other steps of this site need no judgement; the loop waits for the next one.
      default:
        break;
    }
  }
}

void ConnectionDriver::HandleOneJob(const platform::ThreadMessage& m) {
  TMessage message;
  message.Msg = m.message;
  message.WParam = m.wParam;
  message.LParam = m.lParam;
  EXPECT_TRUE(s_.P().NXHandleBatchMessageReceived(message));
}

// Done() is tested before each job, so a condition that already holds consumes nothing. Progress
// reports handled inside RunJobCount don't trigger a test themselves: a condition they fulfil is
// noticed only after the next job result.
bool ConnectionDriver::RunJobs(const std::function<bool()>& Done) {
  while (!Done()) {
    if (!RunJobCount(1)) return false;
  }
  return true;
}

// The counter rises for every report, even one whose item can't be fetched or that isn't routed.
// lParam identifies the item to fetch.
void ConnectionDriver::HandleProgress(const platform::ThreadMessage& m) {
  ++progressReports;
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  if (GetCommunicationManager()->GetProcessProgressItem(s_.site.get(), static_cast<uint32_t>(m.lParam), message) < 0)
    return;
  auto* progress = dynamic_cast<netmsg::TNXBatchProcessProgress*>(message.get());
  if (!progress || !routeProgress) return;
  TRecordBasedCOMProtocol& p = s_.P();
  // The network library reports the answers of every batch; only version 2's containers
  // ask for them (the others merge their replies when the job completes).
  if (p.Traits().Class != TRecordBasedClass::rbSolvantaV2) return;
  switch (progress->Tag) {
    case 0:
      p.NXHandleRecordReadMessage(progress, NewJobID());
      break;
    case 23:
    case 26:
      p.NXProcess_ModuleReadAllPhysicalMessageOnProgression(progress);
      break;
    case 24:
    case 25:
      for (int i = 0; i < progress->Items.Count(); ++i) {
        auto* write = dynamic_cast<netmsg::TNXPID000D_WritePhysicalMessage*>(progress->Items.GetItems(i));
        // Items of another type, or with a serial number the site's module list doesn't know, give
        // null and are skipped.
        panel::TModuleInfo* info = write ? s_.info.ModuleInfoList.GetModuleInfo(write->SerialNo) : nullptr;
        if (info) p.ApplyAcknowledgedModuleWrite(write, info->LinkedModule());
      }
      break;
    default:
      break;
  }
}

// Only job results count towards Count; progress reports are handled in passing. With Count 2 and
// the messages progress, job, progress, job, i goes 0, 1, 1, 2. Returns false as soon as a wait
// finds no match.
bool ConnectionDriver::RunJobCount(int Count) {
  const uintptr_t id = s_.Id();
  for (int i = 0; i < Count;) {
    const long at = SiteManager().thread().WaitForMatch(threadCursor_, [&](const platform::ThreadMessage& x) {
      return (x.message == em::kLinkJobResult || x.message == em::kLinkBatchProcessProgress) && x.wParam == id;
    });
    if (at < 0) return false;
    const platform::ThreadMessage m = SiteManager().thread().Received()[static_cast<size_t>(at)];
    // The index counts from the start of the received messages, so a match at 7 moves the cursor
    // to 8. It moves before the message is handled, so neither branch can meet the same message
    // again.
    threadCursor_ = static_cast<size_t>(at) + 1;
    if (m.message == em::kLinkBatchProcessProgress) {
      HandleProgress(m);
      continue;
    }
    HandleOneJob(m);
    ++i;
  }
  return true;
}

}  // namespace comm::record_based_test
