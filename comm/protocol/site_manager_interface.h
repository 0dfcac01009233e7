// The process-wide site manager as the communication engine sees it: the members the family
// site managers, the protocols and the site routines call or point the panel's events at.
// Every member has a neutral default (nothing done, nothing found, not exiting), so a site
// manager overrides only what it serves; the events are raised only when assigned.
//
// The program's site manager registers itself (RegisterSiteManager) and unregisters before it
// goes; GetSiteManager answers the one registered, or a neutral stand-in made on first use
// while none is. Main thread only, like the protocols that call it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/events/panel_event_record.h"
#include "foundation/helpers.h"
#include "foundation/streams.h"
#include "panel/changed_records/changed_records.h"
#include "panel/data_stream_manager.h"
#include "panel/items/status_sets.h"
#include "panel/panel_base.h"
#include "panel/panel_types.h"

namespace panel {
class TSRecordTypeList;
}

namespace monitoring {
class TModuleStatus;
class TModuleStatusList;
class TMAUXStatus;
class TMGlobalSystemStatus;
class TMPGMStatus;
class TMOutputStatus;
class TMMacroStatus;
}

namespace comm {

class TAccount;
class TPanelInfo;
class TSite;

class IEngineSiteManager {
 public:
  virtual ~IEngineSiteManager() = default;

  // While set, the trouble forwarders call nothing.
  virtual bool Exiting() const { return false; }
  // The panel catalogue entry chosen for the panel information's product, version and
  // revision, or null.
  virtual panel::TPanelInfos* FindDefaultPanelInfos(TPanelInfo* PanelInfo) { return nullptr; }
  // The site manager's module catalogue.
  virtual panel::TModuleDefaultList& ModuleDefaultList() { return FModuleDefaultList; }
  // Closes the link of the site whose panel this is.
  virtual void NXDestroyComLink(panel::THalvion_Panel* Panel) {}
  // One stored record type of the account into MS (the record-type stream form); false when
  // the store has none.
  virtual bool GetRecordTypeStream(TPanelInfo* PanelInfo, uint32_t RecordType, panel::TDSMemoryStream& MS) {
    return false;
  }
  // Fills the panel information's ModuleSupportedList.
  virtual void GetSupportedModules(TPanelInfo* PanelInfo) {}

  // ---- What a panel's data-stream manager is pointed at (AfterCreation).
  virtual void OnGetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                                  bool& aResult) {}
  virtual void OnSetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                                  bool& aResult) {}
  virtual void OnGetDSMRecordDefault(void* Sender, panel::TDSMemoryStream& MS, bool& aResult) {}
  virtual void OnLoadDSMRecordType(void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult) {}
  virtual void OnDSMDataDifferent(void* Sender) {}

  // ---- What a panel object's events are pointed at (AfterCreation).
  virtual void OnBeforeFillPanel(panel::THalvion_Panel* Sender) {}
  virtual void OnGetNeededModule(panel::THalvion_Panel* Sender, const std::string& SerialNo,
                                 panel::TPanelModule*& PanelModule, uint32_t ModuleVersion, uint32_t ModuleRevision) {}
  virtual void OnAddHalvionObject(panel::THalvion_Panel* Sender, foundation::THalvionObject* HalvionObject) {}
  virtual void OnUpdateHalvionObject(panel::THalvion_Panel* Sender, foundation::THalvionObject* HalvionObject) {}
  virtual void OnDeleteHalvionObject(panel::THalvion_Panel* Sender, foundation::THalvionObject* HalvionObject) {}
  virtual void OnUpdateModuleInputs(panel::THalvion_Panel* Sender) {}
  virtual void OnGetUserLoginPsw(panel::THalvion_Panel* Sender, std::u16string& UserLogin, std::u16string& UserPsw) {}
  virtual void SetPanelTimeZone(float Latitude, float Longitude) {}
  virtual void GetPanelTimeZone(float& Latitude, float& Longitude) {}
  virtual void DoGetGUIDFromSN(panel::THalvion_Panel* Sender, const std::string& SerialNo, platform::Guid& GUID) {}
  virtual void DoGetModuleInfo(panel::THalvion_Panel* Sender, const std::string& ModuleSerialNo,
                               const platform::Guid& ModuleGUID, panel::TModuleInfo*& ModuleInfo) {}
  virtual void DoUpdateModuleInfo(panel::THalvion_Panel* Sender) {}

  // ---- What the record-based protocols call while they connect, dispatch and disconnect.
  // Stores the account's status (2 connected), raises the status events and continues a
  // running batch or scheduled operation.
  virtual void DoAccountStatusChanged(void* Sender, TAccount* Account, int32_t NewStatus, bool ForceRefresh) {}
  // Stores the account; false when the store refused it.
  virtual bool SaveAccount(TAccount* Account) { return true; }
  virtual void AccountChanged(TAccount* Account) {}
  // 0 when the account's connection parameters were saved.
  virtual int32_t DBSavePanelConnectionParams(TPanelInfo* PanelInfo) { return -1; }
  // Hands the panel's compatibility ids to the site's status decoder.
  virtual void OnUpdateCompatibilityID(TSite* Site, uint16_t PanelCompatibilityID,
                                       uint16_t PanelRadicalCompatibilityID) {}
  // The recover-programming simulation: while on, the next identification sees the stored
  // panel with a fixed serial number, and switches it off.
  virtual bool IsRecoverSimulationOn() const { return false; }
  virtual void SwitchRecoverSimulationOff() {}
  // The progress of a job (IDStatus: what happened) for the progress events.
  virtual void UpdateComProgress(TSite* Site, uint32_t JobID, foundation::TStream* MS, int32_t IDStatus) {}
  // The panel object refilled from its image, then OnPanelUpdate.
  virtual void FillPanelProgramming(TPanelInfo* PanelInfo) {}
  // Tells the site's link that the job has no more messages; -1 without a site.
  virtual int32_t NXEndOfJob(TPanelInfo* PanelInfo, uint32_t JobID) { return -1; }
  // A site under a batch or scheduled operation is disconnecting.
  virtual void NXHandleAutomaticOperationDisconnection(TSite* Site) {}
  // The job of an automatic operation has ended; the next task starts.
  virtual void NXHandleAutomaticOperationJobFinished(TSite* Site, int32_t NewStatus, int32_t OutCount,
                                                     int32_t InCount, int32_t ResCode) {}
  // The site manager's events about a connection, raised by the record-based protocols (the
  // program's site manager raises its own events of these names).
  // The identified panel against the stored one (the firmware's version and revision where the
  // identification gives them, else 0 and 0); the site manager may refuse (CanConnect false).
  virtual void RaisePanelDetected(const std::string& FileSerialNo, const std::string& DeviceSerialNo,
                                  uint32_t FileProductID, uint32_t DeviceProductID, bool& CanConnect,
                                  uint32_t Version, uint32_t Revision) {}
  virtual void RaiseSetPanelInfo(TAccount* Account, TPanelInfo* PanelInfo) {}
  virtual void RaisePanelSerialNoChanged(TPanelInfo* PanelInfo, const std::string& OldSerialNo) {}
  virtual void RaiseConnectionCompleted(TPanelInfo* PanelInfo) {}
  // The panel answered all-zero block counters while the store holds counters.
  virtual void RaiseEmptyPanelDetected(TPanelInfo* PanelInfo) {}
  // The block counters of a connection or heartbeat were compared.
  virtual void RaiseAfterProcessBlockCnt(TPanelInfo* PanelInfo) {}
  virtual void RaiseReadWriteDataCompleted() {}
  // The panel's bus-module list was read again.
  virtual void RaiseBusModulesListUpdated() {}
  // A module's version arrived for a module sheet that asked for it.
  virtual void RaiseOpenModuleSheetVersionAquired() {}
  // The upload button of the account's window follows whether a programming upload may start.
  virtual void RaiseUpdateUploadButton(TPanelInfo* PanelInfo, bool EnableButton) {}
  // The highest event id the store holds for the account; false when no store answered.
  virtual bool GetHighestEventID(TAccount* Account, int32_t& EventID, bool TableOnly) { return false; }
  // The same for one event bank (0 to 7); false when no store answered.
  virtual bool GetHighestEventIDPerBank(TAccount* Account, int32_t Bank, int32_t& EventID) { return false; }

  // ---- What the Quillor protocols call.
  // The catalogue name of a product id; empty when the catalogue has none.
  virtual std::string GetPanelNameFromProducID(uint32_t ProductID) { return {}; }
  // Closes the wait window (ShowWaitMsg's, or a module query's).
  virtual void CloseWaitMsg() {}
  // -- Programming reads and writes of the Quillor panels.
  // Shows the wait window of a process (317: saving data), closing by itself after
  // AutoClosureTimeout ms when that is not 0; CloseWaitMsg closes it.
  virtual void ShowWaitMsg(uint32_t ProcessId, uint32_t AutoClosureTimeout) {}
  // The wait window of a reset to defaults ("Please Wait...", "Reseting Account: <name>"),
  // shown until HideResetWait.
  virtual void ShowResetWait(TAccount* Account) {}
  virtual void HideResetWait() {}
  // Saves the panel information and every record type of the panel's store; negative on
  // failure.
  virtual int32_t DBSavePanel(TAccount* Account, TPanelInfo* PanelInfo, panel::THalvion_Panel* Panel,
                              bool ShowSavingForm, bool Threaded) {
    return -1;
  }
  // A read found bytes changed both offline and in the panel: Override true makes the
  // panel's programming the program's.
  virtual void RaisePanelOverrideOffLineProgramming(TPanelInfo* PanelInfo, bool& Override) {}
  virtual void RaiseUpdateDownloadButton(TPanelInfo* PanelInfo, bool EnableButton) {}
  virtual void RaiseWriteJobCompleted(uint32_t JobID) {}
  virtual void RaisePanelUpdate(TPanelInfo* PanelInfo) {}
  // The panel id and PC password a write put into the panel (never logged).
  virtual void RaiseUpdateAccountPanelIDPCPsswdAfterWrite(int32_t ItemNum, const std::string& PanelID,
                                                          const std::string& PCPassword) {}
  virtual void RaiseResetAllDevicesDataToDefault(TAccount* Account) {}
  // The module's Changed was worked out anew; a changed module with an OK status makes the
  // account's data different.
  virtual void NotifyModuleInfoDataChanged(TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo) {}

  // ---- Programming transfers.
  // Label groups stay out of record requests.
  virtual bool IsNoLabelTransfer() const { return false; }
  // Bus modules are programmed with the module-programming messages (by serial number),
  // else with the raw memory messages (by bus address).
  virtual bool IsModuleProgrammingUsePID000D() const { return true; }
  // The module object of a module description: the one linked to it.
  virtual panel::TPanelModule* DBGetPanelModule(TAccount* Account, panel::TModuleInfo* ModuleInfo);
  // Stores the module (its images) for the account; negative on failure.
  virtual int32_t DBSaveModule(TAccount* Account, panel::TModuleInfo* ModuleInfo, panel::TPanelModule* Module) {
    return -1;
  }
  virtual void RaiseModuleReadFinished(panel::TModuleInfo* ModuleInfo, panel::TPanelModule* Module) {}
  virtual void RaiseReloadEeproms(const platform::Guid& ModuleGuid, foundation::TStream& FileMS,
                                  foundation::TStream& DeviceMS) {}
  // A step of a request-link job (a memory key's transfer): the job, the step's tag, its
  // result and what it adds; the site manager shows it as the job's progress. 0.
  virtual foundation::HRESULT NXNotifyEx(uint32_t JobID, int32_t Tag, foundation::HRESULT MsgResultCode,
                                         uint32_t OptionalData) {
    return 0;
  }
  // The panel's answer to a firmware-upgrade start (its result byte, the last message's
  // result) and the installer-authorization timer it reported.
  virtual void RaiseRequestToStartFirmwareUpgrade(TAccount* Account, uint8_t RequestResult,
                                                  foundation::HRESULT ResultCode) {}
  virtual void RaiseFirmwareUpgradeAuthorization(TAccount* Account, uint16_t InstallerAuthorizationTimer) {}
  virtual void RaisePanelRiloFileWriteFinished(TAccount* Account) {}
  virtual void RaiseJobCompletedInitSender(uint32_t JobID) {}

  // ---- What the LP896 protocol calls (image transfers, buffered events, status, commands).
  // The topmost wait window of a long local operation with its title and text, until
  // CloseWaitMsg; every show is followed by a close.
  virtual void ShowWaitNotice(const std::string& Title, const std::string& Text) {}
  virtual void StoreModuleInfo(TAccount* Account, panel::TModuleInfo* ModuleInfo) {}
  virtual void RaiseModuleInfoChanged(TAccount* Account, panel::TModuleInfo* ModuleInfo) {}
  // Whether a full read also reads the buffered-event area.
  virtual bool IsLoadBufferedEvent() const { return false; }
  // The communication-status report of a step of the panel's job (operations, status,
  // progress, result).
  virtual void NXComStatusChanged(TPanelInfo* PanelInfo, const std::vector<int32_t>& Operations, int32_t IDStatus,
                                  int32_t ProgressValue, int32_t ProgressMax, int32_t ResultCode, uint32_t JobID) {}
  virtual foundation::HRESULT NXCancelMessages(TPanelInfo* PanelInfo, uint32_t JobID) { return foundation::E_FAIL; }
  virtual void RaiseSupplyStatus(TPanelInfo* PanelInfo, panel::TSupplyType SupplyType,
                                 panel::TSupplyStatus SupplyStatus, const std::string& Value) {}
  virtual void RaiseGlobalSystemPanelStatusEvent(TPanelInfo* PanelInfo, const panel::TPanelStatus& Status) {}
  virtual void RaisePanelDateTimeChanged(TPanelInfo* PanelInfo, platform::DateTime DT) {}
  virtual void RaiseIPRRegistrationRequestSent(TPanelInfo* PanelInfo) {}
  virtual void RaiseSMSRegistrationRequestSent(TPanelInfo* PanelInfo) {}

  // ---- Buffered-event uploads (the LP896 and Quillor protocols). Each getter answers false
  // when the site manager serves it not (no store behind it), so that the caller can tell
  // "nothing stored" from "nobody asked" and keep its own fallback.
  // The highest buffered-event id the store holds for the account; false when no store answered.
  virtual bool GetHighestBufferedEventID(TAccount* Account, int32_t& EventID, bool TableOnly) { return false; }
  // The account's last Count stored events (an event list) into MS; false when no store answered.
  virtual bool GetLastEvents(TAccount* Account, int32_t Count, foundation::TStream& MS) { return false; }
  // The same of the buffered events.
  virtual bool GetLastBufferedEvents(TAccount* Account, int32_t Count, foundation::TStream& MS) { return false; }
  // The store fills the account's panel information's range list of events still to read;
  // false when no store answered.
  virtual bool GetBufferedEventsRangeList(TAccount* Account) { return false; }
  // The store keeps a range of events still to read; false when the site manager keeps no ranges.
  virtual bool AddBufferedEventsRange(TAccount* Account, int32_t LowRange, int32_t HighRange, int32_t EvtBank,
                                      int32_t Delta) {
    return false;
  }
  // How many events the stored ranges hold; false when the site manager keeps no ranges.
  virtual bool GetBufferedEventRangeCount(TAccount* Account, uint32_t& EventCount) { return false; }
  // The stored ranges are dropped; false when the site manager keeps no ranges.
  virtual bool RaiseDeleteBufferedEventsRange(TAccount* Account) { return false; }
  virtual void RaiseSetTotalBufferedEvents(TPanelInfo* PanelInfo, int32_t Total) {}
  virtual void RaiseSetBufferedEventsCount(TPanelInfo* PanelInfo, int32_t Count) {}
  // Hands decoded events (an event list) to the store; Result tells whether it took them.
  virtual void RaiseNewEvents(TAccount* Account, foundation::TStream& MS, bool BufferEvents, bool& Result) {}
  virtual void RaiseNewBufferedEvents(TPanelInfo* PanelInfo) {}
  virtual void RaiseBufferEventProgressChanged(TPanelInfo* PanelInfo) {}
  virtual void RaiseBufferEventUploadFinished(TPanelInfo* PanelInfo) {}
  virtual void RaiseRAMStatusQueryFinished(TPanelInfo* PanelInfo) {}
  // The panel's pointers showed no event newer than the store's.
  virtual void RaiseAcknowledgeNoNewBufferedEvents() {}

  // ---- Whole-programming transfers, resets and the data dump.
  // Before a version-2 write-all: how many new macro ids the panel must make first (left at
  // 0: none).
  virtual void RaiseBeforeWrite(TAccount* Account, int32_t& MacroCount, panel::THalvion_Panel* Panel) {}
  // The panel's new macro ids: the handler gives them to the macros of the panel model and
  // sets RebuildRTL when the changed programming must then be written.
  virtual void RaiseGetMacroUIDList(TAccount* Account, const std::vector<uint16_t>& MacroUIDs, bool& RebuildRTL) {}
  // A job took on more work under the same id (its progress starts over).
  virtual void RaiseJobChangedUpdateProgression(uint32_t JobID) {}
  // Appends a module entry (the modules' record type) for each module of the panel
  // information whose status is OK and whose programming must be written; 0 when one was
  // appended, else E_FAIL. The neutral answer appends the modules whose images differ.
  virtual int32_t NXModulePrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool OnlyChanges);
  // The module's default image from the module catalogue into DefaultEeprom; cleared when
  // the catalogue has none.
  virtual void GetModuleDefaultEEprom(panel::TPanelModule* Module, panel::TDSMemoryStream& DefaultEeprom) {
    DefaultEeprom.Clear();
  }
  // The priority of command and live-registration messages (the site manager's setting).
  virtual uint8_t CommandPriority() const { return 3; }

  // ---- Live status and camera modules of the Quillor panels.
  // The status events the monitoring window shows (raised when assigned).
  virtual void RaiseZoneStatus(TPanelInfo* PanelInfo, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus,
                               bool RamStatus) {}
  virtual void RaisePartitionStatus(TPanelInfo* PanelInfo, uint32_t PartitionNo,
                                    const panel::TPartitionsStatus& PartitionStatus) {}
  virtual void RaiseDoorStatus(TPanelInfo* PanelInfo, uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                               int32_t UnlockTimer) {}
  virtual void RaisePGMStatus(TPanelInfo* PanelInfo, monitoring::TMPGMStatus& PGMStatus) {}
  virtual void RaiseAUXStatus(TPanelInfo* PanelInfo, monitoring::TMAUXStatus& AUXStatus) {}
  // The record-based panels' further status events: outputs and macros (version 2), the
  // module list read at the end of a module status list, the supply voltages a record answer
  // carries (whole volts and hundredths of AC, DC, battery and auxiliary).
  virtual void RaiseOutputStatus(TPanelInfo* PanelInfo, monitoring::TMOutputStatus& OutputStatus) {}
  virtual void RaiseMacroStatus(TPanelInfo* PanelInfo, monitoring::TMMacroStatus& MacroStatus) {}
  virtual void RaiseModuleListUploadFinished(TPanelInfo* PanelInfo, monitoring::TModuleStatusList& ModuleStatusList) {}
  virtual void RaisePanelSupplyChanged(TPanelInfo* PanelInfo, uint8_t ACVolt, uint8_t ACmVolt, uint8_t DCVolt,
                                       uint8_t DCmVolt, uint8_t BATVolt, uint8_t BATmVolt, uint8_t AUXVolt,
                                       uint8_t AUXmVolt) {}
  // One of the global trouble sets by Index (1 group, 2 system, 3 dialer, 4 module, 5 bus,
  // 6 GSM, 7 IP).
  virtual void RaiseGlobalSystemTroubles(TPanelInfo* PanelInfo, int32_t Index,
                                         const monitoring::TMGlobalSystemStatus& Status) {}
  // The labels a trouble record names its item by; empty when unknown.
  virtual std::string ZoneLabel(TPanelInfo* PanelInfo, int32_t No) { return {}; }
  virtual std::string AreaLabel(TPanelInfo* PanelInfo, int32_t No) { return {}; }
  virtual std::string PGMLabel(TPanelInfo* PanelInfo, int32_t No) { return {}; }
  // A module's located addresses or its server parameters changed (Sender: the protocol).
  virtual void RaiseModuleParamsChanged(void* Sender, TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                        panel::TPanelModule* Module) {}
  // Frees the account's module object; E_FAIL when it was kept.
  virtual foundation::HRESULT DisposeAccountModule(TAccount* Account, panel::TPanelModule* Module) {
    return foundation::E_FAIL;
  }

  // ---- Events (raised only when assigned).
  std::function<void(IEngineSiteManager* Sender, panel::TPanelInfos* PanelInfos, bool& Result,
                     panel::TModuleDefaultList& List, panel::TModuleDefaultList& ModuleCatalogue)>
      OnGetModulesSupportedByPanel;
  std::function<void(IEngineSiteManager* Sender, TPanelInfo* PanelInfo, monitoring::TModuleStatus& ModuleStatus)>
      OnModuleStatus;
  std::function<void(IEngineSiteManager* Sender, TPanelInfo* PanelInfo)> OnPanelBlockCounterChanged;
  std::function<void(IEngineSiteManager* Sender, TAccount* Account, int32_t TroubleID, int32_t ItemID,
                     const TEventRec& Trouble)>
      OnAddTroubleToEventForm;
  std::function<void(IEngineSiteManager* Sender, TAccount* Account, int32_t TroubleID, int32_t ItemID)>
      OnRemoveTroubleFromEventForm;
  // Fills RTGList from the store for the panel information; Found tells whether it did.
  std::function<void(IEngineSiteManager* Sender, TPanelInfo* PanelInfo, bool& Found,
                     panel::TRecordTypeGroupList& RTGList)>
      OnGetAllRecordType;
  std::function<void(IEngineSiteManager* Sender, TPanelInfo* PanelInfo)> OnMonitoringStatus;

 private:
  panel::TModuleDefaultList FModuleDefaultList;  // empty
};

// The registered site manager, or the neutral stand-in while none is registered.
IEngineSiteManager& GetSiteManager();
// Registers the process's site manager (null: back to the stand-in). Not owned.
void RegisterSiteManager(IEngineSiteManager* SiteManager);

// A selected write entry of a record-type list for the module of Info, under RecordType.
std::unique_ptr<panel::TSModuleRecordType> MakeModuleWriteEntry(const panel::TModuleInfo& Info, int32_t RecordType);

}  // namespace comm
