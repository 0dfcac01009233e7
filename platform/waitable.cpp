#include "platform/waitable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/thread_context.h"

namespace platform {

using Clock = std::chrono::steady_clock;

// The signal of one object, and for a timer its schedule. A waiting thread registers its
// context here for the length of the wait and is notified of every change; it then looks
// at its handles again.
class WaitableState {
 public:
  WaitableState(bool manualReset, bool timer) : manualReset_(manualReset), timer_(timer) {}

  // Takes the signal if there is one (keeps it for a manual-reset object). Lowers
  // `wakeAt` to the timer's next due time when it is earlier.
  bool Acquire(Clock::time_point now, Clock::time_point& wakeAt) {
    // An event that is not signalled, and a timer that is not signalled and not due by
    // `now`, are seen so without the lock (a busy thread looks at its timers at every wait).
    // A waiter that reads them stale has registered before (a Set, or an Arm for a sooner
    // time, under the lock then notifies it) or looks again under a lock later; a due time
    // read stale and sooner only wakes it early to look again.
    if (!signalled_.load(std::memory_order_acquire)) {
      if (!timer_ || !armed_.load(std::memory_order_acquire)) return false;
      const Clock::time_point due{Clock::duration{dueTicks_.load(std::memory_order_acquire)}};
      if (now < due) {
        wakeAt = std::min(wakeAt, due);
        return false;
      }
    }
    std::lock_guard lock(mutex_);
    Fire(now);
    if (signalled_.load(std::memory_order_relaxed)) {
      if (!manualReset_) signalled_.store(false, std::memory_order_relaxed);
      return true;
    }
    if (armed_.load(std::memory_order_relaxed)) wakeAt = std::min(wakeAt, due_);
    return false;
  }

  void Set() {
    std::lock_guard lock(mutex_);
    signalled_.store(true, std::memory_order_release);
    NotifyWaiters();
  }

  void Reset() {
    std::lock_guard lock(mutex_);
    signalled_.store(false, std::memory_order_release);
  }

  bool IsSet() {
    // An event's signal changes only by Set and Reset: one load says it. A timer's may be
    // due by now and is fired under the lock first.
    if (!timer_) return signalled_.load(std::memory_order_acquire);
    std::lock_guard lock(mutex_);
    Fire(Clock::now());
    return signalled_.load(std::memory_order_relaxed);
  }

  void Arm(Clock::duration dueIn, Clock::duration period) {
    std::lock_guard lock(mutex_);
    signalled_.store(false, std::memory_order_release);
    const Clock::time_point due = Clock::now() + dueIn;
    // A waiter wakes by the earliest due time it saw, at the latest, and then sees this
    // one: only a sooner one needs it woken.
    const bool sooner = !armed_.load(std::memory_order_relaxed) || due < due_;
    SetDue(due);
    armed_.store(true, std::memory_order_release);
    period_ = period;
    if (sooner) NotifyWaiters();
  }

  void Disarm() {
    // A timer neither armed nor signalled has nothing to change (its owner cancels it at
    // every turn of a busy loop).
    if (!armed_.load(std::memory_order_acquire) && !signalled_.load(std::memory_order_acquire))
      return;
    std::lock_guard lock(mutex_);
    armed_.store(false, std::memory_order_release);
    signalled_.store(false, std::memory_order_release);
  }

  void AddWaiter(ThreadContext* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
  }

  void RemoveWaiter(ThreadContext* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), waiter));
  }

 private:
  // A timer whose due time has come becomes signalled and moves on by whole periods, so
  // that the schedule never drifts; periods nobody waited for merge into one signal.
  void Fire(Clock::time_point now) {
    if (!armed_.load(std::memory_order_relaxed) || now < due_) return;
    signalled_.store(true, std::memory_order_release);
    if (period_ > Clock::duration::zero())
      SetDue(due_ + ((now - due_) / period_ + 1) * period_);
    else
      armed_.store(false, std::memory_order_release);
  }

  // The due time, also as ticks for a look without the lock.
  void SetDue(Clock::time_point due) {
    due_ = due;
    dueTicks_.store(due.time_since_epoch().count(), std::memory_order_release);
  }

  void NotifyWaiters() {
    for (ThreadContext* waiter : waiters_) waiter->Notify();
  }

  std::mutex mutex_;  // guards everything below; an event's signal is also read without it
  const bool manualReset_;
  const bool timer_;  // a timer fires by its schedule, so its signal is read under the lock
  std::atomic<bool> signalled_{false};
  // Written under the lock; read without it by Acquire and Disarm.
  std::atomic<bool> armed_{false};
  Clock::time_point due_{};
  std::atomic<Clock::rep> dueTicks_{0};
  Clock::duration period_{};
  std::vector<ThreadContext*> waiters_;
};

Waitable::Waitable(bool manualReset, bool timer)
    : state_(std::make_unique<WaitableState>(manualReset, timer)) {}
Waitable::~Waitable() = default;

bool Waitable::TryAcquire() {
  Clock::time_point ignored = Clock::time_point::max();
  return state_->Acquire(Clock::now(), ignored);
}

Event::Event(bool manualReset, bool initialState) : Waitable(manualReset, false) {
  if (initialState) state_->Set();
}
void Event::Set() { state_->Set(); }
void Event::Reset() { state_->Reset(); }
bool Event::IsSet() const { return state_->IsSet(); }

bool Event::Wait(uint32_t timeoutMs) {
  Waitable* self = this;
  return WaitForMultipleObjects({&self, 1}, timeoutMs) == 0;
}

WaitableTimer::WaitableTimer(bool manualReset) : Waitable(manualReset, true) {}
WaitableTimer::~WaitableTimer() = default;

bool WaitableTimer::Set(int64_t relativeDue100ns, uint32_t periodMs) {
  // Both signs mean a relative time; the magnitude is clamped so that it cannot overflow.
  constexpr int64_t kMax100ns = std::numeric_limits<int64_t>::max() / 200;
  int64_t ticks = relativeDue100ns < 0 ? -std::max(relativeDue100ns, -kMax100ns)
                                       : std::min(relativeDue100ns, kMax100ns);
  state_->Arm(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ticks * 100)),
              std::chrono::milliseconds(periodMs));
  return true;
}

void WaitableTimer::Cancel() { state_->Disarm(); }

bool WaitableTimer::Wait(uint32_t timeoutMs) {
  Waitable* self = this;
  return WaitForMultipleObjects({&self, 1}, timeoutMs) == 0;
}

namespace {

// Registers the waiting thread with every handle for the length of one wait.
class WaitRegistration {
 public:
  WaitRegistration(std::span<Waitable* const> handles, ThreadContext& waiter)
      : handles_(handles), waiter_(waiter) {
    for (Waitable* handle : handles_) handle->state().AddWaiter(&waiter_);
  }
  ~WaitRegistration() {
    for (Waitable* handle : handles_) handle->state().RemoveWaiter(&waiter_);
  }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  std::span<Waitable* const> handles_;
  ThreadContext& waiter_;
};

uint32_t Wait(std::span<Waitable* const> handles, uint32_t timeoutMs, bool wakeOnQueue) {
  if (std::find(handles.begin(), handles.end(), nullptr) != handles.end()) return kWaitFailed;
  if (handles.empty() && !wakeOnQueue && timeoutMs == kInfinite) return kWaitFailed;
  if (wakeOnQueue) EnsureMessageQueue();

  ThreadContext& self = CurrentThreadContext();
  const bool infinite = timeoutMs == kInfinite;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      infinite ? Clock::time_point::max() : start + std::chrono::milliseconds(timeoutMs);

  // A first look before registering: a thread that is kept busy (a loop taking message
  // after message) finds a handle or a message ready, and its wait then costs neither a
  // registration with every handle nor a sleep. The order is the same as below.
  {
    Clock::time_point unused = deadline;
    for (size_t i = 0; i < handles.size(); ++i)
      if (handles[i]->state().Acquire(start, unused)) return static_cast<uint32_t>(i);
    if (wakeOnQueue && self.queued.load(std::memory_order_acquire) > 0)
      return static_cast<uint32_t>(handles.size());
  }

  // The thread may sleep from here on: the receivers of the posts whose wake-ups it holds
  // are woken first, so that a request it posted is taken even when it now waits for the
  // answer (nothing it does while it waits posts again).
  if (timeoutMs != 0) ReleaseHeldWakes();

  WaitRegistration registration(handles, self);

  for (;;) {
    const Clock::time_point now = Clock::now();
    Clock::time_point wakeAt = deadline;
    for (size_t i = 0; i < handles.size(); ++i)
      if (handles[i]->state().Acquire(now, wakeAt)) return static_cast<uint32_t>(i);

    std::unique_lock lock(self.mutex);
    if (wakeOnQueue && !self.queue.empty()) return static_cast<uint32_t>(handles.size());
    if (now >= deadline) return kWaitTimeout;
    // A handle that changed since it was looked at has set `notified` already: no lost
    // wake-up, as the registration came before the look.
    if (!self.notified) {
      if (wakeAt == Clock::time_point::max())
        self.wake.wait(lock);
      else
        self.wake.wait_until(lock, wakeAt);
    }
    self.notified = false;
  }
}

}  // namespace

uint32_t MsgWaitForMultipleObjects(std::span<Waitable* const> handles, uint32_t timeoutMs,
                                   bool wakeOnQueue) {
  return Wait(handles, timeoutMs, wakeOnQueue);
}

uint32_t WaitForMultipleObjects(std::span<Waitable* const> handles, uint32_t timeoutMs) {
  return Wait(handles, timeoutMs, false);
}

}  // namespace platform
