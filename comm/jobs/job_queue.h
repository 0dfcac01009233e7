// The job queue with which a site's link keeps the messages that protocols hand to it:
// job items (one message each), jobs (the items of one request, with their progress
// record) and job lists, and the list of messages a link processes for itself. Every
// single operation takes the list's or job's own lock; sequences that must be atomic run
// under the link's lock, taken first. Lock order: the link's, a job list's, a job's.
// Look-ups scan in insertion order and the first match wins.
#pragma once

#include "comm/jobs/com_progress.h"
#include "foundation/helpers.h"
#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"
#include "netmsg/persistent_list.h"
#include "platform/critical_section.h"
#include "platform/guid.h"
#include "platform/waitable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace comm {

using foundation::HRESULT;

// A job's removal of its last message, when the job asked to be told of its end.
inline constexpr HRESULT kEndOfJob = 16;

// One message of a job.
class TComJobItem : public netmsg::TPSPersistent {
  NX_CLASS(TComJobItem, netmsg::TPSPersistent)
 public:
  uint32_t DataType = 0;  // the protocol's data-type code of the message
  std::string SerialNo;   // the bus module the message is for, when known
  bool NotificationNeeded = false;
  std::unique_ptr<netmsg::TNXCustomMessage> Msg;  // owned

  // A job item source: its fields and a deep copy of its message, made through the message
  // stream; when that fails the item is left without a message.
  void Assign(const netmsg::TPersistent& Source) override;
};

// The items of one job, in the order they were added. The event tells without a lock
// whether the job holds items.
class TComJob : public netmsg::TPersistentObjectList {
  NX_CLASS(TComJob, netmsg::TPersistentObjectList)
 public:
  TComJob();
  ~TComJob() override;

  uint32_t JobID = 0;
  bool NotifyOnEndOfJob = false;
  bool Ready = false;    // the caller has added the job's last message
  bool JobDone = false;  // the message last reported is the job's last item
  progress::TComProgress Progress;

  bool DoAcquireToken() const { return doAcquireToken_; }
  void SetDoAcquireToken(bool Value);  // also Progress.DoAcquireToken
  bool DoGetMacroUID() const { return doGetMacroUID_; }
  void SetDoGetMacroUID(bool Value);  // also Progress.DoGetMacroUId

  int Add(std::unique_ptr<TComJobItem> Item);
  int Remove(TComJobItem* Item);
  void Delete(int Index);  // "List index out of bounds (%d)" outside the list
  void Clear() override;
  TComJobItem* First() const;
  TComJobItem* GetItems(int Index) const;  // nullptr outside the list
  int Count() const;
  bool Empty() const { return !fEvent.IsSet(); }
  platform::Event& Event() { return fEvent; }

  // Rebuilds a message from MS and adds it as a new item (or, with UpdateJobItem, in place
  // of the item holding the same message number), registering its progress entries and
  // its token and macro-id needs. nullptr, the job unchanged, when MS does not rebuild.
  TComJobItem* AddMsg(foundation::TStream& MS, foundation::TStream* TransferInfoStream, uint32_t DataType,
                      bool NotificationNeeded, bool& IsBatchMsg, bool UpdateJobItem);

  // The first item whose own message has that (non-zero) number.
  TComJobItem* GetJobItemFromNumber(uint32_t MsgNumber) const;
  // The first item whose own message, or an inner message of whose batch still to send,
  // has the number (the item's own number first); NXMsg is the message found, MsgIndex
  // the item's index, MsgCount the job's item count. nullptr and NXMsg nullptr when none.
  TComJobItem* GetMsgFromNumber(netmsg::TNXCustomMessage*& NXMsg, uint32_t MsgNumber, int& MsgIndex,
                                int& MsgCount) const;
  netmsg::TNXCustomBatchMessage* GetBatchMsgFromNumber(uint32_t MsgNumber) const;
  bool GetBatchMsgFromChildMsg(netmsg::TNXCustomBatchMessage*& BatchMsg, uint32_t ChildMsgNumber) const;
  // Deletes the first item whose own message has that number; 0, or E_FAIL when none.
  HRESULT RemoveMsg(const netmsg::TNXCustomMessage* NXMsg);
  HRESULT RemoveMsg(uint32_t MsgNumber);

  // Clears this job, copies JobID, NotifyOnEndOfJob, Ready and DoAcquireToken, the
  // progress record through its stream, and a deep copy of every item. DoGetMacroUID and
  // JobDone are not copied.
  void Assign(const TComJob& Source);

 private:
  void AddMessageProgress(netmsg::TNXCustomMessage& msg, TComJobItem& item, foundation::TStream* transferInfo,
                          bool& isBatchMsg, bool updateJobItem);
  mutable platform::CriticalSection lock_;
  platform::Event fEvent{true, false};
  // Where GetMsgFromNumber last found a message (item, inner message or -1 for the item's
  // own): the library reports a batch's inner messages in order, so the next one asked for
  // is mostly the one after it. Checked against the number before it is used.
  mutable int lastItem_ = 0;
  mutable int lastInner_ = -1;
  bool doAcquireToken_ = false;
  bool doGetMacroUID_ = false;
};

// The job queue (not the progress record's list of record types, progress::TComJobList).
class TComJobList : public netmsg::TPersistentObjectList {
  NX_CLASS(TComJobList, netmsg::TPersistentObjectList)
 public:
  TComJobList();
  ~TComJobList() override;

  // The next service pass of the link discards every job instead of serving it.
  bool ClearJobFlag = false;

  int Add(std::unique_ptr<TComJob> Job);
  int Remove(TComJob* Job);
  void Delete(int Index);
  void Clear() override;
  TComJob* First() const;
  TComJob* GetItems(int Index) const;
  int Count() const;
  bool Empty() const { return !fEvent.IsSet(); }
  platform::Event& Event() { return fEvent; }

  bool GetItemFromJobID(uint32_t JobID, TComJob*& Job) const;
  // Own messages only (not the inner messages of batches); DataType is the message's Tag
  // when not 0, else the item's DataType.
  TComJobItem* GetItemFromMsgNumber(uint32_t MsgNumber, netmsg::TNXCustomMessage*& NXMsg, uint32_t& DataType) const;
  uint32_t GetSubItemDataType(uint32_t aMsgNumber) const;
  bool GetSubItemFromMsgNumber(uint32_t MsgNumber, netmsg::TNXCustomMessage*& NXMsg) const;
  // The message number of the batch that holds the inner message, or -1.
  int64_t GetBatchNumberFromMsgNumber(uint32_t MsgNumber) const;
  HRESULT GetStreamFromMsgNumber(foundation::TStream& MS, uint32_t MsgNumber, uint32_t& JobID,
                                 uint32_t& DataType) const;
  // Removes the item whose own message has the number and deletes its job when that
  // leaves it empty: kEndOfJob when the job asked for it, else 0; E_FAIL when none.
  HRESULT RemoveMsg(uint32_t MsgNumber);
  bool IsEndOfJob(uint32_t MsgNumber) const;
  HRESULT GetBatchGuid(uint32_t BatchItemMsgNumber, platform::Guid& TargetGUID) const;
  HRESULT RemoveBatch(uint32_t BatchItemMsgNumber, platform::Guid& TargetGUID);
  HRESULT RemoveDataTypeMsg(uint32_t DataType);

  // Progress bookkeeping: the state changes the network library reports for a message
  // move the counters of the job's progress record.
  TComJob* UpdateProgress(uint32_t MsgNumber, progress::TComMsgStatus aStatus, bool& IsBatchMsg, bool& FlushBatch,
                          netmsg::TNXCustomProgress* NXCustomProgress, int ModuleProgressionIndex);
  TComJobItem* FailedJobItemProgress(const TComJobItem* aJobItem);
  int GetProgress(uint32_t JobID, foundation::TStream& MS, uint64_t WindowHandle, int& StepNo);
  int SetProgressWindowHandle(uint32_t JobID, uint64_t WindowHandle);

 private:
  // The first job (and its item) whose item's own message has the number.
  TComJob* JobOfOwnMessage(uint32_t MsgNumber, TComJobItem** Item) const;
  // The first job whose item's batch holds the inner message.
  TComJob* JobOfInnerMessage(uint32_t MsgNumber, TComJobItem** Item) const;
  HRESULT RemoveItemOfJob(TComJob* job, TComJobItem* item);
  mutable platform::CriticalSection lock_;
  platform::Event fEvent{true, false};
};

// Messages a link processes for itself.
class TInternalProcessList : public netmsg::TPersistentObjectList {
  NX_CLASS(TInternalProcessList, netmsg::TPersistentObjectList)
 public:
  ~TInternalProcessList() override;
  int Add(std::unique_ptr<netmsg::TNXCustomMessage> Msg);
  void Delete(int Index);
  int Remove(netmsg::TNXCustomMessage* Msg);
  int IndexOf(const netmsg::TNXCustomMessage* Msg) const;
  netmsg::TNXCustomMessage* First() const;
  netmsg::TNXCustomMessage* Last() const;
  netmsg::TNXCustomMessage* GetItems(int Index) const;
  void SetItems(int Index, std::unique_ptr<netmsg::TNXCustomMessage> Msg);
  netmsg::TNXCustomMessage* GetItemFromMsgNumber(uint32_t MsgNumber) const;
  // Frees the first message with that number; 0, or E_FAIL when none.
  HRESULT RemoveItemBaseOnMsgNumber(uint32_t MsgNumber);

 private:
  mutable platform::CriticalSection lock_;
};

}  // namespace comm
