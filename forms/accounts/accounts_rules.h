// The accounts window's rules that need no widgets: what an account row shows (status icon,
// hint, cell texts), the popup menu's state for the logged-in operator's group and the
// Update button's state by account status.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/receiver_types.h"

namespace receiver {
class THVXReceiverAccount;
}

namespace forms {

// Columns of the accounts tree (their index; the shown order differs).
enum TAccountColumn : int {
  acStatus = 0, acAccountNo, acID, acProfileID, acProtocolID, acPanelType, acPanelVersion, acModuleType,
  acModuleVersion, acRegistered, acLastEvent, acLastIPAddress, acMACAddress, acLabel, acPanelSerial,
  acModuleSerial, acLogToFile, acColumnCount
};

// The status icon (entry of the status image list, -1 none) and the hint over it.
struct TAccountStatusLook {
  int Icon = -1;
  int32_t HintID = 0;  // 0: no hint
  std::string Hint;
};
// First matching: newer than LastItemID, SMS registration, non-reporting module, then by status.
TAccountStatusLook AccountStatusLook(const receiver::THVXReceiverAccount& Account, int32_t LastItemID);

// 0 "ADEMCO CID", 1 "SIA", 7 "CV47/CV48", else "Not supported (NN)".
std::string AccountProtocolText(uint8_t Protocol);
// The text of an account row's cell (the status column gives the status text).
std::string AccountCellText(const receiver::THVXReceiverAccount& Account, int Column);

// The popup menu's items for the operator's group and the selection.
struct TAccountsPopupState {
  bool DeleteEnabled = false;
  bool SelectAllEnabled = false;
  bool ConnectVisible = false;
  bool ConnectEnabled = false;
  bool AdvancedVisible = false;
};
TAccountsPopupState AccountsPopupRules(receiver::TOperatorGroup Group, int SelectedCount, int TopLevelCount,
                                       bool OneAccountRowSelected, bool CanConnect);
// Whether the delete command may run now (menu item or Delete key).
bool AccountsDeleteAllowed(receiver::TOperatorGroup Group, int SelectedCount);

// Whether the operator may edit that cell of an account row: administrators only; the
// profile only of an IP account that reports; the label and the log flag always.
bool AccountCellEditable(receiver::TOperatorGroup Group, const receiver::THVXReceiverAccount& Account, int Column);

// The Update part of the profile cell after a profile was chosen.
enum class TAccountUpdateButton { Dropped, Disabled, Enabled };
TAccountUpdateButton AccountUpdateButton(receiver::TAccountStatus Status);

}  // namespace forms
