/*
 * Applies decoded values to the status items of one panel, reports them to the owning TMonitoring
 * and moves the items through streams. Items with a status set compare, store, rebuild the mirror
 * where they have one, and then call the owner's notifier. Output and macro items instead keep the
 * raw record and decode it only when its bytes differ from those held. Notifiers pass the item's
 * number or index, so that has to be set before the status. Without an owner an item changes
 * silently. The look-ups go by the numbers the items carry, not by list position.
 */
#include "monitoring/model/status_items.h"

#include "monitoring/model/monitoring.h"

#include "comm/events/event_stream_io.h"
#include "foundation/errors.h"
#include "foundation/format_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace monitoring {

// The zone, door, area, doorbell, keypad, repeater and siren sets are missing from these property
// lists because they travel as mirrors in Write_Data. Entries with NX_PROP_RW name a getter and a
// setter, so writing such a property through its setter can reach the owner's hook, as with
// SetStatus of TMPGMStatus.
NX_DEFINE_CLASS(TMZoneStatus, NX_PROP(ZoneNo), NX_PROP(RamStatus), NX_PROP(SignalStrength))
NX_DEFINE_CLASS(TMVirtualInputStatus, NX_PROP(VirtualInputNo),
                NX_PROP_RW(VirtualInputStatus, VirtualInputStatus, SetVirtualInputStatus))
NX_DEFINE_CLASS(TMPGMStatus, NX_PROP(Index), NX_PROP(No), NX_PROP(BusAddress), NX_PROP(PGMSignalStrength),
                NX_PROP(Level), NX_PROP(Activation), NX_PROP(TimerType), NX_PROP_RW(Time, Time, SetTime),
                NX_PROP_RW(Status, Status, SetStatus), NX_PROP_RW(Options, Options, SetOptions))
NX_DEFINE_CLASS(TMOutputStatus, NX_PROP(Index), NX_PROP(ModuleID), NX_PROP(RelayNo), NX_PROP(Day), NX_PROP(Hour),
                NX_PROP(Minute), NX_PROP(Second), NX_PROP(TimeDiff), NX_PROP(DimmingValue), NX_PROP(Enable),
                NX_PROP(FullOverride), NX_PROP(Manual), NX_PROP(ManualInMacro), NX_PROP(Status),
                NX_PROP(DelayTimer), NX_PROP(ControlledBy), NX_PROP(OffDelay))
NX_DEFINE_CLASS(TMMacroStatus, NX_PROP(Index), NX_PROP(ModuleID), NX_PROP(SystemUID), NX_PROP(Day), NX_PROP(Hour),
                NX_PROP(Minute), NX_PROP(Second), NX_PROP(TimeDiff), NX_PROP(DimmingValue), NX_PROP(AutoMode),
                NX_PROP(Enable), NX_PROP(FullOverride), NX_PROP(Manual), NX_PROP(Status), NX_PROP(DelayTimer),
                NX_PROP(ControlledBy))
NX_DEFINE_CLASS(TMAUXStatus, NX_PROP(Index), NX_PROP(No), NX_PROP(BusAddress), NX_PROP_RW(Status, Status, SetStatus))
NX_DEFINE_CLASS(TMIPStatus, NX_PROP(Index), NX_PROP(IPReceiverNo), NX_PROP_RW(Status, Status, SetStatus))
NX_DEFINE_CLASS(TMIPReceiverStatus, NX_PROP(Index), NX_PROP(IPReceiverNo), NX_PROP(Status), NX_PROP(RegErrorsSet))
NX_DEFINE_CLASS(TMDoorStatus, NX_PROP(DoorNo), NX_PROP(ContactStatus), NX_PROP(REXStatus), NX_PROP(UnlockTimer))
NX_DEFINE_CLASS(TMAreaStatus, NX_PROP(PartitionNo), NX_PROP_RW(ExitDelay, ExitDelay, SetExitDelay),
                NX_PROP(ExitDelayStatus), NX_PROP_RW(EntryDelay, EntryDelay, SetEntryDelay),
                NX_PROP(EntryDelayStatus), NX_PROP_RW(FireDelay, FireDelay, SetFireDelay), NX_PROP(FireDelayStatus),
                NX_PROP(DelayDisarmStatus), NX_PROP(DelayDisarm),
                NX_PROP_RW(RemainingTimeBeforeDisarm, RemainingTimeBeforeDisarm, SetRemainingTimeBeforeDisarm))
NX_DEFINE_CLASS(TMSupplyStatus, NX_PROP(SupplyStatus), NX_PROP(SupplyType),
                NX_PROP_RW(SupplyValue, SupplyValue, SetSupplyValue))
NX_DEFINE_CLASS(TMRFDeviceStatus, NX_PROP(Index), NX_PROP(RFDeviceNo), NX_PROP(RFDeviceType),
                NX_PROP(RFDeviceSignalStrength))
NX_DEFINE_CLASS(TMDoorbellStatus, NX_PROP(DoorbellNo), NX_PROP(RamStatus), NX_PROP(SignalStrength))
NX_DEFINE_CLASS(TMKeypadStatus, NX_PROP_AS("KeypadNo", Number), NX_PROP(RamStatus), NX_PROP(SignalStrength))
NX_DEFINE_CLASS(TMRepeaterStatus, NX_PROP_AS("RepeaterNo", Number), NX_PROP(RamStatus), NX_PROP(SignalStrength))
NX_DEFINE_CLASS(TMSirenStatus, NX_PROP_AS("SirenNo", Number), NX_PROP(RamStatus), NX_PROP(SignalStrength))
NX_DEFINE_CLASS(TZoneStatusList)
NX_DEFINE_CLASS(TVirtualInputStatusList)
NX_DEFINE_CLASS(TPGMStatusList)
NX_DEFINE_CLASS(TOutputStatusList)
NX_DEFINE_CLASS(TMacroStatusList)
NX_DEFINE_CLASS(TAUXStatusList)
NX_DEFINE_CLASS(TIPStatusList)
NX_DEFINE_CLASS(TIPReceiverList)
NX_DEFINE_CLASS(TDoorStatusList)
NX_DEFINE_CLASS(TAreaStatusList)
NX_DEFINE_CLASS(TSupplyStatusList)
NX_DEFINE_CLASS(TRFDeviceList)
NX_DEFINE_CLASS(TDoorbellStatusList)
NX_DEFINE_CLASS(TKeypadStatusList)
NX_DEFINE_CLASS(TRepeaterStatusList)
NX_DEFINE_CLASS(TSirenStatusList)

void RaiseCannotAssign(const netmsg::TPersistent& source, const netmsg::TPersistent& target) {
  // Does not return, so a caller needs no path after it.
  throw foundation::EAssignError("Cannot assign a " + source.ClassName() + " to a " + target.ClassName());
}

void TMZoneStatus::SetZoneStatus(const panel::TZonesStatus& value) {
  if (SameMembers(value, zoneStatus_)) return;
  zoneStatus_ = value;
  // The 256 has to agree with the count in the zone's HRVS_MIRRORED_ITEM line, or members could be
  // written and not read back. The mirror is rebuilt before the hook so that a hook streaming the
  // zone sends the new set.
  RebuildMirror(mirror_, zoneStatus_, 256);
  if (Owner()) Owner()->DoZoneStatusChanged(ZoneNo, zoneStatus_);
}

void TMVirtualInputStatus::SetVirtualInputStatus(panel::TVirtualInputsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoVirtualInputStatusChanged(VirtualInputNo, status_);
}

// Time, status and options each have their own hook, so a decoder that changes all three raises
// three calls. They identify the PGM by Index, not by BusAddress and No.
void TMPGMStatus::SetTime(int32_t value) {
  if (value == time_) return;
  time_ = value;
  if (Owner()) Owner()->DoPGMTimeChanged(Index, time_);
}
void TMPGMStatus::SetStatus(panel::TPGMsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoPGMStatusChanged(Index, status_);
}
void TMPGMStatus::SetOptions(panel::TPGMsOptions value) {
  if (value == options_) return;
  options_ = value;
  if (Owner()) Owner()->DoPGMOptionsChanged(Index, options_);
}

// Neither this nor NotifyStatusChanged compares anything: each call raises, and the two reach
// different hooks. SetData already raises the same hook as this one after a new record.
void TMOutputStatus::StatusChanged() {
  if (Owner()) Owner()->DoOutputStatusChanged(Index);
}
void TMOutputStatus::NotifyStatusChanged() {
  if (Owner()) Owner()->DoOutputStatusExChanged(Index);
}
void TMMacroStatus::StatusChanged() {
  if (Owner()) Owner()->DoMacroStatusChanged(Index);
}

void TMAUXStatus::SetStatus(panel::TAUXsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoAUXStatusChanged(Index, status_);
}

void TMIPStatus::SetStatus(panel::TIPsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoIPStatusChanged(Index, status_);
}

void TMDoorStatus::SetDoorStatus(panel::TDoorsStatus value) {
  if (value == doorStatus_) return;
  doorStatus_ = value;
  RebuildMirror(mirror_, doorStatus_, panel::kDoorStatusCount);
  if (Owner()) Owner()->DoDoorStatusChanged(DoorNo, doorStatus_);
}

void TMDoorStatus::Assign(const netmsg::TPersistent& source) {
  // Another class or the item itself is passed over silently; no error is thrown.
  if (&source == this || !source.Is<TMDoorStatus>()) return;
  const auto& door = static_cast<const TMDoorStatus&>(source);
  // Goes through the setter, so the mirror follows and a differing status raises the door hook. At
  // that moment the number, contact, REX and timer fields still hold the target's earlier values.
  SetDoorStatus(door.DoorStatus());
  DoorNo = door.DoorNo;
  ContactStatus = door.ContactStatus;
  REXStatus = door.REXStatus;
  UnlockTimer = door.UnlockTimer;
}

// The hook receives a reference to the held set, not a copy made here, so a listener that wants to
// keep the value should copy it.
void TMAreaStatus::SetPartitionStatus(const panel::TPartitionsStatus& value) {
  if (SameMembers(value, partitionStatus_)) return;
  partitionStatus_ = value;
  RebuildMirror(mirror_, partitionStatus_, panel::kPartitionStatusCount);
  if (Owner()) Owner()->DoAreaStatusChanged(PartitionNo, partitionStatus_);
}
// ExitDelayStatus goes out with the delay and has to be set first. A new status alone raises
// nothing: with the delay at 30, another call with 30 returns at the comparison. The entry and
// fire delays work the same way.
void TMAreaStatus::SetExitDelay(int32_t value) {
  if (value == exitDelay_) return;
  exitDelay_ = value;
  if (Owner()) Owner()->DoAreaExitDelayChanged(PartitionNo, ExitDelayStatus, exitDelay_);
}
void TMAreaStatus::SetEntryDelay(int32_t value) {
  if (value == entryDelay_) return;
  entryDelay_ = value;
  if (Owner()) Owner()->DoAreaEntryDelayChanged(PartitionNo, EntryDelayStatus, entryDelay_);
}
void TMAreaStatus::SetFireDelay(int32_t value) {
  if (value == fireDelay_) return;
  fireDelay_ = value;
  if (Owner()) Owner()->DoAreaFireDelayChanged(PartitionNo, FireDelayStatus, fireDelay_);
}
// Raises on every call, even for an equal value. DelayDisarm and DelayDisarmStatus are sent along,
// so set them before this.
void TMAreaStatus::SetRemainingTimeBeforeDisarm(int32_t value) {
  remaining_ = value;
  if (Owner()) Owner()->DoAreaDelayDisarmChanged(PartitionNo, DelayDisarmStatus, DelayDisarm, remaining_);
}

// No comparison here either, so each reading is reported. The hook carries only the supply type; a
// listener has to fetch the value from the item.
void TMSupplyStatus::SetSupplyValue(float value) {
  value_ = value;
  if (Owner()) Owner()->DoSupplyStatusChanged(SupplyType);
}

std::string TMSupplyStatus::SupplyVoltageStr() const {
  char text[64];
  // Auxiliary supplies show two decimals and the others one: 13.8 becomes 13.80 or 13.8. The
  // buffer holds even the largest finite float, which needs 39 digits before the point.
  std::snprintf(text, sizeof text, SupplyType == panel::TSupplyType::ssAux ? "%.2f" : "%.1f",
                static_cast<double>(value_));
  std::string out(text);
  // Only a point is replaced, so this relies on the C numeric locale writing one. With a comma as
  // separator 13.8 reads 13,8.
  for (char& c : out)
    if (c == '.') c = foundation::FormatSettings().DecimalSeparator;
  return out;
}

void TMDoorbellStatus::SetDoorbellStatus(panel::TDoorbellsStatus value) {
  if (value == status_) return;
  status_ = value;
  RebuildMirror(mirror_, status_, panel::kDoorbellStatusCount);
  if (Owner()) Owner()->DoDoorbellStatusChanged(DoorbellNo, status_);
}

// One setter serves keypads, repeaters and sirens, which share the status type and differ only in
// the notifier.
template <TKRSKind Kind>
void TMKRSStatusBase<Kind>::SetStatus(panel::TKeypadRepeaterSirensStatus value) {
  if (value == status_) return;
  status_ = value;
  RebuildMirror(mirror_, status_, panel::kKeypadRepeaterSirenStatusCount);
  TMonitoring* owner = this->Owner();
  if (!owner) return;
  // The choice is made at compile time. The last branch takes whatever is neither keypad nor
  // repeater, so a further kind would be reported as a siren unless it gets its own branch.
  if constexpr (Kind == TKRSKind::Keypad) owner->DoKeypadStatusChanged(Number, status_);
  else if constexpr (Kind == TKRSKind::Repeater) owner->DoRepeaterStatusChanged(Number, status_);
  else owner->DoSirenStatusChanged(Number, status_);
}
template <TKRSKind Kind>
void TMKRSStatusBase<Kind>::Write_Data(netmsg::TPSWriter& writer) const {
  netmsg::TPSPersistent::Write_Data(writer);
  netmsg::WriteClassName(writer, *this);
  WriteMirror(writer, mirror_);
}
template <TKRSKind Kind>
void TMKRSStatusBase<Kind>::Read_Data(netmsg::TPSReader& reader) {
  netmsg::TPSPersistent::Read_Data(reader);
  // A different name ends the read with the mirror and the set as they were.
  if (!netmsg::CheckClassName(reader, *this)) return;
  mirror_ = ReadMirror(reader);
  // The set is written directly and not through SetStatus, so restoring an item from a stream does
  // not raise its hook here.
  status_ = {};
  AddMirrorMembers(status_, mirror_, panel::kKeypadRepeaterSirenStatusCount);
}
// The template's members are defined in this source file, so other files can link only to the
// kinds instantiated here. A new kind needs its own line.
template class TMKRSStatusBase<TKRSKind::Keypad>;
template class TMKRSStatusBase<TKRSKind::Repeater>;
template class TMKRSStatusBase<TKRSKind::Siren>;

// ---- streams of the mirrored kinds: after the properties the class name again and the mirror ----

#define HRVS_MIRRORED_ITEM(Class, SetField, Members, EmptyFirst)         \
  void Class::Write_Data(netmsg::TPSWriter& writer) const {               \
    inherited::Write_Data(writer);                                        \
    netmsg::WriteClassName(writer, *this);                                \
    WriteMirror(writer, mirror_);                                         \
  }                                                                       \
  void Class::Read_Data(netmsg::TPSReader& reader) {                      \
    inherited::Read_Data(reader);                                         \
    if (!netmsg::CheckClassName(reader, *this)) return;                   \
    mirror_ = ReadMirror(reader);                                         \
    if (EmptyFirst) SetField = {};                                        \
    AddMirrorMembers(SetField, mirror_, Members);                         \
  }
// The last argument tells Read_Data whether to empty the set before adding the members found in
// the mirror; with true the stream's set replaces the held one. The member count is the one the
// item's setter passes to RebuildMirror.
HRVS_MIRRORED_ITEM(TMZoneStatus, zoneStatus_, 256, true)
HRVS_MIRRORED_ITEM(TMDoorStatus, doorStatus_, panel::kDoorStatusCount, true)
// An area adds to the set it holds, so one read into a new item also holds ptNone.
HRVS_MIRRORED_ITEM(TMAreaStatus, partitionStatus_, panel::kPartitionStatusCount, false)
HRVS_MIRRORED_ITEM(TMDoorbellStatus, status_, panel::kDoorbellStatusCount, true)
#undef HRVS_MIRRORED_ITEM

// ---- output and macro records ----

namespace {

// Where a record starts and how many of its bytes there are: at most Count, at most what
// the stream holds from its position.
struct TRecordView {
  // Points into the caller's stream and is not a copy, so it holds only until that stream is
  // resized or freed.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};

// Reads nothing past the end: with 20 bytes, position 12 and a count of 16 the view has 8 bytes.
// The stream's position is not advanced, so a caller walking through several records has to move
// it.
TRecordView RecordAt(const netmsg::TNXMemoryStream& ms, uint32_t count) {
  const int64_t left = std::max<int64_t>(0, ms.Size() - ms.Position());
  TRecordView view;
  view.size = static_cast<size_t>(std::min<int64_t>(count, left));
  // With nothing left the pointer stays at the start of the block, which avoids forming an address
  // beyond it when the position lies past the end.
  view.bytes = ms.Memory() + (left > 0 ? ms.Position() : 0);
  return view;
}

// False when Data already starts with the record.
bool TakeRecord(netmsg::TNXMemoryStream& data, const TRecordView& record) {
  // A shorter record equal to the beginning of the held one counts as unchanged: 8 matching bytes
  // against 16 held return false and all 16 stay. An empty record also returns false, so it never
  // clears what is held.
  if (static_cast<size_t>(data.Size()) >= record.size &&
      (record.size == 0 || std::memcmp(data.Memory(), record.bytes, record.size) == 0))
    return false;
  // The bytes kept are replaced in the room they have (a new record is most often of the
  // same size as the one before).
  data.SetSize(static_cast<int64_t>(record.size));
  data.SetPosition(0);
  if (record.size) std::memmove(data.Memory(), record.bytes, record.size);
  return true;
}

// Year and month are dropped; the items keep only the day of the month and the time of day.
void DecodeHeldTime(platform::DateTime time, uint16_t& day, uint16_t& hour, uint16_t& minute, uint16_t& second) {
  const platform::DateTimeParts parts = platform::DecodeDateTime(time);
  day = static_cast<uint16_t>(parts.day);
  hour = static_cast<uint16_t>(parts.hour);
  minute = static_cast<uint16_t>(parts.minute);
  second = static_cast<uint16_t>(parts.second);
}

}  // namespace

void TMOutputStatus::SetData(const netmsg::TNXMemoryStream* MS, uint32_t Count, uint32_t OutputType,
                             platform::DateTime PanelTime) {
  // Stored even when there is no record or the record is unchanged. Day to Second are decoded
  // further down, so they keep the time of the last record that differed.
  panelTime_ = PanelTime;
  if (!MS) return;
  const TRecordView record = RecordAt(*MS, Count);
  // An unchanged record ends here, without decoding and without a hook, so repeated polling stays
  // quiet.
  if (!TakeRecord(data_, record)) return;
  // For other output types the bytes are still kept and the hook still raised, but the decoded
  // fields stay as they were.
  if (OutputType == 90 || OutputType == 91) {
    const uint8_t* b = data_.Memory();
    const size_t n = record.size;
    DecodeHeldTime(panelTime_, Day, Hour, Minute, Second);
    TimeDiff = 0;
    // Each group of fields is guarded by the record's length. A short record leaves the fields it
    // does not reach at their previous values.
    if (n > 5) {
      // The top three bits are one mode number, so at most one of the three flags is set, and mode
      // 0 clears them all. For 0x43 the mode is 2, which sets ManualInMacro, and ControlledBy is
      // 3.
      const unsigned mode = b[5] >> 5;
      Manual = mode == 1;
      ManualInMacro = mode == 2;
      FullOverride = mode == 3;
      ControlledBy = b[5] & 0x1F;
    }
    if (n > 6) {
      // The upper five bits give a level from 0 to 31 and bit 0 the enable flag. For 0x51 the
      // level is 10 and Enable is true; Status follows from the level being above zero.
      DimmingValue = b[6] >> 3;
      Enable = (b[6] & 1) != 0;
      Status = DimmingValue > 0;
    }
    const size_t timer = OutputType == 90 ? 7 : 11;
    // Low byte first: 0x2C followed by 0x01 gives 300. Comparing with timer + 1 makes sure that
    // both bytes are present.
    if (n > timer + 1) DelayTimer = static_cast<uint16_t>(b[timer] | (b[timer + 1] << 8));
    const size_t off = OutputType == 90 ? 9 : 13;
    // Only the low three bits count, and they must equal 4: 0x0C sets OffDelay, 0x05 clears it.
    if (n > off) OffDelay = (b[off] & 7) == 4;
  }
  data_.SetPosition(0);
  if (Owner()) Owner()->DoOutputStatusChanged(Index);
}

void TMMacroStatus::SetData(const netmsg::TNXMemoryStream* MS, uint32_t Count) {
  if (!MS) return;
  const TRecordView record = RecordAt(*MS, Count);
  if (!TakeRecord(data_, record)) return;
  const uint8_t* b = data_.Memory();
  const size_t n = record.size;
  // Unlike an output's SetData, this one takes no panel time. It decodes the time already held, so
  // panelTime_ has to be current before the call.
  DecodeHeldTime(panelTime_, Day, Hour, Minute, Second);
  TimeDiff = 0;
  // Byte 7 decides first: 0x7D leaves Manual as it was, 0 lets the top bit of byte 8 decide, and
  // other values clear it. With byte 8 at 0x90, a byte 7 of 0 gives true and one of 5 gives false.
  if (n > 8 && b[7] != 0x7D) Manual = (b[8] & 0x80) != 0 && b[7] == 0;
  // These flags do not depend on byte 7. For 0x98 FullOverride is false while Enable and AutoMode
  // are true.
  if (n > 8) {
    FullOverride = (b[8] & 0x20) != 0;
    Enable = (b[8] & 0x10) != 0;
    AutoMode = (b[8] & 0x08) != 0;
  }
  // The upper three bits are masked off, so 0xE4 gives 4.
  if (n > 11) DimmingValue = b[11] & 0x1F;
  DelayTimer = 0;
  // Taken from the top bit of byte 6, not derived from the dimming level as it is for an output.
  if (n > 6) Status = (b[6] & 0x80) != 0;
  data_.SetPosition(0);
  if (Owner()) Owner()->DoMacroStatusChanged(Index);
}

#define HRVS_RECORD_ITEM(Class)                                             \
  void Class::Write_Data(netmsg::TPSWriter& writer) const {                 \
    inherited::Write_Data(writer);                                          \
    netmsg::WriteClassName(writer, *this);                                  \
    comm::WriteCountedStream(writer, data_);                                \
  }                                                                         \
  void Class::Read_Data(netmsg::TPSReader& reader) {                        \
    inherited::Read_Data(reader);                                           \
    if (!netmsg::CheckClassName(reader, *this)) return;                     \
    comm::ReadCountedStream(reader, data_);                                 \
  }                                                                         \
  void Class::AssignData(const netmsg::TPersistent& source) {               \
    inherited::AssignData(source);                                          \
    if (!source.Is<Class>()) return;                                        \
    const auto& other = static_cast<const Class&>(source);                  \
    panelTime_ = other.panelTime_;                                          \
    data_.Clear();                                                          \
    data_.CopyBytesFrom(other.data_);                                       \
    data_.SetPosition(0);                                                   \
  }
// The raw record follows the class name as a counted block. Reading restores the bytes without
// decoding them or raising a hook; the decoded fields are listed as properties. The next SetData
// compares against the restored bytes. AssignData gives the target its own copy of the record, and
// a source of another class gets only the inherited part.
HRVS_RECORD_ITEM(TMOutputStatus)
HRVS_RECORD_ITEM(TMMacroStatus)
#undef HRVS_RECORD_ITEM

int TRFDeviceList::Add(std::unique_ptr<TMRFDeviceStatus> item) {
  // Taken before the move, which leaves item empty. The item must not be null, since its type is
  // set through this pointer.
  TMRFDeviceStatus* raw = item.get();
  const int at = TMStatusList::Add(std::move(item));
  // The type follows from the position alone: 0 to 7, 8 to 9 and 10 to 13. Items from 14 on keep
  // the type they came with, so the order in which devices are added matters.
  if (at <= 7) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWK;
  else if (at <= 9) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWR;
  else if (at <= 13) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWS;
  return at;
}

// ---- look-ups ----

TMZoneStatus* TZoneStatusList::GetZone(uint32_t ZoneNo) const {
  return Find([&](const TMZoneStatus& i) { return i.ZoneNo == ZoneNo; });
}
TMVirtualInputStatus* TVirtualInputStatusList::GetVirtualInput(uint32_t VirtualInputNo) const {
  return Find([&](const TMVirtualInputStatus& i) { return i.VirtualInputNo == VirtualInputNo; });
}
TMPGMStatus* TPGMStatusList::GetPGM(uint32_t aBusAddress, uint32_t aPGMNo) const {
  // The number alone does not identify a PGM; the bus address has to match too. AUX items use the
  // same pair.
  return Find([&](const TMPGMStatus& i) { return i.BusAddress == aBusAddress && i.No == aPGMNo; });
}
TMOutputStatus* TOutputStatusList::GetOutput(int32_t ModuleID, int32_t RelayNo) const {
  return Find([&](const TMOutputStatus& i) { return i.ModuleID == ModuleID && i.RelayNo == RelayNo; });
}
TMMacroStatus* TMacroStatusList::GetMacro(int32_t ModuleID, int32_t SystemUID) const {
  return Find([&](const TMMacroStatus& i) { return i.ModuleID == ModuleID && i.SystemUID == SystemUID; });
}
// Leaves the module out of the match. Use GetMacro where macros of different modules may share a
// SystemUID.
TMMacroStatus* TMacroStatusList::GetMacroByUID(int32_t SystemUID) const {
  return Find([&](const TMMacroStatus& i) { return i.SystemUID == SystemUID; });
}
TMAUXStatus* TAUXStatusList::GetAUX(uint32_t aBusAddress, uint32_t aAUXNo) const {
  return Find([&](const TMAUXStatus& i) { return i.BusAddress == aBusAddress && i.No == aAUXNo; });
}
TMIPStatus* TIPStatusList::GetIP(uint32_t aIPReceiverNo) const {
  // Matches the receiver number, while the hook for the same item reports Index.
  return Find([&](const TMIPStatus& i) { return i.IPReceiverNo == aIPReceiverNo; });
}
TMDoorStatus* TDoorStatusList::GetDoor(uint32_t DoorNo) const {
  return Find([&](const TMDoorStatus& i) { return i.DoorNo == DoorNo; });
}
TMAreaStatus* TAreaStatusList::GetArea(uint32_t AreaNo) const {
  // An area is known by its PartitionNo; the two words mean the same number here.
  return Find([&](const TMAreaStatus& i) { return i.PartitionNo == AreaNo; });
}
TMSupplyStatus* TSupplyStatusList::GetSupply(panel::TSupplyType SupplyType) const {
  return Find([&](const TMSupplyStatus& i) { return i.SupplyType == SupplyType; });
}
TMDoorbellStatus* TDoorbellStatusList::GetDoorbell(uint32_t DoorbellNo) const {
  return Find([&](const TMDoorbellStatus& i) { return i.DoorbellNo == DoorbellNo; });
}
TMKeypadStatus* TKeypadStatusList::GetKeypad(uint32_t KeypadNo) const {
  // Number is the shared field of the three kinds, published as KeypadNo, RepeaterNo or SirenNo.
  return Find([&](const TMKeypadStatus& i) { return i.Number == KeypadNo; });
}
TMRepeaterStatus* TRepeaterStatusList::GetRepeater(uint32_t RepeaterNo) const {
  return Find([&](const TMRepeaterStatus& i) { return i.Number == RepeaterNo; });
}
TMSirenStatus* TSirenStatusList::GetSiren(uint32_t SirenNo) const {
  return Find([&](const TMSirenStatus& i) { return i.Number == SirenNo; });
}

}  // namespace monitoring
