// The doors of the Solvanta panel: record type 5, door n = record n = list item n - 1. The
// fields are the table of solvanta_door_table.h; the panel's named operations run them through
// the record-access pattern. Also the whole-door operations: defaults, the door and door-list
// writers, the label writer, the door-group defaults and the door lookup.
#include <optional>

#include "panel/families/solvanta/list_prefetch.h"
#include "panel/families/solvanta/solvanta_door_table.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_pgm_options.h"
#include "panel/items/door_groups.h"
#include "panel/options/record_items.h"

namespace panel {

namespace solvanta_doors {

namespace {

// Packs a field's place in the store, its accessors and the two static functions of Codec into one
// plain record. V and Codec are named by the caller instead of deduced, which lets the captureless
// lambdas of the table convert to the function-pointer parameters. Length is that of the whole
// group; where the field lies inside it is known to the codec alone.
template <class V, class Codec>
TRecordField<SolvantaDoor, V> Field(uint32_t Type, uint32_t Group, uint32_t Length, bool Shared, V (*Get)(const SolvantaDoor&),
                            void (*Set)(SolvantaDoor&, const V&)) {
  return {Type, Group, Length, Shared, Get, Set, &Codec::Decode, &Codec::Encode};
}

// A field with the same group and codec in both records; its group is read before a write.
template <class V, class Codec>
TDoorField<V> Both(uint32_t Group, uint32_t Length, V (*Get)(const SolvantaDoor&), void (*Set)(SolvantaDoor&, const V&),
                   bool KeptWhenMissing = false) {
  // The two descriptions differ in the record type alone, so a layout change made in one table
  // line reaches doors and virtual doors together. Fields whose group, codec or sharing differs
  // between the records are spelled out by hand in the table. FromStoreOrDefault keeps its false
  // for whatever is made here.
  return {Field<V, Codec>(kDoorRecordType, Group, Length, true, Get, Set),
          Field<V, Codec>(kVirtualDoorRecordType, Group, Length, true, Get, Set), KeptWhenMissing};
}

// Bits count from the lowest: with b = 0x12, n = 1 and n = 4 give true and the other positions
// false. BitIf is the way back, one bit at a time, and its results are joined with "or" into a
// byte.
bool Bit(uint8_t b, unsigned n) { return (b >> n & 1u) != 0; }
uint8_t BitIf(bool on, unsigned n) { return static_cast<uint8_t>(on ? 1u << n : 0u); }

}  // namespace

// ---- The option bytes ----------------------------------------------------------------------------

uint8_t DoorAccessOptions2Byte(const TSolvanta_DoorAccessOptions2& O) {
  // A two-valued choice takes one bit, set for the value named here, so da_Silent and
  // daf_AlarmRestore go out as 0. Bit 7 belongs to no property and is written as 0. Example:
  // pre-alarm on, forced-open alarm on and audible set bits 0, 4 and 5, which is 0x31.
  return static_cast<uint8_t>(BitIf(O.LeftOpenPreAlarm(), 0) | BitIf(O.LeftOpenAlarm(), 1) |
                              BitIf(O.LeftOpenAlarmType() == TDoorAlarmType::da_Audible, 2) |
                              BitIf(O.LeftOpenRestore() == TDoorAlarmFollowType::daf_BeepTimer, 3) |
                              BitIf(O.ForcedOpenAlarm(), 4) |
                              BitIf(O.ForcedOpenAlarmType() == TDoorAlarmType::da_Audible, 5) |
                              BitIf(O.ForcedOpenRestore() == TDoorAlarmFollowType::daf_BeepTimer, 6));
}

// Takes the bits at the positions DoorAccessOptions2Byte gives them; the two must be changed
// together. Each property is set whether its bit is 0 or 1, so a byte of 0 brings the object back
// to alarms off, silent and daf_AlarmRestore. SetDoorDefault relies on that.
void TakeDoorAccessOptions2Byte(TSolvanta_DoorAccessOptions2& O, uint8_t b) {
  O.SetLeftOpenPreAlarm(Bit(b, 0));
  O.SetLeftOpenAlarm(Bit(b, 1));
  O.SetLeftOpenAlarmType(Bit(b, 2) ? TDoorAlarmType::da_Audible : TDoorAlarmType::da_Silent);
  O.SetLeftOpenRestore(Bit(b, 3) ? TDoorAlarmFollowType::daf_BeepTimer : TDoorAlarmFollowType::daf_AlarmRestore);
  O.SetForcedOpenAlarm(Bit(b, 4));
  O.SetForcedOpenAlarmType(Bit(b, 5) ? TDoorAlarmType::da_Audible : TDoorAlarmType::da_Silent);
  O.SetForcedOpenRestore(Bit(b, 6) ? TDoorAlarmFollowType::daf_BeepTimer : TDoorAlarmFollowType::daf_AlarmRestore);
}

uint8_t DoorAccessOptions3Byte(const TSolvanta_DoorAccessOptions3& O) {
  // All eight bits are taken, so a further option needs another byte. Example: visual and audible
  // feedback, unlock on REX and unlock on fire alarm give 1 + 16 + 128 = 145, or 0x91.
  return static_cast<uint8_t>(BitIf(O.FeedbackType() == TFeedBackMode::fm_VisualAndAudible, 0) |
                              BitIf(O.ShowsAccessGranted(), 1) | BitIf(O.DisplaysPartitionStatus(), 2) |
                              BitIf(O.SoundsPartitionStatus(), 3) | BitIf(O.UnlockDoorOnREX(), 4) |
                              BitIf(O.CardActivatesUnlockSchedule(), 5) | BitIf(O.DoorRelocksOn(), 6) |
                              BitIf(O.UnlockDoorOnFireAlarm(), 7));
}

// Bit 0 is a choice of mode, not a switch: clear, it gives fm_Visual, so a byte of 0 still names a
// feedback. The other seven bits are plain on and off.
void TakeDoorAccessOptions3Byte(TSolvanta_DoorAccessOptions3& O, uint8_t b) {
  O.SetFeedbackType(Bit(b, 0) ? TFeedBackMode::fm_VisualAndAudible : TFeedBackMode::fm_Visual);
  O.SetShowsAccessGranted(Bit(b, 1));
  O.SetDisplaysPartitionStatus(Bit(b, 2));
  O.SetSoundsPartitionStatus(Bit(b, 3));
  O.SetUnlockDoorOnREX(Bit(b, 4));
  O.SetCardActivatesUnlockSchedule(Bit(b, 5));
  O.SetDoorRelocksOn(Bit(b, 6));
  O.SetUnlockDoorOnFireAlarm(Bit(b, 7));
}

namespace {

// Bits 0-1 of group 1 byte 3: none = card only, bit 1 = PIN only, bit 0 = card and PIN, both =
// card or PIN.
uint8_t CardPinBits(TCardPINOption_V3_00 Option) {
  // The stored pairs do not follow a counting order that a cast could rely on, hence a case for
  // each option. Card only leaves the switch and shares the final return with a value outside the
  // enumeration: both go out as 0.
  switch (Option) {
    case TCardPINOption_V3_00::cpo_PINOnly: return 0x02;
    case TCardPINOption_V3_00::cpo_CardAndPIN: return 0x01;
    case TCardPINOption_V3_00::cpo_CardOrPIN: return 0x03;
    case TCardPINOption_V3_00::cpo_CardOnly: break;
  }
  return 0;
}

TCardPINOption_V3_00 CardPinOf(uint8_t b) {
  // The mask drops the upper six bits, which hold the other options of the same byte: 0x87 becomes
  // 0x03, card or PIN. With two bits left, the four outcomes are covered and each byte decodes to
  // an option.
  switch (b & 0x03) {
    case 0x02: return TCardPINOption_V3_00::cpo_PINOnly;
    case 0x01: return TCardPINOption_V3_00::cpo_CardAndPIN;
    case 0x03: return TCardPINOption_V3_00::cpo_CardOrPIN;
    default: return TCardPINOption_V3_00::cpo_CardOnly;
  }
}

}  // namespace

uint8_t DoorAccessOptions4Byte(const TSolvanta_DoorAccessOptions4& O) {
  // CardPinBits returns its two bits already in place, so the single options start at bit 2. Bit 6
  // has no property and goes out as 0. Example: card or PIN (0x03) with hard anti-passback (0x20)
  // is stored as 0x23.
  return static_cast<uint8_t>(CardPinBits(O.CardPinOption()) | BitIf(O.SAS(), 2) | BitIf(O.CommonArea(), 3) |
                              BitIf(O.SoftAntiPassback(), 4) | BitIf(O.HardAntiPassback(), 5) |
                              BitIf(O.LocateFeedback() == TFeedBackMode::fm_VisualAndAudible, 7));
}

// The byte goes whole to CardPinOf, which masks it. Example: 0x85 gives card and PIN from bit 0,
// SAS from bit 2 and visual and audible locate feedback from bit 7. A stored bit 6 is not taken
// into the object, so it is 0 the next time the byte is made from it.
void TakeDoorAccessOptions4Byte(TSolvanta_DoorAccessOptions4& O, uint8_t b) {
  O.SetCardPinOption(CardPinOf(b));
  O.SetSAS(Bit(b, 2));
  O.SetCommonArea(Bit(b, 3));
  O.SetSoftAntiPassback(Bit(b, 4));
  O.SetHardAntiPassback(Bit(b, 5));
  O.SetLocateFeedback(Bit(b, 7) ? TFeedBackMode::fm_VisualAndAudible : TFeedBackMode::fm_Visual);
}

// Two options use the byte, so its value lies between 0 and 3. Because the field replaces its
// whole byte on a write, bits 2 to 7 of that byte end as 0.
uint8_t DoorAccessOptions5Byte(const TSolvanta_DoorAccessOptions5& O) {
  return static_cast<uint8_t>(BitIf(O.ReOpenOnREX(), 0) | BitIf(O.UnlockOnShabbath(), 1));
}

void TakeDoorAccessOptions5Byte(TSolvanta_DoorAccessOptions5& O, uint8_t b) {
  O.SetReOpenOnREX(Bit(b, 0));
  O.SetUnlockOnShabbath(Bit(b, 1));
}

// Here the byte is a group of its own (group 12), unlike options 2 to 5, which share group 1 with
// the access modes. Example: the code lockout enabled together with the lockout on code reject
// gives 1 + 4 = 0x05.
uint8_t LockoutOptionsByte(const TSolvanta_DoorLockoutOptions& O) {
  return static_cast<uint8_t>(BitIf(O.EnableLockoutCode(), 0) | BitIf(O.EnableLockoutCard(), 1) |
                              BitIf(O.CodeRejectLockout(), 2) | BitIf(O.CardRejectLockout(), 3) |
                              BitIf(O.AccessDisableLockout(), 4) | BitIf(O.UnassignedDoorLockout(), 5) |
                              BitIf(O.OutOfScheduleDoorLockout(), 6) | BitIf(O.PartitionRefuseDoorLockout(), 7));
}

// Keeps the bit order of LockoutOptionsByte. A byte of 0 turns all eight options off, which is how
// SetDoorDefault clears them.
void TakeLockoutOptionsByte(TSolvanta_DoorLockoutOptions& O, uint8_t b) {
  O.SetEnableLockoutCode(Bit(b, 0));
  O.SetEnableLockoutCard(Bit(b, 1));
  O.SetCodeRejectLockout(Bit(b, 2));
  O.SetCardRejectLockout(Bit(b, 3));
  O.SetAccessDisableLockout(Bit(b, 4));
  O.SetUnassignedDoorLockout(Bit(b, 5));
  O.SetOutOfScheduleDoorLockout(Bit(b, 6));
  O.SetPartitionRefuseDoorLockout(Bit(b, 7));
}

// The byte is group 13 of the record. Example: the two end-of-line options, door and REX, set bits
// 5 and 6 and give 32 + 64 = 0x60.
uint8_t HardwareOptionsByte(const TSolvanta_DoorHardwareOptions& O) {
  return static_cast<uint8_t>(BitIf(O.ACSupervision(), 0) | BitIf(O.BatteryChargingCurrent(), 1) |
                              BitIf(O.RelayActivationEnergySave(), 2) | BitIf(O.RelayStandbyEnergySave(), 3) |
                              BitIf(O.BATSupervision(), 4) | BitIf(O.EOLOnDoor(), 5) | BitIf(O.EOLOnRex(), 6) |
                              BitIf(O.TamperRecognition(), 7));
}

// The inverse of HardwareOptionsByte: a bit moved in one has to move in the other, or records
// already stored would be read with the options exchanged.
void TakeHardwareOptionsByte(TSolvanta_DoorHardwareOptions& O, uint8_t b) {
  O.SetACSupervision(Bit(b, 0));
  O.SetBatteryChargingCurrent(Bit(b, 1));
  O.SetRelayActivationEnergySave(Bit(b, 2));
  O.SetRelayStandbyEnergySave(Bit(b, 3));
  O.SetBATSupervision(Bit(b, 4));
  O.SetEOLOnDoor(Bit(b, 5));
  O.SetEOLOnRex(Bit(b, 6));
  O.SetTamperRecognition(Bit(b, 7));
}

// ---- The table -------------------------------------------------------------------------------------

#define HRVS_DOOR_GET_(V, Expr) [](const SolvantaDoor& D) -> V { return Expr; }
// These wrappers make captureless lambdas, the form that turns into the plain function pointers of
// TRecordField. The expression may use D and the statement D and Value, by just those names. A
// comma outside round parentheses would split the macro argument, which matters for template
// arguments written there.
#define HRVS_DOOR_SET_(V, Stmt) [](SolvantaDoor& D, const V& Value) { Stmt; }
// A number of the door in byte Offset of Group.
#define HRVS_DOOR_NUMBER_(Name, Group, Length, Offset)                                                    \
  const TDoorField<uint32_t> kF_##Name = Both<uint32_t, TLowByteCodec<uint32_t, Offset>>(                 \
      Group, Length, HRVS_DOOR_GET_(uint32_t, D.Name()), HRVS_DOOR_SET_(uint32_t, D.Set##Name(Value)));
// An option byte: the door's option object as its byte, set bit by bit through its setters.
#define HRVS_DOOR_OPTION_(Name, Group, Length, Offset)                                                    \
  const TDoorField<uint8_t> kF_##Name = Both<uint8_t, TLowByteCodec<uint8_t, Offset>>(                    \
      Group, Length, HRVS_DOOR_GET_(uint8_t, Name##Byte(D.Name())),                                       \
      HRVS_DOOR_SET_(uint8_t, Take##Name##Byte(D.Name(), Value)), true);
// A field of one of the door output's two events.
#define HRVS_DOOR_EVENT_(Name, V, Group, Offset, Event, Prop)                                             \
  const TDoorField<V> kF_##Name = Both<V, TLowByteCodec<V, Offset>>(                                      \
      Group, 4, HRVS_DOOR_GET_(V, D.DoorPGM().Event().Prop()), HRVS_DOOR_SET_(V, D.DoorPGM().Event().Set##Prop(Value)));

// Group 0 is five bytes: the module serial in bytes 0 to 3 and the input number in byte 4. The
// group is read before a write so that setting the input leaves the serial in place, and the other
// way round. The codec keeps the low 8 bits: 300 would be stored as 44.
const TDoorField<uint32_t> kF_DoorInputNo = Both<uint32_t, TLowByteCodec<uint32_t, 4>>(
    0, 5, HRVS_DOOR_GET_(uint32_t, D.DoorInputNo()), HRVS_DOOR_SET_(uint32_t, D.SetDoorInputNo(Value)));
// Group 65539 of the door record, written fresh; group 65538 of the virtual door's.
const TDoorField<uint32_t> kF_ModuleDoorNo{
    Field<uint32_t, TLowByteCodec<uint32_t, 0>>(kDoorRecordType, 65539, 1, false,
                                                HRVS_DOOR_GET_(uint32_t, D.ModuleDoorNo()),
                                                HRVS_DOOR_SET_(uint32_t, D.SetModuleDoorNo(Value))),
    Field<uint32_t, TLowByteCodec<uint32_t, 0>>(kVirtualDoorRecordType, 65538, 1, true,
                                                HRVS_DOOR_GET_(uint32_t, D.ModuleDoorNo()),
                                                HRVS_DOOR_SET_(uint32_t, D.SetModuleDoorNo(Value)))};
// Modes above 4 are not in the byte: a load leaves them.
const TDoorField<TAccessModes> kF_AccessModes = Both<TAccessModes, TAccessModesCodec>(
    1, 5, HRVS_DOOR_GET_(TAccessModes, D.AccessModes()),
    HRVS_DOOR_SET_(TAccessModes, D.SetAccessModes(TAccessModes::FromBits(
                                     static_cast<uint8_t>((D.AccessModes().Bits & 0xE0) | (Value.Bits & 0x1F))))),
    true);
// Options 2 to 5 lie in bytes 1 to 4 of group 1, behind the access modes in byte 0. The macro
// pastes its first argument into four names (the table entry, the door's accessor, the byte maker
// and the byte taker), so a new option needs all of them under one name. These fields keep the
// property when a virtual door's group is missing.
HRVS_DOOR_OPTION_(DoorAccessOptions2, 1, 5, 1)
HRVS_DOOR_OPTION_(DoorAccessOptions3, 1, 5, 2)
HRVS_DOOR_OPTION_(DoorAccessOptions4, 1, 5, 3)
HRVS_DOOR_OPTION_(DoorAccessOptions5, 1, 5, 4)
HRVS_DOOR_OPTION_(LockoutOptions, 12, 1, 0)
HRVS_DOOR_OPTION_(HardwareOptions, 13, 1, 0)
// Two bytes each, high first, in the door record; one byte each in the virtual door's.
const TDoorField<uint32_t> kF_InternalSectorNo{
    Field<uint32_t, TBigEndianWordCodec<0>>(kDoorRecordType, 2, 4, true, HRVS_DOOR_GET_(uint32_t, D.InternalSectorNo()),
                                            HRVS_DOOR_SET_(uint32_t, D.SetInternalSectorNo(Value))),
    Field<uint32_t, TLowByteCodec<uint32_t, 0>>(kVirtualDoorRecordType, 2, 4, true,
                                                HRVS_DOOR_GET_(uint32_t, D.InternalSectorNo()),
                                                HRVS_DOOR_SET_(uint32_t, D.SetInternalSectorNo(Value)))};
// Shares the four bytes of group 2 with the internal sector: bytes 2 and 3 in the door record,
// byte 1 in the virtual door's. Sector 300 is stored there as 0x01, 0x2C and in the virtual-door
// record as its low byte 44. The two writes stay apart only because the group is read first.
const TDoorField<uint32_t> kF_ExternalSectorNo{
    Field<uint32_t, TBigEndianWordCodec<2>>(kDoorRecordType, 2, 4, true, HRVS_DOOR_GET_(uint32_t, D.ExternalSectorNo()),
                                            HRVS_DOOR_SET_(uint32_t, D.SetExternalSectorNo(Value))),
    Field<uint32_t, TLowByteCodec<uint32_t, 1>>(kVirtualDoorRecordType, 2, 4, true,
                                                HRVS_DOOR_GET_(uint32_t, D.ExternalSectorNo()),
                                                HRVS_DOOR_SET_(uint32_t, D.SetExternalSectorNo(Value)))};
// Written fresh; the door load takes the stored or else the default record.
const TDoorField<TSolvantaPartitionOptions> kF_AreaAssignment{
    Field<TSolvantaPartitionOptions, TAreaFlagsCodec>(kDoorRecordType, 3, 4, false,
                                                      HRVS_DOOR_GET_(TSolvantaPartitionOptions, D.AreaAssignment()),
                                                      HRVS_DOOR_SET_(TSolvantaPartitionOptions, D.SetAreaAssignment(Value))),
    Field<TSolvantaPartitionOptions, TAreaFlagsCodec>(kVirtualDoorRecordType, 3, 4, false,
                                                      HRVS_DOOR_GET_(TSolvantaPartitionOptions, D.AreaAssignment()),
                                                      HRVS_DOOR_SET_(TSolvantaPartitionOptions, D.SetAreaAssignment(Value))),
    true, true};
// The stored byte is one less than the number: schedule group 5 goes out as 4 and comes back as 5.
// A group of zeros therefore reads as 1, not 0, unlike the plain numbers below.
const TDoorField<uint32_t> kF_UnlockScheduleGroup = Both<uint32_t, TScheduleGroupCodec>(
    4, 1, HRVS_DOOR_GET_(uint32_t, D.UnlockScheduleGroup()), HRVS_DOOR_SET_(uint32_t, D.SetUnlockScheduleGroup(Value)));
// Numbers with the same group number are neighbours in it, one byte each by their offset, and each
// takes values from 0 to 255. Since each entry reads the group first, any one can be set alone;
// SetDoor writes neighbours in one go through WriteSharedGroup, which needs them to keep one value
// type.
HRVS_DOOR_NUMBER_(DoorUnlockPeriod, 5, 2, 0)
HRVS_DOOR_NUMBER_(DoorUnlockPeriodExtension, 5, 2, 1)
HRVS_DOOR_NUMBER_(DoorLeftOpenInterval, 6, 2, 0)
HRVS_DOOR_NUMBER_(DoorLeftOpenPreAlarmTimer, 6, 2, 1)
HRVS_DOOR_NUMBER_(BeepTimerDoorLeftOpenAlarm, 7, 2, 0)
HRVS_DOOR_NUMBER_(BeepTimerDoorForcedAlarm, 7, 2, 1)
HRVS_DOOR_NUMBER_(REXUnlockPeriod, 8, 1, 0)
HRVS_DOOR_NUMBER_(StayLockDelay, 9, 1, 0)
HRVS_DOOR_NUMBER_(AntiPassbackTimer, 10, 1, 0)
HRVS_DOOR_NUMBER_(CodeLockCounter, 11, 2, 0)
HRVS_DOOR_NUMBER_(CodeLockTimer, 11, 2, 1)
HRVS_DOOR_NUMBER_(ACFailDelay, 14, 2, 0)
HRVS_DOOR_NUMBER_(ACRestoreDelay, 14, 2, 1)
HRVS_DOOR_NUMBER_(ActivationVoltage, 15, 3, 0)
HRVS_DOOR_NUMBER_(StandbyVoltage, 15, 3, 1)
HRVS_DOOR_NUMBER_(EnergySavingTime, 15, 3, 2)
HRVS_DOOR_NUMBER_(UnlockDelayOnFireAlarm, 40, 1, 0)
HRVS_DOOR_EVENT_(PGMActivationEventVal, uint8_t, 16, 0, PGM_EventActivation, EventVal)
HRVS_DOOR_EVENT_(PGMActivationFeatureVal, int32_t, 16, 1, PGM_EventActivation, EventFeatureVal)
HRVS_DOOR_EVENT_(PGMActivationRangeStart, uint16_t, 16, 2, PGM_EventActivation, EventRangeStart)
HRVS_DOOR_EVENT_(PGMActivationRangeEnd, uint16_t, 16, 3, PGM_EventActivation, EventRangeEnd)
HRVS_DOOR_EVENT_(PGMDeactivationEventVal, uint8_t, 17, 0, PGM_EventDeActivation, EventVal)
HRVS_DOOR_EVENT_(PGMDeactivationFeatureVal, int32_t, 17, 1, PGM_EventDeActivation, EventFeatureVal)
HRVS_DOOR_EVENT_(PGMDeactivationRangeStart, uint16_t, 17, 2, PGM_EventDeActivation, EventRangeStart)
HRVS_DOOR_EVENT_(PGMDeactivationRangeEnd, uint16_t, 17, 3, PGM_EventDeActivation, EventRangeEnd)
// The byte is stored whole (bits 6 and 7 as given); the door output takes bits 0 to 5.
const TDoorField<uint8_t> kF_PGMOptions = Both<uint8_t, TLowByteCodec<uint8_t, 0>>(
    18, 1, HRVS_DOOR_GET_(uint8_t, SolvantaPGMOptionsByte(D.DoorPGM())),
    HRVS_DOOR_SET_(uint8_t, TakeSolvantaPGMOptionsByte(D.DoorPGM(), Value)), true);
// The timer's unit is not in this byte but in the option byte of group 18, so the two have to be
// read together to tell a duration.
const TDoorField<uint8_t> kF_PGMTimer = Both<uint8_t, TLowByteCodec<uint8_t, 0>>(
    19, 1, HRVS_DOOR_GET_(uint8_t, D.DoorPGM().PGM_Timer()), HRVS_DOOR_SET_(uint8_t, D.DoorPGM().SetPGM_Timer(Value)));

// Makes the ten fields of one reader. The group arguments come in the order ID, LEDs, piezo,
// location, converter, while the fields below use them in a different order, so take care when
// adding one. Red, green and blue are bytes 0 to 2 of the LED group; frequency and volume are
// bytes 0 and 1 of the piezo group. Only the location is kept when a virtual door's group is
// missing.
#define HRVS_DOOR_READER_(n, IdGroup, LedGroup, PiezoGroup, LocationGroup, ConverterGroup)                      \
  const TDoorField<std::string> kF_Reader##n##ID = Both<std::string, TSerialCodec>(                              \
      IdGroup, 4, HRVS_DOOR_GET_(std::string, D.Reader##n##ID()), HRVS_DOOR_SET_(std::string, D.SetReader##n##ID(Value))); \
  const TDoorField<TReaderLocation> kF_Reader##n##Location = Both<TReaderLocation, TReaderLocationCodec>(         \
      LocationGroup, 1, HRVS_DOOR_GET_(TReaderLocation, D.Reader##n##Location()),                                \
      HRVS_DOOR_SET_(TReaderLocation, D.SetReader##n##Location(Value)), true);                                   \
  const TDoorField<TLedIntensity> kF_Reader##n##RedLEDIntensity = Both<TLedIntensity, TLedCodec<0>>(             \
      LedGroup, 3, HRVS_DOOR_GET_(TLedIntensity, D.Reader##n##RedLEDIntensity()),                                \
      HRVS_DOOR_SET_(TLedIntensity, D.SetReader##n##RedLEDIntensity(Value)));                                    \
  const TDoorField<TLedIntensity> kF_Reader##n##GreenLEDIntensity = Both<TLedIntensity, TLedCodec<1>>(           \
      LedGroup, 3, HRVS_DOOR_GET_(TLedIntensity, D.Reader##n##GreenLEDIntensity()),                              \
      HRVS_DOOR_SET_(TLedIntensity, D.SetReader##n##GreenLEDIntensity(Value)));                                  \
  const TDoorField<TLedIntensity> kF_Reader##n##BlueLEDIntensity = Both<TLedIntensity, TLedCodec<2>>(            \
      LedGroup, 3, HRVS_DOOR_GET_(TLedIntensity, D.Reader##n##BlueLEDIntensity()),                               \
      HRVS_DOOR_SET_(TLedIntensity, D.SetReader##n##BlueLEDIntensity(Value)));                                   \
  const TDoorField<uint32_t> kF_Reader##n##PiezoFrequency = Both<uint32_t, TLowByteCodec<uint32_t, 0>>(          \
      PiezoGroup, 2, HRVS_DOOR_GET_(uint32_t, D.Reader##n##PiezoFrequency()),                                    \
      HRVS_DOOR_SET_(uint32_t, D.SetReader##n##PiezoFrequency(Value)));                                          \
  const TDoorField<uint32_t> kF_Reader##n##PiezoVolume = Both<uint32_t, TLowByteCodec<uint32_t, 1>>(             \
      PiezoGroup, 2, HRVS_DOOR_GET_(uint32_t, D.Reader##n##PiezoVolume()),                                       \
      HRVS_DOOR_SET_(uint32_t, D.SetReader##n##PiezoVolume(Value)));                                             \
  const TDoorField<uint32_t> kF_Reader##n##ConverterInput = Both<uint32_t, TLowByteCodec<uint32_t, 0>>(          \
      ConverterGroup, 1, HRVS_DOOR_GET_(uint32_t, D.Reader##n##ConverterInput()),                                \
      HRVS_DOOR_SET_(uint32_t, D.SetReader##n##ConverterInput(Value)));
// For reader n the groups are 19 + n (ID), 22 + 2n (LEDs), 23 + 2n (piezo), 35 + n (location) and
// 40 + n (converter). Reader 3, for one, has 22, 28, 29, 38 and 43. The converters start at 41
// because group 40 holds the unlock delay on fire alarm.
HRVS_DOOR_READER_(1, 20, 24, 25, 36, 41)
HRVS_DOOR_READER_(2, 21, 26, 27, 37, 42)
HRVS_DOOR_READER_(3, 22, 28, 29, 38, 43)
HRVS_DOOR_READER_(4, 23, 30, 31, 39, 44)

const TDoorField<std::string> kF_SerialNo = Both<std::string, TSerialCodec>(
    0, 5, HRVS_DOOR_GET_(std::string, D.DoorSerialNo()), HRVS_DOOR_SET_(std::string, D.SetDoorSerialNo(Value)));
// Written fresh as its 38-character text.
const TDoorField<platform::Guid> kF_ModuleGuid{
    Field<platform::Guid, TGuidTextCodec>(kDoorRecordType, kDoorGuidGroup, kDoorGuidLength, false,
                                          HRVS_DOOR_GET_(platform::Guid, D.ModuleGuid()),
                                          HRVS_DOOR_SET_(platform::Guid, D.SetModuleGuid(Value))),
    Field<platform::Guid, TGuidTextCodec>(kVirtualDoorRecordType, kDoorGuidGroup, kDoorGuidLength, false,
                                          HRVS_DOOR_GET_(platform::Guid, D.ModuleGuid()),
                                          HRVS_DOOR_SET_(platform::Guid, D.SetModuleGuid(Value)))};
// Used is bit 0 and active bit 1 of the same byte, so both are marked as shared: writing one
// without reading the group first would clear the other.
const TRecordField<SolvantaDoor, bool> kDoorUsed = Field<bool, TBitCodec<0, 0>>(
    kDoorRecordType, kDoorFlagsGroup, 1, true, HRVS_DOOR_GET_(bool, D.Used()), HRVS_DOOR_SET_(bool, D.SetUsed(Value)));
const TRecordField<SolvantaDoor, bool> kDoorActive = Field<bool, TBitCodec<0, 1>>(
    kDoorRecordType, kDoorFlagsGroup, 1, true, HRVS_DOOR_GET_(bool, D.Active()), HRVS_DOOR_SET_(bool, D.SetActive(Value)));
// The text fills its group, so there is nothing to preserve and the group is written without a
// read. The codec pads with blanks and a load keeps trailing blanks, so a short location comes
// back from the store at its padded length.
const TRecordField<SolvantaDoor, std::string> kDoorLocation = Field<std::string, TStoredTextCodec>(
    kDoorRecordType, kDoorLocationGroup, kDoorLocationLength, false, HRVS_DOOR_GET_(std::string, D.Location()),
    HRVS_DOOR_SET_(std::string, D.SetLocation(Value)));

#undef HRVS_DOOR_READER_
#undef HRVS_DOOR_EVENT_
#undef HRVS_DOOR_OPTION_
#undef HRVS_DOOR_NUMBER_
#undef HRVS_DOOR_SET_
#undef HRVS_DOOR_GET_

}  // namespace solvanta_doors

using namespace solvanta_doors;

namespace {

// Load one of the door family: item Index, record DoorNo (= Index + 1).
template <class V>
void LoadDoorField(TSolvanta& Panel, TDoorList* List, const TDoorField<V>& F, uint32_t Index, bool IsDefault,
                   SolvantaDoor* Target) {
  // The range check comes before the addition below: an index of 0xFFFFFFFF would otherwise wrap
  // to record 0. A missing list or an index past its end loads nothing.
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return;
  const uint32_t recordNo = Index + 1;
  // Nearly all fields take the common path, where IsDefault chooses which record is read. The area
  // flags go on below, where the record is looked up the same way in both cases and IsDefault only
  // chooses the door that receives the value.
  if (!F.FromStoreOrDefault) {
    LoadOne(Panel.RecordAccess(), List, F.InDoor, recordNo, IsDefault, Target);
    return;
  }
  SolvantaDoor* door = RecordItem<SolvantaDoor>(List, recordNo);
  if (!door) return;
  const TRecordField<SolvantaDoor, V>& field = F.InDoor;
  TDynArray da;
  // The stored record, else the default record; neither: the group is stored as zeros.
  if (!Panel.RetrieveRecordFoundInDatabase(field.RecordType, recordNo, field.GroupID, field.Length, da)) {
    // A load can write here: with neither a stored nor a default record, a zeroed group of the
    // field's length is put into the store, and the same zeros are then decoded for the door.
    da.assign(field.Length, 0);
    Panel.RecordAccess().Store(field.RecordType, recordNo, field.GroupID, da);
  }
  // A normal load sets the panel's own door. A default load sets Target alone and, when Target is
  // null, decodes nothing and leaves the panel's door as it was.
  if (!IsDefault)
    field.Set(*door, field.Decode(da));
  else if (Target)
    field.Set(*Target, field.Decode(da));
}

}  // namespace

// ---- The door family ---------------------------------------------------------------------------------

#define HRVS_SOLVANTA_DOOR_DEFINE_(Name, VName, Type)                                                      \
  void TSolvanta::LoadDoor##Name(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {                           \
    LoadDoorField(*this, FDoorList.get(), kF_##VName, Index, IsDefault, Target);                           \
  }                                                                                                        \
  void TSolvanta::SetDoor##Name(uint32_t RecordNo, Type Value) {                                           \
    SetOne(RecordAccess(), FDoorList.get(), kF_##VName.InDoor, RecordNo, Value);                           \
  }                                                                                                        \
  void TSolvanta::FillDoor##Name() {                                                                       \
    for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i)                  \
      LoadDoor##Name(i, false, nullptr);                                                                   \
  }
// Like the macro above, but the writer takes a whole option object. The door takes over the object
// first, then its byte goes through SetOne to the record. A null object or a number without a door
// ends the call before either is touched.
#define HRVS_SOLVANTA_DOOR_DEFINE_OPTION_(Name, VName, Class)                                              \
  void TSolvanta::LoadDoor##Name(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {                           \
    LoadDoorField(*this, FDoorList.get(), kF_##VName, Index, IsDefault, Target);                           \
  }                                                                                                        \
  void TSolvanta::SetDoor##Name(uint32_t RecordNo, const Class* Value) {                                   \
    SolvantaDoor* door = RecordItem<SolvantaDoor>(FDoorList.get(), RecordNo);                                              \
    if (!door || !Value) return;                                                                           \
    door->Set##VName(Value);                                                                               \
    SetOne(RecordAccess(), FDoorList.get(), kF_##VName.InDoor, RecordNo, VName##Byte(*Value));             \
  }                                                                                                        \
  void TSolvanta::FillDoor##Name() {                                                                       \
    for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i)                  \
      LoadDoor##Name(i, false, nullptr);                                                                   \
  }
// The reader IDs have the same name as a method suffix and as a table entry, so one argument
// serves for both. The writer takes its text by reference.
#define HRVS_SOLVANTA_DOOR_DEFINE_ID_(Name) HRVS_SOLVANTA_DOOR_DEFINE_(Name, Name, const std::string&)

// Each list macro applies the given macro to its fields, making the load, set and fill methods
// from the table entry kF_VName. Mind the two ways of counting: a load takes the list index from
// 0, a set takes the record number from 1, so LoadDoorInputNo(0, ...) and SetDoorInputNo(1, ...)
// concern the same door.
HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_DOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_DOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_DOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_DOOR_DEFINE_OPTION_)
HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_DOOR_DEFINE_ID_)

#undef HRVS_SOLVANTA_DOOR_DEFINE_ID_
#undef HRVS_SOLVANTA_DOOR_DEFINE_OPTION_
#undef HRVS_SOLVANTA_DOOR_DEFINE_

uint8_t TSolvanta::GetDoorPGMOptions(const TSolvanta_PGM* PGM) { return PGM ? SolvantaPGMOptionsByte(*PGM) : 0; }

// ---- Used, active, label, location, serial and module GUID -----------------------------------------

void TSolvanta::FillDoorUsed() { FillAll(RecordAccess(), FDoorList.get(), kDoorUsed); }

// Changes bit 0 of the flags byte and leaves the active bit beside it. LoadDoorActive also comes
// here, when it finds an active door whose used bit is clear.
void TSolvanta::SetDoorUsed(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FDoorList.get(), kDoorUsed, RecordNo, Value);
}

// Answers from the record, or from the default record when IsDefault is set, and not from the door
// object, whose own flag may differ until the list is filled. A number without a door and a group
// that cannot be read both give false.
bool TSolvanta::GetDoorUsed(uint32_t RecordNo, bool IsDefault) {
  if (!RecordItem<SolvantaDoor>(FDoorList.get(), RecordNo)) return false;
  TGroupRead da;
  if (!RecordAccess().Read(kDoorRecordType, RecordNo, kDoorFlagsGroup, 1, IsDefault, da)) return false;
  return kDoorUsed.Decode(da.Bytes);
}

void TSolvanta::LoadDoorActive(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {
  if (!FDoorList || Index >= static_cast<uint32_t>(FDoorList->Count())) return;
  // For a default load the caller's door takes the value, and its own DoorNo picks the record read
  // below. Target must therefore carry its number before the call; Index is then used for the
  // range check only. A null Target ends the call.
  SolvantaDoor* door = IsDefault ? Target : RecordItem<SolvantaDoor>(FDoorList.get(), Index + 1);
  if (!door) return;
  TGroupRead da;
  if (!RecordAccess().Read(kDoorRecordType, door->DoorNo(), kDoorFlagsGroup, 1, IsDefault, da)) return;
  // Both flags are taken before the setter runs: it may write the store.
  const bool active = TBitCodec<0, 1>::Decode(da.Bytes);
  // Example: a flags byte of 0x02 means active but not used. The door becomes active and the step
  // at the end sets bit 0 as well, which makes the byte 0x03. With 0x01 or 0x03 nothing is written
  // by that step.
  const bool used = TBitCodec<0, 0>::Decode(da.Bytes);
  door->SetActive(active);
  // An active door is a used one, in the object and in the record.
  if (active && !used) SetDoorUsed(door->DoorNo(), true);
}

// The flag's field is bit 1 alone. The rule that an active door is also a used one is applied by
// LoadDoorActive, so a caller that activates a door sets the used flag itself, as SetDoor does
// just before.
void TSolvanta::SetDoorActive(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FDoorList.get(), kDoorActive, RecordNo, Value);
}

void TSolvanta::FillDoorActive() {
  for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i)
    LoadDoorActive(i, false, nullptr);
}

void TSolvanta::LoadDoorLabel(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {
  SolvantaDoor* door = FDoorList ? RecordItem<SolvantaDoor>(FDoorList.get(), Index + 1) : nullptr;
  // The door is looked up by number before the index is tested, so the range check here still has
  // to catch an index beyond the list. Past this line the record number is known to belong to a
  // door of the list.
  if (!door || Index >= static_cast<uint32_t>(FDoorList->Count())) return;
  const uint32_t recordNo = Index + 1;
  const std::u16string* label =
      RecordAccess().ReadLabel(kDoorRecordType, recordNo, kDoorLabelGroup, kDoorLabelLength, IsDefault);
  // When no label can be read, the door keeps the one it has instead of being given an empty text.
  // A default label goes to Target and is dropped when that is null.
  if (!label) return;
  if (SolvantaDoor* into = IsDefault ? Target : door) into->SetDoorLabel(*label);
}

void TSolvanta::FillDoorLabel() {
  for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i)
    LoadDoorLabel(i, false, nullptr);
}

void TSolvanta::SetDoorLabel(uint32_t DoorNo, const std::string& Value) {
  SolvantaDoor* door = RecordItem<SolvantaDoor>(FDoorList.get(), DoorNo);
  if (!door) return;
  // The door holds its label as UTF-16 while callers pass a byte string, so the text is converted
  // before the comparison. An equal label returns early and the record is not composed again.
  const std::u16string label = LabelUtf16(Value);
  if (door->DoorLabel() == label) return;
  door->SetDoorLabel(label);
  // The record's bytes are made from the label just given to the door, not from the caller's text,
  // so both come from the same characters. The group has a fixed length of 32 bytes.
  RecordAccess().Compose(kDoorRecordType, DoorNo, kDoorLabelGroup, [&](TDynArray& DA) {
    TDataStreamManager::StringToDynArray(CutShortText(LabelBytes(label)), DA, kDoorLabelLength);
  });
}

void TSolvanta::LoadDoorLocation(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {
  LoadOne(RecordAccess(), FDoorList.get(), kDoorLocation, Index + 1, IsDefault, Target);
}

void TSolvanta::SetDoorLocation(uint32_t RecordNo, const std::string& Text) {
  SolvantaDoor* door = RecordItem<SolvantaDoor>(FDoorList.get(), RecordNo);
  // The comparison uses the text in the cut form that would be written, not as the caller passed
  // it. A long text given twice thus compares equal the second time, and the second call writes
  // nothing.
  if (!door || door->Location() == CutShortText(Text)) return;
  SetOne(RecordAccess(), FDoorList.get(), kDoorLocation, RecordNo, CutShortText(Text));
}

void TSolvanta::FillDoorLocation() { FillAll(RecordAccess(), FDoorList.get(), kDoorLocation); }

void TSolvanta::LoadDoorSerialNo(uint32_t Index, bool IsDefault, SolvantaDoor* Target) {
  LoadOne(RecordAccess(), FDoorList.get(), kF_SerialNo.InDoor, Index + 1, IsDefault, Target);
}

// The serial fills bytes 0 to 3 of group 0. Byte 4 holds the door's input number, so the entry is
// a shared one and the write keeps that byte.
void TSolvanta::SetDoorSerialNo(uint32_t RecordNo, const std::string& Value) {
  SetOne(RecordAccess(), FDoorList.get(), kF_SerialNo.InDoor, RecordNo, Value);
}

void TSolvanta::FillDoorSerialNo() { FillAll(RecordAccess(), FDoorList.get(), kF_SerialNo.InDoor); }

void TSolvanta::LoadDoorModuleGuid(uint32_t Index, platform::Guid& Guid) {
  // The result is cleared first, so a caller gets the null GUID when the door is missing or the
  // group cannot be read. In those cases the door object itself is left alone.
  Guid = platform::Guid{};
  SolvantaDoor* door = RecordItem<SolvantaDoor>(FDoorList.get(), Index + 1);
  if (!door || Index >= static_cast<uint32_t>(FDoorList->Count())) return;
  TGroupRead da;
  if (!RecordAccess().Read(kDoorRecordType, Index + 1, kDoorGuidGroup, kDoorGuidLength, false, da)) return;
  Guid = TGuidTextCodec::Decode(da.Bytes);
  // The door goes through the null GUID before it takes the stored one, so the second call meets a
  // door without a module even when it already held this GUID. Joining the two calls into one
  // would lose that step for a reload of an unchanged GUID.
  door->SetModuleGuid(platform::Guid{});
  door->SetModuleGuid(Guid);
}

void TSolvanta::SetDoorModuleGuid(uint32_t RecordNo, const platform::Guid& Guid) {
  SetOne(RecordAccess(), FDoorList.get(), kF_ModuleGuid.InDoor, RecordNo, Guid);
}

// The local GUID only receives the loader's result and is then dropped; the door has taken its
// value inside LoadDoorModuleGuid.
void TSolvanta::FillDoorModuleGuid() {
  for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i) {
    platform::Guid guid;
    LoadDoorModuleGuid(i, guid);
  }
}

// ---- The fill ----------------------------------------------------------------------------------------

void TSolvanta::FillDoorList() {
  // A door's fields are groups of its one record (door Index + 1): it is found once for all of
  // them, and its fields are read in the order of the field fills (FillDoorUsed to the reader
  // locations), each reading and writing its own record only. The door groups, a list of their
  // own, are filled between the flags and the other fields, as the field fills have them.
  // Each door waits on cold lines, its item's, its label's and serial's, and its record's in
  // the store: they are asked for ahead (a hint only), the item four doors on, the texts two on
  // (from the item's lines brought in), the record in stages.
  list_prefetch::TStoredRecords records(kDoorRecordType);
  // Runs Load for each list position in turn, with the position and the object there, which may be
  // null. The list pointer is tested in the loop condition, so a panel without a door list passes
  // straight through. Both passes below share the one record prefetcher.
  const auto eachDoor = [this, &records](const auto& Load) {
    for (uint32_t i = 0; FDoorList && i < static_cast<uint32_t>(FDoorList->Count()); ++i) {
      if (i + 4 < static_cast<uint32_t>(FDoorList->Count()))
        list_prefetch::Lines(FDoorList->netmsg::TPersistentObjectList::GetItem(static_cast<int>(i + 4)),
                             sizeof(SolvantaDoor));
      // The look-ahead distances fit together: pass 0 asks for the object of item 4, and pass 2
      // asks for the texts of item 4, whose pointers are read out of that object. Reading them at
      // the same distance as the object would wait on the very lines being fetched.
      if (i + 2 < static_cast<uint32_t>(FDoorList->Count()))
        if (const TPanelDoor* ahead =
                AsItem<TPanelDoor>(FDoorList->foundation::THalvionObjectList::GetItem(static_cast<int>(i + 2)))) {
          list_prefetch::Line(ahead->DoorLabel().data());
          list_prefetch::Line(ahead->DoorSerialNo().data());
        }
      list_prefetch::RecordStages(records, DSMan(), i + 1);
      const foundation::THalvionObject* door = FDoorList->GetItem(static_cast<int>(i));
      // The hold lives for one turn of the loop and covers the record of this door only. It is
      // released before the next door's begins, and the loads in between find their record through
      // it.
      const TDataStreamManager::TRecordHold hold(DSMan(), kDoorRecordType, i + 1);
      Load(i, door);
    }
  };
  // The used flag is loaded before the active one, which may in turn set it. This short pass
  // covers all doors before any door group is filled, so the groups meet doors whose flags are
  // settled.
  eachDoor([this](uint32_t I, const foundation::THalvionObject* Door) {
    if (Door) LoadOne(RecordAccess(), FDoorList.get(), kDoorUsed, Door->No, false, static_cast<SolvantaDoor*>(nullptr));
    LoadDoorActive(I, false, nullptr);
  });
  FillDoorGroups();
  // The second pass loads the remaining fields. The input number, the module GUID and the module
  // door number are called by name because the GUID loader has its own signature and sits between
  // the two numbers; the lists expanded further down supply the rest.
  eachDoor([this](uint32_t I, const foundation::THalvionObject* Door) {
    if (Door)
      LoadOne(RecordAccess(), FDoorList.get(), kF_SerialNo.InDoor, Door->No, false, static_cast<SolvantaDoor*>(nullptr));
    LoadDoorLabel(I, false, nullptr);
    if (Door) LoadOne(RecordAccess(), FDoorList.get(), kDoorLocation, Door->No, false, static_cast<SolvantaDoor*>(nullptr));
    LoadDoorInputNo(I, false, nullptr);
    platform::Guid guid;
    LoadDoorModuleGuid(I, guid);
    LoadDoorModuleDoorNo(I, false, nullptr);
// The field lists pass three arguments and the ID list one, hence two macros that expand to the
// same call. Only the method name is used; the table name and the type are there for the macros
// that define the methods.
#define HRVS_SOLVANTA_DOOR_FILL_(Name, VName, Type) LoadDoor##Name(I, false, nullptr);
#define HRVS_SOLVANTA_DOOR_FILL_ID_(Name) LoadDoor##Name(I, false, nullptr);
    HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_DOOR_FILL_)
    HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_DOOR_FILL_)
    HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_DOOR_FILL_ID_)
    HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_DOOR_FILL_)
#undef HRVS_SOLVANTA_DOOR_FILL_ID_
#undef HRVS_SOLVANTA_DOOR_FILL_
  });
  // The loads above go through the setters of the doors, which can leave change marks. SetDoorList
  // writes the doors that are marked, so clearing the marks here keeps values just read from being
  // taken for edits.
  if (FDoorList) FDoorList->ResetChanged();
}

// ---- Doors whole ---------------------------------------------------------------------------------------

namespace {

// The loads of a default door, every field but the used and active flags, the module GUID and
// the reader locations, from the default record of door Index + 1 into Target.
void LoadDefaultDoorFields(TSolvanta& Panel, uint32_t Index, SolvantaDoor* Target) {
  // All calls pass IsDefault as true, so the values end in Target and the panel's own door of that
  // number serves for the lookup only. Index must still be that of a door in the list: the loads
  // do nothing beyond it.
  Panel.LoadDoorSerialNo(Index, true, Target);
  Panel.LoadDoorLabel(Index, true, Target);
  Panel.LoadDoorLocation(Index, true, Target);
#define HRVS_SOLVANTA_DOOR_LOAD_(Name, VName, Type) Panel.LoadDoor##Name(Index, true, Target);
#define HRVS_SOLVANTA_DOOR_LOAD_ID_(Name) Panel.LoadDoor##Name(Index, true, Target);
  // One of these loads differs from the rest: the area flags come from the stored record when
  // there is one and from the default record otherwise, even though a default is asked for. The
  // reader locations have a list of their own, which is left out here.
  HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_DOOR_LOAD_)
  HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_DOOR_LOAD_)
  HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_DOOR_LOAD_)
  HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_DOOR_LOAD_ID_)
#undef HRVS_SOLVANTA_DOOR_LOAD_ID_
#undef HRVS_SOLVANTA_DOOR_LOAD_
}

}  // namespace

// Puts fixed plain values into the panel's own door through its setters, and reads no default
// record; LoadDoorDefault is the one that takes the values of the default record and writes them.
// The used and active flags and the serial number are not set here.
void TSolvanta::SetDoorDefault(uint32_t DoorNo) {
  SolvantaDoor* door = RecordItem<SolvantaDoor>(FDoorList.get(), DoorNo);
  if (!door) return;
  door->SetDoorLabel(u"");
  door->SetLocation("");
  door->SetDoorInputNo(0);
  door->SetModuleGuid(platform::Guid{});
  door->SetAccessModes(TAccessModes{});
  // A zero byte handed to the Take functions sets each option to its clear state: alarms off and
  // silent, visual feedback, card only. This keeps the meaning of "clear" in one place with the
  // bit layout.
  TakeDoorAccessOptions2Byte(door->DoorAccessOptions2(), 0);
  TakeDoorAccessOptions3Byte(door->DoorAccessOptions3(), 0);
  TakeDoorAccessOptions4Byte(door->DoorAccessOptions4(), 0);
  TakeDoorAccessOptions5Byte(door->DoorAccessOptions5(), 0);
  door->SetInternalSectorNo(0);
  door->SetExternalSectorNo(0);
  door->SetAreaAssignment(TSolvantaPartitionOptions{});
  // Uses the setter of each table entry and not its codec, so the object gets the 0 itself. For
  // the schedule group that differs from loading a zeroed record, which would give 1.
  for (const TDoorField<uint32_t>* field :
       {&kF_UnlockScheduleGroup, &kF_DoorUnlockPeriod, &kF_DoorUnlockPeriodExtension, &kF_DoorLeftOpenInterval,
        &kF_DoorLeftOpenPreAlarmTimer, &kF_BeepTimerDoorLeftOpenAlarm, &kF_BeepTimerDoorForcedAlarm,
        &kF_REXUnlockPeriod, &kF_StayLockDelay, &kF_AntiPassbackTimer, &kF_CodeLockCounter, &kF_CodeLockTimer})
    field->InDoor.Set(*door, 0);
  TakeLockoutOptionsByte(door->LockoutOptions(), 0);
  TakeHardwareOptionsByte(door->HardwareOptions(), 0);
  // Group 15 holds the two voltages and the energy saving time, group 14 the two AC delays. Only
  // the door object is addressed through these setters, so the sharing of groups plays no part
  // here.
  for (const TDoorField<uint32_t>* field :
       {&kF_ACFailDelay, &kF_ACRestoreDelay, &kF_ActivationVoltage, &kF_StandbyVoltage, &kF_EnergySavingTime})
    field->InDoor.Set(*door, 0);
  TSolvanta_PGM& pgm = door->DoorPGM();
  // Both events have the same four properties, so one loop clears them by pointer. The output's
  // options are set after it, since 0 is not their default.
  for (TKRN_PGMEvent* event : {&pgm.PGM_EventActivation(), &pgm.PGM_EventDeActivation()}) {
    event->SetEventVal(0);
    event->SetEventFeatureVal(0);
    event->SetEventRangeStart(0);
    event->SetEventRangeEnd(0);
  }
  // Bit 1 set: the base time in seconds.
  TakeSolvantaPGMOptionsByte(pgm, 0x02);
  pgm.SetPGM_OutputPulseDelay(0);
  pgm.SetPGM_Timer(0);
  door->SetReader1ID("");
  door->SetReader2ID("");
  door->SetReader3ID("");
  door->SetReader4ID("");
// li_25 is the zero value of the LED fields, the same that a missing group gives a virtual door.
// The four mode colours are properties of the door object without an entry in the field table.
#define HRVS_SOLVANTA_DOOR_READER_DEFAULT_(n)              \
  door->SetReader##n##RedLEDIntensity(TLedIntensity::li_25);   \
  door->SetReader##n##GreenLEDIntensity(TLedIntensity::li_25); \
  door->SetReader##n##BlueLEDIntensity(TLedIntensity::li_25);  \
  door->SetReader##n##PiezoFrequency(0);                   \
  door->SetReader##n##PiezoVolume(0);                      \
  door->SetReader##n##Mode1_2Color(0);                     \
  door->SetReader##n##Mode3_4Color(0);                     \
  door->SetReader##n##Mode5_6Color(0);                     \
  door->SetReader##n##Mode7_8Color(0);
  HRVS_SOLVANTA_DOOR_READER_DEFAULT_(1)
  HRVS_SOLVANTA_DOOR_READER_DEFAULT_(2)
  HRVS_SOLVANTA_DOOR_READER_DEFAULT_(3)
  HRVS_SOLVANTA_DOOR_READER_DEFAULT_(4)
#undef HRVS_SOLVANTA_DOOR_READER_DEFAULT_
}

// Fills the caller's door and not the list's. The number, flags and module GUID are set here
// because LoadDefaultDoorFields leaves out the flags and the GUID; the reader locations keep what
// the caller's door had.
void TSolvanta::GetDoorDefault(uint32_t DoorNo, SolvantaDoor* DefaultDoor) {
  if (!DefaultDoor) return;
  DefaultDoor->SetDoorNo(DoorNo);
  DefaultDoor->SetUsed(false);
  DefaultDoor->SetActive(false);
  DefaultDoor->SetModuleGuid(platform::Guid{});
  // Number 0 stands for no record: subtracting 1 from it would wrap to 4294967295. Such a door
  // gets its number, flags and null GUID, and its other fields stay as they were.
  if (DoorNo >= 1) LoadDefaultDoorFields(*this, DoorNo - 1, DefaultDoor);
}

// The first call gives the local door its number, without which SetDoor could not tell which
// record to write. SetDoor then fills it with the defaults again, because IsDefault is true, and
// writes them field by field.
void TSolvanta::LoadDoorDefault(uint32_t DoorNo) {
  SolvantaDoor door;
  GetDoorDefault(DoorNo, &door);
  SetDoor(&door, true);
}

namespace {

// Fields of one value type sharing a group of the door record: one read and one write of the
// group, the door taking each value, as their writes one after the other would leave both.
template <class V, size_t N>
void WriteSharedGroup(const TRecordAccess& Access, TDoorList* List, uint32_t DoorNo, const SolvantaDoor& Values,
                      const TDoorField<V>* const (&Fields)[N]) {
  const TRecordField<SolvantaDoor, V>* fields[N];
  V values[N];
  // Values are all taken from the source door before the group is written. The fields passed in
  // must share one group of the door record, and N follows from the length of the braced list at
  // the call. Example: unlock period 5 and extension 10 become the bytes 5 and 10 of group 5 in a
  // single write.
  for (size_t i = 0; i < N; ++i) {
    fields[i] = &Fields[i]->InDoor;
    values[i] = Fields[i]->InDoor.Get(Values);
  }
  SetGroupFields(Access, List, fields, values, N, DoorNo);
}

}  // namespace

void TSolvanta::SetDoor(TPanelDoor* tmpDoor, bool IsDefault) {
  // The cast turns away null and doors of another class in one step. The source supplies the
  // record number, and a number without a door in the panel's list ends the call before anything
  // is written.
  auto* source = dynamic_cast<SolvantaDoor*>(tmpDoor);
  if (!source) return;
  const uint32_t doorNo = source->DoorNo();
  if (!RecordItem<SolvantaDoor>(FDoorList.get(), doorNo)) return;
  // The door's fields are groups of its one record: it is found once for all of them.
  const TDataStreamManager::TRecordHold hold(DSMan(), kDoorRecordType, doorNo);
  // This overwrites the source itself, so a caller's door that is not marked as used comes back
  // holding the defaults. Clearing the used flag and calling SetDoor is thus enough to reset a
  // door's record.
  if (IsDefault || !source->Used()) GetDoorDefault(doorNo, source);
  // The values first when the source is one of the panel's own doors, which each writer
  // changes; a caller's door is read where it is (no writer touches it), without the copy.
  std::optional<SolvantaDoor> copy;
  // IndexOf is given the object itself, so the copy is made just for a door that stands in the
  // panel's list, as when SetDoorList is passed that list. Without it, the writers would be
  // changing the object from which the later values are still to be read.
  if (FDoorList->IndexOf(source) >= 0) copy.emplace().Assign(*source);
  SolvantaDoor& values = copy ? *copy : *source;
  // The two flags share a byte and are written one after the other; each write reads the byte
  // first and so keeps the other's bit.
  SetDoorUsed(doorNo, values.Used());
  SetDoorActive(doorNo, values.Active());
  // SetDoorLabel takes a byte string, so the UTF-16 label is converted here and converted back
  // there.
  SetDoorLabel(doorNo, LabelUtf8(values.DoorLabel()));
  SetDoorLocation(doorNo, values.Location());
  SetDoorSerialNo(doorNo, values.DoorSerialNo());
  SetDoorModuleGuid(doorNo, values.ModuleGuid());
// The value is fetched through the table's getter, so the macro needs no accessor name: the
// output's event fields, for example, lie two objects deep in the door. The ID macro can call the
// accessor directly, as its names agree.
#define HRVS_SOLVANTA_DOOR_SET_(Name, VName, Type) SetDoor##Name(doorNo, kF_##VName.InDoor.Get(values));
#define HRVS_SOLVANTA_DOOR_SET_ID_(Name) SetDoor##Name(doorNo, values.Name());
  HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_DOOR_SET_)
  // The fields after these in the table's order; those sharing a group of one value type are
  // written together (WriteSharedGroup).
  const TRecordAccess& access = RecordAccess();
  TDoorList* doors = FDoorList.get();
  // Group 1: options 2 to 5 (each taken whole by the door first, as their sets take them),
  // then the access modes.
  if (SolvantaDoor* own = RecordItem<SolvantaDoor>(doors, doorNo)) {
    // Only the objects are handed over by these four calls. The bytes written next are made from
    // the source's options and not from this door's, so both steps are needed for the object and
    // the record to agree.
    own->SetDoorAccessOptions2(&values.DoorAccessOptions2());
    own->SetDoorAccessOptions3(&values.DoorAccessOptions3());
    own->SetDoorAccessOptions4(&values.DoorAccessOptions4());
    own->SetDoorAccessOptions5(&values.DoorAccessOptions5());
    WriteSharedGroup(access, doors, doorNo, values,
                     {&kF_DoorAccessOptions2, &kF_DoorAccessOptions3, &kF_DoorAccessOptions4, &kF_DoorAccessOptions5});
  }
  SetDoorLockoutOptions(doorNo, &values.LockoutOptions());
  SetDoorHardwareOptions(doorNo, &values.HardwareOptions());
  // The access modes are byte 0 of group 1 too, but have another value type than the four option
  // bytes and cannot join their shared write. The group is read again here, so the options just
  // written stay.
  SetDoorAccessModes(doorNo, kF_AccessModes.InDoor.Get(values));
  // Both sectors go out as one four-byte group: internal 1 and external 258 give 0x00, 0x01, 0x01,
  // 0x02.
  WriteSharedGroup(access, doors, doorNo, values, {&kF_InternalSectorNo, &kF_ExternalSectorNo});
  SetDoorAreaAssignment(doorNo, kF_AreaAssignment.InDoor.Get(values));
  SetDoorUnlockScheduleGroup(doorNo, kF_UnlockScheduleGroup.InDoor.Get(values));
  WriteSharedGroup(access, doors, doorNo, values, {&kF_DoorUnlockPeriod, &kF_DoorUnlockPeriodExtension});
  WriteSharedGroup(access, doors, doorNo, values, {&kF_DoorLeftOpenInterval, &kF_DoorLeftOpenPreAlarmTimer});
  WriteSharedGroup(access, doors, doorNo, values, {&kF_BeepTimerDoorLeftOpenAlarm, &kF_BeepTimerDoorForcedAlarm});
  SetDoorREXUnlockPeriod(doorNo, kF_REXUnlockPeriod.InDoor.Get(values));
  SetDoorStayLockDelay(doorNo, kF_StayLockDelay.InDoor.Get(values));
  SetDoorAntiPassbackTimer(doorNo, kF_AntiPassbackTimer.InDoor.Get(values));
  SetDoorUnlockDelayOnFireAlarm(doorNo, kF_UnlockDelayOnFireAlarm.InDoor.Get(values));
  WriteSharedGroup(access, doors, doorNo, values, {&kF_CodeLockCounter, &kF_CodeLockTimer});
  WriteSharedGroup(access, doors, doorNo, values, {&kF_ACFailDelay, &kF_ACRestoreDelay});
  WriteSharedGroup(access, doors, doorNo, values, {&kF_ActivationVoltage, &kF_StandbyVoltage, &kF_EnergySavingTime});
  // An event's number, feature and range have three different value types, and WriteSharedGroup
  // takes one, so these are written singly. Each write reads the four-byte group first and
  // replaces one byte of it.
  SetDoorPGMActivationEventVal(doorNo, kF_PGMActivationEventVal.InDoor.Get(values));
  SetDoorPGMActivationFeatureVal(doorNo, kF_PGMActivationFeatureVal.InDoor.Get(values));
  SetDoorPGMActivationRangeStart(doorNo, kF_PGMActivationRangeStart.InDoor.Get(values));
  SetDoorPGMActivationRangeEnd(doorNo, kF_PGMActivationRangeEnd.InDoor.Get(values));
  SetDoorPGMDeactivationEventVal(doorNo, kF_PGMDeactivationEventVal.InDoor.Get(values));
  SetDoorPGMDeactivationFeatureVal(doorNo, kF_PGMDeactivationFeatureVal.InDoor.Get(values));
  SetDoorPGMDeactivationRangeStart(doorNo, kF_PGMDeactivationRangeStart.InDoor.Get(values));
  SetDoorPGMDeactivationRangeEnd(doorNo, kF_PGMDeactivationRangeEnd.InDoor.Get(values));
  SetDoorPGMOptions(doorNo, kF_PGMOptions.InDoor.Get(values));
  SetDoorPGMTimer(doorNo, kF_PGMTimer.InDoor.Get(values));
#define HRVS_COUNT_FIELD_(...) +1
  // Each list entry expands to "+1", so the sums count the fields at compile time. The 56 are the
  // 32 fields written by name above and 6 for each of the 4 readers below; the 6 options are
  // options 2 to 5, lockout and hardware. A field added to either list stops the build until its
  // write and the count are updated.
  static_assert(0 HRVS_SOLVANTA_DOOR_FIELDS(HRVS_COUNT_FIELD_) == 56 &&
                    0 HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_COUNT_FIELD_) == 6,
                "each field of the door table is written above or below: a new one needs its write");
#undef HRVS_COUNT_FIELD_
  // Each reader: its three LED intensities share a group, its piezo frequency and volume another.
#define HRVS_SOLVANTA_DOOR_SET_READER_(n)                                                                       \
  WriteSharedGroup(                                                                                             \
      access, doors, doorNo, values,                                                                            \
      {&kF_Reader##n##RedLEDIntensity, &kF_Reader##n##GreenLEDIntensity, &kF_Reader##n##BlueLEDIntensity});     \
  WriteSharedGroup(access, doors, doorNo, values, {&kF_Reader##n##PiezoFrequency, &kF_Reader##n##PiezoVolume}); \
  SetDoorReader##n##ConverterInput(doorNo, kF_Reader##n##ConverterInput.InDoor.Get(values));
  // Each line makes three writes for a reader: the LED group of three bytes, the piezo group of
  // two and the converter input alone. The IDs and locations follow from their own lists, which is
  // why the count above leaves them out.
  HRVS_SOLVANTA_DOOR_SET_READER_(1)
  HRVS_SOLVANTA_DOOR_SET_READER_(2)
  HRVS_SOLVANTA_DOOR_SET_READER_(3)
  HRVS_SOLVANTA_DOOR_SET_READER_(4)
#undef HRVS_SOLVANTA_DOOR_SET_READER_
  HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_DOOR_SET_ID_)
  HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_DOOR_SET_)
#undef HRVS_SOLVANTA_DOOR_SET_ID_
#undef HRVS_SOLVANTA_DOOR_SET_
}

// Writes only the doors that carry a change mark, so an untouched list costs no record access. A
// changed door that is not marked as used is written with its defaults, as SetDoor decides.
void TSolvanta::SetDoorList(TDoorList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TPanelDoor* door = Value->GetItem(i); door && door->Changed()) SetDoor(door, false);
}

void TSolvanta::SetDoorGroupDefault(uint32_t DoorGroupNo) {
  TDoorGroupList* groups = GetDoorGroupList();
  // Door groups are indexed by their number itself, not by number - 1 as doors are. Group 255
  // therefore needs a list of at least 256 items, and item 0 is out of reach here.
  if (!groups || DoorGroupNo < 1 || DoorGroupNo > 255 || DoorGroupNo >= static_cast<uint32_t>(groups->Count()))
    return;
  if (TPanelDoorGroup* group = groups->GetItem(static_cast<int>(DoorGroupNo))) {
    group->SetDoorGroupLabel("");
    group->SetDoorList({});
  }
}

// Works on the caller's object alone and reads no record. Unlike SetDoorGroupDefault it also sets
// the group's number and clears its used flag.
void TSolvanta::GetDoorGroupDefault(uint32_t DoorGroupNo, TPanelDoorGroup* DefaultDoorGroup) {
  if (!DefaultDoorGroup) return;
  DefaultDoorGroup->SetDoorGroupID(DoorGroupNo);
  DefaultDoorGroup->SetUsed(false);
  DefaultDoorGroup->SetDoorGroupLabel("");
  DefaultDoorGroup->SetDoorList({});
}

namespace {

// Returns the list position of the first match, so of two doors that fit, the earlier wins. Found
// is written on a match only: a caller that goes on to test it must have set it to null. Null
// items and doors of another class fail the cast and are passed over.
template <class Match>
int32_t FindDoor(TDoorList* SearchList, SolvantaDoor*& Found, const Match& Matches) {
  if (!SearchList) return -1;
  for (int i = 0; i < SearchList->Count(); ++i)
    if (auto* door = dynamic_cast<SolvantaDoor*>(SearchList->GetItem(i)); door && Matches(*door)) {
      Found = door;
      return i;
    }
  return -1;
}

}  // namespace

// Both the GUID and the input must agree, since the two doors of one module share its GUID. The
// null GUID is compared like any other and so finds a door that has no module. The used flag plays
// no part.
int32_t TSolvanta::FindDoorFromGuid(TDoorList* SearchList, const platform::Guid& ModuleGuid, uint32_t DoorInputNo,
                                    SolvantaDoor*& Found) {
  return FindDoor(SearchList, Found, [&](const SolvantaDoor& D) {
    return D.ModuleGuid() == ModuleGuid && D.DoorInputNo() == DoorInputNo;
  });
}

// Compares the serial as exact text. The module exchange turns to this lookup when the one by GUID
// finds nothing, as for a door whose record names the serial but whose GUID is not yet bound.
int32_t TSolvanta::FindDoorFromSerial(TDoorList* SearchList, const std::string& DoorSerial, uint32_t DoorInputNo,
                                      SolvantaDoor*& Found) {
  return FindDoor(SearchList, Found, [&](const SolvantaDoor& D) {
    return D.DoorSerialNo() == DoorSerial && D.DoorInputNo() == DoorInputNo;
  });
}

// Sets the number, the used flag and the label in any case. With Value 1 the other fields come
// from the default record of door 1, so that door must be in the list; FillPanelModule makes its
// virtual doors this way. With 0 nothing is read, as SetBXN34ToDefault wants.
void TSolvanta::GetVirtualDoorDefault(int32_t Value, TPanelDoor* Target) {
  if (!Target) return;
  Target->SetDoorNo(static_cast<uint32_t>(Value));
  Target->SetUsed(false);
  Target->SetDoorLabel(u"");
  // The test on Value also keeps a negative number from becoming a huge index in the cast. The
  // module GUID and the active flag are not set here, so a reused target keeps its own.
  if (auto* target = dynamic_cast<SolvantaDoor*>(Target); target && Value >= 1)
    LoadDefaultDoorFields(*this, static_cast<uint32_t>(Value - 1), target);
}

}  // namespace panel
