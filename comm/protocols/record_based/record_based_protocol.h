// The record-based protocols: one implementation behind the Solvanta panels' two protocol
// versions and the WQ1550 wireless panel's protocol. The three speak the same record
// messages and differ in a handful of constants and steps, which the class's table of
// differences (TRecordBasedTraits) names; the family classes in solvanta/ and wq1550/ only
// pick their row.
//
// What is here: the object and its panel, the connection batches for every sequence and
// connection type, the judgement of the identification and the login follow-up, the
// completion of the connection, the dispatch of completed jobs by data type, the heartbeat
// and the WQ1550 keep-alive, the block counters (reads, replies, comparison, changed-record
// list, notifications, acknowledged writes), the disconnection batch and the automatic
// operations; record reads and writes with their replies; the Solvanta bus modules'
// programming (reads, writes, deletes, lists) with its replies; events, monitoring, troubles
// and commands in files of their own.
//
// Login names and passwords travel in the messages only: nothing here logs them.
// Main thread only (the site manager hands every link result to it); no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comm/protocol/base_site_manager.h"
#include "netmsg/memory_stream.h"

namespace netmsg {
class TNXPID0003_BankInfo;
class TNXPID0003_FirstSyncExMessage;
class TNXPID0020_Message_FirstSyncZero;
class TNXConfigSelectStack_V2_Message;
class TNXCustomMessageList;
class TNXPID0001_LoginMessage;
class TNXPID0012_ExecuteMessage;
class TNXPID0007_RegisteredModuleInfoMessage;
class TNXPID000D_WritePhysicalMessage;
class TNXBatchProcessProgress;
}  // namespace netmsg

namespace panel {
class TWQ1550Panel;
class TPanelModule;
class TModuleInfo;
}  // namespace panel

namespace monitoring {
class TModuleStatus;
}

namespace comm {

class TSite;
class TNXSolvantaRecordTypeParser;
class TNXWQ1550RecordTypeParserV1;

enum class TRecordBasedClass : uint8_t { rbSolvantaV1, rbSolvantaV2, rbWQ1550 };

// The differences between the three classes.
struct TRecordBasedTraits {
  TRecordBasedClass Class;
  const char* Name;
  bool WritesPCCompatibility;  // the PC ids go into the panel information at construction
  uint16_t PCCompatibilityID;
  uint16_t PCRadicalCompatibilityID;
  std::vector<uint16_t> DefaultPIDs;  // empty: no protocol-id list kept
  int32_t BlockCounterRecordType;
  int32_t BlockCounterRecordNo;
  bool StackOverQP903;
  int32_t MinMasterLength;  // the shortest block-counter master item taken (Solvanta)
  uint32_t MaxFrameSize;    // 0: the messages' retry values take no frame size
};

const TRecordBasedTraits& RecordBasedTraits(TRecordBasedClass Class);

// The live-value sections of the WQ1550 panel read after a heartbeat reply (bit n of a byte).
enum class TWQ1550PollSectionStatus : uint8_t {
  pssReadIPRegistrationStatus,
  pssReadAllPGMSignalStrength,
  pssReadAllZoneSignalStrength,
  pssReadAllDoorBellSignalStrength,
  pssReadAllWirelessModuleSignalStrength,
};
using TWQ1550PollSectionsStatus = uint8_t;

// Job data types the record-based protocols give their jobs.
namespace record_based_data_type {
inline constexpr uint32_t kRead = 0;
inline constexpr uint32_t kWrite = 1;
inline constexpr uint32_t kModuleStatusList = 2;
inline constexpr uint32_t kBlockCounter = 3;
inline constexpr uint32_t kRAMStatus = 4;
inline constexpr uint32_t kDisconnect = 5;
inline constexpr uint32_t kModuleRawRead = 15;
inline constexpr uint32_t kModuleRawWrite = 16;
inline constexpr uint32_t kPanelFileWrite = 21;
inline constexpr uint32_t kModuleReadAllV1 = 22;
inline constexpr uint32_t kModuleReadPhysical = 23;
inline constexpr uint32_t kModuleWrite = 24;
inline constexpr uint32_t kModuleWriteSync = 25;
inline constexpr uint32_t kModuleReadAll = 26;
inline constexpr uint32_t kModuleList = 28;
inline constexpr uint32_t kPostLogin1 = 32;
inline constexpr uint32_t kPostLogin2 = 33;
inline constexpr uint32_t kWriteAll = 35;
inline constexpr uint32_t kWirelessList = 38;
inline constexpr uint32_t kAutomaticEnd = 55;
inline constexpr uint32_t kEventUploadFinished = 56;
}  // namespace record_based_data_type

class TRecordBasedCOMProtocol : public TCOMProtocol {
 public:
  TRecordBasedCOMProtocol(TSite* Owner, TRecordBasedClass Class);
  ~TRecordBasedCOMProtocol() override;

  const TRecordBasedTraits& Traits() const { return fTraits; }
  TSite* Owner() const { return fOwner; }
  // The bound panel when it is of the class's panel class, else null.
  panel::THalvion_Panel* PanelRef() const { return fPanelRef; }
  const netmsg::TNXMemoryStream& SupportedPIDList() const { return fSupportedPIDList; }
  bool PIDListRetrieved() const { return fPIDListRetrieved; }
  TWQ1550PollSectionsStatus PollSectionsStatus() const { return FPollSectionsStatus; }

  // ---- Object and panel.
  void SetPanel(panel::THalvion_Panel* Panel) override;
  // The panel's record-type group list into RTGList, or the store's through OnGetAllRecordType.
  HRESULT GetAllRecordTypes(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList);
  // The records a write-all builds its items from: the panel's own image when it holds one
  // (the items are only read from it, so no copy is made), else the store's filled into
  // Copy; null when there are none.
  const panel::TRecordTypeGroupList* RecordsToWrite(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList& Copy);
  // Takes the panel's protocol-id list (V2, WQ1550); UseDefault keeps the list held so far.
  void NXUpdateSupportedPIDList(netmsg::TNXMemoryStream* PIDList, bool UseDefault) override;
  // S_OK for the Solvanta classes without action; E_FAIL for WQ1550.
  HRESULT NXRestoreBlockCounters(TPanelInfo* PanelInfo) override;

  // ---- Connection, identification and login.
  HRESULT NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID, foundation::TMemoryStream* MS,
                                      const std::string& Password1, const std::string& Password2, bool Installer,
                                      TSMConnectionSequence ConnectionSequence) override;
  int32_t NXHandleSuccessfullPanelIdentification(netmsg::TNXCustomMessage* Msg, uint32_t JobID,
                                                 int32_t& Status) override;
  int32_t NXHandleLoginSuccessfull(uint32_t JobID, netmsg::TNXCustomMessage* Msg) override;
  // Solvanta: the user-record geometry of the panel's firmware.
  void SetUserRecordGeometry(TPanelInfo* PanelInfo);
  HRESULT NXProcess_PostLogin1(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  HRESULT NXProcess_PostLogin2(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  HRESULT NXProcess_ModuleList(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);

  // ---- Dispatch, heartbeat and keep-alive.
  bool NXHandleBatchMessageReceived(TMessage& Msg) override;
  HRESULT NXHeartBeatMessage(TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NXMsg) override;
  // The family's heartbeat batch (RAM status and block-counter master reads; the WQ1550
  // counters and the polled panel status).
  void BuildHeartBeatBatch(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch);
  HRESULT NXKeepConnectionAlive(TPanelInfo* PanelInfo) override;
  HRESULT ProcessModuleListResult(uint32_t JobID, netmsg::TNXCustomMessage* Msg);
  HRESULT RefreshMacroAndOutputStatus(TPanelInfo* PanelInfo, uint32_t& JobID);
  // The WQ1550 panel's request hooks: the section is read after the next heartbeat reply.
  int32_t RequestIPRegistrationStatus(panel::THalvion_Panel* Sender);
  int32_t RequestPGMSignalStrength(panel::THalvion_Panel* Sender);
  int32_t RequestZoneSignalStrength(panel::THalvion_Panel* Sender);
  int32_t RequestDoorBellSignalStrength(panel::THalvion_Panel* Sender);
  int32_t RequestWirelessModuleSignalStrength(panel::THalvion_Panel* Sender);

  // ---- Block counters.
  HRESULT NXPanelReadChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID, foundation::TIntegerList* GroupIDList,
                                        bool WritingOperation, bool LastMsg, bool PassThrough,
                                        uint32_t DataType) override;
  HRESULT NXProcess_BlockCounter(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg, uint32_t DataType) override;
  HRESULT NXProcess_BlockCounter(TNXBlockCounterNotifyMsg* Msg, panel::TDataType DataType) override;
  HRESULT NXProcess_BlockCounters(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  bool NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) override;
  HRESULT NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                        bool IncludeModules) override;
  HRESULT NXHandleWriteWithBlockCountersAcknowledged(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage* BatchMsg) override;
  void NXUpdateRegisteredModulesBlockCounters(netmsg::TNXPID0007_RegisteredModuleInfoMessage* NXMsg);

  // ---- Record reads and writes.
  // V1 and V2; WQ1550 keeps the base's refusal (its reads take a tag, below).
  HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                          foundation::TIntegerList* GroupIDList, bool DoGetNextJobIDNumber) override;
  HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                          foundation::TIntegerList* RecNoList, foundation::TIntegerList* GroupIDList,
                          bool DoGetNextJobIDNumber) override;
  // WQ1550 only: Tag 0 or more is given to every read item; a negative one leaves the default.
  HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                          foundation::TIntegerList* GroupIDList, bool DoGetNextJobIDNumber, int32_t Tag);
  HRESULT NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                          foundation::TIntegerList* RecNoList, foundation::TIntegerList* GroupIDList,
                          bool DoGetNextJobIDNumber, int32_t Tag);
  HRESULT NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                           bool OnlyChanges, bool DoGetNextJobIDNumber) override;
  HRESULT NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                           foundation::TIntegerList* RecNoList, foundation::TIntegerList* GroupIDList, bool OnlyChanges,
                           bool DoGetNextJobIDNumber) override;
  HRESULT NXPanelWriteDataEx(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                             foundation::TIntegerList* RecNoList, bool DoGetNextJobIDNumber,
                             netmsg::TNXBatchMessage* BatchMsg, bool LastMsg) override;
  // One completed read item into the panel's store (the block-counter record's sub-groups
  // included).
  HRESULT NXProcess_RecordReadMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXProcess_RecordWriteMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  void NXHandleRecordReadMessage(netmsg::TNXBatchProcessProgress* ProgressMsg, uint32_t JobID) override;
  HRESULT NXProcess_WritePanelFileMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  // V1's module read of all programming: only checked.
  HRESULT NXProcess_ModuleReadAllData(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);

  // ---- Bus-module programming (Solvanta).
  HRESULT NXModulePrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool ForceRead) override;
  HRESULT NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber, bool LastMsg,
                           bool EEPROMOnly) override;
  HRESULT NXModuleReadPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) override;
  HRESULT NXModuleReadAllPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                      bool DoGetNextJobIDNumber) override;
  HRESULT NXModuleWritePhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                    bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule) override;
  using TCOMProtocol::NXModuleWriteData;
  HRESULT NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                            bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule, bool SyncModule,
                            bool UpdateCounters, bool EEPROMOnly) override;
  // V2: the writes of one module appended to Execute, not queued.
  HRESULT AppendModuleWrite(panel::TModuleInfo* ModuleInfo, netmsg::TNXPID0012_ExecuteMessage* Execute,
                            bool OnlyChanges, bool WriteToModule, bool SyncModule);
  HRESULT NXModuleDeleteProgramming(panel::TModuleInfo* ModuleInfo) override;
  HRESULT NXModuleProgrammingGetList(TPanelInfo* PanelInfo) override;
  HRESULT NXModuleWritePhysicalDataPerformanceTest(int32_t BusAddress, const std::string& SerialNo,
                                                   int32_t EepromSize, int32_t MaxBlockSize, uint32_t& JobID,
                                                   bool DoGetNextJobIDNumber, bool LastMsg,
                                                   bool WriteToModule) override;
  HRESULT NXProcess_ModuleRawReadMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleRawWriteMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleReadPhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleReadAllPhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleReadAllPhysicalMessageOnProgression(netmsg::TNXBatchProcessProgress* ProgressMsg) override;
  HRESULT NXProcess_ModuleWritePhysicalMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleProgrammingDeleteMessage(uint32_t JobID, netmsg::TNXPID000D_DeleteMessage* NXMSg) override;
  HRESULT ApplyAcknowledgedModuleWrite(netmsg::TNXPID000D_WritePhysicalMessage* Msg, panel::TPanelModule* Module);

  // ---- Whole programming: preparing, reading and writing all records, the WQ1550 pages,
  // recovering and writing all programming (record_based_transfers.cpp).
  HRESULT NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool IncludeModules) override;
  HRESULT NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                                  bool IncludeModules) override;
  HRESULT NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) override;
  HRESULT NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                             bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) override;
  HRESULT NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL,
                              bool DoGetNextJobIDNumber, bool WriteToModule, bool ForcePanelWrite, bool SyncModule,
                              bool MooreData) override;
  // V2: the write-all kept while the panel made new macro ids, refilled with what RTL (a
  // fresh preparation) selects and queued in place of the kept one; E_FAIL for the others.
  HRESULT NXPanelUpdateDataToBeWritten(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                       panel::TSRecordTypeList* RTL, bool DoGetNextJobIDNumber, bool WriteToModule,
                                       bool ForcePanelWrite, bool SyncModule);
  using TCOMProtocol::NXPanelReadDataGroup;
  using TCOMProtocol::NXPanelWriteDataGroup;
  // WQ1550: the transfer page GroupAddressID of the panel; E_FAIL without such a page.
  HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) override;
  HRESULT NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                     bool WriteToModule) override;
  const netmsg::TNXPID0012_ExecuteMessage* BatchToUpdate() const { return fBatchToUpdate.get(); }
  const panel::TSRecordTypeList* LastRTL() const { return fLastRTL.get(); }

  // ---- Resetting the image to defaults and the data dump (record_based_defaults.cpp).
  // Asking the panel itself to reset records is refused: E_FAIL, JobID untouched.
  HRESULT NXPanelResetToDefaultData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                                    foundation::TIntegerList* GroupIDList) override;
  HRESULT NXPanelResetAllToDefaultData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                       foundation::TIntegerList* RecNoList,
                                       foundation::TIntegerList* GroupIDList) override;
  HRESULT ResetAllDevicesDataToDefault(TPanelInfo* PanelInfo) override;
  HRESULT ResetPanelDataToDefault(TPanelInfo* PanelInfo) override;
  // Four text files of the image and the default image in the "Data Dump" folder of the
  // installation's writable data folder.
  void SavePanelDataToFile() override;

  // ---- Output and macro control (V2; the others keep the base's refusal;
  // record_based_macros.cpp).
  HRESULT NXOutputCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) override;
  HRESULT NXMacroCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) override;
  HRESULT NXMacroSpecialModeCommand(TPanelInfo* PanelInfo, TMacroSpecialActionList* MacroSpecialActionList) override;
  // MacroUIDCount outside 1..255 is refused (E_FAIL) and nothing is sent.
  HRESULT NXCreateUniqueMacroID(TPanelInfo* PanelInfo, uint32_t JobId, int32_t MacroUIDCount,
                                progress::TComTransferInfoList*& TransferInfoList) override;
  HRESULT NXProcess_MacroUIDResults(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);

  // ---- Buffered and live events (record_based_events.cpp). The first sync asks the panel
  // which ids of its event banks are new, each range is then read by one buffered-event
  // request whose chunks the link decodes; the upload ends when the last request ended.
  HRESULT NXRegisterLiveEvent(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXEventGroup EventGroup,
                              bool LastMsg) override;
  // WQ1550: E_FAIL, nothing sent (its live events stay registered).
  HRESULT NXMonitoringStop(TPanelInfo* PanelInfo, netmsg::TNXEventGroup EventGroup) override;
  HRESULT NXProcess_RegisterLiveEvent(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  // V2, WQ1550: the site manager raises live events only while they are not paused.
  void NXPauseLiveEventProcess(TPanelInfo* PanelInfo);
  void NXStartLiveEventProcess(TPanelInfo* PanelInfo);
  bool NXProcessLiveEvent(TPanelInfo* PanelInfo) const;
  // V1, WQ1550 (WQ1550: EventCount 1-255 reads only the last EventCount events).
  HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t EventID, int32_t EventCount,
                              int32_t AccessEventCount) override;
  // V2, WQ1550: from the store's highest id of each bank on.
  HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID,
                              TBufferedEventObjectRangeList* EventRangeList) override;
  // A first-sync answer of a completed job (the per-message handling).
  void NXProcess_FirstSyncAnswer(uint32_t JobID, netmsg::TNXCustomMessage* Msg);
  HRESULT NXGetBufferEvent(TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& JobID, uint32_t EventStart,
                           uint32_t EventEnd, uint32_t EventCount) override;
  // V1: bank info Bank of a multi-bank first-sync answer.
  bool NXGetBufferEventRange(netmsg::TNXCustomMessage* Msg, int32_t Bank, uint32_t& EventStart, uint32_t& EventEnd,
                             uint32_t& EventCount) override;
  // V1, V2.
  bool NXGetBufferEventRange(netmsg::TNXPID0003_FirstSyncMessage* Msg, uint32_t& EventStart, uint32_t& EventEnd,
                             uint32_t& EventCount) override;
  // V2.
  bool NXGetBufferEventRange(netmsg::TNXPID0003_BankInfo* BankInfo, uint32_t EventStart, uint32_t EventEnd,
                             uint32_t EventCount);
  // WQ1550.
  bool NXGetBufferEventRange(netmsg::TNXPID0020_Message_BankInfo_Item* BankInfo, uint32_t EventStart,
                             uint32_t EventEnd, uint32_t EventCount) override;
  // V2, WQ1550: every range the store still knows, in one job.
  HRESULT NXGetAllBufferEvents(TPanelInfo* PanelInfo);
  HRESULT NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  HRESULT NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t AccessEventCount,
                                   uint32_t& JobID) override;
  bool NXHandleBufferedEvents(TMessage& Msg) override;
  bool NXHandleBufferEventUploadFinished(TMessage& Msg) override;
  HRESULT NXCancelBufferEventUpload(TPanelInfo* PanelInfo) override;
  void SetMonitoringEnabled(TPanelInfo* PanelInfo, bool Value) override;

  // ---- Monitoring start, module status list and live status (record_based_monitoring.cpp).
  // The RAM-status answers are decoded by the link; the site manager hands each changed item
  // to the NXUpdate... operations below, which raise its status events.
  HRESULT NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                            bool LoadBufferEvent, bool LoadOutputStatus) override;
  // V1, V2; with a caller's batch the reads are only appended (E_FAIL: the caller queues).
  HRESULT NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg,
                                      bool LoadAll) override;
  // The RAM-status reads of one record type, records 1 to Count, appended to Batch; whether
  // one was appended.
  bool AddRAMStatusReads(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch, int32_t RecordType, int32_t Count);
  void NXUpdateZoneStatus(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus, bool RamStatus) override;
  void NXUpdateDoorStatus(uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus, panel::TDoorContactStatus ContactStatus,
                          panel::TDoorContactStatus REXStatus, int32_t UnlockTimer) override;
  void NXUpdatePartitionStatus(uint32_t PartitionNo, const panel::TPartitionsStatus& PartitionStatus) override;
  void NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                            const std::string& Value) override;
  void NXUpdatePGMStatus(monitoring::TMPGMStatus* PGMStatus) override;
  void NXUpdateOutputStatus(monitoring::TMOutputStatus* OutputStatus) override;
  void NXUpdateMacroStatus(monitoring::TMMacroStatus* MacroStatus) override;
  void NXUpdateAUXStatus(monitoring::TMAUXStatus* AUXStatus) override;
  void NXUpdateIPStatus(monitoring::TMIPStatus* IPStatus) override;
  void NXUpdateGlobalSystemStatus(monitoring::TMGlobalSystemStatus* GlobalSystemStatus, int32_t index) override;
  void NXUpdateGlobalSystemPanelStatus(monitoring::TMMonitoringPanelStatus* MonitoringPanelStatus,
                                       int32_t index) override;
  void NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) override;
  // The panel clock, supply voltages and GSM state carried in record answers.
  HRESULT NXProcess_UpdatePanelDateTime(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXProcess_UpdateSupply(uint32_t JobID, netmsg::TNXPID0007_ReadMessage* NXMsg) override;
  HRESULT NXProcess_UpdateGSMSignalStrength(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg);

  // ---- Trouble reporting (record_based_troubles.cpp): each trouble bit of a status item
  // adds (set) or removes (clear) its trouble kind for the item.
  void NXUpdateZoneTroubleStatus(TAccount* Account, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus) override;
  void NXUpdateIPTroubleStatus(TAccount* Account, uint32_t IPReceiverNo, const panel::TIPsStatus& IPStatus) override;
  void NXUpdatePartitionTroubleStatus(TAccount* Account, uint32_t PartitionNo,
                                      const panel::TPartitionsStatus& PartitionStatus) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* ModuleStatusList) override;
  void NXUpdateGlobalSystemTroubleStatus(TAccount* Account,
                                         monitoring::TMGlobalSystemStatus* GlobalSystemStatus) override;
  // WQ1550 only.
  void NXGetGlobalSystemPanelStatusTroubles(TAccount* Account, monitoring::TMMonitoringPanelStatus* MPS) override;

  // ---- Panel commands (record_based_commands.cpp): each message queued by itself under a
  // new job; the answers go to the site manager and the status model, not here.
  HRESULT NXPanelCommand(TPanelInfo* PanelInfo, int32_t Command) override;
  HRESULT NXModuleCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                          netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXAreaCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXZoneCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXDoorCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList,
                        const TSystemTime& DTDelta) override;
  HRESULT NXAuxCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                       foundation::TIntegerList* IDList, const TSystemTime& DTDelta) override;
  HRESULT NXPGMCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                       foundation::TIntegerList* IDList, const TSystemTime& DTDelta, uint8_t DimValue,
                       uint16_t LinkCode) override;
  HRESULT NXBeepPulseCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXRebootPanelCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXLCDMessageCommand(TPanelInfo* PanelInfo, int32_t Command, const std::string& Msg) override;
  HRESULT NXLocateCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command) override;
  HRESULT NXBroadcastLabelsCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXSyncPanelMemoryCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXScanModuleCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXInstallerTestCommand(TPanelInfo* PanelInfo, int32_t Command) override;
  HRESULT NXTestDTMFUniqueCommand(TPanelInfo* PanelInfo, int32_t FrequencyID) override;
  HRESULT NXTestDTMFHiLoCommand(TPanelInfo* PanelInfo, int32_t LoFrequencyID, int32_t HiFrequencyID) override;
  HRESULT NXTestReportCodeCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXForceHangupCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXForceAnswerCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXRawReadDebugCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXDiagnosticRegisterDump(TPanelInfo* PanelInfo, uint8_t Category, uint8_t DetailLevel) override;
  HRESULT NXDiagnosticUnregisterDump(TPanelInfo* PanelInfo, uint8_t Category) override;
  HRESULT NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) override;

  // ---- WQ1550 GPRS call-back and receiver registration (record_based_callback.cpp). The
  // call-back runs on a request link of its own: connect to the call-back server (tag 58),
  // send the request (59), disconnect (60) and free the link, each step started by the
  // completion of the one before; the site's own link listens for the panel meanwhile.
  HRESULT NXAutomaticGPRSCallback_ConnectToServer(TPanelInfo* PanelInfo) override;
  HRESULT NXAutomaticGPRSCallback_SendConnectionRequest(TPanelInfo* PanelInfo) override;
  HRESULT NXAutomaticGPRSCallback_DisconnectFromServer(TPanelInfo* PanelInfo) override;
  HRESULT NXProcess_GPRSCallback_DisconnectFromServer(netmsg::TNXCustomMessage* InNXMsg);
  // Msg.LParam: the request link's thread id.
  bool NXHandleMsgCompleted(TMessage& Msg) override;
  HRESULT NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) override;
  HRESULT NXSMSRegisterCommand(TPanelInfo* PanelInfo, int32_t SMSReceiverNo) override;
  HRESULT ForceReceiverRegister(int32_t ReceiverNo);

  // ---- Disconnection and automatic operations.
  HRESULT NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) override;
  // The batch the link sends before it closes: cancel-all, the logout the class and
  // connection type ask for, the channel disconnection.
  void BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence Sequence,
                               netmsg::TNXBatchMessage& Batch);
  HRESULT NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                       TScheduleProgrammingType ProgrammingType) override;

 protected:
  HRESULT GetRecordTypeGroupList(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override {
    return GetAllRecordTypes(PanelInfo, RTGList);
  }

 private:
  bool IsV1() const { return fTraits.Class == TRecordBasedClass::rbSolvantaV1; }
  bool IsV2() const { return fTraits.Class == TRecordBasedClass::rbSolvantaV2; }
  bool IsWQ() const { return fTraits.Class == TRecordBasedClass::rbWQ1550; }
  bool IsSolvanta() const { return !IsWQ(); }
  TPanelInfo* Info() const;
  panel::TWQ1550Panel* WQPanel() const;
  // Whether the panel information's panel object is of the class's panel class.
  bool IsClassPanel(const foundation::THalvionObject* Object) const;
  void Retry(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const;
  uint8_t LoginTimeout(const TPanelInfo* PanelInfo) const;

  // Connection batches.
  HRESULT BuildV1Batch(TPanelInfo* PanelInfo, uint32_t JobID, const std::string& Password1,
                       const std::string& Password2, bool Connect, progress::THNPConnection& Seq);
  void BuildV2PIDListBatch(TPanelInfo* PanelInfo, TSMConnectionSequence Sequence, progress::THNPConnection& Seq);
  void BuildV2LoginBatch(TPanelInfo* PanelInfo, const std::string& Password1, const std::string& Password2,
                         progress::THNPConnection& Seq);
  void BuildWQConnectBatch(TPanelInfo* PanelInfo, bool Connect, progress::THNPConnection& Seq);
  void BuildWQLoginBatch(TPanelInfo* PanelInfo, const std::string& Password1, const std::string& Password2,
                         progress::THNPConnection& Seq);
  void AddWQConfig(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch);
  void AddPanelSteps(TPanelInfo* PanelInfo, netmsg::TNXCustomMessageList& Steps, bool PIDList);
  void FillLogin(netmsg::TNXPID0001_LoginMessage& Login, TPanelInfo* PanelInfo, const std::string& Password1,
                 const std::string& Password2);
  std::unique_ptr<netmsg::TNXConfigSelectStack_V2_Message> StackWithPIDs() const;
  void AddModemSetUp(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch);
  void CompleteConnection(TPanelInfo* PanelInfo);

  // Dispatch.
  void PerMessageHandling(uint32_t JobID, netmsg::TNXBatchMessage* Batch, bool& Read, bool& Data);
  void HandleHeartBeatReply(uint32_t JobID, netmsg::TNXBatchMessage* Batch);
  void HandleWriteResults(uint32_t JobID, netmsg::TNXBatchMessage* Batch);
  void EndOfProgrammingRead(uint32_t JobID, netmsg::TNXBatchMessage* Batch);
  void CopyIdentityToPanel(TPanelInfo* PanelInfo);
  void DispatchMessage(TMessage& Msg);
  HRESULT ReadLiveSections(TPanelInfo* PanelInfo);
  // Records the section as asked for; 0.
  int32_t Ask(TWQ1550PollSectionStatus Section);
  HRESULT ReadIPRegistrationRAMStatus(TPanelInfo* PanelInfo);
  // The RAM status, then (when queued) the IP-registration status record.
  HRESULT ReadIPRegistration(TPanelInfo* PanelInfo);
  HRESULT ReadSection(TPanelInfo* PanelInfo, const std::vector<int32_t>& RecordTypes, int32_t GroupID, int32_t Tag);

  // Block counters.
  panel::TDataStreamList* BlockCounterRecord(TPanelInfo* PanelInfo) const;
  HRESULT ProcessSolvantaCounters(uint32_t JobID, netmsg::TNXPID0007_ReadMessage& Msg, uint32_t DataType);
  HRESULT ProcessWQCounters(uint32_t JobID, netmsg::TNXPID0007_ReadMessage& Msg);
  void RaiseCounterEvents(TPanelInfo* PanelInfo, bool ReceivedEmpty, bool StoredEmpty);
  HRESULT ReadRAMStatusOfChangedGroups(TPanelInfo* PanelInfo, const std::vector<int32_t>& Indexes);
  bool BlockCounterJobEndV1(uint32_t JobID, netmsg::TNXBatchMessage* Batch);

  HRESULT QueueEndMarker(TPanelInfo* PanelInfo);

  // Events.
  TAccount* Account() const;
  void FirstSyncAnswerV2(TPanelInfo* PanelInfo, netmsg::TNXPID0003_FirstSyncExMessage& Msg);
  void FirstSyncAnswerWQ(TPanelInfo* PanelInfo, netmsg::TNXPID0020_Message_FirstSyncZero& Msg);
  // One request per range of the list, in order; the sum of their event counts.
  uint64_t RequestRanges(TPanelInfo* PanelInfo);
  // Registration of one receiver record (record type 20, record RecordNo).
  HRESULT RegisterReceiver(TPanelInfo* PanelInfo, int32_t RecordNo, bool SMS);
  // The first request link of the call-back, or 0.
  uint32_t CallBackLink() const;

  // Whole programming.
  // One read item per record of the type, from the changed-record entry's selected records
  // (Entry) or every record of the type; WQ1550 with the record's groups and Overwrite.
  void AddReadItems(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Container, int32_t RecordType,
                    const panel::TSRecordType* Entry, bool Overwrite, bool AckItems);
  HRESULT ReadAllV1(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL, bool MooreData);
  HRESULT ReadAllV2(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL, bool MooreData);
  HRESULT ReadAllWQ(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL, bool MooreData,
                    bool Overwrite);
  HRESULT WriteAllV1(TPanelInfo* PanelInfo, uint32_t& JobID, const panel::TRecordTypeGroupList& Rtg, bool OnlyChanges,
                     panel::TSRecordTypeList* RTL, bool WriteToModule, bool ForcePanelWrite);
  HRESULT WriteAllV2(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL,
                     bool WriteToModule, bool ForcePanelWrite, bool SyncModule, bool MooreData);
  HRESULT WriteAllWQ(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL,
                     bool ForcePanelWrite);
  // V2's record selection into Execute (Kept: records unselected there stay out); whether
  // an item was added.
  bool SelectWriteRecordsV2(TPanelInfo* PanelInfo, netmsg::TNXPID0012_ExecuteMessage& Execute,
                            const panel::TSRecordTypeList* RTL, const panel::TSRecordTypeList* Kept,
                            bool ForcePanelWrite, bool OnlyChanges);
  // The module information a selected module entry names, or null.
  panel::TModuleInfo* ModuleOfEntry(TPanelInfo* PanelInfo, const panel::TSCustomRecordType* Entry) const;
  HRESULT WholeProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber, bool Recover,
                           bool WriteToModule);
  // Every (record type, record, group) of the bound panel's image.
  struct TGroupAddress {
    uint32_t RecordType, RecordNo, GroupID;
  };
  std::vector<TGroupAddress> ImageGroups() const;
  uint32_t FamilyGroupLength(uint32_t RecordType, uint32_t GroupID) const;
  bool TakesDefaultFromImage(uint32_t RecordType, uint32_t RecordNo) const;

  // Records.
  std::unique_ptr<netmsg::TNXBatchMessage> NewRecordContainer(TPanelInfo* PanelInfo, bool Write) const;
  // One write item of the class for the record; null when the parser wrote nothing.
  // GroupIDList (WQ1550): the groups to write when given and not empty.
  std::unique_ptr<netmsg::TNXCustomMessage> RecordWriteItem(TPanelInfo* PanelInfo, uint32_t RecordType,
                                                            panel::TDataStreamList* DSL, bool OnlyChanges,
                                                            const foundation::TIntegerList* GroupIDList = nullptr) const;
  // The same with the writer's parsers made once for a whole container (a write-all makes
  // thousands of items).
  struct TRecordWriters {
    std::shared_ptr<const TNXSolvantaRecordTypeParser> Solvanta;
    std::shared_ptr<const TNXWQ1550RecordTypeParserV1> WQ;
  };
  TRecordWriters RecordWriters() const;
  std::unique_ptr<netmsg::TNXCustomMessage> RecordWriteItem(const TRecordWriters& Writers, TPanelInfo* PanelInfo,
                                                            uint32_t RecordType, panel::TDataStreamList* DSL,
                                                            bool OnlyChanges,
                                                            const foundation::TIntegerList* GroupIDList = nullptr) const;
  HRESULT QueueRecords(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Container, uint32_t& JobID,
                       uint32_t DataType, bool LastMsg);
  HRESULT ReadCounterGroupsAfterWrite(TPanelInfo* PanelInfo, uint32_t& JobID, foundation::TIntegerList& Groups,
                                      bool LastMsg);
  bool UpdateRecordBlockCounters(int32_t RecordType, int32_t RecordNo);

  // Modules.
  panel::TPanelModule* ModuleOfRequest(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus*& Status);
  void CopyOldImage(monitoring::TModuleStatus* Status);
  HRESULT QueueModule(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus* Status,
                      netmsg::TNXCustomMessage& Container, uint32_t& JobID, uint32_t DataType, bool LastMsg);
  std::unique_ptr<netmsg::TNXBatchMessage> NewModuleContainer(bool Execute, bool Write, bool NotifyOnPush) const;
  HRESULT AddModuleWriteMessages(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus* Status,
                                 panel::TPanelModule* Module, netmsg::TNXBatchMessage& Container, bool OnlyChanges,
                                 bool WriteToModule, bool SyncModule, bool Delete);
  // The module a reply names, by serial number or (raw replies) by bus address.
  panel::TPanelModule* ModuleOfReply(const std::string& SerialNo, int32_t BusAddress, panel::TModuleInfo*& Info,
                                     monitoring::TModuleStatus*& Status);
  void FinishModule(panel::TModuleInfo* Info, panel::TPanelModule* Module, monitoring::TModuleStatus* Status,
                    bool Read, bool ClearChanged);
  void UpdateModuleBlockCounters(int32_t BusAddress);
  // Merges a physical read (or read-all) reply into the images of the module with serial
  // number SerialNo through Parse and, merged, updates its counters and marks it read and
  // unchanged. Empty when the site has no such module.
  std::optional<HRESULT> MergePhysicalRead(
      const std::string& SerialNo,
      const std::function<HRESULT(panel::TDSMemoryStream& File, panel::TDSMemoryStream& Device,
                                  panel::TDSMemoryStream& Old, bool& Different)>& Parse);
  void ProcessModuleEndWithBlockCounter(uint32_t JobID, netmsg::TNXCustomMessage* Msg);
  void ProcessModuleWriteResult(netmsg::TNXPID000D_WritePhysicalMessage* Msg, panel::TModuleInfo* Info,
                                panel::TPanelModule* Module, monitoring::TModuleStatus* Status);

  const TRecordBasedTraits& fTraits;
  TSite* fOwner;                                  // not owned
  panel::THalvion_Panel* fPanelRef = nullptr;     // not owned
  netmsg::TNXMemoryStream fSupportedPIDList;
  bool fPIDListRetrieved = false;
  // While a batch's replies are stored, the panel's and the file's counters are compared once
  // at its end instead of after every record (the comparison walks every counter group).
  bool fCounterCheckDeferred = false;
  bool fCounterCheckDue = false;
  std::unique_ptr<netmsg::TNXPID0012_ExecuteMessage> fBatchToUpdate;  // V2
  std::unique_ptr<panel::TSRecordTypeList> fLastRTL;                  // V2
  uint32_t fMaxFrameSize = 0;
  TWQ1550PollSectionsStatus FPollSectionsStatus = 0;
};

// The family site managers share this one: it owns the protocol and creates the family's
// block-counter groups from the store.
class TRecordBasedSiteManager : public TBaseSiteManager {
 public:
  TRecordBasedSiteManager(TSite* Owner, TRecordBasedClass Class);

  // The block-counter record from the store (or fresh when the stored form cannot be read,
  // which is logged), then every block-counter group through the family's parser.
  void CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override;

 protected:
  TSite* FOwner;  // not owned
  TRecordBasedClass FClass;
};

// The family site manager of a site by its panel's class (a Solvanta panel, a WQ1550
// panel), or null for any other panel.
std::unique_ptr<TBaseSiteManager> CreateRecordBasedSiteManager(TSite* Site, panel::THalvion_Panel* Panel);

}  // namespace comm
