/*
 * Hands out byte buffers by size: small ones come from malloc, those of 4 MiB and more from an
 * anonymous mapping aligned to 2 MiB. FreeBigBuffer chooses between free and munmap by the count
 * alone, so it must be given the count the buffer was allocated with.
 */
#include "controls/hex/hex_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace controls {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kBigBuffer = size_t{4} << 20;

// Rounds up to whole huge pages, so 5 MiB becomes 6 MiB. Allocating and freeing both use this sum
// and must agree on it.
size_t MappedLength(size_t Bytes) { return (Bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateBigBuffer(size_t Bytes) {
  if (Bytes < kBigBuffer) {
    void* memory = std::malloc(Bytes == 0 ? 1 : Bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
  }
  // Map a huge page more than needed, keep the aligned part and give back the rest.
  const size_t length = MappedLength(Bytes);
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<uintptr_t>(raw);
  // The spare huge page guarantees that an aligned start with the full length behind it exists.
  const uintptr_t aligned = (base + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
  if (aligned > base) munmap(raw, aligned - base);
  const uintptr_t tail = aligned + length;
  const uintptr_t end = base + length + kHugePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeBigBuffer(void* Memory, size_t Bytes) {
  if (Memory == nullptr) return;
  if (Bytes < kBigBuffer) {
    std::free(Memory);
    return;
  }
  munmap(Memory, MappedLength(Bytes));
}

THexBytes ZeroedBytes(size_t Count) {
  THexBytes bytes;
  bytes.resize(Count);  // default-initialised: a fresh mapping when big
  if (Count < kBigBuffer) std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

}  // namespace controls
