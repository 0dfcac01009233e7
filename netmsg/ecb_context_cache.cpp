#include "netmsg/ecb_context_cache.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>

namespace netmsg {

namespace {

// Whether the key kept is the one given, in a time that does not depend on where they
// differ: eight bytes a step (the library's byte-by-byte compare cost more than the rest of
// a frame's look at its cache).
bool SameKey(const uint8_t* kept, const uint8_t* key, size_t length) {
  uint64_t differ = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, kept + i, 8);
    std::memcpy(&b, key + i, 8);
    differ |= a ^ b;
  }
  for (; i < length; ++i) differ |= static_cast<uint64_t>(kept[i] ^ key[i]);
  return differ == 0;
}

}  // namespace

EcbContextCache::~EcbContextCache() {
  for (Slot& slot : slots_) Forget(slot);
}

bool EcbContextCache::Run(const EVP_CIPHER* cipher, const uint8_t* key, size_t keyLength,
                          uint8_t* data, int32_t size, bool encrypt) {
  Slot& slot = slots_[encrypt ? 1 : 0];
  const bool same = slot.ctx != nullptr && slot.cipher == cipher &&
                    slot.keyLength == keyLength &&
                    SameKey(slot.key.data(), key, keyLength);
  bool ok;
  if (same && slot.ended) {
    // The last run with this key and direction was finished and held nothing back, so the
    // context is where a re-start would put it; a re-start would also set the padding again
    // through the provider's parameters, which costs more than a frame's cipher.
    ok = true;
  } else if (same) {
    // The context keeps its key schedule and its padding as it was made; only the cipher's
    // state starts again, dropping whatever a failed run held back. Were the deciphering
    // one's padding back on, the count checked below would differ and the run fail, never
    // give other bytes.
    ok = EVP_CipherInit_ex(slot.ctx, nullptr, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1;
  } else if (slot.ctx != nullptr && slot.cipher == cipher && keyLength <= slot.key.size()) {
    // Another key for the same cipher (the next frame is from another account): the context
    // is keyed again in place. Making a new one would look the cipher up in the provider's
    // store again (a shared lock and a hash look-up) and set its padding through the
    // parameters; the padding stays as it was made.
    ok = EVP_CipherInit_ex(slot.ctx, nullptr, nullptr, key, nullptr, encrypt ? 1 : 0) == 1;
    if (ok) {
      OPENSSL_cleanse(slot.key.data(), slot.key.size());
      slot.keyLength = keyLength;
      std::memcpy(slot.key.data(), key, keyLength);
    }
  } else {
    Forget(slot);
    slot.ctx = EVP_CIPHER_CTX_new();
    // The deciphering context has OpenSSL's padding off: with it on, a run's last block would
    // be held back for a final that takes it for padding. The enciphering one keeps it on and
    // is never finished: whole blocks all come out of the update, and a context with the
    // padding off has it set off again by OpenSSL at every keying (a parameter call, a third
    // of what keying it for another account costs).
    ok = slot.ctx != nullptr && keyLength <= slot.key.size() &&
         EVP_CipherInit_ex(slot.ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
         (encrypt || EVP_CIPHER_CTX_set_padding(slot.ctx, 0) == 1);
    if (ok) {
      slot.cipher = cipher;
      slot.keyLength = keyLength;
      std::memcpy(slot.key.data(), key, keyLength);
    }
  }
  if (!ok) {
    // Not keyed as recorded: made anew next time.
    Forget(slot);
    return false;
  }
  slot.ended = false;
  int outLength = 0;
  if (size > 0) ok = EVP_CipherUpdate(slot.ctx, data, &outLength, data, size) == 1;
  int finalLength = 0;
  // Enciphering, the update gave every whole block: a part of a block left over is held back
  // (the count below fails the run) and a final would add a block of padding.
  if (ok && !encrypt) ok = EVP_CipherFinal_ex(slot.ctx, data + outLength, &finalLength) == 1;
  ok = ok && outLength + finalLength == size;
  // A failed run keeps the keyed context but leaves it to be started again before its next use.
  slot.ended = ok;
  return ok;
}

void EcbContextCache::Forget(Slot& slot) {
  EVP_CIPHER_CTX_free(slot.ctx);  // cleanses the key schedule
  OPENSSL_cleanse(slot.key.data(), slot.key.size());
  slot = Slot{};
}

}  // namespace netmsg
