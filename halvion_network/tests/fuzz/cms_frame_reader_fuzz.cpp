// What arrives on the central station's link comes from outside: any bytes must give only
// protocol 002A messages out of frames within the bounds, with never more held back than
// one frame's header and stream, and the same messages however the link cuts the bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "halvion_network/cms_link.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/tests/fuzz/frame_reader_check.h"

namespace {

using halvion_network::CmsFrameReader;

void CheckCmsMessage(netmsg::TNXCustomMessage& message) {
  if (!halvion_network::IsCmsMessage(message)) std::abort();
  const halvion_network::Bytes stream = halvion_network::EncodeMessage(message);
  if (stream.size() < halvion_network::kCmsMinFrame || stream.size() > halvion_network::kCmsMaxFrame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // All at once, as one large read, with the drops logged; then in reads of 1 to 13 bytes.
  CmsFrameReader whole;
  const frame_reader_check::Outcome all = frame_reader_check::Feed(whole, data, size, 0, CheckCmsMessage);
  CmsFrameReader chunked;
  frame_reader_check::ExpectSame(all, frame_reader_check::Feed(chunked, data, size, 13, CheckCmsMessage));

  // An empty read changes nothing; a reset lets go of what was held.
  whole.Feed(nullptr, 0, [](std::unique_ptr<netmsg::TNXCustomMessage>) { std::abort(); });
  if (whole.Pending() != all.pending) std::abort();
  whole.Reset();
  if (whole.Pending() != 0) std::abort();
  return 0;
}
