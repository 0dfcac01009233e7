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

bool IsGuidText(std::string_view text) {
  if (!HasGuidShape(text)) return false;
  // The digits between the dashes, run by run; any byte that is no hexadecimal digit sets the
  // high bits.
  uint8_t bad = 0;
  const auto run = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) bad |= kHex.value[static_cast<uint8_t>(text[i])];
  };
  run(1, 9);
  run(10, 14);
  run(15, 19);
  run(20, 24);
  run(25, 37);
  return (bad & 0xF0) == 0;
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
