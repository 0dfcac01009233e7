// The list pages' copies and rules, without widgets: the receiver events, the security
// profiles, the operators and the accounts' panel settings that the settings dialog edits,
// each an owned copy of the data module's list taken when the dialog opens.
//
// OK writes back by id only what the dialog changed, onto the data module's own objects
// (windows keep their pointers): the nine panel settings of each edited account, operators
// and profiles that were changed or added. Whatever the driver or the central station
// changed meanwhile (an account's status, an operator the station edited) stays.
// Deleting a profile or an operator is final at once.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "receiver/database/operator_rows.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_events.h"
#include "receiver/records/receiver_operators.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {
class TDMHalvionReceiver;
}

namespace forms {

// The report code as stored: upper case, three characters (cut, or padded with "0" on the
// left), "000" when any character is not a hexadecimal digit.
std::string NormalizeReportCID(const std::string& Text);
// Case-insensitive; a trailing number (the last word of several, or the whole text when it
// is one number) counts as padded to four digits. <0, 0, >0.
int NaturalCompareText(const std::string& A, const std::string& B);

// Profile columns: 0 id, 1 name, 2 polling, 3 polling retries, 4 retry delay, 5 supervision,
// 6 event retry delay, 7 event retries, 8 accounts.
bool ProfileCellEditable(int32_t ProfileID, int Column);
// Raises a supervision time below the minimum (true: raised, the warning shows). Profile 0
// ("No supervision", supervision 0) is left as it is.
bool AdjustSupervision(receiver::THVXReceiverProfile& Profile);

// Whether the logged-in operator (id, group) may edit the operator: operator 0 edits every
// one; another administrator edits every non-administrator and itself.
bool CanEditOperator(int32_t CurrentID, receiver::TOperatorGroup CurrentGroup,
                     const receiver::THVXReceiverOperator& Operator);
// Operator columns: 0 enabled, 1 full name, 2 login name, 3 password link, 4 level,
// 5 e-mail, 6 number.
bool OperatorCellEditable(bool CanEdit, int32_t OperatorID, int Column);

// Accounts listed on the page: IP and GPRS reporting modules, not in the recycle bin.
bool AccountListed(const receiver::THVXReceiverAccount& Account);
bool IsSMSCallbackModule(const receiver::THVXReceiverAccount& Account);
// Account columns: 0 id, 1 number, 2 control, 3 level, 4 port, 5 IP password, 6 user code,
// 7 callback, 8 phone, 9 language, 10 label.
bool AccountCellEditable(const receiver::THVXReceiverAccount& Account, int Column);
// The languages of the panel labels, in the editor's order: text id, English name, id.
struct TPanelLanguage {
  int32_t TextID;
  const char* English;
  int32_t LanguageID;
};
const std::vector<TPanelLanguage>& PanelLanguages();

class TSettingsLists {
 public:
  explicit TSettingsLists(receiver::TDMHalvionReceiver& DM);

  // Takes the copies (Init steps 3 and 4); every changed mark starts clear.
  void Fill();
  bool Changed() const;

  // What the rules tell the operator (Type: a foundation::TMsgDlgType) and ask (true: Yes).
  std::function<void(const std::string& Text, int Type)> Message;
  std::function<bool(const std::string& Question)> Confirm;

  // ---- Receiver events ----
  receiver::TReceiverEventList ReceiverEvents;
  std::string MonitoringAccountNo;
  void SetEventReported(receiver::TReceiverEvent& Event, bool Reported);
  void SetEventCode(receiver::TReceiverEvent& Event, const std::string& Text);

  // ---- Security profiles ----
  receiver::THVXReceiverProfileList Profiles;
  // True when the supervision warning shows (the last adjustment raised a time).
  bool SupervisionWarning = false;
  // An editor of column 1 to 7 commits its text (the number, or the name).
  void CommitProfileText(receiver::THVXReceiverProfile& Profile, int Column, const std::string& Text);
  // A unit list of column 2, 4, 5 or 6 changes.
  void CommitProfileUnit(receiver::THVXReceiverProfile& Profile, int Column, receiver::TTimeUnit Unit);
  // Null when full (message 246).
  receiver::THVXReceiverProfile* AddProfile();
  void ResetProfile(receiver::THVXReceiverProfile& Profile);
  // True when the profile went (from the copy, the data module, its table and the driver).
  bool DeleteProfile(int32_t ProfileID);
  // The first profile whose polling time or retry delay is out of range (null: none).
  receiver::THVXReceiverProfile* FirstInvalidProfile() const;

  // ---- Operators ----
  receiver::THVXReceiverOperatorList Operators;
  bool CanEdit(const receiver::THVXReceiverOperator& Operator) const;
  void CommitOperatorEnabled(receiver::THVXReceiverOperator& Operator, bool Enabled);
  void CommitOperatorFullName(receiver::THVXReceiverOperator& Operator, const std::string& Text);
  void CommitOperatorLoginName(receiver::THVXReceiverOperator& Operator, const std::string& Text);
  // The level of the edited operator, then of every other selected one this operator may edit.
  void CommitOperatorLevel(receiver::THVXReceiverOperator& Operator, receiver::TOperatorGroup Group,
                           const std::vector<receiver::THVXReceiverOperator*>& Selected);
  receiver::THVXReceiverOperator* AddOperator();
  bool DeleteOperator(int32_t OperatorID);
  // Empty when every operator but 0 has a login name and a password; else the message.
  std::string ValidateOperators() const;
  // The operator the failed check names (-1 none).
  int32_t InvalidOperatorID = -1;

  // ---- Accounts ----
  receiver::THVXReceiverAccountList Accounts;
  // The Input page's IP reporting port and SMS reporting box, read when a port or the
  // callback is edited.
  std::function<std::string()> InputIPPortText;
  std::function<bool()> SMSReportingEnabled;
  void CommitAccountControl(receiver::THVXReceiverAccount& Account, bool Enabled);
  void CommitAccountLevel(receiver::THVXReceiverAccount& Account, receiver::TPanelSecurityGroup Level,
                          const std::vector<receiver::THVXReceiverAccount*>& Selected);
  void CommitAccountPort(receiver::THVXReceiverAccount& Account, const std::string& Text);
  void CommitAccountCallBack(receiver::THVXReceiverAccount& Account, bool Use);
  void CommitAccountText(receiver::THVXReceiverAccount& Account, int Column, const std::string& Text);
  void CommitAccountLanguage(receiver::THVXReceiverAccount& Account, int32_t LanguageID);

  // ---- Apply ----
  void ApplyMonitoringAccount();
  void ApplyReceiverEvents();
  // Step 12: profiles, operators and accounts onto the data module's objects, then their
  // tables; false when a database write failed.
  bool ApplyLists();

 private:
  void Say(const std::string& Text, int Type) const {
    if (Message) Message(Text, Type);
  }
  bool Ask(const std::string& Question) const { return Confirm && Confirm(Question); }
  receiver::TDMHalvionReceiver& FDM;
  std::set<int32_t> FAddedOperators, FAddedProfiles;
  // Accounts the dialog edited (by id).
  std::set<int32_t> FEditedAccounts;
};

}  // namespace forms
