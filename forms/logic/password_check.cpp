#include "forms/logic/password_check.h"

#include <optional>
#include <stdexcept>

#include "receiver/database/operator_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"

namespace forms {

namespace {

// user_enabled as the login reads it: an empty (NULL) value counts as not enabled, where the
// operator list takes it for enabled.
bool LoginRowEnabled(receiver::TSQLiteConnection& Db, int64_t UserID) {
  receiver::TSQLiteStatement query = Db.Prepare("SELECT user_enabled FROM users WHERE user_id = ?1");
  query.Bind(1, UserID);
  return query.Step() && !query.IsNull(0) && query.Int(0) != 0;
}

receiver::TOperatorTable LoginOperatorTable(receiver::TDMHalvionReceiver& DM) {
  receiver::TReceiverDatabase* database = DM.ReceiverDatabase();
  if (!database || !database->IsOpen()) throw std::runtime_error("the receiver database is not open");
  const std::string keyFile = DM.HVXReceiverSettings() ? DM.HVXReceiverSettings()->KeyFileName() : std::string();
  return receiver::TOperatorTable(database->Connection(), keyFile);
}

}  // namespace

bool ReadAdminUnlockKey(receiver::TDMHalvionReceiver& DM, std::string& Key, std::string& EmailAddress) {
  receiver::TOperatorTable table = LoginOperatorTable(DM);
  const std::optional<receiver::TOperatorRow> admin = table.FindRow(0);
  if (!admin) return false;
  Key = receiver::TDMHalvionReceiver::FormatKey(admin->LockKey);
  EmailAddress = admin->EmailAddress;
  return true;
}

TPasswordCheck PasswordIsValid(receiver::TDMHalvionReceiver& DM, const std::string& UserName,
                               const std::string& Password) {
  TPasswordCheck result;
  DM.IsAdminDefaultPassword();  // makes the administrator row when it is missing
  receiver::TOperatorTable table = LoginOperatorTable(DM);
  // The table finds the trimmed name; the login wants the name exactly as typed.
  const std::optional<receiver::TOperatorRow> row = table.FindRowByUserName(UserName);
  if (!row || row->UserName != UserName) {
    result.Access = true;
    return result;
  }
  result.OperatorID = row->OperatorID;
  const bool enabled = LoginRowEnabled(table.Connection(), row->UserID);
  // A password that could not be deciphered holds a stand-in that matches nothing.
  const bool matches = row->PasswordOpened && row->Password == Password;
  if (row->OperatorID == 0) {
    result.Access = enabled;
    result.Valid = matches;
    if (result.Valid && row->LockStatus > 0) DM.LockApp(0);
  } else {
    result.Access = enabled && row->LockStatus == 0;
    result.Valid = matches && result.Access;
  }
  if (result.Valid) {
    DM.SetCurrentOperatorID(row->OperatorID);
    result.MustChangePassword = row->DefaultPassword || (row->OperatorID == 0 && DM.IsAdminDefaultPassword());
  }
  return result;
}

}  // namespace forms
