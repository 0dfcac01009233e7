/*
 * Holds the GB2312 conversions against iconv, in both directions and over the whole code range,
 * then checks fixed examples. DecodingDeparture lists where the decoding table differs on purpose,
 * and the encoding test spells out its own differences inline. The later tests move from single
 * codes to texts: a character count, label fields of fixed size written and read back, raw fields,
 * and login text. The two exhaustive tests need an iconv that knows GB2312 and stop at once if it
 * cannot be opened.
 */
#include "foundation/gb2312_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gb2312_text_test {

using foundation::AnsiString;
using foundation::CharToGB2312Code;
using foundation::GB2312Bytes;
using foundation::GB2312BytesToText;
using foundation::GB2312CodeToChar;
using foundation::GB2312LoginText;
using foundation::TextToGB2312;
using foundation::TextToGB2312Bytes;

// The C library's own converters, as the reference for the published table.
class Iconv {
 public:
  // iconv_open takes the target encoding first and reports failure as -1 cast to iconv_t, which is
  // why ok() compares with that and the destructor closes nothing then.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The converted bytes, or nothing when iconv refuses the input.
  std::optional<std::string> Convert(std::string in) {
    // Room enough because the tests convert one character per call; a result over 16 bytes would
    // come back as nothing, like refused input.
    char out[16];
    char* inPtr = in.data();
    char* outPtr = out;
    size_t inLeft = in.size();
    size_t outLeft = sizeof out;
    // Puts the descriptor back into its initial state, so an input refused earlier cannot affect
    // this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    // outLeft is the space not used: with two bytes written it is 14, and 16 - 14 = 2.
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t cd_;
};

std::string Utf16LE(char16_t ch) {
  // Low byte first: U+4E2D becomes 2D 4E.
  return std::string{static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
}

// The departures of the panels' table from the published one, on the decoding side.
std::optional<char16_t> DecodingDeparture(std::uint16_t code) {
  if (code == 0xA1A1) return u' ';
  if (code == 0xA1AB) return u'~';
  // This row repeats ASCII: 0xA3C1 has the low byte 0xC1, and 0xC1 - 0x80 = 0x41, 'A'. 0xA3A4 is
  // left out and keeps its published yen sign, so no code decodes to '$'.
  if (code >= 0xA3A1 && code <= 0xA3FD && code != 0xA3A4) {
    return static_cast<char16_t>((code & 0xFF) - 0x80);
  }
  return std::nullopt;
}

TEST(GB2312Table, DecodesEveryCodeAsIconvDoesExceptTheDepartures) {
  Iconv decoder("UTF-16LE", "GB2312");
  ASSERT_TRUE(decoder.ok());
  int assigned = 0;
  // The bounds span 87 rows of 94 codes, 8178 in all, of which the published table leaves some
  // unassigned.
  for (int high = 0xA1; high <= 0xF7; ++high) {
    for (int low = 0xA1; low <= 0xFE; ++low) {
      const auto code = static_cast<std::uint16_t>(high << 8 | low);
      const auto reference = decoder.Convert({static_cast<char>(high), static_cast<char>(low)});
      char16_t expected = u' ';  // unassigned codes read as a blank
      if (reference) {
        ASSERT_EQ(reference->size(), 2u) << std::hex << code;
        // Without the casts to unsigned char, a byte from 0x80 up could be sign-extended where
        // char is signed and spoil the other half.
        expected = static_cast<char16_t>(static_cast<unsigned char>((*reference)[0]) |
                                         static_cast<unsigned char>((*reference)[1]) << 8);
        ++assigned;
      }
      if (auto departure = DecodingDeparture(code)) expected = *departure;
      EXPECT_EQ(static_cast<int>(GB2312CodeToChar(code)), static_cast<int>(expected))
          << std::hex << code;
    }
  }
  // Makes sure the reference itself is the full table: a converter that refused codes would
  // otherwise make blanks the expected answer.
  EXPECT_EQ(assigned, 7445);
}

TEST(GB2312Table, EncodesEveryBmpCharacterAsIconvDoesExceptTheDepartures) {
  Iconv encoder("GB2312", "UTF-16LE");
  ASSERT_TRUE(encoder.ok());
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    // Surrogate halves are not characters on their own, so iconv has no answer to compare with.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto ch = static_cast<char16_t>(c);
    std::uint16_t expected = 0;
    if (ch == u' ') {
      expected = 0xA1A1;
    } else if (ch == u'~') {
      expected = 0xA1AB;
    } else if (ch >= u'!' && ch <= u'}') {
      // The reverse of the decoding rule: 0xA380 + 0x41 = 0xA3C1 for 'A'. '$' gets 0, meaning no
      // code, because 0xA3A4 belongs to the yen sign.
      expected = ch == u'$' ? 0 : static_cast<std::uint16_t>(0xA380 + ch);
    } else if (auto reference = encoder.Convert(Utf16LE(ch));
               reference && reference->size() == 2) {
      expected = static_cast<std::uint16_t>(static_cast<unsigned char>((*reference)[0]) << 8 |
                                            static_cast<unsigned char>((*reference)[1]));
    }
    // Control characters and other single-byte ASCII have no two-byte code.
    EXPECT_EQ(CharToGB2312Code(ch), expected) << std::hex << static_cast<int>(c);
  }
}

TEST(GB2312Table, DeparturesAndPublishedCodes) {
  struct Case {
    std::uint16_t code;
    char16_t ch;
  };
  // Published pairs that the departures leave alone, and the departures themselves.
  const Case decoding[] = {
      {0xA1A1, u' '},    {0xA1AB, u'~'},    {0xA3A1, u'!'},    {0xA3C1, u'A'},
      {0xA3FD, u'}'},    {0xA3A4, u'\uFFE5'}, {0xA3FE, u'\uFFE3'}, {0xA1A4, u'\u30FB'},
      {0xA1AA, u'\u2015'}, {0xD6D0, u'\u4E2D'}, {0xCEC4, u'\u6587'}, {0xB040, u' '},
      {0x4142, u' '},    {0xA1A0, u' '},    {0xF8A1, u' '},    {0x0000, u' '},
      {0xF7FF, u' '},
  };
  for (const Case& c : decoding) {
    EXPECT_EQ(static_cast<int>(GB2312CodeToChar(c.code)), static_cast<int>(c.ch))
        << std::hex << c.code;
  }
  // Encoding is not the exact inverse of decoding. A space and U+3000 share 0xA1A1, which decodes
  // to a space, and '~' and U+FF5E share 0xA1AB. The similar-looking U+00B7 and U+2014 get no
  // code, unlike U+30FB and U+2015.
  const Case encoding[] = {
      {0xA1A1, u' '},      {0xA1A1, u'\u3000'}, {0xA1AB, u'~'},      {0xA1AB, u'\uFF5E'},
      {0xA3C1, u'A'},      {0xA3C1, u'\uFF21'}, {0xA3A1, u'!'},      {0xA3FD, u'}'},
      {0x0000, u'$'},      {0xA3A4, u'\uFFE5'}, {0xA3FE, u'\uFFE3'}, {0xA1A4, u'\u30FB'},
      {0xA1AA, u'\u2015'}, {0x0000, u'\u00B7'}, {0x0000, u'\u2014'}, {0x0000, u'\n'},
      {0x0000, u'\0'},     {0x0000, u'\uAC00'}, {0xD6D0, u'\u4E2D'},
  };
  for (const Case& c : encoding) {
    EXPECT_EQ(CharToGB2312Code(c.ch), c.code) << std::hex << static_cast<int>(c.ch);
  }
}

TEST(GB2312Text, TextToCodesHonoursCount) {
  struct Case {
    std::string text;
    // Counts UTF-16 characters, not bytes: -1 takes the whole text, and a count beyond the end
    // stops at the end.
    std::int32_t count;
    GB2312Bytes expected;
  };
  const Case cases[] = {
      {"\u4E2D\u6587", -1, {0xD6, 0xD0, 0xCE, 0xC4}},
      {"\u4E2D\u6587", 1, {0xD6, 0xD0}},
      {"\u4E2D\u6587", 0, {}},
      {"\u4E2D\u6587", 9, {0xD6, 0xD0, 0xCE, 0xC4}},
      {"A$ ", -1, {0xA3, 0xC1, 0x00, 0x00, 0xA1, 0xA1}},
      {"", -1, {}},
      // A character outside the Basic Multilingual Plane counts as two UTF-16 characters.
      {"\U0001F600", -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToGB2312(c.text, c.count), c.expected) << c.text << " " << c.count;
  }
}

TEST(GB2312Text, LabelFieldsWrittenAndReadBack) {
  struct Case {
    // A character without a code is written as 00 00, and that pair ends the text on reading, so
    // "$A" comes back empty. Space left over is filled with 0x20, whose pairs lie below the code
    // range and add nothing when read.
    std::string text;
    size_t fieldSize;
    GB2312Bytes field;
    std::string readBack;
  };
  const Case cases[] = {
      {"\u4E2D\u6587", 8, {0xD6, 0xD0, 0xCE, 0xC4, 0x20, 0x20, 0x20, 0x20}, "\u4E2D\u6587"},
      {"A", 2, {0xA3, 0xC1}, "A"},
      {"$", 2, {0x00, 0x00}, ""},
      {"$A", 4, {0x00, 0x00, 0xA3, 0xC1}, ""},
      {"\u3000", 2, {0xA1, 0xA1}, " "},
      {" ", 2, {0xA1, 0xA1}, " "},
      // The second code is cut after its first byte; the odd byte is ignored on reading.
      {"\u4E2D\u6587", 3, {0xD6, 0xD0, 0xCE}, "\u4E2D"},
      {"\u4E2D\u6587", 5, {0xD6, 0xD0, 0xCE, 0xC4, 0x20}, "\u4E2D\u6587"},
      {"Zone 1", 12,
       {0xA3, 0xDA, 0xA3, 0xEF, 0xA3, 0xEE, 0xA3, 0xE5, 0xA1, 0xA1, 0xA3, 0xB1},
       "Zone 1"},
      {"~}\uFFE5", 6, {0xA1, 0xAB, 0xA3, 0xFD, 0xA3, 0xA4}, "~}\uFFE5"},
      {"", 3, {0x20, 0x20, 0x20}, ""},
      {"\u4E2D", 0, {}, ""},
  };
  for (const Case& c : cases) {
    // 0xEE occurs in no padding, so a byte the call fails to write shows up in the comparison.
    std::vector<std::uint8_t> field(c.fieldSize, 0xEE);
    ASSERT_EQ(TextToGB2312Bytes(c.text, field), 0) << c.text;
    EXPECT_EQ(field, c.field) << c.text;
    EXPECT_EQ(GB2312BytesToText(field), c.readBack) << c.text;
  }
}

TEST(GB2312Text, ReadingFieldsFromPanels) {
  struct Case {
    GB2312Bytes field;
    std::string text;
  };
  // Pairs are taken from the start of the field. One outside the code range is skipped without
  // ending the text, while an unassigned one inside it gives a blank.
  const Case cases[] = {
      {{}, ""},
      {{0xB0, 0x40}, " "},                          // inside the range, unassigned
      {{0x41, 0x42}, ""},                           // below the range
      {{0xF8, 0xA1, 0xD6, 0xD0}, "\u4E2D"},         // above the range
      {{0xD6, 0xD0, 0x00, 0x00, 0xCE, 0xC4}, "\u4E2D"},  // 00 00 ends the text
      {{0xD6, 0xD0, 0x00, 0xCE, 0xC4}, "\u4E2D"},   // 00 CE is no code, C4 is odd
      {{0xA3, 0xA1, 0xA3, 0xFE}, "!\uFFE3"},
      {{0xA1, 0xA4, 0xA1, 0xAA}, "\u30FB\u2015"},
      {{0xD6}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GB2312BytesToText(c.field), c.text);
  }
}

TEST(GB2312Text, LoginTextIsReadInTheAnsiCodePageUnconverted) {
  // The count of 2 does not shorten the text: all five characters come back.
  EXPECT_EQ(GB2312LoginText(AnsiString("admin"), 2), "admin");
  // What 0xE9 means depends on the code page in force; it is U+00E9 in 1252, so the check runs
  // only there.
  if (foundation::AnsiCodePage() == 1252) {
    EXPECT_EQ(GB2312LoginText(AnsiString("caf\xE9"), -1), "caf\u00E9");
  }
  EXPECT_EQ(GB2312LoginText(AnsiString(""), 0), "");
}

}  // namespace gb2312_text_test
