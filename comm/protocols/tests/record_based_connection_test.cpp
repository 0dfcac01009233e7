// The record-based protocols over the process's communication manager, a site's real link
// and the simulated record-based panel: connection, identification, login and completion
// per class; refusals; the heartbeat's block-counter reads; the keep-alive; disconnection
// and the automatic operations' end.
#include <gtest/gtest.h>

#include <stdexcept>

#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0007_messages.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test {

namespace {

using CT = TConnectionType;
using Seq = TSMConnectionSequence;
constexpr auto kGuard = std::chrono::seconds(60);
constexpr int32_t kSerialPort = 58;

// The panel's counters as the simulator starts with them: the Solvanta master group (64
// bytes) and the WQ1550 programming and status groups.
void SeedCounters(peers::RecordPanelSim& sim, bool wireless) {
  if (wireless) {
    std::vector<uint8_t> programming(panel::GetWQ1550GroupIDLength(28, 0, false), 0);
    for (size_t i = 0; i < programming.size(); ++i) programming[i] = static_cast<uint8_t>(i % 5 + 1);
    sim.Panel().SetRecord(28, 1, 0, programming);
    sim.Panel().SetRecord(28, 1, 1, std::vector<uint8_t>(8, 1));
  } else {
    std::vector<uint8_t> master(64, 0);
    for (size_t i = 0; i < 32; ++i) master[i] = static_cast<uint8_t>(i % 3 + 1);
    sim.Panel().SetRecord(23, 0, 0, master);
  }
}

struct Connected {
  std::unique_ptr<peers::RecordPanelSim> sim;
  std::unique_ptr<RecordSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  int completed = 0;
};

enum class Family { V1, V2, WQ };

class RecordBasedConnection : public RecordBasedTest {
 protected:
  void SetUp() override {
    RecordBasedTest::SetUp();
    // Links left waiting in a disconnection (a call-back) are stopped soon at the end.
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    hn_set_serial_port_path(kSerialPort, nullptr);
    RecordBasedTest::TearDown();
  }

  // A site of that class connected to a simulated panel: V1 over UDP with the IP module in
  // front of the panel, V2 over UDP without it, WQ1550 over a serial line (a pseudo-terminal).
  void Connect(Connected& c, Family kind, peers::RecordPanelSimOptions options, bool complete = true) {
    const bool wq = kind == Family::WQ;
    if (kind == Family::V1) options.panel.ipModule = true;
    c.sim = std::make_unique<peers::RecordPanelSim>(options);
    SeedCounters(*c.sim, wq);
    ASSERT_NO_FATAL_FAILURE(OpenSimulatedSite(fake_, c.site, *c.sim, wq, kind == Family::V2, kSerialPort));
    RecordSite& s = *c.site;
    fake_.OnConnectionCompleted = [&c]() {
      ++c.completed;
    };
    c.driver = std::make_unique<ConnectionDriver>(s, Seq::csConnectAndLogin, options.panel.loginName,
                                                  options.panel.password);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    if (!complete) return;
    ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep;
    ASSERT_TRUE(c.driver->RunJobs([&c] { return c.completed > 0; }));
  }

  static peers::RecordPanelSimOptions OptionsOf(Family kind) {
    return kind == Family::WQ ? peers::WQ1550PanelOptions() : peers::SolvantaPanelOptions();
  }

  // The programming the counters stand for is taken as read: the stored counters become
  // the panel's, group by group.
  static void SettleCounters(RecordSite& s) {
    const bool wq = s.P().Traits().Class == TRecordBasedClass::rbWQ1550;
    panel::TDataStreamList* record = s.Panel()->DSMan()->GetRecordDSL(wq ? 28 : 23, wq ? 1 : 0);
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < record->Count(); ++i) {
      panel::TEepromData* images = record->Items(i)->EepromData();
      panel::TDynArray device;
      images->GetDeviceEeprom(device);
      images->SetFileEeprom(device);
      images->TempFileData().Clear();
    }
  }

  // A heartbeat tick: the protocol's heartbeat batch under the GUID the link was given.
  // The number of its reads in *reads.
  static void HeartBeat(RecordSite& s, size_t* reads = nullptr) {
    netmsg::TNXBatchMessage batch;
    s.P().BuildHeartBeatBatch(&s.info, batch);
    if (reads) *reads = static_cast<size_t>(batch.InMsgList.Count());
    batch.SetGUID(s.info.FHeartBeatMsgGuid);
    uint32_t job = 0;
    ASSERT_GE(SiteWriteMessage(s.site.get(), &batch, job, true, 0, true, nullptr, false, false), 0);
  }

  static size_t ReadsOf(peers::RecordPanelSim& sim, int32_t recordType) {
    size_t n = 0;
    for (const auto& m : sim.FramesOf("TNXPID0007_ReadMessage"))
      if (static_cast<const netmsg::TNXPID0007_ReadMessage&>(*m).RecordType == recordType) ++n;
    return n;
  }
};

struct ConnectCase {
  const char* what;
  Family kind;
  uint16_t compatibility;
};

// Each class connects, identifies, logs in, reads its counters (and the WQ1550 its wireless
// device list) and completes: the completion event, status 2 and the first heartbeat.
TEST_F(RecordBasedConnection, EachClassConnectsIdentifiesLogsInAndCompletes) {
  for (const ConnectCase& cc : {ConnectCase{"V1", Family::V1, 2}, ConnectCase{"V2", Family::V2, 2},
                                ConnectCase{"WQ1550 at 1.3", Family::WQ, 3}, ConnectCase{"WQ1550 at 1.2", Family::WQ, 2}}) {
    SCOPED_TRACE(cc.what);
    fake_.statuses.clear();
    peers::RecordPanelSimOptions options = OptionsOf(cc.kind);
    options.compatibilityId = cc.compatibility;
    if (cc.kind == Family::WQ) {
      options.extraDataType = 1;
      options.extraData = {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 4, 2};
    }
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, cc.kind, options));
    RecordSite& s = *c.site;
    EXPECT_EQ(c.completed, 1);
    EXPECT_EQ(s.info.ConnectionStatus, 2);
    EXPECT_EQ(fake_.statuses, std::vector<int32_t>{2});
    EXPECT_FALSE(platform::IsNullGuid(s.info.FHeartBeatMsgGuid));
    EXPECT_FALSE(s.info.QueryingBlockCounter);
    EXPECT_TRUE(c.sim->Panel().LoggedIn());
    // The descriptor went into the panel information and the panel.
    const std::string serial = options.panel.serialNo.substr(8);
    EXPECT_EQ(s.info.SerialNo, serial);
    EXPECT_EQ(s.Panel()->PanelSerialNo(), serial);
    EXPECT_EQ(s.info.Version, options.firmVersion);
    EXPECT_EQ(s.info.Build, options.firmBuild);
    if (cc.kind == Family::V1) {
      EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LoginMessage"), 1u);
      EXPECT_EQ(c.sim->Panel().Count("TNXQP903_ConnectMessage"), 1u);
    } else {
      EXPECT_EQ(c.sim->Panel().Count("TNXPID0000_PIDListMessage"), 1u);
      EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LoginV2Message"), 1u);
      EXPECT_EQ(s.info.CompatibilityInfo().PanelCompatibilityID, cc.compatibility);
    }
    if (cc.kind == Family::WQ) {
      auto* wq = dynamic_cast<panel::TWQ1550Panel*>(s.Panel());
      ASSERT_NE(wq, nullptr);
      EXPECT_EQ(s.info.ProductID, 45397u);
      EXPECT_EQ(wq->LanguageID(), 7);
      EXPECT_EQ(wq->AudioID(), 4);
      EXPECT_EQ(wq->RFType(), panel::TWQ1550RFType::rft868MHz);
      EXPECT_EQ(wq->PanelCompatibilityID, cc.compatibility);
      EXPECT_GE(ReadsOf(*c.sim, 28), 1u);
      for (int32_t type : {9, 11, 13}) EXPECT_GE(ReadsOf(*c.sim, type), 1u) << type;
    } else {
      EXPECT_GE(ReadsOf(*c.sim, 23), 2u);  // the master group, then the changed groups
    }
  }
}

// A WQ1550 panel stored as 45397 that identifies as 45413 is taken as 45413.
TEST_F(RecordBasedConnection, AWQ1550StoredAs45397ConnectsAs45413) {
  peers::RecordPanelSimOptions options = OptionsOf(Family::WQ);
  options.panel.productId = 0x65;  // 0xB165 = 45413
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, options));
  EXPECT_EQ(c.site->info.ProductID, 45413u);
  EXPECT_EQ(c.site->Panel()->ProductID(), 45413u);
}

// A descriptor of eight zero digits and a refusal of the site manager both end the
// connection without a login or a logout.
TEST_F(RecordBasedConnection, AZeroDescriptorAndAVetoDisconnectWithoutLogout) {
  struct Case {
    const char* what;
    std::string serial;
    bool veto;
  };
  for (const Case& k : {Case{"zero descriptor", "00AD000000000000", false}, Case{"veto", "00AD000012345678", true}}) {
    SCOPED_TRACE(k.what);
    peers::RecordPanelSimOptions options = OptionsOf(Family::V1);
    options.panel.serialNo = k.serial;
    int detected = 0;
    fake_.OnPanelDetected = [&](const std::string&, bool& CanConnect) {
      ++detected;
      CanConnect = !k.veto;
    };
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1, options, false));
    EXPECT_FALSE(c.driver->RunSteps());
    EXPECT_EQ(detected, k.veto ? 1 : 0);
    EXPECT_NE(c.site->info.DisconnectJobID, 0u);
    EXPECT_EQ(GetCommunicationManager()->GetConnectionStatus(c.site->site.get()) == 2, false);
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LoginMessage"), 0u);
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LogoutMessage"), 0u);
    EXPECT_EQ(c.completed, 0);
    fake_.OnPanelDetected = nullptr;
  }
}

// A record changed at the panel is found by the next heartbeat; the changed-record list then
// holds that record's counter only.
TEST_F(RecordBasedConnection, ACounterChangedAtThePanelIsFoundByTheHeartbeat) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2, OptionsOf(Family::V2)));
  RecordSite& s = *c.site;
  int changes = 0;
  fake_.OnPanelBlockCounterChanged = [&](IEngineSiteManager*, TPanelInfo*) { ++changes; };
  ASSERT_NO_FATAL_FAILURE(SettleCounters(s));
  c.sim->Panel().ChangeRecord(5, 5, 0, {1, 2, 3});
  ASSERT_NO_FATAL_FAILURE(HeartBeat(s));
  // The heartbeat's reply, then the read of the changed counter groups.
  ASSERT_TRUE(c.driver->RunJobCount(2));
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(s.info.BlockCounterChanged);
  panel::TSRecordTypeList rtl;
  ASSERT_EQ(s.P().NXPanelPrepareReadDataFromChangedBlockCounter(&s.info, &rtl, false), 0);
  ASSERT_EQ(rtl.Count(), 1);
  auto* changed = dynamic_cast<panel::TSRecordType*>(rtl.GetItems(0));
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->RecordType, 5);
  // One counter byte stands for two neighbouring records.
  std::vector<int32_t> records;
  for (int i = 0; i < changed->RecordNoList().Count(); ++i)
    records.push_back(changed->RecordNoList().GetItems(i)->RecordNo);
  EXPECT_EQ(records, (std::vector<int32_t>{5, 6}));
  fake_.OnPanelBlockCounterChanged = nullptr;
}

// All-zero counters from a panel whose counters the store holds: the empty-panel event.
TEST_F(RecordBasedConnection, AllZeroCountersRaiseTheEmptyPanelEvent) {
  for (Family kind : {Family::V2, Family::WQ}) {
    SCOPED_TRACE(kind == Family::WQ ? "WQ1550" : "V2");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, kind, OptionsOf(kind)));
    RecordSite& s = *c.site;
    int empty = 0;
    fake_.OnEmptyPanelDetected = [&]() { ++empty; };
    const bool wq = kind == Family::WQ;
    const uint32_t type = wq ? 28 : 23, no = wq ? 1 : 0;
    const uint32_t length = wq ? panel::GetWQ1550GroupIDLength(28, 0, false) : 64;
    s.Panel()->DSMan()->SetRecord(type, no, 0, panel::TDynArray(length, 9), panel::TDataType::dtFile);
    std::vector<uint8_t> zeros(length, 0);
    if (!wq) zeros[21] = zeros[22] = 4;  // left out of the test
    c.sim->Panel().SetRecord(static_cast<uint16_t>(type), static_cast<uint16_t>(no), 0, zeros);
    ASSERT_NO_FATAL_FAILURE(HeartBeat(s));
    ASSERT_TRUE(c.driver->RunJobs([&] { return empty > 0; }));
    EXPECT_TRUE(s.info.EmptyPanelDetected);
    fake_.OnEmptyPanelDetected = nullptr;
  }
}

// A WQ1550 status counter that moved at index 2 reads the RAM status of record type 32 only.
TEST_F(RecordBasedConnection, AWQ1550StatusCounterChangeAtTwoReadsType32Only) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, OptionsOf(Family::WQ)));
  std::vector<size_t> before;
  for (int32_t type = 30; type <= 37; ++type) before.push_back(ReadsOf(*c.sim, type));
  // The status counters as the program last read them, then a change at index 2.
  c.site->Panel()->DSMan()->SetRecord(28, 1, 1, panel::TDynArray(8, 1), panel::TDataType::dtFileAndDevice);
  std::vector<uint8_t> status(8, 1);
  status[2] = 7;
  c.sim->Panel().SetRecord(28, 1, 1, status);
  const size_t total = c.sim->Panel().Count("TNXPID0007_ReadMessage");
  size_t heartbeat = 0;
  ASSERT_NO_FATAL_FAILURE(HeartBeat(*c.site, &heartbeat));
  ASSERT_TRUE(c.driver->RunJobCount(1));
  const size_t highest = static_cast<size_t>(panel::GetWQ1550HighestItemNo(32));
  ASSERT_TRUE(c.sim->Panel().WaitForFrames("TNXPID0007_ReadMessage", total + heartbeat + highest, kGuard));
  for (int32_t type = 30; type <= 37; ++type) {
    const size_t now = ReadsOf(*c.sim, type);
    if (type == 32) {
      EXPECT_EQ(now, before[2] + highest);
    } else {
      EXPECT_EQ(now, before[static_cast<size_t>(type - 30)]) << type;
    }
  }
}

// The WQ1550 keep-alive reaches the panel: 0x72, 35 zero bytes, 0x72.
TEST_F(RecordBasedConnection, TheWQ1550KeepAliveReachesThePanel) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, OptionsOf(Family::WQ)));
  ASSERT_EQ(c.site->P().NXKeepConnectionAlive(&c.site->info), 0);
  ASSERT_TRUE(c.sim->Panel().WaitForFrames("TNXChannel_RawCommandMessage", 1, kGuard));
  std::vector<uint8_t> expected(37, 0);
  expected.front() = expected.back() = 0x72;
  ASSERT_EQ(c.sim->KeepAlives().size(), 1u);
  EXPECT_EQ(c.sim->KeepAlives()[0], expected);
}

// Each disconnection sequence sends its logout (or none) before the channel goes.
TEST_F(RecordBasedConnection, DisconnectionSequencesSendTheirLogout) {
  using D = TSMDisconnectionSequence;
  struct Case {
    const char* what;
    Family kind;
    D sequence;
    size_t logouts;
  };
  for (const Case& k : {Case{"V1 logout and disconnect", Family::V1, D::csLogoutAndDisconnect, 1},
                        Case{"V2 disconnect only", Family::V2, D::csDisconnectOnly, 0},
                        Case{"V2 logout for call-back", Family::V2, D::csLogoutForCallBack, 0},
                        Case{"WQ1550 serial logout for call-back", Family::WQ, D::csLogoutForCallBack, 1},
                        Case{"WQ1550 logout only", Family::WQ, D::csLogoutOnly, 1}}) {
    SCOPED_TRACE(k.what);
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, k.kind, OptionsOf(k.kind)));
    ASSERT_EQ(c.site->P().NXDisconnect(&c.site->info, k.sequence), 0);
    EXPECT_NE(c.site->info.DisconnectJobID, 0u);
    if (k.logouts > 0) {
      EXPECT_TRUE(c.sim->Panel().WaitForFrames("TNXPID0001_LogoutMessage", k.logouts, kGuard));
      EXPECT_FALSE(c.sim->Panel().LoggedIn());
    }
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LogoutMessage"), k.logouts);
    // A link waiting in its disconnection for the call back is left alone.
    if (k.sequence == D::csLogoutForCallBack) {
      EXPECT_EQ(c.site->P().NXDisconnect(&c.site->info, D::csLogoutAndDisconnect), foundation::E_FAIL);
    }
  }
}

// An automatic operation with no task disconnects with a logout and answers E_FAIL; a
// programming task ends the operation through its marker queued behind its transfer.
TEST_F(RecordBasedConnection, AutomaticOperationsEndThroughTheirMarker) {
  using E = TScheduleEventType;
  using P = TScheduleProgrammingType;
  {
    SCOPED_TRACE("no task");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1, OptionsOf(Family::V1)));
    c.site->info.FAutomaticMode = amBatch;
    fake_.automaticDisconnections = 0;
    EXPECT_EQ(c.site->P().NXPrepareAutomaticOperations(&c.site->info, E::et_None, P::pt_None), foundation::E_FAIL);
    EXPECT_TRUE(c.sim->Panel().WaitForFrames("TNXPID0001_LogoutMessage", 1, kGuard));
    EXPECT_EQ(fake_.automaticDisconnections, 1);
  }
  {
    SCOPED_TRACE("Solvanta programming task: the marker disconnects after the read");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2, OptionsOf(Family::V2)));
    EXPECT_EQ(c.site->P().NXPrepareAutomaticOperations(&c.site->info, E::et_None, P::pt_PanelToPc), 0);
    EXPECT_EQ(c.site->info.CurrentAutomaticTask, TCurrentAutomaticTask::caoProg);
    ASSERT_TRUE(c.driver->RunJobs([&] { return c.site->info.DisconnectJobID != 0; }));
    EXPECT_TRUE(c.sim->Panel().WaitForFrames("TNXPID0001_LogoutMessage", 1, kGuard));
  }
  {
    SCOPED_TRACE("WQ1550 keeps the connection after the marker");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, OptionsOf(Family::WQ)));
    c.site->info.AutoMaticJobeCloseConnection = false;
    fake_.jobsFinished = 0;
    c.site->P().NXPrepareAutomaticOperations(&c.site->info, E::et_None, P::pt_PcToPanel);
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.jobsFinished > 0; }));
    EXPECT_EQ(c.site->info.DisconnectJobID, 0u);
    EXPECT_EQ(c.sim->Panel().Count("TNXPID0001_LogoutMessage"), 0u);
  }
}

// The switch to protocol version 2 binds the new protocol to the site's panel; the WQ1550
// site manager refuses it.
TEST_F(RecordBasedConnection, SwitchCOMProtocolGivesV2BoundToThePanel) {
  RecordSite solvanta(fake_, 173, "switch");
  TBaseSiteManager& manager = *solvanta.site->BaseSiteManager();
  ASSERT_NE(dynamic_cast<TSolvantaCOMProtocolV1*>(manager.COMProtocol()), nullptr);
  ASSERT_EQ(manager.SwitchCOMProtocol(), 0);
  auto* v2 = dynamic_cast<TSolvantaCOMProtocolV2*>(manager.COMProtocol());
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->PanelRef(), solvanta.Panel());
  EXPECT_FALSE(v2->PIDListRetrieved());
  EXPECT_EQ(manager.SwitchCOMProtocol(), 0);
  EXPECT_EQ(manager.COMProtocol(), v2);
  RecordSite wireless(fake_, 45397, "no switch");
  EXPECT_EQ(wireless.site->BaseSiteManager()->SwitchCOMProtocol(), foundation::E_FAIL);
}

// A WQ1550 heartbeat whose counter answer says the counters are not ready: nothing after it
// is handled and the live-value sections asked for stay pending for the next reply.
TEST_F(RecordBasedConnection, AWQ1550HeartbeatWithCountersNotReadyKeepsItsSectionsPending) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, OptionsOf(Family::WQ)));
  TRecordBasedCOMProtocol& p = c.site->P();
  p.RequestZoneSignalStrength(c.site->Panel());
  const TWQ1550PollSectionsStatus pending = p.PollSectionsStatus();
  ASSERT_NE(pending, 0);
  peers::PanelReply notReady;
  notReady.result = 0x0200070E;
  c.sim->Panel().Script("TNXPID0007_ReadMessage", notReady);
  ASSERT_NO_FATAL_FAILURE(HeartBeat(*c.site));
  ASSERT_TRUE(c.driver->RunJobCount(1));
  EXPECT_EQ(p.PollSectionsStatus(), pending);
  // Answered normally, the next reply takes the sections.
  c.sim->Panel().Script("TNXPID0007_ReadMessage", peers::PanelReply{});
  ASSERT_NO_FATAL_FAILURE(HeartBeat(*c.site));
  ASSERT_TRUE(c.driver->RunJobCount(1));
  EXPECT_EQ(p.PollSectionsStatus(), 0);
}

// An answer lost on the way is asked again: the connection still completes.
TEST_F(RecordBasedConnection, ALostAnswerIsAskedAgainAndTheConnectionCompletes) {
  Connected c;
  peers::RecordPanelSimOptions options = OptionsOf(Family::V2);
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2, options, false));
  peers::PanelReply lost;
  lost.silences = 1;
  c.sim->Panel().Script("TNXPID0007_ReadMessage", lost);
  ASSERT_TRUE(c.driver->RunSteps());
  ASSERT_TRUE(c.driver->RunJobs([&c] { return c.completed > 0; }));
  EXPECT_EQ(c.site->info.ConnectionStatus, 2);
}

// What a handler throws while a WQ1550 job is handled is logged, and the dispatcher goes on.
TEST_F(RecordBasedConnection, TheWQ1550DispatcherLogsWhatItSwallows) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, OptionsOf(Family::WQ)));
  fake_.OnAfterProcessBlockCnt = []() { throw std::runtime_error("handler broke"); };
  ASSERT_NO_FATAL_FAILURE(HeartBeat(*c.site));
  testing::internal::CaptureStderr();
  const bool handled = c.driver->RunJobCount(1);
  const std::string log = testing::internal::GetCapturedStderr();
  fake_.OnAfterProcessBlockCnt = nullptr;
  ASSERT_TRUE(handled);
  EXPECT_NE(log.find("could not be handled: handler broke"), std::string::npos) << log;
}

}  // namespace

}  // namespace comm::record_based_test
