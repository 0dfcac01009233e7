#include "netmsg/crypto_adapters.h"

#include "foundation/errors.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ecb_context_cache.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace netmsg {

NX_DEFINE_CLASS(TNXCryptoAdapter, NX_PROP(BlockSize), NX_PROP(PaddingByte),
                NX_PROP(EncryptionType))
NX_DEFINE_CLASS(TNXCryptoAdapter_RC4)
NX_DEFINE_CLASS(TNXCryptoAdapter_RC4_MD5)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES_128_ECB)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES_192_ECB)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES_256_ECB)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES_CBC)
NX_DEFINE_CLASS(TNXCryptoAdapter_AES_HVX)
NX_DEFINE_CLASS(TNXCryptoAdapter_HVX_FSE)

namespace {

constexpr int32_t kAESBlock = 16;
constexpr int32_t kHRESULTNotMultiple = static_cast<int32_t>(0x81000003u);

// The scrambler's fixed tables. Data and files scrambled by an implementation with other
// tables do not descramble here, and the other way round.
constexpr uint8_t kFSEXorTable[32] = {
    0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF4, 0x61, 0x9D, 0x07, 0xB8, 0x4C, 0xE2, 0x35, 0x7F, 0xA9, 0x10,
    0xD6, 0x6B, 0x83, 0x1E, 0xC9, 0x52, 0xFA, 0x24, 0x9B, 0x47, 0x0D, 0xE8, 0x71, 0xB5, 0x3C, 0xA0};
constexpr uint8_t kFSEPermutation[32] = {
    13, 27, 4,  30, 9,  21, 0,  17, 25, 6,  31, 11, 2,  19, 28, 15,
    7,  23, 1,  29, 12, 26, 5,  18, 10, 3,  22, 14, 24, 8,  20, 16};

constexpr bool IsPermutation(const uint8_t (&table)[32]) {
  bool seen[32] = {};
  for (uint8_t v : table) {
    if (v >= 32 || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kFSEPermutation));

void Wipe(TNXMemoryStream& stream) {
  if (stream.Size() > 0) OPENSSL_cleanse(stream.Memory(), static_cast<size_t>(stream.Size()));
  stream.Clear();
}

void Wipe(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

int32_t ClampSize(int64_t size) {
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// `key`'s bytes cut or filled up with `fill` to `length` bytes.
std::vector<uint8_t> FittedKey(const TNXMemoryStream& key, size_t length, uint8_t fill) {
  std::vector<uint8_t> out(length, fill);
  const size_t n = std::min(length, static_cast<size_t>(key.Size()));
  if (n > 0) std::memcpy(out.data(), key.Memory(), n);
  return out;
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Enciphers or deciphers whole blocks in place with OpenSSL's own padding off (the
// adapters pad themselves). `iv` is null for ECB.
bool RunCipher(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv, uint8_t* data,
               int32_t size, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || cipher == nullptr) return false;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) return false;
  int outLength = 0;
  if (size > 0 && EVP_CipherUpdate(ctx.get(), data, &outLength, data, size) != 1) return false;
  int finalLength = 0;
  if (EVP_CipherFinal_ex(ctx.get(), data + outLength, &finalLength) != 1) return false;
  return outLength + finalLength == size;
}

const EVP_CIPHER* EcbCipher(int32_t keyBits) {
  switch (keyBits) {
    case 128: return EVP_aes_128_ecb();
    case 192: return EVP_aes_192_ecb();
    case 256: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

// AES-ECB over the whole blocks of the buffer, keyed with Key fitted to KeySize / 8 bytes
// (what SetKey makes; an adapter without a key works as with the empty key).
void RunEcb(const TNXCryptoAdapter& adapter, uint8_t* data, int32_t size, bool encrypt,
            const char* failure) {
  const EVP_CIPHER* cipher = EcbCipher(adapter.KeySize);
  if (cipher == nullptr) throw foundation::Exception(failure);
  const size_t keyLength = static_cast<size_t>(adapter.KeySize / 8);
  std::array<uint8_t, 32> key;
  key.fill(adapter.PaddingByte);
  const size_t n = std::min(keyLength, static_cast<size_t>(adapter.Key.Size()));
  if (n > 0) std::memcpy(key.data(), adapter.Key.Memory(), n);
  thread_local EcbContextCache contexts;
  const bool ok = contexts.Run(cipher, key.data(), keyLength, data, size, encrypt);
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) throw foundation::Exception(failure);
}

// The CBC adapter's key: the key bytes over a fill of the count of bytes that pads their
// length up to a multiple of 16.
std::vector<uint8_t> CbcKeyBuffer(const uint8_t* key, int32_t size) {
  if (key == nullptr || size < 0) size = 0;
  // (size - 1) / 16 truncates toward zero, so an empty key gives a fill of 16.
  const int32_t fill = 16 * ((size - 1) / 16 + 1) - size;
  std::vector<uint8_t> out(16, static_cast<uint8_t>(fill));
  const int32_t n = std::min(size, 16);
  if (n > 0) std::memcpy(out.data(), key, static_cast<size_t>(n));
  return out;
}

// 16 IV bytes, each 0 to 98, drawn from the cryptographic generator without bias.
bool DrawIV(std::array<uint8_t, 16>& iv) {
  size_t filled = 0;
  uint8_t pool[32];
  while (filled < iv.size()) {
    if (RAND_bytes(pool, sizeof pool) != 1) return false;
    for (uint8_t b : pool) {
      if (b >= 198 || filled == iv.size()) continue;  // 198 = 2 * 99
      iv[filled++] = static_cast<uint8_t>(b % 99);
    }
  }
  return true;
}

// The count of PKCS#7 padding bytes at the end of a deciphered buffer, 0 when they are wrong.
int32_t PKCS7PadLength(const uint8_t* data, int32_t size) {
  if (size < kAESBlock) return 0;
  const uint8_t n = data[size - 1];
  if (n < 1 || n > kAESBlock) return 0;
  for (int32_t i = size - n; i < size; ++i)
    if (data[i] != n) return 0;
  return n;
}

uint8_t RotateLeft(uint8_t b, unsigned bits) {
  return static_cast<uint8_t>((b << bits) | (b >> (8 - bits)));
}
uint8_t RotateRight(uint8_t b, unsigned bits) {
  return static_cast<uint8_t>((b >> bits) | (b << (8 - bits)));
}

}  // namespace

// ---- TNXCryptoAdapter ------------------------------------------------------------------

TNXCryptoAdapter::~TNXCryptoAdapter() {
  Wipe(Key);
  Wipe(KeyDigested);
}

int32_t TNXCryptoAdapter::Encrypt(uint8_t*, int32_t) { return 0; }
int32_t TNXCryptoAdapter::Decrypt(uint8_t*, int32_t) { return 0; }

int32_t TNXCryptoAdapter::Encrypt(TNXMemoryStream* data) {
  if (data == nullptr || data->Empty()) return 0;
  return Encrypt(data->Memory(), ClampSize(data->Size()));
}

int32_t TNXCryptoAdapter::Decrypt(TNXMemoryStream* data) {
  if (data == nullptr || data->Empty()) return 0;
  return Decrypt(data->Memory(), ClampSize(data->Size()));
}

void TNXCryptoAdapter::SetKey(const uint8_t* key, int32_t size) {
  const int32_t length = KeySize / 8;
  FillKeyBuffer(&Key, length, PaddingByte);
  const int32_t n = std::min(size, length);
  if (key != nullptr && n > 0) std::memcpy(Key.Memory(), key, static_cast<size_t>(n));
  PrepareKey();
}

void TNXCryptoAdapter::SetKey(const TNXMemoryStream* value) {
  if (value == nullptr) return;
  SetKey(value->Memory(), ClampSize(value->Size()));
}

void TNXCryptoAdapter::SetKey(const TNXMemoryStream* publicKey,
                              const TNXMemoryStream* privateKey) {
  std::vector<uint8_t> joined;
  for (const TNXMemoryStream* part : {publicKey, privateKey})
    if (part != nullptr && !part->Empty())
      joined.insert(joined.end(), part->Memory(), part->Memory() + part->Size());
  SetKey(joined.data(), ClampSize(static_cast<int64_t>(joined.size())));
  Wipe(joined);
}

void TNXCryptoAdapter::SetKey(const std::string& value) {
  SetKey(reinterpret_cast<const uint8_t*>(value.data()),
         ClampSize(static_cast<int64_t>(value.size())));
}

void TNXCryptoAdapter::SetKey(const std::string& publicKey, const std::string& privateKey) {
  std::string joined = publicKey + privateKey;
  SetKey(joined);
  if (!joined.empty()) OPENSSL_cleanse(joined.data(), joined.size());
}

void TNXCryptoAdapter::FillKeyBuffer(TNXMemoryStream* stream, int32_t count, uint8_t value) {
  if (stream == nullptr) return;
  // The old bytes are wiped where they are and their block is kept: every frame keys its
  // adapter again, mostly with a key as long as the last.
  if (stream->Size() > 0) OPENSSL_cleanse(stream->Memory(), static_cast<size_t>(stream->Size()));
  stream->SetSize(std::max(count, 0));
  if (count > 0) std::memset(stream->Memory(), value, static_cast<size_t>(count));
  stream->SetPosition(0);
}

void TNXCryptoAdapter::DigestKey() {
  Wipe(KeyDigested);
  if (!Key.Empty()) KeyDigested.Write(Key.Memory(), Key.Size());
  KeyDigested.SetPosition(0);
}

int32_t TNXCryptoAdapter::InitStream(TNXMemoryStream* stream, int32_t blockSize,
                                     uint8_t padding) {
  if (stream == nullptr || stream->Empty() || blockSize <= 0) return 0;
  const int64_t size = stream->Size();
  const int64_t rest = size % blockSize;
  if (rest != 0) {
    const int64_t newSize = size + (blockSize - rest);
    stream->SetSize(newSize);
    std::memset(stream->Memory() + size, padding, static_cast<size_t>(newSize - size));
  }
  stream->SetPosition(0);
  return ClampSize(stream->Size());
}

int32_t TNXCryptoAdapter::AjustSize(TNXMemoryStream* data) {
  return InitStream(data, BlockSize, PaddingByte);
}

// ---- RC4-style stream cipher -----------------------------------------------------------
//
// Key schedule: S[n] = n; then, with j = 0, for each digest index n from the last down to
// 0, j += digest[n] + S[n] and S[n] <-> S[j]. Only the first L entries of S are visited
// (L the digest length). Generator: the first byte uses x = 0. Both differ from the
// published RC4 on purpose: the peers speak this form.

TNXCryptoAdapter_RC4::TNXCryptoAdapter_RC4() {
  KeySize = 256;
  BlockSize = 1;
  PaddingByte = 0;
  for (int n = 0; n < 256; ++n) State[n] = static_cast<uint8_t>(n);
}

TNXCryptoAdapter_RC4::~TNXCryptoAdapter_RC4() { OPENSSL_cleanse(State.data(), State.size()); }

void TNXCryptoAdapter_RC4::SetKey(const uint8_t* key, int32_t size) {
  Wipe(Key);
  if (key != nullptr && size > 0) Key.Write(key, size);
  Key.SetPosition(0);
  TNXCryptoAdapter::DigestKey();  // a plain copy first; the key schedule may digest it
  KeySchedule();
}

void TNXCryptoAdapter_RC4::KeySchedule() {
  DigestKey();
  for (int n = 0; n < 256; ++n) State[n] = static_cast<uint8_t>(n);
  const uint8_t* digest = KeyDigested.Memory();
  unsigned j = 0;
  // A digest longer than the table (an RC4 key above 256 bytes) wraps around the table
  // instead of running past it.
  for (int64_t n = KeyDigested.Size() - 1; n >= 0; --n) {
    const unsigned s = static_cast<unsigned>(n) & 0xFFu;
    j = (j + digest[n] + State[s]) & 0xFFu;
    std::swap(State[s], State[j]);
  }
}

int32_t TNXCryptoAdapter_RC4::Encrypt(uint8_t* data, int32_t size) {
  if (data == nullptr || size < 1) return 0;
  std::array<uint8_t, 256> s = State;
  unsigned j = 0;
  for (int32_t i = 0; i < size; ++i) {
    const unsigned x = static_cast<unsigned>(i) & 0xFFu;
    j = (j + s[x]) & 0xFFu;
    std::swap(s[x], s[j]);
    data[i] ^= s[(s[x] + s[j]) & 0xFFu];
  }
  OPENSSL_cleanse(s.data(), s.size());
  return 0;
}

int32_t TNXCryptoAdapter_RC4::Decrypt(uint8_t* data, int32_t size) { return Encrypt(data, size); }

TNXCryptoAdapter_RC4_MD5::TNXCryptoAdapter_RC4_MD5() {
  KeySize = 128;
  PaddingByte = 0xEE;
}

void TNXCryptoAdapter_RC4_MD5::DigestKey() {
  if (Key.Empty()) return;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(Key.Memory(), static_cast<size_t>(Key.Size()), digest, &length, EVP_md5(),
                 nullptr) != 1 ||
      length != 16)
    throw foundation::Exception("TNXCryptoAdapter_RC4_MD5.DigestKey: MD5 failed");
  Wipe(KeyDigested);
  KeyDigested.Write(digest, length);
  KeyDigested.SetPosition(0);
  OPENSSL_cleanse(digest, sizeof digest);
}

// ---- AES, ECB --------------------------------------------------------------------------

TNXCryptoAdapter_AES::TNXCryptoAdapter_AES() {
  KeySize = 128;
  BlockSize = 16;
  PaddingByte = 0xEE;
}

int32_t TNXCryptoAdapter_AES::Encrypt(uint8_t* data, int32_t size) {
  if (size < 0 || size % kAESBlock != 0 || (data == nullptr && size > 0))
    throw foundation::Exception("TNXCryptoAdapter_AES.Encrypt: Buffer size must be a multiple of 16");
  if (size > 0) RunEcb(*this, data, size, true, "TNXCryptoAdapter_AES.Encrypt: cipher failed");
  return size;
}

int32_t TNXCryptoAdapter_AES::Decrypt(uint8_t* data, int32_t size) {
  if (size < 0 || size % kAESBlock != 0 || (data == nullptr && size > 0))
    throw foundation::Exception("TNXCryptoAdapter_AES.Decrypt: Buffer size must be a multiple of 16");
  if (size > 0) RunEcb(*this, data, size, false, "TNXCryptoAdapter_AES.Decrypt: cipher failed");
  return size;
}

int32_t TNXCryptoAdapter_AES::Encrypt(TNXMemoryStream* data) {
  if (data == nullptr) return 0;
  const int32_t size = AjustSize(data);
  return Encrypt(data->Memory(), size);
}

int32_t TNXCryptoAdapter_AES::Decrypt(TNXMemoryStream* data) {
  if (data == nullptr || data->Empty()) return 0;
  if (data->Size() % kAESBlock != 0) {
    DebugLog(0x00010001,
             "TNXCryptoAdapter_AES.Decrypt: NOT A MULTIPLE OF 16 BYTES!!! ABORT DECRYPT");
    return kHRESULTNotMultiple;
  }
  return Decrypt(data->Memory(), ClampSize(data->Size()));
}

// ---- The maker's AES form --------------------------------------------------------------
//
// A 32-byte key expanded into 60 round-key words, 14 rounds, each 16-byte block on its own:
// with the standard AES tables this is AES-256 in ECB mode.

int32_t TNXCryptoAdapter_AES_HVX::Encrypt(uint8_t* data, int32_t size) {
  // Only whole blocks: a trailing part shorter than a block is left as it is.
  const int32_t whole = size > 0 ? size - size % kAESBlock : 0;
  if (data != nullptr && whole > 0)
    RunEcb(*this, data, whole, true, "TNXCryptoAdapter_AES_HVX.Encrypt: cipher failed");
  return 0;
}

int32_t TNXCryptoAdapter_AES_HVX::Decrypt(uint8_t* data, int32_t size) {
  const int32_t whole = size > 0 ? size - size % kAESBlock : 0;
  if (data != nullptr && whole > 0)
    RunEcb(*this, data, whole, false, "TNXCryptoAdapter_AES_HVX.Decrypt: cipher failed");
  return 0;
}

int32_t TNXCryptoAdapter_AES_HVX::Encrypt(TNXMemoryStream* data) {
  if (data == nullptr) return 0;
  const int32_t size = AjustSize(data);  // may move the memory
  Encrypt(data->Memory(), size);
  return 0;
}

int32_t TNXCryptoAdapter_AES_HVX::Decrypt(TNXMemoryStream* data) {
  if (data == nullptr) return 0;
  const int32_t size = AjustSize(data);  // may move the memory
  Decrypt(data->Memory(), size);
  return 0;
}

// ---- AES-128, CBC ----------------------------------------------------------------------

TNXCryptoAdapter_AES_CBC::TNXCryptoAdapter_AES_CBC() {
  KeySize = 128;
  BlockSize = 16;
  PaddingByte = 0xEE;
}

TNXCryptoAdapter_AES_CBC::~TNXCryptoAdapter_AES_CBC() { OPENSSL_cleanse(IV.data(), IV.size()); }

void TNXCryptoAdapter_AES_CBC::SetKey(const uint8_t* key, int32_t size) {
  try {
    std::vector<uint8_t> buffer = CbcKeyBuffer(key, size);
    Wipe(Key);
    Key.Write(buffer.data(), static_cast<int64_t>(buffer.size()));
    Key.SetPosition(0);
    Wipe(buffer);
  } catch (...) {
    // A key that cannot be set leaves the adapter as it was.
  }
}

int32_t TNXCryptoAdapter_AES_CBC::Encrypt(uint8_t* data, int32_t size) {
  if (size < 0 || size % kAESBlock != 0 || (data == nullptr && size > 0))
    throw foundation::Exception(
        "TNXCryptoAdapter_AES_CBC.Encrypt: Buffer size must be a multiple of 16");
  if (size == 0) return 0;
  std::vector<uint8_t> key = Key.Size() == 16
                                 ? std::vector<uint8_t>(Key.Memory(), Key.Memory() + 16)
                                 : CbcKeyBuffer(Key.Memory(), ClampSize(Key.Size()));
  const bool ok = RunCipher(EVP_aes_128_cbc(), key.data(), IV.data(), data, size, true);
  Wipe(key);
  if (!ok) throw foundation::Exception("TNXCryptoAdapter_AES_CBC.Encrypt: cipher failed");
  return size;
}

int32_t TNXCryptoAdapter_AES_CBC::Decrypt(uint8_t* data, int32_t size) {
  if (size < 0 || size % kAESBlock != 0 || (data == nullptr && size > 0))
    throw foundation::Exception(
        "TNXCryptoAdapter_AES_CBC.Decrypt: Buffer size must be a multiple of 16");
  if (size == 0) throw foundation::Exception("TNXCryptoAdapter_AES_CBC.Decrypt: Invalid padding");
  std::vector<uint8_t> key = Key.Size() == 16
                                 ? std::vector<uint8_t>(Key.Memory(), Key.Memory() + 16)
                                 : CbcKeyBuffer(Key.Memory(), ClampSize(Key.Size()));
  // Deciphered apart, so that a buffer with bad padding is left as it was.
  std::vector<uint8_t> plain(data, data + size);
  const bool ok = RunCipher(EVP_aes_128_cbc(), key.data(), IV.data(), plain.data(), size, false);
  Wipe(key);
  if (!ok) {
    Wipe(plain);
    throw foundation::Exception("TNXCryptoAdapter_AES_CBC.Decrypt: cipher failed");
  }
  if (PKCS7PadLength(plain.data(), size) == 0) {
    Wipe(plain);
    throw foundation::Exception("TNXCryptoAdapter_AES_CBC.Decrypt: Invalid padding");
  }
  std::memcpy(data, plain.data(), static_cast<size_t>(size));
  Wipe(plain);
  return size;
}

int32_t TNXCryptoAdapter_AES_CBC::Encrypt(TNXMemoryStream* data) {
  if (data == nullptr || data->Empty()) return 0;
  if (data->Size() > INT32_MAX - 2 * kAESBlock) return 0;
  try {
    std::array<uint8_t, 16> iv{};
    if (!DrawIV(iv)) return 0;
    // IV, content, then PKCS#7 padding (a whole block when the content fills its blocks).
    const int32_t size = static_cast<int32_t>(data->Size());
    const int32_t pad = kAESBlock - size % kAESBlock;
    std::vector<uint8_t> out(static_cast<size_t>(kAESBlock + size + pad), static_cast<uint8_t>(pad));
    std::memcpy(out.data(), iv.data(), iv.size());
    std::memcpy(out.data() + kAESBlock, data->Memory(), static_cast<size_t>(size));
    const std::array<uint8_t, 16> previous = IV;
    IV = iv;
    try {
      Encrypt(out.data() + kAESBlock, size + pad);
    } catch (...) {
      IV = previous;
      Wipe(out);
      return 0;
    }
    data->Assign(out);
    Wipe(out);
    return ClampSize(data->Size());
  } catch (...) {
    return 0;
  }
}

int32_t TNXCryptoAdapter_AES_CBC::Decrypt(TNXMemoryStream* data) {
  if (data == nullptr || data->Empty()) return 0;
  const int64_t total = data->Size();
  if (total < 2 * kAESBlock || total % kAESBlock != 0 || total > INT32_MAX) return 0;
  try {
    std::array<uint8_t, 16> iv{};
    std::memcpy(iv.data(), data->Memory(), iv.size());
    std::vector<uint8_t> body(data->Memory() + kAESBlock, data->Memory() + total);
    const std::array<uint8_t, 16> previous = IV;
    IV = iv;
    try {
      Decrypt(body.data(), static_cast<int32_t>(body.size()));
    } catch (...) {
      IV = previous;
      Wipe(body);
      return 0;
    }
    // The padding has been checked and stays at the end of the data.
    data->Assign(body);
    Wipe(body);
    return ClampSize(data->Size());
  } catch (...) {
    return 0;
  }
}

// ---- The maker's byte scrambler ---------------------------------------------------------

void TNXCryptoAdapter_HVX_FSE::SetKey(const uint8_t* key, int32_t size) {
  FillKeyBuffer(&Key, 32, 0xEE);
  const int32_t n = std::min(size, 32);  // longer keys are cut
  if (key != nullptr && n > 0) std::memcpy(Key.Memory(), key, static_cast<size_t>(n));
  PrepareKey();
}

void TNXCryptoAdapter_HVX_FSE::PrepareKey() {
  std::vector<uint8_t> digest = FittedKey(Key, 32, 0xEE);
  for (size_t n = 0; n < 32; ++n) digest[n] ^= kFSEXorTable[n];
  for (size_t n = 0; n < 32; ++n) std::swap(digest[n], digest[kFSEPermutation[n]]);
  Wipe(KeyDigested);
  KeyDigested.Write(digest.data(), 32);
  KeyDigested.SetPosition(0);
  Wipe(digest);
}

int32_t TNXCryptoAdapter_HVX_FSE::Encrypt(uint8_t* data, int32_t size) {
  if (data == nullptr || size < 1) return 0;
  if (KeyDigested.Size() != 32) PrepareKey();
  const uint8_t* digest = KeyDigested.Memory();
  for (int32_t i = 0; i < size; ++i)
    data[i] = RotateLeft(static_cast<uint8_t>(data[i] ^ digest[i % 32]),
                         static_cast<unsigned>(i % 5) + 1);
  return size;
}

int32_t TNXCryptoAdapter_HVX_FSE::Decrypt(uint8_t* data, int32_t size) {
  if (data == nullptr || size < 1) return 0;
  if (KeyDigested.Size() != 32) PrepareKey();
  const uint8_t* digest = KeyDigested.Memory();
  for (int32_t i = 0; i < size; ++i)
    data[i] = static_cast<uint8_t>(RotateRight(data[i], static_cast<unsigned>(i % 5) + 1) ^
                                   digest[i % 32]);
  return size;
}

// ---- Factory ---------------------------------------------------------------------------

std::unique_ptr<TNXCryptoAdapter> CreateCryptoAdapter(uint8_t encryptionType) {
  std::unique_ptr<TNXCryptoAdapter> adapter;
  switch (encryptionType) {
    case 1:
    case 238: adapter = std::make_unique<TNXCryptoAdapter_AES_HVX>(); break;
    case 2: adapter = std::make_unique<TNXCryptoAdapter_AES_CBC>(); break;
    case 5: adapter = std::make_unique<TNXCryptoAdapter_AES_128_ECB>(); break;
    case 6: adapter = std::make_unique<TNXCryptoAdapter_AES_192_ECB>(); break;
    case 7: adapter = std::make_unique<TNXCryptoAdapter_AES_256_ECB>(); break;
    case 11: adapter = std::make_unique<TNXCryptoAdapter_RC4>(); break;
    case 12: adapter = std::make_unique<TNXCryptoAdapter_RC4_MD5>(); break;
    case 13: adapter = std::make_unique<TNXCryptoAdapter_HVX_FSE>(); break;
    default: return nullptr;
  }
  adapter->EncryptionType = encryptionType;
  return adapter;
}

}  // namespace netmsg
