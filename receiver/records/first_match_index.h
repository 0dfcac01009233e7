// An index that answers "the first item of the list with this key" without walking the
// list: each key keeps its entries ordered by their place in the list, so the first entry of
// a key is the one a search from the start of the list would stop at. The owning list gives
// each entry its place (any ordered value that follows the list's order) and keeps the index
// current as items, keys and places change.
#pragma once

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace receiver {

template <class Key, class Place, class Value, class Hash = std::hash<Key>>
class TFirstMatchIndex {
 public:
  void Insert(const Key& K, const Place& P, const Value& V) {
    auto [it, fresh] = FKeys.try_emplace(K);
    TEntries& e = it->second;
    if (fresh) {
      e.FirstPlace = P;
      e.FirstValue = V;
    } else if (P < e.FirstPlace) {
      e.Rest.emplace(e.FirstPlace, e.FirstValue);
      e.FirstPlace = P;
      e.FirstValue = V;
    } else if (P == e.FirstPlace) {
      e.FirstValue = V;
    } else {
      e.Rest.insert_or_assign(P, V);
    }
  }
  void Erase(const Key& K, const Place& P) {
    auto it = FKeys.find(K);
    if (it == FKeys.end()) return;
    TEntries& e = it->second;
    if (!(P == e.FirstPlace)) {
      e.Rest.erase(P);
    } else if (e.Rest.empty()) {
      FKeys.erase(it);
    } else {
      auto next = e.Rest.begin();
      e.FirstPlace = next->first;
      e.FirstValue = next->second;
      e.Rest.erase(next);
    }
  }
  void Clear() { FKeys.clear(); }

  // The first entry of a key; null when none.
  const Value* First(const Key& K) const {
    auto it = FKeys.find(K);
    return it == FKeys.end() ? nullptr : &it->second.FirstValue;
  }
  // The first entry of a key, in list order, that Accept accepts; null when none.
  template <class Accept>
  const Value* FirstWhere(const Key& K, Accept accept) const {
    auto it = FKeys.find(K);
    if (it == FKeys.end()) return nullptr;
    const TEntries& e = it->second;
    if (accept(e.FirstValue)) return &e.FirstValue;
    for (const auto& [place, value] : e.Rest)
      if (accept(value)) return &value;
    return nullptr;
  }
  // Every entry of a key with its place, in list order (a copy: the visitor may change the
  // index).
  template <class Visit>
  void ForEach(const Key& K, Visit visit) const {
    auto it = FKeys.find(K);
    if (it == FKeys.end()) return;
    std::vector<std::pair<Place, Value>> entries{{it->second.FirstPlace, it->second.FirstValue}};
    entries.insert(entries.end(), it->second.Rest.begin(), it->second.Rest.end());
    for (const auto& [place, value] : entries) visit(place, value);
  }

 private:
  // Most keys have one entry: it lives in the bucket itself, the others in order beside it.
  struct TEntries {
    Place FirstPlace{};
    Value FirstValue{};
    std::map<Place, Value> Rest;
  };
  std::unordered_map<Key, TEntries, Hash> FKeys;
};

}  // namespace receiver
