// THVXOQ50P_GUI: the player window's side of a video-verification device: the live stream
// (the device's playlist, its checked variant, the local playlist file, the player), its
// end, and the device's playback of a recorded item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/video_client/oq50p_client.h"
#include "receiver/video_player/ff_player.h"

namespace receiver {

class THVXOQ50P_GUI : public THVXOQ50P {
 public:
  using TStreamingComplete = std::function<void()>;
  using TStreamingError = std::function<void(int32_t Code, const std::string& Text)>;

  // Clears the stop flag.
  void initStreaming();
  // Fetches the device's live playlist; in the host's main thread: checks it, writes the
  // local playlist "<prefix>streaming.m3u8" and opens it in the player (unless stopped
  // meanwhile). OnComplete once the player was started; OnError with the device's code or
  // -1 and a text. The player may open the local playlist and addresses on aIPAddress and
  // the device's web port only.
  void playStreaming(const std::string& aIPAddress, THVXOQ50P_VideoFormat VideoFormat, TFFPlayer& fPlayer,
                     TStreamingComplete OnComplete, TStreamingError OnError, const std::string& M3U8FilePredecessor);
  // With a player: sets the stop flag, asks the device to end the live stream and stops the
  // player, waiting for its thread.
  void stopStreaming(const std::string& aIPAddress, TFFPlayer* fPlayer);
  // Asks the device to play the item back and opens its playback address in the player;
  // raises "Unknown Result : ..." or "Unable to play this file : ..." (foundation::Exception).
  void playCallback(TFFPlayer& fPlayer, const std::string& ItemId);

  bool StreamingStopped() const { return StopStreaming(); }
  // The local playlist written by the last playStreaming; empty before.
  const std::string& LocalPlaylistFile() const { return FLocalPlaylistFile; }

 private:
  std::string FLocalPlaylistFile;
};

}  // namespace receiver
