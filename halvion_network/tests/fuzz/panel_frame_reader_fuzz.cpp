// What a panel sends comes from outside: any bytes read from a panel link must give only
// messages out of frames within the bounds, never more held back than one frame, and the
// same messages and drops whether the link hands them over in one read or cut small. A
// datagram gives a message only when it is exactly one frame, and then the same message a
// stream link would give.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "halvion_network/cms_link.h"
#include "halvion_network/tests/fuzz/frame_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using frame_reader_check::Feed;
  auto any = [](netmsg::TNXCustomMessage&) {};
  halvion_network::CmsFrameReader whole(&halvion_network::AnyMessage);
  const frame_reader_check::Outcome all = Feed(whole, data, size, 0, any);
  halvion_network::CmsFrameReader cut(&halvion_network::AnyMessage);
  frame_reader_check::ExpectSame(all, Feed(cut, data, size, 7, any));

  // As one datagram: a message only from exactly one frame, the one a stream reads.
  std::unique_ptr<netmsg::TNXCustomMessage> datagram = halvion_network::DecodeDatagramFrame(data, size);
  if (datagram) {
    constexpr size_t kHeader = frame_reader_check::kHeader;
    if (size < kHeader + halvion_network::kCmsMinFrame || size > halvion_network::kMaxDatagramFrame) std::abort();
    const uint32_t length = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                            (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    if (length != size - kHeader || std::memcmp(data + kHeader, "TPF0", 4) != 0) std::abort();
    if (all.classes.size() != 1 || all.classes.front() != datagram->ClassName() || all.dropped != 0) std::abort();
  }
  return 0;
}
