// The data module's main thread on Qt's loop: hand-overs from a worker, their refusal at the
// stop, ProcessUntil with Wake, and the module's timers (also intervals longer than a QTimer's).
#include "forms/main/qt_main_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace qt_main_thread_test {

using receiver::TModuleTimer;

TEST(QtMainThread, HandOversRunOnTheLoopThreadAndAreRefusedAtTheStop) {
  forms::TQtMainThread main;
  std::atomic<bool> ranOnMain{false};
  std::atomic<int> answer{-1};
  std::string error;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = main.Synchronize([&] { ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    try {
      main.Synchronize([] { throw std::runtime_error("handler failed"); });
    } catch (const std::exception& e) {
      error = e.what();
    }
    done = true;
    main.Wake();
  });
  EXPECT_TRUE(main.ProcessUntil([&] { return done.load(); }, 5000));
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(error, "handler failed");

  // A worker waiting while the loop does not run is let go at the stop; its task never runs.
  std::atomic<bool> ran{false};
  std::atomic<int> late{-1};
  std::thread waiting([&] { late = main.Synchronize([&] { ran = true; }); });
  while (main.WaitingHandOvers() == 0) std::this_thread::yield();  // the worker waits now
  main.RefuseHandOvers();
  waiting.join();
  EXPECT_EQ(late, 0);
  // Its posted task reaches the loop, and does not run.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(ran);
}

TEST(QtMainThread, ProcessUntilTimesOutAndTimersKeepLongIntervals) {
  forms::TQtMainThread main;
  EXPECT_FALSE(main.ProcessUntil([] { return false; }, 50));

  int ticks = 0;
  main.SetTimerHandler(TModuleTimer::SessionTimeOut, [&] { ++ticks; });
  main.SetTimer(TModuleTimer::SessionTimeOut, 20, true);
  EXPECT_TRUE(main.ProcessUntil([&] { return ticks >= 3; }, 5000));
  main.SetTimer(TModuleTimer::SessionTimeOut, 20, false);
  EXPECT_FALSE(main.TimerEnabled(TModuleTimer::SessionTimeOut));
  const int stopped = ticks;
  main.ProcessUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped);

  // Thirty days: more than a QTimer's int of milliseconds; armed, and not due now.
  int backups = 0;
  main.SetTimerHandler(TModuleTimer::AutomaticEventsBackup, [&] { ++backups; });
  main.SetTimer(TModuleTimer::AutomaticEventsBackup, uint64_t{30} * 86400000, true);
  EXPECT_TRUE(main.TimerEnabled(TModuleTimer::AutomaticEventsBackup));
  main.ProcessUntil([] { return false; }, 100);
  EXPECT_EQ(backups, 0);

  // A task posted from another thread runs in the loop.
  std::atomic<bool> posted{false};
  std::thread([&] {
    main.Post([&] { posted = true; });
  }).join();
  EXPECT_TRUE(main.ProcessUntil([&] { return posted.load(); }, 5000));
}

}  // namespace qt_main_thread_test
