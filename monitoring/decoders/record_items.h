// The payload of a record-based panel's status record: a run of items, each a 16-bit id
// (low byte first), a length byte and that many data bytes. The walk hands over whole
// items only; the first item whose header or data is cut ends it.
#pragma once

#include "monitoring/decoders/hnp_monitoring.h"
#include "netmsg/memory_stream.h"

#include <cstddef>
#include <cstdint>

namespace monitoring {

// Every byte the stream holds, from its start.
inline TItemData BytesOf(const netmsg::TNXMemoryStream& stream) {
  return TItemData(stream.Memory(), static_cast<size_t>(stream.Size()));
}

template <class Visit>
void ForEachRecordItem(TItemData Payload, Visit&& visit) {
  size_t at = 0;
  while (Payload.size() - at >= 3) {
    const uint16_t id = static_cast<uint16_t>(Payload[at] | (Payload[at + 1] << 8));
    const size_t length = Payload[at + 2];
    at += 3;
    if (Payload.size() - at < length) return;
    visit(id, Payload.subspan(at, length));
    at += length;
  }
}

// Flag k of an item's data: bit k mod 8 of byte k div 8; a byte the data lacks reads clear.
inline bool ItemFlag(TItemData Data, size_t k) { return k / 8 < Data.size() && ((Data[k / 8] >> (k % 8)) & 1u); }

}  // namespace monitoring
