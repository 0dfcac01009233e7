// TVentrimaPanel_OLA: the OLA access-control panels (types OLA45, OLA46, OLA889 and OLAQD).
// Their programming is a 131072-byte EEPROM image read and written through the OLA map table;
// writers mirror what they write into the record view of the image (ola_pseudo_records.h).
// Only the firmware classes (ola_firmware.h) are made by the panel factory; they switch the
// capability flags below, which the set-up and the readers and writers consult.
//
// Making. The firmware constructors set their flags; CreateModelObjects then sizes and fills
// every list by panel type (it runs after every constructor, so it sees the final flags).
// AfterCreateModelObjects runs the VU steps, sets the block counter size and the image size,
// fills the daylight-saving list and creates the record view.
//
// Filling. FillThePanel loads the whole-image record once (DefaultLoaded) into the images and
// runs every group reader in its fixed order. FillPanelObject and FillPanelObjectList read one
// outside object or list from a chosen image; the panel's own list (or communication setting)
// is swapped out for the time of the read and always comes back, as do the image selection and
// the running flag. The two running flags are process-wide: while any OLA panel fills an outside
// object, a nested call on any OLA panel is ignored (the same for lists).
//
// Main thread only, no locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "panel/data_stream.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/family_areas.h"

namespace panel {

namespace ventrima {
struct TSixDigitSerial;
}  // namespace ventrima

class TOLAHiddenSectionList;
class TOlaWirelessSirenList;
class TOlaWirelessSiren;
class TVentrimaPanel_OLA46_EventList;
class TVentrimaPanel_OLA889_45_EventList;
class TVentrimaPanel_OLAQD_EventList;
class TDaylightSavingTimeScheduleList;
class TCommReportingAccountList;
class TCommReportingAccount;
class TPanel_IPReceiverList;
class TPanel_IPReceiver;
class TPanel_IPReportingOptions;
class TPartitionSpecialOptions;
class TKRNPanelExtraOptions;
class TOLAPanelSetting;
class TBDMQ4;
class TGSM_903_OLA;

enum class TOlaPanelType : uint8_t { eptOLA45, eptOLA46, eptOLA889, eptOLAQD };

// The whole-image record's length, and the error of a list FillPanelObjectList cannot map.
inline constexpr uint32_t kOLAImageLength = 131072;
inline constexpr const char* kOLAUnknownListError =
    "Error in TVentrimaPanel_OLA.FillPanelObjectList : ExternalList not recognized !";

namespace ventrima {

// A map row, with the first and last of an item's bytes from the item's start, and whether they
// lie side by side under full masks (an item is then copied at once); for a plain row also its
// byte count (0 for any other row), its items' stride and its first byte's place, so that a
// write of an item reads the row alone.
struct TItemRow {
  const TMapField* Map = nullptr;
  int64_t Low = 0;
  int64_t High = 0;
  bool Whole = false;
  size_t Count = 0;
  int64_t Stride = 0;
  int64_t First = 0;
};

}  // namespace ventrima

class TVentrimaPanel_OLA : public TVentrimaPanel_VU {
  NX_CLASS(TVentrimaPanel_OLA, TVentrimaPanel_VU)

 public:
  // Use CreatePanelObject (see panel_base.h).
  TVentrimaPanel_OLA();
  ~TVentrimaPanel_OLA() override;

  // ---- Capability flags: false (and eptOLA45) when made; each setter stores a new value only.
#define HRVS_OLA_FLAG(Name)                                 \
  bool Name() const { return F##Name; }                     \
  void Set##Name(bool Value) {                              \
    if (F##Name != Value) F##Name = Value;                  \
  }
  HRVS_OLA_FLAG(SupportRemoteControlPattern_OLA_150)
  HRVS_OLA_FLAG(SupportRemoteControlPattern_OLA45_889_V210)
  HRVS_OLA_FLAG(SupportBDMQ4Module)
  HRVS_OLA_FLAG(SupportGSM903)
  HRVS_OLA_FLAG(SupportIPReporting)
  HRVS_OLA_FLAG(SupportKLQ4)
  HRVS_OLA_FLAG(SupportPseudoRecordStructure)
  HRVS_OLA_FLAG(SupportAccessControlReportingOptions)
  HRVS_OLA_FLAG(SupportBuzzerAlarmOptions)
  HRVS_OLA_FLAG(SupportSelectableResistor)
  HRVS_OLA_FLAG(SupportFB35)
  HRVS_OLA_FLAG(SupportDisarmDelay)
  HRVS_OLA_FLAG(SupportWirelessSiren)
  HRVS_OLA_FLAG(SupportMoreThanOneBufferedEventList)
#undef HRVS_OLA_FLAG
  TOlaPanelType SupportOlaPanelType() const { return FSupportOlaPanelType; }
  void SetSupportOlaPanelType(TOlaPanelType Value) {
    if (FSupportOlaPanelType != Value) FSupportOlaPanelType = Value;
  }

  // ---- Owned objects and lists (null where the panel type has none).
  TOLAHiddenSectionList* HiddenSections() const { return FHiddenSectionList.get(); }
  TOlaWirelessSirenList* WirelessSirens() const { return FWirelessSirenList.get(); }
  TVentrimaPanel_OLA46_EventList* OLAEventList() const { return FOLAEventList.get(); }
  TVentrimaPanel_OLA889_45_EventList* OLA45_889_EventList() const { return FOLA45_889_EventList.get(); }
  TVentrimaPanel_OLAQD_EventList* OLAQD_EventList() const { return FOLAQD_EventList.get(); }
  TDaylightSavingTimeScheduleList* DaylightSavingTimeScheduleList() const {
    return FDaylightSavingTimeScheduleList.get();
  }
  TPartitionNoMovementScheduleList* PartitionNoMovementScheduleList() const {
    return GetPartitionNoMovementScheduleList();
  }
  TRemoteControlPatternList* RemoteControlPatternList() const { return GetRemoteControlPatternList(); }
  TCommReportingAccountList* OLA_IPreportingAccountList() const { return GetIPreportingAccountList(); }
  TPanel_IPReceiverList* OLA_IPReceiverList() const { return GetIPReceiverList(); }
  TPanel_IPReportingOptions* OLA_IPReportingOptions() const { return GetIPReportingOptions(); }
  TOLA_TroubleRestoreCallDirection* OLA_TroubleRestoreCallDirection() const {
    return fOLA_TroubleRestoreCallDirection.get();
  }
  TOLA_TroubleSpecialReportCodeCallDirection* OLA_TroubleSpecialReportCodeCallDirection() const {
    return fOLA_TroubleSpecialReportCodeCallDirection.get();
  }
  TRecordTypeGroupList& OLA_PseudoRecordTypeList() const { return *FOLA_PseudoRecordTypeList; }
  // False: the user list's writer finds each field's map row and record-view place at every
  // write (see TUserRowsHeld), as a reference for the rows found once per user.
  void SetUserRowsOnce(bool Value) { FUserRowsOnce = Value; }
  // The same for the zone list's writers (see TZoneRowsHeld).
  void SetZoneRowsOnce(bool Value) { FZoneRowsOnce = Value; }
  // The same for the holiday, access-schedule and door-group writers (see TListRowsHeld).
  void SetListRowsOnce(bool Value) { FListRowsOnce = Value; }
  uint32_t PartitionNoMovementScheduleCount() const;
  uint32_t DaylightSavingTimeScheduleCount() const;
  uint32_t RemoteControlPatternCount() const;
  // The data type of the image a running FillPanelObject(List) reads; dtFile otherwise.
  TDataType DSMDataType() const { return FDSMDataType; }

  // ---- Operations of the panel base, the access panel and the VU panel replaced here.
  TSpecialReportCodesList* GetCommunicationReportCodeslist() const override { return FCommunicationReportCodeslist; }
  TSpecialReportCodesList* GetCommunicationRestoreReportCodeslist() const override {
    return FCommunicationRestoreReportCodeslist;
  }
  TSpecialReportCodesList* GetIPReportCodesList() const override { return FIPReportCodesList; }
  TSpecialReportCodesList* GetIPRestoreReportCodesList() const override { return FIPRestoreReportCodesList; }
  // Loads the default programming once (see the head of this file), then runs every reader.
  void FillThePanel() override;
  // Reloads the file image from the whole-image record; rebuilds the record view when the
  // firmware has one. The device image and DefaultLoaded stay.
  void ReloadEEpromFile() override;
  void FillKeySwitchGroup() override;
  void FillDoorGroup() override;
  // The schedule numbered RecordNo (1 to 32, at list position RecordNo) only; no record.
  void SetAccessScheduleUsed(uint32_t RecordNo, bool Used) override;
  // Zone RecordNo (1 to the count) only; no record.
  void SetZoneUsed(uint32_t RecordNo, bool Used) override;
  void FillPanelModule(TPanelModule* Sender) override;
  void UpdatePanelModule(TPanelModule* Sender) override;
  std::string GetModuleName(const std::string& SN, uint32_t Version, uint32_t Revision) override { return {}; }
  // False for partition 1 only.
  bool CanDeletePartition(TBasePanelPartition* Partition) override;
  // The base deletion of one module (the references to it cleared) stays reachable.
  using THalvion_Panel::DeleteModule;

  // ---- Zones (ola_zones.cpp): zones 1 to 96 in the base maps, zones 97 to 192 in the Ex
  // maps (item zone - 96), readers and writers alike; every write is mirrored.
  void FillZoneProgrammingGroup() override;
  // Every zone marked unused; the definitions then mark the zones in use.
  void InitZonesUsed() override;
  // Each of the six options takes its bit.
  void FillZoneOptions() override;
  void FillZoneLabels() override;
  // Always written, also a label equal to the zone's.
  void SetZoneLabel(int32_t ZoneNo, const std::string& Value) override;
  void SetListZoneLabel(uint32_t ZoneNo, const std::u16string& Label) override;
  void SetZoneList(TZoneList* Value) override;
  virtual void FillZoneTamperSupervision();
  virtual void FillZoneTamperFollowGlobalSetting();
  virtual void FillZoneAntimaskTroubleFollowGlobalSetting();
  virtual void FillZoneAntimaskSupervision();
  virtual void FillZoneBuzzerAlarmWhenDisarm();
  virtual void FillZoneBuzzerAlarmReported();
  // The zone-bit writers: nothing for a zone that is not an OLA zone (firmware 2.60 on).
  void SetZoneTamperFollowGlobalSetting(uint32_t ZoneNo, bool Value);
  void SetZoneTamperSupervision(uint32_t ZoneNo, uint8_t Value);
  void SetZoneAntimaskTroubleFollowGlobalSetting(uint32_t ZoneNo, bool Value);
  void SetZoneAntimaskSupervision(uint32_t ZoneNo, uint8_t Value);
  void SetZoneBuzzerAlarmWhenDisarm(uint32_t ZoneNo, bool Value);
  void SetZoneBuzzerAlarmReported(uint32_t ZoneNo, bool Value);

  // ---- Report codes addressed by Position (ola_report_codes.cpp): the communication codes
  // (block of 16) and the IP codes (block of 12); an item whose Position lies outside its
  // block is neither read nor written.
  void FillSpecialReportCodes() override;
  void FillCommunicationReportCodes() override;
  void FillCommunicationRestoreReportCodes() override;
  void SetCommunicationReportCode(int32_t Index, const std::string& Code) override;
  void SetCommunicationRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetCommunicationReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetCommunicationRestoreReportCodeslist(TSpecialReportCodesList* Value) override;
  // Positions both lists have, each code written only when it differs from the panel's.
  void SetIPReportCodesList(TSpecialReportCodesList* Value) override;
  void SetIPRestoreReportCodesList(TSpecialReportCodesList* Value) override;

  // ---- Key switches (ola_keyswitches.cpp): numbers 1 to 32; the labels live only in the
  // key switch list record of the data stream.
  void SetKeyswitchList(TKeySwitchList* Value) override;
  void SetKeySwitchSerialNo(uint32_t No, const std::string& Value) override;
  void SetKeySwitchInputNo(uint32_t No, int32_t Value) override;
  void SetKeySwitchAssignment(uint32_t No, TKRNZonePartitions Value) override;
  // The options byte by the key switch's current type.
  void SetKeySwitchOptions(uint32_t No, TKeySwitchOptions* Value) override;
  // Not written for a panic-input key switch.
  void SetKeySwitchArmingType(uint32_t No, TKeySwitchArmingOptions Value) override;
  void SetKeySwitchDefinition(uint32_t No, TOlaKeySwitchType Value);
  void FillKeySwitchSerialNos() override;
  void FillKeySwitchInputNos() override;
  void FillKeySwitchDefinitions() override;
  void FillKeySwitchAssignments() override;
  // Read after the types: the byte is decoded by type.
  void FillKeySwitchOptions() override;
  void FillKeySwitchArmingTypes() override;

  // ---- Doors and door groups (ola_doors.cpp): level n is the group numbered n (group 0 is
  // no level); the door-group labels live only in the door-group list record of the data
  // stream (record type 69888, record 1, group 69889).
  // The door's Used only; no record.
  void SetDoorUsed(uint32_t DoorNo, bool Used) override;
  // Bits 0 to 4 of Value, bits 5 to 7 zero.
  void SetDoorAccessModes(uint32_t DoorNo, TAccessModes Value) override;
  // Every door used exactly when its serial is valid (IsValidSerialNo).
  void InitDoorsUsed() override;
  // Also the 16 raw bytes as the LCD label; Arabic on code page 1256.
  void FillDoorLabels() override;
  // A door is used exactly when its serial read is valid.
  void FillDoorSerialNos() override;
  // The stored labels first, then each group numbered above 0 from its level.
  void FillAccessLevels() override;
  // Empties Group's doors first, also for a level that reads nothing.
  void FillAccessLevel(uint32_t Level, TPanelDoorGroup* Group) override;
  // Always written, also a label equal to the door's.
  void SetDoorLabel(uint32_t DoorNo, const std::string& Value) override;
  // The one door through the four door writers; IsDefault is not used.
  void SetDoor(TPanelDoor* tmpDoor, bool IsDefault) override;
  // Stores the whole list (its labels), then each group numbered above 0: used flag, doors,
  // label.
  void SetDoorGroupList(TDoorGroupList* Value) override;
  // The stored labels into valueList: the k-th stored group (from 0) labels group k; every
  // label is emptied first. Nothing when the record is missing.
  void GetDoorGroupLabel(TDoorGroupList* valueList);

  // ---- Access schedules (ola_doors.cpp): the labels live only in the access-schedule list
  // record (record type 69888, record 1, group 69890).
  // The stored labels, then every schedule numbered 1 to 32 from its record.
  void FillAccessSchedules() override;
  // Stores the whole list (its labels), then writes each schedule marked changed, whose
  // label the panel's schedule at the same list position takes.
  void SetAccessScheduleList(TAccessScheduleList* Value) override;
  // The VU writer, with the months' rows held (see TListRowsHeld).
  void SetHolidayList(THolidayList* Value) override;

  // ---- Partitions (partitions.cpp): the group reader in the OLA order (used flags last, from
  // the partitions' enable options), and the list setter, which also writes the enable byte.
  void FillPartitionGroup() override;
  void FillPartitionLabels() override;
  void FillPartitionTimings() override;
  void FillPartitionUsed() override;
  void SetPartitionList(TPartitionList* Value) override;
  void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) override;

  // ---- Users (ola_users.cpp): the OLA user classes; users 1 to 256 have their label in the
  // first label block, users 257 to 999 in the second (item user - 256); every write is
  // mirrored under the user's number.
  // The VU readers, then the remote readers where the firmware has remote patterns.
  void FillUserGroup() override;
  // Also the 16 raw bytes as the LCD label; Arabic on code page 1256.
  void FillUserLabels() override;
  // A regular user takes the panel's code length first; a nibble 11 to 15 reads as "11" to "15".
  void FillUserCodes() override;
  // Only for a matching user, which takes the panel's code length first; blanks and control
  // characters are cut at both ends. More than six characters raise foundation::EConvertError.
  void SetUserCode(int32_t UserNo, const std::string& Code) override;
  // Only for a matching user; also the LCD label.
  void SetUserLabel(int32_t UserNo, const std::string& Label) override;
  // The user's Used only; no record.
  void SetUserUsed(uint32_t UserNo, bool Used) override;
  // Users 1 to the count; the level is stored modulo 16.
  void SetUserAccessLevel(uint32_t UserNo, uint32_t Level) override;
  void SetUserAccessSchedule(uint32_t UserNo, uint32_t ScheduleID) override;
  // Partitions 1 to 8 switch their enable option instead of a record.
  void SetPartitionUsed(uint32_t PartitionNo, bool Used) override;
  // The VU writers, then the remote pattern and serial of the master and each OLA user where
  // the firmware has remote patterns.
  void SetUserList(TUserlist* Value) override;
  // The panel's card list takes Value's cards and is stored (record type 65540, record 1,
  // group 65536); the reader makes the panel's list the stored cards (nothing changes when
  // the record is missing or cannot be read).
  void SetUserAccessCardList(TUserAccessCardList* Value) override;
  void FillUserAccessCardList() override;
  // The last regular user holding that card, or nullptr; never the master.
  TPanelUser* GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                    const std::string& UserCardAccessSerialNO) override;
  // The first user numbered UserNo (1 to the count), or nullptr.
  TPanelUser* GetUser(int32_t UserNo) const;
  // The alarm permissions beyond the built-in two are derived from the users at every read.
  void FillAlarmPermissionList() override {}
  // The names only, of the master too (record type 69888, group 69892, record = user number).
  void SaveExtraUserData(uint32_t UserNo, TPanelUser* User) override;
  void LoadExtraUserData() override;

  // ---- Hardware inputs (ola_inputs.cpp).
  void FillHardwareInputGroup() override;
  // Inputs of the pairs the given list holds whole get their wiring byte, and their
  // resistor byte where the firmware has resistors; a pattern above 6 is written as 0.
  void SetHardwareInputList(THardwareInputList* Value) override;

  // ---- System options, installer, hidden sections (system_options.cpp), setting, timing and
  // communication (comm_settings.cpp). Every OLA writer writes also an unchanged value (but the
  // ring counter and the test report time) and mirrors what it wrote.
  void SetSystemOptionsGroup(TKRNSystemOptions* Value) override;
  void SetSystemOptions1(TKRNSystemOptions1* Value) override;
  void SetPartitionsEnabled(TKRNPartitionOptions1* Value) override;
  void SetPartitionBells(TKRNPartitionOptions2* Value) override;
  void SetSystemOptions2(TKRNSystemOptions2* Value) override;
  void SetSystemOptions3(TKRNSystemOptions3* Value) override;
  // Also bit 7 of panel extra options 2, its other bits kept.
  void SetRestrictOptions(TKRNRestrictOptions* Value) override;
  void SetDialerOptions1(TKRNDialerOptions1* Value) override;
  void SetDialerOptions2(TKRNDialerOptions2* Value) override;
  // Also the access reporting byte.
  void SetAccessOptions(TKRNAccessOptions* Value) override;
  // The panel's own groups through the readers below (every option from its bit).
  void FillSystemOptions1() override;
  void FillPartitionsEnabled() override;
  void FillPartitionBells() override;
  void FillSystemOptions2() override;
  void FillSystemOptions3() override;
  void FillRestrictOptions() override;
  void FillDialerOptions1() override;
  void FillDialerOptions2() override;
  void FillAccessOptions() override;
  // Zero digits are stored as the nibble A.
  void SetInstallerCode(const std::string& Code) override;
  void SetInstallerLock(uint8_t Value) override;
  void SetPanelSetting(TPanelSetting* Value) override;
  // The fifteen timing writers (the clock compensation through the OLA map), then the pager
  // report repeat.
  void SetPanelTiming(TKRNPanelTiming* Value) override;
  void FillSystemGroup() override;
  // The OLA readers of the panel's own objects.
  void FillPanelSetting() override;
  void FillPanelTiming() override;
  void SetDaylightSavingTimeScheduleSelect(uint8_t Value);
  // Cut to ten digits, in the setting as in the image.
  void SetDaylightSavingTimeScheduleData(const std::string& Value);
  void SetTransformerSize(uint8_t Value);
  void SetRepeatPagerReportCodeTransmission(uint8_t Value);
  void SetOLA_TroubleRestoreCallDirection(TOLA_TroubleRestoreCallDirection* Value);
  void SetOLA_TroubleSpecialReportCodeCallDirection(TOLA_TroubleSpecialReportCodeCallDirection* Value);
  // Nothing for a list of another length; the block is written whole, not mirrored.
  void SetHiddenSectionList(TOLAHiddenSectionList* Value);

  // ---- Own operations.
  // Fills ExternalObject from the image DataType selects (see the head of this file).
  virtual void FillPanelObject(foundation::THalvionObject* ExternalObject, TEEpromFileType DataType,
                               bool InitializeObject);
  // Fills ExternalList from the image DataType selects; raises kOLAUnknownListError for a list
  // it cannot map. The panel's own list itself is left alone.
  virtual void FillPanelObjectList(foundation::THalvionObjectList* ExternalList, TEEpromFileType DataType,
                                   bool InitializeObject);
  virtual void UpdateBusModuleList() {}
  // The label of the first module with that GUID into the module and both images (16 bytes).
  virtual void SetModuleLabel(const platform::Guid& ModuleGuid, const std::string& Value);
  // Writes the compliance defaults when SupportFB35 is on.
  virtual void SetFB35Defaults();

  void FillModuleGroup();
  // Module at list position i (from 1) gets item i of the serial-number map.
  void FillModuleSerialNos();
  // Each module with a ModuleNo gets item ModuleNo of the label map.
  void FillModuleLabels();
  // Trimmed of blanks and control characters and upper-cased: valid unless empty, eight zero
  // digits or "FFFFFFFF".
  static bool IsValidSerialNo(const std::string& SerialNo);
  // The stored access-schedule labels into List (nothing when the record is missing).
  void LoadAccessScheduleLabels(TAccessScheduleList* List);
  // Readers of one settings object: into Value, or into the panel's own object when null.
  void FillSystemOptions(TKRNSystemOptions* Value);
  virtual void FillOLAPanelSetting(TOLAPanelSetting* Value);
  virtual void FillOLAPanelTiming(TKRNPanelTiming* Value);
  virtual void FillOLACallDirections(TPartitionArmDisarmEventCallDirection* Value);
  void FillSystemOptions1(TKRNSystemOptions1* Value);
  void FillPartitionsEnabled(TKRNPartitionOptions1* Value);
  void FillPartitionBells(TKRNPartitionOptions2* Value);
  void FillSystemOptions2(TKRNSystemOptions2* Value);
  void FillSystemOptions3(TKRNSystemOptions3* Value);
  void FillRestrictOptions(TKRNRestrictOptions* Value);
  void FillDialerOptions1(TKRNDialerOptions1* Value);
  void FillDialerOptions2(TKRNDialerOptions2* Value);
  void FillAccessOptions(TKRNAccessOptions* Value);
  using TVentrimaPanel_VU::FillAccessOptions;
  using TVentrimaPanel_VU::FillDialerOptions1;
  using TVentrimaPanel_VU::FillDialerOptions2;
  using TVentrimaPanel_VU::FillPartitionBells;
  using TVentrimaPanel_VU::FillPartitionsEnabled;
  using TVentrimaPanel_VU::FillRestrictOptions;
  using TVentrimaPanel_VU::FillSystemOptions1;
  using TVentrimaPanel_VU::FillSystemOptions2;
  using TVentrimaPanel_VU::FillSystemOptions3;
  // The readers of one special report-code list by its type (9, 10, 17 and 18 here; 1 to 6
  // through the base readers).
  virtual void FillIPTroubleReportCodes() {}
  virtual void FillIPTroubleRestoreReportCodes() {}

  // ---- The OLA panel's new operations, in their order. Those without a body here are
  // filled in by the units of their group; until then they do nothing.
  virtual void InitKeySwitchesUsed();
  // Used and label of key switch No (1 to 32) only; the image is not touched.
  virtual void SetKeySwitchUsed(uint32_t No, bool Used);
  virtual void SetKeySwitchLabel(uint32_t No, const std::string& Value);
  // Wiring of inputs 1 to 8, and their resistor patterns where the firmware has them.
  virtual void FillHardwareInputWiring();
  // ---- Partition bytes and schedules of the OLA panels (partitions.cpp,
  // partition_schedules.cpp). The disarm delay keeps at most 60, in the partition and in the
  // image alike; the special options write bits 5 to 7 as 0.
  virtual void SetPartitionPostponeAutoArm(uint32_t PartitionNo, uint8_t Value);
  virtual void SetPartitionAutoArmExitDelay(uint32_t PartitionNo, uint8_t Value);
  virtual void SetPartitionDisarmDelay(uint32_t Index, uint8_t Value);
  virtual void SetPartitionSpecialOptions(uint32_t Index, TPartitionSpecialOptions* Value);
  virtual void FillPartitionSpecialOptions();
  virtual void FillPartitionNoMovementSchedules();
  virtual void SetPartitionNoMovementSchedule(uint32_t PartitionNo, TPanelSchedule* Schedule);
  virtual void SetPartitionNoMovementStartA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionNoMovementEndA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionNoMovementStartB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionNoMovementEndB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionNoMovementDaysA(uint32_t PartitionNo, TDaysSchedules Value);
  virtual void SetPartitionNoMovementDaysB(uint32_t PartitionNo, TDaysSchedules Value);
  virtual void SetPanelExtraOptions(TKRNPanelExtraOptions* Value);
  virtual void FillPanelExtraOptions(TKRNPanelExtraOptions* Value);
  virtual void FillDaylightSavingTimeScheduleList();
  virtual void FillIPReportCodes();
  virtual void FillIPRestoreReportCodes();
  virtual void Fill_BDMQ4(TBDMQ4* Module);
  virtual void Set_BDMQ4(TBDMQ4* Module);
  virtual void Get_BDMQ4_FeatureOptions(TValuesArray& Values);
  virtual void Set_BDMQ4_FeatureOptions(const TValuesArray& Values);
  virtual uint8_t Get_BDMQ4_MessageDelay();
  virtual void Set_BDMQ4_MessageDelay(uint8_t Value);
  virtual uint8_t Get_BDMQ4_MessageRepeat();
  virtual void Set_BDMQ4_MessageRepeat(uint8_t Value);
  virtual uint8_t Get_BDMQ4_FunctionOptions();
  virtual void Set_BDMQ4_FunctionOptions(uint8_t Value);
  virtual std::string Get_BDMQ4_PhoneNumber(uint32_t PhoneNo);
  virtual void Set_BDMQ4_PhoneNumber(const std::string& Value, uint32_t PhoneNo);
  virtual void Get_BDMQ4_PhoneNumberPartitions(uint32_t PartitionNo, TValuesArray& Values);
  virtual void Set_BDMQ4_PhoneNumberPartition(uint32_t PhoneNo, uint32_t PartitionNo, bool Value);
  // Remote controls (ola_remotes.cpp). The default pattern 1 to 16 is written, and every
  // user then gets PatternNo whatever it is.
  virtual void SetDefaultRemotePattern(uint32_t PatternNo);
  // The user keeps PatternID; the image its low nibble.
  virtual void SetUserRemotePattern(uint32_t UserNo, int32_t PatternID);
  // The first six characters of SerialNo, left-padded with "0": each half of three decimal
  // digits is one byte (the last three in byte 0 when StoredOrder, else in byte 1). A serial
  // that is not six decimal digits with halves of at most 255 raises EConvertError and
  // changes nothing.
  virtual void SetUserRemoteSerialNo(uint32_t UserNo, const std::string& SerialNo, bool StoredOrder);
  virtual void FillUserRemotePatterns();
  virtual void FillUserRemoteSerialNos();
  virtual void SetRemoteControlPattern(uint32_t PatternNo, TBaseRemoteControlPattern* Pattern);
  virtual void FillRemoteControlPatternGroup();
  // The nibble of a button option: the option 0 to 15 itself, -1 for any other value.
  virtual int32_t ButtonOptionToCode(uint8_t Option);
  // The patterns at the positions both lists have, through the layout's writers.
  virtual void SetRemoteControlPatternList(TRemoteControlPatternList* Value);
  virtual TRemoteControlPatternList* GetRemoteControlPatternList() const { return FRemoteControlPatternList.get(); }
  virtual void FillIPReporting();
  virtual void SetOLA_IPReportingOptions(TPanel_IPReportingOptions* Value);
  virtual void FillIPReportingOptions(TPanel_IPReportingOptions* Value);
  virtual void SetIPReportingAccountNumber(uint32_t AccountNo, const std::string& Value);
  virtual void FillIPReportingAccounts();
  virtual void SetIPReceiverAddressWan1(uint32_t ReceiverNo, uint32_t OctetNo, TValuesArray& Values,
                                        uint8_t Value);
  virtual void FillIPReceiverAddressesWan1();
  virtual void SetIPReceiverPortWan1(uint32_t ReceiverNo, uint32_t Port);
  virtual void FillIPReceiverPortsWan1();
  virtual void SetIPReceiverAddressWan2(uint32_t ReceiverNo, uint32_t OctetNo, TValuesArray& Values,
                                        uint8_t Value);
  virtual void FillIPReceiverAddressesWan2();
  virtual void SetIPReceiverPortWan2(uint32_t ReceiverNo, uint32_t Port);
  virtual void FillIPReceiverPortsWan2();
  virtual void SetIPReceiverPassword(uint32_t ReceiverNo, const std::string& Value);
  virtual void FillIPReceiverPasswords();
  virtual void SetIPReceiverProfile(uint32_t ReceiverNo, uint8_t Value);
  virtual void FillIPReceiverProfiles();
  virtual void FillIPReceiverStatus();
  virtual void FillHiddenSections();
  // Wireless sirens (ola_sirens.cpp): the transceiver serial, each siren's serial, partition
  // and software record (label and location; record type 69888, record = siren, group 69893).
  virtual void FillWirelessSirens();
  // Every siren serial of Value is checked first: one that is not six decimal digits with
  // halves of at most 255 raises EConvertError and changes nothing. A list of another siren
  // count changes the transceiver serial only.
  virtual void SetWirelessSirenList(TOlaWirelessSirenList* Value);
  // Label and location of the siren numbered Value's No, into its software record; the image
  // is left alone.
  virtual void SetWirelessSiren(TOlaWirelessSiren* Value);
  virtual void SetPartitionNoMovementScheduleList(TPartitionNoMovementScheduleList* Value);
  virtual TPartitionNoMovementScheduleList* GetPartitionNoMovementScheduleList() const {
    return FPartitionNoMovementScheduleList.get();
  }
  virtual void Fill_GSM_903_OLA(TGSM_903_OLA* Module);
  virtual void Set_GSM_903_OLA(TGSM_903_OLA* Module);
  virtual void Get_GSM_PhoneLinePriority(TValuesArray& Values);
  virtual void Set_GSM_PhoneLinePriority(const TValuesArray& Values);
  virtual uint8_t Get_GSM_NetworkFailTimer();
  virtual void Set_GSM_NetworkFailTimer(uint8_t Value);
  virtual uint8_t Get_GSM_Language();
  virtual void Set_GSM_Language(uint8_t Value);
  virtual std::string Get_GSM_SiteName();
  virtual void Set_GSM_SiteName(const std::string& Value);
  virtual std::string Get_GSM_AccessPointName();
  virtual void Set_GSM_AccessPointName(const std::string& Value);
  virtual std::string Get_GSM_AccessPointUsername();
  virtual void Set_GSM_AccessPointUsername(const std::string& Value);
  virtual std::string Get_GSM_AccessPointPassword();
  virtual void Set_GSM_AccessPointPassword(const std::string& Value);
  virtual int32_t Get_GSM_IP_PortAddres();
  virtual void Set_GSM_IP_PortAddres(int32_t Value);
  virtual std::string Get_GSM_IPInstallerPassword();
  virtual void Set_GSM_IPInstallerPassword(const std::string& Value);
  virtual std::string Get_GSM_IPEndUserPassword();
  virtual void Set_GSM_IPEndUserPassword(const std::string& Value);
  virtual std::string Get_GSM_ProgrammingPhoneNumber(uint32_t DestinationNo);
  virtual void Set_GSM_ProgrammingPhoneNumber(const std::string& Value, uint32_t DestinationNo);
  virtual uint8_t Get_GSM_ReportingEvents(uint32_t DestinationNo);
  virtual void Set_GSM_ReportingEvents(uint8_t Value, uint32_t DestinationNo);
  virtual void Get_GSM_AreaAssignment(uint32_t DestinationNo, TValuesArray& Values);
  virtual void Set_GSM_AreaAssignment(const TValuesArray& Values, uint32_t DestinationNo);
  virtual void SetIPReceiverList(TPanel_IPReceiverList* Value);
  virtual TPanel_IPReceiverList* GetIPReceiverList() const { return FOLA_IPReceiverList.get(); }
  virtual void SetIPReceiver(TPanel_IPReceiver* Value);
  virtual void SetIPreportingAccountList(TCommReportingAccountList* Value);
  virtual TCommReportingAccountList* GetIPreportingAccountList() const { return FOLA_IPReportingAccountList.get(); }
  virtual void SetIPReportingAccount(TCommReportingAccount* Value);
  virtual TPanel_IPReportingOptions* GetIPReportingOptions() const { return FOLA_IPReportingOptions.get(); }
  // The KLQ4 templates of pattern KLQ4_TemplateNo (1 to the pattern count); patterns of the
  // older class carry none and are passed over.
  virtual void SetKLQ4_Option_OneTouchPGMKeys(uint32_t KLQ4_TemplateNo, bool Value);
  virtual void Fill_KLQ4_Option_Templates();
  virtual void SetKLQ4_LeftAssignment_Template(uint32_t KLQ4_TemplateNo, TOLA_KLQ4_Assignment_Template Value);
  virtual void SetKLQ4_RightAssignment_Template(uint32_t KLQ4_TemplateNo, TOLA_KLQ4_Assignment_Template Value);
  virtual void Fill_KLQ4_Assignment_Templates();
  // The newer layout: buttons A to F, CD and EF; ButtonBC takes ButtonD; a programmed button
  // marks the pattern used.
  virtual void Fill_RemoteControlPatterns();
  void SetKLQ4_Option_OneTouchDisarmKeys(uint32_t KLQ4_TemplateNo, bool Value);
  // The two layouts' writers of one pattern and of a list.
  void SetRemoteControlPattern_OLA_150(uint32_t PatternNo, TBaseRemoteControlPattern* Pattern);
  void SetRemoteControlPattern_OLA45_889_V210(uint32_t PatternNo, TBaseRemoteControlPattern* Pattern);
  void SetRemoteControlPatternList_OLA_150(TRemoteControlPatternList* Value);
  void SetRemoteControlPatternList_OLA45_889_V210(TRemoteControlPatternList* Value);
  void SetPGMUsed(uint32_t RecordNo, bool Used) override;
  // The siren fields of the class (transceiver serial, siren serials, partitions).
  struct TSirenFields {
    const TVentrimaField* TQX4SerialNo;
    const TVentrimaField* SerialNos;
    const TVentrimaField* Partitions;
  };
  // Unlinks the zones and PGMs of ModuleGUID and removes the first module matching the serial
  // or the GUID (through the base deletion); true when one was removed.
  virtual bool DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID);

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override {}
  // The OLA map of the field (zones above 96 in the Ex map but on the 96-zone type), and
  // the mirror of every write into the record view.
  int32_t ReadField(const TVentrimaField& Field, uint32_t ItemNo, TValuesArray& Values) override;
  void WriteField(const TVentrimaField& Field, uint32_t ItemNo, const TValuesArray& Values) override;
  TVentrimaFieldItems FieldItems(const TVentrimaField& Field) override;
  // Zone ZoneNo as an OLA zone, or nullptr.
  TOLAZone* OLAZone(uint32_t ZoneNo) const;
  // Reads one zone-bit field into every OLA zone, and writes one.
  void FillZoneBits(const TVentrimaField& Field, const std::function<void(TOLAZone&, uint8_t)>& Set);
  void WriteZoneBits(const TVentrimaField& Field, uint32_t ZoneNo, uint8_t Byte,
                     const std::function<void(TOLAZone&)>& Set);
  void WriteIPList(TSpecialReportCodesList* Own, TSpecialReportCodesList* Value);
  TPanelKeySwitch* KeySwitch(uint32_t No) const;
  TPanelDoorGroup* DoorGroupOfLevel(uint32_t Level) const override;
  TPanelAccessSchedule* AccessScheduleOf(uint32_t ScheduleNo) const override;
  TKRNUser* AsPanelUser(TPanelUser* User) const override;
  TKRNSystemMaster* AsPanelMaster(TPanelUser* User) const override;
  void WriteFieldAt(const TVentrimaField& Field, uint32_t ItemNo, uint32_t RecordNo, const TValuesArray& Values) override;
  bool SkipsUnchangedValues() const override { return false; }
  uint8_t DialingDelayLimit() const override { return 127; }
  uint8_t PagerDelayLimit() const override { return 127; }
  uint32_t ReportingAccountCount() const override;
  // The GSM text fields: plain character bytes, Count long (padded with blanks, or with zero
  // bytes for the IP passwords), read back without a character map.
  void WriteCharacterField(const TVentrimaField& Field, const std::string& Value, size_t Count, char Pad);
  std::string ReadCharacterField(const TVentrimaField& Field, bool UpToZero);
  bool PartitionOptionsWhole() const override { return true; }
  TPanelSchedule* PartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo) const override;
  TPanelSchedule* PartitionScheduleItem(TPartitionScheduleKind Kind, uint32_t PartitionNo) const override;
  // The VU steps, then the OLA bytes and the no-movement schedule; nothing for a partition
  // that is not an OLA partition.
  void WritePartitionItem(TBasePanelPartition& Item) override;
  // Partition PartitionNo as an OLA partition, or nullptr.
  TOLAPartition* OLAPartition(uint32_t PartitionNo) const;
  bool MatchedUsersOnly() const override { return true; }
  bool OLAPGMOptionSenses() const override { return true; }
  void ReadWirelessSirens(const TSirenFields& Fields);
  void WriteWirelessSirenList(TOlaWirelessSirenList* Value, const TSirenFields& Fields);
  // Pattern PatternNo (1 to the count) of the panel's list, or nullptr.
  TBaseRemoteControlPattern* RemotePattern(uint32_t PatternNo) const;
  // The four pattern bytes written as item PatternNo and mirrored (pattern 16 in its own group).
  void WriteRemotePatternBytes(uint32_t PatternNo, const TValuesArray& Bytes);
  // A KLQ4 template byte of pattern KLQ4_TemplateNo with the bits under Mask set to Bits.
  void WriteKLQ4Bits(const TVentrimaField& Field, uint32_t KLQ4_TemplateNo, uint8_t Mask, uint8_t Bits);
  bool CardExtendedDelay() const override { return true; }
  bool LinksUserAccess() const override { return false; }
  // The 16 label bytes of user UserNo (1 to 999) into their block, mirrored.
  void WriteUserLabel(uint32_t UserNo, const TValuesArray& Bytes);
  void SetListUserLabel(uint32_t UserNo, const std::u16string& Label) override;
  // One read and one write of the byte for both (the arm type's writer would read back what
  // the options' writer wrote).
  void SetListUserCardOptions(uint32_t UserNo, TAccessControlOptions& Options) override;
  // With the rows held (TUserRowsHeld), the writers' model parts and bytes, each written
  // straight through the rows: no writer's number checks and look-ups for every field.
  void SetListUserFields(uint32_t UserNo, TKRNUser& User, TPanelUser* Own) override;
  // The remote pattern and serial of the list's entry, while SetUserList has its serials
  // checked (FListSerials).
  void SetListEntryDone(int Index, TPanelUser* Source) override;
  void PutListUserRemotes(int Index, TPanelUser* Source);
  // The model parts of the OLA user writers with the bytes they write (see UserAssignmentPart).
  const TValuesArray& UserCodePart(TPanelUser& User, const std::string& Code);
  const TValuesArray& UserAccessLevelPart(TKRNUser* User, uint32_t Level);
  const TValuesArray& UserAccessSchedulePart(TKRNUser* User, uint32_t ScheduleID);
  const TValuesArray& ListUserCardOptionsPart(uint32_t UserNo, TKRNUser* User, TAccessControlOptions& Options);
  // SetUserLabel's work, with the label also in UTF-16 when the caller has it already.
  void StoreUserLabel(int32_t UserNo, const std::string& Label, const std::u16string* Wide);

  bool FSupportRemoteControlPattern_OLA_150 = false;
  bool FSupportRemoteControlPattern_OLA45_889_V210 = false;
  bool FSupportBDMQ4Module = false;
  bool FSupportGSM903 = false;
  bool FSupportIPReporting = false;
  bool FSupportKLQ4 = false;
  TOlaPanelType FSupportOlaPanelType = TOlaPanelType::eptOLA45;
  bool FSupportPseudoRecordStructure = false;
  bool FSupportAccessControlReportingOptions = false;
  bool FSupportBuzzerAlarmOptions = false;
  bool FSupportSelectableResistor = false;
  bool FSupportFB35 = false;
  bool FSupportDisarmDelay = false;
  bool FSupportWirelessSiren = false;
  bool FSupportMoreThanOneBufferedEventList = false;

 protected:
  // While it lives, the zone list's writers go through the rows found once (TZoneRecordRows).
  class TZoneRowsHeld {
   public:
    explicit TZoneRowsHeld(TVentrimaPanel_OLA& Panel);
    ~TZoneRowsHeld();
    TZoneRowsHeld(const TZoneRowsHeld&) = delete;
    TZoneRowsHeld& operator=(const TZoneRowsHeld&) = delete;

   private:
    TVentrimaPanel_OLA& FPanel;
    bool FMade = false;
  };
  // While it lives, the writes of Fields (of one record type, one map each, the item being the
  // record) go through the rows found once (TListRecordRows). Nested scopes keep the outer one's.
  class TListRowsHeld {
   public:
    TListRowsHeld(TVentrimaPanel_OLA& Panel, std::initializer_list<const TVentrimaField*> Fields);
    ~TListRowsHeld();
    TListRowsHeld(const TListRowsHeld&) = delete;
    TListRowsHeld& operator=(const TListRowsHeld&) = delete;

   private:
    TVentrimaPanel_OLA& FPanel;
    bool FMade = false;
  };

 private:
  // Loads the whole-image record into the file image (and, as the fill says, the device
  // image); false when the fetch failed.
  bool LoadImageRecord(bool AlsoDevice);
  void RebuildPseudoRecords();
  TLabelCodec LabelCodec() const;
  void FreeOwnSpecialLists();
  // The remote writers' work once UserNo is known to be in range: User is the panel's own
  // user UserNo (or nullptr), Serial a checked serial.
  void PutUserRemotePattern(uint32_t UserNo, TPanelUser* User, int32_t PatternID);
  void PutUserRemoteSerialNo(uint32_t UserNo, TPanelUser* User, const ventrima::TSixDigitSerial& Serial,
                             bool StoredOrder);
  // While the user list's writer runs, the writes of a user record's fields (the code, options,
  // access, card and remote fields of record type 37 and the label of 59) go through the map
  // rows found once for the list and the record view's places of the user's two records found
  // once per user, instead of each field's write looking up its row, record type, record and
  // group again. The same bytes, mirrors and marks. Nested scopes keep the outer one's rows.
  struct TUserRecordRows {
    static constexpr size_t kGroups = 11;  // the groups of record type 37
    using TRow = ventrima::TItemRow;
    // By group: the field a row was found for, and its row.
    std::array<const TVentrimaField*, kGroups> Fields{};
    std::array<TRow, kGroups> Rows{};
    TRow Label;
    TRow SecondLabel;
    // The index tables the places were found in, the records of the two record types there,
    // and the user whose places these are.
    const ventrima::TPseudoRecordIndex::TTables* Tables = nullptr;
    ventrima::TPseudoRecordIndex::TTypePlaces Records;
    ventrima::TPseudoRecordIndex::TTypePlaces LabelRecords;
    uint32_t UserNo = 0;
    ventrima::TPseudoRecordIndex::TRecordPlaces Record;
    ventrima::TPseudoRecordIndex::TRecordPlaces LabelRecord;
    // The whole-image record's file the mirrors compare with.
    TDSMemoryStream* File = nullptr;
  };
  class TUserRowsHeld {
   public:
    explicit TUserRowsHeld(TVentrimaPanel_OLA& Panel);
    ~TUserRowsHeld();
    TUserRowsHeld(const TUserRowsHeld&) = delete;
    TUserRowsHeld& operator=(const TUserRowsHeld&) = delete;

   private:
    TVentrimaPanel_OLA& FPanel;
    bool FMade = false;
  };
  // Field's item of user UserNo written and mirrored through the held rows (the label in its
  // second block with SecondLabelBlock); false, and nothing written, for a field they lack.
  bool WriteUserRecordField(const TVentrimaField& Field, uint32_t UserNo, const TValuesArray& Values,
                            bool SecondLabelBlock);
  // While the zone list's writers run, the zone fields of record type 30 and the labels of 31
  // go through their map rows (each field's and its Ex map's) found once for the list and the
  // record view's places of the zone's two records found once per zone, as the user fields do.
  struct TZoneRecordRows {
    static constexpr size_t kGroups = 16;  // the groups of record type 30
    using TRow = ventrima::TItemRow;
    // By group: the field the rows were found for, its row and its Ex map's row.
    std::array<const TVentrimaField*, kGroups> Fields{};
    std::array<TRow, kGroups> Rows{};
    std::array<TRow, kGroups> ExRows{};
    TRow Label;
    TRow ExLabel;
    // Whether zones above 96 are items of the Ex maps (not on the 96-zone type).
    bool Split = false;
    const ventrima::TPseudoRecordIndex::TTables* Tables = nullptr;
    ventrima::TPseudoRecordIndex::TTypePlaces Records;
    ventrima::TPseudoRecordIndex::TTypePlaces LabelRecords;
    uint32_t ZoneNo = 0;
    ventrima::TPseudoRecordIndex::TRecordPlaces Record;
    ventrima::TPseudoRecordIndex::TRecordPlaces LabelRecord;
    TDSMemoryStream* File = nullptr;
  };
  // Field's item of zone ZoneNo written and mirrored through the held rows; false, and nothing
  // written, for a field they lack.
  bool WriteZoneRecordField(const TVentrimaField& Field, uint32_t ZoneNo, const TValuesArray& Values);
  // While a list writer of one record type runs (the holidays' month bitmaps of record type 43,
  // the access schedules and their links of 41, the access levels of 42), its fields go through
  // their map rows found once for the list and the record view's places of the item's record
  // found once per item, as the user fields do.
  struct TListRecordRows {
    static constexpr size_t kGroups = 2;
    using TRow = ventrima::TItemRow;
    uint32_t RecordType = 0;
    // By group: the field a row was found for, and its row.
    std::array<const TVentrimaField*, kGroups> Fields{};
    std::array<TRow, kGroups> Rows{};
    const ventrima::TPseudoRecordIndex::TTables* Tables = nullptr;
    ventrima::TPseudoRecordIndex::TTypePlaces Records;
    uint32_t RecordNo = 0;
    ventrima::TPseudoRecordIndex::TRecordPlaces Record;
    TDSMemoryStream* File = nullptr;
  };
  // Field's item RecordNo written and mirrored through the held rows; false, and nothing
  // written, for a field they lack.
  bool WriteListRecordField(const TVentrimaField& Field, uint32_t RecordNo, const TValuesArray& Values);
  // Values written as item Item of Row and mirrored as Field's group of record RecordNo, whose
  // place in the record view's index is Place (or nullptr) and whose image file is File.
  void WriteHeldRow(const ventrima::TItemRow& Row, int32_t Item, const TVentrimaField& Field, uint32_t RecordNo,
                    const ventrima::TPseudoRecordIndex::TEntry* Place, TDSMemoryStream* File,
                    const TValuesArray& Values);
  // A user record's field written as WriteField writes it, without the virtual call when the
  // rows are held.
  void WriteUserField(const TVentrimaField& Field, uint32_t UserNo, const TValuesArray& Values) {
    if (FUserRows && WriteUserRecordField(Field, UserNo, Values, false)) return;
    WriteField(Field, UserNo, Values);
  }

  std::unique_ptr<TOLAHiddenSectionList> FHiddenSectionList;
  std::unique_ptr<TOlaWirelessSirenList> FWirelessSirenList;
  std::unique_ptr<TVentrimaPanel_OLA46_EventList> FOLAEventList;
  std::unique_ptr<TVentrimaPanel_OLA889_45_EventList> FOLA45_889_EventList;
  std::unique_ptr<TVentrimaPanel_OLAQD_EventList> FOLAQD_EventList;
  TDataType FDSMDataType = TDataType::dtFile;
  std::unique_ptr<TPartitionNoMovementScheduleList> FPartitionNoMovementScheduleList;
  std::unique_ptr<TDaylightSavingTimeScheduleList> FDaylightSavingTimeScheduleList;
  std::unique_ptr<TRemoteControlPatternList> FRemoteControlPatternList;
  std::unique_ptr<TCommReportingAccountList> FOLA_IPReportingAccountList;
  std::unique_ptr<TPanel_IPReceiverList> FOLA_IPReceiverList;
  std::unique_ptr<TPanel_IPReportingOptions> FOLA_IPReportingOptions;
  std::unique_ptr<TOLA_TroubleRestoreCallDirection> fOLA_TroubleRestoreCallDirection;
  std::unique_ptr<TOLA_TroubleSpecialReportCodeCallDirection> fOLA_TroubleSpecialReportCodeCallDirection;
  std::unique_ptr<TRecordTypeGroupList> FOLA_PseudoRecordTypeList;
  // Where the record view's groups lie, rebuilt and cleared with the view.
  ventrima::TPseudoRecordIndex FOLA_PseudoRecordIndex;
  bool FUserRowsOnce = true;
  std::unique_ptr<TUserRecordRows> FUserRows;
  bool FZoneRowsOnce = true;
  std::unique_ptr<TZoneRecordRows> FZoneRows;
  bool FListRowsOnce = true;
  std::unique_ptr<TListRecordRows> FListRows;
  // The remote serials of the user list being written, one per entry, checked before any
  // write; null outside SetUserList's per-user pass.
  const std::vector<ventrima::TSixDigitSerial>* FListSerials = nullptr;
};

}  // namespace panel
