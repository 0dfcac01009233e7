// The library's notices about a site's job messages (started, progress, retried, failed,
// completed) and the messages that arrive on their own: job progress, the dispatch of each
// completed reply by its class and, for batches, by the job's data type, and the event
// reports, progress reports and notices of a logged-in panel. Runs on the link thread under
// the link's lock; every message taken from the library is freed here once, except the
// event reports, which the live step's queue takes over, and the batch progress reports, which
// the kept process copies take over.
#include "comm/link/engine_messages.h"
#include "comm/link/hnp_com_link.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0020_messages.h"
#include "netmsg/pid0021_messages.h"
#include "netmsg/pid0025_messages.h"
#include "netmsg/service_messages.h"

#include <exception>
#include <mutex>

namespace comm {

namespace em = engine_messages;
namespace sc = engine_messages::step;
using foundation::E_FAIL;
using namespace netmsg;
using Status = THNPConnectStatus;
using progress::TComMsgStatus;

namespace {

// The high bit is set, so as an HRESULT this is negative: a cancelled batch also passes every
// `ResultCode < 0` test. Code that treats cancelling apart from failing has to compare with this
// value first.
constexpr HRESULT kBatchCancelled = static_cast<HRESULT>(0x81000020);

// False for 7 to 14 and 17 to 19; 15 and 16 lie between the two ranges and do have progress. The
// notice handlers below use it as their gate, so a type added here stops both its progress reports
// and its postponing of the heartbeat.
bool DispatchHasProgress(uint32_t DataType) {
  return !((DataType >= 7 && DataType <= 14) || (DataType >= 17 && DataType <= 19));
}

bool IsEventReport(const TNXCustomMessage& m) {
  return m.Is<TNXPID0003_Message>() || m.Is<TNXPID0004_LiveEventsMessage>() ||
         m.Is<TNXPID0020_Message_BufferedEvents>() || m.Is<TNXPID0021_Message_LiveEvents>() ||
         m.Is<TNXPID0004_BufferedEventsMessage>() || m.Is<TNXPID0004_ReadModuleBufferedEventMessage>();
}

// A buffered-event request, or a batch that holds one.
bool IsBufferedEventRequest(const TNXCustomMessage& m) {
  if (m.Is<TNXPID0003_BufferEventMessage>() || m.Is<TNXPID0020_Message_RequestBuffered>()) return true;
  const auto* batch = dynamic_cast<const TNXCustomBatchMessage*>(&m);
  if (!batch) return false;
  // Requests and replies are both searched, because a batch may carry the request in either list.
  // The search goes one level deep: a batch inside a batch is not opened.
  for (const TNXCustomMessageList* list : {&batch->OutMsgList, &batch->InMsgList}) {
    for (int i = 0; i < list->Count(); ++i) {
      const TNXCustomMessage* inner = list->GetItems(i);
      if (inner && (inner->Is<TNXPID0003_BufferEventMessage>() || inner->Is<TNXPID0020_Message_RequestBuffered>()))
        return true;
    }
  }
  return false;
}

// Reads the four bytes after the entry's first one, lowest byte first: 34 12 00 00 at offsets 1 to
// 4 gives 0x1234. There is no bounds check, so the caller must make sure that at + 4 lies within
// the vector.
uint32_t TaskEntryNumber(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at + 1]) | (static_cast<uint32_t>(bytes[at + 2]) << 8) |
         (static_cast<uint32_t>(bytes[at + 3]) << 16) | (static_cast<uint32_t>(bytes[at + 4]) << 24);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Progress notices: a job's activity postpones the heartbeat; the heartbeat's own notices
// (data type 7, without progress) do not.

namespace {

// The job data type of a message held in the job list (own or inner; an own message's Tag
// when it has one), in one pass over the jobs; false when none holds it.
bool JobDataTypeOf(const TComJobList& List, uint32_t MsgNumber, uint32_t& DataType) {
  for (int j = 0; j < List.Count(); ++j) {
    const TComJob* job = List.GetItems(j);
    if (!job) continue;
    TNXCustomMessage* msg = nullptr;
    int index = 0, count = 0;
    const TComJobItem* item = job->GetMsgFromNumber(msg, MsgNumber, index, count);
    if (!item) continue;
    // The pointer comparison tells the item's own message from one inside its batch. A non-zero
    // Tag on the own message overrides the item's data type; an inner message takes the type of
    // the item that holds it.
    DataType = msg == item->Msg.get() && msg->Tag != 0 ? static_cast<uint32_t>(msg->Tag) : item->DataType;
    return true;
  }
  return false;
}

}  // namespace

// Books the start on the job, but reports it to the owner just for batches; the start of a single
// message changes the stored progress and nothing else.
void THNPComLink::ProcessStarted(uint32_t MsgNumber) {
  std::lock_guard guard(CS);
  uint32_t dataType = 0;
  // Leaving here comes before the Lap call on purpose: a notice for an unknown message, or for a
  // type without progress, must not count as activity and push the heartbeat back.
  if (!JobDataTypeOf(JobList, MsgNumber, dataType) || !DispatchHasProgress(dataType)) return;
  FReadyToSendHeartBeatMSg.Lap();
  bool isBatch = false, flush = false;
  TComJob* job = JobList.UpdateProgress(MsgNumber, TComMsgStatus::rmsStarted, isBatch, flush, nullptr, -1);
  if (isBatch) ReportProgress(job);
}

void THNPComLink::ProcessProgressNotice(uint32_t MsgNumber) {
  std::lock_guard guard(CS);
  uint32_t dataType = 0;
  if (!JobDataTypeOf(JobList, MsgNumber, dataType) || !DispatchHasProgress(dataType)) return;
  FReadyToSendHeartBeatMSg.Lap();
  bool isBatch = false, flush = false;
  // Unlike a start, progress is reported for single messages too, whenever the list finds a job
  // for the number.
  if (TComJob* job = JobList.UpdateProgress(MsgNumber, TComMsgStatus::rmsProgress, isBatch, flush, nullptr, -1))
    ReportProgress(job);
}

// Reports the failure first and cancels afterwards, so the owner hears about the message that
// failed before its batch is cancelled.
void THNPComLink::ProcessFailed(uint32_t MsgNumber) {
  std::lock_guard guard(CS);
  uint32_t dataType = 0;
  if (!JobDataTypeOf(JobList, MsgNumber, dataType) || !DispatchHasProgress(dataType)) return;
  FReadyToSendHeartBeatMSg.Lap();
  bool isBatch = false, flush = false;
  TComJob* job = JobList.UpdateProgress(MsgNumber, TComMsgStatus::rmsFailed, isBatch, flush, nullptr, -1);
  ReportProgress(job);
  platform::Guid batch{};
  // UpdateProgress sets flush when the rest of the batch should go as well. A negative result from
  // GetBatchGuid means there is no batch to cancel, and the empty Guid is then not used.
  if (flush && JobList.GetBatchGuid(MsgNumber, batch) >= 0) {
    CancelByGUID(batch);
    if (job && job->Progress.CurrentNotificationNeeded) InternalSetEvent(InputBufferReadyEvent);
  }
}

// Counts one more attempt and turns the last permitted one into a failure. Returns true once the
// message has failed for good, otherwise whether the retry was reported. It takes no lock itself,
// unlike the three notices above, so the caller has to hold CS.
bool THNPComLink::ProcessJobRetried(uint32_t MsgNumber) {
  uint32_t dataType = 0;
  if (!JobDataTypeOf(JobList, MsgNumber, dataType) || !DispatchHasProgress(dataType)) return false;
  FReadyToSendHeartBeatMSg.Lap();
  TNXCustomMessage* msg = nullptr;
  uint32_t ignored = 0;
  // The number may belong to a job item or to a message inside a batch, so the second lookup runs
  // when the first finds no item. The retry count is kept on whichever message is found.
  if (!JobList.GetItemFromMsgNumber(MsgNumber, msg, ignored)) JobList.GetSubItemFromMsgNumber(MsgNumber, msg);
  if (!msg) return false;
  ++msg->RetryCount;
  // With RetryCountMax at 3, the first and second notices are booked as retries and the third as a
  // failure.
  const bool failed = msg->RetryCount == msg->RetryCountMax;
  bool isBatch = false, flush = false;
  TComJob* job = nullptr;
  if (failed) {
    // A final failure is booked on the whole batch when the message sits in one; a negative number
    // means it stands alone and is booked under its own number.
    const int64_t batchNumber = JobList.GetBatchNumberFromMsgNumber(MsgNumber);
    job = JobList.UpdateProgress(batchNumber >= 0 ? static_cast<uint32_t>(batchNumber) : MsgNumber,
                                 TComMsgStatus::rmsFailed, isBatch, flush, nullptr, -1);
  } else {
    job = JobList.UpdateProgress(MsgNumber, TComMsgStatus::rmsRetry, isBatch, flush, nullptr, -1);
  }
  const bool reported = ReportProgress(job);
  if (failed) {
    platform::Guid batch{};
    if (reported && flush && JobList.GetBatchGuid(MsgNumber, batch) >= 0) CancelByGUID(batch);
    return true;
  }
  return reported;
}

// ---------------------------------------------------------------------------------------
// Completed replies

void THNPComLink::ProcessCompleted(uint32_t MsgNumber) {
  // The reply is taken out of the library before the lock is acquired. From here the unique_ptr
  // owns it, and it is freed on return unless a handler has moved it on.
  std::unique_ptr<TNXCustomMessage> reply = Take(true, MsgNumber);
  if (!reply) return;
  std::lock_guard guard(CS);
  // The next batch is pushed before this answer is worked through, so the link does not sit idle
  // while the reply is parsed and announced. The job number is remembered because the step must
  // not be woken a second time for it.
  const uint32_t pushedJob = PushNextBatchFirst(*reply);
  const bool wake = DispatchCompleted(reply);
  if (pushedJob != 0) {
    // The step ran already: only its taken notice is left, after the answer's own notices.
    if (TComJob* job = InJobList.First(); job && job->JobID == pushedJob) JobCopyOf(*job, true);
  } else if (wake) {
    // Reached just when nothing was pushed early: the event lets the input step look for the next
    // item itself.
    InternalSetEvent(InputBufferReadyEvent);
  }
}

// Runs the input step early for the next batch and returns the JobID it pushed for, or 0 when it
// pushed nothing and the normal wake-up has to do the work. Each test that fails leaves the input
// list as it was.
uint32_t THNPComLink::PushNextBatchFirst(const TNXCustomMessage& Reply) {
  // Only where the dispatch surely ends in the default case of a batch that wakes the step.
  if (!Reply.Is<TNXBatchMessage>() || Reply.ResultCode == kBatchCancelled || IsBufferedEventRequest(Reply)) return 0;
  TNXCustomMessage* msg = nullptr;
  uint32_t dataType = 0;
  const TComJobItem* answered = JobList.GetItemFromMsgNumber(Reply.MsgNumber, msg, dataType);
  // Data type 1 falls into the default case of DispatchBatch, which neither removes the item nor
  // starts a follow-up, and NotificationNeeded is what makes that dispatch ask for a wake-up. Any
  // other type could change the lists in between.
  if (!answered || !answered->Msg || !IsBatchMessage(answered->Msg.get()) || answered->DataType != 1 ||
      !answered->NotificationNeeded) {
    return 0;
  }
  // The input step's own conditions, for a next item of the same kind in the first job.
  if (InJobList.ClearJobFlag || InJobList.Count() == 0 ||
      FConnectionStatus.ContainsAny({Status::cs_Disconnected, Status::cs_Disconnecting})) {
    return 0;
  }
  TComJob* job = InJobList.First();
  TComJob* copy = nullptr;
  if (!job || !job->Ready || !JobList.GetItemFromJobID(job->JobID, copy)) return 0;
  // A job that needs the token waits for the normal step unless the token is held or already being
  // acquired.
  if (job->DoAcquireToken() && !FConnectionStatus.ContainsAny({Status::cs_TokenAcquired, Status::cs_TokenAcquiring}))
    return 0;
  TComJobItem* first = job->First();
  if (!first || first->DataType != 1) return 0;
  // The push is recognised by the item count: if it differs after InputStepTokenRules, an item has
  // left or joined the job. If it is unchanged the step decided otherwise, and 0 is returned.
  const int before = job->Count();
  InputStepTokenRules(*job, *first);
  return job->Count() != before ? job->JobID : 0;
}

// Copies a reply into the message that waits for it in the job list and returns the item, which
// the list still owns. Returns null when no item has the number, when its message is not a T, or
// when the copy throws; copyAndPost then sends no notice.
template <class T>
TComJobItem* THNPComLink::CopyReply(const TNXCustomMessage& Reply) {
  TNXCustomMessage* msg = nullptr;
  uint32_t dataType = 0;
  TComJobItem* item = JobList.GetItemFromMsgNumber(Reply.MsgNumber, msg, dataType);
  if (!item || !item->Msg || dynamic_cast<T*>(item->Msg.get()) == nullptr) return nullptr;
  try {
    item->Msg->Assign(Reply);
  } catch (const std::exception& e) {
    Log(std::string("a reply could not be kept: ") + e.what());
    return nullptr;
  }
  return item;
}

// Sorts a reply by class; the first matching test wins, so their order is part of the behaviour.
// The result tells ProcessCompleted whether to wake the input step. Reply is passed as the owning
// pointer so that the sequence handlers can take it over.
bool THNPComLink::DispatchCompleted(std::unique_ptr<TNXCustomMessage>& Reply) {
  TNXCustomMessage& r = *Reply;
  const uint32_t n = r.MsgNumber;
  const auto number = static_cast<intptr_t>(n);
  // Posts the notice for a stored reply and returns the item's wish to be woken for. A null item
  // gives neither notice nor wake-up.
  auto copyAndPost = [&](TComJobItem* item, uint32_t msg) {
    if (!item) return false;
    NotifyOwner(msg, number);
    return item->NotificationNeeded;
  };

  if (r.Is<TNXPID0008_Message>()) {
    TNXCustomMessage* msg = nullptr;
    uint32_t dataType = 0;
    TComJobItem* item = JobList.GetItemFromMsgNumber(n, msg, dataType);
    if (!item || !item->Msg || !item->Msg->Is<TNXPID0008_Message>()) return false;
    // The check above accepts any class derived from the common base, so the exact class names are
    // compared before Assign. If they differ, or Assign throws, the item keeps its old content and
    // the owner is still notified.
    if (item->Msg->ClassName() == r.ClassName()) {
      try {
        item->Msg->Assign(r);
      } catch (const std::exception&) {
      }
    }
    if (auto* module = dynamic_cast<TNXPID0008_ModuleMessage*>(&r); module && module->SubCommand <= 1) {
      // Drops the first 8 characters and keeps up to 16 after them: a 24-character serial yields
      // its last 16, and one of 8 or fewer yields an empty string instead of an out-of-range error
      // from substr.
      const std::string serial = module->SerialNo.size() > 8 ? module->SerialNo.substr(8, 16) : std::string();
      if (monitoring::TModuleStatus* status = ModuleOf(serial)) {
        status->Programmed = false;
        status->ProgrammingChanged = false;
        NotifyOwner(em::kLinkModuleFlagsReset, status->BusAddress);
      }
    }
    NotifyOwner(em::kLinkPanelCommandStored, number);
    return item->NotificationNeeded;
  }
  if (r.Is<TNXPID0003_BufferEventMessage>()) {
    return copyAndPost(CopyReply<TNXPID0003_BufferEventMessage>(r), em::kLinkBufferedEventStored);
  }
  if (r.Is<TNXPID0020_Message_RequestBuffered>()) {
    return copyAndPost(CopyReply<TNXPID0020_Message_RequestBuffered>(r), em::kLinkBufferedEventStored);
  }
  if (r.Is<TNXQP903_WebPageConnectMessage>()) {
    HandleDisconnectionReply(Reply);  // a step of the disconnection moves it on
    return false;
  }
  // The late answer to a step of a connection sequence that was replaced or reset since:
  // it answers nothing that waits now.
  if (TakeRetiredStep(n)) return false;
  // Both sequences are asked before the general class tests, so a reply that one of them claims
  // goes no further. After a true result the reply may have been moved away, and r must not be
  // used.
  if (HandleConnectionReply(Reply)) return false;
  if (HandleDisconnectionReply(Reply)) return false;

  if (r.Is<TNXBatchMessage>()) return DispatchBatch(r);
  if (r.Is<TNXPID0007_ReadMessage>()) return copyAndPost(CopyReply<TNXPID0007_ReadMessage>(r), em::kLinkPID0007ReadStored);
  if (r.Is<TNXPID0007_WriteMessage>()) {
    return copyAndPost(CopyReply<TNXPID0007_WriteMessage>(r), em::kLinkPID0007WriteStored);
  }
  if (r.Is<TNXDebugSocketMessage>()) return copyAndPost(CopyReply<TNXDebugSocketMessage>(r), em::kLinkDebugSocketStored);
  if (r.Is<TNXDebugChannelMessage>()) {
    TNXCustomMessage* msg = nullptr;
    uint32_t dataType = 0;
    // Nothing is copied here and the item's class is not checked; finding the number in the job
    // list is enough for the notice.
    return copyAndPost(JobList.GetItemFromMsgNumber(n, msg, dataType), em::kLinkDebugChannelArrived);
  }
  if (r.Is<TNXCancelMsgMessage>()) return false;
  if (r.Is<TNXPID000A_AcquireMessage>()) {
    HandleAcquireReply(r);
    return false;
  }
  if (r.Is<TNXPID000A_ReleaseMessage>()) {
    HandleReleaseReply(r);
    return false;
  }
  if (r.Is<TNXPID000D_BeginMessage>()) {
    HandleBeginReply(r);
    return false;
  }
  if (r.Is<TNXPID000D_EndMessage>()) {
    HandleEndReply(r);
    return false;
  }
  if (r.Is<TNXPID0009_ReadMessage>()) return copyAndPost(CopyReply<TNXPID0009_ReadMessage>(r), em::kLinkPID0009ReadStored);
  if (r.Is<TNXPID000C_RegisterMessage>()) {
    return copyAndPost(CopyReply<TNXPID000C_RegisterMessage>(r), em::kLinkRegisterStored);
  }
  if (r.Is<TNXPID000C_UnRegisterMessage>()) {
    return copyAndPost(CopyReply<TNXPID000C_UnRegisterMessage>(r), em::kLinkUnregisterStored);
  }
  if (r.Is<TNXPID000D_GetListMessage>()) {
    TNXCustomMessage* msg = nullptr;
    uint32_t dataType = 0;
    TComJobItem* item = JobList.GetItemFromMsgNumber(n, msg, dataType);
    if (!item || !item->Msg || !item->Msg->Is<TNXPID000D_GetListMessage>()) return false;
    // Read before RemoveMsg, because the item pointer must not be used once the message has left
    // the list.
    const bool notify = item->NotificationNeeded;
    JobList.RemoveMsg(n);
    ParseInto(r, 2);
    // The flags change before the step and the notice, so whoever reacts to either already sees
    // the modules as loaded.
    FConnectionStatus.Exclude(Status::cs_LoadingModules);
    FConnectionStatus.Include(Status::cs_ModulesLoaded);
    Step(sc::kModulesListed);
    NotifyOwner(em::kLinkModulesLoaded, 0);
    return notify;
  }
  if (r.Is<TNXPID000D_DeleteMessage>()) {
    return copyAndPost(CopyReply<TNXPID000D_DeleteMessage>(r), em::kLinkModuleDeleteStored);
  }
  if (r.Is<TNXPID0004_RequestToStartFirmwareUpgradeMessage>()) {
    // The wake-up answer of copyAndPost is dropped on purpose here and for the cancel below: these
    // replies are announced but do not start the next input step.
    copyAndPost(CopyReply<TNXPID0004_RequestToStartFirmwareUpgradeMessage>(r), em::kLinkFirmwareStartStored);
    return false;
  }
  if (r.Is<TNXPID0004_CancelFirmwareUpgradeMessage>()) {
    copyAndPost(CopyReply<TNXPID0004_CancelFirmwareUpgradeMessage>(r), em::kLinkFirmwareCancelStored);
    return false;
  }
  if (r.Is<TNXPID0004_SetPanelTimeMessage>() || r.Is<TNXPID0004_VENTRIMADoorControlMessage>()) {
    // The panel answers the clock with its own time: the item keeps it for the protocol.
    if (r.Is<TNXPID0004_SetPanelTimeMessage>()) CopyReply<TNXPID0004_SetPanelTimeMessage>(r);
    NotifyOwner(em::kLinkPanelCommandStored, number);
    return false;
  }
  return false;
}

// Stores a batch reply in its item, then acts by the item's data type. The result is the item's
// wish for a wake-up, except that unknown, mismatched and cancelled batches return false.
bool THNPComLink::DispatchBatch(TNXCustomMessage& Reply) {
  const uint32_t n = Reply.MsgNumber;
  const auto number = static_cast<intptr_t>(n);
  TNXCustomMessage* msg = nullptr;
  uint32_t itemType = 0;
  TComJobItem* item = JobList.GetItemFromMsgNumber(n, msg, itemType);
  // No item holds the number any more, so there is no data type to act on, but the owner still
  // learns that the job has ended.
  if (!item) {
    NotifyOwner(em::kLinkJobResult, number);
    return false;
  }
  if (!item->Msg || !IsBatchMessage(item->Msg.get())) return false;
  // A failed copy is logged and the dispatch goes on, since the parsing below works on Reply
  // itself and not on the stored copy.
  try {
    item->Msg->Assign(Reply);
  } catch (const std::exception& e) {
    Log(std::string("a batch reply could not be kept: ") + e.what());
  }
  // The item may go below: what is needed of it is taken now.
  const bool notify = item->NotificationNeeded;
  const uint32_t dataType = item->DataType;
  const std::string serial = item->SerialNo.empty() ? FCurrentModuleSerialNo : item->SerialNo;
  auto& batch = static_cast<TNXCustomBatchMessage&>(Reply);
  const bool failed = Reply.ResultCode < 0;

  // Must come before the switch, which would book the batch as done. Here each inner message is
  // settled by itself, and one result notice for the batch follows.
  if (Reply.ResultCode == kBatchCancelled) {
    for (TNXCustomMessageList* list : {&batch.OutMsgList, &batch.InMsgList}) {
      for (int i = 0; i < list->Count(); ++i) {
        TNXCustomMessage* inner = list->GetItems(i);
        if (!inner) continue;
        if (inner->Is<TNXPID0007_RegisteredModuleInfoMessage>()) {
          Step(sc::kModuleListFailed);
        } else if (inner->Is<TNXPID0007_ReadMessage>() && FConnectionStatus.Contains(Status::cs_LoadingBlockCounter)) {
          // The flag moves to loaded although the read was cancelled: it ends the waiting, and the
          // failure is carried by the step alone. The same holds for blockCounterLoaded below when
          // the batch has failed.
          FConnectionStatus.Exclude(Status::cs_LoadingBlockCounter);
          FConnectionStatus.Include(Status::cs_BlockCounterLoaded);
          Step(sc::kBlockCounterFailed);
        } else {
          bool isBatch = false, flush = false;
          ReportProgress(JobList.UpdateProgress(inner->MsgNumber, TComMsgStatus::rmsFailed, isBatch, flush, nullptr, -1));
        }
      }
    }
    NotifyOwner(em::kLinkJobResult, number);
    return false;
  }

  // The job's progress is brought up to date for every type that calls this; the gate holds back
  // just the report to the owner.
  auto done = [&] {
    bool isBatch = false, flush = false;
    TComJob* job = JobList.UpdateProgress(n, TComMsgStatus::rmsDone, isBatch, flush, nullptr, -1);
    if (DispatchHasProgress(dataType)) ReportProgress(job);
  };
  auto end = [&] { NotifyOwner(em::kLinkJobResult, number); };
  // Removes the batch from the job list and tells whether its job ended with it. The item pointer
  // must not be used afterwards, which is why the cases below work with the values copied above.
  auto removeEndsJob = [&] { return JobList.RemoveMsg(n) == kEndOfJob; };
  auto modulesLoaded = [&] {
    FConnectionStatus.Exclude(Status::cs_LoadingModules);
    FConnectionStatus.Include(Status::cs_ModulesLoaded);
  };
  auto blockCounterLoaded = [&] {
    FConnectionStatus.Exclude(Status::cs_LoadingBlockCounter);
    FConnectionStatus.Include(Status::cs_BlockCounterLoaded);
    Step(failed ? sc::kBlockCounterFailed : sc::kBlockCounterLoaded);
  };
  auto endModule = [&] {
    EndModuleProgramming(serial, !Reply.Is<TNXPID0012_ExecuteMessage>());
  };

  // Tested before the switch, so these batches skip the handling of their data type and do not
  // send the general job result notice.
  if (IsBufferedEventRequest(Reply)) {
    // The end of a batch of buffered-event requests is announced as the end of one request:
    // the protocol then fetches it by its number.
    done();
    NotifyOwner(em::kLinkBufferedEventStored, number);
    return notify;
  }

  switch (dataType) {
    case 2: {
      ParseInto(Reply, 2);
      done();
      // The answered batch leaves the list before the module list request is added, so the new
      // item does not queue behind one that is already finished.
      removeEndsJob();
      // The module list follows, as job 1.
      TNXPID000D_GetListMessage list;
      list.SerialNo = FPanelSerialNo;
      TNXMemoryStream stream;
      // The request is queued in serialized form. If it cannot be serialized, or AddMsg returns
      // null, no module list is requested by this case.
      if (MessageToStream(&list, &stream) == 0) {
        TComJob* job = &JobOf(JobList, 1);
        bool isBatch = false;
        if (TComJobItem* added = job->AddMsg(stream, nullptr, 2, false, isBatch, false)) PushJobItem(*added);
      }
      break;
    }
    case 3:
      done();
      // Order matters in this case: the block counter wait is closed and the result announced
      // before the connection sequence goes on to load modules.
      if (FConnectionStatus.Contains(Status::cs_LoadingBlockCounter)) blockCounterLoaded();
      end();
      if (FConnectionStatus.Contains(Status::cs_WaitingForModuleStatusList)) ContinueConnectionLoadModules(true);
      break;
    case 4:
      ParseInto(Reply, 4);
      removeEndsJob();
      NotifyOwner(Reply.Is<TNXPID0025_BatchMessage>() ? em::kLinkRefreshBatchParsed : em::kLinkStatusBatchParsed, 0);
      break;
    case 6:
      removeEndsJob();
      break;
    case 7:
      ParseInto(Reply, 4);
      end();
      break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 17: case 18: case 19: {
      // Indexed by the data type less 8: type 8 takes 0xA30D, type 17 takes entry 9, 0xA314. The
      // two zeros fill the places of 15 and 16, which go to the default case. Types 13 and 14 have
      // their numbers in swapped order, so the table cannot be replaced by an addition.
      static constexpr uint32_t kMessages[] = {0xA30D, 0xA30E, 0xA30F, 0xA310, 0xA311, 0xA313, 0xA312,
                                               0,      0,      0xA314, 0xA315, 0xA316};
      ParseInto(Reply, 4);
      const bool ended = removeEndsJob();
      // The notice carries 1 when this batch was the last of its job and 0 while others remain.
      NotifyOwner(kMessages[dataType - 8], ended ? 1 : 0);
      break;
    }
    case 21:
    case 35:
    case 24:
    case 25:
      done();
      end();
      endModule();
      // Type 25 is the one of the four that synchronises the module, and it does so after its
      // programming has been ended.
      if (dataType == 25) SyncModule(serial);
      break;
    case 32: {
      done();
      auto& replies = FConnectionSeq.Batch.OutMsgList;
      // The replies are kept for the connection sequence just when it holds none yet, so a later
      // answer does not mix with the first. They are cloned because the originals belong to Reply
      // and go with it.
      if (replies.Count() == 0) {
        for (int i = 0; i < batch.OutMsgList.Count(); ++i)
          if (TNXCustomMessage* inner = batch.OutMsgList.GetItems(i)) replies.Add(inner->Clone());
      }
      // One batch can hold the module list and the block counter, so the loop does not stop at the
      // first match. The result notice is sent for the block counter alone.
      for (int i = 0; i < batch.OutMsgList.Count(); ++i) {
        TNXCustomMessage* inner = batch.OutMsgList.GetItems(i);
        if (!inner) continue;
        if (inner->Is<TNXPID0007_RegisteredModuleInfoMessage>()) {
          ParseInto(*inner, 32);
          modulesLoaded();
          Step(failed ? sc::kModuleListFailed : sc::kModulesListed);
        } else if (inner->Is<TNXPID0007_ReadMessage>() && FConnectionStatus.Contains(Status::cs_LoadingBlockCounter)) {
          blockCounterLoaded();
          end();
        }
      }
      break;
    }
    case 38:
      ParseInto(Reply, 38);
      done();
      modulesLoaded();
      Step(failed ? sc::kModuleListFailed : sc::kModulesListed);
      end();
      break;
    case 288:
      end();
      FConnectionStatus.Exclude(Status::cs_LoadingModules);
      FConnectionStatus.Exclude(Status::cs_WaitingForModuleStatusList);
      // The sequence moves on just when the list could be parsed; the loading and waiting flags
      // are cleared either way.
      if (ParseInto(Reply, 288) >= 0) Step(sc::kModuleStatusListParsed);
      break;
    case 289:
    case 315:
      done();
      // If parsing fails, the modules are not marked as loaded and the sequence gets no step, but
      // the result notice below still ends the job for the owner.
      if (ParseInto(Reply, dataType) >= 0) {
        modulesLoaded();
        Step(sc::kModuleStatusListLoaded);
        NotifyOwner(em::kLinkModulesLoaded, 0);
      }
      end();
      break;
    case 290:
      end();
      break;
    case 291:
    case 321:
      ParseInto(Reply, dataType);
      end();
      break;
    case 316:
      if (ParseInto(Reply, 316) >= 0) Step(sc::kModuleListParsed1132);
      end();
      break;
    case 319:
      end();
      FConnectionStatus.Exclude(Status::cs_LoadingModules);
      FConnectionStatus.Exclude(Status::cs_WaitingForModuleStatusList);
      ParseInto(Reply, 319);
      break;
    default:  // 1, 15, 16, 20, 23, 37 and every other type
      done();
      end();
      break;
  }
  return notify;
}

// ---------------------------------------------------------------------------------------
// Messages arriving on their own

void THNPComLink::ProcessArrived(uint32_t MsgNumber) {
  std::unique_ptr<TNXCustomMessage> msg = Take(false, MsgNumber);
  if (!msg) return;
  std::lock_guard guard(CS);
  // Asked before the login check, because messages of the connection sequence arrive while the
  // link is not yet logged in.
  if (HandleConnectionArrival(msg)) return;
  // Not logged in: whatever else arrives is dropped.
  if (!FConnectionStatus.Contains(Status::cs_Login)) return;
  DispatchArrival(msg);
}

void THNPComLink::DispatchArrival(std::unique_ptr<TNXCustomMessage>& Msg) {
  TNXCustomMessage& m = *Msg;
  const bool connect = m.Is<TNXQP903_WebPageConnectMessage>();
  if (connect || m.Is<TNXQP903_WebPageDisconnectMessage>()) {
    // Kept by ticket: taking one never moves another.
    TNXMemoryStream stream;
    // Stays -1 when the message cannot be serialized. The notice goes out all the same, so its
    // receiver must expect a ticket with nothing behind it.
    intptr_t ticket = -1;
    if (MessageToStream(&m, &stream) == 0) {
      ticket = FNextReceivedTicket++;
      FReceivedMsgQueue[static_cast<uint32_t>(ticket)] = stream.Bytes();
      // Each notice adds one entry, so dropping one is enough to get back to the limit.
      if (FReceivedMsgQueue.size() > kReceivedMsgQueueLimit) {
        Log("a web-page notice nobody took was dropped (ticket " + std::to_string(FReceivedMsgQueue.begin()->first) +
            ")");
        FReceivedMsgQueue.erase(FReceivedMsgQueue.begin());
      }
    }
    NotifyOwner(connect ? em::kLinkWebPageConnect : em::kLinkWebPageDisconnect, ticket);
    return;
  }
  if (IsEventReport(m)) {
    // The queue owns the report from here on, so m must not be touched after the move.
    QueueEventReport(std::move(Msg));
    return;
  }
  if (m.Is<TNXPID000C_DumpMessage>()) return;
  if (auto* process = dynamic_cast<TNXBatchProcessProgress*>(&m)) {
    const auto tag = static_cast<uint32_t>(process->Tag);
    // The gate covers the progress updates alone; the report itself is kept and announced below
    // for every tag.
    if (DispatchHasProgress(tag)) {
      bool isBatch = false, flush = false;
      // Without a tag each inner message is looked up by its own number. With tags 23 and 26 the
      // updates go to the containing item's number, and the position i tells which part is done.
      if (tag == 0) {
        for (int i = 0; i < process->Items.Count(); ++i) {
          if (TNXCustomMessage* inner = process->Items.GetItems(i))
            ReportProgress(JobList.UpdateProgress(inner->MsgNumber, TComMsgStatus::rmsProgress, isBatch, flush, nullptr, -1));
        }
      } else if (tag == 23 || tag == 26) {
        for (int i = 0; i < process->Items.Count(); ++i) {
          TNXCustomMessage* inner = process->Items.GetItems(i);
          // Parts are counted up to the first missing or failed one: results 0, 0, -1, 0 give
          // progress for positions 0 and 1, and the last is not reported.
          if (!inner || inner->ResultCode < 0) break;
          TComJob* job =
              JobList.UpdateProgress(process->ItemMsgNumber, TComMsgStatus::rmsProgress, isBatch, flush, nullptr, i);
          ReportProgress(job);
          if (job && (job->JobDone || job->Progress.JobDone)) NotifyOwner(em::kLinkModuleJobDone, job->JobID);
        }
      }
    }
    // The report taken from the library is this link's own: it is kept as it is, not cloned.
    const auto copyNumber = static_cast<intptr_t>(m.MsgNumber);
    KeepProcessCopy(std::move(Msg));
    NotifyOwner(em::kLinkBatchProcessProgress, copyNumber);
    return;
  }
  if (auto* transfer = dynamic_cast<TNXBatchTransferProgress*>(&m)) {
    if (!DispatchHasProgress(static_cast<uint32_t>(transfer->Tag))) return;
    bool isBatch = false, flush = false;
    // Marks each number of the range as sent: start 10 and end 12 give 10, 11 and 12. The test for
    // 0 ends the loop when the counter wraps past the largest 32-bit value, and the cap of 100000
    // numbers keeps a broken range from holding the link's lock for long. A start of 0 marks
    // nothing.
    for (uint32_t number = transfer->MessageNumberStart;
         number != 0 && number <= transfer->MessageNumberEnd && number - transfer->MessageNumberStart < 100000; ++number) {
      ReportProgress(JobList.UpdateProgress(number, TComMsgStatus::rmsSent, isBatch, flush, nullptr, -1));
    }
    TComJob* job = nullptr;
    for (int j = 0; j < JobList.Count() && !job; ++j) {
      TComJob* candidate = JobList.GetItems(j);
      if (candidate && candidate->GetBatchMsgFromNumber(transfer->ItemMsgNumber)) job = candidate;
    }
    TNXCustomBatchMessage* batch = job ? job->GetBatchMsgFromNumber(transfer->ItemMsgNumber) : nullptr;
    // The transfer is complete when the reported range ends at the batch's last inner message. For
    // inner messages 11 to 20, a report of 11 to 15 stops here and one of 16 to 20 goes on.
    if (batch && batch->InMsgList.Count() > 0 && batch->InMsgList.Last() &&
        batch->InMsgList.Last()->MsgNumber == transfer->MessageNumberEnd) {
      // Cloned, unlike the process report above, because this batch still belongs to its job and
      // waits there for the answer.
      std::unique_ptr<TNXCustomMessage> copy = batch->Clone();
      const auto copyNumber = static_cast<intptr_t>(copy->MsgNumber);
      KeepProcessCopy(std::move(copy));
      NotifyOwner(em::kLinkBatchTransferFinished, copyNumber);
      // The token is given back as soon as the job's one remaining item has been sent, without
      // waiting for its reply.
      if (job->Count() == 1) ReleaseTokenNow();
    }
    return;
  }
  if (auto* progress = dynamic_cast<TNXCustomProgress*>(&m)) {
    bool isBatch = false, flush = false;
    // The progress message itself is handed to UpdateProgress, which the other notices call with
    // null; it stays owned by Msg and is freed by the caller.
    ReportProgress(
        JobList.UpdateProgress(progress->ItemMsgNumber, TComMsgStatus::rmsProgress, isBatch, flush, progress, -1));
    return;
  }
  if (auto* error = dynamic_cast<TNXNotifyErrorMessage*>(&m)) {
    NotifyOwner(em::kLinkLibraryError, error->ErrorCode);
    return;
  }
  if (auto* pending = dynamic_cast<TNXNotifyTasksPendingMessage*>(&m)) {
    const std::vector<uint8_t>& bytes = pending->TaskList.Bytes();
    // Only whole 8-byte entries: a cut tail names no task.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
      // An entry whose byte 5 is not 0 is left alone; the others are booked as failed and their
      // batch is cancelled. With 20 bytes, the entries at 0 and 8 are read and the last 4 bytes
      // are ignored.
      if (bytes[at + 5] != 0) continue;
      const uint32_t number = TaskEntryNumber(bytes, at);
      bool isBatch = false, flush = false;
      ReportProgress(JobList.UpdateProgress(number, TComMsgStatus::rmsFailed, isBatch, flush, nullptr, -1));
      platform::Guid batch{};
      if (JobList.GetBatchGuid(number, batch) >= 0) CancelByGUID(batch);
    }
    return;
  }
  if (m.Is<TNXPID0025_OutputStatusRefreshAllResults>() || m.Is<TNXPID0025_MacroStatusRefreshAllResults>()) {
    // Parsed with the same type 4 as the status batches in DispatchBatch, but without a notice to
    // the owner from here. A message of a class that matches none of these tests is dropped when
    // the caller's pointer goes.
    ParseInto(m, 4);
    return;
  }
}

}  // namespace comm
