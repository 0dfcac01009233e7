#include "common/video_client/hls_playlist.h"

#include "common/video_client/json_fields.h"

namespace receiver {

namespace {

bool ContainsNoCase(std::string_view text, std::string_view upperPart) {
  return json_fields::UpperAscii(text).find(upperPart) != std::string::npos;
}

}  // namespace

std::vector<std::string> SplitPlaylistLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinPlaylistLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

foundation::HRESULT CheckPlaylistLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return foundation::E_FAIL;
  const json_fields::Json js = json_fields::Parse(JoinPlaylistLines(lines));
  if (js.is_object()) {
    const int32_t code = json_fields::ResultCode(js);
    if (code < 0) return code;
  }
  for (const std::string& line : lines) {
    if (ContainsNoCase(line, "INDEX.M3U8")) return 0;
  }
  return foundation::E_FAIL;
}

std::string PlaylistVariantMarker(int videoFormat) {
  switch (videoFormat) {
    case 0: return "BANDWIDTH=64000";
    case 1: return "BANDWIDTH=256000";
    case 2: return "BANDWIDTH=512000";
    default: return "BANDWIDTH=6000000";
  }
}

std::vector<std::string> FilterLivePlaylist(const std::vector<std::string>& lines, const std::string& address,
                                            int port, bool useHttps, int videoFormat) {
  std::vector<std::string> rewritten = lines;
  const std::string prefix =
      std::string(useHttps ? "https://" : "http://") + address + ":" + std::to_string(port) + "/hls/";
  for (std::string& line : rewritten) {
    if (ContainsNoCase(line, "INDEX.M3U8") && !ContainsNoCase(line, "HTTP://") && !ContainsNoCase(line, "HTTPS://")) {
      line = prefix + line;
    }
  }
  const std::string marker = PlaylistVariantMarker(videoFormat);
  std::vector<std::string> out;
  for (size_t i = 0; i < rewritten.size(); ++i) {
    const std::string upper = json_fields::UpperAscii(rewritten[i]);
    if (upper.find(marker) != std::string::npos) {
      out.push_back(rewritten[i]);
      if (i + 1 < rewritten.size()) out.push_back(rewritten[i + 1]);
      break;
    }
    if (upper.find("#EXTM3U") != std::string::npos) out.push_back(rewritten[i]);
  }
  return out;
}

}  // namespace receiver
