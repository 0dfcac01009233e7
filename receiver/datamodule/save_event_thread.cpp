#include "receiver/datamodule/save_event_thread.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "comm/events/event_list.h"
#include "comm/events/event_stream_io.h"
#include "netmsg/persistent_stream.h"
#include "foundation/helpers.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/site_manager_services.h"

namespace receiver {

namespace {

// How long one wait for the hand-over semaphore lasts before the thread looks whether it
// must end.
constexpr uint32_t kSaveSemaphoreWaitMs = 100;
// Events of a delivery handed to the main thread in one step: enough to make the wake-up's
// cost small beside the saves, few enough that the windows do not wait on a long step.
constexpr int kHandOverEvents = 256;

void LogSaveThread(const std::string& line) { foundation::DebugOutput("Save-event thread: " + line); }

int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

struct TProductFamily {
  uint16_t ProductID;
  TPanelFamily Family;
};

constexpr TProductFamily kProductFamilies[] = {
    {2, TPanelFamily::OLA},         {41216, TPanelFamily::OLA},     {41250, TPanelFamily::OLA},
    {41251, TPanelFamily::OLA},     {41325, TPanelFamily::OLA},     {42014, TPanelFamily::Y43},
    {42015, TPanelFamily::Y43},     {42016, TPanelFamily::Y43},     {42276, TPanelFamily::Y43},
    {42278, TPanelFamily::Y43},     {44627, TPanelFamily::Y43},     {44628, TPanelFamily::Y43},
    {45397, TPanelFamily::WQ1550},  {45412, TPanelFamily::WQ1550},  {45413, TPanelFamily::WQ1550},
};

}  // namespace

TPanelFamily PanelFamilyOfProduct(uint16_t ProductID) {
  for (const TProductFamily& entry : kProductFamilies)
    if (entry.ProductID == ProductID) return entry.Family;
  return TPanelFamily::None;
}

void TDMEventList::Add(std::unique_ptr<TDMEvent> Item) {
  std::lock_guard lock(FLock);
  FItems.push_back(std::move(Item));
}

std::unique_ptr<TDMEvent> TDMEventList::TakeFirst() {
  std::lock_guard lock(FLock);
  if (FItems.empty()) return nullptr;
  std::unique_ptr<TDMEvent> item = std::move(FItems.front());
  FItems.pop_front();
  return item;
}

int TDMEventList::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FItems.size());
}

TDMSaveEventThread::TDMSaveEventThread(TMainThread& MainThread) : FMainThread(MainThread) {}

TDMSaveEventThread::~TDMSaveEventThread() { Close(); }

bool TDMSaveEventThread::Start() {
  if (FThread.joinable()) return true;
  try {
    FThread = std::thread([this] { Execute(); });
  } catch (const std::exception& e) {
    LogSaveThread(std::string("cannot start: ") + e.what());
    FClosedEvent.Set();
    return false;
  }
  return true;
}

void TDMSaveEventThread::Add(uint32_t AccountNo, uint32_t PanelItemNo, std::shared_ptr<TPanelInfo> PanelInfo,
                             foundation::TStream& MS, bool BufferEvents) {
  auto item = std::make_unique<TDMEvent>();
  item->AccountNo = AccountNo;
  item->PanelItemNo = PanelItemNo;
  item->PanelInfo = std::move(PanelInfo);
  const int64_t position = MS.Position();
  item->MS.CopyFrom(MS, 0);
  MS.SetPosition(position);
  item->MS.SetPosition(0);
  (BufferEvents ? FBufferEventList : FLiveEventList).Add(std::move(item));
  FEventReady.Set();
}

void TDMSaveEventThread::Stop(uint32_t MaxMs) {
  FStopDeadline = SteadyNow() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::milliseconds(MaxMs))
                                    .count();
  FStopping = true;
  FCloseEvent.Set();
}

void TDMSaveEventThread::Close() {
  FAbort = true;
  FCloseEvent.Set();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TDMSaveEventThread::MustEnd() const {
  return FAbort.load() || (FStopping.load() && SteadyNow() >= FStopDeadline.load());
}

void TDMSaveEventThread::Execute() {
  std::array<platform::Waitable*, 2> handles{&FCloseEvent, &FEventReady};
  const auto step = [this] {
    try {
      ProcessStep();
    } catch (const std::exception& e) {
      LogSaveThread(std::string("a step failed: ") + e.what());
    } catch (...) {
      LogSaveThread("a step failed");
    }
  };
  for (;;) {
    const uint32_t signalled = platform::WaitForMultipleObjects(handles, platform::kInfinite);
    if (signalled == 0) break;  // CloseEvent
    if (signalled != 1) {
      LogSaveThread("wait failed (" + std::to_string(signalled) + "), the thread ends");
      break;
    }
    // Reset before the step: an Add during the step sets it again.
    FEventReady.Reset();
    step();
    if (Pending() > 0 && !MustEnd()) FEventReady.Set();
  }
  // The stop: what is held is saved while the time lasts.
  while (Pending() > 0 && !MustEnd()) step();
  uint32_t deliveries = 0;
  for (TDMEventList* list : {&FLiveEventList, &FBufferEventList})
    while (std::unique_ptr<TDMEvent> item = list->TakeFirst()) {
      ++deliveries;
      FUnsavedEvents += EventsIn(*item);
    }
  if (FUnsavedEvents.load() > 0)
    LogSaveThread(std::to_string(FUnsavedEvents.load()) + " panel events not saved at the stop (" +
                  std::to_string(deliveries) + " deliveries not started)");
  FClosedEvent.Set();
  FMainThread.Wake();
}

uint32_t TDMSaveEventThread::EventsIn(TDMEvent& Item) const {
  comm::TNXEventList list;
  try {
    list.LoadFromStream(Item.MS);
  } catch (const std::exception&) {
    // The events read before the break count.
  }
  return static_cast<uint32_t>(list.Count());
}

void TDMSaveEventThread::ProcessStep() {
  if (std::unique_ptr<TDMEvent> item = FLiveEventList.TakeFirst()) SaveItem(*item);
  if (MustEnd()) return;
  if (std::unique_ptr<TDMEvent> item = FBufferEventList.TakeFirst()) SaveItem(*item);
}

void TDMSaveEventThread::SaveItem(TDMEvent& Item) {
  auto delivery = std::make_shared<comm::TNXEventList>();
  comm::TNXEventList& list = *delivery;
  FCurrentDelivery = delivery;
  struct Forget {
    std::shared_ptr<comm::TNXEventList>& Current;
    ~Forget() { Current.reset(); }
  } forget{FCurrentDelivery};
  // The delivery is read and handed over in steps: the first events reach the database while
  // the rest are still being read. Once hand-overs stop, the rest is read only to be counted.
  int handed = 0;
  bool stopped = false;
  const auto handOver = [&](int last) {
    for (int i = handed; i < last; ++i) {
      comm::TNXCustomEvent* event = list.GetItems(i);
      if (event == nullptr) continue;
      event->AccountNo = Item.AccountNo;
      event->PanelItemNo = Item.PanelItemNo;
      event->PanelInfoRef = Item.PanelInfo.get();
    }
    if (MustEnd() || !HandOver(list, handed, last)) {
      stopped = true;
      return;
    }
    handed = last;
  };
  try {
    if (Item.MS.Size() > 0) {
      Item.MS.SetPosition(0);
      netmsg::TPSReader reader(Item.MS);
      reader.ReadSignature();
      comm::ReadObjects(reader, comm::TNXCustomEvent::StaticClassInfo(),
                        [&](std::unique_ptr<netmsg::TPSPersistent> event) {
                          list.Add(comm::TakeAs<comm::TNXCustomEvent>(std::move(event)));
                          if (!stopped && list.Count() - handed >= kHandOverEvents) handOver(list.Count());
                        });
    }
  } catch (const std::exception&) {
    // The events read before the break are saved; the stream's bytes are not logged.
    LogSaveThread("a delivery's event list breaks off after " + std::to_string(list.Count()) + " events");
  }
  if (!stopped && handed < list.Count()) handOver(list.Count());
  if (stopped) FUnsavedEvents += static_cast<uint32_t>(list.Count() - handed);
}

bool TDMSaveEventThread::HandOver(comm::TNXEventList& List, int First, int Last) {
  // The site manager hands over under the same semaphore: table writes never overlap.
  while (!foundation::CommonSemaphore.Acquire(kSaveSemaphoreWaitMs))
    if (MustEnd()) return false;
  struct Release {
    ~Release() { foundation::CommonSemaphore.Release(); }
  } release;
  // A burst's events go over in steps of many: one wake of the main thread per event cost
  // more than the saves themselves.
  if (FMainThread.Synchronize([this, &List, First, Last] {
        for (int i = First; i < Last; ++i)
          if (comm::TNXCustomEvent* event = List.GetItems(i)) SaveOne(*event);
      }))
    return true;
  FAbort = true;  // hand-overs are refused: the program stops
  return false;
}

void TDMSaveEventThread::SaveOne(comm::TNXCustomEvent& Event) {
  try {
    Dispatch(Event);
  } catch (const std::exception& e) {
    // The row was not written; the delivery goes on with its next event.
    ++*FFailedEvents;
    LogSaveThread(std::string("a panel event could not be saved: ") + e.what());
  } catch (...) {
    ++*FFailedEvents;
    LogSaveThread("a panel event could not be saved");
  }
}

void TDMSaveEventThread::Dispatch(comm::TNXCustomEvent& Event) {
  const auto* info = static_cast<const TPanelInfo*>(Event.PanelInfoRef);
  if (info == nullptr) return;
  const TDMSaveLiveEvent* callback = nullptr;
  switch (PanelFamilyOfProduct(info->ProductID)) {
    case TPanelFamily::Y43: callback = &OnSaveEventY43; break;
    case TPanelFamily::WQ1550: callback = &OnSaveEventWQ1550; break;
    case TPanelFamily::OLA: callback = &OnSaveEventOLA; break;
    case TPanelFamily::None: return;  // another product: the event is skipped
  }
  if (callback == nullptr || !*callback) return;
  bool saved = false;
  (*callback)(*this, Event, saved);
}

}  // namespace receiver
