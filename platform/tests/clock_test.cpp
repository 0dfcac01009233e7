/*
 * Checks the conversion between calendar fields and a DateTime, which counts days and holds the
 * time of day as the fraction, and checks the wall clock and the monotonic clock. The conversion
 * tests run tables of DateTimeParts through EncodeDateTime and DecodeDateTime, and PrintTo names
 * the case that fails. The clock tests compare readings taken one after another, so their bounds
 * allow for the time that passes between calls. One test changes TZ for the whole process and puts
 * it back before it checks its results.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>
#include <cstdlib>

namespace platform {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DateTimeParts, outside clock_test. Numbers are not padded: six o'clock on 1 January 2000 prints
// as 2000-1-1 6:0:0.0.
void PrintTo(const DateTimeParts& p, std::ostream* os) {
  *os << p.year << '-' << p.month << '-' << p.day << ' ' << p.hour << ':' << p.minute << ':'
      << p.second << '.' << p.millisecond;
}

namespace clock_test {

struct DateCase {
  DateTimeParts parts;
  DateTime value;
};

TEST(DateTimeTest, EncodesAndDecodesKnownDates) {
  // Day 0 is 30 December 1899, and six hours are 6/24 = 0.25, so 2000-01-01 06:00 is 36526.25.
  // Below zero the fraction grows away from zero: 29 December 06:00 is day -1 with 0.25, written
  // -1.25 and not -0.75.
  const DateCase cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
      {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
      {{1900, 2, 28, 0, 0, 0, 0}, 60.0},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0},  // 1900 is no leap year
      {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
      {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
      {{2000, 1, 1, 6, 0, 0, 0}, 36526.25},
      {{2024, 2, 29, 18, 0, 0, 0}, 45351.75},
      {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before day 0 the fraction still adds time
      {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
      {{1800, 1, 1, 0, 0, 0, 0}, -36522.0},
      {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
  };
  for (const DateCase& c : cases) {
    const DateTimeParts& p = c.parts;
    SCOPED_TRACE(testing::PrintToString(p));
    EXPECT_DOUBLE_EQ(EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second,
                                    p.millisecond),
                     c.value);
    // Decodes the value from the table, not the one just encoded, so that errors in the two
    // directions cannot cancel out.
    EXPECT_EQ(DecodeDateTime(c.value), p);
  }
}

// A millisecond is 1/86400000 of a day, which a double cannot hold exactly, so decoding has to
// round to the nearest millisecond; cutting off could lose one. The last value, 0.9999999999, lies
// about 9 microseconds before midnight and therefore rounds to the whole day.
TEST(DateTimeTest, RoundTripsToTheMillisecond) {
  const DateTimeParts cases[] = {
      {2023, 12, 31, 23, 59, 59, 999}, {2024, 2, 29, 0, 0, 0, 1},  {1999, 7, 15, 13, 14, 15, 16},
      {1899, 12, 30, 23, 59, 59, 999}, {1899, 1, 1, 0, 0, 0, 1},   {1753, 3, 4, 5, 6, 7, 8},
      {9999, 12, 31, 23, 59, 59, 999}, {1, 1, 1, 12, 0, 0, 500},   {2100, 3, 1, 1, 2, 3, 4},
  };
  for (const DateTimeParts& p : cases) {
    SCOPED_TRACE(testing::PrintToString(p));
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second,
                                            p.millisecond)),
              p);
  }
  // Just below midnight rounds up to the next day.
  EXPECT_EQ(DecodeDateTime(0.9999999999), (DateTimeParts{1899, 12, 31, 0, 0, 0, 0}));
}

TEST(DateTimeTest, RefusesDatesThatDoNotExist) {
  // Each case has one field just outside its range, among them the years 0 and 10000 around the
  // valid 1 to 9999. Second 60 is refused too, so leap seconds cannot be encoded.
  const DateTimeParts cases[] = {
      {1900, 2, 29, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0},
      {2023, 0, 1, 0, 0, 0, 0},  {2023, 4, 31, 0, 0, 0, 0}, {2023, 1, 0, 0, 0, 0, 0},
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2023, 1, 1, 24, 0, 0, 0},
      {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 60, 0}, {2023, 1, 1, 0, 0, 0, 1000},
      {2023, 1, 1, -1, 0, 0, 0},
  };
  for (const DateTimeParts& p : cases) {
    SCOPED_TRACE(testing::PrintToString(p));
    DateTime value = 123;
    EXPECT_FALSE(TryEncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second,
                                   p.millisecond, value));
    EXPECT_THROW(EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second,
                                p.millisecond),
                 std::invalid_argument);
  }
  // Decoding reports no error; it falls back to default parts. 3e6 lies above 2958465, the last
  // day of year 9999, and -7e5 below -693593, the first day of year 1.
  for (double value : {double(NAN), double(INFINITY), double(-INFINITY), 3e6, -7e5, 1e300})
    EXPECT_EQ(DecodeDateTime(value), DateTimeParts{}) << value;
}

TEST(DateTimeTest, NowIsTheLocalTime) {
  const time_t before = time(nullptr);
  const DateTime now = Now();
  tm local{};
  localtime_r(&before, &local);
  // The tm structure counts years from 1900 and months from 0. A leap second, 60, is cut to 59
  // because the encoder would throw on it.
  const DateTime expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
  EXPECT_NEAR(now, expected, 60.0 / 86400);
}

// The local time follows a time zone set again at once, also within the same second.
TEST(DateTimeTest, NowFollowsATimeZoneSetAgain) {
  const char* saved = std::getenv("TZ");
  // Copied, because the setenv calls below may invalidate the text that getenv returned.
  const std::string restore = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  const DateTime utc = Now();
  // In a POSIX TZ value the number is what must be added to local time to reach UTC, hence the
  // minus sign for a zone ahead of it.
  setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
  tzset();
  const DateTime east = Now();
  setenv("TZ", "UTC0", 1);
  tzset();
  const DateTime back = Now();
  // An unset variable is unset again rather than set to an empty text, which is a different state.
  if (saved) setenv("TZ", restore.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_NEAR(east - utc, 5.0 / 24, 2.0 / 86400);
  EXPECT_NEAR(back - utc, 0.0, 2.0 / 86400);
}

TEST(MonotonicClockTest, NeverGoesBackAndUnitsAgree) {
  uint64_t last = MonotonicNanoseconds();
  for (int i = 0; i < 10000; ++i) {
    const uint64_t now = MonotonicNanoseconds();
    ASSERT_GE(now, last);
    last = now;
  }
  // Brackets the millisecond reading between two nanosecond readings cut down to milliseconds.
  // This holds only if both functions count from the same start and milliseconds are rounded down.
  const uint64_t ms = MonotonicMilliseconds();
  EXPECT_LE(last / 1'000'000, ms);
  EXPECT_LE(ms, MonotonicNanoseconds() / 1'000'000);
}

}  // namespace clock_test
}  // namespace platform
