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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "comm/manager/communication_manager.h"
#include "comm/protocol/com_protocol.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/sites/sites.h"
#include "comm/window_target/window_target.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_label_source.h"
#include "receiver/datamodule/site_manager_services.h"
#include "sites/manager/site_manager_events.h"
#include "sites/manager/task_lists.h"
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
                     public receiver::IPanelLabelSource,
                     public TSiteManagerEventSet {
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
  void SetMSG_PRIORTY(uint8_t Value);
  bool ModuleProgrammingUsePID000D() const { return FModuleProgrammingUsePID000D; }
  void SetModuleProgrammingUsePID000D(bool Value);
  bool SimulateRecoverProgramming() const { return FSimulateRecoverProgramming; }
  void SetSimulateRecoverProgramming(bool Value);
  bool NoLabelTransfer() const { return FNoLabelTransfer; }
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
  comm::TAccount& DefaultAccount() { return *FDefaultAccount; }
  comm::TAccount* SelectedAccount() const { return FSelectedAccount; }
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
  virtual void TickPanelTime() {}
  virtual void RunDueSchedules() {}

  // ---- Operations the request-link result uses (their own parts fill them).
  virtual foundation::HRESULT NXCancelAllMessages(comm::TPanelInfo* PanelInfo) { return foundation::E_FAIL; }
  virtual foundation::HRESULT NXDisconnect(comm::TPanelInfo* PanelInfo,
                                           comm::TSMDisconnectionSequence DisconnectionSequence) {
    return foundation::E_FAIL;
  }

  // ---- receiver::ISiteManager
  void DeletePanelFromSite(int32_t ItemNo) override {}
  void NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) override;

  // ---- receiver::IPanelLabelSource (filled with the labels; until then nothing is found and
  // PanelLabels stays null, so the event details keep their numbered defaults).
  foundation::AnsiString GetLCDZoneLabel(void*, const std::string&, int32_t, uint16_t&) override { return {}; }
  foundation::AnsiString GetLCDAreaLabel(void*, const std::string&, int32_t, uint16_t&) override { return {}; }
  foundation::AnsiString GetLCDUserLabel(void*, const std::string&, int32_t, uint16_t&) override { return {}; }
  foundation::AnsiString GetLCDDoorLabel(void*, const std::string&, int32_t, uint16_t&) override { return {}; }
  std::string GetUserFirstName(void*, const std::string&, int32_t) override { return {}; }
  std::string GetUserLastName(void*, const std::string&, int32_t) override { return {}; }
  std::string GetKeyswitchLabel(void*, const std::string&, int32_t) override { return {}; }
  foundation::AnsiString GetPanelSerialNo(void*) override { return {}; }
  uint32_t GetPanelProductID(void*) override { return 0; }
  std::optional<receiver::TPanelModuleLabel> GetPanelModule(void*, const std::string&) override { return {}; }
  std::optional<receiver::TPanelModuleLabel> GetSelectedAccountModule(const std::string&) override { return {}; }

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
  std::unique_ptr<comm::TSites> FSites;
  std::unique_ptr<comm::TGroups> FGroups;
  std::unique_ptr<panel::TPanelList> FPanelList;
  std::unique_ptr<TOperator> FOperator;
  std::atomic<bool> FExiting{false};
  bool FSavingPanelDataToFile = false;
  uint8_t FMSG_PRIORTY = 3;
  bool FModuleProgrammingUsePID000D = true;
  bool FSimulateRecoverProgramming = false;
  bool FNoLabelTransfer = false;
  bool FLoadBufferedEvent = false;
  std::unique_ptr<comm::TAccount> FDefaultAccount;
  comm::TAccount* FSelectedAccount = nullptr;  // not owned
  std::unique_ptr<panel::TModuleDefaultList> FModuleList;
  std::unique_ptr<TScheduledTaskList> FScheduledTaskList;
  std::unique_ptr<TBatchTaskList> FBatchTaskList;
  bool FStopped = false;
};

}  // namespace sites
