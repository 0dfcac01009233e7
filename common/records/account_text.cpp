/*
 * Turns raw stream bytes into account digits or dotted addresses. The account routine reads the
 * whole stream through a helper and puts the position back, while the address routine reads four
 * bytes, formats them with the shared byte joiner and rewinds to 0.
 */
#include "common/records/account_text.h"

#include <algorithm>
#include <vector>

namespace receiver {

namespace {

// Reads the whole stream from its start; the caller restores the position it needs.
std::vector<uint8_t> ReadAll(foundation::TStream& stream) {
  const int64_t size = stream.Size();
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  stream.SetPosition(0);
  const int64_t read = bytes.empty() ? 0 : stream.Read(bytes.data(), size);
  // Cut to what really arrived, so a short or failed read gives no made-up zero bytes.
  bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return bytes;
}

}  // namespace

std::string AccountNoStreamToStr(foundation::TStream* Stream) {
  if (Stream == nullptr) return {};
  const int64_t position = Stream->Position();
  const std::vector<uint8_t> bytes = ReadAll(*Stream);
  Stream->SetPosition(position);

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    // High nibble first: 0xA5 gives "A5", which the replacement below turns into "05".
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  std::replace(text.begin(), text.end(), 'A', '0');
  return text;
}

void IPAddressStreamToStr(foundation::TStream* Stream, std::string& Text) {
  Text.clear();
  if (Stream == nullptr) return;
  if (Stream->Size() >= 4) {
    uint8_t bytes[4] = {};
    Stream->SetPosition(0);
    // A short read leaves Text empty, as cleared above.
    if (Stream->Read(bytes, 4) == 4) Text = IPBytesToStr(bytes, 3);
  }
  Stream->SetPosition(0);
}

std::string IPBytesToStr(const uint8_t* Bytes, int HighestIndex) {
  std::string text;
  if (Bytes == nullptr) return text;
  for (int i = 0; i <= HighestIndex; ++i) {
    if (i > 0) text.push_back('.');
    text += std::to_string(Bytes[i]);
  }
  return text;
}

}  // namespace receiver
