/*
 * Lets a test play the site manager's part towards a family protocol. ProtocolSite puts together
 * the account, panel, site and family site manager. ProtocolConnectionDriver then creates the
 * link, has the protocol write the connection batch, and passes identification replies and
 * finished jobs back to the protocol. It reads steps from the window log and jobs from the owner
 * thread's list, with a separate cursor for each. CallPanelOverModem stands apart: it builds the
 * whole sequence by hand and logs in through a simulated modem.
 */
#include "comm/site_routines/testing/protocol_fixture.h"

#include <sstream>

#include "comm/jobs/com_progress.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/panel_sim.h"

namespace comm::engine_fixture {

namespace em = engine_messages;

void FakeProtocolSiteManager::DoAccountStatusChanged(void*, TAccount*, int32_t NewStatus, bool) {
  statuses.push_back(NewStatus);
}

// An unknown record type returns false and leaves MS untouched, whereas a stored but empty entry
// returns true. The position goes back to 0 so that the caller reads from the first byte.
bool FakeProtocolSiteManager::GetRecordTypeStream(TPanelInfo*, uint32_t RecordType, panel::TDSMemoryStream& MS) {
  auto found = store.find(RecordType);
  if (found == store.end()) return false;
  MS.Write(found->second.data(), static_cast<int64_t>(found->second.size()));
  MS.SetPosition(0);
  return true;
}

// Forwards to the real manager, so the job ends on the link as well. The panel information is
// ignored: the job is ended for whichever site was attached to the fake last, and -1 is returned
// when there is none.
int32_t FakeProtocolSiteManager::NXEndOfJob(TPanelInfo*, uint32_t JobID) {
  return site ? GetCommunicationManager()->EndOfJob(site, JobID) : -1;
}

void FakeProtocolSiteManager::FillPanelProgramming(TPanelInfo*) { ++fills; }

void FakeProtocolSiteManager::NXHandleAutomaticOperationJobFinished(TSite*, int32_t, int32_t, int32_t, int32_t) {
  ++jobsFinished;
}

ProtocolSite::ProtocolSite(FakeProtocolSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision,
                           const std::string& Name, const SiteManagerFactory& Create)
    : fake(Fake) {
  info.Name = Name;
  info.ProductID = static_cast<uint32_t>(Product);
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(Product, nullptr, nullptr, Version, Revision);
  EXPECT_TRUE(made) << Product;
  if (made) info.LinkedObject = made.release();  // the site frees it
  site = std::make_unique<TSite>();
  site->SetAccount(&account);
  // Attached before Create and AfterCreation run, so that a call they make back into the fake
  // already finds the site.
  fake.site = site.get();
  std::unique_ptr<TBaseSiteManager> manager = Create(site.get(), site->Panel());
  EXPECT_TRUE(manager) << Product;
  site->SetBaseSiteManager(std::move(manager));
  // Without a family site manager there is no protocol to set up, and Protocol() must not be
  // called on such a site.
  if (!site->BaseSiteManager()) return;
  site->BaseSiteManager()->AfterCreation(&account);
  site->BaseSiteManager()->COMProtocol()->SetPanel(site->Panel());
}

// The link is closed while the site is still alive, since members are destroyed only after this
// body. The fake's pointer is cleared only if it still names this site; a later ProtocolSite on
// the same fake keeps its own.
ProtocolSite::~ProtocolSite() {
  if (site && site->ComLinkCreated()) GetCommunicationManager()->DestroyComLink(site.get());
  if (fake.site == site.get()) fake.site = nullptr;
}

ProtocolConnectionDriver::ProtocolConnectionDriver(ProtocolSite& Site, TSMConnectionSequence Sequence,
                                                   std::string Password1, std::string Password2, bool Installer,
                                                   uint32_t Job)
    : site_(Site),
      sequence_(Sequence),
      password1_(std::move(Password1)),
      password2_(std::move(Password2)),
      installer_(Installer),
      job_(Job) {}

HRESULT ProtocolConnectionDriver::ValidateParams(foundation::TMemoryStream& MS) {
  return site_.Protocol().NXConnectionParamsValidated(&site_.info, job_, &MS, password1_, password2_, installer_,
                                                      sequence_);
}

void ProtocolConnectionDriver::Start() {
  // Both cursors are taken before the link is created, so messages left by earlier tests are
  // skipped and none from this link is lost.
  windowCursor_ = SiteManager().WindowMark();
  threadCursor_ = SiteManager().thread().Received().size();
  TCommunicationManager* manager = GetCommunicationManager();
  ASSERT_EQ(manager->CreateComLink(site_.site.get()), 0);
  site_.site->SetComLinkCreated(true);
  site_.info.ConnectJobID = job_;
  site_.info.DisconnectJobID = 0;
  foundation::TMemoryStream ms;
  ASSERT_EQ(ValidateParams(ms), 0);
  // Rewinds the batch that the protocol has just written, so that Connect reads it from the start.
  ms.SetPosition(0);
  ASSERT_EQ(manager->Connect(site_.site.get(), ms, job_), 0);
}

std::unique_ptr<netmsg::TNXCustomMessage> ProtocolConnectionDriver::LastReply() {
  netmsg::TNXMemoryStream ms;
  int32_t in = 0, out = 0;
  if (GetCommunicationManager()->GetConnectionMessagesResult(site_.site.get(), ms, in, out) < 0) return nullptr;
  progress::THNPConnection seq;
  seq.LoadFromStream(ms);
  netmsg::TNXCustomMessage* last = seq.Batch.OutMsgList.Last();
  // The sequence is local and its messages go with it, so the caller gets a copy. The result is
  // null when the manager reports an error or no reply has come yet.
  return last ? last->Clone() : nullptr;
}

// Takes one step per call, in order of arrival; steps of other sites are passed over. Step keeps
// its old value when the wait fails.
bool ProtocolConnectionDriver::NextStep(int32_t& Step) {
  platform::ThreadMessage m;
  const uintptr_t id = site_.Id();
  if (!SiteManager().NextWindow(
          windowCursor_, [&](const platform::ThreadMessage& x) { return x.message == em::kLinkStep && x.wParam == id; },
          m)) {
    return false;
  }
  Step = static_cast<int32_t>(m.lParam);
  return true;
}

void ProtocolConnectionDriver::Identify() {
  std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
  // Starts at 2, so an identifyStatus of 2 can also mean that the protocol left it alone, while -1
  // means Identify has not run.
  int32_t status = 2;
  identifyResult = site_.Protocol().NXHandleSuccessfullPanelIdentification(reply.get(), job_, status);
  identifyStatus = status;
}

// Done is tested before each job, so nothing is consumed if it already holds. Jobs go one at a
// time to stop right after the one that satisfies it; progress reports alone do not cause a new
// test.
bool ProtocolConnectionDriver::RunJobs(const std::function<bool()>& Done) {
  while (!Done()) {
    if (!RunJobCount(1)) return false;
  }
  return true;
}

bool ProtocolConnectionDriver::RunJobCount(int Count) {
  const uintptr_t id = site_.Id();
  // Only job results advance i. For Count = 2 and the messages result, progress, result, the loop
  // makes three passes and i goes 1, 1, 2.
  for (int i = 0; i < Count;) {
    // The match keeps the message it accepts: the thread's whole list is not copied per job.
    platform::ThreadMessage m;
    const long at = SiteManager().thread().WaitForMatch(threadCursor_, [&](const platform::ThreadMessage& x) {
      if ((x.message != em::kLinkJobResult && x.message != em::kLinkBatchProcessProgress) || x.wParam != id)
        return false;
      m = x;
      return true;
    });
    if (at < 0) {
      ADD_FAILURE() << "no job ended for the site; since the last one it had " << SiteMessages();
      return false;
    }
    // Moved on before the message is handled, so a handler that waits through this driver again
    // starts after it. A match at index 7 sets the cursor to 8.
    threadCursor_ = static_cast<size_t>(at) + 1;
    if (m.message == em::kLinkBatchProcessProgress) {
      HandleProgress(m);
      continue;
    }
    TMessage message;
    message.Msg = m.message;
    message.WParam = m.wParam;
    message.LParam = m.lParam;
    // A message the protocol does not accept fails the test but still counts as a job, so the loop
    // goes on.
    EXPECT_TRUE(site_.Protocol().NXHandleBatchMessageReceived(message));
    ++i;
  }
  return true;
}

std::string ProtocolConnectionDriver::SiteMessages() {
  const uintptr_t id = site_.Id();
  // Gives the count, then each message in hex with its lParam in decimal. Messages 1025 and 1026
  // with lParams 5 and 0 read "2: 0x401(5), 0x402(0)", and no messages read "0".
  const auto list = [id](const std::vector<platform::ThreadMessage>& messages, size_t from) {
    std::ostringstream text;
    size_t count = 0;
    for (size_t i = from; i < messages.size(); ++i) {
      const platform::ThreadMessage& m = messages[i];
      if (m.wParam != id) continue;
      text << (count++ == 0 ? "" : ", ") << std::hex << "0x" << m.message << std::dec << "(" << m.lParam << ")";
    }
    return std::to_string(count) + (count == 0 ? "" : ": " + text.str());
  };
  // The whole window log is passed because windowCursor_ counts from its beginning, and list
  // applies that offset itself.
  return "thread messages " + list(SiteManager().thread().Received(), threadCursor_) + "; window messages " +
         list(SiteManager().WindowMessages(0), windowCursor_);
}

void CallPanelOverModem(TSite* Site, peers::PanelSim& Panel, int32_t Port,
                        std::unique_ptr<peers::DialupModemSim>& Modem) {
  uint16_t panelPort = 0;
  std::string error;
  // The panel has to listen first: its port is known only afterwards, and the modem needs it to
  // reach the panel.
  ASSERT_TRUE(Panel.ListenTcp(&panelPort, "127.0.0.1", &error)) << error;
  peers::DialupModemSimOptions options;
  options.panel_port = panelPort;
  // Handed to the caller because the link keeps running through the modem after this function
  // returns, so Modem must outlive the link.
  Modem = std::make_unique<peers::DialupModemSim>(options);
  ASSERT_TRUE(Modem->Open(&error)) << error;
  // Maps the serial port number to the modem's pseudo-terminal before Connect starts the sequence
  // that opens that port.
  ASSERT_EQ(hn_set_serial_port_path(Port, Modem->SlavePath().c_str()), HN_OK);

  progress::THNPConnection sequence;
  auto config = std::make_unique<netmsg::TNXConfigPanelMessage>();
  config->HeartBeatTimeout = 0;
  // The list takes each message over and leaves the local pointer empty, so the fields must be set
  // before Add. The order of the Add calls is the order of the sequence: configuration, stack,
  // modem, dialling, identification, login.
  sequence.Batch.InMsgList.Add(std::move(config));
  auto stack = std::make_unique<netmsg::TNXConfigSelectStackMessage>();
  stack->StackType = netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetworkOverModem;
  stack->StackOverQP903 = false;
  sequence.Batch.InMsgList.Add(std::move(stack));
  auto connect = std::make_unique<netmsg::TNXChannel_ModemConnectMessage>();
  connect->SerialPort = Port;
  sequence.Batch.InMsgList.Add(std::move(connect));
  auto dial = std::make_unique<netmsg::TNXChannel_ModemDialMessage>();
  dial->PanelPhoneNumber = "5551234";
  sequence.Batch.InMsgList.Add(std::move(dial));
  sequence.Batch.InMsgList.Add(std::make_unique<netmsg::TNXPID0000_IdentifyMessage>());
  // The name and password come from default options, so the login fits only a Panel that was
  // created with those defaults.
  const peers::PanelSimOptions panelOptions;
  auto login = std::make_unique<netmsg::TNXPID0001_LoginMessage>();
  login->LoginName = panelOptions.loginName;
  login->Password = panelOptions.password;
  sequence.Batch.InMsgList.Add(std::move(login));
  netmsg::TNXMemoryStream stream;
  sequence.SaveToStream(stream);

  TCommunicationManager* manager = GetCommunicationManager();
  const size_t from = SiteManager().WindowMark();
  const auto id = reinterpret_cast<uintptr_t>(Site);
  const auto step = [&](int32_t Code) {
    return SiteManager().WaitWindow(from, [&](const platform::ThreadMessage& m) {
      return m.message == em::kLinkStep && m.wParam == id && m.lParam == Code;
    });
  };
  ASSERT_EQ(manager->CreateComLink(Site), 0);
  Site->SetComLinkCreated(true);
  ASSERT_EQ(manager->Connect(Site, stream, 1), 0);
  ASSERT_TRUE(step(em::step::kIdentifyDone));
  ASSERT_EQ(manager->ContinueConnectionLogin(Site), 0);
  ASSERT_TRUE(step(em::step::kLoginDone));
  ASSERT_TRUE(Modem->DataMode());
}

}  // namespace comm::engine_fixture
