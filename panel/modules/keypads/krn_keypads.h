// The KRN keypads, the first generation on the bus of the VU46, OLA and Solvanta panels:
// the LED keypads KRN-875 (TKRN875, family 18, 10 zones) and KRN-882 (TKRN882, family 19,
// 20 zones) over TKRN7XX, and the LCD keypad KRN-833 (family 23) with its zone and user
// messages, in the firmware classes TKRN833_V1_00 and TKRN833_V1_30, which add four lists
// of extra messages. TKRN declares the shared options; the models read and write them
// through the "Map_KRN7XX_" and "Map_KRN833_" keys.
//
// The V1_00 image has no room of its own for its miscellaneous messages (the rows of that
// list lie on the trouble messages and on each other): that list is neither read nor
// written. LCDCharSet is published by the KRN833 line only; elsewhere its setter does
// nothing.
#pragma once

#include "panel/modules/keypads/keypad_module.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace panel {

enum class TZonesFollow : uint8_t { zf_1to20, zf_21to40 };
enum class TPartition_LCD_Priority : uint8_t { pp_No, pp_Low, pp_High };

class TKRN : public TKeypadModule {
  NX_CLASS(TKRN, TKeypadModule)
 public:
  TKRN();

  // Partition and zone from 1; outside the arrays false, and a write there changes nothing.
  bool GetPartition_Enabled(int64_t Index) const { return ElementAt(FPartition_Enabled, Index); }
  bool GetZoneChime(int64_t Index) const { return ElementAt(FZoneChime, Index); }
  const TTimeSchedule& EnableChime() const { return *FEnableChime; }
  uint8_t BackLightSetting() const { return FBackLightSetting; }
  bool SystemTroubleWarning() const { return FSystemTroubleWarning; }
  bool CommunicatorTroubleWarning() const { return FCommunicatorTroubleWarning; }
  bool ModulesTroubleWarning() const { return FModulesTroubleWarning; }
  bool ZoneTroubleWarning() const { return FZoneTroubleWarning; }
  bool Muting() const { return FMuting; }
  bool Beep() const { return FBeep; }
  bool Chime() const { return FChime; }
  bool Tamper() const { return FTamper; }

  HRVS_KEYPAD_OPTION_OPS(Partition_Enabled, int64_t, bool)
  HRVS_KEYPAD_OPTION_OPS(ZoneChime, int64_t, bool)
  HRVS_KEYPAD_OPTION_OPS(EnableChime, const TTimeSchedule*)
  HRVS_KEYPAD_OPTION_OPS(BackLightSetting, uint8_t)
  HRVS_KEYPAD_OPTION_OPS(CommunicatorTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(ModulesTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(SystemTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(ZoneTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(Beep, bool)
  HRVS_KEYPAD_OPTION_OPS(Chime, bool)
  HRVS_KEYPAD_OPTION_OPS(Muting, bool)
  HRVS_KEYPAD_OPTION_OPS(Tamper, bool)

  // 4 partitions; the models then set their zones.
  void InitKeypadSizes() override;
  // The keypad part; from another KRN keypad the partition and chime flags it has (the
  // common part), the chime times into the own schedule and the nine options.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  void SizeZones(int32_t Zones);

  std::vector<bool> FPartition_Enabled;
  std::vector<bool> FZoneChime;
  std::unique_ptr<TTimeSchedule> FEnableChime;
  uint8_t FBackLightSetting = 0;
  bool FSystemTroubleWarning = false;
  bool FCommunicatorTroubleWarning = false;
  bool FModulesTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  bool FMuting = false;
  bool FBeep = false;
  bool FChime = false;
  bool FTamper = false;
};

class TKRN7XX : public TKRN {
  NX_CLASS(TKRN7XX, TKRN)
 public:
  TKRN7XX() = default;

  bool No_Display_Normal_Mode() const { return FNo_Display_Normal_Mode; }
  void SetNo_Display_Normal_Mode(bool Value) { StoreOption(FNo_Display_Normal_Mode, Value); }
  bool Need_Code_Awake() const { return FNeed_Code_Awake; }
  void SetNeed_Code_Awake(bool Value) { StoreOption(FNeed_Code_Awake, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetPartition_Enabled(int64_t Index, bool Value) override { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  void ReadPartition_Enabled() override { ReadFlagsByNumber("Map_KRN7XX_Partition", "_Enabled", FPartition_Enabled); }
  void WritePartition_Enabled() override {
    WriteFlagsByNumber("Map_KRN7XX_Partition", "_Enabled", FPartition_Enabled);
  }
  void SetZoneChime(int64_t Index, bool Value) override { SetElementAt(*this, FZoneChime, Index, Value); }
  void ReadZoneChime() override { ReadBitmap("Map_KRN7XX_ZoneChime", FZoneChime); }
  void WriteZoneChime() override { WriteBitmap("Map_KRN7XX_ZoneChime", FZoneChime); }
  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN7XX_ChimeStartTime", "Map_KRN7XX_ChimeStopTime", *FEnableChime, true);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN7XX_ChimeStartTime", "Map_KRN7XX_ChimeStopTime", *FEnableChime);
  }
  void SetBackLightSetting(uint8_t Value) override { StoreOption(FBackLightSetting, Value); }
  void ReadBackLightSetting() override { ReadByte("Map_KRN7XX_BackLightSetting", FBackLightSetting); }
  void WriteBackLightSetting() override { WriteByte("Map_KRN7XX_BackLightSetting", FBackLightSetting); }
  HRVS_KRN_FLAG_GROUP(CommunicatorTroubleWarning, "Map_KRN7XX_CommunicatorTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ModulesTroubleWarning, "Map_KRN7XX_ModulesTroubleWarning")
  HRVS_KRN_FLAG_GROUP(SystemTroubleWarning, "Map_KRN7XX_SystemTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ZoneTroubleWarning, "Map_KRN7XX_ZoneTroubleWarning")
  HRVS_KRN_FLAG_GROUP(Beep, "Map_KRN7XX_Beep")
  HRVS_KRN_FLAG_GROUP(Chime, "Map_KRN7XX_Chime")
  HRVS_KRN_FLAG_GROUP(Muting, "Map_KRN7XX_Muting")
  HRVS_KRN_FLAG_GROUP(Tamper, "Map_KRN7XX_Tamper")

  void ReadNo_Display_Normal_Mode() { ReadFlag("Map_KRN7XX_NoDisplayNormalMode", FNo_Display_Normal_Mode); }
  void WriteNo_Display_Normal_Mode() { WriteFlag("Map_KRN7XX_NoDisplayNormalMode", FNo_Display_Normal_Mode); }
  void ReadNeed_Code_Awake() { ReadFlag("Map_KRN7XX_NeedCodeAwake", FNeed_Code_Awake); }
  void WriteNeed_Code_Awake() { WriteFlag("Map_KRN7XX_NeedCodeAwake", FNeed_Code_Awake); }

 private:
  bool FNo_Display_Normal_Mode = false;
  bool FNeed_Code_Awake = false;
};

// The KRN-875: 48 bytes, 10 zones.
class TKRN875 : public TKRN7XX {
  NX_CLASS(TKRN875, TKRN7XX)
 public:
  TKRN875();
  void InitEEpromSize() override { EepromManager().SetEEpromSize(48); }
  void InitKeypadSizes() override;
  void AfterCreation() override;
};

// The KRN-882: 48 bytes, 20 zones, and which 20 zones it follows.
class TKRN882 : public TKRN7XX {
  NX_CLASS(TKRN882, TKRN7XX)
 public:
  TKRN882();

  TZonesFollow ZonesFollow() const { return FZonesFollow; }
  void SetZonesFollow(TZonesFollow Value) { StoreOption(FZonesFollow, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(48); }
  void InitKeypadSizes() override;
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // Byte 1 follows zones 21 to 40, any other byte zones 1 to 20; written as 0 or 1.
  void ReadZonesFollow();
  void WriteZonesFollow() { WriteByte("Map_KRN7XX_BlockSelection", static_cast<uint8_t>(FZonesFollow)); }

 private:
  TZonesFollow FZonesFollow = TZonesFollow::zf_1to20;
};

// A block of an extra message list: its key and its items First to Last - 1.
struct TMessageBlockRow {
  const char* Key;
  int32_t First;
  int32_t Last;
};

// The KRN-833: a 16384-byte LCD keypad with 48 zone and 96 user messages.
class TKRN833 : public TKRN {
  NX_CLASS(TKRN833, TKRN)
 public:
  TKRN833();
  ~TKRN833() override;

  bool DisplayCodeEntry() const { return FDisplayCodeEntry; }
  void SetDisplayCodeEntry(bool Value) { StoreOption(FDisplayCodeEntry, Value); }
  bool DisplayExitDelay() const { return FDisplayExitDelay; }
  void SetDisplayExitDelay(bool Value) { StoreOption(FDisplayExitDelay, Value); }
  bool DisplayEntryDelay() const { return FDisplayEntryDelay; }
  void SetDisplayEntryDelay(bool Value) { StoreOption(FDisplayEntryDelay, Value); }
  bool ConfidentialMode() const { return FConfidentialMode; }
  void SetConfidentialMode(bool Value) { StoreOption(FConfidentialMode, Value); }
  bool PressBtnForNormalMode() const { return FPressBtnForNormalMode; }
  void SetPressBtnForNormalMode(bool Value) { StoreOption(FPressBtnForNormalMode, Value); }
  uint8_t ContrastSetting() const { return FContrastSetting; }
  void SetContrastSetting(uint8_t Value) { StoreOption(FContrastSetting, Value); }
  uint8_t ScrollingDelay() const { return FScrollingDelay; }
  void SetScrollingDelay(uint8_t Value) { StoreOption(FScrollingDelay, Value); }
  TModuleZoneMessageList& ZoneMessages() const { return *FZoneMessages; }
  TModuleUserMessageList& UserMessages() const { return *FUserMessages; }
  // Stores a different character set and marks the keypad; the character map stays.
  void SetLCDCharSet(uint8_t Value) override { StoreOption(FLCDCharSet, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(16384); }
  // As TKRN, then 48 zones.
  void InitKeypadSizes() override;
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetPartition_Enabled(int64_t Index, bool Value) override { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  void ReadPartition_Enabled() override { ReadFlagsByNumber("Map_KRN833_Partition", "_Enabled", FPartition_Enabled); }
  void WritePartition_Enabled() override {
    WriteFlagsByNumber("Map_KRN833_Partition", "_Enabled", FPartition_Enabled);
  }
  void SetZoneChime(int64_t Index, bool Value) override { SetElementAt(*this, FZoneChime, Index, Value); }
  void ReadZoneChime() override { ReadBitmap("Map_KRN833_ZoneChime", FZoneChime); }
  void WriteZoneChime() override { WriteBitmap("Map_KRN833_ZoneChime", FZoneChime); }
  void SetBackLightSetting(uint8_t Value) override { StoreOption(FBackLightSetting, Value); }
  void ReadBackLightSetting() override { ReadByte("Map_KRN833_BackLightSetting", FBackLightSetting); }
  void WriteBackLightSetting() override { WriteByte("Map_KRN833_BackLightSetting", FBackLightSetting); }
  HRVS_KRN_FLAG_GROUP(CommunicatorTroubleWarning, "Map_KRN833_CommunicatorTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ModulesTroubleWarning, "Map_KRN833_ModulesTroubleWarning")
  HRVS_KRN_FLAG_GROUP(SystemTroubleWarning, "Map_KRN833_SystemTroubleWarning")
  HRVS_KRN_FLAG_GROUP(ZoneTroubleWarning, "Map_KRN833_ZoneTroubleWarning")
  HRVS_KRN_FLAG_GROUP(Beep, "Map_KRN833_Beep")
  HRVS_KRN_FLAG_GROUP(Chime, "Map_KRN833_Chime")
  HRVS_KRN_FLAG_GROUP(Muting, "Map_KRN833_Muting")
  HRVS_KRN_FLAG_GROUP(Tamper, "Map_KRN833_Tamper")

  void ReadDisplayCodeEntry() { ReadFlag("Map_KRN833_DisplayCodeEntry", FDisplayCodeEntry); }
  void WriteDisplayCodeEntry() { WriteFlag("Map_KRN833_DisplayCodeEntry", FDisplayCodeEntry); }
  void ReadDisplayExitDelay() { ReadFlag("Map_KRN833_DisplayExitDelay", FDisplayExitDelay); }
  void WriteDisplayExitDelay() { WriteFlag("Map_KRN833_DisplayExitDelay", FDisplayExitDelay); }
  void ReadDisplayEntryDelay() { ReadFlag("Map_KRN833_DisplayEntryDelay", FDisplayEntryDelay); }
  void WriteDisplayEntryDelay() { WriteFlag("Map_KRN833_DisplayEntryDelay", FDisplayEntryDelay); }
  void ReadConfidentialMode() { ReadFlag("Map_KRN833_ConfidentialMode", FConfidentialMode); }
  void WriteConfidentialMode() { WriteFlag("Map_KRN833_ConfidentialMode", FConfidentialMode); }
  void ReadPressBtnForNormalMode() { ReadFlag("Map_KRN833_PressBtnForNormalMode", FPressBtnForNormalMode); }
  void WritePressBtnForNormalMode() { WriteFlag("Map_KRN833_PressBtnForNormalMode", FPressBtnForNormalMode); }
  void ReadContrastSetting() { ReadByte("Map_KRN833_ContrastSetting", FContrastSetting); }
  void WriteContrastSetting() { WriteByte("Map_KRN833_ContrastSetting", FContrastSetting); }
  void ReadScrollingDelay() { ReadByte("Map_KRN833_ScrollingDelay", FScrollingDelay); }
  void WriteScrollingDelay() { WriteByte("Map_KRN833_ScrollingDelay", FScrollingDelay); }
  void ReadZoneMessages() { ReadLCDMessages(*FZoneMessages, MapValue("Map_KRN833_ZoneMessages")); }
  void WriteZoneMessages() { WriteLCDMessages(*FZoneMessages, MapValue("Map_KRN833_ZoneMessages")); }
  void ReadUserMessages() { ReadLCDMessages(*FUserMessages, MapValue("Map_KRN833_UserMessages")); }
  void WriteUserMessages() { WriteLCDMessages(*FUserMessages, MapValue("Map_KRN833_UserMessages")); }
  // The firmware classes' extra message blocks; abstract here.
  virtual void ReadExtraMessageBlocks() { throw EAbstractError(); }
  virtual void WriteExtraMessageBlocks() { throw EAbstractError(); }

 protected:
  void ReadBlocks(TModuleMessageList& List, std::span<const TMessageBlockRow> Blocks);
  void WriteBlocks(TModuleMessageList& List, std::span<const TMessageBlockRow> Blocks);
  // The four extra lists with their message counts, each change marking the keypad.
  void CreateExtraLists(int Programming, int Trouble, int Misc, int Event);
  void AssignExtraLists(const TKRN833& Source);

  std::unique_ptr<TModuleExtraMessageList> FExtraProgrammingMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraTroubleMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraMiscMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraEventMessages;

 private:
  bool FDisplayCodeEntry = false;
  bool FDisplayExitDelay = false;
  bool FDisplayEntryDelay = false;
  bool FConfidentialMode = false;
  bool FPressBtnForNormalMode = false;
  uint8_t FContrastSetting = 0;
  uint8_t FScrollingDelay = 0;
  std::unique_ptr<TModuleZoneMessageList> FZoneMessages;
  std::unique_ptr<TModuleUserMessageList> FUserMessages;
};

// The extra message lists of the firmware classes.
#define HRVS_KRN833_EXTRA_LISTS                                                                   \
  TModuleExtraMessageList& ExtraProgrammingMessages() const { return *FExtraProgrammingMessages; } \
  TModuleExtraMessageList& ExtraTroubleMessages() const { return *FExtraTroubleMessages; }         \
  TModuleExtraMessageList& ExtraMiscMessages() const { return *FExtraMiscMessages; }               \
  TModuleExtraMessageList& ExtraEventMessages() const { return *FExtraEventMessages; }

class TKRN833_V1_00 : public TKRN833 {
  NX_CLASS(TKRN833_V1_00, TKRN833)
 public:
  TKRN833_V1_00();
  HRVS_KRN833_EXTRA_LISTS

  // Partition p from 1 to 4; outside them pp_No, and a write there changes nothing.
  TPartition_LCD_Priority GetPartition_LCD_Priority(int64_t Index) const {
    return ElementAt(FPartition_LCD_Priority, Index);
  }
  void SetPartition_LCD_Priority(int64_t Index, TPartition_LCD_Priority Value) {
    SetElementAt(*this, FPartition_LCD_Priority, Index, Value);
  }

  // As TKRN833, then 4 partitions again and their priorities.
  void InitKeypadSizes() override;
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN833_V1_00_ChimeStartTime", "Map_KRN833_V1_00_ChimeStopTime", *FEnableChime, false);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN833_V1_00_ChimeStartTime", "Map_KRN833_V1_00_ChimeStopTime", *FEnableChime);
  }
  // Programming, trouble and event blocks; the miscellaneous list has no room of its own
  // in this image and is left out.
  void ReadExtraMessageBlocks() override;
  void WriteExtraMessageBlocks() override;
  // One byte: bit p - 1 alone pp_Low, bit p + 3 alone pp_High, neither or both pp_No.
  void ReadPartition_LCD_Priority();
  void WritePartition_LCD_Priority();

 private:
  std::vector<TPartition_LCD_Priority> FPartition_LCD_Priority;
};

class TKRN833_V1_30 : public TKRN833 {
  NX_CLASS(TKRN833_V1_30, TKRN833)
 public:
  TKRN833_V1_30();
  HRVS_KRN833_EXTRA_LISTS

  bool AudibleAccessFeedback() const { return FAudibleAccessFeedback; }
  void SetAudibleAccessFeedback(bool Value) { StoreOption(FAudibleAccessFeedback, Value); }
  uint8_t ConfidentialModeTimer() const { return FConfidentialModeTimer; }
  // Raises a value below 5 to 5.
  void SetConfidentialModeTimer(uint8_t Value) { StoreOption(FConfidentialModeTimer, Value < 5 ? uint8_t{5} : Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN833_V1_30_ChimeStartTime", "Map_KRN833_V1_30_ChimeStopTime", *FEnableChime, false);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN833_V1_30_ChimeStartTime", "Map_KRN833_V1_30_ChimeStopTime", *FEnableChime);
  }
  void ReadExtraMessageBlocks() override;
  void WriteExtraMessageBlocks() override;
  void ReadAudibleAccessFeedback() { ReadFlag("Map_KRN833_V1_30_AudibleAccessFeedback", FAudibleAccessFeedback); }
  void WriteAudibleAccessFeedback() { WriteFlag("Map_KRN833_V1_30_AudibleAccessFeedback", FAudibleAccessFeedback); }
  void ReadConfidentialModeTimer() { ReadByte("Map_KRN833_V1_30_ConfidentialModeTimer", FConfidentialModeTimer); }
  void WriteConfidentialModeTimer() { WriteByte("Map_KRN833_V1_30_ConfidentialModeTimer", FConfidentialModeTimer); }

 private:
  bool FAudibleAccessFeedback = false;
  uint8_t FConfidentialModeTimer = 0;
};

}  // namespace panel
