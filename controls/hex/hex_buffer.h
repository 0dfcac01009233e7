// The byte buffer of the hex view. Images run to tens of megabytes, and on a loaded machine
// faulting in a fresh 4 KiB page costs tens of microseconds: a buffer of 4 MiB or more is
// mapped on its own and asks for transparent huge pages, so loading, copying and rebuilding
// an image fault in a few dozen 2 MiB pages instead of thousands of small ones. Elements are
// default-initialised: a buffer that is about to be overwritten is not zeroed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace controls {

void* AllocateBigBuffer(size_t Bytes);
void FreeBigBuffer(void* Memory, size_t Bytes);

template <class T>
struct TBigBufferAllocator {
  using value_type = T;
  TBigBufferAllocator() = default;
  template <class U>
  TBigBufferAllocator(const TBigBufferAllocator<U>&) noexcept {}

  T* allocate(size_t Count) { return static_cast<T*>(AllocateBigBuffer(Count * sizeof(T))); }
  void deallocate(T* Memory, size_t Count) noexcept { FreeBigBuffer(Memory, Count * sizeof(T)); }
  // Default-initialisation: resize(n) leaves new bytes as the memory holds them.
  template <class U>
  void construct(U* Where) noexcept {
    ::new (static_cast<void*>(Where)) U;
  }
  template <class U, class... Args>
  void construct(U* Where, Args&&... Values) {
    ::new (static_cast<void*>(Where)) U(static_cast<Args&&>(Values)...);
  }
  template <class U>
  bool operator==(const TBigBufferAllocator<U>&) const noexcept {
    return true;
  }
};

using THexBytes = std::vector<uint8_t, TBigBufferAllocator<uint8_t>>;

// Count zero bytes in a new buffer. A big one is left as the kernel maps it (zero pages
// until written), so marks that are never set cost no memory traffic.
THexBytes ZeroedBytes(size_t Count);

}  // namespace controls
