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
  // A site mostly hands over as many bytes as the last time: they are then stored one by one,
  // without the vector's assign and its copy call for one to three bytes.
  if (bytes.size() == Bytes.size()) {
    uint8_t* at = bytes.data();
    for (const uint8_t b : Bytes) *at++ = b;
  } else {
    bytes.assign(Bytes);
  }
  return bytes;
}

}  // namespace panel::ventrima
