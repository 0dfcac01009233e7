// The Quillor protocols' bus modules over a telephone line: the site's real link dials the
// simulated dial-up modem on a pseudo-terminal, whose call carries the frames to the
// simulated panel. The panel opens the session itself once it has answered the call; the
// login batch then carries the block counters and the module list, which over a modem reads
// no module records; the versions of the modules are read from the first bytes of their
// memories, since the version queries of the other links are refused over a modem.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/protocols/quillor/tests/quillor_support.h"
#include "foundation/streams.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_modem_test {

namespace {

using namespace quillor_test;
using CT = TConnectionType;
using Seq = TSMConnectionSequence;
namespace sc = engine_messages::step;

constexpr int32_t kModemPort = 66;
constexpr auto kFrameWait = std::chrono::seconds(30);

// The simulated panel behind the simulated modem that serial port kModemPort reaches.
struct ModemLine {
  std::unique_ptr<peers::QuillorPanelSim> sim;
  std::unique_ptr<peers::DialupModemSim> modem;
};

// Plays the site manager's part in a modem connection: the dial; the panel's own initiate,
// from which the panel info is updated before the protocol's login batch goes to the link;
// the login; then the steps and jobs of the module list.
class ModemDriver : public ConnectionDriver {
 public:
  ModemDriver(QuillorSite& Site, peers::QuillorPanelSim& Panel, const peers::QuillorPanelSimOptions& Options)
      : ConnectionDriver(Site, Seq::csConnectAndLogin, Options.panelId, Options.pcPassword, true),
        s_(Site),
        panel_(Panel) {}

  // True once the login is handled and the counters asked for; false when a step failed.
  bool RunModemSteps() {
    for (;;) {
      int32_t step = 0;
      if (!NextStep(step)) return false;
      switch (step) {
        case sc::kModemDialDone: {
          std::unique_ptr<netmsg::TNXCustomMessage> dial = LastReply();
          if (!dial || dial->ResultCode < 0) {
            failedStep = step;
            return false;
          }
          // The panel has answered the call.
          if (!panel_.InitiateConnection()) return false;
          break;
        }
        case sc::kInitiateDone: {
          std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
          auto* initiate = dynamic_cast<netmsg::TNXPID0004_InitiateConnectionMessage*>(reply.get());
          if (!initiate) return false;
          std::vector<uint8_t> bytes;
          initiate->GetData(bytes);
          foundation::TMemoryStream data;
          if (!bytes.empty()) data.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
          data.SetPosition(0);
          s_.P().NXUpdatePanelInfoOnModemConnection(&data);
          progress::THNPConnection login;
          foundation::TMemoryStream ms;
          if (s_.P().NXPanelLogin(&login, job_, &s_.info, &ms) < 0) return false;
          ms.SetPosition(0);
          EXPECT_EQ(GetCommunicationManager()->Connect(s_.site.get(), ms, job_), 0);
          break;
        }
        case sc::kPanelLoginDone: {
          std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
          s_.P().NXHandleLoginSuccessfull(job_, reply.get());
          s_.info.QueryingBlockCounter = true;
          EXPECT_EQ(GetCommunicationManager()->ContinueConnectionLoadBlockCounter(s_.site.get()), 0);
          return true;
        }
        case sc::kModemConnectFailed:
        case sc::kModemConfigureFailed:
        case sc::kModemDialFailed:
        case sc::kInitiateFailed:
        case sc::kPanelLoginFailed:
        case sc::kConnectionParamsFailed:
        case sc::kPushFailed:
        case sc::kConnectionLost:
        case sc::kSerialFailed:
          failedStep = step;
          return false;
        default:
          break;
      }
    }
  }

  uint32_t Job() const { return job_; }

  bool WaitForStep(int32_t Wanted) {
    int32_t step = 0;
    while (NextStep(step))
      if (step == Wanted) return true;
    return false;
  }

 private:
  QuillorSite& s_;
  peers::QuillorPanelSim& panel_;
};

// How many frames of each class the panel had received.
using FrameCounts = std::map<std::string, size_t>;

class QuillorOverModem : public QuillorTest {
 protected:
  void RegisterPanels() override {
    QuillorTest::RegisterPanels();
    RegisterModuleListDecoders();
  }
  void SetUp() override {
    QuillorTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
    fake_.OnBusModulesListUpdated = [this](IEngineSiteManager*) { ++listUpdates_; };
    fake_.OnConnectionCompleted = [this](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++completed_;
    };
  }
  void TearDown() override {
    fake_.OnBusModulesListUpdated = nullptr;
    fake_.OnConnectionCompleted = nullptr;
    hn_set_serial_port_path(kModemPort, nullptr);
    QuillorTest::TearDown();
  }

  // Puts the panel of `Options` behind a new simulated modem on kModemPort and gives the
  // site that modem as its connection.
  static void OpenLine(ModemLine& Line, peers::QuillorPanelSimOptions Options, TPanelInfo& Info) {
    Options.panel.ipModule = false;  // a telephone line reaches the panel itself
    Line.sim = std::make_unique<peers::QuillorPanelSim>(Options);
    uint16_t panelPort = 0;
    std::string error;
    ASSERT_TRUE(Line.sim->Panel().ListenTcp(&panelPort, "127.0.0.1", &error)) << error;
    peers::DialupModemSimOptions modemOptions;
    modemOptions.panel_port = panelPort;
    Line.modem = std::make_unique<peers::DialupModemSim>(modemOptions);
    ASSERT_TRUE(Line.modem->Open(&error)) << error;
    ASSERT_EQ(hn_set_serial_port_path(kModemPort, Line.modem->SlavePath().c_str()), HN_OK);
    Info.SelectedConnectionType = CT::ctModem;
    netmsg::TNXChannel_ModemConnectMessage& modem = Info.ConnectModemParams();
    modem.SerialPort = kModemPort;
    modem.BaudRate = 9600;
    modem.PanelPhoneNumber = "5551234";
  }

  // Connects the site over the line, as the program's site manager does for a modem
  // connection, through the module list's upload; `AtList` gets the frames the panel had
  // received once the list's batch had completed.
  void Dial(QuillorSite& S, ModemLine& Line, const peers::QuillorPanelSimOptions& Options,
            std::unique_ptr<ModemDriver>& Driver, FrameCounts& AtList) {
    S.info.ReadMinimunPanelProgramming = false;
    Driver = std::make_unique<ModemDriver>(S, *Line.sim, Options);
    ASSERT_NO_FATAL_FAILURE(Driver->Start());
    ASSERT_TRUE(Driver->RunModemSteps()) << "step " << Driver->failedStep << "; " << Describe(*Line.modem);
    ASSERT_TRUE(Line.modem->DataMode());
    const size_t mark = SiteManager().thread().Received().size();
    // The counters' job, then the list: its step, its job, its upload.
    ASSERT_TRUE(Driver->RunJobCount(1));
    ASSERT_TRUE(Driver->WaitForStep(engine_messages::step::kModuleStatusListParsed));
    for (const peers::PanelFrame& frame : Line.sim->Panel().Frames()) ++AtList[frame.className];
    EXPECT_EQ(S.P().NXHandleBusModulesReceived(Driver->Job()), 2);
    const int updates = listUpdates_;
    ASSERT_TRUE(Driver->RunJobs([&] { return listUpdates_ > updates; }));
    const uintptr_t id = S.Id();
    ASSERT_GE(SiteManager().thread().WaitForMatch(mark, [id](const platform::ThreadMessage& m) {
      return m.message == engine_messages::kLinkModuleListUploaded && m.wParam == id;
    }), 0);
    S.P().NXUpdateModuleListUploadFinished(&S.info.ModuleStatusList);
  }

  // Sends a marker job and hands every job result to the protocol until the marker's: what
  // was queued before it has been answered.
  void Settle(QuillorSite& S, ModemDriver& Driver) {
    const int before = fake_.jobsFinished;
    ASSERT_NO_FATAL_FAILURE(QueueMarkerJob(S));
    ASSERT_TRUE(Driver.RunJobs([&] { return fake_.jobsFinished > before; }));
  }

  // The bus addresses of the module-memory reads the panel received, each checked to be
  // the 16 bytes at block 0.
  static std::vector<int> VersionReads(peers::QuillorPanelSim& Sim) {
    std::vector<int> addresses;
    for (const auto& frame : Sim.FramesOf("TNXPID0004_ReadModuleProgrammingMessage")) {
      auto* read = dynamic_cast<netmsg::TNXPID0004_ReadModuleProgrammingMessage*>(frame.get());
      if (!read) continue;
      EXPECT_EQ(read->EEProm64KChunk, 0);
      EXPECT_EQ(read->BlockStart, 0u);
      EXPECT_EQ(read->BlockSize, 16);
      addresses.push_back(read->BusAddress);
    }
    return addresses;
  }

  static std::string Describe(const peers::DialupModemSim& Modem) {
    std::string out = "modem:";
    for (const std::string& line : Modem.Lines()) out += " " + line;
    return out;
  }

  int listUpdates_ = 0;
  int completed_ = 0;
};

// ---------------------------------------------------------------------------------------
// The module list over the modem

struct ListCase {
  const char* what;
  bool variable;
  uint8_t familyId, productId;  // the panel's, as it reports them
  int32_t product;              // the account's
  uint8_t version, revision;
  size_t lists;       // registered-module blocks
  size_t wireless;    // the three wireless reads
  uint32_t serialAt;  // the block with the serial number (0: none)
  uint16_t ramBlock;
  size_t messages;
};

// Each class reads its module list over a modem call as the last part of its login batch:
// the variable class in 23 messages (RAM block 16 and the 22 registered-module blocks, no
// module records, even on an OLAQD whose RAM list is followed over other links), the 37-byte
// class without the records but with the block that holds the serial number (at 4168 below
// firmware 4.00 and on an RT1590, else at 3666); the batch
// completes, OnBusModulesListUpdated is raised, the decoded list is loaded and the
// connection completes.
TEST_F(QuillorOverModem, TheModuleListTravelsWithoutRecordsAndCompletesTheConnection) {
  const std::vector<ListCase> cases = {
      {"OLA889", true, 0xA1, 0x23, 41251, 2, 0x10, 22, 0, 0, 16, 23},
      {"OLAQD", true, 0xA1, 0x6D, 41325, 1, 0x40, 22, 0, 0, 16, 23},
      {"RT1630 at 2.30", false, 0xA4, 0x1E, 42014, 2, 0x30, 3, 3, 4168, 1, 8},
      {"RT1630 at 4.00", false, 0xA4, 0x1E, 42014, 4, 0x00, 3, 3, 3666, 1, 8},
      {"RT1590 at 4.70", false, 0xAE, 0x53, 44627, 4, 0x70, 3, 0, 4168, 1, 5},
  };
  for (const ListCase& k : cases) {
    SCOPED_TRACE(k.what);
    listUpdates_ = completed_ = 0;
    fake_.statuses.clear();
    peers::QuillorPanelSimOptions options = k.variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    options.familyId = k.familyId;
    options.productId = k.productId;
    options.firmVersion = k.version;
    options.firmRevision = k.revision;
    options.panel.modules = SimModules({{1, "18000001"}, {3, "24000003"}});
    ModemLine line;
    QuillorSite s(fake_, k.product, k.version, k.revision, k.variable ? "ola" : "wqrt");
    ASSERT_NO_FATAL_FAILURE(OpenLine(line, options, s.info));
    std::unique_ptr<ModemDriver> driver;
    FrameCounts atList;
    ASSERT_NO_FATAL_FAILURE(Dial(s, line, options, driver, atList));
    ASSERT_NO_FATAL_FAILURE(Settle(s, *driver));

    EXPECT_EQ(listUpdates_, 1);
    EXPECT_EQ(completed_, 1);
    EXPECT_TRUE(s.info.ConnectionCompleted);
    if (k.variable) {
      EXPECT_EQ(s.info.ConnectionStatus, 2);
      EXPECT_EQ(fake_.statuses, std::vector<int32_t>{2});
    }
    // The list's batch as the panel received it.
    peers::QuillorPanelSim& sim = *line.sim;
    const size_t lists = atList["TNXPID0004_ReadRegisteredBusModules"];
    const size_t wireless = atList["TNXPID0004_ReadWirelessRepeaters"] + atList["TNXPID0004_ReadWirelessKeypads"] +
                            atList["TNXPID0004_ReadWirelessSirens"];
    const size_t records = atList["TNXPID0004_RecordTransferMessage"];
    const size_t serialReads = atList["TNXPID0004_ReadCPProgrammingMessage"];
    const size_t ramReads = atList["TNXPID0004_MonitoringMessage"];
    EXPECT_EQ(lists, k.lists);
    EXPECT_EQ(wireless, k.wireless);
    EXPECT_EQ(records, 0u);
    EXPECT_EQ(serialReads, k.serialAt != 0 ? 1u : 0u);
    EXPECT_EQ(ramReads, 1u);
    EXPECT_EQ(lists + wireless + records + serialReads + ramReads, k.messages);
    if (serialReads > 0) {
      auto* read = dynamic_cast<netmsg::TNXPID0004_ReadCPProgrammingMessage*>(
          sim.FramesOf("TNXPID0004_ReadCPProgrammingMessage").front().get());
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->BlockStart, k.serialAt);
      EXPECT_EQ(read->BlockSize, 32);
    }
    auto* ram = dynamic_cast<netmsg::TNXPID0004_MonitoringMessage*>(
        sim.FramesOf("TNXPID0004_MonitoringMessage").front().get());
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram->BlockNo, k.ramBlock);
    // Nothing asked the module records afterwards either (the RAM list of an OLAQD).
    EXPECT_EQ(sim.FramesOf("TNXPID0004_RecordTransferMessage").size(), 0u);
    ASSERT_EQ(s.info.ModuleStatusList.Count(), 2);
    monitoring::TModuleStatus* third = s.info.ModuleStatusList.GetModule(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->SerialNo, "24000003");
    EXPECT_TRUE(third->Status().Contains(panel::TModule_Status::msOK));
    const std::vector<std::string> lines = line.modem->Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ATDT5551234");
  }
}

// ---------------------------------------------------------------------------------------
// Module versions over the modem

// Fourteen modules: the first five are asked, but the camera (family 0xE0) and the module
// whose serial number begins with "0010" are not; the last nine never are.
std::vector<std::pair<uint16_t, std::string>> FourteenModules() {
  std::vector<std::pair<uint16_t, std::string>> list = {
      {1, "18000001"}, {2, "E0000002"}, {3, "00100003"}, {4, "18000004"}, {5, "24000005"}};
  for (uint16_t a = 6; a <= 14; ++a) list.emplace_back(a, "180000" + std::string(a < 10 ? "0" : "") + std::to_string(a));
  return list;
}

// Once the list is uploaded, a modem connection reads the version block (16 bytes at block
// 0) of every module of the list but the last nine, the camera and the "0010" modules, once;
// the version queries of the other links (record type 2) are refused and nothing of them
// reaches the panel.
TEST_F(QuillorOverModem, EachModuleButTheLastNineIsReadAtBlockZeroOnce) {
  peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
  options.panel.modules = SimModules(FourteenModules());
  ModemLine line;
  QuillorSite s(fake_, 41251, 0x02, 0x10, "ola");
  ASSERT_NO_FATAL_FAILURE(OpenLine(line, options, s.info));
  std::unique_ptr<ModemDriver> driver;
  FrameCounts atList;
  ASSERT_NO_FATAL_FAILURE(Dial(s, line, options, driver, atList));
  ASSERT_EQ(s.info.ModuleStatusList.Count(), 14);
  ASSERT_TRUE(line.sim->Panel().WaitForFrames("TNXPID0004_ReadModuleProgrammingMessage", 3, kFrameWait));
  EXPECT_TRUE(s.P().ModuleListVersionAcquired());
  // A second upload of the same connection asks nothing more.
  s.P().NXUpdateModuleListUploadFinished(&s.info.ModuleStatusList);
  // The record-type-2 queries stay off the modem.
  monitoring::TModuleStatus* first = s.info.ModuleStatusList.GetModule(1);
  ASSERT_NE(first, nullptr);
  auto module = std::make_unique<panel::TModuleInfo>();
  module->SerialNo = "18000001";
  module->BusAddress = 1;
  s.info.ModuleInfoList.Add(std::move(module));
  EXPECT_EQ(s.P().NXQueryModulesVersionRevision(first), foundation::E_FAIL);
  EXPECT_FALSE(s.info.ModuleInfoList.GetModule(1)->QueryingVersion);
  EXPECT_EQ(s.P().NXQueryFamilyModulesVersionRevision(0x18), foundation::E_FAIL);
  ASSERT_NO_FATAL_FAILURE(Settle(s, *driver));
  EXPECT_EQ(VersionReads(*line.sim), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(line.sim->FramesOf("TNXPID0004_RecordTransferMessage").size(), 0u);
}

// The versions are read once per connection: a later modem connection of the same site
// reads them again from the panel it reaches.
TEST_F(QuillorOverModem, ALaterModemConnectionReadsTheVersionsAgain) {
  peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
  options.panel.modules = SimModules(FourteenModules());
  ModemLine first, second;
  QuillorSite s(fake_, 41251, 0x02, 0x10, "ola");
  std::unique_ptr<ModemDriver> driver;
  FrameCounts atList;
  ASSERT_NO_FATAL_FAILURE(OpenLine(first, options, s.info));
  ASSERT_NO_FATAL_FAILURE(Dial(s, first, options, driver, atList));
  ASSERT_NO_FATAL_FAILURE(Settle(s, *driver));
  EXPECT_EQ(VersionReads(*first.sim), (std::vector<int>{1, 4, 5}));
  // The call ends with the link, as the site manager closes it after a disconnection.
  GetCommunicationManager()->DestroyComLink(s.site.get());
  s.site->SetComLinkCreated(false);
  s.site->SetMonitoringCreated(false);
  s.info.ConnectionStatus = 0;
  s.info.ConnectionCompleted = false;
  driver.reset();

  ASSERT_NO_FATAL_FAILURE(OpenLine(second, options, s.info));
  ASSERT_NO_FATAL_FAILURE(Dial(s, second, options, driver, atList));
  ASSERT_NO_FATAL_FAILURE(Settle(s, *driver));
  EXPECT_EQ(VersionReads(*second.sim), (std::vector<int>{1, 4, 5}));
}

}  // namespace

}  // namespace comm::quillor_modem_test
