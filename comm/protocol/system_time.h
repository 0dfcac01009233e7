// TSystemTime: the operating system's date-time record, field for field. The commands that
// last for a while (a door unlocked for a time) take their duration from its hour, minute
// and second; the date fields are 0 there.
#pragma once

#include <cstdint>

namespace comm {

struct TSystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

}  // namespace comm
