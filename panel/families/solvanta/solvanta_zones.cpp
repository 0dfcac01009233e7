// The zones, zone report codes and hardware-input speeds of the Solvanta panel: record type 0,
// record n for zone n and its report codes, group 4 of records 1 to 16 for the speeds of
// hardware inputs 1 to 16. The fields are the tables below; the panel's named operations run
// them through the record-access pattern.
#include "netmsg/persistent_stream.h"
#include "panel/families/solvanta/list_prefetch.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/module_inputs.h"
#include "panel/items/report_codes.h"
#include "panel/items/zones.h"
#include "panel/options/record_items.h"
#include "panel/options/system_options_containers.h"

namespace panel {

namespace {

// Moves zone, report-code and input-speed values between the panel's item objects and its stored
// records. Each field table ties a record group to a getter, a setter and a codec; the Load, Set
// and Fill methods hand a table to LoadOne, SetOne or FillAll with the item list, while fields
// with side effects have bodies of their own. The item lists are the shared state, looked up by
// record number, and an absent list or unknown number ends a method quietly. Changed marks steer
// the whole-zone writers, so a fill clears them once its loads are done. The hardware-input fill
// also reads the system options, which must be loaded before it.
constexpr uint32_t kZoneRecordType = 0;
constexpr uint32_t kZoneLabelGroup = 12;
constexpr uint32_t kZoneLabelLength = 32;
// Does not fit in 16 bits (the largest there is 65535), so group numbers must stay 32-bit wherever
// they are passed on.
constexpr uint32_t kZoneGuidGroup = 65537;
// A GUID load asks for the text form's length; the 16-byte form is its start.
constexpr uint32_t kZoneGuidGroupLength = 38;
// The serial of a zone with no module. Code that detaches a zone writes this value, and it is the
// one serial for which no GUID is looked up.
const std::string kBlankSerial = "00000000";
// A second form of "no serial", recognised by CleanUpZoneSerialNos only; the setters here never
// write it.
const std::string kUnsetSerial = "FFFFFFFF";

using Z = TSolvanta_Zone;
using ZRC = TSolvanta_ZoneReportCode;

// ---- Option bytes of group 3 ------------------------------------------------------------------

uint8_t ZoneOptionsByte(const TKRNZoneOptions& O) {
  // Bits 0 to 3 are single options, bits 4 and 5 hold the alarm type as a number from 0 to 3, and
  // bits 6 and 7 are single options again. Bypass, Force, a pulsed alarm and Duozone give 0x02 +
  // 0x08 + 0x20 + 0x40 = 0x6A.
  uint8_t b = 0;
  if (O.AutoShutdown()) b |= 0x01;
  if (O.Bypass()) b |= 0x02;
  if (O.Stay()) b |= 0x04;
  if (O.Force()) b |= 0x08;
  switch (O.ZoneAlarmType()) {
    case TZoneAlarmType::znSilentAlarm: b |= 0x10; break;
    case TZoneAlarmType::znPulsedAlarm: b |= 0x20; break;
    case TZoneAlarmType::znReportOnly: b |= 0x30; break;
    // Steady is type 0 and adds no bits, so it is also what a zero byte decodes to.
    case TZoneAlarmType::znSteadyAlarm: break;
  }
  if (O.Duozone()) b |= 0x40;
  if (O.DelayBeforeTransmission()) b |= 0x80;
  return b;
}

// Every option the byte holds; RFSupervision is not stored and stays.
void ApplyZoneOptionsByte(TKRNZoneOptions& O, uint8_t b) {
  O.SetAutoShutdown((b & 0x01) != 0);
  O.SetBypass((b & 0x02) != 0);
  O.SetStay((b & 0x04) != 0);
  O.SetForce((b & 0x08) != 0);
  // Indexed by the two-bit alarm type, so the order must mirror the switch in ZoneOptionsByte:
  // silent 0x10 is index 1, pulsed 0x20 index 2, report only 0x30 index 3.
  static constexpr TZoneAlarmType kAlarmTypes[] = {TZoneAlarmType::znSteadyAlarm, TZoneAlarmType::znSilentAlarm,
                                                    TZoneAlarmType::znPulsedAlarm, TZoneAlarmType::znReportOnly};
  // The shift binds tighter than the mask: 0x6A >> 4 is 6, and 6 & 3 is 2, the pulsed alarm. The
  // mask also drops bits 6 and 7, which keeps the index within the four entries.
  O.SetZoneAlarmType(kAlarmTypes[b >> 4 & 3]);
  O.SetDuozone((b & 0x40) != 0);
  O.SetDelayBeforeTransmission((b & 0x80) != 0);
}

// EOL is bit 5 and the tamper level fills bits 6 and 7; bits 0 to 4 come out as zero. EOL with
// trouble only gives 0x20 + 0x80 = 0xA0.
uint8_t ZoneOptionsBByte(const TSolvanta_ZoneOptionsB& O) {
  uint8_t b = O.EOL() ? 0x20 : 0;
  switch (O.TamperRecognitionLevel()) {
    case TTamperRecognitionLevel::trl_TroubleOnly: b |= 0x80; break;
    case TTamperRecognitionLevel::trl_AlarmArmed: b |= 0x40; break;
    case TTamperRecognitionLevel::trl_AlarmZoneConfig: b |= 0xC0; break;
    case TTamperRecognitionLevel::trl_Disabled: break;
  }
  return b;
}

// The inverse of ZoneOptionsBByte; bits 0 to 4 are ignored.
void ApplyZoneOptionsBByte(TSolvanta_ZoneOptionsB& O, uint8_t b) {
  O.SetEOL((b & 0x20) != 0);
  // Ordered by the value of bits 6 and 7, not by severity: 0x40 is index 1 (alarm when armed) and
  // 0x80 is index 2 (trouble only). Reordering the entries would change the meaning of stored
  // bytes.
  static constexpr TTamperRecognitionLevel kLevels[] = {
      TTamperRecognitionLevel::trl_Disabled, TTamperRecognitionLevel::trl_AlarmArmed,
      TTamperRecognitionLevel::trl_TroubleOnly, TTamperRecognitionLevel::trl_AlarmZoneConfig};
  // For 0xA0 the shift gives 2, trouble only; the mask bounds the index to 0 to 3.
  O.SetTamperRecognitionLevel(kLevels[b >> 6 & 3]);
}

// The zone takes its option objects through their setters, from a copy with the byte applied.
void TakeZoneOptionsByte(Z& Zone, uint8_t b) {
  TKRNZoneOptions options;
  // Starting from the zone's present options is what preserves RFSupervision, which the byte
  // cannot supply.
  options.Assign(Zone.ZoneOptions());
  ApplyZoneOptionsByte(options, b);
  options.SetChanged(true);
  // The argument is a local that dies on return, so the setter has to copy from it and must not
  // keep the pointer.
  Zone.SetZoneOptions(&options);
}

// Same scheme as TakeZoneOptionsByte, for the second option byte of group 3.
void TakeZoneOptionsBByte(Z& Zone, uint8_t b) {
  TSolvanta_ZoneOptionsB options;
  options.Assign(Zone.ZoneOptionsB());
  ApplyZoneOptionsBByte(options, b);
  options.SetChanged(true);
  Zone.SetZoneOptionsB(&options);
}

// Widens byte by byte with no decoding, so the text has as many UTF-16 units as the record has
// bytes.
std::u16string LabelText(const std::string& Bytes) { return std::u16string(Bytes.begin(), Bytes.end()); }

// ---- The record table of a zone ---------------------------------------------------------------

const TRecordField<Z, bool> kZoneUsed{
    kZoneRecordType, 16, 1, true, [](const Z& I) { return I.Used(); }, [](Z& I, const bool& V) { I.SetUsed(V); },
    &TBitCodec<0, 0>::Decode, &TBitCodec<0, 0>::Encode};
// Shares the single byte of group 16 with kZoneUsed, each with its own bit. The flag after the
// length is true in the tables whose group holds two fields (groups 0, 3 and 16) and false in the
// others, so a new field placed in an occupied group has to follow suit.
const TRecordField<Z, bool> kZoneActive{
    kZoneRecordType, 16, 1, true, [](const Z& I) { return I.Active(); },
    [](Z& I, const bool& V) { I.SetActive(V); }, &TBitCodec<0, 1>::Decode, &TBitCodec<0, 1>::Encode};
const TRecordField<Z, std::string> kZoneSerialNo{
    kZoneRecordType, 0, 5, true, [](const Z& I) { return I.ZoneSerialNo(); },
    [](Z& I, const std::string& V) { I.SetZoneSerialNo(V); }, &TSerialCodec::Decode, &TSerialCodec::Encode};
// Lies in the same five-byte group as the serial number, at index 4, the last byte. The record has
// one byte for it, so input numbers run from 0 to 255, and 0 stands for no input.
const TRecordField<Z, uint8_t> kZoneInputNo{
    kZoneRecordType, 0, 5, true, [](const Z& I) { return static_cast<uint8_t>(I.ZoneInputNo()); },
    [](Z& I, const uint8_t& V) { I.SetZoneInputNo(V); }, &TByteCodec<4>::Decode, &TByteCodec<4>::Encode};
const TRecordField<Z, platform::Guid> kZoneModuleGuid{
    kZoneRecordType, kZoneGuidGroup, kZoneGuidGroupLength, false, [](const Z& I) { return I.ModuleGuid(); },
    [](Z& I, const platform::Guid& V) { I.SetModuleGuid(V); }, &TGuidCodec::Decode, &TGuidCodec::Encode};
const TRecordField<Z, TKRNZoneDefinition> kZoneDefinition{
    kZoneRecordType, 1, 1, false, [](const Z& I) { return I.ZoneDefinition(); },
    [](Z& I, const TKRNZoneDefinition& V) { I.SetZoneDefinition(V); },
    &TEnumByteCodec<TKRNZoneDefinition, 0>::Decode, &TEnumByteCodec<TKRNZoneDefinition, 0>::Encode};
// The area as its byte: above 32 it is ignored on load and written as 0.
const TRecordField<Z, uint8_t> kZoneAssignment{
    kZoneRecordType, 2, 1, false, [](const Z& I) { return static_cast<uint8_t>(I.ZonePartition()); },
    [](Z& I, const uint8_t& V) {
      // The check sits in the setter because decoding passes the raw byte on: a stored 40 leaves
      // the zone with the area it already had.
      if (V <= 32) I.SetZonePartition(static_cast<TKRNZonePartitions>(V));
    },
    &TByteCodec<0>::Decode,
    [](const uint8_t& V, TDynArray& DA) {
      // An empty buffer has no byte 0 to write, so it is left alone. An area of 32 is stored as
      // 32, one of 33 as 0.
      if (!DA.empty()) DA[0] = V <= 32 ? V : 0;
    }};
const TRecordField<Z, uint8_t> kZoneOptions{
    kZoneRecordType, 3, 2, true, [](const Z& I) { return ZoneOptionsByte(I.ZoneOptions()); },
    [](Z& I, const uint8_t& V) { TakeZoneOptionsByte(I, V); }, &TByteCodec<0>::Decode, &TByteCodec<0>::Encode};
// Byte 1 of the group whose byte 0 is kZoneOptions. Both use a length of 2, so either can be read
// or written without the other.
const TRecordField<Z, uint8_t> kZoneOptionsB{
    kZoneRecordType, 3, 2, true, [](const Z& I) { return ZoneOptionsBByte(I.ZoneOptionsB()); },
    [](Z& I, const uint8_t& V) { TakeZoneOptionsBByte(I, V); }, &TByteCodec<1>::Decode, &TByteCodec<1>::Encode};
// The group-length table gives group 5 three bytes; the timer is byte 0 and is written alone.
const TRecordField<Z, uint8_t> kZoneInactivityMonitorTimer{
    kZoneRecordType, 5, 1, false, [](const Z& I) { return I.InactivityMonitorTimer(); },
    [](Z& I, const uint8_t& V) { I.SetInactivityMonitorTimer(V); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};
const TRecordField<Z, std::string> kZoneLabel{
    kZoneRecordType, kZoneLabelGroup, kZoneLabelLength, false, [](const Z& I) { return LabelBytes(I.ZoneLabel()); },
    [](Z& I, const std::string& V) { I.SetZoneLabel(LabelText(V)); }, &TRecordLabelCodec::Decode, &TRecordLabelCodec::Encode};

// Shares the record type with the zones but works on hardware-input items: record n serves zone n
// through its other groups and input n through group 4.
const TRecordField<THardwareInput, uint8_t> kInputSpeed{
    kZoneRecordType, 4, 1, false, [](const THardwareInput& I) { return I.InputSpeed(); },
    [](THardwareInput& I, const uint8_t& V) { I.SetInputSpeed(V); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};

// The twelve report codes, in the order of the fill.
const TReportCodeField<ZRC> kZoneAlarmCode =
    ReportCodeField<ZRC, &ZRC::AlarmReportCode, &ZRC::SetAlarmReportCode, kZoneRecordType, 6, 0>();
// The codes come in pairs, one group for each pair from 6 to 11: position 0 is the event and
// position 1 its restore or OK. Supervision loss is group 9 position 0, supervision OK group 9
// position 1.
const TReportCodeField<ZRC> kZoneAlarmRestoreCode =
    ReportCodeField<ZRC, &ZRC::AlarmRestoreReportCode, &ZRC::SetAlarmRestoreReportCode, kZoneRecordType, 6, 1>();
const TReportCodeField<ZRC> kZoneTamperCode =
    ReportCodeField<ZRC, &ZRC::TamperReportCode, &ZRC::SetTamperReportCode, kZoneRecordType, 7, 0>();
const TReportCodeField<ZRC> kZoneTamperRestoreCode =
    ReportCodeField<ZRC, &ZRC::TamperRestoreReportCode, &ZRC::SetTamperRestoreReportCode, kZoneRecordType, 7, 1>();
const TReportCodeField<ZRC> kZoneLowBatteryCode =
    ReportCodeField<ZRC, &ZRC::ZoneLowBatteryReportCode, &ZRC::SetZoneLowBatteryReportCode, kZoneRecordType, 8, 0>();
const TReportCodeField<ZRC> kZoneBatteryOKCode =
    ReportCodeField<ZRC, &ZRC::ZoneBatteryOKReportCode, &ZRC::SetZoneBatteryOKReportCode, kZoneRecordType, 8, 1>();
const TReportCodeField<ZRC> kZoneSupervisionLossCode =
    ReportCodeField<ZRC, &ZRC::ZoneSupervisionLossReportCode, &ZRC::SetZoneSupervisionLossReportCode, kZoneRecordType,
                    9, 0>();
const TReportCodeField<ZRC> kZoneSupervisionOKCode =
    ReportCodeField<ZRC, &ZRC::ZoneSupervisionOKReportCode, &ZRC::SetZoneSupervisionOKReportCode, kZoneRecordType, 9,
                    1>();
const TReportCodeField<ZRC> kZoneMaskingCode =
    ReportCodeField<ZRC, &ZRC::ZoneMaskingReportCode, &ZRC::SetZoneMaskingReportCode, kZoneRecordType, 10, 0>();
const TReportCodeField<ZRC> kZoneMaskingOKCode =
    ReportCodeField<ZRC, &ZRC::ZoneMaskingOKReportCode, &ZRC::SetZoneMaskingOKReportCode, kZoneRecordType, 10, 1>();
const TReportCodeField<ZRC> kZoneMissingCode =
    ReportCodeField<ZRC, &ZRC::ZoneMissingReportCode, &ZRC::SetZoneMissingReportCode, kZoneRecordType, 11, 0>();
const TReportCodeField<ZRC> kZoneMissingOKCode =
    ReportCodeField<ZRC, &ZRC::ZoneMissingOKReportCode, &ZRC::SetZoneMissingOKReportCode, kZoneRecordType, 11, 1>();

// The fill, SetZoneReportCodes, GetZoneReportDefault and SetZoneDefault walk this list instead of
// naming codes, so a code missing here would be skipped by all four. Entries point at the tables
// above, which must be defined first.
const TReportCodeField<ZRC>* const kZoneReportCodes[] = {
    &kZoneAlarmCode,          &kZoneAlarmRestoreCode,  &kZoneTamperCode,  &kZoneTamperRestoreCode,
    &kZoneLowBatteryCode,     &kZoneBatteryOKCode,     &kZoneSupervisionLossCode, &kZoneSupervisionOKCode,
    &kZoneMaskingCode,        &kZoneMaskingOKCode,     &kZoneMissingCode, &kZoneMissingOKCode};

}  // namespace

// ---- The zone fill ------------------------------------------------------------------------------

void TSolvanta::FillZoneProgrammingGroup() {
  // A zone's fields are groups of its one record: it is found once for all of them, and its
  // fields are read in the order of the field fills (FillZoneUsed to FillZoneLabels, then the
  // report codes), each reading and writing its own record only.
  // Each zone waits on cold lines, its item's, its label's and serial's, and its record's in
  // the store: they are asked for ahead (a hint only), the item four zones on, the texts two on
  // (from the item's lines brought in), the record in stages.
  list_prefetch::TStoredRecords records(kZoneRecordType);
  // The lists are independent: without a zone list the report codes further down are still filled.
  if (FZoneList) {
    for (int i = 0; i < FZoneList->Count(); ++i) {
      // The bound keeps the look-ahead inside the list; the last four zones simply get no hint.
      if (i + 4 < FZoneList->Count())
        list_prefetch::Lines(FZoneList->netmsg::TPersistentObjectList::GetItem(i + 4), sizeof(Z));
      if (i + 2 < FZoneList->Count())
        if (const TPanelZone* ahead = AsItem<TPanelZone>(FZoneList->foundation::THalvionObjectList::GetItem(i + 2))) {
          list_prefetch::Line(ahead->ZoneLabel().data());
          list_prefetch::Line(ahead->ZoneSerialNo().data());
        }
      const TPanelZone* zone = FZoneList->GetItem(i);
      // An empty slot is skipped, so a gap in the list does not end the fill.
      if (!zone) continue;
      const uint32_t no = zone->ZoneNo();
      list_prefetch::RecordStages(records, DSMan(), no);
      // Lives until the end of this pass of the loop, so each zone has a hold on its own record
      // and gives it up before the next.
      const TDataStreamManager::TRecordHold hold(DSMan(), kZoneRecordType, no);
      // The cast gives the null target a type, which a bare nullptr would not offer to template
      // deduction. It is null because a load that is not for defaults goes to the panel's own
      // item.
      LoadOne(RecordAccess(), FZoneList.get(), kZoneUsed, no, false, static_cast<Z*>(nullptr));
      LoadZoneActive(no, false, nullptr);
      // This load also sets the module GUID, from a lookup by serial. The GUID load has to come
      // after it, so that a successful read of the GUID group decides what the item holds.
      LoadZoneSerialNo(no, false, nullptr);
      LoadZoneModuleGuid(no, false, nullptr);
      LoadZoneInputNo(no, false, nullptr);
      LoadZoneDefinition(no, false, nullptr);
      LoadZoneAssignment(no, false, nullptr);
      LoadZoneOptions(no, false, nullptr);
      LoadZoneOptionsB(no, false, nullptr);
      LoadZoneLabel(no, false, nullptr);
    }
  }
  // The report codes are items of their own list, so they get a second pass with a new hold on
  // each record; here the record number comes from the item's No.
  if (TZoneReportCodeslist* codes = FZoneReportCodeslist.get()) {
    for (int i = 0; i < codes->Count(); ++i) {
      if (i + 4 < codes->Count())
        list_prefetch::Lines(codes->netmsg::TPersistentObjectList::GetItem(i + 4), sizeof(ZRC));
      const foundation::THalvionObject* item = codes->GetItem(i);
      if (!item) continue;
      list_prefetch::RecordStages(records, DSMan(), item->No);
      const TDataStreamManager::TRecordHold hold(DSMan(), kZoneRecordType, item->No);
      for (const TReportCodeField<ZRC>* field : kZoneReportCodes)
        LoadOne(RecordAccess(), codes, *field, item->No, false, static_cast<ZRC*>(nullptr));
    }
  }
  // Must come before the cleanup. It drops the marks the loads left, so that Changed() in
  // CleanUpZoneSerialNos tells only of zones the cleanup itself altered; swapped, zones that were
  // merely loaded could be written back.
  if (FZoneList) FZoneList->ResetChanged();
  CleanUpZoneSerialNos();
}

// Brings half-configured zones to a plain unused state. A zone keeps its data only if it has a
// real serial, is used and has a non-zero input number; failing one of these it is detached from
// its module. A used zone with a real serial but input 0, for example, loses its serial, GUID and
// used flag.
void TSolvanta::CleanUpZoneSerialNos() {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i) {
    auto* zone = dynamic_cast<Z*>(FZoneList->GetItem(i));
    if (!zone) continue;
    const std::string& serial = zone->ZoneSerialNo();
    if (serial != kBlankSerial && serial != kUnsetSerial) {
      if (zone->Used() && zone->ZoneInputNo() != 0) continue;
      // Needed only for a real serial on an incomplete zone; a zone that arrives here with either
      // "no serial" value keeps it in this step.
      zone->SetZoneSerialNo(kBlankSerial);
    }
    zone->SetModuleGuid(platform::Guid{});
    zone->SetZoneInputNo(0);
    zone->SetUsed(false);
    // Used is false by now, so SetZone writes that flag and then resets the record through
    // LoadZoneDefault. Zones that were already clear stay unmarked and cost no write.
    if (zone->Changed()) SetZone(zone, false);
  }
}

void TSolvanta::FillZoneUsed() { FillAll(RecordAccess(), FZoneList.get(), kZoneUsed); }

void TSolvanta::SetZoneUsed(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneUsed, RecordNo, Value);
}

void TSolvanta::LoadZoneActive(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneActive, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneActive(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneActive, RecordNo, Value);
}
void TSolvanta::FillZoneActive() { FillAll(RecordAccess(), FZoneList.get(), kZoneActive); }

// Has its own body instead of LoadOne because a real load also has to bring the module GUID into
// line with the serial.
void TSolvanta::LoadZoneSerialNo(uint32_t RecordNo, bool IsDefault, Z* Target) {
  Z* zone = RecordItem<Z>(FZoneList.get(), RecordNo);
  if (!zone) return;
  TGroupRead da;
  // A failed read leaves both the serial and the GUID as they were.
  if (!RecordAccess().Read(kZoneRecordType, RecordNo, kZoneSerialNo.GroupID, kZoneSerialNo.Length, IsDefault, da))
    return;
  const std::string serial = TSerialCodec::Decode(da.Bytes);
  // A default goes to the caller's object alone: no GUID lookup takes place and the panel's zone
  // is untouched.
  if (IsDefault) {
    if (Target) Target->SetZoneSerialNo(serial);
    return;
  }
  zone->SetZoneSerialNo(serial);
  // Starts as the null GUID, so a blank serial marks the zone as being on no module.
  platform::Guid guid{};
  if (serial != kBlankSerial) GetGUIDFromSN(serial, guid);
  SetZoneModuleGuid(RecordNo, guid);
}

// Writes the serial only. Unlike LoadZoneSerialNo it does not touch the GUID, so callers that
// change the serial must set the GUID themselves.
void TSolvanta::SetZoneSerialNo(uint32_t RecordNo, const std::string& Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneSerialNo, RecordNo, Value);
}

void TSolvanta::FillZoneSerialNos() {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (const TPanelZone* zone = FZoneList->GetItem(i)) LoadZoneSerialNo(zone->ZoneNo(), false, nullptr);
}

void TSolvanta::LoadZoneInputNo(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneInputNo, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneInputNo(uint32_t RecordNo, int32_t Value) {
  // The value is narrowed to the record's single byte, so callers must stay within 0 to 255.
  SetOne(RecordAccess(), FZoneList.get(), kZoneInputNo, RecordNo, static_cast<uint8_t>(Value));
}
void TSolvanta::FillZoneInputNos() { FillAll(RecordAccess(), FZoneList.get(), kZoneInputNo); }

// Hands the GUID back as well as storing it. The null GUID is returned both for a failed read or
// unknown zone and for a zone on no module, so callers cannot tell these apart by the result.
platform::Guid TSolvanta::LoadZoneModuleGuid(uint32_t RecordNo, bool IsDefault, Z* Target) {
  Z* zone = RecordItem<Z>(FZoneList.get(), RecordNo);
  // Checked for default loads too: a number the panel has no zone for yields nothing, even with a
  // Target.
  if (!zone) return {};
  TGroupRead da;
  if (!RecordAccess().Read(kZoneRecordType, RecordNo, kZoneGuidGroup, kZoneGuidGroupLength, IsDefault, da)) return {};
  const platform::Guid guid = TGuidCodec::Decode(da.Bytes);
  if (!IsDefault)
    zone->SetModuleGuid(guid);
  else if (Target)
    Target->SetModuleGuid(guid);
  return guid;
}

void TSolvanta::SetZoneModuleGuid(uint32_t RecordNo, const platform::Guid& Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneModuleGuid, RecordNo, Value);
}

void TSolvanta::FillZoneModuleGuids() {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (const TPanelZone* zone = FZoneList->GetItem(i)) LoadZoneModuleGuid(zone->ZoneNo(), false, nullptr);
}

void TSolvanta::LoadZoneDefinition(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneDefinition, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneDefinition(uint32_t RecordNo, TKRNZoneDefinition Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneDefinition, RecordNo, Value);
}
void TSolvanta::FillZoneDefinitions() { FillAll(RecordAccess(), FZoneList.get(), kZoneDefinition); }

void TSolvanta::LoadZoneAssignment(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneAssignment, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneAssignment(uint32_t RecordNo, TKRNZonePartitions Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneAssignment, RecordNo, static_cast<uint8_t>(Value));
}
void TSolvanta::FillZoneAssignments() { FillAll(RecordAccess(), FZoneList.get(), kZoneAssignment); }

void TSolvanta::LoadZoneOptions(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneOptions, RecordNo, IsDefault, Target);
}

void TSolvanta::SetZoneOptions(uint32_t RecordNo, TKRNZoneOptions* Value) {
  // Looked up here because the object is assigned to the zone directly, ahead of the byte that
  // SetOne handles.
  Z* zone = RecordItem<Z>(FZoneList.get(), RecordNo);
  if (!zone || !Value) return;
  // The zone's options are assigned from the given object, the options the byte lacks too,
  // marked changed: a given object marked already is assigned as its copy would be.
  if (Value != &zone->ZoneOptions() && Value->Changed()) {
    zone->SetZoneOptions(Value);
  } else if (Value != &zone->ZoneOptions()) {
    TKRNZoneOptions copy;
    copy.Assign(*Value);
    copy.SetChanged(true);
    zone->SetZoneOptions(&copy);
  }
  // Only the byte goes to the record. Options outside it, such as RFSupervision, reach the zone
  // through the assignment above. When Value is the zone's own object there is nothing to assign
  // and this step alone is left.
  SetOne(RecordAccess(), FZoneList.get(), kZoneOptions, RecordNo, ZoneOptionsByte(*Value));
}

void TSolvanta::FillZoneOptions() { FillAll(RecordAccess(), FZoneList.get(), kZoneOptions); }

void TSolvanta::LoadZoneOptionsB(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneOptionsB, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneOptionsB(uint32_t RecordNo, const TSolvanta_ZoneOptionsB* Value) {
  // Passes on only what ZoneOptionsBByte encodes, without first assigning the object as
  // SetZoneOptions does; a null Value is ignored.
  if (Value) SetOne(RecordAccess(), FZoneList.get(), kZoneOptionsB, RecordNo, ZoneOptionsBByte(*Value));
}
void TSolvanta::FillZoneOptionsB() { FillAll(RecordAccess(), FZoneList.get(), kZoneOptionsB); }

void TSolvanta::LoadZoneInactivityMonitorTimer(uint32_t RecordNo, bool IsDefault, Z* Target) {
  LoadOne(RecordAccess(), FZoneList.get(), kZoneInactivityMonitorTimer, RecordNo, IsDefault, Target);
}
void TSolvanta::SetZoneInactivityMonitorTimer(uint32_t RecordNo, uint8_t Value) {
  SetOne(RecordAccess(), FZoneList.get(), kZoneInactivityMonitorTimer, RecordNo, Value);
}
void TSolvanta::FillZoneInactivityMonitorTimers() {
  FillAll(RecordAccess(), FZoneList.get(), kZoneInactivityMonitorTimer);
}

void TSolvanta::LoadZoneLabel(uint32_t RecordNo, bool IsDefault, Z* Target) {
  Z* zone = RecordItem<Z>(FZoneList.get(), RecordNo);
  if (!zone) return;
  // Uses the reader made for labels, which yields finished UTF-16 text or null when there is none;
  // on null the old label stays.
  const std::u16string* label =
      RecordAccess().ReadLabel(kZoneRecordType, RecordNo, kZoneLabelGroup, kZoneLabelLength, IsDefault);
  if (!label) return;
  // A default load without a Target has nowhere to go and does nothing.
  if (Z* into = IsDefault ? Target : zone) into->SetZoneLabel(*label);
}

void TSolvanta::FillZoneLabels() {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (const TPanelZone* zone = FZoneList->GetItem(i)) LoadZoneLabel(zone->ZoneNo(), false, nullptr);
}

void TSolvanta::SetZoneLabel(int32_t ZoneNo, const std::string& Value) {
  // Must precede the cast to unsigned, where -1 would turn into 4294967295.
  if (ZoneNo <= 0) return;
  Z* zone = RecordItem<Z>(FZoneList.get(), static_cast<uint32_t>(ZoneNo));
  if (!zone) return;
  const std::u16string label = LabelUtf16(Value);
  // An equal label ends the call before the record is composed, so this method relies on the item
  // already matching its record.
  if (zone->ZoneLabel() == label) return;
  zone->SetZoneLabel(label);
  // The length argument fits the text to the 32-byte label group.
  RecordAccess().Compose(kZoneRecordType, static_cast<uint32_t>(ZoneNo), kZoneLabelGroup, [&](TDynArray& DA) {
    TDataStreamManager::StringToDynArray(LabelBytes(label), DA, kZoneLabelLength);
  });
}

// ---- Report codes -------------------------------------------------------------------------------

#define HRVS_SOLVANTA_ZONE_CODE(Name, Field, IndexType)                                                      \
  void TSolvanta::LoadZone##Name##ReportCode(uint32_t RecordNo, bool IsDefault, ZRC* Target) {                \
    LoadOne(RecordAccess(), FZoneReportCodeslist.get(), Field, RecordNo, IsDefault, Target);               \
  }                                                                                                          \
  void TSolvanta::SetZone##Name##ReportCode(IndexType Index, const std::string& Value) {                     \
    if (Index > 0)                                                                                           \
      SetOne(RecordAccess(), FZoneReportCodeslist.get(), Field, static_cast<uint32_t>(Index),              \
             ReportCodeByte(Value));                                                                     \
  }                                                                                                          \
  void TSolvanta::FillZone##Name##ReportCodes() { FillAll(RecordAccess(), FZoneReportCodeslist.get(), Field); }

// Each line generates a Load, a Set and a Fill method for one code, all working on the report-code
// list. The setters turn the text into its byte with ReportCodeByte and ignore an index of 0 or
// below, so a negative one never becomes a huge record number. The index type differs between the
// first four codes and the rest, and the generated signatures must agree with the class
// declaration.
HRVS_SOLVANTA_ZONE_CODE(Alarm, kZoneAlarmCode, int32_t)
HRVS_SOLVANTA_ZONE_CODE(AlarmRestore, kZoneAlarmRestoreCode, int32_t)
HRVS_SOLVANTA_ZONE_CODE(Tamper, kZoneTamperCode, int32_t)
HRVS_SOLVANTA_ZONE_CODE(TamperRestore, kZoneTamperRestoreCode, int32_t)
HRVS_SOLVANTA_ZONE_CODE(LowBattery, kZoneLowBatteryCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(BatteryOK, kZoneBatteryOKCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(SupervisionLoss, kZoneSupervisionLossCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(SupervisionOK, kZoneSupervisionOKCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(Masking, kZoneMaskingCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(MaskingOK, kZoneMaskingOKCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(Missing, kZoneMissingCode, uint32_t)
HRVS_SOLVANTA_ZONE_CODE(MissingOK, kZoneMissingOKCode, uint32_t)

#undef HRVS_SOLVANTA_ZONE_CODE

void TSolvanta::SetZoneReportCodes(TZoneReportCode* tmpZoneReportCode) {
  // A null pointer or an object of another panel's type both give null here, and so are ignored.
  const auto* source = dynamic_cast<const ZRC*>(tmpZoneReportCode);
  if (!source || !source->Changed()) return;
  // The record is chosen by the source's own zone number, not by its place in a list.
  SetFields(RecordAccess(), FZoneReportCodeslist.get(), kZoneReportCodes, source->ZoneNo(), *source);
}

void TSolvanta::SetZoneReportCodeslist(TZoneReportCodeslist* Value) {
  if (!Value) return;
  // Null entries need no check, since SetZoneReportCodes ignores them; unchanged ones are skipped
  // there too.
  for (int i = 0; i < Value->Count(); ++i) SetZoneReportCodes(Value->GetItem(i));
}

// ---- Zone items and lists -----------------------------------------------------------------------

void TSolvanta::SetZone(TPanelZone* tmpZone, bool IsDefaul) {
  auto* source = dynamic_cast<Z*>(tmpZone);
  if (!source) return;
  const uint32_t recordNo = source->ZoneNo();
  Z* zone = RecordItem<Z>(FZoneList.get(), recordNo);
  if (!zone) return;
  // A default must be written even though nobody has edited it, so the changed test applies to
  // ordinary writes only.
  if (!IsDefaul && !source->Changed()) return;
  // The zone's fields are groups of its one record: it is found once for all of them.
  const TDataStreamManager::TRecordHold hold(DSMan(), kZoneRecordType, recordNo);
  if (IsDefaul) {
    // Used and Active are forced off here, whatever the source says.
    SetZoneUsed(recordNo, false);
    SetZoneActive(recordNo, false);
  } else {
    SetZoneUsed(recordNo, source->Used());
    if (!source->Used()) {
      // Writes the defaults through a nested SetZone with IsDefaul true. That call takes the
      // branch above, so the recursion stops after one level. It takes a second hold on the same
      // record while this one is still in force, so holds must be able to nest.
      LoadZoneDefault(recordNo);
      return;
    }
    SetZoneActive(recordNo, source->Active());
  }
  // The source's values first: it may be the panel's own zone, which each writer changes.
  const std::string serial = source->ZoneSerialNo();
  const platform::Guid guid = source->ModuleGuid();
  const uint32_t inputNo = source->ZoneInputNo();
  const TKRNZoneDefinition definition = source->ZoneDefinition();
  const TKRNZonePartitions area = source->ZonePartition();
  TKRNZoneOptions options;
  options.Assign(source->ZoneOptions());
  // Marked as the options writer marks its copy of them, which it then need not make.
  options.SetChanged(true);
  TSolvanta_ZoneOptionsB optionsB;
  // Needs no changed mark, unlike options: SetZoneOptionsB only reads the values to build its
  // byte.
  optionsB.Assign(source->ZoneOptionsB());
  const std::string label = LabelUtf8(source->ZoneLabel());
  SetZoneSerialNo(recordNo, serial);
  // The GUID is written from the saved copy, since SetZoneSerialNo looks none up.
  SetZoneModuleGuid(recordNo, guid);
  SetZoneInputNo(recordNo, static_cast<int32_t>(inputNo));
  SetZoneDefinition(recordNo, definition);
  SetZoneAssignment(recordNo, area);
  SetZoneOptions(recordNo, &options);
  SetZoneOptionsB(recordNo, &optionsB);
  SetZoneLabel(static_cast<int32_t>(recordNo), label);
  // The zone now agrees with its record, so the marks set by the writers above are dropped;
  // otherwise the next SetZoneList would write it again.
  zone->SetChanged(false);
}

void TSolvanta::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) SetZone(Value->GetItem(i), false);
  // Clears the marks of the panel's own list; those of Value stay unless it is the same list.
  if (FZoneList) FZoneList->ResetChanged();
}

// Resets the items in memory to fixed values and composes no record. LoadZoneDefault differs on
// both points: it takes the values from the default records and writes them out.
void TSolvanta::SetZoneDefault(uint32_t ZoneNo) {
  Z* zone = RecordItem<Z>(FZoneList.get(), ZoneNo);
  if (zone) {
    zone->SetZoneSerialNo(kBlankSerial);
    zone->SetModuleGuid(platform::Guid{});
    zone->SetZoneInputNo(0);
    zone->SetZoneDefinition(TKRNZoneDefinition::znDisabled);
    zone->SetZonePartition(TKRNZonePartitions::znNoteUsed);
    // Edits the zone's options in place, so an option not named here, such as RFSupervision, keeps
    // its value.
    TKRNZoneOptions& options = zone->ZoneOptions();
    options.SetAutoShutdown(false);
    options.SetBypass(false);
    options.SetDuozone(false);
    options.SetDelayBeforeTransmission(false);
    options.SetForce(false);
    options.SetStay(false);
    options.SetZoneAlarmType(TZoneAlarmType::znSteadyAlarm);
    zone->ZoneOptionsB().SetEOL(false);
    zone->ZoneOptionsB().SetTamperRecognitionLevel(TTamperRecognitionLevel::trl_Disabled);
    zone->SetZoneLabel(u"");
  }
  // Stands apart from the zone check: report codes are zeroed even when the zone itself is not
  // found.
  if (ZRC* codes = RecordItem<ZRC>(FZoneReportCodeslist.get(), ZoneNo))
    for (const auto* field : kZoneReportCodes) field->Set(*codes, 0);
}

void TSolvanta::GetZoneDefault(uint32_t ZoneNo, TPanelZone* DefaultZone) {
  auto* target = dynamic_cast<Z*>(DefaultZone);
  if (!target) return;
  // The number has to be set because SetZone later picks the record by it.
  target->SetZoneNo(ZoneNo);
  LoadZoneSerialNo(ZoneNo, true, target);
  LoadZoneInputNo(ZoneNo, true, target);
  LoadZoneDefinition(ZoneNo, true, target);
  LoadZoneAssignment(ZoneNo, true, target);
  LoadZoneOptions(ZoneNo, true, target);
  LoadZoneOptionsB(ZoneNo, true, target);
  LoadZoneInactivityMonitorTimer(ZoneNo, true, target);
  LoadZoneLabel(ZoneNo, true, target);
  // The module GUID is not loaded, so the target keeps the one it came with. Used is set off last,
  // as a default zone is an unused one.
  target->SetUsed(false);
}

void TSolvanta::GetZoneReportDefault(uint32_t ZoneNo, ZRC* DefaultZoneReportCode) {
  LoadDefaultFields(RecordAccess(), FZoneReportCodeslist.get(), kZoneReportCodes, ZoneNo, DefaultZoneReportCode);
}

void TSolvanta::LoadZoneDefault(uint32_t ZoneNo) {
  // Avoids building the temporaries for a number the panel does not have.
  if (!RecordItem<Z>(FZoneList.get(), ZoneNo)) return;
  Z zone;
  ZRC codes;
  GetZoneDefault(ZoneNo, &zone);
  // The true flag is essential: it gets past the changed test, and a false one would send an
  // unused zone back into this method.
  SetZone(&zone, true);
  GetZoneReportDefault(ZoneNo, &codes);
  // The temporary codes keep number 0: no report code is written here.
  SetZoneReportCodes(&codes);
}

bool TSolvanta::UpdateZoneSerialNo(const platform::Guid& GUID, const std::string& SerialNo) {
  // The null GUID is the mark of a zone on no module, not a module of its own.
  if (!FZoneList || platform::IsNullGuid(GUID)) return false;
  bool updated = false;
  for (int i = 0; i < FZoneList->Count(); ++i) {
    const TPanelZone* zone = FZoneList->GetItem(i);
    // Zones that already carry the serial are passed over. If the module is on zones 3, 7 and 12
    // and zone 12 has the new serial, only 3 and 7 are written and the result is true.
    if (!zone || zone->ModuleGuid() != GUID || zone->ZoneSerialNo() == SerialNo) continue;
    const uint32_t recordNo = zone->ZoneNo();
    SetZoneSerialNo(recordNo, SerialNo);
    // Moves the zone to the GUID that belongs to the new serial; a blank serial leaves it null and
    // so detaches the zone.
    platform::Guid guid{};
    if (SerialNo != kBlankSerial) GetGUIDFromSN(SerialNo, guid);
    SetZoneModuleGuid(recordNo, guid);
    updated = true;
  }
  return updated;
}

// Like UpdateZoneSerialNo, but the caller supplies the new GUID and no lookup is made. The GUIDs
// and the serial are references read again for each zone, so they must not refer to fields of the
// zones being rewritten. The result is true once at least one zone was moved.
bool TSolvanta::ReplaceZoneModule(const platform::Guid& OldGUID, const platform::Guid& NewGUID,
                                  const std::string& NewSerialNo) {
  if (!FZoneList || platform::IsNullGuid(OldGUID)) return false;
  bool replaced = false;
  for (int i = 0; i < FZoneList->Count(); ++i) {
    const TPanelZone* zone = FZoneList->GetItem(i);
    if (!zone || zone->ModuleGuid() != OldGUID || zone->ZoneSerialNo() == NewSerialNo) continue;
    const uint32_t recordNo = zone->ZoneNo();
    SetZoneModuleGuid(recordNo, NewGUID);
    SetZoneSerialNo(recordNo, NewSerialNo);
    replaced = true;
  }
  return replaced;
}

// ---- Hardware inputs ----------------------------------------------------------------------------

void TSolvanta::LoadInputSpeed(uint32_t RecordNo, bool IsDefault, THardwareInput* Target) {
  LoadOne(RecordAccess(), FHardwareInputList.get(), kInputSpeed, RecordNo, IsDefault, Target);
}

void TSolvanta::SetInputSpeed(int32_t Index, uint8_t Value) {
  // Drops 0 and negative numbers before the cast to an unsigned record number.
  if (Index > 0) SetOne(RecordAccess(), FHardwareInputList.get(), kInputSpeed, static_cast<uint32_t>(Index), Value);
}

void TSolvanta::FillInputSpeeds() { FillAll(RecordAccess(), FHardwareInputList.get(), kInputSpeed); }

void TSolvanta::FillHardwareInputGroup() {
  if (!FHardwareInputList) return;
  FillInputSpeeds();
  if (FSolvanta_SystemOptions && FSolvanta_SystemOptions->ZoneOptions1()->ATZ()) {
    const int count = FHardwareInputList->Count();
    // Request-to-exit mode gives the upper half of the list to ATZ inputs. With 16 items, 16 / 2 =
    // 8, so indexes 8 to 15 are marked and 0 to 7 stay ordinary inputs.
    for (int i = count / 2; i < count; ++i)
      if (THardwareInput* input = FHardwareInputList->GetItem(i)) {
        input->SetInputATZ(true);
        input->SetUsed(true);
      }
  }
  // Comes last so that neither the speed loads nor the ATZ marking counts as an edit.
  FHardwareInputList->ResetChanged();
}

void TSolvanta::SetHardwareInputList(THardwareInputList* Value) {
  if (!Value || !FHardwareInputList) return;
  const auto size = static_cast<uint32_t>(FHardwareInputList->Count());
  for (int i = 0; i < Value->Count(); ++i) {
    const THardwareInput* input = Value->GetItem(i);
    // The upper bound is the size of the panel's own list, not of Value: with 16 inputs, number 17
    // is skipped. Unchanged inputs cause no write.
    if (!input || input->InputNO() == 0 || input->InputNO() > size || !input->Changed()) continue;
    if (!input->Used()) {
      // An input no longer in use is not just skipped: its speed goes back to 0 and its name and
      // ATZ flag are cleared.
      LoadHardwareInputDefault(input->InputNO());
      continue;
    }
    SetInputSpeed(static_cast<int32_t>(input->InputNO()), input->InputSpeed());
    if (i < FHardwareInputList->Count())
      if (THardwareInput* own = FHardwareInputList->GetItem(i); own && own != input) {
        own->SetInputName(input->InputName());
        own->SetInputATZ(input->InputATZ());
      }
  }
}

void TSolvanta::SetHardwareInput(THardwareInput* Value) {
  if (!Value || !FHardwareInputList) return;
  const uint32_t inputNo = Value->InputNO();
  THardwareInput* own = RecordItem<THardwareInput>(FHardwareInputList.get(), inputNo);
  if (!own) return;
  // Written without a changed test, unlike in SetHardwareInputList, which is what lets
  // LoadHardwareInputDefault pass a fresh object.
  SetInputSpeed(static_cast<int32_t>(inputNo), Value->InputSpeed());
  // Name and ATZ flag are copied between items only and written to no record here; when the caller
  // passes the panel's own item there is nothing to copy.
  if (own != Value) {
    own->SetInputName(Value->InputName());
    own->SetInputATZ(Value->InputATZ());
  }
}

// The defaults are fixed values set here, not read from a default record as GetZoneDefault does
// for zones.
void TSolvanta::GetHardwareInputDefault(uint32_t HardwareInputNo, TSolvanta_HardwareInput* DefaultHardwareInput) {
  if (!DefaultHardwareInput) return;
  DefaultHardwareInput->SetInputNO(HardwareInputNo);
  DefaultHardwareInput->SetUsed(false);
  DefaultHardwareInput->SetInputName("");
  DefaultHardwareInput->SetInputSpeed(0);
  DefaultHardwareInput->SetInputATZ(false);
  DefaultHardwareInput->SetModuleSerial(u"");
  DefaultHardwareInput->RefObject = nullptr;
}

void TSolvanta::LoadHardwareInputDefault(uint32_t HardwareInputNo) {
  TSolvanta_HardwareInput input;
  GetHardwareInputDefault(HardwareInputNo, &input);
  // The temporary carries the number set above, by which SetHardwareInput finds the panel's item;
  // an unknown number has no effect.
  SetHardwareInput(&input);
}

}  // namespace panel
