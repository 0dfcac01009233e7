// The communication threads' base and wait loop on real threads: one posted message per
// wake with the thread's events looked at between two messages, closing and joining, and
// the ways out that must still set ClosedEvent (a failed wait, an escaping error).
#include "comm/jobs/com_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace comm::com_thread_test {

uint32_t FailingWait(std::span<platform::Waitable* const>, uint32_t, bool) { return platform::kWaitFailed; }

class RecordingThread : public TComThread {
 public:
  explicit RecordingThread(TComWaitLoop::WaitFunction wait = nullptr, bool failAtStart = false)
      : TComThread(platform::CurrentThreadId()), wait_(wait), failAtStart_(failAtStart) {
    SetName("Test thread");
  }
  ~RecordingThread() override { Close(); }

  platform::Event Go{true, false};       // the loop starts once set
  platform::Event Nudge{true, false};    // set by every message, handled between two
  platform::Event LastTaken{true, false};
  platform::Event TenthNudge{true, false};

  std::vector<std::string> Seen() {
    std::lock_guard guard(mutex_);
    return seen_;
  }

 protected:
  void Execute() override {
    Go.Wait();
    if (failAtStart_) throw std::runtime_error("no link");
    TComWaitLoop loop(*this);
    loop.Handles.push_back({&Nudge, [this] {
                              Record("nudge");
                              if (++nudges_ == 10) TenthNudge.Set();
                            }});
    loop.Dispatch = [this](const platform::ThreadMessage& m) {
      Record("m" + std::to_string(m.lParam));
      Nudge.Set();
      if (m.lParam == 10) LastTaken.Set();
      if (m.lParam == 3) throw std::runtime_error("a handler's fault");
    };
    loop.OnClose = [this] {
      Record("close");
      return true;
    };
    if (wait_) loop.Wait = wait_;
    loop.Run();
  }

 private:
  void Record(const std::string& what) {
    std::lock_guard guard(mutex_);
    seen_.push_back(what);
  }
  TComWaitLoop::WaitFunction wait_;
  bool failAtStart_;
  int nudges_ = 0;
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST(ComThread, TenPostedMessagesAreTakenOnePerWakeAndTheThreadClosesAndJoins) {
  RecordingThread thread;
  thread.Start();
  ASSERT_NE(thread.ThreadID(), 0u);
  for (int k = 1; k <= 10; ++k)
    ASSERT_TRUE(platform::PostThreadMessage(thread.ThreadID(), platform::WM_USER + 1, 0, k));
  thread.Go.Set();
  ASSERT_TRUE(thread.LastTaken.Wait(30'000));
  ASSERT_TRUE(thread.TenthNudge.Wait(30'000));
  std::vector<std::string> expected;
  for (int k = 1; k <= 10; ++k) {
    expected.push_back("m" + std::to_string(k));
    expected.push_back("nudge");  // looked at before the next message
  }
  thread.Close();
  expected.push_back("close");
  EXPECT_EQ(thread.Seen(), expected);
  EXPECT_TRUE(thread.ClosedEvent.IsSet());
  EXPECT_FALSE(platform::PostThreadMessage(thread.ThreadID(), platform::WM_USER + 1, 0, 11));
  thread.Close();  // again: nothing left to join
}

TEST(ComThread, AFailedWaitOrAnEscapingErrorEndsTheThreadAndClosingStillReturns) {
  {
    RecordingThread thread(&FailingWait);
    thread.Start();
    thread.Go.Set();
    ASSERT_TRUE(thread.ClosedEvent.Wait(30'000));
    thread.Close();
    EXPECT_TRUE(thread.Seen().empty());  // no close duties: the loop ended on the failure
  }
  {
    RecordingThread thread(nullptr, /*failAtStart=*/true);
    thread.Start();
    thread.Go.Set();
    thread.Close();
    EXPECT_TRUE(thread.ClosedEvent.IsSet());
  }
  {
    RecordingThread never;  // closed without having been started
    never.Close();
    EXPECT_EQ(never.ThreadID(), 0u);
  }
}

// A thread asleep on its queue: its first wait's result and, once woken, how many messages
// it found waiting.
class SleepingReceiver {
 public:
  SleepingReceiver()
      : thread_([this] {
          platform::EnsureMessageQueue();
          id_ = platform::CurrentThreadId();
          ready_.Set();
          woken_ = platform::MsgWaitForMultipleObjects({}, 20'000, true);
          found_ = platform::PendingMessageCount();
          counted_.Set();
          platform::ThreadMessage request;
          while (platform::GetMessage(request)) {
            // A request names its asker's answer event.
            if (request.wParam != 0) reinterpret_cast<platform::Event*>(request.wParam)->Set();
          }
        }) {
    EXPECT_TRUE(ready_.Wait(10'000));
    // Long enough for the thread to be asleep: a post must wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~SleepingReceiver() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }
  platform::ThreadId Id() const { return id_; }
  // Waits until the thread has woken and counted what it found.
  bool Counted() { return counted_.Wait(30'000); }
  uint32_t Woken() const { return woken_; }
  uint32_t Found() const { return found_; }

 private:
  platform::Event ready_{true, false};
  platform::Event counted_{true, false};
  std::atomic<platform::ThreadId> id_{0};
  std::atomic<uint32_t> woken_{platform::kWaitFailed};
  std::atomic<uint32_t> found_{0};
  std::thread thread_;
};

// A loop whose messages each post a notice to the receiver (the last one instead asks it
// and waits for the answer, when asked to).
class RelayingThread : public TComThread {
 public:
  RelayingThread(platform::ThreadId Receiver, int Last, bool AskAtLast)
      : TComThread(platform::CurrentThreadId()), receiver_(Receiver), last_(Last), askAtLast_(AskAtLast) {}
  ~RelayingThread() override { Close(); }

  platform::Event Go{true, false};
  platform::Event Answer{true, false};
  platform::Event LastTaken{true, false};
  std::atomic<bool> answered{false};

 protected:
  void Execute() override {
    Go.Wait();
    TComWaitLoop loop(*this);
    loop.Dispatch = [this](const platform::ThreadMessage& m) {
      if (m.lParam == last_ && askAtLast_) {
        platform::PostThreadMessage(receiver_, platform::WM_USER + 1, reinterpret_cast<uintptr_t>(&Answer), m.lParam);
        answered = Answer.Wait(5'000);
      } else {
        PostWithRetries([&] { return platform::PostThreadMessage(receiver_, platform::WM_USER + 1, 0, m.lParam); },
                        std::chrono::milliseconds(10));
      }
      if (m.lParam == last_) LastTaken.Set();
    };
    loop.Run();
  }

 private:
  const platform::ThreadId receiver_;
  const int last_;
  const bool askAtLast_;
};

// Ten messages waiting are one run of passes: the receiver of their notices is woken once,
// after the run, and finds all ten.
// Starts the thread with messages 1 to Last waiting (one run of passes) and waits until it
// has taken the last.
void RunWithMessagesWaiting(RelayingThread& Thread, int Last) {
  Thread.Start();
  for (int k = 1; k <= Last; ++k)
    ASSERT_TRUE(platform::PostThreadMessage(Thread.ThreadID(), platform::WM_USER + 1, 0, k));
  Thread.Go.Set();
  ASSERT_TRUE(Thread.LastTaken.Wait(30'000));
}

TEST(ComThread, ARunOfPassesWakesTheReceiverOfItsNoticesOnceAtItsEnd) {
  SleepingReceiver receiver;
  RelayingThread thread(receiver.Id(), 10, false);
  ASSERT_NO_FATAL_FAILURE(RunWithMessagesWaiting(thread, 10));
  ASSERT_TRUE(receiver.Counted());
  thread.Close();
  receiver.Stop();
  EXPECT_EQ(receiver.Woken(), 0u);  // its queue, not the time-out
  EXPECT_EQ(receiver.Found(), 10u);
}

// A handler inside a run that posts a request and waits for its answer gets it: the wait
// wakes the receivers the run holds back before it sleeps.
TEST(ComThread, AHandlerThatAsksAnotherThreadInsideARunGetsTheAnswer) {
  SleepingReceiver receiver;
  RelayingThread thread(receiver.Id(), 3, true);
  ASSERT_NO_FATAL_FAILURE(RunWithMessagesWaiting(thread, 3));
  EXPECT_TRUE(thread.answered);
}

TEST(ComThread, TheNameIsReadAndWrittenUnderTheThreadsLock) {
  RecordingThread thread;
  thread.SetName("Communication Manager");
  EXPECT_EQ(thread.GetName(), "Communication Manager");
  EXPECT_EQ(thread.OwnerThreadID(), platform::CurrentThreadId());
}

}  // namespace comm::com_thread_test
