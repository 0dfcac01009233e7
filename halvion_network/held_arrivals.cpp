/*
 * Holds arrived byte buffers up to a limit, findable by number and by sender. Each entry sits in a
 * slot of entries_ and on two linked lists, one per key; a Chains table, hashed with linear
 * probing, leads from a key to its list's ends and count. An arrival goes in through Place and is
 * then confirmed or withdrawn through Settle, so a full store can hold the new entry and its
 * victim together in between. Peek, Take and Drop work on the oldest entry of a number. Freed
 * slots and small buffers are used again.
 */
#include "halvion_network/held_arrivals.h"

#include <optional>
#include <utility>

namespace halvion_network {

// The mask works only for a table whose size is a power of two and not 0, which Grow provides: 16
// places at first, then doubled.
size_t HeldArrivals::Chains::Home(uint32_t key) const {
  // Numbers and addresses differ mostly in their low bits: mixed so that neighbours spread.
  uint32_t h = key;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return h & (table_.size() - 1);
}

const HeldArrivals::Chain* HeldArrivals::Chains::Find(uint32_t key) const {
  if (chains_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  // Ends even for an absent key, because Add leaves at least half of the places empty.
  for (size_t at = Home(key);; at = (at + 1) & mask) {
    const uint32_t index = table_[at];
    if (index == kNone) return nullptr;
    if (chains_[index].key == key) return &chains_[index];
  }
}

HeldArrivals::Chain* HeldArrivals::Chains::Find(uint32_t key) {
  return const_cast<Chain*>(std::as_const(*this).Find(key));
}

// The key must be present: unlike Find, this search does not stop at an empty place.
size_t HeldArrivals::Chains::PlaceOf(uint32_t key) const {
  const size_t mask = table_.size() - 1;
  size_t at = Home(key);
  while (chains_[table_[at]].key != key) at = (at + 1) & mask;
  return at;
}

void HeldArrivals::Chains::Grow() {
  // Every key is placed anew because the wider mask moves homes: a hash ending in 18 has home 2
  // among 16 places but 18 among 32. Indexes into chains_ stay as they are.
  table_.assign(table_.empty() ? 16 : table_.size() * 2, kNone);
  const size_t mask = table_.size() - 1;
  for (uint32_t index = 0; index < chains_.size(); ++index) {
    size_t at = Home(chains_[index].key);
    while (table_[at] != kNone) at = (at + 1) & mask;
    table_[at] = index;
  }
}

// The key must be absent, since no search for a duplicate is made here. The ninth key makes a
// table of 16 grow (9 * 2 > 16). The reference holds only until the next Add or Erase, which may
// move the chains.
HeldArrivals::Chain& HeldArrivals::Chains::Add(uint32_t key) {
  // At most half full, so that a search meets an empty place soon.
  if ((chains_.size() + 1) * 2 > table_.size()) Grow();
  const size_t mask = table_.size() - 1;
  size_t at = Home(key);
  while (table_[at] != kNone) at = (at + 1) & mask;
  table_[at] = static_cast<uint32_t>(chains_.size());
  Chain& chain = chains_.emplace_back();
  chain.key = key;
  return chain;
}

void HeldArrivals::Chains::Erase(uint32_t key) {
  size_t hole = PlaceOf(key);
  // The last chain takes the erased one's place in chains_.
  const uint32_t index = table_[hole];
  if (index + 1 != chains_.size()) {
    // Done before chains_ changes: PlaceOf compares keys through chains_, and with the last key
    // copied to `index` it could stop at the hole instead.
    table_[PlaceOf(chains_.back().key)] = index;
    chains_[index] = chains_.back();
  }
  chains_.pop_back();
  // The places after the hole, up to an empty one, move back into it when their key's home
  // is not between the hole and them (else a search from that home would stop at the hole).
  const size_t mask = table_.size() - 1;
  for (size_t at = (hole + 1) & mask; table_[at] != kNone; at = (at + 1) & mask) {
    const size_t home = Home(chains_[table_[at]].key);
    // The second case is a run that wraps past the table's end: with the hole at 14 of 16 and a
    // key at 1, home 15 stays while home 13 moves back to 14.
    const bool homeAfterHole = hole < at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (homeAfterHole) continue;
    table_[hole] = table_[at];
    hole = at;
  }
  table_[hole] = kNone;
}

void HeldArrivals::Chains::Clear() {
  chains_.clear();
  table_.assign(table_.size(), kNone);
}

bool HeldArrivals::WouldKeep(uint32_t sender) const {
  return HasRoom() || MakesRoom(sender).has_value();
}

std::optional<uint32_t> HeldArrivals::MakesRoom(uint32_t sender) const {
  const std::vector<Chain>& senders = bySender_.All();
  if (!sharing_ || senders.empty()) return std::nullopt;
  const size_t held = CountOf(sender);
  // A sender with nothing held counts as a holder too. With a limit of 3, A holding 2 and B 1:
  // another from A is refused (2 * 2 >= 3), one from B passes (1 * 2 < 3), one from C passes (0 *
  // 3 < 3), and both times A is the busiest.
  const size_t holders = senders.size() + (held == 0 ? 1 : 0);
  if (held * holders >= limit_) return std::nullopt;  // its even share or more
  // The address holding most (of two holding as many, the higher) holds at least the
  // average, above this one's count. Only a full bound asks, so a look at every address
  // costs nothing while there is room.
  const Chain* busiest = &senders.front();
  for (const Chain& chain : senders) {
    if (chain.count > busiest->count || (chain.count == busiest->count && chain.key > busiest->key))
      busiest = &chain;
  }
  return busiest->key;
}

HeldArrivals::Slot HeldArrivals::Place(uint32_t number, uint32_t sender, Bytes bytes,
                                       bool asFields, Slot& victim) {
  victim = kNone;
  if (!HasRoom()) {
    const std::optional<uint32_t> busiest = MakesRoom(sender);
    if (!busiest) return kNone;  // not kept
    // The newest of the busiest address is chosen, but it stays held until Settle removes it.
    victim = bySender_.Find(*busiest)->last;
  }
  Slot slot = free_;
  if (slot != kNone) {
    free_ = entries_[slot].nextOfNumber;
  } else {
    slot = static_cast<Slot>(entries_.size());
    entries_.emplace_back();
  }
  Entry& entry = entries_[slot];
  entry.number = number;
  entry.sender = sender;
  entry.bytes = std::move(bytes);
  entry.asFields = asFields;
  SetCount(Count() + 1);

  // The newest at the end of both lists.
  Append<&Entry::prevOfNumber, &Entry::nextOfNumber>(byNumber_, number, slot);
  Append<&Entry::prevOfSender, &Entry::nextOfSender>(bySender_, sender, slot);
  return slot;
}

// Needs a slot that Place really gave, not kNone, and both entries still held, since a freed slot
// may already belong to another arrival. If the new entry is not announced, the victim stays.
HeldArrivals::Result HeldArrivals::Settle(Slot slot, Slot victim, bool announced) {
  Result result;
  if (!announced) {
    Remove(slot);
    result.stored = Stored::kNotAnnounced;
    return result;
  }
  if (victim != kNone) {
    result.droppedSender = entries_[victim].sender;
    result.droppedNumber = entries_[victim].number;
    Remove(victim);
    result.stored = Stored::kKeptDroppingOther;
    return result;
  }
  result.stored = Stored::kKept;
  return result;
}

// The pointer leads into entries_, so it must not be used after a call that adds or removes
// entries.
const HeldArrivals::Bytes* HeldArrivals::Peek(uint32_t number, bool* asFields) const {
  const Chain* numbered = byNumber_.Find(number);
  if (numbered == nullptr) return nullptr;
  const Entry& entry = entries_[numbered->first];
  if (asFields != nullptr) *asFields = entry.asFields;
  return &entry.bytes;
}

HeldArrivals::Bytes HeldArrivals::Take(uint32_t number) {
  const Chain* numbered = byNumber_.Find(number);
  if (numbered == nullptr) return {};
  const Slot slot = numbered->first;
  // Moved out before Remove, which would otherwise put the buffer among the spare ones or free it.
  Bytes bytes = std::move(entries_[slot].bytes);
  Remove(slot);
  return bytes;
}

void HeldArrivals::Drop(uint32_t number) {
  if (const Chain* numbered = byNumber_.Find(number)) Remove(numbered->first);
}

HeldArrivals::Bytes HeldArrivals::SpareBytes() {
  if (keptBuffers_.empty()) return {};
  Bytes bytes = std::move(keptBuffers_.back());
  keptBuffers_.pop_back();
  bytes.clear();
  return bytes;
}

size_t HeldArrivals::CountOf(uint32_t sender) const {
  const Chain* from = bySender_.Find(sender);
  return from == nullptr ? 0 : from->count;
}

void HeldArrivals::Clear() {
  entries_.clear();
  // The free list named slots that are now gone; the spare buffers are kept.
  free_ = kNone;
  SetCount(0);
  byNumber_.Clear();
  bySender_.Clear();
}

// Prev and Next choose which pair of links is used, so the same code serves the number lists and
// the sender lists.
template <HeldArrivals::Slot HeldArrivals::Entry::*Prev, HeldArrivals::Slot HeldArrivals::Entry::*Next>
void HeldArrivals::Append(Chains& chains, uint32_t key, Slot slot) {
  Chain* chain = chains.Find(key);
  if (chain == nullptr) chain = &chains.Add(key);
  Entry& entry = entries_[slot];
  entry.*Prev = chain->last;
  entry.*Next = kNone;
  if (chain->last != kNone) entries_[chain->last].*Next = slot;
  else chain->first = slot;
  chain->last = slot;
  ++chain->count;
}

template <HeldArrivals::Slot HeldArrivals::Entry::*Prev, HeldArrivals::Slot HeldArrivals::Entry::*Next>
void HeldArrivals::Unlink(Chains& chains, uint32_t key, Slot slot) {
  Chain& chain = *chains.Find(key);
  const Entry& entry = entries_[slot];
  if (entry.*Prev != kNone) entries_[entry.*Prev].*Next = entry.*Next;
  else chain.first = entry.*Next;
  if (entry.*Next != kNone) entries_[entry.*Next].*Prev = entry.*Prev;
  else chain.last = entry.*Prev;
  // An empty chain must go: MakesRoom takes the number of sender chains as the number of addresses
  // holding something. `chain` is not valid after this.
  if (--chain.count == 0) chains.Erase(key);
}

void HeldArrivals::Remove(Slot slot) {
  Entry& entry = entries_[slot];
  // Both lists are left before the links are reset below, as Unlink reads the neighbours from
  // them.
  Unlink<&Entry::prevOfNumber, &Entry::nextOfNumber>(byNumber_, entry.number, slot);
  Unlink<&Entry::prevOfSender, &Entry::nextOfSender>(bySender_, entry.sender, slot);

  Bytes& bytes = entry.bytes;
  // Only a limited number of buffers of limited room is kept for SpareBytes; the assignment below
  // frees the others.
  if (bytes.capacity() > 0 && bytes.capacity() <= kKeptBufferRoom &&
      keptBuffers_.size() < kKeptBuffers)
    keptBuffers_.push_back(std::move(bytes));
  bytes = Bytes{};  // a free slot holds no buffer
  entry.prevOfNumber = entry.prevOfSender = entry.nextOfSender = kNone;
  // In a free slot this link leads to the next free one, where Place picks it up.
  entry.nextOfNumber = free_;
  free_ = slot;
  SetCount(Count() - 1);
}

}  // namespace halvion_network
