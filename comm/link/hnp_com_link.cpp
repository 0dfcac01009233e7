/*
 * Runs one link on its own thread: a wait loop turns events, posted thread messages and timers
 * into steps, between creating and deleting the network library's manager. Calls from other
 * threads change state under the lock CS and wake the thread through InternalSetEvent, which posts
 * an event's address for Dispatch to set. Outgoing messages go through PushStream, and incoming
 * ones are fetched with Take. FConnectionStatus ties the parts together: it gates heartbeats and
 * loss reports, yields the numeric status codes, and holds back a close while a disconnection
 * runs.
 */
#include "comm/link/hnp_com_link.h"

#include "comm/link/engine_messages.h"
#include "foundation/app_message.h"
#include "netmsg/bridge/hnp_api_connector.h"
#include "netmsg/custom_message.h"
#include "netmsg/ip_module_messages.h"
#include "platform/thread_messages.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace comm {

namespace em = engine_messages;
using foundation::E_FAIL;

THNPComLink::THNPComLink(uint32_t aOwnerThreadID) : TComLink(aOwnerThreadID) {
  FProgressTimeCounter.Start(&FClock);
  FTxTimeCounter.Start(&FClock);
  FRxTimeCounter.Start(&FClock);
  FNotRespondingTimeCounter.Start(&FClock);
  FReadyToSendHeartBeatMSg.Start(&FClock);
  FNotReadyTimeCounter.Start(&FClock);
  FDroppedEventsCounter.Start(&FClock);
}

THNPComLink::~THNPComLink() {
  // The thread must be joined before anything else goes, because its handlers use the events,
  // counters and lists of this object.
  Close();
  std::lock_guard guard(CS);
  SetSessionID(0);
  FCurrentProgressJobID = 0;
  if (monitoring::TMonitoring* m = Monitoring()) m->Destroying = true;
}

void THNPComLink::SetClock(TClockNanoseconds Clock) {
  std::lock_guard guard(CS);
  FClock = std::move(Clock);
  // Every counter starts again on the new clock, since a lap begun on one clock and read on
  // another would mean nothing.
  FProgressTimeCounter.Start(&FClock);
  FTxTimeCounter.Start(&FClock);
  FRxTimeCounter.Start(&FClock);
  FNotRespondingTimeCounter.Start(&FClock);
  FReadyToSendHeartBeatMSg.Start(&FClock);
  FNotReadyTimeCounter.Start(&FClock);
  FDroppedEventsCounter.Start(&FClock);
}

// ---------------------------------------------------------------------------------------
// Life and the wait loop

void THNPComLink::Starting() {
  if (!FManager.Create()) {
    Log("the network library's manager could not be made");
    NotifyOwner(em::kLinkLibraryCallFailed, em::kCallCreateManager);
  }
}

void THNPComLink::Execute() {
  TComWaitLoop loop(*this);
  // The events are manual reset, so each is cleared before its handler runs. A signal that arrives
  // while the handler works then stays set and brings another pass; clearing afterwards would lose
  // it.
  loop.ResetEventBeforeHandler = true;
  loop.Handles = {
      {&ConnectionEvent, [this] { ProcessConnectMessages(false); }},
      {&DisconnectionEvent, [this] { ProcessDisconnectMessages(); }},
      {&LiveEvent, [this] { ProcessLiveStep(); }},
      {&ScheduleEvent, [this] { std::lock_guard guard(CS); }},
      {&InputBufferReadyEvent, [this] { ProcessInputStep(); }},
      {&InputPassThroughBufferReadyEvent, [this] { ProcessPassThroughStep(); }},
      {&DeleteBufferEvent, [this] { ProcessDeleteStep(); }},
      {nullptr, [this] { PostDelayedStep(); }, &FDelayedStepTimer},
  };
  loop.SkipTimerWork = [this] { return FPostThreadMessageSent.load() || FTimerWorkHeld.load(); };
  loop.OnTimer = [this] {
    // The timer wakes the schedule, live and pass-through steps as a fallback to their own
    // signals. The normal input step is not among them, so it depends on whoever makes a job ready
    // to set InputBufferReadyEvent.
    InternalSetEvent(ScheduleEvent);
    InternalSetEvent(LiveEvent);
    InternalSetEvent(InputPassThroughBufferReadyEvent);
  };
  loop.Dispatch = [this](const platform::ThreadMessage& m) { Dispatch(m); };
  loop.OnNoMessage = [this] { ProcessHalvionNetworkDLLNotResponding(); };
  loop.OnClose = [this] { return OnCloseRequest(); };
  loop.Run();

  // The manager goes with the thread that owns it.
  if (!FManager.Delete()) NotifyOwner(em::kLinkLibraryCallFailed, em::kCallDeleteManager);
}

// Decides whether the loop may end on a close. False keeps the thread running with FKillThread
// noted, and CheckPendingClose raises CloseEvent again once the disconnection is over.
bool THNPComLink::OnCloseRequest() {
  std::lock_guard guard(CS);
  if (FConnectionStatus.Contains(Status::cs_Disconnecting) && !FCloseNow.load()) {
    // The disconnection's channel step ends the thread.
    FKillThread = true;
    return false;
  }
  return true;
}

void THNPComLink::CloseNow() {
  // The flag is stored before the event is set, so that the woken thread already sees it in
  // OnCloseRequest and does not wait for a running disconnection.
  FCloseNow.store(true);
  CloseEvent.Set();
}

void THNPComLink::SetAutomaticMode(bool Value, uint32_t AutomaticOpJobID) {
  std::lock_guard guard(CS);
  fAutomaticMode = Value;
  fAutomaticOpJobID = AutomaticOpJobID;
}

void THNPComLink::SetProgressWindowDataType(TProgressWindowDataType Value) {
  std::lock_guard guard(CS);
  fProgressWindowDataType = Value;
}

// Callers hold CS. A DisconnectionEvent that is still set means a disconnection step has yet to
// run, so the close waits for that as well as for the status to clear.
void THNPComLink::CheckPendingClose() {
  if (FKillThread && !FConnectionStatus.Contains(Status::cs_Disconnecting) && !DisconnectionEvent.IsSet()) {
    InternalSetEvent(CloseEvent);
  }
}

bool THNPComLink::InternalSetEvent(platform::Event& Event) {
  if (Terminated()) return false;
  if (ThreadID() == platform::CurrentThreadId()) {
    Event.Set();
    return true;
  }
  // From another thread the event is only asked for, by a post that can fail. Three attempts with
  // 10 ms between them hold the caller for about 20 ms at worst.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (platform::PostThreadMessage(ThreadID(), em::kLinkWakeRequest, reinterpret_cast<uintptr_t>(&Event), 0)) {
      // Still false although the post succeeded: the event gets set later, when Dispatch reads the
      // message. A caller on another thread therefore cannot tell a posted wake from a lost one.
      return false;
    }
    if (attempt < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void THNPComLink::Dispatch(const platform::ThreadMessage& Msg) {
  // For most notices lParam is a message number; the byte indications below use it as a count
  // instead and pass it on unconverted.
  const auto number = static_cast<uint32_t>(Msg.lParam);
  switch (Msg.message) {
    case em::kLibMsgStarted:
      ProcessStarted(number);
      break;
    case em::kLibMsgProgress:
      ProcessProgressNotice(number);
      break;
    case em::kLibMsgFailed:
      ProcessFailed(number);
      break;
    case em::kLibMsgRetried:
      ProcessRetried(number);
      break;
    case em::kLibMsgCompleted:
      ProcessCompleted(number);
      break;
    case em::kLibConnectionLost:
    case em::kLibConnectionLost2:
    case em::kLibConnectionLost3:
      ProcessManagerConnectionLost();
      break;
    case em::kLibMsgArrived:
      ProcessArrived(number);
      break;
    case em::kLibHeartBeatTick:
      ProcessHeartBeat();
      break;
    case em::kLibIPModuleTick:
      ProcessIPModuleTick();
      break;
    case em::kLibBytesSent:
      ProcessIndicator(true, Msg.wParam, Msg.lParam);
      break;
    case em::kLibBytesReceived:
      ProcessIndicator(false, Msg.wParam, Msg.lParam);
      break;
    case em::kLinkWakeRequest: {
      // Only the link's own events: a wake request names one by its address.
      platform::Event* const events[] = {&CloseEvent,       &ConnectionEvent,       &DisconnectionEvent,
                                         &LiveEvent,        &ScheduleEvent,         &InputBufferReadyEvent,
                                         &InputPassThroughBufferReadyEvent, &DeleteBufferEvent};
      for (platform::Event* e : events) {
        // The posted value is only compared and never dereferenced, so an address that matches
        // none of the events does nothing.
        if (reinterpret_cast<uintptr_t>(e) == Msg.wParam) e->Set();
      }
      break;
    }
    default:
      // The library's other notices carry nothing for the link.
      break;
  }
  // The handler just run may have ended a disconnection, so a close that was held back is looked
  // at after each message.
  std::lock_guard guard(CS);
  CheckPendingClose();
}

// ---------------------------------------------------------------------------------------
// Timers, indicators and the checks of a lost or silent library

void THNPComLink::ProcessHalvionNetworkDLLNotResponding() {
  {
    std::lock_guard guard(CS);
    // ProcessIndicator restarts this counter on every byte indication, so the limit (30000 ms by
    // default) measures silence since the last one.
    if (FNotRespondingTimeCounter.Lap() > FNotRespondingElapsedTimeMs) {
      FNotRespondingTimeCounter.Restart();
      // The status flag makes the report a single one: further silent intervals post nothing while
      // it stays in the set.
      if (!FConnectionStatus.Contains(Status::cs_HalvionNetworkDLLNotResponding)) {
        FConnectionStatus.Include(Status::cs_HalvionNetworkDLLNotResponding);
        Step(em::step::kLibraryNotResponding);
      }
    }
  }
  // Called after the lock is released, so the callback may use the link's locking getters from
  // another thread without a deadlock.
  if (OnIdleCheck) OnIdleCheck();
}

void THNPComLink::ProcessManagerConnectionLost() {
  std::lock_guard guard(CS);
  const THNPConnectStatusSet s = FConnectionStatus;
  // A loss is expected or meaningless while a call is awaited, a connection is still being set up
  // or the link is disconnecting. cs_ConnectionLostIsNotify stops a second report when several of
  // the three loss notices arrive for one loss.
  if (fWaitForCallConnection ||
      s.ContainsAny({Status::cs_SocketListening, Status::cs_IncomingConnection, Status::cs_Dialing,
                     Status::cs_Disconnecting, Status::cs_ConnectionLostIsNotify}) ||
      (s.Contains(Status::cs_WaitingForPanelToAnswer) && s.Contains(Status::cs_Connecting))) {
    return;
  }
  CancelAllMessages();
  // The whole set is replaced, which also drops cs_Login and so stops the heartbeats.
  // GetConnectionStatus then answers 1 and GetConnectionStatusDetail 0, not the code for
  // disconnected.
  FConnectionStatus = {Status::cs_ConnectionLostIsNotify};
  Step(em::step::kConnectionLost);
}

void THNPComLink::ProcessHeartBeat() {
  std::lock_guard guard(CS);
  // An empty stream means that no heartbeat was entered; HeartBeatMessage refuses empty input, so
  // size 0 cannot stand for a real one.
  if (!FConnectionStatus.Contains(Status::cs_Login) || FHeartBeatMessage.Size() == 0) return;
  if (FReadyToSendHeartBeatMSg.Lap() > FReadyToSendHeartBeatMSgElapsedTimeMs) PushStream(FHeartBeatMessage);
}

void THNPComLink::ProcessIndicator(bool Transmit, uintptr_t WParam, intptr_t Count) {
  monitoring::TMonitoring* monitor = nullptr;
  std::string text;
  {
    std::lock_guard guard(CS);
    // Restarted before the count is checked, since even an indication of zero bytes shows that the
    // library is alive.
    FNotRespondingTimeCounter.Restart();
    if (Count <= 0) return;
    uint32_t& total = Transmit ? FTX_TotalBytes : FRX_TotalBytes;
    double& rate = Transmit ? FTX_ByteCountPerSecond : FRX_ByteCountPerSecond;
    // The total is 32 bits wide and wraps to 0 after 4,294,967,295 bytes.
    total += static_cast<uint32_t>(Count);
    const double lap = (Transmit ? FTxTimeCounter : FRxTimeCounter).Lap();
    // The lap is in milliseconds: 1500 bytes over 50 ms give 1500 / 0.05 = 30000 bytes per second,
    // shown as 30.0KB, with 1 KB taken as 1000 bytes. A lap of zero gives a rate of 0 instead of a
    // division by zero.
    rate = lap > 0 ? static_cast<double>(Count) / (lap / 1000.0) : 0.0;
    monitor = Monitoring();
    if (monitor) {
      char kb[64];
      std::snprintf(kb, sizeof kb, "%.1f", rate / 1000.0);
      text = std::string(Transmit ? "TX: " : "RX: ") + kb + "KB Sec- TOTAL: " + std::to_string(total / 1000) + "KB";
      if (Transmit) {
        monitor->UpdateTxValue(text);
      } else {
        monitor->UpdateRxValue(text);
      }
    }
  }
  // From here on the lock is free, because the retries below can sleep for up to 200 ms and would
  // otherwise block each caller that needs CS.
  const uint32_t message = Transmit ? em::kLinkBytesSent : em::kLinkBytesReceived;
  NotifyOwner(message, Count);
  // Read once, so that all attempts go to the same window even if another is registered meanwhile.
  const TWindowHandle window = FWindowHandle.load();
  if (window != 0) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (PostWindowMessage(window, message, WParam, Count)) break;
      if (attempt < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

void THNPComLink::ProcessIPModuleTick() {
  std::lock_guard guard(CS);
  if (!FConnectionStatus.Contains(Status::cs_Disconnecting)) return;
  if (FProgressTimeCounter.Lap() <= FProgressElapsedTimeMs) return;
  // The module did not answer its disconnect: the sequence goes on without it. The stand-in
  // reply carries the waiting step's number, so that the module's late answer is taken for
  // a second one.
  auto& steps = FDisconnectionSeq.Batch.InMsgList;
  // Replies are stored in the order of the steps, so their count is the index of the step still
  // waiting: with one reply stored, index 1 is the second step.
  const int index = FDisconnectionSeq.Batch.OutMsgList.Count();
  netmsg::TNXQP903_DisconnectMessage reply;
  if (netmsg::TNXCustomMessage* waiting = steps.GetItems(index);
      waiting && dynamic_cast<netmsg::TNXQP903_DisconnectMessage*>(waiting)) {
    reply.MsgNumber = waiting->MsgNumber;
    reply.SetGUID(waiting->GUID());
  }
  reply.ResultCode = 0;
  StoreReply(FDisconnectionSeq, reply);
  SignalDisconnection();
}

// ---------------------------------------------------------------------------------------
// The library

HRESULT THNPComLink::PushStream(const foundation::TStream& MS) {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  const auto* stream = dynamic_cast<const netmsg::TNXMemoryStream*>(&MS);
  // This value stands when the library interface is absent or the stream is not a TNXMemoryStream,
  // so both cases reach the owner as a failed push.
  HRESULT result = E_FAIL;
  if (com && stream) result = com->Manager_Push(FManager.ID(), stream);
  // The library's thread starts on the pushed message now, not when the link's run of
  // passes ends: the link often goes on with a long copy (an answered batch's) first.
  platform::ReleaseHeldWakes();
  if (result < 0) NotifyOwner(em::kLinkLibraryCallFailed, em::kCallPush);
  return result;
}

HRESULT THNPComLink::PushMessage(netmsg::TNXCustomMessage& Msg) {
  netmsg::TNXMemoryStream stream;
  // A message that cannot be serialized fails without a notice to the owner; only a failed push
  // posts one.
  if (netmsg::MessageToStream(&Msg, &stream) != 0) return E_FAIL;
  return PushStream(stream);
}

// Completed messages are popped and arrived ones read as events, both by number. Null means that
// the call failed, which the owner is told, or that the bytes made no message. Callers must check
// for it.
std::unique_ptr<netmsg::TNXCustomMessage> THNPComLink::Take(bool Popped, uint32_t MsgNumber) {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  netmsg::TNXMemoryStream stream;
  const auto id = static_cast<int32_t>(FManager.ID());
  const auto number = static_cast<int32_t>(MsgNumber);
  HRESULT result = E_FAIL;
  if (com) result = Popped ? com->Manager_Pop(id, number, &stream) : com->Manager_Event(id, number, &stream);
  if (result < 0) {
    NotifyOwner(em::kLinkLibraryCallFailed, Popped ? em::kCallPop : em::kCallEvent);
    return nullptr;
  }
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  try {
    if (netmsg::StreamToMessage(msg, &stream) != 0) msg.reset();
  } catch (const std::exception& e) {
    Log(std::string("a message from the library could not be read: ") + e.what());
    msg.reset();
  }
  return msg;
}

// ---------------------------------------------------------------------------------------
// Status and settings

int ConnectionStatusCode(THNPConnectStatusSet s) {
  using Status = THNPConnectStatus;
  // Several flags can be set at once, so the order of the tests decides. A set of cs_Login and
  // cs_LoadingModules gives 2 here and 10 in the detail code; cs_Dialing alone gives 1 here and 0
  // there.
  if (s.Empty() || s.Contains(Status::cs_Disconnected)) return 0;
  if (s.Contains(Status::cs_Login)) return 2;
  if (s.Contains(Status::cs_Disconnecting)) return 3;
  return 1;
}

int ConnectionStatusDetailCode(THNPConnectStatusSet s) {
  using Status = THNPConnectStatus;
  if (s.Contains(Status::cs_Disconnected)) return 0;
  if (s.Contains(Status::cs_Disconnecting)) return 2;
  if (s.Contains(Status::cs_LoadingModules)) return 10;
  if (s.Contains(Status::cs_Connecting)) return 3;
  if (s.Contains(Status::cs_Login)) return 9;
  return 0;
}

// This and the detail getter each take their own copy of the status, so two calls in a row may
// describe different moments.
int THNPComLink::GetConnectionStatus() const { return ConnectionStatusCode(ConnectionStatus()); }

int THNPComLink::GetConnectionStatusDetail() const { return ConnectionStatusDetailCode(ConnectionStatus()); }

THNPConnectStatusSet THNPComLink::ConnectionStatus() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return FConnectionStatus;
}

HRESULT THNPComLink::ResetConnectionStatus() {
  std::lock_guard guard(CS);
  ClearConnectionState();
  // Clearing the state can end a disconnection without its last step, so a close that waited for
  // it must be released here.
  CheckPendingClose();
  return 0;
}

HRESULT THNPComLink::SetProgressElapsedTime(uint32_t Value) {
  std::lock_guard guard(CS);
  // An unchanged value leaves the running lap alone, so repeated calls do not keep pushing the
  // deadline back. The same interval is what ProcessIPModuleTick waits before it goes on without
  // the module's answer.
  if (Value != FProgressElapsedTimeMs) {
    FProgressElapsedTimeMs = Value;
    FProgressTimeCounter.Restart();
  }
  return 0;
}

HRESULT THNPComLink::SetTxRxElapsedTime(uint32_t Value) {
  std::lock_guard guard(CS);
  if (Value != FTxRxElapsedTimeMs) {
    FTxRxElapsedTimeMs = Value;
    FTxTimeCounter.Restart();
    FRxTimeCounter.Restart();
  }
  return 0;
}

void THNPComLink::VerifyAndLogAllReceivedMsg(bool /*Enabled*/) {
  const bool wasOn = FVerifyAndLogAllReceivedMsg.exchange(!FVerifyAndLogAllReceivedMsg.load());
  const std::string text = wasOn ? "Full Debug Deactivated" : "Full Debug Activated";
  // The link never waits on a box: the main thread shows it.
  const bool posted = PostToMainThread([text] {
    foundation::AppMessageBox(text, "DEBUG", foundation::TMsgDlgType::mtInformation,
                              {foundation::TMsgDlgBtn::mbOK});
  });
  if (!posted) Log(text);
}

HRESULT THNPComLink::ShowRamEventData() {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  return m ? m->ShowRamEventData() : E_FAIL;
}

int THNPComLink::GetProtocolVersionFromBypassIPLayer() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return FBypassIPLayer ? 2 : 1;
}

std::string THNPComLink::PanelSerialNo() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return FPanelSerialNo;
}

uint32_t THNPComLink::SessionID() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return FSessionID;
}

// Callers hold CS. The decoder keeps its own copy of the id, which is updated here on each change.
void THNPComLink::SetSessionID(uint32_t Value) {
  if (Value == FSessionID) return;
  FSessionID = Value;
  if (monitoring::TMonitoring* m = Monitoring()) m->SessionID = Value;
}

HRESULT THNPComLink::CreateMonitoring(const std::string& MonitoringClass, uint16_t PanelFamily, uint8_t ComProtocol,
                                      uint8_t Version, uint8_t Revision, uint8_t Build,
                                      const foundation::TIntegerList* LastEventID) {
  std::unique_ptr<monitoring::TMonitoring> model;
  try {
    // Built before the lock is taken, so the link thread is not held up and a failure leaves the
    // present decoder in place.
    model = monitoring::CreateMonitoring(MonitoringClass, PanelFamily, ComProtocol, Version, Revision, Build);
    if (model && LastEventID) model->LatestEventID.Assign(*LastEventID);
  } catch (const std::exception& e) {
    Log(std::string("the status model could not be made: ") + e.what());
    return E_FAIL;
  }
  if (!model) return E_FAIL;
  std::lock_guard guard(CS);
  FPanelFamily = PanelFamily;
  // SetSessionID passes on only changes, so a decoder made after the id was set has to be given it
  // here. This and the hooks come before SetMonitoring, so the link never sees a half-prepared
  // decoder.
  model->SessionID = FSessionID;
  ConnectStatusHooks(*model);
  SetMonitoring(std::move(model));
  return 0;
}

HRESULT THNPComLink::RegisterWindow(TWindowHandle WindowHandle, uint32_t JobID) {
  if (WindowHandle == 0) return E_FAIL;
  std::lock_guard guard(CS);
  // There is one slot for the indications, so a later registration replaces the earlier window. It
  // is filled even when the job is not found: E_FAIL speaks only of JobList, and the indications
  // still go to this window.
  FWindowHandle.store(WindowHandle);
  InJobList.SetProgressWindowHandle(JobID, WindowHandle);
  return JobList.SetProgressWindowHandle(JobID, WindowHandle) < 0 ? E_FAIL : 0;
}

HRESULT THNPComLink::UnregisterWindow(TWindowHandle WindowHandle, uint32_t JobID) {
  std::lock_guard guard(CS);
  FWindowHandle.store(0);
  JobList.SetProgressWindowHandle(JobID, WindowHandle);
  return 0;
}

HRESULT THNPComLink::HeartBeatMessage(foundation::TStream& MS, uint32_t JobID, const platform::Guid& HBMsgGuid) {
  if (MS.Size() == 0) return E_FAIL;
  std::lock_guard guard(CS);
  FHeartBeatMessageMsgGUID = HBMsgGuid;
  TComJob* job = &JobOf(JobList, JobID);
  bool isBatch = false;
  MS.SetPosition(0);
  // A refused message leaves the bytes of the earlier heartbeat in use.
  if (!job->AddMsg(MS, nullptr, 7, false, isBatch, false)) return E_FAIL;
  FHeartBeatMessage.Clear();
  // Adding the message may have moved the position, so the stream is rewound before its bytes are
  // copied. The link keeps its own copy because the ticks push it long after the caller's stream
  // may be gone.
  MS.SetPosition(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(MS.Size()));
  MS.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  FHeartBeatMessage.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  FHeartBeatMessage.SetPosition(0);
  MS.SetPosition(0);
  return 0;
}

}  // namespace comm
