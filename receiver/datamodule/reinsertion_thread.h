// Reports again, when the program starts, the received events of the earlier run that the
// automation software never confirmed (see AwaitsDelivery): each goes back to the driver's
// reporting queue, marked reinserted, 50 ms apart. While the program runs the driver's own
// queue keeps and sends such events.
// One thread at a time, owned by its creator and joined at its stop; a call while it runs
// makes it run once more afterwards over the events then still waiting, so that no event
// goes out twice from two overlapping runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/waitable.h"
#include "receiver/records/receiver_event_objects.h"

namespace receiver {

using TReinsertionEvents = std::vector<std::unique_ptr<THVXReceiverEvent>>;

// Whether an event in this status still has to reach the automation software: it waited for
// the link (tesCMSDown), or it waited for its acknowledgement in ACK/NAK mode, in the queue
// or sent, when the earlier run ended. With ACK/NAK an unconfirmed event is sent again, as
// the link itself would have done.
bool AwaitsDelivery(TEventStatus Status);

// Copies (Assign) every event of the list that awaits delivery, under ReceiverListsLock.
TReinsertionEvents CopyUndeliveredEvents(const THVXReceiverEventList& List);

class TEventReinsertionThread {
 public:
  using TCopyEvents = std::function<TReinsertionEvents()>;
  using TReinsert = std::function<void(const TReportingEventWithStatus& Event)>;
  static constexpr uint32_t kPauseMs = 50;

  // CopyEvents: the events to report again (called by ReinsertCMSDownEvents and by the
  // thread for a run asked for meanwhile); Reinsert: the driver's ReinsertEvent.
  TEventReinsertionThread(TCopyEvents CopyEvents, TReinsert Reinsert, uint32_t PauseMs = kPauseMs);
  ~TEventReinsertionThread();  // Stop
  TEventReinsertionThread(const TEventReinsertionThread&) = delete;
  TEventReinsertionThread& operator=(const TEventReinsertionThread&) = delete;

  // Copies the waiting events now and starts the thread with them; no thread when there are
  // none. While a run is going, asks for one more run after it.
  void ReinsertCMSDownEvents();
  // Ends the pause at once, drops what is not yet sent and joins the thread; later calls of
  // ReinsertCMSDownEvents do nothing.
  void Stop();
  bool Running() const;
  // Runs started so far (each over one copy of the waiting events).
  int Runs() const;

 private:
  void Execute(TReinsertionEvents Events);
  // Sends the events; false when stopped meanwhile.
  bool SendAll(const TReinsertionEvents& Events);

  TCopyEvents FCopyEvents;
  TReinsert FReinsert;
  uint32_t FPauseMs;
  platform::Event FStopEvent{true, false};
  mutable std::mutex FMutex;
  std::thread FThread;
  bool FRunning = false;
  bool FRunAgain = false;
  bool FStopped = false;
  int FRuns = 0;
};

// The hand-over to the driver's ReinsertEvent: the listed event (found by GUID under
// ReceiverListsLock) leaves tesCMSDown for tesQueued first, as the driver's queue holds it
// again; the driver's own status change follows later, and a pass asked for meanwhile does not
// hand it over a second time.
TEventReinsertionThread::TReinsert ReinsertIntoDriver(std::function<THVXReceiverEventList*()> List,
                                                      TEventReinsertionThread::TReinsert DriverReinsert);

}  // namespace receiver
