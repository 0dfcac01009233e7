/*
 * Implements reporting accounts, phone numbers and receivers, whose plain fields and lists come
 * from the option macros while the setters, labels and copies with rules of their own are written
 * out. A setter here stores a value when it differs from the stored one and then calls SetChanged,
 * so an equal value has no effect. Handlers run between the store and SetChanged and so see the
 * new value. Labels are worked out on reading from the stored text and No, so a renumbered item
 * needs no refresh. CopyFrom is built on Assign and then puts back what identifies the target.
 */
#include "panel/options/reporting_objects.h"

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "platform/text_utf16.h"

namespace panel {

namespace {

constexpr int kTextPhoneNumber = 457;
constexpr int kTextNone = 458;
constexpr int kTextIPReporting = 178;

// The default label as UTF-8: the text, a blank and the number as exactly three digits.
std::string DefaultLabel(int TextId, const char* English, uint32_t No) {
  // The remainder keeps the number at three digits and within int32_t: No 7 gives "007" and No
  // 1012 gives "012".
  return foundation::TranslateConst(TextId, English) + " " +
         foundation::IntToStrZeroPadded(static_cast<int32_t>(No % 1000), 3);
}

// The cut comes after the conversion, so it works on the ANSI text that is returned and not on the
// longer UTF-8 form.
std::string ShortText(const std::string& utf8) { return CutShortText(foundation::ToAnsi(utf8).str()); }

// A label of blanks alone counts as blank, just like an empty one.
bool IsBlankLabel(std::string_view label) { return TrimLeftBlanks(label).empty(); }
bool IsBlankLabel(std::u16string_view label) { return TrimLeftBlanks(label).empty(); }

// Saves the target's identity, lets Assign overwrite the target, then puts the identity back. The
// label is carried as shown, so a receiver with No 3 and a blank label ends up with "IP Reporting
// 003" as its stored text and no longer follows No.
template <class Receiver>
bool CopyKeepingIdentity(Receiver& Target, const Receiver* Source,
                         auto (Receiver::*GetLabel)() const, void (Receiver::*SetLabel)(const decltype((Target.*GetLabel)())&)) {
  if (!Source) return false;
  const platform::Guid guid = Target.Guid();
  const uint32_t no = Target.No;
  const uint32_t itemIndex = Target.ItemIndex;
  // Must be read before Assign, because a default label is built from the target's own No.
  const auto label = (Target.*GetLabel)();
  Target.Assign(*Source);
  Target.SetGuid(guid);
  (Target.*SetLabel)(label);
  // Written directly and not through a setter, so putting the number back does not itself mark the
  // target changed.
  Target.No = no;
  Target.ItemIndex = itemIndex;
  return true;
}

}  // namespace

// ---- TCommReportingAccount ----------------------------------------------------------------------

HRVS_OPTION_TABLE(TCommReportingAccount, HRVS_COMM_REPORTING_ACCOUNT,
                  NX_PROP_RW(Comm_ReportingAccountID, Comm_ReportingAccountID, SetComm_ReportingAccountID))
HRVS_OPTION_FIELD_OPS(TCommReportingAccount, HRVS_COMM_REPORTING_ACCOUNT)

void TCommReportingAccount::Assign(const netmsg::TPersistent& Source) {
  // A source of another class gives its inherited part only.
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TCommReportingAccount*>(&Source)) {
    AssignFields(*source);
    // The handler is no listed field, so AssignFields does not bring it over. The copy then calls
    // the same handler as the source.
    OnAccountChanged = source->OnAccountChanged;
  }
}

// A null source or one of another class counts as different. The handler is not compared.
bool TCommReportingAccount::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TCommReportingAccount*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source);
}

void TCommReportingAccount::SetComm_ReportingAccountNum(const std::string& Value) {
  // Padding comes before the comparison, so "12" set over a stored "0012" is no change. An empty
  // value becomes "0000", and four or more characters stay as given.
  std::string padded = Value.size() < 4 ? std::string(4 - Value.size(), '0') + Value : Value;
  if (!StoreIfDifferent(FComm_ReportingAccountNum, padded)) return;
  if (OnAccountChanged) {
    OnAccountChanged(No, FComm_ReportingAccountNum);
    // The handler gets the member by reference and may have lengthened it, so the cut has to
    // follow the call.
    FComm_ReportingAccountNum = CutShortText(std::move(FComm_ReportingAccountNum));
  }
  SetChanged(true);
}

void TCommReportingAccount::SetComm_ReportingAccountID(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

// ---- TCommPhoneNumber ---------------------------------------------------------------------------

HRVS_OPTION_TABLE(TCommPhoneNumber, HRVS_COMM_PHONE_NUMBER,
                  NX_PROP_RW(CommPhoneNumberID, CommPhoneNumberID, SetCommPhoneNumberID))
HRVS_OPTION_FIELD_OPS(TCommPhoneNumber, HRVS_COMM_PHONE_NUMBER)

void TCommPhoneNumber::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TCommPhoneNumber*>(&Source)) {
    AssignFields(*source);
    OnFormatChanged = source->OnFormatChanged;
  }
}

bool TCommPhoneNumber::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TCommPhoneNumber*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source);
}

// The handler is told the item number and the new format while the phone number is not yet marked
// changed by this call.
void TCommPhoneNumber::SetComm_ReportingFormat(const TReportingFormatType& Value) {
  if (!StoreIfDifferent(FComm_ReportingFormat, Value)) return;
  if (OnFormatChanged) OnFormatChanged(CommPhoneNumberID(), Value);
  SetChanged(true);
}

void TCommPhoneNumber::SetComm_PhoneNumber(const std::string& Value) {
  const std::string number = CutShortText(Value);
  // Blanks at the ends alone make no change: "555 " set over "555" leaves the old text and its
  // length 3.
  if (TrimBlanks(FComm_PhoneNumber) == TrimBlanks(number)) return;
  FComm_PhoneNumber = number;
  // Taken from the cut text that is stored, end blanks included, so the length always matches the
  // number set here.
  FComm_PhoneNumberLength = static_cast<uint8_t>(number.size());
  SetChanged(true);
}

std::string TCommPhoneNumber::Comm_PhoneNumberLabel() const {
  if (!IsBlankLabel(FComm_PhoneNumberLabel)) return FComm_PhoneNumberLabel;
  if (No == 0) return ShortText(foundation::TranslateConst(kTextNone, "None"));
  return ShortText(DefaultLabel(kTextPhoneNumber, "Phone Number", No));
}

// A blank value set over a real label brings the default label back, while one blank text set over
// another changes nothing.
void TCommPhoneNumber::SetComm_PhoneNumberLabel(const std::string& Value) {
  const std::string label = CutShortText(Value);
  if (TrimBlanks(FComm_PhoneNumberLabel) == TrimBlanks(label)) return;
  FComm_PhoneNumberLabel = label;
  SetChanged(true);
}

void TCommPhoneNumber::SetCommPhoneNumberID(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

HRVS_OPTION_DEFINE(TSolvanta_CommPhoneNumber, HRVS_SOLVANTA_COMM_PHONE_NUMBER)
HRVS_OPTION_DEFINE(TPanel_IPReportingOptions, HRVS_PANEL_IP_REPORTING_OPTIONS)

// ---- TPanel_IPReceiver --------------------------------------------------------------------------

HRVS_OPTION_TABLE(TPanel_IPReceiver, HRVS_PANEL_IP_RECEIVER)
HRVS_OPTION_FIELD_OPS(TPanel_IPReceiver, HRVS_PANEL_IP_RECEIVER)

void TPanel_IPReceiver::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanel_IPReceiver*>(&Source)) {
    AssignFields(*source);
    // The address bytes are not in the field list, so Assign and IsDifferent each handle them
    // apart from the text.
    for (int k = 1; k <= 4; ++k) {
      FWan1[k - 1] = source->GetWan1(k);
      FWan2[k - 1] = source->GetWan2(k);
    }
  }
}

bool TPanel_IPReceiver::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TPanel_IPReceiver*>(Source);
  if (!source || inherited::IsDifferent(Source) || FieldsDiffer(*source)) return true;
  // Equal address texts do not prove equal bytes, since SetWan1 and SetWan2 change a byte without
  // touching the text.
  for (int k = 1; k <= 4; ++k)
    if (GetWan1(k) != source->GetWan1(k) || GetWan2(k) != source->GetWan2(k)) return true;
  return false;
}

std::u16string TPanel_IPReceiver::IPReceiverLabel() const {
  // No 0 has no special text here, unlike a phone number: it shows "IP Reporting 000".
  if (!IsBlankLabel(FIPReceiverLabel)) return FIPReceiverLabel;
  return platform::Utf8ToUtf16(DefaultLabel(kTextIPReporting, "IP Reporting", No));
}

void TPanel_IPReceiver::SetIPReceiverLabel(const std::u16string& Value) {
  // Compared with the stored label, not the shown one, so setting the default text on a receiver
  // with a blank label stores it and marks the receiver changed.
  if (StoreIfDifferent(FIPReceiverLabel, Value)) SetChanged(true);
}

void TPanel_IPReceiver::SetIPAddressWan1(const std::string& Value) {
  // An equal text returns before the bytes are parsed, so bytes set one by one through SetWan1
  // stay as they are.
  if (!StoreIfDifferent(FIPAddressWan1, Value)) return;
  foundation::IPTextToBytes(FIPAddressWan1, FWan1[0], FWan1[1], FWan1[2], FWan1[3]);
  SetChanged(true);
}

void TPanel_IPReceiver::SetIPAddressWan2(const std::string& Value) {
  if (!StoreIfDifferent(FIPAddressWan2, Value)) return;
  foundation::IPTextToBytes(FIPAddressWan2, FWan2[0], FWan2[1], FWan2[2], FWan2[3]);
  SetChanged(true);
}

void TPanel_IPReceiver::SetWan1(int Index, uint8_t Value) {
  // The range test comes first, so a bad index never reaches the array.
  if (Index >= 1 && Index <= 4 && StoreIfDifferent(FWan1[Index - 1], Value)) SetChanged(true);
}

void TPanel_IPReceiver::SetWan2(int Index, uint8_t Value) {
  if (Index >= 1 && Index <= 4 && StoreIfDifferent(FWan2[Index - 1], Value)) SetChanged(true);
}

uint8_t TPanel_IPReceiver::GetWan1(int Index) const { return Index >= 1 && Index <= 4 ? FWan1[Index - 1] : 0; }
uint8_t TPanel_IPReceiver::GetWan2(int Index) const { return Index >= 1 && Index <= 4 ? FWan2[Index - 1] : 0; }

// The label functions are virtual and called through member pointers, so an override in a derived
// receiver is used.
bool TPanel_IPReceiver::CopyFrom(const TPanel_IPReceiver* Source) {
  return CopyKeepingIdentity<TPanel_IPReceiver>(*this, Source, &TPanel_IPReceiver::IPReceiverLabel,
                                                &TPanel_IPReceiver::SetIPReceiverLabel);
}

// ---- TLP896IPReceiver ---------------------------------------------------------------------------

HRVS_OPTION_DEFINE(TLP896IPReceiver, HRVS_LP896_IP_RECEIVER)

bool TLP896IPReceiver::CopyFrom(const TLP896IPReceiver* Source) { return TPanel_IPReceiver::CopyFrom(Source); }

// ---- TPanel_SMSReceiver -------------------------------------------------------------------------

HRVS_OPTION_DEFINE(TPanel_SMSReceiver, HRVS_PANEL_SMS_RECEIVER)

std::string TPanel_SMSReceiver::ReceiverLabel() const {
  if (!IsBlankLabel(FReceiverLabel)) return FReceiverLabel;
  // SMS receivers share the default text of the IP receivers, here as shortened ANSI text.
  return ShortText(DefaultLabel(kTextIPReporting, "IP Reporting", No));
}

void TPanel_SMSReceiver::SetReceiverLabel(const std::string& Value) {
  if (StoreIfDifferent(FReceiverLabel, Value)) SetChanged(true);
}

bool TPanel_SMSReceiver::CopyFrom(const TPanel_SMSReceiver* Source) {
  return CopyKeepingIdentity<TPanel_SMSReceiver>(*this, Source, &TPanel_SMSReceiver::ReceiverLabel,
                                                 &TPanel_SMSReceiver::SetReceiverLabel);
}

// ---- Lists --------------------------------------------------------------------------------------

HRVS_OPTION_LIST_DEFINE(TCommReportingAccountList, TCommReportingAccount, )
HRVS_OPTION_LIST_DEFINE(TCommPhoneNumberList, TCommPhoneNumber, )
HRVS_OPTION_LIST_DEFINE(TPanel_IPReceiverList, TPanel_IPReceiver, HRVS_TAKE_CHANGED_STATUS_ONLY)
HRVS_OPTION_LIST_DEFINE(TPanel_SMSReceiverList, TPanel_SMSReceiver, HRVS_TAKE_CHANGED_STATUS_ONLY)

TPanel_IPReceiver* TPanel_IPReceiverList::GetItemsWithNo(uint32_t No) const {
  // A failed lookup gives null as well, since casting a null pointer yields null.
  return dynamic_cast<TPanel_IPReceiver*>(foundation::THalvionObjectList::GetItemsWithNo(No));
}

TPanel_SMSReceiver* TPanel_SMSReceiverList::GetItemsWithNo(uint32_t No) const {
  return dynamic_cast<TPanel_SMSReceiver*>(foundation::THalvionObjectList::GetItemsWithNo(No));
}

}  // namespace panel
