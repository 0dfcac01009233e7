/*
 * Keeps the process-wide pointer to the modules' main thread and adapts platform::MainLoop to that
 * interface. Tasks, waits and wake-ups pass straight to the loop. Timers go through a table of
 * slots, so callers hold a slot index and never the loop's own timer number.
 */
#include "panel/modules/module_main_thread.h"

#include <atomic>

#include "platform/main_loop.h"

namespace panel {

namespace {

// Atomic because tasks may be posted from any thread, which first has to fetch this pointer. It
// protects the pointer only, not the life of the object behind it.
std::atomic<IModuleMainThread*> gModuleMainThread{nullptr};

}  // namespace

IModuleMainThread* ModuleMainThread() { return gModuleMainThread.load(); }

void SetModuleMainThread(IModuleMainThread* mainThread) { gModuleMainThread.store(mainThread); }

// ---- TModuleTimer ----------------------------------------------------------------------------

TModuleTimer::TModuleTimer(IModuleMainThread& mainThread, std::function<void()> onTimer)
    : FMainThread(mainThread), FId(mainThread.AddTimer(std::move(onTimer))) {}

// Uses the stored reference, so the main thread object must outlive its TModuleTimer objects.
TModuleTimer::~TModuleTimer() { FMainThread.RemoveTimer(FId); }

// ---- TLoopModuleMainThread -------------------------------------------------------------------

TLoopModuleMainThread::TLoopModuleMainThread(platform::MainLoop& loop) : FLoop(loop) {}

TLoopModuleMainThread::~TLoopModuleMainThread() {
  // The loop keeps its timers: none of them may reach this object any more.
  for (TSlot& slot : FSlots) FLoop.SetTimer(slot.LoopTimer, 0, false);
}

void TLoopModuleMainThread::Post(std::function<void()> task) { FLoop.Post(std::move(task)); }

bool TLoopModuleMainThread::Invoke(std::function<void()> task) { return FLoop.Invoke(std::move(task)); }

bool TLoopModuleMainThread::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  return FLoop.RunUntil(done, timeoutMs);
}

void TLoopModuleMainThread::Wake() { FLoop.Wake(); }

bool TLoopModuleMainThread::IsMainThread() const { return FLoop.IsLoopThread(); }

// Reuses the first free slot: with slots 0 to 2 and 1 removed, the next id is 1, on the same loop
// timer, which RemoveTimer left stopped.
int TLoopModuleMainThread::AddTimer(std::function<void()> onTimer) {
  for (size_t i = 0; i < FSlots.size(); ++i) {
    if (FSlots[i].InUse) continue;
    FSlots[i].InUse = true;
    FSlots[i].OnTimer = std::move(onTimer);
    return static_cast<int>(i);
  }
  const int id = static_cast<int>(FSlots.size());
  TSlot slot;
  slot.InUse = true;
  slot.OnTimer = std::move(onTimer);
  // Captures the index, not the slot's address, which push_back may invalidate.
  slot.LoopTimer = FLoop.AddTimer([this, id] {
    // A copy: the handler may add timers (moving the slots) or remove its own.
    const std::function<void()> onTimer = FSlots[static_cast<size_t>(id)].OnTimer;
    // A removed slot has an empty handler, so a late tick does nothing.
    if (onTimer) onTimer();
  });
  FSlots.push_back(std::move(slot));
  return id;
}

void TLoopModuleMainThread::RemoveTimer(int id) {
  if (id < 0 || id >= static_cast<int>(FSlots.size())) return;
  TSlot& slot = FSlots[static_cast<size_t>(id)];
  FLoop.SetTimer(slot.LoopTimer, 0, false);
  slot.InUse = false;
  slot.OnTimer = nullptr;
}

void TLoopModuleMainThread::SetTimer(int id, uint32_t intervalMs, bool enabled) {
  // The InUse test keeps a removed id from restarting its loop timer.
  if (id < 0 || id >= static_cast<int>(FSlots.size()) || !FSlots[static_cast<size_t>(id)].InUse) return;
  FLoop.SetTimer(FSlots[static_cast<size_t>(id)].LoopTimer, intervalMs, enabled);
}

bool TLoopModuleMainThread::TimerEnabled(int id) const {
  if (id < 0 || id >= static_cast<int>(FSlots.size())) return false;
  return FLoop.TimerEnabled(FSlots[static_cast<size_t>(id)].LoopTimer);
}

}  // namespace panel
