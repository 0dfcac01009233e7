// Cipher adapters: one interface over the ciphers that panels, modules, the central
// station's software and the receiver's own files use. A one-byte encryption type travels
// with the data; CreateCryptoAdapter turns it into the adapter. Set a key, then encipher or
// decipher a buffer or a whole memory stream in place.
//
//   std::unique_ptr<TNXCryptoAdapter> a = CreateCryptoAdapter(7);  // nullptr: unknown type
//   a->SetKey(keyStream);
//   if (a->Decrypt(&data) < 0) ...
//
// The key streams are secrets: they are not published (never written to a persistent
// stream, never copied by Assign) and are wiped when the adapter is freed. One thread uses
// one adapter at a time.
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/published_properties.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace netmsg {

class TNXCryptoAdapter : public TPSPersistent {
  NX_CLASS(TNXCryptoAdapter, TPSPersistent)
 public:
  TNXCryptoAdapter() = default;
  ~TNXCryptoAdapter() override;

  TNXMemoryStream Key;          // the key bytes as set
  TNXMemoryStream KeyDigested;  // the key as the cipher uses it
  int32_t KeySize = 128;        // bits; the length a key is padded or cut to
  int32_t BlockSize = 16;       // bytes; published
  uint8_t PaddingByte = 0xEE;   // published
  uint8_t EncryptionType = 0;   // the type byte the adapter was made for; published

  // Buffer forms work in place. The base changes nothing and returns 0.
  virtual int32_t Encrypt(uint8_t* data, int32_t size);
  virtual int32_t Decrypt(uint8_t* data, int32_t size);
  // Stream forms: the buffer form on the stream's memory when it is not null and not
  // empty, else 0.
  virtual int32_t Encrypt(TNXMemoryStream* data);
  virtual int32_t Decrypt(TNXMemoryStream* data);

  // Key becomes KeySize / 8 bytes of PaddingByte with the first key bytes written over it,
  // then PrepareKey.
  virtual void SetKey(const uint8_t* key, int32_t size);
  virtual void SetKey(const TNXMemoryStream* value);  // nothing when null
  // The two streams' bytes joined (either may be null).
  virtual void SetKey(const TNXMemoryStream* publicKey, const TNXMemoryStream* privateKey);
  virtual void SetKey(const std::string& value);  // the text's bytes
  virtual void SetKey(const std::string& publicKey, const std::string& privateKey);

  // Whether the stream forms pad the data to BlockSize themselves.
  virtual bool Padded() const { return false; }
  // Empties the stream and makes it `count` bytes of `value`, position 0 (nothing when null).
  virtual void FillKeyBuffer(TNXMemoryStream* stream, int32_t count, uint8_t value);
  virtual void PrepareKey() {}
  // KeyDigested becomes a copy of Key.
  virtual void DigestKey();

  // Raises a non-empty stream's size to the next multiple of `blockSize` with `padding`
  // bytes; positions it at 0 and returns its size (0 for a null or empty stream or a
  // block size below 1).
  int32_t InitStream(TNXMemoryStream* stream, int32_t blockSize, uint8_t padding);
  // InitStream with the adapter's BlockSize and PaddingByte.
  int32_t AjustSize(TNXMemoryStream* data);
};

// The stream cipher of types 11 and 12. Its key schedule and generator differ from the
// published RC4 (see crypto_adapters.cpp); each call starts the same key stream, and
// Decrypt is Encrypt.
class TNXCryptoAdapter_RC4 : public TNXCryptoAdapter {
  NX_CLASS(TNXCryptoAdapter_RC4, TNXCryptoAdapter)
 public:
  TNXCryptoAdapter_RC4();
  ~TNXCryptoAdapter_RC4() override;
  using TNXCryptoAdapter::Decrypt;
  using TNXCryptoAdapter::Encrypt;
  using TNXCryptoAdapter::SetKey;

  int32_t Encrypt(uint8_t* data, int32_t size) override;  // 0
  int32_t Decrypt(uint8_t* data, int32_t size) override;  // 0
  // Key becomes exactly the given bytes (no padding, no cutting), then the key schedule.
  void SetKey(const uint8_t* key, int32_t size) override;

 protected:
  std::array<uint8_t, 256> State{};  // the key schedule's table
  void KeySchedule();
};

// The same stream cipher keyed with the MD5 digest of the key.
class TNXCryptoAdapter_RC4_MD5 : public TNXCryptoAdapter_RC4 {
  NX_CLASS(TNXCryptoAdapter_RC4_MD5, TNXCryptoAdapter_RC4)
 public:
  TNXCryptoAdapter_RC4_MD5();
  // KeyDigested becomes the 16-byte MD5 of Key; left as it is when Key is empty.
  void DigestKey() override;
};

// AES in ECB mode, key length by KeySize (128 here). Buffer forms need a multiple of 16
// bytes (else foundation::Exception) and return the size; the stream Encrypt pads with
// PaddingByte first; the stream Decrypt refuses a size that is not a multiple of 16 with
// 0x81000003. Padding is never removed: the caller knows the real length.
class TNXCryptoAdapter_AES : public TNXCryptoAdapter {
  NX_CLASS(TNXCryptoAdapter_AES, TNXCryptoAdapter)
 public:
  TNXCryptoAdapter_AES();
  using TNXCryptoAdapter::SetKey;

  int32_t Encrypt(uint8_t* data, int32_t size) override;
  int32_t Decrypt(uint8_t* data, int32_t size) override;
  int32_t Encrypt(TNXMemoryStream* data) override;
  int32_t Decrypt(TNXMemoryStream* data) override;
  bool Padded() const override { return true; }
};

class TNXCryptoAdapter_AES_128_ECB : public TNXCryptoAdapter_AES {
  NX_CLASS(TNXCryptoAdapter_AES_128_ECB, TNXCryptoAdapter_AES)
};

class TNXCryptoAdapter_AES_192_ECB : public TNXCryptoAdapter_AES {
  NX_CLASS(TNXCryptoAdapter_AES_192_ECB, TNXCryptoAdapter_AES)
 public:
  TNXCryptoAdapter_AES_192_ECB() { KeySize = 192; }
};

class TNXCryptoAdapter_AES_256_ECB : public TNXCryptoAdapter_AES {
  NX_CLASS(TNXCryptoAdapter_AES_256_ECB, TNXCryptoAdapter_AES)
 public:
  TNXCryptoAdapter_AES_256_ECB() { KeySize = 256; }
};

// AES-128 in CBC mode. The stream Encrypt draws a new IV (16 bytes, each 0 to 98, from the
// cryptographic generator; kept in IV), adds PKCS#7 padding and makes the stream IV +
// ciphertext; the stream Decrypt reads the IV from the front (kept in IV), checks the
// padding and keeps it at the end of the data. Both return the
// new size, or 0 with the stream unchanged on any error. The buffer forms use the current
// IV without changing it, need a multiple of 16 bytes (else foundation::Exception) and
// return the size; the buffer Decrypt raises on bad padding and then leaves the buffer as
// it was.
class TNXCryptoAdapter_AES_CBC : public TNXCryptoAdapter {
  NX_CLASS(TNXCryptoAdapter_AES_CBC, TNXCryptoAdapter)
 public:
  TNXCryptoAdapter_AES_CBC();
  ~TNXCryptoAdapter_AES_CBC() override;
  using TNXCryptoAdapter::SetKey;

  std::array<uint8_t, 16> IV{};  // initialisation vector, zero at construction

  int32_t Encrypt(uint8_t* data, int32_t size) override;
  int32_t Decrypt(uint8_t* data, int32_t size) override;
  int32_t Encrypt(TNXMemoryStream* data) override;
  int32_t Decrypt(TNXMemoryStream* data) override;
  // The 16-byte key: the first key bytes over a fill of the count of bytes that pads the
  // key's length up to a multiple of 16 (16 for an empty key). Never raises.
  void SetKey(const uint8_t* key, int32_t size) override;
};

// The maker's 14-round AES form of types 1 and 238 (32-byte key, padded with 0xEE). With
// the standard AES tables, which this adapter uses, it is AES-256 in ECB mode; a peer whose
// form uses other tables does not interoperate. Every form returns 0; the stream forms pad
// to a multiple of 16 with 0xEE before either direction; the buffer forms touch whole
// blocks only.
class TNXCryptoAdapter_AES_HVX : public TNXCryptoAdapter_AES {
  NX_CLASS(TNXCryptoAdapter_AES_HVX, TNXCryptoAdapter_AES)
 public:
  TNXCryptoAdapter_AES_HVX() { KeySize = 256; }

  int32_t Encrypt(uint8_t* data, int32_t size) override;
  int32_t Decrypt(uint8_t* data, int32_t size) override;
  int32_t Encrypt(TNXMemoryStream* data) override;
  int32_t Decrypt(TNXMemoryStream* data) override;
};

// The maker's byte scrambler of type 13: a 32-byte key digest XORed in and a per-position
// bit rotation. No padding; both directions return the size. Its fixed XOR and permutation
// tables are this implementation's own: data scrambled with other tables does not
// descramble here.
class TNXCryptoAdapter_HVX_FSE : public TNXCryptoAdapter {
  NX_CLASS(TNXCryptoAdapter_HVX_FSE, TNXCryptoAdapter)
 public:
  TNXCryptoAdapter_HVX_FSE() { KeySize = 256; }
  using TNXCryptoAdapter::Decrypt;
  using TNXCryptoAdapter::Encrypt;
  using TNXCryptoAdapter::SetKey;

  int32_t Encrypt(uint8_t* data, int32_t size) override;
  int32_t Decrypt(uint8_t* data, int32_t size) override;
  // Key becomes 32 bytes of 0xEE with at most 32 key bytes written over it, then PrepareKey.
  void SetKey(const uint8_t* key, int32_t size) override;
  // KeyDigested: Key XORed with the scrambler's table, then permuted.
  void PrepareKey() override;
  bool Padded() const override { return true; }
};

// The adapter for an encryption-type byte, with the byte stored in its EncryptionType;
// nullptr for a type it does not know (0 included). The caller owns the adapter.
//   1, 238: AES_HVX   2: AES_CBC   5, 6, 7: AES 128/192/256 ECB   11: RC4   12: RC4_MD5
//   13: HVX_FSE
std::unique_ptr<TNXCryptoAdapter> CreateCryptoAdapter(uint8_t encryptionType);

}  // namespace netmsg
