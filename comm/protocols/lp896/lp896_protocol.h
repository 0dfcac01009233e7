// The LP896 protocol: the programming protocol of the GPRS/Ethernet communicator (product
// 41845), a panel whose whole programming is one 8192-byte EEPROM image (record type 4608,
// record 0, group 0). It speaks a subset of the PID0004 messages on the site's link (the
// Quillor variable-length stack); the network library frames them.
//
// What is here: the object and its site manager, the connection batches, the identification,
// the dispatch of completed jobs by data type, the heartbeat and the keep-alive, the
// disconnection and the automatic (scheduled) operations; the image transfers in blocks of
// at most 64 bytes (full and group reads with the merge of offline edits, full and group
// writes with byte masks) and the one-byte change counter at 33; the buffered events of the
// communicator's ring buffer with their read plan; the status and trouble reports; the
// commands (remove missing modules, restart, cancel reporting, the clock, receiver
// registration).
//
// The communicator has no status decoder of its own yet: its live status is not decoded.
// Panel ids, PC passwords, user codes and account passwords travel in the messages and the
// account only: nothing here logs them. Main thread only; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/protocol/base_site_manager.h"

namespace netmsg {
class TNXBatchMessage;
class TNXPID0004_MonitoringMessage;
}  // namespace netmsg

namespace comm {

class TSite;

namespace progress {
class THNPConnection;
}

// Job data types of the communicator's jobs.
namespace lp896_data_type {
inline constexpr uint32_t kRead = 0;
inline constexpr uint32_t kWrite = 1;
inline constexpr uint32_t kBlockCounter = 3;
inline constexpr uint32_t kEventStatus = 4;
inline constexpr uint32_t kDisconnect = 5;
inline constexpr uint32_t kAutomaticEnd = 55;
inline constexpr uint32_t kEventUploadFinished = 56;
inline constexpr uint32_t kModuleStatusList = 288;
inline constexpr uint32_t kFirstSyncEvent = 290;
inline constexpr uint32_t kBufferedEvents = 291;
}  // namespace lp896_data_type

inline constexpr uint32_t kLP896ProductID = 41845;
inline constexpr int32_t kLP896RecordType = 4608;
inline constexpr uint32_t kLP896ImageSize = 8192;
inline constexpr uint32_t kLP896CounterAddress = 33;
// The tag of the counter read; a counter reply tagged kLP896CountersAfterOwnWrite was read
// in the program's own write batch.
inline constexpr int32_t kLP896CounterTag = 3;
inline constexpr int32_t kLP896CountersAfterOwnWrite = 1;
// Events per request travel in one byte.
inline constexpr uint32_t kLP896MaxEventsPerRequest = 255;

// The keep-alive frame sent on the channel: 0x72, 35 zeros, 0x72.
std::vector<uint8_t> LP896KeepAliveFrame();

// One buffered-event request of the read plan: Count events from slot StartAt of the
// buffer as it was in cycle Cycle.
struct TLP896EventRequest {
  uint32_t StartAt = 0;
  uint32_t Count = 0;
  uint32_t Cycle = 0;
  bool operator==(const TLP896EventRequest&) const = default;
};

struct TLP896EventPlan {
  int64_t Total = 0;  // the events the plan asks for (the upload's total)
  std::vector<TLP896EventRequest> Requests;
};

// The requests that bring in the events between the account's position (slot S of cycle SK)
// and the communicator's (slot P of cycle K) in a ring of B slots, C events a request, the
// newest first; TotalEvent not 0 asks for that many events instead of the new ones. A count
// per request above 255 is taken as 255.
TLP896EventPlan PlanLP896EventReads(uint32_t S, uint32_t SK, uint32_t P, uint32_t K, uint32_t B, uint32_t C,
                                    uint32_t TotalEvent);

class TLP896CommProtocolV1 : public TCOMProtocol {
 public:
  explicit TLP896CommProtocolV1(TSite* Owner);
  ~TLP896CommProtocolV1() override;

  TSite* Owner() const { return fOwner; }
  panel::THalvion_Panel* PanelRef() const { return fPanelRef; }
  int32_t EventBufferSize() const { return fEventBufferSize; }
  int32_t EventPerCommand() const { return fEventPerCommand; }
  int32_t BytePerEvent() const { return fBytePerEvent; }
  bool PanelForceWrite() const { return fPanelForceWrite; }
  bool ResetPanelToDefault() const { return fResetPanelToDefault; }
  bool ResyncBlockCounters() const { return fResyncBlockCounters; }
  uint32_t PanelEventPointer() const { return fPanelEventPointer; }
  uint32_t PanelEventBufferCycleCounter() const { return fPanelEventBufferCycleCounter; }

  // ---- Object, connection, dispatch (lp896_connection.cpp).
  void SetPanel(panel::THalvion_Panel* Panel) override;
  HRESULT GetAllRecordTypes(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList);
  HRESULT NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID, foundation::TMemoryStream* MS,
                                      const std::string& Password1, const std::string& Password2, bool Installer,
                                      TSMConnectionSequence ConnectionSequence) override;
  // The connection object of a sequence, unsaved (null for a sequence without a builder).
  std::unique_ptr<progress::THNPConnection> BuildConnection(TPanelInfo* PanelInfo, uint32_t JobID,
                                                            const std::string& Password1,
                                                            const std::string& Password2, bool Installer,
                                                            TSMConnectionSequence ConnectionSequence);
  int32_t NXHandleSuccessfullPanelIdentification(netmsg::TNXCustomMessage* Msg, uint32_t JobID,
                                                 int32_t& Status) override;
  int32_t NXHandleLoginSuccessfull(uint32_t JobID, netmsg::TNXCustomMessage* Msg) override;
  bool NXHandleBatchMessageReceived(TMessage& Msg) override;
  HRESULT NXHeartBeatMessage(TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NXMsg) override;
  // The heartbeat's reads into Batch (status block 1, the counter, the status addresses).
  void BuildHeartBeatBatch(TPanelInfo* PanelInfo, netmsg::TNXBatchMessage& Batch);
  HRESULT NXKeepConnectionAlive(TPanelInfo* PanelInfo) override;
  HRESULT NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) override;
  // The disconnection batch of a sequence (what NXDisconnect hands the link).
  void BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence Sequence,
                               netmsg::TNXBatchMessage& Batch) const;
  int32_t NXHandleBusModulesReceived(uint32_t JobID) override;
  void NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) override;
  HRESULT NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                       TScheduleProgrammingType ProgrammingType) override;

  // ---- Image transfer and block counter (lp896_transfer.cpp).
  HRESULT ResetPanelDataToDefault(TPanelInfo* PanelInfo) override;
  HRESULT NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool IncludeModules) override;
  HRESULT NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                        bool IncludeModules) override;
  HRESULT NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool OnlyChanges,
                                  bool IncludeModules) override;
  HRESULT NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) override;
  HRESULT NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                             bool DoGetNextJobIDNumber, bool MooreData, bool Overwrite) override;
  HRESULT NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, panel::TSRecordTypeList* RTL,
                              bool DoGetNextJobIDNumber, bool WriteToModule, bool ForcePanelWrite, bool SyncModule,
                              bool MooreData) override;
  HRESULT NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override;
  HRESULT NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                     bool WriteToModule) override;
  HRESULT NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) override;
  // Appends the counter read to BatchMsg, or queues it alone.
  HRESULT NXPanelReadGlobalChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                              netmsg::TNXBatchMessage* BatchMsg, bool WritingOperation,
                                              bool PassThrough);
  HRESULT NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg,
                                      bool LoadAll) override;
  HRESULT NXProcess_BlockCounter(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg, uint32_t DataType) override;
  HRESULT NXProcess_BlockCounter(TNXBlockCounterNotifyMsg* Msg, panel::TDataType DataType) override;
  bool NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) override;
  HRESULT NXRestoreBlockCounters(TPanelInfo* PanelInfo) override;
  HRESULT NXProcess_RecordReadMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXProcess_RecordWriteMessage(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  void ProcessReadReply(uint32_t JobID, netmsg::TNXBatchMessage& Batch, bool Merge, bool Resync);
  void ProcessWriteReply(uint32_t JobID, netmsg::TNXBatchMessage& Batch);
  void ApplyHeartBeatReads(uint32_t JobID, netmsg::TNXBatchMessage& Batch);

  // ---- Buffered events and status (lp896_events.cpp).
  HRESULT NXProcess_InitiateConnectionMessage(uint32_t JobID, netmsg::TNXPID0004_InitiateConnectionMessage* NXMsg) override;
  HRESULT NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                            bool LoadBufferEvent, bool LoadOutputStatus) override;
  using TCOMProtocol::NXGetFirstSyncEvent;
  HRESULT NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t EventID, int32_t EventCount,
                              int32_t AccessEventCount) override;
  HRESULT NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) override;
  HRESULT NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t AccessEventCount,
                                   uint32_t& JobID) override;
  void PlanBufferedEventReads(netmsg::TNXPID0004_MonitoringMessage* Msg, TPanelInfo* PanelInfo);
  bool NXHandleBufferedEvents(TMessage& Msg) override;
  bool NXHandleBufferEventUploadFinished(TMessage& Msg) override;
  HRESULT NXCancelBufferEventUpload(TPanelInfo* PanelInfo) override;
  void NXUpdateSystemPanelEventStatus(monitoring::TMMonitoringPanelEventStatus* MonitoringPanelEventStatus,
                                      int32_t index) override;
  void NXUpdateGlobalSystemPanelStatus(monitoring::TMMonitoringPanelStatus* MonitoringPanelStatus,
                                       int32_t index) override;
  void NXGetGlobalSystemPanelStatusTroubles(TAccount* Account, monitoring::TMMonitoringPanelStatus* MPS) override;
  void NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                            const std::string& Value) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) override;
  void NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* ModuleStatusList) override;

  // ---- Commands (lp896_commands.cpp).
  using TCOMProtocol::NXModuleCommand;
  HRESULT NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                          netmsg::TNXBatchMessage* BatchMsg) override;
  HRESULT NXRestartPanelCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXCancelReportingCommand(TPanelInfo* PanelInfo) override;
  HRESULT NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) override;
  HRESULT NXProcess_UpdatePanelDateTime(uint32_t JobID, netmsg::TNXCustomMessage* NXMsg) override;
  HRESULT NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) override;

 protected:
  HRESULT GetRecordTypeGroupList(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override {
    return GetAllRecordTypes(PanelInfo, RTGList);
  }

 private:
  TPanelInfo* Info() const;
  TAccount* Account() const;
  void Std(netmsg::TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const;
  panel::TDataStreamList* ImageRecord() const;
  // Every group 0 of record type 4608 gets the images given (null: left).
  void SetImageGroups(const std::vector<uint8_t>* File, const std::vector<uint8_t>* Device) const;
  std::vector<uint8_t> FileImage() const;
  std::vector<uint8_t> DeviceImage() const;
  void SetFileImage(const std::vector<uint8_t>& Image) const;
  void SetDeviceImage(const std::vector<uint8_t>& Image) const;
  void RaiseReloadEeproms() const;
  void RaiseUpdateFileEepromProgramming() const;
  void SavePanel(TPanelInfo* PanelInfo) const;
  // The read messages of 64-byte blocks into Batch, a transfer list, queued; NXEndOfJob.
  HRESULT QueueTransfer(TPanelInfo* PanelInfo, uint32_t JobID, netmsg::TNXBatchMessage& Batch, uint32_t DataType,
                        int ItemID);
  HRESULT SimpleCommand(TPanelInfo* PanelInfo, std::unique_ptr<netmsg::TNXCustomMessage> Msg);

  TSite* fOwner;                               // not owned
  panel::THalvion_Panel* fPanelRef = nullptr;  // not owned
  bool fResyncBlockCounters = false;
  bool fResetPanelToDefault = false;
  bool fPanelForceWrite = false;
  bool fPanelForcetoUpdateFileBlockCounter = false;
  bool fOverwriteOfflineProgramming = false;
  int32_t fBytePerEvent = 16;
  int32_t fEventBufferSize = 348;
  int32_t fEventPerCommand = 4;
  uint32_t fSoftEventPointer = 0;
  uint32_t fSoftEventBufferCycleCounter = 0;
  uint32_t fPanelEventPointer = 0;
  uint32_t fPanelEventBufferCycleCounter = 0;
  // The device image as a read found it, for the merge of its reply.
  std::vector<uint8_t> fOldEepromDevice;
};

class TLP896SiteManager : public TBaseSiteManager {
 public:
  explicit TLP896SiteManager(TSite* Owner);
  void CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) override;

 private:
  TSite* fOwner;  // not owned
};

// The communicator's site manager for a TLP896Panel; null for any other panel.
std::unique_ptr<TBaseSiteManager> CreateLP896SiteManager(TSite* Site, panel::THalvion_Panel* Panel);

}  // namespace comm
