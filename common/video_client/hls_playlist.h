// The HLS playlists a video device answers with: the check for a usable playlist and the
// filter that keeps the wanted variant of the live stream.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/helpers.h"

namespace receiver {

// Lines as a text list reads them: CR, LF and CR LF end a line; a final line end adds no
// empty line.
std::vector<std::string> SplitPlaylistLines(std::string_view text);
// Every line followed by a line end ("\n").
std::string JoinPlaylistLines(const std::vector<std::string>& lines);

// E_FAIL without lines; the "ResultCode" of a JSON object answer when it is negative;
// else 0 when a line holds "index.m3u8" (any case), E_FAIL when none does.
foundation::HRESULT CheckPlaylistLines(const std::vector<std::string>& lines);

// The marker of a video format's variant: "BANDWIDTH=64000", "BANDWIDTH=256000",
// "BANDWIDTH=512000" or "BANDWIDTH=6000000".
std::string PlaylistVariantMarker(int videoFormat);

// Lines holding "index.m3u8" and no "http://" or "https://" become absolute addresses on
// the device ("http[s]://<address>:<port>/hls/<line>"); the output keeps the "#EXTM3U"
// lines up to the first line with the marker, then that line and the one after it.
std::vector<std::string> FilterLivePlaylist(const std::vector<std::string>& lines, const std::string& address,
                                            int port, bool useHttps, int videoFormat);

}  // namespace receiver
