// TInlineVector: a vector of a few trivially copyable values held inside its owner.
//
// An account's small streams (its key, last address, MAC address, the digests of the frames
// echoing its newest stamp) are read by every frame of a panel. With a million accounts the
// account is far from the cache, and a stream in a heap block of its own is one more wait
// after the object's lines, besides a block (and its header) per stream. Up to kInline
// values live in the object itself; more go to a heap block, so that every length a stream
// could take before still works, only from the heap.
//
// Offers the part of std::vector's interface the accounts' code uses. A `Secret` vector
// (the account key) zeroes every byte it lets go of: the old bytes when it is overwritten
// with fewer, the inline bytes when it moves to the heap, a heap block before it is freed,
// and all of it when it is cleared or destroyed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <string.h>  // explicit_bzero

template <class T, size_t N, bool Secret = false>
class TInlineVector {
  static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  // At least N, and as many as fit in the room of the heap pointer that shares it.
  static constexpr size_t kInline = std::max(N, sizeof(T*) / sizeof(T));

  TInlineVector() noexcept {}
  TInlineVector(const TInlineVector& other) { CopyFrom(other.data(), other.size()); }
  TInlineVector(TInlineVector&& other) noexcept { TakeFrom(other); }
  TInlineVector(std::initializer_list<T> values) { CopyFrom(values.begin(), values.size()); }
  // Explicit: a std::vector is not turned into one of these (a copy) without being asked.
  explicit TInlineVector(const std::vector<T>& values) { CopyFrom(values.data(), values.size()); }
  ~TInlineVector() { Resize(0, false); }

  TInlineVector& operator=(const TInlineVector& other) {
    if (this != &other) CopyFrom(other.data(), other.size());
    return *this;
  }
  TInlineVector& operator=(TInlineVector&& other) noexcept {
    if (this != &other) {
      Resize(0, false);
      TakeFrom(other);
    }
    return *this;
  }
  TInlineVector& operator=(std::initializer_list<T> values) {
    CopyFrom(values.begin(), values.size());
    return *this;
  }
  TInlineVector& operator=(const std::vector<T>& values) {
    CopyFrom(values.data(), values.size());
    return *this;
  }
  // Leaves `values` empty, as a move from it would; a secret's bytes there are zeroed first.
  TInlineVector& operator=(std::vector<T>&& values) {
    CopyFrom(values.data(), values.size());
    Forget(values.data(), values.size());
    values.clear();
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Whether the values are in a heap block (more than kInline of them).
  bool on_heap() const { return size_ > kInline; }
  T* data() { return on_heap() ? heap_ : inline_; }
  const T* data() const { return on_heap() ? heap_ : inline_; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void clear() { Resize(0, false); }
  void resize(size_t count) { resize(count, T{}); }
  void resize(size_t count, const T& value) {
    const T copy = value;
    const size_t old = size_;
    T* values = Resize(count, true);
    if (count > old) std::fill(values + old, values + count, copy);
  }
  void assign(size_t count, const T& value) {
    const T copy = value;  // `value` may be one of ours
    T* values = Resize(count, false);
    std::fill(values, values + count, copy);
  }
  template <std::forward_iterator It>
  void assign(It first, It last) {
    const auto count = static_cast<size_t>(std::distance(first, last));
    if constexpr (std::contiguous_iterator<It> && std::is_same_v<std::iter_value_t<It>, T>) {
      CopyFrom(std::to_address(first), count);
    } else {
      std::copy(first, last, Resize(count, false));
    }
  }
  void assign(std::initializer_list<T> values) { CopyFrom(values.begin(), values.size()); }
  void push_back(const T& value) {
    const T copy = value;
    Resize(size_ + 1, true)[size_ - 1] = copy;
  }

  friend bool operator==(const TInlineVector& a, const TInlineVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const TInlineVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static void Forget(T* values, size_t count) {
    if constexpr (Secret)
      if (count != 0) explicit_bzero(values, count * sizeof(T));
  }

  // Makes room for `count` values, keeping the first ones when `keep` (the others are
  // left to be written); lets go of, and for a secret zeroes, what is no longer held.
  T* Resize(size_t count, bool keep) {
    if (count > UINT32_MAX) throw std::length_error("TInlineVector");
    const size_t old = size_;
    if (count <= kInline) {
      if (old > kInline) {
        T* block = heap_;
        if (keep) std::memcpy(inline_, block, count * sizeof(T));
        Forget(block, old);
        ::operator delete(block);
        capacity_ = 0;
      } else if (count < old) {
        Forget(inline_ + count, old - count);
      }
      size_ = static_cast<uint32_t>(count);
      return inline_;
    }
    if (old > kInline && count <= capacity_) {
      if (count < old) Forget(heap_ + count, old - count);
      size_ = static_cast<uint32_t>(count);
      return heap_;
    }
    // Into a new block: doubled when it grows one at a time (push_back).
    const size_t room = std::min<size_t>(UINT32_MAX, std::max({count, 2 * size_t{capacity_}, 2 * kInline}));
    T* block = static_cast<T*>(::operator new(room * sizeof(T)));
    T* from = data();
    if (keep) std::memcpy(block, from, std::min(old, count) * sizeof(T));
    Forget(from, old);
    if (old > kInline) ::operator delete(from);
    heap_ = block;
    capacity_ = static_cast<uint32_t>(room);
    size_ = static_cast<uint32_t>(count);
    return block;
  }

  void CopyFrom(const T* values, size_t count) {
    if (count == 0) {
      Resize(0, false);
      return;
    }
    // `values` may lie in our own storage only when they are all of it (self-assignment is
    // caught before); callers never hand in a part of it.
    std::memmove(Resize(count, false), values, count * sizeof(T));
  }

  // Takes `other`'s values (its heap block as it is) and leaves it empty.
  void TakeFrom(TInlineVector& other) noexcept {
    if (other.on_heap()) {
      heap_ = other.heap_;
      capacity_ = other.capacity_;
      other.capacity_ = 0;
    } else {
      std::memcpy(inline_, other.inline_, other.size_ * sizeof(T));
      Forget(other.inline_, other.size_);
    }
    size_ = other.size_;
    other.size_ = 0;
  }

  union {
    T inline_[kInline];
    T* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // of the heap block; 0 while inline
};
