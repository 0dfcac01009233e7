// TCustomSolvanta: the base of the record-based Solvanta panel (TSolvanta). It derives from the
// Ventrima VU panel, whose programming is an EEPROM image, and turns it into the base of a panel
// whose programming is a set of numbered records: the VU panel's EEPROM readers and writers do
// nothing here (the door-group used writer is kept), it adds the remote-control pattern, area
// no-movement schedule and daylight-saving lists and its own virtual operations, and it keeps
// the operations that work on whole lists and hand each item to the field writers.
//
// Making. The daylight-saving list is made by the constructor; the remote-control pattern list
// by the descendant's CreateModelObjects; the no-movement schedule list never in this family
// (its count reads 0). AfterCreateModelObjects runs the VU panel's first, then sets block-counter
// size 208 and the 131,072-byte image and fills the daylight-saving regions (nothing for a
// TSolvanta).
//
// Freeing. The C++ destructor frees the remote-control pattern list, the six base special
// report-code lists still present and the daylight-saving list, before the VU panel's.
//
// Numbers outside a list (zones, doors, areas, users, items) are ignored.
//
// Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panel/families/ventrima/vu_panel.h"

namespace panel {

class TRemoteControlPatternList;
class TPartitionNoMovementScheduleList;
class TDaylightSavingTimeScheduleList;

// The pseudo record that holds the panel's access permissions as one streamed list.
inline constexpr uint32_t kSolvantaAccessPermissionRecordType = 65537;
inline constexpr uint32_t kSolvantaPseudoGroup = 65536;
// The pseudo group of an area record that keeps the area's used flag.
inline constexpr uint32_t kSolvantaAreaRecordType = 10;

class TCustomSolvanta : public TVentrimaPanel_VU {
  NX_CLASS(TCustomSolvanta, TVentrimaPanel_VU)

 public:
  // Use CreatePanelObject (see panel_base.h).
  TCustomSolvanta();
  ~TCustomSolvanta() override;

  // ---- Properties. The counts read 0 when the list does not exist.
  TRemoteControlPatternList* RemoteControlPatternList() { return GetRemoteControlPatternList(); }
  uint32_t RemoteControlPatternCount();
  TPartitionNoMovementScheduleList* PartitionNoMovementScheduleList() { return GetPartitionNoMovementScheduleList(); }
  uint32_t PartitionNoMovementScheduleCount();
  TDaylightSavingTimeScheduleList* DaylightSavingTimeScheduleList() const { return FDaylightSavingTimeScheduleList.get(); }
  uint32_t DaylightSavingTimeScheduleCount() const;

  // ---- The base panel's own virtual operations, in their order.
  // 1 to 5: the area hooks (three writers of an area value, two without arguments, the first
  // of them run by the area fill); nothing in this family.
  virtual void SetPartitionHookValue1(uint32_t PartitionNo, uint8_t Value) {}
  virtual void SetPartitionHookValue2(uint32_t PartitionNo, uint8_t Value) {}
  virtual void SetPartitionHookValue3(uint32_t PartitionNo, uint8_t Value) {}
  virtual void FillPartitionHookValues() {}
  virtual void InitPartitionHookValues() {}
  // 6: hands intervals A and B (start, end, days) of the schedule to operations 7 to 12.
  virtual void SetPartitionNoMovementSchedule(uint32_t PartitionNo, TPanelSchedule* Schedule);
  // 7 to 12: nothing in this family.
  virtual void SetPartitionNoMovementStartA(uint32_t PartitionNo, platform::DateTime Value) {}
  virtual void SetPartitionNoMovementEndA(uint32_t PartitionNo, platform::DateTime Value) {}
  virtual void SetPartitionNoMovementStartB(uint32_t PartitionNo, platform::DateTime Value) {}
  virtual void SetPartitionNoMovementEndB(uint32_t PartitionNo, platform::DateTime Value) {}
  virtual void SetPartitionNoMovementDaysA(uint32_t PartitionNo, TDaysSchedules Value) {}
  virtual void SetPartitionNoMovementDaysB(uint32_t PartitionNo, TDaysSchedules Value) {}
  // 13: the family's nineteen daylight-saving regions, region code n as ScheduleID n, in
  // place of what the list held (a TSolvanta keeps its list empty).
  virtual void FillDaylightSavingTimeSchedules();
  // 14, 15: for each position both lists have, the panel's schedule takes the used flag of
  // Value's; nothing while the panel's list does not exist (always, in this family).
  virtual void SetPartitionNoMovementScheduleList(TPartitionNoMovementScheduleList* Value);
  virtual TPartitionNoMovementScheduleList* GetPartitionNoMovementScheduleList() {
    return FPartitionNoMovementScheduleList.get();
  }
  // 16, 17: the pattern id and buttons A, B, C and BC of Value's patterns, position by position.
  virtual void SetRemoteControlPatternList(TRemoteControlPatternList* Value);
  virtual TRemoteControlPatternList* GetRemoteControlPatternList() { return FRemoteControlPatternList.get(); }

  // ---- Operations of the panel base, the access panel and the VU panel kept by a TSolvanta.
  // The zone's module for ZoneNo 1 to the zone count, else null; the setter likewise.
  TPanelModule* GetZoneModule(uint32_t ZoneNo) override;
  void SetZoneModule(uint32_t ZoneNo, TPanelModule* Value) override;
  // The last user (system master included) whose card slot A or B holds that site code and
  // serial; null when none does.
  TPanelUser* GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                    const std::string& UserCardAccessSerialNO) override;
  // The users from the second whose AlarmPermissionNo is the number of the permission with
  // that GUID; 0 when no permission has it.
  int32_t CountUsersWithPermission(const platform::Guid& PermissionGUID) override;
  // The alarm, alarm-restore, tamper and tamper-restore zone report-code fills.
  void FillZoneReportCodes() override;
  void FillSpecialReportCodes() override {}
  // Every area used, then the area field fills (nothing in this family).
  void FillPartitionGroup() override;
  // SyncObjectList into the panel's list, the permission user update for each changed one
  // (no Solvanta user takes it), then the whole list into its pseudo record.
  void SetAccessPermissionList(TAccessPermissionList* Value) override;
  // The list of the pseudo record replaces the panel's after its two fixed permissions: those
  // stay, every other permission is taken from the stored list (see the README).
  void FillAccessPermissionList() override;
  // Each existing changed access schedule of Value: its used flag and its two intervals to
  // the schedule writers.
  void SetAccessScheduleList(TAccessScheduleList* Value) override;
  void SetPartitionArmScheduleList(TPartitionArmScheduleList* Value) override;
  void SetPartitionDisarmScheduleList(TPartitionDisarmScheduleList* Value) override;
  void SetHolidayList(THolidayList* Value) override;
  // Each group's used flag to the VU door-group writer, the group to a writer that does nothing.
  void SetDoorGroupList(TDoorGroupList* Value) override;
  // The first n reporting accounts (n: the phone-number count when AccountFollows is on, else
  // the area count), each changed one's number and used flag; then each changed phone number's
  // format, number and used flag.
  void SetCommunicationSetting(TKRNCommunicationSetting* Value) override;
  void SetPanelInstaller(TPanelInstaller* Value) override {}
  // Every module whose serial is the door's access-module serial gets the missing flag.
  void SetDoorModuleMissing(uint32_t DoorNo, bool Missing) override;
  // Area RecordNo takes the flag, kept in pseudo group 65536 of its area record.
  void SetPartitionUsed(uint32_t RecordNo, bool Used) override;
  void FillUserUsed() override;
  void FillPartitionUsed() override;
  // User 1's code and label through the user writers.
  void SetSystemMasterCode(const std::string& Code) override;
  void SetSystemMasterLabel(const std::string& Label) override;

  // ---- Panel-base fills and writers that do nothing in this family.
  void FillZoneAlarmTypes() override {}
  void FillSpecialSystemReportCodes() override {}
  void FillSpecialArmingReportCodes() override {}
  void FillSpecialDisarmingReportCodes() override {}
  void FillSpecialAlarmReportCodes() override {}
  void FillTroubleReportCodes() override {}
  void FillTroubleRestoreReportCodes() override {}
  void FillUserLabels() override {}
  void FillUserCodes() override {}
  void FillUserOptions() override {}
  void FillPartitionTimings() override {}
  void FillPartitionOptions() override {}
  void FillPartitionLabels() override {}
  void FillPartitionAutoArmTimes() override {}
  void FillUserArmingReportCodes() override {}

  // ---- The VU panel's EEPROM readers and writers: nothing here (the door-group used writer
  // is the VU panel's). The VU panel keeps zone and access-schedule used flags in pseudo
  // groups of record types 0 and 7, which are zone and schedule records here.
  void SetZoneUsed(uint32_t, bool) override {}
  void SetAccessScheduleUsed(uint32_t, bool) override {}
  void SetAccessCardCodeEntryToleranceWindow(uint8_t) override {}
  void SetAutoTestReport(uint8_t) override {}
  void SetTestReportTimeOfDay(platform::DateTime) override {}
  void SetArmedReportDelay(uint8_t) override {}
  void SetDisarmedReportDelay(uint8_t) override {}
  void SetClockCompensation(uint8_t) override {}
  void SetRingCounter(uint8_t) override {}
  void SetAnswerMachineOverride(uint8_t) override {}
  void SetDelayAlarmTransmission(uint8_t) override {}
  void SetMaxDialingAttempts(uint8_t) override {}
  void SetDelayBetweenDialingAttempts(uint8_t) override {}
  void SetPagerDelayBeforeDataTransmit(uint8_t) override {}
  void SetDelayPowerFailureReport(uint8_t) override {}
  void SetDelayPowerFailureRestoreReport(uint8_t) override {}
  void SetReportingAccountNumber(uint32_t, const std::string&) override {}
  void SetPhoneNumberReportingFormat(uint32_t, TReportingFormatType) override {}
  void SetCentralPhoneNumber(uint32_t, const std::string&) override {}
  void SetPanelPartition(uint8_t) override {}
  void SetTroubleShutdown(uint8_t) override {}
  void SetPanicShutdown(uint8_t) override {}
  void SetZoneSerialNo(uint32_t, const std::string&) override {}
  void SetZoneInputNo(uint32_t, int32_t) override {}
  void SetZoneDefinition(uint32_t, TKRNZoneDefinition) override {}
  void SetZoneAssignment(uint32_t, TKRNZonePartitions) override {}
  void SetZoneOptions(uint32_t, TKRNZoneOptions*) override {}
  void SetZoneAlarmType(uint32_t, TZoneAlarmType) override {}
  void SetVirtualInputUsed(uint32_t, bool) override {}
  void SetKeySwitchSerialNo(uint32_t, const std::string&) override {}
  void SetKeySwitchInputNo(uint32_t, int32_t) override {}
  void SetKeySwitchAssignment(uint32_t, TKRNZonePartitions) override {}
  void SetKeySwitchOptions(uint32_t, TKeySwitchOptions*) override {}
  void SetKeySwitchArmingType(uint32_t, TKeySwitchArmingOptions) override {}
  void SetKeySwitchArmingReportCode(uint32_t, uint8_t) override {}
  void SetKeySwitchDisarmingReportCode(uint32_t, uint8_t) override {}
  void SetPGMUsed(uint32_t, bool) override {}
  void SetPGMActivationEvent(uint32_t, int32_t) override {}
  void SetPGMActivationOffset(uint32_t, int32_t) override {}
  void SetPGMActivationStart(uint32_t, int32_t) override {}
  void SetPGMActivationEnd(uint32_t, int32_t) override {}
  void SetPGMDeactivationEvent(uint32_t, int32_t) override {}
  void SetPGMDeactivationOffset(uint32_t, int32_t) override {}
  void SetPGMDeactivationStart(uint32_t, int32_t) override {}
  void SetPGMDeactivationEnd(uint32_t, int32_t) override {}
  void SetPGMInitialState(uint32_t, bool) override {}
  void SetPGMDeactivationAfter(uint32_t, bool) override {}
  void SetPGMFlexibleDeactivation(uint32_t, TFlexiblePGMDeactivation) override {}
  void SetPGMBaseTime(uint32_t, TBaseTime) override {}
  void SetDoorUsed(uint32_t, bool) override {}
  void SetDoorSerialNo(uint32_t, const std::string&) override {}
  void SetDoorAccessModes(uint32_t, TAccessModes) override {}
  void SetDoorGroupDoors(TPanelDoorGroup*) override {}
  void SetAccessHoliday(uint32_t, uint32_t, bool) override {}
  void SetAccessScheduleStartA(uint32_t, platform::DateTime) override {}
  void SetAccessScheduleEndA(uint32_t, platform::DateTime) override {}
  void SetAccessScheduleStartB(uint32_t, platform::DateTime) override {}
  void SetAccessScheduleEndB(uint32_t, platform::DateTime) override {}
  void SetAccessScheduleDaysA(uint32_t, TDaysSchedules) override {}
  void SetAccessScheduleDaysB(uint32_t, TDaysSchedules) override {}
  void SetAccessScheduleBackup(uint32_t, uint32_t) override {}
  void GetUserLabel(uint32_t, std::string&) override {}
  void SetUserSection(uint32_t, const std::string&) override {}
  void SetUserAssignment(uint32_t, TUserPartitions) override {}
  void SetUserOptions(uint32_t, TKRNCodeOptions*) override {}
  void SetUserUsed(uint32_t, bool) override {}
  void SetUserCardSerialFamily(uint32_t, const std::string&) override {}
  void SetUserCardSerialNumber(uint32_t, const std::string&) override {}
  void SetUserAccessLevel(uint32_t, uint32_t) override {}
  void SetUserAccessSchedule(uint32_t, uint32_t) override {}
  void SetUserCardOptions(uint32_t, TAccessControlOptions*) override {}
  void SetUserCardArmType(uint32_t, TArmType) override {}
  void UpdateUsersOfAccessPermission(TPanelAccessPermission*) override {}
  void UpdateUserAccessPermission(uint32_t, TPanelAccessPermission*) override {}
  void SetSystemMasterCardOptions(TAccessControlOptions*) override {}
  void SetSystemMasterCardSerialFamily(const std::string&) override {}
  void SetSystemMasterCardSerialNumber(const std::string&) override {}
  void SetPartitionAutoArmTime(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoArmStartA(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoArmEndA(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoArmStartB(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoArmEndB(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoArmDaysA(uint32_t, TDaysSchedules) override {}
  void SetPartitionAutoArmDaysB(uint32_t, TDaysSchedules) override {}
  void SetPartitionAutoDisarmStartA(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoDisarmEndA(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoDisarmStartB(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoDisarmEndB(uint32_t, platform::DateTime) override {}
  void SetPartitionAutoDisarmDaysA(uint32_t, TDaysSchedules) override {}
  void SetPartitionAutoDisarmDaysB(uint32_t, TDaysSchedules) override {}
  void SetPartitionScheduleTolerance(uint32_t, uint8_t) override {}
  void SetPartitionInvalidCodesBeforeLockout(uint32_t, uint8_t) override {}
  void SetPartitionKeypadLockoutDuration(uint32_t, uint8_t) override {}
  void SetPartitionNoMovementTimer(uint32_t, uint8_t) override {}
  void SetPartitionRecentClosingDelay(uint32_t, uint8_t) override {}
  void SetPartitionDuozoneDelay(uint32_t, uint8_t) override {}
  void SetPartitionEntryDelay1(uint32_t, uint8_t) override {}
  void SetPartitionEntryDelay2(uint32_t, uint8_t) override {}
  void SetPartitionAutoZoneShutdown(uint32_t, uint8_t) override {}
  void SetPartitionMaxBypassableZone(uint32_t, uint8_t) override {}
  void SetPartitionRecycleAlarmDelay(uint32_t, uint8_t) override {}
  void SetPartitionAlarmRecycleCounter(uint32_t, uint8_t) override {}
  void SetPartitionPoliceCodeTimer(uint32_t, uint8_t) override {}
  void SetPartitionClosingDelinquencyTimer(uint32_t, uint8_t) override {}
  void SetPartitionOptions(uint32_t, const TKRNPartitionOptions&) override {}
  void SetPartitionArmingDisarmingOptions(uint32_t, TKRNArmingDisarmingOptions*) override {}
  void SetPartitionPanicOptions(uint32_t, TKRNPanicOptions*) override {}
  void SetPartitionOneTouchFunctions(uint32_t, TKRNOneTouchOptions*) override {}
  void SetPartitionArmDisarmEventCallOptions(uint32_t, TPartitionArmDisarmEventCallDirection*) override {}
  void SetPartitionAlarmRestoreEventCallOptions(uint32_t, TPartitionAlarmRestoreEventCallDirection*) override {}
  void SetPartitionTamperRestoreEventCallOptions(uint32_t, TPartitionTamperRestoreEventCallDirection*) override {}
  void SetSystemOptions1(TKRNSystemOptions1*) override {}
  void SetPartitionsEnabled(TKRNPartitionOptions1*) override {}
  void SetPartitionBells(TKRNPartitionOptions2*) override {}
  void SetSystemOptions2(TKRNSystemOptions2*) override {}
  void SetSystemOptions3(TKRNSystemOptions3*) override {}
  void SetRestrictOptions(TKRNRestrictOptions*) override {}
  void SetDialerOptions1(TKRNDialerOptions1*) override {}
  void SetDialerOptions2(TKRNDialerOptions2*) override {}
  void SetAccessOptions(TKRNAccessOptions*) override {}
  void InitZonesUsed() override {}
  void FillZoneInputNos() override {}
  void FillKeySwitchSerialNos() override {}
  void FillKeySwitchInputNos() override {}
  void FillKeySwitchDefinitions() override {}
  void FillKeySwitchAssignments() override {}
  void FillKeySwitchOptions() override {}
  void FillKeySwitchArmingTypes() override {}
  void FillKeySwitchReportCodes() override {}
  void FillKeySwitchArmingReportCodes() override {}
  void FillKeySwitchDisarmingReportCodes() override {}
  void InitPGMsUsed() override {}
  void FillPGMActivationOffsets() override {}
  void FillPGMActivationStarts() override {}
  void FillPGMActivationEnds() override {}
  void FillPGMDeactivationOffsets() override {}
  void FillPGMDeactivationStarts() override {}
  void FillPGMDeactivationEnds() override {}
  void FillPGMInitialStates() override {}
  void FillPGMDeactivationAfters() override {}
  void FillPGMFlexibleDeactivations() override {}
  void FillPGMBaseTimes() override {}
  // The record-based PGMs are not the VU panel's PGM records: nothing of them is read or
  // written through the VU maps. A TSolvanta replaces these, the PGM used, event and range
  // writers and fills above with its record forms (record type 2); the VU feature writers
  // and the delay writer stay empty.
  void FillPGMGroup() override {}
  void FillPGMActivationEvents() override {}
  void FillPGMDeactivationEvents() override {}
  void FillPGMDelays() override {}
  void SetPGMDelay(int32_t, uint8_t) override {}
  void SetPGMList(TPGMList*) override {}
  void InitDoorsUsed() override {}
  void FillDoorLabels() override {}
  void FillDoorSerialNos() override {}
  void FillDoorAccessModes() override {}
  void FillAccessLevels() override {}
  void FillAccessLevel(uint32_t, TPanelDoorGroup*) override {}
  void InitDoorGroupsUsed() override {}
  void FillAccessScheduleGroup() override {}
  void InitAccessSchedulesUsed() override {}
  void FillAccessSchedules() override {}
  void FillAccessScheduleLinks() override {}
  void FillAccessSchedule(uint32_t, TPanelAccessSchedule*) override {}
  void FillHolidays() override {}
  void SetPhoneNumberUsed(uint32_t, bool) override {}
  void SetAllPhoneNumbersUsed() override {}
  void SetReportingAccountUsed(uint32_t, bool) override {}
  void SetAllReportingAccountsUsed() override {}
  void FillUserCardSerialFamilies() override {}
  void FillUserCardSerialNumbers() override {}
  void FillSystemMasterCardOptions() override {}
  void FillUserAccess() override {}
  void AssignUserAccessPermission(TPanelAccessPermission*) override {}
  void AssignAccessSchedule(TPanelAccessSchedule*) override {}
  void AddAccessPermissionFromUser(TPanelAccessPermission*) override {}
  void AssignDoorGroup(TPanelDoorGroup*) override {}
  void FillPartitionAutoArmSchedules() override {}
  void FillPartitionAutoDisarmSchedules() override {}
  void FillPartitionArmingDisarmingOptions() override {}
  void FillPartitionPanicOptions() override {}
  void FillPartitionBellSquawkOptions() override {}
  void FillPartitionOneTouchFunctions() override {}
  void FillPartitionArmDisarmEventCallOptions() override {}
  void FillPartitionAlarmRestoreEventCallOptions() override {}
  void FillPartitionTamperRestoreEventCallOptions() override {}
  void FillSystemOptions1() override {}
  void FillPartitionsEnabled() override {}
  void FillPartitionBells() override {}
  void FillSystemOptions2() override {}
  void FillSystemOptions3() override {}
  void FillRestrictOptions() override {}
  void FillDialerOptions1() override {}
  void FillDialerOptions2() override {}
  void FillAccessOptions() override {}

 protected:
  void AfterCreateModelObjects() override;

  std::unique_ptr<TRemoteControlPatternList> FRemoteControlPatternList;
  std::unique_ptr<TPartitionNoMovementScheduleList> FPartitionNoMovementScheduleList;
  std::unique_ptr<TDaylightSavingTimeScheduleList> FDaylightSavingTimeScheduleList;
};

}  // namespace panel
