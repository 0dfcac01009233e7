/*
 * Keeps receiver accounts and the two kinds of list that find them through indexes. A change of an
 * account's id, registration type, MAC address or number ends in KeysChanged, which tells the
 * owning list and then the group lists, so that they can file the account again. Index entries
 * carry a place number, which makes the first match the earliest one in list order. The keys an
 * entry was filed under are stored beside it, because by the time a list is told, the account
 * already holds the new ones. Accounts are also filled from and saved to the driver's fixed
 * records and object streams.
 */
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

// The table names the private fields rather than their setters, so a value stored through it tells
// no list; Read_Data makes up for that with ChangingKeys. The eight streams are not in the table
// and travel as separate blocks.
NX_DEFINE_CLASS(THVXReceiverAccount, NX_PROP(ItemID), NX_PROP_AS("AccountID", FAccountID),
                NX_PROP(AccountProfile),
                NX_PROP(AccountProtocol), NX_PROP_UTF8(AccountPanelVersion),
                NX_PROP_UTF8(AccountModuleVersion), NX_PROP(AccountLastIPPort),
                ::netmsg::MakeUtf8Prop<&Self::FAccountLastPhoneNumber>("AccountLastPhoneNumber"),
                NX_PROP(AccountLastPollingTime), NX_PROP(AccountStatus),
                NX_PROP_AS("AccountRegistrationType", FAccountRegistrationType),
                NX_PROP(AccountRegistrationDate),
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

// Guards both strings below. The getters return copies made under the lock, so a caller's text is
// not touched when the passwords are set again.
std::mutex gPasswordsLock;
std::string gPanelIPPassword;
std::string gPanelIPPassword2;

// The stream's bytes from its start into `out` (up to `count`; the rest stays as it is),
// position 0 afterwards.
void ReadFromStart(const foundation::TMemoryStream& stream, uint8_t* out, size_t count) {
  // The smaller size wins: a 3-byte stream fills 3 bytes of a 4-byte field, and a longer stream is
  // cut to the field.
  const size_t n = std::min(count, static_cast<size_t>(stream.Size()));
  // memcpy needs valid pointers even for a count of 0, so an empty stream is skipped.
  if (n > 0) std::memcpy(out, stream.Memory(), n);
}

// Clear comes first so that a shorter value leaves no tail of the old one, and the position goes
// back to 0 for the next reader.
void Replace(foundation::TMemoryStream& stream, const uint8_t* bytes, size_t count) {
  stream.Clear();
  stream.WriteBuffer(bytes, static_cast<int64_t>(count));
  stream.SetPosition(0);
}

// Source and target must be different streams, since Replace clears the target before it reads the
// source's bytes. Assign keeps to this by refusing to copy an object onto itself.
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

// The revision is padded to two digits, so 4 and 5 give "4.05". The longest text, "255.FF", is
// well within the 16 bytes.
std::string VersionText(uint8_t Version, uint8_t Revision) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02X", static_cast<unsigned>(Version),
                static_cast<unsigned>(Revision));
  return text;
}

// ---- THVXReceiverAccount ----------------------------------------------------------------------

THVXReceiverAccount::THVXReceiverAccount()
    : AccountRegistrationDate(platform::Now()), FPanelIPPassword(DefaultPanelIPPassword()) {}

// The lists are told in the destructor's body, while the account's id, keys and streams still
// exist. An account already taken out of its list has a null FOwnerList and skips the first call.
THVXReceiverAccount::~THVXReceiverAccount() {
  if (FOwnerList != nullptr) FOwnerList->AccountDestroyed(*this);
  // A group list answers by dropping its memberships, and the last one calls RemoveKeyObserver.
  // That erases from FKeyObservers, so the loop runs over a copy.
  const std::vector<TAccountKeyObserver*> observers = FKeyObservers;  // they may leave
  for (TAccountKeyObserver* observer : observers) observer->AccountDestroyed(*this);
}

// An observer is held once however often it is added, so one RemoveKeyObserver is enough to end
// the calls.
void THVXReceiverAccount::AddKeyObserver(TAccountKeyObserver* Observer) {
  if (std::find(FKeyObservers.begin(), FKeyObservers.end(), Observer) == FKeyObservers.end())
    FKeyObservers.push_back(Observer);
}

void THVXReceiverAccount::RemoveKeyObserver(TAccountKeyObserver* Observer) {
  std::erase(FKeyObservers, Observer);
}

// This loop runs over the live vector, unlike the destructor's, so an observer must not add or
// remove observers from within AccountKeysChanged.
void THVXReceiverAccount::KeysChanged() {
  if (FOwnerList != nullptr) FOwnerList->AccountKeysChanged(*this);
  for (TAccountKeyObserver* observer : FKeyObservers) observer->AccountKeysChanged(*this);
}

// The lists hear of a change that may touch the keys also when it stops with an exception
// half-way.
template <class Change>
void THVXReceiverAccount::ChangingKeys(Change change) {
  // If a change sets the id from 7 to 9 and a later stream write throws, the lists still file the
  // account under 9 before the caller gets the exception. Without the catch they would go on
  // finding it under 7.
  try {
    change();
  } catch (...) {
    KeysChanged();
    throw;
  }
  KeysChanged();
}

void THVXReceiverAccount::SetAccountID(int32_t Value) {
  // An equal value returns before any list is called.
  if (FAccountID == Value) return;
  FAccountID = Value;
  KeysChanged();
}

void THVXReceiverAccount::SetAccountRegistrationType(TAccountRegistrationType Value) {
  if (FAccountRegistrationType == Value) return;
  FAccountRegistrationType = Value;
  KeysChanged();
}

void THVXReceiverAccount::SetAccountMACAddress(foundation::TStream* V) {
  if (V == nullptr) return;
  // The content is not compared here: the owning list works out the new keys and returns early
  // when they equal the stored ones.
  SetStreamProperty(FMAC, V);
  KeysChanged();
}

void THVXReceiverAccount::SetAccountNo(foundation::TStream* V) {
  if (V == nullptr) return;
  SetStreamProperty(FAccountNo, V);
  KeysChanged();
}

std::string THVXReceiverAccount::AccountNoText() const {
  // Reads the stream and puts its position back.
  return AccountNoStreamToStr(const_cast<foundation::TMemoryStream*>(&FAccountNo));
}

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
  // Value is passed by reference and the call comes first, so what the callback leaves in it is
  // what gets compared and stored. It runs even when the value is the same as before. An unset
  // callback is skipped, because calling an empty std::function throws.
  if (OnUseCallBackChanged) OnUseCallBackChanged(this, Value);
  SetMarked(FUseCallBack, Value, FChanged);
}
void THVXReceiverAccount::SetLanguageID(int32_t Value) { SetMarked(FLanguageID, Value, FChanged); }
void THVXReceiverAccount::SetAccountLabel(const std::string& Value) { SetMarked(FAccountLabel, Value, FChanged); }
void THVXReceiverAccount::SetLogToFile(bool Value) { SetMarked(FLogToFile, Value, FChanged); }

void THVXReceiverAccount::Assign(const netmsg::TPersistent& Source) {
  // Besides being useless, copying onto itself would lose the streams in CopyStream.
  if (!Source.Is<THVXReceiverAccount>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverAccount&>(Source);
  ChangingKeys([&] { AssignFields(s); });
}

// Assigns the fields directly instead of through the setters, so the callback does not run,
// FChanged is not raised by the copying, and the lists are told once, by ChangingKeys, when all
// fields are in place. A new field must be added here by hand.
void THVXReceiverAccount::AssignFields(const THVXReceiverAccount& s) {
  ItemID = s.ItemID;
  FAccountID = s.FAccountID;
  AccountProfile = s.AccountProfile;
  AccountProtocol = s.AccountProtocol;
  AccountPanelVersion = s.AccountPanelVersion;
  AccountModuleVersion = s.AccountModuleVersion;
  AccountLastIPPort = s.AccountLastIPPort;
  AccountLastPollingTime = s.AccountLastPollingTime;
  AccountStatus = s.AccountStatus;
  FAccountRegistrationType = s.FAccountRegistrationType;
  AccountRegistrationDate = s.AccountRegistrationDate;
  AccountDeletionDate = s.AccountDeletionDate;
  SelectedForPurgeorRestore = s.SelectedForPurgeorRestore;
  PanelVersion = s.PanelVersion;
  PanelRevision = s.PanelRevision;
  AccountGUID = s.AccountGUID;
  // The copy shares the source's callback but passes itself as Sender.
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
  // The mark is taken over from the source, so a copy of an unchanged account counts as unchanged
  // even if its values were replaced.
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

// Keeps the characters from '+' to 'z' and drops the rest, which removes zero padding, spaces,
// brackets, '*' and '#' but keeps '-'. For example "+1 (555) 01-2" becomes "+155501-2". The scan
// covers the whole field and does not stop at a zero byte. The result goes through the setter, so
// a new number marks the account changed.
void THVXReceiverAccount::TakePhoneNumber(const TRegisteredAccountInfo& Record) {
  std::string phone;
  for (uint8_t c : Record.LastPhoneNumber)
    if (c >= '+' && c <= 'z') phone.push_back(static_cast<char>(c));
  SetAccountLastPhoneNumber(phone);
}

// Sets the numbers and their text together so that they agree: version 4 and revision 0x15 give
// PanelVersion 4, PanelRevision 21 and the text "4.15". For the module only the text is kept.
void THVXReceiverAccount::TakeVersions(const TRegisteredAccountInfo& Record) {
  PanelVersion = Record.PanelVersion;
  PanelRevision = Record.PanelRevision;
  AccountPanelVersion = VersionText(Record.PanelVersion, Record.PanelRevision);
  AccountModuleVersion = VersionText(Record.ModuleVersion, Record.ModuleRevision);
}

HRESULT THVXReceiverAccount::FillFromStructure(const TRegisteredAccountInfo& Record) {
  ChangingKeys([&] { FillFields(Record); });
  return netmsg::S_OK;
}

// Runs inside ChangingKeys, so the id, MAC address, number and type are written straight to the
// fields and the lists are told once at the end. Fields the record does not supply here, such as
// the status, label and panel password, keep their values.
void THVXReceiverAccount::FillFields(const TRegisteredAccountInfo& Record) {
  FAccountID = Record.AccountID;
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
  // Tests the record's type because the account's own is set only further down. Just one of phone
  // number and address is taken; the other keeps its earlier content.
  if (Record.RegistrationType == tartSMS)
    TakePhoneNumber(Record);
  else
    Replace(FLastIP, Record.LastIPAddress, sizeof Record.LastIPAddress);
  FAccountRegistrationType = static_cast<TAccountRegistrationType>(Record.RegistrationType);
  // The driver's seconds count, kept as the date number it is (the database stores it so).
  AccountLastPollingTime = Record.LastPollTime;
  AccountLastSequenceNo = Record.LastSequenceNo;
  AccountLastEventNo = Record.LastEventNo;
}

// Touches none of the keys, so no list has to be told. A new line here that sets the id, type, MAC
// address or number would need ChangingKeys as in FillFromStructure.
HRESULT THVXReceiverAccount::UpdateFromStructure(const TRegisteredAccountInfo& Record) {
  TakeVersions(Record);
  // Goes by the account's own registration type, not the record's, which is ignored here.
  if (FAccountRegistrationType == tartSMS) {
    TakePhoneNumber(Record);
  } else {
    // The address is written over the old bytes without a Clear, so the position must be 0 first;
    // otherwise it would land wherever the last reader stopped.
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
  // Zeroes the whole record so that short streams end in zeros and the fields not set below, such
  // as the poll time and sequence number, read as 0.
  std::memset(&Record, 0, sizeof Record);
  TRegisteredAccount& r = Record.RegisteredAccount;
  r.AccountID = FAccountID;
  ReadFromStart(FMAC, r.MACAddress, sizeof r.MACAddress);
  ReadFromStart(FAccountNo, r.AccountNo, sizeof r.AccountNo);
  ReadFromStart(FPanelSerial, r.PanelSerialNo, sizeof r.PanelSerialNo);
  ReadFromStart(FModuleSerial, r.ModuleSerialNo, sizeof r.ModuleSerialNo);
  r.ProfileID = AccountProfile;
  r.ModuleProperty = AccountModuleProperty;
  ReadFromStart(FKey, Record.AccountKey, sizeof Record.AccountKey);
  ReadFromStart(FModuleInfo, r.IPDevice, sizeof r.IPDevice);
  ReadFromStart(FPanelInfo, r.ControlPanel, sizeof r.ControlPanel);
  // Accounts of another registration type leave the address as zeros.
  if (FAccountRegistrationType == tartIP) ReadFromStart(FLastIP, r.LastIPAddress, sizeof r.LastIPAddress);
  return netmsg::S_OK;
}

void THVXReceiverAccount::Read_Data(netmsg::TPSReader& Reader) {
  ChangingKeys([&] { ReadFields(Reader); });
}

// The blocks carry no names, so the order must be the one in Write_Data.
void THVXReceiverAccount::ReadFields(netmsg::TPSReader& Reader) {
  THVXReceiverObject::Read_Data(Reader);
  ReadStreamBlock(Reader, FMAC);
  ReadStreamBlock(Reader, FAccountNo);
  ReadStreamBlock(Reader, FKey);
  ReadStreamBlock(Reader, FModuleInfo);
  ReadStreamBlock(Reader, FPanelInfo);
  ReadStreamBlock(Reader, FLastIP);
  // Looks at the kind of the next value before taking the serial numbers: an integer means that
  // their blocks follow. At the end of the data, or before a value of another kind, nothing is
  // read, what follows is left to the next reader, and the account keeps the serial numbers it
  // had.
  if (Reader.BytesLeft() > 0) {
    const netmsg::TValueType next = Reader.NextValue();
    if (next == netmsg::TValueType::vaInt8 || next == netmsg::TValueType::vaInt16 ||
        next == netmsg::TValueType::vaInt32) {
      ReadStreamBlock(Reader, FPanelSerial);
      ReadStreamBlock(Reader, FModuleSerial);
    }
  }
}

// Both serial blocks are written even when empty. Moving a block would make existing streams load
// into the wrong fields.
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

namespace {

// Packs the address into the low 48 bits, first byte lowest, and the type above it. The bytes 01
// 02 03 04 05 06 with a type value of 1 give 0x0001060504030201. Each byte is widened to 64 bits
// before the shift, since an int cannot be shifted by 32 or 40.
uint64_t MACKeyOf(const uint8_t* mac, TAccountRegistrationType type) {
  uint64_t key = static_cast<uint64_t>(type) << 48;
  for (int i = 0; i < 6; ++i) key |= static_cast<uint64_t>(mac[i]) << (8 * i);
  return key;
}

}  // namespace

// Clear is called here because the indexes and this class's overrides still exist; in the base
// destructor both would be gone when accounts call back.
THVXReceiverAccountList::~THVXReceiverAccountList() { Clear(); }

HRESULT THVXReceiverAccountList::Update(const THVXReceiverAccountList* Source) {
  return UpdateMatching(Source, [](const THVXReceiverAccount& a) { return a.AccountID(); });
}

// Works out the keys from the account's present content and changes nothing, so AccountKeysChanged
// can compare the result with the stored keys.
TAccountListKeys THVXReceiverAccountList::KeysOf(const THVXReceiverAccount& Account, uint64_t Place) {
  TAccountListKeys keys;
  keys.Place = Place;
  keys.ID = Account.AccountID();
  const foundation::TMemoryStream& mac = Account.AccountMACAddress();
  keys.HasMAC = mac.Size() >= 6;  // a damaged account matches no MAC address
  if (keys.HasMAC) keys.MACKey = MACKeyOf(mac.Memory(), Account.AccountRegistrationType());
  // The first 4 characters of AccountNoStreamToStr (two bytes), made here without a copy of
  // the stream: a list files every account it is given.
  static constexpr char kDigits[] = "01234567890BCDEF";  // a nibble of 10 reads as 0
  const std::string_view number = Account.AccountNo().View();
  // The bytes 12 A4 give "1204", the same as 12 04. One byte gives two characters and an empty
  // stream gives an empty text, under which the account is still filed.
  for (size_t i = 0; i < number.size() && i < 2; ++i) {
    const auto b = static_cast<uint8_t>(number[i]);
    keys.Number.push_back(kDigits[b >> 4]);
    keys.Number.push_back(kDigits[b & 0x0F]);
  }
  return keys;
}

void THVXReceiverAccountList::Index(THVXReceiverAccount& Account, TAccountListKeys Keys) {
  FByID.Insert(Keys.ID, Keys.Place, &Account);
  if (Keys.HasMAC) FByMAC.Insert(Keys.MACKey, Keys.Place, &Account);
  FByNumber.Insert(Keys.Number, Keys.Place, &Account);
  // The keys are moved into the account only after the inserts, which still read them. From here
  // on Unindex relies on this copy.
  Account.FListKeys = std::move(Keys);
  Account.FOwnerList = this;
}

void THVXReceiverAccountList::Unindex(THVXReceiverAccount& Account) {
  // An account that is not filed here is left alone, so a second call does nothing.
  if (Account.FOwnerList != this) return;
  const TAccountListKeys& keys = Account.FListKeys;
  // Erases by the stored keys, because the account's current ones may already differ from those in
  // the indexes.
  FByID.Erase(keys.ID, keys.Place);
  if (keys.HasMAC) FByMAC.Erase(keys.MACKey, keys.Place);
  FByNumber.Erase(keys.Number, keys.Place);
  Account.FOwnerList = nullptr;
}

// Places only grow between reorderings, so a new item ranks after those already filed. Gaps left
// by removed items do no harm, as only the order counts.
void THVXReceiverAccountList::ItemAdded(THVXReceiverAccount& Item) { Index(Item, KeysOf(Item, FNextPlace++)); }

void THVXReceiverAccountList::ItemRemoving(THVXReceiverAccount& Item) { Unindex(Item); }

// Drops all entries and numbers the accounts again from 0 in their present order. An account moved
// to the front thus gets place 0 and wins over others with the same key.
void THVXReceiverAccountList::ItemsReordered() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->FOwnerList = nullptr;
  FByID.Clear();
  FByMAC.Clear();
  FByNumber.Clear();
  FNextPlace = 0;
  for (int i = 0; i < Count(); ++i) ItemAdded(*GetItem(i));
}

void THVXReceiverAccountList::AccountKeysChanged(THVXReceiverAccount& Account) {
  if (Account.FOwnerList != this) return;
  // The old place is used again, so the account keeps its rank among those that share a key.
  TAccountListKeys keys = KeysOf(Account, Account.FListKeys.Place);
  if (keys == Account.FListKeys) return;
  // Unindex must come before Index, which overwrites the stored keys needed to find the old
  // entries.
  Unindex(Account);
  Index(Account, std::move(keys));
}

void THVXReceiverAccountList::AccountDestroyed(THVXReceiverAccount& Account) { Unindex(Account); }

THVXReceiverAccount* THVXReceiverAccountList::GetAccount(const TMACAddress& MAC,
                                                          TAccountRegistrationType Type) const {
  uint8_t wanted[6];
  const uint16_t words[3] = {MAC.MAC_ADDRESS_1, MAC.MAC_ADDRESS_2, MAC.MAC_ADDRESS_3};
  for (int i = 0; i < 3; ++i) {
    // Takes each word low byte first, in the byte order of the MAC stream: the words 0x0201,
    // 0x0403, 0x0605 give 01 02 03 04 05 06. Shifting makes this independent of the machine's byte
    // order.
    wanted[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    wanted[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  THVXReceiverAccount* const* found = FByMAC.First(MACKeyOf(wanted, Type));
  return found == nullptr ? nullptr : *found;
}

THVXReceiverAccount* THVXReceiverAccountList::GetAccount(int32_t AccountID) const {
  THVXReceiverAccount* const* found = FByID.First(AccountID);
  return found == nullptr ? nullptr : *found;
}

THVXReceiverAccount* THVXReceiverAccountList::GetAccountByNumber(
    const std::string& NumberText, const std::function<bool(const THVXReceiverAccount&)>& Accept) const {
  // Only accounts filed under exactly NumberText are offered to Accept, in list order. The filed
  // texts have at most 4 characters, so a longer NumberText finds nothing.
  THVXReceiverAccount* const* found = FByNumber.FirstWhere(
      NumberText, [&](const THVXReceiverAccount* a) { return !Accept || Accept(*a); });
  return found == nullptr ? nullptr : *found;
}

// Counts by walking the list, because AccountStatus is a plain field and the list is not told when
// it changes.
int THVXReceiverAccountList::GetActiveAccounts() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->AccountStatus != tasDeleted) ++n;
  return n;
}

// ---- Groups -----------------------------------------------------------------------------------

void THVXReceiverAccountGroup::SetAccountNo(foundation::TStream* V) {
  if (V == nullptr) return;
  // The owner takes the group out of its number index before the change and files it again
  // afterwards at the same place, so its rank among groups of equal number stays.
  if (FOwner != nullptr) FOwner->GroupNumberChanging(*this);
  SetStreamProperty(FAccountNo, V);
  if (FOwner != nullptr) FOwner->GroupNumberChanged(*this);
}

void THVXReceiverAccountGroup::SetAccountList(const std::vector<THVXReceiverAccount*>* Source) {
  if (Source == nullptr || Source == &FAccountList) return;
  const std::vector<THVXReceiverAccount*> accounts = *Source;  // the source may be ours
  // MemberRemoving reads the account and its place by position, so it runs before both are popped.
  // Going from the back keeps the remaining positions valid.
  while (!FAccountList.empty()) {
    if (FOwner != nullptr) FOwner->MemberRemoving(*this, FAccountList.size() - 1);
    FAccountList.pop_back();
    FPlaces.pop_back();
  }
  for (THVXReceiverAccount* account : accounts) Append(account);
}

// The two vectors must grow together, and the owner is told last because it reads the new entry
// from both. The group's place counter is not reset, so places rise in the order of the vector
// even after removals. The account is not checked for being here already.
void THVXReceiverAccountGroup::Append(THVXReceiverAccount* Account) {
  FAccountList.push_back(Account);
  FPlaces.push_back(FNextPlace++);
  if (FOwner != nullptr) FOwner->MemberAdded(*this, FAccountList.size() - 1);
}

void THVXReceiverAccountGroup::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<THVXReceiverAccountGroup>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverAccountGroup&>(Source);
  if (FOwner != nullptr) FOwner->GroupNumberChanging(*this);
  CopyStream(FAccountNo, s.FAccountNo);
  if (FOwner != nullptr) FOwner->GroupNumberChanged(*this);
  FAccountLabel = s.FAccountLabel;
  CopyStream(FPanelSerialNo, s.FPanelSerialNo);
  // Goes through the setter so that the owner's member index follows. The owner and the group's
  // place in it are not copied.
  SetAccountList(&s.FAccountList);
}

bool THVXReceiverAccountGroup::CompareAccount(const foundation::TMemoryStream* AccountNumber) const {
  if (AccountNumber == nullptr) return false;
  auto& own = const_cast<foundation::TMemoryStream&>(FAccountNo);
  auto& other = const_cast<foundation::TMemoryStream&>(*AccountNumber);
  return AccountNoStreamToStr(&own) == AccountNoStreamToStr(&other);
}

THVXReceiverAccount* THVXReceiverAccountGroup::GetAccount(int32_t AccountID) const {
  for (THVXReceiverAccount* a : FAccountList)
    if (a->AccountID() == AccountID) return a;
  return nullptr;
}

// Also returns true when the account was not in the group, so the result does not tell whether
// something was removed.
bool THVXReceiverAccountGroup::RemoveAccount(const THVXReceiverAccount* Account) {
  if (Account == nullptr) return false;
  auto it = std::find(FAccountList.begin(), FAccountList.end(), Account);
  if (it != FAccountList.end()) {
    const size_t at = static_cast<size_t>(it - FAccountList.begin());
    // Told while the entry is still in both vectors, since the owner looks it up by position.
    if (FOwner != nullptr) FOwner->MemberRemoving(*this, at);
    FAccountList.erase(it);
    FPlaces.erase(FPlaces.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return true;
}

THVXReceiverAccountGroupList::~THVXReceiverAccountGroupList() { Clear(); }

// Owner and place are set before the members are filed, because MemberAdded builds each member's
// place from the group's. Accounts appended while the group had no owner get into the index here.
void THVXReceiverAccountGroupList::IndexGroup(THVXReceiverAccountGroup& Group, uint64_t Place) {
  Group.FOwner = this;
  Group.FPlace = Place;
  Group.FNumberText = AccountNoStreamToStr(&Group.FAccountNo);
  FGroupsByNumber.Insert(Group.FNumberText, Place, &Group);
  for (size_t i = 0; i < Group.FAccountList.size(); ++i) MemberAdded(Group, i);
}

// Takes the entries out of the indexes but leaves the group's own vectors as they are, so the
// group can be filed again with all its members.
void THVXReceiverAccountGroupList::UnindexGroup(THVXReceiverAccountGroup& Group) {
  if (Group.FOwner != this) return;
  for (size_t i = 0; i < Group.FAccountList.size(); ++i) MemberRemoving(Group, i);
  FGroupsByNumber.Erase(Group.FNumberText, Group.FPlace);
  Group.FOwner = nullptr;
}

void THVXReceiverAccountGroupList::ItemAdded(THVXReceiverAccountGroup& Item) { IndexGroup(Item, FNextPlace++); }

void THVXReceiverAccountGroupList::ItemRemoving(THVXReceiverAccountGroup& Item) { UnindexGroup(Item); }

void THVXReceiverAccountGroupList::ItemsReordered() {
  // Every group, including one just put in by SetItem, takes its new place.
  for (int i = 0; i < Count(); ++i) UnindexGroup(*GetItem(i));
  // Places restart only once the groups are out of the indexes, so a new place cannot meet an old
  // entry. Unindexing one by one also winds down FWatched and the observers, which clearing the
  // indexes would not.
  FNextPlace = 0;
  for (int i = 0; i < Count(); ++i) ItemAdded(*GetItem(i));
}

void THVXReceiverAccountGroupList::GroupNumberChanging(THVXReceiverAccountGroup& Group) {
  // FNumberText still holds the text the group was filed under, whatever its stream says.
  FGroupsByNumber.Erase(Group.FNumberText, Group.FPlace);
}

void THVXReceiverAccountGroupList::GroupNumberChanged(THVXReceiverAccountGroup& Group) {
  Group.FNumberText = AccountNoStreamToStr(&Group.FAccountNo);
  FGroupsByNumber.Insert(Group.FNumberText, Group.FPlace, &Group);
}

void THVXReceiverAccountGroupList::MemberAdded(THVXReceiverAccountGroup& Group, size_t Index) {
  THVXReceiverAccount* account = Group.FAccountList[Index];
  // One record per account serves all its entries: an account in two groups has Members 2 but is
  // observed once.
  auto [watched, fresh] = FWatched.try_emplace(account);
  if (fresh) {
    watched->second.ID = account->AccountID();
    account->AddKeyObserver(this);
  }
  ++watched->second.Members;
  // Files under the id kept in FWatched, so all entries of an account share one key and can be
  // moved together when its id changes.
  FMembersByID.Insert(watched->second.ID, {Group.FPlace, Group.FPlaces[Index]},
                      TMember{&Group, account});
}

void THVXReceiverAccountGroupList::MemberRemoving(THVXReceiverAccountGroup& Group, size_t Index) {
  THVXReceiverAccount* account = Group.FAccountList[Index];
  auto watched = FWatched.find(account);
  if (watched == FWatched.end()) return;
  FMembersByID.Erase(watched->second.ID, {Group.FPlace, Group.FPlaces[Index]});
  // With the last entry gone the list stops observing; otherwise the account would keep a pointer
  // to a list that may be freed before it.
  if (--watched->second.Members == 0) {
    account->RemoveKeyObserver(this);
    FWatched.erase(watched);
  }
}

void THVXReceiverAccountGroupList::AccountKeysChanged(THVXReceiverAccount& Account) {
  auto watched = FWatched.find(&Account);
  // Only the id matters here. A new account number does not move the account to another group;
  // that takes a call of UpdateAccount.
  if (watched == FWatched.end() || watched->second.ID == Account.AccountID()) return;
  const int32_t from = watched->second.ID, to = Account.AccountID();
  watched->second.ID = to;
  // When an id goes from 7 to 9, other accounts with id 7 stay where they are, and the moved
  // entries keep their places. The callback alters the index while ForEach runs, so ForEach has to
  // allow that.
  FMembersByID.ForEach(from, [&](const TMemberPlace& place, const TMember& member) {
    if (member.Account != &Account) return;
    FMembersByID.Erase(from, place);
    FMembersByID.Insert(to, place, member);
  });
}

void THVXReceiverAccountGroupList::AccountDestroyed(THVXReceiverAccount& Account) {
  // The groups do not own their accounts; one freed while still grouped leaves its groups
  // (an emptied group is deleted) rather than stay there as a dangling pointer.
  for (;;) {
    // Looked up afresh on each pass, because RemoveFromGroup can erase this record and delete the
    // group. An account in two groups takes two passes, and the third finds nothing and returns.
    auto watched = FWatched.find(&Account);
    if (watched == FWatched.end()) return;
    // Different accounts may share an id, so the entry is chosen by pointer.
    const TMember* member = FMembersByID.FirstWhere(
        watched->second.ID, [&](const TMember& m) { return m.Account == &Account; });
    if (member == nullptr) return;
    RemoveFromGroup(member->Group, &Account);
  }
}

int THVXReceiverAccountGroupList::RemoveFromGroup(THVXReceiverAccountGroup* Group, THVXReceiverAccount* Account) {
  Group->RemoveAccount(Account);
  // Counted before Delete, which ends the group; after a result of 0 the caller must not use Group
  // again.
  const int left = static_cast<int>(Group->AccountList().size());
  if (left == 0) Delete(IndexOf(Group));
  return left;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::AddAccount(THVXReceiverAccount* Account) {
  if (Account == nullptr) return nullptr;
  // Goes by id, so an entry of another object with the same id is taken out as well. It comes
  // before the search for the group, since it may delete the very group the search would return.
  RemoveAccount(Account->AccountID());
  THVXReceiverAccountGroup* group = GetAccountGroup(&Account->AccountNo());
  if (group == nullptr) {
    // The new group has no owner yet, so filling it touches no index; Add files it. Its label and
    // panel serial number come from this first account and are not updated by later ones.
    auto made = std::make_unique<THVXReceiverAccountGroup>();
    CopyStream(made->FAccountNo, Account->AccountNo());
    made->SetAccountLabel(Account->AccountLabel());
    CopyStream(made->FPanelSerialNo, Account->AccountPanelSerialNo());
    // Taken before the move, which leaves the unique_ptr empty.
    group = made.get();
    Add(std::move(made));
  }
  group->Append(Account);
  return group;
}

int THVXReceiverAccountGroupList::RemoveAccount(int32_t AccountID) {
  // The first group holding an account with the id, and in it the first such account.
  const TMember* first = FMembersByID.First(AccountID);
  // A result of 0 means either that no group held the id or that its group was emptied and
  // deleted.
  if (first == nullptr) return 0;
  return RemoveFromGroup(first->Group, first->Account);
}

THVXReceiverAccount* THVXReceiverAccountGroupList::GetAccount(int32_t AccountID) const {
  const TMember* first = FMembersByID.First(AccountID);
  return first == nullptr ? nullptr : first->Account;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::AddAccountGroup(
    const foundation::TMemoryStream* AccountNumber) {
  if (AccountNumber == nullptr) return nullptr;
  // Makes a group even when one with the number exists; GetAccountGroup goes on returning
  // whichever comes first in the list.
  auto made = std::make_unique<THVXReceiverAccountGroup>();
  made->SetAccountNo(const_cast<foundation::TMemoryStream*>(AccountNumber));
  THVXReceiverAccountGroup* group = made.get();
  Add(std::move(made));
  return group;
}

THVXReceiverAccountGroup* THVXReceiverAccountGroupList::GetAccountGroup(
    const foundation::TMemoryStream* AccountNumber) const {
  if (AccountNumber == nullptr) return nullptr;
  THVXReceiverAccountGroup* const* first =
      FGroupsByNumber.First(AccountNoStreamToStr(const_cast<foundation::TMemoryStream*>(AccountNumber)));
  return first == nullptr ? nullptr : *first;
}

int THVXReceiverAccountGroupList::GetAccountCount(const foundation::TMemoryStream* AccountNumber) const {
  // Null and an unknown number both count as 0, and only the first group with the number is
  // counted.
  const THVXReceiverAccountGroup* group = GetAccountGroup(AccountNumber);
  return group == nullptr ? 0 : static_cast<int>(group->AccountList().size());
}

void RegisterReceiverRecordClasses() {
  static std::once_flag once;
  // A second thread waits until the first has finished, so it cannot read a stream with half the
  // classes registered. If a registration throws, the next call tries again.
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
