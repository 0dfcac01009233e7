// TFFPlayer: the media player of the video player window, on FFmpeg (demuxing, decoding,
// scaling to 32-bit RGB, resampling) with SDL for the sound only. The window paints the
// frames it is handed; nothing here needs a display.
//
// One demux-and-decode thread per playback, owned by the player, plus SDL's audio callback.
// Open starts the thread and returns at once; the outcome of the open, the states, the
// positions and the frames arrive through the callbacks on that thread (the window moves
// them to its own thread). Stop(false) tells the thread to end and returns; the thread is
// joined by the next Open, by Stop(true) and by the destructor, never detached.
//
// Every address the demuxer opens (the file itself, a playlist's variants, segments and
// keys) goes through the open's Admit check and the protocol whitelist; a read that brings
// nothing for the read time-out ends the wait (the deadline is renewed on each read).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace receiver {

// The player states in the order the window names them.
enum class TFFPlayerState { psPlay = 0, psPause = 1, psResume = 2, psStep = 3, psStop = 4, psEnd = 5 };

// One picture: 32-bit pixels 0xFFRRGGBB in native byte order (Qt's RGB32), rows of
// Stride bytes.
struct TVideoFrame {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  std::vector<uint8_t> Pixels;
  int64_t PresentationTimeUs = 0;
};

struct TFFPlayerOpenOptions {
  // FFmpeg's protocol whitelist for every address opened ("file" for a recorded clip).
  std::string ProtocolWhitelist = "file";
  // Whether an address may be opened (the opened name itself included); none: only the
  // opened name.
  std::function<bool(const std::string& Url)> Admit;
  // HTTPS: a PEM file of trusted authorities (empty: the system's) and whether the
  // device's certificate is checked at all.
  std::string CAFile;
  bool VerifyCertificates = true;
  // Milliseconds without data before an open or a read gives up.
  int ReadTimeOutMs = 20000;
  // Opened paused: the first picture shows, nothing plays until Resume.
  bool Paused = false;
};

class TFFPlayer {
 public:
  TFFPlayer();
  ~TFFPlayer();  // stops and joins the thread
  TFFPlayer(const TFFPlayer&) = delete;
  TFFPlayer& operator=(const TFFPlayer&) = delete;

  // Callbacks (set before Open; called on the player's thread unless noted).
  // The open's outcome: the duration in microseconds (0 for a live stream) or the error.
  std::function<void(bool Ok, int64_t DurationUs, const std::string& Error)> OnFileOpen;
  // A state change; Pause and Resume come on the caller's thread.
  std::function<void(TFFPlayerState State)> OnState;
  // The presentation time (microseconds from the start) of the picture just shown.
  std::function<void(int64_t TimeUs)> OnPosition;
  std::function<void(std::shared_ptr<const TVideoFrame> Frame)> OnFrame;
  // The player's own remarks (for example that the sound is off).
  std::function<void(const std::string& Line)> OnLog;

  // Joins an earlier playback, then opens Url on a new thread. False (with LastError) only
  // when the thread cannot start; the open's own failure comes through OnFileOpen.
  bool Open(const std::string& Url, const TFFPlayerOpenOptions& Options);
  // Tells the thread to end (State Stop follows when it had opened); Wait joins it.
  void Stop(bool Wait);
  void Pause();
  void Resume();
  // Seeks to that time (microseconds from the start); also after the end was reached.
  void Seek(int64_t TimeUs);
  bool Paused() const;
  // True while the thread holds still in a pause: nothing more is shown until Resume.
  bool WaitsPaused() const;
  // True from Open until the thread has ended.
  bool Running() const;
  // Opens so far (a resume is not an open).
  int OpenCount() const;

  void SetMute(bool Mute);
  bool Mute() const;
  // 0 to 128 (SDL's mixing range).
  void SetVolume(int Volume);
  int Volume() const;
  // Whether the running playback has sound.
  bool AudioOpen() const;
  std::string LastError() const;

  struct Impl;  // the thread's shared state (opaque outside the player's source)

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace receiver
