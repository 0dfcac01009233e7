// The Quillor protocols over the process's communication manager, a site's real link, the
// network library's stand-in and the simulated Quillor panel: connection, identification,
// login and completion per class over a serial line (a pseudo-terminal) and over TCP
// through the IP module; refusals; the heartbeat's block counters; the keep-alives.
#include <gtest/gtest.h>

#include <thread>

#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_test {

namespace {

using CT = TConnectionType;
using Seq = TSMConnectionSequence;
constexpr int32_t kSerialPort = 61;

enum class Link { Serial, IPModule };

struct Connected {
  std::unique_ptr<peers::QuillorPanelSim> sim;
  std::unique_ptr<QuillorSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  int completed = 0;
  int changes = 0;
};

class QuillorConnection : public QuillorTest {
 protected:
  void SetUp() override {
    QuillorTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    fake_.OnConnectionCompleted = nullptr;
    fake_.OnPanelDetected = nullptr;
    fake_.OnPanelBlockCounterChanged = nullptr;
    hn_set_serial_port_path(kSerialPort, nullptr);
    QuillorTest::TearDown();
  }

  // A site of the options' class (an OLA889 V2.10 stored as 41251, or an RT1630 at 2.30)
  // reaching the simulated panel over the link; with `complete` through to the completion.
  void Connect(Connected& c, peers::QuillorPanelSimOptions options, Link link, bool complete = true,
               bool keepAlive = false) {
    if (link == Link::IPModule) options.panel.ipModule = true;
    c.sim = std::make_unique<peers::QuillorPanelSim>(options);
    if (options.variable)
      c.site = std::make_unique<QuillorSite>(fake_, 41251, 0x02, 0x10, "ola");
    else
      c.site = std::make_unique<QuillorSite>(fake_, 42014, 0x02, 0x30, "wqrt");
    QuillorSite& s = *c.site;
    s.info.ReadMinimunPanelProgramming = true;  // no module list yet
    s.info.UsePanelKeepAlive = keepAlive;
    if (link == Link::Serial) {
      ASSERT_NO_FATAL_FAILURE(UsePtyLine(c.sim->Panel(), s.info, kSerialPort));
    } else {
      ASSERT_NO_FATAL_FAILURE(UseTcpLine(c.sim->Panel(), s.info));
    }
    fake_.OnConnectionCompleted = [&c](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++c.completed;
    };
    fake_.OnPanelBlockCounterChanged = [&c](IEngineSiteManager*, TPanelInfo*) { ++c.changes; };
    c.driver = std::make_unique<ConnectionDriver>(s, Seq::csConnectAndLogin, options.panelId, options.pcPassword,
                                                  true);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    if (!complete) return;
    ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep << " identification "
                                      << c.driver->identifyResult;
    ASSERT_TRUE(c.driver->RunJobs([&c] { return c.completed > 0; }));
  }

  // A heartbeat: the protocol's heartbeat batch under a GUID of its own (the link's own
  // heartbeat replies are then left alone), followed by a marker job, whose end tells that
  // the heartbeat's reply was taken.
  void HeartBeat(Connected& c) {
    QuillorSite& s = *c.site;
    ASSERT_NO_FATAL_FAILURE(SendOwnHeartBeat(s));
    const int before = fake_.jobsFinished;
    ASSERT_NO_FATAL_FAILURE(QueueMarkerJob(s));
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.jobsFinished > before; }));
  }

  // The program takes the panel's counters as its own (as a completed read does).
  static void Settle(QuillorSite& s) {
    s.info.BlockCounterChanged = false;
    const bool variable = s.P().IsVariable();
    panel::TDataStreamList* record = s.Panel()->DSMan()->GetRecordDSL(variable ? 29 : 4096, variable ? 1 : 0);
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < record->Count(); ++i) {
      panel::TEepromData* e = record->Items(i)->EepromData();
      panel::TDynArray device;
      e->GetDeviceEeprom(device);
      if (!device.empty()) e->SetFileEeprom(device);
      e->EepromAreDifferent = false;
    }
  }
};

struct ConnectCase {
  const char* what;
  bool variable;
  Link link;
};

// Each class connects over each link, identifies (the descriptor into the panel information
// and the panel), logs in, reads its counters and completes: the completion event, status 2
// and the first heartbeat.
TEST_F(QuillorConnection, EachClassConnectsIdentifiesLogsInReadsItsCountersAndCompletes) {
  for (const ConnectCase& k : {ConnectCase{"OLA over a serial line", true, Link::Serial},
                               ConnectCase{"OLA through the IP module", true, Link::IPModule},
                               ConnectCase{"WQ/RT over a serial line", false, Link::Serial},
                               ConnectCase{"WQ/RT through the IP module", false, Link::IPModule}}) {
    SCOPED_TRACE(k.what);
    fake_.statuses.clear();
    peers::QuillorPanelSimOptions options = k.variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    if (k.variable) options.productId = 0x5A;  // 41306, the OLA889 as some firmware reports it
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, options, k.link, true, k.link == Link::IPModule));
    QuillorSite& s = *c.site;
    EXPECT_EQ(c.completed, 1);
    EXPECT_EQ(s.info.ConnectionStatus, 2);
    EXPECT_EQ(fake_.statuses, std::vector<int32_t>{2});
    EXPECT_FALSE(platform::IsNullGuid(s.info.FHeartBeatMsgGuid));
    EXPECT_TRUE(c.sim->LoggedIn());
    EXPECT_EQ(c.sim->Logins(), 1);
    EXPECT_EQ(s.info.ProductID, k.variable ? 41251u : 42014u);
    EXPECT_EQ(s.Panel()->ProductID(), s.info.ProductID);
    EXPECT_EQ(s.info.SerialNo, options.serialNo);
    EXPECT_EQ(s.Panel()->PanelSerialNo(), options.serialNo);
    EXPECT_EQ(s.info.Version, options.firmVersion);
    EXPECT_EQ(s.info.Revision, options.firmRevision);
    EXPECT_EQ(s.Panel()->Version(), options.firmVersion);
    EXPECT_EQ(s.info.Name, k.variable ? "OLA889" : "RT1630");
    const size_t counterReads = c.sim->Panel().Count("TNXPID0004_GetAllBlockCounters");
    if (k.variable) {
      EXPECT_EQ(counterReads, 4u);
      panel::TDataStreamList* counters = s.Panel()->DSMan()->GetRecordDSL(29, 1);
      ASSERT_NE(counters, nullptr);
      EXPECT_EQ(counters->Count(), 208);
      EXPECT_TRUE(s.P().SupportMoreThanOneBufferedEventListFlag() == false);  // 2.10 is below 3.30
    } else {
      EXPECT_EQ(counterReads, 1u);
      EXPECT_NE(s.Panel()->DSMan()->GetRecordDSL(4096, 0), nullptr);
    }
    // Over the IP module the panel's keep-alive went with the connection, its sum right.
    if (k.link == Link::IPModule) {
      ASSERT_EQ(c.sim->KeepAlives().size(), 1u);
      EXPECT_EQ(c.sim->KeepAlives()[0].size(), k.variable ? 8u : 37u);
    }
    EXPECT_EQ(c.sim->BadKeepAliveSums(), 0);
  }
}

// Refused at identification: a product below its firmware (11), a zero descriptor (1), the
// site manager's veto (0); each stops the connection (Status 0) before any login.
TEST_F(QuillorConnection, ARefusedIdentificationStopsBeforeTheLogin) {
  struct Case {
    const char* what;
    bool variable;
    uint8_t family, product, version, revision;
    std::string serial;
    bool veto;
    int32_t answer;
  };
  for (const Case& k : {Case{"42014 at 2.2F", false, 0xA4, 0x1E, 2, 0x2F, "0B1C2D3E", false, 11},
                        Case{"zero descriptor", true, 0xA1, 0x23, 2, 0x10, "00000000", false, 1},
                        Case{"veto", true, 0xA1, 0x23, 2, 0x10, "0A1B2C3D", true, 0}}) {
    SCOPED_TRACE(k.what);
    peers::QuillorPanelSimOptions options = k.variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    options.familyId = k.family;
    options.productId = k.product;
    options.firmVersion = k.version;
    options.firmRevision = k.revision;
    options.serialNo = k.serial;
    int detected = 0;
    fake_.OnPanelDetected = [&](IEngineSiteManager*, const std::string&, const std::string&, uint32_t, uint32_t,
                                bool& CanConnect, uint32_t, uint32_t) {
      ++detected;
      CanConnect = !k.veto;
    };
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, options, Link::Serial, false));
    EXPECT_FALSE(c.driver->RunSteps());
    EXPECT_EQ(c.driver->identifyResult, k.answer);
    EXPECT_EQ(c.driver->identifyStatus, 0);
    EXPECT_EQ(detected, k.veto ? 1 : 0);
    // The link waits for the login to be let go on; it never is.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_InitiateConnectionMessage"), 0u);
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0004_InstallerLoginMessage"), 0u);
    EXPECT_EQ(c.sim->Logins(), 0);
    EXPECT_EQ(c.completed, 0);
    fake_.OnPanelDetected = nullptr;
  }
}

struct CounterCase {
  const char* what;
  int counter;
  bool minimum;
  bool reported;
};

// Variable class: a counter the panel changed is reported by the next heartbeat, once (the
// flag stays set); counter 150 never; with minimum programming only counters 1-54, 58-79,
// 95-106 and 161-208 are compared (90 and 56 are ignored, 100 and 60 reported).
TEST_F(QuillorConnection, TheVariableHeartbeatReportsAChangedCounterOnce) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::OlaPanelOptions(), Link::Serial));
  QuillorSite& s = *c.site;
  uint8_t value = 1;
  for (const CounterCase& k : {CounterCase{"counter 10", 10, false, true}, CounterCase{"counter 150", 150, false, false},
                               CounterCase{"counter 90, minimum", 90, true, false},
                               CounterCase{"counter 56, minimum", 56, true, false},
                               CounterCase{"counter 100, minimum", 100, true, true},
                               CounterCase{"counter 60, minimum", 60, true, true},
                               CounterCase{"counter 90", 90, false, true}}) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Settle(s));
    s.info.ReadMinimunPanelProgramming = k.minimum;
    c.changes = 0;
    c.sim->SetCounter(k.counter, ++value);
    ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
    EXPECT_EQ(s.info.BlockCounterChanged, k.reported);
    EXPECT_EQ(c.changes, k.reported ? 1 : 0);
    EXPECT_EQ(s.P().NXIsPanelBlockCountersAreDifferent(&s.info), k.reported);
    ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
    EXPECT_EQ(s.info.BlockCounterChanged, k.reported);
    EXPECT_EQ(c.changes, k.reported ? 1 : 0);  // once
  }
  // A changed counter's page is what a read of the changes asks for.
  ASSERT_NO_FATAL_FAILURE(Settle(s));
  s.info.ReadMinimunPanelProgramming = false;
  c.sim->ChangeImage(0x1000, {1, 2, 3});  // counter 17's page
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  EXPECT_TRUE(s.info.BlockCounterChanged);
  panel::TDataStreamList* counters = s.Panel()->DSMan()->GetRecordDSL(29, 1);
  ASSERT_NE(counters, nullptr);
  for (int g = 1; g <= 208; ++g)
    EXPECT_EQ(counters->GetDataStream(g)->EepromData()->EepromAreDifferent, g == 17) << g;
}

// 37-byte class: a changed counter is reported on every heartbeat while the last bytes
// differ, and cleared once they agree; a file image ending in 0 reports on every reply.
TEST_F(QuillorConnection, The37ByteHeartbeatReportsWhileTheLastBytesDiffer) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::WQRTPanelOptions(), Link::Serial));
  QuillorSite& s = *c.site;
  c.sim->SetCounter(0, 7);
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  ASSERT_NO_FATAL_FAILURE(Settle(s));  // the program's image now ends in 7
  c.changes = 0;
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  EXPECT_FALSE(s.info.BlockCounterChanged);
  EXPECT_EQ(c.changes, 0);
  c.sim->SetCounter(0, 8);
  for (int beat = 1; beat <= 2; ++beat) {
    ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
    EXPECT_TRUE(s.info.BlockCounterChanged);
    EXPECT_EQ(c.changes, beat);
  }
  c.sim->SetCounter(0, 7);
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  EXPECT_FALSE(s.info.BlockCounterChanged);
  EXPECT_EQ(c.changes, 2);
  // A file image ending in 0: every whole reply reports, even an equal counter.
  c.sim->SetCounter(0, 0);
  ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
  ASSERT_NO_FATAL_FAILURE(Settle(s));
  c.changes = 0;
  for (int beat = 1; beat <= 2; ++beat) {
    ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
    EXPECT_EQ(c.changes, beat);
  }
}

// A reply shorter than asked changes nothing in either class.
TEST_F(QuillorConnection, AShortCounterReplyChangesNothing) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "37-byte");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(
        Connect(c, variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions(), Link::Serial));
    QuillorSite& s = *c.site;
    ASSERT_NO_FATAL_FAILURE(Settle(s));
    c.changes = 0;
    // The variable class takes the counters a short reply holds; the 37-byte class none.
    c.sim->SetShortReads(variable ? 64 : 1);
    c.sim->SetCounter(variable ? 10 : 0, 9);
    ASSERT_NO_FATAL_FAILURE(HeartBeat(c));
    EXPECT_FALSE(s.info.BlockCounterChanged);
    EXPECT_EQ(c.changes, 0);
  }
}

// The keep-alives: the connection's (through the IP module) and the channel's own frame come
// with their sums right; the simulator counts one it is given with a wrong sum.
TEST_F(QuillorConnection, TheKeepAlivesCarryTheirSums) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::OlaPanelOptions(), Link::IPModule, true, true));
  QuillorSite& s = *c.site;
  ASSERT_EQ(s.P().NXKeepConnectionAlive(&s.info), 0);
  ASSERT_TRUE(c.sim->Panel().WaitForFrames("TNXChannel_RawCommandMessage", 1, std::chrono::seconds(20)));
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 200 && frames.size() < 2; ++i) {
    frames = c.sim->KeepAlives();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{0x50, 0x08, 0x80, 0x00, 0x00, 0x10, 0x40, 0x28}));
  std::vector<uint8_t> raw(37, 0);
  raw.front() = raw.back() = 0x72;
  EXPECT_EQ(frames[1], raw);
  EXPECT_EQ(c.sim->BadKeepAliveSums(), 0);
  netmsg::TNXChannel_RawCommandMessage bad;
  raw.back() = 0x71;
  bad.Data.Write(raw.data(), static_cast<int64_t>(raw.size()));
  uint32_t job = 0;
  ASSERT_GE(SiteWriteMessage(s.site.get(), &bad, job, false, 0, true, nullptr, false, false), 0);
  ASSERT_TRUE(c.sim->Panel().WaitForFrames("TNXChannel_RawCommandMessage", 2, std::chrono::seconds(20)));
  for (int i = 0; i < 200 && c.sim->BadKeepAliveSums() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(c.sim->BadKeepAliveSums(), 1);
}

struct DispatchCase {
  const char* what;
  uint32_t dataType;
  uint32_t jobID;  // 0: a new one
  uint32_t product;
  CT type;
  int listUpdates;   // OnBusModulesListUpdated raised
  int jobsFinished;  // the automatic operation's end handed on
};

// The completed jobs go by their data type, but a monitoring job (ids up to 255 only) never
// does; the module lists by product and connection type.
TEST_F(QuillorConnection, CompletedJobsGoByTheirDataType) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, peers::OlaPanelOptions(), Link::Serial));
  QuillorSite& s = *c.site;
  int updates = 0;
  fake_.OnBusModulesListUpdated = [&](IEngineSiteManager*) { ++updates; };
  s.info.AutoMaticJobeCloseConnection = false;
  const std::vector<DispatchCase> cases = {
      {"automatic end", quillor_data_type::kAutomaticEnd, 0, 41251, CT::ctSerial, 0, 1},
      {"a monitoring job", quillor_data_type::kAutomaticEnd, 42, 41251, CT::ctSerial, 0, 0},
      {"job 300, named as the monitoring start", quillor_data_type::kAutomaticEnd, 300, 41251, CT::ctSerial, 0, 1},
      {"module list, OLA889", quillor_data_type::kModuleStatusList, 0, 41251, CT::ctSerial, 1, 0},
      {"module list, OLAQD: the RAM list", quillor_data_type::kModuleStatusList, 0, 41325, CT::ctSerial, 0, 0},
      {"module list, OLAQD by modem", quillor_data_type::kModuleStatusList, 0, 41325, CT::ctModem, 1, 0},
      {"module records, OLAQD", quillor_data_type::kModuleRecords, 0, 41325, CT::ctSerial, 1, 0},
      {"module records, OLA889", quillor_data_type::kModuleRecords, 0, 41251, CT::ctSerial, 0, 0},
      {"an unknown type", 77, 0, 41251, CT::ctSerial, 0, 0},
  };
  for (const DispatchCase& k : cases) {
    SCOPED_TRACE(k.what);
    s.info.ProductID = k.product;
    s.info.SelectedConnectionType = k.type;
    s.info.MonitoringStartJobID = k.jobID != 0 ? k.jobID : 42;
    updates = 0;
    const int before = fake_.jobsFinished;
    netmsg::TNXBatchMessage batch;
    batch.Priority = 1;
    auto ram = std::make_unique<netmsg::TNXPID0004_MonitoringMessage>();
    ram->Priority = 1;
    batch.InMsgList.Add(std::move(ram));
    uint32_t job = k.jobID;
    ASSERT_GE(SiteWriteMessage(s.site.get(), &batch, job, true, k.dataType, true, nullptr, false, false), 0);
    // The marker job's end follows the case's.
    ASSERT_NO_FATAL_FAILURE(QueueMarkerJob(s));
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.jobsFinished >= before + k.jobsFinished + 1; }));
    EXPECT_EQ(fake_.jobsFinished, before + k.jobsFinished + 1);
    EXPECT_EQ(updates, k.listUpdates);
  }
  fake_.OnBusModulesListUpdated = nullptr;
}

}  // namespace

}  // namespace comm::quillor_test
