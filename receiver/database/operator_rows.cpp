#include "receiver/database/operator_rows.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "foundation/helpers.h"
#include "receiver/database/database_schema.h"

namespace receiver {

namespace {

void LogOperators(const std::string& line) { foundation::DebugOutput("Database: users " + line); }

// A users row that cannot be read: the column and why (never its value).
struct TOperatorRowError {
  std::string Column;
  std::string Reason;
};

// Positions of the columns in kSelectOperators, counted from 0 (ocUserID is 0, ocLockKey is 13). A
// column added or moved in one must be added or moved at the same place in the other, or ReadRow
// takes its fields from the wrong columns.
enum TOperatorColumn {
  ocUserID, ocOperatorID, ocUserName, ocPassword, ocGroup, ocFullName, ocEmail, ocQuestion, ocAnswer, ocEnabled,
  ocDefaultPassword, ocLockStatus, ocLockTimeOut, ocLockKey,
};

constexpr const char* kSelectOperators =
    "SELECT user_id, operator_id, user_name, user_password, user_group, user_fullname, user_emailaddress, "
    "user_secretquestionID, user_secretanswer, user_enabled, user_defaultpassword, user_lockstatus, "
    "user_locktimeout, user_lockkey FROM users";
// Besides naming the columns in SQL, these two names are keys of FStandIns and part of what the
// cipher authenticates. Values sealed under one name do not open under another, so renaming a
// column means sealing its values again.
constexpr const char* kPasswordColumn = "user_password";
constexpr const char* kAnswerColumn = "user_secretanswer";

std::string TrimmedName(std::string_view Name) { return std::string(foundation::TrimBlanks(Name)); }

// Lets each caller choose what NULL means: ReadRow takes a NULL user_enabled as 1 but a NULL
// user_defaultpassword as 0.
int64_t IntOr(const TSQLiteStatement& Row, int Column, int64_t Default) {
  return Row.IsNull(Column) ? Default : Row.Int(Column);
}

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts once
// by its lead byte. A letter stored as C3 A9 counts 1: C3 & C0 is C0, A9 & C0 is 80. The text is
// not checked for being valid UTF-8.
size_t Utf8CharacterCount(std::string_view Text) {
  size_t count = 0;
  for (char c : Text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

const std::string& TOperatorTable::StandIn(int32_t OperatorID, const char* Column) {
  std::string& value = FStandIns[{OperatorID, Column}];
  if (value.empty()) {
    // Sixteen random bytes as 32 digits: nothing typed or sent matches it.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for an unreadable secret");
    static const char* const digits = "0123456789abcdef";
    for (unsigned char b : bytes) {
      // High half of the byte first: A7 becomes "a7".
      value.push_back(digits[b >> 4]);
      value.push_back(digits[b & 15]);
    }
  }
  return value;
}

bool TOperatorTable::IsStandIn(int32_t OperatorID, const char* Column, const std::string& Value) const {
  const auto found = FStandIns.find({OperatorID, Column});
  return found != FStandIns.end() && found->second == Value;
}

// Raises instead of answering an empty value, so a write in progress stops and the caller's
// transaction can be rolled back. The id and column must be those of the row that receives the
// value, as OpenSecret passes them again when it opens it.
std::string TOperatorTable::SealSecret(int32_t OperatorID, const char* Column, const std::string& Plain) {
  std::string stored;
  if (!FCipher.Seal(OperatorID, Column, Plain, stored))
    throw std::runtime_error(std::string("the installation key file cannot be used; ") + Column + " is not stored");
  return stored;
}

// The storage type decides: NULL is an empty secret and counts as opened, text is a clear value
// and sets ClearSecret, a blob is deciphered. ClearSecret is only ever set to true here, so one
// flag can gather the result of both secrets of a row.
std::string TOperatorTable::OpenSecret(const TSQLiteStatement& Row, int Column, int32_t OperatorID, const char* Name,
                                       bool& ClearSecret, bool& Opened) {
  Opened = true;
  if (Row.IsNull(Column)) return {};
  if (!Row.IsBlob(Column)) {
    // Written in clear by an older build: sealed after the load.
    ClearSecret = true;
    return Row.Text(Column);
  }
  std::string plain;
  if (FCipher.Open(OperatorID, Name, Row.Blob(Column), plain)) return plain;
  LogOperators("operator_id " + std::to_string(OperatorID) + ": " + Name +
               " cannot be deciphered (the installation key file is missing or damaged); it matches nothing "
               "until the administrator sets a new one");
  Opened = false;
  return StandIn(OperatorID, Name);
}

std::optional<TOperatorRow> TOperatorTable::ReadRow(TSQLiteStatement& Row, bool& ClearSecrets) {
  TOperatorRow r;
  r.UserID = Row.Int(ocUserID);
  try {
    if (!Row.IsInteger(ocOperatorID)) throw TOperatorRowError{"operator_id", "is not a number"};
    r.OperatorID = static_cast<int32_t>(Row.Int(ocOperatorID));
    if (Row.IsNull(ocUserName)) throw TOperatorRowError{"user_name", "is empty"};
    if (Row.IsNull(ocPassword)) throw TOperatorRowError{kPasswordColumn, "is empty"};
    const int64_t group = IntOr(Row, ocGroup, 0);
    // A NULL group is accepted as 0, but a value of another type or outside ogGuest to ogLow
    // refuses the row, so the later cast to TOperatorGroup gets a value within that range.
    if (!Row.IsNull(ocGroup) && (!Row.IsInteger(ocGroup) || group < ogGuest || group > ogLow))
      throw TOperatorRowError{"user_group", "is not a group"};
    r.Group = static_cast<int32_t>(group);
  } catch (const TOperatorRowError& error) {
    LogOperators("row user_id " + std::to_string(r.UserID) + ": " + error.Column + " " + error.Reason +
                 "; the row is left out and untouched");
    return std::nullopt;
  }
  r.UserName = Row.Text(ocUserName);
  r.FullName = Row.Text(ocFullName);
  r.EmailAddress = Row.Text(ocEmail);
  r.SecretQuestionID = static_cast<int32_t>(IntOr(Row, ocQuestion, -1));
  r.Enabled = IntOr(Row, ocEnabled, 1) != 0;
  r.DefaultPassword = IntOr(Row, ocDefaultPassword, 0) != 0;
  r.LockStatus = static_cast<int32_t>(IntOr(Row, ocLockStatus, 0));
  r.LockTimeOut = Row.IsNull(ocLockTimeOut) ? 0 : Row.Real(ocLockTimeOut);
  r.LockKey = Row.Text(ocLockKey);
  r.Password = OpenSecret(Row, ocPassword, r.OperatorID, kPasswordColumn, ClearSecrets, r.PasswordOpened);
  r.SecretAnswer = OpenSecret(Row, ocAnswer, r.OperatorID, kAnswerColumn, ClearSecrets, r.AnswerOpened);
  return r;
}

// Works in two passes: the rows are read into the list, then those with a clear secret are sealed.
// The list is complete before the second pass starts, so a failure there changes neither the list
// nor the counts.
TDatabaseLoadResult TOperatorTable::FillOperatorList(THVXReceiverOperatorList& Operators) {
  Operators.Clear();
  TDatabaseLoadResult result;
  std::vector<TOperatorRow> clearRows;
  {
    // The inner block ends this statement before the update transaction begins, so the table is
    // not rewritten under an open read.
    TSQLiteStatement row = FDb.Prepare(std::string(kSelectOperators) + " ORDER BY user_name, user_id");
    while (row.Step()) {
      bool clearSecrets = false;
      std::optional<TOperatorRow> r = ReadRow(row, clearSecrets);
      if (!r) {
        ++result.Skipped;
        continue;
      }
      auto op = std::make_unique<THVXReceiverOperator>();
      op->OperatorID = r->OperatorID;
      op->SetUserName(r->UserName);
      op->SetPassword(r->Password);
      op->SetGroup(static_cast<TOperatorGroup>(r->Group));
      op->SetFullName(r->FullName);
      op->SetEmailAddress(r->EmailAddress);
      op->SetSecretQuestion(r->SecretQuestionID);
      op->SetSecretAnswer(r->SecretAnswer);
      // The administrator is enabled in the list whatever the row says. When the row holds 0, the
      // next SaveOperator sees the difference and writes 1.
      op->SetEnabled(r->OperatorID == 0 ? true : r->Enabled);
      // Comes after the setters, so the operator enters the list unmarked whatever they did to the
      // flag.
      op->SetChanged(false);
      Operators.Add(std::move(op));
      ++result.Loaded;
      // Moves the row away, so this must stay the last use of r in the loop.
      if (clearSecrets) clearRows.push_back(std::move(*r));
    }
  }
  if (!clearRows.empty()) {
    try {
      TSQLiteTransaction transaction(FDb);
      TSQLiteStatement update =
          FDb.Prepare("UPDATE users SET user_password = ?1, user_secretanswer = "
                      "CASE WHEN user_secretanswer IS NULL THEN NULL ELSE ?2 END WHERE user_id = ?3");
      for (const TOperatorRow& r : clearRows) {
        // The statement is used for every row, so it is reset before new values are bound.
        update.Reset();
        // A row with one clear value may hold the other sealed: that one is sealed again
        // (unless it could not be opened: then it stays as it was).
        const bool answerUnread = IsStandIn(r.OperatorID, kAnswerColumn, r.SecretAnswer);
        const bool passwordUnread = IsStandIn(r.OperatorID, kPasswordColumn, r.Password);
        if (passwordUnread || answerUnread) {
          TSQLiteStatement one = FDb.Prepare(passwordUnread ? "UPDATE users SET user_secretanswer = CASE WHEN user_secretanswer IS NULL THEN NULL "
                                                                             "ELSE ?1 END WHERE user_id = ?2"
                                                            : "UPDATE users SET user_password = ?1 WHERE user_id = ?2");
          one.BindBlob(1, passwordUnread ? SealSecret(r.OperatorID, kAnswerColumn, r.SecretAnswer)
                                         : SealSecret(r.OperatorID, kPasswordColumn, r.Password));
          one.Bind(2, r.UserID).Run();
          continue;
        }
        update.BindBlob(1, SealSecret(r.OperatorID, kPasswordColumn, r.Password));
        update.BindBlob(2, SealSecret(r.OperatorID, kAnswerColumn, r.SecretAnswer));
        update.Bind(3, r.UserID);
        update.Run();
      }
      transaction.Commit();
    } catch (const std::exception& e) {
      LogOperators(std::string("clear secrets are not enciphered: ") + e.what());
    }
  }
  return result;
}

// Takes the row's user_id, not the operator id.
bool TOperatorTable::LoginRowEnabled(int64_t UserID) {
  TSQLiteStatement query = FDb.Prepare("SELECT user_enabled FROM users WHERE user_id = ?1");
  query.Bind(1, UserID);
  return query.Step() && !query.IsNull(0) && query.Int(0) != 0;
}

// Goes through the rows with that operator id in user_id order and answers the first that ReadRow
// accepts. A clear secret is answered as it is; sealing is left to FillOperatorList.
std::optional<TOperatorRow> TOperatorTable::FindRow(int32_t OperatorID) {
  TSQLiteStatement row = FDb.Prepare(std::string(kSelectOperators) + " WHERE operator_id = ?1 ORDER BY user_id");
  row.Bind(1, static_cast<int64_t>(OperatorID));
  while (row.Step()) {
    bool clear = false;
    if (auto r = ReadRow(row, clear)) return r;
  }
  return std::nullopt;
}

// Names are compared here and not in SQL, because both sides are trimmed first: " anna " finds
// "anna". Case counts. When a matching row cannot be read, the search goes on to the next match.
std::optional<TOperatorRow> TOperatorTable::FindRowByUserName(const std::string& UserName) {
  const std::string wanted = TrimmedName(UserName);
  TSQLiteStatement row = FDb.Prepare(std::string(kSelectOperators) + " ORDER BY user_name, user_id");
  while (row.Step()) {
    if (row.IsNull(ocUserName) || TrimmedName(row.Text(ocUserName)) != wanted) continue;
    bool clear = false;
    if (auto r = ReadRow(row, clear)) return r;
  }
  return std::nullopt;
}

// Adds a row without looking for an existing one, so the caller checks that first. The password is
// sealed for operator id 0, the id the row is given, and is marked as the default password.
void TOperatorTable::InsertAdministrator(const std::string& UserName, const std::string& Password,
                                         platform::DateTime Now) {
  TSQLiteStatement insert = FDb.Prepare(
      "INSERT INTO users (operator_id, user_name, user_password, user_group, user_lastaccountaccess, "
      "user_lockstatus, user_enabled, user_defaultpassword) VALUES (0, ?1, ?2, 2, ?3, 0, 1, 1)");
  insert.BindText(1, UserName).BindBlob(2, SealSecret(0, kPasswordColumn, Password)).Bind(3, Now);
  insert.Run();
}

// As in SetEnabled and WriteLock, FindRow supplies the user_id, so exactly one row is changed even
// if several share the operator id.
bool TOperatorTable::SetDefaultPasswordFlag(int32_t OperatorID) {
  const std::optional<TOperatorRow> row = FindRow(OperatorID);
  if (!row) return false;
  TSQLiteStatement update = FDb.Prepare("UPDATE users SET user_defaultpassword = 1 WHERE user_id = ?1");
  update.Bind(1, row->UserID).Run();
  return true;
}

bool TOperatorTable::SetEnabled(int32_t OperatorID, bool Value) {
  const std::optional<TOperatorRow> row = FindRow(OperatorID);
  if (!row) return false;
  TSQLiteStatement update = FDb.Prepare("UPDATE users SET user_enabled = ?1 WHERE user_id = ?2");
  update.Bind(1, static_cast<int64_t>(Value ? 1 : 0)).Bind(2, row->UserID).Run();
  return true;
}

bool TOperatorTable::WriteLock(int32_t LockStatus, platform::DateTime LockTimeOut, const std::string& LockKey) {
  const std::optional<TOperatorRow> row = FindRow(0);
  if (!row) return false;
  TSQLiteStatement update = FDb.Prepare(
      "UPDATE users SET user_lockstatus = ?1, user_locktimeout = ?2, user_lockkey = ?3 WHERE user_id = ?4");
  update.Bind(1, static_cast<int64_t>(LockStatus)).Bind(2, LockTimeOut).BindText(3, LockKey).Bind(4, row->UserID);
  update.Run();
  return true;
}

// Unlike the updates, this works by operator_id and needs no readable row, so it also removes rows
// that ReadRow refuses.
bool TOperatorTable::DeleteRow(int32_t OperatorID) {
  TSQLiteStatement count = FDb.Prepare("SELECT COUNT(*) FROM users WHERE operator_id = ?1");
  count.Bind(1, static_cast<int64_t>(OperatorID));
  const bool found = count.Step() && count.Int(0) > 0;
  if (!found) return false;
  TSQLiteStatement remove = FDb.Prepare("DELETE FROM users WHERE operator_id = ?1");
  remove.Bind(1, static_cast<int64_t>(OperatorID)).Run();
  FStandIns.erase({OperatorID, kPasswordColumn});
  FStandIns.erase({OperatorID, kAnswerColumn});
  return true;
}

std::optional<std::string> TOperatorTable::CheckLengths(const THVXReceiverOperator& Operator) const {
  if (Utf8CharacterCount(Operator.UserName()) > kOperatorUserNameMax)
    return "user_name is longer than " + std::to_string(kOperatorUserNameMax) + " characters";
  if (!IsStandIn(Operator.OperatorID, kPasswordColumn, Operator.Password()) &&
      Utf8CharacterCount(Operator.Password()) > kOperatorPasswordMax)
    return std::string(kPasswordColumn) + " is longer than " + std::to_string(kOperatorPasswordMax) + " characters";
  return std::nullopt;
}

// Writes in several statements: the row if missing, the plain fields, each secret, then the flags.
// Sealing can raise after the first of them have run, so the caller needs a transaction to keep
// the row whole.
std::optional<TOperatorSaved> TOperatorTable::SaveOperator(const THVXReceiverOperator& Operator, bool InsertMissing,
                                                           bool ClearDefaultPassword) {
  const int32_t id = Operator.OperatorID;
  TOperatorSaved saved;
  std::optional<TOperatorRow> row = FindRow(id);
  int64_t userID = 0;
  bool rowEnabled = true;
  if (row) {
    userID = row->UserID;
    rowEnabled = row->Enabled;
  } else {
    if (!InsertMissing) return std::nullopt;
    // Has to run before the insert, while the table may still be empty, so that the numbering can
    // start again.
    ResetAutoIncrementWhenEmpty(FDb, ReceiverTable("users"));
    // A new row starts unlocked and, as the column's default, enabled.
    TSQLiteStatement insert = FDb.Prepare(
        "INSERT INTO users (operator_id, user_name, user_password, user_group, user_lockstatus, user_enabled) "
        "VALUES (?1, '', X'', 0, 0, 1)");
    insert.Bind(1, static_cast<int64_t>(id)).Run();
    userID = FDb.LastInsertRowId();
    saved.Inserted = true;
  }
  TSQLiteStatement update = FDb.Prepare(
      "UPDATE users SET operator_id = ?1, user_name = ?2, user_group = ?3, user_fullname = ?4, "
      "user_emailaddress = ?5, user_secretquestionID = ?6 WHERE user_id = ?7");
  update.Bind(1, static_cast<int64_t>(id))
      .BindText(2, Operator.UserName())
      .Bind(3, static_cast<int64_t>(Operator.Group()))
      .BindText(4, Operator.FullName())
      .BindText(5, Operator.EmailAddress())
      .Bind(6, static_cast<int64_t>(Operator.SecretQuestion()))
      .Bind(7, userID);
  update.Run();
  // A secret that could not be opened stays as stored until a new value replaces it.
  const std::pair<const char*, const std::string*> secrets[] = {{kPasswordColumn, &Operator.Password()},
                                                                 {kAnswerColumn, &Operator.SecretAnswer()}};
  for (const auto& [column, value] : secrets) {
    if (IsStandIn(id, column, *value)) continue;
    TSQLiteStatement write = FDb.Prepare(std::string("UPDATE users SET ") + column + " = ?1 WHERE user_id = ?2");
    write.BindBlob(1, SealSecret(id, column, *value)).Bind(2, userID).Run();
  }
  if (ClearDefaultPassword) {
    TSQLiteStatement clear = FDb.Prepare("UPDATE users SET user_defaultpassword = 0 WHERE user_id = ?1");
    clear.Bind(1, userID).Run();
  }
  // Written only on a difference, so EnabledChanged reports a real change. For a new row
  // rowEnabled is still true, matching the 1 just inserted; an operator saved as disabled
  // therefore gets a second write and is reported as changed.
  if (rowEnabled != Operator.Enabled()) {
    TSQLiteStatement enabled = FDb.Prepare("UPDATE users SET user_enabled = ?1 WHERE user_id = ?2");
    enabled.Bind(1, static_cast<int64_t>(Operator.Enabled() ? 1 : 0)).Bind(2, userID).Run();
    saved.EnabledChanged = true;
  }
  return saved;
}

void TOperatorTable::ForgetStandIns(int32_t OperatorID, const THVXReceiverOperator& Operator) {
  // After a commit: a value that replaced a stand-in is the stored one now.
  for (const char* column : {kPasswordColumn, kAnswerColumn}) {
    const std::string& value = std::string_view(column) == kPasswordColumn ? Operator.Password() : Operator.SecretAnswer();
    if (!IsStandIn(OperatorID, column, value)) FStandIns.erase({OperatorID, column});
  }
}

}  // namespace receiver
