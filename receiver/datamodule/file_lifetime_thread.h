// The file-lifetime thread: keeps the video download folder from growing by deleting
// downloaded video segments (".ts") and pictures (".jpg") older than a number of days, once
// on request and every 12 hours after the last clean-up (on the monotonic clock).
//
// The clean-up stays inside FileDir: it does nothing while FileDir is empty, missing, "/"
// or a home folder; it never follows a symbolic link and never deletes one; it removes a
// folder it emptied only below FileDir; a lifetime below one day turns it off.
//
// The data module owns the thread (ConnectFileLifeTimeThread): made at the start, started
// by the driver configuration, stopped and joined at the stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "platform/waitable.h"

namespace receiver {

class TDMHalvionReceiver;

class TFileLifeTimeMonitorThread {
 public:
  static constexpr uint32_t kCleanUpIntervalMs = 12u * 60 * 60 * 1000;

  TFileLifeTimeMonitorThread();
  ~TFileLifeTimeMonitorThread();  // Stop
  TFileLifeTimeMonitorThread(const TFileLifeTimeMonitorThread&) = delete;
  TFileLifeTimeMonitorThread& operator=(const TFileLifeTimeMonitorThread&) = delete;

  // Runs the thread (once; later calls do nothing).
  void Start();
  // Tells the thread to end and joins it; at once, also during a wait.
  void Stop();
  bool Running() const { return FThread.joinable(); }
  // Asks the running thread for a clean-up now.
  void CleanUpFileNow();

  std::string FileDir() const;
  void SetFileDir(const std::string& Value);
  std::atomic<int32_t> FileLifetimeinDays{30};
  // Clean-ups the thread has finished (for whoever waits for one).
  std::atomic<int> CleanUpCount{0};

  // One clean-up on the calling thread with FileDir and FileLifetimeinDays as they are;
  // Now in seconds since the epoch. Returns the number of files deleted.
  int CleanUp(time_t Now);

 private:
  void Execute();

  mutable std::mutex FLock;  // guards FFileDir
  std::string FFileDir;
  platform::Event FTerminateEvent{true, false};
  platform::Event FProcessEvent{true, false};
  platform::WaitableTimer FWaitTimer{true};
  std::thread FThread;
};

// Whether the clean-up may work in Folder: not empty, an existing folder, not "/" and not a
// home folder (the user's $HOME, /root, or a folder directly in /home).
bool IsCleanUpFolder(const std::string& Folder);

// The thread in the data module's slots: CreateFileLifeTimeThread makes it,
// ConfigureFileLifeTime gives it the settings' VideoFileLifetimeinDays and
// VideoDownloadLocation, starts it and asks for a clean-up, CleanUpVideoFiles asks for one,
// StopFileLifeTimeThread stops and joins it.
void ConnectFileLifeTimeThread(TDMHalvionReceiver& DM);

}  // namespace receiver
