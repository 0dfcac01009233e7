// Operator passwords and secret answers at rest. The central station's login proof is
// enciphered with the plain password, so the password cannot be kept as a hash: each value
// is sealed with AES-256-GCM under a key derived (HKDF-SHA256) from the installation key
// file "HVXReceiverSettings.key", with a fresh random nonce per write and the operator id
// and the column name as associated data (a value moved to another row or column does not
// open).
//
// Stored form, a BLOB: version byte 1, the 12-byte nonce, the cipher text, the 16-byte tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace receiver {

inline constexpr uint8_t kOperatorSecretVersion = 1;

class TOperatorSecretCipher {
 public:
  // KeyFileName: the installation key file (THVXReceiverSettings::KeyFileName).
  explicit TOperatorSecretCipher(std::string KeyFileName) : FKeyFileName(std::move(KeyFileName)) {}
  ~TOperatorSecretCipher();
  TOperatorSecretCipher(const TOperatorSecretCipher& Other) : FKeyFileName(Other.FKeyFileName) {}
  TOperatorSecretCipher& operator=(const TOperatorSecretCipher&) = delete;

  // From now on the key is read and derived once and kept (wiped at the end of the
  // cipher's life): for a loader that opens a value in every row.
  void KeepDerivedKey() { FKeep = true; }

  // The stored form of Plain; false when the key file cannot be used (a missing one is
  // created once, mode 0600; an existing one is never replaced).
  bool Seal(int32_t OperatorID, std::string_view Column, std::string_view Plain, std::string& Stored) const;
  // The plain value; false (and nothing) when the key file is missing or damaged, or the
  // stored form is not one this key sealed for that operator and column.
  bool Open(int32_t OperatorID, std::string_view Column, std::string_view Stored, std::string& Plain) const;

  const std::string& KeyFileName() const { return FKeyFileName; }

 private:
  bool DeriveKey(bool Create, unsigned char (&Key)[32]) const;
  std::string FKeyFileName;
  bool FKeep = false;
  mutable bool FHaveKey = false;
  mutable unsigned char FKey[32] = {};
};

}  // namespace receiver
