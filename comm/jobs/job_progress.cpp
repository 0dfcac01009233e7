// Progress bookkeeping of the job queue: what a message added to a job will transfer, and
// how the state changes the network library reports move the job's progress record.
// Message kinds are told apart by class, a subclass counting as its base.
#include "comm/jobs/job_queue.h"

#include "halvion_network/hn_manager.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0025_messages.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace comm {

using namespace netmsg;
using progress::TComMsgDataType;
using progress::TComMsgOperation;
using progress::TComMsgStatus;
using progress::TComProgress;
using progress::TComRawData;
using progress::TComRawDataBatch;
using progress::TComRecordNo;
using progress::TComRecordType;

namespace {

// These five tests accept null and answer false for it; the tests further down dereference the
// message and need a real one.
bool IsRecordMsg(const TNXCustomMessage* m) { return m && m->Is<TNXPID0007_Message>(); }
bool IsRawMsg(const TNXCustomMessage* m) { return m && m->Is<TNXPID0009_Message>(); }
bool IsLegacyMsg(const TNXCustomMessage* m) { return m && m->Is<TNXPID0004_Message>(); }
bool IsModuleMsg(const TNXCustomMessage* m) { return m && m->Is<TNXPID000D_Message>(); }
bool IsMacroMsg(const TNXCustomMessage* m) { return m && m->Is<TNXPID0025_Message>(); }

bool IsRecordWrite(const TNXCustomMessage* m) {
  // A message that passes both class tests counts as a read.
  return m->Is<TNXPID0007_WriteMessage>() && !m->Is<TNXPID0007_ReadMessage>();
}
bool IsRawWrite(const TNXCustomMessage* m) {
  return m->Is<TNXPID0009_WriteMessage>() && !m->Is<TNXPID0009_ReadMessage>();
}
bool IsTokenModuleCommand(const TNXCustomMessage* m) {
  // The cast is reached only after the class test has passed. Sub-commands from 2 up do not ask
  // for the token.
  return m->Is<TNXPID0008_ModuleMessage>() && static_cast<const TNXPID0008_ModuleMessage*>(m)->SubCommand < 2;
}
bool IsModuleWrite(const TNXCustomMessage* m) {
  return m->Is<TNXPID000D_WritePhysicalMessage>() || m->Is<TNXPID000D_DeleteMessage>() ||
         m->Is<TNXPID000D_SyncModuleMessage>();
}

// Zero and positive result codes both count as success.
bool Failed(const TNXCustomMessage* m) { return m->ResultCode < 0; }
bool UsedAllRetries(const TNXCustomMessage* m) { return m->RetryCount == m->RetryCountMax; }

// The serial number of a module in a transfer-info stream (reloaded into the batch), or
// empty without a stream or entry.
std::string SerialFromTransferInfo(TComRawDataBatch& b, foundation::TStream* transferInfo, uint16_t busAddress) {
  if (!transferInfo) return {};
  b.TransferInfoList.LoadFromStream(*transferInfo);
  const progress::TComTransferInfo* entry = b.TransferInfoList.GetItemFromBusAddress(busAddress);
  // The entry belongs to the list just loaded, which the next call for this batch loads again, so
  // the caller gets its own string.
  return entry ? entry->SerialNo : std::string();
}

// The update of one progress record by one report; the rules of the bookkeeping.
class ProgressUpdate {
 public:
  // Holds references to the progress record and to the caller's two flags, so the rules answer the
  // caller by writing through them. The object is made for one report and must not outlive those
  // variables.
  ProgressUpdate(TComProgress& p, bool& isBatchMsg, bool& flushBatch)
      : p_(p), isBatchMsg_(isBatchMsg), flushBatch_(flushBatch) {}

  TComMsgStatus s = TComMsgStatus::rmsDone;  // the outcome of a batch's walk

  void Report(const TNXCustomMessage* m, TComMsgStatus status) {
    p_.CurrentMsgClassName = m->ClassName();
    p_.CurrentMSgResult = m->ResultCode;
    p_.CurrentMsgStatus = status;
    p_.CurrentMsgNumber = m->MsgNumber;
  }

  void StepJob() {
    // Once a batch is given up, GiveUp has already added its remaining steps, so no further one is
    // counted here; the clamp and the end test below still apply.
    if (!flushBatch_) ++p_.GlobalStepNo;
    if (p_.GlobalStepNo > p_.GlobalTotalStep) p_.GlobalStepNo = p_.GlobalTotalStep;
    if (p_.GlobalStepNo >= p_.GlobalTotalStep) p_.JobDone = true;
  }

  void FinishJob() {
    p_.GlobalStepNo = p_.GlobalTotalStep;
    p_.JobDone = true;
  }

  // A record message inside a batch.
  void RuleR(const TNXCustomMessage* m) {
    // A message number without an entry is passed over: it is not reported, and even a failed one
    // leaves the walk's outcome as it was.
    if (TComRecordNo* rn = p_.JobList.GetRecordNo(m->MsgNumber)) MarkInBatch(*rn, m, p_.CurrentRecordNo, rn->RecordNo);
  }

  // A raw item inside a batch.
  void RuleD(const TNXCustomMessage* m) {
    if (TComRawData* d = p_.RawDataBatchList.GetItemNo(m->MsgNumber)) MarkInBatch(*d, m, p_.CurrentItemNo, d->ItemNo);
  }

  // The entry of a message of a processed batch: done or failed (which fails the walk),
  // its result, the current entry, and the report.
  template <class Entry>
  void MarkInBatch(Entry& entry, const TNXCustomMessage* m, int32_t& current, int32_t id) {
    if (Failed(m)) {
      entry.Status = TComMsgStatus::rmsFailed;
      // Nothing in the walk sets this back, so one failed message among twenty good ones makes the
      // whole group end as done with error.
      s = TComMsgStatus::rmsDoneWithError;
    } else {
      entry.Status = TComMsgStatus::rmsDone;
    }
    entry.MsgResult = m->ResultCode;
    current = id;
    Report(m, entry.Status);
  }

  void FinishRecordType(TComRecordType& g) {
    g.Status = s;
    // Jumps to the end whatever was counted before, because a finished batch may not have reported
    // its messages one by one.
    g.StepNo = g.TotalStep;
    p_.CurrentDataType = TComMsgDataType::rmdRecordType;
    p_.CurrentRecordTypeStatus = g.Status;
    p_.CurrentMSgOperation = g.Operation;
    p_.CurrentRecordType = g.RecordType;
    p_.CurrentRecordTypeStepNo = g.StepNo;
    p_.CurrentRecordTypeTotalStep = g.TotalStep;
    // Compares addresses: the job ends with the group that stands last in its list. Of three
    // record types, finishing the second leaves JobDone alone and finishing the third sets it.
    if (p_.JobList.Last() == &g) FinishJob();
  }

  void FinishRawBatch(TComRawDataBatch& g) {
    g.Status = s;
    // Same ending as for a record type, with the module's bus address and serial number as the
    // current group.
    g.StepNo = g.TotalStep;
    p_.CurrentDataType = TComMsgDataType::rmdRawData;
    p_.CurrentBusAddressStatus = g.Status;
    p_.CurrentMSgOperation = g.Operation;
    p_.CurrentBusAddress = g.BusAddress;
    p_.CurrentSerialNo = g.SerialNo;
    p_.CurrentBusAddressStepNo = g.StepNo;
    p_.CurrentBusAddressTotalStep = g.TotalStep;
    if (p_.RawDataBatchList.Last() == &g) FinishJob();
  }

  // The walk over a batch's processed messages, then the end of one group.
  void DoneWalk(const TNXCustomBatchMessage& batch, bool countMacros) {
    // Clears the outcome of an earlier walk, since MarkInBatch can only make it worse.
    s = TComMsgStatus::rmsDone;
    // Optional instead of a plain number because 0 is a usable bus address: the macro messages
    // below are booked under it.
    std::optional<int32_t> recordType;
    std::optional<int32_t> busAddress;
    std::string serialNo;
    for (int k = 0; k < batch.OutMsgList.Count(); ++k) {
      // Reads the processed messages in OutMsgList, whose result codes decide between done and
      // failed; the batch's InMsgList is what AddMessageProgress registered.
      const TNXCustomMessage* m = batch.OutMsgList.GetItems(k);
      if (!m) continue;
      if (IsRecordMsg(m)) {
        RuleR(m);
        recordType = static_cast<const TNXPID0007_Message*>(m)->RecordType;
      } else if (IsRawMsg(m)) {
        RuleD(m);
        busAddress = static_cast<const TNXPID0009_Message*>(m)->BusAdd;
      } else if (IsLegacyMsg(m)) {
        RuleD(m);
        busAddress = static_cast<const TNXPID0004_Message*>(m)->BusAddress;
      } else if (countMacros && IsMacroMsg(m)) {
        RuleD(m);
        busAddress = 0;
      } else if (IsModuleMsg(m)) {
        RuleD(m);
        serialNo = static_cast<const TNXPID000D_Message*>(m)->SerialNo;
      }
    }
    // One group is finished per walk. A record type goes before a bus address and that before a
    // serial number; within a kind, the last message seen names the group.
    if (recordType)
      FinishRecordType(*p_.JobList.GetRecordType(*recordType));
    else if (busAddress)
      FinishRawBatch(*p_.RawDataBatchList.GetBusAddress(*busAddress));
    else if (!serialNo.empty())
      FinishRawBatch(*p_.RawDataBatchList.GetSerialNo(serialNo));
  }

  // A single record message.
  void RuleSR(const TNXCustomMessage* m, TComMsgStatus a) {
    // The cast relies on Single having checked the message's class.
    const auto* rm = static_cast<const TNXPID0007_Message*>(m);
    TComRecordType* rt = p_.JobList.GetRecordType(rm->RecordType);
    TComRecordNo* rn = p_.JobList.GetRecordNo(m->MsgNumber);
    p_.CurrentDataType = TComMsgDataType::rmdRecordType;
    const uint32_t max = p_.MaxPacketFailedPerBatch;
    if (rt && rn) {
      if (rt->PacketFailed >= max) return;  // the group was given up: not even reported
      rn->MsgResult = m->ResultCode;
      rn->Status = a;
      p_.CurrentMSgOperation = rn->Operation;
      p_.CurrentRecordType = rn->RecordType;
      p_.CurrentRecordNo = rn->RecordNo;
      if (a == TComMsgStatus::rmsStarted) {
        // Only the first start moves the type out of pending. The batch flag then tells the caller
        // that the group changed state, not just one record; later starts touch the record alone.
        if (rt->Status == TComMsgStatus::rmsPending) {
          rt->Status = TComMsgStatus::rmsStarted;
          p_.CurrentRecordTypeStatus = rt->Status;
          isBatchMsg_ = true;
        }
      } else if (a == TComMsgStatus::rmsFailed) {
        ++rt->StepNo;
        // Taken from the list at each report, as AddMsg can add records to the type between two
        // reports.
        rt->TotalStep = rt->RecordNoList.Count();
        p_.CurrentRecordTypeStepNo = rt->StepNo;
        p_.CurrentRecordTypeTotalStep = rt->TotalStep;
        if (rt->StepNo < rt->TotalStep) {
          if (TComRecordNo* entry = rt->RecordNoList.GetItems(rt->StepNo)) entry->Status = TComMsgStatus::rmsFailed;
          ++rt->PacketFailed;
          // Reaching either limit gives up the whole job, not just this record type: FinishJob
          // moves the global step to its end.
          if (rt->PacketFailed >= max || UsedAllRetries(m)) {
            rt->Status = TComMsgStatus::rmsDoneWithError;
            FinishJob();
          }
        }
      } else if (a == TComMsgStatus::rmsProgress || a == TComMsgStatus::rmsDone || a == TComMsgStatus::rmsSent) {
        ++rt->StepNo;
        rt->TotalStep = rt->RecordNoList.Count();
        p_.CurrentRecordTypeStepNo = rt->StepNo;
        p_.CurrentRecordTypeTotalStep = rt->TotalStep;
        // Counts failures in a row. With a maximum of 3 and retries left, two failures, a success
        // and another failure give 1, 2, 0 and 1, so the group goes on.
        rt->PacketFailed = 0;
        // Done speaks for one record here. The type receives its closing status in
        // FinishRecordType, when the batch is walked.
        if (a != TComMsgStatus::rmsDone) rt->Status = a;
        p_.CurrentRecordTypeStatus = rt->Status;
        StepJob();
      }
    }
    Report(m, a);
  }

  // The consecutive-failure count of a module's batch at position pos; true when it
  // reaches the maximum (the rest of the batch is then given up).
  bool CountFailure(TComRawDataBatch& b, int pos) {
    // The first item starts the count afresh, and a later one adds to it only if the item before
    // it failed as well. With a maximum of 3, failures at positions 0, 1 and 2 count 1, 2 and 3,
    // and the third gives up the batch.
    if (pos == 0) {
      b.PacketFailed = 1;
    } else {
      const TComRawData* previous = b.ItemList.GetItems(pos - 1);
      if (!previous || previous->Status != TComMsgStatus::rmsFailed) return false;
      ++b.PacketFailed;
    }
    if (b.PacketFailed < p_.MaxPacketFailedPerBatch) return false;
    GiveUp(b);
    return true;
  }

  void GiveUp(TComRawDataBatch& b) {
    flushBatch_ = true;
    // Books the items that will not run any more: at step 3 of 8 the job moves on by 5. StepNo and
    // TotalStep must be current, so callers run Steps first when the item has a position.
    p_.GlobalStepNo += b.TotalStep - b.StepNo;
  }

  void Steps(TComRawDataBatch& b, int pos) {
    // Derived from the position, not counted up: position 4 in a list of 10 reads as step 5 of 10,
    // also when the same item is reported twice.
    b.StepNo = pos + 1;
    b.TotalStep = b.ItemList.Count();
    p_.CurrentBusAddressStepNo = b.StepNo;
    p_.CurrentBusAddressTotalStep = b.TotalStep;
  }

  void FirstStart(TComRawDataBatch& b) {
    // Later starts in the same batch change nothing, so the batch flag is raised once, with the
    // move out of pending.
    if (b.Status != TComMsgStatus::rmsPending) return;
    b.Status = TComMsgStatus::rmsStarted;
    p_.CurrentBusAddressStatus = b.Status;
    isBatchMsg_ = true;
  }

  // A single raw-data or legacy message.
  void RuleSD(const TNXCustomMessage* m, int32_t busAddress, TComMsgStatus a) {
    // Batch and item are found by separate keys, the bus address and the message number. That is
    // why the item's position in the batch is checked before any step is counted.
    TComRawDataBatch* b = p_.RawDataBatchList.GetBusAddress(busAddress);
    TComRawData* d = p_.RawDataBatchList.GetItemNo(m->MsgNumber);
    p_.CurrentDataType = TComMsgDataType::rmdRawData;
    if (d) {
      d->MsgResult = m->ResultCode;
      d->Status = a;
      p_.CurrentMSgOperation = d->Operation;
      p_.CurrentBusAddress = d->BusAddress;
      p_.CurrentItemNo = d->ItemNo;
      // A sent report updates the item and the current fields but moves no step, unlike a sent
      // record message.
      if (a == TComMsgStatus::rmsFailed || a == TComMsgStatus::rmsProgress || a == TComMsgStatus::rmsDone) {
        const int pos = b->ItemList.IndexOf(d);
        if (pos >= 0) {
          // Must precede CountFailure, whose GiveUp computes the remaining steps from the values
          // set here.
          Steps(*b, pos);
          if (a == TComMsgStatus::rmsFailed)
            CountFailure(*b, pos);
          else
            b->PacketFailed = 0;
          // UpdateProgress clears the flag before the rules run, so here it means that this very
          // failure gave up the batch. The batch's status then overrides the plain progress
          // status.
          if (flushBatch_)
            b->Status = TComMsgStatus::rmsDoneWithError;
          else if (a == TComMsgStatus::rmsProgress)
            b->Status = TComMsgStatus::rmsProgress;
          p_.CurrentBusAddressStatus = b->Status;
          StepJob();
        }
      } else if (a == TComMsgStatus::rmsStarted) {
        FirstStart(*b);
      }
    }
    Report(m, a);
  }

  void AppendItems(TComRawDataBatch& b, int count, uint32_t msgNumber, const std::string& serialNo) {
    for (int k = 0; k < count; ++k)
      b.ItemList.AddItem(b.Operation, TComMsgStatus::rmsPending, b.BusAddress, serialNo, msgNumber);
  }

  static TComRawData* ItemOfNumber(const TComRawDataBatch& b, uint32_t msgNumber) {
    for (int k = 0; k < b.ItemList.Count(); ++k)
      if (TComRawData* d = b.ItemList.GetItems(k); d && d->MsgNumber == msgNumber) return d;
    return nullptr;
  }

  // A module-programming message (by serial number), with its progress report if any.
  void RuleM(const TNXCustomMessage* m, TComMsgStatus a, const TNXCustomProgress* r) {
    const std::string& serialNo = static_cast<const TNXPID000D_Message*>(m)->SerialNo;
    p_.CurrentDataType = TComMsgDataType::rmdRawData;
    TComRawDataBatch* b = p_.RawDataBatchList.GetSerialNo(serialNo);
    // A failed batch calls this rule for each of its module messages in turn, and each call starts
    // from a cleared flag.
    flushBatch_ = false;
    TComRawData* d = nullptr;
    if (r && (r->Is<TNXPID000D_ReadPhysicalProgress>() || r->Is<TNXBatchProcessProgress>())) {
      // The item count may be known only from the first progress report, so an empty list is
      // filled here.
      if (b->ItemList.Count() == 0) {
        AppendItems(*b, static_cast<int>(r->ItemCount), r->ItemMsgNumber, serialNo);
        b->StepNo = 0;
        b->TotalStep = static_cast<int32_t>(r->ItemCount);
        // The message itself was counted as one step when it was added. A report of 12 items
        // therefore adds 11, for 12 in all.
        p_.GlobalTotalStep += static_cast<int32_t>(r->ItemCount) - 1;
      }
      // ItemNumber counts from 1 and the list from 0, so item 1 is entry 0.
      d = b->ItemList.GetItems(static_cast<int>(r->ItemNumber) - 1);
    } else if (r && r->Is<TNXBatchTransferProgress>()) {
      // A transfer report finds its item by message number. When the list is only being filled by
      // this report, no item is picked and the message is merely reported at the end.
      if (b->ItemList.Count() > 0) {
        d = ItemOfNumber(*b, m->MsgNumber);
      } else {
        AppendItems(*b, static_cast<int>(r->ItemCount), r->ItemMsgNumber, serialNo);
        b->StepNo = 0;
        b->TotalStep = static_cast<int32_t>(r->ItemCount);
        p_.GlobalTotalStep += static_cast<int32_t>(r->ItemCount) - 1;
      }
    } else {
      // A plain report on a module without items gives it a single one, provided it has a bus
      // address; a negative address means none. Without an item only the report at the end is
      // made.
      if (b->ItemList.Count() == 0 && b->BusAddress >= 0) {
        AppendItems(*b, 1, m->MsgNumber, serialNo);
        b->StepNo = 0;
        b->TotalStep = 1;
        ++p_.GlobalTotalStep;
      }
      d = ItemOfNumber(*b, m->MsgNumber);
    }
    if (d) {
      d->MsgResult = m->ResultCode;
      d->Status = a;
      p_.CurrentMSgOperation = b->Operation;
      p_.CurrentBusAddress = b->BusAddress;
      p_.CurrentSerialNo = b->SerialNo;
      p_.CurrentItemNo = d->ItemNo;
      const int pos = b->ItemList.IndexOf(d);
      if (a == TComMsgStatus::rmsFailed) {
        if (pos >= 0) Steps(*b, pos);
        // A message out of retries ends the batch at once, whatever the count of failures in a
        // row; the count is set to its maximum to match.
        if (UsedAllRetries(m)) {
          b->PacketFailed = p_.MaxPacketFailedPerBatch;
          b->Status = TComMsgStatus::rmsDoneWithError;
          GiveUp(*b);
          p_.JobDone = true;
        } else if (pos >= 0 && CountFailure(*b, pos)) {
          b->Status = TComMsgStatus::rmsDoneWithError;
          p_.JobDone = true;
        }
      } else if (a == TComMsgStatus::rmsStarted) {
        FirstStart(*b);
      } else if (a == TComMsgStatus::rmsProgress || a == TComMsgStatus::rmsDone || a == TComMsgStatus::rmsSent) {
        if (pos >= 0) Steps(*b, pos);
        b->PacketFailed = 0;
        if (a == TComMsgStatus::rmsProgress) b->Status = TComMsgStatus::rmsProgress;
        p_.CurrentBusAddressStatus = b->Status;
        StepJob();
      }
    }
    Report(m, a);
  }

  // One processed item (position k) of a module-programming batch's progress report.
  void RuleP(const TNXBatchProcessProgress& r, int k) {
    // k is the position within this report's items. The item's number in the whole batch is
    // ItemNumber + k.
    const TNXCustomMessage* m = r.Items.GetItems(k);
    if (!IsModuleMsg(m)) return;
    const std::string& fullSerial = static_cast<const TNXPID000D_Message*>(m)->SerialNo;
    // Batches are looked up here by the last eight characters: "AB0012345678" becomes "12345678",
    // and a serial number of eight or fewer is used as it is.
    const std::string serialNo = fullSerial.size() > 8 ? fullSerial.substr(fullSerial.size() - 8) : fullSerial;
    p_.CurrentDataType = TComMsgDataType::rmdRawData;
    TComRawDataBatch* b = p_.RawDataBatchList.GetSerialNo(serialNo);
    const int32_t itemNumber = static_cast<int32_t>(r.ItemNumber);
    const int32_t itemCount = static_cast<int32_t>(r.ItemCount);
    // A report can begin in the middle. With ItemNumber 3 of ItemCount 10, eight items are
    // appended, the batch stands at step 3 of 10, and the job's total grows by 7, because the
    // message already counted as one step.
    if (b->ItemList.Count() == 0 && itemCount >= itemNumber) {
      AppendItems(*b, itemCount - itemNumber + 1, m->MsgNumber, serialNo);
      b->PacketFailed = 0;
      b->StepNo = itemNumber;
      b->TotalStep = itemCount;
      p_.GlobalTotalStep += itemCount - itemNumber;
    }
    TComRawData* d = nullptr;
    // Skips positions beyond the batch's end: with 10 steps and ItemNumber 3, k may go up to 7.
    // The sum is made in 64 bits so that a large item number cannot overflow.
    if (int64_t{b->TotalStep} >= int64_t{k} + itemNumber) d = b->ItemList.GetItems(k);
    if (!d) return;
    TComMsgStatus status;
    if (Failed(m)) {
      // Failures add up over the batch here; a good item in between does not clear the count in
      // this rule.
      ++b->PacketFailed;
      status = TComMsgStatus::rmsFailed;
      if (b->PacketFailed >= p_.MaxPacketFailedPerBatch) {
        flushBatch_ = true;
        // Ends the whole job, not only this module's batch. The batch's own step is then moved to
        // its end so that both read as complete.
        FinishJob();
        b->StepNo = b->TotalStep;
        status = TComMsgStatus::rmsDoneWithError;
      }
    } else {
      ++b->StepNo;
      StepJob();
      status = TComMsgStatus::rmsProgress;
    }
    b->Status = status;
    d->Status = status;
    d->MsgResult = m->ResultCode;
    p_.CurrentBusAddressStatus = status;
    p_.CurrentMSgOperation = b->Operation;
    p_.CurrentBusAddress = b->BusAddress;
    p_.CurrentSerialNo = b->SerialNo;
    p_.CurrentBusAddressStepNo = b->StepNo;
    p_.CurrentBusAddressTotalStep = b->TotalStep;
    p_.CurrentItemNo = d->ItemNo;
    Report(m, status);
  }

  // A message reported on its own (a single message or an inner message of a batch).
  void Single(const TNXCustomMessage* m, TComMsgStatus a, const TNXCustomProgress* r) {
    // The first matching kind decides. Macro messages and other kinds match none and leave the
    // progress record unchanged.
    if (IsRecordMsg(m))
      RuleSR(m, a);
    else if (IsRawMsg(m))
      RuleSD(m, static_cast<const TNXPID0009_Message*>(m)->BusAdd, a);
    else if (IsLegacyMsg(m))
      RuleSD(m, static_cast<const TNXPID0004_Message*>(m)->BusAddress, a);
    else if (IsModuleMsg(m))
      RuleM(m, a, r);
  }

 private:
  TComProgress& p_;
  bool& isBatchMsg_;
  bool& flushBatch_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Registering what a message will transfer

TComJobItem* TComJob::AddMsg(foundation::TStream& MS, foundation::TStream* TransferInfoStream, uint32_t DataType,
                             bool NotificationNeeded, bool& IsBatchMsg, bool UpdateJobItem) {
  IsBatchMsg = false;
  std::unique_ptr<TNXCustomMessage> msg;
  try {
    // Read before the lock is taken and before the job is touched, so a stream that cannot be
    // turned into a message returns null and leaves the job as it was.
    if (StreamToMessage(msg, &MS) < 0 || !msg) return nullptr;
  } catch (const foundation::Exception&) {
    return nullptr;
  }
  std::lock_guard<platform::CriticalSection> guard(lock_);
  TComJobItem* item = nullptr;
  if (UpdateJobItem) {
    item = GetJobItemFromNumber(msg->MsgNumber);
    // AddMessageProgress counts the replacement's steps again. Without the reset, a job holding
    // one batch of 5 would show 10 after the update.
    Progress.GlobalTotalStep = 0;
  }
  if (!item) {  // also an update of a message the job does not hold: it is added
    auto created = std::make_unique<TComJobItem>();
    // The plain pointer stays valid after the move, since only ownership passes to the job and the
    // item keeps its address.
    item = created.get();
    Add(std::move(created));
  }
  item->Msg = std::move(msg);
  item->DataType = DataType;
  item->NotificationNeeded = NotificationNeeded;
  AddMessageProgress(*item->Msg, *item, TransferInfoStream, IsBatchMsg, UpdateJobItem);
  // Has to follow AddMessageProgress, which may just have asked for the token: an update leaves
  // the request off whatever the message is.
  if (UpdateJobItem) SetDoAcquireToken(false);
  return item;
}

void TComJob::AddMessageProgress(TNXCustomMessage& msg, TComJobItem& item, foundation::TStream* transferInfo,
                                 bool& isBatchMsg, bool updateJobItem) {
  TComProgress& p = Progress;
  p.JobID = JobID;
  if (!IsBatchMessage(&msg)) {
    // No entry is made for a single message at this point. A module message gets its items in
    // RuleM, when the first report on it arrives.
    ++p.GlobalTotalStep;
    const bool moduleWrite = msg.Is<TNXPID000D_DeleteMessage>() || msg.Is<TNXPID000D_SyncModuleMessage>();
    if (IsTokenModuleCommand(&msg) || moduleWrite || IsRecordWrite(&msg)) SetDoAcquireToken(true);
    return;
  }
  isBatchMsg = true;
  const auto& batch = static_cast<const TNXCustomBatchMessage&>(msg);
  // Every position in the batch counts as a step, including messages that get no entry below, such
  // as the macro messages.
  p.GlobalTotalStep += batch.InMsgList.Count();
  const TNXCustomMessage* first = batch.InMsgList.First();
  // An update replaces a record type's entries: they are emptied before its first message
  // of this batch only, so that the batch's other messages of the type stay registered.
  std::vector<const TComRecordType*> emptied;
  for (int i = 0; i < batch.InMsgList.Count(); ++i) {
    const TNXCustomMessage* m = batch.InMsgList.GetItems(i);
    if (!m) continue;
    if (IsRecordMsg(m)) {
      const auto* rm = static_cast<const TNXPID0007_Message*>(m);
      TComRecordType* rt = p.JobList.GetRecordType(rm->RecordType);
      if (updateJobItem && std::find(emptied.begin(), emptied.end(), rt) == emptied.end()) {
        rt->RecordNoList.Clear();
        emptied.push_back(rt);
      }
      TComMsgOperation op = TComMsgOperation::rmoRead;
      if (IsRecordWrite(m)) {
        op = TComMsgOperation::rmoWrite;
        SetDoAcquireToken(true);
      }
      rt->RecordNoList.AddRecordNo(op, TComMsgStatus::rmsPending, rm->RecordType, rm->RecordNoStart, m->MsgNumber);
      // The type shows the operation of the last message registered for it, while its entries keep
      // their own.
      rt->Operation = op;
      // Loaded only while the list is empty, unlike the raw and legacy messages, for which
      // SerialFromTransferInfo loads it for each message.
      if (rt->TransferInfoList.Count() == 0 && transferInfo) rt->TransferInfoList.LoadFromStream(*transferInfo);
    } else if (IsRawMsg(m)) {
      const uint16_t busAdd = static_cast<const TNXPID0009_Message*>(m)->BusAdd;
      TComRawDataBatch* b = p.RawDataBatchList.GetBusAddress(busAdd);
      const std::string serial = SerialFromTransferInfo(*b, transferInfo, busAdd);
      const TComMsgOperation op = IsRawWrite(m) ? TComMsgOperation::rmoWrite : TComMsgOperation::rmoRead;
      b->ItemList.AddItem(op, TComMsgStatus::rmsPending, busAdd, serial, m->MsgNumber);
      b->Operation = op;
    } else if (IsLegacyMsg(m)) {
      const uint8_t busAddress = static_cast<const TNXPID0004_Message*>(m)->BusAddress;
      TComRawDataBatch* b = p.RawDataBatchList.GetBusAddress(busAddress);
      p.CurrentDataType = TComMsgDataType::rmdRawData;
      p.CurrentBusAddress = busAddress;
      const std::string serial = SerialFromTransferInfo(*b, transferInfo, busAddress);
      TComMsgOperation op;
      if (m->Is<TNXPID0004_ReadMessage>()) {
        // The read-back of a write counts as part of the write.
        const bool readBack =
            m->Tag == 3 && first &&
            ((first->Is<TNXPID0004_WriteMessage>() && i > 0) || first->Is<TNXPID0004_BroadcastLabelsMessage>() ||
             first->Is<TNXPID0004_UserProgrammingMessage>());
        // A read with Tag 3 at index 1, behind a write at index 0, is entered as a write; behind
        // another read it stays a read.
        op = readBack ? TComMsgOperation::rmoWrite : TComMsgOperation::rmoRead;
      } else {
        op = m->Is<TNXPID0004_WriteMessage>() || m->Is<TNXPID0004_BroadcastLabelsMessage>() ? TComMsgOperation::rmoWrite
                                                                                            : TComMsgOperation::rmoRead;
      }
      b->ItemList.AddItem(op, TComMsgStatus::rmsPending, busAddress, serial, m->MsgNumber);
      b->Operation = op;
    } else if (IsMacroMsg(m)) {
      if (m->Is<TNXPID0025_CreateUniqueMacroIDMessage>()) SetDoGetMacroUID(true);
    } else if (IsModuleMsg(m)) {
      const std::string& serialNo = static_cast<const TNXPID000D_Message*>(m)->SerialNo;
      // The limit belongs to the job's progress record, so one module message in a batch lowers it
      // for the job's other groups too. With 1, the first failed item in RuleP ends the job.
      p.MaxPacketFailedPerBatch = 1;
      TComMsgOperation op = TComMsgOperation::rmoRead;
      if (IsModuleWrite(m)) {
        op = TComMsgOperation::rmoWrite;
        SetDoAcquireToken(true);
      }
      TComRawDataBatch* b = p.RawDataBatchList.GetSerialNo(serialNo);
      // Stays 0 when no transfer entry names the module, which RuleM still accepts as a bus
      // address.
      int32_t busAddress = 0;
      if (transferInfo) {
        if (b->TransferInfoList.Count() == 0) b->TransferInfoList.LoadFromStream(*transferInfo);
        if (const progress::TComTransferInfo* entry = b->TransferInfoList.GetItemFromSerialNumber(serialNo)) {
          item.SerialNo = entry->SerialNo;
          busAddress = entry->BusAddress;
        }
      }
      b->BusAddress = busAddress;
      b->Operation = op;
      // A read of all modules does not say here how many items it brings. Its list stays empty
      // until a progress report supplies the count and RuleM or RuleP fills it.
      if (!m->Is<TNXPID000D_ReadAllMessage>())
        b->ItemList.AddItem(op, TComMsgStatus::rmsPending, busAddress, serialNo, m->MsgNumber);
    } else if (IsTokenModuleCommand(m)) {
      SetDoAcquireToken(true);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Following the reports

TComJob* TComJobList::UpdateProgress(uint32_t MsgNumber, TComMsgStatus aStatus, bool& IsBatchMsg, bool& FlushBatch,
                                     TNXCustomProgress* NXCustomProgress, int ModuleProgressionIndex) {
  // Cleared before the early returns, so a caller never reads flags left from an earlier report.
  IsBatchMsg = false;
  FlushBatch = false;
  // Every message has a number (the counter wraps past 2^31 in a busy program); only 0 is
  // none.
  if (MsgNumber == 0) return nullptr;
  std::lock_guard<platform::CriticalSection> guard(lock_);
  TComJob* job = nullptr;
  TComJobItem* item = nullptr;
  TNXCustomMessage* nxMsg = nullptr;
  int index = 0, count = 0;
  // Stops at the first job that knows the number, with job still pointing at it; the number may
  // belong to an inner message of a batch.
  for (int k = 0; k < Count() && !item; ++k) {
    job = GetItems(k);
    if (job) item = job->GetMsgFromNumber(nxMsg, MsgNumber, index, count);
  }
  if (!item) return nullptr;
  TComProgress& p = job->Progress;
  p.JobID = job->JobID;
  p.CurrentNotificationNeeded = item->NotificationNeeded;
  // With a count of 3, index 2 sets the flag and indexes 0 and 1 clear it. This is the job's own
  // flag, apart from the one in its progress record.
  job->JobDone = index == count - 1;
  ProgressUpdate update(p, IsBatchMsg, FlushBatch);
  if (!IsBatchMessage(nxMsg)) {
    update.Single(nxMsg, aStatus, NXCustomProgress);
    return job;
  }
  // Reports other than failed, done and batch-process progress change nothing beyond the flags and
  // the fields set above.
  IsBatchMsg = true;
  auto& batch = static_cast<TNXCustomBatchMessage&>(*nxMsg);
  if (aStatus == TComMsgStatus::rmsFailed) {
    for (int k = 0; k < batch.InMsgList.Count(); ++k) {
      TNXCustomMessage* m = batch.InMsgList.GetItems(k);
      if (!m) continue;
      // Set before the rules run, because RuleR decides by the message's code and RuleM copies it
      // into the item. The messages of a failed batch all share this one result.
      m->ResultCode = E_HN_MSG_TOO_MANY_RETRIES;
      if (IsRecordMsg(m))
        update.RuleR(m);
      else if (IsModuleMsg(m))
        update.RuleM(m, TComMsgStatus::rmsFailed, NXCustomProgress);
      else if (IsLegacyMsg(m))
        FlushBatch = true;
    }
  } else if (aStatus == TComMsgStatus::rmsDone) {
    update.DoneWalk(batch, /*countMacros=*/true);
  } else if (aStatus == TComMsgStatus::rmsProgress && NXCustomProgress &&
             NXCustomProgress->Is<TNXBatchProcessProgress>()) {
    update.RuleP(static_cast<const TNXBatchProcessProgress&>(*NXCustomProgress), ModuleProgressionIndex);
  }
  return job;
}

TComJobItem* TComJobList::FailedJobItemProgress(const TComJobItem* aJobItem) {
  if (!aJobItem || !aJobItem->Msg) return nullptr;
  const uint32_t number = aJobItem->Msg->MsgNumber;
  std::lock_guard<platform::CriticalSection> guard(lock_);
  // The search goes on after a match: each job holding the number has its progress updated, and
  // the item of the last such job is returned.
  TComJobItem* result = nullptr;
  for (int k = 0; k < Count(); ++k) {
    TComJob* job = GetItems(k);
    if (!job) continue;
    TNXCustomMessage* nxMsg = nullptr;
    int index = 0, count = 0;
    TComJobItem* item = job->GetMsgFromNumber(nxMsg, number, index, count);
    if (!item) continue;
    result = item;
    // A single message needs no walk; its item is still returned.
    if (!IsBatchMessage(nxMsg)) continue;
    // DoneWalk does not touch these flags; they exist because ProgressUpdate needs something to
    // refer to.
    bool isBatch = false, flush = false;
    ProgressUpdate update(job->Progress, isBatch, flush);
    // Macro messages are left out here, so a batch made up of them finishes no group.
    update.DoneWalk(static_cast<const TNXCustomBatchMessage&>(*nxMsg), /*countMacros=*/false);
  }
  return result;
}

}  // namespace comm
