// The driver's events: every event a panel reports and every receiver event goes to the
// automation software through the output queue (one at a time, with acknowledgement and
// retries when the output device asks for them) and to the host, which fetches each new
// event and each change of its reporting status from the host-event list.
//
// The output queue and the configured receiver events are guarded by the driver lock
// (TNRX840::CS), the host-event list by its own locks; the reporting steps themselves are
// operations of TNRX840 (event_queue.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "foundation/thread_object_list.h"
#include "platform/clock.h"

// Receiver events the driver raises for accounts.
constexpr int32_t kReceiverEventAccountNumberLost = 6;
constexpr int32_t kReceiverEventAccountLost = 17;
constexpr int32_t kReceiverEventVideoVerification = 4135;

// Message tags of the raw messages sent to the output device.
constexpr int32_t kTagOutputEvent = 4099;

// Bytes of the host's event record that a fetch fills at most.
constexpr size_t kHostRawEventSize = sizeof(TReportingEvent::RawEvent);
constexpr size_t kHostVideoDataSize = sizeof(TReportingEvent::OQ50PURLData);

class TNXIPREvent final {
 public:
  TNXIPREvent();  // report time now, a new GUID
  virtual ~TNXIPREvent() = default;
  TNXIPREvent(const TNXIPREvent&) = delete;
  TNXIPREvent& operator=(const TNXIPREvent&) = delete;

  // Copies every field (streams by content).
  void Assign(const TNXIPREvent& source);
  // Makes this event a new one, as the constructor makes it (report time now, a new GUID,
  // every other field its initial value), keeping the blocks of its streams.
  void Renew();
  // A new event with every field of this one.
  std::unique_ptr<TNXIPREvent> Clone() const;
  // A new event whose every field is about to be assigned (no clock read, no GUID drawn).
  static std::unique_ptr<TNXIPREvent> MakeToBeAssigned();
  // Clears the whole record and fills it from the event (raw event cut to 32 bytes, video
  // data to 5001 with its full length, MAC address to 6). 0, or E_FAIL when the raw event
  // is empty.
  int32_t EventToStruct(TReportingEvent& record) const;
  // The same without the video data (OQ50PURLData left as it was, its full length still
  // written) for the automation software's conversion, which reads the fields before it:
  // the record's 5 KB are not cleared for every event reported.
  int32_t EventToOutputStruct(TReportingEvent& record) const;

  int32_t fEventID = 0;
  std::vector<uint8_t> fMacAddress;  // 6 bytes
  uint16_t fFormatID = 0;            // 0 for receiver events
  uint16_t fEventSequence = 0;
  std::vector<uint8_t> fRawData;
  TEventStatus fEventReportStatus = tesUnknown;
  platform::DateTime fEventReportTime = 0;  // last status change by a send or an answer
  int32_t fEventReportRetryCounter = 0;     // sends so far
  uint32_t fManagerID = 0;
  int32_t fAccountID = 0;
  bool fReceiverInternalEvent = false;
  int32_t fOperatorID = -1;
  int32_t fTroubleID = -1;
  bool fReinserted = false;
  TGUID fEventGUID{};
  bool fIsOQ50PMessage = false;
  std::vector<uint8_t> fOQ50PURLList;

 private:
  // An event whose every field is about to be assigned: no clock reading, no GUID drawn
  // (the host's copies of every status change are made this way).
  struct ToBeAssigned {};
  explicit TNXIPREvent(ToBeAssigned) {}
};

// Owning list of events: the output queue.
class TAccountEventList : public foundation::TThreadObjectList<TNXIPREvent> {
 public:
  // The first event with that id, or null (writes its BEGIN and END lines).
  TNXIPREvent* GetTNXIPREvent(int32_t EventID);
  // The same without log lines.
  TNXIPREvent* FindEvent(int32_t EventID);
  // The first event, or null, read without the list's lock: for a list that changes only
  // under a lock the caller holds (the output queue, under the driver lock).
  TNXIPREvent* HeadHeld() {
    return TTList::GetCount() > 0 ? static_cast<TNXIPREvent*>(TTList::List()[0]) : nullptr;
  }
  // Takes the event out when it is still in the list and keeps it as a spare (freed when
  // there are kSpareCopies already); one hold of the list's lock.
  void RemoveIfListed(TNXIPREvent* event);
  // A new event (TNXIPREvent::Renew) made of a spare when there is one, so that an event
  // queued and removed for every report allocates nothing once the spares are there.
  std::unique_ptr<TNXIPREvent> NewEvent();
  static constexpr size_t kSpareCopies = 256;

 private:
  // FindEvent for a caller that holds the list's lock.
  TNXIPREvent* FindEventHeld(int32_t EventID);
  // Keeps the event as a spare, under the list's lock; the event back when there are
  // enough (to be freed outside the lock), else null.
  std::unique_ptr<TNXIPREvent> KeepAsSpare(std::unique_ptr<TNXIPREvent> event) {
    if (fSpares.size() >= kSpareCopies) return event;
    fSpares.push_back(std::move(event));
    return nullptr;
  }

  std::vector<std::unique_ptr<TNXIPREvent>> fSpares;  // under the list's lock
};

// The host-event list: the copies of every new event and of every change of an event's
// status, each waiting until the host fetches it. They are added under the driver lock,
// nearly all by the state-machine thread, and read and taken by the host's fetches, which
// take no driver lock. The two sides keep off each other's lock: an adder appends to the
// inbox under the inbox's own lock, held for the appending alone; a fetch looks among the
// copies it has taken in (under their lock, which no adder takes) and takes the whole inbox
// in, one short hold of the inbox's lock, only when what it looks for is not among them.
// The inbox holds only copies added after every copy taken in, so the taken-in copies, then
// the inbox's, are the list in the order added: a fetch finds the first copy with its id
// among every copy added before it, as in one list.
//
// The copies are made on the adders' thread and read and dropped on the host's: a copy
// taken is kept as a spare, the spares go back to the adders' side with the next taking-in
// of the inbox, and an add fills a spare (its blocks kept) before it makes a new copy, so
// that the blocks are not allocated on the one thread and freed on the other for every
// event.
class THostEventList {
 public:
  THostEventList() = default;
  THostEventList(const THostEventList&) = delete;
  THostEventList& operator=(const THostEventList&) = delete;

  // Adds a copy of `event` with every field (TNXIPREvent::Assign).
  void AddCopy(const TNXIPREvent& event);
  // Adds the first `count` of `copies` (made and filled by the caller), in their order,
  // under one hold of the inbox's lock; their places are filled again with spares where
  // there are some (null where not), so that the caller's next copies allocate nothing.
  void AddFilled(std::vector<std::unique_ptr<TNXIPREvent>>& copies, size_t count);
  // Takes the first copy with that id out of the list after `read` has read it, and keeps
  // it as a spare; false when there is none. `read` runs under the taken-in copies' lock
  // only: an add meanwhile does not wait for it.
  template <class Read>
  bool TakeRead(int32_t EventID, Read read) {
    std::unique_ptr<TNXIPREvent> extra;
    {
      std::lock_guard guard(fTakenLock);
      size_t at = FindTakenHeld(EventID, fHead);
      if (at == kNone) {
        at = FindTakenHeld(EventID, TakeInboxInHeld());
        if (at == kNone) return false;
      }
      read(static_cast<const TNXIPREvent&>(*fTaken[at]));
      extra = KeepAsSpareHeld(TakeOutHeld(at));
    }
    return true;  // `extra` is freed outside the lock
  }
  // Copies in the list (taken in and in the inbox).
  size_t GetCount();
  // Frees every copy in the list.
  void Clear();

  // Spares kept on each side at most.
  static constexpr size_t kSpareCopies = 256;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // The index of the first taken-in copy with that id from `from` on, or kNone; the caller
  // holds fTakenLock.
  size_t FindTakenHeld(int32_t EventID, size_t from) const;
  // Appends the inbox to the taken-in copies and hands the spares over to the adders, under
  // one hold of the inbox's lock; the index of the first copy appended. The caller holds
  // fTakenLock.
  size_t TakeInboxInHeld();
  // Takes the copy at that index out of the taken-in ones.
  std::unique_ptr<TNXIPREvent> TakeOutHeld(size_t at);
  // Keeps the copy as a spare of the taking side; the copy back when there are enough.
  std::unique_ptr<TNXIPREvent> KeepAsSpareHeld(std::unique_ptr<TNXIPREvent> copy) {
    if (fTakenSpares.size() >= kSpareCopies) return copy;
    fTakenSpares.push_back(std::move(copy));
    return nullptr;
  }

  // The taking side, under fTakenLock: the copies taken in from the inbox, in the order
  // added, from fHead on (the ones before it were taken out from the front); the copies
  // taken, as spares; an empty block swapped for the inbox's.
  std::mutex fTakenLock;
  std::vector<std::unique_ptr<TNXIPREvent>> fTaken;
  size_t fHead = 0;
  std::vector<std::unique_ptr<TNXIPREvent>> fTakenSpares;
  std::vector<std::unique_ptr<TNXIPREvent>> fEmptyInbox;
  // The adding side, under fInboxLock: the copies added since the last taking-in, and the
  // spares handed over.
  std::mutex fInboxLock;
  std::vector<std::unique_ptr<TNXIPREvent>> fInbox;
  std::vector<std::unique_ptr<TNXIPREvent>> fSpares;
};

// A receiver event as the host configured it.
class TIPRInternalEvent {
 public:
  virtual ~TIPRInternalEvent() = default;

  int32_t EventID = 0;
  std::vector<uint8_t> ReportingCode;  // the 3-character Contact ID event code
  bool Reportable = false;
};

class TIPRInternalEventList : public foundation::TThreadObjectList<TIPRInternalEvent> {
 public:
  // The first entry with that id, or null (writes its BEGIN and END lines).
  TIPRInternalEvent* GetIPRInternalEvent(int32_t EventID);
};
