#include "driver/account_index.h"

#include "driver/account_registry.h"

namespace {

TAccountIndexEntry& Entry(TNXIPRAccount& account) { return account.fIndexEntry; }
const TAccountIndexEntry& Entry(const TNXIPRAccount& account) { return account.fIndexEntry; }

size_t Slot(TAccountChain chain) { return static_cast<size_t>(chain); }

// Puts the account into the circular chain that starts at `head`, at its place in list
// order. Accounts are mostly appended, so the walk from the last one is short.
void InsertInOrder(TNXIPRAccount*& head, TNXIPRAccount& account, TAccountChain chain) {
  const size_t c = Slot(chain);
  TAccountIndexEntry& e = Entry(account);
  if (head == nullptr) {
    head = &account;
    e.Next[c] = e.Prev[c] = &account;
    return;
  }
  TNXIPRAccount* after = Entry(*head).Prev[c];  // the last one
  bool first = false;
  while (Entry(*after).Sequence > e.Sequence) {
    if (after == head) {
      first = true;
      break;
    }
    after = Entry(*after).Prev[c];
  }
  if (first) after = Entry(*head).Prev[c];  // between the last and the first
  TNXIPRAccount* before = Entry(*after).Next[c];
  e.Prev[c] = after;
  e.Next[c] = before;
  Entry(*after).Next[c] = &account;
  Entry(*before).Prev[c] = &account;
  if (first) head = &account;
}

void RemoveFromChain(TNXIPRAccount*& head, TNXIPRAccount& account, TAccountChain chain) {
  const size_t c = Slot(chain);
  TAccountIndexEntry& e = Entry(account);
  if (e.Next[c] == nullptr) return;  // not in a chain
  if (e.Next[c] == &account) {
    head = nullptr;
  } else {
    Entry(*e.Prev[c]).Next[c] = e.Next[c];
    Entry(*e.Next[c]).Prev[c] = e.Prev[c];
    if (head == &account) head = e.Next[c];
  }
  e.Next[c] = e.Prev[c] = nullptr;
}

template <class Map>
size_t MapBytes(const Map& map) {
  // A node holds the link to the next node, the key and the value; the heap rounds it up
  // to 32 bytes with its own header.
  return map.bucket_count() * sizeof(void*) + map.size() * 32;
}

}  // namespace

bool MACKeyOf(std::span<const uint8_t> bytes, uint64_t& key) {
  if (bytes.size() < 6) return false;
  key = 0;
  for (size_t i = 0; i < 6; ++i) key = key << 8 | bytes[i];
  return true;
}

bool NumberKeyOf(std::span<const uint8_t> bytes, uint32_t& key) {
  if (bytes.size() < 4) return false;
  key = 0;
  for (size_t i = 0; i < 4; ++i) key = key << 8 | bytes[i];
  return true;
}

template <class Map, class Key>
void TAccountIndex::LinkKeyed(Map& map, const Key& key, TNXIPRAccount& account, TAccountChain chain) {
  InsertInOrder(map.try_emplace(key, nullptr).first->second, account, chain);
}

template <class Map, class Key>
void TAccountIndex::UnlinkKeyed(Map& map, const Key& key, TNXIPRAccount& account, TAccountChain chain) {
  const auto it = map.find(key);
  if (it == map.end()) return;
  RemoveFromChain(it->second, account, chain);
  if (it->second == nullptr) map.erase(it);
}

void TAccountIndex::Link(TNXIPRAccount& account) {
  TAccountIndexEntry& e = Entry(account);
  e.HasMAC = MACKeyOf(account.fMACAddress, e.MACKey);
  if (e.HasMAC) LinkKeyed(fByMAC, e.MACKey, account, TAccountChain::kMAC);
  e.HasNumber = NumberKeyOf(account.fAccountNo, e.NumberKey);
  if (e.HasNumber)
    LinkKeyed(fByNumber, e.NumberKey, account, TAccountChain::kNumber);
  else
    InsertInOrder(fWithoutNumber, account, TAccountChain::kNumber);
  e.IdKey = account.fAccountId;
  LinkKeyed(fById, e.IdKey, account, TAccountChain::kId);
}

void TAccountIndex::Unlink(TNXIPRAccount& account) {
  TAccountIndexEntry& e = Entry(account);
  if (e.HasMAC) UnlinkKeyed(fByMAC, e.MACKey, account, TAccountChain::kMAC);
  if (e.HasNumber)
    UnlinkKeyed(fByNumber, e.NumberKey, account, TAccountChain::kNumber);
  else
    RemoveFromChain(fWithoutNumber, account, TAccountChain::kNumber);
  UnlinkKeyed(fById, e.IdKey, account, TAccountChain::kId);
  e.HasMAC = e.HasNumber = false;
}

void TAccountIndex::Relink(TNXIPRAccount& account) {
  TAccountIndexEntry& e = Entry(account);
  uint64_t mac = 0;
  const bool hasMAC = MACKeyOf(account.fMACAddress, mac);
  if (hasMAC != e.HasMAC || (hasMAC && mac != e.MACKey)) {
    if (e.HasMAC) UnlinkKeyed(fByMAC, e.MACKey, account, TAccountChain::kMAC);
    e.HasMAC = hasMAC;
    e.MACKey = mac;
    if (hasMAC) LinkKeyed(fByMAC, mac, account, TAccountChain::kMAC);
  }
  uint32_t number = 0;
  const bool hasNumber = NumberKeyOf(account.fAccountNo, number);
  if (hasNumber != e.HasNumber || (hasNumber && number != e.NumberKey)) {
    if (e.HasNumber)
      UnlinkKeyed(fByNumber, e.NumberKey, account, TAccountChain::kNumber);
    else
      RemoveFromChain(fWithoutNumber, account, TAccountChain::kNumber);
    e.HasNumber = hasNumber;
    e.NumberKey = number;
    if (hasNumber)
      LinkKeyed(fByNumber, number, account, TAccountChain::kNumber);
    else
      InsertInOrder(fWithoutNumber, account, TAccountChain::kNumber);
  }
  if (account.fAccountId != e.IdKey) {
    UnlinkKeyed(fById, e.IdKey, account, TAccountChain::kId);
    e.IdKey = account.fAccountId;
    LinkKeyed(fById, e.IdKey, account, TAccountChain::kId);
  }
}

void TAccountIndex::Clear() {
  fByMAC.clear();
  fByNumber.clear();
  fById.clear();
  fWithoutNumber = nullptr;
}

TNXIPRAccount* TAccountIndex::FirstWithMAC(uint64_t key) const {
  const auto it = fByMAC.find(key);
  return it == fByMAC.end() ? nullptr : it->second;
}

TNXIPRAccount* TAccountIndex::FirstWithNumber(uint32_t key) const {
  const auto it = fByNumber.find(key);
  return it == fByNumber.end() ? nullptr : it->second;
}

TNXIPRAccount* TAccountIndex::FirstWithId(int32_t id) const {
  const auto it = fById.find(id);
  return it == fById.end() ? nullptr : it->second;
}

TNXIPRAccount* TAccountIndex::Next(const TNXIPRAccount& account, TAccountChain chain) {
  // The chain is circular and in list order: past the last one comes the first, which
  // is earlier in the list.
  TNXIPRAccount* next = Entry(account).Next[Slot(chain)];
  return next != nullptr && Entry(*next).Sequence > Entry(account).Sequence ? next : nullptr;
}

size_t TAccountIndex::TableBytes() const {
  return MapBytes(fByMAC) + MapBytes(fByNumber) + MapBytes(fById);
}
