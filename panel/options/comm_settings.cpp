/*
 * Keeps account digits, phone formats and the item lists of a setting in step while they are
 * edited, copied or compared. In the Solvanta setting, creation and each list copy end in
 * HookItems, which routes an item's events to ReportingAccountChanged or PhoneNumberFormatChanged.
 * Both consult FSelectReportingAccount: when it is set, item n of one list answers to item n of
 * the other; otherwise the phone list as a whole decides. Stored accounts are rewritten past their
 * setters, so a rewrite raises no further event. The Ventrima setting only creates, copies and
 * compares its lists.
 */
#include "panel/options/comm_settings.h"

#include "netmsg/published_properties.h"

#include <algorithm>

namespace panel {

// ---- TMGCommunicationSetting --------------------------------------------------------------------

HRVS_OPTION_DEFINE(TMGCommunicationSetting, HRVS_MG_COMMUNICATION_SETTING)

namespace {

// Writes into an account's number and a phone number's format directly, past their setters
// (which would pad, fire the item's event and mark it).
struct AccountNumberField : TCommReportingAccount {
  static std::string& Of(TCommReportingAccount& account) {
    // The member is named through the derived struct to satisfy the access check, yet the
    // resulting pointer has the base's type, so it applies to any TCommReportingAccount without a
    // cast.
    return account.*(&AccountNumberField::FComm_ReportingAccountNum);
  }
};
struct PhoneFormatField : TCommPhoneNumber {
  static TReportingFormatType& Of(TCommPhoneNumber& phone) {
    return phone.*(&PhoneFormatField::FComm_ReportingFormat);
  }
};

bool IsSIAFormat(TReportingFormatType Format) { return Format == rfSIA_FSK_Level2; }
// Ordinals 0 to 7 other than SIA; 8 to 15 are neither dialer nor SIA.
bool IsDialerFormat(TReportingFormatType Format) { return Format <= rfPAGER && !IsSIAFormat(Format); }

void ZeroToA(std::string& Number) {
  for (char& c : Number)
    if (c == '0') c = 'A';
}

void AToZero(std::string& Number) {
  for (char& c : Number)
    if (c == 'A') c = '0';
}

// Rewrites one account's number for a format: zero-to-A for a dialer format, A-to-zero for
// SIA, nothing otherwise.
void FollowFormat(std::string& Number, TReportingFormatType Format) {
  // Formats with ordinals 8 to 15 pass neither test and leave the number alone. For example,
  // "1050" becomes "1A5A" under a dialer format and "1050" again under SIA.
  if (IsDialerFormat(Format))
    ZeroToA(Number);
  else if (IsSIAFormat(Format))
    AToZero(Number);
}

template <class List>
auto* ItemAt(List& list, int64_t Index) {
  // The index is signed and 64 bits wide so that callers can pass a 1-based number minus one:
  // number 0 arrives as -1 and yields null, where unsigned arithmetic would wrap to 4294967295.
  return Index >= 0 && Index < list.Count() ? list.GetItem(static_cast<int>(Index)) : nullptr;
}

}  // namespace

// ---- TKRNCommunicationSetting -------------------------------------------------------------------

NX_DEFINE_CLASS(TKRNCommunicationSetting)

TKRNCommunicationSetting::TKRNCommunicationSetting() { CreateDefaultItems(); }

TKRNCommunicationSetting::TKRNCommunicationSetting(foundation::IHvxIntfBase* OwnerObject)
    : TKRNCommunicationSetting() {
  // The delegated constructor has already run CreateDefaultItems, so the items exist before the
  // owner is set.
  SetOwner(OwnerObject);
}

void TKRNCommunicationSetting::CreateDefaultItems() {
  FReportingAccountList.CreateItems(&TCommReportingAccount::StaticClassInfo(), 8);
  FCommPhoneNumberList.CreateItems(&TCommPhoneNumber::StaticClassInfo(), 4);
}

void TKRNCommunicationSetting::SetReportingAccountList(const TCommReportingAccountList* Value) {
  // Comparing first means that an equal list neither replaces the held items nor marks the
  // setting.
  if (!Value || !FReportingAccountList.IsDifferent(Value)) return;
  FReportingAccountList.Assign(*Value);
  SetChanged(true);
}

void TKRNCommunicationSetting::SetCommPhoneNumberList(const TCommPhoneNumberList* Value) {
  if (!Value || !FCommPhoneNumberList.IsDifferent(Value)) return;
  FCommPhoneNumberList.Assign(*Value);
  SetChanged(true);
}

void TKRNCommunicationSetting::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class gives only what the inherited Assign takes from it, and both lists
  // stay as they are.
  if (const auto* source = dynamic_cast<const TKRNCommunicationSetting*>(&Source)) {
    FReportingAccountList.Assign(source->FReportingAccountList);
    FCommPhoneNumberList.Assign(source->FCommPhoneNumberList);
  }
}

bool TKRNCommunicationSetting::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TKRNCommunicationSetting*>(Source);
  // The null test has to stay first, because the later operands dereference source and || stops at
  // the first true one.
  return !source || inherited::IsDifferent(Source) ||
         FReportingAccountList.IsDifferent(&source->FReportingAccountList) ||
         FCommPhoneNumberList.IsDifferent(&source->FCommPhoneNumberList);
}

// ---- TSolvanta_CommunicationSetting -------------------------------------------------------------

NX_DEFINE_CLASS(TSolvanta_CommunicationSetting)

TSolvanta_CommunicationSetting::TSolvanta_CommunicationSetting() { CreateDefaultItems(); }

TSolvanta_CommunicationSetting::TSolvanta_CommunicationSetting(int32_t NbrPhoneNumber, int32_t NbrReportingAccount)
    : FNbrPhoneNumber(NbrPhoneNumber), FNbrReportingAccount(NbrReportingAccount) {
  // CreateDefaultItems reads both counts, so they must be initialized before this call.
  CreateDefaultItems();
}

void TSolvanta_CommunicationSetting::CreateDefaultItems() {
  // The count taken beforehand limits the clearing below to accounts added by this call; numbers
  // already held are kept.
  const int accountsBefore = FReportingAccountList.Count();
  FReportingAccountList.CreateItems(&TCommReportingAccount::StaticClassInfo(), FNbrReportingAccount);
  for (int k = accountsBefore; k < FReportingAccountList.Count(); ++k)
    if (TCommReportingAccount* account = FReportingAccountList.GetItem(k)) AccountNumberField::Of(*account).clear();
  const int phonesBefore = FPhoneNumberList.Count();
  FPhoneNumberList.CreateItems(&TSolvanta_CommPhoneNumber::StaticClassInfo(), FNbrPhoneNumber);
  // Starts at index 4 or at the first new item, whichever is later. With 6 phone numbers created
  // in an empty list, indexes 4 and 5 get rfFutureUse15 and the first four keep their own default.
  for (int k = std::max(phonesBefore, 4); k < FPhoneNumberList.Count(); ++k)
    if (TCommPhoneNumber* phone = FPhoneNumberList.GetItem(k)) PhoneFormatField::Of(*phone) = rfFutureUse15;
  HookItems();
}

// Must run after anything that adds or replaces items, since an item without this setting's
// handlers would not keep digits and formats in step. Running it again is harmless to the logic:
// each handler is assigned, not added. FAlive is the last member declared and so the first
// destroyed, which silences the handlers before the lists go.
void TSolvanta_CommunicationSetting::HookItems() {
  for (int k = 0; k < FReportingAccountList.Count(); ++k)
    if (TCommReportingAccount* account = FReportingAccountList.GetItem(k))
      account->OnAccountChanged = GuardedHandler(FAlive, [this](uint32_t No, std::string& Number) {
        ReportingAccountChanged(No, Number);
      });
  for (int k = 0; k < FPhoneNumberList.Count(); ++k)
    if (TCommPhoneNumber* phone = FPhoneNumberList.GetItem(k))
      phone->OnFormatChanged = GuardedHandler(FAlive, [this](uint32_t No, TReportingFormatType Format) {
        PhoneNumberFormatChanged(No, Format);
      });
}

bool TSolvanta_CommunicationSetting::HasUsedCSTNDialerNumber() const {
  for (int k = 0; k < FPhoneNumberList.Count(); ++k) {
    const TCommPhoneNumber* phone = FPhoneNumberList.GetItem(k);
    // Looks at the formats stored in the list, not at a format that is being passed to a handler.
    if (phone && phone->Used() && phone->Comm_PhoneType() == ptCSTN && IsDialerFormat(phone->Comm_ReportingFormat()))
      return true;
  }
  return false;
}

void TSolvanta_CommunicationSetting::SetSelectReportingAccount(bool Value) {
  if (StoreIfDifferent(FSelectReportingAccount, Value)) SetChanged(true);
  // Reached even when the value did not change, so setting the same value again reapplies the rule
  // to all accounts concerned.
  if (FSelectReportingAccount) {
    for (int n = 0; n < FPhoneNumberList.Count(); ++n) {
      const TCommPhoneNumber* phone = FPhoneNumberList.GetItem(n);
      TCommReportingAccount* account = ItemAt(FReportingAccountList, n);
      // Phone numbers beyond the last account have no partner and are skipped, as are those of
      // another type, whose accounts keep their digits.
      if (!phone || !account || phone->Comm_PhoneType() != ptCSTN) continue;
      FollowFormat(AccountNumberField::Of(*account), phone->Comm_ReportingFormat());
    }
    return;
  }
  for (int n = 0; n < FPhoneNumberList.Count(); ++n) {
    const TCommPhoneNumber* phone = FPhoneNumberList.GetItem(n);
    // One ptCSTN number with a dialer format settles it for all the accounts, so the search ends
    // there. If none is found, the accounts are left as they are; nothing is turned back to "0"
    // here.
    if (phone && phone->Comm_PhoneType() == ptCSTN && IsDialerFormat(phone->Comm_ReportingFormat())) {
      for (int k = 0; k < FReportingAccountList.Count(); ++k)
        if (TCommReportingAccount* account = FReportingAccountList.GetItem(k)) ZeroToA(AccountNumberField::Of(*account));
      return;
    }
  }
}

void TSolvanta_CommunicationSetting::PhoneNumberFormatChanged(uint32_t PhoneNumberNo, TReportingFormatType PhoneFormat) {
  const TCommPhoneNumber* phone = ItemAt(FPhoneNumberList, static_cast<int64_t>(PhoneNumberNo) - 1);
  if (!phone || phone->Comm_PhoneType() != ptCSTN) return;
  // When tied, only the account with the same number follows the new format, whatever the other
  // phone numbers use.
  if (FSelectReportingAccount) {
    if (TCommReportingAccount* account = ItemAt(FReportingAccountList, static_cast<int64_t>(PhoneNumberNo) - 1))
      FollowFormat(AccountNumberField::Of(*account), PhoneFormat);
    return;
  }
  // Untied accounts share one spelling, so SIA on one number is not enough: while another used
  // ptCSTN number still has a dialer format, the accounts keep their "A". A dialer format needs no
  // such check and converts at once.
  const bool toZero = IsSIAFormat(PhoneFormat) && !HasUsedCSTNDialerNumber();
  const bool toA = IsDialerFormat(PhoneFormat);
  if (!toZero && !toA) return;
  for (int k = 0; k < FReportingAccountList.Count(); ++k)
    if (TCommReportingAccount* account = FReportingAccountList.GetItem(k))
      toA ? ZeroToA(AccountNumberField::Of(*account)) : AToZero(AccountNumberField::Of(*account));
}

void TSolvanta_CommunicationSetting::ReportingAccountChanged(uint32_t AccountNo, std::string& ReportAccountNumber) {
  if (FSelectReportingAccount) {
    // AccountNo counts from 1, so account 3 is matched with the phone number at index 2. Without a
    // partner the digits are not converted.
    if (const TCommPhoneNumber* phone = ItemAt(FPhoneNumberList, static_cast<int64_t>(AccountNo) - 1))
      FollowFormat(ReportAccountNumber, phone->Comm_ReportingFormat());
  } else if (HasUsedCSTNDialerNumber()) {
    ZeroToA(ReportAccountNumber);
  } else {
    AToZero(ReportAccountNumber);
  }
  // The text came in by reference, so the converted and cut result goes straight back to the code
  // that raised the event.
  ReportAccountNumber = CutShortText(std::move(ReportAccountNumber));
}

void TSolvanta_CommunicationSetting::SetSolvanta_ReportingAccountList(const TCommReportingAccountList* Value) {
  if (!Value || !FReportingAccountList.IsDifferent(Value)) return;
  FReportingAccountList.Assign(*Value);
  // Hooking has to follow the copy, or edits to the new items would not be answered with this
  // setting's formats and flag.
  HookItems();
  SetChanged(true);
}

void TSolvanta_CommunicationSetting::SetSolvanta_PhoneNumberList(const TCommPhoneNumberList* Value) {
  if (!Value || !FPhoneNumberList.IsDifferent(Value)) return;
  FPhoneNumberList.Assign(*Value);
  HookItems();
  SetChanged(true);
}

void TSolvanta_CommunicationSetting::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_CommunicationSetting*>(&Source);
  if (!source) return;
  // Written directly, because SetSelectReportingAccount would rewrite the old accounts just before
  // they are replaced.
  FSelectReportingAccount = source->FSelectReportingAccount;
  FReportingAccountList.Assign(source->FReportingAccountList);
  FPhoneNumberList.Assign(source->FPhoneNumberList);
  // The copied items carry the source's handlers.
  HookItems();
}

bool TSolvanta_CommunicationSetting::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TSolvanta_CommunicationSetting*>(Source);
  // The inherited comparison is not consulted, so list data alone decides.
  return !source || FReportingAccountList.IsDifferent(&source->FReportingAccountList) ||
         FPhoneNumberList.IsDifferent(&source->FPhoneNumberList);
}

}  // namespace panel
