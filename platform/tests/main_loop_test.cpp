/*
 * Checks that other threads can hand work to a MainLoop, and that timers, posted tasks and a stop
 * signal are served by it. Invoke keeps its caller waiting until the loop has run the task, passes
 * an exception back to that caller, and returns false once hand-overs are refused.
 */
#include "platform/main_loop.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(MainLoop, HandOversRunInTheLoopThreadAndCarryTheirException) {
  platform::MainLoop loop;
  std::thread::id ranIn;
  std::atomic<int> state{0};  // 1: first hand-over done, 2: the exception arrived
  std::thread worker([&] {
    EXPECT_TRUE(loop.Invoke([&] { ranIn = std::this_thread::get_id(); }));
    state = 1;
    try {
      loop.Invoke([] { throw std::runtime_error("handler"); });
    } catch (const std::runtime_error&) {
      state = 2;
    }
    // The state changes after Invoke has returned, when the loop may be asleep again; waking it
    // gets the condition tested once more.
    loop.Wake();
  });
  EXPECT_TRUE(loop.RunUntil([&] { return state == 2; }, 10000));
  worker.join();
  EXPECT_EQ(ranIn, std::this_thread::get_id());
}

TEST(MainLoop, RefusingReleasesAWaitingHandOver) {
  platform::MainLoop loop;
  std::atomic<bool> started{false};
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    started = true;
    answer = loop.Invoke([] {}) ? 1 : 0;
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // the worker waits in its hand-over; the loop runs nothing
  loop.RefuseInvokes();
  worker.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(loop.Invoke([] {}));
}

TEST(MainLoop, TimersAndPostedTasksRunAndSigtermEndsRun) {
  // By default SIGTERM ends the process, so this has to come before the raise below.
  platform::MainLoop::BlockStopSignals();
  platform::MainLoop loop;
  ASSERT_TRUE(loop.WatchStopSignals());
  int ticks = 0;
  // The callback reads timer by reference, which works because the timer first starts with
  // SetTimer, after the assignment. The third tick stops it before posting the signal, so ticks
  // stays at 3.
  const int timer = loop.AddTimer([&] {
    if (++ticks == 3) {
      loop.SetTimer(timer, 0, false);
      loop.Post([] { ::raise(SIGTERM); });
    }
  });
  loop.SetTimer(timer, 5, true);
  EXPECT_EQ(loop.Run(), SIGTERM);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(loop.TimerEnabled(timer));
}

}  // namespace
