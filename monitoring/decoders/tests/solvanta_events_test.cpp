// The Solvanta decoder fed event messages as the link hands them over: live and buffered
// messages of both protocol versions through Parse, what they file, announce and change.
// Messages come from tests/data (build_solvanta_event_fixtures.py) or are put together here
// from the record layouts.
#include "monitoring/decoders/hnp_monitoring_solvanta.h"

#include "comm/events/event_list.h"
#include "netmsg/pid0003_messages.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace solvanta_events_test {
using namespace monitoring;
using panel::TDoorStatus;
using panel::TPartitionStatus;
using panel::TTroubleModule;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTime2026 = 1796000000;  // seconds since 1970, as the fixtures

// Reads a whole file from the folder named by HRVS_TEST_DATA, or from tests/data under the working
// directory when that is unset. A missing file throws, so it cannot pass for an empty message.
Bytes Fixture(const std::string& name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(folder ? folder : "tests/data") + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + name);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The left side is taken by value and extended, so a chain of + builds a message from left to
// right without changing the named pieces in it.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// ---- records from the layouts ----

// Version 1: total length P (counting itself and the type), type, data.
Bytes V1Param(uint8_t type, const Bytes& data) {
  // The length byte holds data size plus 2: type 0 with the single byte 5 becomes 03 00 05. Data
  // of more than 253 bytes would wrap it.
  return Bytes{static_cast<uint8_t>(data.size() + 2), type} + data;
}
// The group, the id and the 17 fixed bytes make 22, and the length field adds 2, which gives the
// 24 bytes of kV1RecordHeaderSize. The length counts itself, so a record without parameters says
// 24. The fixed bytes begin with second, minute, hour, day, month and year: 13:45:30 on 17 June
// 2026.
Bytes V1Record(uint8_t group, uint32_t id, const Bytes& params, uint8_t area = 0) {
  Bytes body = Bytes{group} + Le32(id) + Bytes{30, 45, 13, 17, 6, 26, area, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} + params;
  const size_t length = body.size() + 2;
  return Bytes{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)} + body;
}
// Version 2: type, then the data bytes of the type's length.
Bytes P(uint8_t type, const Bytes& data = {}) { return Bytes{type} + data; }
// The length byte counts the body from its marker to the last parameter and leaves the trailer
// out. With one two-byte parameter the body is 7 + 3 = 10 bytes. A body of more than 255 bytes
// would wrap the length.
Bytes V2Record(uint8_t group, uint8_t sub, const Bytes& params, const Bytes& trailer = {}) {
  const Bytes body = Bytes{0xF0} + Le32(kTime2026) + Bytes{group, sub} + params;
  return Bytes{0xA6, static_cast<uint8_t>(body.size())} + body + trailer;
}

// Clears first, so a stream filled before keeps nothing of its old content, and rewinds last, so
// reading starts at the first byte.
void Fill(netmsg::TNXMemoryStream& stream, const Bytes& bytes) {
  stream.Clear();
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

template <class M = netmsg::TNXPID0003_LiveEventMessage>
std::unique_ptr<M> Message(const Bytes& payload) {
  auto m = std::make_unique<M>();
  Fill(m->Data, payload);
  return m;
}

// A buffered read of protocol version 2 with the id range it asked for and the count the panel
// gave. With the default empty payload the decoder has only the range to go by.
std::unique_ptr<netmsg::TNXPID0003_BufferEvent_V2_Message> RangeRead(uint8_t bank, uint32_t lower, uint32_t upper,
                                                                     uint32_t count, const Bytes& payload = {}) {
  auto m = Message<netmsg::TNXPID0003_BufferEvent_V2_Message>(payload);
  m->Bank = bank;
  m->LowerID = lower;
  m->UpperID = upper;
  m->Count = count;
  return m;
}

// The decoder as the link makes it, with what its hooks were told.
struct TDecoder {
  std::unique_ptr<THNPMonitoringSolvanta> model;
  std::vector<std::pair<uint32_t, uint32_t>> live, buffered;
  std::vector<uint32_t> ignored;
  int notices = 0;

  // The latest ids are added in bank order from bank 0, so the length of the list decides how many
  // banks the model starts with.
  explicit TDecoder(uint8_t protocol, std::initializer_list<int32_t> latest = {0, 0, 0, 0}) {
    std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoringSolvanta", 173, protocol, 1, 2, 3);
    // Ownership passes from the base-class pointer to the derived one. The cast is unchecked and
    // relies on the class name given to CreateMonitoring.
    model.reset(static_cast<THNPMonitoringSolvanta*>(made.release()));
    for (int32_t id : latest) model->LatestEventID.Add(id);
    // The hooks capture this, so a TDecoder has to stay where it was constructed: after a move
    // they would write to the old object.
    model->OnNewLiveEvents = [this](TMonitoring&, uint32_t n, uint32_t t) { live.emplace_back(n, t); };
    model->OnNewBufferedEvents = [this](TMonitoring&, uint32_t n, uint32_t t) { buffered.emplace_back(n, t); };
    model->OnIncIgnoredEvents = [this](TMonitoring&, uint32_t n) { ignored.push_back(n); };
    model->OnNewNotifyEvent = [this](TMonitoring&, int32_t) { ++notices; };
  }
  THNPMonitoringSolvanta* operator->() { return model.get(); }
  HRESULT Parse(const netmsg::TPersistent& msg) { return model->Parse(&msg, 0); }
  // The temporary message lives until Parse returns, so whatever the model keeps of it must be a
  // copy.
  HRESULT ParseLive(const Bytes& payload) { return Parse(*Message(payload)); }

  comm::TNXCustomEvent* Live(int i) const { return model->LiveEventList.GetItems(i); }
  template <class N>
  std::vector<N*> Notifications() const {
    // The pointers are borrowed from the model's notification list and are good only while it
    // holds those items. The cast also matches derived classes, so a base type gathers the
    // notifications of all the classes under it.
    std::vector<N*> found;
    for (int i = 0; i < model->NotifyEventList.GetCount(); ++i)
      if (auto* n = dynamic_cast<N*>(model->NotifyEventList.GetItem(i))) found.push_back(n);
    return found;
  }
  // Zones are numbered from 1 and the list is indexed from 0, hence the minus one. The member is a
  // plain number, so that tests can name members by value.
  bool ZoneHas(uint32_t zone, int member) const {
    return model->Zones.Items(static_cast<int>(zone) - 1)->ZoneStatus().Contains(panel::TZoneStatus(member));
  }
  bool AreaHas(uint32_t area, TPartitionStatus member) const {
    return model->Areas.Items(static_cast<int>(area) - 1)->PartitionStatus().Contains(member);
  }
};

double Moment(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return platform::EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// ---- version 1 ----

TEST(SolvantaEvents, Version1LiveMessageFilesEventsAndChangesTheirItems) {
  TDecoder d(1);
  EXPECT_EQ(d.ParseLive(Fixture("event_v1_live.bin")), 1) << "DispatchEvent answers 1";
  // The record of length 23 ends the message: ids 109 and 110 never arrive.
  ASSERT_EQ(d->LiveEventList.Count(), 9);
  // Version 1 raises the hook once for the whole message, with nine new events and nine in the
  // list. Version 2 raises it for each record.
  EXPECT_EQ(d.live, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 9}}));

  const comm::TNXCustomEvent* first = d.Live(0);
  EXPECT_EQ(first->EventID, 100u);
  EXPECT_EQ(first->GroupID, 1);
  EXPECT_DOUBLE_EQ(first->DateTime, Moment(2026, 6, 17, 13, 45, 30));
  EXPECT_EQ(first->ReportTime, 0x0102);
  EXPECT_EQ(first->ReportedTo, (comm::TNXReportedTo{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(first->SpecialOptions, 0x55);
  EXPECT_EQ(first->Bank, 1);
  EXPECT_FALSE(first->Buffered);
  EXPECT_EQ(first->RawData().Size(), 26) << "the record after its length field";
  // A header date that does not exist falls back to a fixed moment, one millisecond past 01:01:01
  // on 1 January 2000, and the event is still filed.
  EXPECT_DOUBLE_EQ(d.Live(8)->DateTime, Moment(2000, 1, 1, 1, 1, 1, 1)) << "31 February";

  EXPECT_TRUE(d.ZoneHas(5, 1));
  EXPECT_TRUE(d.ZoneHas(6, 3));
  EXPECT_FALSE(d.Live(0)->ParamList().GetParamTypeObject(0)) << "no sub-group parameter";
  EXPECT_TRUE(d.AreaHas(3, TPartitionStatus::ptInAlarm));
  EXPECT_TRUE(d.AreaHas(2, TPartitionStatus::ptArmed));
  EXPECT_TRUE(d.AreaHas(2, TPartitionStatus::ptArmedAutomatic));
  // Index 3 is door 4, since the list counts from 0.
  EXPECT_EQ(d->Doors.Items(3)->UnlockTimer, 30);
  EXPECT_FALSE(d->Doors.Items(3)->DoorStatus().Contains(TDoorStatus::dsLocked));
  const TMPGMStatus* pgm = d->PGMs.GetPGM(0, 2);
  ASSERT_TRUE(pgm);
  EXPECT_EQ(pgm->Level, 1);
  EXPECT_EQ(pgm->Activation, 3);
  EXPECT_EQ(pgm->TimerType, 1);
  EXPECT_TRUE(pgm->Status().Contains(panel::TPGMStatus::pgOpen));
  const TModuleStatus* module = d->Modules.GetModule(7);
  ASSERT_TRUE(module);
  EXPECT_TRUE(module->TroublesModule().Contains(TTroubleModule::trblFPGAFailure));
  const TMIPStatus* ip = d->IPs.GetIP(2);
  ASSERT_TRUE(ip);
  EXPECT_TRUE(ip->Status().Contains(panel::TIPStatus::ipReportingLink));

  // Every parameter kind, from the record of group 200.
  const comm::TNXParamList& params = d.Live(7)->ParamList();
  uint16_t language = 0;
  EXPECT_EQ(params.GetParamString(2, language), "Hall");
  EXPECT_EQ(params.GetParamString(73, language), "4.3.2.1");
  EXPECT_EQ(params.GetParamSerialNo(7), "12AB00FF");
  EXPECT_EQ(params.GetParamCardSerialNo(11), "007:00258");
  EXPECT_DOUBLE_EQ(params.GetParamDateTime(37), Moment(2026, 1, 2, 3, 4, 5));
  netmsg::TNXMemoryStream raw;
  ASSERT_TRUE(comm::TNXParamList::GetParamRawData(params.GetParamTypeObject(89), &raw));
  EXPECT_EQ(raw.Bytes(), (Bytes{0xAA, 0x55}));
  EXPECT_TRUE(params.GetParamTypeObject(167)->Is<comm::TNXParamRawData>()) << "version 1";
  // Six bytes: the weight stays at 2^24 after the fourth.
  EXPECT_EQ(params.GetParamNumber(36), 1u + 2u * 256 + 3u * 65536 + (4u + 5u + 6u) * 16777216u);
}

TEST(SolvantaEvents, Version1ParameterOfLengthTwoEndsTheListKeepingTheOnesBefore) {
  TDecoder d(1);
  d.ParseLive(Fixture("event_v1_param_len2.bin"));
  ASSERT_EQ(d->LiveEventList.Count(), 1);
  const comm::TNXParamList& params = d.Live(0)->ParamList();
  // A length of 2 covers only the length byte and the type, so there are no data bytes. Reading
  // stops there, but the event is filed with what it had so far.
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params.GetParamNumber(1), 3u);
  EXPECT_EQ(params.GetParamNumber(3), 7u);
}

TEST(SolvantaEvents, Version1BufferedDiscardedEventIsRemovedAndCountedOnce) {
  TDecoder d(1);
  d->EventDiscardedList.Add(1, 9);
  // A buffered message answers 0, where a live one answers 1.
  EXPECT_EQ(d.Parse(*Message<netmsg::TNXPID0003_BufferEvent_V1_Message>(Fixture("event_v1_buffered.bin"))), 0);
  ASSERT_EQ(d->BufferedEventList.Count(), 1);
  EXPECT_EQ(d->BufferedEventList.GetItems(0)->EventID, 131u);
  EXPECT_TRUE(d->BufferedEventList.GetItems(0)->Buffered);
  EXPECT_EQ(d->BufferedEventList.GetItems(0)->Bank, 2);
  EXPECT_EQ(d.ignored, std::vector<uint32_t>{1});
  // The hook is told of two events while one is left in the list: its first number includes the
  // discarded event, its second does not.
  EXPECT_EQ(d.buffered, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}));
  EXPECT_FALSE(d.ZoneHas(10, 1)) << "buffered events change nothing";
  EXPECT_TRUE(d.live.empty());
}

// Each status block after the first copies the whole event: past 32 of them the further
// blocks stay in the event unapplied.
TEST(SolvantaEvents, StatusBlocksOfOneEventStopAtTheBound) {
  TDecoder d(1);
  d.ParseLive(Fixture("event_v1_many_blocks.bin"));
  // The event as it was read is one of the 32, so the bound allows 31 copies, and one macro status
  // is made for each.
  ASSERT_EQ(d->LiveEventList.Count(), THNPMonitoringSolvanta::kMaxStatusBlocksPerEvent);
  EXPECT_EQ(d->Macros.Count(), THNPMonitoringSolvanta::kMaxStatusBlocksPerEvent);
  EXPECT_TRUE(d->Macros.GetMacro(3, 32));
  EXPECT_FALSE(d->Macros.GetMacro(3, 33));
  for (int i = 0; i < d->LiveEventList.Count(); ++i) EXPECT_EQ(d.Live(i)->SubGroupID, 5) << i;
  netmsg::TNXMemoryStream block;
  ASSERT_TRUE(d.Live(1)->ParamList().GetParamRawData(92, &block));
  EXPECT_EQ(block.Bytes()[0], 2) << "the copy holds its own block";
}

// ---- version 2 ----

TEST(SolvantaEvents, Version2LiveMessageFilesEventsAndChangesTheirItems) {
  TDecoder d(2, {0, 0, 0});
  // Events carrying a session number in parameter 56 are compared with this one, and a different
  // number drops the event.
  d->SessionID = 5;
  auto module = std::make_unique<TModuleStatus>();
  // The same module is found by two keys: its PGMs and AUXs by bus address 9, its outputs by
  // module id 0x0203. Both must be set before the message is parsed.
  module->BusAddress = 9;
  module->ModuleID = 0x0203;
  d->Modules.Add(std::move(module));
  d->PanelDateTime = Moment(2026, 6, 17, 12, 0, 0);

  EXPECT_EQ(d.ParseLive(Fixture("event_v2_live.bin")), 1);
  std::vector<uint16_t> groups;
  for (int i = 0; i < d->LiveEventList.Count(); ++i) groups.push_back(d.Live(i)->GroupID);
  // The remote control is a notification, the other session's event is dropped, the
  // bitmap event gives way to a group-1 event of zone 129, and the output event has a copy.
  EXPECT_EQ(groups, (std::vector<uint16_t>{1, 12, 90, 96, 97, 193, 193, 1, 2}));
  // Of the ten records two file no event, the remote control and the other session's, yet they
  // raise the hook too. The other eight give nine events, because the output record yields a copy.
  EXPECT_EQ(d.live.size(), 10u) << "one raise per record";

  const comm::TNXCustomEvent* zone = d.Live(0);
  EXPECT_EQ(zone->Bank, 1);
  EXPECT_EQ(zone->EventID, 5001u);
  EXPECT_EQ(zone->TimeOffset, 3600);
  // Seconds become days since 30 December 1899: 1796000000 / 86400 is about 20787.037, plus 25569
  // gives 46356.037. The time offset of 3600 is kept beside this value and not added to it.
  EXPECT_DOUBLE_EQ(zone->DateTime, kTime2026 / 86400.0 + 25569);
  EXPECT_EQ(d.Live(1)->AreaNo, 4);
  EXPECT_EQ(d.Live(8)->EventID, 5009u) << "trailer values carry over";
  // The bank's latest id follows the trailers up to the last record's 5009.
  EXPECT_EQ(d->LatestEventID[1], 5009);

  EXPECT_TRUE(d.ZoneHas(12, 1));
  EXPECT_TRUE(d.AreaHas(4, TPartitionStatus::ptArmedStay));
  EXPECT_TRUE(d->Doors.Items(5)->DoorStatus().Contains(TDoorStatus::dsDoorOpen));
  const TMPGMStatus* pgm = d->PGMs.GetPGM(9, 3);
  ASSERT_TRUE(pgm);
  EXPECT_EQ(pgm->Level, 1);
  EXPECT_EQ(pgm->Time(), 0) << "type 53 is a date in version 2";
  const TMAUXStatus* aux = d->AUXs.GetAUX(9, 2);
  ASSERT_TRUE(aux);
  EXPECT_FALSE(aux->Status().Contains(panel::TAUXStatus::axOpen));
  EXPECT_EQ(d.Live(5)->SubGroupID, 4);
  EXPECT_EQ(d.Live(6)->SubGroupID, 4);
  netmsg::TNXMemoryStream block;
  ASSERT_TRUE(d.Live(6)->ParamList().GetParamRawData(90, &block));
  EXPECT_EQ(block.Bytes()[0], 2) << "the copy's first output block is the second block";
  // Both blocks of the one record took effect: output 1 from the event itself and output 2 from
  // its copy.
  EXPECT_TRUE(d->Outputs.GetOutput(0x0203, 1));
  EXPECT_TRUE(d->Outputs.GetOutput(0x0203, 2));
  EXPECT_TRUE(d.ZoneHas(129, 1));
  EXPECT_EQ(d.Live(7)->ParamList().GetParamNumber(1), 129u);
  EXPECT_EQ(d.Live(7)->EventID, 5007u);

  const auto remotes = d.Notifications<comm::TNXRemoteControlNotifyMsg>();
  ASSERT_EQ(remotes.size(), 1u);
  EXPECT_EQ(remotes[0]->SerialNo, "0A0B");
  EXPECT_EQ(remotes[0]->UserNo, 12);
  EXPECT_EQ(remotes[0]->GroupID, 60);
  EXPECT_EQ(d.notices, 1);
  EXPECT_FALSE(d.ZoneHas(13, 1)) << "another session's event changes nothing";

  // The events pulled out reload as a list.
  comm::RegisterCommEventClasses();
  netmsg::TNXMemoryStream pulled;
  uint32_t total = 0;
  ASSERT_EQ(d->GetEvents(pulled, 0, total), 0);
  comm::TNXEventList reloaded;
  // Building the events from the stream relies on the event classes having been registered just
  // before.
  reloaded.LoadFromStream(pulled);
  EXPECT_EQ(reloaded.Count(), 9);
}

TEST(SolvantaEvents, SessionAndDiscardDecideWhatIsFiled) {
  struct Case {
    const char* name;
    Bytes record;
    int events;
  };
  // Parameter 56 is low byte first, so {5, 0} is session 5. An event without it belongs to no
  // session and is filed. Group 60 with sub-group 5 stays an ordinary event, although other
  // remote-control records become notifications.
  const Case cases[] = {
      {"own session", V2Record(1, 0, P(1, {40, 0}) + P(56, {5, 0})), 1},
      {"no session", V2Record(1, 0, P(1, {40, 0})), 1},
      {"another session", V2Record(1, 0, P(1, {40, 0}) + P(56, {6, 0})), 0},
      {"remote control sub-group 5", V2Record(60, 5, P(12, {1, 2})), 1},
      {"discarded zone", V2Record(1, 0, P(1, {41, 0})), 0},
  };
  for (const Case& c : cases) {
    TDecoder d(2);
    d->SessionID = 5;
    d->EventDiscardedList.Add(1, 41);
    d.ParseLive(c.record);
    EXPECT_EQ(d->LiveEventList.Count(), c.events) << c.name;
    // Dropping or discarding an event must not leave a notification in its place.
    EXPECT_TRUE(d.Notifications<comm::TNXCustomNotifyMSg>().empty()) << c.name;
  }
  TDecoder d(2);
  d->EventDiscardedList.Add(1, 41);
  // Discarding concerns only the filing: the status change is made whether or not the event is
  // kept.
  d.ParseLive(V2Record(1, 0, P(1, {41, 0})));
  EXPECT_TRUE(d.ZoneHas(41, 1)) << "a discarded zone event still opens the zone";
}

TEST(SolvantaEvents, BufferedRangeAnnouncesItsMissingEventsOnce) {
  struct Case {
    uint32_t lower, upper, count;
    std::vector<uint32_t> ignored;
    size_t deletes;
  };
  // Missing events are upper - lower + 1 - count: 10 to 19 with 7 received leaves 3. A count of 10
  // or 12 leaves none, so nothing is raised. The full 32-bit range is cut down to 0x7FFFFFFF, and
  // a reversed range counts as empty. The delete notification depends on a count of 0 alone, so
  // the reversed range files one too.
  const Case cases[] = {
      {0, 0xFFFFFFFF, 0, {0x7FFFFFFF}, 1},
      {10, 19, 7, {3}, 0},
      {10, 19, 0, {10}, 1},
      {10, 19, 10, {}, 0},
      {10, 19, 12, {}, 0},
      {19, 10, 0, {}, 1},
  };
  for (const Case& c : cases) {
    TDecoder d(2);
    // Without event bytes the answer is 0 only when the count is 0. If the panel claims events
    // that the message does not hold, Parse fails, but the missing ones are still raised.
    EXPECT_EQ(d.Parse(*RangeRead(6, c.lower, c.upper, c.count)), c.deletes ? 0 : foundation::E_FAIL);
    EXPECT_EQ(d.ignored, c.ignored) << c.lower << ".." << c.upper << " " << c.count;
    const auto deletes = d.Notifications<comm::TNXDeleteMissingEventsNotifyMsg>();
    ASSERT_EQ(deletes.size(), c.deletes);
    if (c.deletes) {
      EXPECT_EQ(deletes[0]->LowRange, static_cast<int32_t>(c.lower));
      // The notification holds signed bounds, so an upper id of 0xFFFFFFFF arrives as -1.
      EXPECT_EQ(deletes[0]->HighRange, static_cast<int32_t>(c.upper));
      EXPECT_EQ(deletes[0]->Bank, 6);
    }
  }
}

// The range, a record without its body marker and a discarded event are summed into one
// raise after the message.
TEST(SolvantaEvents, IgnoredEventsOfOneMessageAreRaisedOnce) {
  TDecoder d(2);
  d->EventDiscardedList.Add(1, 20);
  EXPECT_EQ(d.Parse(*RangeRead(3, 10, 19, 7, Fixture("event_v2_buffered.bin") + Fixture("event_v2_malformed.bin"))), 0);
  // The range 10 to 19 holds ten ids and the panel gave 7, which makes 3. The record without its
  // marker and the discarded zone event add 1 each, so 5 is raised.
  EXPECT_EQ(d.ignored, std::vector<uint32_t>{3 + 1 + 1});
  // Kept: the group-0 event of the buffered fixture, then the well-formed record and the
  // one whose body runs past the message, both with the id its trailer gave.
  ASSERT_EQ(d->BufferedEventList.Count(), 3);
  EXPECT_EQ(d->BufferedEventList.GetItems(0)->GroupID, 0);
  EXPECT_EQ(d->BufferedEventList.GetItems(1)->EventID, 51u);
  EXPECT_EQ(d->BufferedEventList.GetItems(2)->EventID, 51u);
}

TEST(SolvantaEvents, BufferedMessageOfTwoEventsRaisesOncePerRecord) {
  TDecoder d(2);
  EXPECT_EQ(d.Parse(*RangeRead(3, 700, 701, 2, Fixture("event_v2_buffered.bin"))), 0);
  // Each pair is the number of new events so far and the number in the list, so both grow by one
  // with each record of this message.
  EXPECT_EQ(d.buffered, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 2}}));
  ASSERT_EQ(d->BufferedEventList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const comm::TNXCustomEvent* e = d->BufferedEventList.GetItems(i);
    EXPECT_EQ(e->EventID, 700u + i);
    EXPECT_EQ(e->Bank, 3);
    EXPECT_TRUE(e->Buffered);
  }
  EXPECT_EQ(d->LatestEventID[3], 701);
  EXPECT_FALSE(d.ZoneHas(20, 1));
  EXPECT_TRUE(d.ignored.empty());
}

// A discarded buffered event still moves its bank's latest id on.
TEST(SolvantaEvents, DiscardedBufferedEventAdvancesItsBank) {
  TDecoder d(2);
  // Group 0 is the second record, id 701. The bank can reach 701 only through the discarded event
  // itself, as the kept one has id 700.
  d->EventDiscardedList.Add(0, 20);
  d.Parse(*RangeRead(3, 700, 701, 2, Fixture("event_v2_buffered.bin")));
  ASSERT_EQ(d->BufferedEventList.Count(), 1);
  EXPECT_EQ(d->LatestEventID[3], 701);
  EXPECT_EQ(d.ignored, std::vector<uint32_t>{1});
}

// A discarded buffered event still moves its bank on, and the records after it are read.
TEST(SolvantaEvents, DiscardedBufferedEventLetsParsingGoOn) {
  TDecoder d(2);
  // Here the first record, id 700, is the discarded one, so finding 701 in the list shows that
  // reading went on behind it.
  d->EventDiscardedList.Add(1, 20);
  d.Parse(*RangeRead(3, 700, 701, 2, Fixture("event_v2_buffered.bin")));
  ASSERT_EQ(d->BufferedEventList.Count(), 1);
  EXPECT_EQ(d->BufferedEventList.GetItems(0)->EventID, 701u);
}

// The trailer values carry over from record to record, not from message to message.
TEST(SolvantaEvents, TrailerValuesStartAgainWithEachMessage) {
  TDecoder d(2);
  // The trailer sets bank 2, id base 10, id offset 5 and time offset 7. The event id is base plus
  // offset, 10 + 5 = 15.
  d.ParseLive(V2Record(1, 0, P(1, {3, 0}), {0xA0, 2, 0xA1, 10, 0, 0, 0, 0xA2, 5, 0xA3, 7, 0, 0, 0}));
  d.ParseLive(V2Record(1, 0, P(1, {4, 0})));
  ASSERT_EQ(d->LiveEventList.Count(), 2);
  EXPECT_EQ(d.Live(0)->EventID, 15u);
  EXPECT_EQ(d.Live(0)->Bank, 2);
  EXPECT_EQ(d.Live(0)->TimeOffset, 7);
  // The second message has no trailer, so id, bank and time offset are all 0. Values left from the
  // first message would show here as 15, 2 and 7.
  EXPECT_EQ(d.Live(1)->EventID, 0u);
  EXPECT_EQ(d.Live(1)->Bank, 0);
  EXPECT_EQ(d.Live(1)->TimeOffset, 0);
}

TEST(SolvantaEvents, RisingLatestIdsGiveOneRetrieveNotificationPerBank) {
  TDecoder d(2, {0, 0, 100, 0, 0});
  d.ParseLive(Fixture("event_v2_rising_ids.bin"));
  const auto retrieves = d.Notifications<comm::TNXRetrieveMissingEventsNotifyMsg>();
  ASSERT_EQ(retrieves.size(), 1u);
  EXPECT_EQ(retrieves[0]->Bank, 2);
  // The notification spans the whole message: it starts at the id known before the message and
  // ends at the highest the panel told. Ten filed events still give one notification, not one for
  // each rise.
  EXPECT_EQ(retrieves[0]->LastEventID, 100);
  EXPECT_EQ(retrieves[0]->LastEventIDFromPanel, 110);
  EXPECT_EQ(d->LatestEventID[2], 110);
  EXPECT_EQ(d->LatestEventID[4], 0) << "bank 4 is read and ignored";
  EXPECT_EQ(d->LiveEventList.Count(), 10);
}

TEST(SolvantaEvents, ZoneBitmapOpensAndClosesUntamperedZones) {
  TDecoder d(2);
  // Discards the closing event of zone 131 only, so the zone itself still has to close.
  d->EventDiscardedList.Add(0, 131);
  // Zones 130 and 131 start open and have clear bits in the bitmap, so they must close. Zones 132
  // and 133 have their bits set but carry members 2 and 14, either of which keeps the bitmap from
  // opening them.
  d->ChangeZoneStatus({panel::TZoneStatus(1)}, 130, false, false);
  d->ChangeZoneStatus({panel::TZoneStatus(1)}, 131, false, false);
  d->ChangeZoneStatus({panel::TZoneStatus(2)}, 132, false, false);
  d->ChangeZoneStatus({panel::TZoneStatus(14)}, 133, false, false);
  Bytes bitmap(16, 0);
  // In sub-group 1 bit k stands for zone 129 + k: 0x01 is bit 0 and zone 129, 0x08 is bit 3 and
  // zone 132, 0x10 is bit 4 and zone 133.
  bitmap[0] = 0x01 | 0x08 | 0x10;  // zones 129, 132, 133
  d.ParseLive(V2Record(221, 1, P(89, bitmap)));
  EXPECT_TRUE(d.ZoneHas(129, 1));
  EXPECT_FALSE(d.ZoneHas(130, 1));
  EXPECT_FALSE(d.ZoneHas(131, 1));
  EXPECT_FALSE(d.ZoneHas(132, 1)) << "tampered";
  EXPECT_FALSE(d.ZoneHas(133, 1)) << "member 14";
  std::vector<std::pair<uint16_t, uint32_t>> filed;
  for (int i = 0; i < d->LiveEventList.Count(); ++i) filed.emplace_back(d.Live(i)->GroupID, d.Live(i)->ParamList().GetParamNumber(1));
  // Only zones whose state changed are filed, and they come in zone order. Zone 131 closed without
  // an event because it is discarded, and the zones that were already closed give nothing.
  EXPECT_EQ(filed, (std::vector<std::pair<uint16_t, uint32_t>>{{1, 129}, {0, 130}}));
  // Sub-group 2 reaches zones past 256; 384 is the last zone of the panel.
  TDecoder e(2);
  Bytes last(16, 0);
  // The top bit of the last byte is bit 127. Sub-group 2 starts at zone 257, so this is zone 257 +
  // 127 = 384.
  last[15] = 0x80;
  e.ParseLive(V2Record(221, 2, P(89, last)));
  EXPECT_TRUE(e.ZoneHas(384, 1));
}

// ---- effects by group ----

TEST(SolvantaEvents, ZoneGroupsChangeTheirMembers) {
  struct Case {
    uint8_t group, sub;
    std::vector<int> before, after;
  };
  // Members not listed for a group must survive it. Group 26 takes out 3, 6, 7 and 10, adds 12 and
  // leaves 1; group 27 takes out 7, 13 and 14 and leaves 2. Group 4 acts on sub-groups 26 and 27,
  // while 28 changes nothing.
  const Case cases[] = {
      {0, 0, {1}, {}},           {1, 0, {}, {1}},         {2, 0, {}, {2}},          {33, 0, {}, {2}},
      {3, 0, {}, {14}},          {4, 26, {}, {7}},        {4, 27, {7}, {}},         {4, 28, {7}, {7}},
      {8, 0, {}, {9}},           {23, 0, {}, {7}},        {56, 0, {}, {7}},         {24, 0, {}, {3}},
      {25, 0, {}, {13}},         {26, 0, {3, 6, 7, 10, 1}, {1, 12}}, {27, 0, {7, 13, 14, 2}, {2}},
      {32, 0, {}, {10}},         {34, 0, {2}, {}},        {41, 0, {}, {15}},        {42, 0, {}, {8}},
      {43, 0, {15}, {}},         {44, 0, {8}, {}},        {55, 0, {}, {6}},         {57, 0, {7}, {}},
  };
  for (const Case& c : cases) {
    TDecoder d(2);
    for (int m : c.before) d->ChangeZoneStatus({panel::TZoneStatus(m)}, 7, true, false);
    // Parameter 1 names zone 7 and parameter 77 names area 2, so one record can change both.
    d.ParseLive(V2Record(c.group, c.sub, P(1, {7, 0}) + P(77, {2})));
    std::vector<int> members;
    // Walks members 1 to 16 instead of asking for the expected ones, so a member added by mistake
    // shows up too.
    for (int m = 1; m <= 16; ++m)
      if (d.ZoneHas(7, m)) members.push_back(m);
    EXPECT_EQ(members, c.after) << int(c.group) << "/" << int(c.sub);
    // Groups 24 and 25 also put the area in alarm; for the other groups it must stay out of it.
    EXPECT_EQ(d.AreaHas(2, TPartitionStatus::ptInAlarm), c.group == 24 || c.group == 25) << int(c.group);
  }
}

TEST(SolvantaEvents, AreaGroupsChangeTheirMembers) {
  using T = TPartitionStatus;
  struct Case {
    uint8_t group, sub;
    std::vector<T> before, after;
    int events;
  };
  const Case cases[] = {
      {12, 0, {}, {T::ptArmed, T::ptArmedAutomatic}, 1},
      {12, 1, {}, {T::ptArmed, T::ptArmedWithQuillor}, 1},
      {12, 4, {}, {T::ptArmed, T::ptArmedStay}, 1},
      {12, 5, {}, {T::ptArmed, T::ptArmedInstant}, 1},
      {12, 8, {}, {T::ptArmed, T::ptArmedByVoice}, 1},
      {12, 9, {}, {}, 1},
      {4, 2, {}, {T::ptArmed, T::ptArmedInstant}, 1},
      {4, 3, {}, {T::ptArmed, T::ptArmedStay}, 1},
      {4, 4, {}, {T::ptArmed, T::ptArmedAway}, 1},
      {4, 5, {}, {T::ptArmed, T::ptArmedStayToFull}, 1},
      {9, 0, {T::ptArmedAway, T::ptInAlarm, T::ptReady}, {T::ptReady, T::ptArmed}, 1},
      {13, 0, {T::ptArmed, T::ptInExitDelay, T::ptReady}, {T::ptReady}, 1},
      {224, 0, {T::ptArmed, T::ptPoliceCodeAlarm}, {}, 1},
      {22, 2, {T::ptArmed, T::ptInAlarm, T::ptZoneBypassed, T::ptReady}, {T::ptReady}, 1},
      {22, 5, {T::ptArmed}, {T::ptArmed}, 1},
      {30, 0, {}, {T::ptInPanicAlarm}, 1},
      {30, 1, {}, {T::ptInPanicMedicalAlarm}, 1},
      {30, 2, {}, {T::ptInPanicFireAlarm}, 1},
      {30, 3, {}, {T::ptRecentlyClosedAlarm}, 1},
      {30, 4, {}, {T::ptPoliceCodeAlarm}, 1},
      // Group 98 is a notification test: a change made consumes the record.
      {98, 0, {T::ptAlarmInMemory, T::ptReady}, {T::ptReady}, 0},
  };
  for (const Case& c : cases) {
    TDecoder d(2);
    for (T m : c.before) d->ChangeAreaStatus({m}, 5, false);
    // Puts zone 8 in area 5, so that an event of the area can reach the zone's bypassed and
    // shutdown members, numbers 7 and 10 below.
    d->SetZoneAreaNo(5, 8);
    d->ChangeZoneStatus({panel::TZoneStatus::zsBypassed, panel::TZoneStatus::zsShutdown}, 8, true, false);
    d.ParseLive(V2Record(c.group, c.sub, P(77, {5})));
    std::vector<T> members;
    for (int m = 1; m < 65; ++m)
      if (d.AreaHas(5, T(m))) members.push_back(T(m));
    // The scan finds members in rising order, while the cases list them in any order, so the
    // expected ones are sorted before they are compared.
    std::vector<T> expected = c.after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected) << int(c.group) << "/" << int(c.sub);
    EXPECT_EQ(d->LiveEventList.Count(), c.events) << int(c.group);
    // Groups 13 to 22 also clear the bypassed and shutdown members of the area's zones. Group 22
    // with sub-group 5 does so although the area keeps its own members. Groups 9 and 224 disturb
    // the area but leave its zones alone.
    const bool cleared = c.group >= 13 && c.group <= 22;
    EXPECT_EQ(d.ZoneHas(8, 7), !cleared) << int(c.group);
    EXPECT_EQ(d.ZoneHas(8, 10), !cleared) << int(c.group);
  }
}

TEST(SolvantaEvents, DelayGroupsStartTheirDelayFromParameter24) {
  struct Case {
    uint8_t group;
    panel::TDelayStatus TMAreaStatus::*status;
    int32_t (TMAreaStatus::*delay)() const;
  };
  // Each group is paired with the status and delay it must change, as pointers to members, so one
  // loop body serves the three delays.
  const Case cases[] = {{209, &TMAreaStatus::FireDelayStatus, &TMAreaStatus::FireDelay},
                        {210, &TMAreaStatus::ExitDelayStatus, &TMAreaStatus::ExitDelay},
                        {212, &TMAreaStatus::EntryDelayStatus, &TMAreaStatus::EntryDelay}};
  for (const Case& c : cases) {
    TDecoder d(1);
    TMAreaStatus* area = d->Areas.Items(2);
    area->*c.status = panel::TDelayStatus(1);
    // The leading 0 is the single byte a version-1 live message has before its first record. The
    // area comes from the record header, number 3, which is index 2 in the list. Parameter 24 is
    // low byte first and gives 45.
    d.ParseLive(Bytes{0} + V1Record(c.group, 1, V1Param(24, {45, 0}), 3));
    EXPECT_EQ(area->*c.status, panel::TDelayStatus::eds_Begin) << int(c.group);
    EXPECT_EQ((area->*c.delay)(), 45) << int(c.group);
  }
}

TEST(SolvantaEvents, DoorGroupsChangeTheirDoor) {
  using D = TDoorStatus;
  struct Case {
    uint8_t group, sub;
    std::vector<D> before, after;
    int32_t unlockTimer;
  };
  // The last column is the unlock timer after the event. It stays at the preset 9 unless group 85
  // changes it: sub-group 8 takes the 30 of parameter 24 and sub-group 3 sets 0. Granting access
  // takes away the denied and locked members, and denying it takes away the granted one.
  const Case cases[] = {
      {80, 0, {}, {D::dsForceAlarm}, 9},
      {80, 1, {}, {D::dsLeftOpenAlarm}, 9},
      {81, 0, {D::dsForceAlarm, D::dsLeftOpenAlarm}, {D::dsLeftOpenAlarm}, 9},
      {81, 1, {D::dsForceAlarm, D::dsLeftOpenAlarm}, {D::dsForceAlarm}, 9},
      {82, 0, {}, {D::dsLeftOpenAlarm}, 9},
      {83, 0, {D::dsAccessDenied, D::dsLocked}, {D::dsAccessGranted}, 9},
      {84, 0, {D::dsLocked}, {D::dsAccessGranted}, 9},
      {85, 1, {D::dsLocked}, {D::dsRequestForExit}, 9},
      {85, 4, {D::dsAccessGranted, D::dsLocked}, {D::dsOnSchedule}, 9},
      {85, 8, {D::dsLocked}, {}, 30},
      {85, 3, {D::dsLocked}, {}, 0},
      {86, 0, {D::dsOnSchedule}, {D::dsLocked}, 9},
      {87, 0, {D::dsLocked}, {D::dsLocked}, 9},
      {89, 0, {D::dsAccessGranted}, {D::dsAccessDenied}, 9},
      {90, 0, {}, {D::dsDoorOpen}, 9},
      {91, 0, {D::dsDoorOpen}, {}, 9},
      {94, 0, {}, {D::dsLocked}, 9},
      {95, 0, {D::dsAccessGranted}, {D::dsAccessDenied, D::dsLocked}, 9},
  };
  for (const Case& c : cases) {
    TDecoder d(1);
    TMDoorStatus* door = d->Doors.Items(3);
    panel::TDoorsStatus before;
    for (D m : c.before) before.Include(m);
    door->SetDoorStatus(before);
    door->UnlockTimer = 9;
    // A known contact state, which has to survive each case, including groups 90 and 91 that set
    // and clear the door-open member.
    door->ContactStatus = panel::TDoorContactStatus::dcsOpen;
    // The version-1 header has no field for a sub-group, so it travels as parameter 0. Parameter 5
    // holds door 4, which is index 3.
    d.ParseLive(Bytes{0} + V1Record(c.group, 1, V1Param(0, {c.sub}) + V1Param(5, {4}) + V1Param(24, {30, 0})));
    panel::TDoorsStatus after;
    for (D m : c.after) after.Include(m);
    // Compares the whole set, so a member left over or added by mistake fails the case as surely
    // as a missing one.
    EXPECT_EQ(door->DoorStatus().Bits, after.Bits) << int(c.group) << "/" << int(c.sub);
    EXPECT_EQ(door->UnlockTimer, c.unlockTimer) << int(c.group) << "/" << int(c.sub);
    EXPECT_EQ(door->ContactStatus, panel::TDoorContactStatus::dcsOpen);
  }
}

TEST(SolvantaEvents, ModuleTroubleCodesAddAndRemoveTheirMember) {
  // The index is the trouble code, so the order matters: code 0 is the bus fault and code 17 the
  // overload failure.
  const TTroubleModule members[] = {
      TTroubleModule::trblBusFault,           TTroubleModule::trblModuleTamper,
      TTroubleModule::trblModuleROMCheckError, TTroubleModule::trblModuleTLM,
      TTroubleModule::trblModuleFailToCommunicate, TTroubleModule::trblModulePrinterFault,
      TTroubleModule::trblModuleACFail,       TTroubleModule::trblModuleBatteryFail,
      TTroubleModule::trblModuleSupplyOutputFail, TTroubleModule::trblLocalBusFailure,
      TTroubleModule::trblOverHeat,           TTroubleModule::trblPGMOutputFailure,
      TTroubleModule::trblBlownFuse,          TTroubleModule::trblModuleRFJam,
      TTroubleModule::trblModuleVbusFailure,  TTroubleModule::trblAntiMaskFailure,
      TTroubleModule::trblFPGAFailure,        TTroubleModule::trblOverloadFailure};
  for (uint8_t code = 0; code < 18; ++code) {
    TDecoder d(1);
    d.ParseLive(Bytes{0} + V1Record(38, 1, V1Param(0, {code}) + V1Param(27, {7, 0})));
    const TModuleStatus* module = d->Modules.GetModule(7);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->TroublesModule(), panel::TTroublesModule{members[code]}) << int(code);
    // Sent to the same decoder, so group 39 has to remove the very member that group 38 added a
    // moment ago.
    d.ParseLive(Bytes{0} + V1Record(39, 2, V1Param(0, {code}) + V1Param(27, {7, 0})));
    EXPECT_EQ(module->TroublesModule(), panel::TTroublesModule{}) << int(code);
  }
  TDecoder d(1);
  d.ParseLive(Bytes{0} + V1Record(38, 1, V1Param(0, {18}) + V1Param(27, {7, 0})));
  EXPECT_EQ(d->Modules.GetModule(7)->TroublesModule(), panel::TTroublesModule{}) << "an unknown code changes nothing";
  EXPECT_EQ(d->ModuleCount(), 511);
  // With module 7 in range, the unknown code 18 is answered with 1. Module numbers end at 511, so
  // 512 is refused with a range error even though code 0 is known.
  EXPECT_EQ(d->AddModuleTrouble(18, 7), 1);
  EXPECT_EQ(d->AddModuleTrouble(0, 512), E_MODULE_RANGE);
}

TEST(SolvantaEvents, ModulesComeAndGoAndIPPathsFollowTheirEvents) {
  TDecoder d(2);
  // Parameter 27 gives the bus address, 80 the module id and 26 the serial number, whose bytes are
  // written as hex in the order they come.
  d.ParseLive(V2Record(58, 0, P(27, {12, 0}) + P(80, {0x44, 0}) + P(26, {0xE0, 1, 2, 3})));
  const TModuleStatus* module = d->Modules.GetModule(12);
  ASSERT_TRUE(module);
  EXPECT_EQ(module->SerialNo, "E0010203");
  EXPECT_EQ(module->ModuleID, 0x44);
  EXPECT_TRUE(module->Status().Contains(panel::TModule_Status::msNew));
  // This record names the module by its id alone, so it relies on the id stored by the record
  // before.
  d.ParseLive(V2Record(59, 0, P(80, {0x44, 0})));
  // The whole set is compared, so the new mark must be gone once the module is missing.
  EXPECT_EQ(module->Status(), panel::TModulesStatus{panel::TModule_Status::msMissing});

  for (uint8_t sub = 0; sub < 3; ++sub) {
    d.ParseLive(V2Record(113, sub, P(74, {3})));
    // The sub-group is the number of the status member: 0, 1 and 2 each switch their own one, on
    // with group 113 and off with 114.
    EXPECT_TRUE(d->IPs.GetIP(3)->Status().Contains(panel::TIPStatus(sub)));
    d.ParseLive(V2Record(114, sub, P(74, {3})));
    EXPECT_FALSE(d->IPs.GetIP(3)->Status().Contains(panel::TIPStatus(sub)));
  }
  // Group 4 sub-groups 16 and 17: AUX of the panel itself.
  d.ParseLive(V2Record(4, 16, P(32, {2})));
  EXPECT_TRUE(d->AUXs.GetAUX(0, 2)->Status().Contains(panel::TAUXStatus::axOpen));
  d.ParseLive(V2Record(4, 17, P(32, {2})));
  EXPECT_FALSE(d->AUXs.GetAUX(0, 2)->Status().Contains(panel::TAUXStatus::axOpen));
}

// Receiver numbers come from the panel: the IP paths they make stop at the model's bound.
TEST(SolvantaEvents, IPPathsMadeByEventsStopAtTheBound) {
  // Version 1 is needed here: in version 2 parameter 74 has one data byte, so its numbers end at
  // 255.
  TDecoder d(1);
  Bytes message{0};
  for (uint32_t no = 0; no < kMaxItemsMadeOnDemand + 100; ++no) {
    const Bytes record =
        V1Record(113, no, V1Param(0, {0}) + V1Param(74, {static_cast<uint8_t>(no), static_cast<uint8_t>(no >> 8)}));
    // Appended in place, because the + helper would copy the growing message for each record.
    message.insert(message.end(), record.begin(), record.end());
  }
  d.ParseLive(message);
  EXPECT_EQ(d->IPs.Count(), kMaxItemsMadeOnDemand);
  // Reaching the bound stops only the making of further IP statuses; the events behind it are
  // filed as usual.
  EXPECT_EQ(d->LiveEventList.Count(), kMaxItemsMadeOnDemand + 100) << "the events are all filed";
}

TEST(SolvantaEvents, NotificationRecordsFileTheirNotification) {
  TDecoder d(2);
  auto module = std::make_unique<TModuleStatus>();
  module->BusAddress = 4;
  module->ModuleID = 0x21;
  module->SerialNo = "A0B0C0D0";
  // Kept before the ownership moves to the model, to read the module's progress after the parse.
  // The model's list must go on holding it.
  TModuleStatus* known = module.get();
  d->Modules.Add(std::move(module));
  int progress = 0, panelProgress = 0;
  d->OnModuleProgressChanged = [&](TMonitoring&, TModuleStatus&) { ++progress; };
  d->OnPanelProgressChanged = [&](TMonitoring&, TPanelWriteProgressionStatus&) { ++panelProgress; };
  // Sub-group 2 of group 107 reports on an area, 16 on a zone and 33 on a door. Group 104 reports
  // write progress for the module with the given id, or for the panel when the id is 0.
  const Bytes records = V2Record(107, 2, P(77, {3}) + P(61, {9})) + V2Record(107, 16, P(1, {44, 0}) + P(61, {8})) +
                        V2Record(107, 33, P(5, {6}) + P(61, {7})) + V2Record(105, 1, {}) +
                        V2Record(106, 1, P(80, {0x21, 0})) + V2Record(104, 2, P(80, {0x21, 0}) + P(57, {10, 0, 0, 0}) + P(58, {20, 0, 0, 0})) +
                        V2Record(104, 2, P(80, {0, 0}) + P(57, {1, 0, 0, 0}) + P(58, {2, 0, 0, 0})) +
                        V2Record(104, 4, P(80, {0x21, 0}) + P(57, {11, 0, 0, 0}) + P(58, {20, 0, 0, 0})) +
                        // Not applying: kept as events.
                        V2Record(107, 8, {}) + V2Record(105, 2, {}) + V2Record(106, 1, P(80, {0x22, 0})) +
                        V2Record(104, 4, P(80, {0x22, 0}));
  d.ParseLive(records);
  // Twelve records: five become notifications, three only move a progress, and the last four stay
  // events because their sub-group or module id matches nothing.
  EXPECT_EQ(d->LiveEventList.Count(), 4);
  const auto areas = d.Notifications<comm::TNXAreaControlErrorNotifyMsg>();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->AreaNo, 3u);
  // The sub-group is handed on as the control action, and parameter 61 as the error.
  EXPECT_EQ(areas[0]->CtrlAction, 2);
  EXPECT_EQ(areas[0]->CtrlError, 9);
  const auto zones = d.Notifications<comm::TNXZoneControlErrorNotifyMsg>();
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0]->ZoneNo, 44u);
  EXPECT_EQ(zones[0]->CtrlError, 8);
  const auto doors = d.Notifications<comm::TNXDoorControlErrorNotifyMsg>();
  ASSERT_EQ(doors.size(), 1u);
  EXPECT_EQ(doors[0]->DoorNo, 6u);
  EXPECT_EQ(doors[0]->CtrlAction, 33);
  const auto tests = d.Notifications<comm::TNXInstallerTestNotifyMsg>();
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_TRUE(tests[0]->Activated);
  const auto modes = d.Notifications<comm::TNXModuleSpecialModeNotifyMsg>();
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0]->SerialNo, "A0B0C0D0");
  EXPECT_TRUE(modes[0]->Locate);
  EXPECT_EQ(d.notices, 5);
  EXPECT_EQ(progress, 2);
  EXPECT_EQ(panelProgress, 1);
  // The later progress record replaces the 10 bytes sent by 11, and its sub-group 4 marks the
  // write as failed.
  EXPECT_EQ(known->BytesSent, 11);
  EXPECT_TRUE(known->ProgressionFailed);
  EXPECT_EQ(d->PanelWriteProgressionStatus.TobalBytesToSend, 2);
}

TEST(SolvantaEvents, ParameterKindsFollowTheirType) {
  TDecoder v1(1), v2(2);
  // Builds one parameter straight from its type and bytes, without a message around it, and checks
  // that the type is kept.
  const auto make = [](TDecoder& d, uint16_t type, const Bytes& data) {
    std::unique_ptr<comm::TNXCustomParam> param;
    EXPECT_TRUE(d->CreateEventParam(type, data, param, static_cast<uint32_t>(data.size())));
    EXPECT_EQ(param->ParamType, type);
    return param;
  };
  const auto number = [&](uint16_t type, const Bytes& data) {
    return comm::TNXParamList::GetParamNumber(make(v2, type, data).get());
  };
  EXPECT_EQ(number(1, {0x34, 0x12}), 0x1234u);
  EXPECT_EQ(number(8, {1, 2, 3, 4}), 0x04030201u);
  // The fourth and fifth bytes add 0xFF + 0x01 = 0x100 at weight 2^24, which is exactly 2^32 and
  // vanishes, so only the lower three bytes remain.
  EXPECT_EQ(number(36, {0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 0x00FFFFFFu) << "wraps at 2^32";
  EXPECT_EQ(number(156, {}), 0u);
  // Type 167 is the one whose kind depends on the protocol: a number in version 2, raw data in
  // version 1.
  EXPECT_TRUE(make(v2, 167, {5})->Is<comm::TNXParamNumber>());
  EXPECT_TRUE(make(v1, 167, {5})->Is<comm::TNXParamRawData>());
  for (uint16_t type : {2, 4, 6, 21, 25, 35, 42, 46, 48, 50, 67, 72})
    EXPECT_EQ(static_cast<comm::TNXParamString&>(*make(v2, type, {'A', 'b'})).Text, "Ab") << type;
  for (uint16_t type : {7, 12, 16, 18, 22, 26, 69})
    EXPECT_EQ(static_cast<comm::TNXParamSerialNo&>(*make(v2, type, {0x0A, 0xB0})).SerialNo, "0AB0") << type;
  for (uint16_t type : {59, 78, 82, 88, 90, 155, 157, 162, 164, 166, 168, 169, 255})
    EXPECT_TRUE(make(v2, type, {1})->Is<comm::TNXParamRawData>()) << type;
  // The first two bytes, high byte first, give 7, padded to three digits; the last two give 1 *
  // 256 + 2 = 258, padded to five. With only three bytes the text stays empty.
  EXPECT_EQ(static_cast<comm::TNXParamCardSerialNo&>(*make(v2, 11, {0, 7, 1, 2})).CardSerialNo, "007:00258");
  EXPECT_EQ(static_cast<comm::TNXParamCardSerialNo&>(*make(v2, 11, {0, 7, 1})).CardSerialNo, "");
  // The bytes are written from last to first, so 192, 168, 0, 10 reads 10.0.168.192.
  EXPECT_EQ(static_cast<comm::TNXParamString&>(*make(v2, 73, {192, 168, 0, 10})).Text, "10.0.168.192");
  // Second, minute, hour, day, month and year since 2000. 2024 is a leap year, so 29 February
  // stands; the same day in 2025 gives 0, unlike a record header, which falls back to a fixed
  // date.
  EXPECT_EQ(static_cast<comm::TNXParamDateTime&>(*make(v2, 53, {0, 0, 12, 29, 2, 24})).DateTime,
            Moment(2024, 2, 29, 12, 0, 0));
  EXPECT_EQ(static_cast<comm::TNXParamDateTime&>(*make(v2, 53, {0, 0, 12, 29, 2, 25})).DateTime, 0);
  // The first six bytes would make a valid date, but with eight bytes of data the value is 0.
  EXPECT_EQ(static_cast<comm::TNXParamDateTime&>(*make(v2, 37, {0, 0, 12, 1, 1, 25, 0, 0})).DateTime, 0);
}

TEST(SolvantaEvents, MessagesThatAreNotParsed) {
  TDecoder d(2);
  auto failed = Message(V2Record(1, 0, P(1, {3, 0})));
  // A message that carries a failure hands its code back from Parse, and its payload is left
  // unread.
  failed->ResultCode = foundation::E_FAIL;
  EXPECT_EQ(d.Parse(*failed), foundation::E_FAIL);
  EXPECT_EQ(d->LiveEventList.Count(), 0);
  TDecoder other(3);
  EXPECT_EQ(other.ParseLive(V2Record(1, 0, P(1, {3, 0}))), 1) << "no parser for that protocol";
  TDecoder v1(1);
  // A record of just the 24 header bytes is accepted, whereas a message without even its leading
  // byte fails.
  EXPECT_EQ(v1.ParseLive(Bytes{0} + V1Record(1, 1, {}) ), 1);
  EXPECT_EQ(v1.ParseLive(Bytes{}), foundation::E_FAIL);
}

}  // namespace solvanta_events_test
