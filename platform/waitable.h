// Waitable objects (events, waitable timers) and waits on several of them together
// with the calling thread's message queue.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitTimeout = 0x102;  // the result of a wait that timed out
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

class WaitableState;  // shared inner state; the implementation's business

// Base of everything a thread can wait on.
class Waitable {
 public:
  virtual ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  // True when the object is signalled now (for an auto-reset object, this consumes it).
  bool TryAcquire();

  WaitableState& state() const { return *state_; }

 protected:
  Waitable(bool manualReset, bool timer);
  std::unique_ptr<WaitableState> state_;
};

// A manual-reset or auto-reset event.
class Event : public Waitable {
 public:
  Event(bool manualReset, bool initialState);
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits for the event alone; true when signalled, false on time-out.
  bool Wait(uint32_t timeoutMs = kInfinite);
};

// A waitable timer. The due time is relative, in 100-nanosecond units (as a positive
// number; a negative one, the Windows form of a relative time, means the same); a period
// above 0 re-arms the timer every periodMs milliseconds after it fires. Firings keep to
// the period: each due time is the previous one plus the period, and firings that nobody
// took meanwhile merge into one signal. Setting the timer clears its signal.
// An auto-reset timer is consumed by the wait that it releases; a manual-reset one stays
// signalled until it is set again or cancelled.
// A timer needs no thread of its own: a waiting thread sleeps until the earliest due time
// of the timers it waits on.
class WaitableTimer : public Waitable {
 public:
  explicit WaitableTimer(bool manualReset = false);
  ~WaitableTimer() override;
  bool Set(int64_t relativeDue100ns, uint32_t periodMs = 0);
  void Cancel();
  bool Wait(uint32_t timeoutMs = kInfinite);
};

// Waits until one of `handles` is signalled, or (when wakeOnQueue) the calling thread's
// queue holds a message, or the time-out passes.
// Returns the index of the first signalled handle in the order given (handles are always
// looked at before the queue), handles.size() when a message waits in the queue,
// kWaitTimeout on time-out.
// Unlike the Windows call this wait is level-triggered for the queue: it returns at once
// for as long as the queue holds any message, also one that an earlier wait already
// reported. A loop that takes one message per wake-up therefore needs no poll timer to
// find the rest, and still looks at every handle between two messages.
// With wakeOnQueue the calling thread's queue is created if it has none.
// A null handle gives kWaitFailed, and so does a wait for nothing at all (no handles, no
// queue, no time-out).
uint32_t MsgWaitForMultipleObjects(std::span<Waitable* const> handles, uint32_t timeoutMs,
                                   bool wakeOnQueue);

// The same without the queue.
uint32_t WaitForMultipleObjects(std::span<Waitable* const> handles, uint32_t timeoutMs);

}  // namespace platform
