/*
 * Seals and opens single operator secrets with AES-256-GCM under a key derived by HKDF-SHA256 from
 * the installation key. Seal and Open both get the key from DeriveKey and bind the value to its
 * operator id and column through AssociatedData, so a value opens only where it was sealed. A
 * stored value is a version byte, the nonce, the cipher text and the tag, in that order. Failures
 * are answered as false with an empty result, not raised.
 */
#include "receiver/database/operator_secrets.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "receiver/records/receiver_settings.h"

namespace receiver {

namespace {

// Both sizes are part of the stored layout: changing one makes the values already stored
// unreadable.
constexpr size_t kSecretNonceSize = 12;
constexpr size_t kSecretTagSize = 16;
// Goes into the key derivation, so another text gives another key, and secrets sealed before would
// no longer open.
constexpr const char* kSecretKeyInfo = "HRVS7 operator secrets v1";

// Frees the context on every way out of Seal and Open.
struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX* Context) const { EVP_CIPHER_CTX_free(Context); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

// Operator id (4 bytes, little-endian) and the column name.
std::string AssociatedData(int32_t OperatorID, std::string_view Column) {
  std::string data(4, '\0');
  // The unsigned cast gives negative ids a defined byte pattern too. Id 258 gives the bytes 02 01
  // 00 00; the fixed four bytes keep the id apart from the column name that follows.
  const auto id = static_cast<uint32_t>(OperatorID);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  data.append(Column);
  return data;
}

const unsigned char* SecretBytes(std::string_view Text) { return reinterpret_cast<const unsigned char*>(Text.data()); }

}  // namespace

TOperatorSecretCipher::~TOperatorSecretCipher() { OPENSSL_cleanse(FKey, sizeof FKey); }

// Answers the kept key when there is one, otherwise reads the installation key and derives 32
// bytes from it. Seal passes Create as true; Open passes false, since a newly made key could not
// open anything sealed earlier.
bool TOperatorSecretCipher::DeriveKey(bool Create, unsigned char (&Key)[32]) const {
  if (FHaveKey) {
    std::memcpy(Key, FKey, sizeof Key);
    return true;
  }
  std::string installationKey;
  if (!LoadSettingsKey(FKeyFileName, Create, installationKey)) return false;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  size_t size = sizeof Key;
  // The chain stops at the first call that fails. size goes in as the room in Key and comes back
  // as the length written, which must be the full 32 bytes.
  const bool ok = context != nullptr && EVP_PKEY_derive_init(context) > 0 &&
                  EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) > 0 &&
                  EVP_PKEY_CTX_set1_hkdf_key(context, SecretBytes(installationKey),
                                             static_cast<int>(installationKey.size())) > 0 &&
                  EVP_PKEY_CTX_add1_hkdf_info(context, SecretBytes(kSecretKeyInfo),
                                              static_cast<int>(std::strlen(kSecretKeyInfo))) > 0 &&
                  EVP_PKEY_derive(context, Key, &size) > 0 && size == sizeof Key;
  EVP_PKEY_CTX_free(context);
  std::fill(installationKey.begin(), installationKey.end(), '\0');
  // Only a successful derivation is kept, so after a failure the next call reads the key file
  // again.
  if (ok && FKeep) {
    std::memcpy(FKey, Key, sizeof FKey);
    FHaveKey = true;
  }
  return ok;
}

// Stored is cleared first and filled only on success, so it must not be the string that Plain
// refers to.
bool TOperatorSecretCipher::Seal(int32_t OperatorID, std::string_view Column, std::string_view Plain,
                                 std::string& Stored) const {
  Stored.clear();
  unsigned char key[32];
  if (!DeriveKey(true, key)) return false;
  // One buffer takes all four parts. A password of 10 bytes gives 1 + 12 + 10 + 16 = 39 bytes,
  // with the cipher text at offset 13 and the tag at 23; an empty one gives 29.
  std::string out(1 + kSecretNonceSize + Plain.size() + kSecretTagSize, '\0');
  out[0] = static_cast<char>(kOperatorSecretVersion);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + 1);
  auto* cipherText = nonce + kSecretNonceSize;
  const std::string aad = AssociatedData(OperatorID, Column);
  TCipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // The nonce is drawn anew for each value, as GCM must not repeat one under the same key; the
  // same secret sealed twice therefore gives different bytes. The cipher is chosen first, then the
  // nonce length, then key and nonce. The update without an output buffer feeds in the associated
  // data. The tag exists only after the final call.
  bool ok = context && RAND_bytes(nonce, static_cast<int>(kSecretNonceSize)) == 1 &&
            EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kSecretNonceSize),
                                nullptr) == 1 &&
            EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key, nonce) == 1 &&
            EVP_EncryptUpdate(context.get(), nullptr, &length, SecretBytes(aad), static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(context.get(), cipherText, &length, SecretBytes(Plain), static_cast<int>(Plain.size())) ==
                1 &&
            EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kSecretTagSize),
                                cipherText + Plain.size()) == 1;
  std::memset(key, 0, sizeof key);
  if (ok) Stored = std::move(out);
  return ok;
}

bool TOperatorSecretCipher::Open(int32_t OperatorID, std::string_view Column, std::string_view Stored,
                                 std::string& Plain) const {
  Plain.clear();
  // 29 bytes is the length of a sealed empty secret, so anything shorter cannot be a sealed value.
  // The check also keeps the length subtraction below from wrapping.
  if (Stored.size() < 1 + kSecretNonceSize + kSecretTagSize ||
      static_cast<uint8_t>(Stored[0]) != kOperatorSecretVersion)
    return false;
  unsigned char key[32];
  if (!DeriveKey(false, key)) return false;
  const auto* nonce = SecretBytes(Stored.substr(1));
  const std::string_view cipherText = Stored.substr(1 + kSecretNonceSize, Stored.size() - 1 - kSecretNonceSize -
                                                                                  kSecretTagSize);
  // A copy, because the call that sets the tag takes a pointer to writable bytes.
  std::string tag(Stored.substr(Stored.size() - kSecretTagSize));
  const std::string aad = AssociatedData(OperatorID, Column);
  std::string out(cipherText.size(), '\0');
  TCipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // Mirrors the calls in Seal, but the expected tag is set before the final call, which compares
  // it. A wrong key, another operator or column, or a changed byte fails there.
  bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kSecretNonceSize),
                                nullptr) == 1 &&
            EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key, nonce) == 1 &&
            EVP_DecryptUpdate(context.get(), nullptr, &length, SecretBytes(aad), static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                              SecretBytes(cipherText), static_cast<int>(cipherText.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kSecretTagSize),
                                tag.data()) == 1 &&
            EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + length, &length) == 1;
  std::memset(key, 0, sizeof key);
  // By now out may hold deciphered bytes that failed the tag check; they are wiped, and Plain
  // stays empty.
  if (!ok) {
    std::fill(out.begin(), out.end(), '\0');
    return false;
  }
  Plain = std::move(out);
  return true;
}

}  // namespace receiver
