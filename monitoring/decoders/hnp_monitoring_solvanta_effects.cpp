// What each live Solvanta event changes in the status model, by its event group: zones,
// areas, doors, PGMs, AUX outputs, modules, IP paths, output and macro items and the zone
// bitmap; and the notifications drawn from event records.
#include "foundation/helpers.h"
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/record_items.h"
#include "monitoring/decoders/set_changes.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

namespace monitoring {

using foundation::E_FAIL;
using foundation::S_OK;
using panel::TDoorStatus;
using panel::TPartitionStatus;
using panel::TTroubleModule;

namespace {

// The upper bound for bus addresses in the PGM, AUX and module trouble handlers. PGM and AUX
// events may also use address 0, while ChangeModuleTrouble accepts only 1 to 511.
constexpr uint32_t kEffectsHighestBusAddress = 511;

// Builds a zone set from the plain values of panel::TZoneStatus. The casts are unchecked, so
// renumbering that enum changes what every numeric list in this file means.
panel::TZonesStatus ZoneMembers(std::initializer_list<int> members) {
  panel::TZonesStatus set;
  for (int m : members) set.Include(static_cast<panel::TZoneStatus>(m));
  return set;
}

// The members an area loses when it is disarmed or its alarm is over.
const panel::TPartitionsStatus kArmedAndAlarm{
    TPartitionStatus::ptArmed,          TPartitionStatus::ptArmedAway,           TPartitionStatus::ptArmedStay,
    TPartitionStatus::ptArmedInstant,   TPartitionStatus::ptArmedStayToFull,     TPartitionStatus::ptArmedByVoice,
    TPartitionStatus::ptArmedWithRemote, TPartitionStatus::ptArmedWithQuillor,   TPartitionStatus::ptArmedAutomatic,
    TPartitionStatus::ptArmedAutoStay,  TPartitionStatus::ptInAutoArm,           TPartitionStatus::ptSilentAlarm,
    TPartitionStatus::ptAudibleAlarm,   TPartitionStatus::pt24HrBuzzer,          TPartitionStatus::ptInAlarm,
    TPartitionStatus::ptInPanicAlarm,   TPartitionStatus::ptInPanicMedicalAlarm, TPartitionStatus::ptInPanicFireAlarm,
    TPartitionStatus::ptRecentlyClosedAlarm, TPartitionStatus::ptPoliceCodeAlarm, TPartitionStatus::ptInExitDelay,
    TPartitionStatus::ptInEntryDelay,   TPartitionStatus::ptInFireDelay,         TPartitionStatus::ptInDuoZoneDelay,
    TPartitionStatus::ptZoneBypassed};

// Module trouble by the sub-group of a module trouble event.
constexpr std::array<TTroubleModule, 18> kTroubleCodes = {
    TTroubleModule::trblBusFault,           TTroubleModule::trblModuleTamper,
    TTroubleModule::trblModuleROMCheckError, TTroubleModule::trblModuleTLM,
    TTroubleModule::trblModuleFailToCommunicate, TTroubleModule::trblModulePrinterFault,
    TTroubleModule::trblModuleACFail,       TTroubleModule::trblModuleBatteryFail,
    TTroubleModule::trblModuleSupplyOutputFail, TTroubleModule::trblLocalBusFailure,
    TTroubleModule::trblOverHeat,           TTroubleModule::trblPGMOutputFailure,
    TTroubleModule::trblBlownFuse,          TTroubleModule::trblModuleRFJam,
    TTroubleModule::trblModuleVbusFailure,  TTroubleModule::trblAntiMaskFailure,
    TTroubleModule::trblFPGAFailure,        TTroubleModule::trblOverloadFailure};

// Reads a numeric parameter by its type number. The handlers below name parameters only by these
// numbers, so the same number must keep the same meaning across them.
uint32_t EffectParam(const comm::TNXCustomEvent& Event, uint16_t type) { return Event.ParamList().GetParamNumber(type); }

// The members an area handler adds for a sub-group; none when the sub-group is not its own.
struct TAreaMembers {
  // The key that AreaMembersOf compares with the event's sub-group; the first matching row wins.
  uint16_t subGroup;
  panel::TPartitionsStatus members;
};
// Returns a copy of the row's set, so the result outlives the temporary table the callers pass in.
std::optional<panel::TPartitionsStatus> AreaMembersOf(std::initializer_list<TAreaMembers> table, uint16_t subGroup) {
  for (const TAreaMembers& row : table)
    if (row.subGroup == subGroup) return row.members;
  // No value is different from an empty set: callers answer 1 without touching the area when the
  // sub-group has no row.
  return std::nullopt;
}

// Fills what the area, zone and door control errors have in common: the sub-group as the action
// and parameter 61 as the error. The caller adds the number of the item concerned and files the
// result.
template <class Notify>
std::unique_ptr<Notify> EffectControlError(const comm::TNXCustomEvent& Event) {
  auto notify = std::make_unique<Notify>();
  notify->CtrlAction = Event.SubGroupID;
  notify->CtrlError = static_cast<int32_t>(EffectParam(Event, 61));
  return notify;
}

}  // namespace

// ---- dispatch ----

HRESULT THNPMonitoringSolvanta::DispatchEvent(comm::TNXCustomEvent& Event) {
  // Routes by group, and for group 4 by sub-group as well. Handler results are dropped on purpose
  // of the interface: several handlers answer E_FAIL even after changing the model, so the return
  // value here is a constant 1.
  const uint16_t g = Event.GroupID;
  const uint16_t sub = Event.SubGroupID;
  // Both ends of the range are included, so in(0, 3) takes groups 0, 1, 2 and 3.
  const auto in = [g](uint16_t first, uint16_t last) { return g >= first && g <= last; };
  if (in(0, 3) || g == 8 || in(23, 27) || in(32, 34) || in(41, 44) || in(55, 57)) HandleZoneEvent(Event);
  if (g == 4) {
    // Group 4 is shared by several kinds of item, so the sub-group picks the handler: 2 to 5
    // areas, 7 remote control, 16 and 17 AUX outputs, 26 and 27 zones. Sub-group 7 raises a
    // notification only for a live event, so buffered ones do not announce an old action again.
    if (sub >= 2 && sub <= 5) HandleAreaEvent(Event);
    else if (sub == 7 && !Event.Buffered) HandleRemoteControlNotify(Event);
    else if (sub == 16 || sub == 17) HandleAUXEvent(Event);
    else if (sub == 26 || sub == 27) HandleZoneEvent(Event);
  }
  if (in(80, 91) || in(94, 95)) HandleDoorEvent(Event);
  if (in(9, 22) || g == 30 || g == 209 || g == 210 || g == 212 || g == 224) HandleAreaEvent(Event);
  if (g == 38 || g == 39 || g == 58 || g == 59) HandleModuleEvent(Event);
  if (g == 96) HandlePGMEvent(Event);
  if (g == 97) HandleAUXEvent(Event);
  if (g == 113 || g == 114) HandleIPEvent(Event);
  if (g == 192) HandleEventGroup192(Event);
  if (g == 193) ParseOutputMacroData(Event, true);
  return 1;
}

// ---- zones ----

HRESULT THNPMonitoringSolvanta::HandleZoneEvent(comm::TNXCustomEvent& Event) {
  // Parameter 1 is the zone number. Zones count from 1, so 0 means the event names no zone and
  // nothing is changed.
  const uint32_t zone = EffectParam(Event, 1);
  if (zone == 0) return E_FAIL;
  // A discarded kind of event is not passed on, but the zone still changes.
  if (EventDiscardedList.Exist(Event.GroupID, static_cast<int32_t>(zone))) Event.EventDiscarded = true;
  // Both helpers pass RamStatus as false, because the change comes from an event and not from a
  // status record. The last argument picks between adding and removing the members.
  const auto add = [&](std::initializer_list<int> m) { return ChangeZoneStatus(ZoneMembers(m), zone, false, false); };
  const auto remove = [&](std::initializer_list<int> m) { return ChangeZoneStatus(ZoneMembers(m), zone, false, true); };
  // Puts the event's own area into alarm along with the zone. Its result is ignored; the handler
  // reports the outcome of the zone change.
  const auto alarmArea = [&] {
    ChangeAreaStatus({TPartitionStatus::ptInAlarm}, Event.AreaNo, false);
  };
  // Most groups come in pairs that add and remove the same member: 1 and 0 for member 1, 2 or 33
  // and 34 for member 2, 41 and 43 for member 15, 42 and 44 for member 8. When changing one side,
  // check its counterpart.
  switch (Event.GroupID) {
    case 0: return remove({1});
    case 1: return add({1});
    case 2:
    case 33: return add({2});
    case 3: return add({14});
    case 4:
      if (Event.SubGroupID == 26) return add({7});
      if (Event.SubGroupID == 27) return remove({7});
      return E_FAIL;
    case 8: return add({9});
    case 23:
    case 56: return add({7});
    // The zone is changed first and its result kept, then the area follows even if the zone change
    // failed.
    case 24: {
      const HRESULT result = add({3});
      alarmArea();
      return result;
    }
    case 25: {
      const HRESULT result = add({13});
      alarmArea();
      return result;
    }
    // Swaps members 3, 6, 7 and 10 for member 12 in two separate changes, so the zone briefly
    // holds none of them. Only the result of the second change is returned.
    case 26:
      remove({3, 6, 7, 10});
      return add({12});
    // Takes back member 7 from groups 23 and 56, member 13 from group 25 and member 14 from group
    // 3 in one change.
    case 27: return remove({7, 13, 14});
    case 32: return add({10});
    case 34: return remove({2});
    case 41: return add({15});
    case 42: return add({8});
    case 43: return remove({15});
    case 44: return remove({8});
    case 55: return add({6});
    case 57: return remove({7});
    default: return E_FAIL;
  }
}

// A live group-221 event: one bit per zone of a block of 128.
void THNPMonitoringSolvanta::ExpandZoneBitmap(comm::TNXCustomEvent& Event) {
  // The list that holds this event; it may be null. In that case the zones still change, but no
  // events are made for them.
  comm::TNXEventList* list = Event.Owner();
  netmsg::TNXMemoryStream bitmap;
  Event.ParamList().GetParamRawData(89, &bitmap);
  const TItemData bits = BytesOf(bitmap);
  // Each bitmap covers 128 zones: sub-group 1 starts at zone 129, 2 at zone 257 and anything else
  // at zone 1, which together span the 384 zones of the family.
  const uint32_t first = Event.SubGroupID == 1 ? 129 : Event.SubGroupID == 2 ? 257 : 1;
  const auto append = [&](uint16_t group, uint32_t zone) {
    // The discard list only keeps the event from being made. The zone was already changed by the
    // caller of this helper, just as HandleZoneEvent changes zones for discarded events.
    if (!list || EventDiscardedList.Exist(group, static_cast<int32_t>(zone))) return;
    auto made = std::make_unique<comm::TNXCustomEvent>();
    // The new event takes its id, times, area, bank and raw bytes from the bitmap event, so it can
    // be traced to the same panel record. Only its group, sub-group and parameters are its own.
    made->EventID = Event.EventID;
    made->DateTime = Event.DateTime;
    made->TimeOffset = Event.TimeOffset;
    made->AreaNo = Event.AreaNo;
    made->ReportTime = Event.ReportTime;
    made->Buffered = Event.Buffered;
    made->Bank = Event.Bank;
    made->RawData().CopyBytesFrom(Event.RawData());
    made->GroupID = group;
    made->SubGroupID = 0;
    // The zone number goes in low byte first, as a two-byte parameter 1: zone 300 becomes 0x2C,
    // 0x01. HandleZoneEvent reads the zone from the same parameter type.
    const uint8_t number[] = {static_cast<uint8_t>(zone), static_cast<uint8_t>(zone >> 8)};
    std::unique_ptr<comm::TNXCustomParam> param;
    CreateEventParam(1, number, param, 2);
    made->ParamList().Add(std::move(param));
    list->Add(std::move(made));
  };
  // Reads at most 16 bytes, that is 128 bits. With a shorter bitmap, the zones past its end keep
  // their status instead of being taken as closed.
  for (size_t k = 0; k < bits.size() && k < 16; ++k) {
    for (uint32_t b = 0; b < 8; ++b) {
      // The lowest bit of each byte is the lowest zone. With sub-group 1, byte 2 and bit 3 give
      // 129 + 16 + 3 = zone 148.
      const uint32_t zone = first + 8 * static_cast<uint32_t>(k) + b;
      const TMZoneStatus* item = NumberedItem(Zones, zone);
      // A bit for a zone the model does not hold is skipped, so the bitmap cannot add zones.
      if (!item) continue;
      const panel::TZonesStatus& status = item->ZoneStatus();
      // Zones holding member 2 or 14 are left alone whatever their bit says. Groups 2 and 33 set
      // member 2 and group 3 sets member 14.
      if (status.Contains(panel::TZoneStatus(2)) || status.Contains(panel::TZoneStatus(14))) continue;
      const bool set = (bits[k] >> b) & 1u;
      const bool open = status.Contains(panel::TZoneStatus(1));
      // Only a difference between the bit and member 1 counts, so a repeated bitmap makes no
      // changes and no events. An opening becomes a group 1 event and a closing a group 0 event,
      // matching what those groups do in HandleZoneEvent.
      if (set && !open) {
        ChangeZoneStatus(ZoneMembers({1}), zone, false, false);
        append(1, zone);
      } else if (!set && open) {
        ChangeZoneStatus(ZoneMembers({1}), zone, false, true);
        append(0, zone);
      }
    }
  }
  // Must stay last, because append reads the header and raw data of Event. The list takes its
  // events by unique_ptr, so a caller should not use Event after this, and must expect the list to
  // have changed length.
  if (list) list->Remove(&Event);
}

// ---- areas ----

HRESULT THNPMonitoringSolvanta::HandleAreaEvent(comm::TNXCustomEvent& Event) {
  // The area comes from the event header, not from a parameter. Areas count from 1, so 0 and
  // numbers above AreaCount change nothing.
  const uint32_t area = Event.AreaNo;
  if (area == 0 || area > static_cast<uint32_t>(AreaCount())) return E_FAIL;
  const uint16_t g = Event.GroupID;
  const uint16_t sub = Event.SubGroupID;
  // Parameter 24 holds the seconds for the delay groups 209, 210 and 212. It is read only when one
  // of them asks for it.
  const auto delay = [&] { return static_cast<int32_t>(EffectParam(Event, 24)); };
  if (g == 4) return HandleAreaSpecialArming(sub, area);
  // The order matters: kArmedAndAlarm contains ptArmed, so the removal has to come before ptArmed
  // is added, or the area would end up disarmed. Clearing the set first also drops the previous
  // kind of arming and any alarm or delay. The E_FAIL returned does not mean that the area was
  // left unchanged.
  if (g >= 9 && g <= 11) {
    ChangeAreaStatus(kArmedAndAlarm, area, true);
    ChangeAreaStatus({TPartitionStatus::ptArmed}, area, false);
    return E_FAIL;
  }
  if (g == 12) return HandleAreaArming(sub, area);
  if (g == 30) return HandleAreaSpecialAlarm(sub, area);
  if (g == 98) return ChangeAreaStatus({TPartitionStatus::ptAlarmInMemory}, area, true);
  if (g == 209) return StartFireDelay(area, delay());
  if (g == 210) return StartExitDelay(area, delay());
  if (g == 212) return StartEntryDelay(area, delay());
  // Clears the same members as a disarming, but unlike groups 13 to 22 it does not go on to
  // ClearAreaZoneBypass.
  if (g == 224) return ChangeAreaStatus(kArmedAndAlarm, area, true);
  // Groups 13 to 21 clear the armed and alarm members whatever the sub-group; group 22 leaves that
  // choice to HandleAreaDisarming. The zone bypasses of the area are cleared in either case, even
  // when the sub-group of group 22 disarms nothing.
  if (g >= 13 && g <= 22) {
    if (g == 22) HandleAreaDisarming(sub, area);
    else ChangeAreaStatus(kArmedAndAlarm, area, true);
    return ClearAreaZoneBypass(area);
  }
  return E_FAIL;
}

// Sub-group 27 is handled before the table because it is the one that removes a member; the rows
// only add. Each arming row includes ptArmed next to the specific kind, so code that asks only
// whether the area is armed still works.
HRESULT THNPMonitoringSolvanta::HandleAreaSpecialArming(uint16_t SubGroup, uint32_t AreaNo) {
  if (SubGroup == 27) return ChangeAreaStatus({TPartitionStatus::ptZoneBypassed}, AreaNo, true);
  const auto members = AreaMembersOf(
      {{2, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedInstant}},
       {3, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedStay}},
       {4, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedAway}},
       {5, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedStayToFull}},
       {26, {TPartitionStatus::ptZoneBypassed}}},
      SubGroup);
  // A sub-group without a row answers 1 and leaves the area as it was.
  return members ? ChangeAreaStatus(*members, AreaNo, false) : 1;
}

// The sub-group numbers of group 12 differ from those of group 4: here 4 means stay and 5 instant,
// while HandleAreaSpecialArming uses 3 and 2 for them. The tables cannot be merged.
HRESULT THNPMonitoringSolvanta::HandleAreaArming(uint16_t SubGroup, uint32_t AreaNo) {
  const auto members = AreaMembersOf(
      {{0, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedAutomatic}},
       {1, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedWithQuillor}},
       {4, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedStay}},
       {5, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedInstant}},
       {8, {TPartitionStatus::ptArmed, TPartitionStatus::ptArmedByVoice}}},
      SubGroup);
  return members ? ChangeAreaStatus(*members, AreaNo, false) : 1;
}

// Only sub-groups 0 to 4 and 8 disarm. Sub-group 5, for example, answers 1 with the area
// unchanged.
HRESULT THNPMonitoringSolvanta::HandleAreaDisarming(uint16_t SubGroup, uint32_t AreaNo) {
  if (SubGroup > 4 && SubGroup != 8) return 1;
  return ChangeAreaStatus(kArmedAndAlarm, AreaNo, true);
}

// Adds one alarm member per sub-group, 0 to 4. All five are in kArmedAndAlarm, so a later
// disarming takes them away again.
HRESULT THNPMonitoringSolvanta::HandleAreaSpecialAlarm(uint16_t SubGroup, uint32_t AreaNo) {
  const auto members = AreaMembersOf({{0, {TPartitionStatus::ptInPanicAlarm}},
                                       {1, {TPartitionStatus::ptInPanicMedicalAlarm}},
                                       {2, {TPartitionStatus::ptInPanicFireAlarm}},
                                       {3, {TPartitionStatus::ptRecentlyClosedAlarm}},
                                       {4, {TPartitionStatus::ptPoliceCodeAlarm}}},
                                      SubGroup);
  return members ? ChangeAreaStatus(*members, AreaNo, false) : 1;
}

// ---- doors ----

HRESULT THNPMonitoringSolvanta::HandleDoorEvent(comm::TNXCustomEvent& Event) {
  // Parameter 5 is the door number. Doors are not made on demand here; an unknown number ends the
  // handling.
  TMDoorStatus* door = NumberedItem(Doors, EffectParam(Event, 5));
  if (!door) return E_FAIL;
  // Works on a copy of the set, so that several includes and excludes reach the door as one change
  // at the end.
  panel::TDoorsStatus status = door->DoorStatus();
  const uint16_t sub = Event.SubGroupID;
  switch (Event.GroupID) {
    // Group 80 raises and group 81 clears the same two alarms, chosen by sub-group 0 or 1. Other
    // sub-groups leave the status as it is.
    case 80:
      if (sub == 0) status.Include(TDoorStatus::dsForceAlarm);
      else if (sub == 1) status.Include(TDoorStatus::dsLeftOpenAlarm);
      break;
    case 81:
      if (sub == 0) status.Exclude(TDoorStatus::dsForceAlarm);
      else if (sub == 1) status.Exclude(TDoorStatus::dsLeftOpenAlarm);
      break;
    case 82: status.Include(TDoorStatus::dsLeftOpenAlarm); break;
    // Granted and denied exclude each other: this case sets one and drops the other, and groups 89
    // and 95 do the reverse. A granted access also drops the locked member.
    case 83:
    case 84:
      status.Include(TDoorStatus::dsAccessGranted);
      status.Exclude(TDoorStatus::dsAccessDenied);
      status.Exclude(TDoorStatus::dsLocked);
      break;
    // All sub-groups of group 85 end with the door no longer locked. Sub-group 1 records an exit
    // request, 4 puts the door on schedule and 8 takes the unlock time from parameter 24; the rest
    // set the timer to 0.
    case 85:
      if (sub == 1) {
        status.Include(TDoorStatus::dsRequestForExit);
      } else if (sub == 4) {
        status.Exclude(TDoorStatus::dsAccessGranted);
        status.Include(TDoorStatus::dsOnSchedule);
      } else {
        // Written straight to the door and not to the copied status, so the timer changes even if
        // the status bits stay the same.
        door->UnlockTimer = sub == 8 ? static_cast<int32_t>(EffectParam(Event, 24)) : 0;
      }
      status.Exclude(TDoorStatus::dsLocked);
      break;
    case 86:
      status.Exclude(TDoorStatus::dsOnSchedule);
      status.Include(TDoorStatus::dsLocked);
      break;
    case 89:
      status.Include(TDoorStatus::dsAccessDenied);
      status.Exclude(TDoorStatus::dsAccessGranted);
      break;
    case 90: status.Include(TDoorStatus::dsDoorOpen); break;
    case 91: status.Exclude(TDoorStatus::dsDoorOpen); break;
    case 94: status.Include(TDoorStatus::dsLocked); break;
    // Combines the effects of groups 89 and 94: access denied and door locked.
    case 95:
      status.Include(TDoorStatus::dsAccessDenied);
      status.Exclude(TDoorStatus::dsAccessGranted);
      status.Include(TDoorStatus::dsLocked);
      break;
    default: break;
  }
  // The door is written only when the bits really differ, so an event that repeats the current
  // state does not set the status again.
  if (status.Bits != door->DoorStatus().Bits) door->SetDoorStatus(status);
  return E_FAIL;
}

// ---- PGMs, AUX outputs, modules, IP paths ----

uint32_t THNPMonitoringSolvanta::EventBusAddress(const comm::TNXCustomEvent& Event) const {
  // Protocol version 1 carries the bus address itself; otherwise the module id has to be looked
  // up. An unknown id gives 0, which passes the range check of the PGM and AUX handlers but is
  // refused by ChangeModuleTrouble.
  if (ComProtocol == 1) return EffectParam(Event, 27);
  const TModuleStatus* module = Modules.GetModuleByID(static_cast<int32_t>(EffectParam(Event, 80)));
  return module ? static_cast<uint32_t>(module->BusAddress) : 0;
}

HRESULT THNPMonitoringSolvanta::HandlePGMEvent(comm::TNXCustomEvent& Event) {
  const uint32_t bus = EventBusAddress(Event);
  if (bus > kEffectsHighestBusAddress) return E_FAIL;
  const uint32_t no = EffectParam(Event, 32);
  // A PGM is identified by bus address and number together, since the same number can occur on
  // several modules.
  TMPGMStatus* pgm = PGMs.GetPGM(bus, no);
  if (!pgm) {
    auto made = std::make_unique<TMPGMStatus>();
    made->No = no;
    // The list takes over the new item and returns a pointer to it, or null when it could not be
    // added. Only that pointer may be used from here on, as made has been moved from.
    pgm = AddItemMadeOnDemand(PGMs, std::move(made), "PGMs");
    if (!pgm) return E_FAIL;
  }
  // The address is set before ChangePGMStatus is called, because that call names the PGM by
  // address and number and a newly made item does not have its address yet.
  pgm->BusAddress = bus;
  pgm->Level = static_cast<int32_t>(EffectParam(Event, 33));
  pgm->Activation = static_cast<int32_t>(EffectParam(Event, 51));
  pgm->TimerType = static_cast<int32_t>(EffectParam(Event, 52));
  pgm->SetTime(static_cast<int32_t>(EffectParam(Event, 53)));
  // The open member follows the level: 0 or less removes it, 1 or more adds it.
  ChangePGMStatus({panel::TPGMStatus::pgOpen}, no, bus, pgm->Level <= 0);
  return E_FAIL;
}

HRESULT THNPMonitoringSolvanta::HandleAUXEvent(comm::TNXCustomEvent& Event) {
  const uint32_t no = EffectParam(Event, 32);
  // Group 4 names an output without a module, so it is looked up on bus address 0: sub-group 16
  // opens it and 17 closes it.
  if (Event.GroupID == 4) {
    if (Event.SubGroupID == 16 || Event.SubGroupID == 17)
      ChangeAUXStatus({panel::TAUXStatus::axOpen}, no, 0, Event.SubGroupID == 17);
    return E_FAIL;
  }
  if (Event.GroupID != 97) return E_FAIL;
  const uint32_t bus = EventBusAddress(Event);
  if (bus > kEffectsHighestBusAddress) return E_FAIL;
  const bool on = EffectParam(Event, 33) > 0;
  // Folds the result into two values: a negative one becomes E_FAIL, while 0 and positive ones
  // such as 1 become S_OK.
  return ChangeAUXStatus({panel::TAUXStatus::axOpen}, no, bus, !on) < 0 ? E_FAIL : S_OK;
}

HRESULT THNPMonitoringSolvanta::HandleEventGroup192(comm::TNXCustomEvent&) { return E_FAIL; }

HRESULT THNPMonitoringSolvanta::HandleModuleEvent(comm::TNXCustomEvent& Event) {
  switch (Event.GroupID) {
    case 38: return AddModuleTrouble(Event.SubGroupID, EventBusAddress(Event));
    case 39: return RemoveModuleTrouble(Event.SubGroupID, EventBusAddress(Event));
    // Takes the address from parameter 27 in both protocol versions. EventBusAddress would search
    // Modules by id in version 2 and give 0 for a module that is only now being reported.
    case 58:
      return HandleModuleDetected(EffectParam(Event, 27), static_cast<int32_t>(EffectParam(Event, 80)),
                                  Event.ParamList().GetParamSerialNo(26));
    case 59: return HandleModuleRemoved(EventBusAddress(Event));
    default: return E_FAIL;
  }
}

HRESULT THNPMonitoringSolvanta::ChangeModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress, bool Remove) {
  // Address 0 is refused here, which also stops events whose module id EventBusAddress could not
  // find.
  if (BusAddress < 1 || BusAddress > kEffectsHighestBusAddress) return E_MODULE_RANGE;
  // An unknown code changes nothing, not even the module list.
  if (TroubleCode >= kTroubleCodes.size()) return 1;
  // The code is an index into kTroubleCodes: 6 gives trblModuleACFail and 17, the last,
  // trblOverloadFailure. Reordering the table changes the meaning of the panel's sub-groups.
  TModuleStatus* module = nullptr;
  GetModuleStatus(module, static_cast<int32_t>(BusAddress), nullptr);
  if (!module) return E_FAIL;
  ChangeModuleTroubles(*module, {kTroubleCodes[TroubleCode]}, Remove);
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::AddModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress) {
  return ChangeModuleTrouble(TroubleCode, BusAddress, false);
}

HRESULT THNPMonitoringSolvanta::RemoveModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress) {
  return ChangeModuleTrouble(TroubleCode, BusAddress, true);
}

HRESULT THNPMonitoringSolvanta::HandleIPEvent(comm::TNXCustomEvent& Event) {
  const uint32_t no = EffectParam(Event, 74);
  TMIPStatus* ip = IPs.GetIP(no);
  if (!ip) {
    auto made = std::make_unique<TMIPStatus>();
    made->IPReceiverNo = no;
    ip = AddItemMadeOnDemand(IPs, std::move(made), "IP paths");
    if (!ip) return E_FAIL;
  }
  // The sub-group is cast directly to a TIPStatus, so only 0 to 2 may get past this check.
  if (Event.SubGroupID > 2) return E_FAIL;
  const panel::TIPsStatus member{static_cast<panel::TIPStatus>(Event.SubGroupID)};
  // Group 114 takes the member away and group 113 adds it. Merging with the current status keeps
  // the other members.
  ip->SetStatus(Merged(ip->Status(), member, Event.GroupID == 114));
  return E_FAIL;
}

// ---- output and macro blocks ----

HRESULT THNPMonitoringSolvanta::ParseOutputMacroData(comm::TNXCustomEvent& Event, bool UpdateItems) {
  // The parameters stay unchanged during the loop: the first block only alters the sub-group and
  // discard flag of Event, and later blocks write to copies. That is why the count and the data of
  // each parameter remain usable.
  const comm::TNXParamList& params = Event.ParamList();
  const int count = params.Count();
  int blocks = 0;
  for (int i = 0; i < count; ++i) {
    const comm::TNXCustomParam* param = params.GetItems(i);
    // This check is what makes the static_cast to TNXParamRawData below valid.
    if (!param || !param->Is<comm::TNXParamRawData>()) continue;
    const uint16_t type = param->ParamType;
    if (type < 90 || type > 92) continue;
    // Each further block copies the whole event: a record full of blocks would copy it
    // thousands of times.
    if (blocks == kMaxStatusBlocksPerEvent) {
      foundation::DebugOutput(ClassName() + ": more than " + std::to_string(kMaxStatusBlocksPerEvent) +
                              " status blocks in one event; the further ones are not applied");
      break;
    }
    const TItemData data = BytesOf(static_cast<const comm::TNXParamRawData*>(param)->Data());
    // Counts the block while testing the old value: the first gives false and is applied to Event
    // itself, the second and later ones give true and get their own copy.
    const bool clone = blocks++ > 0;
    if (type == 90) ParseOutputData(Event, data, clone, UpdateItems);
    else if (type == 91) ParseOutputExData(Event, data, clone, UpdateItems);
    else ParseMacroData(Event, data, clone, UpdateItems);
  }
  return S_OK;
}

// One body for all three block types. Outputs and extended outputs share TMOutputStatus and are
// told apart by ParamType; macros have their own item, key and discard flag.
template <class Item>
HRESULT THNPMonitoringSolvanta::StatusBlock(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem,
                                            uint16_t ParamType) {
  constexpr bool kMacro = std::is_same_v<Item, TMMacroStatus>;
  const size_t length = ParamType == 90 ? 10 : ParamType == 91 ? 14 : 12;
  const uint16_t subGroup = ParamType == 90 ? 4 : ParamType == 91 ? 18 : 5;
  // Checked before anything is touched, so a block that is too short changes neither the event nor
  // the model. Bytes beyond the expected length are cut off.
  if (Data.size() < length) return 1;
  const TItemData block = Data.first(length);
  // Bit 0x40 of byte 6 in a macro block marks its event as discarded. The macro item is still
  // updated further down.
  const bool discarded = kMacro && (block[6] & 0x40);
  if (Clone) {
    auto copy = std::make_unique<comm::TNXCustomEvent>();
    copy->Assign(Event);
    copy->SubGroupID = subGroup;
    if (kMacro) copy->EventDiscarded = discarded;
    // The copy starts with all parameters of the original, so its raw parameter of this type is
    // rewritten to hold just this block. The position goes back to 0 for the next reader.
    if (auto* raw = dynamic_cast<comm::TNXParamRawData*>(copy->ParamList().GetParamTypeObject(ParamType))) {
      raw->Data().Clear();
      raw->Data().Write(block.data(), static_cast<int64_t>(block.size()));
      raw->Data().SetPosition(0);
    }
    // Without an owning list the copy is dropped at the end of this scope, but the item below is
    // updated all the same.
    if (comm::TNXEventList* list = Event.Owner()) list->Add(std::move(copy));
  } else {
    Event.SubGroupID = subGroup;
    if (kMacro) Event.EventDiscarded = discarded;
  }
  if (!UpdateItem) return S_OK;
  const auto moduleID = static_cast<int32_t>(EffectParam(Event, 80));
  // The block handed to the item in a stream the decoder keeps, not one made per block.
  netmsg::TNXMemoryStream& stream = blockScratch_;
  // Emptied before each use, because blocks differ in length: a 10-byte block after a 14-byte one
  // would otherwise keep 4 old bytes at the end. The rewind after writing lets the item read from
  // the first byte.
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.Write(block.data(), static_cast<int64_t>(block.size()));
  stream.SetPosition(0);
  if constexpr (kMacro) {
    // The macro id is two bytes, low byte first: 0x34, 0x12 gives 0x1234, or 4660.
    const int32_t uid = block[0] | block[1] << 8;
    TMMacroStatus* macro = Macros.GetMacro(moduleID, uid);
    if (!macro) {
      auto made = std::make_unique<TMMacroStatus>();
      // Both key fields are filled in before the item is added, so the next block for the same
      // module and id finds it instead of making a second one.
      made->ModuleID = moduleID;
      made->SystemUID = uid;
      macro = AddItemMadeOnDemand(Macros, std::move(made), "macros");
    }
    if (macro) macro->SetData(&stream, static_cast<uint32_t>(length));
  } else {
    // A relay is identified by the block's first byte together with the module id from parameter
    // 80.
    const int32_t relay = block[0];
    TMOutputStatus* output = Outputs.GetOutput(moduleID, relay);
    if (!output) {
      auto made = std::make_unique<TMOutputStatus>();
      made->ModuleID = moduleID;
      made->RelayNo = relay;
      output = AddItemMadeOnDemand(Outputs, std::move(made), "outputs");
    }
    // ParamType tells the item which of the two layouts it is given, and the panel's clock goes
    // along with it; macros need neither.
    if (output) output->SetData(&stream, static_cast<uint32_t>(length), ParamType, PanelDateTime);
  }
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ParseOutputData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone,
                                                bool UpdateItem) {
  return StatusBlock<TMOutputStatus>(Event, Data, Clone, UpdateItem, 90);
}

HRESULT THNPMonitoringSolvanta::ParseOutputExData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone,
                                                  bool UpdateItem) {
  return StatusBlock<TMOutputStatus>(Event, Data, Clone, UpdateItem, 91);
}

HRESULT THNPMonitoringSolvanta::ParseMacroData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone,
                                               bool UpdateItem) {
  return StatusBlock<TMMacroStatus>(Event, Data, Clone, UpdateItem, 92);
}

// ---- notifications ----

HRESULT THNPMonitoringSolvanta::HandleRemoteControlNotify(comm::TNXCustomEvent& Event) {
  // Checks the sub-group itself, since it accepts 0 as well as the 7 that DispatchEvent sends.
  if (Event.SubGroupID != 0 && Event.SubGroupID != 7) return E_FAIL;
  auto notify = std::make_unique<comm::TNXRemoteControlNotifyMsg>();
  notify->SerialNo = Event.ParamList().GetParamSerialNo(12);
  notify->UserNo = static_cast<int32_t>(EffectParam(Event, 3));
  return FileNotification(std::move(notify), Event);
}

// Shared by running and failed transfers: both store the byte counts, and a failure sets one more
// flag.
HRESULT THNPMonitoringSolvanta::SetModuleProgress(comm::TNXCustomEvent& Event, bool Failed) {
  TModuleStatus* module = Modules.GetModuleByID(static_cast<int32_t>(EffectParam(Event, 80)));
  if (!module) return E_FAIL;
  module->PanelIsSendingDataToModule = true;
  module->BytesSent = static_cast<int32_t>(EffectParam(Event, 57));
  module->TobalBytesToSend = static_cast<int32_t>(EffectParam(Event, 58));
  // Only ever raised here. A later progress event leaves the flag standing.
  if (Failed) module->ProgressionFailed = true;
  // Announced after all fields are written, so that a listener sees the new counts and the failure
  // flag together.
  module->NotifyModuleProgressChanged();
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::SetModuleWriteProgressFailed(comm::TNXCustomEvent& Event) {
  return SetModuleProgress(Event, true);
}

HRESULT THNPMonitoringSolvanta::HandleProgressNotify(comm::TNXCustomEvent& Event) {
  if (Event.SubGroupID == 4) return SetModuleWriteProgressFailed(Event);
  if (Event.SubGroupID != 2) return E_FAIL;
  // Parameter 80 decides whose progress this is: a module id leads to that module, and 0 means the
  // panel's own transfer, kept in PanelWriteProgressionStatus.
  if (EffectParam(Event, 80) != 0) return SetModuleProgress(Event, false);
  PanelWriteProgressionStatus.BytesSent = static_cast<int32_t>(EffectParam(Event, 57));
  PanelWriteProgressionStatus.TobalBytesToSend = static_cast<int32_t>(EffectParam(Event, 58));
  PanelWriteProgressionStatus.NotifyPanelProgressChanged();
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::HandleInstallerTestNotify(comm::TNXCustomEvent& Event) {
  if (Event.SubGroupID > 1) return E_FAIL;
  auto notify = std::make_unique<comm::TNXInstallerTestNotifyMsg>();
  notify->Activated = Event.SubGroupID == 1;
  return FileNotification(std::move(notify), Event);
}

HRESULT THNPMonitoringSolvanta::HandleModuleModeNotify(comm::TNXCustomEvent& Event) {
  if (Event.SubGroupID > 1) return E_FAIL;
  // The notification identifies the module by serial number while the event carries only its id,
  // so a module missing from the model cannot be reported.
  const TModuleStatus* module = Modules.GetModuleByID(static_cast<int32_t>(EffectParam(Event, 80)));
  if (!module) return E_FAIL;
  auto notify = std::make_unique<comm::TNXModuleSpecialModeNotifyMsg>();
  notify->SerialNo = module->SerialNo;
  notify->Locate = Event.SubGroupID == 1;
  return FileNotification(std::move(notify), Event);
}

HRESULT THNPMonitoringSolvanta::HandleControlErrorNotify(comm::TNXCustomEvent& Event) {
  const uint16_t sub = Event.SubGroupID;
  // The sub-group ranges separate the kinds of item: 0 to 4 areas, 16 zones, 32 and 33 doors.
  // EffectControlError later passes the same number on as the action.
  if (sub <= 4) return HandleAreaControlError(Event);
  if (sub == 16) return HandleZoneControlError(Event);
  if (sub == 32 || sub == 33) return HandleDoorControlError(Event);
  return E_FAIL;
}

HRESULT THNPMonitoringSolvanta::HandleAreaControlError(comm::TNXCustomEvent& Event) {
  auto notify = EffectControlError<comm::TNXAreaControlErrorNotifyMsg>(Event);
  // The area number is taken from the event header, whereas the zone and door errors read theirs
  // from parameters 1 and 5.
  notify->AreaNo = Event.AreaNo;
  return FileNotification(std::move(notify), Event);
}

HRESULT THNPMonitoringSolvanta::HandleZoneControlError(comm::TNXCustomEvent& Event) {
  auto notify = EffectControlError<comm::TNXZoneControlErrorNotifyMsg>(Event);
  notify->ZoneNo = EffectParam(Event, 1);
  return FileNotification(std::move(notify), Event);
}

HRESULT THNPMonitoringSolvanta::HandleDoorControlError(comm::TNXCustomEvent& Event) {
  auto notify = EffectControlError<comm::TNXDoorControlErrorNotifyMsg>(Event);
  notify->DoorNo = EffectParam(Event, 5);
  return FileNotification(std::move(notify), Event);
}

}  // namespace monitoring
