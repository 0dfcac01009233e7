// The phone numbers and the telephone reporting accounts of the Solvanta panel.
//
// Record type 11 (PHONE), record n = phone number n (1 to 69):
//   group 0 16 bytes  the digits, two a byte, the first in the high half, the halves after
//                     the last digit 0 (the digit code: "0" or blank 0, "1".."9" 1..9, "*" 11,
//                     "#" 12, "T" 13, "W" 14, "P" 15)
//   group 1  1 byte   the reporting format (numbers 1 to 4 only)
//   group 2 32 bytes  the label, blank-padded
//   group 3  1 byte   bit 0 used, bit 1 active (both written with the used value)
//   group 4  1 byte   the number of digits
// Record type 12 (REPORTING ACCOUNTS), record n = account n (1 to 32):
//   group 0  4 bytes  the account number, two hexadecimal digits a byte (read: bytes 0 and 1)
//   group 1 32 bytes  the label, blank-padded
//   group 2  1 byte   bit 0 used
// The account choice is bit 1 of byte 9 of the system-options record (type 14, record 1).
//
// Account numbers and phone digits are never logged.
#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_reporting_records.h"
#include "panel/options/comm_settings.h"
#include "panel/options/record_items.h"
#include "panel/options/reporting_objects.h"

namespace panel {

using namespace solvanta_reporting;

namespace {

// The digit codes of Value into a fresh digits group; false for a text that has more than
// 32 characters or a character outside the code.
bool EncodePhoneDigits(const std::string& Value, TDynArray& DA) {
  // When the result is false DA must not be used: a text that is too long leaves it as it came in,
  // and a character outside the code leaves it holding the codes of the characters before it.
  if (Value.size() > kPhoneDigitCount) return false;
  // Zeroing the whole group first gives the halves after the last digit their 0 and lets the loop
  // OR each code in without clearing anything.
  DA.assign(kPhoneDigitsLength, 0);
  // The converter reports a character outside the code by throwing. It is caught here so that
  // callers see a refused number as a plain false.
  try {
    for (size_t i = 0; i < Value.size(); ++i) {
      const uint8_t code = foundation::NewConvertSpecialphoneNumberKeyToByte(Value[i]);
      // Even positions fill the high half of a byte, odd ones the low half: "12#" gives 0x10, then
      // 0x12 in byte 0, and 0xC0 in byte 1.
      DA[i / 2] = static_cast<uint8_t>(DA[i / 2] | (i % 2 == 0 ? code << 4 : code));
    }
  } catch (const foundation::Exception&) {
    return false;
  }
  return true;
}

}  // namespace

// ---- Phone numbers --------------------------------------------------------------------------------

TSolvanta_CommPhoneNumber* TSolvanta::PhoneNumberItem(uint32_t No) const {
  // Null covers both a missing setting and a number for which no item is found. The setters below
  // test for it before they touch the record, so an unknown number changes neither side.
  if (!FSolvantaCommunicationSetting) return nullptr;
  return RecordItem<TSolvanta_CommPhoneNumber>(FSolvantaCommunicationSetting->Solvanta_PhoneNumberList(), No);
}

TCommReportingAccount* TSolvanta::ReportingAccountItem(uint32_t No) const {
  if (!FSolvantaCommunicationSetting) return nullptr;
  return RecordItem<TCommReportingAccount>(FSolvantaCommunicationSetting->Solvanta_ReportingAccountList(), No);
}

void TSolvanta::ForEachPhoneNumber(const std::function<void(TSolvanta_CommPhoneNumber&)>& Use) const {
  if (!FSolvantaCommunicationSetting) return;
  const TCommPhoneNumberList* list = FSolvantaCommunicationSetting->Solvanta_PhoneNumberList();
  // The cast yields null for an empty entry and for an item of another class, so Use gets an
  // existing Solvanta number and needs no check of its own.
  for (int i = 0; i < list->Count(); ++i)
    if (auto* phone = dynamic_cast<TSolvanta_CommPhoneNumber*>(list->GetItem(i))) Use(*phone);
}

void TSolvanta::ForEachReportingAccount(const std::function<void(TCommReportingAccount&)>& Use) const {
  if (!FSolvantaCommunicationSetting) return;
  const TCommReportingAccountList* list = FSolvantaCommunicationSetting->Solvanta_ReportingAccountList();
  for (int i = 0; i < list->Count(); ++i)
    if (TCommReportingAccount* account = list->GetItem(i)) Use(*account);
}

// The group is replaced by this one byte without being read first. A byte whose bits have separate
// meanings has to go through PatchRecordBits instead, or its other bits are lost.
void TSolvanta::StoreRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Value) {
  RecordAccess().Store(RecordType, RecordNo, GroupID, TDynArray{Value});
}

// Read, change and write back, so that the bits outside Mask and the other bytes of the group keep
// their stored values. Offset must be below Length. If the group cannot be read, nothing is stored
// and the result is false.
bool TSolvanta::PatchRecordBits(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length,
                                size_t Offset, uint8_t Mask, bool Value) {
  TDynArray da;
  if (!RecordAccess().Retrieve(RecordType, RecordNo, GroupID, Length, false, da)) return false;
  // A group that comes back short is filled with zeros up to Length; without this the access at
  // Offset could run past the end.
  if (da.size() < Length) da.resize(Length, 0);
  // With Mask 0x03 a stored 0x05 becomes 0x07 for true and 0x04 for false; bit 2 survives both
  // ways.
  da[Offset] = static_cast<uint8_t>(Value ? da[Offset] | Mask : da[Offset] & ~Mask);
  RecordAccess().Store(RecordType, RecordNo, GroupID, da);
  return true;
}

// Value is assigned only on success, so a caller's starting value stays in place when the group is
// missing or empty.
bool TSolvanta::RetrieveRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, bool IsDefault,
                                   uint8_t& Value) {
  TGroupRead da;
  if (!RecordAccess().Read(RecordType, RecordNo, GroupID, 1, IsDefault, da) || da.size() == 0) return false;
  Value = da[0];
  return true;
}

// False means either that there is no such item or that the text was refused. Only the digits
// group is written here; the length group needs its own call to SetPhoneNumberLength.
bool TSolvanta::SetPhoneNumber(uint32_t RecordNo, const std::string& Value) {
  TSolvanta_CommPhoneNumber* phone = PhoneNumberItem(RecordNo);
  if (!phone) return false;
  TDynArray da;
  // Checked before anything changes: a refused number leaves item and record as they were.
  if (!EncodePhoneDigits(Value, da)) return false;
  phone->SetComm_PhoneNumber(Value);
  RecordAccess().Store(kPhoneRecordType, RecordNo, kPhoneDigitsGroup, da);
  return true;
}

void TSolvanta::SetPhoneReportingFormat(uint32_t RecordNo, TReportingFormatType Value) {
  TSolvanta_CommPhoneNumber* phone = PhoneNumberItem(RecordNo);
  if (!phone) return;
  phone->SetComm_ReportingFormat(Value);
  StoreRecordByte(kPhoneRecordType, RecordNo, kPhoneFormatGroup, static_cast<uint8_t>(Value));
}

void TSolvanta::SetPhoneNumberLength(uint32_t RecordNo, uint8_t Value) {
  TSolvanta_CommPhoneNumber* phone = PhoneNumberItem(RecordNo);
  if (!phone) return;
  phone->SetComm_PhoneNumberLength(Value);
  StoreRecordByte(kPhoneRecordType, RecordNo, kPhoneLengthGroup, Value);
}

void TSolvanta::SetPhoneLabel(uint32_t RecordNo, const std::string& Value) {
  TSolvanta_CommPhoneNumber* phone = PhoneNumberItem(RecordNo);
  if (!phone) return;
  // Only the item's setter depends on a difference. The record is written in either case, so an
  // item that already shows the label still gets its record brought into line.
  if (phone->Comm_PhoneNumberLabel() != Value) phone->SetComm_PhoneNumberLabel(Value);
  RecordAccess().Store(kPhoneRecordType, RecordNo, kPhoneLabelGroup, PaddedLabel(Value));
}

void TSolvanta::SetPhoneUsed(uint32_t RecordNo, bool Value) {
  TSolvanta_CommPhoneNumber* phone = PhoneNumberItem(RecordNo);
  if (!phone) return;
  phone->SetUsed(Value);
  // Both flags move together through one mask, while the remaining bits of the flags byte keep
  // what the record holds.
  PatchRecordBits(kPhoneRecordType, RecordNo, kPhoneFlagsGroup, 1, 0, kUsedBit | kActiveBit, Value);
}

void TSolvanta::FillPhoneUsed() {
  ForEachPhoneNumber([this](TSolvanta_CommPhoneNumber& Phone) {
    uint8_t flags = 0;
    // The return leaves the lambda, not the fill: this number keeps its present flags and the walk
    // goes on with the next one.
    if (!RetrieveRecordByte(kPhoneRecordType, Phone.CommPhoneNumberID(), kPhoneFlagsGroup, false, flags)) return;
    Phone.SetUsed((flags & kUsedBit) != 0);
    Phone.SetActive((flags & kActiveBit) != 0);
  });
}

void TSolvanta::FillPhoneLabels() {
  ForEachPhoneNumber([this](TSolvanta_CommPhoneNumber& Phone) {
    TDynArray da;
    if (!RecordAccess().RetrieveLabel(kPhoneRecordType, Phone.CommPhoneNumberID(), kPhoneLabelGroup,
                                      kRecordLabelLength, false, da))
      return;
    // Phone items hold their label as UTF-8, whereas the record gives wide text, hence the
    // conversion. Account items take the wide text directly.
    Phone.SetComm_PhoneNumberLabel(netmsg::WideToUtf8(LabelFromRecordGroup(da)));
  });
}

void TSolvanta::FillPhoneNumberLengths() {
  ForEachPhoneNumber([this](TSolvanta_CommPhoneNumber& Phone) {
    uint8_t length = 0;
    if (RetrieveRecordByte(kPhoneRecordType, Phone.CommPhoneNumberID(), kPhoneLengthGroup, false, length))
      Phone.SetComm_PhoneNumberLength(length);
  });
}

void TSolvanta::SetPhoneRecordTypes() {
  ForEachPhoneNumber([](TSolvanta_CommPhoneNumber& Phone) { Phone.SetRecordType(kPhoneRecordType); });
}

// Reads the default values, not the current ones, into the caller's object; neither the panel's
// own item nor its record is set from them here. A group that cannot be read leaves that property
// of the object as it was.
void TSolvanta::GetPhoneNumberDefault(uint32_t PhoneNumberNo, TSolvanta_CommPhoneNumber* DefaultPhoneNumber) {
  if (!DefaultPhoneNumber) return;
  TSolvanta_CommPhoneNumber& target = *DefaultPhoneNumber;
  target.SetCommPhoneNumberID(PhoneNumberNo);
  uint8_t b = 0;
  if (RetrieveRecordByte(kPhoneRecordType, PhoneNumberNo, kPhoneFlagsGroup, true, b)) {
    target.SetUsed((b & kUsedBit) != 0);
    target.SetActive((b & kActiveBit) != 0);
  }
  TDynArray da;
  if (RecordAccess().Retrieve(kPhoneRecordType, PhoneNumberNo, kPhoneLabelGroup, kRecordLabelLength, true, da)) {
    target.SetComm_PhoneNumberLabel(netmsg::WideToUtf8(LabelFromRecordGroup(da)));
    TDynArray shown;
    if (TDataStreamManager* dsm = DSMan())
      dsm->SetNewLabelFormatWithBlancs(LabelBytes(netmsg::Utf8ToWide(target.Comm_PhoneNumberLabel())),
                                       kPhoneRecordType, PhoneNumberNo, kPhoneLabelGroup, shown, kRecordLabelLength);
  }
  // Numbers past the dialer ones have no format group to read, so they get a fixed format.
  if (PhoneNumberNo > kDialerPhoneCount)
    target.SetComm_ReportingFormat(rfFutureUse15);
  else if (RetrieveRecordByte(kPhoneRecordType, PhoneNumberNo, kPhoneFormatGroup, true, b))
    target.SetComm_ReportingFormat(static_cast<TReportingFormatType>(b));
  // Kept in a variable of its own because the digits below are cut by it. It stays 0 if the group
  // cannot be read, and that selects the stripping branch.
  uint8_t length = 0;
  if (RetrieveRecordByte(kPhoneRecordType, PhoneNumberNo, kPhoneLengthGroup, true, length))
    target.SetComm_PhoneNumberLength(length);
  da.clear();
  if (RecordAccess().Retrieve(kPhoneRecordType, PhoneNumberNo, kPhoneDigitsGroup, kPhoneDigitsLength, true, da)) {
    std::string number;
    // Each byte holds two digits, so the group's real size sets the first limit and
    // kPhoneDigitCount the second; a short group just gives fewer digits.
    for (size_t i = 0; i < 2 * da.size() && i < kPhoneDigitCount; ++i) {
      const uint8_t code = PhoneDigitCode(da, i);
      // The digit code has no character for 10, so such a half adds nothing to the number.
      if (code != 10) number += foundation::NewConvertByteToSpecialphoneNumberKey(code);
    }
    // The stored length says how many digits are real, trailing "0" digits included; only
    // a record without a length leaves the padding to strip.
    if (length > 0) {
      // Stored bytes 0x12 0x30 followed by zeros read as "1230000..."; a length of 4 gives "1230",
      // while stripping would give "123" and lose a real digit.
      if (number.size() > length) number.resize(length);
    } else {
      while (!number.empty() && number.back() == '0') number.pop_back();
    }
    target.SetComm_PhoneNumber(number);
  }
  target.SetComm_PhoneType(PhoneTypeOf(PhoneNumberNo));
}

// The defaults go into a temporary object first and then through the ordinary setters, so that the
// panel's item and its current record are changed together.
void TSolvanta::LoadPhoneNumberDefault(uint32_t PhoneNumberNo) {
  if (!PhoneNumberItem(PhoneNumberNo)) return;
  auto phone = std::make_unique<TSolvanta_CommPhoneNumber>();
  GetPhoneNumberDefault(PhoneNumberNo, phone.get());
  SetPhoneUsed(PhoneNumberNo, phone->Used());
  SetPhoneReportingFormat(PhoneNumberNo, phone->Comm_ReportingFormat());
  SetPhoneNumber(PhoneNumberNo, phone->Comm_PhoneNumber());
  SetPhoneLabel(PhoneNumberNo, phone->Comm_PhoneNumberLabel());
  SetPhoneNumberLength(PhoneNumberNo, phone->Comm_PhoneNumberLength());
}

// True also means that there was nothing to do, for null or an unchanged item. False comes only
// from SetPhoneNumber; the used flag, format and label have been written by then all the same.
bool TSolvanta::SetCommPhoneNumber(TSolvanta_CommPhoneNumber* Dialer) {
  if (!Dialer || !Dialer->Changed()) return true;
  // Taken first: Dialer may be the panel's own number, which the writers change.
  const uint32_t no = Dialer->No;
  const bool used = Dialer->Used();
  const TReportingFormatType format = Dialer->Comm_ReportingFormat();
  const std::string number = Dialer->Comm_PhoneNumber();
  const std::string label = Dialer->Comm_PhoneNumberLabel();
  const uint8_t length = Dialer->Comm_PhoneNumberLength();
  SetPhoneUsed(no, used);
  // For an unused number the values taken above are dropped, and item and record go back to the
  // defaults.
  if (!used) {
    LoadPhoneNumberDefault(no);
    return true;
  }
  SetPhoneReportingFormat(no, format);
  const bool stored = SetPhoneNumber(no, number);
  SetPhoneLabel(no, label);
  // The length goes with the digits. If "555A" with length 4 is refused while seven digits are
  // stored, writing the 4 would leave a length that does not fit the digits still in the record.
  if (stored) SetPhoneNumberLength(no, length);
  return stored;
}

// ---- Telephone reporting accounts -----------------------------------------------------------------

void TSolvanta::SetReportingAccountNumber(uint32_t RecordNo, const std::string& Value) {
  TCommReportingAccount* account = ReportingAccountItem(RecordNo);
  if (!account) return;
  account->SetComm_ReportingAccountNum(Value);
  StoreAccountDigits(kAccountRecordType, RecordNo, Value);
}

void TSolvanta::StoreAccountDigits(uint32_t RecordType, uint32_t RecordNo, const std::string& Value) {
  TDynArray da;
  // The encoder is given the group as it stands in the record, so the read has to come first, and
  // without it nothing is stored.
  if (!RecordAccess().Retrieve(RecordType, RecordNo, kAccountDigitsGroup, kAccountDigitsLength, false, da)) return;
  if (da.size() < kAccountDigitsLength) da.resize(kAccountDigitsLength, 0);
  TSerialCodec::Encode(Value, da);
  RecordAccess().Store(RecordType, RecordNo, kAccountDigitsGroup, da);
}

bool TSolvanta::RetrieveAccountDigits(uint32_t RecordType, uint32_t RecordNo, bool IsDefault, std::string& Value) {
  TDynArray da;
  // Two bytes must be there before they are indexed. Each gives two hexadecimal digits, so 0x12
  // and 0x34 read as "1234"; the rest of the group is not looked at.
  if (!RecordAccess().Retrieve(RecordType, RecordNo, kAccountDigitsGroup, kAccountDigitsLength, IsDefault, da) ||
      da.size() < 2)
    return false;
  Value = ReportCodeText(da[0]) + ReportCodeText(da[1]);
  return true;
}

void TSolvanta::SetReportingAccountUsed(uint32_t RecordNo, bool Value) {
  TCommReportingAccount* account = ReportingAccountItem(RecordNo);
  if (!account) return;
  account->SetUsed(Value);
  PatchRecordBits(kAccountRecordType, RecordNo, kAccountFlagsGroup, 1, 0, kUsedBit, Value);
}

void TSolvanta::FillReportingAccountUsed() {
  ForEachReportingAccount([this](TCommReportingAccount& Account) {
    uint8_t flags = 0;
    if (RetrieveRecordByte(kAccountRecordType, Account.No, kAccountFlagsGroup, false, flags))
      Account.SetUsed((flags & kUsedBit) != 0);
  });
}

void TSolvanta::SetComm_ReportingAccountLabel(uint32_t ReportingAccountNO, const std::string& Value) {
  TCommReportingAccount* account = ReportingAccountItem(ReportingAccountNO);
  if (!account) return;
  // The item compares and keeps wide text, while the padded record label is built from the UTF-8
  // value.
  const std::u16string label = netmsg::Utf8ToWide(Value);
  if (account->Comm_ReportingAccountLabel() == label) return;
  account->SetComm_ReportingAccountLabel(label);
  RecordAccess().Store(kAccountRecordType, ReportingAccountNO, kAccountLabelGroup, PaddedLabel(Value));
}

void TSolvanta::FillReportingAccountLabels() {
  ForEachReportingAccount([this](TCommReportingAccount& Account) {
    TDynArray da;
    if (RecordAccess().RetrieveLabel(kAccountRecordType, Account.No, kAccountLabelGroup, kRecordLabelLength, false,
                                     da))
      Account.SetComm_ReportingAccountLabel(LabelFromRecordGroup(da));
  });
}

void TSolvanta::SetSelectReportingAccount(bool Value) {
  if (!FSolvantaCommunicationSetting) return;
  FSolvantaCommunicationSetting->SetSelectReportingAccount(Value);
  // The choice shares its group with other system options, so the whole group is read and only
  // this bit changed: 0x05 in that byte becomes 0x07 when the choice is switched on.
  PatchRecordBits(kSystemOptionsRecordType, 1, kSystemOptionsGroup, kSystemOptionsLength, kReportingOptions1Byte,
                  kSelectReportingAccountBit, Value);
}

void TSolvanta::LoadSelectReportingAccount() {
  if (!FSolvantaCommunicationSetting) return;
  TDynArray da;
  // The byte is addressed by a zero-based index, so an index of 9 needs at least ten bytes. A
  // shorter group leaves the setting as it is.
  if (!RecordAccess().Retrieve(kSystemOptionsRecordType, 1, kSystemOptionsGroup, kSystemOptionsLength, false, da) ||
      da.size() <= kReportingOptions1Byte)
    return;
  FSolvantaCommunicationSetting->SetSelectReportingAccount((da[kReportingOptions1Byte] & kSelectReportingAccountBit) !=
                                                           0);
}

// Supplies the identity, label and number only. The used flag is not read, so an account that is
// being reset needs it written separately, as SetCommunicationSetting does before it loads the
// defaults.
void TSolvanta::GetReportingAccountDefault(uint32_t RecordNo, TCommReportingAccount* Account) {
  if (!Account) return;
  Account->SetComm_ReportingAccountID(RecordNo);
  TDynArray da;
  if (RecordAccess().Retrieve(kAccountRecordType, RecordNo, kAccountLabelGroup, kRecordLabelLength, true, da)) {
    Account->SetComm_ReportingAccountLabel(LabelFromRecordGroup(da));
    TDynArray padded;
    if (TDataStreamManager* dsm = DSMan())
      dsm->SetNewLabelFormatWithBlancs(LabelBytes(Account->Comm_ReportingAccountLabel()), kAccountRecordType,
                                       RecordNo, kAccountLabelGroup, padded, kRecordLabelLength);
  }
  std::string number;
  if (RetrieveAccountDigits(kAccountRecordType, RecordNo, true, number)) Account->SetComm_ReportingAccountNum(number);
}

void TSolvanta::LoadReportingAccountDefault(uint32_t RecordNo) {
  if (!ReportingAccountItem(RecordNo)) return;
  auto account = std::make_unique<TCommReportingAccount>();
  GetReportingAccountDefault(RecordNo, account.get());
  // A default that reads as exactly four zeros is handed on as an empty number; something like
  // "0010" passes through unchanged.
  if (account->Comm_ReportingAccountNum() == "0000") account->SetComm_ReportingAccountNum("");
  SetReportingAccountNumber(RecordNo, account->Comm_ReportingAccountNum());
  SetComm_ReportingAccountLabel(RecordNo, netmsg::WideToUtf8(account->Comm_ReportingAccountLabel()));
}

// ---- The whole setting ----------------------------------------------------------------------------

void TSolvanta::SetCommunicationSetting(TSolvanta_CommunicationSetting* Value) {
  if (!Value) return;
  if (Value->Changed()) SetSelectReportingAccount(Value->SelectReportingAccount());
  const TCommReportingAccountList* accounts = Value->Solvanta_ReportingAccountList();
  for (int i = 0; i < accounts->Count(); ++i) {
    const TCommReportingAccount* account = accounts->GetItem(i);
    if (!account || !account->Changed()) continue;
    // The values are copied before the first setter runs, because the account may be the very item
    // that the setters change.
    const uint32_t no = account->No;
    const bool used = account->Used();
    const std::string number = account->Comm_ReportingAccountNum();
    const std::string label = netmsg::WideToUtf8(account->Comm_ReportingAccountLabel());
    SetReportingAccountUsed(no, used);
    if (used) {
      SetReportingAccountNumber(no, number);
      SetComm_ReportingAccountLabel(no, label);
    } else {
      LoadReportingAccountDefault(no);
    }
  }
  TCommPhoneNumberList* phones = Value->Solvanta_PhoneNumberList();
  // An entry of another class becomes null in the cast, which SetCommPhoneNumber takes as nothing
  // to do. A refused number does not stop the ones after it.
  for (int i = 0; i < phones->Count(); ++i)
    SetCommPhoneNumber(dynamic_cast<TSolvanta_CommPhoneNumber*>(phones->GetItem(i)));
}

}  // namespace panel
