/*
 * Runs posted tasks and the module's timers on the event loop of the thread that owns FContext,
 * and lets other threads hand a task over and wait for its end. All of it travels as queued calls
 * or timer events, so nothing runs until that loop turns. The flags of a shared hand-over record,
 * read and set under FLock, settle whether a waiting worker's task runs or is given up. Once
 * FRefused is set it stays set, and later hand-overs from other threads fail at once.
 */
#include "forms/main/qt_main_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <exception>
#include <string>

#include "foundation/helpers.h"

namespace forms {

namespace {

constexpr uint64_t kTimerStepMs = 3600000;  // a QTimer's interval is an int

// A posted task ends at the event loop: its exception is logged, the loop goes on.
void RunPostedTask(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("main thread: a task failed: ") + e.what());
  } catch (...) {
    foundation::DebugOutput("main thread: a task failed");
  }
}

}  // namespace

TQtMainThread::TQtMainThread() : FContext(std::make_unique<QObject>()) {
  for (TModuleTimerState& state : FTimers) {
    state.Timer.setSingleShot(true);
    QObject::connect(&state.Timer, &QTimer::timeout, FContext.get(), [this, &state] { TimerStep(state); });
  }
}

TQtMainThread::~TQtMainThread() {
  RefuseHandOvers();
  for (TModuleTimerState& state : FTimers) state.Timer.stop();
}

// Arms one step towards State.Due, rounded up so that it does not end a fraction of a millisecond
// early; a due time already past gives 0. With 2.5 hours left the steps are 3600000, 3600000 and
// 1800000 ms.
void TQtMainThread::ArmTimer(TModuleTimerState& State) {
  const auto now = std::chrono::steady_clock::now();
  const uint64_t left =
      State.Due > now ? static_cast<uint64_t>(std::chrono::ceil<std::chrono::milliseconds>(State.Due - now).count()) : 0;
  State.Timer.start(static_cast<int>(std::min(left, kTimerStepMs)));
}

void TQtMainThread::TimerStep(TModuleTimerState& State) {
  if (std::chrono::steady_clock::now() < State.Due) {
    ArmTimer(State);
    return;
  }
  // The next period counts from this firing, not from the old due time, so periods missed by a
  // busy loop are not caught up.
  State.Due = std::chrono::steady_clock::now() + std::chrono::milliseconds(State.IntervalMs);
  ArmTimer(State);
  // The handler may stop or re-arm the timer.
  if (State.Handler) RunPostedTask(State.Handler);
}

bool TQtMainThread::InOwnThread() const { return QThread::currentThread() == FContext->thread(); }

void TQtMainThread::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(FContext.get(), [task = std::move(task)] { RunPostedTask(task); },
                            Qt::QueuedConnection);
}

bool TQtMainThread::Synchronize(std::function<void()> task) {
  // Queueing here would leave the loop's thread waiting for itself. The direct call ignores
  // FRefused, and an exception passes straight to the caller.
  if (InOwnThread()) {
    task();
    return true;
  }
  // Shared, because the queued call may run after a refused worker has left; it must then read
  // Refused before it touches task or failure, which live on the worker's stack.
  auto handOver = std::make_shared<THandOver>();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Test and insert share one lock, so RefuseHandOvers either finds this hand-over in the set or
    // the worker sees the refusal.
    if (FRefused) return false;
    FWaiting.insert(handOver);
  }
  QMetaObject::invokeMethod(
      FContext.get(),
      [this, handOver, &task, &failure] {
        {
          std::lock_guard<std::mutex> lock(FLock);
          // The worker has stopped waiting: the task must not run any more.
          if (handOver->Refused) return;
          handOver->Running = true;
        }
        try {
          task();
        } catch (...) {
          failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(FLock);
        handOver->Done = true;
        FChanged.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [&] { return handOver->Done || handOver->Refused; });
  FWaiting.erase(handOver);
  if (!handOver->Done) return false;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return true;
}

size_t TQtMainThread::WaitingHandOvers() {
  std::lock_guard<std::mutex> lock(FLock);
  return FWaiting.size();
}

void TQtMainThread::RefuseHandOvers() {
  std::lock_guard<std::mutex> lock(FLock);
  FRefused = true;
  // A task already running is waited for; the others are given up.
  for (const std::shared_ptr<THandOver>& handOver : FWaiting)
    if (!handOver->Running) handOver->Refused = true;
  FChanged.notify_all();
}

bool TQtMainThread::ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  bool expired = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
  deadline.start(static_cast<int>(timeoutMs));
  // The condition is tested before the deadline, so one met just as time runs out still returns
  // true. The deadline's own timeout event ends a wait in which nothing else happens.
  while (!done()) {
    if (expired) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The empty call does nothing itself; its arrival ends the wait in ProcessUntil, which then tests
// its condition again.
void TQtMainThread::Wake() {
  QMetaObject::invokeMethod(FContext.get(), [] {}, Qt::QueuedConnection);
}

void TQtMainThread::SetTimerHandler(receiver::TModuleTimer timer, std::function<void()> handler) {
  FTimers[static_cast<int>(timer)].Handler = std::move(handler);
}

void TQtMainThread::SetTimer(receiver::TModuleTimer timer, uint64_t intervalMs, bool enabled) {
  TModuleTimerState& state = FTimers[static_cast<int>(timer)];
  if (!enabled) {
    state.Timer.stop();
    return;
  }
  // About a century at most, as the platform's loop.
  state.IntervalMs = std::min<uint64_t>(intervalMs, uint64_t{100} * 365 * 86400000);
  // Enabling a running timer starts its period afresh. The cap of 3153600000000 ms is about 3.2e18
  // ns, which leaves room in a signed 64-bit nanosecond count when added to the present time.
  state.Due = std::chrono::steady_clock::now() + std::chrono::milliseconds(state.IntervalMs);
  ArmTimer(state);
}

bool TQtMainThread::TimerEnabled(receiver::TModuleTimer timer) const {
  return FTimers[static_cast<int>(timer)].Timer.isActive();
}

}  // namespace forms
