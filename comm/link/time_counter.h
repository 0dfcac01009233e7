// The link's time counters: a start and a mark on a monotonic clock, read in floating-point
// milliseconds. The clock is a seam: the link reads platform::MonotonicNanoseconds unless a
// test gives it a clock of its own, so the heartbeat and not-responding periods are tested
// without waiting for them.
#pragma once

#include <cstdint>
#include <functional>

namespace comm {

using TClockNanoseconds = std::function<uint64_t()>;

class TTimeCounter {
 public:
  // Takes the clock (which must outlive the counter), a start, and restarts.
  void Start(const TClockNanoseconds* Clock);
  // Mark := now.
  void Restart();
  // Milliseconds since the mark; the mark stays.
  double Elapsed() const;
  // Milliseconds since the mark, and mark := now.
  double Lap();

 private:
  uint64_t Now() const;
  const TClockNanoseconds* clock_ = nullptr;
  uint64_t start_ = 0;
  uint64_t mark_ = 0;
};

}  // namespace comm
