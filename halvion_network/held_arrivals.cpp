#include "halvion_network/held_arrivals.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace halvion_network {

namespace {

// A node kept from before, or an empty one.
template <typename Node>
Node TakeKept(std::vector<Node>& kept) {
  if (kept.empty()) return Node{};
  Node node = std::move(kept.back());
  kept.pop_back();
  return node;
}

// Keeps the node for the next one unless enough are kept (then it is freed).
template <typename Node>
void Keep(std::vector<Node>& kept, Node node, size_t most) {
  if (node && kept.size() < most) kept.push_back(std::move(node));
}

}  // namespace

bool HeldArrivals::WouldKeep(uint32_t sender) const {
  return entries_.size() < limit_ || MakesRoom(sender).has_value();
}

std::optional<uint32_t> HeldArrivals::MakesRoom(uint32_t sender) const {
  if (!sharing_ || senderLoad_.empty()) return std::nullopt;
  const size_t held = CountOf(sender);
  const size_t holders = bySender_.size() + (held == 0 ? 1 : 0);
  if (held * holders >= limit_) return std::nullopt;  // its even share or more
  // The address holding most holds at least the average, above this one's count.
  return senderLoad_.rbegin()->second;
}

HeldArrivals::Result HeldArrivals::Store(uint32_t number, uint32_t sender, Bytes bytes,
                                         const std::function<bool()>& announce, bool asFields) {
  Result result;
  std::optional<Id> victim;
  if (entries_.size() >= limit_) {
    const std::optional<uint32_t> busiest = MakesRoom(sender);
    if (!busiest) return result;  // kNotKept
    victim = *bySender_.at(*busiest).rbegin();
  }
  const Id id = nextId_++;
  if (auto node = TakeKept(keptEntries_)) {
    node.key() = id;
    node.mapped().number = number;
    node.mapped().sender = sender;
    node.mapped().bytes = std::move(bytes);
    node.mapped().asFields = asFields;
    entries_.insert(std::move(node));
  } else {
    entries_.emplace(id, Entry{number, sender, std::move(bytes), asFields});
  }
  // Arrivals are numbered upwards: a number above every one held goes at the end, with no
  // search for it (the end is then the right hint).
  auto numbered = byNumber_.empty() || byNumber_.rbegin()->first < number ? byNumber_.end()
                                                                          : byNumber_.find(number);
  if (numbered == byNumber_.end()) {
    if (auto node = TakeKept(keptNumbers_)) {
      node.key() = number;
      node.mapped().clear();
      numbered = byNumber_.insert(byNumber_.end(), std::move(node));
    } else {
      numbered = byNumber_.emplace_hint(byNumber_.end(), number, std::vector<Id>{});
    }
  }
  numbered->second.push_back(id);
  AddToSender(sender, id);
  if (!announce()) {
    Remove(id);
    result.stored = Stored::kNotAnnounced;
    return result;
  }
  if (victim) {
    const Entry& dropped = entries_.at(*victim);
    result.droppedSender = dropped.sender;
    result.droppedNumber = dropped.number;
    Remove(*victim);
    result.stored = Stored::kKeptDroppingOther;
    return result;
  }
  result.stored = Stored::kKept;
  return result;
}

const HeldArrivals::Bytes* HeldArrivals::Peek(uint32_t number, bool* asFields) const {
  auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return nullptr;
  const Entry& entry = entries_.at(it->second.front());
  if (asFields != nullptr) *asFields = entry.asFields;
  return &entry.bytes;
}

HeldArrivals::Bytes HeldArrivals::Take(uint32_t number) {
  auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return {};
  const Id id = it->second.front();
  Bytes bytes = std::move(entries_.at(id).bytes);
  Remove(id);
  return bytes;
}

void HeldArrivals::Drop(uint32_t number) {
  auto it = byNumber_.find(number);
  if (it != byNumber_.end()) Remove(it->second.front());
}

HeldArrivals::Bytes HeldArrivals::SpareBytes() {
  if (keptBuffers_.empty()) return {};
  Bytes bytes = std::move(keptBuffers_.back());
  keptBuffers_.pop_back();
  bytes.clear();
  return bytes;
}

size_t HeldArrivals::CountOf(uint32_t sender) const {
  auto it = bySender_.find(sender);
  return it == bySender_.end() ? 0 : it->second.size();
}

void HeldArrivals::Clear() {
  entries_.clear();
  byNumber_.clear();
  bySender_.clear();
  senderLoad_.clear();
}

void HeldArrivals::Remove(Id id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  auto numbered = byNumber_.find(entry->second.number);
  if (numbered != byNumber_.end()) {
    std::vector<Id>& ids = numbered->second;
    ids.erase(std::find(ids.begin(), ids.end(), id));
    if (ids.empty()) Keep(keptNumbers_, byNumber_.extract(numbered), kKeptNodes);
  }
  RemoveFromSender(entry->second.sender, id);
  auto node = entries_.extract(entry);
  Bytes& bytes = node.mapped().bytes;
  if (bytes.capacity() > 0 && bytes.capacity() <= kKeptBufferRoom && keptBuffers_.size() < kKeptNodes)
    keptBuffers_.push_back(std::move(bytes));
  bytes = Bytes{};  // a kept node holds no buffer
  Keep(keptEntries_, std::move(node), kKeptNodes);
}

void HeldArrivals::AddToSender(uint32_t sender, Id id) {
  auto it = bySender_.find(sender);
  if (it == bySender_.end()) {
    if (auto node = TakeKept(keptSenders_)) {
      node.key() = sender;
      it = bySender_.insert(std::move(node)).position;
    } else {
      it = bySender_.emplace(sender, std::set<Id>{}).first;
    }
  }
  // `id` is the newest of all: it goes at the end.
  std::set<Id>& ids = it->second;
  if (auto node = TakeKept(keptIds_)) {
    node.value() = id;
    ids.insert(ids.end(), std::move(node));
  } else {
    ids.insert(ids.end(), id);
  }
  // The sender's load: its node moved to the new count, or a new one for a new sender.
  auto load = ids.size() > 1 ? senderLoad_.extract({ids.size() - 1, sender}) : TakeKept(keptLoads_);
  if (load) {
    load.value() = {ids.size(), sender};
    senderLoad_.insert(std::move(load));
  } else {
    senderLoad_.insert({ids.size(), sender});
  }
}

void HeldArrivals::RemoveFromSender(uint32_t sender, Id id) {
  auto it = bySender_.find(sender);
  if (it == bySender_.end()) return;
  auto load = senderLoad_.extract({it->second.size(), sender});
  Keep(keptIds_, it->second.extract(id), kKeptNodes);
  if (it->second.empty()) {
    Keep(keptLoads_, std::move(load), kKeptNodes);
    Keep(keptSenders_, bySender_.extract(it), kKeptNodes);
  } else if (load) {
    load.value() = {it->second.size(), sender};
    senderLoad_.insert(std::move(load));
  } else {
    senderLoad_.insert({it->second.size(), sender});
  }
}

}  // namespace halvion_network
