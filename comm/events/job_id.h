// Job ids of the communication engine: one process-wide counter, taken atomically.
#pragma once

#include <cstdint>

namespace comm {

// A new job id: 1 for the first call in the process, then one more each call, from any thread.
uint32_t NewJobID();

}  // namespace comm
