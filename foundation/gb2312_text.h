// Labels of the wireless panels in simplified Chinese: text <-> GB2312 two-byte codes.
//
// The panels of the WQ1550 family store their labels in fixed-size byte fields; with panel
// language 19 those fields hold GB2312 codes, high byte first. The mapping is the
// published GB2312 table (read from the C library's iconv once, on first use) with the
// panels' own departures for ASCII and the blank:
//   decoding: A1A1 -> " ", A1AB -> "~", A3A1..A3FD (but A3A4) -> the ASCII character
//             (low byte - 0x80);
//   encoding: " " -> A1A1, "~" -> A1AB, "!".."}" (but "$") -> A380 + character;
//             every other character outside the table -> 0 (no code).
// Text is UTF-8; GB2312 bytes are always byte vectors or byte spans, never std::string.
// All routines are safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ansi_text.h"

namespace foundation {

// GB2312 codes as they lie in a record field: two bytes per character, high byte first.
using GB2312Bytes = std::vector<std::uint8_t>;

// Result of TextToGB2312Bytes when the conversion fails (E_FAIL).
inline constexpr std::int32_t kGB2312ConversionFailed = static_cast<std::int32_t>(0x80004005u);

// The code of one UTF-16 character, 0 when it has none.
std::uint16_t CharToGB2312Code(char16_t ch);

// The character of a code; a code that is not in the table gives the blank.
char16_t GB2312CodeToChar(std::uint16_t code);

// Two bytes per UTF-16 character (high byte first) for the first `count` characters of
// the UTF-8 text: all of them when `count` is negative, never more than the text holds.
// A character without a code gives two zero bytes.
GB2312Bytes TextToGB2312(std::string_view text, std::int32_t count);

// Fills a label field: the codes of the whole text, padded with single blanks (0x20) to
// the field's size or cut at it (even between the two bytes of one code). Returns 0, or
// kGB2312ConversionFailed with the field left unchanged.
std::int32_t TextToGB2312Bytes(std::string_view text, std::span<std::uint8_t> bytes);

// Reads a label field: the bytes in pairs up to the first 00 00 pair (an odd last byte is
// ignored). A code from A1A1 to F7FE gives its character (a blank when unassigned); other
// codes, among them the 20 20 padding, give nothing.
std::string GB2312BytesToText(std::span<const std::uint8_t> bytes);

// Login name and password of a Chinese-language panel: the 8-bit text read in the ANSI
// code page; no GB2312 conversion takes place and `count` is not used.
std::string GB2312LoginText(const AnsiString& text, std::int32_t count);

}  // namespace foundation
