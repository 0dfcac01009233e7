#include "halvion_network/held_arrivals.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace halvion_network {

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
                                         const std::function<bool()>& announce) {
  Result result;
  std::optional<Id> victim;
  if (entries_.size() >= limit_) {
    const std::optional<uint32_t> busiest = MakesRoom(sender);
    if (!busiest) return result;  // kNotKept
    victim = *bySender_.at(*busiest).rbegin();
  }
  const Id id = nextId_++;
  entries_.emplace(id, Entry{number, sender, std::move(bytes)});
  byNumber_[number].push_back(id);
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

const HeldArrivals::Bytes* HeldArrivals::Peek(uint32_t number) const {
  auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return nullptr;
  return &entries_.at(it->second.front()).bytes;
}

HeldArrivals::Bytes HeldArrivals::Take(uint32_t number) {
  auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return {};
  const Id id = it->second.front();
  Bytes bytes = std::move(entries_.at(id).bytes);
  Remove(id);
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
    if (ids.empty()) byNumber_.erase(numbered);
  }
  RemoveFromSender(entry->second.sender, id);
  entries_.erase(entry);
}

void HeldArrivals::AddToSender(uint32_t sender, Id id) {
  std::set<Id>& ids = bySender_[sender];
  if (!ids.empty()) senderLoad_.erase({ids.size(), sender});
  ids.insert(id);
  senderLoad_.insert({ids.size(), sender});
}

void HeldArrivals::RemoveFromSender(uint32_t sender, Id id) {
  auto it = bySender_.find(sender);
  if (it == bySender_.end()) return;
  senderLoad_.erase({it->second.size(), sender});
  it->second.erase(id);
  if (it->second.empty()) {
    bySender_.erase(it);
  } else {
    senderLoad_.insert({it->second.size(), sender});
  }
}

}  // namespace halvion_network
