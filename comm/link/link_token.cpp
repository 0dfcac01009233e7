// The panel's programming token and a bus module's programming on a site's link: acquiring
// and releasing the token, opening and closing a module's programming, their replies, and
// the input step's rules for the jobs that need them (data types 1, 21, 24 and 25). The
// state lives in the connection-status set and in the decoder's module statuses. All of it
// runs on the link thread under the link's lock.
#include "comm/link/engine_messages.h"
#include "comm/link/hnp_com_link.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"

#include <mutex>

namespace comm {

namespace em = engine_messages;
using foundation::E_FAIL;
using monitoring::TModuleProgrammmingStatus;
using namespace netmsg;
using Status = THNPConnectStatus;

namespace {

// As a signed 32-bit result this code is positive, so a plain "below zero" test takes it for
// success. HandleBeginReply therefore has to compare against it by name before it treats the
// module as open.
constexpr HRESULT kModuleFileAlreadyOpen = 0x02000D05;

// An item without a message counts as not being an execute, so the null test must come before the
// cast.
bool IsExecute(const TComJobItem& Item) {
  return Item.Msg && dynamic_cast<const TNXPID0012_ExecuteMessage*>(Item.Msg.get()) != nullptr;
}

}  // namespace

// Only the mark of a pending acquire is dropped here: nothing is sent and cs_TokenAcquired stays
// as it is. The release message itself goes out in ReleaseTokenNow.
HRESULT THNPComLink::ReleaseToken() {
  std::lock_guard guard(CS);
  FConnectionStatus.Exclude(Status::cs_TokenAcquiring);
  return 0;
}

// Null means no monitoring yet, an empty serial number or a module not in the list, and callers
// have to test for it. The list keeps ownership of what is returned.
monitoring::TModuleStatus* THNPComLink::ModuleOf(const std::string& SerialNo) {
  monitoring::TMonitoring* m = Monitoring();
  if (!m || SerialNo.empty()) return nullptr;
  return m->Modules.GetModule(SerialNo);
}

HRESULT THNPComLink::AcquireToken() {
  if (FConnectionStatus.ContainsAny({Status::cs_TokenAcquiring, Status::cs_TokenAcquired})) return E_FAIL;
  FReadyToSendHeartBeatMSg.Lap();
  FConnectionStatus.Include(Status::cs_TokenAcquiring);
  // Marks left from an earlier token must go before the new one arrives. A stale
  // cs_ModuleProgrammingTokenAcquired, for instance, would let InputStepTokenRules push a module
  // write without a begin.
  for (Status s : {Status::cs_TokenWaitingForChangedBlockCounters, Status::cs_TokenReleasing,
                   Status::cs_WaitingForFileBeginProgramming, Status::cs_WaitingForFileEndProgramming,
                   Status::cs_ModuleProgrammingTokenAcquired, Status::cs_WritingToModule}) {
    FConnectionStatus.Exclude(s);
  }
  TNXPID000A_AcquireMessage acquire;
  if (FConnectionType == TConnectionType::ctModem) {
    acquire.TimeOut = 300;
    CancelByGUID(FHeartBeatMessageMsgGUID);
  } else {
    acquire.TimeOut = 60;
  }
  acquire.RetryTimeout = 8000;
  acquire.Priority = 3;
  // A result of zero or more says only that the request was pushed. The token counts as held once
  // HandleAcquireReply has seen a good answer.
  const HRESULT result = PushMessage(acquire);
  if (result >= 0) NotifyOwner(em::kLinkTokenAcquirePushed, 0);
  return result;
}

// The owner is told of either outcome before the result is looked at. After a refusal
// cs_TokenAcquiring stays set, so AcquireToken answers E_FAIL instead of asking again until that
// mark is cleared.
void THNPComLink::HandleAcquireReply(const TNXCustomMessage& Reply) {
  NotifyOwner(em::kLinkTokenAcquireAnswered, Reply.ResultCode);
  // A refused token is only reported: the job waits until it is cancelled.
  if (Reply.ResultCode < 0) return;
  FConnectionStatus.Include(Status::cs_TokenAcquired);
  FConnectionStatus.Exclude(Status::cs_TokenAcquiring);
  InternalSetEvent(InputBufferReadyEvent);
}

// Calling this again while a release is on its way returns 0 and pushes nothing. If the push fails
// the marks are untouched, so the token still counts as held and a later call can try again.
HRESULT THNPComLink::ReleaseTokenNow() {
  if (FConnectionStatus.Contains(Status::cs_TokenReleasing)) return 0;
  TNXPID000A_ReleaseMessage release;
  release.RetryTimeout = 8000;
  const HRESULT result = PushMessage(release);
  if (result >= 0) {
    FConnectionStatus.Include(Status::cs_TokenReleasing);
    // The token is given up at the push, not at the reply, so the input step cannot start token
    // work behind a release that is already queued.
    for (Status s : {Status::cs_TokenAcquiring, Status::cs_TokenAcquired, Status::cs_WaitingForFileBeginProgramming,
                     Status::cs_WaitingForFileEndProgramming, Status::cs_ModuleProgrammingTokenAcquired,
                     Status::cs_WritingToModule}) {
      FConnectionStatus.Exclude(s);
    }
  }
  return result;
}

void THNPComLink::HandleReleaseReply(const TNXCustomMessage& Reply) {
  NotifyOwner(em::kLinkTokenReleased, Reply.ResultCode);
  if (Reply.ResultCode >= 0) {
    for (Status s : {Status::cs_TokenWaitingForChangedBlockCounters, Status::cs_TokenAcquiring,
                     Status::cs_TokenAcquired, Status::cs_TokenReleasing, Status::cs_WaitingForFileBeginProgramming,
                     Status::cs_WaitingForFileEndProgramming}) {
      FConnectionStatus.Exclude(s);
    }
  }
  InternalSetEvent(InputBufferReadyEvent);
}

// The panel ended the token by itself, so there is no reply to wait for. The owner gets the same
// notice as after a good release of our own, with 0.
void THNPComLink::HandleTokenReleasedByPanel() {
  FConnectionStatus.Exclude(Status::cs_TokenWaitingForChangedBlockCounters);
  FConnectionStatus.Exclude(Status::cs_TokenAcquired);
  NotifyOwner(em::kLinkTokenReleased, 0);
}

// Unwinds one layer per call: first the module's programming, then the token. With a module open,
// one call pushes the end; after HandleEndReply has cleared the module marks, a later call gets as
// far as ReleaseTokenNow.
HRESULT THNPComLink::FinishTokenUse() {
  FReadyToSendHeartBeatMSg.Lap();
  if (FConnectionStatus.Contains(Status::cs_WaitingForFileEndProgramming)) return 0;  // the end reply will come
  if (FConnectionStatus.Contains(Status::cs_ModuleProgrammingTokenAcquired)) {
    EndModuleProgramming(FCurrentModuleSerialNo, true);
    // The token is still held at this point, and the caller gets E_FAIL even when the end message
    // was pushed.
    return E_FAIL;
  }
  if (FConnectionStatus.Contains(Status::cs_TokenReleasing)) return 0;
  if (FConnectionStatus.Contains(Status::cs_TokenAcquired)) return ReleaseTokenNow();
  return E_FAIL;
}

// One module at a time: a begin is refused while another begin, an open module or an end is
// outstanding, because FCurrentModuleSerialNo has room for one serial number. Whether the token is
// held is for the caller to check, as InputStepTokenRules does.
HRESULT THNPComLink::BeginModuleProgramming(TComJob& Job, TComJobItem* Item) {
  FReadyToSendHeartBeatMSg.Lap();
  if (FConnectionStatus.ContainsAny({Status::cs_WaitingForFileBeginProgramming,
                                     Status::cs_ModuleProgrammingTokenAcquired,
                                     Status::cs_WaitingForFileEndProgramming}) ||
      !Item || !Item->Msg) {
    return E_FAIL;
  }
  TNXPID000D_BeginMessage begin;
  begin.SerialNo = Item->SerialNo;
  begin.Timeout = 60;
  begin.Priority = 3;
  const HRESULT result = PushMessage(begin);
  if (result >= 0 && Job.JobID != 0) {
    FConnectionStatus.Include(Status::cs_WaitingForFileBeginProgramming);
    // FinishTokenUse takes the serial number for the end message from here.
    FCurrentModuleSerialNo = Item->SerialNo;
    if (monitoring::TModuleStatus* module = ModuleOf(Item->SerialNo))
      module->ProgrammingStatus = TModuleProgrammmingStatus::mpsBeginStarting;
  }
  return result;
}

// The cast is unchecked, so the caller must pass nothing but the reply to a begin. A module no
// longer in the list is reported to the owner with bus address -1.
void THNPComLink::HandleBeginReply(const TNXCustomMessage& Reply) {
  const auto& begin = static_cast<const TNXPID000D_BeginMessage&>(Reply);
  monitoring::TModuleStatus* module = ModuleOf(begin.SerialNo);
  const intptr_t busAddress = module ? module->BusAddress : -1;
  auto clearModuleFlags = [this] {
    for (Status s : {Status::cs_WaitingForFileBeginProgramming, Status::cs_WaitingForFileEndProgramming,
                     Status::cs_ModuleProgrammingTokenAcquired, Status::cs_WritingToModule}) {
      FConnectionStatus.Exclude(s);
    }
  };
  if (Reply.ResultCode < 0) {
    clearModuleFlags();
    if (module) module->ProgrammingStatus = TModuleProgrammmingStatus::mpsBeginStartFailed;
    NotifyOwner(em::kLinkModuleBeginFailed, busAddress);
  } else if (Reply.ResultCode == kModuleFileAlreadyOpen) {
    clearModuleFlags();
    if (module) module->ProgrammingStatus = TModuleProgrammmingStatus::mpsFileAlreadyOpen;
    NotifyOwner(em::kLinkModuleFileOpen, busAddress);
  } else {
    // This mark on, with the waiting and writing marks off, is exactly the state in which
    // InputStepTokenRules pushes the next module write.
    FConnectionStatus.Include(Status::cs_ModuleProgrammingTokenAcquired);
    FConnectionStatus.Exclude(Status::cs_WaitingForFileBeginProgramming);
    FConnectionStatus.Exclude(Status::cs_WaitingForFileEndProgramming);
    FConnectionStatus.Exclude(Status::cs_WritingToModule);
    if (module) module->ProgrammingStatus = TModuleProgrammmingStatus::mpsBeginStarted;
  }
  // Failures need another input pass as well: that is where FailItemOfModule takes the item off
  // the job.
  InternalSetEvent(InputBufferReadyEvent);
}

// With Send false no message goes out and no reply is awaited; the module's status alone moves on.
// A failed push leaves that status unchanged.
HRESULT THNPComLink::EndModuleProgramming(const std::string& SerialNo, bool Send) {
  FReadyToSendHeartBeatMSg.Lap();
  HRESULT result = 0;
  if (Send) {
    TNXPID000D_EndMessage end;
    end.SerialNo = SerialNo;
    end.RetryTimeout = 10000;
    result = PushMessage(end);
    if (result >= 0) FConnectionStatus.Include(Status::cs_WaitingForFileEndProgramming);
  }
  if (result >= 0) {
    if (monitoring::TModuleStatus* module = ModuleOf(SerialNo))
      module->ProgrammingStatus = TModuleProgrammmingStatus::mpsEndFinishing;
  }
  return result;
}

// A failed end closes the programming on this side too. The difference lies in the status:
// mpsEndFinishFailed makes FailItemOfModule fail the next item looked at for this module.
void THNPComLink::HandleEndReply(const TNXCustomMessage& Reply) {
  const auto& end = static_cast<const TNXPID000D_EndMessage&>(Reply);
  for (Status s : {Status::cs_WaitingForFileBeginProgramming, Status::cs_WaitingForFileEndProgramming,
                   Status::cs_ModuleProgrammingTokenAcquired, Status::cs_WritingToModule}) {
    FConnectionStatus.Exclude(s);
  }
  monitoring::TModuleStatus* module = ModuleOf(end.SerialNo);
  if (Reply.ResultCode < 0) {
    if (module) module->ProgrammingStatus = TModuleProgrammmingStatus::mpsEndFinishFailed;
    NotifyOwner(em::kLinkModuleEndFailed, module ? module->BusAddress : -1);
  } else if (module) {
    module->ProgrammingStatus = TModuleProgrammmingStatus::mpsEndFinishing;
  }
  InternalSetEvent(InputBufferReadyEvent);
}

HRESULT THNPComLink::SyncModule(const std::string& SerialNo) {
  FReadyToSendHeartBeatMSg.Lap();
  TNXPID000D_SyncModuleMessage sync;
  sync.SerialNo = SerialNo;
  sync.RetryTimeout = 10000;
  return PushMessage(sync);
}

// True means the item has been taken off and the job may be finished, so the caller must stop
// there. The progress call and the notice both read the item and so come before Remove. Resetting
// the status to mpsNone makes one failure cost one item; the next may try a new begin.
bool THNPComLink::FailItemOfModule(TComJob& Job, TComJobItem& Item) {
  monitoring::TModuleStatus* module = ModuleOf(Item.SerialNo);
  if (!module) return false;
  const TModuleProgrammmingStatus s = module->ProgrammingStatus;
  if (s != TModuleProgrammmingStatus::mpsFileAlreadyOpen && s != TModuleProgrammmingStatus::mpsBeginStartFailed &&
      s != TModuleProgrammmingStatus::mpsEndFinishFailed) {
    return false;
  }
  JobList.FailedJobItemProgress(&Item);
  NotifyOwner(em::kLinkJobResult, Item.Msg ? static_cast<intptr_t>(Item.Msg->MsgNumber) : 0);
  Job.Remove(&Item);
  module->ProgrammingStatus = TModuleProgrammmingStatus::mpsNone;
  FinishJobIfEmpty(Job);
  return true;
}

void THNPComLink::InputStepTokenRules(TComJob& Job, TComJobItem& First) {
  // This is a copy: marks changed further down do not show in it during the same pass.
  const THNPConnectStatusSet s = FConnectionStatus;
  if (First.DataType == 1) {
    if (!s.ContainsAny({Status::cs_TokenAcquired, Status::cs_NoTokenRequired})) return;
    // The leading execute messages, then the first other item, which ends the pass.
    while (TComJobItem* item = Job.First()) {
      // Asked before the push, which may take the item off the job. With execute, execute, write,
      // write queued, one pass pushes the first three and leaves the last.
      const bool execute = IsExecute(*item);
      if (PushFirstItem(Job) < 0 || !execute) return;
    }
    return;
  }
  // Covers two cases: a module is open, or there is no token. Without a token nothing happens, and
  // cs_NoTokenRequired does not help here as it does for data type 1.
  if (s.Contains(Status::cs_ModuleProgrammingTokenAcquired) || !s.Contains(Status::cs_TokenAcquired)) {
    if (s.Contains(Status::cs_ModuleProgrammingTokenAcquired) &&
        !s.ContainsAny({Status::cs_WaitingForFileEndProgramming, Status::cs_WritingToModule})) {
      // One write at a time: while this mark is set, further passes push nothing.
      FConnectionStatus.Include(Status::cs_WritingToModule);
      PushFirstItem(Job);
    }
    return;
  }
  // Must come before the begins below, or a module that has just refused would be begun again for
  // the same item.
  if (FailItemOfModule(Job, First)) return;
  if (First.DataType == 21) {
    if (IsExecute(First)) {
      PushFirstItem(Job);
    } else {
      BeginModuleProgramming(Job, &First);
    }
    return;
  }
  // Leading executes all go out in one pass, but a begin is made only if the very first item is
  // not an execute. With execute, execute, write, this pass pushes two and stops at the write; a
  // later pass begins the module.
  bool firstLooked = true;
  while (TComJobItem* item = Job.First()) {
    if (!IsExecute(*item)) {
      if (firstLooked) BeginModuleProgramming(Job, item);
      return;
    }
    if (PushFirstItem(Job) < 0) return;
    firstLooked = false;
  }
}

}  // namespace comm
