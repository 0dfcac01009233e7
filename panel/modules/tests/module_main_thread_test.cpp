/*
 * Checks the module main thread that stands on a platform loop: tasks posted or invoked from
 * another thread run on the thread that owns it, and timers fire there until they are removed.
 * Nothing runs by itself here; each test pumps the loop with RunUntil, which gives up after a time
 * limit. The handlers change local counters and flags that the RunUntil conditions watch.
 */
#include "panel/modules/module_main_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/main_loop.h"

namespace panel::module_main_thread_test {

constexpr uint32_t kWaitMs = 10000;

TEST(LoopModuleMainThread, RunsTasksAndHandOversOnItsThread) {
  platform::MainLoop loop;
  TLoopModuleMainThread mainThread(loop);
  TModuleMainThreadRegistration registration(mainThread);
  EXPECT_EQ(ModuleMainThread(), &mainThread);
  EXPECT_TRUE(mainThread.IsMainThread());

  bool ranThere = false;
  bool invoked = false;
  bool failed = false;
  std::thread worker([&] {
    invoked = mainThread.Invoke([&] { ranThere = mainThread.IsMainThread(); });
    try {
      mainThread.Invoke([] { throw std::runtime_error("no"); });
    } catch (const std::runtime_error&) {
      failed = true;
    }
    mainThread.Post([] {});
  });
  int posted = 0;
  mainThread.Post([&] { ++posted; });
  // The loop has to run before the join: the worker waits inside Invoke until its task has run on
  // this thread, so joining first would wait for ever.
  ASSERT_TRUE(mainThread.RunUntil([&] { return failed && posted == 1; }, kWaitMs));
  worker.join();
  EXPECT_TRUE(invoked);
  EXPECT_TRUE(ranThere);
}

// A removed timer never fires again, and its slot serves the next timer.
TEST(LoopModuleMainThread, TimersFireUntilRemoved) {
  platform::MainLoop loop;
  TLoopModuleMainThread mainThread(loop);
  int first = 0;
  int second = 0;
  int third = 0;
  auto firstTimer = std::make_unique<TModuleTimer>(mainThread, [&] { ++first; });
  const int secondId = mainThread.AddTimer([&] {
    ++second;
    // Due with it, the first timer is removed by this handler before it can fire again.
    firstTimer.reset();
  });
  firstTimer->Start(1);
  mainThread.SetTimer(secondId, 1, true);
  EXPECT_TRUE(mainThread.TimerEnabled(secondId));
  // The second timer's first firing removes the first one, so however often the second fires, the
  // first can have fired once at most.
  ASSERT_TRUE(mainThread.RunUntil([&] { return second >= 3; }, kWaitMs));
  EXPECT_LE(first, 1);
  mainThread.SetTimer(secondId, 0, false);
  EXPECT_FALSE(mainThread.TimerEnabled(secondId));

  TModuleTimer thirdTimer(mainThread, [&] { ++third; });
  thirdTimer.Start(1);
  ASSERT_TRUE(mainThread.RunUntil([&] { return third >= 2; }, kWaitMs));
  EXPECT_LE(first, 1);
}

}  // namespace panel::module_main_thread_test
