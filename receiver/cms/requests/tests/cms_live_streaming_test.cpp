// The pieces of the live-streaming reply: the playlist document, read back as the central
// station reads it, and the device's failures as CMS codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_live_streaming.h"

namespace cms_live_streaming_test {

using namespace receiver;

TEST(CMSLiveStreamingDocument, PlaylistLinesEndInCRLFAndTheProxyOnlyWhenItRuns) {
  const std::vector<std::string> lines = {"#EXTM3U", "#EXT-X-STREAM-INF:BANDWIDTH=256000", "360p_256/index.m3u8"};
  for (const char* proxy : {"HTTP://127.0.0.1:8080", ""}) {
    SCOPED_TRACE(proxy);
    std::string document;
    ASSERT_TRUE(LiveStreamingDocument(lines, proxy, document));
    TCMSxml in(cms_root::kLiveStreaming);
    in.SetText(document);
    EXPECT_EQ(in.ReadString(cms_section::kFile, cms_key::kM3u8, "?"),
              "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=256000\r\n360p_256/index.m3u8\r\n");
    EXPECT_EQ(in.ReadString(cms_section::kProxy, cms_key::kURL, "none"), *proxy == '\0' ? std::string("none") : std::string(proxy));
  }
  // A playlist beyond one frame of the link is no document.
  std::string document = "x";
  EXPECT_FALSE(LiveStreamingDocument(std::vector<std::string>(1, std::string(kMaxCMSPayload, 'a')), "", document));
  EXPECT_TRUE(document.empty());
}

TEST(CMSLiveStreamingDocument, DeviceFailuresBecomeTheirCMSCodes) {
  const std::pair<uint32_t, uint32_t> table[] = {
      {0x80040000u, 0x82002A18u}, {0x80040001u, 0x82002A14u}, {0x80040003u, 0x82002A20u},
      {0x80040005u, 0x82002A17u}, {0x80040002u, 0x82002A19u}, {0x82002A00u, 0x82002A19u},
      {0x80004005u, 0x82002A19u}};
  for (const auto& [device, cms] : table)
    EXPECT_EQ(static_cast<uint32_t>(LiveStreamingErrorResult(static_cast<int32_t>(device))), cms) << std::hex << device;
}

}  // namespace cms_live_streaming_test
