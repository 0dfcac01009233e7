// The modules' main thread in the program with windows: tasks and hand-overs go through the
// data module's main thread on Qt's event loop, the timers are QTimers of that thread.
#pragma once

#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "panel/modules/module_main_thread.h"

namespace receiver {
class TMainThread;
}

namespace program {

class TQtModuleMainThread : public panel::IModuleMainThread {
 public:
  // In the thread that runs the application's event loop.
  explicit TQtModuleMainThread(receiver::TMainThread& Tasks);
  ~TQtModuleMainThread() override;
  TQtModuleMainThread(const TQtModuleMainThread&) = delete;
  TQtModuleMainThread& operator=(const TQtModuleMainThread&) = delete;

  void Post(std::function<void()> task) override;
  bool Invoke(std::function<void()> task) override;
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) override;
  void Wake() override;
  bool IsMainThread() const override;
  int AddTimer(std::function<void()> onTimer) override;
  void RemoveTimer(int id) override;
  void SetTimer(int id, uint32_t intervalMs, bool enabled) override;
  bool TimerEnabled(int id) const override;

 private:
  struct TSlot {
    std::unique_ptr<QTimer> Timer;  // nullptr: a free slot
    std::function<void()> OnTimer;
  };
  receiver::TMainThread& FTasks;
  QThread* FThread;
  std::vector<TSlot> FSlots;  // main thread only; the id is the index
};

}  // namespace program
