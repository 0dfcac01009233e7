// Blocks of one size for the objects a panel model holds by the thousand (a programming
// image's records, groups and items, a panel's users): an image holds about a hundred
// thousand of them, made and freed all at once,
// and the general heap spends most of a fill or a load finding room for them among the
// blocks of the image freed before. Freed blocks wait on the freeing thread's list for the
// next object of that size, a batch at a time on a shared list beyond two batches; a thread
// that ends hands its blocks to the shared list. The
// blocks stay with the pool for the program's life.
#pragma once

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

template <size_t Size>
class TBlockPool {
 public:
  static void* Allocate() {
#ifdef HRVS_DS_POOL_HEAP
    return ::operator new(Size);
#endif
    Local& local = Mine();
    if (!local.current.head) {
      if (local.full.head) {
        local.current = local.full;
        local.full = {};
      } else {
        local.current = Take();
      }
    }
    Free* block = local.current.head;
    local.current.head = block->next;
    --local.current.count;
    return block;
  }

  static void Release(void* p) noexcept {
    if (!p) return;
#ifdef HRVS_DS_POOL_HEAP
    ::operator delete(p);
    return;
#endif
    Local& local = Mine();
    auto* block = static_cast<Free*>(p);
    block->next = local.current.head;
    local.current.head = block;
    if (++local.current.count < kBatch) return;
    // A whole batch: kept as the thread's spare, or the spare before it handed on, so that a
    // thread that only frees does not hoard an image.
    if (local.full.head) Give(local.full);
    local.full = local.current;
    local.current = {};
  }

 private:
  // A free block; the first block of a chain on the shared list also carries the chain's
  // length and the next chain.
  struct Free {
    Free* next;
    size_t count;
    Free* nextChain;
  };
  static_assert(Size >= sizeof(Free));
  struct Chain {
    Free* head = nullptr;
    size_t count = 0;
  };
  static constexpr size_t kBlock = (Size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                   alignof(std::max_align_t);
  static constexpr size_t kBatch = 256;

  struct Shared {
    std::mutex lock;
    Free* chains = nullptr;
  };
  static Shared& Common() {
    static Shared* shared = new Shared;  // never destroyed: blocks may be freed at exit
    return *shared;
  }

  struct Local {
    Chain current, full;
    ~Local() {
      Give(current);
      Give(full);
    }
  };
  static Local& Mine() {
    thread_local Local local;
    return local;
  }

  static void Give(Chain& chain) noexcept {
    if (!chain.head) return;
    Shared& shared = Common();
    chain.head->count = chain.count;
    std::lock_guard<std::mutex> guard(shared.lock);
    chain.head->nextChain = shared.chains;
    shared.chains = chain.head;
    chain = {};
  }

  // A chain from the shared list, or a fresh slab of a batch of blocks threaded into one.
  static Chain Take() {
    Shared& shared = Common();
    {
      std::lock_guard<std::mutex> guard(shared.lock);
      if (Free* head = shared.chains) {
        shared.chains = head->nextChain;
        return Chain{head, head->count};
      }
    }
    auto* slab = static_cast<unsigned char*>(::operator new(kBlock * kBatch));
    Free* head = nullptr;
    for (size_t i = kBatch; i-- > 0;) {
      auto* block = reinterpret_cast<Free*>(slab + i * kBlock);
      block->next = head;
      head = block;
    }
    return Chain{head, kBatch};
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
