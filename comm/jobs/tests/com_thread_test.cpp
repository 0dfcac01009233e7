// The communication threads' base and wait loop on real threads: one posted message per
// wake with the thread's events looked at between two messages, closing and joining, and
// the ways out that must still set ClosedEvent (a failed wait, an escaping error).
#include "comm/jobs/com_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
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

TEST(ComThread, TheNameIsReadAndWrittenUnderTheThreadsLock) {
  RecordingThread thread;
  thread.SetName("Communication Manager");
  EXPECT_EQ(thread.GetName(), "Communication Manager");
  EXPECT_EQ(thread.OwnerThreadID(), platform::CurrentThreadId());
}

}  // namespace comm::com_thread_test
