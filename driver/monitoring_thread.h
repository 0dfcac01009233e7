// TMonitoringThread: the driver's supervision thread. It waits on its close event and its
// one-shot timer; each expiry runs a supervision pass (TNRX840::MonitorAccounts, silent
// accounts marked lost) and arms the timer again, so passes start 15 s after the end of
// the previous one. The driver object stops and joins it before releasing its lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/waitable.h"

class TNRX840;

class TMonitoringThread {
 public:
  explicit TMonitoringThread(TNRX840* owner);
  ~TMonitoringThread();
  TMonitoringThread(const TMonitoringThread&) = delete;
  TMonitoringThread& operator=(const TMonitoringThread&) = delete;

  // Sets CloseEvent and joins the thread; nothing when it has already been joined.
  void Stop();

  // The pause between two passes (relative, 100-nanosecond units). Tests shorten it; the
  // timer is armed again at once with the new pause.
  void SetPassDueTime(int64_t due100ns);

  std::atomic<int64_t> FDueTime{-150'000'000};  // 15 s
  platform::WaitableTimer MonitoringWaitEvent{true};
  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};

 private:
  void Execute();
  void MonitorTick();

  TNRX840* fOwner;
  std::thread thread_;
};
