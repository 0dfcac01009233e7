// Ciphers, files, streams and raw text of TStringManager. The ciphers are small keyed
// stream ciphers that keep texts unreadable at a glance; they are no protection against
// an attacker, and no key is built in: callers always supply one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "foundation/string_manager.h"

namespace foundation {

namespace {

// Cuts the key to 255 bytes. The ciphers take the key length modulo 256, so after this cut only an
// empty key counts as missing.
TOpenByteArray ShortKey(const AnsiString& key) {
  size_t n = key.size() > 255 ? 255 : key.size();
  return TOpenByteArray(key.begin(), key.begin() + static_cast<long>(n));
}

// Never returns null: a failed open raises with the system's reason.
std::FILE* OpenFile(const std::string& name, const char* mode) {
  std::FILE* f = std::fopen(name.c_str(), mode);
  if (!f) throw EStreamError("Cannot open file \"" + name + "\". " + std::strerror(errno));
  return f;
}

// Closes the file on every way out, also when a read or write raises.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

// Leaves the file position at the end, so callers seek before they read or write. An unknown size
// counts as 0.
int64_t FileSizeOf(std::FILE* f) {
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  return size < 0 ? 0 : size;
}

// Gives exactly count bytes or raises; a count of zero or less gives an empty text without
// touching the file.
AnsiString ReadAt(std::FILE* f, int64_t offset, int64_t count, const std::string& name) {
  if (count <= 0) return AnsiString();
  AnsiString r(static_cast<size_t>(count), '\0');
  std::fseek(f, static_cast<long>(offset), SEEK_SET);
  if (std::fread(r.data(), 1, r.size(), f) != r.size()) throw EStreamError("Cannot read file \"" + name + "\"");
  return r;
}

}  // namespace

// Works in place and keeps the length. Each byte is XORed with the high byte of a 16-bit state,
// and the resulting cipher byte is mixed into the next state, so Decrypt can follow the same
// states from the encrypted text alone.
void TStringManager::Encrypt(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen) const {
  if (aTextLen <= 0) return;
  const int n = static_cast<int>(Keys.size() % 256);
  if (n == 0) RaiseError("Missing Key", "Encrypt");
  // The start depends on the first key byte, the key length and the text length, so a shortened
  // text no longer decrypts. Key "A" with 3 bytes gives (65 + 1 + 3) * 256 + 3 = 17667, and the
  // first byte is XORed with 69.
  uint32_t s = ((Keys[0] + n + static_cast<uint32_t>(aTextLen)) * 256u + static_cast<uint32_t>(aTextLen)) & 0xFFFF;
  for (int i = 1; i <= aTextLen; ++i) {
    uint8_t c = static_cast<uint8_t>(aText[i - 1] ^ (s >> 8));
    aText[i - 1] = c;
    // i counts from 1, so the second key byte is used first and the first one when i reaches n.
    s = ((s + c + Keys[i % n]) * 52845u + 22719u) & 0xFFFF;
  }
}

void TStringManager::Decrypt(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen) const {
  if (aTextLen <= 0) return;
  const int n = static_cast<int>(Keys.size() % 256);
  if (n == 0) RaiseError("Missing Key", "Decrypt");
  uint32_t s = ((Keys[0] + n + static_cast<uint32_t>(aTextLen)) * 256u + static_cast<uint32_t>(aTextLen)) & 0xFFFF;
  for (int i = 1; i <= aTextLen; ++i) {
    // The cipher byte is kept before it is overwritten, because the next state needs it, not the
    // plain byte.
    uint8_t c = aText[i - 1];
    aText[i - 1] = static_cast<uint8_t>(c ^ (s >> 8));
    s = ((s + c + Keys[i % n]) * 52845u + 22719u) & 0xFFFF;
  }
}

AnsiString TStringManager::Encrypt(const AnsiString& s, const AnsiString& aKey) const {
  AnsiString r = s;
  // An empty text comes back empty even with an empty key, as the length is tested before the key.
  // The result may hold any byte, zero included.
  Encrypt(ShortKey(aKey), reinterpret_cast<uint8_t*>(r.data()), r.Length());
  return r;
}

AnsiString TStringManager::Decrypt(const AnsiString& s, const AnsiString& aKey) const {
  AnsiString r = s;
  Decrypt(ShortKey(aKey), reinterpret_cast<uint8_t*>(r.data()), r.Length());
  return r;
}

// Replaces each byte by its place in EncryptTable and scrambles places below 224 into bytes 32 to
// 255; places from 224 up become bytes 0 to 31. Decrypt224 tells the two cases apart by that
// range, so the ranges must not overlap.
void TStringManager::Encrypt224(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen,
                                const TCharByteArray& EncryptTable) const {
  if (aTextLen <= 0) return;
  const int n = static_cast<int>(Keys.size() % 256);
  if (n == 0) throw Exception("Missing Key in Encrypt224");
  TCharByteArray inverse{};
  // The table must hold every byte value exactly once, or some bytes would share a place and could
  // not be turned back.
  for (int j = 0; j < 256; ++j) inverse[EncryptTable[j]] = static_cast<uint8_t>(j);
  uint32_t s = (Keys[0] + n + static_cast<uint32_t>(aTextLen)) * 256u + static_cast<uint32_t>(aTextLen);
  for (int i = 1; i <= aTextLen; ++i) {
    // The starting state can exceed 16 bits, so the mask is needed here.
    uint32_t h = (s >> 8) & 0xFF;
    uint8_t p = aText[i - 1];
    uint32_t c = inverse[p];
    // Place 65 with h = 72 gives (65 ^ 72) + 64 + 32 = 105. The top three bits of the result would
    // be zero only for a place of 224 or more, so this branch never yields a byte below 32.
    aText[i - 1] = c >= 224 ? static_cast<uint8_t>(c - 224) : static_cast<uint8_t>(((c ^ h) + (h & 224) + 32) & 0xFF);
    // Here the plain byte p feeds the state, together with the position, unlike in Encrypt.
    s = ((Keys[i % n] + s + p + static_cast<uint32_t>(i)) * 52845u) & 0xFFFF;
  }
}

void TStringManager::Decrypt224(const TOpenByteArray& Keys, uint8_t* aText, int aTextLen,
                                const TCharByteArray& EncryptTable) const {
  if (aTextLen <= 0) return;
  const int n = static_cast<int>(Keys.size() % 256);
  if (n == 0) throw Exception("Missing Key in Decrypt224");
  uint32_t s = (Keys[0] + n + static_cast<uint32_t>(aTextLen)) * 256u + static_cast<uint32_t>(aTextLen);
  for (int i = 1; i <= aTextLen; ++i) {
    uint32_t h = (s >> 8) & 0xFF;
    uint32_t x = aText[i - 1];
    // Undoes both cases: 105 with h = 72 gives 105 - 64 - 32 = 9, and 9 ^ 72 = 65, the place to
    // look up.
    uint8_t p = x <= 31 ? EncryptTable[x + 224] : EncryptTable[((x - (h & 224) - 32) & 0xFF) ^ h];
    aText[i - 1] = p;
    s = ((Keys[i % n] + s + p + static_cast<uint32_t>(i)) * 52845u) & 0xFFFF;
  }
}

AnsiString TStringManager::Encrypt224(const AnsiString& s, const AnsiString& aKey, const TCharSet& EncryptSet) const {
  AnsiString r = s;
  // The set's characters take the first places in the table. With at most 224 of them, a text made
  // only of these encrypts to bytes of 32 and above. Decryption needs the same set.
  Encrypt224(ShortKey(aKey), reinterpret_cast<uint8_t*>(r.data()), r.Length(), ToCharArray(EncryptSet, true));
  return r;
}

AnsiString TStringManager::Decrypt224(const AnsiString& s, const AnsiString& aKey, const TCharSet& EncryptSet) const {
  AnsiString r = s;
  Decrypt224(ShortKey(aKey), reinterpret_cast<uint8_t*>(r.data()), r.Length(), ToCharArray(EncryptSet, true));
  return r;
}

// Lists the set's codes in ascending order, then on request the remaining ones, which makes the
// table a full permutation as Encrypt224 needs. The set A, C gives 65, 67, 0, 1, 2 and so on;
// without the rest, unused places stay 0.
TCharByteArray TStringManager::ToCharArray(const TCharSet& aCharSet, bool AppendExcludedChars) const {
  TCharByteArray table{};
  size_t k = 0;
  for (unsigned c = 0; c < 256; ++c)
    if (aCharSet.HasCode(c)) table[k++] = static_cast<uint8_t>(c);
  if (AppendExcludedChars)
    for (unsigned c = 0; c < 256; ++c)
      if (!aCharSet.HasCode(c)) table[k++] = static_cast<uint8_t>(c);
  return table;
}

void TStringManager::FileWrite(const std::string& aFileName, const AnsiString& aText) const {
  // Opening for writing empties an existing file, so an empty text leaves an empty file.
  FileCloser f{OpenFile(aFileName, "wb")};
  if (!aText.empty() && std::fwrite(aText.data(), 1, aText.size(), f.f) != aText.size())
    throw EStreamError("Cannot write file \"" + aFileName + "\"");
}

AnsiString TStringManager::FileRead(const std::string& aFileName, int MaxLen) const {
  FileCloser f{OpenFile(aFileName, "rb")};
  int64_t size = FileSizeOf(f.f);
  // A MaxLen of zero or less gives an empty text, but a file that cannot be opened still raises.
  return ReadAt(f.f, 0, std::min<int64_t>(MaxLen, size), aFileName);
}

AnsiString TStringManager::FileReadEnd(const std::string& aFileName, int MaxLen) const {
  FileCloser f{OpenFile(aFileName, "rb")};
  int64_t size = FileSizeOf(f.f);
  if (MaxLen < 0) MaxLen = 0;
  int64_t count = size > MaxLen ? MaxLen : size;
  // For 100 bytes and MaxLen 30 this reads 30 bytes from offset 70.
  return ReadAt(f.f, size - count, count, aFileName);
}

void TStringManager::FileAppend(const std::string& aFileName, const AnsiString& aText, bool EnsureOnNewLine) const {
  std::FILE* probe = std::fopen(aFileName.c_str(), "rb");
  if (!probe) {
    FileWrite(aFileName, aText);
    return;
  }
  std::fclose(probe);
  // Nothing to append means no line break is added either.
  if (aText.empty()) return;
  // This mode keeps the content and allows both reading the last byte and writing.
  FileCloser f{OpenFile(aFileName, "r+b")};
  int64_t size = FileSizeOf(f.f);
  std::string tail;
  if (EnsureOnNewLine && size > 0) {
    char last = 0;
    std::fseek(f.f, static_cast<long>(size - 1), SEEK_SET);
    // Either line-end character counts as a finished line; otherwise a line break goes in front of
    // the new text.
    if (std::fread(&last, 1, 1, f.f) == 1 && last != '\r' && last != '\n') tail = "\r\n";
  }
  tail += aText.str();
  // C streams require a seek between reading and writing on the same file.
  std::fseek(f.f, 0, SEEK_END);
  if (std::fwrite(tail.data(), 1, tail.size(), f.f) != tail.size())
    throw EStreamError("Cannot write file \"" + aFileName + "\"");
}

void TStringManager::StreamWrite(TStream& aStream, const AnsiString& aText) const {
  int32_t len = aText.Length();
  // The length goes first, low byte first on any machine: 300 is written as 44, 1, 0, 0. An empty
  // text is just four zero bytes.
  uint8_t prefix[4] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len >> 16),
                       static_cast<uint8_t>(len >> 24)};
  aStream.WriteBuffer(prefix, 4);
  aStream.WriteBuffer(aText.data(), len);
}

AnsiString TStringManager::StreamRead(TStream& aStream) const {
  uint8_t prefix[4];
  aStream.ReadBuffer(prefix, 4);
  // The top byte is shifted as unsigned, since a signed shift could run into the sign bit. A
  // length that comes out negative is then read as an empty text.
  int32_t len = static_cast<int32_t>(prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) |
                                     (static_cast<uint32_t>(prefix[3]) << 24));
  if (len <= 0) return AnsiString();
  // A length beyond what the stream holds is a read error, not an allocation.
  if (len > aStream.Size() - aStream.Position()) throw EStreamError("Stream read error");
  AnsiString r(static_cast<size_t>(len), '\0');
  aStream.ReadBuffer(r.data(), len);
  return r;
}

AnsiString TStringManager::StrVar(const void* Source, int Count, const TCharSet& Terminators) const {
  if (Count == 0 || Source == nullptr) return AnsiString();
  const char* p = static_cast<const char*>(Source);
  TCharSet stops = Terminators;
  // Count -1 without terminators means a zero-terminated source. Other negative counts without
  // terminators give an empty text.
  if (Count == -1 && stops.Empty()) stops.Include('\0');
  AnsiString r;
  if (stops.Empty()) {
    if (Count > 0) r = AnsiString(p, static_cast<size_t>(Count));
    return r;
  }
  // With a negative count only a terminator ends the loop, so the source must contain one. The
  // terminator itself is not copied.
  for (int k = 0; Count < 0 || k < Count; ++k) {
    if (stops.Has(p[k])) break;
    r += p[k];
  }
  return r;
}

void TStringManager::ToVar(const AnsiString& Source, void* Target, int TargetSize, bool EnsureAsciiZ,
                           bool ClearData) const {
  if (TargetSize < 1 || Target == nullptr) return;
  char* t = static_cast<char*>(Target);
  if (ClearData) std::memset(t, 0, static_cast<size_t>(TargetSize));
  // Keeps one byte for the closing zero: "abcdef" into 4 bytes copies "abc" and puts the zero at
  // t[3]. Without ClearData, bytes after the copied part keep their old values.
  int n = std::min(Source.Length(), EnsureAsciiZ ? TargetSize - 1 : TargetSize);
  if (n > 0) std::memcpy(t, Source.data(), static_cast<size_t>(n));
  if (EnsureAsciiZ) t[n] = '\0';
}

// The caller owns the array and hands it back to FreePAnsiChar, which matches this new[]. Zeros
// inside the text are copied too.
char* TStringManager::MakePAnsiChar(const AnsiString& s) const {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

void TStringManager::FreePAnsiChar(char*& p) const {
  delete[] p;
  // Clearing the caller's pointer makes a second call harmless, as deleting null does nothing.
  p = nullptr;
}

// Counts up to the first zero byte, or the whole text when there is none.
int TStringManager::NTLen(const AnsiString& s) const {
  size_t z = s.view().find('\0');
  return static_cast<int>(z == std::string_view::npos ? s.size() : z);
}

int TStringManager::NTLen(const char* pc) const { return pc ? static_cast<int>(std::strlen(pc)) : 0; }

int TStringManager::EnsureNTLen(AnsiString& s) const {
  // Cuts the text at its first zero in place, so its length then agrees with what C functions see.
  s.resize(static_cast<size_t>(NTLen(s)));
  return s.Length();
}

}  // namespace foundation
