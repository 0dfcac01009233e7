// The Quillor protocols: the maker's legacy programming protocols of the Ventrima OLA access
// panels (variable-length frames, TQuillorVariableCommProtocolV1) and of the WQ/RT/Y panels
// (37-byte frames, TQuillor37CommProtocolV1). Both travel as PID0004 messages on the site's
// link; the network library frames them. The two classes are one implementation with a
// table of what differs per class (TQuillorTraits): products and firmware gates, the stack,
// retry settings, the block-counter area and the keep-alive frames.
//
// What is here: the object and its panel, the dispatch of completed jobs by data type, the
// connection batches for every sequence and connection type, the identification, the login,
// the heartbeat, the keep-alive, the first RAM status read of the monitoring, and the block
// counters (reads, replies, comparison, changed-record list, restore); programming transfers,
// events, module lists and versions, live status and troubles, and the camera modules' located
// addresses, commands with the panel clock and the IP-receiver registration, and the
// disconnection with the automatic operations, the memory key and the firmware upgrade in
// their own files.
//
// Panel ids, PC passwords and user codes travel in the messages only: nothing here logs
// them. Main thread only (the site manager hands every link result to it); no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/events/panel_event_record.h"
#include "comm/protocol/base_site_manager.h"
#include "comm/protocols/quillor/quillor_event_reads.h"
#include "netmsg/message_lists.h"
#include "panel/transfer_groups.h"

namespace panel {
class TCV47Module;
class TIPModuleList;
class TLocateIPModuleAdapter;
}  // namespace panel

namespace netmsg {
class TNXBatchMessage;
class TNXCustomMessageList;
class TNXPID0004_GetAllBlockCounters;
class TNXChannel_ConnectSerialMessage;
class TNXChannel_DisconnectMessage;
}  // namespace netmsg


namespace comm {

class TSite;

enum class TQuillorClass : uint8_t { qcVariable, qc37 };

// One supported product: refused below the firmware (version, revision byte), except at
// exactly the tolerated firmware; custom zones from CustomZonesFrom on.
struct TQuillorProduct {
  uint32_t ProductID;
  uint8_t MinVersion, MinRevision;
  bool HasTolerated;
  uint8_t ToleratedVersion, ToleratedRevision;
  uint8_t CustomZonesVersion, CustomZonesRevision;  // 0, 0: always
};

// The differences between the two classes.
struct TQuillorTraits {
  TQuillorClass Class;
  const char* Name;
  netmsg::TNXConfigSelectStackTypes Stack;
  int32_t QueueLowRatio;
  uint32_t RetryBase;                     // FRetryTimeout unless the IP module enciphers
  uint32_t RetryBaseLoginAndMonitoring;   // the same in the login-and-monitoring batch
  std::vector<TQuillorProduct> Products;
  uint32_t CounterBlockStart;  // the block-counter area of the panel's EEPROM
  uint8_t CounterBlockSize;    // bytes per read
  int CounterReads;            // reads that cover the area
  int32_t ImageRecordType;     // the whole-image record (record 0, group 0)
  uint32_t ImageSize;
};

const TQuillorTraits& QuillorTraits(TQuillorClass Class);

// A panel-protocol frame of Length bytes: Head, zeros, and the sum of the bytes before it
// (modulo 256) as the last byte. The keep-alive frames of both classes are made with it.
std::vector<uint8_t> QuillorSummedFrame(std::initializer_list<uint8_t> Head, size_t Length);
// The keep-alive the IP module sends to the panel for the class (variable: 8 bytes; 37-byte:
// 37 bytes).
std::vector<uint8_t> QuillorPanelKeepAliveFrame(TQuillorClass Class);
// The keep-alive frame sent on the channel itself (both classes): 72 00 .. 00 72, 37 bytes.
std::vector<uint8_t> QuillorRawKeepAliveFrame();

// The merge of a programming read: over [First, End) of the length the three images share
// (an empty old image counts as zeros), a byte the device changed follows it where the file
// still holds the old device byte or Overwrite is set; elsewhere the file keeps its byte and
// Conflict is set. Images of different lengths are logged.
size_t QuillorMergeLength(const std::vector<uint8_t>& File, const std::vector<uint8_t>& Old,
                          const std::vector<uint8_t>& Device);
void QuillorMergeRange(std::vector<uint8_t>& File, const std::vector<uint8_t>& Old,
                       const std::vector<uint8_t>& Device, size_t First, size_t End, bool Overwrite, bool& Conflict);

// Job data types these protocols give their jobs.
namespace quillor_data_type {
inline constexpr uint32_t kRead = 0;
inline constexpr uint32_t kWrite = 1;
inline constexpr uint32_t kBlockCounter = 3;
inline constexpr uint32_t kRAMStatus = 4;
inline constexpr uint32_t kDisconnect = 5;
inline constexpr uint32_t kModuleRead = 15;
inline constexpr uint32_t kModuleWrite = 16;
inline constexpr uint32_t kLiveEvents = 20;
inline constexpr uint32_t kAutomaticEnd = 55;
inline constexpr uint32_t kEventUploadFinished = 56;
inline constexpr uint32_t kModuleStatusList = 288;
inline constexpr uint32_t kModulesVersionUpdate = 289;
inline constexpr uint32_t kFirstSyncEvent = 290;
inline constexpr uint32_t kBufferedEvents = 291;
inline constexpr uint32_t kSingleModuleVersion = 315;
inline constexpr uint32_t kModuleRecords = 316;
inline constexpr uint32_t kInstallerAuthorization = 318;
inline constexpr uint32_t kModuleVersionQuery = 319;
inline constexpr uint32_t kFirmwareUpgradeStart = 320;
inline constexpr uint32_t kModuleOffLineEvents = 321;
}  // namespace quillor_data_type

// The tag of the block-counter reads; a counter reply tagged kCountersAfterOwnWrite was read
// right after the program's own write.
inline constexpr int32_t kQuillorCounterTag = 3;
inline constexpr int32_t kCountersAfterOwnWrite = 1;

class TQuillorCOMProtocol : public TCOMProtocol {
 public:
  TQuillorCOMProtocol(TSite* Owner, TQuillorClass Class);
  ~TQuillorCOMProtocol() override;

  const TQuillorTraits& Traits() const { return fTraits; }
  TSite* Owner() const { return fOwner; }
  panel::THalvion_Panel* PanelRef() const { return fPanelRef; }
  bool IsVariable() const { return fTraits.Class == TQuillorClass::qcVariable; }

  // ---- Object and panel.
  void SetPanel(panel::THalvion_Panel* Panel) override;
  // The panel's record-type groups into RTGList, or the store's through OnGetAllRecordType.
  HRESULT GetAllRecordType(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList);
  // The product id the model uses for one a panel reports.
  uint32_t NormalizeProductID(uint32_t ProductID) const;
  // Variable class: the address shift of a module's EEPROM packets.
  static uint8_t GetModuleAddressShift(uint32_t ProductID, bool Flag);
  // Variable class: whether the panel keeps more than one buffered-event list.
  bool SupportMoreThanOneBufferedEventList() const;
  bool SupportMoreThanOneBufferedEventListFlag() const { return FSupportMoreThanOneBufferedEventList; }
  // Variable class: 0 once for the first BXN32 module new enough on a panel that needs the
  // check; E_FAIL otherwise.
  HRESULT CheckBXN32VersionCompatibility(monitoring::TModuleStatus* Status);
  bool PanelSupportsCustomZones() const { return fPanelSupportsCustomZones; }
  bool ModuleListVersionAcquired() const { return FModuleListVersionAcquired; }
  bool PanelForcetoUpdateFileBlockCounter() const { return fPanelForcetoUpdateFileBlockCounter; }
  void SetPanelForcetoUpdateFileBlockCounter(bool Value) { fPanelForcetoUpdateFileBlockCounter = Value; }
  bool ResyncBlockCounters() const { return fResyncBlockCounters; }
  void SetResyncBlockCounters(bool Value) { fResyncBlockCounters = Value; }

  // ---- Dispatch.
  bool NXHandleBatchMessageReceived(TMessage& Msg) override;
  bool NXHandleMsgCompleted(TMessage& Msg) override;
  bool NXHandleMsgUnrequested(TMessage& Msg) override;

  // ---- Connection.
  HRESULT NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID, foundation::TMemoryStream* MS,
                                      const std::string& Password1, const std::string& Password2, bool Installer,
                                      TSMConnectionSequence ConnectionSequence) override;
  // The connection object of a sequence, unsaved (null for a sequence without a builder).
  std::unique_ptr<progress::THNPConnection> BuildConnection(TPanelInfo* PanelInfo, uint32_t JobID,
                                                            const std::string& Password1,
                                                            const std::string& Password2, bool Installer,
                                                            TSMConnectionSequence ConnectionSequence);

  // ---- Identification, login, heartbeat.
  int32_t NXHandleSuccessfullPanelIdentification(netmsg::TNXCustomMessage* Msg, uint32_t JobID,
                                                 int32_t& Status) override;
  int32_t NXHandleLoginSuccessfull(uint32_t JobID, netmsg::TNXCustomMessage* Msg) override;
  HRESULT NXPanelLogin(progress::THNPConnection* HNPConnection, uint32_t JobID, TPanelInfo* PanelInfo,
                       foundation::TMemoryStream* MS) override;
  HRESULT NXHeartBeatMessage(TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NXMsg) override;
  // The heartbeat's messages (RAM status and block-counter reads) into Batch.
  void BuildHeartBeatBatch(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch);
  // The RAM blocks the heartbeat (Heartbeat true) or the monitoring start reads.
  std::vector<uint16_t> RAMBlocks(const TPanelInfo* PanelInfo, bool Heartbeat) const;
  HRESULT NXKeepConnectionAlive(TPanelInfo* PanelInfo) override;
  HRESULT NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                            bool LoadBufferEvent, bool LoadOutputStatus) override;
  HRESULT NXReadRAMStatus(TPanelInfo* PanelInfo);
  void NXUpdatePanelInfoOnModemConnection(foundation::TMemoryStream* MS) override;
  HRESULT NXHandleIPModuleWebPageConnect(netmsg::TNXQP903_WebPageConnectMessage* Msg,
                                         uint8_t ConnectionResponse) override;
  HRESULT NXHandleIPModuleWebPageDisconnect(netmsg::TNXQP903_WebPageDisconnectMessage* Msg) override;
  // The answer to the IP module's web-page request (the request's user code, the response).
  std::unique_ptr<netmsg::TNXQP903_WebPageConnectMessage> MakeWebPageAnswer(
      const netmsg::TNXQP903_WebPageConnectMessage* Msg, uint8_t ConnectionResponse) const;
  int32_t NXHandleBusModulesReceived(uint32_t JobID) override;
  int32_t NXHandleBusModulesVersionRevisionReceived(uint32_t JobID) override;
  int32_t NXHandleBusModulesRecordReceived(uint32_t JobID) override;

  // ---- Block counters.
  HRESULT NXPanelReadChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID, foundation::TIntegerList* GroupIDList,
                                        bool WritingOperation, bool LastMsg, bool PassThrough,
                                        uint32_t DataType) override;
  // Appends the counter reads to BatchMsg (then E_FAIL: the caller queues it), or queues a
  // batch of its own.
  HRESULT NXPanelReadGlobalChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                              netmsg::TNXBatchMessage* BatchMsg, bool WritingOperation,
                                              bool PassThrough);
  HRESULT NXProcess_BlockCounter(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg, uint32_t DataType) override;
  HRESULT NXProcess_BlockCounter(TNXBlockCounterNotifyMsg* Msg, panel::TDataType DataType) override;
  bool NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) override;
  HRESULT NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                        bool IncludeModules) override;
  HRESULT NXRestoreBlockCounters(TPanelInfo* PanelInfo) override;
  // Variable class: whether counter g (1-208) takes part in the comparison.
  static bool IsCounterCompared(int32_t Counter, bool MinimumProgramming);

  // ---- Buffered-event upload (quillor_events.cpp): the pointer read, the event reads of
  // both classes, the 37-byte class's ranges, the offline module's events, the arrival of
  // the decoded events, the end of each batch and the cancellation.
  HRESULT NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  HRESULT NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t AccessEventCount,
                                   uint32_t& JobID) override;
  HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t EventID, int32_t EventCount,
                              int32_t AccessEventCount) override;
  HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID,
                              TBufferedEventObjectRangeList* EventRangeList) override;
  // Variable class: the event reads from a completed RAM block 4 (one list, two lists).
  HRESULT NXGetOlaBufferEvent(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo, uint32_t& JobID);
  HRESULT NXGetNewOlaBufferEvent(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo, uint32_t& JobID);
  // 37-byte class: every record of a firmware 4.10 panel; the ranges of an older one.
  HRESULT NXGetWQRTVersion410AndUpBufferEvent(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo, uint32_t& JobID);
  bool NXProcess_NewEventPointer(netmsg::TNXCustomMessage* Msg, uint32_t& EventStart, uint32_t& EventEnd,
                                 uint32_t& EventCount);
  bool NXProcess_FixedEventPointer(netmsg::TNXCustomMessage* Msg, uint32_t& EventStart, uint32_t& EventEnd,
                                   uint32_t& EventCount);
  HRESULT NXGetBufferEvent(TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& JobID, uint32_t EventStart,
                           uint32_t EventEnd, uint32_t EventCount) override;
  HRESULT NXGetModuleOffLineBufferEvent(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                        bool LastMsg) override;
  bool NXHandleBufferedEvents(TMessage& Msg) override;
  bool NXHandleBufferEventUploadFinished(TMessage& Msg) override;
  HRESULT NXCancelBufferEventUpload(TPanelInfo* PanelInfo) override;
  void SetSupportMoreThanOneBufferedEventListFlag(bool Value) { FSupportMoreThanOneBufferedEventList = Value; }
  int32_t BufferCycleCounter() const { return fBufferCycleCounter; }
  int32_t AccessBufferCycleCounter() const { return fAccessBufferCycleCounter; }

  // ---- Programming reads and writes (quillor_programming.cpp) and module programming
  // (quillor_modules.cpp).
  HRESULT NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool IncludeModules) override;
  HRESULT NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                             bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) override;
  HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                               uint32_t GroupItemID) override;
  HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                               foundation::TIntegerList* GroupItemIDList) override;
  HRESULT NXProcess_PanelReadBatch(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg, bool UpdateBlockCounters);
  HRESULT NXProcess_RecordReadMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;

  HRESULT NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                                  bool IncludeModules) override;
  HRESULT NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) override;
  HRESULT NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL,
                              bool DoGetNextJobIDNumber, bool WriteToModule, bool ForcePanelWrite, bool SyncModule,
                              bool MooreData) override;
  HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                uint32_t GroupItemID) override;
  HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                foundation::TIntegerList* GroupItemIDList) override;
  HRESULT NXProcess_PanelWriteBatch(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  HRESULT NXProcess_RecordWriteMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                     bool WriteToModule) override;
  HRESULT NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) override;
  HRESULT ResetPanelDataToDefault(TPanelInfo* PanelInfo) override;
  HRESULT ResetAllDevicesDataToDefault(TPanelInfo* PanelInfo) override;
  bool ResetPanelToDefault() const { return fResetPanelToDefault; }
  bool PanelForceWrite() const { return fPanelForceWrite; }
  bool OverwriteOfflineProgramming() const { return fOverwriteOfflineProgramming; }

  HRESULT NXModulePrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool ForceRead) override;
  HRESULT NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber, bool LastMsg,
                           bool EEPROMOnly) override;
  using TCOMProtocol::NXModuleWriteData;
  HRESULT NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                            bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule, bool SyncModule,
                            bool UpdateCounters, bool EEPROMOnly) override;
  HRESULT NXModuleReadDataForZoneTxSerialNo(TPanelInfo* PanelInfo, uint32_t JobID);
  HRESULT NXModuleWriteDataForZoneTxSerialNo(TPanelInfo* PanelInfo, uint32_t JobID);
  HRESULT NXProcess_ModuleRawReadMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_ModuleRawWriteMessage(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg) override;

  // ---- Module lists and versions (quillor_module_lists.cpp): the module list (appended to a
  // caller's batch, or a job of data type 288), the variable class's module records (316)
  // and RAM module list, the version reads (289, 315) and queries (319) and their replies.
  HRESULT NXPanelReadModuleList(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  HRESULT NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg,
                                      bool LoadAll) override;
  HRESULT NXPanelReadModuleRecordStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                            netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXProcess_RAMModuleList(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  HRESULT NXUpdateSingleModuleVersionRevision(monitoring::TModuleStatus* ModuleStatus, bool bShowWaitMsg) override;
  HRESULT NXUpdateModulesVersionRevision(monitoring::TModuleStatusList* ModuleStatusList, uint32_t& JobID,
                                         netmsg::TNXBatchMessage* BatchMsg) override;
  // One module's version record; the two names are the two classes' (one operation).
  HRESULT NXQueryModulesVersionRevision(monitoring::TModuleStatus* ModuleStatus);
  HRESULT NXQueryModuleVersionRevision(monitoring::TModuleStatus* ModuleStatus) {
    return NXQueryModulesVersionRevision(ModuleStatus);
  }
  HRESULT NXQueryFamilyModulesVersionRevision(uint8_t FamilyID) override;
  // The replies of a version query: the 37-byte class's (13-byte records) and the variable
  // class's (14-byte records with the module's state).
  HRESULT NXUpdateModuleVersionRevision(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  HRESULT NXProcess_ModuleVersionRecords(uint32_t JobID, netmsg::TNXBatchMessage* BatchMsg);
  bool PanelSupportsWireless() const { return fPanelSupportsWireless; }
  // The family byte of a module: the first two hexadecimal digits of its serial number (-1
  // when they are none).
  static int ModuleFamily(const std::string& SerialNo);
  // An 8-character serial number beginning "0010" (a device without a version of its own).
  static bool IsPrefix0010Serial(const std::string& SerialNo);

  // ---- Status updates and troubles (quillor_status.cpp).
  void NXUpdateZoneStatus(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus, bool RamStatus) override;
  void NXUpdateZoneTroubleStatus(TAccount* Account, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus) override;
  void NXUpdatePartitionStatus(uint32_t PartitionNo, const panel::TPartitionsStatus& PartitionStatus) override;
  void NXUpdatePartitionTroubleStatus(TAccount* Account, uint32_t PartitionNo,
                                      const panel::TPartitionsStatus& PartitionStatus) override;
  void NXUpdateDoorStatus(uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                          panel::TDoorContactStatus ContactStatus, panel::TDoorContactStatus REXStatus,
                          int32_t UnlockTimer) override;
  void NXUpdatePGMStatus(monitoring::TMPGMStatus* PGMStatus) override;
  void NXUpdatePGMTroubleStatus(TAccount* Account, uint32_t PGMNo, const panel::TPGMsStatus& PGMStatus);
  void NXUpdateAUXStatus(monitoring::TMAUXStatus* AUXStatus) override;
  void NXUpdateIPStatus(monitoring::TMIPStatus*) override {}
  void NXUpdateIPTroubleStatus(TAccount* Account, uint32_t IPReceiverNo, const panel::TIPsStatus& IPStatus) override;
  void NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                            const std::string& Value) override;
  void NXUpdateGlobalSystemStatus(monitoring::TMGlobalSystemStatus* GlobalSystemStatus, int32_t index) override;
  void NXUpdateGlobalSystemTroubleStatus(TAccount* Account, monitoring::TMGlobalSystemStatus* GlobalSystemStatus) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* ModuleStatusList) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) override;
  void NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) override;
  void NXUpdateRFSignalStrength(int32_t RAMNo, foundation::TIntegerList* RSSList) override;

  // ---- Commands, the panel clock and the IP-receiver registration (quillor_commands.cpp).
  // Every item number is checked against what the panel and the message can hold before
  // anything is built: E_FAIL and nothing sent otherwise.
  HRESULT NXAreaCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXZoneCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXDoorCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList,
                        const TSystemTime& DTDelta) override;
  HRESULT NXPGMCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                       foundation::TIntegerList* IDList, const TSystemTime& DTDelta, uint8_t DimValue,
                       uint16_t LinkCode) override;
  HRESULT NXAuxCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                       foundation::TIntegerList* IDList, const TSystemTime& DTDelta) override;
  HRESULT NXModuleCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) override;
  HRESULT NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                          netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXResetCameraCommand(TPanelInfo* PanelInfo, uint32_t BusAddress) override;
  HRESULT NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) override;
  HRESULT NXProcess_UpdatePanelDateTime(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) override;
  // The panel's command byte of a site manager's area command (0 for an unknown one).
  uint8_t AreaCommandByte(int32_t Command) const;

  // ---- Disconnection and automatic operations (quillor_disconnection.cpp).
  HRESULT NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) override;
  HRESULT NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                      TScheduleProgrammingType ProgrammingType) override;
  // The disconnection batch of a sequence on the panel information's connection type; a
  // 37-byte panel's IP module has its web-page request answered as the batch's first step.
  void BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence,
                               netmsg::TNXBatchMessage& Batch) const;

  // ---- Memory key (quillor_memory_key.cpp): the panel image copied onto a programming key
  // or read back from one, over a request link of the site on the key's serial port; every
  // step is a message of that link whose completion comes back by its tag.
  struct TMemKeyBlock {
    uint32_t Address;
    uint32_t Length;
  };
  // The blocks a key transfer of the product moves (empty for a product without a plan);
  // Write leaves out what only a read takes.
  static std::vector<TMemKeyBlock> MemKeyPlan(uint32_t ProductID, bool Write, bool CustomZones);
  // The family letter the key is marked with for the product (0: none).
  static char MemKeyFamilyLetter(uint32_t ProductID);
  HRESULT NXMemKeyReadData(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  HRESULT NXMemKeyWriteData(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  // Closes the key's request link from outside a key operation; E_FAIL without one.
  HRESULT NXDisconnectEx(TPanelInfo* PanelInfo) override;
  HRESULT NXMemKeyDebug();
  // The key's request link (0: none).
  uint32_t MemKeyLink() const;
  uint16_t MemKeyDataBufferLength() const { return FMemKeyDataBufferLength; }
  uint8_t MemKeyProductID() const { return FMemKeyProductID; }

  // ---- Firmware upgrade and installer authorization (quillor_firmware.cpp); the 37-byte
  // class answers E_FAIL to each.
  HRESULT NXRequestToStartFirmwareUpgrade(TPanelInfo* PanelInfo, uint8_t ProductID, const std::string& URL) override;
  HRESULT NXCancelFirmwareUpgrade(TPanelInfo* PanelInfo) override;
  HRESULT NXRequestFirmwareUpgradeStatus(TPanelInfo* PanelInfo) override;
  HRESULT NXRequestFirmwareInstallerAuthorization(TPanelInfo* PanelInfo) override;
  bool NXProcess_RequestToStartFirmwareUpgrade(netmsg::TNXBatchMessage* Batch);
  HRESULT NXUpdateInstallerAuthorizationTimer(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo, uint32_t& JobID);

 private:
  // The firmware status or authorization reads of RAM Blocks as one job (OLA QD, no modem).
  HRESULT QueueFirmwareRAMReads(TPanelInfo* PanelInfo, std::initializer_list<uint16_t> Blocks, uint32_t DataType);
  HRESULT NXMemKeyStart(TPanelInfo* PanelInfo, uint32_t& JobID, bool Writing);
  HRESULT NXMemKeyConnect(TPanelInfo* PanelInfo);
  HRESULT NXMemKeyDisconnect();
  HRESULT NXMemKeyDestroyComLink();
  HRESULT NXMemKeyPush(netmsg::TNXCustomMessage* Msg);
  void NXMemKeyInternalUpdateMsg(netmsg::TNXCustomMessage* Msg) const;
  std::unique_ptr<netmsg::TNXBatchMessage> NXMemKeyBuildBatch(TPanelInfo* PanelInfo, bool Writing) const;
  HRESULT NXMemKeyWriteKeyID(TPanelInfo* PanelInfo);
  void NXMemKeyReport(int32_t Tag, HRESULT Result, uint32_t OptionalData) const;
  HRESULT NXProcess_MemKeyConnect(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyCancelAll(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyTerminateConnection(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyDisconnect(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyInitiateConnection(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyReadKeyID(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyReadData(netmsg::TNXBatchMessage* InBatchMsg);
  HRESULT NXProcess_MemKeyWriteKeyID(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeyWriteData(netmsg::TNXBatchMessage* InBatchMsg);
  HRESULT NXProcess_MemKeyConfigPanel(netmsg::TNXCustomMessage* InNXMsg);
  HRESULT NXProcess_MemKeySelectStack(netmsg::TNXCustomMessage* InNXMsg);
  uint32_t FMemKeyJobID = 0;
  bool FMemKeyWritingOperation = false;
  uint16_t FMemKeyDataBufferLength = 0;
  uint8_t FMemKeyID = 0;
  uint8_t FMemKeyProductID = 0, FMemKeyVersion = 0, FMemKeyRevision = 0, FMemKeyBuild = 0;
  bool FMemKeySendTerminateConnection = false;
  std::unique_ptr<netmsg::TNXChannel_ConnectSerialMessage> FMemKeyConnectMsg;
  std::unique_ptr<netmsg::TNXChannel_DisconnectMessage> FMemKeyDisconnectMsg;
  std::unique_ptr<netmsg::TNXBatchMessage> FMemKeyBatchMsg;

 public:
  // ---- Camera-module parameters and IP-module location (quillor_camera_params.cpp).
  HRESULT NXPanelReadModuleParams(TPanelInfo* PanelInfo, panel::TIPModuleList* ModuleList);
  HRESULT NXFreePanelModule(panel::TModuleInfo* ModuleInfo, panel::TPanelModule* PanelModule);
  void OnLocateIPModule(panel::TLocateIPModuleAdapter& Sender, panel::TIPModuleList& ModuleList) {}
  void OnLocateIPModuleDone(panel::TLocateIPModuleAdapter& Sender, panel::TIPModuleList& ModuleList);
  void OnPanelModuleParamsChanged(panel::TCV47Module* Sender, bool ParamsChanged) {}
  void OnPanelModuleLoginFail(panel::TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg) {}
  void OnPanelReadModuleParamsSuccess(panel::TCV47Module* Sender, const std::string& ResultStr);
  void OnPanelReadModuleParamsFail(panel::TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg) {}
  void OnPanelWriteModuleParamsSuccess(panel::TCV47Module* Sender);
  void OnPanelWriteModuleParamsFail(panel::TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg) {}
  // The camera family byte the class handles (variable 224, 37-byte 225).
  uint8_t CameraFamily() const { return IsVariable() ? 0xE0 : 0xE1; }

 private:
  // Module lists, status and cameras.
  void AddVersionQuery(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, int32_t BusAddress) const;
  HRESULT QueueModuleJob(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch, uint32_t JobID, uint32_t DataType,
                         int32_t Operation, bool LoadingList);
  void RaiseTrouble(TAccount* Account, bool Set, int32_t Item, int32_t TroubleType, const TEventRec& Record) const;
  TEventRec TroubleRecord(TAccount* Account) const;
  // Stops the locator from calling this object back.
  void ReleaseLocator();
  bool fPanelSupportsWireless = false;  // 37-byte class: set by each module-list read

 public:
  // ---- (end of module lists, status and cameras)

 protected:
  HRESULT GetRecordTypeGroupList(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override {
    return GetAllRecordType(PanelInfo, RTGList);
  }

 private:
  TPanelInfo* Info() const;
  void Std(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const;
  // Firmware at least the text's version.
  static bool FirmwareAtLeast(const TPanelInfo* PanelInfo, const char* Text);

  // Connection batches (quillor_connection.cpp).
  void BuildConnectAndLogin(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                            const std::string& Password1, const std::string& Password2, bool Installer);
  void BuildLoginAndMonitoring(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                               const std::string& Password1, const std::string& Password2, bool Installer);
  void BuildConnectOnly(progress::THNPConnection& C, TPanelInfo* PanelInfo);
  bool BuildWaitForCall(progress::THNPConnection& C, TPanelInfo* PanelInfo, const std::string& Password1,
                        const std::string& Password2, bool Installer);
  void BuildIncomingConnection(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                               const std::string& Password1, const std::string& Password2, bool Installer);
  void BuildCallerIPAddress(progress::THNPConnection& C, TPanelInfo* PanelInfo);
  void AddConfigPanel(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, bool Always8000) const;
  void AddStack(netmsg::TNXBatchMessage& Batch, bool OverQP903, bool Modem) const;
  void AddLoginParams(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, int32_t Source,
                      const std::string& Password1, const std::string& Password2, bool Installer, bool Standard,
                      bool WithInitializationData) const;
  void AddPanelKeepAlive(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const;
  void AddLogin(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, const std::string& Password1,
                bool Installer) const;
  void AddSerial(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, bool Always57600, bool Delay) const;
  void AddModemConnect(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const;
  void AddModemConfiguration(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const;
  // The login tail: identification (as Identify sets its retries; none when Identify is
  // null), initiation, login, block counters, the module list.
  void AddLoginTail(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                    const std::string& Password1, bool Installer, int IdentifyMode, bool AlwaysModules);

  // Dispatch.
  void DispatchMessage(TMessage& Msg);
  void ProcessCounterBatch(uint32_t JobID, netmsg::TNXBatchMessage* Batch);
  void ConnectionCompletedStep(TPanelInfo* PanelInfo);

  // Block counters (quillor_block_counters.cpp).
  panel::TDataStreamList* CounterRecord(bool Create) const;
  panel::TDataStream* ImageGroup() const;
  // Buffered-event upload (quillor_events.cpp).
  void ProcessFirstSyncBatch(netmsg::TNXBatchMessage* Batch);
  // One read batch of the upload has ended (its job id leaves the list; the last ends the
  // upload).
  void EndEventBatch(TPanelInfo* PanelInfo, uint32_t JobID);
  // The store's last events (at most Count) to the link's decoder; Buffered: also its last
  // buffered events and newest buffered number, the streams handed on even when empty.
  void HandLastEventsToLink(int32_t Count, bool Buffered);
  void TellLinkHighestEventID();
  bool AnnounceRanges(const std::vector<TQuillorEventRange>& Ranges);
  void DeleteRanges();
  HRESULT QueueEventBatch(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch, uint32_t JobID);
  int32_t fBufferCycleCounter = 0;
  int32_t fAccessBufferCycleCounter = 0;

  HRESULT ProcessVariableCounters(netmsg::TNXPID0004_GetAllBlockCounters& Reply);
  HRESULT Process37Counters(netmsg::TNXPID0004_GetAllBlockCounters& Reply);
  std::unique_ptr<netmsg::TNXCustomMessage> MakeCounterRead(TPanelInfo* PanelInfo, uint32_t BlockStart,
                                                            bool Global) const;

  // Programming transfers (quillor_programming.cpp, quillor_modules.cpp).
  void AddReadRange(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, uint32_t StartAdd, uint32_t EndAdd) const;
  void AddReadGroup(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, const panel::TPanelAddressList& Group) const;
  void CopyDeviceToOld(TPanelInfo* PanelInfo) const;
  HRESULT QueueProgramming(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch, uint32_t JobID, uint32_t DataType,
                           bool LastMsg, int32_t GroupForItemID);
  HRESULT ReadGroups(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                     const std::vector<uint32_t>& Groups, bool Single);
  HRESULT WriteGroups(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                      const std::vector<uint32_t>& Groups, bool Single);
  void AddVariableWriteGroup(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo,
                             const panel::TPanelAddressList& Group, int32_t (&LabelCounters)[5], bool FullWrite) const;
  HRESULT ProcessVariableRead(uint32_t JobID, netmsg::TNXBatchMessage& Batch, bool UpdateBlockCounters);
  HRESULT Process37Read(uint32_t JobID, netmsg::TNXBatchMessage& Batch, bool UpdateBlockCounters);
  HRESULT ProcessVariableWrite(uint32_t JobID, netmsg::TNXBatchMessage& Batch);
  HRESULT Process37Write(uint32_t JobID, netmsg::TNXBatchMessage& Batch);
  // 37-byte class: a write of the 32 file-image bytes at Start into Batch when they differ
  // from the device image's (or always with Force); without Force it is masked (each byte
  // that differs as its value, every other -1) and read first. True when one was added.
  bool AddMasked37Write(netmsg::TNXBatchMessage& Batch, TPanelInfo* PanelInfo, const std::vector<uint8_t>& File,
                        const std::vector<uint8_t>& Device, uint32_t Start, bool Force) const;
  HRESULT Write37All(TPanelInfo* PanelInfo, uint32_t& JobID, bool ForcePanelWrite);
  HRESULT WriteVariableAll(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL);
  void StoreImageRecord(panel::TDataType DataType);
  void SaveAndFill(TPanelInfo* PanelInfo);
  void TakePasswords(const std::vector<uint8_t>& Image, uint32_t Address, bool ZeroBlankSwap);
  panel::TPanelModule* ModuleForTransfer(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus*& Status) const;
  HRESULT ZoneTxModules(TPanelInfo* PanelInfo, uint32_t JobID, bool Write);
  panel::TModuleInfo* ModuleOfReply(netmsg::TNXBatchMessage& Batch, panel::TPanelModule*& Module) const;

  const TQuillorTraits& fTraits;
  TSite* fOwner;                               // not owned
  panel::THalvion_Panel* fPanelRef = nullptr;  // not owned
  bool fResyncBlockCounters = false;
  bool fPanelForcetoUpdateFileBlockCounter = false;
  bool FModuleListVersionAcquired = false;
  bool FSupportMoreThanOneBufferedEventList = false;
  bool FDisplayBXN32VersionCompatibilityMessageDone = false;
  bool fPanelSupportsCustomZones = false;
  bool fResetPanelToDefault = false;          // variable class
  bool fPanelForceWrite = false;              // 37-byte class
  bool fOverwriteOfflineProgramming = false;  // variable class
};

class TQuillorVariableCommProtocolV1 : public TQuillorCOMProtocol {
 public:
  explicit TQuillorVariableCommProtocolV1(TSite* Owner) : TQuillorCOMProtocol(Owner, TQuillorClass::qcVariable) {}
};

class TQuillor37CommProtocolV1 : public TQuillorCOMProtocol {
 public:
  explicit TQuillor37CommProtocolV1(TSite* Owner) : TQuillorCOMProtocol(Owner, TQuillorClass::qc37) {}
};

// The family site managers: each owns its protocol and creates the class's block-counter
// record (the stored counters when the store has them).
class TQuillorSiteManager : public TBaseSiteManager {
 public:
  TQuillorSiteManager(TSite* Owner, TQuillorClass Class);
  void CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override;

 protected:
  TSite* fOwner;  // not owned
  TQuillorClass fClass;
};

class TQuillorVariableSiteManager : public TQuillorSiteManager {
 public:
  explicit TQuillorVariableSiteManager(TSite* Owner);
};

class TQuillor37SiteManager : public TQuillorSiteManager {
 public:
  explicit TQuillor37SiteManager(TSite* Owner);
};

// The family site manager of a site by its panel's class chain: a Ventrima OLA panel (or a
// descendant) the variable-length one, a WQ/RT/Y panel the 37-byte one; null for any other.
std::unique_ptr<TBaseSiteManager> CreateQuillorSiteManager(TSite* Site, panel::THalvion_Panel* Panel);

}  // namespace comm
