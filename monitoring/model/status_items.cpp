#include "monitoring/model/status_items.h"

#include "monitoring/model/monitoring.h"

namespace monitoring {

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

void TMZoneStatus::SetZoneStatus(const panel::TZonesStatus& value) {
  if (value == zoneStatus_) return;
  zoneStatus_ = value;
  if (Owner()) Owner()->DoZoneStatusChanged(ZoneNo, zoneStatus_);
}

void TMVirtualInputStatus::SetVirtualInputStatus(panel::TVirtualInputsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoVirtualInputStatusChanged(VirtualInputNo, status_);
}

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
  if (Owner()) Owner()->DoDoorStatusChanged(DoorNo, doorStatus_);
}

void TMDoorStatus::AssignData(const netmsg::TPersistent& source) {
  inherited::AssignData(source);
  if (!source.Is<TMDoorStatus>()) return;
  const auto& door = static_cast<const TMDoorStatus&>(source);
  SetDoorStatus(door.DoorStatus());
}

void TMAreaStatus::SetPartitionStatus(const panel::TPartitionsStatus& value) {
  if (value == partitionStatus_) return;
  partitionStatus_ = value;
  if (Owner()) Owner()->DoAreaStatusChanged(PartitionNo, partitionStatus_);
}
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
void TMAreaStatus::SetRemainingTimeBeforeDisarm(int32_t value) {
  remaining_ = value;
  if (Owner()) Owner()->DoAreaDelayDisarmChanged(PartitionNo, DelayDisarmStatus, DelayDisarm, remaining_);
}

void TMSupplyStatus::SetSupplyValue(float value) {
  value_ = value;
  if (Owner()) Owner()->DoSupplyStatusChanged(SupplyType);
}

void TMDoorbellStatus::SetDoorbellStatus(panel::TDoorbellsStatus value) {
  if (value == status_) return;
  status_ = value;
  if (Owner()) Owner()->DoDoorbellStatusChanged(DoorbellNo, status_);
}

template <TKRSKind Kind>
void TMKRSStatusBase<Kind>::SetStatus(panel::TKeypadRepeaterSirensStatus value) {
  if (value == status_) return;
  status_ = value;
  TMonitoring* owner = this->Owner();
  if (!owner) return;
  if constexpr (Kind == TKRSKind::Keypad) owner->DoKeypadStatusChanged(Number, status_);
  else if constexpr (Kind == TKRSKind::Repeater) owner->DoRepeaterStatusChanged(Number, status_);
  else owner->DoSirenStatusChanged(Number, status_);
}
template class TMKRSStatusBase<TKRSKind::Keypad>;
template class TMKRSStatusBase<TKRSKind::Repeater>;
template class TMKRSStatusBase<TKRSKind::Siren>;

int TRFDeviceList::Add(std::unique_ptr<TMRFDeviceStatus> item) {
  TMRFDeviceStatus* raw = item.get();
  const int at = TMStatusList::Add(std::move(item));
  if (at <= 7) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWK;
  else if (at <= 9) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWR;
  else if (at <= 13) raw->RFDeviceType = panel::TMonitoringRFDevice::rfWS;
  return at;
}

}  // namespace monitoring
