/*
 * Checks the address rules as plain functions, without any widget: reading a text into four
 * octets, packing them into one number, and deciding which typed digits an octet takes. Each table
 * row is one input with its expected result.
 */
#include <gtest/gtest.h>

#include "controls/edits/edit_rules.h"

namespace controls {
namespace ip_edit_rules_test {

TEST(IPEditRules, ReadsAddressTexts) {
  const struct {
    const char* text;
    bool read;
    TIPOctets octets;
  } cases[] = {
      {"192.168.1.10", true, {192, 168, 1, 10}},
      {"192,168,1,10", true, {192, 168, 1, 10}},      // commas count as full stops
      {"007.0.0.1", true, {7, 0, 0, 1}},              // parts read as decimals, not octal
      {"255.255.255.255", true, {255, 255, 255, 255}}, // taken, not mistaken for a refusal
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"1.2.3", true, {1, 2, 0, 3}},                  // as the socket library reads it
      {"300.1.1.1", false, {}},                       // a part above 255
      {"1.2.x.4", false, {}},                         // a part that is not an integer
      {"1.2.0x3.4", false, {}},                       // nor a hexadecimal one
      {"-1.2.3.4", false, {}},
      {"1..3.4", false, {}},
      {"", false, {}},
      {"1.2.3.4.5", false, {}},
      {"99999999999.1.1.1", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto octets = ReadIPText(c.text);
    // Stops here on a mismatch, so the octets below are compared only when both sides agree that
    // there are some.
    ASSERT_EQ(octets.has_value(), c.read);
    if (octets) {
      EXPECT_EQ(*octets, c.octets);
    }
  }
}

TEST(IPEditRules, TheNumberHoldsIP1InItsLowestByte) {
  const TIPOctets octets{192, 168, 1, 10};
  // 192 is C0, 168 is A8, 1 is 01 and 10 is 0A; the first octet is the rightmost pair of digits.
  EXPECT_EQ(IPLongOf(octets), 0x0A01A8C0u);
  EXPECT_EQ(OctetsOfIPLong(0x0A01A8C0u), octets);
  EXPECT_EQ(IPTextOf(octets), "192.168.1.10");
}

TEST(IPEditRules, OctetsTakeDigitsUpTo255) {
  const struct {
    const char* text;
    int selStart, selLength;
    char digit;
    bool accepted;
  } cases[] = {
      {"25", 2, 0, '5', true},   {"25", 2, 0, '6', false}, {"", 0, 0, '2', true},
      {"255", 0, 1, '1', true},  {"255", 3, 0, '1', false}, {"255", 0, 3, '9', true},
      {"99", 0, 0, '1', true},   {"99", 0, 0, '3', false},  {"12", 2, 0, 'a', false},
  };
  // The digit replaces the selection or goes in at the cursor, and the result must not exceed 255:
  // "255" with its first digit selected takes 1 as 155, while 3 before "99" would give 399.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << c.digit);
    EXPECT_EQ(OctetAcceptsDigit(c.text, c.selStart, c.selLength, c.digit), c.accepted);
  }
  const struct {
    const char* text;
    int value;
  } leaves[] = {{"007", 7}, {"", 0}, {"abc", 0}, {"255", 255}, {"999", 42}};
  // 42 stands for the octet's earlier value, which comes back only for a number that is too large;
  // empty and non-numeric texts become 0.
  for (const auto& l : leaves) EXPECT_EQ(OctetValueOnLeave(l.text, 42), l.value) << l.text;
}

}  // namespace ip_edit_rules_test
}  // namespace controls
