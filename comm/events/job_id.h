// Job ids of the communication engine: one process-wide counter, taken atomically.
#pragma once

#include <cstdint>

namespace comm {

// A new job id: 1 for the first call in the process, then one more each call, from any
// thread. 0 is never given out, also when the counter wraps: it is the id of the forced
// disconnection.
uint32_t NewJobID();

namespace detail {
// Sets the counter behind NewJobID (the next id is value + 1, or 1 after the wrap).
void SetJobIDCounter(uint32_t value);
}  // namespace detail

}  // namespace comm
