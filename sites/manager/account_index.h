// The index of the site tree's accounts: one open-addressing table per key (account number,
// upper-cased name) of the key's hash and the account, its slots in one array so that a
// look-up touches a slot or two and reads an account record only on a matching hash. Numbers
// hash to themselves, so neighbouring account numbers take neighbouring slots. Main thread
// only.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sites {

// The tables' slot arrays. One of a large tree spans megabytes, made anew at each growth:
// those come straight from the system on 2 MiB boundaries, advised for huge pages, for this
// machine class takes microseconds to fault in each fresh 4 KiB page.
template <class T>
struct TTableAllocator {
  using value_type = T;
  TTableAllocator() = default;
  template <class U>
  TTableAllocator(const TTableAllocator<U>&) {}  // NOLINT: rebinding
  static constexpr size_t kHuge = size_t{2} << 20;

  T* allocate(size_t Count) {
    const size_t bytes = Count * sizeof(T);
    if (bytes < kHuge) return static_cast<T*>(::operator new(bytes));
    const size_t mapped = Rounded(bytes) + kHuge;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(start);
    const uintptr_t aligned = (at + kHuge - 1) & ~(kHuge - 1);
    if (aligned > at) munmap(start, aligned - at);
    const uintptr_t end = at + mapped, used = aligned + Rounded(bytes);
    if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
    madvise(reinterpret_cast<void*>(aligned), Rounded(bytes), MADV_HUGEPAGE);  // a hint: small pages also do
    return reinterpret_cast<T*>(aligned);
  }
  void deallocate(T* Block, size_t Count) {
    const size_t bytes = Count * sizeof(T);
    if (bytes < kHuge)
      ::operator delete(Block);
    else
      munmap(Block, Rounded(bytes));
  }
  template <class U>
  bool operator==(const TTableAllocator<U>&) const {
    return true;
  }

 private:
  static size_t Rounded(size_t Bytes) { return (Bytes + kHuge - 1) & ~(kHuge - 1); }
};

// Entries of (hash of a key, object) in one array, open addressing with linear probing. The
// keys themselves stay with the objects: a slot is two words, and a look-up reads an object
// only when the hash matches. The first entry of a key has the table's slot, the others (rare)
// wait beside it. Objects are pointers; null marks an empty slot. Same(a, b) tells whether two
// objects have the same key, Matches(o) whether an object has the key looked up. Main thread
// only.
template <class Object>
class TFlatHashIndex {
 public:
  // Calls Found(object) for every entry of the key.
  template <class Match, class F>
  void ForEach(uint64_t Hash, Match&& Matches, F&& Found) const {
    const TSlot* slot = Find(Hash, Matches);
    if (slot == nullptr) return;
    Found(slot->O);
    if (FMore.empty()) return;
    auto [first, last] = FMore.equal_range(Hash);
    for (auto it = first; it != last; ++it)
      if (Matches(it->second)) Found(it->second);
  }
  // Whether the entry (Hash, O) is there, O's key being the one hashed.
  template <class SameKey>
  bool Contains(uint64_t Hash, Object O, SameKey&& Same) const {
    bool found = false;
    ForEach(Hash, [&](Object Candidate) { return Same(Candidate, O); },
            [&](Object Candidate) { found = found || Candidate == O; });
    return found;
  }
  template <class SameKey>
  void Insert(uint64_t Hash, Object O, SameKey&& Same) {
    if (Find(Hash, [&](Object Candidate) { return Same(Candidate, O); }) != nullptr) {
      FMore.emplace(Hash, O);
      return;
    }
    if ((FUsed + FDeleted + 1) * 2 > FSlots.size()) Grow();
    for (size_t i = Hash & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (slot.O != nullptr && slot.O != Deleted()) continue;
      if (slot.O == Deleted()) --FDeleted;
      slot = TSlot{Hash, O};
      ++FUsed;
      return;
    }
  }
  // Removes the entry (Hash, O); nothing when there is none.
  template <class SameKey>
  void Erase(uint64_t Hash, Object O, SameKey&& Same) {
    auto* slot = const_cast<TSlot*>(Find(Hash, [&](Object Candidate) { return Same(Candidate, O); }));
    if (slot == nullptr) return;
    auto [first, last] = FMore.equal_range(Hash);
    if (slot->O != O) {
      for (auto it = first; it != last; ++it) {
        if (it->second == O) {
          FMore.erase(it);
          return;
        }
      }
      return;
    }
    for (auto it = first; it != last; ++it) {
      if (Same(it->second, O)) {  // the next entry of the key takes the slot
        slot->O = it->second;
        FMore.erase(it);
        return;
      }
    }
    slot->O = Deleted();
    --FUsed;
    ++FDeleted;
  }
  void Clear() {
    FSlots.clear();
    FMore.clear();
    FMask = 0;
    FUsed = FDeleted = 0;
  }

 private:
  struct TSlot {
    uint64_t Hash = 0;
    Object O = nullptr;
  };
  // A removed entry keeps the probe chains through it; never a real object.
  static Object Deleted() { return reinterpret_cast<Object>(uintptr_t{1}); }
  template <class Match>
  const TSlot* Find(uint64_t Hash, Match&& Matches) const {
    if (FSlots.empty()) return nullptr;
    for (size_t i = Hash & FMask;; i = (i + 1) & FMask) {
      const TSlot& slot = FSlots[i];
      if (slot.O == nullptr) return nullptr;
      if (slot.Hash == Hash && slot.O != Deleted() && Matches(slot.O)) return &slot;
    }
  }
  // Four times over at a time: every growth moves every entry.
  void Grow() {
    size_t capacity = 16;
    while (capacity < (FUsed + 1) * 4) capacity *= 2;
    std::vector<TSlot, TTableAllocator<TSlot>> old(capacity);
    old.swap(FSlots);
    FMask = capacity - 1;
    FDeleted = 0;
    for (const TSlot& slot : old) {
      if (slot.O == nullptr || slot.O == Deleted()) continue;
      size_t i = slot.Hash & FMask;
      while (FSlots[i].O != nullptr) i = (i + 1) & FMask;
      FSlots[i] = slot;
    }
  }

  std::vector<TSlot, TTableAllocator<TSlot>> FSlots;
  std::unordered_multimap<uint64_t, Object> FMore;
  size_t FMask = 0;
  size_t FUsed = 0;
  size_t FDeleted = 0;
};

}  // namespace sites
