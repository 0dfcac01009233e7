#include "netmsg/crc16.h"

#include <array>

namespace netmsg {

namespace {

// Entry i: i shifted right eight times, XORing in 0xA001 whenever a 1 bit drops out.
constexpr std::array<uint16_t, 256> MakeCRC16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1u) ? static_cast<uint16_t>((value >> 1) ^ 0xA001u)
                           : static_cast<uint16_t>(value >> 1);
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCRC16Table = MakeCRC16Table();
static_assert(kCRC16Table[0] == 0x0000 && kCRC16Table[1] == 0xC0C1 &&
              kCRC16Table[2] == 0xC181 && kCRC16Table[3] == 0x0140);

}  // namespace

uint16_t CRC16Update(std::span<const uint8_t> buffer, int32_t start, int32_t count,
                     uint16_t seed) {
  if (count < 1 || start < 0 || static_cast<size_t>(start) >= buffer.size()) return seed;
  size_t end = static_cast<size_t>(start) + static_cast<size_t>(count);
  if (end > buffer.size()) end = buffer.size();
  uint16_t crc = seed;
  for (size_t i = static_cast<size_t>(start); i < end; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kCRC16Table[(buffer[i] ^ crc) & 0xFFu]);
  return crc;
}

}  // namespace netmsg
