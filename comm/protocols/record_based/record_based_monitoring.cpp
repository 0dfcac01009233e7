// Monitoring start, the Solvanta module status list, the forwarding of changed status items
// to the site manager's status events, and the panel clock, supply voltages and GSM state
// carried in record answers. The RAM-status answers themselves are decoded by the link into
// the site's status model; nothing of them is read here. Main thread only.
#include <cstring>
#include <memory>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid000c_messages.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/record_types.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;

namespace {

// The date a clock group that names no real date and time stands for.
constexpr int kFallbackClock[] = {2000, 1, 1, 1, 1, 1, 1};
constexpr int32_t kBlockCounterRequestTag = 3;
// The progress item of the module status list read and its "loading" state.
constexpr int32_t kModuleListProgressItem = 268;
constexpr int32_t kModuleListLoading = 3;

// One group item of a record answer: its id and bytes. An item whose header or bytes are cut
// ends the walk.
struct GroupItem {
  // Bytes is a copy of the group's payload without the three header bytes. It is empty when the
  // header gives a length of 0, so readers check its size before indexing.
  uint16_t GroupID;
  std::vector<uint8_t> Bytes;
};

// Splits an answer into its groups. Each has a two-byte id, low byte first, a one-byte length and
// that many data bytes. The bytes 03 00 01 17 00 00 (hex) give one item with id 3 and data 17. The
// walk is then at offset 4 with two bytes left, too few for a header, so it ends.
std::vector<GroupItem> GroupItems(const TNXMemoryStream& MS) {
  std::vector<GroupItem> items;
  const std::vector<uint8_t>& b = MS.Bytes();
  size_t at = 0;
  while (at + 3 <= b.size()) {
    const size_t length = b[at + 2];
    // Checked before the copy, because the length byte comes from the answer and may point past
    // its end. Items found before this point are still returned.
    if (at + 3 + length > b.size()) break;
    items.push_back({static_cast<uint16_t>(b[at] | (b[at + 1] << 8)),
                     std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                          b.begin() + static_cast<std::ptrdiff_t>(at + 3 + length))});
    at += 3 + length;
  }
  return items;
}

// Gives 1 January 2000, 01:01:01.001, from the seven values in the order year, month, day, hour,
// minute, second, millisecond.
platform::DateTime FallbackClock() {
  const int* f = kFallbackClock;
  return platform::EncodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

// Replaces the message's data with the whole of MS. The position is set back to 0 because writing
// leaves it at the end. An empty MS leaves the message with no data.
void SetStreamData(TNXStreamMessage& Msg, const panel::TDSMemoryStream& MS) {
  Msg.Data.Clear();
  if (MS.Size() > 0 && MS.Memory()) Msg.Data.Write(MS.Memory(), static_cast<int64_t>(MS.Size()));
  Msg.Data.SetPosition(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Requests

bool TRecordBasedCOMProtocol::AddRAMStatusReads(TPanelInfo* PanelInfo, TNXBatchMessage& Batch, int32_t RecordType,
                                                int32_t Count) {
  // Becomes true once a read is in the batch. A Count of 0 or less skips the loop and returns
  // false, with the batch untouched.
  bool added = false;
  // The parser asks this callback which panel level it may assume. Without a WQ1550 panel object
  // the callback answers false for every level.
  const TNXWQ1550RecordTypeParserV1 wqParser([wq = WQPanel()](uint16_t Major, uint16_t Minor) {
    return wq && wq->IsPanelCompatibilityGreaterOrEqual(Major, Minor);
  });
  for (int32_t no = 1; no <= Count; ++no) {
    panel::TDSMemoryStream ids;
    const bool written = IsWQ() ? wqParser.WriteRAMStatusGroupIDToStream(&ids, RecordType)
                                : TNXSolvantaRecordTypeParser::WriteRAMStatusGroupIDToStream(&ids, RecordType);
    // The parser has no status groups to ask for in this record type. The reads already added stay
    // in the batch, and the result still reports them.
    if (!written) return added;
    auto read = std::make_unique<TNXPID0007_ReadMessage>();
    Retry(read.get(), PanelInfo);
    read->RecordType = static_cast<uint16_t>(RecordType);
    read->RecordNoStart = static_cast<uint16_t>(no);
    read->Priority = 1;
    SetStreamData(*read, ids);
    Batch.InMsgList.Add(std::move(read));
    added = true;
  }
  return added;
}

namespace {

// The block-counter read of a monitoring start as a job of its own.
HRESULT QueueBlockCounterRequest(TSite* Site, TPanelInfo* PanelInfo, bool Execute) {
  // The message class depends on the generation: the V2 start passes Execute as true and gets an
  // execute message, the V1 start gets a plain batch. Both carry the same single read of record
  // type 23, record 0, group 0.
  std::unique_ptr<TNXBatchMessage> batch;
  if (Execute)
    batch = std::make_unique<TNXPID0012_ExecuteMessage>();
  else
    batch = std::make_unique<TNXBatchMessage>();
  auto read = std::make_unique<TNXPID0007_ReadMessage>();
  SetMessageRetryParams(read.get(), PanelInfo, 0, 0, 0);
  read->Priority = 2;
  read->RecordType = 23;
  read->RecordNoStart = 0;
  read->Tag = kBlockCounterRequestTag;
  read->AddGroup(0);
  batch->InMsgList.Add(std::move(read));
  uint32_t job = 0;
  const HRESULT result = SiteWriteMessage(Site, batch.get(), job, true, dt::kBlockCounter, true, nullptr, true, false);
  // Stored only after a successful write, so a failed request leaves the previous job number in
  // place.
  if (result >= 0) PanelInfo->ChangedBlockCounterJobID = job;
  return result;
}

}  // namespace

// Starts monitoring in one of three ways. V1 sends one batch per record type, V2 puts all types in
// one execute message, and the WQ1550 goes by its connection options. V1 and V2 ask for buffered
// events, register for live events, and then queue the status reads. MonitoringStartJobID changes
// only when a status batch was written successfully.
HRESULT TRecordBasedCOMProtocol::NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus,
                                                   bool QueryBlockCounter, bool LoadBufferEvent,
                                                   bool LoadOutputStatus) {
  if (!PanelInfo) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  // 31 sets the five lowest bits, so the V1 and V2 registrations cover five event groups. The
  // WQ1550 branch builds its own set instead.
  const netmsg::TNXEventGroup allBanks = netmsg::TNXEventGroup::FromBits(31);
  uint32_t job = NewJobID();

  if (IsV1()) {
    if (LoadBufferEvent) {
      int32_t highest = 0;
      // Without a known highest event the synchronisation starts from 0.
      if (!sm.GetHighestEventID(Account(), highest, false)) highest = 0;
      uint32_t syncJob = 0;
      NXGetFirstSyncEvent(PanelInfo, syncJob, highest, 0, 0);
    }
    NXRegisterLiveEvent(PanelInfo, job, allBanks, false);
    if (QueryBlockCounter) QueueBlockCounterRequest(fOwner, PanelInfo, false);
    struct Request {
      int32_t RecordType, Tag;
    };
    // Pairs of record type and tag. The tag marks the batch and is also passed to SiteWriteMessage
    // as its data type, so the two stay in step. Type 21 is appended behind the others, and the
    // test for the last request below relies on that order.
    std::vector<Request> requests = {{0, 8}, {10, 10}, {1, 11}, {2, 12}, {5, 9}, {14, 17}, {15, 18}, {24, 19}};
    if (QueryModuleStatus) requests.push_back({21, 14});
    HRESULT result = E_FAIL;
    for (const Request& r : requests) {
      TNXBatchMessage batch;
      AddRAMStatusReads(PanelInfo, batch, r.RecordType,
                        TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(r.RecordType));
      // A type that yields no reads sends no message and leaves the result as it was. If that
      // holds for every type, the start returns E_FAIL.
      if (batch.InMsgList.Count() == 0) continue;
      // Only the closing request is flagged as last, since all of them share one job. That is type
      // 21 when the module status was asked for, otherwise type 24. A type added after these in
      // the table must be taken into this test.
      const bool last = r.RecordType == 21 || (r.RecordType == 24 && !QueryModuleStatus);
      batch.Tag = r.Tag;
      result = SiteWriteMessage(fOwner, &batch, job, true, static_cast<uint32_t>(r.Tag), last, nullptr, true, false);
      if (result >= 0) PanelInfo->MonitoringStartJobID = job;
    }
    return result;
  }

  if (IsV2()) {
    // A call for the output status does just this refresh: no events are requested, no live
    // registration is made and no other status is read.
    if (LoadOutputStatus) return RefreshMacroAndOutputStatus(PanelInfo, job);
    sm.GetBufferedEventsRangeList(Account());
    // Buffered events are requested only while AllBufferedEventsReceived is set, and by the range
    // list held in PanelInfo rather than by a highest event number as on V1.
    if (LoadBufferEvent && PanelInfo->BufferEventProgress.AllBufferedEventsReceived) {
      uint32_t syncJob = 0;
      NXGetFirstSyncEvent(PanelInfo, syncJob, &PanelInfo->BufferEventRangeList);
    }
    NXRegisterLiveEvent(PanelInfo, job, allBanks, false);
    if (QueryBlockCounter) QueueBlockCounterRequest(fOwner, PanelInfo, true);
    // One message carries the reads of all types, so there is a single write, flagged as last, and
    // a single tag of 0.
    TNXPID0012_ExecuteMessage batch;
    std::vector<int32_t> types = {0, 10, 1, 2, 5, 14, 15};
    if (QueryModuleStatus) types.push_back(21);
    for (int32_t type : types)
      AddRAMStatusReads(PanelInfo, batch, type,
                        TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(type));
    if (batch.InMsgList.Count() == 0) return E_FAIL;
    batch.Tag = 0;
    const HRESULT result = SiteWriteMessage(fOwner, &batch, job, true, dt::kRAMStatus, true, nullptr, true, false);
    if (result >= 0) PanelInfo->MonitoringStartJobID = job;
    return result;
  }

  // WQ1550.
  const bool monitoring = (PanelInfo->ConnectionOptions & co_AutoReadMonitoring) != 0;
  // Unlike on V1 and V2, a failed event request ends the start here, before the live registration
  // and the status reads.
  if (PanelInfo->ConnectionOptions & co_AutoReadEvents) {
    sm.GetBufferedEventsRangeList(Account());
    if (LoadBufferEvent && PanelInfo->BufferEventProgress.AllBufferedEventsReceived) {
      uint32_t syncJob = 0;
      if (NXGetFirstSyncEvent(PanelInfo, syncJob, &PanelInfo->BufferEventRangeList) < 0) return E_FAIL;
    }
  }
  netmsg::TNXEventGroup security;
  security.Include(netmsg::TNXEventType::eg_Security);
  // The last argument is true when automatic monitoring is off; V1 and V2 pass false. A failure
  // ends the start before any status read is queued.
  if (NXRegisterLiveEvent(PanelInfo, job, security, !monitoring) < 0) return E_FAIL;
  HRESULT result = S_OK;
  // With automatic monitoring off no status is read. The result stays S_OK and
  // MonitoringStartJobID keeps its old value.
  if (monitoring) {
    panel::TWQ1550Panel* wq = WQPanel();
    const bool compatible = wq && wq->IsPanelCompatibilityGreaterOrEqual(1, 3);
    // Panels from level 1.3 on get an extra read of record type 22, record 1, group 14. It runs
    // under a job number of its own, which is closed right away, so the status job below is not
    // affected. The same level adds type 20 to the status reads.
    if (compatible) {
      uint32_t registrationJob = NewJobID();
      foundation::TIntegerList groups;
      groups.Add(14);
      NXPanelReadData(PanelInfo, registrationJob, 22, 1u, &groups, false, -1);
      sm.NXEndOfJob(PanelInfo, registrationJob);
    }
    TNXBatchMessage batch;
    Retry(&batch, PanelInfo);
    batch.Priority = 1;
    std::vector<int32_t> types = {30, 31, 32, 33, 34, 35, 36, 37};
    if (compatible) types.push_back(20);
    for (int32_t type : types)
      AddRAMStatusReads(PanelInfo, batch, type, panel::GetWQ1550HighestItemNo(static_cast<uint32_t>(type)));
    // From here success depends on the status batch: without any reads in it the start fails,
    // although the live registration went through.
    result = E_FAIL;
    if (batch.InMsgList.Count() > 0) {
      batch.Tag = 0;
      result = SiteWriteMessage(fOwner, &batch, job, true, dt::kRAMStatus, true, nullptr, true, false);
      if (result >= 0) PanelInfo->MonitoringStartJobID = job;
    }
  }
  // Adds this one poll section and keeps those already set. It is reached with automatic
  // monitoring on or off, and also when the status batch could not be written, but not after the
  // early failures above.
  FPollSectionsStatus = static_cast<uint8_t>(
      FPollSectionsStatus | (1u << static_cast<int>(TWQ1550PollSectionStatus::pssReadAllWirelessModuleSignalStrength)));
  return result;
}

// Queues reads of the module status records (type 21), either for all modules or for those named
// by the change block counters. JobID works both ways: 0 is replaced by a new number the caller
// gets back, any other value is kept. The WQ1550 is refused.
HRESULT TRecordBasedCOMProtocol::NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                             TNXBatchMessage* BatchMsg, bool LoadAll) {
  if (!PanelInfo || IsWQ()) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  // Created only when the caller brings no batch. It must live until the end of the method,
  // because the reference below may point to it.
  std::unique_ptr<TNXBatchMessage> own;
  if (!BatchMsg) {
    if (IsV2())
      own = std::make_unique<TNXPID0012_ExecuteMessage>();
    else
      own = std::make_unique<TNXBatchMessage>();
  }
  TNXBatchMessage& batch = BatchMsg ? *BatchMsg : *own;

  foundation::TIntegerList records;
  if (LoadAll) {
    const int32_t lowest = TNXSolvantaRecordTypeParser::GetLowestReadableItemNumberFromRecordType(21);
    const int32_t highest = TNXSolvantaRecordTypeParser::GetHighestReadableItemNumberFromRecordType(21);
    // Starts one above the lowest readable number, so the lowest record itself is not read.
    for (int32_t no = lowest + 1; no <= highest; ++no) records.Add(no);
  } else if (fPanelRef && fPanelRef->DSMan()) {
    // Without a panel or its data set manager the list stays empty, and a call without a batch of
    // its own then ends in E_FAIL.
    TNXSolvantaRecordTypeParser::GetModuleListFromChangeBlockCounter(&fPanelRef->DSMan()->RTGList(), records);
  }
  for (int i = 0; i < records.Count(); ++i) {
    panel::TDSMemoryStream ids;
    TNXSolvantaRecordTypeParser::WriteModuleStatusListGroupIDToStream(&ids);
    if (ids.Size() == 0) continue;
    auto read = std::make_unique<TNXPID0007_ReadMessage>();
    Retry(read.get(), PanelInfo);
    read->RecordType = 21;
    read->RecordNoStart = static_cast<uint16_t>(records.GetItem(i));
    SetStreamData(*read, ids);
    batch.InMsgList.Add(std::move(read));
  }
  // With the caller's batch the reads are only appended and sending is left to the caller. The job
  // number is noted, but the loading flag and the progress display are not touched. This path
  // returns E_FAIL whatever was added, so the result does not tell whether reads were appended.
  if (BatchMsg) {
    PanelInfo->ModuleStatusListJobID = JobID;
    return E_FAIL;
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  const HRESULT result =
      SiteWriteMessage(fOwner, &batch, JobID, true, dt::kModuleStatusList, true, nullptr, false, false);
  // The loading state is set and shown only once the request has been written, so a failed write
  // leaves no progress item standing.
  if (result >= 0) {
    PanelInfo->ModuleStatusListJobID = JobID;
    PanelInfo->LoadingModuleList = true;
    GetSiteManager().NXComStatusChanged(PanelInfo, {kModuleListProgressItem}, kModuleListLoading, -1, -1, 0, JobID);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Status forwarding

void TRecordBasedCOMProtocol::NXUpdateZoneStatus(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus,
                                                 bool RamStatus) {
  // The trouble status is kept by account and is updated even when there is no panel info. Only
  // the event needs the info.
  NXUpdateZoneTroubleStatus(Account(), ZoneNo, ZoneStatus);
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseZoneStatus(info, ZoneNo, ZoneStatus, RamStatus);
}

// The contact and request-to-exit states are not shown by the monitoring window.
void TRecordBasedCOMProtocol::NXUpdateDoorStatus(uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                                                 panel::TDoorContactStatus, panel::TDoorContactStatus,
                                                 int32_t UnlockTimer) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseDoorStatus(info, DoorNo, DoorStatus, UnlockTimer);
}

void TRecordBasedCOMProtocol::NXUpdatePartitionStatus(uint32_t PartitionNo,
                                                      const panel::TPartitionsStatus& PartitionStatus) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaisePartitionStatus(info, PartitionNo, PartitionStatus);
}

void TRecordBasedCOMProtocol::NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                                                   const std::string& Value) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseSupplyStatus(info, SupplyType, SupplyStatus, Value);
}

void TRecordBasedCOMProtocol::NXUpdatePGMStatus(monitoring::TMPGMStatus* PGMStatus) {
  TPanelInfo* info = Info();
  if (info && PGMStatus) GetSiteManager().RaisePGMStatus(info, *PGMStatus);
}

void TRecordBasedCOMProtocol::NXUpdateOutputStatus(monitoring::TMOutputStatus* OutputStatus) {
  TPanelInfo* info = Info();
  // Raised for the Solvanta generations only; on a WQ1550 the call does nothing. Macros below
  // follow the same rule.
  if (info && OutputStatus && !IsWQ()) GetSiteManager().RaiseOutputStatus(info, *OutputStatus);
}

void TRecordBasedCOMProtocol::NXUpdateMacroStatus(monitoring::TMMacroStatus* MacroStatus) {
  TPanelInfo* info = Info();
  if (info && MacroStatus && !IsWQ()) GetSiteManager().RaiseMacroStatus(info, *MacroStatus);
}

void TRecordBasedCOMProtocol::NXUpdateAUXStatus(monitoring::TMAUXStatus* AUXStatus) {
  TPanelInfo* info = Info();
  if (info && AUXStatus) GetSiteManager().RaiseAUXStatus(info, *AUXStatus);
}

// The IP receivers' states reach the site manager by its own road.
void TRecordBasedCOMProtocol::NXUpdateIPStatus(monitoring::TMIPStatus*) {}

void TRecordBasedCOMProtocol::NXUpdateGlobalSystemStatus(monitoring::TMGlobalSystemStatus* GlobalSystemStatus,
                                                         int32_t index) {
  if (!GlobalSystemStatus) return;
  // Runs for every index, while the event below is raised only for indexes 1 to 5.
  NXUpdateGlobalSystemTroubleStatus(Account(), GlobalSystemStatus);
  TPanelInfo* info = Info();
  if (info && index >= 1 && index <= 5) GetSiteManager().RaiseGlobalSystemTroubles(info, index, *GlobalSystemStatus);
}

void TRecordBasedCOMProtocol::NXUpdateGlobalSystemPanelStatus(
    monitoring::TMMonitoringPanelStatus* MonitoringPanelStatus, int32_t) {
  // The counterpart for the WQ1550: other panels are turned away before the troubles are
  // evaluated.
  if (!IsWQ() || !MonitoringPanelStatus) return;
  NXGetGlobalSystemPanelStatusTroubles(Account(), MonitoringPanelStatus);
  if (TPanelInfo* info = Info())
    GetSiteManager().RaiseGlobalSystemPanelStatusEvent(info, MonitoringPanelStatus->Status());
}

// Takes a finished module list: first the account's troubles, then the event. On V1 the list is
// also passed on with the same RTGList from which NXPanelReadModuleStatusList picks the modules to
// read.
void TRecordBasedCOMProtocol::NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) {
  if (!ModuleStatusList) return;
  NXUpdateModuleTroubleStatus(Account(), ModuleStatusList);
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseModuleListUploadFinished(info, *ModuleStatusList);
  if (IsV1() && fPanelRef && fPanelRef->DSMan())
    TNXSolvantaRecordTypeParser::UpdateModuleListFromChangeBlockCounter(&fPanelRef->DSMan()->RTGList(),
                                                                        *ModuleStatusList);
}

// ---------------------------------------------------------------------------------------
// Clock, supplies and GSM state of record answers

HRESULT TRecordBasedCOMProtocol::NXProcess_UpdatePanelDateTime(uint32_t, TNXCustomMessage* NXMsg) {
  TPanelInfo* info = Info();
  if (!info || !NXMsg) return E_FAIL;
  const TNXMemoryStream* stream = nullptr;
  // A read answer brings the clock on every panel. On the WQ1550 a write message also counts, and
  // its own data is taken as the new clock.
  if (auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(NXMsg))
    stream = &read->ResultSuccess;
  else if (auto* write = dynamic_cast<TNXPID0007_WriteMessage*>(NXMsg); write && IsWQ())
    stream = &write->Data;
  if (!stream) return E_FAIL;

  bool taken = false;
  for (const GroupItem& item : GroupItems(*stream)) {
    platform::DateTime clock = 0;
    if (IsWQ()) {
      // The WQ1550 clock is group 1 with at least six bytes: century, year, month, day, hour and
      // minute. Other groups are skipped, and if none fits the method returns E_FAIL.
      if (item.GroupID != 1 || item.Bytes.size() < 6) continue;
      const uint8_t* b = item.Bytes.data();
      const int year = b[0] * 100 + b[1];
      // Values outside these ranges leave the clock at 0, and that 0 is still stored and raised.
      // Values within them that form no real date, such as 30 February, give the fallback clock
      // instead.
      if (year > 1898 && b[2] >= 1 && b[2] <= 12 && b[3] >= 1 && b[3] <= 31 && b[4] <= 24 && b[5] < 60) {
        if (!platform::TryEncodeDateTime(year, b[2], b[3], b[4], b[5], 0, 0, clock)) clock = FallbackClock();
      }
    } else {
      // The Solvanta clock is group 11 with at least ten bytes. Byte 4 is not used, and the
      // milliseconds come low byte first. 20, 24, 5, 17, x, 13, 45, 30, 244, 1 gives 17 May 2024,
      // 13:45:30.500.
      if (item.GroupID != 11 || item.Bytes.size() < 10) continue;
      const uint8_t* b = item.Bytes.data();
      if (!platform::TryEncodeDateTime(b[0] * 100 + b[1], b[2], b[3], b[5], b[6], b[7], b[8] | (b[9] << 8), clock))
        clock = FallbackClock();
    }
    info->CurrentDateTime = clock;
    GetSiteManager().RaisePanelDateTimeChanged(info, clock);
    // On V1 the clock goes to the panel info and the event only, not to the communication manager.
    if (!IsV1()) GetCommunicationManager()->SetPanelDateTime(fOwner, clock);
    taken = true;
  }
  return taken ? S_OK : E_FAIL;
}

HRESULT TRecordBasedCOMProtocol::NXProcess_UpdateSupply(uint32_t, TNXPID0007_ReadMessage* NXMsg) {
  TPanelInfo* info = Info();
  if (!info || !NXMsg) return E_FAIL;
  // The supply voltages sit in group 2 on the WQ1550 and in group 5 on the other panels.
  const uint16_t supplyGroup = IsWQ() ? 2 : 5;
  bool taken = false;
  for (const GroupItem& item : GroupItems(NXMsg->ResultSuccess)) {
    // A shorter group (the WQ1550's record table gives its group 2 five bytes) has no
    // settled layout and raises nothing.
    if (item.GroupID != supplyGroup || item.Bytes.size() < 8) continue;
    uint8_t parts[8];
    for (int v = 0; v < 4; ++v) {
      // Each of the four values is two bytes, low byte first, in hundredths. 5F 05 (hex) is 1375
      // and becomes the parts 13 and 75. The whole part fits its byte for values up to 25599.
      const unsigned value = item.Bytes[2 * v] | (item.Bytes[2 * v + 1] << 8);
      parts[2 * v] = static_cast<uint8_t>(value / 100);
      parts[2 * v + 1] = static_cast<uint8_t>(value % 100);
    }
    GetSiteManager().RaisePanelSupplyChanged(info, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6],
                                             parts[7]);
    taken = true;
  }
  return taken ? S_OK : E_FAIL;
}

// Takes the signal strength from group 3 and the GSM and SIM card flags from group 0. A null
// message, another message type or a panel other than the WQ1550 gives E_FAIL.
HRESULT TRecordBasedCOMProtocol::NXProcess_UpdateGSMSignalStrength(uint32_t, TNXCustomMessage* NXMsg) {
  panel::TWQ1550Panel* wq = WQPanel();
  auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(NXMsg);
  if (!wq || !read) return E_FAIL;
  bool taken = false;
  for (const GroupItem& item : GroupItems(read->ResultSuccess)) {
    if (item.GroupID == 3 && !item.Bytes.empty()) {
      wq->Update_GSM_SignalStrength(item.Bytes[0]);
      taken = true;
    } else if (item.GroupID == 0 && item.Bytes.size() >= 8) {
      // The three lowest bits of the sixth byte are three separate flags; a value of 5 passes
      // true, false, true.
      const uint8_t b = item.Bytes[5];
      wq->Update_GSM_and_SIM_Card_Status((b & 1) != 0, (b & 2) != 0, (b & 4) != 0);
      taken = true;
    }
  }
  if (!taken) return E_FAIL;
  // Called once after all groups are taken over, so an answer with both groups causes one
  // notification, with both values already updated.
  wq->GSM_StatusChange();
  return S_OK;
}

}  // namespace comm
