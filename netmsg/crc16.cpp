#include "netmsg/crc16.h"

#include <array>

namespace netmsg {

namespace {

using CRC16Table = std::array<uint16_t, 256>;

// Table 0, entry i: i shifted right eight times, XORing in 0xA001 whenever a 1 bit drops
// out. Table k, entry i: what byte i contributes when k more bytes follow it (entry i of
// table k-1 taken one more byte on), so that eight bytes are taken in one step.
constexpr std::array<CRC16Table, 8> MakeCRC16Tables() {
  std::array<CRC16Table, 8> tables{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1u) ? static_cast<uint16_t>((value >> 1) ^ 0xA001u)
                           : static_cast<uint16_t>(value >> 1);
    tables[0][i] = value;
  }
  for (size_t k = 1; k < tables.size(); ++k)
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t before = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((before >> 8) ^ tables[0][before & 0xFFu]);
    }
  return tables;
}

constexpr std::array<CRC16Table, 8> kCRC16Tables = MakeCRC16Tables();
static_assert(kCRC16Tables[0][0] == 0x0000 && kCRC16Tables[0][1] == 0xC0C1 &&
              kCRC16Tables[0][2] == 0xC181 && kCRC16Tables[0][3] == 0x0140);

}  // namespace

uint16_t CRC16Update(std::span<const uint8_t> buffer, int32_t start, int32_t count,
                     uint16_t seed) {
  if (count < 1 || start < 0 || static_cast<size_t>(start) >= buffer.size()) return seed;
  size_t end = static_cast<size_t>(start) + static_cast<size_t>(count);
  if (end > buffer.size()) end = buffer.size();
  const auto& t = kCRC16Tables;
  const uint8_t* p = buffer.data() + start;
  const uint8_t* const last = buffer.data() + end;
  uint16_t crc = seed;
  // Eight bytes a step: the CRC meets the first two, and each byte is looked up in the table
  // of how many bytes follow it in the step.
  for (; last - p >= 8; p += 8) {
    const unsigned low = (p[0] ^ crc) & 0xFFu;
    const unsigned high = (p[1] ^ (crc >> 8)) & 0xFFu;
    crc = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; p < last; ++p) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(*p ^ crc) & 0xFFu]);
  return crc;
}

}  // namespace netmsg
