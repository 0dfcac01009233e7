#include "driver/account_registry.h"

#include <algorithm>
#include <cstring>

#include "driver/driver_log.h"
#include "driver/security_profiles.h"

namespace {

void Wipe(std::vector<uint8_t>& bytes) {
  volatile uint8_t* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  bytes.clear();
}

bool AccountNumbersEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return a.size() >= 4 && b.size() >= 4 && std::equal(a.begin(), a.begin() + 4, b.begin());
}

// Logs BEGIN; END only when the list is not empty (an empty list writes only BEGIN).
class LookupLog {
 public:
  LookupLog(const char* name, bool empty) : name_(name), empty_(empty) {
    DriverLog(kLogLevelInfo, std::string(name_) + ": BEGIN");
  }
  ~LookupLog() {
    if (!empty_) DriverLog(kLogLevelInfo, std::string(name_) + ": END");
  }

 private:
  const char* name_;
  bool empty_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TNXIPRAccount

TNXIPRAccount::TNXIPRAccount() : fLastPoolingTime(platform::Now()) {}

TNXIPRAccount::~TNXIPRAccount() { Wipe(fAccountKey); }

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

bool StoredBytesMatch(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  if (stored.size() < 4) return true;
  return given.size() >= 4 && std::equal(stored.begin(), stored.begin() + 4, given.begin());
}

bool StoredMACDiffers(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  if (stored.size() < 6) return false;
  return given.size() < 6 || !std::equal(stored.begin(), stored.begin() + 6, given.begin());
}

namespace {

// The account number of the duplicate rule. An account whose number is not stored yet (a
// registration that stopped after its transaction id) is nobody's duplicate: read as
// "matches everything" it would turn every later registration into a duplicate.
bool DuplicateNumberMatches(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  return stored.size() >= 4 && StoredBytesMatch(stored, given);
}

bool MACEquals(const std::vector<uint8_t>& stored, std::span<const uint8_t> given) {
  return stored.size() >= 6 && given.size() >= 6 &&
         std::equal(stored.begin(), stored.begin() + 6, given.begin());
}

}  // namespace

void CopyStoredBytes(const std::vector<uint8_t>& stored, uint8_t* target, size_t count) {
  std::memset(target, 0, count);
  if (!stored.empty()) std::memcpy(target, stored.data(), std::min(count, stored.size()));
}

// ---------------------------------------------------------------------------------------
// TNXIPRAccountList

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(int32_t AccountID) {
  LookupLog log("GetTNXIPRAccount using AccountID", GetCount() == 0);
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TNXIPRAccount* account = GetItem(i); account && account->fAccountId == AccountID)
      return account;
  return nullptr;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> MAC) {
  LookupLog log("GetTNXIPRAccount using MACADDR", GetCount() == 0);
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TNXIPRAccount* account = GetItem(i); account && MACEquals(account->fMACAddress, MAC))
      return account;
  return nullptr;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> MAC,
                                                   TAccountRegistrationType RegType) {
  LookupLog log("GetTNXIPRAccount using MACADDR", GetCount() == 0);
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* account = GetItem(i);
    if (account && account->fRegistrationType == RegType && MACEquals(account->fMACAddress, MAC))
      return account;
  }
  return nullptr;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccount(std::span<const uint8_t> AccountNo,
                                                   std::span<const uint8_t> PanelSerialNo,
                                                   TAccountRegistrationType RegType) {
  LookupLog log("GetTNXIPRAccount using ACCNO", GetCount() == 0);
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* account = GetItem(i);
    if (account && account->fRegistrationType == RegType &&
        StoredBytesMatch(account->fAccountNo, AccountNo) &&
        StoredBytesMatch(account->fPanelSerialNo, PanelSerialNo))
      return account;
  }
  return nullptr;
}

TNXIPRAccount* TNXIPRAccountList::GetTNXIPRAccountEx(int32_t ItemIndex) {
  LookupLog log("GetTNXIPRAccount using ItemIndex", GetCount() == 0);
  if (ItemIndex < 0 || ItemIndex >= GetCount()) return nullptr;
  return GetItem(ItemIndex);
}

void TNXIPRAccountList::InitAccountsUpdateOnProfileChange(uint8_t ProfileID, uint16_t PollingTime) {
  LookupLog log("InitAccountsUpdateOnProfileChange", GetCount() == 0);
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* account = GetItem(i);
    if (account == nullptr || account->fAccountProfile != ProfileID) continue;
    account->fLinkTime = PollingTime;
    account->fUpdateProfile = true;
  }
}

void TNXIPRAccountList::InitAccountsUpdateOnProfileChangeEx(const TNXIPRProfile& profile) {
  LookupLog log("InitAccountsUpdateOnProfileChangeEx", GetCount() == 0);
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
  int32_t count = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TNXIPRAccount* account = GetItem(i);
    if (account && DuplicateNumberMatches(account->fAccountNo, AccountNo) &&
        !StoredBytesMatch(account->fPanelSerialNo, PanelSerialNo))
      ++count;
  }
  return count;
}

int32_t TNXIPRAccountList::CompareAccountByMAC(std::span<const uint8_t> AccountNo,
                                               std::span<const uint8_t> MAC) {
  int32_t count = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TNXIPRAccount* account = GetItem(i);
    if (account && DuplicateNumberMatches(account->fAccountNo, AccountNo) &&
        StoredMACDiffers(account->fMACAddress, MAC))
      ++count;
  }
  return count;
}

int32_t TNXIPRAccountList::GetDuplicateAccountBySerial(std::span<const uint8_t> AccountNo,
                                                       std::span<const uint8_t> PanelSerialNo,
                                                       TNXIPRAccount*& account) {
  account = nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* item = GetItem(i);
    if (item && DuplicateNumberMatches(item->fAccountNo, AccountNo) &&
        !StoredBytesMatch(item->fPanelSerialNo, PanelSerialNo)) {
      account = item;
      return HVNET_S_OK;
    }
  }
  return HVNET_E_FAIL;
}

int32_t TNXIPRAccountList::GetDuplicateAccountByMAC(std::span<const uint8_t> AccountNo,
                                                    std::span<const uint8_t> MAC,
                                                    TNXIPRAccount*& account) {
  account = nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRAccount* item = GetItem(i);
    if (item && DuplicateNumberMatches(item->fAccountNo, AccountNo) &&
        StoredMACDiffers(item->fMACAddress, MAC)) {
      account = item;
      return HVNET_S_OK;
    }
  }
  return HVNET_E_FAIL;
}

bool TNXIPRAccountList::CompareAllAccountStatus(const TNXIPRAccount* account, uint32_t status) {
  if (account == nullptr || GetCount() == 0) return true;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TNXIPRAccount* item = GetItem(i);
    if (item && AccountNumbersEqual(item->fAccountNo, account->fAccountNo) &&
        item->fMonitoringStatus != status)
      return false;
  }
  return true;
}

int32_t TNXIPRAccountList::GetMaxAccountID() {
  LookupLog log("GetMaxAccountID", GetCount() == 0);
  int32_t highest = 0;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (const TNXIPRAccount* account = GetItem(i)) highest = std::max(highest, account->fAccountId);
  return highest;
}
