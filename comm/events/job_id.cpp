#include "comm/events/job_id.h"

#include <atomic>

namespace comm {

uint32_t NewJobID() {
  static std::atomic<uint32_t> lastJobID{0};
  return lastJobID.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace comm
