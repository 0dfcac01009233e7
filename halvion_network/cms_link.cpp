/*
 * Wraps messages in length-prefixed frames and finds them again in arriving bytes. The encoder and
 * the datagram decoder keep nothing between calls; the stream reader holds unread bytes in buffer_
 * from one Feed to the next. Feed walks that buffer with a single offset, tests each place with
 * MayStartFrame, gives a complete stream to DecodeMessage and erases what it has passed only at
 * the end.
 */
#include "halvion_network/cms_link.h"

#include <algorithm>
#include <cstring>

#include "halvion_network/message_codec.h"
#include "netmsg/pid002a_messages.h"

namespace halvion_network {

namespace {

constexpr uint8_t kSignature[4] = {'T', 'P', 'F', '0'};

uint32_t ReadLength(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool LengthInBounds(uint32_t length) { return length >= kCmsMinFrame && length <= kCmsMaxFrame; }

// Whether a frame may begin at `at`: as far as the bytes go, a length in bounds and then
// the signature.
bool MayStartFrame(const std::vector<uint8_t>& b, size_t at) {
  // True means only that nothing rules the place out yet: 08 00 00 00 'T' 'P' passes, and a next
  // byte other than 'F' makes it fail. `at` must not exceed the size, or the subtraction wraps.
  const size_t have = b.size() - at;
  if (have >= 4 && !LengthInBounds(ReadLength(&b[at]))) return false;
  for (size_t i = 0; i < 4 && 4 + i < have; ++i)
    if (b[at + 4 + i] != kSignature[i]) return false;
  return true;
}

}  // namespace

bool IsCmsMessage(const netmsg::TNXCustomMessage& message) {
  return message.ClassName().rfind("TNXPID002A_", 0) == 0;
}

std::vector<uint8_t> EncodeCmsFrame(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(&message, &stream) < 0) return {};
  const std::vector<uint8_t>& bytes = stream.Bytes();
  if (bytes.size() < kCmsMinFrame || bytes.size() > kCmsMaxFrame) return {};
  const auto n = static_cast<uint32_t>(bytes.size());
  // Low byte first, as ReadLength expects: a stream of 300 bytes gets 2C 01 00 00.
  std::vector<uint8_t> frame = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  frame.insert(frame.end(), bytes.begin(), bytes.end());
  return frame;
}

std::unique_ptr<netmsg::TNXCustomMessage> DecodeDatagramFrame(const uint8_t* data, size_t size) {
  // Checked first so that size - 4 cannot wrap and the reads below stay inside the data; the least
  // size taken is 12.
  if (data == nullptr || size < 4 + kCmsMinFrame || size > kMaxDatagramFrame) return nullptr;
  const uint32_t length = ReadLength(data);
  if (!LengthInBounds(length) || static_cast<size_t>(length) != size - 4) return nullptr;
  if (std::memcmp(data + 4, kSignature, sizeof kSignature) != 0) return nullptr;
  return DecodeMessage(data + 4, length);
}

void CmsFrameReader::Reset() { buffer_.clear(); }

void CmsFrameReader::Feed(const uint8_t* data, size_t size, const ArriveFn& arrive,
                          const LogFn& log) {
  if (data != nullptr && size > 0) buffer_.insert(buffer_.end(), data, data + size);
  size_t at = 0;
  size_t skipped = 0;
  auto flushSkipped = [&] {
    if (skipped == 0) return;
    dropped_ += skipped;
    if (log) log("Frame: " + std::to_string(skipped) + " bytes dropped to find the next frame");
    skipped = 0;
  };
  while (buffer_.size() - at >= 4) {
    if (!MayStartFrame(buffer_, at)) {
      ++at;
      ++skipped;
      continue;
    }
    if (buffer_.size() - at < 8) break;  // the signature is not complete yet
    // Already in bounds: MayStartFrame had all four length bytes to check.
    const uint32_t length = ReadLength(&buffer_[at]);
    if (buffer_.size() - at - 4 < length) break;  // wait for the rest of the frame
    const uint8_t* stream = &buffer_[at + 4];
    std::unique_ptr<netmsg::TNXCustomMessage> message = DecodeMessage(stream, length);
    if (!message) {
      // No message after all (a frame cut short, whose length took in what followed it):
      // look for the next frame from the byte after this start.
      ++at;
      ++skipped;
      continue;
    }
    flushSkipped();
    at += 4 + static_cast<size_t>(length);
    if (!keep_(*message)) {
      if (log) log("Frame: " + message->ClassName() + " dropped: not taken on this link");
      continue;
    }
    // Set before the call so that LastFrameSize() is right inside `arrive`, which must not Feed or
    // Reset this reader while the loop still uses `at`.
    lastFrame_ = 4 + static_cast<size_t>(length);
    arrive(std::move(message));
  }
  flushSkipped();
  // One erase for the whole call; what stays may still become a frame.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace halvion_network
