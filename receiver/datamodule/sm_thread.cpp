/*
 * Moves driver messages from a thread's own queue to the main thread, one at a time and under
 * CommonSemaphore. Execute sleeps on the close event, the drain event and the queue, and
 * TakeOneMessage carries one message across. Start comes first, Drain begins an orderly stop, and
 * Close ends the loop and joins the thread.
 */
#include "receiver/datamodule/sm_thread.h"

#include <array>
#include <chrono>
#include <exception>
#include <string>

#include "foundation/helpers.h"
#include "platform/message_thread.h"
#include "receiver/datamodule/main_thread.h"

namespace receiver {

namespace {

// How long a pass waits for the hand-over semaphore before it lets the message wait.
constexpr uint32_t kSemaphoreWaitMs = 100;

void LogSMThread(const std::string& line) { foundation::DebugOutput("TSMThread: " + line); }

}  // namespace

TSMThread::TSMThread(TMainThread& MainThread, TDispatch Dispatch)
    : FMainThread(MainThread), FDispatch(std::move(Dispatch)) {}

TSMThread::~TSMThread() { Close(); }

bool TSMThread::Start() {
  if (FThread.joinable()) return true;
  std::string error;
  if (!platform::StartMessageThread(FThread, FThreadID, [this] { Execute(); }, error)) {
    LogSMThread("cannot start: " + error);
    FClosedEvent.Set();  // nothing to wait for at the stop
    return false;
  }
  return true;
}

void TSMThread::Drain(uint32_t MaxMs) {
  // The time is stored before the event is set, because Execute reads it as soon as it sees the
  // event.
  FDrainMs = MaxMs;
  FDrainEvent.Set();
}

void TSMThread::Close() {
  FCloseEvent.Set();
  // A thread that joined itself would wait for its own end, so a call from this thread only sets
  // the event.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TSMThread::Execute() {
  std::array<platform::Waitable*, 2> handles{&FCloseEvent, &FDrainEvent};
  bool draining = false;
  std::chrono::steady_clock::time_point drainEnd;
  for (;;) {
    uint32_t signalled;
    if (draining) {
      if (FCloseEvent.IsSet()) break;
      if (platform::PendingMessageCount() == 0) break;
      if (std::chrono::steady_clock::now() >= drainEnd) break;
      // Draining skips the wait, so a drain event that is still set cannot restart the deadline.
      // The value 2, the handle count, is the wait's answer for a queued message.
      signalled = static_cast<uint32_t>(handles.size());
    } else {
      signalled = platform::MsgWaitForMultipleObjects(handles, platform::kInfinite, true);
    }
    if (signalled == 0) break;  // CloseEvent
    if (signalled == 1) {       // drain, then leave
      draining = true;
      drainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDrainMs.load());
      continue;
    }
    if (signalled != handles.size()) {
      LogSMThread("wait failed (" + std::to_string(signalled) + "), the thread ends");
      break;
    }
    try {
      TakeOneMessage();
    } catch (const std::exception& e) {
      // One handler's fault must not end the storage of everything after it.
      LogSMThread("message " + std::to_string(FMsg.message) + " raised: " + e.what());
    } catch (...) {
      LogSMThread("message " + std::to_string(FMsg.message) + " raised an unknown exception");
    }
  }
  const uint32_t left = platform::PendingMessageCount();
  if (left > 0) {
    FDropped = left;
    LogSMThread(std::to_string(left) + " driver messages dropped at the stop");
  }
  platform::CloseMessageQueue();
  FClosedEvent.Set();
  FMainThread.Wake();
}

void TSMThread::TakeOneMessage() {
  // After a timeout the message is still queued, so a later pass can take it.
  if (!foundation::CommonSemaphore.Acquire(kSemaphoreWaitMs)) return;
  // Declared after the acquire: a timeout releases nothing, while each later return or exception
  // gives the semaphore back.
  struct Release {
    ~Release() { foundation::CommonSemaphore.Release(); }
  } release;
  if (!platform::PeekMessage(FMsg, true)) return;
  if (FMsg.message == platform::WM_QUIT) return;
  const TDMMessage msg = FMsg;
  if (!FMainThread.Synchronize([this, msg] { FDispatch(msg); }))
    LogSMThread("message " + std::to_string(msg.message) + " not handed over: the program stops");
}

}  // namespace receiver
