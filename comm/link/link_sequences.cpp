// The connection and disconnection sequences of a site's link: the steps pushed one at a
// time, the evaluation of each reply, the reply handlers with their effect on the
// connection state, the continue operations at the pauses, and the forced disconnection.
#include "comm/link/engine_messages.h"
#include "comm/link/hnp_com_link.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/service_messages.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace comm {

namespace em = engine_messages;
namespace sc = engine_messages::step;
using foundation::E_FAIL;
using namespace netmsg;
using Status = THNPConnectStatus;

namespace {

// The value is negative as an HRESULT, yet it does not end a connection: the evaluation of the
// reply and the IP module's reply handler both test for it before their failure branches.
constexpr HRESULT kUnsupportedByIPModule = static_cast<HRESULT>(0x81000044);
// A failure that two handlers treat more mildly than the rest: an unanswered detect step leaves
// the connection state standing, and an unanswered modem command mode step lets the disconnection
// go on.
constexpr HRESULT kTooManyRetries = static_cast<HRESULT>(0x81000021);
// Positive, so a panel login carrying it passes as a success. The login handler merely leaves
// cs_WaitingForPanelToAnswer set for it.
constexpr HRESULT kPanelAnswerPending = 0x02000401;
// Positive, so once the dial handler has written it into a refused reverse dial, the later tests
// for a result below zero take the dial as done.
constexpr HRESULT kReverseDialAccepted = 0x05000103;
// Compared with the tag of the loaded batch in Connect. A match sets fWaitForCallConnection,
// without which the reply to the wait-for-call step is evaluated silently.
constexpr int32_t kWaitForCallTag = 4097;
// Step drops this value, so a table entry may leave out a code and its callers need no test of
// their own.
constexpr int32_t N = -1;  // no code

// The cast also matches subclasses of T. That is why the order of the table and the order of the
// tests in the reply handlers matter.
template <class T>
bool IsA(const TNXCustomMessage& m) {
  return dynamic_cast<const T*>(&m) != nullptr;
}

// One row gives a message class the codes the owner is told when the step is sent, answered well,
// answered badly or sent again.
struct StepCodes {
  bool (*is)(const TNXCustomMessage&);
  int32_t pushed, done, failed, retried;
};

// By class, a subclass before its base.
const StepCodes kStepCodes[] = {
    {IsA<TNXConfigPanelMessage>, sc::kConfigPanelPushed, sc::kConfigPanelDone, sc::kConfigPanelFailed, N},
    {IsA<TNXConfigSelectStackMessage>, sc::kSelectStackPushed, sc::kSelectStackDone, sc::kSelectStackFailed, N},
    {IsA<TNXPID0004_ConfigureConnectionParams>, sc::kConnectionParamsPushed, sc::kConnectionParamsDone,
     sc::kConnectionParamsFailed, N},
    {IsA<TNXQueryDNSMessage>, sc::kDNSPushed, sc::kDNSDone, sc::kDNSFailed, sc::kDNSRetried},
    {IsA<TNXChannel_AcceptIncomingSocketConnectionMessage>, N, N, N, N},
    {IsA<TNXChannel_ConnectSocketMessage>, sc::kSocketPushed, sc::kSocketDone, sc::kSocketFailed, sc::kSocketRetried},
    {IsA<TNXChannel_ListenSocketMessage>, sc::kListenPushed, sc::kListenDone, sc::kListenFailed, sc::kListenRetried},
    {IsA<TNXQP903_ConnectMessage>, sc::kIPModulePushed, sc::kIPModuleDone, sc::kIPModuleFailed, sc::kIPModuleRetried},
    {IsA<TNXChannel_ModemConnectMessage>, sc::kModemConnectPushed, sc::kModemConnectDone, sc::kModemConnectFailed,
     sc::kModemConnectRetried},
    {IsA<TNXChannel_ModemConfigureMessage>, sc::kModemConfigurePushed, sc::kModemConfigureDone,
     sc::kModemConfigureFailed, sc::kModemConfigureRetried},
    {IsA<TNXChannel_ModemDialMessage>, sc::kModemDialPushed, sc::kModemDialDone, sc::kModemDialFailed,
     sc::kModemDialRetried},
    {IsA<TNXChannel_ModemHangupMessage>, sc::kModemHangupPushed, sc::kModemHangupDone, sc::kModemHangupFailed, N},
    {IsA<TNXChannel_ModemWaitForCallMessage>, N, sc::kModemWaitForCallDone, N, N},
    {IsA<TNXChannel_ConnectSerialMessage>, sc::kSerialPushed, sc::kSerialDone, sc::kSerialFailed, sc::kSerialRetried},
    {IsA<TNXPID0000_IdentifyMessage>, sc::kIdentifyPushed, sc::kIdentifyDone, sc::kIdentifyFailed,
     sc::kIdentifyRetried},
    {IsA<TNXPID0001_LoginMessage>, sc::kLoginPushed, sc::kLoginDone, sc::kLoginFailed, sc::kLoginRetried},
    {IsA<TNXDetectHalvionDevice>, sc::kDetectPushed, sc::kDetectDone, sc::kDetectFailed, N},
    {IsA<TNXPID0004_PanelIdentifyMessage>, sc::kIdentifyPushed, sc::kIdentifyDone, sc::kIdentifyFailed, N},
    {IsA<TNXPID0004_InitiateConnectionMessage>, sc::kInitiatePushed, sc::kInitiateDone, sc::kInitiateFailed, N},
    {IsA<TNXPID0004_InstallerLoginMessage>, sc::kPanelLoginPushed, sc::kPanelLoginDone, sc::kPanelLoginFailed, N},
    {IsA<TNXPID0004_EndUserLoginMessage>, sc::kPanelLoginPushed, sc::kPanelLoginDone, sc::kPanelLoginFailed, N},
    {IsA<TNXPID0004_LiveEventsMessage>, sc::kRegisterLivePushed, N, N, N},
    {IsA<TNXPID0004_MonitoringMessage>, sc::kModuleStatusListRequested, N, sc::kMonitoringFailed, N},
    {IsA<TNXPID0004_ReadModuleProgrammingMessage>, sc::kReadModuleProgrammingPushed, N, N, N},
    {IsA<TNXPID0000_PIDListMessage>, sc::kPIDListPushed, sc::kPIDListDone, sc::kPIDListFailed, N},
    {IsA<TNXChannel_SerialBaudrateSelectMessage>, N, N, sc::kDetectFailed, N},
    {IsA<TNXChannel_SwitchServerMode>, N, N, sc::kSwitchServerModeFailed, N},
    {IsA<TNXCancelAllMessage>, sc::kCancelAllPushed, sc::kCancelAllDone, sc::kCancelAllFailed, N},
    {IsA<TNXPID0003_RegisterLiveMessage>, sc::kRegisterLivePushed, sc::kRegisterLiveDone, sc::kRegisterLiveFailed, N},
    {IsA<TNXPID0001_LogoutMessage>, sc::kLogoutPushed, sc::kLogoutDone, sc::kLogoutFailed, N},
    {IsA<TNXPID0004_TerminateConnectionMessage>, sc::kTerminatePushed, sc::kTerminateDone, sc::kTerminateFailed, N},
    {IsA<TNXQP903_DisconnectMessage>, sc::kIPModuleDisconnectPushed, sc::kIPModuleDisconnectDone,
     sc::kIPModuleDisconnectFailed, N},
    {IsA<TNXChannel_DisconnectMessage>, sc::kChannelDisconnectPushed, sc::kChannelDisconnectDone,
     sc::kChannelDisconnectFailed, N},
    {IsA<TNXChannel_ModemSetCommandModeMessage>, sc::kModemCommandModePushed, sc::kModemCommandModeDone,
     sc::kModemCommandModeFailed, N},
};

// The first matching row wins, so a subclass placed after its base would get the codes of the
// base. The pointer leads into the constant table and must not be freed; a class without a row
// gives null, which callers have to test.
const StepCodes* CodesOf(const TNXCustomMessage& m) {
  for (const StepCodes& c : kStepCodes) {
    if (c.is(m)) return &c;
  }
  return nullptr;
}

int32_t PushedCode(const TNXCustomMessage& m) {
  const StepCodes* c = CodesOf(m);
  return c ? c->pushed : N;
}
int32_t DoneCode(const TNXCustomMessage& m) {
  const StepCodes* c = CodesOf(m);
  return c ? c->done : N;
}
// Two classes depart from their row. A detect step that ran out of retries reports kDetectNoAnswer
// instead of kDetectFailed, and a monitoring message reports its failure for block 16 alone:
// BlockNo 16 gives kMonitoringFailed, BlockNo 3 gives N and the owner hears nothing.
int32_t FailedCode(const TNXCustomMessage& m) {
  const StepCodes* c = CodesOf(m);
  if (!c) return N;
  if (IsA<TNXDetectHalvionDevice>(m) && m.ResultCode == kTooManyRetries) return sc::kDetectNoAnswer;
  if (const auto* monitoring = dynamic_cast<const TNXPID0004_MonitoringMessage*>(&m);
      monitoring && monitoring->BlockNo != 16) {
    return N;
  }
  return c->failed;
}

// The IP module's messages that the connection treats as its connect.
bool IsIPModuleConnect(const TNXCustomMessage& m) {
  // The three excluded classes are answered elsewhere, by HandleDisconnectionReply. Without the
  // exclusions, the reply to a release or a disconnect would be filed as a connection reply and
  // set cs_QP903Connected.
  return IsA<TNXQP903_Message>(m) && !IsA<TNXQP903_ReleaseMessage>(m) && !IsA<TNXQP903_DisconnectMessage>(m) &&
         !IsA<TNXQP903_WebPageConnectMessage>(m);
}

// Characters 9 to 24 of the identification's serial number: those that exist.
std::string PanelSerialFrom(const std::string& serial) { return serial.size() > 8 ? serial.substr(8, 16) : ""; }

}  // namespace

// ---------------------------------------------------------------------------------------

void THNPComLink::Step(int32_t Code) {
  if (Code != N) NotifyOwner(em::kLinkStep, Code);
}

// Remembers the steps that were sent but not yet answered, so that TakeRetiredStep can recognise
// their numbers after the sequence is gone. With steps 10, 11 and 12, the first two started and a
// reply to 10 stored, only 11 is retired. It reads both lists of the batch and therefore has to
// run before they are cleared.
void THNPComLink::RetireConnectionSteps() {
  const TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  const TNXCustomMessageList& answers = FConnectionSeq.Batch.OutMsgList;
  for (int i = 0; i < steps.Count(); ++i) {
    const TNXCustomMessage* step = steps.GetItems(i);
    if (!step || !step->Started()) continue;
    bool answered = false;
    for (int k = 0; k < answers.Count() && !answered; ++k) {
      const TNXCustomMessage* answer = answers.GetItems(k);
      answered = answer && answer->MsgNumber == step->MsgNumber;
    }
    if (answered) continue;
    // The queue is bounded: when it is full, the oldest number makes room for the new one.
    if (FRetiredStepNumbers.size() >= kMaxRetiredSteps) FRetiredStepNumbers.pop_front();
    FRetiredStepNumbers.push_back(step->MsgNumber);
  }
}

// The number is removed when found, so one retired entry answers true once. A second call with the
// same number gives false unless it was retired again.
bool THNPComLink::TakeRetiredStep(uint32_t MsgNumber) {
  const auto found = std::find(FRetiredStepNumbers.begin(), FRetiredStepNumbers.end(), MsgNumber);
  if (found == FRetiredStepNumbers.end()) return false;
  FRetiredStepNumbers.erase(found);
  return true;
}

// Retiring comes first because it reads the steps and replies that belong to FConnectionSeq. The
// call also drops the disconnection sequence, the events and both job lists, so callers keep
// whatever must survive beforehand, as Connect does with its waiting flag.
void THNPComLink::ClearConnectionState() {
  RetireConnectionSteps();
  FConnectionStatus.Clear();
  FHeartBeatMessage.Clear();
  FConnectionSeq.Reset();
  FDisconnectionSeq.Reset();
  EventList.Clear();
  InJobList.Clear();
  JobList.Clear();
}

// The number of stored replies is the index of the next step to send, so a reply with a known
// MsgNumber is refused; storing it twice would skip a step. The list receives a clone and the
// caller keeps its message. False tells the handlers to change no state and send no signal.
bool THNPComLink::StoreReply(progress::THNPConnection& Seq, const TNXCustomMessage& Reply) {
  TNXCustomMessageList& out = Seq.Batch.OutMsgList;
  for (int k = 0; k < out.Count(); ++k) {
    if (const TNXCustomMessage* m = out.GetItems(k); m && m->MsgNumber == Reply.MsgNumber) return false;
  }
  std::unique_ptr<TNXCustomMessage> copy = Reply.Clone();
  if (!copy) return false;
  Seq.AddToOutList(std::move(copy));
  return true;
}

// The step is marked as started only after a successful push. The sequence loops refuse a started
// step, which keeps repeated signals from sending it twice while its reply is outstanding. The
// assignment replaces the whole set of internal states, not just this one flag.
HRESULT THNPComLink::PushStep(TNXCustomMessage& StepMsg) {
  const HRESULT result = PushMessage(StepMsg);
  if (result >= 0) StepMsg.InternalStates = TNXMessageInternalStates{TNXMessageInternalState::moMsgStarted};
  return result;
}

// The code is taken and reset to N under the lock, so a further call before the next panel login
// posts nothing.
void THNPComLink::PostDelayedStep() {
  std::lock_guard guard(CS);
  const int32_t code = FDelayedStep;
  FDelayedStep = N;
  Step(code);
}

// ---------------------------------------------------------------------------------------
// Connection

HRESULT THNPComLink::Connect(foundation::TStream& MS, uint32_t JobID) {
  std::lock_guard guard(CS);
  fWaitingForPanelToAnswer = false;
  fWaitForCallConnection = false;
  // Reading errors are turned into false so that no exception leaves Connect. A sequence that
  // loads but holds no steps also counts as a failure, because there would be nothing to send.
  auto load = [&]() -> bool {
    try {
      FConnectionSeq.LoadFromStream(MS);
    } catch (const std::exception& e) {
      Log(std::string("a connection sequence could not be read: ") + e.what());
      FConnectionSeq.Reset();
      return false;
    }
    FConnectionSeq.JobID = JobID;
    FDisconnnectJobID = 0;
    return FConnectionSeq.Batch.InMsgList.Count() > 0;
  };
  // After a detection the link is already up, so only the messages are exchanged. The status, the
  // jobs and the events stay, unlike on the ordinary path below, which clears them all.
  if (FConnectionStatus.Contains(Status::cs_PanelAutoDetect)) {
    // The unanswered steps are noted before the lists are emptied; afterwards their numbers could
    // no longer be found.
    RetireConnectionSteps();
    FConnectionSeq.Batch.InMsgList.Clear();
    FConnectionSeq.Batch.OutMsgList.Clear();
    if (!load()) return E_FAIL;
    FConnectionStatus.Include(Status::cs_Connecting);
    SignalConnection();
    if (FConnectionSeq.ModuleBatch.InMsgList.Count() > 0) FConnectionStatus.Include(Status::cs_WaitingForModuleStatusList);
    return 0;
  }
  // The waiting state is saved in a member because ClearConnectionState empties the status next. A
  // listening socket counts as waiting too, so it comes back below as cs_WaitingForPanelToAnswer.
  if (FConnectionStatus.ContainsAny({Status::cs_WaitingForPanelToAnswer, Status::cs_SocketListening})) {
    fWaitingForPanelToAnswer = true;
  }
  ClearConnectionState();
  if (!load()) return E_FAIL;
  FConnectionStatus.Include(Status::cs_Connecting);
  if (FConnectionSeq.Batch.Tag == kWaitForCallTag) fWaitForCallConnection = true;
  if (fWaitingForPanelToAnswer) FConnectionStatus.Include(Status::cs_WaitingForPanelToAnswer);
  // The flag was left by the reply to an "ATA" dial in the previous sequence. It carries the
  // dialing state across the cleared status into the sequence that follows.
  if (fATADialStep1) FConnectionStatus.Include(Status::cs_Dialing);
  if (FConnectionSeq.ModuleBatch.InMsgList.Count() > 0) FConnectionStatus.Include(Status::cs_WaitingForModuleStatusList);
  SignalConnection();
  return 0;
}

// Sends at most one step per call. The index of the next step is the count of stored replies: with
// two replies and five steps, the item at index 2 goes out. Continue skips the evaluation of the
// last reply and is how the owner leaves a pause; without it the same reply would be evaluated
// again and pause again.
void THNPComLink::ProcessConnectMessages(bool Continue) {
  std::lock_guard guard(CS);
  if (FConnectionStatus.Empty() ||
      FConnectionStatus.ContainsAny({Status::cs_Disconnecting, Status::cs_Disconnected})) {
    return;
  }
  if (!Continue) {
    const HRESULT evaluated = EvaluateLastConnectionReply();
    if (evaluated < 0) {
      ClearStatus();
      RetireConnectionSteps();
      FConnectionSeq.Reset();
      CheckPendingClose();
      return;
    }
    if (evaluated == 1) return;  // paused until the owner continues
  }
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  const int index = FConnectionSeq.Batch.OutMsgList.Count();
  // The steps are all answered, and the sequence has nothing more to send.
  if (index >= steps.Count()) return;
  TNXCustomMessage* next = steps.GetItems(index);
  // A started step at this index is still waiting for its reply, so the call leaves it alone.
  if (!next || next->Started()) return;
  if (PushStep(*next) < 0) {
    ClearConnectionState();
    Step(sc::kPushFailed);
    return;
  }
  // Set after the push has succeeded, and taken back when the reply to the PID list arrives.
  if (IsA<TNXPID0000_PIDListMessage>(*next)) FConnectionStatus.Include(Status::cs_DetectingPIDList);
  Step(PushedCode(*next));
}

// Looks at the latest reply and decides how the sequence goes on: a negative result ends it, 0
// lets the next step go out, and 1 pauses until the owner continues. An empty reply list gives 0,
// which is what lets the very first step be sent.
HRESULT THNPComLink::EvaluateLastConnectionReply() {
  TNXCustomMessage* reply = FConnectionSeq.Batch.OutMsgList.Last();
  if (!reply) return 0;
  const HRESULT result = reply->ResultCode;
  // This refusal is tested before the sign of the result. The owner is told that the IP module
  // step failed, but 0 is returned and the next step still goes out; the reply handler has set
  // FBypassIPLayer by then.
  if (result == kUnsupportedByIPModule) {
    Step(sc::kIPModuleFailed);
    return 0;
  }
  if (result >= 0) {
    if (auto* dns = dynamic_cast<TNXQueryDNSMessage*>(reply)) {
      if (dns->Task == 0) {
        TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
        TNXChannel_ConnectSocketMessage* socket = nullptr;
        // The socket step is looked for at indexes 1 to 3, beside the name query expected at the
        // start. A socket step at index 4 would not be found, and the connection would end with
        // kDNSFailed.
        for (int i = 1; i <= 3 && i < steps.Count() && !socket; ++i) {
          socket = dynamic_cast<TNXChannel_ConnectSocketMessage*>(steps.GetItems(i));
        }
        if (steps.Count() < 2 || !socket) {
          ClearStatus();
          Step(sc::kDNSFailed);
          return E_FAIL;
        }
        // The resolved address has to be in place before the socket step is pushed, which can
        // happen in the same pass of ProcessConnectMessages once this method has returned 0.
        socket->Address = dns->IPAddress;
        socket->Port = dns->IPPort;
      }
      Step(sc::kDNSDone);
      return 0;
    }
    // During an automatic detection the module's replies are evaluated silently, so the owner does
    // not hear kIPModuleDone again for the steps added by ContinueAutoDetectOverIP.
    if (IsA<TNXQP903_ConnectMessage>(*reply)) {
      if (!FConnectionStatus.Contains(Status::cs_PanelAutoDetect)) Step(sc::kIPModuleDone);
      return 0;
    }
    if (IsA<TNXChannel_ModemWaitForCallMessage>(*reply)) {
      if (fWaitForCallConnection) Step(sc::kModemWaitForCallDone);
      return 0;
    }
    // The owner decides what follows an identification, a login or the initiation, so the sequence
    // stops here until one of the continue operations moves it on.
    if (IsA<TNXPID0000_IdentifyMessage>(*reply) || IsA<TNXPID0004_PanelIdentifyMessage>(*reply) ||
        IsA<TNXPID0001_LoginMessage>(*reply) || IsA<TNXPID0004_InitiateConnectionMessage>(*reply)) {
      Step(DoneCode(*reply));
      return 1;
    }
    if (IsA<TNXPID0000_PIDListMessage>(*reply)) {
      FConnectionStatus.Exclude(Status::cs_DetectingPIDList);
      FConnectionStatus.Include(Status::cs_PIDListDetected);
      Step(sc::kPIDListDone);
      return 1;
    }
    if (IsA<TNXDetectHalvionDevice>(*reply)) {
      // Taking the flag back allows ContinueAutoDetectOverIP to run again, since it does nothing
      // while the flag is set.
      FConnectionStatus.Exclude(Status::cs_PanelAutoDetect);
      Step(sc::kDetectDone);
      return 1;
    }
    if (IsA<TNXPID0004_InstallerLoginMessage>(*reply) || IsA<TNXPID0004_EndUserLoginMessage>(*reply)) {
      // The panel is given 500 ms before the owner hears of the login: a one-shot due time,
      // not a sleep on the link thread.
      FConnectionStatus.Include(Status::cs_NoTokenRequired);
      FDelayedStep = sc::kPanelLoginDone;
      // The timer counts in units of 100 ns: 500 times 10,000 is 5,000,000 units, which is 500 ms.
      // PostDelayedStep picks up the code kept in FDelayedStep.
      FDelayedStepTimer.Set(500 * 10'000);
      return 1;
    }
    Step(DoneCode(*reply));  // classes without a done code post nothing
    return 0;
  }
  // A failed IP module connect does not go through ForceDisconnection. While a detection is
  // running the status is kept as well; the negative result still ends the sequence in
  // ProcessConnectMessages.
  if (IsA<TNXQP903_ConnectMessage>(*reply)) {
    Step(sc::kIPModuleFailed);
    if (!FConnectionStatus.Contains(Status::cs_PanelAutoDetect)) ClearStatus();
    return result;
  }
  ClearStatus();
  Step(FailedCode(*reply));
  ForceDisconnection();
  return result;
}

void THNPComLink::ProcessRetried(uint32_t MsgNumber) {
  // A retried message of a job with a progress window is reported by the job handling;
  // the others are told to the owner here: a connection step by its retried code.
  std::lock_guard guard(CS);
  if (ProcessJobRetried(MsgNumber)) return;
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  for (int i = 0; i < steps.Count(); ++i) {
    // A matching step ends the search even if its class has no retried code; the owner then hears
    // nothing. A number that belongs to no step falls through to the general notice below, which
    // carries the number itself.
    if (const TNXCustomMessage* step = steps.GetItems(i); step && step->MsgNumber == MsgNumber) {
      const StepCodes* codes = CodesOf(*step);
      if (codes) Step(codes->retried);
      return;
    }
  }
  NotifyOwner(em::kLinkMsgRetried, static_cast<intptr_t>(MsgNumber));
}

// Passing true skips the evaluation. Evaluating the reply that caused the pause a second time
// would return 1 again and the sequence would never leave it.
HRESULT THNPComLink::ContinueConnectionLogin() {
  ProcessConnectMessages(true);
  return 0;
}

// The continue operations call this with CS already held, so CS has to allow the same thread to
// lock it again. An empty batch is refused with E_FAIL before anything is written to the stream.
HRESULT THNPComLink::PushConnectionBatch(TNXBatchMessage& Batch) {
  std::lock_guard guard(CS);
  if (Batch.InMsgList.Count() == 0) return E_FAIL;
  TNXMemoryStream stream;
  if (MessageToStream(&Batch, &stream) != 0) return E_FAIL;
  return PushStream(stream);
}

// Works after a login only, the state in which the panel can be asked for its modules. If the
// owner declines, the step kModuleLoadingSkipped is posted and nothing is sent. Otherwise the
// batch is first entered in the job list and then pushed, so that its job exists when the first
// answer arrives.
HRESULT THNPComLink::ContinueConnectionLoadModules(bool PushJob) {
  std::lock_guard guard(CS);
  if (!FConnectionStatus.Contains(Status::cs_Login)) return E_FAIL;
  if (!PushJob) {
    Step(sc::kModuleLoadingSkipped);
    return 0;
  }
  FConnectionStatus.Include(Status::cs_LoadingModules);
  // Connect sets this flag when the loaded sequence has messages in its module batch. It selects
  // both the number handed to AddMsg and the code posted to the owner.
  const bool statusList = FConnectionStatus.Contains(Status::cs_WaitingForModuleStatusList);
  TNXMemoryStream stream;
  if (MessageToStream(&FConnectionSeq.ModuleBatch, &stream) == 0) {
    TComJob* job = &JobOf(JobList, FConnectionSeq.JobID);
    job->NotifyOnEndOfJob = true;
    bool isBatch = false;
    job->AddMsg(stream, nullptr, statusList ? 288 : 2, false, isBatch, false);
  }
  const HRESULT result = PushConnectionBatch(FConnectionSeq.ModuleBatch);
  if (result >= 0) Step(statusList ? sc::kModuleStatusListRequested : sc::kModuleListRequested);
  return result;
}

// Follows the same order as the module loading: the login is checked, the batch is entered under
// the connection's job number, and then it is pushed. The owner hears of the request only if the
// push succeeded.
HRESULT THNPComLink::ContinueConnectionLoadBlockCounter() {
  std::lock_guard guard(CS);
  if (!FConnectionStatus.Contains(Status::cs_Login)) return E_FAIL;
  FConnectionStatus.Include(Status::cs_LoadingBlockCounter);
  TNXMemoryStream stream;
  if (MessageToStream(&FConnectionSeq.BlockCounterBatch, &stream) == 0) {
    TComJob* job = &JobOf(JobList, FConnectionSeq.JobID);
    bool isBatch = false;
    job->AddMsg(stream, nullptr, 3, false, isBatch, false);
  }
  const HRESULT result = PushConnectionBatch(FConnectionSeq.BlockCounterBatch);
  if (result >= 0) Step(sc::kBlockCounterRequested);
  return result;
}

// Sends nothing itself: it sets both loading states and tells the owner that the block counter was
// requested. Clearing the replies moves the next index back to 0, where a step that was already
// started is not sent again. Unlike the other load operations, it returns 0 without a login.
HRESULT THNPComLink::ContinueConnectionAtomicLogin() {
  std::lock_guard guard(CS);
  if (!FConnectionStatus.Contains(Status::cs_Login)) return 0;
  FConnectionSeq.Batch.OutMsgList.Clear();
  FConnectionStatus.Include(Status::cs_LoadingBlockCounter);
  FConnectionStatus.Include(Status::cs_LoadingModules);
  Step(sc::kBlockCounterRequested);
  return 0;
}

// The five batches are pushed in the listed order, and a refused one does not stop those after it.
// An empty batch is refused by PushConnectionBatch. The value returned is that of the PGM batch,
// the last in the list.
HRESULT THNPComLink::ContinueConnectionLoadRAM() {
  std::lock_guard guard(CS);
  if (!FConnectionStatus.Contains(Status::cs_Login)) return E_FAIL;
  HRESULT result = E_FAIL;
  for (TNXBatchMessage* batch : {&FConnectionSeq.ZoneBatch, &FConnectionSeq.DoorBatch, &FConnectionSeq.AreaBatch,
                                 &FConnectionSeq.VirtualInputBatch, &FConnectionSeq.PGMBatch}) {
    result = PushConnectionBatch(*batch);
  }
  return result;
}

// Extends the running sequence with a detect step. Without UDP, a keep-alive and an acquire step
// are put before it, so three steps are added; with UDP it is one. With FBypassIPLayer set, the
// list is emptied, including what was just added, and ends up as stack selection and detect.
HRESULT THNPComLink::ContinueAutoDetectOverIP() {
  std::lock_guard guard(CS);
  if (FConnectionStatus.Contains(Status::cs_PanelAutoDetect)) return 0;
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  if (!FUseUDP) {
    auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
    keepAlive->RetryTimeout = 10000;
    steps.Add(std::move(keepAlive));
    auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
    acquire->RetryTimeout = 10000;
    steps.Add(std::move(acquire));
  }
  if (FBypassIPLayer) {
    // Retired before the clear, so that a late reply to a dropped step can still be recognised by
    // its number.
    RetireConnectionSteps();
    steps.Clear();
    FConnectionSeq.Batch.OutMsgList.Clear();
    auto stack = std::make_unique<TNXConfigSelectStackMessage>();
    stack->StackOverQP903 = false;
    stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_Detect;
    steps.Add(std::move(stack));
  }
  steps.Add(std::make_unique<TNXDetectHalvionDevice>());
  // The flag goes in before the signal. An evaluation that meets an IP module reply while it is
  // set posts no second kIPModuleDone.
  FConnectionStatus.Include(Status::cs_PanelAutoDetect);
  SignalConnection();
  return 0;
}

// Repeats the detection at another speed, keeping nothing but the detect step and a new baud rate
// step. With the steps stack, serial, detect, the walk from the end inserts the rate at index 2
// and then deletes serial and stack, leaving rate, detect. Without a detect step the list ends up
// empty, nothing is sent and E_FAIL is returned.
HRESULT THNPComLink::ContinueConnectionSwitchBaudRate(int32_t NextBaudRate) {
  std::unique_lock guard(CS);
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  bool found = false;
  // Going backwards keeps the indexes still to be visited valid while items are inserted and
  // deleted at the current one.
  for (int i = steps.Count() - 1; i >= 0; --i) {
    TNXCustomMessage* m = steps.GetItems(i);
    if (!found && m && IsA<TNXDetectHalvionDevice>(*m)) {
      found = true;
      // Without this the step would count as sent, and ProcessConnectMessages would stop at it
      // after the baud rate reply.
      m->InternalStates.Exclude(TNXMessageInternalState::moMsgStarted);
      auto rate = std::make_unique<TNXChannel_SerialBaudrateSelectMessage>();
      rate->BaudRate = NextBaudRate;
      steps.Insert(i, std::move(rate));
      continue;
    }
    steps.Delete(i);
  }
  // The inserted baud rate step stands before the detect step; both survive the walk.
  FConnectionSeq.Batch.OutMsgList.Clear();
  guard.unlock();
  ProcessConnectMessages(true);
  return found ? 0 : E_FAIL;
}

// Repeats the panel identification at another speed but, unlike the detect variant, keeps the
// earlier steps. With steps serial, identify and a reply to both, the steps become serial, rate,
// identify and the last reply is dropped. One reply remains, so the step at index 1, the new rate,
// is sent next.
HRESULT THNPComLink::ContinueConnectionPanelIdentificationAndSwitchBaudRate(int32_t NextBaudRate) {
  std::unique_lock guard(CS);
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  HRESULT result = E_FAIL;
  for (int i = 0; i < steps.Count(); ++i) {
    TNXCustomMessage* m = steps.GetItems(i);
    if (m && IsA<TNXPID0004_PanelIdentifyMessage>(*m)) {
      m->InternalStates.Exclude(TNXMessageInternalState::moMsgStarted);
      auto rate = std::make_unique<TNXChannel_SerialBaudrateSelectMessage>();
      rate->BaudRate = NextBaudRate;
      steps.Insert(i, std::move(rate));
      result = 0;
      // The insertion moves the identify step to the next index. Without leaving the loop it would
      // be found again there, and another rate step would be inserted on each pass.
      break;
    }
  }
  TNXCustomMessageList& out = FConnectionSeq.Batch.OutMsgList;
  if (out.Count() > 0) out.Delete(out.Count() - 1);
  // The whole set is replaced, so states from the earlier attempt, such as
  // cs_IdentifyModulePassed, do not survive into the new one.
  FConnectionStatus = {Status::cs_Connecting, Status::cs_SerialConnected, Status::cs_WaitingForModuleStatusList};
  guard.unlock();
  ProcessConnectMessages(true);
  return result;
}

// Hands the owner the sequence that fits the state: the disconnection one from cs_Disconnecting
// onwards, otherwise the connection one. The stream is cleared first and rewound at the end. On a
// failed save it is left empty and the counts may not have been set.
HRESULT THNPComLink::GetConnectionMessages(TNXMemoryStream& MS, int32_t& InCount, int32_t& OutCount) {
  std::lock_guard guard(CS);
  try {
    if (FConnectionStatus.ContainsAny({Status::cs_Disconnecting, Status::cs_Disconnected,
                                       Status::cs_QP903Disconnected})) {
      MS.Clear();
      FDisconnectionSeq.SaveToStream(MS);
      InCount = FDisconnectionSeq.Batch.InMsgList.Count();
      OutCount = FDisconnectionSeq.Batch.OutMsgList.Count();
    } else {
      MS.Clear();
      FConnectionSeq.SaveToStream(MS);
      // The incoming count adds up four batches, while the outgoing count covers the main batch
      // alone, where the replies to the connection steps are stored.
      InCount = FConnectionSeq.Batch.InMsgList.Count() + FConnectionSeq.ModuleBatch.InMsgList.Count() +
                FConnectionSeq.BlockCounterBatch.InMsgList.Count() + FConnectionSeq.AutoDetectBatch.InMsgList.Count();
      OutCount = FConnectionSeq.Batch.OutMsgList.Count();
    }
    MS.SetPosition(0);
  } catch (const std::exception& e) {
    Log(std::string("the sequence could not be saved: ") + e.what());
    MS.Clear();
    return E_FAIL;
  }
  // Once the finished disconnection has been handed over, the state is cleared, so it can be
  // fetched once. A failed save returns earlier and leaves it available for another call.
  if (FConnectionStatus.Contains(Status::cs_Disconnected)) ClearConnectionState();
  return 0;
}

// Writes the address into the first outgoing socket step and stops there. The accept class has to
// be excluded because it passes the same cast. A step that cannot be written to a stream is passed
// over. A name query with Task 0 later in the sequence of events can replace these values.
void THNPComLink::SetConnectionParams(const std::string& IPAddress, int32_t IPPort) {
  std::lock_guard guard(CS);
  TNXCustomMessageList& steps = FConnectionSeq.Batch.InMsgList;
  for (int i = 0; i < steps.Count(); ++i) {
    TNXCustomMessage* m = steps.GetItems(i);
    TNXMemoryStream probe;
    if (!m || MessageToStream(m, &probe) != 0) continue;
    if (auto* socket = dynamic_cast<TNXChannel_ConnectSocketMessage*>(m);
        socket && !IsA<TNXChannel_AcceptIncomingSocketConnectionMessage>(*m)) {
      socket->Address = IPAddress;
      socket->Port = IPPort;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Disconnection

HRESULT THNPComLink::Disconnect(foundation::TStream& MS, uint32_t JobID, uint32_t /*DataType*/) {
  std::lock_guard guard(CS);
  return DisconnectLocked(MS, JobID);
}

// Expects CS to be held. Disconnect takes it for the owner, while ForceDisconnection calls this
// from inside handlers. The sequence is read from the stream, stored and started by a signal; the
// steps themselves are sent by ProcessDisconnectMessages.
HRESULT THNPComLink::DisconnectLocked(foundation::TStream& MS, uint32_t JobID) {
  // With no connection to end, the owner is still told that the channel is disconnected, and the
  // stream is not read. For this reason a handler that wants the steps of a forced disconnection
  // to run must not empty the status beforehand.
  if (FConnectionStatus.Empty() || FConnectionStatus.Contains(Status::cs_Disconnected)) {
    Step(sc::kChannelDisconnectDone);
    return 0;
  }
  std::unique_ptr<TNXCustomMessage> msg;
  try {
    MS.SetPosition(0);
    if (StreamToMessage(msg, &MS) != 0) msg.reset();
  } catch (const std::exception& e) {
    Log(std::string("a disconnection sequence could not be read: ") + e.what());
    msg.reset();
  }
  // A stream that holds no batch leaves the stored sequence as it was. The call then fails only if
  // that sequence has no steps either.
  if (auto* batch = dynamic_cast<TNXBatchMessage*>(msg.get())) {
    FDisconnectionSeq.Reset();
    FDisconnectionSeq.Batch.Assign(*batch);
    FDisconnectionSeq.JobID = JobID;
    FDisconnnectJobID = JobID;
  }
  if (FDisconnectionSeq.Batch.InMsgList.Count() == 0) return E_FAIL;
  FHeartBeatMessage.Clear();
  // The whole status is replaced. From here on ProcessConnectMessages returns at once, so no
  // further connection step goes out.
  FConnectionStatus = {Status::cs_Disconnecting};
  SignalDisconnection();
  return 0;
}

// Builds a sequence of two steps, cancel all and then disconnect the channel, and feeds it through
// the same stream path as a disconnection asked for by the owner. It runs under job number 0. CS
// has to be held by the caller.
void THNPComLink::ForceDisconnection() {
  // Releasing a held programming token first belongs to the token handling.
  TNXBatchMessage batch;
  auto cancel = std::make_unique<TNXCancelAllMessage>();
  cancel->Priority = 3;
  batch.InMsgList.Add(std::move(cancel));
  auto disconnect = std::make_unique<TNXChannel_DisconnectMessage>();
  disconnect->Priority = 3;
  batch.InMsgList.Add(std::move(disconnect));
  TNXMemoryStream stream;
  if (MessageToStream(&batch, &stream) != 0) return;
  DisconnectLocked(stream, 0);
}

// Uses the same rule as the connection: the count of replies is the index of the next step. There
// are no pauses here, so a reply that evaluates to zero or more leads straight to the next step.
void THNPComLink::ProcessDisconnectMessages() {
  std::lock_guard guard(CS);
  const HRESULT evaluated = EvaluateLastDisconnectionReply();
  if (evaluated >= 0) {
    TNXCustomMessageList& steps = FDisconnectionSeq.Batch.InMsgList;
    const int index = FDisconnectionSeq.Batch.OutMsgList.Count();
    if (index < steps.Count()) {
      TNXCustomMessage* next = steps.GetItems(index);
      if (next && !next->Started()) {
        if (PushStep(*next) < 0) {
          ClearConnectionState();
          Step(sc::kPushFailed);
        } else {
          Step(PushedCode(*next));
          // Among the disconnection steps, the IP module's disconnect alone starts the progress
          // counter, with 3000 ms.
          if (IsA<TNXQP903_DisconnectMessage>(*next)) {
            FProgressElapsedTimeMs = 3000;
            FProgressTimeCounter.Start(&FClock);
          }
        }
      }
    }
  } else if (FConnectionStatus.Empty() || FConnectionStatus.Contains(Status::cs_Disconnected)) {
    // Reached after a negative evaluation. The condition matters because the evaluation may have
    // started a forced disconnection, whose new sequence and cs_Disconnecting status must not be
    // wiped here.
    ClearConnectionState();
  }
  CheckPendingClose();
}

HRESULT THNPComLink::EvaluateLastDisconnectionReply() {
  TNXCustomMessage* reply = FDisconnectionSeq.Batch.OutMsgList.Last();
  if (!reply) return 0;
  // Copied now because the reply belongs to FDisconnectionSeq, which ForceDisconnection resets;
  // reading through the pointer after that would touch a deleted message.
  const HRESULT result = reply->ResultCode;
  if (result >= 0) {
    Step(DoneCode(*reply));
    if (IsA<TNXChannel_ModemSetCommandModeMessage>(*reply)) fWaitingForPanelToAnswer = false;
    return 0;
  }
  Step(FailedCode(*reply));
  // A failure of these four steps is reported where a code exists, but 0 is returned so that the
  // remaining steps still run and the channel is closed in the end.
  if (IsA<TNXPID0004_TerminateConnectionMessage>(*reply) || IsA<TNXChannel_ModemSetCommandModeMessage>(*reply) ||
      IsA<TNXChannel_ModemHangupMessage>(*reply) || IsA<TNXQP903_WebPageConnectMessage>(*reply)) {
    return 0;
  }
  if (!fWaitingForPanelToAnswer) ForceDisconnection();
  return result;
}

// While connecting, this drops the jobs and forces the disconnection, and returns E_FAIL.
// Otherwise it sends a cancel message for the queued job items that may be cancelled. The result
// is that of the last push, or E_FAIL if there was nothing to push.
HRESULT THNPComLink::CancelAllMessages() {
  std::lock_guard guard(CS);
  if (FConnectionStatus.Contains(Status::cs_Connecting)) {
    JobList.Clear();
    ClearStatus();
    ForceDisconnection();
    return E_FAIL;
  }
  // Set before the event is raised, so that whoever the event wakes finds the flag in place.
  InJobList.ClearJobFlag = true;
  InternalSetEvent(InputBufferReadyEvent);
  // Items of data type 3, 7 to 14 and 17 to 20 are left to finish. Types 2, 15, 16 and 288, for
  // example, are cancelled.
  auto cancellable = [](uint32_t type) {
    return !(type == 3 || (type >= 7 && type <= 14) || (type >= 17 && type <= 20));
  };
  HRESULT result = E_FAIL;
  // The numbers are collected first and removed after the walk, because removing an item inside
  // the loops would shift the positions they count on. An item whose cancel message could not be
  // pushed stays in its list.
  std::vector<uint32_t> cancelled;
  for (int j = 0; j < JobList.Count(); ++j) {
    TComJob* job = JobList.GetItems(j);
    if (!job) continue;
    for (int i = 0; i < job->Count(); ++i) {
      TComJobItem* item = job->GetItems(i);
      if (!item || !item->Msg || !cancellable(item->DataType)) continue;
      TNXCancelMsgMessage cancel;
      cancel.TargetGUID = item->Msg->GUID();
      result = PushMessage(cancel);
      if (result >= 0) cancelled.push_back(item->Msg->MsgNumber);
    }
  }
  for (uint32_t number : cancelled) JobList.RemoveMsg(number);
  if (FConnectionStatus.Contains(Status::cs_TokenAcquired)) FinishTokenUse();
  return result;
}

// ---------------------------------------------------------------------------------------
// Reply handlers

bool THNPComLink::TakeConnectionReply(const TNXCustomMessage& Reply, int32_t FailedStep) {
  // A true result means a new and successful reply, on which the caller may set its state and
  // signal. A repeated reply changes nothing; a failed one is stored, clears the status and posts
  // the given code. The callers treat the message as handled in each case.
  if (!StoreReply(FConnectionSeq, Reply)) return false;
  if (Reply.ResultCode < 0) {
    ClearStatus();
    Step(FailedStep);
    return false;
  }
  return true;
}

// True means the message was dealt with, even if it was a duplicate or a failure; false offers it
// to other handlers. A typical branch stores the reply, updates the status and then signals, which
// lets the evaluation and the next step follow. The order of storing and signalling matters,
// because the next index comes from the stored replies.
bool THNPComLink::HandleConnectionReply(std::unique_ptr<TNXCustomMessage>& Reply) {
  TNXCustomMessage& r = *Reply;
  const HRESULT result = r.ResultCode;
  const bool failed = result < 0;
  progress::THNPConnection& seq = FConnectionSeq;

  if (IsA<TNXConfigPanelMessage>(r) || IsA<TNXConfigSelectStackMessage>(r) ||
      IsA<TNXPID0004_ConfigureConnectionParams>(r)) {
    if (!StoreReply(seq, r)) return true;
    // A configuration reply that comes after the connecting state has ended is kept but has no
    // effect on the status.
    if (!FConnectionStatus.Contains(Status::cs_Connecting)) return true;
    // Stricter than the other branches: a positive code, a success elsewhere, also ends the
    // connection here.
    if (result != 0) {
      ClearStatus();
      Step(FailedCode(r));
    } else {
      SignalConnection();
    }
    return true;
  }
  if (auto* dns = dynamic_cast<TNXQueryDNSMessage*>(&r)) {
    if (!StoreReply(seq, r)) return true;
    // The outcome of a name query is read from TaskSucceeded, not from the result code.
    if (!dns->TaskSucceeded) {
      if (FConnectionStatus.Contains(Status::cs_Connecting)) {
        ClearStatus();
        Step(sc::kDNSFailed);
      }
      return true;
    }
    if (dns->Task == 1) FConnectionStatus.Include(Status::cs_SocketListening);
    SignalConnection();
    return true;
  }
  // This class would also pass the socket cast below and be taken for an outgoing connect. It is
  // left to HandleConnectionArrival.
  if (IsA<TNXChannel_AcceptIncomingSocketConnectionMessage>(r)) return false;
  if (auto* socket = dynamic_cast<TNXChannel_ConnectSocketMessage*>(&r)) {
    if (TakeConnectionReply(r, sc::kSocketFailed)) {
      // Kept for ContinueAutoDetectOverIP, which adds the keep-alive and acquire steps only
      // without UDP.
      FUseUDP = socket->UDP;
      FConnectionStatus.Include(Status::cs_SocketConnected);
      SignalConnection();
    }
    return true;
  }
  if (auto* listen = dynamic_cast<TNXChannel_ListenSocketMessage*>(&r)) {
    if (TakeConnectionReply(r, sc::kListenFailed)) {
      FUseUDP = listen->UDP;
      FConnectionStatus.Include(Status::cs_SocketListening);
      SignalConnection();
    }
    return true;
  }
  if (IsIPModuleConnect(r)) {
    // Whatever message of the module arrived, it is stored as a connect message, so that the
    // evaluation recognises it by that one class.
    TNXQP903_ConnectMessage stored;
    stored.Assign(r);
    if (!StoreReply(seq, stored)) return true;
    // The unsupported code passes as connected, with the IP layer marked as bypassed;
    // ContinueAutoDetectOverIP then builds its sequence without that layer.
    if (failed && result != kUnsupportedByIPModule) {
      ClearStatus();
      Step(sc::kIPModuleFailed);
      return true;
    }
    FConnectionStatus.Include(Status::cs_QP903Connected);
    if (result == kUnsupportedByIPModule) FBypassIPLayer = true;
    SignalConnection();
    return true;
  }
  if (IsA<TNXChannel_ModemConnectMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      Step(sc::kModemConnectFailed);
      // The status is left as it is, since with an empty one the forced disconnection would return
      // before sending its steps.
      ForceDisconnection();
      return true;
    }
    FConnectionStatus.Include(Status::cs_ModemConnected);
    FConnectionType = TConnectionType::ctModem;
    SignalConnection();
    return true;
  }
  if (IsA<TNXChannel_ModemConfigureMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      Step(sc::kModemConfigureFailed);
      // While cs_Connecting is set, this call drops the jobs and forces the disconnection.
      CancelAllMessages();
      return true;
    }
    FConnectionStatus.Exclude(Status::cs_ConfiguringModem);
    FConnectionStatus.Include(Status::cs_ModemConfigured);
    SignalConnection();
    return true;
  }
  if (auto* dial = dynamic_cast<TNXChannel_ModemDialMessage*>(&r)) {
    // A reverse dial refused at its first step is what makes the panel call back: kept as
    // a success.
    if (failed && dial->ModemReverseCommand == 1 && dial->ModemDialingStep == 1) dial->ResultCode = kReverseDialAccepted;
    if (!StoreReply(seq, r)) return true;
    fATADialStep1 = false;
    // An ordinary dial to the number "ATA" is a first step: cs_Dialing stays and the flag tells
    // the next Connect to set it again. With another number, or with a reverse command, the
    // dialing is over and the panel's answer is awaited.
    if (dial->ModemReverseCommand != 0 || dial->PanelPhoneNumber != "ATA") {
      FConnectionStatus.Exclude(Status::cs_Dialing);
      FConnectionStatus.Include(Status::cs_WaitingForPanelToAnswer);
    } else {
      fATADialStep1 = true;
    }
    // Reads the code from the message and not from the local flag, which was taken before a
    // refused reverse dial could be turned into a success.
    if (dial->ResultCode < 0) {
      Step(sc::kModemDialFailed);
      CancelAllMessages();
      return true;
    }
    SignalConnection();
    return true;
  }
  if (IsA<TNXChannel_ModemWaitForCallMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    SignalConnection();
    return true;
  }
  if (IsA<TNXChannel_ConnectSerialMessage>(r)) {
    if (TakeConnectionReply(r, sc::kSerialFailed)) {
      FConnectionStatus.Include(Status::cs_SerialConnected);
      SignalConnection();
    }
    return true;
  }
  if (auto* detect = dynamic_cast<TNXDetectHalvionDevice*>(&r)) {
    if (failed) {
      // No answer at this speed keeps the connection alive, so the owner can try another one
      // through ContinueConnectionSwitchBaudRate. Other failures clear the status.
      if (detect->ResultCode == kTooManyRetries) {
        StoreReply(seq, r);
        Step(sc::kDetectNoAnswer);
      } else {
        Step(sc::kDetectFailed);
        ClearStatus();
      }
      return true;
    }
    if (!StoreReply(seq, r)) return true;
    FConnectionStatus.Include(Status::cs_IdentifyModulePassed);
    FConnectionStatus.Include(Status::cs_PanelAutoDetect);
    SignalConnection();
    return true;
  }
  if (IsA<TNXChannel_SerialBaudrateSelectMessage>(r) || IsA<TNXChannel_SwitchServerMode>(r)) {
    // A failed reply is not stored here, so the count of replies stays where it was.
    if (failed) {
      Step(FailedCode(r));
      ClearStatus();
      return true;
    }
    if (!StoreReply(seq, r)) return true;
    SignalConnection();
    return true;
  }
  if (auto* identify = dynamic_cast<TNXPID0000_IdentifyMessage*>(&r)) {
    if (!TakeConnectionReply(r, sc::kIdentifyFailed)) return true;
    FConnectionStatus.Include(Status::cs_IdentifyModulePassed);
    // A serial number of 12 characters yields its last four, and one of eight or fewer yields an
    // empty string.
    FPanelSerialNo = PanelSerialFrom(identify->Descriptor.SerialNo);
    SignalConnection();
    // An identification while still listening means that the panel came in by itself. The
    // listening state ends and the owner is told of an incoming connection.
    if (FConnectionStatus.Contains(Status::cs_SocketListening)) {
      FConnectionStatus.Exclude(Status::cs_SocketListening);
      Step(sc::kIncomingConnection);
    }
    return true;
  }
  if (IsA<TNXPID0000_PIDListMessage>(r)) {
    if (!TakeConnectionReply(r, sc::kPIDListFailed)) return true;
    FConnectionStatus.Exclude(Status::cs_DetectingPIDList);
    FConnectionStatus.Include(Status::cs_PIDListDetected);
    SignalConnection();
    return true;
  }
  if (auto* login = dynamic_cast<TNXPID0001_LoginMessage*>(&r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      // The sequence stays where it is, still connecting, until the owner acts.
      FConnectionStatus.Exclude(Status::cs_Login);
      Step(sc::kLoginFailed);
      return true;
    }
    // The session number from the reply is taken over with the login and set back to 0 when the
    // logout is answered.
    SetSessionID(login->SessionID);
    FConnectionStatus.Include(Status::cs_Login);
    FConnectionStatus.Exclude(Status::cs_Connecting);
    FConnectionStatus.Exclude(Status::cs_WaitingForPanelToAnswer);
    if (monitoring::TMonitoring* m = Monitoring()) m->PanelInformation = GetName();
    SignalConnection();
    return true;
  }
  if (IsA<TNXPID0004_PanelIdentifyMessage>(r)) {
    if (TakeConnectionReply(r, sc::kIdentifyFailed)) {
      FConnectionStatus.Include(Status::cs_IdentifyModulePassed);
      SignalConnection();
    }
    return true;
  }
  if (IsA<TNXPID0004_InitiateConnectionMessage>(r)) {
    if (TakeConnectionReply(r, sc::kInitiateFailed)) SignalConnection();
    return true;
  }
  if (IsA<TNXPID0004_InstallerLoginMessage>(r) || IsA<TNXPID0004_EndUserLoginMessage>(r)) {
    if (!TakeConnectionReply(r, sc::kPanelLoginFailed)) return true;
    FConnectionStatus.Include(Status::cs_Login);
    FConnectionStatus.Exclude(Status::cs_Connecting);
    // With the pending code the login counts, but the link goes on waiting for the panel.
    if (result != kPanelAnswerPending) FConnectionStatus.Exclude(Status::cs_WaitingForPanelToAnswer);
    SignalConnection();
    return true;
  }
  return false;
}

// The counterpart for the disconnection, with the same meaning of the returned value. Replies go
// into FDisconnectionSeq, and the signal lets ProcessDisconnectMessages evaluate them and send the
// next step.
bool THNPComLink::HandleDisconnectionReply(std::unique_ptr<TNXCustomMessage>& Reply) {
  TNXCustomMessage& r = *Reply;
  const bool failed = r.ResultCode < 0;
  progress::THNPConnection& seq = FDisconnectionSeq;

  // The answer to the IP module's web-page request, when the disconnection sends it as its
  // current step (the module is answered before the logout); a refusal stops nothing.
  if (IsA<TNXQP903_WebPageConnectMessage>(r)) {
    const int at = seq.Batch.OutMsgList.Count();
    const TNXCustomMessage* step = at < seq.Batch.InMsgList.Count() ? seq.Batch.InMsgList.GetItems(at) : nullptr;
    // Both the number and the class must match the step now due. Otherwise false is returned and
    // the message is left to other handlers, since the same request can occur outside a
    // disconnection.
    if (!FConnectionStatus.Contains(Status::cs_Disconnecting) || !step || step->MsgNumber != r.MsgNumber ||
        !IsA<TNXQP903_WebPageConnectMessage>(*step))
      return false;
    if (StoreReply(seq, r)) SignalDisconnection();
    return true;
  }
  if (IsA<TNXCancelAllMessage>(r)) {
    // With no connection state left there is no sequence for the reply to advance, so it is
    // dropped.
    if (FConnectionStatus.Empty()) return true;
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      ClearStatus();
      Step(sc::kCancelAllFailed);
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXPID0003_RegisterLiveMessage>(r)) {
    if (!FConnectionStatus.Contains(Status::cs_Disconnecting)) return true;
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      ClearStatus();
      Step(sc::kRegisterLiveFailed);
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXPID0001_LogoutMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    // The session ends here whether or not the panel accepted the logout, and a refusal leads to
    // the forced disconnection instead of the remaining steps.
    SetSessionID(0);
    FConnectionStatus.Exclude(Status::cs_Login);
    if (failed) {
      Step(sc::kLogoutFailed);
      ForceDisconnection();
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXPID0004_TerminateConnectionMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    // The result is not examined: the evaluation lets a failed terminate pass as well, so the
    // disconnection goes on.
    FConnectionStatus.Exclude(Status::cs_PanelDisconnected);
    SignalDisconnection();
    return true;
  }
  if (IsA<TNXQP903_ReleaseMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      ClearConnectionState();
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXQP903_DisconnectMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      ClearConnectionState();
      Step(sc::kIPModuleDisconnectFailed);
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXChannel_DisconnectMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      ClearConnectionState();
      Step(sc::kChannelDisconnectFailed);
    } else {
      // The status becomes exactly cs_Disconnected. The sequence stays stored, so
      // GetConnectionMessages can hand it over before it clears the state.
      FConnectionStatus = {Status::cs_Disconnected};
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXChannel_ModemSetCommandModeMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    // Running out of retries is not treated as the end here, so the remaining steps still get
    // their turn; other failures clear the whole state.
    if (failed && r.ResultCode != kTooManyRetries) {
      ClearConnectionState();
      Step(sc::kModemCommandModeFailed);
    } else {
      SignalDisconnection();
    }
    return true;
  }
  if (IsA<TNXChannel_ModemHangupMessage>(r)) {
    if (!StoreReply(seq, r)) return true;
    if (failed) {
      Step(sc::kModemHangupFailed);
    } else {
      FConnectionStatus.Exclude(Status::cs_PanelDisconnected);
    }
    // Signalled after a failure too, because the steps after the hangup still have to run.
    SignalDisconnection();
    return true;
  }
  return false;
}

// Takes messages that arrive without being matched to a step. True means handled, false leaves the
// message to others. The closed socket is tested before the login check, since losing the
// connection counts in every state.
bool THNPComLink::HandleConnectionArrival(std::unique_ptr<TNXCustomMessage>& Msg) {
  TNXCustomMessage& m = *Msg;
  if (IsA<TNXChannel_SocketClosedMessage>(m)) {
    if (m.ResultCode >= 0) {
      // No disconnection steps are sent, as the socket is already gone; the status is simply
      // replaced.
      FConnectionStatus = {Status::cs_Disconnected};
      Step(sc::kConnectionLost);
    }
    return true;
  }
  // Logged in, the other arrivals (event reports, progress, notices) belong to the job
  // handling.
  if (FConnectionStatus.Contains(Status::cs_Login)) return false;
  if (IsA<TNXChannel_ModemRingDetected>(m)) {
    // A notice answers no step: kept out of the replies, whose count is the next step.
    if (m.ResultCode >= 0) Step(sc::kModemRing);
    return true;
  }
  if (IsA<TNXChannel_AcceptIncomingSocketConnectionMessage>(m)) {
    // The panel has come in, so both waiting states end. The owner is told, and no reply is stored
    // because the arrival answers no step.
    if (m.ResultCode >= 0) {
      FConnectionStatus.Exclude(Status::cs_SocketListening);
      FConnectionStatus.Exclude(Status::cs_WaitingForPanelToAnswer);
      FConnectionStatus.Include(Status::cs_IncomingConnection);
      Step(sc::kIncomingConnection);
    }
    return true;
  }
  // Before the login, these three are handled like replies to steps: they are stored and count
  // towards the next index.
  if (IsA<TNXPID0000_IdentifyMessage>(m) || IsA<TNXDetectHalvionDevice>(m) ||
      IsA<TNXPID0004_InitiateConnectionMessage>(m)) {
    return HandleConnectionReply(Msg);
  }
  return false;
}

}  // namespace comm
