// The bit mirror of a status set: a growable array of Booleans, one per member number,
// which is what the items write to a stream in place of the set itself.
#pragma once

#include "netmsg/persistent_stream.h"
#include "panel/items/status_sets.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace monitoring {

using TBitMirror = std::vector<bool>;

// Whether two sets hold the same members, compared a word at a time without a library call
// (the set's own == compares its bytes through one: a call for every change of an item).
template <class E, size_t Bits>
bool SameMembers(const panel::TBitFieldSet<E, Bits>& a, const panel::TBitFieldSet<E, Bits>& b) {
  uint8_t differ = 0;
  for (size_t i = 0; i < a.Bytes.size(); ++i) differ = static_cast<uint8_t>(differ | (a.Bytes[i] ^ b.Bytes[i]));
  return differ == 0;
}

// All bits cleared, then one set per member present; a member past the end grows the mirror.
template <class Set>
void RebuildMirror(TBitMirror& mirror, const Set& set, size_t members) {
  std::fill(mirror.begin(), mirror.end(), false);
  for (size_t n = 0; n < members; ++n) {
    if (!set.Contains(static_cast<typename Set::Element>(n))) continue;
    if (n >= mirror.size()) mirror.resize(n + 1);
    mirror[n] = true;
  }
}

// The same for a bit-field set, eight bytes at a time: only the members present are visited
// (a zone's set has 256 possible members and a handful present).
template <class E, size_t Bits>
void RebuildMirror(TBitMirror& mirror, const panel::TBitFieldSet<E, Bits>& set, size_t members) {
  std::fill(mirror.begin(), mirror.end(), false);
  const size_t limit = std::min(members, Bits);
  const auto& bytes = set.Bytes;
  for (size_t at = 0; at < bytes.size(); at += 8) {
    uint64_t word = 0;  // bit k of the word is member 8 * at + k (the host is little-endian)
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(&word, bytes.data() + at, std::min<size_t>(8, bytes.size() - at));
    for (; word != 0; word &= word - 1) {
      const size_t n = 8 * at + static_cast<size_t>(std::countr_zero(word));
      if (n >= limit) return;
      if (n >= mirror.size()) mirror.resize(n + 1);
      mirror[n] = true;
    }
  }
}

// Adds member i for every true bit i; bits past the set's last member are ignored.
template <class Set>
void AddMirrorMembers(Set& set, const TBitMirror& mirror, size_t members) {
  const size_t n = std::min(mirror.size(), members);
  for (size_t i = 0; i < n; ++i)
    if (mirror[i]) set.Include(static_cast<typename Set::Element>(i));
}

// The length as an integer value, then the Booleans, bit 0 first.
void WriteMirror(netmsg::TPSWriter& writer, const TBitMirror& mirror);
// A length is taken only when that many Booleans fit in the bytes left (each is one byte);
// otherwise the reader's error is raised before anything is allocated.
TBitMirror ReadMirror(netmsg::TPSReader& reader);

}  // namespace monitoring
