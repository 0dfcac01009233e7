// The data module's main thread in the program with windows: Qt's event loop of the thread
// that made the application object. Tasks are posted events, the module's timers QTimers,
// and the synchronised hand-over a posted task the worker waits for.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "receiver/datamodule/main_thread.h"

namespace forms {

class TQtMainThread : public receiver::TMainThread {
 public:
  // In the thread that runs the application's event loop.
  TQtMainThread();
  ~TQtMainThread() override;
  TQtMainThread(const TQtMainThread&) = delete;
  TQtMainThread& operator=(const TQtMainThread&) = delete;

  void Post(std::function<void()> task) override;
  bool Synchronize(std::function<void()> task) override;
  void RefuseHandOvers() override;
  bool ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) override;
  void Wake() override;
  void SetTimerHandler(receiver::TModuleTimer timer, std::function<void()> handler) override;
  void SetTimer(receiver::TModuleTimer timer, uint64_t intervalMs, bool enabled) override;
  bool TimerEnabled(receiver::TModuleTimer timer) const override;
  // Workers waiting in Synchronize now (tests wait on it).
  size_t WaitingHandOvers();

 private:
  struct THandOver {
    bool Running = false;
    bool Done = false;
    bool Refused = false;
  };
  bool InOwnThread() const;

  std::unique_ptr<QObject> FContext;  // receives the posted tasks; lives in the loop's thread
  // A module timer: a QTimer counts at most kTimerStepMs at a time, so intervals of many
  // days keep their length.
  struct TModuleTimerState {
    QTimer Timer;
    std::function<void()> Handler;
    uint64_t IntervalMs = 0;
    std::chrono::steady_clock::time_point Due{};
  };
  void ArmTimer(TModuleTimerState& State);
  void TimerStep(TModuleTimerState& State);
  TModuleTimerState FTimers[receiver::kModuleTimerCount];
  // Guards the hand-overs' states and FRefused.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::set<std::shared_ptr<THandOver>> FWaiting;
  bool FRefused = false;
};

}  // namespace forms
