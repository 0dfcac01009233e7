// One keyed AES-ECB context per direction, kept for the frames of a thread.
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace netmsg {

// One keyed ECB context per direction. Receivers decipher every frame of an account with the
// same key, so the key schedule is made when the key changes instead of for every frame, and
// a context whose last run ended cleanly is used again as it is. The key copy and the
// contexts are wiped when the cache ends.
class EcbContextCache {
 public:
  EcbContextCache() = default;
  EcbContextCache(const EcbContextCache&) = delete;
  EcbContextCache& operator=(const EcbContextCache&) = delete;
  ~EcbContextCache();

  // Enciphers or deciphers `size` bytes of `data` in place, without padding; false when the
  // cipher refuses them (a part of a block left over, a key of the wrong length).
  bool Run(const EVP_CIPHER* cipher, const uint8_t* key, size_t keyLength, uint8_t* data,
           int32_t size, bool encrypt);

 private:
  struct Slot {
    EVP_CIPHER_CTX* ctx = nullptr;
    const EVP_CIPHER* cipher = nullptr;
    std::array<uint8_t, 32> key{};
    size_t keyLength = 0;
    // The last run was finished and held nothing back: the context starts the next one as it
    // is. False after a run that failed on the way, which may have left bytes held.
    bool ended = false;
  };

  static void Forget(Slot& slot);

  std::array<Slot, 2> slots_;
};

}  // namespace netmsg
