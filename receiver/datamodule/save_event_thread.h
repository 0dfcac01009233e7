// TDMSaveEventThread: the panel events that the site manager reads out of connected panels
// arrive as serialized event lists (deliveries); the thread queues them, turns each back
// into events and hands every event on its own to the main thread, where the save routine
// of its panel family writes the row.
//
// Two queues, live and buffered; a step saves the first live delivery, then the first
// buffered one, so a live event never waits behind a long buffer read for more than one
// delivery. Add wakes the thread, and steps follow one another while work remains; an idle
// thread sleeps in one wait on its close and ready events. Each hand-over holds
// CommonSemaphore (as the site manager's own hand-overs do), and the main loop runs between
// two hand-overs.
//
// An event whose save raises loses its row only: the failure is logged and the delivery
// goes on. The save routines queue the rows for the database writer, which commits them
// after the hand-over; a delivery's events stay alive until the last of their outcomes. A stream that breaks off part-way gives the events read before the break.
//
// The owner stops the thread with Stop while the main thread still serves hand-overs: the
// thread saves what it holds until the time given passes, then leaves, counting in a log
// line what it could not save; Close joins it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/streams.h"
#include "platform/waitable.h"

namespace comm {
class TNXCustomEvent;
class TNXEventList;
class TPanelInfo;
}  // namespace comm

namespace receiver {

class TMainThread;
using comm::TPanelInfo;

// One queued delivery.
struct TDMEvent {
  foundation::TMemoryStream MS;  // a copy of the serialized event list as delivered
  uint32_t AccountNo = 0;        // item number of the account whose panel sent it
  uint32_t PanelItemNo = 0;
  // The panel's description, kept alive until the delivery is saved (its account may be
  // freed meanwhile).
  std::shared_ptr<TPanelInfo> PanelInfo;
};

// An owning queue of deliveries with a lock of its own, taken per operation.
class TDMEventList {
 public:
  void Add(std::unique_ptr<TDMEvent> Item);
  // The first delivery, out of the queue; null when empty.
  std::unique_ptr<TDMEvent> TakeFirst();
  int Count() const;

 private:
  mutable std::mutex FLock;
  std::deque<std::unique_ptr<TDMEvent>> FItems;
};

// The panel family of a product id.
enum class TPanelFamily { None, Y43, WQ1550, OLA };
TPanelFamily PanelFamilyOfProduct(uint16_t ProductID);

class TDMSaveEventThread {
 public:
  // The save callback of a family: Saved starts false.
  using TDMSaveLiveEvent = std::function<void(TDMSaveEventThread& Sender, comm::TNXCustomEvent& Event, bool& Saved)>;

  explicit TDMSaveEventThread(TMainThread& MainThread);
  ~TDMSaveEventThread();  // Close
  TDMSaveEventThread(const TDMSaveEventThread&) = delete;
  TDMSaveEventThread& operator=(const TDMSaveEventThread&) = delete;

  // Assigned before Start.
  TDMSaveLiveEvent OnSaveEventY43, OnSaveEventWQ1550, OnSaveEventOLA;

  // Starts the thread; false when it could not start.
  bool Start();
  // Queues a copy of the whole of MS (any thread) and wakes the thread.
  void Add(uint32_t AccountNo, uint32_t PanelItemNo, std::shared_ptr<TPanelInfo> PanelInfo, foundation::TStream& MS,
           bool BufferEvents);
  // Sets CloseEvent: the thread saves what it holds for at most MaxMs, then leaves. Returns
  // at once; the main thread keeps serving hand-overs until Closed().
  void Stop(uint32_t MaxMs);
  // ClosedEvent: the thread has left its loop.
  bool Closed() const { return FClosedEvent.IsSet(); }
  // Ends the saving at the next event (a hand-over it waits for must be refused first) and
  // joins the thread.
  void Close();

  // Deliveries waiting in the two queues.
  int Pending() const { return FLiveEventList.Count() + FBufferEventList.Count(); }
  // Events handed over whose save raised or whose row's commit failed (their rows are not
  // written).
  uint32_t FailedEvents() const { return FFailedEvents->load(); }
  // For a save routine during its hand-over: the delivery being saved (its events live as
  // long as this is held: a row's outcome after the commit may still name its event), and
  // what counts a row that failed after the hand-over (usable after the thread is gone).
  std::shared_ptr<void> CurrentDelivery() const { return FCurrentDelivery; }
  std::function<void()> FailureCounter() const {
    return [failed = FFailedEvents] { ++*failed; };
  }
  // Events left unsaved when the thread ended (the stop's time passed or hand-overs were
  // refused).
  uint32_t UnsavedEvents() const { return FUnsavedEvents.load(); }

 private:
  void Execute();
  // One live and one buffered delivery.
  void ProcessStep();
  void SaveItem(TDMEvent& Item);
  // Hands events [First, Last) of a delivery to the main thread in one step under
  // CommonSemaphore; false once hand-overs are refused or the thread must end.
  bool HandOver(comm::TNXEventList& List, int First, int Last);
  // One event's save on the main thread: a save that raises is counted and logged, and the
  // events after it are still saved.
  void SaveOne(comm::TNXCustomEvent& Event);
  void Dispatch(comm::TNXCustomEvent& Event);
  bool MustEnd() const;
  uint32_t EventsIn(TDMEvent& Item) const;

  TMainThread& FMainThread;
  TDMEventList FLiveEventList, FBufferEventList;
  platform::Event FCloseEvent{true, false};
  platform::Event FClosedEvent{true, false};
  platform::Event FEventReady{true, false};
  std::atomic<bool> FAbort{false};
  std::atomic<bool> FStopping{false};
  std::atomic<int64_t> FStopDeadline{0};  // steady-clock ticks, once stopping
  std::shared_ptr<std::atomic<uint32_t>> FFailedEvents = std::make_shared<std::atomic<uint32_t>>(0);
  std::shared_ptr<comm::TNXEventList> FCurrentDelivery;
  std::atomic<uint32_t> FUnsavedEvents{0};
  std::thread FThread;
};

}  // namespace receiver
