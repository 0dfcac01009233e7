// The account operations of TNRX840 behind the exports: insertion and removal by the host,
// the queries that hand accounts to the host, profile updates, and the receiver password.
// Each holds the driver lock for its whole run. Account keys cross to the host only
// enciphered with the account-key cipher (the maker's AES form keyed with the
// installation's account key, driver_keys.h).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/security_profiles.h"
#include "netmsg/crypto_adapters.h"

namespace {

constexpr uint8_t kAccountKeyAdapterType = 1;

using hvnet::WipeText;

// Makes the account-key cipher the current adapter; false (logged) without the key.
bool UseAccountKeyCipher(TNRX840& r, hvnet::TAccountKeyUse use) {
  std::string key;
  if (!hvnet::LoadAccountKey(use, key)) return false;
  const bool ok = ipr::SetCipher(r, kAccountKeyAdapterType, std::vector<uint8_t>(key.begin(), key.end()));
  WipeText(key);
  return ok;
}

// The account-key cipher of the keys handed to the host, kept with its key schedule while
// the installation's key stays the same: the host fetches every account that registers.
class AccountKeyEncipherer {
 public:
  bool Encipher(const uint8_t* plain, uint8_t (&out)[32]) {
    std::string key;
    if (!hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, key)) return false;
    std::lock_guard guard(lock_);
    if (!adapter_ || key != key_) {
      adapter_ = netmsg::CreateCryptoAdapter(kAccountKeyAdapterType);
      if (!adapter_) {
        WipeText(key);
        return false;
      }
      adapter_->SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
      WipeText(key_);
      key_ = key;
    }
    WipeText(key);
    // 32 bytes are two whole cipher blocks: enciphered in place, no padding.
    std::memcpy(out, plain, sizeof out);
    if (adapter_->Encrypt(out, static_cast<int32_t>(sizeof out)) < 0) {
      std::memset(out, 0, sizeof out);
      return false;
    }
    return true;
  }

 private:
  std::mutex lock_;
  std::string key_;
  std::unique_ptr<netmsg::TNXCryptoAdapter> adapter_;
};

// The account's key enciphered for the host; zeros when fewer than 32 bytes are stored.
bool EncipherAccountKey(const TNXIPRAccount& account, uint8_t (&out)[32]) {
  static AccountKeyEncipherer encipherer;
  std::memset(out, 0, sizeof out);
  if (account.fAccountKey.size() < 32) return true;
  return encipherer.Encipher(account.fAccountKey.data(), out);
}

// The fields that GetRegisteredAccount and GetRegisteredAccountEx fill.
void FillRegisteredAccount(const TNRX840& r, const TNXIPRAccount& account, TRegisteredAccount& out) {
  auto fill = [](std::span<const uint8_t> stored, uint8_t* target, size_t count) {
    if (stored.size() >= count) std::memcpy(target, stored.data(), count);
  };
  fill(account.fMACAddress, out.MACAddress, 6);
  fill(account.fAccountNo, out.AccountNo, 4);
  fill(account.fPanelInfo, out.ControlPanel, 16);
  fill(account.fModuleInfo, out.IPDevice, 16);
  fill(account.fPanelSerialNo, out.PanelSerialNo, 4);
  fill(account.fModuleSerialNo, out.ModuleSerialNo, 4);
  out.ProfileID = account.fAccountProfile;
  out.ModuleProperty = account.fModuleProperty;
  out.LastSequenceNo = account.fLastSequenceNo;
  out.LastEventNo = account.fLastEventNo;
  if (r.fStatus.load() == 1) {
    fill(account.fLastIPAddress, out.LastIPAddress, 4);
    out.LastPollTime = account.fLastTimeStamp;
  }
}

}  // namespace

namespace {

// One record into the list; the caller holds CS and has set the account-key cipher.
void AddRegisteredAccount(TNRX840& r, const TRegisteredAccountEx& Account, TAccountRegistrationType regType) {
  const TRegisteredAccount& record = Account.RegisteredAccount;
  auto account = std::make_unique<TNXIPRAccount>();
  account->fAccountId = record.AccountID;
  account->fMACAddress.assign(record.MACAddress, record.MACAddress + 6);
  account->fAccountNo.assign(record.AccountNo, record.AccountNo + 4);
  account->fPanelSerialNo.assign(record.PanelSerialNo, record.PanelSerialNo + 4);
  account->fModuleSerialNo.assign(record.ModuleSerialNo, record.ModuleSerialNo + 4);
  account->fAccountProfile = record.ProfileID;
  account->fLastTimeStamp = record.LastPollTime;
  account->fLastIPAddress.assign(record.LastIPAddress, record.LastIPAddress + 4);
  account->fModuleInfo.assign(record.IPDevice, record.IPDevice + 16);
  account->fPanelInfo.assign(record.ControlPanel, record.ControlPanel + 16);
  account->fRegistrationType = regType;
  if (TNXIPRProfile* profile = r.fProfiles.GetTNXIPRProfile(record.ProfileID))
    account->TakeProfileTimings(*profile, true);

  netmsg::TNXMemoryStream key;
  key.Assign(std::vector<uint8_t>(Account.AccountKey, Account.AccountKey + 32));
  if (r.fCryptoAdapter->Decrypt(&key) >= 0 && key.Size() >= 32)
    account->fAccountKey.assign(key.Memory(), key.Memory() + 32);
  key.Initialize(0);

  const int32_t id = account->fAccountId;
  r.fAccounts.Add(account.release());
  r.fMaxAccountID = std::max(r.fMaxAccountID, id);
}

}  // namespace

int32_t TNRX840::InsertAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType) {
  if (Account == nullptr) {
    DriverLogFormat(kLogLevelError, "InsertAccount %08X",
                    static_cast<uint32_t>(E_HVNET_NULL_ACCOUNT_RECORD));
    return E_HVNET_NULL_ACCOUNT_RECORD;
  }
  return InsertAccounts(Account, 1, regType);
}

int32_t TNRX840::InsertAccounts(const TRegisteredAccountEx* Accounts, int32_t Count, TAccountRegistrationType regType) {
  if (Accounts == nullptr || Count < 0) {
    DriverLogFormat(kLogLevelError, "InsertAccounts %08X",
                    static_cast<uint32_t>(E_HVNET_NULL_ACCOUNT_RECORD));
    return E_HVNET_NULL_ACCOUNT_RECORD;
  }
  std::lock_guard guard(CS);
  // The record's key is enciphered with the installation's account key; without that key
  // it cannot be read, and an account with a wrong key would fail every frame silently.
  if (!UseAccountKeyCipher(*this, hvnet::TAccountKeyUse::kDecipher)) {
    DriverLogFormat(kLogLevelError, "InsertAccount %08X", static_cast<uint32_t>(HVNET_E_FAIL));
    return HVNET_E_FAIL;
  }
  for (int32_t i = 0; i < Count; ++i) AddRegisteredAccount(*this, Accounts[i], regType);
  return HVNET_S_OK;
}

int32_t TNRX840::DeleteAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType) {
  if (Account == nullptr) {
    DriverLogFormat(kLogLevelError, "DeleteAccount %08X",
                    static_cast<uint32_t>(E_HVNET_NULL_ACCOUNT_RECORD));
    return E_HVNET_NULL_ACCOUNT_RECORD;
  }
  std::lock_guard guard(CS);
  const uint8_t* mac = Account->RegisteredAccount.MACAddress;
  if (TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(std::span<const uint8_t>(mac, 6), regType))
    fAccounts.Remove(account);
  return HVNET_S_OK;
}

int32_t TNRX840::ClearAccountList() {
  std::lock_guard guard(CS);
  fAccounts.Clear();
  return HVNET_S_OK;
}

void TNRX840::UnregisterAccount(const TRegisteredAccount* Account) {
  if (Account == nullptr) return;
  std::lock_guard guard(CS);
  TNXIPRAccount* account =
      fAccounts.GetTNXIPRAccount(std::span<const uint8_t>(Account->MACAddress, 6), tartIP);
  if (account == nullptr) return;
  fAccounts.Remove(account);
  if (fUseACCStorage) SaveAccountsToFile(GetAccountFilePath());
  PostHostMessage(WM_AccountUnregistered, static_cast<uintptr_t>(Account->AccountID),
                  S_HVNET_ACCOUNT_UNREGISTERED);
}

void TNRX840::InitAccountUpdate(const TRegisteredAccount* Account, uint8_t aProfileId) {
  if (Account == nullptr) return;
  std::lock_guard guard(CS);
  TNXIPRAccount* account =
      fAccounts.GetTNXIPRAccount(std::span<const uint8_t>(Account->MACAddress, 6), tartIP);
  if (account == nullptr) {
    PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(Account->AccountID),
                    E_HVNET_REGISTRATION_NO_ACCOUNT);
    return;
  }
  account->fAccountProfile = aProfileId;
  if (fProfiles.GetCount() < aProfileId) return;
  if (TNXIPRProfile* profile = fProfiles.GetTNXIPRProfile(aProfileId)) {
    // The supervision time follows with the next update information.
    account->TakeProfileTimings(*profile, false);
    account->fUpdateProfile = true;
  } else {
    PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(Account->AccountID),
                    E_HVNET_UPDATE_NO_PROFILE);
  }
}

int32_t TNRX840::GetRegisteredAccount(TRegisteredAccount* Account) {
  if (Account == nullptr) return HVNET_E_FAIL;
  std::lock_guard guard(CS);
  const TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(Account->AccountID);
  if (account == nullptr) return HVNET_E_FAIL;
  FillRegisteredAccount(*this, *account, *Account);
  return HVNET_S_OK;
}

int32_t TNRX840::GetRegisteredAccountCount() { return fAccounts.GetCount(); }

int32_t TNRX840::GetRegisteredAccountEx(TRegisteredAccountEx* Account, int32_t ItemIndex) {
  if (Account == nullptr) return HVNET_E_FAIL;
  std::lock_guard guard(CS);
  const TNXIPRAccount* account = fAccounts.GetTNXIPRAccountEx(ItemIndex - 1);
  if (account == nullptr) return HVNET_E_FAIL;
  uint8_t key[32];
  if (!EncipherAccountKey(*account, key)) return HVNET_E_FAIL;
  FillRegisteredAccount(*this, *account, Account->RegisteredAccount);
  Account->RegisteredAccount.AccountID = account->fAccountId;
  std::memcpy(Account->AccountKey, key, sizeof key);
  return HVNET_S_OK;
}

int32_t TNRX840::GetRegisteredAccountFromID(TRegisteredAccountInfo* Account, int32_t ID) {
  if (Account == nullptr) return HVNET_E_FAIL;
  std::lock_guard guard(CS);
  const TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(ID);
  if (account == nullptr) return HVNET_E_FAIL;
  uint8_t key[32];
  if (!EncipherAccountKey(*account, key)) return HVNET_E_FAIL;
  TRegisteredAccountInfo& info = *Account;
  info.AccountID = account->fAccountId;
  CopyStoredBytes(account->fAccountNo, info.AccountNo, 4);
  CopyStoredBytes(account->fMACAddress, info.MACAddress, 6);
  info.ProfileID = account->fAccountProfile;
  CopyStoredBytes(account->fModuleInfo, info.IPDevice, 16);
  CopyStoredBytes(account->fPanelInfo, info.ControlPanel, 16);
  std::memcpy(info.AccountKey, key, sizeof key);
  info.ProtocolID = account->fReportingFormat;
  info.PanelVersion = account->fPanelVersion;
  info.PanelRevision = account->fPanelRevision;
  info.ModuleVersion = account->fClientVersion;
  info.ModuleRevision = account->fClientRevision;
  info.RegistrationType = account->fRegistrationType;
  CopyStoredBytes(account->fPanelSerialNo, info.PanelSerialNo, 4);
  CopyStoredBytes(account->fModuleSerialNo, info.ModuleSerialNo, 4);
  info.ModuleProperty = account->fModuleProperty;
  info.LastSequenceNo = account->fLastSequenceNo;
  info.LastEventNo = account->fLastEventNo;
  if (fStatus.load() == 1) {
    if (account->fRegistrationType == tartIP) {
      CopyStoredBytes(account->fLastIPAddress, info.LastIPAddress, 4);
    } else if (account->fRegistrationType == tartSMS) {
      std::memset(info.LastPhoneNumber, ' ', sizeof info.LastPhoneNumber);
      std::memcpy(info.LastPhoneNumber, account->fLastPhoneNumber.data(),
                  std::min<size_t>(account->fLastPhoneNumber.size(), 16));
    }
    info.LastPollTime = account->fLastTimeStamp;
  }
  return HVNET_S_OK;
}

void TNRX840::ConfigureHVNETPassword(const char16_t* IPRPassword, int32_t IPRPasswordLength) {
  // The new password replaces the old one whole: one byte per character, the low byte of
  // each UTF-16 unit. The text ends at its length or at a terminating zero, whichever comes
  // first.
  std::vector<uint8_t> bytes;
  if (IPRPassword != nullptr)
    for (int32_t i = 0; i < IPRPasswordLength && IPRPassword[i] != 0; ++i)
      bytes.push_back(static_cast<uint8_t>(IPRPassword[i] & 0xFF));
  std::lock_guard guard(CS);
  fIPRPassword.Initialize(0);
  fIPRPassword.Assign(bytes);
  std::fill(bytes.begin(), bytes.end(), 0);
}
