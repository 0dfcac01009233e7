// The bytes of a small field write, without a vector made for each write.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "panel/eeprom_fields.h"

namespace panel::ventrima {

// Bytes in a buffer the calling thread keeps for the call site Site (a number of its own per
// site): a list writer writes a dozen one- to three-byte fields per item, and a vector made
// for each write was an allocation and a free each time. The bytes stay the site's until the
// site is reached again, which the write they are handed to does not do.
template <int Site>
TValuesArray& KeptBytes(std::initializer_list<uint8_t> Bytes) {
  thread_local TValuesArray bytes;
  bytes.assign(Bytes);
  return bytes;
}

}  // namespace panel::ventrima
