#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/string_manager.h"

namespace foundation {
namespace {

const TStringManager& sm = StringManager;
AnsiString A(const char* s) { return AnsiString(s); }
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
    EXPECT_EQ(text.rfind("Key: 0123456789ABCDEF\r\nf missing in \"1f\" - not found in Key\r\nFunc: BaseVal", 0), 0u)
        << text;
  }
  EXPECT_EQ(sm.BaseToStr(uint32_t{0}, kDec, 0), A("0"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{0}, kDec, 4), A("0000"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{255}, kDec, 2), A("25"));
  EXPECT_EQ(sm.BaseToStr(uint32_t{255}, kHex, 0), A("FF"));
  EXPECT_THROW(sm.BaseToStr(int64_t{-1}, kDec, 0), Exception);
  EXPECT_EQ(sm.BaseStr(uint8_t{7}, kDec), A("007"));
  EXPECT_EQ(sm.BaseStr(int8_t{-1}, kDec), A("255"));
  EXPECT_EQ(sm.BaseStr(uint16_t{0xAB}, kHex), A("00AB"));
  EXPECT_THROW(sm.BaseStrR(-5, kDec, 0), Exception);
}

TEST(Radix, LengthsAndRanges) {
  for (int bytes = 1; bytes <= 8; ++bytes) EXPECT_EQ(sm.BaseStrLen(kHex, bytes), 2 * bytes) << bytes;
  EXPECT_EQ(sm.BaseStrLen(A("01"), 8), 63);
  EXPECT_EQ(sm.BaseStrLen(kHex, 9), 0);
  EXPECT_EQ(sm.BaseRange(kDec, 19), INT64_MAX);
  EXPECT_EQ(sm.BaseRange(kDec, 3), 999);
  EXPECT_EQ(sm.HashUnique(A("ba"), TCharSet::Of("ab")), 2u);
  EXPECT_THROW(sm.HashUnique(A("abcdefghijklmnopqrstuvwxyz"), TCharSet::Range('a', 'z')), Exception);
}

TEST(TextToNumbers, Table) {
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

TEST(NumbersToText, Table) {
  EXPECT_EQ(sm.Str(true), A("True"));
  EXPECT_EQ(sm.Str(-7), A("-7"));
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

}  // namespace
}  // namespace foundation
