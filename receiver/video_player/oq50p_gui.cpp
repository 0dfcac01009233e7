/*
 * Connects the device's answers to the player in two ways. Live view requests a playlist, checks
 * it, writes it to a local file and opens that file, with results given through callbacks.
 * Playback of a recorded item asks the device for permission and opens its playback address
 * directly, with failures thrown as exceptions. Both limit the player to the device's host and
 * port, and a shared stop flag lets a live start be abandoned between its steps.
 */
#include "receiver/video_player/oq50p_gui.h"

#include <nlohmann/json.hpp>

#include "common/video_client/client_settings.h"
#include "common/video_client/hls_playlist.h"
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "receiver/video_player/live_playlist.h"

namespace receiver {

namespace {

// The only ResultCode with which playCallback goes on to open the player.
constexpr int32_t kPlaybackAccepted = 0x20700000;

// An address inside an encrypted segment's name ("crypto+http://...", "crypto:http://...").
std::string WithoutCryptoPrefix(const std::string& url) {
  // At most one prefix is removed, and a name with neither is returned unchanged.
  for (const char* prefix : {"crypto+", "crypto:"}) {
    if (url.rfind(prefix, 0) == 0) return url.substr(std::char_traits<char>::length(prefix));
  }
  return url;
}

// The check holds copies of host and port, because the player keeps it after this call returns.
// The protocol whitelist is left for the caller to set.
TFFPlayerOpenOptions DeviceOpenOptions(const std::string& host, int port, int readTimeOutMs) {
  TFFPlayerOpenOptions options;
  const TOQ50PTlsSettings tls = OQ50PTlsSettings();
  options.CAFile = tls.CAFile;
  options.VerifyCertificates = tls.VerifyCertificates;
  options.ReadTimeOutMs = readTimeOutMs;
  options.Admit = [host, port](const std::string& url) { return IsDeviceUrl(WithoutCryptoPrefix(url), host, port); };
  return options;
}

}  // namespace

// Needed before a new start once stopStreaming has run, since playStreaming does not clear the
// flag itself.
void THVXOQ50P_GUI::initStreaming() { SetStopStreaming(false); }

// The player is held by reference in the callback, so it must exist until the request has ended.
// Failures found here carry the code -1, those of the request their own.
void THVXOQ50P_GUI::playStreaming(const std::string& aIPAddress, THVXOQ50P_VideoFormat VideoFormat, TFFPlayer& fPlayer,
                                  TStreamingComplete OnComplete, TStreamingError OnError,
                                  const std::string& M3U8FilePredecessor) {
  const int port = WebPort();
  getLiveStreamingFile(
      aIPAddress, VideoFormat,
      [OnError](THVXOQ50P*, int32_t code, const std::string& text) {
        if (OnError) OnError(code, text);
      },
      [this, aIPAddress, port, VideoFormat, &fPlayer, OnComplete, OnError, M3U8FilePredecessor](
          THVXOQ50P*, foundation::TMemoryStream& playlist) {
        const std::vector<std::string> lines = SplitPlaylistLines(playlist.View());
        // The variant must be the device's own stream: any other address (another host,
        // a local file, a name relative to the local playlist) is never opened.
        if (!IsPlayableLivePlaylist(lines, aIPAddress, port, VideoFormat)) {
          if (OnError) OnError(-1, "Invalid stream");
          return;
        }
        // A stop during the request ends the start quietly: neither OnComplete nor OnError is
        // called.
        if (StopStreaming()) return;
        const std::string file = WriteLocalPlaylist(M3U8FilePredecessor, JoinPlaylistLines(lines));
        if (file.empty()) {
          if (OnError) OnError(-1, "Unable to write the local playlist");
          return;
        }
        FLocalPlaylistFile = file;
        TFFPlayerOpenOptions options = DeviceOpenOptions(aIPAddress, port, 20000);
        options.ProtocolWhitelist = "file,http,https,tcp,tls,crypto";
        // The device check is copied before Admit is replaced, because the new check calls it for
        // each address but the local file's.
        auto device = options.Admit;
        options.Admit = [file, device](const std::string& url) {
          // The local file is admitted both as a plain path and with "file:" in front, and no
          // other file is.
          return url == file || url == "file:" + file || device(url);
        };
        if (!fPlayer.Open(file, options)) {
          if (!StopStreaming() && OnError) OnError(-1, fPlayer.LastError());
          return;
        }
        // Means that the player's thread has started. Whether the stream opens is told later by
        // the player's OnFileOpen.
        if (OnComplete) OnComplete();
      });
}

void THVXOQ50P_GUI::stopStreaming(const std::string& aIPAddress, TFFPlayer* fPlayer) {
  if (!fPlayer) return;
  // The flag goes first, so an answer arriving meanwhile does not start the player again. The
  // request is reset next, and the player is joined last.
  SetStopStreaming(true);
  rstStreamingFile(getLiveStreamingURL(aIPAddress));
  fPlayer->Stop(true);
}

void THVXOQ50P_GUI::playCallback(TFFPlayer& fPlayer, const std::string& ItemId) {
  SetItemId(ItemId);
  foundation::TMemoryStream answer;
  RequestPlayback(answer);
  const std::string text(answer.View());
  // Parsing without exceptions turns malformed text into a value that is no object, so the next
  // line reports it with the first 100 characters.
  const nlohmann::json js = nlohmann::json::parse(text, nullptr, false);
  if (!js.is_object()) throw foundation::Exception("Unknown Result : " + text.substr(0, 100));
  // A missing or non-integer code becomes -1 and counts as a refusal.
  const int64_t code =
      js.contains("ResultCode") && js["ResultCode"].is_number_integer() ? js["ResultCode"].get<int64_t>() : -1;
  if (code != kPlaybackAccepted) {
    const std::string result =
        js.contains("ResultStr") && js["ResultStr"].is_string() ? js["ResultStr"].get<std::string>() : "";
    throw foundation::Exception("Unable to play this file : " + result);
  }
  std::string host;
  int port = 0;
  if (!DeviceUrlParts(URL(), host, port)) throw foundation::Exception("Unable to play this file : " + URL());
  TFFPlayerOpenOptions options = DeviceOpenOptions(host, port, 60000);
  // Neither "file" nor "crypto" is listed, as this stream comes straight from the device without a
  // local playlist.
  options.ProtocolWhitelist = "http,https,tcp,tls";
  if (!fPlayer.Open(URL() + "/fil/playback", options)) throw foundation::Exception(fPlayer.LastError());
}

}  // namespace receiver
