/*
 * Measures milliseconds since a mark on a nanosecond clock; Start sets the first mark.
 */
#include "comm/link/time_counter.h"

#include "platform/clock.h"

namespace comm {

uint64_t TTimeCounter::Now() const {
  return clock_ && *clock_ ? (*clock_)() : platform::MonotonicNanoseconds();
}

void TTimeCounter::Start(const TClockNanoseconds* Clock) {
  clock_ = Clock;
  start_ = Now();
  Restart();
}

void TTimeCounter::Restart() { mark_ = Now(); }

double TTimeCounter::Elapsed() const {
  const uint64_t now = Now();
  // Unsigned subtraction would wrap if now were behind the mark, so that case reads 0; 2,500,000
  // ns gives 2.5.
  return now > mark_ ? static_cast<double>(now - mark_) / 1e6 : 0.0;
}

double TTimeCounter::Lap() {
  const double elapsed = Elapsed();
  Restart();
  return elapsed;
}

}  // namespace comm
