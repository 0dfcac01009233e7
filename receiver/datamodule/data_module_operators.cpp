// The data module's operators: the administrator and its defaults, login look-ups, rights
// to reach a panel, blocking with its e-mail notices, the application lock with its e-mailed
// unlock key, and the operator list's load and save (table users).
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "platform/guid.h"
#include "receiver/database/operator_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/email_text.h"

namespace receiver {

namespace {

// Negative as an HRESULT, so callers can test for failure with "< 0", as CheckLoginPassword does
// with SaveOperatorToDB.
constexpr HRESULT kOperatorFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL
constexpr int32_t kEventOperatorDisabled = 4116;
constexpr int32_t kEventOperatorEnabled = 4117;

void LogOperatorError(const std::string& line) { foundation::DebugOutput("Operators: " + line); }

std::string TrimmedText(const std::string& Text) { return std::string(foundation::TrimBlanks(Text)); }

std::string Translated(int32_t Number, const char* English) { return foundation::TranslateConst(Number, English); }

}  // namespace

// The operator table is dropped together with the old database, because it works on that
// database's connection. The next OperatorTable() call builds one for the new database.
void TDMHalvionReceiver::SetReceiverDatabase(TReceiverDatabase* Database) {
  FOperatorTable.reset();
  FReceiverDatabase = Database;
}

// IsAdminDefaultPassword creates the missing administrator row from the name and password and
// compares the stored password with them. PasswordDrawn matters only to
// OperatorHasDefaultPassword, which does not count a drawn password as a default one.
void TDMHalvionReceiver::SetAdminDefaults(const std::string& UserName, const std::string& Password,
                                          bool PasswordDrawn) {
  FAdminDefaultUserName = UserName;
  FAdminDefaultPassword = Password;
  FAdminPasswordDrawn = PasswordDrawn;
}

// Throws when no database is set or open. Of the methods here only DeleteOperator turns that into
// a result code, so callers of the others must expect the exception even where an HRESULT is
// returned.
TOperatorTable& TDMHalvionReceiver::OperatorTable() {
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen())
    throw std::runtime_error("the receiver database is not open");
  // Comparing the connection's address rebuilds the table when the same database object has come
  // to use another connection.
  if (!FOperatorTable || &FOperatorTable->Connection() != &FReceiverDatabase->Connection()) {
    const std::string keyFile = FHVXReceiverSettings ? FHVXReceiverSettings->KeyFileName() : std::string();
    FOperatorTable = std::make_unique<TOperatorTable>(FReceiverDatabase->Connection(), keyFile);
  }
  return *FOperatorTable;
}

// The driver's entry may be null, and then no event is recorded.
void TDMHalvionReceiver::InsertInternalEvent(int32_t EventID, int32_t OperatorID) {
  if (FDriver.InsertInternalEvent) FDriver.InsertInternalEvent(EventID, OperatorID, nullptr);
}

// ---- Administrator and login -------------------------------------------------------------

bool TDMHalvionReceiver::IsAdminUserName(const std::string& UserName) {
  // Blanks around either name do not count, but case does: " admin " matches a stored "admin",
  // while "Admin" does not.
  const std::optional<TOperatorRow> admin = OperatorTable().FindRow(0);
  return admin && TrimmedText(admin->UserName) == TrimmedText(UserName);
}

// More than a question: it creates the administrator row (operator 0) from the defaults when there
// is none, and it refills the operator list from the table on each call, whatever the answer. It
// therefore needs the list to exist, since FillOperatorList throws otherwise.
bool TDMHalvionReceiver::IsAdminDefaultPassword() {
  TOperatorTable& table = OperatorTable();
  bool result = false;
  if (const std::optional<TOperatorRow> admin = table.FindRow(0)) {
    // An undeciphered password or an empty default gives false, so two missing values never count
    // as a match.
    result = admin->PasswordOpened && !FAdminDefaultPassword.empty() && admin->Password == FAdminDefaultPassword;
  } else if (FAdminDefaultUserName.empty() || FAdminDefaultPassword.empty()) {
    LogOperatorError(std::string("no administrator is created: \"") + foundation::kDataFileName +
                     "\" has no [ADMIN] DefaultUserName and DefaultPassword");
  } else {
    // The row has just been given the default password, so the answer is true without reading it
    // back.
    table.InsertAdministrator(FAdminDefaultUserName, FAdminDefaultPassword, OperatorClock());
    result = true;
  }
  FillOperatorList();
  return result;
}

// Hands out the stored password only when the user name, the question number and the answer all
// fit. The answer ignores case, so "Rex" matches "REX". Password is emptied first, and every false
// return leaves it empty.
bool TDMHalvionReceiver::IsValidSecretAnswer(const std::string& UserName, int32_t QuestionID, std::string& Password,
                                             const std::string& SecretAnswer) {
  Password.clear();
  const std::optional<TOperatorRow> row = OperatorTable().FindRowByUserName(UserName);
  // A password or answer that cannot be deciphered matches nothing.
  if (!row || !row->PasswordOpened || !row->AnswerOpened) return false;
  if (QuestionID != row->SecretQuestionID ||
      foundation::Utf8UpperCase(row->SecretAnswer) != foundation::Utf8UpperCase(SecretAnswer))
    return false;
  Password = row->Password;
  return true;
}

// Takes the typed password if it equals the stored one or a pending recovery password. Access
// tells a blocked operator from a wrong password, and Valid alone means that the login succeeded.
// The current operator changes only at the end, so every refusal leaves the session as it was.
TLoginCheck TDMHalvionReceiver::CheckLoginPassword(const std::string& UserName, const std::string& Password) {
  TLoginCheck result;
  IsAdminDefaultPassword();  // makes the administrator row when it is missing
  TOperatorTable& table = OperatorTable();
  // The table finds the trimmed name; the login wants the name exactly as typed.
  const std::optional<TOperatorRow> row = table.FindRowByUserName(UserName);
  // An unknown name still reports Access as true: the caller sees a failed login, not a blocked
  // operator.
  if (!row || row->UserName != UserName) {
    result.Access = true;
    return result;
  }
  result.OperatorID = row->OperatorID;
  const bool enabled = table.LoginRowEnabled(row->UserID);
  // A password that could not be deciphered holds a stand-in that matches nothing.
  const bool current = row->PasswordOpened && row->Password == Password;
  const auto pending = FRecoveryPasswords.find(row->OperatorID);
  // The recovery password is looked at only when the stored one does not match. Until it is used,
  // the stored password keeps working, and a login with that one leaves the recovery entry in
  // place. An empty password never matches here.
  const bool mailed = !current && pending != FRecoveryPasswords.end() && !Password.empty() && pending->second == Password;
  const bool matches = current || mailed;
  // The administrator can log in during a lock, because Valid rests on the password alone. For
  // another operator a block or a non-zero LockStatus overrules a correct password: with
  // LockStatus 1 both Access and Valid are false.
  if (row->OperatorID == 0) {
    result.Access = enabled;
    result.Valid = matches;
  } else {
    result.Access = enabled && row->LockStatus == 0;
    result.Valid = matches && result.Access;
  }
  if (!result.Valid) return result;
  // A valid administrator login also ends the application lock, with no unlock key needed.
  if (row->OperatorID == 0 && row->LockStatus > 0) LockApp(0);
  if (mailed) {
    // The entry goes before the row is saved, so it serves as a recovery password once only,
    // whether or not the save works.
    std::fill(pending->second.begin(), pending->second.end(), '\0');
    FRecoveryPasswords.erase(pending);
    // The mailed password is the operator's from now on, and is changed at this login.
    THVXReceiverOperator* op = GetOperator(row->OperatorID);
    if (!op) return TLoginCheck{false, row->OperatorID, true, false};
    op->SetPassword(Password);
    // Both steps must succeed. The stored flag makes a later login ask for a new password again if
    // the operator leaves without changing it now.
    if (SaveOperatorToDB(op) < 0 || !SetUserDefaultPassword(row->OperatorID)) {
      LogOperatorError("operator " + std::to_string(row->OperatorID) + ": the mailed password is not stored");
      return TLoginCheck{false, row->OperatorID, true, false};
    }
  }
  SetCurrentOperatorID(row->OperatorID);
  // The row was read before the flag was set above, so its DefaultPassword may still be false
  // after a recovery login; that is why mailed is tested separately.
  result.MustChangePassword = mailed || row->DefaultPassword || (row->OperatorID == 0 && IsAdminDefaultPassword());
  return result;
}

// Gives the key in the form in which LockApp mails it. Without an administrator row both outputs
// stay untouched.
bool TDMHalvionReceiver::ReadAdminUnlockKey(std::string& Key, std::string& EmailAddress) {
  const std::optional<TOperatorRow> admin = OperatorTable().FindRow(0);
  if (!admin) return false;
  Key = FormatKey(admin->LockKey);
  EmailAddress = admin->EmailAddress;
  return true;
}

// Counts mails in a sliding hour for each operator. A true answer already records the mail, so
// call this once per mail and before sending it. Refused requests are not recorded and do not
// lengthen the wait.
bool TDMHalvionReceiver::RecoveryMailAllowed(int32_t OperatorID) {
  constexpr platform::DateTime kHour = 1.0 / 24.0;
  const platform::DateTime now = OperatorClock();
  std::vector<platform::DateTime>& sent = FRecoveryMails[OperatorID];
  // Times are in days, so an hour is 1/24. A mail of 10:00 still counts at 10:59 and is gone at
  // 11:01. Times later than now, left when the clock was set back, are dropped too; otherwise they
  // would count until the clock had passed them by an hour.
  std::erase_if(sent, [&](platform::DateTime at) { return now - at >= kHour || at > now; });
  if (static_cast<int>(sent.size()) >= kRecoveryMailsPerHour) {
    LogOperatorError("operator " + std::to_string(OperatorID) + ": a password recovery mail is refused (" +
                     std::to_string(kRecoveryMailsPerHour) + " within the last hour)");
    return false;
  }
  sent.push_back(now);
  return true;
}

// Kept in memory only, and the operator's row is unchanged until CheckLoginPassword accepts this
// password. A second call replaces the first password.
void TDMHalvionReceiver::SetRecoveryPassword(int32_t OperatorID, const std::string& Password) {
  FRecoveryPasswords[OperatorID] = Password;
}

bool TDMHalvionReceiver::SetUserDefaultPassword(int32_t OperatorID) {
  return OperatorTable().SetDefaultPasswordFlag(OperatorID);
}

// ---- Look-ups ----------------------------------------------------------------------------

THVXReceiverOperator* TDMHalvionReceiver::GetOperator(int32_t OperatorID) const {
  // The operator returned stays the property of the list; callers must not delete it.
  if (!FHVXReceiverOperatorList || OperatorID < 0) return nullptr;
  return FHVXReceiverOperatorList->GetOperator(OperatorID);
}

// Compares trimmed names and returns the first match in list order. This is looser than the login,
// which wants the name exactly as stored.
THVXReceiverOperator* TDMHalvionReceiver::GetOperator(const std::string& UserName) const {
  if (!FHVXReceiverOperatorList) return nullptr;
  const std::string wanted = TrimmedText(UserName);
  for (int i = 0; i < FHVXReceiverOperatorList->Count(); ++i) {
    THVXReceiverOperator* op = FHVXReceiverOperatorList->GetItem(i);
    if (TrimmedText(op->UserName()) == wanted) return op;
  }
  return nullptr;
}

std::string TDMHalvionReceiver::GetCurrentOperatorUserName() const {
  const THVXReceiverOperator* op = GetCurrentOperator();
  return op ? op->UserName() : std::string();
}

// Operator 0 is the administrator even when the list is absent. An unknown operator counts as a
// guest, a group that OperatorCanMonitorAccount refuses.
int32_t TDMHalvionReceiver::GetOperatorGroup(int32_t OperatorID) const {
  if (OperatorID == 0) return ogAdmin;
  const THVXReceiverOperator* op = GetOperator(OperatorID);
  return op ? static_cast<int32_t>(op->Group()) : static_cast<int32_t>(ogGuest);
}

// ---- Rights ------------------------------------------------------------------------------

bool TDMHalvionReceiver::OperatorCanMonitorAccount(int32_t OperatorID, const THVXReceiverAccount* Account,
                                                   bool& AccountConnected) const {
  // Stays false on every refusal, so a caller without the right learns nothing about the
  // connection.
  AccountConnected = false;
  if (!Account || !Account->PanelControlEnabled()) return false;
  const int level = Account->PanelSecurityLevel();
  bool allowed = false;
  // The high and medium groups reach their own level and all lower values, while the low group
  // needs an exact match. A level above pgHighSecurity is left to the administrator alone.
  switch (GetOperatorGroup(OperatorID)) {
    case ogAdmin: allowed = true; break;
    case ogHigh: allowed = level <= pgHighSecurity; break;
    case ogMedium: allowed = level <= pgMediumSecurity; break;
    case ogLow: allowed = level == pgLowSecurity; break;
    default: allowed = false; break;
  }
  if (allowed) AccountConnected = GetAccountConnectedStatus(Account);
  return allowed;
}

bool TDMHalvionReceiver::CurrentOperatorCanConnectAccount(const THVXReceiverAccount* Account,
                                                          bool& AccountConnected) const {
  return OperatorCanMonitorAccount(CurrentOperatorID(), Account, AccountConnected);
}

bool TDMHalvionReceiver::GetAccountConnectedStatus(const THVXReceiverAccount* Account) const {
  if (!Account) return false;
  // Matches by account ID, not by pointer, so a window holding another object for the same account
  // is found too. The first such window decides, and an account that no window shows counts as not
  // connected.
  for (const IMonitoringWindow* window : MonitoringWindows.Windows()) {
    const THVXReceiverAccount* shown = window->Account();
    if (shown && shown->AccountID() == Account->AccountID()) return window->GetAccountConnectedStatus();
  }
  return false;
}

// ---- Blocking ----------------------------------------------------------------------------

bool TDMHalvionReceiver::DisableOperator(int32_t OperatorID, bool NotifyByEmail) {
  if (OperatorID <= 0) return false;  // the administrator cannot be blocked
  TOperatorTable& table = OperatorTable();
  const std::optional<TOperatorRow> row = table.FindRow(OperatorID);
  // An operator already blocked gives false, so repeated calls raise no second event and send no
  // second notice.
  if (!row || !row->Enabled) return false;
  table.SetEnabled(OperatorID, false);
  THVXReceiverOperator* op = GetOperator(OperatorID);
  if (op) {
    // The mark is put back to its earlier value: unsaved edits stay marked, and blocking alone
    // leaves nothing to save.
    const bool changed = op->Changed();
    op->SetEnabled(false);
    op->SetChanged(changed);  // the row already says so
  }
  InsertInternalEvent(kEventOperatorDisabled, OperatorID);
  if (NotifyByEmail) {
    // An operator missing from the list is named by its row.
    const std::string name = op ? op->UserName() : row->UserName;
    const std::string subject = Translated(968, "Operator has been blocked");
    // Without an administrator row only the operator's own notice goes out.
    if (const std::optional<TOperatorRow> admin = table.FindRow(0)) {
      const std::string body = FormatWithName(Translated(969, "Operator [%s] is blocked.") + "\r" +
                                                  Translated(970, "Please go to settings/operator to release this operator."),
                                              name);
      PushEmail(subject, body, admin->EmailAddress);
    }
    PushEmail(subject, FormatWithName(Translated(971, "Your account [%s] has been blocked."), name), row->EmailAddress);
    // Both notices are pushed first, and one call then sends them.
    SendEmail(nullptr, nullptr, nullptr);
  }
  return true;
}

// ---- Application lock --------------------------------------------------------------------

std::string TDMHalvionReceiver::FormatKey(const std::string& Text) {
  // Cuts the first and last characters, whatever they are, and raises the rest to upper case:
  // "{ab12}" becomes "AB12". A text shorter than two characters gives an empty result, which also
  // keeps the subtraction from wrapping round.
  const std::string upper = foundation::Utf8UpperCase(Text);
  return upper.size() < 2 ? std::string() : upper.substr(1, upper.size() - 2);
}

// The lock is kept with the administrator's row, so it fails when that row is missing. A non-zero
// status locks and mails a key; zero clears the lock.
HRESULT TDMHalvionReceiver::LockApp(int32_t LockStatus) {
  TOperatorTable& table = OperatorTable();
  const std::optional<TOperatorRow> admin = table.FindRow(0);
  if (!admin) return kOperatorFailed;
  if (LockStatus != 0) {
    // Each lock draws a new key, so one mailed for an earlier lock does not open this one.
    const std::string key = platform::GuidToString(platform::CreateGuid());
    // The clock counts in days, hence the division by 86400; a lock of 3600 seconds would add
    // 1/24.
    table.WriteLock(LockStatus, OperatorClock() + kAppLockSeconds / 86400.0, key);
    // The key goes only by e-mail; with e-mail off the lock simply lapses.
    const std::string body = FormatWithName(Translated(964, "HRVS-7 is locked.") + "\r" +
                                                Translated(965, "Please use the following key to unlock the application.") +
                                                "\r" + Translated(966, "Key") + ": %s",
                                            FormatKey(key));
    PushEmail(Translated(967, "HRVS-7 has been locked"), body, admin->EmailAddress);
    SendEmail(nullptr, nullptr, nullptr);
  } else {
    table.WriteLock(0, 0, platform::GuidToString(platform::Guid{}));
  }
  return 0;
}

// The stored key goes through FormatKey, just as it did for the mail, so the operator types it as
// received. Case does not matter, but blanks are not trimmed.
HRESULT TDMHalvionReceiver::UnlockApp(const std::string& Key) {
  const std::optional<TOperatorRow> admin = OperatorTable().FindRow(0);
  if (!admin || FormatKey(admin->LockKey) != foundation::Utf8UpperCase(Key)) return kOperatorFailed;
  return LockApp(0);
}

// The lock ends by the clock alone: once LockTimeOut has passed this answers false, though
// LockStatus may still be above zero in the row. The moment of LockTimeOut itself still counts as
// locked.
bool TDMHalvionReceiver::AppIsLock() {
  const std::optional<TOperatorRow> admin = OperatorTable().FindRow(0);
  return admin && admin->LockStatus > 0 && OperatorClock() <= admin->LockTimeOut;
}

// ---- Operator list and table -------------------------------------------------------------

void TDMHalvionReceiver::FillOperatorList() {
  if (!FHVXReceiverOperatorList) throw std::runtime_error("the operator list does not exist");
  OperatorTable().FillOperatorList(*FHVXReceiverOperatorList);
}

// Adds an enabled guest to the list only; the table knows nothing of it until a save. Null means
// that there is no list or no free ID.
THVXReceiverOperator* TDMHalvionReceiver::AddOperator() {
  if (!FHVXReceiverOperatorList) return nullptr;
  const int id = FHVXReceiverOperatorList->GetNextOperatorID();
  if (id < 0) return nullptr;
  auto op = std::make_unique<THVXReceiverOperator>();
  op->OperatorID = id;
  op->SetGroup(ogGuest);
  op->SetEnabled(true);
  // Taken before the move: the list then owns the object, which itself stays at the same address.
  THVXReceiverOperator* added = op.get();
  FHVXReceiverOperatorList->Add(std::move(op));
  return added;
}

// The row is deleted only if the list gave up the operator. An ID that the list does not delete
// still returns 0, so success does not prove that something was removed.
HRESULT TDMHalvionReceiver::DeleteOperator(int32_t OperatorID) {
  try {
    if (FHVXReceiverOperatorList && FHVXReceiverOperatorList->DeleteItem(OperatorID) >= 0)
      OperatorTable().DeleteRow(OperatorID);
    return 0;
  } catch (const std::exception& e) {
    LogOperatorError(std::string("operator ") + std::to_string(OperatorID) + " is not deleted: " + e.what());
    return kOperatorFailed;
  }
}

// Works in three passes: check every operator, write all of them in one transaction, then tell of
// the results. If the third of three operators has a text that is too long, none is saved.
HRESULT TDMHalvionReceiver::SaveOperatorsToDB() {
  if (!FHVXReceiverOperatorList) return kOperatorFailed;
  TOperatorTable& table = OperatorTable();
  THVXReceiverOperatorList& list = *FHVXReceiverOperatorList;
  // Refused whole, never cut: a cut password would lock its operator out.
  for (int i = 0; i < list.Count(); ++i)
    if (const std::optional<std::string> why = table.CheckLengths(*list.GetItem(i))) {
      LogOperatorError("operator " + std::to_string(list.GetItem(i)->OperatorID) + " is not saved: " + *why);
      return kOperatorFailed;
    }
  // Holds plain pointers into the list, so the list must not change until the last loop has ended.
  std::vector<std::pair<THVXReceiverOperator*, TOperatorSaved>> saved;
  {
    TSQLiteTransaction transaction(table.Connection());
    for (int i = 0; i < list.Count(); ++i) {
      THVXReceiverOperator* op = list.GetItem(i);
      saved.emplace_back(op, *table.SaveOperator(*op, true, false));
    }
    transaction.Commit();
  }
  // Only what was committed is told: the e-mails and the internal events.
  bool mailed = false;
  for (auto& [op, result] : saved) {
    table.ForgetStandIns(op->OperatorID, *op);
    // Cleared only after the commit, so operators stay marked as changed when the save fails.
    op->SetChanged(false);
    if (result.Inserted) {
      // PushEmail must stand before "|| mailed". The other way round, the first success would cut
      // the evaluation short, and later new operators would get no mail.
      mailed = PushEmail(Translated(1197, "Account created successfully"),
                         FormatWithName(Translated(972, "[%s] account was created successfully."), op->UserName()),
                         op->EmailAddress()) == 0 ||
               mailed;
    }
    if (result.EnabledChanged)
      InsertInternalEvent(op->Enabled() ? kEventOperatorEnabled : kEventOperatorDisabled, op->OperatorID);
  }
  // One call sends the mails of all new operators, and none is made when no mail could be pushed.
  if (mailed) SendEmail(nullptr, nullptr, nullptr);
  return 0;
}

// For the administrator the password itself is compared first; for others, or when it cannot be
// deciphered, the row's flag decides. A drawn password gives false here although
// IsAdminDefaultPassword says true for it, so the login still asks for a change.
bool TDMHalvionReceiver::OperatorHasDefaultPassword(int32_t OperatorID) {
  const std::optional<TOperatorRow> row = OperatorTable().FindRow(OperatorID);
  if (!row) return false;
  if (OperatorID == 0 && row->PasswordOpened) {
    if (row->Password == foundation::kWellKnownAdminPassword) return true;
    // Still the installer's password (its row is marked so): nobody else knows one drawn for
    // this installation.
    if (!FAdminDefaultPassword.empty() && row->Password == FAdminDefaultPassword) return !FAdminPasswordDrawn;
  }
  return row->DefaultPassword;
}

// Stores one operator without the account mail or the enabled event that SaveOperatorsToDB adds.
HRESULT TDMHalvionReceiver::InsertOperatorToDB(THVXReceiverOperator* Operator) {
  if (!Operator) return kOperatorFailed;
  TOperatorTable& table = OperatorTable();
  if (const std::optional<std::string> why = table.CheckLengths(*Operator)) {
    LogOperatorError("operator " + std::to_string(Operator->OperatorID) + " is not saved: " + *why);
    return kOperatorFailed;
  }
  {
    TSQLiteTransaction transaction(table.Connection());
    // Leaves before Commit, and the operator keeps its changed mark.
    if (!table.SaveOperator(*Operator, true, false)) return kOperatorFailed;
    transaction.Commit();
  }
  table.ForgetStandIns(Operator->OperatorID, *Operator);
  Operator->SetChanged(false);
  return 0;
}

// Saves one operator and, after the commit, raises the event for a changed enabled state. It sends
// no mail. CheckLoginPassword uses it to make a recovery password the operator's own.
HRESULT TDMHalvionReceiver::SaveOperatorToDB(THVXReceiverOperator* Operator) {
  if (!Operator) return kOperatorFailed;
  TOperatorTable& table = OperatorTable();
  if (const std::optional<std::string> why = table.CheckLengths(*Operator)) {
    LogOperatorError("operator " + std::to_string(Operator->OperatorID) + " is not saved: " + *why);
    return kOperatorFailed;
  }
  std::optional<TOperatorSaved> saved;
  {
    TSQLiteTransaction transaction(table.Connection());
    saved = table.SaveOperator(*Operator, false, true);
    if (!saved) return kOperatorFailed;
    transaction.Commit();
  }
  table.ForgetStandIns(Operator->OperatorID, *Operator);
  Operator->SetChanged(false);
  if (saved->EnabledChanged)
    InsertInternalEvent(Operator->Enabled() ? kEventOperatorEnabled : kEventOperatorDisabled, Operator->OperatorID);
  return 0;
}

}  // namespace receiver
