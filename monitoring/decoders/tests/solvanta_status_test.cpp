// The Solvanta decoder as the link meets it: made by class name, fed the panel's status
// records, module lists, registered-module records and refresh results, and raising the
// model's hooks. Payloads come from tests/data (build_solvanta_status_fixtures.py) or are
// put together here from the record layouts.
#include "monitoring/decoders/hnp_monitoring_solvanta.h"

#include "netmsg/message_lists.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0025_messages.h"
#include "panel/items/pgm_event_catalogues.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace monitoring {

// The Solvanta decoder with a record of the records it was told were parsed, and a record
// type whose parse raises.
class TRecordingSolvanta : public THNPMonitoringSolvanta {
  NX_CLASS(TRecordingSolvanta, THNPMonitoringSolvanta)
 public:
  // Copies ParsingDataType while the job is still running, because Parse sets it back to 0 before
  // it returns. The cast is to a reference, so a message that is not a TNXPID0007_Message throws
  // std::bad_cast instead of being recorded as something else.
  void RecordParsed(const netmsg::TNXCustomMessage& Msg) override {
    const auto& read = dynamic_cast<const netmsg::TNXPID0007_Message&>(Msg);
    parsed.push_back({read.RecordType, read.RecordNoStart, ParsingDataType});
  }
  // Overrides the parse of record type 24 so that a test can make one record in the middle of a
  // batch fail. The other record types keep the decoder's own parsing.
  HRESULT ParseFastRefreshRecord(const netmsg::TNXPID0007_Message&) override {
    throw std::runtime_error("fast refresh raised");
  }
  struct Parsed {
    uint16_t type, number;
    uint32_t dataType;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of Parsed, so that order,
    // count and all three fields are checked in one step.
    bool operator==(const Parsed&) const = default;
  };
  std::vector<Parsed> parsed;
};
NX_DEFINE_CLASS(TRecordingSolvanta)

}  // namespace monitoring

namespace solvanta_status_test {
using namespace monitoring;
using panel::TDoorContactStatus;
using panel::TDoorStatus;
using panel::TModule_Status;
using panel::TPartitionStatus;
using panel::TSupplyStatus;
using panel::TSupplyType;
using panel::TTroubleModule;
using panel::TZoneStatus;
using Bytes = std::vector<uint8_t>;

// HRVS_TEST_DATA overrides the folder. Without it the path is relative to the working directory,
// so the tests must then be started where tests/data can be reached. An unreadable file throws
// with its name, since an empty payload could otherwise pass in the tests that expect no change.
Bytes Fixture(const std::string& name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(folder ? folder : "tests/data") + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + name);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lays out one record item: the id in two bytes, low byte first, then one length byte, then the
// data. Item(13, {0x05}) gives 0D 00 01 05. The length is cut to eight bits, so data must stay
// within 255 bytes; the longest item built here has 17.
Bytes Item(uint16_t id, const Bytes& data) {
  Bytes out{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(data.size())};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Joins items into one payload, as a record may carry several in a row. The left side is taken by
// value and extended, so a temporary can be moved in and a named vector stays unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Replaces the stream's content and rewinds it, so the decoder reads from the first byte. The
// write is skipped for empty input because data() of an empty vector may be null. Refilling a
// stream that was already parsed works too, which the macro test relies on.
void Fill(netmsg::TNXMemoryStream& stream, const Bytes& bytes) {
  stream.Clear();
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

// Builds a read message as if the panel had answered it: the type and number select the decoder's
// path and the item, and the payload goes into ResultSuccess.
std::unique_ptr<netmsg::TNXPID0007_ReadMessage> Read(uint16_t type, uint16_t number, const Bytes& payload) {
  auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
  read->RecordType = type;
  read->RecordNoStart = number;
  Fill(read->ResultSuccess, payload);
  return read;
}

struct TRecord {
  uint16_t type, number;
  Bytes payload;
};

// Adds the records in the order given and hands each message over to the batch, which then owns
// them. The order matters, since the tests compare hooks and RecordParsed calls in arrival order.
std::unique_ptr<netmsg::TNXBatchMessage> Batch(const std::vector<TRecord>& records) {
  auto batch = std::make_unique<netmsg::TNXBatchMessage>();
  for (const TRecord& r : records) batch->OutMsgList.Add(Read(r.type, r.number, r.payload));
  return batch;
}

// The RAM-status fixtures in batch order.
std::vector<TRecord> FixtureBatch() {
  // Each entry is record type, record number, payload. Keep the fast refresh and the cut zone as
  // the last two: RecordParsedForEveryRecordAndDataTypeReset removes them with two pop_back calls.
  return {{0, 3, Fixture("ram_zone3.bin")},     {0, 4, Fixture("ram_zone4.bin")},
          {1, 2, Fixture("ram_virtual_input2.bin")}, {2, 3, Fixture("ram_pgm3.bin")},
          {3, 1, Fixture("ram_type3.bin")},     {5, 2, Fixture("ram_door2.bin")},
          {10, 1, Fixture("ram_area1.bin")},    {14, 0, Fixture("ram_system.bin")},
          {15, 0, Fixture("ram_hardware.bin")}, {21, 7, Fixture("ram_module7.bin")},
          {24, 0, Fixture("ram_fast_refresh.bin")}, {0, 5, Fixture("ram_zone5_cut.bin")}};
}

// The static_cast is unchecked, so ClassName must name THNPMonitoringSolvanta or a class derived
// from it. A null result is returned before the cast, and release() hands ownership to the new
// pointer so the model is deleted once. Of the numbers, 173 comes back as PanelFamily and the
// first 2 as ComProtocol.
std::unique_ptr<THNPMonitoringSolvanta> MakeDecoder(const char* ClassName = "THNPMonitoringSolvanta") {
  std::unique_ptr<TMonitoring> model = CreateMonitoring(ClassName, 173, 2, 1, 2, 3);
  if (!model) return nullptr;
  return std::unique_ptr<THNPMonitoringSolvanta>(static_cast<THNPMonitoringSolvanta*>(model.release()));
}

// Parses a one-record batch as a RAM-status job.
void ParseRecord(THNPMonitoring& model, uint16_t type, uint16_t number, const Bytes& payload) {
  // A failed ASSERT_EQ returns from this helper only, so the calling test goes on. The temporary
  // batch lives until the end of the full expression, which keeps the raw pointer valid for the
  // whole Parse call.
  ASSERT_EQ(model.Parse(Batch({{type, number, payload}}).get(), 4), 0);
}

// Every hook the status paths raise, in arrival order, consecutive repeats folded.
struct THookLog {
  std::vector<std::string> lines;
  // Folds only neighbouring repeats: "zone 3", "zone 3", "zone 4" becomes two lines, while "zone
  // 3", "zone 4", "zone 3" stays three. A test can therefore check the order without depending on
  // how often one item is reported in a row.
  void Add(const std::string& line) {
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  }
  // The hooks capture this log by pointer, so it must stay alive and in place for as long as the
  // model can raise them. One log may be attached to several models, whose lines then run
  // together.
  void Attach(TMonitoring& m) {
    m.OnZoneStatusChanged = [this](TMonitoring&, uint32_t no, const panel::TZonesStatus&) {
      Add("zone " + std::to_string(no));
    };
    m.OnVirtualInputStatusChanged = [this](TMonitoring&, uint32_t no, panel::TVirtualInputsStatus) {
      Add("virtual input " + std::to_string(no));
    };
    m.OnPGMStatusChanged = [this](TMonitoring& mm, int32_t index, panel::TPGMsStatus) {
      // This hook passes a list index, not a PGM number, so the number is looked up in the model
      // that raised it.
      Add("PGM " + std::to_string(mm.PGMs.Items(index)->No));
    };
    m.OnDoorStatusChanged = [this](TMonitoring&, uint32_t no, panel::TDoorsStatus) {
      Add("door " + std::to_string(no));
    };
    m.OnAreaStatusChanged = [this](TMonitoring&, uint32_t no, const panel::TPartitionsStatus&) {
      Add("area " + std::to_string(no));
    };
    m.OnGlobalSystemTroublesGroupChanged = [this](TMonitoring&, panel::TTroublesGroup) { Add("trouble groups"); };
    m.OnGlobalSystemTroublesSystemChanged = [this](TMonitoring&, panel::TTroublesSystem) { Add("system troubles"); };
    m.OnGlobalSystemTroublesDialerChanged = [this](TMonitoring&, panel::TTroublesDialer) { Add("dialer troubles"); };
    m.OnGlobalSystemTroublesModuleChanged = [this](TMonitoring&, const panel::TTroublesModule&) {
      Add("module troubles");
    };
    m.OnGlobalSystemTroublesBusChanged = [this](TMonitoring&, panel::TTroublesBus) { Add("bus troubles"); };
    m.OnAUXStatusChanged = [this](TMonitoring& mm, int32_t index, panel::TAUXsStatus) {
      const TMAUXStatus* aux = mm.AUXs.Items(index);
      // Written as bus address, slash, number, because AUX numbers repeat from one bus address to
      // the next: "AUX 0/1" and "AUX 7/1" are different items.
      Add("AUX " + std::to_string(aux->BusAddress) + "/" + std::to_string(aux->No));
    };
    m.OnSupplyStatusChanged = [this](TMonitoring&, TSupplyType t) { Add("supply " + std::to_string(int(t))); };
    m.OnModuleStatusChanged = [this](TMonitoring&, TModuleStatus& s) { Add("module " + std::to_string(s.BusAddress)); };
  }
};

TEST(SolvantaDecoder, MadeByNameAndSizedForTheFamily) {
  auto model = MakeDecoder();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->ZoneCount(), 384);
  EXPECT_EQ(model->VirtualInputCount(), 64);
  EXPECT_EQ(model->PGMCount(), 5);
  EXPECT_EQ(model->DoorCount(), 64);
  EXPECT_EQ(model->AreaCount(), 32);
  // The statuses made at the start are for bus addresses 1 to 511. Address 0 is not among them and
  // gets one only when a record asks for it, as ModuleIdentityByLength shows.
  EXPECT_EQ(model->ModuleCount(), 511);
  ASSERT_EQ(model->SupplyCount(), 4);
  const TSupplyType types[] = {TSupplyType::ssAC, TSupplyType::ssDC, TSupplyType::ssBattery, TSupplyType::ssAux};
  // The position in the list is checked as well as the presence, so these four types must stay in
  // this order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model->Supplies.Items(i)->SupplyType, types[i]);
  EXPECT_EQ(model->PanelFamily, 173);
  EXPECT_EQ(model->ComProtocol, 2);
}

// The base decoder changes nothing; a catalogue entry that a decoder does not implement is
// an error when called, while the decoder's own paths never call one.
TEST(SolvantaDecoder, BaseAnswersNotHandledAndUnimplementedEntriesRaise) {
  std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoring", 173, 2, 1, 2, 3);
  ASSERT_TRUE(made);
  auto& base = static_cast<THNPMonitoring&>(*made);
  THookLog hooks;
  hooks.Attach(base);
  auto batch = Batch(FixtureBatch());
  auto list = std::make_unique<netmsg::TNXPID000D_GetListMessage>();
  Fill(list->Data, Fixture("module_list.bin"));
  netmsg::TNXPID0003_Message event;
  // Data types with a meaning for the Solvanta decoder (2, 4 and 32) are mixed with others, and
  // the messages are ones it would act on. The base must answer 1, not handled, for each pairing.
  for (uint32_t type : {0u, 2u, 4u, 32u, 99u}) {
    EXPECT_EQ(base.Parse(batch.get(), type), 1) << type;
    EXPECT_EQ(base.Parse(list.get(), type), 1) << type;
    EXPECT_EQ(base.Parse(&event, type), 1) << type;
  }
  // Counts are not negative, so a sum of 0 means that each of the four lists is empty.
  EXPECT_EQ(base.ZoneCount() + base.ModuleCount() + base.PGMs.Count() + base.AUXs.Count(), 0);
  EXPECT_TRUE(hooks.lines.empty());
  EXPECT_THROW(base.RecordParsed(*batch), panel::EAbstractError);
  EXPECT_THROW(base.SetZoneAreaNo(1, 1), panel::EAbstractError);

  auto solvanta = MakeDecoder();
  comm::TNXCustomEvent zoneEvent;
  EXPECT_THROW(solvanta->IsDuplicateEvent(zoneEvent), panel::EAbstractError);
  EXPECT_THROW(solvanta->SetModuleWriteProgress(zoneEvent), panel::EAbstractError);
  // Unlike the two entries above, the spare operations have an implementation, so they answer with
  // a fixed result and do not raise.
  EXPECT_EQ(solvanta->SpareOperationA(), foundation::E_FAIL);
  EXPECT_EQ(solvanta->SpareOperationB(), 1);
  // An event message without records files nothing and changes nothing.
  hooks.Attach(*solvanta);
  // Job type 7 with a record-less event is a failure, while a null message is merely not handled
  // and answers 1. Neither may add to LiveEventList or raise a hook.
  EXPECT_EQ(solvanta->Parse(&event, 7), foundation::E_FAIL);
  EXPECT_EQ(solvanta->LiveEventList.Count(), 0);
  EXPECT_EQ(solvanta->Parse(nullptr, 4), 1);
  EXPECT_TRUE(hooks.lines.empty());
}

// Runs a full batch through one Parse call and then reads the model back. The mapping tests
// further down take the same records apart flag by flag, so a failure here alone points at the
// fixtures or at how records affect one another.
TEST(SolvantaDecoder, RamStatusBatchSetsTheStatesInRecordOrder) {
  auto model = MakeDecoder();
  THookLog hooks;
  hooks.Attach(*model);
  ASSERT_EQ(model->Parse(Batch(FixtureBatch()).get(), 4), 0);
  EXPECT_EQ(model->ParsingDataType, 0u);

  const std::vector<std::string> order = {
      "zone 3", "zone 4", "virtual input 2", "PGM 3", "door 2", "area 1", "trouble groups", "system troubles",
      "dialer troubles", "module troubles", "bus troubles", "AUX 0/1", "supply 0", "supply 1", "supply 2",
      "supply 3", "module 7", "AUX 7/1", "AUX 7/3"};
  // The type 3 record adds no line of its own between "PGM 3" and "door 2", and the cut zone 5
  // leaves no trace at the end. Of the eight AUX outputs of module 7 only 1 and 3 appear, because
  // the others do not change.
  EXPECT_EQ(hooks.lines, order);

  // Items takes a 0-based index while records and hooks count from 1, so zone 3 is Items(2).
  const auto zone = [&](int no) { return model->Zones.Items(no - 1); };
  const auto has = [](const TMZoneStatus* z, int member) { return z->ZoneStatus().Contains(TZoneStatus(member)); };
  EXPECT_EQ(zone(3)->AreaNo, 5u);
  // By the table in ZoneFlagsMapToMembers, members 2 and 15 are flags 0 and 2 of item 13 (0x05),
  // and the other eight are flags 0 to 7 of item 17 (0xFF). Member 16 would need flag 8, so it
  // must stay out.
  for (int m : {2, 15, 8, 9, 10, 7, 6, 4, 3, 12}) EXPECT_TRUE(has(zone(3), m)) << m;
  for (int m : {1, 11, 16}) EXPECT_FALSE(has(zone(3), m)) << m;
  EXPECT_TRUE(zone(3)->RamStatus);
  EXPECT_EQ(zone(4)->AreaNo, 7u);
  // The opposite pattern to zone 3: members 1 and 11 are flags 1 and 3 of item 13 (0x0A), and 8,
  // 12 and 16 are flags 0, 7 and 8 of item 17.
  for (int m : {1, 11, 8, 12, 16}) EXPECT_TRUE(has(zone(4), m)) << m;
  for (int m : {2, 15, 9, 10, 7, 6, 4, 3}) EXPECT_FALSE(has(zone(4), m)) << m;
  EXPECT_EQ(zone(5)->ZoneStatus(), TMZoneStatus().ZoneStatus()) << "a cut item changes nothing";
  // RamStatus is set even by a record that changes no member, so false here shows that the cut
  // record stored nothing at all.
  EXPECT_FALSE(zone(5)->RamStatus);

  EXPECT_TRUE(model->VirtualInputs.Items(1)->VirtualInputStatus().Contains(panel::TVirtualInputStatus::viOpen));
  ASSERT_TRUE(model->PGMs.GetPGM(0, 3));
  EXPECT_TRUE(model->PGMs.GetPGM(0, 3)->Status().Contains(panel::TPGMStatus::pgOpen));

  const TMDoorStatus* door = model->Doors.Items(1);
  // The set and the two contact fields come from the same item. Contact bits of 3 give dcsTampered
  // and also add dsTampered to the set, while REX bits of 0 read as dcsShort. dsLocked is absent,
  // which requires bit 0x80 in the first byte.
  EXPECT_EQ(door->DoorStatus(), (panel::TDoorsStatus{TDoorStatus::dsAccessGranted, TDoorStatus::dsTampered}));
  EXPECT_EQ(door->ContactStatus, TDoorContactStatus::dcsTampered);
  EXPECT_EQ(door->REXStatus, TDoorContactStatus::dcsShort);

  // ptNone is present beside the real members: the area parse puts it in whatever the flags say,
  // so comparisons of a whole set must include it.
  EXPECT_EQ(model->Areas.Items(0)->PartitionStatus(),
            (panel::TPartitionsStatus{TPartitionStatus::ptNone, TPartitionStatus::ptArmed, TPartitionStatus::ptReady,
                                      TPartitionStatus::ptInPanicAlarm}));

  const TMGlobalSystemStatus& global = model->GlobalSystemStatus;
  EXPECT_EQ(global.TroublesGroup(), panel::TTroublesGroup{panel::TTroubleGroup::trblSystem});
  EXPECT_EQ(global.TroublesSystem(),
            (panel::TTroublesSystem{panel::TTroubleSystem::trblACFail, panel::TTroubleSystem::trblRamCheckError,
                                    panel::TTroubleSystem::trblBattTrouble}));
  EXPECT_EQ(global.TroublesDialer(),
            (panel::TTroublesDialer{panel::TTroubleDialer::trblTLM, panel::TTroubleDialer::trblPC}));
  EXPECT_EQ(global.TroublesModule(),
            (panel::TTroublesModule{TTroubleModule::trblModuleTamper, TTroubleModule::trblLocalBusFailure,
                                    TTroubleModule::trblModuleRAMCheckError}));
  EXPECT_EQ(global.TroublesBus(),
            (panel::TTroublesBus{panel::TTroubleBus::trblMissingKeypad, panel::TTroubleBus::trblMissingModule,
                                 panel::TTroubleBus::trblRS485Power, panel::TTroubleBus::trblGlobalBusFailure,
                                 panel::TTroubleBus::trblTooManyModuleOnBus,
                                 panel::TTroubleBus::trblBusModuleMisunderstand}));
  // Bus address 0 stands for the panel itself, so this is a different AUX from the ones of module
  // 7 checked at the end.
  ASSERT_TRUE(model->AUXs.GetAUX(0, 1));
  EXPECT_TRUE(model->AUXs.GetAUX(0, 1)->Status().Contains(panel::TAUXStatus::axOpen));

  // The values sit on grade edges: AC at 11.0 is the lowest warning and battery at 10.79 the
  // highest critical, as SupplyGrades spells out. AUX is not graded and keeps ssOK.
  struct Supply {
    TSupplyType type;
    float value;
    TSupplyStatus status;
  } supplies[] = {{TSupplyType::ssAC, 11.0f, TSupplyStatus::ssWarning},
                  {TSupplyType::ssDC, 16.2f, TSupplyStatus::ssOK},
                  {TSupplyType::ssBattery, 10.79f, TSupplyStatus::ssCritical},
                  {TSupplyType::ssAux, 12.34f, TSupplyStatus::ssOK}};
  for (const Supply& s : supplies) {
    const TMSupplyStatus* item = model->Supplies.GetSupply(s.type);
    EXPECT_FLOAT_EQ(item->SupplyValue(), s.value) << int(s.type);
    EXPECT_EQ(item->SupplyStatus, s.status) << int(s.type);
  }

  const TModuleStatus* module = model->Modules.GetModule(7);
  ASSERT_TRUE(module);
  EXPECT_EQ(module->SerialNo, "1A2B3C4D");
  EXPECT_EQ(module->HardwareVersion, 1u);
  EXPECT_EQ(module->ModuleBuild, 5u);
  EXPECT_EQ(module->BootBuild, 8u);
  EXPECT_EQ(module->Processor2SubRevision, 11u);
  EXPECT_EQ(module->ModuleLabel, "Keypad Hall");
  EXPECT_EQ(module->ModuleLocation, "Entrance");
  EXPECT_EQ(module->TroublesModule(), panel::TTroublesModule{TTroubleModule::trblModuleTamper});
  EXPECT_EQ(module->Status(), (panel::TModulesStatus{TModule_Status::msOK, TModule_Status::msNew}));
  EXPECT_DOUBLE_EQ(module->ModuleVoltage, 2.0);
  EXPECT_EQ(module->ModuleID, 0x0102);
  // All eight AUX items must exist once the batch is parsed, not only the open ones. Numbers 1 and
  // 3 open correspond to a flag byte of 0x05.
  for (uint32_t no = 1; no <= 8; ++no) {
    ASSERT_TRUE(model->AUXs.GetAUX(7, no)) << no;
    EXPECT_EQ(model->AUXs.GetAUX(7, no)->Status().Contains(panel::TAUXStatus::axOpen), no == 1 || no == 3) << no;
  }
}

// Every record of a batch reaches RecordParsed in order (a module record a second time from
// its own parse), with the job's data type; a record whose parse raises leaves what was
// applied, answers 1 and the data type goes back to 0.
TEST(SolvantaDecoder, RecordParsedForEveryRecordAndDataTypeReset) {
  // MakeDecoder asks for the class by its name, so it has to be registered before that call.
  netmsg::RegisterClass(TRecordingSolvanta::StaticClassInfo());
  auto model = MakeDecoder("TRecordingSolvanta");
  auto& recording = static_cast<TRecordingSolvanta&>(*model);
  std::vector<TRecord> records = FixtureBatch();
  records.pop_back();  // the cut zone
  records.pop_back();  // the fast refresh, which raises here
  ASSERT_EQ(model->Parse(Batch(records).get(), 4), 0);
  using P = TRecordingSolvanta::Parsed;
  const std::vector<P> want = {{0, 3, 4},  {0, 4, 4},  {1, 2, 4},  {2, 3, 4},  {3, 1, 4}, {5, 2, 4},
                               {10, 1, 4}, {14, 0, 4}, {15, 0, 4}, {21, 7, 4}, {21, 7, 4}};
  EXPECT_EQ(recording.parsed, want);

  // The middle record raises, which splits the batch: zone 9 keeps area 4 from the record before
  // it, and zone 10 stays at area 0 because the record after it is not reached. Item 2 of a zone
  // record carries the area number.
  EXPECT_EQ(model->Parse(Batch({{0, 9, Item(2, {4})}, {24, 0, {}}, {0, 10, Item(2, {6})}}).get(), 4), 1);
  EXPECT_EQ(model->ParsingDataType, 0u);
  EXPECT_EQ(model->Zones.Items(8)->AreaNo, 4u);
  EXPECT_EQ(model->Zones.Items(9)->AreaNo, 0u);
}

TEST(SolvantaDecoder, ZoneFlagsMapToMembers) {
  // One row per flag: the item id, the flag number counted from bit 0 of the first data byte, and
  // the TZoneStatus ordinal it controls. The ordinals do not follow the flag order, so a new flag
  // needs its own row.
  struct Flag {
    uint16_t item;
    size_t flag;
    int member;
  } flags[] = {{13, 0, 2}, {13, 1, 1}, {13, 2, 15}, {13, 3, 11}, {17, 0, 8},  {17, 1, 9},  {17, 2, 10},
               {17, 3, 7}, {17, 4, 6}, {17, 5, 4},  {17, 6, 3},  {17, 7, 12}, {17, 8, 16}};
  auto model = MakeDecoder();
  for (const Flag& f : flags) {
    Bytes data(2, 0);
    // Flag 8 falls in the second byte: 8 / 8 = 1 and 8 % 8 = 0, giving data {0x00, 0x01}. Two
    // bytes are sent for both items so that this flag has room.
    data[f.flag / 8] = static_cast<uint8_t>(1u << (f.flag % 8));
    ParseRecord(*model, 0, 1, Item(f.item, data));
    // Checks that the flag sets its own member and none of the others that the same item controls.
    // Rows of the other item are skipped, since that item was not in the record.
    for (const Flag& other : flags) {
      if (other.item != f.item) continue;
      EXPECT_EQ(model->Zones.Items(0)->ZoneStatus().Contains(TZoneStatus(other.member)), other.member == f.member)
          << f.item << "/" << f.flag << " member " << other.member;
    }
    // An all-clear item must take the member out again. Zone flags mirror the panel in both
    // directions, unlike module trouble flags, which only add.
    ParseRecord(*model, 0, 1, Item(f.item, Bytes(2, 0)));
    EXPECT_FALSE(model->Zones.Items(0)->ZoneStatus().Contains(TZoneStatus(f.member))) << f.item << "/" << f.flag;
  }
  // Flag 8 of a one-byte item 17 reads clear; a two-byte item sets it.
  ParseRecord(*model, 0, 1, Item(17, {0x00, 0x01}));
  EXPECT_TRUE(model->Zones.Items(0)->ZoneStatus().Contains(TZoneStatus(16)));
  ParseRecord(*model, 0, 1, Item(17, {0x00}));
  EXPECT_FALSE(model->Zones.Items(0)->ZoneStatus().Contains(TZoneStatus(16)));
  // Item 13 = 0x05 adds 2 and 15, removes 1 and 11, from memory.
  ParseRecord(*model, 0, 2, Item(13, {0x0A}));
  // The record before left members 1 and 11 set (0x0A is flags 1 and 3). Now flags 0 and 2 are set
  // and 1 and 3 clear, so one item has to add two members and remove two.
  ParseRecord(*model, 0, 2, Item(13, {0x05}));
  const panel::TZonesStatus& z = model->Zones.Items(1)->ZoneStatus();
  EXPECT_TRUE(z.Contains(TZoneStatus(2)) && z.Contains(TZoneStatus(15)));
  EXPECT_FALSE(z.Contains(TZoneStatus(1)) || z.Contains(TZoneStatus(11)));
  EXPECT_TRUE(model->Zones.Items(1)->RamStatus);
}

TEST(SolvantaDecoder, AreaFlagsMapToMembers) {
  // The array index is the flag number, counted through the four bytes from the lowest bit of the
  // first. Reordering the entries changes what the test demands.
  const TPartitionStatus members[31] = {
      TPartitionStatus::ptArmed, TPartitionStatus::ptArmedAway, TPartitionStatus::ptArmedStay,
      TPartitionStatus::ptArmedInstant, TPartitionStatus::ptInAlarm, TPartitionStatus::ptSilentAlarm,
      TPartitionStatus::ptAudibleAlarm, TPartitionStatus::ptFireAlarm, TPartitionStatus::ptReady,
      TPartitionStatus::ptInExitDelay, TPartitionStatus::ptInEntryDelay, TPartitionStatus::ptInTrouble,
      TPartitionStatus::ptZoneInMemory, TPartitionStatus::ptZoneBypassed, TPartitionStatus::ptInProgramming,
      TPartitionStatus::ptLockout, TPartitionStatus::ptInDuoZoneDelay, TPartitionStatus::ptInFireDelay,
      TPartitionStatus::ptInAutoArm, TPartitionStatus::ptArmedByVoice, TPartitionStatus::ptZoneTampered,
      TPartitionStatus::ptZoneLowBattery, TPartitionStatus::ptZoneFireLoop, TPartitionStatus::ptZoneSupervision,
      TPartitionStatus::ptCancelAlarmReportingOnDisarming, TPartitionStatus::ptRecentlyClosedAlarm,
      TPartitionStatus::ptArmedAutoStay, TPartitionStatus::ptArmedWithRemote,
      TPartitionStatus::ptFollowBecomeDelayWhenBypassed, TPartitionStatus::ptPoliceCodeDelay,
      TPartitionStatus::ptInPanicAlarm};
  auto model = MakeDecoder();
  for (size_t k = 0; k < 31; ++k) {
    Bytes data(4, 0);
    data[k / 8] = static_cast<uint8_t>(1u << (k % 8));
    // Area 32 is the last valid one. The same model is used for all flags, so the exact comparison
    // also proves that each record replaces the set: after flag 0 comes flag 1, and ptArmed must
    // be gone. Flag 30 is byte 3, value 0x40.
    ParseRecord(*model, 10, 32, Item(5, data));
    EXPECT_EQ(model->Areas.Items(31)->PartitionStatus(),
              (panel::TPartitionsStatus{TPartitionStatus::ptNone, members[k]}))
        << k;
  }
  // Fewer than 4 bytes change nothing.
  ParseRecord(*model, 10, 32, Item(5, {0xFF, 0xFF, 0xFF}));
  // The set still holds members[30] from the last pass of the loop. An item of three bytes is
  // ignored whole; its 0xFF bytes are not applied in part.
  EXPECT_EQ(model->Areas.Items(31)->PartitionStatus(),
            (panel::TPartitionsStatus{TPartitionStatus::ptNone, members[30]}));
}

TEST(SolvantaDecoder, SystemFlagsMapToTroubles) {
  using G = panel::TTroubleGroup;
  using S = panel::TTroubleSystem;
  using D = panel::TTroubleDialer;
  using B = panel::TTroubleBus;
  // The predicate is stored with the flag because the five trouble sets have different types and
  // could not share one expected-value field.
  struct Flag {
    size_t byte;
    unsigned bit;
    std::function<bool(const TMGlobalSystemStatus&)> has;
  };
  // Exactly that member in its set.
  const auto group = [](G m) {
    // The member is captured by value, since the returned lambda is called long after the
    // parameter is gone.
    return [m](const TMGlobalSystemStatus& g) { return g.TroublesGroup() == panel::TTroublesGroup{m}; };
  };
  const auto system = [](S m) {
    return [m](const TMGlobalSystemStatus& g) { return g.TroublesSystem() == panel::TTroublesSystem{m}; };
  };
  const auto dialer = [](D m) {
    return [m](const TMGlobalSystemStatus& g) { return g.TroublesDialer() == panel::TTroublesDialer{m}; };
  };
  const auto module = [](TTroubleModule m) {
    return [m](const TMGlobalSystemStatus& g) { return g.TroublesModule() == panel::TTroublesModule{m}; };
  };
  const auto bus = [](B m) {
    return [m](const TMGlobalSystemStatus& g) { return g.TroublesBus() == panel::TTroublesBus{m}; };
  };
  // Byte 0 holds the groups, byte 1 the system troubles, byte 5 the dialer ones, bytes 9 to 11 the
  // module ones and byte 13 the bus ones. The module flags tried here are numbered as in a
  // module's own state item: byte 10 bit 6 is flag (10 - 9) * 8 + 6 = 14, trblTooCold in both.
  const Flag flags[] = {
      {0, 0, group(G::trblSystem)}, {0, 1, group(G::trblDialer)}, {0, 2, group(G::trblModule)},
      {0, 3, group(G::trblBus)}, {0, 4, group(G::trblZoneTamper)}, {0, 5, group(G::trblZoneLowBattery)},
      {0, 6, group(G::trblZoneFault)}, {0, 7, group(G::trblTimerLoss)},
      {1, 0, system(S::trblACFail)}, {1, 1, system(S::trblBatteryFail)}, {1, 2, system(S::trblAuxFail)},
      {1, 3, system(S::trblBellCurrentLimit)}, {1, 4, system(S::trblBellDisconnected)},
      {1, 5, system(S::trblROMCheckError)}, {1, 6, system(S::trblRamCheckError)}, {1, 7, system(S::trblBattTrouble)},
      {5, 0, dialer(D::trblTLM)}, {5, 1, dialer(D::trblCentralStation1)}, {5, 2, dialer(D::trblCentralStation2)},
      {5, 3, dialer(D::trblCentralStation3)}, {5, 4, dialer(D::trblCentralStation4)}, {5, 5, dialer(D::trblPC)},
      {9, 0, module(TTroubleModule::trblModuleTamper)}, {9, 5, module(TTroubleModule::trblModuleACFail)},
      {10, 0, module(TTroubleModule::trblLocalBusFailure)}, {10, 6, module(TTroubleModule::trblTooCold)},
      {11, 1, module(TTroubleModule::trblModuleRAMCheckError)},
      {13, 0, bus(B::trblMissingKeypad)}, {13, 1, bus(B::trblMissingModule)}, {13, 4, bus(B::trblRS485Power)},
      {13, 5, bus(B::trblGlobalBusFailure)}, {13, 6, bus(B::trblTooManyModuleOnBus)},
      {13, 7, bus(B::trblBusModuleMisunderstand)}};
  for (const Flag& f : flags) {
    auto model = MakeDecoder();
    // Item 13 must have at least 17 bytes to be read, although the highest flag tried is in byte
    // 13. With 16 bytes the whole item is dropped, as the end of the test shows.
    Bytes data(17, 0);
    data[f.byte] = static_cast<uint8_t>(1u << f.bit);
    ParseRecord(*model, 14, 0, Item(13, data));
    EXPECT_TRUE(f.has(model->GlobalSystemStatus)) << f.byte << "." << f.bit;
    // For the system record a clear flag does remove its trouble, so an all-zero item has to leave
    // the five sets empty.
    ParseRecord(*model, 14, 0, Item(13, Bytes(17, 0)));
    const TMGlobalSystemStatus& g = model->GlobalSystemStatus;
    EXPECT_TRUE(g.TroublesGroup().Empty() && g.TroublesSystem().Empty() && g.TroublesDialer().Empty() &&
                g.TroublesModule().Empty() && g.TroublesBus().Empty())
        << f.byte << "." << f.bit;
  }
  auto model = MakeDecoder();
  ParseRecord(*model, 14, 0, Item(13, Bytes(16, 0xFF)));
  EXPECT_TRUE(model->GlobalSystemStatus.TroublesGroup().Empty()) << "an item of 16 bytes changes nothing";
}

TEST(SolvantaDecoder, ModuleStateFlagsMapToTroublesAndStatus) {
  // The array index is the flag number in bytes 0 to 2 of item 3, lowest bit first. trblBusFault
  // is not in this list because it comes from the state in byte 4.
  const TTroubleModule troubles[18] = {
      TTroubleModule::trblModuleTamper, TTroubleModule::trblModuleROMCheckError, TTroubleModule::trblModuleTLM,
      TTroubleModule::trblModuleFailToCommunicate, TTroubleModule::trblModulePrinterFault,
      TTroubleModule::trblModuleACFail, TTroubleModule::trblModuleBatteryFail,
      TTroubleModule::trblModuleSupplyOutputFail, TTroubleModule::trblLocalBusFailure, TTroubleModule::trblOverHeat,
      TTroubleModule::trblPGMOutputFailure, TTroubleModule::trblBlownFuse, TTroubleModule::trblModuleRFJam,
      TTroubleModule::trblModuleVbusFailure, TTroubleModule::trblTooCold, TTroubleModule::trblX10Failure,
      TTroubleModule::trblOverloadFailure, TTroubleModule::trblModuleRAMCheckError};
  for (size_t k = 0; k < 18; ++k) {
    // A new decoder for each flag is needed because module troubles add up: on a shared one, flag
    // 1 would be found together with flag 0.
    auto model = MakeDecoder();
    // Byte 4 is 0x01 so that the module counts as present. With 0x03 it would be missing and
    // trblBusFault would join the set, breaking the exact comparison. The highest flag, 17, lands
    // in byte 2, so byte 4 is never overwritten.
    Bytes state = {0, 0, 0, 0, 0x01, 0, 0};
    state[k / 8] = static_cast<uint8_t>(1u << (k % 8));
    ParseRecord(*model, 21, 9, Item(3, state));
    EXPECT_EQ(model->Modules.GetModule(9)->TroublesModule(), panel::TTroublesModule{troubles[k]}) << k;
    // A clear flag removes nothing.
    ParseRecord(*model, 21, 9, Item(3, {0, 0, 0, 0, 0x01, 0, 0}));
    EXPECT_EQ(model->Modules.GetModule(9)->TroublesModule(), panel::TTroublesModule{troubles[k]}) << k;
  }

  // Byte 4 decides the basic state: 0x00 is not assigned, 0x01 is OK and 0x03 is missing. Its top
  // two bits form the voltage with bit 7 as the low one: 0x80 gives 1, 0x40 gives 2 and 0xC0 gives
  // 3.
  struct State {
    Bytes data;
    panel::TModulesStatus status;
    bool busFault;
    double voltage;
  } states[] = {
      {{0, 0, 0, 0, 0x00, 0, 0}, {TModule_Status::msNotAssigned}, false, 0},
      {{0, 0, 0, 0, 0x01, 0, 0}, {TModule_Status::msOK}, false, 0},
      {{0, 0, 0, 0, 0x03, 0, 0}, {TModule_Status::msMissing}, true, 0},
      {{0, 0, 0, 0, 0x01 | 0x08 | 0x10 | 0x20 | 0x80, 0x81, 0x03},
       {TModule_Status::msOK, TModule_Status::msScan, TModule_Status::msNew, TModule_Status::msToDelete,
        TModule_Status::msLocate, TModule_Status::msAccessModule, TModule_Status::msDynamicSupport,
        TModule_Status::msHomeAutomationSupport},
       false, 1},
      {{0, 0, 0, 0, 0x41, 0, 0}, {TModule_Status::msOK}, false, 2},
      {{0, 0, 0, 0, 0xC1, 0, 0}, {TModule_Status::msOK}, false, 3},
  };
  for (const State& s : states) {
    auto model = MakeDecoder();
    // Starts from a missing module, so that trblBusFault is already set and the next record has
    // something to keep or remove.
    ParseRecord(*model, 21, 9, Item(3, {0, 0, 0, 0, 0x03, 0, 0}));  // bus fault first
    ParseRecord(*model, 21, 9, Item(3, s.data));
    const TModuleStatus* m = model->Modules.GetModule(9);
    EXPECT_EQ(m->Status(), s.status) << int(s.data[4]);
    // The bus fault is the one module trouble that a later state takes away. A present module
    // (0x01 without 0x02) clears it, a missing one has it, and a not assigned one (byte 4 equal to
    // 0) leaves the earlier fault standing, which is why that case is added to the expectation.
    EXPECT_EQ(m->TroublesModule().Contains(TTroubleModule::trblBusFault), s.busFault || s.data[4] == 0)
        << int(s.data[4]);
    EXPECT_DOUBLE_EQ(m->ModuleVoltage, s.voltage) << int(s.data[4]);
  }
  // Shorter than 7 bytes: nothing.
  auto model = MakeDecoder();
  ParseRecord(*model, 21, 9, Item(3, {0xFF, 0, 0, 0, 0x03, 0}));
  // A fresh status already holds msNotAssigned and is not empty, so this is the unchanged value.
  // Had the six bytes been read, byte 4 = 0x03 would have given msMissing and a bus fault.
  EXPECT_EQ(model->Modules.GetModule(9)->Status(), panel::TModulesStatus{TModule_Status::msNotAssigned});
  EXPECT_TRUE(model->Modules.GetModule(9)->TroublesModule().Empty());
}

TEST(SolvantaDecoder, ModuleIdentityByLength) {
  // The identity item is read in whole groups: 4 bytes of serial number, 2 of hardware, 3 of
  // firmware, 3 of boot and 3 of second processor, ending at 4, 6, 9, 12 and 15. Length 11 stops
  // one byte short of the boot group, so that group must stay untouched.
  struct Length {
    int n;
    bool hardware, firmware, boot, processor2;
  } lengths[] = {{4, false, false, false, false}, {6, true, false, false, false}, {9, true, true, false, false},
                 {11, true, true, false, false},  {12, true, true, true, false},   {15, true, true, true, true}};
  for (const Length& l : lengths) {
    auto model = MakeDecoder();
    TModuleStatus* m = model->Modules.GetModule(4);
    // A value that no fixture carries, so the test can tell a field left alone from one
    // overwritten with zero.
    m->BootVersion = 99;
    ParseRecord(*model, 21, 4, Fixture("module_identity_" + std::to_string(l.n) + ".bin"));
    // The serial number is four bytes written as eight upper-case hex digits with leading zeros
    // kept: 0A 0B 0C 0D becomes "0A0B0C0D". Module lists are matched against this text.
    EXPECT_EQ(m->SerialNo, "0A0B0C0D") << l.n;
    EXPECT_EQ(m->HardwareVersion == 21 && m->HardwareRevision == 22, l.hardware) << l.n;
    EXPECT_EQ(m->ModuleVersion == 31 && m->ModuleRevision == 32 && m->ModuleBuild == 33, l.firmware) << l.n;
    EXPECT_EQ(m->BootVersion == 41 && m->BootRevision == 42 && m->BootBuild == 43, l.boot) << l.n;
    if (!l.boot) {
      EXPECT_EQ(m->BootVersion, 99u) << l.n;
    }
    EXPECT_EQ(m->Processor2Version == 51 && m->Processor2Revision == 52 && m->Processor2SubRevision == 53,
              l.processor2)
        << l.n;
  }
  auto model = MakeDecoder();
  // Three items in one record, two of them too short: three bytes make no serial number and one
  // byte makes no ModuleID. A short item must not stop the label between them from being read.
  ParseRecord(*model, 21, 4, Item(0, {1, 2, 3}) + Item(1, {'A', 'B', 0xE9, 0x1F, 'C'}) + Item(5, {7}));
  const TModuleStatus* m = model->Modules.GetModule(4);
  EXPECT_EQ(m->SerialNo, "");
  // 0xE9 is one character in the panel's text and becomes the two UTF-8 bytes C3 A9. 0x1F ends the
  // label, so the C after it is dropped.
  EXPECT_EQ(m->ModuleLabel, "AB\xC3\xA9") << "up to the first control byte, one character per byte";
  EXPECT_EQ(m->ModuleID, -1);
  // A module record outside 0..511 makes nothing; bus address 0 gets a status of its own.
  ParseRecord(*model, 21, 512, Fixture("module_identity_4.bin"));
  EXPECT_EQ(model->ModuleCount(), 511);
  ParseRecord(*model, 21, 0, Fixture("module_identity_4.bin"));
  // The status for address 0 is appended after the 511 existing ones, so the list is not sorted by
  // bus address and an index must not be taken for an address.
  ASSERT_EQ(model->ModuleCount(), 512);
  EXPECT_EQ(model->Modules.Last()->BusAddress, 0);
}

TEST(SolvantaDecoder, DoorStateCodesAndContacts) {
  // The low seven bits of the first byte are a code, not flags, so at most one member results.
  // Codes 0, 11, 13 and 127 have none and leave the set empty instead of failing.
  const std::pair<uint8_t, std::optional<TDoorStatus>> codes[] = {
      {0, std::nullopt},
      {1, TDoorStatus::dsAccessGranted},
      {2, TDoorStatus::dsOnSchedule},
      {3, TDoorStatus::dsOnSoftwareOverride},
      {4, TDoorStatus::dsOnHardwareOverride},
      {5, TDoorStatus::dsOnFireAlarmOverride},
      {6, TDoorStatus::dsOnShabbatOverride},
      {7, TDoorStatus::dsOnPCOverride},
      {8, TDoorStatus::dsOnEvent},
      {9, TDoorStatus::dsOnSafeModeOverride},
      {10, TDoorStatus::dsRequestForExit},
      {11, std::nullopt},
      {12, TDoorStatus::dsDoorOpen},
      {13, std::nullopt},
      {127, std::nullopt}};
  auto model = MakeDecoder();
  for (const auto& [code, member] : codes) {
    // Bit 0x80 is set to keep dsLocked out of the result, and 0x02 is a closed contact, which adds
    // no member. Only the code can then affect the set. Door 64 is the last valid one.
    ParseRecord(*model, 5, 64, Item(33, {static_cast<uint8_t>(0x80 | code), 0x02}));
    panel::TDoorsStatus want;
    if (member) want.Include(*member);
    EXPECT_EQ(model->Doors.Items(63)->DoorStatus(), want) << int(code);
  }
  // Bits 0 and 1 are the door contact, bits 2 and 3 the REX contact, both coded 0 short, 1 open, 2
  // closed, 3 tampered. 0x06 is therefore contact 2, closed, and REX 1, open. Only a tampered door
  // contact adds dsTampered; a tampered REX (0x0C) adds nothing. Bits 4 and 5 are the two alarms.
  struct Contacts {
    uint8_t byte1;
    TDoorContactStatus contact, rex;
    panel::TDoorsStatus added;
  } contacts[] = {
      {0x00, TDoorContactStatus::dcsShort, TDoorContactStatus::dcsShort, {}},
      {0x02 | 0x04, TDoorContactStatus::dcsClose, TDoorContactStatus::dcsOpen, {}},
      {0x01 | 0x08, TDoorContactStatus::dcsOpen, TDoorContactStatus::dcsClose, {}},
      {0x0C, TDoorContactStatus::dcsShort, TDoorContactStatus::dcsTampered, {}},
      {0x03, TDoorContactStatus::dcsTampered, TDoorContactStatus::dcsShort, {TDoorStatus::dsTampered}},
      {0x10 | 0x20, TDoorContactStatus::dcsShort, TDoorContactStatus::dcsShort,
       {TDoorStatus::dsLeftOpenAlarm, TDoorStatus::dsForceAlarm}},
  };
  for (const Contacts& c : contacts) {
    ParseRecord(*model, 5, 1, Item(33, {0x00, c.byte1}));
    panel::TDoorsStatus want = c.added;
    // The first byte is 0x00 here, and a clear bit 0x80 means locked, so dsLocked belongs to each
    // expected set.
    want.Include(TDoorStatus::dsLocked);
    const TMDoorStatus* door = model->Doors.Items(0);
    EXPECT_EQ(door->DoorStatus(), want) << int(c.byte1);
    EXPECT_EQ(door->ContactStatus, c.contact) << int(c.byte1);
    EXPECT_EQ(door->REXStatus, c.rex) << int(c.byte1);
  }
  // A door outside 1..64 and an item of one byte change nothing.
  THookLog hooks;
  // Attached only now, so that the log holds nothing from the loops above and can show that the
  // two refused records raise no hook.
  hooks.Attach(*model);
  ParseRecord(*model, 5, 65, Item(33, {0x01, 0x03}));
  ParseRecord(*model, 5, 1, Item(33, {0x01}));
  EXPECT_TRUE(hooks.lines.empty());
}

// A change of the contacts alone is reported, and the hook sees the door whole.
TEST(SolvantaDecoder, DoorContactChangeAloneIsReported) {
  auto model = MakeDecoder();
  ParseRecord(*model, 5, 3, Item(33, {0x80, 0x02}));  // closed, REX short
  std::vector<TDoorContactStatus> seen;
  // The hook reads the contact back from the model, not from its arguments. This proves that the
  // contact field is stored before the hook is raised.
  model->OnDoorStatusChanged = [&](TMonitoring& m, uint32_t no, panel::TDoorsStatus) {
    seen.push_back(m.Doors.Items(static_cast<int>(no) - 1)->ContactStatus);
  };
  ParseRecord(*model, 5, 3, Item(33, {0x80, 0x01}));  // open: the same set
  ParseRecord(*model, 5, 3, Item(33, {0x80, 0x01}));  // nothing new
  // Both the contact and the set change here, since tampering adds dsTampered, yet only one call
  // is expected for the record.
  ParseRecord(*model, 5, 3, Item(33, {0x80, 0x03}));  // tampered: a new set
  EXPECT_EQ(seen, (std::vector<TDoorContactStatus>{TDoorContactStatus::dcsOpen, TDoorContactStatus::dcsTampered}));
}

TEST(SolvantaDecoder, SupplyGrades) {
  // Each supply has two limits, tried one hundredth to either side. AC is critical below 11.00, a
  // warning up to and including 13.00, and OK above. For DC the limits are 15.00 and 15.50, for
  // the battery 10.80 and 12.00. Both limits belong to the warning grade.
  struct Grade {
    TSupplyType type;
    uint8_t volts, hundredths;
    TSupplyStatus status;
  } grades[] = {
      {TSupplyType::ssAC, 10, 99, TSupplyStatus::ssCritical},     {TSupplyType::ssAC, 11, 0, TSupplyStatus::ssWarning},
      {TSupplyType::ssAC, 13, 0, TSupplyStatus::ssWarning},       {TSupplyType::ssAC, 13, 1, TSupplyStatus::ssOK},
      {TSupplyType::ssDC, 14, 99, TSupplyStatus::ssCritical},     {TSupplyType::ssDC, 15, 0, TSupplyStatus::ssWarning},
      {TSupplyType::ssDC, 15, 50, TSupplyStatus::ssWarning},      {TSupplyType::ssDC, 15, 51, TSupplyStatus::ssOK},
      {TSupplyType::ssBattery, 10, 79, TSupplyStatus::ssCritical},
      {TSupplyType::ssBattery, 10, 80, TSupplyStatus::ssWarning},
      {TSupplyType::ssBattery, 12, 0, TSupplyStatus::ssWarning},  {TSupplyType::ssBattery, 12, 1, TSupplyStatus::ssOK},
  };
  auto model = MakeDecoder();
  for (const Grade& g : grades) {
    TMSupplyStatus* supply = model->Supplies.GetSupply(g.type);
    // Puts the grade back to a known value, so that a result left by the row before cannot pass
    // for this one.
    supply->SupplyStatus = TSupplyStatus::ssOK;
    EXPECT_EQ(model->SetSupplyVoltage(g.type, g.volts, g.hundredths), 0);
    EXPECT_EQ(supply->SupplyStatus, g.status) << int(g.type) << " " << int(g.volts) << "." << int(g.hundredths);
    // Volts and hundredths arrive as separate bytes: 10 and 79 make (10 * 100 + 79) / 100 = 10.79.
    // The comparison allows for float rounding.
    EXPECT_FLOAT_EQ(supply->SupplyValue(), (g.volts * 100 + g.hundredths) / 100.0f);
  }
  TMSupplyStatus* aux = model->Supplies.GetSupply(TSupplyType::ssAux);
  aux->SupplyStatus = TSupplyStatus::ssWarning;
  // Zero volts would be critical for a graded supply, so keeping the preset warning shows that no
  // grade is computed for AUX.
  model->SetSupplyVoltage(TSupplyType::ssAux, 0, 0);
  EXPECT_EQ(aux->SupplyStatus, TSupplyStatus::ssWarning) << "the AUX supply keeps its grade";
  // The model holds only the four supplies checked in the first test, so another type has no item
  // to change and fails.
  EXPECT_EQ(model->SetSupplyVoltage(TSupplyType::ssGSMStatus, 1, 0), foundation::E_FAIL);
}

TEST(SolvantaDecoder, ModuleListMarksProgrammedAndFinishesOnce) {
  auto model = MakeDecoder();
  // Gives bus address 7 a serial number that is in the list, so that this entry has to find the
  // existing status and not make a second one.
  model->Modules.GetModule(7)->SerialNo = "1A2B3C4D";
  model->Modules.GetModule(8)->Programmed = true;
  int finished = 0;
  model->OnModuleListUploadFinished = [&](TMonitoring&, TModuleStatusList&) { ++finished; };
  auto list = std::make_unique<netmsg::TNXPID000D_GetListMessage>();
  Fill(list->Data, Fixture("module_list.bin"));
  EXPECT_EQ(model->Parse(list.get(), 2), 0);
  EXPECT_EQ(finished, 1);
  // The list names three serial numbers. One belongs to module 7, and the other two get new
  // statuses: 511 + 2 = 513.
  EXPECT_EQ(model->ModuleCount(), 513);
  for (const char* serial : {"21001234", "1A2B3C4D", "C0FFEE01"}) {
    ASSERT_TRUE(model->Modules.GetModule(std::string(serial))) << serial;
    EXPECT_TRUE(model->Modules.GetModule(std::string(serial))->Programmed) << serial;
  }
  // A list is complete, so a module that it does not name loses Programmed. FileStatusUploaded is
  // still set, because the upload as such is done for it too.
  EXPECT_FALSE(model->Modules.GetModule(8)->Programmed);
  EXPECT_TRUE(model->Modules.GetModule(8)->FileStatusUploaded);

  // Another class still finishes; a batch of module records is parsed by bus address.
  netmsg::TNXPID0007_ReadMessage other;
  // For job type 2 the finished hook follows even when the message holds no module data. Job type
  // 32 behaves differently: there a foreign class raises nothing.
  EXPECT_EQ(model->Parse(&other, 2), 0);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(model->Parse(Batch({{21, 12, Fixture("module_identity_4.bin")}}).get(), 2), 0);
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(model->Modules.GetModule(12)->SerialNo, "0A0B0C0D");
  // A failed list is no list.
  list->ResultCode = foundation::E_FAIL;
  model->Modules.GetModule(7)->Programmed = true;
  EXPECT_EQ(model->Parse(list.get(), 2), 0);
  EXPECT_TRUE(model->Modules.GetModule(7)->Programmed);
}

// Outside bytes make at most 1,024 module statuses and 4,096 items per list made on
// demand; what is refused is logged once per message.
TEST(SolvantaDecoder, GrowthIsBoundedAndLoggedOncePerMessage) {
  auto model = MakeDecoder();
  auto list = std::make_unique<netmsg::TNXPID000D_GetListMessage>();
  Bytes entries;
  for (uint32_t k = 0; k < 200000; ++k) {
    const uint32_t serial = 0x10000000u + k;
    // A list entry is eight bytes, the serial number in the last four with the high byte first.
    // The first entry therefore reads as "10000000".
    entries.insert(entries.end(), {0, 0, 0, 0, static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
                                   static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)});
  }
  Fill(list->Data, entries);
  // Counts newline characters, so each log line has to end with one to be counted.
  const auto logLines = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++n;
    return n;
  };
  // Only one capture of stderr can be open at a time, so each CaptureStderr needs its
  // GetCapturedStderr before the next one starts.
  testing::internal::CaptureStderr();
  EXPECT_EQ(model->Parse(list.get(), 2), 0);
  std::string log = testing::internal::GetCapturedStderr();
  // With 511 statuses at the start and the limit of 1,024, the first 513 serial numbers get one
  // and the other 199,487 are refused. Parse still answers 0, as reaching the limit is not an
  // error of the message.
  EXPECT_EQ(model->ModuleCount(), kMaxModuleStatuses);
  EXPECT_EQ(logLines(log), 1u) << log;
  // Entries are taken from the front of the list, so the first serial number is among those that
  // still found room.
  EXPECT_TRUE(model->Modules.GetModule(std::string("10000000"))->Programmed);

  // Module records of new bus addresses are refused too, with one line for the message.
  testing::internal::CaptureStderr();
  std::vector<TRecord> records;
  // Address 0 has no status at the start, so both records would need a new one, and the list is
  // already full. Two refusals in one batch must give a single line.
  for (uint16_t bus : {0, 0}) records.push_back({21, bus, Fixture("module_identity_4.bin")});
  EXPECT_EQ(model->Parse(Batch(records).get(), 4), 0);
  EXPECT_EQ(logLines(testing::internal::GetCapturedStderr()), 1u);
  EXPECT_EQ(model->ModuleCount(), kMaxModuleStatuses);

  // PGMs by number, far more than the list may hold.
  std::vector<TRecord> pgms;
  // The number of PGMs is limited separately from the module statuses, so this works although the
  // module list is full. 5,000 fits in the 16-bit record number without wrapping.
  for (uint32_t no = 1; no <= 5000; ++no) pgms.push_back({2, static_cast<uint16_t>(no), Item(5, {0x01})});
  testing::internal::CaptureStderr();
  EXPECT_EQ(model->Parse(Batch(pgms).get(), 4), 0);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(model->PGMCount(), kMaxItemsMadeOnDemand);
  EXPECT_EQ(logLines(log), 1u) << log;
  // A direct call for a PGM that cannot be made any more reports the failure to its caller,
  // whereas the batch above only logged it.
  EXPECT_EQ(model->ChangePGMStatus({panel::TPGMStatus::pgOpen}, 6000, 0, false), foundation::E_FAIL);
}

TEST(SolvantaDecoder, RegisteredModulesFillWholeFieldsOnly) {
  auto model = MakeDecoder();
  int finished = 0;
  model->OnModuleListUploadFinished = [&](TMonitoring&, TModuleStatusList&) { ++finished; };
  auto info = std::make_unique<netmsg::TNXPID0007_RegisteredModuleInfoMessage>();
  const Bytes whole = Fixture("registered_module_42.bin");
  info->Records.Add(Read(0, 5, whole));
  info->Records.Add(Read(0, 6, Fixture("registered_module_cut20.bin")));
  // Bus address 600 is past 511. The payload is valid, so only the address can be the reason for
  // making no status.
  info->Records.Add(Read(0, 600, whole));
  EXPECT_EQ(model->Parse(info.get(), 32), 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(model->ModuleCount(), 511) << "record 600 makes no status";

  const TModuleStatus* full = model->Modules.GetModule(5);
  EXPECT_EQ(full->SerialNo, "31000007");
  const uint32_t versions[] = {full->HardwareVersion, full->HardwareRevision, full->ModuleVersion,
                               full->ModuleRevision, full->ModuleBuild, full->BootVersion,
                               full->BootRevision, full->BootBuild, full->Processor2Version,
                               full->Processor2Revision, full->Processor2SubRevision};
  // The fixture numbers the eleven version bytes 1 to 11 in storage order, so two swapped fields
  // would show up here.
  for (uint32_t k = 0; k < 11; ++k) EXPECT_EQ(versions[k], k + 1) << k;
  EXPECT_EQ(full->Status(), panel::TModulesStatus{TModule_Status::msOK});
  EXPECT_TRUE(full->FileStatusUploaded);
  EXPECT_TRUE(full->Programmed);
  EXPECT_EQ(full->ModuleID, 0x0203);

  // The cut record still fills every field that lies wholly within its bytes, up to the last
  // version number. The fields after that keep their starting values: msNotAssigned, not uploaded
  // and ModuleID -1.
  const TModuleStatus* cut = model->Modules.GetModule(6);
  EXPECT_EQ(cut->SerialNo, "31000007");
  EXPECT_EQ(cut->Processor2SubRevision, 11u);
  EXPECT_EQ(cut->Status(), panel::TModulesStatus{TModule_Status::msNotAssigned});
  EXPECT_FALSE(cut->FileStatusUploaded);
  EXPECT_EQ(cut->ModuleID, -1);

  netmsg::TNXPID0007_ReadMessage other;
  EXPECT_EQ(model->Parse(&other, 32), 0);
  EXPECT_EQ(finished, 1) << "another class changes nothing";
}

TEST(SolvantaDecoder, OutputAndMacroRefreshFillItemsMadeOnDemand) {
  auto model = MakeDecoder();
  // The refresh blocks carry only a day and a time. The decoder completes them from the panel's
  // date, so this value has to be set before Parse for TimeDiff to mean anything.
  model->PanelDateTime = platform::EncodeDateTime(2026, 12, 17, 13, 45, 0);
  TModuleStatus* module = model->Modules.GetModule(3);
  module->SerialNo = "00000031";
  // Refresh results name a module by serial number, but outputs and macros are stored under its
  // ModuleID. That is why the lookups below use 40 and not the bus address 3.
  module->ModuleID = 40;
  std::vector<int32_t> outputs, macros;
  model->OnOutputStatusExChanged = [&](TMonitoring&, int32_t index) { outputs.push_back(index); };
  model->OnMacroStatusChanged = [&](TMonitoring&, int32_t index) { macros.push_back(index); };

  netmsg::TNXPID0025_OutputStatusRefreshAllResults results;
  auto message = std::make_unique<netmsg::TNXPID0025_OutputStatusMessage>();
  message->SerialNo = "00000031";
  for (auto [no, file] : {std::pair{1, "output_block.bin"}, std::pair{2, "block_cut6.bin"}}) {
    auto status = std::make_unique<netmsg::TNXPID0025_OutputStatus>();
    status->OutputNo = static_cast<uint8_t>(no);
    Fill(status->OutputData, Fixture(file));
    message->List.push_back(std::move(status));
  }
  results.List.push_back(std::move(message));
  auto unknown = std::make_unique<netmsg::TNXPID0025_OutputStatusMessage>();
  unknown->SerialNo = "FFFFFFFF";
  unknown->List.push_back(std::make_unique<netmsg::TNXPID0025_OutputStatus>());
  results.List.push_back(std::move(unknown));
  EXPECT_EQ(model->Parse(&results, 4), 0);
  // The output with the cut block still gets its item, which makes two, but it is neither filled
  // nor reported. The unknown serial number makes none.
  ASSERT_EQ(model->Outputs.Count(), 2) << "made for the known module only";
  EXPECT_EQ(outputs, std::vector<int32_t>{0}) << "a cut block is skipped";
  const TMOutputStatus* out = model->Outputs.GetOutput(40, 1);
  ASSERT_TRUE(out);
  EXPECT_EQ(std::tuple(out->Day, out->Hour, out->Minute, out->Second), std::tuple(17, 13, 45, 30));
  // The block's time is the 17th at 13:45:30 and the panel's is 13:45:00 on the same day, which
  // leaves 30 seconds.
  EXPECT_EQ(out->TimeDiff, 30);
  EXPECT_EQ(out->DimmingValue, 21);
  EXPECT_EQ(out->ControlledBy, 9);
  EXPECT_TRUE(out->Enable && out->Status && out->OffDelay && out->ManualInMacro);
  EXPECT_FALSE(out->FullOverride || out->Manual);
  // Read as a signed 16-bit number, so stored bits of 0xFFFE count as -2.
  EXPECT_EQ(static_cast<int16_t>(out->DelayTimer), -2);

  netmsg::TNXPID0025_MacroStatusRefreshAllResults macroResults;
  auto macro = std::make_unique<netmsg::TNXPID0025_MacroStatusMessage>();
  macro->MacroUID = 77;
  netmsg::TNXPID0025_MacroStatusSerialItem& serial = macro->MacroSerials.Add();
  serial.SerialNo = "00000031";
  Fill(serial.Data, Fixture("macro_block.bin"));
  // A serial number that no module has. It must make no macro status, so the count below stays at
  // 1.
  macro->MacroSerials.Add().SerialNo = "FFFFFFFF";
  macroResults.List.push_back(std::move(macro));
  EXPECT_EQ(model->Parse(&macroResults, 4), 0);
  ASSERT_EQ(model->Macros.Count(), 1);
  EXPECT_EQ(macros, std::vector<int32_t>{0});
  const TMMacroStatus* m = model->Macros.GetMacro(40, 77);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::tuple(m->Day, m->Hour, m->Minute, m->Second), std::tuple(3, 4, 5, 6));
  // From the 3rd at 04:05:06 to the 17th at 13:45:00 is 14 days, 9 hours, 39 minutes and 54
  // seconds, or 1,244,394 seconds. The macro's time is the earlier one here and the output's was
  // the later, and both differences are positive.
  EXPECT_EQ(m->TimeDiff, ((14 * 24 + 9) * 60 + 39) * 60 + 54);
  EXPECT_EQ(m->DimmingValue, 31);
  EXPECT_EQ(m->ControlledBy, 31);
  EXPECT_TRUE(m->FullOverride && m->Manual);
  EXPECT_FALSE(m->AutoMode || m->Enable || m->Status);
  EXPECT_EQ(m->DelayTimer, 300);

  // Day 31 of November is no date: no difference.
  model->PanelDateTime = platform::EncodeDateTime(2026, 11, 2, 0, 0, 0);
  Bytes block = Fixture("macro_block.bin");
  // The day is in the low five bits of the first byte. The mask 0xE0 keeps the upper three bits,
  // which do not belong to it.
  block[0] = static_cast<uint8_t>((block[0] & 0xE0) | 31);
  Fill(macroResults.List[0]->MacroSerials.Items(0)->Data, block);
  model->Parse(&macroResults, 4);
  EXPECT_EQ(m->Day, 31);
  // The earlier difference must be overwritten with 0, not kept, while the day itself is stored as
  // received. The pointer m still refers to the same item, because the macro is found again and
  // not made anew.
  EXPECT_EQ(m->TimeDiff, 0);
}

TEST(SolvantaDecoder, StatusChangesAddressAndRange) {
  auto model = MakeDecoder();
  // Each row calls with a number just outside the valid range and expects the error for that kind
  // of item. Most ranges start at 1, but PGM and AUX accept bus address 0 for the panel, so there
  // only 512 is tried.
  struct Range {
    const char* what;
    std::function<HRESULT(THNPMonitoringSolvanta&)> call;
    HRESULT result;
  } ranges[] = {
      {"zone 0", [](auto& m) { return m.ChangeZoneStatus({TZoneStatus(1)}, 0, true, false); }, E_ZONE_RANGE},
      {"zone 385", [](auto& m) { return m.SetZoneAreaNo(1, 385); }, E_ZONE_RANGE},
      {"virtual input 65", [](auto& m) { return m.ChangeVirtualInputStatus({}, 65, false); }, E_VIRTUAL_INPUT_RANGE},
      {"door 65", [](auto& m) { return m.ChangeDoorStatus({}, 65, false); }, E_DOOR_RANGE},
      {"area 33", [](auto& m) { return m.ChangeAreaStatus({}, 33, false); }, E_AREA_RANGE},
      {"exit delay area 0", [](auto& m) { return m.StartExitDelay(0, 5); }, E_AREA_RANGE},
      {"PGM bus 512", [](auto& m) { return m.ChangePGMStatus({}, 1, 512, false); }, E_BUS_ADDRESS_RANGE},
      {"AUX bus 512", [](auto& m) { return m.ChangeAUXStatus({}, 1, 512, false); }, E_BUS_ADDRESS_RANGE},
      {"module detected 0", [](auto& m) { return m.HandleModuleDetected(0, 1, "X"); }, E_MODULE_RANGE},
      {"module removed 512", [](auto& m) { return m.HandleModuleRemoved(512); }, E_MODULE_RANGE},
  };
  for (const Range& r : ranges) EXPECT_EQ(r.call(*model), r.result) << r.what;

  // Delays start and store their length; bypass and shutdown clear across an area's zones.
  std::vector<std::tuple<uint32_t, panel::TDelayStatus, int32_t>> exits;
  model->OnAreaExitDelayChanged = [&](TMonitoring&, uint32_t no, panel::TDelayStatus s, int32_t d) {
    exits.emplace_back(no, s, d);
  };
  // Puts the area into the ended state first, so that StartExitDelay has to move it to eds_Begin
  // and raise the hook.
  model->Areas.Items(1)->ExitDelayStatus = panel::TDelayStatus::eds_End;
  EXPECT_EQ(model->StartExitDelay(2, 45), 0);
  using Delay = std::tuple<uint32_t, panel::TDelayStatus, int32_t>;
  EXPECT_EQ(exits, std::vector<Delay>{Delay(2, panel::TDelayStatus::eds_Begin, 45)});
  EXPECT_EQ(model->StartEntryDelay(2, 30), 0);
  EXPECT_EQ(model->StartFireDelay(2, 20), 0);
  EXPECT_EQ(model->Areas.Items(1)->EntryDelay(), 30);
  EXPECT_EQ(model->Areas.Items(1)->FireDelay(), 20);
  for (uint32_t zone : {1u, 2u}) {
    // SetZoneAreaNo takes the area first and the zone second, so zones 1 and 2 go into area 3.
    model->SetZoneAreaNo(3, zone);
    model->ChangeZoneStatus({TZoneStatus::zsBypassed, TZoneStatus::zsShutdown, TZoneStatus::zsOpened}, zone, false,
                            false);
  }
  model->ChangeZoneStatus({TZoneStatus::zsBypassed}, 3, false, false);
  // The 3 is an area number here. Zone 3 was never put into that area, so its bypass must survive,
  // which a mix-up of zone and area numbers would break.
  EXPECT_EQ(model->ClearAreaZoneBypass(3), 0);
  for (uint32_t zone : {1u, 2u}) {
    const panel::TZonesStatus& z = model->Zones.Items(static_cast<int>(zone) - 1)->ZoneStatus();
    EXPECT_TRUE(z.Contains(TZoneStatus::zsOpened));
    EXPECT_FALSE(z.Contains(TZoneStatus::zsBypassed) || z.Contains(TZoneStatus::zsShutdown));
  }
  EXPECT_TRUE(model->Zones.Items(2)->ZoneStatus().Contains(TZoneStatus::zsBypassed)) << "zone of another area";

  // A change to the same set raises nothing.
  int zoneHooks = 0;
  model->OnZoneStatusChanged = [&](TMonitoring&, uint32_t, const panel::TZonesStatus&) { ++zoneHooks; };
  // Zone 1 holds exactly zsOpened after the clearing, so the set is the same. The third argument
  // is stored as RamStatus all the same, without a hook.
  model->ChangeZoneStatus({TZoneStatus::zsOpened}, 1, true, false);
  EXPECT_EQ(zoneHooks, 0);
  EXPECT_TRUE(model->Zones.Items(0)->RamStatus) << "stored even without a change";
}

// A detected module is new and without troubles, whatever troubles it had; a removed one
// is missing.
TEST(SolvantaDecoder, ModuleDetectedAndRemoved) {
  auto model = MakeDecoder();
  TModuleStatus* module = model->Modules.GetModule(20);
  // An old trouble, set so that the detection has something to clear.
  module->SetTroublesModule({TTroubleModule::trblModuleTamper});
  std::vector<std::string> seen;
  model->OnNewModuleDetected = [&](TMonitoring&, TModuleStatus& m) { seen.push_back("new " + m.SerialNo); };
  model->OnModuleDeleted = [&](TMonitoring&, TModuleStatus& m) { seen.push_back("deleted " + m.SerialNo); };
  EXPECT_EQ(model->HandleModuleDetected(20, 9, "ABCD0001"), 0);
  EXPECT_EQ(module->Status(), (panel::TModulesStatus{TModule_Status::msOK, TModule_Status::msNew}));
  EXPECT_TRUE(module->TroublesModule().Empty());
  EXPECT_EQ(module->ModuleID, 9);
  EXPECT_EQ(model->HandleModuleRemoved(20), 0);
  // The whole set is replaced: msOK and msNew from the detection are gone, not joined by
  // msMissing.
  EXPECT_EQ(module->Status(), panel::TModulesStatus{TModule_Status::msMissing});
  // The first entry already shows the new serial number, so it is stored before the hook is
  // raised. Removal keeps it, which lets the second hook still name the module.
  EXPECT_EQ(seen, (std::vector<std::string>{"new ABCD0001", "deleted ABCD0001"}));
}

}  // namespace solvanta_status_test
