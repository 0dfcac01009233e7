/*
 * Files accounts in three hash tables and one spare list, and takes them out again. Link copies
 * each key from the account's fields into its index entry, and Unlink and Relink look the account
 * up by that copy, so a field may change first and Relink follow. A table slot holds just the head
 * of a chain; the links lie inside the accounts, so an account must be unlinked before it is
 * destroyed. Sequence numbers decide the order in a chain and also tell Next where to stop, so
 * they must be set before Link.
 */
#include "driver/account_index.h"

#include <bit>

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
  // With sequences 3, 7, 9 in the chain, a new 8 steps back from 9 to 7 and goes in between. A new
  // 1 gets as far as the head, 3, which is still greater, so it is linked between 9 and 3 and
  // becomes the head.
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
  // Null links mark an account outside the chain, which is why removal resets both to null below;
  // a second removal then changes nothing.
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

// The cast through 32 unsigned bits keeps a negative id from being sign-extended: -1 becomes
// 0xFFFFFFFF, where a direct widening would give the value that marks an empty slot.
uint64_t IdKeyOf(int32_t id) { return static_cast<uint32_t>(id); }

}  // namespace

// The first byte ends up highest: 00 1A 2B 3C 4D 5E gives 0x001A2B3C4D5E. Bytes past the sixth are
// ignored, and with fewer than six the key is left as it was.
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

size_t TAccountKeyTable::Home(uint64_t key) const {
  // Fibonacci hashing: the top bits of the product, so that keys in sequence (account ids,
  // numbers and MAC addresses handed out in order) spread over the whole table.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> fShift);
}

const TAccountKeyTable::TSlot* TAccountKeyTable::Lookup(uint64_t key) const {
  // Besides saving the probe, this keeps Home from running on a table without slots, where fShift
  // is 64 and shifting a 64-bit value by that much is undefined.
  if (fUsed == 0) return nullptr;
  const size_t mask = fSlots.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    const TSlot& slot = fSlots[i];
    if (slot.Key == key) return &slot;
    if (slot.Key == kEmpty) return nullptr;
  }
}

TNXIPRAccount* TAccountKeyTable::Find(uint64_t key) const {
  const TSlot* slot = Lookup(key);
  return slot == nullptr ? nullptr : slot->Head;
}

TNXIPRAccount** TAccountKeyTable::HeadOf(uint64_t key) {
  const TSlot* slot = Lookup(key);
  return slot == nullptr ? nullptr : &const_cast<TSlot*>(slot)->Head;
}

TNXIPRAccount*& TAccountKeyTable::FindOrAdd(uint64_t key) {
  // Growing comes before probing, so there is a slot array to probe and an empty slot to end the
  // loop. With 16 slots the twelfth key still fits (48 > 48 is false) and the thirteenth doubles
  // the table. The test does not look for the key first, so even a call for a key already present
  // can move the slots.
  if ((fUsed + 1) * 4 > fSlots.size() * 3) Grow();
  const size_t mask = fSlots.size() - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    TSlot& slot = fSlots[i];
    if (slot.Key == key) return slot.Head;
    if (slot.Key == kEmpty) {
      slot.Key = key;
      slot.Head = nullptr;
      ++fUsed;
      return slot.Head;
    }
  }
}

void TAccountKeyTable::Erase(uint64_t key) {
  if (fUsed == 0) return;
  const size_t mask = fSlots.size() - 1;
  size_t hole = Home(key);
  while (fSlots[hole].Key != key) {
    if (fSlots[hole].Key == kEmpty) return;
    hole = (hole + 1) & mask;
  }
  // The keys after the hole up to the next empty slot move back into it unless their own
  // place lies after the hole, so that no probe meets an empty slot before its key.
  for (size_t next = (hole + 1) & mask; fSlots[next].Key != kEmpty; next = (next + 1) & mask) {
    const size_t home = Home(fSlots[next].Key);
    // Both distances are taken modulo the table size, so the test also holds across the wrap. With
    // the hole at 3 and a key at 5, a home of 2 gives 3 >= 2 and the key moves; a home of 4 gives
    // 1 >= 2 and it stays.
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      fSlots[hole] = fSlots[next];
      hole = next;
    }
  }
  fSlots[hole] = TSlot{};
  --fUsed;
}

void TAccountKeyTable::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() would keep as capacity.
  std::vector<TSlot>().swap(fSlots);
  fUsed = 0;
  fShift = 64;
}

void TAccountKeyTable::Grow() {
  std::vector<TSlot> old;
  old.swap(fSlots);
  const size_t count = old.empty() ? 16 : old.size() * 2;
  fSlots.assign(count, TSlot{});
  // The count must be a power of two for this and for the mask: 16 slots give a shift of 60,
  // leaving the top four bits as an index from 0 to 15.
  fShift = 64 - static_cast<unsigned>(std::countr_zero(count));
  const size_t mask = count - 1;
  for (const TSlot& slot : old) {
    if (slot.Key == kEmpty) continue;
    size_t i = Home(slot.Key);
    while (fSlots[i].Key != kEmpty) i = (i + 1) & mask;
    fSlots[i] = slot;
  }
}

void TAccountIndex::LinkKeyed(TAccountKeyTable& table, uint64_t key, TNXIPRAccount& account,
                              TAccountChain chain) {
  InsertInOrder(table.FindOrAdd(key), account, chain);
}

void TAccountIndex::UnlinkKeyed(TAccountKeyTable& table, uint64_t key, TNXIPRAccount& account,
                                TAccountChain chain) {
  TNXIPRAccount** head = table.HeadOf(key);
  if (head == nullptr) return;
  RemoveFromChain(*head, account, chain);
  // A key leaves the table with its last account, so a filed key has a non-null head. The head
  // pointer is stale after Erase, which may move other slots.
  if (*head == nullptr) table.Erase(key);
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
  LinkKeyed(fById, IdKeyOf(e.IdKey), account, TAccountChain::kId);
}

void TAccountIndex::Unlink(TNXIPRAccount& account) {
  TAccountIndexEntry& e = Entry(account);
  if (e.HasMAC) UnlinkKeyed(fByMAC, e.MACKey, account, TAccountChain::kMAC);
  if (e.HasNumber)
    UnlinkKeyed(fByNumber, e.NumberKey, account, TAccountChain::kNumber);
  else
    RemoveFromChain(fWithoutNumber, account, TAccountChain::kNumber);
  UnlinkKeyed(fById, IdKeyOf(e.IdKey), account, TAccountChain::kId);
  e.HasMAC = e.HasNumber = false;
}

void TAccountIndex::Relink(TNXIPRAccount& account) {
  TAccountIndexEntry& e = Entry(account);
  uint64_t mac = 0;
  const bool hasMAC = MACKeyOf(account.fMACAddress, mac);
  // Keys are compared only when both states have one; an account that still lacks a full MAC
  // address is left alone. The old key must be used for unlinking before it is overwritten, or the
  // account would stay in its former chain.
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
    UnlinkKeyed(fById, IdKeyOf(e.IdKey), account, TAccountChain::kId);
    e.IdKey = account.fAccountId;
    LinkKeyed(fById, IdKeyOf(e.IdKey), account, TAccountChain::kId);
  }
}

void TAccountIndex::Clear() {
  fByMAC.Clear();
  fByNumber.Clear();
  fById.Clear();
  fWithoutNumber = nullptr;
}

TNXIPRAccount* TAccountIndex::FirstWithMAC(uint64_t key) const { return fByMAC.Find(key); }

TNXIPRAccount* TAccountIndex::FirstWithNumber(uint32_t key) const { return fByNumber.Find(key); }

TNXIPRAccount* TAccountIndex::FirstWithId(int32_t id) const { return fById.Find(IdKeyOf(id)); }

TNXIPRAccount* TAccountIndex::Next(const TNXIPRAccount& account, TAccountChain chain) {
  // The chain is circular and in list order: past the last one comes the first, which
  // is earlier in the list.
  TNXIPRAccount* next = Entry(account).Next[Slot(chain)];
  // In a chain of 3, 7, 9 the account after 9 is 3, which is not greater, so the walk ends. A lone
  // account is its own neighbour and ends it the same way.
  return next != nullptr && Entry(*next).Sequence > Entry(account).Sequence ? next : nullptr;
}

size_t TAccountIndex::TableBytes() const {
  return fByMAC.Bytes() + fByNumber.Bytes() + fById.Bytes();
}
