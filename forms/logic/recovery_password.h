// The password mailed by the password recovery: fresh and random, never the stored one.
#pragma once

#include <string>

namespace forms {

inline constexpr size_t kRecoveryPasswordLength = 10;  // what the users table keeps

// Ten letters and digits from the system's random source; raises when it has none.
std::string MakeRecoveryPassword();

}  // namespace forms
