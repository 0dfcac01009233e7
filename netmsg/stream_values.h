// The byte forms of the persistent stream's integer values, shared by TPSWriter and by the
// writers that put a whole object's stream form into a buffer of their own.
#pragma once

#include "netmsg/persistent_stream.h"

#include <cstddef>
#include <cstdint>

namespace netmsg {

// Longest form EncodeInteger64 gives: the tag and eight bytes.
inline constexpr size_t kMaxIntegerBytes = 9;

// Smallest of vaInt8, vaInt16, vaInt32 with the value least significant byte first; the
// count of bytes put at `out` (2, 3 or 5).
inline size_t EncodeInteger(int32_t value, uint8_t* out) {
  const auto v = static_cast<uint32_t>(value);
  if (value >= -128 && value <= 127) {
    out[0] = static_cast<uint8_t>(TValueType::vaInt8);
    out[1] = static_cast<uint8_t>(v);
    return 2;
  }
  if (value >= -32768 && value <= 32767) {
    out[0] = static_cast<uint8_t>(TValueType::vaInt16);
    out[1] = static_cast<uint8_t>(v);
    out[2] = static_cast<uint8_t>(v >> 8);
    return 3;
  }
  out[0] = static_cast<uint8_t>(TValueType::vaInt32);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(v >> (8 * i));
  return 5;
}

// The integer form when the value fits 32 bits, else vaInt64 and eight bytes.
inline size_t EncodeInteger64(int64_t value, uint8_t* out) {
  if (value >= INT32_MIN && value <= INT32_MAX) return EncodeInteger(static_cast<int32_t>(value), out);
  out[0] = static_cast<uint8_t>(TValueType::vaInt64);
  const auto v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<uint8_t>(v >> (8 * i));
  return 9;
}

// Reads a class name (a string value) and finds the registered class of that name; nullptr
// when there is none.
const TClassInfo* ReadClassOfStream(TPSReader& reader);

}  // namespace netmsg
