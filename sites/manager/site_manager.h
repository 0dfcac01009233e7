// TSiteManager: the one hub of every panel session. It owns the site tree (groups and
// accounts), the open sites, the panel and module catalogues, the logged-in operator, the
// default account and the task lists; it forwards panel operations to the sites' protocols
// and the communication manager, and turns what the links report into its published events
// (TSiteManagerEventSet). It has no store of its own: loading and storing are events.
//
// Inbound, from the communication manager: thread messages to its thread (TSMThread), which
// hands each, one per pass, to the main thread under CommonSemaphore, where DispatchMessage
// picks the handler from the thread-message table; and window messages to its hidden window,
// a window target whose poster queues WndProc on the main thread and never blocks.
//
// Life: the program makes one after the data module's start (tests make their own) and
// frees it before the data module's stop. Making it registers it as the engine's site
// manager and starts the communication manager it is given; freeing it stops in order:
// Exiting, the communication manager closed (its links with it), the thread closed and
// joined while the main thread serves its hand-overs, the hidden window, then the sites
// (their panels) and the rest. Everything but the thread runs in the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/com_protocol.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "comm/window_target/window_target.h"
#include "panel/items/item_catalogue.h"
#include "panel/items/panel_module.h"
#include "panel/modules/module_site_services.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_label_source.h"
#include "receiver/datamodule/site_manager_services.h"
#include "sites/manager/account_index.h"
#include "sites/manager/connection.h"
#include "sites/manager/site_manager_events.h"
#include "sites/manager/task_lists.h"
#include "sites/manager/tool_windows.h"
#include "sites/operator/operator.h"

namespace sites {

using TSMMessage = platform::ThreadMessage;

// The due times of the thread's timers, relative, in 100-ns units (the Windows form:
// negative). Tests shorten them.
struct TSMThreadTimes {
  int64_t PanelDueTime = -10'000'000;           // 1 s
  int64_t ScheduleStatusDueTime = -600'000'000;  // 60 s
};

// The site manager's thread: sleeps in one wait on its close event, its retry timer, its
// two tick timers and its queue (a post wakes it; there is no idle poll). Each pass hands
// one message, or one tick, to the main thread; a message that does not get CommonSemaphore
// within 100 ms stays queued and is tried again 1 ms later, a tick that does not get it
// within 50 ms on the next pass. An error raised by a pass is logged and the loop goes on.
// Owned and joined by the site manager.
class TSMThread {
 public:
  TSMThread(TSiteManager& SiteMan, receiver::TMainThread& MainThread, const TSMThreadTimes& Times);
  ~TSMThread();  // Close, then join
  TSMThread(const TSMThread&) = delete;
  TSMThread& operator=(const TSMThread&) = delete;

  // Starts the thread; returns once its queue exists. False when it could not start.
  bool Start();
  platform::ThreadId ThreadID() const { return FThreadID; }
  // Sets CloseEvent: the thread leaves at its next wait.
  void Close() { CloseEvent.Set(); }
  // ClosedEvent: the thread has left its loop.
  bool Closed() const { return ClosedEvent.IsSet(); }
  // Joins the thread (after Close).
  void Join();

 private:
  void Execute();
  void WaitTick();
  // A tick of Timer: under CommonSemaphore (50 ms), Tick in the main thread, then re-armed
  // with Due. False when the semaphore was not obtained (the timer stays signalled).
  bool TimerTick(platform::WaitableTimer& Timer, int64_t Due, void (TSiteManager::*Tick)());

  TSiteManager& FSiteMan;
  receiver::TMainThread& FMainThread;
  TSMMessage FMsg;  // the message being dispatched
  const int64_t FPanelDueTime;
  const int64_t FScheduleStatusDueTime;
  static constexpr int64_t kRetryDueTime = -10'000;  // 1 ms
  platform::WaitableTimer WaitEvent{true};
  platform::WaitableTimer UpdatePanelTimeEvent{true};
  platform::WaitableTimer ScheduleStatusTimeEvent{true};
  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};
  bool FRetryPending = false;  // thread only
  platform::ThreadId FThreadID = 0;
  std::thread FThread;
};

// The handlers of the thread-message table, each (site, message); Site is null for the
// messages that carry no site. Those of later operations do nothing yet.
#define SITES_SM_THREAD_HANDLERS(X)                                                                         \
  X(HandleStatusChanged) X(HandleModuleStatusChanged) X(HandleModuleProgress) X(HandleNewModuleDetected)   \
  X(HandleModuleDeleted) X(HandleModuleListUploadFinished) X(HandleLiveEvents) X(HandleBufferedEventsReady) \
  X(HandlePacketRetry) X(HandleNotification) X(HandleConnectionCompleted) X(HandleIgnoredEvents)            \
  X(HandlePanelWriteProgression) X(HandleModuleProgrammingReset) X(HandleLocateIPModuleResult)              \
  X(HandleQueryDNSResult) X(HandleIPConfigResult) X(HandleLocaraRegisterResult) X(HandleWebPageConnect)    \
  X(HandleWebPageDisconnect) X(HandleLibraryCallFailed) X(HandleBatchCompleted) X(HandleReadMessageResult)  \
  X(HandleWriteMessageResult) X(HandleDebugSocket) X(HandleDebugChannel) X(HandleRAMStatus)                 \
  X(HandleZoneRAMStatus) X(HandleDoorRAMStatus) X(HandleAreaRAMStatus) X(HandleVirtualInputRAMStatus)       \
  X(HandlePGMRAMStatus) X(HandleModuleRAMStatus) X(HandleAUXRAMStatus) X(HandleGlobalSystemRAMStatus)       \
  X(HandleRAMStatusDone) X(HandleRawReadResult) X(HandleDiagnosticRegisterResult)                           \
  X(HandleDiagnosticUnregisterResult) X(HandleTokenAcquiring) X(HandleTokenAcquired)                        \
  X(HandleTokenReleasing) X(HandleTokenReleased) X(HandleCommandResult) X(HandleModuleProgrammingFailed)    \
  X(HandleDeleteProgrammingResult) X(HandleBufferUploadDone) X(HandleProcessProgress)                       \
  X(HandleWriteBlockCountersAcknowledged) X(HandleJobDone) X(HandleRequestLinkResult)                       \
  X(HandleStartMonitoring) X(NXHandleModemConnectionBatch) X(NXHandleMsgCompleted)                          \
  X(NXHandleMsgUnrequested) X(NXHandleModemConnectionBatchMsgInProcess) X(HandleCancelFirmwareUpgradeResult)

// The handlers of the hidden window's messages.
#define SITES_SM_WINDOW_HANDLERS(X) \
  X(HandleConnectionStep) X(HandleTxRxActivity) X(HandleJobProgress) X(HandleHeartBeatMessage)

// One row of the thread-message table: the messages First..Last go to Handler; with
// SiteInWParam the message is dropped unless wParam is a site still in Sites.
struct TSMDispatchEntry {
  uint32_t First;
  uint32_t Last;
  bool SiteInWParam;
  void (TSiteManager::*Handler)(comm::TSite* Site, const TSMMessage& Msg);
};

// What a site manager is made with. The program gives the process-wide communication
// manager; tests their own. The manager is started by the site manager and closed by it.
struct TSiteManagerParams {
  receiver::TMainThread* MainThread = nullptr;
  comm::TCommunicationManager* CommunicationManager = nullptr;
  // The network library's folder (with a trailing delimiter); empty: the program's folder.
  std::string LibraryPath;
  TSMThreadTimes Times;
  // How long the stop serves the thread's hand-overs while it waits for the thread.
  uint32_t ThreadStopWaitMs = 5000;
};

class TSiteManager : public comm::IEngineSiteManager,
                     public receiver::ISiteManager,
                     public TSiteManagerEventSet,
                     public IEepromViewerHost,
                     public IDataStreamViewerHost {
 public:
  explicit TSiteManager(const TSiteManagerParams& Params);
  ~TSiteManager() override;
  TSiteManager(const TSiteManager&) = delete;
  TSiteManager& operator=(const TSiteManager&) = delete;

  // The events the data module connects (TSiteManagerCallbacks::Connect).
  receiver::TSiteManagerEvents DataModuleEvents;

  // ---- Switches. The "DEBUG" ones announce a changed value in a message box.
  bool Exiting() const override { return FExiting.load(); }
  void SetExiting(bool Value);
  uint8_t MSG_PRIORTY() const { return FMSG_PRIORTY; }
  // The protocols take the command priority through the engine's site-manager interface.
  uint8_t CommandPriority() const override { return FMSG_PRIORTY; }
  void SetMSG_PRIORTY(uint8_t Value);
  bool ModuleProgrammingUsePID000D() const { return FModuleProgrammingUsePID000D; }
  bool IsModuleProgrammingUsePID000D() const override { return FModuleProgrammingUsePID000D; }
  void SetModuleProgrammingUsePID000D(bool Value);
  bool SimulateRecoverProgramming() const { return FSimulateRecoverProgramming; }
  void SetSimulateRecoverProgramming(bool Value);
  bool NoLabelTransfer() const { return FNoLabelTransfer; }
  bool IsNoLabelTransfer() const override { return FNoLabelTransfer; }
  void SetNoLabelTransfer(bool Value);
  bool LoadBufferedEvent() const { return FLoadBufferedEvent; }
  void SetLoadBufferedEvent(bool Value);

  int32_t DisconnectTimeOut = 15;  // seconds
  bool SilentMode = false;
  bool DisconnectSilentMode = false;
  bool InstallerMode = true;

  // ---- What it owns.
  comm::TSites& Sites() { return *FSites; }
  comm::TGroups& Groups() { return *FGroups; }
  panel::TPanelList& PanelList() { return *FPanelList; }
  panel::TModuleDefaultList& ModuleDefaultList() override { return *FModuleList; }
  TOperator& Operator() { return *FOperator; }
  // Copies Value into the site manager's operator.
  void SetOperator(const TOperator& Value);
  // The blank account (number 0) selected when no other is; never listed in a group.
  comm::TAccount& TheDefaultAccount() { return *FDefaultAccount; }
  // The selected account, or the default account when none is selected.
  comm::TAccount* SelectedAccount() const { return FSelectedAccount ? FSelectedAccount : FDefaultAccount.get(); }
  // The site manager's save threads (owned; the stop waits for them).
  comm::TSMThreadList& SaveThreads() { return *FSaveThreads; }
  TScheduledTaskList& ScheduledTaskList() { return *FScheduledTaskList; }
  TBatchTaskList& BatchTaskList() { return *FBatchTaskList; }
  comm::TCommunicationManager& CommunicationManager() { return FCommunicationManager; }
  receiver::TMainThread& MainThread() { return FMainThread; }

  // The hidden window's handle and the thread's id, as the communication manager has them.
  comm::TWindowHandle WindowHandle() const { return FWinHandle; }
  platform::ThreadId ThreadID() const { return FSMThread->ThreadID(); }

  // ---- Message windows (non-modal; a log line without windows).
  void ShowSMMessageBox(const std::string& Title, const std::string& Text);
  void ShowSiteMessageBox(const std::string& Title, const std::string& Text, const std::string& URL,
                          bool SelfCloseTimer, uint32_t CloseTimerInterval);

  // ---- Inbound, in the main thread.
  // A thread message the thread handed over: nothing while exiting; else the table's
  // handler, for a site message only when the site is still open.
  void DispatchMessage(const TSMMessage& Msg);
  // A message of the hidden window.
  void WndProc(const TSMMessage& Msg);
  // The rows of the thread-message table.
  static std::span<const TSMDispatchEntry> ThreadDispatchTable();

  // ---- The ticks, in the main thread (the thread skips them while exiting, and the
  // schedule tick while no operator is logged in).
  // The panel-time tick: the clock of every logged-in site's panel advances a second, and
  // every site's panel time is reported (OnPanelDateTimeChanged).
  virtual void TickPanelTime();
  // The schedule tick (scheduled_tasks.cpp): the store adds the due tasks to the scheduled
  // list (OnVerifyDueSchedules); unless the list is busy its tasks are tried in order until
  // one starts, those that cannot start removed.
  virtual void RunDueSchedules();

  // ======== Connecting panels (connection.cpp, connection_step.cpp): the connection
  // batches, auto-detection, modems, disconnection and model conversion, and the handler of
  // the links' connection steps. Main thread only.
  // The status of a connection as the communication manager keeps it (0-3).
  foundation::HRESULT NXConnect(comm::TPanelInfo* PanelInfo, uint32_t& JobID, const std::string& Password1,
                                const std::string& Password2, bool Installer,
                                comm::TSMConnectionSequence ConnectionSequence);
  foundation::HRESULT ConnectPanel(comm::TPanelInfo* PanelInfo, uint32_t& JobID,
                                   comm::TSMConnectionSequence ConnectionSequence, bool Installer,
                                   const std::string& Password1, const std::string& Password2);
  foundation::HRESULT NXPanelAutoDetect(comm::TSite* Site, uint32_t& JobID, bool Installer,
                                        comm::TSMConnectionSequence ConnectionSequence);
  foundation::HRESULT NXPanelDetectCOMProtocol(comm::TSite* Site, uint32_t& JobID, const std::string& Password1,
                                               const std::string& Password2);
  foundation::HRESULT NXContinueAutoDetectSwitchToUDP(comm::TPanelInfo* PanelInfo, uint32_t& JobID,
                                                      bool BypassIPLayer);
  foundation::HRESULT NXContinueContinueConnectionBypassIPLayer(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXContinueAutoDetectOverCallBack(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXSwitchCOMProtocol(comm::TSite* Site);
  foundation::HRESULT NXStartListeningOnSocket(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXAutomaticGPRSCallback_ConnectToServer(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXWaitForModemIncomingCall(comm::TSite* Site, uint32_t& JobID, bool Installer);
  foundation::HRESULT NXHandleDialATAModem(comm::progress::THNPConnection* HNPConnection, uint32_t JobID,
                                           foundation::TMemoryStream& MS, comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXInitModemConnectionToGetAMODelay(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXInitModemConnection(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXHangUpAfterGetAMODelay(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXHangUpAfterDial(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXSimpleModemDisconnect(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXSetModemInCommandMode(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXClearAllModemCmds(const netmsg::TNXChannel_ModemConnectMessage& Params);
  foundation::HRESULT NXCreateComLink(comm::TSite* Site);
  void NXDestroyComLink(panel::THalvion_Panel* Panel) override;
  foundation::HRESULT DestroyComLinkEx(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXCreateComLinkEx(comm::TSite* Site, uint32_t& RemoteThreadID);
  foundation::HRESULT NXDestroyComLinkEx(comm::TSite* Site, uint32_t RemoteThreadID);
  // A new empty batch for the site's protocol (null without site).
  std::unique_ptr<netmsg::TNXBatchMessage> NXCreateBatch(comm::TPanelInfo* PanelInfo);
  virtual foundation::HRESULT NXDisconnect(comm::TPanelInfo* PanelInfo,
                                           comm::TSMDisconnectionSequence DisconnectionSequence);
  foundation::HRESULT NXDisconnectEx(comm::TPanelInfo* PanelInfo);
  virtual foundation::HRESULT NXWaitingToCompleteDisconnection(comm::TPanelInfo* PanelInfo, bool Silent);
  // The link status of a site as the communication manager reports it (0 without a link).
  int32_t LinkStatus(comm::TSite* Site) { return FCommunicationManager.GetConnectionStatus(Site); }
  foundation::HRESULT NXDisconnectAllAccounts(bool bShowWaitWindow);
  virtual foundation::HRESULT NXCancelAllMessages(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXCancelAllMessagesAndReleaseToken(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXCancelMessages(comm::TPanelInfo* PanelInfo, uint32_t JobID) override;
  foundation::HRESULT NXRestoreBlockCounters(comm::TPanelInfo* PanelInfo);
  int32_t NXConnectionStatus(comm::TPanelInfo* PanelInfo);
  int32_t NXEndOfJob(comm::TPanelInfo* PanelInfo, uint32_t JobID) override;
  foundation::HRESULT NXDebugChannelMessage(comm::TPanelInfo* PanelInfo, bool PostTransmit, bool PostReceive);
  foundation::HRESULT NXDebugSocketMessage(comm::TPanelInfo* PanelInfo, bool Enable);
  foundation::HRESULT ConvertPanel(int32_t AccountID, comm::TAccount*& Account, uint32_t PanelID, uint16_t Version);
  // The detection answer of connection step 3000 and the modem's of step 1107 (product 0).
  foundation::HRESULT HandleAutoDetectReply(comm::TSite* Site, netmsg::TNXStreamMessage* Msg, uint32_t JobID);
  foundation::HRESULT HandleModemAutoDetectReply(comm::TSite* Site, netmsg::TNXStreamMessage* Msg);
  // After an identification: a new firmware of the same product re-creates the panel.
  void CheckIdentifiedPanelVersion(comm::TSite* Site, uint32_t ProductID, uint16_t Version, uint16_t Revision);
  foundation::HRESULT RecreatePanelForVersion(comm::TSite* Site);
  // The communication-status report of one step.
  void NXComStatusChanged(comm::TPanelInfo* PanelInfo, const std::vector<int32_t>& Operations, int32_t IDStatus,
                          int32_t ProgressValue, int32_t ProgressMax, int32_t ResultCode, uint32_t JobID) override;
  // The batch's state as the site's link has it; false when it cannot be read. Tests
  // give batches of their own.
  virtual bool ReadConnectionState(comm::TSite* Site, comm::progress::THNPConnection& Connection, int32_t& OutCount,
                                   int32_t& InCount);
  // Runs a batch (the override's hang-up or redial) on the site's link under the job.
  virtual foundation::HRESULT StartConnectionBatch(comm::TSite* Site, comm::progress::THNPConnection& Connection,
                                                   uint32_t JobID);
  static void BuildModemHangupBatch(comm::progress::THNPConnection& Connection);
  static void BuildModemRedialBatch(comm::progress::THNPConnection& Connection, comm::TPanelInfo* PanelInfo);
  // The answering-machine override's waits: one per site, each a one-shot timer whose end
  // runs Then on the main thread while the site and its connection job are there. Tests
  // replace the scheduler (their own clock); Cancel drops a site's wait.
  using TAMOScheduler = std::function<uint64_t(uint32_t DelayMs, std::function<void()> Fire)>;
  TAMOScheduler AMOScheduler;
  std::function<void(uint64_t Ticket)> AMOCancel;
  void StartAMOWait(comm::TSite* Site, uint32_t DelayMs, uint32_t JobID, std::function<void(comm::TSite*)> Then);
  void StopAMOWait(comm::TSite* Site);
  bool AMOWaiting(comm::TSite* Site) const { return FAMOWaits.count(Site) != 0; }
  TConnectionEventSet ConnectionEvents;
  // A connection step of an account under a batch or scheduled operation, written into its
  // task (the first operation of the step as the operation).
  void UpdateAutomaticTaskProgress(comm::TAccount* Account, int32_t Operation, int32_t IDStatus, int32_t OutCount,
                                   int32_t InCount, int32_t ResultCode);

  // ======== Batch and scheduled tasks (task_lists.h, scheduled_tasks.cpp). Main thread only.
  // A batch operation is active or a scheduled task is running.
  bool IsAutomaticOperationBusy() const;
  // Starts one scheduled task: an account disconnected (or disconnecting) is connected with
  // the task connecting (csGetCallerIPAddress for the GPRS call-back types, else
  // csConnectAndLogin); a connection refused at once ends the task (314 with the refusal,
  // the store told, the task removed and freed, the account out of automatic mode). An
  // account connecting or connected gets the task's operation only when
  // OnDelayScheduledOperationOnAccountConnected allows it. False when the task cannot start
  // (no account, panel description or connection type; not allowed; another status).
  bool RunScheduledTask(TScheduledTask* Task);
  // The protocol prepares the account's scheduled operation on the open link, under a new
  // automatic-operation job; E_FAIL without site, task or scheduled mode.
  foundation::HRESULT PrepareScheduledOperations(comm::TPanelInfo* PanelInfo);

  // ======== Link status relays, automatic operations and the lookups panels call back into
  // (link_relays.cpp). Main thread only.
  // The open site of a panel description's panel, and its protocol; null when missing.
  comm::TSite* SiteOfPanelInfo(const comm::TPanelInfo* PanelInfo) const;
  static comm::TCOMProtocol* ProtocolOf(const comm::TSite* Site);
  // DoCall on the protocol of the panel's open site; E_FAIL without one.
  template <class Call>
  foundation::HRESULT OnSiteProtocol(const comm::TPanelInfo* PanelInfo, Call&& DoCall) {
    comm::TCOMProtocol* protocol = ProtocolOf(SiteOfPanelInfo(PanelInfo));
    return protocol ? DoCall(*protocol) : foundation::E_FAIL;
  }
  // The open site of a module description's owner (its account's panel); null when missing.
  comm::TSite* SiteOfModuleInfo(const panel::TModuleInfo* ModuleInfo) const;
  // Re-reads one module's status from the link into the panel description's status list and
  // brings its stored description up to date; the read's result.
  foundation::HRESULT ReloadModuleStatus(comm::TSite* Site, int32_t BusAddress);
  // Hands the live troubles of the account's open site to its protocol.
  void UpdateMonitoringStatus(comm::TAccount* A);
  foundation::HRESULT NXMonitoringStart(comm::TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                                        bool LoadBufferEvent);
  foundation::HRESULT NXMonitoringStop(comm::TPanelInfo* PanelInfo, netmsg::TNXEventGroup EventGroup);
  foundation::HRESULT NXGetFirstSyncEvent(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXGetBufferEvent(comm::TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& EventStart,
                                       uint32_t& EventEnd, uint32_t& EventCount);
  foundation::HRESULT NXGetFixedBufferedEvents(comm::TPanelInfo* PanelInfo, int32_t EventCount,
                                               int32_t AccessEventCount, uint32_t& JobID);
  foundation::HRESULT NXGetAllNewBufferEvents(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXCancelBufferEventUpload(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXMemKeyWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXMemKeyReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  foundation::HRESULT NXHeartBeatMessage(comm::TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NxMsg);
  foundation::HRESULT NXKeepConnectionAlive(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXUpdateSingleModuleVersionRevision(comm::TPanelInfo* PanelInfo,
                                                          monitoring::TModuleStatus* ModuleStatus);
  foundation::HRESULT NXIPRRegisterCommand(comm::TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo);
  foundation::HRESULT NXSMSRegisterCommand(comm::TPanelInfo* PanelInfo, int32_t SMSReceiverNo);
  // One IP-module keep-alive queued on the site's link at the site manager's priority.
  foundation::HRESULT NXQP903SendKeepAliveMessage(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXGetProgress(comm::TPanelInfo* PanelInfo, uint32_t JobID, foundation::TStream* MemStream,
                                    comm::TWindowHandle WindowHandle);
  foundation::HRESULT NXGetProgressEx(comm::TPanelInfo* PanelInfo, uint32_t JobID, foundation::TStream* MemStream,
                                      comm::TWindowHandle WindowHandle);
  foundation::HRESULT NXRegisterWindow(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle, uint32_t JobID);
  foundation::HRESULT NXUnregisterWindow(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                         uint32_t JobID);
  foundation::HRESULT NXRegisterWindowEx(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                         uint32_t JobID);
  foundation::HRESULT NXUnregisterWindowEx(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                           uint32_t JobID);
  foundation::HRESULT NXSetProgressElapsedTime(comm::TPanelInfo* PanelInfo, uint32_t Value);
  foundation::HRESULT NXSetTxRxElapsedTime(comm::TPanelInfo* PanelInfo, uint32_t Value);
  void UpdateComProgress(comm::TSite* Site, uint32_t JobID, foundation::TStream* MS, int32_t IDStatus) override;
  void OnUpdateCompatibilityID(comm::TSite* Site, uint16_t PanelCompatibilityID,
                               uint16_t PanelRadicalCompatibilityID) override;
  void OnUpdatePanelDateTime(comm::TSite* Site, platform::DateTime DT);
  void DoGetGUIDFromSN(panel::THalvion_Panel* Sender, const std::string& SerialNo, platform::Guid& GUID) override;
  void DoGetModuleInfo(panel::THalvion_Panel* Sender, const std::string& ModuleSerialNo,
                       const platform::Guid& ModuleGUID, panel::TModuleInfo*& ModuleInfo) override;
  void DoUpdateModuleInfo(panel::THalvion_Panel* Sender) override;
  std::string GetModuleName(comm::TPanelInfo* PanelInfo, uint32_t ProductID, uint32_t Version, uint32_t Revision);
  bool GetBatchModeActive() const { return FBatchTaskList && FBatchTaskList->ModeActive; }
  void SetBatchModeActive(bool Value) {
    if (FBatchTaskList) FBatchTaskList->ModeActive = Value;
  }
  void UpdateBatchTaskList(comm::TAccount* Account);
  foundation::HRESULT NXCancelBatchOperations(comm::TAccount* Account);
  foundation::HRESULT NXCancelScheduledOperations(comm::TAccount* Account);
  void NXHandleAutomaticOperationDisconnection(comm::TSite* Site) override;
  void NXHandleAutomaticOperationJobFinished(comm::TSite* Site, int32_t NewStatus, int32_t OutCount, int32_t InCount,
                                             int32_t ResCode) override;
  // Starts one batch task: the account waits for its panel's call. False when it cannot
  // start (no account, panel or site); a wait refused at once ends the task as a finished job.
  bool StartBatchTask(TBatchTask* Task);
  foundation::HRESULT PrepareBatchOperations(comm::TPanelInfo* PanelInfo);
  // A job-progress message of an account under an automatic operation, written into its task.
  void HandleAutomaticJobProgress(const TSMMessage& Msg);
  void ShowWaitMsg(uint32_t ProcessId, uint32_t AutoClosureTimeout) override;
  void CloseWaitMsg() override;
  static std::string GetFormattedPassword(const std::string& Password);
  // Text without its control characters and blanks (codes 0 to 32) at both ends.
  static std::string TrimControls(const std::string& Text);
  // The locating service's address from the installation's setting file (see link_relays.cpp
  // for when the file counts); 0 with Address, else E_FAIL and Address unchanged.
  foundation::HRESULT GetLocatingServiceAddress(std::string& Address);
  static bool IsValidIPAddress(const std::string& Address);

  // ======== Panel operation wrappers (operation_wrappers.cpp): each finds the open site of
  // the panel (a module's through its owner) and forwards to its protocol, E_FAIL (false)
  // without one; the status lists go through the communication manager. Main thread only.
  using HR = foundation::HRESULT;
  using TRTL = panel::TSRecordTypeList;
  using TIntList = foundation::TIntegerList;
  HR NXPanelPrepareWriteData(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool OnlyChanges, bool IncludeModules);
  HR NXValidateWriteAllData(comm::TPanelInfo* PanelInfo, TRTL* RTL);
  HR NXPanelPrepareReadDataFromChangedBlockCounter(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool IncludeModules);
  HR NXPanelPrepareReadData(comm::TPanelInfo* PanelInfo, TRTL* RTL);
  // Kept as the panels have it: a reset of every record to its default is not offered.
  HR NXPanelResetAllToDefaultData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                  TIntList* RecNoList, TIntList* GroupIDList);
  HR NXPanelWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                      bool OnlyChanges, bool DoGetNextJobIDNumber);
  HR NXPanelWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList,
                      TIntList* GroupIDList, bool OnlyChanges, bool DoGetNextJobIDNumber);
  HR NXPanelWriteDataEx(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList,
                        bool DoGetNextJobIDNumber, netmsg::TNXBatchMessage* BatchMsg, bool LastMsg);
  HR NXPanelWriteAllData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, TRTL* RTL,
                         bool DoGetNextJobIDNumber, bool WriteToModule, bool ForcePanelWrite, bool SyncModule,
                         bool MooreData);
  HR NXPanelRecoverProgramming(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber);
  HR NXPanelWriteAllProgramming(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                bool WriteToModule);
  void NXReorderModuleLabels(comm::TPanelInfo*) {}
  HR NXPanelReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo,
                     TIntList* GroupIDList, bool DoGetNextJobIDNumber);
  HR NXPanelReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList,
                     TIntList* GroupIDList, bool DoGetNextJobIDNumber);
  HR NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID);
  HR NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                          uint32_t GroupItemID);
  HR NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                          TIntList* GroupItemIDList);
  HR NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID);
  HR NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                           uint32_t GroupItemID);
  HR NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                           TIntList* GroupItemIDList);
  HR NXPanelReadAllData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, TRTL* RTL, bool DoGetNextJobIDNumber,
                        bool MooreData, bool OverwriteProgramming);
  HR NXPanelReadModuleList(comm::TPanelInfo* PanelInfo, uint32_t& JobID);
  HR NXPanelReadChangeBlockCounter(comm::TPanelInfo* PanelInfo, uint32_t& JobID, TIntList* GroupIDList,
                                   bool WritingOperation, bool LastMsg, bool PassThrough, uint32_t DataType);
  HR NXPanelReadModuleStatusList(comm::TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg,
                                 bool LoadAll);
  bool NXPanelChangeBlockCounterLoading(comm::TPanelInfo* PanelInfo);
  bool NXIsPanelBlockCountersAreDifferent(comm::TPanelInfo* PanelInfo);
  // Modules.
  HR NXModuleReadAllPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber);
  HR NXModuleReadPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber);
  HR NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber, bool LastMsg,
                      bool EEPROMOnly);
  HR NXModuleReadDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID,
                        bool DoGetNextJobIDNumber);
  HR NXGetModuleOffLineBufferEvent(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                   bool LastMsg);
  HR NXModuleWritePhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                               bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule);
  // Kept as the panels have it: the block counters are always updated.
  HR NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges, bool DoGetNextJobIDNumber,
                       bool LastMsg, bool WriteToModule, bool SyncModule, bool UpdateCounters, bool EEPROMOnly);
  HR NXModuleWriteDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID);
  int32_t NXModulePrepareWriteData(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool OnlyChanges) override;
  HR NXModulePrepareWriteData(comm::TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo);
  bool ResetUnprogrammedModule(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus* ModuleStatus);
  bool IsModuleProgrammingChanged(panel::TModuleInfo* ModuleInfo);
  HR NXModuleCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList);
  HR NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg, netmsg::TNXBatchMessage* BatchMsg);
  HR NXModuleDeleteProgramming(panel::TModuleInfo* ModuleInfo);
  HR NXModuleProgrammingGetList(comm::TPanelInfo* PanelInfo);
  HR NXQueryFamilyModulesVersionRevision(comm::TPanelInfo* PanelInfo, uint8_t FamilyID);
  static bool NXModuleExistsOnSystem(const panel::TModuleInfo* ModuleInfo, const monitoring::TModuleStatusList* MSL);
  // Live status lists: cleared and loaded only on the manager's success.
  HR NXGetGlobalSystemStatusTroubles(comm::TPanelInfo* PanelInfo, monitoring::TMGlobalSystemStatus* GSS);
  HR NXGetGlobalSystemPanelStatusTroubles(comm::TPanelInfo* PanelInfo, monitoring::TMMonitoringPanelStatus* MPS);
  HR NXGetPartitionStatusList(comm::TPanelInfo* PanelInfo, monitoring::TAreaStatusList* ASL);
  HR NXGetZoneStatusList(comm::TPanelInfo* PanelInfo, monitoring::TZoneStatusList* ZSL);
  HR NXGetOutputStatusList(comm::TPanelInfo* PanelInfo, monitoring::TOutputStatusList* CSL);
  HR NXGetMacroStatusList(comm::TPanelInfo* PanelInfo, monitoring::TMacroStatusList* CSL);
  HR NXGetDoorStatusList(comm::TPanelInfo* PanelInfo, monitoring::TDoorStatusList* DSL);
  HR NXGetPGMStatusList(comm::TPanelInfo* PanelInfo, monitoring::TPGMStatusList* PSL);
  HR NXGetAuxStatusList(comm::TPanelInfo* PanelInfo, monitoring::TAUXStatusList* ASL);
  HR NXGetIPStatusList(comm::TPanelInfo* PanelInfo, monitoring::TIPStatusList* IPSL);
  HR NXGetVirtualInputStatusList(comm::TPanelInfo* PanelInfo, monitoring::TVirtualInputStatusList* VSL);
  HR NXGetSupplyStatusList(comm::TPanelInfo* PanelInfo, monitoring::TSupplyStatusList* SSL);
  HR NXGetDoorStatus(comm::TPanelInfo* PanelInfo, monitoring::TMDoorStatus* DoorStatus, int32_t DoorNo);
  HR NXSetDoorStatus(comm::TPanelInfo* PanelInfo, monitoring::TMDoorStatus* DoorStatus);
  HR NXGetModuleStatusList(comm::TPanelInfo* PanelInfo, monitoring::TModuleStatusList* MSL);
  HR NXGetModuleStatus(comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus* ModuleStatus, int32_t BusAddress);
  // Commands.
  HR NXPanelCommand(comm::TPanelInfo* PanelInfo, int32_t Command, bool LastMsg);
  HR NXAreaCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList);
  HR NXZoneCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList);
  HR NXDoorCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList, const comm::TSystemTime& DTDelta);
  HR NXAuxCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command, TIntList* IDList,
                  const comm::TSystemTime& DTDelta);
  HR NXPGMCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command, TIntList* IDList,
                  const comm::TSystemTime& DTDelta, uint8_t DimValue, uint16_t LinkCode);
  HR NXOutputCommand(comm::TPanelInfo* PanelInfo, comm::TRiloActionCommandList* RiloActionCommandList);
  HR NXMacroCommand(comm::TPanelInfo* PanelInfo, comm::TRiloActionCommandList* RiloActionCommandList);
  HR NXMacroSpecialModeCommand(comm::TPanelInfo* PanelInfo, comm::TMacroSpecialActionList* MacroSpecialActionList);
  HR NXCreateUniqueMacroID(comm::TPanelInfo* PanelInfo, uint32_t JobID, int32_t MacroUIDCount,
                           comm::progress::TComTransferInfoList*& TransferInfoList);
  HR NXRestartPanelCommand(comm::TPanelInfo* PanelInfo);
  HR NXCancelReportingCommand(comm::TPanelInfo* PanelInfo);
  HR NXRebootPanelCommand(comm::TPanelInfo* PanelInfo);
  HR NXBeepPulseCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo);
  HR NXLCDMessageCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                         const std::string& Msg);
  HR NXLocateCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command);
  HR NXBroadcastLabelsCommand(comm::TPanelInfo* PanelInfo);
  HR NXSyncPanelMemoryCommand(comm::TPanelInfo* PanelInfo);
  HR NXSetPanelDateTime(comm::TPanelInfo* PanelInfo, platform::DateTime DT);
  HR NXResetCameraCommand(comm::TPanelInfo* PanelInfo, uint32_t BusAddress);
  // Firmware upgrades.
  HR NXRequestToStartFirmwareUpgrade(comm::TPanelInfo* PanelInfo, uint8_t ProductID, const std::string& URL);
  HR NXCancelFirmwareUpgrade(comm::TPanelInfo* PanelInfo);
  HR NXRequestFirmwareUpgradeStatus(comm::TPanelInfo* PanelInfo);
  HR NXRequestFirmwareInstallerAuthorization(comm::TPanelInfo* PanelInfo);
  // Diagnostics and installer tests.
  HR NXForceAnswerCommand(comm::TPanelInfo* PanelInfo);
  HR NXForceHangupCommand(comm::TPanelInfo* PanelInfo);
  HR NXRawReadDebugCommand(comm::TPanelInfo* PanelInfo);
  HR NXTestDTMFUniqueCommand(comm::TPanelInfo* PanelInfo, int32_t FrequencyID);
  HR NXTestDTMFHiLoCommand(comm::TPanelInfo* PanelInfo, int32_t LoFrequencyID, int32_t HiFrequencyID);
  HR NXInstallerTestCommand(comm::TPanelInfo* PanelInfo, int32_t Command);
  HR NXScanModuleCommand(comm::TPanelInfo* PanelInfo);
  HR NXTestReportCodeCommand(comm::TPanelInfo* PanelInfo);
  HR NXDiagnosticRegisterDump(comm::TPanelInfo* PanelInfo, uint8_t Category, uint8_t DetailLevel);
  HR NXDiagnosticUnregisterDump(comm::TPanelInfo* PanelInfo, uint8_t Category);
  // Network services of the communication manager (their replies come back as $A101-$A104).
  HR NXSetIPConfig(netmsg::TNXIPConfigMessage& NxMsg);
  HR NXLocaraRegister(netmsg::TNXLocaraRegisterMessage& NxMsg);
  // Kept as the panels have it: the broadcast keeps its default port.
  HR NXLocateIPModule(int32_t TimeOut, const std::string& Address, int32_t Port);
  HR NXGetPublicAddressFromDNS();
  HR NXQueryDNS(const std::string& UserName);

  // ======== Link result handlers (link_results.cpp): the status-relay reports.
  void NXUpdateNewModuleDetected(comm::TSite* Site, monitoring::TModuleStatus& ModuleStatus);
  void NXUpdateModuleDeleted(comm::TSite* Site, monitoring::TModuleStatus& ModuleStatus);
  void NXUpdatePanelProgressChanged(comm::TSite* Site, monitoring::TPanelWriteProgressionStatus& Status);
  void NXUpdateModuleProgressChanged(comm::TSite* Site, monitoring::TModuleStatus* ModuleStatus);
  void NXUpdateAreaFireDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status, int32_t Delay);
  void NXUpdateAreaExitDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status, int32_t Delay);
  void NXUpdateAreaEntryDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status, int32_t Delay);
  void NXUpdateAreaDelayDisarmChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status,
                                      int32_t DelayDisarm, int32_t RemainingTimeBeforeDisarm);
  // A panel command's result as $A31E fetches it, dispatched on its class; JobID is its job's.
  void NXHandleCommandResult(comm::TSite* Site, const std::unique_ptr<netmsg::TNXCustomMessage>& Result,
                             uint32_t JobID);
  // A network-service reply of the manager's receive queue, rebuilt; E_FAIL when missing.
  HR PopReceivedMessage(int32_t Index, std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
  // "Panel Logs" under the installation's document folder (with a trailing delimiter).
  static std::string PanelLogsFolder();
  // A file name made of an account's name: no separators, "..", control characters, at
  // most 100 bytes; "account" when nothing is left.
  static std::string SafeLogFileStem(const std::string& AccountName);

  // ======== The site tree (groups and accounts). Every lasting change is a store event
  // whose handler answers; an unassigned event is a refusal. Main thread only.
  static const platform::Guid& NewAccountsGroupGUID();
  static const platform::Guid& DeletedAccountsGroupGUID();

  // With Group null: a new group named GroupName, kept when the store accepts it (returned in
  // Group). With Group given: only the store event. The store's answer.
  bool NewGroup(comm::TGroup*& Group, const std::string& GroupName);
  comm::TGroup* GetGroup(const platform::Guid& GroupGuid) const;
  // The GUID of the first group named exactly GroupName, else the null GUID.
  platform::Guid GetGroupGUID(const std::string& GroupName) const;
  // Refused (false, no event) while an account of the group has a connected panel. On the
  // store's yes: copies of the accounts go to the deleted-accounts group when there is one,
  // their sites go, the default account is selected when one of them was, and the group is
  // freed with its accounts.
  bool DeleteGroup(comm::TGroup* Group);
  bool RenameGroup(comm::TGroup* Group, const std::string& NewGroupName);
  // Made (and added to the tree at once) when missing; null when the store did not confirm it.
  comm::TGroup* GetGroupOfNewAccounts();
  comm::TGroup* GetGroupOfDeletedAccounts();
  // The catalogues, then the tree, from the store.
  void LoadGroupsAndAccounts();

  // Group null: the new-accounts group.
  bool NewAccount(comm::TAccount*& Account, const std::string& AccountName, comm::TGroup* Group);
  // The tree's account with that number; with AutoCreate a new one asked of the store and
  // filed in its group (the new-accounts group when the store names no listed group).
  comm::TAccount* GetAccount(int32_t AccountNo, bool AutoCreate);
  // The first account of the tree, groups and accounts in order, with that number or with
  // that name (letter case ignored). Served by an index kept beside the tree.
  comm::TAccount* FindAccount(int32_t AccountNo) const;
  comm::TAccount* FindAccount(const std::string& AccountName) const;
  bool UpdateAccount(comm::TAccount* Account, comm::TGroup* Group);
  bool SaveAccount(comm::TAccount* Account) override;
  bool RenameAccount(comm::TAccount* Account, const std::string& NewAccountName);
  // Refused (false, no event) while the account has a connected panel. On the store's yes
  // the account's site goes, the default account is selected when it was selected, a copy
  // goes to the deleted-accounts group when there is one, and the account is freed.
  bool DeleteAccount(comm::TAccount* Account);
  bool RestoreAccount(comm::TAccount* Account);
  // As DeleteAccount, without the copy.
  bool PurgeAccount(comm::TAccount* Account);
  bool ChangeAccountGroup(comm::TAccount* Account, comm::TGroup* NewGroup);
  // Copies of the accounts the store moved go to ToGroup; the accounts stay in FromGroup.
  bool MoveAccounts(comm::TGroup* FromGroup, comm::TGroup* ToGroup);
  bool UnloadAccount(comm::TAccount* Account);
  void GetOpenAccounts(std::vector<comm::TAccount*>* AccountList) const;
  void AccountChanged(comm::TAccount* Account) override;
  void DoAccountStatusChanged(void* Sender, comm::TAccount* Account, int32_t NewStatus, bool ForceRefresh) override;
  // The index follows the tree operations of the site manager. Whoever changes Groups()
  // directly, or an account's number or name in place, rebuilds it.
  void ReindexAccounts();

  // ---- Locks between workstations.
  bool LockAccount(comm::TAccount* Account);
  // LockUserInfo is kept.
  bool UnlockAccount(comm::TAccount* Account);
  bool SaveAccountLockInfo(comm::TAccount* Account);
  bool GetAccountLockInfo(comm::TAccount* Account);
  // Locked by another workstation with a lock confirmed within a minute of the store's
  // clock (both ends excluded); a stale lock is unlocked.
  bool IsAccountLocked(comm::TAccount* Account, bool LoadAccountInfo);
  static std::string GetAccountLockedByUser(const comm::TAccount* Account);

  // ---- Selection.
  void SetSelectedAccount(comm::TAccount* Value);
  void LoadDefaultAccount() { SetSelectedAccount(FDefaultAccount.get()); }
  // The first account of the new-accounts group, selected with its panel, when it has a
  // number and a panel number; else null.
  panel::THalvion_Panel* DefaultAccount();
  void RefreshAccountSelection(comm::TAccount* Account);
  panel::THalvion_Panel* GetSelectedPanel();

  // Continue an automatic operation once its account is logged in: the operation of its
  // task is prepared on the open link.
  virtual void ContinueBatchOperation(comm::TAccount* Account) {
    if (Account) PrepareBatchOperations(Account->PanelInfo());
  }
  virtual void ContinueScheduledOperation(comm::TAccount* Account) {
    if (Account) PrepareScheduledOperations(Account->PanelInfo());
  }

  // ======== The panel store.
  bool DBLoadMinimumPanelInfo(comm::TAccount* Account);
  bool DBLoadPanelInfo(comm::TAccount* Account, comm::TPanelInfo* PanelInfo);
  bool DBSavePanelInfo(comm::TAccount* Account, comm::TPanelInfo* PanelInfo);
  // The account's panel object, made with its site and family site manager when needed.
  // A panel whose class has no family site manager is freed (logged): null.
  panel::THalvion_Panel* OpenAccountPanel(comm::TAccount* Account);
  // Announces the selected account, then opens its panel.
  panel::THalvion_Panel* LoadAccountPanel();
  bool LoadAccountPanel(comm::TAccount* Account);
  panel::THalvion_Panel* DBGetPanel(comm::TAccount* Account);
  // Stores the panel description and every record-type group of the panel: inline, or paced
  // by a save thread that calls back per group on the main thread. 0, or E_FAIL for a null
  // argument, a panel no site holds or one with no record-type group.
  foundation::HRESULT DBSavePanel(comm::TAccount* Account, comm::TPanelInfo* PanelInfo, panel::THalvion_Panel* Panel,
                                  bool ShowSavingForm, bool Threaded) override;
  // Saves and frees the account's panel (not while connected). When the store refused a
  // group the panel stays as it is and the answer is E_FAIL.
  foundation::HRESULT DBFreePanel(comm::TAccount* Account);
  void DoOnBeforeDestroyComLink(void* Sender, comm::TSite* Site);
  foundation::HRESULT DBDeletePanel(comm::TAccount* Account, panel::THalvion_Panel* Panel);
  void FillPanelProgramming(comm::TPanelInfo* PanelInfo) override;
  bool GetDataStream(panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo);
  bool SetDataStream(panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo);
  // One record-type group of a panel or module description, through the store.
  bool GetRecordTypeStream(panel::TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType);
  bool SetRecordTypeStream(panel::TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType);
  foundation::HRESULT DBLoadPanelGUIStateList(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT DBSavePanelGUIStateList(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT DBLoadPanelConnectionParams(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT DBSavePanelConnectionParams(comm::TPanelInfo* PanelInfo) override;
  foundation::HRESULT DBLoadPanelPictureInfo(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT DBSavePanelPictureInfo(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT DBSavePanelEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                                    comm::TSEventDiscardedList* EventDiscardedList);
  foundation::HRESULT DBLoadPanelEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                                    comm::TSEventDiscardedList* EventDiscardedList);
  foundation::HRESULT DBLoadSystemGUIStateList(int32_t LoggedInOperatorId, foundation::TGUIStateList& GUIStateList,
                                               const platform::Guid& GroupGuid);
  foundation::HRESULT DBSaveSystemGUIStateList(int32_t LoggedInOperatorId, foundation::TGUIStateList& GUIStateList,
                                               const platform::Guid& GroupGuid);
  // Sends the discarded-event list to the link of the panel's open site (E_FAIL without).
  foundation::HRESULT NXSetEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                              comm::TSEventDiscardedList& EventDiscardedList);

  // ---- comm::IEngineSiteManager: the store behind the panels' data-stream managers.
  bool GetRecordTypeStream(comm::TPanelInfo* PanelInfo, uint32_t RecordType, panel::TDSMemoryStream& MS) override;
  void OnLoadDSMRecordType(void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult) override;

  // ---- comm::IEngineSiteManager: the buffered-event uploads, each raising the published
  // event of its name (the getters answer whether it is assigned), and the cancellation of a
  // job's messages through the communication manager.
  bool GetHighestEventID(comm::TAccount* Account, int32_t& EventID, bool TableOnly) override;
  bool GetHighestEventIDPerBank(comm::TAccount* Account, int32_t Bank, int32_t& EventID) override;
  void RaiseSMSRegistrationRequestSent(comm::TPanelInfo* PanelInfo) override;
  bool GetHighestBufferedEventID(comm::TAccount* Account, int32_t& EventID, bool TableOnly) override;
  bool GetLastEvents(comm::TAccount* Account, int32_t Count, foundation::TStream& MS) override;
  bool GetLastBufferedEvents(comm::TAccount* Account, int32_t Count, foundation::TStream& MS) override;
  bool GetBufferedEventsRangeList(comm::TAccount* Account) override;
  bool AddBufferedEventsRange(comm::TAccount* Account, int32_t LowRange, int32_t HighRange, int32_t EvtBank,
                              int32_t Delta) override;
  bool GetBufferedEventRangeCount(comm::TAccount* Account, uint32_t& EventCount) override;
  bool RaiseDeleteBufferedEventsRange(comm::TAccount* Account) override;
  void RaiseSetTotalBufferedEvents(comm::TPanelInfo* PanelInfo, int32_t Total) override;
  void RaiseSetBufferedEventsCount(comm::TPanelInfo* PanelInfo, int32_t Count) override;
  void RaiseNewEvents(comm::TAccount* Account, foundation::TStream& MS, bool BufferEvents, bool& Result) override;
  void RaiseNewBufferedEvents(comm::TPanelInfo* PanelInfo) override;
  void RaiseBufferEventProgressChanged(comm::TPanelInfo* PanelInfo) override;
  void RaiseBufferEventUploadFinished(comm::TPanelInfo* PanelInfo) override;
  void RaiseRAMStatusQueryFinished(comm::TPanelInfo* PanelInfo) override;
  // A request-link job's step: OnComStatusProgressEx with the tag in the high word and 3 in
  // the low one.
  foundation::HRESULT NXNotifyEx(uint32_t JobID, int32_t Tag, foundation::HRESULT MsgResultCode,
                                 uint32_t OptionalData) override;
  void RaiseRequestToStartFirmwareUpgrade(comm::TAccount* Account, uint8_t RequestResult,
                                          foundation::HRESULT ResultCode) override;
  void RaiseFirmwareUpgradeAuthorization(comm::TAccount* Account, uint16_t InstallerAuthorizationTimer) override;
  void RaiseAcknowledgeNoNewBufferedEvents() override;

  // ======== Panel look-ups and labels.
  panel::THalvion_Panel* GetPanel(const comm::TPanelInfo* PanelInfo) const;
  panel::THalvion_Panel* GetPanel(int32_t PanelItemNo) const;
  panel::THalvion_Panel* GetKRNPanel(const comm::TPanelInfo* PanelInfo) const;
  panel::THalvion_Panel* GetSolvantaPanel(const comm::TPanelInfo* PanelInfo) const;
  std::string GetPanelName(const comm::TPanelInfo* PanelInfo) const;
  panel::TPanelInfos* FindDefaultPanelInfos(const panel::THalvion_Panel* Panel) const;
  panel::TPanelInfos* FindDefaultPanelInfos(comm::TPanelInfo* PanelInfo) override;

  // Value when it holds text, else the item's label on the loaded panel, else the numbered
  // default. The LCD forms set CodePage to 0 for a label taken from the panel.
  std::string GetAreaLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  foundation::AnsiString GetLCDAreaLabel(void* PanelInfoRef, const std::string& Value, int32_t No,
                                         uint16_t& CodePage);
  std::string GetZoneLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  foundation::AnsiString GetLCDZoneLabel(void* PanelInfoRef, const std::string& Value, int32_t No,
                                         uint16_t& CodePage);
  std::string GetDoorLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  foundation::AnsiString GetLCDDoorLabel(void* PanelInfoRef, const std::string& Value, int32_t No,
                                         uint16_t& CodePage);
  std::string GetKeyswitchLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  std::string GetPGMLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  std::string GetUserLabel(void* PanelInfoRef, const std::string& Value, int32_t No);
  foundation::AnsiString GetLCDUserLabel(void* PanelInfoRef, const std::string& Value, int32_t No,
                                         uint16_t& CodePage);
  std::string GetUserFirstName(void* PanelInfoRef, const std::string& Value, int32_t No);
  std::string GetUserLastName(void* PanelInfoRef, const std::string& Value, int32_t No);
  std::string GetPhoneNumber(void* PanelInfoRef, int32_t No);

  // ---- Event list relays (silent while exiting).
  void ClearAllTroublesFromEventForm(comm::TAccount* Account);
  void PrintEvent();
  void CustomEventFilter();
  void DisplayEventSettings();
  void ViewDeletedEvents();
  void DeleteSelectedEvents();
  void SelectAllEvents();

  // ======== The module store: the descriptions of an account's bus modules and their
  // module objects, kept in step with the store (module_store.cpp).
  // Record types of a module's images in the store (record 0, one group).
  static constexpr uint32_t kModuleEepromRecordType = 0x0F000002;
  static constexpr uint32_t kModuleJsonRecordType = 0x0F000003;
  bool DBLoadModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  panel::TModuleInfo* DBLoadModuleInfo(comm::TAccount* Account, int32_t ItemNo);
  bool DBSaveModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  bool DoModuleInfoChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  void DoModuleParamsChanged(void* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                             panel::TPanelModule* PanelModule);
  void NotifyModuleInfoDataChanged(comm::TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo) override;
  // The module object of a description, made (from the store, else from its factory
  // default) and hooked to the site manager when needed; null when it cannot be.
  panel::TPanelModule* DBGetPanelModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) override;
  // Stores the module's images. E_FAIL for a null argument, or when the account has no
  // stored description of it (nothing is stored then).
  foundation::HRESULT DBSaveModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                   panel::TPanelModule* Module) override;
  foundation::HRESULT DisposeModule(comm::TAccount* Account, panel::TPanelModule* Module);
  // A new description (and module) from a catalogue entry; null when the store refused it.
  panel::TModuleInfo* AddModule(comm::TAccount* Account, panel::TItemInfo* ItemInfo, const std::string& SerialNo,
                                uint32_t ModuleID);
  foundation::HRESULT DBModuleProgrammingChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                                 panel::TPanelModule* Module, bool NotifyChanged);
  foundation::HRESULT ResetDeviceDataToDefault(panel::TModuleInfo* MI);
  foundation::HRESULT DBDeleteModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                     panel::TPanelModule* Module);
  foundation::HRESULT DBPurgeModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                    panel::TPanelModule* Module);
  foundation::HRESULT DBLoadDeletedModuleInfoList(comm::TAccount* Account, comm::TPanelInfo* PanelInfo,
                                                  comm::TModuleInfoList& MIList);
  foundation::HRESULT DBUndeleteModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT RestoreModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT DBLoadModuleGUIState(panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT DBSaveModuleGUIState(panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT DBLoadModulePictureInfo(panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT DBSaveModulePictureInfo(panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT DBLoadModuleHelpFile(panel::TModuleInfo* ModuleInfo);
  // The factory default image of a module of a panel with a site, from the catalogue of the
  // modules the panel supports through OnGetModuleDefault; emptied when there is none.
  void GetModuleDefaultEEprom(panel::TPanelModule* Sender, panel::TDSMemoryStream& DefaultEeprom) override;
  // The panel's supported module types in its ModuleSupportedList.
  void GetSupportedModules(comm::TPanelInfo* PanelInfo) override;
  // Rebuilds GIList as the module groups that hold a module the panel supports (through
  // OnGetModulesSupportedByPanel), each with how many of it the panel takes: the panel
  // object's own limit on the panels that give one, else 100. False when the panel has no
  // catalogue entry or no handler is assigned.
  bool FillModuleSupportedList(comm::TPanelInfo* PanelInfo, panel::TGroupItemsInfoList& GIList);
  // ---- The Quillor programming transfers' events (quillor_transfer_events.cpp): each
  // raises the event of the same name when assigned.
  void RaisePanelOverrideOffLineProgramming(comm::TPanelInfo* PanelInfo, bool& Override) override;
  void RaiseUpdateDownloadButton(comm::TPanelInfo* PanelInfo, bool EnableButton) override;
  void RaiseWriteJobCompleted(uint32_t JobID) override;
  void RaisePanelUpdate(comm::TPanelInfo* PanelInfo) override;
  void RaiseUpdateAccountPanelIDPCPsswdAfterWrite(int32_t ItemNum, const std::string& PanelID,
                                                  const std::string& PCPassword) override;
  void RaiseResetAllDevicesDataToDefault(comm::TAccount* Account) override;
  // ---- Live status, trouble labels and module notices of the panel protocols
  // (live_status_events.cpp).
  void RaiseZoneStatus(comm::TPanelInfo* PanelInfo, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus,
                       bool RamStatus) override;
  void RaisePartitionStatus(comm::TPanelInfo* PanelInfo, uint32_t PartitionNo,
                            const panel::TPartitionsStatus& PartitionStatus) override;
  void RaiseDoorStatus(comm::TPanelInfo* PanelInfo, uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                       int32_t UnlockTimer) override;
  void RaisePGMStatus(comm::TPanelInfo* PanelInfo, monitoring::TMPGMStatus& PGMStatus) override;
  void RaiseAUXStatus(comm::TPanelInfo* PanelInfo, monitoring::TMAUXStatus& AUXStatus) override;
  void RaiseGlobalSystemTroubles(comm::TPanelInfo* PanelInfo, int32_t Index,
                                 const monitoring::TMGlobalSystemStatus& Status) override;
  std::string ZoneLabel(comm::TPanelInfo* PanelInfo, int32_t No) override;
  std::string AreaLabel(comm::TPanelInfo* PanelInfo, int32_t No) override;
  std::string PGMLabel(comm::TPanelInfo* PanelInfo, int32_t No) override;
  void StoreModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) override;
  void RaiseModuleInfoChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) override;
  void RaiseModuleParamsChanged(void* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                panel::TPanelModule* Module) override;
  foundation::HRESULT DisposeAccountModule(comm::TAccount* Account, panel::TPanelModule* Module) override;

  // ======== Data-store hooks of the panels and modules, and default programming files
  // (store_hooks.cpp, default_files.cpp).
  void OnGetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                          bool& aResult) override;
  void OnSetDSMDataStream(void* Sender, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo,
                          bool& aResult) override;
  void OnGetDSMRecordDefault(void* Sender, panel::TDSMemoryStream& MS, bool& aResult) override;
  void OnSetDSMRecordDefault(void* Sender, panel::TDSMemoryStream& MS, bool& aResult);
  void OnSaveDSMRecordType(void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult);
  void OnSaveDSMRecordTypeEx(panel::THalvion_Panel* Sender, int32_t Index, bool& aResult);
  void OnDSMDataDifferent(void* Sender) override;
  void OnUpdateModuleInputs(panel::THalvion_Panel* Sender) override;
  void OnGetUserLoginPsw(panel::THalvion_Panel* Sender, std::u16string& UserLogin, std::u16string& UserPsw) override;
  void SetPanelTimeZone(float Latitude, float Longitude) override;
  void GetPanelTimeZone(float& Latitude, float& Longitude) override;
  void ValidatePanelProgramming(void* Sender, comm::TPanelInfo* PanelInfo);
  void DoSaveDataProgress(panel::THalvion_Panel* Sender, int32_t Step, int32_t TotalStep, bool Terminated);
  // The module hooks (DBGetPanelModule points a module's events at them).
  void OnFillModule(panel::TPanelModule* Sender);
  void OnUpdateModule(panel::TPanelModule* Sender);
  void OnGetModuleStatus(panel::TPanelModule* Sender, bool& IsOnline);
  void OnSaveModuleFactoryDefault(void* Sender, panel::TPanelModule* PanelModule);
  void OnLoadModuleFactoryDefault(void* Sender, panel::TPanelModule* PanelModule, bool& Result);
  void OnLoadModuleDefault(void* Sender, panel::TPanelModule* PanelModule, bool& Result);
  void OnSaveModuleDefault(void* Sender, panel::TPanelModule* PanelModule);
  void OnGetReadersSN(panel::TPanelModule* Sender, std::vector<std::string>* SNStrings);
  void OnSetBXN34ToDefault(panel::TPanelModule* Sender);
  // Always 0; the installer code of the module's panel (empty when its owner is no panel).
  int32_t GetCurrentPanelUserID(panel::TPanelModule* Sender);
  std::string GetCurrentPanelUserCode(panel::TPanelModule* Sender);
  // The panel that owns the module, when it is the panel of an open site; else null.
  panel::THalvion_Panel* ModuleOwnerPanel(const panel::TPanelModule* Module) const;

  foundation::HRESULT LoadPanelDefaultFromFile(panel::THalvion_Panel* Sender, const std::string& FileName);
  foundation::HRESULT LoadModuleDefaultFromFile(panel::TPanelModule* Sender, const std::string& FileName);
  foundation::HRESULT SavePanelDefaultToFile(panel::THalvion_Panel* Sender, const std::string& FileName);
  foundation::HRESULT SavePanelDefaultFactoryToFile(panel::THalvion_Panel* Sender, const std::string& FileName);
  foundation::HRESULT SaveModuleDefaultToFile(panel::TPanelModule* Sender, const std::string& FileName);
  // An empty FileName: the module's default name in the "Defaults" folder.
  foundation::HRESULT SaveModuleFactoryDefaultToFile(panel::TPanelModule* Sender, const std::string& FileName);
  // The records of the panel's image that its family's default file holds, as a record-type
  // group list written to Stream (nothing for a family without a default).
  void SaveWritableDefaultRecords(panel::THalvion_Panel* Panel, foundation::TStream& Stream);
  void LoadEepromImagesIntoDefaultRecords(panel::THalvion_Panel* Panel, foundation::TStream& FileMS,
                                          foundation::TStream& DeviceMS);
  void ApplyDefaultDataStream(panel::THalvion_Panel* Panel, foundation::TStream& Stream);
  // The "Defaults" folder of the installation (with a trailing delimiter).
  static std::string DefaultsFolder();

  // ======== Tool windows (tool_windows.cpp; the windows themselves are the program's).
  foundation::HRESULT ShowDataStream(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT ShowModuleEeproms(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo);
  foundation::HRESULT ShowPerformanceTestWindow(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT ShowRamEventData(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT VerifyAndLogAllReceivedMsg(comm::TPanelInfo* PanelInfo, bool Enabled);
  foundation::HRESULT ResetPanelDataToDefault(comm::TPanelInfo* PanelInfo);
  foundation::HRESULT NXModuleWritePhysicalDataPerformanceTest(comm::TPanelInfo* PanelInfo, int32_t BusAddress,
                                                                const std::string& SerialNo, int32_t EepromSize,
                                                                int32_t MaxBlockSize, uint32_t& JobID,
                                                                bool DoGetNextJobIDNumber, bool LastMsg,
                                                                bool WriteToModule);
  foundation::HRESULT ShowProgrammingHiddenSections(comm::TPanelInfo* PanelInfo);
  void SavePanelDataToFile(comm::TPanelInfo* PanelInfo);
  // The viewers' callbacks: their object reference is looked up in the tree; nothing happens
  // when it names no account there (the account went while the viewer was open).
  void OnSaveEeproms(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                     foundation::TStream& FileMS, foundation::TStream& DeviceMS) override;
  void OnRefreshEeproms(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                        foundation::TStream& FileMS, foundation::TStream& DeviceMS) override;
  void OnSaveEepromsDefaultToFile(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                  foundation::TStream& FileMS, foundation::TStream& DeviceMS) override;
  void EepromViewerClosed(IEepromViewer* Viewer) override;
  void OnRefreshDataStream(IDataStreamViewer* Sender, const TViewerObjectRef& ObjectRef,
                           const platform::Guid& Guid) override;
  void DataStreamViewerClosed(IDataStreamViewer* Viewer) override;
  // Tells every open EEPROM viewer (and OnReloadEeproms) of new images of Guid's object.
  void ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS, foundation::TStream& DeviceMS);
  // Tells every open data-stream viewer (and OnReloadDataStream) of Guid's new records.
  void ReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList);
  size_t OpenEepromViewerCount() const { return FEepromViewers.size(); }
  size_t OpenDataStreamViewerCount() const { return FDataStreamViewers.size(); }
  // The account a viewer's reference names, or null.
  comm::TAccount* FindViewerAccount(const TViewerObjectRef& ObjectRef) const;
  foundation::HRESULT LoadAllBlockCounters(comm::TPanelInfo* PanelInfo);

  // ---- receiver::ISiteManager
  void DeletePanelFromSite(int32_t ItemNo) override;
  void NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) override;
  // The labels the panel-event details read (TPanelLabels).
  receiver::IPanelLabelSource* PanelLabels() override { return FPanelLabels.get(); }

  // ---- The handlers of the two tables.
#define SITES_SM_DECLARE_THREAD_HANDLER(H) virtual void H(comm::TSite* Site, const TSMMessage& Msg);
  SITES_SM_THREAD_HANDLERS(SITES_SM_DECLARE_THREAD_HANDLER)
#undef SITES_SM_DECLARE_THREAD_HANDLER
#define SITES_SM_DECLARE_WINDOW_HANDLER(H) virtual void H(const TSMMessage& Msg);
  SITES_SM_WINDOW_HANDLERS(SITES_SM_DECLARE_WINDOW_HANDLER)
#undef SITES_SM_DECLARE_WINDOW_HANDLER

 private:
  friend class TSMThread;
  void PanelTimeTick();
  void ScheduleTick();
  void Stop();
  // Shows the box from the main thread's queue, after the hand-over that asked for it has
  // let CommonSemaphore go.
  void PostErrorBox(const std::string& Title, const std::string& Text);

  receiver::TMainThread& FMainThread;
  comm::TCommunicationManager& FCommunicationManager;
  const uint32_t FThreadStopWaitMs;
  comm::TWindowHandle FWinHandle = 0;
  // Queued window messages run only while this lives (main thread).
  std::shared_ptr<TSiteManager*> FAlive;
  std::unique_ptr<TSMThread> FSMThread;
  std::unique_ptr<panel::IModuleSiteServices> FModuleSiteServices;  // registered while it lives
  std::unique_ptr<comm::TSites> FSites;
  std::unique_ptr<comm::TGroups> FGroups;
  std::unique_ptr<panel::TPanelList> FPanelList;
  std::unique_ptr<TOperator> FOperator;
  std::atomic<bool> FExiting{false};
  bool FSavingPanelDataToFile = false;  // SavePanelDataToFile is running
  bool FLocatingAddressLogged = false;  // the locating-service address was logged once
  bool FWaitMsgShown = false;           // ShowWaitMsg's window is open
  uint8_t FMSG_PRIORTY = 3;
  bool FModuleProgrammingUsePID000D = true;
  bool FSimulateRecoverProgramming = false;
  bool FNoLabelTransfer = false;
  bool FLoadBufferedEvent = false;
  std::unique_ptr<comm::TAccount> FDefaultAccount;
  comm::TAccount* FSelectedAccount = nullptr;  // not owned; null: the default account
  std::unique_ptr<comm::TSMThreadList> FSaveThreads;

  // ---- The account index: every account listed in the tree by number and by upper-cased
  // name, so that look-ups need not walk the tree. Kept by the tree operations.
  void IndexAccount(comm::TAccount* Account);
  void UnindexAccount(comm::TAccount* Account);
  // Adds to / removes and frees from a group, keeping the index.
  comm::TAccount* AddToGroup(comm::TGroup& Group, std::unique_ptr<comm::TAccount> Account);
  void FreeFromGroup(comm::TAccount* Account);
  comm::TAccount* FirstInTreeOrder(const std::vector<comm::TAccount*>& Candidates) const;
  template <class Index, class Match>
  comm::TAccount* FirstIndexed(const Index& Entries, uint64_t Hash, const Match& Matches) const;
  bool EnsureGroupOfNewAccounts();
  // Whether the account's panel is connected: its description's status, or the status the
  // communication manager reports for the site holding it.
  bool IsAccountConnected(const comm::TAccount* Account);
  // The account leaves: its site goes and, when it was selected, the default account is.
  void ReleaseAccount(comm::TAccount* Account);
  // Whether the index lists the account (under the keys the account keeps for it).
  bool IsIndexed(const comm::TAccount* Account) const;
  TFlatHashIndex<comm::TAccount*> FAccountsByNo;
  TFlatHashIndex<comm::TAccount*> FAccountsByName;

  // ---- The panel store.
  enum class TSaveOutcome { Failed, NothingToStore, Saved, Refused };
  TSaveOutcome SavePanelGroups(comm::TAccount* Account, comm::TPanelInfo* PanelInfo, panel::THalvion_Panel* Panel,
                               bool ShowSavingForm, bool Threaded);
  // The saving window is shared: it opens for the first save that asks for it and closes
  // when the last one using it ends.
  void AcquireSavingWindow();
  void ReleaseSavingWindow();
  int FSavingWindowUsers = 0;
  // Frees the site's panel when the store lets it go; empties the description's module lists
  // and forgets the panel.
  void FreeSitePanel(comm::TSite* Site, comm::TPanelInfo* PanelInfo);
  foundation::HRESULT RaisePanelInfoEvent(
      const TEvent<void(TSiteManager*, comm::TAccount*, comm::TPanelInfo*, bool&)>& Event, comm::TPanelInfo* PanelInfo,
      bool NeedOwner = false);

  // ---- Labels.
  std::shared_ptr<receiver::IPanelLabelSource> FPanelLabels;  // made with its own deleter
 public:
  enum class TLabelKind : uint8_t { Area, Zone, Door, Keyswitch, PGM, User, FirstName, LastName };
  // The label getter with the default's word (empty: no default).
  std::string LabelOf(TLabelKind Kind, void* PanelInfoRef, const std::string& Value, int32_t No,
                      const std::string& Word);
  foundation::AnsiString LCDLabelOf(TLabelKind Kind, void* PanelInfoRef, const std::string& Value, int32_t No,
                                    uint16_t& CodePage, const std::string& Word);
  // The translated default word of a kind (empty for the names).
  static std::string DefaultWord(TLabelKind Kind);

 private:
  std::unique_ptr<panel::TModuleDefaultList> FModuleList;
  std::unique_ptr<TScheduledTaskList> FScheduledTaskList;
  std::unique_ptr<TBatchTaskList> FBatchTaskList;
  bool FStopped = false;

  // ---- Module store and hooks.
  // The account's stored description with the given one's ItemNo, or null.
  static panel::TModuleInfo* StoredModuleInfo(comm::TAccount* Account, const panel::TModuleInfo* ModuleInfo);
  // Gives the module the catalogue's input and output counts and labels of its description.
  void FillFromCatalogue(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool WithName);
  void HookModule(panel::TPanelModule* Module);
  // Stores the module's EEPROM (or JSON) images as a one-stream record.
  bool StoreModuleImages(panel::TModuleInfo* Info, panel::TEEpromManager& Images, uint32_t RecordType);
  // The site and account of a panel; null when either is missing.
  comm::TSite* SiteOfPanel(const void* Panel) const;
  // Writes Bytes as the file FileName (0600, through a temporary name), its folder made.
  static void WriteDefaultFile(const std::string& FileName, std::string_view Bytes);

  // ---- Connecting panels.
  // Replaces the site's panel by Made: Made is opened for the account first (its protocol
  // site manager then takes over the site), the old panel is freed after. Made is owned
  // from here; the site is looked up again by the caller (a panel of no family removes it).
  void ReplaceSitePanel(comm::TAccount* Account, panel::TPanelPtr<panel::THalvion_Panel> Made);
  void LoadLastEventIDs(comm::TPanelInfo* PanelInfo);
  bool SiteOpen(const comm::TSite* Site) const { return Site && FSites && FSites->IndexOf(Site) >= 0; }
  struct TAMOWait {
    uint64_t Ticket = 0;
    uint32_t JobID = 0;
  };
  std::map<const comm::TSite*, TAMOWait> FAMOWaits;
  std::unique_ptr<TOneShotTimers> FAMOTimers;

  // ---- Open viewers (not owned; each closing viewer removes only itself).
  std::vector<IEepromViewer*> FEepromViewers;
  std::vector<IDataStreamViewer*> FDataStreamViewers;
};

}  // namespace sites
