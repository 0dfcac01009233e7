// The body cipher of the newer camera model: AES in CBC mode with PKCS#7 padding, a fresh
// random initialisation vector of 16 bytes in front of every enciphered body.
//
// The key is prepared as the camera prepares it: padded to the next multiple of 16 bytes
// (16 or 32) with bytes whose value is the number of bytes added, so keys of up to 16 bytes
// use AES-128 and keys of 17 to 32 bytes AES-256. A longer key cannot be used.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace panel {

// A body or key the cipher cannot work with (a key over 32 bytes, a ciphertext that is too
// short, not whole blocks, or whose padding is wrong). Its text never holds key or body.
class ECameraCipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The prepared key (16 or 32 bytes). Throws ECameraCipherError for a key over 32 bytes.
std::string PrepareCameraKey(const std::string& Key);

// Enciphers or deciphers Data in place with Key. E_FAIL, leaving Data as it is, for empty
// Data; 0 otherwise. Deciphering takes the vector from the first 16 bytes; a body shorter
// than 32 bytes, one that is not the vector and whole blocks, or one with wrong padding
// throws ECameraCipherError without reading past its end.
int32_t StreamCrypt(bool Encrypt, const std::string& Key, std::string& Data);

// The bytes of a standard Base64 text (line breaks allowed). Throws ECameraCipherError when
// it cannot be decoded.
std::string DecodeBase64(const std::string& Text);

}  // namespace panel
