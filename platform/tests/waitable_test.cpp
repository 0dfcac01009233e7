/*
 * Checks waits on events, timers and the thread's message queue by the index they return. A
 * signalled handle is reported by its position and a pending message by the number of handles, so
 * the expected number tells which source ended the wait. Tests that post to themselves run on a
 * thread of their own. Where one thread must be ready before another acts on it, a manual-reset
 * event says so.
 */
#include "platform/waitable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread_messages.h"

namespace platform {
namespace waitable_test {

// Long enough never to pass in a healthy run; a hang shows up as a failure instead.
constexpr uint32_t kLongWait = 10000;
constexpr int64_t k100nsPerMs = 10000;

// Runs `body` on a fresh thread, so that it starts with an empty queue of its own.
template <typename Body>
void OnFreshThread(Body body) {
  // The join keeps `body`, captured by reference, valid while the thread uses it. The queue closes
  // with the thread, so leftover messages never reach another test.
  std::thread([&] {
    EnsureMessageQueue();
    body();
  }).join();
}

uint32_t MsgWait(std::vector<Waitable*> handles, uint32_t timeoutMs, bool wakeOnQueue = true) {
  return MsgWaitForMultipleObjects(handles, timeoutMs, wakeOnQueue);
}

TEST(MsgWaitTest, ReportsHandleQueueOrTimeOut) {
  OnFreshThread([] {
    // The first argument chooses manual reset, the second the initial state.
    Event a(true, false), b(true, false);
    EXPECT_EQ(MsgWait({&a, &b}, 0), kWaitTimeout);
    EXPECT_EQ(MsgWait({&a, &b}, 20), kWaitTimeout);
    b.Set();
    EXPECT_EQ(MsgWait({&a, &b}, 0), 1u);
    b.Reset();
    PostThreadMessage(CurrentThreadId(), WM_USER, 0, 0);
    // Two handles make the queue index 2. The wait leaves the message in place, so it is still
    // pending for both waits below.
    EXPECT_EQ(MsgWait({&a, &b}, kLongWait), 2u);
    EXPECT_EQ(MsgWait({}, kLongWait), 0u);  // the queue alone
    EXPECT_EQ(MsgWait({&a, &b}, 0, false), kWaitTimeout);  // queue not asked for
  });
}

TEST(MsgWaitTest, LooksAtHandlesInOrderBeforeTheQueue) {
  OnFreshThread([] {
    Event manual(true, true), autoA(false, true), autoB(false, true);
    PostThreadMessage(CurrentThreadId(), WM_USER, 0, 0);
    // Each auto-reset event is used up by the wait that returns it, which moves the answer from 0
    // to 1 to 2 although all were signalled from the start.
    EXPECT_EQ(MsgWait({&autoA, &autoB, &manual}, 0), 0u);
    EXPECT_EQ(MsgWait({&autoA, &autoB, &manual}, 0), 1u);
    EXPECT_EQ(MsgWait({&autoA, &autoB, &manual}, 0), 2u);
    EXPECT_EQ(MsgWait({&autoA, &autoB, &manual}, 0), 2u);  // manual stays signalled
    manual.Reset();
    EXPECT_EQ(MsgWait({&autoA, &autoB, &manual}, 0), 3u);
  });
}

TEST(MsgWaitTest, QueueIsLevelTriggered) {
  OnFreshThread([] {
    Event never(false, false);
    for (int i = 0; i < 3; ++i) PostThreadMessage(CurrentThreadId(), WM_USER, i, 0);
    // Reported again and again while anything waits, also without taking it.
    EXPECT_EQ(MsgWait({&never}, kLongWait), 1u);
    EXPECT_EQ(MsgWait({&never}, kLongWait), 1u);
    ThreadMessage message;
    int taken = 0;
    // PeekMessage removes the message by default; otherwise this wait would return 1 forever. The
    // wParam values 0, 1, 2 check the posting order.
    while (MsgWait({&never}, 0) == 1u) {
      ASSERT_TRUE(PeekMessage(message));
      EXPECT_EQ(message.wParam, static_cast<uintptr_t>(taken++));
    }
    EXPECT_EQ(taken, 3);
  });
}

TEST(MsgWaitTest, AutoResetObjectIsConsumedOnlyByTheWaitThatReturnsIt) {
  OnFreshThread([] {
    Event first(false, true), second(false, true);
    EXPECT_EQ(MsgWait({&first, &second}, 0), 0u);
    EXPECT_FALSE(first.IsSet());
    EXPECT_TRUE(second.IsSet());  // looked at by nobody
    // The order is swapped, so index 0 now stands for `second`.
    EXPECT_EQ(MsgWait({&second, &first}, 0), 0u);
    EXPECT_FALSE(second.IsSet());
    first.Set();
    PostThreadMessage(CurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(MsgWait({&first}, 0), 0u);
    EXPECT_EQ(MsgWait({&first}, 0), 1u);  // then the queue
  });
}

TEST(MsgWaitTest, WakesForAPostOrASetFromAnotherThread) {
  Event ready(true, false), event(false, false);
  std::atomic<ThreadId> id{0};
  std::vector<uint32_t> results;
  std::thread waiter([&] {
    EnsureMessageQueue();
    id = CurrentThreadId();
    // Comes after the queue is open and `id` is stored: the main thread reads `id` next, and a
    // post to a thread without an open queue fails.
    ready.Set();
    Waitable* handles[] = {&event};
    for (int i = 0; i < 2; ++i) {
      uint32_t result = MsgWaitForMultipleObjects(handles, kInfinite, true);
      results.push_back(result);
      ThreadMessage message;
      // Left in the queue, the message could end the second wait with 1 again before the event is
      // set.
      if (result == 1) PeekMessage(message);
    }
  });
  ASSERT_TRUE(ready.Wait(kLongWait));
  PostThreadMessage(id, WM_USER, 0, 0);
  // The second wait may begin before or after this Set: both must end in index 0.
  event.Set();
  waiter.join();
  ASSERT_EQ(results.size(), 2u);
  // {1, 0} means the first wait saw only the message, {0, 1} that it found the event already set,
  // since handles go before the queue.
  EXPECT_TRUE((results == std::vector<uint32_t>{1, 0}) || (results == std::vector<uint32_t>{0, 1}));
}

TEST(WaitTest, RejectsNullHandlesAndWaitsForNothing) {
  Event event(true, true);
  std::vector<Waitable*> withNull{&event, nullptr};
  // The signalled event in front does not hide the null: the whole list is refused.
  EXPECT_EQ(WaitForMultipleObjects(withNull, 0), kWaitFailed);
  // Nothing could ever end this wait, so it has to fail; with a finite limit an empty list just
  // times out.
  EXPECT_EQ(WaitForMultipleObjects({}, kInfinite), kWaitFailed);
  EXPECT_EQ(WaitForMultipleObjects({}, 1), kWaitTimeout);
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSetManualReleasesAll) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    Event event(manual, false);
    Event released(false, false);
    std::atomic<int> count{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
      waiters.emplace_back([&] {
        ASSERT_TRUE(event.Wait(kLongWait));
        ++count;
        released.Set();
      });
    event.Set();
    ASSERT_TRUE(released.Wait(kLongWait));
    // An auto-reset event is gone with the one waiter it released.
    EXPECT_EQ(event.IsSet(), manual);
    // Must follow the wait on `released`: two Sets in a row could merge into one signal on an
    // auto-reset event and leave the second waiter to time out.
    if (!manual) event.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(event.IsSet(), manual);
  }
}

TEST(EventTest, PingPongLosesNoWakeUp) {
  Event ping(false, false), pong(false, false);
  constexpr int kRounds = 20000;
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Returning on a time-out lets both loops end after a lost signal: the other side times out
      // too, and `completed` stays below kRounds.
      if (!ping.Wait(kLongWait)) return;
      pong.Set();
    }
  });
  int completed = 0;
  for (; completed < kRounds; ++completed) {
    ping.Set();
    if (!pong.Wait(kLongWait)) break;
  }
  partner.join();
  EXPECT_EQ(completed, kRounds);
}

TEST(WaitableTimerTest, PeriodicTimerFiresRepeatedlyOnSchedule) {
  constexpr int kFirings = 10;
  constexpr uint32_t kPeriodMs = 10;
  WaitableTimer timer;
  const uint64_t start = MonotonicMilliseconds();
  // Due after 20 ms and then every 10 ms, so the tenth firing falls at 20 + 9 * 10 = 110 ms. The
  // lower bound below is 109, leaving 1 ms for clock readings in whole milliseconds.
  ASSERT_TRUE(timer.Set(20 * k100nsPerMs, kPeriodMs));
  int fired = 0;
  while (fired < kFirings && timer.Wait(kLongWait)) ++fired;
  const uint64_t elapsed = MonotonicMilliseconds() - start;
  EXPECT_EQ(fired, kFirings);
  // Never early: every firing needs a due time of its own. The upper bound only catches
  // a timer that stalls.
  EXPECT_GE(elapsed, 20u + (kFirings - 1) * kPeriodMs - 1);
  EXPECT_LT(elapsed, 5000u);
  timer.Cancel();
}

TEST(WaitableTimerTest, OneShotFiresOnceAndNegativeDueIsRelative) {
  WaitableTimer timer;
  // -50,000 units of 100 ns are a delay of 5 ms. Without a period, the 50 ms wait below must find
  // no second firing.
  ASSERT_TRUE(timer.Set(-5 * k100nsPerMs));
  EXPECT_TRUE(timer.Wait(kLongWait));
  EXPECT_FALSE(timer.Wait(50));
  EXPECT_FALSE(timer.TryAcquire());
}

TEST(WaitableTimerTest, ManualResetStaysSignalledUntilSetOrCancelled) {
  WaitableTimer timer(true);
  timer.Set(0);
  EXPECT_TRUE(timer.Wait(kLongWait));
  EXPECT_TRUE(timer.Wait(0));
  timer.Set(3600 * 1000 * k100nsPerMs);  // setting again clears the signal
  EXPECT_FALSE(timer.Wait(0));
  timer.Set(0);
  EXPECT_TRUE(timer.Wait(kLongWait));
  timer.Cancel();
  EXPECT_FALSE(timer.Wait(0));
}

TEST(WaitableTimerTest, CancelStopsAPeriodicTimer) {
  WaitableTimer timer;
  timer.Set(0, 5);
  EXPECT_TRUE(timer.Wait(kLongWait));
  timer.Cancel();
  // Spans twenty periods of 5 ms. A firing that slipped in just before Cancel must be gone as
  // well, or this wait would succeed.
  EXPECT_FALSE(timer.Wait(100));
}

TEST(WaitableTimerTest, SettingWakesAThreadAlreadyWaitingOnTheIdleTimer) {
  WaitableTimer timer;
  Event other(false, false), started(true, false);
  uint32_t result = kWaitFailed;
  std::thread waiter([&] {
    Waitable* handles[] = {&other, &timer};
    started.Set();
    // The timer may be set before or after this wait begins; both must give index 1. The main
    // thread reads `result` only after the join, so it needs no atomic.
    result = WaitForMultipleObjects(handles, kInfinite);
  });
  ASSERT_TRUE(started.Wait(kLongWait));
  timer.Set(10 * k100nsPerMs);
  waiter.join();
  EXPECT_EQ(result, 1u);
}

TEST(WaitableTimerTest, TimerAndEventTogether) {
  OnFreshThread([] {
    WaitableTimer timer;
    Event event(false, false);
    timer.Set(0);
    event.Set();
    // Both signalled: the event comes first in the list, the timer still waits after.
    EXPECT_EQ(MsgWait({&event, &timer}, kLongWait), 0u);
    EXPECT_EQ(MsgWait({&event, &timer}, kLongWait), 1u);
    // Each signal went with the wait that returned it, and no message was posted.
    EXPECT_EQ(MsgWait({&event, &timer}, 0), kWaitTimeout);
  });
}

}  // namespace waitable_test
}  // namespace platform
