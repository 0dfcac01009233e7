// Blocks of one size for the objects a panel model holds by the thousand (a programming
// image's records, groups and items, a panel's users): an image holds about a hundred
// thousand of them, made and freed all at once,
// and the general heap spends most of a fill or a load finding room for them among the
// blocks of the image freed before. Freed blocks wait in the freeing thread's array for the
// next object of that size, a batch at a time on a shared list beyond two batches; a thread
// that ends hands its blocks to the shared list. The
// blocks stay with the pool for the program's life.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

// Under AddressSanitizer every block comes from the general heap, so that a block used after
// it was freed, or freed twice, is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define HRVS_DS_POOL_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HRVS_DS_POOL_HEAP 1
#endif
#endif

namespace panel::dspool {

// Memory for a slab of `Bytes` bytes (a batch of blocks), kept by the pools for the
// program's life. Raises std::bad_alloc when none can be had.
void* TakeSlab(size_t Bytes);

template <size_t Size>
class TBlockPool {
 public:
  static void* Allocate() {
#ifdef HRVS_DS_POOL_HEAP
    return ::operator new(Size);
#endif
    Local& local = Mine();
    if (local.count == 0) Take(local);
    void* block = local.blocks[--local.count];
    // The block given a few blocks from now is fetched now, for writing: objects made by the
    // thousand in a row then do not each wait for their block to come from memory (one block
    // ahead is too late when each object's making takes less than a trip to memory).
    if (local.count >= kAhead) {
      const char* next = static_cast<const char*>(local.blocks[local.count - kAhead]);
      for (size_t at = 0; at < kBlock; at += 64) __builtin_prefetch(next + at, 1);
    }
    return block;
  }

  // Count blocks at once, as Count calls of Allocate would give them, each freed on its own
  // with Release: a caller making many objects of a size in a row finds the thread's array
  // once instead of once per object. The blocks the next such call will give are fetched
  // now. On std::bad_alloc every block taken is given back and Blocks holds nothing.
  static void AllocateMany(void** Blocks, size_t Count) {
#ifdef HRVS_DS_POOL_HEAP
    for (size_t i = 0; i < Count; ++i) {
      try {
        Blocks[i] = ::operator new(Size);
      } catch (...) {
        for (size_t j = 0; j < i; ++j) ::operator delete(Blocks[j]);
        throw;
      }
    }
    return;
#endif
    Local& local = Mine();
    for (size_t i = 0; i < Count;) {
      if (local.count == 0) {
        try {
          Take(local);
        } catch (...) {
          for (size_t j = 0; j < i; ++j) Release(Blocks[j]);
          throw;
        }
      }
      // As many as the thread's array holds, in the order Allocate gives them.
      const size_t n = std::min(Count - i, local.count);
      void* const* from = local.blocks + local.count;
      for (size_t k = 1; k <= n; ++k) Blocks[i++] = *(from - k);
      local.count -= n;
    }
    const size_t ahead = std::min(Count, local.count);
    for (size_t k = 1; k <= ahead; ++k) {
      const char* next = static_cast<const char*>(local.blocks[local.count - k]);
      for (size_t at = 0; at < kBlock; at += 64) __builtin_prefetch(next + at, 1);
    }
  }

  static void Release(void* p) noexcept {
    if (!p) return;
#ifdef HRVS_DS_POOL_HEAP
    ::operator delete(p);
    return;
#endif
    Local& local = Mine();
    // Two batches at most stay with the thread, so that a thread that only frees does not
    // hoard an image: one of them is handed on.
    if (local.count == kKept) Give(local.blocks + kBatch, kBatch, local);
    local.blocks[local.count++] = p;
  }

 private:
  static constexpr size_t kBlock = (Size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                   alignof(std::max_align_t);
  static constexpr size_t kBatch = 256;
  static constexpr size_t kAhead = 4;
  static constexpr size_t kKept = 2 * kBatch;

  // The free blocks are kept as arrays of their addresses, not as a chain through the
  // blocks themselves: giving a block then reads nothing from it, where a chain reads each
  // freed block (long out of the cache when a whole image is made again) before the next
  // can be given. The shared list holds whole batches, each in a node of its own; emptied
  // nodes are kept for the next batch, so the list takes no memory from the heap once it
  // has held its most.
  struct Batch {
    Batch* next;
    size_t count;  // the blocks held, from the first place on
    void* blocks[kBatch];
  };
  struct Shared {
    std::mutex lock;
    Batch* full = nullptr;
    Batch* spare = nullptr;
  };
  static Shared& Common() {
    static Shared* shared = new Shared;  // never destroyed: blocks may be freed at exit
    return *shared;
  }

  struct Local {
    void* blocks[kKept];
    size_t count = 0;
    ~Local() {
      Give(blocks, count, *this);
      count = 0;
    }
  };
  static Local& Mine() {
    thread_local Local local;
    return local;
  }

  // Hands the `n` blocks of the thread's array from `from` onwards (the last ones) to the
  // shared list, a batch to a node. Blocks for which no node can be had stay unused.
  static void Give(void** from, size_t n, Local& local) noexcept {
    Shared& shared = Common();
    for (size_t at = 0; at < n; at += kBatch) {
      std::lock_guard<std::mutex> guard(shared.lock);
      Batch* batch = shared.spare;
      if (batch) {
        shared.spare = batch->next;
      } else {
        batch = new (std::nothrow) Batch;
        if (!batch) break;
      }
      // A short batch is the last of a thread that ends.
      const size_t count = std::min(kBatch, n - at);
      std::copy(from + at, from + at + count, batch->blocks);
      batch->count = count;
      batch->next = shared.full;
      shared.full = batch;
    }
    local.count = static_cast<size_t>(from - local.blocks);
  }

  // A batch from the shared list, or a fresh slab of a batch of blocks, given in address
  // order.
  static void Take(Local& local) {
    Shared& shared = Common();
    {
      std::lock_guard<std::mutex> guard(shared.lock);
      if (Batch* batch = shared.full) {
        shared.full = batch->next;
        const size_t n = batch->count;
        std::copy(batch->blocks, batch->blocks + n, local.blocks);
        batch->next = shared.spare;
        shared.spare = batch;
        local.count = n;
        if (n != 0) return;
      }
    }
    auto* slab = static_cast<unsigned char*>(TakeSlab(kBlock * kBatch));
    for (size_t i = 0; i < kBatch; ++i) local.blocks[kBatch - 1 - i] = slab + i * kBlock;
    local.count = kBatch;
  }
};

// Small arrays (a group's item list, a record's groups and their ids, the bytes of a small
// image or of a record's extra data, a user's some 320 bytes) from the pools of 16 to 512
// bytes; a larger array from the general heap.
// Bytes is the array's allocated size, which the caller gives back when it frees it.
inline void* AllocateBytes(size_t Bytes) {
  if (Bytes <= 16) return TBlockPool<16>::Allocate();
  if (Bytes <= 32) return TBlockPool<32>::Allocate();
  if (Bytes <= 64) return TBlockPool<64>::Allocate();
  if (Bytes <= 128) return TBlockPool<128>::Allocate();
  if (Bytes <= 256) return TBlockPool<256>::Allocate();
  if (Bytes <= 512) return TBlockPool<512>::Allocate();
  return ::operator new(Bytes);
}

inline void ReleaseBytes(void* p, size_t Bytes) noexcept {
  if (Bytes <= 16)
    TBlockPool<16>::Release(p);
  else if (Bytes <= 32)
    TBlockPool<32>::Release(p);
  else if (Bytes <= 64)
    TBlockPool<64>::Release(p);
  else if (Bytes <= 128)
    TBlockPool<128>::Release(p);
  else if (Bytes <= 256)
    TBlockPool<256>::Release(p);
  else if (Bytes <= 512)
    TBlockPool<512>::Release(p);
  else
    ::operator delete(p);
}

// The allocator of a container whose arrays are mostly small: equal to every other, so a
// container's array can be taken over by another's.
template <class T>
struct TSmallArrayAllocator {
  using value_type = T;
  TSmallArrayAllocator() noexcept = default;
  template <class U>
  TSmallArrayAllocator(const TSmallArrayAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBytes(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { ReleaseBytes(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TSmallArrayAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace panel::dspool

// In a class body: its objects (not those of its descendants of another size) come from the
// pool of their size.
#define HRVS_DS_POOLED(Class)                                                                \
 public:                                                                                     \
  static void* operator new(std::size_t size) {                                              \
    return size == sizeof(Class) ? ::panel::dspool::TBlockPool<sizeof(Class)>::Allocate()    \
                                 : ::operator new(size);                                     \
  }                                                                                          \
  static void operator delete(void* p, std::size_t size) noexcept {                          \
    if (size == sizeof(Class))                                                               \
      ::panel::dspool::TBlockPool<sizeof(Class)>::Release(p);                                \
    else                                                                                     \
      ::operator delete(p);                                                                  \
  }                                                                                          \
                                                                                             \
 private:
