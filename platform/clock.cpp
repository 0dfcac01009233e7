#include "platform/clock.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace platform {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kDaysFrom1970To1899_12_30 = 25'569;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The reverse of DaysFromCivil.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0001-01-01 and 9999-12-31 + 1 day.
const double kMinValue = static_cast<double>(DaysFromCivil(1, 1, 1) + kDaysFrom1970To1899_12_30);
const double kMaxValue =
    static_cast<double>(DaysFromCivil(9999, 12, 31) + kDaysFrom1970To1899_12_30 + 1);

// The day (counted from 1899-12-30) and the milliseconds into it of a time whose fields are
// valid, false for any other.
bool DayAndMilliseconds(int year, int month, int day, int hour, int minute, int second,
                        int millisecond, int64_t& days, int& milliseconds) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return false;
  days = DaysFromCivil(year, month, day) + kDaysFrom1970To1899_12_30;
  milliseconds = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  return true;
}

DateTime Encoded(int64_t days, int milliseconds) {
  const double time = static_cast<double>(milliseconds) / kMsPerDay;
  return days < 0 ? days - time : days + time;
}

// What Now keeps of the present second, per thread.
struct NowOfSecond {
  time_t second = -1;
  long offset = 0;
  const char* names[2] = {nullptr, nullptr};
  int daylight = 0;
  // The second's day and milliseconds into it (as TryEncodeDateTime takes them), when its
  // fields make a valid time.
  bool valid = false;
  int64_t days = 0;
  int milliseconds = 0;
};

// The calling thread's, its address taken once by the caller (the compiler would otherwise
// look the thread-local up again at each use, a call each in a shared library).
[[gnu::noinline]] NowOfSecond& ThreadNowOfSecond() {
  thread_local NowOfSecond kept;
  return kept;
}

}  // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, DateTime& out) {
  int64_t days = 0;
  int milliseconds = 0;
  if (!DayAndMilliseconds(year, month, day, hour, minute, second, millisecond, days, milliseconds))
    return false;
  out = Encoded(days, milliseconds);
  return true;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
  DateTime value;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, value))
    throw std::invalid_argument("Invalid argument to date encode");
  return value;
}

DateTimeParts DecodeDateTime(DateTime value) {
  DateTimeParts parts{};
  // Before day 0 the magnitude of the fraction is the time of day, so -1.25 lies within
  // day -1, whose end is at -2.0.
  if (!std::isfinite(value) || value <= kMinValue - 1 || value >= kMaxValue) return parts;
  const int64_t total = std::llround(value * kMsPerDay);
  const int64_t days = total / kMsPerDay;  // towards zero, as the dates before day 0 need
  int64_t ms = std::llabs(total % kMsPerDay);
  CivilFromDays(days - kDaysFrom1970To1899_12_30, parts.year, parts.month, parts.day);
  if (parts.year < 1 || parts.year > 9999) return DateTimeParts{};
  parts.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.minute = static_cast<int>(ms % 60);
  parts.hour = static_cast<int>(ms / 60);
  return parts;
}

DateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The local calendar fields of the second are kept per thread, as the day and the
  // milliseconds of the second: a busy thread asks for the time with every message it
  // makes, localtime_r takes the C library's time-zone lock each time, and the calendar
  // arithmetic gives the same day for every millisecond of the second. They are taken
  // again when the second changes or the time zone was set again (tzset changes the zone's
  // offset or its names), so the value is the same as converting every time.
  NowOfSecond& kept = ThreadNowOfSecond();
  if (now.tv_sec != kept.second || ::timezone != kept.offset || ::tzname[0] != kept.names[0] ||
      ::tzname[1] != kept.names[1] || ::daylight != kept.daylight) {
    tm local{};
    localtime_r(&now.tv_sec, &local);
    kept.second = now.tv_sec;
    kept.offset = ::timezone;
    kept.names[0] = ::tzname[0];
    kept.names[1] = ::tzname[1];
    kept.daylight = ::daylight;
    // tm_sec may be 60 during a leap second; count it as the last second of the minute.
    kept.valid = DayAndMilliseconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                    local.tm_hour, local.tm_min,
                                    local.tm_sec > 59 ? 59 : local.tm_sec, 0, kept.days,
                                    kept.milliseconds);
  }
  if (!kept.valid) return 0;
  return Encoded(kept.days, kept.milliseconds + static_cast<int>(now.tv_nsec / 1'000'000));
}

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1'000'000u; }

}  // namespace platform
