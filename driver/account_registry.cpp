#include "driver/account_registry.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <optional>

#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/security_profiles.h"

namespace {

bool AccountNumbersEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return a.size() >= 4 && b.size() >= 4 && std::equal(a.begin(), a.begin() + 4, b.begin());
}

// Logs BEGIN; END only when the list is not empty (an empty list writes only BEGIN).
// Builds its lines, and counts the list, only while the memory log is on: a frame looks up
// its account several times, and a count is a lock of the list.
class LookupLog {
 public:
  LookupLog(const char* name, TNXIPRAccountList& list) : name_(name), list_(list) {
    if (!hvnet::MemoryLogEnabled()) return;
    empty_ = list_.GetCount() == 0;
    DriverLog(kLogLevelInfo, std::string(name_) + ": BEGIN");
  }
  ~LookupLog() {
    if (!hvnet::MemoryLogEnabled()) return;
    if (!empty_.has_value()) empty_ = list_.GetCount() == 0;
    if (!*empty_) DriverLog(kLogLevelInfo, std::string(name_) + ": END");
  }

 private:
  const char* name_;
  TNXIPRAccountList& list_;
  std::optional<bool> empty_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TNXIPRAccount

TNXIPRAccount::TNXIPRAccount() : fLastPoolingTime(platform::Now()) {}

// The key zeroes its own bytes as it goes (TInlineVector's Secret).
TNXIPRAccount::~TNXIPRAccount() = default;

void TNXIPRAccount::SetMACAddress(std::vector<uint8_t> mac) {
  fMACAddress = std::move(mac);
  if (fIndexEntry.Owner != nullptr) fIndexEntry.Owner->AccountKeysChanged(*this);
}

void TNXIPRAccount::SetAccountNo(std::vector<uint8_t> accountNo) {
  fAccountNo = std::move(accountNo);
  if (fIndexEntry.Owner != nullptr) fIndexEntry.Owner->AccountKeysChanged(*this);
}

void TNXIPRAccount::SetAccountId(int32_t id) {
  fAccountId = id;
  if (fIndexEntry.Owner != nullptr) fIndexEntry.Owner->AccountKeysChanged(*this);
}

void TNXIPRAccount::Assign(const TNXIPRAccount& source) {
  if (&source == this) return;
  fAccountId = source.fAccountId;
  fMACAddress = source.fMACAddress;
  fLastIPAddress = source.fLastIPAddress;
  fAccountNo = source.fAccountNo;
  fModuleInfo = source.fModuleInfo;
  fPanelInfo = source.fPanelInfo;
  fAccountKey = source.fAccountKey;
  fLastTimeStamp = source.fLastTimeStamp;
  fLastIPPort = source.fLastIPPort;
  fLastPhoneNumber = source.fLastPhoneNumber;
  fAccountProfile = source.fAccountProfile;
  fReportingFormat = source.fReportingFormat;
  fClientVersion = source.fClientVersion;
  fClientRevision = source.fClientRevision;
  fPanelVersion = source.fPanelVersion;
  fPanelRevision = source.fPanelRevision;
  fUpdateProfile = source.fUpdateProfile;
  fLinkRetry = source.fLinkRetry;
  fLinkDelay = source.fLinkDelay;
  fEventRetry = source.fEventRetry;
  fEventDelay = source.fEventDelay;
  fLinkTime = source.fLinkTime;
  fSupervisionTime = source.fSupervisionTime;
  fDestination = source.fDestination;
  fRegistrationType = source.fRegistrationType;
  fPanelSerialNo = source.fPanelSerialNo;
  fModuleSerialNo = source.fModuleSerialNo;
  fModuleProperty = source.fModuleProperty;
  fLastSequenceNo = source.fLastSequenceNo;
  fLastEventNo = source.fLastEventNo;
  fHVNETVersion = source.fHVNETVersion;
  if (fIndexEntry.Owner != nullptr) fIndexEntry.Owner->AccountKeysChanged(*this);
}

bool TNXIPRAccount::PanelSerialNoIsSet() const {
  return fPanelSerialNo.size() >= 4 &&
         std::any_of(fPanelSerialNo.begin(), fPanelSerialNo.begin() + 4,
                     [](uint8_t b) { return b != 0; });
}

void TNXIPRAccount::TakeProfileTimings(const TNXIPRProfile& profile, bool withSupervision) {
  fEventDelay = profile.fEventTime;
  fEventRetry = profile.fEventRetries;
  fLinkTime = profile.fPollingTime;
  fLinkRetry = profile.fPollingRetries;
  fLinkDelay = static_cast<int32_t>(profile.fPollingDelay);
  if (withSupervision) fSupervisionTime = profile.fSupervisionTime;
}

// ---------------------------------------------------------------------------------------
// Comparisons

namespace {

// Byte comparisons of the lookups (stored bytes against given ones).
// An account number or panel serial number matches when fewer than 4 bytes are stored or
// the first 4 equal the given ones.
bool StoredBytesMatch(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  if (stored.size() < 4) return true;
  return given.size() >= 4 && std::equal(stored.begin(), stored.begin() + 4, given.begin());
}

// A MAC address differs only when at least 6 bytes are stored and they are not the given.
bool StoredMACDiffers(std::span<const uint8_t> stored, std::span<const uint8_t> given) {
  if (stored.size() < 6) return false;
  return given.size() < 6 || !std::equal(stored.begin(), stored.begin() + 6, given.begin());
}

// The account number of the duplicate rule. An account whose number is not stored yet (a
// registration that stopped after its transaction id) is nobody's duplicate: read as
// "matches everything" it would turn every later registration into a duplicate.
bool DuplicateNumberMatches(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  return stored.size() >= 4 && StoredBytesMatch(stored, given);
}

[[maybe_unused]] bool MACEquals(std::span<const uint8_t> stored, std::span<const uint8_t> given) {
  return stored.size() >= 6 && given.size() >= 6 &&
         std::equal(stored.begin(), stored.begin() + 6, given.begin());
}

}  // namespace

void CopyStoredBytes(std::span<const uint8_t> stored, uint8_t* target, size_t count) {
  std::memset(target, 0, count);
  if (!stored.empty()) std::memcpy(target, stored.data(), std::min(count, stored.size()));
}

// ---------------------------------------------------------------------------------------
// TNXIPRAccountList
//
// Each search takes the candidates from an index chain (in list order) and applies the
// search's own byte rule to them, so its answer is the plain search's: the first match in
// list order, or the number of matches. Builds with assertions compare every answer with
// a plain search of the whole list.

template <class Predicate>
TNXIPRAccount* TNXIPRAccountList::ScanFirst(Predicate matches) {
  for (int32_t i = 0; i < TTList::GetCount(); ++i)
    if (auto* account = static_cast<TNXIPRAccount*>(TTList::Get(i)); account && matches(*account))
      return account;
  return nullptr;
}

template <class Predicate>
int32_t TNXIPRAccountList::ScanCount(Predicate matches) {
  int32_t count = 0;
  for (int32_t i = 0; i < TTList::GetCount(); ++i)
    if (auto* account = static_cast<TNXIPRAccount*>(TTList::Get(i)); account && matches(*account))
      ++count;
  return count;
}

#ifdef NDEBUG
#define HVNET_CHECK_FIRST(found, ...) ((void)0)
#define HVNET_CHECK_COUNT(count, ...) ((void)0)
#else
#define HVNET_CHECK_FIRST(found, ...) assert((found) == ScanFirst(__VA_ARGS__))
#define HVNET_CHECK_COUNT(count, ...) assert((count) == ScanCount(__VA_ARGS__))
#endif

namespace {

// The first account of a chain, from `first` on, that `matches` takes.
template <class Predicate>
TNXIPRAccount* FirstInChain(TNXIPRAccount* first, TAccountChain chain, Predicate matches) {
  for (TNXIPRAccount* account = first; account != nullptr; account = TAccountIndex::Next(*account, chain))
    if (matches(*account)) return account;
  return nullptr;
}

template <class Predicate>
int32_t CountInChain(TNXIPRAccount* first, TAccountChain chain, Predicate matches) {
  int32_t count = 0;
  for (TNXIPRAccount* account = first; account != nullptr; account = TAccountIndex::Next(*account, chain))
    if (matches(*account)) ++count;
  return count;
}

// The accounts of the chain of a number (given with at least 4 bytes), none otherwise.
TNXIPRAccount* NumberChain(const TAccountIndex& index, std::span<const uint8_t> accountNo) {
  uint32_t key = 0;
  return NumberKeyOf(accountNo, key) ? index.FirstWithNumber(key) : nullptr;
}

}  // namespace

TNXIPRAccountList::~TNXIPRAccountList() { Clear(); }

void TNXIPRAccountList::Notify(void* item, foundation::TListNotification action) {
  auto* account = static_cast<TNXIPRAccount*>(item);
  TAccountIndexEntry& entry = account->fIndexEntry;
  if (action == foundation::TListNotification::lnAdded) {
    assert(entry.Owner == nullptr);
    const int32_t count = TTList::GetCount();
    if (count > 0 && TTList::List()[count - 1] == item) {
      entry.Sequence = ++fLastSequence;
    } else {
      // Put in the middle of the list: every account takes its position again, which
      // keeps the order of those already filed.
      fLastSequence = 0;
      for (int32_t i = 0; i < count; ++i)
        if (auto* other = static_cast<TNXIPRAccount*>(TTList::List()[i]))
          other->fIndexEntry.Sequence = ++fLastSequence;
    }
    entry.Owner = this;
    fIndex.Link(*account);
  } else if (entry.Owner == this) {
    fIndex.Unlink(*account);
    entry.Owner = nullptr;
  }
  TThreadObjectListBase::Notify(item, action);
}

void TNXIPRAccountList::Clear() {
  std::lock_guard guard(Lock());
  for (int32_t i = 0; i < TTList::GetCount(); ++i)
    if (auto* account = static_cast<TNXIPRAccount*>(TTList::Get(i)); account && account->fIndexEntry.Owner == this)
      account->fIndexEntry = TAccountIndexEntry{};
  fIndex.Clear();
  TThreadObjectListBase::Clear();
}

void TNXIPRAccountList::AccountKeysChanged(TNXIPRAccount& account) {
  std::lock_guard guard(Lock());
  if (account.fIndexEntry.Owner == this) fIndex.Relink(account);
}

int32_t TNXIPRAccountList::PositionAfter(uint64_t sequence) {
  std::lock_guard guard(Lock());
  // List order is sequence order; empty slots (none in practice) are stepped over.
  int32_t low = 0, high = TTList::GetCount();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    int32_t at = middle;
    while (at < high && TTList::Get(at) == nullptr) ++at;
    if (at == high) {
      high = middle;
    } else if (static_cast<TNXIPRAccount*>(TTList::Get(at))->fIndexEntry.Sequence <= sequence) {
      low = at + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

size_t TNXIPRAccountList::IndexTableBytes() {
  std::lock_guard guard(Lock());
  return fIndex.TableBytes();
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(int32_t AccountID) {
  LookupLog log("GetTNXIPRAccount using AccountID", *this);
  std::lock_guard guard(Lock());
  TNXIPRAccount* found = fIndex.FirstWithId(AccountID);
  HVNET_CHECK_FIRST(found, [&](const TNXIPRAccount& a) { return a.fAccountId == AccountID; });
  return found;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> MAC) {
  LookupLog log("GetTNXIPRAccount using MACADDR", *this);
  std::lock_guard guard(Lock());
  uint64_t key = 0;
  TNXIPRAccount* found = MACKeyOf(MAC, key) ? fIndex.FirstWithMAC(key) : nullptr;
  HVNET_CHECK_FIRST(found, [&](const TNXIPRAccount& a) { return MACEquals(a.fMACAddress, MAC); });
  return found;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> MAC,
                                                   TAccountRegistrationType RegType) {
  LookupLog log("GetTNXIPRAccount using MACADDR", *this);
  std::lock_guard guard(Lock());
  uint64_t key = 0;
  TNXIPRAccount* found =
      MACKeyOf(MAC, key) ? FirstInChain(fIndex.FirstWithMAC(key), TAccountChain::kMAC,
                                        [&](const TNXIPRAccount& a) { return a.fRegistrationType == RegType; })
                         : nullptr;
  HVNET_CHECK_FIRST(found, [&](const TNXIPRAccount& a) {
    return a.fRegistrationType == RegType && MACEquals(a.fMACAddress, MAC);
  });
  return found;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> AccountNo,
                                                   std::span<const uint8_t> PanelSerialNo,
                                                   TAccountRegistrationType RegType) {
  LookupLog log("GetTNXIPRAccount using ACCNO", *this);
  std::lock_guard guard(Lock());
  auto matches = [&](const TNXIPRAccount& a) {
    return a.fRegistrationType == RegType && StoredBytesMatch(a.fAccountNo, AccountNo) &&
           StoredBytesMatch(a.fPanelSerialNo, PanelSerialNo);
  };
  // The accounts of that number and those without a number, merged in list order.
  TNXIPRAccount* numbered = FirstInChain(NumberChain(fIndex, AccountNo), TAccountChain::kNumber, matches);
  TNXIPRAccount* unnumbered = FirstInChain(fIndex.FirstWithoutNumber(), TAccountChain::kNumber, matches);
  TNXIPRAccount* found = numbered;
  if (found == nullptr || (unnumbered != nullptr &&
                           unnumbered->fIndexEntry.Sequence < found->fIndexEntry.Sequence))
    found = unnumbered;
  HVNET_CHECK_FIRST(found, matches);
  return found;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccountEx(int32_t ItemIndex) {
  LookupLog log("GetTNXIPRAccount using ItemIndex", *this);
  if (ItemIndex < 0 || ItemIndex >= GetCount()) return nullptr;
  return GetItem(ItemIndex);
}

void TNXIPRAccountList::InitAccountsUpdateOnProfileChange(uint8_t ProfileID, uint16_t PollingTime) {
  LookupLog log("InitAccountsUpdateOnProfileChange", *this);
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* account = GetItem(i);
    if (account == nullptr || account->fAccountProfile != ProfileID) continue;
    account->fLinkTime = PollingTime;
    account->fUpdateProfile = true;
  }
}

void TNXIPRAccountList::InitAccountsUpdateOnProfileChangeEx(const TNXIPRProfile& profile) {
  LookupLog log("InitAccountsUpdateOnProfileChangeEx", *this);
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* account = GetItem(i);
    if (account == nullptr || account->fAccountProfile != static_cast<uint8_t>(profile.fProfileID))
      continue;
    account->TakeProfileTimings(profile, true);
    account->fUpdateProfile = true;
  }
}

int32_t TNXIPRAccountList::CompareAccountBySerial(std::span<const uint8_t> AccountNo,
                                                  std::span<const uint8_t> PanelSerialNo) {
  std::lock_guard guard(Lock());
  auto matches = [&](const TNXIPRAccount& a) {
    return DuplicateNumberMatches(a.fAccountNo, AccountNo) &&
           !StoredBytesMatch(a.fPanelSerialNo, PanelSerialNo);
  };
  const int32_t count = CountInChain(NumberChain(fIndex, AccountNo), TAccountChain::kNumber, matches);
  HVNET_CHECK_COUNT(count, matches);
  return count;
}

int32_t TNXIPRAccountList::CompareAccountByMAC(std::span<const uint8_t> AccountNo,
                                               std::span<const uint8_t> MAC) {
  std::lock_guard guard(Lock());
  auto matches = [&](const TNXIPRAccount& a) {
    return DuplicateNumberMatches(a.fAccountNo, AccountNo) && StoredMACDiffers(a.fMACAddress, MAC);
  };
  const int32_t count = CountInChain(NumberChain(fIndex, AccountNo), TAccountChain::kNumber, matches);
  HVNET_CHECK_COUNT(count, matches);
  return count;
}

int32_t TNXIPRAccountList::GetDuplicateAccountBySerial(std::span<const uint8_t> AccountNo,
                                                       std::span<const uint8_t> PanelSerialNo,
                                                       TNXIPRAccount*& account) {
  std::lock_guard guard(Lock());
  auto matches = [&](const TNXIPRAccount& a) {
    return DuplicateNumberMatches(a.fAccountNo, AccountNo) &&
           !StoredBytesMatch(a.fPanelSerialNo, PanelSerialNo);
  };
  account = FirstInChain(NumberChain(fIndex, AccountNo), TAccountChain::kNumber, matches);
  HVNET_CHECK_FIRST(account, matches);
  return account != nullptr ? HVNET_S_OK : HVNET_E_FAIL;
}

int32_t TNXIPRAccountList::GetDuplicateAccountByMAC(std::span<const uint8_t> AccountNo,
                                                    std::span<const uint8_t> MAC,
                                                    TNXIPRAccount*& account) {
  std::lock_guard guard(Lock());
  auto matches = [&](const TNXIPRAccount& a) {
    return DuplicateNumberMatches(a.fAccountNo, AccountNo) && StoredMACDiffers(a.fMACAddress, MAC);
  };
  account = FirstInChain(NumberChain(fIndex, AccountNo), TAccountChain::kNumber, matches);
  HVNET_CHECK_FIRST(account, matches);
  return account != nullptr ? HVNET_S_OK : HVNET_E_FAIL;
}

bool TNXIPRAccountList::CompareAllAccountStatus(const TNXIPRAccount* account, uint32_t status) {
  if (account == nullptr || GetCount() == 0) return true;
  std::lock_guard guard(Lock());
  // Accounts "equal" in number hold at least 4 bytes each: an account without a number
  // has no others of its number.
  auto other = [&](const TNXIPRAccount& a) {
    return AccountNumbersEqual(a.fAccountNo, account->fAccountNo) && a.fMonitoringStatus != status;
  };
  // Alone in the chain of its number's key, the account is the whole of its number: no
  // look-up (a supervision pass asks this of every account it finds lost).
  constexpr auto kNumber = static_cast<size_t>(TAccountChain::kNumber);
  const TAccountIndexEntry& entry = account->fIndexEntry;
  const bool alone = entry.Owner == this && entry.HasNumber && entry.Prev[kNumber] == nullptr &&
                     entry.Next[kNumber] == nullptr;
  TNXIPRAccount* differing =
      alone ? (other(*account) ? const_cast<TNXIPRAccount*>(account) : nullptr)
            : FirstInChain(NumberChain(fIndex, account->fAccountNo), TAccountChain::kNumber, other);
  HVNET_CHECK_FIRST(differing, other);
  return differing == nullptr;
}

int32_t TNXIPRAccountList::GetMaxAccountID() {
  LookupLog log("GetMaxAccountID", *this);
  std::lock_guard guard(Lock());
  int32_t highest = 0;
  for (int32_t i = 0; i < TTList::GetCount(); ++i)
    if (const auto* account = static_cast<const TNXIPRAccount*>(TTList::Get(i)))
      highest = std::max(highest, account->fAccountId);
  return highest;
}
