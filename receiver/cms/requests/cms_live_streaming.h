// The central station's live-streaming request: the pieces of its second reply. The device's
// playlist becomes the "LiveStreaming" document ("File"/"m3u8", each line followed by CR LF,
// and "Proxy"/"URL" while the video proxy runs); a failure of the device becomes a CMS code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace receiver {

namespace cms_live_result {
inline constexpr int32_t kAccepted = 0x02002A01;
inline constexpr int32_t kDone = 0x02002A00;
inline constexpr int32_t kFailure = static_cast<int32_t>(0x82002A19u);
}  // namespace cms_live_result

// The device's code as the CMS code of the second reply: 0x80040000 (invalid playlist)
// 0x82002A18, 0x80040001 (device session) 0x82002A14, 0x80040003 (video on demand disabled)
// 0x82002A20, 0x80040005 (device's internal error) 0x82002A17, any other 0x82002A19.
int32_t LiveStreamingErrorResult(int32_t DeviceCode);

// The "LiveStreaming" document of a playlist's lines; ProxyURL empty: no "Proxy" section.
// False, with Document empty, when the document would not fit one frame of the CMS link.
bool LiveStreamingDocument(const std::vector<std::string>& Lines, const std::string& ProxyURL,
                           std::string& Document);

}  // namespace receiver
