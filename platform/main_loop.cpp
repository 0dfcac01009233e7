/*
 * Runs queued tasks, interval timers and stop signals in one thread that sleeps in poll(). Other
 * threads append to items_ under mutex_ and then write to an eventfd, which ends the sleep. Run
 * and RunUntil repeat Pass, which runs at most one queued task and then the due timers, so their
 * end conditions are looked at between tasks. A hand-over also carries a shared Invocation, on
 * which its caller sleeps until the loop has run the task or RefuseInvokes has dropped it.
 */
#include "platform/main_loop.h"

#include "platform/thread_messages.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>

namespace platform {

// Shared by the waiting caller and the queued item. The outcome (refused or error) is written
// under mutex together with done, so a caller that sees done also sees the outcome.
struct MainLoop::Invocation {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool refused = false;
  std::exception_ptr error;
};

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void ReportTaskException(const char* what) {
  std::fprintf(stderr, "main loop: a task raised an exception: %s\n", what);
}

}  // namespace

MainLoop::MainLoop() : owner_(std::this_thread::get_id()) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MainLoop::~MainLoop() {
  RefuseInvokes();
  if (signalFd_ >= 0) ::close(signalFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MainLoop::BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool MainLoop::WatchStopSignals() {
  if (signalFd_ >= 0) return true;
  const sigset_t set = StopSignals();
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return signalFd_ >= 0;
}

int MainLoop::Run() {
  quit_ = false;
  while (!quit_ && stopSignal_ == 0) {
    {
      std::lock_guard lock(mutex_);
      // The request stays set until Run takes it: a Quit before Run ends that Run before its first
      // pass, and one during a nested RunUntil is left for the outer Run.
      if (quitRequested_) {
        quitRequested_ = false;
        break;
      }
    }
    Pass(-1);
  }
  return stopSignal_;
}

bool MainLoop::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Rounded up: with 0.4 ms left poll waits 1 ms, where 0 would make the loop spin until the
    // deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    Pass(static_cast<int>(std::min<int64_t>(left, INT_MAX)));
  }
  return true;
}

void MainLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quitRequested_ = true;
  }
  Wake();
}

void MainLoop::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void MainLoop::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(task), nullptr});
  }
  Wake();
}

bool MainLoop::Invoke(std::function<void()> task) {
  if (IsLoopThread()) {
    // The loop's thread cannot wait for itself, so the task skips the queue and runs ahead of
    // tasks posted earlier.
    if (InvokesRefused()) return false;
    task();
    return true;
  }
  auto invocation = std::make_shared<Invocation>();
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock as the append: an item is either refused here or already queued
    // when RefuseInvokes sweeps, so no caller is left waiting.
    if (refused_) return false;
    items_.push_back(Item{std::move(task), invocation});
  }
  Wake();
  ReleaseHeldWakes();  // the calling thread sleeps until the loop has run the task
  std::unique_lock lock(invocation->mutex);
  invocation->finished.wait(lock, [&] { return invocation->done; });
  if (invocation->refused) return false;
  if (invocation->error) std::rethrow_exception(invocation->error);
  return true;
}

void MainLoop::RefuseInvokes() {
  // Hand-overs are moved out first and answered after mutex_ is released, so the two locks are
  // never nested here. Posted tasks keep their place in the queue.
  std::deque<Item> dropped;
  {
    std::lock_guard lock(mutex_);
    refused_ = true;
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->invocation) {
        dropped.push_back(std::move(*it));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Item& item : dropped) {
    std::lock_guard lock(item.invocation->mutex);
    item.invocation->refused = true;
    item.invocation->done = true;
    item.invocation->finished.notify_all();
  }
}

bool MainLoop::InvokesRefused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

int MainLoop::AddTimer(std::function<void()> onTimer) {
  timers_.push_back(Timer{std::move(onTimer)});
  return static_cast<int>(timers_.size()) - 1;
}

void MainLoop::SetTimer(int id, uint64_t intervalMs, bool enabled) {
  if (id < 0 || id >= static_cast<int>(timers_.size())) return;
  Timer& timer = timers_[static_cast<size_t>(id)];
  // The steady clock's time points hold some 292 years in nanoseconds.
  constexpr uint64_t kMaxIntervalMs = 100ull * 366 * 86'400'000;
  timer.interval = std::chrono::milliseconds(static_cast<int64_t>(std::min(intervalMs, kMaxIntervalMs)));
  // An interval of 0 stops the timer whatever enabled says; it would otherwise be due on every
  // pass.
  timer.enabled = enabled && intervalMs > 0;
  timer.due = std::chrono::steady_clock::now() + timer.interval;
}

bool MainLoop::TimerEnabled(int id) const {
  return id >= 0 && id < static_cast<int>(timers_.size()) && timers_[static_cast<size_t>(id)].enabled;
}

int MainLoop::MillisecondsToNextTimer() const {
  int64_t best = -1;
  const auto now = std::chrono::steady_clock::now();
  for (const Timer& timer : timers_) {
    if (!timer.enabled) continue;
    const int64_t left =
        std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count());
    // Timers due in 250 and 40 ms give 40, an overdue one gives 0, and with none enabled the
    // result stays -1, which poll takes as no limit.
    if (best < 0 || left < best) best = left;
  }
  return best < 0 ? -1 : static_cast<int>(std::min<int64_t>(best, INT_MAX));
}

void MainLoop::DrainWakeFd() {
  uint64_t count = 0;
  // A read returns the whole count and resets it, so many wakes merge into one; the next read
  // fails at once because the descriptor is non-blocking.
  while (wakeFd_ >= 0 && ::read(wakeFd_, &count, sizeof count) > 0) {
  }
}

void MainLoop::Pass(int waitMs) {
  // Tasks already queued run before the loop sleeps again.
  if (RunOneTask()) {
    RunDueTimers();
    return;
  }
  int timeout = MillisecondsToNextTimer();
  // The shorter wait wins: waitMs 500 with a timer due in 40 ms gives 40, with no timer 500;
  // waitMs -1 leaves the timer's value.
  if (waitMs >= 0 && (timeout < 0 || waitMs < timeout)) timeout = waitMs;
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
  const nfds_t count = signalFd_ >= 0 ? 2 : 1;
  if (timeout != 0) ReleaseHeldWakes();  // the loop may sleep
  const int ready = ::poll(fds, count, timeout);
  if (ready > 0) {
    if (fds[0].revents & POLLIN) DrainWakeFd();
    if (count == 2 && (fds[1].revents & POLLIN)) {
      signalfd_siginfo info{};
      // Reads until nothing is pending; the first signal number is the one Run answers.
      while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (stopSignal_ == 0) stopSignal_ = static_cast<int>(info.ssi_signo);
    }
  }
  RunOneTask();
  RunDueTimers();
}

bool MainLoop::RunOneTask() {
  Item item;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return false;
    // Taken out under the lock but run without it, so that a task may itself post, call Quit or
    // run a nested loop.
    item = std::move(items_.front());
    items_.pop_front();
  }
  if (!item.invocation) {
    try {
      item.task();
    } catch (const std::exception& e) {
      ReportTaskException(e.what());
    } catch (...) {
      ReportTaskException("unknown");
    }
    return true;
  }
  std::exception_ptr error;
  try {
    item.task();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard lock(item.invocation->mutex);
  item.invocation->error = error;
  item.invocation->done = true;
  item.invocation->finished.notify_all();
  return true;
}

void MainLoop::RunDueTimers() {
  const auto now = std::chrono::steady_clock::now();
  // Indexed, with the size read each round, because a handler that adds timers can move the
  // vector's storage; the reference is not used after the call.
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& timer = timers_[i];
    if (!timer.enabled || timer.due > now) continue;
    // Set before the handler runs, so a SetTimer inside it has the last word. Missed ticks are
    // dropped: an interval of 100 due at 1000 but reached at 1350 fires once, then at 1450.
    timer.due = now + timer.interval;
    // A copy: the handler may add or set timers.
    const std::function<void()> onTimer = timer.onTimer;
    try {
      if (onTimer) onTimer();
    } catch (const std::exception& e) {
      ReportTaskException(e.what());
    } catch (...) {
      ReportTaskException("unknown");
    }
  }
}

}  // namespace platform
