// The KRN1350 LCD keypads of the KRN6 line ("KRN6-833", family 27) and their access-control
// variant KRN1350AC ("KRN6-833AC", family 26), which adds a card reader controlling one
// door: 8 partitions, 96 zones, a 32768-byte image with 96 zone, 999 user and 532 extra
// labels of 16 characters, read and written through the "Map_KRN1350_" and
// "Map_KRN1350AC_" keys. Each firmware is a class of its own, picked by the keypad factory
// from the version word.
//
// Members a firmware class declares beside an inherited one of the same name live side by
// side, each reached through its own class: TKRN1350AC_V2_00::KeypadTamper beside
// TKRN1350::KeypadTamper (the same image bit; the V2_00 one is written last, so the image
// ends with its value). TimeFormat is declared by each firmware that has one.
//
// Kept as the layouts give them: on the KRN1350AC V1_00 the reader's two follow-status
// options are bits 5 and 6 of byte 25, which are also the chime bits of zones 78 and 79;
// they are written after the zone chimes, so the options win. The door timers' setters
// store 0 as 1, their readers take the byte as it is.
#pragma once

#include "panel/items/module_messages.h"
#include "panel/items/schedules.h"
#include "panel/modules/keypads/krn6_keypads.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace panel {

class TKRN1350 : public TKRN6 {
  NX_CLASS(TKRN1350, TKRN6)
 public:
  TKRN1350();
  ~TKRN1350() override;

  // Partition p from 1 to 8; outside them false, and a write there changes nothing.
  bool GetPartition_Enabled(int64_t Index) const { return ElementAt(FPartition_Enabled, Index); }
  void SetPartition_Enabled(int64_t Index, bool Value) { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  HRVS_KEYPAD_FLAG(DisplayCodeEntry, "Map_KRN1350_DisplayCodeEntry")
  HRVS_KEYPAD_FLAG(DisplayExitDelay, "Map_KRN1350_DisplayExitDelay")
  HRVS_KEYPAD_FLAG(DisplayEntryDelay, "Map_KRN1350_DisplayEntryDelay")
  HRVS_KEYPAD_FLAG(PressBtnForNormalMode, "Map_KRN1350_PressBtnForNormalMode")
  HRVS_KEYPAD_ENUM_BIT(TDateDisplayOption, DateDisplayOption, "Map_KRN1350_DateDisplayOption")
  HRVS_KEYPAD_FLAG(KeypadTamper, "Map_KRN1350_KeypadTamper")
  HRVS_KEYPAD_BYTE(ContrastSetting, "Map_KRN1350_ContrastSetting")
  HRVS_KEYPAD_BYTE(BackLightSetting, "Map_KRN1350_BackLightSetting")
  HRVS_KEYPAD_BYTE(ScrollingDelay, "Map_KRN1350_ScrollingDelay")
  TModuleZoneMessageList& ZoneMessages() const { return *FZoneMessages; }
  TModuleUserMessageList& UserMessages() const { return *FUserMessages; }
  TModuleExtraMessageList& ExtraMessages() const { return *FExtraMessages; }
  // Stores a different character set and marks the keypad; the character map and code
  // page stay as the keypad loaded them.
  void SetLCDCharSet(uint8_t Value) override { StoreOption(FLCDCharSet, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(32768); }
  // 8 partitions, 96 zones.
  void InitKeypadSizes() override;
  // The parent's steps, InitKeypadSizes, then AddKeypadMessages.
  void AfterCreation() override;
  // The KRN6 part; from another KRN1350 the partitions it has, the options, the character
  // set, and each message list whose count is this keypad's (a list of another count stays).
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetZoneChime(int64_t Index, bool Value) override { SetZoneChimeFlag(Index, Value); }
  void ReadZoneChime() override { ReadBitmap("Map_KRN1350_ZoneChime", FZoneChime); }
  void WriteZoneChime() override { WriteBitmap("Map_KRN1350_ZoneChime", FZoneChime); }
  HRVS_KRN_FLAG_GROUP(Muting, "Map_KRN1350_Muting")
  HRVS_KRN_FLAG_GROUP(Beep, "Map_KRN1350_Beep")
  HRVS_KRN_FLAG_GROUP(Chime, "Map_KRN1350_Chime")
  HRVS_KRN_FLAG_GROUP(ConfidentialMode, "Map_KRN1350_ConfidentialMode")
  HRVS_KRN_FLAG_GROUP(SystemTroubleWarning, "Map_KRN1350_SystemTroubleWarning")
  HRVS_KRN_FLAG_GROUP(CommunicatorTroubleWarning, "Map_KRN1350_CommunicatorTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ModulesTroubleWarning, "Map_KRN1350_ModulesTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ZoneTroubleWarning, "Map_KRN1350_ZoneTroubleWarning")
  void SetConfidentialModeTimer(uint8_t Value) override { SetTimer(Value); }
  void ReadConfidentialModeTimer() override { ReadByte("Map_KRN1350_ConfidentialModeTimer", FConfidentialModeTimer); }
  void WriteConfidentialModeTimer() override {
    WriteByte("Map_KRN1350_ConfidentialModeTimer", FConfidentialModeTimer);
  }
  // Another schedule's times are taken and the keypad is marked changed, also when they
  // were the same.
  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN1350_ChimeStartTime", "Map_KRN1350_ChimeStopTime", *FEnableChime, false);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN1350_ChimeStartTime", "Map_KRN1350_ChimeStopTime", *FEnableChime);
  }

  void ReadPartition_Enabled() { ReadFlagsByNumber("Map_KRN1350_Partition", "_Enabled", FPartition_Enabled); }
  void WritePartition_Enabled() { WriteFlagsByNumber("Map_KRN1350_Partition", "_Enabled", FPartition_Enabled); }
  // Message k of a list at occurrence k + 1 of its key, 16 bytes each.
  void ReadZoneMessages() { ReadLCDMessages(*FZoneMessages, MapValue("Map_KRN1350_ZoneMessages")); }
  void WriteZoneMessages() { WriteLCDMessages(*FZoneMessages, MapValue("Map_KRN1350_ZoneMessages")); }
  void ReadUserMessages() { ReadLCDMessages(*FUserMessages, MapValue("Map_KRN1350_UserMessages")); }
  void WriteUserMessages() { WriteLCDMessages(*FUserMessages, MapValue("Map_KRN1350_UserMessages")); }
  void ReadExtraMessages() { ReadLCDMessages(*FExtraMessages, MapValue("Map_KRN1350_ExtraMessages")); }
  void WriteExtraMessages() { WriteLCDMessages(*FExtraMessages, MapValue("Map_KRN1350_ExtraMessages")); }

 protected:
  // The 96 zone, 999 user and 532 extra messages.
  void AddKeypadMessages();

 private:
  std::vector<bool> FPartition_Enabled;
  bool FDisplayCodeEntry = false;
  bool FDisplayExitDelay = false;
  bool FDisplayEntryDelay = false;
  bool FPressBtnForNormalMode = false;
  TDateDisplayOption FDateDisplayOption = TDateDisplayOption::tdo_yymmdd;
  bool FKeypadTamper = false;
  uint8_t FContrastSetting = 0;
  uint8_t FBackLightSetting = 0;
  uint8_t FScrollingDelay = 0;
  std::unique_ptr<TModuleZoneMessageList> FZoneMessages;
  std::unique_ptr<TModuleUserMessageList> FUserMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraMessages;
};

class TKRN1350_V1_00 : public TKRN1350 {
  NX_CLASS(TKRN1350_V1_00, TKRN1350)
 public:
  TKRN1350_V1_00();
  HRVS_KEYPAD_FLAG(AudibleAccessFeedback, "Map_KRN1350_V1_00_AudibleAccessFeedback")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  bool FAudibleAccessFeedback = false;
};

class TKRN1350_V1_20 : public TKRN1350_V1_00 {
  NX_CLASS(TKRN1350_V1_20, TKRN1350_V1_00)
 public:
  TKRN1350_V1_20();
  HRVS_KEYPAD_ENUM_BIT(TTimeFormat, TimeFormat, "Map_KRN1350_V1_20_TimeFormat")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
};

// The second firmware: no module name of its own, its own TimeFormat on the first
// firmware's bit.
class TKRN1350_V2_00 : public TKRN1350 {
  NX_CLASS(TKRN1350_V2_00, TKRN1350)
 public:
  TKRN1350_V2_00();
  HRVS_KEYPAD_ENUM_BIT(TTimeFormat, TimeFormat, "Map_KRN1350_V1_20_TimeFormat")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
};

// A firmware that differs from its parent by its default file only.
#define HRVS_KEYPAD_FILE_VERSION(Class, Parent) \
  class Class : public Parent {                 \
    NX_CLASS(Class, Parent)                     \
   public:                                      \
    Class();                                    \
  };

HRVS_KEYPAD_FILE_VERSION(TKRN1350_V2_02, TKRN1350_V2_00)
HRVS_KEYPAD_FILE_VERSION(TKRN1350_V2_03, TKRN1350_V2_00)
HRVS_KEYPAD_FILE_VERSION(TKRN1350_V2_06, TKRN1350_V2_00)

// The KRN1350 with a card reader and its door: the door's partitions, eleven door options,
// two unlock schedules and six timers.
class TKRN1350AC : public TKRN1350 {
  NX_CLASS(TKRN1350AC, TKRN1350)
 public:
  TKRN1350AC();
  ~TKRN1350AC() override;

  HRVS_KEYPAD_DOOR_PROPERTIES
  HRVS_KEYPAD_DOOR_FLAG(Pin_On_Tavrek)

  // As TKRN1350, then the door partitions.
  void InitKeypadSizes() override;
  // The parent's steps, then InitKeypadSizes once more.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  TKeypadDoor FDoor;
};

// The first firmware: the partition-status LED and beep of keypad and reader.
class TKRN1350AC_V1_00 : public TKRN1350AC {
  NX_CLASS(TKRN1350AC_V1_00, TKRN1350AC)
 public:
  TKRN1350AC_V1_00();
  HRVS_KEYPAD_FLAG(Red_Led_Part_Status, "Map_KRN1350AC_V1_00_Red_Led_Part_Status")
  HRVS_KEYPAD_FLAG(Beep_Part_Status, "Map_KRN1350AC_V1_00_Beep_Part_Status")
  HRVS_KEYPAD_FLAG(Reader_Led_Follows_Part_Status, "Map_KRN1350AC_V1_00_ReaderLEDFollowPartStat")
  HRVS_KEYPAD_FLAG(Reader_Beep_Follows_Part_Status, "Map_KRN1350AC_V1_00_ReaderBeepFollowPartStat")
  HRVS_KEYPAD_FLAG(Reader_GreenLED_Access_Granted, "Map_KRN1350AC_V1_00_Reader_GreenLED_Access_Granted")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  bool FRed_Led_Part_Status = false;
  bool FBeep_Part_Status = false;
  bool FReader_Led_Follows_Part_Status = false;
  bool FReader_Beep_Follows_Part_Status = false;
  bool FReader_GreenLED_Access_Granted = false;
};

// The first firmware's later revisions: its default file, and a time format.
class TKRN1350AC_V1_20 : public TKRN1350AC_V1_00 {
  NX_CLASS(TKRN1350AC_V1_20, TKRN1350AC_V1_00)
 public:
  TKRN1350AC_V1_20() = default;
  HRVS_KEYPAD_ENUM_BIT(TTimeFormat, TimeFormat, "Map_KRN1350AC_V1_20_TimeFormat")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
};

// The second firmware: a time format and its own KeypadTamper beside the inherited one.
class TKRN1350AC_V2_00 : public TKRN1350AC {
  NX_CLASS(TKRN1350AC_V2_00, TKRN1350AC)
 public:
  TKRN1350AC_V2_00();
  HRVS_KEYPAD_ENUM_BIT(TTimeFormat, TimeFormat, "Map_KRN1350AC_V2_00_TimeFormat")
  HRVS_KEYPAD_FLAG(KeypadTamper, "Map_KRN1350AC_V2_00_KeypadTamper")
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
  bool FKeypadTamper = false;
};

HRVS_KEYPAD_FILE_VERSION(TKRN1350AC_V2_02, TKRN1350AC_V2_00)
HRVS_KEYPAD_FILE_VERSION(TKRN1350AC_V2_03, TKRN1350AC_V2_00)
HRVS_KEYPAD_FILE_VERSION(TKRN1350AC_V2_06, TKRN1350AC_V2_00)

}  // namespace panel
