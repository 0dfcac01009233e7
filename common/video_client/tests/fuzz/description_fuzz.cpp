// Descriptions and playlists come from panels and devices: any bytes must be read, written
// back and filtered without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/video_client/hls_playlist.h"
#include "common/video_client/oq50p_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  receiver::THVXOQ50P item(text);
  const std::string written = item.toJsonString();
  receiver::THVXOQ50P back(written);
  back.toJsonString();

  const auto lines = receiver::SplitPlaylistLines(text);
  receiver::CheckPlaylistLines(lines);
  receiver::FilterLivePlaylist(lines, "10.0.0.7", 8080, true, receiver::pvf720P);
  return 0;
}
