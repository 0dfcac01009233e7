#include "receiver/cms/requests/cms_live_streaming.h"

#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"

namespace receiver {

int32_t LiveStreamingErrorResult(int32_t DeviceCode) {
  switch (static_cast<uint32_t>(DeviceCode)) {
    case 0x80040000u: return static_cast<int32_t>(0x82002A18u);
    case 0x80040001u: return static_cast<int32_t>(0x82002A14u);
    case 0x80040003u: return static_cast<int32_t>(0x82002A20u);
    case 0x80040005u: return static_cast<int32_t>(0x82002A17u);
    default: return cms_live_result::kFailure;
  }
}

bool LiveStreamingDocument(const std::vector<std::string>& Lines, const std::string& ProxyURL,
                           std::string& Document) {
  Document.clear();
  std::string playlist;
  for (const std::string& line : Lines) {
    if (playlist.size() + line.size() + 2 > kMaxCMSPayload) return false;
    playlist += line;
    playlist += "\r\n";
  }
  TCMSxml out(cms_root::kLiveStreaming);
  out.WriteString(cms_section::kFile, cms_key::kM3u8, playlist);
  if (!ProxyURL.empty()) out.WriteString(cms_section::kProxy, cms_key::kURL, ProxyURL);
  std::string text = out.GetText();
  if (text.size() > kMaxCMSPayload) return false;
  Document = std::move(text);
  return true;
}

}  // namespace receiver
