// The KRN6 BXN32 door controller of firmware 4.40 to 4.99: its settings lie in thirteen bytes
// at 14080 to 14092 of a 14096-byte image, broadcast from 14080 to 14095. A plain access
// module: bytes, flags and enumerations of its own, eight arming areas, no option objects,
// outputs, schedules or cards. It reads and writes them through the "Map_KRN6BXN32_V4.50_"
// keys; the readers store straight into the fields, without change marks.
#pragma once

#include "panel/modules/bus/access_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace panel {

enum class TBatteryChargingCurrent : uint8_t { bcc_350mA, bcc_850mA };
enum class TCardPINOption_V4_50 : uint8_t {
  cpos_CardOnly, cpos_CardOrPIN, cpos_ARM_CardorPIN_DISARM_CardAndPIN, cpos_CardAndPIN_Always,
};
// The output's activation; the image's byte is held whatever it is (a byte above 5 names no
// value and is shown as its number).
enum class TBXN32_PGMActivation : uint8_t {
  pgmArm, pgmFollowDoorUnlockSchedule, pgmFollowAccessGranted, pgmDoorForceState,
  pgmFollowDoorLeftOpenWarningAlarm, pgmFollowAccessUser999,
};
// The value's name, or for a byte above 5 its decimal number.
std::string PGMActivationText(TBXN32_PGMActivation Value);

class TKRN6_BXN32_V4_50 : public TAccessModule {
  NX_CLASS(TKRN6_BXN32_V4_50, TAccessModule)
 public:
  TKRN6_BXN32_V4_50() = default;

  HRVS_ACM_OPTION(bool, TamperInput)
  HRVS_ACM_OPTION(bool, AC)
  HRVS_ACM_OPTION(TBatteryChargingCurrent, BatteryChargingCurrent)
  HRVS_ACM_OPTION(TCardPINOption_V4_50, CardPINOption)
  HRVS_ACM_OPTION(uint8_t, SafeUnlockDelay)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockSchedule2)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockSchedule3)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockSchedule1)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockSchedule4)
  HRVS_ACM_OPTION(TBXN32_PGMActivation, PGMActivation)
  HRVS_ACM_OPTION(uint8_t, DoorForceAlarmDelayAfterValidEntry)
  HRVS_ACM_OPTION(uint8_t, DoorLeftOpenWarningDelay)
  HRVS_ACM_OPTION(uint8_t, DoorLeftOpenAlarmDelayFromWarning)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockedPeriod)
  HRVS_ACM_OPTION(bool, UnlockDoorOnFireAlarm)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockedPeriodExtension)
  HRVS_ACM_OPTION(bool, DoorForcedOpenAlarm)
  HRVS_ACM_OPTION(bool, CardActivatesDoorUnlockedSchedule)

  // The arming-area array keeps ten entries; partitions 1 to 8 are entries 1 to 8.
  int32_t NbrPartitions() const { return static_cast<int32_t>(FArmingAreas.size()) - 2; }
  // Partition Index from 1; outside 1 to NbrPartitions false, and a write there changes
  // nothing.
  bool GetPartition_Assignment(int64_t Index) const;
  void SetPartition_Assignment(int64_t Index, bool Value);

  void InitEEpromSize() override { EepromManager().SetEEpromSize(14096); }
  // InitPartitions, partition 1 assigned, and the broadcast interval 14080 to 14095.
  void AfterCreation() override;
  // Ten arming-area entries, none assigned.
  virtual void InitPartitions();
  // The module part; from another V4.50 controller its eighteen settings and eight
  // partitions, without change marks.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  bool FTamperInput = false;
  bool FAC = true;
  TBatteryChargingCurrent FBatteryChargingCurrent = TBatteryChargingCurrent::bcc_350mA;
  TCardPINOption_V4_50 FCardPINOption = TCardPINOption_V4_50::cpos_CardOnly;
  uint8_t FSafeUnlockDelay = 0;
  uint8_t FDoorUnlockSchedule2 = 0;
  uint8_t FDoorUnlockSchedule3 = 0;
  uint8_t FDoorUnlockSchedule1 = 0;
  uint8_t FDoorUnlockSchedule4 = 0;
  TBXN32_PGMActivation FPGMActivation = TBXN32_PGMActivation::pgmArm;
  uint8_t FDoorForceAlarmDelayAfterValidEntry = 0;
  uint8_t FDoorLeftOpenWarningDelay = 60;
  uint8_t FDoorLeftOpenAlarmDelayFromWarning = 60;
  uint8_t FDoorUnlockedPeriod = 5;
  bool FUnlockDoorOnFireAlarm = true;
  uint8_t FDoorUnlockedPeriodExtension = 15;
  bool FDoorForcedOpenAlarm = false;
  bool FCardActivatesDoorUnlockedSchedule = true;
  std::vector<bool> FArmingAreas;
};

}  // namespace panel
