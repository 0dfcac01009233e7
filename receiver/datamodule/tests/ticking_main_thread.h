// The main loop with a seam for the data module's timers: Tick runs a running timer's handler
// at once instead of after its interval, and Interval tells the last interval it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "receiver/datamodule/main_thread.h"

namespace ticking_main_thread {

class TTickingMainThread : public receiver::TLoopMainThread {
 public:
  using TLoopMainThread::TLoopMainThread;
  void SetTimerHandler(receiver::TModuleTimer timer, std::function<void()> handler) override {
    handlers_[static_cast<int>(timer)] = handler;
    TLoopMainThread::SetTimerHandler(timer, std::move(handler));
  }
  void SetTimer(receiver::TModuleTimer timer, uint64_t intervalMs, bool enabled) override {
    intervals_[static_cast<int>(timer)] = intervalMs;
    TLoopMainThread::SetTimer(timer, intervalMs, enabled);
  }
  // False when the timer is not running.
  bool Tick(receiver::TModuleTimer timer) {
    const auto& handler = handlers_[static_cast<int>(timer)];
    if (!TimerEnabled(timer) || !handler) return false;
    handler();
    return true;
  }
  uint64_t Interval(receiver::TModuleTimer timer) const { return intervals_[static_cast<int>(timer)]; }

 private:
  std::function<void()> handlers_[receiver::kModuleTimerCount];
  uint64_t intervals_[receiver::kModuleTimerCount] = {};
};

}  // namespace ticking_main_thread
