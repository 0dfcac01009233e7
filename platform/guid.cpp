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

struct RandomBlock {
  unsigned char bytes[256 * sizeof(Guid)];
  size_t used = sizeof bytes;
  uint64_t forks = 0;
};

}  // namespace

Guid CreateGuid() {
  static const bool watchingForks =
      pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); }) == 0;
  (void)watchingForks;
  thread_local RandomBlock block;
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

std::string GuidToString(const Guid& guid) {
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case digits. Written by hand: objects
  // take their GUID text when they are made, thousands at a time.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(38, '-');
  char* out = text.data();
  auto hex = [&out](uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) out[i] = kDigits[(value >> (4 * (digits - 1 - i))) & 15];
    out += digits;
  };
  *out++ = '{';
  hex(guid.D1, 8);
  ++out;
  hex(guid.D2, 4);
  ++out;
  hex(guid.D3, 4);
  ++out;
  hex((uint64_t{guid.D4[0]} << 8) | guid.D4[1], 4);
  ++out;
  for (int i = 2; i < 8; ++i) hex(guid.D4[i], 2);
  *out = '}';
  return text;
}

std::optional<Guid> StringToGuid(std::string_view text) {
  static constexpr std::string_view kPattern = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kPattern.size()) return std::nullopt;
  uint8_t bytes[16];
  size_t count = 0;  // hex digits read
  for (size_t i = 0; i < text.size(); ++i) {
    if (kPattern[i] != 'X') {
      if (text[i] != kPattern[i]) return std::nullopt;
      continue;
    }
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    if (count % 2 == 0) bytes[count / 2] = static_cast<uint8_t>(digit << 4);
    else bytes[count / 2] |= static_cast<uint8_t>(digit);
    ++count;
  }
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
