/*
 * Checks the string manager's conversions between text and numbers, character sets and hashes,
 * mostly against literal results. Bad input has two outcomes, an exception or a fallback value,
 * and the tests pin which one a routine gives. The limits of the integer widths run from one table
 * through a single reader function. The hash is compared both with values worked by hand and with
 * a second implementation kept here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/string_manager.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace string_conversions_test {

using test_util::A;
using test_util::sm;
// A key's length is the base and a character's place in it, from 0, is its digit value: "1F" in
// kHex is 1 * 16 + 15 = 31.
const AnsiString kHex = A("0123456789ABCDEF");
const AnsiString kDec = A("0123456789");

TEST(Radix, BaseValAndBaseToStr) {
  EXPECT_EQ(sm.BaseVal(A("1F"), kHex), 31);
  EXPECT_EQ(sm.BaseVal(AnsiString(), kHex), 0);
  try {
    sm.BaseVal(A("1f"), kHex);
    FAIL() << "lower-case digits are not in the key";
  } catch (const Exception& e) {
    std::string text = e.what();
    // A search from the end limited to position 0 can match only at the start, so the error may
    // carry further lines after the function name.
    EXPECT_EQ(text.rfind("Key: 0123456789ABCDEF\r\nf missing in \"1f\" - not found in Key\r\nFunc: BaseVal", 0), 0u)
        << text;
  }
  EXPECT_EQ(sm.BaseToStr(uint32_t{0}, kDec, 0), A("0"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{0}, kDec, 4), A("0000"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{255}, kDec, 2), A("25"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{255}, kHex, 0), A("FF"));
  EXPECT_THROW(sm.BaseToStr(int64_t{-1}, kDec, 0), Exception);
  // The width comes from the type's largest unsigned value: 255 has three decimal digits, so 7
  // becomes "007". A signed -1 is read by its bits here, while BaseToStr above raises for it.
  EXPECT_EQ(sm.BaseStr(uint8_t{7}, kDec), A("007"));
  EXPECT_EQ(sm.BaseStr(int8_t{-1}, kDec), A("255"));
  EXPECT_EQ(sm.BaseStr(uint16_t{0xAB}, kHex), A("00AB"));
  EXPECT_THROW(sm.BaseStrR(-5, kDec, 0), Exception);
}

TEST(Radix, LengthsAndRanges) {
  for (int bytes = 1; bytes <= 8; ++bytes) EXPECT_EQ(sm.BaseStrLen(kHex, bytes), 2 * bytes) << bytes;
  EXPECT_EQ(sm.BaseStrLen(A("01"), 8), 63);
  EXPECT_EQ(sm.BaseStrLen(kHex, 9), 0);
  // Nineteen nines exceed the signed 64-bit maximum, so the range is capped there; three digits
  // give 10^3 - 1 = 999.
  EXPECT_EQ(sm.BaseRange(kDec, 19), INT64_MAX);
  EXPECT_EQ(sm.BaseRange(kDec, 3), 999);
  EXPECT_EQ(sm.HashUnique(A("ba"), TCharSet::Of("ab")), 2u);
  EXPECT_THROW(sm.HashUnique(A("abcdefghijklmnopqrstuvwxyz"), TCharSet::Range('a', 'z')), Exception);
}

TEST(TextToNumbers, Table) {
  // ToI passes over other characters and goes on collecting digits, so "1a2b3" gives 123. A minus
  // counts before the digits but not after them, as "5-" shows.
  EXPECT_EQ(sm.ToI(A("1a2b3")), 123);
  EXPECT_EQ(sm.ToI(A("--")), 0);
  EXPECT_EQ(sm.ToI(A(" -42 ")), -42);
  EXPECT_EQ(sm.ToI(A("5-")), 5);
  EXPECT_EQ(sm.ToI(AnsiString()), 0);
  EXPECT_EQ(sm.ToL(A("4294967295")), 4294967295u);
  EXPECT_EQ(sm.ToI64(A("x-9000000000")), -9000000000LL);
  EXPECT_THROW(sm.ToI64(A("1-2")), EConvertError);
  EXPECT_DOUBLE_EQ(static_cast<double>(sm.ToF(A("x1.5y"))), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(sm.ToF(A("1,5"))), 0.0);  // not the decimal separator
  EXPECT_EQ(sm.ToC(A("12.3456")).value, 123456);
  for (const char* yes : {"yes", "Yes", "ja", "1", "true"}) EXPECT_TRUE(sm.ToBool(A(yes))) << yes;
  for (const char* no : {"no", "0", ""}) EXPECT_FALSE(sm.ToBool(A(no))) << no;
  uint8_t b = 0;
  sm.Val(A("300"), b);
  EXPECT_EQ(b, 44);
}

// Every integer width at its limits: the smallest and the largest value read back; one
// past either end gives what the routine documents: the digits read before the overflow
// (ToI and the 32-bit signed Val), the low bits (ToL and the narrower Val forms, which cut
// to their width) or a conversion error (the 64-bit reads).
TEST(TextToNumbers, LimitsOfEveryWidth) {
  // The enumerators index kNames and select a case in the reader, so a new one needs a name at the
  // same place and its own case.
  enum Read { kToI, kToL, kToI64, kValU8, kValI16, kValU16, kValI32, kValU32, kValI64 };
  static const char* const kNames[] = {"ToI", "ToL", "ToI64", "Val uint8", "Val int16",
                                       "Val uint16", "Val int32", "Val uint32", "Val int64"};
  auto read = [](Read how, const AnsiString& s) -> int64_t {
    switch (how) {
      case kToI: return sm.ToI(s);
      case kToL: return sm.ToL(s);
      case kToI64: return sm.ToI64(s);
      case kValU8: { uint8_t v = 0; sm.Val(s, v); return v; }
      case kValI16: { int16_t v = 0; sm.Val(s, v); return v; }
      case kValU16: { uint16_t v = 0; sm.Val(s, v); return v; }
      case kValI32: { int32_t v = 0; sm.Val(s, v); return v; }
      case kValU32: { uint32_t v = 0; sm.Val(s, v); return v; }
      case kValI64: { int64_t v = 0; sm.Val(s, v); return v; }
    }
    return 0;
  };
  struct Row {
    Read how;
    const char* text;
    std::optional<int64_t> value;  // none: EConvertError
  };
  // For 2147483648 the digits 214748364 fit and the final 8 does not, so the result stops there,
  // and -2147483649 loses its sign as well. Cutting to the width works on the bits instead: -32769
  // + 65536 = 32767 for int16, and 256 leaves 0 in a byte.
  const Row rows[] = {
      {kToI, "-2147483648", INT32_MIN},
      {kToI, "2147483647", INT32_MAX},
      {kToI, "-2147483649", 214748364},
      {kToI, "2147483648", 214748364},
      {kToL, "0", 0},
      {kToL, "4294967295", UINT32_MAX},
      {kToL, "-1", UINT32_MAX},
      {kToL, "4294967296", 0},
      {kToL, "-9223372036854775808", 0},
      {kToI64, "-9223372036854775808", INT64_MIN},
      {kToI64, "9223372036854775807", INT64_MAX},
      {kToI64, "-9223372036854775809", std::nullopt},
      {kToI64, "9223372036854775808", std::nullopt},
      {kValU8, "0", 0},
      {kValU8, "255", 255},
      {kValU8, "-1", 255},
      {kValU8, "256", 0},
      {kValU8, "-2147483648", 0},
      {kValI16, "-32768", INT16_MIN},
      {kValI16, "32767", INT16_MAX},
      {kValI16, "-32769", INT16_MAX},
      {kValI16, "32768", INT16_MIN},
      {kValU16, "0", 0},
      {kValU16, "65535", UINT16_MAX},
      {kValU16, "-1", UINT16_MAX},
      {kValU16, "65536", 0},
      {kValI32, "-2147483648", INT32_MIN},
      {kValI32, "2147483647", INT32_MAX},
      {kValI32, "-2147483649", 214748364},
      {kValI32, "2147483648", 214748364},
      {kValU32, "0", 0},
      {kValU32, "4294967295", UINT32_MAX},
      {kValU32, "-1", UINT32_MAX},
      {kValU32, "4294967296", 0},
      {kValI64, "-9223372036854775808", INT64_MIN},
      {kValI64, "9223372036854775807", INT64_MAX},
      {kValI64, "-9223372036854775809", std::nullopt},
      {kValI64, "9223372036854775808", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(kNames[row.how]) + " of " + row.text);
    if (row.value)
      EXPECT_EQ(read(row.how, A(row.text)), *row.value);
    else
      EXPECT_THROW(read(row.how, A(row.text)), EConvertError);
  }
  // The "#" items of a visual set text read their code the same way, cut to 8 bits.
  EXPECT_EQ(sm.VisualStrToCharSet(A("#-2147483648")), TCharSet::Of(std::string_view("\0", 1)));
  EXPECT_EQ(sm.VisualStrToCharSet(A("#2147483647")), TCharSet::Of("\xFF"));
  EXPECT_EQ(sm.VisualStrToCharSet(A("#-2147483583")), TCharSet::Of("A"));
}

// The ELF (PJW) hash, written out independently: 64-bit arithmetic cut to 32 bits, and the
// top nibble cleared with a mask instead of by XOR.
int32_t ReferenceHash(std::string_view s) {
  uint64_t h = 0;
  // The bytes must be unsigned: as signed char, those from 0x80 up would be added as negative
  // numbers.
  for (unsigned char c : s) {
    h = ((h << 4) + c) & 0xFFFFFFFFu;
    const uint64_t top = h & 0xF0000000u;
    // Shifting by 24 moves the top nibble to bits 4 to 7 for the XOR. The mask then clears it, so
    // h stays below 2^28 and the next shift by 4 loses no bits.
    if (top != 0) h = (h ^ (top >> 24)) & ~top;
  }
  // A hash of 0 is reported as -1, which is also the result for an empty text. As h is below 2^28,
  // the cast cannot make it negative.
  return h == 0 ? -1 : static_cast<int32_t>(h);
}

TEST(Hash, TextsLongEnoughToFoldTheHighNibble) {
  // By hand: "abcdefg" reaches 0x6789ABC7, whose top nibble 6 is folded in (0x60 XORed,
  // the nibble cleared) to 0x0789ABA7; "h" makes 0x789ABAD8, folded with 7 to 0x089ABAA8.
  EXPECT_EQ(sm.Hash(A("abcdefgh")), 0x089ABAA8);
  EXPECT_EQ(ReferenceHash("abcdefgh"), 0x089ABAA8);
  for (const char* text : {"HalvionIPReceiverNotify", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                           "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\x80\xE9\x9D caf\xE9 \x81\x8D"})
    EXPECT_EQ(sm.Hash(A(text)), ReferenceHash(text)) << text;
  // The sixth 0xFF makes 0x10FFFFEF, which folds to 0x00FFFFFF; the seventh folds to 0x000000FF,
  // the value after the first. Twelve bytes are thus two full rounds of six.
  EXPECT_EQ(sm.Hash(A("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF")), 0x00FFFFFF);
}

TEST(NumbersToText, Table) {
  EXPECT_EQ(sm.Str(true), A("True"));
  EXPECT_EQ(sm.Str(-7), A("-7"));
  // A positive width fills on the left, a negative one on the right, and a number longer than the
  // width is not cut.
  EXPECT_EQ(sm.Str(42, 5, '0'), A("00042"));
  EXPECT_EQ(sm.Str(42, -5, '.'), A("42..."));
  EXPECT_EQ(sm.Str(123456, 3, '0'), A("123456"));
  EXPECT_EQ(sm.Str(1.5), A("1.50"));
  EXPECT_EQ(sm.Str(2.123456), A("2.12346"));
  EXPECT_EQ(sm.Str(Currency{123456}), A("12.35"));
  EXPECT_EQ(sm.StrFloat(1234.5L, A("#,##0.0")), A("1,234.5"));
  EXPECT_EQ(sm.FormatSize(7650000), A("7,650,000"));
  EXPECT_EQ(sm.FormatSize(-1000), A("-1,000"));
  EXPECT_EQ(sm.FormatSize(999), A("999"));
  EXPECT_EQ(sm.Str(A("%d-%s-%.3d-%x"), {5, A("ab"), 7, 255}), A("5-ab-007-FF"));
  EXPECT_EQ(sm.Str(A("[%-4s|%4d]"), {A("a"), 12}), A("[a   |  12]"));
  EXPECT_THROW(sm.Str(A("%d"), {A("text")}), Exception);
  EXPECT_THROW(sm.Str(A("%d %d"), {1}), Exception);
  EXPECT_EQ(sm.Hash(AnsiString()), -1);
  EXPECT_EQ(sm.Hash(A("a")), 97);
}

TEST(CharSets, VisualTextRoundTrip) {
  TCharSet set = TCharSet::Of("abc,");
  // The comma separates items, so as a member it is written by its code, 44. The flag decides
  // whether a run becomes a range or single characters.
  EXPECT_EQ(sm.CharSetToVisualStr(set, true), A("#44,a..c"));
  EXPECT_EQ(sm.CharSetToVisualStr(set, false), A("#44,a,b,c"));
  EXPECT_EQ(sm.VisualStrToCharSet(A("#44,a..c")), set);
  EXPECT_EQ(sm.VisualStrToCharSet(A("#44, a , b,c")), set);
  EXPECT_EQ(sm.VisualStrToCharSet(A("c..a")), TCharSet());
  EXPECT_EQ(sm.VisualStrToCharSet(A("x..")), TCharSet::Of("x"));
  TCharSet controls = TCharSet::Range(0, 31) | TCharSet::Range(200, 255);
  EXPECT_EQ(sm.VisualStrToCharSet(sm.CharSetToVisualStr(controls, true)), controls);
  EXPECT_EQ(sm.Str(TCharSet::Of("cab"), false), A("abc"));
  EXPECT_EQ(sm.GetSingleSorted(A("cab"), A("dba")), A("abcd"));
}

}  // namespace string_conversions_test
}  // namespace foundation
