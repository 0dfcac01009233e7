// Shared by the exported calls: no exception may leave the library.
#pragma once

#include <cstdint>
#include <new>

#include "halvion_network/hn_manager.h"

namespace halvion_network {

template <typename Body>
int32_t GuardedCall(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_HN_FAIL;
  }
}

// A caller's stream is usable when it exists and its buffer exists for its capacity.
inline bool IsUsableStream(const hn_stream* stream) {
  return stream != nullptr && (stream->data != nullptr || stream->capacity == 0);
}

}  // namespace halvion_network
