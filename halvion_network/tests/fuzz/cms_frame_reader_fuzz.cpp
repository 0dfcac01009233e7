// What arrives on the central station's link comes from outside: any bytes must give only
// protocol 002A messages out of frames within the bounds, with never more held back than
// one frame's header and stream, and the same messages however the link cuts the bytes.
#include "halvion_network/cms_link.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "halvion_network/message_codec.h"

namespace {

using halvion_network::CmsFrameReader;
using halvion_network::kCmsMaxFrame;
using halvion_network::kCmsMinFrame;

constexpr size_t kHeader = 4;
// A reader waits for at most one frame it has checked the header of.
constexpr size_t kMaxHeld = kHeader + kCmsMaxFrame;

// The messages are compared by class only: a message whose stream lacks its number or
// GUID gets fresh ones when it is built, so writing it again gives other bytes each time.
struct Outcome {
  std::vector<std::string> classes;
  uint64_t dropped = 0;
  size_t pending = 0;
};

CmsFrameReader::ArriveFn Collect(Outcome& out) {
  return [&out](std::unique_ptr<netmsg::TNXCustomMessage> message) {
    if (!message || !halvion_network::IsCmsMessage(*message)) std::abort();
    const halvion_network::Bytes stream = halvion_network::EncodeMessage(*message);
    if (stream.size() < kCmsMinFrame || stream.size() > kCmsMaxFrame) std::abort();
    out.classes.push_back(message->ClassName());
  };
}

// Every message came out of a frame of at least header and minimum stream, and what was
// neither a frame nor dropped is still held.
void CheckAccount(const Outcome& out, size_t size) {
  if (out.pending > kMaxHeld) std::abort();
  if (out.dropped + out.pending > size) std::abort();
  const uint64_t inFrames = size - out.dropped - out.pending;
  if (inFrames < out.classes.size() * (kHeader + kCmsMinFrame)) std::abort();
}

// Feeds the bytes in reads of 1 to 13 bytes, their sizes taken from the bytes themselves.
Outcome ReadInChunks(const uint8_t* data, size_t size) {
  CmsFrameReader reader;
  Outcome out;
  const CmsFrameReader::ArriveFn arrive = Collect(out);
  for (size_t at = 0; at < size;) {
    const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % 13);
    reader.Feed(data + at, chunk, arrive);
    at += chunk;
    if (reader.Pending() > kMaxHeld) std::abort();
  }
  out.dropped = reader.Dropped();
  out.pending = reader.Pending();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // All at once, as one large read, with the drops logged.
  CmsFrameReader whole;
  Outcome all;
  whole.Feed(data, size, Collect(all), [](const std::string& line) {
    if (line.empty()) std::abort();
  });
  all.dropped = whole.Dropped();
  all.pending = whole.Pending();
  CheckAccount(all, size);

  // The messages, and what was dropped or is still held, must not depend on where the
  // reads were cut.
  const Outcome chunked = ReadInChunks(data, size);
  CheckAccount(chunked, size);
  if (chunked.classes != all.classes) std::abort();
  if (chunked.dropped != all.dropped || chunked.pending != all.pending) std::abort();

  // An empty read changes nothing; a reset lets go of what was held.
  whole.Feed(nullptr, 0, [](std::unique_ptr<netmsg::TNXCustomMessage>) { std::abort(); });
  if (whole.Pending() != all.pending) std::abort();
  whole.Reset();
  if (whole.Pending() != 0) std::abort();
  return 0;
}
