// Monitoring start, live status forwarding, trouble reporting and panel commands of the
// record-based panels, end to end where the panel is involved: the process's communication
// manager, a site's real link and the simulated record-based panel (the Solvanta panels over
// UDP, the WQ1550 over its serial line), with a fake site manager that records the status
// events and troubles it is handed. Status items are handed to the protocol directly, as the
// site manager does after pulling them from the link's status model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "comm/parsers/record_type_parser.h"
#include "comm/protocols/record_based/record_based_commands.h"
#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/module_status.h"
#include "monitoring/model/panel_wide_status.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid0025_messages.h"
#include "panel/items/zones.h"
#include "panel/module_info.h"
#include "panel/record_types.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test::monitoring_test {

namespace {

using foundation::E_FAIL;
using foundation::S_OK;
using Bytes = std::vector<uint8_t>;
using Seq = TSMConnectionSequence;
// ConnectSimulated gets this port number for every family. The path mapped to it is process state,
// so TearDown and the tests that connect in a loop clear it again with a null path.
constexpr int32_t kSerialPort = 63;
// Upper bound for the arrival of one expected frame. The long monitoring reads have their own
// limit of 120 seconds in WaitForRAMReads.
constexpr auto kWait = std::chrono::seconds(20);

using Family = RecordFamily;

// The site manager's status events and the troubles, as the windows would get them.
class StatusSiteManager : public FakeSiteManager {
 public:
  // One call of either trouble hook. Additions and removals share one list, so their relative
  // order and total number can be checked; a removal carries no record, so its Name and Details2
  // stay empty.
  struct Trouble {
    bool Added;
    int32_t Kind, Item;
    std::string Name, Details2;
  };
  std::vector<Trouble> troubles;
  std::vector<std::string> events;  // "zone:<n>", "date", "supply", "panel", ...
  // The values behind the "date" entries of events. The two lists are cleared separately by the
  // tests.
  std::vector<platform::DateTime> clocks;
  std::vector<std::array<uint8_t, 8>> supplies;

  // The hooks capture this, so the recorder must stay where it was built: a copy's hooks would
  // still write into the original's list.
  StatusSiteManager() {
    OnAddTroubleToEventForm = [this](IEngineSiteManager*, TAccount*, int32_t Kind, int32_t Item, const TEventRec& R) {
      troubles.push_back({true, Kind, Item, R.Name, R.Details2});
    };
    OnRemoveTroubleFromEventForm = [this](IEngineSiteManager*, TAccount*, int32_t Kind, int32_t Item) {
      troubles.push_back({false, Kind, Item, {}, {}});
    };
  }
  // The label is derived from the number, so a test can predict the trouble name: zone 5 gives
  // "Zone label 5".
  std::string ZoneLabel(TPanelInfo*, int32_t No) override { return "Zone label " + std::to_string(No); }
  // Only the zone number is kept. The status bits themselves are checked through the troubles they
  // raise.
  void RaiseZoneStatus(TPanelInfo*, uint32_t ZoneNo, const panel::TZonesStatus&, bool) override {
    events.push_back("zone:" + std::to_string(ZoneNo));
  }
  void RaisePanelDateTimeChanged(TPanelInfo*, platform::DateTime DT) override {
    events.push_back("date");
    clocks.push_back(DT);
  }
  // Supplies go to their own list and leave no entry in events, so a test has to look at supplies
  // to see whether one was raised.
  void RaisePanelSupplyChanged(TPanelInfo*, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g,
                               uint8_t h) override {
    supplies.push_back({a, b, c, d, e, f, g, h});
  }
  std::vector<std::tuple<std::vector<int32_t>, int32_t, uint32_t>> comStatuses;  // items, state, job
  // The three integers between the state and the job id are dropped; the tests compare the items,
  // the state and the job.
  void NXComStatusChanged(TPanelInfo*, const std::vector<int32_t>& Items, int32_t IDStatus, int32_t, int32_t, int32_t,
                          uint32_t JobID) override {
    comStatuses.emplace_back(Items, IDStatus, JobID);
  }
  void RaiseGlobalSystemPanelStatusEvent(TPanelInfo*, const panel::TPanelStatus&) override {
    events.push_back("panel");
  }
  void RaiseGlobalSystemTroubles(TPanelInfo*, int32_t Index, const monitoring::TMGlobalSystemStatus&) override {
    events.push_back("global:" + std::to_string(Index));
  }
  // The kinds added and removed, in order.
  std::vector<int32_t> Kinds(bool Added) const {
    std::vector<int32_t> out;
    // Filters the one list by direction and keeps its order, so an expected vector also fixes the
    // order in which the protocol walks its trouble table.
    for (const Trouble& t : troubles)
      if (t.Added == Added) out.push_back(t.Kind);
    return out;
  }
};

class MonitoringTest : public ProtocolTest<StatusSiteManager> {
 protected:
  void RegisterPanels() override {
    panel::RegisterPanelModelClasses();
    panel::RegisterSolvantaPanels();
    panel::RegisterWQ1550Panel();
    netmsg::RegisterClass(panel::TWQ1550Panel::StaticClassInfo());
  }
  void SetUp() override {
    ProtocolTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    // Done here as well as at the end of loop passes, because a failed ASSERT leaves the test body
    // early and the mapping would otherwise reach the next test.
    hn_set_serial_port_path(kSerialPort, nullptr);
    ProtocolTest::TearDown();
  }
};

using Connected = SimulatedConnection;

class RecordBasedMonitoring : public MonitoringTest {
 protected:
  // A fatal assertion in here returns only from the helper. Callers therefore wrap the call in
  // ASSERT_NO_FATAL_FAILURE, or they would go on with a half-built connection.
  void Connect(Connected& c, Family Kind, uint16_t Compatibility = 3) {
    ConnectSimulated(fake_, c, Kind, kSerialPort, Compatibility);
  }

  // The messages of class T among the panel's frames, oldest first. From is an index into the
  // frames of all classes, so it is taken from Frames().size() before the step under test. The
  // pointers are borrowed from the frames' messages and not owned by the result.
  template <class T>
  static std::vector<const T*> Sent(Connected& c, size_t From = 0) {
    std::vector<const T*> out;
    const std::vector<peers::PanelFrame> frames = c.Panel().Frames();
    for (size_t i = From; i < frames.size(); ++i)
      if (const auto* m = dynamic_cast<const T*>(frames[i].message.get())) out.push_back(m);
    return out;
  }
  // The RAM-status reads (priority 1) from frame From on. A Solvanta heartbeat reads with
  // priority 1 too (record 1 of types 14 and 15, then record 0 of type 23): a slow run sees
  // it among them, so its three reads are left out.
  static std::vector<const netmsg::TNXPID0007_ReadMessage*> RAMReads(Connected& c, size_t From) {
    std::vector<const netmsg::TNXPID0007_ReadMessage*> out;
    const auto is = [](const netmsg::TNXPID0007_ReadMessage* read, uint16_t type, uint16_t no) {
      return read->RecordType == type && read->RecordNoStart == no;
    };
    // The heartbeat is recognised by its last read. After 14/1 and 15/1 have been collected, 23/0
    // takes both out again and is itself not collected; a 23/0 without that pair before it is just
    // skipped. Until the third read arrives the first two still count, so callers that need an
    // exact list pass a Count to ReadTypes.
    for (const auto* read : Sent<netmsg::TNXPID0007_ReadMessage>(c, From)) {
      if (read->Priority != 1) continue;
      if (is(read, 23, 0)) {
        const size_t n = out.size();
        if (n >= 2 && is(out[n - 2], 14, 1) && is(out[n - 1], 15, 1)) out.resize(n - 2);
        continue;
      }
      out.push_back(read);
    }
    return out;
  }
  // Their record types, each run of one type once; of the first Count of them when given (a
  // slow run may already see the heartbeat's status reads behind them).
  static std::vector<int> ReadTypes(Connected& c, size_t From, size_t Count = SIZE_MAX) {
    // Reads of types 0, 0, 10, 1, 1 give {0, 10, 1}. Only neighbours are merged, so a type that
    // returns after another one shows up twice and fails the comparison of the order.
    std::vector<int> types;
    size_t seen = 0;
    for (const auto* read : RAMReads(c, From)) {
      // The limit counts reads, not types. With the default SIZE_MAX the loop runs to the end of
      // the list.
      if (seen++ == Count) break;
      if (types.empty() || types.back() != read->RecordType) types.push_back(read->RecordType);
    }
    return types;
  }
  // Whether Count RAM-status reads came from frame From on.
  static bool WaitForRAMReads(Connected& c, size_t From, size_t Count) {
    // Polls the panel's frames and counts from scratch on each pass, since a completed heartbeat
    // can lower the number again. More than Count reads also satisfy it; false means the time ran
    // out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (RAMReads(c, From).size() < Count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // The number of reads a whole pass over these types takes: one read per record, with the highest
  // readable number of a type standing for its record count.
  static size_t SolvantaRecords(std::initializer_list<int> Types) {
    size_t n = 0;
    for (int t : Types)
      n += static_cast<size_t>(TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(t));
    return n;
  }
};

// ---------------------------------------------------------------------------------------
// Panel commands

TEST_F(RecordBasedMonitoring, SolvantaCommandsGoAsRunsWithThePaddedSerial) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  // Built with the same helper the commands use; the helper itself is checked against literal
  // strings in PGMCodeMapAndPaddedSerials.
  const std::string serial = PaddedCommandSerial(c.Info().SerialNo, '#');

  foundation::TIntegerList zones;
  for (int z : {1, 2, 40}) zones.Add(z);
  ASSERT_GE(c.P().NXZoneCommand(&c.Info(), 7, &zones), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0008_ZoneMessage", 2, kWait));
  std::vector<std::tuple<int, uint32_t, int>> runs;
  for (const auto* m : Sent<netmsg::TNXPID0008_ZoneMessage>(c)) {
    runs.emplace_back(m->StartIndex, m->AffectedItem, m->SubCommand);
    EXPECT_EQ(m->SerialNo, serial);
  }
  // AffectedItem is a bit mask counted from StartIndex. Zones 1 and 2 set bits 0 and 1 of a run
  // that starts at 1, which gives 0x3. Zone 40 lies 39 places after zone 1, outside a 32-bit mask,
  // and so needs a message of its own with start 40 and mask 0x1.
  EXPECT_EQ(runs, (std::vector<std::tuple<int, uint32_t, int>>{{1, 0x3u, 7}, {40, 0x1u, 7}}));

  // Zone 400 lies beyond the panel's 384: nothing is sent.
  foundation::TIntegerList beyond;
  beyond.Add(400);
  EXPECT_EQ(c.P().NXZoneCommand(&c.Info(), 7, &beyond), E_FAIL);

  // A short panel serial is padded with "#" on the left to 16 characters.
  c.Info().SerialNo = "ABC";
  ASSERT_GE(c.P().NXBeepPulseCommand(&c.Info()), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0008_BeepMessage", 1, kWait));
  EXPECT_EQ(Sent<netmsg::TNXPID0008_BeepMessage>(c).back()->SerialNo, std::string(13, '#') + "ABC");
  // Looked at only after the later beep has arrived: a frame from the refused zone 400 would have
  // been queued before it. The count is still the two runs from the start of the test.
  EXPECT_EQ(c.Panel().Count("TNXPID0008_ZoneMessage"), 2u);

  // A door for 1 h 2 min 5 s; an LCD text cut to 32 characters; the diagnostics and the raw read.
  foundation::TIntegerList doors;
  doors.Add(3);
  platform::SystemTime duration;
  duration.wHour = 1;
  duration.wMinute = 2;
  duration.wSecond = 5;
  ASSERT_GE(c.P().NXDoorCommand(&c.Info(), 4, &doors, duration), 0);
  ASSERT_GE(c.P().NXLCDMessageCommand(&c.Info(), 1, std::string(40, 'x')), 0);
  ASSERT_GE(c.P().NXDiagnosticRegisterDump(&c.Info(), 6, 2), 0);
  ASSERT_GE(c.P().NXRawReadDebugCommand(&c.Info()), 0);
  // The raw read was queued last, so its arrival is taken to mean that the door, text and register
  // messages came before it. A missing one makes at(0) throw instead of reading past the end.
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0009_ReadMessage", 1, kWait));
  const auto* door = Sent<netmsg::TNXPID0008_DoorMessage>(c).at(0);
  // A single door gives a run of one: start 3, mask 1. The duration travels as separate hour,
  // minute and second bytes.
  EXPECT_EQ(std::make_tuple(door->StartIndex, door->AffectedItem, door->Hour, door->Min, door->Sec),
            std::make_tuple(uint16_t{3}, 1u, uint8_t{1}, uint8_t{2}, uint8_t{5}));
  EXPECT_EQ(Sent<netmsg::TNXPID0008_LCDMessage>(c).at(0)->LCDMessage, std::string(32, 'x'));
  const auto* reg = Sent<netmsg::TNXPID000C_RegisterMessage>(c).at(0);
  EXPECT_EQ(std::make_tuple(reg->Category, reg->DetailLevel, reg->Sources.Bytes()),
            std::make_tuple(uint8_t{6}, uint8_t{2}, Bytes{0}));
  EXPECT_EQ(Sent<netmsg::TNXPID0009_ReadMessage>(c).at(0)->DataLength, 8448);
}

// A module command added to a caller's batch waits for the last one; an empty LCD text goes
// as 32 blanks.
TEST_F(RecordBasedMonitoring, ModuleCommandBatchesWaitForTheLastMessage) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  panel::TModuleInfo first, second;
  first.SerialNo = "11223344";
  second.SerialNo = "55667788";
  netmsg::TNXBatchMessage batch;
  // With the last-message argument false the command is only stored in the caller's batch. The
  // S_OK says that it was accepted, not that it was sent.
  EXPECT_EQ(c.P().NXModuleCommand(&first, 3, false, &batch), S_OK);
  // The text command goes out on its own and serves as a marker: once it has reached the panel, a
  // module message sent too early would show in the count below.
  ASSERT_GE(c.P().NXLCDMessageCommand(&c.Info(), 2, ""), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0008_LCDMessage", 1, kWait));
  EXPECT_EQ(Sent<netmsg::TNXPID0008_LCDMessage>(c).at(0)->LCDMessage, std::string(32, ' '));
  EXPECT_EQ(c.Panel().Count("TNXPID0008_ModuleMessage"), 0u);
  // The last-message argument is true now, which releases the whole batch. Both modules' messages
  // arrive, in the order in which they were added.
  ASSERT_GE(c.P().NXModuleCommand(&second, 3, true, &batch), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0008_ModuleMessage", 2, kWait));
  std::vector<std::string> serials;
  for (const auto* m : Sent<netmsg::TNXPID0008_ModuleMessage>(c)) serials.push_back(m->SerialNo);
  EXPECT_EQ(serials, (std::vector<std::string>{"########11223344", "########55667788"}));
}

// Without a link nothing is queued, and no operation says it was: the caller sees the failure.
TEST_F(RecordBasedMonitoring, WithoutALinkCommandsAndTheMonitoringStartFail) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  // The site is connected first and then loses its link, so what fails below is the missing link
  // and not an incomplete site. The created flag is reset by hand along with it.
  GetCommunicationManager()->DestroyComLink(c.site->site.get());
  c.site->site->SetComLinkCreated(false);
  // A failed start must leave the old job id in place; a new id would point to a job that was
  // never queued.
  const uint32_t monitoringJob = c.Info().MonitoringStartJobID;
  EXPECT_LT(c.P().NXMonitoringStart(&c.Info(), true, true, true, false), 0);
  EXPECT_EQ(c.Info().MonitoringStartJobID, monitoringJob);
  foundation::TIntegerList zones;
  zones.Add(1);
  EXPECT_LT(c.P().NXZoneCommand(&c.Info(), 1, &zones), 0);
  EXPECT_LT(c.P().NXSetPanelDateTime(&c.Info(), platform::EncodeDateTime(2024, 1, 1)), 0);
}

// A WQ1550 PGM command maps its code; an unknown code depends on the panel's compatibility.
TEST_F(RecordBasedMonitoring, WQ1550PGMCodeFollowsTheCompatibility) {
  // Command 7 is one the code map does not know. Compatibility 3 turns it into 5 and compatibility
  // 2 into 2, as the table in PGMCodeMapAndPaddedSerials lists.
  for (auto [compatibility, sent] : {std::pair<uint16_t, int>{3, 5}, {2, 2}}) {
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, compatibility));
    foundation::TIntegerList pgms;
    pgms.Add(2);
    ASSERT_GE(c.P().NXPGMCommand(&c.Info(), "0A0B0C0D", 7, &pgms, platform::SystemTime{}, 9, 0x0102), 0);
    ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0008_PGMMessage", 1, kWait));
    const auto* pgm = Sent<netmsg::TNXPID0008_PGMMessage>(c).at(0);
    EXPECT_EQ(pgm->SubCommand, sent) << compatibility;
    // PGM 2 alone is a run with start 2 and mask 1; the 9 and the 0x0102 of the call come through
    // unchanged as dim value and link code.
    EXPECT_EQ(std::make_tuple(pgm->StartIndex, pgm->AffectedItem, pgm->DimValue, pgm->LinkCode),
              std::make_tuple(uint16_t{2}, 1u, uint8_t{9}, uint16_t{0x0102}));
    EXPECT_EQ(pgm->SerialNo, "########0A0B0C0D");
    // What the WQ1550 has no command for sends nothing.
    EXPECT_EQ(c.P().NXLCDMessageCommand(&c.Info(), 1, "x"), E_FAIL);
    EXPECT_EQ(c.P().NXDoorCommand(&c.Info(), 1, &pgms, platform::SystemTime{}), E_FAIL);
    // The next pass connects through the same port number, so this pass gives up the mapping
    // first.
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
}

TEST(RecordBasedCommandValues, PGMCodeMapAndPaddedSerials) {
  // at13 is the result with the flag true, at12 with it false. They differ only for 7, 0 and 52,
  // the codes without a mapping of their own; the other eight codes map in pairs to 1 to 4
  // whatever the flag.
  const struct {
    int32_t command;
    uint8_t at13, at12;
  } rows[] = {{1, 1, 1}, {49, 1, 1}, {2, 2, 2}, {48, 2, 2}, {3, 3, 3}, {51, 3, 3},
              {4, 4, 4}, {50, 4, 4}, {7, 5, 2}, {0, 5, 2},  {52, 5, 2}};
  for (const auto& r : rows) {
    EXPECT_EQ(WQ1550PGMCode(r.command, true), r.at13) << r.command;
    EXPECT_EQ(WQ1550PGMCode(r.command, false), r.at12) << r.command;
  }
  EXPECT_EQ(PaddedCommandSerial("12345678", '#'), "########12345678");
  // A serial that is too long loses characters on the left: of these 18 the leading "01" goes and
  // the last 16 stay. An empty serial becomes 16 fill characters.
  EXPECT_EQ(PaddedCommandSerial("0123456789ABCDEFXY", '#'), "23456789ABCDEFXY");
  EXPECT_EQ(PaddedCommandSerial("", '0'), std::string(16, '0'));
}

// The clock values as the panels' record layouts give them, from the date's own parts.
TEST(RecordBasedCommandValues, ClockBytesFollowTheRecordLayouts) {
  // 2024-03-05 was a Tuesday (day 3 counted from Sunday).
  const platform::DateTime dt = platform::EncodeDateTime(2024, 3, 5, 13, 45, 30, 0x1F4);
  // Century and year are separate bytes, 20 and 24, followed by month 3, day 5, weekday 3 and the
  // time 13:45:30. The last part, 0x1F4, takes two bytes with the low one first, F4 then 01.
  EXPECT_EQ(PanelClockBytes(dt, false, 10), (Bytes{20, 24, 3, 5, 3, 13, 45, 30, 0xF4, 0x01}));
  // The WQ1550 layout has six bytes: no weekday, and nothing after the minute.
  EXPECT_EQ(PanelClockBytes(dt, true, 6), (Bytes{20, 24, 3, 5, 13, 45}));
  // 1999 goes as century 20: no panel clock lies before 2000.
  const Bytes y1999 = PanelClockBytes(platform::EncodeDateTime(1999, 12, 31), true, 6);
  // Only the century is forced; the year byte stays 99, so the panel is given 2099 and not 1999.
  EXPECT_EQ(Bytes(y1999.begin(), y1999.begin() + 2), (Bytes{20, 99}));
}

// The clock write stores the group item in the panel's clock record; the WQ1550's reply
// brings the clock back to the site manager.
TEST_F(RecordBasedMonitoring, SetPanelDateTimeWritesTheClockGroup) {
  // Seconds and the last part are not zero on purpose: the Solvanta record must keep them and the
  // WQ1550 record must drop them.
  const platform::DateTime dt = platform::EncodeDateTime(2024, 3, 5, 13, 45, 30, 0x1F4);
  for (Family kind : {Family::V1, Family::V2, Family::WQ}) {
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, kind));
    fake_.events.clear();
    ASSERT_GE(c.P().NXSetPanelDateTime(&c.Info(), dt), 0);
    if (kind == Family::WQ) {
      ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return !fake_.clocks.empty() && fake_.events.back() == "date"; }));
      EXPECT_EQ(c.Panel().Record(36, 1, 1), (Bytes{20, 24, 3, 5, 13, 45}));
      // The six-byte record ends at the minute, so the clock that comes back is 13:45 with no
      // seconds, not the value that was written.
      EXPECT_EQ(fake_.clocks.back(), platform::EncodeDateTime(2024, 3, 5, 13, 45));
    } else {
      // Both Solvanta versions store the same ten bytes in group 11 of record 14/1 and differ only
      // in the message: version 1 uses the plain write, version 2 the write that also carries
      // block counters.
      const char* cls = kind == Family::V1 ? "TNXPID0007_WriteMessage" : "TNXPID0007_WriteWithBlockCounterMessage";
      ASSERT_TRUE(c.Panel().WaitForFrames(cls, 1, kWait));
      ASSERT_TRUE(RunJobsUntil(*c.driver, [&] { return c.Panel().Record(14, 1, 11).size() == 10; }));
      EXPECT_EQ(c.Panel().Record(14, 1, 11), (Bytes{20, 24, 3, 5, 3, 13, 45, 30, 0xF4, 0x01}));
    }
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// Monitoring start

TEST_F(RecordBasedMonitoring, V1QueuesOneRAMJobPerRecordTypeTheModulesLast) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  // Both passes run on one connection. The frame index is taken anew in each, so the second pass
  // does not count the reads of the first, and each start must hand out a new job id.
  for (bool modules : {false, true}) {
    const size_t from = c.Panel().Frames().size();
    const uint32_t before = c.Info().MonitoringStartJobID;
    ASSERT_GE(c.P().NXMonitoringStart(&c.Info(), modules, false, false, true), 0);
    EXPECT_NE(c.Info().MonitoringStartJobID, before);
    // The same types as in the expected list below, so waiting for this many reads means that the
    // whole start has reached the panel.
    const size_t reads =
        modules ? SolvantaRecords({0, 10, 1, 2, 5, 14, 15, 24, 21}) : SolvantaRecords({0, 10, 1, 2, 5, 14, 15, 24});
    ASSERT_TRUE(WaitForRAMReads(c, from, reads));
    std::vector<int> expected = {0, 10, 1, 2, 5, 14, 15, 24};
    if (modules) expected.push_back(21);
    // Cut to the expected number of reads, because a heartbeat whose third read is still on its
    // way would add types 14 and 15 at the end.
    EXPECT_EQ(ReadTypes(c, from, reads), expected);
    EXPECT_EQ(Sent<netmsg::TNXPID0003_RegisterLiveMessage>(c, from).size(), 1u);
  }
}

// The whole module status list: every module record, the module-status groups of each;
// the site manager hears that the list is loading.
TEST_F(RecordBasedMonitoring, V1ModuleStatusListReadsEveryModuleRecord) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V1));
  c.Panel().SetRecord(21, 7, 0, {1, 2, 3});
  const size_t from = c.Panel().Frames().size();
  uint32_t job = 0;
  ASSERT_GE(c.P().NXPanelReadModuleStatusList(&c.Info(), job, nullptr, true), 0);
  EXPECT_NE(job, 0u);
  // The loading flag and the job id are set by the request itself, before an answer has been
  // handled; a caller can rely on them as soon as it returns.
  EXPECT_TRUE(c.Info().LoadingModuleList);
  EXPECT_EQ(c.Info().ModuleStatusListJobID, job);
  ASSERT_FALSE(fake_.comStatuses.empty());
  EXPECT_EQ(fake_.comStatuses.back(), std::make_tuple(std::vector<int32_t>{268}, 3, job));
  // One read per module record is expected, so the highest readable number is also the number of
  // reads to wait for.
  const size_t records =
      static_cast<size_t>(TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(21));
  // The reads are looked for on the panel's side: the link ends this data type's job with
  // the module list it asks for next, not with a job result the driver would wait on.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    size_t n = 0;
    for (const auto* read : Sent<netmsg::TNXPID0007_ReadMessage>(c, from)) n += read->RecordType == 21;
    if (n >= records) break;
    ASSERT_LT(std::chrono::steady_clock::now(), end) << n << " of " << records << " module records read";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<uint8_t> ids;
  Sent<netmsg::TNXPID0007_ReadMessage>(c, from).at(0)->GetData(ids);
  // Group ids are 16 bits with the low byte first: 0, 3 and 4.
  EXPECT_EQ(ids, (Bytes{0, 0, 3, 0, 4, 0}));
  // With a caller's batch the reads are only appended: the caller queues them.
  netmsg::TNXBatchMessage batch;
  uint32_t job2 = 0;
  // The result is E_FAIL here while the batch has gained one message per module record, so the
  // batch's count tells what was appended.
  EXPECT_EQ(c.P().NXPanelReadModuleStatusList(&c.Info(), job2, &batch, true), E_FAIL);
  EXPECT_EQ(batch.InMsgList.Count(), static_cast<int>(records));
}

// With the last argument true, version 2 first sends only the output refresh: no reads and no live
// registration go with it. With false it skips the refresh and sends its reads at once.
TEST_F(RecordBasedMonitoring, V2StartsWithTheOutputRefreshThenOneBatchWithoutFastRefresh) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  size_t from = c.Panel().Frames().size();
  ASSERT_GE(c.P().NXMonitoringStart(&c.Info(), true, false, false, true), 0);
  ASSERT_TRUE(c.Panel().WaitForFrames("TNXPID0025_OutputStatusRefreshAllMessage", 1, kWait));
  EXPECT_TRUE(Sent<netmsg::TNXPID0007_ReadMessage>(c, from).empty());
  EXPECT_TRUE(Sent<netmsg::TNXPID0003_RegisterLiveMessage>(c, from).empty());

  // A new starting index, so that only the second start's frames are judged.
  from = c.Panel().Frames().size();
  ASSERT_GE(c.P().NXMonitoringStart(&c.Info(), false, false, false, false), 0);
  ASSERT_TRUE(WaitForRAMReads(c, from, SolvantaRecords({0, 10, 1, 2, 5, 14, 15})));
  // Type 24 is absent, unlike in the version 1 test, which passes true as the last argument and
  // expects it after 15.
  EXPECT_EQ(ReadTypes(c, from), (std::vector<int>{0, 10, 1, 2, 5, 14, 15}));
  EXPECT_EQ(Sent<netmsg::TNXPID0003_RegisterLiveMessage>(c, from).size(), 1u);
}

// The start is run once below and once at the compatibility that adds the receiver status. Types
// 30 to 37 are expected in both passes, type 20 and one read of type 22 only from compatibility 3
// on.
TEST_F(RecordBasedMonitoring, WQ1550BelowCompatibility13AsksNoReceiverStatus) {
  for (uint16_t compatibility : {uint16_t{2}, uint16_t{3}}) {
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ, compatibility));
    const size_t from = c.Panel().Frames().size();
    ASSERT_GE(c.P().NXMonitoringStart(&c.Info(), false, false, false, false), 0);
    size_t expected = 0;
    for (int t : {30, 31, 32, 33, 34, 35, 36, 37}) expected += static_cast<size_t>(panel::GetWQ1550HighestItemNo(t));
    if (compatibility >= 3) expected += static_cast<size_t>(panel::GetWQ1550HighestItemNo(20));
    ASSERT_TRUE(WaitForRAMReads(c, from, expected)) << compatibility;
    std::vector<int> types = ReadTypes(c, from);
    // A set, since this test asks which types were read and not in what order.
    const std::set<int> asked(types.begin(), types.end());
    EXPECT_EQ(asked.count(20), compatibility >= 3 ? 1u : 0u);
    // Counted over all reads and not through RAMReads, which leaves out those of another priority
    // than 1.
    size_t registrationReads = 0;
    for (const auto* read : Sent<netmsg::TNXPID0007_ReadMessage>(c, from)) registrationReads += read->RecordType == 22;
    EXPECT_EQ(registrationReads, compatibility >= 3 ? 1u : 0u);
    for (int t : {30, 31, 32, 33, 34, 35, 36, 37}) EXPECT_EQ(asked.count(t), 1u) << t;
    // Besides sending its reads, the start must leave this poll section marked as pending for the
    // protocol's later polling.
    EXPECT_TRUE(c.P().PollSectionsStatus() &
                (1u << static_cast<int>(TWQ1550PollSectionStatus::pssReadAllWirelessModuleSignalStrength)));
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// Status forwarding and troubles

TEST_F(RecordBasedMonitoring, ZoneTamperAddsKind3WithTheZonesLabelAndSerial) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ));
  panel::TZoneList* zones = c.site->Panel()->GetZoneList();
  ASSERT_NE(zones, nullptr);
  ASSERT_EQ(zones->Count(), 64);
  // The list counts from 0 and the status calls from 1, so item 4 is zone 5.
  const std::string serial = zones->GetItem(4)->ZoneSerialNo();

  c.P().NXUpdateZoneStatus(5, panel::TZonesStatus{panel::TZoneStatus::zsTampered}, true);
  // An update reports the clear bits too: tamper is set and gives one addition of kind 3, while
  // the two other zone troubles, 4 and 94, are reported as removed.
  ASSERT_EQ(fake_.troubles.size(), 3u);
  EXPECT_TRUE(fake_.troubles[0].Added);
  EXPECT_EQ(std::make_tuple(fake_.troubles[0].Kind, fake_.troubles[0].Item, fake_.troubles[0].Name,
                            fake_.troubles[0].Details2),
            std::make_tuple(3, 5, std::string("Zone label 5"), serial));
  EXPECT_EQ(fake_.Kinds(false), (std::vector<int32_t>{4, 94}));
  EXPECT_EQ(fake_.events, (std::vector<std::string>{"zone:5"}));

  // Zone 70 lies beyond the WQ1550's 64 zones: no serial.
  fake_.troubles.clear();
  // The trouble is still raised for a zone outside the list; only the serial in Details2 stays
  // empty.
  c.P().NXUpdateZoneStatus(70, panel::TZonesStatus{panel::TZoneStatus::zsTampered}, false);
  ASSERT_FALSE(fake_.troubles.empty());
  EXPECT_EQ(fake_.troubles[0].Details2, "");
}

TEST_F(RecordBasedMonitoring, ModuleTroublesByBitAndTheSharedCheckErrorKind) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::V2));
  monitoring::TModuleStatus module;
  module.SerialNo = "0A0B0C0D";
  module.BusAddress = 9;
  // Not assigned: nothing at all.
  c.P().NXUpdateModuleTroubleStatus(&c.site->account, &module);
  EXPECT_TRUE(fake_.troubles.empty());

  auto info = std::make_unique<panel::TModuleInfo>();
  info->SerialNo = module.SerialNo;
  // An entry with the same serial in ModuleInfoList is what makes the module known. Until now the
  // update raised nothing at all. The list takes ownership, so the test fetches the stored object
  // again before it changes the names.
  c.Info().ModuleInfoList.Add(std::move(info));
  panel::TModuleInfo* stored = c.Info().ModuleInfoList.GetModuleInfo(module.SerialNo);
  ASSERT_NE(stored, nullptr);
  stored->Name = "Zone expander";
  stored->LabelName.clear();
  stored->Location = "Basement";
  // The ROM and the RAM check error share kind 77. Either bit alone must add it exactly once, and
  // neither bit must add it when both are clear.
  const struct {
    std::vector<panel::TTroubleModule> bits;
    bool has77;
  } rows[] = {{{panel::TTroubleModule::trblModuleROMCheckError}, true},
              {{panel::TTroubleModule::trblModuleRAMCheckError}, true},
              {{}, false},
              {{panel::TTroubleModule::trblModuleTamper, panel::TTroubleModule::trblTooCold}, false}};
  for (const auto& r : rows) {
    fake_.troubles.clear();
    panel::TTroublesModule set;
    for (auto b : r.bits) set.Include(b);
    module.SetTroublesModule(set);
    module.SetStatus(panel::TModulesStatus{panel::TModule_Status::msOK, panel::TModule_Status::msMissing});
    c.P().NXUpdateModuleTroubleStatus(&c.site->account, &module);
    const std::vector<int32_t> added = fake_.Kinds(true);
    EXPECT_EQ(std::count(added.begin(), added.end(), 77), r.has77 ? 1 : 0);
    EXPECT_EQ(fake_.troubles.size(), 20u);  // 158, then the 19 kinds of the 20 bits
    // Each row's status holds msMissing, and 158 is reported before the trouble bits. The module's
    // bus address, 9, serves as the item number.
    EXPECT_TRUE(fake_.troubles[0].Added && fake_.troubles[0].Kind == 158 && fake_.troubles[0].Item == 9);
    EXPECT_EQ(fake_.troubles[0].Name, "Zone expander");  // the name where the label is empty
  }
  const std::vector<int32_t> added = fake_.Kinds(true);
  // Left over from the last row: the missing module, then one kind each for the tamper and the
  // too-cold bit.
  EXPECT_EQ(added, (std::vector<int32_t>{158, 76, 242}));
}

TEST_F(RecordBasedMonitoring, TroubleTablesOfTheGlobalAndPanelStatus) {
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, Family::WQ));
  // Global troubles: each set's bits by the table, the other sets raise nothing.
  monitoring::TMGlobalSystemStatus global;
  global.SetTroublesGroup(panel::TTroublesGroup{panel::TTroubleGroup::trblTimerLoss});
  global.SetTroublesSystem(panel::TTroublesSystem{panel::TTroubleSystem::trblBattTrouble});
  global.SetTroublesDialer(panel::TTroublesDialer{panel::TTroubleDialer::trblCentralStation3});
  global.SetTroublesBus(panel::TTroublesBus{panel::TTroubleBus::trblRS485Power});
  c.P().NXUpdateGlobalSystemStatus(&global, 6);
  EXPECT_EQ(fake_.Kinds(true), (std::vector<int32_t>{67, 132, 154, 134}));
  // The sum has one term per table. Of the 23 calls 4 are additions; the rest are removals for the
  // bits that are clear.
  EXPECT_EQ(fake_.troubles.size(), 2u + 9u + 6u + 6u);
  EXPECT_TRUE(fake_.events.empty());  // index 6 raises only the troubles
  // The troubles do not depend on the index but the event does: index 2 passes the status on to
  // the site manager, index 6 above does not.
  c.P().NXUpdateGlobalSystemStatus(&global, 2);
  EXPECT_EQ(fake_.events, (std::vector<std::string>{"global:2"}));

  // The WQ1550 panel status: the GSM state goes to the panel first.
  const struct {
    panel::TPanel_Status value;
    int32_t kind;
  } rows[] = {{panel::TPanel_Status::psFailToCommPerso2, 692},     {panel::TPanel_Status::psFailToCommCSTN1, 699},
              {panel::TPanel_Status::psLowBattConsole, 713},       {panel::TPanel_Status::psRFJam, 721},
              {panel::TPanel_Status::psGSMMissingSimCard2, 724},   {panel::TPanel_Status::psInternalGSMNoService, 730},
              {panel::TPanel_Status::psInternalGPRSNoService, 731}};
  auto* wq = dynamic_cast<panel::TWQ1550Panel*>(c.site->Panel());
  ASSERT_NE(wq, nullptr);
  // The GSM module and both SIM cards programmed present.
  const panel::TDynArray present = {0x07};
  // The record goes into both the file and the device image, so the presence does not depend on
  // which of the two is read.
  for (panel::TDataType type : {panel::TDataType::dtFile, panel::TDataType::dtDevice})
    ASSERT_GE(wq->DSMan()->SetRecord(22, 1, 14, present, type), 0);
  // The presence is worked out from the stored record, so this has to follow the writes above. The
  // check after it stops the test if SIM card 2 is not seen as present, since the missing-card row
  // below builds on it.
  wq->FillGSMModulePresence();
  ASSERT_TRUE(wq->GSM_SimCard2Presence());
  for (const auto& r : rows) {
    fake_.troubles.clear();
    fake_.events.clear();
    monitoring::TMMonitoringPanelStatus status;
    status.SetStatus(panel::TPanelStatus{r.value});
    c.P().NXUpdateGlobalSystemPanelStatus(&status, 0);
    EXPECT_EQ(fake_.Kinds(true), (std::vector<int32_t>{r.kind}));
    // Each status reports the whole table: one addition for the bit that is set and 41 removals
    // for the others.
    EXPECT_EQ(fake_.troubles.size(), 42u);
    EXPECT_EQ(fake_.events, (std::vector<std::string>{"panel"}));
    // This status also changes the panel object's own flags. Only the second card may be marked
    // missing; the module and the first card stay as they are.
    if (r.value == panel::TPanel_Status::psGSMMissingSimCard2) {
      EXPECT_EQ(std::make_tuple(wq->GSM_MissingModule(), wq->GSM_MissingSimCard1(), wq->GSM_MissingSimCard2()),
                std::make_tuple(false, false, true));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Clock and supply values of record answers

std::unique_ptr<netmsg::TNXPID0007_ReadMessage> Answer(uint16_t RecordType, uint16_t GroupID, const Bytes& Data) {
  auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
  read->RecordType = RecordType;
  read->RecordNoStart = 1;
  // The layout of a record answer: group id with the low byte first, one length byte, then the
  // data. Answer(36, 3, {42}) gives 3, 0, 1, 42. The length byte limits Data to 255 bytes.
  Bytes body = {static_cast<uint8_t>(GroupID), static_cast<uint8_t>(GroupID >> 8), static_cast<uint8_t>(Data.size())};
  body.insert(body.end(), Data.begin(), Data.end());
  read->ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
  // Writing leaves the position at the end; without the rewind the protocol would start reading
  // behind the last byte.
  read->ResultSuccess.SetPosition(0);
  return read;
}

TEST_F(RecordBasedMonitoring, ClockAndSupplyTables) {
  // The value reported in place of a date that does not exist in the calendar.
  const platform::DateTime fallback = platform::EncodeDateTime(2000, 1, 1, 1, 1, 1, 1);
  for (Family kind : {Family::V2, Family::WQ}) {
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, kind));
    const bool wq = kind == Family::WQ;
    // Solvanta answers need all ten bytes. A full group with an impossible month is still taken
    // and reported as the fallback; the nine-byte one is refused with E_FAIL.
    const struct {
      Bytes group;
      bool taken;
      platform::DateTime expected;
    } clocks[] = {
        {{20, 24, 13, 5, 3, 13, 45, 30, 0, 0}, true, fallback},  // Solvanta: month 13
        {{20, 24, 3, 5, 3, 13, 45, 30, 2, 0}, true, platform::EncodeDateTime(2024, 3, 5, 13, 45, 30, 2)},
        {{20, 24, 3, 5, 3, 13, 45, 30, 2}, false, 0},  // short
    };
    // The WQ1550 has two kinds of bad clock, and both are still answered with S_OK: a field out of
    // range, such as minute 60 or century 18, gives 0, while 30 February has plausible fields and
    // gives the fallback.
    const struct {
      Bytes group;
      platform::DateTime expected;
    } wqClocks[] = {
        {{20, 24, 3, 5, 13, 60}, 0},  // minute 60
        {{18, 98, 3, 5, 13, 40}, 0},  // 1898
        {{20, 24, 2, 30, 13, 40}, fallback},
        {{20, 24, 3, 5, 13, 40}, platform::EncodeDateTime(2024, 3, 5, 13, 40)},
    };
    if (!wq) {
      for (const auto& r : clocks) {
        fake_.clocks.clear();
        auto read = Answer(14, 11, r.group);
        EXPECT_EQ(c.P().NXProcess_UpdatePanelDateTime(1, read.get()), r.taken ? S_OK : E_FAIL);
        if (r.taken) {
          ASSERT_EQ(fake_.clocks.size(), 1u);
          EXPECT_EQ(fake_.clocks[0], r.expected);
          // The site's stored clock follows the reported one, fallback included.
          EXPECT_EQ(c.Info().CurrentDateTime, r.expected);
        }
      }
    } else {
      for (const auto& r : wqClocks) {
        fake_.clocks.clear();
        auto read = Answer(36, 1, r.group);
        EXPECT_EQ(c.P().NXProcess_UpdatePanelDateTime(1, read.get()), S_OK);
        ASSERT_EQ(fake_.clocks.size(), 1u);
        EXPECT_EQ(fake_.clocks[0], r.expected);
      }
    }
    if (wq) {
      // The GSM signal strength group and a status group cut short.
      auto gsm = Answer(36, 3, {42});
      // Group 3 carries the signal strength in a single byte. The seven-byte group 0 below is too
      // short to take a strength from, so it is refused.
      EXPECT_EQ(c.P().NXProcess_UpdateGSMSignalStrength(1, gsm.get()), S_OK);
      auto cut = Answer(36, 0, {0, 0, 0, 0, 0, 7, 0});
      EXPECT_EQ(c.P().NXProcess_UpdateGSMSignalStrength(1, cut.get()), E_FAIL);
    }
    // Supplies: hundredths of a volt split into volts and hundredths; a short group raises nothing.
    const uint16_t group = wq ? 2 : 5;
    fake_.supplies.clear();
    // Four 16-bit values, low byte first. 0x04CD is 1229 and becomes 12 and 29; 0x0546 is 1350 and
    // becomes 13 and 50; 0 stays 0 and 0; 0x270F is 9999 and becomes 99 and 99, the largest pair
    // two such digits allow.
    auto read = Answer(wq ? 36 : 14, group, {0xCD, 0x04, 0x46, 0x05, 0, 0, 0x0F, 0x27});
    EXPECT_EQ(c.P().NXProcess_UpdateSupply(1, read.get()), S_OK);
    ASSERT_EQ(fake_.supplies.size(), 1u);
    EXPECT_EQ(fake_.supplies[0], (std::array<uint8_t, 8>{12, 29, 13, 50, 0, 0, 99, 99}));
    auto shortRead = Answer(wq ? 36 : 14, group, {0xCD, 0x04, 0x46, 0x05, 0});
    EXPECT_EQ(c.P().NXProcess_UpdateSupply(1, shortRead.get()), E_FAIL);
    // Still the one entry from the full answer: the five-byte group was refused before anything
    // was reported, not reported in part.
    EXPECT_EQ(fake_.supplies.size(), 1u);
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
}

}  // namespace

}  // namespace comm::record_based_test::monitoring_test
