// The data module's accounts: saving to table accounts, finding, status, the recycle bin,
// the operator's count of new accounts, the modem services, and the driver's account
// messages (registration, update, poll).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/helpers.h"
#include "platform/text_utf16.h"
#include "receiver/database/account_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

// Returned for a null account, for a missing account list, for a refused id change and for a
// failed save of panel settings. It is negative as an HRESULT, so a sign test tells it from the 0
// of success.
constexpr HRESULT kAccountsFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL
constexpr int32_t kRegistrationCompleted = 0x02001113;
// This and the next six are the event ids handed to the driver through InsertAccountEvent. The ids
// "OfNumber" concern an account number as a whole, so one deletion or restore can log two events:
// one for the account and one for its number.
constexpr int32_t kEventFirstAccountOfNumber = 4097;
constexpr int32_t kEventAccountRegistered = 4134;
constexpr int32_t kEventAccountImported = 4136;
constexpr int32_t kEventAccountDeleted = 4132;
constexpr int32_t kEventLastAccountOfNumberDeleted = 4099;
constexpr int32_t kEventFirstAccountOfNumberRestored = 4100;
constexpr int32_t kEventAccountRestored = 4133;
// Direction argument of UpdateProfileAccountsCount. Up is the zero value, so a call with a literal
// 0 counts up.
constexpr int32_t kProfileCountUp = 0;
constexpr int32_t kProfileCountDown = 1;

void LogAccountError(const std::string& line) { foundation::DebugOutput("Accounts: " + line); }

// Gate for registration messages: with any other result AccountRegistration returns before it
// touches the list, the counts or the table.
bool IsRegistrationResult(int32_t result) {
  return result == kRegistrationCompleted || result == S_HVNET_ACCOUNT_IMPORTED ||
         result == S_HVNET_ACCOUNT_IMPORT_REPLACED;
}

// Worked out from the account's module info bytes at each call and not stored, so the account must
// be filled from the driver's record before its product can be asked for.
uint16_t ModuleProductID(const THVXReceiverAccount& account) {
  foundation::TMemoryStream module(account.AccountModuleInfo().View());
  return ModuleNameToProductID(&module);
}

bool ProductIn(const THVXReceiverAccount& account, std::initializer_list<uint16_t> ids) {
  const uint16_t id = ModuleProductID(account);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Numbers are matched in the list as hexadecimal text, so every lookup by number in the finders
// below converts its integer here first.
std::string NumberText(int32_t AccountNumber) { return IntToHex4(AccountNumber); }

// The driver's record of an account id; false when the driver does not know it.
bool ReadDriverRecord(const THVNETDriverApi& driver, int32_t id, TRegisteredAccountInfo& record) {
  // Cleared before the call, so no field of an earlier use survives when the driver fills less
  // than the whole record. A driver without this function counts as one that does not know the id.
  record = TRegisteredAccountInfo{};
  record.AccountID = id;
  return driver.GetRegisteredAccountFromID && driver.GetRegisteredAccountFromID(&record, id) == 0;
}

// The caller vouches for six readable bytes at the pointer; nothing here checks the length.
TMACAddress MACOf(const uint8_t* bytes) {
  TMACAddress mac;
  ByteArrayToMACAddress(std::span<const uint8_t>(bytes, 6), mac);
  return mac;
}

}  // namespace

// Throws when the database is closed instead of returning a code. The saving methods below
// therefore report a closed database by exception, even those that return an HRESULT.
TAccountTable TDMHalvionReceiver::AccountTable() {
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen())
    throw std::runtime_error("the receiver database is not open");
  return TAccountTable(FReceiverDatabase->Connection());
}

void TDMHalvionReceiver::InsertAccountEvent(int32_t EventID, int32_t OperatorID, const THVXReceiverAccount& Account) {
  // A driver without this function drops the event silently; callers need not test for it.
  if (!FDriver.InsertInternalEvent) return;
  uint8_t mac[6] = {};
  // Takes at most six bytes. A shorter address keeps zeros at its end: with four stored bytes, the
  // last two of mac stay 0.
  const std::string_view bytes = Account.AccountMACAddress().View().substr(0, 6);
  std::memcpy(mac, bytes.data(), bytes.size());
  FDriver.InsertInternalEvent(EventID, OperatorID, mac);
}

// ---- Saving ----------------------------------------------------------------------------------

HRESULT TDMHalvionReceiver::SaveAccountsToDB() {
  if (!FHVXReceiverAccountList) return kAccountsFailed;
  // Borrowed pointers; the list keeps ownership. They go to the table in one call and not account
  // by account.
  std::vector<THVXReceiverAccount*> all;
  for (int i = 0; i < FHVXReceiverAccountList->Count(); ++i) all.push_back(FHVXReceiverAccountList->GetItem(i));
  AccountTable().SaveAccounts(all);
  return 0;
}

namespace {

// The fields the settings dialog edits on an account, to be put back when its save fails.
struct TAccountPanelFields {
  bool PanelControlEnabled = false;
  TPanelSecurityGroup SecurityLevel{};
  uint16_t IPPort = 0;
  std::string IPPassword, UserCode, PhoneNumber, Label;
  bool UseCallBack = false;
  int32_t LanguageID = 0;
  // To leaves this flag alone, so applying an edit does not carry over the edited copy's flag. The
  // rollback sets it separately, after the other fields.
  bool Changed = false;

  // The values are matched to the fields by position. Four strings stand in a row, so swapping two
  // of them would still compile and put, say, the user code into the phone number. Keep this list
  // in step with the declarations.
  static TAccountPanelFields Of(const THVXReceiverAccount& a) {
    return {a.PanelControlEnabled(), a.PanelSecurityLevel(), a.PanelIPPort(), a.PanelIPPassword(),
            a.PanelUserCode(), a.AccountLastPhoneNumber(), a.AccountLabel(), a.UseCallBack(),
            a.LanguageID(), a.Changed()};
  }
  void To(THVXReceiverAccount& a) const {
    a.SetPanelControlEnabled(PanelControlEnabled);
    a.SetPanelSecurityLevel(SecurityLevel);
    a.SetPanelIPPort(IPPort);
    a.SetPanelIPPassword(IPPassword);
    a.SetPanelUserCode(UserCode);
    a.SetUseCallBack(UseCallBack);
    a.SetAccountLastPhoneNumber(PhoneNumber);
    a.SetLanguageID(LanguageID);
    a.SetAccountLabel(Label);
  }
};

}  // namespace

// Copies the dialog's edits onto the listed accounts, found by account id, and saves them
// together. Null entries and accounts no longer listed are skipped. When the save fails the listed
// accounts get their former settings back, so memory and table agree again.
HRESULT TDMHalvionReceiver::ApplyAccountPanelSettings(const std::vector<const THVXReceiverAccount*>& Edited) {
  if (!FHVXReceiverAccountList) return kAccountsFailed;
  // Held over edit, save and rollback, so code that takes the same lock does not meet settings
  // that are about to be undone.
  std::lock_guard lock(ReceiverListsLock);
  std::vector<THVXReceiverAccount*> own;
  std::vector<TAccountPanelFields> before;
  for (const THVXReceiverAccount* edited : Edited) {
    THVXReceiverAccount* listed = edited ? FHVXReceiverAccountList->GetAccount(edited->AccountID()) : nullptr;
    if (!listed) continue;
    own.push_back(listed);
    // The snapshot has to come before the edit is applied. own and before grow together, so one
    // index serves both in the rollback.
    before.push_back(TAccountPanelFields::Of(*listed));
    // Only the panel settings: status, last poll and address stay what the driver made them.
    TAccountPanelFields::Of(*edited).To(*listed);
  }
  try {
    // Inside the try because AccountTable itself throws on a closed database; that case must undo
    // the edits as well.
    AccountTable().SaveAccounts(own);
    return 0;
  } catch (const std::exception& e) {
    for (size_t i = 0; i < own.size(); ++i) {
      before[i].To(*own[i]);
      // Set after To has run its setters, so the flag ends as the snapshot had it whatever the
      // setters do to it.
      own[i]->SetChanged(before[i].Changed);
    }
    LogAccountError(std::string("the accounts' panel settings are not saved: ") + e.what());
    return kAccountsFailed;
  }
}

// Moves accounts that still use their module's default panel password to the new default, and
// leaves those with a password of their own. With a default changed from A to B, an account
// holding A gets B and one holding C keeps C. Returns how many accounts changed.
int TDMHalvionReceiver::ApplyDefaultPanelIPPasswords() {
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  const std::string first = s.PanelIPPassword(), second = s.PanelIPPassword2();
  std::lock_guard lock(ReceiverListsLock);
  // The old default is kept beside each account, because it can no longer be asked for once the
  // new defaults are set.
  std::vector<std::pair<THVXReceiverAccount*, std::string>> users;
  if (FHVXReceiverAccountList)
    for (int i = 0; i < FHVXReceiverAccountList->Count(); ++i) {
      THVXReceiverAccount* account = FHVXReceiverAccountList->GetItem(i);
      const std::string old = DefaultPanelIPPasswordForModule(ModuleProductID(*account));
      if (account->PanelIPPassword() == old) users.emplace_back(account, old);
    }
  // Must stand between the two loops: the first compares with the old defaults, the second reads
  // the new ones. Set any earlier, accounts on the old default would look like accounts with a
  // password of their own.
  SetDefaultPanelIPPasswords(first, second);
  std::vector<THVXReceiverAccount*> changed;
  for (const auto& [account, old] : users) {
    const std::string now = DefaultPanelIPPasswordForModule(ModuleProductID(*account));
    // When just one of the two defaults changes, accounts whose module uses the other come out
    // with the same text and need no write.
    if (now == old) continue;
    account->SetPanelIPPassword(now);
    changed.push_back(account);
  }
  if (changed.empty()) return 0;
  try {
    AccountTable().SaveAccounts(changed);
  } catch (const std::exception& e) {
    // Listed with the new default all the same; the rows follow at the accounts' next save.
    LogAccountError(std::string("the changed default panel IP password is not saved: ") + e.what());
  }
  // Counts the accounts changed in memory, whether or not the save above went through.
  return static_cast<int>(changed.size());
}

// Just the null account gives a failure code; a database error leaves as an exception. A caller
// that must carry on without the row, such as the registration of a new account, has to catch it.
HRESULT TDMHalvionReceiver::SaveAccountToDB(THVXReceiverAccount* Account) {
  if (!Account) return kAccountsFailed;
  AccountTable().SaveAccount(*Account);
  return 0;
}

// Account is passed while it still holds its old id, and NewID is what the row gets. FreeAccountID
// sets the id in the object itself afterwards.
HRESULT TDMHalvionReceiver::UpdateAccountIDToDB(THVXReceiverAccount* Account, int32_t NewID) {
  if (!Account) return kAccountsFailed;
  return AccountTable().UpdateAccountID(*Account, NewID) ? 0 : kAccountsFailed;
}

// Writes the status as the object holds it, so the object must be brought up to date first, as
// AccountPoll does.
HRESULT TDMHalvionReceiver::UpdateAccountStatusToDB(THVXReceiverAccount* Account) {
  if (!Account) return kAccountsFailed;
  AccountTable().UpdateAccountStatus(*Account);
  return 0;
}

// The driver numbers new accounts from the highest id it holds, and accounts in the recycle
// bin are not in the driver: one of them that holds the id handed out takes a fresh one.
void TDMHalvionReceiver::FreeAccountID(int32_t AccountID, const THVXReceiverAccount* Except) {
  THVXReceiverAccountList& list = *FHVXReceiverAccountList;
  THVXReceiverAccount* holder = nullptr;
  // Taken over the whole list, recycle bin and Except included, so the fresh id cannot meet a
  // listed one.
  int32_t highest = 0;
  for (int i = 0; i < list.Count(); ++i) {
    THVXReceiverAccount* account = list.GetItem(i);
    highest = std::max(highest, account->AccountID());
    // Accounts outside the recycle bin are passed over, and so is Except, the account about to
    // receive the id.
    if (!holder && account != Except && account->AccountID() == AccountID && account->AccountStatus == tasDeleted)
      holder = account;
  }
  if (!holder) return;
  // With listed ids 3, 7 and 9, where 7 lies in the recycle bin and is handed out again, the
  // holder of 7 moves to 10.
  const int32_t fresh = std::max(highest, AccountID) + 1;
  // The row is renumbered while the object still carries the old id; the object follows on the
  // next line.
  UpdateAccountIDToDB(holder, fresh);
  holder->SetAccountID(fresh);
}

// ---- Finding ---------------------------------------------------------------------------------

THVXReceiverAccount* TDMHalvionReceiver::GetAccount(int32_t AccountID) const {
  // The account stays owned by the list, here and in the finders below; a caller must not delete
  // it or keep it past its removal from the list.
  return FHVXReceiverAccountList->GetAccount(AccountID);
}

// Several accounts can share a number, so the address decides among them. It is compared as exact
// text and must be written the way MACAddressStreamToStr writes it.
THVXReceiverAccount* TDMHalvionReceiver::GetAccountNo(int32_t AccountNumber, const std::string& MACAddress) const {
  return FHVXReceiverAccountList->GetAccountByNumber(NumberText(AccountNumber), [&](const THVXReceiverAccount& a) {
    foundation::TMemoryStream mac(a.AccountMACAddress().View());
    return MACAddressStreamToStr(&mac) == MACAddress;
  });
}

THVXReceiverAccount* TDMHalvionReceiver::GetIPModuleAccount(int32_t AccountNumber) const {
  return FHVXReceiverAccountList->GetAccountByNumber(
      NumberText(AccountNumber), [](const THVXReceiverAccount& a) { return ProductIn(a, {112, 113, 45397}); });
}

THVXReceiverAccount* TDMHalvionReceiver::GetVURModuleAccount(int32_t AccountNumber) const {
  return FHVXReceiverAccountList->GetAccountByNumber(
      NumberText(AccountNumber), [](const THVXReceiverAccount& a) { return ProductIn(a, {110, 121, 123, 124}); });
}

THVXReceiverAccount* TDMHalvionReceiver::GetModuleAccount(int32_t AccountNumber) const {
  return FHVXReceiverAccountList->GetAccountByNumber(NumberText(AccountNumber));
}

// Order of preference among accounts that share a number. If one has product 121 and another 113,
// the one with 113 is returned. The last step takes an account of that number whatever its
// product.
THVXReceiverAccount* TDMHalvionReceiver::GetPanelAccount(int32_t AccountNumber) const {
  if (THVXReceiverAccount* a = GetIPModuleAccount(AccountNumber)) return a;
  if (THVXReceiverAccount* a = GetVURModuleAccount(AccountNumber)) return a;
  return GetModuleAccount(AccountNumber);
}

// ---- Status ----------------------------------------------------------------------------------

void TDMHalvionReceiver::SetAccountStatus(TAccountStatus Status, THVXReceiverAccount* Account) {
  // The deleted status is what marks an account as being in the recycle bin. Overwriting it would
  // take the account out of the bin, so such accounts keep both status and polling time.
  const auto set = [Status](THVXReceiverAccount& a) {
    if (a.AccountStatus == tasDeleted) return;
    a.AccountStatus = Status;
    a.AccountLastPollingTime = platform::Now();
  };
  // The account named in the event. For a change to the whole list one event is raised, with the
  // last account's id, instead of one per account; an empty list raises none.
  THVXReceiverAccount* told = Account;
  if (Account) {
    set(*Account);
  } else {
    THVXReceiverAccountList& list = *FHVXReceiverAccountList;
    for (int i = 0; i < list.Count(); ++i) set(*list.GetItem(i));
    if (list.Count() > 0) told = list.GetItem(list.Count() - 1);
  }
  if (told && Events.OnAccountStatusChanged) Events.OnAccountStatusChanged(*this, 0, told->AccountID());
}

void TDMHalvionReceiver::SetAllAccountsStatusUnknown() {
  // SetAccountStatus takes no lock of its own, so the walk over the whole list is covered from
  // here.
  std::lock_guard lock(ReceiverListsLock);
  if (FHVXReceiverAccountList) SetAccountStatus(tasUnknown, nullptr);
}

// ---- Recycle bin -----------------------------------------------------------------------------

void TDMHalvionReceiver::MoveAccountToRecycleBin(THVXReceiverAccount* Account, int32_t AccountsLeft) {
  // Neither the status nor the deletion date is set here: WriteRecycleState gets the account as
  // the caller left it. AccountsLeft is the caller's count for the account's number, and 0 adds
  // the event for the number's last account.
  if (!Account) return;
  try {
    TRegisteredAccountInfo known;
    // Asked first because the answer decides the whole driver part: an account the driver does not
    // know gets neither deletion events nor a delete call.
    const bool inDriver = ReadDriverRecord(FDriver, Account->AccountID(), known);
    // The row first: the driver forgets the account and the events tell of it only when
    // the deletion is stored.
    AccountTable().WriteRecycleState(*Account);
    if (inDriver) {
      InsertAccountEvent(kEventAccountDeleted, CurrentOperatorID(), *Account);
      if (AccountsLeft == 0) InsertAccountEvent(kEventLastAccountOfNumberDeleted, CurrentOperatorID(), *Account);
      TRegisteredAccountEx record;
      Account->SaveAsStructure(record);
      // The driver has separate delete functions for the two roads, and either may be absent; the
      // deletion then stays with the row and the events.
      const auto remove = Account->AccountRegistrationType() == tartSMS ? FDriver.DeleteSMSAccount : FDriver.DeleteAccount;
      if (remove) remove(&record);
      // The record on the stack holds the account's key, so the key is wiped as soon as the driver
      // has had it.
      std::memset(record.AccountKey, 0, sizeof record.AccountKey);
    }
  } catch (...) {
    FHVXReceiverProfileList->UpdateProfileAccountsCount(Account->AccountProfile, kProfileCountDown);
    throw;
  }
  FHVXReceiverProfileList->UpdateProfileAccountsCount(Account->AccountProfile, kProfileCountDown);
  if (Events.OnDeleteAccount) Events.OnDeleteAccount(*this);
}

void TDMHalvionReceiver::RestoreAccountFromRecycleBin(THVXReceiverAccount* Account) {
  if (!Account) return;
  try {
    TRegisteredAccountInfo known;
    const bool inDriver = ReadDriverRecord(FDriver, Account->AccountID(), known);
    // An account the driver still holds is not inserted a second time, and its status stays as it
    // is.
    if (!inDriver) {
      Account->AccountStatus = tasUnknown;
      RegisterAccountInDriver(*Account, FDriver.InsertAccount, FDriver.InsertSMSAccount);
    }
    // Remembered so that a failed write puts the date back; otherwise the object would carry no
    // deletion date while its row still had one.
    const platform::DateTime deleted = Account->AccountDeletionDate;
    Account->AccountDeletionDate = 0;
    try {
      AccountTable().WriteRecycleState(*Account);
    } catch (...) {
      Account->AccountDeletionDate = deleted;
      throw;
    }
  } catch (...) {
    FHVXReceiverProfileList->UpdateProfileAccountsCount(Account->AccountProfile, kProfileCountUp);
    throw;
  }
  FHVXReceiverProfileList->UpdateProfileAccountsCount(Account->AccountProfile, kProfileCountUp);
  // No group for this number means no other account of it is listed as a group, so the number's
  // own event goes ahead of the account's.
  if (!FHVXReceiverAccountGroupList->GetAccountGroup(&Account->AccountNo()))
    InsertAccountEvent(kEventFirstAccountOfNumberRestored, CurrentOperatorID(), *Account);
  InsertAccountEvent(kEventAccountRestored, CurrentOperatorID(), *Account);
  // Raised last, when the driver, the row and the profile's count have all been dealt with.
  if (Events.OnAccountRegistration) Events.OnAccountRegistration(*this, Account);
}

void TDMHalvionReceiver::PurgeAccountFromRecycleBin(foundation::TStream* MACAddress,
                                                    TAccountRegistrationType RegistrationType) {
  try {
    if (!MACAddress) return;
    uint8_t bytes[6];
    // The stream may have been read before, so it is rewound. Fewer than six bytes cannot name an
    // account, and the call ends without effect.
    MACAddress->SetPosition(0);
    if (MACAddress->Read(bytes, 6) != 6) return;
    // Address and registration type are both needed to pick the account, since the list is keyed
    // on the pair.
    THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(MACOf(bytes), RegistrationType);
    if (!account) return;
    // Goes before the list entry because it needs the account's GUID and item id. If it throws,
    // the loop below is not reached and the account stays listed.
    DeletePanel(*account);
    THVXReceiverAccountList& list = *FHVXReceiverAccountList;
    // Delete wants an index, so the entry is found again by its pointer. The loop ends right
    // there, as the account is gone.
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i) == account) {
        list.Delete(i);
        break;
      }
  } catch (const std::exception& e) {
    // The account stays in the recycle bin with its row and panel data.
    LogAccountError(std::string("purge failed: ") + e.what());
  } catch (...) {
    LogAccountError("purge failed");
  }
}

int32_t TDMHalvionReceiver::DeletePanel(THVXReceiverAccount& Account) {
  const std::string tableName = PanelEventTableName(Account.AccountGUID);
  const bool hasPanel = !platform::IsNullGuid(Account.AccountGUID);
  // The panel's event table is closed before the purge works on it. An account with a null GUID
  // has no such table, and its name, though built above, goes unused.
  if (hasPanel && Slots.ClosePanelEventTable) Slots.ClosePanelEventTable(*this, tableName);
  AccountTable().PurgeAccount(Account, hasPanel);
  if (SiteManager) SiteManager->DeletePanelFromSite(Account.ItemID);
  if (hasPanel && FReceiverDatabase) {
    // With an error code, remove does not throw when the file is missing or locked. The purge is
    // already done by then and must not be reported as failed over a leftover file.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FReceiverDatabase->FileName()).parent_path();
    std::filesystem::remove(folder / (tableName + ".nx1"), error);
  }
  return 1;
}

// ---- The operator's view of new accounts ---------------------------------------------------

int32_t TDMHalvionReceiver::GetLastAccountItemID() { return AccountTable().GetLastAccountItemID(CurrentOperatorID()); }

void TDMHalvionReceiver::UpdateDBAccountAccess() { AccountTable().UpdateAccountAccess(CurrentOperatorID(), OperatorClock()); }

int32_t TDMHalvionReceiver::GetHigherAccountCount(int32_t ItemID) { return AccountTable().GetHigherAccountCount(ItemID); }

// ---- Driver services -------------------------------------------------------------------------

bool TDMHalvionReceiver::DoInitAccountUpdate(THVXReceiverAccount* Account) {
  // True means that the driver was called, not that the update succeeded: what the call returns is
  // not looked at. False covers a null account, a driver without the function and an account that
  // does not fill the record.
  if (!Account || !FDriver.InitAccountUpdate) return false;
  TRegisteredAccountEx record;
  if (Account->SaveAsStructure(record) != 0) return false;
  FDriver.InitAccountUpdate(&record.RegisteredAccount, Account->AccountProfile);
  std::memset(record.AccountKey, 0, sizeof record.AccountKey);
  return true;
}

void TDMHalvionReceiver::RequestSignalStrengthUpdate() {
  // Just asks; no value is returned from here.
  if (FDriver.GetGPRSSignalStrength) FDriver.GetGPRSSignalStrength();
}

HRESULT TDMHalvionReceiver::SendSMSMessage(const std::string& PhoneNumber, const std::string& Text) {
  // Blanks count as empty for this test, but the number and the text are sent as given, not
  // trimmed.
  if (foundation::TrimBlanks(PhoneNumber).empty() || foundation::TrimBlanks(Text).empty() || !FDriver.SendSMSString)
    return kAccountsFailed;
  // Both strings must live until the driver returns, because the record below holds pointers into
  // them.
  const std::u16string phone = platform::Utf8ToUtf16(PhoneNumber);
  const std::u16string text = platform::Utf8ToUtf16(Text);
  // Lengths are in UTF-16 units, not in bytes of the original: an e with an acute accent is two
  // bytes in UTF-8 but counts 1 here.
  TSMSStringRecord record{phone.data(), static_cast<int32_t>(phone.size()), text.data(),
                          static_cast<int32_t>(text.size())};
  return FDriver.SendSMSString(&record);
}

// ---- Driver messages -------------------------------------------------------------------------

void TDMHalvionReceiver::AccountMessage(const TDMMessage& Msg) {
  // The message itself tells IP from SMS for registrations and polls. An update carries no such
  // hint, so AccountUpdate takes the type from the driver's record.
  switch (Msg.message) {
    case WM_AccountRegistration: AccountRegistration(Msg, tartIP); break;
    case WM_AccountRegistrationSMS: AccountRegistration(Msg, tartSMS); break;
    case WM_AccountUpdate: AccountUpdate(Msg); break;
    case WM_AccountLink: AccountPoll(Msg, tartIP); break;
    case WM_AccountLinkSMS: AccountPoll(Msg, tartSMS); break;
    default: break;
  }
}

// Brings a registered module into the list. A known one, found by address and type, is refilled in
// place; an unknown one becomes a new account. The message gives the id and the result, and the
// rest comes from the driver's record.
void TDMHalvionReceiver::AccountRegistration(const TDMMessage& Msg, TAccountRegistrationType Type) {
  const int32_t id = static_cast<int32_t>(Msg.wParam);
  TRegisteredAccountInfo record;
  // Without the driver's record there is nothing to make an account from.
  if (!ReadDriverRecord(FDriver, id, record)) return;
  const int32_t result = static_cast<int32_t>(Msg.lParam);
  if (!IsRegistrationResult(result)) return;

  std::lock_guard lock(ReceiverListsLock);
  THVXReceiverProfileList& profiles = *FHVXReceiverProfileList;
  // Looked up by address and not by id, so a module that registers again under a new id finds its
  // old entry.
  THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(MACOf(record.MACAddress), Type);
  // A module already registered over the other road (IP or SMS) is left as it is.
  const TAccountRegistrationType other = Type == tartIP ? tartSMS : tartIP;
  if (!account && FHVXReceiverAccountList->GetAccount(MACOf(record.MACAddress), other)) return;
  bool first = false;
  if (account) {
    if (account->AccountRegistrationType() != Type) return;
    const uint8_t oldProfile = account->AccountProfile;
    // Refilling may change the profile, so the old one is counted down first and the new one up
    // afterwards. A move from profile 2 to 5 takes one from 2 and adds one to 5; an unchanged
    // profile comes out even.
    profiles.UpdateProfileAccountsCount(oldProfile, kProfileCountDown);
    try {
      if (account->AccountID() != record.AccountID) {
        // The id is cleared in the recycle bin before this account's row takes it, so that two
        // accounts do not end up with one id.
        FreeAccountID(record.AccountID, account);
        UpdateAccountIDToDB(account, record.AccountID);
      }
      if (account->FillFromStructure(record) != 0) throw std::runtime_error("the driver's record does not fill");
    } catch (...) {
      // The account is unchanged: so is its profile's count.
      profiles.UpdateProfileAccountsCount(oldProfile, kProfileCountUp);
      throw;
    }
    // Asked after the refill, because the group must be that of the number the record now gives.
    first = !FHVXReceiverAccountGroupList->GetAccountGroup(&account->AccountNo());
    account->AccountStatus = tasActive;
    account->AccountRegistrationDate = platform::Now();
    account->AccountLastPollingTime = account->AccountRegistrationDate;
    profiles.UpdateProfileAccountsCount(account->AccountProfile, kProfileCountUp);
    // Saved once status, dates and profile are final, and ahead of the event, so a handler finds
    // the row up to date.
    SaveAccountToDB(account);
    if (Events.OnAccountUpdate) Events.OnAccountUpdate(*this, account);
  } else {
    auto created = std::make_unique<THVXReceiverAccount>();
    if (created->FillFromStructure(record) != 0) return;
    // Asked before the account joins the list; later the account itself could make its number look
    // taken.
    first = !FHVXReceiverAccountGroupList->GetAccountGroup(&created->AccountNo());
    created->AccountStatus = tasActive;
    created->AccountRegistrationDate = platform::Now();
    created->AccountLastPollingTime = created->AccountRegistrationDate;
    // Needs the filled record, as the default depends on the module's product.
    created->SetPanelIPPassword(DefaultPanelIPPasswordForModule(ModuleProductID(*created)));
    // A plain pointer for the steps below: created is moved into the list, but the object stays
    // where it is, so the pointer holds.
    account = created.get();
    try {
      // The new account is not in the list yet, so there is nobody to except.
      FreeAccountID(account->AccountID(), nullptr);
      SaveAccountToDB(account);
    } catch (const std::exception& e) {
      // Listed all the same; its row is written at its next poll or update.
      LogAccountError(std::string("a registered account's row is not written: ") + e.what());
    }
    FHVXReceiverAccountList->Add(std::move(created));
    if (Events.OnAccountRegistration) Events.OnAccountRegistration(*this, account);
    profiles.UpdateProfileAccountsCount(account->AccountProfile, kProfileCountUp);
  }
  if (result == kRegistrationCompleted) {
    if (first) {
      // The operator is given as -1, since a driver message and not an operator brings these
      // events.
      InsertAccountEvent(kEventFirstAccountOfNumber, -1, *account);
      InsertAccountEvent(kEventAccountRegistered, -1, *account);
    }
    // Asked for after a completed registration, not after an import. It runs while the list lock
    // is held, and preparing the backup takes that lock again.
    if (Slots.PrepareAutoAccountsBackup) Slots.PrepareAutoAccountsBackup(*this);
  } else if (result == S_HVNET_ACCOUNT_IMPORTED) {
    InsertAccountEvent(kEventAccountImported, -1, *account);
  }
}

void TDMHalvionReceiver::AccountUpdate(const TDMMessage& Msg) {
  std::lock_guard lock(ReceiverListsLock);
  // A negative value is the driver's failure code for the update; the account then stays as it
  // was.
  if (static_cast<int32_t>(Msg.lParam) < 0) return;
  const int32_t id = static_cast<int32_t>(Msg.wParam);
  TRegisteredAccountInfo record;
  if (!ReadDriverRecord(FDriver, id, record)) return;
  THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(
      MACOf(record.MACAddress), static_cast<TAccountRegistrationType>(record.RegistrationType));
  // An update does not create accounts: a module that is not listed is passed over.
  if (!account) return;
  THVXReceiverProfileList& profiles = *FHVXReceiverProfileList;
  const uint8_t oldProfile = account->AccountProfile;
  // The same down and up as in AccountRegistration, undone in the catch when the record does not
  // fill.
  profiles.UpdateProfileAccountsCount(oldProfile, kProfileCountDown);
  try {
    if (account->FillFromStructure(record) != 0) throw std::runtime_error("the driver's record does not fill");
  } catch (...) {
    profiles.UpdateProfileAccountsCount(oldProfile, kProfileCountUp);
    throw;
  }
  account->UpdateFromStructure(record);
  account->AccountStatus = tasActive;
  account->AccountLastPollingTime = platform::Now();
  profiles.UpdateProfileAccountsCount(account->AccountProfile, kProfileCountUp);
  SaveAccountToDB(account);
  if (Events.OnAccountUpdate) Events.OnAccountUpdate(*this, account);
}

// The light counterpart of AccountUpdate: no refill, no change of profile count and no full save.
// The account takes the record's changing values and its status is written. Modules that are not
// listed are passed over.
void TDMHalvionReceiver::AccountPoll(const TDMMessage& Msg, TAccountRegistrationType Type) {
  std::lock_guard lock(ReceiverListsLock);
  const int32_t id = static_cast<int32_t>(Msg.wParam);
  TRegisteredAccountInfo record;
  if (!ReadDriverRecord(FDriver, id, record)) return;
  THVXReceiverAccount* account = FHVXReceiverAccountList->GetAccount(MACOf(record.MACAddress), Type);
  if (!account) return;
  account->UpdateFromStructure(record);
  // Active first, so that the row holds this poll's status with its time.
  SetAccountStatus(tasActive, account);
  UpdateAccountStatusToDB(account);
}

}  // namespace receiver
