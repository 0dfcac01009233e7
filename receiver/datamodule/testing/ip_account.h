// An account of the receiver's list as an IP module registers it: account 1, number 0123, the
// module's MAC address, and, unless left out, last seen at 127.0.0.1 (where a simulated video
// device of the module answers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/streams.h"
#include "receiver/records/receiver_accounts.h"

namespace ip_account {

inline std::unique_ptr<receiver::THVXReceiverAccount> NewIPAccount(const uint8_t (&Mac)[6],
                                                                   bool SeenOnLoopback = true) {
  auto account = std::make_unique<receiver::THVXReceiverAccount>();
  account->SetAccountID(1);
  foundation::TMemoryStream mac(std::string(reinterpret_cast<const char*>(Mac), 6));
  account->SetAccountMACAddress(&mac);
  foundation::TMemoryStream number(std::string("\x01\x23\x00\x00", 4));
  account->SetAccountNo(&number);
  account->SetAccountRegistrationType(tartIP);
  if (SeenOnLoopback) {
    foundation::TMemoryStream ip(std::string("\x7F\x00\x00\x01", 4));
    account->SetAccountLastIPAddress(&ip);
  }
  return account;
}

}  // namespace ip_account
