// The login's check of a user name and password, and the unlock key, as the data module
// keeps them (the windows read no table themselves).
#pragma once

#include <cstdint>
#include <string>

#include "receiver/datamodule/data_module.h"

namespace forms {

using TPasswordCheck = receiver::TLoginCheck;

// TDMHalvionReceiver::CheckLoginPassword.
TPasswordCheck PasswordIsValid(receiver::TDMHalvionReceiver& DM, const std::string& UserName,
                               const std::string& Password);

// TDMHalvionReceiver::ReadAdminUnlockKey.
bool ReadAdminUnlockKey(receiver::TDMHalvionReceiver& DM, std::string& Key, std::string& EmailAddress);

}  // namespace forms
