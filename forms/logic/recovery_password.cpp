#include "forms/logic/recovery_password.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace forms {

std::string MakeRecoveryPassword() {
  // 62 symbols; bytes of 248 and above are drawn again, so every symbol is equally likely.
  static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string password;
  while (password.size() < kRecoveryPasswordLength) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a password");
    for (unsigned char b : bytes)
      if (b < 248 && password.size() < kRecoveryPasswordLength) password.push_back(kSymbols[b % 62]);
  }
  return password;
}

}  // namespace forms
