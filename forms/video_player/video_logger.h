// The video logger: every line the video library logs, handed to the main window's log
// observers (the player window among them) when it is logged on the thread that made the
// logger (the main window's); lines of other threads (the player's) are dropped.
#pragma once

#include <thread>

#include "receiver/video_player/player_log.h"

namespace forms {

class TVideoLogger {
 public:
  explicit TVideoLogger(receiver::IPlayerLogNotifier& Notifier);
  ~TVideoLogger();  // the video library logs on its own again
  TVideoLogger(const TVideoLogger&) = delete;
  TVideoLogger& operator=(const TVideoLogger&) = delete;

 private:
  receiver::IPlayerLogNotifier& FNotifier;
  std::thread::id mainFormThreadId;
};

}  // namespace forms
