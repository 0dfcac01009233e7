// Blocks of one size for the objects a panel model holds by the thousand (a programming
// image's records, groups and items, a panel's users): an image holds about a hundred
// thousand of them, made and freed all at once,
// and the general heap spends most of a fill or a load finding room for them among the
// blocks of the image freed before. Freed blocks wait on the freeing thread's list for the
// next object of that size; a thread that ends hands its list back to the shared one. The
// blocks stay with the pool for the program's life.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace panel::dspool {

template <size_t Size>
class TBlockPool {
  static_assert(Size >= sizeof(void*));

 public:
  static void* Allocate() {
    Local& local = Mine();
    if (!local.head) Refill(local);
    Free* block = local.head;
    local.head = block->next;
    --local.count;
    return block;
  }

  static void Release(void* p) noexcept {
    if (!p) return;
    Local& local = Mine();
    auto* block = static_cast<Free*>(p);
    block->next = local.head;
    local.head = block;
    ++local.count;
    // A thread that only frees hands the surplus on, so that it does not hoard an image.
    if (local.count >= 2 * kBatch) GiveBack(local, kBatch);
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr size_t kBlock = (Size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                   alignof(std::max_align_t);
  static constexpr size_t kBatch = 256;

  struct Shared {
    std::mutex lock;
    Free* head = nullptr;
    size_t count = 0;
  };
  static Shared& Common() {
    static Shared* shared = new Shared;  // never destroyed: blocks may be freed at exit
    return *shared;
  }

  struct Local {
    Free* head = nullptr;
    size_t count = 0;
    ~Local() { GiveBack(*this, count); }
  };
  static Local& Mine() {
    thread_local Local local;
    return local;
  }

  static void GiveBack(Local& local, size_t n) noexcept {
    if (n == 0 || !local.head) return;
    Free* first = local.head;
    Free* last = first;
    size_t taken = 1;
    while (taken < n && last->next) {
      last = last->next;
      ++taken;
    }
    local.head = last->next;
    local.count -= taken;
    Shared& shared = Common();
    std::lock_guard<std::mutex> guard(shared.lock);
    last->next = shared.head;
    shared.head = first;
    shared.count += taken;
  }

  static void Refill(Local& local) {
    Shared& shared = Common();
    {
      std::lock_guard<std::mutex> guard(shared.lock);
      if (shared.head) {
        // Up to a batch from the shared list.
        Free* first = shared.head;
        Free* last = first;
        size_t taken = 1;
        while (taken < kBatch && last->next) {
          last = last->next;
          ++taken;
        }
        shared.head = last->next;
        shared.count -= taken;
        last->next = nullptr;
        local.head = first;
        local.count = taken;
        return;
      }
    }
    // A fresh slab of a batch of blocks, threaded into the list.
    auto* slab = static_cast<unsigned char*>(::operator new(kBlock * kBatch));
    Free* head = nullptr;
    for (size_t i = kBatch; i-- > 0;) {
      auto* block = reinterpret_cast<Free*>(slab + i * kBlock);
      block->next = head;
      head = block;
    }
    local.head = head;
    local.count = kBatch;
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
