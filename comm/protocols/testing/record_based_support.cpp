/*
 * Runs a record-based site against a simulated panel, from opening the line through login to the
 * jobs that follow. ConnectSimulated builds the simulator, opens the site on it and starts a
 * ConnectionDriver, whose RunSteps answers each connection step until login; RunJobsUntil then
 * runs jobs until the completion hook has fired. Simulator, site and driver are kept in the
 * caller's SimulatedConnection, which the hook captures by reference, so that object must outlive
 * any call of the hook.
 */
#include "comm/protocols/testing/record_based_support.h"

#include "comm/events/job_id.h"
#include "netmsg/pid000d_messages.h"
#include "panel/module_info.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"

namespace comm::record_based_test {

void RecordBasedTest::RegisterPanels() {
  panel::RegisterPanelModelClasses();
  panel::RegisterSolvantaPanels();
  panel::RegisterWQ1550Panel();
  netmsg::RegisterClass(panel::TWQ1550Panel::StaticClassInfo());
}

RecordSite::RecordSite(FakeSiteManager& Fake, int32_t Product, const std::string& Name)
    : ProtocolSite(Fake, Product, 1, 0, Name, CreateRecordBasedSiteManager) {}

void OpenSimulatedSite(FakeSiteManager& Fake, std::unique_ptr<RecordSite>& Site, peers::RecordPanelSim& Sim,
                       bool Wireless, bool V2, int32_t SerialPort) {
  Site = std::make_unique<RecordSite>(Fake, Wireless ? 45397 : 173, Wireless ? "wireless" : "solvanta");
  RecordSite& s = *Site;
  // The site manager starts on version 1, so the switch comes before the line is set up and before
  // a driver exists to use the protocol.
  if (V2) {
    ASSERT_EQ(s.site->BaseSiteManager()->SwitchCOMProtocol(), 0);
  }
  if (Wireless) {
    ASSERT_NO_FATAL_FAILURE(UsePtyLine(Sim.Panel(), s.info, SerialPort));
  } else {
    std::string error;
    uint16_t port = 0;
    // The simulator has to open first: it fills in the port that the site's socket parameters then
    // point to.
    ASSERT_TRUE(Sim.Panel().OpenUdp(&port, &error)) << error;
    s.info.SelectedConnectionType = TConnectionType::ctIPSocket;
    s.info.ConnectSocketParams().Address = "127.0.0.1";
    s.info.ConnectSocketParams().Port = port;
  }
}

ConnectionDriver::ConnectionDriver(RecordSite& Site, TSMConnectionSequence Sequence, std::string Login,
                                   std::string Password)
    : ProtocolConnectionDriver(Site, Sequence, std::move(Login), std::move(Password), false, 1), s_(Site) {}

// True only once the login step has been handled. False covers a refused identification, a reply
// that is no PID list, a failure step, or no further step to fetch; only the failure steps listed
// at the end of the switch set failedStep.
bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    int32_t step = 0;
    if (!NextStep(step)) return false;
    switch (step) {
      case sc::kIdentifyDone: {
        Identify();
        // Refused: the step failed, or (version 1) the disconnection began.
        if (identifyResult != 0 || s_.info.DisconnectJobID != 0) return false;
        break;
      }
      case sc::kPIDListDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        auto* list = dynamic_cast<netmsg::TNXPID0000_PIDListMessage*>(reply.get());
        EXPECT_NE(list, nullptr);
        if (!list) return false;
        s_.P().NXUpdateSupportedPIDList(&list->PIDList, false);
        foundation::TMemoryStream ms;
        EXPECT_EQ(ValidateParams(ms), 0);
        // Rewound so that Connect reads the parameters from their first byte.
        ms.SetPosition(0);
        EXPECT_EQ(manager->Connect(s_.site.get(), ms, job_), 0);
        break;
      }
      case sc::kLoginDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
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
        failedStep = step;
        return false;
      default:
        break;
    }
  }
}

// The counter rises before the filter, so progressReports includes reports that are then dropped.
void ConnectionDriver::HandleProgress(const platform::ThreadMessage& m) {
  ++progressReports;
  // The network library reports the answers of every batch; only version 2's containers
  // ask for them (the others merge their replies when the job completes), so the others'
  // reports are not even fetched.
  if (!routeProgress || s_.P().Traits().Class != TRecordBasedClass::rbSolvantaV2) return;
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  if (GetCommunicationManager()->GetProcessProgressItem(s_.site.get(), static_cast<uint32_t>(m.lParam), message) < 0)
    return;
  auto* progress = dynamic_cast<netmsg::TNXBatchProcessProgress*>(message.get());
  if (!progress) return;
  TRecordBasedCOMProtocol& p = s_.P();
  // The batch's tag picks the handler: 0 for record reads, 23 and 26 for module reads, 24 and 25
  // for module writes; other tags are ignored.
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
        // Items that are not physical writes, or whose serial number has no entry in the site's
        // module list, are passed over.
        panel::TModuleInfo* info = write ? s_.info.ModuleInfoList.GetModuleInfo(write->SerialNo) : nullptr;
        if (info) p.ApplyAcknowledgedModuleWrite(write, info->LinkedModule());
      }
      break;
    default:
      break;
  }
}

void ConnectSimulated(FakeSiteManager& Fake, SimulatedConnection& c, RecordFamily Kind, int32_t SerialPort,
                      uint16_t Compatibility) {
  const bool wq = Kind == RecordFamily::WQ;
  peers::RecordPanelSimOptions options = wq ? peers::WQ1550PanelOptions() : peers::SolvantaPanelOptions();
  if (Kind == RecordFamily::V1) options.panel.ipModule = true;
  if (wq) options.compatibilityId = Compatibility;
  c.sim = std::make_unique<peers::RecordPanelSim>(options);
  // The records are put in the simulator before the site is opened, so they are in place before
  // the first request.
  if (wq) {
    c.sim->Panel().SetRecord(28, 1, 0, std::vector<uint8_t>(panel::GetWQ1550GroupIDLength(28, 0, false), 1));
    c.sim->Panel().SetRecord(28, 1, 1, std::vector<uint8_t>(8, 1));
  } else {
    c.sim->Panel().SetRecord(23, 0, 0, std::vector<uint8_t>(64, 1));
  }
  ASSERT_NO_FATAL_FAILURE(OpenSimulatedSite(Fake, c.site, *c.sim, wq, Kind == RecordFamily::V2, SerialPort));
  Fake.site = c.site->site.get();
  // Installed before Start, so a completion reported during the handshake is counted too.
  Fake.OnConnectionCompleted = [&c]() { ++c.completed; };
  c.driver = std::make_unique<ConnectionDriver>(*c.site, TSMConnectionSequence::csConnectAndLogin,
                                                options.panel.loginName, options.panel.password);
  ASSERT_NO_FATAL_FAILURE(c.driver->Start());
  ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep;
  ASSERT_TRUE(RunJobsUntil(*c.driver, [&c] { return c.completed > 0; })) << LastFrames(c.Panel());
}

std::string LastFrames(const peers::PanelSim& Panel, size_t Count) {
  const std::vector<peers::PanelFrame> frames = Panel.Frames();
  std::string text = "the panel got " + std::to_string(frames.size()) + " frames";
  // The size is compared first because the subtraction is unsigned: 12 frames with a Count of 5
  // start at index 7, while 3 frames start at 0 instead of wrapping round.
  const size_t first = frames.size() > Count ? frames.size() - Count : 0;
  for (size_t i = first; i < frames.size(); ++i)
    text += (i == first ? ", the last " : ", ") + frames[i].className + " #" + std::to_string(frames[i].msgNumber);
  return text;
}

// Jobs run one at a time so that Done is tested after each. The 45-second limit is checked only
// between jobs and does not interrupt one. On timeout or when the driver cannot go on, Done is
// asked once more, so a condition met by the last job still counts as success.
bool RunJobsUntil(ConnectionDriver& Driver, const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end || !Driver.RunJobCount(1)) return Done();
  }
  return true;
}

}  // namespace comm::record_based_test
