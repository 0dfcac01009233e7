/*
 * Builds and tears down the site manager, and routes what the communication links report to its
 * handlers. Link reports come in two ways: numbered messages go through DispatchMessage and its
 * table, while window messages are queued to the main thread and end in WndProc. Both do nothing
 * once the exiting flag is set, because Stop frees the sites and lists the handlers work on. The
 * constructor makes those objects first, then the window target, then the thread, and starts the
 * links last; Stop closes the links first and frees the objects at the end.
 */
#include "sites/manager/site_manager.h"

#include <stdexcept>

#include "comm/events/custom_event.h"
#include "comm/link/engine_messages.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "sites/manager/wait_windows.h"

namespace sites {

namespace {

namespace em = comm::engine_messages;

// These text numbers go to TranslateConst together with an English wording, so a number and the
// wording at its call have to be changed together.
constexpr int kTextHalvionCommunicator = 472;
constexpr int kTextCommandFailed = 473;
// As a signed HRESULT this value is negative, while the one below is positive. A plain test for a
// result below zero would therefore miss the dropped link, which is why HandleRequestLinkResult
// compares with each code exactly.
constexpr foundation::HRESULT kResultCommandNotSupported = static_cast<foundation::HRESULT>(0x82000807u);
constexpr foundation::HRESULT kResultRequestLinkDropped = 0x06000001;

void LogSiteManager(const std::string& line) { foundation::DebugOutput("TSiteManager: " + line); }

std::string CommunicatorTitle() {
  return foundation::TranslateConst(kTextHalvionCommunicator, "Halvion Communicator");
}

// A switch's state in its top-most "DEBUG" box.
void ShowDebugBox(const std::string& Text) {
  foundation::AppMessageBox(Text, "DEBUG", foundation::TMsgDlgType::mtInformation, {foundation::TMsgDlgBtn::mbOK});
}

using TSM = TSiteManager;

// The thread messages and their handlers; any other number is ignored.
constexpr TSMDispatchEntry kThreadDispatch[] = {
    {0xA003, 0xA003, true, &TSM::HandleStatusChanged},
    {0xA005, 0xA005, true, &TSM::HandleStatusChanged},
    {0xA007, 0xA007, true, &TSM::HandleStatusChanged},
    {0xA009, 0xA00F, true, &TSM::HandleStatusChanged},
    {0xA010, 0xA010, true, &TSM::HandleModuleStatusChanged},
    {0xA011, 0xA011, true, &TSM::HandleModuleProgress},
    {0xA012, 0xA012, true, &TSM::HandleNewModuleDetected},
    {0xA013, 0xA013, true, &TSM::HandleModuleDeleted},
    {0xA014, 0xA014, true, &TSM::HandleModuleListUploadFinished},
    {0xA015, 0xA015, true, &TSM::HandleLiveEvents},
    {0xA016, 0xA016, true, &TSM::HandleBufferedEventsReady},
    {0xA019, 0xA019, true, &TSM::HandlePacketRetry},
    {0xA01B, 0xA01B, true, &TSM::HandleNotification},
    {0xA01C, 0xA01D, true, &TSM::HandleStatusChanged},
    {0xA01E, 0xA01E, true, &TSM::HandleConnectionCompleted},
    {0xA01F, 0xA01F, true, &TSM::HandleIgnoredEvents},
    {0xA020, 0xA020, true, &TSM::HandlePanelWriteProgression},
    {0xA021, 0xA021, true, &TSM::HandleModuleProgrammingReset},
    {0xA022, 0xA022, true, &TSM::HandleStatusChanged},
    {0xA024, 0xA027, true, &TSM::HandleStatusChanged},
    {0xA101, 0xA101, false, &TSM::HandleLocateIPModuleResult},
    {0xA102, 0xA102, false, &TSM::HandleQueryDNSResult},
    {0xA103, 0xA103, false, &TSM::HandleIPConfigResult},
    {0xA104, 0xA104, false, &TSM::HandleLocaraRegisterResult},
    {0xA106, 0xA106, true, &TSM::HandleWebPageConnect},
    {0xA107, 0xA107, true, &TSM::HandleWebPageDisconnect},
    // A library failure is reported whichever link it came from: a request link's arrives
    // without a site.
    {0xA200, 0xA200, false, &TSM::HandleLibraryCallFailed},
    {0xA300, 0xA300, true, &TSM::HandleBatchCompleted},
    {0xA308, 0xA308, true, &TSM::HandleReadMessageResult},
    {0xA309, 0xA309, true, &TSM::HandleWriteMessageResult},
    {0xA30A, 0xA30A, true, &TSM::HandleDebugSocket},
    {0xA30B, 0xA30B, true, &TSM::HandleDebugChannel},
    {0xA30C, 0xA30C, true, &TSM::HandleRAMStatus},
    {0xA30D, 0xA30D, true, &TSM::HandleZoneRAMStatus},
    {0xA30E, 0xA30E, true, &TSM::HandleDoorRAMStatus},
    {0xA30F, 0xA30F, true, &TSM::HandleAreaRAMStatus},
    {0xA310, 0xA310, true, &TSM::HandleVirtualInputRAMStatus},
    {0xA311, 0xA311, true, &TSM::HandlePGMRAMStatus},
    {0xA312, 0xA312, true, &TSM::HandleModuleRAMStatus},
    {0xA313, 0xA313, true, &TSM::HandleAUXRAMStatus},
    {0xA314, 0xA314, true, &TSM::HandleGlobalSystemRAMStatus},
    {0xA315, 0xA316, true, &TSM::HandleRAMStatusDone},
    {0xA317, 0xA317, true, &TSM::HandleRawReadResult},
    {0xA318, 0xA318, true, &TSM::HandleDiagnosticRegisterResult},
    {0xA319, 0xA319, true, &TSM::HandleDiagnosticUnregisterResult},
    {0xA31A, 0xA31A, true, &TSM::HandleTokenAcquiring},
    {0xA31B, 0xA31B, true, &TSM::HandleTokenAcquired},
    {0xA31C, 0xA31C, true, &TSM::HandleTokenReleasing},
    {0xA31D, 0xA31D, true, &TSM::HandleTokenReleased},
    {0xA31E, 0xA31E, true, &TSM::HandleCommandResult},
    {0xA321, 0xA321, true, &TSM::HandleModuleProgrammingFailed},
    {0xA324, 0xA324, true, &TSM::HandleModuleProgrammingFailed},
    {0xA326, 0xA326, true, &TSM::HandleDeleteProgrammingResult},
    {0xA331, 0xA331, true, &TSM::HandleBufferUploadDone},
    {0xA338, 0xA338, true, &TSM::HandleProcessProgress},
    {0xA339, 0xA339, true, &TSM::HandleWriteBlockCountersAcknowledged},
    {0xA340, 0xA340, false, &TSM::HandleJobDone},
    {0xA341, 0xA341, true, &TSM::HandleRequestLinkResult},
    {0xA342, 0xA342, true, &TSM::HandleStartMonitoring},
    {0xA344, 0xA344, false, &TSM::NXHandleModemConnectionBatch},
    {0xA345, 0xA345, true, &TSM::HandleStatusChanged},
    {0xA346, 0xA346, true, &TSM::NXHandleMsgCompleted},
    {0xA347, 0xA347, true, &TSM::NXHandleMsgUnrequested},
    {0xA348, 0xA348, false, &TSM::NXHandleModemConnectionBatchMsgInProcess},
    {0xA34A, 0xA34A, true, &TSM::HandleCancelFirmwareUpgradeResult},
    {0xA34B, 0xA34B, true, &TSM::HandleStatusChanged},
};

// The network-library calls $A200 names, by lParam.
constexpr const char* kLibraryFunctions[] = {"hn_manager_create", "hn_manager_delete", "hn_manager_push",
                                             "hn_manager_pop",    "hn_manager_cancel", "hn_manager_query",
                                             "hn_manager_event",  "hn_debug_string"};

}  // namespace

// The label source is returned with shared ownership, so another holder can keep it after Stop
// drops the site manager's reference. The module services below have a single owner and are
// registered by plain pointer.
std::shared_ptr<receiver::IPanelLabelSource> MakePanelLabels(TSiteManager& SM);
std::unique_ptr<panel::IModuleSiteServices> MakeModuleSiteServices(TSiteManager& SM);

// ---------------------------------------------------------------------------------------
// Life

TSiteManager::TSiteManager(const TSiteManagerParams& Params)
    : FMainThread(Params.MainThread ? *Params.MainThread
                                    : throw std::invalid_argument("TSiteManager needs the main thread")),
      FCommunicationManager(Params.CommunicationManager ? *Params.CommunicationManager
                                                        : *comm::GetCommunicationManager()),
      FThreadStopWaitMs(Params.ThreadStopWaitMs) {
  // DispatchMessage uses FSites without a null test, so the objects here are made before the
  // window target and the thread that can bring messages in.
  FOperator = std::make_unique<TOperator>();
  FSites = std::make_unique<comm::TSites>();
  FGroups = std::make_unique<comm::TGroups>();
  FPanelList = std::make_unique<panel::TPanelList>();
  FModuleList = std::make_unique<panel::TModuleDefaultList>();
  FDefaultAccount = std::make_unique<comm::TAccount>();
  FDefaultAccount->ItemNo = 0;
  FScheduledTaskList = std::make_unique<TScheduledTaskList>();
  FBatchTaskList = std::make_unique<TBatchTaskList>();
  FSaveThreads = std::make_unique<comm::TSMThreadList>();
  // This receives the site manager while its constructor is still running. The lists above exist
  // by now, but the window, the thread and the module services do not.
  FPanelLabels = MakePanelLabels(*this);

  // An empty path in the parameters selects the program's own folder.
  FCommunicationManager.SetLibraryPath(Params.LibraryPath.empty() ? foundation::ApplicationEnvironment.FolderExe
                                                                  : Params.LibraryPath);
  // The hidden window: its poster only queues the message for the main thread.
  FAlive = std::make_shared<TSiteManager*>(this);
  // The callback holds a weak pointer, so a message still queued when the site manager stops finds
  // nothing to call and is dropped. A captured plain pointer would be used after the object is
  // gone.
  std::weak_ptr<TSiteManager*> alive = FAlive;
  // A local reference lets the callback capture the main thread object itself. Using the member
  // inside the callback would capture this, and the weak pointer would then protect nothing. The
  // main thread object has to outlive the registered target.
  receiver::TMainThread& mainThread = FMainThread;
  FWinHandle = comm::RegisterWindowTarget([alive, &mainThread](uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
    // The three message values are copied into the queued call, since the outer callback has
    // returned by the time it runs.
    mainThread.Post([alive, Msg, WParam, LParam] {
      if (const std::shared_ptr<TSiteManager*> self = alive.lock()) (*self)->WndProc({Msg, WParam, LParam});
    });
    // Returned as soon as the message is queued, so it says nothing about whether WndProc has
    // handled it.
    return true;
  });
  FCommunicationManager.SetOwnerHandle(FWinHandle);

  FSMThread = std::make_unique<TSMThread>(*this, FMainThread, Params.Times);
  if (!FSMThread->Start()) throw std::runtime_error("the site manager's thread could not start");
  // The thread has to be running before its ID is handed over. The links start only on the next
  // line, when both the window and the thread are known to the communication manager.
  FCommunicationManager.SetOwnerThreadID(FSMThread->ThreadID());
  FCommunicationManager.Start();
  comm::RegisterSiteManager(this);
  FModuleSiteServices = MakeModuleSiteServices(*this);
  // Only a plain pointer is registered here, so it has to be withdrawn before FModuleSiteServices
  // is destroyed; Stop does that.
  panel::SetModuleSiteServices(FModuleSiteServices.get());
}

// Stop may already have been called directly; its FStopped test makes this second call harmless.
TSiteManager::~TSiteManager() { Stop(); }

// Has to run on the main thread, because it serves that thread's queued calls while it waits.
void TSiteManager::Stop() {
  if (FStopped) return;
  // Set before any waiting: the calls served during the waits below could lead back into Stop, and
  // such a nested call must return at once.
  FStopped = true;
  // Raised before anything is closed, so that messages and ticks served during the waits leave the
  // sites alone.
  SetExiting(true);
  // The registration is cleared only if it still names this object, so another site manager
  // registered since then keeps its place. The module services on the next line follow the same
  // rule.
  if (&comm::GetSiteManager() == this) comm::RegisterSiteManager(nullptr);
  if (&panel::ModuleSiteServices() == FModuleSiteServices.get()) panel::SetModuleSiteServices(nullptr);
  // The links go first: none relays to the thread or the window, and none refers to a site
  // once the sites are freed.
  FCommunicationManager.Close();
  // The thread may be waiting for a hand-over: the main thread serves it (doing nothing, as
  // the site manager is exiting) until the thread has left, then joins it.
  FSMThread->Close();
  if (!FMainThread.ProcessUntil([this] { return FSMThread->Closed(); }, FThreadStopWaitMs))
    LogSiteManager("the thread did not end within " + std::to_string(FThreadStopWaitMs) + " ms");
  // The thread has to be gone before the sites, groups and lists are freed further down.
  FSMThread->Join();
  // A save under way ends on its own (the main thread serves its calls): a panel's
  // programming is never cut short.
  FSaveThreads->WaitForAllThreadsToTerminate([this] { FMainThread.ProcessUntil([] { return false; }, 10); });
  // The list goes only after the wait above has seen its threads end, and before the sites and
  // accounts are freed.
  FSaveThreads.reset();
  FAMOWaits.clear();
  FAMOTimers.reset();  // its thread joined: no wait ends after the stop
  comm::UnregisterWindowTarget(FWinHandle);
  FWinHandle = 0;
  // From here the weak pointer held by queued window messages no longer locks, so those still
  // waiting on the main thread do nothing when they run.
  FAlive.reset();
  FSites.reset();
  FGroups.reset();
  FPanelList.reset();
  FModuleList.reset();
  FScheduledTaskList.reset();
  FBatchTaskList.reset();
  FOperator.reset();
  // This pointer owns nothing, so it is cleared rather than freed, leaving no reference to an
  // account that went with the groups.
  FSelectedAccount = nullptr;
  FDefaultAccount.reset();
  FPanelLabels.reset();
}

// ---------------------------------------------------------------------------------------
// Switches

void TSiteManager::SetExiting(bool Value) { FExiting.store(Value); }

// Setting the value already held returns early, so repeated calls show no box. The new value is
// stored before the box opens, so code that runs meanwhile already sees it. The four switches
// below work the same way.
void TSiteManager::SetMSG_PRIORTY(uint8_t Value) {
  if (Value == FMSG_PRIORTY) return;
  FMSG_PRIORTY = Value;
  if (Value == 3)
    ShowDebugBox("Command Priority is set to High   [K_MSG_QUEUE_URGENT]");
  else if (Value == 2)
    ShowDebugBox("Command Priority is set to Normal [K_MSG_QUEUE_NORMAL]");
  else
    ShowDebugBox("");
}

void TSiteManager::SetModuleProgrammingUsePID000D(bool Value) {
  if (Value == FModuleProgrammingUsePID000D) return;
  FModuleProgrammingUsePID000D = Value;
  ShowDebugBox(Value ? "Reading/Writing Module Programming\rMODULE PROGRAMMING is stored into Control Panel"
                     : "Reading/Writing Module Programming\rMODULE PROGRAMMING is not stored into Control Panel");
}

void TSiteManager::SetSimulateRecoverProgramming(bool Value) {
  if (Value == FSimulateRecoverProgramming) return;
  FSimulateRecoverProgramming = Value;
  ShowDebugBox(Value ? "Recover Programming Simulation is activated" : "Recover Programming Simulation is deactivated");
}

// The sense is negative: true turns label transfer off, unlike SetLoadBufferedEvent, where true
// turns loading on.
void TSiteManager::SetNoLabelTransfer(bool Value) {
  if (Value == FNoLabelTransfer) return;
  FNoLabelTransfer = Value;
  ShowDebugBox(Value ? "Label transfer to/from control panel is Disabled"
                     : "Label transfer to/from control panel is Enabled");
}

void TSiteManager::SetLoadBufferedEvent(bool Value) {
  if (Value == FLoadBufferedEvent) return;
  FLoadBufferedEvent = Value;
  ShowDebugBox(Value ? "Loading Buffered Event when loading all panel programming is Enabled"
                     : "Loading Buffered Event when loading all panel programming is Disabled");
}

// The values are assigned into the existing operator object, which keeps its address. Stop frees
// that object, so this must not be called afterwards.
void TSiteManager::SetOperator(const TOperator& Value) { FOperator->Assign(Value); }

// ---------------------------------------------------------------------------------------
// Message windows

void TSiteManager::ShowSMMessageBox(const std::string& Title, const std::string& Text) {
  // With no wait windows installed the text goes to the debug output, so the message still leaves
  // a trace.
  if (IWaitWindows* windows = WaitWindows())
    windows->ShowSMMessageBox(Title, Text);
  else
    LogSiteManager(Title + ": " + Text);
}

void TSiteManager::ShowSiteMessageBox(const std::string& Title, const std::string& Text, const std::string& URL,
                                      bool SelfCloseTimer, uint32_t CloseTimerInterval) {
  // The self-closing timer matters only when a window is shown. The log line instead carries the
  // URL after the text, with a space before it only if there is one.
  if (IWaitWindows* windows = WaitWindows())
    windows->ShowSiteMessageBox(Title, Text, URL, SelfCloseTimer, CloseTimerInterval);
  else
    LogSiteManager(Title + ": " + Text + (URL.empty() ? "" : " " + URL));
}

void TSiteManager::PostErrorBox(const std::string& Title, const std::string& Text) {
  // Title and text are copied because the caller's strings may be gone when the box opens. The
  // queued call does not capture the site manager, so it does not depend on its lifetime.
  FMainThread.Post([Title, Text] {
    foundation::AppMessageBox(Text, Title, foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
  });
}

// ---------------------------------------------------------------------------------------
// Inbound

std::span<const TSMDispatchEntry> TSiteManager::ThreadDispatchTable() { return kThreadDispatch; }

void TSiteManager::DispatchMessage(const TSMMessage& Msg) {
  // Tested before FSites is touched, as Stop frees the sites.
  if (Exiting()) return;
  for (const TSMDispatchEntry& entry : kThreadDispatch) {
    // Both ends of a range count. Message 0xA00B falls within 0xA009 to 0xA00F and goes to
    // HandleStatusChanged, while 0xA008 matches no entry and is ignored.
    if (Msg.message < entry.First || Msg.message > entry.Last) continue;
    // Stays null for entries that carry no site, such as 0xA101 or 0xA340, so their handlers must
    // not rely on it.
    comm::TSite* site = nullptr;
    if (entry.SiteInWParam) {
      // The number is only a candidate pointer until the lookup in FSites finds it; nothing may be
      // read through it before that.
      site = reinterpret_cast<comm::TSite*>(Msg.wParam);
      // A site closed meanwhile: the message is dropped.
      if (site == nullptr || FSites->IndexOf(site) < 0) return;
    }
    (this->*entry.Handler)(site, Msg);
    // The first matching entry ends the search, so a number covered by two entries would reach
    // only the earlier one.
    return;
  }
}

void TSiteManager::WndProc(const TSMMessage& Msg) {
  if (Exiting()) return;
  const uint32_t m = Msg.message;
  // Job messages are recognised by the ends of their range, with one further number tested
  // separately. Any window message that fits no branch is ignored.
  if (m == em::kLinkStep)
    HandleConnectionStep(Msg);
  else if (m == em::kLinkBytesSent || m == em::kLinkBytesReceived)
    HandleTxRxActivity(Msg);
  else if ((m >= em::kWindowJobPending && m <= em::kWindowJobFailed) || m == em::kWindowJobFailedAndDone)
    HandleJobProgress(Msg);
  else if (m == 0xA337)
    HandleHeartBeatMessage(Msg);
}

void TSiteManager::PanelTimeTick() {
  if (!Exiting()) TickPanelTime();
}

void TSiteManager::ScheduleTick() {
  // A negative operator ID holds the schedules back; zero already lets them run. The exiting test
  // comes first, and the pointer test covers the time after Stop has freed the operator.
  if (!Exiting() && FOperator && FOperator->OperatorID >= 0) RunDueSchedules();
}

// ---------------------------------------------------------------------------------------
// Handlers


void TSiteManager::HandleLibraryCallFailed(comm::TSite*, const TSMMessage& Msg) {
  // The message's lParam is an index into the eight names, so 3 gives hn_manager_pop, and 8 or a
  // negative value is dropped without a box. The size is cast to a signed type so that negative
  // values compare correctly.
  if (Msg.lParam < 0 || Msg.lParam >= static_cast<intptr_t>(std::size(kLibraryFunctions))) return;
  // The box waits for the operator: it is shown after this hand-over, so that the driver's
  // events are not held behind it.
  PostErrorBox(CommunicatorTitle(), "\"HalvionNetwork.dll\"\r" +
                                        foundation::TranslateConst(kTextCommandFailed, "Command Failed:") + " " +
                                        kLibraryFunctions[Msg.lParam]);
}

// Site is not null here, since the table entry for 0xA341 makes DispatchMessage check it first.
// Codes other than the two tested need no action.
void TSiteManager::HandleRequestLinkResult(comm::TSite* Site, const TSMMessage& Msg) {
  // Cutting lParam to 32 bits first gives the same code whether or not the sender extended the
  // sign: 0x82000807 and 0xFFFFFFFF82000807 both match the unsupported command.
  const auto code = static_cast<foundation::HRESULT>(static_cast<uint32_t>(Msg.lParam));
  if (code == kResultCommandNotSupported) {
    // An unsupported command cancels the panel's messages, but this branch does not ask for a
    // disconnection, unlike the one below.
    NXCancelAllMessages(Site->PanelInfo());
    PostErrorBox(CommunicatorTitle(), "Command not supported.");
  } else if (code == kResultRequestLinkDropped) {
    // The disconnection is requested before the event is raised, so handlers run with it already
    // asked for. They receive the code as a signed number, 100663297.
    NXDisconnect(Site->PanelInfo(), comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
    RaiseEvent(OnHNPNotification, this, static_cast<int32_t>(kResultRequestLinkDropped));
  }
}

// ---------------------------------------------------------------------------------------
// receiver::ISiteManager

void TSiteManager::NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) {
  if (Exiting()) return;
  // The buffered flag is passed as the number 1 or 0, not as a bool.
  RaiseEvent(OnSaveEventToTable, this, static_cast<uint32_t>(EventID), static_cast<uint32_t>(Event.Buffered ? 1 : 0));
}

}  // namespace sites
