// The readers of the hex view's texts from settings files and dialogs (offset formats,
// bookmark texts, hex digits): the first byte picks the reader, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/hex/hex_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t pick = Data[0];
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  switch (pick & 3) {
    case 0:
      if (const auto format = controls::ParseOffsetFormat(text)) {
        const controls::TOffsetContext context{static_cast<int64_t>(Size) * 1000, 1 + (pick >> 2), 1 + (pick >> 5),
                                               (pick & 4) != 0};
        for (const int64_t offset : {int64_t{0}, int64_t{1}, static_cast<int64_t>(Size) * 999, INT64_MAX})
          controls::FormatOffset(*format, offset, context);
      }
      break;
    case 1: {
      // Read back, the text of the bookmarks read gives the same bookmarks.
      const controls::THexBookmarks marks = controls::BookmarksFromText(text);
      const controls::THexBookmarks again = controls::BookmarksFromText(controls::BookmarksToText(marks));
      for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i].Offset != again[i].Offset || (marks[i].Offset >= 0 && marks[i].InCharField != again[i].InCharField))
          __builtin_trap();
      break;
    }
    case 2:
      if (controls::HexDigitsToBytes(text, (pick & 4) != 0).size() > text.size() / 2) __builtin_trap();
      break;
    default: {
      // The text split in two: a pattern searched in the rest.
      const size_t half = text.size() / 4;
      const std::string pattern = text.substr(0, half);
      const std::string data = text.substr(half);
      const int64_t hit = controls::FindBytes(data, pattern, pick >> 4, -1, (pick & 4) != 0);
      if (hit >= 0 && (pattern.empty() || static_cast<size_t>(hit) + pattern.size() > data.size())) __builtin_trap();
      break;
    }
  }
  return 0;
}
