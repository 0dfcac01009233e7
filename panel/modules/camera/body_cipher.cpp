/*
 * Turns camera bodies into AES-CBC ciphertext and back through OpenSSL, and decodes Base64 text to
 * raw bytes. StreamCrypt passes its key through PrepareCameraKey first, and the length that comes
 * back picks the AES variant. The vector travels as the first block of the ciphertext, so both
 * directions need nothing but the key and the body. No state is kept between calls, and failures
 * inside OpenSSL surface as ECameraCipherError.
 */
#include "panel/modules/camera/body_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace panel {

namespace {

constexpr size_t kBlock = 16;
constexpr int32_t kE_FAIL = static_cast<int32_t>(0x80004005u);

struct TCipherDeleter {
  void operator()(EVP_CIPHER_CTX* Context) const { EVP_CIPHER_CTX_free(Context); }
};

const unsigned char* Bytes(const std::string& Text) { return reinterpret_cast<const unsigned char*>(Text.data()); }

}  // namespace

std::string PrepareCameraKey(const std::string& Key) {
  // 16 for keys of 0 to 16 bytes, 32 for 17 to 32: the padding bytes carry their count.
  const size_t length = Key.size();
  // Rounds up to whole blocks; the test for 0 keeps length - 1 from wrapping around. A 5-byte key
  // gives 16 * (4 / 16 + 1) = 16 and gains eleven bytes of value 11, while a 16-byte key gains
  // none.
  const size_t size = length == 0 ? kBlock : kBlock * ((length - 1) / kBlock + 1);
  if (size > 2 * kBlock) throw ECameraCipherError("The cipher key is longer than 32 bytes");
  std::string prepared = Key;
  prepared.append(size - length, static_cast<char>(size - length));
  return prepared;
}

int32_t StreamCrypt(bool Encrypt, const std::string& Key, std::string& Data) {
  if (Data.empty()) return kE_FAIL;
  const std::string key = PrepareCameraKey(Key);
  const EVP_CIPHER* cipher = key.size() == kBlock ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  std::unique_ptr<EVP_CIPHER_CTX, TCipherDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) throw ECameraCipherError("The cipher could not be started");

  std::string vector;
  std::string input;
  if (Encrypt) {
    // A vector nobody can foresee: CBC leaks the plaintext's first block otherwise.
    vector.resize(kBlock);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(vector.data()), static_cast<int>(kBlock)) != 1)
      throw ECameraCipherError("No random initialisation vector");
    input = Data;
  } else {
    // Padding adds at least one byte, so even the shortest body fills a block behind the vector:
    // 32 bytes is the least.
    if (Data.size() < 2 * kBlock || Data.size() % kBlock != 0)
      throw ECameraCipherError("The enciphered body is not a vector and whole blocks");
    vector = Data.substr(0, kBlock);
    input = Data.substr(kBlock);
  }
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, Bytes(key), Bytes(vector), Encrypt ? 1 : 0) != 1)
    throw ECameraCipherError("The cipher could not be started");
  // Enciphering can add a whole block of padding: 16 bytes of input become 32.
  std::string output(input.size() + kBlock, '\0');
  int written = 0;
  int last = 0;
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  if (EVP_CipherUpdate(context.get(), out, &written, Bytes(input), static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
    throw ECameraCipherError(Encrypt ? "The body could not be enciphered" : "The body could not be deciphered");
  output.resize(static_cast<size_t>(written + last));
  // Assigned last, so a throw on the way leaves the caller's Data untouched.
  Data = Encrypt ? vector + output : output;
  return 0;
}

std::string DecodeBase64(const std::string& Text) {
  std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
  if (!context) throw ECameraCipherError("The session key could not be decoded");
  std::string out(Text.size() / 4 * 3 + 4, '\0');
  int written = 0;
  int last = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  EVP_DecodeInit(context.get());
  // EVP_DecodeUpdate returns 0 at the end of the data, which is no error; a negative result is.
  // The final call rejects an incomplete group of four.
  if (EVP_DecodeUpdate(context.get(), bytes, &written, Bytes(Text), static_cast<int>(Text.size())) < 0 ||
      EVP_DecodeFinal(context.get(), bytes + written, &last) != 1)
    throw ECameraCipherError("The session key is no Base64 text");
  out.resize(static_cast<size_t>(written + last));
  return out;
}

}  // namespace panel
