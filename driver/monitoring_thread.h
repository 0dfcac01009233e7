// TMonitoringThread: the driver's supervision thread. It waits on its close event; the
// supervision pass (silent accounts marked lost, 15 s after the previous pass ends) joins
// this wait as a timer when the account supervision is built. The driver object stops and
// joins it before releasing its lists.
#pragma once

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

  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};

 private:
  void Execute();

  TNRX840* fOwner;
  std::thread thread_;
};
