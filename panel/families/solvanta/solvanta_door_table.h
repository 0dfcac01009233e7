// The door record of the Solvanta panel (record type 5, door n = record n) and the virtual-door
// record (pseudo record type 65539, keyed by module GUID and list index) share one layout:
// each field below is described once, with its group, its length and its codec in both
// records. The panel's door and virtual-door operations run these descriptions (solvanta_
// doors.cpp, solvanta_virtual_doors.cpp). Used by the two units only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/families/solvanta/record_access.h"
#include "panel/items/doors.h"
#include "panel/items/pgms.h"

namespace panel::solvanta_doors {

using SolvantaDoor = TSolvanta_PanelDoor;

inline constexpr uint32_t kDoorRecordType = 5;
inline constexpr uint32_t kVirtualDoorRecordType = 65539;
inline constexpr uint32_t kDoorListGroup = 65536;
inline constexpr uint32_t kDoorLabelGroup = 32;
inline constexpr uint32_t kDoorLabelLength = 32;
inline constexpr uint32_t kDoorFlagsGroup = 34;
inline constexpr uint32_t kDoorGuidGroup = 65537;
inline constexpr uint32_t kDoorGuidLength = 38;
inline constexpr uint32_t kDoorLocationGroup = 65538;
inline constexpr uint32_t kDoorLocationLength = 32;

// ---- Codecs, one per byte kind ------------------------------------------------------------------

// Byte Offset as a number or an enumeration; a written value keeps its low 8 bits.
template <class V, size_t Offset>
struct TLowByteCodec {
  static V Decode(TGroupBytes DA) { return static_cast<V>(DA.size() > Offset ? DA[Offset] : 0); }
  static void Encode(const V& Value, TDynArray& DA) {
    if (DA.size() > Offset) DA[Offset] = static_cast<uint8_t>(Value);
  }
};

// An unsigned 16-bit number, high byte first, from byte Offset (the door's sector numbers).
template <size_t Offset>
struct TBigEndianWordCodec {
  static uint32_t Decode(TGroupBytes DA) {
    return DA.size() > Offset + 1 ? uint32_t{DA[Offset]} * 256 + DA[Offset + 1] : 0;
  }
  static void Encode(const uint32_t& Value, TDynArray& DA) {
    if (DA.size() <= Offset + 1) return;
    DA[Offset] = static_cast<uint8_t>(Value >> 8 & 0xFF);
    DA[Offset + 1] = static_cast<uint8_t>(Value & 0xFF);
  }
};

// The unlock schedule group: stored as value - 1 in 8 bits (0 gives 255), read as byte + 1.
struct TScheduleGroupCodec {
  static uint32_t Decode(TGroupBytes DA) { return (DA.empty() ? 0u : DA[0]) + 1u; }
  static void Encode(const uint32_t& Value, TDynArray& DA) {
    if (!DA.empty()) DA[0] = static_cast<uint8_t>((Value - 1) & 0xFF);
  }
};

// A reader LED intensity: the ordinal; a byte above 3 reads as li_25.
template <size_t Offset>
struct TLedCodec {
  static TLedIntensity Decode(TGroupBytes DA) {
    const uint8_t b = DA.size() > Offset ? DA[Offset] : 0;
    return b > 3 ? TLedIntensity::li_25 : static_cast<TLedIntensity>(b);
  }
  static void Encode(const TLedIntensity& Value, TDynArray& DA) {
    if (DA.size() > Offset) DA[Offset] = static_cast<uint8_t>(Value);
  }
};

// A reader location: read from bit 0; written as the ordinal in the whole byte.
struct TReaderLocationCodec {
  static TReaderLocation Decode(TGroupBytes DA) {
    return !DA.empty() && (DA[0] & 1u) ? TReaderLocation::rl_In : TReaderLocation::rl_Out;
  }
  static void Encode(const TReaderLocation& Value, TDynArray& DA) {
    if (!DA.empty()) DA[0] = static_cast<uint8_t>(Value);
  }
};

// The access modes: bit k is mode k (0 to 4); written with bits 5 to 7 clear.
struct TAccessModesCodec {
  static TAccessModes Decode(TGroupBytes DA) {
    return TAccessModes::FromBits(static_cast<uint8_t>((DA.empty() ? 0 : DA[0]) & 0x1F));
  }
  static void Encode(const TAccessModes& Value, TDynArray& DA) {
    if (!DA.empty()) DA[0] = static_cast<uint8_t>(Value.Bits & 0x1F);
  }
};

// A module GUID as its 38-character text; anything that is not such a text reads as the null
// GUID.
struct TGuidTextCodec {
  static platform::Guid Decode(TGroupBytes DA) { return TDataStreamManager::DynArrayToGuid(DA); }
  static void Encode(const platform::Guid& Value, TDynArray& DA) { TDataStreamManager::GuidToDynArray(Value, DA); }
};

// A text as stored: the characters up to the first zero byte, trailing blanks kept; written
// blank-padded to the group's length.
struct TStoredTextCodec {
  static std::string Decode(TGroupBytes DA) { return TDataStreamManager::DynArrayToString(DA); }
  static void Encode(const std::string& Value, TDynArray& DA) {
    TDataStreamManager::StringToDynArray(Value, DA, static_cast<int32_t>(DA.size()));
  }
};

// ---- The option bytes ----------------------------------------------------------------------------

uint8_t DoorAccessOptions2Byte(const TSolvanta_DoorAccessOptions2& O);
uint8_t DoorAccessOptions3Byte(const TSolvanta_DoorAccessOptions3& O);
uint8_t DoorAccessOptions4Byte(const TSolvanta_DoorAccessOptions4& O);
uint8_t DoorAccessOptions5Byte(const TSolvanta_DoorAccessOptions5& O);
uint8_t LockoutOptionsByte(const TSolvanta_DoorLockoutOptions& O);
uint8_t HardwareOptionsByte(const TSolvanta_DoorHardwareOptions& O);
// Each property from its bit through the option object's setter.
void TakeDoorAccessOptions2Byte(TSolvanta_DoorAccessOptions2& O, uint8_t b);
void TakeDoorAccessOptions3Byte(TSolvanta_DoorAccessOptions3& O, uint8_t b);
void TakeDoorAccessOptions4Byte(TSolvanta_DoorAccessOptions4& O, uint8_t b);
void TakeDoorAccessOptions5Byte(TSolvanta_DoorAccessOptions5& O, uint8_t b);
void TakeLockoutOptionsByte(TSolvanta_DoorLockoutOptions& O, uint8_t b);
void TakeHardwareOptionsByte(TSolvanta_DoorHardwareOptions& O, uint8_t b);
// The group-18 byte of a door output (bits 0 to 5) and the six properties from it.
uint8_t PGMOptionsByte(const TSolvanta_PGM& PGM);
void TakePGMOptionsByte(TSolvanta_PGM& PGM, uint8_t b);

// ---- The fields ------------------------------------------------------------------------------------

// One field in both records. A virtual-door load of a group the store lacks (created as zeros)
// leaves the property when KeptWhenMissing, else sets its zero value (0, empty text, the null
// GUID, li_25). Shared: a set reads the group first and replaces only the field's bytes.
template <class V>
struct TDoorField {
  TRecordField<SolvantaDoor, V> InDoor;
  TRecordField<SolvantaDoor, V> InVirtualDoor;
  bool KeptWhenMissing = false;
  // The door load reads the stored record or else the default record, whatever IsDefault says
  // (the area flags).
  bool FromStoreOrDefault = false;
};

extern const TDoorField<uint32_t> kF_DoorInputNo;
extern const TDoorField<uint32_t> kF_ModuleDoorNo;
extern const TDoorField<TAccessModes> kF_AccessModes;
extern const TDoorField<uint8_t> kF_DoorAccessOptions2;
extern const TDoorField<uint8_t> kF_DoorAccessOptions3;
extern const TDoorField<uint8_t> kF_DoorAccessOptions4;
extern const TDoorField<uint8_t> kF_DoorAccessOptions5;
extern const TDoorField<uint8_t> kF_LockoutOptions;
extern const TDoorField<uint8_t> kF_HardwareOptions;
extern const TDoorField<uint32_t> kF_InternalSectorNo;
extern const TDoorField<uint32_t> kF_ExternalSectorNo;
extern const TDoorField<TSolvantaPartitionOptions> kF_AreaAssignment;
extern const TDoorField<uint32_t> kF_UnlockScheduleGroup;
extern const TDoorField<uint32_t> kF_DoorUnlockPeriod;
extern const TDoorField<uint32_t> kF_DoorUnlockPeriodExtension;
extern const TDoorField<uint32_t> kF_DoorLeftOpenInterval;
extern const TDoorField<uint32_t> kF_DoorLeftOpenPreAlarmTimer;
extern const TDoorField<uint32_t> kF_BeepTimerDoorLeftOpenAlarm;
extern const TDoorField<uint32_t> kF_BeepTimerDoorForcedAlarm;
extern const TDoorField<uint32_t> kF_REXUnlockPeriod;
extern const TDoorField<uint32_t> kF_StayLockDelay;
extern const TDoorField<uint32_t> kF_AntiPassbackTimer;
extern const TDoorField<uint32_t> kF_UnlockDelayOnFireAlarm;
extern const TDoorField<uint32_t> kF_CodeLockCounter;
extern const TDoorField<uint32_t> kF_CodeLockTimer;
extern const TDoorField<uint32_t> kF_ACFailDelay;
extern const TDoorField<uint32_t> kF_ACRestoreDelay;
extern const TDoorField<uint32_t> kF_ActivationVoltage;
extern const TDoorField<uint32_t> kF_StandbyVoltage;
extern const TDoorField<uint32_t> kF_EnergySavingTime;
extern const TDoorField<uint8_t> kF_PGMActivationEventVal;
extern const TDoorField<int32_t> kF_PGMActivationFeatureVal;
extern const TDoorField<uint16_t> kF_PGMActivationRangeStart;
extern const TDoorField<uint16_t> kF_PGMActivationRangeEnd;
extern const TDoorField<uint8_t> kF_PGMDeactivationEventVal;
extern const TDoorField<int32_t> kF_PGMDeactivationFeatureVal;
extern const TDoorField<uint16_t> kF_PGMDeactivationRangeStart;
extern const TDoorField<uint16_t> kF_PGMDeactivationRangeEnd;
extern const TDoorField<uint8_t> kF_PGMOptions;
extern const TDoorField<uint8_t> kF_PGMTimer;
extern const TDoorField<std::string> kF_Reader1ID;
extern const TDoorField<std::string> kF_Reader2ID;
extern const TDoorField<std::string> kF_Reader3ID;
extern const TDoorField<std::string> kF_Reader4ID;
extern const TDoorField<TReaderLocation> kF_Reader1Location;
extern const TDoorField<TReaderLocation> kF_Reader2Location;
extern const TDoorField<TReaderLocation> kF_Reader3Location;
extern const TDoorField<TReaderLocation> kF_Reader4Location;
#define HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_(n)                          \
  extern const TDoorField<TLedIntensity> kF_Reader##n##RedLEDIntensity;   \
  extern const TDoorField<TLedIntensity> kF_Reader##n##GreenLEDIntensity; \
  extern const TDoorField<TLedIntensity> kF_Reader##n##BlueLEDIntensity;  \
  extern const TDoorField<uint32_t> kF_Reader##n##PiezoFrequency;         \
  extern const TDoorField<uint32_t> kF_Reader##n##ConverterInput;         \
  extern const TDoorField<uint32_t> kF_Reader##n##PiezoVolume;
HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_(1)
HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_(2)
HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_(3)
HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_(4)
#undef HRVS_SOLVANTA_DOOR_READER_FIELD_DECL_
// Fields of their own shape: the module serial (bytes 0 to 3 of group 0), the module GUID, the
// used and active bits of group 34 (door record only), the label and the location.
extern const TDoorField<std::string> kF_SerialNo;
extern const TDoorField<platform::Guid> kF_ModuleGuid;
extern const TRecordField<SolvantaDoor, bool> kDoorUsed;
extern const TRecordField<SolvantaDoor, bool> kDoorActive;
extern const TRecordField<SolvantaDoor, std::string> kDoorLocation;

}  // namespace panel::solvanta_doors
