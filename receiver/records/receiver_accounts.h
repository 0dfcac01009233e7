// Receiver accounts: one per panel communication module registered with the driver. The
// driver hands accounts over as fixed records (driver/exports/nrx840_defs.h); the program
// keeps them as THVXReceiverAccount objects, writes them to backups as object streams and
// groups the accounts that share an account number for the operator's view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/records/receiver_types.h"
#include "driver/exports/nrx840_defs.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "receiver/records/first_match_index.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

enum TPanelSecurityGroup : uint8_t {
  pgLowSecurity = 0,
  pgMediumSecurity = 1,
  pgHighSecurity = 2,
};

// ---- Panel IP password of new accounts ----------------------------------------------------

// The installation's panel IP passwords, set by the program from its settings ("PanelIPPassword"
// and "PanelIPPassword2") before accounts are made. Empty until then: no password is built
// into the program.
void SetDefaultPanelIPPasswords(const std::string& Password, const std::string& Password2);
// The first of the two: what a new account starts with.
std::string DefaultPanelIPPassword();
// The one for a module: the second for the module product ids 75, 120, 121 and 45397,
// else the first.
std::string DefaultPanelIPPasswordForModule(uint16_t ModuleProductId);

// ---- Account ---------------------------------------------------------------------------------

class THVXReceiverAccount;

// The lists that index accounts by MAC address, registration type, id and number: told after
// any of these may have changed (a setter, Assign, FillFromStructure, a stream read) and when
// the account is freed.
class TAccountKeyObserver {
 public:
  virtual void AccountKeysChanged(THVXReceiverAccount& Account) = 0;
  virtual void AccountDestroyed(THVXReceiverAccount& Account) = 0;

 protected:
  ~TAccountKeyObserver() = default;
};

// The keys an account list has filed an account under (kept in the account, for its list).
struct TAccountListKeys {
  uint64_t Place = 0;   // its place in the list's order
  int32_t ID = 0;
  bool HasMAC = false;  // a MAC stream of at least 6 bytes
  uint64_t MACKey = 0;  // the 6 bytes and the registration type
  std::string Number;   // the first 4 characters of the number text
  bool operator==(const TAccountListKeys&) const = default;
};

class THVXReceiverAccount : public THVXReceiverObject {
  NX_CLASS(THVXReceiverAccount, THVXReceiverObject)
 public:
  // Asked before UseCallBack changes; may change the value.
  using TUseCallBackChanged = std::function<void(THVXReceiverAccount* Sender, bool& Value)>;

  THVXReceiverAccount();
  ~THVXReceiverAccount() override;

  int32_t ItemID = 0;
  uint8_t AccountProfile = 0;
  uint8_t AccountProtocol = 0;
  std::string AccountPanelVersion;   // e.g. "4.15"
  std::string AccountModuleVersion;
  uint16_t AccountLastIPPort = 0;
  platform::DateTime AccountLastPollingTime = 0;
  TAccountStatus AccountStatus = tasUnknown;
  platform::DateTime AccountRegistrationDate = 0;  // the moment of creation
  platform::DateTime AccountDeletionDate = 0;
  bool SelectedForPurgeorRestore = false;
  uint32_t PanelVersion = 0;
  uint32_t PanelRevision = 0;
  platform::Guid AccountGUID;
  TUseCallBackChanged OnUseCallBackChanged;
  uint8_t AccountModuleProperty = 0;  // 1: a module that does not report
  uint16_t AccountLastSequenceNo = 65535;
  uint16_t AccountLastEventNo = 0;

  // The keys the lists find accounts by. Their setters mark nothing; they tell the lists that
  // hold the account.
  int32_t AccountID() const { return FAccountID; }
  void SetAccountID(int32_t Value);
  TAccountRegistrationType AccountRegistrationType() const { return FAccountRegistrationType; }
  void SetAccountRegistrationType(TAccountRegistrationType Value);
  // AccountNoStreamToStr of the account number.
  std::string AccountNoText() const;

  // Setters that mark the account changed when the value differs.
  const std::string& AccountLastPhoneNumber() const { return FAccountLastPhoneNumber; }
  void SetAccountLastPhoneNumber(const std::string& Value);
  bool PanelControlEnabled() const { return FPanelControlEnabled; }
  void SetPanelControlEnabled(bool Value);
  TPanelSecurityGroup PanelSecurityLevel() const { return FPanelSecurityLevel; }
  void SetPanelSecurityLevel(TPanelSecurityGroup Value);
  const std::string& PanelUserCode() const { return FPanelUserCode; }  // 8-bit text
  void SetPanelUserCode(const std::string& Value);
  uint16_t PanelIPPort() const { return FPanelIPPort; }
  void SetPanelIPPort(uint16_t Value);
  const std::string& PanelIPPassword() const { return FPanelIPPassword; }  // 8-bit text
  void SetPanelIPPassword(const std::string& Value);
  bool UseCallBack() const { return FUseCallBack; }
  // OnUseCallBackChanged first (it may change the value), then the change rule.
  void SetUseCallBack(bool Value);
  int32_t LanguageID() const { return FLanguageID; }
  void SetLanguageID(int32_t Value);
  const std::string& AccountLabel() const { return FAccountLabel; }
  void SetAccountLabel(const std::string& Value);
  bool LogToFile() const { return FLogToFile; }
  void SetLogToFile(bool Value);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  // The eight streams; the setters copy the source (null ignored) and mark nothing. The MAC
  // address and the number are keys: read-only here, changed only through their setters.
  const foundation::TMemoryStream& AccountMACAddress() const { return FMAC; }  // 6 bytes
  void SetAccountMACAddress(foundation::TStream* V);
  const foundation::TMemoryStream& AccountNo() const { return FAccountNo; }    // 4 bytes
  void SetAccountNo(foundation::TStream* V);
  foundation::TMemoryStream& AccountKey() { return FKey; }                // 32 bytes
  const foundation::TMemoryStream& AccountKey() const { return FKey; }
  void SetAccountKey(foundation::TStream* V) { SetStreamProperty(FKey, V); }
  foundation::TMemoryStream& AccountModuleInfo() { return FModuleInfo; }  // 16 bytes of text
  const foundation::TMemoryStream& AccountModuleInfo() const { return FModuleInfo; }
  void SetAccountModuleInfo(foundation::TStream* V) { SetStreamProperty(FModuleInfo, V); }
  foundation::TMemoryStream& AccountPanelInfo() { return FPanelInfo; }    // 16 bytes of text
  const foundation::TMemoryStream& AccountPanelInfo() const { return FPanelInfo; }
  void SetAccountPanelInfo(foundation::TStream* V) { SetStreamProperty(FPanelInfo, V); }
  foundation::TMemoryStream& AccountLastIPAddress() { return FLastIP; }   // 4 bytes
  const foundation::TMemoryStream& AccountLastIPAddress() const { return FLastIP; }
  void SetAccountLastIPAddress(foundation::TStream* V) { SetStreamProperty(FLastIP, V); }
  foundation::TMemoryStream& AccountPanelSerialNo() { return FPanelSerial; }  // 4 bytes
  const foundation::TMemoryStream& AccountPanelSerialNo() const { return FPanelSerial; }
  void SetAccountPanelSerialNo(foundation::TStream* V) { SetStreamProperty(FPanelSerial, V); }
  foundation::TMemoryStream& AccountModuleSerialNo() { return FModuleSerial; }  // 4 bytes
  const foundation::TMemoryStream& AccountModuleSerialNo() const { return FModuleSerial; }
  void SetAccountModuleSerialNo(foundation::TStream* V) { SetStreamProperty(FModuleSerial, V); }

  // Every field, the streams by content, the callback and Changed; another class is ignored.
  void Assign(const netmsg::TPersistent& Source) override;

  // A new account from the driver's record. Returns 0; a stream error passes on.
  HRESULT FillFromStructure(const TRegisteredAccountInfo& Record);
  // After a poll or an update: versions, address or phone number, poll time, sequence and
  // event numbers. Returns 0.
  HRESULT UpdateFromStructure(const TRegisteredAccountInfo& Record);
  // The driver's record of the account (zero-filled first). Returns 0.
  HRESULT SaveAsStructure(TRegisteredAccountEx& Record) const;

  // Properties, then eight blocks: MAC, number, key, module, panel, last IP, panel serial,
  // module serial. Streams written before the serial numbers existed end after six.
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  friend class THVXReceiverAccountList;
  friend class THVXReceiverAccountGroupList;

  void TakePhoneNumber(const TRegisteredAccountInfo& Record);
  void TakeVersions(const TRegisteredAccountInfo& Record);
  void KeysChanged();
  template <class Change>
  void ChangingKeys(Change change);
  void AssignFields(const THVXReceiverAccount& Source);
  void FillFields(const TRegisteredAccountInfo& Record);
  void ReadFields(netmsg::TPSReader& Reader);
  void AddKeyObserver(TAccountKeyObserver* Observer);
  void RemoveKeyObserver(TAccountKeyObserver* Observer);

  int32_t FAccountID = 0;
  TAccountRegistrationType FAccountRegistrationType = tartUnknown;
  // Not copied by Assign: the owning list (and the keys it filed the account under) and the
  // other lists that search the account (group lists).
  TAccountKeyObserver* FOwnerList = nullptr;
  TAccountListKeys FListKeys;
  std::vector<TAccountKeyObserver*> FKeyObservers;
  std::string FAccountLastPhoneNumber;
  bool FPanelControlEnabled = false;
  TPanelSecurityGroup FPanelSecurityLevel = pgLowSecurity;
  std::string FPanelUserCode;
  uint16_t FPanelIPPort = 10000;
  std::string FPanelIPPassword;
  bool FUseCallBack = false;
  int32_t FLanguageID = 0;
  std::string FAccountLabel;
  bool FLogToFile = true;
  bool FChanged = false;
  foundation::TMemoryStream FMAC, FAccountNo, FKey, FModuleInfo, FPanelInfo, FLastIP,
      FPanelSerial, FModuleSerial;
};

// "<version in decimal>.<revision as two upper-case hex digits>": 4 and 0x15 give "4.15".
std::string VersionText(uint8_t Version, uint8_t Revision);

// The searches below give the first matching account in list order, as a walk through the
// list would, from indexes the list keeps current: the accounts tell it of every change of
// their keys.
class THVXReceiverAccountList : public THVXReceiverObjectList<THVXReceiverAccount>,
                                private TAccountKeyObserver {
 public:
  THVXReceiverAccountList() = default;
  ~THVXReceiverAccountList() override;

  // Matches by AccountID.
  HRESULT Update(const THVXReceiverAccountList* Source);
  // The first account whose first 6 MAC bytes and registration type equal the given ones;
  // null when none. An account whose MAC stream is shorter than 6 bytes is skipped, so that
  // one damaged account does not stop every event from finding its own.
  THVXReceiverAccount* GetAccount(const TMACAddress& MAC, TAccountRegistrationType Type) const;
  THVXReceiverAccount* GetAccount(int32_t AccountID) const;
  // The first account whose number text (the first 4 characters of AccountNoText) equals
  // NumberText and that Accept accepts (every one without Accept); null when none.
  THVXReceiverAccount* GetAccountByNumber(
      const std::string& NumberText,
      const std::function<bool(const THVXReceiverAccount&)>& Accept = {}) const;
  // Accounts not in the recycle bin.
  int GetActiveAccounts() const;

 protected:
  void ItemAdded(THVXReceiverAccount& Item) override;
  void ItemRemoving(THVXReceiverAccount& Item) override;
  void ItemsReordered() override;

 private:
  void AccountKeysChanged(THVXReceiverAccount& Account) override;
  void AccountDestroyed(THVXReceiverAccount& Account) override;
  static TAccountListKeys KeysOf(const THVXReceiverAccount& Account, uint64_t Place);
  void Index(THVXReceiverAccount& Account, TAccountListKeys Keys);
  void Unindex(THVXReceiverAccount& Account);

  TFirstMatchIndex<int32_t, uint64_t, THVXReceiverAccount*> FByID;
  TFirstMatchIndex<uint64_t, uint64_t, THVXReceiverAccount*> FByMAC;
  TFirstMatchIndex<std::string, uint64_t, THVXReceiverAccount*> FByNumber;
  uint64_t FNextPlace = 0;
};

// ---- Account groups ------------------------------------------------------------------------

// The accounts that share one account number. Its list does not own the accounts.
class THVXReceiverAccountGroupList;

class THVXReceiverAccountGroup : public THVXReceiverObject {
  NX_CLASS(THVXReceiverAccountGroup, THVXReceiverObject)
 public:
  // The number and the account list change only through the setters below, which keep the
  // owning group list's index current.
  const foundation::TMemoryStream& AccountNo() const { return FAccountNo; }
  void SetAccountNo(foundation::TStream* V);
  foundation::TMemoryStream& PanelSerialNo() { return FPanelSerialNo; }
  const foundation::TMemoryStream& PanelSerialNo() const { return FPanelSerialNo; }
  void SetPanelSerialNo(foundation::TStream* V) { SetStreamProperty(FPanelSerialNo, V); }
  const std::string& AccountLabel() const { return FAccountLabel; }
  void SetAccountLabel(const std::string& Value) { FAccountLabel = Value; }
  const std::vector<THVXReceiverAccount*>& AccountList() const { return FAccountList; }
  // Null ignored; otherwise the list becomes a copy of the source's pointers.
  void SetAccountList(const std::vector<THVXReceiverAccount*>* Source);
  bool Changed() const { return false; }

  void Assign(const netmsg::TPersistent& Source) override;
  // False for null; else whether the numbers read the same as text.
  bool CompareAccount(const foundation::TMemoryStream* AccountNumber) const;
  THVXReceiverAccount* GetAccount(int32_t AccountID) const;
  // False for null; else removes its first occurrence and returns true.
  bool RemoveAccount(const THVXReceiverAccount* Account);

 private:
  friend class THVXReceiverAccountGroupList;
  void Append(THVXReceiverAccount* Account);

  foundation::TMemoryStream FAccountNo, FPanelSerialNo;
  std::string FAccountLabel;
  std::vector<THVXReceiverAccount*> FAccountList;
  // Beside FAccountList: each entry's place in the group's order, for the owner's index.
  std::vector<uint64_t> FPlaces;
  uint64_t FNextPlace = 0;
  // Set by the owning group list: where it filed the group.
  THVXReceiverAccountGroupList* FOwner = nullptr;
  uint64_t FPlace = 0;
  std::string FNumberText;
};

// Groups by number text and accounts by id are found through indexes that give the first
// match in list order (groups in the list's order, accounts in their group's order).
class THVXReceiverAccountGroupList : public THVXReceiverObjectList<THVXReceiverAccountGroup>,
                                     private TAccountKeyObserver {
 public:
  THVXReceiverAccountGroupList() = default;
  ~THVXReceiverAccountGroupList() override;

  // Moves the account into the group of its number (made when missing); null for null.
  THVXReceiverAccountGroup* AddAccount(THVXReceiverAccount* Account);
  THVXReceiverAccountGroup* UpdateAccount(THVXReceiverAccount* Account) { return AddAccount(Account); }
  // Accounts left in the group that held it (an emptied group is deleted); 0 when none did.
  int RemoveAccount(int32_t AccountID);
  THVXReceiverAccount* GetAccount(int32_t AccountID) const;
  THVXReceiverAccountGroup* AddAccountGroup(const foundation::TMemoryStream* AccountNumber);
  THVXReceiverAccountGroup* GetAccountGroup(const foundation::TMemoryStream* AccountNumber) const;
  int GetAccountCount(const foundation::TMemoryStream* AccountNumber) const;

 protected:
  void ItemAdded(THVXReceiverAccountGroup& Item) override;
  void ItemRemoving(THVXReceiverAccountGroup& Item) override;
  void ItemsReordered() override;

 private:
  friend class THVXReceiverAccountGroup;
  using TMemberPlace = std::pair<uint64_t, uint64_t>;  // the group's place, the place in it
  struct TMember {
    THVXReceiverAccountGroup* Group;
    THVXReceiverAccount* Account;
  };
  struct TWatched {
    int32_t ID = 0;   // the id the account's memberships are indexed under
    int Members = 0;  // its entries in the groups
  };
  void AccountKeysChanged(THVXReceiverAccount& Account) override;
  void AccountDestroyed(THVXReceiverAccount& Account) override;
  // Told by a group of this list.
  void GroupNumberChanging(THVXReceiverAccountGroup& Group);
  void GroupNumberChanged(THVXReceiverAccountGroup& Group);
  void MemberAdded(THVXReceiverAccountGroup& Group, size_t Index);
  void MemberRemoving(THVXReceiverAccountGroup& Group, size_t Index);
  void IndexGroup(THVXReceiverAccountGroup& Group, uint64_t Place);
  void UnindexGroup(THVXReceiverAccountGroup& Group);
  // RemoveAccount of the group's first member with the id; the group is deleted when emptied.
  int RemoveFromGroup(THVXReceiverAccountGroup* Group, THVXReceiverAccount* Account);

  TFirstMatchIndex<std::string, uint64_t, THVXReceiverAccountGroup*> FGroupsByNumber;
  TFirstMatchIndex<int32_t, TMemberPlace, TMember> FMembersByID;
  std::unordered_map<THVXReceiverAccount*, TWatched> FWatched;
  uint64_t FNextPlace = 0;
};

// Registers the account, group, event, profile and operator classes with the class registry
// (once), so that SplitObjectStreams reads their streams whole. Backup readers call it first.
void RegisterReceiverRecordClasses();

}  // namespace receiver

namespace netmsg {
NX_ENUM_NAMES(receiver::TAccountStatus, "tasUnknown", "tasActive", "tasNotResponding",
              "tasSMSRegistration", "tasDeleted", "tasUpdating", "tasProfileError");
NX_ENUM_NAMES(TAccountRegistrationType, "tartUnknown", "tartIP", "tartSMS");
NX_ENUM_NAMES(receiver::TPanelSecurityGroup, "pgLowSecurity", "pgMediumSecurity",
              "pgHighSecurity");
}  // namespace netmsg
