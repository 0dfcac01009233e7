/*
 * Hands the password check and the reading of the unlock key to the data module and returns its
 * answers unchanged.
 */
#include "forms/logic/password_check.h"

namespace forms {

bool ReadAdminUnlockKey(receiver::TDMHalvionReceiver& DM, std::string& Key, std::string& EmailAddress) {
  return DM.ReadAdminUnlockKey(Key, EmailAddress);
}

TPasswordCheck PasswordIsValid(receiver::TDMHalvionReceiver& DM, const std::string& UserName,
                               const std::string& Password) {
  return DM.CheckLoginPassword(UserName, Password);
}

}  // namespace forms
