/*
 * Turns UTF-8 log text into single-byte Windows-1252 and hands it to the network library while the
 * memory log is on. DriverLogFormat builds its text and goes through DriverLog, so conversion and
 * hand-over happen in one place. Both test the switch first, so a switched-off log costs no
 * formatting or conversion.
 */
#include "driver/driver_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "driver/driver_settings.h"
#include "driver/exports/nrx840_defs.h"
#include "halvion_network/hn_manager.h"

namespace hvnet {

namespace {

// Code points of the bytes 0x80..0x9F of Windows-1252 (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToCp1252(char32_t c) {
  // These ranges have the same values in both sets; U+0080 to U+009F do not and end as '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t c;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    size_t j = 1;
    // E2 82 AC gives 0x02, then 0x82, then 0x20AC, which becomes the byte 0x80.
    for (; j <= static_cast<size_t>(extra) && i + j < utf8.size(); ++j) {
      const auto n = static_cast<unsigned char>(utf8[i + j]);
      if ((n & 0xC0) != 0x80) break;
      c = (c << 6) | (n & 0x3F);
    }
    // A broken sequence gives one '?' for the bytes taken so far; the byte that broke it is read
    // again as a possible start.
    if (j != static_cast<size_t>(extra) + 1) {
      out += '?';
      i += j;
      continue;
    }
    out += ToCp1252(c);
    i += j;
  }
  return out;
}

}  // namespace hvnet

int32_t DriverLog(uint32_t level, std::string_view text, int32_t managerID) {
  if (!hvnet::MemoryLogEnabled()) return HVNET_E_FAIL;
  const std::string line = hvnet::ToWindows1252(text);
  return hn_manager_debug(static_cast<uint32_t>(managerID), level, line.c_str(),
                          static_cast<int32_t>(line.size()));
}

int32_t DriverLogFormat(uint32_t level, const char* format, ...) {
  if (!hvnet::MemoryLogEnabled()) return HVNET_E_FAIL;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Only measures; it uses up its argument list, so the second pass needs the untouched one.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is the terminating null, which lands on the string's own.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return DriverLog(level, text);
}
