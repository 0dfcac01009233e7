/*
 * Checks the byte stream, the text and byte helpers around it and the conversion between double
 * and the ten-byte extended format. Most stream tests write values, compare the raw bytes, set the
 * position back to 0 and read again, because writing and reading share one position. Expected
 * bytes are spelled out, so a change of byte order or length fails even if writer and reader still
 * agree with each other. Edge cases pin what happens to oversized numbers, short input and bad
 * indexes.
 */
#include "netmsg/extended_float.h"
#include "netmsg/memory_stream.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace netmsg {
namespace memory_stream_test {

using Bytes = std::vector<uint8_t>;

TEST(CompactNumber, WireFormAndEdges) {
  struct Case {
    uint16_t value;
    Bytes bytes;
    uint16_t readBack;
  };
  // Up to 127 the number is one byte. Above that it is two, high byte first with the top bit set
  // as the mark: 300 is 0x012C and becomes 81 2C. The mark takes a bit from the value, so 15 bits
  // survive: 40001 is 0x9C41 and reads back as 0x1C41, 7233, and 32768 reads back as 0.
  const Case cases[] = {
      {0, {0x00}, 0},          {127, {0x7F}, 127},          {128, {0x80, 0x80}, 128},
      {300, {0x81, 0x2C}, 300}, {32767, {0xFF, 0xFF}, 32767}, {40001, {0x9C, 0x41}, 7233},
      {32768, {0x80, 0x00}, 0},
  };
  for (const Case& c : cases) {
    TNXMemoryStream s;
    s.WriteHCValue(c.value);
    EXPECT_EQ(s.Bytes(), c.bytes) << c.value;
    s.SetPosition(0);
    EXPECT_EQ(s.ReadHCValue(), c.readBack) << c.value;
    // Reading must consume exactly the bytes written, or the next value in a stream would be read
    // out of step.
    EXPECT_EQ(s.Position(), static_cast<int64_t>(c.bytes.size()));
  }
  TNXMemoryStream empty;
  // An empty stream gives 0 here, not an error.
  EXPECT_EQ(empty.ReadHCValue(), 0);
}

TEST(MemoryStream, ByteOrdersAndGuid) {
  TNXMemoryStream s;
  // Go by the bytes, not the names: the ToLittleEndian forms put the high byte first (1A 2B), the
  // plain forms the low byte first (2B 1A). Reader and writer must be used in matching pairs.
  s.WriteWordToLittleEndian(0x1A2B);
  s.WriteWord(0x1A2B);
  s.WriteDWordToLittleEndian(0x01020304);
  s.WriteDWord(0x01020304);
  EXPECT_EQ(s.Bytes(), (Bytes{0x1A, 0x2B, 0x2B, 0x1A, 1, 2, 3, 4, 4, 3, 2, 1}));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadWordFromLittleEndian(), 0x1A2B);
  EXPECT_EQ(s.ReadWord(), 0x1A2B);
  EXPECT_EQ(s.ReadDWordFromLittleEndian(), 0x01020304u);
  EXPECT_EQ(s.ReadDWord(), 0x01020304u);

  const auto guid = platform::StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  ASSERT_TRUE(guid);
  TNXMemoryStream g;
  g.WriteGuidToLittleEndian(*guid);
  // The bytes stand in the order of the text form, with no part of the GUID swapped.
  EXPECT_EQ(g.Bytes(), (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                              0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
  g.SetPosition(0);
  EXPECT_EQ(g.ReadGuidFromLittleEndian(), *guid);
}

TEST(MemoryStream, ItemsAndRangeError) {
  TNXMemoryStream s;
  s.Assign({1, 2, 3});
  EXPECT_EQ(s.GetItem(2), 3);
  // GetItem moves the position to just behind the item it read, so it disturbs a sequential read.
  EXPECT_EQ(s.Position(), 3);
  try {
    s.GetItem(3);
    // Reached when nothing was thrown; without it the test would pass in silence.
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "3 is not within the valid range of 0..2");
  }
  EXPECT_THROW(s.SetItem(-1, 0), ERangeError);
  EXPECT_EQ(s.Bytes(), (Bytes{1, 2, 3}));
  // Overwrites the content and keeps the size.
  s.Initialize(0xAA);
  EXPECT_EQ(s.Bytes(), (Bytes{0xAA, 0xAA, 0xAA}));
}

TEST(MemoryStream, GlobalAllocationRoundsCapacity) {
  TNXMemoryStream plain(100, false);
  EXPECT_EQ(plain.Capacity(), 100);
  TNXMemoryStream global(100, true);
  // With the flag set, capacity grows in steps of 8192: 100 bytes take one step, 8193 take two.
  EXPECT_EQ(global.Capacity(), 8192);
  global.SetSize(8193);
  EXPECT_EQ(global.Capacity(), 16384);
}

TEST(ByteRoutines, TextRoutines) {
  // A number wider than the field loses its leading digits: 5678 in three places is 678.
  EXPECT_EQ(IntToZeroPaddedText(5678, 3), "678");
  EXPECT_EQ(IntToZeroPaddedText(7, 3), "007");
  EXPECT_EQ(ZeroPadLeft("12345", 3), "345");
  EXPECT_EQ(ZeroPadLeft("5", 3), "005");
  EXPECT_EQ(HexDigitsToByte("A5"), 0xA5);
  EXPECT_EQ(HexDigitsToByte("F"), 0x0F);
  EXPECT_EQ(HexToWord("12AB"), 0x12AB);
  // Digits fill a word from the left, so "FF" becomes 0xFF00, whereas a lone digit for a byte
  // becomes the low half, 0x0F.
  EXPECT_EQ(HexToWord("FF"), 0xFF00);
  EXPECT_TRUE(IsBitSet(0x80000000u, 31));
  EXPECT_TRUE(IsBitSet(2, 33));  // bit numbers wrap at 32
  const uint8_t bytes[8] = {1, 2, 255, 0, 0, 0, 0, 0};
  EXPECT_EQ(BytesToDecimalText(bytes, 3, false), "001002255");
  // The flag reverses the order of the bytes, not the digits within them.
  EXPECT_EQ(BytesToDecimalText(bytes, 3, true), "255002001");
  // One mask bit stands for one hex digit, the lowest bit for the first: 0x000F shows four digits
  // and hides the other twelve of the 8 bytes.
  EXPECT_EQ(BytesToHexMasked(bytes, 0x000F), "0102############");
}

TEST(ByteRoutines, UUDecode) {
  TNXMemoryStream s;
  // Despite the name, the text is pairs of hex digits, in upper or lower case.
  MsgUUDecode("0aFF", &s);
  EXPECT_EQ(s.Bytes(), (Bytes{0x0A, 0xFF}));
  EXPECT_EQ(s.Position(), 0);
  try {
    MsgUUDecode("0aF", &s);
    FAIL();
  } catch (const foundation::Exception& e) {
    EXPECT_STREQ(e.what(), "MsgUUDecode input ansistring length must be a multiple of two.");
  }
  // The odd length is refused before the stream is touched, so the bytes of the earlier call are
  // still there.
  EXPECT_EQ(s.Bytes(), (Bytes{0x0A, 0xFF}));
  EXPECT_THROW(MsgUUDecode("zz", &s), foundation::EConvertError);
}

TEST(ByteRoutines, SizedUtf8Text) {
  TNXMemoryStream s;
  // The length is four bytes, low byte first. It claims 5 where 3 follow, and the result is empty
  // rather than cut short.
  s.Assign({5, 0, 0, 0, 'a', 'b', 'c'});
  EXPECT_EQ(ReadSizedUTF8Text(&s), "");
  s.Assign({3, 0, 0, 0, 'a', 'b', 'c'});
  EXPECT_EQ(ReadSizedUTF8Text(&s), "abc");
  EXPECT_EQ(ReadSizedUTF8Text(nullptr), "");
}

TEST(ByteRoutines, ArraysAndOffsets) {
  TNXMemoryStream s;
  ByteArrayToStream({1, 2, 3, 4}, &s);
  EXPECT_EQ(s.Position(), 4);
  WriteBytesAt({9, 9}, &s, 1, 2);
  EXPECT_EQ(s.Bytes(), (Bytes{1, 9, 9, 4}));
  WriteBytesAt({7}, &s, 3, 2);  // would pass the end: nothing
  std::vector<uint8_t> out;
  // Two bytes from offset 2. The vector is replaced by each read, not extended.
  ReadBytesAt(&s, out, 2, 2);
  EXPECT_EQ(out, (Bytes{9, 4}));
  StreamToByteArray(&s, out);
  EXPECT_EQ(out, (Bytes{1, 9, 9, 4}));
}

// ---------------------------------------------------------------------------------------

TEST(ExtendedFloat, KnownEncodings) {
  struct Case {
    double value;
    Extended80 bytes;
  };
  // Ten bytes, lowest first: a 64-bit significand whose top bit is the integer bit, then the
  // exponent plus 16383 with the sign on top. 3.0 is 1.5 times 2, so C0 and exponent 0x4000. For
  // 2^-1074 the exponent is 16383 - 1074 = 15309, 0x3BCD.
  const Case cases[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
      {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
      {3.0, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
      // The smallest subnormal double, 2^-1074, is a normal extended.
      {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToExtended(c.value), c.bytes) << c.value;
    EXPECT_EQ(ExtendedToDouble(c.bytes), c.value) << c.value;
  }
}

TEST(ExtendedFloat, EveryDoubleRoundTrips) {
  const double values[] = {45000.123456789, -1e-300, 1e308, 2.2250738585072014e-308,
                           4.9406564584124654e-324 * 12345, 44927.5, -0.0,
                           std::numeric_limits<double>::max(), 1.0 / 3};
  for (double v : values) {
    const double back = ExtendedToDouble(DoubleToExtended(v));
    // Compares the bits, because == takes -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&back, &v, 8), 0) << v;
  }
  // For NaN just the kind of value is checked, since its bits are not promised to stay.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::nan("")))));
}

TEST(ExtendedFloat, NarrowingRoundsToNearestEven) {
  // 1 + 2^-53 exactly between 1 and the next double: ties to the even 1.
  Extended80 tie = DoubleToExtended(1.0);
  tie[1] = 0x04;  // significand bit 10 = 2^-53 relative to the integer bit
  EXPECT_EQ(ExtendedToDouble(tie), 1.0);
  Extended80 above = tie;
  // One more bit at the very bottom, 2^-63, breaks the tie, and the result goes up to the next
  // double.
  above[0] = 0x01;
  EXPECT_EQ(ExtendedToDouble(above), std::nextafter(1.0, 2.0));
  // Far beyond the double range: infinity; far below: zero with its sign.
  Extended80 huge = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
  EXPECT_TRUE(std::isinf(ExtendedToDouble(huge)));
  Extended80 tiny = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x80};
  const double z = ExtendedToDouble(tiny);
  EXPECT_EQ(z, 0.0);
  // -0.0 equals 0.0, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(z));
  // An exponent without the integer bit is no number.
  Extended80 unnormal = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  EXPECT_TRUE(std::isnan(ExtendedToDouble(unnormal)));
}

}  // namespace memory_stream_test
}  // namespace netmsg
