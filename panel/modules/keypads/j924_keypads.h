// The J924 keypad (family 208) on the bus of the OLA panels: the OLA833 line's object model
// over another image (131070 bytes): 32 partitions and 384 zones, a main message and 14 extra
// messages of 32 characters, one on-board output. TBaseJ924 re-points every reader and
// writer of the line at the map list of this unit, whose keys begin "Map_XJ_833_"; the
// J931 (j931_keypads.h) reads the same keys with "_J931" appended. The zone chimes keep the
// OLA833 key for every zone.
//
// Kept as the image lays it out: the security message is the J931's main message (16 bytes
// at 96) on both models, written last. ConfidentialModeTimer and the output's fields are
// read through their setters (so a timer below 5 reads as 5 and the keypad is marked).
#pragma once

#include "panel/modules/keypads/ola833_keypads.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace panel {

// The J924 and J931 keys: 49 fields, then the same 49 with "_J931".
const TMapTable& J924ModuleMapList();

// The J924's messages: 15 extra messages (0 the main message, 1 to 14 the extra messages
// proper); the zone, user, area and door lists stay empty.
class TJ924_Messages : public TOLA833_Messages {
  NX_CLASS(TJ924_Messages, TOLA833_Messages)
 public:
  TJ924_Messages() = default;
  explicit TJ924_Messages(foundation::IHvxIntfBase* OwnerObject) : TOLA833_Messages(OwnerObject) {}
  void CreateMessageItems() override { ExtraMessages().AddMessages(15); }
};

// A field of the line re-pointed at the key "Map_XJ_833_" Name of this model.
#define HRVS_J924_FLAG(Name)                                                           \
  void Read##Name() override { ReadFlag(MapKey("Map_XJ_833_" #Name), F##Name); }       \
  void Write##Name() override { WriteFlag(MapKey("Map_XJ_833_" #Name), F##Name); }
#define HRVS_J924_ENUM_BIT(Name)                                                       \
  void Read##Name() override { ReadEnumBit(MapKey("Map_XJ_833_" #Name), F##Name); }    \
  void Write##Name() override { WriteEnumBit(MapKey("Map_XJ_833_" #Name), F##Name); }
#define HRVS_J924_BYTE(Name)                                                           \
  void Read##Name() override { ReadByte(MapKey("Map_XJ_833_" #Name), F##Name); }       \
  void Write##Name() override { WriteByte(MapKey("Map_XJ_833_" #Name), F##Name); }

class TBaseJ924 : public TBaseOLA833 {
  NX_CLASS(TBaseJ924, TBaseOLA833)
 public:
  TBaseJ924();

  TJ924_Messages& Messages() const { return static_cast<TJ924_Messages&>(*FMessages); }
  // Whether another partition may be assigned: fewer than 8 are enabled.
  bool CanAssignPartitions() const { return FNbrPartitionsAssigned < FNbrMaxAssignedPartitions; }
  int32_t NbrPartitionsAssigned() const { return FNbrPartitionsAssigned; }
  // The setter rule, keeping the count of enabled partitions; a ninth is not refused
  // (CanAssignPartitions tells).
  void SetPartition_Enabled(int64_t Index, bool Value) override;

  // The map string of a key of this unit's list: the J931 models read the key with "_J931"
  // appended.
  std::string GetMapValue(std::string_view Key) const { return MapValue(MapKey(Key)); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(131070); }
  // 32 partitions and 384 zones, with their arrays.
  void InitKeypadSizes() override;
  // The line's steps, then InitKeypadSizes once more.
  void AfterCreation() override;
  // The line's fill, then the count of enabled partitions.
  void FillModule() override;

  void CreateMessages() override;
  // Only the main and extra messages.
  void ReadMessages() override { ReadExtraMessages(); }
  void WriteMessages() override { WriteExtraMessages(); }
  // The extra messages only.
  void CopyMessageTextsToDefaults() override;
  void ReadZoneMessages() override { ReadWholeList(Messages().ZoneMessages(), MapKey("Map_XJ_833_ZoneMessages"), 32); }
  void ReadUserMessages() override { ReadWholeList(Messages().UserMessages(), MapKey("Map_XJ_833_UserMessages"), 32); }
  void ReadAreaMessages() override { ReadWholeList(Messages().AreaMessages(), MapKey("Map_XJ_833_AreaMessages"), 32); }
  void ReadDoorMessages() override { ReadWholeList(Messages().DoorMessages(), MapKey("Map_XJ_833_DoorMessages"), 32); }
  void WriteZoneMessages() override {
    WriteWholeList(Messages().ZoneMessages(), MapKey("Map_XJ_833_ZoneMessages"), 32);
  }
  void WriteUserMessages() override {
    WriteWholeList(Messages().UserMessages(), MapKey("Map_XJ_833_UserMessages"), 32);
  }
  void WriteAreaMessages() override {
    WriteWholeList(Messages().AreaMessages(), MapKey("Map_XJ_833_AreaMessages"), 32);
  }
  void WriteDoorMessages() override {
    WriteWholeList(Messages().DoorMessages(), MapKey("Map_XJ_833_DoorMessages"), 32);
  }
  // The main message into extra message 0, then extra messages 1 to 14.
  void ReadExtraMessages() override;
  void WriteExtraMessages() override;

  void ReadPartition_Enabled() override { ReadBitmap(MapKey("Map_XJ_833_Partitions_Enabled"), FPartition_Enabled); }
  void WritePartition_Enabled() override {
    WriteBitmap(MapKey("Map_XJ_833_Partitions_Enabled"), FPartition_Enabled);
  }
  void ReadBeeping_Partition() override { ReadBitmap(MapKey("Map_XJ_833_BeepingPartitions"), FBeeping_Partition); }
  void WriteBeeping_Partition() override {
    WriteBitmap(MapKey("Map_XJ_833_BeepingPartitions"), FBeeping_Partition);
  }
  HRVS_J924_FLAG(AccessFeedbackWarning)
  HRVS_J924_BYTE(BackLightSetting)
  HRVS_J924_FLAG(Beep)
  HRVS_J924_FLAG(Chime)
  void ReadEnableChime() override {
    ReadTimes(MapKey("Map_XJ_833_ChimeStartTime"), MapKey("Map_XJ_833_ChimeStopTime"), *FEnableChime, true);
  }
  void WriteEnableChime() override {
    WriteTimes(MapKey("Map_XJ_833_ChimeStartTime"), MapKey("Map_XJ_833_ChimeStopTime"), *FEnableChime);
  }
  HRVS_J924_FLAG(CommunicatorTroubleWarning)
  HRVS_J924_FLAG(ConfidentialMode)
  HRVS_J924_BYTE(ContrastSetting)
  HRVS_J924_BYTE(DimDelay)
  HRVS_J924_BYTE(DimIntensity)
  HRVS_J924_FLAG(DisplayCodeEntry)
  HRVS_J924_FLAG(DisplayEntryDelay)
  HRVS_J924_FLAG(DisplayExitDelay)
  HRVS_J924_FLAG(ExitConfidentialMode)
  HRVS_J924_FLAG(ModulesTroubleWarning)
  HRVS_J924_FLAG(Muting)
  // The image byte less 3 (0 for a byte of 3 or less); written plus 3.
  void ReadScrollingDelay() override;
  void WriteScrollingDelay() override {
    WriteByte(MapKey("Map_XJ_833_ScrollingDelay"), static_cast<uint8_t>(FScrollingDelay + 3));
  }
  HRVS_J924_FLAG(SystemTroubleWarning)
  HRVS_J924_ENUM_BIT(DateDisplayOption)
  HRVS_J924_FLAG(ZoneTroubleWarning)
  HRVS_J924_FLAG(MuteControl)
  HRVS_J924_FLAG(KeypadTamper)
  HRVS_J924_ENUM_BIT(TimeFormat)
  // Through the setter: a byte below 5 reads as 5.
  void ReadConfidentialModeTimer() override;
  void WriteConfidentialModeTimer() override {
    WriteByte(MapKey("Map_XJ_833_ConfidentialModeTimer"), FConfidentialModeTimer);
  }
  void ReadHalvionSecurityMessage() override { ReadSecurityMessage("Map_XJ_833_MainMessage_J931"); }
  void WriteHalvionSecurityMessage() override { WriteSecurityMessage("Map_XJ_833_MainMessage_J931"); }

 protected:
  // The line's list (for the zone chimes) and this unit's.
  const TMapTable& MapList() const override;
  // Key, with "_J931" on the J931 models.
  std::string MapKey(std::string_view Key) const { return std::string(Key) + (UsesJ931Keys() ? "_J931" : ""); }
  virtual bool UsesJ931Keys() const { return false; }
  void ReadMainMessage() { ReadMessageList(Messages().ExtraMessages(), GetMapValue("Map_XJ_833_MainMessage"), 32, 1, 0); }
  void WriteMainMessage() {
    WriteMessageList(Messages().ExtraMessages(), GetMapValue("Map_XJ_833_MainMessage"), 32, 1, 0);
  }
  // The enabled partitions counted anew.
  void CountAssignedPartitions();

  int32_t FNbrMaxAssignedPartitions = 0;
  int32_t FNbrPartitionsAssigned = 0;
};

class TJ924 : public TBaseJ924 {
  NX_CLASS(TJ924, TBaseJ924)
 public:
  TJ924();
  ~TJ924() override;

  TOLA833_EventList& EventList() const { return *FEventList; }

  // The line's copy, the event list, and the count of enabled partitions of the copied
  // flags.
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
  TOLA833PGMKeys PGMKeys() const;
  std::unique_ptr<TOLA833_EventList> FEventList;
};

}  // namespace panel
