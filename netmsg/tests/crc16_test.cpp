// The CRC-16 of panel data blocks and reporting frames.
#include "netmsg/crc16.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace netmsg {
namespace crc16_test {

// Takes the characters without a closing zero, so "abc" gives 3 bytes.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CRC16, KnownValues) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t start, count;
    uint16_t seed, expected;
  };
  const std::vector<uint8_t> fox = Bytes("The quick brown fox jumps over the lazy dog");
  // Lengths are chosen around the eight-byte step: 43 is five steps and 3 bytes, 17 is two steps
  // and 1, 16 is exactly two. The "xxabc" case must equal plain "abc", which shows that bytes
  // before the start index do not count. Starting at 3 in a 3-byte buffer is already past the end
  // and gives the seed back.
  const Case cases[] = {
      {"abc seeded with 0xFFFF", Bytes("abc"), 0, 3, 0xFFFF, 0x5749},
      {"CRC-16/MODBUS check value", Bytes("123456789"), 0, 9, 0xFFFF, 0x4B37},
      {"count 0 returns the seed", Bytes("abc"), 0, 0, 0x1234, 0x1234},
      {"negative count returns the seed", Bytes("abc"), 0, -5, 0xBEEF, 0xBEEF},
      {"from a start index", Bytes("xxabc"), 2, 3, 0xFFFF, 0x5749},
      // Longer runs: whole steps of eight bytes, with and without bytes left over.
      {"43 bytes", fox, 0, 43, 0xFFFF, 0xA89C},
      {"17 bytes from index 3", fox, 3, 17, 0xFFFF, 0xC500},
      {"16 bytes from index 5, other seed", fox, 5, 16, 0x1234, 0x90CF},
      {"8 bytes seeded with 0", fox, 0, 8, 0x0000, 0xA401},
      // A single byte seeded with 0 is the table entry of that byte.
      {"table entry 1", {0x01}, 0, 1, 0x0000, 0xC0C1},
      {"table entry 2", {0x02}, 0, 1, 0x0000, 0xC181},
      {"table entry 3", {0x03}, 0, 1, 0x0000, 0x0140},
      {"table entry 0", {0x00}, 0, 1, 0x0000, 0x0000},
      // Never read outside the buffer.
      {"count past the end is cut", Bytes("abc"), 0, 1000, 0xFFFF, 0x5749},
      {"start past the end", Bytes("abc"), 3, 2, 0xFFFF, 0xFFFF},
      {"negative start", Bytes("abc"), -1, 2, 0xFFFF, 0xFFFF},
      {"empty buffer", {}, 0, 4, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CRC16Update(c.data, c.start, c.count, c.seed), c.expected) << c.what;
}

TEST(CRC16, SplitFeedingGivesTheWholeBlocksValue) {
  std::vector<uint8_t> block;
  // As 37 is odd, the low byte runs through all 256 values before repeating, so 300 bytes hold
  // each value at least once.
  for (int i = 0; i < 300; ++i) block.push_back(static_cast<uint8_t>(i * 37 + 11));
  const uint16_t whole = CRC16Update(block, 0, static_cast<int32_t>(block.size()), 0xFFFF);
  // Cuts fall at 0, 7, 14 and so on up to 294. Steps of 7 move the cut through every offset within
  // an eight-byte step, and the cut at 0 checks that an empty first part changes nothing.
  for (int32_t split = 0; split <= static_cast<int32_t>(block.size()); split += 7) {
    const uint16_t first = CRC16Update(block, 0, split, 0xFFFF);
    // The first part's result serves as the seed of the second. This works only while CRC16Update
    // returns the bare running value, with no final inversion.
    const uint16_t both =
        CRC16Update(block, split, static_cast<int32_t>(block.size()) - split, first);
    EXPECT_EQ(both, whole) << "split at " << split;
  }
}

}  // namespace crc16_test
}  // namespace netmsg
