// The live playlist comes from a device: any bytes must be split, filtered and checked
// without a fault, and a playlist that passes the check names only the device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/video_client/hls_playlist.h"
#include "receiver/video_player/live_playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = receiver::SplitPlaylistLines(text);
  for (int format = 0; format < 4; ++format) {
    const auto local = receiver::FilterLivePlaylist(lines, "10.0.0.7", 8080, format == 1, format);
    if (receiver::IsPlayableLivePlaylist(local, "10.0.0.7", 8080, format)) {
      std::string host;
      int port = 0;
      if (!receiver::DeviceUrlParts(local.back(), host, port) || host != "10.0.0.7" || port != 8080) std::abort();
    }
  }
  for (const std::string& line : lines) {
    std::string host;
    int port = 0;
    if (receiver::DeviceUrlParts(line, host, port) && !receiver::IsDeviceUrl(line, host, port)) std::abort();
  }
  return 0;
}
