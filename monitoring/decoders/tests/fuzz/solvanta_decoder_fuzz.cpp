// The Solvanta decoder takes event messages of both protocol versions, live and buffered,
// RAM records, module lists and registered-module records as the panel sends them: any
// bytes must decode without crashing, hanging or leaking, raise the ignored events of a
// message at most once, keep the model within its bounds, and leave events that reload.
// The first byte picks the path; the framing of the rest is told in
// tests/data/build_solvanta_event_fixtures.py.
#include "comm/events/event_list.h"
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid000d_messages.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace monitoring;

// Joins n bytes low byte first: 34 12 in hex gives 0x1234. Callers check beforehand that the bytes
// are there, and n may not exceed 4, since a shift of 32 or more is undefined.
uint32_t FuzzLe(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// Rewinds after writing, so that a reader going by the position starts at the first byte. An empty
// input skips the write and leaves an empty stream.
void FuzzFill(netmsg::TNXMemoryStream& stream, const uint8_t* data, size_t size) {
  if (size) stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
}

template <class M>
HRESULT ParseEvents(THNPMonitoringSolvanta& model, M& message, const uint8_t* data, size_t size) {
  FuzzFill(message.Data, data, size);
  return model.Parse(&message, 0);
}

// Every waiting event pulled out and read back.
void CheckReload(comm::TNXEventList& list, bool buffered, THNPMonitoringSolvanta& model) {
  // Taken before the pull, because pulling has to empty the list; the reloaded list must then hold
  // just as many events.
  const int count = list.Count();
  netmsg::TNXMemoryStream pulled;
  uint32_t total = 0, number = 0;
  if (buffered) model.GetBufferedEvents(pulled, number, total);
  else model.GetEvents(pulled, 0, total);
  comm::TNXEventList reloaded;
  reloaded.LoadFromStream(pulled);
  if (reloaded.Count() != count || list.Count() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  netmsg::RegisterNetmsgUnits();
  RegisterStatusDecoders();
  comm::RegisterCommEventClasses();
  // The low three bits pick the path and, on path 3, the high three bits give the bank: 0xC3 means
  // path 3 and bank 6.
  const uint8_t path = data[0] % 8;
  const uint8_t protocol = path < 2 ? 1 : 2;
  // The model is made anew for each input, so nothing one input leaves behind can change how the
  // next one decodes.
  std::unique_ptr<TMonitoring> made = CreateMonitoring("THNPMonitoringSolvanta", 173, protocol, 1, 0, 0);
  auto& model = static_cast<THNPMonitoringSolvanta&>(*made);
  // Eight banks start at latest ids 0, 10, 20 and so on up to 70, so ids in the input can fall
  // below, on or above what the model already holds.
  for (int bank = 0; bank < 8; ++bank) model.LatestEventID.Add(bank * 10);
  model.SessionID = 5;
  // Zone 3 is discarded for both groups 1 and 0, so events of either group can reach the
  // ignored-event count.
  model.EventDiscardedList.Add(1, 3);
  model.EventDiscardedList.Add(0, 3);
  TModuleStatus* known = model.Modules.GetModule(1);
  known->SerialNo = "00000001";
  known->ModuleID = 1;
  int ignoredRaises = 0;
  model.OnIncIgnoredEvents = [&](TMonitoring&, uint32_t n) {
    // A raise of zero events is as wrong as one above the cap; how often the hook ran is judged
    // after the parse.
    if (n == 0 || n > THNPMonitoringSolvanta::kMaxIgnoredEventsRaised) std::abort();
    ++ignoredRaises;
  };
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  switch (path) {
    case 0: {
      netmsg::TNXPID0003_LiveEventMessage message;
      ParseEvents(model, message, rest, left);
      break;
    }
    case 1: {
      netmsg::TNXPID0003_BufferEvent_V1_Message message;
      ParseEvents(model, message, rest, left);
      break;
    }
    case 2: {
      netmsg::TNXPID0003_LiveEventMessage message;
      ParseEvents(model, message, rest, left);
      break;
    }
    case 3: {
      // Three 32-bit fields come before the event bytes: lower id, upper id and count. A shorter
      // input has no complete range and is passed over.
      if (left < 12) return 0;
      netmsg::TNXPID0003_BufferEvent_V2_Message message;
      message.Bank = data[0] >> 5;
      message.LowerID = FuzzLe(rest, 4);
      message.UpperID = FuzzLe(rest + 4, 4);
      message.Count = FuzzLe(rest + 8, 4);
      ParseEvents(model, message, rest + 12, left - 12);
      break;
    }
    case 4: {
      if (left < 3) return 0;
      netmsg::TNXBatchMessage batch;
      auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
      read->RecordType = rest[0];
      read->RecordNoStart = static_cast<uint16_t>(FuzzLe(rest + 1, 2));
      FuzzFill(read->ResultSuccess, rest + 3, left - 3);
      batch.OutMsgList.Add(std::move(read));
      model.Parse(&batch, 4);
      break;
    }
    case 5: {
      netmsg::TNXPID000D_GetListMessage list;
      FuzzFill(list.Data, rest, left);
      model.Parse(&list, 2);
      break;
    }
    case 6: {
      if (left < 2) return 0;
      netmsg::TNXPID0007_RegisteredModuleInfoMessage info;
      auto read = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
      read->RecordNoStart = static_cast<uint16_t>(FuzzLe(rest, 2));
      FuzzFill(read->ResultSuccess, rest + 2, left - 2);
      info.Records.Add(std::move(read));
      model.Parse(&info, 32);
      break;
    }
    case 7: {
      netmsg::TNXPID0003_BufferEventMessage message;
      ParseEvents(model, message, rest, left);
      break;
    }
  }
  // These hold whatever the input was: no bank is added or lost, the parsing type is back to 0,
  // and the lists filled on demand stay capped. They are checked before the reloads, which empty
  // the event lists.
  if (ignoredRaises > 1 || model.ParsingDataType != 0 || model.LatestEventID.Count() != 8 ||
      model.ModuleCount() > kMaxModuleStatuses || model.PGMs.Count() > kMaxItemsMadeOnDemand ||
      model.AUXs.Count() > kMaxItemsMadeOnDemand || model.Outputs.Count() > kMaxItemsMadeOnDemand ||
      model.Macros.Count() > kMaxItemsMadeOnDemand || model.IPs.Count() > kMaxItemsMadeOnDemand)
    std::abort();
  CheckReload(model.LiveEventList, false, model);
  CheckReload(model.BufferedEventList, true, model);
  return 0;
}
