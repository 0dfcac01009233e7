// The OLA833R, the OLA833 keypad with a card reader for one door (family 31): TOLA833R with
// the door's partitions, ten door options, two unlock schedules and six door timers;
// TOLA833R_V1_08 with five default label messages in place of the 8 LCD messages; and
// TJ833R_V1_60 with the input zone configuration and the bypass delay of a forced door.
// Every setting and row of the OLA833 line applies unchanged; the door's rows are the
// unit's own list, OLA833ReaderModuleMapList.
//
// The door partitions are sized by InitKeypadSizes, which the line's making steps run before
// the messages are made. Like the J833, the J833R reads and writes its input zone
// configuration and bypass delay only with internal mapping on.
#pragma once

#include "panel/modules/keypads/ola833_keypads.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

const TMapTable& OLA833ReaderModuleMapList();

class TOLA833R : public TBaseOLA833 {
  NX_CLASS(TOLA833R, TBaseOLA833)
 public:
  TOLA833R();
  ~TOLA833R() override;

  // Partition p from 1; outside the partitions false, and a write there changes nothing.
  bool GetDoorPartition(int64_t Index) const { return ElementAt(FDoorPartition, Index); }
  void SetDoorPartition(int64_t Index, bool Value) { SetElementAt(*this, FDoorPartition, Index, Value); }
  HRVS_KEYPAD_FLAG(Door_Left_Open_PreAlarm, "Map_OLA_833R_DoorLeftOpenPreAlarm")
  HRVS_KEYPAD_FLAG(Door_Left_Open_Alarm, "Map_OLA_833R_DoorLeftOpenAlarm")
  HRVS_KEYPAD_FLAG(Door_Left_Open_Alarm_Follow, "Map_OLA_833R_DoorLeftOpenAlarmFollows")
  HRVS_KEYPAD_FLAG(Door_Forced_Alarm, "Map_OLA_833R_DoorForcedAlarm")
  HRVS_KEYPAD_FLAG(Door_Forced_Alarm_Follow, "Map_OLA_833R_DoorForcedAlarmFollows")
  HRVS_KEYPAD_FLAG(Card_Act_Door_Unlocked, "Map_OLA_833R_Card_Act_Door_Unlocked")
  HRVS_KEYPAD_FLAG(Door_Left_Open, "Map_OLA_833R_Door_Left_Open")
  HRVS_KEYPAD_FLAG(Door_Forced_Open_Alarm, "Map_OLA_833R_Door_Forced_Open_Alarm")
  HRVS_KEYPAD_FLAG(Door_Relock_Closed, "Map_OLA_833R_Door_Relock_Closed")
  HRVS_KEYPAD_FLAG(Unlock_On_Rex, "Map_OLA_833R_Unlock_On_Rex")
  // The two unlock schedules: start, end and days. Another schedule is copied into the own
  // one and the keypad marked changed.
  const TIntervalSchedule& EnableChime1() const { return *FUnlockSchedule1; }
  const TIntervalSchedule& EnableChime2() const { return *FUnlockSchedule2; }
  void SetEnableChime1(const TIntervalSchedule* Value) { TakeSchedule(*FUnlockSchedule1, Value); }
  void SetEnableChime2(const TIntervalSchedule* Value) { TakeSchedule(*FUnlockSchedule2, Value); }
  HRVS_KEYPAD_DOOR_TIMER(DoorUnlockedPeriod, "Map_OLA_833R_DoorUnlockedPeriod")
  HRVS_KEYPAD_DOOR_TIMER(DoorUnlockedPeriodExtension, "Map_OLA_833R_DoorUnlockedPeriodExtension")
  HRVS_KEYPAD_DOOR_TIMER(DoorLeftOpenInterval, "Map_OLA_833R_DoorLeftOpenInterval")
  HRVS_KEYPAD_DOOR_TIMER(DoorLeftOpenPreAlarmTimer, "Map_OLA_833R_DoorLeftOpenPreAlarmTimer")
  HRVS_KEYPAD_DOOR_TIMER(BeepTimerForDoorLeftOpen, "Map_OLA_833R_BeepTimerForDoorLeftOpen")
  HRVS_KEYPAD_DOOR_TIMER(BeepTimerForDoorForcedOpen, "Map_OLA_833R_BeepTimerForDoorForcedOpen")

  // The line's sizes, then the door partitions.
  void InitKeypadSizes() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void ReadDoorPartition() { ReadFlagsByNumber("Map_OLA_833R_DoorPartition", "_Enabled", FDoorPartition); }
  void WriteDoorPartition() { WriteFlagsByNumber("Map_OLA_833R_DoorPartition", "_Enabled", FDoorPartition); }
  // Start, then end (only after the start was read), then days (only after the end); hours
  // above 23 read 23, minutes above 59 read 59.
  void ReadEnableChime1() {
    ReadUnlockSchedule("Map_OLA_833R_UnlockedStartTime1", "Map_OLA_833R_UnlockedStopTime1",
                       "Map_OLA_833R_UnlockedDays1", *FUnlockSchedule1, true);
  }
  void WriteEnableChime1() {
    WriteUnlockSchedule("Map_OLA_833R_UnlockedStartTime1", "Map_OLA_833R_UnlockedStopTime1",
                        "Map_OLA_833R_UnlockedDays1", *FUnlockSchedule1);
  }
  void ReadEnableChime2() {
    ReadUnlockSchedule("Map_OLA_833R_UnlockedStartTime2", "Map_OLA_833R_UnlockedStopTime2",
                       "Map_OLA_833R_UnlockedDays2", *FUnlockSchedule2, true);
  }
  void WriteEnableChime2() {
    WriteUnlockSchedule("Map_OLA_833R_UnlockedStartTime2", "Map_OLA_833R_UnlockedStopTime2",
                        "Map_OLA_833R_UnlockedDays2", *FUnlockSchedule2);
  }

 protected:
  // The line's rows and the door's.
  const TMapTable& MapList() const override;

 private:
  std::vector<bool> FDoorPartition;
  bool FDoor_Left_Open_PreAlarm = false;
  bool FDoor_Left_Open_Alarm = false;
  bool FDoor_Left_Open_Alarm_Follow = false;
  bool FDoor_Forced_Alarm = false;
  bool FDoor_Forced_Alarm_Follow = false;
  bool FCard_Act_Door_Unlocked = false;
  bool FDoor_Left_Open = false;
  bool FDoor_Forced_Open_Alarm = false;
  bool FDoor_Relock_Closed = false;
  bool FUnlock_On_Rex = false;
  std::unique_ptr<TIntervalSchedule> FUnlockSchedule1;
  std::unique_ptr<TIntervalSchedule> FUnlockSchedule2;
  uint8_t FDoorUnlockedPeriod = 0;
  uint8_t FDoorUnlockedPeriodExtension = 0;
  uint8_t FDoorLeftOpenInterval = 0;
  uint8_t FDoorLeftOpenPreAlarmTimer = 0;
  uint8_t FBeepTimerForDoorLeftOpen = 0;
  uint8_t FBeepTimerForDoorForcedOpen = 0;
};

// From firmware 1.08: five default label messages, and no LCD messages.
class TOLA833R_V1_08 : public TOLA833R {
  NX_CLASS(TOLA833R_V1_08, TOLA833R)
 public:
  TOLA833R_V1_08();
  ~TOLA833R_V1_08() override;

  TModuleLabelsDefaultMessageList& LabelsDefaultMessages() const { return *FLabelsDefaultMessages; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // Only the 5 label messages (the LCD message list stays empty).
  void CreateKeypadItems() override;
  void ReadLabelsDefaultMessages() {
    ReadWholeList(*FLabelsDefaultMessages, "Map_OLA833R_V1_08_LabelsDefaultMessages", 16);
  }
  void WriteLabelsDefaultMessages() {
    WriteWholeList(*FLabelsDefaultMessages, "Map_OLA833R_V1_08_LabelsDefaultMessages", 16);
  }

 private:
  std::unique_ptr<TModuleLabelsDefaultMessageList> FLabelsDefaultMessages;
};

// From firmware 1.60: the input zone configuration (any byte kept) and the bypass delay of a
// forced door (no lower bound).
class TJ833R_V1_60 : public TOLA833R_V1_08 {
  NX_CLASS(TJ833R_V1_60, TOLA833R_V1_08)
 public:
  TJ833R_V1_60() = default;

  uint8_t InputZoneConfig() const { return fEOL; }
  HRVS_KEYPAD_BYTE(BypassDoorForcedDelay, "Map_J833R__BypassDoorForcedDelay")

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // A key the list lacks reads 0.
  virtual void ReadInputZoneConfig();
  virtual void WriteInputZoneConfig() { WriteByte("Map_J833R_InputZoneConfig", fEOL); }

 private:
  uint8_t fEOL = 0;
  uint8_t FBypassDoorForcedDelay = 0;
};

}  // namespace panel
