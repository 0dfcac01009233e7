/*
 * Turns replies of the panel, held as netmsg message objects, into changes of the zones, inputs,
 * outputs, doors, areas, supplies and modules kept by the monitoring object. Parse picks a path by
 * the job's data type; the record paths walk the items in a record's ResultSuccess bytes and
 * choose a decoder by item id. Decoded flags mostly end in a Change method, which finds the item,
 * merges the members into its set and calls the item's setter. Modules, PGMs, AUX outputs, relay
 * outputs and macros are made when first seen, while zones, doors and areas must lie within the
 * counts that Create sets. Writing order matters in several places, because setters and hooks
 * report the state they find.
 */
#include "monitoring/decoders/hnp_monitoring_solvanta.h"

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "monitoring/decoders/record_items.h"
#include "monitoring/decoders/set_changes.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0025_messages.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace monitoring {

NX_DEFINE_CLASS(THNPMonitoringSolvanta)

using foundation::E_FAIL;
using foundation::S_OK;
using panel::TDoorContactStatus;
using panel::TDoorStatus;
using panel::TModule_Status;
using panel::TPartitionStatus;
using panel::TTroubleModule;
using panel::TZoneStatus;

namespace {

// Record types of the RAM-status batch.
enum : uint16_t {
  // A type that is not listed here falls to the default branch of ParseRAMStatus: it changes no
  // item, yet the record is still passed to RecordParsed.
  kZoneRecord = 0, kVirtualInputRecord = 1, kPGMRecord = 2, kDoorRecord = 5, kAreaRecord = 10,
  kSystemOptionsRecord = 14, kHardwareSettingsRecord = 15, kModulesRecord = 21, kFastRefreshRecord = 24,
};
// Data types of the jobs.
enum : uint32_t { kModuleListJob = 2, kRAMStatusJob = 4, kRegisteredModulesJob = 32 };

// Inclusive limit. Address 0 is accepted where items are looked up or made, and the PGM and system
// option records use it; module detection and removal start at 1.
constexpr int32_t kHighestBusAddress = 511;

// Flag k of an item -> member, for the tables whose flags run from 0 without gaps.
constexpr std::array<TZoneStatus, 4> kZoneItem13 = {
    static_cast<TZoneStatus>(2), static_cast<TZoneStatus>(1), static_cast<TZoneStatus>(15),
    static_cast<TZoneStatus>(11)};
// Position is the flag number, value is the number of the TZoneStatus member, so neither this
// table nor the enumeration can be reordered alone. The ninth entry needs flag 8, the first flag
// of the item's second byte.
constexpr std::array<TZoneStatus, 9> kZoneItem17 = {
    static_cast<TZoneStatus>(8), static_cast<TZoneStatus>(9), static_cast<TZoneStatus>(10),
    static_cast<TZoneStatus>(7), static_cast<TZoneStatus>(6), static_cast<TZoneStatus>(4),
    static_cast<TZoneStatus>(3), static_cast<TZoneStatus>(12), static_cast<TZoneStatus>(16)};
// The 31 entries take flags 0 to 30 of the four bytes that ParseAreaRecord demands; flag 31 is not
// read. Flag 8, the first of byte 1, is ptReady.
constexpr std::array<TPartitionStatus, 31> kAreaItem5 = {
    TPartitionStatus::ptArmed, TPartitionStatus::ptArmedAway, TPartitionStatus::ptArmedStay,
    TPartitionStatus::ptArmedInstant, TPartitionStatus::ptInAlarm, TPartitionStatus::ptSilentAlarm,
    TPartitionStatus::ptAudibleAlarm, TPartitionStatus::ptFireAlarm, TPartitionStatus::ptReady,
    TPartitionStatus::ptInExitDelay, TPartitionStatus::ptInEntryDelay, TPartitionStatus::ptInTrouble,
    TPartitionStatus::ptZoneInMemory, TPartitionStatus::ptZoneBypassed, TPartitionStatus::ptInProgramming,
    TPartitionStatus::ptLockout, TPartitionStatus::ptInDuoZoneDelay, TPartitionStatus::ptInFireDelay,
    TPartitionStatus::ptInAutoArm, TPartitionStatus::ptArmedByVoice, TPartitionStatus::ptZoneTampered,
    TPartitionStatus::ptZoneLowBattery, TPartitionStatus::ptZoneFireLoop, TPartitionStatus::ptZoneSupervision,
    TPartitionStatus::ptCancelAlarmReportingOnDisarming, TPartitionStatus::ptRecentlyClosedAlarm,
    TPartitionStatus::ptArmedAutoStay, TPartitionStatus::ptArmedWithRemote,
    TPartitionStatus::ptFollowBecomeDelayWhenBypassed, TPartitionStatus::ptPoliceCodeDelay,
    TPartitionStatus::ptInPanicAlarm};
// The module troubles of system item 13 (from byte 9) and of module item 3 (from byte 0).
constexpr std::array<TTroubleModule, 18> kModuleTroubles = {
    TTroubleModule::trblModuleTamper, TTroubleModule::trblModuleROMCheckError, TTroubleModule::trblModuleTLM,
    TTroubleModule::trblModuleFailToCommunicate, TTroubleModule::trblModulePrinterFault,
    TTroubleModule::trblModuleACFail, TTroubleModule::trblModuleBatteryFail,
    TTroubleModule::trblModuleSupplyOutputFail, TTroubleModule::trblLocalBusFailure, TTroubleModule::trblOverHeat,
    TTroubleModule::trblPGMOutputFailure, TTroubleModule::trblBlownFuse, TTroubleModule::trblModuleRFJam,
    TTroubleModule::trblModuleVbusFailure, TTroubleModule::trblTooCold, TTroubleModule::trblX10Failure,
    TTroubleModule::trblOverloadFailure, TTroubleModule::trblModuleRAMCheckError};
// Flags 0 to 7 of system item 13, which is its byte 0.
constexpr std::array<panel::TTroubleGroup, 8> kSystemTroubleGroups = {
    panel::TTroubleGroup::trblSystem, panel::TTroubleGroup::trblDialer, panel::TTroubleGroup::trblModule,
    panel::TTroubleGroup::trblBus, panel::TTroubleGroup::trblZoneTamper, panel::TTroubleGroup::trblZoneLowBattery,
    panel::TTroubleGroup::trblZoneFault, panel::TTroubleGroup::trblTimerLoss};
// Read from flag 8 on, which is byte 1 of system item 13.
constexpr std::array<panel::TTroubleSystem, 8> kSystemTroubles = {
    panel::TTroubleSystem::trblACFail, panel::TTroubleSystem::trblBatteryFail, panel::TTroubleSystem::trblAuxFail,
    panel::TTroubleSystem::trblBellCurrentLimit, panel::TTroubleSystem::trblBellDisconnected,
    panel::TTroubleSystem::trblROMCheckError, panel::TTroubleSystem::trblRamCheckError,
    panel::TTroubleSystem::trblBattTrouble};
// Read from flag 40 on, which is byte 5 of system item 13. With six entries, the last two flags of
// that byte are ignored.
constexpr std::array<panel::TTroubleDialer, 6> kDialerTroubles = {
    panel::TTroubleDialer::trblTLM, panel::TTroubleDialer::trblCentralStation1,
    panel::TTroubleDialer::trblCentralStation2, panel::TTroubleDialer::trblCentralStation3,
    panel::TTroubleDialer::trblCentralStation4, panel::TTroubleDialer::trblPC};
// Byte 13 of system item 13: bit -> bus trouble.
constexpr std::pair<size_t, panel::TTroubleBus> kBusTroubles[] = {
    {0, panel::TTroubleBus::trblMissingKeypad},       {1, panel::TTroubleBus::trblMissingModule},
    {4, panel::TTroubleBus::trblRS485Power},          {5, panel::TTroubleBus::trblGlobalBusFailure},
    {6, panel::TTroubleBus::trblTooManyModuleOnBus}, {7, panel::TTroubleBus::trblBusModuleMisunderstand}};

// The members whose flags are set and those whose flags are clear, flags counted from
// firstFlag of the data.
template <class Set>
struct TSplitFlags {
  // A member named in the table lands in one of the two sets; a member the table does not name
  // lands in neither, so applying both sets leaves it as it was.
  Set set, clear;
};
// Used where a change method takes either members to add or members to remove. With kZoneItem13
// and flags 0 and 2 set, set holds members 2 and 15 and clear holds members 1 and 11.
template <class Set, size_t N>
TSplitFlags<Set> SplitFlags(TItemData Data, const std::array<typename Set::Element, N>& members,
                            size_t firstFlag = 0) {
  TSplitFlags<Set> split;
  for (size_t k = 0; k < N; ++k) (ItemFlag(Data, firstFlag + k) ? split.set : split.clear).Include(members[k]);
  return split;
}

// Each flag written into the set: a set flag includes its member, a clear one excludes it.
template <class Set, size_t N>
Set WithFlags(Set current, TItemData Data, const std::array<typename Set::Element, N>& members,
              size_t firstFlag = 0) {
  // Works on the by-value copy, so the caller can hand the finished set to a setter in one call.
  // Members outside the table keep their state.
  for (size_t k = 0; k < N; ++k) {
    if (ItemFlag(Data, firstFlag + k)) current.Include(members[k]);
    else current.Exclude(members[k]);
  }
  return current;
}

// Bytes 0 to 3 as eight upper-case hexadecimal digits, byte 0 first.
std::string SerialText(TItemData Data) {
  // Eight digits and the terminating zero.
  char text[9];
  // Reads four bytes without a check, so the caller must make sure of them. Bytes 01 AB 00 2F give
  // "01AB002F". ParseProgrammedModules matches modules by this text, so padding and letter case
  // must stay the same wherever a serial number is built.
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", Data[0], Data[1], Data[2], Data[3]);
  return text;
}

// The bytes up to the first one below 32, at most 255, each one character.
std::string LabelText(TItemData Data) {
  std::string bytes;
  for (uint8_t b : Data) {
    // The test comes before the append, so the text ends at 255 bytes. Because b is unsigned,
    // bytes from 128 up count as characters and do not end the label.
    if (b < 32 || bytes.size() == 255) break;
    bytes.push_back(static_cast<char>(b));
  }
  return foundation::FromAnsi(foundation::AnsiString(std::move(bytes)));
}

// Masks its argument, so a caller can pass a whole byte shifted to the wanted pair. For 0x09, bits
// 0 and 1 give 1 (open), and the same byte shifted right by two gives 2 (close).
TDoorContactStatus ContactFromBits(unsigned bits) {
  switch (bits & 3u) {
    case 0: return TDoorContactStatus::dcsShort;
    case 1: return TDoorContactStatus::dcsOpen;
    case 2: return TDoorContactStatus::dcsClose;
    default: return TDoorContactStatus::dcsTampered;
  }
}

// The door state code of byte 0 bits 0 to 6; nothing for 0, 11 and 13 upward.
constexpr std::pair<unsigned, TDoorStatus> kDoorStateCodes[] = {
    {1, TDoorStatus::dsAccessGranted},       {2, TDoorStatus::dsOnSchedule},
    {3, TDoorStatus::dsOnSoftwareOverride},  {4, TDoorStatus::dsOnHardwareOverride},
    {5, TDoorStatus::dsOnFireAlarmOverride}, {6, TDoorStatus::dsOnShabbatOverride},
    {7, TDoorStatus::dsOnPCOverride},        {8, TDoorStatus::dsOnEvent},
    {9, TDoorStatus::dsOnSafeModeOverride},  {10, TDoorStatus::dsRequestForExit},
    {12, TDoorStatus::dsDoorOpen}};

// The 7-byte status block of an output or macro refresh result.
struct TRefreshBlock {
  // The block carries no month or year, so the moment stays in parts until TimeDiff completes it
  // from the panel's clock.
  uint16_t Day, Hour, Minute, Second;
  uint8_t DimmingValue, ControlledBy;
  bool AutoMode, Enable, FullOverride, Manual, Status, OffDelay, ManualInMacro;
  uint16_t DelayTimer;  // the signed 16-bit timer's bits
};
// DecodeRefreshBlock reads up to index 6 without a check; RefreshItem compares the block with this
// size first.
constexpr size_t kRefreshBlockSize = 7;

// Bytes 0 to 3 are one run of 32 bits, lowest bit first: day 5, hour 5, minute 6, second 6,
// dimming 5, controller 5. Fields therefore cross byte borders. Bytes CF 79 give day 15, hour 6 +
// 8 = 14 and minute 30.
TRefreshBlock DecodeRefreshBlock(TItemData b) {
  TRefreshBlock r{};
  r.Day = b[0] & 0x1F;
  r.Hour = static_cast<uint16_t>((b[0] >> 5) | ((b[1] & 0x03) << 3));
  r.Minute = b[1] >> 2;
  r.Second = b[2] & 0x3F;
  // Two low bits from the top of byte 2 and three high bits from the bottom of byte 3, so the
  // range is 0 to 31. Bytes C0 02 give 3 + 8 = 11.
  r.DimmingValue = static_cast<uint8_t>((b[2] >> 6) | ((b[3] & 0x07) << 2));
  r.ControlledBy = b[3] >> 3;
  r.AutoMode = b[4] & 0x01;
  r.Enable = b[4] & 0x02;
  r.FullOverride = b[4] & 0x04;
  r.Manual = b[4] & 0x08;
  r.Status = b[4] & 0x10;
  r.OffDelay = b[4] & 0x20;
  // Bit 0x40 is skipped between this flag and the one before it.
  r.ManualInMacro = b[4] & 0x80;
  // Low byte first: 2C 01 gives 300. A negative timer keeps its bit pattern, so FF FF is held as
  // 65535 and reads as -1 once taken as signed.
  r.DelayTimer = static_cast<uint16_t>(b[5] | (b[6] << 8));
  return r;
}

// The fields both kinds share, and those of outputs only.
template <class Item>
void FillFromRefreshBlock(Item& item, const TRefreshBlock& r, int32_t timeDiff) {
  item.Day = r.Day;
  item.Hour = r.Hour;
  item.Minute = r.Minute;
  item.Second = r.Second;
  item.DimmingValue = r.DimmingValue;
  item.ControlledBy = r.ControlledBy;
  item.Enable = r.Enable;
  item.FullOverride = r.FullOverride;
  item.Manual = r.Manual;
  item.Status = r.Status;
  item.DelayTimer = r.DelayTimer;
  // Passed in rather than worked out here, because it depends on the panel's clock, which this
  // free function cannot reach.
  item.TimeDiff = timeDiff;
  // The choice is made at compile time, so an item type needs to have only the fields of its own
  // branch. A plain if would demand both sets of fields from both types.
  if constexpr (std::is_same_v<Item, TMOutputStatus>) {
    item.OffDelay = r.OffDelay;
    item.ManualInMacro = r.ManualInMacro;
  } else {
    item.AutoMode = r.AutoMode;
  }
}

}  // namespace

// The base class is set up first, then the item counts. A number beyond a fixed count makes the
// change methods for zones, inputs, doors and areas return their range error instead of growing
// the list.
void THNPMonitoringSolvanta::Create() {
  THNPMonitoring::Create();
  SetZoneCount(384);
  SetVirtualInputCount(64);
  SetPGMCount(5);
  SetDoorCount(64);
  SetAreaCount(32);
  SetModuleCount(kHighestBusAddress);
  SetSupplyCount(4);
  // The position becomes the supply type. ParseHardwareSettingsRecord casts the same numbers 0 to
  // 3, and SetSupplyVoltage looks the supply up by that type.
  for (int i = 0; i < Supplies.Count(); ++i) Supplies.Items(i)->SupplyType = static_cast<panel::TSupplyType>(i);
}

// A result of 1 means not handled, a negative one is an error, and S_OK means handled. A message
// that its job path did not handle gets a second chance as event records, and a negative result is
// passed to HandleParseError before it is returned.
HRESULT THNPMonitoringSolvanta::Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) {
  // Stays in scope for the whole call, so it also spans the event fallback and the error hook.
  TParsing parsing(*this, DataType);
  HRESULT result = 1;
  // A null message counts as not handled and does not reach the error hook.
  if (!NXMsg) return result;
  try {
    switch (DataType) {
      case kModuleListJob: result = ParseModuleList(*NXMsg); break;
      case kRAMStatusJob: result = ParseRAMStatus(*NXMsg); break;
      case kRegisteredModulesJob: result = ParseRegisteredModules(*NXMsg); break;
      default: break;
    }
  } catch (const std::exception&) {
    // What the path applied before it raised stays; the message counts as not handled.
    result = 1;
  }
  // The three job paths end in S_OK, so 1 remains here when the data type has no path or when a
  // path raised an exception.
  if (result == 1) {
    if (const auto* events = dynamic_cast<const netmsg::TNXPID0003_Message*>(NXMsg)) {
      try {
        // The protocol selects the record layout. With another protocol, or when a parser raises
        // before the assignment, the result stays 1.
        if (ComProtocol == 1) result = ParseEventRecords(*events);
        else if (ComProtocol == 2) result = ParseEventRecordsV2(*events);
      } catch (const std::exception&) {
      }
    }
  }
  // 1 is not negative, so an unhandled message does not count as an error here.
  if (result < 0) {
    // An exception from the hook is dropped so that the caller still receives the original error
    // code.
    try {
      HandleParseError(NXMsg, result);
    } catch (const std::exception&) {
    }
  }
  return result;
}

// Empty hook, called once the items of a record have been applied.
void THNPMonitoringSolvanta::RecordParsed(const netmsg::TNXCustomMessage&) {}

HRESULT THNPMonitoringSolvanta::SpareOperationA() { return E_FAIL; }
HRESULT THNPMonitoringSolvanta::SpareOperationB() { return 1; }
void THNPMonitoringSolvanta::HandleParseError(const netmsg::TPersistent*, HRESULT) {}

// ---- status changes ----

HRESULT THNPMonitoringSolvanta::ChangeZoneStatus(const panel::TZonesStatus& Members, uint32_t ZoneNo, bool RamStatus,
                                                 bool Remove) {
  // A number outside the list gives null, which turns into the range error, and nothing is
  // changed.
  TMZoneStatus* zone = NumberedItem(Zones, ZoneNo);
  if (!zone) return E_ZONE_RANGE;
  // Remove takes the given members out of the current set; otherwise they are added. Members not
  // given stay as they are.
  const panel::TZonesStatus merged = Merged(zone->ZoneStatus(), Members, Remove);
  // Most merges of a RAM-status record change nothing: the item's own compare is left out.
  if (!SameMembers(merged, zone->ZoneStatus())) zone->SetZoneStatus(merged);
  // Written even when the set did not change, and after the setter, so whatever the setter
  // triggers still sees the earlier value.
  zone->RamStatus = RamStatus;
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::SetZoneAreaNo(uint32_t AreaNo, uint32_t ZoneNo) {
  TMZoneStatus* zone = NumberedItem(Zones, ZoneNo);
  if (!zone) return E_ZONE_RANGE;
  // The zone carries its area, not the other way round; ClearAreaZoneBypass finds the zones of an
  // area through this field.
  zone->AreaNo = AreaNo;
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ChangeVirtualInputStatus(panel::TVirtualInputsStatus Members, uint32_t VirtualInputNo,
                                                         bool Remove) {
  TMVirtualInputStatus* input = NumberedItem(VirtualInputs, VirtualInputNo);
  if (!input) return E_VIRTUAL_INPUT_RANGE;
  // Unlike the zone version, this calls the setter even when the merged set equals the current
  // one. The PGM, AUX, door and area versions do the same.
  input->SetVirtualInputStatus(Merged(input->VirtualInputStatus(), Members, Remove));
  return S_OK;
}

// A PGM or AUX item by bus address and number, made when missing, changed by the members.
template <class Item, class List, class Set>
HRESULT THNPMonitoringSolvanta::ChangeItemOnBus(List& Items, Item* Found, uint32_t No, uint32_t BusAddress,
                                                Set Members, bool Remove, const char* What) {
  // Tested before anything is made, so a bad address cannot leave a new item behind.
  if (BusAddress > kHighestBusAddress) return E_BUS_ADDRESS_RANGE;
  Item* item = Found;
  if (!item) {
    auto made = std::make_unique<Item>();
    // Number and address are the key by which GetPGM and GetAUX find the item, so both are filled
    // in before the list takes it over.
    made->No = No;
    made->BusAddress = BusAddress;
    // Ownership moves to the list and a plain pointer comes back; null means that the item was not
    // added.
    item = AddItemMadeOnDemand(Items, std::move(made), What);
    if (!item) return E_FAIL;
  }
  item->SetStatus(Merged(item->Status(), Members, Remove));
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ChangePGMStatus(panel::TPGMsStatus Members, uint32_t PGMNo, uint32_t BusAddress,
                                                bool Remove) {
  // The look-up may give null, which tells ChangeItemOnBus to make the item.
  return ChangeItemOnBus(PGMs, PGMs.GetPGM(BusAddress, PGMNo), PGMNo, BusAddress, Members, Remove, "PGMs");
}

HRESULT THNPMonitoringSolvanta::ChangeAUXStatus(panel::TAUXsStatus Members, uint32_t AUXNo, uint32_t BusAddress,
                                                bool Remove) {
  return ChangeItemOnBus(AUXs, AUXs.GetAUX(BusAddress, AUXNo), AUXNo, BusAddress, Members, Remove, "AUX outputs");
}

HRESULT THNPMonitoringSolvanta::ChangeDoorStatus(panel::TDoorsStatus Members, uint32_t DoorNo, bool Remove) {
  TMDoorStatus* door = NumberedItem(Doors, DoorNo);
  if (!door) return E_DOOR_RANGE;
  // Adds or removes single members, whereas ParseDoorRecord replaces the door's whole set.
  door->SetDoorStatus(Merged(door->DoorStatus(), Members, Remove));
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ChangeAreaStatus(const panel::TPartitionsStatus& Members, uint32_t AreaNo,
                                                 bool Remove) {
  TMAreaStatus* area = NumberedItem(Areas, AreaNo);
  if (!area) return E_AREA_RANGE;
  // Members for opposite states are not cleared automatically: a caller that has a full picture
  // must send the removals too, as ParseAreaRecord does.
  area->SetPartitionStatus(Merged(area->PartitionStatus(), Members, Remove));
  return S_OK;
}

// One body for the exit, entry and fire delays: the caller names the status field and the setter
// through member pointers, and the two must belong to the same delay.
HRESULT THNPMonitoringSolvanta::StartDelay(uint32_t AreaNo, int32_t Seconds, panel::TDelayStatus TMAreaStatus::*Status,
                                           void (TMAreaStatus::*SetDelay)(int32_t)) {
  TMAreaStatus* area = NumberedItem(Areas, AreaNo);
  if (!area) return E_AREA_RANGE;
  // Set before the seconds, so whatever the setter triggers finds the delay already begun.
  area->*Status = panel::TDelayStatus::eds_Begin;
  (area->*SetDelay)(Seconds);
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::StartExitDelay(uint32_t AreaNo, int32_t Seconds) {
  return StartDelay(AreaNo, Seconds, &TMAreaStatus::ExitDelayStatus, &TMAreaStatus::SetExitDelay);
}

HRESULT THNPMonitoringSolvanta::StartEntryDelay(uint32_t AreaNo, int32_t Seconds) {
  return StartDelay(AreaNo, Seconds, &TMAreaStatus::EntryDelayStatus, &TMAreaStatus::SetEntryDelay);
}

HRESULT THNPMonitoringSolvanta::StartFireDelay(uint32_t AreaNo, int32_t Seconds) {
  return StartDelay(AreaNo, Seconds, &TMAreaStatus::FireDelayStatus, &TMAreaStatus::SetFireDelay);
}

HRESULT THNPMonitoringSolvanta::ClearAreaZoneBypass(uint32_t AreaNo) {
  const panel::TZonesStatus bypass{TZoneStatus::zsBypassed, TZoneStatus::zsShutdown};
  // Walks the whole zone list, since an area holds no list of its zones here. An area number that
  // no zone carries is no error and changes nothing.
  for (int i = 0; i < Zones.Count(); ++i) {
    TMZoneStatus* zone = Zones.Items(i);
    if (zone->AreaNo == AreaNo) zone->SetZoneStatus(Merged(zone->ZoneStatus(), bypass, true));
  }
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::SetSupplyVoltage(panel::TSupplyType SupplyType, uint8_t Volts, uint8_t Hundredths) {
  TMSupplyStatus* supply = Supplies.GetSupply(SupplyType);
  if (!supply) return E_FAIL;
  // The sum is made in whole hundredths and divided once: 12 and 50 give 1250 / 100 = 12.5. The
  // second byte is not limited to 99, so 12 and 150 give 13.5.
  const float value = static_cast<float>(Volts * 100 + Hundredths) / 100.0f;
  // Grades (critical below, warning up to and including, OK above); the AUX supply keeps
  // its grade. The grade is set first, so the hook of the value reports both.
  struct TGrades {
    float warningFrom, okAbove;
  };
  const auto grade = [&](TGrades g) {
    supply->SupplyStatus = value < g.warningFrom ? panel::TSupplyStatus::ssCritical
                           : value <= g.okAbove  ? panel::TSupplyStatus::ssWarning
                                                 : panel::TSupplyStatus::ssOK;
  };
  switch (SupplyType) {
    // 10.99 is critical, 11.00 and 13.00 are both warnings, and 13.01 is OK.
    case panel::TSupplyType::ssAC: grade({11.0f, 13.0f}); break;
    case panel::TSupplyType::ssDC: grade({15.0f, 15.5f}); break;
    // 10.79 is critical, 10.80 to 12.00 is a warning, and 12.01 is OK.
    case panel::TSupplyType::ssBattery: grade({10.8f, 12.0f}); break;
    default: break;
  }
  supply->SetSupplyValue(value);
  return S_OK;
}

// ---- modules ----

void THNPMonitoringSolvanta::ChangeModuleTroubles(TModuleStatus& Module, const panel::TTroublesModule& Members,
                                                  bool Remove) {
  // The setter also moves the module's status to OK or missing, so a caller that wants another
  // status has to write it afterwards.
  Module.SetTroublesModule(Merged(Module.TroublesModule(), Members, Remove));
}

// Finds the module at a bus address or makes it, and fills it when the message is a read record.
// The result comes back through Module, which is null when the address is out of range or the
// module could not be added.
void THNPMonitoringSolvanta::GetModuleStatus(TModuleStatus*& Module, int32_t BusAddress,
                                             const netmsg::TPersistent* Msg) {
  // Cleared first, so that the early returns cannot leave the caller with an old pointer.
  Module = nullptr;
  if (BusAddress < 0 || BusAddress > kHighestBusAddress) return;
  Module = Modules.GetModule(BusAddress);
  if (Module) {
    Module->BusAddress = BusAddress;
  } else {
    auto made = std::make_unique<TModuleStatus>();
    // Set before the list takes the module, because later look-ups go by this address.
    made->BusAddress = BusAddress;
    Module = AddModuleStatus(std::move(made));
    if (!Module) return;
  }
  // The cast of a null message gives null, so HandleModuleDetected can pass none and get the bare
  // module.
  if (const auto* read = dynamic_cast<const netmsg::TNXPID0007_ReadMessage*>(Msg)) ParseModuleRecord(*Module, *read);
}

// Items are applied in the order in which the record holds them, and unknown ids are skipped. The
// hook follows once, after the last item.
void THNPMonitoringSolvanta::ParseModuleRecord(TModuleStatus& Module, const netmsg::TNXPID0007_Message& Msg) {
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    switch (id) {
      case 0: ParseModuleIdentity(Module, data); break;
      case 1: ParseModuleLabel(Module, data); break;
      case 2: ParseModuleLocation(Module, data); break;
      case 3: ParseModuleState(Module, data); break;
      case 4: ParseModuleAUX(Module, data); break;
      case 5: ParseModuleID(Module, data); break;
      default: break;
    }
  });
  RecordParsed(Msg);
}

// Each group is taken whole or not at all, and a missing group keeps its earlier values. An item
// of 10 bytes fills the serial number, hardware and module versions but leaves the boot and second
// processor versions alone.
void THNPMonitoringSolvanta::ParseModuleIdentity(TModuleStatus& Module, TItemData Data) {
  if (Data.size() >= 4) Module.SerialNo = SerialText(Data);
  if (Data.size() >= 6) {
    Module.HardwareVersion = Data[4];
    Module.HardwareRevision = Data[5];
  }
  if (Data.size() >= 9) {
    Module.ModuleVersion = Data[6];
    Module.ModuleRevision = Data[7];
    Module.ModuleBuild = Data[8];
  }
  if (Data.size() >= 12) {
    Module.BootVersion = Data[9];
    Module.BootRevision = Data[10];
    Module.BootBuild = Data[11];
  }
  if (Data.size() >= 15) {
    Module.Processor2Version = Data[12];
    Module.Processor2Revision = Data[13];
    Module.Processor2SubRevision = Data[14];
  }
}

void THNPMonitoringSolvanta::ParseModuleLabel(TModuleStatus& Module, TItemData Data) {
  Module.ModuleLabel = LabelText(Data);
}

void THNPMonitoringSolvanta::ParseModuleLocation(TModuleStatus& Module, TItemData Data) {
  Module.ModuleLocation = LabelText(Data);
}

// Bytes 0 to 2 hold the 18 trouble flags, bytes 4 to 6 the state; byte 3 is not read. An item
// shorter than seven bytes changes nothing.
void THNPMonitoringSolvanta::ParseModuleState(TModuleStatus& Module, TItemData Data) {
  if (Data.size() < 7) return;
  // Set trouble flags add their member; clear ones remove nothing.
  panel::TTroublesModule troubles = Module.TroublesModule();
  for (size_t k = 0; k < kModuleTroubles.size(); ++k)
    if (ItemFlag(Data, k)) troubles.Include(kModuleTroubles[k]);
  // Starts empty, so a member from an earlier record, such as msNew, survives only if this record
  // sets its bit again.
  panel::TModulesStatus status;
  const uint8_t state = Data[4];
  // Bit 0 says assigned and bit 1 says missing, the latter counting only with the former. So 0x01
  // gives OK and clears the bus fault, 0x03 gives missing and sets it, and 0x02 gives not assigned
  // and leaves the bus fault as it was.
  if (!(state & 0x01)) {
    status.Include(TModule_Status::msNotAssigned);
  } else if (!(state & 0x02)) {
    troubles.Exclude(TTroubleModule::trblBusFault);
    status.Include(TModule_Status::msOK);
  } else {
    troubles.Include(TTroubleModule::trblBusFault);
    status.Include(TModule_Status::msMissing);
  }
  // The troubles first: their setter moves the status to OK or missing, which the status
  // written next replaces.
  Module.SetTroublesModule(troubles);
  // Byte index, bit mask and member. These join the base status chosen above, so a module can be
  // both msOK and msNew.
  constexpr std::tuple<size_t, uint8_t, TModule_Status> kStatusBits[] = {
      {4, 0x08, TModule_Status::msScan},          {4, 0x10, TModule_Status::msNew},
      {4, 0x20, TModule_Status::msToDelete},      {5, 0x01, TModule_Status::msLocate},
      {5, 0x80, TModule_Status::msAccessModule},  {6, 0x01, TModule_Status::msDynamicSupport},
      {6, 0x02, TModule_Status::msHomeAutomationSupport}};
  for (const auto& [byte, bit, member] : kStatusBits)
    if (Data[byte] & bit) status.Include(member);
  Module.SetStatus(status);
  // The bits weigh the other way round from their position: bit 6 counts 2 and bit 7 counts 1. A
  // state of 0x41 gives 2.0, 0x81 gives 1.0 and 0xC1 gives 3.0.
  Module.ModuleVoltage = 2.0 * ((state >> 6) & 1) + ((state >> 7) & 1);
}

HRESULT THNPMonitoringSolvanta::ParseModuleAUX(TModuleStatus& Module, TItemData Data) {
  if (Data.empty()) return E_FAIL;
  HRESULT result = S_OK;
  const uint32_t bus = static_cast<uint32_t>(Module.BusAddress);
  // Flags count from 0 but AUX numbers from 1. A set flag adds axOpen and a clear one removes it;
  // either way the AUX item is made if it does not exist yet.
  for (uint32_t k = 0; k < 8; ++k)
    result = ChangeAUXStatus({panel::TAUXStatus::axOpen}, k + 1, bus, !ItemFlag(Data, k));
  return result;
}

void THNPMonitoringSolvanta::ParseModuleID(TModuleStatus& Module, TItemData Data) {
  // Low byte first: 34 12 gives 0x1234.
  if (Data.size() >= 2) Module.ModuleID = Data[0] | (Data[1] << 8);
}

HRESULT THNPMonitoringSolvanta::HandleModuleDetected(uint32_t BusAddress, int32_t ModuleID,
                                                     const std::string& SerialNo) {
  if (BusAddress < 1 || BusAddress > kHighestBusAddress) return E_MODULE_RANGE;
  TModuleStatus* module = nullptr;
  // With no message, this finds or makes the module without decoding anything.
  GetModuleStatus(module, static_cast<int32_t>(BusAddress), nullptr);
  if (!module) return E_FAIL;
  module->SerialNo = SerialNo;
  module->ModuleID = ModuleID;
  // The troubles before the status: emptying them moves the status to OK, which would
  // lose the new module's msNew.
  module->SetTroublesModule({});
  module->SetStatus({TModule_Status::msOK, TModule_Status::msNew});
  // Called last, so the hook sees the serial number, id, troubles and status of the new module.
  DoNewModuleDetected(*module);
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::HandleModuleRemoved(uint32_t BusAddress) {
  if (BusAddress < 1 || BusAddress > kHighestBusAddress) return E_MODULE_RANGE;
  // The module stays in the list and is marked missing, its whole status being replaced. An
  // address without a module is not an error.
  if (TModuleStatus* module = Modules.GetModule(static_cast<int32_t>(BusAddress))) {
    module->SetStatus({TModule_Status::msMissing});
    DoModuleDeleted(*module);
  }
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ParseModuleList(const netmsg::TPersistent& Msg) {
  // A negative result means that the message is not a usable programmed list; it is then tried as
  // a batch of module records.
  if (ParseProgrammedModules(Msg) < 0) {
    if (const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(&Msg)) {
      for (int i = 0; i < batch->OutMsgList.Count(); ++i) {
        const auto* read = dynamic_cast<const netmsg::TNXPID0007_ReadMessage*>(batch->OutMsgList.GetItems(i));
        if (!read) continue;
        TModuleStatus* module = nullptr;
        // For a module record, the record number is the bus address.
        GetModuleStatus(module, read->RecordNoStart, read);
      }
    }
  }
  // Runs after both forms, and also when the message matched neither.
  DoModuleListUploadFinished(Modules);
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ParseProgrammedModules(const netmsg::TPersistent& Msg) {
  const auto* list = dynamic_cast<const netmsg::TNXPID000D_GetListMessage*>(&Msg);
  // This failure is the signal that makes ParseModuleList try the batch form, so it must stay
  // negative and come before any module is touched.
  if (!list || list->ResultCode < 0) return E_FAIL;
  ParsingDataType = 0;
  // Serial numbers to statuses, the first of each as a look-up from the front finds it: a
  // long list must not search the statuses once per entry.
  std::unordered_map<std::string, TModuleStatus*> bySerial;
  for (int i = 0; i < Modules.Count(); ++i) {
    TModuleStatus* module = Modules.Items(i);
    module->FileStatusUploaded = true;
    // Each module starts as not programmed and the list below turns the flag back on. A module
    // that the list omits therefore ends up not programmed, and so do they all when the list is
    // empty.
    module->Programmed = false;
    // A module without a serial number cannot be matched and is left out. When two share one,
    // emplace keeps the first.
    if (!module->SerialNo.empty()) bySerial.emplace(module->SerialNo, module);
  }
  const TItemData payload = BytesOf(list->Data);
  if (payload.size() <= 7) return S_OK;
  // Entries are 8 bytes with the serial number in the last four; the first four are not used. An
  // incomplete tail is ignored: 20 bytes give the entries at 0 and 8 and drop the last 4.
  for (size_t at = 0; payload.size() - at >= 8; at += 8) {
    const std::string serial = SerialText(payload.subspan(at + 4, 4));
    // A reference into the map: an unknown serial number gets a null slot, which the new module
    // fills, so a repeat of it later in the list finds that module instead of making another.
    TModuleStatus*& module = bySerial[serial];
    if (!module) {
      auto made = std::make_unique<TModuleStatus>();
      made->SerialNo = serial;
      module = AddModuleStatus(std::move(made));
      if (!module) {
        // Takes the empty slot out again. The reference is dead from here on, hence the immediate
        // continue.
        bySerial.erase(serial);
        continue;
      }
    }
    module->Programmed = true;
  }
  return S_OK;
}

// The records of the registered modules, one per bus address at fixed offsets. A record
// outside 0..511 is skipped; a short one gives only the fields it holds whole.
HRESULT THNPMonitoringSolvanta::ParseRegisteredModules(const netmsg::TPersistent& Msg) {
  const auto* info = dynamic_cast<const netmsg::TNXPID0007_RegisteredModuleInfoMessage*>(&Msg);
  // Another kind of message changes nothing and does not call the finish hook.
  if (!info) return S_OK;
  for (int i = 0; i < info->Records.Count(); ++i) {
    const auto* record = dynamic_cast<const netmsg::TNXPID0007_Message*>(info->Records.GetItems(i));
    if (!record) continue;
    const int32_t bus = record->RecordNoStart;
    if (bus > kHighestBusAddress) continue;
    TModuleStatus* module = Modules.GetModule(bus);
    if (!module) {
      auto made = std::make_unique<TModuleStatus>();
      made->BusAddress = bus;
      module = AddModuleStatus(std::move(made));
      if (!module) continue;
    }
    const TItemData data = BytesOf(record->ResultSuccess);
    // Offsets used below: serial number 3 to 6, versions 7 to 17, state 21 to 27, programmed flag
    // 35, module id 40 and 41. A record of 28 bytes gives all up to the state and leaves the last
    // two fields as they were.
    if (data.size() >= 7) module->SerialNo = SerialText(data.subspan(3, 4));
    // The order of the pointers is the order of the bytes on the wire, from byte 7 on.
    uint32_t* const versions[] = {&module->HardwareVersion, &module->HardwareRevision, &module->ModuleVersion,
                                  &module->ModuleRevision,  &module->ModuleBuild,      &module->BootVersion,
                                  &module->BootRevision,    &module->BootBuild,        &module->Processor2Version,
                                  &module->Processor2Revision, &module->Processor2SubRevision};
    // Each byte is checked by itself, unlike the groups of ParseModuleIdentity: a record of 10
    // bytes fills the first three fields.
    for (size_t k = 0; k < std::size(versions); ++k)
      if (data.size() > 7 + k) *versions[k] = data[7 + k];
    // Cuts out exactly the seven bytes that ParseModuleState demands, so its offsets count from 21
    // here.
    if (data.size() >= 28) ParseModuleState(*module, data.subspan(21, 7));
    if (data.size() >= 36) {
      module->FileStatusUploaded = true;
      module->Programmed = data[35] != 0;
    }
    if (data.size() >= 42) module->ModuleID = data[40] | (data[41] << 8);
  }
  DoModuleListUploadFinished(Modules);
  return S_OK;
}

// ---- RAM status ----

HRESULT THNPMonitoringSolvanta::ParseRAMStatus(const netmsg::TPersistent& Msg) {
  if (const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(&Msg)) {
    // The results of the single record parsers are not collected, so a record with a number out of
    // range does not stop the rest of the batch.
    for (int i = 0; i < batch->OutMsgList.Count(); ++i) {
      const auto* read = dynamic_cast<const netmsg::TNXPID0007_ReadMessage*>(batch->OutMsgList.GetItems(i));
      if (!read) continue;
      switch (read->RecordType) {
        case kZoneRecord: ParseZoneRecord(*read); break;
        case kVirtualInputRecord: ParseVirtualInputRecord(*read); break;
        case kPGMRecord: ParsePGMRecord(*read); break;
        case kDoorRecord: ParseDoorRecord(*read); break;
        case kAreaRecord: ParseAreaRecord(*read); break;
        case kSystemOptionsRecord: ParseSystemOptionsRecord(*read); break;
        case kHardwareSettingsRecord: ParseHardwareSettingsRecord(*read); break;
        case kModulesRecord: ParseModulesRecord(*read); break;
        case kFastRefreshRecord: ParseFastRefreshRecord(*read); break;
        default: break;
      }
      RecordParsed(*read);
    }
  } else if (const auto* macros = dynamic_cast<const netmsg::TNXPID0025_MacroStatusRefreshAllResults*>(&Msg)) {
    ParseMacroRefresh(*macros);
  } else if (const auto* outputs = dynamic_cast<const netmsg::TNXPID0025_OutputStatusRefreshAllResults*>(&Msg)) {
    ParseOutputRefresh(*outputs);
  }
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ParseZoneRecord(const netmsg::TNXPID0007_Message& Msg) {
  const uint32_t zone = Msg.RecordNoStart;
  HRESULT result = S_OK;
  // Sends the clear flags as removals and then the set ones as additions, so each table member
  // follows the panel while zone members outside the table stay.
  const auto change = [&](const TSplitFlags<panel::TZonesStatus>& flags) {
    result = ChangeZoneStatus(flags.clear, zone, true, true);
    result = ChangeZoneStatus(flags.set, zone, true, false);
  };
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    // Guards the read of the first byte below.
    if (data.empty()) return;
    switch (id) {
      case 2: result = SetZoneAreaNo(data[0], zone); break;
      case 13: change(SplitFlags<panel::TZonesStatus>(data, kZoneItem13)); break;
      // Flag 8 lies in a second byte that a one-byte item lacks: it reads clear.
      case 17: change(SplitFlags<panel::TZonesStatus>(data, kZoneItem17)); break;
      default: break;
    }
  });
  return result;
}

HRESULT THNPMonitoringSolvanta::ParseVirtualInputRecord(const netmsg::TNXPID0007_Message& Msg) {
  HRESULT result = S_OK;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    // Flag 0 set means open: it adds viOpen, and a clear flag removes it.
    if (id == 11 && !data.empty())
      result = ChangeVirtualInputStatus({panel::TVirtualInputStatus::viOpen}, Msg.RecordNoStart, !ItemFlag(data, 0));
  });
  return result;
}

// PGMs in these records belong to bus address 0, and the record number is the PGM number. Flag 0
// set means open.
HRESULT THNPMonitoringSolvanta::ParsePGMRecord(const netmsg::TNXPID0007_Message& Msg) {
  HRESULT result = S_OK;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    if (id == 5 && !data.empty())
      result = ChangePGMStatus({panel::TPGMStatus::pgOpen}, Msg.RecordNoStart, 0, !ItemFlag(data, 0));
  });
  return result;
}

// Rebuilds the door's status from two bytes instead of merging. Bytes 8C 09 give: bit 7 set, so
// not locked; code 12, so dsDoorOpen; contact 1, open; REX contact 2, close; no alarm bits.
HRESULT THNPMonitoringSolvanta::ParseDoorRecord(const netmsg::TNXPID0007_Message& Msg) {
  TMDoorStatus* door = NumberedItem(Doors, Msg.RecordNoStart);
  if (!door) return S_OK;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    if (id != 33 || data.size() < 2) return;
    panel::TDoorsStatus status;
    // The bit is inverted: clear means locked.
    if (!(data[0] & 0x80)) status.Include(TDoorStatus::dsLocked);
    for (const auto& [code, member] : kDoorStateCodes)
      if ((data[0] & 0x7Fu) == code) status.Include(member);
    const TDoorContactStatus contact = ContactFromBits(data[1]);
    if (contact == TDoorContactStatus::dcsTampered) status.Include(TDoorStatus::dsTampered);
    const TDoorContactStatus rex = ContactFromBits(data[1] >> 2);
    if (data[1] & 0x10) status.Include(TDoorStatus::dsLeftOpenAlarm);
    if (data[1] & 0x20) status.Include(TDoorStatus::dsForceAlarm);
    // Compared before the fields are overwritten below; afterwards the difference could no longer
    // be seen.
    const bool contactsChanged = contact != door->ContactStatus || rex != door->REXStatus;
    // The contacts first, so the change the door reports is whole; a change of the contacts
    // alone is reported too.
    door->ContactStatus = contact;
    door->REXStatus = rex;
    if (status != door->DoorStatus()) door->SetDoorStatus(status);
    else if (contactsChanged) DoDoorStatusChanged(door->DoorNo, status);
  });
  return S_OK;
}

HRESULT THNPMonitoringSolvanta::ParseAreaRecord(const netmsg::TNXPID0007_Message& Msg) {
  HRESULT result = S_OK;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    // Shorter items are dropped whole: their missing flags would read as clear and wrongly remove
    // members such as ptInPanicAlarm.
    if (id != 5 || data.size() < 4) return;
    const auto flags = SplitFlags<panel::TPartitionsStatus>(data, kAreaItem5);
    result = ChangeAreaStatus(flags.clear, Msg.RecordNoStart, true);
    result = ChangeAreaStatus(flags.set, Msg.RecordNoStart, false);
  });
  return result;
}

HRESULT THNPMonitoringSolvanta::ParseSystemOptionsRecord(const netmsg::TNXPID0007_Message& Msg) {
  HRESULT result = S_OK;
  TMGlobalSystemStatus& global = GlobalSystemStatus;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    // A shorter item is ignored as a whole, since absent flags would read as clear and drop
    // troubles that still stand.
    if (id == 13 && data.size() >= 17) {
      global.SetTroublesGroup(WithFlags(global.TroublesGroup(), data, kSystemTroubleGroups));
      global.SetTroublesSystem(WithFlags(global.TroublesSystem(), data, kSystemTroubles, 8));
      global.SetTroublesDialer(WithFlags(global.TroublesDialer(), data, kDialerTroubles, 5 * 8));
      // Flags 72 to 89, in bytes 9 to 11. ParseModuleState reads the same table from flag 0, but
      // there a clear flag does not remove its trouble.
      global.SetTroublesModule(WithFlags(global.TroublesModule(), data, kModuleTroubles, 9 * 8));
      panel::TTroublesBus bus = global.TroublesBus();
      // Bits 2 and 3 of byte 13 have no member, which is why this table holds pairs and is not
      // read through WithFlags.
      for (const auto& [bit, member] : kBusTroubles) {
        if (ItemFlag(data, 13 * 8 + bit)) bus.Include(member);
        else bus.Exclude(member);
      }
      global.SetTroublesBus(bus);
    } else if (id == 14 && !data.empty()) {
      // This flag is AUX output 1 at bus address 0, and it is made on demand like those of the
      // modules.
      result = ChangeAUXStatus({panel::TAUXStatus::axOpen}, 1, 0, !ItemFlag(data, 0));
    }
  });
  return result;
}

HRESULT THNPMonitoringSolvanta::ParseHardwareSettingsRecord(const netmsg::TNXPID0007_Message& Msg) {
  HRESULT result = S_OK;
  ForEachRecordItem(BytesOf(Msg.ResultSuccess), [&](uint16_t id, TItemData data) {
    if (id != 5 || data.size() < 8) return;
    // Four pairs of whole volts and hundredths in the order of the supply types. Supply 2 takes
    // bytes 4 and 5.
    for (uint8_t supply = 0; supply < 4; ++supply)
      result = SetSupplyVoltage(static_cast<panel::TSupplyType>(supply), data[2 * supply], data[2 * supply + 1]);
  });
  return result;
}

HRESULT THNPMonitoringSolvanta::ParseModulesRecord(const netmsg::TNXPID0007_Message& Msg) {
  TModuleStatus* module = nullptr;
  // The message goes along, so the module is found or made and then filled from the record in one
  // call.
  GetModuleStatus(module, Msg.RecordNoStart, &Msg);
  return S_OK;
}

// The record type is accepted but changes no item.
HRESULT THNPMonitoringSolvanta::ParseFastRefreshRecord(const netmsg::TNXPID0007_Message&) { return S_OK; }

// ---- output and macro refresh results ----

int32_t THNPMonitoringSolvanta::TimeDiff(uint16_t Day, uint16_t Hour, uint16_t Minute, uint16_t Second) const {
  // Month and year come from the panel's clock because the refresh block holds just day and time.
  const platform::DateTimeParts now = platform::DecodeDateTime(PanelDateTime);
  platform::DateTime moment = 0;
  // Day, hour, minute or second values that form no valid date give a difference of 0.
  if (!platform::TryEncodeDateTime(now.year, now.month, Day, Hour, Minute, Second, 0, moment)) return 0;
  // Whole seconds, counted in milliseconds so that rounding of the day fractions cannot
  // take one off.
  const int64_t ms = std::llround(std::fabs(PanelDateTime - moment) * 86400000.0);
  return static_cast<int32_t>(ms / 1000);
}

// The output or macro item of a module, made when missing and filled from a whole block;
// none when it cannot be made or the block is short.
template <class Item, class List>
Item* THNPMonitoringSolvanta::RefreshItem(List& Items, Item* Found, int32_t ModuleID, int32_t Item::*KeyField,
                                          int32_t Key, const netmsg::TNXMemoryStream& Block, const char* What) {
  Item* item = Found;
  if (!item) {
    auto made = std::make_unique<Item>();
    // Module id and key are what GetOutput and GetMacro search by. The key field differs between
    // the two types, hence the member pointer.
    made->ModuleID = ModuleID;
    (*made).*KeyField = Key;
    item = AddItemMadeOnDemand(Items, std::move(made), What);
    if (!item) return nullptr;
  }
  const TItemData block = BytesOf(Block);
  // Comes after the item is made, so a short block can leave a new item that has just its keys.
  // The null result keeps the caller from reporting it.
  if (block.size() < kRefreshBlockSize) return nullptr;
  const TRefreshBlock r = DecodeRefreshBlock(block);
  // Fields are written directly and nothing is reported here; the caller sends one notice when the
  // item is complete.
  FillFromRefreshBlock(*item, r, TimeDiff(r.Day, r.Hour, r.Minute, r.Second));
  return item;
}

void THNPMonitoringSolvanta::ParseOutputRefresh(const netmsg::TNXPID0025_OutputStatusRefreshAllResults& Results) {
  for (const auto& message : Results.List) {
    // The message names the module by serial number, but outputs are kept by module id, so results
    // for a module not yet known are skipped.
    const TModuleStatus* module = message ? Modules.GetModule(message->SerialNo) : nullptr;
    if (!module) continue;
    for (const auto& output : message->List) {
      if (!output) continue;
      TMOutputStatus* item = RefreshItem(Outputs, Outputs.GetOutput(module->ModuleID, output->OutputNo),
                                         module->ModuleID, &TMOutputStatus::RelayNo, output->OutputNo,
                                         output->OutputData, "outputs");
      // One notice per output, after the whole block is in place.
      if (item) item->NotifyStatusChanged();
    }
  }
}

void THNPMonitoringSolvanta::ParseMacroRefresh(const netmsg::TNXPID0025_MacroStatusRefreshAllResults& Results) {
  for (const auto& message : Results.List) {
    if (!message) continue;
    // One message stands for one macro and lists the modules that report on it, so each pair of
    // module and macro has its own item.
    for (int i = 0; i < message->MacroSerials.Count(); ++i) {
      const netmsg::TNXPID0025_MacroStatusSerialItem* serial = message->MacroSerials.Items(i);
      const TModuleStatus* module = serial ? Modules.GetModule(serial->SerialNo) : nullptr;
      if (!module) continue;
      TMMacroStatus* item = RefreshItem(Macros, Macros.GetMacro(module->ModuleID, message->MacroUID), module->ModuleID,
                                        &TMMacroStatus::SystemUID, message->MacroUID, serial->Data, "macros");
      // Follows the complete fill, as for the outputs, so listeners do not see a half-updated
      // macro.
      if (item) item->StatusChanged();
    }
  }
}

}  // namespace monitoring
