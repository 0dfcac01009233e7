// What the data module needs of the program's main thread, behind a small interface: the
// program without windows implements it on the platform's main loop (TLoopMainThread),
// the window build on Qt's event loop.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {
class MainLoop;
}

namespace receiver {

// The data module's three timers.
enum class TModuleTimer { AutomaticEventsBackup = 0, SessionTimeOut = 1, FTPSessionExpired = 2 };
inline constexpr int kModuleTimerCount = 3;

class TMainThread {
 public:
  virtual ~TMainThread() = default;
  // Appends a task for the main thread (any thread).
  virtual void Post(std::function<void()> task) = 0;
  // The synchronised hand-over: runs the task in the main thread and waits until it has
  // run; its exception reaches the caller. In the main thread itself it runs at once.
  // False, without running it, once hand-overs are refused.
  virtual bool Synchronize(std::function<void()> task) = 0;
  // From now on hand-overs are refused; a worker already waiting returns false.
  virtual void RefuseHandOvers() = 0;
  // In the main thread: keeps running the main thread's tasks until done() answers true
  // (looked at after each wake-up) or the time-out passes; true when done.
  virtual bool ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) = 0;
  // Wakes ProcessUntil to look at its condition again (any thread).
  virtual void Wake() = 0;
  // The module's timers (main thread): the handler, and (re)start with an interval or stop.
  virtual void SetTimerHandler(TModuleTimer timer, std::function<void()> handler) = 0;
  // The interval is a 64-bit count of milliseconds (days of any count).
  virtual void SetTimer(TModuleTimer timer, uint64_t intervalMs, bool enabled) = 0;
  virtual bool TimerEnabled(TModuleTimer timer) const = 0;
};

// The main thread of the program without windows: the platform's main loop of the thread
// that runs it.
class TLoopMainThread : public TMainThread {
 public:
  explicit TLoopMainThread(platform::MainLoop& loop);
  void Post(std::function<void()> task) override;
  bool Synchronize(std::function<void()> task) override;
  void RefuseHandOvers() override;
  bool ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) override;
  void Wake() override;
  void SetTimerHandler(TModuleTimer timer, std::function<void()> handler) override;
  void SetTimer(TModuleTimer timer, uint64_t intervalMs, bool enabled) override;
  bool TimerEnabled(TModuleTimer timer) const override;

 private:
  platform::MainLoop& FLoop;
  int FTimerIds[kModuleTimerCount];
  std::function<void()> FTimerHandlers[kModuleTimerCount];
};

}  // namespace receiver
