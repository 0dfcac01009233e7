// The KVU-J49 keypad (family 16) and its firmware chain TKVUJ49 > TKVUJ49_V1_30 >
// TKVUJ49_V1_40 > TKVUJ49_V2_20 > TKVUJ49_V3_00, and the J49C colour keypad (family 20),
// which derives from TKVUJ49_V3_00. Every setting moves between its property and the image
// through a "Map_KVU_J49_" (or "Map_J49C_") key of the keypad map list; a firmware re-points
// a field by overriding its virtual reader and writer.
//
// The making steps that call the class's own virtual operations run in AfterCreation, parent
// first: InitKeypadSizes, CreateMessages (only the most derived class makes a label holder),
// CreateSpecialEvents, then the address intervals. A J49C is made with its panel's product
// id, stored before those steps, so that the counts that follow the panel hold from the
// start.
//
// Members a firmware declares beside an inherited one of the same name live side by side,
// each reached through its own class: TKVUJ49_V2_20's TimeFormat, DateDisplayOption and
// Messages beside TKVUJ49's, TKVUJ49_V3_00's Messages beside TKVUJ49_V2_20's. Both time
// formats lie on the same image bit; the V2_20 one is written last.
//
// Kept as the layouts give them: the language-name table (12096 to 12223) lies inside the
// user labels (labels 741 to 748 are written over it); FutureUse1 is neither read nor written
// (its bit is InputType's from V1_40 on), nor is AutoDimBackLight from V2_20 on (its bit is
// schedule 2's days); V2_20 reads its labels twice.
//
// Not stored on the V3_00 image: the keyswitch labels (their row starts inside the key
// labels, off the labels' 16-byte grid; their true address is not known) and the module-
// location and module labels (their rows lie past the 91072-byte image). They are neither
// read nor written; a fill leaves them blank.
#pragma once

#include "panel/modules/keypads/keypad_module.h"
#include "panel/options/option_group.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// One keypad LCD byte as a code page 1253 character. Flag false: the Latin capitals (161 to
// 186), the Greek capitals (187 to 209), digits and signs; Flag true: the second table of
// Greek capitals (128 to 159) instead of 187 to 209. Every other byte is a space.
char KeypadLcdByteToGreek(uint8_t B, bool Flag);

// The label lists of the first firmwares: 96 zone, 999 user and 194 extra labels. A changed
// label marks the holder and, through its owner, the keypad.
class TKVUJ49_Messages : public foundation::THalvionObject {
  NX_CLASS(TKVUJ49_Messages, foundation::THalvionObject)
 public:
  TKVUJ49_Messages() : TKVUJ49_Messages(true) {}
  explicit TKVUJ49_Messages(foundation::IHvxIntfBase* OwnerObject) : TKVUJ49_Messages() { SetOwner(OwnerObject); }
  ~TKVUJ49_Messages() override;

  TModuleZoneMessageList& ZoneMessages() const { return *FZoneMessages; }
  TModuleUserMessageList& UserMessages() const { return *FUserMessages; }
  TModuleExtraMessageList& ExtraMessages() const { return *FExtraMessages; }

  // The object's copy; from another holder the three lists.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // The lists, empty unless Fill.
  explicit TKVUJ49_Messages(bool Fill);
  // Hooks List's changes to the holder.
  void Hook(foundation::THalvionObjectList& List);

 private:
  std::unique_ptr<TModuleZoneMessageList> FZoneMessages;
  std::unique_ptr<TModuleUserMessageList> FUserMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraMessages;
};

// The V2_20 labels: 192 zone, 999 user, 4 extra, 8 area, 15 access level, 15 schedule, 32
// door, 32 key, 32 keyswitch, 15 tone, 24 special event, 8 special event and 8 image labels.
class TKVUJ49_V2_20_Messages : public TKVUJ49_Messages {
  NX_CLASS(TKVUJ49_V2_20_Messages, TKVUJ49_Messages)
 public:
  TKVUJ49_V2_20_Messages() : TKVUJ49_V2_20_Messages(true) {}
  explicit TKVUJ49_V2_20_Messages(foundation::IHvxIntfBase* OwnerObject) : TKVUJ49_V2_20_Messages() {
    SetOwner(OwnerObject);
  }
  ~TKVUJ49_V2_20_Messages() override;

  TModuleAreaMessageList& AreaMessages() const { return *FAreaMessages; }
  TModuleExtraMessageList& AccesLevelMessages() const { return *FAccesLevelMessages; }
  TModuleExtraMessageList& ScheduleMessages() const { return *FScheduleMessages; }
  TModuleDoorMessageList& DoorMessages() const { return *FDoorMessages; }
  TModuleKeyMessageList& KeyMessages() const { return *FKeyMessages; }
  TModuleKswMessageList& KeySwitchMessages() const { return *FKeySwitchMessages; }
  TModuleExtraMessageList& ToneMessages() const { return *FToneMessages; }
  TModuleExtraMessageList& SpecialEventMessages() const { return *FSpecialEventMessages; }
  TModuleExtraMessageList& SpecialEventLabelMessages() const { return *FSpecialEventLabelMessages; }
  TModuleExtraMessageList& ImageMessages() const { return *FImageMessages; }

  // The inherited copy, then, from another V2_20 holder, the ten lists.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  explicit TKVUJ49_V2_20_Messages(bool Fill);

 private:
  std::unique_ptr<TModuleAreaMessageList> FAreaMessages;
  std::unique_ptr<TModuleExtraMessageList> FAccesLevelMessages;
  std::unique_ptr<TModuleExtraMessageList> FScheduleMessages;
  std::unique_ptr<TModuleDoorMessageList> FDoorMessages;
  std::unique_ptr<TModuleKeyMessageList> FKeyMessages;
  std::unique_ptr<TModuleKswMessageList> FKeySwitchMessages;
  std::unique_ptr<TModuleExtraMessageList> FToneMessages;
  std::unique_ptr<TModuleExtraMessageList> FSpecialEventMessages;
  std::unique_ptr<TModuleExtraMessageList> FSpecialEventLabelMessages;
  std::unique_ptr<TModuleExtraMessageList> FImageMessages;
};

// The V3_00 labels: the V2_20 lists with the same counts, and 1024 module-location and 1024
// module labels.
class TKVUJ49_V3_00_Messages : public TKVUJ49_V2_20_Messages {
  NX_CLASS(TKVUJ49_V3_00_Messages, TKVUJ49_V2_20_Messages)
 public:
  TKVUJ49_V3_00_Messages();
  explicit TKVUJ49_V3_00_Messages(foundation::IHvxIntfBase* OwnerObject) : TKVUJ49_V3_00_Messages() {
    SetOwner(OwnerObject);
  }
  ~TKVUJ49_V3_00_Messages() override;

  TModuleExtraMessageList& ModuleLocationMessages() const { return *FModuleLocationMessages; }
  TModuleExtraMessageList& ModuleMessages() const { return *FModuleMessages; }

  // The inherited copy, then, from another V3_00 holder, the two lists.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TModuleExtraMessageList> FModuleLocationMessages;
  std::unique_ptr<TModuleExtraMessageList> FModuleMessages;
};

// A special event of the V1_40 firmware on: on or off, a picture, a song and a date.
class TSpecialEventObject : public foundation::TCustomHalvionObject {
  NX_CLASS(TSpecialEventObject, foundation::TCustomHalvionObject)
 public:
  TSpecialEventObject() = default;
  explicit TSpecialEventObject(foundation::IHvxIntfBase* OwnerObject) : TSpecialEventObject() {
    SetOwner(OwnerObject);
  }

  bool EventEnabled() const { return FEventEnabled; }
  void SetEventEnabled(bool Value) { StoreAndMark(*this, FEventEnabled, Value); }
  uint8_t EventImage() const { return FEventImage; }
  void SetEventImage(uint8_t Value) { StoreAndMark(*this, FEventImage, Value); }
  uint8_t EventSong() const { return FEventSong; }
  void SetEventSong(uint8_t Value) { StoreAndMark(*this, FEventSong, Value); }
  platform::DateTime EventDate() const { return FEventDate; }
  void SetEventDate(platform::DateTime Value) { StoreAndMark(*this, FEventDate, Value); }

  // The item's copy, then the four event fields.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  // The firmwares' readers and writers reach the fields through member pointers.
  friend class TKVUJ49_V1_40;
  friend class TKVUJ49_V2_20;
  bool FEventEnabled = false;
  uint8_t FEventImage = 0;
  uint8_t FEventSong = 0;
  platform::DateTime FEventDate = 0;
};

class TSpecialEventList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TSpecialEventList, TSpecialEventObject)
};

enum class TInputType : uint8_t { it_Temperature, it_Zone };
enum class TTemperatureUnit : uint8_t { Fahrenheit, Celsius };

// A KVU-J49 setting over its key: getter, setter (the setter rule) and the virtual reader
// and writer of the field F<Name>; a firmware re-points it with HRVS_KVUJ49_MOVED.
#define HRVS_KVUJ49_FIELD(Type, Name, Key, ReadOp, WriteOp)       \
  Type Name() const { return F##Name; }                           \
  void Set##Name(Type Value) { StoreOption(F##Name, Value); }     \
  virtual void Read##Name() { ReadOp(Key, F##Name); }             \
  virtual void Write##Name() { WriteOp(Key, F##Name); }
#define HRVS_KVUJ49_FLAG(Name, Key) HRVS_KVUJ49_FIELD(bool, Name, Key, ReadFlag, WriteFlag)
#define HRVS_KVUJ49_BYTE(Name, Key) HRVS_KVUJ49_FIELD(uint8_t, Name, Key, ReadByte, WriteByte)
#define HRVS_KVUJ49_ENUM_BIT(Type, Name, Key) HRVS_KVUJ49_FIELD(Type, Name, Key, ReadEnumBit, WriteEnumBit)
#define HRVS_KVUJ49_MOVED(Name, Key, ReadOp, WriteOp)          \
  void Read##Name() override { ReadOp(Key, F##Name); }        \
  void Write##Name() override { WriteOp(Key, F##Name); }

// The first firmware (version 1, revisions 0 to 29): 8 partitions, 96 zones, a 32768-byte
// image.
class TKVUJ49 : public TKeypadModule {
  NX_CLASS(TKVUJ49, TKeypadModule)
 public:
  TKVUJ49();
  ~TKVUJ49() override;

  // ---- Settings. Partitions and zones from 1; outside them false, and a write there
  // changes nothing.
  bool GetPartition_Enabled(int64_t Index) const { return ElementAt(FPartition_Enabled, Index); }
  void SetPartition_Enabled(int64_t Index, bool Value) { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  bool GetZoneChime(int64_t Index) const { return ElementAt(FZoneChime, Index); }
  void SetZoneChime(int64_t Index, bool Value) { SetElementAt(*this, FZoneChime, Index, Value); }
  // Name k (0 to 7) of the loadable languages; "" outside them.
  std::string LanguageArray(int Index) const;
  HRVS_KVUJ49_FLAG(DisplayCodeEntry, "Map_KVU_J49_DisplayCodeEntry")
  HRVS_KVUJ49_FLAG(DisplayExitDelay, "Map_KVU_J49_DisplayExitDelay")
  HRVS_KVUJ49_FLAG(DisplayEntryDelay, "Map_KVU_J49_DisplayEntryDelay")
  HRVS_KVUJ49_FLAG(ConfidentialMode, "Map_KVU_J49_ConfidentialMode")
  HRVS_KVUJ49_ENUM_BIT(TTimeFormat, TimeFormat, "Map_KVU_J49_V2_20_TimeFormat")
  HRVS_KVUJ49_ENUM_BIT(TDateDisplayOption, DateDisplayOption, "Map_KVU_J49_V2_20_DateDisplayOption")
  HRVS_KVUJ49_FLAG(PressBtnForNormalMode, "Map_KVU_J49_PressBtnForNormalMode")
  HRVS_KVUJ49_FLAG(BeepOnExitDelay, "Map_KVU_J49_BeepOnExitDelay")
  HRVS_KVUJ49_FLAG(FutureUse1, "Map_KVU_J49_FutureUse1")
  HRVS_KVUJ49_FLAG(KeypadTamper, "Map_KVU_J49_KeypadTamper")
  HRVS_KVUJ49_FLAG(ChimeAlwaysActivated, "Map_KVU_J49_ChimeAlwaysActivated")
  HRVS_KVUJ49_FLAG(ChimeFollowSchedule, "Map_KVU_J49_ChimeFollowSchedule")
  HRVS_KVUJ49_FLAG(ChimeOnOpening, "Map_KVU_J49_ChimeOnOpening")
  HRVS_KVUJ49_FLAG(ChimeOnClosing, "Map_KVU_J49_ChimeOnClosing")
  HRVS_KVUJ49_FLAG(SystemTroubleWarning, "Map_KVU_J49_SystemTroubleWarning")
  HRVS_KVUJ49_FLAG(CommunicatorTroubleWarning, "Map_KVU_J49_CommunicatorTroubleWarning")
  HRVS_KVUJ49_FLAG(ModulesTroubleWarning, "Map_KVU_J49_ModulesTroubleWarning")
  HRVS_KVUJ49_FLAG(ZoneTroubleWarning, "Map_KVU_J49_ZoneTroubleWarning")
  HRVS_KVUJ49_BYTE(ContrastSetting, "Map_KVU_J49_ContrastSetting")
  HRVS_KVUJ49_BYTE(BackLightSetting, "Map_KVU_J49_BackLightSetting")
  HRVS_KVUJ49_BYTE(Volume, "Map_KVU_J49_Volume")
  uint8_t ConfidentialModeTimer() const { return FConfidentialModeTimer; }
  // Values below 5 become 5.
  void SetConfidentialModeTimer(uint8_t Value) { StoreOption(FConfidentialModeTimer, std::max<uint8_t>(Value, 5)); }
  // The stored number less 4; stored numbers 0 to 4, and numbers past the count of loaded
  // languages, read 0. The setter stores Value + 4.
  uint8_t LanguageNo() const;
  void SetLanguageNo(uint8_t Value) { StoreOption(FLanguageNo, static_cast<uint8_t>(Value + 4)); }
  uint8_t LanguageNbr() const { return FLanguageNbr; }
  const TIntervalSchedule& EnableChime1() const { return *FEnableChime1; }
  const TIntervalSchedule& EnableChime2() const { return *FEnableChime2; }
  // Another schedule's times and days into the own one, then the keypad marked changed.
  void SetEnableChime1(const TIntervalSchedule* Value) { TakeSchedule(*FEnableChime1, Value); }
  // The same, and schedule 2 is written into the image at once.
  void SetEnableChime2(const TIntervalSchedule* Value);
  // Stores and marks a different character set; in any case reloads the character map and
  // code page of the stored set (the table of the keypad's panel).
  void SetLCDCharSet(uint8_t Value) override;
  // The first firmwares' labels; nil on a keypad whose firmware holds its own.
  TKVUJ49_Messages* Messages() const { return FMessages.get(); }

  // ---- The module's operations.
  void InitEEpromSize() override { EepromManager().SetEEpromSize(32768); }
  // 8 partitions, 96 zones.
  void InitKeypadSizes() override;
  // InitKeypadSizes, CreateMessages, the address interval 16 to 223.
  void AfterCreation() override;
  // The keypad part, then the settings (not FutureUse1, not the labels).
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // ---- Readers and writers.
  virtual void ReadPartition_Enabled() { ReadFlagsByNumber("Map_KVU_J49_Partition", "_Enabled", FPartition_Enabled); }
  virtual void WritePartition_Enabled() {
    WriteFlagsByNumber("Map_KVU_J49_Partition", "_Enabled", FPartition_Enabled);
  }
  virtual void ReadZoneChime() { ReadBitmap("Map_KVU_J49_ZoneChime", FZoneChime); }
  virtual void WriteZoneChime() { WriteBitmap("Map_KVU_J49_ZoneChime", FZoneChime); }
  virtual void ReadConfidentialModeTimer() { ReadByte("Map_KVU_J49_ConfidentialModeTimer", FConfidentialModeTimer); }
  virtual void WriteConfidentialModeTimer() {
    WriteByte("Map_KVU_J49_ConfidentialModeTimer", FConfidentialModeTimer);
  }
  // The stored number as it is.
  virtual void ReadLanguageNo() { ReadByte("Map_KVU_J49_LanguageNo", FLanguageNo); }
  virtual void WriteLanguageNo() { WriteByte("Map_KVU_J49_LanguageNo", FLanguageNo); }
  virtual void ReadEnableChime1() {
    ReadChimeSchedule("Map_KVU_J49_ChimeSchedule1StartTime", "Map_KVU_J49_ChimeSchedule1StopTime",
                      "Map_KVU_J49_ChimeSchedule1Days", *FEnableChime1);
  }
  virtual void WriteEnableChime1() {
    WriteUnlockSchedule("Map_KVU_J49_ChimeSchedule1StartTime", "Map_KVU_J49_ChimeSchedule1StopTime",
                        "Map_KVU_J49_ChimeSchedule1Days", *FEnableChime1);
  }
  virtual void ReadEnableChime2() {
    ReadChimeSchedule("Map_KVU_J49_ChimeSchedule2StartTime", "Map_KVU_J49_ChimeSchedule2StopTime",
                      "Map_KVU_J49_ChimeSchedule2Days", *FEnableChime2);
  }
  virtual void WriteEnableChime2() {
    WriteUnlockSchedule("Map_KVU_J49_ChimeSchedule2StartTime", "Map_KVU_J49_ChimeSchedule2StopTime",
                        "Map_KVU_J49_ChimeSchedule2Days", *FEnableChime2);
  }
  virtual void ReadLanguageNbr() { ReadByte("Map_KVU_J49_NbrLanguages", FLanguageNbr); }
  // The eight names of the table at the "LanguagesNamesAddress" row, 16 bytes each, through
  // KeypadLcdByteToGreek; a name whose first byte is 133 is "GREEK".
  void ReadLanguageNames();
  virtual void CreateMessages();
  virtual void FreeMessages() { FMessages.reset(); }
  virtual void ReadMessages();
  virtual void WriteMessages();
  // The labels of the default image (the owner's, or the file image as it is when the owner
  // gives none) as the texts and default texts; the manager's images and file type are
  // restored in every case.
  virtual void LoadDefaultMessages();
  virtual void ReadZoneMessages();
  virtual void ReadUserMessages();
  virtual void ReadExtraMessages();
  virtual void WriteZoneMessages();
  virtual void WriteUserMessages();
  virtual void WriteExtraMessages();

 protected:
  // A chime schedule: start, then end, then days, each only after the one before was read.
  void ReadChimeSchedule(std::string_view StartKey, std::string_view StopKey, std::string_view DaysKey,
                         TIntervalSchedule& Schedule) {
    ReadUnlockSchedule(StartKey, StopKey, DaysKey, Schedule, false);
  }
  // Every label of List from the key's row, Length bytes each (Count -1: to the list's end).
  void ReadLabels(TModuleMessageList& List, std::string_view Key, int32_t Length, int32_t Count = -1,
                  int32_t Offset = 0) {
    ReadMessageList(List, MapValue(Key), Length, Count, Offset);
  }
  void WriteLabels(TModuleMessageList& List, std::string_view Key, int32_t Length, int32_t Count = -1,
                   int32_t Offset = 0) {
    WriteMessageList(List, MapValue(Key), Length, Count, Offset);
  }

  std::vector<bool> FPartition_Enabled;
  std::vector<bool> FZoneChime;
  std::array<std::string, 8> FLanguageArray;
  std::unique_ptr<TIntervalSchedule> FEnableChime1;
  std::unique_ptr<TIntervalSchedule> FEnableChime2;
  uint8_t FLanguageNbr = 0;
  uint8_t FLanguageNo = 0;
  uint8_t FConfidentialModeTimer = 0;
  uint8_t FContrastSetting = 0;
  uint8_t FBackLightSetting = 0;
  uint8_t FVolume = 0;
  bool FDisplayCodeEntry = false;
  bool FDisplayExitDelay = false;
  bool FDisplayEntryDelay = false;
  bool FConfidentialMode = false;
  bool FPressBtnForNormalMode = false;
  bool FBeepOnExitDelay = false;
  bool FFutureUse1 = false;
  bool FKeypadTamper = false;
  bool FChimeAlwaysActivated = false;
  bool FChimeFollowSchedule = false;
  bool FChimeOnOpening = false;
  bool FChimeOnClosing = false;
  bool FSystemTroubleWarning = false;
  bool FCommunicatorTroubleWarning = false;
  bool FModulesTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
  TDateDisplayOption FDateDisplayOption = TDateDisplayOption::tdo_yymmdd;

 private:
  std::unique_ptr<TKVUJ49_Messages> FMessages;
};

// Firmware 1.30: three display options.
class TKVUJ49_V1_30 : public TKVUJ49 {
  NX_CLASS(TKVUJ49_V1_30, TKVUJ49)
 public:
  TKVUJ49_V1_30() = default;

  HRVS_KVUJ49_FLAG(NeedCodeToViewPlans, "Map_KVU_J49_V1_30_NeedCodeToViewPlans")
  HRVS_KVUJ49_FLAG(AutoDimBackLight, "Map_KVU_J49_V1_30_AutoDimBackLight")
  HRVS_KVUJ49_FLAG(AutoSwitchGrid, "Map_KVU_J49_V1_30_AutoSwitchGrid")
  virtual void ReadV1_30Options();
  virtual void WriteV1_30Options();

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 protected:
  bool FNeedCodeToViewPlans = false;
  bool FAutoDimBackLight = false;
  bool FAutoSwitchGrid = false;
};

// Firmware 1.40: temperatures, two alarm clocks, songs and eight special events.
class TKVUJ49_V1_40 : public TKVUJ49_V1_30 {
  NX_CLASS(TKVUJ49_V1_40, TKVUJ49_V1_30)
 public:
  TKVUJ49_V1_40();
  ~TKVUJ49_V1_40() override;

  HRVS_KVUJ49_ENUM_BIT(TInputType, InputType, "Map_KVU_J49_V1_40_InputType")
  HRVS_KVUJ49_FLAG(OutsideTemp, "Map_KVU_J49_V1_40_OutsideTemp")
  HRVS_KVUJ49_FLAG(InsideTemp, "Map_KVU_J49_V1_40_InsideTemp")
  HRVS_KVUJ49_FLAG(AreaStatusScreen, "Map_KVU_J49_V1_40_AreaStatusScreen")
  HRVS_KVUJ49_ENUM_BIT(TTemperatureUnit, TemperatureUnit, "Map_KVU_J49_V1_40_TemperatureUnit")
  HRVS_KVUJ49_BYTE(CalibrateOutside, "Map_KVU_J49_V1_40_CalibrateOutside")
  HRVS_KVUJ49_BYTE(CalibrateInside, "Map_KVU_J49_V1_40_CalibrateInside")
  HRVS_KVUJ49_FLAG(Alarm1ClockEnable, "Map_KVU_J49_V1_40_AlarmClock1_Enable")
  HRVS_KVUJ49_FLAG(Alarm2ClockEnable, "Map_KVU_J49_V1_40_AlarmClock2_Enable")
  HRVS_KVUJ49_FLAG(AlarmsClockActive, "Map_KVU_J49_V1_40_AlarmsClock_Active")
  platform::DateTime AlarmClock1Time() const { return FAlarmClock1Time; }
  void SetAlarmClock1Time(platform::DateTime Value) { StoreOption(FAlarmClock1Time, Value); }
  platform::DateTime AlarmClock2Time() const { return FAlarmClock2Time; }
  void SetAlarmClock2Time(platform::DateTime Value) { StoreOption(FAlarmClock2Time, Value); }
  TSetWeekDays AlarmClock2Days() const { return FAlarmClock2Days; }
  void SetAlarmClock2Days(TSetWeekDays Value) { StoreOption(FAlarmClock2Days, Value); }
  HRVS_KVUJ49_BYTE(AlarmClockSong, "Map_KVU_J49_V1_40_AlarmClockSong")
  HRVS_KVUJ49_BYTE(ChimeSong, "Map_KVU_J49_V1_40_ChimeSong")
  HRVS_KVUJ49_BYTE(ExitDelaySong, "Map_KVU_J49_V1_40_ExitDelaySong")
  HRVS_KVUJ49_BYTE(EntryDelaySong, "Map_KVU_J49_V1_40_EntryDelaySong")
  HRVS_KVUJ49_BYTE(AlarmSong, "Map_KVU_J49_V1_40_AlarmSong")
  HRVS_KVUJ49_BYTE(FireAlarmSong, "Map_KVU_J49_V1_40_FireAlarmSong")
  TSpecialEventList& SpecialEventList() const { return *FSpecialEventList; }

  // Hour and minute as plain numbers; a pair that is no time reads 0:00.
  virtual void ReadAlarmClock1Time() { ReadClockTime("Map_KVU_J49_V1_40_AlarmClock1Time", FAlarmClock1Time); }
  virtual void WriteAlarmClock1Time() { WriteClockTime("Map_KVU_J49_V1_40_AlarmClock1Time", FAlarmClock1Time); }
  virtual void ReadAlarmClock2Time() { ReadClockTime("Map_KVU_J49_V1_40_AlarmClock2Time", FAlarmClock2Time); }
  virtual void WriteAlarmClock2Time() { WriteClockTime("Map_KVU_J49_V1_40_AlarmClock2Time", FAlarmClock2Time); }
  // Bit d day d; bit 7 ignored, written clear.
  virtual void ReadAlarmClock2Days() { ReadWeekDays("Map_KVU_J49_V1_40_AlarmClock2Days", FAlarmClock2Days); }
  virtual void WriteAlarmClock2Days() { WriteWeekDays("Map_KVU_J49_V1_40_AlarmClock2Days", FAlarmClock2Days); }
  // Events 1 to 8; the readers stop at the first event whose row gives nothing.
  virtual void ReadEventEnabled() { ReadEventsEnabled("Map_KVU_J49_V1_40_EventEnabled"); }
  virtual void WriteEventEnabled() { WriteEventsEnabled("Map_KVU_J49_V1_40_EventEnabled"); }
  virtual void ReadEventSong() { ReadEventBytes("Map_KVU_J49_V1_40_EventSong", &TSpecialEventObject::FEventSong); }
  virtual void WriteEventSong() { WriteEventBytes("Map_KVU_J49_V1_40_EventSong", &TSpecialEventObject::FEventSong); }
  virtual void ReadEventImage() {
    ReadEventBytes("Map_KVU_J49_V1_40_EventImage", &TSpecialEventObject::FEventImage);
  }
  virtual void WriteEventImage() {
    WriteEventBytes("Map_KVU_J49_V1_40_EventImage", &TSpecialEventObject::FEventImage);
  }
  // Century, year, month, day; bytes that form no date read 1 January 2000.
  virtual void ReadEventDate() { ReadEventDates("Map_KVU_J49_V1_40_EventDate", false); }
  virtual void WriteEventDate() { WriteEventDates("Map_KVU_J49_V1_40_EventDate"); }
  // The eight events.
  virtual void CreateSpecialEvents();

  // The V1_30 steps, CreateSpecialEvents, the address intervals 16 to 175 and 192 to 223.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 protected:
  void ReadClockTime(std::string_view Key, platform::DateTime& Field);
  void WriteClockTime(std::string_view Key, platform::DateTime Value);
  void ReadWeekDays(std::string_view Key, TSetWeekDays& Field);
  void WriteWeekDays(std::string_view Key, TSetWeekDays Value) { WriteByte(Key, WeekDaysToByte(Value)); }
  // Event n's flag is bit n - 1 of the row Prefix + n.
  void ReadEventsEnabled(std::string_view Prefix);
  void WriteEventsEnabled(std::string_view Prefix);
  // Event n's byte at occurrence n.
  void ReadEventBytes(std::string_view Key, uint8_t TSpecialEventObject::*Field);
  void WriteEventBytes(std::string_view Key, uint8_t TSpecialEventObject::*Field);
  // RaiseZeros: a zero year, month or day byte reads as 1.
  void ReadEventDates(std::string_view Key, bool RaiseZeros);
  void WriteEventDates(std::string_view Key);

  TInputType FInputType = TInputType::it_Temperature;
  uint8_t FCalibrateOutside = 0;
  uint8_t FCalibrateInside = 0;
  bool FOutsideTemp = false;
  bool FInsideTemp = false;
  bool FAreaStatusScreen = false;
  TTemperatureUnit FTemperatureUnit = TTemperatureUnit::Fahrenheit;
  bool FAlarm1ClockEnable = false;
  bool FAlarm2ClockEnable = false;
  bool FAlarmsClockActive = false;
  platform::DateTime FAlarmClock1Time = 0;
  platform::DateTime FAlarmClock2Time = 0;
  uint8_t FAlarmClockSong = 0;
  TSetWeekDays FAlarmClock2Days;
  uint8_t FChimeSong = 0;
  uint8_t FExitDelaySong = 0;
  uint8_t FEntryDelaySong = 0;
  uint8_t FAlarmSong = 0;
  uint8_t FFireAlarmSong = 0;
  std::unique_ptr<TSpecialEventList> FSpecialEventList;
};

// Firmware 2.20 on (and every version but 1 and 2): a new layout, 192 zones, thirteen label
// lists, dimming, temperatures read from other bus modules.
class TKVUJ49_V2_20 : public TKVUJ49_V1_40 {
  NX_CLASS(TKVUJ49_V2_20, TKVUJ49_V1_40)
 public:
  TKVUJ49_V2_20() = default;
  ~TKVUJ49_V2_20() override;

  // This firmware's labels; nil on a keypad whose firmware holds its own.
  TKVUJ49_V2_20_Messages* Messages() const { return FMessages.get(); }
  TTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat Value) { StoreOption(FTimeFormat, Value); }
  TDateDisplayOption DateDisplayOption() const { return FDateDisplayOption; }
  void SetDateDisplayOption(TDateDisplayOption Value) { StoreOption(FDateDisplayOption, Value); }
  void ReadTimeFormat2() { ReadEnumBit("Map_KVU_J49_V2_20_TimeFormat", FTimeFormat); }
  void WriteTimeFormat2() { WriteEnumBit("Map_KVU_J49_V2_20_TimeFormat", FTimeFormat); }
  void ReadDateDisplayOption2() { ReadEnumBit("Map_KVU_J49_V2_20_DateDisplayOption", FDateDisplayOption); }
  void WriteDateDisplayOption2() { WriteEnumBit("Map_KVU_J49_V2_20_DateDisplayOption", FDateDisplayOption); }
  HRVS_KVUJ49_BYTE(DimDelay, "Map_KVU_J49_V2_20_DimDelay")
  uint8_t DimIntensity() const { return FDimIntensity; }
  // Values above 15 become 15, also when read.
  void SetDimIntensity(uint8_t Value) { StoreOption(FDimIntensity, std::min<uint8_t>(Value, 15)); }
  virtual void ReadDimIntensity();
  virtual void WriteDimIntensity() { WriteByte("Map_KVU_J49_V2_20_DimIntensity", FDimIntensity); }
  HRVS_KVUJ49_FLAG(InternalTempFromKeypad, "Map_KVU_J49_V2_20_InternalTempFromKeypad")
  HRVS_KVUJ49_FLAG(ExternalTempFromKeypad, "Map_KVU_J49_V2_20_ExternalTempFromKeypad")
  HRVS_KVUJ49_FLAG(SendDataOnBus, "Map_KVU_J49_V2_20_SendDataOnBus")
  // 8 hexadecimal digits, the bytes in image order.
  const std::string& InTemperatureReaderSN() const { return FInTemperatureReaderSN; }
  void SetInTemperatureReaderSN(const std::string& Value) { StoreOption(FInTemperatureReaderSN, Value.substr(0, 255)); }
  const std::string& OutTemperatureReaderSN() const { return FOutTemperatureReaderSN; }
  void SetOutTemperatureReaderSN(const std::string& Value) {
    StoreOption(FOutTemperatureReaderSN, Value.substr(0, 255));
  }
  virtual void ReadInTemperatureReaderSN() { ReadReaderSN("Map_KVU_J49_V2_20_InTemperatureReaderSN", FInTemperatureReaderSN); }
  virtual void WriteInTemperatureReaderSN() {
    WriteReaderSN("Map_KVU_J49_V2_20_InTemperatureReaderSN", FInTemperatureReaderSN);
  }
  virtual void ReadOutTemperatureReaderSN() {
    ReadReaderSN("Map_KVU_J49_V2_20_OutTemperatureReaderSN", FOutTemperatureReaderSN);
  }
  virtual void WriteOutTemperatureReaderSN() {
    WriteReaderSN("Map_KVU_J49_V2_20_OutTemperatureReaderSN", FOutTemperatureReaderSN);
  }
  // 1 to 12: the setters raise 0 and less to 1 and lower more than 12 to 12; the readers
  // take the byte as it is.
  int32_t InsideTempReaderInput() const { return FInsideTempReaderInput; }
  void SetInsideTempReaderInput(int32_t Value) { StoreOption(FInsideTempReaderInput, std::clamp(Value, 1, 12)); }
  int32_t OutsideTempReaderInput() const { return FOutsideTempReaderInput; }
  void SetOutsideTempReaderInput(int32_t Value) { StoreOption(FOutsideTempReaderInput, std::clamp(Value, 1, 12)); }
  virtual void ReadInsideTempReaderInput() { ReadInputNumber("Map_KVU_J49_V2_20_InsideTempReaderInput", FInsideTempReaderInput); }
  virtual void WriteInsideTempReaderInput() {
    WriteByte("Map_KVU_J49_V2_20_InsideTempReaderInput", static_cast<uint8_t>(FInsideTempReaderInput));
  }
  virtual void ReadOutsideTempReaderInput() {
    ReadInputNumber("Map_KVU_J49_V2_20_OutsideTempReaderInput", FOutsideTempReaderInput);
  }
  virtual void WriteOutsideTempReaderInput() {
    WriteByte("Map_KVU_J49_V2_20_OutsideTempReaderInput", static_cast<uint8_t>(FOutsideTempReaderInput));
  }

  // ---- The settings this layout moves.
  // Partitions 1 to 8 from one byte, 9 on from the bytes after 217.
  void ReadPartition_Enabled() override;
  void WritePartition_Enabled() override;
  HRVS_KVUJ49_MOVED(ChimeAlwaysActivated, "Map_KVU_J49_V2_20_ChimeAlwaysActivated", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(ChimeFollowSchedule, "Map_KVU_J49_V2_20_ChimeFollowSchedule", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(ChimeOnOpening, "Map_KVU_J49_V2_20_ChimeOnOpening", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(ChimeOnClosing, "Map_KVU_J49_V2_20_ChimeOnClosing", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(BackLightSetting, "Map_KVU_J49_V2_20_BackLightSetting", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(ContrastSetting, "Map_KVU_J49_V2_20_ContrastSetting", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(Volume, "Map_KVU_J49_V2_20_Volume", ReadByte, WriteByte)
  void ReadLanguageNo() override { ReadByte("Map_KVU_J49_V2_20_LanguageNo", FLanguageNo); }
  void WriteLanguageNo() override { WriteByte("Map_KVU_J49_V2_20_LanguageNo", FLanguageNo); }
  void ReadEnableChime1() override {
    ReadChimeSchedule("Map_KVU_J49_V2_20_ChimeSchedule1StartTime", "Map_KVU_J49_V2_20_ChimeSchedule1StopTime",
                      "Map_KVU_J49_V2_20_ChimeSchedule1Days", *FEnableChime1);
  }
  void WriteEnableChime1() override {
    WriteUnlockSchedule("Map_KVU_J49_V2_20_ChimeSchedule1StartTime", "Map_KVU_J49_V2_20_ChimeSchedule1StopTime",
                        "Map_KVU_J49_V2_20_ChimeSchedule1Days", *FEnableChime1);
  }
  void ReadEnableChime2() override {
    ReadChimeSchedule("Map_KVU_J49_V2_20_ChimeSchedule2StartTime", "Map_KVU_J49_V2_20_ChimeSchedule2StopTime",
                      "Map_KVU_J49_V2_20_ChimeSchedule2Days", *FEnableChime2);
  }
  void WriteEnableChime2() override {
    WriteUnlockSchedule("Map_KVU_J49_V2_20_ChimeSchedule2StartTime", "Map_KVU_J49_V2_20_ChimeSchedule2StopTime",
                        "Map_KVU_J49_V2_20_ChimeSchedule2Days", *FEnableChime2);
  }
  HRVS_KVUJ49_MOVED(NeedCodeToViewPlans, "Map_KVU_J49_V2_20_NeedCodeToViewPlans", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(AutoSwitchGrid, "Map_KVU_J49_V2_20_AutoSwitchGrid", ReadFlag, WriteFlag)
  // NeedCodeToViewPlans and AutoSwitchGrid only.
  void ReadV1_30Options() override;
  void WriteV1_30Options() override;
  HRVS_KVUJ49_MOVED(InsideTemp, "Map_KVU_J49_V2_20_InsideTemp", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(AreaStatusScreen, "Map_KVU_J49_V2_20_AreaStatusScreen", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(OutsideTemp, "Map_KVU_J49_V2_20_OutsideTemp", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(TemperatureUnit, "Map_KVU_J49_V2_20_TemperatureUnit", ReadEnumBit, WriteEnumBit)
  HRVS_KVUJ49_MOVED(Alarm1ClockEnable, "Map_KVU_J49_V2_20_AlarmClock1_Enable", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(Alarm2ClockEnable, "Map_KVU_J49_V2_20_AlarmClock2_Enable", ReadFlag, WriteFlag)
  HRVS_KVUJ49_MOVED(AlarmsClockActive, "Map_KVU_J49_V2_20_AlarmsClock_Active", ReadFlag, WriteFlag)
  // Hour and minute in BCD: a byte with a digit above 9 leaves the time as it was.
  void ReadAlarmClock1Time() override { ReadBcdTime("Map_KVU_J49_V2_20_AlarmClock1Time", FAlarmClock1Time); }
  void WriteAlarmClock1Time() override { WriteBcdTime("Map_KVU_J49_V2_20_AlarmClock1Time", FAlarmClock1Time); }
  void ReadAlarmClock2Time() override { ReadBcdTime("Map_KVU_J49_V2_20_AlarmClock2Time", FAlarmClock2Time); }
  void WriteAlarmClock2Time() override { WriteBcdTime("Map_KVU_J49_V2_20_AlarmClock2Time", FAlarmClock2Time); }
  void ReadAlarmClock2Days() override { ReadWeekDays("Map_KVU_J49_V2_20_AlarmClock2Days", FAlarmClock2Days); }
  void WriteAlarmClock2Days() override { WriteWeekDays("Map_KVU_J49_V2_20_AlarmClock2Days", FAlarmClock2Days); }
  HRVS_KVUJ49_MOVED(AlarmClockSong, "Map_KVU_J49_V2_20_AlarmClockSong", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(ChimeSong, "Map_KVU_J49_V2_20_ChimeSong", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(ExitDelaySong, "Map_KVU_J49_V2_20_ExitDelaySong", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(EntryDelaySong, "Map_KVU_J49_V2_20_EntryDelaySong", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(AlarmSong, "Map_KVU_J49_V2_20_AlarmSong", ReadByte, WriteByte)
  HRVS_KVUJ49_MOVED(FireAlarmSong, "Map_KVU_J49_V2_20_FireAlarmSong", ReadByte, WriteByte)
  void ReadEventEnabled() override { ReadEventsEnabled("Map_KVU_J49_V2_20_EventEnabled"); }
  void WriteEventEnabled() override { WriteEventsEnabled("Map_KVU_J49_V2_20_EventEnabled"); }
  void ReadEventSong() override { ReadEventBytes("Map_KVU_J49_V2_20_EventSong", &TSpecialEventObject::FEventSong); }
  void WriteEventSong() override {
    WriteEventBytes("Map_KVU_J49_V2_20_EventSong", &TSpecialEventObject::FEventSong);
  }
  void ReadEventImage() override {
    ReadEventBytes("Map_KVU_J49_V2_20_EventImage", &TSpecialEventObject::FEventImage);
  }
  void WriteEventImage() override {
    WriteEventBytes("Map_KVU_J49_V2_20_EventImage", &TSpecialEventObject::FEventImage);
  }
  // Zero year, month and day bytes read as 1.
  void ReadEventDate() override { ReadEventDates("Map_KVU_J49_V2_20_EventDate", true); }
  void WriteEventDate() override { WriteEventDates("Map_KVU_J49_V2_20_EventDate"); }

  // ---- Labels.
  void CreateMessages() override;
  void FreeMessages() override { FMessages.reset(); }
  void ReadMessages() override;
  void WriteMessages() override;
  void LoadDefaultMessages() override;
  // Zone labels 1 to 96, then 97 to 192 from the second block.
  void ReadZoneMessages() override;
  void ReadUserMessages() override;
  // Extra labels 1 to 4 from four rows of their own.
  void ReadExtraMessages() override;
  void WriteZoneMessages() override;
  void WriteUserMessages() override;
  void WriteExtraMessages() override;
  virtual void ReadAreaMessages();
  virtual void ReadAccessLevelMessages();
  virtual void ReadScheduleMessages();
  virtual void ReadDoorMessages();
  virtual void ReadKeyMessages();
  virtual void ReadKeySwitchMessages();
  virtual void ReadToneMessages();
  virtual void ReadSpecialEventMessages();
  virtual void ReadSpecialEventLabelMessages();
  virtual void ReadImageMessages();
  virtual void WriteAreaMessages();
  virtual void WriteAccessLevelMessages();
  virtual void WriteScheduleMessages();
  virtual void WriteDoorMessages();
  virtual void WriteKeyMessages();
  virtual void WriteKeySwitchMessages();
  virtual void WriteToneMessages();
  virtual void WriteSpecialEventMessages();
  virtual void WriteSpecialEventLabelMessages();
  virtual void WriteImageMessages();

  // 8 partitions, 192 zones.
  void InitKeypadSizes() override;
  // The V1_40 copy, then this firmware's time format and date order, and its labels when
  // both keypads hold this firmware's holder.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 protected:
  void ReadBcdTime(std::string_view Key, platform::DateTime& Field);
  void WriteBcdTime(std::string_view Key, platform::DateTime Value);
  void ReadReaderSN(std::string_view Key, std::string& Field);
  void WriteReaderSN(std::string_view Key, const std::string& Value);
  void ReadInputNumber(std::string_view Key, int32_t& Field);
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
  TDateDisplayOption FDateDisplayOption = TDateDisplayOption::tdo_yymmdd;
  uint8_t FDimIntensity = 0;
  uint8_t FDimDelay = 0;
  bool FSendDataOnBus = false;
  bool FInternalTempFromKeypad = false;
  bool FExternalTempFromKeypad = false;
  std::string FInTemperatureReaderSN;
  std::string FOutTemperatureReaderSN;
  int32_t FInsideTempReaderInput = 0;
  int32_t FOutsideTempReaderInput = 0;

 private:
  std::unique_ptr<TKVUJ49_V2_20_Messages> FMessages;
};

// Firmware 3.00, the base of the J49C: a 91072-byte image, counts by the panel's product id,
// 32-character zone, area and global labels, zone chimes past zone 192.
class TKVUJ49_V3_00 : public TKVUJ49_V2_20 {
  NX_CLASS(TKVUJ49_V3_00, TKVUJ49_V2_20)
 public:
  TKVUJ49_V3_00();
  ~TKVUJ49_V3_00() override;

  TKVUJ49_V3_00_Messages* Messages() const { return FMessages.get(); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(91072); }
  // By the panel's product id: 173 32 partitions and 384 zones, 41216 8 and 96, 41250 4 and
  // 48, 41251 and 41325 8 and 192; any other keeps the counts it has (8 and 192 when made).
  void InitKeypadSizes() override;
  // The V2_20 steps, AreaStatusScreen on and AutoSwitchGrid off (no change mark), the
  // address intervals 16 to 159 and 192 to 223.
  void AfterCreation() override;
  // Zones 1 to 192 from bytes 16 to 39, 193 on from byte 128.
  void ReadZoneChime() override;
  void WriteZoneChime() override;

  void CreateMessages() override;
  void FreeMessages() override { FMessages.reset(); }
  void ReadMessages() override;
  void WriteMessages() override;
  void LoadDefaultMessages() override;
  void ReadZoneMessages() override;
  void ReadUserMessages() override;
  // The global label (32 characters), the all-door and always labels; not extra label 4.
  void ReadExtraMessages() override;
  void WriteZoneMessages() override;
  void WriteUserMessages() override;
  void WriteExtraMessages() override;
  void ReadAreaMessages() override;
  void ReadAccessLevelMessages() override;
  void ReadScheduleMessages() override;
  void ReadDoorMessages() override;
  void ReadKeyMessages() override;
  // Not stored: neither read nor written.
  void ReadKeySwitchMessages() override {}
  void ReadToneMessages() override;
  void ReadSpecialEventMessages() override;
  void ReadSpecialEventLabelMessages() override;
  void ReadImageMessages() override;
  void WriteAreaMessages() override;
  void WriteAccessLevelMessages() override;
  void WriteScheduleMessages() override;
  void WriteDoorMessages() override;
  void WriteKeyMessages() override;
  void WriteKeySwitchMessages() override {}
  void WriteToneMessages() override;
  void WriteSpecialEventMessages() override;
  void WriteSpecialEventLabelMessages() override;
  void WriteImageMessages() override;
  // Not stored (past the image): neither read nor written.
  virtual void ReadModuleLocationMessages() {}
  virtual void WriteModuleLocationMessages() {}
  virtual void ReadModuleMessages() {}
  virtual void WriteModuleMessages() {}

 private:
  std::unique_ptr<TKVUJ49_V3_00_Messages> FMessages;
};

// The J49C colour keypad: four screen colours with the default image's, a screensaver and a
// picture-view delay, a dim schedule and two display flags.
class TJ49C : public TKVUJ49_V3_00 {
  NX_CLASS(TJ49C, TKVUJ49_V3_00)
 public:
  TJ49C();
  // Stores the panel's product id before the making steps run.
  explicit TJ49C(uint32_t sPanelId);
  ~TJ49C() override;

  // Made whole for the panel sPanelId.
  static TModulePtr CreateJ49CKeypad(uint32_t sPanelId);

  // Colours 0 to 23: more is stored as 23 (the readers take the byte as it is).
  uint8_t BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(uint8_t Value) { StoreOption(FBackgroundColor, std::min<uint8_t>(Value, 23)); }
  uint8_t ForegroundColor() const { return FForegroundColor; }
  void SetForegroundColor(uint8_t Value) { StoreOption(FForegroundColor, std::min<uint8_t>(Value, 23)); }
  uint8_t FontColor() const { return FFontColor; }
  void SetFontColor(uint8_t Value) { StoreOption(FFontColor, std::min<uint8_t>(Value, 23)); }
  uint8_t HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(uint8_t Value) { StoreOption(FHighlightColor, std::min<uint8_t>(Value, 23)); }
  uint8_t ScreensaverDelay() const { return FScreensaverDelay; }
  void SetScreensaverDelay(uint8_t Value) { StoreOption(FScreensaverDelay, Value); }
  // 10 at least (the reader takes the byte as it is).
  uint8_t PictureViewDelay() const { return FPictureViewDelay; }
  void SetPictureViewDelay(uint8_t Value) { StoreOption(FPictureViewDelay, std::max<uint8_t>(Value, 10)); }
  const TTimeSchedule& DimSchedule() const { return *FDimSchedule; }
  void SetDimSchedule(const TTimeSchedule* Value) { TakeSchedule(*FDimSchedule, Value); }
  bool UseScheduleAutoDim() const { return FUseScheduleAutoDim; }
  void SetUseScheduleAutoDim(bool Value) { StoreOption(FUseScheduleAutoDim, Value); }
  bool UseUserLogo() const { return FUseUserLogo; }
  void SetUseUserLogo(bool Value) { StoreOption(FUseUserLogo, Value); }
  uint8_t DefaultBackgroundColor() const { return FDefaultBackgroundColor; }
  uint8_t DefaultForegroundColor() const { return FDefaultForegroundColor; }
  uint8_t DefaultFontColor() const { return FDefaultFontColor; }
  uint8_t DefaultHighlightColor() const { return FDefaultHighlightColor; }

  void ReadBackgroundColor() { ReadByte("Map_J49C_BackgroundColor", FBackgroundColor); }
  void WriteBackgroundColor() { WriteByte("Map_J49C_BackgroundColor", FBackgroundColor); }
  void ReadForegroundColor() { ReadByte("Map_J49C_ForegroundColor", FForegroundColor); }
  void WriteForegroundColor() { WriteByte("Map_J49C_ForegroundColor", FForegroundColor); }
  void ReadFontColor() { ReadByte("Map_J49C_FontColor", FFontColor); }
  void WriteFontColor() { WriteByte("Map_J49C_FontColor", FFontColor); }
  void ReadHighlightColor() { ReadByte("Map_J49C_HighlightColor", FHighlightColor); }
  void WriteHighlightColor() { WriteByte("Map_J49C_HighlightColor", FHighlightColor); }
  void ReadScreensaverDelay() { ReadByte("Map_J49C_ScreenSaverDelay", FScreensaverDelay); }
  void WriteScreensaverDelay() { WriteByte("Map_J49C_ScreenSaverDelay", FScreensaverDelay); }
  void ReadPictureViewDelay() { ReadByte("Map_J49C_PictureViewDelay", FPictureViewDelay); }
  void WritePictureViewDelay() { WriteByte("Map_J49C_PictureViewDelay", FPictureViewDelay); }
  // The end only after the start was read.
  void ReadDimSchedule() { ReadTimes("Map_J49C_DimStartTime", "Map_J49C_DimEndTime", *FDimSchedule, false); }
  void WriteDimSchedule() { WriteTimes("Map_J49C_DimStartTime", "Map_J49C_DimEndTime", *FDimSchedule); }
  void ReadUseScheduleAutoDim() { ReadFlag("Map_J49C_UseScheduleAutoDim", FUseScheduleAutoDim); }
  void WriteUseScheduleAutoDim() { WriteFlag("Map_J49C_UseScheduleAutoDim", FUseScheduleAutoDim); }
  void ReadUseUserLogo() { ReadFlag("Map_J49C_UseUserLogo", FUseUserLogo); }
  void WriteUseUserLogo() { WriteFlag("Map_J49C_UseUserLogo", FUseUserLogo); }

  // The inherited operation, a failure (a std::exception) ignored: the fields keep what it
  // had set.
  void ReadEnableChime1() override;
  void WriteEnableChime1() override;
  void ReadEnableChime2() override;
  void WriteEnableChime2() override;
  void ReadAlarmClock1Time() override;
  void WriteAlarmClock1Time() override;
  // From the default image: the extra, tone, special event, special event label and image
  // labels as texts and default texts, and the four colours as the default colours.
  void LoadDefaultMessages() override;

  // The V3_00 steps, then the address intervals 16 to 175 and 192 to 223.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 private:
  uint8_t FBackgroundColor = 0;
  uint8_t FForegroundColor = 0;
  uint8_t FFontColor = 0;
  uint8_t FHighlightColor = 0;
  uint8_t FScreensaverDelay = 0;
  uint8_t FPictureViewDelay = 0;
  std::unique_ptr<TTimeSchedule> FDimSchedule;
  bool FUseScheduleAutoDim = false;
  bool FUseUserLogo = false;
  uint8_t FDefaultBackgroundColor = 0;
  uint8_t FDefaultForegroundColor = 0;
  uint8_t FDefaultFontColor = 0;
  uint8_t FDefaultHighlightColor = 0;
};

}  // namespace panel
