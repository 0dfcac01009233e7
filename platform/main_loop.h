// The main thread's loop for a program without windows: tasks posted from any thread,
// synchronous hand-overs (a worker runs a task in the main thread and waits for it), a few
// interval timers, and SIGINT/SIGTERM read through a signalfd. A thread that waits here
// costs nothing: it sleeps in poll() until a task, a signal or the next timer is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class MainLoop {
 public:
  // The calling thread becomes the loop's thread.
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Blocks SIGINT and SIGTERM for the calling thread. Called first in main, before any
  // thread starts, so that every thread inherits the blocked set and only the signalfd of
  // WatchStopSignals sees them.
  static void BlockStopSignals();
  // From now on SIGINT and SIGTERM end Run (they must be blocked, see above). False when
  // the signalfd cannot be opened.
  bool WatchStopSignals();

  // Runs tasks and timers until Quit or a stop signal; answers the signal number, or 0.
  int Run();
  // Runs tasks and timers until done() answers true (looked at after every wake-up) or
  // the time-out passes; true when done. May be called inside a task (a nested loop).
  // A stop signal that arrives meanwhile is kept for Run.
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Ends Run after the current task (any thread).
  void Quit();
  // Wakes the loop so that RunUntil looks at its condition again (any thread).
  void Wake();

  // Appends a task (any thread). Tasks run one at a time in the order posted; an exception
  // a posted task raises is written to standard error and the loop goes on.
  void Post(std::function<void()> task);
  // Runs the task in the loop's thread and waits until it has run; an exception it raises
  // reaches the caller. Called in the loop's thread, runs the task at once. False, without
  // running it, when hand-overs are refused (also for a caller already waiting).
  bool Invoke(std::function<void()> task);
  // Refuses hand-overs from now on: waiting callers return false, and so do new ones.
  void RefuseInvokes();
  bool InvokesRefused() const;

  // Interval timers of the loop's thread: Add gives an id; Set (re)starts it with the
  // interval, or stops it.
  int AddTimer(std::function<void()> onTimer);
  // The interval in 64 bits (capped at about a century).
  void SetTimer(int id, uint64_t intervalMs, bool enabled);
  bool TimerEnabled(int id) const;

  bool IsLoopThread() const { return std::this_thread::get_id() == owner_; }

 private:
  struct Invocation;
  struct Timer {
    std::function<void()> onTimer;
    std::chrono::milliseconds interval{0};
    std::chrono::steady_clock::time_point due{};
    bool enabled = false;
  };
  struct Item {
    std::function<void()> task;
    std::shared_ptr<Invocation> invocation;  // set for a hand-over
  };

  // One wait and whatever is due after it; waitMs -1 waits for the next event.
  void Pass(int waitMs);
  bool RunOneTask();
  void RunDueTimers();
  int MillisecondsToNextTimer() const;
  void DrainWakeFd();

  const std::thread::id owner_;
  int wakeFd_ = -1;
  int signalFd_ = -1;
  int stopSignal_ = 0;
  bool quit_ = false;
  mutable std::mutex mutex_;  // guards items_, refused_ and quitRequested_
  std::deque<Item> items_;
  bool refused_ = false;
  bool quitRequested_ = false;
  std::vector<Timer> timers_;  // loop thread only
};

}  // namespace platform
