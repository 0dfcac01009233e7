/*
 * Hands out process-wide job ids; the atomic counter holds the last one taken.
 */
#include "comm/events/job_id.h"

#include <atomic>

namespace comm {

namespace {
std::atomic<uint32_t> lastJobID{0};
}  // namespace

uint32_t NewJobID() {
  uint32_t id = lastJobID.fetch_add(1, std::memory_order_relaxed) + 1;
  // After 4294967295 the sum wraps to 0, and this second step gives 1.
  if (id == 0) id = lastJobID.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

void detail::SetJobIDCounter(uint32_t value) { lastJobID.store(value, std::memory_order_relaxed); }

}  // namespace comm
