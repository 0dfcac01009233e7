#include "netmsg/kept_blocks.h"

#include <array>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HRVS_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HRVS_KEEP_BLOCKS 0
#endif
#endif
#ifndef HRVS_KEEP_BLOCKS
#define HRVS_KEEP_BLOCKS 1
#endif

namespace netmsg {

namespace {

constexpr std::size_t kGrain = 16;
// Events, parameters and the slots of short lists are a few hundred bytes at most; larger
// blocks are not kept.
constexpr std::size_t kLargestKept = 512;
// The bytes kept per size and thread: a pull of some thousand events is made again from them.
constexpr std::size_t kKeptBytesPerSize = std::size_t{1} << 18;

struct TFreeBlock {
  TFreeBlock* next;
};

class TKeptBlocks {
 public:
  TKeptBlocks() = default;
  TKeptBlocks(const TKeptBlocks&) = delete;
  TKeptBlocks& operator=(const TKeptBlocks&) = delete;
  ~TKeptBlocks();

  void* Take(std::size_t slot) {
    TFreeBlock* block = heads_[slot];
    if (!block) return nullptr;
    heads_[slot] = block->next;
    --counts_[slot];
    return block;
  }
  bool Keep(void* block, std::size_t slot) {
    if (counts_[slot] >= kKeptBytesPerSize / (slot * kGrain)) return false;
    auto* free = static_cast<TFreeBlock*>(block);
    free->next = heads_[slot];
    heads_[slot] = free;
    ++counts_[slot];
    return true;
  }

 private:
  std::array<TFreeBlock*, kLargestKept / kGrain + 1> heads_{};
  std::array<std::size_t, kLargestKept / kGrain + 1> counts_{};
};

// Set once the thread's kept blocks are gone: blocks freed later (by other objects' ends at
// the thread's exit) go straight to the allocator.
thread_local bool tKeptBlocksGone = false;
thread_local TKeptBlocks tKeptBlocks;

TKeptBlocks::~TKeptBlocks() {
  tKeptBlocksGone = true;
  for (std::size_t slot = 1; slot < heads_.size(); ++slot)
    while (TFreeBlock* block = heads_[slot]) {
      heads_[slot] = block->next;
      ::operator delete(block);
    }
}

// The slot of a size that is kept, 0 for one that is not.
std::size_t SlotOf(std::size_t size) {
  if (!HRVS_KEEP_BLOCKS || size == 0 || size > kLargestKept) return 0;
  return (size + kGrain - 1) / kGrain;
}

}  // namespace

void* TakeKeptBlock(std::size_t size) {
  const std::size_t slot = SlotOf(size);
  if (slot == 0) return ::operator new(size);
  if (!tKeptBlocksGone)
    if (void* block = tKeptBlocks.Take(slot)) return block;
  return ::operator new(slot * kGrain);
}

void GiveKeptBlock(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t slot = SlotOf(size);
  if (slot == 0) return ::operator delete(block);
  if (!tKeptBlocksGone && tKeptBlocks.Keep(block, slot)) return;
  ::operator delete(block);
}

}  // namespace netmsg
