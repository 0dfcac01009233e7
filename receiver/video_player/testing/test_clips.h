// Test clips made at test time with libavcodec's own encoders: a recorded clip (MPEG-4
// video, AAC sound, MP4 file) and the segments of a live stream (MPEG-2 video, MP2 sound,
// MPEG-TS). The pictures move, so successive frames differ.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace video_player_testing {

struct TClipSpec {
  int Width = 160;
  int Height = 120;
  int Frames = 50;  // at 25 frames per second
  bool Sound = true;
  int FirstFrame = 0;  // the picture pattern (and time stamps) start here
};

// Writes an MP4 clip; false with `error` filled when an encoder or the muxer fails.
bool MakeMp4Clip(const std::string& file, const TClipSpec& spec, std::string* error = nullptr);
// An MPEG-TS segment as bytes; empty on failure.
std::string MakeTsSegment(const TClipSpec& spec, std::string* error = nullptr);

// A fresh folder for a test's clips and playlists, removed with its files.
class TClipFolder {
 public:
  TClipFolder();
  ~TClipFolder();
  TClipFolder(const TClipFolder&) = delete;
  TClipFolder& operator=(const TClipFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// Points $XDG_RUNTIME_DIR (where the local playlist goes) at a folder while it lives.
class TScopedRuntimeDir {
 public:
  explicit TScopedRuntimeDir(const std::string& Folder);
  ~TScopedRuntimeDir();
  TScopedRuntimeDir(const TScopedRuntimeDir&) = delete;
  TScopedRuntimeDir& operator=(const TScopedRuntimeDir&) = delete;

 private:
  bool FHad = false;
  std::string FSaved;
};

// Reports of the player's thread kept under a lock, with waits (30 s bound a broken run).
class TReportLock {
 public:
  template <class F>
  void Set(F f) {
    {
      std::lock_guard lock(FMutex);
      f();
    }
    FChanged.notify_all();
  }
  template <class F>
  auto Get(F f) {
    std::lock_guard lock(FMutex);
    return f();
  }
  template <class P>
  bool WaitFor(P Pred) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::seconds(30), Pred);
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
};

// The threads of this process now.
int ThreadCount();

// Makes SDL use its dummy sound driver in this process (tests run without a sound card).
void UseDummyAudio();

}  // namespace video_player_testing
