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

#include "panel/families/solvanta/record_access.h"
#include "panel/families/solvanta/solvanta_base_panel.h"

namespace panel {

class TSolvanta_SpecialReportCodesList;
class TSolvanta_KeypadNumberingList;
class TSolvanta_CommunicationSetting;
class TSolvanta_VirtualInputList;
class TSolvanta_VirtualInputReportCodeList;
class TSolvanta_SpecialSettingsList;
class TSolvanta_SystemOptions;
class TVirtualDoorList;
class TSolvanta_UtilityKeyList;
class TReaderOnACMList;
class TSolvantaAreaProfileList;
class TPCRightProfileList;
class TSolvanta_CallDirectionProfileList;
class TSolvanta_CallDirectionAreaList;
class TSolvanta_IPReceiverList;
class TSolvanta_IPReceiver;
class TCommReportingAccountList;
class TSolvanta_AccountProfileList;
class TSolvanta_ReportingEventGroupProfileList;
class TSolvanta_ReportingChannelList;
class TSolvanta_ReportingPathList;
class TSolvanta_CommPhoneNumber;
class TUserRemoteControlList;
class TPanelMacroList;
class TSolvantaScheduleList;
class TSolvanta_HolidayGroupList;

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
  // The system master's default login name and password: groups 7 and 8 of the default
  // record of user 1 as texts; both empty when neither the default nor the store has them.
  void GetSystemOwnerDefaultLogin(std::string& DefaultLogin, std::string& DefaultPsw);

  // ---- The panel's own operations, by block; those without a body here come with the units
  // of their lists and do nothing until then.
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
  // Block 2: communication and phone numbers.
  virtual void FillIPReportingAccounts() {}
  // Block 3: zones (the fill is THalvion_Panel::FillZoneProgrammingGroup).
  virtual void CleanUpZoneSerialNos() {}
  // Block 4: virtual inputs and their report codes.
  virtual void FillVirtualInputGroup() {}
  // Block 7: doors.
  virtual void FillDoorList() {}
  // Block 8: virtual doors.
  virtual void FillVirtualDoorList() {}
  // Block 9: schedules and holiday groups.
  virtual void FillScheduleList() {}
  virtual void FillHolidayGroupList() {}
  // Block 10: macros, keypad numbering, readers, user remote controls.
  virtual void FillMacros() {}
  virtual void FillKeypadNumbering() {}
  virtual void FillReadersOnACM() {}
  // The list of the pseudo record replaces the panel's user remote controls.
  virtual void FillUserRemoteControls();
  // Block 11: the list handlers that filling must not raise (detached first, attached last).
  virtual void DetachListHandlers() {}
  virtual void AttachListHandlers() {}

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
