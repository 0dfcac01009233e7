/*
 * Checks the byte-to-text routines with small tables of streams and expected texts. The streams
 * are moved off their start before the call, so the tests also pin where a routine reads from and
 * where it leaves the position.
 */
#include "common/records/account_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace account_text_test {

foundation::TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
  return foundation::TMemoryStream(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

struct AccountCase {
  std::vector<uint8_t> bytes;
  std::string text;
};

TEST(AccountNoStreamToStr, ReadsPackedDigitsWithTenAsZero) {
  const AccountCase cases[] = {
      {{}, ""},
      {{0xA1, 0x2A}, "0120"},
      {{0x12, 0x3A, 0xA5, 0x67}, "12300567"},
      {{0x00, 0xFF, 0xBC}, "00FFBC"},  // only A stands for a zero digit
      {{0x35, 0x79}, "3579"},
  };
  // The stream stands at its end before the call. A routine that read from the current position
  // would return nothing, and one that did not restore it would fail the second check.
  for (const AccountCase& c : cases) {
    foundation::TMemoryStream stream = StreamOf(c.bytes);
    stream.SetPosition(static_cast<int64_t>(c.bytes.size()));  // read from the first byte anyway
    EXPECT_EQ(receiver::AccountNoStreamToStr(&stream), c.text);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.bytes.size()));
  }
  EXPECT_EQ(receiver::AccountNoStreamToStr(nullptr), "");
}

struct AddressCase {
  std::vector<uint8_t> bytes;
  std::string text;
};

TEST(IPAddressStreamToStr, FirstFourBytesDottedOrNothing) {
  const AddressCase cases[] = {
      {{192, 168, 1, 10}, "192.168.1.10"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{10, 1, 255, 7, 99, 98}, "10.1.255.7"},
      {{10, 1, 2}, ""},
      {{}, ""},
  };
  for (const AddressCase& c : cases) {
    foundation::TMemoryStream stream = StreamOf(c.bytes);
    // Neither the start nor the end of the longer streams, so the 0 expected afterwards shows a
    // real rewind, also for the streams that are too short.
    stream.SetPosition(2);
    // Old content in the output shows that a failing call clears it instead of leaving it alone.
    std::string text = "left over";
    receiver::IPAddressStreamToStr(&stream, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(stream.Position(), 0);
  }
  std::string text = "left over";
  receiver::IPAddressStreamToStr(nullptr, text);
  EXPECT_EQ(text, "");
}

TEST(IPBytesToStr, JoinsUpToTheHighestIndex) {
  const uint8_t bytes[] = {1, 22, 255, 0};
  // The argument is the last index and not a count: 3 joins four bytes, 0 joins one and -1 joins
  // none.
  EXPECT_EQ(receiver::IPBytesToStr(bytes, 3), "1.22.255.0");
  EXPECT_EQ(receiver::IPBytesToStr(bytes, 0), "1");
  EXPECT_EQ(receiver::IPBytesToStr(bytes, -1), "");
}

}  // namespace account_text_test
