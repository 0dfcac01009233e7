/*
 * Passes log messages to the attached observers and routes the libavutil log to one process-wide
 * sink. FFmpegLog formats a message and hands it to the sink; SetFFmpegLogSink swaps the sink,
 * then sets the library's level and callback to match.
 */
#include "receiver/video_player/player_log.h"

#include <algorithm>
#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace receiver {

void TNotifyLogObservers::Attach(IPlayerLogObserver* Observer) {
  if (Observer && std::find(FLogObserverList.begin(), FLogObserverList.end(), Observer) == FLogObserverList.end()) {
    FLogObserverList.push_back(Observer);
  }
}

void TNotifyLogObservers::Detach(IPlayerLogObserver* Observer) { std::erase(FLogObserverList, Observer); }

void TNotifyLogObservers::NotifyLogObservers(void* aObject, const std::string& aMsg) {
  try {
    // Loops over a copy, so an observer may attach or detach inside NotifyLog without invalidating
    // the iteration.
    const std::vector<IPlayerLogObserver*> observers = FLogObserverList;
    for (IPlayerLogObserver* observer : observers) observer->NotifyLog(aObject, aMsg);
  } catch (...) {
  }
}

namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

void FFmpegLog(void* avcl, int level, const char* fmt, va_list vl) {
  // libavutil leaves level filtering to the installed callback, so it has to happen here.
  if (level > av_log_get_level()) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &prefix);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  // Copied under the lock but called outside it, so a sink that logs or replaces the sink does not
  // deadlock.
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard guard(SinkLock());
    sink = Sink();
  }
  if (sink) sink(text);
}

}  // namespace

void SetFFmpegLogSink(std::function<void(const std::string& Line)> NewSink) {
  const bool on = static_cast<bool>(NewSink);
  {
    std::lock_guard guard(SinkLock());
    Sink() = std::move(NewSink);
  }
  if (on) {
    av_log_set_level(AV_LOG_DEBUG);
    av_log_set_callback(&FFmpegLog);
  } else {
    av_log_set_level(AV_LOG_INFO);
    av_log_set_callback(&av_log_default_callback);
  }
}

}  // namespace receiver
