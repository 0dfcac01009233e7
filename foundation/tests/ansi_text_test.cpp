/*
 * Checks the conversion between Windows-1252 bytes, UTF-16 code units and UTF-8 text in both
 * directions. Single characters go through the table functions, and whole strings go through
 * FromAnsi and ToAnsi, with a small UTF-8 encoder here supplying expected values that don't depend
 * on the code under test.
 */
#include "foundation/ansi_text.h"

#include <gtest/gtest.h>

namespace foundation {
namespace ansi_text_test {

constexpr uint16_t kWindows1252 = 1252;

// Encodes one code point in one to three bytes, enough for the char16_t values the tests pass. For
// 0xE9 the middle branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(Windows1252, EveryByteHasACharacterAndComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char16_t c = Cp1252ToChar(byte);
    EXPECT_EQ(CharToCp1252(c), b) << b;
    EXPECT_EQ(AnsiCharToCodePoint(byte, kWindows1252), c) << b;
    const std::string decoded = FromAnsi(AnsiString(1, static_cast<char>(b)), kWindows1252);
    EXPECT_EQ(decoded, Utf8(c)) << b;
    EXPECT_EQ(ToAnsi(decoded, kWindows1252), AnsiString(1, static_cast<char>(b))) << b;
    all += static_cast<char>(b);
  }
  // The joined string starts with a zero byte, so this also fails if a conversion stops at the
  // first NUL.
  EXPECT_EQ(ToAnsi(FromAnsi(AnsiString(all), kWindows1252), kWindows1252), AnsiString(all));
  EXPECT_EQ(ToAnsi(FromAnsi(AnsiString(all))), AnsiString(all)) << "the default code page";
}

TEST(Windows1252, CharactersOfTheHighRows) {
  struct Row {
    unsigned char byte;
    char16_t character;
  };
  const Row rows[] = {
      // The five bytes the code page leaves undefined are the C1 controls of their number.
      {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
      {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0x7F, 0x007F},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp1252ToChar(row.byte), row.character) << int{row.byte};
    EXPECT_EQ(FromAnsi(AnsiString(1, static_cast<char>(row.byte)), kWindows1252), Utf8(row.character))
        << int{row.byte};
  }
}

// A malformed sequence costs one question mark however many bytes it has, and the valid text
// around it survives.
TEST(Windows1252, WhatTheCodePageLacksBecomesAQuestionMark) {
  struct Row {
    const char* utf8;
    const char* ansi;
  };
  const Row rows[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
      {"\xCE\xA9", "?"},           // Greek capital omega
      {"\xF0\x9F\x98\x80!", "?!"},  // outside the basic plane
      {"a\x80" "b", "a?b"},        // a lone continuation byte
      {"a\xE2\x82", "a?"},         // a sequence cut short
      {"\xC0\xAF", "?"},           // an overlong form
      {"\xED\xA0\x80", "?"},       // a surrogate
  };
  for (const Row& row : rows) EXPECT_EQ(ToAnsi(row.utf8, kWindows1252), AnsiString(row.ansi)) << row.utf8;
  // The single-character function reports a missing character as -1, leaving the question mark to
  // ToAnsi.
  EXPECT_EQ(CharToCp1252(0x03A9), -1);
}

}  // namespace ansi_text_test
}  // namespace foundation
