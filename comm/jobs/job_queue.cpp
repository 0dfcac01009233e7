/*
 * Keeps outgoing messages in two levels: a job list owns jobs, and a job owns items that each hold
 * at most one message, which may be a batch with inner messages. Lookups walk jobs, then items,
 * then inner messages, and hand out raw pointers that the lists still own, so a pointer must not
 * be used once its entry is removed. Public list methods hold lock_ while they call other locking
 * methods of the same object, so the lock has to be re-entrant. The job list takes its own lock
 * before a job's, and that order must be kept. The separate process list holds bare messages
 * without jobs or an event.
 */
#include "comm/jobs/job_queue.h"

#include "comm/events/event_stream_io.h"
#include "foundation/errors.h"

#include <mutex>

namespace comm {

NX_DEFINE_CLASS(TComJobItem)
NX_DEFINE_CLASS(TComJob)
NX_DEFINE_CLASS(TComJobList)
NX_DEFINE_CLASS(TInternalProcessList)

namespace {

using Guard = std::lock_guard<platform::CriticalSection>;

// The own message number of an item; 0 when it has no message.
uint32_t OwnNumber(const TComJobItem* item) { return item && item->Msg ? item->Msg->MsgNumber : 0; }

// A non-null result proves that item->Msg is set, which is why code that found an item through its
// batch reads item->Msg without a check. The type test has to come before the static_cast, which
// checks nothing itself.
netmsg::TNXCustomBatchMessage* BatchOf(const TComJobItem* item) {
  if (!item || !item->Msg || !netmsg::IsBatchMessage(item->Msg.get())) return nullptr;
  return static_cast<netmsg::TNXCustomBatchMessage*>(item->Msg.get());
}

// The inner message still to send with that number, or nullptr.
netmsg::TNXCustomMessage* InnerMessage(const netmsg::TNXCustomBatchMessage* batch, uint32_t number) {
  // Accepting nullptr lets callers pass the result of BatchOf straight in, so items without a
  // batch simply never match.
  if (!batch) return nullptr;
  for (int k = 0; k < batch->InMsgList.Count(); ++k)
    if (netmsg::TNXCustomMessage* msg = batch->InMsgList.GetItems(k); msg && msg->MsgNumber == number) return msg;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TComJobItem

void TComJobItem::Assign(const netmsg::TPersistent& Source) {
  // An object of another type goes to the base class, since the cast below is only valid for a
  // TComJobItem.
  if (!Source.Is<TComJobItem>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TComJobItem&>(Source);
  if (&source == this) return;
  DataType = source.DataType;
  SerialNo = source.SerialNo;
  NotificationNeeded = source.NotificationNeeded;
  // The old message is dropped first, so every early return below leaves the copy without a
  // message instead of pairing the new DataType and SerialNo with a stale one.
  Msg.reset();
  if (!source.Msg) return;
  try {
    // The message is copied by writing it to a stream and reading it back, which gives the copy
    // its own object, inner messages included as far as the stream carries them.
    netmsg::TNXMemoryStream stream;
    if (netmsg::MessageToStream(source.Msg.get(), &stream) < 0) return;
    netmsg::StreamToMessage(Msg, &stream);
  } catch (const foundation::Exception&) {
    Msg.reset();  // the copy stays without a message
  }
}

// ---------------------------------------------------------------------------------------
// TComJob

TComJob::TComJob() = default;

// Uses the base Clear, so entries go under the lock but fEvent is left alone.
TComJob::~TComJob() {
  Guard guard(lock_);
  TPersistentObjectList::Clear();
}

// The flag is held twice, because Progress is streamed on its own and needs its own value. Change
// it through this setter to keep both in step.
void TComJob::SetDoAcquireToken(bool Value) {
  doAcquireToken_ = Value;
  Progress.DoAcquireToken = Value;
}

void TComJob::SetDoGetMacroUID(bool Value) {
  doGetMacroUID_ = Value;
  Progress.DoGetMacroUId = Value;
}

// Takes ownership of the item and sets fEvent under the same lock as the insertion, so a
// concurrent removal cannot reset the event between the two steps.
int TComJob::Add(std::unique_ptr<TComJobItem> Item) {
  Guard guard(lock_);
  const int index = TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Item)));
  fEvent.Set();
  return index;
}

// Returns the base list's index, where RemoveItemOfJob takes a negative value as failure. The
// event is reset only once no items are left: going from 2 to 1 leaves it as it is, going from 1
// to 0 resets it.
int TComJob::Remove(TComJobItem* Item) {
  Guard guard(lock_);
  const int index = TPersistentObjectList::Remove(Item);
  if (TPersistentObjectList::Count() == 0) fEvent.Reset();
  return index;
}

void TComJob::Delete(int Index) {
  Guard guard(lock_);
  TPersistentObjectList::Delete(Index);
  if (TPersistentObjectList::Count() == 0) fEvent.Reset();
}

void TComJob::Clear() {
  Guard guard(lock_);
  TPersistentObjectList::Clear();
  fEvent.Reset();
}

TComJobItem* TComJob::First() const { return GetItems(0); }

TComJobItem* TComJob::GetItems(int Index) const {
  Guard guard(lock_);
  return static_cast<TComJobItem*>(GetItem(Index));
}

int TComJob::Count() const {
  Guard guard(lock_);
  return TPersistentObjectList::Count();
}

// Matches only the item's own message, not the inner messages of a batch. Number 0 stands for "no
// message" and never matches, so a returned item has a non-null Msg.
TComJobItem* TComJob::GetJobItemFromNumber(uint32_t MsgNumber) const {
  Guard guard(lock_);
  for (int k = 0; k < TPersistentObjectList::Count(); ++k) {
    TComJobItem* item = static_cast<TComJobItem*>(GetItem(k));
    const uint32_t number = OwnNumber(item);
    if (number != 0 && number == MsgNumber) return item;
  }
  return nullptr;
}

// Finds an own or an inner message and returns the item that carries it. MsgIndex is the item's
// position in the job and MsgCount the number of items, not of inner messages. On a miss NXMsg is
// nullptr and the other two keep their old values.
TComJobItem* TComJob::GetMsgFromNumber(netmsg::TNXCustomMessage*& NXMsg, uint32_t MsgNumber, int& MsgIndex,
                                       int& MsgCount) const {
  Guard guard(lock_);
  NXMsg = nullptr;
  const int count = TPersistentObjectList::Count();
  // Remembers the place of each hit for the next call. An inner index of -1 means that the item's
  // own message matched, so the next call tries inner message 0 first.
  const auto found = [&](int k, int inner, TComJobItem* item, netmsg::TNXCustomMessage* msg) {
    lastItem_ = k;
    lastInner_ = inner;
    NXMsg = msg;
    MsgIndex = k;
    MsgCount = count;
    return item;
  };
  // A message number is given once on a link, so what is found next to the last place is
  // what the walk would find.
  if (MsgNumber != 0 && lastItem_ < count) {
    TComJobItem* item = static_cast<TComJobItem*>(GetItem(lastItem_));
    // The remembered place is only a hint. Removals may have shifted the items, so the bounds and
    // the number are checked again, and a wrong hint costs no more than the full walk below.
    if (netmsg::TNXCustomBatchMessage* batch = OwnNumber(item) != 0 ? BatchOf(item) : nullptr) {
      const int inner = batch->InMsgList.Count();
      // Tries the following message first, then the same one again. After a hit at inner index 4
      // it looks at 5 and then 4, so reading a batch in order avoids a walk from the start at each
      // step.
      for (int n : {lastInner_ + 1, lastInner_})
        if (n >= 0 && n < inner)
          if (netmsg::TNXCustomMessage* msg = batch->InMsgList.GetItems(n); msg && msg->MsgNumber == MsgNumber)
            return found(lastItem_, n, item, msg);
    }
  }
  for (int k = 0; k < count; ++k) {
    TComJobItem* item = static_cast<TComJobItem*>(GetItem(k));
    const uint32_t number = OwnNumber(item);
    if (number == 0) continue;
    if (number == MsgNumber) return found(k, -1, item, item->Msg.get());
    const netmsg::TNXCustomBatchMessage* batch = BatchOf(item);
    if (!batch) continue;
    for (int n = 0; n < batch->InMsgList.Count(); ++n)
      if (netmsg::TNXCustomMessage* msg = batch->InMsgList.GetItems(n); msg && msg->MsgNumber == MsgNumber)
        return found(k, n, item, msg);
  }
  return nullptr;
}

netmsg::TNXCustomBatchMessage* TComJob::GetBatchMsgFromNumber(uint32_t MsgNumber) const {
  Guard guard(lock_);
  for (int k = 0; k < TPersistentObjectList::Count(); ++k) {
    netmsg::TNXCustomBatchMessage* batch = BatchOf(static_cast<TComJobItem*>(GetItem(k)));
    if (batch && batch->MsgNumber == MsgNumber) return batch;
  }
  return nullptr;
}

// BatchMsg is written only on success, so the caller must test the result before using it.
bool TComJob::GetBatchMsgFromChildMsg(netmsg::TNXCustomBatchMessage*& BatchMsg, uint32_t ChildMsgNumber) const {
  Guard guard(lock_);
  for (int k = 0; k < TPersistentObjectList::Count(); ++k) {
    netmsg::TNXCustomBatchMessage* batch = BatchOf(static_cast<TComJobItem*>(GetItem(k)));
    if (InnerMessage(batch, ChildMsgNumber)) {
      BatchMsg = batch;
      return true;
    }
  }
  return false;
}

HRESULT TComJob::RemoveMsg(const netmsg::TNXCustomMessage* NXMsg) {
  return NXMsg ? RemoveMsg(NXMsg->MsgNumber) : foundation::E_FAIL;
}

// The lock spans search and removal, so the found item cannot be removed by another thread in
// between.
HRESULT TComJob::RemoveMsg(uint32_t MsgNumber) {
  Guard guard(lock_);
  TComJobItem* item = GetJobItemFromNumber(MsgNumber);
  if (!item) return foundation::E_FAIL;
  Remove(item);
  return foundation::S_OK;
}

// Replaces the content with copies of the source's items. The self test must come first, as Clear
// would otherwise empty the source too. Progress is copied through a stream, and null entries are
// skipped, so positions can differ from the source.
void TComJob::Assign(const TComJob& Source) {
  if (&Source == this) return;
  Guard guard(lock_);
  Clear();
  JobID = Source.JobID;
  NotifyOnEndOfJob = Source.NotifyOnEndOfJob;
  Ready = Source.Ready;
  SetDoAcquireToken(Source.DoAcquireToken());
  netmsg::TNXMemoryStream stream;
  Source.Progress.SaveToStream(stream);
  Progress.LoadFromStream(stream);
  for (int k = 0; k < Source.Count(); ++k) {
    const TComJobItem* item = Source.GetItems(k);
    if (!item) continue;
    auto copy = std::make_unique<TComJobItem>();
    copy->Assign(*item);
    Add(std::move(copy));
  }
}

// ---------------------------------------------------------------------------------------
// TComJobList

TComJobList::TComJobList() = default;

TComJobList::~TComJobList() {
  Guard guard(lock_);
  TPersistentObjectList::Clear();
}

int TComJobList::Add(std::unique_ptr<TComJob> Job) {
  Guard guard(lock_);
  const int index = TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Job)));
  fEvent.Set();
  return index;
}

int TComJobList::Remove(TComJob* Job) {
  Guard guard(lock_);
  const int index = TPersistentObjectList::Remove(Job);
  if (TPersistentObjectList::Count() == 0) fEvent.Reset();
  return index;
}

void TComJobList::Delete(int Index) {
  Guard guard(lock_);
  TPersistentObjectList::Delete(Index);
  if (TPersistentObjectList::Count() == 0) fEvent.Reset();
}

void TComJobList::Clear() {
  Guard guard(lock_);
  TPersistentObjectList::Clear();
  fEvent.Reset();
}

TComJob* TComJobList::First() const { return GetItems(0); }

TComJob* TComJobList::GetItems(int Index) const {
  Guard guard(lock_);
  return static_cast<TComJob*>(GetItem(Index));
}

int TComJobList::Count() const {
  Guard guard(lock_);
  return TPersistentObjectList::Count();
}

bool TComJobList::GetItemFromJobID(uint32_t JobID, TComJob*& Job) const {
  Guard guard(lock_);
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (job && job->JobID == JobID) {
      Job = job;
      return true;
    }
  }
  return false;
}

// Takes no lock for the whole walk, so callers must hold lock_ to keep the job and item valid
// after the return. Item may be nullptr when only the job matters.
TComJob* TComJobList::JobOfOwnMessage(uint32_t MsgNumber, TComJobItem** Item) const {
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job) continue;
    if (TComJobItem* item = job->GetJobItemFromNumber(MsgNumber)) {
      if (Item) *Item = item;
      return job;
    }
  }
  return nullptr;
}

// Counterpart of JobOfOwnMessage for numbers inside batches, with the same need for a held lock.
// Item receives the batch's item, not the inner message.
TComJob* TComJobList::JobOfInnerMessage(uint32_t MsgNumber, TComJobItem** Item) const {
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job) continue;
    for (int n = 0; n < job->Count(); ++n) {
      TComJobItem* item = job->GetItems(n);
      if (InnerMessage(BatchOf(item), MsgNumber)) {
        if (Item) *Item = item;
        return job;
      }
    }
  }
  return nullptr;
}

TComJobItem* TComJobList::GetItemFromMsgNumber(uint32_t MsgNumber, netmsg::TNXCustomMessage*& NXMsg,
                                               uint32_t& DataType) const {
  Guard guard(lock_);
  TComJobItem* item = nullptr;
  if (!JobOfOwnMessage(MsgNumber, &item)) return nullptr;
  NXMsg = item->Msg.get();
  // A non-zero Tag on the message wins over the item's type: with DataType 7, Tag 0 gives 7 and
  // Tag 12 gives 12.
  DataType = NXMsg->Tag != 0 ? static_cast<uint32_t>(NXMsg->Tag) : item->DataType;
  return item;
}

// Also finds inner messages, for which it gives the type of the surrounding batch item. Tag is not
// considered here, and 0 is returned for an unknown number.
uint32_t TComJobList::GetSubItemDataType(uint32_t aMsgNumber) const {
  Guard guard(lock_);
  netmsg::TNXCustomMessage* msg = nullptr;
  int index = 0, count = 0;
  for (int k = 0; k < Count(); ++k)
    if (TComJob* job = GetItems(k))
      if (TComJobItem* item = job->GetMsgFromNumber(msg, aMsgNumber, index, count)) return item->DataType;
  return 0;
}

bool TComJobList::GetSubItemFromMsgNumber(uint32_t MsgNumber, netmsg::TNXCustomMessage*& NXMsg) const {
  Guard guard(lock_);
  int index = 0, count = 0;
  for (int k = 0; k < Count(); ++k)
    if (TComJob* job = GetItems(k))
      if (job->GetMsgFromNumber(NXMsg, MsgNumber, index, count)) return true;
  NXMsg = nullptr;
  return false;
}

// The 64-bit result keeps -1 for "not in a batch" apart from every 32-bit message number,
// including 4294967295.
int64_t TComJobList::GetBatchNumberFromMsgNumber(uint32_t MsgNumber) const {
  Guard guard(lock_);
  TComJobItem* item = nullptr;
  if (!JobOfInnerMessage(MsgNumber, &item)) return -1;
  return item->Msg->MsgNumber;
}

// Writes just the matching message, so an inner message goes out without its batch, while DataType
// comes from the item around it. JobID stays 0 on failure.
HRESULT TComJobList::GetStreamFromMsgNumber(foundation::TStream& MS, uint32_t MsgNumber, uint32_t& JobID,
                                            uint32_t& DataType) const {
  Guard guard(lock_);
  JobID = 0;
  netmsg::TNXCustomMessage* msg = nullptr;
  int index = 0, count = 0;
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job) continue;
    TComJobItem* item = job->GetMsgFromNumber(msg, MsgNumber, index, count);
    if (!item) continue;
    if (netmsg::MessageToStream(msg, &MS) < 0) return foundation::E_FAIL;
    DataType = item->DataType;
    JobID = job->JobID;
    return foundation::S_OK;
  }
  return foundation::E_FAIL;
}

// Callers must hold lock_. The notify flag is read first because the job is gone after
// Remove(job). With two items, the first removal returns S_OK and the second drops the job and
// returns kEndOfJob if notification was asked for.
HRESULT TComJobList::RemoveItemOfJob(TComJob* job, TComJobItem* item) {
  const bool notify = job->NotifyOnEndOfJob;
  const HRESULT result = job->Remove(item) >= 0 ? foundation::S_OK : foundation::E_FAIL;
  if (job->Count() > 0) return result;
  Remove(job);
  return notify ? kEndOfJob : result;
}

HRESULT TComJobList::RemoveMsg(uint32_t MsgNumber) {
  Guard guard(lock_);
  TComJobItem* item = nullptr;
  TComJob* job = JobOfOwnMessage(MsgNumber, &item);
  if (!job) return foundation::E_FAIL;
  return RemoveItemOfJob(job, item);
}

// Meant to be asked before the message is removed: a count of 1 means that this message is the
// last one. An unknown number gives false.
bool TComJobList::IsEndOfJob(uint32_t MsgNumber) const {
  Guard guard(lock_);
  const TComJob* job = JobOfOwnMessage(MsgNumber, nullptr);
  return job && job->Count() <= 1;
}

HRESULT TComJobList::GetBatchGuid(uint32_t BatchItemMsgNumber, platform::Guid& TargetGUID) const {
  Guard guard(lock_);
  TComJobItem* item = nullptr;
  if (!JobOfInnerMessage(BatchItemMsgNumber, &item)) return foundation::E_FAIL;
  TargetGUID = item->Msg->GUID();
  return foundation::S_OK;
}

HRESULT TComJobList::RemoveBatch(uint32_t BatchItemMsgNumber, platform::Guid& TargetGUID) {
  Guard guard(lock_);
  TComJobItem* item = nullptr;
  TComJob* job = JobOfInnerMessage(BatchItemMsgNumber, &item);
  if (!job) return foundation::E_FAIL;
  // The GUID is copied before the removal, since item must not be touched afterwards.
  TargetGUID = item->Msg->GUID();
  return RemoveItemOfJob(job, item);
}

// Removes only the first match in job order, and returning at once means the shifted indexes are
// never used. The job stays in the list even if this was its last item.
HRESULT TComJobList::RemoveDataTypeMsg(uint32_t DataType) {
  Guard guard(lock_);
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job) continue;
    for (int n = 0; n < job->Count(); ++n) {
      TComJobItem* item = job->GetItems(n);
      if (item && item->DataType == DataType) {
        job->Delete(n);
        return foundation::S_OK;
      }
    }
  }
  return foundation::E_FAIL;
}

// Returns the job's position, or -1 if the ID is unknown. StepNo is 0 only for a job whose
// GlobalStepNo is 0; otherwise it is -1, so the return value has to tell a missing job from a
// running one.
int TComJobList::GetProgress(uint32_t JobID, foundation::TStream& MS, uint64_t WindowHandle, int& StepNo) {
  Guard guard(lock_);
  StepNo = -1;
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job || job->JobID != JobID) continue;
    // A zero handle keeps the stored one. The change comes before SaveToStream so that the saved
    // state is taken after it.
    if (WindowHandle != 0) job->Progress.WindowHandle = WindowHandle;
    if (job->Progress.GlobalStepNo == 0) StepNo = 0;
    job->Progress.SaveToStream(MS);
    return k;
  }
  return -1;
}

int TComJobList::SetProgressWindowHandle(uint32_t JobID, uint64_t WindowHandle) {
  Guard guard(lock_);
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job || job->JobID != JobID) continue;
    if (WindowHandle != 0) job->Progress.WindowHandle = WindowHandle;
    return k;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// TInternalProcessList

TInternalProcessList::~TInternalProcessList() {
  Guard guard(lock_);
  Clear();
}

int TInternalProcessList::Add(std::unique_ptr<netmsg::TNXCustomMessage> Msg) {
  Guard guard(lock_);
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Msg)));
}

void TInternalProcessList::Delete(int Index) {
  Guard guard(lock_);
  TPersistentObjectList::Delete(Index);
}

int TInternalProcessList::Remove(netmsg::TNXCustomMessage* Msg) {
  Guard guard(lock_);
  return TPersistentObjectList::Remove(Msg);
}

int TInternalProcessList::IndexOf(const netmsg::TNXCustomMessage* Msg) const {
  Guard guard(lock_);
  return TPersistentObjectList::IndexOf(Msg);
}

netmsg::TNXCustomMessage* TInternalProcessList::First() const { return GetItems(0); }

// Holds the lock over Count and GetItems, so the index still fits the list when it is used. For an
// empty list -1 is passed on.
netmsg::TNXCustomMessage* TInternalProcessList::Last() const {
  Guard guard(lock_);
  return GetItems(Count() - 1);
}

netmsg::TNXCustomMessage* TInternalProcessList::GetItems(int Index) const {
  Guard guard(lock_);
  return static_cast<netmsg::TNXCustomMessage*>(GetItem(Index));
}

void TInternalProcessList::SetItems(int Index, std::unique_ptr<netmsg::TNXCustomMessage> Msg) {
  Guard guard(lock_);
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(Msg)));
}

// Gives the first message with the number. Unlike the job lookup, it does not exclude 0, so an
// unnumbered message can match.
netmsg::TNXCustomMessage* TInternalProcessList::GetItemFromMsgNumber(uint32_t MsgNumber) const {
  Guard guard(lock_);
  for (int k = 0; k < Count(); ++k)
    if (netmsg::TNXCustomMessage* msg = GetItems(k); msg && msg->MsgNumber == MsgNumber) return msg;
  return nullptr;
}

// Search and removal share one lock, which keeps msg valid until Remove. If several messages have
// the number, only the first goes.
HRESULT TInternalProcessList::RemoveItemBaseOnMsgNumber(uint32_t MsgNumber) {
  Guard guard(lock_);
  netmsg::TNXCustomMessage* msg = GetItemFromMsgNumber(MsgNumber);
  if (!msg) return foundation::E_FAIL;
  Remove(msg);
  return foundation::S_OK;
}

}  // namespace comm
