/*
 * Puts the module's main-thread operations on top of a platform main loop, mostly by passing calls
 * straight on. Each module timer gets its own loop timer at construction, and the enum value
 * indexes both the loop's ids and the handlers.
 */
#include "receiver/datamodule/main_thread.h"

#include "platform/main_loop.h"

namespace receiver {

TLoopMainThread::TLoopMainThread(platform::MainLoop& loop) : FLoop(loop) {
  for (int i = 0; i < kModuleTimerCount; ++i)
    FTimerIds[i] = FLoop.AddTimer([this, i] {
      // Looked up at each firing, so a handler can be set or replaced later; without one the timer
      // does nothing.
      if (FTimerHandlers[i]) FTimerHandlers[i]();
    });
}

void TLoopMainThread::Post(std::function<void()> task) { FLoop.Post(std::move(task)); }

bool TLoopMainThread::Synchronize(std::function<void()> task) {
  return FLoop.Invoke(std::move(task));
}

void TLoopMainThread::RefuseHandOvers() { FLoop.RefuseInvokes(); }

bool TLoopMainThread::ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  return FLoop.RunUntil(done, timeoutMs);
}

void TLoopMainThread::Wake() { FLoop.Wake(); }

void TLoopMainThread::SetTimerHandler(TModuleTimer timer, std::function<void()> handler) {
  FTimerHandlers[static_cast<int>(timer)] = std::move(handler);
}

void TLoopMainThread::SetTimer(TModuleTimer timer, uint64_t intervalMs, bool enabled) {
  FLoop.SetTimer(FTimerIds[static_cast<int>(timer)], intervalMs, enabled);
}

bool TLoopMainThread::TimerEnabled(TModuleTimer timer) const {
  return FLoop.TimerEnabled(FTimerIds[static_cast<int>(timer)]);
}

}  // namespace receiver
