/*
 * Moves the settings of one door controller between its fields and its EEPROM image, and copies
 * them from one controller to another. AfterCreation has to come first, because it sizes the
 * arming-area array from which the partition access, the copy and both transfers take their
 * bounds. FillModule and UpdateModule mirror each other through the same map keys, so a setting
 * added to one belongs in the other and in Assign too. Each transfer ends at once, with nothing
 * moved, when its start call returns false.
 */
#include "panel/modules/bus/bxn32_v4_50.h"

#include "panel/modules/keypads/keypad_module.h"

#include <string>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN32_V4_50)

std::string PGMActivationText(TBXN32_PGMActivation Value) {
  // The position in this array is the enumeration's value, so the order has to follow
  // TBXN32_PGMActivation exactly.
  static const char* const kNames[] = {"pgmArm",
                                       "pgmFollowDoorUnlockSchedule",
                                       "pgmFollowAccessGranted",
                                       "pgmDoorForceState",
                                       "pgmFollowDoorLeftOpenWarningAlarm",
                                       "pgmFollowAccessUser999"};
  const auto number = static_cast<uint8_t>(Value);
  // The bound keeps a raw image byte from indexing past the names: 2 gives
  // "pgmFollowAccessGranted", 6 falls through and gives "6".
  if (number < std::size(kNames)) return kNames[number];
  return std::to_string(number);
}

void TKRN6_BXN32_V4_50::AfterCreation() {
  TAccessModule::AfterCreation();
  InitPartitions();
  // Relies on InitPartitions just above: before it the vector is empty and entry 1 does not exist.
  FArmingAreas[1] = true;
  // Cleared so that the interval added next is the only one left, whatever the base class has put
  // in the list.
  AddressList().Clear();
  AddressList().AddAddressInterval(14080, 14095, true);
}

// Ten entries make NbrPartitions 10 - 2 = 8. Until this has run the count is -2, so every
// partition number is refused; running it again drops all assignments.
void TKRN6_BXN32_V4_50::InitPartitions() { FArmingAreas.assign(10, false); }

// Entry 0 and entry 9 are never used: partition n is entry n.
bool TKRN6_BXN32_V4_50::GetPartition_Assignment(int64_t Index) const {
  // Tested on the signed value before the cast, so a negative index cannot turn into a huge one. 8
  // reads entry 8; 9 is refused although the vector has that entry.
  if (Index < 1 || Index > NbrPartitions()) return false;
  return FArmingAreas[static_cast<size_t>(Index)];
}

void TKRN6_BXN32_V4_50::SetPartition_Assignment(int64_t Index, bool Value) {
  if (Index < 1 || Index > NbrPartitions()) return;
  SetElementAt(*this, FArmingAreas, Index + 1, Value);
}

void TKRN6_BXN32_V4_50::Assign(const netmsg::TPersistent& Source) {
  TAccessModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN32_V4_50*>(&Source);
  // A source of another class has already given its base part above; only the settings below need
  // the same type. Self-assignment has nothing left to do.
  if (!source || source == this) return;
  FTamperInput = source->FTamperInput;
  FAC = source->FAC;
  FBatteryChargingCurrent = source->FBatteryChargingCurrent;
  FCardPINOption = source->FCardPINOption;
  FSafeUnlockDelay = source->FSafeUnlockDelay;
  FDoorUnlockSchedule2 = source->FDoorUnlockSchedule2;
  FDoorUnlockSchedule3 = source->FDoorUnlockSchedule3;
  FDoorUnlockSchedule1 = source->FDoorUnlockSchedule1;
  FDoorUnlockSchedule4 = source->FDoorUnlockSchedule4;
  FPGMActivation = source->FPGMActivation;
  FDoorForceAlarmDelayAfterValidEntry = source->FDoorForceAlarmDelayAfterValidEntry;
  FDoorLeftOpenWarningDelay = source->FDoorLeftOpenWarningDelay;
  FDoorLeftOpenAlarmDelayFromWarning = source->FDoorLeftOpenAlarmDelayFromWarning;
  FDoorUnlockedPeriod = source->FDoorUnlockedPeriod;
  FUnlockDoorOnFireAlarm = source->FUnlockDoorOnFireAlarm;
  FDoorUnlockedPeriodExtension = source->FDoorUnlockedPeriodExtension;
  FDoorForcedOpenAlarm = source->FDoorForcedOpenAlarm;
  FCardActivatesDoorUnlockedSchedule = source->FCardActivatesDoorUnlockedSchedule;
  // The bound is this object's count, while the source's getter checks its own and answers false
  // outside it, so a source without entries clears the partitions here instead of being read out
  // of range.
  for (int32_t n = 1; n <= NbrPartitions(); ++n)
    FArmingAreas[static_cast<size_t>(n)] = source->GetPartition_Assignment(n);
}

void TKRN6_BXN32_V4_50::FillModule() {
  if (!StartFill()) return;
  ReadEnumByte("Map_KRN6BXN32_V4.50_PGMActivation", FPGMActivation);
  ReadByte("Map_KRN6BXN32_V4.50_SafeUnlockDelay", FSafeUnlockDelay);
  ReadFlag("Map_KRN6BXN32_V4.50_AC", FAC);
  ReadFlag("Map_KRN6BXN32_V4.50_TamperInput", FTamperInput);
  ReadEnumBit("Map_KRN6BXN32_V4.50_BatteryChargingCurrent", FBatteryChargingCurrent);
  uint8_t cardPin = 0;
  // The option lies in bits 3 and 4: 0x10 shifted by 3 is 2, cpos_ARM_CardorPIN_DISARM_CardAndPIN.
  // The mask keeps the result within the four enumerators, and a failed read leaves the field as
  // it was.
  if (ReadByteValue("Map_KRN6BXN32_V4.50_CardPINOption", cardPin))
    FCardPINOption = static_cast<TCardPINOption_V4_50>((cardPin >> 3) & 3);
  ReadFlag("Map_KRN6BXN32_V4.50_UnlockDoorOnFireAlarm", FUnlockDoorOnFireAlarm);
  ReadFlag("Map_KRN6BXN32_V4.50_DoorForcedOpenAlarm", FDoorForcedOpenAlarm);
  ReadFlag("Map_KRN6BXN32_V4.50_CardActivatesDoorUnlockedSchedule", FCardActivatesDoorUnlockedSchedule);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockedPeriod", FDoorUnlockedPeriod);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockedPeriodExtension", FDoorUnlockedPeriodExtension);
  ReadByte("Map_KRN6BXN32_V4.50_DoorLeftOpenWarningDelay", FDoorLeftOpenWarningDelay);
  ReadByte("Map_KRN6BXN32_V4.50_DoorLeftOpenAlarmDelayFromWarning", FDoorLeftOpenAlarmDelayFromWarning);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule1", FDoorUnlockSchedule1);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule2", FDoorUnlockSchedule2);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule3", FDoorUnlockSchedule3);
  ReadByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule4", FDoorUnlockSchedule4);
  // Starts at entry 1 and takes eight flags, so the unused entries 0 and 9 stay out of the image.
  ReadFlagsByNumber("Map_KRN6BXN32_V4.50_ArmingAreaAssignment", FArmingAreas, 1, static_cast<size_t>(NbrPartitions()));
  ReadByte("Map_KRN6BXN32_V4.50_DoorForceAlarmDelayAfterValidEntry", FDoorForceAlarmDelayAfterValidEntry);
}

void TKRN6_BXN32_V4_50::UpdateModule() {
  if (!StartUpdate()) return;
  WriteByte("Map_KRN6BXN32_V4.50_PGMActivation", static_cast<uint8_t>(FPGMActivation));
  WriteByte("Map_KRN6BXN32_V4.50_SafeUnlockDelay", FSafeUnlockDelay);
  WriteFlag("Map_KRN6BXN32_V4.50_AC", FAC);
  WriteFlag("Map_KRN6BXN32_V4.50_TamperInput", FTamperInput);
  WriteEnumBit("Map_KRN6BXN32_V4.50_BatteryChargingCurrent", FBatteryChargingCurrent);
  // Reverses the shift in FillModule: 2 becomes 0x10, and 3 becomes 0x18.
  WriteByte("Map_KRN6BXN32_V4.50_CardPINOption",
            static_cast<uint8_t>((static_cast<uint8_t>(FCardPINOption) & 3) << 3));
  WriteFlag("Map_KRN6BXN32_V4.50_UnlockDoorOnFireAlarm", FUnlockDoorOnFireAlarm);
  WriteFlag("Map_KRN6BXN32_V4.50_DoorForcedOpenAlarm", FDoorForcedOpenAlarm);
  WriteFlag("Map_KRN6BXN32_V4.50_CardActivatesDoorUnlockedSchedule", FCardActivatesDoorUnlockedSchedule);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockedPeriod", FDoorUnlockedPeriod);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockedPeriodExtension", FDoorUnlockedPeriodExtension);
  WriteByte("Map_KRN6BXN32_V4.50_DoorLeftOpenWarningDelay", FDoorLeftOpenWarningDelay);
  WriteByte("Map_KRN6BXN32_V4.50_DoorLeftOpenAlarmDelayFromWarning", FDoorLeftOpenAlarmDelayFromWarning);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule1", FDoorUnlockSchedule1);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule2", FDoorUnlockSchedule2);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule3", FDoorUnlockSchedule3);
  WriteByte("Map_KRN6BXN32_V4.50_DoorUnlockSchedule4", FDoorUnlockSchedule4);
  // Start entry and count must equal those in FillModule, or the partitions would come back
  // shifted.
  WriteFlagsByNumber("Map_KRN6BXN32_V4.50_ArmingAreaAssignment", FArmingAreas, 1,
                     static_cast<size_t>(NbrPartitions()));
  WriteByte("Map_KRN6BXN32_V4.50_DoorForceAlarmDelayAfterValidEntry", FDoorForceAlarmDelayAfterValidEntry);
}

}  // namespace panel
