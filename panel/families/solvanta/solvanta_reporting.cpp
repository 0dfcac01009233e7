// How the Solvanta panel reports: its IP reporting accounts (record type 12, account n is
// record 32 + n, laid out as the telephone accounts: group 0 the number, group 1 the label,
// group 2 bit 0 used and bit 1 active), the reporting fill of phone numbers and telephone
// accounts, the record-bound reporting lists (IP receivers, profiles, channels, paths, call
// direction) and the services the reporting channels ask of the panel.
//
// Account numbers are never logged.
#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_reporting_records.h"
#include "panel/items/area_profiles.h"
#include "panel/items/pc_rights.h"
#include "panel/items/solvanta_remote_patterns.h"
#include "panel/options/comm_settings.h"
#include "panel/options/record_items.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"

namespace panel {

using namespace solvanta_reporting;

namespace {

// Keeps the panel's reporting objects and its records in step. For an IP account the fills read
// flags, label and digits into the list's item, the store methods change item and record, and
// SetSolvanta_IPReportingAccount chooses between writing an edited account and putting the
// defaults back. FillReportingAccounts does the reading for phone numbers and telephone accounts,
// where later steps depend on earlier ones. The setters of the other lists hand a value over to
// the item or list that takes it. The last methods find a free or a numbered receiver or dialer
// and copy it to the caller's object.
constexpr int kTextIPReportingAccount = 444;

// Telephone accounts use the same record type under their plain numbers; the offset keeps the two
// apart. IP account 3 is record 35.
uint32_t IPAccountRecord(uint32_t AccountNo) { return kIPAccountRecordOffset + AccountNo; }

// The panel's item at Value's position writes itself from Value.
template <class Item, class List>
void SetListItemRecord(List* Own, Item* Value) {
  // The place comes from ItemIndex, not from No. An index equal to Count is already past the end,
  // and such a value is dropped silently.
  if (!Own || !Value || Value->ItemIndex >= static_cast<uint32_t>(Own->Count())) return;
  if (auto* item = dynamic_cast<Item*>(Own->GetItem(static_cast<int>(Value->ItemIndex)))) item->SetRecord(Value);
}

template <class List, class Source>
void SetListRecords(List* Own, Source* Value) {
  if (Own && Value) Own->SetList(*Value);
}

// The first item of List that Match accepts, as an Item.
template <class Item, class Match>
Item* FindItem(const foundation::THalvionObjectList* List, Match&& Accept) {
  // An item of another class is passed over and the search goes on. The result is the list's own
  // item, so a change to it changes the panel's state.
  if (!List) return nullptr;
  for (int i = 0; i < List->Count(); ++i)
    if (auto* item = dynamic_cast<Item*>(List->GetItem(i)); item && Accept(*item)) return item;
  return nullptr;
}

}  // namespace

// ---- IP reporting accounts ------------------------------------------------------------------------

TCommReportingAccount* TSolvanta::IPReportingAccountItem(uint32_t AccountNo) const {
  return RecordItem<TCommReportingAccount>(FSolvanta_IPReportingAccountList.get(), AccountNo);
}

// Goes through the flags first, to set active and to mend a record that is active but not used,
// then calls the three fills for label, used flag and digits.
void TSolvanta::FillIPReportingAccounts() {
  if (!FSolvanta_IPReportingAccountList) return;
  for (int i = 0; i < FSolvanta_IPReportingAccountList->Count(); ++i) {
    TCommReportingAccount* account = FSolvanta_IPReportingAccountList->GetItem(i);
    uint8_t flags = 0;
    if (!account || !RetrieveRecordByte(kAccountRecordType, IPAccountRecord(account->No), kAccountFlagsGroup, false,
                                        flags))
      continue;
    // With used as bit 0 and active as bit 1, a flags byte of 2 means active without used, and the
    // used bit is added to make 3. A byte of 1 or 3 needs no patch.
    account->SetActive((flags & kActiveBit) != 0);
    // An active account is a used one: the record says so too from now on.
    if ((flags & kActiveBit) != 0 && (flags & kUsedBit) == 0) StoreIPReportingAccountUsed(account->No, true);
  }
  FillIPReportingAccountLabels();
  // Must come before the numbers, which are read for used accounts alone, and after the loop
  // above, which may have set the used bit in the record.
  FillIPReportingAccountUsed();
  FillIPReportingAccountNumbers();
}

// Changes the item and one bit of the flags byte; the mask names the used bit, not the active one
// beside it. Without an item of that number the record is not touched either.
void TSolvanta::StoreIPReportingAccountUsed(uint32_t AccountNo, bool Used) {
  TCommReportingAccount* account = IPReportingAccountItem(AccountNo);
  if (!account) return;
  account->SetUsed(Used);
  PatchRecordBits(kAccountRecordType, IPAccountRecord(AccountNo), kAccountFlagsGroup, 1, 0, kUsedBit, Used);
}

void TSolvanta::StoreIPReportingAccountActive(uint32_t AccountNo, bool Active) {
  TCommReportingAccount* account = IPReportingAccountItem(AccountNo);
  if (!account) return;
  account->SetActive(Active);
  PatchRecordBits(kAccountRecordType, IPAccountRecord(AccountNo), kAccountFlagsGroup, 1, 0, kActiveBit, Active);
}

void TSolvanta::FillIPReportingAccountUsed() {
  if (!FSolvanta_IPReportingAccountList) return;
  for (int i = 0; i < FSolvanta_IPReportingAccountList->Count(); ++i) {
    TCommReportingAccount* account = FSolvanta_IPReportingAccountList->GetItem(i);
    uint8_t flags = 0;
    if (account &&
        RetrieveRecordByte(kAccountRecordType, IPAccountRecord(account->No), kAccountFlagsGroup, false, flags))
      account->SetUsed((flags & kUsedBit) != 0);
  }
}

void TSolvanta::FillIPReportingAccountNumbers() {
  if (!FSolvanta_IPReportingAccountList) return;
  for (int i = 0; i < FSolvanta_IPReportingAccountList->Count(); ++i) {
    TCommReportingAccount* account = FSolvanta_IPReportingAccountList->GetItem(i);
    if (!account || !account->Used()) continue;
    // The panel reports over the first four IP accounts only.
    if (static_cast<uint32_t>(i) >= kNumberedAccountCount) {
      // Clears the flag in the item alone; the record's bit is not written. The test is on the
      // list index from 0, so i = 3 is the last that can get a number and i = 4 the first to be
      // dropped.
      account->SetUsed(false);
      continue;
    }
    std::string number;
    if (RetrieveAccountDigits(kAccountRecordType, IPAccountRecord(account->No), false, number))
      account->SetComm_ReportingAccountNum(number);
  }
}

void TSolvanta::StoreIPReportingAccountNumber(uint32_t AccountNo, const std::string& Number) {
  TCommReportingAccount* account = IPReportingAccountItem(AccountNo);
  if (!account) return;
  account->SetComm_ReportingAccountNum(Number);
  StoreAccountDigits(kAccountRecordType, IPAccountRecord(AccountNo), Number);
}

// Writes to the caller's Account, not to the panel's item. The true passed on asks for the default
// digits, where the fills pass false.
void TSolvanta::LoadDefaultIPReportingAccountNumber(uint32_t AccountNo, bool IsDefault,
                                                    TCommReportingAccount* Account) {
  std::string number;
  if (Account && RetrieveAccountDigits(kAccountRecordType, IPAccountRecord(AccountNo), true, number))
    Account->SetComm_ReportingAccountNum(number);
}

void TSolvanta::FillIPReportingAccountLabels() {
  if (!FSolvanta_IPReportingAccountList) return;
  for (int i = 0; i < FSolvanta_IPReportingAccountList->Count(); ++i) {
    TCommReportingAccount* account = FSolvanta_IPReportingAccountList->GetItem(i);
    if (!account) continue;
    const uint32_t record = IPAccountRecord(account->No);
    TDynArray da;
    if (!RecordAccess().RetrieveLabel(kAccountRecordType, record, kAccountLabelGroup, kRecordLabelLength, false, da))
      continue;
    account->SetComm_ReportingAccountLabel(RecordItemLabel(LabelFromRecordGroup(da), record, kTextIPReportingAccount,
                                                           "IP Reporting Account", account->No));
  }
}

// Does two jobs: with IsDefault the default label goes to the caller's Account, without it the
// current label goes to the panel's own item and Account is not used.
void TSolvanta::LoadIPReportingAccountLabel(uint32_t AccountNo, bool IsDefault, TCommReportingAccount* Account) {
  TCommReportingAccount* target = IsDefault ? Account : IPReportingAccountItem(AccountNo);
  if (!target || !IPReportingAccountItem(AccountNo)) return;
  const uint32_t record = IPAccountRecord(AccountNo);
  TDynArray da;
  if (!IsDefault) {
    if (RecordAccess().RetrieveLabel(kAccountRecordType, record, kAccountLabelGroup, kRecordLabelLength, false, da))
      target->SetComm_ReportingAccountLabel(LabelFromRecordGroup(da));
    return;
  }
  if (!RecordAccess().Retrieve(kAccountRecordType, record, kAccountLabelGroup, kRecordLabelLength, true, da)) return;
  target->SetComm_ReportingAccountLabel(LabelFromRecordGroup(da));
  TDynArray padded;
  if (TDataStreamManager* dsm = DSMan())
    dsm->SetNewLabelFormatWithBlancs(LabelBytes(target->Comm_ReportingAccountLabel()), kAccountRecordType, record,
                                     kAccountLabelGroup, padded, kRecordLabelLength);
}

void TSolvanta::StoreIPReportingAccountLabel(uint32_t AccountNo, const std::string& Label) {
  TCommReportingAccount* account = IPReportingAccountItem(AccountNo);
  if (!account) return;
  const std::u16string label = netmsg::Utf8ToWide(Label);
  if (account->Comm_ReportingAccountLabel() == label) return;
  account->SetComm_ReportingAccountLabel(label);
  RecordAccess().Store(kAccountRecordType, IPAccountRecord(AccountNo), kAccountLabelGroup, PaddedLabel(Label));
}

void TSolvanta::GetIPReportingAccountDefault(uint32_t AccountNo, TCommReportingAccount* Account) {
  if (!Account || !IPReportingAccountItem(AccountNo)) return;
  Account->SetComm_ReportingAccountID(AccountNo);
  Account->SetUsed(false);
  LoadIPReportingAccountLabel(AccountNo, true, Account);
  LoadDefaultIPReportingAccountNumber(AccountNo, true, Account);
}

// Collects the defaults in a temporary account and then sends them through the ordinary store
// methods, so that item and record both get them. The used and active flags are not stored here.
void TSolvanta::LoadIPReportingAccountDefault(uint32_t AccountNo) {
  if (!IPReportingAccountItem(AccountNo)) return;
  auto account = std::make_unique<TCommReportingAccount>();
  GetIPReportingAccountDefault(AccountNo, account.get());
  StoreIPReportingAccountNumber(AccountNo, account->Comm_ReportingAccountNum());
  StoreIPReportingAccountLabel(AccountNo, netmsg::WideToUtf8(account->Comm_ReportingAccountLabel()));
}

void TSolvanta::SetSolvanta_IPReportingAccount(TCommReportingAccount* Value) {
  if (!Value || !Value->Changed()) return;
  // Taken first: Value may be the panel's own account, which the writers change.
  const uint32_t no = Value->No;
  const bool used = Value->Used();
  const std::string label = netmsg::WideToUtf8(Value->Comm_ReportingAccountLabel());
  const std::string number = Value->Comm_ReportingAccountNum();
  StoreIPReportingAccountUsed(no, used);
  if (used) {
    StoreIPReportingAccountLabel(no, label);
    StoreIPReportingAccountNumber(no, number);
  } else {
    // An account taken out of use does not keep its label and number: whatever Value holds in them
    // is ignored in favour of the defaults.
    LoadIPReportingAccountDefault(no);
  }
}

void TSolvanta::SetSolvanta_IPReportingAccountList(TCommReportingAccountList* Value) {
  if (!Value || !FSolvanta_IPReportingAccountList) return;
  // Stops at the shorter list: with eight own accounts and six in Value, six are looked at. The
  // index just walks Value; the account written is the one its item names in No.
  for (int i = 0; i < FSolvanta_IPReportingAccountList->Count() && i < Value->Count(); ++i)
    if (TCommReportingAccount* account = Value->GetItem(i); account && account->Changed())
      SetSolvanta_IPReportingAccount(account);
}

// ---- The reporting fill ---------------------------------------------------------------------------

void TSolvanta::FillReportingAccounts() {
  if (!FSolvantaCommunicationSetting) return;
  FillPhoneUsed();
  SetPhoneRecordTypes();
  FillPhoneLabels();
  // Needed before the loop below, which takes Comm_PhoneNumberLength as the count of digits to
  // read.
  FillPhoneNumberLengths();
  ForEachPhoneNumber([this](TSolvanta_CommPhoneNumber& Phone) {
    const uint32_t no = Phone.CommPhoneNumberID();
    Phone.SetComm_PhoneType(PhoneTypeOf(no));
    TDynArray da;
    if (!RecordAccess().Retrieve(kPhoneRecordType, no, kPhoneDigitsGroup, kPhoneDigitsLength, false, da)) return;
    std::string number;
    // A byte holds two digits, hence 2 * da.size(). A length of 11 needs 6 bytes; if 5 come back,
    // the loop ends after 10 digits instead of reading past them.
    for (size_t i = 0; i < Phone.Comm_PhoneNumberLength() && i < 2 * da.size(); ++i)
      number += foundation::NewConvertByteToSpecialphoneNumberKey(PhoneDigitCode(da, i));
    Phone.SetComm_PhoneNumber(number);
  });
  // Runs apart from the digit pass, which leaves a phone early on a failed read; the format is
  // still looked up here. Phones above kDialerPhoneCount get a fixed format with no record read.
  ForEachPhoneNumber([this](TSolvanta_CommPhoneNumber& Phone) {
    const uint32_t no = Phone.CommPhoneNumberID();
    uint8_t format = 0;
    if (no > kDialerPhoneCount)
      Phone.SetComm_ReportingFormat(rfFutureUse15);
    else if (RetrieveRecordByte(kPhoneRecordType, no, kPhoneFormatGroup, false, format))
      Phone.SetComm_ReportingFormat(static_cast<TReportingFormatType>(format));
  });
  // Must run before the account loop: that loop clears used on accounts past the fourth, and a
  // later fill from the record could set it again.
  FillReportingAccountUsed();
  FillReportingAccountLabels();
  // With the accounts tied to the phone numbers only the first four report.
  const bool select = FSolvantaCommunicationSetting->SelectReportingAccount();
  // With select on, account 4 is the last to get its number; account 5 is set unused in memory and
  // its digits are not read.
  ForEachReportingAccount([this, select](TCommReportingAccount& Account) {
    if (select && Account.No > kNumberedAccountCount) {
      Account.SetUsed(false);
      return;
    }
    std::string number;
    if (RetrieveAccountDigits(kAccountRecordType, Account.No, false, number)) Account.SetComm_ReportingAccountNum(number);
  });
  LoadSelectReportingAccount();
}

// ---- The record-bound reporting lists ---------------------------------------------------------------

void TSolvanta::SetSolvanta_CommIPReceiver(TSolvanta_IPReceiver* IPReceiver) {
  // The setters from here to the area profiles follow one pattern: the single one picks the
  // panel's item by ItemIndex, the list one passes everything to SetList. The helpers ignore null
  // values and null lists, so no check is needed here.
  SetListItemRecord(FSolvanta_CommIPReceiverList.get(), IPReceiver);
}
void TSolvanta::SetSolvanta_CommIPReceiverList(TSolvanta_IPReceiverList* Value) {
  SetListRecords(FSolvanta_CommIPReceiverList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingAccountProfile(TSolvanta_AccountProfile* Value) {
  SetListItemRecord(FSolvanta_AccountProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingAccountProfileList(TSolvanta_AccountProfileList* Value) {
  SetListRecords(FSolvanta_AccountProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingEventGroupProfile(TSolvanta_ReportingEventGroupProfile* Value) {
  SetListItemRecord(FSolvanta_ReportingEventGroupProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingEventGroupProfileList(TSolvanta_ReportingEventGroupProfileList* Value) {
  SetListRecords(FSolvanta_ReportingEventGroupProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingChannel(TSolvanta_ReportingChannel* Value) {
  SetListItemRecord(FSolvanta_ReportingChannelList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingChannelList(TSolvanta_ReportingChannelList* Value) {
  SetListRecords(FSolvanta_ReportingChannelList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingPath(TSolvanta_ReportingPath* Value) {
  SetListItemRecord(FSolvanta_ReportingPathsList.get(), Value);
}
void TSolvanta::SetSolvanta_ReportingPathList(TSolvanta_ReportingPathList* Value) {
  SetListRecords(FSolvanta_ReportingPathsList.get(), Value);
}
void TSolvanta::SetSolvanta_CallDirectionProfile(TSolvanta_CallDirectionProfile* Value) {
  SetListItemRecord(FSolvanta_CallDirectionProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_CallDirectionProfileList(TSolvanta_CallDirectionProfileList* Value) {
  SetListRecords(FSolvanta_CallDirectionProfileList.get(), Value);
}
void TSolvanta::SetSolvanta_CallDirectionArea(TSolvanta_CallDirectionArea* Value) {
  SetListItemRecord(FSolvanta_CallDirectionAreaList.get(), Value);
}
void TSolvanta::SetSolvanta_CallDirectionAreaList(TSolvanta_CallDirectionAreaList* Value) {
  SetListRecords(FSolvanta_CallDirectionAreaList.get(), Value);
}
// Item is the base class here, so the cast in SetListItemRecord accepts whichever area profile
// class the list holds.
void TSolvanta::SetAreaProfile(TBaseAreaProfile* Value) { SetListItemRecord(FSolvanta_AreaProfileList.get(), Value); }
void TSolvanta::SetAreaProfileList(TSolvantaAreaProfileList* Value) {
  SetListRecords(FSolvanta_AreaProfileList.get(), Value);
}
void TSolvanta::SetPCRightProfileList(TPCRightProfileList* Value) { SetListRecords(FPCRightProfileList.get(), Value); }

void TSolvanta::SetRemoteControlPatternList(TRemoteControlPatternList* Value) {
  // Both lists must be of the Solvanta class; a list of another class or a null on either side
  // ends it without a change.
  auto* own = dynamic_cast<TSolvantaRemoteControlPetternList*>(FRemoteControlPatternList.get());
  if (own && dynamic_cast<TSolvantaRemoteControlPetternList*>(Value)) own->SetList(*Value);
}

// ---- The services the reporting channels ask of the panel ----------------------------------------------

void TSolvanta::GetNextAvailableIPReceiver(TSolvanta_IPReceiver* IPReceiver) {
  // Copies the first unused receiver but does not mark it as taken, so a second call before the
  // first is stored gives the same one. With none free, the caller's object is unchanged.
  if (!IPReceiver) return;
  if (auto* free = FindItem<TSolvanta_IPReceiver>(FSolvanta_CommIPReceiverList.get(),
                                                  [](const TSolvanta_IPReceiver& R) { return !R.Used(); }))
    IPReceiver->Assign(*free);
}

void TSolvanta::FreeIPReceiver(TSolvanta_IPReceiver* IPReceiver) {
  if (!IPReceiver) return;
  const uint32_t no = IPReceiver->No;
  auto* receiver = FindItem<TSolvanta_IPReceiver>(
      FSolvanta_CommIPReceiverList.get(), [no](const TSolvanta_IPReceiver& R) { return R.Used() && R.No == no; });
  if (!receiver) return;
  // Used is cleared after the reset so that the defaults cannot leave it set, and the item is
  // handed to the setter after both. The caller's copy comes last and shows the freed state.
  receiver->ResetToDefault();
  receiver->SetUsed(false);
  SetSolvanta_CommIPReceiver(receiver);
  IPReceiver->Assign(*receiver);
}

// Gives the receiver in two ways: a copy in IPReceiver, if one is passed, and a pointer to the
// panel's own item. Unlike the two methods above it does not look at used.
TSolvanta_IPReceiver* TSolvanta::GetIPReceiver(uint32_t IPReceiverID, TSolvanta_IPReceiver* IPReceiver) {
  auto* receiver = FindItem<TSolvanta_IPReceiver>(FSolvanta_CommIPReceiverList.get(),
                                                  [IPReceiverID](const TSolvanta_IPReceiver& R) { return R.No == IPReceiverID; });
  if (receiver && IPReceiver) IPReceiver->Assign(*receiver);
  return receiver;
}

// The phone list hangs off the communication setting, so without that setting there is nothing to
// search. The copy is not a reservation: the phone found stays unused.
void TSolvanta::GetNextAvailableDialer(TSolvanta_CommPhoneNumber* Dialer) {
  if (!Dialer || !FSolvantaCommunicationSetting) return;
  if (auto* free = FindItem<TSolvanta_CommPhoneNumber>(FSolvantaCommunicationSetting->Solvanta_PhoneNumberList(),
                                                       [](const TSolvanta_CommPhoneNumber& P) { return !P.Used(); }))
    Dialer->Assign(*free);
}

void TSolvanta::FreeDialer(TSolvanta_CommPhoneNumber* Dialer) {
  if (!Dialer || !FSolvantaCommunicationSetting) return;
  const uint32_t no = Dialer->No;
  auto* phone = FindItem<TSolvanta_CommPhoneNumber>(
      FSolvantaCommunicationSetting->Solvanta_PhoneNumberList(),
      [no](const TSolvanta_CommPhoneNumber& P) { return P.Used() && P.No == no; });
  if (!phone) return;
  phone->SetUsed(false);
  LoadPhoneNumberDefault(no);
  GetPhoneNumberDefault(no, Dialer);
  Dialer->Assign(*phone);
  Dialer->SetUsed(false);
}

// Null means no communication setting or no phone of that number; in both cases Dialer is left as
// it was.
TSolvanta_CommPhoneNumber* TSolvanta::GetDialer(uint32_t PhoneID, TSolvanta_CommPhoneNumber* Dialer) {
  if (!FSolvantaCommunicationSetting) return nullptr;
  auto* phone = FindItem<TSolvanta_CommPhoneNumber>(FSolvantaCommunicationSetting->Solvanta_PhoneNumberList(),
                                                    [PhoneID](const TSolvanta_CommPhoneNumber& P) { return P.No == PhoneID; });
  if (phone && Dialer) Dialer->Assign(*phone);
  return phone;
}

}  // namespace panel
