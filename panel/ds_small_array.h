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

  TSmallOwnedArray() noexcept : FData(Inline()) {}
  ~TSmallOwnedArray() {
    clear();
    FreeHeap();
  }
  TSmallOwnedArray(const TSmallOwnedArray&) = delete;
  TSmallOwnedArray& operator=(const TSmallOwnedArray&) = delete;

  size_t size() const noexcept { return FSize; }
  size_t capacity() const noexcept { return FCapacity; }
  bool empty() const noexcept { return FSize == 0; }

  iterator begin() noexcept { return FData; }
  iterator end() noexcept { return FData + FSize; }
  const_iterator begin() const noexcept { return FData; }
  const_iterator end() const noexcept { return FData + FSize; }
  value_type* data() noexcept { return FData; }
  const value_type* data() const noexcept { return FData; }

  value_type& operator[](size_t Index) noexcept { return FData[Index]; }
  const value_type& operator[](size_t Index) const noexcept { return FData[Index]; }
  value_type& front() noexcept { return FData[0]; }
  const value_type& front() const noexcept { return FData[0]; }
  value_type& back() noexcept { return FData[FSize - 1]; }
  const value_type& back() const noexcept { return FData[FSize - 1]; }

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
    value_type* slot = ::new (static_cast<void*>(FData + FSize)) value_type(std::forward<Args>(args)...);
    ++FSize;
    return *slot;
  }

  // Item put at Where, the entries from there on moved one place back.
  iterator insert(const_iterator Where, value_type&& Item) {
    const auto at = static_cast<size_t>(Where - FData);
    emplace_back(std::move(Item));
    std::rotate(FData + at, FData + FSize - 1, FData + FSize);
    return FData + at;
  }

  // The entry at Where destroyed, the later ones moved one place forward.
  iterator erase(const_iterator Where) {
    const auto at = static_cast<size_t>(Where - FData);
    std::move(FData + at + 1, FData + FSize, FData + at);
    --FSize;
    FData[FSize].~value_type();
    return FData + at;
  }

  // Every entry destroyed, first to last; the room stays.
  void clear() noexcept {
    for (size_t i = 0; i < FSize; ++i) FData[i].~value_type();
    FSize = 0;
  }

 private:
  value_type* Inline() noexcept { return std::launder(reinterpret_cast<value_type*>(FInline)); }
  bool OnHeap() const noexcept { return FCapacity > N; }
  size_t NextCapacity() const noexcept { return 2 * static_cast<size_t>(FCapacity); }

  void Grow(size_t Count) {
    if (Count > UINT32_MAX || Count > SIZE_MAX / sizeof(value_type)) throw std::bad_array_new_length();
    auto* grown = static_cast<value_type*>(AllocateBytes(Count * sizeof(value_type)));
    // Moving an owner cannot fail.
    for (size_t i = 0; i < FSize; ++i) {
      ::new (static_cast<void*>(grown + i)) value_type(std::move(FData[i]));
      FData[i].~value_type();
    }
    FreeHeap();
    FData = grown;
    FCapacity = static_cast<uint32_t>(Count);
  }

  void FreeHeap() noexcept {
    if (OnHeap()) ReleaseBytes(FData, static_cast<size_t>(FCapacity) * sizeof(value_type));
  }

  value_type* FData;
  uint32_t FSize = 0;
  uint32_t FCapacity = N;
  alignas(value_type) unsigned char FInline[N * sizeof(value_type)];
};

}  // namespace panel::dspool
