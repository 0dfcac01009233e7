/*
 * Pins down small helpers by their exact results, edge cases included: bit and number functions,
 * hex and padded texts, addresses and dates, telephone keys, line parsing, keypad codes, code
 * pages, variants and a shared semaphore. Many of the expected values are results one would not
 * guess, such as an index that wraps or an output that is filled although the call fails, so
 * callers may depend on them. The tests are independent of each other, and the semaphore test
 * gives back each permit it takes.
 */
#include "foundation/helpers.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/errors.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace helpers_test {

using test_util::A;

TEST(Helpers, BitsAndNibbles) {
  // The plain functions take the bit index modulo 32, so 32 means bit 0 and 33 means bit 1. The
  // module variants do not wrap: an index past 31 reads as not set and as clear, and setting it
  // changes nothing.
  EXPECT_TRUE(IsBitSet(1, 32));
  EXPECT_FALSE(IsModuleBitSet(1, 32));
  EXPECT_TRUE(IsModuleBitClear(1, 40));
  EXPECT_EQ(SetBit(0, 33), 2u);
  EXPECT_EQ(ClearBit(3, 0), 2u);
  uint8_t b = 0;
  SetByteBit(b, 3, true);
  // Bit 9 does not exist in a byte and is ignored; wrapped to bit 1 it would have turned 8 into
  // 10.
  SetByteBit(b, 9, true);
  EXPECT_EQ(b, 8);
  uint32_t m = 0;
  SetModuleBit(m, 31);
  SetModuleBit(m, 32);
  EXPECT_EQ(m, 0x80000000u);
  EXPECT_EQ(SetBitByPower(0, 4), 16u);
  EXPECT_EQ(ClearBitByPower(0xFF, 0), 0xFEu);
  EXPECT_TRUE(IsBitSetByPower(0x10, 4));
  EXPECT_EQ(HiNibble(0xAB), 0xA);
  EXPECT_EQ(LowNibbleOf(0xAB), 0xB);
  EXPECT_EQ(IntPow(16, 2), 256);
  // The exponent behaves like a shift count modulo 32: 33 acts as 1, giving 2. A product that
  // overflowed 32 bits would be 0.
  EXPECT_EQ(IntPow(2, 33), 2);
  EXPECT_EQ(IntPow(3, 0), 1);
  EXPECT_EQ(IntPow(3, -1), 0);
  EXPECT_EQ(IntPow(10, 3), 1000);
}

TEST(Helpers, HexTexts) {
  struct Case {
    const char* text;
    // With flag 1 the single digit lands in the high nibble: 10 * 16 = 160.
    uint8_t flag;
    uint8_t value;
  } cases[] = {{"A", 1, 160}, {"A", 0, 10}, {"1F", 0, 31}, {"G1", 0, 1}, {"789", 0, 24}, {"", 0, 0}, {"ff", 0, 255}};
  // A character that is no hex digit counts as 0, so "G1" gives 1. Three digits are simply added,
  // 7 + 8 + 9 = 24, without the weight of 16 that the first of two digits gets.
  for (const auto& c : cases) EXPECT_EQ(HexToByte(A(c.text), c.flag), c.value) << c.text;
  EXPECT_EQ(HexTextToWord(A("1A2B")), 6699);
  // Short text fills the high byte first: "FF" is 0xFF00, not 0x00FF.
  EXPECT_EQ(HexTextToWord(A("FF")), 65280);
  EXPECT_EQ(IntToStrZeroPadded(42, 5), "00042");
  // The width also cuts, keeping the rightmost characters.
  EXPECT_EQ(IntToStrZeroPadded(987654, 3), "654");
  std::string padded(20, '0');
  padded.push_back('5');
  EXPECT_EQ(IntToStrZeroPadded(5, 30), padded);
  // The sign stays where the text has it: behind the zeros, counted in the width.
  EXPECT_EQ(IntToStrZeroPadded(-5, 3), "0-5");
  // At most 20 zeros are put in front, so the 11 characters of this number give 31 and not the 40
  // asked for. The value is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(IntToStrZeroPadded(-2147483647 - 1, 40), std::string(20, '0') + "-2147483648");
  EXPECT_EQ(IntToStrZeroPadded(7, 0), "");
  EXPECT_EQ(IntToStrZeroPadded(7, -1), "");
  EXPECT_EQ(IntToStrZeroPadded(123, 21), std::string(18, '0') + "123");
}

TEST(Helpers, AddressesAndDates) {
  uint8_t b1, b2, b3, b4;
  IPTextToBytes("10. 0.0.1", b1, b2, b3, b4);
  EXPECT_EQ((std::vector<int>{b1, b2, b3, b4}), (std::vector<int>{10, 0, 0, 1}));
  IPTextToBytes("1.2", b1, b2, b3, b4);
  EXPECT_EQ((std::vector<int>{b1, b2, b3, b4}), (std::vector<int>{1, 2, 0, 0}));
  // Each part is reduced to its low 8 bits: 300 - 256 = 44 and -1 becomes 255. Text that is no
  // number, and an empty part, give 0.
  IPTextToBytes("300.-1.x.", b1, b2, b3, b4);
  EXPECT_EQ((std::vector<int>{b1, b2, b3, b4}), (std::vector<int>{44, 255, 0, 0}));
  EXPECT_FALSE(IsValidDayOfMonth(31, 4, 2024));
  EXPECT_TRUE(IsValidDayOfMonth(31, 3, 2024));
  EXPECT_TRUE(IsValidDayOfMonth(29, 2, 2024));
  EXPECT_FALSE(IsValidDayOfMonth(29, 2, 2023));
  // A century year is a leap year only if 400 divides it.
  EXPECT_FALSE(IsValidDayOfMonth(29, 2, 2100));
  EXPECT_FALSE(IsValidDayOfMonth(1, 13, 2024));
  EXPECT_FALSE(IsValidDayOfMonth(1, 0, 2024));
  EXPECT_TRUE(IsValidDayOfMonth(0, 1, 2024));
}

TEST(Helpers, TelephoneDigits) {
  // The three conversions use different codes for the same key, so they cannot replace one
  // another: '0' is 10 here and 0 in the New variant.
  EXPECT_EQ(ConvertSpecialphoneNumberKeyToByte('0'), 10);
  EXPECT_EQ(ConvertSpecialphoneNumberKeyToByte('p'), 14);
  EXPECT_EQ(ConvertSpecialphoneNumberKeyToByteForWQ1550('+'), 14);
  EXPECT_EQ(ConvertSpecialphoneNumberKeyToByteForWQ1550('P'), 13);
  EXPECT_EQ(NewConvertSpecialphoneNumberKeyToByte('0'), 0);
  EXPECT_EQ(NewConvertSpecialphoneNumberKeyToByte('w'), 14);
  EXPECT_EQ(NewConvertSpecialphoneNumberKeyToByte('P'), 15);
  try {
    ConvertSpecialphoneNumberKeyToByte('A');
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "ConvertSpecialphoneNumberKeyToByte");
  }
  EXPECT_THROW(ConvertSpecialphoneNumberKeyToByteForWQ1550('T'), Exception);
  // Not the inverse of the New conversion above for '0', which that one turns into 0 and not 10.
  EXPECT_EQ(NewConvertByteToSpecialphoneNumberKey(10), "0");
  EXPECT_EQ(NewConvertByteToSpecialphoneNumberKey(15), "P");
  EXPECT_THROW(NewConvertByteToSpecialphoneNumberKey(16), Exception);
}

TEST(Helpers, SplittingAndParsing) {
  // The old entry shows that a split replaces the list and does not append to it.
  std::vector<std::string> list = {"stale"};
  SplitQuotedText(list, "1 2 3", ' ');
  EXPECT_EQ(list, (std::vector<std::string>{"1", "2", "3"}));
  // Two separators in a row leave an empty entry, but one at the end adds nothing.
  SplitQuotedText(list, "1  2 ", ' ');
  EXPECT_EQ(list, (std::vector<std::string>{"1", "", "2"}));
  SplitQuotedText(list, "a \"b c\" d", ' ');
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b c", "d"}));
  SplitQuotedText(list, "a b:c", ' ');
  EXPECT_EQ(list, (std::vector<std::string>{"a"}));
  SplitQuotedText(list, "", ' ');
  EXPECT_TRUE(list.empty());

  //                     "=" at position 10, then the fixed columns.
  std::string line = "ZONENAMES=  8 016 001024   8  0012 0001 0032 005";
  ASSERT_EQ(line.size(), 48u);
  TPseudoRecordLine parsed;
  EXPECT_EQ(ParsePseudoRecordLine(line, parsed), S_OK);
  EXPECT_EQ(parsed.ByteCount, 8);
  EXPECT_EQ(parsed.Stride, 16);
  EXPECT_EQ(parsed.StartAddress, 1024);
  EXPECT_EQ(parsed.BitsUsed, 8);
  EXPECT_EQ(parsed.RecordType, 12);
  EXPECT_EQ(parsed.FirstIndex, 1);
  EXPECT_EQ(parsed.LastIndex, 32);
  EXPECT_EQ(parsed.GroupId, 5);
  TPseudoRecordLine untouched;
  // One character short of the fixed layout: the call fails and leaves the record as it was.
  EXPECT_EQ(ParsePseudoRecordLine(line.substr(0, 47), untouched), E_FAIL);
  EXPECT_EQ(untouched.ByteCount, 0);
}

TEST(Helpers, KeypadCodesAndLabels) {
  EXPECT_EQ(KeypadCodeToChar(161), 'A');
  EXPECT_EQ(KeypadCodeToChar(219), '9');
  // The second argument moves 193 from code 187 to code 128; whichever code loses it reads as 32,
  // a space.
  EXPECT_EQ(KeypadCodeToChar(187), 193);
  EXPECT_EQ(KeypadCodeToChar(187, true), 32);
  EXPECT_EQ(KeypadCodeToChar(128), 32);
  EXPECT_EQ(KeypadCodeToChar(128, true), 193);
  EXPECT_EQ(KeypadCodeToChar(129, true), 32);
  EXPECT_EQ(KeypadCodeToChar(32), 32);
  // The number is padded to four digits only where text without digits stands before it.
  EXPECT_EQ(PadTrailingNumber(A("Zone 12")), A("Zone 0012"));
  EXPECT_EQ(PadTrailingNumber(A("Zone")), A("Zone"));
  EXPECT_EQ(PadTrailingNumber(A("12")), A("12"));
  EXPECT_EQ(PadTrailingNumber(A("5 Zone 7")), A("5 Zone 7"));
  EXPECT_EQ(RepeatString(A("ab"), 3), A("ababab"));
  EXPECT_EQ(RepeatString(A("ab"), -1), AnsiString());
  EXPECT_EQ(UnicodeToAnsiCP("\xD7\xA9", 1255), AnsiString("\xF9"));
  // Code page 1252 has no Hebrew letter shin, so the question mark stands in for it.
  EXPECT_EQ(UnicodeToAnsiCP("\xD7\xA9", 1252), AnsiString("?"));
  EXPECT_EQ(AnsiToUnicodeCP(AnsiString("\x80"), 1252), "\xE2\x82\xAC");
}

struct ThrowingDestructor {
  // Destructors are noexcept by default, and a throw would then terminate the program before
  // FreeAndNilEx could deal with it.
  ~ThrowingDestructor() noexcept(false) { throw Exception("boom"); }
};

TEST(Helpers, FreeAndNilExAndVariants) {
  std::unique_ptr<ThrowingDestructor> p = std::make_unique<ThrowingDestructor>();
  FreeAndNilEx(p);
  EXPECT_EQ(p, nullptr);
  FreeAndNilEx(p);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(VariantToByteArray(std::vector<uint8_t>{1, 2}, bytes), S_OK);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
  // A failing call still writes its output: true becomes the single byte 255, and the empty
  // variant below clears the vector.
  EXPECT_EQ(VariantToByteArray(true, bytes), E_FAIL);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{255}));
  EXPECT_EQ(VariantToByteArray(TVariant{}, bytes), E_FAIL);
  EXPECT_TRUE(bytes.empty());
}

TEST(Helpers, CommonSemaphoreHasOnePermit) {
  ASSERT_TRUE(CommonSemaphore.Acquire(100));
  bool other = true;
  // A timeout of 0 asks without waiting. The attempt comes from a second thread while this one
  // holds the permit, and the join makes it safe to read the result.
  std::thread t([&] { other = CommonSemaphore.Acquire(0); });
  t.join();
  EXPECT_FALSE(other);
  CommonSemaphore.Release();
  std::thread t2([&] {
    other = CommonSemaphore.Acquire(0xFFFFFFFFu);
    CommonSemaphore.Release();
  });
  t2.join();
  EXPECT_TRUE(other);
}

}  // namespace helpers_test
}  // namespace foundation
