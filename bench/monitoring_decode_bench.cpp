// Decoding a Solvanta panel's messages into its status model: 10,000 protocol version-2 live
// event messages of eight events each (zones opened and closed, areas armed and disarmed,
// doors, PGMs and output blocks) and 1,000 RAM-status batches of 384 zone records, each
// through Parse into a Solvanta model whose hooks count (the waiting events pulled with
// GetEvents every 100 messages). Beside them, as the ceiling, a bare parse of the same bytes
// in the same run: the same walk into structs on the stack, no objects. Events (or zone
// records) per second of both and their ratio, medians of alternating rounds; and the
// events per second of Parse alone, the time spent pulling the events left out.
// `monitoring_decode_bench [live|ram|parse]` runs one road of the model alone, for a profiler
// (parse: the live road with the waiting events dropped instead of pulled).
#include "comm/events/event_list.h"
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/record_items.h"
#include "monitoring/decoders/solvanta_event_layout.h"
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0003_messages.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
constexpr int kDistinctBatches = 10;
constexpr int kRounds = 5;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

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
  const bool on = m % 2 == 0;
  const auto zone = static_cast<uint8_t>(1 + (m / 2) % 200);
  const auto area = static_cast<uint8_t>(1 + (m / 2) % 32);
  const auto door = static_cast<uint8_t>(1 + (m / 2) % 64);
  const auto relay = static_cast<uint8_t>((m / 2) % 16);
  Bytes out;
  Bytes trailer{0xA0, 1, 0xA1};
  Put32(trailer, static_cast<uint32_t>(m * kEventsPerMessage));
  trailer.insert(trailer.end(), {0xA2, 0});
  Record(out, on ? 1 : 0, 0, {1, zone, 0}, trailer);
  Record(out, on ? 1 : 0, 0, {1, static_cast<uint8_t>(zone + 200), 0}, {0xA2, 1});
  Record(out, on ? 12 : 22, on ? 4 : 2, {77, area}, {0xA2, 2});
  Record(out, on ? 90 : 91, 0, {5, door}, {0xA2, 3});
  Record(out, on ? 83 : 94, 0, {5, door}, {0xA2, 4});
  Record(out, 96, 0, {80, 3, 2, 32, static_cast<uint8_t>(1 + relay % 4), 33, static_cast<uint8_t>(on ? 1 : 0), 51, 2, 52, 1}, {0xA2, 5});
  Record(out, 97, 0, {80, 3, 2, 32, static_cast<uint8_t>(1 + relay % 8), 33, static_cast<uint8_t>(on ? 1 : 0)}, {0xA2, 6});
  Record(out, 193, 0,
         {80, 3, 2, 90, relay, 0x31, 0xB6, 0x1E, static_cast<uint8_t>(on ? 0x1B : 0x0B), 0x12, 0, 0, 0, 0},
         {0xA2, 7});
  return out;
}

Bytes ZoneItems(int zone, bool on) {
  const auto flags = static_cast<uint8_t>(on ? 0x02 : 0x00);
  return {2, 0, 1, static_cast<uint8_t>(1 + zone % 32), 13, 0, 1, flags, 17, 0, 2,
          static_cast<uint8_t>(on ? 0x40 : 0x00), 0};
}

void Fill(netmsg::TNXMemoryStream& s, const Bytes& b) {
  s.Write(b.data(), static_cast<int64_t>(b.size()));
  s.SetPosition(0);
}

// ---- the bare walk ----

struct BareParam {
  uint8_t type;
  uint8_t length;
  uint32_t number;
};
struct BareEvent {
  uint32_t seconds, id;
  uint8_t group, sub, bank, count;
  std::array<BareParam, 16> params;
};

uint32_t BareLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The version-2 walk of the decoder, into a struct on the stack; a sum keeps the work.
uint64_t BareParse(TItemData payload) {
  uint64_t sum = 0;
  uint8_t bank = 0, offset = 0;
  uint32_t base = 0;
  size_t at = 0;
  const size_t size = payload.size();
  while (at < size) {
    if (payload[at++] != solvanta::kV2RecordStart || at >= size) continue;
    const size_t length = payload[at++];
    const size_t start = at;
    if (at >= size || payload[at] != solvanta::kV2BodyMarker || size - at < solvanta::kV2BodyHeaderSize) continue;
    BareEvent e{};
    e.seconds = BareLe32(&payload[at + 1]);
    e.group = payload[at + 5];
    e.sub = payload[at + 6];
    at += solvanta::kV2BodyHeaderSize;
    size_t read = solvanta::kV2BodyHeaderSize;
    while (read < length && at < size && e.count < e.params.size()) {
      const uint8_t type = payload[at++];
      ++read;
      const int n = solvanta::V2ParamLength(type);
      if (n < 0 || size - at < static_cast<size_t>(n)) break;
      e.params[e.count++] = {type, static_cast<uint8_t>(n), solvanta::ParamNumber(&payload[at], static_cast<size_t>(n))};
      at += static_cast<size_t>(n);
      read += static_cast<size_t>(n);
    }
    if (read < length) at = std::min(start + length, size);
    while (at < size && payload[at] != solvanta::kV2RecordStart && payload[at] != solvanta::kV2BodyMarker) {
      const uint8_t tag = payload[at++];
      if (tag == solvanta::kV2TagBank && at < size) bank = payload[at++];
      else if (tag == solvanta::kV2TagIdBase && size - at >= 4) base = BareLe32(&payload[at]), at += 4;
      else if (tag == solvanta::kV2TagIdOffset && at < size) offset = payload[at++];
    }
    e.bank = bank;
    e.id = base + offset;
    sum += e.id + e.group + e.sub + e.bank + e.seconds;
    for (uint8_t i = 0; i < e.count; ++i) sum += e.params[i].number;
  }
  return sum;
}

// The zone records' items, flags split as the decoder splits them.
uint64_t BareRam(const netmsg::TNXBatchMessage& batch) {
  uint64_t sum = 0;
  for (int i = 0; i < batch.OutMsgList.Count(); ++i) {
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::unique_ptr<THNPMonitoringSolvanta> MakeModel(uint64_t& hooks) {
  std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoringSolvanta", 173, 2, 1, 0, 0);
  std::unique_ptr<THNPMonitoringSolvanta> model(static_cast<THNPMonitoringSolvanta*>(made.release()));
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
  const bool live = road != "ram", ram = road.empty() || road == "ram", bare = road.empty();
  netmsg::RegisterNetmsgUnits();
  RegisterStatusDecoders();
  comm::RegisterCommEventClasses();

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
      Fill(read->ResultSuccess, ZoneItems(z, (b + z) % 2 == 0));
      batch->OutMsgList.Add(std::move(read));
    }
    batches.push_back(std::move(batch));
  }

  std::vector<double> eventsModel, eventsParseOnly, eventsBare, ramModel, ramBare;
  uint64_t keep = 0, hooks = 0, pulled = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (live) {
      auto model = MakeModel(hooks);
      double pulling = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int m = 0; m < kMessages; ++m) {
        model->Parse(messages[static_cast<size_t>(m)].get(), 0);
        if (m % 100 == 99) {
          const auto pull = std::chrono::steady_clock::now();
          netmsg::TNXMemoryStream stream;
          uint32_t total = 0;
          if (parseOnly) model->LiveEventList.Clear();
          else model->GetEvents(stream, 0, total);
          pulled += total;
          pulling += Seconds(pull);
        }
      }
      const double whole = Seconds(start);
      eventsModel.push_back(kMessages * kEventsPerMessage / whole);
      eventsParseOnly.push_back(kMessages * kEventsPerMessage / (whole - pulling));
    }
    if (bare) {
      const auto start = std::chrono::steady_clock::now();
      for (const auto& message : messages) keep += BareParse(BytesOf(message->Data));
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
  if (!bare) return 0;
  const double em = Median(eventsModel), ep = Median(eventsParseOnly), eb = Median(eventsBare),
               rm = Median(ramModel), rb = Median(ramBare);
  std::printf("monitoring_decode_bench: medians of %d alternating rounds (events pulled %llu, hooks %llu, check %llu)\n",
              kRounds, static_cast<unsigned long long>(pulled), static_cast<unsigned long long>(hooks),
              static_cast<unsigned long long>(keep % 1000));
  std::printf("  live events, %d messages of %d: Parse into the model %.0f events/s, bare parse %.0f events/s, "
              "ratio %.1f (target at most 5)\n",
              kMessages, kEventsPerMessage, em, eb, eb / em);
  std::printf("    of which Parse alone (the time in GetEvents left out) %.0f events/s, ratio %.1f\n", ep, eb / ep);
  std::printf("  RAM status, %d batches of %d zone records: Parse into the model %.0f records/s, bare walk %.0f "
              "records/s, ratio %.1f (target at most 5)\n",
              kBatches, kZoneRecords, rm, rb, rb / rm);
  return 0;
}
