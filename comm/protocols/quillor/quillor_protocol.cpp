/*
 * Takes a panel connection from identification to a running heartbeat for two panel classes that
 * share one implementation and differ by a constant table. Identification checks the reported
 * product and firmware against that table before it writes the panel information and lets the
 * login continue; the login reply then fills in the connected user's rights. Counter replies or
 * the received module list complete the connection, which starts the heartbeat. Completed jobs
 * pass through one dispatcher, which recognises them by heartbeat GUID, monitoring job id or data
 * type. The state shared between these steps is the site's panel information, so it must be filled
 * in before later steps read product or firmware from it. Two small site managers and a factory at
 * the end choose the class from the panel object.
 */
#include "comm/protocols/quillor/quillor_protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/pid0004_routines.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "common/records/text_routines.h"
#include "foundation/version.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/wqrt/wq_rt_base_panel.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

// The rows stand in the order of TQuillorClass, whose value is the index. Counter start, size and
// count must agree: the variable class covers 0x9F00 to 0x9FFF with 4 reads of 64 bytes, and the
// 37-byte class covers 8160 to 8191 with one read of 32, the last bytes of its 8192-byte image.
// Zero minimums in the variable rows mean no firmware is refused.
const TQuillorTraits kQuillorTraits[] = {
    {TQuillorClass::qcVariable,
     "TQuillorVariableCommProtocolV1",
     TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_Variable,
     6,
     2000,
     2000,
     {{0xA100, 0, 0, false, 0, 0, 0, 0},
      {41250, 0, 0, false, 0, 0, 0, 0},
      {41251, 0, 0, false, 0, 0, 0, 0},
      {41325, 0, 0, false, 0, 0, 0, 0}},
     0x9F00,
     64,
     4,
     4352,
     131072},
    {TQuillorClass::qc37,
     "TQuillor37CommProtocolV1",
     TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_37,
     10,
     1000,
     2000,
     {{42014, 2, 0x30, false, 0, 0, 0, 0},
      {42015, 2, 0x30, false, 0, 0, 0, 0},
      {42016, 2, 0x30, false, 0, 0, 0, 0},
      {42276, 2, 0x40, false, 0, 0, 0, 0},
      {42278, 2, 0x40, false, 0, 0, 0, 0},
      {44627, 4, 0x70, false, 0, 0, 4, 0x80},
      {44628, 4, 0x70, true, 4, 0x54, 4, 0x80}},
     8160,
     32,
     1,
     4096,
     8192},
};

// The revision counts only when the versions are equal, and it is compared as a raw byte. Against
// a minimum of 2, 0x30 the firmware 2, 0x2F is below and 3, 0x00 is not. A minimum of 0, 0 is
// never undercut, which is how a table row switches a gate off.
bool Below(uint8_t V, uint8_t R, uint8_t MinV, uint8_t MinR) { return V < MinV || (V == MinV && R < MinR); }

}  // namespace

// The class value indexes the table directly, so a new class needs its row at the matching
// position. The protocol object keeps the returned reference for its whole life, which works
// because the table has static storage.
const TQuillorTraits& QuillorTraits(TQuillorClass Class) { return kQuillorTraits[static_cast<int>(Class)]; }

// For example, the eight-byte variable keep-alive has head bytes 50 08 80 00 00 10 40, which add
// up to 0x128, so the last byte becomes 0x28.
std::vector<uint8_t> QuillorSummedFrame(std::initializer_list<uint8_t> Head, size_t Length) {
  std::vector<uint8_t> frame(Length, 0);
  // An empty frame has no last byte to hold the sum, and back() must not be called on an empty
  // vector.
  if (Length == 0) return frame;
  size_t i = 0;
  for (uint8_t b : Head) {
    // The last position is kept for the sum, so head bytes beyond Length - 1 are dropped.
    if (i + 1 >= Length) break;
    frame[i++] = b;
  }
  uint8_t sum = 0;
  // The cast back to one byte after each addition gives the modulo 256. The last byte is left out
  // because the sum itself goes there.
  for (size_t k = 0; k + 1 < Length; ++k) sum = static_cast<uint8_t>(sum + frame[k]);
  frame.back() = sum;
  return frame;
}

// The seven head bytes of the variable frame exactly fill the space before the sum. The 37-byte
// frame has 33 zeros between its head and its sum, 0xD0.
std::vector<uint8_t> QuillorPanelKeepAliveFrame(TQuillorClass Class) {
  if (Class == TQuillorClass::qcVariable) return QuillorSummedFrame({0x50, 0x08, 0x80, 0x00, 0x00, 0x10, 0x40}, 8);
  return QuillorSummedFrame({0x50, 0x00, 0x80}, 37);
}

std::vector<uint8_t> QuillorRawKeepAliveFrame() { return QuillorSummedFrame({0x72}, 37); }

// ---------------------------------------------------------------------------------------
// Object and panel

TQuillorCOMProtocol::TQuillorCOMProtocol(TSite* Owner, TQuillorClass Class)
    : fTraits(QuillorTraits(Class)), fOwner(Owner) {}

// The locator holds a way to call this object back, so it has to be released before the object is
// gone.
TQuillorCOMProtocol::~TQuillorCOMProtocol() { ReleaseLocator(); }

// Null without a site, or when the site gives no panel information; callers test the result before
// using it.
TPanelInfo* TQuillorCOMProtocol::Info() const { return fOwner ? fOwner->PanelInfo() : nullptr; }

// Callers that want their own Priority or RetryCountMax set it after this call, so that their
// value is the one that stands.
void TQuillorCOMProtocol::Std(TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const {
  SetMessageRetryParams(Msg, PanelInfo, 0, 0, 0);
}

// The question is asked from the text's side: the text version must be lower than or equal to the
// firmware, so equal versions pass. Only the low byte of each firmware number takes part, and
// without panel information the answer is false.
bool TQuillorCOMProtocol::FirmwareAtLeast(const TPanelInfo* PanelInfo, const char* Text) {
  if (!PanelInfo) return false;
  return foundation::TVersion(Text).IsLowerOrEqualToINT(static_cast<uint8_t>(PanelInfo->Version),
                                                        static_cast<uint8_t>(PanelInfo->Revision),
                                                        static_cast<uint8_t>(PanelInfo->Build));
}

// A null Panel just clears the reference. The character map is refreshed only when the site has
// panel information, because character set and language come from there.
void TQuillorCOMProtocol::SetPanel(panel::THalvion_Panel* Panel) {
  fPanelRef = nullptr;
  if (!Panel) return;
  fPanelRef = Panel;
  if (TPanelInfo* info = Info())
    Panel->UpdateCharsetMap(info->LCDCharSet, static_cast<uint8_t>(info->LanguageID()));
}

HRESULT TQuillorCOMProtocol::GetAllRecordType(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
  return CopyRecordTypeGroupList(fPanelRef, PanelInfo, RTGList);
}

// Reported ids that share a table row are folded into the id of that row; 42319 and 42371 both
// become 42278, for instance. An unknown id passes through unchanged and is refused later, when
// identification finds no row for it. Applying the mapping twice gives the same result as once.
uint32_t TQuillorCOMProtocol::NormalizeProductID(uint32_t ProductID) const {
  if (IsVariable()) {
    if (ProductID == 41305) return 41250;
    if (ProductID == 41306) return 41251;
    return ProductID;
  }
  switch (ProductID) {
    case 42064: return 42014;
    case 42065: return 42015;
    case 42066: return 42016;
    case 42318: return 42276;
    case 42319:
    case 42371: return 42278;
    default: return ProductID;
  }
}

uint8_t TQuillorCOMProtocol::GetModuleAddressShift(uint32_t ProductID, bool Flag) {
  return (ProductID == 20 || (ProductID == 16 && !Flag)) ? 1 : 0;
}

// Product 41325 has its own threshold, 1.30, while the others need 3.30. The answer depends on the
// product and firmware in the panel information, so it has a meaning only once those are set from
// the identification.
bool TQuillorCOMProtocol::SupportMoreThanOneBufferedEventList() const {
  const TPanelInfo* info = Info();
  if (!info) return false;
  return FirmwareAtLeast(info, info->ProductID == 41325 ? "1.30.000" : "3.30.000");
}

// Both sides must be at 4.80 or later: the panel, which must be one of two products, and the
// module, where 4.79 fails while 4.80 and 5.0 pass.
HRESULT TQuillorCOMProtocol::CheckBXN32VersionCompatibility(monitoring::TModuleStatus* Status) {
  const TPanelInfo* info = Info();
  if (!Status || !info || FDisplayBXN32VersionCompatibilityMessageDone) return E_FAIL;
  if (info->ProductID != 41251 && info->ProductID != 41325) return E_FAIL;
  if (!FirmwareAtLeast(info, "4.80.0")) return E_FAIL;
  if (Status->ProductID != 24) return E_FAIL;
  if (Status->ModuleVersion < 4 || (Status->ModuleVersion == 4 && Status->ModuleRevision < 80)) return E_FAIL;
  // Set only after every test has passed, so a module that fails one leaves the check open for a
  // later module.
  FDisplayBXN32VersionCompatibilityMessageDone = true;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Dispatch

bool TQuillorCOMProtocol::NXHandleBatchMessageReceived(TMessage& Msg) {
  // The message counts as handled even when the dispatcher returned early for want of panel
  // information or a readable message.
  DispatchMessage(Msg);
  return true;
}

// Routes one completed message in order of precedence: the heartbeat by its GUID, the monitoring
// start and stop jobs by their id, and the rest by data type. The end-of-job work and the
// read/write notification follow the routing.
void TQuillorCOMProtocol::DispatchMessage(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return;
  TCompletedMessage completed;
  if (!ReadCompletedMessage(fOwner, static_cast<uint32_t>(Msg.LParam), completed)) return;
  // The completed record owns the message; batch below is a plain pointer into it and is valid
  // only until this method returns.
  const std::unique_ptr<TNXCustomMessage>& message = completed.Message;
  const uint32_t jobID = completed.JobID;
  const bool endOfJob = completed.EndOfJob;
  const uint32_t dataType = completed.DataType;
  IEngineSiteManager& sm = GetSiteManager();
  bool readWrite = false;
  auto* batch = dynamic_cast<TNXBatchMessage*>(message.get());
  // A message that is not a batch skips the routing but still reaches the end-of-job steps below.
  if (batch && IsBatchMessage(batch)) {
    // Job ids above 255 are never taken for the monitoring jobs.
    const bool monitoringJob =
        jobID <= 255 && (jobID == info->MonitoringStartJobID || jobID == info->MonitoringStopJobID);
    // Heartbeat counters go straight to NXProcess_BlockCounter. Going through ProcessCounterBatch
    // would also run the connection step, which sends another heartbeat on a completed connection.
    if (batch->GUID() == info->FHeartBeatMsgGuid) {
      TNXCustomMessageList& out = batch->OutMsgList;
      for (int i = 0; i < out.Count(); ++i) {
        // The heartbeat may also carry RAM status replies; they fail this cast and are passed
        // over, as are counter reads with a negative result.
        auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(out.GetItems(i));
        if (counters && counters->ResultCode >= 0) NXProcess_BlockCounter(jobID, counters, qdt::kBlockCounter);
      }
    } else if (monitoringJob) {
      NXProcess_RegisterLiveEvent(jobID, batch);
    } else {
      switch (dataType) {
        case qdt::kRead:
          NXProcess_PanelReadBatch(jobID, batch, true);
          readWrite = true;
          break;
        case qdt::kWrite:
          NXProcess_PanelWriteBatch(jobID, batch);
          readWrite = true;
          break;
        case qdt::kBlockCounter:
          ProcessCounterBatch(jobID, batch);
          break;
        case qdt::kModuleRead:
          if (IsVariable()) {
            NXProcess_ModuleRawReadMessage(jobID, batch);
            readWrite = true;
          }
          break;
        case qdt::kModuleWrite:
          if (IsVariable()) {
            NXProcess_ModuleRawWriteMessage(jobID, batch);
            readWrite = true;
          }
          break;
        case qdt::kLiveEvents:
          NXProcess_RegisterLiveEvent(jobID, batch);
          break;
        case qdt::kAutomaticEnd:
          if (info->AutoMaticJobeCloseConnection)
            NXDisconnect(info, TSMDisconnectionSequence::csLogoutAndDisconnect);
          else
            sm.NXHandleAutomaticOperationJobFinished(fOwner, 0, 0, 0, 0);
          break;
        case qdt::kFirstSyncEvent:
          ProcessFirstSyncBatch(batch);
          break;
        case qdt::kEventUploadFinished:
          NXPrepareAutomaticOperations(info, TScheduleEventType::et_None, info->AutomaticOpProgTask);
          break;
        case qdt::kModuleStatusList:
        case qdt::kModuleRecords: {
          // The flag holds off a modem for the 37-byte class and for product 41325. With it, a
          // 41325 status list goes to the RAM list handler. Without it, as for 41251, the status
          // list is handled as a panel read that leaves the block counters alone, and module
          // records are ignored.
          const bool ramList = info->SelectedConnectionType != TConnectionType::ctModem &&
                               (!IsVariable() || info->ProductID == 41325);
          if (dataType == qdt::kModuleStatusList && IsVariable() && ramList) {
            NXProcess_RAMModuleList(jobID, batch);
          } else if (dataType == qdt::kModuleStatusList || ramList) {
            NXProcess_PanelReadBatch(jobID, batch, false);
            sm.RaiseBusModulesListUpdated();
          }
          break;
        }
        case qdt::kModuleVersionQuery:
          if (IsVariable())
            NXProcess_ModuleVersionRecords(jobID, batch);
          else
            NXUpdateModuleVersionRevision(jobID, batch);
          break;
        case qdt::kFirmwareUpgradeStart:
          if (IsVariable()) NXProcess_RequestToStartFirmwareUpgrade(batch);
          break;
        case qdt::kInstallerAuthorization:
          if (IsVariable()) {
            TNXCustomMessageList& out = batch->OutMsgList;
            for (int i = 0; i < out.Count(); ++i) {
              // The callee takes the job id by reference, so each message gets its own copy and
              // the dispatcher's id stays unchanged.
              uint32_t job = jobID;
              NXUpdateInstallerAuthorizationTimer(out.GetItems(i), info, job);
            }
          }
          break;
        case qdt::kSingleModuleVersion:
          if (IsVariable() && batch->ResultCode >= 0) {
            sm.CloseWaitMsg();
            // A batch whose tag equals the data type only closes the wait message; any other tag
            // also opens the module sheet.
            if (batch->Tag != static_cast<int32_t>(qdt::kSingleModuleVersion)) sm.RaiseOpenModuleSheetVersionAquired();
          }
          break;
        default:
          break;
      }
    }
  }
  // Only the job remembered as the changed-counter read triggers the comparison, whereas the panel
  // is filled at the end of every job.
  if (endOfJob) {
    if (info->ChangedBlockCounterJobID == jobID) NXIsPanelBlockCountersAreDifferent(info);
    FillPanelAfterRead(sm, *info, fPanelRef, jobID);
  }
  // Raised last, so when this message also ends the job, the panel has been filled before
  // listeners are told. It goes out for each read or write batch, not once per job.
  if (readWrite) sm.RaiseReadWriteDataCompleted();
}

// Called only from the dispatcher, which has already checked the panel information. The connection
// step runs even when every reply in the batch failed, so a failed counter read does not hold the
// connection back.
void TQuillorCOMProtocol::ProcessCounterBatch(uint32_t JobID, TNXBatchMessage* Batch) {
  TPanelInfo* info = Info();
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(out.GetItems(i));
    if (!counters || counters->ResultCode < 0) continue;
    NXProcess_BlockCounter(JobID, counters, qdt::kBlockCounter);
    info->QueryingSubBlockCounter = false;
  }
  ConnectionCompletedStep(info);
}

// A minimum-programming connection is complete as soon as its counters are in. Otherwise the
// completed flag must already be set, as NXHandleBusModulesReceived does once the module list has
// arrived; until then only the counter-query flag is cleared here.
void TQuillorCOMProtocol::ConnectionCompletedStep(TPanelInfo* PanelInfo) {
  if (PanelInfo->QueryingBlockCounter) PanelInfo->QueryingBlockCounter = false;
  if (PanelInfo->ReadMinimunPanelProgramming) PanelInfo->ConnectionCompleted = true;
  if (!PanelInfo->ConnectionCompleted) return;
  IEngineSiteManager& sm = GetSiteManager();
  PanelInfo->ConnectionStatus = 2;
  sm.RaiseConnectionCompleted(PanelInfo);
  sm.DoAccountStatusChanged(&sm, fOwner ? fOwner->Account() : nullptr, 2, false);
  NXHeartBeatMessage(PanelInfo, nullptr);
}

bool TQuillorCOMProtocol::NXHandleMsgUnrequested(TMessage& Msg) {
  std::unique_ptr<TNXCustomMessage> unrequested;
  // Taking the message off the site's queue is all that is done with it: it is destroyed on
  // return, and true only says that there was one.
  if (SitePopUnrequested(fOwner, static_cast<uint32_t>(Msg.LParam), unrequested) < 0 || !unrequested) return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// Identification and login

int32_t TQuillorCOMProtocol::NXHandleSuccessfullPanelIdentification(TNXCustomMessage* Msg, uint32_t JobID,
                                                                     int32_t& Status) {
  // Decides whether the identified panel may be used. It returns 1 for a wrong message or a
  // rejected descriptor, 11 for an unsupported product or firmware, and 0 otherwise, including
  // when no panel object is linked.
  auto* identify = dynamic_cast<TNXPID0004_PanelIdentifyMessage*>(Msg);
  TPanelInfo* info = Info();
  if (!identify || !info) return 1;
  const TNXPID0004_PanelDescriptor& d = identify->PanelDescriptor;
  std::string serial;
  if (!AcceptIdentification(*this, *info, d, serial, Status)) return 1;
  TTemporaryInfo& t = info->TemporaryInfo;
  panel::THalvion_Panel* panelObject = info->LinkedPanel();
  if (!panelObject) return 0;

  t.ProductID = NormalizeProductID(t.ProductID);
  // Starting from the refusal makes a product without a table row end as refused.
  int32_t answer = 11;
  for (const TQuillorProduct& p : fTraits.Products) {
    if (p.ProductID != t.ProductID) continue;
    // One exact firmware below the minimum can be let in. Product 44628 needs 4, 0x70 but
    // tolerates 4, 0x54, so 4, 0x54 connects while 4, 0x60 gets answer 11.
    const bool tolerated =
        p.HasTolerated && d.FirmVersion == p.ToleratedVersion && d.FirmRevision == p.ToleratedRevision;
    answer = (!tolerated && Below(d.FirmVersion, d.FirmRevision, p.MinVersion, p.MinRevision)) ? 11 : 0;
    // A threshold of 0, 0 makes this true for every firmware. Product 44627 at 4, 0x70 connects
    // but has no custom zones, since these start at 4, 0x80.
    if (!IsVariable())
      fPanelSupportsCustomZones =
          !Below(d.FirmVersion, d.FirmRevision, p.CustomZonesVersion, p.CustomZonesRevision);
    break;
  }
  IEngineSiteManager& sm = GetSiteManager();
  bool canConnect = answer == 0;
  if (canConnect) {
    sm.RaisePanelDetected(panelObject->PanelSerialNo(), t.SerialNo, panelObject->ProductID(), t.ProductID, canConnect,
                          IsVariable() ? d.FirmVersion : 0u, IsVariable() ? d.FirmRevision : 0u);
  }
  // Tested apart from the block above so that it covers the firmware refusal as well as any change
  // the event makes to canConnect. In the latter case the returned answer is still 0, although the
  // panel is disconnected.
  if (!canConnect) {
    NXDisconnect(info, TSMDisconnectionSequence::csDisconnectOnly);
    Status = 0;
    return answer;
  }

  // Until here the normalized product id was kept in the temporary information only, so a refused
  // panel leaves the stored product id and serial number as they were.
  info->ProductID = t.ProductID;
  info->SerialNo = serial;
  TakeReportedVersions(*info, d);
  TAccount* account = fOwner->Account();
  ApplyIdentifiedPanel(sm, account, *info, *panelObject);
  TCommunicationManager* manager = GetCommunicationManager();
  if (IsVariable()) {
    if (int32_t eventID = 0; sm.GetHighestEventID(account, eventID, true))
      manager->SetLastUniqueEventID(fOwner, eventID);
    // Reads product and firmware from the panel information, so it has to follow the product
    // assignment and TakeReportedVersions above.
    FSupportMoreThanOneBufferedEventList = SupportMoreThanOneBufferedEventList();
    if (auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA889_V210*>(panelObject))
      ola->SetSupportMoreThanOneBufferedEventList(true);
  }
  manager->SetConnectionName(fOwner, info->Name + " [" + info->SerialNo + "]");
  // The login goes on only now, with the product, serial number, versions and connection name in
  // place.
  manager->ContinueConnectionLogin(fOwner);
  return 0;
}

// Turns the user number and option byte into rights, with a different layout per class. Option
// byte 0x05 means partitions 0 and 2 for the variable class, but partition 0 and bypass
// programming for the 37-byte class. The return value is 1 on both paths, so it does not tell
// success from a message that was not understood.
int32_t TQuillorCOMProtocol::NXHandleLoginSuccessfull(uint32_t JobID, TNXCustomMessage* Msg) {
  TPanelInfo* info = Info();
  auto* endUser = dynamic_cast<TNXPID0004_EndUserLoginMessage*>(Msg);
  if (!info || !endUser) return 1;
  TConnectedUserOptions options;
  const uint8_t bits = endUser->UserOptions;
  if (IsVariable()) {
    options.SystemMaster = endUser->UserNumber == 1;
    for (int i = 0; i < 8; ++i) options.PartitionAccess[static_cast<size_t>(i)] = (bits >> i) & 1;
    info->ConnectedUserNo = endUser->UserNumber;
  } else {
    // In this class the numbers 2 to 4 are masters and 2 is the system master. The stored user
    // number is one lower, so the system master is user 1, as in the variable class.
    options.SystemMaster = endUser->UserNumber == 2;
    options.Master = endUser->UserNumber >= 2 && endUser->UserNumber <= 4;
    options.PartitionAccess[0] = bits & 0x01;
    options.PartitionAccess[1] = bits & 0x02;
    options.BypassProgramming = bits & 0x04;
    options.StaySleepArming = bits & 0x08;
    options.ForceArming = bits & 0x10;
    options.ArmOnly = bits & 0x20;
    options.PGMActivationOnly = bits & 0x40;
    options.Duress = bits & 0x80;
    info->ConnectedUserNo = static_cast<uint32_t>(endUser->UserNumber) - 1;
  }
  info->ConnectedUserOptions = options;
  return 1;
}

// Fills three batches of the connection object, for the login, the block counters and the module
// list, and hands them over as a stream. Leftover login messages are cleared first so that a
// reused object does not send them again.
HRESULT TQuillorCOMProtocol::NXPanelLogin(progress::THNPConnection* HNPConnection, uint32_t JobID,
                                          TPanelInfo* PanelInfo, foundation::TMemoryStream* MS) {
  if (!HNPConnection || !PanelInfo || !MS) return E_FAIL;
  HNPConnection->Batch.InMsgList.Clear();
  HNPConnection->Batch.OutMsgList.Clear();
  auto login = std::make_unique<TNXPID0004_InstallerLoginMessage>();
  uint8_t response = PanelInfo->ConnectModemParams().ModemResponse;
  if (!IsVariable() && response == 10) response = 25;
  login->ModemResponse = response;
  Std(login.get(), PanelInfo);
  HNPConnection->Batch.InMsgList.Add(std::move(login));
  // When it is given a batch this call appends its reads and returns E_FAIL to say that nothing
  // was queued, so the result is deliberately not checked.
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, &HNPConnection->BlockCounterBatch, false, false);
  // A modem call logs in here, not through the connection batch's login: the modules'
  // versions, which over a modem only their memories give, are read once per connection.
  if (IsVariable()) FModuleListVersionAcquired = false;
  NXPanelReadModuleStatusList(PanelInfo, JobID, &HNPConnection->ModuleBatch, false);
  // Saved last, because the stream holds only what the batches contain at this moment.
  HNPConnection->SaveToStream(*MS);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Heartbeat, keep-alive and monitoring start

std::vector<uint16_t> TQuillorCOMProtocol::RAMBlocks(const TPanelInfo* PanelInfo, bool Heartbeat) const {
  // The order of the list is the order in which the reads are put into the batch. A 41325 panel
  // gives 28 blocks for the heartbeat and 25 for the monitoring start, which leaves out 48 to 50.
  std::vector<uint16_t> blocks;
  if (!PanelInfo) return blocks;
  const uint32_t product = PanelInfo->ProductID;
  if (!IsVariable()) {
    const bool above517 = receiver::IsPanelVersionAbove517(static_cast<uint16_t>(product),
                                                           static_cast<uint16_t>(PanelInfo->Version),
                                                           static_cast<uint16_t>(PanelInfo->Revision));
    // The bound is inclusive: nine blocks for the newer panels, seven for the others.
    for (uint16_t b = 0; b <= (above517 ? 8 : 6); ++b) blocks.push_back(b);
    return blocks;
  }
  // Other variable products have no RAM blocks to read. Their heartbeat then carries counter reads
  // alone, and NXReadRAMStatus answers E_FAIL.
  if (product != 41251 && product != 41325) return blocks;
  for (uint16_t b = 1; b <= 11; ++b) blocks.push_back(b);
  blocks.insert(blocks.end(), {16, 17});
  if (product == 41325) blocks.insert(blocks.end(), {52, 53, 54, 55});
  blocks.insert(blocks.end(), {32, 33, 34, 35, 37, 38, 39});
  if (Heartbeat) blocks.insert(blocks.end(), {48, 49, 50});
  // Product 41325 reads block 51 at any firmware, while 41251 needs 2.80. Block 56 is for 41251
  // alone, from 3.10 on.
  if (FirmwareAtLeast(PanelInfo, "2.80.000") || product == 41325) blocks.push_back(51);
  if (FirmwareAtLeast(PanelInfo, "3.10.000") && product == 41251) blocks.push_back(56);
  return blocks;
}

// The RAM reads are optional, but the counter reads are always added, so the batch is never empty.
// PanelInfo must not be null; NXHeartBeatMessage checks it.
void TQuillorCOMProtocol::BuildHeartBeatBatch(TPanelInfo* PanelInfo, TNXBatchMessage& Batch) {
  Batch.Priority = 1;
  if (PanelInfo->PollRAMStatusOnHeartBeat) {
    for (uint16_t block : RAMBlocks(PanelInfo, true)) {
      auto ram = std::make_unique<TNXPID0004_MonitoringMessage>();
      Std(ram.get(), PanelInfo);
      ram->Priority = 1;
      ram->BlockNo = block;
      Batch.InMsgList.Add(std::move(ram));
    }
  }
  for (int i = 0; i < fTraits.CounterReads; ++i) {
    auto counters = std::make_unique<TNXPID0004_GetAllBlockCounters>();
    Std(counters.get(), PanelInfo);
    counters->Priority = 1;
    counters->Tag = kQuillorCounterTag;
    counters->EEProm64KChunk = 0;
    // Successive reads join without a gap: 0x9F00, 0x9F40, 0x9F80 and 0x9FC0 for the variable
    // class.
    counters->BlockStart = fTraits.CounterBlockStart + static_cast<uint32_t>(i) * fTraits.CounterBlockSize;
    counters->BlockSize = fTraits.CounterBlockSize;
    Batch.InMsgList.Add(std::move(counters));
  }
}

// The builder passed on captures by reference, so it must run before this call returns. The
// replies are recognised in the dispatcher by the heartbeat GUID in the panel information, not by
// a data type.
HRESULT TQuillorCOMProtocol::NXHeartBeatMessage(TPanelInfo* PanelInfo, TNXCustomMessage* NXMsg) {
  if (!PanelInfo) return E_FAIL;
  const uint32_t jobID = NewJobID();
  return SendHeartBeat(
      fOwner, *PanelInfo, NXMsg, [&](TNXBatchMessage& Batch) { BuildHeartBeatBatch(PanelInfo, Batch); }, jobID);
}

HRESULT TQuillorCOMProtocol::NXKeepConnectionAlive(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return E_FAIL;
  SendKeepAliveFrame(fOwner, PanelInfo, QuillorRawKeepAliveFrame(), qdt::kRead);
  return 0;
}

HRESULT TQuillorCOMProtocol::NXReadRAMStatus(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return E_FAIL;
  TNXBatchMessage batch;
  batch.Priority = 1;
  for (uint16_t block : RAMBlocks(PanelInfo, false)) {
    auto ram = std::make_unique<TNXPID0004_MonitoringMessage>();
    Std(ram.get(), PanelInfo);
    ram->Priority = 1;
    ram->BlockNo = block;
    batch.InMsgList.Add(std::move(ram));
  }
  // A product without RAM blocks queues no empty job.
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  uint32_t jobID = NewJobID();
  return SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kRAMStatus, true, nullptr, false, false);
}

// When buffered events are wanted, the result of the event read is returned in place of the RAM
// read's. The event read goes out even if the RAM read failed, as it does for a product without
// RAM blocks. The variable class holds up the calling thread for its short wait.
HRESULT TQuillorCOMProtocol::NXMonitoringStart(TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                                               bool LoadBufferEvent, bool LoadOutputStatus) {
  if (!PanelInfo) return E_FAIL;
  // The panel is given a moment after the login before its RAM is read.
  if (IsVariable()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const HRESULT result = NXReadRAMStatus(PanelInfo);
  if ((PanelInfo->ConnectionOptions & co_AutoReadEvents) && LoadBufferEvent) {
    uint32_t jobID = 0;
    return NXGetFirstSyncEvent(PanelInfo, jobID, 0, 0, 0);
  }
  return result;
}

void TQuillorCOMProtocol::NXUpdatePanelInfoOnModemConnection(foundation::TMemoryStream* MS) {
  TPanelInfo* info = Info();
  // All 32 bytes must be there; a shorter stream leaves the panel information untouched.
  if (!MS || !info || MS->Size() < 32) return;
  uint8_t b[32];
  MS->SetPosition(0);
  MS->ReadBuffer(b, 32);
  info->Version = b[5];
  info->Revision = b[6];
  info->Build = b[7];
  if (IsVariable()) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string serial;
    // Each byte gives two hexadecimal digits, high half first, so 0A 12 3B C4 becomes the eight
    // characters 0A123BC4. The 37-byte class keeps the serial number it already has.
    for (int i = 17; i <= 20; ++i) {
      serial.push_back(kHex[b[i] >> 4]);
      serial.push_back(kHex[b[i] & 0x0F]);
    }
    info->SerialNo = serial;
  }
  IEngineSiteManager& sm = GetSiteManager();
  sm.RaiseSetPanelInfo(fOwner->Account(), info);
  sm.SaveAccount(fOwner->Account());
}

std::unique_ptr<TNXQP903_WebPageConnectMessage> TQuillorCOMProtocol::MakeWebPageAnswer(
    const TNXQP903_WebPageConnectMessage* Msg, uint8_t ConnectionResponse) const {
  auto connect = std::make_unique<TNXQP903_WebPageConnectMessage>();
  if (Msg) connect->PanelUserCode = Msg->PanelUserCode;
  connect->ConnectionResponse = ConnectionResponse;
  Std(connect.get(), Info());
  // Set after Std, so that the answer keeps a retry maximum of zero and its own priority.
  connect->RetryCountMax = 0;
  connect->Priority = 3;
  return connect;
}

HRESULT TQuillorCOMProtocol::NXHandleIPModuleWebPageConnect(TNXQP903_WebPageConnectMessage* Msg,
                                                            uint8_t ConnectionResponse) {
  std::unique_ptr<TNXQP903_WebPageConnectMessage> connect = MakeWebPageAnswer(Msg, ConnectionResponse);
  uint32_t jobID = NewJobID();
  SiteWriteMessage(fOwner, connect.get(), jobID, false, qdt::kRead, true, nullptr, true, false);
  return 0;
}

HRESULT TQuillorCOMProtocol::NXHandleIPModuleWebPageDisconnect(TNXQP903_WebPageDisconnectMessage*) { return E_FAIL; }

int32_t TQuillorCOMProtocol::NXHandleBusModulesReceived(uint32_t) {
  TPanelInfo* info = Info();
  if (!info) return 1;
  // The list is loaded for both classes because the call stands first in the condition, but a
  // failure stops only the variable class. The 37-byte class completes its connection without the
  // list.
  if (LoadSiteModuleStatusList(fOwner) < 0 && IsVariable()) return 1;
  info->QueryingBlockCounter = false;
  // ConnectionCompletedStep tests this flag, so counter batches arriving from now on announce the
  // connection as completed.
  info->ConnectionCompleted = true;
  NXHeartBeatMessage(info, nullptr);
  return 2;
}

int32_t TQuillorCOMProtocol::NXHandleBusModulesVersionRevisionReceived(uint32_t) {
  LoadSiteModuleStatusList(fOwner);
  return 2;
}

int32_t TQuillorCOMProtocol::NXHandleBusModulesRecordReceived(uint32_t JobID) {
  TPanelInfo* info = Info();
  // The callee may change the job id it gets by reference, but that is this method's own copy and
  // the caller does not see it.
  if (info) NXUpdateModulesVersionRevision(&info->ModuleStatusList, JobID, nullptr);
  return 2;
}

// ---------------------------------------------------------------------------------------
// Site managers

TQuillorSiteManager::TQuillorSiteManager(TSite* Owner, TQuillorClass Class) : fOwner(Owner), fClass(Class) {}

TQuillorVariableSiteManager::TQuillorVariableSiteManager(TSite* Owner)
    : TQuillorSiteManager(Owner, TQuillorClass::qcVariable) {
  // The protocol's class has to match the one given to the base constructor, since the manager
  // keeps its own copy in fClass.
  fCOMProtocol = std::make_unique<TQuillorVariableCommProtocolV1>(Owner);
}

TQuillor37SiteManager::TQuillor37SiteManager(TSite* Owner) : TQuillorSiteManager(Owner, TQuillorClass::qc37) {
  fCOMProtocol = std::make_unique<TQuillor37CommProtocolV1>(Owner);
}

std::unique_ptr<TBaseSiteManager> CreateQuillorSiteManager(TSite* Site, panel::THalvion_Panel* Panel) {
  std::unique_ptr<TBaseSiteManager> manager;
  // A null Panel fails both casts and so gives a null manager, like a panel of another family.
  if (dynamic_cast<panel::TVentrimaPanel_OLA*>(Panel))
    manager = std::make_unique<TQuillorVariableSiteManager>(Site);
  else if (dynamic_cast<panel::TWQ_RT_BasePanel*>(Panel))
    manager = std::make_unique<TQuillor37SiteManager>(Site);
  // The manager's constructor has already created the protocol, so it is there when the panel is
  // set.
  if (manager) manager->SetPanel(Panel);
  return manager;
}

}  // namespace comm
