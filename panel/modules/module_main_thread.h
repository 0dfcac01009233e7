// The program's main thread as the modules see it: LAN discovery, the camera modules' workers
// and the locating adapter hand their work to it. The program registers one over the loop
// it runs (SetModuleMainThread): the platform's main loop without windows
// (TLoopModuleMainThread), Qt's event loop with them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class MainLoop;
}

namespace panel {

class IModuleMainThread {
 public:
  virtual ~IModuleMainThread() = default;
  // Appends a task for the main thread (any thread); tasks run in the order posted.
  virtual void Post(std::function<void()> task) = 0;
  // Runs the task in the main thread and waits until it has run; its exception reaches the
  // caller. In the main thread itself it runs at once. False, without running it, once
  // hand-overs are refused (the program is ending).
  virtual bool Invoke(std::function<void()> task) = 0;
  // In the main thread: runs its tasks and timers until done() answers true (looked at
  // after every wake-up) or the time-out passes; true when done.
  virtual bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) = 0;
  // Wakes RunUntil to look at its condition again (any thread).
  virtual void Wake() = 0;
  virtual bool IsMainThread() const = 0;

  // Interval timers of the main thread (used there only): AddTimer gives an id that stays
  // valid until RemoveTimer; SetTimer (re)starts it with the interval, or stops it. A
  // removed timer never fires again, even when it was due.
  virtual int AddTimer(std::function<void()> onTimer) = 0;
  virtual void RemoveTimer(int id) = 0;
  virtual void SetTimer(int id, uint32_t intervalMs, bool enabled) = 0;
  virtual bool TimerEnabled(int id) const = 0;
};

// The registered main thread, or nullptr before the program (or a test) registers one.
IModuleMainThread* ModuleMainThread();
// Registers the main thread (nullptr: none). The caller keeps it alive while registered.
void SetModuleMainThread(IModuleMainThread* mainThread);

// Registers a main thread for the life of this object (the program's main block, a test).
class TModuleMainThreadRegistration {
 public:
  explicit TModuleMainThreadRegistration(IModuleMainThread& mainThread) { SetModuleMainThread(&mainThread); }
  ~TModuleMainThreadRegistration() { SetModuleMainThread(nullptr); }
  TModuleMainThreadRegistration(const TModuleMainThreadRegistration&) = delete;
  TModuleMainThreadRegistration& operator=(const TModuleMainThreadRegistration&) = delete;
};

// A timer of the main thread owned by an object: added on construction, removed with it.
class TModuleTimer {
 public:
  TModuleTimer(IModuleMainThread& mainThread, std::function<void()> onTimer);
  ~TModuleTimer();
  TModuleTimer(const TModuleTimer&) = delete;
  TModuleTimer& operator=(const TModuleTimer&) = delete;

  void Start(uint32_t intervalMs) { FMainThread.SetTimer(FId, intervalMs, true); }
  void Stop() { FMainThread.SetTimer(FId, 0, false); }
  bool Enabled() const { return FMainThread.TimerEnabled(FId); }

 private:
  IModuleMainThread& FMainThread;
  int FId;
};

// The main thread of the program without windows: the platform's main loop.
class TLoopModuleMainThread : public IModuleMainThread {
 public:
  explicit TLoopModuleMainThread(platform::MainLoop& loop);
  ~TLoopModuleMainThread() override;
  TLoopModuleMainThread(const TLoopModuleMainThread&) = delete;
  TLoopModuleMainThread& operator=(const TLoopModuleMainThread&) = delete;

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
  // The loop cannot forget a timer: a removed one keeps its loop timer, stopped, for the
  // next AddTimer.
  struct TSlot {
    int LoopTimer = -1;
    bool InUse = false;
    std::function<void()> OnTimer;
  };
  platform::MainLoop& FLoop;
  std::vector<TSlot> FSlots;  // main thread only; the id is the index
};

}  // namespace panel
