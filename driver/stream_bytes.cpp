/*
 * Edits a stream in place through a temporary copy of its tail, and packs bytes low byte first.
 */
#include "driver/stream_bytes.h"

#include <vector>

bool DeleteStreamBytes(foundation::TStream* Stream, int64_t From, int64_t Count) {
  if (Stream == nullptr) return false;
  const int64_t size = Stream->Size();
  if (Stream->Position() == size) {
    Stream->SetSize(0);
    Stream->SetPosition(0);
    return true;
  }
  // Out-of-range requests also return true with nothing changed, so true does not prove a removal.
  if (size - Count < 2 || From < 0 || Count < 0 || From + Count > size) return true;
  const int64_t position = Stream->Position();
  std::vector<uint8_t> tail(static_cast<size_t>(size - From - Count));
  Stream->SetPosition(From + Count);
  if (!tail.empty()) Stream->ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
  Stream->SetPosition(From);
  if (!tail.empty()) Stream->WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
  Stream->SetSize(size - Count);
  // The old offset is kept, not shifted: cutting 4 of 10 bytes leaves position 5 at 5, but 8
  // becomes 6.
  Stream->SetPosition(position < size - Count ? position : size - Count);
  return true;
}

std::array<uint16_t, 3> MACBytesToWords(const uint8_t bytes[6]) {
  // Bytes 0x12, 0x34 give 0x3412.
  return {static_cast<uint16_t>(bytes[0] + 256 * bytes[1]),
          static_cast<uint16_t>(bytes[2] + 256 * bytes[3]),
          static_cast<uint16_t>(bytes[4] + 256 * bytes[5])};
}
