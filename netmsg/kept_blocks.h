// Small heap blocks kept per thread for reuse: the objects of decoded events and the slots
// of the lists that hold them are made for every record a decoder reads and freed by the
// thousand when they are pulled. The blocks a thread frees are kept on that thread, by size,
// for the next blocks it asks for (up to a bound per size); the allocator is asked only when
// none is kept. A block may be freed on another thread than the one that took it. Under
// AddressSanitizer every block goes to the allocator, so that a use after free is caught.
#pragma once

#include <cstddef>

namespace netmsg {

// A block of `size` bytes, aligned as operator new aligns.
void* TakeKeptBlock(std::size_t size);
// Gives back a block of TakeKeptBlock of that same size.
void GiveKeptBlock(void* block, std::size_t size) noexcept;

// A standard allocator over kept blocks.
template <class T>
struct TKeptBlockAllocator {
  using value_type = T;
  TKeptBlockAllocator() = default;
  template <class U>
  TKeptBlockAllocator(const TKeptBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(TakeKeptBlock(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { GiveKeptBlock(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const TKeptBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace netmsg
