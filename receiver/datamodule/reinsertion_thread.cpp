/*
 * Reports copies of undelivered events again from a worker thread. ReinsertCMSDownEvents copies
 * the events and starts Execute, which sends them through SendAll and takes a new copy for another
 * pass when FRunAgain was set meanwhile. FMutex guards the flags and the run count, while copying
 * and sending happen outside it.
 */
#include "receiver/datamodule/reinsertion_thread.h"

#include <cstring>
#include <exception>
#include <string>

#include "foundation/helpers.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

void LogReinsertion(const std::string& line) { foundation::DebugOutput("Reinsertion: " + line); }

}  // namespace

bool AwaitsDelivery(TEventStatus Status) {
  switch (Status) {
    case tesCMSDown:
    case tesWaitingForACK:
    case tesReportedWaitingForACK:
    case tesACKTimedOut:
      return true;
    default:
      return false;
  }
}

TReinsertionEvents CopyUndeliveredEvents(const THVXReceiverEventList& List) {
  TReinsertionEvents events;
  // Held for the whole walk; the deep copies are then used without the lock.
  std::lock_guard lock(ReceiverListsLock);
  for (int i = 0; i < List.Count(); ++i) {
    const THVXReceiverEvent* event = List.Item(i);
    if (event == nullptr || !AwaitsDelivery(event->EventStatus)) continue;
    auto copy = std::make_unique<THVXReceiverEvent>();
    copy->Assign(*event);
    events.push_back(std::move(copy));
  }
  return events;
}

TEventReinsertionThread::TReinsert ReinsertIntoDriver(std::function<THVXReceiverEventList*()> List,
                                                      TEventReinsertionThread::TReinsert DriverReinsert) {
  return [List = std::move(List), DriverReinsert = std::move(DriverReinsert)](const TReportingEventWithStatus& Event) {
    // Without a driver call the listed event keeps its status, since nothing would send it.
    if (!DriverReinsert) return;
    if (THVXReceiverEventList* list = List ? List() : nullptr) {
      platform::Guid guid;
      std::memcpy(static_cast<void*>(&guid), &Event.InternalEvent.EventGUID, sizeof guid);
      std::lock_guard lock(ReceiverListsLock);
      // The record was made from a copy, so the listed event is found by GUID. Its status is
      // tested again because it may have changed since the copy.
      THVXReceiverEvent* listed = list->GetItemByGUID(guid);
      if (listed != nullptr && AwaitsDelivery(listed->EventStatus)) listed->EventStatus = tesQueued;
    }
    // The lists lock is already released, so the driver is not called under it.
    DriverReinsert(Event);
  };
}

TEventReinsertionThread::TEventReinsertionThread(TCopyEvents CopyEvents, TReinsert Reinsert, uint32_t PauseMs)
    : FCopyEvents(std::move(CopyEvents)), FReinsert(std::move(Reinsert)), FPauseMs(PauseMs) {}

TEventReinsertionThread::~TEventReinsertionThread() { Stop(); }

void TEventReinsertionThread::ReinsertCMSDownEvents() {
  {
    std::lock_guard lock(FMutex);
    if (FStopped) return;
    // The running pass may already be past events that wait now: one more pass after it.
    if (FRunning) {
      FRunAgain = true;
      return;
    }
  }
  // Copied without FMutex, so a stop or another call can come in between; both flags are therefore
  // tested again below.
  TReinsertionEvents events = FCopyEvents();
  if (events.empty()) return;
  std::lock_guard lock(FMutex);
  if (FStopped) return;
  if (FRunning) {
    FRunAgain = true;
    return;
  }
  // The thread of an earlier run has ended (it cleared FRunning as its last step).
  if (FThread.joinable()) FThread.join();
  FRunning = true;
  ++FRuns;
  FThread = std::thread([this, list = std::move(events)]() mutable { Execute(std::move(list)); });
}

bool TEventReinsertionThread::SendAll(const TReinsertionEvents& Events) {
  auto record = std::make_unique<TReportingEventWithStatus>();
  for (const std::unique_ptr<THVXReceiverEvent>& event : Events) {
    if (FStopEvent.IsSet()) return false;
    // A failing event is logged and the rest still go out.
    try {
      event->SaveAsStructure(*record, true);
      FReinsert(*record);
    } catch (const std::exception& e) {
      LogReinsertion(std::string("an event could not be reported again: ") + e.what());
    }
    // Waiting on the stop event lets a stop cut the pause short. The pause also follows the last
    // event: three events at 50 ms take at least 150 ms.
    if (FStopEvent.Wait(FPauseMs)) return false;
  }
  return true;
}

void TEventReinsertionThread::Execute(TReinsertionEvents Events) {
  for (;;) {
    const bool completed = SendAll(Events);
    Events.clear();
    {
      std::lock_guard lock(FMutex);
      // FRunAgain is tested and FRunning cleared under one lock, so a request is either seen here
      // or finds no run and starts a thread.
      if (!completed || FStopped || !FRunAgain) {
        FRunning = false;
        return;
      }
      FRunAgain = false;
    }
    // The pass asked for meanwhile: over the events still waiting now.
    try {
      Events = FCopyEvents();
    } catch (const std::exception& e) {
      LogReinsertion(std::string("the waiting events could not be copied: ") + e.what());
    }
    // An empty copy does not count as a run; the next turn sends nothing and ends unless another
    // pass was asked for.
    if (!Events.empty()) {
      std::lock_guard lock(FMutex);
      ++FRuns;
    }
  }
}

void TEventReinsertionThread::Stop() {
  {
    std::lock_guard lock(FMutex);
    FStopped = true;
  }
  FStopEvent.Set();
  // Joined outside FMutex, which Execute needs to finish. FStopped is already set, so no new
  // thread can start, and a second Stop finds nothing to join.
  if (FThread.joinable()) FThread.join();
}

bool TEventReinsertionThread::Running() const {
  std::lock_guard lock(FMutex);
  return FRunning;
}

int TEventReinsertionThread::Runs() const {
  std::lock_guard lock(FMutex);
  return FRuns;
}

}  // namespace receiver
