#include "driver/monitoring_thread.h"

#include "driver/driver_log.h"

TMonitoringThread::TMonitoringThread(TNRX840* owner) : fOwner(owner) {
  thread_ = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      // Nothing leaves the thread's top; the owner still joins it.
    }
    ClosedEvent.Set();
  });
}

TMonitoringThread::~TMonitoringThread() { Stop(); }

void TMonitoringThread::Stop() {
  if (!thread_.joinable()) return;
  CloseEvent.Set();
  thread_.join();
}

void TMonitoringThread::Execute() {
  platform::Waitable* handles[] = {&CloseEvent};
  for (;;) {
    const uint32_t woken = platform::WaitForMultipleObjects(std::span<platform::Waitable* const>(handles), platform::kInfinite);
    if (woken == 0) break;
    if (woken == platform::kWaitFailed) {
      DriverLog(kLogLevelError, "TMonitoringThread - wait failed");
      break;
    }
  }
  CloseEvent.Reset();
  ClosedEvent.Set();
}
