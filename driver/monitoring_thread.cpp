/*
 * Runs supervision passes one after another on a thread of its own until the close event ends the
 * wait loop; the pause is read from FDueTime each time the thread arms the timer.
 */
#include "driver/monitoring_thread.h"

#include <exception>
#include <string>

#include "driver/driver_log.h"
#include "driver/nrx840.h"

TMonitoringThread::TMonitoringThread(TNRX840* owner) : fOwner(owner) {
  thread_ = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      // Nothing leaves the thread's top; the owner still joins it.
    }
    // Execute sets this itself on a normal return; set here too, it is also signalled when an
    // exception ended the loop.
    ClosedEvent.Set();
  });
}

TMonitoringThread::~TMonitoringThread() { Stop(); }

void TMonitoringThread::Stop() {
  if (!thread_.joinable()) return;
  CloseEvent.Set();
  thread_.join();
}

void TMonitoringThread::SetPassDueTime(int64_t due100ns) {
  FDueTime.store(due100ns);
  MonitoringWaitEvent.Set(due100ns);
}

void TMonitoringThread::Execute() {
  MonitoringWaitEvent.Set(FDueTime.load());
  platform::Waitable* handles[] = {&CloseEvent, &MonitoringWaitEvent};
  for (;;) {
    const uint32_t woken = platform::WaitForMultipleObjects(std::span<platform::Waitable* const>(handles), platform::kInfinite);
    if (woken == 0) break;
    if (woken == platform::kWaitFailed) {
      DriverLog(kLogLevelError, "TMonitoringThread - wait failed");
      break;
    }
    if (woken == 1) MonitorTick();
  }
  MonitoringWaitEvent.Cancel();
  CloseEvent.Reset();
  ClosedEvent.Set();
}

void TMonitoringThread::MonitorTick() {
  MonitoringWaitEvent.Cancel();
  try {
    if (fOwner != nullptr) fOwner->MonitorAccounts();
  } catch (const std::exception& e) {
    try {
      DriverLog(kLogLevelError, std::string("MonitorAccounts - ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  // Reached after a failed pass too, as the handlers above swallow its exception; otherwise the
  // one-shot timer would start no further pass.
  MonitoringWaitEvent.Set(FDueTime.load());
}
