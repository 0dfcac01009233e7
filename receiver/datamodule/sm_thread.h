// TSMThread: the driver-host thread. The driver posts its thread messages to this thread's
// queue; the thread takes one message at a time and, holding CommonSemaphore, hands it to
// the main thread, where the data module handles it.
//
// The thread sleeps in one wait on its close and drain events and its queue (the
// platform's wait is level-triggered for the queue, so a burst is drained message after
// message with no poll timer and no pause). A handler that raises is logged with the
// message number and the thread goes on. The stop first drains: what the driver had
// already queued (events acknowledged to panels) is handed over, for at most the time
// given, before the thread leaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/thread_messages.h"
#include "platform/waitable.h"

namespace receiver {

class TMainThread;

using TDMMessage = platform::ThreadMessage;

class TSMThread {
 public:
  // Dispatch runs in the main thread for every message taken.
  using TDispatch = std::function<void(const TDMMessage& Msg)>;

  TSMThread(TMainThread& MainThread, TDispatch Dispatch);
  ~TSMThread();  // Close
  TSMThread(const TSMThread&) = delete;
  TSMThread& operator=(const TSMThread&) = delete;

  // Starts the thread and answers once its queue exists; false when it could not start.
  bool Start();
  platform::ThreadId ThreadID() const { return FThreadID; }

  // Asks the thread to hand over what its queue holds, then leave (at most MaxMs for the
  // queue, then the rest is dropped with the queue). Returns at once; Closed() tells.
  void Drain(uint32_t MaxMs);
  // Sets CloseEvent and joins the thread. Hand-overs should be refused first, so that a
  // hand-over the thread waits for returns.
  void Close();
  // ClosedEvent: the thread has left its loop.
  bool Closed() const { return FClosedEvent.IsSet(); }
  // Messages dropped with the queue at the end (drain time passed).
  uint32_t DroppedMessages() const { return FDropped.load(); }

 private:
  void Execute();
  void TakeOneMessage();

  TMainThread& FMainThread;
  TDispatch FDispatch;
  TDMMessage FMsg;  // the message being dispatched
  platform::Event FCloseEvent{true, false};
  platform::Event FDrainEvent{true, false};
  platform::Event FClosedEvent{true, false};
  std::atomic<uint32_t> FDrainMs{0};
  std::atomic<uint32_t> FDropped{0};
  platform::ThreadId FThreadID = 0;
  std::thread FThread;
};

}  // namespace receiver
