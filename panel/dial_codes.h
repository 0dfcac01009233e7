// Telephone numbers as the EEPROM-mapped panels and communicators store them: digit codes, two
// a byte, the first of a pair in the high half. Blank 0, "1".."9" 1..9, "0" 10, "*" 11, "#" 12,
// "T" 13, "W" 14, "P" 15 (the letters in either case); any other character 0, read back as a
// blank.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "panel/eeprom_map.h"

namespace panel {

inline uint8_t DialDigitCode(char c) {
  switch (c) {
    case '0': return 10;
    case '*': return 11;
    case '#': return 12;
    case 'T': case 't': return 13;
    case 'W': case 'w': return 14;
    case 'P': case 'p': return 15;
    default: return c >= '1' && c <= '9' ? static_cast<uint8_t>(c - '0') : 0;
  }
}

inline char DialDigitChar(uint8_t Code) {
  static constexpr char kChars[] = " 1234567890*#TWP";
  return kChars[Code & 15];
}

// Bytes becomes Count zero bytes holding the codes of Text's first 2 * Count characters
// (a longer text is cut: nothing lands past the field).
inline void DialTextToNibbles(std::string_view Text, size_t Count, TValuesArray& Bytes) {
  Bytes.assign(Count, 0);
  const size_t digits = std::min(Text.size(), 2 * Count);
  for (size_t i = 0; i < digits; ++i) {
    const uint8_t code = DialDigitCode(Text[i]);
    Bytes[i / 2] = static_cast<uint8_t>(Bytes[i / 2] + (i % 2 == 0 ? code * 16 : code));
  }
}

// Two characters a byte, high half first.
inline std::string NibblesToDialText(std::span<const uint8_t> Bytes) {
  std::string text;
  text.reserve(2 * Bytes.size());
  for (uint8_t b : Bytes) {
    text += DialDigitChar(static_cast<uint8_t>(b >> 4));
    text += DialDigitChar(static_cast<uint8_t>(b & 15));
  }
  return text;
}

}  // namespace panel
