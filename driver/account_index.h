// The indexes of the account list: by MAC address, by account number and by account id,
// so that a frame, the duplicate rule, supervision and the host's queries find their
// accounts without reading the whole list (a central station keeps up to a million).
//
// Each index keeps, per key, the accounts holding that key chained in list order, so the
// first of a chain is the first match of a plain search of the list. List order is the
// order of the accounts' sequence numbers: an account appended to the list takes the next
// number; the rare insertion in the middle of the list numbers every account again.
//
// Which accounts each index holds follows the byte rules of the searches: the MAC index
// holds accounts with at least 6 MAC bytes (their first 6), the number index those with at
// least 4 number bytes (their first 4); accounts with fewer number bytes wait in a chain of
// their own, since an account number that is not stored matches every number in the search
// by account number and panel serial number. The id index holds every account.
//
// The indexes are kept by the account list (TNXIPRAccountList) under its lock; nothing
// else calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TNXIPRAccount;
class TNXIPRAccountList;

enum class TAccountChain : uint8_t { kMAC = 0, kNumber = 1, kId = 2 };
constexpr size_t kAccountChains = 3;

// What one account carries for the indexes: the list it is indexed in, its place in list
// order, the keys it is filed under (the fields may already hold new values when the list
// is told of a change) and its neighbours in each chain (circular: the first account's
// previous one is the last).
struct TAccountIndexEntry {
  TNXIPRAccountList* Owner = nullptr;
  uint64_t Sequence = 0;
  uint64_t MACKey = 0;
  uint32_t NumberKey = 0;
  int32_t IdKey = 0;
  bool HasMAC = false;
  bool HasNumber = false;
  TNXIPRAccount* Next[kAccountChains] = {};
  TNXIPRAccount* Prev[kAccountChains] = {};
};

// The 6 MAC bytes or the 4 number bytes as a key; false when fewer are given.
bool MACKeyOf(std::span<const uint8_t> bytes, uint64_t& key);
bool NumberKeyOf(std::span<const uint8_t> bytes, uint32_t& key);

// The heads of the chains by key, in one array of (key, head) slots probed in turn from the
// key's place (open addressing): a look-up reads one or two cache lines where a node-based
// map reads its bucket, the node before and the node, each a cache miss in a large table.
// Keys are widened to 64 bits; every key of the indexes is below 2^48, so the highest value
// marks an empty slot.
class TAccountKeyTable {
 public:
  // The head filed under `key`, or null.
  TNXIPRAccount* Find(uint64_t key) const;
  // The place of the head filed under `key`, or null; valid until the next change.
  TNXIPRAccount** HeadOf(uint64_t key);
  // The head filed under `key`, null for a key just added; valid until the next change.
  TNXIPRAccount*& FindOrAdd(uint64_t key);
  // Forgets `key`; nothing when it is not there.
  void Erase(uint64_t key);
  void Clear();
  size_t Bytes() const { return fSlots.capacity() * sizeof(TSlot); }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};
  struct TSlot {
    uint64_t Key = kEmpty;
    TNXIPRAccount* Head = nullptr;
  };
  size_t Home(uint64_t key) const;
  const TSlot* Lookup(uint64_t key) const;
  void Grow();

  std::vector<TSlot> fSlots;  // a power of two of them, at most three quarters in use
  size_t fUsed = 0;
  unsigned fShift = 64;  // 64 - log2 of the slot count
};

class TAccountIndex {
 public:
  TAccountIndex() = default;
  TAccountIndex(const TAccountIndex&) = delete;
  TAccountIndex& operator=(const TAccountIndex&) = delete;

  // Files the account under the keys of its fields; its sequence number is set.
  void Link(TNXIPRAccount& account);
  // Takes the account out of every chain (by the keys it was filed under).
  void Unlink(TNXIPRAccount& account);
  // Files the account again when a key field changed; nothing when none did.
  void Relink(TNXIPRAccount& account);
  // Forgets every account (their entries are not touched).
  void Clear();

  // The first account of a chain in list order, or null; Next gives the following one,
  // null after the last.
  TNXIPRAccount* FirstWithMAC(uint64_t key) const;
  TNXIPRAccount* FirstWithNumber(uint32_t key) const;
  TNXIPRAccount* FirstWithoutNumber() const { return fWithoutNumber; }
  TNXIPRAccount* FirstWithId(int32_t id) const;
  static TNXIPRAccount* Next(const TNXIPRAccount& account, TAccountChain chain);

  // Bytes the indexes take besides the entries inside the accounts (an estimate from the
  // sizes of their tables and nodes).
  size_t TableBytes() const;

 private:
  static void LinkKeyed(TAccountKeyTable& table, uint64_t key, TNXIPRAccount& account, TAccountChain chain);
  static void UnlinkKeyed(TAccountKeyTable& table, uint64_t key, TNXIPRAccount& account, TAccountChain chain);

  TAccountKeyTable fByMAC;
  TAccountKeyTable fByNumber;
  TAccountKeyTable fById;  // ids as their 32 bits
  TNXIPRAccount* fWithoutNumber = nullptr;
};
