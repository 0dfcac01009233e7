// TSolvanta: the record-based Solvanta panel (products 173 and 44347). Its programming is a set
// of numbered records in the panel's record store (record type, record number, group id), read
// into the panel's lists and written back through the record-access pattern (record_access.h).
//
// Making. The C++ constructor makes the user remote-control and macro lists (set-up fills the
// macro list); CreateModelObjects is the set-up: identity, every list at its full size with its
// fixed items, the option and reporting objects; the base's AfterCreateModelObjects then sets
// block-counter size 208 and the 131,072-byte image. The event list and the access levels come
// with their own units.
//
// Filling. FillThePanel turns the record store into the lists in a fixed order (see the .cpp);
// it may run at any time and leaves the filled lists unchanged-marked. The stored user
// remote-control list replaces the panel's.
//
// Freeing. FreeModelObjects frees what set-up made (the base lists and the remote-control
// pattern list excepted: the panel base and TCustomSolvanta free them); the C++ destructor the
// constructor's two lists.
//
// Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel/families/solvanta/record_access.h"
#include "panel/families/solvanta/solvanta_base_panel.h"

namespace panel {

class TACMReaderList;
class TBaseAreaProfile;
class TCommReportingAccount;
class TCommReportingAccountList;
class THolidayMonth;
class TKRN6_BXN34;
class TKeyswitchReportCode;
class TPCRightProfile;
class TPCRightProfileList;
class TPanelMacro;
class TPanelMacroList;
class TReaderOnACM;
class TReaderOnACMList;
class TSolvantaAreaProfileList;
class TSolvantaRemoteControlPetternList;
class TSolvantaScheduleList;
class TSolvanta_AccessOptions;
class TSolvanta_AccountProfile;
class TSolvanta_AccountProfileList;
class TSolvanta_ArmInhibitOptions;
class TSolvanta_CallDirectionArea;
class TSolvanta_CallDirectionAreaList;
class TSolvanta_CallDirectionProfile;
class TSolvanta_CallDirectionProfileList;
class TSolvanta_CardRemote;
class TSolvanta_CommPhoneNumber;
class TSolvanta_CommunicationSetting;
class TSolvanta_EventOptions;
class TSolvanta_HardwareOptions;
class TSolvanta_HolidayGroup;
class TSolvanta_HolidayGroupList;
class TSolvanta_IPReceiver;
class TSolvanta_IPReceiverList;
class TSolvanta_KeypadBeepOptions;
class TSolvanta_KeypadDisplayOptions;
class TSolvanta_KeypadGeneralOptions;
class TSolvanta_KeypadNumbering;
class TSolvanta_KeypadNumberingList;
class TSolvanta_PCModemOptions;
class TSolvanta_PhoneOptions1;
class TSolvanta_ReportingChannel;
class TSolvanta_ReportingChannelList;
class TSolvanta_ReportingEventGroupProfile;
class TSolvanta_ReportingEventGroupProfileList;
class TSolvanta_ReportingOptions1;
class TSolvanta_ReportingPath;
class TSolvanta_ReportingPathList;
class TSolvanta_SpecialReportCodesList;
class TSolvanta_SpecialSettingsList;
class TSolvanta_SystemOptions;
class TSolvanta_SystemMaster;
class TSolvanta_User;
class TSolvanta_UserOptions;
class TSolvanta_UtilityKey;
class TSolvanta_UtilityKeyList;
class TSolvanta_VirtualInputList;
class TSolvanta_VirtualInputReportCode;
class TSolvanta_VirtualInputReportCodeList;
class TSolvanta_ZoneOptions1;
class TSolvanta_ZoneOptions2;
class TSolvanta_ZoneReportCode;
class TUserCardSelection;
class TUserRemoteControlList;
class TUserReportCode;
class TVirtualDoorList;
class TZoneReportCode;

// The pseudo record that holds the user remote controls as one streamed list.
inline constexpr uint32_t kSolvantaUserRemoteControlRecordType = 65541;

class TSolvanta : public TCustomSolvanta {
  NX_CLASS(TSolvanta, TCustomSolvanta)

 public:
  // Use CreatePanelObject (see panel_base.h).
  TSolvanta();
  ~TSolvanta() override;

  // ---- Properties (their setters are the list set operations of the later units).
  TSolvanta_SpecialReportCodesList* ModuleTroubleReportCodesList() const { return FModuleTroubleReportCodesList.get(); }
  TSolvanta_SpecialReportCodesList* ModuleTroubleRestoreReportCodesList() const {
    return FModuleTroubleRestoreReportCodesList.get();
  }
  TSolvanta_SpecialReportCodesList* IPTroubleReportCodesList() const { return FIPTroubleReportCodesList.get(); }
  TSolvanta_SpecialReportCodesList* IPTroubleRestoreReportCodesList() const {
    return FIPTroubleRestoreReportCodesList.get();
  }
  TSolvanta_KeypadNumberingList* Solvanta_KeypadNumberingList() const { return FSolvanta_KeypadNumberingList.get(); }
  TSolvanta_CommunicationSetting* CommunicationSetting() const { return FSolvantaCommunicationSetting.get(); }
  TSolvanta_VirtualInputList* Solvanta_VirtualInputList() const { return FSolvanta_VirtualInputList.get(); }
  TSolvanta_VirtualInputReportCodeList* Solvanta_VirtualInputReportCodeList() const {
    return FSolvanta_VirtualInputReportCodeList.get();
  }
  TSolvanta_SpecialSettingsList* Solvanta_SpecialSettingsList() const { return FSolvanta_SpecialSettingsList.get(); }
  TSolvanta_SystemOptions* Solvanta_SystemOptions() const { return FSolvanta_SystemOptions.get(); }
  TVirtualDoorList* Solvanta_VirtualDoorList() const { return FSolvanta_VirtualDoorList.get(); }
  TSolvanta_UtilityKeyList* Solvanta_UtilityKeyList() const { return FSolvanta_UtilityKeyList.get(); }
  TReaderOnACMList* ReaderOnACMList() const { return FReaderOnACMList.get(); }
  TSolvantaAreaProfileList* Solvanta_AreaProfileList() const { return FSolvanta_AreaProfileList.get(); }
  TPCRightProfileList* PCRightProfileList() const { return FPCRightProfileList.get(); }
  TSolvanta_CallDirectionProfileList* Solvanta_CallDirectionProfileList() const {
    return FSolvanta_CallDirectionProfileList.get();
  }
  TSolvanta_CallDirectionAreaList* Solvanta_CallDirectionAreaList() const {
    return FSolvanta_CallDirectionAreaList.get();
  }
  TSolvanta_IPReceiverList* Solvanta_CommIPReceiverList() const { return FSolvanta_CommIPReceiverList.get(); }
  TCommReportingAccountList* Solvanta_IPReportingAccountList() const { return FSolvanta_IPReportingAccountList.get(); }
  TSolvanta_AccountProfileList* Solvanta_AccountProfileList() const { return FSolvanta_AccountProfileList.get(); }
  TSolvanta_ReportingEventGroupProfileList* Solvanta_ReportingEventGroupProfileList() const {
    return FSolvanta_ReportingEventGroupProfileList.get();
  }
  TSolvanta_ReportingChannelList* Solvanta_ReportingChannelList() const { return FSolvanta_ReportingChannelList.get(); }
  TSolvanta_ReportingPathList* Solvanta_ReportingPathsList() const { return FSolvanta_ReportingPathsList.get(); }
  TUserRemoteControlList* UserRemoteControlList() const { return FUserRemoteControlList.get(); }
  TPanelMacroList* PanelMacroList() const { return FPanelMacroList.get(); }
  TSolvantaScheduleList* ScheduleList() const { return FScheduleList.get(); }
  TSolvanta_HolidayGroupList* Solvanta_HolidayGroupList() const { return FSolvanta_HolidayGroupList.get(); }
  TDataType DSMDataType() const { return FDSMDataType; }
  // The record-access pattern over this panel (its retrieval and its record store).
  TRecordAccess RecordAccess() { return TRecordAccess(*this, FDefaultRecordFound); }

  // ---- Operations of the bases with a body here.
  void FillThePanel() override;
  // The programming-list fills below add forms with a list to these two.
  using TCustomSolvanta::FillAlarmPermissionList;
  using TCustomSolvanta::FillUserAccessCardList;
  // The daylight-saving list of this panel stays empty.
  void FillDaylightSavingTimeSchedules() override {}
  // The system master's default login name and password: groups 7 and 8 of the default
  // record of user 1 as texts; both empty when neither the default nor the store has them.
  void GetSystemOwnerDefaultLogin(std::string& DefaultLogin, std::string& DefaultPsw);

  // ---- Areas and the logged-in user's access (solvanta_areas.cpp).
  // Value's changed areas written through the panel's record-bound list; nothing unless both
  // lists are record-bound.
  void SetPartitionList(TPartitionList* Value) override;
  // A record-based area writes itself at the same position from tmpPartition; IsDefault is
  // not used; anything else is ignored.
  void SetPartition(TBasePanelPartition* tmpPartition, bool IsDefault) override;
  // Areas 1 to the count whose label differs from Value (UTF-8): the label, and a
  // record-based area writes its label group.
  void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) override;
  // Sets UserHasAccess on every area, door, access level, alarm permission and zone for the
  // logged-in user: the system master sees everything; a record-based user sees what its
  // alarm permission and access level grant, and nothing else (an unused area, door or
  // permission included); a user of another class sees nothing. Without a logged-in user
  // nothing changes (the installer's view).
  void UpdateUserAccess() override;
  // The access level whose record index is RecordIndx, null when none; and the door numbers
  // it holds. The access levels' own unit gives their doors.
  virtual foundation::THalvionObject* FindAccessLevel(uint32_t RecordIndx) const;
  virtual std::vector<uint32_t> AccessLevelDoorNos(const foundation::THalvionObject* Level) const { return {}; }

  // ---- The panel's own operations, by block; those without a body here come with the units
  // of their lists and do nothing until then (the getters give nothing). Operations the bases
  // already declare under the same name are overridden there, not declared again.
  // Block 1: the reporting-channel services and the reporting fills.
  virtual void GetNextAvailableDialer(TSolvanta_CommPhoneNumber* Dialer) {}
  virtual void FreeDialer(TSolvanta_CommPhoneNumber* Dialer) {}
  virtual void SetCommPhoneNumber(TSolvanta_CommPhoneNumber* Dialer) {}
  virtual void GetDialer(uint32_t PhoneID, TSolvanta_CommPhoneNumber* Dialer) {}
  virtual void GetNextAvailableIPReceiver(TSolvanta_IPReceiver* IPReceiver) {}
  virtual void FreeIPReceiver(TSolvanta_IPReceiver* IPReceiver) {}
  virtual void SetSolvanta_CommIPReceiver(TSolvanta_IPReceiver* IPReceiver) {}
  virtual void GetIPReceiver(uint32_t IPReceiverID, TSolvanta_IPReceiver* IPReceiver) {}
  // The record-bound lists' own fills, each ending with the list's ResetChanged.
  virtual void FillIPReceivers();
  virtual void FillAccountProfiles();
  virtual void FillReportingEventGroupProfiles();
  virtual void FillReportingChannels();
  virtual void FillReportingPaths();
  virtual void FillAreaProfiles();
  virtual void FillCallDirectionProfiles();
  virtual void FillCallDirectionAreas();
  virtual void FillRemoteControlPatterns();
  virtual void FillPCRightProfiles();
  virtual void FillAreas();

  // Block 2: phone numbers and reporting accounts (record types 11 and 12).
  virtual void SetPhoneReportingFormat(uint32_t RecordNo, TReportingFormatType Value) {}
  virtual void SetPhoneNumber(uint32_t RecordNo, const std::string& Value) {}
  virtual void SetPhoneUsed(uint32_t RecordNo, bool Value) {}
  virtual void FillPhoneUsed() {}
  virtual void FillReportingAccountUsed() {}
  virtual void SetSelectReportingAccount(bool Value) {}
  virtual void LoadSelectReportingAccount() {}
  virtual void GetReportingAccountDefault(uint32_t RecordNo, TCommReportingAccount* Account) {}
  virtual void LoadReportingAccountDefault(uint32_t RecordNo) {}
  virtual void SetPhoneNumberLength(uint32_t RecordNo, uint8_t Value) {}
  virtual void SetPhoneLabel(uint32_t RecordNo, const std::string& Value) {}
  virtual void SetPhoneRecordTypes() {}
  // The reporting fill runs these three (not virtual).
  void FillReportingAccountLabels() {}
  void FillPhoneLabels() {}
  void FillPhoneNumberLengths() {}

  // Block 3: zones, zone report codes and hardware-input speeds (record type 0,
  // solvanta_zones.cpp). Loads take a record number (the zone's ZoneNo), IsDefault and a
  // target that only an IsDefault load fills; sets write the record at once; numbers outside
  // the zone list do nothing. The whole fill is FillZoneProgrammingGroup; the serial clean-up
  // ends it.
  void FillZoneProgrammingGroup() override;
  // Every zone that has the blank serial or eight "F", or is not used, or has input 0, is
  // cleared (no module, input 0, not used; such a serial becomes the blank one); a zone this
  // changed is written with SetZone.
  virtual void CleanUpZoneSerialNos();
  virtual void FillZoneUsed();
  void SetZoneUsed(uint32_t RecordNo, bool Value) override;
  virtual void LoadZoneActive(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  virtual void SetZoneActive(uint32_t RecordNo, bool Value);
  virtual void FillZoneActive();
  // IsDefault false: the zone's serial, and its module GUID written through
  // SetZoneModuleGuid (null for the blank serial, else the owner's GUID of the serial).
  virtual void LoadZoneSerialNo(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void SetZoneSerialNo(uint32_t RecordNo, const std::string& Value) override;
  void FillZoneSerialNos() override;
  virtual void LoadZoneInputNo(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void SetZoneInputNo(uint32_t RecordNo, int32_t Value) override;
  void FillZoneInputNos() override;
  // The GUID read (the null GUID when nothing could be read); IsDefault false also sets it
  // on the zone.
  virtual platform::Guid LoadZoneModuleGuid(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  virtual void SetZoneModuleGuid(uint32_t RecordNo, const platform::Guid& Value);
  virtual void FillZoneModuleGuids();
  virtual void LoadZoneDefinition(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void SetZoneDefinition(uint32_t RecordNo, TKRNZoneDefinition Value) override;
  void FillZoneDefinitions() override;
  // A stored area above 32 is ignored on load and written as 0.
  virtual void LoadZoneAssignment(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void SetZoneAssignment(uint32_t RecordNo, TKRNZonePartitions Value) override;
  void FillZoneAssignments() override;
  // Byte 0 of group 3; byte 1 is kept when it is written.
  virtual void LoadZoneOptions(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void SetZoneOptions(uint32_t RecordNo, TKRNZoneOptions* Value) override;
  void FillZoneOptions() override;
  // Byte 1 of group 3; byte 0 is kept when it is written.
  virtual void LoadZoneOptionsB(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  virtual void SetZoneOptionsB(uint32_t RecordNo, const TSolvanta_ZoneOptionsB* Value);
  virtual void FillZoneOptionsB();
  virtual void LoadZoneInactivityMonitorTimer(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  virtual void SetZoneInactivityMonitorTimer(uint32_t RecordNo, uint8_t Value);
  virtual void FillZoneInactivityMonitorTimers();
  // IsDefault false: a label shorter than the group goes back blank-padded into its image.
  virtual void LoadZoneLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_Zone* Target);
  void FillZoneLabels() override;
  // Only for a record-based zone whose label differs from Value (UTF-8).
  void SetZoneLabel(int32_t ZoneNo, const std::string& Value) override;
  // The twelve report codes (groups 6 to 11, two per group), each with its load, set (the
  // code as two hexadecimal digits) and fill.
  virtual void LoadZoneAlarmReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  void SetZoneAlarmReportCode(int32_t Index, const std::string& Code) override;
  void FillZoneAlarmReportCodes() override;
  virtual void LoadZoneAlarmRestoreReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  void SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) override;
  void FillZoneAlarmRestoreReportCodes() override;
  virtual void LoadZoneTamperReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  void SetZoneTamperReportCode(int32_t Index, const std::string& Code) override;
  void FillZoneTamperReportCodes() override;
  virtual void LoadZoneTamperRestoreReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  void SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) override;
  void FillZoneTamperRestoreReportCodes() override;
  virtual void LoadZoneLowBatteryReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneLowBatteryReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneLowBatteryReportCodes();
  virtual void LoadZoneBatteryOKReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneBatteryOKReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneBatteryOKReportCodes();
  virtual void LoadZoneSupervisionLossReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneSupervisionLossReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneSupervisionLossReportCodes();
  virtual void LoadZoneSupervisionOKReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneSupervisionOKReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneSupervisionOKReportCodes();
  virtual void LoadZoneMaskingReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneMaskingReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneMaskingReportCodes();
  virtual void LoadZoneMaskingOKReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneMaskingOKReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneMaskingOKReportCodes();
  virtual void LoadZoneMissingReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneMissingReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneMissingReportCodes();
  virtual void LoadZoneMissingOKReportCode(uint32_t RecordNo, bool IsDefault, TSolvanta_ZoneReportCode* Target);
  virtual void SetZoneMissingOKReportCode(uint32_t Index, const std::string& Value);
  virtual void FillZoneMissingOKReportCodes();
  // Item and list writers. SetZone: a record-based zone at its ZoneNo (the item set; the
  // inactivity timer and the report codes are not written). SetZoneList: SetZone of every
  // zone of Value, then the panel's zones unmarked. The report-code writers: the twelve
  // codes of every changed record-based item at its ZoneNo.
  void SetZone(TPanelZone* tmpZone, bool IsDefaul) override;
  void SetZoneList(TZoneList* Value) override;
  virtual void SetZoneReportCodes(TZoneReportCode* tmpZoneReportCode);
  void SetZoneReportCodeslist(TZoneReportCodeslist* Value) override;
  // Every zone on module GUID whose serial differs takes SerialNo (its module GUID then as
  // a serial load gives it); true when one did. A null GUID binds no zone.
  bool UpdateZoneSerialNo(const platform::Guid& GUID, const std::string& SerialNo) override;
  // Every zone on OldGUID whose serial differs from NewSerialNo moves to NewGUID and
  // NewSerialNo; true when one did. A null OldGUID binds no zone.
  bool ReplaceZoneModule(const platform::Guid& OldGUID, const platform::Guid& NewGUID,
                         const std::string& NewSerialNo) override;
  // Hardware inputs 1 to 16: only the speed is in the record store (group 4 of zone record
  // InputNO); names and ATZ live in the objects.
  virtual void LoadInputSpeed(uint32_t RecordNo, bool IsDefault, THardwareInput* Target);
  void SetInputSpeed(int32_t Index, uint8_t Value) override;
  void FillInputSpeeds() override;
  // The speeds, then with ZoneOptions1.ATZ the upper half of the inputs used and ATZ; the
  // inputs unmarked.
  void FillHardwareInputGroup() override;
  void SetHardwareInputList(THardwareInputList* Value) override;
  void SetHardwareInput(THardwareInput* Value) override;

  // Block 4: virtual inputs and their report codes (record type 1, solvanta_virtual_inputs.cpp),
  // records 1 to 64 at the items' KeyswitchNo; loads, sets and fills as for the zones.
  virtual void FillVirtualInputGroup();
  virtual void FillVirtualInputUsed();
  void SetVirtualInputUsed(uint32_t RecordNo, bool Value) override;
  virtual void LoadVirtualInputSerialNo(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputSerialNo(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputSerialNos();
  virtual void LoadVirtualInputModuleGuid(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputModuleGuid(uint32_t RecordNo, const platform::Guid& Value);
  virtual void FillVirtualInputModuleGuids();
  virtual void LoadVirtualInputInputNo(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputInputNo(uint32_t RecordNo, uint8_t Value);
  virtual void FillVirtualInputInputNos();
  virtual void LoadVirtualInputType(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputType(uint32_t RecordNo, TKeySwitchType Value);
  virtual void FillVirtualInputTypes();
  virtual void LoadVirtualInputStatus(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputStatus(uint32_t RecordNo, TKeySwitchStatus Value);
  virtual void FillVirtualInputStatuses();
  virtual void LoadVirtualInputOptions(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputOptions(uint32_t RecordNo, const TKeySwitchOptions* Value);
  virtual void FillVirtualInputOptions();
  virtual void LoadVirtualInputOptionsB(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputOptionsB(uint32_t RecordNo, const TSolvanta_VirtualInputOptionsB* Value);
  virtual void FillVirtualInputOptionsB();
  virtual void LoadVirtualInputAreaAssignment(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  virtual void SetVirtualInputAreaAssignment(uint32_t RecordNo, const TSolvantaPartitionOptions& Value);
  virtual void FillVirtualInputAreaAssignments();
  // IsDefault false: a label shorter than the group goes back blank-padded into its image.
  virtual void LoadVirtualInputLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_VirtualInput* Target);
  // Not part of the fill: the labels are read by the default operations.
  virtual void FillVirtualInputLabels();
  virtual void LoadVirtualInputArmingReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputArmingReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputArmingReportCodes();
  virtual void LoadVirtualInputDisarmingReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputDisarmingReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputDisarmingReportCodes();
  virtual void LoadVirtualInputTamperReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputTamperReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputTamperReportCodes();
  virtual void LoadVirtualInputTamperRestoreReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputTamperRestoreReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputTamperRestoreReportCodes();
  virtual void LoadVirtualInputLowBatteryReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputLowBatteryReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputLowBatteryReportCodes();
  virtual void LoadVirtualInputBatteryOKReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputBatteryOKReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputBatteryOKReportCodes();
  virtual void LoadVirtualInputSupervisionLossReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputSupervisionLossReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputSupervisionLossReportCodes();
  virtual void LoadVirtualInputSupervisionOKReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputSupervisionOKReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputSupervisionOKReportCodes();
  virtual void LoadVirtualInputMaskingReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputMaskingReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputMaskingReportCodes();
  virtual void LoadVirtualInputMaskingOKReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputMaskingOKReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputMaskingOKReportCodes();
  virtual void LoadVirtualInputMissingReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputMissingReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputMissingReportCodes();
  virtual void LoadVirtualInputMissingOKReportCode(uint32_t RecordNo, bool IsDefault,
      TSolvanta_VirtualInputReportCode* Target);
  virtual void SetVirtualInputMissingOKReportCode(uint32_t RecordNo, const std::string& Value);
  virtual void FillVirtualInputMissingOKReportCodes();

  // Block 5: PGMs (record type 2).
  virtual void LoadPGMActivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMActivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void SetPGMActivationFeature(uint32_t RecordNo, int32_t Value) {}
  virtual void FillPGMActivationFeatures() {}
  virtual void LoadPGMActivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMActivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMDeactivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMDeactivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void SetPGMDeactivationFeature(uint32_t RecordNo, int32_t Value) {}
  virtual void FillPGMDeactivationFeatures() {}
  virtual void LoadPGMDeactivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMDeactivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMOptions(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void SetPGMOptions(uint32_t RecordNo, uint8_t Value) {}
  virtual void FillPGMOptions() {}
  virtual void LoadPGMTimer(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void LoadPGMPulseDelay(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void SetPGMPulseDelay(uint32_t RecordNo, int32_t Value) {}
  virtual void FillPGMPulseDelays() {}
  virtual void LoadPGMLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {}
  virtual void FillPGMLabels() {}
  void SetPGMTimer(uint32_t RecordNo, uint8_t Value) {}

  // Block 6: users (record type 3, solvanta_users.cpp; record n for user n, the system master
  // being user 1). Loads take the list index unless they take a UserNo, IsDefault and a target
  // that only an IsDefault load fills; sets take the record number. The label: IsDefault
  // gives "User " and the number in three digits.
  virtual void LoadUserLabel(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void LoadUserCode(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void LoadUserExtraNames(uint32_t UserNo, TPanelUser* User);
  virtual void SetUserFirstName(uint32_t RecordNo, const std::string& Value);
  virtual void LoadUserFirstName(uint32_t UserNo, bool IsDefault = false, TPanelUser* Target = nullptr);
  virtual void SetUserLastName(uint32_t RecordNo, const std::string& Value);
  virtual void LoadUserLastName(uint32_t UserNo, bool IsDefault = false, TPanelUser* Target = nullptr);
  virtual void LoadUserUsed(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void LoadUserActive(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserActive(uint32_t RecordNo, bool Value);
  virtual void LoadUserAccessRights(uint32_t UserNo, bool IsDefault = false, TPanelUser* Target = nullptr);
  virtual void LoadUserExtendedDelay(uint32_t UserNo, bool IsDefault = false, TPanelUser* Target = nullptr);
  virtual void SetUserExtendedDelay(uint32_t UserNo, TPanelUser* User);
  virtual void RelinkUserGroups();
  virtual TPanelAlarmPermission* FindUserGroup(uint32_t N);
  virtual void LoadUserPCRightsProfile(uint32_t UserNo, bool IsDefault = false, TPanelUser* Target = nullptr);
  virtual void SetUserPCRightsProfile(uint32_t UserNo, uint32_t Value);
  virtual void LoadUserRemotePattern1(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserRemotePattern1(uint32_t RecordNo, uint32_t Value);
  virtual void LoadUserRemotePattern2(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserRemotePattern2(uint32_t RecordNo, uint32_t Value);
  virtual void LoadUserArmingReportCode(uint32_t Index, bool IsDefault, TUserReportCode* Target);
  virtual void LoadUserDisarmingReportCode(uint32_t Index, bool IsDefault, TUserReportCode* Target);
  virtual void LoadUserCardSelection(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserCardSelection(uint32_t RecordNo, const TUserCardSelection* Value);
  virtual void LoadUserCardA(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserCardA(uint32_t RecordNo, const TSolvanta_CardRemote* Value);
  virtual void LoadUserCardB(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserCardB(uint32_t RecordNo, const TSolvanta_CardRemote* Value);
  virtual void LoadUserLoginName(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserLoginName(uint32_t RecordNo, const std::string& Value);
  virtual void LoadUserLoginPassword(uint32_t Index, bool IsDefault, TPanelUser* Target);
  virtual void SetUserLoginPassword(uint32_t RecordNo, const std::string& Value);
  // The operations of the bases that the user records serve. SetUserCode takes no code but
  // an empty text or one to six decimal digits (trailing characters 0 to 32 removed): any
  // other text writes nothing and leaves the user's code. Codes, login names, passwords and
  // card numbers are never logged.
  void SetUserCode(int32_t Index, const std::string& Code) override;
  void SetUserLabel(int32_t UserNo, const std::string& Value) override;
  void SetUserArmingReportCode(int32_t Index, const std::string& Code) override;
  void SetUserDisarmingReportCode(int32_t Index, const std::string& Code) override;
  // The master stays used whatever Value is.
  void SetUserUsed(uint32_t RecordNo, bool Value) override;
  virtual void SetUserAccessRights(uint32_t UserNo, uint32_t Value);
  // The users of the fill: only the used ones are read whole; the list ends unmarked.
  void FillUserGroup() override;
  void UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) override;
  void SaveExtraUserData(uint32_t UserNo, TPanelUser* User) override;
  void FillUserReportCodes() override;
  void FillUserArmingReportCodes() override;
  void FillUserDisarmingReportCodes() override;
  void SetUserList(TUserlist* Value) override;
  void SetUser(TPanelUser* tmpUser, bool IsDefault) override;
  void SetUserReportCodeslist(TUserReportCodeslist* Value) override;
  // Only a changed item: both codes of its user.
  virtual void SetUserReportCodes(TUserReportCode* tmpUserReportCode);

  // User group links, alarm-permission activity and user access cards
  // (solvanta_user_groups.cpp). The user's group byte (group 1 of its record) names the
  // group that FindUserGroup gives; the byte read is returned, 0 when nothing was read.
  uint8_t LoadUserAlarmPermission(uint32_t RecordNo, bool IsDefault, TPanelUser* User);
  // Nothing for record 0; otherwise a fresh one-byte group 1.
  virtual void StoreUserAlarmPermission(uint32_t RecordNo, uint8_t Value);
  // User itself when it is of the class, else null; without User the list item of RecordNo.
  TSolvanta_User* GetRegularUserItem(uint32_t RecordNo, TPanelUser* User) const;
  TSolvanta_SystemMaster* GetSystemMasterItem(uint32_t RecordNo, TPanelUser* User) const;
  // The stored cards replace the panel's list (a second fill leaves the same cards); a
  // missing record leaves it as it is.
  void FillUserAccessCardList() override;
  // The panel's list takes Value's cards and is stored whole.
  void SetUserAccessCardList(TUserAccessCardList* Value) override;
  // Door groups 2 to 255: the used flags, then the stored door-group list, applied up to the
  // smaller of its count and the panel's; each group keeps its own number, and its label
  // when the stored one is empty. The list ends unmarked.
  virtual void FillDoorGroups();
  virtual void FillDoorGroupUsed();

  // Block 7: doors (record type 5). Loads take the list index 0 to 63, sets the record number;
  // each property has its load, set and fill.
  // The door fields come with the door records; the door groups are filled here.
  virtual void FillDoorList() { FillDoorGroups(); }
  virtual bool GetDoorUsed(uint32_t RecordNo, bool IsDefault) { return false; }
  virtual void LoadDoorActive(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorActive(uint32_t RecordNo, bool Value) {}
  virtual void LoadDoorLabel(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void FillDoorLabel() {}
  virtual void LoadDoorLocation(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorLocation(uint32_t RecordNo, const std::string& Text) {}
  virtual void FillDoorLocation() {}
  virtual void LoadDoorSerialNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void LoadDoorModuleGuid(uint32_t Index, platform::Guid& Guid) {}
  virtual void SetDoorModuleGuid(uint32_t RecordNo, const platform::Guid& Guid) {}
  virtual void FillDoorModuleGuid() {}
  virtual void LoadDoorModuleDoorNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorModuleDoorNo(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorModuleDoorNo() {}
  virtual void LoadDoorInputNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorInputNo(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorInputNo() {}
  virtual void LoadDoorAccessModes(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void LoadDoorAccessOptions2(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAccessOptions2(uint32_t RecordNo, const TSolvanta_DoorAccessOptions2* Value) {}
  virtual void FillDoorAccessOptions2() {}
  virtual void LoadDoorAccessOptions3(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAccessOptions3(uint32_t RecordNo, const TSolvanta_DoorAccessOptions3* Value) {}
  virtual void FillDoorAccessOptions3() {}
  virtual void LoadDoorAccessOptions4(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAccessOptions4(uint32_t RecordNo, const TSolvanta_DoorAccessOptions4* Value) {}
  virtual void FillDoorAccessOptions4() {}
  virtual void LoadDoorAccessOptions5(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAccessOptions5(uint32_t RecordNo, const TSolvanta_DoorAccessOptions5* Value) {}
  virtual void FillDoorAccessOptions5() {}
  virtual void LoadDoorInternalSectorNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorInternalSectorNo(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorInternalSectorNo() {}
  virtual void LoadDoorExternalSectorNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorExternalSectorNo(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorExternalSectorNo() {}
  virtual void LoadDoorAreaAssignment(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAreaAssignment(uint32_t RecordNo, const TSolvantaPartitionOptions& Value) {}
  virtual void FillDoorAreaAssignment() {}
  virtual void LoadDoorUnlockScheduleGroup(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorUnlockScheduleGroup(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorUnlockScheduleGroup() {}
  virtual void LoadDoorUnlockPeriod(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorUnlockPeriod(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorUnlockPeriod() {}
  virtual void LoadDoorUnlockPeriodExtension(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorUnlockPeriodExtension(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorUnlockPeriodExtension() {}
  virtual void LoadDoorLeftOpenInterval(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorLeftOpenInterval(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorLeftOpenInterval() {}
  virtual void LoadDoorLeftOpenPreAlarmTimer(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorLeftOpenPreAlarmTimer(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorLeftOpenPreAlarmTimer() {}
  virtual void LoadDoorBeepTimerDoorLeftOpenAlarm(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorBeepTimerDoorLeftOpenAlarm(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorBeepTimerDoorLeftOpenAlarm() {}
  virtual void LoadDoorBeepTimerDoorForcedAlarm(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorBeepTimerDoorForcedAlarm(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorBeepTimerDoorForcedAlarm() {}
  virtual void LoadDoorREXUnlockPeriod(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorREXUnlockPeriod(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorREXUnlockPeriod() {}
  virtual void LoadDoorStayLockDelay(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorStayLockDelay(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorStayLockDelay() {}
  virtual void LoadDoorAntiPassbackTimer(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorAntiPassbackTimer(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorAntiPassbackTimer() {}
  virtual void LoadDoorUnlockDelayOnFireAlarm(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorUnlockDelayOnFireAlarm(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorUnlockDelayOnFireAlarm() {}
  virtual void LoadDoorCodeLockCounter(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorCodeLockCounter(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorCodeLockCounter() {}
  virtual void LoadDoorCodeLockTimer(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorCodeLockTimer(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorCodeLockTimer() {}
  virtual void LoadDoorLockoutOptions(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorLockoutOptions(uint32_t RecordNo, const TSolvanta_DoorLockoutOptions* Value) {}
  virtual void FillDoorLockoutOptions() {}
  virtual void LoadDoorHardwareOptions(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorHardwareOptions(uint32_t RecordNo, const TSolvanta_DoorHardwareOptions* Value) {}
  virtual void FillDoorHardwareOptions() {}
  virtual void LoadDoorACFailDelay(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorACFailDelay(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorACFailDelay() {}
  virtual void LoadDoorACRestoreDelay(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorACRestoreDelay(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorACRestoreDelay() {}
  virtual void LoadDoorActivationVoltage(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorActivationVoltage(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorActivationVoltage() {}
  virtual void LoadDoorStandbyVoltage(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorStandbyVoltage(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorStandbyVoltage() {}
  virtual void LoadDoorEnergySavingTime(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorEnergySavingTime(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorEnergySavingTime() {}
  virtual void LoadDoorPGMActivationEventVal(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMActivationEventVal(uint32_t RecordNo, uint8_t Value) {}
  virtual void FillDoorPGMActivationEventVal() {}
  virtual void LoadDoorPGMActivationFeatureVal(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMActivationFeatureVal(uint32_t RecordNo, int32_t Value) {}
  virtual void FillDoorPGMActivationFeatureVal() {}
  virtual void LoadDoorPGMActivationRangeStart(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMActivationRangeStart(uint32_t RecordNo, uint16_t Value) {}
  virtual void FillDoorPGMActivationRangeStart() {}
  virtual void LoadDoorPGMActivationRangeEnd(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMActivationRangeEnd(uint32_t RecordNo, uint16_t Value) {}
  virtual void FillDoorPGMActivationRangeEnd() {}
  virtual void LoadDoorPGMDeactivationEventVal(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMDeactivationEventVal(uint32_t RecordNo, uint8_t Value) {}
  virtual void FillDoorPGMDeactivationEventVal() {}
  virtual void LoadDoorPGMDeactivationFeatureVal(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMDeactivationFeatureVal(uint32_t RecordNo, int32_t Value) {}
  virtual void FillDoorPGMDeactivationFeatureVal() {}
  virtual void LoadDoorPGMDeactivationRangeStart(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMDeactivationRangeStart(uint32_t RecordNo, uint16_t Value) {}
  virtual void FillDoorPGMDeactivationRangeStart() {}
  virtual void LoadDoorPGMDeactivationRangeEnd(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMDeactivationRangeEnd(uint32_t RecordNo, uint16_t Value) {}
  virtual void FillDoorPGMDeactivationRangeEnd() {}
  virtual uint8_t GetDoorPGMOptions(const TSolvanta_PGM* PGM) { return 0; }
  virtual void LoadDoorPGMOptions(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMOptions(uint32_t RecordNo, uint8_t Value) {}
  virtual void FillDoorPGMOptions() {}
  virtual void LoadDoorPGMTimer(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorPGMTimer(uint32_t RecordNo, uint8_t Value) {}
  virtual void FillDoorPGMTimer() {}
  virtual void LoadDoorReader1ID(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1ID(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillDoorReader1ID() {}
  virtual void LoadDoorReader2ID(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2ID(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillDoorReader2ID() {}
  virtual void LoadDoorReader3ID(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3ID(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillDoorReader3ID() {}
  virtual void LoadDoorReader4ID(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4ID(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillDoorReader4ID() {}
  virtual void LoadDoorReader1Location(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1Location(uint32_t RecordNo, TReaderLocation Value) {}
  virtual void FillDoorReader1Location() {}
  virtual void LoadDoorReader2Location(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2Location(uint32_t RecordNo, TReaderLocation Value) {}
  virtual void FillDoorReader2Location() {}
  virtual void LoadDoorReader3Location(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3Location(uint32_t RecordNo, TReaderLocation Value) {}
  virtual void FillDoorReader3Location() {}
  virtual void LoadDoorReader4Location(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4Location(uint32_t RecordNo, TReaderLocation Value) {}
  virtual void FillDoorReader4Location() {}
  virtual void LoadDoorReader1RedLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1RedLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader1RedLEDIntensity() {}
  virtual void LoadDoorReader1GreenLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1GreenLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader1GreenLEDIntensity() {}
  virtual void LoadDoorReader1BlueLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1BlueLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader1BlueLEDIntensity() {}
  virtual void LoadDoorReader1PiezoFrequency(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1PiezoFrequency(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader1PiezoFrequency() {}
  virtual void LoadDoorReader1ConverterInput(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1ConverterInput(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader1ConverterInput() {}
  virtual void LoadDoorReader1PiezoVolume(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader1PiezoVolume(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader1PiezoVolume() {}
  virtual void LoadDoorReader2RedLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2RedLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader2RedLEDIntensity() {}
  virtual void LoadDoorReader2GreenLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2GreenLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader2GreenLEDIntensity() {}
  virtual void LoadDoorReader2BlueLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2BlueLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader2BlueLEDIntensity() {}
  virtual void LoadDoorReader2PiezoFrequency(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2PiezoFrequency(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader2PiezoFrequency() {}
  virtual void LoadDoorReader2ConverterInput(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2ConverterInput(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader2ConverterInput() {}
  virtual void LoadDoorReader2PiezoVolume(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader2PiezoVolume(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader2PiezoVolume() {}
  virtual void LoadDoorReader3RedLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3RedLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader3RedLEDIntensity() {}
  virtual void LoadDoorReader3GreenLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3GreenLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader3GreenLEDIntensity() {}
  virtual void LoadDoorReader3BlueLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3BlueLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader3BlueLEDIntensity() {}
  virtual void LoadDoorReader3PiezoFrequency(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3PiezoFrequency(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader3PiezoFrequency() {}
  virtual void LoadDoorReader3ConverterInput(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3ConverterInput(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader3ConverterInput() {}
  virtual void LoadDoorReader3PiezoVolume(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader3PiezoVolume(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader3PiezoVolume() {}
  virtual void LoadDoorReader4RedLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4RedLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader4RedLEDIntensity() {}
  virtual void LoadDoorReader4GreenLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4GreenLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader4GreenLEDIntensity() {}
  virtual void LoadDoorReader4BlueLEDIntensity(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4BlueLEDIntensity(uint32_t RecordNo, TLedIntensity Value) {}
  virtual void FillDoorReader4BlueLEDIntensity() {}
  virtual void LoadDoorReader4PiezoFrequency(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4PiezoFrequency(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader4PiezoFrequency() {}
  virtual void LoadDoorReader4ConverterInput(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4ConverterInput(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader4ConverterInput() {}
  virtual void LoadDoorReader4PiezoVolume(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target) {}
  virtual void SetDoorReader4PiezoVolume(uint32_t RecordNo, uint32_t Value) {}
  virtual void FillDoorReader4PiezoVolume() {}

  // Block 8: virtual doors (pseudo record type 65539), by module GUID and door index; the
  // text loads hand the text back through their last argument.
  virtual void LoadVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void FillVirtualDoorLabel() {}
  virtual void LoadVirtualDoorSerialNo(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorSerialNo(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void LoadVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index, platform::Guid& Value) {}
  virtual void SetVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index,
      const platform::Guid& Value) {}
  virtual void FillVirtualDoorModuleGuid() {}
  virtual void LoadVirtualDoorModuleDoorNo(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorModuleDoorNo(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorModuleDoorNo() {}
  virtual void LoadVirtualDoorInputNo(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorInputNo(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorInputNo() {}
  virtual void LoadVirtualDoorAccessModes(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAccessModes(const platform::Guid& ModuleGuid, uint32_t Index, TAccessModes Value) {}
  virtual void FillVirtualDoorAccessModes() {}
  virtual void LoadVirtualDoorAccessOptions2(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAccessOptions2(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorAccessOptions2* Value) {}
  virtual void FillVirtualDoorAccessOptions2() {}
  virtual void LoadVirtualDoorAccessOptions3(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAccessOptions3(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorAccessOptions3* Value) {}
  virtual void FillVirtualDoorAccessOptions3() {}
  virtual void LoadVirtualDoorAccessOptions4(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAccessOptions4(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorAccessOptions4* Value) {}
  virtual void FillVirtualDoorAccessOptions4() {}
  virtual void LoadVirtualDoorAccessOptions5(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAccessOptions5(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorAccessOptions5* Value) {}
  virtual void FillVirtualDoorAccessOptions5() {}
  virtual void LoadVirtualDoorInternalSectorNo(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorInternalSectorNo(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorInternalSectorNo() {}
  virtual void LoadVirtualDoorExternalSectorNo(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorExternalSectorNo(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorExternalSectorNo() {}
  virtual void LoadVirtualDoorAreaAssignment(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAreaAssignment(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvantaPartitionOptions& Value) {}
  virtual void FillVirtualDoorAreaAssignment() {}
  virtual void LoadVirtualDoorUnlockScheduleGroup(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorUnlockScheduleGroup(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorUnlockScheduleGroup() {}
  virtual void LoadVirtualDoorUnlockPeriod(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorUnlockPeriod(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorUnlockPeriod() {}
  virtual void LoadVirtualDoorUnlockPeriodExtension(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorUnlockPeriodExtension(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorUnlockPeriodExtension() {}
  virtual void LoadVirtualDoorLeftOpenInterval(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorLeftOpenInterval(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorLeftOpenInterval() {}
  virtual void LoadVirtualDoorLeftOpenPreAlarmTimer(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorLeftOpenPreAlarmTimer(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorLeftOpenPreAlarmTimer() {}
  virtual void LoadVirtualDoorBeepTimerDoorLeftOpenAlarm(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorBeepTimerDoorLeftOpenAlarm(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorBeepTimerDoorLeftOpenAlarm() {}
  virtual void LoadVirtualDoorBeepTimerDoorForcedAlarm(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorBeepTimerDoorForcedAlarm(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorBeepTimerDoorForcedAlarm() {}
  virtual void LoadVirtualDoorREXUnlockPeriod(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorREXUnlockPeriod(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorREXUnlockPeriod() {}
  virtual void LoadVirtualDoorStayLockDelay(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorStayLockDelay(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorStayLockDelay() {}
  virtual void LoadVirtualDoorAntiPassbackTimer(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorAntiPassbackTimer(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorAntiPassbackTimer() {}
  virtual void LoadVirtualDoorUnlockDelayOnFireAlarm(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorUnlockDelayOnFireAlarm(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorUnlockDelayOnFireAlarm() {}
  virtual void LoadVirtualDoorCodeLockCounter(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorCodeLockCounter(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorCodeLockCounter() {}
  virtual void LoadVirtualDoorCodeLockTimer(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorCodeLockTimer(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorCodeLockTimer() {}
  virtual void LoadVirtualDoorLockoutOptions(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorLockoutOptions(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorLockoutOptions* Value) {}
  virtual void FillVirtualDoorLockoutOptions() {}
  virtual void LoadVirtualDoorHardwareOptions(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorHardwareOptions(const platform::Guid& ModuleGuid, uint32_t Index,
      const TSolvanta_DoorHardwareOptions* Value) {}
  virtual void FillVirtualDoorHardwareOptions() {}
  virtual void LoadVirtualDoorACFailDelay(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorACFailDelay(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorACFailDelay() {}
  virtual void LoadVirtualDoorACRestoreDelay(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorACRestoreDelay(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorACRestoreDelay() {}
  virtual void LoadVirtualDoorActivationVoltage(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorActivationVoltage(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorActivationVoltage() {}
  virtual void LoadVirtualDoorStandbyVoltage(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorStandbyVoltage(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorStandbyVoltage() {}
  virtual void LoadVirtualDoorEnergySavingTime(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorEnergySavingTime(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorEnergySavingTime() {}
  virtual void LoadVirtualDoorPGMActivationEventVal(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMActivationEventVal(const platform::Guid& ModuleGuid, uint32_t Index, uint8_t Value) {}
  virtual void FillVirtualDoorPGMActivationEventVal() {}
  virtual void LoadVirtualDoorPGMActivationFeatureVal(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMActivationFeatureVal(const platform::Guid& ModuleGuid, uint32_t Index,
      int32_t Value) {}
  virtual void FillVirtualDoorPGMActivationFeatureVal() {}
  virtual void LoadVirtualDoorPGMActivationRangeStart(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMActivationRangeStart(const platform::Guid& ModuleGuid, uint32_t Index,
      uint16_t Value) {}
  virtual void FillVirtualDoorPGMActivationRangeStart() {}
  virtual void LoadVirtualDoorPGMActivationRangeEnd(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMActivationRangeEnd(const platform::Guid& ModuleGuid, uint32_t Index,
      uint16_t Value) {}
  virtual void FillVirtualDoorPGMActivationRangeEnd() {}
  virtual void LoadVirtualDoorPGMDeactivationEventVal(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMDeactivationEventVal(const platform::Guid& ModuleGuid, uint32_t Index,
      uint8_t Value) {}
  virtual void FillVirtualDoorPGMDeactivationEventVal() {}
  virtual void LoadVirtualDoorPGMDeactivationFeatureVal(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMDeactivationFeatureVal(const platform::Guid& ModuleGuid, uint32_t Index,
      int32_t Value) {}
  virtual void FillVirtualDoorPGMDeactivationFeatureVal() {}
  virtual void LoadVirtualDoorPGMDeactivationRangeStart(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMDeactivationRangeStart(const platform::Guid& ModuleGuid, uint32_t Index,
      uint16_t Value) {}
  virtual void FillVirtualDoorPGMDeactivationRangeStart() {}
  virtual void LoadVirtualDoorPGMDeactivationRangeEnd(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMDeactivationRangeEnd(const platform::Guid& ModuleGuid, uint32_t Index,
      uint16_t Value) {}
  virtual void FillVirtualDoorPGMDeactivationRangeEnd() {}
  virtual void LoadVirtualDoorPGMOptions(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMOptions(const platform::Guid& ModuleGuid, uint32_t Index, uint8_t Value) {}
  virtual void FillVirtualDoorPGMOptions() {}
  virtual void LoadVirtualDoorPGMTimer(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorPGMTimer(const platform::Guid& ModuleGuid, uint32_t Index, uint8_t Value) {}
  virtual void FillVirtualDoorPGMTimer() {}
  virtual void LoadVirtualDoorReader1ID(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorReader1ID(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void FillVirtualDoorReader1ID() {}
  virtual void LoadVirtualDoorReader2ID(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorReader2ID(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void FillVirtualDoorReader2ID() {}
  virtual void LoadVirtualDoorReader3ID(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorReader3ID(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void FillVirtualDoorReader3ID() {}
  virtual void LoadVirtualDoorReader4ID(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {}
  virtual void SetVirtualDoorReader4ID(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {}
  virtual void FillVirtualDoorReader4ID() {}
  virtual void LoadVirtualDoorReader1Location(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1Location(const platform::Guid& ModuleGuid, uint32_t Index,
      TReaderLocation Value) {}
  virtual void FillVirtualDoorReader1Location() {}
  virtual void LoadVirtualDoorReader2Location(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2Location(const platform::Guid& ModuleGuid, uint32_t Index,
      TReaderLocation Value) {}
  virtual void FillVirtualDoorReader2Location() {}
  virtual void LoadVirtualDoorReader3Location(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3Location(const platform::Guid& ModuleGuid, uint32_t Index,
      TReaderLocation Value) {}
  virtual void FillVirtualDoorReader3Location() {}
  virtual void LoadVirtualDoorReader4Location(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4Location(const platform::Guid& ModuleGuid, uint32_t Index,
      TReaderLocation Value) {}
  virtual void FillVirtualDoorReader4Location() {}
  virtual void LoadVirtualDoorReader1RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader1RedLEDIntensity() {}
  virtual void LoadVirtualDoorReader1GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader1GreenLEDIntensity() {}
  virtual void LoadVirtualDoorReader1BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader1BlueLEDIntensity() {}
  virtual void LoadVirtualDoorReader1PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader1PiezoFrequency() {}
  virtual void LoadVirtualDoorReader1ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader1ConverterInput() {}
  virtual void LoadVirtualDoorReader1PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader1PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorReader1PiezoVolume() {}
  virtual void LoadVirtualDoorReader2RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader2RedLEDIntensity() {}
  virtual void LoadVirtualDoorReader2GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader2GreenLEDIntensity() {}
  virtual void LoadVirtualDoorReader2BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader2BlueLEDIntensity() {}
  virtual void LoadVirtualDoorReader2PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader2PiezoFrequency() {}
  virtual void LoadVirtualDoorReader2ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader2ConverterInput() {}
  virtual void LoadVirtualDoorReader2PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader2PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorReader2PiezoVolume() {}
  virtual void LoadVirtualDoorReader3RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader3RedLEDIntensity() {}
  virtual void LoadVirtualDoorReader3GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader3GreenLEDIntensity() {}
  virtual void LoadVirtualDoorReader3BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader3BlueLEDIntensity() {}
  virtual void LoadVirtualDoorReader3PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader3PiezoFrequency() {}
  virtual void LoadVirtualDoorReader3ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader3ConverterInput() {}
  virtual void LoadVirtualDoorReader3PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader3PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorReader3PiezoVolume() {}
  virtual void LoadVirtualDoorReader4RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4RedLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader4RedLEDIntensity() {}
  virtual void LoadVirtualDoorReader4GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4GreenLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader4GreenLEDIntensity() {}
  virtual void LoadVirtualDoorReader4BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4BlueLEDIntensity(const platform::Guid& ModuleGuid, uint32_t Index,
      TLedIntensity Value) {}
  virtual void FillVirtualDoorReader4BlueLEDIntensity() {}
  virtual void LoadVirtualDoorReader4PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4PiezoFrequency(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader4PiezoFrequency() {}
  virtual void LoadVirtualDoorReader4ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4ConverterInput(const platform::Guid& ModuleGuid, uint32_t Index,
      uint32_t Value) {}
  virtual void FillVirtualDoorReader4ConverterInput() {}
  virtual void LoadVirtualDoorReader4PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index) {}
  virtual void SetVirtualDoorReader4PiezoVolume(const platform::Guid& ModuleGuid, uint32_t Index, uint32_t Value) {}
  virtual void FillVirtualDoorReader4PiezoVolume() {}
  virtual void FillVirtualDoorList() {}

  // Block 9: schedules (record type 7; sets take the ScheduleID) and holiday groups (record
  // type 8).
  virtual void FillScheduleList() {}
  virtual void SetScheduleActive(uint32_t ScheduleID, bool Value) {}
  virtual void LoadScheduleActive(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleActive() {}
  virtual void LoadScheduleStartTimeA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleStartTimeA() {}
  virtual void LoadScheduleEndTimeA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleEndTimeA() {}
  virtual void LoadScheduleStartTimeB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleStartTimeB() {}
  virtual void LoadScheduleEndTimeB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleEndTimeB() {}
  virtual void LoadScheduleStartTimeC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleStartTimeC(uint32_t ScheduleID, platform::DateTime Value) {}
  virtual void FillScheduleStartTimeC() {}
  virtual void LoadScheduleEndTimeC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleEndTimeC(uint32_t ScheduleID, platform::DateTime Value) {}
  virtual void FillScheduleEndTimeC() {}
  virtual void LoadScheduleStartTimeD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleStartTimeD(uint32_t ScheduleID, platform::DateTime Value) {}
  virtual void FillScheduleStartTimeD() {}
  virtual void LoadScheduleEndTimeD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleEndTimeD(uint32_t ScheduleID, platform::DateTime Value) {}
  virtual void FillScheduleEndTimeD() {}
  virtual void LoadScheduleDaysA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleDaysA() {}
  virtual void LoadScheduleDaysB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleDaysB() {}
  virtual void LoadScheduleDaysC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleDaysC(uint32_t ScheduleID, TDaysSchedules Value) {}
  virtual void FillScheduleDaysC() {}
  virtual void LoadScheduleDaysD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleDaysD(uint32_t ScheduleID, TDaysSchedules Value) {}
  virtual void FillScheduleDaysD() {}
  virtual void LoadScheduleHolidaysA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleHolidaysA(uint32_t ScheduleID, uint32_t Value) {}
  virtual void FillScheduleHolidaysA() {}
  virtual void LoadScheduleHolidaysB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleHolidaysB(uint32_t ScheduleID, uint32_t Value) {}
  virtual void FillScheduleHolidaysB() {}
  virtual void LoadScheduleHolidaysC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleHolidaysC(uint32_t ScheduleID, uint32_t Value) {}
  virtual void FillScheduleHolidaysC() {}
  virtual void LoadScheduleHolidaysD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void SetScheduleHolidaysD(uint32_t ScheduleID, uint32_t Value) {}
  virtual void FillScheduleHolidaysD() {}
  virtual void LoadScheduleLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {}
  virtual void FillScheduleLabel() {}
  virtual TDaysSchedules DecodeScheduleDays(uint8_t Value) { return {}; }
  virtual uint8_t EncodeScheduleDays(TDaysSchedules Value) { return 0; }
  virtual void FillHolidayGroupList() {}
  virtual void FillHolidayGroupLabel() {}
  virtual void FillHolidayGroups() {}
  virtual void SetSolvanta_HolidayGroupList(TSolvanta_HolidayGroupList* Value) {}
  virtual void SetSolvanta_HolidayGroup(TSolvanta_HolidayGroup* Value) {}
  virtual void SetSolvanta_HolidayGroupDefault(uint32_t HolidayGroupNo) {}
  virtual void GetHolidayGroupDefault(uint32_t HolidayGroupNo, TSolvanta_HolidayGroup* DefaultHolidayGroup) {}
  virtual void LoadHolidayGroupDefault(uint32_t HolidayGroupNo) {}
  virtual void SetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* Value) {}
  virtual void GetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* AHolidayGroupMonth,
      bool IsDefault) {}
  virtual void GetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupIndex, bool IsDefault,
      TSolvanta_HolidayGroup* DefaultHolidayGroup) {}
  virtual void SetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupNo, const std::string& Value) {}

  // Block 10: macros (record type 34, by list index), keypad numbering (9), IP reporting
  // accounts (12, records 33 on), system options (14), special report codes (17), utility keys
  // (19), readers on access modules (22), user groups (4).
  virtual void FillMacros() {}
  virtual void GetMacroDefault(uint32_t Index, TPanelMacro* Macro) {}
  virtual void LoadMacroDefault(uint32_t Index) {}
  virtual void StoreMacroUsed(uint32_t Index, bool Used) {}
  // A macro has no used flag in its record: it always reads used.
  virtual bool LoadMacroUsed() { return true; }
  virtual void FillMacroUsed() {}
  virtual void StoreMacroUID(uint32_t Index, int32_t UID) {}
  virtual void LoadMacroUID(uint32_t Index, bool IsDefault, TPanelMacro* Macro) {}
  virtual void FillMacroUIDs() {}
  virtual void LoadMacroLabel(uint32_t Index, bool IsDefault, TPanelMacro* Macro) {}
  virtual void FillMacroLabels() {}
  virtual void FillKeypadNumbering() {}
  virtual void SetKeypadUsed(uint32_t KeypadNo, bool Value) {}
  virtual void FillKeypadUsed() {}
  virtual void LoadKeypadSerialNo(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadSerialNo(uint32_t KeypadNo, const std::string& Value) {}
  virtual void FillKeypadSerialNos() {}
  virtual void LoadKeypadLabel(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void FillKeypadLabels() {}
  virtual void LoadKeypadTamper(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadTamper(uint32_t KeypadNo, const TSolvanta_KeypadGeneralOptions* Value) {}
  virtual void FillKeypadTamper() {}
  virtual void LoadKeypadDisplayOptions(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadDisplayOptions(uint32_t KeypadNo, const TSolvanta_KeypadDisplayOptions* Value) {}
  virtual void FillKeypadDisplayOptions() {}
  virtual void LoadKeypadBeepOptions(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadBeepOptions(uint32_t KeypadNo, const TSolvanta_KeypadBeepOptions* Value) {}
  virtual void FillKeypadBeepOptions() {}
  virtual void LoadKeypadCodeEntrySchedule(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadCodeEntrySchedule(uint32_t KeypadNo, uint8_t Value) {}
  virtual void FillKeypadCodeEntrySchedules() {}
  virtual void LoadKeypadAreas(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadAreas(uint32_t KeypadNo, const TSolvantaPartitionOptions& Value) {}
  virtual void FillKeypadAreas() {}
  virtual void LoadKeypadConfidentialTimer(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target) {}
  virtual void SetKeypadConfidentialTimer(uint32_t KeypadNo, uint8_t Value) {}
  virtual void FillKeypadConfidentialTimers() {}
  virtual void FillIPReportingAccounts() {}
  virtual void StoreIPReportingAccountUsed(uint32_t AccountNo, bool Used) {}
  virtual void FillIPReportingAccountUsed() {}
  virtual void StoreIPReportingAccountActive(uint32_t AccountNo, bool Active) {}
  virtual void LoadDefaultIPReportingAccountNumber(uint32_t AccountNo, bool IsDefault,
      TCommReportingAccount* Account) {}
  virtual void StoreIPReportingAccountNumber(uint32_t AccountNo, const std::string& Number) {}
  virtual void FillIPReportingAccountNumbers() {}
  virtual void LoadIPReportingAccountLabel(uint32_t AccountNo, bool IsDefault, TCommReportingAccount* Account) {}
  virtual void StoreIPReportingAccountLabel(uint32_t AccountNo, const std::string& Label) {}
  virtual void FillIPReportingAccountLabels() {}
  virtual void GetIPReportingAccountDefault(uint32_t AccountNo, TCommReportingAccount* Account) {}
  virtual void LoadIPReportingAccountDefault(uint32_t AccountNo) {}
  // The system options: one writer and one reader per row; a reader sets the panel's object
  // and returns the group object or the value.
  virtual void StoreHardwareOptions(const TSolvanta_HardwareOptions* Value) {}
  virtual TSolvanta_HardwareOptions* RetrieveHardwareOptions() { return nullptr; }
  virtual void StoreZoneOptions1(const TSolvanta_ZoneOptions1* Value) {}
  virtual TSolvanta_ZoneOptions1* RetrieveZoneOptions1() { return nullptr; }
  virtual void StoreZoneOptions2(const TSolvanta_ZoneOptions2* Value) {}
  virtual TSolvanta_ZoneOptions2* RetrieveZoneOptions2() { return nullptr; }
  virtual void StoreArmInhibitOptions(const TSolvanta_ArmInhibitOptions* Value) {}
  virtual TSolvanta_ArmInhibitOptions* RetrieveArmInhibitOptions() { return nullptr; }
  virtual void StoreUserOptions(const TSolvanta_UserOptions* Value) {}
  virtual TSolvanta_UserOptions* RetrieveUserOptions() { return nullptr; }
  virtual void StoreAccessOptions(const TSolvanta_AccessOptions* Value) {}
  virtual TSolvanta_AccessOptions* RetrieveAccessOptions() { return nullptr; }
  virtual void StoreDSTCountryCode(uint8_t Value) {}
  virtual uint8_t RetrieveDSTCountryCode() { return 0; }
  virtual void StorePhoneLineOptions1(const TSolvanta_PhoneOptions1* Value) {}
  virtual TSolvanta_PhoneOptions1* RetrievePhoneLineOptions1() { return nullptr; }
  virtual void StorePhoneLineOptions2(uint8_t Value) {}
  virtual uint8_t RetrievePhoneLineOptions2() { return 0; }
  virtual void StoreReportingOptions1(const TSolvanta_ReportingOptions1* Value) {}
  virtual TSolvanta_ReportingOptions1* RetrieveReportingOptions1() { return nullptr; }
  virtual void StoreReportingOptions2(uint8_t Value) {}
  virtual uint8_t RetrieveReportingOptions2() { return 0; }
  virtual void StorePCModemOptions(const TSolvanta_PCModemOptions* Value) {}
  virtual TSolvanta_PCModemOptions* RetrievePCModemOptions() { return nullptr; }
  virtual void StoreEventOptions(const TSolvanta_EventOptions* Value) {}
  virtual TSolvanta_EventOptions* RetrieveEventOptions() { return nullptr; }
  virtual void StorePanelPartition(uint8_t Value) {}
  virtual uint8_t RetrievePanelPartition() { return 0; }
  virtual void StoreTroubleShutdown(uint8_t Value) {}
  virtual uint8_t RetrieveTroubleShutdown() { return 0; }
  virtual void StoreAutoTestReport(uint8_t Value) {}
  virtual uint8_t RetrieveAutoTestReport() { return 0; }
  virtual void StoreTestReportHour(platform::DateTime Value) {}
  virtual platform::DateTime RetrieveTestReportHour() { return 0.0; }
  virtual void StoreTestReportMinute(platform::DateTime Value) {}
  virtual platform::DateTime RetrieveTestReportMinute() { return 0.0; }
  virtual void StoreArmedReportDelay(uint8_t Value) {}
  virtual uint8_t RetrieveArmedReportDelay() { return 0; }
  virtual void StoreDisarmedReportDelay(uint8_t Value) {}
  virtual uint8_t RetrieveDisarmedReportDelay() { return 0; }
  virtual void StoreRingCounter(uint8_t Value) {}
  virtual uint8_t RetrieveRingCounter() { return 0; }
  virtual void StoreAnswerMachineOverride(uint8_t Value) {}
  virtual uint8_t RetrieveAnswerMachineOverride() { return 0; }
  virtual void StoreTLMFailTimer(uint8_t Value) {}
  virtual uint8_t RetrieveTLMFailTimer() { return 0; }
  virtual void StoreDelayBetweenDialingAttempts(uint8_t Value) {}
  virtual uint8_t RetrieveDelayBetweenDialingAttempts() { return 0; }
  virtual void StoreDelayAlarmTransmission(uint8_t Value) {}
  virtual uint8_t RetrieveDelayAlarmTransmission() { return 0; }
  virtual void StoreMaxDialingAttempts(uint8_t Value) {}
  virtual uint8_t RetrieveMaxDialingAttempts() { return 0; }
  virtual void StorePagerDelayBeforeDataTransmit(uint8_t Value) {}
  virtual uint8_t RetrievePagerDelayBeforeDataTransmit() { return 0; }
  virtual void StoreRepeatPagerReportCodeTransmission(uint8_t Value) {}
  virtual uint8_t RetrieveRepeatPagerReportCodeTransmission() { return 0; }
  virtual void StoreDelayPowerFailureReport(uint8_t Value) {}
  virtual uint8_t RetrieveDelayPowerFailureReport() { return 0; }
  virtual void StoreDelayPowerFailureRestoreReport(uint8_t Value) {}
  virtual uint8_t RetrieveDelayPowerFailureRestoreReport() { return 0; }
  virtual void StorePanelID(const std::string& Value) {}
  virtual std::string RetrievePanelID() { return {}; }
  virtual void StorePCPassword(const std::string& Value) {}
  virtual std::string RetrievePCPassword() { return {}; }
  virtual void StoreEventCallSystemTroubleRestore(uint8_t Value) {}
  virtual uint8_t RetrieveEventCallSystemTroubleRestore() { return 0; }
  virtual void StoreEventCallSpecialReporting(uint8_t Value) {}
  virtual uint8_t RetrieveEventCallSpecialReporting() { return 0; }
  virtual void StorePanelAreaLabel(const std::string& Value) {}
  virtual std::string RetrievePanelAreaLabel() { return {}; }
  // The panel position (latitude and longitude through the time-zone events), not virtual.
  void StorePanelPosition() {}
  void RetrievePanelPosition() {}
  virtual void LoadSystemReportCode(uint32_t Index) {}
  virtual void StoreSystemReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillSystemReportCodes() {}
  virtual void LoadArmingReportCode(uint32_t Index) {}
  virtual void StoreArmingReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillArmingReportCodes() {}
  virtual void LoadDisarmingReportCode(uint32_t Index) {}
  virtual void StoreDisarmingReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillDisarmingReportCodes() {}
  virtual void LoadAlarmReportCode(uint32_t Index) {}
  virtual void StoreAlarmReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillAlarmReportCodes() {}
  virtual void LoadTroubleReportCode(uint32_t Index) {}
  virtual void StoreTroubleReportCode(uint32_t Position, const std::string& Value) {}
  virtual void LoadTroubleRestoreReportCode(uint32_t Index) {}
  virtual void StoreTroubleRestoreReportCode(uint32_t Position, const std::string& Value) {}
  virtual void LoadModuleTroubleReportCode(uint32_t Index) {}
  virtual void StoreModuleTroubleReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillModuleTroubleReportCodes() {}
  virtual void LoadModuleTroubleRestoreReportCode(uint32_t Index) {}
  virtual void StoreModuleTroubleRestoreReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillModuleTroubleRestoreReportCodes() {}
  virtual void LoadIPTroubleReportCode(uint32_t Index) {}
  virtual void StoreIPTroubleReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillIPTroubleReportCodes() {}
  virtual void LoadIPTroubleRestoreReportCode(uint32_t Index) {}
  virtual void StoreIPTroubleRestoreReportCode(uint32_t Position, const std::string& Value) {}
  virtual void FillIPTroubleRestoreReportCodes() {}
  virtual void LoadUtilityKeyLabel(uint32_t Index, bool IsDefault, TSolvanta_UtilityKey* Target) {}
  virtual void FillUtilityKeyLabels() {}
  virtual void SetUtilityKeyUsed(uint32_t UtilityKeyNo, bool Value) {}
  virtual void FillUtilityKeyUsed() {}
  virtual void FillReadersOnACM() {}
  virtual void LoadACMSerial(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target) {}
  virtual void SetACMSerial(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillACMSerials() {}
  virtual void LoadACMReaderSerials(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target) {}
  virtual void SetACMReaderSerials(uint32_t RecordNo, const TACMReaderList* Value) {}
  virtual void FillACMReaderSerials() {}
  virtual void FillUserGroupUsed();
  virtual void LoadUserGroupUsed(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupUsed(uint32_t RecordNo, bool Value);
  virtual void FillAlarmPermissionActive();
  virtual void LoadAlarmPermissionActive(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupActive(uint32_t RecordNo, bool Value);
  virtual void FillUserGroupLabels();
  virtual void LoadUserGroupLabel(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void FillUserGroupOptions1();
  virtual void LoadUserGroupOptions1(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupOptions1(uint32_t RecordNo, const TKRNCodeOptions* Value);
  virtual void FillUserGroupOptions2();
  virtual void LoadUserGroupOptions2(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupOptions2(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupOptions3();
  virtual void LoadUserGroupOptions3(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupOptions3(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupOptions4();
  virtual void LoadUserGroupOptions4(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupOptions4(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupToleranceWindows();
  virtual void LoadUserGroupToleranceWindow(uint32_t UserGroupNo, bool IsDefault,
      TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupToleranceWindow(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupCodeEntrySchedules();
  virtual void LoadUserGroupCodeEntrySchedule(uint32_t UserGroupNo, bool IsDefault,
      TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupCodeEntrySchedule(uint32_t RecordNo, uint32_t Value);
  virtual void FillUserGroupAreas();
  virtual void LoadUserGroupAreas(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupAreas(uint32_t RecordNo, const TSolvantaPartitionOptions& Value);
  virtual void FillUserGroupAccessOptions();
  virtual void LoadUserGroupAccessOptions(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupAccessOptions(uint32_t RecordNo, const TAccessControlOptions* Value);
  virtual void FillUserGroupAccessOptions2();
  virtual void LoadUserGroupAccessOptions2(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupAccessOptions2(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupAccessOptions3();
  virtual void LoadUserGroupAccessOptions3(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupAccessOptions3(uint32_t RecordNo, uint8_t Value);
  virtual void FillUserGroupAccessOptions4();
  virtual void LoadUserGroupAccessOptions4(uint32_t UserGroupNo, bool IsDefault, TSolvanta_AlarmPermission* Target);
  virtual void SetUserGroupAccessOptions4(uint32_t RecordNo, uint8_t Value);

  // Block 11: the public item, list and default operations.
  // The zone defaults: SetZoneDefault resets zone and report codes ZoneNo in memory only;
  // the Get operations read the default record into the given objects (nothing without
  // one); LoadZoneDefault writes the default zone (its temporary report-code item keeps
  // number 0, so no report code is written).
  virtual void SetZoneDefault(uint32_t ZoneNo);
  virtual void GetZoneDefault(uint32_t ZoneNo, TPanelZone* DefaultZone);
  virtual void GetZoneReportDefault(uint32_t ZoneNo, TSolvanta_ZoneReportCode* DefaultZoneReportCode);
  virtual void LoadZoneDefault(uint32_t ZoneNo);
  virtual void GetHardwareInputDefault(uint32_t HardwareInputNo, TSolvanta_HardwareInput* DefaultHardwareInput);
  virtual void LoadHardwareInputDefault(uint32_t HardwareInputNo);
  // Every changed item of Value as SetSolvanta_VirtualInput with IsDefaul false; the items'
  // marks stay.
  virtual void SetSolvanta_VirtualInputList(TSolvanta_VirtualInputList* Value);
  // A record-based virtual input at its KeyswitchNo. IsDefaul: every field but the used
  // flag is written. Otherwise only a changed item: its used flag, then a used item's fields
  // or an unused item's default record.
  virtual void SetSolvanta_VirtualInput(TPanelKeySwitch* tmpVirtualInput, bool IsDefaul);
  virtual void SetSolvanta_VirtualInputReportCodeList(TSolvanta_VirtualInputReportCodeList* Value);
  virtual void SetSolvanta_VirtualInputReportCode(TKeyswitchReportCode* tmpKeyswitchReportCode);
  // Only for numbers 1 to 64 whose label differs from Value.
  virtual void SetVirtualInputLabel(uint32_t VirtualInputNo, const std::string& Value);
  virtual void SetVirtualInputDefault(uint32_t KeyswitchNo);
  virtual void GetVirtualInputDefault(uint32_t VirtualInputNo, TSolvanta_VirtualInput* DefaultVirtualInput);
  virtual void GetVirtualInputReportDefault(uint32_t VirtualInputNo,
      TSolvanta_VirtualInputReportCode* DefaultVirtualInputReportCode);
  virtual void LoadVirtualInputDefault(uint32_t VirtualInputNo);
  // The areas and the logged-in user's access (solvanta_areas.cpp). The user whose login
  // pair OnGetUserLoginPsw gives; null without the handler or a match. The pair is never
  // logged.
  virtual TPanelUser* GetLoggedInUser();
  // The PC right profile of the record-based user with that pair, else null.
  virtual TPCRightProfile* GetUserPCRightProfile(const std::u16string& UserLogin, const std::u16string& UserPsw);
  virtual void SetPGMDefault(uint32_t PGMNo) {}
  virtual void GetPGMDefault(uint32_t PGMNo, TSolvanta_PGM* DefaultPGM) {}
  virtual void LoadPGMDefault(uint32_t PGMNo) {}
  virtual void FillUser(TPanelUser* User, bool IsDefault, TRegularUser* DefaultUser);
  virtual void SetUserDefault(uint32_t UserNo);
  virtual void GetUserDefault(uint32_t UserNo, TSolvanta_User* DefaultUser);
  virtual void LoadUserDefault(uint32_t UserNo);
  virtual void GetUserReportDefault(uint32_t UserNo, TUserReportCode* DefaultUserReportCode);
  virtual void SetUserRemoteControlList(TUserRemoteControlList* Value);
  virtual void GetUserGroupDefault(uint32_t UserGroupNo, TPanelAlarmPermission* DefaultUserGroup);
  virtual void SetUserGroupLabel(uint32_t UserGroupNo, const std::string& Value);
  virtual void RemoveUserGroupInUserList(TSolvanta_AlarmPermission* Value);
  virtual bool IsUserGroupAssociatedInUserList(TSolvanta_AlarmPermission* Value);
  virtual void SetDoorGroupLabel(uint32_t DoorGroupNo, const std::string& Value);
  void FillAlarmPermissionList() override;
  void SetAlarmPermissionList(TAlarmPermissionList* Value) override;
  void SetAlarmPermission(TPanelAlarmPermission* Value) override;
  virtual void SetSolvanta_KeypadNumberingList(TSolvanta_KeypadNumberingList* Value) {}
  virtual void SetSolvanta_KeypadNumbering(TSolvanta_KeypadNumbering* tmpKeypadNumbering) {}
  virtual void SetKeypadLabel(uint32_t KeypadNo, const std::string& Value) {}
  virtual void SetKeypadNumberingDefault(uint32_t KeypadNumberingNo) {}
  virtual void GetKeypadNumberingDefault(uint32_t KeypadIndex, TSolvanta_KeypadNumbering* DefaultKeypadNumbering) {}
  virtual void LoadKeypadNumberingDefault(uint32_t KeypadIndex) {}
  virtual void SetSolvanta_UtilityKeyList(TSolvanta_UtilityKeyList* Value) {}
  virtual void SetSolvanta_UtilityKeyItem(TSolvanta_UtilityKey* tmpUtilityKey) {}
  virtual void SetUtilityKeyLabel(uint32_t UtilityKeyNum, const std::string& Value) {}
  virtual void SetSolvanta_UtilityKeyDefault(uint32_t UtilityKeyNo) {}
  virtual void GetUtilityKeyDefault(uint32_t UtilityKeyNo, TSolvanta_UtilityKey* DefaultUtilityKey) {}
  virtual void LoadUtilityKeyDefault(uint32_t UtilityKeyNo) {}
  virtual std::string GetModuleLabel(int32_t RecordNo) { return {}; }
  virtual std::string GetModuleLabel(const std::string& ModuleSerialNo) { return {}; }
  virtual void SetModuleLabel(const std::string& ModuleSerialNo, const std::string& Value) {}
  virtual std::string GetModuleLocation(const std::string& ModuleSerialNo) { return {}; }
  virtual void SetModuleLocation(const std::string& ModuleSerialNo, const std::string& Value) {}
  int32_t FindModuleRecord(const std::string& ModuleSerialNo) { return -1; }
  virtual void GetPhoneNumberDefault(uint32_t PhoneNumberNo, TSolvanta_CommPhoneNumber* DefaultPhoneNumber) {}
  virtual void LoadPhoneNumberDefault(uint32_t PhoneNumberNo) {}
  virtual void SetComm_ReportingAccountLabel(uint32_t ReportingAccountNO, const std::string& Value) {}
  virtual void SetDoorDefault(uint32_t DoorNo) {}
  virtual void GetDoorDefault(uint32_t DoorNo, TSolvanta_PanelDoor* DefaultDoor) {}
  virtual void LoadDoorDefault(uint32_t DoorNo) {}
  virtual void SetDoorGroupDefault(uint32_t DoorGroupNo) {}
  virtual void GetDoorGroupDefault(uint32_t DoorGroupNo, TPanelDoorGroup* DefaultDoorGroup) {}
  virtual int32_t FindDoorFromGuid(TDoorList* SearchList, const platform::Guid& ModuleGuid, uint32_t DoorInputNo,
      TSolvanta_PanelDoor*& Door) { return 0; }
  virtual int32_t FindDoorFromSerial(TDoorList* SearchList, const std::string& DoorSerial, uint32_t DoorInputNo,
      TSolvanta_PanelDoor*& Door) { return 0; }
  virtual void GetVirtualDoorDefault(int32_t Value, TPanelDoor* Door) {}
  virtual void SetScheduleList(TSolvantaScheduleList* Value) {}
  virtual void SetSchedule(TPanelSchedule* tmpSchedule, bool IsDefault) {}
  virtual void SetScheduleDefault(uint32_t ScheduleNo) {}
  virtual void GetScheduleDefault(uint32_t ScheduleNo, TSolvanta_PanelSchedule* DefaultSchedule) {}
  virtual void LoadScheduleDefault(uint32_t ScheduleNo) {}
  virtual void SetAccessSchedulesLabel(uint32_t ScheduleNo, const std::string& Value) {}
  virtual void LoadVirtualDoorList() {}
  virtual void SetSolvanta_VirtualDoorList(TVirtualDoorList* Value) {}
  virtual void SetSolvanta_VirtualDoorList(TVirtualDoorList* Value, int32_t DoorIndex) {}
  virtual void LoadVirtualDoorDefault(int32_t Value) {}
  virtual void SetSolvanta_VirtualDoor(TPanelDoor* tmpPanelDoor) {}
  virtual void SetSolvanta_SystemOptions(TSolvanta_SystemOptions* Value) {}
  // The special settings are read-only to callers.
  virtual void SetSolvanta_SpecialSettingsList(TSolvanta_SpecialSettingsList* Value) {}
  virtual void SetModuleTroubleReportCodesList(TSolvanta_SpecialReportCodesList* Value) {}
  virtual void SetModuleTroubleReportCodesItem(TSpecialReportCode* Value) {}
  virtual void SetModuleTroubleRestoreReportCodesList(TSolvanta_SpecialReportCodesList* Value) {}
  virtual void SetModuleTroubleRestoreReportCodesItem(TSpecialReportCode* Value) {}
  virtual void SetIPTroubleReportCodesList(TSolvanta_SpecialReportCodesList* Value) {}
  virtual void SetIPTroubleReportCodesItem(TSpecialReportCode* Value) {}
  virtual void SetIPTroubleRestoreReportCodesList(TSolvanta_SpecialReportCodesList* Value) {}
  virtual void SetIPTroubleRestoreReportCodesItem(TSpecialReportCode* Value) {}
  virtual void SetSolvanta_IPReportingAccountList(TCommReportingAccountList* Value) {}
  virtual void SetSolvanta_IPReportingAccount(TCommReportingAccount* Value) {}
  virtual void SetSolvanta_CommIPReceiverList(TSolvanta_IPReceiverList* Value) {}
  virtual void SetSolvanta_ReportingAccountProfile(TSolvanta_AccountProfile* Value) {}
  virtual void SetSolvanta_ReportingAccountProfileList(TSolvanta_AccountProfileList* Value) {}
  virtual void SetSolvanta_ReportingEventGroupProfile(TSolvanta_ReportingEventGroupProfile* Value) {}
  virtual void SetSolvanta_ReportingEventGroupProfileList(TSolvanta_ReportingEventGroupProfileList* Value) {}
  virtual void SetSolvanta_ReportingChannel(TSolvanta_ReportingChannel* Value) {}
  virtual void SetSolvanta_ReportingChannelList(TSolvanta_ReportingChannelList* Value) {}
  virtual void SetSolvanta_ReportingPath(TSolvanta_ReportingPath* Value) {}
  virtual void SetSolvanta_ReportingPathList(TSolvanta_ReportingPathList* Value) {}
  virtual void SetSolvanta_CallDirectionProfile(TSolvanta_CallDirectionProfile* Value) {}
  virtual void SetSolvanta_CallDirectionProfileList(TSolvanta_CallDirectionProfileList* Value) {}
  virtual void SetSolvanta_CallDirectionArea(TSolvanta_CallDirectionArea* Value) {}
  virtual void SetSolvanta_CallDirectionAreaList(TSolvanta_CallDirectionAreaList* Value) {}
  virtual void SetAreaProfile(TBaseAreaProfile* Value) {}
  virtual void SetAreaProfileList(TSolvantaAreaProfileList* Value) {}
  virtual void SetPCRightProfileList(TPCRightProfileList* Value) {}
  virtual void SetReaderOnACMList(TReaderOnACMList* Value) {}
  virtual void SetReaderOnACM(TReaderOnACM* Value) {}
  virtual void GetReaderOnACMDefault(uint32_t ReaderOnACMNo, TReaderOnACM* DefaultReaderOnACM) {}
  virtual void LoadReaderOnACMDefault(uint32_t ReaderOnACMNo) {}
  virtual void SetMacroLabel(uint32_t MacroIndex, const std::string& Value) {}
  virtual void SetPanelMacro(TPanelMacro* Macro, bool IsDefault) {}
  virtual void SetPanelMacroList(TPanelMacroList* Value) {}
  virtual void SetPanelMacroDefault(int32_t MacroIndex) {}
  virtual TPanelMacro* GetMacro(int32_t MacroUID) { return nullptr; }
  // The programming-list fills: the caller's list (or objects) filled from the records in
  // place of the panel's own, with the data type given; InitializeObject first copies the
  // panel's list into it.
  virtual void FillReaderOnACMList(TReaderOnACMList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillAccessDoorProgrammingList(TDoorList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillAccessSchedulesProgrammingList(TSolvantaScheduleList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillHolidayGroupList(TSolvanta_HolidayGroupList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillAccessLevelList(TAccessLevelList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaAreaProfileList(TSolvantaAreaProfileList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvantaCallDirectionProfileList(TSolvanta_CallDirectionProfileList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillAlarmPermissionList(TAlarmPermissionList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaRemoteControlPetternList(TSolvantaRemoteControlPetternList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillUserProgrammingList(TUserlist* aUserList, TUserReportCodeslist* aUserReportCodeList,
      TDataType DataType, bool InitializeObject) {}
  virtual void FillArmDisarmReportCodeProgrammingList(TUserReportCodeslist* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillZoneProgrammingList(TZoneList* aZoneList, TZoneReportCodeslist* aZoneReportCodeList,
      TDataType DataType, bool InitializeObject) {}
  virtual void FillVirtualInputProgrammingList(TSolvanta_VirtualInputList* aVirtualInputList,
      TSolvanta_VirtualInputReportCodeList* aVirtualInputReportCodeList, TDataType DataType, bool InitializeObject) {}
  virtual void FillPGMs(TPGMList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillKeypadNumberingList(TSolvanta_KeypadNumberingList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvantaAreaList(TSolvantaAreaList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaCallDirectionAreaList(TSolvanta_CallDirectionAreaList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillPanelSettingList(TPanelSetting* aPanelSetting, TKRNPanelTiming* aPanelTiming,
      TSolvanta_CommunicationSetting* aCommunicationSetting, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaReportCodeList(TSolvanta_SpecialReportCodesList* aSystemList,
      TSolvanta_SpecialReportCodesList* aArmingList, TSolvanta_SpecialReportCodesList* aDisarmingList,
      TSolvanta_SpecialReportCodesList* aAlarmList, TSolvanta_SpecialReportCodesList* aTroubleList,
      TSolvanta_SpecialReportCodesList* aModuleTroubleList,
      TSolvanta_SpecialReportCodesList* aModuleTroubleRestoreList, TSolvanta_SpecialReportCodesList* aIPTroubleList,
      TSolvanta_SpecialReportCodesList* aIPTroubleRestoreList, TDataType DataType, bool InitializeObject) {}
  virtual void FillHardwareInputProgrammingList(THardwareInputList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillAccessVirtualDoorProgrammingList(TVirtualDoorList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillUserAccessCardList(TUserAccessCardList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillUserRemoteControlList(TUserRemoteControlList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaSystemOptions(TSolvanta_SystemOptions* aSystemOptions, TPanelSetting* aPanelSetting,
      TKRNPanelTiming* aPanelTiming, TDataType DataType, bool InitializeObject) {}
  virtual void FillPCRightProfileList(TPCRightProfileList* List, TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvantaCommIPReceiverList(TSolvanta_IPReceiverList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvantaIPReportingAccountList(TCommReportingAccountList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvanta_AccountProfileList(TSolvanta_AccountProfileList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvanta_ReportingEventGroupProfileList(TSolvanta_ReportingEventGroupProfileList* List,
      TDataType DataType, bool InitializeObject) {}
  virtual void FillSolvanta_ReportingChannelList(TSolvanta_ReportingChannelList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillSolvanta_ReportingPathsList(TSolvanta_ReportingPathList* List, TDataType DataType,
      bool InitializeObject) {}
  virtual void FillMacroList(TPanelMacroList* List, TDataType DataType, bool InitializeObject) {}
  // A bus-module door controller's two doors take the default door programming.
  virtual void SetBXN34ToDefault(TKRN6_BXN34* BXN34Module) {}
  // The fill's user remote-control step: the list of the pseudo record replaces the panel's.
  virtual void FillUserRemoteControls();
  // The list handlers that filling must not raise (detached first, attached last).
  virtual void DetachListHandlers() {}
  virtual void AttachListHandlers() {}

  // ---- Handlers of deleted list items that set-up attaches (the others come with
  // AttachListHandlers). A null item does nothing.
  // Every record-based user on the deleted PC right profile falls back to profile 0 and is
  // written (SetUser).
  void OnPCRightProfileDeleted(foundation::THalvionObject* Sender);
  // Nothing refers to these by number that must be rewritten.
  void OnAccountProfileDeleted(foundation::THalvionObject* Sender) {}
  void OnReportingEventGroupProfileDeleted(foundation::THalvionObject* Sender) {}
  void OnReportingChannelDeleted(foundation::THalvionObject* Sender) {}
  void OnReportingPathDeleted(foundation::THalvionObject* Sender) {}

 protected:
  void CreateModelObjects() override;
  void FreeModelObjects() override;

  bool FDefaultRecordFound = false;
  std::unique_ptr<TSolvanta_SpecialReportCodesList> FModuleTroubleReportCodesList;
  std::unique_ptr<TSolvanta_SpecialReportCodesList> FModuleTroubleRestoreReportCodesList;
  std::unique_ptr<TSolvanta_SpecialReportCodesList> FIPTroubleReportCodesList;
  std::unique_ptr<TSolvanta_SpecialReportCodesList> FIPTroubleRestoreReportCodesList;
  std::unique_ptr<TSolvanta_KeypadNumberingList> FSolvanta_KeypadNumberingList;
  // The panel's communication setting (the access panel's KRN one stays empty).
  std::unique_ptr<TSolvanta_CommunicationSetting> FSolvantaCommunicationSetting;
  std::unique_ptr<TSolvanta_VirtualInputList> FSolvanta_VirtualInputList;
  std::unique_ptr<TSolvanta_VirtualInputReportCodeList> FSolvanta_VirtualInputReportCodeList;
  std::unique_ptr<TSolvanta_SpecialSettingsList> FSolvanta_SpecialSettingsList;
  std::unique_ptr<TSolvanta_SystemOptions> FSolvanta_SystemOptions;
  std::unique_ptr<TVirtualDoorList> FSolvanta_VirtualDoorList;
  std::unique_ptr<TSolvanta_UtilityKeyList> FSolvanta_UtilityKeyList;
  std::unique_ptr<TReaderOnACMList> FReaderOnACMList;
  std::unique_ptr<TSolvantaAreaProfileList> FSolvanta_AreaProfileList;
  std::unique_ptr<TPCRightProfileList> FPCRightProfileList;
  std::unique_ptr<TSolvanta_CallDirectionProfileList> FSolvanta_CallDirectionProfileList;
  std::unique_ptr<TSolvanta_CallDirectionAreaList> FSolvanta_CallDirectionAreaList;
  std::unique_ptr<TSolvanta_IPReceiverList> FSolvanta_CommIPReceiverList;
  std::unique_ptr<TCommReportingAccountList> FSolvanta_IPReportingAccountList;
  std::unique_ptr<TSolvanta_AccountProfileList> FSolvanta_AccountProfileList;
  std::unique_ptr<TSolvanta_ReportingEventGroupProfileList> FSolvanta_ReportingEventGroupProfileList;
  std::unique_ptr<TSolvanta_ReportingChannelList> FSolvanta_ReportingChannelList;
  std::unique_ptr<TSolvanta_ReportingPathList> FSolvanta_ReportingPathsList;
  std::unique_ptr<TUserRemoteControlList> FUserRemoteControlList;
  std::unique_ptr<TPanelMacroList> FPanelMacroList;
  TDataType FDSMDataType = TDataType::dtFile;
  std::unique_ptr<TSolvantaScheduleList> FScheduleList;
  std::unique_ptr<TSolvanta_HolidayGroupList> FSolvanta_HolidayGroupList;
};

}  // namespace panel
