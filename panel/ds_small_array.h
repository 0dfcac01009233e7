// An owning array of objects that holds its first few entries in itself: a group of a
// programming image mostly holds one or two items (its EEPROM bytes, its address range), and a
// record view makes some 17,000 groups in a row, each of which would otherwise take a heap
// array of its own for them. Beyond its own room the array lives in the pools of small blocks.
//
// It answers the calls the image's lists make of a std::vector, with the same order, the same
// moves and the same destruction order: elements are kept contiguous, `begin()` is a pointer to
// the first, insert and erase move the later entries, clear destroys from the first to the last
// and keeps the room.
#pragma once

#include "panel/ds_block_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace panel::dspool {

template <class T, size_t N>
class TSmallOwnedArray {
  static_assert(N > 0, "room for at least one entry");

 public:
  using value_type = std::unique_ptr<T>;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  TSmallOwnedArray() noexcept = default;
  ~TSmallOwnedArray() {
    clear();
    FreeHeap();
  }
  TSmallOwnedArray(const TSmallOwnedArray&) = delete;
  TSmallOwnedArray& operator=(const TSmallOwnedArray&) = delete;

  size_t size() const noexcept { return FSize; }
  size_t capacity() const noexcept { return FCapacity; }
  bool empty() const noexcept { return FSize == 0; }

  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + FSize; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + FSize; }
  value_type* data() noexcept { return OnHeap() ? Heap() : Inline(); }
  const value_type* data() const noexcept { return const_cast<TSmallOwnedArray*>(this)->data(); }

  value_type& operator[](size_t Index) noexcept { return data()[Index]; }
  const value_type& operator[](size_t Index) const noexcept { return data()[Index]; }
  value_type& front() noexcept { return data()[0]; }
  const value_type& front() const noexcept { return data()[0]; }
  value_type& back() noexcept { return data()[FSize - 1]; }
  const value_type& back() const noexcept { return data()[FSize - 1]; }

  // Room for Count entries in all; a failed allocation changes nothing.
  void reserve(size_t Count) {
    if (Count > FCapacity) Grow(Count);
  }

  void push_back(value_type&& Item) { emplace_back(std::move(Item)); }
  // One entry made at the end from Args (a pointer to own, or an owner to take from). When
  // room has to be made and cannot, nothing changes and nothing is taken.
  template <class... Args>
  value_type& emplace_back(Args&&... args) {
    if (FSize == FCapacity) Grow(NextCapacity());
    value_type* slot = ::new (static_cast<void*>(data() + FSize)) value_type(std::forward<Args>(args)...);
    ++FSize;
    return *slot;
  }

  // Item put at Where, the entries from there on moved one place back.
  iterator insert(const_iterator Where, value_type&& Item) {
    const auto at = static_cast<size_t>(Where - data());
    emplace_back(std::move(Item));
    value_type* items = data();
    std::rotate(items + at, items + FSize - 1, items + FSize);
    return items + at;
  }

  // The entry at Where destroyed, the later ones moved one place forward.
  iterator erase(const_iterator Where) {
    value_type* items = data();
    const auto at = static_cast<size_t>(Where - items);
    std::move(items + at + 1, items + FSize, items + at);
    --FSize;
    items[FSize].~value_type();
    return items + at;
  }

  // Every entry destroyed, first to last; the room stays.
  void clear() noexcept {
    value_type* items = data();
    for (size_t i = 0; i < FSize; ++i) items[i].~value_type();
    FSize = 0;
  }

 private:
  // The room holds the entries themselves, or (beyond N) the address of the pooled array that
  // does: the group stays the size it was with a vector of its own.
  value_type* Inline() noexcept { return std::launder(reinterpret_cast<value_type*>(FRoom)); }
  value_type* Heap() const noexcept {
    value_type* at;
    std::memcpy(&at, FRoom, sizeof at);
    return at;
  }
  bool OnHeap() const noexcept { return FCapacity > N; }
  size_t NextCapacity() const noexcept { return 2 * static_cast<size_t>(FCapacity); }

  void Grow(size_t Count) {
    if (Count > UINT32_MAX || Count > SIZE_MAX / sizeof(value_type)) throw std::bad_array_new_length();
    auto* grown = static_cast<value_type*>(AllocateBytes(Count * sizeof(value_type)));
    // Moving an owner cannot fail.
    value_type* items = data();
    for (size_t i = 0; i < FSize; ++i) {
      ::new (static_cast<void*>(grown + i)) value_type(std::move(items[i]));
      items[i].~value_type();
    }
    FreeHeap();
    std::memcpy(FRoom, &grown, sizeof grown);
    FCapacity = static_cast<uint32_t>(Count);
  }

  void FreeHeap() noexcept {
    if (OnHeap()) ReleaseBytes(Heap(), static_cast<size_t>(FCapacity) * sizeof(value_type));
  }

  uint32_t FSize = 0;
  uint32_t FCapacity = N;
  alignas(value_type) alignas(value_type*) unsigned char FRoom[N * sizeof(value_type)];
  static_assert(N * sizeof(value_type) >= sizeof(value_type*), "room for the array's address");
};

}  // namespace panel::dspool
