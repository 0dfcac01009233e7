// Table users: the operators' rows, read into the operator list and written from it. The
// row with operator id 0 is the administrator's, which also carries the application lock.
// user_password and user_secretanswer are sealed (operator_secrets.h); a clear value left
// by an older build is sealed at the first load. A value that cannot be opened (key file
// missing or damaged) is replaced in memory by a random stand-in that matches nothing typed
// or sent, and its column is left as it is until a new value is saved.
//
// The statements raise ESQLiteError; the caller holds any transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "receiver/database/operator_secrets.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_operators.h"

namespace receiver {

// Longest user name and password a row takes (characters); longer ones are refused, never cut.
inline constexpr size_t kOperatorUserNameMax = 16;
inline constexpr size_t kOperatorPasswordMax = 10;

struct TOperatorRow {
  int64_t UserID = 0;
  int32_t OperatorID = 0;
  std::string UserName;
  std::string Password;
  int32_t Group = 0;
  std::string FullName;
  std::string EmailAddress;
  int32_t SecretQuestionID = -1;
  std::string SecretAnswer;
  bool Enabled = true;
  bool DefaultPassword = false;
  int32_t LockStatus = 0;
  platform::DateTime LockTimeOut = 0;
  std::string LockKey;
  // False when the stored value could not be deciphered (the field holds a stand-in).
  bool PasswordOpened = true;
  bool AnswerOpened = true;
};

// What a save of one operator did to its row.
struct TOperatorSaved {
  bool Inserted = false;
  bool EnabledChanged = false;
};

class TOperatorTable {
 public:
  TOperatorTable(TSQLiteConnection& Db, std::string KeyFileName) : FDb(Db), FCipher(std::move(KeyFileName)) {}

  TSQLiteConnection& Connection() { return FDb; }

  // Clears the list; every row in user name order becomes an operator (the administrator
  // always enabled), changed flags cleared. A row that cannot be read is left out and
  // untouched with an error line; clear secrets are sealed afterwards in one transaction.
  TDatabaseLoadResult FillOperatorList(THVXReceiverOperatorList& Operators);

  // The row of the operator; nothing when there is none (or it cannot be read).
  std::optional<TOperatorRow> FindRow(int32_t OperatorID);
  // user_enabled as the login reads it: an empty (NULL) value counts as not enabled, where
  // the operator list takes it for enabled. False without the row.
  bool LoginRowEnabled(int64_t UserID);
  // The first row whose trimmed user_name equals the trimmed name.
  std::optional<TOperatorRow> FindRowByUserName(const std::string& UserName);

  // The administrator's row: operator id 0, group 2, last account access Now, unlocked.
  void InsertAdministrator(const std::string& UserName, const std::string& Password, platform::DateTime Now);
  // user_defaultpassword := 1; false when the row is missing.
  bool SetDefaultPasswordFlag(int32_t OperatorID);
  // user_enabled := Value; false when the row is missing.
  bool SetEnabled(int32_t OperatorID, bool Value);
  // The lock columns of the administrator's row; false when the row is missing.
  bool WriteLock(int32_t LockStatus, platform::DateTime LockTimeOut, const std::string& LockKey);
  // Deletes the operator's rows; whether there was one.
  bool DeleteRow(int32_t OperatorID);

  // Why the operator cannot be saved (a field over its length, named), or nothing.
  std::optional<std::string> CheckLengths(const THVXReceiverOperator& Operator) const;
  // Writes the operator's fields into its row, inserting a row (unlocked) when InsertMissing
  // and there is none; nothing when the row is missing otherwise (then nullopt). With
  // ClearDefaultPassword, user_defaultpassword := 0.
  std::optional<TOperatorSaved> SaveOperator(const THVXReceiverOperator& Operator, bool InsertMissing,
                                             bool ClearDefaultPassword);

  // After the save's commit: the operator's new secrets replace the stand-ins they replaced.
  void ForgetStandIns(int32_t OperatorID, const THVXReceiverOperator& Operator);

  // The stored column value of a secret; raises when it cannot be sealed.
  std::string SealSecret(int32_t OperatorID, const char* Column, const std::string& Plain);

 private:
  std::optional<TOperatorRow> ReadRow(TSQLiteStatement& Row, bool& ClearSecrets);
  std::string OpenSecret(const TSQLiteStatement& Row, int Column, int32_t OperatorID, const char* Name,
                         bool& ClearSecret, bool& Opened);
  // The stand-in of an unreadable secret, the same for the operator and column until saved.
  const std::string& StandIn(int32_t OperatorID, const char* Column);
  bool IsStandIn(int32_t OperatorID, const char* Column, const std::string& Value) const;

  TSQLiteConnection& FDb;
  TOperatorSecretCipher FCipher;
  std::map<std::pair<int32_t, std::string>, std::string> FStandIns;
};

// Characters (UTF-8 code points) of a text.
size_t Utf8CharacterCount(std::string_view Text);

}  // namespace receiver
