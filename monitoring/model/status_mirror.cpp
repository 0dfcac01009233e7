/*
 * Streams a bit mirror as an integer count followed by one true or false value tag per bit, so
 * reading back what was written gives the same bits in the same order.
 */
#include "monitoring/model/status_mirror.h"

#include "netmsg/stream_errors.h"

namespace monitoring {

void WriteMirror(netmsg::TPSWriter& writer, const TBitMirror& mirror) {
  writer.WriteInteger(static_cast<int32_t>(mirror.size()));
  for (bool bit : mirror) writer.WriteValue(bit ? netmsg::TValueType::vaTrue : netmsg::TValueType::vaFalse);
}

TBitMirror ReadMirror(netmsg::TPSReader& reader) {
  const int32_t length = reader.ReadInteger();
  // The sign is tested first because the casts below would turn -1 into a huge unsigned length.
  if (length < 0) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  reader.CheckLength(static_cast<uint64_t>(length));
  TBitMirror mirror(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    const netmsg::TValueType v = reader.ReadValue();
    if (v == netmsg::TValueType::vaTrue) mirror[static_cast<size_t>(i)] = true;
    else if (v != netmsg::TValueType::vaFalse) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  }
  return mirror;
}

}  // namespace monitoring
