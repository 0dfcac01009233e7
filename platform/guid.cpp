#include "platform/guid.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// The cryptographic source is asked for a block of bytes at a time, not for each GUID:
// one call costs far more than the 16 bytes it gives (every message object takes a GUID).
// A forked child draws afresh, so that it never repeats the GUIDs of its parent.
std::atomic<uint64_t> gForks{0};

// Every member has a constant start, so that the thread-local needs no guard of its first
// use (each look at a guard is one more look-up of a thread-local in a shared library).
struct RandomBlock {
  unsigned char bytes[256 * sizeof(Guid)]{};
  size_t used = sizeof bytes;
  uint64_t forks = 0;
};

// The calling thread's block, its address taken once by the caller (the compiler would
// otherwise look the thread-local up again at each use).
[[gnu::noinline]] RandomBlock& ThreadRandomBlock() {
  thread_local RandomBlock block;
  return block;
}

}  // namespace

Guid CreateGuid() {
  static const bool watchingForks =
      pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); }) == 0;
  (void)watchingForks;
  RandomBlock& block = ThreadRandomBlock();
  const uint64_t forks = gForks.load(std::memory_order_relaxed);
  if (block.used + sizeof(Guid) > sizeof block.bytes || block.forks != forks) {
    if (RAND_bytes(block.bytes, sizeof block.bytes) != 1)
      throw std::runtime_error("No random source for a new GUID");
    block.used = 0;
    block.forks = forks;
  }
  Guid guid;
  std::memcpy(&guid, block.bytes + block.used, sizeof guid);
  block.used += sizeof guid;
  guid.D3 = static_cast<uint16_t>((guid.D3 & 0x0FFF) | 0x4000);  // version 4
  guid.D4[0] = static_cast<uint8_t>((guid.D4[0] & 0x3F) | 0x80);   // RFC 4122 variant
  return guid;
}

void RandomBytes(uint8_t* Out, size_t Count) {
  if (Count > 0 && RAND_bytes(Out, static_cast<int>(Count)) != 1) throw std::runtime_error("No random source");
}

namespace {

// The two upper-case hex digits of every byte value.
struct ByteDigits {
  char pair[256][2];
  constexpr ByteDigits() : pair() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = kDigits[b >> 4];
      pair[b][1] = kDigits[b & 15];
    }
  }
};
constexpr ByteDigits kByteDigits;

// Value of each byte as a hex digit, 0xFF for every other byte.
struct HexTable {
  uint8_t value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = 0xFF;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
      value['A' + c] = static_cast<uint8_t>(10 + c);
      value['a' + c] = static_cast<uint8_t>(10 + c);
    }
  }
};
constexpr HexTable kHex;

// Where the text's 16 bytes start, two digits each, in the order D1 D2 D3 D4 shows them.
constexpr uint8_t kBytePlaces[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

}  // namespace

namespace {

constexpr size_t kGuidTextSize = 38;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits, a byte at a time from a
// table: every message object takes its GUID text when it is made.
void SpellInto(const Guid& guid, char (&text)[kGuidTextSize]) {
  char* out = text;
  auto put = [&out](uint8_t byte) {
    std::memcpy(out, kByteDigits.pair[byte], 2);
    out += 2;
  };
  *out++ = '{';
  for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<uint8_t>(guid.D1 >> shift));
  *out++ = '-';
  put(static_cast<uint8_t>(guid.D2 >> 8));
  put(static_cast<uint8_t>(guid.D2));
  *out++ = '-';
  put(static_cast<uint8_t>(guid.D3 >> 8));
  put(static_cast<uint8_t>(guid.D3));
  *out++ = '-';
  put(guid.D4[0]);
  put(guid.D4[1]);
  *out++ = '-';
  for (int i = 2; i < 8; ++i) put(guid.D4[i]);
  *out = '}';
}

}  // namespace

std::string GuidToString(const Guid& guid) {
  char text[kGuidTextSize];
  SpellInto(guid, text);
  return std::string(text, sizeof text);
}

void SpellGuid(const Guid& guid, std::string& Out) {
  char text[kGuidTextSize];
  SpellInto(guid, text);
  Out.assign(text, sizeof text);
}

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the length, the braces and the dashes.
bool HasGuidShape(std::string_view text) {
  return text.size() == kGuidTextSize && text[0] == '{' && text[9] == '-' && text[14] == '-' &&
         text[19] == '-' && text[24] == '-' && text[37] == '}';
}

}  // namespace

namespace {

// Whether each of the eight bytes of `word` is a hexadecimal digit, eight at a time: a byte
// below 0x80 is in [lo, hi] when adding 0x80 - lo sets its high bit and adding 0x7F - hi does
// not (no carry crosses into the next byte below 0x80).
bool AllHexDigits(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  if (word & kHigh) return false;
  const auto in = [](uint64_t w, uint64_t lo, uint64_t hi) {
    return (w + (0x80 - lo) * kOnes) & ~(w + (0x7F - hi) * kOnes) & kHigh;
  };
  const uint64_t folded = word | 0x20 * kOnes;  // 'A'-'F' as 'a'-'f'
  return (in(word, '0', '9') | in(folded, 'a', 'f')) == kHigh;
}

}  // namespace

bool IsGuidText(std::string_view text) {
  if (!HasGuidShape(text)) return false;
  // The 32 digits between the dashes side by side, then eight at a time.
  char digits[32];
  std::memcpy(digits, text.data() + 1, 8);
  std::memcpy(digits + 8, text.data() + 10, 4);
  std::memcpy(digits + 12, text.data() + 15, 4);
  std::memcpy(digits + 16, text.data() + 20, 4);
  std::memcpy(digits + 20, text.data() + 25, 12);
  for (size_t at = 0; at < sizeof digits; at += 8) {
    uint64_t word;
    std::memcpy(&word, digits + at, 8);
    if (!AllHexDigits(word)) return false;
  }
  return true;
}

std::optional<Guid> StringToGuid(std::string_view text) {
  if (!HasGuidShape(text)) return std::nullopt;
  uint8_t bytes[16];
  unsigned bad = 0;  // any digit that is not hexadecimal sets the high bits
  for (int i = 0; i < 16; ++i) {
    const uint8_t high = kHex.value[static_cast<uint8_t>(text[kBytePlaces[i]])];
    const uint8_t low = kHex.value[static_cast<uint8_t>(text[kBytePlaces[i] + 1])];
    bad |= high | low;
    bytes[i] = static_cast<uint8_t>(high << 4 | (low & 0x0F));
  }
  if (bad & 0xF0) return std::nullopt;
  // The text shows D1..D3 as numbers, most significant byte first.
  Guid guid;
  guid.D1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.D2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.D3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid.D4, bytes + 8, 8);
  return guid;
}

bool IsNullGuid(const Guid& guid) { return guid == Guid{}; }

}  // namespace platform
