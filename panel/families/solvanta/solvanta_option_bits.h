// An option byte of a Solvanta record as a table: each Boolean option of a group object and
// the bit that holds it. A byte is rebuilt whole from its table (a bit the table does not name
// is written 0) and read back through the group's setters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace panel {

// One Boolean option of a group and its bit.
template <class G>
struct TOptionBit {
  unsigned Bit;
  const bool& (G::*Get)() const;
  void (G::*Set)(const bool&);
};

template <class G, size_t N>
uint8_t EncodeBits(const G& Group, const TOptionBit<G> (&Bits)[N]) {
  unsigned b = 0;
  for (const TOptionBit<G>& bit : Bits)
    if ((Group.*bit.Get)()) b |= 1u << bit.Bit;
  return static_cast<uint8_t>(b);
}

template <class G, size_t N>
void DecodeBits(uint8_t Byte, G& Group, const TOptionBit<G> (&Bits)[N]) {
  for (const TOptionBit<G>& bit : Bits) (Group.*bit.Set)((Byte >> bit.Bit & 1u) != 0);
}

}  // namespace panel
