// What a panel sends comes from outside: any bytes read from a panel link must give only
// messages out of frames within the bounds, never more held back than one frame, and the
// same messages and drops whether the link hands them over in one read or cut small. A
// datagram gives a message only when it is exactly one frame, and then the same message a
// stream link would give.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "halvion_network/cms_link.h"
#include "halvion_network/message_codec.h"

namespace {

using halvion_network::CmsFrameReader;
using halvion_network::kCmsMaxFrame;
using halvion_network::kCmsMinFrame;

constexpr size_t kHeader = 4;
constexpr size_t kMaxHeld = kHeader + kCmsMaxFrame;

// Messages are compared by class: one whose stream lacks its number or GUID gets fresh
// ones when it is built.
struct Outcome {
  std::vector<std::string> classes;
  uint64_t dropped = 0;
  size_t pending = 0;
};

CmsFrameReader::ArriveFn Collect(Outcome& out) {
  return [&out](std::unique_ptr<netmsg::TNXCustomMessage> message) {
    if (!message) std::abort();
    out.classes.push_back(message->ClassName());
  };
}

Outcome Read(const uint8_t* data, size_t size, bool cutSmall) {
  CmsFrameReader reader(&halvion_network::AnyMessage);
  Outcome out;
  const CmsFrameReader::ArriveFn arrive = Collect(out);
  if (!cutSmall) {
    reader.Feed(data, size, arrive, [](const std::string& line) {
      if (line.empty()) std::abort();
    });
  }
  for (size_t at = 0; cutSmall && at < size;) {
    const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % 7);
    reader.Feed(data + at, chunk, arrive);
    at += chunk;
    if (reader.Pending() > kMaxHeld) std::abort();
  }
  out.dropped = reader.Dropped();
  out.pending = reader.Pending();
  if (out.pending > kMaxHeld || out.dropped + out.pending > size) std::abort();
  // Every message came out of a frame of at least a header and the smallest stream.
  if (size - out.dropped - out.pending < out.classes.size() * (kHeader + kCmsMinFrame)) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Outcome whole = Read(data, size, false);
  const Outcome cut = Read(data, size, true);
  if (whole.classes != cut.classes || whole.dropped != cut.dropped || whole.pending != cut.pending)
    std::abort();

  // As one datagram: a message only from exactly one frame, the one a stream reads first.
  std::unique_ptr<netmsg::TNXCustomMessage> datagram = halvion_network::DecodeDatagramFrame(data, size);
  if (datagram) {
    if (size < kHeader + kCmsMinFrame || size > halvion_network::kMaxDatagramFrame) std::abort();
    const uint32_t length = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                            (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    if (length != size - kHeader || std::memcmp(data + kHeader, "TPF0", 4) != 0) std::abort();
    if (whole.classes.size() != 1 || whole.classes.front() != datagram->ClassName() || whole.dropped != 0)
      std::abort();
  }
  return 0;
}
