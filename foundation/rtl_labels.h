// Right-to-left labels for keypads that write their LCD lines left to right.
//
// Hebrew and Arabic labels are stored in the panels in visual order, the order in which
// the characters appear on the display. These routines turn the program's logical-order
// text into visual order and back (with the Unicode bidirectional algorithm of GNU
// FriBidi), pick the keypad's LCD code of each Arabic letter by its place in the word,
// and reorder labels already held as 8-bit text of code page 1255.
// Text is UTF-8; LCD codes are byte vectors or byte spans; code page labels are
// AnsiString. All routines are safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ansi_text.h"

namespace foundation {

// Codes of the keypad's character generator, one byte per display position.
using LcdBytes = std::vector<std::uint8_t>;

// Result of ArabicTextToLcdBytes when the conversion fails (E_FAIL).
inline constexpr std::int32_t kArabicLcdConversionFailed = static_cast<std::int32_t>(0x80004005u);

// The place of an Arabic letter in its word, which selects its LCD glyph.
enum class ArabicLetterPosition { Isolated, Initial, Medial, Final };

// Visual order of a text laid out in a left-to-right line: runs of one bidirectional
// level are placed in visual order and every run that starts (blanks aside) with a Hebrew
// letter is reversed. The same routine turns visual order back into logical order.
// An empty text, or one the bidirectional algorithm cannot lay out, gives the empty text.
std::string HebrewToVisualOrder(std::string_view text);

// As HebrewToVisualOrder, for runs that start with an Arabic character; runs of
// Arabic-Indic digits keep their reading order.
std::string ArabicToVisualOrder(std::string_view text);

// Moves sentence punctuation of a right-to-left text to the other end of its word
// ("!", "." and "?" go just after the previous blank; "," and ":" swap with a following
// blank). Texts without characters above U+0080 or without such punctuation, "?", "???",
// and texts holding "??" or "%" come back unchanged.
std::string MoveRtlPunctuation(std::string_view text);

// The LCD code of one character at a position of its word; 0 when it has none.
std::uint8_t ArabicCharToLcdCode(char32_t ch, ArabicLetterPosition position);

// The LCD codes of an Arabic label: visual order, words split at blanks and joined by one
// blank; in each word the leftmost character takes its final form, the rightmost its
// initial form, the others their medial form, and a word of one character its isolated form.
LcdBytes ArabicTextToLcdString(std::string_view text);

// Fills an LCD field with ArabicTextToLcdString, padded with blanks (32) or cut to its
// size. Returns 0, or kArabicLcdConversionFailed with the field left unchanged.
std::int32_t ArabicTextToLcdBytes(std::string_view text, std::span<std::uint8_t> buf);

// The character of one LCD code (codes that are no Arabic glyph stand for themselves).
char16_t ArabicLcdByteToChar(std::uint8_t code);

// An Arabic LCD field read back: each code through ArabicLcdByteToChar, then back from
// visual into logical order.
std::string ArabicLcdBytesToText(std::span<const std::uint8_t> bytes);

// A left-to-right label in code page 1255 with Hebrew words: trimmed of blanks, with each
// run of Hebrew letters (and the blanks between them) reversed.
AnsiString ReverseHebrewRuns(const AnsiString& label);

// A right-to-left label in code page 1255: reversed as a whole, with its runs of digits,
// parentheses and Latin letters turned back to read left to right, and padded with blanks
// to its length without trailing blanks (at most 92 blanks are added).
AnsiString ReverseRightToLeftLabel(const AnsiString& label);

}  // namespace foundation
