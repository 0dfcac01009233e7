#include "panel/ds_block_pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace panel::dspool {

// Slabs are cut from chunks of 2 MB, each asked of the kernel as one huge page: an image's
// hundred thousand objects then lie on a few dozen pages instead of thousands, and making
// them does not wait on a walk of the page tables for every other object. A chunk's end too
// short for the next slab stays unused; so does a chunk the kernel gives in small pages.
void* TakeSlab(size_t Bytes) {
  constexpr size_t kChunk = size_t{2} << 20;
  Bytes = (Bytes + 63) / 64 * 64;
  if (Bytes > kChunk / 8) return ::operator new(Bytes);
  static std::mutex lock;
  static unsigned char* next = nullptr;
  static size_t left = 0;
  std::lock_guard<std::mutex> guard(lock);
  if (left < Bytes) {
    void* chunk = nullptr;
    if (posix_memalign(&chunk, kChunk, kChunk) != 0) throw std::bad_alloc();
    madvise(chunk, kChunk, MADV_HUGEPAGE);
    next = static_cast<unsigned char*>(chunk);
    left = kChunk;
  }
  void* slab = next;
  next += Bytes;
  left -= Bytes;
  return slab;
}

}  // namespace panel::dspool
