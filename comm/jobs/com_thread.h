// The base of every thread of the communication engine and the wait loop they all follow.
// A communication thread is created without running; its creator starts it after
// registering it, reports to one owner thread by posted thread messages, and is closed
// and joined by its creator (none frees itself). The threads run at the normal priority:
// raising it needs CAP_SYS_NICE, which the program does not ask for.
#pragma once

#include "platform/critical_section.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace comm {

class TComThread {
 public:
  explicit TComThread(uint32_t aOwnerThreadID);
  // Closes and joins the thread when its owner has not. A subclass whose Execute uses its
  // own members closes the thread in its own destructor, before they go.
  virtual ~TComThread();
  TComThread(const TComThread&) = delete;
  TComThread& operator=(const TComThread&) = delete;

  // Runs Execute on a new thread; returns once the thread's message queue exists, so
  // posts to ThreadID() are taken from then on. Once only.
  void Start();
  // Sets CloseEvent and joins the thread (at once when it never ran or has ended). From
  // the thread itself it only sets the event.
  void Close();

  // The running thread's id (0 before Start).
  platform::ThreadId ThreadID() const { return threadId_.load(); }
  uint32_t OwnerThreadID() const { return FOwnerThreadID; }
  std::string GetName() const;
  void SetName(const std::string& Value);

  // A message taken while the thread is terminated is not dispatched.
  void Terminate() { terminated_.store(true); }
  bool Terminated() const { return terminated_.load(); }

  platform::CriticalSection CS;  // the thread's lock
  // Manual-reset, created unsignalled: a closer sets CloseEvent; the thread sets
  // ClosedEvent as its last act, whichever way its loop ended.
  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};

  // A line of the engine's debug output, with the thread's name.
  void Log(const std::string& Text) const;

 protected:
  virtual void Execute() = 0;
  // Runs on the new thread once its message queue exists, before Start returns (a thread
  // that must own something made on itself, such as a network-library manager, makes it
  // here).
  virtual void Starting() {}

  const uint32_t FOwnerThreadID;

 private:
  void Run();
  std::string name_;
  std::thread thread_;
  std::atomic<platform::ThreadId> threadId_{0};
  std::atomic<bool> terminated_{false};
};

// A communication thread's manager in the network library. The library posts only to open
// queues, so the thread makes it on itself once its queue exists (in Starting), and deletes
// it before it ends.
class TThreadLibraryManager {
 public:
  // Makes the manager with the calling thread as the receiver of its notices; false when the
  // library is gone or refuses.
  bool Create();
  // Deletes the manager made; true when there was none. False when the library refused.
  bool Delete();
  uint32_t ID() const { return id_.load(); }

 private:
  std::atomic<uint32_t> id_{0};
  std::atomic<bool> made_{false};
};

// A notification between the engine's threads: Post is tried up to three times with Pause
// after each failure, then a yield once it went (unless YieldWhenPosted is false: a caller
// that yields in every case itself). True when it was posted.
bool PostWithRetries(const std::function<bool()>& Post, std::chrono::milliseconds Pause, bool YieldWhenPosted = true);

// The wait loop of a communication thread, run from its Execute. Each wake handles one
// thing, looked at in a fixed order: the close event, the thread's other events in the
// order given, the timer, then the message queue. The close event ends the loop (unless
// the thread's close duties say to go on); another
// event runs its handler and is reset (also when the handler fails); the timer runs the
// thread's periodic work and one message; a message wake takes one message. The queue's
// wait is level-triggered, so messages left after one is taken wake the next pass at once:
// a burst is handled one message per pass without waiting, with the events looked at
// between two messages. The thread yields once after each wake, that is after the pass
// that follows a wait that had to block, not after every pass of a burst. The timer fires every second. A failed wait ends the loop and is
// logged; so is an error raised by one handler, after which the loop goes on.
// The loop holds the wake-ups of the threads its passes post to (platform::HeldWakes): the
// messages are queued at once and in order, and each receiver is woken once, before the
// loop waits again (or after kHeldPasses passes of a long run). A handler that waits in
// between wakes them first: every wait of the platform layer that can block does so.
class TComWaitLoop {
 public:
  using WaitFunction = uint32_t (*)(std::span<platform::Waitable* const>, uint32_t, bool);

  struct Handle {
    platform::Event* Event = nullptr;  // manual-reset; the loop resets it after its handler
    std::function<void()> Handler;
    // In place of Event: an auto-reset timer, consumed by the wake it releases.
    platform::WaitableTimer* Timer = nullptr;
  };

  explicit TComWaitLoop(TComThread& Thread) : thread_(Thread) {}

  std::vector<Handle> Handles;                                  // after the close event
  std::function<void(const platform::ThreadMessage&)> Dispatch;  // one posted message
  std::function<void()> OnTimer;                                // periodic work of the timer wake
  // The thread's own close duties, before ClosedEvent is set. A thread that in some state
  // only marks itself for ending returns false: the loop then goes on.
  std::function<bool()> OnClose;
  // A message wake re-arms the timer as a timer wake does (the manager); the links leave it.
  bool RearmTimerOnMessage = false;
  // An event is reset before its handler runs, so that a signal the handler raises itself
  // is handled in a later pass (the site links).
  bool ResetEventBeforeHandler = false;
  // Answers true when a timer wake is to skip its periodic work and its message.
  std::function<bool()> SkipTimerWork;
  // A pass that finds no message to take (a timer wake with an empty queue).
  std::function<void()> OnNoMessage;
  // The wait; replaceable so that a test can make it fail.
  WaitFunction Wait = &platform::MsgWaitForMultipleObjects;

  static constexpr int64_t kTimerDue = -10'000'000;  // 1 s, in 100-ns units, relative
  // Passes of one run after which the wake-ups held meanwhile are given anyway, so that a
  // long burst does not keep its receivers idle until it ends.
  static constexpr int kHeldPasses = 32;

  void Run();

 private:
  void TakeOneMessage();
  void Guarded(const char* what, const std::function<void()>& work);
  TComThread& thread_;
  platform::WaitableTimer timer_{false};
};

}  // namespace comm
