// The job handling of a site's link: queuing jobs (WriteData), pushing them into the
// library (the input and pass-through steps), reading replies back (ReadData) and deleting
// them, job progress to the registered window or the owner, cancelling, the event reports
// queued for the live step, the status decoder's hooks and its snapshots.
//
// Everything that parses into the decoder or reads it runs under the link's lock, on
// whichever thread, so a snapshot never sees a list in the middle of a change.
#include "comm/link/engine_messages.h"
#include "comm/link/hnp_com_link.h"
#include "netmsg/message_lists.h"
#include "netmsg/service_messages.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace comm {

namespace em = engine_messages;
using foundation::E_FAIL;
using namespace netmsg;
using Status = THNPConnectStatus;
using progress::TComMsgDataType;
using progress::TComMsgStatus;

namespace {

// The data types whose input step pushes one item and waits for its answer: that answer
// wakes the step again for the job's next item.
bool WaitsForEachAnswer(uint32_t DataType) {
  return DataType == 1 || DataType == 21 || DataType == 24 || DataType == 25;
}

// A finished last message of these data types lets the input step go on.
bool WakesInputWhenRead(uint32_t DataType) {
  // 35 is in this list but not in the one above: its items are not queued with a notification, yet
  // reading the job's last reply still wakes the input step for the job behind it.
  return DataType == 1 || DataType == 21 || DataType == 24 || DataType == 25 || DataType == 35;
}

bool IsModemFamilyWithoutRetryNotice(uint16_t Family) {
  return Family == 42014 || Family == 42015 || Family == 42016 || Family == 42276 || Family == 42278;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Queuing and reading

HRESULT THNPComLink::WriteData(foundation::TStream& MS, uint32_t JobID, bool NotifyOnEndOfJob, uint32_t DataType,
                               bool LastMsg, foundation::TStream* TransferInfoStream, bool PassThrough,
                               bool UpdateJobItem) {
  // WriteData and Channel both refuse job 0 before taking the lock, so neither of them makes a job
  // with that number through JobOf.
  if (JobID == 0) return E_FAIL;
  std::lock_guard guard(CS);
  TComJobList& list = PassThrough ? InPassThroughJobList : InJobList;
  // JobOf finds or makes the job, so several calls with one JobID fill the same job in call order.
  // With PassThrough set, the same number names a separate job in the pass-through list.
  TComJob* job = &JobOf(list, JobID);
  job->NotifyOnEndOfJob = NotifyOnEndOfJob;
  bool isBatch = false;
  const bool notify = WaitsForEachAnswer(DataType);
  MS.SetPosition(0);
  if (!job->AddMsg(MS, TransferInfoStream, DataType, notify, isBatch, UpdateJobItem)) return E_FAIL;
  // The copy in JobList gets the item only when it already exists, that is, when the input step
  // took the job earlier. Otherwise the copy is made later from the whole job and holds this item
  // anyway. The stream is rewound because the first AddMsg has read it.
  if (!PassThrough && UpdateJobItem) {
    TComJob* copy = nullptr;
    if (JobList.GetItemFromJobID(JobID, copy)) {
      MS.SetPosition(0);
      copy->AddMsg(MS, TransferInfoStream, DataType, notify, isBatch, true);
    }
  }
  if (LastMsg) {
    // Ready is the gate of both push steps: they return while the first job is not ready. A job
    // built over several calls is therefore held until the call with LastMsg, or until EndOfJob.
    job->Ready = true;
    InternalSetEvent(PassThrough ? InputPassThroughBufferReadyEvent : InputBufferReadyEvent);
  }
  return 0;
}

// Looks only among the jobs still queued for input, so a job that was pushed out and removed
// already gives E_FAIL.
HRESULT THNPComLink::EndOfJob(uint32_t JobID) {
  std::lock_guard guard(CS);
  TComJob* job = nullptr;
  if (!InJobList.GetItemFromJobID(JobID, job)) return E_FAIL;
  // A write-all that waits for new macro ids may still be marked ready when its end comes
  // (the input step has not looked at it since the id request left): it must go all the same.
  TComJobItem* first = job->First();
  const bool waitingWrite =
      first && first->DataType == 35 && FConnectionStatus.Contains(Status::cs_WaitingForMacroUid);
  if (!job->Ready || waitingWrite) {
    // The status has to go before the step is woken: ProcessInputStep would otherwise meet the
    // type 35 item with the status still set and clear Ready again.
    FConnectionStatus.Exclude(Status::cs_WaitingForMacroUid);
    job->Ready = true;
    InternalSetEvent(InputBufferReadyEvent);
  }
  return 0;
}

HRESULT THNPComLink::ReadData(foundation::TStream& MS, foundation::TStream* ProgressMS, uint32_t msgNumber,
                              uint32_t& JobID, bool& EndOfJob, uint32_t& DataType, bool ProcessingDone) {
  std::lock_guard guard(CS);
  const HRESULT result = JobList.GetStreamFromMsgNumber(MS, msgNumber, JobID, DataType);
  // Asking for progress also marks the message as done. Progress is written to ProgressMS only
  // when UpdateProgress reports a batch; for other jobs that stream is left as the caller passed
  // it.
  if (result >= 0 && ProgressMS) {
    bool isBatch = false, flush = false;
    TComJob* job = JobList.UpdateProgress(msgNumber, TComMsgStatus::rmsDone, isBatch, flush, nullptr, -1);
    if (job && isBatch) {
      int step = 0;
      JobList.GetProgress(job->JobID, *ProgressMS, 0, step);
    }
  }
  // For type 7 the caller's EndOfJob is left untouched and the message is not queued for deletion,
  // whatever ProcessingDone says.
  if (DataType != 7) {
    EndOfJob = JobList.IsEndOfJob(msgNumber);
    if (EndOfJob && WakesInputWhenRead(DataType)) InternalSetEvent(InputBufferReadyEvent);
    if (ProcessingDone) {
      // The message is only queued here; ProcessDeleteStep removes it from JobList in a later
      // pass, so the end-of-job test above still finds the job complete with this message.
      FMsgToDeleteList.push_back(msgNumber);
      InternalSetEvent(DeleteBufferEvent);
    }
  }
  return result;
}

HRESULT THNPComLink::GetProgress(uint32_t JobID, foundation::TStream& MS, TWindowHandle WindowHandle) {
  std::lock_guard guard(CS);
  int step = 0;
  TComJob* job = nullptr;
  // Stays negative when neither list knows the job, which ends in E_FAIL below. JobList is asked
  // first because a job taken by the input step can be in both lists, and the progress is kept on
  // the copy.
  int found = -1;
  if (JobList.GetItemFromJobID(JobID, job)) {
    found = JobList.GetProgress(JobID, MS, WindowHandle, step);
  } else if (InJobList.GetItemFromJobID(JobID, job)) {
    found = InJobList.GetProgress(JobID, MS, WindowHandle, step);
  }
  if (found < 0) return E_FAIL;
  // The window becomes the target of PostWindow only after its job was found. A handle of 0 asks
  // for progress without changing the window registered before.
  if (WindowHandle != 0) FWindowHandle.store(WindowHandle);
  return 0;
}

HRESULT THNPComLink::EnableLogSocket(foundation::TStream& MS, uint32_t JobID) { return Channel(MS, JobID); }

HRESULT THNPComLink::Channel(foundation::TStream& MS, uint32_t JobID) {
  if (JobID == 0) return E_FAIL;
  std::lock_guard guard(CS);
  // The job is made directly in JobList and pushed on the calling thread, so this message does not
  // wait behind the jobs in InJobList and needs no Ready flag.
  TComJob* job = &JobOf(JobList, JobID);
  bool isBatch = false;
  MS.SetPosition(0);
  job->AddMsg(MS, nullptr, 0, false, isBatch, false);
  // AddMsg has read the stream, so it is rewound for the push to send it from the start.
  MS.SetPosition(0);
  return PushStream(MS);
}

// ---------------------------------------------------------------------------------------
// Pushing

HRESULT THNPComLink::PushJobItem(TComJobItem& Item) {
  if (!Item.Msg) return E_FAIL;
  return PushMessage(*Item.Msg);
}

// Pushes the job's first item and removes it only when the push succeeded; after a failure it
// stays first, so the order holds when a later pass tries again. The item pointer is dead after
// Remove.
HRESULT THNPComLink::PushFirstItem(TComJob& Job) {
  TComJobItem* item = Job.First();
  if (!item) return E_FAIL;
  // FCopyAfterPushOf names the job whose copy is still to be made. Any other job takes the plain
  // way, and so does an item without a message, which PushJobItem then refuses.
  if (FCopyAfterPushOf != &Job || !item->Msg) {
    const HRESULT result = PushJobItem(*item);
    if (result >= 0) Job.Remove(item);
    return result;
  }
  // The job's copy is made after this step's pushes: the pushed item's copy is rebuilt from
  // the very bytes the library took (what a deep copy streams it into), before it goes.
  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(item->Msg.get(), &stream) != 0) return E_FAIL;
  const HRESULT result = PushStream(stream);
  if (result < 0) return result;
  // Only the data type, serial number, notification flag and message are carried over. They are
  // read before Job.Remove destroys the item.
  auto kept = std::make_unique<TComJobItem>();
  kept->DataType = item->DataType;
  kept->SerialNo = item->SerialNo;
  kept->NotificationNeeded = item->NotificationNeeded;
  try {
    netmsg::StreamToMessage(kept->Msg, &stream);
  } catch (const foundation::Exception&) {
    kept->Msg.reset();  // the copy stays without a message, as a deep copy would
  }
  // CopyAfterPush collects these items and puts them at the front of the job's copy, so the copy
  // still knows the messages that have left the job.
  FPushedForCopy.push_back(std::move(kept));
  Job.Remove(item);
  return result;
}

// Each success shortens the job by one item, so the loop ends. The first failure stops it and
// leaves that item and those behind it in order. An empty job returns 0.
HRESULT THNPComLink::PushAllItems(TComJob& Job) {
  HRESULT result = 0;
  while (Job.Count() > 0) {
    result = PushFirstItem(Job);
    if (result < 0) break;
  }
  return result;
}

HRESULT THNPComLink::CancelByGUID(const platform::Guid& Target) {
  TNXCancelMsgMessage cancel;
  cancel.TargetGUID = Target;
  return PushMessage(cancel);
}

// Finds the job or adds an empty one. The list owns it and the reference points to the heap
// object, so it holds until the job is removed. No lock is taken here: the caller must hold CS.
TComJob& THNPComLink::JobOf(TComJobList& List, uint32_t JobID) {
  TComJob* job = nullptr;
  if (!List.GetItemFromJobID(JobID, job)) {
    auto made = std::make_unique<TComJob>();
    made->JobID = JobID;
    job = made.get();
    List.Add(std::move(made));
  }
  return *job;
}

// An existing copy is returned as it is, not brought up to date; the type 35 step does that itself
// with Assign. With Announce the window message is posted on each call, also when the copy was
// there before.
TComJob* THNPComLink::JobCopyOf(TComJob& Job, bool Announce) {
  TComJob* copy = nullptr;
  if (!JobList.GetItemFromJobID(Job.JobID, copy)) {
    auto made = std::make_unique<TComJob>();
    made->Assign(Job);
    copy = made.get();
    JobList.Add(std::move(made));
  }
  // Posted like the other window messages: nothing waits on a window under the lock.
  if (Announce) PostWindow(em::kWindowJobTaken, Job.JobID, 0);
  return copy;
}

// A job's first step makes the job's copy after its pushes (the token's request, the first
// record batch, or every item), not before: the copy of a whole programming job takes tens
// of milliseconds, and the panel's first frame need not wait for it. The library's notices
// about the pushed messages are taken on this thread after the step, when the copy is there.
bool THNPComLink::CopiesAfterPush(TComJob& Job) const {
  // With a copy already present this is not the job's first step, and the later steps go through
  // JobCopyOf.
  TComJob* copy = nullptr;
  if (JobList.GetItemFromJobID(Job.JobID, copy)) return false;
  // This test must stay the same as the token test in ProcessInputStep. That step then returns
  // right after the token request, so a job that starts with type 35 never reaches its switch
  // without a copy.
  if (Job.DoAcquireToken() && !FConnectionStatus.ContainsAny({Status::cs_TokenAcquired, Status::cs_TokenAcquiring}))
    return true;
  // Not the items whose step reads or fails the job before pushing (macro ids, modules).
  const TComJobItem* first = Job.First();
  if (!first) return false;
  switch (first->DataType) {
    case 21:
    case 24:
    case 25:
    case 35:
    case 37:
      return false;
    default:
      return true;
  }
}

void THNPComLink::CopyAfterPush(TComJob& Job) {
  // Cleared first, so that later pushes of this job no longer collect items for a copy.
  FCopyAfterPushOf = nullptr;
  std::vector<std::unique_ptr<TComJobItem>> pushed = std::move(FPushedForCopy);
  FPushedForCopy.clear();
  TComJob* copy = nullptr;
  if (!JobList.GetItemFromJobID(Job.JobID, copy)) {
    auto made = std::make_unique<TComJob>();
    // Job holds only what has not been pushed by now. Example: of A, B and C, A went out; Assign
    // gives B and C, the loop below takes both out, and adding A, then B and C restores the first
    // order.
    made->Assign(Job);
    if (!pushed.empty()) {
      // The pushed items first, in the order they went, then the items left.
      std::vector<std::unique_ptr<TComJobItem>> left;
      while (TComJobItem* item = made->First()) {
        // Extract hands over ownership without destroying the item, but as the base type, hence
        // the cast back before it is kept in the vector.
        std::unique_ptr<netmsg::TPersistent> taken = made->Extract(item);
        left.emplace_back(static_cast<TComJobItem*>(taken.release()));
      }
      for (auto& item : pushed) made->Add(std::move(item));
      for (auto& item : left) made->Add(std::move(item));
    }
    JobList.Add(std::move(made));
  }
  PostWindow(em::kWindowJobTaken, Job.JobID, 0);
}

void THNPComLink::PostWindow(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  const TWindowHandle window = FWindowHandle.load();
  if (window == 0) return;
  // Three tries with a pause of 100 ms between them, so at most 200 ms of waiting; after the third
  // failure the message is dropped. The handle was read once, so all tries go to the same window
  // even if another one registers meanwhile.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (PostWindowMessage(window, Msg, WParam, LParam)) return;
    if (attempt < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void THNPComLink::FinishJobIfEmpty(TComJob& Job) {
  // Does nothing while items are left, so it can be called after any push, also one that failed
  // half way.
  if (Job.Count() != 0) return;
  if (FConnectionStatus.Contains(Status::cs_TokenAcquired)) FinishTokenUse();
  // This destroys the job, so Job must not be used after it; the input step calls this method last
  // before it returns.
  InJobList.Remove(&Job);
  // The next job, when one waits, is looked at in the next pass.
  if (InJobList.Count() > 0) InternalSetEvent(InputBufferReadyEvent);
}

// ---------------------------------------------------------------------------------------
// The steps

void THNPComLink::ProcessInputStep() {
  std::lock_guard guard(CS);
  // CancelMessages sets the flag and this step empties the list. All queued jobs go, not just the
  // one whose number was cancelled.
  if (InJobList.ClearJobFlag) {
    InJobList.ClearJobFlag = false;
    InJobList.Clear();
    return;
  }
  if (InJobList.Count() == 0) return;
  // On a link that is down or going down the queued jobs are dropped, not kept for the next
  // connection. Their copies in JobList are not touched here.
  if (FConnectionStatus.ContainsAny({Status::cs_Disconnected, Status::cs_Disconnecting})) {
    InJobList.Clear();
    return;
  }
  TComJob* job = InJobList.First();
  // Only the first job is looked at, so one that is not ready holds back the jobs behind it.
  if (!job || !job->Ready) return;
  // Decided once before anything is pushed, because the pushes and the token request below change
  // what the decision is based on.
  const bool afterPush = CopiesAfterPush(*job);
  TComJob* copy = nullptr;
  if (afterPush) {
    // From here each way out must pass through CopyAfterPush, or the pointer would outlive this
    // step and the job would have no copy. The empty job and types 21, 24, 25, 35 and 37 need no
    // such call: for them afterPush is false once the token test is passed.
    FCopyAfterPushOf = job;
  } else {
    copy = JobCopyOf(*job, true);
  }
  if (job->DoAcquireToken() &&
      !FConnectionStatus.ContainsAny({Status::cs_TokenAcquired, Status::cs_TokenAcquiring})) {
    // No item goes out in this pass. Clearing the flag makes the next pass skip this block and go
    // on to the first item.
    AcquireToken();
    job->SetDoAcquireToken(false);
    if (afterPush) CopyAfterPush(*job);
    return;
  }
  TComJobItem* first = job->First();
  if (!first) {
    FinishJobIfEmpty(*job);
    return;
  }
  switch (first->DataType) {
    case 35:
      if (FConnectionStatus.Contains(Status::cs_WaitingForMacroUid)) {
        // Without Ready the step returns early on each wake. EndOfJob sets it again and takes the
        // waiting status away.
        job->Ready = false;  // it waits for EndOfJob
      } else {
        // JobCopyOf may have returned a copy made in an earlier pass, so it is brought up to date
        // here, before the push removes the item from the job.
        copy->Assign(*job);
        PushFirstItem(*job);
      }
      return;
    case 37:
      // Set with the request, so that a type 35 item reached afterwards is held back until the
      // status is gone.
      FConnectionStatus.Include(Status::cs_WaitingForMacroUid);
      PushFirstItem(*job);
      return;
    case 1:
    case 21:
    case 24:
    case 25:
      InputStepTokenRules(*job, *first);
      if (afterPush) CopyAfterPush(*job);
      return;
    default:
      // While file or module programming is under way nothing is pushed, and the job stays first
      // in the list with all its items.
      if (FConnectionStatus.ContainsAny({Status::cs_WaitingForFileBeginProgramming,
                                         Status::cs_WaitingForFileEndProgramming,
                                         Status::cs_ModuleProgrammingTokenAcquired, Status::cs_WritingToModule})) {
        // Nothing was pushed, so this makes a plain copy; the call is still needed to clear
        // FCopyAfterPushOf and to post the window message.
        if (afterPush) CopyAfterPush(*job);
        return;
      }
      // The flag can still be set here only when the token was already held or asked for by the
      // time this job came up. Such a job sends one item per pass; a job without the flag sends
      // all its items at once.
      if (job->DoAcquireToken()) {
        PushFirstItem(*job);
      } else {
        PushAllItems(*job);
      }
      // The copy must come before FinishJobIfEmpty, which destroys the job when its last item is
      // gone.
      if (afterPush) CopyAfterPush(*job);
      FinishJobIfEmpty(*job);
      return;
  }
}

void THNPComLink::ProcessPassThroughStep() {
  std::lock_guard guard(CS);
  // Same order of checks as in the input step, but on its own list and without token or
  // programming checks, so these jobs go out while an ordinary job waits.
  if (InPassThroughJobList.ClearJobFlag) {
    InPassThroughJobList.ClearJobFlag = false;
    InPassThroughJobList.Clear();
    return;
  }
  if (InPassThroughJobList.Count() == 0) return;
  if (FConnectionStatus.ContainsAny({Status::cs_Disconnected, Status::cs_Disconnecting})) {
    InPassThroughJobList.Clear();
    return;
  }
  TComJob* job = InPassThroughJobList.First();
  if (!job || !job->Ready) return;
  // The copy is made before the pushes, since those remove the items from the job. The window is
  // not told about pass-through jobs.
  JobCopyOf(*job, false);
  PushAllItems(*job);
  // An item whose push failed stays for a later pass.
  if (job->Count() == 0) InPassThroughJobList.Remove(job);
}

void THNPComLink::ProcessDeleteStep() {
  std::lock_guard guard(CS);
  if (FMsgToDeleteList.empty()) return;
  // One number is taken per pass, oldest first, so the lock is released between two deletions.
  const uint32_t number = FMsgToDeleteList.front();
  FMsgToDeleteList.erase(FMsgToDeleteList.begin());
  JobList.RemoveMsg(number);
  // A burst of finished replies is deleted at once, not one per timer wake.
  if (!FMsgToDeleteList.empty()) InternalSetEvent(DeleteBufferEvent);
}

void THNPComLink::ProcessLiveStep() {
  std::lock_guard guard(CS);
  // Called here too, so that the count of a past burst still reaches the log when no further
  // report is dropped.
  ReportDroppedEvents();
  if (EventList.Count() == 0) return;
  TComJobItem* item = EventList.First();
  // ParseInto turns a decoding exception into a logged failure, so a report that cannot be decoded
  // is still deleted below and does not block those behind it.
  if (item && item->Msg) ParseInto(*item->Msg, 0);
  EventList.Delete(0);
  // A burst of reports is parsed at once, not one per timer wake.
  if (EventList.Count() > 0) InternalSetEvent(LiveEvent);
}

void THNPComLink::QueueEventReport(std::unique_ptr<TNXCustomMessage> Msg) {
  // A full queue drops the new report and keeps the older ones, unlike KeepProcessCopy, which
  // drops the oldest. No lock is taken here although ProcessLiveStep reads the list under CS, so
  // the caller must hold it.
  if (EventList.Count() >= kEventListLimit) {
    // The panel keeps them: the buffered-event read brings them in later.
    ++FDroppedEvents;
    ReportDroppedEvents();
    return;
  }
  auto item = std::make_unique<TComJobItem>();
  item->Msg = std::move(Msg);
  EventList.Add(std::move(item));
  InternalSetEvent(LiveEvent);
}

void THNPComLink::ReportDroppedEvents() {
  // Drops are added up until the counter reaches 1000, then logged as one line. Example: 40 drops
  // in a short burst give one line with 40, not 40 lines.
  if (FDroppedEvents == 0 || FDroppedEventsCounter.Elapsed() < 1000) return;
  Log("event reports dropped while the queue was full: " + std::to_string(FDroppedEvents) +
      " (the panel keeps them for the buffered-event read)");
  FDroppedEvents = 0;
  FDroppedEventsCounter.Restart();
}

HRESULT THNPComLink::ParseInto(const TNXCustomMessage& Msg, uint32_t DataType) {
  monitoring::TMonitoring* m = Monitoring();
  // Without a decoder the result is 1, not an error: it passes the "result >= 0" tests used for
  // failures.
  if (!m) return 1;
  try {
    return m->Parse(&Msg, DataType);
  } catch (const std::exception& e) {
    Log(std::string("a reply could not be decoded: ") + e.what());
    return E_FAIL;
  }
}

// The oldest copies make room before the new one is added, so the list stays within its limit.
// GetProcessProgressItem returns E_FAIL for a copy that was pushed out.
void THNPComLink::KeepProcessCopy(std::unique_ptr<TNXCustomMessage> Copy) {
  while (InternalProcessList.Count() >= kInternalProcessListLimit) InternalProcessList.Delete(0);
  InternalProcessList.Add(std::move(Copy));
}

// ---------------------------------------------------------------------------------------
// Cancelling

HRESULT THNPComLink::CancelMessages(uint32_t JobID) {
  std::lock_guard guard(CS);
  // The queue is not emptied here; the flag leaves that to the input step, which is woken for it.
  // This happens even when no job matches JobID and the result is E_FAIL.
  InJobList.ClearJobFlag = true;
  InternalSetEvent(InputBufferReadyEvent);
  HRESULT result = E_FAIL;
  // The numbers are collected first and removed after the loop, because RemoveMsg changes JobList
  // while the loop still walks it by index.
  std::vector<uint32_t> cancelled;
  for (int j = 0; j < JobList.Count(); ++j) {
    TComJob* job = JobList.GetItems(j);
    if (!job || job->JobID != JobID) continue;
    // Only the first item of a matching job is cancelled. With several matching jobs the result is
    // that of the last cancel pushed.
    TComJobItem* item = job->First();
    if (!item || !item->Msg) continue;
    result = CancelByGUID(item->Msg->GUID());
    if (result >= 0) cancelled.push_back(item->Msg->MsgNumber);
  }
  for (uint32_t number : cancelled) JobList.RemoveMsg(number);
  if (FConnectionStatus.Contains(Status::cs_TokenAcquired)) FinishTokenUse();
  return result;
}

// ---------------------------------------------------------------------------------------
// Progress

bool THNPComLink::ReportProgress(TComJob* Job) {
  if (!Job) return false;
  const progress::TComProgress& p = Job->Progress;
  // Decides which counters count: those of the record type or those of the bus address. It picks
  // the item number, the steps and the packed window parameter below.
  const bool recordData = p.CurrentDataType == TComMsgDataType::rmdRecordType;
  const intptr_t itemNo = recordData ? p.CurrentRecordNo : p.CurrentItemNo;
  uint32_t msg = 0;
  intptr_t lParam = 0;
  bool started = false;
  // An error on the record type or the bus address goes before the state of the current message,
  // so a message reported as done or in progress still shows as an error.
  if (p.CurrentRecordTypeStatus == TComMsgStatus::rmsDoneWithError ||
      p.CurrentBusAddressStatus == TComMsgStatus::rmsDoneWithError) {
    msg = em::kWindowJobDoneWithError;
  } else {
    switch (p.CurrentMsgStatus) {
      case TComMsgStatus::rmsPending:
        // In automatic mode a pending job gives no message; 0 means "nothing to send" from here
        // on.
        msg = fAutomaticMode ? 0 : em::kWindowJobPending;
        break;
      case TComMsgStatus::rmsStarted:
        msg = em::kWindowJobStarted;
        started = true;
        break;
      case TComMsgStatus::rmsProgress:
      case TComMsgStatus::rmsSent: {
        const int32_t step = recordData ? p.CurrentRecordTypeStepNo : p.CurrentBusAddressStepNo;
        const int32_t total = recordData ? p.CurrentRecordTypeTotalStep : p.CurrentBusAddressTotalStep;
        // A total of 0 means there are no steps to count, so the job is reported as done; the test
        // also keeps the division below from dividing by zero.
        if (total <= 0) {
          msg = em::kWindowJobDone;
        } else {
          msg = em::kWindowJobProgress;
          // Whole percent, rounded down: step 3 of 8 gives 3 * 100 / 8 = 37.
          lParam = static_cast<intptr_t>(step) * 100 / total;
        }
        break;
      }
      case TComMsgStatus::rmsDone:
        msg = em::kWindowJobDone;
        break;
      case TComMsgStatus::rmsFailed:
        // The two failures differ in lParam: a failure that ends the job sends 0, one within a
        // running job sends the number of the item that failed.
        if (Job->JobDone || p.JobDone) {
          msg = em::kWindowJobFailedAndDone;
        } else {
          msg = em::kWindowJobFailed;
          lParam = itemNo;
        }
        break;
      case TComMsgStatus::rmsRetry:
        // For these panel families over a modem msg stays 0, so a retry is passed over in silence
        // but still counts as handled.
        if (!(FConnectionType == TConnectionType::ctModem && IsModemFamilyWithoutRetryNotice(FPanelFamily))) {
          msg = em::kWindowJobRetry;
          lParam = itemNo;
        }
        break;
      // Reached only when neither the record type nor the bus address carries the error; then
      // nothing is sent.
      case TComMsgStatus::rmsDoneWithError:
        break;
    }
  }
  if (fAutomaticMode) {
    // In automatic mode the owner is told instead of a window, and the start of a message is left
    // out as well.
    if (started || msg == 0) return true;
    NotifyOwner(msg, lParam);
    return true;
  }
  // The window kept with this job's progress, not the one PostWindow uses. Without one the result
  // is false, which tells the caller that nobody was notified.
  const TWindowHandle window = p.WindowHandle;
  if (window == 0) return false;
  if (msg == 0) return true;
  uintptr_t wParam = Job->JobID;
  if (fProgressWindowDataType != TProgressWindowDataType::pwdt_JobID) {
    const uint32_t id = recordData ? static_cast<uint32_t>(p.CurrentRecordType) : static_cast<uint32_t>(p.CurrentBusAddress);
    // The high word holds the number, the low word its kind: 2 for a record type, 1 for a bus
    // address. Example: bus address 5 gives 0x50001, record type 5 gives 0x50002. Numbers are cut
    // to 16 bits.
    wParam = (static_cast<uintptr_t>(id & 0xFFFF) << 16) | (recordData ? 2u : 1u);
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (PostWindowMessage(window, msg, wParam, lParam)) break;
    if (attempt < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// The decoder: hooks, events, snapshots

void THNPComLink::ConnectStatusHooks(monitoring::TMonitoring& M) {
  using monitoring::TMonitoring;
  // The hooks pass on a message code and one number; the status values they receive are dropped.
  // The lambda holds this link's pointer, so the decoder must not call its hooks after the link is
  // gone.
  auto post = [this](uint32_t msg, intptr_t value) { NotifyOwner(msg, value); };
  M.OnZoneStatusChanged = [post](TMonitoring&, uint32_t n, const panel::TZonesStatus&) { post(em::kLinkZoneStatus, n); };
  M.OnVirtualInputStatusChanged = [post](TMonitoring&, uint32_t n, panel::TVirtualInputsStatus) {
    post(em::kLinkVirtualInputStatus, n);
  };
  M.OnPGMStatusChanged = [post](TMonitoring&, int32_t i, panel::TPGMsStatus) { post(em::kLinkPGMStatus, i); };
  M.OnOutputStatusChanged = [post](TMonitoring&, int32_t i) { post(em::kLinkOutputStatus, i); };
  M.OnMacroStatusChanged = [post](TMonitoring&, int32_t i) { post(em::kLinkMacroStatus, i); };
  M.OnDoorStatusChanged = [post](TMonitoring&, uint32_t n, panel::TDoorsStatus) { post(em::kLinkDoorStatus, n); };
  M.OnAreaStatusChanged = [post](TMonitoring&, uint32_t n, const panel::TPartitionsStatus&) {
    post(em::kLinkAreaStatus, n);
  };
  M.OnAreaFireDelayChanged = [post](TMonitoring&, uint32_t n, panel::TDelayStatus, int32_t) {
    post(em::kLinkAreaFireDelay, n);
  };
  M.OnAreaExitDelayChanged = [post](TMonitoring&, uint32_t n, panel::TDelayStatus, int32_t) {
    post(em::kLinkAreaExitDelay, n);
  };
  M.OnAreaEntryDelayChanged = [post](TMonitoring&, uint32_t n, panel::TDelayStatus, int32_t) {
    post(em::kLinkAreaEntryDelay, n);
  };
  M.OnSupplyStatusChanged = [post](TMonitoring&, panel::TSupplyType t) {
    post(em::kLinkSupplyStatus, static_cast<intptr_t>(t));
  };
  // The module hooks stay silent while a module status list is parsed.
  auto moduleHook = [post](uint32_t msg) {
    // The code is captured by value, as the hook runs long after moduleHook has returned. The
    // parsing type is read at each call, so one hook serves both list and single reports.
    return [post, msg](TMonitoring& m, monitoring::TModuleStatus& module) {
      if (m.ParsingDataType != 2) post(msg, module.BusAddress);
    };
  };
  M.OnModuleStatusChanged = moduleHook(em::kLinkModuleStatus);
  M.OnModuleProgressChanged = moduleHook(em::kLinkModuleProgress);
  M.OnNewModuleDetected = moduleHook(em::kLinkNewModule);
  M.OnModuleDeleted = moduleHook(em::kLinkModuleDeleted);
  M.OnModuleListUploadFinished = [post](TMonitoring&, monitoring::TModuleStatusList&) {
    post(em::kLinkModuleListUploaded, 0);
  };
  M.OnNewLiveEvents = [post](TMonitoring&, uint32_t n, uint32_t) { post(em::kLinkNewLiveEvents, n); };
  M.OnNewBufferedEvents = [post](TMonitoring&, uint32_t n, uint32_t) { post(em::kLinkNewBufferedEvents, n); };
  M.OnNewNotifyEvent = [post](TMonitoring&, int32_t i) { post(em::kLinkNotifyEvent, i); };
  M.OnNotifyTokenReleasedEvent = [this, post](TMonitoring&, int32_t i, bool released) {
    post(em::kLinkNotifyEvent, i);
    // The event is announced first, then the link deals with the lost token.
    if (released) HandleTokenReleasedByPanel();
  };
  M.OnAUXStatusChanged = [post](TMonitoring&, int32_t i, panel::TAUXsStatus) { post(em::kLinkAUXStatus, i); };
  // The seven trouble hooks share one message code, and the value tells them apart: 1 group, 2
  // system, 3 dialer, 4 module, 5 bus, 6 GSM, 7 IP. Whoever receives the message relies on these
  // numbers.
  M.OnGlobalSystemTroublesGroupChanged = [post](TMonitoring&, const panel::TTroublesGroup&) {
    post(em::kLinkGlobalTroubles, 1);
  };
  M.OnGlobalSystemTroublesSystemChanged = [post](TMonitoring&, const panel::TTroublesSystem&) {
    post(em::kLinkGlobalTroubles, 2);
  };
  M.OnGlobalSystemTroublesDialerChanged = [post](TMonitoring&, const panel::TTroublesDialer&) {
    post(em::kLinkGlobalTroubles, 3);
  };
  M.OnGlobalSystemTroublesModuleChanged = [post](TMonitoring&, const panel::TTroublesModule&) {
    post(em::kLinkGlobalTroubles, 4);
  };
  M.OnGlobalSystemTroublesBusChanged = [post](TMonitoring&, const panel::TTroublesBus&) {
    post(em::kLinkGlobalTroubles, 5);
  };
  M.OnGlobalSystemTroublesGSMChanged = [post](TMonitoring&, const panel::TTroublesGSM&) {
    post(em::kLinkGlobalTroubles, 6);
  };
  M.OnGlobalSystemTroublesIPChanged = [post](TMonitoring&, const panel::TTroublesIP&) {
    post(em::kLinkGlobalTroubles, 7);
  };
  M.OnIncIgnoredEvents = [post](TMonitoring&, uint32_t n) { post(em::kLinkIgnoredEvents, n); };
  M.OnPanelProgressChanged = [post](TMonitoring&, monitoring::TPanelWriteProgressionStatus&) {
    post(em::kLinkPanelWriteProgress, 0);
  };
  M.OnSignalStrengthChanged = [post](TMonitoring&, int32_t ram, foundation::TStream&) {
    post(em::kLinkSignalStrength, ram);
  };
  M.OnOutputStatusExChanged = [post](TMonitoring&, int32_t i) { post(em::kLinkOutputStatusEx, i); };
  M.OnMonitoringPanelStatusChanged = [post](TMonitoring&, const panel::TPanelStatus&) {
    post(em::kLinkPanelStatus, 0);
  };
  M.OnPGMOptionsChanged = [post](TMonitoring&, int32_t i, panel::TPGMsOptions) { post(em::kLinkPGMOptions, i); };
  M.OnPGMTimeChanged = [post](TMonitoring&, int32_t i, int32_t) { post(em::kLinkPGMTime, i); };
  M.OnMonitoringPanelEventStatusChanged = [post](TMonitoring&, int64_t, int64_t) {
    post(em::kLinkPanelEventStatus, 0);
  };
  M.OnBufferedEventsUploadFinished = [post](TMonitoring&, uint32_t n) {
    post(em::kLinkBufferedEventStored, static_cast<intptr_t>(n));
  };
  M.OnDateTimeChanged = [post](TMonitoring&) { post(em::kLinkPanelDateTime, 0); };
  M.OnAreaDelayDisarmChanged = [post](TMonitoring&, uint32_t n, panel::TDelayStatus, int32_t, int32_t) {
    post(em::kLinkAreaDelayedDisarm, n);
  };
}

HRESULT THNPComLink::SetMonitoringLastEventID(const foundation::TIntegerList& LastEventID) {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  if (!m) return E_FAIL;
  // Only the positions both lists have are compared; extra entries on either side are ignored.
  const int n = std::min(m->LatestEventID.Count(), LastEventID.Count());
  for (int i = 0; i < n; ++i) {
    // An ID is only ever raised. Example: with 120 held, a given 100 changes nothing and a given
    // 150 replaces it, so an old saved value cannot bring back events already seen.
    if (LastEventID.GetItem(i) > m->LatestEventID.GetItem(i)) m->LatestEventID.SetItem(i, LastEventID.GetItem(i));
  }
  return 0;
}

HRESULT THNPComLink::GetLiveEvents(foundation::TStream& MS, uint32_t NumberOfEvents, uint32_t& TotalEvents) {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  return m ? m->GetEvents(MS, NumberOfEvents, TotalEvents) : E_FAIL;
}

HRESULT THNPComLink::GetBufferedEvents(foundation::TStream& MS, uint32_t& NumberOfEvents, uint32_t& TotalEvents) {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  return m ? m->GetBufferedEvents(MS, NumberOfEvents, TotalEvents) : E_FAIL;
}

HRESULT THNPComLink::GetNotifyEvent(foundation::TStream& MS, uint32_t UniqueId) {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  return m ? m->GetNotifyEvent(MS, UniqueId) : E_FAIL;
}

// The common frame of the snapshot methods: it holds the lock while write runs, so the saved state
// is of one moment. A decoder that is missing or an exception while saving gives E_FAIL, and after
// an exception the stream may hold part of the data.
template <class Write>
HRESULT THNPComLink::Snapshot(foundation::TStream& MS, Write&& write) {
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  if (!m) return E_FAIL;
  try {
    // Emptied first, so that a short snapshot leaves no tail of longer contents the caller had in
    // the stream.
    MS.SetSize(0);
    MS.SetPosition(0);
    const HRESULT result = write(*m);
    // Rewound so that the caller can read from the start without moving the position itself.
    MS.SetPosition(0);
    return result;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Makes one method per decoder member, each saving that member whole through Snapshot. A new list
// needs one more line below and its declaration in the class.
#define HRVS_LINK_SNAPSHOT(Name, Member)                                        \
  HRESULT THNPComLink::Name(foundation::TStream& MS) {                          \
    return Snapshot(MS, [&](monitoring::TMonitoring& m) -> HRESULT {            \
      m.Member.SaveToStream(MS);                                                \
      return 0;                                                                 \
    });                                                                         \
  }
HRVS_LINK_SNAPSHOT(GetModuleList, Modules)
HRVS_LINK_SNAPSHOT(GetPanelWriteProgressionStatus, PanelWriteProgressionStatus)
HRVS_LINK_SNAPSHOT(GetGlobalSystemStatusTrouble, GlobalSystemStatus)
HRVS_LINK_SNAPSHOT(GetGlobalSystemPanelStatusTrouble, PanelStatus)
HRVS_LINK_SNAPSHOT(GetAreaList, Areas)
HRVS_LINK_SNAPSHOT(GetZoneList, Zones)
HRVS_LINK_SNAPSHOT(GetOutputList, Outputs)
HRVS_LINK_SNAPSHOT(GetMacroList, Macros)
HRVS_LINK_SNAPSHOT(GetDoorList, Doors)
HRVS_LINK_SNAPSHOT(GetPGMList, PGMs)
HRVS_LINK_SNAPSHOT(GetAuxList, AUXs)
HRVS_LINK_SNAPSHOT(GetIPList, IPs)
HRVS_LINK_SNAPSHOT(GetVirtualInputList, VirtualInputs)
HRVS_LINK_SNAPSHOT(GetSupplyList, Supplies)
#undef HRVS_LINK_SNAPSHOT

HRESULT THNPComLink::GetModule(foundation::TStream& MS, int32_t BusAddress) {
  return Snapshot(MS, [&](monitoring::TMonitoring& m) -> HRESULT {
    monitoring::TModuleStatus* module = m.Modules.GetModule(BusAddress);
    // An unknown bus address gives E_FAIL with an empty stream, as Snapshot has cleared it by
    // then.
    if (!module) return E_FAIL;
    module->SaveToStream(MS);
    return 0;
  });
}

HRESULT THNPComLink::SetEventDiscardedList(foundation::TStream& MS) {
  // Loaded aside first: a list that does not load leaves the one in use whole.
  auto loaded = std::make_unique<TSEventDiscardedList>();
  // Loading needs nothing of the link, so it runs before the lock is taken and a slow stream does
  // not hold up the steps.
  try {
    loaded->LoadFromStream(MS);
  } catch (const std::exception& e) {
    Log(std::string("the event discard list could not be read: ") + e.what());
    return E_FAIL;
  }
  std::lock_guard guard(CS);
  monitoring::TMonitoring* m = Monitoring();
  if (!m) return E_FAIL;
  m->EventDiscardedList.Clear();
  // Entries move one by one from the front, which keeps their order. Extract gives up ownership,
  // so loaded does not destroy them at the end, and its shrinking count ends the loop.
  while (loaded->Count() > 0) {
    TSCustomEventType* first = loaded->First();
    m->EventDiscardedList.Add(loaded->Extract(first));
  }
  return 0;
}

HRESULT THNPComLink::GetItemFromReceivedMsgQueue(uint32_t Ticket, TNXMemoryStream* MS) {
  std::lock_guard guard(CS);
  auto entry = FReceivedMsgQueue.find(Ticket);
  // A null stream is refused before anything is taken, so the entry stays in the queue for another
  // call.
  if (!MS || entry == FReceivedMsgQueue.end()) return E_FAIL;
  MS->Clear();
  MS->WriteBuffer(entry->second.data(), static_cast<int64_t>(entry->second.size()));
  MS->SetPosition(0);
  // A ticket can be collected once; a second call with the same number gives E_FAIL.
  FReceivedMsgQueue.erase(entry);
  return 0;
}

HRESULT THNPComLink::GetProcessProgressItem(uint32_t msgNumber, std::unique_ptr<TNXCustomMessage>& Msg) {
  std::lock_guard guard(CS);
  TNXCustomMessage* kept = InternalProcessList.GetItemFromMsgNumber(msgNumber);
  if (!kept) return E_FAIL;
  // The caller gets its own copy, which stays valid when KeepProcessCopy or RemoveProgressItem
  // later drops the kept one.
  Msg = kept->Clone();
  return 0;
}

HRESULT THNPComLink::RemoveProgressItem(uint32_t msgNumber) {
  std::lock_guard guard(CS);
  return InternalProcessList.RemoveItemBaseOnMsgNumber(msgNumber);
}

}  // namespace comm
