// The small pieces every status change of the decoders shares: the union or difference of
// a status set with some members, and a numbered item looked up 1-based.
#pragma once

#include "monitoring/model/status_mirror.h"  // SameMembers
#include "netmsg/published_properties.h"
#include "panel/items/status_sets.h"

#include <cstddef>
#include <cstdint>

namespace monitoring {

// Union or difference of a set with the members given. The choice is made once, outside
// the loops, so that each loop runs over whole words: a RAM-status batch merges two sets per
// zone record.
template <class E, size_t Bits>
panel::TBitFieldSet<E, Bits> Merged(panel::TBitFieldSet<E, Bits> current, const panel::TBitFieldSet<E, Bits>& members,
                                    bool remove) {
  auto& bytes = current.Bytes;
  if (remove) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(bytes[i] & ~members.Bytes[i]);
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(bytes[i] | members.Bytes[i]);
  }
  return current;
}

template <class E, class S>
netmsg::TNXSet<E, S> Merged(netmsg::TNXSet<E, S> current, netmsg::TNXSet<E, S> members, bool remove) {
  current.Bits = static_cast<S>(remove ? current.Bits & ~members.Bits : current.Bits | members.Bits);
  return current;
}

// Item No (1-based) of a numbered list; none outside 1..Count.
template <class List>
auto NumberedItem(const List& list, uint32_t No) -> decltype(list.Items(0)) {
  return No >= 1 && No <= static_cast<uint32_t>(list.Count()) ? list.Items(static_cast<int>(No) - 1) : nullptr;
}

}  // namespace monitoring
