// The Qt-free rules of the hex view: the offset format, hex digits to bytes, the find over a
// byte buffer and the bookmark text. Pure functions, tested as case tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace controls {

// An offset format "[r|c|Units%][-|Width!]<Base>:[Prefix]|[Suffix]":
//   "r%" counts rows, "c%" counts units of the view's bytes per unit, "<n>%" (decimal, 1 or
//   more) counts units of n bytes; without it the offset counts bytes;
//   "-!" pads to the digits the largest offset of the data needs, "<w>!" (hexadecimal, like
//   the base) pads to w digits, 0 not at all; without it the width is automatic ("-");
//   <Base> is hexadecimal, 2 ("2") to 16 ("10"): "a" is decimal, "8" octal, "10" hex;
//   Prefix and Suffix are put around the digits.
// "-!10:0x|" (hex), "a:|" (decimal) and "0!8:o|" (octal) are the three menu formats.
struct TOffsetFormat {
  enum class TCount { Bytes, Rows, Cells, Units };
  TCount Count = TCount::Bytes;
  int UnitBytes = 1;    // for TCount::Units
  bool AutoWidth = true;
  int Width = 0;        // digits when not AutoWidth (0: no padding)
  int Base = 16;
  std::string Prefix;
  std::string Suffix;
};

inline constexpr const char* kOffsetFormatHex = "-!10:0x|";
inline constexpr const char* kOffsetFormatDecimal = "a:|";
inline constexpr const char* kOffsetFormatOctal = "0!8:o|";

// The format of Text, or nothing when Text does not follow the pattern above.
std::optional<TOffsetFormat> ParseOffsetFormat(std::string_view Text);

// What the view needs to know to write an offset.
struct TOffsetContext {
  int64_t DataSize = 0;
  int BytesPerRow = 16;
  int BytesPerUnit = 1;
  bool LowerCase = false;
};

// Offset written in Format: prefix, digits (upper case unless LowerCase), suffix.
std::string FormatOffset(const TOffsetFormat& Format, int64_t Offset, const TOffsetContext& Context);

// Hex digits to bytes: characters other than 0-9, a-f and A-F are skipped; two successive
// digits make a byte, the first the high half (swapped with SwapNibbles); a last unpaired
// digit is dropped. "41 4a" gives $41 $4A, "414" gives $41.
std::string HexDigitsToBytes(std::string_view Text, bool SwapNibbles);

// Lower case of one byte in Windows-1252 (A-Z and the accented capitals); other bytes as
// they are. Used by the search that ignores case.
uint8_t FoldByteCase(uint8_t B);

// First position >= From of Pattern in Data[0, Last] (Last included; clipped to the data),
// or -1. An empty pattern is never found. With IgnoreCase bytes compare through FoldByteCase.
int64_t FindBytes(std::string_view Data, std::string_view Pattern, int64_t From, int64_t Last, bool IgnoreCase);

// Ten bookmarks; a bookmark is an offset and the field it was set in.
struct THexBookmark {
  int64_t Offset = -1;  // -1: not set
  bool InCharField = false;
};
using THexBookmarks = std::array<THexBookmark, 10>;

// The text form of a view's bookmarks: "<index>:<offset>:<h|c>" for each set one, separated
// by ";" (empty when none is set). Reading skips entries it cannot read.
std::string BookmarksToText(const THexBookmarks& Bookmarks);
THexBookmarks BookmarksFromText(std::string_view Text);

}  // namespace controls
