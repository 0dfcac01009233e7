// Numbers in byte arrays, least significant byte first: the order of the reporting frames'
// fields, as TNXMemoryStream::WriteWord and WriteDWord write them in a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace netmsg {

inline void AppendWordLE(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendDWordLE(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The word or double word at `at`; 0 when the bytes end before its last byte.
inline uint16_t WordLEAt(std::span<const uint8_t> bytes, size_t at) {
  if (bytes.size() < at + 2) return 0;
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline uint32_t DWordLEAt(std::span<const uint8_t> bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace netmsg
