// The panel IP module's encryption selector, shared by the single simulated module and the
// fleet.
#pragma once

#include <cstdint>

namespace peers {

// The message library's cipher adapter of an encryption selector (0: none).
inline uint8_t AdapterType(uint8_t selector) {
  switch (selector) {
    case 1: return 1;
    case 2: return 7;
    case 4: return 2;
    default: return 0;
  }
}

}  // namespace peers
