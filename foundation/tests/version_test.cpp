/*
 * Checks how TVersion parses, prints and compares versions of three parts. The digits of the
 * revision are stored as a hex byte, so "15" becomes 0x15; the INT calls take that byte as it is,
 * while SetVersionHEX takes the decimal number 15 and converts it. The build stays a plain number.
 */
#include "foundation/version.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace foundation {
namespace version_test {

TEST(Version, TextsAndBytes) {
  TVersion v;
  EXPECT_EQ(v.Text(), "0.00.000");
  // Printing pads the revision to two places and the build to three, so "4.15.7" reads back as
  // "4.15.007".
  v.SetVersion(std::string("4.15.7"));
  EXPECT_EQ(v.Version(), 4);
  EXPECT_EQ(v.Revision(), 0x15);
  EXPECT_EQ(v.Build(), 7);
  EXPECT_EQ(v.Text(), "4.15.007");
  EXPECT_TRUE(v.IsEqualTo(std::string("4.15.007")));
  // An empty first or middle part, or text without dots, resets to zero without an exception;
  // starting from 9.9.9 shows that the old value is not kept.
  for (const char* zero : {".1.2", "12", "1..2"}) {
    TVersion z(std::string("9.9.9"));
    z.SetVersion(std::string(zero));
    EXPECT_EQ(z.Text(), "0.00.000") << zero;
  }
  v.SetVersionINT(10, 0x0A, 0);
  EXPECT_EQ(v.Text(), "A.0A.000");
  TVersion hex, integer;
  hex.SetVersionHEX(4, 15, 7);
  integer.SetVersionINT(4, 0x15, 7);
  EXPECT_TRUE(hex.IsEqualTo(integer));
  // The arguments are converted in place: 99 becomes 0x99, but 100 has no two-digit form and
  // becomes 0.
  uint8_t a = 100, b = 99, c = 1;
  TVersion::HexToInt(a, b, c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0x99);
  EXPECT_EQ(c, 1);
}

// A failed parse must change nothing, even when the parts before the bad one were valid.
TEST(Version, BadPartsRaiseAndKeepTheValue) {
  TVersion v(std::string("1.2.3"));
  EXPECT_THROW(v.SetVersion(std::string("5.x.1")), EConvertError);
  EXPECT_THROW(v.SetVersion(std::string("5.1.")), EConvertError);
  EXPECT_THROW(v.SetVersion(std::string("5.1.2.3")), EConvertError);
  EXPECT_EQ(v.Text(), "1.02.003");
  EXPECT_THROW(v.IsLowerThan(std::string("a.b.c")), EConvertError);
}

TEST(Version, ComparisonsAndRanges) {
  // Both bounds belong to the range, and the rows outside lie just past a bound in revision or
  // version.
  struct Case {
    const char* version;
    bool inside;
  } cases[] = {{"5.10.000", true}, {"5.19.255", true}, {"5.15.000", true}, {"5.20.000", false},
               {"4.99.000", false}, {"5.09.255", false}};
  for (const auto& c : cases) {
    TVersion v{std::string(c.version)};
    EXPECT_EQ(v.IsInside(std::string("5.10.000"), std::string("5.19.255")), c.inside) << c.version;
    EXPECT_EQ(v.IsOutside(std::string("5.10.000"), std::string("5.19.255")), !c.inside) << c.version;
    EXPECT_EQ(v.IsInsideINT(5, 0x10, 0, 5, 0x19, 255), c.inside) << c.version;
  }
  TVersion v{std::string("4.75.000")};
  // The stored 0x75 is below 0x80, and both forms must say so.
  EXPECT_EQ(v.IsGreaterOrEqualToHEX(4, 0x80, 0), v.IsGreaterOrEqualToINT(4, 0x80, 0));
  EXPECT_TRUE(v.IsLowerThanHEX(4, 0x80, 0));
  EXPECT_TRUE(v.IsGreaterThan(std::string("4.70.255")));
  EXPECT_TRUE(v.IsLowerOrEqualTo(std::string("4.75.000")));
  EXPECT_TRUE(v.IsDifferentThanINT(4, 75, 0));  // 75 is not the stored byte 0x75
  EXPECT_FALSE(v.IsDifferentThanINT(4, 0x75, 0));
  // Build decides last, version first.
  EXPECT_TRUE(TVersion(std::string("5.00.000")).IsGreaterThan(std::string("4.99.255")));
  EXPECT_TRUE(TVersion(std::string("4.99.001")).IsGreaterThan(std::string("4.99.000")));
}

}  // namespace version_test
}  // namespace foundation
