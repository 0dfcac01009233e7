// The KRN6 keypads: their base TKRN6 with the options the generation shares, TKRN847X with
// the flags of the 8-partition, 96-zone keypads, and its models KRN6-826 (TKRN1310, family
// 28) and KRN6-840 (TKRN1390, family 29, with an on-board output). They read and write
// their options through the "Map_KRN847X_", "Map_KRN1310_" and "Map_KRN1390_" keys.
//
// TKRN6 declares each shared option as a setter, a map reader and a map writer; the models
// give them their keys. Called on a class that does not give one, they raise the
// abstract-call error. LCDCharSet is not published on this line: SetLCDCharSet does nothing.
#pragma once

#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/modules/keypads/keypad_module.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

enum class TPartition_Displayed_of4 : uint8_t { NotDisplayed, Partition1, Partition2, Partition3, Partition4 };
enum class TConfidentialModeExit : uint8_t { cme_AccessCode, cme_Button };

class TKRN6 : public TKeypadModule {
  NX_CLASS(TKRN6, TKeypadModule)
 public:
  TKRN6();

  // Zone z from 1; outside the zones false, and a write there changes nothing.
  bool GetZoneChime(int64_t Index) const { return ElementAt(FZoneChime, Index); }
  const TTimeSchedule& EnableChime() const { return *FEnableChime; }
  bool Muting() const { return FMuting; }
  bool Beep() const { return FBeep; }
  bool Chime() const { return FChime; }
  bool ConfidentialMode() const { return FConfidentialMode; }
  bool SystemTroubleWarning() const { return FSystemTroubleWarning; }
  bool CommunicatorTroubleWarning() const { return FCommunicatorTroubleWarning; }
  bool ModulesTroubleWarning() const { return FModulesTroubleWarning; }
  bool ZoneTroubleWarning() const { return FZoneTroubleWarning; }
  uint8_t ConfidentialModeTimer() const { return FConfidentialModeTimer; }

  HRVS_KEYPAD_OPTION_OPS(ZoneChime, int64_t, bool)
  HRVS_KEYPAD_OPTION_OPS(Muting, bool)
  HRVS_KEYPAD_OPTION_OPS(Beep, bool)
  HRVS_KEYPAD_OPTION_OPS(Chime, bool)
  HRVS_KEYPAD_OPTION_OPS(ConfidentialMode, bool)
  HRVS_KEYPAD_OPTION_OPS(SystemTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(CommunicatorTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(ModulesTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(ZoneTroubleWarning, bool)
  HRVS_KEYPAD_OPTION_OPS(ConfidentialModeTimer, uint8_t)
  HRVS_KEYPAD_OPTION_OPS(EnableChime, const TTimeSchedule*)

  // The keypad part; from another KRN6 keypad the chime flags it has (the common part), the
  // chime times into the own schedule, the eight flags and the timer.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // The zone-chime and timer setters of the models.
  void SetZoneChimeFlag(int64_t Index, bool Value) { SetElementAt(*this, FZoneChime, Index, Value); }
  // Raises a value below 5 to 5.
  void SetTimer(uint8_t Value) { StoreOption(FConfidentialModeTimer, Value < 5 ? uint8_t{5} : Value); }

  std::vector<bool> FZoneChime;
  std::unique_ptr<TTimeSchedule> FEnableChime;
  bool FMuting = false;
  bool FBeep = false;
  bool FChime = false;
  bool FConfidentialMode = false;
  bool FSystemTroubleWarning = false;
  bool FCommunicatorTroubleWarning = false;
  bool FModulesTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  uint8_t FConfidentialModeTimer = 0;
};

class TKRN847X : public TKRN6 {
  NX_CLASS(TKRN847X, TKRN6)
 public:
  TKRN847X() = default;

  // Slot p from 1; outside the slots NotDisplayed, and a write there changes nothing.
  TPartition_Displayed_of4 GetPartitions_Displayed(int64_t Index) const { return ElementAt(FPartitions_Displayed, Index); }
  void SetPartitions_Displayed(int64_t Index, TPartition_Displayed_of4 Value) {
    SetElementAt(*this, FPartitions_Displayed, Index, Value);
  }
  bool Tamper() const { return FTamper; }
  void SetTamper(bool Value) { StoreOption(FTamper, Value); }

  // 8 partitions, 96 zones.
  void InitKeypadSizes() override;
  // InitKeypadSizes, then slots 1 to 4 show partitions 1 to 4 and the others nothing.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetMuting(bool Value) override { StoreOption(FMuting, Value); }
  void ReadMuting() override { ReadFlag("Map_KRN847X_Muting", FMuting); }
  void WriteMuting() override { WriteFlag("Map_KRN847X_Muting", FMuting); }
  void SetBeep(bool Value) override { StoreOption(FBeep, Value); }
  void ReadBeep() override { ReadFlag("Map_KRN847X_Beep", FBeep); }
  void WriteBeep() override { WriteFlag("Map_KRN847X_Beep", FBeep); }
  void SetChime(bool Value) override { StoreOption(FChime, Value); }
  void ReadChime() override { ReadFlag("Map_KRN847X_Chime", FChime); }
  void WriteChime() override { WriteFlag("Map_KRN847X_Chime", FChime); }
  void SetConfidentialMode(bool Value) override { StoreOption(FConfidentialMode, Value); }
  void ReadConfidentialMode() override { ReadFlag("Map_KRN847X_ConfidentialMode", FConfidentialMode); }
  void WriteConfidentialMode() override { WriteFlag("Map_KRN847X_ConfidentialMode", FConfidentialMode); }
  void SetSystemTroubleWarning(bool Value) override { StoreOption(FSystemTroubleWarning, Value); }
  void ReadSystemTroubleWarning() override { ReadFlag("Map_KRN847X_SystemTroubleWarning", FSystemTroubleWarning); }
  void WriteSystemTroubleWarning() override { WriteFlag("Map_KRN847X_SystemTroubleWarning", FSystemTroubleWarning); }
  void SetCommunicatorTroubleWarning(bool Value) override { StoreOption(FCommunicatorTroubleWarning, Value); }
  void ReadCommunicatorTroubleWarning() override {
    ReadFlag("Map_KRN847X_CommunicatorTroubleWarning", FCommunicatorTroubleWarning);
  }
  void WriteCommunicatorTroubleWarning() override {
    WriteFlag("Map_KRN847X_CommunicatorTroubleWarning", FCommunicatorTroubleWarning);
  }
  void SetModulesTroubleWarning(bool Value) override { StoreOption(FModulesTroubleWarning, Value); }
  void ReadModulesTroubleWarning() override { ReadFlag("Map_KRN847X_ModulesTroubleWarning", FModulesTroubleWarning); }
  void WriteModulesTroubleWarning() override {
    WriteFlag("Map_KRN847X_ModulesTroubleWarning", FModulesTroubleWarning);
  }
  void SetZoneTroubleWarning(bool Value) override { StoreOption(FZoneTroubleWarning, Value); }
  void ReadZoneTroubleWarning() override { ReadFlag("Map_KRN847X_ZoneTroubleWarning", FZoneTroubleWarning); }
  void WriteZoneTroubleWarning() override { WriteFlag("Map_KRN847X_ZoneTroubleWarning", FZoneTroubleWarning); }

  void ReadPartitions_Displayed();
  void WritePartitions_Displayed();
  void ReadTamper() { ReadFlag("Map_KRN847X_Tamper", FTamper); }
  void WriteTamper() { WriteFlag("Map_KRN847X_Tamper", FTamper); }

 protected:
  std::vector<TPartition_Displayed_of4> FPartitions_Displayed;
  bool FTamper = false;
};

// The KRN6-826: an LCD keypad of 96 bytes.
class TKRN1310 : public TKRN847X {
  NX_CLASS(TKRN1310, TKRN847X)
 public:
  TKRN1310();

  TTimeFormat TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(TTimeFormat Value) { StoreOption(FTimeFormat, Value); }
  TConfidentialModeExit ConfidentialModeExit() const { return FConfidentialModeExit; }
  void SetConfidentialModeExit(TConfidentialModeExit Value) { StoreOption(FConfidentialModeExit, Value); }
  uint8_t ContrastSetting() const { return FContrastSetting; }
  void SetContrastSetting(uint8_t Value) { StoreOption(FContrastSetting, Value); }
  uint8_t BackLightSetting() const { return FBackLightSetting; }
  void SetBackLightSetting(uint8_t Value) { StoreOption(FBackLightSetting, Value); }
  uint8_t ScrollingDelay() const { return FScrollingDelay; }
  void SetScrollingDelay(uint8_t Value) { StoreOption(FScrollingDelay, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(96); }
  // The parent's steps, then InitKeypadSizes.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetZoneChime(int64_t Index, bool Value) override { SetZoneChimeFlag(Index, Value); }
  void ReadZoneChime() override { ReadBitmap("Map_KRN1310_ZoneChime", FZoneChime); }
  void WriteZoneChime() override { WriteBitmap("Map_KRN1310_ZoneChime", FZoneChime); }
  void SetConfidentialModeTimer(uint8_t Value) override { SetTimer(Value); }
  void ReadConfidentialModeTimer() override { ReadByte("Map_KRN1310_ConfidentialModeTimer", FConfidentialModeTimer); }
  void WriteConfidentialModeTimer() override {
    WriteByte("Map_KRN1310_ConfidentialModeTimer", FConfidentialModeTimer);
  }
  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN1310_ChimeStartTime", "Map_KRN1310_ChimeStopTime", *FEnableChime, false);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN1310_ChimeStartTime", "Map_KRN1310_ChimeStopTime", *FEnableChime);
  }

  void ReadTimeFormat() { ReadEnumBit("Map_KRN1310_TimeFormat", FTimeFormat); }
  void WriteTimeFormat() { WriteEnumBit("Map_KRN1310_TimeFormat", FTimeFormat); }
  void ReadConfidentialModeExit() { ReadEnumBit("Map_KRN1310_ConfidentialModeExit", FConfidentialModeExit); }
  void WriteConfidentialModeExit() { WriteEnumBit("Map_KRN1310_ConfidentialModeExit", FConfidentialModeExit); }
  void ReadContrastSetting() { ReadByte("Map_KRN1310_ContrastSetting", FContrastSetting); }
  void WriteContrastSetting() { WriteByte("Map_KRN1310_ContrastSetting", FContrastSetting); }
  void ReadBackLightSetting() { ReadByte("Map_KRN1310_BackLightSetting", FBackLightSetting); }
  void WriteBackLightSetting() { WriteByte("Map_KRN1310_BackLightSetting", FBackLightSetting); }
  void ReadScrollingDelay() { ReadByte("Map_KRN1310_ScrollingDelay", FScrollingDelay); }
  void WriteScrollingDelay() { WriteByte("Map_KRN1310_ScrollingDelay", FScrollingDelay); }

 private:
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
  TConfidentialModeExit FConfidentialModeExit = TConfidentialModeExit::cme_AccessCode;
  uint8_t FContrastSetting = 0;
  uint8_t FBackLightSetting = 0;
  uint8_t FScrollingDelay = 0;
};

// The KRN6-840's output: a timed output with nothing of its own.
class TKRN1390_PGM : public TTimed_PGM {
  NX_CLASS(TKRN1390_PGM, TTimed_PGM)
 public:
  TKRN1390_PGM() = default;
  explicit TKRN1390_PGM(foundation::IHvxIntfBase* OwnerObject) : TTimed_PGM(OwnerObject) {}
};

// The KRN6-840's event catalogue: no event group of its own, so it stays empty. Copies take
// the groups of the common part; a sync from a shorter list raises the list's index error
// after the common part.
class TKRN1390_EventList : public TKRN_PGMEventList {
  NX_CLASS(TKRN1390_EventList, TKRN_PGMEventList)
 public:
  TKRN1390_EventList() = default;
  explicit TKRN1390_EventList(foundation::IHvxIntfBase* OwnerObject) : TKRN_PGMEventList(OwnerObject) {}
};

// The KRN6-840: 144 bytes, an output and per-zone numbering.
class TKRN1390 : public TKRN847X {
  NX_CLASS(TKRN1390, TKRN847X)
 public:
  TKRN1390();
  ~TKRN1390() override;

  // Zone z from 1; outside the zones 0, and a write there changes nothing.
  uint8_t GetZoneNumbering(int64_t Index) const { return ElementAt(FZoneNumbering, Index); }
  void SetZoneNumbering(int64_t Index, uint8_t Value) { SetElementAt(*this, FZoneNumbering, Index, Value); }
  TKRN1390_EventList& EventList() const { return *FEventList; }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(144); }
  // As TKRN847X, then ZoneNumbering for every zone.
  void InitKeypadSizes() override;
  // The parent's steps, then InitKeypadSizes.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  void SetZoneChime(int64_t Index, bool Value) override { SetZoneChimeFlag(Index, Value); }
  void ReadZoneChime() override { ReadBitmap("Map_KRN1390_ZoneChime", FZoneChime); }
  void WriteZoneChime() override { WriteBitmap("Map_KRN1390_ZoneChime", FZoneChime); }
  void SetConfidentialModeTimer(uint8_t Value) override { SetTimer(Value); }
  void ReadConfidentialModeTimer() override { ReadByte("Map_KRN1390_ConfidentialModeTimer", FConfidentialModeTimer); }
  void WriteConfidentialModeTimer() override {
    WriteByte("Map_KRN1390_ConfidentialModeTimer", FConfidentialModeTimer);
  }
  void SetEnableChime(const TTimeSchedule* Value) override { TakeSchedule(*FEnableChime, Value); }
  void ReadEnableChime() override {
    ReadTimes("Map_KRN1390_ChimeStartTime", "Map_KRN1390_ChimeStopTime", *FEnableChime, true);
  }
  void WriteEnableChime() override {
    WriteTimes("Map_KRN1390_ChimeStartTime", "Map_KRN1390_ChimeStopTime", *FEnableChime);
  }

  void ReadZoneNumbering() { ReadByteArray("Map_KRN1390_ZoneNumbering", FZoneNumbering); }
  void WriteZoneNumbering() { WriteByteArray("Map_KRN1390_ZoneNumbering", FZoneNumbering); }
  // Output Index (from 0) at occurrence Index + 1, through the output's and its events'
  // setters.
  void ReadPGM(int Index);
  void WritePGM(int Index);
  void ReadPGMs();
  void WritePGMs();

 private:
  std::vector<uint8_t> FZoneNumbering;
  std::unique_ptr<TKRN1390_EventList> FEventList;
};

}  // namespace panel
