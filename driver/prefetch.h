// Lines asked for early, without waiting for them: a hint to the processor only, which
// changes nothing a program can see.
//
// Written as the instruction itself on x86-64, not as __builtin_prefetch: g++ takes the
// builtin for a call that reads and writes no memory, so a function (or lambda) that only
// asks for lines is found to be const, and a call to it whose result is unused is dropped
// with everything in it. An asm statement marked volatile is kept where it is written.
#pragma once

#include <cstddef>

namespace hvnet {

// The line of `at` (not null).
inline void PrefetchLine(const void* at) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
#else
  __builtin_prefetch(at);
#endif
}

// Every line of the `bytes` bytes from `at`; nothing for null or no bytes.
inline void PrefetchBytes(const void* at, size_t bytes) {
  if (at == nullptr || bytes == 0) return;
  const char* first = static_cast<const char*>(at);
  for (size_t offset = 0; offset < bytes; offset += 64) PrefetchLine(first + offset);
  PrefetchLine(first + bytes - 1);  // the last line, when `at` is not at a line's start
}

}  // namespace hvnet
