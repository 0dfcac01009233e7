// THalvion_Panel, the object model of one programmed alarm panel, from which every panel
// family derives: the storage all families share (EEPROM images, the record-based data
// stream, the base lists), the panel's identity, the events through which it asks its
// owner for help, the record helpers, and the virtual operations the families override.
//
// Making and freeing. The panel runs family hooks while it is made (CreateModelObjects)
// and freed (FreeModelObjects), which a C++ constructor or destructor cannot dispatch to
// the family. Panels are therefore made only through CreatePanelObject, which constructs
// the object whole and then runs CreateModelObjects, and freed only through TPanelDeleter,
// which raises OnBeforeDestroyPanel, frees the base lists in their order and then runs
// FreeModelObjects before the C++ destructor. A family that needs its own lists while
// CreateModelObjects runs creates them in its constructor (the auto-detect panel does).
//
// Modules. A module belongs to ModuleList; zones, doors and key switches only refer to it.
// Before DeleteModule frees a module it clears ZoneModule on the zones of the base zone
// list and raises the module-release notice, with which a family registers each list that
// holds modules (AddModuleReleaseHandler; the doors' TDoorList::ReleaseModule).
//
// Main thread only; CS is for callers that serialise access to one panel, no operation
// here takes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <string>
#include <vector>

#include "foundation/integer_list.h"
#include "foundation/keypad_charsets.h"
#include "netmsg/object_model/halvion_object.h"
#include "netmsg/stream_errors.h"
#include "panel/data_stream_manager.h"
#include "panel/ds_memory_stream.h"
#include "panel/eeprom_map.h"
#include "panel/module_info.h"
#include "panel/options/option_types.h"
#include "panel/panel_charset.h"
#include "panel/transfer_groups.h"

namespace panel {

class TUserlist;
class TPanelUser;
class TZoneList;
class TPanelZone;
class TPartitionList;
class TBasePanelPartition;
class TAlarmPermissionList;
class TPanelAlarmPermission;
class TReportingFormatList;
class TModuleList;
class TPanelModule;
class THardwareInputList;
class THardwareInput;
class TPGMList;
class TPanel_PGM;
class TPanelInputList;
class TPanelInstaller;
class TPanelSetting;
class TSpecialReportCodesList;
class TSpecialReportCode;
class TUserReportCodeslist;
class TZoneReportCodeslist;

// Raised by family code for invalid serial numbers.
class EPanelError : public netmsg::ERangeError {
 public:
  using netmsg::ERangeError::ERangeError;
};

enum TRFType : uint8_t { rf_Zone, rf_PGM, rf_Repeater, rf_Keypad, rf_Siren };

class THalvion_Panel;

using TPanelNotifyEvent = std::function<void(THalvion_Panel* Sender)>;
using TOnGetNeededModule = std::function<void(THalvion_Panel* Sender, const std::string& SerialNo,
                                              TPanelModule*& PanelModule, uint32_t ModuleVersion,
                                              uint32_t ModuleRevision)>;
using TOnNotifyHalvionObject =
    std::function<void(THalvion_Panel* Sender, foundation::THalvionObject* HalvionObject)>;
using TOnGetGUIDFromSN =
    std::function<void(THalvion_Panel* Sender, const std::string& SerialNo, platform::Guid& GUID)>;
using TOnGetUserLoginPsw =
    std::function<void(THalvion_Panel* Sender, std::u16string& UserLogin, std::u16string& UserPsw)>;
using TOnUpdateSignalStrength = std::function<void(THalvion_Panel* Sender, TRFType RFType)>;
using TOnGetModuleInfo = std::function<void(THalvion_Panel* Sender, const std::string& ModuleSerialNo,
                                            const platform::Guid& ModuleGUID, TModuleInfo*& ModuleInfo)>;
using TOnModuleSerialEvent =
    std::function<void(THalvion_Panel* Sender, const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID)>;
using TOnPanelNumberEvent = std::function<void(THalvion_Panel* Sender, int32_t Number)>;
using TOnSetPanelTimeZone = std::function<void(float Latitude, float Longitude)>;
using TOnGetPanelTimeZone = std::function<void(float& Latitude, float& Longitude)>;
// The module-release notice: Module is about to be freed.
using TModuleReleaseHandler = std::function<void(const TPanelModule* Module)>;

class THalvion_Panel : public foundation::THalvionObject, public IPanelCharset {
  NX_CLASS(THalvion_Panel, foundation::THalvionObject)

 public:
  // Use CreatePanelObject: the constructor alone does not run CreateModelObjects.
  THalvion_Panel();
  ~THalvion_Panel() override;
  THalvion_Panel(const THalvion_Panel&) = delete;
  THalvion_Panel& operator=(const THalvion_Panel&) = delete;

  // Runs CreateModelObjects, then AfterCreateModelObjects; called once by CreatePanelObject.
  void RunCreationHooks() {
    CreateModelObjects();
    AfterCreateModelObjects();
  }
  // Destruction steps before the C++ destructor: OnBeforeDestroyPanel, the base lists in
  // their order, then FreeModelObjects. Called once by TPanelDeleter; later calls do nothing.
  void DestroyPanel();

  std::mutex& CS() { return *FCS; }

  // ---- Identity (Version, Revision, Build and PanelSerialNo are published).
  uint32_t Version() const { return FVersion; }
  uint32_t Revision() const { return FRevision; }
  uint32_t Build() const { return FBuild; }
  const std::string& PanelSerialNo() const { return FPanelSerialNo; }
  const platform::Guid& PanelGUID() const { return FPanelGUID; }
  void SetPanelGUID(const platform::Guid& Value);
  uint32_t ProductID() const { return GetProductID(); }
  const std::string& ProductName() const { return GetProductName(); }
  uint32_t BlockCounterSize() const { return GetBlockCounterSize(); }
  TUserCodeLength UserCodeLength() const { return FUserCodeLength; }
  int32_t ConnectionStatus() const { return FConnectionStatus; }
  uint32_t MaxModuleCount = 0;
  uint16_t PanelCompatibilityID = 0;
  uint16_t PanelRadicalCompatibilityID = 0;
  uint32_t NbPanelInput() const { return FNbPanelInput; }
  uint8_t LanguageID() const { return FLanguageID; }
  const foundation::TCharsetMap& CharsetMap() const override { return FCharsetMap; }
  uint16_t CodePage() const override { return FCodePage; }

  // ---- Counts: the item count of the base list, 0 when it does not exist.
  int32_t ZoneCount() const;
  int32_t PartitionCount() const;
  int32_t PGMCount() const;
  int32_t UserCount() const;
  int32_t ModuleCount() const;
  int32_t HDInputCount() const;
  int32_t SpecialReportCodeCount() const;

  // ---- Plain field properties.
  TModuleList* ModuleList() const { return FModuleList.get(); }
  TReportingFormatList* ReportingFormatList() const { return FReportingFormatList.get(); }
  TPanelInputList* PanelInputList() const { return FPanelInputList.get(); }
  TPanelGroupAddressList* TransferGroupAddressList() const { return FTransferGroupAddressList.get(); }
  TEEpromManager* EEpromManager() const { return FEEpromManager.get(); }
  TDataStreamManager* DSMan() const { return FDSMan.get(); }
  TPanelInstaller* PanelInstaller() const { return FPanelInstaller.get(); }

  // ---- Events (empty: not assigned).
  TOnGetNeededModule OnGetNeededModule;
  TOnNotifyHalvionObject OnAddHalvionObject;
  TOnNotifyHalvionObject OnUpdateHalvionObject;
  TOnNotifyHalvionObject OnDeleteHalvionObject;
  TPanelNotifyEvent OnUpdateModuleInputs;
  TPanelNotifyEvent OnBeforeDestroyPanel;
  TOnGetGUIDFromSN OnGetGUIDFromSN;
  TOnGetUserLoginPsw OnGetUserLoginPsw;
  TPanelNotifyEvent OnBeforeFillPanel;
  TOnNotifyHalvionObject OnListItemDeleted;
  TPanelNotifyEvent OnUpdateZoneList;
  TPanelNotifyEvent OnUpdatePGMList;
  TPanelNotifyEvent OnUpdateDoorBellList;
  TPanelNotifyEvent OnUpdateFileEepromProgramming;
  TOnUpdateSignalStrength OnUpdateSignalStrength;
  TOnGetModuleInfo OnGetModuleInfo;
  TOnModuleSerialEvent OnAddNewModule;
  TOnModuleSerialEvent OnDeleteModuleInfo;
  TOnPanelNumberEvent OnDeleteStandAlonePGM;
  TOnPanelNumberEvent OnDeleteOnBoardPGM;
  TOnPanelNumberEvent OnDeleteOnBoardInput;
  TOnSetPanelTimeZone OnSetPanelTimeZone;
  TOnGetPanelTimeZone OnGetPanelTimeZone;
  TPanelNotifyEvent OnUpdateModuleZoneSerialNo;
  TPanelNotifyEvent OnUpdateDefaultLabels;
  TPanelNotifyEvent OnUpdateModuleInfo;

  // The module-release notice (see the head of this file).
  void AddModuleReleaseHandler(TModuleReleaseHandler Handler) { FModuleReleaseHandlers.push_back(std::move(Handler)); }

  // ---- Operations with a body here.
  // The first module whose SerialNo is exactly the text (case counts); otherwise the
  // module OnGetNeededModule gives (version and revision 0), else null.
  void GetModule(const std::string& ModuleSerialNo, TPanelModule*& Module);
  TPanelModule* GetModule(const std::string& ModuleSerialNo) const;
  TPanelModule* GetModule(uint32_t ModuleNumber) const;
  void GetGUIDFromSN(const std::string& SerialNo, platform::Guid& GUID);
  // True when the group comes from the current image (dtFile, fill byte 0) or else from
  // the default image; false on any exception.
  bool RetrieveRecordFoundInDatabase(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                     TDynArray& DA);
  // The same; FromDefalut becomes true only when the group came from the default image.
  bool RetrieveRecordFoundInDatabase(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                     TDynArray& DA, bool& FromDefalut);
  // A list or object through one group of a record: false when the manager fails; errors
  // of the stream reader pass to the caller.
  template <class List>
  bool LoadListFromRecord(uint32_t RecordType, uint32_t RecordNo, List& HalvionObjectList, uint32_t GroupID) {
    return LoadFromRecord(RecordType, RecordNo, GroupID,
                          [&](foundation::TStream& s) { HalvionObjectList.LoadFromStream(s); });
  }
  template <class List>
  bool SaveListToRecord(uint32_t RecordType, uint32_t RecordNo, const List& HalvionObjectList, uint32_t GroupID) {
    return SaveToRecord(RecordType, RecordNo, GroupID,
                        [&](foundation::TStream& s) { HalvionObjectList.SaveToStream(s); });
  }
  bool LoadObjectFromRecord(uint32_t RecordType, uint32_t RecordNo, foundation::THalvionObject& HalvionObject,
                            uint32_t GroupID);
  bool SaveObjectToRecord(uint32_t RecordType, uint32_t RecordNo, const foundation::THalvionObject& HalvionObject,
                          uint32_t GroupID);
  // Copies each given stream from its start into the image from offset 0 (file image for
  // PanelDataOnLine, device image for PanelDataOffLine); a stream larger than EEpromSize
  // raises ERangeError and leaves the image as it was. Always false.
  bool LoadEEpromImages(const TDSMemoryStream* PanelDataOnLine, const TDSMemoryStream* PanelDataOffLine);

  // ======== Virtual operations, protected hooks first (see the families for overrides).
 protected:
  virtual void CreateModelObjects() {}
  // The making steps that need the model objects of every class in the chain: runs after
  // CreateModelObjects. An override calls its parent's first.
  virtual void AfterCreateModelObjects() {}
  virtual void FreeModelObjects() {}
 public:
  virtual void SyncObjectList(foundation::THalvionObjectList* Source, foundation::THalvionObjectList* Target);
 protected:
  virtual void SetZoneAlarmReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetZoneTamperReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetInputSpeed(int32_t Index, uint8_t Value) {}
  virtual void FillHardwareInputGroup() {}
  virtual void FillInputSpeeds() {}
  virtual uint8_t GetReportingFormat(int32_t Index) { return 0; }
  virtual uint32_t GetReportingFormatID(uint8_t Format) { return 0; }
  virtual void SetSpecialSystemReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetSpecialArmingReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetSpecialDisarmingReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetSpecialAlarmReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetTroubleReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetCommunicationReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetCommunicationRestoreReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetPGMDelay(int32_t Index, uint8_t Value) {}
  virtual void SetInstallerLock(uint8_t Value) {}
  virtual void SetInstallerCode(const std::string& Code) {}
 public:
  virtual void SetPanelInstaller(TPanelInstaller* Value) {}
  virtual void SetPanelSetting(TPanelSetting* Value) {}
  virtual TPanelSetting* GetPanelSetting() const { return nullptr; }
 protected:
  virtual void SetUserCode(int32_t Index, const std::string& Code) {}
  virtual void SetUserArmingReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetUserDisarmingReportCode(int32_t Index, const std::string& Code) {}
  virtual void SetPartitionExitDelay(int32_t Index, uint32_t Value) {}
  virtual void SetPartitionBellCutOffTime(int32_t Index, uint32_t Value) {}
  virtual void SetPCPhoneNumber(const std::string& Number) {}
  virtual void SetTLMFailTimer(uint8_t Value) {}
 public:
  virtual void SetVersion(uint32_t Value) { FVersion = Value; }
  virtual void SetRevision(uint32_t Value) { FRevision = Value; }
  virtual void SetBuild(uint32_t Value) { FBuild = Value; }
  // A different serial is stored, then UpdateZoneSerialNo(PanelGUID, serial) runs.
  virtual void SetPanelSerialNo(const std::string& Value);
  // Also into the data stream manager's ProductId.
  virtual void SetProductID(uint32_t Value);
  virtual void SetProductName(const std::string& Value) { FProductName = Value; }
  virtual void SetBlockCounterSize(uint32_t Value) { FBlockCounterSize = Value; }
  // A different value is stored, then ConnectionStatusChanged runs.
  virtual void SetConnectionStatus(int32_t Value);
  virtual uint32_t GetProductID() const { return FProductID; }
  virtual const std::string& GetProductName() const { return FProductName; }
  virtual uint32_t GetBlockCounterSize() const { return FBlockCounterSize; }
  virtual void SetUserCodeLength(TUserCodeLength Value);
 protected:
  virtual void FillZoneProgrammingGroup() {}
  virtual void FillZoneLabels() {}
  virtual void FillZoneSerialNos() {}
  virtual void FillZoneDefinitions() {}
  virtual void FillZoneAssignments() {}
  virtual void FillZoneOptions() {}
  virtual void FillZoneAlarmTypes() {}
  virtual void FillZoneReportCodes() {}
  virtual void FillZoneAlarmReportCodes() {}
  virtual void FillZoneAlarmRestoreReportCodes() {}
  virtual void FillZoneTamperReportCodes() {}
  virtual void FillZoneTamperRestoreReportCodes() {}
  virtual void FillSpecialReportCodes() {}
  virtual void FillSpecialSystemReportCodes() {}
  virtual void FillSpecialArmingReportCodes() {}
  virtual void FillSpecialDisarmingReportCodes() {}
  virtual void FillSpecialAlarmReportCodes() {}
  virtual void FillTroubleReportCodes() {}
  virtual void FillTroubleRestoreReportCodes() {}
  virtual void FillCommunicationReportCodes() {}
  virtual void FillCommunicationRestoreReportCodes() {}
  virtual void FillAlarmPermissionList() {}
  virtual void FillUserGroup() {}
  virtual void FillUserLabels() {}
  virtual void FillUserCodes() {}
  virtual void FillUserOptions() {}
  virtual void UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) {}
 public:
  // Users of another class than the permission's family are passed over.
  virtual void UpdateUsersOfPermission(TPanelAlarmPermission* Permission);
  virtual int32_t CountUsersWithPermission(const platform::Guid& PermissionGUID) { return 0; }
 protected:
  virtual void AssignUserAlarmPermission(TPanelAlarmPermission* UserPermission) {}
  virtual bool SameAlarmPermissionOptions(const TPanelAlarmPermission* A, const TPanelAlarmPermission* B) {
    return false;
  }
  virtual void CopyAlarmPermissionOptions(TPanelAlarmPermission* Target, const TPanelAlarmPermission* Source) {}
  virtual void AddAlarmPermissionFromUser(TPanelAlarmPermission* UserPermission) {}
  virtual void SaveExtraUserData(uint32_t UserNo, TPanelUser* User) {}
  virtual void LoadExtraUserData() {}
  virtual void FillPartitionTimings() {}
  virtual void FillPartitionOptions() {}
  virtual void FillPGMGroup() {}
  virtual void FillPGMActivationEvents() {}
  virtual void FillPGMDeactivationEvents() {}
  virtual void FillPGMDelays() {}
  virtual void FillSystemGroup() {}
  virtual void FillPanelSetting() {}
  virtual void FillPanelTiming() {}
  virtual void FillReportingAccounts() {}
  virtual void FillInstallerLock() {}
  virtual void FillUserReportCodes() {}
  virtual void FillUserArmingReportCodes() {}
  virtual void FillUserDisarmingReportCodes() {}
  virtual void FillPartitionGroup() {}
  virtual void FillPartitionLabels() {}
  virtual void FillPartitionAutoArmTimes() {}
  virtual void FillFamilyGroups() {}
 public:
  virtual void FillGroupAddressList() {}

  // ======== Public operations.
  virtual void SetPanelID(const std::string& Value) {}
  virtual void SetPCPassword(const std::string& Value) {}
  virtual void SetUserList(TUserlist* Value) {}
  virtual void SetUser(TPanelUser* tmpUser, bool IsDefault) {}
  virtual TUserlist* GetUserList() const { return nullptr; }
  virtual void SetZoneList(TZoneList* Value) {}
  virtual void SetZone(TPanelZone* tmpZone, bool IsDefault) {}
  virtual TZoneList* GetZoneList() const { return nullptr; }
  virtual void SetPartitionList(TPartitionList* Value) {}
  virtual void SetPartition(TBasePanelPartition* tmpPartition, bool IsDefault) {}
  virtual TPartitionList* GetPartitionList() const { return nullptr; }
  virtual void SetAlarmPermissionList(TAlarmPermissionList* Value) {}
  virtual void SetAlarmPermission(TPanelAlarmPermission* Value) {}
  virtual TAlarmPermissionList* GetAlarmPermissionList() const { return nullptr; }
  virtual void SetModuleList(TModuleList* Value) {}
  virtual void SetModule(TPanelModule* tmpPanelModule) {}
  virtual TModuleList* GetModuleList() const { return nullptr; }
  virtual int32_t GetAvailableModuleCount(uint16_t ModuleID) { return -1; }
  virtual int32_t GetMaxBusModuleCount(uint16_t ModuleID) { return -1; }
  virtual void SetHardwareInputList(THardwareInputList* Value) {}
  virtual void SetHardwareInput(THardwareInput* Value) {}
  virtual THardwareInputList* GetHardwareInputList() const { return nullptr; }
  virtual void SetPGMList(TPGMList* Value) {}
  virtual void SetPGM(TPanel_PGM* tmpPgm, bool IsDefault) {}
  virtual TPGMList* GetPGMList() const { return nullptr; }
  virtual void SetSpecialSystemReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetSpecialSystemReportCodes(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const { return nullptr; }
  virtual void SetSpecialArmingReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetSpecialArmingReportCodesItem(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetSpecialArmingReportCodeslist() const { return nullptr; }
  virtual void SetSpecialDisarmingReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetSpecialDisarmingReportCodesItem(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetSpecialDisarmingReportCodeslist() const { return nullptr; }
  virtual TSpecialReportCodesList* GetIPReportCodesList() const { return nullptr; }
  virtual TSpecialReportCodesList* GetIPRestoreReportCodesList() const { return nullptr; }
  virtual void SetIPReportCodesList(TSpecialReportCodesList* Value) {}
  virtual void SetIPRestoreReportCodesList(TSpecialReportCodesList* Value) {}
  virtual void SetSpecialAlarmReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetSpecialAlarmReportCodesItem(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetSpecialAlarmReportCodeslist() const { return nullptr; }
  virtual void SetTroubleReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetTroubleReportCodesItem(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetTroubleReportCodeslist() const { return nullptr; }
  virtual void SetTroubleRestoreReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual TSpecialReportCodesList* GetTroubleRestoreReportCodeslist() const { return nullptr; }
  virtual void SetTroubleRestoreReportCodesItem(TSpecialReportCode* Value) {}
  virtual void SetCommunicationReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual void SetCommunicationReportCodesItem(TSpecialReportCode* Value) {}
  virtual TSpecialReportCodesList* GetCommunicationReportCodeslist() const { return nullptr; }
  virtual void SetCommunicationRestoreReportCodeslist(TSpecialReportCodesList* Value) {}
  virtual TSpecialReportCodesList* GetCommunicationRestoreReportCodeslist() const { return nullptr; }
  virtual void SetCommunicationRestoreReportCodesItem(TSpecialReportCode* Value) {}
  virtual void AddModuleInputs(TModuleInfo* ModuleInfo) {}
  // Rebuilds the panel input list from a description of the panel's own inputs (maximum
  // NbPanelInput, minimum half of it), then raises OnUpdateModuleInputs.
  virtual void UpdateModuleInputs();
  // The panel takes ownership and frees the object it held (never the same object twice).
  virtual void SetEEpromManager(std::unique_ptr<TEEpromManager> Value);
  virtual void SetDSMan(std::unique_ptr<TDataStreamManager> Value);
  virtual void AddModule(std::unique_ptr<TPanelModule> Module);
  // Clears the references to the module (base zones, the module-release notice), then
  // frees it; nothing for a module not in the list.
  virtual void DeleteModule(TPanelModule* Module);
  virtual void UnlinkModule(const std::string& SerialNo) {}
  virtual void RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {}
  virtual std::string GetModuleName(const std::string& SN, uint32_t Version, uint32_t Revision) { return {}; }
  virtual void UpdatePanelModule(TPanelModule* Sender) {}
  virtual void FillPanelModule(TPanelModule* Sender) {}
  // RetrieveRecordGroup with the panel's DSMan (false on any exception).
  virtual bool RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                              TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue);
  virtual void FillThePanel() {}
  virtual void ReloadEEpromFile() {}
  // Stores the language, then loads the LCD map and code page of the charset.
  virtual void UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID);
  virtual void SetZoneLabel(int32_t ZoneNo, const std::string& Value) {}
  virtual void SetUserLabel(int32_t UserNo, const std::string& Value) {}
  virtual void SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {}
  virtual void SetPGMLabel(int32_t PGMID, const std::string& Value) {}
  virtual void UpdateUserAccess() {}
  virtual void UpdateTimeZone() {}
  virtual bool UpdateZoneSerialNo(const platform::Guid& GUID, const std::string& SerialNo) { return false; }
  virtual bool ReplaceZoneModule(const platform::Guid& OldGUID, const platform::Guid& NewGUID,
                                 const std::string& NewSerialNo) {
    return false;
  }
  virtual void UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {}
  virtual bool IsOnBoardPGM(TPanel_PGM* PGM) { return false; }
  virtual bool ShowPGM(TPanel_PGM* PGM) { return false; }
  virtual bool IsStandAlonePGM(TPanel_PGM* PGM) { return false; }
  virtual bool IsOnBoardInput(int32_t InputNo) { return false; }
  virtual bool CanDeletePartition(TBasePanelPartition* Partition) { return true; }
  // Hands the list to the setter of its kind (SpecialReportCodeType); other kinds are ignored.
  virtual void UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList);
  virtual void UpdateUserReportingCodeList(TUserReportCodeslist* SourceList) {}
  virtual void UpdateZoneReportingCodeList(TZoneReportCodeslist* SourceList) {}
  virtual foundation::THalvionObjectList* GetPanelUsedRecNoList(uint32_t RecordType) { return nullptr; }
  virtual bool PanelSupportsDoorbells() { return false; }
  virtual void ConnectionStatusChanged() {}
  virtual bool AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                uint16_t ProductID) {
    return false;
  }
  virtual std::string GetSerialNoFromGroupId(uint32_t EventId, uint32_t GroupID, uint32_t SubGroupId) { return {}; }

 protected:
  // For the families: the number of the panel's own inputs.
  void SetNbPanelInput(uint32_t Value) { FNbPanelInput = Value; }
  // For the families that keep their language state themselves: the language alone, the
  // code page alone, and the LCD map and code page of a charset for the panel's product and
  // a language (nothing stored besides them; both unchanged without the map file).
  void StoreLanguageID(uint8_t Value) { FLanguageID = Value; }
  void SetCodePage(uint16_t Value) { FCodePage = Value; }
  void LoadPanelCharsetMap(uint8_t LCDCharset, uint8_t LanguageID);

  // The owned base lists, reached directly by the family code (null after DestroyPanel).
  std::unique_ptr<TUserlist> FUserList;
  std::unique_ptr<TZoneList> FZoneList;
  std::unique_ptr<TPartitionList> FPartitionList;
  std::unique_ptr<TAlarmPermissionList> FAlarmPermissionList;
  std::unique_ptr<THardwareInputList> FHardwareInputList;
  std::unique_ptr<TPGMList> FPGMList;
  // Created and freed by the families.
  TSpecialReportCodesList* FSpecialSystemReportCodeslist = nullptr;
  TSpecialReportCodesList* FSpecialArmingReportCodeslist = nullptr;
  TSpecialReportCodesList* FSpecialDisarmingReportCodeslist = nullptr;
  TSpecialReportCodesList* FSpecialAlarmReportCodeslist = nullptr;
  TSpecialReportCodesList* FTroubleReportCodeslist = nullptr;
  TSpecialReportCodesList* FTroubleRestoreReportCodeslist = nullptr;
  TSpecialReportCodesList* FCommunicationReportCodeslist = nullptr;
  TSpecialReportCodesList* FCommunicationRestoreReportCodeslist = nullptr;
  TSpecialReportCodesList* FIPReportCodesList = nullptr;
  TSpecialReportCodesList* FIPRestoreReportCodesList = nullptr;

 private:
  bool LoadFromRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                      const std::function<void(foundation::TStream&)>& Load);
  bool SaveToRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                    const std::function<void(foundation::TStream&)>& Save);

  std::unique_ptr<std::mutex> FCS;
  std::unique_ptr<TEEpromManager> FEEpromManager;
  std::unique_ptr<TDataStreamManager> FDSMan;
  std::unique_ptr<TPanelInstaller> FPanelInstaller;
  std::unique_ptr<TReportingFormatList> FReportingFormatList;
  std::unique_ptr<TModuleList> FModuleList;
  std::unique_ptr<TPanelInputList> FPanelInputList;
  std::unique_ptr<TPanelGroupAddressList> FTransferGroupAddressList;
  std::vector<TModuleReleaseHandler> FModuleReleaseHandlers;

  uint32_t FVersion = 0;
  uint32_t FRevision = 0;
  uint32_t FBuild = 0;
  std::string FPanelSerialNo;
  platform::Guid FPanelGUID{};
  uint32_t FProductID = 0;
  std::string FProductName;
  uint32_t FBlockCounterSize = 0;
  TUserCodeLength FUserCodeLength = ucl4Digits;
  int32_t FConnectionStatus = 0;
  uint32_t FNbPanelInput = 0;
  uint8_t FLanguageID = 0;
  uint16_t FCodePage = 1252;
  foundation::TCharsetMap FCharsetMap{};
  bool FDestroyed = false;
};

// Frees a panel the way it must be freed (see the head of this file).
struct TPanelDeleter {
  void operator()(THalvion_Panel* Panel) const {
    if (!Panel) return;
    Panel->DestroyPanel();
    delete Panel;
  }
};

template <class T>
using TPanelPtr = std::unique_ptr<T, TPanelDeleter>;

// Makes a panel of class T whole: construct, then CreateModelObjects.
template <class T, class... Args>
TPanelPtr<T> CreatePanelObject(Args&&... args) {
  static_assert(std::is_base_of_v<THalvion_Panel, T>, "a panel class");
  TPanelPtr<T> panel(new T(std::forward<Args>(args)...));
  panel->RunCreationHooks();
  return panel;
}

}  // namespace panel
