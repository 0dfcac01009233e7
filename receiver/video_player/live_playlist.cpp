/*
 * Decides which addresses count as the device's own and stores the playlist the player will open.
 * An address is split into host and port by one strict parser, on which both the plain comparison
 * and the check of the picked variant rest. Writing is separate from checking: the text is stored
 * as given, so a caller checks the lines first.
 */
#include "receiver/video_player/live_playlist.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include "common/video_client/hls_playlist.h"
#include "common/video_client/local_files.h"
#include "foundation/file_replace.h"
#include "platform/folders.h"

namespace receiver {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A null or empty path gives false, so an unset environment variable can be passed directly.
bool IsFolder(const char* path) {
  struct stat st {};
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// The outputs are written only on success. Lowering keeps the length, so offsets found in the
// lowered copy also fit the original.
bool DeviceUrlParts(const std::string& url, std::string& host, int& port) {
  const std::string lower = Lower(url);
  size_t rest;
  int defaultPort;
  if (lower.rfind("http://", 0) == 0) {
    rest = 7;
    defaultPort = 80;
  } else if (lower.rfind("https://", 0) == 0) {
    rest = 8;
    defaultPort = 443;
  } else {
    return false;
  }
  for (const char c : url) {
    // Spaces, control characters and backslashes are refused, because URL readers disagree on
    // where such an address ends.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return false;
  }
  const size_t end = url.find_first_of("/?#", rest);
  const std::string authority = url.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
  // A part before '@' could look like the device while the connection goes to the host after it.
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  std::string name = authority;
  int written = defaultPort;
  const size_t colon = authority.rfind(':');
  // A last colon with a ']' after it lies inside a bracketed IPv6 host and starts no port.
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    const std::string digits = authority.substr(colon + 1);
    // Five digits at most keep the number within an int: 99999 is still read, then refused by the
    // range check.
    if (digits.empty() || digits.size() > 5) return false;
    for (const char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    written = std::atoi(digits.c_str());
    name = authority.substr(0, colon);
  }
  if (name.empty() || written < 1 || written > 65535) return false;
  host = name;
  port = written;
  return true;
}

bool IsDeviceUrl(const std::string& url, const std::string& host, int port) {
  std::string name;
  int written = 0;
  return DeviceUrlParts(url, name, written) && written == port && Lower(name) == Lower(host);
}

// Looks at the last two lines only. The tag line is put in upper case before the search, so the
// device may write it in any case.
bool IsPlayableLivePlaylist(const std::vector<std::string>& lines, const std::string& host, int port, int videoFormat) {
  if (lines.size() < 2) return false;
  const std::string marker = PlaylistVariantMarker(videoFormat);
  std::string tagLine = lines[lines.size() - 2];
  for (char& c : tagLine) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (tagLine.find(marker) == std::string::npos) return false;
  return IsDeviceUrl(lines.back(), host, port);
}

std::string LocalPlaylistFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsFolder(runtime)) return WithSlash(runtime);
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative value is ignored, as the XDG rules ask.
  if (cache && *cache == '/') return WithSlash(cache);
  const char* home = std::getenv("HOME");
  // Without a home folder the path becomes "/tmp/.cache/".
  return WithSlash(std::string(home && *home ? home : "/tmp") + "/.cache");
}

std::string WriteLocalPlaylist(const std::string& prefix, const std::string& text) {
  const std::string name = prefix + "streaming.m3u8";
  // Checked before the name is joined to the folder, so that a prefix cannot lead out of it.
  if (!IsPlainFileName(name)) return {};
  const std::string folder = LocalPlaylistFolder();
  if (!platform::ForceFolders(folder)) return {};
  const std::string path = folder + name;
  return foundation::ReplaceFileContents(path, text, 0600) ? path : std::string();
}

}  // namespace receiver
