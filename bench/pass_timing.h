// Timing shared by the panel-model benchmarks: a pass of repeats long enough to read on a
// loaded machine, and the median of alternating rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double NowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// One timed pass: repeats of the work for at least a twentieth of a second, in
// nanoseconds per repeat.
template <class F>
double PassNs(F& pass) {
  int repeats = 0;
  const double start = NowNs();
  double now = start;
  do {
    pass();
    ++repeats;
    now = NowNs();
  } while (now - start < 5e7);
  return (now - start) / repeats;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
