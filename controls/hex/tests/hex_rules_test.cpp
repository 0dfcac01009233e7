/*
 * Checks the hex view's text and byte rules as plain function calls, with no widget shown. Tables
 * cover offset formatting, refused formats and hex digits turned into bytes; single calls cover
 * byte search and the text form of bookmarks.
 */
#include "controls/hex/hex_rules.h"

#include <gtest/gtest.h>

namespace hex_rules_test {

using controls::FormatOffset;
using controls::ParseOffsetFormat;
using controls::TOffsetContext;

// Offset formats: the three menu formats and the parts of the pattern.
TEST(HexOffsetFormat, CaseTable) {
  struct TCase {
    const char* Format;
    int64_t Offset;
    int64_t DataSize;
    int BytesPerRow;
    int BytesPerUnit;
    const char* Expected;
  };
  // The radix is itself written in hex, so 10 means 16 and a means 10. Without a fixed width,
  // zeros pad to the digits of the last offset, not of the size: 256 bytes end at 0xFF, giving two
  // digits. A unit before % divides first: 32 in units of 4 is $8.
  const TCase cases[] = {
      {"-!10:0x|", 0, 8192, 16, 1, "0x0000"},
      {"-!10:0x|", 0x1FF0, 8192, 16, 1, "0x1FF0"},
      {"-!10:0x|", 255, 256, 16, 1, "0xFF"},
      {"-!10:0x|", 16, 51200000, 16, 1, "0x0000010"},
      {"a:|", 12, 65536, 16, 1, "00012"},
      {"a:|", 65535, 65536, 16, 1, "65535"},
      {"0!8:o|", 8, 65536, 16, 1, "o10"},
      {"0!8:o|", 0, 65536, 16, 1, "o0"},
      {"4!a:|h", 7, 10, 16, 1, "0007h"},
      {"r%a:|", 48, 8192, 16, 1, "003"},
      {"c%0!10:|", 8, 8192, 16, 2, "4"},
      {"4%0!10:$|", 32, 8192, 16, 1, "$8"},
      {"0!2:%|", 5, 16, 16, 1, "%101"},
      {"-!10:|", 0, 0, 16, 1, "0"},
  };
  for (const TCase& c : cases) {
    const auto format = ParseOffsetFormat(c.Format);
    // Stops the test here, since the format is dereferenced below.
    ASSERT_TRUE(format.has_value()) << c.Format;
    const TOffsetContext context{c.DataSize, c.BytesPerRow, c.BytesPerUnit, false};
    EXPECT_EQ(FormatOffset(*format, c.Offset, context), c.Expected) << c.Format << " " << c.Offset;
  }
}

TEST(HexOffsetFormat, RefusedFormats) {
  // Radixes 1 and 11 (17) fall outside 2 to 16, and a unit of 0 would divide by zero.
  for (const char* text : {"", "10", "10:", ":|", "1:|", "11:|", "x!10:|", "-10:|", "q%10:|", "0%10:|", "10:a|b|c"}) {
    EXPECT_FALSE(ParseOffsetFormat(text).has_value()) << text;
  }
}

TEST(HexDigitsToBytes, PairsSkippedAndUnpairedDigits) {
  struct TCase {
    const char* Text;
    bool Swap;
    std::string Expected;
  };
  // Separators may split a pair, a last lone digit is dropped, and Swap exchanges the two digits,
  // so 41 gives 0x14.
  const TCase cases[] = {
      {"41 4a", false, "\x41\x4A"},
      {"414", false, "\x41"},
      {"4 1-4,A", false, "\x41\x4A"},
      {"41 4a", true, "\x14\xA4"},
      {"zz", false, ""},
      {"", false, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(controls::HexDigitsToBytes(c.Text, c.Swap), c.Expected) << c.Text;
}

TEST(HexFind, BoundsAndCase) {
  const std::string data = "abcABCabc\xC9t\xE9";
  EXPECT_EQ(controls::FindBytes(data, "ABC", 0, -1, false), 3);
  EXPECT_EQ(controls::FindBytes(data, "ABC", 0, -1, true), 0);
  EXPECT_EQ(controls::FindBytes(data, "abc", 1, -1, false), 6);
  // Last is inclusive: the match covers 6 to 8, so 7 refuses it and 8 accepts it.
  EXPECT_EQ(controls::FindBytes(data, "abc", 1, 7, false), -1);  // the match would end past Last
  EXPECT_EQ(controls::FindBytes(data, "abc", 1, 8, false), 6);
  EXPECT_EQ(controls::FindBytes(data, "\xE9T\xC9", 0, -1, true), 9);  // \xC9 and \xE9 are one letter
  EXPECT_EQ(controls::FindBytes(data, "\xE9T\xC8", 0, -1, true), -1);
  EXPECT_EQ(controls::FindBytes(data, "\xE9T\xE9", 0, -1, true), 9);
  EXPECT_EQ(controls::FindBytes(data, "", 0, -1, false), -1);
  EXPECT_EQ(controls::FindBytes(data, "abc", 100, -1, false), -1);
}

TEST(HexBookmarks, TextRoundTripAndBadEntries) {
  controls::THexBookmarks marks;
  marks[0] = {5, false};
  marks[9] = {51199999, true};
  const std::string text = controls::BookmarksToText(marks);
  EXPECT_EQ(text, "0:5:h;9:51199999:c");
  // A bad entry is dropped alone; slot 5 after it is still read.
  const auto back = controls::BookmarksFromText(text + ";x:1:h;3:-1:h;4:7:q;5:8:c");
  EXPECT_EQ(back[0].Offset, 5);
  EXPECT_EQ(back[9].Offset, 51199999);
  EXPECT_TRUE(back[9].InCharField);
  EXPECT_EQ(back[3].Offset, -1);
  EXPECT_EQ(back[4].Offset, -1);
  EXPECT_EQ(back[5].Offset, 8);
}

}  // namespace hex_rules_test
