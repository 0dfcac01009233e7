// The buffered-event upload of the Quillor protocols: the pointer read, the event reads of
// both classes, the 37-byte class's ranges and range reads, an offline module's events, the
// decoded events handed to the store, the end of each read batch and the cancellation.
//
// A read batch's job id is kept in the upload's job-id list only once the batch is queued:
// a batch that never went out has no end to wait for.
#include <algorithm>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "common/records/text_routines.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/module_info.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

// These two limits count the messages of a batch, not events. At five events a read, a full list
// of 2048 needs about 410 messages, so the limit is reached by pointers that lie far outside the
// list. The second limit is the sum of the two list sizes, 512 + 3072.
constexpr int32_t kOlaOneListMaxReads = 2048;
constexpr int32_t kOlaTwoListMaxReads = 3584;
constexpr uint16_t kNoPointer = 0xFFFF;

// The completed pointer block's bytes; false when the read brought none.
bool BlockBytes(const TNXCustomMessage* Msg, std::vector<uint8_t>& Bytes) {
  // The cast also turns down a null message, so ResultCode is not touched before Msg is known to
  // be there. True does not promise any length: each caller checks the size it needs.
  const auto* stream = dynamic_cast<const TNXStreamMessage*>(Msg);
  if (!stream || Msg->ResultCode < 0) return false;
  stream->GetData(Bytes);
  return true;
}

// The OLA pointers of one list at Offset: P (16 bits, little-endian), S (12 bits) and the
// wrap counter in the high nibble of the fourth byte.
bool OlaPointersAt(const std::vector<uint8_t>& Bytes, size_t Offset, TOlaListPointers& Read) {
  // The four bytes 2C 01 05 10 give P 300, S 5 and Cycle 1. The size test comes first because a
  // short answer would otherwise be indexed past its end.
  if (Bytes.size() < Offset + 4) return false;
  Read.P = uint32_t{Bytes[Offset]} | (uint32_t{Bytes[Offset + 1]} << 8);
  Read.S = uint32_t{Bytes[Offset + 2]} | (uint32_t{Bytes[Offset + 3] & 0x0Fu} << 8);
  Read.Cycle = Bytes[Offset + 3] >> 4;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The site manager's store and the link's decoder fields

void TQuillorCOMProtocol::HandLastEventsToLink(int32_t Count, bool Buffered) {
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  TCommunicationManager* manager = GetCommunicationManager();
  foundation::TMemoryStream last;
  sm.GetLastEvents(account, Count, last);
  // The stream has just been filled, so it is set back to its start before it is handed over.
  last.SetPosition(0);
  // The event reads hand both lists on even when empty; the range reads only a filled one.
  if (Buffered || last.Size() > 0) manager->SetLastEvents(fOwner, last);
  if (!Buffered) return;
  foundation::TMemoryStream lastBuffered;
  sm.GetLastBufferedEvents(account, Count, lastBuffered);
  lastBuffered.SetPosition(0);
  manager->SetLastBufferedEvents(fOwner, lastBuffered);
  if (int32_t id = 0; sm.GetHighestBufferedEventID(account, id, true))
    manager->SetLastUniqueBufferedEventID(fOwner, id);
}

// Passes the store's highest event number to the link. When the store has none to give, the link
// is not called at all.
void TQuillorCOMProtocol::TellLinkHighestEventID() {
  int32_t id = 0;
  if (GetSiteManager().GetHighestEventID(fOwner ? fOwner->Account() : nullptr, id, true))
    GetCommunicationManager()->SetLastUniqueEventID(fOwner, id);
}

// While the site manager keeps no ranges the ranges are kept in the panel information itself
// (announce appends, delete clears), so that the range read finds them.
bool TQuillorCOMProtocol::AnnounceRanges(const std::vector<TQuillorEventRange>& Ranges) {
  IEngineSiteManager& sm = GetSiteManager();
  TPanelInfo* info = Info();
  for (const TQuillorEventRange& r : Ranges) {
    // The fallback is decided for each range on its own. The panel's own list takes just the two
    // bounds, so the delta goes to the site manager alone.
    if (!sm.AddBufferedEventsRange(fOwner ? fOwner->Account() : nullptr, r.Low, r.High, 0, r.Delta) && info)
      info->BufferEventRangeList.AddRange(r.Low, r.High, 0);
  }
  // The result says that there were ranges to announce, not that the site manager kept them.
  return !Ranges.empty();
}

void TQuillorCOMProtocol::DeleteRanges() {
  // When the site manager takes the request, this method leaves the panel's own list as it is.
  // Callers that need that list empty therefore clear it themselves as well.
  if (GetSiteManager().RaiseDeleteBufferedEventsRange(fOwner ? fOwner->Account() : nullptr)) return;
  if (TPanelInfo* info = Info()) info->BufferEventRangeList.Clear();
}

HRESULT TQuillorCOMProtocol::QueueEventBatch(TPanelInfo* PanelInfo, TNXBatchMessage& Batch, uint32_t JobID) {
  // PanelInfo must not be null here; the callers check it. The job id is stored as int32_t, and
  // EndEventBatch uses the same cast to find it again.
  const HRESULT result =
      SiteWriteMessage(fOwner, &Batch, JobID, true, qdt::kBufferedEvents, true, nullptr, false, false);
  if (result >= 0) PanelInfo->BufferEventProgress.NXBufferEventJobIDList.Add(static_cast<int32_t>(JobID));
  return result;
}

// ---------------------------------------------------------------------------------------
// Starting an upload: the pointer read

HRESULT TQuillorCOMProtocol::NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) {
  // A running upload is an error here, whereas NXGetFirstSyncEvent itself answers 0 in that case
  // and starts nothing.
  if (!PanelInfo || PanelInfo->UploadingBufferedEventsBank[0]) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  int32_t eventID = 0;
  if (GetSiteManager().GetHighestEventID(fOwner ? fOwner->Account() : nullptr, eventID, true))
    GetCommunicationManager()->SetLastUniqueEventID(fOwner, eventID);
  // Two counts of 0 ask for whatever the pointers show as new. The event number travels through
  // the link's field set above, as the callee does not use that argument.
  return NXGetFirstSyncEvent(PanelInfo, JobID, eventID, 0, 0);
}

HRESULT TQuillorCOMProtocol::NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount,
                                                      int32_t AccessEventCount, uint32_t& JobID) {
  if (!PanelInfo) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  // An EventCount of 0 is not an empty request: further on it means that the count is to be taken
  // from the pointers. The 37-byte class has one memory, so its access count is forced to 0.
  return NXGetFirstSyncEvent(PanelInfo, JobID, 0, EventCount, IsVariable() ? AccessEventCount : 0);
}

HRESULT TQuillorCOMProtocol::NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t /*EventID*/,
                                                 int32_t EventCount, int32_t AccessEventCount) {
  if (!PanelInfo) return E_FAIL;
  if (PanelInfo->UploadingBufferedEventsBank[0]) return 0;
  const bool twoLists = IsVariable() && FSupportMoreThanOneBufferedEventList;
  // The counts are capped at the lists' sizes; below that the panel gives what is asked.
  auto cap = [](int32_t Count, uint32_t Size) {
    // A negative count becomes 0 and so asks for the new events; 5000 on a single OLA list becomes
    // 2048.
    return static_cast<uint32_t>(std::clamp(Count, 0, static_cast<int32_t>(Size)));
  };
  uint32_t security = 0, access = 0;
  if (twoLists) {
    security = cap(EventCount, kOlaSecurityListSize);
    access = cap(AccessEventCount, kOlaAccessListSize);
  } else {
    security = cap(EventCount, IsVariable() ? kOlaOneListSize : kQuillor37Records);
  }
  if (JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  batch.Priority = 1;
  if (IsVariable()) {
    auto ram = std::make_unique<TNXPID0004_MonitoringMessage>();
    Std(ram.get(), PanelInfo);
    ram->Priority = 1;
    ram->BlockNo = 4;
    batch.InMsgList.Add(std::move(ram));
  } else {
    auto sync = std::make_unique<TNXPID0004_SyncFirstEvent>();
    Std(sync.get(), PanelInfo);
    sync->Priority = 1;
    sync->EEProm64KChunk = 0;
    // ProcessFirstSyncBatch repeats this test to choose the reader of the answer, and each reader
    // refuses a block with the other start address. The two tests must stay the same. Without a
    // panel reference the old layout is taken.
    const bool newLayout = fPanelRef && receiver::IsPanelVersionAbove415(static_cast<uint16_t>(fPanelRef->ProductID()),
                                                                          static_cast<uint16_t>(fPanelRef->Version()),
                                                                          static_cast<uint16_t>(fPanelRef->Revision()));
    sync->BlockStart = newLayout ? kQuillor37NewPointerBlock : kQuillor37OldPointerBlock;
    sync->BlockSize = 32;
    batch.InMsgList.Add(std::move(sync));
  }
  const HRESULT result =
      SiteWriteMessage(fOwner, &batch, JobID, true, qdt::kFirstSyncEvent, true, nullptr, false, false);
  GetSiteManager().RaiseSetBufferedEventsCount(PanelInfo, 0);
  // The totals carry the request over to the answer: the readers take 0 as "count from the
  // pointers" and any other value as a fixed count. With two lists, 600 security and 100 access
  // events are kept as 512 and 100, 612 in total.
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  progress.NXBufferEventJobID = 0;
  progress.SetEventCount(0);
  if (twoLists) {
    progress.TotalSecurityEvent = security;
    progress.TotalAccessEvent = access;
    progress.TotalEvent = security + access;
  } else {
    progress.TotalEvent = security;
  }
  return result;
}

HRESULT TQuillorCOMProtocol::NXGetFirstSyncEvent(TPanelInfo*, uint32_t&, TBufferedEventObjectRangeList*) { return 0; }

// The completed pointer reads of a batch of data type 290, each to its class's reads.
void TQuillorCOMProtocol::ProcessFirstSyncBatch(TNXBatchMessage* Batch) {
  TPanelInfo* info = Info();
  if (!info || !Batch) return;
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* msg = out.GetItems(i);
    // Starts at 0 for each message. The three whole-list readers make their own job id, and
    // NXGetBufferEvent replaces the 0 by a new one.
    uint32_t jobID = 0;
    if (IsVariable()) {
      // Other messages of the batch are passed over; the cast picks out the pointer read of the
      // panel's class.
      if (!dynamic_cast<TNXPID0004_MonitoringMessage*>(msg)) continue;
      if (FSupportMoreThanOneBufferedEventList) NXGetNewOlaBufferEvent(msg, info, jobID);
      else NXGetOlaBufferEvent(msg, info, jobID);
      continue;
    }
    if (!dynamic_cast<TNXPID0004_SyncFirstEvent*>(msg)) continue;
    const bool newLayout = fPanelRef && receiver::IsPanelVersionAbove415(static_cast<uint16_t>(fPanelRef->ProductID()),
                                                                          static_cast<uint16_t>(fPanelRef->Version()),
                                                                          static_cast<uint16_t>(fPanelRef->Revision()));
    if (newLayout) {
      NXGetWQRTVersion410AndUpBufferEvent(msg, info, jobID);
      continue;
    }
    uint32_t start = 0, end = 0, count = 0;
    // TotalEvent still holds what was asked for at the start. Both calls replace the announced
    // ranges and overwrite or add to TotalEvent, so this choice has to be made before either runs.
    const bool ranges = info->BufferEventProgress.TotalEvent == 0 ? NXProcess_NewEventPointer(msg, start, end, count)
                                                                  : NXProcess_FixedEventPointer(msg, start, end, count);
    if (ranges) {
      // NXGetBufferEvent ignores start, end and count. It works from the ranges kept in the panel
      // information, which the call above must have announced already.
      NXGetBufferEvent(info, 0, jobID, start, end, count);
    } else {
      GetSiteManager().RaiseAcknowledgeNoNewBufferedEvents();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Variable class: the event reads from the pointers

namespace {

void AddOlaReads(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, const std::vector<TOlaEventRead>& Reads,
                 int32_t UniqueBase, uint8_t Qualifier) {
  for (const TOlaEventRead& r : Reads) {
    auto read = std::make_unique<TNXPID0004_BufferedEventsMessage>();
    SetMessageRetryParams(read.get(), PanelInfo, 0, 0, 0);
    read->Priority = 1;
    read->StartAt = r.StartAt;
    read->Count = r.Count;
    // StartAt is the lowest index of the read, so the number belongs to its first event. A base of
    // 1024 and a StartAt of 40 give 1064.
    read->UniqueEventID = UniqueBase + static_cast<int32_t>(r.StartAt);
    read->EventQualifier = Qualifier;
    Batch.InMsgList.Add(std::move(read));
  }
}

}  // namespace

HRESULT TQuillorCOMProtocol::NXGetOlaBufferEvent(TNXCustomMessage* Msg, TPanelInfo* PanelInfo, uint32_t& /*JobID*/) {
  // The link receives the store's last events before any event read is queued, so they are in
  // place when the first answers arrive.
  HandLastEventsToLink(kOlaOneListSize, true);
  auto* block = dynamic_cast<TNXPID0004_MonitoringMessage*>(Msg);
  if (!block || block->BlockNo != 4 || !PanelInfo) return E_FAIL;
  std::vector<uint8_t> bytes;
  TOlaListPointers read;
  // The pointers of the single list start at byte 17, so the block must bring at least 21 bytes.
  if (!BlockBytes(Msg, bytes) || !OlaPointersAt(bytes, 17, read)) return E_FAIL;
  fBufferCycleCounter = read.Cycle;
  const TOlaListPointers taken = TakeOlaPointers(read, kOlaOneListSize);
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  // This has to be decided before TotalEvent is overwritten, since OlaReads needs to know where
  // the count came from: it sets how far down each pass may go.
  const bool fromPointers = progress.TotalEvent == 0;
  const uint32_t n = fromPointers ? OlaPointerCount(taken, kOlaOneListSize) : progress.TotalEvent;
  if (fromPointers) progress.TotalEvent = n;
  GetSiteManager().RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(n));
  // The site manager has already been told a total of 0 by now; no batch is queued and no job id
  // is recorded.
  if (n == 0) return E_FAIL;
  GetCommunicationManager()->SetBufferedEventCount(fOwner, static_cast<int32_t>(n));
  TNXBatchMessage batch;
  batch.Priority = 1;
  const uint32_t jobID = NewJobID();
  AddOlaReads(batch, PanelInfo, OlaReads(taken, kOlaOneListSize, n, fromPointers), 0, 0);
  // A P of 65535 with an adjusted S of 2047 would ask for 63488 events in 12698 reads. Such a
  // batch is given up together with the ranges.
  if (batch.InMsgList.Count() > kOlaOneListMaxReads) {
    DeleteRanges();
    PanelInfo->BufferEventRangeList.Clear();
    return E_FAIL;
  }
  // This test must stay ahead of the save message, which would make a batch without reads look
  // filled.
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  if (read.P != kNoPointer) {
    auto save = std::make_unique<TNXPID0004_SaveEventPointerMessage>();
    Std(save.get(), PanelInfo);
    save->Priority = 1;
    // The pointer is given back as the panel sent it, not as adjusted for the reads: a P of 0 is
    // saved as 0 and not as 2047. The message stands behind all event reads in the batch.
    save->NextEventNo = static_cast<uint16_t>(read.P);
    batch.InMsgList.Add(std::move(save));
  }
  return QueueEventBatch(PanelInfo, batch, jobID);
}

HRESULT TQuillorCOMProtocol::NXGetNewOlaBufferEvent(TNXCustomMessage* Msg, TPanelInfo* PanelInfo,
                                                    uint32_t& /*JobID*/) {
  HandLastEventsToLink(kOlaSecurityListSize + kOlaAccessListSize, true);
  TNXBatchMessage batch;
  batch.Priority = 1;
  const uint32_t jobID = NewJobID();
  auto* block = dynamic_cast<TNXPID0004_MonitoringMessage*>(Msg);
  if (!block || block->BlockNo != 4 || !PanelInfo) return E_FAIL;
  std::vector<uint8_t> bytes;
  TOlaListPointers security, access;
  // One block holds both sets of pointers, the access list's at byte 50, so at least 54 bytes are
  // needed. If either set is missing, neither list is read.
  if (!BlockBytes(Msg, bytes) || !OlaPointersAt(bytes, 17, security) || !OlaPointersAt(bytes, 50, access))
    return E_FAIL;
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  IEngineSiteManager& sm = GetSiteManager();

  fBufferCycleCounter = security.Cycle;
  const TOlaListPointers securityTaken = TakeOlaPointers(security, kOlaSecurityListSize);
  // Each list settles for itself whether its count was fixed or comes from its pointers, so one
  // may be fixed while the other is not.
  const bool securityFromPointers = progress.TotalSecurityEvent == 0;
  const uint32_t securityCount =
      securityFromPointers ? OlaPointerCount(securityTaken, kOlaSecurityListSize) : progress.TotalSecurityEvent;
  if (securityFromPointers) progress.TotalEvent = securityCount;
  sm.RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(securityCount));
  // Security numbers start at the wrap counter times 512: counter 2 and index 40 give 1064. The
  // qualifier 0 marks these reads, and 2 marks those of the access list.
  AddOlaReads(batch, PanelInfo, OlaReads(securityTaken, kOlaSecurityListSize, securityCount, securityFromPointers),
              fBufferCycleCounter * static_cast<int32_t>(kOlaSecurityListSize), 0);

  fAccessBufferCycleCounter = access.Cycle;
  const TOlaListPointers accessTaken = TakeOlaPointers(access, kOlaAccessListSize);
  const bool accessFromPointers = progress.TotalAccessEvent == 0;
  const uint32_t accessCount =
      accessFromPointers ? OlaPointerCount(accessTaken, kOlaAccessListSize) : progress.TotalAccessEvent;
  // When both counts were fixed, neither assignment to TotalEvent runs, and it keeps the sum set
  // by NXGetFirstSyncEvent.
  if (accessFromPointers) progress.TotalEvent = securityCount + accessCount;
  sm.RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(securityCount + accessCount));
  GetCommunicationManager()->SetBufferedEventCount(fOwner, static_cast<int32_t>(securityCount + accessCount));
  // The base adds the wraps of both lists: access counter 1 and security counter 2 give 3072 +
  // 1024 = 4096, so access index 10 becomes 4106. A change to either list size changes these
  // numbers.
  AddOlaReads(batch, PanelInfo,
              OlaReads(accessTaken, kOlaAccessListSize, accessCount, securityFromPointers || accessFromPointers),
              fAccessBufferCycleCounter * static_cast<int32_t>(kOlaAccessListSize) +
                  fBufferCycleCounter * static_cast<int32_t>(kOlaSecurityListSize),
              2);

  if (batch.InMsgList.Count() > kOlaTwoListMaxReads) {
    DeleteRanges();
    PanelInfo->BufferEventRangeList.Clear();
    return E_FAIL;
  }
  // As with the single list, this is asked before the save message joins the batch.
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  if (security.P != kNoPointer || access.P != kNoPointer) {
    auto save = std::make_unique<TNXPID0004_SaveEventPointerMessage>();
    Std(save.get(), PanelInfo);
    save->Priority = 1;
    save->NextEventNo = static_cast<uint16_t>(security.P);
    // One message carries the next pointers of both lists, again as the panel sent them.
    save->NextAccessEventNo = static_cast<uint16_t>(access.P);
    save->SaveAllEventPointers = true;
    batch.InMsgList.Add(std::move(save));
  }
  return QueueEventBatch(PanelInfo, batch, jobID);
}

// ---------------------------------------------------------------------------------------
// 37-byte class: firmware 4.10 reads every record; older firmware reads announced ranges

HRESULT TQuillorCOMProtocol::NXGetWQRTVersion410AndUpBufferEvent(TNXCustomMessage* Msg, TPanelInfo* PanelInfo,
                                                                 uint32_t& /*JobID*/) {
  HandLastEventsToLink(kQuillor37Records, true);
  auto* sync = dynamic_cast<TNXPID0004_SyncFirstEvent*>(Msg);
  // The start address tells which layout the answer has. A block read from the old address would
  // be decoded wrongly here, so it is refused.
  if (!sync || sync->BlockStart != kQuillor37NewPointerBlock || !PanelInfo) return E_FAIL;
  std::vector<uint8_t> bytes;
  // One byte is enough, because the first byte alone gives the next record. The empty check guards
  // bytes[0] below.
  if (!BlockBytes(Msg, bytes) || bytes.empty()) return E_FAIL;
  // The whole memory is read whatever count was asked for, so the total is set to 256 in every
  // case.
  PanelInfo->BufferEventProgress.TotalEvent = kQuillor37Records;
  GetSiteManager().RaiseSetTotalBufferedEvents(PanelInfo, kQuillor37Records);
  GetCommunicationManager()->SetBufferedEventCount(fOwner, kQuillor37Records);
  TNXBatchMessage batch;
  batch.Priority = 1;
  const uint32_t jobID = NewJobID();
  // A first byte of 3 starts at record 2, address 4288 + 13 * 2 = 4314, and the walk ends at
  // record 3, the oldest position.
  for (uint32_t address : Quillor37AllRecordAddresses(bytes[0])) {
    auto read = std::make_unique<TNXPID0004_BufferedEventsMessage>();
    Std(read.get(), PanelInfo);
    read->Priority = 1;
    read->StartAt = address;
    read->Count = 1;
    // No number is worked out from the record's position here; every read of this layout carries
    // 0.
    read->UniqueEventID = 0;
    batch.InMsgList.Add(std::move(read));
  }
  return QueueEventBatch(PanelInfo, batch, jobID);
}

namespace {

// p and C of an older 37-byte pointer block (both big-endian).
bool OldPointerBlock(TNXCustomMessage* Msg, uint32_t& p, int32_t& C) {
  auto* sync = dynamic_cast<TNXPID0004_SyncFirstEvent*>(Msg);
  std::vector<uint8_t> bytes;
  // Eight bytes are needed because the wrap counter lies in bytes 6 and 7. On false, p and C are
  // left untouched.
  if (!sync || sync->BlockStart != kQuillor37OldPointerBlock || !BlockBytes(Msg, bytes) || bytes.size() < 8)
    return false;
  // Bytes 00 F0 at the start and 00 03 at byte 6 give p 240 and C 3. This order is the reverse of
  // the OLA pointers, whose low byte comes first.
  p = (uint32_t{bytes[0]} << 8) | bytes[1];
  C = static_cast<int32_t>((uint32_t{bytes[6]} << 8) | bytes[7]);
  return true;
}

}  // namespace

bool TQuillorCOMProtocol::NXProcess_NewEventPointer(TNXCustomMessage* Msg, uint32_t& EventStart, uint32_t& EventEnd,
                                                    uint32_t& EventCount) {
  // Cleared first, so that an early return leaves no stale values with the caller.
  EventStart = EventEnd = EventCount = 0;
  // Announcing appends, so the ranges of an earlier upload must go before the new ones are added.
  DeleteRanges();
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  int32_t H = 0;
  // H decides both which events count as new and how far the store is behind, so it is fetched
  // before the plan is made.
  if (sm.GetHighestEventID(account, H, true)) GetCommunicationManager()->SetLastUniqueEventID(fOwner, H);
  HandLastEventsToLink(kQuillor37Records, false);
  uint32_t p = 0;
  int32_t C = 0;
  if (!OldPointerBlock(Msg, p, C)) return false;
  fBufferCycleCounter = C;
  GetCommunicationManager()->SetBufferCycleCounter(fOwner, C);
  const TQuillorRangePlan plan = NewEventRanges(p, C, H);
  // The plan may have raised the counter, for example from 17 to 274 for an H of 70000. The field
  // takes the value that the announced numbers were made with.
  fBufferCycleCounter = plan.CycleCounter;
  AnnounceRanges(plan.Ranges);
  EventStart = plan.EventStart;
  EventEnd = plan.EventEnd;
  EventCount = plan.EventCount;
  // The store's count of its ranges, when it keeps them, stands for the plan's.
  if (uint32_t stored = 0; plan.CountOfRanges && sm.GetBufferedEventRangeCount(account, stored)) EventCount = stored;
  // TotalEvent was 0 when ProcessFirstSyncBatch chose this path, so adding the count sets the
  // total of this upload.
  if (TPanelInfo* info = Info()) {
    info->BufferEventProgress.TotalEvent += EventCount;
    sm.RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(info->BufferEventProgress.TotalEvent));
  }
  // False keeps ProcessFirstSyncBatch from starting the range read; it then reports that there are
  // no new events.
  return EventCount != 0;
}

bool TQuillorCOMProtocol::NXProcess_FixedEventPointer(TNXCustomMessage* Msg, uint32_t& EventStart,
                                                      uint32_t& EventEnd, uint32_t& EventCount) {
  EventStart = EventEnd = EventCount = 0;
  TPanelInfo* info = Info();
  DeleteRanges();
  HandLastEventsToLink(kQuillor37Records, false);
  uint32_t p = 0;
  int32_t C = 0;
  if (!info || !OldPointerBlock(Msg, p, C)) return false;
  fBufferCycleCounter = C;
  GetCommunicationManager()->SetBufferCycleCounter(fOwner, C);
  // Read before it is replaced below. The cap in NXGetFirstSyncEvent keeps it at 256 or less,
  // which the plan relies on.
  const uint32_t asked = info->BufferEventProgress.TotalEvent;
  const TQuillorRangePlan plan = FixedEventRanges(p, C, asked);
  AnnounceRanges(plan.Ranges);
  uint32_t q = plan.EventCount;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  if (uint32_t stored = 0; plan.CountOfRanges && sm.GetBufferedEventRangeCount(account, stored)) q = stored;
  EventStart = plan.EventStart;
  EventEnd = plan.EventEnd;
  EventCount = q;
  // The total can shrink to what the panel holds: 50 events asked for with p 20 and C 0 become 20.
  info->BufferEventProgress.TotalEvent = q;
  sm.RaiseSetTotalBufferedEvents(info, static_cast<int32_t>(q));
  return q != 0;
}

HRESULT TQuillorCOMProtocol::NXGetBufferEvent(TPanelInfo* PanelInfo, int32_t /*EventBank*/, uint32_t& JobID,
                                              uint32_t /*EventStart*/, uint32_t /*EventEnd*/,
                                              uint32_t /*EventCount*/) {
  if (!PanelInfo) return E_FAIL;
  // A second call during an upload reports success and queues nothing.
  if (PanelInfo->UploadingBufferedEventsBank[0]) return 0;
  // The flag goes up before the batch is built and queued, so the failure branch at the end has to
  // take it down again.
  PanelInfo->UploadingBufferedEventsBank[0] = true;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  // The site manager is asked for its ranges first; the loops below then read them from the panel
  // information.
  sm.GetBufferedEventsRangeList(account);
  TNXBatchMessage batch;
  batch.Priority = 1;
  const uint32_t jobID = JobID != 0 ? JobID : NewJobID();
  TBufferedEventObjectRangeList& list = PanelInfo->BufferEventRangeList;
  // The plans announce at most two ranges, none of them empty. A third range, a missing one or one
  // whose high end is not above its low end sends the whole set to DeleteRanges, not just the odd
  // one.
  for (int i = 0; i < list.Count(); ++i) {
    const TBufferedEventObjectRange* r = list.GetItem(i);
    if (list.Count() > 2 || !r || r->EventHighID <= r->EventLowID) {
      DeleteRanges();
      break;
    }
  }
  std::vector<TQuillorEventRange> ranges;
  for (int i = 0; i < list.Count(); ++i) {
    // The delta is left at 0 because the reads are made from the two bounds alone.
    if (const TBufferedEventObjectRange* r = list.GetItem(i)) ranges.push_back({r->EventLowID, r->EventHighID, 0});
  }
  if (IsVariable()) {
    const bool twoLists = FSupportMoreThanOneBufferedEventList;
    // Here the bounds are used as list indices, not as unique numbers; the number is made by
    // adding the security base. A range [10, 22) gives reads at 17, 12 and 10 with 5, 5 and 2
    // events.
    for (const TQuillorEventRange& r : ranges) {
      AddOlaReads(batch, PanelInfo, OlaRangeReads(r.Low, r.High),
                  twoLists ? fBufferCycleCounter * static_cast<int32_t>(kOlaSecurityListSize) : 0, 0);
    }
  } else {
    // Each record gets a message of its own, already carrying the unique number that its address
    // was derived from.
    for (const TQuillor37Read& r : Quillor37RangeReads(ranges)) {
      auto read = std::make_unique<TNXPID0004_BufferedEventsMessage>();
      Std(read.get(), PanelInfo);
      read->Priority = 1;
      read->StartAt = r.Address;
      read->Count = 1;
      read->UniqueEventID = r.UniqueID;
      batch.InMsgList.Add(std::move(read));
    }
  }
  const HRESULT result = QueueEventBatch(PanelInfo, batch, jobID);
  // A batch that never went out ends nothing: the next upload may start.
  if (result < 0) PanelInfo->UploadingBufferedEventsBank[0] = false;
  return result;
}

// ---------------------------------------------------------------------------------------
// An offline module's stored events (variable class)

HRESULT TQuillorCOMProtocol::NXGetModuleOffLineBufferEvent(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                           bool DoGetNextJobIDNumber, bool LastMsg) {
  if (!IsVariable() || !ModuleInfo) return E_FAIL;
  // The panel is reached through the module's owner, which must be an account; anything else, null
  // included, ends in E_FAIL.
  auto* account = dynamic_cast<TAccount*>(ModuleInfo->Owner);
  TPanelInfo* info = account ? account->PanelInfo() : nullptr;
  if (!info) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  if (!sm.DBGetPanelModule(account, ModuleInfo)) return E_FAIL;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleInfo->SerialNo);
  // The module must be known to the panel with a status of msOK, and the serial number found must
  // match the one asked for, because the reads are addressed by the bus address from that status.
  if (!status || !status->Status().Contains(panel::TModule_Status::msOK) || status->SerialNo != ModuleInfo->SerialNo)
    return E_FAIL;
  // The events are numbered from the serial number: one that is no eight hexadecimal
  // characters numbers nothing.
  uint32_t V = 0;
  if (!ModuleSerialValue(status->SerialNo, V)) return E_FAIL;
  // Without the flag the caller's JobID is used as it stands, so that the reads of several modules
  // can run under one job.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  TNXBatchMessage batch;
  batch.Priority = 1;
  for (int i = 1; i <= kModuleEventReads; ++i) {
    auto read = std::make_unique<TNXPID0004_ReadModuleBufferedEventMessage>();
    SetMessageRetryParams(read.get(), info, 0, 0, 300);
    read->Priority = 1;
    read->BusAddress = static_cast<uint8_t>(status->BusAddress);
    read->EEProm64KChunk = 0;
    // The 24 reads cover 768 bytes without a gap, from 31744 to the last block at 32480.
    read->BlockStart = kModuleEventsAddress + kModuleEventReadSize * static_cast<uint32_t>(i - 1);
    read->BlockSize = kModuleEventReadSize;
    read->SerialNo = status->SerialNo;
    // Serial number 0000001A is 26, so the first read gets 26 + 31744 + 1 = 31771 and the next
    // 31804, 33 further on. The sum is unsigned, so a large serial number wraps round before the
    // cast.
    read->UniqueEventID = static_cast<int32_t>(V + read->BlockStart + static_cast<uint32_t>(i));
    batch.InMsgList.Add(std::move(read));
  }
  // The bus address is brought up to date before the module joins the transfer list, so that
  // whoever reads the list finds the address the reads were sent to.
  ModuleInfo->BusAddress = status->BusAddress;
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, ModuleInfo);
  return SiteWriteMessage(fOwner, &batch, JobID, true, qdt::kModuleOffLineEvents, LastMsg, &transfer, false, false);
}

// ---------------------------------------------------------------------------------------
// Decoded events, the end of each batch, the cancellation

bool TQuillorCOMProtocol::NXHandleBufferedEvents(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return false;
  IEngineSiteManager& sm = GetSiteManager();
  foundation::TMemoryStream events;
  uint32_t count = static_cast<uint32_t>(Msg.LParam), total = 0;
  if (GetCommunicationManager()->GetBufferedEvents(fOwner, events, count, total) >= 0) {
    // An empty stream is not offered to the store, but the progress below is still updated.
    if (events.Size() > 0) {
      bool result = false;
      events.SetPosition(0);
      sm.RaiseNewEvents(fOwner->Account(), events, true, result);
    }
    TBufferEventProgress& progress = info->BufferEventProgress;
    // With no job in the list the upload has ended or was cancelled. Events that arrive late still
    // reach the store, but the counters go back to 0 instead of growing again.
    if (progress.NXBufferEventJobIDList.Count() == 0) {
      progress.SetEventCount(0);
      progress.TotalEvent = 0;
    } else {
      progress.SetEventCount(progress.EventCount() + count);
    }
  }
  // Raised even when the link had no events to give, so the display is refreshed after every
  // message.
  sm.RaiseBufferEventProgressChanged(info);
  return true;
}

bool TQuillorCOMProtocol::NXHandleBufferEventUploadFinished(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return false;
  // Cleared before the job is read, so the next upload can start even when SiteReadData fails and
  // the batch is never looked up.
  info->UploadingBufferedEventsBank[0] = false;
  std::unique_ptr<TNXCustomMessage> finished;
  uint32_t jobID = 0, dataType = 0;
  bool endOfJob = false;
  if (SiteReadData(fOwner, static_cast<uint32_t>(Msg.LParam), nullptr, finished, jobID, endOfJob, dataType, false) <
      0) {
    return false;
  }
  EndEventBatch(info, jobID);
  return true;
}

void TQuillorCOMProtocol::EndEventBatch(TPanelInfo* PanelInfo, uint32_t JobID) {
  PanelInfo->UploadingBufferedEventsBank[0] = false;
  foundation::TIntegerList& jobs = PanelInfo->BufferEventProgress.NXBufferEventJobIDList;
  const std::vector<int32_t>& values = jobs.Values();
  // The position is turned into an index before Delete changes the list. An unknown job id removes
  // nothing, yet the steps below still run.
  const auto found = std::find(values.begin(), values.end(), static_cast<int32_t>(JobID));
  const int at = found == values.end() ? -1 : static_cast<int>(found - values.begin());
  if (at >= 0) jobs.Delete(at);
  IEngineSiteManager& sm = GetSiteManager();
  sm.RaiseBufferEventProgressChanged(PanelInfo);
  // The upload is over when its last batch ends.
  if (jobs.Count() == 0) {
    // Asked for only now, when the events of the upload have been handed to the store, so that the
    // link gets the newest number.
    TellLinkHighestEventID();
    sm.RaiseBufferEventUploadFinished(PanelInfo);
    DeleteRanges();
    // DeleteRanges leaves this list alone when the site manager took the request, hence the
    // separate clear.
    PanelInfo->BufferEventRangeList.Clear();
  }
  sm.RaiseRAMStatusQueryFinished(PanelInfo);
  // In an automatic operation an empty batch is queued under that operation's own job id. Its data
  // type is the sign that the event part is done.
  if (PanelInfo->FAutomaticMode != amNone) {
    TNXBatchMessage empty;
    empty.Priority = 1;
    uint32_t automaticJob = PanelInfo->FAutomaticOpJobID;
    SiteWriteMessage(fOwner, &empty, automaticJob, true, qdt::kEventUploadFinished, true, nullptr, false, false);
  }
}

HRESULT TQuillorCOMProtocol::NXCancelBufferEventUpload(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return 0;
  PanelInfo->UploadingBufferedEventsBank[0] = false;
  IEngineSiteManager& sm = GetSiteManager();
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  foundation::TIntegerList& jobs = progress.NXBufferEventJobIDList;
  for (int i = 0; i < jobs.Count(); ++i) {
    const int32_t job = jobs.GetItem(i);
    // A job that was cancelled is marked with 0, which the test in front skips; one that could not
    // be cancelled keeps its id until the list is cleared below.
    if (job != 0 && sm.NXCancelMessages(PanelInfo, static_cast<uint32_t>(job)) >= 0) jobs.SetItem(i, 0);
  }
  // From here on NXHandleBufferedEvents finds no job and resets its counters when late events come
  // in.
  jobs.Clear();
  PanelInfo->BufferEventRangeList.Clear();
  // The total drops to what has arrived, so progress reads as complete: 40 events received of 256
  // become 40 of 40. This needs the count as it stood before any late events reset it.
  progress.TotalEvent = progress.EventCount();
  TellLinkHighestEventID();
  // The same two notices as at a normal end, so listeners need no separate case for a cancelled
  // upload.
  sm.RaiseBufferEventUploadFinished(PanelInfo);
  sm.RaiseRAMStatusQueryFinished(PanelInfo);
  return 0;
}

}  // namespace comm
