// SystemTime: the operating system's date-time record, field for field. A duration (the time
// a door stays unlocked) travels in its hour, minute and second, the date fields 0.
#pragma once

#include <cstdint>

namespace platform {

struct SystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
  bool operator==(const SystemTime&) const = default;
};

}  // namespace platform
