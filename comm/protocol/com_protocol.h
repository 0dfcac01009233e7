// TCOMProtocol: the protocol interface every panel family implements, one virtual operation
// for each thing the program asks of a connected panel and for each result its link hands
// back. The base answers every operation as not supported: E_FAIL for a result code, false or
// 0 for a flag or number, nothing done otherwise; a family overrides what it supports.
//
// Conventions every implementation keeps (the site manager relies on them):
// - An in-out JobID with DoGetNextJobIDNumber: true takes a new job id (NewJobID) and returns
//   it; false tags the messages with the caller's id so several requests form one job. An
//   in-out JobID without that flag is taken new when it is 0 and kept otherwise.
// - A caller's BatchMsg receives the messages instead of a batch of the operation's own;
//   LastMsg queues the batch on the link as the end of the job; LastMsg false with a caller's
//   batch sends nothing and answers 0.
// - An operation that produced no message sends nothing. Every message gets the account's
//   retry settings (SetMessageRetryParams) before it is queued.
// - The results of the link's jobs never come back as return values: they arrive later
//   through the handler operations (NXHandle..., NXProcess_...).
//
// Types owned by later parts of the program (the Rilo action and macro special-action lists)
// are only declared here.
//
// Main thread only: the windows call the site manager directly and link results reach the
// main thread through the site manager; protocols therefore take no locks.
#pragma once

#include <cstdint>
#include <string>

#include "comm/site_info/account_batch_schedule.h"
#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "foundation/integer_list.h"
#include "foundation/streams.h"
#include "monitoring/model/module_status.h"
#include "monitoring/model/panel_wide_status.h"
#include "monitoring/model/status_items.h"
#include "netmsg/custom_message.h"
#include "panel/changed_records/changed_records.h"
#include "panel/data_stream.h"
#include "panel/items/status_sets.h"
#include "platform/clock.h"
#include "platform/system_time.h"

namespace netmsg {
// These message types appear below as pointers, so their names are enough here. An override that
// looks inside a message has to include that message's own header.
class TNXBatchMessage;
class TNXBatchProcessProgress;
class TNXMemoryStream;
class TNXPID0003_FirstSyncMessage;
class TNXPID0004_InitiateConnectionMessage;
class TNXPID0004_VENTRIMADoorControlMessage;
class TNXPID0007_ReadMessage;
class TNXPID000D_DeleteMessage;
class TNXPID0020_Message_BankInfo_Item;
class TNXQP903_WebPageConnectMessage;
class TNXQP903_WebPageDisconnectMessage;
}  // namespace netmsg

namespace panel {
// Declared by name because the interface passes pointers to them. The source file includes
// panel/panel_base.h, since CopyRecordTypeGroupList calls into the panel.
class THalvion_Panel;
class TModuleInfo;
}  // namespace panel

namespace comm {

namespace progress {
class THNPConnection;
class TComTransferInfoList;
}  // namespace progress

class TSite;
class TNXBlockCounterNotifyMsg;
class TRiloActionCommandList;
class TMacroSpecialActionList;
// The operating system's date-time record: a door command's duration.
using TSystemTime = platform::SystemTime;

using foundation::HRESULT;

// What a connection is to do.
enum class TSMConnectionSequence : uint8_t {
  // Values count up from 0, so csLoginOnly is 0 and csWaitForCall is 8. A value inserted in the
  // middle renumbers those after it, so add new ones at the end if a number may be kept anywhere.
  csLoginOnly,
  csConnectOnly,
  csConnectAndLogin,
  csConnectLoginAndStartMonitoring,
  csLoginAndStartMonitoring,
  csIncomingConnection,
  csGetCallerIPAddress,
  csGetSupportedPIDList,
  csWaitForCall,
};

// What a disconnection is to do.
enum class TSMDisconnectionSequence : uint8_t {
  // Handed to NXDisconnect, whose override decides which steps each value means. The numbers run
  // from 0 to 3 in this order.
  csLogoutOnly,
  csDisconnectOnly,
  csLogoutAndDisconnect,
  csLogoutForCallBack,
};

// A relayed thread message: WParam the site, LParam the message or item number of the result.
struct TMessage {
  uint32_t Msg = 0;
  // Both parameters are pointer-sized integers, so they can carry an address as well as a number
  // on 32-bit and 64-bit builds.
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  // Handlers receive the record by non-const reference, so they can leave an answer here besides
  // their bool result.
  intptr_t Result = 0;
};

class TCOMProtocol {
 public:
  // Has to be declared: the deleted copy constructor below would otherwise suppress the implicit
  // default constructor that the families need.
  TCOMProtocol() = default;
  // Virtual because TBaseSiteManager owns the family's object through a pointer to this class, and
  // deleting it that way must run the family's destructor.
  virtual ~TCOMProtocol() = default;
  // Deleting the copy operations also keeps the compiler from generating moves, so a protocol
  // stays one object for its whole life and is handed over by its owning pointer.
  TCOMProtocol(const TCOMProtocol&) = delete;
  TCOMProtocol& operator=(const TCOMProtocol&) = delete;

  // ---- Binding, panel data and files.
  virtual void SavePanelDataToFile() {}
  // The base's E_FAIL means not supported, and an override may use the same code for a failed
  // attempt, so the result alone does not tell a caller which of the two happened.
  virtual HRESULT ResetPanelDataToDefault(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT ResetAllDevicesDataToDefault(TPanelInfo* PanelInfo) { return E_FAIL; }
  // Keeps Panel as the family's typed panel when it is of the family's class, null otherwise.
  virtual void SetPanel(panel::THalvion_Panel* Panel) {}

  // ---- Live status.
  virtual void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) {}
  // The base does not break the list down into calls of the single-status overload, so a family
  // that wants both forms has to override both. Overriding one of them hides the other for calls
  // made through the family's own type unless a using declaration brings it back.
  virtual void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* ModuleStatusList) {}
  // The status is read-only for the override, unlike the module and global system statuses, which
  // come as pointers to objects it can change.
  virtual void NXUpdateZoneTroubleStatus(TAccount* Account, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus) {}
  virtual void NXUpdateIPTroubleStatus(TAccount* Account, uint32_t IPReceiverNo, const panel::TIPsStatus& IPStatus) {}
  virtual void NXUpdatePartitionTroubleStatus(TAccount* Account, uint32_t PartitionNo,
                                              const panel::TPartitionsStatus& PartitionStatus) {}
  virtual void NXUpdateGlobalSystemTroubleStatus(TAccount* Account,
                                                 monitoring::TMGlobalSystemStatus* GlobalSystemStatus) {}
  virtual void NXGetGlobalSystemPanelStatusTroubles(TAccount* Account, monitoring::TMMonitoringPanelStatus* MPS) {}
  // From here on the status updates carry no account. An override that needs the panel has to rely
  // on what SetPanel kept, which is not set for an auto-detect panel.
  virtual void NXUpdateZoneStatus(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus, bool RamStatus) {}
  // ContactStatus and REXStatus have the same type and stand side by side, so the compiler will
  // not notice if a caller swaps them.
  virtual void NXUpdateDoorStatus(uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                                  panel::TDoorContactStatus ContactStatus, panel::TDoorContactStatus REXStatus,
                                  int32_t UnlockTimer) {}
  virtual void NXUpdatePartitionStatus(uint32_t PartitionNo, const panel::TPartitionsStatus& PartitionStatus) {}
  // Value is text whatever the supply type, so an override that wants a number has to parse it and
  // cope with an empty string.
  virtual void NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                                    const std::string& Value) {}
  // This update and the four after it hand over the whole status object as a non-const pointer, so
  // an override can write its findings into the object itself and needs no return value.
  virtual void NXUpdatePGMStatus(monitoring::TMPGMStatus* PGMStatus) {}
  virtual void NXUpdateOutputStatus(monitoring::TMOutputStatus* OutputStatus) {}
  virtual void NXUpdateMacroStatus(monitoring::TMMacroStatus* MacroStatus) {}
  virtual void NXUpdateAUXStatus(monitoring::TMAUXStatus* AUXStatus) {}
  virtual void NXUpdateIPStatus(monitoring::TMIPStatus* IPStatus) {}
  // index: 1 group, 2 system, 3 dialer, 4 module, 5 bus troubles.
  virtual void NXUpdateGlobalSystemStatus(monitoring::TMGlobalSystemStatus* GlobalSystemStatus, int32_t index) {}
  // Like the global system status above, this takes an index that selects a part of the object, so
  // one call need not refresh everything.
  virtual void NXUpdateGlobalSystemPanelStatus(monitoring::TMMonitoringPanelStatus* MonitoringPanelStatus,
                                               int32_t index) {}
  virtual void NXUpdateSystemPanelEventStatus(monitoring::TMMonitoringPanelEventStatus* MonitoringPanelEventStatus,
                                              int32_t index) {}
  virtual void NXUpdateRFSignalStrength(int32_t RAMNo, foundation::TIntegerList* RSSList) {}

  // ---- Connection, login, monitoring and disconnection.
  virtual HRESULT NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID, foundation::TMemoryStream* MS,
                                              const std::string& Password1, const std::string& Password2,
                                              bool Installer, TSMConnectionSequence ConnectionSequence) {
    // JobID comes in by value: if an override takes a new id, the caller does not see it and
    // cannot match later results by it.
    return E_FAIL;
  }
  // Four bools in a row that the compiler cannot tell apart. Check the order at each call, since
  // none has a default and a swapped pair still compiles.
  virtual HRESULT NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                                    bool LoadBufferEvent, bool LoadOutputStatus) {
    return E_FAIL;
  }
  // Runs under a job id the caller already holds, passed by value, so the login belongs to the job
  // that brought the connection this far.
  virtual HRESULT NXPanelLogin(progress::THNPConnection* HNPConnection, uint32_t JobID, TPanelInfo* PanelInfo,
                               foundation::TMemoryStream* MS) {
    return E_FAIL;
  }
  virtual HRESULT NXMonitoringStop(TPanelInfo* PanelInfo, netmsg::TNXEventGroup EventGroup) { return E_FAIL; }
  // The sequence tells an override how far to go, from logging out alone to closing the link as
  // well. NXDisconnectEx below takes no sequence and leaves no such choice to the caller.
  virtual HRESULT NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) {
    return E_FAIL;
  }
  virtual HRESULT NXHeartBeatMessage(TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NXMsg) { return E_FAIL; }
  virtual HRESULT NXDisconnectEx(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                               TScheduleProgrammingType ProgrammingType) {
    return E_FAIL;
  }
  // This and the three callback operations after it are independent virtuals. A family that
  // supports the callback has to override each step it needs, because a step left out answers
  // E_FAIL even when the others work.
  virtual HRESULT NXKeepConnectionAlive(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXAutomaticGPRSCallback_ConnectToServer(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXAutomaticGPRSCallback_SendConnectionRequest(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXAutomaticGPRSCallback_DisconnectFromServer(TPanelInfo* PanelInfo) { return E_FAIL; }
  // Returns nothing, so a caller cannot tell a family that took the list from the base, which
  // ignores it.
  virtual void NXUpdateSupportedPIDList(netmsg::TNXMemoryStream* PIDList, bool UseDefault) {}
  virtual void NXUpdatePanelInfoOnModemConnection(foundation::TMemoryStream* MS) {}

  // ---- Handlers of link results.
  virtual bool NXHandleBatchMessageReceived(TMessage& Msg) { return false; }
  // Status is an in-out argument that the base leaves untouched. The caller has to give it a value
  // beforehand, or it may read an uninitialised number after an unsupported call.
  virtual int32_t NXHandleSuccessfullPanelIdentification(netmsg::TNXCustomMessage* Msg, uint32_t JobId,
                                                         int32_t& Status) {
    return 0;
  }
  // These identification, login and bus-module handlers return a plain number, and the base gives
  // 0, not E_FAIL. A test for failure as used with the HRESULT handlers would therefore not notice
  // that a family lacks them.
  virtual int32_t NXHandleLoginSuccessfull(uint32_t JobId, netmsg::TNXCustomMessage* Msg) { return 0; }
  virtual int32_t NXHandleBusModulesReceived(uint32_t JobId) { return 0; }
  virtual int32_t NXHandleBusModulesVersionRevisionReceived(uint32_t JobId) { return 0; }
  virtual int32_t NXHandleBusModulesRecordReceived(uint32_t JobId) { return 0; }
  // Gets the whole batch and no job id, so an override has to take whatever identifies the job
  // from the batch itself.
  virtual HRESULT NXHandleWriteWithBlockCountersAcknowledged(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  // The message arrives as the general message type. An override has to establish which concrete
  // message it holds before reading any of its own fields.
  virtual HRESULT NXProcess_RecordReadMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_RecordWriteMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) { return E_FAIL; }
  // The two overloads are told apart by their number of arguments. This one has a job id and a raw
  // numeric data type; the other has neither and takes the typed enumeration, so a family that
  // handles both must convert one form to the other.
  virtual HRESULT NXProcess_BlockCounter(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg, uint32_t DataType) {
    return E_FAIL;
  }
  virtual HRESULT NXProcess_BlockCounter(TNXBlockCounterNotifyMsg* msg, panel::TDataType DataType) { return E_FAIL; }
  virtual HRESULT NXProcess_UpdatePanelDateTime(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) { return E_FAIL; }
  // Declared with the read message's own type, so an override needs no cast to reach its data.
  virtual HRESULT NXProcess_UpdateSupply(uint32_t JobID, netmsg::TNXPID0007_ReadMessage* NXMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_ModuleRawReadMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_ModuleRawWriteMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_ModuleReadPhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  virtual HRESULT HandlePID0004DoorControlMessage(uint32_t JobID, netmsg::TNXPID0004_VENTRIMADoorControlMessage* NXMsg) {
    return E_FAIL;
  }
  // Reports progress while a read of all physical data is under way and carries no job id of its
  // own. The next operation, with a job id and the batch, is the one for the result.
  virtual HRESULT NXProcess_ModuleReadAllPhysicalMessageOnProgression(netmsg::TNXBatchProcessProgress* ProgressMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXProcess_ModuleReadAllPhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXProcess_ModuleWritePhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXProcess_WritePanelFileMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_ModuleProgrammingDeleteMessage(uint32_t JobID, netmsg::TNXPID000D_DeleteMessage* NXMSg) {
    return E_FAIL;
  }
  virtual HRESULT NXProcess_RegisterLiveEvent(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) { return E_FAIL; }
  virtual HRESULT NXProcess_InitiateConnectionMessage(uint32_t JobID,
                                                      netmsg::TNXPID0004_InitiateConnectionMessage* NXMSg) {
    return E_FAIL;
  }
  // False is also what a family without support answers, so a caller cannot read it as proof that
  // something went wrong.
  virtual bool NXHandleBufferedEvents(TMessage& Msg) { return false; }
  virtual bool NXHandleBufferEventUploadFinished(TMessage& Msg) { return false; }
  // The job id comes after the message here, the reverse of the NXProcess_ handlers. Message
  // pointer and number do not convert to each other, so a mix-up fails to compile.
  virtual void NXHandleRecordReadMessage(netmsg::TNXBatchProcessProgress* ProgressMsg, uint32_t JobId) {}
  virtual bool NXHandleMsgCompleted(TMessage& Msg) { return false; }
  virtual bool NXHandleMsgUnrequested(TMessage& Msg) { return false; }
  // The response is passed beside the message as a separate byte, so an override does not have to
  // dig it out of the message. The disconnect counterpart has none.
  virtual HRESULT NXHandleIPModuleWebPageConnect(netmsg::TNXQP903_WebPageConnectMessage* Msg,
                                                 uint8_t ConnectionResponse) {
    return E_FAIL;
  }
  virtual HRESULT NXHandleIPModuleWebPageDisconnect(netmsg::TNXQP903_WebPageDisconnectMessage* Msg) { return E_FAIL; }

  // ---- Buffered events.
  virtual HRESULT NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) { return E_FAIL; }
  // JobID stands last here but second in NXGetFirstSyncEvent. A signed variable cannot bind to the
  // unsigned reference, so counts passed in its place are caught by the compiler.
  virtual HRESULT NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t AccessEventCount,
                                           uint32_t& JobID) {
    return E_FAIL;
  }
  // The two forms differ in how the events are named: an event id with two counts here, a list of
  // ranges in the other. An override of one does not serve calls of the other.
  virtual HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t EventID, int32_t EventCount,
                                      int32_t AccessEventCount) {
    return E_FAIL;
  }
  virtual HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID,
                                      TBufferedEventObjectRangeList* EventRangeList) {
    return E_FAIL;
  }
  virtual HRESULT NXRegisterLiveEvent(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXEventGroup EventGroup,
                                      bool LastMsg) {
    return E_FAIL;
  }
  // EventBank -1: all banks.
  virtual HRESULT NXGetBufferEvent(TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& JobID, uint32_t EventStart,
                                   uint32_t EventEnd, uint32_t EventCount) {
    // The bank is signed so that it can hold -1; start, end and count are unsigned and have no
    // such marker, so passing -1 there would turn into 4294967295.
    return E_FAIL;
  }
  // Addresses a module and has no panel argument, so an override has to reach the panel through
  // the module or through what SetPanel kept.
  virtual HRESULT NXGetModuleOffLineBufferEvent(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                bool DoGetNextJobIDNumber, bool LastMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXCancelBufferEventUpload(TPanelInfo* PanelInfo) { return E_FAIL; }
  // The bool says whether the three references were filled. The base returns false and leaves them
  // alone, so a caller must test it before using the range or set starting values first.
  virtual bool NXGetBufferEventRange(netmsg::TNXCustomMessage* Msg, int32_t Bank, uint32_t& EventStart,
                                     uint32_t& EventEnd, uint32_t& EventCount) {
    return false;
  }
  // Takes no bank, unlike the overload above. The number of arguments picks the overload, so a
  // first-sync message passed together with a bank would not select this one.
  virtual bool NXGetBufferEventRange(netmsg::TNXPID0003_FirstSyncMessage* Msg, uint32_t& EventStart,
                                     uint32_t& EventEnd, uint32_t& EventCount) {
    return false;
  }
  virtual bool NXGetBufferEventRange(netmsg::TNXPID0020_Message_BankInfo_Item* BankInfo, uint32_t EventStart,
                                     uint32_t EventEnd, uint32_t EventCount) {
    return false;
  }

  // ---- Programming transfer.
  virtual HRESULT NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool IncludeModules) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                                bool IncludeModules) {
    return E_FAIL;
  }
  // The last bool forces a read here, where the two preparations above have IncludeModules. The
  // signatures are otherwise the same, so changing a call from one to the other compiles while the
  // flag changes its meaning.
  virtual HRESULT NXModulePrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool ForceRead) {
    return E_FAIL;
  }
  // Two adjacent bools of quite different effect. In the wireless panel's parser OnlyChanges
  // narrows a write to the groups that differ, and without it every group is taken.
  virtual HRESULT NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                                          bool IncludeModules) {
    return E_FAIL;
  }
  virtual HRESULT NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) { return E_FAIL; }
  // A literal 0 for RecNo is ambiguous, because it converts equally well to the list pointer of
  // the next overload. Pass a uint32_t variable or 0u to mean a record number, and nullptr to mean
  // no list.
  virtual HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                                  foundation::TIntegerList* GroupIDList, bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                  foundation::TIntegerList* RecNoList, foundation::TIntegerList* GroupIDList,
                                  bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  // Has no group list: a caller that wants to choose groups as well as records needs the next
  // overload, which takes both lists.
  virtual HRESULT NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                                   bool OnlyChanges, bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                   foundation::TIntegerList* RecNoList, foundation::TIntegerList* GroupIDList,
                                   bool OnlyChanges, bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  // The caller's batch lets several calls form one job. For two record types, the first call
  // passes DoGetNextJobIDNumber true and LastMsg false, the second passes the same JobID and batch
  // with false and true, and the batch is queued once, at the second call.
  virtual HRESULT NXPanelWriteDataEx(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                     foundation::TIntegerList* RecNoList, bool DoGetNextJobIDNumber,
                                     netmsg::TNXBatchMessage* BatchMsg, bool LastMsg) {
    return E_FAIL;
  }
  // Five bools end the argument list, from DoGetNextJobIDNumber to MooreData, and OnlyChanges
  // stands apart before the record list. Count them at each call, since shifting one still
  // compiles.
  virtual HRESULT NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                      panel::TSRecordTypeList* RTL, bool DoGetNextJobIDNumber, bool WriteToModule,
                                      bool ForcePanelWrite, bool SyncModule, bool MooreData) {
    return E_FAIL;
  }
  // The wireless panel's parser has an Overwrite flag as well: it makes the file image, not the
  // device image, the baseline against which a reply is merged.
  virtual HRESULT NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                                     bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) {
    return E_FAIL;
  }
  // Three overloads narrow the same request: a group address alone, one item in it, or a list of
  // items. The base does not forward one to another, so a family has to override each form it
  // supports.
  virtual HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
    return E_FAIL;
  }
  // As with NXPanelReadData, a literal 0 for GroupItemID is ambiguous with the list overload; an
  // unsigned variable or 0u selects this one.
  virtual HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                       uint32_t GroupItemID) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                       foundation::TIntegerList* GroupItemIDList) {
    return E_FAIL;
  }
  // Mirrors the three read overloads argument for argument, so the same care with a literal 0
  // applies to the item forms. There is no flag for sending just the changes.
  virtual HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                        uint32_t GroupItemID) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                        foundation::TIntegerList* GroupItemIDList) {
    return E_FAIL;
  }
  // The data type is a raw number, as in the first NXProcess_BlockCounter overload that takes the
  // result. WritingOperation, LastMsg and PassThrough are adjacent bools and easily swapped.
  virtual HRESULT NXPanelReadChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                foundation::TIntegerList* GroupIDList, bool WritingOperation,
                                                bool LastMsg, bool PassThrough, uint32_t DataType) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelReadModuleList(TPanelInfo* PanelInfo, uint32_t& JobID) { return E_FAIL; }
  // A caller's batch can collect the status requests together with others, but there is no LastMsg
  // argument to say that the batch is complete.
  virtual HRESULT NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg,
                                              bool LoadAll) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelReadModuleRecordStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                    netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXUpdateModulesVersionRevision(monitoring::TModuleStatusList* ModuleStatusList, uint32_t& JobID,
                                                 netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  // Has no job id, unlike the list form above, so the caller gets no handle by which to match the
  // module's answer.
  virtual HRESULT NXUpdateSingleModuleVersionRevision(monitoring::TModuleStatus* ModuleStatus, bool bShowWaitMsg) {
    return E_FAIL;
  }
  virtual void NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) {}
  // False does not prove that the counters match, because a family that cannot compare them gives
  // the same answer.
  virtual bool NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) { return false; }
  virtual HRESULT NXRestoreBlockCounters(TPanelInfo* PanelInfo) { return E_FAIL; }
  // Takes one record number, and the next operation takes a list of them. They have different
  // names, so a literal 0 raises no ambiguity here.
  virtual HRESULT NXPanelResetToDefaultData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                            uint32_t RecNo, foundation::TIntegerList* GroupIDList) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelResetAllToDefaultData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                               foundation::TIntegerList* RecNoList,
                                               foundation::TIntegerList* GroupIDList) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  virtual HRESULT NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                             bool WriteToModule) {
    return E_FAIL;
  }
  // Works on a list of modules and has no LastMsg: the caller cannot hold the job open through
  // this form, as it can with the single-module form below.
  virtual HRESULT NXModuleWriteData(TModuleInfoList* ModuleList, uint32_t& JobID, bool OnlyChanges,
                                    bool DoGetNextJobIDNumber, bool WriteToModule) {
    return E_FAIL;
  }
  // Seven bools follow the job id and none has a default. To write several modules as one job,
  // pass DoGetNextJobIDNumber true for the first module and false afterwards, with LastMsg true
  // for the last one alone.
  virtual HRESULT NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                    bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule, bool SyncModule,
                                    bool UpdateCounters, bool EEPROMOnly) {
    return E_FAIL;
  }
  virtual HRESULT NXModuleWritePhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                            bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule) {
    return E_FAIL;
  }
  // Has LastMsg where the two physical reads below do not, so this is the read a caller can chain
  // over several modules under one job id.
  virtual HRESULT NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                   bool LastMsg, bool EEPROMOnly) {
    return E_FAIL;
  }
  virtual HRESULT NXModuleReadAllPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                              bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  virtual HRESULT NXModuleReadPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) {
    return E_FAIL;
  }
  // Names its target by bus address and serial number, with no panel or module object. EepromSize
  // and MaxBlockSize are both signed integers, so a swapped pair still compiles.
  virtual HRESULT NXModuleWritePhysicalDataPerformanceTest(int32_t BusAddress, const std::string& SerialNo,
                                                           int32_t EepromSize, int32_t MaxBlockSize, uint32_t& JobID,
                                                           bool DoGetNextJobIDNumber, bool LastMsg,
                                                           bool WriteToModule) {
    return E_FAIL;
  }
  virtual HRESULT NXMemKeyWriteData(TPanelInfo* PanelInfo, uint32_t& JobID) { return E_FAIL; }
  virtual HRESULT NXMemKeyReadData(TPanelInfo* PanelInfo, uint32_t& JobID) { return E_FAIL; }

  // ---- Commands: Command is the action code the calling window chose; an implementation
  // answers E_FAIL for a code it does not handle. IDList holds 1-based item numbers.
  virtual HRESULT NXPanelCommand(TPanelInfo* PanelInfo, int32_t Command) { return E_FAIL; }
  // With 1-based numbers, the first and third modules are given as 1 and 3, not 0 and 2. A caller
  // that starts from list positions has to add one.
  virtual HRESULT NXModuleCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) {
    return E_FAIL;
  }
  // The form for a single module takes the caller's batch, so commands to several modules can be
  // collected and sent together by the call that has LastMsg true.
  virtual HRESULT NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                                  netmsg::TNXBatchMessage* BatchMsg) {
    return E_FAIL;
  }
  virtual HRESULT NXRequestToStartFirmwareUpgrade(TPanelInfo* PanelInfo, uint8_t ProductID, const std::string& URL) {
    return E_FAIL;
  }
  virtual HRESULT NXCancelFirmwareUpgrade(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXRequestFirmwareUpgradeStatus(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXRequestFirmwareInstallerAuthorization(TPanelInfo* PanelInfo) { return E_FAIL; }
  // Has neither panel nor module argument, so an override must rely on the panel it keeps from
  // SetPanel.
  virtual HRESULT NXQueryFamilyModulesVersionRevision(uint8_t FamilyID) { return E_FAIL; }
  virtual HRESULT NXModuleDeleteProgramming(panel::TModuleInfo* ModuleInfo) { return E_FAIL; }
  virtual HRESULT NXModuleProgrammingGetList(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXAreaCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) {
    return E_FAIL;
  }
  virtual HRESULT NXZoneCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) {
    return E_FAIL;
  }
  // DTDelta is a reference and cannot be null, so a caller whose command needs no duration still
  // has to supply a record.
  virtual HRESULT NXDoorCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList,
                                const TSystemTime& DTDelta) {
    return E_FAIL;
  }
  // The serial number comes in addition to the item numbers, so IDList alone need not identify the
  // outputs.
  virtual HRESULT NXAuxCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                               foundation::TIntegerList* IDList, const TSystemTime& DTDelta) {
    return E_FAIL;
  }
  // DimValue holds 0 to 255 and LinkCode 0 to 65535. Larger numbers are cut down silently on the
  // way in: 300 as DimValue would arrive as 44.
  virtual HRESULT NXPGMCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                               foundation::TIntegerList* IDList, const TSystemTime& DTDelta, uint8_t DimValue,
                               uint16_t LinkCode) {
    return E_FAIL;
  }
  // Gets its commands as a list object in place of a command code and item numbers. The list type
  // is declared by name above, so an override must include its definition before reading it.
  virtual HRESULT NXOutputCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) {
    return E_FAIL;
  }
  virtual HRESULT NXRestartPanelCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXCancelReportingCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXResetCameraCommand(TPanelInfo* PanelInfo, uint32_t BusAddress) { return E_FAIL; }
  // TransferInfoList is a reference to a pointer, through which an override can hand back a list.
  // The base leaves the pointer unchanged, so set it to null before the call and test it
  // afterwards.
  virtual HRESULT NXCreateUniqueMacroID(TPanelInfo* PanelInfo, uint32_t JobId, int32_t MacroUIDCount,
                                        progress::TComTransferInfoList*& TransferInfoList) {
    return E_FAIL;
  }
  virtual HRESULT NXMacroCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) {
    return E_FAIL;
  }
  virtual HRESULT NXMacroSpecialModeCommand(TPanelInfo* PanelInfo, TMacroSpecialActionList* MacroSpecialActionList) {
    return E_FAIL;
  }
  virtual HRESULT NXBeepPulseCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXRebootPanelCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  // Msg is a narrow string with no character set named, so caller and override have to agree on
  // the encoding of anything beyond ASCII.
  virtual HRESULT NXLCDMessageCommand(TPanelInfo* PanelInfo, int32_t Command, const std::string& Msg) {
    return E_FAIL;
  }
  virtual HRESULT NXLocateCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command) {
    return E_FAIL;
  }
  virtual HRESULT NXBroadcastLabelsCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXSyncPanelMemoryCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  // The time is passed by value, so the inline body needs the complete DateTime type; that is why
  // a forward declaration would not do here.
  virtual HRESULT NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) { return E_FAIL; }
  virtual HRESULT NXScanModuleCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXTestReportCodeCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXInstallerTestCommand(TPanelInfo* PanelInfo, int32_t Command) { return E_FAIL; }
  virtual HRESULT NXTestDTMFUniqueCommand(TPanelInfo* PanelInfo, int32_t FrequencyID) { return E_FAIL; }
  // The low frequency comes first. Both ids are plain integers, so a reversed pair compiles and
  // would reach the override unnoticed.
  virtual HRESULT NXTestDTMFHiLoCommand(TPanelInfo* PanelInfo, int32_t LoFrequencyID, int32_t HiFrequencyID) {
    return E_FAIL;
  }
  virtual HRESULT NXForceHangupCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXForceAnswerCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  virtual HRESULT NXRawReadDebugCommand(TPanelInfo* PanelInfo) { return E_FAIL; }
  // A registration has a category and a detail level, while its removal below names the category
  // alone, so an override has to be able to end a dump without being told the level.
  virtual HRESULT NXDiagnosticRegisterDump(TPanelInfo* PanelInfo, uint8_t Category, uint8_t DetailLevel) {
    return E_FAIL;
  }
  virtual HRESULT NXDiagnosticUnregisterDump(TPanelInfo* PanelInfo, uint8_t Category) { return E_FAIL; }
  // Receiver number first, module number second; both are signed integers, so the compiler does
  // not check the order.
  virtual HRESULT NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) {
    return E_FAIL;
  }
  virtual HRESULT NXSMSRegisterCommand(TPanelInfo* PanelInfo, int32_t SMSReceiverNo) { return E_FAIL; }

 protected:
  // Lets the inline bodies above use the short name, which works because member function bodies
  // are compiled as if the class were complete. It is protected, so code outside the families
  // compares with foundation::E_FAIL.
  static constexpr HRESULT E_FAIL = foundation::E_FAIL;

  // Internal to the families. The base answers E_FAIL and does nothing; a family that keeps
  // a typed panel answers through the two helpers below.
  virtual HRESULT GetRecordTypeGroupList(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
    // This base keeps no panel pointer, which is why the copying helper below is static and wants
    // the panel passed in by the family.
    return E_FAIL;
  }
  // Empty in the base, so for a family that does not override it the stored flag stays as it was
  // and no monitoring event is raised from here.
  virtual void SetMonitoringEnabled(TPanelInfo* PanelInfo, bool Value) {}

  // Copies the panel's record-type group list into RTGList; when that leaves it empty, the
  // site manager's OnGetAllRecordType (when assigned) may fill it from the store. 0 when
  // RTGList holds groups afterwards or the event reported found, E_FAIL otherwise (also
  // without a panel or list).
  static HRESULT CopyRecordTypeGroupList(panel::THalvion_Panel* Panel, TPanelInfo* PanelInfo,
                                         panel::TRecordTypeGroupList* RTGList);
  // Stores Value as the panel information's MonitoringEnabled and raises the site manager's
  // OnMonitoringStatus, only when it differs.
  static void StoreMonitoringEnabled(TPanelInfo* PanelInfo, bool Value);
};

}  // namespace comm
