/*
 * Turns link replies into buffered events and walks a test connection through its steps. Parse
 * runs on the link's data and announces new events; RunSteps then carries a connection from
 * identification through initiation and login to the parsed module list, handing replies to the
 * protocol and telling the communication manager to go on. RunEventJobs serves the time after
 * that, passing the site's link messages to the protocol in order of arrival. RegisterPanels has
 * to run before a site is made, as the site's panel and decoder come from the registered classes.
 */
#include "comm/protocols/lp896/tests/lp896_support.h"

#include "comm/site_routines/site_routines.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/items/panel_model_classes.h"

namespace comm::lp896_test {

NX_DEFINE_CLASS(THNPMonitoringLP896)

HRESULT THNPMonitoringLP896::Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) {
  // The module list is accepted without a look at its bytes, which leaves it empty but lets the
  // connection reach its module step.
  if (DataType == lp896_data_type::kModuleStatusList) return 0;
  if (DataType != lp896_data_type::kBufferedEvents) return THNPMonitoringTest::Parse(NXMsg, DataType);
  const auto* batch = dynamic_cast<const netmsg::TNXBatchMessage*>(NXMsg);
  if (!batch) return 1;
  uint32_t added = 0;
  for (int i = 0; i < batch->OutMsgList.Count(); ++i) {
    const auto* events = dynamic_cast<const netmsg::TNXPID0004_BufferedEventsMessage*>(batch->OutMsgList.GetItems(i));
    // A reply with a negative result code is passed over, and the other replies of the batch still
    // count.
    if (!events || events->ResultCode < 0) continue;
    std::vector<uint8_t> data;
    events->GetData(data);
    // Only whole entries are read: 40 bytes give the entries at 0 and 16, and the 8 bytes left
    // over are ignored.
    for (size_t at = 0; at + 16 <= data.size(); at += 16) {
      // The number is stored low byte first, so 2C 01 00 00 gives 300. Each byte is widened before
      // its shift because a byte of 0x80 or more shifted by 24 would not fit a signed int.
      const uint32_t number = uint32_t{data[at]} | (uint32_t{data[at + 1]} << 8) | (uint32_t{data[at + 2]} << 16) |
                              (uint32_t{data[at + 3]} << 24);
      if (number == 0xFFFFFFFFu) continue;
      auto event = std::make_unique<TNXCustomEvent>();
      event->EventID = number;
      event->Buffered = true;
      BufferedEventList.Add(std::move(event));
      ++added;
    }
  }
  // Nothing is announced for a batch of empty entries. The call gets both the events just added
  // and the size of the whole list.
  if (added > 0) DoNewBufferedEvents(added, static_cast<uint32_t>(BufferedEventList.Count()));
  return 0;
}

void LP896Test::RegisterPanels() {
  panel::RegisterPanelModelClasses();
  panel::RegisterLP896Panel();
  netmsg::RegisterClass(THNPMonitoringLP896::StaticClassInfo());
}

// P() casts the protocol without a check, so the factory passed here must make a site manager
// whose protocol is a TLP896CommProtocolV1.
LP896Site::LP896Site(FakeSiteManager& Fake)
    : ProtocolSite(Fake, static_cast<int32_t>(kLP896ProductID), 1, 0x10, "lp896", CreateLP896SiteManager) {}

// The event cursor starts at the end of what the thread has received so far, so RunEventJobs sees
// only messages that arrive after the driver is made. Site is kept by reference and must outlive
// the driver.
ConnectionDriver::ConnectionDriver(LP896Site& Site, TSMConnectionSequence Sequence, std::string Password1,
                                   std::string Password2, bool Installer)
    : ProtocolConnectionDriver(Site, Sequence, std::move(Password1), std::move(Password2), Installer, 7),
      s_(Site),
      eventCursor_(SiteManager().thread().Received().size()) {}

bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    int32_t step = 0;
    if (!NextStep(step)) return false;
    switch (step) {
      case sc::kIdentifyDone:
        Identify();
        // Login goes on only with a zero result and a nonzero status. Stopping here leaves
        // failedStep as it was, unlike the failure steps below.
        if (identifyResult != 0 || identifyStatus == 0) return false;
        break;
      case sc::kInitiateDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        s_.P().NXProcess_InitiateConnectionMessage(
            job_, dynamic_cast<netmsg::TNXPID0004_InitiateConnectionMessage*>(reply.get()));
        EXPECT_EQ(manager->ContinueConnectionLogin(s_.site.get()), 0);
        break;
      }
      case sc::kPanelLoginDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        s_.P().NXHandleLoginSuccessfull(job_, reply.get());
        // Set before the manager is told to load the block counter, so the flag already stands
        // when that job's results come in.
        s_.info.QueryingBlockCounter = true;
        EXPECT_EQ(manager->ContinueConnectionLoadBlockCounter(s_.site.get()), 0);
        break;
      }
      case sc::kModuleStatusListParsed:
        EXPECT_EQ(s_.P().NXHandleBusModulesReceived(job_), 2);
        s_.P().NXUpdateModuleListUploadFinished(&s_.info.ModuleStatusList);
        return true;
      case sc::kIdentifyFailed:
      case sc::kInitiateFailed:
      case sc::kPanelLoginFailed:
      case sc::kConnectionParamsFailed:
      case sc::kIPModuleFailed:
      case sc::kPushFailed:
      case sc::kConnectionLost:
      case sc::kSocketFailed:
      case sc::kSerialFailed:
      case sc::kBlockCounterFailed:
        failedStep = step;
        return false;
      default:
        break;
    }
  }
}

bool ConnectionDriver::RunEventJobs(const std::function<bool()>& Done) {
  const uintptr_t id = s_.Id();
  // Done is asked before each wait, so a condition that already holds returns true without needing
  // another message.
  while (!Done()) {
    const long at = SiteManager().thread().WaitForMatch(eventCursor_, [&](const platform::ThreadMessage& x) {
      return (x.message == em::kLinkJobResult || x.message == em::kLinkNewBufferedEvents) && x.wParam == id;
    });
    if (at < 0) return false;
    const platform::ThreadMessage m = SiteManager().thread().Received()[static_cast<size_t>(at)];
    // Moving past the match makes sure each message is handled once; messages of other sites in
    // between are skipped with it.
    eventCursor_ = static_cast<size_t>(at) + 1;
    TMessage message;
    message.Msg = m.message;
    message.WParam = m.wParam;
    message.LParam = m.lParam;
    if (m.message == em::kLinkNewBufferedEvents) {
      s_.P().NXHandleBufferedEvents(message);
      continue;
    }
    // The end of an event request batch reaches the protocol as the link's notice that the
    // requested events are stored.
    std::unique_ptr<netmsg::TNXCustomMessage> peek;
    uint32_t job = 0, dataType = 0;
    bool end = false;
    const bool events = SiteReadData(s_.site.get(), static_cast<uint32_t>(m.lParam), nullptr, peek, job, end,
                                     dataType, false) >= 0 &&
                        dataType == lp896_data_type::kBufferedEvents;
    // The upload-finished notice must come before the general batch handling, which is given the
    // same message.
    if (events) s_.P().NXHandleBufferEventUploadFinished(message);
    EXPECT_TRUE(s_.P().NXHandleBatchMessageReceived(message));
    handled_.push_back(dataType);
  }
  return true;
}

}  // namespace comm::lp896_test
