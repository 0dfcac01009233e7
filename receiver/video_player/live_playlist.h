// The live playlist on its way from the device to the player: the check of the variant the
// device's master playlist names, the addresses the player may open for that device, and
// the local playlist file the player opens.
#pragma once

#include <string>
#include <vector>

namespace receiver {

// An "http://" or "https://" address (scheme in any case) that names exactly `host` (no
// user part, compared without regard to case) on exactly `port` (written, or the scheme's
// default 80 or 443).
bool IsDeviceUrl(const std::string& url, const std::string& host, int port);
// The host and port of such an address; false when it is none.
bool DeviceUrlParts(const std::string& url, std::string& host, int& port);

// The local playlist as the device's answer gives it, after the relative lines were made
// absolute and the wanted variant picked (FilterLivePlaylist): true when it ends with the
// line holding the variant's marker and the variant's address, and that address is a
// device address (IsDeviceUrl). The marker line alone, a relative line, "file:" or another
// host give false.
bool IsPlayableLivePlaylist(const std::vector<std::string>& lines, const std::string& host, int port, int videoFormat);

// Where the local playlist lives: $XDG_RUNTIME_DIR when set and a folder, else the XDG
// cache folder ($XDG_CACHE_HOME or ~/.cache); ends with '/'.
std::string LocalPlaylistFolder();

// Writes the playlist text as "<folder><prefix>streaming.m3u8" (mode 0600, replaced whole)
// and answers its name; empty when the prefix is not a plain file-name part or the write
// fails.
std::string WriteLocalPlaylist(const std::string& prefix, const std::string& text);

}  // namespace receiver
