/*
 * Turns one receiver account into what the accounts window shows for it and decides what an
 * operator may do with it. The functions keep no state of their own: results come from the
 * arguments, the translations and the format settings. Cell texts come from the text routines of
 * the records or are formatted here, and the permission rules combine the operator group with the
 * selection or the column.
 */
#include "forms/accounts/accounts_rules.h"

#include <algorithm>
#include <cstdio>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "receiver/records/receiver_accounts.h"

namespace forms {

using receiver::THVXReceiverAccount;

namespace {

// The id is both the translation key and part of the result, so a caller can tell the cases apart
// without comparing translated text.
TAccountStatusLook StatusLook(int Icon, int32_t HintID, const char* English) {
  return {Icon, HintID, foundation::TranslateConst(HintID, English)};
}

// The stream getters of an account are const; the text routines read through a stream.
foundation::TStream* StreamOf(const foundation::TMemoryStream& Stream) {
  // The pointer is borrowed: each caller here uses it up within the same expression.
  return const_cast<foundation::TMemoryStream*>(&Stream);
}

// Text counts as blank when it has no byte above 32, and all_of also holds for an empty string.
// Without the cast to unsigned char, a byte such as 0xC3 would be negative where char is signed
// and pass for a blank. Text that is kept is not trimmed.
std::string OrNotAvailable(const std::string& Text) {
  const bool blank = std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
  return blank ? std::string("N/A") : Text;
}

std::string AccountDateText(platform::DateTime Value) {
  const foundation::TFormatSettings& fs = foundation::FormatSettings();
  return foundation::FormatDateTime(fs.ShortDateFormat, Value) + ", " + foundation::FormatDateTime(fs.LongTimeFormat, Value);
}

}  // namespace

// With LastItemID 5, an SMS account with ItemID 8 gets icon 2; with ItemID 5 it is no longer newer
// and gets icon 4.
TAccountStatusLook AccountStatusLook(const THVXReceiverAccount& Account, int32_t LastItemID) {
  if (Account.ItemID > LastItemID) return StatusLook(2, 58, "New account");
  if (Account.AccountRegistrationType() == tartSMS)
    return StatusLook(4, 59, "Status unavailable for SMS accounts");
  if (Account.AccountModuleProperty == 1) return StatusLook(3, 1815, "Non-reporting module");
  switch (Account.AccountStatus) {
    case receiver::tasUnknown: return StatusLook(3, 60, "Not Responding");
    case receiver::tasActive: return StatusLook(0, 61, "Online");
    case receiver::tasNotResponding: return StatusLook(1, 62, "Offline");
    case receiver::tasUpdating: return StatusLook(3, 2176, "The selected profile ID will be updated on next polling");
    case receiver::tasProfileError: return StatusLook(3, 2183, "The selected profile ID is invalid");
    // Statuses without a look of their own, such as tasDeleted and tasSMSRegistration, keep the
    // defaults: icon -1 and no hint.
    default: return {};
  }
}

std::string AccountProtocolText(uint8_t Protocol) {
  switch (Protocol) {
    case 0: return foundation::TranslateConst(168, "ADEMCO CID");
    case 1: return foundation::TranslateConst(169, "SIA");
    case 7: return "CV47/CV48";
    default: {
      char id[8];
      // Decimal, padded to two digits: 3 becomes "03". The largest value, 255, still fits with its
      // terminator.
      std::snprintf(id, sizeof id, "%02u", static_cast<unsigned>(Protocol));
      return foundation::TranslateConst(170, "Not supported") + " (" + id + ")";
    }
  }
}

std::string AccountCellText(const THVXReceiverAccount& a, int Column) {
  switch (Column) {
    case acStatus: return receiver::AccountStatusText(a.AccountModuleProperty, a.AccountStatus);
    // substr returns a text shorter than four characters whole.
    case acAccountNo: return a.AccountNoText().substr(0, 4);
    case acID: return std::to_string(a.AccountID());
    case acProfileID: {
      if (a.AccountModuleProperty == 1) return foundation::TranslateConst(1818, "No Polling");
      char id[4];
      // Hexadecimal, unlike the protocol id: profile 0x1A shows as "1A", not as 26.
      std::snprintf(id, sizeof id, "%02X", static_cast<unsigned>(a.AccountProfile));
      return id;
    }
    case acProtocolID: return AccountProtocolText(a.AccountProtocol);
    case acPanelType: return receiver::StreamToAnsiText(StreamOf(a.AccountPanelInfo())).str();
    case acPanelVersion: return OrNotAvailable(a.AccountPanelVersion);
    case acModuleType: return receiver::StreamToAnsiText(StreamOf(a.AccountModuleInfo())).str();
    case acModuleVersion: return OrNotAvailable(a.AccountModuleVersion);
    case acRegistered: return AccountDateText(a.AccountRegistrationDate);
    case acLastEvent: return AccountDateText(a.AccountLastPollingTime);
    case acLastIPAddress: {
      // Stays empty for a registration type that is neither IP nor SMS.
      std::string text;
      if (a.AccountRegistrationType() == tartIP) receiver::IPAddressStreamToStr(StreamOf(a.AccountLastIPAddress()), text);
      if (a.AccountRegistrationType() == tartSMS) text = a.AccountLastPhoneNumber();
      return text;
    }
    case acMACAddress: return receiver::MACAddressStreamToStr(StreamOf(a.AccountMACAddress()));
    case acLabel: return OrNotAvailable(a.AccountLabel());
    case acPanelSerial: return receiver::SerialNoStreamToStr(StreamOf(a.AccountPanelSerialNo()));
    case acModuleSerial: return receiver::SerialNoStreamToStr(StreamOf(a.AccountModuleSerialNo()));
    // acLogToFile ends here too: its cell has no text.
    default: return {};
  }
}

bool AccountsDeleteAllowed(receiver::TOperatorGroup Group, int SelectedCount) {
  return SelectedCount > 0 && Group != receiver::ogGuest;
}

TAccountsPopupState AccountsPopupRules(receiver::TOperatorGroup Group, int SelectedCount, int TopLevelCount,
                                       bool OneAccountRowSelected, bool CanConnect) {
  TAccountsPopupState s;
  const bool guest = Group == receiver::ogGuest;
  s.DeleteEnabled = AccountsDeleteAllowed(Group, SelectedCount);
  // Off once everything is selected: 1 of 3 enables it, 3 of 3 does not.
  s.SelectAllEnabled = TopLevelCount > 0 && SelectedCount < TopLevelCount && !guest;
  s.ConnectVisible = !guest;
  s.ConnectEnabled = !guest && OneAccountRowSelected && CanConnect;
  s.AdvancedVisible = Group == receiver::ogAdmin;
  return s;
}

bool AccountCellEditable(receiver::TOperatorGroup Group, const THVXReceiverAccount& Account, int Column) {
  if (Group != receiver::ogAdmin) return false;
  // Module property 1 is the case where the cell reads "No Polling" instead of an id.
  if (Column == acProfileID) return Account.AccountRegistrationType() == tartIP && Account.AccountModuleProperty != 1;
  return Column == acLabel || Column == acLogToFile;
}

TAccountUpdateButton AccountUpdateButton(receiver::TAccountStatus Status) {
  switch (Status) {
    case receiver::tasUnknown:
    case receiver::tasUpdating: return TAccountUpdateButton::Dropped;
    case receiver::tasActive:
    case receiver::tasSMSRegistration: return TAccountUpdateButton::Enabled;
    // Takes tasNotResponding and tasProfileError as well as any status not named above.
    default: return TAccountUpdateButton::Disabled;
  }
}

}  // namespace forms
