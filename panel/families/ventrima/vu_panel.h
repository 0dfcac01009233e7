// TVentrimaPanel_VU: the VU access-control panel (product 2, "VU46"). Its whole programming is
// a 32472-byte EEPROM image held by the panel's EEPROM manager, read into the panel's objects by
// the Fill operations and written from them by the Set operations, through the VU map table.
// The class is the base of the OLA panels and of the record-based access panels.
//
// Making. CreateModelObjects sets the identity and sizes and fills every list with its default
// items. AfterCreateModelObjects then runs the making steps that need the whole chain's model
// objects, also when a descendant's CreateModelObjects makes none: SysOptions is created and
// its partition switches bound to SetPartitionEnabled, every door asks the panel for its module,
// and the eight reporting formats are added.
//
// Freeing. FreeModelObjects frees the six special report-code lists and PanelSetting; the C++
// destructor then frees SysOptions and EventList before the access panel's lists.
//
// Door groups. The 15 door groups are numbered 1 to 15 at positions 1 to 15, so that an access
// level k addresses the k-th group and the group whose DoorGroupID is k alike.
//
// Used flags that the image does not hold are kept as one-byte records of the panel's data
// stream (group 65536 of the record type of the item's kind, record = item number).
//
// Main thread only, no locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/cached_cast.h"
#include "panel/eeprom_fields.h"
#include "panel/eeprom_map.h"
#include "panel/families/ventrima/access_panel.h"
#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/ventrima_fields.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/doors.h"
#include "panel/items/family_areas.h"
#include "panel/items/key_switches.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/schedules.h"
#include "panel/items/zones.h"
#include "panel/options/option_types.h"
#include "platform/clock.h"

namespace panel {

namespace ventrima {
struct TKeptAlarmPermission;
struct TKeptAlarmPermissions;
}
class TVentrimaPanel_VU_EventList;
class TKRNPanelSetting;
class TKRNSystemOptions1;
class TKRNPartitionOptions1;
class TKRNPartitionOptions2;
class TKRNSystemOptions2;
class TKRNSystemOptions3;
class TKRNRestrictOptions;
class TKRNDialerOptions1;
class TKRNDialerOptions2;
class TKRNAccessOptions;
class TKRNCodeOptions;
class TPanelAccessSchedule;
class TPanelDoorGroup;
class TPanelHoliday;

// The items of one field read one after the other (a whole list), its maps found once: item
// ItemNo above Split is item ItemNo - Split of Upper, any other item ItemNo of Lower. A
// missing map reads nothing, as ReadField.
struct TVentrimaFieldItems {
  TEEpromManager* Manager = nullptr;
  const TMapField* Lower = nullptr;
  const TMapField* Upper = nullptr;
  uint32_t Split = UINT32_MAX;
  int32_t Read(uint32_t ItemNo, TValuesArray& Values) const {
    if (ItemNo > Split) return ReadMapItem(*Manager, Upper, Values, static_cast<int32_t>(ItemNo - Split));
    return ReadMapItem(*Manager, Lower, Values, static_cast<int32_t>(ItemNo));
  }
};

namespace ventrima {

// Object as a T, or nullptr: a dynamic_cast that remembers the class it last proved, for the
// per-user casts (a user list holds one class of user after its master).
template <class T, class Base>
T* As(Base* Object) {
  static foundation::TCastCache seen;
  return foundation::CachedDownCast<T>(Object, seen);
}

}  // namespace ventrima

// The record types of the in-use markers kept in the data stream (group kVUUsedFlagGroup).
inline constexpr uint32_t kVUZoneUsedRecordType = 0;
inline constexpr uint32_t kVUAccessScheduleUsedRecordType = 7;
inline constexpr uint32_t kVUDoorUsedRecordType = 5;
// Door groups: the same marker on the VU and the OLA panels.
inline constexpr uint32_t kDoorGroupUsedRecordType = 65538;
inline constexpr uint32_t kVUUsedFlagGroup = 65536;

class TVentrimaPanel_VU : public TAccessPanel {
  NX_CLASS(TVentrimaPanel_VU, TAccessPanel)

 public:
  // Use CreatePanelObject (see panel_base.h).
  TVentrimaPanel_VU();
  ~TVentrimaPanel_VU() override;

  // ---- Properties.
  bool FileOnly() const { return FFileOnly; }
  // False: the user group's readers find each user through the list for every field (see
  // TUsersFound), as a reference for the table's answers.
  void SetFindUsersOnce(bool Value) { FFindUsersOnce = Value; }
  void SetFileOnly(bool Value) { FFileOnly = Value; }
  bool DefaultLoaded() const { return FDefaultLoaded; }
  void SetDefaultLoaded(bool Value) { FDefaultLoaded = Value; }
  TVentrimaPanel_VU_EventList* EventList() const { return FEventList.get(); }
  // Item counts of the lists, 0 when a list does not exist.
  uint32_t DoorCount() const;
  uint32_t DoorGroupCount() const;
  uint32_t AccessPermissionCount() const;
  uint32_t HolidayCount() const;
  uint32_t AccessScheduleCount() const;
  uint32_t PartitionDisarmScheduleCount() const;
  uint32_t KeyswitchReportCodesCount() const;

  // ---- Operations of the panel base and the access panel with a body here.
  // The readers of the panel's own lists and objects.
  TPanelSetting* GetPanelSetting() const override;
  TUserlist* GetUserList() const override { return FUserList.get(); }
  TZoneList* GetZoneList() const override { return FZoneList.get(); }
  TPartitionList* GetPartitionList() const override { return FPartitionList.get(); }
  // The items a fill's linking added join the list here, when it is first asked for after the
  // fill: a caller that keeps the list's pointer across a fill asks again to see them.
  TAlarmPermissionList* GetAlarmPermissionList() const override;
  THardwareInputList* GetHardwareInputList() const override { return FHardwareInputList.get(); }
  TPGMList* GetPGMList() const override { return FPGMList.get(); }
  TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const override { return FSpecialSystemReportCodeslist; }
  TSpecialReportCodesList* GetSpecialArmingReportCodeslist() const override { return FSpecialArmingReportCodeslist; }
  TSpecialReportCodesList* GetSpecialDisarmingReportCodeslist() const override {
    return FSpecialDisarmingReportCodeslist;
  }
  TSpecialReportCodesList* GetSpecialAlarmReportCodeslist() const override { return FSpecialAlarmReportCodeslist; }
  TSpecialReportCodesList* GetTroubleReportCodeslist() const override { return FTroubleReportCodeslist; }
  TSpecialReportCodesList* GetTroubleRestoreReportCodeslist() const override { return FTroubleRestoreReportCodeslist; }
  void FillFamilyGroups() override;
  // System options, installer, setting, timing and communication (system_options.cpp,
  // comm_settings.cpp).
  void SetSystemOptionsGroup(TKRNSystemOptions* Value) override;
  void SetInstallerCode(const std::string& Code) override;
  void SetInstallerLock(uint8_t Value) override;
  void SetPanelInstaller(TPanelInstaller* Value) override;
  // Value must be of the class's setting class; another is ignored.
  void SetPanelSetting(TPanelSetting* Value) override;
  void SetPCPhoneNumber(const std::string& Number) override;
  void SetTLMFailTimer(uint8_t Value) override;
  void SetPanelID(const std::string& Value) override;
  void SetPCPassword(const std::string& Value) override;
  void SetPanelTiming(TKRNPanelTiming* Value) override;
  // Only the accounts and phone numbers marked changed are written.
  void SetCommunicationSetting(TKRNCommunicationSetting* Value) override;
  void FillSystemGroup() override;
  void FillPanelSetting() override;
  void FillPanelTiming() override;
  void FillReportingAccounts() override;
  // The Format of list entry Index (from 1); 15 for 0 or an index past the list.
  uint8_t GetReportingFormat(int32_t Index) override;
  // The FormatID of the first entry of that Format, 0 when none has it.
  uint32_t GetReportingFormatID(uint8_t Format) override;
  void FillDoorGroup() override;
  void FillKeySwitchGroup() override {}
  void FillThePanel() override {}
  bool IsOnBoardInput(int32_t InputNo) override { return true; }
  // True for PGM numbers 0 to 5.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override;
  // False only for a module serial of eight or of six zero digits.
  bool ShowPGM(TPanel_PGM* PGM) override;
  bool IsStandAlonePGM(TPanel_PGM* PGM) override { return false; }
  std::string GetModuleName(const std::string& SN, uint32_t Version, uint32_t Revision) override { return {}; }

  // ---- Partitions (partitions.cpp, partition_schedules.cpp; see the partition writers below).
  // The one-byte partition fields (timers and delays) and the three partition schedules.
  enum class TPartitionTimer : uint8_t {
    ScheduleTolerance, InvalidCodes, LockoutDuration, NoMovement, ExitDelay, RecentClosing, DuozoneDelay,
    EntryDelay1, EntryDelay2, BellCutOff, AutoZoneShutdown, MaxBypassable, RecycleDelay, Recycles, PoliceCode,
    ClosingDelinquency, PostponeAutoArm, AutoArmExitDelay, DisarmDelay
  };
  enum class TPartitionScheduleKind : uint8_t { AutoArm, AutoDisarm, NoMovement };
  void FillPartitionGroup() override;
  // Labels in the keypad character set: control bytes read as blanks, nothing trimmed.
  void FillPartitionLabels() override;
  void FillPartitionTimings() override;
  void FillPartitionOptions() override;
  // A time that is no time of day (hour above 23, minute above 59) leaves the partition's.
  void FillPartitionAutoArmTimes() override;
  // Every partition of Value of the panel's own partition class, by its PartitionNo, through
  // the single writers; items of another class are passed over.
  void SetPartitionList(TPartitionList* Value) override;
  // The VU panel skips a label equal to the partition's; cut or padded to 16 bytes.
  void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) override;
  void SetPartitionExitDelay(int32_t Index, uint32_t Value) override;
  void SetPartitionBellCutOffTime(int32_t Index, uint32_t Value) override;
  // Each schedule of Value: the panel's item at the same position takes its used flag, then
  // the six field writers of the schedule numbered ScheduleID.
  void SetPartitionArmScheduleList(TPartitionArmScheduleList* Value) override;
  void SetPartitionDisarmScheduleList(TPartitionDisarmScheduleList* Value) override;

  // ---- PGMs (pgms.cpp). The group reader marks every PGM used and reads each field of the
  // 10-byte PGM records; the list writer writes every field of each PGM of Value (by its
  // PGM_ID) through the single writers, the options of KRN PGMs only.
  void FillPGMGroup() override;
  void FillPGMActivationEvents() override;
  void FillPGMDeactivationEvents() override;
  void FillPGMDelays() override;
  void SetPGMDelay(int32_t Index, uint8_t Value) override;
  void SetPGMList(TPGMList* Value) override;

  // ---- Zones (vu_zones.cpp). Readers walk zones 1 to the zone count; writers take zone
  // numbers 1 to the count and ignore any other.
  void FillZoneProgrammingGroup() override;
  void FillZoneLabels() override;
  void FillZoneSerialNos() override;
  void FillZoneDefinitions() override;
  void FillZoneAssignments() override;
  // Switches on the options whose bit is set; the others keep their value.
  void FillZoneOptions() override;
  void FillZoneAlarmTypes() override;
  // Writes every zone of Value (an edited list of the panel's shape), by its ZoneNo.
  void SetZoneList(TZoneList* Value) override;
  // A label equal to the zone's writes nothing.
  void SetZoneLabel(int32_t ZoneNo, const std::string& Value) override;

  // ---- Report codes (vu_report_codes.cpp). Item n of a list is code n of its block; a
  // single writer takes numbers 1 to its list's count (the zone writers: the zone count)
  // and a code as hexadecimal text; the list setters write through them in list order.
  void FillZoneReportCodes() override;
  void FillZoneAlarmReportCodes() override;
  void FillZoneAlarmRestoreReportCodes() override;
  void FillZoneTamperReportCodes() override;
  void FillZoneTamperRestoreReportCodes() override;
  void FillSpecialReportCodes() override;
  void FillSpecialSystemReportCodes() override;
  void FillSpecialArmingReportCodes() override;
  void FillSpecialDisarmingReportCodes() override;
  void FillSpecialAlarmReportCodes() override;
  void FillTroubleReportCodes() override;
  void FillTroubleRestoreReportCodes() override;
  void FillUserReportCodes() override;
  void FillUserArmingReportCodes() override;
  void FillUserDisarmingReportCodes() override;
  void SetZoneAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialSystemReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialDisarmingReportCode(int32_t Index, const std::string& Code) override;
  void SetSpecialAlarmReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) override;
  void SetUserArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetUserDisarmingReportCode(int32_t Index, const std::string& Code) override;
  void SetZoneReportCodeslist(TZoneReportCodeslist* Value) override;
  void SetUserReportCodeslist(TUserReportCodeslist* Value) override;
  // Both codes of every key switch, as the panel keeps both blocks.
  void SetKeyswitchReportCodeslist(TKeyswitchReportCodeslist* Value) override;
  void SetSpecialSystemReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialArmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialDisarmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialAlarmReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleRestoreReportCodeslist(TSpecialReportCodesList* Value) override;
  void UpdateZoneReportingCodeList(TZoneReportCodeslist* SourceList) override;
  void UpdateUserReportingCodeList(TUserReportCodeslist* SourceList) override;

  // ---- Hardware inputs (vu_inputs.cpp).
  // Input Index (1 to the count) gets Value, also in the image.
  void SetInputSpeed(int32_t Index, uint8_t Value) override;
  // 12 inputs, 24 while zone doubling is on (13 to 24 doubled inputs); then the speeds.
  void FillHardwareInputGroup() override;
  void FillInputSpeeds() override;
  // Positions both lists have: the speed, name, doubling flag and number of each input.
  void SetHardwareInputList(THardwareInputList* Value) override;

  // ---- Doors, door groups and access permissions (vu_doors.cpp). Door n is item n - 1 of the
  // door list; access level k is the k-th door group (the group numbered k, see the head of
  // this file). Writers take doors 1 to the door count and levels 1 to 15, and ignore others.
  // Each door of Value through the four door writers, by its DoorNo.
  void SetDoorList(TDoorList* Value) override;
  // Each group of Value: its used flag, then its doors.
  void SetDoorGroupList(TDoorGroupList* Value) override;
  // The panel's permissions become Value's (which is left empty); the users of each changed
  // one are brought in line; the whole list is stored (record type 65537, record 1).
  void SetAccessPermissionList(TAccessPermissionList* Value) override;

  // ---- Users (vu_users.cpp). User n is at list position n: the system master at 1, regular
  // users from 2. A writer takes the numbers 1 (or 2 where it is for regular users only) to the
  // user count and ignores others; it updates the user only when the user at that position is
  // of the panel's user class with that number, and writes the image either way (the OLA
  // panels write codes, labels, assignment, options and card serials only for such a user).
  // A code of more than six characters raises foundation::EConvertError (without the code)
  // before anything changes.
  // Extra data, used flags, labels, codes, options, card families and numbers, the system
  // master's card options, the access fields.
  void FillUserGroup() override;
  void FillUserLabels() override;
  // A nibble 11 to 15 reads as "11" to "15".
  void FillUserCodes() override;
  // Assignment and code options of every regular user, each then linked to an alarm permission.
  void FillUserOptions() override;
  // Trailing blanks and control characters are not stored; leading ones become empty places.
  void SetUserCode(int32_t UserNo, const std::string& Code) override;
  // Cut to 16 bytes or padded with blanks.
  void SetUserLabel(int32_t UserNo, const std::string& Label) override;
  // Assignment, then code options.
  void UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) override;
  // Every user of Value through the writers, by position (see vu_users.cpp).
  void SetUserList(TUserlist* Value) override;

  // ---- Alarm and access permissions, extra user data (user_permissions.cpp). A user links to
  // the permission item whose GUID its own permission carries; users with equal options share
  // one item. The lists are stored whole (record types 65536 and 65537, record 1, group 65536);
  // the extra data per user (names and, on the VU panel, the two links: record type 3, group
  // 65536, record = user number). A stored record that is missing or cannot be read changes
  // nothing.
  // The two built-in items, then the stored items from position 3 (the list is cut back to the
  // built-in items first, so that a second read gives the same list). The built-in items take
  // the GUIDs of the stored ones.
  void FillAlarmPermissionList() override;
  // The panel's list takes Value over (Value is left empty); the users of each changed item are
  // brought in line; the panel's list is stored.
  void SetAlarmPermissionList(TAlarmPermissionList* Value) override;
  int32_t CountUsersWithPermission(const platform::Guid& PermissionGUID) override;
  void AssignUserAlarmPermission(TPanelAlarmPermission* UserPermission) override;
  bool SameAlarmPermissionOptions(const TPanelAlarmPermission* A, const TPanelAlarmPermission* B) override;
  void CopyAlarmPermissionOptions(TPanelAlarmPermission* Target, const TPanelAlarmPermission* Source) override;
  void AddAlarmPermissionFromUser(TPanelAlarmPermission* UserPermission) override;
  void SaveExtraUserData(uint32_t UserNo, TPanelUser* User) override;
  void LoadExtraUserData() override;

  // ---- Access schedules and holidays (vu_access_schedules.cpp). Schedules 1 to 32 have an
  // image record (schedule_record.h) and a backup link byte; the holidays of month m are the
  // 32 bits of month bitmap m (day d is bit d - 1). Holidays are dated in the year of LocalNow.
  // Each schedule of Value marked changed: used flag, intervals, backup; the others stay.
  void SetAccessScheduleList(TAccessScheduleList* Value) override;
  // Clears every month bitmap and the holiday list, then sets each holiday of Value.
  void SetHolidayList(THolidayList* Value) override;

  // The local date and time whose year dates the holidays read or set.
  std::function<platform::DateTime()> LocalNow = platform::Now;

  // ---- The VU panel's own operations, in their order. Those without a body here are
  // filled in by the units of their group; until then they do nothing.
  // Hands the schedule's two intervals to the six access-schedule writers.
  virtual void SetAccessSchedule(uint32_t Index, TPanelAccessSchedule* Schedule);
  // Schedule RecordNo (1 to the count) gets Used, kept in the data stream (record type 7).
  virtual void SetAccessScheduleUsed(uint32_t RecordNo, bool Used);
  // Copies the door group with that DoorGroupID into Target (nothing for an ID above the count
  // or one no group has).
  virtual void GetDoorGroupByID(uint32_t ID, TPanelDoorGroup* Target);
  // Every partition numbered PartitionNo gets Used; bound to the partition switches.
  virtual void SetPartitionEnabled(int32_t PartitionNo, bool Used);

  // ---- Panel setting, timing and communication (comm_settings.cpp). The single writers store
  // the value in the panel's object and write it through the class's map; the VU panel skips a
  // value equal to the object's, the OLA panels write every value and mirror it. A dial text is
  // cut to 32 characters, in the object as in the image.
  virtual void SetAccessCardCodeEntryToleranceWindow(uint8_t Value);
  virtual void SetAutoTestReport(uint8_t Value);
  virtual void SetTestReportTimeOfDay(platform::DateTime Value);
  virtual void SetArmedReportDelay(uint8_t Value);
  virtual void SetDisarmedReportDelay(uint8_t Value);
  virtual void SetClockCompensation(uint8_t Value);
  virtual void SetRingCounter(uint8_t Value);
  virtual void SetAnswerMachineOverride(uint8_t Value);
  virtual void SetDelayAlarmTransmission(uint8_t Value);
  virtual void SetMaxDialingAttempts(uint8_t Value);
  virtual void SetDelayBetweenDialingAttempts(uint8_t Value);
  virtual void SetPagerDelayBeforeDataTransmit(uint8_t Value);
  virtual void SetDelayPowerFailureReport(uint8_t Value);
  virtual void SetDelayPowerFailureRestoreReport(uint8_t Value);
  virtual void SetReportingAccountNumber(uint32_t AccountNo, const std::string& Value);
  virtual void SetPhoneNumberReportingFormat(uint32_t PhoneNo, TReportingFormatType Value);
  virtual void SetCentralPhoneNumber(uint32_t PhoneNo, const std::string& Value);
  virtual void SetPanelPartition(uint8_t Value);
  virtual void SetTroubleShutdown(uint8_t Value);
  virtual void SetPanicShutdown(uint8_t Value);
  // The installer readers (system_options.cpp): into Value, or the panel's own installer when
  // null. The code's digit A reads as 0.
  void FillInstallerCode(TPanelInstaller* Value);
  void FillInstallerCodeLock(TPanelInstaller* Value);
  void FillInstallerGroup(TPanelInstaller* Value);

  // Zone RecordNo (1 to the count) gets Used, kept in the data stream (record type 0).
  virtual void SetZoneUsed(uint32_t RecordNo, bool Used);
  // The label of the first zone numbered ZoneNo; Name stays when there is none.
  virtual void GetZoneName(uint32_t ZoneNo, std::string& Name);

  // The zone writers (vu_zones.cpp). A serial is padded on the left with "0" to eight
  // characters; its first eight give the four bytes, a longer text stays whole in the zone.
  virtual void SetZoneSerialNo(uint32_t ZoneNo, const std::string& Value);
  virtual void SetZoneInputNo(uint32_t ZoneNo, int32_t Value);
  // Definition and partition keep the low four bits of their ordinal in the image.
  virtual void SetZoneDefinition(uint32_t ZoneNo, TKRNZoneDefinition Value);
  virtual void SetZoneAssignment(uint32_t ZoneNo, TKRNZonePartitions Value);
  virtual void SetZoneOptions(uint32_t ZoneNo, TKRNZoneOptions* Value);
  virtual void SetZoneAlarmType(uint32_t ZoneNo, TZoneAlarmType Value);

  virtual void SetVirtualInputUsed(uint32_t No, bool Used) {}
  virtual void SetKeySwitchSerialNo(uint32_t No, const std::string& Value) {}
  virtual void SetKeySwitchInputNo(uint32_t No, int32_t Value) {}
  virtual void SetKeySwitchAssignment(uint32_t No, TKRNZonePartitions Value) {}
  virtual void SetKeySwitchOptions(uint32_t No, TKeySwitchOptions* Value) {}
  virtual void SetKeySwitchArmingType(uint32_t No, TKeySwitchArmingOptions Value) {}
  virtual void SetKeySwitchArmingReportCode(uint32_t No, uint8_t Code);
  virtual void SetKeySwitchDisarmingReportCode(uint32_t No, uint8_t Code);

  // PGM writers (pgms.cpp): PGM Index (1 to the count) takes the value and its byte of the
  // 10-byte PGM record is written; an option changes its bit alone. The VU panel keeps the used
  // flag also in the data stream (record type 2, group 65536).
  virtual void SetPGMUsed(uint32_t RecordNo, bool Used);
  virtual void SetPGMActivationEvent(uint32_t Index, int32_t Value);
  virtual void SetPGMActivationOffset(uint32_t Index, int32_t Value);
  virtual void SetPGMActivationStart(uint32_t Index, int32_t Value);
  virtual void SetPGMActivationEnd(uint32_t Index, int32_t Value);
  virtual void SetPGMDeactivationEvent(uint32_t Index, int32_t Value);
  virtual void SetPGMDeactivationOffset(uint32_t Index, int32_t Value);
  virtual void SetPGMDeactivationStart(uint32_t Index, int32_t Value);
  virtual void SetPGMDeactivationEnd(uint32_t Index, int32_t Value);
  virtual void SetPGMInitialState(uint32_t Index, bool Value);
  virtual void SetPGMDeactivationAfter(uint32_t Index, bool Value);
  virtual void SetPGMFlexibleDeactivation(uint32_t Index, TFlexiblePGMDeactivation Value);
  virtual void SetPGMBaseTime(uint32_t Index, TBaseTime Value);

  // Door writers. The used flag is also kept in the data stream (record type 5, record
  // DoorNo). A serial is padded on the left with "0" to eight characters; its first eight give
  // the four bytes, a longer text stays whole in the door.
  virtual void SetDoorUsed(uint32_t DoorNo, bool Used);
  virtual void SetDoorSerialNo(uint32_t DoorNo, const std::string& Value);
  // Bits 0 to 4 of the mode byte; bits 5 to 7 keep what the image holds.
  virtual void SetDoorAccessModes(uint32_t DoorNo, TAccessModes Value);
  // The level Value's DoorGroupID names takes Value's doors (decimal lines; those outside 1 to
  // the door count are left out of the bitmap). A line that is no number raises
  // foundation::EConvertError before anything changes.
  virtual void SetDoorGroupDoors(TPanelDoorGroup* Value);
  // Every module whose serial is the door's gets Missing.
  virtual void SetDoorModuleMissing(uint32_t DoorNo, bool Missing);

  // Sets or clears the bit of Day in month Month and keeps the holiday list in step: an entry
  // of that day and month becomes active, or a new active one is added (also when Value is
  // false). A day no year has (30 February, 31 April ...) is refused: nothing changes.
  virtual void SetAccessHoliday(uint32_t Day, uint32_t Month, bool Value);
  // The bit of Day (1 to 32) in month Month (1 to 12); false outside them.
  virtual bool IsAccessHoliday(uint32_t Day, uint32_t Month);
  // The interval writers: schedules 1 to 32; the schedule's interval takes the value and its
  // field of the record is written, the other bytes kept.
  virtual void SetAccessScheduleStartA(uint32_t ScheduleNo, platform::DateTime Value);
  virtual void SetAccessScheduleEndA(uint32_t ScheduleNo, platform::DateTime Value);
  virtual void SetAccessScheduleStartB(uint32_t ScheduleNo, platform::DateTime Value);
  virtual void SetAccessScheduleEndB(uint32_t ScheduleNo, platform::DateTime Value);
  virtual void SetAccessScheduleDaysA(uint32_t ScheduleNo, TDaysSchedules Value);
  virtual void SetAccessScheduleDaysB(uint32_t ScheduleNo, TDaysSchedules Value);
  // Backup numbers 0 to 32; a larger one changes nothing.
  virtual void SetAccessScheduleBackup(uint32_t ScheduleNo, uint32_t Value);

  // The user writers and readers of vu_users.cpp (see the users' section above).
  // The label of the first user numbered UserNo; Label stays when there is none.
  virtual void GetUserLabel(uint32_t UserNo, std::string& Label);
  virtual void SetUserSection(uint32_t UserNo, const std::string& Section);
  virtual void SetUserAssignment(uint32_t UserNo, TUserPartitions Partitions);
  virtual void SetUserOptions(uint32_t UserNo, TKRNCodeOptions* Options);
  // Also kept in the data stream (record type 3, group 65537, record UserNo).
  virtual void SetUserUsed(uint32_t UserNo, bool Used);
  // A text that is not decimal digits counts as "0"; a value above 255 (family) or 65535
  // (number) changes nothing.
  virtual void SetUserCardSerialFamily(uint32_t UserNo, const std::string& Family);
  virtual void SetUserCardSerialNumber(uint32_t UserNo, const std::string& Number);
  // Levels 1 to 15 for regular users; 0 and higher levels change nothing.
  virtual void SetUserAccessLevel(uint32_t UserNo, uint32_t Level);
  virtual void SetUserAccessSchedule(uint32_t UserNo, uint32_t ScheduleID);
  virtual void SetUserCardOptions(uint32_t UserNo, TAccessControlOptions* Options);
  virtual void SetUserCardArmType(uint32_t UserNo, TArmType ArmType);
  // A listed user's card options and then its arm type, as the two writers above in turn.
  virtual void SetListUserCardOptions(uint32_t UserNo, TAccessControlOptions& Options);
  // Every regular user linked to Permission takes it over and is written.
  virtual void UpdateUsersOfAccessPermission(TPanelAccessPermission* Permission);
  virtual void UpdateUserAccessPermission(uint32_t UserNo, TPanelAccessPermission* Permission);
  virtual void SetSystemMasterCode(const std::string& Code);
  virtual void SetSystemMasterLabel(const std::string& Label);
  virtual void SetSystemMasterCardOptions(TAccessControlOptions* Options);
  virtual void SetSystemMasterCardSerialFamily(const std::string& Family);
  virtual void SetSystemMasterCardSerialNumber(const std::string& Number);
  virtual void SetPartitionUsed(uint32_t PartitionNo, bool Used);

  // ---- Partitions and their schedules (partitions.cpp, partition_schedules.cpp). Partition n
  // is list position n - 1 and item n of the partition maps; a writer given 0 or a number past
  // the list does nothing. The VU writers skip a value equal to the partition's (the option
  // writers excepted), the OLA writers write always and mirror.
  // The auto-arm time: hour and minute, seconds dropped.
  virtual void SetPartitionAutoArmTime(uint32_t PartitionNo, platform::DateTime Value);
  // The schedule field writers set the partition's schedule and the list item alike (the VU
  // class only when neither holds the value) and write the field into the record in any case.
  virtual void SetPartitionAutoArmStartA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoArmEndA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoArmStartB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoArmEndB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoArmDaysA(uint32_t PartitionNo, TDaysSchedules Value);
  virtual void SetPartitionAutoArmDaysB(uint32_t PartitionNo, TDaysSchedules Value);
  virtual void SetPartitionAutoDisarmStartA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoDisarmEndA(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoDisarmStartB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoDisarmEndB(uint32_t PartitionNo, platform::DateTime Value);
  virtual void SetPartitionAutoDisarmDaysA(uint32_t PartitionNo, TDaysSchedules Value);
  virtual void SetPartitionAutoDisarmDaysB(uint32_t PartitionNo, TDaysSchedules Value);

  // The timer writers: one byte each. The auto zone shutdown keeps at most 15, in the
  // partition and in the image alike.
  virtual void SetPartitionScheduleTolerance(uint32_t Index, uint8_t Value);
  virtual void SetPartitionInvalidCodesBeforeLockout(uint32_t Index, uint8_t Value);
  virtual void SetPartitionKeypadLockoutDuration(uint32_t Index, uint8_t Value);
  virtual void SetPartitionNoMovementTimer(uint32_t Index, uint8_t Value);
  virtual void SetPartitionRecentClosingDelay(uint32_t Index, uint8_t Value);
  virtual void SetPartitionDuozoneDelay(uint32_t Index, uint8_t Value);
  virtual void SetPartitionEntryDelay1(uint32_t Index, uint8_t Value);
  virtual void SetPartitionEntryDelay2(uint32_t Index, uint8_t Value);
  virtual void SetPartitionAutoZoneShutdown(uint32_t Index, uint8_t Value);
  virtual void SetPartitionMaxBypassableZone(uint32_t Index, uint8_t Value);
  virtual void SetPartitionRecycleAlarmDelay(uint32_t Index, uint8_t Value);
  virtual void SetPartitionAlarmRecycleCounter(uint32_t Index, uint8_t Value);
  virtual void SetPartitionPoliceCodeTimer(uint32_t Index, uint8_t Value);
  virtual void SetPartitionClosingDelinquencyTimer(uint32_t Index, uint8_t Value);
  // The option writers: the byte of Value's flags, written also when unchanged.
  virtual void SetPartitionOptions(uint32_t Index, const TKRNPartitionOptions& Value);
  virtual void SetPartitionArmingDisarmingOptions(uint32_t Index, TKRNArmingDisarmingOptions* Value);
  virtual void SetPartitionPanicOptions(uint32_t Index, TKRNPanicOptions* Value);
  virtual void SetPartitionOneTouchFunctions(uint32_t Index, TKRNOneTouchOptions* Value);
  virtual void SetPartitionArmDisarmEventCallOptions(uint32_t Index, TPartitionArmDisarmEventCallDirection* Value);
  virtual void SetPartitionAlarmRestoreEventCallOptions(uint32_t Index,
                                                        TPartitionAlarmRestoreEventCallDirection* Value);
  virtual void SetPartitionTamperRestoreEventCallOptions(uint32_t Index,
                                                         TPartitionTamperRestoreEventCallDirection* Value);

  // Not virtual: each class writes the bell squawk byte through its own writer.
  void SetPartitionBellSquawkOptions(uint32_t Index, TPartitionBellSquawkOptions* Value);
  // Hand one schedule to the six auto-arm or auto-disarm field writers.
  void SetPartitionAutoArmSchedule(uint32_t PartitionNo, TPanelSchedule* Value);
  void SetPartitionAutoDisarmSchedule(uint32_t PartitionNo, TPanelSchedule* Value);

  // The option-byte writers (system_options.cpp): the panel's group takes Value and the byte is
  // built from Value and written.
  virtual void SetSystemOptions1(TKRNSystemOptions1* Value);
  virtual void SetPartitionsEnabled(TKRNPartitionOptions1* Value);
  virtual void SetPartitionBells(TKRNPartitionOptions2* Value);
  virtual void SetSystemOptions2(TKRNSystemOptions2* Value);
  virtual void SetSystemOptions3(TKRNSystemOptions3* Value);
  virtual void SetRestrictOptions(TKRNRestrictOptions* Value);
  virtual void SetDialerOptions1(TKRNDialerOptions1* Value);
  virtual void SetDialerOptions2(TKRNDialerOptions2* Value);
  virtual void SetAccessOptions(TKRNAccessOptions* Value);

  // Every zone marked used.
  virtual void InitZonesUsed();
  virtual void FillZoneInputNos();
  virtual void FillKeySwitchSerialNos() {}
  virtual void FillKeySwitchInputNos() {}
  virtual void FillKeySwitchDefinitions() {}
  virtual void FillKeySwitchAssignments() {}
  virtual void FillKeySwitchOptions() {}
  virtual void FillKeySwitchArmingTypes() {}
  virtual void FillKeySwitchReportCodes();
  virtual void FillKeySwitchArmingReportCodes();
  virtual void FillKeySwitchDisarmingReportCodes();

  // PGM readers: every PGM of the list from its byte (or options bit) of the image.
  virtual void InitPGMsUsed();
  virtual void FillPGMActivationOffsets();
  virtual void FillPGMActivationStarts();
  virtual void FillPGMActivationEnds();
  virtual void FillPGMDeactivationOffsets();
  virtual void FillPGMDeactivationStarts();
  virtual void FillPGMDeactivationEnds();
  virtual void FillPGMInitialStates();
  virtual void FillPGMDeactivationAfters();
  virtual void FillPGMFlexibleDeactivations();
  virtual void FillPGMBaseTimes();

  // Door readers: every door used; labels, serials (each door asks for its module as its
  // serial grows), modes.
  virtual void InitDoorsUsed();
  virtual void FillDoorLabels();
  virtual void FillDoorSerialNos();
  virtual void FillDoorAccessModes();
  // Every group used; the k-th group's doors become those of level k.
  virtual void FillAccessLevels();
  // Adds the doors of level Level (1 to 15) to Group's, which are not cleared first.
  virtual void FillAccessLevel(uint32_t Level, TPanelDoorGroup* Group);
  virtual void InitDoorGroupsUsed();
  // The group of level GroupNo (1 to 15) gets Used, kept in the data stream (record type 65538).
  virtual void SetDoorGroupUsed(uint32_t GroupNo, bool Used);

  // InitAccessSchedulesUsed, FillAccessSchedules, FillAccessScheduleLinks.
  virtual void FillAccessScheduleGroup();
  virtual void InitAccessSchedulesUsed();
  virtual void FillAccessSchedules();
  virtual void FillAccessScheduleLinks();
  // Schedule ScheduleNo's record into Schedule: 0 gives two empty intervals 00:00 to 00:00,
  // a number above 32 reads nothing.
  virtual void FillAccessSchedule(uint32_t ScheduleNo, TPanelAccessSchedule* Schedule);
  // The image record of access schedule ScheduleNo (at most 32); zeros for schedule 0.
  void ReadAccessScheduleRecord(uint32_t ScheduleNo, TValuesArray& Record);
  // A new holiday list: one active entry per set bit, numbered by its list position. 29
  // February is dated in a leap year (this one, else the next); a day no year has is skipped.
  virtual void FillHolidays();

  // The used flag of a telephone number (record type 11) or a reporting account (record type
  // 12), group 65536, record RecordNo; the "All" forms set every flag without a record.
  virtual void SetPhoneNumberUsed(uint32_t RecordNo, bool Used);
  virtual void SetAllPhoneNumbersUsed();
  virtual void SetReportingAccountUsed(uint32_t RecordNo, bool Used);
  virtual void SetAllReportingAccountsUsed();

  // As FillAlarmPermissionList, for the access permissions.
  virtual void FillAccessPermissionList();
  virtual void FillUserCardSerialFamilies();
  virtual void FillUserCardSerialNumbers();
  virtual void FillSystemMasterCardOptions();
  virtual void FillUserAccess();
  // The objects FillUserAccess will set for the next users, fetched ahead.
  void FetchUserAccessAhead(uint32_t UserNo) const;

  // The access permissions' links, as those of the alarm permissions (user_permissions.cpp).
  virtual void AssignUserAccessPermission(TPanelAccessPermission* UserPermission);
  virtual bool SameAccessPermissionOptions(const TPanelAccessPermission* A, const TPanelAccessPermission* B);
  // Nothing calls these seven; they do nothing.
  virtual void AssignAccessSchedule(TPanelAccessSchedule* Schedule) {}
  virtual bool SameAccessSchedule(const TPanelAccessSchedule* A, const TPanelAccessSchedule* B) { return false; }
  virtual void AddAccessPermissionFromUser(TPanelAccessPermission* UserPermission);
  virtual int32_t CountUsersWithAccessPermission(const platform::Guid& PermissionGUID);
  virtual int32_t CountPermissionsWithSchedule(uint32_t ScheduleID) { return 0; }
  virtual uint32_t FindFreeAccessSchedule() { return 0; }
  virtual void AssignDoorGroup(TPanelDoorGroup* DoorGroup) {}
  virtual bool SameDoorGroup(const TPanelDoorGroup* A, const TPanelDoorGroup* B) { return false; }
  virtual int32_t CountDoorGroupsWithID(uint32_t ID) { return 0; }

  // Every user marked used.
  virtual void FillUserUsed();
  // Every partition used (the OLA panels: partitions 1 to 8 as their enable options).
  virtual void FillPartitionUsed();
  // Both copies of each partition's schedule from its record; a time that is no time of day
  // leaves the copies' time as it was.
  virtual void FillPartitionAutoArmSchedules();
  virtual void FillPartitionAutoDisarmSchedules();
  // The option readers: the VU panel switches on the flags whose bit is set and leaves the
  // others; the OLA panels set every flag from its bit.
  virtual void FillPartitionArmingDisarmingOptions();
  virtual void FillPartitionPanicOptions();
  virtual void FillPartitionBellSquawkOptions();
  virtual void FillPartitionOneTouchFunctions();
  virtual void FillPartitionArmDisarmEventCallOptions();
  virtual void FillPartitionAlarmRestoreEventCallOptions();
  virtual void FillPartitionTamperRestoreEventCallOptions();

  // The option-byte readers: the panel's own groups from the image. System options 1 only
  // switches options on; system options 2 also sets the panel's code length and the zone
  // doubling flag (the input list itself is sized by FillHardwareInputGroup).
  virtual void FillSystemOptions1();
  virtual void FillPartitionsEnabled();
  virtual void FillPartitionBells();
  virtual void FillSystemOptions2();
  virtual void FillSystemOptions3();
  virtual void FillRestrictOptions();
  virtual void FillDialerOptions1();
  virtual void FillDialerOptions2();
  virtual void FillAccessOptions();

  // The module reference of a zone (1 to the count); the image is not touched.
  virtual void SetZoneModule(uint32_t ZoneNo, TPanelModule* Value);
  virtual TPanelModule* GetZoneModule(uint32_t ZoneNo);
  // The first regular user holding that card (exact texts), or nullptr; never the master.
  virtual TPanelUser* GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                            const std::string& UserCardAccessSerialNO);

  // Not implemented by the VU panel: raise EAbstractError ("Abstract Error").
  virtual void SetDoor(TPanelDoor* tmpDoor, bool IsDefault);
  virtual void SetDoorGroup(TPanelDoorGroup* tmpDoorGroup, bool IsDefault);
  virtual void SetHoliday(TPanelHoliday* tmpHoliday);
  // A label equal to the door's writes nothing; a longer one is cut to 16 bytes.
  virtual void SetDoorLabel(uint32_t DoorNo, const std::string& Value);

 protected:
  void CreateModelObjects() override;
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override;

  // The label of a user of a list being written, as the list holds it: SetUserLabel with its
  // UTF-8 form.
  virtual void SetListUserLabel(uint32_t UserNo, const std::u16string& Label);
  // The same for the label of a zone of a list: SetZoneLabel with its UTF-8 form.
  virtual void SetListZoneLabel(uint32_t ZoneNo, const std::u16string& Label);

  // Set-up steps the OLA panels share: the two access and the two alarm permissions with
  // their default options; the name handlers of the zone and user report codes; the default
  // access schedule's label and whole-day intervals.
  void CreateDefaultPermissions();
  void BindReportCodeNames();
  void SetDefaultSchedule(TPanelAccessSchedule& Schedule);

  // The zone fields of the group filler, InitZonesUsed to FillZoneLabels.
  void FillZoneFields();
  // Every zone option from its bit, or (OnlySwitchOn) only those whose bit is set.
  void ReadZoneOptions(bool OnlySwitchOn);
  // One zone of an edited list through the single writers; the OLA panels write the alarm
  // type before the options.
  void WriteZone(const TPanelZone& Item, bool AlarmTypeFirst);

  // Partition PartitionNo (1 to the list's count) as a KRN partition, or nullptr.
  TKRNPartition* KRNPartition(uint32_t PartitionNo) const;
  void ReadPartitionTimer(TPartitionTimer Timer);
  void WritePartitionTimer(TPartitionTimer Timer, uint32_t Index, uint8_t Value);
  // Partition n's schedule of Kind and the n-th item of its list; either may be nullptr.
  virtual TPanelSchedule* PartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo) const;
  virtual TPanelSchedule* PartitionScheduleItem(TPartitionScheduleKind Kind, uint32_t PartitionNo) const;
  void ReadPartitionSchedules(TPartitionScheduleKind Kind);
  // One field of a partition schedule: a time (Days null) or the days (Time null).
  void WritePartitionScheduleField(TPartitionScheduleKind Kind, uint32_t PartitionNo, ventrima::TScheduleRecordField Field,
                                   const platform::DateTime* Time, const TDaysSchedules* Days);
  // The six field writers of Kind, with Schedule's values.
  void WritePartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo, const TPanelSchedule& Schedule);
  // Reads one option byte of every partition and hands it to Apply with the partition.
  void ReadPartitionByte(const TVentrimaField& Field, const std::function<void(TKRNPartition&, uint8_t)>& Apply);
  // One item of a partition list through the single writers; nothing for another class.
  virtual void WritePartitionItem(TBasePanelPartition& Item);
  void WriteKRNPartition(TKRNPartition& Item);
  // The OLA panels: the option readers set every flag, the option writers copy the given
  // object into the partition's own (the VU panel goes through the partition's setters).
  virtual bool PartitionOptionsWhole() const { return false; }

  // Door DoorNo (1 to the door count), or nullptr.
  TPanelDoor* Door(uint32_t DoorNo) const;
  // Item n of Field (Bytes long) handed to Use with door n, for every door.
  void ReadDoorField(const TVentrimaField& Field, size_t Bytes,
                     const std::function<void(TPanelDoor&, const TValuesArray&)>& Use);
  // One door of a given list through the four door writers, by its DoorNo.
  void WriteDoor(const TPanelDoor& Item);
  // The door group of access level Level (1 to 15): the Level-th group here, the group
  // numbered Level on the OLA panels; nullptr for any other level.
  virtual TPanelDoorGroup* DoorGroupOfLevel(uint32_t Level) const;
  // The access schedule of image record ScheduleNo (1 to 32): the ScheduleNo-th of the list
  // here, the one numbered ScheduleNo on the OLA panels; nullptr for any other number.
  virtual TPanelAccessSchedule* AccessScheduleOf(uint32_t ScheduleNo) const;
  // AccessScheduleOf, answered for the schedule a WriteAccessSchedule holds without the look-up.
  TPanelAccessSchedule* HeldAccessScheduleOf(uint32_t ScheduleNo) const {
    return ScheduleNo != 0 && ScheduleNo == FHeldScheduleNo ? FHeldSchedule : AccessScheduleOf(ScheduleNo);
  }
  // Reads the record of schedule ScheduleNo (1 to 32), lets Edit change the schedule (nullptr
  // when the list has none) and the record, and writes the record back whole.
  void EditAccessScheduleRecord(uint32_t ScheduleNo,
                                const std::function<void(TPanelAccessSchedule*, std::span<uint8_t>)>& Edit);
  // Used flag, intervals and backup of one schedule of a given list, by its ScheduleID.
  void WriteAccessSchedule(TPanelAccessSchedule& Schedule);
  // The date of a holiday bit: Day of Month in the year of LocalNow, 29 February in the next
  // leap year when this one is none; false for a day no year has.
  bool HolidayDate(uint32_t Day, uint32_t Month, platform::DateTime& Date) const;

  // User is of the panel's regular user class (the VU panel's, the OLA panels' own), or of its
  // system master class; nullptr otherwise.
  virtual TKRNUser* AsPanelUser(TPanelUser* User) const;
  virtual TKRNSystemMaster* AsPanelMaster(TPanelUser* User) const;
  // How the OLA panels differ in the user writers and readers. MatchedUsersOnly: codes,
  // labels, assignment, options and card serials are written only for a matching user, the
  // card serial readers empty only the master's texts first, and the list writer keeps the
  // master's extra data too. CardExtendedDelay: the card options carry the extended delay
  // (bit 2). LinksUserAccess: the reader of the access fields links each user to an access
  // permission.
  virtual bool MatchedUsersOnly() const { return false; }
  virtual bool CardExtendedDelay() const { return false; }
  virtual bool LinksUserAccess() const { return true; }
  // The regular user at position UserNo (above 1) numbered UserNo, the system master at
  // position 1 numbered 1 (MatchingAnyUser only), each of the panel's classes; nullptr otherwise.
  // Here, for the readers' look-up of every user in each field's pass: the table's entry
  // without a call; the rest in MatchingUnheld.
  TKRNUser* MatchingUser(uint32_t UserNo) const {
    if (UserNo <= 1) return nullptr;
    if (UserNo == FHeldUserNo) return FHeldMatching;
    if (const TFoundUser* found = FoundUser(UserNo)) {
      TKRNUser* user = found->Matching;
      return user && user->UserNo() == UserNo ? user : nullptr;
    }
    return MatchingUnheld(UserNo, nullptr);
  }
  // MatchingUser of UserNo (above 1) when no user is held; At, when given, points to what
  // UserAt(UserNo) answers.
  TKRNUser* MatchingUnheld(uint32_t UserNo, TPanelUser* const* At) const;
  // The list's user at UserNo, asked of the list itself.
  TPanelUser* ListedUser(uint32_t UserNo) const;
  TKRNSystemMaster* MatchingMaster() const;
  TPanelUser* MatchingAnyUser(uint32_t UserNo) const {
    if (UserNo == 1) return MatchingMaster();
    return MatchingUser(UserNo);
  }
  // The user at list position UserNo (1 to the count), of any class, or nullptr.
  TPanelUser* UserAt(uint32_t UserNo) const {
    if (UserNo == FHeldUserNo && UserNo != 0) return FHeldUser;
    if (const TFoundUser* found = FoundUser(UserNo)) return found->User;
    return ListedUser(UserNo);
  }
  // While a list writer writes one user's fields, UserAt and MatchingUser answer for that user
  // from what they found once, instead of each of the dozen field writers asking the list and
  // proving the class again. The writers neither add, remove nor renumber users meanwhile.
  class TUserHeld {
   public:
    // At, when given, points to what UserAt(UserNo) has just answered with no user held.
    TUserHeld(TVentrimaPanel_VU& Panel, uint32_t UserNo, TPanelUser* const* At = nullptr);
    ~TUserHeld();
    TUserHeld(const TUserHeld&) = delete;
    TUserHeld& operator=(const TUserHeld&) = delete;

   private:
    TVentrimaPanel_VU& FPanel;
    uint32_t FOuterNo;
    TPanelUser* FOuterUser;
    TKRNUser* FOuterMatching;
  };
  // While the user group's readers run, UserAt and MatchingUser answer from a table of every
  // position's user made once at the start, instead of each reader asking the list and proving
  // the class again for every user (a dozen readers, 999 users). A position answers from the
  // table only while the list still holds the entry found there, so that a list changed
  // meanwhile (by a handler) is asked as before. Nested scopes share the outer one's table.
  class TUsersFound {
   public:
    explicit TUsersFound(TVentrimaPanel_VU& Panel);
    ~TUsersFound();
    TUsersFound(const TUsersFound&) = delete;
    TUsersFound& operator=(const TUsersFound&) = delete;

   private:
    TVentrimaPanel_VU& FPanel;
    bool FMade = false;
  };
  // Item n of Field (Bytes long) for every user position n, handed to Use with the number.
  template <class TUse>
  void ReadUserField(const TVentrimaField& Field, size_t Bytes, TUse&& Use) {
    TValuesArray values(Bytes, 0);
    const TVentrimaFieldItems items = FieldItems(Field);
    for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n) {
      std::fill(values.begin(), values.end(), 0);
      items.Read(n, values);
      Use(n, static_cast<const TValuesArray&>(values));
    }
  }
  // A code longer than the user item takes is refused with the user item's own error (whose
  // text holds no code), before anything changes.
  static void RefuseOverlongCode(const std::string& Code);
  // A card family (Family) or number of the user at UserNo (see SetUserCardSerialFamily).
  void WriteCardPart(uint32_t UserNo, const std::string& Text, bool Family);
  // The fields of listed regular user UserNo from User, Own the panel's user at that position:
  // what the list writer sets for each, in order, while it holds the user (TUserHeld).
  virtual void SetListUserFields(uint32_t UserNo, TKRNUser& User, TPanelUser* Own);
  // After each entry of a written user list (Index its place, Source the list's item, which
  // may be one the writer skipped), still holding the user it wrote: the family's fields
  // written with each user rather than in a pass of their own. Nothing here.
  virtual void SetListEntryDone(int /*Index*/, TPanelUser* /*Source*/) {}
  // The model parts of the user field writers with the bytes they write, for a list writer that
  // writes the bytes itself: the writer's work after its number check, User its matching user
  // (and Master its master), nullptr when the writer writes nothing.
  const TValuesArray* UserAssignmentPart(TKRNUser* User, TUserPartitions Partitions);
  const TValuesArray* UserOptionsPart(TKRNUser* User, TKRNCodeOptions& Options);
  const TValuesArray* CardPartBytes(TKRNSystemMaster* Master, TKRNUser* User, const std::string& Text, bool Family);
  // Target's schedule, door group and card options (with the level and schedule number they
  // give) become Source's.
  static void TakeAccessOptions(TPanelAccessPermission& Target, const TPanelAccessPermission& Source);

  // Item ItemNo of Field through the panel's map table: the VU map here (nothing for an
  // OLA-only field); the OLA panels choose their map and mirror what they write.
  // Item ItemNo of Field written, and on the OLA panels mirrored as record RecordNo.
  virtual void WriteFieldAt(const TVentrimaField& Field, uint32_t ItemNo, uint32_t RecordNo, const TValuesArray& Values);
  // The VU panel writes nothing for a value equal to the object's; the OLA panels write always.
  virtual bool SkipsUnchangedValues() const { return true; }
  // The one byte of item 1 of Field (0 when nothing could be read).
  uint8_t ReadFieldByte(const TVentrimaField& Field);
  // A one-byte timing writer: Skip (or SkipsUnchangedValues) returns on an unchanged value;
  // Store keeps the value in the panel's timing; Stored is what is written.
  void WriteTimingByte(const TVentrimaField& Field, uint8_t Value, const uint8_t& (TKRNPanelTiming::*Get)() const,
                       void (TKRNPanelTiming::*Set)(const uint8_t&), bool Skip, uint8_t Limit = 255);
  // The accounts the reader and SetCommunicationSetting walk: the four phone numbers' while
  // AccountFollows is on (VU), else the partition count.
  virtual uint32_t ReportingAccountCount() const;
  // What the panel's timing keeps of a delay between dialing attempts and of a pager delay.
  virtual uint8_t DialingDelayLimit() const { return 255; }
  virtual uint8_t PagerDelayLimit() const { return 60; }
  // Every timing value the class's map table holds, into Timing.
  void ReadTimingInto(TKRNPanelTiming& Timing);
  virtual int32_t ReadField(const TVentrimaField& Field, uint32_t ItemNo, TValuesArray& Values);
  virtual void WriteField(const TVentrimaField& Field, uint32_t ItemNo, const TValuesArray& Values);
  // What ReadField reads of Field, for a reader of a whole list.
  virtual TVentrimaFieldItems FieldItems(const TVentrimaField& Field);
  // PGM PGMNo (1 to the count) of the panel's list, or nullptr.
  TKRN_PGM* KRNPGM(uint32_t PGMNo) const;
  // Item PGMNo of a PGM field: the OLA panels keep PGMs above 3 in the Ex field (item PGMNo - 3,
  // mirrored as record PGMNo).
  int32_t ReadPGMField(const TVentrimaField& Base, const TVentrimaField& Ex, uint32_t PGMNo, TValuesArray& Values);
  void WritePGMField(const TVentrimaField& Base, const TVentrimaField& Ex, uint32_t PGMNo, uint8_t Value);
  // The options byte of PGM PGMNo with bit Bit set or cleared, the other bits as the image has them.
  void WritePGMOptionBit(uint32_t PGMNo, unsigned Bit, bool Set);
  // The options byte of every PGM, handed to Use with the PGM.
  void ReadPGMOptions(const std::function<void(TKRN_PGM&, uint8_t)>& Use);
  // The senses of the options byte: the OLA panels set bit 1 for a minute base and bit 2 for
  // the deactivation ending the activation; the VU panel bit 1 for a second base and bit 2 for
  // the timer alone.
  virtual bool OLAPGMOptionSenses() const { return false; }
  // Zone ZoneNo (1 to the count) as a KRN zone, or nullptr.
  TKRNZone* KRNZone(uint32_t ZoneNo) const;
  // The four bytes of a serial text (see SetZoneSerialNo), and the padded text.
  static std::string PadSerial(const std::string& Value);
  // The zone's serial from four image bytes, set two digits at a time from the empty text.
  static void SetSerialInSteps(const TValuesArray& Bytes, const std::function<void(const std::string&)>& Set);
  // The code of a report-code text: two digits high and low nibble, one its value, others
  // the sum of their digits; other characters count 0.
  static uint8_t CodeOfText(const std::string& Code);
  // Two upper-case hexadecimal digits.
  static std::string TwoHexDigits(uint8_t Code);
  // Index-addressed readers and writers of a special list, and position-addressed ones:
  // an item whose Position lies outside 1 to Block is neither read nor written.
  void ReadIndexedSpecialCodes(TSpecialReportCodesList* List, const TVentrimaField& Field);
  void WriteIndexedSpecialCode(TSpecialReportCodesList* List, const TVentrimaField& Field, int32_t Index,
                               const std::string& Code);
  void ReadPositionedSpecialCodes(TSpecialReportCodesList* List, const TVentrimaField& Field, uint32_t Block);
  void WritePositionedSpecialCode(TSpecialReportCodesList* List, const TVentrimaField& Field, uint32_t Block,
                                  int32_t Index, const std::string& Code);
  // Hands every item of Source to Writer with its place (from 1) and its code as text.
  void WriteSpecialList(TSpecialReportCodesList* Source, const std::function<void(int32_t, const std::string&)>& Writer);

  std::unique_ptr<TVentrimaPanel_VU_EventList> FEventList;
  std::unique_ptr<TKRNPanelSetting> FPanelSetting;

 private:
  void FreeSpecialLists();

  bool FFileOnly = false;
  bool FDefaultLoaded = false;
  // While SetHolidayList refills the emptied holiday list: its entries by day and month
  // (day * 16 + month), the first of each, as SetAccessHoliday's walk of the list finds it.
  std::unordered_map<uint32_t, TPanelHoliday*>* FHolidaysByDay = nullptr;
  // While SetHolidayList refills the holiday list: the year HolidayDate dates its days in,
  // read from the clock once for the list (0: read at each call).
  int FHolidayYear = 0;
  // The schedule record WriteAccessSchedule writes (number 0: none) and its schedule, found once
  // for its seven writers: they change the schedule's fields, never the list.
  uint32_t FHeldScheduleNo = 0;
  TPanelAccessSchedule* FHeldSchedule = nullptr;
  // The user a TUserHeld holds (number 0: none), as UserAt and MatchingUser find it.
  uint32_t FHeldUserNo = 0;
  TPanelUser* FHeldUser = nullptr;
  TKRNUser* FHeldMatching = nullptr;
  // The table of a TUsersFound, indexed by position (0 unused): the list's entry there, the
  // user UserAt gives for it and the user AsPanelUser makes of that.
  struct TFoundUser {
    const void* Entry = nullptr;
    TPanelUser* User = nullptr;
    TKRNUser* Matching = nullptr;
  };
  std::vector<TFoundUser> FFoundUsers;
  bool FFindUsersOnce = true;
  // The table's entry for UserNo while the list still holds what it was made from; nullptr
  // otherwise.
  const TFoundUser* FoundUser(uint32_t UserNo) const {
    if (UserNo >= FFoundUsers.size()) return nullptr;
    const TFoundUser& found = FFoundUsers[UserNo];
    // The list's own entry, without its typed look-up: the same object still at its place.
    if (found.Entry == nullptr || !FUserList ||
        FUserList->netmsg::TPersistentObjectList::GetItem(static_cast<int>(UserNo - 1)) != found.Entry)
      return nullptr;
    return &found;
  }
  // The alarm-permission items a fill's linking added, not in the list yet.
  mutable std::unique_ptr<ventrima::TKeptAlarmPermissions> FKeptAlarmPermissions;
  // Puts the kept items into the list, in their order.
  void MakeKeptAlarmPermissions() const;
  // User takes Kept as it takes a list item (Assign); Source: User is the permission Kept's
  // values were taken from, unchanged since.
  void TakeKeptAlarmPermission(TPanelAlarmPermission& User, const ventrima::TKeptAlarmPermission& Kept, bool Source);
};

}  // namespace panel
