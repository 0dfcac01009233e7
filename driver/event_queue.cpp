// The event queue: events, their reporting status, the reporting loop toward the
// automation software with ACK/NAK and retries, the host's fetches and the receiver events.
#include "driver/event_queue.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

#include "driver/driver_log.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/output_formats.h"
#include "halvion_network/frame_fields.h"
#include "netmsg/memory_stream.h"
#include "netmsg/reporting_messages.h"
#include "platform/guid.h"

// ---------------------------------------------------------------------------------------
// Events and their lists

namespace {

// Copies the bytes into `to`, its block kept when it is large enough: the host's copies
// are made of spares whose fields have the sizes of the last event's, and the vector's own
// assignment is a call that weighs more than a copy of a few bytes.
void CopyBytes(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
  const size_t size = from.size();
  if (to.size() != size) to.resize(size);
  if (size != 0) std::memcpy(to.data(), from.data(), size);
}

}  // namespace

TNXIPREvent::TNXIPREvent() : fEventReportTime(platform::Now()) {
  const platform::Guid guid = platform::CreateGuid();
  static_assert(sizeof guid == sizeof fEventGUID);
  std::memcpy(&fEventGUID, &guid, sizeof fEventGUID);
}

void TNXIPREvent::Assign(const TNXIPREvent& source) {
  if (&source == this) return;
  fEventID = source.fEventID;
  CopyBytes(fMacAddress, source.fMacAddress);
  fFormatID = source.fFormatID;
  fEventSequence = source.fEventSequence;
  CopyBytes(fRawData, source.fRawData);
  fEventReportStatus = source.fEventReportStatus;
  fEventReportTime = source.fEventReportTime;
  fEventReportRetryCounter = source.fEventReportRetryCounter;
  fManagerID = source.fManagerID;
  fAccountID = source.fAccountID;
  fReceiverInternalEvent = source.fReceiverInternalEvent;
  fOperatorID = source.fOperatorID;
  fTroubleID = source.fTroubleID;
  fReinserted = source.fReinserted;
  fEventGUID = source.fEventGUID;
  fIsOQ50PMessage = source.fIsOQ50PMessage;
  CopyBytes(fOQ50PURLList, source.fOQ50PURLList);
}

void TNXIPREvent::Renew() {
  std::vector<uint8_t> mac = std::move(fMacAddress);
  std::vector<uint8_t> raw = std::move(fRawData);
  std::vector<uint8_t> urls = std::move(fOQ50PURLList);
  // Made again in place, so that no field added later can keep an old value; the class has
  // no descendants (it is final), so this is the object's whole type.
  std::destroy_at(this);
  std::construct_at(this);
  mac.clear();
  raw.clear();
  urls.clear();
  fMacAddress = std::move(mac);
  fRawData = std::move(raw);
  fOQ50PURLList = std::move(urls);
}

std::unique_ptr<TNXIPREvent> TNXIPREvent::MakeToBeAssigned() {
  return std::unique_ptr<TNXIPREvent>(new TNXIPREvent(ToBeAssigned{}));
}

std::unique_ptr<TNXIPREvent> TNXIPREvent::Clone() const {
  std::unique_ptr<TNXIPREvent> copy = MakeToBeAssigned();
  copy->Assign(*this);
  return copy;
}

int32_t TNXIPREvent::EventToOutputStruct(TReportingEvent& record) const {
  // Every byte before the video data, padding included, then the time stamp.
  std::memset(&record, 0, offsetof(TReportingEvent, OQ50PURLData));
  record.ReportDateTime = 0;
  record.EventID = fEventID;
  record.EventSequence = fEventSequence;
  record.FormatID = fFormatID;
  std::copy_n(fRawData.begin(), std::min(fRawData.size(), kHostRawEventSize), record.RawEvent);
  record.IsOQ50PMessage = fIsOQ50PMessage ? 1 : 0;
  record.OQ50P_SizeURLData = static_cast<int32_t>(fOQ50PURLList.size());
  std::copy_n(fMacAddress.begin(), std::min<size_t>(fMacAddress.size(), 6), record.MACAddress);
  return fRawData.empty() ? HVNET_E_FAIL : HVNET_S_OK;
}

int32_t TNXIPREvent::EventToStruct(TReportingEvent& record) const {
  std::memset(&record, 0, sizeof record);
  const int32_t result = EventToOutputStruct(record);
  std::copy_n(fOQ50PURLList.begin(), std::min(fOQ50PURLList.size(), kHostVideoDataSize),
              record.OQ50PURLData);
  return result;
}

TNXIPREvent* TAccountEventList::FindEvent(int32_t EventID) {
  std::lock_guard guard(Lock());
  return FindEventHeld(EventID);
}

TNXIPREvent* TAccountEventList::FindEventHeld(int32_t EventID) {
  // The list's own slots: GetCount and GetItem would take the lock again for each.
  const int32_t count = TTList::GetCount();
  void* const* items = TTList::List();
  for (int32_t i = 0; i < count; ++i)
    if (auto* event = static_cast<TNXIPREvent*>(items[i]); event != nullptr && event->fEventID == EventID)
      return event;
  return nullptr;
}

void TAccountEventList::RemoveIfListed(TNXIPREvent* event) {
  if (event == nullptr) return;
  std::unique_ptr<TNXIPREvent> extra;
  {
    std::lock_guard guard(Lock());
    // Extract finds the event itself and gives null when it is not listed.
    TNXIPREvent* taken = ExtractHeld(event);
    if (taken == nullptr) return;
    extra = KeepAsSpare(std::unique_ptr<TNXIPREvent>(taken));
  }  // `extra` is freed outside the lock
}

std::unique_ptr<TNXIPREvent> TAccountEventList::NewEvent() {
  std::unique_ptr<TNXIPREvent> event;
  {
    std::lock_guard guard(Lock());
    if (!fSpares.empty()) {
      event = std::move(fSpares.back());
      fSpares.pop_back();
    }
  }
  if (!event) return std::make_unique<TNXIPREvent>();
  event->Renew();
  return event;
}

void THostEventList::AddCopy(const TNXIPREvent& event) {
  std::unique_ptr<TNXIPREvent> copy;
  {
    std::lock_guard guard(fInboxLock);
    if (!fSpares.empty()) {
      copy = std::move(fSpares.back());
      fSpares.pop_back();
    }
  }
  if (!copy) copy = TNXIPREvent::MakeToBeAssigned();
  copy->Assign(event);
  std::lock_guard guard(fInboxLock);
  fInbox.push_back(std::move(copy));
}

void THostEventList::AddFilled(std::vector<std::unique_ptr<TNXIPREvent>>& copies, size_t count) {
  std::lock_guard guard(fInboxLock);
  for (size_t i = 0; i < count; ++i) {
    fInbox.push_back(std::move(copies[i]));
    if (!fSpares.empty()) {
      copies[i] = std::move(fSpares.back());
      fSpares.pop_back();
    }
  }
}

size_t THostEventList::FindTakenHeld(int32_t EventID, size_t from) const {
  for (size_t i = std::max(from, fHead); i < fTaken.size(); ++i)
    if (fTaken[i]->fEventID == EventID) return i;
  return kNone;
}

size_t THostEventList::TakeInboxInHeld() {
  // The slots of the copies taken from the front go first (mostly all of them: the host
  // takes the copies in the order of their notices).
  fTaken.erase(fTaken.begin(), fTaken.begin() + static_cast<ptrdiff_t>(fHead));
  fHead = 0;
  std::vector<std::unique_ptr<TNXIPREvent>> extra;
  {
    std::lock_guard guard(fInboxLock);
    fInbox.swap(fEmptyInbox);
    if (fSpares.empty()) {
      fSpares.swap(fTakenSpares);
    } else {
      while (!fTakenSpares.empty() && fSpares.size() < kSpareCopies) {
        fSpares.push_back(std::move(fTakenSpares.back()));
        fTakenSpares.pop_back();
      }
    }
  }
  const size_t from = fTaken.size();
  if (from == 0) {
    fTaken.swap(fEmptyInbox);
  } else {
    for (std::unique_ptr<TNXIPREvent>& copy : fEmptyInbox) fTaken.push_back(std::move(copy));
    fEmptyInbox.clear();
  }
  return from;
}

std::unique_ptr<TNXIPREvent> THostEventList::TakeOutHeld(size_t at) {
  std::unique_ptr<TNXIPREvent> copy = std::move(fTaken[at]);
  if (at == fHead) {
    ++fHead;
  } else {
    fTaken.erase(fTaken.begin() + static_cast<ptrdiff_t>(at));
  }
  if (fHead == fTaken.size()) {
    fTaken.clear();
    fHead = 0;
  }
  return copy;
}

size_t THostEventList::GetCount() {
  std::lock_guard guard(fTakenLock);
  std::lock_guard inbox(fInboxLock);
  return fTaken.size() - fHead + fInbox.size();
}

void THostEventList::Clear() {
  std::vector<std::unique_ptr<TNXIPREvent>> taken;
  std::vector<std::unique_ptr<TNXIPREvent>> inbox;
  {
    std::lock_guard guard(fTakenLock);
    std::lock_guard inboxGuard(fInboxLock);
    taken.swap(fTaken);
    fHead = 0;
    inbox.swap(fInbox);
  }  // freed outside the locks
}

TNXIPREvent* TAccountEventList::GetTNXIPREvent(int32_t EventID) {
  DriverLog(kLogLevelInfo, "GetTNXIPREvent: BEGIN");
  if (GetCount() == 0) return nullptr;
  TNXIPREvent* event = FindEvent(EventID);
  DriverLog(kLogLevelInfo, "GetTNXIPREvent: END");
  return event;
}

TIPRInternalEvent* TIPRInternalEventList::GetIPRInternalEvent(int32_t EventID) {
  DriverLog(kLogLevelInfo, "GetIPRInternalEvent: BEGIN");
  TIPRInternalEvent* found = nullptr;
  {
    std::lock_guard guard(Lock());
    for (int32_t i = 0; i < GetCount() && found == nullptr; ++i)
      if (TIPRInternalEvent* entry = GetItem(i); entry != nullptr && entry->EventID == EventID)
        found = entry;
  }
  DriverLog(kLogLevelInfo, "GetIPRInternalEvent: END");
  return found;
}

namespace {

// Fills the receiver-event block and the status of the host's record from an event.
void FillWithStatus(const TNXIPREvent& event, TReportingEventWithStatus& record) {
  const uint8_t reinserted = record.InternalEvent.EventReinserted;
  event.EventToStruct(record.ReportingEvent);
  record.ReportingEvent.ReportDateTime = event.fEventReportTime;
  record.ReportingStatus = event.fEventReportStatus;
  record.InternalEvent.ReceiverInternalEvent = event.fReceiverInternalEvent ? 1 : 0;
  record.InternalEvent.AccountID = event.fAccountID;
  record.InternalEvent.OperatorID = event.fOperatorID;
  record.InternalEvent.TroubleID = event.fTroubleID;
  record.InternalEvent.EventReinserted = reinserted;  // the host's own flag
  record.InternalEvent.EventGUID = event.fEventGUID;
}

// The head of the output queue, or null when it is empty; the caller holds the driver lock,
// under which alone the queue changes, so the list's own lock is not taken again.
TNXIPREvent* HeadOf(TAccountEventList& list) { return list.HeadHeld(); }

// Frees the event when it is still in the list.
void RemoveEvent(TAccountEventList& list, TNXIPREvent* event) { list.RemoveIfListed(event); }

// The line of an answer of the automation software (`bytes` of them read).
void LogOutputAnswer(size_t bytes, OutputAnswer answer) {
  static constexpr const char* kNames[] = {"none", "ACK", "NAK", "heart beat"};
  DriverLogFormat(kLogLevelInfo, "HandleOutputAnswerBytes: %zu bytes, %s", bytes,
                  kNames[static_cast<int>(answer)]);
}

}  // namespace

int32_t TNRX840::NextEventId() {
  std::lock_guard guard(CS);
  if (fNextEventId == std::numeric_limits<int32_t>::max()) fNextEventId = 0;
  return ++fNextEventId;
}

// ---------------------------------------------------------------------------------------
// Copies for the host

void TNRX840::AddHostEvent(const TNXIPREvent& event, TAccountRegistrationType regType) {
  std::lock_guard guard(CS);
  AddHostEventHeld(event, regType);
}

void TNRX840::AddHostEventHeld(const TNXIPREvent& event, TAccountRegistrationType regType) {
  AddHostCopyHeld(event, regType == tartSMS ? WM_NewSMSEvent : WM_NewEvent,
                  event.fEventReportStatus);
}

void TNRX840::AddHostEventStatus(const TNXIPREvent& event) {
  std::lock_guard guard(CS);
  AddHostEventStatusHeld(event);
}

void TNRX840::AddHostEventStatusHeld(const TNXIPREvent& event) {
  AddHostCopyHeld(event, WM_EventStatusChanged, 0);
}

void TNRX840::AddHostCopyHeld(const TNXIPREvent& event, uint32_t message, intptr_t lParam) {
  if (fHostBatch.depth == 0) {
    fHRVS7Events.AddCopy(event);
    PostHostMessage(message, static_cast<uintptr_t>(event.fEventID), lParam);
    return;
  }
  THostBatch& batch = fHostBatch;
  if (batch.copies.size() <= batch.filled) batch.copies.resize(batch.filled + 1);
  std::unique_ptr<TNXIPREvent>& copy = batch.copies[batch.filled];
  if (!copy) copy = TNXIPREvent::MakeToBeAssigned();
  copy->Assign(event);
  ++batch.filled;
  // The batch is this thread's (it holds CS, under which the batch was opened): the notice
  // waits in it, as PostHostMessage would put it there.
  batch.notices.push_back({message, static_cast<uintptr_t>(event.fEventID), lParam});
}

void TNRX840::FlushHostBatchHeld() {
  THostBatch& batch = fHostBatch;
  // The copies first: the host fetches a copy when it reads its notice.
  if (batch.filled > 0) fHRVS7Events.AddFilled(batch.copies, batch.filled);
  batch.filled = 0;
  if (batch.notices.empty()) return;
  // A message that cannot be delivered is lost; the driver goes on.
  (void)platform::PostThreadMessages(fClientThreadID.load(), batch.notices.data(),
                                     batch.notices.size());
  batch.notices.clear();
}

TNRX840::THostBatchScope::THostBatchScope(TNRX840& driver) : driver_(driver) {
  THostBatch& batch = driver.fHostBatch;
  if (batch.depth++ == 0) batch.owner.store(platform::CurrentThreadId(), std::memory_order_relaxed);
}

TNRX840::THostBatchScope::~THostBatchScope() {
  THostBatch& batch = driver_.fHostBatch;
  if (--batch.depth > 0) return;
  driver_.FlushHostBatchHeld();
  batch.owner.store(0, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------
// The reporting loop

int32_t TNRX840::QueueEventForOutput(TNXIPREvent* event, TAccountRegistrationType regType,
                                     bool storeAsNew, bool store) {
  std::lock_guard guard(CS);
  return QueueEventForOutputHeld(event, regType, storeAsNew, store);
}

int32_t TNRX840::QueueEventForOutputHeld(TNXIPREvent* event, TAccountRegistrationType regType,
                                         bool storeAsNew, bool store) {
  if (event == nullptr) return HVNET_E_FAIL;
  if (IsOutputDeviceReadyHeld())
    event->fEventReportStatus = fOutputDevice->OutputAckNack ? tesWaitingForACK : tesQueued;
  else
    event->fEventReportStatus = tesCMSDown;
  if (store) {
    if (storeAsNew)
      AddHostEventHeld(*event, regType);
    else
      AddHostEventStatusHeld(*event);
  }
  if (IsOutputDeviceReadyHeld())
    ReportHeadEventHeld(event->fEventReportStatus == tesQueued);
  else if (event->fEventReportStatus == tesQueued)
    RemoveEvent(fEvents, event);
  return HVNET_S_OK;
}

int32_t TNRX840::ReportNextEvent() {
  std::lock_guard guard(CS);
  return ReportNextEventHeld();
}

int32_t TNRX840::ReportNextEventHeld() {
  if (!fOutputDevice) return HVNET_E_FAIL;
  if (fReportNesting > 0) {
    // Inside a reporting step: the outermost step reports the next event when this one
    // is done.
    fReportNextPending = true;
    return HVNET_S_OK;
  }
  ++fReportNesting;
  struct Leave {
    int32_t& nesting;
    ~Leave() { --nesting; }
  } leave{fReportNesting};
  do {
    fReportNextPending = false;
    TNXIPREvent* head = HeadOf(fEvents);
    if (head == nullptr) break;
    // A change of status only: the registration type picks the host's notice for a new
    // event alone, so the account is not looked up (a cold look-up in a large station).
    QueueEventForOutputHeld(head, tartIP, false, true);
  } while (fReportNextPending && fOutputDevice);
  return HVNET_S_OK;
}

void TNRX840::ReportHeldBackEvents(uint32_t managerID) {
  std::lock_guard guard(CS);
  if (!fOutputDevice || fOutputDevice->OutputAckNack || fWaitingForACK) return;
  if (static_cast<uint32_t>(fOutputDevice->ManagerID) != managerID) return;
  if (HeadOf(fEvents) == nullptr || !IsOutputDeviceReadyHeld()) return;
  if (fOutputInFlight.Of(managerID) >= kOutputEventsOnTheirWay) return;
  ReportHeadEventHeld(true);
}

void TNRX840::ResumeReporting() {
  std::lock_guard guard(CS);
  // The restore event resumes reporting only when it is itself reported; held events must
  // not wait for the next alarm when it is not.
  if (fWaitingForACK || HeadOf(fEvents) == nullptr || !IsOutputDeviceReadyHeld()) return;
  ReportHeadEventHeld(!fOutputDevice->OutputAckNack);
}

void TNRX840::SetQueuedEventsStatus(TEventStatus status, bool drop) {
  std::lock_guard guard(CS);
  if (fEvents.GetCount() < 2) return;
  std::vector<TNXIPREvent*> behind;
  for (int32_t i = 1; i < fEvents.GetCount(); ++i) behind.push_back(fEvents.GetItem(i));
  for (TNXIPREvent* event : behind) {
    event->fEventReportStatus = status;
    AddHostEventStatusHeld(*event);
    if (drop) RemoveEvent(fEvents, event);
  }
}

void TNRX840::ReportHeadEvent(bool removeAfterSending) {
  std::lock_guard guard(CS);
  ReportHeadEventHeld(removeAfterSending);
}

void TNRX840::ReportHeadEventHeld(bool removeAfterSending) {
  if (!fOutputDevice || fWaitingForACK || fOutputStopping) return;
  TNXIPREvent* head = HeadOf(fEvents);
  if (head == nullptr) return;
  const bool ackNack = fOutputDevice->OutputAckNack;
  // Without ACKs nothing else limits what goes to the library, which holds a bounded number
  // of writes for a link that takes nothing and fails the rest after they were counted as
  // reported: the queue keeps the head until the library hands enough back
  // (ReportHeldBackEvents).
  if (!ackNack && fOutputInFlight.Of(static_cast<uint32_t>(fOutputDevice->ManagerID)) >=
                      kOutputEventsOnTheirWay)
    return;
  bool remove = removeAfterSending;
  TReportingEvent record;
  if (head->EventToOutputStruct(record) == HVNET_S_OK) {
    const int32_t sent = SendEventToOutputHeld(record);
    if (sent >= 0) {
      ++head->fEventReportRetryCounter;
      if (!ackNack)
        head->fEventReportStatus = tesReported;
      else if (head->fEventReportStatus != tesACKTimedOut)
        head->fEventReportStatus = tesReportedWaitingForACK;
      head->fEventReportTime = platform::Now();
    } else if (sent == E_HVNET_INVALID_EVENT_CRC) {
      head->fEventReportStatus = tesInvalidEventCRC;
      remove = true;
    } else if (sent == E_HVNET_INVALID_EVENT_FORMAT) {
      head->fEventReportStatus = tesInvalidEventFormat;
      remove = true;
    } else {
      head->fEventReportStatus = tesCMSDown;
    }
  } else {
    // Nothing the automation software could take (a video-verification event carries no
    // raw event; its receiver event goes out on its own): passed over, so the events
    // behind it are not held up waiting for an answer that never comes.
    head->fEventReportStatus = tesNotReportable;
    remove = true;
  }
  AddHostEventStatusHeld(*head);
  if (remove) {
    RemoveEvent(fEvents, head);
    // With nothing sent and waiting for its answer, the next event goes out now; in ACK/NAK
    // mode no answer would ever come to move the queue on.
    if (!fWaitingForACK) ReportNextEventHeld();
  }
}

int32_t TNRX840::SendEventToOutput(const TReportingEvent& record) {
  std::lock_guard guard(CS);
  return SendEventToOutputHeld(record);
}

int32_t TNRX840::SendEventToOutputHeld(const TReportingEvent& record) {
  if (!IsOutputDeviceReadyHeld()) return HVNET_E_FAIL;
  // New bytes for the automation software (TNXPID0011_RawMessage) as their fields, without
  // the message; the event's text is written into this thread's room (a format that writes
  // nothing leaves it empty, as it left a new message's), with the output device's format
  // options written over the room's own (their blocks kept).
  struct Room {
    OutputMessage text;
    OutputFormatOptions options;
  };
  thread_local Room room;
  OutputMessage& text = room.text;
  // With ACKs the answer (or its wait ending) moves the queue on and one message is on its
  // way at most: its completion, which would only be counted back, is not asked for, and
  // nobody reads its GUID, so none is drawn.
  const bool ackNack = fOutputDevice->OutputAckNack;
  hn_frame msg = halvion_network::NewFrame(HN_FRAME_RAW, !ackNack);
  msg.retry_count_max = 1;
  msg.flow_options = 0;
  msg.tag = kTagOutputEvent;
  fOutputDevice->FillFormatOptions(room.options);
  int32_t result = ConvertEvent(room.options, record, text);
  if (result < 0) return result;
  msg.data = text.data();
  msg.data_size = static_cast<uint32_t>(text.size());
  if (ackNack) msg.options = HN_PUSH_UNANSWERED;
  fWaitingForACK = false;
  // The write's transmit notice goes to the thread that owns the library's managers, which
  // passes it on to the host. Written from another thread, that notice could be passed on
  // before this thread's batch: what the host was told before the write goes first. Written
  // from the owner itself, the notice is passed on after the step it is in, whose batch is
  // posted before the step ends: the batch stays open, one list hold and one post for the
  // whole step.
  if (fOutputDevice->OwnerThreadID != platform::CurrentThreadId()) FlushHostBatchHeld();
  result = SendFrameToManager(fOutputDevice->ManagerID, msg);
  if (result >= 0) {
    fLastSentToOutput = TOutputSent::kEvent;
    fLastSentEventID = record.EventID;
    if (!ackNack) fOutputInFlight.Sent(static_cast<uint32_t>(fOutputDevice->ManagerID));
  }
  if (result >= 0 && fOutputDevice->OutputAckNack) {
    fWaitingForACK = true;
    if (fSMThread)
      fSMThread->ArmAckTimer(-static_cast<int64_t>(std::max(fOutputDevice->WaitForACK, 0)) *
                             10'000'000);
  }
  return result;
}

void TNRX840::SetHeadEventAnswer(uint8_t answer) {
  std::lock_guard guard(CS);
  if (TNXIPREvent* head = HeadOf(fEvents)) SetEventAnswerHeld(*head, answer);
}

void TNRX840::SetEventAnswerHeld(TNXIPREvent& head, uint8_t answer) {
  head.fEventReportStatus = answer == kOutputAnswerACK ? tesACKed : tesNACKed;
  head.fEventReportTime = platform::Now();
}

int32_t TNRX840::HandleOutputAnswerBytes(netmsg::TNXCustomMessage& msg) {
  const auto* raw = dynamic_cast<const netmsg::TNXStreamMessage*>(&msg);
  if (raw == nullptr) return HVNET_E_FAIL;
  const std::vector<uint8_t>& data = raw->Data.Bytes();
  const OutputAnswer answer = ClassifyOutputAnswer(data);
  LogOutputAnswer(data.size(), answer);
  if (answer == OutputAnswer::None) return HVNET_E_FAIL;
  std::lock_guard guard(CS);
  // The library's answer bytes arrive on the state-machine thread: an ACK taken here is
  // handled in the same step, without a wake-up of its own; any other thread wakes it.
  TakeOutputAnswerHeld(answer, fSMThread && fSMThread->IsCurrentThread());
  return HVNET_S_OK;
}

int32_t TNRX840::TakeOutputAnswerByte(void* driver, uint32_t managerID, uint8_t byte) {
  auto& self = *static_cast<TNRX840*>(driver);
  // Every byte left arrives on the state-machine thread and is counted until it is taken
  // there; while any is, the bytes after it are left too, so that none overtakes it.
  const auto leave = [&self] {
    self.fOutputAnswersHandedOn.fetch_add(1, std::memory_order_release);
    return 0;
  };
  if (self.fOutputAnswersHandedOn.load(std::memory_order_acquire) > 0) return leave();
  const OutputAnswer answer = ClassifyOutputAnswer(std::span<const uint8_t>(&byte, 1));
  // Never a wait for the lock here: the thread that holds it may be stopping this channel
  // and waiting for its thread. The state-machine thread takes what is left to it.
  std::unique_lock guard(self.CS, std::try_to_lock);
  if (answer == OutputAnswer::None || !guard.owns_lock() || !self.fOutputDevice ||
      static_cast<uint32_t>(self.fOutputDevice->ManagerID) != managerID)
    return leave();
  LogOutputAnswer(1, answer);
  self.TakeOutputAnswerHeld(answer, true);
  return 1;
}

void TNRX840::TakeOutputAnswerHeld(OutputAnswer answer, bool here) {
  // The host's copies and notices of the answer's steps go in one list hold and one post.
  const THostBatchScope batch(*this);
  bool handleNow = false;
  if (answer == OutputAnswer::ACK || answer == OutputAnswer::NAK) {
    // An answer is the answer to the message sent last, and to that one only: the answer
    // to a link test (or to nothing, or a second answer to one message) acknowledges no
    // event, so an alarm the automation software has not confirmed stays in the queue.
    const TOutputSent answered = fLastSentToOutput;
    fLastSentToOutput = TOutputSent::kNothing;
    TNXIPREvent* head = HeadOf(fEvents);
    if (answered == TOutputSent::kEvent && head != nullptr &&
        head->fEventID == fLastSentEventID && head->fEventReportRetryCounter > 0) {
      SetEventAnswerHeld(*head, answer == OutputAnswer::ACK ? kOutputAnswerACK : kOutputAnswerNAK);
      // Nothing else goes out until the ACK handling has taken this answer (it may come
      // after the head's ACK wait ended).
      fWaitingForACK = true;
      if (here)
        handleNow = true;
      else if (fSMThread)
        fSMThread->SignalAck();
    }
  }
  ClearOutputDeviceTroubleHeld();
  // An answer resumes reporting: a head that waits for nothing (parked after its last
  // retry, or not sent while the link was down) goes out again.
  if (!fWaitingForACK && HeadOf(fEvents) != nullptr && IsOutputDeviceReadyHeld())
    ReportHeadEventHeld(!fOutputDevice->OutputAckNack);
  if (handleNow) {
    if (fSMThread) fSMThread->EndAckWait();
    HandleAckTimerHeld();
  }
}

void TNRX840::HandleOutputAnswer() {
  std::lock_guard guard(CS);
  HandleOutputAnswerHeld();
}

void TNRX840::HandleOutputAnswerHeld() {
  if (!fOutputDevice) return;
  const THostBatchScope batch(*this);
  TNXIPREvent* head = HeadOf(fEvents);
  if (head == nullptr) return;
  const int32_t limit = fOutputDevice->ReportRetryMax;
  switch (head->fEventReportStatus) {
    case tesACKed:
      AddHostEventStatusHeld(*head);
      RemoveEvent(fEvents, head);
      ClearOutputDeviceTroubleHeld();
      ReportNextEventHeld();
      break;
    case tesNACKed:
      ClearOutputDeviceTroubleHeld();
      if (head->fEventReportRetryCounter < limit) {
        ReportHeadEventHeld(false);
      } else {
        AddHostEventStatusHeld(*head);
        RemoveEvent(fEvents, head);
        ReportNextEventHeld();
      }
      break;
    default:
      if (head->fEventReportRetryCounter < limit) {
        head->fEventReportStatus = tesWaitingForACK;
        ReportHeadEventHeld(false);
      } else {
        head->fEventReportStatus = tesACKTimedOut;
        AddHostEventStatusHeld(*head);
        RaiseOutputDeviceTrouble();
        // The others keep their places behind the head, which stays and is sent again when
        // reporting resumes: the queue alone sends them, once each and in order, and the
        // host inserts events again only when the program starts.
        SetQueuedEventsStatus(tesCMSDown, false);
      }
      break;
  }
}

// ---------------------------------------------------------------------------------------
// The host's fetches

// The copies for the host are taken under their list's own lock, not the driver lock: the
// host fetches one after each notice, and waiting for the driver lock it would be woken by
// a release of the state-machine thread, which holds that lock for each whole frame.
int32_t TNRX840::GetEventWithStatus(TReportingEventWithStatus* Event) {
  if (Event == nullptr) return HVNET_E_FAIL;
  if (!fHRVS7Events.TakeRead(Event->ReportingEvent.EventID,
                             [&](const TNXIPREvent& copy) { FillWithStatus(copy, *Event); }))
    return E_HVNET_EVENT_NOT_FOUND;
  return HVNET_S_OK;
}

int32_t TNRX840::GetEvent(TReportingEvent* Event) {
  if (Event == nullptr) return HVNET_E_FAIL;
  std::lock_guard guard(CS);
  TNXIPREvent* event = fEvents.FindEvent(Event->EventID);
  if (event == nullptr) return E_HVNET_EVENT_NOT_FOUND;
  const double reportTime = Event->ReportDateTime;
  event->EventToStruct(*Event);
  Event->ReportDateTime = reportTime;
  fEvents.Remove(event);
  return HVNET_S_OK;
}

int32_t TNRX840::UpdateEventStatus(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus,
                                   double* EventReportTime) {
  return fHRVS7Events.TakeRead(EventId,
                               [&](const TNXIPREvent& copy) {
                                 if (EventStatus != nullptr) *EventStatus = copy.fEventReportStatus;
                                 if (EventGUID != nullptr) *EventGUID = copy.fEventGUID;
                                 if (EventReportTime != nullptr)
                                   *EventReportTime = copy.fEventReportTime;
                               })
             ? HVNET_S_OK
             : HVNET_E_FAIL;
}

// ---------------------------------------------------------------------------------------
// Receiver events

namespace {

// Creates a receiver event in the output queue: format 0, receiver flag, tesQueued, its
// Contact ID record composed by the output device. `accountId` 0: an event of no account.
// Null when the record cannot be made.
TNXIPREvent* CreateReceiverEvent(TNRX840& r, const TIPRInternalEvent& config, int32_t id,
                                 std::span<const uint8_t> mac, int32_t accountId,
                                 const std::span<const uint8_t>* accountNo, int32_t zoneNo) {
  auto event = std::make_unique<TNXIPREvent>();
  event->fEventID = r.NextEventId();
  event->fFormatID = 0;
  event->fReceiverInternalEvent = true;
  event->fEventReportStatus = tesQueued;
  event->fTroubleID = id;
  event->fMacAddress.assign(mac.begin(), mac.end());
  event->fMacAddress.resize(6, 0);
  event->fAccountID = accountId;

  netmsg::TNXMemoryStream code;
  code.Assign(config.ReportingCode);
  netmsg::TNXMemoryStream res;
  netmsg::TNXMemoryStream number;
  // The event of an account carries the account's number, "0000" when it has none; only
  // an event of no account carries the receiver's own number.
  const bool withNumber = accountNo != nullptr;
  if (withNumber) number.Assign(std::vector<uint8_t>(accountNo->begin(), accountNo->end()));
  const int32_t composed = ComposeCIDReceiverTrouble(r.fOutputDevice->FormatOptions(), &code, id, &res,
                                                     withNumber ? &number : nullptr, zoneNo);
  if (composed < 0) return nullptr;
  event->fRawData = res.Bytes();
  TNXIPREvent* raw = event.get();
  r.fEvents.Add(event.release());
  return raw;
}

// Hands a new receiver event on: reportable ones to the reporting loop, the others only
// to the host with tesNotReportable.
void HandOnReceiverEvent(TNRX840& r, TNXIPREvent* event, const TIPRInternalEvent& config,
                         TAccountRegistrationType regType, bool store) {
  if (config.Reportable) {
    r.QueueEventForOutput(event, regType, true, store);
  } else {
    event->fEventReportStatus = tesNotReportable;
    if (store) r.AddHostEvent(*event, regType);
    RemoveEvent(r.fEvents, event);
  }
}

}  // namespace

int32_t TNRX840::InsertReceiverTrouble(int32_t id, int32_t operatorID, const uint8_t* macAddress) {
  DriverLogFormat(kLogLevelInfo, "InsertReceiverTrouble: receiver event %d, operator %d", id,
                  operatorID);
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  TIPRInternalEvent* config = fInternalEvents.GetIPRInternalEvent(id);
  if (config == nullptr) return HVNET_E_FAIL;
  std::vector<uint8_t> mac(6, 0);
  TNXIPRAccount* account = nullptr;
  if (macAddress != nullptr) {
    mac.assign(macAddress, macAddress + 6);
    account = fAccounts.GetTNXIPRAccount(std::span<const uint8_t>(mac));
  }
  std::span<const uint8_t> number;
  if (account != nullptr) {
    HandOnPendingLossOf(*account);
    number = account->fAccountNo;
  }
  TNXIPREvent* event = CreateReceiverEvent(*this, *config, id, mac,
                                           account != nullptr ? account->fAccountId : 0,
                                           account != nullptr ? &number : nullptr, 0);
  if (event == nullptr) return HVNET_E_FAIL;
  event->fOperatorID = operatorID;
  HandOnReceiverEvent(*this, event, *config, tartIP, true);
  return HVNET_S_OK;
}

void TNRX840::InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress) {
  InsertReceiverTrouble(EventId, OperatorID, MACAddress);
}

int32_t TNRX840::InsertAccountInternalEvent(int32_t accountId,
                                            const std::vector<uint8_t>& accountNo, int32_t id) {
  DriverLogFormat(kLogLevelInfo, "InsertAccountInternalEvent: receiver event %d, account %d", id,
                  accountId);
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(accountId);
  if (account == nullptr) return HVNET_E_FAIL;
  // Its loss, still pending, goes first (the number may be the account's own, which the
  // loss does not touch).
  HandOnPendingLossOf(*account);
  return InsertAccountReceiverEvent(account->fAccountId, account->fMACAddress, accountNo,
                                    account->fRegistrationType, id);
}

int32_t TNRX840::InsertAccountReceiverEvent(int32_t accountId, std::span<const uint8_t> mac,
                                            std::span<const uint8_t> accountNo,
                                            TAccountRegistrationType regType, int32_t id) {
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  TIPRInternalEvent* config = fInternalEvents.GetIPRInternalEvent(id);
  if (config == nullptr) return HVNET_E_FAIL;
  TNXIPREvent* event = CreateReceiverEvent(*this, *config, id, mac, accountId, &accountNo, 0);
  if (event == nullptr) return HVNET_E_FAIL;
  HandOnReceiverEvent(*this, event, *config, regType, true);
  return HVNET_S_OK;
}

int32_t TNRX840::InsertAccountOQ50PEvent(int32_t accountId, const std::vector<uint8_t>& accountNo,
                                         int32_t zoneNo, int32_t id) {
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(accountId);
  if (account == nullptr) return HVNET_E_FAIL;
  TIPRInternalEvent* config = fInternalEvents.GetIPRInternalEvent(id);
  if (config == nullptr || !config->Reportable) return HVNET_E_FAIL;
  HandOnPendingLossOf(*account);
  const std::span<const uint8_t> number = accountNo;
  TNXIPREvent* event =
      CreateReceiverEvent(*this, *config, id, account->fMACAddress, account->fAccountId, &number, zoneNo);
  if (event == nullptr) return HVNET_E_FAIL;
  return QueueEventForOutputHeld(event, account->fRegistrationType, true, false);
}

void TNRX840::ReinsertEvent(const TReportingEventWithStatus* Event) {
  if (Event == nullptr) return;
  std::lock_guard guard(CS);
  const TReportingEvent& record = Event->ReportingEvent;
  const TInternalEvent& internal = Event->InternalEvent;
  const bool receiverEvent = internal.ReceiverInternalEvent != 0;
  TIPRInternalEvent* config = nullptr;
  if (receiverEvent) {
    config = fInternalEvents.GetIPRInternalEvent(internal.TroubleID);
    if (config == nullptr) return;
  }
  auto created = std::make_unique<TNXIPREvent>();
  TNXIPREvent* event = created.get();
  event->fEventID = NextEventId();
  event->fFormatID = record.FormatID;
  event->fAccountID = internal.AccountID;
  event->fTroubleID = internal.TroubleID;
  event->fEventSequence = record.EventSequence;
  event->fReceiverInternalEvent = receiverEvent;
  event->fEventGUID = internal.EventGUID;
  event->fRawData.assign(record.RawEvent, record.RawEvent + kHostRawEventSize);
  event->fMacAddress.assign(record.MACAddress, record.MACAddress + 6);
  event->fOQ50PURLList.assign(record.OQ50PURLData, record.OQ50PURLData + kHostVideoDataSize);
  event->fIsOQ50PMessage = record.IsOQ50PMessage != 0;
  event->fEventReportStatus = tesQueued;
  fEvents.Add(created.release());

  const bool reportable = !receiverEvent || config->Reportable;
  if (reportable) {
    TAccountRegistrationType regType = tartIP;
    if (TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(internal.AccountID))
      regType = account->fRegistrationType;
    QueueEventForOutputHeld(event, regType, false, true);
  } else {
    AddHostEventStatusHeld(*event);
    RemoveEvent(fEvents, event);
  }
}
