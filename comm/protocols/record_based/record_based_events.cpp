// Buffered and live events of the record-based panels: the live-event registration, the
// first sync that tells which ids of the panel's event banks are new, one buffered-event
// request per range, the arrival of the decoded events and the end of each request, and the
// cancel. The link decodes the chunks of a request into the site's status model; the site
// manager hands this file the link's notices on the main thread.
#include <algorithm>
#include <array>
#include <exception>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0020_messages.h"

namespace comm {

using namespace netmsg;

namespace {

// As an upper id it means no limit, so a first sync covers everything from the lower id on. It is
// also the largest count EventsClampCount gives.
constexpr uint32_t kEventsOpenEnded = 0xFFFFFFFF;
// A fixed number of WQ1550 events is read as the last ones of the bank, at most this many.
constexpr uint32_t kEventsWQWindow = 256;
constexpr uint32_t kEventsRegisterLiveType = 20;
constexpr uint32_t kEventsFirstSyncType = 34;
// Also used for the V1 first sync, while the other families send theirs as kEventsFirstSyncType.
constexpr uint32_t kEventsReadType = 0;
constexpr uint32_t kEventsUploadFinishedType = 56;
// The WQ1550's event bank in its own event messages.
constexpr uint8_t kEventsWQBank = 1;
// Banks below this number have an entry of their own in UploadingBufferedEventsBank on V2. Both
// the request and its end test against it before they index the array.
constexpr int kEventsBankFlags = 5;

// Whether the list holds a range of Bank that ends above UpperID (compared unsigned): the
// panel's new range is then already covered by what the store still has to read.
bool EventsStoredRangeAbove(const TBufferedEventObjectRangeList& List, uint32_t Bank, uint32_t UpperID) {
  // The ids are kept signed, so a negative high id is passed over before the cast could make it a
  // huge one. Equal ends don't count as covered: with a stored range up to 500, a panel range up
  // to 499 is covered and one up to 500 is not.
  for (int i = 0; i < List.Count(); ++i) {
    const TBufferedEventObjectRange* r = List.GetItem(i);
    if (r && static_cast<uint32_t>(r->EventBank) == Bank && r->EventHighID >= 0 &&
        static_cast<uint32_t>(r->EventHighID) > UpperID)
      return true;
  }
  return false;
}

// A first sync on its way: live events wait, the counters of the upload start over with
// the expected total.
void EventsStartUpload(TRecordBasedCOMProtocol& P, TPanelInfo* PanelInfo, uint32_t Total) {
  // The pause lasts until the first-sync answer, where NXProcess_FirstSyncAnswer starts live
  // events again.
  P.NXPauseLiveEventProcess(PanelInfo);
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  progress.NXBufferEventJobID = 0;
  progress.SetEventCount(0);
  // FirstSyncAnswerWQ reads this back as the number of last events asked for; 0 means that the
  // panel's reported range is taken as it is.
  progress.TotalEvent = Total;
  GetSiteManager().RaiseSetBufferedEventsCount(PanelInfo, 0);
}

// Brings a 64-bit count into the range of the 32-bit counters: -3 gives 0 and 5000000000 gives
// 4294967295.
uint32_t EventsClampCount(int64_t Count) {
  return static_cast<uint32_t>(std::clamp<int64_t>(Count, 0, int64_t{kEventsOpenEnded}));
}

}  // namespace

TAccount* TRecordBasedCOMProtocol::Account() const { return fOwner ? fOwner->Account() : nullptr; }

void TRecordBasedCOMProtocol::SetMonitoringEnabled(TPanelInfo* PanelInfo, bool Value) {
  StoreMonitoringEnabled(PanelInfo, Value);
}

// ---------------------------------------------------------------------------------------
// Live events

HRESULT TRecordBasedCOMProtocol::NXRegisterLiveEvent(TPanelInfo* PanelInfo, uint32_t& JobID, TNXEventGroup EventGroup,
                                                     bool LastMsg) {
  if (!PanelInfo) return E_FAIL;
  // A caller's own id is kept and 0 asks for a new one. Either way it goes back through the
  // reference, which NXMonitoringStop relies on to recognise the answer later.
  if (JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  if (IsWQ()) Retry(&batch, PanelInfo);
  const uint8_t priority = GetSiteManager().CommandPriority();
  if (IsWQ()) {
    auto registration = std::make_unique<TNXPID0020_Message_RegisterLiveEvents>();
    // For the WQ1550 the event group comes down to one question: with eg_Security its bank is
    // added, otherwise the registration names no bank. The other families send the group itself.
    if (EventGroup.Contains(TNXEventType::eg_Security)) registration->AddBank(kEventsWQBank, 1);
    registration->Priority = priority;
    Retry(registration.get(), PanelInfo);
    batch.InMsgList.Add(std::move(registration));
  } else {
    auto registration = std::make_unique<TNXPID0003_RegisterLiveMessage>();
    registration->EventGroup = EventGroup;
    registration->Priority = priority;
    Retry(registration.get(), PanelInfo);
    batch.InMsgList.Add(std::move(registration));
  }
  return SiteWriteMessage(fOwner, &batch, JobID, false, kEventsRegisterLiveType, LastMsg, nullptr, true, false);
}

// Stopping is itself a registration, sent with the event group the caller passes. Its job id is
// stored only after a successful write, and NXProcess_RegisterLiveEvent tells a stop from a start
// by that id. The WQ1550 refuses.
HRESULT TRecordBasedCOMProtocol::NXMonitoringStop(TPanelInfo* PanelInfo, TNXEventGroup EventGroup) {
  uint32_t job = NewJobID();
  if (IsWQ()) return E_FAIL;
  const HRESULT result = NXRegisterLiveEvent(PanelInfo, job, EventGroup, true);
  if (result >= 0 && PanelInfo) PanelInfo->MonitoringStopJobID = job;
  return result;
}

// Whether monitoring goes on or off is decided by comparing the job id with the stored start and
// stop ids, not by the message. A successful registration under another id leaves the monitoring
// state alone. The result is 0 as soon as one registration succeeded, and E_FAIL if the batch
// holds none.
HRESULT TRecordBasedCOMProtocol::NXProcess_RegisterLiveEvent(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!info || !BatchMsg) return E_FAIL;
  HRESULT result = E_FAIL;
  const bool start = JobID == info->MonitoringStartJobID;
  const bool stop = JobID == info->MonitoringStopJobID;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* m = out.GetItems(i);
    const bool registration = IsWQ() ? dynamic_cast<TNXPID0020_Message_RegisterLiveEvents*>(m) != nullptr
                                     : dynamic_cast<TNXPID0003_RegisterLiveMessage*>(m) != nullptr;
    if (!registration) continue;
    // A refusal turns monitoring off for a start and a stop alike. The loop goes on, so a later
    // success under the start id turns it on again.
    if (m->ResultCode < 0) {
      if (start || stop) SetMonitoringEnabled(info, false);
      continue;
    }
    if (start) {
      SetMonitoringEnabled(info, true);
    } else if (stop) {
      SetMonitoringEnabled(info, false);
    }
    // The V1 first sync doesn't pause live events, so only the other families may have a pause to
    // end here.
    if (!IsV1()) NXStartLiveEventProcess(info);
    result = 0;
  }
  return result;
}

void TRecordBasedCOMProtocol::NXPauseLiveEventProcess(TPanelInfo* PanelInfo) {
  if (PanelInfo) PanelInfo->HandleLiveEvents = false;
}

void TRecordBasedCOMProtocol::NXStartLiveEventProcess(TPanelInfo* PanelInfo) {
  if (PanelInfo) PanelInfo->HandleLiveEvents = true;
}

// False between a pause and the next start, and for a null panel.
bool TRecordBasedCOMProtocol::NXProcessLiveEvent(TPanelInfo* PanelInfo) const {
  return PanelInfo && PanelInfo->HandleLiveEvents;
}

// ---------------------------------------------------------------------------------------
// First sync

HRESULT TRecordBasedCOMProtocol::NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t EventID,
                                                     int32_t EventCount, int32_t) {
  // This overload serves V1 and the WQ1550. V2 is asked bank by bank and has to come through the
  // overload with the range list.
  if (!PanelInfo || IsV2()) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  if (IsV1()) {
    int32_t lower = EventID;
    // A negative EventID means the caller names no starting point: the highest stored id is looked
    // up, and 0 takes its place if the lookup fails.
    if (lower < 0) {
      lower = 0;
      if (!GetSiteManager().GetHighestEventID(Account(), lower, false)) lower = 0;
    }
    auto first = std::make_unique<TNXPID0003_FirstSyncMessage>();
    first->Priority = 1;
    first->BankParams.LowerID = static_cast<uint32_t>(lower);
    first->BankParams.UpperID = kEventsOpenEnded;
    Retry(first.get(), PanelInfo);
    batch.InMsgList.Add(std::move(first));
    return SiteWriteMessage(fOwner, &batch, JobID, false, kEventsReadType, true, nullptr, false, false);
  }
  // Held off for the length of the upload; NXHandleBufferEventUploadFinished sets it again when
  // the last request is done.
  PanelInfo->EnableRetrieveMissingEvents = false;
  Retry(&batch, PanelInfo);
  auto zero = std::make_unique<TNXPID0020_Message_FirstSyncZero>();
  TNXPID0020_Message_BankInfo_Item& bank = zero->Banks.Add();
  bank.BankID = kEventsWQBank;
  // The WQ1550 is asked for its bank from id 1 whatever EventID says. The cut to the last
  // EventCount events is made when the answer arrives, from the total stored after the write.
  bank.BankLowerID = 1;
  bank.BankUpperID = kEventsOpenEnded;
  Retry(zero.get(), PanelInfo);
  batch.InMsgList.Add(std::move(zero));
  // The upload state starts only if this write succeeds, so a failed one leaves live events
  // running. The wanted number is held to the window: 40 stays 40 and 1000 becomes 256.
  const HRESULT result = SiteWriteMessage(fOwner, &batch, JobID, true, kEventsFirstSyncType, true, nullptr, false, false);
  // A negative count asks for no window, as 0 does.
  if (result >= 0)
    EventsStartUpload(*this, PanelInfo, std::min(static_cast<uint32_t>(std::max(EventCount, 0)), kEventsWQWindow));
  return result;
}

HRESULT TRecordBasedCOMProtocol::NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                     TBufferedEventObjectRangeList* EventRangeList) {
  // Each bank is asked from the id after the highest one in the store: with 120 stored the lower
  // id is 121, with nothing stored it is 1.
  if (!PanelInfo || !EventRangeList || IsV1()) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  IEngineSiteManager& sm = GetSiteManager();
  // Held in 64 bits so that the + 1 below can't overflow: a highest id of 2147483647 becomes
  // 2147483648, which still fits the unsigned lower id.
  std::array<int64_t, 8> highest{};
  for (int32_t bank = 0; bank < 8; ++bank) {
    // The skipped entries stay 0 and aren't read, as the WQ1550 request uses its own bank alone.
    if (IsWQ() && bank != kEventsWQBank) continue;
    int32_t id = 0;
    if (!sm.GetHighestEventIDPerBank(Account(), bank, id)) id = 0;
    highest[static_cast<size_t>(bank)] = id;
  }
  PanelInfo->EnableRetrieveMissingEvents = false;
  TNXBatchMessage batch;
  batch.Priority = 1;
  if (IsV2()) {
    auto ex = std::make_unique<TNXPID0003_FirstSyncExMessage>();
    ex->Priority = 1;
    for (uint8_t bank = 0; bank < 8; ++bank)
      ex->BankList.Add(std::make_unique<TNXPID0003_BankInfo>(
          bank, static_cast<uint32_t>(highest[bank] + 1), kEventsOpenEnded));
    Retry(ex.get(), PanelInfo);
    batch.InMsgList.Add(std::move(ex));
  } else {
    Retry(&batch, PanelInfo);
    auto zero = std::make_unique<TNXPID0020_Message_FirstSyncZero>();
    zero->Priority = 1;
    TNXPID0020_Message_BankInfo_Item& item = zero->Banks.Add();
    item.BankID = kEventsWQBank;
    item.BankLowerID = static_cast<uint32_t>(highest[kEventsWQBank] + 1);
    item.BankUpperID = kEventsOpenEnded;
    Retry(zero.get(), PanelInfo);
    batch.InMsgList.Add(std::move(zero));
  }
  const HRESULT result = SiteWriteMessage(fOwner, &batch, JobID, true, kEventsFirstSyncType, true, nullptr, false, false);
  // With a total of 0 the WQ1550 answer isn't cut to a fixed number, and the V2 answer counts up
  // from nothing.
  if (result >= 0) EventsStartUpload(*this, PanelInfo, 0);
  return result;
}

// Turns the ids the panel reports into requests for the events. V1 requests straight from the
// message; V2 and the WQ1550 first bring the panel's range list up to date and then request from
// that list through RequestRanges. A failed answer requests nothing.
void TRecordBasedCOMProtocol::NXProcess_FirstSyncAnswer(uint32_t, TNXCustomMessage* Msg) {
  TPanelInfo* info = Info();
  if (!info || !Msg) return;
  IEngineSiteManager& sm = GetSiteManager();
  const bool ok = Msg->ResultCode >= 0;
  if (IsV1()) {
    if (!ok) return;
    uint32_t start = 0, end = 0, count = 0;
    if (auto* ex = dynamic_cast<TNXPID0003_FirstSyncExMessage*>(Msg)) {
      // One job for the whole answer: the first request takes it, the others join it.
      uint32_t job = 0;
      // Held to 4 because NXGetBufferEvent gives only the banks 0 to 3 an event type of their own
      // on V1. A bank without events gets no request.
      const int banks = std::min(ex->BankList.Count(), 4);
      for (int32_t bank = 0; bank < banks; ++bank)
        if (NXGetBufferEventRange(ex, bank, start, end, count)) NXGetBufferEvent(info, bank, job, start, end, count);
    } else if (auto* first = dynamic_cast<TNXPID0003_FirstSyncMessage*>(Msg)) {
      if (NXGetBufferEventRange(first, start, end, count)) {
        if (count == 0) sm.RaiseAcknowledgeNoNewBufferedEvents();
        uint32_t job = 0;
        // Bank -1 stands for the banks 0 to 3 together, as this message carries one range without
        // a bank number.
        NXGetBufferEvent(info, -1, job, start, end, count);
      }
    }
    return;
  }
  // Live events start again however the answer is handled.
  struct Restart {
    TRecordBasedCOMProtocol& p;
    TPanelInfo* info;
    ~Restart() { p.NXStartLiveEventProcess(info); }
  } restart{*this, info};
  // Stands after restart has been set up, so a refused first sync also ends the pause that
  // EventsStartUpload began. Moved above it, a refusal would leave live events waiting.
  if (!ok) return;
  try {
    // Message type and family both have to match; an answer that fits neither pair is dropped, and
    // only live events start again.
    if (auto* ex = dynamic_cast<TNXPID0003_FirstSyncExMessage*>(Msg); ex && IsV2()) {
      FirstSyncAnswerV2(info, *ex);
    } else if (auto* zero = dynamic_cast<TNXPID0020_Message_FirstSyncZero*>(Msg); zero && IsWQ()) {
      FirstSyncAnswerWQ(info, *zero);
    }
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string(fTraits.Name) + ": a first-sync answer could not be handled: " + e.what());
  }
}

// Sends one request for each range in the panel's list and returns how many events the ranges
// hold. The sum has 64 bits because several counts, each up to the 32-bit limit, can pass that
// limit together. It is taken from the list and not from the results of the requests.
uint64_t TRecordBasedCOMProtocol::RequestRanges(TPanelInfo* PanelInfo) {
  TBufferedEventObjectRangeList& ranges = PanelInfo->BufferEventRangeList;
  uint64_t sum = 0;
  for (int i = 0; i < ranges.Count(); ++i)
    if (const TBufferedEventObjectRange* r = ranges.GetItem(i)) sum += EventsClampCount(r->EventCount());
  // A request may take the list's place in the store's handlers: the ranges are copied first.
  std::vector<TBufferedEventObjectRange> copy;
  for (int i = 0; i < ranges.Count(); ++i)
    if (const TBufferedEventObjectRange* r = ranges.GetItem(i)) copy.push_back(*r);
  for (const TBufferedEventObjectRange& r : copy) {
    uint32_t job = 0;
    NXGetBufferEvent(PanelInfo, r.EventBank, job, static_cast<uint32_t>(r.EventLowID),
                     static_cast<uint32_t>(r.EventHighID), EventsClampCount(r.EventCount()));
  }
  return sum;
}

// Joins the ranges the store still has to read with those the panel reports as new, and requests
// them together. The progress total therefore covers both.
void TRecordBasedCOMProtocol::FirstSyncAnswerV2(TPanelInfo* PanelInfo, TNXPID0003_FirstSyncExMessage& Msg) {
  IEngineSiteManager& sm = GetSiteManager();
  TBufferedEventObjectRangeList& ranges = PanelInfo->BufferEventRangeList;
  // The store's ranges arrive in this list through the call below, so it is emptied before that
  // call; emptied after it, the unread ranges would be lost.
  ranges.Clear();
  sm.GetBufferedEventsRangeList(Account());
  for (int i = 0; i < Msg.BankList.Count(); ++i) {
    TNXPID0003_BankInfo* bank = Msg.BankList.Items(i);
    if (!bank) continue;
    // Only a bank with events whose stored ranges don't reach higher is added. With a stored range
    // up to 900, an answer of 850 to 880 adds nothing, while 901 to 950 becomes a new range.
    if (bank->Count != 0 && !EventsStoredRangeAbove(ranges, bank->BankID, bank->UpperID))
      ranges.AddRange(static_cast<int32_t>(bank->LowerID), static_cast<int32_t>(bank->UpperID), bank->BankID);
    // Runs for every bank, added to the list or not: it hands the range to the store and raises
    // the running total.
    NXGetBufferEventRange(bank, bank->LowerID, bank->UpperID, bank->Count);
  }
  const uint64_t sum = RequestRanges(PanelInfo);
  // Replaces the running total of the bank loop, which counts the panel's reported events alone,
  // by the sum of the ranges in the list.
  PanelInfo->BufferEventProgress.TotalEvent = EventsClampCount(static_cast<int64_t>(std::min<uint64_t>(sum, kEventsOpenEnded)));
  sm.RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(PanelInfo->BufferEventProgress.TotalEvent));
  if (sum == 0) sm.RaiseAcknowledgeNoNewBufferedEvents();
}

// On entry TotalEvent still holds the number of events the first sync asked for, and it steers how
// the ranges are cut. The field is given the real size of the upload only at the end.
void TRecordBasedCOMProtocol::FirstSyncAnswerWQ(TPanelInfo* PanelInfo, TNXPID0020_Message_FirstSyncZero& Msg) {
  IEngineSiteManager& sm = GetSiteManager();
  TBufferedEventObjectRangeList& ranges = PanelInfo->BufferEventRangeList;
  ranges.Clear();
  sm.GetBufferedEventsRangeList(Account());
  int64_t last = 0;
  for (int i = 0; i < Msg.Banks.Count(); ++i) {
    TNXPID0020_Message_BankInfo_Item* bank = Msg.Banks.Items(i);
    if (!bank) continue;
    if (bank->BankEventCount != 0 && !EventsStoredRangeAbove(ranges, bank->BankID, bank->BankUpperID))
      ranges.AddRange(static_cast<int32_t>(bank->BankLowerID), static_cast<int32_t>(bank->BankUpperID), bank->BankID);
    const uint32_t total = PanelInfo->BufferEventProgress.TotalEvent;
    if (total != 0) {
      // The last `total` events of the bank, unless the whole window was asked for.
      if (total != kEventsWQWindow) {
        // For the last 40 events and an upper id of 1000 the lower id becomes 961. With an upper
        // id of 30 the test 30 < 41 holds and the lower id is 0. Working in 64 bits keeps the
        // subtraction from wrapping round.
        bank->BankLowerID = int64_t{bank->BankUpperID} < int64_t{total} + 1
                                ? 0
                                : static_cast<uint32_t>(int64_t{bank->BankUpperID} - total + 1);
        // The list was filled before the cut, and RequestRanges reads the list and not the
        // message, so the new lower id has to be carried over.
        if (TBufferedEventObjectRange* first = ranges.GetItem(0))
          first->EventLowID = static_cast<int32_t>(bank->BankLowerID);
      }
      NXGetBufferEventRange(bank, bank->BankLowerID, bank->BankUpperID, total);
    } else {
      NXGetBufferEventRange(bank, bank->BankLowerID, bank->BankUpperID, bank->BankEventCount);
    }
    // Both ends count: 961 to 1000 gives 40. A lower id of 121 with an upper id of 120 gives 0,
    // and anything below that is clamped to 0, which is announced as no new events.
    last = int64_t{bank->BankUpperID} - int64_t{bank->BankLowerID} + 1;
  }
  RequestRanges(PanelInfo);
  const uint32_t n = EventsClampCount(last);
  // Set after the loop because each bank reads the asked-for number from this same field.
  PanelInfo->BufferEventProgress.TotalEvent = n;
  sm.RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(n));
  if (n == 0) sm.RaiseAcknowledgeNoNewBufferedEvents();
}

// The V1 form for an answer with several banks. It returns false for an index outside the list and
// for a bank without events, so the caller sends no request in either case.
bool TRecordBasedCOMProtocol::NXGetBufferEventRange(TNXCustomMessage* Msg, int32_t Bank, uint32_t& EventStart,
                                                    uint32_t& EventEnd, uint32_t& EventCount) {
  auto* ex = dynamic_cast<TNXPID0003_FirstSyncExMessage*>(Msg);
  TPanelInfo* info = Info();
  if (!IsV1() || !ex || !info || Bank < 0 || Bank >= ex->BankList.Count()) return false;
  const TNXPID0003_BankInfo* bank = ex->BankList.Items(Bank);
  if (!bank) return false;
  EventStart = bank->LowerID;
  EventEnd = bank->UpperID;
  EventCount = bank->Count;
  info->BufferEventProgress.TotalEvent = EventCount;
  GetSiteManager().RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(EventCount));
  return EventCount != 0;
}

// Unlike the form with a bank index, this one also returns true for a count of 0, so the caller
// has to look at the count itself. The three outputs are written only when it returns true.
bool TRecordBasedCOMProtocol::NXGetBufferEventRange(TNXPID0003_FirstSyncMessage* Msg, uint32_t& EventStart,
                                                    uint32_t& EventEnd, uint32_t& EventCount) {
  TPanelInfo* info = Info();
  if (!Msg || !info || IsWQ()) return false;
  EventStart = Msg->BankParams.LowerID;
  EventEnd = Msg->BankParams.UpperID;
  EventCount = Msg->BankParams.Count;
  info->BufferEventProgress.SetEventCount(0);
  info->BufferEventProgress.TotalEvent = EventCount;
  return true;
}

// The V2 form: it records the range in the store as still to be read and adds the count to the
// total, which the first sync set to 0. Called once for each bank, it lets the announced total
// grow from bank to bank.
bool TRecordBasedCOMProtocol::NXGetBufferEventRange(TNXPID0003_BankInfo* BankInfo, uint32_t EventStart,
                                                    uint32_t EventEnd, uint32_t EventCount) {
  TPanelInfo* info = Info();
  if (!BankInfo || !info || !IsV2()) return false;
  IEngineSiteManager& sm = GetSiteManager();
  TBufferEventProgress& progress = info->BufferEventProgress;
  progress.TotalEvent += EventCount;
  sm.AddBufferedEventsRange(Account(), static_cast<int32_t>(EventStart), static_cast<int32_t>(EventEnd),
                            BankInfo->BankID, 0);
  sm.RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(progress.TotalEvent));
  return EventCount > 0;
}

// The WQ1550 form: it has the account's ranges in the store deleted and announces the total
// already in TotalEvent, so it needs no ids. The count passed in decides the return value alone.
bool TRecordBasedCOMProtocol::NXGetBufferEventRange(TNXPID0020_Message_BankInfo_Item* BankInfo, uint32_t,
                                                    uint32_t, uint32_t EventCount) {
  TPanelInfo* info = Info();
  if (!BankInfo || !info || !IsWQ()) return false;
  IEngineSiteManager& sm = GetSiteManager();
  sm.RaiseDeleteBufferedEventsRange(Account());
  sm.RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(info->BufferEventProgress.TotalEvent));
  return EventCount > 0;
}

// ---------------------------------------------------------------------------------------
// Buffered-event requests

HRESULT TRecordBasedCOMProtocol::NXGetBufferEvent(TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& JobID,
                                                  uint32_t EventStart, uint32_t EventEnd, uint32_t EventCount) {
  // One range becomes one request, and its job id goes into NXBufferEventJobIDList. The end of the
  // request takes the id off again and a cancel goes through the list, so an id missing there
  // could be neither waited for nor cancelled.
  if (!PanelInfo) return E_FAIL;
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  if (IsV1()) {
    // Refused before an id is taken, so in the bank loop of the V1 answer JobID stays as it was
    // and the next bank can still open the shared job.
    if (EventEnd == EventStart) return E_FAIL;
    if (JobID == 0) JobID = NewJobID();
    auto read = std::make_unique<TNXPID0003_BufferEvent_V1_Message>();
    read->Priority = 1;
    read->ChunkEnabled = true;
    TNXEventGroup banks;
    if (EventBank >= 0 && EventBank <= 3) {
      banks.Include(static_cast<TNXEventType>(EventBank));
    } else if (EventBank == -1) {
      banks = TNXEventGroup::FromBits(0x0F);
    }
    read->Banks = banks;
    // The panel is asked from the id before the first new one.
    read->LowerID = EventStart < 2 ? EventStart : EventStart - 1;
    read->UpperID = EventEnd;
    read->Count = EventCount;
    Retry(read.get(), PanelInfo);
    const HRESULT result = SiteWriteMessage(fOwner, read.get(), JobID, false, kEventsReadType, true, nullptr, false,
                                            false);
    progress.NXBufferEventJobIDList.Add(static_cast<int32_t>(JobID));
    return result;
  }
  if (IsV2()) {
    if (EventBank >= 0 && EventBank < kEventsBankFlags) {
      bool& uploading = PanelInfo->UploadingBufferedEventsBank[static_cast<size_t>(EventBank)];
      // A bank with a request under way isn't asked a second time. Its flag is cleared by the end
      // of that request or by a cancel.
      if (uploading) return E_FAIL;
      uploading = true;
    }
    // V2 gives each request an id of its own and doesn't use the caller's JobID, so each bank's
    // request can end by itself.
    uint32_t job = NewJobID();
    auto read = std::make_unique<TNXPID0003_BufferEvent_V2_Message>();
    read->Priority = 1;
    read->ChunkEnabled = true;
    read->Bank = static_cast<uint8_t>(EventBank);
    read->LowerID = EventStart;
    read->UpperID = EventEnd;
    Retry(read.get(), PanelInfo);
    const HRESULT result = SiteWriteMessage(fOwner, read.get(), job, false, kEventsReadType, true, nullptr, false,
                                            false);
    progress.NXBufferEventJobIDList.Add(static_cast<int32_t>(job));
    return result;
  }
  // WQ1550: one request at a time.
  if (PanelInfo->UploadingBufferedEventsBank[0]) return 0;
  PanelInfo->UploadingBufferedEventsBank[0] = true;
  try {
    uint32_t job = NewJobID();
    TNXBatchMessage batch;
    Retry(&batch, PanelInfo);
    auto read = std::make_unique<TNXPID0020_Message_RequestBuffered>();
    read->Priority = 1;
    TNXPID0020_Message_BankInfo_Item& bank = read->Banks.Add();
    bank.BankID = static_cast<uint8_t>(EventBank);
    bank.BankLowerID = EventStart;
    bank.BankUpperID = EventEnd;
    Retry(read.get(), PanelInfo);
    batch.InMsgList.Add(std::move(read));
    const HRESULT result = SiteWriteMessage(fOwner, &batch, job, false, kEventsReadType, true, nullptr, false, false);
    // Only a request that was written is waited for; a failed one in the list would keep it from
    // becoming empty.
    if (result >= 0) progress.NXBufferEventJobIDList.Add(static_cast<int32_t>(job));
    return result;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Reads what the store lists as unread without asking the panel for anything new. The ranges go
// out in one batch under one job id, so the open list gets a single entry for them.
HRESULT TRecordBasedCOMProtocol::NXGetAllBufferEvents(TPanelInfo* PanelInfo) {
  if (!PanelInfo || IsV1()) return E_FAIL;
  uint32_t job = NewJobID();
  TBufferedEventObjectRangeList& ranges = PanelInfo->BufferEventRangeList;
  ranges.Clear();
  GetSiteManager().GetBufferedEventsRangeList(Account());
  TNXBatchMessage batch;
  if (IsWQ()) Retry(&batch, PanelInfo);
  try {
    for (int i = 0; i < ranges.Count(); ++i) {
      const TBufferedEventObjectRange* r = ranges.GetItem(i);
      // An inverted range holds nothing to read. Equal ids are a range of one event and are
      // requested.
      if (!r || r->EventHighID < r->EventLowID) continue;
      if (IsV2()) {
        auto read = std::make_unique<TNXPID0003_BufferEvent_V2_Message>();
        read->Priority = 1;
        read->ChunkEnabled = true;
        read->Bank = static_cast<uint8_t>(r->EventBank);
        read->LowerID = static_cast<uint32_t>(r->EventLowID);
        read->UpperID = static_cast<uint32_t>(r->EventHighID);
        Retry(read.get(), PanelInfo);
        batch.InMsgList.Add(std::move(read));
      } else {
        auto read = std::make_unique<TNXPID0020_Message_RequestBuffered>();
        read->Priority = 1;
        TNXPID0020_Message_BankInfo_Item& bank = read->Banks.Add();
        bank.BankID = static_cast<uint8_t>(r->EventBank);
        bank.BankLowerID = static_cast<uint32_t>(r->EventLowID);
        bank.BankUpperID = static_cast<uint32_t>(r->EventHighID);
        Retry(read.get(), PanelInfo);
        batch.InMsgList.Add(std::move(read));
      }
    }
  } catch (const std::exception& e) {
    // What was built is read all the same.
    foundation::DebugOutput(std::string(fTraits.Name) + ": the buffered-event requests were built in part: " +
                            e.what());
  }
  const HRESULT result = SiteWriteMessage(fOwner, &batch, job, false, kEventsReadType, true, nullptr, false, false);
  if (result >= 0) PanelInfo->BufferEventProgress.NXBufferEventJobIDList.Add(static_cast<int32_t>(job));
  return result;
}

// V1 starts a first sync at once and returns its result. The other families return 0 even when
// they start nothing, so 0 doesn't tell the caller that a sync is on its way.
HRESULT TRecordBasedCOMProtocol::NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) {
  if (IsV1()) {
    if (!PanelInfo) return E_FAIL;
    uint32_t job = JobID != 0 ? JobID : NewJobID();
    int32_t id = 0;
    if (!GetSiteManager().GetHighestEventID(Account(), id, false)) id = 0;
    return NXGetFirstSyncEvent(PanelInfo, job, id, 0, 0);
  }
  if (!PanelInfo) return 0;
  const auto& flags = PanelInfo->UploadingBufferedEventsBank;
  // On V2 one busy bank is enough to hold back a new sync, as the sync covers all banks; the
  // WQ1550 uses entry 0 alone.
  const bool uploading = IsV2() ? std::any_of(flags.begin(), flags.end(), [](bool f) { return f; }) : flags[0];
  if (uploading) return 0;
  uint32_t job = JobID != 0 ? JobID : NewJobID();
  // While earlier events are still to come in, a new sync would start the counters over in the
  // middle of their arrival.
  if (PanelInfo->BufferEventProgress.AllBufferedEventsReceived)
    NXGetFirstSyncEvent(PanelInfo, job, &PanelInfo->BufferEventRangeList);
  return 0;
}

// Fetches the newest events by number and not by what the store lacks. NXGetFirstSyncEvent keeps
// the number as the expected total, and the cut is made when the answer arrives. On the WQ1550 the
// result is 0 even if a running upload holds the request back.
HRESULT TRecordBasedCOMProtocol::NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t,
                                                          uint32_t& JobID) {
  if (!IsWQ()) return E_FAIL;
  if (PanelInfo && !PanelInfo->UploadingBufferedEventsBank[0] &&
      PanelInfo->BufferEventProgress.AllBufferedEventsReceived) {
    uint32_t job = JobID != 0 ? JobID : NewJobID();
    NXGetFirstSyncEvent(PanelInfo, job, 0, EventCount, 0);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Arrivals, the end of a request, the cancel

bool TRecordBasedCOMProtocol::NXHandleBufferedEvents(TMessage&) {
  TPanelInfo* info = Info();
  // With no events taken over, V1 answers false and the other families true; progress is announced
  // only if some were taken.
  if (!info || !TakeBufferedEvents(fOwner, *info)) return !IsV1();
  GetSiteManager().RaiseBufferEventProgressChanged(info);
  return true;
}

// Closes one request: its upload flag goes, its job leaves the open list, and after the last one
// the whole upload is announced as finished. The return value only tells whether the finished
// request could be read; the rest runs either way.
bool TRecordBasedCOMProtocol::NXHandleBufferEventUploadFinished(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return false;
  IEngineSiteManager& sm = GetSiteManager();
  TBufferEventProgress& progress = info->BufferEventProgress;
  if (IsWQ()) info->UploadingBufferedEventsBank[0] = false;
  // Announced before the V1 branch sets the counters to 0, so the total of the upload just ended
  // is what goes out.
  sm.RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(progress.TotalEvent));
  if (IsV1()) {
    progress.SetEventCount(0);
    progress.NXBufferEventJobID = 0;
    progress.TotalEvent = 0;
  }
  bool fetched = true;
  uint32_t job = 0, dataType = 0;
  bool endOfJob = false;
  std::unique_ptr<TNXCustomMessage> request;
  // The request is read back for its job id, which is matched with the open list, and on V2 for
  // the bank whose flag has to be cleared.
  if (SiteReadData(fOwner, static_cast<uint32_t>(Msg.LParam), nullptr, request, job, endOfJob, dataType, true) < 0) {
    fetched = false;
  } else if (auto* v2 = dynamic_cast<TNXPID0003_BufferEvent_V2_Message*>(request.get()); v2 && IsV2()) {
    if (v2->Bank < kEventsBankFlags) info->UploadingBufferedEventsBank[v2->Bank] = false;
  }
  request.reset();
  foundation::TIntegerList& open = progress.NXBufferEventJobIDList;
  for (int i = 0; i < open.Count(); ++i) {
    // Only the first match is removed. On V1 several banks can share one job id and each has added
    // an entry, so each end may take off just one of them.
    if (static_cast<uint32_t>(open[i]) == job) {
      open.Delete(i);
      break;
    }
  }
  sm.RaiseBufferEventProgressChanged(info);
  // For V1 an empty job list is enough. The others also wait for AllBufferedEventsReceived, as the
  // end of the last request doesn't by itself show that its events have been taken over.
  if (open.Count() == 0 && (IsV1() || progress.AllBufferedEventsReceived)) {
    if (!IsV1()) info->EnableRetrieveMissingEvents = true;
    sm.RaiseBufferEventUploadFinished(info);
    // The store's ranges and the panel's list go together, so the next sync doesn't take finished
    // ranges for unread ones.
    sm.RaiseDeleteBufferedEventsRange(Account());
    info->BufferEventRangeList.Clear();
  }
  if (IsWQ()) sm.RaiseRAMStatusQueryFinished(info);
  if (info->FAutomaticMode != amNone) {
    // The programming task of the automatic operation follows the events.
    TNXBatchMessage marker;
    if (IsWQ()) Retry(&marker, info);
    uint32_t markerJob = job;
    // The batch holds no message; it is the job id and the type that mark the end of the events.
    SiteWriteMessage(fOwner, &marker, markerJob, true, kEventsUploadFinishedType, true, nullptr, false, false);
  }
  return fetched;
}

// Drops all open requests and announces the upload as finished. The flags are cleared first and
// whatever the single cancels return, so a job that can't be cancelled doesn't hold back later
// requests.
HRESULT TRecordBasedCOMProtocol::NXCancelBufferEventUpload(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return IsV1() ? 1 : E_FAIL;
  if (IsV2()) PanelInfo->UploadingBufferedEventsBank.fill(false);
  if (IsWQ()) PanelInfo->UploadingBufferedEventsBank[0] = false;
  IEngineSiteManager& sm = GetSiteManager();
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  foundation::TIntegerList& open = progress.NXBufferEventJobIDList;
  for (int i = 0; i < open.Count(); ++i) {
    if (open[i] == 0) continue;
    // A cancelled entry is set to 0 and not deleted, which keeps the indexes valid while the loop
    // runs; the list is emptied after it.
    if (sm.NXCancelMessages(PanelInfo, static_cast<uint32_t>(open[i])) >= 0) open.SetItem(i, 0);
  }
  open.Clear();
  PanelInfo->BufferEventRangeList.Clear();
  // The total drops to what has arrived: a cancel at 60 of 200 events leaves 60 of 60, so the
  // progress doesn't wait for the rest.
  progress.TotalEvent = progress.EventCount();
  sm.RaiseBufferEventUploadFinished(PanelInfo);
  if (IsWQ()) sm.RaiseRAMStatusQueryFinished(PanelInfo);
  return 0;
}

}  // namespace comm
