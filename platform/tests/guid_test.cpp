/*
 * Checks that GUIDs convert to text and back without loss, in a single form of 38 characters with
 * braces and hyphens. GuidToString and SpellGuid write upper-case digits, while StringToGuid and
 * IsGuidText also take lower case. StringToGuid returns an empty optional for text it refuses, and
 * IsGuidText has to give the same verdict.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace platform {
namespace guid_test {

TEST(GuidTest, NewGuidsAreUniqueVersion4AndFormatted) {
  // The 4 that opens the third group is the version, and 8, 9, A or B opens the fourth because the
  // variant fixes its top two bits to 10.
  const std::regex format("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    const Guid guid = CreateGuid();
    const std::string text = GuidToString(guid);
    ASSERT_TRUE(std::regex_match(text, format)) << text;
    // Version 4 leaves 122 bits free, so a repeat among 10000 points to a broken generator and not
    // to chance.
    ASSERT_TRUE(seen.insert(text).second) << "repeated " << text;
    ASSERT_EQ(StringToGuid(text), guid);
    ASSERT_FALSE(IsNullGuid(guid));
  }
}

TEST(GuidTest, TextShowsTheFieldsMostSignificantFirst) {
  const auto guid = StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->D1, 0x00112233u);
  EXPECT_EQ(guid->D2, 0x4455u);
  EXPECT_EQ(guid->D3, 0x6677u);
  const uint8_t d4[8] = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(0, memcmp(guid->D4, d4, 8));
  // In memory the numbers are little-endian, as in the records that carry GUIDs.
  const uint8_t bytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  // Compares the raw object, so Guid must be 16 bytes without padding. D2, 0x4455, lies there as
  // 55 44, while D4 is a byte array and keeps the order of the text.
  EXPECT_EQ(0, memcmp(&*guid, bytes, 16));
  EXPECT_EQ(GuidToString(*guid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(StringToGuid("{00112233-4455-6677-8899-aabbccddeeff}"), guid);
}

TEST(GuidTest, RejectsEveryOtherText) {
  // Covers missing or wrong brackets, a tail, a shifted hyphen, a digit beyond F and a space for a
  // hyphen. The plus sign matters because number parsers such as strtoul would accept it.
  for (const char* text : {"", "00112233-4455-6677-8899-AABBCCDDEEFF",
                           "{00112233-4455-6677-8899-AABBCCDDEEFF", "(00112233-4455-6677-8899-AABBCCDDEEFF)",
                           "{00112233-4455-6677-8899-AABBCCDDEEFF}x", "{0011223-34455-6677-8899-AABBCCDDEEFF}",
                           "{00112233-4455-6677-8899-AABBCCDDEEFG}", "{00112233 4455-6677-8899-AABBCCDDEEFF}",
                           "{+0112233-4455-6677-8899-AABBCCDDEEFF}"})
    EXPECT_FALSE(StringToGuid(text)) << text;
}

// The check alone says what the reading says: for the text of a GUID with every byte in turn
// replaced by every byte value, and for texts one byte shorter and longer.
TEST(GuidTest, TheCheckAgreesWithTheReading) {
  const std::string good = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
  EXPECT_TRUE(IsGuidText(good));
  EXPECT_TRUE(IsGuidText("{00112233-4455-6677-8899-aabbccddeeff}"));
  for (size_t at = 0; at < good.size(); ++at)
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = good;
      text[at] = static_cast<char>(byte);
      ASSERT_EQ(IsGuidText(text), StringToGuid(text).has_value()) << at << " " << byte;
    }
  EXPECT_FALSE(IsGuidText(good.substr(0, 37)));
  EXPECT_FALSE(IsGuidText(good + "}"));
  EXPECT_FALSE(IsGuidText(""));
}

TEST(GuidTest, NullGuid) {
  EXPECT_TRUE(IsNullGuid(Guid{}));
  EXPECT_EQ(GuidToString(Guid{}), "{00000000-0000-0000-0000-000000000000}");
  // The null GUID is valid text: the optional holds a value here, unlike the empty one for refused
  // text.
  EXPECT_EQ(StringToGuid("{00000000-0000-0000-0000-000000000000}"), Guid{});
}

TEST(GuidTest, SpeltIntoATextAsGuidToStringSpellsIt) {
  const Guid guid{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
  // The old content may be empty, of equal length or longer; it must be replaced, with nothing
  // appended or left over.
  for (const char* before : {"", "{00000000-0000-0000-0000-000000000000}", "a text longer than a GUID's forty characters"}) {
    std::string text = before;
    SpellGuid(guid, text);
    EXPECT_EQ(text, "{00112233-4455-6677-8899-AABBCCDDEEFF}") << before;
  }
}

}  // namespace guid_test
}  // namespace platform
