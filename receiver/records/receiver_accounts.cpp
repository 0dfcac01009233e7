#include "receiver/records/receiver_accounts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/records/account_text.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_operators.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

NX_DEFINE_CLASS(THVXReceiverAccount, NX_PROP(ItemID), NX_PROP(AccountID), NX_PROP(AccountProfile),
                NX_PROP(AccountProtocol), NX_PROP_UTF8(AccountPanelVersion),
                NX_PROP_UTF8(AccountModuleVersion), NX_PROP(AccountLastIPPort),
                ::netmsg::MakeUtf8Prop<&Self::FAccountLastPhoneNumber>("AccountLastPhoneNumber"),
                NX_PROP(AccountLastPollingTime), NX_PROP(AccountStatus),
                NX_PROP(AccountRegistrationType), NX_PROP(AccountRegistrationDate),
                NX_PROP(AccountDeletionDate), NX_PROP(SelectedForPurgeorRestore),
                NX_PROP(PanelVersion), NX_PROP(PanelRevision),
                NX_PROP_AS("PanelControlEnabled", FPanelControlEnabled),
                NX_PROP_AS("PanelSecurityLevel", FPanelSecurityLevel),
                NX_PROP_AS("PanelUserCode", FPanelUserCode), NX_PROP_AS("PanelIPPort", FPanelIPPort),
                NX_PROP_AS("PanelIPPassword", FPanelIPPassword),
                NX_PROP_AS("UseCallBack", FUseCallBack), NX_PROP_AS("Changed", FChanged),
                NX_PROP_AS("LanguageID", FLanguageID),
                ::netmsg::MakeUtf8Prop<&Self::FAccountLabel>("AccountLabel"),
                NX_PROP(AccountModuleProperty), NX_PROP(AccountLastSequenceNo),
                NX_PROP(AccountLastEventNo), NX_PROP_AS("LogToFile", FLogToFile))
NX_DEFINE_CLASS(THVXReceiverAccountGroup)

namespace {

std::mutex gPasswordsLock;
std::string gPanelIPPassword;
std::string gPanelIPPassword2;

// The stream's bytes from its start into `out` (up to `count`; the rest stays as it is),
// position 0 afterwards.
void ReadFromStart(const foundation::TMemoryStream& stream, uint8_t* out, size_t count) {
  const size_t n = std::min(count, static_cast<size_t>(stream.Size()));
  if (n > 0) std::memcpy(out, stream.Memory(), n);
}

void Replace(foundation::TMemoryStream& stream, const uint8_t* bytes, size_t count) {
  stream.Clear();
  stream.WriteBuffer(bytes, static_cast<int64_t>(count));
  stream.SetPosition(0);
}

void CopyStream(foundation::TMemoryStream& target, const foundation::TMemoryStream& source) {
  Replace(target, source.Memory(), static_cast<size_t>(source.Size()));
}

}  // namespace

void SetDefaultPanelIPPasswords(const std::string& Password, const std::string& Password2) {
  std::lock_guard lock(gPasswordsLock);
  gPanelIPPassword = Password;
  gPanelIPPassword2 = Password2;
}

std::string DefaultPanelIPPassword() {
  std::lock_guard lock(gPasswordsLock);
  return gPanelIPPassword;
}

std::string DefaultPanelIPPasswordForModule(uint16_t ModuleProductId) {
  std::lock_guard lock(gPasswordsLock);
  switch (ModuleProductId) {
    case 75:
    case 120:
    case 121:
    case 45397:
      return gPanelIPPassword2;
    default:
      return gPanelIPPassword;
  }
}

std::string VersionText(uint8_t Version, uint8_t Revision) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02X", static_cast<unsigned>(Version),
                static_cast<unsigned>(Revision));
  return text;
}

// ---- THVXReceiverAccount ----------------------------------------------------------------------

THVXReceiverAccount::THVXReceiverAccount()
    : AccountRegistrationDate(platform::Now()), FPanelIPPassword(DefaultPanelIPPassword()) {}

void THVXReceiverAccount::SetAccountLastPhoneNumber(const std::string& Value) {
  SetMarked(FAccountLastPhoneNumber, Value, FChanged);
}
void THVXReceiverAccount::SetPanelControlEnabled(bool Value) { SetMarked(FPanelControlEnabled, Value, FChanged); }
void THVXReceiverAccount::SetPanelSecurityLevel(TPanelSecurityGroup Value) {
  SetMarked(FPanelSecurityLevel, Value, FChanged);
}
void THVXReceiverAccount::SetPanelUserCode(const std::string& Value) { SetMarked(FPanelUserCode, Value, FChanged); }
void THVXReceiverAccount::SetPanelIPPort(uint16_t Value) { SetMarked(FPanelIPPort, Value, FChanged); }
void THVXReceiverAccount::SetPanelIPPassword(const std::string& Value) {
  SetMarked(FPanelIPPassword, Value, FChanged);
}
void THVXReceiverAccount::SetUseCallBack(bool Value) {
  if (OnUseCallBackChanged) OnUseCallBackChanged(this, Value);
  SetMarked(FUseCallBack, Value, FChanged);
}
void THVXReceiverAccount::SetLanguageID(int32_t Value) { SetMarked(FLanguageID, Value, FChanged); }
void THVXReceiverAccount::SetAccountLabel(const std::string& Value) { SetMarked(FAccountLabel, Value, FChanged); }
void THVXReceiverAccount::SetLogToFile(bool Value) { SetMarked(FLogToFile, Value, FChanged); }

void THVXReceiverAccount::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<THVXReceiverAccount>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverAccount&>(Source);
  ItemID = s.ItemID;
  AccountID = s.AccountID;
  AccountProfile = s.AccountProfile;
  AccountProtocol = s.AccountProtocol;
  AccountPanelVersion = s.AccountPanelVersion;
  AccountModuleVersion = s.AccountModuleVersion;
  AccountLastIPPort = s.AccountLastIPPort;
  AccountLastPollingTime = s.AccountLastPollingTime;
  AccountStatus = s.AccountStatus;
  AccountRegistrationType = s.AccountRegistrationType;
  AccountRegistrationDate = s.AccountRegistrationDate;
  AccountDeletionDate = s.AccountDeletionDate;
  SelectedForPurgeorRestore = s.SelectedForPurgeorRestore;
  PanelVersion = s.PanelVersion;
  PanelRevision = s.PanelRevision;
  AccountGUID = s.AccountGUID;
  OnUseCallBackChanged = s.OnUseCallBackChanged;
  AccountModuleProperty = s.AccountModuleProperty;
  AccountLastSequenceNo = s.AccountLastSequenceNo;
  AccountLastEventNo = s.AccountLastEventNo;
  FAccountLastPhoneNumber = s.FAccountLastPhoneNumber;
  FPanelControlEnabled = s.FPanelControlEnabled;
  FPanelSecurityLevel = s.FPanelSecurityLevel;
  FPanelUserCode = s.FPanelUserCode;
  FPanelIPPort = s.FPanelIPPort;
  FPanelIPPassword = s.FPanelIPPassword;
  FUseCallBack = s.FUseCallBack;
  FLanguageID = s.FLanguageID;
  FAccountLabel = s.FAccountLabel;
  FLogToFile = s.FLogToFile;
  FChanged = s.FChanged;
  CopyStream(FMAC, s.FMAC);
  CopyStream(FAccountNo, s.FAccountNo);
  CopyStream(FKey, s.FKey);
  CopyStream(FModuleInfo, s.FModuleInfo);
  CopyStream(FPanelInfo, s.FPanelInfo);
  CopyStream(FLastIP, s.FLastIP);
  CopyStream(FPanelSerial, s.FPanelSerial);
  CopyStream(FModuleSerial, s.FModuleSerial);
}

void THVXReceiverAccount::TakePhoneNumber(const TRegisteredAccountInfo& Record) {
  std::string phone;
  for (uint8_t c : Record.LastPhoneNumber)
    if (c >= '+' && c <= 'z') phone.push_back(static_cast<char>(c));
  SetAccountLastPhoneNumber(phone);
}

void THVXReceiverAccount::TakeVersions(const TRegisteredAccountInfo& Record) {
  PanelVersion = Record.PanelVersion;
  PanelRevision = Record.PanelRevision;
  AccountPanelVersion = VersionText(Record.PanelVersion, Record.PanelRevision);
  AccountModuleVersion = VersionText(Record.ModuleVersion, Record.ModuleRevision);
}

HRESULT THVXReceiverAccount::FillFromStructure(const TRegisteredAccountInfo& Record) {
  AccountID = Record.AccountID;
  Replace(FMAC, Record.MACAddress, sizeof Record.MACAddress);
  Replace(FPanelSerial, Record.PanelSerialNo, sizeof Record.PanelSerialNo);
  Replace(FModuleSerial, Record.ModuleSerialNo, sizeof Record.ModuleSerialNo);
  Replace(FAccountNo, Record.AccountNo, sizeof Record.AccountNo);
  AccountProfile = Record.ProfileID;
  AccountModuleProperty = Record.ModuleProperty;
  AccountProtocol = Record.ProtocolID;
  Replace(FKey, Record.AccountKey, sizeof Record.AccountKey);
  Replace(FModuleInfo, Record.IPDevice, sizeof Record.IPDevice);
  Replace(FPanelInfo, Record.ControlPanel, sizeof Record.ControlPanel);
  TakeVersions(Record);
  if (Record.RegistrationType == tartSMS)
    TakePhoneNumber(Record);
  else
    Replace(FLastIP, Record.LastIPAddress, sizeof Record.LastIPAddress);
  AccountRegistrationType = static_cast<TAccountRegistrationType>(Record.RegistrationType);
  // The driver's seconds count, kept as the date number it is (the database stores it so).
  AccountLastPollingTime = Record.LastPollTime;
  AccountLastSequenceNo = Record.LastSequenceNo;
  AccountLastEventNo = Record.LastEventNo;
  return netmsg::S_OK;
}

HRESULT THVXReceiverAccount::UpdateFromStructure(const TRegisteredAccountInfo& Record) {
  TakeVersions(Record);
  if (AccountRegistrationType == tartSMS) {
    TakePhoneNumber(Record);
  } else {
    FLastIP.SetPosition(0);
    FLastIP.WriteBuffer(Record.LastIPAddress, sizeof Record.LastIPAddress);
    FLastIP.SetPosition(0);
  }
  AccountLastPollingTime = Record.LastPollTime;
  AccountLastSequenceNo = Record.LastSequenceNo;
  AccountLastEventNo = Record.LastEventNo;
  return netmsg::S_OK;
}

HRESULT THVXReceiverAccount::SaveAsStructure(TRegisteredAccountEx& Record) const {
  std::memset(&Record, 0, sizeof Record);
  TRegisteredAccount& r = Record.RegisteredAccount;
  r.AccountID = AccountID;
  ReadFromStart(FMAC, r.MACAddress, sizeof r.MACAddress);
  ReadFromStart(FAccountNo, r.AccountNo, sizeof r.AccountNo);
  ReadFromStart(FPanelSerial, r.PanelSerialNo, sizeof r.PanelSerialNo);
  ReadFromStart(FModuleSerial, r.ModuleSerialNo, sizeof r.ModuleSerialNo);
  r.ProfileID = AccountProfile;
  r.ModuleProperty = AccountModuleProperty;
  ReadFromStart(FKey, Record.AccountKey, sizeof Record.AccountKey);
  ReadFromStart(FModuleInfo, r.IPDevice, sizeof r.IPDevice);
  ReadFromStart(FPanelInfo, r.ControlPanel, sizeof r.ControlPanel);
  if (AccountRegistrationType == tartIP) ReadFromStart(FLastIP, r.LastIPAddress, sizeof r.LastIPAddress);
  return netmsg::S_OK;
}

void THVXReceiverAccount::Read_Data(netmsg::TPSReader& Reader) {
  THVXReceiverObject::Read_Data(Reader);
  ReadStreamBlock(Reader, FMAC);
  ReadStreamBlock(Reader, FAccountNo);
  ReadStreamBlock(Reader, FKey);
  ReadStreamBlock(Reader, FModuleInfo);
  ReadStreamBlock(Reader, FPanelInfo);
  ReadStreamBlock(Reader, FLastIP);
  if (Reader.BytesLeft() > 0) {
    const netmsg::TValueType next = Reader.NextValue();
    if (next == netmsg::TValueType::vaInt8 || next == netmsg::TValueType::vaInt16 ||
        next == netmsg::TValueType::vaInt32) {
      ReadStreamBlock(Reader, FPanelSerial);
      ReadStreamBlock(Reader, FModuleSerial);
    }
  }
}

void THVXReceiverAccount::Write_Data(netmsg::TPSWriter& Writer) const {
  THVXReceiverObject::Write_Data(Writer);
  WriteStreamBlock(Writer, FMAC);
  WriteStreamBlock(Writer, FAccountNo);
  WriteStreamBlock(Writer, FKey);
  WriteStreamBlock(Writer, FModuleInfo);
  WriteStreamBlock(Writer, FPanelInfo);
  WriteStreamBlock(Writer, FLastIP);
  WriteStreamBlock(Writer, FPanelSerial);
  WriteStreamBlock(Writer, FModuleSerial);
}

// ---- THVXReceiverAccountList ----------------------------------------------------------------

HRESULT THVXReceiverAccountList::Update(const THVXReceiverAccountList* Source) {
  return UpdateMatching(Source, [](const THVXReceiverAccount& a) { return a.AccountID; });
}

THVXReceiverAccount* THVXReceiverAccountList::GetAccount(const TMACAddress& MAC,
                                                          TAccountRegistrationType Type) const {
  uint8_t wanted[6];
  const uint16_t words[3] = {MAC.MAC_ADDRESS_1, MAC.MAC_ADDRESS_2, MAC.MAC_ADDRESS_3};
  for (int i = 0; i < 3; ++i) {
    wanted[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    wanted[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  for (int i = 0; i < Count(); ++i) {
    THVXReceiverAccount* account = GetItem(i);
    const foundation::TMemoryStream& mac = account->AccountMACAddress();
    if (mac.Size() < 6) continue;  // a damaged account matches nothing
    if (std::memcmp(mac.Memory(), wanted, 6) == 0 && account->AccountRegistrationType == Type)
      return account;
  }
  return nullptr;
}

THVXReceiverAccount* THVXReceiverAccountList::GetAccount(int32_t AccountID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->AccountID == AccountID) return GetItem(i);
  return nullptr;
}

int THVXReceiverAccountList::GetActiveAccounts() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->AccountStatus != tasDeleted) ++n;
  return n;
}

// ---- Groups -----------------------------------------------------------------------------------

void THVXReceiverAccountGroup::SetAccountList(const std::vector<THVXReceiverAccount*>* Source) {
  if (Source == nullptr || Source == &FAccountList) return;
  FAccountList = *Source;
}

void THVXReceiverAccountGroup::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<THVXReceiverAccountGroup>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverAccountGroup&>(Source);
  CopyStream(FAccountNo, s.FAccountNo);
  FAccountLabel = s.FAccountLabel;
  CopyStream(FPanelSerialNo, s.FPanelSerialNo);
  FAccountList = s.FAccountList;
}

bool THVXReceiverAccountGroup::CompareAccount(const foundation::TMemoryStream* AccountNumber) const {
  if (AccountNumber == nullptr) return false;
  auto& own = const_cast<foundation::TMemoryStream&>(FAccountNo);
  auto& other = const_cast<foundation::TMemoryStream&>(*AccountNumber);
  return AccountNoStreamToStr(&own) == AccountNoStreamToStr(&other);
}

THVXReceiverAccount* THVXReceiverAccountGroup::GetAccount(int32_t AccountID) const {
  for (THVXReceiverAccount* a : FAccountList)
    if (a->AccountID == AccountID) return a;
  return nullptr;
}

bool THVXReceiverAccountGroup::RemoveAccount(const THVXReceiverAccount* Account) {
  if (Account == nullptr) return false;
  auto it = std::find(FAccountList.begin(), FAccountList.end(), Account);
  if (it != FAccountList.end()) FAccountList.erase(it);
  return true;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::AddAccount(THVXReceiverAccount* Account) {
  if (Account == nullptr) return nullptr;
  RemoveAccount(Account->AccountID);
  THVXReceiverAccountGroup* group = GetAccountGroup(&Account->AccountNo());
  if (group == nullptr) {
    auto made = std::make_unique<THVXReceiverAccountGroup>();
    made->SetAccountNo(&Account->AccountNo());
    made->SetAccountLabel(Account->AccountLabel());
    made->SetPanelSerialNo(&Account->AccountPanelSerialNo());
    group = made.get();
    Add(std::move(made));
  }
  group->AccountList().push_back(Account);
  return group;
}

int THVXReceiverAccountGroupList::RemoveAccount(int32_t AccountID) {
  for (int i = 0; i < Count(); ++i) {
    THVXReceiverAccountGroup* group = GetItem(i);
    THVXReceiverAccount* account = group->GetAccount(AccountID);
    if (account == nullptr) continue;
    group->RemoveAccount(account);
    const int left = static_cast<int>(group->AccountList().size());
    if (left == 0) Delete(i);
    return left;
  }
  return 0;
}

THVXReceiverAccount* THVXReceiverAccountGroupList::GetAccount(int32_t AccountID) const {
  for (int i = 0; i < Count(); ++i)
    if (THVXReceiverAccount* a = GetItem(i)->GetAccount(AccountID)) return a;
  return nullptr;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::AddAccountGroup(
    const foundation::TMemoryStream* AccountNumber) {
  if (AccountNumber == nullptr) return nullptr;
  auto made = std::make_unique<THVXReceiverAccountGroup>();
  made->SetAccountNo(const_cast<foundation::TMemoryStream*>(AccountNumber));
  THVXReceiverAccountGroup* group = made.get();
  Add(std::move(made));
  return group;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::GetAccountGroup(
    const foundation::TMemoryStream* AccountNumber) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->CompareAccount(AccountNumber)) return GetItem(i);
  return nullptr;
}

int THVXReceiverAccountGroupList::GetAccountCount(const foundation::TMemoryStream* AccountNumber) const {
  const THVXReceiverAccountGroup* group = GetAccountGroup(AccountNumber);
  return group == nullptr ? 0 : static_cast<int>(group->AccountList().size());
}

void RegisterReceiverRecordClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterReceiverObjectClasses();
    netmsg::RegisterClass(THVXReceiverAccount::StaticClassInfo());
    netmsg::RegisterClass(THVXReceiverAccountGroup::StaticClassInfo());
    netmsg::RegisterClass(THVXReceiverEvent::StaticClassInfo());
    netmsg::RegisterClass(THVXReceiverProfile::StaticClassInfo());
    netmsg::RegisterClass(THVXReceiverOperator::StaticClassInfo());
  });
}

}  // namespace receiver
