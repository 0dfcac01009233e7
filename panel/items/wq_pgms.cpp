/*
 * Holds the output settings of the WQ, WQ/RT and WQ1550 panels and keeps values that depend on
 * each other in step. TWQ_PGM and TWQRT_PGM take their plain fields from the X lists in the
 * header, while TWQ1550_PGM has its setters, copy and comparison written by hand. In the WQ1550
 * output, a new option clears durations and a new duration rewrites timer fields, some of them
 * shared between durations. Callers therefore set the zone and user counts before the assignment
 * entries, and the option before its duration.
 */
#include "panel/items/wq_pgms.h"

#include "netmsg/published_properties.h"

#include <algorithm>
#include <optional>

namespace panel {

// A field added to one of these X lists needs no code here. A field added to TWQ1550_PGM must also
// be put into its Assign and IsDifferent by hand.
HRVS_ITEM_GROUP_DEFINE(TWQ_PGMEvent, HRVS_WQ_PGM_EVENT)
HRVS_OPTION_TABLE(TWQ_PGM, HRVS_WQ_PGM)
HRVS_OPTION_FIELD_OPS(TWQ_PGM, HRVS_WQ_PGM)
HRVS_ITEM_GROUP_DEFINE(TWQRT_PGM, HRVS_WQRT_PGM)
NX_DEFINE_CLASS(TWQ1550_PGM)

namespace {

struct TOnTime {
  uint8_t Time;
  TBaseTime Base;
};

// The time an "on for" duration gives: Value counted from the kind's OnFor1S (1 s, 5 s,
// 15 s, 30 s, 1 min, 5 min, 15 min, 30 min); nothing for the other values.
template <class E>
std::optional<TOnTime> OnTime(E Value, E OnFor1S) {
  // Only the distance from OnFor1S counts, so the eight "on for" members must stay consecutive and
  // in the same order in each duration enum. For daOnFor5M, k is 8 - 3 = 5, which gives kTimes[1]
  // = 5 and minutes. For dcCustom, k is 8 and there is no time.
  const int k = static_cast<int>(Value) - static_cast<int>(OnFor1S);
  if (k < 0 || k > 7) return std::nullopt;
  static constexpr uint8_t kTimes[4] = {1, 5, 15, 30};
  return TOnTime{kTimes[k % 4], k < 4 ? TBaseTime::tbtSecond : TBaseTime::tbtMinute};
}

}  // namespace

// ---- TWQ_PGM ---------------------------------------------------------------------------------------

TWQ_PGM::TWQ_PGM()
    : FEventActivation(std::make_unique<TWQ_PGMEvent>()), FEventDeActivation(std::make_unique<TWQ_PGMEvent>()) {
  // The timer belongs to the base class, so it is set in the body; an initializer list cannot name
  // it.
  FPGM_Timer = 5;
}

// The held event object stays in place, so references from PGM_EventActivation() remain valid. The
// output is marked only if TakeChangedGroup reports a change.
void TWQ_PGM::SetPGM_EventActivation(const TWQ_PGMEvent* Value) {
  if (TakeChangedGroup(*FEventActivation, Value)) SetChanged(true);
}
void TWQ_PGM::SetPGM_EventDeActivation(const TWQ_PGMEvent* Value) {
  if (TakeChangedGroup(*FEventDeActivation, Value)) SetChanged(true);
}

// The handler is moved only in the last call. Moving it earlier would hand an emptied handler to
// the calls after it.
void TWQ_PGM::SetOnChanged(foundation::TNotifyEvent Handler) {
  FEventActivation->SetOnChanged(Handler);
  FEventDeActivation->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

// A source of another class gives only what the base class can take from it.
void TWQ_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ_PGM*>(&Source);
  if (!source) return;
  AssignFields(*source);
  // The events are copied by content into the objects this output owns; the two outputs never
  // share an event.
  FEventActivation->Assign(*source->FEventActivation);
  FEventDeActivation->Assign(*source->FEventDeActivation);
}

// The base class is asked first. If it sees no difference, a source that is not a TWQ_PGM counts
// as not different.
bool TWQ_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TWQ_PGM*>(Source);
  if (!source) return false;
  return FieldsDiffer(*source) || FEventActivation->IsDifferent(source->FEventActivation.get()) ||
         FEventDeActivation->IsDifferent(source->FEventDeActivation.get());
}

// ---- TWQ1550_PGM -----------------------------------------------------------------------------------

TWQ1550_PGM::TWQ1550_PGM()
    : FEventActivation(std::make_unique<TWQ_PGMEvent>(this)),
      FEventDeActivation(std::make_unique<TWQ_PGMEvent>(this)) {
  FPGM_Timer = 5;
}

void TWQ1550_PGM::SetNbrZones(uint32_t Value) {
  if (!StoreIfDifferent(FNbrZones, Value)) return;
  // All entries are reset, even when the count grows: going from 8 to 16 zones gives 16 zeros, not
  // 8 kept entries and 8 new ones. Setting the same count again returns above and keeps the
  // entries.
  FPGMZoneAssignment.assign(Value, 0);
}

void TWQ1550_PGM::SetNbrUsers(uint32_t Value) {
  if (!StoreIfDifferent(FNbrUsers, Value)) return;
  FPGMUserAssignment.assign(Value, 0);
}

// The durations are cleared directly, not through their setters, and the timer fields keep their
// last values. Going from aeAlarmActivation with daOnFor5M to aeZoneOpen disables the alarm,
// remote and custom durations, keeps the zone duration and leaves the timer at 5 minutes.
void TWQ1550_PGM::SetPGMProgrammingOption(TWQ1550PGMProgrammingOption Value) {
  using O = TWQ1550PGMProgrammingOption;
  if (!StoreIfDifferent(FPGMProgrammingOption, Value)) return;
  // This option keeps all four durations as they are.
  const bool all = Value == O::aeLatchIfSupervisionLost;
  if (!all && Value != O::aeAlarmActivation) FDurationAlarm = TWQ1550PGMDurationAlarm::daDisabled;
  if (!all && Value != O::aeZoneOpen) FDurationZone = TWQ1550PGMDurationZone::dzDisabled;
  if (!all && Value != O::aeRemoteActivation) FDurationRemote = TWQ1550PGMDurationRemote::drDisabled;
  if (!all && Value != O::aeCustumSetup) FDurationCustom = TWQ1550PGMDurationCustom::dcDisabled;
  SetChanged(true);
}

// Values without a time, such as daFollowAlarmSteady, leave the timer and base time untouched.
// Setting the current duration again returns at once, so it does not restore a timer changed in
// the meantime.
void TWQ1550_PGM::SetDurationAlarm(TWQ1550PGMDurationAlarm Value) {
  if (!StoreIfDifferent(FDurationAlarm, Value)) return;
  if (auto on = OnTime(Value, TWQ1550PGMDurationAlarm::daOnFor1S)) {
    FPGM_Timer = on->Time;
    FPGMBaseTime = on->Base;
  }
  SetChanged(true);
}

void TWQ1550_PGM::SetDurationZone(TWQ1550PGMDurationZone Value) {
  if (!StoreIfDifferent(FDurationZone, Value)) return;
  // For dzOnFor15M the distance is 8 - 2 = 6, so the timer becomes 15 and the base minutes.
  if (auto on = OnTime(Value, TWQ1550PGMDurationZone::dzOnFor1S)) {
    FPGM_Timer = on->Time;
    FPGMBaseTime = on->Base;
  }
  SetChanged(true);
}

// FPGM_Timer is left alone here, but FPGMBaseTime is the same field the other three durations
// write, so the last duration set decides it.
void TWQ1550_PGM::SetDurationRemote(TWQ1550PGMDurationRemote Value) {
  if (!StoreIfDifferent(FDurationRemote, Value)) return;
  if (auto on = OnTime(Value, TWQ1550PGMDurationRemote::drOnFor1S)) {
    FPGMDelayRemote = on->Time;
    FPGMBaseTime = on->Base;
  }
  SetChanged(true);
}

void TWQ1550_PGM::SetDurationCustom(TWQ1550PGMDurationCustom Value) {
  if (!StoreIfDifferent(FDurationCustom, Value)) return;
  // A timer of 0 goes with following the deactivation event; the base time stays. This case must
  // be tested apart because OnTime gives nothing for it.
  if (Value == TWQ1550PGMDurationCustom::dcFollowDeactivationEvent) {
    FPGM_Timer = 0;
  } else if (auto on = OnTime(Value, TWQ1550PGMDurationCustom::dcOnFor1S)) {
    FPGM_Timer = on->Time;
    FPGMBaseTime = on->Base;
  }
  SetChanged(true);
}

// A null event, the held event itself or an equal one changes nothing, not even the flag. The flag
// is set after the copy and is read from Value, not from Held.
void TWQ1550_PGM::TakeEvent(TWQ_PGMEvent& Held, const TWQ_PGMEvent* Value) {
  if (!Value || &Held == Value || !Held.IsDifferent(Value)) return;
  Held.Assign(*Value);
  SetChanged(Value->Changed());
}

void TWQ1550_PGM::SetPGM_SignalStrength(uint8_t Value) { StoreAndMark(*this, FPGM_SignalStrength, Value); }
void TWQ1550_PGM::SetPGMConsoleSupervision(bool Value) { StoreAndMark(*this, FPGMConsoleSupervision, Value); }
void TWQ1550_PGM::SetPGMRFSupervision(bool Value) { StoreAndMark(*this, FPGMRFSupervision, Value); }
void TWQ1550_PGM::SetPGMVoiceControl(bool Value) { StoreAndMark(*this, FPGMVoiceControl, Value); }
void TWQ1550_PGM::SetPGMRemoteButton(TWQ1550PGMRemoteButton Value) { StoreAndMark(*this, FPGMRemoteButton, Value); }
// Writes the same field as SetDurationRemote but leaves FDurationRemote as it is.
void TWQ1550_PGM::SetPGMDelayRemote(uint8_t Value) { StoreAndMark(*this, FPGMDelayRemote, Value); }
void TWQ1550_PGM::SetPGMAreaAssignment(uint8_t Value) {
  if (StoreIfDifferent(FPGMAreaAssignment, Value)) PropertyChanged();
}
void TWQ1550_PGM::SetModuleInfo(const std::string& Value) { StoreAndMark(*this, FModuleInfo, Value); }
void TWQ1550_PGM::SetPGMRemoteBaseTime(TRemoteBaseTime Value) { StoreAndMark(*this, FPGMRemoteBaseTime, Value); }

uint8_t TWQ1550_PGM::Entry(const std::vector<uint8_t>& Array, int64_t Index) {
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
  if (Index < 0 || Index >= static_cast<int64_t>(Array.size())) return 0;
  return Array[static_cast<size_t>(Index)];
}

void TWQ1550_PGM::SetEntry(std::vector<uint8_t>& Array, int64_t Index, uint8_t Value) {
  if (Index < 0 || Index >= static_cast<int64_t>(Array.size())) return;
  if (StoreIfDifferent(Array[static_cast<size_t>(Index)], Value)) PropertyChanged();
}

void TWQ1550_PGM::SetOnChanged(foundation::TNotifyEvent Handler) {
  FEventActivation->SetOnChanged(Handler);
  FEventDeActivation->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

namespace {
// Grows Target to Source's length when shorter (never shrinks), then copies every source
// entry.
void CopyAssignments(std::vector<uint8_t>& Target, const std::vector<uint8_t>& Source) {
  // std::copy writes only over existing elements, so the room must be made first. With 2 target
  // and 4 source entries, two zeros are added and all four are then overwritten.
  if (Target.size() < Source.size()) Target.resize(Source.size(), 0);
  std::copy(Source.begin(), Source.end(), Target.begin());
}
}  // namespace

// Fields are copied directly because the setters have side effects: a new option would clear
// durations, a new duration would overwrite the timing and a new count would zero the entries.
void TWQ1550_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550_PGM*>(&Source);
  if (!source) return;
  FPGMProgrammingOption = source->FPGMProgrammingOption;
  FDurationAlarm = source->FDurationAlarm;
  FDurationZone = source->FDurationZone;
  FDurationRemote = source->FDurationRemote;
  FDurationCustom = source->FDurationCustom;
  FPGM_SignalStrength = source->FPGM_SignalStrength;
  FEventActivation->Assign(*source->FEventActivation);
  FEventDeActivation->Assign(*source->FEventDeActivation);
  FPGMConsoleSupervision = source->FPGMConsoleSupervision;
  FPGMRFSupervision = source->FPGMRFSupervision;
  FPGMVoiceControl = source->FPGMVoiceControl;
  FPGMRemoteButton = source->FPGMRemoteButton;
  FPGMDelayRemote = source->FPGMDelayRemote;
  FNbrZones = source->FNbrZones;
  CopyAssignments(FPGMZoneAssignment, source->FPGMZoneAssignment);
  FNbrUsers = source->FNbrUsers;
  CopyAssignments(FPGMUserAssignment, source->FPGMUserAssignment);
  FNbrAreas = source->FNbrAreas;
  FPGMAreaAssignment = source->FPGMAreaAssignment;
  FModuleInfo = source->FModuleInfo;
  FPGMRemoteBaseTime = source->FPGMRemoteBaseTime;
}

// The zone, user and area counts and the module info are copied by Assign but not compared here.
// Arrays of different length count as different.
bool TWQ1550_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* s = dynamic_cast<const TWQ1550_PGM*>(Source);
  if (!s) return false;
  return FPGMProgrammingOption != s->FPGMProgrammingOption || FDurationAlarm != s->FDurationAlarm ||
         FDurationZone != s->FDurationZone || FDurationRemote != s->FDurationRemote ||
         FDurationCustom != s->FDurationCustom || FPGM_SignalStrength != s->FPGM_SignalStrength ||
         FPGMConsoleSupervision != s->FPGMConsoleSupervision || FPGMRFSupervision != s->FPGMRFSupervision ||
         FPGMVoiceControl != s->FPGMVoiceControl || FPGMRemoteButton != s->FPGMRemoteButton ||
         FPGMDelayRemote != s->FPGMDelayRemote || FPGMAreaAssignment != s->FPGMAreaAssignment ||
         FPGMRemoteBaseTime != s->FPGMRemoteBaseTime || FEventActivation->IsDifferent(s->FEventActivation.get()) ||
         FEventDeActivation->IsDifferent(s->FEventDeActivation.get()) ||
         FPGMZoneAssignment != s->FPGMZoneAssignment || FPGMUserAssignment != s->FPGMUserAssignment;
}

}  // namespace panel
