/*
 * Pins the framing of texts from both sides. Texts are framed, compared byte for byte and read
 * back, then damaged frames are read to show that they succeed with an empty text, while an array
 * without bytes fails.
 */
#include "common/records/cms_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cms_data_test {

using Bytes = std::vector<uint8_t>;
// Written out as a number, so the test holds the value callers see. The cast is needed because the
// literal does not fit a signed 32-bit integer.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

TEST(StrToCMSData, CountsTheUTF8BytesAhead) {
  struct Case {
    std::string text;
    Bytes data;
  };
  const Case cases[] = {
      {"abc", {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}},
      {"\xC3\xA9", {0x02, 0x00, 0x00, 0x00, 0xC3, 0xA9}},  // é
      {std::string(300, 'x'), [] {
         // 300 is 0x012C, so this case needs the second count byte, which the short texts leave at
         // 0.
         Bytes b = {0x2C, 0x01, 0x00, 0x00};
         b.insert(b.end(), 300, 'x');
         return b;
       }()},
  };
  for (const Case& c : cases) {
    // The stray byte must be gone afterwards, both on success and, below, on failure.
    Bytes data = {0xEE};
    EXPECT_EQ(receiver::StrToCMSData(c.text, data), 0);
    EXPECT_EQ(data, c.data);
    std::string back;
    EXPECT_EQ(receiver::CMSDataToStr(data, back), 0);
    EXPECT_EQ(back, c.text);
  }
  Bytes none = {0xEE};
  EXPECT_EQ(receiver::StrToCMSData("", none), kFail);
  EXPECT_TRUE(none.empty());
}

TEST(CMSDataToStr, AnythingButTheCountedUTF8GivesTheEmptyText) {
  struct Case {
    const char* what;
    Bytes data;
    std::string text;
  };
  // The malformed UTF-8 rows hit different checks. C0 AF decodes to 0x2F, too small for two bytes;
  // ED A0 80 decodes to 0xD800, a surrogate; F4 90 80 80 decodes to 0x110000, one past the limit.
  // The Latin-1 byte 0xE9 looks like the lead of a three-byte sequence with nothing behind it.
  const Case cases[] = {
      {"count 0", {0x00, 0x00, 0x00, 0x00}, ""},
      {"count beyond the bytes", {0x03, 0x00, 0x00, 0x00, 'a', 'b'}, ""},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, ""},
      {"huge count", {0x00, 0x00, 0x00, 0x80, 'a'}, ""},
      {"fewer than 4 bytes", {0x01, 0x00}, ""},
      {"bytes beyond the count are ignored", {0x01, 0x00, 0x00, 0x00, 'a', 'b'}, "a"},
      {"lone continuation byte", {0x01, 0x00, 0x00, 0x00, 0x80}, ""},
      {"cut sequence", {0x02, 0x00, 0x00, 0x00, 'a', 0xC3}, ""},
      {"overlong slash", {0x02, 0x00, 0x00, 0x00, 0xC0, 0xAF}, ""},
      {"surrogate", {0x03, 0x00, 0x00, 0x00, 0xED, 0xA0, 0x80}, ""},
      {"beyond U+10FFFF", {0x04, 0x00, 0x00, 0x00, 0xF4, 0x90, 0x80, 0x80}, ""},
      {"Latin-1 byte", {0x03, 0x00, 0x00, 0x00, 'c', 'a', 0xE9}, ""},
      {"four-byte character", {0x04, 0x00, 0x00, 0x00, 0xF0, 0x9F, 0x94, 0x94}, "\xF0\x9F\x94\x94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "left over";
    EXPECT_EQ(receiver::CMSDataToStr(c.data, text), 0);
    EXPECT_EQ(text, c.text);
  }
  // An empty array fails and leaves the text alone.
  std::string text = "left over";
  EXPECT_EQ(receiver::CMSDataToStr(Bytes{}, text), kFail);
  // The length of 5 shows that a null pointer is refused whatever length comes with it.
  EXPECT_EQ(receiver::CMSDataToStr(nullptr, 5, text), kFail);
  EXPECT_EQ(text, "left over");
}

}  // namespace cms_data_test
