#include "platform/thread_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/waitable.h"

namespace platform {
namespace thread_messages_test {

constexpr uint32_t kTestMessage = WM_USER + 1;

TEST(ThreadIdTest, NonZeroStableAndDistinctPerThread) {
  const ThreadId mine = CurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(CurrentThreadId(), mine);
  std::set<ThreadId> ids{mine};
  std::mutex mutex;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      std::lock_guard lock(mutex);
      ids.insert(CurrentThreadId());
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(ids.count(0), 0u);
}

TEST(PostThreadMessageTest, FailsUntilTheThreadHasAQueue) {
  Event idCaptured(true, false), goOn(true, false), queueReady(true, false), finish(true, false);
  std::atomic<ThreadId> id{0};
  ThreadMessage received;
  std::thread receiver([&] {
    id = CurrentThreadId();
    idCaptured.Set();
    goOn.Wait();
    EnsureMessageQueue();
    queueReady.Set();
    GetMessage(received);
    finish.Wait();
  });
  ASSERT_TRUE(idCaptured.Wait(10000));
  EXPECT_FALSE(HasMessageQueue(id));
  EXPECT_FALSE(PostThreadMessage(id, kTestMessage, 1, 2));
  goOn.Set();
  ASSERT_TRUE(queueReady.Wait(10000));
  EXPECT_TRUE(HasMessageQueue(id));
  EXPECT_TRUE(PostThreadMessage(id, kTestMessage, 3, -4));
  finish.Set();
  receiver.join();
  EXPECT_EQ(received.message, kTestMessage);
  EXPECT_EQ(received.wParam, 3u);
  EXPECT_EQ(received.lParam, -4);
}

TEST(PostThreadMessageTest, FailsOnceTheThreadHasEnded) {
  ThreadId id = 0;
  std::thread([&] {
    EnsureMessageQueue();
    id = CurrentThreadId();
  }).join();
  EXPECT_FALSE(HasMessageQueue(id));
  EXPECT_FALSE(PostThreadMessage(id, kTestMessage, 0, 0));
  EXPECT_FALSE(PostThreadMessage(0, kTestMessage, 0, 0));
}

TEST(PostThreadMessageTest, CloseMessageQueueDropsMessagesAndRefusesPosts) {
  std::thread([] {
    EnsureMessageQueue();
    const ThreadId self = CurrentThreadId();
    ASSERT_TRUE(PostThreadMessage(self, kTestMessage, 1, 0));
    ASSERT_TRUE(PostThreadMessage(self, kTestMessage, 2, 0));
    EXPECT_EQ(PendingMessageCount(), 2u);
    CloseMessageQueue();
    EXPECT_FALSE(HasMessageQueue(self));
    EXPECT_FALSE(PostThreadMessage(self, kTestMessage, 3, 0));
    EXPECT_EQ(PendingMessageCount(), 0u);
    EnsureMessageQueue();  // a new queue starts empty
    ThreadMessage message;
    EXPECT_FALSE(PeekMessage(message));
    EXPECT_TRUE(PostThreadMessage(self, kTestMessage, 4, 0));
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.wParam, 4u);
  }).join();
}

// Four senders post 5,000 numbered messages each to the calling thread, which takes them with
// `take` (up to `max` into `out`, their count; 0 when none waits): each sender's come in order.
void ExpectTheOrderOfEverySender(const std::function<size_t(ThreadMessage* out, size_t max)>& take) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 5000;
  EnsureMessageQueue();
  const ThreadId receiver = CurrentThreadId();
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([=] {
      for (int n = 0; n < kPerSender; ++n)
        EXPECT_TRUE(PostThreadMessage(receiver, kTestMessage, static_cast<uintptr_t>(s), n));
    });
  std::map<uintptr_t, intptr_t> next;
  ThreadMessage run[7];
  for (int got = 0; got < kSenders * kPerSender;) {
    const size_t taken = take(run, std::size(run));
    if (taken == 0) std::this_thread::yield();
    for (size_t i = 0; i < taken; ++i, ++got) {
      ASSERT_EQ(run[i].message, kTestMessage);
      ASSERT_EQ(run[i].lParam, next[run[i].wParam]++) << "sender " << run[i].wParam;
    }
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(PendingMessageCount(), 0u);
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(next[s], kPerSender);
}

TEST(PostThreadMessageTest, KeepsTheOrderOfEverySender) {
  ExpectTheOrderOfEverySender([](ThreadMessage* out, size_t) -> size_t {
    EXPECT_TRUE(GetMessage(*out));
    return 1;
  });
}

// A receiver waiting on its queue alone until `expected` messages came: what its waits
// returned (0 while each was woken by its queue) and every message it took. A post may land
// before its first wait, which then returns at once; it waits again for the rest.
class WaitingReceiver {
 public:
  explicit WaitingReceiver(size_t expected)
      : thread_([this, expected] {
          EnsureMessageQueue();
          id_ = CurrentThreadId();
          ready_.Set();
          while (got_.size() < expected) {
            woken_ = MsgWaitForMultipleObjects({}, 20000, true);
            if (woken_ != 0) break;
            ThreadMessage message;
            while (PeekMessage(message, true)) got_.push_back(message);
          }
        }) {
    EXPECT_TRUE(ready_.Wait(10000));
  }
  ThreadId Id() const { return id_; }
  // Joins the thread; what its wait returned.
  uint32_t Woken() {
    thread_.join();
    return woken_;
  }
  const std::vector<ThreadMessage>& Got() const { return got_; }

 private:
  Event ready_{true, false};
  std::atomic<ThreadId> id_{0};
  uint32_t woken_ = kWaitFailed;
  std::vector<ThreadMessage> got_;
  std::thread thread_;
};

TEST(HeldWakesTest, PostsQueueAtOnceInOrderAndReleaseWakesTheReceiver) {
  WaitingReceiver receiver(3);
  EnsureMessageQueue();
  {
    HeldWakes held;
    for (intptr_t n = 0; n < 3; ++n) EXPECT_TRUE(PostThreadMessage(receiver.Id(), kTestMessage, 1, n));
    // The holder's own queue is not held back.
    EXPECT_TRUE(PostThreadMessage(CurrentThreadId(), kTestMessage, 2, 9));
    ThreadMessage own;
    ASSERT_TRUE(PeekMessage(own, true));
    EXPECT_EQ(own.lParam, 9);
    held.Release();
    EXPECT_EQ(receiver.Woken(), 0u);  // its queue, not the time-out
  }
  ASSERT_EQ(receiver.Got().size(), 3u);
  for (intptr_t n = 0; n < 3; ++n) EXPECT_EQ(receiver.Got()[static_cast<size_t>(n)].lParam, n);
}

TEST(HeldWakesTest, TheLastHoldersEndWakesTheReceiver) {
  WaitingReceiver receiver(2);
  {
    HeldWakes outer;
    {
      HeldWakes inner;
      EXPECT_TRUE(PostThreadMessage(receiver.Id(), kTestMessage, 1, 1));
    }
    EXPECT_TRUE(PostThreadMessage(receiver.Id(), kTestMessage, 1, 2));
  }
  EXPECT_EQ(receiver.Woken(), 0u);
  ASSERT_GE(receiver.Got().size(), 1u);
  EXPECT_EQ(receiver.Got()[0].lParam, 1);
}

// A receiver that took the holder's first post by itself (woken by another poster) and went
// back to sleep is still woken by the release for the holder's later post: the release
// skips only receivers that have taken everything held for them.
TEST(HeldWakesTest, AReleaseWakesTheReceiverForAPostMadeAfterItTookTheEarlierOnes) {
  Event ready(true, false);
  std::atomic<ThreadId> id{0};
  std::atomic<int> taken{0};
  std::thread receiver([&] {
    EnsureMessageQueue();
    id = CurrentThreadId();
    ready.Set();
    ThreadMessage message;
    while (GetMessage(message)) ++taken;
  });
  ASSERT_TRUE(ready.Wait(10000));
  const auto takenReaches = [&](int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (taken.load() < count && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    return taken.load() >= count;
  };
  {
    HeldWakes held;
    EXPECT_TRUE(PostThreadMessage(id, kTestMessage, 1, 1));
    std::thread([&] { EXPECT_TRUE(PostThreadMessage(id, kTestMessage, 2, 2)); }).join();
    EXPECT_TRUE(takenReaches(2));
    // Long enough for the receiver to be asleep in GetMessage again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(PostThreadMessage(id, kTestMessage, 1, 3));
    held.Release();
    EXPECT_TRUE(takenReaches(3));
  }
  PostThreadMessage(id, WM_QUIT, 0, 0);
  receiver.join();
}

TEST(HeldWakesTest, OtherWakeUpsRunAtOnceOrWhenReleased) {
  std::vector<int> ran;
  WakeWhenReleased([&] { ran.push_back(1); });
  EXPECT_EQ(ran, std::vector<int>({1}));
  {
    HeldWakes held;
    WakeWhenReleased([&] { ran.push_back(2); });
    WakeWhenReleased([&] { ran.push_back(3); });
    EXPECT_EQ(ran.size(), 1u);
    held.Release();
    EXPECT_EQ(ran, std::vector<int>({1, 2, 3}));
    WakeWhenReleased([&] { ran.push_back(4); });
    EXPECT_EQ(ran.size(), 3u);
  }
  EXPECT_EQ(ran, std::vector<int>({1, 2, 3, 4}));
}

// A thread asleep in GetMessage that answers each request (a message whose wParam names
// the asker): it sets `answered` and posts the answer back. Ends on WM_QUIT.
class Answerer {
 public:
  static constexpr uint32_t kAnswer = WM_USER + 2;
  Answerer()
      : thread_([this] {
          EnsureMessageQueue();
          id_ = CurrentThreadId();
          ready_.Set();
          ThreadMessage request;
          while (GetMessage(request)) {
            answered.Set();
            PostThreadMessage(static_cast<ThreadId>(request.wParam), kAnswer, 0, request.lParam);
          }
        }) {
    EXPECT_TRUE(ready_.Wait(10000));
    // Long enough for the thread to be asleep in GetMessage: a request must wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~Answerer() {
    PostThreadMessage(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  ThreadId Id() const { return id_; }
  Event answered{true, false};

 private:
  Event ready_{true, false};
  std::atomic<ThreadId> id_{0};
  std::thread thread_;
};

// A thread that holds its wake-ups, posts a request and then waits for the answer in any
// wait of this layer gets the answer: the wait wakes the receivers it holds back before it
// sleeps. Were they held on, the answerer would never learn of the request (here a watchdog
// ends the wait after 5 s instead of the test hanging).
TEST(HeldWakesTest, AHolderThatWaitsForAnAnswerWakesItsReceiverFirst) {
  constexpr uint32_t kTimedOut = WM_USER + 3;
  struct Case {
    const char* wait;
    std::function<bool(Event& answered)> waitForAnswer;
  };
  const Case cases[] = {
      {"Event::Wait", [](Event& answered) { return answered.Wait(5000); }},
      {"WaitForMultipleObjects",
       [](Event& answered) {
         Waitable* handles[] = {&answered};
         return WaitForMultipleObjects(handles, 5000) == 0;
       }},
      {"MsgWaitForMultipleObjects",
       [](Event&) {
         ThreadMessage answer;
         return MsgWaitForMultipleObjects({}, 5000, true) == 0 && PeekMessage(answer) &&
                answer.message == Answerer::kAnswer;
       }},
      {"GetMessage",
       [](Event&) {
         ThreadMessage answer;
         return GetMessage(answer) && answer.message == Answerer::kAnswer;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    std::thread([&] {
      EnsureMessageQueue();
      const ThreadId self = CurrentThreadId();
      Event done(true, false);
      std::thread watchdog([&] {
        if (!done.Wait(5000)) PostThreadMessage(self, kTimedOut, 0, 0);
      });
      {
        Answerer answerer;
        HeldWakes held;
        ASSERT_TRUE(PostThreadMessage(answerer.Id(), kTestMessage, self, 1));
        EXPECT_TRUE(c.waitForAnswer(answerer.answered));
        done.Set();
      }
      watchdog.join();
    }).join();
  }
}

// Two threads hold the wake-up of one receiver: the first to release leaves it to the
// other, but one that is about to wait (perhaps for the receiver's answer) wakes it itself,
// even while the other still holds it (here the other holds on until the answer came).
TEST(HeldWakesTest, AHolderThatWaitsWakesItsReceiverWhileAnotherStillHoldsIt) {
  constexpr uint32_t kTimedOut = WM_USER + 3;
  std::thread([] {
    EnsureMessageQueue();
    const ThreadId self = CurrentThreadId();
    Answerer answerer;
    Event otherHolds(true, false);
    std::promise<void> done;
    std::thread other([&, finished = done.get_future()] {
      HeldWakes held;
      EXPECT_TRUE(PostThreadMessage(answerer.Id(), kTestMessage, self, 1));
      otherHolds.Set();
      // Not a wait of this layer, which would release: this one holds on.
      (void)finished.wait_for(std::chrono::seconds(10));
    });
    ASSERT_TRUE(otherHolds.Wait(10000));
    std::thread watchdog([&] {
      if (!answerer.answered.Wait(5000)) PostThreadMessage(self, kTimedOut, 0, 0);
    });
    {
      HeldWakes held;
      EXPECT_TRUE(PostThreadMessage(answerer.Id(), kTestMessage, self, 2));
      ThreadMessage answer;
      EXPECT_TRUE(GetMessage(answer));
      EXPECT_EQ(answer.message, Answerer::kAnswer);
    }
    done.set_value();
    other.join();
    watchdog.join();
  }).join();
}

// Two threads hand a turn back and forth, each going to sleep right after it hands the turn
// on, so that the turn keeps arriving while its receiver is on its way to sleep: a wake-up
// lost there leaves a round waiting out its time-out. The turn goes to the partner as a
// post (each wakes the receiver at once), as a held post or as an event's Set, and back as
// a post. A held post is released once the partner has taken it by itself (it was not
// asleep) or after a while, and then a little later each round, so that releases also fall
// along the partner's way back to sleep.
TEST(WakeTest, ATurnPostedWhileTheReceiverGoesToSleepIsSeen) {
  constexpr int kRounds = 20000;
  constexpr uint32_t kTurnWait = 5000;
  enum class Hand { kPost, kHeldPost, kEvent };
  const std::pair<const char*, Hand> cases[] = {
      {"post", Hand::kPost}, {"held post", Hand::kHeldPost}, {"event", Hand::kEvent}};
  for (const auto& [name, handOfCase] : cases) {
    SCOPED_TRACE(name);
    // A plain copy: the threads' lambdas below take it by reference.
    const Hand hand = handOfCase;
    Event turn(false, false);
    Event ready(true, false);
    std::atomic<ThreadId> partnerId{0};
    std::atomic<ThreadId> mainId{0};
    std::atomic<int> partnerRounds{0};
    std::thread partner([&] {
      EnsureMessageQueue();
      partnerId = CurrentThreadId();
      ready.Set();
      Waitable* handles[] = {&turn};
      ThreadMessage message;
      for (int i = 0; i < kRounds; ++i) {
        if (hand == Hand::kEvent) {
          if (WaitForMultipleObjects(handles, kTurnWait) != 0) return;
        } else {
          if (MsgWaitForMultipleObjects({}, kTurnWait, true) != 0 || !PeekMessage(message)) return;
        }
        ++partnerRounds;
        if (!PostThreadMessage(mainId, kTestMessage, 0, i)) return;
      }
    });
    int completed = 0;
    std::thread([&] {
      EnsureMessageQueue();
      mainId = CurrentThreadId();
      if (!ready.Wait(kTurnWait)) return;
      ThreadMessage message;
      for (; completed < kRounds; ++completed) {
        if (hand == Hand::kEvent) {
          turn.Set();
        } else if (hand == Hand::kPost) {
          if (!PostThreadMessage(partnerId, kTestMessage, 0, completed)) break;
        } else {
          HeldWakes held;
          if (!PostThreadMessage(partnerId, kTestMessage, 0, completed)) break;
          const auto start = std::chrono::steady_clock::now();
          while (partnerRounds.load() <= completed &&
                 std::chrono::steady_clock::now() - start < std::chrono::microseconds(20)) {
          }
          const auto later = std::chrono::steady_clock::now() + std::chrono::nanoseconds(100 * (completed % 32));
          while (std::chrono::steady_clock::now() < later) {
          }
        }
        if (MsgWaitForMultipleObjects({}, kTurnWait, true) != 0 || !PeekMessage(message)) break;
        EXPECT_EQ(message.lParam, completed);
      }
    }).join();
    partner.join();
    EXPECT_EQ(completed, kRounds);
    EXPECT_EQ(partnerRounds.load(), kRounds);
  }
}

TEST(GetMessageTest, WaitsForAPostAndReportsQuit) {
  Event ready(true, false);
  std::atomic<ThreadId> id{0};
  std::vector<ThreadMessage> got;
  bool lastResult = true;
  std::thread receiver([&] {
    EnsureMessageQueue();
    id = CurrentThreadId();
    ready.Set();
    ThreadMessage message;
    while ((lastResult = GetMessage(message))) got.push_back(message);
    got.push_back(message);
  });
  ASSERT_TRUE(ready.Wait(10000));
  EXPECT_TRUE(PostThreadMessage(id, kTestMessage, 7, 8));
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 0, 0));
  receiver.join();
  EXPECT_FALSE(lastResult);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, 7u);
  EXPECT_EQ(got[1].message, WM_QUIT);
}

TEST(PeekMessageTest, LooksOrTakesWithoutWaiting) {
  std::thread([] {
    ThreadMessage message;
    EXPECT_FALSE(PeekMessage(message));  // creates the queue
    EXPECT_TRUE(HasMessageQueue(CurrentThreadId()));
    PostThreadMessage(CurrentThreadId(), kTestMessage, 1, 0);
    PostThreadMessage(CurrentThreadId(), kTestMessage, 2, 0);
    ASSERT_TRUE(PeekMessage(message, false));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(PendingMessageCount(), 2u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.wParam, 1u);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.wParam, 2u);
    EXPECT_FALSE(PeekMessage(message));
    EXPECT_EQ(PendingMessageCount(), 0u);
  }).join();
}

TEST(PostThreadMessagesTest, AppendsTheBurstInOrderBehindEarlierPostsAndWakesTheReceiver) {
  std::atomic<ThreadId> receiver{0};
  std::vector<uintptr_t> got;
  std::thread reader([&] {
    ThreadMessage message;
    PeekMessage(message);  // creates the queue
    receiver.store(CurrentThreadId());
    // Woken by the burst's one post: GetMessage waits until something is queued.
    for (int n = 0; n < 4; ++n) {
      ASSERT_TRUE(GetMessage(message));
      got.push_back(message.wParam);
    }
  });
  while (receiver.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(PostThreadMessage(receiver.load(), kTestMessage, 1, 0));
  const ThreadMessage burst[] = {{kTestMessage, 2, 0}, {kTestMessage, 3, 0}, {kTestMessage, 4, 0}};
  EXPECT_TRUE(PostThreadMessages(receiver.load(), burst, 0));  // nothing to post
  ASSERT_TRUE(PostThreadMessages(receiver.load(), burst, 3));
  reader.join();
  EXPECT_EQ(got, (std::vector<uintptr_t>{1, 2, 3, 4}));
  // The receiver has ended: its queue takes none of a burst.
  EXPECT_FALSE(PostThreadMessages(receiver.load(), burst, 3));
}

TEST(TakeMessagesTest, TakesTheFirstMessagesInOrderUpToTheBound) {
  struct Case {
    size_t queued, max, taken;
  };
  const Case cases[] = {{0, 4, 0}, {3, 0, 0}, {3, 1, 1}, {3, 3, 3}, {3, 8, 3}, {40, 32, 32}};
  for (const Case& c : cases)
    std::thread([&c] {
      ThreadMessage run[40];
      EXPECT_EQ(TakeMessages(run, c.max), 0u);  // creates the queue
      for (size_t n = 0; n < c.queued; ++n)
        ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), kTestMessage, n, 0));
      ASSERT_EQ(TakeMessages(run, c.max), c.taken) << c.queued << " queued, " << c.max << " at most";
      for (size_t n = 0; n < c.taken; ++n) EXPECT_EQ(run[n].wParam, n);
      // The rest stays queued, in its order.
      EXPECT_EQ(PendingMessageCount(), c.queued - c.taken);
      ThreadMessage message;
      for (size_t n = c.taken; n < c.queued; ++n) {
        ASSERT_TRUE(PeekMessage(message));
        EXPECT_EQ(message.wParam, n);
      }
    }).join();
}

TEST(TakeMessagesTest, KeepsTheOrderOfEverySenderWhilePostsGoOn) {
  ExpectTheOrderOfEverySender(&TakeMessages);
}

}  // namespace thread_messages_test
}  // namespace platform
