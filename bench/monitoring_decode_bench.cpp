// Decoding a Solvanta panel's messages into its status model: 10,000 protocol version-2 live
// event messages of eight events each (zones opened and closed, areas armed and disarmed,
// doors, PGMs and output blocks) and 1,000 RAM-status batches of 384 zone records, each
// through Parse into a Solvanta model whose hooks count (the waiting events pulled with
// GetEvents every 100 messages). Beside them, as the ceiling, the same work done bare in the
// same run: for the live events the same walk into structs on the stack, the same effects on
// plain arrays and the same hooks, and the pulled events' stream bytes written as they are
// parsed (checked equal to the model's, hooks and bytes); for the RAM status the walk of the
// zone items. Events (or zone records) per second of both and their ratio, medians of
// alternating rounds; and the events per second of Parse alone, the time spent pulling the
// events left out.
// `monitoring_decode_bench [live|ram|parse]` runs one road of the model alone, for a profiler
// (parse: the live road with the waiting events dropped instead of pulled).
#include "comm/events/event_list.h"
#include "comm/events/event_stream_io.h"
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/record_items.h"
#include "monitoring/decoders/solvanta_event_layout.h"
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/extended_float.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/stream_values.h"
#include "panel/items/status_sets.h"
#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace monitoring;
using Bytes = std::vector<uint8_t>;

constexpr int kMessages = 10000;
constexpr int kEventsPerMessage = 8;
constexpr int kBatches = 1000;
constexpr int kZoneRecords = 384;
// The timed loop cycles through these few batches with b % kDistinctBatches. Consecutive batches
// carry opposite flags for every zone, and since the count is even this also holds at the wrap
// from batch 9 back to batch 0.
constexpr int kDistinctBatches = 10;
constexpr int kRounds = 5;

// Appends the lowest byte first, the order in which BareLe32 reads it back.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends one record: start byte, length, body, trailer. The length counts the body from its 0xF0
// marker to the last parameter, without the trailer, so a zone event with parameters {1, zone, 0}
// has length 1 + 4 + 2 + 3 = 10. It is a single byte, so a body must stay below 256 bytes.
void Record(Bytes& out, uint8_t group, uint8_t sub, const Bytes& params, const Bytes& trailer) {
  Bytes body{0xF0};
  Put32(body, 1796000000u);
  body.push_back(group);
  body.push_back(sub);
  body.insert(body.end(), params.begin(), params.end());
  out.push_back(0xA6);
  out.push_back(static_cast<uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
}

// Message m: eight events whose items alternate between two states from message to message.
Bytes LiveMessage(int m) {
  // Item numbers come from m / 2, so messages 2k and 2k + 1 address the same items, first on and
  // then off. Message 0 opens zone 1 and message 1 closes it; without the pairing many events
  // would change nothing and fire no hook.
  const bool on = m % 2 == 0;
  const auto zone = static_cast<uint8_t>(1 + (m / 2) % 200);
  const auto area = static_cast<uint8_t>(1 + (m / 2) % 32);
  const auto door = static_cast<uint8_t>(1 + (m / 2) % 64);
  const auto relay = static_cast<uint8_t>((m / 2) % 16);
  Bytes out;
  // The first record's trailer alone carries the bank (1) and the 32-bit id base; the later ones
  // give just their offset. A parser therefore has to keep bank and base from record to record:
  // message 3 has base 24 and its events get ids 24 to 31.
  Bytes trailer{0xA0, 1, 0xA1};
  Put32(trailer, static_cast<uint32_t>(m * kEventsPerMessage));
  trailer.insert(trailer.end(), {0xA2, 0});
  Record(out, on ? 1 : 0, 0, {1, zone, 0}, trailer);
  Record(out, on ? 1 : 0, 0, {1, static_cast<uint8_t>(zone + 200), 0}, {0xA2, 1});
  // Arming is group 12 with subgroup 4, disarming group 22 with subgroup 2. The area travels as
  // parameter 77, from which BareParse fills the event's area.
  Record(out, on ? 12 : 22, on ? 4 : 2, {77, area}, {0xA2, 2});
  Record(out, on ? 90 : 91, 0, {5, door}, {0xA2, 3});
  Record(out, on ? 83 : 94, 0, {5, door}, {0xA2, 4});
  // Parameter 80 holds the bytes 3, 2, which is module id 0x0203 with the low byte first.
  // MakeModel and BareStatus both put that id at bus address 9, so the look-up succeeds.
  Record(out, 96, 0, {80, 3, 2, 32, static_cast<uint8_t>(1 + relay % 4), 33, static_cast<uint8_t>(on ? 1 : 0), 51, 2, 52, 1}, {0xA2, 5});
  Record(out, 97, 0, {80, 3, 2, 32, static_cast<uint8_t>(1 + relay % 8), 33, static_cast<uint8_t>(on ? 1 : 0)}, {0xA2, 6});
  // Parameter 90 is a ten-byte output block that starts with the output number. Its fifth byte
  // differs between on and off, so each block differs from the one stored before it for that
  // output and counts as a change.
  Record(out, 193, 0,
         {80, 3, 2, 90, relay, 0x31, 0xB6, 0x1E, static_cast<uint8_t>(on ? 0x1B : 0x0B), 0x12, 0, 0, 0, 0},
         {0xA2, 7});
  return out;
}

// Each item is a two-byte id with the low byte first, a length byte and the data: item 2 has one
// byte (the area), item 13 one byte of flags, item 17 two bytes of flags.
Bytes ZoneItems(int zone, bool on) {
  const auto flags = static_cast<uint8_t>(on ? 0x02 : 0x00);
  return {2, 0, 1, static_cast<uint8_t>(1 + zone % 32), 13, 0, 1, flags, 17, 0, 2,
          static_cast<uint8_t>(on ? 0x40 : 0x00), 0};
}

// Rewinds after writing, so that a reader starts at the first byte instead of at the end.
void Fill(netmsg::TNXMemoryStream& s, const Bytes& b) {
  s.Write(b.data(), static_cast<int64_t>(b.size()));
  s.SetPosition(0);
}

// ---- the bare walk ----
// The required work of the live road without objects: the decoder's version-2 walk into a
// struct on the stack, the effects of the benchmark's event groups on the status kept in
// plain arrays (with the same hooks counted), and the stream form of each event written as
// it is parsed into one buffer, handed to a fresh caller's stream at each pull (signature,
// count, the events: the bytes GetEvents gives, checked against them).

struct BareParam {
  // A parameter's data points into the message payload and is not copied, so an event is usable
  // only while its message lives.
  uint8_t type;
  uint8_t length;
  uint32_t number;
  const uint8_t* data;
};
// BareParse leaves the params array uninitialised and sets just the count, so entries at or beyond
// count must not be read.
struct BareEvent {
  uint32_t seconds, id;
  uint8_t group, sub, bank, count;
  uint16_t area;
  std::array<BareParam, 16> params;
  // Returns the first parameter of that type, or 0 if there is none. A missing number and a real 0
  // look alike, which is why zones, areas and doors are range-checked from 1 before use.
  uint32_t Number(uint8_t type) const {
    for (uint8_t i = 0; i < count; ++i)
      if (params[i].type == type) return params[i].number;
    return 0;
  }
};

// The top byte is cast to unsigned before the shift; as a plain int, a value of 0x80 or more would
// be shifted into the sign bit.
uint32_t BareLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A set of the model as 64-bit words, member n at bit n.
template <size_t Words, class Set>
std::array<uint64_t, Words> BareWords(const Set& set) {
  // The words start at zero and the copy is capped at the smaller of the two sizes, so a shorter
  // set leaves its upper members clear. Byte 0 lands in the lowest bits on a little-endian host,
  // so member 9, in byte 1, becomes bit 9.
  std::array<uint64_t, Words> words{};
  std::memcpy(words.data(), set.Bytes.data(), std::min(sizeof words, set.Bytes.size()));
  return words;
}

// Plain-array counterpart of the model's status. Zones, areas and doors are indexed by their
// 1-based number, hence the sizes 385, 33 and 65 with entry 0 unused. The hooks counter goes up
// where the model would call a hook, and main compares the two totals.
struct BareStatus {
  using ZoneSet = std::array<uint64_t, 4>;
  using AreaSet = std::array<uint64_t, 2>;
  struct Pgm {
    bool made = false;
    uint32_t bus = 0;
    int32_t level = 0, activation = 0, timerType = 0;
    bool open = false;
  };
  struct Aux {
    bool made = false;
    bool open = false;
  };
  // A size of 0 means no block has been stored yet, so a first block is taken as a change even if
  // its bytes are all zero.
  struct Output {
    bool made = false;
    std::array<uint8_t, 10> data{};
    uint8_t size = 0;
    bool manual = false, manualInMacro = false, fullOverride = false, enable = false, status = false, offDelay = false;
    uint8_t controlledBy = 0, dimming = 0;
    uint16_t delayTimer = 0, day = 0, hour = 0, minute = 0, second = 0;
  };
  std::array<ZoneSet, 385> zones{};
  // No event handled here assigns a zone's area, so the entries stay 0 and the disarm loop, which
  // runs for areas 1 to 32, compares all 384 zones without a match.
  std::array<uint32_t, 385> zoneArea{};
  std::array<AreaSet, 33> areas{};
  std::array<uint32_t, 65> doors{};
  // Indexed by bus address, with the module id as value; Bus searches it in the other direction.
  std::array<uint16_t, 512> moduleIds{};
  std::array<Pgm, 256> pgms{};
  std::array<Aux, 256> auxs{};
  std::array<Output, 256> outputs{};
  // Highest event id seen in each of banks 0 to 7.
  std::array<uint32_t, 8> latest{};
  double panelTime = 0;
  ZoneSet bypass{};
  AreaSet armedAndAlarm{}, armedStay{};
  uint64_t hooks = 0;

  BareStatus() {
    moduleIds[9] = 0x0203;
    // The masks are built once here, so that Apply needs just a few word operations per event
    // instead of building sets.
    bypass = BareWords<4>(panel::TZonesStatus{panel::TZoneStatus::zsBypassed, panel::TZoneStatus::zsShutdown});
    armedStay = BareWords<2>(panel::TPartitionsStatus{panel::TPartitionStatus::ptArmed,
                                                     panel::TPartitionStatus::ptArmedStay});
    using P = panel::TPartitionStatus;
    armedAndAlarm = BareWords<2>(panel::TPartitionsStatus{
        P::ptArmed, P::ptArmedAway, P::ptArmedStay, P::ptArmedInstant, P::ptArmedStayToFull, P::ptArmedByVoice,
        P::ptArmedWithRemote, P::ptArmedWithQuillor, P::ptArmedAutomatic, P::ptArmedAutoStay, P::ptInAutoArm,
        P::ptSilentAlarm, P::ptAudibleAlarm, P::pt24HrBuzzer, P::ptInAlarm, P::ptInPanicAlarm,
        P::ptInPanicMedicalAlarm, P::ptInPanicFireAlarm, P::ptRecentlyClosedAlarm, P::ptPoliceCodeAlarm,
        P::ptInExitDelay, P::ptInEntryDelay, P::ptInFireDelay, P::ptInDuoZoneDelay, P::ptZoneBypassed});
  }

  // Adds or removes the members and counts a hook only if the set really changed. Opening a closed
  // zone turns 0 into 2 and counts; opening it again gives 2 once more and returns early; closing
  // it gives 2 & ~2 = 0 and counts again.
  template <size_t N>
  void Change(std::array<uint64_t, N>& set, const std::array<uint64_t, N>& members, bool remove) {
    std::array<uint64_t, N> merged = set;
    for (size_t i = 0; i < N; ++i) merged[i] = remove ? merged[i] & ~members[i] : merged[i] | members[i];
    if (merged == set) return;
    set = merged;
    ++hooks;
  }
  // Removal is applied after adding, so a bit present in both masks ends up clear. Door numbers
  // outside 1 to 64 are ignored, and an unchanged status counts no hook.
  void Door(uint32_t no, uint32_t add, uint32_t remove) {
    if (no < 1 || no > 64) return;
    const uint32_t status = (doors[no] | add) & ~remove;
    if (status == doors[no]) return;
    doors[no] = status;
    ++hooks;
  }
  // Linear search from address 0; the benchmark's module is found at the tenth entry. An unknown
  // id gives 0, the same result as a match at address 0.
  uint32_t Bus(uint32_t moduleId) const {
    for (uint32_t bus = 0; bus < moduleIds.size(); ++bus)
      if (moduleIds[bus] == moduleId) return bus;
    return 0;
  }

  // What the decoder's handlers change for the groups of the benchmark's events.
  void Apply(BareEvent& e) {
    using D = panel::TDoorStatus;
    // Turns a status into its mask by its position in the enumeration, so door statuses fit the
    // 32-bit words of doors.
    const auto bit = [](D d) { return 1u << static_cast<unsigned>(d); };
    switch (e.group) {
      case 0:
      case 1: {
        const uint32_t zone = e.Number(1);
        // Bit 1 of the first word is the one zone status these events touch: group 0 clears it and
        // group 1 sets it.
        if (zone >= 1 && zone <= 384) Change(zones[zone], ZoneSet{2, 0, 0, 0}, e.group == 0);
        break;
      }
      case 12:
        if (e.area >= 1 && e.area <= 32 && e.sub == 4) Change(areas[e.area], armedStay, false);
        break;
      case 22:
        if (e.area < 1 || e.area > 32) break;
        // Only these subgroups clear the armed and alarm statuses, while the bypass walk below
        // runs for every group 22 event with a valid area.
        if (e.sub <= 4 || e.sub == 8) Change(areas[e.area], armedAndAlarm, true);
        for (uint32_t z = 1; z <= 384; ++z)
          if (zoneArea[z] == e.area) Change(zones[z], bypass, true);
        break;
      // Granted access also clears denied and locked. With the later group 94 event setting locked
      // again, this door event keeps changing the status each time a door comes round.
      case 83: Door(e.Number(5), bit(D::dsAccessGranted), bit(D::dsAccessDenied) | bit(D::dsLocked)); break;
      case 90: Door(e.Number(5), bit(D::dsDoorOpen), 0); break;
      case 91: Door(e.Number(5), 0, bit(D::dsDoorOpen)); break;
      case 94: Door(e.Number(5), bit(D::dsLocked), 0); break;
      case 96: {
        const uint32_t bus = Bus(e.Number(80)), no = e.Number(32);
        // The mask keeps any number inside the 256 entries; number 256 would share entry 0.
        Pgm& pgm = pgms[no & 255];
        pgm.made = true;
        pgm.bus = bus;
        pgm.level = static_cast<int32_t>(e.Number(33));
        pgm.activation = static_cast<int32_t>(e.Number(51));
        pgm.timerType = static_cast<int32_t>(e.Number(52));
        // The hook depends on the open state alone, so a changed bus, activation or timer type is
        // stored without being counted.
        const bool open = pgm.level > 0;
        if (open != pgm.open) pgm.open = open, ++hooks;
        break;
      }
      case 97: {
        // The address found is not stored: an AUX entry is kept by its number alone.
        Bus(e.Number(80));
        Aux& aux = auxs[e.Number(32) & 255];
        aux.made = true;
        const bool open = e.Number(33) > 0;
        if (open != aux.open) aux.open = open, ++hooks;
        break;
      }
      case 193:
        // Uses the first parameter of type 90 with at least ten bytes and skips others; the breaks
        // inside leave this loop, not the switch directly.
        for (uint8_t i = 0; i < e.count; ++i) {
          const BareParam& p = e.params[i];
          if (p.type != 90 || p.length < 10) continue;
          // Rewrites the event itself, which is why Apply takes it by non-const reference. It
          // happens before the unchanged-block test, so a repeated block is also streamed with
          // subgroup 4.
          e.sub = 4;
          Output& out = outputs[p.data[0]];
          out.made = true;
          // An identical block ends the handling here, with no decoding and no hook.
          if (out.size == 10 && std::memcmp(out.data.data(), p.data, 10) == 0) break;
          std::memcpy(out.data.data(), p.data, 10);
          out.size = 10;
          const platform::DateTimeParts parts = platform::DecodeDateTime(panelTime);
          out.day = static_cast<uint16_t>(parts.day), out.hour = static_cast<uint16_t>(parts.hour);
          out.minute = static_cast<uint16_t>(parts.minute), out.second = static_cast<uint16_t>(parts.second);
          // The top three bits of byte 5 select the mode and the low five the controller. The
          // benchmark's 0x12 gives mode 0, so none of the three mode flags is set, and
          // controlledBy 18.
          const unsigned mode = p.data[5] >> 5;
          out.manual = mode == 1, out.manualInMacro = mode == 2, out.fullOverride = mode == 3;
          out.controlledBy = p.data[5] & 0x1F;
          // Byte 6 holds the dimming level in its top five bits and enable in bit 0; status
          // follows from a dimming above 0.
          out.dimming = p.data[6] >> 3, out.enable = p.data[6] & 1, out.status = out.dimming > 0;
          out.delayTimer = static_cast<uint16_t>(p.data[7] | p.data[8] << 8);
          out.offDelay = (p.data[9] & 7) == 4;
          ++hooks;
          break;
        }
        break;
      default: break;
    }
  }
};

// The stream form of events, written straight into one buffer.
class BareEventBytes {
 public:
  // Starts with 1 MiB, and Reset keeps the memory, so later pulls refill the same buffer without
  // allocating.
  BareEventBytes() { bytes_.resize(1 << 20); }
  size_t Size() const { return used_; }
  const uint8_t* Data() const { return bytes_.data(); }
  void Reset() { used_ = 0; }

  void Event(const BareEvent& e) {
    // The writes below check no bounds; this line alone reserves room for the event. It must run
    // before p_ is set, because resize may move the buffer. An event form that grows needs a
    // larger margin here.
    if (bytes_.size() - used_ < 4096) bytes_.resize(2 * bytes_.size());
    p_ = bytes_.data() + used_;
    // Names, order and value forms from here on must match what the model streams: main compares
    // both results byte for byte before any timing.
    Put(kEventClass);
    Put(kEventClass);
    Value(netmsg::TValueType::vaList);
    Int(kEventID, e.id);
    Int(kGroupID, e.group);
    Int(kSubGroupID, e.sub);
    // Unix seconds become days, shifted to the epoch of the date type. 1796000000 / 86400 is about
    // 20787.037, to which the constant offset is added. A time of exactly 0 leaves the property
    // out altogether.
    const double time = e.seconds / 86400.0 + solvanta::kUnixEpochDays;
    if (time != 0) {
      Put(kDateTime);
      Value(netmsg::TValueType::vaExtended);
      Put(netmsg::DoubleToExtended(time));
    }
    Int(kTimeOffset, 0);
    Int(kAreaNo, e.area);
    Int(kReportTime, 0);
    Bool(kBuffered, false);
    Int(kBank, e.bank);
    Int(kSpecialOptions, 0);
    Bool(kLocateAndEdit, false);
    Int(kCRC, 0);
    Bool(kEmpty, false);
    Bool(kDuplicated, false);
    Int(kBufferedEventID, 0);
    Int(kBufferedEventPointer, 0);
    Int(kRecordType, 255);
    Int(kSequenceId, 0);
    Bool(kModuleBuffered, false);
    // Ends the property list opened by vaList; what follows are bare values without names.
    Value(netmsg::TValueType::vaNull);
    for (int i = 0; i < 7; ++i) Integer(0);
    Integer(e.count);
    for (uint8_t i = 0; i < e.count; ++i) {
      const BareParam& param = e.params[i];
      // The kind of a parameter type decides its form: a number is a named property inside the
      // list, whereas raw data follows after the list as a length and its bytes.
      const bool raw = solvanta::kParamKinds[param.type] == solvanta::TParamKind::RawData;
      if (raw) Put(kRawDataClass), Put(kRawDataClass);
      else Put(kNumberClass), Put(kNumberClass);
      Value(netmsg::TValueType::vaList);
      Int(kParamType, param.type);
      if (!raw) Int(kNumber, param.number);
      Value(netmsg::TValueType::vaNull);
      if (raw) {
        Integer(param.length);
        // Copies the bytes out of the message, so the pending stream no longer depends on the
        // payload once Event returns.
        std::memcpy(p_, param.data, param.length);
        p_ += param.length;
      }
    }
    Integer(0);  // no raw bytes
    // The size moves on only now, when the event is complete; until then Size and Data still
    // describe the earlier events.
    used_ = static_cast<size_t>(p_ - bytes_.data());
  }

 private:
  // Class and property names are encoded at compile time, so writing one is a copy of a fixed
  // number of bytes.
  static constexpr auto kEventClass = comm::ClassNameValue("TNXCustomEvent");
  static constexpr auto kNumberClass = comm::ClassNameValue("TNXParamNumber");
  static constexpr auto kRawDataClass = comm::ClassNameValue("TNXParamRawData");
  static constexpr auto kParamType = comm::PropertyName("ParamType");
  static constexpr auto kNumber = comm::PropertyName("Number");
  static constexpr auto kEventID = comm::PropertyName("EventID");
  static constexpr auto kGroupID = comm::PropertyName("GroupID");
  static constexpr auto kSubGroupID = comm::PropertyName("SubGroupID");
  static constexpr auto kDateTime = comm::PropertyName("DateTime");
  static constexpr auto kTimeOffset = comm::PropertyName("TimeOffset");
  static constexpr auto kAreaNo = comm::PropertyName("AreaNo");
  static constexpr auto kReportTime = comm::PropertyName("ReportTime");
  static constexpr auto kBuffered = comm::PropertyName("Buffered");
  static constexpr auto kBank = comm::PropertyName("Bank");
  static constexpr auto kSpecialOptions = comm::PropertyName("SpecialOptions");
  static constexpr auto kLocateAndEdit = comm::PropertyName("LocateAndEdit");
  static constexpr auto kCRC = comm::PropertyName("CRC");
  static constexpr auto kEmpty = comm::PropertyName("Empty");
  static constexpr auto kDuplicated = comm::PropertyName("Duplicated");
  static constexpr auto kBufferedEventID = comm::PropertyName("BufferedEventID");
  static constexpr auto kBufferedEventPointer = comm::PropertyName("BufferedEventPointer");
  static constexpr auto kRecordType = comm::PropertyName("RecordType");
  static constexpr auto kSequenceId = comm::PropertyName("SequenceId");
  static constexpr auto kModuleBuffered = comm::PropertyName("ModuleBuffered");

  template <size_t N>
  void Put(const std::array<uint8_t, N>& b) {
    std::memcpy(p_, b.data(), N);
    p_ += N;
  }
  void Value(netmsg::TValueType v) { *p_++ = static_cast<uint8_t>(v); }
  // EncodeInteger returns how many bytes it wrote, which varies with the value, and the cursor
  // advances by that much.
  void Integer(int32_t v) { p_ += netmsg::EncodeInteger(v, p_); }
  template <size_t N>
  void Int(const std::array<uint8_t, N>& name, uint32_t v) {
    Put(name);
    Integer(static_cast<int32_t>(v));
  }
  // A boolean has no data after its name: the value type byte itself says true or false.
  template <size_t N>
  void Bool(const std::array<uint8_t, N>& name, bool v) {
    Put(name);
    Value(v ? netmsg::TValueType::vaTrue : netmsg::TValueType::vaFalse);
  }
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
  // Write cursor, meaningful only while Event runs, since a later resize can move the buffer.
  uint8_t* p_ = nullptr;
};

// The pulled events into the caller's stream: signature, count, the events' bytes.
void BarePull(BareEventBytes& pending, uint32_t count, netmsg::TNXMemoryStream& stream) {
  // The count has to equal the number of events in pending, as nothing here checks it. Pending is
  // emptied at the end, so the caller must also set its own count back to 0.
  uint8_t head[4 + netmsg::kMaxIntegerBytes] = {'T', 'P', 'F', '0'};
  const size_t headSize = 4 + netmsg::EncodeInteger(static_cast<int32_t>(count), head + 4);
  // Sets the room for the head and the events together, ahead of the two writes.
  stream.SetCapacity(static_cast<int64_t>(headSize + pending.Size()));
  stream.Write(head, static_cast<int64_t>(headSize));
  stream.Write(pending.Data(), static_cast<int64_t>(pending.Size()));
  pending.Reset();
}

// The version-2 walk of the decoder into a struct on the stack, each event's effects
// applied and its stream form written; the count of events written.
uint32_t BareParse(TItemData payload, BareStatus& status, BareEventBytes& out) {
  uint32_t events = 0;
  // These outlive a single record: an event whose trailer gives just an offset takes the bank and
  // base of an earlier one. They start at 0 again with each message.
  uint8_t bank = 0, offset = 0;
  uint32_t base = 0;
  size_t at = 0;
  const size_t size = payload.size();
  while (at < size) {
    // Skips byte by byte to the next record start, and a start byte with nothing after it ends the
    // walk.
    if (payload[at++] != solvanta::kV2RecordStart || at >= size) continue;
    const size_t length = payload[at++];
    const size_t start = at;
    // With a wrong marker or too few bytes left, the scan goes on right after the length byte. The
    // length is not used to jump, so a record start inside the rejected bytes can still be found.
    if (at >= size || payload[at] != solvanta::kV2BodyMarker || size - at < solvanta::kV2BodyHeaderSize) continue;
    BareEvent e;
    e.count = 0;
    e.seconds = BareLe32(&payload[at + 1]);
    e.group = payload[at + 5];
    e.sub = payload[at + 6];
    at += solvanta::kV2BodyHeaderSize;
    // The header counts towards the length. For a zone event of length 10, the header takes 7, and
    // parameter type 1 with its two bytes brings read to 10, which ends the loop.
    size_t read = solvanta::kV2BodyHeaderSize;
    while (read < length && at < size && e.count < e.params.size()) {
      const uint8_t type = payload[at++];
      ++read;
      const int n = solvanta::V2ParamLength(type);
      // A type of unknown length, or one that runs past the payload, stops the parameters, because
      // the place of the next one can't be known. Those read so far are kept.
      if (n < 0 || size - at < static_cast<size_t>(n)) break;
      e.params[e.count++] = {type, static_cast<uint8_t>(n), solvanta::ParamNumber(&payload[at], static_cast<size_t>(n)),
                             &payload[at]};
      at += static_cast<size_t>(n);
      read += static_cast<size_t>(n);
    }
    // Parameters left unread, after such a stop or once 16 are stored, are skipped to the declared
    // end of the body, capped at the payload's end.
    if (read < length) at = std::min(start + length, size);
    e.area = static_cast<uint16_t>(e.Number(77));
    // Reads tags up to the next record start or body marker. Each known tag takes its value bytes
    // with it, so they aren't tested as markers: message 30 has id base 240, whose low byte 0xF0
    // equals the body marker. An unknown tag is passed over as one byte.
    while (at < size && payload[at] != solvanta::kV2RecordStart && payload[at] != solvanta::kV2BodyMarker) {
      const uint8_t tag = payload[at++];
      if (tag == solvanta::kV2TagBank && at < size) bank = payload[at++];
      else if (tag == solvanta::kV2TagIdBase && size - at >= 4) base = BareLe32(&payload[at]), at += 4;
      else if (tag == solvanta::kV2TagIdOffset && at < size) offset = payload[at++];
    }
    e.bank = bank;
    e.id = base + offset;
    // The latest id moves only upwards, and the check on bank keeps the index inside the eight
    // entries.
    if (bank < 8 && status.latest[bank] < e.id) status.latest[bank] = e.id;
    // Apply has to run before the event is written, since it may change the subgroup that goes
    // into the stream.
    status.Apply(e);
    out.Event(e);
    ++status.hooks;  // the new live events
    ++events;
  }
  return events;
}

// The zone records' items, flags split as the decoder splits them.
uint64_t BareRam(const netmsg::TNXBatchMessage& batch) {
  // The sum gives the walk a result that main adds to keep and prints, so the compiler can't drop
  // the work.
  uint64_t sum = 0;
  for (int i = 0; i < batch.OutMsgList.Count(); ++i) {
    // The cast is unchecked, so the batch may hold nothing but read messages, as main builds it.
    const auto* read = static_cast<const netmsg::TNXPID0007_ReadMessage*>(batch.OutMsgList.GetItems(i));
    struct {
      uint32_t area, set, clear;
    } zone{};
    ForEachRecordItem(BytesOf(read->ResultSuccess), [&](uint16_t id, TItemData data) {
      if (id == 2) zone.area = data[0];
      else if (id == 13 || id == 17)
        for (size_t k = 0; k < 8 * data.size(); ++k) (ItemFlag(data, k) ? zone.set : zone.clear) += 1u << (k % 16);
    });
    sum += zone.area + zone.set + zone.clear + read->RecordNoStart;
  }
  return sum;
}

// The steady clock doesn't jump when the system time is adjusted, so the differences stay valid.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes a copy, so the caller's order is untouched. The vector must not be empty; of five rounds
// it returns the third smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The hooks capture the counter by reference, so it must outlive the returned model.
std::unique_ptr<THNPMonitoringSolvanta> MakeModel(uint64_t& hooks) {
  std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoringSolvanta", 173, 2, 1, 0, 0);
  // The class is asked for by name, which the downcast relies on; release hands ownership straight
  // to the new pointer.
  std::unique_ptr<THNPMonitoringSolvanta> model(static_cast<THNPMonitoringSolvanta*>(made.release()));
  // One entry for each of banks 0 to 7, starting at 0 like the latest array of BareStatus.
  for (int bank = 0; bank < 8; ++bank) model->LatestEventID.Add(0);
  // The module of the events' parameter 80 is the model's own status of bus address 9, as
  // the registered-module list of a panel names it (a second status appended for the same
  // address would put it behind the 511 the family sizes, each look-up walking them all).
  model->Modules.GetModule(9)->ModuleID = 0x0203;
  model->OnZoneStatusChanged = [&hooks](TMonitoring&, uint32_t, const panel::TZonesStatus&) { ++hooks; };
  model->OnAreaStatusChanged = [&hooks](TMonitoring&, uint32_t, const panel::TPartitionsStatus&) { ++hooks; };
  model->OnDoorStatusChanged = [&hooks](TMonitoring&, uint32_t, panel::TDoorsStatus) { ++hooks; };
  model->OnPGMStatusChanged = [&hooks](TMonitoring&, int32_t, panel::TPGMsStatus) { ++hooks; };
  model->OnAUXStatusChanged = [&hooks](TMonitoring&, int32_t, panel::TAUXsStatus) { ++hooks; };
  model->OnOutputStatusChanged = [&hooks](TMonitoring&, int32_t) { ++hooks; };
  model->OnNewLiveEvents = [&hooks](TMonitoring&, uint32_t, uint32_t) { ++hooks; };
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view road = argc > 1 ? argv[1] : "";
  const bool parseOnly = road == "parse";
  // An empty argument runs everything. Any word other than ram leaves the live road on, which is
  // how parse gets there, and the bare walks run only without an argument.
  const bool live = road != "ram", ram = road.empty() || road == "ram", bare = road.empty();
  netmsg::RegisterNetmsgUnits();
  RegisterStatusDecoders();
  comm::RegisterCommEventClasses();

  // Messages and batches are built once, before any clock starts, and reused in every round.
  std::vector<std::unique_ptr<netmsg::TNXPID0003_LiveEventMessage>> messages;
  for (int m = 0; m < kMessages; ++m) {
    auto message = std::make_unique<netmsg::TNXPID0003_LiveEventMessage>();
    Fill(message->Data, LiveMessage(m));
    messages.push_back(std::move(message));
  }
  std::vector<std::unique_ptr<netmsg::TNXBatchMessage>> batches;
  for (int b = 0; b < kDistinctBatches; ++b) {
    auto batch = std::make_unique<netmsg::TNXBatchMessage>();
    for (int z = 1; z <= kZoneRecords; ++z) {
      auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
      read->RecordType = 0;
      read->RecordNoStart = static_cast<uint16_t>(z);
      // Zone 1 is off in batch 0 and on in batch 1, so each batch reverses the flags the previous
      // one set.
      Fill(read->ResultSuccess, ZoneItems(z, (b + z) % 2 == 0));
      batch->OutMsgList.Add(std::move(read));
    }
    batches.push_back(std::move(batch));
  }

  std::vector<double> eventsModel, eventsParseOnly, eventsBare, ramModel, ramBare;
  uint64_t keep = 0, hooks = 0, pulled = 0;
  // Shared by the check and all rounds, so any growth of the buffer happens in the untimed check.
  // Each run leaves it empty, since the last message, 9999, ends with a pull.
  BareEventBytes barePending;
  // Before the rounds, untimed: the ceiling does the model's work, the same bytes handed to
  // the caller and the same hooks.
  std::vector<uint8_t> modelStreams, bareStreams;
  uint64_t modelHooks = 0, bareHooks = 0;
  if (bare) {
    const auto keepStream = [](std::vector<uint8_t>& kept, const netmsg::TNXMemoryStream& stream) {
      kept.insert(kept.end(), stream.Memory(), stream.Memory() + stream.Size());
    };
    auto model = MakeModel(modelHooks);
    BareStatus status;
    uint32_t waiting = 0;
    for (int m = 0; m < kMessages; ++m) {
      model->Parse(messages[static_cast<size_t>(m)].get(), 0);
      waiting += BareParse(BytesOf(messages[static_cast<size_t>(m)]->Data), status, barePending);
      // True at messages 99, 199 and so on, so each pull takes 800 events.
      if (m % 100 == 99) {
        netmsg::TNXMemoryStream modelStream, bareStream;
        uint32_t total = 0;
        model->GetEvents(modelStream, 0, total);
        BarePull(barePending, waiting, bareStream);
        waiting = 0;
        keepStream(modelStreams, modelStream);
        keepStream(bareStreams, bareStream);
      }
    }
    bareHooks = status.hooks;
    // A difference ends the program before anything is measured, as the ratio means something only
    // if both sides do the same work.
    if (modelStreams != bareStreams || modelHooks != bareHooks) {
      std::printf("monitoring_decode_bench: the bare walk's pulled bytes or hooks differ from the model's "
                  "(%zu and %zu bytes, %llu and %llu hooks)\n",
                  modelStreams.size(), bareStreams.size(), static_cast<unsigned long long>(modelHooks),
                  static_cast<unsigned long long>(bareHooks));
      return 1;
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    if (live) {
      // A fresh model each round, made before the clock starts, gives every round the same
      // starting state.
      auto model = MakeModel(hooks);
      double pulling = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int m = 0; m < kMessages; ++m) {
        model->Parse(messages[static_cast<size_t>(m)].get(), 0);
        if (m % 100 == 99) {
          const auto pull = std::chrono::steady_clock::now();
          netmsg::TNXMemoryStream stream;
          uint32_t total = 0;
          // On the parse road total stays 0, so pulled doesn't grow.
          if (parseOnly) model->LiveEventList.Clear();
          else model->GetEvents(stream, 0, total);
          pulled += total;
          pulling += Seconds(pull);
        }
      }
      const double whole = Seconds(start);
      eventsModel.push_back(kMessages * kEventsPerMessage / whole);
      // Subtracting the pulls' time from the whole run leaves the time for the same 80,000 events
      // without them.
      eventsParseOnly.push_back(kMessages * kEventsPerMessage / (whole - pulling));
    }
    // The bare walk follows the model within the same round, so a slow drift in machine speed
    // affects both sides alike.
    if (bare) {
      BareStatus status;
      uint32_t waiting = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int m = 0; m < kMessages; ++m) {
        waiting += BareParse(BytesOf(messages[static_cast<size_t>(m)]->Data), status, barePending);
        if (m % 100 == 99) {
          netmsg::TNXMemoryStream stream;
          BarePull(barePending, waiting, stream);
          // Using the stream's size keeps the pulled result from being optimised away.
          keep += static_cast<uint64_t>(stream.Size());
          waiting = 0;
        }
      }
      eventsBare.push_back(kMessages * kEventsPerMessage / Seconds(start));
    }
    if (ram) {
      auto model = MakeModel(hooks);
      const auto start = std::chrono::steady_clock::now();
      for (int b = 0; b < kBatches; ++b) model->Parse(batches[static_cast<size_t>(b % kDistinctBatches)].get(), 4);
      ramModel.push_back(double(kBatches) * kZoneRecords / Seconds(start));
    }
    if (bare) {
      const auto start = std::chrono::steady_clock::now();
      for (int b = 0; b < kBatches; ++b) keep += BareRam(*batches[static_cast<size_t>(b % kDistinctBatches)]);
      ramBare.push_back(double(kBatches) * kZoneRecords / Seconds(start));
    }
  }
  // Must come before the medians: on a single road the bare vectors are empty, and Median would
  // read past their end.
  if (!bare) return 0;
  const double em = Median(eventsModel), ep = Median(eventsParseOnly), eb = Median(eventsBare),
               rm = Median(ramModel), rb = Median(ramBare);
  std::printf("monitoring_decode_bench: medians of %d alternating rounds (events pulled %llu, hooks %llu, check %llu;\n"
              "  the ceiling checked against the model beforehand: %zu bytes pulled, %llu hooks, the same)\n",
              kRounds, static_cast<unsigned long long>(pulled), static_cast<unsigned long long>(hooks),
              static_cast<unsigned long long>(keep % 1000), bareStreams.size(),
              static_cast<unsigned long long>(bareHooks));
  // The ratio is bare speed over model speed, so 3.0 would mean that the model takes three times
  // as long per event.
  std::printf("  live events, %d messages of %d: Parse into the model %.0f events/s, bare parse %.0f events/s, "
              "ratio %.1f (target at most 5)\n",
              kMessages, kEventsPerMessage, em, eb, eb / em);
  std::printf("    of which Parse alone (the time in GetEvents left out) %.0f events/s\n", ep);
  std::printf("  RAM status, %d batches of %d zone records: Parse into the model %.0f records/s, bare walk %.0f "
              "records/s, ratio %.1f (target at most 5)\n",
              kBatches, kZoneRecords, rm, rb, rb / rm);
  return 0;
}
