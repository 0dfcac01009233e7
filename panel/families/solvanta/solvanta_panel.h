// TSolvanta: the record-based Solvanta panel (products 173 and 44347). Its programming is a set
// of numbered records in the panel's record store (record type, record number, group id), read
// into the panel's lists and written back through the record-access pattern (record_access.h).
//
// Making. The C++ constructor makes the user remote-control and macro lists (set-up fills the
// macro list); CreateModelObjects is the set-up: identity, every list at its full size with its
// fixed items, the option and reporting objects; the base's AfterCreateModelObjects then sets
// block-counter size 208 and the 131,072-byte image.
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/families/solvanta/record_access.h"
#include "panel/families/solvanta/solvanta_base_panel.h"

namespace panel {

class TACMReaderList;
class TOLAPanelTiming;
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
class TSolvanta_EventList;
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
  TVirtualDoorList* GetSolvanta_VirtualDoorList() const { return FSolvanta_VirtualDoorList.get(); }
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
  // The panel's PGM event list (solvanta_event_list.h); set-up makes it.
  TSolvanta_EventList* Solvanta_EventList() const { return FSolvanta_EventList.get(); }
  TSolvantaScheduleList* ScheduleList() const { return FScheduleList.get(); }
  TSolvanta_HolidayGroupList* Solvanta_HolidayGroupList() const { return FSolvanta_HolidayGroupList.get(); }
  TDataType DSMDataType() const { return FDSMDataType; }
  // The record-access pattern over this panel (its retrieval and its record store).
  TRecordAccess RecordAccess() { return TRecordAccess(*this, FDefaultRecordFound, FRecordBytes, FLabelText); }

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
  virtual std::vector<uint32_t> AccessLevelDoorNos(const foundation::THalvionObject* Level) const;

  // ---- Bus modules (solvanta_bus_modules.cpp); the site manager calls them from its module
  // events. AddModuleInputs: the module's inputs (MaxInputCount with zone doubling, else
  // MinInputCount) join the panel's input sets; used zones and virtual inputs with a null GUID
  // and the module's serial, and used doors likewise, take its GUID; the zones and virtual
  // inputs on it mark their input used, or lose their binding when the input is beyond the
  // count. Objects only, with every change mark kept. UnlinkModule: used zones on that serial
  // lose serial, input, module and GUID in object and record (virtual inputs and doors stay
  // bound). The BXN34 exchange: each module door with the panel door bound to its module and
  // door input (by GUID, or by serial when characters 3 to 8 of it are not all "0"), else with
  // the virtual door of its input (made from the virtual-door defaults on a fill when there is
  // none; DoorNo -1). Other modules: nothing.
  void AddModuleInputs(TModuleInfo* ModuleInfo) override;
  void UnlinkModule(const std::string& SerialNo) override;
  void FillPanelModule(TPanelModule* Sender) override;
  void UpdatePanelModule(TPanelModule* Sender) override;
  // Every PGM of the panel is its own and shown.
  bool IsOnBoardPGM(TPanel_PGM* PGM) override { return true; }
  bool ShowPGM(TPanel_PGM* PGM) override { return true; }

  // ---- Access levels (solvanta_access_levels.cpp).
  // The panel's level at Value's ItemIndex writes itself from Value.
  void SetAccessLevel(foundation::THalvionObject* Value) override;
  // The panel's list writes Value's changed levels (the list's SetList).
  void SetAccessLevelList(TAccessLevelList* Value) override;
  // Every level from its record, then no change marks on the list and its levels.
  void FillAccessLevels() override;

  // ---- The panel's own operations, by block; those without a body here come with the units
  // of their lists and do nothing until then (the getters give nothing). Operations the bases
  // already declare under the same name are overridden there, not declared again.
  // Block 1: the reporting-channel services and the reporting fills (solvanta_reporting.cpp).
  // The first phone number that is not used, copied into Dialer (none: nothing).
  virtual void GetNextAvailableDialer(TSolvanta_CommPhoneNumber* Dialer);
  // The first used phone number with Dialer's number is freed: not used, its record reset to
  // the default number; Dialer takes its default, then becomes a copy of it, not used.
  virtual void FreeDialer(TSolvanta_CommPhoneNumber* Dialer);
  // A changed Dialer written as phone number Dialer->No: its used flag; a used one also its
  // format, number, shown label and length, an unused one the default number. False when its
  // number was refused (see SetPhoneNumber): the number and length are then not written.
  virtual bool SetCommPhoneNumber(TSolvanta_CommPhoneNumber* Dialer);
  // Phone number PhoneID copied into Dialer and returned; null when there is none.
  virtual TSolvanta_CommPhoneNumber* GetDialer(uint32_t PhoneID, TSolvanta_CommPhoneNumber* Dialer);
  // The IP receivers as the phone numbers above; a freed receiver is reset to its default
  // record, marked not used and written.
  virtual void GetNextAvailableIPReceiver(TSolvanta_IPReceiver* IPReceiver);
  virtual void FreeIPReceiver(TSolvanta_IPReceiver* IPReceiver);
  virtual TSolvanta_IPReceiver* GetIPReceiver(uint32_t IPReceiverID, TSolvanta_IPReceiver* IPReceiver);
  // The panel's receiver at IPReceiver's ItemIndex writes itself from IPReceiver.
  virtual void SetSolvanta_CommIPReceiver(TSolvanta_IPReceiver* IPReceiver);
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

  // Block 2: phone numbers and reporting accounts (record types 11 and 12,
  // solvanta_phone_numbers.cpp). Phone number n (1 to 69) is record n of type 11, reporting
  // account n (1 to 32) record n of type 12; a number outside the list does nothing.
  // Account numbers and the digits of phone numbers are never logged.
  // The format byte (group 1).
  virtual void SetPhoneReportingFormat(uint32_t RecordNo, TReportingFormatType Value);
  // The number and its digits (group 0, two digit codes a byte, high half first). A text of
  // more than 32 characters or with a character outside the digit code (0 to 9, blank, *, #,
  // T, W, P in either case) is refused: item and record stay as they were and the answer is
  // false.
  virtual bool SetPhoneNumber(uint32_t RecordNo, const std::string& Value);
  // Used, and bits 0 and 1 of group 3 both set or both cleared (the other bits kept).
  virtual void SetPhoneUsed(uint32_t RecordNo, bool Value);
  // Every number's Used (bit 0) and Active (bit 1).
  virtual void FillPhoneUsed();
  // Every account's Used (bit 0 of group 2).
  virtual void FillReportingAccountUsed();
  // The VU panel's account slots: the account's number (padded by the account) and group 0
  // from the text as passed, two hexadecimal digits a byte; its used flag and bit 0 of group 2.
  void SetReportingAccountNumber(uint32_t RecordNo, const std::string& Value) override;
  void SetReportingAccountUsed(uint32_t RecordNo, bool Value) override;
  // The setting's flag and bit 1 of byte 9 of the system-options record (the rest kept).
  virtual void SetSelectReportingAccount(bool Value);
  virtual void LoadSelectReportingAccount();
  // Account takes number RecordNo, the default record's label and number; that label is also
  // written blank-padded into the current record.
  virtual void GetReportingAccountDefault(uint32_t RecordNo, TCommReportingAccount* Account);
  // The default record's number and label written as account RecordNo.
  virtual void LoadReportingAccountDefault(uint32_t RecordNo);
  // The length byte (group 4).
  virtual void SetPhoneNumberLength(uint32_t RecordNo, uint8_t Value);
  // The label when the shown one differs, and group 2 blank-padded (always written).
  virtual void SetPhoneLabel(uint32_t RecordNo, const std::string& Value);
  // Every number's RecordType := 11.
  virtual void SetPhoneRecordTypes();
  // The whole setting: the flag when Value is changed, each changed account, every number
  // (SetCommPhoneNumber).
  using TCustomSolvanta::SetCommunicationSetting;
  virtual void SetCommunicationSetting(TSolvanta_CommunicationSetting* Value);
  // A changed label (UTF-8) of account ReportingAccountNO and group 1; an equal one writes nothing.
  virtual void SetComm_ReportingAccountLabel(uint32_t ReportingAccountNO, const std::string& Value);
  // Phone number PhoneNumberNo of the default record into DefaultPhoneNumber: flags, label
  // (the shown one also written blank-padded into the current record), format (numbers 1 to
  // 4; the others rfFutureUse15), length, number and phone type. The number keeps the digits
  // its length gives, trailing "0" digits included; a length of 0 gives the digits without
  // their trailing "0"s.
  virtual void GetPhoneNumberDefault(uint32_t PhoneNumberNo, TSolvanta_CommPhoneNumber* DefaultPhoneNumber);
  // The default phone number written as number PhoneNumberNo.
  virtual void LoadPhoneNumberDefault(uint32_t PhoneNumberNo);
  // The reporting fill runs these three (not virtual): labels (blank-padded in the store once
  // read) and lengths.
  void FillReportingAccountLabels();
  void FillPhoneLabels();
  void FillPhoneNumberLengths();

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

  // Block 5: PGMs (record type 2, solvanta_pgms.cpp; record n is PGM n, list item n - 1).
  // Loads take a record number, IsDefault and a target that only an IsDefault load fills
  // (LoadPGMOptions: only the target, also for the fill); sets write the record at once;
  // numbers outside 1 to 5 do nothing. Byte 1 of an event group is both the feature of event
  // groups 64 to 66 and the low byte of the range start.
  virtual void LoadPGMActivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMActivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  // The item takes the value; byte 1 is written only while the stored event group is 64 to 66.
  virtual void SetPGMActivationFeature(uint32_t RecordNo, int32_t Value);
  virtual void FillPGMActivationFeatures();
  virtual void LoadPGMActivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMActivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMDeactivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMDeactivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void SetPGMDeactivationFeature(uint32_t RecordNo, int32_t Value);
  virtual void FillPGMDeactivationFeatures();
  virtual void LoadPGMDeactivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMDeactivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMOptions(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  // The six option properties from the bits of Value, and Value as the whole of group 2.
  virtual void SetPGMOptions(uint32_t RecordNo, uint8_t Value);
  virtual void FillPGMOptions();
  virtual void LoadPGMTimer(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void LoadPGMPulseDelay(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void SetPGMPulseDelay(uint32_t RecordNo, int32_t Value);
  virtual void FillPGMPulseDelays();
  // The label read pads the stored label of each image with blanks (see the README).
  virtual void LoadPGMLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target);
  virtual void FillPGMLabels();
  void SetPGMTimer(uint32_t RecordNo, uint8_t Value);
  // The VU panel's PGM slots, under their VU names, on record type 2: the used flag (group 6
  // bit 0, the other bits kept), the events and the range starts and ends; a range start
  // writes byte 1 always and byte 2 only outside event groups 64 to 66. The VU feature
  // writers (SetPGMActivationOffset, SetPGMDeactivationOffset) stay empty.
  void SetPGMUsed(uint32_t RecordNo, bool Value) override;
  void SetPGMActivationEvent(uint32_t RecordNo, int32_t Value) override;
  void SetPGMActivationStart(uint32_t RecordNo, int32_t Value) override;
  void SetPGMActivationEnd(uint32_t RecordNo, int32_t Value) override;
  void SetPGMDeactivationEvent(uint32_t RecordNo, int32_t Value) override;
  void SetPGMDeactivationStart(uint32_t RecordNo, int32_t Value) override;
  void SetPGMDeactivationEnd(uint32_t RecordNo, int32_t Value) override;
  void InitPGMsUsed() override;
  void FillPGMActivationStarts() override;
  void FillPGMActivationEnds() override;
  void FillPGMDeactivationStarts() override;
  void FillPGMDeactivationEnds() override;
  // The whole PGM fill: used flags, the panel's GUID and serial on every PGM, both events
  // (event, feature, start, end), options, timers, pulse delays, labels; no change marks.
  void FillPGMGroup() override;
  void FillPGMActivationEvents() override;
  void FillPGMDeactivationEvents() override;
  // The timers (group 3 byte 0).
  void FillPGMDelays() override;
  // Every changed PGM of Value by its PGM_ID: used flag, both events with their features,
  // starts and ends, options, timer, pulse delay and label; an unused one is not reset.
  // Value's marks stay.
  void SetPGMList(TPGMList* Value) override;
  // A TSolvanta_PGM only. IsDefault: both events, timer, pulse delay and label (not the used
  // flag nor the options). Otherwise only a changed one: its used flag, then a used one's
  // fields as with IsDefault and its options, an unused one the default record.
  void SetPGM(TPanel_PGM* tmpPgm, bool IsDefault) override;
  // PGMs 1 to 5 whose label differs from Value (UTF-8): the label, 32 bytes blank-padded.
  void SetPGMLabel(int32_t PGMNo, const std::string& Value) override;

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

  // Block 7: doors (record type 5, door n = record n = list item n - 1, solvanta_doors.cpp)
  // and block 8: virtual doors (pseudo record type 65539, each keyed by its module GUID and its
  // index in the virtual-door list, solvanta_virtual_doors.cpp). Door loads take the list index
  // 0 to 63, an IsDefault that reads the default record into Target (nothing without one);
  // door sets take the record number 1 to 64 and always write (labels and locations compare
  // first). Virtual-door loads and sets take the key; an index outside the list does nothing.
  // The fields alike in both records have their six operations from one table:
  // X(door name, virtual-door name, value type).
#define HRVS_SOLVANTA_DOOR_READER_FIELDS_(X, n)                              \
  X(Reader##n##RedLEDIntensity, Reader##n##RedLEDIntensity, TLedIntensity)    \
  X(Reader##n##GreenLEDIntensity, Reader##n##GreenLEDIntensity, TLedIntensity) \
  X(Reader##n##BlueLEDIntensity, Reader##n##BlueLEDIntensity, TLedIntensity)  \
  X(Reader##n##PiezoFrequency, Reader##n##PiezoFrequency, uint32_t)           \
  X(Reader##n##ConverterInput, Reader##n##ConverterInput, uint32_t)           \
  X(Reader##n##PiezoVolume, Reader##n##PiezoVolume, uint32_t)
  // The module door: the door's input and door number on its module.
#define HRVS_SOLVANTA_DOOR_MODULE_FIELDS(X) \
  X(InputNo, DoorInputNo, uint32_t)         \
  X(ModuleDoorNo, ModuleDoorNo, uint32_t)
#define HRVS_SOLVANTA_DOOR_FIELDS(X)                                                           \
  /* SetDoorAccessModes and FillDoorAccessModes are the bases' access-mode writer and fill. */ \
  X(AccessModes, AccessModes, TAccessModes)                                                    \
  X(InternalSectorNo, InternalSectorNo, uint32_t)                                              \
  X(ExternalSectorNo, ExternalSectorNo, uint32_t)                                              \
  X(AreaAssignment, AreaAssignment, const TSolvantaPartitionOptions&)                          \
  X(UnlockScheduleGroup, UnlockScheduleGroup, uint32_t)                                        \
  X(UnlockPeriod, DoorUnlockPeriod, uint32_t)                                                  \
  X(UnlockPeriodExtension, DoorUnlockPeriodExtension, uint32_t)                                \
  X(LeftOpenInterval, DoorLeftOpenInterval, uint32_t)                                          \
  X(LeftOpenPreAlarmTimer, DoorLeftOpenPreAlarmTimer, uint32_t)                                \
  X(BeepTimerDoorLeftOpenAlarm, BeepTimerDoorLeftOpenAlarm, uint32_t)                          \
  X(BeepTimerDoorForcedAlarm, BeepTimerDoorForcedAlarm, uint32_t)                              \
  X(REXUnlockPeriod, REXUnlockPeriod, uint32_t)                                                \
  X(StayLockDelay, StayLockDelay, uint32_t)                                                    \
  X(AntiPassbackTimer, AntiPassbackTimer, uint32_t)                                            \
  X(UnlockDelayOnFireAlarm, UnlockDelayOnFireAlarm, uint32_t)                                  \
  X(CodeLockCounter, CodeLockCounter, uint32_t)                                                \
  X(CodeLockTimer, CodeLockTimer, uint32_t)                                                    \
  X(ACFailDelay, ACFailDelay, uint32_t)                                                        \
  X(ACRestoreDelay, ACRestoreDelay, uint32_t)                                                  \
  X(ActivationVoltage, ActivationVoltage, uint32_t)                                            \
  X(StandbyVoltage, StandbyVoltage, uint32_t)                                                  \
  X(EnergySavingTime, EnergySavingTime, uint32_t)                                              \
  X(PGMActivationEventVal, PGMActivationEventVal, uint8_t)                                     \
  X(PGMActivationFeatureVal, PGMActivationFeatureVal, int32_t)                                 \
  X(PGMActivationRangeStart, PGMActivationRangeStart, uint16_t)                                \
  X(PGMActivationRangeEnd, PGMActivationRangeEnd, uint16_t)                                    \
  X(PGMDeactivationEventVal, PGMDeactivationEventVal, uint8_t)                                 \
  X(PGMDeactivationFeatureVal, PGMDeactivationFeatureVal, int32_t)                             \
  X(PGMDeactivationRangeStart, PGMDeactivationRangeStart, uint16_t)                            \
  X(PGMDeactivationRangeEnd, PGMDeactivationRangeEnd, uint16_t)                                \
  X(PGMOptions, PGMOptions, uint8_t)                                                           \
  X(PGMTimer, PGMTimer, uint8_t)                                                               \
  HRVS_SOLVANTA_DOOR_READER_FIELDS_(X, 1) HRVS_SOLVANTA_DOOR_READER_FIELDS_(X, 2)              \
  HRVS_SOLVANTA_DOOR_READER_FIELDS_(X, 3) HRVS_SOLVANTA_DOOR_READER_FIELDS_(X, 4)
  // The reader locations: read from bit 0, written as the ordinal in the whole byte.
#define HRVS_SOLVANTA_DOOR_READER_LOCATIONS(X)              \
  X(Reader1Location, Reader1Location, TReaderLocation)      \
  X(Reader2Location, Reader2Location, TReaderLocation)      \
  X(Reader3Location, Reader3Location, TReaderLocation)      \
  X(Reader4Location, Reader4Location, TReaderLocation)
  // The option bytes: X(door name, virtual-door name, option class). A set takes the given
  // object into the door's and writes the byte built from it.
#define HRVS_SOLVANTA_DOOR_OPTION_FIELDS(X)                                           \
  X(AccessOptions2, DoorAccessOptions2, TSolvanta_DoorAccessOptions2)                 \
  X(AccessOptions3, DoorAccessOptions3, TSolvanta_DoorAccessOptions3)                 \
  X(AccessOptions4, DoorAccessOptions4, TSolvanta_DoorAccessOptions4)                 \
  X(AccessOptions5, DoorAccessOptions5, TSolvanta_DoorAccessOptions5)                 \
  X(LockoutOptions, LockoutOptions, TSolvanta_DoorLockoutOptions)                     \
  X(HardwareOptions, HardwareOptions, TSolvanta_DoorHardwareOptions)
  // The reader IDs: eight hexadecimal digits; the virtual-door load hands the text back.
#define HRVS_SOLVANTA_DOOR_READER_IDS(X) X(Reader1ID) X(Reader2ID) X(Reader3ID) X(Reader4ID)

#define HRVS_SOLVANTA_DOOR_DECLARE_(Name, VName, Type)                                               \
  virtual void LoadDoor##Name(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);          \
  virtual void SetDoor##Name(uint32_t RecordNo, Type Value);                                         \
  virtual void FillDoor##Name();                                                                     \
  virtual void LoadVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index);             \
  virtual void SetVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index, Type Value);  \
  virtual void FillVirtualDoor##VName();
#define HRVS_SOLVANTA_DOOR_DECLARE_OPTION_(Name, VName, Class) \
  HRVS_SOLVANTA_DOOR_DECLARE_(Name, VName, const Class*)
#define HRVS_SOLVANTA_DOOR_DECLARE_ID_(Name)                                                            \
  virtual void LoadDoor##Name(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);             \
  virtual void SetDoor##Name(uint32_t RecordNo, const std::string& Value);                              \
  virtual void FillDoor##Name();                                                                        \
  virtual void LoadVirtualDoor##Name(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value); \
  virtual void SetVirtualDoor##Name(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value); \
  virtual void FillVirtualDoor##Name();
  // The table's declarations are written alike; the few that the base panel already
  // declares override it without saying so.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
  HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_DOOR_DECLARE_)
  HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_DOOR_DECLARE_)
  HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_DOOR_DECLARE_)
  HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_DOOR_DECLARE_OPTION_)
  HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_DOOR_DECLARE_ID_)
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#undef HRVS_SOLVANTA_DOOR_DECLARE_
#undef HRVS_SOLVANTA_DOOR_DECLARE_OPTION_
#undef HRVS_SOLVANTA_DOOR_DECLARE_ID_

  // The door fill: used and active flags, the door groups, then every field, one pass over
  // the doors per field; the doors end unmarked. The access panel's door-list fill is this.
  virtual void FillDoorList();
  void FillDoorGroup() override { FillDoorList(); }
  // Used: bit 0 of group 34 (its other bits kept). GetDoorUsed: the stored or the default
  // record's bit, false outside 1 to 64 or when nothing is read.
  virtual void FillDoorUsed();
  void SetDoorUsed(uint32_t RecordNo, bool Value) override;
  virtual bool GetDoorUsed(uint32_t RecordNo, bool IsDefault);
  // Active: bit 1 of group 34; a door read active but not used is made used in object and
  // record.
  virtual void LoadDoorActive(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);
  virtual void SetDoorActive(uint32_t RecordNo, bool Value);
  void FillDoorActive();
  // The label (group 32) is blank-padded in the store after it is read; its writer is
  // SetDoorLabel.
  virtual void LoadDoorLabel(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);
  virtual void FillDoorLabel();
  // The location (group 65538): blank-padded, read as stored; written only when it differs.
  virtual void LoadDoorLocation(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);
  virtual void SetDoorLocation(uint32_t RecordNo, const std::string& Text);
  virtual void FillDoorLocation();
  // The module serial number: bytes 0 to 3 of group 0 (byte 4 is the door input).
  virtual void LoadDoorSerialNo(uint32_t Index, bool IsDefault, TSolvanta_PanelDoor* Target);
  void SetDoorSerialNo(uint32_t RecordNo, const std::string& Value) override;
  void FillDoorSerialNo();
  // The module GUID (group 65537, its 38-character text; anything else reads as the null
  // GUID), from the stored record only; Guid receives what was read.
  virtual void LoadDoorModuleGuid(uint32_t Index, platform::Guid& Guid);
  virtual void SetDoorModuleGuid(uint32_t RecordNo, const platform::Guid& Guid);
  virtual void FillDoorModuleGuid();
  // The group-18 byte of a door output.
  virtual uint8_t GetDoorPGMOptions(const TSolvanta_PGM* PGM);

  // The virtual-door fields of their own shape. The label is written only when it differs
  // from the door's; the serial number keeps byte 4 of group 0; the module GUID is written
  // under the key given (its load gives the null GUID for a missing group or a text that
  // does not parse).
  virtual void LoadVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value);
  virtual void SetVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value);
  virtual void FillVirtualDoorLabel();
  virtual void LoadVirtualDoorSerialNo(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value);
  virtual void SetVirtualDoorSerialNo(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value);
  virtual void LoadVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index, platform::Guid& Value);
  virtual void SetVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index,
      const platform::Guid& Value);
  virtual void FillVirtualDoorModuleGuid();
  // The streamed list, then every field of each door from its record; the list ends
  // unmarked.
  virtual void FillVirtualDoorList();

  // Block 9: schedules (record type 7, solvanta_schedules.cpp) and holiday groups (record
  // type 8, solvanta_holidays.cpp). Schedule record r (1 to 254) is list item r, ScheduleID
  // r + 1; loads take the record number, sets the ScheduleID (2 to 255); anything else is
  // ignored, so the fixed schedules 1 and 256 are never read nor written. A stored hour above
  // 23 or minute above 59 leaves that time as it was (a debugging line says so).
  virtual void FillScheduleList();
  virtual void FillScheduleUsed();
  virtual void SetScheduleUsed(uint32_t ScheduleID, bool Value);
  virtual void SetScheduleStartTimeA(uint32_t ScheduleID, platform::DateTime Value);
  virtual void SetScheduleEndTimeA(uint32_t ScheduleID, platform::DateTime Value);
  virtual void SetScheduleStartTimeB(uint32_t ScheduleID, platform::DateTime Value);
  virtual void SetScheduleEndTimeB(uint32_t ScheduleID, platform::DateTime Value);
  virtual void SetScheduleDaysA(uint32_t ScheduleID, TDaysSchedules Value);
  virtual void SetScheduleDaysB(uint32_t ScheduleID, TDaysSchedules Value);
  virtual void SetScheduleActive(uint32_t ScheduleID, bool Value);
  virtual void LoadScheduleActive(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleActive();
  virtual void LoadScheduleStartTimeA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleStartTimeA();
  virtual void LoadScheduleEndTimeA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleEndTimeA();
  virtual void LoadScheduleStartTimeB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleStartTimeB();
  virtual void LoadScheduleEndTimeB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleEndTimeB();
  virtual void LoadScheduleStartTimeC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleStartTimeC(uint32_t ScheduleID, platform::DateTime Value);
  virtual void FillScheduleStartTimeC();
  virtual void LoadScheduleEndTimeC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleEndTimeC(uint32_t ScheduleID, platform::DateTime Value);
  virtual void FillScheduleEndTimeC();
  virtual void LoadScheduleStartTimeD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleStartTimeD(uint32_t ScheduleID, platform::DateTime Value);
  virtual void FillScheduleStartTimeD();
  virtual void LoadScheduleEndTimeD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleEndTimeD(uint32_t ScheduleID, platform::DateTime Value);
  virtual void FillScheduleEndTimeD();
  virtual void LoadScheduleDaysA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleDaysA();
  virtual void LoadScheduleDaysB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleDaysB();
  virtual void LoadScheduleDaysC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleDaysC(uint32_t ScheduleID, TDaysSchedules Value);
  virtual void FillScheduleDaysC();
  virtual void LoadScheduleDaysD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleDaysD(uint32_t ScheduleID, TDaysSchedules Value);
  virtual void FillScheduleDaysD();
  virtual void LoadScheduleHolidaysA(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleHolidaysA(uint32_t ScheduleID, uint32_t Value);
  virtual void FillScheduleHolidaysA();
  virtual void LoadScheduleHolidaysB(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleHolidaysB(uint32_t ScheduleID, uint32_t Value);
  virtual void FillScheduleHolidaysB();
  virtual void LoadScheduleHolidaysC(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleHolidaysC(uint32_t ScheduleID, uint32_t Value);
  virtual void FillScheduleHolidaysC();
  virtual void LoadScheduleHolidaysD(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void SetScheduleHolidaysD(uint32_t ScheduleID, uint32_t Value);
  virtual void FillScheduleHolidaysD();
  virtual void LoadScheduleLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target);
  virtual void FillScheduleLabel();
  virtual TDaysSchedules DecodeScheduleDays(uint8_t Value);
  virtual uint8_t EncodeScheduleDays(TDaysSchedules Value);
  virtual void FillHolidayGroupList();
  virtual void FillHolidayGroupLabel();
  virtual void FillHolidayGroups();
  virtual void SetSolvanta_HolidayGroupList(TSolvanta_HolidayGroupList* Value);
  virtual void SetSolvanta_HolidayGroup(TSolvanta_HolidayGroup* Value);
  virtual void SetSolvanta_HolidayGroupDefault(uint32_t HolidayGroupNo);
  virtual void GetHolidayGroupDefault(uint32_t HolidayGroupNo, TSolvanta_HolidayGroup* DefaultHolidayGroup);
  virtual void LoadHolidayGroupDefault(uint32_t HolidayGroupNo);
  // The holiday group list (the field).
  virtual TSolvanta_HolidayGroupList* GetSolvanta_HolidayGroupList() const;
  virtual void SetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* Value);
  virtual void GetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* AHolidayGroupMonth,
      bool IsDefault);
  virtual void GetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupIndex, bool IsDefault,
      TSolvanta_HolidayGroup* DefaultHolidayGroup);
  virtual void SetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupNo, const std::string& Value);

  // Block 10: macros (record type 34, by list index), keypad numbering (9), IP reporting
  // accounts (12, records 33 on), system options (14), special report codes (17), utility keys
  // (19), readers on access modules (22), user groups (4).
  // Macros (solvanta_macros.cpp): Index is the 0-based macro index, record Index + 1; an index
  // outside the list does nothing. The UID is stored by its low 16 bits, high byte first; the
  // label as at most 31 characters and zero bytes. Loads with IsDefault fill Macro only.
  virtual void FillMacros();
  virtual void GetMacroDefault(uint32_t Index, TPanelMacro* Macro);
  // The default record written through SetPanelMacro with IsDefault.
  virtual void LoadMacroDefault(uint32_t Index);
  virtual void StoreMacroUsed(uint32_t Index, bool Used) {}
  // A macro has no used flag in its record: it always reads used.
  virtual bool LoadMacroUsed() { return true; }
  virtual void FillMacroUsed() {}
  virtual void StoreMacroUID(uint32_t Index, int32_t UID);
  virtual void LoadMacroUID(uint32_t Index, bool IsDefault, TPanelMacro* Macro);
  virtual void FillMacroUIDs();
  virtual void LoadMacroLabel(uint32_t Index, bool IsDefault, TPanelMacro* Macro);
  virtual void FillMacroLabels();
  // Keypad numbering (record type 9) and utility keys (record type 19), solvanta_keypads.cpp.
  // Load ones take the list index (the record is the item's KeypadNumID or UtilityKeyID),
  // set ones the keypad number; numbers outside 1 to 64 (1 to 256) do nothing. The used flags
  // are stored for keypads 2 to 63 and utility keys 2 to 255 only. FillKeypadNumbering: every
  // field but the label and the used flag, then no change marks on the list.
  virtual void FillKeypadNumbering();
  virtual void SetKeypadUsed(uint32_t KeypadNo, bool Value);
  virtual void FillKeypadUsed();
  virtual void LoadKeypadSerialNo(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadSerialNo(uint32_t KeypadNo, const std::string& Value);
  virtual void FillKeypadSerialNos();
  virtual void LoadKeypadLabel(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void FillKeypadLabels();
  virtual void LoadKeypadTamper(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadTamper(uint32_t KeypadNo, const TSolvanta_KeypadGeneralOptions* Value);
  virtual void FillKeypadTamper();
  virtual void LoadKeypadDisplayOptions(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadDisplayOptions(uint32_t KeypadNo, const TSolvanta_KeypadDisplayOptions* Value);
  virtual void FillKeypadDisplayOptions();
  virtual void LoadKeypadBeepOptions(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadBeepOptions(uint32_t KeypadNo, const TSolvanta_KeypadBeepOptions* Value);
  virtual void FillKeypadBeepOptions();
  virtual void LoadKeypadCodeEntrySchedule(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadCodeEntrySchedule(uint32_t KeypadNo, uint8_t Value);
  virtual void FillKeypadCodeEntrySchedules();
  virtual void LoadKeypadAreas(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadAreas(uint32_t KeypadNo, const TSolvantaPartitionOptions& Value);
  virtual void FillKeypadAreas();
  virtual void LoadKeypadConfidentialTimer(uint32_t Index, bool IsDefault, TSolvanta_KeypadNumbering* Target);
  virtual void SetKeypadConfidentialTimer(uint32_t KeypadNo, uint8_t Value);
  virtual void FillKeypadConfidentialTimers();
  // IP reporting accounts (record type 12, account n is record 32 + n; solvanta_reporting.cpp).
  // n from 1 to the list's count; another n does nothing. The fill: active flags (an active
  // account whose used bit is clear is made used, in object and record), labels (a blank one
  // shows text 444 and the number in three digits), used flags, then numbers: accounts 5 to
  // 32 end not used (in the object only), accounts 1 to 4 read theirs.
  virtual void FillIPReportingAccounts();
  // The item's flag, then bit 0 (used) or bit 1 (active) of group 2, the other bits kept.
  virtual void StoreIPReportingAccountUsed(uint32_t AccountNo, bool Used);
  virtual void FillIPReportingAccountUsed();
  virtual void StoreIPReportingAccountActive(uint32_t AccountNo, bool Active);
  // Account takes the default record's number (bytes 0 and 1 as four hexadecimal digits).
  virtual void LoadDefaultIPReportingAccountNumber(uint32_t AccountNo, bool IsDefault,
      TCommReportingAccount* Account);
  // The item's number, and bytes 0 to 3 of group 0 from its character pairs.
  virtual void StoreIPReportingAccountNumber(uint32_t AccountNo, const std::string& Number);
  virtual void FillIPReportingAccountNumbers();
  // IsDefault false: the list's account n takes its stored label; IsDefault: Account takes
  // the default record's, which is also written blank-padded into the current record.
  virtual void LoadIPReportingAccountLabel(uint32_t AccountNo, bool IsDefault, TCommReportingAccount* Account);
  // A label (UTF-8) that differs: the item's, and group 1 blank-padded; an equal one writes nothing.
  virtual void StoreIPReportingAccountLabel(uint32_t AccountNo, const std::string& Label);
  virtual void FillIPReportingAccountLabels();
  // Account takes number n, not used, and the default record's label and number.
  virtual void GetIPReportingAccountDefault(uint32_t AccountNo, TCommReportingAccount* Account);
  // The default number and label written as account n (the flags stay).
  virtual void LoadIPReportingAccountDefault(uint32_t AccountNo);
  // The system options (record type 14, record 1; solvanta_system_options.cpp): one writer and
  // one reader per row. A writer sets the panel's object first, then patches its bytes into
  // the group when the group can be read (an option byte is rebuilt whole: the bits its group
  // does not define are written 0); a reader sets the panel's object from the group when it
  // can be read and returns the group object or the value.
  virtual void StoreHardwareOptions(const TSolvanta_HardwareOptions* Value);
  virtual TSolvanta_HardwareOptions* RetrieveHardwareOptions();
  virtual void StoreZoneOptions1(const TSolvanta_ZoneOptions1* Value);
  virtual TSolvanta_ZoneOptions1* RetrieveZoneOptions1();
  virtual void StoreZoneOptions2(const TSolvanta_ZoneOptions2* Value);
  virtual TSolvanta_ZoneOptions2* RetrieveZoneOptions2();
  virtual void StoreArmInhibitOptions(const TSolvanta_ArmInhibitOptions* Value);
  virtual TSolvanta_ArmInhibitOptions* RetrieveArmInhibitOptions();
  // Also sets the panel's UserCodeLength.
  virtual void StoreUserOptions(const TSolvanta_UserOptions* Value);
  virtual TSolvanta_UserOptions* RetrieveUserOptions();
  virtual void StoreAccessOptions(const TSolvanta_AccessOptions* Value);
  virtual TSolvanta_AccessOptions* RetrieveAccessOptions();
  virtual void StoreDSTCountryCode(uint8_t Value);
  virtual uint8_t RetrieveDSTCountryCode();
  virtual void StorePhoneLineOptions1(const TSolvanta_PhoneOptions1* Value);
  virtual TSolvanta_PhoneOptions1* RetrievePhoneLineOptions1();
  virtual void StorePhoneLineOptions2(uint8_t Value);
  virtual uint8_t RetrievePhoneLineOptions2();
  // Bit 1 is the communication setting's SelectReportingAccount, not the group's.
  virtual void StoreReportingOptions1(const TSolvanta_ReportingOptions1* Value);
  virtual TSolvanta_ReportingOptions1* RetrieveReportingOptions1();
  virtual void StoreReportingOptions2(uint8_t Value);
  virtual uint8_t RetrieveReportingOptions2();
  virtual void StorePCModemOptions(const TSolvanta_PCModemOptions* Value);
  virtual TSolvanta_PCModemOptions* RetrievePCModemOptions();
  virtual void StoreEventOptions(const TSolvanta_EventOptions* Value);
  virtual TSolvanta_EventOptions* RetrieveEventOptions();
  // Nothing for the value held; else a fresh one-byte group.
  virtual void StorePanelPartition(uint8_t Value);
  virtual uint8_t RetrievePanelPartition();
  virtual void StoreTroubleShutdown(uint8_t Value);
  virtual uint8_t RetrieveTroubleShutdown();
  virtual void StoreAutoTestReport(uint8_t Value);
  virtual uint8_t RetrieveAutoTestReport();
  // The timing's TestReportTimeOfDay := Value, and its hour (minute) stored. The readers
  // replace only the hour (minute) of the time held; a stored hour above 23 or minute above
  // 59 leaves it as it was.
  virtual void StoreTestReportHour(platform::DateTime Value);
  virtual platform::DateTime RetrieveTestReportHour();
  virtual void StoreTestReportMinute(platform::DateTime Value);
  virtual platform::DateTime RetrieveTestReportMinute();
  virtual void StoreArmedReportDelay(uint8_t Value);
  virtual uint8_t RetrieveArmedReportDelay();
  virtual void StoreDisarmedReportDelay(uint8_t Value);
  virtual uint8_t RetrieveDisarmedReportDelay();
  virtual void StoreRingCounter(uint8_t Value);
  virtual uint8_t RetrieveRingCounter();
  virtual void StoreAnswerMachineOverride(uint8_t Value);
  virtual uint8_t RetrieveAnswerMachineOverride();
  virtual void StoreTLMFailTimer(uint8_t Value);
  virtual uint8_t RetrieveTLMFailTimer();
  virtual void StoreDelayBetweenDialingAttempts(uint8_t Value);
  virtual uint8_t RetrieveDelayBetweenDialingAttempts();
  virtual void StoreDelayAlarmTransmission(uint8_t Value);
  virtual uint8_t RetrieveDelayAlarmTransmission();
  virtual void StoreMaxDialingAttempts(uint8_t Value);
  virtual uint8_t RetrieveMaxDialingAttempts();
  virtual void StorePagerDelayBeforeDataTransmit(uint8_t Value);
  virtual uint8_t RetrievePagerDelayBeforeDataTransmit();
  virtual void StoreRepeatPagerReportCodeTransmission(uint8_t Value);
  virtual uint8_t RetrieveRepeatPagerReportCodeTransmission();
  virtual void StoreDelayPowerFailureReport(uint8_t Value);
  virtual uint8_t RetrieveDelayPowerFailureReport();
  virtual void StoreDelayPowerFailureRestoreReport(uint8_t Value);
  virtual uint8_t RetrieveDelayPowerFailureRestoreReport();
  // Four bytes each (group 8, bytes 0-3 and 4-7) from the text's character pairs; read as
  // upper-case hexadecimal digits without the trailing zero bytes ("00" pairs), so an ID that
  // ends in a 0 digit reads back as written. Never logged.
  virtual void StorePanelID(const std::string& Value);
  virtual std::string RetrievePanelID();
  virtual void StorePCPassword(const std::string& Value);
  virtual std::string RetrievePCPassword();
  // Stored as the value less 1 (255 stays 255); read back as the byte plus 1 (255 stays 255).
  virtual void StoreEventCallSystemTroubleRestore(uint8_t Value);
  virtual uint8_t RetrieveEventCallSystemTroubleRestore();
  virtual void StoreEventCallSpecialReporting(uint8_t Value);
  virtual uint8_t RetrieveEventCallSpecialReporting();
  // Nothing for the label held; else a fresh group of its first 32 characters, blank-padded.
  virtual void StorePanelAreaLabel(const std::string& Value);
  virtual std::string RetrievePanelAreaLabel();
  // The panel position (latitude and longitude, little-endian 32-bit floats in group 17),
  // asked of OnGetPanelTimeZone and told to OnSetPanelTimeZone; nothing without the handler.
  void StorePanelPosition();
  void RetrievePanelPosition();
  // The panel-wide fills: every system option, then no change mark on them; the setting
  // (ID, password, partition, trouble shutdown), the timing, the reporting accounts.
  void FillFamilyGroups() override;
  void FillSystemGroup() override;
  void FillPanelSetting() override;
  void FillPanelTiming() override;
  // Phone numbers, telephone accounts and the account choice (solvanta_reporting.cpp).
  void FillReportingAccounts() override;
  // ID, password, partition and trouble shutdown of Value (a KRN setting for the last two).
  void SetPanelSetting(TPanelSetting* Value) override;
  // A changed Value's timing rows, then no change marks on it and the panel's timing.
  void SetPanelTiming(TKRNPanelTiming* Value) override;
  void UpdateTimeZone() override { StorePanelPosition(); }
  // Special report codes (record type 17, record 1; solvanta_report_codes.cpp), per list: load
  // one (Index from 0), set one (Position from 1, Value as hexadecimal digits: two give the
  // byte, one its digit, a character that is no hex digit counts 0) and fill all (then no
  // change marks). Item i of a list is byte i - 1 of its group(s); an item beyond them (16 or
  // 32) is neither read nor written (a set one still sets it).
  virtual void LoadSystemReportCode(uint32_t Index);
  virtual void StoreSystemReportCode(uint32_t Position, const std::string& Value);
  virtual void FillSystemReportCodes();
  virtual void LoadArmingReportCode(uint32_t Index);
  virtual void StoreArmingReportCode(uint32_t Position, const std::string& Value);
  virtual void FillArmingReportCodes();
  virtual void LoadDisarmingReportCode(uint32_t Index);
  virtual void StoreDisarmingReportCode(uint32_t Position, const std::string& Value);
  virtual void FillDisarmingReportCodes();
  virtual void LoadAlarmReportCode(uint32_t Index);
  virtual void StoreAlarmReportCode(uint32_t Position, const std::string& Value);
  virtual void FillAlarmReportCodes();
  virtual void LoadTroubleReportCode(uint32_t Index);
  virtual void StoreTroubleReportCode(uint32_t Position, const std::string& Value);
  void FillTroubleReportCodes() override;
  virtual void LoadTroubleRestoreReportCode(uint32_t Index);
  virtual void StoreTroubleRestoreReportCode(uint32_t Position, const std::string& Value);
  void FillTroubleRestoreReportCodes() override;
  virtual void LoadModuleTroubleReportCode(uint32_t Index);
  virtual void StoreModuleTroubleReportCode(uint32_t Position, const std::string& Value);
  virtual void FillModuleTroubleReportCodes();
  virtual void LoadModuleTroubleRestoreReportCode(uint32_t Index);
  virtual void StoreModuleTroubleRestoreReportCode(uint32_t Position, const std::string& Value);
  virtual void FillModuleTroubleRestoreReportCodes();
  virtual void LoadIPTroubleReportCode(uint32_t Index);
  virtual void StoreIPTroubleReportCode(uint32_t Position, const std::string& Value);
  virtual void FillIPTroubleReportCodes();
  virtual void LoadIPTroubleRestoreReportCode(uint32_t Index);
  virtual void StoreIPTroubleRestoreReportCode(uint32_t Position, const std::string& Value);
  virtual void FillIPTroubleRestoreReportCodes();
  // The ten fills above, system list first.
  void FillSpecialReportCodes() override;
  virtual void LoadUtilityKeyLabel(uint32_t Index, bool IsDefault, TSolvanta_UtilityKey* Target);
  virtual void FillUtilityKeyLabels();
  virtual void SetUtilityKeyUsed(uint32_t UtilityKeyNo, bool Value);
  virtual void FillUtilityKeyUsed();
  // Readers on access modules (record type 22, records 1 to 64; solvanta_module_records.cpp).
  // SetACMSerial does nothing: the access module's serial is never written, and the reader
  // write keeps bytes 0-3 as the store holds them.
  virtual void FillReadersOnACM();
  virtual void LoadACMSerial(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target);
  virtual void SetACMSerial(uint32_t RecordNo, const std::string& Value) {}
  virtual void FillACMSerials();
  virtual void LoadACMReaderSerials(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target);
  virtual void SetACMReaderSerials(uint32_t RecordNo, const TACMReaderList* Value);
  virtual void FillACMReaderSerials();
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
  // The access options and access bytes 2 to 4 (group 1) with one read and one write of the
  // group: what SetUserGroupAccessOptions and SetUserGroupAccessOptions2 to 4 leave one after
  // the other.
  void SetUserGroupAccess(uint32_t RecordNo, const TAccessControlOptions* Value, uint8_t Access2, uint8_t Access3,
                          uint8_t Access4);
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
  // PGM defaults (solvanta_pgms.cpp). SetPGMDefault: PGMs 1 to 5 cleared in memory (events,
  // options, timer and pulse delay; label and used flag kept). GetPGMDefault: DefaultPGM takes
  // the number, not used, and the default record. LoadPGMDefault: the default record
  // written through SetPGM with IsDefault.
  virtual void SetPGMDefault(uint32_t PGMNo);
  virtual void GetPGMDefault(uint32_t PGMNo, TSolvanta_PGM* DefaultPGM);
  virtual void LoadPGMDefault(uint32_t PGMNo);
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
  // The keypad writers (changed entries only): the used flag, then a used keypad's fields, an
  // unused one the default record of its place. SetKeypadNumberingDefault: in memory only.
  // GetKeypadNumberingDefault: the default record of list item KeypadIndex into the object;
  // LoadKeypadNumberingDefault writes it as keypad KeypadIndex + 1. The utility-key writers:
  // the item writer whatever the key's change mark; SetSolvanta_UtilityKeyDefault clears the
  // label in memory and keeps the key's number.
  virtual void SetSolvanta_KeypadNumberingList(TSolvanta_KeypadNumberingList* Value);
  virtual void SetSolvanta_KeypadNumbering(TSolvanta_KeypadNumbering* tmpKeypadNumbering);
  virtual void SetKeypadLabel(uint32_t KeypadNo, const std::string& Value);
  virtual void SetKeypadNumberingDefault(uint32_t KeypadNumberingNo);
  virtual void GetKeypadNumberingDefault(uint32_t KeypadIndex, TSolvanta_KeypadNumbering* DefaultKeypadNumbering);
  virtual void LoadKeypadNumberingDefault(uint32_t KeypadIndex);
  virtual void SetSolvanta_UtilityKeyList(TSolvanta_UtilityKeyList* Value);
  virtual void SetSolvanta_UtilityKeyItem(TSolvanta_UtilityKey* tmpUtilityKey);
  virtual void SetUtilityKeyLabel(uint32_t UtilityKeyNum, const std::string& Value);
  virtual void SetSolvanta_UtilityKeyDefault(uint32_t UtilityKeyNo);
  virtual void GetUtilityKeyDefault(uint32_t UtilityKeyNo, TSolvanta_UtilityKey* DefaultUtilityKey);
  virtual void LoadUtilityKeyDefault(uint32_t UtilityKeyNo);
  // Module records (record type 21) and module labels (33), solvanta_module_records.cpp: only
  // records the store holds are read, none is created. FindModuleRecord: the lowest record
  // whose serial, as upper-case digits, equals ModuleSerialNo exactly; -1 when none. The label
  // and location of a module found by serial; an empty text and no write when none. A write
  // stores a text that differs from the stored one, blank-padded.
  virtual std::string GetModuleLabel(int32_t RecordNo);
  virtual std::string GetModuleLabel(const std::string& ModuleSerialNo);
  virtual void SetModuleLabel(const std::string& ModuleSerialNo, const std::string& Value);
  virtual std::string GetModuleLocation(const std::string& ModuleSerialNo);
  virtual void SetModuleLocation(const std::string& ModuleSerialNo, const std::string& Value);
  int32_t FindModuleRecord(const std::string& ModuleSerialNo);
  // Doors whole (solvanta_doors.cpp). SetDoorDefault: the door's values in memory only
  // (used, active, serial, module door, fire-alarm delay, reader locations and converter
  // inputs kept). GetDoorDefault: DefaultDoor takes the default record of door DoorNo (not
  // used, not active, the null GUID; its area flags from the stored record when it has them).
  // LoadDoorDefault: that default door written whole.
  virtual void SetDoorDefault(uint32_t DoorNo);
  virtual void GetDoorDefault(uint32_t DoorNo, TSolvanta_PanelDoor* DefaultDoor);
  virtual void LoadDoorDefault(uint32_t DoorNo);
  // One door whole into the panel's door of its DoorNo and its record; an unused door (or
  // IsDefault) takes the default record's values first. Label and location are written only
  // when they differ from the panel door's; the reader mode colours are never stored.
  void SetDoor(TPanelDoor* tmpDoor, bool IsDefault) override;
  // Every changed door of Value, whole; Value's marks stay.
  void SetDoorList(TDoorList* Value) override;
  // Doors 1 to 64: a label that differs is stored (32 bytes, blank-padded).
  void SetDoorLabel(uint32_t DoorNo, const std::string& Value) override;
  // Door groups 1 to 255 lose label and doors, in memory only.
  virtual void SetDoorGroupDefault(uint32_t DoorGroupNo);
  virtual void GetDoorGroupDefault(uint32_t DoorGroupNo, TPanelDoorGroup* DefaultDoorGroup);
  // The first door of SearchList on that module (all 16 bytes of the GUID, or the serial text
  // exactly, letter case counting) with that door input: its index, Door set; -1 and Door
  // unchanged when none.
  virtual int32_t FindDoorFromGuid(TDoorList* SearchList, const platform::Guid& ModuleGuid, uint32_t DoorInputNo,
      TSolvanta_PanelDoor*& Door);
  virtual int32_t FindDoorFromSerial(TDoorList* SearchList, const std::string& DoorSerial, uint32_t DoorInputNo,
      TSolvanta_PanelDoor*& Door);
  // Door takes number Value, not used, an empty label and the default record of door Value
  // (nothing read for a number outside 1 to 64); its active flag and GUID stay.
  virtual void GetVirtualDoorDefault(int32_t Value, TPanelDoor* Door);
  // Schedules whole (solvanta_schedules.cpp), by ScheduleID 2 to 255. SetScheduleList: each
  // changed schedule of Value: its used flag, then a used one's active flag, label, times,
  // days and holiday bytes, an unused one the default record; Value's marks stay. SetSchedule:
  // the same for one (IsDefault: every field but the used flag, whatever its mark).
  virtual void SetScheduleList(TSolvantaScheduleList* Value);
  virtual void SetSchedule(TPanelSchedule* tmpSchedule, bool IsDefault);
  // The schedule's values cleared in memory (its used flag kept).
  virtual void SetScheduleDefault(uint32_t ScheduleNo);
  // DefaultSchedule takes the default record (its used flag not).
  virtual void GetScheduleDefault(uint32_t ScheduleNo, TSolvanta_PanelSchedule* DefaultSchedule);
  // The default record into the schedule and its record.
  virtual void LoadScheduleDefault(uint32_t ScheduleNo);
  // A label (UTF-8) that differs is stored (32 bytes, blank-padded).
  virtual void SetAccessSchedulesLabel(uint32_t ScheduleNo, const std::string& Value);
  // The virtual-door list (solvanta_virtual_doors.cpp). LoadVirtualDoorList: the streamed
  // list (record 1, group 65536) replaces the panel's; nothing when it is missing.
  virtual void LoadVirtualDoorList();
  // The panel's list takes Value (unless it is the list itself), each door is written whole
  // under its (GUID, index) key and the list is streamed.
  virtual void SetSolvanta_VirtualDoorList(TVirtualDoorList* Value);
  // Value's door DoorIndex, when marked changed, whole into virtual door DoorIndex.
  virtual void SetSolvanta_VirtualDoorList(TVirtualDoorList* Value, int32_t DoorIndex);
  // The default door Value written as the virtual door of its module and input.
  virtual void LoadVirtualDoorDefault(int32_t Value);
  // tmpPanelDoor whole into the virtual door with its module GUID and door input (none:
  // nothing).
  virtual void SetSolvanta_VirtualDoor(TPanelDoor* tmpPanelDoor);
  // A changed Value: every row of the system-options record (the partition, trouble
  // shutdown, timing, ID and password with the panel's own values), then no change marks.
  virtual void SetSolvanta_SystemOptions(TSolvanta_SystemOptions* Value);
  // The special settings are read-only to callers.
  virtual void SetSolvanta_SpecialSettingsList(TSolvanta_SpecialSettingsList* Value) {}
  // The special report-code lists, per list: the getter, the list setter (each changed item
  // of Value through the set one at its position; the marks stay) and the item setter (the
  // set one at the item's place in the panel's list, else its own index).
  TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const override { return FSpecialSystemReportCodeslist; }
  void SetSpecialSystemReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialSystemReportCodes(TSpecialReportCode* Value) override;
  TSpecialReportCodesList* GetSpecialArmingReportCodeslist() const override { return FSpecialArmingReportCodeslist; }
  void SetSpecialArmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialArmingReportCodesItem(TSpecialReportCode* Value) override;
  TSpecialReportCodesList* GetSpecialDisarmingReportCodeslist() const override {
    return FSpecialDisarmingReportCodeslist;
  }
  void SetSpecialDisarmingReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialDisarmingReportCodesItem(TSpecialReportCode* Value) override;
  TSpecialReportCodesList* GetSpecialAlarmReportCodeslist() const override { return FSpecialAlarmReportCodeslist; }
  void SetSpecialAlarmReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetSpecialAlarmReportCodesItem(TSpecialReportCode* Value) override;
  TSpecialReportCodesList* GetTroubleReportCodeslist() const override { return FTroubleReportCodeslist; }
  void SetTroubleReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleReportCodesItem(TSpecialReportCode* Value) override;
  TSpecialReportCodesList* GetTroubleRestoreReportCodeslist() const override { return FTroubleRestoreReportCodeslist; }
  void SetTroubleRestoreReportCodeslist(TSpecialReportCodesList* Value) override;
  void SetTroubleRestoreReportCodesItem(TSpecialReportCode* Value) override;
  TSolvanta_SpecialReportCodesList* GetModuleTroubleReportCodesList() const { return FModuleTroubleReportCodesList.get(); }
  virtual void SetModuleTroubleReportCodesList(TSolvanta_SpecialReportCodesList* Value);
  virtual void SetModuleTroubleReportCodesItem(TSpecialReportCode* Value);
  TSolvanta_SpecialReportCodesList* GetModuleTroubleRestoreReportCodesList() const {
    return FModuleTroubleRestoreReportCodesList.get();
  }
  virtual void SetModuleTroubleRestoreReportCodesList(TSolvanta_SpecialReportCodesList* Value);
  virtual void SetModuleTroubleRestoreReportCodesItem(TSpecialReportCode* Value);
  TSolvanta_SpecialReportCodesList* GetIPTroubleReportCodesList() const { return FIPTroubleReportCodesList.get(); }
  virtual void SetIPTroubleReportCodesList(TSolvanta_SpecialReportCodesList* Value);
  virtual void SetIPTroubleReportCodesItem(TSpecialReportCode* Value);
  TSolvanta_SpecialReportCodesList* GetIPTroubleRestoreReportCodesList() const {
    return FIPTroubleRestoreReportCodesList.get();
  }
  virtual void SetIPTroubleRestoreReportCodesList(TSolvanta_SpecialReportCodesList* Value);
  virtual void SetIPTroubleRestoreReportCodesItem(TSpecialReportCode* Value);
  // By the source list's type: 1 to 6 the six lists of the panel base, 7 to 10 the module and
  // IP trouble lists; any other type nothing.
  void UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList) override;
  // The IP reporting accounts (solvanta_reporting.cpp): a changed account by its number: its
  // used flag; a used one its label, then its number; an unused one the defaults of its
  // number. The list writer: each changed account of Value at a position of the panel's list.
  TCommReportingAccountList* GetSolvanta_IPReportingAccountList() const { return FSolvanta_IPReportingAccountList.get(); }
  virtual void SetSolvanta_IPReportingAccountList(TCommReportingAccountList* Value);
  virtual void SetSolvanta_IPReportingAccount(TCommReportingAccount* Value);
  // The record-bound reporting lists: an item writer hands Value to the panel's item at
  // Value's ItemIndex (its SetRecord), a list writer Value to the list's SetList; nothing
  // without a Value.
  virtual void SetSolvanta_CommIPReceiverList(TSolvanta_IPReceiverList* Value);
  virtual void SetSolvanta_ReportingAccountProfile(TSolvanta_AccountProfile* Value);
  virtual void SetSolvanta_ReportingAccountProfileList(TSolvanta_AccountProfileList* Value);
  virtual void SetSolvanta_ReportingEventGroupProfile(TSolvanta_ReportingEventGroupProfile* Value);
  virtual void SetSolvanta_ReportingEventGroupProfileList(TSolvanta_ReportingEventGroupProfileList* Value);
  virtual void SetSolvanta_ReportingChannel(TSolvanta_ReportingChannel* Value);
  virtual void SetSolvanta_ReportingChannelList(TSolvanta_ReportingChannelList* Value);
  virtual void SetSolvanta_ReportingPath(TSolvanta_ReportingPath* Value);
  virtual void SetSolvanta_ReportingPathList(TSolvanta_ReportingPathList* Value);
  virtual void SetSolvanta_CallDirectionProfile(TSolvanta_CallDirectionProfile* Value);
  virtual void SetSolvanta_CallDirectionProfileList(TSolvanta_CallDirectionProfileList* Value);
  virtual void SetSolvanta_CallDirectionArea(TSolvanta_CallDirectionArea* Value);
  virtual void SetSolvanta_CallDirectionAreaList(TSolvanta_CallDirectionAreaList* Value);
  virtual void SetAreaProfile(TBaseAreaProfile* Value);
  virtual void SetAreaProfileList(TSolvantaAreaProfileList* Value);
  virtual void SetPCRightProfileList(TPCRightProfileList* Value);
  // Only between record-bound pattern lists: Value through the panel's list's SetList.
  void SetRemoteControlPatternList(TRemoteControlPatternList* Value) override;
  // The panel's lists, as the properties give them.
  TSolvanta_ReportingChannelList* GetSolvanta_ReportingChannelList() const { return FSolvanta_ReportingChannelList.get(); }
  TSolvanta_ReportingPathList* GetSolvanta_ReportingPathList() const { return FSolvanta_ReportingPathsList.get(); }
  // A changed entry: a used one its reader serials, an unused one the default reader serials
  // of its number. The default: the entry takes the default record of its number, not used.
  virtual void SetReaderOnACMList(TReaderOnACMList* Value);
  virtual void SetReaderOnACM(TReaderOnACM* Value);
  virtual void GetReaderOnACMDefault(uint32_t ReaderOnACMNo, TReaderOnACM* DefaultReaderOnACM);
  virtual void LoadReaderOnACMDefault(uint32_t ReaderOnACMNo);
  // Macros whole (solvanta_macros.cpp). SetMacroLabel: the macro's label and group 1.
  // SetPanelMacro: a changed macro (any with IsDefault) by its MacroIndex: UID and label.
  // SetPanelMacroList: each changed macro of Value with a UID above 0, at its position in
  // Value. SetPanelMacroDefault: UID 0 and no label, in memory only. GetMacro: the first
  // macro with that UID (0: the first empty one), else null.
  virtual void SetMacroLabel(uint32_t MacroIndex, const std::string& Value);
  virtual void SetPanelMacro(TPanelMacro* Macro, bool IsDefault);
  virtual void SetPanelMacroList(TPanelMacroList* Value);
  virtual void SetPanelMacroDefault(int32_t MacroIndex);
  virtual TPanelMacro* GetMacro(int32_t MacroUID);
  // The programming-list fills (solvanta_list_fills.cpp): the caller's list (or objects)
  // stands in for the panel's own while the panel's fill runs, the record store reading the
  // image DataType names (eeFile and eeKeepFile the file image, eeDevice the device image);
  // InitializeObject first copies the panel's list (object) into it. Nothing unless every
  // argument is given and the panel holds its own. Afterwards, also when the fill raises, the
  // panel's own objects and EEPROM file type are back and the store reads dtFile again. While
  // the device image is read the store takes no write (the label paddings, the zone serial
  // clean-up and the used-flag corrections a fill makes are skipped), and the trouble-restore
  // list is a stand-in too, so neither the store nor the panel's lists change.
  virtual void FillReaderOnACMList(TReaderOnACMList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillAccessDoorProgrammingList(TDoorList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillAccessSchedulesProgrammingList(TSolvantaScheduleList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillHolidayGroupList(TSolvanta_HolidayGroupList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillAccessLevelList(TAccessLevelList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaAreaProfileList(TSolvantaAreaProfileList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvantaCallDirectionProfileList(TSolvanta_CallDirectionProfileList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillAlarmPermissionList(TAlarmPermissionList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaRemoteControlPetternList(TSolvantaRemoteControlPetternList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillUserProgrammingList(TUserlist* aUserList, TUserReportCodeslist* aUserReportCodeList,
      TEEpromFileType DataType, bool InitializeObject);
  virtual void FillArmDisarmReportCodeProgrammingList(TUserReportCodeslist* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillZoneProgrammingList(TZoneList* aZoneList, TZoneReportCodeslist* aZoneReportCodeList,
      TEEpromFileType DataType, bool InitializeObject);
  virtual void FillVirtualInputProgrammingList(TSolvanta_VirtualInputList* aVirtualInputList,
      TSolvanta_VirtualInputReportCodeList* aVirtualInputReportCodeList, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillPGMs(TPGMList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillKeypadNumberingList(TSolvanta_KeypadNumberingList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvantaAreaList(TSolvantaAreaList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaCallDirectionAreaList(TSolvanta_CallDirectionAreaList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillPanelSettingList(TPanelSetting* aPanelSetting, TKRNPanelTiming* aPanelTiming,
      TSolvanta_CommunicationSetting* aCommunicationSetting, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaReportCodeList(TSolvanta_SpecialReportCodesList* aSystemList,
      TSolvanta_SpecialReportCodesList* aArmingList, TSolvanta_SpecialReportCodesList* aDisarmingList,
      TSolvanta_SpecialReportCodesList* aAlarmList, TSolvanta_SpecialReportCodesList* aTroubleList,
      TSolvanta_SpecialReportCodesList* aModuleTroubleList,
      TSolvanta_SpecialReportCodesList* aModuleTroubleRestoreList, TSolvanta_SpecialReportCodesList* aIPTroubleList,
      TSolvanta_SpecialReportCodesList* aIPTroubleRestoreList, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillHardwareInputProgrammingList(THardwareInputList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillAccessVirtualDoorProgrammingList(TVirtualDoorList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillUserAccessCardList(TUserAccessCardList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillUserRemoteControlList(TUserRemoteControlList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaSystemOptions(TSolvanta_SystemOptions* aSystemOptions, TPanelSetting* aPanelSetting,
      TKRNPanelTiming* aPanelTiming, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillPCRightProfileList(TPCRightProfileList* List, TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvantaCommIPReceiverList(TSolvanta_IPReceiverList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvantaIPReportingAccountList(TCommReportingAccountList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvanta_AccountProfileList(TSolvanta_AccountProfileList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvanta_ReportingEventGroupProfileList(TSolvanta_ReportingEventGroupProfileList* List,
      TEEpromFileType DataType, bool InitializeObject);
  virtual void FillSolvanta_ReportingChannelList(TSolvanta_ReportingChannelList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillSolvanta_ReportingPathsList(TSolvanta_ReportingPathList* List, TEEpromFileType DataType,
      bool InitializeObject);
  virtual void FillMacroList(TPanelMacroList* List, TEEpromFileType DataType, bool InitializeObject);
  // The list whose items' Used flags tell which records of RecordType are in use: zones (0),
  // users (3), user groups (4), doors (5), access levels (6), schedules (7), areas (10),
  // readers on access modules (22), area profiles (25); null for any other.
  foundation::THalvionObjectList* GetPanelUsedRecNoList(uint32_t RecordType) override;
  // A bus-module door controller's two doors take the default door programming.
  virtual void SetBXN34ToDefault(TKRN6_BXN34* BXN34Module);
  // The fill's user remote-control step: the list of the pseudo record replaces the panel's.
  virtual void FillUserRemoteControls();
  // The list handlers that filling must not raise (detached first, attached last;
  // solvanta_references.cpp).
  virtual void DetachListHandlers();
  virtual void AttachListHandlers();

  // ---- Handlers of deleted list items that set-up attaches (the others come with
  // AttachListHandlers). A null item does nothing.
  // Every record-based user on the deleted PC right profile falls back to profile 0 and is
  // written (SetUser).
  void OnPCRightProfileDeleted(foundation::THalvionObject* Sender);
  // Every reference to the deleted item (a channel's account profile, a path's event-group
  // profile and channels) takes the list's "None" entry and the referring item is written
  // (solvanta_references.cpp).
  void OnAccountProfileDeleted(foundation::THalvionObject* Sender);
  void OnReportingEventGroupProfileDeleted(foundation::THalvionObject* Sender);
  void OnReportingChannelDeleted(foundation::THalvionObject* Sender);
  // Nothing refers to a path by number.
  void OnReportingPathDeleted(foundation::THalvionObject* Sender) {}

  // ---- Handlers that keep references valid when list items are deleted or added
  // (solvanta_references.cpp). Each rewrites the referring items through their set
  // operations; a null item does nothing.
  void OnScheduleDeleted(foundation::THalvionObject* Sender);
  void OnDoorGroupDeleted(foundation::THalvionObject* Sender);
  void OnUserGroupDeleted(foundation::THalvionObject* Sender);
  void OnAreaDeleted(foundation::THalvionObject* Sender);
  void OnAreaAdded(foundation::THalvionObject* Sender);
  void OnRemotePatternDeleted(foundation::THalvionObject* Sender);
  void OnDoorDeleted(foundation::THalvionObject* Sender);
  void OnDoorAdded(foundation::THalvionObject* Sender);
  void OnAreaProfileDeleted(foundation::THalvionObject* Sender);
  void OnAccessLevelDeleted(foundation::THalvionObject* Sender);
  void OnCallDirectionProfileDeleted(foundation::THalvionObject* Sender);
  void OnCallDirectionAreaDeleted(foundation::THalvionObject* Sender);
  // Channels that send to the deleted receiver take the receiver list's "None" entry, when
  // the list has one.
  void OnIPReceiverDeleted(foundation::THalvionObject* Sender);
  // Nothing refers to an IP reporting account by number.
  void OnIPReportingAccountDeleted(foundation::THalvionObject* Sender) {}

 protected:
  void CreateModelObjects() override;
  void FreeModelObjects() override;

  // The reporting records' helpers (solvanta_phone_numbers.cpp). The items by number, null
  // outside their lists; every item of a list in order.
  TSolvanta_CommPhoneNumber* PhoneNumberItem(uint32_t No) const;
  TCommReportingAccount* ReportingAccountItem(uint32_t No) const;
  void ForEachPhoneNumber(const std::function<void(TSolvanta_CommPhoneNumber&)>& Use) const;
  void ForEachReportingAccount(const std::function<void(TCommReportingAccount&)>& Use) const;
  // A fresh one-byte group written.
  void StoreRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Value);
  // The bits of Mask in byte Offset of the group set (Value) or cleared, the rest kept;
  // false (nothing written) when the group cannot be read.
  bool PatchRecordBits(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, size_t Offset,
                       uint8_t Mask, bool Value);
  // Byte 0 of a group, false when it cannot be read.
  bool RetrieveRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, bool IsDefault, uint8_t& Value);
  // An account number's group 0: written from the text's character pairs (bytes 0 to 3),
  // read as the four hexadecimal digits of bytes 0 and 1.
  void StoreAccountDigits(uint32_t RecordType, uint32_t RecordNo, const std::string& Value);
  bool RetrieveAccountDigits(uint32_t RecordType, uint32_t RecordNo, bool IsDefault, std::string& Value);
  // The IP reporting account n (1 to the list's count), null otherwise.
  TCommReportingAccount* IPReportingAccountItem(uint32_t AccountNo) const;
  // The system-options record's helpers (solvanta_system_options.cpp): a group of record 1
  // at least Length bytes long (nothing when it cannot be read), Bytes patched in at Offset
  // and the group written (nothing when it cannot be read), one byte of a group.
  std::optional<TDynArray> SystemOptionsGroup(uint32_t GroupID, uint32_t Length);
  void PatchSystemOptions(uint32_t GroupID, uint32_t Length, size_t Offset, const TDynArray& Bytes);
  std::optional<uint8_t> SystemOptionsByte(uint32_t GroupID, uint32_t Length, size_t Offset);
  platform::DateTime RetrieveTestReportTimePart(bool Hour);
  TOLAPanelTiming* OLATiming() const;
  TKRNPanelSetting* KRNSetting() const;

  // A keypad entry written whole as its KeypadNumID (see SetSolvanta_KeypadNumbering); an
  // unused one gets the default record of list item DefaultIndex.
  void WriteKeypad(const TSolvanta_KeypadNumbering& Keypad, uint32_t DefaultIndex);

  // A group of a record the store holds, Length bytes; false when the store lacks the record
  // or the group (nothing created).
  bool RetrieveHeldGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length, TDynArray& DA);
  // Group GroupID of the module record of the serial as text; the write of SetModuleLabel.
  std::string ModuleRecordText(const std::string& ModuleSerialNo, uint32_t GroupID);
  void SetModuleRecordText(const std::string& ModuleSerialNo, uint32_t GroupID, const std::string& Value);

  bool FDefaultRecordFound = false;
  // The record access's room for the group it composes (TRecordAccess::Compose, Rewrite).
  TDynArray FRecordBytes;
  // The record access's room for the label text a read gives (TRecordAccess::ReadLabel).
  std::u16string FLabelText;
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
  std::unique_ptr<TSolvanta_EventList> FSolvanta_EventList;
  std::unique_ptr<TSolvantaScheduleList> FScheduleList;
  std::unique_ptr<TSolvanta_HolidayGroupList> FSolvanta_HolidayGroupList;

 private:
  friend class TSolvantaListFill;
};

}  // namespace panel
