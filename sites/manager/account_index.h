// The index of the site tree's accounts: one open-addressing table per key (account number,
// upper-cased name), its slots in one array so that a look-up touches a slot or two and never
// the account records (which are large and spread over the heap). Numbers hash to themselves,
// so neighbouring account numbers take neighbouring slots. A key held by more than one account
// keeps its first entry in the table and the others beside it (rare). Main thread only.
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

template <class Key, class Value>
class TFlatMultiIndex {
 public:
  // Calls Found(Value) for every entry of the key.
  template <class F>
  void ForEach(const Key& K, F&& Found) const {
    const TSlot* slot = Find(K);
    if (slot == nullptr) return;
    Found(slot->V);
    if (FMore.empty()) return;
    auto [first, last] = FMore.equal_range(K);
    for (auto it = first; it != last; ++it) Found(it->second);
  }
  void Insert(const Key& K, Value V) {
    if (Find(K) != nullptr) {
      FMore.emplace(K, V);
      return;
    }
    if ((FUsed + FDeleted + 1) * 2 > FSlots.size()) Grow();
    for (size_t i = Hash(K) & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (slot.State == kUsed) continue;
      if (slot.State == kDeleted) --FDeleted;
      slot = TSlot{K, V, kUsed};
      ++FUsed;
      return;
    }
  }
  // Removes the entry (K, V); nothing when there is none.
  void Erase(const Key& K, Value V) {
    TSlot* slot = const_cast<TSlot*>(Find(K));
    if (slot == nullptr) return;
    auto [first, last] = FMore.equal_range(K);
    if (slot->V != V) {
      for (auto it = first; it != last; ++it) {
        if (it->second == V) {
          FMore.erase(it);
          return;
        }
      }
      return;
    }
    if (first != last) {  // the next entry of the key takes the slot
      slot->V = first->second;
      FMore.erase(first);
      return;
    }
    slot->State = kDeleted;
    slot->K = Key();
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
  static constexpr uint8_t kEmpty = 0, kUsed = 1, kDeleted = 2;
  struct TSlot {
    Key K{};
    Value V{};
    uint8_t State = kEmpty;
  };
  static size_t Hash(const Key& K) { return std::hash<Key>{}(K); }
  const TSlot* Find(const Key& K) const {
    if (FSlots.empty()) return nullptr;
    for (size_t i = Hash(K) & FMask;; i = (i + 1) & FMask) {
      const TSlot& slot = FSlots[i];
      if (slot.State == kEmpty) return nullptr;
      if (slot.State == kUsed && slot.K == K) return &slot;
    }
  }
  void Grow() {
    size_t capacity = 16;
    while (capacity < (FUsed + 1) * 4) capacity *= 2;
    std::vector<TSlot, TTableAllocator<TSlot>> old = std::move(FSlots);
    FSlots.assign(capacity, TSlot{});
    FMask = capacity - 1;
    FUsed = FDeleted = 0;
    for (TSlot& slot : old) {
      if (slot.State != kUsed) continue;
      for (size_t i = Hash(slot.K) & FMask;; i = (i + 1) & FMask) {
        if (FSlots[i].State == kUsed) continue;
        FSlots[i] = std::move(slot);
        ++FUsed;
        break;
      }
    }
  }

  std::vector<TSlot, TTableAllocator<TSlot>> FSlots;
  std::unordered_multimap<Key, Value> FMore;
  size_t FMask = 0;
  size_t FUsed = 0;
  size_t FDeleted = 0;
};

// A map from an object's address to a value, its slots in one array (open addressing,
// linear probing). Addresses are spread by a multiplicative hash: heap addresses share their
// low bits. Main thread only.
template <class Key, class Value>
class TFlatPointerMap {
 public:
  size_t Size() const { return FUsed; }
  bool Contains(const Key* K) const { return Find(K) != nullptr; }
  // Null when the key is not in the map.
  Value* Find(const Key* K) {
    const TSlot* slot = std::as_const(*this).FindSlot(K);
    return slot ? const_cast<Value*>(&slot->V) : nullptr;
  }
  const Value* Find(const Key* K) const {
    const TSlot* slot = FindSlot(K);
    return slot ? &slot->V : nullptr;
  }
  // Inserts or replaces the key's value.
  void Set(const Key* K, Value V) {
    if (Value* held = Find(K)) {
      *held = std::move(V);
      return;
    }
    if ((FUsed + FDeleted + 1) * 2 > FSlots.size()) Grow();
    for (size_t i = Hash(K) & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (slot.K != nullptr && slot.K != Deleted()) continue;
      if (slot.K == Deleted()) --FDeleted;
      slot.K = K;
      slot.V = std::move(V);
      ++FUsed;
      return;
    }
  }
  void Erase(const Key* K) {
    auto* slot = const_cast<TSlot*>(FindSlot(K));
    if (slot == nullptr) return;
    slot->K = Deleted();
    slot->V = Value();
    --FUsed;
    ++FDeleted;
  }
  void Clear() {
    FSlots.clear();
    FMask = 0;
    FUsed = FDeleted = 0;
  }

 private:
  struct TSlot {
    const Key* K = nullptr;  // null: empty
    Value V{};
  };
  // A removed entry keeps the probe chains through it; never a real address.
  static const Key* Deleted() { return reinterpret_cast<const Key*>(uintptr_t{1}); }
  static size_t Hash(const Key* K) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(K) * uint64_t{0x9E3779B97F4A7C15}) >> 20);
  }
  const TSlot* FindSlot(const Key* K) const {
    if (FSlots.empty() || K == nullptr || K == Deleted()) return nullptr;
    for (size_t i = Hash(K) & FMask;; i = (i + 1) & FMask) {
      const TSlot& slot = FSlots[i];
      if (slot.K == K) return &slot;
      if (slot.K == nullptr) return nullptr;
    }
  }
  void Grow() {
    size_t capacity = 16;
    while (capacity < (FUsed + 1) * 4) capacity *= 2;
    std::vector<TSlot, TTableAllocator<TSlot>> old = std::move(FSlots);
    FSlots = std::vector<TSlot, TTableAllocator<TSlot>>(capacity);
    FMask = capacity - 1;
    FDeleted = 0;
    for (TSlot& slot : old) {
      if (slot.K == nullptr || slot.K == Deleted()) continue;
      for (size_t i = Hash(slot.K) & FMask;; i = (i + 1) & FMask) {
        if (FSlots[i].K != nullptr) continue;
        FSlots[i] = std::move(slot);
        break;
      }
    }
  }

  std::vector<TSlot, TTableAllocator<TSlot>> FSlots;
  size_t FMask = 0;
  size_t FUsed = 0;
  size_t FDeleted = 0;
};

}  // namespace sites
