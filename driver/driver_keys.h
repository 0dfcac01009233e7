// Keys of the driver: random key texts from the system's cryptographic source, and the
// account-key setting, the one key per installation that enciphers account keys whenever
// they leave the driver (records handed to the host, the account file).
//
// The account key lives in a file of its own, created once with mode 0600 and never
// regenerated: the host keeps every account key enciphered with it, so a new key would
// silently turn those keys into garbage. Its place: the file named by the environment
// variable HVNET_ACCOUNT_KEY_FILE, else "hvnet/account.key" in the user's data folder
// (XDG data home). It is not tied to the executable's folder or to the account-file path.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace hvnet {

// Overwrites a secret text with zero bytes, then empties it.
inline void WipeText(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// `count` characters drawn uniformly from `alphabet` with the system's cryptographic random
// source; false (and `out` empty) when the source fails.
bool RandomKeyText(std::string_view alphabet, size_t count, std::string& out);

// 32 decimal digits: the key a panel gets at registration.
bool NewAccountKey(std::string& out);

constexpr std::string_view kAccountKeyAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kAccountKeyLength = 32;

// The path of the account-key file (see above).
std::string AccountKeyFilePath();

enum class TAccountKeyUse {
  kDecipher,  // keys come in enciphered (host records, the account file): the key must exist
  kEncipher,  // keys go out: a missing key is created, once
};

// The account key for `use`. The file is read again whenever it is another file or has
// changed since the last read (its device, inode, size and times, one stat per call). A missing file is created for kEncipher only (exclusively, so a key written by
// another process is never replaced); for kDecipher a missing key, a key file that cannot
// be read or holds anything but 32 characters of A-Z and 0-9 is an error: the reason goes
// to the driver's error log (never the key) and the result is false.
bool LoadAccountKey(TAccountKeyUse use, std::string& key);

}  // namespace hvnet
