/*
 * Gives the modules one place to queue work and to run timers. Tasks, waits and wake-ups are
 * passed straight to FTasks, while timers are kept here in FSlots. AddTimer makes a stopped timer
 * and returns its id, SetTimer starts or stops it, and RemoveTimer frees the slot for reuse.
 */
#include "program/qt_module_main_thread.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>

#include "foundation/helpers.h"
#include "receiver/datamodule/main_thread.h"

namespace program {

TQtModuleMainThread::TQtModuleMainThread(receiver::TMainThread& Tasks)
    : FTasks(Tasks), FThread(QThread::currentThread()) {}

TQtModuleMainThread::~TQtModuleMainThread() = default;

void TQtModuleMainThread::Post(std::function<void()> task) { FTasks.Post(std::move(task)); }

bool TQtModuleMainThread::Invoke(std::function<void()> task) { return FTasks.Synchronize(std::move(task)); }

bool TQtModuleMainThread::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  return FTasks.ProcessUntil(done, timeoutMs);
}

void TQtModuleMainThread::Wake() { FTasks.Wake(); }

bool TQtModuleMainThread::IsMainThread() const { return QThread::currentThread() == FThread; }

int TQtModuleMainThread::AddTimer(std::function<void()> onTimer) {
  // Takes the lowest free slot, so ids come back: with 0 and 2 in use and 1 removed, the next
  // timer gets 1.
  size_t id = 0;
  while (id < FSlots.size() && FSlots[id].Timer) ++id;
  if (id == FSlots.size()) FSlots.emplace_back();
  TSlot& slot = FSlots[id];
  slot.Timer = std::make_unique<QTimer>();
  slot.OnTimer = std::move(onTimer);
  QTimer* timer = slot.Timer.get();
  // Captures the id, not the TSlot reference, which dangles once FSlots grows.
  QObject::connect(timer, &QTimer::timeout, [this, id, timer] {
    // A removed timer's slot may serve another timer already.
    if (FSlots[id].Timer.get() != timer) return;
    // A copy: the handler may add timers (moving the slots) or remove its own.
    const std::function<void()> handler = FSlots[id].OnTimer;
    if (!handler) return;
    // Exceptions end here, since Qt does not support throwing through its event loop.
    try {
      handler();
    } catch (const std::exception& e) {
      foundation::DebugOutput(std::string("main thread: a timer failed: ") + e.what());
    } catch (...) {
      foundation::DebugOutput("main thread: a timer failed");
    }
  });
  return static_cast<int>(id);
}

void TQtModuleMainThread::RemoveTimer(int id) {
  if (id < 0 || id >= static_cast<int>(FSlots.size())) return;
  TSlot& slot = FSlots[static_cast<size_t>(id)];
  // Deleted later: the timer may be the one whose handler runs now.
  if (slot.Timer) {
    // Stopped first, so it cannot fire again before the event loop deletes it.
    slot.Timer->stop();
    slot.Timer.release()->deleteLater();
  }
  slot.OnTimer = nullptr;
}

void TQtModuleMainThread::SetTimer(int id, uint32_t intervalMs, bool enabled) {
  if (id < 0 || id >= static_cast<int>(FSlots.size()) || !FSlots[static_cast<size_t>(id)].Timer) return;
  QTimer& timer = *FSlots[static_cast<size_t>(id)].Timer;
  // An interval of 0 means off; QTimer itself would fire on each pass of the loop.
  if (!enabled || intervalMs == 0) {
    timer.stop();
    return;
  }
  // QTimer takes an int, so 3000000000 ms is cut to 2147483647. Starting a running timer restarts
  // its interval.
  timer.start(static_cast<int>(std::min<uint32_t>(intervalMs, INT_MAX)));
}

bool TQtModuleMainThread::TimerEnabled(int id) const {
  if (id < 0 || id >= static_cast<int>(FSlots.size()) || !FSlots[static_cast<size_t>(id)].Timer) return false;
  return FSlots[static_cast<size_t>(id)].Timer->isActive();
}

}  // namespace program
