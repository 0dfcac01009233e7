/*
 * Holds the monitoring model of a panel: it sizes the status lists, hands out items and events as
 * streams, and passes changes on to hooks. CreateMonitoring makes a model from a class name, fills
 * in the panel's version data, then runs Create and ClearHooks, so hooks are assigned afterwards.
 * Single items are pulled by number, index or supply type and stay in the model, while an event
 * pull writes out the whole list and empties it under one lock. Status items such as TModuleStatus
 * call the Do... notifiers, which call a hook in the caller's own thread.
 */
#include "monitoring/model/monitoring.h"

#include "comm/events/custom_event.h"
#include "netmsg/memory_stream.h"

#include <mutex>
#include <typeinfo>

namespace monitoring {

NX_DEFINE_CLASS(TMonitoring)

TMonitoring::TMonitoring() = default;

// No hook may fire while the model is torn down.
TMonitoring::~TMonitoring() { ClearHooks(); }

// Gives the counters and the clock their starting values; the lists and the hooks are left alone.
// CreateMonitoring calls it once the panel's version fields are set.
void TMonitoring::Create() {
  PanelDateTime = platform::Now();
  BufferCycleCounter = -1;
  LastUniqueEventID = -1;
  LastUniqueBufferedEventID = -1;
  BufferedEventPointer = 0;
  UploadingBufferedEventCount = 0;
  BufferedEventCount = 0;
}

// Covers every hook the notifiers below can raise. A new hook has to be added here too, because
// the destructor relies on this method to silence the model and CreateMonitoring relies on it to
// hand out a model without hooks.
void TMonitoring::ClearHooks() {
  OnZoneStatusChanged = nullptr;
  OnDoorbellStatusChanged = nullptr;
  OnMonitoringPanelStatusChanged = nullptr;
  OnMonitoringPanelEventStatusChanged = nullptr;
  OnKeypadStatusChanged = nullptr;
  OnRepeaterStatusChanged = nullptr;
  OnSirenStatusChanged = nullptr;
  OnVirtualInputStatusChanged = nullptr;
  OnPGMStatusChanged = nullptr;
  OnPGMOptionsChanged = nullptr;
  OnPGMTimeChanged = nullptr;
  OnOutputStatusChanged = nullptr;
  OnOutputStatusExChanged = nullptr;
  OnMacroStatusChanged = nullptr;
  OnAUXStatusChanged = nullptr;
  OnIPStatusChanged = nullptr;
  OnDoorStatusChanged = nullptr;
  OnAreaStatusChanged = nullptr;
  OnAreaExitDelayChanged = nullptr;
  OnAreaEntryDelayChanged = nullptr;
  OnAreaFireDelayChanged = nullptr;
  OnAreaDelayDisarmChanged = nullptr;
  OnSupplyStatusChanged = nullptr;
  OnGlobalSystemTroublesGroupChanged = nullptr;
  OnGlobalSystemTroublesSystemChanged = nullptr;
  OnGlobalSystemTroublesDialerChanged = nullptr;
  OnGlobalSystemTroublesModuleChanged = nullptr;
  OnGlobalSystemTroublesBusChanged = nullptr;
  OnGlobalSystemTroublesGSMChanged = nullptr;
  OnGlobalSystemTroublesIPChanged = nullptr;
  OnNewModuleDetected = nullptr;
  OnModuleDeleted = nullptr;
  OnModuleStatusChanged = nullptr;
  OnModuleProgressChanged = nullptr;
  OnPanelProgressChanged = nullptr;
  OnModuleListUploadFinished = nullptr;
  OnNewLiveEvents = nullptr;
  OnNewBufferedEvents = nullptr;
  OnNewNotifyEvent = nullptr;
  OnProgrammingProgressionNotifyEvent = nullptr;
  OnNotifyTokenReleasedEvent = nullptr;
  OnBufferedEventsUploadFinished = nullptr;
  OnIncIgnoredEvents = nullptr;
  OnSignalStrengthChanged = nullptr;
  OnDateTimeChanged = nullptr;
}

// ---- sizing ----

namespace {

// Replaces the content of a list with n fresh items, calling number with k from 1 to n so that the
// caller decides what k means for that item. A count of zero or less leaves the list as it is and
// does not empty it. Otherwise the old items and their state go, so item pointers fetched earlier
// have to be looked up again.
template <class List, class Item, class Number>
void SizeStatusList(List& list, int n, Number&& number) {
  if (n <= 0) return;
  list.Clear();
  for (int k = 1; k <= n; ++k) {
    auto item = std::make_unique<Item>();
    // Numbered before it is added, so the list never holds an item without its number.
    number(*item, k);
    list.Add(std::move(item));
  }
}

}  // namespace

// Zone k lands at index k - 1, which is the place where GetZoneStatus looks for it. Doors and
// areas follow the same rule.
void TMonitoring::SetZoneCount(int n) {
  SizeStatusList<TZoneStatusList, TMZoneStatus>(Zones, n, [](TMZoneStatus& i, int k) { i.ZoneNo = k; });
}
void TMonitoring::SetVirtualInputCount(int n) {
  SizeStatusList<TVirtualInputStatusList, TMVirtualInputStatus>(VirtualInputs, n,
                                                                 [](TMVirtualInputStatus& i, int k) { i.VirtualInputNo = k; });
}
void TMonitoring::SetPGMCount(int n) {
  SizeStatusList<TPGMStatusList, TMPGMStatus>(PGMs, n, [](TMPGMStatus& i, int k) { i.No = k; });
}
void TMonitoring::SetAUXCount(int n) {
  SizeStatusList<TAUXStatusList, TMAUXStatus>(AUXs, n, [](TMAUXStatus& i, int k) { i.No = k; });
}
void TMonitoring::SetDoorCount(int n) {
  SizeStatusList<TDoorStatusList, TMDoorStatus>(Doors, n, [](TMDoorStatus& i, int k) { i.DoorNo = k; });
}
void TMonitoring::SetAreaCount(int n) {
  SizeStatusList<TAreaStatusList, TMAreaStatus>(Areas, n, [](TMAreaStatus& i, int k) { i.PartitionNo = k; });
}
// Gives the modules the bus addresses 1 to n. Each still has msNotAssigned from its constructor,
// so GetModuleEx passes over it until its status is set.
void TMonitoring::SetModuleCount(int n) {
  SizeStatusList<TModuleStatusList, TModuleStatus>(Modules, n, [](TModuleStatus& i, int k) { i.BusAddress = k; });
}
// Supplies get no number, since GetSupplyStatus finds them by SupplyType; that field has to be
// filled in after sizing.
void TMonitoring::SetSupplyCount(int n) {
  SizeStatusList<TSupplyStatusList, TMSupplyStatus>(Supplies, n, [](TMSupplyStatus&, int) {});
}
// Numbered from 0, unlike zones or doors: a count of 2 gives receivers 0 and 1. RF devices,
// doorbells, keypads, repeaters and sirens are numbered the same way.
void TMonitoring::SetIPRCount(int n) {
  SizeStatusList<TIPReceiverList, TMIPReceiverStatus>(IPReceivers, n,
                                                       [](TMIPReceiverStatus& i, int k) { i.IPReceiverNo = k - 1; });
}
void TMonitoring::SetRFDeviceCount(int n) {
  SizeStatusList<TRFDeviceList, TMRFDeviceStatus>(RFDevices, n, [](TMRFDeviceStatus& i, int k) { i.RFDeviceNo = k - 1; });
}
void TMonitoring::SetDoorBellCount(int n) {
  SizeStatusList<TDoorbellStatusList, TMDoorbellStatus>(DoorBells, n, [](TMDoorbellStatus& i, int k) { i.DoorbellNo = k - 1; });
}
void TMonitoring::SetKeypadCount(int n) {
  SizeStatusList<TKeypadStatusList, TMKeypadStatus>(Keypads, n, [](TMKeypadStatus& i, int k) { i.Number = k - 1; });
}
void TMonitoring::SetRepeaterCount(int n) {
  SizeStatusList<TRepeaterStatusList, TMRepeaterStatus>(Repeaters, n, [](TMRepeaterStatus& i, int k) { i.Number = k - 1; });
}
void TMonitoring::SetSirenCount(int n) {
  SizeStatusList<TSirenStatusList, TMSirenStatus>(Sirens, n, [](TMSirenStatus& i, int k) { i.Number = k - 1; });
}

// Looks at the first area only, so it speaks for the whole panel just as long as the areas agree,
// as they do after SetHoldQEnabled. Without areas the answer is false.
bool TMonitoring::HoldQEnabled() const {
  return Areas.Count() > 0 && Areas.First()->PartitionStatus().Contains(panel::TPartitionStatus::ptInHoldQ);
}

void TMonitoring::SetHoldQEnabled(bool value) {
  for (int i = 0; i < Areas.Count(); ++i) {
    TMAreaStatus* area = Areas.Items(i);
    // Works on a copy and hands it back through the setter, so the other members of the set are
    // kept and the area handles the change itself.
    panel::TPartitionsStatus s = area->PartitionStatus();
    if (value) s.Include(panel::TPartitionStatus::ptInHoldQ);
    else s.Exclude(panel::TPartitionStatus::ptInHoldQ);
    area->SetPartitionStatus(s);
  }
}

// ---- pulls ----

namespace {

// Common end of the single item pulls: a missing item or stream gives E_FAIL, otherwise the result
// is that of the serialization.
HRESULT PullItem(const netmsg::TPSPersistent* item, foundation::TStream* MS) {
  if (!item || !MS) return foundation::E_FAIL;
  return netmsg::PersistentToStream(item, MS);
}

// For numbers that start at 1. With 8 items, 1 reads index 0 and 8 reads index 7, while 0 and 9
// fail. Only the position counts; the number stored in the item is not compared, so the list has
// to stay in the order SizeStatusList gave it.
template <class List>
HRESULT PullByNumber(const List& list, foundation::TStream* MS, int32_t number) {
  if (number < 1 || number > list.Count()) return foundation::E_FAIL;
  return PullItem(list.Items(number - 1), MS);
}

// For positions that start at 0. With 8 items, 0 to 7 are valid and 8 fails.
template <class List>
HRESULT PullByIndex(const List& list, foundation::TStream* MS, int32_t index) {
  if (index < 0 || index >= list.Count()) return foundation::E_FAIL;
  return PullItem(list.Items(index), MS);
}

}  // namespace

HRESULT TMonitoring::GetZoneStatus(foundation::TStream* MS, int32_t ZoneNo) const { return PullByNumber(Zones, MS, ZoneNo); }
HRESULT TMonitoring::GetDoorStatus(foundation::TStream* MS, int32_t DoorNo) const { return PullByNumber(Doors, MS, DoorNo); }
HRESULT TMonitoring::GetAreaStatus(foundation::TStream* MS, int32_t AreaNo) const { return PullByNumber(Areas, MS, AreaNo); }
// Takes the position, not the number: index 0 gives the PGM that SetPGMCount numbered 1. The same
// holds for AUX items.
HRESULT TMonitoring::GetPGMStatus(foundation::TStream* MS, int32_t index) const { return PullByIndex(PGMs, MS, index); }
HRESULT TMonitoring::GetAUXStatus(foundation::TStream* MS, int32_t index) const { return PullByIndex(AUXs, MS, index); }
HRESULT TMonitoring::GetOutputStatus(foundation::TStream* MS, int32_t index) const { return PullByIndex(Outputs, MS, index); }
HRESULT TMonitoring::GetMacroStatus(foundation::TStream* MS, uint16_t index) const { return PullByIndex(Macros, MS, index); }

// The first supply of that type wins, and a type no supply has gives E_FAIL.
HRESULT TMonitoring::GetSupplyStatus(foundation::TStream* MS, panel::TSupplyType SupplyID) const {
  for (int i = 0; i < Supplies.Count(); ++i)
    if (Supplies.Items(i)->SupplyType == SupplyID) return PullItem(Supplies.Items(i), MS);
  return foundation::E_FAIL;
}

// This pull and the two after it read members of the model itself, so there is no range to check
// and a null stream is refused by PullItem.
HRESULT TMonitoring::GetGlobalStatusStatus(foundation::TStream* MS) const { return PullItem(&GlobalSystemStatus, MS); }
HRESULT TMonitoring::GetGlobalPanelStatus(foundation::TStream* MS) const { return PullItem(&PanelStatus, MS); }
HRESULT TMonitoring::GetPanelEventStatus(foundation::TStream* MS) const { return PullItem(&PanelEventStatus, MS); }

HRESULT TMonitoring::SetDoorStatus(foundation::TStream* MS, int32_t DoorNo) {
  // The range is checked before the stream is read, so Items below gets a valid index; DoorNo
  // starts at 1 as in GetDoorStatus.
  if (!MS || DoorNo < 1 || DoorNo > Doors.Count() || MS->Size() == 0) return foundation::E_FAIL;
  std::unique_ptr<netmsg::TPSPersistent> rebuilt;
  // The stream is first rebuilt into an object of its own, so a stream that cannot be read leaves
  // the door untouched.
  if (netmsg::StreamToPersistent(rebuilt, MS) != foundation::S_OK || !rebuilt) return foundation::E_FAIL;
  // Assigned into the existing item instead of replacing it, so the door keeps its place in the
  // list and pointers to it stay valid.
  Doors.Items(DoorNo - 1)->Assign(*rebuilt);
  return foundation::S_OK;
}

namespace {

// The bytes of a pull go straight into the caller's memory stream, sized beforehand from
// the bytes per event of the thread's last pull (a little more, so that it rarely grows).
// Written into a new stream without that, the list would grow it step by step, each step a
// new block whose fresh pages cost the kernel more than the bytes cost to write. Any other
// stream is given the bytes in one piece from a stream each thread keeps from pull to pull;
// room beyond kKeptPullRoom is given back after the pull. A pull that raises leaves the
// caller's stream empty.
constexpr int64_t kKeptPullRoom = 4 << 20;

// One stream per thread, so it needs no lock. It lives until the thread ends, and its content
// holds only until the next pull on that thread.
netmsg::TNXMemoryStream& PullScratch() {
  thread_local netmsg::TNXMemoryStream scratch;
  return scratch;
}

// Expects MS to be empty, as DrainEvents leaves it: the size measured afterwards is taken as the
// size of this pull alone.
void SavePulled(const comm::TNXEventList& list, foundation::TStream& MS) {
  if (auto* memory = dynamic_cast<netmsg::TNXMemoryStream*>(&MS)) {
    thread_local int64_t bytesPerEvent = 0;
    const int64_t count = list.Count();
    // Reserves the last average plus an eighth. If 100 events took 20000 bytes, the average is
    // 200, and 50 events now reserve 50 * (200 + 25) + 64 = 11314 bytes. The first pull of a
    // thread has no average and reserves nothing.
    if (bytesPerEvent > 0) memory->SetCapacity(count * (bytesPerEvent + bytesPerEvent / 8) + 64);
    try {
      list.SaveToStream(*memory);
    } catch (...) {
      // A partly written list is of no use to the caller, so the stream is emptied before the
      // exception goes on.
      memory->SetSize(0);
      memory->SetPosition(0);
      throw;
    }
    // An empty list is left out, as it would divide by zero. The average belongs to the thread, so
    // live and buffered pulls made on it share the value.
    if (count > 0) bytesPerEvent = memory->Size() / count;
    return;
  }
  netmsg::TNXMemoryStream& scratch = PullScratch();
  // Drops the bytes of the previous pull but keeps the room they took, which is why this path
  // needs no estimate.
  scratch.SetSize(0);
  scratch.SetPosition(0);
  try {
    list.SaveToStream(scratch);
    // Reached only when the whole list has been saved, so an exception during saving leaves MS
    // without a single byte.
    MS.WriteBuffer(scratch.Memory(), scratch.Size());
  } catch (...) {
    // Room above 4 MiB is given back on this way out as well; otherwise one huge failed pull would
    // hold its memory for as long as the thread lives.
    if (scratch.Capacity() > kKeptPullRoom) scratch.Clear();
    throw;
  }
  if (scratch.Capacity() > kKeptPullRoom) scratch.Clear();
}

// A drained list keeps its room for as many events again, up to kKeptListRoom: emptied
// with its room given back, the next events would grow it step by step, each step a larger
// block that also makes the allocator sweep up every small block freed with the events.
constexpr int kKeptListRoom = 1 << 16;

void EmptyDrained(comm::TNXEventList& list) {
  // Compares room, not the number of events: a list with room for 65536 entries keeps it, and one
  // with room for more gives everything back even if few events were in it.
  if (list.Capacity() > kKeptListRoom) list.Clear();
  else list.SetCount(0);  // frees the events as Clear does
}

// Moves all events of the list into MS and sets total to their number. Returns S_OK when there
// were events and 1 when there were none; MS is then empty, because it is reset before the list is
// looked at.
HRESULT DrainEvents(comm::TNXEventList& list, foundation::TStream& MS, uint32_t& total) {
  MS.SetSize(0);
  MS.SetPosition(0);
  // Held from counting to emptying. An event added in between would otherwise be removed without
  // having been written, so code that adds to these lists has to take the same lock.
  std::lock_guard<platform::CriticalSection> hold(comm::EventListLock());
  const int count = list.Count();
  // The count is signed and total is not, so anything below zero is turned into 0 before the cast.
  total = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (count <= 0) return 1;
  // The stream carries every event as a plain event. Events that are plain already go out
  // as they stand (the same bytes as a copy); any other kind is copied into a plain one.
  bool plain = true;
  for (int k = 0; k < count && plain; ++k) {
    // typeid on a reference gives the actual class of the object, so an event of a derived class
    // does not pass as plain. The first such event ends the loop.
    const netmsg::TPersistent& event = *list.GetItem(k);
    plain = typeid(event) == typeid(comm::TNXCustomEvent);
  }
  if (plain) {
    // The list is emptied only after saving, so if saving raises, the events are still there for
    // the next pull.
    SavePulled(list, MS);
    EmptyDrained(list);
    return foundation::S_OK;
  }
  // One event of another kind is enough to copy the whole list, plain events included, which keeps
  // the order of the events.
  comm::TNXEventList taken;
  for (int k = 0; k < count; ++k) {
    auto copy = std::make_unique<comm::TNXCustomEvent>();
    copy->Assign(*list.GetItem(k));
    taken.Add(std::move(copy));
  }
  // All copies exist by now, which matters because emptying frees the events that Assign read
  // from.
  EmptyDrained(list);
  SavePulled(taken, MS);
  return foundation::S_OK;
}

}  // namespace

// The second parameter is not used: a pull takes every live event, whatever number the caller
// passes.
HRESULT TMonitoring::GetEvents(foundation::TStream& MS, uint32_t, uint32_t& TotalEvents) {
  return DrainEvents(LiveEventList, MS, TotalEvents);
}

HRESULT TMonitoring::GetBufferedEvents(foundation::TStream& MS, uint32_t& NumberOfEvents, uint32_t& TotalEvents) {
  const HRESULT result = DrainEvents(BufferedEventList, MS, TotalEvents);
  // Counts the ignored events on top of those delivered: 10 drained and 3 ignored give TotalEvents
  // 10 and NumberOfEvents 13. It is set even when nothing was drained and the result is 1.
  NumberOfEvents = TotalEvents + static_cast<uint32_t>(ignoredEvents_);
  return result;
}

HRESULT TMonitoring::GetNotifyEvent(foundation::TStream& MS, uint32_t UniqueId) {
  const HRESULT result = comm::GetNotifyEvent(NotifyEventList, MS, UniqueId);
  // Turns success with an empty stream into 1, the same answer an event pull gives when there is
  // nothing to read.
  if (result == foundation::S_OK && MS.Size() == 0) return 1;  // none with that id
  return result;
}

// Adds one entry per zone in list order, so entry i belongs to the zone at index i, provided
// RSSList came in empty; it is not cleared here.
HRESULT TMonitoring::GetRFZonesSignalStrength(foundation::TIntegerList& RSSList) const {
  for (int i = 0; i < Zones.Count(); ++i) RSSList.Add(static_cast<int32_t>(Zones.Items(i)->SignalStrength));
  return foundation::S_OK;
}

// PGMs come first, then RF devices. With 4 PGMs and an empty RSSList, the first RF device is entry
// 4, so a reader has to know the PGM count to tell the two apart.
HRESULT TMonitoring::GetOtherRFSignalStrength(foundation::TIntegerList& RSSList) const {
  for (int i = 0; i < PGMs.Count(); ++i) RSSList.Add(static_cast<int32_t>(PGMs.Items(i)->PGMSignalStrength));
  for (int i = 0; i < RFDevices.Count(); ++i)
    RSSList.Add(static_cast<int32_t>(RFDevices.Items(i)->RFDeviceSignalStrength));
  return foundation::S_OK;
}

// ---- notifiers: each raises its hook only when one is assigned ----

#define HRVS_RAISE(Hook, ...) \
  if (Hook) Hook(*this, ##__VA_ARGS__)

void TMonitoring::DoZoneStatusChanged(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus) {
  // The reference may point at the zone's own set, which can change while the hook runs. The copy
  // keeps the value steady for the hook; notifiers that take their set by value have this already.
  const panel::TZonesStatus copy = ZoneStatus;
  HRVS_RAISE(OnZoneStatusChanged, ZoneNo, copy);
}
void TMonitoring::DoVirtualInputStatusChanged(uint32_t No, panel::TVirtualInputsStatus S) { HRVS_RAISE(OnVirtualInputStatusChanged, No, S); }
void TMonitoring::DoDoorStatusChanged(uint32_t DoorNo, panel::TDoorsStatus S) { HRVS_RAISE(OnDoorStatusChanged, DoorNo, S); }
void TMonitoring::DoDoorbellStatusChanged(uint32_t No, panel::TDoorbellsStatus S) { HRVS_RAISE(OnDoorbellStatusChanged, No, S); }
void TMonitoring::DoKeypadStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus S) { HRVS_RAISE(OnKeypadStatusChanged, No, S); }
void TMonitoring::DoRepeaterStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus S) { HRVS_RAISE(OnRepeaterStatusChanged, No, S); }
void TMonitoring::DoSirenStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus S) { HRVS_RAISE(OnSirenStatusChanged, No, S); }
void TMonitoring::DoPGMStatusChanged(int32_t index, panel::TPGMsStatus S) { HRVS_RAISE(OnPGMStatusChanged, index, S); }
void TMonitoring::DoPGMOptionsChanged(int32_t index, panel::TPGMsOptions O) { HRVS_RAISE(OnPGMOptionsChanged, index, O); }
void TMonitoring::DoPGMTimeChanged(int32_t index, int32_t value) { HRVS_RAISE(OnPGMTimeChanged, index, value); }
void TMonitoring::DoOutputStatusChanged(int32_t index) { HRVS_RAISE(OnOutputStatusChanged, index); }
void TMonitoring::DoOutputStatusExChanged(int32_t index) { HRVS_RAISE(OnOutputStatusExChanged, index); }
void TMonitoring::DoMacroStatusChanged(int32_t index) { HRVS_RAISE(OnMacroStatusChanged, index); }
void TMonitoring::DoAUXStatusChanged(int32_t index, panel::TAUXsStatus S) { HRVS_RAISE(OnAUXStatusChanged, index, S); }
void TMonitoring::DoIPStatusChanged(int32_t index, panel::TIPsStatus S) { HRVS_RAISE(OnIPStatusChanged, index, S); }
void TMonitoring::DoAreaStatusChanged(uint32_t PartitionNo, const panel::TPartitionsStatus& S) {
  // Copied for the same reason as the zone status.
  const panel::TPartitionsStatus copy = S;
  HRVS_RAISE(OnAreaStatusChanged, PartitionNo, copy);
}
void TMonitoring::DoAreaExitDelayChanged(uint32_t No, panel::TDelayStatus s, int32_t d) { HRVS_RAISE(OnAreaExitDelayChanged, No, s, d); }
void TMonitoring::DoAreaEntryDelayChanged(uint32_t No, panel::TDelayStatus s, int32_t d) { HRVS_RAISE(OnAreaEntryDelayChanged, No, s, d); }
void TMonitoring::DoAreaFireDelayChanged(uint32_t No, panel::TDelayStatus s, int32_t d) { HRVS_RAISE(OnAreaFireDelayChanged, No, s, d); }
void TMonitoring::DoAreaDelayDisarmChanged(uint32_t No, panel::TDelayStatus s, int32_t d, int32_t r) {
  HRVS_RAISE(OnAreaDelayDisarmChanged, No, s, d, r);
}
void TMonitoring::DoSupplyStatusChanged(panel::TSupplyType t) { HRVS_RAISE(OnSupplyStatusChanged, t); }
void TMonitoring::DoGlobalSystemTroublesGroupChanged(panel::TTroublesGroup v) { HRVS_RAISE(OnGlobalSystemTroublesGroupChanged, v); }
void TMonitoring::DoGlobalSystemTroublesSystemChanged(panel::TTroublesSystem v) { HRVS_RAISE(OnGlobalSystemTroublesSystemChanged, v); }
void TMonitoring::DoGlobalSystemTroublesDialerChanged(panel::TTroublesDialer v) { HRVS_RAISE(OnGlobalSystemTroublesDialerChanged, v); }
void TMonitoring::DoGlobalSystemTroublesModuleChanged(const panel::TTroublesModule& v) {
  const panel::TTroublesModule copy = v;
  HRVS_RAISE(OnGlobalSystemTroublesModuleChanged, copy);
}
void TMonitoring::DoGlobalSystemTroublesBusChanged(panel::TTroublesBus v) { HRVS_RAISE(OnGlobalSystemTroublesBusChanged, v); }
void TMonitoring::DoGlobalSystemTroublesGSMChanged(panel::TTroublesGSM v) { HRVS_RAISE(OnGlobalSystemTroublesGSMChanged, v); }
void TMonitoring::DoGlobalSystemTroublesIPChanged(panel::TTroublesIP v) { HRVS_RAISE(OnGlobalSystemTroublesIPChanged, v); }
void TMonitoring::DoMonitoringPanelStatusChanged(const panel::TPanelStatus& S) {
  const panel::TPanelStatus copy = S;
  HRVS_RAISE(OnMonitoringPanelStatusChanged, copy);
}
void TMonitoring::DoMonitoringPanelEventStatusChanged(int64_t p, int64_t c) { HRVS_RAISE(OnMonitoringPanelEventStatusChanged, p, c); }
void TMonitoring::DoPanelProgressChanged(TPanelWriteProgressionStatus& S) { HRVS_RAISE(OnPanelProgressChanged, S); }
// Called by TModuleStatus::Report with the live module, not a copy. A hook that sets a different
// status on it comes back here before the first call has ended; setting an equal one stops in the
// setter.
void TMonitoring::DoModuleStatusChanged(TModuleStatus& M) { HRVS_RAISE(OnModuleStatusChanged, M); }
void TMonitoring::DoModuleProgressChanged(TModuleStatus& M) { HRVS_RAISE(OnModuleProgressChanged, M); }
void TMonitoring::DoNewModuleDetected(TModuleStatus& M) { HRVS_RAISE(OnNewModuleDetected, M); }
void TMonitoring::DoModuleDeleted(TModuleStatus& M) { HRVS_RAISE(OnModuleDeleted, M); }
void TMonitoring::DoModuleListUploadFinished(TModuleStatusList& L) { HRVS_RAISE(OnModuleListUploadFinished, L); }
void TMonitoring::DoNewLiveEvents(uint32_t n, uint32_t t) { HRVS_RAISE(OnNewLiveEvents, n, t); }
void TMonitoring::DoNewBufferedEvents(uint32_t n, uint32_t t) { HRVS_RAISE(OnNewBufferedEvents, n, t); }
void TMonitoring::IncIgnoredEventsCount(uint32_t Number) { HRVS_RAISE(OnIncIgnoredEvents, Number); }
void TMonitoring::DoNewNotifyEvent(int32_t index) { HRVS_RAISE(OnNewNotifyEvent, index); }
void TMonitoring::DoProgrammingProgressionNotifyEvent(uint32_t s, uint32_t t, uint32_t m) {
  HRVS_RAISE(OnProgrammingProgressionNotifyEvent, s, t, m);
}
void TMonitoring::DoNotifyTokenReleasedEvent(int32_t index, bool r) { HRVS_RAISE(OnNotifyTokenReleasedEvent, index, r); }
void TMonitoring::DoBufferedEventsUploadFinished(uint32_t n) { HRVS_RAISE(OnBufferedEventsUploadFinished, n); }
// The hook gets the caller's stream itself, so whatever it reads moves the position the caller
// sees afterwards.
void TMonitoring::DoSignalStrengthChanged(int32_t RAMNo, foundation::TStream& MS) { HRVS_RAISE(OnSignalStrengthChanged, RAMNo, MS); }
// Without further arguments, the ## in HRVS_RAISE removes the comma that would otherwise be left
// after *this.
void TMonitoring::DoDateTimeChanged() { HRVS_RAISE(OnDateTimeChanged); }

#undef HRVS_RAISE

// Returns nullptr for an unknown class name, for a class that is not a TMonitoring, or when no
// instance can be made. RegisterMonitoringClasses has to run first, or its classes cannot be found
// by name.
std::unique_ptr<TMonitoring> CreateMonitoring(std::string_view ClassName, uint16_t PanelFamily, uint8_t ComProtocol,
                                              uint8_t Version, uint8_t Revision, uint8_t Build) {
  const netmsg::TClassInfo* info = netmsg::FindClass(ClassName);
  if (!info || !info->InheritsFrom(TMonitoring::StaticClassInfo())) return nullptr;
  std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
  if (!object) return nullptr;
  // The InheritsFrom test above is what makes this static_cast valid. Ownership passes straight
  // from one unique_ptr to the other.
  std::unique_ptr<TMonitoring> model(static_cast<TMonitoring*>(object.release()));
  model->PanelFamily = PanelFamily;
  model->PanelVersion = Version;
  model->PanelRevision = Revision;
  model->PanelBuild = Build;
  model->ComProtocol = ComProtocol;
  model->Create();
  // Comes last, so the model is handed out with no hook assigned; a caller sets its hooks on the
  // returned object.
  model->ClearHooks();
  return model;
}

// May be called repeatedly and from several threads: the first call registers, and others arriving
// meanwhile wait until it is done. If registering throws, the next call tries again.
void RegisterMonitoringClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    comm::RegisterCommEventClasses();
    // Holds the item classes as well as their lists. A new status class needs its entry here
    // before it can be found by name.
    for (const netmsg::TClassInfo* info : {
             &TMonitoring::StaticClassInfo(), &TMZoneStatus::StaticClassInfo(),
             &TMVirtualInputStatus::StaticClassInfo(), &TMPGMStatus::StaticClassInfo(),
             &TMOutputStatus::StaticClassInfo(), &TMMacroStatus::StaticClassInfo(), &TMAUXStatus::StaticClassInfo(),
             &TMIPStatus::StaticClassInfo(), &TMIPReceiverStatus::StaticClassInfo(), &TMDoorStatus::StaticClassInfo(),
             &TMAreaStatus::StaticClassInfo(), &TMSupplyStatus::StaticClassInfo(),
             &TMRFDeviceStatus::StaticClassInfo(), &TMDoorbellStatus::StaticClassInfo(),
             &TMKeypadStatus::StaticClassInfo(), &TMRepeaterStatus::StaticClassInfo(),
             &TMSirenStatus::StaticClassInfo(), &TModuleStatus::StaticClassInfo(),
             &TPanelWriteProgressionStatus::StaticClassInfo(), &TMGlobalSystemStatus::StaticClassInfo(),
             &TMMonitoringPanelStatus::StaticClassInfo(), &TMMonitoringPanelEventStatus::StaticClassInfo(),
             &TZoneStatusList::StaticClassInfo(), &TVirtualInputStatusList::StaticClassInfo(),
             &TPGMStatusList::StaticClassInfo(), &TOutputStatusList::StaticClassInfo(),
             &TMacroStatusList::StaticClassInfo(), &TAUXStatusList::StaticClassInfo(),
             &TIPStatusList::StaticClassInfo(), &TIPReceiverList::StaticClassInfo(),
             &TDoorStatusList::StaticClassInfo(), &TAreaStatusList::StaticClassInfo(),
             &TSupplyStatusList::StaticClassInfo(), &TRFDeviceList::StaticClassInfo(),
             &TDoorbellStatusList::StaticClassInfo(), &TKeypadStatusList::StaticClassInfo(),
             &TRepeaterStatusList::StaticClassInfo(), &TSirenStatusList::StaticClassInfo(),
             &TModuleStatusList::StaticClassInfo(),
         })
      netmsg::RegisterClass(*info);
  });
}

}  // namespace monitoring
