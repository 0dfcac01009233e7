/*
 * Reads and writes the short texts of the hex view and searches its bytes. ParseOffsetFormat
 * checks a format text once and fills a TOffsetFormat, which FormatOffset then combines with the
 * view's TOffsetContext for each offset to write. BookmarksToText and BookmarksFromText are two
 * halves of one entry syntax, so a change to one needs the same change in the other. Bad input is
 * reported by value, as nullopt or -1, or skipped. The only shared state is the fold table used by
 * FindBytes, filled once from FoldByteCase and then only read.
 */
#include "controls/hex/hex_rules.h"

#include "foundation/helpers.h"

#include <algorithm>
#include <cstring>

namespace controls {

namespace {

// A hexadecimal number of 1 to 4 digits, or -1.
int SmallHexNumber(std::string_view Text) {
  // Four digits give at most 0xFFFF, so the sum below cannot overflow an int. An empty text is
  // refused here, which also refuses formats such as "!10:|" and ":|".
  if (Text.empty() || Text.size() > 4) return -1;
  int value = 0;
  for (char c : Text) {
    const int d = foundation::HexDigitValue(c);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Digits of Value in Base (at least one).
int OffsetDigitCount(uint64_t Value, int Base) {
  int digits = 1;
  // Base must be at least 2, or Value would never shrink; the parser sees to that. With base 16,
  // 4095 is divided twice (255, 15) and gives 3 digits, while 0 gives 1.
  while (Value >= static_cast<uint64_t>(Base)) {
    Value /= static_cast<uint64_t>(Base);
    ++digits;
  }
  return digits;
}

// Offsets are counted in these many bytes.
int64_t OffsetCountUnit(const TOffsetFormat& Format, const TOffsetContext& Context) {
  // The result is used as a divisor, so a row, cell or unit size of zero or less counts as 1.
  switch (Format.Count) {
    case TOffsetFormat::TCount::Rows: return std::max(1, Context.BytesPerRow);
    case TOffsetFormat::TCount::Cells: return std::max(1, Context.BytesPerUnit);
    case TOffsetFormat::TCount::Units: return std::max(1, Format.UnitBytes);
    case TOffsetFormat::TCount::Bytes: break;
  }
  return 1;
}

}  // namespace

std::optional<TOffsetFormat> ParseOffsetFormat(std::string_view Text) {
  TOffsetFormat format;
  std::string_view rest = Text;
  // Counting: "r%", "c%" or "<n>%" (before the colon: prefix and suffix may hold "%").
  if (const auto percent = rest.substr(0, rest.find(':')).find('%'); percent != std::string_view::npos) {
    // An empty count, as in "%a:|", matches neither letter and is refused in the last branch. The
    // three-digit limit there makes 999 the largest unit.
    const std::string_view count = rest.substr(0, percent);
    if (count == "r") {
      format.Count = TOffsetFormat::TCount::Rows;
    } else if (count == "c") {
      format.Count = TOffsetFormat::TCount::Cells;
    } else {
      if (count.empty() || count.size() > 3) return std::nullopt;
      int n = 0;
      for (char c : count) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
      }
      if (n < 1) return std::nullopt;
      format.Count = TOffsetFormat::TCount::Units;
      format.UnitBytes = n;
    }
    rest.remove_prefix(percent + 1);
  }
  // The first colon ends the numbers, so the prefix and suffix may themselves hold ":", "%" or
  // "!". Only "|" is reserved, and a second one is refused below.
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view numbers = rest.substr(0, colon);
  const std::string_view affixes = rest.substr(colon + 1);
  const auto bar = affixes.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  format.Prefix = std::string(affixes.substr(0, bar));
  format.Suffix = std::string(affixes.substr(bar + 1));
  if (format.Suffix.find('|') != std::string::npos) return std::nullopt;
  // For "-!10:0x|" numbers is "-!10" here: "-" selects the automatic width and "10" is left, which
  // reads as base 16. Without "!" the defaults of TOffsetFormat stand.
  if (const auto bang = numbers.find('!'); bang != std::string_view::npos) {
    const std::string_view width = numbers.substr(0, bang);
    if (width == "-") {
      format.AutoWidth = true;
    } else {
      const int w = SmallHexNumber(width);
      // The width is hexadecimal too, so the largest accepted text is "40", which is 64.
      if (w < 0 || w > 64) return std::nullopt;
      format.AutoWidth = false;
      format.Width = w;
    }
    numbers.remove_prefix(bang + 1);
  }
  const int base = SmallHexNumber(numbers);
  if (base < 2 || base > 16) return std::nullopt;
  format.Base = base;
  return format;
}

std::string FormatOffset(const TOffsetFormat& Format, int64_t Offset, const TOffsetContext& Context) {
  const int64_t unit = OffsetCountUnit(Format, Context);
  // Negative offsets are written as 0. The division rounds down: with 16 bytes per row, offset 35
  // is row 2.
  const uint64_t value = static_cast<uint64_t>(std::max<int64_t>(Offset, 0) / unit);
  int width = Format.Width;
  if (Format.AutoWidth) {
    // The last byte sits at DataSize - 1; empty data is taken as offset 0 and gets one digit. For
    // 4096 bytes in base 16 the largest is 4095, so the width is 3 and offset 255 becomes "0FF".
    const int64_t largest = std::max<int64_t>(Context.DataSize - 1, 0) / unit;
    width = OffsetDigitCount(static_cast<uint64_t>(largest), Format.Base);
  }
  const char* digits = Context.LowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
  // Holds the digits only, lowest first; the padding goes straight into the string. The longest
  // case, INT64_MAX in base 2, takes 63 characters.
  char buffer[72];
  int n = 0;
  uint64_t v = value;
  // Tested at the end so that 0 still yields one digit.
  do {
    buffer[n++] = digits[v % static_cast<uint64_t>(Format.Base)];
    v /= static_cast<uint64_t>(Format.Base);
  } while (v != 0);
  std::string text = Format.Prefix;
  // Width is a minimum: a number with more digits is written in full.
  for (int i = n; i < width; ++i) text += '0';
  while (n > 0) text += buffer[--n];
  text += Format.Suffix;
  return text;
}

std::string HexDigitsToBytes(std::string_view Text, bool SwapNibbles) {
  std::string bytes;
  bytes.reserve(Text.size() / 2);
  // The first digit of a pair waits here; -1 means that none is waiting.
  int high = -1;
  for (char c : Text) {
    const int d = foundation::HexDigitValue(c);
    // The waiting digit survives skipped characters, so "4 1" makes the same byte as "41".
    if (d < 0) continue;
    if (high < 0) {
      high = d;
      continue;
    }
    // For "14" this is 0x14, or 0x41 with SwapNibbles.
    const int b = SwapNibbles ? (d << 4 | high) : (high << 4 | d);
    bytes += static_cast<char>(b);
    high = -1;
  }
  return bytes;
}

uint8_t FoldByteCase(uint8_t B) {
  if (B >= 'A' && B <= 'Z') return static_cast<uint8_t>(B + 32);
  // Windows-1252 capitals: Š Œ Ž (0x8A 0x8C 0x8E), Ÿ (0x9F), À..Þ but for × (0xD7).
  if (B == 0x8A || B == 0x8C || B == 0x8E) return static_cast<uint8_t>(B + 16);
  // This capital does not follow the fixed distances of the others: its small letter is at 0xFF.
  if (B == 0x9F) return 0xFF;
  // 0xD7 lies inside the range but is no letter; adding 32 would make it equal to the division
  // sign at 0xF7.
  if (B >= 0xC0 && B <= 0xDE && B != 0xD7) return static_cast<uint8_t>(B + 32);
  return B;
}

namespace {

struct THexFoldTable {
  uint8_t Map[256];
  THexFoldTable() {
    for (int i = 0; i < 256; ++i) Map[i] = FoldByteCase(static_cast<uint8_t>(i));
  }
};

// The table is built on the first call and shared by later searches; the language makes that
// initialisation happen once even when threads meet here.
const THexFoldTable& HexFoldTable() {
  static const THexFoldTable table;
  return table;
}

}  // namespace

int64_t FindBytes(std::string_view Data, std::string_view Pattern, int64_t From, int64_t Last, bool IgnoreCase) {
  const int64_t size = static_cast<int64_t>(Data.size());
  const int64_t length = static_cast<int64_t>(Pattern.size());
  From = std::max<int64_t>(From, 0);
  if (length == 0) return -1;
  // A negative Last means up to the end of the data. The whole match must lie before end, not just
  // its first byte.
  const int64_t end = std::min(Last < 0 ? size - 1 : Last, size - 1) + 1;  // one past the searched bytes
  // Also covers empty data, where end is 0 and length at least 1, so the code below has bytes to
  // read.
  if (From + length > end) return -1;
  const char* base = Data.data();
  if (!IgnoreCase) {
    const void* hit = memmem(base + From, static_cast<size_t>(end - From), Pattern.data(), Pattern.size());
    // The distance is taken from base, not from the start of the search, so the result is a
    // position in Data.
    return hit == nullptr ? -1 : static_cast<const char*>(hit) - base;
  }
  const uint8_t* map = HexFoldTable().Map;
  std::string folded(Pattern);
  // The pattern is folded once in a copy; data bytes are folded as they are read, so Data is
  // neither copied nor changed.
  for (char& c : folded) c = static_cast<char>(map[static_cast<uint8_t>(c)]);
  const uint8_t first = static_cast<uint8_t>(folded[0]);
  const auto* data = reinterpret_cast<const uint8_t*>(base);
  const auto* pattern = reinterpret_cast<const uint8_t*>(folded.data());
  for (int64_t i = From; i + length <= end; ++i) {
    if (map[data[i]] != first) continue;
    // Byte 0 already matched through first, so the comparison starts at 1.
    int64_t k = 1;
    while (k < length && map[data[i + k]] == pattern[k]) ++k;
    if (k == length) return i;
  }
  return -1;
}

std::string BookmarksToText(const THexBookmarks& Bookmarks) {
  std::string text;
  for (size_t i = 0; i < Bookmarks.size(); ++i) {
    if (Bookmarks[i].Offset < 0) continue;
    // The separator depends on text, not on i, because unset bookmarks before this one write
    // nothing.
    if (!text.empty()) text += ';';
    text += std::to_string(i) + ':' + std::to_string(Bookmarks[i].Offset) + ':' +
            (Bookmarks[i].InCharField ? 'c' : 'h');
  }
  return text;
}

THexBookmarks BookmarksFromText(std::string_view Text) {
  THexBookmarks marks;
  while (!Text.empty()) {
    const auto semi = Text.find(';');
    const std::string_view entry = Text.substr(0, semi);
    // Text moves past the entry before any check, so a skipped entry cannot stall the loop.
    Text = semi == std::string_view::npos ? std::string_view() : Text.substr(semi + 1);
    const auto c1 = entry.find(':');
    const auto c2 = c1 == std::string_view::npos ? c1 : entry.find(':', c1 + 1);
    // The index must be exactly one character: in "3:700:h" the first colon is at position 1 and
    // the second at 5.
    if (c2 == std::string_view::npos || c1 != 1) continue;
    const char index = entry[0];
    const std::string_view offset = entry.substr(c1 + 1, c2 - c1 - 1);
    const std::string_view field = entry.substr(c2 + 1);
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the sum below cannot
    // overflow. A third colon ends up in field and fails the comparison with "h" and "c".
    if (index < '0' || index > '9' || offset.empty() || offset.size() > 18 || (field != "h" && field != "c")) continue;
    int64_t value = 0;
    bool ok = true;
    for (char c : offset) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    if (!ok) continue;
    // When an index occurs twice, the later readable entry wins.
    marks[static_cast<size_t>(index - '0')] = THexBookmark{value, field == "c"};
  }
  return marks;
}

}  // namespace controls
