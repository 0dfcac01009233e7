// The login's check of a user name and password against the users table of the data
// module's receiver database.
#pragma once

#include <cstdint>
#include <string>

namespace receiver {
class TDMHalvionReceiver;
}

namespace forms {

struct TPasswordCheck {
  bool Valid = false;
  int32_t OperatorID = -1;  // the named operator, -1 for an unknown user name
  // False shows "Access denied" rather than "Invalid user name/password": the row's
  // user_enabled (and, for operators other than the administrator, no lock on the row).
  // An unknown user name counts as access.
  bool Access = false;
  // The row demands a new password before the login completes (user_defaultpassword, or the
  // administrator still on the installer's default password).
  bool MustChangePassword = false;
};

// Creates the administrator row when missing, then finds the row whose user name equals
// UserName exactly (untrimmed, case-sensitive). The administrator's row is not barred by
// user_enabled or user_lockstatus (its lock columns are the application lock): its right
// password clears the lock. On success the row's operator becomes the current one.
TPasswordCheck PasswordIsValid(receiver::TDMHalvionReceiver& DM, const std::string& UserName,
                               const std::string& Password);

// The unlock key of the current lock (as typed, without braces) and the administrator's
// address; false when the administrator row is missing.
bool ReadAdminUnlockKey(receiver::TDMHalvionReceiver& DM, std::string& Key, std::string& EmailAddress);

}  // namespace forms
