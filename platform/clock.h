// Clocks. Date-times that people read or that are stored as dates are floating-point days
// since 1899-12-30 in local time (the fraction is the time of day); elapsed time always
// comes from the monotonic clock.
#pragma once

#include <cstdint>

namespace platform {

using DateTime = double;

// Local date and time now.
DateTime Now();
// Days since 1899-12-30 for a calendar date and time; the reverse split. Before that day
// the whole days count backwards and the fraction still adds the time of day:
// -1.25 is 1899-12-29 06:00. Years run from 1 to 9999.
// EncodeDateTime throws std::invalid_argument for a date or time that does not exist;
// TryEncodeDateTime reports it with false instead.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, DateTime& out);
struct DateTimeParts {
  int year, month, day, hour, minute, second, millisecond;
  bool operator==(const DateTimeParts&) const = default;
};
// Rounds to the millisecond. A value outside years 1..9999 (or not a number) gives all
// parts 0.
DateTimeParts DecodeDateTime(DateTime value);

// Monotonic clock, unaffected by clock steps and daylight-saving changes.
uint64_t MonotonicMilliseconds();
uint64_t MonotonicNanoseconds();

}  // namespace platform
