#include <array>
#include <exception>
#include <string>

#include "foundation/helpers.h"
#include "platform/message_thread.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

// How long a pass waits for the hand-over semaphore: a message, a tick.
constexpr uint32_t kMessageSemaphoreWaitMs = 100;
constexpr uint32_t kTickSemaphoreWaitMs = 50;

void LogSMThread(const std::string& line) { foundation::DebugOutput("TSMThread: " + line); }

struct TSemaphoreRelease {
  ~TSemaphoreRelease() { foundation::CommonSemaphore.Release(); }
};

}  // namespace

TSMThread::TSMThread(TSiteManager& SiteMan, receiver::TMainThread& MainThread, const TSMThreadTimes& Times)
    : FSiteMan(SiteMan),
      FMainThread(MainThread),
      FPanelDueTime(Times.PanelDueTime),
      FScheduleStatusDueTime(Times.ScheduleStatusDueTime) {}

TSMThread::~TSMThread() {
  Close();
  Join();
}

bool TSMThread::Start() {
  if (FThread.joinable()) return true;
  std::string error;
  if (!platform::StartMessageThread(FThread, FThreadID, [this] { Execute(); }, error)) {
    LogSMThread("cannot start: " + error);
    ClosedEvent.Set();
    return false;
  }
  return true;
}

void TSMThread::Join() {
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TSMThread::Execute() {
  UpdatePanelTimeEvent.Set(FPanelDueTime);
  ScheduleStatusTimeEvent.Set(FScheduleStatusDueTime);
  const std::array<platform::Waitable*, 4> handles{&CloseEvent, &WaitEvent, &UpdatePanelTimeEvent,
                                                   &ScheduleStatusTimeEvent};
  for (;;) {
    // While a message waits for its retry the queue is left out of the wait (it would wake
    // the thread at once: the wait is level-triggered for the queue).
    const uint32_t signalled = platform::MsgWaitForMultipleObjects(handles, platform::kInfinite, !FRetryPending);
    if (signalled == 0) break;
    try {
      switch (signalled) {
        case 1:
          WaitEvent.Cancel();
          FRetryPending = false;
          WaitTick();
          break;
        case 2:
          TimerTick(UpdatePanelTimeEvent, FPanelDueTime, &TSiteManager::PanelTimeTick);
          break;
        case 3:
          TimerTick(ScheduleStatusTimeEvent, FScheduleStatusDueTime, &TSiteManager::ScheduleTick);
          break;
        case 4:
          WaitTick();
          break;
        default:
          LogSMThread("wait failed (" + std::to_string(signalled) + "), the thread ends");
          CloseEvent.Set();
          break;
      }
    } catch (const std::exception& e) {
      // One handler's fault must not end the hand-over of everything after it.
      LogSMThread("pass of message " + std::to_string(FMsg.message) + " raised: " + e.what());
    } catch (...) {
      LogSMThread("pass of message " + std::to_string(FMsg.message) + " raised an unknown exception");
    }
    if (CloseEvent.IsSet()) break;
  }
  WaitEvent.Cancel();
  UpdatePanelTimeEvent.Cancel();
  ScheduleStatusTimeEvent.Cancel();
  platform::CloseMessageQueue();
  ClosedEvent.Set();
  FMainThread.Wake();
}

void TSMThread::WaitTick() {
  if (!foundation::CommonSemaphore.Acquire(kMessageSemaphoreWaitMs)) {
    // The message stays queued; tried again 1 ms later.
    FRetryPending = true;
    WaitEvent.Set(kRetryDueTime);
    return;
  }
  TSemaphoreRelease release;
  if (!platform::PeekMessage(FMsg, true)) return;
  if (CloseEvent.IsSet() || FMsg.message == platform::WM_QUIT) return;
  const TSMMessage msg = FMsg;
  TSiteManager& siteMan = FSiteMan;
  if (!FMainThread.Synchronize([&siteMan, msg] { siteMan.DispatchMessage(msg); }))
    LogSMThread("message " + std::to_string(msg.message) + " not handed over: the program stops");
}

bool TSMThread::TimerTick(platform::WaitableTimer& Timer, int64_t Due, void (TSiteManager::*Tick)()) {
  // Not obtained: the timer stays signalled and the tick is tried on the next pass.
  if (!foundation::CommonSemaphore.Acquire(kTickSemaphoreWaitMs)) return false;
  TSemaphoreRelease release;
  Timer.Cancel();
  struct TRearm {
    platform::WaitableTimer& Timer;
    int64_t Due;
    ~TRearm() { Timer.Set(Due); }
  } rearm{Timer, Due};
  TSiteManager& siteMan = FSiteMan;
  FMainThread.Synchronize([&siteMan, Tick] { (siteMan.*Tick)(); });
  return true;
}

}  // namespace sites
