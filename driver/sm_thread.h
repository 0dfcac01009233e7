// TSMThread: the driver's state-machine thread. It owns every manager of the network
// library, so every library notification arrives in its queue; it handles one notification
// per wake-up and between two of them looks at its close event, its poll timer, the output
// test timer, the ACK timer and the ACK event, in that order.
//
// The driver object creates it, and stops and joins it (Stop) before releasing the lists
// the thread works on. The thread ends cleanly on every path: close event, failed wait, or
// an exception escaping a handler (which is logged and does not end it).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

#include "platform/thread_messages.h"
#include "platform/waitable.h"

class TNRX840;

// Due times are relative, in 100-nanosecond units (negative, as the driver writes them).
constexpr int64_t kPollDueTimeIdle = -10'000'000;    // 1 s
constexpr int64_t kPollDueTimePaced = -100'000;      // 10 ms
constexpr int64_t kOutputTestFirstDueTime = -300'000'000;  // 30 s
constexpr int64_t kAckFirstDueTime = -10'000'000;    // 1 s

class TSMThread {
 public:
  using WaitFunction = uint32_t (*)(std::span<platform::Waitable* const> handles,
                                    uint32_t timeoutMs, bool wakeOnQueue);

  // Creates the thread's objects, starts the thread and returns once its message queue
  // exists, so that managers created for it can notify it at once.
  explicit TSMThread(TNRX840* owner);
  ~TSMThread();
  TSMThread(const TSMThread&) = delete;
  TSMThread& operator=(const TSMThread&) = delete;

  // Sets CloseEvent and joins the thread; nothing when it has already been joined.
  void Stop();
  platform::ThreadId ThreadID() const { return threadId_; }
  // True once the thread has left its loop.
  bool Finished() const { return ClosedEvent.IsSet(); }

  // The output test timer's next delay (set by the link test message).
  void SetOutputTestDueTime(int64_t due100ns) { OutputTestDueTime.store(due100ns); }
  // Arms the ACK timer with the ACK due time (the reporting step sets it from WaitForACK).
  void ArmAckTimer(int64_t due100ns);
  // An ACK or NAK byte arrived on another thread: wake the thread's ACK handling.
  void SignalAck() { AckEvent.Set(); }
  // True on the thread itself.
  bool IsCurrentThread() const { return platform::CurrentThreadId() == threadId_; }
  // An answer is handled now instead of on the thread's next wake-up: the ACK event reset.
  // The ACK timer is left as it is: the next send sets it later (which wakes nobody), and
  // when it ends with no answer awaited the ACK handling finds nothing to do.
  void EndAckWait() { AckEvent.Reset(); }

  // Paced dispatch: after every wake-up the thread sleeps 10 ms and re-arms its poll timer
  // at 10 ms while messages wait, which bounds it near a hundred notifications a second.
  // Off by default; the dispatch benchmark switches it on to compare with the plain loop.
  static void SetPacedDispatch(bool on);
  // The wait the loop uses (tests put a failing one in to check that the thread still ends
  // cleanly); null restores the platform's.
  static void SetWaitFunction(WaitFunction wait);

  int64_t FDueTime = kPollDueTimeIdle;
  platform::WaitableTimer WaitEvent{true};
  platform::WaitableTimer OutputTestMessageEvent{true};
  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};
  platform::WaitableTimer AckTimer{false};
  platform::Event AckEvent{true, false};
  std::atomic<int64_t> OutputTestDueTime{kOutputTestFirstDueTime};
  std::atomic<int64_t> AckDueTime{kAckFirstDueTime};

 private:
  void Execute();
  // Handles the next posted message and, right after it, up to `moreMessages` of those
  // waiting behind it (see sm_thread.cpp); the count handled.
  uint32_t HandlePostedMessage(uint32_t moreMessages);
  // The most messages one run takes (the loop asks for fewer).
  static constexpr size_t kMaxRun = 32;
  void HandleOutputTestTimer();
  void HandleAckTimer();
  template <class F>
  void Guard(const char* step, F&& work);

  TNRX840* fOwner;
  platform::ThreadMessage FMsg;
  platform::Event ready_{true, false};
  platform::ThreadId threadId_ = 0;
  std::thread thread_;
};
