// The OLA833 line, the LCD keypads of the OLA panels (families 30 and 214; family 17, the
// J833LX with its wireless receiver, is in j833lx_keypad.h): TBaseOLA833 with every setting of the line, its message
// holder TOLA833_Messages and the 8 programmable LCD messages, and the models TOLA833 (one
// on-board output), TOLA833_V1_08 (five default label messages), TJ833_V1_60 (the input
// zone configuration), TJ833_V2_10, TJ833_V2_30 and TJ833Pus_V1_00.
//
// TBaseOLA833 is also the base of the OLA833R reader keypads and of the J924 and J931
// keypads, which re-point its readers and writers: its virtual operations below are the
// interface they override. The making steps that call them (InitKeypadSizes, then
// CreateMessages and CreateKeypadItems) run in AfterCreation, so each model's overrides
// take part.
//
// Kept as the image lays it out: the security message is zone message 1 (bytes 96 to 111);
// FillModule reads it after the zone messages and UpdateModule writes it last, so the image
// holds the security message.
#pragma once

#include "panel/modules/keypads/keypad_module.h"
#include "panel/modules/keypads/lcd_message_list.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// The map list of the OLA833 line ("Map_OLA_833_...", the J833's input zone configuration
// and the J833LX's rows).
const TMapTable& OLA833ModuleMapList();

// The rows of several map lists as one table, for keypads whose fields come from more than
// one unit's list (the names of the lists joined never coincide). Made once per keypad
// line and only read afterwards.
class TJoinedMapTable {
 public:
  explicit TJoinedMapTable(std::initializer_list<const TMapTable*> Lists);
  TJoinedMapTable(const TJoinedMapTable&) = delete;
  TJoinedMapTable& operator=(const TJoinedMapTable&) = delete;
  const TMapTable& Table() const { return FTable; }

 private:
  std::vector<TMapEntry> FRows;
  TMapTable FTable;
};

// The message lists of an OLA833 line keypad, each change marking the holder and, through
// its owner, the keypad. CreateMessageItems fills them (the owner calls it once the holder
// is made): 193 zone, 999 user, 396 extra, 8 area and 32 door messages.
class TOLA833_Messages : public foundation::THalvionObject {
  NX_CLASS(TOLA833_Messages, foundation::THalvionObject)
 public:
  TOLA833_Messages();
  explicit TOLA833_Messages(foundation::IHvxIntfBase* OwnerObject) : TOLA833_Messages() { SetOwner(OwnerObject); }
  ~TOLA833_Messages() override;

  virtual void CreateMessageItems();
  virtual TModuleZoneMessageList& GetZoneMessages() const { return *FZoneMessages; }
  virtual TModuleUserMessageList& GetUserMessages() const { return *FUserMessages; }
  virtual TModuleExtraMessageList& GetExtraMessages() const { return *FExtraMessages; }
  virtual TModuleAreaMessageList& GetAreaMessages() const { return *FAreaMessages; }
  virtual TModuleDoorMessageList& GetDoorMessages() const { return *FDoorMessages; }
  TModuleZoneMessageList& ZoneMessages() const { return GetZoneMessages(); }
  TModuleUserMessageList& UserMessages() const { return GetUserMessages(); }
  TModuleExtraMessageList& ExtraMessages() const { return GetExtraMessages(); }
  TModuleAreaMessageList& AreaMessages() const { return GetAreaMessages(); }
  TModuleDoorMessageList& DoorMessages() const { return GetDoorMessages(); }

  // The object's copy; from another holder the zone, user and extra lists (not the area
  // and door lists).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TModuleZoneMessageList> FZoneMessages;
  std::unique_ptr<TModuleUserMessageList> FUserMessages;
  std::unique_ptr<TModuleExtraMessageList> FExtraMessages;
  std::unique_ptr<TModuleAreaMessageList> FAreaMessages;
  std::unique_ptr<TModuleDoorMessageList> FDoorMessages;
};

// The OLA833's output event catalogue: no event group of its own.
class TOLA833_EventList : public TKRN_PGMEventList {
  NX_CLASS(TOLA833_EventList, TKRN_PGMEventList)
 public:
  TOLA833_EventList() = default;
  explicit TOLA833_EventList(foundation::IHvxIntfBase* OwnerObject) : TKRN_PGMEventList(OwnerObject) {}
};

// The map keys of an on-board output's thirteen fields, in the order they are read and
// written: activation event, feature, start, end; deactivation event, feature, start, end;
// delay; time units; deactivation mode; override; normally closed.
using TOLA833PGMKeys = std::array<std::string, 13>;

// A flag, an enumeration bit or a byte of the line: getter, setter (the setter rule) and the
// virtual reader and writer over the key "Map_OLA_833_" Name.
#define HRVS_OLA833_FLAG(Name)                                                        \
  bool Name() const { return F##Name; }                                               \
  void Set##Name(bool Value) { StoreOption(F##Name, Value); }                         \
  virtual void Read##Name() { ReadFlag("Map_OLA_833_" #Name, F##Name); }              \
  virtual void Write##Name() { WriteFlag("Map_OLA_833_" #Name, F##Name); }
#define HRVS_OLA833_ENUM_BIT(Type, Name)                                              \
  Type Name() const { return F##Name; }                                               \
  void Set##Name(Type Value) { StoreOption(F##Name, Value); }                         \
  virtual void Read##Name() { ReadEnumBit("Map_OLA_833_" #Name, F##Name); }           \
  virtual void Write##Name() { WriteEnumBit("Map_OLA_833_" #Name, F##Name); }
#define HRVS_OLA833_BYTE(Name)                                                        \
  uint8_t Name() const { return F##Name; }                                            \
  void Set##Name(uint8_t Value) { StoreOption(F##Name, Value); }                      \
  virtual void Read##Name() { ReadByte("Map_OLA_833_" #Name, F##Name); }              \
  virtual void Write##Name() { WriteByte("Map_OLA_833_" #Name, F##Name); }

class TBaseOLA833 : public TKeypadModule {
  NX_CLASS(TBaseOLA833, TKeypadModule)
 public:
  TBaseOLA833();
  ~TBaseOLA833() override;

  // ---- Settings. Indexed ones from 1; outside the arrays false, and a write there
  // changes nothing.
  bool GetPartition_Enabled(int64_t Index) const { return ElementAt(FPartition_Enabled, Index); }
  virtual void SetPartition_Enabled(int64_t Index, bool Value) { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  virtual bool GetBeeping_Partition(int64_t Index) const { return ElementAt(FBeeping_Partition, Index); }
  virtual void SetBeeping_Partition(int64_t Index, bool Value) {
    SetElementAt(*this, FBeeping_Partition, Index, Value);
  }
  bool GetZoneChime(int64_t Index) const { return ElementAt(FZoneChime, Index); }
  void SetZoneChime(int64_t Index, bool Value) { SetElementAt(*this, FZoneChime, Index, Value); }
  const TTimeSchedule& EnableChime() const { return *FEnableChime; }
  // Another schedule's times into the own one, then the keypad marked changed.
  void SetEnableChime(const TTimeSchedule* Value) { TakeSchedule(*FEnableChime, Value); }
  HRVS_OLA833_FLAG(DisplayCodeEntry)
  HRVS_OLA833_FLAG(DisplayExitDelay)
  HRVS_OLA833_FLAG(DisplayEntryDelay)
  HRVS_OLA833_FLAG(ConfidentialMode)
  HRVS_OLA833_FLAG(ExitConfidentialMode)
  HRVS_OLA833_ENUM_BIT(TDateDisplayOption, DateDisplayOption)
  HRVS_OLA833_FLAG(Muting)
  HRVS_OLA833_FLAG(Beep)
  HRVS_OLA833_FLAG(Chime)
  HRVS_OLA833_FLAG(KeypadTamper)
  HRVS_OLA833_FLAG(MuteControl)
  HRVS_OLA833_FLAG(SystemTroubleWarning)
  HRVS_OLA833_FLAG(CommunicatorTroubleWarning)
  HRVS_OLA833_FLAG(ModulesTroubleWarning)
  HRVS_OLA833_FLAG(ZoneTroubleWarning)
  HRVS_OLA833_FLAG(AccessFeedbackWarning)
  HRVS_OLA833_ENUM_BIT(TTimeFormat, TimeFormat)
  HRVS_OLA833_BYTE(ContrastSetting)
  HRVS_OLA833_BYTE(BackLightSetting)
  HRVS_OLA833_BYTE(ScrollingDelay)
  HRVS_OLA833_BYTE(DimIntensity)
  HRVS_OLA833_BYTE(DimDelay)
  uint8_t ConfidentialModeTimer() const { return FConfidentialModeTimer; }
  // Values below 5 become 5.
  virtual void SetConfidentialModeTimer(uint8_t Value) {
    StoreOption(FConfidentialModeTimer, Value < 5 ? uint8_t{5} : Value);
  }
  virtual void ReadConfidentialModeTimer() { ReadByte("Map_OLA_833_ConfidentialModeTimer", FConfidentialModeTimer); }
  virtual void WriteConfidentialModeTimer() {
    WriteByte("Map_OLA_833_ConfidentialModeTimer", FConfidentialModeTimer);
  }
  const std::string& HalvionSecurityMessage() const { return FHalvionSecurityMessage; }
  virtual void SetHalvionSecurityMessage(const std::string& Value) { StoreOption(FHalvionSecurityMessage, Value); }
  TOLA833_Messages& Messages() const { return *FMessages; }
  TLCD_MessageList& LCD_MessageList() const { return *FLCD_MessageList; }
  // Stores a different character set, loads its character map and code page from the
  // default character table (product 0) and marks the keypad.
  void SetLCDCharSet(uint8_t Value) override;

  // ---- The module's operations.
  void InitEEpromSize() override { EepromManager().SetEEpromSize(32768); }
  // 8 partitions and 192 zones, with their arrays.
  void InitKeypadSizes() override;
  // InitKeypadSizes, CreateMessages, CreateKeypadItems.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // ---- The line's virtual operations.
  virtual void CreateMessages();
  virtual void FreeMessages() { FMessages.reset(); }
  virtual void ReadMessages();
  virtual void WriteMessages();
  // The default image's extra messages as their texts and default texts, the other lists'
  // texts as their default texts; the manager's images and file type stay as they were
  // (also when reading raises).
  virtual void LoadDefaultMessages();
  virtual void CopyMessageTextsToDefaults();
  virtual void ReadZoneMessages();
  virtual void ReadUserMessages();
  virtual void ReadExtraMessages();
  virtual void WriteZoneMessages();
  virtual void WriteUserMessages();
  virtual void WriteExtraMessages();
  virtual void ReadAreaMessages();
  virtual void ReadDoorMessages();
  virtual void ReadSpareMessages() {}
  virtual void WriteAreaMessages();
  virtual void WriteDoorMessages();
  virtual void WriteSpareMessages() {}
  virtual void BeforeFillFields() {}
  virtual void BeforeUpdateFields() {}
  // The 8 LCD messages; the models add their own items after them.
  virtual void CreateKeypadItems();
  virtual void ReadPartition_Enabled() { ReadFlagsByNumber("Map_OLA_833_Partition", "_Enabled", FPartition_Enabled); }
  virtual void WritePartition_Enabled() {
    WriteFlagsByNumber("Map_OLA_833_Partition", "_Enabled", FPartition_Enabled);
  }
  virtual void ReadBeeping_Partition() { ReadFlagsByNumber("Map_OLA_833_BeepingPart", "", FBeeping_Partition); }
  virtual void WriteBeeping_Partition() { WriteFlagsByNumber("Map_OLA_833_BeepingPart", "", FBeeping_Partition); }
  virtual void ReadZoneChime() { ReadBitmap("Map_OLA_833_ZoneChime", FZoneChime); }
  virtual void WriteZoneChime() { WriteBitmap("Map_OLA_833_ZoneChime", FZoneChime); }
  // Hours above 23 read 23 and minutes above 59 read 59; the stop time only after the
  // start time was read.
  virtual void ReadEnableChime() {
    ReadTimes("Map_OLA_833_ChimeStartTime", "Map_OLA_833_ChimeStopTime", *FEnableChime, true);
  }
  virtual void WriteEnableChime() {
    WriteTimes("Map_OLA_833_ChimeStartTime", "Map_OLA_833_ChimeStopTime", *FEnableChime);
  }
  // The 16 bytes of zone message 1: bytes below 33 read as blanks.
  virtual void ReadHalvionSecurityMessage() { ReadSecurityMessage("Map_OLA_833_ZoneMessages"); }
  virtual void WriteHalvionSecurityMessage() { WriteSecurityMessage("Map_OLA_833_ZoneMessages"); }

 protected:
  const TMapTable& MapList() const override { return OLA833ModuleMapList(); }
  void ReadSecurityMessage(std::string_view Key);
  void WriteSecurityMessage(std::string_view Key);
  // An output's thirteen fields (the output at Index of the PGM list, from 0, at map item
  // Index + 1), read through the output's and its events' setters. The deactivation mode
  // and override belong to KRN6 outputs only, the normally-closed bit to outputs that have
  // one; other outputs neither read nor write them.
  void ReadPGMFields(int Index, const TOLA833PGMKeys& Keys);
  void WritePGMFields(int Index, const TOLA833PGMKeys& Keys);
  // Every message of List at items 1, 2, ... of the key's map, Length bytes each.
  void ReadWholeList(TModuleMessageList& List, std::string_view Key, int32_t Length) {
    ReadMessageList(List, MapValue(Key), Length, -1, 0);
  }
  void WriteWholeList(TModuleMessageList& List, std::string_view Key, int32_t Length) {
    WriteMessageList(List, MapValue(Key), Length, -1, 0);
  }

  std::unique_ptr<TOLA833_Messages> FMessages;
  std::unique_ptr<TLCD_MessageList> FLCD_MessageList;
  std::vector<bool> FPartition_Enabled;
  std::vector<bool> FBeeping_Partition;
  std::vector<bool> FZoneChime;
  bool FDisplayCodeEntry = false;
  bool FDisplayExitDelay = false;
  bool FDisplayEntryDelay = false;
  bool FConfidentialMode = false;
  bool FExitConfidentialMode = false;
  TDateDisplayOption FDateDisplayOption = TDateDisplayOption::tdo_yymmdd;
  bool FMuting = false;
  bool FBeep = false;
  bool FChime = false;
  std::unique_ptr<TTimeSchedule> FEnableChime;
  bool FKeypadTamper = false;
  bool FMuteControl = false;
  bool FSystemTroubleWarning = false;
  bool FCommunicatorTroubleWarning = false;
  bool FModulesTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  bool FAccessFeedbackWarning = false;
  TTimeFormat FTimeFormat = TTimeFormat::tf_24H;
  uint8_t FContrastSetting = 0;
  uint8_t FBackLightSetting = 0;
  uint8_t FScrollingDelay = 0;
  uint8_t FDimIntensity = 0;
  uint8_t FDimDelay = 0;
  uint8_t FConfidentialModeTimer = 0;
  std::string FHalvionSecurityMessage;
};

// The OLA-833 with its on-board output (a KRN6 output) and the output's event catalogue.
class TOLA833 : public TBaseOLA833 {
  NX_CLASS(TOLA833, TBaseOLA833)
 public:
  TOLA833();
  ~TOLA833() override;

  TOLA833_EventList& EventList() const { return *FEventList; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // The LCD messages, then the output.
  void CreateKeypadItems() override;

  // The output at Index of the PGM list (from 0) at map item Index + 1.
  virtual void ReadPGM(int Index) { ReadPGMFields(Index, PGMKeys()); }
  virtual void WritePGM(int Index) { WritePGMFields(Index, PGMKeys()); }
  void ReadPGMs();
  void WritePGMs();

 private:
  static const TOLA833PGMKeys& PGMKeys();
  std::unique_ptr<TOLA833_EventList> FEventList;
};

class TOLA833_V1_08 : public TOLA833 {
  NX_CLASS(TOLA833_V1_08, TOLA833)
 public:
  TOLA833_V1_08();
  ~TOLA833_V1_08() override;

  TModuleLabelsDefaultMessageList& LabelsDefaultMessages() const { return *FLabelsDefaultMessages; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // The OLA833's items, then the 5 label messages.
  void CreateKeypadItems() override;
  virtual void ReadLabelsDefaultMessages() {
    ReadWholeList(*FLabelsDefaultMessages, "Map_OLA833_V1_08_LabelsDefaultMessages", 16);
  }
  virtual void WriteLabelsDefaultMessages() {
    WriteWholeList(*FLabelsDefaultMessages, "Map_OLA833_V1_08_LabelsDefaultMessages", 16);
  }

 private:
  std::unique_ptr<TModuleLabelsDefaultMessageList> FLabelsDefaultMessages;
};

// The J833 firmware from 1.60 on: the input zone configuration (0, 16 or 32).
class TJ833_V1_60 : public TOLA833_V1_08 {
  NX_CLASS(TJ833_V1_60, TOLA833_V1_08)
 public:
  TJ833_V1_60() = default;

  uint8_t InputZoneConfig() const { return fEOL; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // Any byte but 0, 16 and 32 is taken as 0; a key the list lacks reads 0.
  virtual void ReadInputZoneConfig() { ReadInputZoneConfigFrom("Map_J833_InputZoneConfig"); }
  virtual void WriteInputZoneConfig() { WriteByte("Map_J833_InputZoneConfig", fEOL); }

 protected:
  void ReadInputZoneConfigFrom(std::string_view Key);
  uint8_t fEOL = 0;
};

class TJ833_V2_10 : public TJ833_V1_60 {
  NX_CLASS(TJ833_V2_10, TJ833_V1_60)
 public:
  TJ833_V2_10() = default;
};

class TJ833_V2_30 : public TJ833_V2_10 {
  NX_CLASS(TJ833_V2_30, TJ833_V2_10)
 public:
  TJ833_V2_30() = default;
};

class TJ833Pus_V1_00 : public TJ833_V2_10 {
  NX_CLASS(TJ833Pus_V1_00, TJ833_V2_10)
 public:
  TJ833Pus_V1_00() = default;
};

}  // namespace panel
