// The communicator's buffered events and status: the buffer geometry of the initiate reply,
// the event-status read, the read plan over the ring buffer, the arrival and the end of an
// upload, cancelling, and the status, supply and trouble reports.
#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "monitoring/model/module_status.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

namespace comm {

namespace ldt = lp896_data_type;
using namespace netmsg;

namespace {

// The defaults match the initial values of fEventBufferSize and fEventPerCommand in the class, so
// the plan works with the same numbers before an initiate reply and after one that carries zeros.
// Change them in both places.
constexpr int32_t kDefaultEventBufferSize = 348;
constexpr int32_t kDefaultEventPerCommand = 4;

// Low byte first: 0x5C, 0x01 gives 0x015C = 348. The index is not checked, so the caller must make
// sure that At + 1 lies inside Data.
uint32_t Le16(const std::vector<uint8_t>& Data, size_t At) {
  return static_cast<uint32_t>(Data[At]) | (static_cast<uint32_t>(Data[At + 1]) << 8);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The read plan

TLP896EventPlan PlanLP896EventReads(uint32_t S, uint32_t SK, uint32_t P, uint32_t K, uint32_t B, uint32_t C,
                                    uint32_t TotalEvent) {
  TLP896EventPlan plan;
  // A zero C must not get past this point: the loops below step by c, so neither f nor n would
  // move and they would not end.
  if (B == 0 || C == 0) return plan;
  // Count is one byte: more events a request would go out as the low byte of the number.
  const int64_t c = std::min<uint32_t>(C, kLP896MaxEventsPerRequest);
  const int64_t b = B, sP = P, sS = S;
  // Slot and cycle become one running position, so that two positions can be compared across a
  // wrap. With b = 348, slot 5 of cycle 3 is 1049 and slot 340 of cycle 2 is 1036: 13 events
  // apart. 64 bits keep the product from overflowing and let the difference go negative.
  const int64_t p = int64_t{K} * b + sP;
  const int64_t s = int64_t{SK} * b + sS;
  const bool newEvents = TotalEvent == 0;
  int64_t n = 0;
  if (!newEvents) {
    n = std::min(TotalEvent, B);  // no more than the ring holds
  } else if (p > s && p - s > b) {
    // The account is more than one lap behind, so the older events are already overwritten and
    // only one ring's worth can be had. From s = 0 to p = 1049 with b = 348 that is 348, not 1049.
    n = b;
  } else if (sS < sP) {
    n = p - s > sP - sS ? b : sP - sS;
  } else if (sP < sS) {
    // The panel has wrapped past the end of the ring: the rest of the old lap plus the start of
    // the new one. P = 5, S = 340, b = 348 gives 5 + 348 - 340 = 13.
    n = p - s > sP + b - sS ? b : sP + b - sS;
  } else {
    // Equal slots are ambiguous by themselves; the cycles decide. Equal positions mean nothing
    // new, different ones mean a full lap.
    n = s != p ? b : 0;
  }
  // Reached when the saved slot lies outside the ring (S at least P + B), where the wrap formula
  // gives zero or less. The count then falls back to the slots written in the current cycle.
  if (n < 1 && s != p) n = sP;
  // Taken before the passes, because they use n up as their countdown.
  plan.Total = std::max<int64_t>(n, 0);
  if (n <= 0) return plan;

  auto add = [&](int64_t Start, int64_t Count, uint32_t Cycle) {
    plan.Requests.push_back({static_cast<uint32_t>(Start), static_cast<uint32_t>(Count), Cycle});
  };
  // First pass: the current cycle, from the newest slot backwards.
  int64_t low = newEvents && sS < sP ? sS : 0;
  // f is the slot just after the next block, m the step down. For S = 10, P = 20, c = 4 in one
  // cycle, n is 10 and the requests are 16 (4 events), 12 (4) and 10 (2). Once fewer than c events
  // remain, m shrinks to that number so that the short last block still fits above low. n may end
  // below zero, which the tests treat as finished.
  int64_t f = sP, m = c;
  while (f - m >= low && n >= 1) {
    const int64_t count = std::min(c, n);
    add(f - count, count, K);
    f -= m;
    n -= c;
    if (n > 0 && n < c) m = n;
  }
  // The loop takes no block that would cross low, so a piece shorter than c can be left. S = 10, P
  // = 12, c = 4 never enters the loop; this step asks for slot 10 with 2 events.
  if (n > 0 && ((f > 0 && f < c) || (f > low && f - low < c))) {
    const int64_t start = f > low && f - low < c ? low : 0;
    const int64_t count = f > low && f - low < c ? f - low : f;
    add(start, count, K);
    n -= count;
  }
  // Second pass: the cycle before, from the end of the buffer (its last slot is not asked).
  const uint32_t previous = K > 0 ? K - 1 : K;
  // A pointer equal to the ring size had the whole ring in front of it in the first pass, so
  // nothing is left for the earlier cycle.
  if (sP < b) {
    low = newEvents && sS > sP ? sS : (sP < 2 ? 0 : sP - 2);
    m = c;
    f = b - 1;
    while (f - m >= low && n >= 1) {
      const int64_t count = std::min(c, n);
      add(f - count, count, previous);
      f -= m;
      n -= c;
      if (n > 0 && n < c) m = n;
    }
    if (f > 0 && f < c && n > 0) add(low, f, previous);
  }
  return plan;
}

// ---------------------------------------------------------------------------------------
// Upload

HRESULT TLP896CommProtocolV1::NXProcess_InitiateConnectionMessage(uint32_t, TNXPID0004_InitiateConnectionMessage* NXMsg) {
  if (!NXMsg) return E_FAIL;
  std::vector<uint8_t> data;
  NXMsg->GetData(data);
  // The highest byte read below is 24, so this length covers it. A shorter reply leaves both sizes
  // as they were.
  if (data.size() < 37) return E_FAIL;
  const uint32_t size = Le16(data, 21);
  const uint32_t perCommand = Le16(data, 23);
  // Zero must not be stored in either field: PlanLP896EventReads answers a zero buffer size or
  // count per request with an empty plan, and no events would be read.
  fEventBufferSize = size == 0 ? kDefaultEventBufferSize : static_cast<int32_t>(size);
  fEventPerCommand = perCommand == 0 ? kDefaultEventPerCommand : static_cast<int32_t>(perCommand);
  return 0;
}

// Queues one status read as kEventStatus. If the account reads events automatically and the caller
// wants them, a second one follows as kFirstSyncEvent, which starts an upload of the new events;
// the return value is then that of the second request.
HRESULT TLP896CommProtocolV1::NXMonitoringStart(TPanelInfo* PanelInfo, bool, bool, bool LoadBufferEvent, bool) {
  if (!PanelInfo) return E_FAIL;
  // The communicator is given a moment after the login before its status is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  TNXBatchMessage batch;
  batch.Priority = 1;
  auto status = std::make_unique<TNXPID0004_MonitoringMessage>();
  Std(status.get(), PanelInfo);
  status->Priority = 1;
  status->BlockNo = 1;
  batch.InMsgList.Add(std::move(status));
  uint32_t job = NewJobID();
  const HRESULT result = SiteWriteMessage(fOwner, &batch, job, true, ldt::kEventStatus, true, nullptr, false, false);
  if ((PanelInfo->ConnectionOptions & co_AutoReadEvents) && LoadBufferEvent) {
    uint32_t eventJob = 0;
    return NXGetFirstSyncEvent(PanelInfo, eventJob, 0, 0, 0);
  }
  return result;
}

// Starts an upload without asking for events yet: only the status block with the panel's event
// pointer is read. The wanted count waits in BufferEventProgress.TotalEvent, where
// PlanBufferedEventReads picks it up to work out the requests. 0 means the events that are new
// since the account's position.
HRESULT TLP896CommProtocolV1::NXGetFirstSyncEvent(TPanelInfo* PanelInfo, uint32_t& JobID, int32_t, int32_t EventCount,
                                                  int32_t) {
  if (!PanelInfo) return E_FAIL;
  // A running upload is left alone and counts as success here, while NXGetAllNewBufferEvents
  // reports E_FAIL for the same state.
  if (PanelInfo->UploadingBufferedEventsBank[0]) return 0;
  // A negative count becomes 0 and so asks for the new events; 500 with a ring of 348 becomes 348.
  const int32_t count = std::clamp(EventCount, 0, fEventBufferSize);
  if (JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  auto status = std::make_unique<TNXPID0004_MonitoringMessage>();
  Std(status.get(), PanelInfo);
  status->BlockNo = 1;
  batch.InMsgList.Add(std::move(status));
  const HRESULT result = SiteWriteMessage(fOwner, &batch, JobID, true, ldt::kFirstSyncEvent, true, nullptr, false, false);
  GetSiteManager().RaiseSetBufferedEventsCount(PanelInfo, 0);
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  progress.NXBufferEventJobID = 0;
  progress.SetEventCount(0);
  progress.TotalEvent = static_cast<uint32_t>(count);
  return result;
}

HRESULT TLP896CommProtocolV1::NXGetAllNewBufferEvents(TPanelInfo* PanelInfo, uint32_t& JobID) {
  if (!PanelInfo || PanelInfo->UploadingBufferedEventsBank[0]) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  return NXGetFirstSyncEvent(PanelInfo, JobID, 0, 0, 0);
}

// A count of 0 or less ends up as a request for the new events, through the clamp in
// NXGetFirstSyncEvent. A JobID of 0 gets a fresh number for the request; JobID itself is not
// changed.
HRESULT TLP896CommProtocolV1::NXGetFixedNumberOfEvents(TPanelInfo* PanelInfo, int32_t EventCount, int32_t,
                                                       uint32_t& JobID) {
  if (!PanelInfo) return E_FAIL;
  uint32_t job = JobID != 0 ? JobID : NewJobID();
  return NXGetFirstSyncEvent(PanelInfo, job, 0, EventCount, 0);
}

// Second step of an upload: takes the panel's position from the status reply, has
// PlanLP896EventReads compare it with the account's and queues all the reads as one batch under
// one job. The job number in NXBufferEventJobIDList is what the end of the upload is recognised
// by.
void TLP896CommProtocolV1::PlanBufferedEventReads(TNXPID0004_MonitoringMessage* Msg, TPanelInfo* PanelInfo) {
  if (!PanelInfo || !Msg || PanelInfo->UploadingBufferedEventsBank[0]) return;
  try {
    IEngineSiteManager& sm = GetSiteManager();
    TCommunicationManager* manager = GetCommunicationManager();
    TAccount* account = Account();
    const uint32_t b = static_cast<uint32_t>(fEventBufferSize);
    foundation::TMemoryStream last;
    if (sm.GetLastEvents(account, fEventBufferSize, last)) {
      last.SetPosition(0);
      manager->SetLastEvents(fOwner, last);
    }
    // A highest event id of 0 puts the account back to slot 0 of cycle 0, so everything the ring
    // still holds counts as new. The start value -1 keeps an id that was not filled in from being
    // taken for 0.
    if (int32_t highest = -1; sm.GetHighestEventID(account, highest, true) && highest == 0) {
      PanelInfo->SoftEventPointer = 0;
      PanelInfo->SoftEventBufferCycleCounter = 0;
    }
    std::vector<uint8_t> data;
    Msg->GetData(data);
    // The pointer and the cycle counter occupy bytes 9 to 12 of block 1, so at least 13 bytes are
    // needed before they are read.
    if (Msg->BlockNo != 1 || data.size() <= 12) {
      foundation::DebugOutput("LP896: an event-status reply without the event pointer was left out");
      return;
    }
    fPanelEventPointer = Le16(data, 9);
    fPanelEventBufferCycleCounter = Le16(data, 11);
    TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
    const TLP896EventPlan plan =
        PlanLP896EventReads(PanelInfo->SoftEventPointer, PanelInfo->SoftEventBufferCycleCounter, fPanelEventPointer,
                            fPanelEventBufferCycleCounter, b, static_cast<uint32_t>(fEventPerCommand),
                            progress.TotalEvent);
    // The planned total replaces the requested one; for new events this is where the 0 turns into
    // a real number. The total is also raised when it is 0, before the method returns without a
    // job.
    if (plan.Total >= 1) progress.TotalEvent = static_cast<uint32_t>(plan.Total);
    sm.RaiseSetTotalBufferedEvents(PanelInfo, static_cast<int32_t>(plan.Total));
    if (plan.Total <= 0) return;
    manager->SetBufferedEventCount(fOwner, static_cast<int32_t>(plan.Total));
    // The target position is only noted here. It reaches the account in
    // NXHandleBufferEventUploadFinished, so an upload that is cancelled leaves the account where
    // it was and the same events are still new next time.
    fSoftEventPointer = fPanelEventPointer;
    fSoftEventBufferCycleCounter = fPanelEventBufferCycleCounter;
    // A request brings at least one event, so a sound plan cannot have more requests than the ring
    // has slots.
    if (plan.Requests.size() > b) {
      foundation::DebugOutput("LP896: an event read plan of more requests than buffer slots was dropped");
      sm.RaiseDeleteBufferedEventsRange(account);
      PanelInfo->BufferEventRangeList.Clear();
      return;
    }
    TNXBatchMessage batch;
    batch.Priority = 1;
    for (const TLP896EventRequest& r : plan.Requests) {
      auto read = std::make_unique<TNXPID0004_BufferedEventsMessage>();
      Std(read.get(), PanelInfo);
      read->Priority = 1;
      read->StartAt = r.StartAt;
      // The cast loses nothing, since the plan keeps a request to 255 events or fewer.
      read->Count = static_cast<uint8_t>(r.Count);
      // The id of the first event in the block, on the same running scale as the positions in the
      // plan: slot 343 of cycle 2 with 348 slots is 343 + 696 = 1039.
      read->UniqueEventID = static_cast<int32_t>(r.StartAt + b * r.Cycle);
      read->EventQualifier = 1;
      batch.InMsgList.Add(std::move(read));
    }
    uint32_t job = NewJobID();
    progress.NXBufferEventJobIDList.Add(static_cast<int32_t>(job));
    SiteWriteMessage(fOwner, &batch, job, true, ldt::kBufferedEvents, true, nullptr, false, false);
  } catch (const std::exception& e) {
    // The exception ends here and the caller is not told. What was set before it, such as the
    // noted target position, keeps its new value.
    foundation::DebugOutput(std::string("LP896: the event read plan failed: ") + e.what());
  }
}

bool TLP896CommProtocolV1::NXHandleBufferedEvents(TMessage&) {
  TPanelInfo* info = Info();
  if (!info) return false;
  TakeBufferedEvents(fOwner, *info);
  GetSiteManager().RaiseBufferEventProgressChanged(info);
  return true;
}

bool TLP896CommProtocolV1::NXHandleBufferEventUploadFinished(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return false;
  // Cleared before anything can fail: the methods that start an upload refuse or skip while this
  // flag is set, so an early return below must not leave it standing.
  info->UploadingBufferedEventsBank[0] = false;
  IEngineSiteManager& sm = GetSiteManager();
  std::unique_ptr<TNXCustomMessage> message;
  uint32_t job = 0, dataType = 0;
  bool endOfJob = false;
  if (SiteReadData(fOwner, static_cast<uint32_t>(Msg.LParam), nullptr, message, job, endOfJob, dataType, false) < 0)
    return false;
  TBufferEventProgress& progress = info->BufferEventProgress;
  if (const int at = progress.NXBufferEventJobIDList.IndexOf(static_cast<int32_t>(job)); at >= 0)
    progress.NXBufferEventJobIDList.Delete(at);
  sm.RaiseBufferEventProgressChanged(info);
  // Only the last outstanding job completes the upload. Until then the account's position stays
  // put, because events of the other jobs may still be on their way.
  if (progress.NXBufferEventJobIDList.Count() == 0) {
    info->SoftEventPointer = fSoftEventPointer;
    info->SoftEventBufferCycleCounter = fSoftEventBufferCycleCounter;
    const int64_t b = fEventBufferSize;
    const int64_t p = int64_t{fPanelEventBufferCycleCounter} * b + fPanelEventPointer;
    const int64_t s = int64_t{info->SoftEventBufferCycleCounter} * b + info->SoftEventPointer;
    // Not necessarily 0 after a complete upload: a status report may have moved the panel's
    // position meanwhile. Target 1049 and panel 1052 leave 3 new events. The number is capped at
    // one ring and is 0 if the panel's position is not ahead.
    info->NewBufferedEvents = s < p ? std::min(p - s, b) : 0;
    sm.RaiseNewBufferedEvents(info);
    sm.RaiseBufferEventUploadFinished(info);
    sm.RaiseDeleteBufferedEventsRange(Account());
    info->BufferEventRangeList.Clear();
  }
  sm.RaiseRAMStatusQueryFinished(info);
  // During an automatic operation an empty batch is queued under that operation's job number. It
  // carries no message; its data type kEventUploadFinished is the signal that this step is over.
  if (info->FAutomaticMode != amNone) {
    TNXBatchMessage marker;
    uint32_t automatic = info->FAutomaticOpJobID;
    SiteWriteMessage(fOwner, &marker, automatic, true, ldt::kEventUploadFinished, true, nullptr, false, false);
  }
  return true;
}

// The account's event position is not moved, so a later upload of new events starts again from the
// old place, including events that had already arrived.
HRESULT TLP896CommProtocolV1::NXCancelBufferEventUpload(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return 0;
  PanelInfo->UploadingBufferedEventsBank[0] = false;
  IEngineSiteManager& sm = GetSiteManager();
  TBufferEventProgress& progress = PanelInfo->BufferEventProgress;
  for (int i = 0; i < progress.NXBufferEventJobIDList.Count(); ++i) {
    const int32_t job = progress.NXBufferEventJobIDList[i];
    // A cancelled job is overwritten with 0 instead of being removed, which keeps the indices of
    // this loop valid. The list is emptied afterwards, also of jobs whose cancelling failed.
    if (job != 0 && sm.NXCancelMessages(PanelInfo, static_cast<uint32_t>(job)) >= 0)
      progress.NXBufferEventJobIDList.SetItem(i, 0);
  }
  sm.RaiseDeleteBufferedEventsRange(Account());
  progress.NXBufferEventJobIDList.Clear();
  PanelInfo->BufferEventRangeList.Clear();
  // What arrived so far is kept.
  progress.TotalEvent = progress.EventCount();
  // The same two notices as at a regular end, so listeners leave their upload state either way.
  sm.RaiseBufferEventUploadFinished(PanelInfo);
  sm.RaiseRAMStatusQueryFinished(PanelInfo);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Status

void TLP896CommProtocolV1::NXUpdateSystemPanelEventStatus(monitoring::TMMonitoringPanelEventStatus* Status, int32_t) {
  TPanelInfo* info = Info();
  if (!info || !Status) return;
  IEngineSiteManager& sm = GetSiteManager();
  if (int32_t highest = -1; sm.GetHighestEventID(Account(), highest, true) && highest == 0) {
    info->SoftEventPointer = 0;
    info->SoftEventBufferCycleCounter = 0;
  }
  // Only the panel's side is updated. The target noted by PlanBufferedEventReads stays, so an
  // upload in progress still ends at the position it was planned for, and later events show up as
  // new.
  fPanelEventPointer = static_cast<uint32_t>(Status->EventPointer);
  fPanelEventBufferCycleCounter = static_cast<uint32_t>(Status->EventBufferCycleCounter);
  const int64_t b = fEventBufferSize;
  const int64_t p = int64_t{fPanelEventBufferCycleCounter} * b + fPanelEventPointer;
  const int64_t s = int64_t{info->SoftEventBufferCycleCounter} * b + info->SoftEventPointer;
  info->NewBufferedEvents = s < p ? std::min(p - s, b) : 0;
  sm.RaiseNewBufferedEvents(info);
}

void TLP896CommProtocolV1::NXUpdateGlobalSystemPanelStatus(monitoring::TMMonitoringPanelStatus* Status, int32_t) {
  TPanelInfo* info = Info();
  if (!info || !Status) return;
  // The trouble entries are brought up to date before the status event goes out.
  NXGetGlobalSystemPanelStatusTroubles(Account(), Status);
  GetSiteManager().RaiseGlobalSystemPanelStatusEvent(info, Status->Status());
}

// Each call goes through the whole table: a status that is present adds its trouble, one that is
// absent removes it, so cleared troubles disappear without any memory of the previous status. The
// parameter hides the member function Account() in this body.
void TLP896CommProtocolV1::NXGetGlobalSystemPanelStatusTroubles(TAccount* Account,
                                                                monitoring::TMMonitoringPanelStatus* MPS) {
  if (!Account || !MPS) return;
  using PS = panel::TPanel_Status;
  // The id is the key for both adding and removing, so it must be unique in the table; with a
  // shared id, a later row whose status is absent would remove the trouble an earlier row had just
  // added.
  static constexpr std::pair<PS, int32_t> kTroubles[] = {
      {PS::psTimeLost, 711},
      {PS::psMDXMissingModule, 831},
      {PS::psMDXModuleTamper, 832},
      {PS::psGPRSNoService, 726},
      {PS::psMDXMissingSimCard1, 833},
      {PS::psMDXMissingSimCard2, 834},
      {PS::psMDXSimcardLock1, 835},
      {PS::psMDXSimcardLock2, 836},
      {PS::psIPMissingModule, 727},
      {PS::psIPModuleEthernetCableUnplugged, 837},
      {PS::psIPModuleDHCPError, 838},
      {PS::psIPModuleHLCError, 839},
      {PS::psLandLineNoService, 710},
      {PS::psIPReceiverPollingError1, 840},
      {PS::psIPReceiverPollingError2, 841},
      {PS::psIPReceiverUnregistred1, 842},
      {PS::psIPReceiverUnregistred2, 843},
      {PS::psMDXReceiverPollingError1, 844},
      {PS::psMDXReceiverPollingError2, 845},
      {PS::psMDXReceiverUnregistred1, 846},
      {PS::psMDXReceiverUnregistred2, 847},
      {PS::psReportingFailureSequence1, 848},
      {PS::psReportingFailureSequence2, 849},
      {PS::psInputVoltageTrouble, 850},
      {PS::psPanelMissing, 851},
  };
  TPanelInfo* info = Account->PanelInfo();
  // One record serves all the rows; only the id passed beside it differs. Without a panel object,
  // the name and serial number stay as InitPanelEventRecord left them.
  TEventRec trouble;
  InitPanelEventRecord(trouble);
  if (fPanelRef) {
    trouble.Name = fPanelRef->ProductName();
    trouble.Details2 = fPanelRef->PanelSerialNo();
  }
  if (info) trouble.DateTime = info->CurrentDateTime;
  for (const auto& [status, id] : kTroubles) {
    if (MPS->Status().Contains(status))
      AddTroubleToEventForm(Account, id, -1, trouble);
    else
      RemoveTroubleFromEventForm(Account, id, -1);
  }
}

void TLP896CommProtocolV1::NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                                                const std::string& Value) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseSupplyStatus(info, SupplyType, SupplyStatus, Value);
}

// Null entries need no check here, the overload for a single status skips them.
void TLP896CommProtocolV1::NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* List) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) NXUpdateModuleTroubleStatus(Account, List->Items(i));
}

// Takes over just the version, revision and build of a module the account already knows by its
// serial number. Unassigned modules and unknown serial numbers are passed over, so no module is
// created here.
void TLP896CommProtocolV1::NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* Status) {
  if (!Account || !Status || Status->Status().Contains(panel::TModule_Status::msNotAssigned)) return;
  TPanelInfo* info = Account->PanelInfo();
  panel::TModuleInfo* module = info ? info->ModuleInfoList.GetModuleInfo(Status->SerialNo) : nullptr;
  if (!module) return;
  module->Version = Status->ModuleVersion;
  module->Revision = Status->ModuleRevision;
  module->Build = Status->ModuleBuild;
}

}  // namespace comm
