/*
 * Turns protocol messages into memory streams for the communication manager and rebuilds messages
 * from the streams it returns. Outgoing data is serialized, rewound and queued; incoming data
 * passes through RebuildMessage, which turns a thrown standard exception into an error code.
 * Around that sit message timing, progress records, module list updates and notices raised through
 * the site manager's optional event handlers. Most routines keep no state and write their results
 * into the message, panel information or list they are given. TSMThreadList is the exception: its
 * lock guards the list of save threads and the waiting flag, and threads are freed only after they
 * leave the list.
 */
#include "comm/site_routines/site_routines.h"

#include <algorithm>
#include <cstdio>

#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/sites/sites.h"
#include "foundation/ansi_text.h"
#include "foundation/language_manager.h"
#include "monitoring/model/module_status.h"
#include "netmsg/memory_stream.h"
#include "netmsg/message_lists.h"
#include "panel/changed_records/changed_records.h"
#include "platform/text_utf16.h"

namespace comm {

using foundation::E_FAIL;

// ---------------------------------------------------------------------------------------
// Queueing

namespace {

// The last step shared by SiteWriteMessage and SiteWriteData. MS must already be rewound, and
// JobID already chosen by the caller.
HRESULT WriteSerialized(TSite* Site, foundation::TStream& MS, uint32_t& JobID, bool NotifyOnEndOfJob,
                        uint32_t DataType, bool LastMsg, const progress::TComTransferInfoList* TransferInfo,
                        bool PassThrough, bool UpdateJobItem) {
  // Stays empty without transfer information; the manager then gets a null pointer rather than an
  // empty stream, so the two cases remain distinct.
  netmsg::TNXMemoryStream transfer;
  if (TransferInfo) TransferInfo->SaveToStream(transfer);
  return GetCommunicationManager()->WriteData(Site, MS, JobID, NotifyOnEndOfJob, DataType, LastMsg,
                                              TransferInfo ? &transfer : nullptr, PassThrough, UpdateJobItem);
}

}  // namespace

HRESULT SiteWriteMessage(TSite* Site, netmsg::TNXCustomMessage* Msg, uint32_t& JobID, bool NotifyOnEndOfJob,
                         uint32_t DataType, bool LastMsg, const progress::TComTransferInfoList* TransferInfo,
                         bool PassThrough, bool UpdateJobItem) {
  // The id is taken before serialization, so a caller that passed 0 gets a new id back even when
  // the call then fails.
  if (JobID == 0) JobID = NewJobID();
  netmsg::TNXMemoryStream stream;
  // A negative result is the failure here; nothing has been queued at this point.
  if (netmsg::MessageToStream(Msg, &stream) < 0) return E_FAIL;
  // Writing left the position at the end, so the stream is rewound for the manager to read it from
  // its first byte.
  stream.SetPosition(0);
  return WriteSerialized(Site, stream, JobID, NotifyOnEndOfJob, DataType, LastMsg, TransferInfo, PassThrough,
                         UpdateJobItem);
}

HRESULT SiteWriteData(TSite* Site, const netmsg::TPSPersistent* Data, uint32_t& JobID, bool NotifyOnEndOfJob,
                      uint32_t DataType, bool LastMsg, const progress::TComTransferInfoList* TransferInfo,
                      bool PassThrough, bool UpdateJobItem) {
  if (JobID == 0) JobID = NewJobID();
  // Checked after the job id is taken, so null data also returns a new id in JobID together with
  // E_FAIL.
  if (!Data) return E_FAIL;
  netmsg::TNXMemoryStream stream;
  Data->SaveToStream(stream);
  stream.SetPosition(0);
  return WriteSerialized(Site, stream, JobID, NotifyOnEndOfJob, DataType, LastMsg, TransferInfo, PassThrough,
                         UpdateJobItem);
}

namespace {

// A message rebuilt from a stream the link or a request link gave; E_FAIL when it cannot be.
HRESULT RebuildMessage(netmsg::TNXMemoryStream& Stream, std::unique_ptr<netmsg::TNXCustomMessage>& Msg) {
  // The stream was just filled by the manager, so reading has to start over from the beginning.
  Stream.SetPosition(0);
  try {
    return netmsg::StreamToMessage(Msg, &Stream);
  } catch (const std::exception&) {
    // Drops anything built before the exception, so the caller is not left with a partial message
    // beside the error code.
    Msg.reset();
    return E_FAIL;
  }
}

}  // namespace

HRESULT SiteReadData(TSite* Site, uint32_t MsgNumber, foundation::TStream* ProgressMS,
                     std::unique_ptr<netmsg::TNXCustomMessage>& Msg, uint32_t& JobID, bool& EndOfJob,
                     uint32_t& DataType, bool ProcessingDone) {
  netmsg::TNXMemoryStream stream;
  // The id is read into a local first, so a failed read leaves the caller's JobID as it was.
  // EndOfJob and DataType are handed to the manager directly and have no such protection.
  uint32_t job = 0;
  if (GetCommunicationManager()->ReadData(Site, stream, ProgressMS, MsgNumber, job, EndOfJob, DataType,
                                          ProcessingDone) < 0) {
    return E_FAIL;
  }
  // Set before the rebuild, so a caller whose message cannot be rebuilt still learns which job it
  // belonged to.
  JobID = job;
  return RebuildMessage(stream, Msg);
}

bool ReadCompletedMessage(TSite* Site, uint32_t MsgNumber, TCompletedMessage& Out) {
  // A successful result alone is not enough: the dispatch needs a message, so an empty pointer
  // counts as failure too.
  return SiteReadData(Site, MsgNumber, &Out.Progress, Out.Message, Out.JobID, Out.EndOfJob, Out.DataType, true) >= 0 &&
         Out.Message;
}

HRESULT SitePushRequest(TSite* Site, uint32_t aThreadID, netmsg::TNXCustomMessage* Msg, bool WithProgress) {
  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(Msg, &stream) < 0) return E_FAIL;
  stream.SetPosition(0);
  netmsg::TNXMemoryStream progress;
  // The progress item is built from the message itself, with one child per inner message for a
  // batch. Without progress the manager receives null.
  if (WithProgress) {
    TComProgItem item;
    FillComProgItem(item, *Msg);
    item.SaveToStream(progress);
    progress.SetPosition(0);
  }
  return GetCommunicationManager()->PushRequest(Site, aThreadID, stream, WithProgress ? &progress : nullptr);
}

HRESULT SitePopResult(TSite* Site, uint32_t aThreadID, std::unique_ptr<netmsg::TNXCustomMessage>& Msg) {
  netmsg::TNXMemoryStream stream;
  // Any negative result, whatever its code, becomes E_FAIL, and Msg is then left untouched.
  if (GetCommunicationManager()->PopResult(Site, aThreadID, stream) < 0) return E_FAIL;
  return RebuildMessage(stream, Msg);
}

HRESULT SitePopUnrequested(TSite* Site, uint32_t aThreadID, std::unique_ptr<netmsg::TNXCustomMessage>& Msg) {
  netmsg::TNXMemoryStream stream;
  if (GetCommunicationManager()->PopUnrequested(Site, aThreadID, stream) < 0) return E_FAIL;
  return RebuildMessage(stream, Msg);
}

// ---------------------------------------------------------------------------------------
// Message timing

bool IsDirectIPProduct(uint32_t ProductID) {
  // 0xA100 is 41216 in decimal, so the table runs in ascending order. The search is linear and
  // does not depend on that.
  static constexpr uint32_t kDirectIP[] = {0xA100, 41250, 41251, 41325, 41845, 42014,
                                           42015,  42016, 42276, 42278, 44627, 44628};
  return std::find(std::begin(kDirectIP), std::end(kDirectIP), ProductID) != std::end(kDirectIP);
}

namespace {

// The largest signed 32-bit value, so a clamped time-out stays positive even where it is handled
// as a signed integer.
constexpr int64_t kMaxTimeoutMs = 0x7FFFFFFF;

// A time-out worked out in 64 bits, kept within 0..0x7FFFFFFF ms.
uint32_t ClampMs(int64_t Value) { return static_cast<uint32_t>(std::clamp<int64_t>(Value, 0, kMaxTimeoutMs)); }

// These five ids are also in the direct-IP table, so over IP they follow the direct-IP rules; this
// test matters only for the modem retry count.
bool IsWQRTModel(uint32_t ProductID) {
  return ProductID == 42014 || ProductID == 42015 || ProductID == 42016 || ProductID == 42276 || ProductID == 42278;
}

bool IsWQ1550(uint32_t ProductID) { return ProductID == 45397 || ProductID == 45412 || ProductID == 45413; }

}  // namespace

// Works in order through the read/write delay, module delay, retry fields and push attempts. The
// connection type picks the branch, then the product and the selected parameter set refine it. An
// explicit delay of 0 from the caller means "use the default" for the serial, modem, GPRS and IP
// socket types.
void SetMessageRetryParams(netmsg::TNXCustomMessage* Msg, const TPanelInfo* PanelInfo, int32_t MaxFrameSize,
                           int32_t DelayBetweenReadAndWrite, int32_t AddModuleDelayBeforeWrite) {
  if (!Msg || !PanelInfo) return;
  const TConnectionType type = PanelInfo->SelectedConnectionType;
  const uint32_t product = PanelInfo->ProductID;
  // May be null when no set is selected; both places that use it below provide for that.
  const TNetworkParams* selected = PanelInfo->NetworkParamList().Selected();

  // 1. The delay between a read and a write.
  switch (type) {
    case TConnectionType::ctSerial:
    case TConnectionType::ctModem:
    case TConnectionType::ctGPRSStatic:
    case TConnectionType::ctGPRSPrivate:
    case TConnectionType::ctAutomaticGPRSCallBack:
      if (DelayBetweenReadAndWrite != 0) {
        Msg->DelayBetweenReadAndWrite = DelayBetweenReadAndWrite;
      } else if (type == TConnectionType::ctModem) {
        // Modem default by product: 75 ms for 41325, none for the IsWQ1550 products and 100 ms for
        // the others.
        Msg->DelayBetweenReadAndWrite = product == 41325 ? 75 : IsWQ1550(product) ? 0 : 100;
      } else {
        Msg->DelayBetweenReadAndWrite = 20;
      }
      break;
    case TConnectionType::ctIPSocket:
      Msg->DelayBetweenReadAndWrite =
          DelayBetweenReadAndWrite != 0 ? DelayBetweenReadAndWrite : IsDirectIPProduct(product) ? 10 : 0;
      break;
    default:
      // The remaining types have no default of their own, so a 0 from the caller stays 0.
      Msg->DelayBetweenReadAndWrite = DelayBetweenReadAndWrite;
      break;
  }
  // 2.
  Msg->AddModuleDelayBeforeWrite = AddModuleDelayBeforeWrite;
  // 3. Retries.
  switch (type) {
    case TConnectionType::ctGPRSStatic:
    case TConnectionType::ctGPRSPrivate:
    case TConnectionType::ctAutomaticGPRSCallBack:
      // GPRS uses fixed values and ignores the selected parameter set, so changing that set's
      // retry count or time-outs has no effect on these three types.
      Msg->RetryTimeout = 15000;
      Msg->RetryCountMax = 4;
      Msg->RetryIncremental = false;
      Msg->WaitPushTimeout = 60000;
      break;
    case TConnectionType::ctModem:
      if (MaxFrameSize > 0) {
        // Allows 80 ms per unit of frame size. A size of 256 gives 20,480 ms, hence a push wait of
        // 20,480 ms and a retry time-out of 23,480 ms. The product is formed in 64 bits because a
        // large size would overflow 32.
        const int64_t frameMs = int64_t{MaxFrameSize} * 80;
        Msg->RetryTimeout = ClampMs(frameMs + 3000);
        // Only the retry count comes from the selected set on a modem; without a set it is 3.
        Msg->RetryCountMax = selected ? static_cast<uint32_t>(selected->RetryCount) : 3;
        Msg->RetryIncremental = false;
        Msg->WaitPushTimeout = ClampMs(frameMs);
      } else {
        // With no frame size known, fixed starting values are set first, and the product tests
        // below override them where needed.
        Msg->RetryTimeout = 8000;
        Msg->RetryIncremental = false;
        Msg->WaitPushTimeout = 10000;
        if (IsWQRTModel(product)) {
          Msg->RetryCountMax = 10;
        } else if (product == 0xA100 || product == 41250 || product == 41251) {
          Msg->RetryCountMax = 3;
        } else if (product == 41325) {
          // A 300 baud line keeps the full 8 seconds; any other rate halves it for this product.
          Msg->RetryTimeout = PanelInfo->ConnectModemParams().BaudRate == 300 ? 8000 : 4000;
          Msg->RetryCountMax = 3;
        } else {
          Msg->RetryCountMax = 2;
          // The one modem case with incremental retry; the products named above keep the false set
          // earlier.
          Msg->RetryIncremental = true;
        }
      }
      break;
    default:  // ctNone, ctSerial, ctIPSocket, ctDNS
      // Without a selected set only the time-out is written, copied from the panel information as
      // it stands. The retry count, incremental flag and push wait keep the values the message
      // already had.
      if (!selected) {
        Msg->RetryTimeout = PanelInfo->RetryTimeout;
        break;
      }
      Msg->RetryCountMax = static_cast<uint32_t>(selected->RetryCount);
      Msg->RetryIncremental = selected->IncrementalRetry;
      // The set holds seconds and the message milliseconds, so 30 becomes 30,000.
      Msg->WaitPushTimeout = ClampMs(int64_t{selected->WaitPushTimeOut} * 1000);
      if (IsDirectIPProduct(product) &&
          (selected->ParamType == TNetworkParamType::nptLAN || selected->ParamType == TNetworkParamType::nptWAN) &&
          (type == TConnectionType::ctSerial || type == TConnectionType::ctIPSocket)) {
        // The panel's own retry runs two seconds ahead; a set of one or two seconds still
        // leaves the link a second.
        Msg->RetryTimeout = ClampMs(std::max<int64_t>(int64_t{selected->RetryTimeOut} * 1000 - 2000, 1000));
      } else {
        // A nonzero frame size doubles the time allowed: 5 seconds become 10,000 ms instead of
        // 5,000.
        Msg->RetryTimeout = ClampMs(int64_t{selected->RetryTimeOut} * (MaxFrameSize != 0 ? 2000 : 1000));
      }
      break;
  }
  // 4.
  Msg->WaitPushAttempts = 100;
}

// With items 40, 5, 3, 5 and Total 64, the sorted list is 3, 5, 40. The first window starts at 3
// with mask 5 (bits 0 and 2), the second starts at 40 with mask 1, and the result is 2.
int BuildItemMaskRanges(const foundation::TIntegerList* Items, int32_t Total, std::vector<uint16_t>& Starts,
                        std::vector<uint32_t>& Masks) {
  if (!Items || Items->Count() == 0 || Total <= 0) return 0;
  std::vector<int32_t> marked;
  for (int32_t item : Items->Values()) {
    if (item >= 1 && item <= Total) marked.push_back(item);
  }
  std::sort(marked.begin(), marked.end());
  // Unique removes only neighbouring duplicates, so it depends on the sort above. The ascending
  // order also keeps the shift below from going negative.
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  int runs = 0;
  for (size_t at = 0; at < marked.size();) {
    // Windows of 32 positions from 1: 1..32, 33..64, ...
    const int32_t window = (marked[at] - 1) / 32;
    // The run starts at the first marked item, not at the window's first position, so bit 0 of a
    // mask is set in each run.
    const int32_t first = marked[at];
    uint32_t mask = 0;
    // Items of one window differ by at most 31, which keeps the shift inside the 32-bit mask. The
    // inner loop advances the outer index, so each item is consumed once.
    for (; at < marked.size() && (marked[at] - 1) / 32 == window; ++at) mask |= uint32_t{1} << (marked[at] - first);
    Starts.push_back(static_cast<uint16_t>(first));
    Masks.push_back(mask);
    ++runs;
  }
  return runs;
}

// ---------------------------------------------------------------------------------------
// Transfer information and request progress

void AddComTransferInfo(progress::TComTransferInfoList* List, const panel::TObjectInfo* Info) {
  if (!List || !Info) return;
  auto entry = std::make_unique<progress::TComTransferInfo>();
  entry->Name = Info->Name;
  entry->LabelName = Info->LabelName;
  // Both texts are upper-cased before the prefix test, so a label such as "module 3" matches the
  // word "Module" and is replaced by the name.
  const std::string word = foundation::Utf8UpperCase(foundation::TranslateConst(465, "Module"));
  const std::string label = foundation::Utf8UpperCase(Info->LabelName);
  if (label.compare(0, word.size(), word) == 0) entry->LabelName = Info->Name;
  entry->Location = Info->Location;
  entry->SerialNo = Info->SerialNo;
  entry->ProductID = Info->ProductID;
  entry->BusAddress = static_cast<uint16_t>(Info->BusAddress);
  entry->Version = static_cast<uint16_t>(Info->Version);
  entry->Revision = static_cast<uint16_t>(Info->Revision);
  entry->Build = static_cast<uint16_t>(Info->Build);
  List->Add(std::move(entry));
}

progress::TComTransferInfo* SetTransferInfoItemID(progress::TComTransferInfo* Info, uint8_t ItemID) {
  // Keeps the low seven bits: 0x85 is stored as 5. Info is returned even when null, so calls can
  // be nested.
  if (Info) Info->ItemID = ItemID & 127;
  return Info;
}

void AddComProgItem(TComProgList* List, const netmsg::TNXCustomMessage* Msg) {
  if (!List || !Msg) return;
  auto item = std::make_unique<TComProgItem>();
  FillComProgItem(*item, *Msg);
  List->Add(std::move(item));
}

void FillComProgItem(TComProgItem& Item, const netmsg::TNXCustomMessage& Msg) {
  Item.MsgNumber = Msg.MsgNumber;
  Item.Tag = Msg.Tag;
  // The cast below is valid only for batch messages, so anything else stops here with no children.
  if (!netmsg::IsBatchMessage(&Msg)) return;
  const auto& batch = static_cast<const netmsg::TNXCustomBatchMessage&>(Msg);
  // Goes one level deep: an inner message that is itself a batch gets a single child, without
  // children of its own.
  for (int i = 0; i < batch.InMsgList.Count(); ++i) {
    const netmsg::TNXCustomMessage* inner = batch.InMsgList.GetItems(i);
    auto child = std::make_unique<TComProgItem>();
    child->MsgNumber = inner->MsgNumber;
    child->Tag = inner->Tag;
    Item.List().Add(std::move(child));
  }
}

// ---------------------------------------------------------------------------------------
// Modules

HRESULT LoadSiteModuleStatusList(TSite* Site) {
  netmsg::TNXMemoryStream stream;
  // Fetches the list before looking at the panel information. A failure returns here, before the
  // old status list is cleared.
  const HRESULT result = GetCommunicationManager()->GetModulelist(Site, stream);
  if (result < 0) return result;
  TPanelInfo* info = Site ? Site->PanelInfo() : nullptr;
  if (!info) return result;
  info->ModuleStatusList.Clear();
  info->ModuleStatusList.LoadFromStream(stream);

  panel::TModuleDefaultList catalogue;
  // The catalogue is fetched once and used for the whole loop; its result is not needed, since a
  // module with no entry is skipped below.
  GetModulesSupportedByPanel(info, &catalogue);
  for (int i = 0; i < info->ModuleStatusList.Count(); ++i) {
    monitoring::TModuleStatus* status = info->ModuleStatusList.Items(i);
    // Entries without a positive bus address stay in the status list but are neither named nor
    // matched to a module.
    if (status->BusAddress <= 0) continue;
    const panel::TModuleInfos* entry =
        catalogue.GetModuleInfosFromSerialNo(status->SerialNo, status->ProductID, status->ModelID);
    if (!entry) continue;
    status->ProductID = entry->ProductID;
    status->ModuleName = platform::Utf16ToUtf8(entry->name);
    // Matched by serial number, so a module moved to another bus address is still found and its
    // address updated. A module not known to the account keeps its catalogue name but triggers no
    // notice.
    panel::TModuleInfo* module = info->ModuleInfoList.GetModuleInfo(status->SerialNo);
    if (!module) continue;
    // The comparison has to come before the copies below, which would erase every difference. It
    // covers the firmware and boot versions and the bus address.
    if (status->ModuleVersion != module->Version || status->ModuleRevision != module->Revision ||
        static_cast<int64_t>(status->ModuleBuild) != module->Build || status->BootVersion != module->BootVersion ||
        status->BootRevision != module->BootRevision || status->BootBuild != module->BootBuild ||
        status->BusAddress != module->BusAddress) {
      // The handlers run before the module is updated, so during the notice the module information
      // still holds the previous values.
      NotifyModuleStatus(Site, status);
    }
    module->BusAddress = status->BusAddress;
    module->ModuleID = static_cast<uint32_t>(status->ModuleID);
    // A status reporting 0.0.0 carries no firmware version, so the version already known is kept
    // rather than overwritten with zeros.
    if (status->ModuleVersion != 0 || status->ModuleRevision != 0 || status->ModuleBuild != 0) {
      module->Version = status->ModuleVersion;
      module->Revision = status->ModuleRevision;
      module->Build = static_cast<int32_t>(status->ModuleBuild);
    }
    module->BootVersion = status->BootVersion;
    module->BootRevision = status->BootRevision;
    module->BootBuild = status->BootBuild;
    // The label travels the other way, from the account to the status, cut to 255 bytes.
    status->ModuleLabel = module->LabelName.substr(0, 255);
  }
  return result;
}

bool GetModulesSupportedByPanel(TPanelInfo* PanelInfo, panel::TModuleDefaultList* List) {
  if (!PanelInfo || !List) return false;
  *List = panel::TModuleDefaultList();
  IEngineSiteManager& siteManager = GetSiteManager();
  // Stays false unless the handler sets it through the reference, so false can also be the
  // handler's own answer.
  bool result = false;
  if (siteManager.OnGetModulesSupportedByPanel) {
    siteManager.OnGetModulesSupportedByPanel(&siteManager, siteManager.FindDefaultPanelInfos(PanelInfo), result, *List,
                                             siteManager.ModuleDefaultList());
  }
  return result;
}

void NotifyModuleStatus(TSite* Site, monitoring::TModuleStatus* ModuleStatus) {
  if (!Site) return;
  TBaseSiteManager* familyManager = Site->BaseSiteManager();
  // The protocol goes first and is called even when ModuleStatus is null; only the site manager's
  // event, which dereferences it, needs the null test.
  if (familyManager && familyManager->COMProtocol()) {
    familyManager->COMProtocol()->NXUpdateModuleTroubleStatus(Site->Account(), ModuleStatus);
  }
  IEngineSiteManager& siteManager = GetSiteManager();
  if (siteManager.OnModuleStatus && ModuleStatus) {
    siteManager.OnModuleStatus(&siteManager, Site->PanelInfo(), *ModuleStatus);
  }
}

HRESULT SiteSendDisconnection(TSite* Site, TPanelInfo& Info, netmsg::TNXBatchMessage& Batch, uint32_t JobID,
                              uint32_t DataType) {
  netmsg::TNXMemoryStream stream;
  // Stricter than the other senders: any nonzero result counts as failure here, not just a
  // negative one.
  if (netmsg::MessageToStream(&Batch, &stream) != 0) return foundation::E_FAIL;
  stream.SetPosition(0);
  const HRESULT result = GetCommunicationManager()->Disconnect(Site, stream, JobID, DataType);
  if (result < 0) return result;
  // Recorded only once the manager accepted the batch, so a refused disconnection leaves the
  // previous job id in place.
  Info.DisconnectJobID = JobID;
  if (Info.FAutomaticMode != amNone) GetSiteManager().NXHandleAutomaticOperationDisconnection(Site);
  return result;
}

bool AddChangedModuleReads(const monitoring::TModuleStatusList& Statuses, panel::TSRecordTypeList& RTL,
                           int32_t RecordType, bool ForceRead) {
  bool added = false;
  for (int i = 0; i < Statuses.Count(); ++i) {
    monitoring::TModuleStatus* s = Statuses.Items(i);
    // ForceRead overrides the changed flag but not the programmed one: a module that is not
    // programmed is skipped in either case.
    if (!s || !s->Programmed || !(ForceRead || s->ProgrammingChanged)) continue;
    auto entry = std::make_unique<panel::TSModuleRecordType>();
    entry->RecordType = RecordType;
    entry->ModuleName = s->ModuleName;
    entry->SerialNo = s->SerialNo;
    entry->BusAddress = static_cast<uint16_t>(s->BusAddress);
    entry->ProductID = s->ProductID;
    entry->Version = static_cast<uint16_t>(s->ModuleVersion);
    entry->Revision = static_cast<uint16_t>(s->ModuleRevision);
    entry->Build = static_cast<uint16_t>(s->ModuleBuild);
    entry->Operation = panel::TSOperation::opReadChangedBlockCounter;
    RTL.Add(std::move(entry));
    added = true;
  }
  return added;
}

void NotifyPanelBlockCounterChanged(TPanelInfo* PanelInfo) {
  IEngineSiteManager& siteManager = GetSiteManager();
  if (siteManager.OnPanelBlockCounterChanged) siteManager.OnPanelBlockCounterChanged(&siteManager, PanelInfo);
}

void AddTroubleToEventForm(TAccount* Account, int32_t TroubleID, int32_t ItemID, const TEventRec& Trouble) {
  IEngineSiteManager& siteManager = GetSiteManager();
  // The exit test comes first, so no form is updated while the site manager shuts down, even if a
  // handler is still set.
  if (siteManager.Exiting() || !siteManager.OnAddTroubleToEventForm) return;
  siteManager.OnAddTroubleToEventForm(&siteManager, Account, TroubleID, ItemID, Trouble);
}

void RemoveTroubleFromEventForm(TAccount* Account, int32_t TroubleID, int32_t ItemID) {
  IEngineSiteManager& siteManager = GetSiteManager();
  if (siteManager.Exiting() || !siteManager.OnRemoveTroubleFromEventForm) return;
  siteManager.OnRemoveTroubleFromEventForm(&siteManager, Account, TroubleID, ItemID);
}

// ---------------------------------------------------------------------------------------
// The module-group catalogue

void InitModuleGroupsInfo(panel::TGroupItemsInfoList& List) {
  // A row's position is its group id, so rows must not be reordered or inserted in the middle.
  // AddModuleInfoToGroup depends on it: group 6, the "Rilo modules" row, gives its items a
  // different type.
  static constexpr struct {
    int32_t TextId;
    const char* Text;
  } kGroups[] = {
      {474, "Keypad modules"},          {475, "Motion detector modules"}, {476, "Zone expansion modules"},
      {477, "Access control modules"},  {478, "PGM Expansion modules"},   {479, "Special modules"},
      {480, "Rilo modules"},            {481, "Wireless Repeaters"},      {482, "Wireless Sirens"},
      {483, "Wireless Keypads"},
  };
  for (uint16_t id = 0; id < std::size(kGroups); ++id) {
    List.AddGroupItemInfo(1);
    // AddGroupItemInfo appended one empty group, so the last entry is the one to fill.
    panel::TGroupItemsInfo* group = List.GetItem(List.Count() - 1);
    group->GroupID = id;
    group->Description = foundation::TranslateConst(kGroups[id].TextId, kGroups[id].Text);
  }
}

namespace {

// A module's catalogue id: its product id as four upper-case hexadecimal digits.
std::string ProductIdText(uint32_t ProductID) {
  char text[16];
  // The mask limits the text to four digits: 42014 gives "A41E", and an id above 0xFFFF loses its
  // upper bits.
  std::snprintf(text, sizeof text, "%04X", ProductID & 0xFFFFu);
  return text;
}

std::string PaddedLeft(uint32_t Value, size_t Width) {
  std::string text = std::to_string(Value);
  // Only pads, never cuts: 7 at width 3 becomes "007", while 1234 stays as it is.
  if (text.size() < Width) text.insert(0, Width - text.size(), '0');
  return text;
}

// Version 4, revision 5, build 12 is stored as "4", "05" and "012".
void AddItemVersion(panel::TItemInfo& Item, const panel::TModuleInfos& Infos) {
  Item.Versions().AddVersions(1);
  panel::TItemVersion* version = Item.Versions().Last();
  version->SetVersion(std::to_string(Infos.Version));
  version->SetRevision(PaddedLeft(Infos.Revision, 2));
  version->SetBuild(PaddedLeft(Infos.Build, 3));
}

}  // namespace

void AddModuleInfoToGroup(const panel::TModuleInfos& Infos, panel::TGroupItemsInfo& Group, uint32_t MaxSelection) {
  const std::string id = ProductIdText(Infos.ProductID);
  const std::string name = platform::Utf16ToUtf8(Infos.name);
  panel::TItemInfoList& items = Group.ItemInfoList();
  for (int i = 0; i < items.Count(); ++i) {
    panel::TItemInfo* item = items.GetItem(i);
    // Both id and name must match, so one product listed under two names becomes two items.
    if (item && item->Id == id && item->Name == name) {
      // Only the version is added; the pictures, descriptions and MaxSelection of the item's first
      // entry stay. Versions are not compared, so adding the same entry twice lists it twice.
      AddItemVersion(*item, Infos);
      return;
    }
  }
  items.AddItemInfo(1);
  panel::TItemInfo* item = items.Last();
  item->Name = name;
  item->SetId(id);
  item->ItemType = Group.GroupID == 6 ? panel::TItemType::itRiloModuleInfo : panel::TItemType::itModuleInfo;
  item->ModelID = Infos.ModelID;
  item->MaxItemsSelection = MaxSelection;
  item->DescriptionTLID = platform::Utf16ToUtf8(Infos.DescriptionTLID);
  item->DescriptionDefault = platform::Utf16ToUtf8(Infos.Description);
  item->DefaultPictureName = platform::Utf16ToUtf8(Infos.DefaultPictureName);
  item->UserPictureName = platform::Utf16ToUtf8(Infos.UserPictureName);
  item->HelpFileName = platform::Utf16ToUtf8(Infos.HelpFileName);
  item->GroupId = Group.GroupID;
  AddItemVersion(*item, Infos);
}

// ---------------------------------------------------------------------------------------
// TSMThreadList

TSMThreadList::~TSMThreadList() {
  std::vector<std::unique_ptr<panel::TDSMSaveThread>> left;
  {
    std::lock_guard guard(FLock);
    // The threads are moved out under the lock and destroyed after it is released, so joining them
    // never happens with FLock held.
    left.swap(FItems);
  }
  left.clear();  // at program end: a thread still walking is stopped by its destructor
}

panel::TDSMSaveThread* TSMThreadList::Add(std::unique_ptr<panel::TDSMSaveThread> Thread) {
  if (!Thread) return nullptr;
  panel::TDSMSaveThread* raw = Thread.get();
  // Keeps any handler the thread already had, so adding it to the list does not replace that
  // notice.
  auto previous = std::move(raw->OnTerminate);
  raw->OnTerminate = [this, raw, previous](void* Sender) {
    // The earlier handler must run first, because OnThreadTerminate frees the thread.
    if (previous) previous(Sender);
    OnThreadTerminate(raw);
  };
  std::lock_guard guard(FLock);
  FItems.push_back(std::move(Thread));
  return raw;
}

void TSMThreadList::OnThreadTerminate(panel::TDSMSaveThread* Sender) {
  std::unique_ptr<panel::TDSMSaveThread> ended;
  {
    std::lock_guard guard(FLock);
    auto at = std::find_if(FItems.begin(), FItems.end(), [&](const auto& item) { return item.get() == Sender; });
    // The pointer is only compared, not dereferenced, so a notice for a thread no longer in the
    // list ends here harmlessly.
    if (at == FItems.end()) return;
    // Ownership moves to the local under the lock, and the thread is freed once the lock is
    // released, so the join does not hold up other users of the list.
    ended = std::move(*at);
    FItems.erase(at);
  }
  // The walk has ended (queueing this notice was its last act), so freeing the thread only
  // joins it. The notice runs from a copy of the handler, never from the thread's own.
  ended.reset();
  // The lock is taken again because the list may have changed during the join; the waiter is woken
  // only if the list is empty now.
  std::lock_guard guard(FLock);
  if (FItems.empty() && FWaitingToTerminate) FThreadTerminatedEvent.notify_all();
}

void TSMThreadList::WaitForAllThreadsToTerminate(const std::function<void()>& RunMainThreadTasks) {
  std::unique_lock lock(FLock);
  // Nothing clears this flag again, so WaitingToTerminate keeps returning true after the wait has
  // ended.
  FWaitingToTerminate = true;
  while (!FItems.empty()) {
    if (!RunMainThreadTasks) {
      // The wait releases the lock while sleeping, and the loop tests the list again after each
      // wake-up, so a spurious one does no harm.
      FThreadTerminatedEvent.wait(lock);
      continue;
    }
    // The tasks may include termination notices, which lock FLock in OnThreadTerminate. The mutex
    // is not recursive, so running them with it held would deadlock this thread.
    lock.unlock();
    RunMainThreadTasks();
    lock.lock();
  }
}

bool TSMThreadList::WaitingToTerminate() const {
  std::lock_guard guard(FLock);
  return FWaitingToTerminate;
}

int TSMThreadList::Count() const {
  std::lock_guard guard(FLock);
  // A snapshot: the number may be out of date as soon as the lock is released.
  return static_cast<int>(FItems.size());
}

TSMThreadList& GetSMThreadList() {
  // Initialization of a local static is thread-safe, and its destructor runs at normal program
  // exit.
  static TSMThreadList list;
  return list;
}

// ---------------------------------------------------------------------------------------
// Buffered events

bool TakeBufferedEvents(TSite* Site, TPanelInfo& Info) {
  foundation::TMemoryStream events;
  uint32_t number = 0, total = 0;
  // Returns before the progress counters are touched, so a failed fetch does not disturb a running
  // upload.
  if (GetCommunicationManager()->GetBufferedEvents(Site, events, number, total) < 0) return false;
  // An empty stream raises no event, but the progress below is still updated.
  if (events.Size() > 0) {
    bool taken = false;
    events.SetPosition(0);
    GetSiteManager().RaiseNewEvents(Site ? Site->Account() : nullptr, events, true, taken);
  }
  TBufferEventProgress& progress = Info.BufferEventProgress;
  // With no buffer job open the count returns to 0 and this batch is not added. With one open, a
  // count of 20 and a batch of 8 give 28.
  if (progress.NXBufferEventJobIDList.Count() == 0) {
    progress.SetEventCount(0);
    progress.TotalEvent = 0;
  } else {
    progress.SetEventCount(progress.EventCount() + number);
  }
  return true;
}

}  // namespace comm
