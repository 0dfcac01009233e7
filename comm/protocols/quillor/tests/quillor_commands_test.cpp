// The Quillor commands, the panel clock, the IP-receiver registration, the disconnection and
// the automatic operations, over the process's communication manager, a site's real link
// and the simulated Quillor panel (a pseudo-terminal, TCP through the IP module, a call
// through the simulated dial-up modem): what reaches the panel, field by field, and what the
// protocol tells the site manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/areas.h"
#include "platform/clock.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_test::upload_end_decoders {

// The WQ/RT/Y status decoder as the automatic operations need it: the event reads' batch
// ends the upload (the events themselves are the events tests' concern); anything else as
// the test decoder.
class THNPMonitoringYClass : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringYClass, monitoring::THNPMonitoringTest)
 public:
  HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override {
    if (DataType != 291) return THNPMonitoringTest::Parse(NXMsg, DataType);
    const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(NXMsg);
    if (!batch) return 1;
    DoBufferedEventsUploadFinished(batch->MsgNumber);
    return 0;
  }
};
NX_DEFINE_CLASS(THNPMonitoringYClass)

}  // namespace comm::quillor_test::upload_end_decoders

namespace comm::quillor_test::commands {

namespace {

namespace em = engine_messages;
using namespace netmsg;
using Seq = TSMDisconnectionSequence;
using CT = TConnectionType;
using Bytes = std::vector<uint8_t>;
constexpr int32_t kCommandsSerialPort = 63;
constexpr int32_t kCommandsModemPort = 64;
constexpr auto kWait = std::chrono::seconds(30);

// The site manager as far as these operations reach it, with what they told it in order.
class CommandSiteManager : public FakeSiteManager {
 public:
  std::vector<std::string> log;
  std::vector<platform::DateTime> dates;
  int registrationsSent = 0;
  int readWrites = 0;
  void RaisePanelDateTimeChanged(TPanelInfo*, platform::DateTime DT) override { dates.push_back(DT); }
  void RaiseIPRRegistrationRequestSent(TPanelInfo*) override { ++registrationsSent; }
  void RaiseReadWriteDataCompleted() override {
    ++readWrites;
    log.push_back("programming");
  }
  void RaiseBufferEventUploadFinished(TPanelInfo*) override { log.push_back("events"); }
  void NXHandleAutomaticOperationJobFinished(TSite* Site, int32_t A, int32_t B, int32_t C, int32_t D) override {
    FakeSiteManager::NXHandleAutomaticOperationJobFinished(Site, A, B, C, D);
    log.push_back("end");
  }
  void NXHandleAutomaticOperationDisconnection(TSite*) override { log.push_back("disconnection"); }
};

enum class Line { Serial, IPModule };

class QuillorCommands : public ProtocolTest<CommandSiteManager> {
 protected:
  void RegisterPanels() override { RegisterQuillorPanelClasses(); }
  void SetUp() override {
    ProtocolTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    fake_.OnConnectionCompleted = nullptr;
    driver_.reset();
    site_.reset();
    modem_.reset();
    sim_.reset();
    if (decoderBefore_) netmsg::RegisterClass(*decoderBefore_);
    hn_set_serial_port_path(kCommandsSerialPort, nullptr);
    hn_set_serial_port_path(kCommandsModemPort, nullptr);
    ProtocolTest::TearDown();
  }

  // A connected, logged-in site of the options' class (the OLA889 of product 41251, or the
  // RT1630) over the line, with the options' firmware.
  void Connect(peers::QuillorPanelSimOptions options, Line line) {
    options.panel.ipModule = line == Line::IPModule;
    sim_ = std::make_unique<peers::QuillorPanelSim>(options);
    site_ = std::make_unique<QuillorSite>(fake_, options.variable ? 41251 : 42014, options.firmVersion,
                                          options.firmRevision, options.variable ? "ola" : "wqrt");
    QuillorSite& s = *site_;
    s.info.ReadMinimunPanelProgramming = true;
    if (line == Line::Serial) {
      ASSERT_NO_FATAL_FAILURE(UsePtyLine(sim_->Panel(), s.info, kCommandsSerialPort));
    } else {
      ASSERT_NO_FATAL_FAILURE(UseTcpLine(sim_->Panel(), s.info));
    }
    int completed = 0;
    fake_.OnConnectionCompleted = [&completed](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++completed;
    };
    driver_ = std::make_unique<ConnectionDriver>(s, TSMConnectionSequence::csConnectAndLogin, options.panelId,
                                                 options.pcPassword, true);
    ASSERT_NO_FATAL_FAILURE(driver_->Start());
    ASSERT_TRUE(driver_->RunSteps()) << "step " << driver_->failedStep;
    ASSERT_TRUE(driver_->RunJobs([&completed] { return completed > 0; }));
    fake_.OnConnectionCompleted = nullptr;
    cursor_ = SiteManager().thread().Received().size();
  }

  // The frames of a class the panel has received once there are Count of them.
  std::vector<std::shared_ptr<TNXCustomMessage>> Received(const std::string& ClassName, size_t Count) {
    EXPECT_TRUE(sim_->Panel().WaitForFrames(ClassName, Count, kWait)) << ClassName;
    return sim_->FramesOf(ClassName);
  }
  // The classes of every frame received since frame From.
  std::vector<std::string> ClassesSince(size_t From) const {
    std::vector<std::string> out;
    const std::vector<peers::PanelFrame> frames = sim_->Panel().Frames();
    for (size_t i = From; i < frames.size(); ++i) out.push_back(frames[i].className);
    return out;
  }

  // Hands the site's link notices to the protocol as the site manager's thread does, until
  // Done holds (false: nothing came in time). A stored command reply goes by its class: the
  // clock's to the protocol's time reply.
  bool Pump(const std::function<bool()>& Done) {
    const uintptr_t id = site_->Id();
    while (!Done()) {
      const long at = SiteManager().thread().WaitForMatch(cursor_, [&](const platform::ThreadMessage& x) {
        return x.wParam == id &&
               (x.message == em::kLinkJobResult || x.message == em::kLinkNewBufferedEvents ||
                x.message == em::kLinkBufferedEventStored || x.message == em::kLinkPanelCommandStored);
      });
      if (at < 0) return false;
      const platform::ThreadMessage x = SiteManager().thread().Received()[static_cast<size_t>(at)];
      cursor_ = static_cast<size_t>(at) + 1;
      TMessage m;
      m.Msg = x.message;
      m.WParam = x.wParam;
      m.LParam = x.lParam;
      TQuillorCOMProtocol& p = site_->P();
      if (x.message == em::kLinkJobResult) {
        p.NXHandleBatchMessageReceived(m);
      } else if (x.message == em::kLinkNewBufferedEvents) {
        p.NXHandleBufferedEvents(m);
      } else if (x.message == em::kLinkBufferedEventStored) {
        p.NXHandleBufferEventUploadFinished(m);
      } else {
        TCompletedMessage reply;
        if (ReadCompletedMessage(site_->site.get(), static_cast<uint32_t>(x.lParam), reply) &&
            dynamic_cast<TNXPID0004_SetPanelTimeMessage*>(reply.Message.get()))
          p.NXProcess_UpdatePanelDateTime(reply.JobID, reply.Message.get());
      }
    }
    return true;
  }

  // The upload-ending WQ/RT/Y decoder for the rest of the test; the one registered before
  // comes back after.
  void UseUploadEndDecoder() {
    if (!decoderBefore_) decoderBefore_ = netmsg::FindClass("THNPMonitoringYClass");
    netmsg::RegisterClass(upload_end_decoders::THNPMonitoringYClass::StaticClassInfo());
  }

  std::unique_ptr<peers::QuillorPanelSim> sim_;
  std::unique_ptr<QuillorSite> site_;
  std::unique_ptr<ConnectionDriver> driver_;
  size_t cursor_ = 0;
  const netmsg::TClassInfo* decoderBefore_ = nullptr;
  std::unique_ptr<peers::DialupModemSim> modem_;
};

std::unique_ptr<foundation::TIntegerList> Items(std::initializer_list<int32_t> Values) {
  auto list = std::make_unique<foundation::TIntegerList>();
  for (int32_t v : Values) list->Add(v);
  return list;
}

TSystemTime Duration(uint16_t Hours, uint16_t Minutes, uint16_t Seconds) {
  TSystemTime t;
  t.wHour = Hours;
  t.wMinute = Minutes;
  t.wSecond = Seconds;
  return t;
}

Bytes DataOf(const TNXCustomMessage& M) {
  Bytes out;
  static_cast<const TNXStreamMessage&>(M).GetData(out);
  return out;
}

// A bitmap of Size bytes with the bits of the items (from 1) set, written from the layout.
Bytes Bitmap(size_t Size, std::initializer_list<int> Set) {
  Bytes out(Size, 0);
  for (int n : Set) out[static_cast<size_t>(n - 1) / 8] |= static_cast<uint8_t>(1 << ((n - 1) % 8));
  return out;
}

// The area commands of the site manager (0 to 11, and one outside) as each class's
// command byte, from the two tables of the protocol.
struct AreaCommandCase {
  int32_t command;
  uint8_t variable, y37;
};
const AreaCommandCase kAreaCommands[] = {
    {0, 6, 5}, {1, 2, 4}, {2, 5, 0}, {3, 3, 1}, {4, 4, 2},  {5, 0, 0},    {6, 0, 3},
    {7, 0, 6}, {8, 0, 7}, {9, 0, 8}, {10, 0, 9}, {11, 8, 0x20}, {12, 0, 0}, {-1, 0, 0},
};

// Every area command reaches the panel as its class's command byte: the variable class with
// one byte per area of the panel (the command byte at the areas named), the 37-byte class
// with the area (0 for area 1, 2 for both).
TEST_F(QuillorCommands, AreaCommandsGoAsTheClassCommandByte) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "37-byte");
    ASSERT_NO_FATAL_FAILURE(Connect(variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions(), Line::Serial));
    QuillorSite& s = *site_;
    const std::string name = variable ? "TNXPID0004_VENTRIMAAreaControlMessage" : "TNXPID0004_WQRTAreaControlMessage";
    if (variable) {
      ASSERT_EQ(s.Panel()->GetPartitionList()->Count(), 8);
    }
    size_t sent = 0;
    for (const AreaCommandCase& k : kAreaCommands) {
      SCOPED_TRACE(k.command);
      auto areas = variable ? Items({1, 3}) : Items({1});
      ASSERT_GE(s.P().NXAreaCommand(&s.info, k.command, areas.get()), 0);
      const auto frames = Received(name, ++sent);
      ASSERT_EQ(frames.size(), sent);
      const uint8_t byte = variable ? k.variable : k.y37;
      if (variable) {
        const auto& m = static_cast<const TNXPID0004_VENTRIMAAreaControlMessage&>(*frames.back());
        EXPECT_EQ(m.Command, byte);
        EXPECT_EQ(DataOf(m), (Bytes{byte, 0, byte, 0, 0, 0, 0, 0}));
      } else {
        const auto& m = static_cast<const TNXPID0004_WQRTAreaControlMessage&>(*frames.back());
        EXPECT_EQ(m.Command, byte);
        EXPECT_EQ(m.Area, 0);
      }
    }
    if (!variable) {
      auto both = Items({2, 1});
      ASSERT_GE(s.P().NXAreaCommand(&s.info, 3, both.get()), 0);
      const auto frames = Received(name, ++sent);
      EXPECT_EQ(static_cast<const TNXPID0004_WQRTAreaControlMessage&>(*frames.back()).Area, 2);
      auto second = Items({2});
      ASSERT_GE(s.P().NXAreaCommand(&s.info, 3, second.get()), 0);
      EXPECT_EQ(static_cast<const TNXPID0004_WQRTAreaControlMessage&>(*Received(name, ++sent).back()).Area, 1);
    }
    site_.reset();
    sim_.reset();
  }
}

// The zone, door and PGM commands of the variable class as the panel receives them: the
// zone and door bitmaps, the unlock time in seconds (up to 65,535), the PGM buffer (a BXN32
// module's state always in byte 1) with the command value as the status.
TEST_F(QuillorCommands, VariableZoneDoorAndPGMCommandsReachThePanelFieldByField) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  auto module = std::make_unique<monitoring::TModuleStatus>();
  module->SerialNo = "18000001";
  module->BusAddress = 5;
  module->ProductID = 24;
  panel::TModulesStatus ok;
  ok.Include(panel::TModule_Status::msOK);
  module->SetStatus(ok);
  s.info.ModuleStatusList.Add(std::move(module));
  auto other = std::make_unique<monitoring::TModuleStatus>();
  other->SerialNo = "17000002";
  other->BusAddress = 6;
  other->ProductID = 23;
  other->SetStatus(ok);
  s.info.ModuleStatusList.Add(std::move(other));

  struct ZoneCase {
    int32_t command, zone;
    uint8_t action;
    bool clear;
  };
  size_t zones = 0;
  for (const ZoneCase& k : {ZoneCase{0, 9, 8, true}, ZoneCase{1, 1, 8, false}, ZoneCase{2, 192, 0x80, true}}) {
    SCOPED_TRACE(k.zone);
    auto list = Items({k.zone});
    ASSERT_GE(s.P().NXZoneCommand(&s.info, k.command, list.get()), 0);
    const auto& m = static_cast<const TNXPID0004_Control_MultipleZones_Message&>(
        *Received("TNXPID0004_Control_MultipleZones_Message", ++zones).back());
    EXPECT_EQ(m.Action, k.action);
    EXPECT_EQ(m.ClearState, k.clear);
    EXPECT_EQ(DataOf(m), Bitmap(24, {k.zone}));
  }
  EXPECT_EQ(DataOf(*sim_->FramesOf("TNXPID0004_Control_MultipleZones_Message")[0]),
            (Bytes{0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  struct DoorCase {
    int32_t command;
    TSystemTime delta;
    std::initializer_list<int> doors;
    uint8_t sent;
    uint16_t unlock;
  };
  size_t doors = 0;
  for (const DoorCase& k : {DoorCase{3, Duration(0, 2, 5), {1, 10}, 3, 125},
                            DoorCase{6, Duration(10, 0, 0), {32}, 6, 36000},
                            DoorCase{1, Duration(18, 12, 15), {2}, 1, 65535},
                            DoorCase{9, Duration(0, 0, 0), {}, 0, 0}}) {
    SCOPED_TRACE(k.unlock);
    foundation::TIntegerList list;
    for (int d : k.doors) list.Add(d);
    ASSERT_GE(s.P().NXDoorCommand(&s.info, k.command, &list, k.delta), 0);
    const auto& m = static_cast<const TNXPID0004_VENTRIMADoorControlMessage&>(
        *Received("TNXPID0004_VENTRIMADoorControlMessage", ++doors).back());
    EXPECT_EQ(m.Command, k.sent);
    EXPECT_EQ(m.UnlockTime, k.unlock);
    EXPECT_EQ(DataOf(m), Bitmap(4, k.doors));
  }

  struct PGMCase {
    const char* what;
    std::string serial;
    int32_t command, pgm;
    uint8_t busAddress;
    size_t index;
    uint8_t state;
  };
  size_t pgms = 0;
  const TSystemTime none;
  for (const PGMCase& k : {PGMCase{"the panel's PGM 3", s.info.SerialNo, 49, 3, 0, 2, 1},
                           PGMCase{"the panel's PGM 16", s.info.SerialNo, 2, 16, 0, 15, 2},
                           PGMCase{"PGM 3 of a BXN32", "18000001", 3, 3, 5, 1, 3},
                           PGMCase{"PGM 3 of another module", "17000002", 50, 3, 6, 2, 4}}) {
    SCOPED_TRACE(k.what);
    auto list = Items({k.pgm});
    ASSERT_GE(s.P().NXPGMCommand(&s.info, k.serial, k.command, list.get(), none, 0, 0), 0);
    const auto& m = static_cast<const TNXPID0004_Control_AllPGMsSingleModuleMessage&>(
        *Received("TNXPID0004_Control_AllPGMsSingleModuleMessage", ++pgms).back());
    Bytes expected(16, 0);
    expected[k.index] = k.state;
    EXPECT_EQ(DataOf(m), expected);
    EXPECT_EQ(m.BusAddress, k.busAddress);
    EXPECT_EQ(m.Status, static_cast<uint8_t>(k.command));
  }
  // The AUX and module commands do nothing and answer S_OK; a camera reset is the 37-byte
  // class's.
  auto one = Items({1});
  EXPECT_EQ(s.P().NXAuxCommand(&s.info, "", 1, one.get(), none), 0);
  EXPECT_EQ(s.P().NXModuleCommand(&s.info, 1, one.get()), 0);
  EXPECT_EQ(s.P().NXResetCameraCommand(&s.info, 4), foundation::E_FAIL);
}

// The 37-byte class's zone, PGM and camera commands: one zone or PGM by number from 0, the
// zone action 16 for commands 0 and 1 (0 for the others), the PGM status from the table or
// the command value itself.
TEST_F(QuillorCommands, ThirtySevenByteZonePGMAndCameraCommandsReachThePanel) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::WQRTPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  struct ZoneCase {
    int32_t command, zone;
    uint8_t action;
  };
  size_t zones = 0;
  for (const ZoneCase& k : {ZoneCase{0, 1, 16}, ZoneCase{1, 40, 16}, ZoneCase{2, 256, 0}, ZoneCase{9, 7, 0}}) {
    SCOPED_TRACE(k.zone);
    auto list = Items({k.zone});
    ASSERT_GE(s.P().NXZoneCommand(&s.info, k.command, list.get()), 0);
    const auto& m = static_cast<const TNXPID0004_Control_OneZone_Message&>(
        *Received("TNXPID0004_Control_OneZone_Message", ++zones).back());
    EXPECT_EQ(m.Action, k.action);
    EXPECT_EQ(m.ZoneNo, static_cast<uint8_t>(k.zone - 1));
  }
  struct PGMCase {
    int32_t command, pgm;
    uint8_t status;
  };
  size_t pgms = 0;
  const TSystemTime none;
  for (const PGMCase& k : {PGMCase{1, 3, 49}, PGMCase{48, 1, 48}, PGMCase{3, 256, 51}, PGMCase{4, 2, 50},
                           PGMCase{7, 3, 7}}) {
    SCOPED_TRACE(k.command);
    auto list = Items({k.pgm});
    ASSERT_GE(s.P().NXPGMCommand(&s.info, "ignored", k.command, list.get(), none, 0, 0), 0);
    const auto& m = static_cast<const TNXPID0004_Control_OnePGMSingleModuleMessage&>(
        *Received("TNXPID0004_Control_OnePGMSingleModuleMessage", ++pgms).back());
    EXPECT_EQ(m.Status, k.status);
    EXPECT_EQ(m.PGMNo, k.pgm - 1);
    EXPECT_EQ(m.BusAddress, 0);
  }
  ASSERT_GE(s.P().NXResetCameraCommand(&s.info, 9), 0);
  const auto& reset = static_cast<const TNXPID0004_SpecialAction&>(*Received("TNXPID0004_SpecialAction", 1).back());
  EXPECT_EQ(reset.Action, 3);
  EXPECT_EQ(reset.BusAddress, 9u);
  // The door command is the variable class's.
  auto door = Items({1});
  EXPECT_EQ(s.P().NXDoorCommand(&s.info, 1, door.get(), Duration(0, 1, 0)), foundation::E_FAIL);
}

// A command that names an item the panel or the message cannot hold, an unsupported command
// or a missing module answers E_FAIL and sends nothing: the next good command is the first
// the panel receives.
TEST_F(QuillorCommands, RejectedCommandsSendNothing) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "37-byte");
    ASSERT_NO_FATAL_FAILURE(Connect(variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions(), Line::Serial));
    QuillorSite& s = *site_;
    TQuillorCOMProtocol& p = s.P();
    const size_t before = sim_->Panel().Frames().size();
    const TSystemTime none;
    struct Reject {
      const char* what;
      std::function<HRESULT()> call;
    };
    std::vector<Reject> rejects;
    auto list = std::make_shared<std::vector<std::unique_ptr<foundation::TIntegerList>>>();
    auto items = [list](std::initializer_list<int32_t> v) {
      list->push_back(Items(v));
      return list->back().get();
    };
    if (variable) {
      rejects = {
          {"area 9 of 8", [&] { return p.NXAreaCommand(&s.info, 1, items({1, 9})); }},
          {"area 0", [&] { return p.NXAreaCommand(&s.info, 1, items({0})); }},
          {"zone 193", [&] { return p.NXZoneCommand(&s.info, 0, items({193})); }},
          {"zone 0", [&] { return p.NXZoneCommand(&s.info, 0, items({0})); }},
          {"zone command 3", [&] { return p.NXZoneCommand(&s.info, 3, items({1})); }},
          {"two zones", [&] { return p.NXZoneCommand(&s.info, 0, items({1, 2})); }},
          {"door 33", [&] { return p.NXDoorCommand(&s.info, 1, items({1, 33}), none); }},
          {"a 20-hour unlock", [&] { return p.NXDoorCommand(&s.info, 1, items({1}), Duration(20, 0, 0)); }},
          {"65,536 s", [&] { return p.NXDoorCommand(&s.info, 1, items({1}), Duration(18, 12, 16)); }},
          {"no door list", [&] { return p.NXDoorCommand(&s.info, 1, nullptr, none); }},
          {"PGM 17", [&] { return p.NXPGMCommand(&s.info, s.info.SerialNo, 1, items({17}), none, 0, 0); }},
          {"PGM command 7", [&] { return p.NXPGMCommand(&s.info, s.info.SerialNo, 7, items({1}), none, 0, 0); }},
          {"unknown module", [&] { return p.NXPGMCommand(&s.info, "99999999", 1, items({1}), none, 0, 0); }},
          {"no panel information", [&] { return p.NXPGMCommand(nullptr, "", 1, items({1}), none, 0, 0); }},
      };
    } else {
      rejects = {
          {"three areas", [&] { return p.NXAreaCommand(&s.info, 1, items({1, 2, 1})); }},
          {"area 3", [&] { return p.NXAreaCommand(&s.info, 1, items({3})); }},
          {"no area", [&] { return p.NXAreaCommand(&s.info, 1, items({})); }},
          {"area 1 twice", [&] { return p.NXAreaCommand(&s.info, 1, items({1, 1})); }},
          {"zone 257", [&] { return p.NXZoneCommand(&s.info, 0, items({257})); }},
          {"PGM 257", [&] { return p.NXPGMCommand(&s.info, "", 1, items({257}), none, 0, 0); }},
          {"PGM 0", [&] { return p.NXPGMCommand(&s.info, "", 1, items({0}), none, 0, 0); }},
          {"two PGMs", [&] { return p.NXPGMCommand(&s.info, "", 1, items({1, 2}), none, 0, 0); }},
      };
    }
    for (const Reject& r : rejects) {
      SCOPED_TRACE(r.what);
      EXPECT_EQ(r.call(), foundation::E_FAIL);
    }
    // A module that does not answer takes no PGM command.
    if (variable) {
      auto module = std::make_unique<monitoring::TModuleStatus>();
      module->SerialNo = "18000003";
      module->BusAddress = 7;
      s.info.ModuleStatusList.Add(std::move(module));
      EXPECT_EQ(p.NXPGMCommand(&s.info, "18000003", 1, items({1}), none, 0, 0), foundation::E_FAIL);
    }
    const std::string good = variable ? "TNXPID0004_VENTRIMAAreaControlMessage" : "TNXPID0004_WQRTAreaControlMessage";
    ASSERT_GE(p.NXAreaCommand(&s.info, 1, items({1})), 0);
    Received(good, 1);
    EXPECT_EQ(ClassesSince(before), std::vector<std::string>{good});
    site_.reset();
    sim_.reset();
  }
}

// The clock: hour and minute of the time set (no seconds) reach the panel; its reply sets the
// panel information's clock and is told to the site manager, a date that does not exist as
// 1 January 2000 01:01:01.001.
TEST_F(QuillorCommands, ThePanelClockIsSetAndItsReplyTaken) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  ASSERT_GE(s.P().NXSetPanelDateTime(&s.info, platform::EncodeDateTime(2026, 12, 14, 10, 15, 59)), 0);
  const auto& sent =
      static_cast<const TNXPID0004_SetPanelTimeMessage&>(*Received("TNXPID0004_SetPanelTimeMessage", 1).back());
  EXPECT_EQ(sent.Year, 2026);
  EXPECT_EQ(sent.Month, 12);
  EXPECT_EQ(sent.Day, 14);
  EXPECT_EQ(sent.Hour, 10);
  EXPECT_EQ(sent.Minute, 15);
  ASSERT_TRUE(Pump([&] { return !fake_.dates.empty(); }));
  EXPECT_EQ(fake_.dates.back(), platform::EncodeDateTime(2026, 12, 14, 10, 15, 0));
  EXPECT_EQ(s.info.CurrentDateTime, fake_.dates.back());

  struct ReplyCase {
    const char* what;
    peers::QuillorPanelSim::PanelClock clock;
    platform::DateTime taken;
  };
  const platform::DateTime fallback = platform::EncodeDateTime(2000, 1, 1, 1, 1, 1, 1);
  for (const ReplyCase& k : {ReplyCase{"the panel's own time", {2025, 3, 9, 23, 59}, platform::EncodeDateTime(2025, 3, 9, 23, 59)},
                             ReplyCase{"31 February", {2026, 2, 31, 8, 0}, fallback},
                             ReplyCase{"hour 24", {2026, 2, 1, 24, 0}, fallback},
                             ReplyCase{"month 0", {2026, 0, 1, 1, 0}, fallback}}) {
    SCOPED_TRACE(k.what);
    sim_->SetClockReply(k.clock);
    const size_t before = fake_.dates.size();
    ASSERT_GE(s.P().NXSetPanelDateTime(&s.info, platform::EncodeDateTime(2026, 12, 14, 10, 15)), 0);
    ASSERT_TRUE(Pump([&] { return fake_.dates.size() > before; }));
    EXPECT_EQ(fake_.dates.back(), k.taken);
    EXPECT_EQ(s.info.CurrentDateTime, k.taken);
  }
  // Anything but the clock's reply is no time.
  TNXPID0004_MonitoringMessage other;
  EXPECT_EQ(s.P().NXProcess_UpdatePanelDateTime(0, &other), foundation::E_FAIL);
}

// ---------------------------------------------------------------------------------------
// The IP-receiver registration

// The 32-bit values of a write's mask.
std::vector<uint32_t> MaskOf(const TNXPID0004_WriteCPProgrammingMessage& M) {
  const Bytes raw = M.DataMask.Bytes();
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 4 <= raw.size(); i += 4)
    out.push_back(uint32_t{raw[i]} | (uint32_t{raw[i + 1]} << 8) | (uint32_t{raw[i + 2]} << 16) |
                  (uint32_t{raw[i + 3]} << 24));
  return out;
}

// An OLA889 from V1.50 writes the IP reporting options and accounts, the reporting accounts
// and the IP receivers from its file image in pieces of at most 64 bytes, then the
// receiver's control (command 1) and the counter reads, and completes as a write; without
// those records only the control and the counters go.
TEST_F(QuillorCommands, TheOLARegistrationWritesItsReportingRecordsThenTheControl) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA889_V150*>(s.Panel());
  ASSERT_NE(ola, nullptr);
  if (ola->OLA_PseudoRecordTypeList().Count() == 0) ola->FillThePanel();
  // The program's image holds a pattern over the reporting fields.
  panel::TDSMemoryStream& file = s.Panel()->EEpromManager()->EEpromFile();
  for (uint32_t a = 14800; a < 14900; ++a) file.Memory()[a] = static_cast<uint8_t>(a * 7);
  for (uint32_t a = 27600; a < 27850; ++a) file.Memory()[a] = static_cast<uint8_t>(a * 13);
  const Bytes image = file.Bytes();
  const size_t before = sim_->Panel().Frames().size();
  ASSERT_GE(s.P().NXIPRRegisterCommand(&s.info, 3, 9), 0);
  EXPECT_EQ(fake_.registrationsSent, 1);
  ASSERT_TRUE(Pump([&] { return fake_.readWrites > 0; }));
  EXPECT_EQ(fake_.writeJobsCompleted, 1);

  const std::vector<std::string> classes = ClassesSince(before);
  const auto control = std::find(classes.begin(), classes.end(), "TNXPID0004_IPRControlMessage");
  ASSERT_NE(control, classes.end());
  const size_t writes = static_cast<size_t>(control - classes.begin());
  EXPECT_GT(writes, 0u);
  for (size_t i = 0; i < writes; ++i) EXPECT_EQ(classes[i], "TNXPID0004_WriteCPProgrammingMessage") << i;
  EXPECT_EQ(std::vector<std::string>(control + 1, classes.end()),
            std::vector<std::string>(4, "TNXPID0004_GetAllBlockCounters"));
  // Each piece carries the image at its address; together they hold every reporting field.
  std::vector<bool> covered(image.size(), false);
  for (const auto& frame : sim_->FramesOf("TNXPID0004_WriteCPProgrammingMessage")) {
    const auto& w = static_cast<const TNXPID0004_WriteCPProgrammingMessage&>(*frame);
    const Bytes data = DataOf(w);
    ASSERT_LE(data.size(), 64u);
    ASSERT_FALSE(data.empty());
    const uint32_t at = w.EEProm64KChunk * 65536u + (w.BlockStart & 0xFFFF);
    EXPECT_EQ(data, Bytes(image.begin() + at, image.begin() + at + static_cast<ptrdiff_t>(data.size()))) << at;
    for (size_t k = 0; k < data.size(); ++k) covered[at + k] = true;
  }
  // IP reporting options (27725) and account (27758, 4 bytes), reporting account 1 (14834,
  // 2 bytes), receiver 1's address (27633, 4 bytes), port (27649, 2) and password (27657, 16).
  for (auto [at, size] : {std::pair<uint32_t, uint32_t>{27725, 1}, {27758, 2}, {14834, 2}, {27633, 4}, {27649, 2},
                          {27657, 16}})
    for (uint32_t k = 0; k < size; ++k) EXPECT_TRUE(covered[at + k]) << at + k;
  const auto& sent = static_cast<const TNXPID0004_IPRControlMessage&>(*Received("TNXPID0004_IPRControlMessage", 1)[0]);
  EXPECT_EQ(sent.Command, 1);
  EXPECT_EQ(sent.IPRNo, 2);
  EXPECT_EQ(sent.ModuleNo, 0);
  // The panel now holds what was written.
  const Bytes panelImage = sim_->Image();
  for (size_t a = 0; a < covered.size(); ++a)
    if (covered[a]) {
      ASSERT_EQ(panelImage[a], image[a]) << a;
    }

  // Without the records: the control and the counters only.
  ola->OLA_PseudoRecordTypeList().Clear();
  const size_t second = sim_->Panel().Frames().size();
  ASSERT_GE(s.P().NXIPRRegisterCommand(&s.info, 1, 0), 0);
  ASSERT_TRUE(Pump([&] { return fake_.readWrites > 1; }));
  std::vector<std::string> expected{"TNXPID0004_IPRControlMessage"};
  expected.insert(expected.end(), 4, "TNXPID0004_GetAllBlockCounters");
  EXPECT_EQ(ClassesSince(second), expected);
  EXPECT_EQ(fake_.registrationsSent, 2);
}

// Only the OLA889 from V1.50 on registers among the variable class's panels.
TEST_F(QuillorCommands, AnOlderOLARegistersNothing) {
  QuillorSite s(fake_, 41251, 0x01, 0x40, "ola140");
  ASSERT_NE(s.Panel(), nullptr);
  ASSERT_EQ(dynamic_cast<panel::TVentrimaPanel_OLA889_V150*>(s.Panel()), nullptr);
  EXPECT_EQ(s.P().NXIPRRegisterCommand(&s.info, 1, 0), foundation::E_FAIL);
  EXPECT_EQ(fake_.registrationsSent, 0);
}

// A 37-byte panel writes each of its registration blocks that the program changed (masked:
// the changed bytes as themselves, the others -1), once, then the control (212) and the bus
// action 128, and the counter read.
TEST_F(QuillorCommands, TheThirtySevenByteRegistrationWritesOnlyChangedBlocks) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::WQRTPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  panel::TEEpromManager& images = *s.Panel()->EEpromManager();
  images.EEpromDevice().SetBytes(images.EEpromFile().Bytes());
  for (auto [at, value] : {std::pair<uint32_t, uint8_t>{2222, 0x11}, {2563, 0x22}, {4272, 0x33}, {100, 0x44}})
    images.EEpromFile().Memory()[at] = value;
  const size_t before = sim_->Panel().Frames().size();
  ASSERT_GE(s.P().NXIPRRegisterCommand(&s.info, 2, 0), 0);
  ASSERT_TRUE(Pump([&] { return fake_.readWrites > 0; }));
  EXPECT_EQ(ClassesSince(before),
            (std::vector<std::string>{"TNXPID0004_WriteCPProgrammingMessage", "TNXPID0004_WriteCPProgrammingMessage",
                                      "TNXPID0004_WriteCPProgrammingMessage", "TNXPID0004_IPRControlMessage",
                                      "TNXPID0004_BusActionMessage", "TNXPID0004_GetAllBlockCounters"}));
  const auto writes = sim_->FramesOf("TNXPID0004_WriteCPProgrammingMessage");
  ASSERT_EQ(writes.size(), 3u);
  struct Block {
    uint32_t start, changed;
    uint8_t value;
  };
  const Block blocks[] = {{2219, 2222, 0x11}, {2532, 2563, 0x22}, {4272, 4272, 0x33}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& w = static_cast<const TNXPID0004_WriteCPProgrammingMessage&>(*writes[i]);
    EXPECT_EQ(w.BlockStart, blocks[i].start);
    EXPECT_TRUE(w.FlowOptions.Contains(TNXMessageFlowOption::moPreemptiveRead));
    std::vector<uint32_t> mask(32, 0xFFFFFFFFu);
    mask[blocks[i].changed - blocks[i].start] = blocks[i].value;
    EXPECT_EQ(MaskOf(w), mask);
    EXPECT_EQ(DataOf(w)[blocks[i].changed - blocks[i].start], blocks[i].value);
  }
  const auto& control = static_cast<const TNXPID0004_IPRControlMessage&>(*Received("TNXPID0004_IPRControlMessage", 1)[0]);
  EXPECT_EQ(control.Command, 212);
  EXPECT_EQ(control.IPRNo, 1);
  EXPECT_EQ(static_cast<const TNXPID0004_BusActionMessage&>(*Received("TNXPID0004_BusActionMessage", 1)[0]).BusAction,
            128);
  EXPECT_EQ(sim_->Image()[2563], 0x22);
  EXPECT_EQ(sim_->Image()[100], 0);
}

// ---------------------------------------------------------------------------------------
// Disconnection

// A disconnection message as the golden lists below name it.
std::string Describe(const TNXCustomMessage& M) {
  const auto tries = [&] { return " tries " + std::to_string(M.RetryCountMax); };
  const auto timing = [&] {
    return tries() + " timeout " + std::to_string(M.RetryTimeout) + (M.RetryIncremental ? " incremental" : "");
  };
  if (dynamic_cast<const TNXCancelAllMessage*>(&M)) return "cancel";
  if (dynamic_cast<const TNXPID0004_TerminateConnectionMessage*>(&M)) {
    if (!M.ExpectPUSH() && !M.ExpectACK()) return "terminate, no push or ack," + timing();
    return "terminate" + (M.RetryCountMax == 1 ? tries() : std::string());
  }
  if (const auto* escape = dynamic_cast<const TNXChannel_ModemSetCommandModeMessage*>(&M))
    return escape->ConfigurationString + timing();
  if (const auto* hangup = dynamic_cast<const TNXChannel_ModemHangupMessage*>(&M))
    return hangup->ConfigurationString + timing();
  if (dynamic_cast<const TNXQP903_ReleaseMessage*>(&M)) return "release";
  if (const auto* page = dynamic_cast<const TNXQP903_WebPageConnectMessage*>(&M))
    return "web page " + std::to_string(page->ConnectionResponse);
  if (dynamic_cast<const TNXChannel_DisconnectMessage*>(&M)) return "disconnect";
  return M.ClassName();
}

struct DisconnectionCase {
  const char* what;
  int32_t product;
  uint8_t version, revision;
  CT type;
  Seq sequence;
  std::vector<std::string> batch;
};

// The disconnection batch of each sequence and connection type, per class, product and
// firmware.
TEST_F(QuillorCommands, DisconnectionBatchesFollowTheSequenceAndTheConnectionType) {
  const std::string t1 = "terminate tries 1";
  const std::string esc = "+++ tries 1 timeout 8000", ath = "ATH tries 1 timeout 8000";
  const std::string modemVariable = "terminate, no push or ack, tries 1 timeout 2000";
  const std::string modem37 = "terminate, no push or ack, tries 1 timeout 5000";
  const std::vector<DisconnectionCase> cases = {
      {"serial, logout only", 41251, 2, 0x80, CT::ctSerial, Seq::csLogoutOnly, {"cancel", t1}},
      {"serial, disconnect only", 41251, 2, 0x80, CT::ctSerial, Seq::csDisconnectOnly, {"cancel", "disconnect"}},
      {"serial, both", 41251, 2, 0x80, CT::ctSerial, Seq::csLogoutAndDisconnect, {"cancel", t1, "disconnect"}},
      {"serial, call back", 41251, 2, 0x80, CT::ctSerial, Seq::csLogoutForCallBack, {"cancel", t1}},
      {"modem, OLA889 2.80", 41251, 2, 0x80, CT::ctModem, Seq::csLogoutAndDisconnect,
       {"cancel", modemVariable, esc, ath, "disconnect"}},
      {"modem, OLA889 2.70", 41251, 2, 0x70, CT::ctModem, Seq::csLogoutAndDisconnect,
       {"cancel", esc, ath, "disconnect"}},
      {"modem, OLA QD 2.80", 41325, 2, 0x80, CT::ctModem, Seq::csLogoutOnly, {"cancel", esc, ath}},
      {"modem, OLA889 2.80, call back", 41251, 2, 0x80, CT::ctModem, Seq::csLogoutForCallBack, {"cancel", esc, ath}},
      {"modem, RT1630", 42014, 2, 0x30, CT::ctModem, Seq::csLogoutAndDisconnect,
       {"cancel", modem37, esc, ath, "disconnect"}},
      {"modem, RT1630, call back", 42014, 2, 0x30, CT::ctModem, Seq::csLogoutForCallBack, {"cancel", esc, ath}},
      {"modem, disconnect only", 42014, 2, 0x30, CT::ctModem, Seq::csDisconnectOnly, {"cancel", "disconnect"}},
      {"IP, logout only", 41251, 2, 0x80, CT::ctIPSocket, Seq::csLogoutOnly, {"cancel", "terminate", "release"}},
      {"37-byte IP", 42014, 2, 0x30, CT::ctIPSocket, Seq::csLogoutAndDisconnect,
       {"web page 0", "cancel", "terminate", "release", "disconnect"}},
      {"37-byte IP, disconnect only", 42014, 2, 0x30, CT::ctIPSocket, Seq::csDisconnectOnly,
       {"web page 0", "cancel", "disconnect"}},
      {"DNS", 42014, 2, 0x30, CT::ctDNS, Seq::csLogoutAndDisconnect, {"cancel", "terminate", "release", "disconnect"}},
      {"GPRS static", 41251, 2, 0x80, CT::ctGPRSStatic, Seq::csLogoutAndDisconnect,
       {"cancel", "terminate", "release", "disconnect"}},
      {"GPRS private", 42014, 2, 0x30, CT::ctGPRSPrivate, Seq::csLogoutForCallBack, {"cancel", "terminate", "release"}},
      {"no connection type", 41251, 2, 0x80, CT::ctNone, Seq::csLogoutAndDisconnect, {"cancel", "disconnect"}},
  };
  for (const DisconnectionCase& k : cases) {
    SCOPED_TRACE(k.what);
    QuillorSite s(fake_, k.product, k.version, k.revision, k.what);
    s.info.ProductID = static_cast<uint32_t>(k.product);
    s.info.Version = k.version;
    s.info.Revision = k.revision;
    s.info.SelectedConnectionType = k.type;
    TNXBatchMessage batch;
    s.P().BuildDisconnectionBatch(&s.info, k.sequence, batch);
    std::vector<std::string> got;
    for (int i = 0; i < batch.InMsgList.Count(); ++i) got.push_back(Describe(*batch.InMsgList.GetItems(i)));
    EXPECT_EQ(got, k.batch);
    // Without a link nothing goes and nothing is kept.
    s.info.DisconnectJobID = 5;
    EXPECT_EQ(s.P().NXDisconnect(&s.info, k.sequence), foundation::E_FAIL);
    EXPECT_EQ(s.info.DisconnectJobID, 5u);
  }
}

struct LinkDisconnectionCase {
  const char* what;
  bool variable;
  CT type;  // the batch's connection type, over TCP
  Seq sequence;
  std::vector<std::string> received;
  bool channelClosed;
};

// Over the link: what the panel receives and whether the channel closes; a 37-byte panel's IP
// module has its web-page request answered first.
TEST_F(QuillorCommands, TheDisconnectionReachesThePanelAndClosesTheChannel) {
  const std::vector<LinkDisconnectionCase> cases = {
      {"serial, disconnect only", true, CT::ctSerial, Seq::csDisconnectOnly, {}, true},
      {"serial, logout only", true, CT::ctSerial, Seq::csLogoutOnly, {"TNXPID0004_TerminateConnectionMessage"}, false},
      {"IP, both", true, CT::ctIPSocket, Seq::csLogoutAndDisconnect,
       {"TNXPID0004_TerminateConnectionMessage", "TNXQP903_ReleaseMessage"}, true},
      {"37-byte IP, both", false, CT::ctIPSocket, Seq::csLogoutAndDisconnect,
       {"TNXQP903_WebPageConnectMessage", "TNXPID0004_TerminateConnectionMessage", "TNXQP903_ReleaseMessage"}, true},
  };
  for (const LinkDisconnectionCase& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(Connect(k.variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions(), Line::IPModule));
    QuillorSite& s = *site_;
    s.info.SelectedConnectionType = k.type;
    const size_t before = sim_->Panel().Frames().size();
    ASSERT_GE(s.P().NXDisconnect(&s.info, k.sequence), 0);
    EXPECT_NE(s.info.DisconnectJobID, 0u);
    EXPECT_EQ(sim_->Panel().WaitForPeerGone(k.channelClosed ? kWait : std::chrono::seconds(1)), k.channelClosed);
    if (!k.received.empty()) {
      ASSERT_TRUE(sim_->Panel().WaitForFrames(k.received.back(), 1, kWait));
    }
    EXPECT_EQ(ClassesSince(before), k.received);
    site_.reset();
    sim_.reset();
  }
}

// Over a call of the simulated dial-up modem: the OLA QD (and any OLA below 2.80) logs out
// with the modem's escape and hang-up only, an OLA889 at 2.80 sends the terminate message
// first.
TEST_F(QuillorCommands, AModemLogoutEscapesAndHangsUp) {
  struct ModemCase {
    const char* what;
    int32_t product;
    uint8_t revision;
    size_t terminates;
  };
  for (const ModemCase& k : {ModemCase{"OLA QD 2.80", 41325, 0x80, 0}, ModemCase{"OLA889 2.80", 41251, 0x80, 1}}) {
    SCOPED_TRACE(k.what);
    sim_ = std::make_unique<peers::QuillorPanelSim>(peers::OlaPanelOptions());
    site_ = std::make_unique<QuillorSite>(fake_, k.product, 2, k.revision, k.what);
    QuillorSite& s = *site_;
    s.info.SelectedConnectionType = CT::ctModem;
    s.info.Version = 2;
    s.info.Revision = k.revision;
    ASSERT_NO_FATAL_FAILURE(CallPanelOverModem(s.site.get(), sim_->Panel(), kCommandsModemPort, modem_));
    peers::DialupModemSim* modem = modem_.get();
    const size_t before = sim_->Panel().Frames().size();
    ASSERT_GE(s.P().NXDisconnect(&s.info, Seq::csLogoutAndDisconnect), 0);
    ASSERT_TRUE(modem->WaitForLine("ATH", 1, kWait));
    EXPECT_EQ(modem->Lines(), (std::vector<std::string>{"AT", "ATDT5551234", "+++", "ATH"}));
    EXPECT_EQ(sim_->Panel().Count("TNXPID0004_TerminateConnectionMessage"), k.terminates);
    if (k.terminates == 0) {
      EXPECT_EQ(ClassesSince(before), std::vector<std::string>{});
    }
    site_.reset();
    modem_.reset();
    sim_.reset();
  }
}

// ---------------------------------------------------------------------------------------
// Automatic operations

// The last 100 events, then the panel's programming, then the marker: its end tells the site
// manager that the task is over, or, with close-on-finish, the connection is closed.
TEST_F(QuillorCommands, AnAutomaticOperationUploadsThenReadsThenEnds) {
  UseUploadEndDecoder();
  ASSERT_NO_FATAL_FAILURE(Connect(peers::WQRTPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  sim_->SetEventPointer37(150, 0);
  s.info.FAutomaticMode = amSchedule;
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close on finish" : "stay connected");
    fake_.log.clear();
    s.info.AutoMaticJobeCloseConnection = close;
    const size_t before = sim_->Panel().Frames().size();
    const int finished = fake_.jobsFinished;
    EXPECT_EQ(s.P().NXPrepareAutomaticOperations(&s.info, TScheduleEventType::et_Last100Events,
                                                 TScheduleProgrammingType::pt_PanelToPc),
              foundation::E_FAIL);
    EXPECT_EQ(s.info.CurrentAutomaticTask, TCurrentAutomaticTask::caoEvent);
    EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, 100u);
    const std::string last = close ? "disconnection" : "end";
    ASSERT_TRUE(Pump([&] { return !fake_.log.empty() && fake_.log.back() == last; }));
    EXPECT_EQ(s.info.CurrentAutomaticTask, TCurrentAutomaticTask::caoProg);
    EXPECT_EQ(s.info.AutomaticOpProgTask, TScheduleProgrammingType::pt_PanelToPc);
    std::vector<std::string> steps = fake_.log;
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"events", "programming", last}));
    EXPECT_EQ(fake_.jobsFinished, finished + (close ? 0 : 1));
    // At the panel: the event reads, then the programming reads (and the logout).
    const std::vector<std::string> classes = ClassesSince(before);
    const auto lastEvent = std::find(classes.rbegin(), classes.rend(), "TNXPID0004_BufferedEventsMessage");
    const auto firstRead = std::find(classes.begin(), classes.end(), "TNXPID0004_ReadCPProgrammingMessage");
    ASSERT_NE(lastEvent, classes.rend());
    ASSERT_NE(firstRead, classes.end());
    EXPECT_LT(static_cast<size_t>(classes.rend() - lastEvent - 1), static_cast<size_t>(firstRead - classes.begin()));
    if (close) {
      ASSERT_TRUE(sim_->Panel().WaitForFrames("TNXPID0004_TerminateConnectionMessage", 1, kWait));
      EXPECT_NE(s.info.DisconnectJobID, 0u);
    }
  }
}

// Nothing to do: without close-on-finish the marker alone ends the task; with it the
// connection is closed at once. The event counts of each kind of upload.
TEST_F(QuillorCommands, AnAutomaticOperationWithNothingToDoStillEnds) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions(), Line::Serial));
  QuillorSite& s = *site_;
  s.info.FAutomaticMode = amBatch;
  s.info.AutoMaticJobeCloseConnection = false;
  const int finished = fake_.jobsFinished;
  EXPECT_EQ(s.P().NXPrepareAutomaticOperations(&s.info, TScheduleEventType::et_None, TScheduleProgrammingType::pt_None),
            foundation::E_FAIL);
  ASSERT_TRUE(Pump([&] { return fake_.jobsFinished > finished; }));
  EXPECT_EQ(fake_.log, std::vector<std::string>{"end"});
  fake_.log.clear();
  s.info.AutoMaticJobeCloseConnection = true;
  EXPECT_EQ(s.P().NXPrepareAutomaticOperations(&s.info, TScheduleEventType::et_None, TScheduleProgrammingType::pt_None),
            foundation::E_FAIL);
  EXPECT_EQ(fake_.log, std::vector<std::string>{"disconnection"});
  ASSERT_TRUE(sim_->Panel().WaitForFrames("TNXPID0004_TerminateConnectionMessage", 1, kWait));

  struct CountCase {
    TScheduleEventType type;
    uint32_t total;
  };
  for (const CountCase& k : {CountCase{TScheduleEventType::et_NewEventsOnly, 0},
                             CountCase{TScheduleEventType::et_AllEvents, 256},
                             CountCase{TScheduleEventType::et_Last100Events, 100},
                             CountCase{TScheduleEventType::et_Last256Events, 256}}) {
    QuillorSite offline(fake_, 42014, 2, 0x30, "offline");
    offline.info.BufferEventProgress.TotalEvent = 7;
    offline.P().NXPrepareAutomaticOperations(&offline.info, k.type, TScheduleProgrammingType::pt_None);
    EXPECT_EQ(offline.info.BufferEventProgress.TotalEvent, k.total) << static_cast<int>(k.type);
    EXPECT_EQ(offline.info.AutomaticOpEventTask, k.type);
  }
}

}  // namespace

}  // namespace comm::quillor_test::commands
