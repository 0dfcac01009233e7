// The whole programming of a record-based panel: what a transfer concerns (the changed-record
// list of the preparations), reading and writing all records (with the selected bus modules
// for the Solvanta panels), the second Solvanta protocol's write that waits for new macro
// ids, the WQ1550 transfer pages, and the recover-programming and write-all-programming
// connections. The items and the storing of their replies are those of the record requests.
// Main thread only.
#include <memory>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "monitoring/model/module_status.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0007_messages.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/module_info.h"
#include "panel/record_types.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;

namespace {

// Record types at or above this bound stay out of the panel writes, as do negative ones. The bound
// is the first number that no longer fits the 16 bits a read request gives the type; 0x10015 below
// is 65557 and so lies above it.
constexpr int32_t kTransferInternalRecordType = 65536;
// The modules' programming records: their block-counter groups are read after a module write.
constexpr int32_t kTransferModulesRecordType = 0x10015;
// A bus module's entry in a changed-record list (0F 00 00 02 read as one number).
constexpr int32_t kTransferModuleEntryType = 0xF000002;

// What a read-all without a changed-record list reads, per class.
std::vector<int32_t> DefaultReadTypes(TRecordBasedClass Class) {
  std::vector<int32_t> types;
  auto range = [&types](int32_t From, int32_t To) {
    for (int32_t t = From; t <= To; ++t) types.push_back(t);
  };
  // Both ends of a range are read. The first Solvanta protocol gets 0 to 22 and 25 to 32, 31 types
  // in all; the second leaves out 21, 23 and 24 and gets 32 types; the WQ1550 gets 29. A class
  // without a case here yields an empty list, so nothing is asked for.
  switch (Class) {
    case TRecordBasedClass::rbSolvantaV1:
      range(0, 22);
      range(25, 32);
      break;
    case TRecordBasedClass::rbSolvantaV2:
      range(0, 20);
      types.push_back(22);
      range(25, 34);
      break;
    case TRecordBasedClass::rbWQ1550:
      range(1, 29);
      break;
  }
  return types;
}

// The parser is built anew for each use, so it carries the site manager's no-label setting as it
// stands at that moment. A parser kept over several transfers would go on with the old setting.
std::unique_ptr<TNXSolvantaRecordTypeParser> TransferSolvantaParser(bool V2) {
  std::unique_ptr<TNXSolvantaRecordTypeParser> parser;
  if (V2)
    parser = std::make_unique<TNXSolvantaRecordTypeParserV2>();
  else
    parser = std::make_unique<TNXSolvantaRecordTypeParser>();
  parser->FNoLabel = GetSiteManager().IsNoLabelTransfer();
  return parser;
}

std::unique_ptr<TNXWQ1550RecordTypeParserV1> TransferWQParser(panel::THalvion_Panel* Panel) {
  auto* wq = dynamic_cast<panel::TWQ1550Panel*>(Panel);
  // The parser holds the bare panel pointer in this callback, so the panel must outlive it. When
  // the panel is null or of another class, every compatibility question is answered with false and
  // the parser works as for the lowest version.
  auto parser = std::make_unique<TNXWQ1550RecordTypeParserV1>([wq](uint16_t Major, uint16_t Minor) {
    return wq && wq->IsPanelCompatibilityGreaterOrEqual(Major, Minor);
  });
  parser->FNoLabel = GetSiteManager().IsNoLabelTransfer();
  return parser;
}

void TransferSetData(TNXStreamMessage& Msg, const panel::TDSMemoryStream& MS) {
  // The old data goes first, so an empty stream leaves the message without data instead of with
  // its former content. The position is set back to the start after the write, which would
  // otherwise leave it behind the last byte.
  Msg.Data.Clear();
  if (MS.Memory() && MS.Size() > 0) Msg.Data.Write(MS.Memory(), MS.Size());
  Msg.Data.SetPosition(0);
}

// The entry of the record in a changed-record list when it is there and selected.
bool SelectedIn(const panel::TSRecordTypeList& RTL, int32_t RecordType, int32_t RecordNo,
                panel::TSRecordNo** Found = nullptr) {
  panel::TSRecordType* type = nullptr;
  panel::TSRecordNo* record = nullptr;
  if (!RTL.RecordTypeExists(RecordType, type) || !type->RecordNoExists(RecordNo, record)) return false;
  // Found is set as soon as the record is in the list, even when it is not selected, so a caller
  // may rely on it fully only together with the result. When the type or the record is missing,
  // Found keeps its former value.
  if (Found) *Found = record;
  return record->Selected;
}

// The record is in the list and not selected there.
bool UnselectedIn(const panel::TSRecordTypeList& RTL, int32_t RecordType, int32_t RecordNo) {
  panel::TSRecordType* type = nullptr;
  panel::TSRecordNo* record = nullptr;
  // This is not the opposite of SelectedIn: a record the list does not hold gives false in both.
  // Only a record that is there with its selection taken away counts here.
  return RTL.RecordTypeExists(RecordType, type) && type->RecordNoExists(RecordNo, record) && !record->Selected;
}

bool IsModuleEntry(const panel::TSCustomRecordType* Entry) {
  // Module entries are told from record entries by their class and not by their type number. A
  // null entry gives false, so the loops over a list need no test of their own before this call.
  return dynamic_cast<const panel::TSModuleRecordType*>(Entry) != nullptr;
}

bool IsSelectedModuleEntry(const panel::TSCustomRecordType* Entry) {
  const auto* module = dynamic_cast<const panel::TSModuleRecordType*>(Entry);
  return module && module->Selected;
}

void SetTransferWriteFlags(TNXPID0012_ExecuteMessage& Execute) {
  // A written item is to be reported when it is acknowledged and not already when it is pushed
  // out. The same flags are set again on the kept batch before its second sending.
  Execute.FlowOptions.Exclude(TNXMessageFlowOption::moNotifyOnPUSH);
  Execute.FlowOptions.Include(TNXMessageFlowOption::moNotifyOnACK);
  Execute.FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
  // Our network library reports each acknowledged module write of a running batch only with
  // this option (the module writes of a write-all are applied from those reports).
  Execute.FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
  Execute.ReadOnlyCommand = false;
}

// The WQ1550 panel's transfer page GroupAddressID, or null.
panel::TSRecordTypeList* TransferPage(panel::TWQ1550Panel* WQ, uint32_t GroupAddressID) {
  // Null stands for a missing panel, a panel without pages and an unknown page alike; the callers
  // turn each of them into E_FAIL.
  if (!WQ || !WQ->TransferRTGList()) return nullptr;
  panel::TSRecordTypeListGroup& pages = *WQ->TransferRTGList();
  for (int i = 0; i < pages.Count(); ++i)
    if (panel::TSRecordTypeList* page = pages.GetItems(i); page && page->PageID == GroupAddressID) return page;
  return nullptr;
}

}  // namespace

panel::TModuleInfo* TRecordBasedCOMProtocol::ModuleOfEntry(TPanelInfo* PanelInfo,
                                                           const panel::TSCustomRecordType* Entry) const {
  const auto* module = dynamic_cast<const panel::TSModuleRecordType*>(Entry);
  // The loops over a changed-record list use this as their filter: null comes back for a record
  // entry, for a module that is not selected and for a missing panel, and the callers skip the
  // entry. The module is looked up by serial number, so the result is the panel's own module
  // object and not a copy.
  if (!PanelInfo || !module || !module->Selected) return nullptr;
  return PanelInfo->ModuleInfoList.GetModuleInfo(module->SerialNo);
}

// ---------------------------------------------------------------------------------------
// Preparation

HRESULT TRecordBasedCOMProtocol::NXPanelPrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                        bool IncludeModules) {
  if (!PanelInfo || !RTL) return E_FAIL;
  panel::TRecordTypeGroupList rtg;
  if (GetAllRecordTypes(PanelInfo, &rtg) < 0) return E_FAIL;
  if (IsWQ()) return TransferWQParser(fPanelRef)->PrepareReadData(&rtg, RTL);
  const HRESULT records = TransferSolvantaParser(IsV2())->PrepareReadData(fOwner, &rtg, RTL);
  // The first protocol answers from the records alone, and IncludeModules has no effect on it
  // here.
  if (IsV1()) return records < 0 ? E_FAIL : 0;
  // E_FAIL stands for modules that were not asked for, so that the records alone decide then. The
  // whole fails only when both parts do: records at E_FAIL with modules at 0 still gives 0,
  // because there is something to read.
  const HRESULT modules = IncludeModules ? NXModulePrepareReadData(PanelInfo, RTL, true) : E_FAIL;
  return records < 0 && modules < 0 ? E_FAIL : 0;
}

// Fills RTL with what a write would concern: the panel's record types are collected into a local
// group list, and the parser of the panel's class compares them into RTL. With OnlyChanges false
// the parser is asked for more than the changed records.
HRESULT TRecordBasedCOMProtocol::NXPanelPrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                         bool OnlyChanges, bool IncludeModules) {
  if (!PanelInfo || !RTL) return E_FAIL;
  panel::TRecordTypeGroupList rtg;
  if (GetAllRecordTypes(PanelInfo, &rtg) < 0) return E_FAIL;
  HRESULT records;
  if (IsWQ())
    records = TransferWQParser(fPanelRef)->PrepareWriteData(fOwner, &rtg, RTL, OnlyChanges);
  else
    records = TransferSolvantaParser(IsV2())->PrepareWriteData(fOwner, &rtg, RTL, OnlyChanges);
  // A negative result for the records also takes back the Changed mark of the panel's data. This
  // is done only when PanelInfo is linked to a panel of this protocol's class, and the modules'
  // result has no influence on it.
  if (records < 0 && IsClassPanel(PanelInfo->LinkedObject) && fPanelRef && fPanelRef->DSMan())
    fPanelRef->DSMan()->Changed = false;
  if (IsWQ()) return records;
  const HRESULT modules = IncludeModules ? GetSiteManager().NXModulePrepareWriteData(PanelInfo, RTL, true) : E_FAIL;
  return records < 0 && modules < 0 ? E_FAIL : 0;
}

// Works like the write preparation with OnlyChanges and the modules fixed to true. It differs for
// the WQ1550, whose module result is counted here too, while the preparation returns the records'
// result alone.
HRESULT TRecordBasedCOMProtocol::NXValidateWriteAllData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL) {
  if (!PanelInfo || !RTL) return E_FAIL;
  panel::TRecordTypeGroupList rtg;
  if (GetAllRecordTypes(PanelInfo, &rtg) < 0) return E_FAIL;
  HRESULT records;
  if (IsWQ())
    records = TransferWQParser(fPanelRef)->PrepareWriteData(fOwner, &rtg, RTL, true);
  else
    records = TransferSolvantaParser(IsV2())->PrepareWriteData(fOwner, &rtg, RTL, true);
  if (records < 0 && IsClassPanel(PanelInfo->LinkedObject) && fPanelRef && fPanelRef->DSMan())
    fPanelRef->DSMan()->Changed = false;
  const HRESULT modules = GetSiteManager().NXModulePrepareWriteData(PanelInfo, RTL, true);
  return records < 0 && modules < 0 ? E_FAIL : 0;
}

// ---------------------------------------------------------------------------------------
// Read-all

void TRecordBasedCOMProtocol::AddReadItems(TPanelInfo* PanelInfo, TNXBatchMessage& Container, int32_t RecordType,
                                           const panel::TSRecordType* Entry, bool Overwrite, bool AckItems) {
  struct Pick {
    int32_t no;
    const foundation::TIntegerList* groups;
  };
  // The picks point into the entry's own group-id lists, so the entry must stay unchanged until
  // the loop below is done. A null group list means that the record is not narrowed to certain
  // groups.
  std::vector<Pick> picks;
  if (Entry) {
    const panel::TSRecordNoList& records = Entry->RecordNoList();
    for (int i = 0; i < records.Count(); ++i) {
      const panel::TSRecordNo* rn = records.GetItems(i);
      if (rn && rn->Selected)
        picks.push_back({rn->RecordNo, rn->GroupIDList().Count() > 0 ? &rn->GroupIDList() : nullptr});
    }
  } else {
    foundation::TIntegerList all;
    if (IsWQ())
      TNXWQ1550RecordTypeParserV1::GetRecordNoListFromRecordType(RecordType, all);
    else
      TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(RecordType, all);
    for (int i = 0; i < all.Count(); ++i) picks.push_back({all.GetItem(i), nullptr});
  }
  if (picks.empty()) return;
  panel::TDSMemoryStream allGroups;
  std::unique_ptr<TNXSolvantaRecordTypeParser> solvanta;
  std::unique_ptr<TNXWQ1550RecordTypeParserV1> wq;
  if (IsWQ()) {
    wq = TransferWQParser(fPanelRef);
  } else {
    solvanta = TransferSolvantaParser(IsV2());
    // The group-id list is the same for every record of the type.
    if (!solvanta->WriteGroupIDToStream(&allGroups, RecordType, nullptr, nullptr) || allGroups.Size() == 0) return;
  }
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  for (const Pick& pick : picks) {
    auto read = std::make_unique<TNXPID0007_ReadMessage>();
    read->RecordType = static_cast<uint16_t>(RecordType);
    read->RecordNoStart = static_cast<uint16_t>(pick.no);
    // The WQ1550 group ids differ from record to record and depend on the stored data, so a record
    // without a stored data list, or with no group left to read, is passed over. The Solvanta
    // reads take the shared list and do not look at the pick's own groups.
    if (wq) {
      panel::TDataStreamList* dsl =
          dsm ? dsm->GetRecordDSL(static_cast<uint32_t>(RecordType), static_cast<uint32_t>(pick.no)) : nullptr;
      panel::TDSMemoryStream ms;
      if (!dsl || !wq->WriteGroupIDToStream(&ms, RecordType, pick.groups, dsl, Overwrite) || ms.Size() == 0) continue;
      TransferSetData(*read, ms);
    } else {
      TransferSetData(*read, allGroups);
    }
    if (AckItems) {
      // Only the second Solvanta protocol's read without a list asks for this, so that each item
      // is reported on its acknowledgment.
      read->FlowOptions.Exclude(TNXMessageFlowOption::moNotifyOnPUSH);
      read->FlowOptions.Include(TNXMessageFlowOption::moNotifyOnACK);
    }
    Retry(read.get(), PanelInfo);
    Container.InMsgList.Add(std::move(read));
  }
}

HRESULT TRecordBasedCOMProtocol::NXPanelReadAllData(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                    panel::TSRecordTypeList* RTL, bool DoGetNextJobIDNumber,
                                                    bool MooreData, bool Overwrite) {
  if (!PanelInfo || !fOwner) return E_FAIL;
  // Without DoGetNextJobIDNumber the read joins the job whose number the caller passes in. The
  // owner's record type list is emptied next, before any class queues its requests, so that
  // nothing from an earlier transfer remains in it.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  fOwner->RecordTypeList().Clear();
  if (IsV1()) return ReadAllV1(PanelInfo, JobID, RTL, MooreData);
  if (IsV2()) return ReadAllV2(PanelInfo, JobID, RTL, MooreData);
  return ReadAllWQ(PanelInfo, JobID, RTL, MooreData, Overwrite);
}

HRESULT TRecordBasedCOMProtocol::ReadAllV1(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                                           bool MooreData) {
  std::vector<std::unique_ptr<TNXBatchMessage>> containers;
  // Each record type gets a container of its own, and types that yield no item are dropped. All
  // containers are gathered before the first is queued, because only then is it known which one is
  // the last.
  auto addType = [&](int32_t Type, const panel::TSRecordType* Entry) {
    std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
    AddReadItems(PanelInfo, *container, Type, Entry, false, false);
    if (container->InMsgList.Count() > 0) containers.push_back(std::move(container));
  };
  if (RTL) {
    for (int i = 0; i < RTL->Count(); ++i)
      if (auto* entry = dynamic_cast<panel::TSRecordType*>(RTL->GetItems(i)); entry && !IsModuleEntry(entry))
        addType(entry->RecordType, entry);
  } else {
    for (int32_t type : DefaultReadTypes(fTraits.Class)) addType(type, nullptr);
  }
  const bool modules = RTL && RTL->GetTotalModuleRecordTypeSelected() > 0;
  HRESULT result = 0;
  for (size_t i = 0; i < containers.size(); ++i) {
    // The end mark goes to the final container only when nothing follows it. With three
    // containers, no selected modules and MooreData false, the third one (i = 2) carries it; with
    // selected modules none of the three does, as the module reads come after them.
    const bool last = i + 1 == containers.size() && !MooreData && !modules;
    result = QueueRecords(PanelInfo, *containers[i], JobID, dt::kRead, last);
  }
  if (RTL) {
    int32_t left = RTL->GetTotalModuleRecordType();
    for (int i = 0; i < RTL->Count(); ++i) {
      panel::TSCustomRecordType* entry = RTL->GetItems(i);
      if (!IsModuleEntry(entry)) continue;
      --left;
      if (panel::TModuleInfo* info = ModuleOfEntry(PanelInfo, entry))
        result = NXModuleReadData(info, JobID, false, left <= 0 && !MooreData, false);
    }
  }
  // With MooreData the job is left open, and ending it is up to the caller, who has more to add
  // under the same number.
  if (!MooreData) GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  return result;
}

HRESULT TRecordBasedCOMProtocol::ReadAllV2(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                                           bool MooreData) {
  // Unlike the first protocol, all record types share one container here, so the panel's part of
  // the read is a single batch.
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  if (RTL) {
    for (int i = 0; i < RTL->Count(); ++i)
      if (auto* entry = dynamic_cast<panel::TSRecordType*>(RTL->GetItems(i)); entry && !IsModuleEntry(entry))
        AddReadItems(PanelInfo, *container, entry->RecordType, entry, false, false);
  } else {
    for (int32_t type : DefaultReadTypes(fTraits.Class)) AddReadItems(PanelInfo, *container, type, nullptr, false, true);
  }
  progress::TComTransferInfoList transfer;
  // The progress list names the panel only when it has something to read. The batch itself is sent
  // in either case.
  if (container->InMsgList.Count() > 0) AddComTransferInfo(&transfer, PanelInfo);
  // The container is queued even when it holds nothing: the panel then answers at once.
  SiteWriteMessage(fOwner, container.get(), JobID, true, dt::kRead, false, &transfer, false, false);
  if (RTL && GetSiteManager().IsModuleProgrammingUsePID000D()) {
    std::unique_ptr<TNXBatchMessage> modules = NewModuleContainer(true, false, true);
    modules->Tag = dt::kModuleReadAll;
    progress::TComTransferInfoList moduleTransfer;
    for (int i = 0; i < RTL->Count(); ++i) {
      panel::TModuleInfo* info = ModuleOfEntry(PanelInfo, RTL->GetItems(i));
      // A module is read only when it is selected, known to the panel and found in the account's
      // database; otherwise it gets neither a request nor a progress entry.
      if (!info || !GetSiteManager().DBGetPanelModule(fOwner->Account(), info)) continue;
      auto all = std::make_unique<TNXPID000D_ReadAllMessage>();
      all->SerialNo = info->SerialNo;
      Retry(all.get(), PanelInfo);
      modules->InMsgList.Add(std::move(all));
      // The bus address and module id are taken over from the monitored status before the module
      // is entered into the progress list. A module without a status keeps the values it had.
      if (monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(info->SerialNo)) {
        info->BusAddress = status->BusAddress;
        info->ModuleID = static_cast<uint32_t>(status->ModuleID);
      }
      AddComTransferInfo(&moduleTransfer, info);
    }
    if (modules->InMsgList.Count() > 0)
      SiteWriteMessage(fOwner, modules.get(), JobID, true, dt::kModuleReadAll, true, &moduleTransfer, false, false);
  }
  if (!MooreData) GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  return 0;
}

HRESULT TRecordBasedCOMProtocol::ReadAllWQ(TPanelInfo* PanelInfo, uint32_t& JobID, panel::TSRecordTypeList* RTL,
                                           bool MooreData, bool Overwrite) {
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  if (RTL) {
    for (int i = 0; i < RTL->Count(); ++i)
      if (auto* entry = dynamic_cast<panel::TSRecordType*>(RTL->GetItems(i)); entry && !IsModuleEntry(entry))
        AddReadItems(PanelInfo, *container, entry->RecordType, entry, Overwrite, false);
  } else {
    for (int32_t type : DefaultReadTypes(fTraits.Class)) AddReadItems(PanelInfo, *container, type, nullptr, Overwrite, false);
  }
  // An empty WQ1550 read is a failure, unlike the second Solvanta protocol's: nothing is queued,
  // the job is not ended and the download button keeps its state.
  if (container->InMsgList.Count() == 0) return E_FAIL;
  QueueRecords(PanelInfo, *container, JobID, dt::kRead, !MooreData);
  if (!MooreData) GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  if (Overwrite) GetSiteManager().RaiseUpdateDownloadButton(PanelInfo, false);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Write-all

HRESULT TRecordBasedCOMProtocol::NXPanelWriteAllData(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                                     panel::TSRecordTypeList* RTL, bool DoGetNextJobIDNumber,
                                                     bool WriteToModule, bool ForcePanelWrite, bool SyncModule,
                                                     bool MooreData) {
  if (!PanelInfo || !fOwner) return E_FAIL;
  if (IsV1()) {
    panel::TRecordTypeGroupList copy;
    // The records are fetched before a job number is drawn, so a panel without records fails
    // without using one up. The result may point into copy, which therefore has to live until
    // WriteAllV1 returns.
    const panel::TRecordTypeGroupList* rtg = RecordsToWrite(PanelInfo, copy);
    if (!rtg) return E_FAIL;
    if (DoGetNextJobIDNumber) JobID = NewJobID();
    return WriteAllV1(PanelInfo, JobID, *rtg, OnlyChanges, RTL, WriteToModule, ForcePanelWrite);
  }
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  if (IsV2()) return WriteAllV2(PanelInfo, JobID, OnlyChanges, RTL, WriteToModule, ForcePanelWrite, SyncModule, MooreData);
  return WriteAllWQ(PanelInfo, JobID, OnlyChanges, RTL, ForcePanelWrite);
}

// Rtg: the panel's records (its own image, only read here, or the store's copy).
HRESULT TRecordBasedCOMProtocol::WriteAllV1(TPanelInfo* PanelInfo, uint32_t& JobID,
                                            const panel::TRecordTypeGroupList& rtg, bool OnlyChanges,
                                            panel::TSRecordTypeList* RTL, bool WriteToModule, bool ForcePanelWrite) {
  fOwner->RecordTypeList().Clear();
  // A forced write or a missing list takes every record. The order of the test in the loop
  // matters: the list is dereferenced only when this is false, which implies that there is one.
  const bool every = !RTL || ForcePanelWrite;
  std::vector<std::unique_ptr<TNXBatchMessage>> containers;
  foundation::TIntegerList counters;
  const TRecordWriters writers = RecordWriters();
  for (const auto& type : rtg.List()) {
    const int32_t rt = type->RecordType;
    if (rt < 0 || rt >= kTransferInternalRecordType) continue;
    std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, true);
    for (const auto& dsl : type->List()) {
      const int32_t no = dsl->RecordNo;
      if (!every && !SelectedIn(*RTL, rt, no)) continue;
      // Only record types that are tracked are written, and only record numbers between the lowest
      // and highest of their type, both included. Anything else in the store is passed over
      // without an error.
      if (!panel::IsYClassRecordTypeTracked(static_cast<uint32_t>(rt)) ||
          no < panel::GetYClassLowestRecordNo(static_cast<uint32_t>(rt)) ||
          no > panel::GetYClassHighestRecordNo(static_cast<uint32_t>(rt)))
        continue;
      std::unique_ptr<TNXCustomMessage> item = RecordWriteItem(writers, PanelInfo, static_cast<uint32_t>(rt),
                                                               dsl.get(), OnlyChanges);
      if (!item) continue;
      container->InMsgList.Add(std::move(item));
      // Each record that is really written marks the block-counter groups it changes, and these
      // are read back after the write. Records that yielded no item must not reach this step, or
      // counters would be read for nothing.
      TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(rt, no, counters);
    }
    if (container->InMsgList.Count() > 0) containers.push_back(std::move(container));
  }
  const bool modules = RTL && RTL->GetTotalModuleRecordTypeSelected() > 0;
  // A write that never left must not be reported as done: the first failed queueing is the
  // answer.
  HRESULT result = 0;
  if (!containers.empty()) {
    for (auto& container : containers) {
      const HRESULT queued = QueueRecords(PanelInfo, *container, JobID, dt::kWrite, false);
      // A failure does not stop the remaining containers; the first one is merely remembered. With
      // results of 0, E_FAIL and 0 the answer is E_FAIL.
      if (queued < 0 && result >= 0) result = queued;
    }
    foundation::TIntegerList groups;
    for (int i = 0; i < counters.Count(); ++i) groups.Add(counters.GetItem(i));
    // The counters are queued behind the writes, since read earlier they would still show the old
    // state. This read closes the job unless module writes follow, which then end with a counter
    // read of their own.
    ReadCounterGroupsAfterWrite(PanelInfo, JobID, groups, !modules);
  }
  if (modules) {
    int32_t left = RTL->GetTotalModuleRecordTypeSelected();
    foundation::TIntegerList moduleCounters;
    for (int i = 0; i < RTL->Count(); ++i) {
      panel::TSCustomRecordType* entry = RTL->GetItems(i);
      if (!IsModuleEntry(entry)) continue;
      --left;
      panel::TModuleInfo* info = ModuleOfEntry(PanelInfo, entry);
      if (!info) continue;
      // Only a module whose write was accepted adds its counter group, under its bus address as
      // the record number. A refused module is left out and does not change the method's result,
      // which speaks for the panel's records alone.
      if (NXModuleWriteData(info, JobID, OnlyChanges, false, left <= 0, WriteToModule, false, false, false) >= 0)
        TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(kTransferModulesRecordType,
                                                                         info->BusAddress, moduleCounters);
    }
    ReadCounterGroupsAfterWrite(PanelInfo, JobID, moduleCounters, true);
  }
  return result;
}

bool TRecordBasedCOMProtocol::SelectWriteRecordsV2(TPanelInfo* PanelInfo, TNXPID0012_ExecuteMessage& Execute,
                                                   const panel::TSRecordTypeList* RTL,
                                                   const panel::TSRecordTypeList* Kept, bool ForcePanelWrite,
                                                   bool OnlyChanges) {
  // This copy has to be declared outside the call, because the pointer returned may refer to it
  // for the whole loop.
  panel::TRecordTypeGroupList copy;
  const panel::TRecordTypeGroupList* rtg = RecordsToWrite(PanelInfo, copy);
  if (!rtg) return false;
  // The list is emptied only once the records are at hand; when they cannot be had, it stays as it
  // was and the method reports that nothing was added.
  fOwner->RecordTypeList().Clear();
  const bool every = !RTL || ForcePanelWrite;
  bool added = false;
  const TRecordWriters writers = RecordWriters();
  for (const auto& type : rtg->List()) {
    const int32_t rt = type->RecordType;
    if (rt < 0 || rt >= kTransferInternalRecordType) continue;
    for (const auto& dsl : type->List()) {
      const int32_t no = dsl->RecordNo;
      if (!every && !SelectedIn(*RTL, rt, no)) continue;
      // Kept takes out records even from a forced write, but only those it holds as not selected.
      // If it lists record 5 as unselected and does not mention record 6, then 5 is dropped and 6
      // goes on to the next test.
      if (Kept && UnselectedIn(*Kept, rt, no)) continue;
      if (!panel::IsYClassRecordTypeTracked(static_cast<uint32_t>(rt)) ||
          no < panel::GetYClassLowestRecordNo(static_cast<uint32_t>(rt)) ||
          no > panel::GetYClassHighestRecordNo(static_cast<uint32_t>(rt)))
        continue;
      if (std::unique_ptr<TNXCustomMessage> item =
              RecordWriteItem(writers, PanelInfo, static_cast<uint32_t>(rt), dsl.get(), OnlyChanges)) {
        Execute.InMsgList.Add(std::move(item));
        added = true;
      }
    }
  }
  return added;
}

HRESULT TRecordBasedCOMProtocol::WriteAllV2(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                            panel::TSRecordTypeList* RTL, bool WriteToModule, bool ForcePanelWrite,
                                            bool SyncModule, bool MooreData) {
  auto execute = std::make_unique<TNXPID0012_ExecuteMessage>();
  progress::TComTransferInfoList transfer;
  int32_t macros = 0;
  // The listeners may report through macros how many new macro ids the write needs. The request
  // for them is queued first and under the same job number, ahead of the data that will use them.
  GetSiteManager().RaiseBeforeWrite(fOwner->Account(), macros, fPanelRef);
  if (macros > 0) {
    progress::TComTransferInfoList* list = &transfer;
    NXCreateUniqueMacroID(PanelInfo, JobID, macros, list);
  }
  SetTransferWriteFlags(*execute);
  if (SelectWriteRecordsV2(PanelInfo, *execute, RTL, nullptr, ForcePanelWrite, OnlyChanges))
    AddComTransferInfo(&transfer, PanelInfo);
  bool last = !MooreData;
  if (RTL && RTL->GetTotalModuleRecordTypeSelected() > 0) {
    int32_t left = RTL->GetTotalModuleRecordTypeSelected();
    for (int i = 0; i < RTL->Count(); ++i) {
      panel::TSCustomRecordType* entry = RTL->GetItems(i);
      if (!IsModuleEntry(entry)) continue;
      if (IsSelectedModuleEntry(entry)) last = left <= 1 && !MooreData;
      --left;
      panel::TModuleInfo* info = ModuleOfEntry(PanelInfo, entry);
      if (!info) continue;
      AppendModuleWrite(info, execute.get(), OnlyChanges, WriteToModule, SyncModule);
      AddComTransferInfo(&transfer, info);
    }
  }
  // E_FAIL remains when neither a record nor a module had anything to send. An earlier request for
  // macro ids does not change that.
  HRESULT result = E_FAIL;
  if (execute->InMsgList.Count() > 0)
    result = SiteWriteMessage(fOwner, execute.get(), JobID, true, dt::kWriteAll, last, &transfer, false, false);
  // When macro ids were requested, the batch is kept for NXPanelUpdateDataToBeWritten, which fills
  // it again once it is called. Without such a request a batch kept from before stays in place.
  if (macros > 0) {
    std::unique_ptr<TNXCustomMessage> copy = execute->Clone();
    fBatchToUpdate.reset(dynamic_cast<TNXPID0012_ExecuteMessage*>(copy.release()));
    if (!fBatchToUpdate) fBatchToUpdate = std::make_unique<TNXPID0012_ExecuteMessage>();
    // The selection is copied because the caller's list may be gone by the time of the update;
    // WholeProgramming, for one, passes a local list. Without a list the kept copy is empty, which
    // means no modules and no deselected records.
    fLastRTL = std::make_unique<panel::TSRecordTypeList>();
    if (RTL) fLastRTL->Assign(*RTL);
  }
  return result;
}

HRESULT TRecordBasedCOMProtocol::NXPanelUpdateDataToBeWritten(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                              bool OnlyChanges, panel::TSRecordTypeList* RTL,
                                                              bool DoGetNextJobIDNumber, bool WriteToModule,
                                                              bool ForcePanelWrite, bool SyncModule) {
  // The update needs a batch that WriteAllV2 has kept, so it fails for the other classes and
  // whenever no write has asked for macro ids yet.
  if (!IsV2() || !fBatchToUpdate || !PanelInfo || !fOwner) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  // The old items were built from the data as it was before the update, so they are thrown away
  // and built again from the present records. The batch object itself stays and can be filled once
  // more by a later call.
  fBatchToUpdate->InMsgList.Clear();
  SetTransferWriteFlags(*fBatchToUpdate);
  progress::TComTransferInfoList transfer;
  if (SelectWriteRecordsV2(PanelInfo, *fBatchToUpdate, RTL, fLastRTL.get(), ForcePanelWrite, OnlyChanges))
    AddComTransferInfo(&transfer, PanelInfo);
  if (fLastRTL) {
    // The modules come from the kept selection and not from RTL, which here only picks the panel's
    // records. Both parts thus follow the choice made for the first write.
    for (int i = 0; i < fLastRTL->Count(); ++i) {
      panel::TModuleInfo* info = ModuleOfEntry(PanelInfo, fLastRTL->GetItems(i));
      if (!info) continue;
      AppendModuleWrite(info, fBatchToUpdate.get(), OnlyChanges, WriteToModule, SyncModule);
      AddComTransferInfo(&transfer, info);
    }
  }
  if (fBatchToUpdate->InMsgList.Count() == 0) return E_FAIL;
  return SiteWriteMessage(fOwner, fBatchToUpdate.get(), JobID, true, dt::kWriteAll, false, &transfer, false, true);
}

HRESULT TRecordBasedCOMProtocol::WriteAllWQ(TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges,
                                            panel::TSRecordTypeList* RTL, bool ForcePanelWrite) {
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, true);
  panel::TRecordTypeGroupList copy;
  if (const panel::TRecordTypeGroupList* rtg = RecordsToWrite(PanelInfo, copy)) {
    fOwner->RecordTypeList().Clear();
    panel::TWQ1550Panel* wq = WQPanel();
    const bool every = !RTL || ForcePanelWrite;
    const TRecordWriters writers = RecordWriters();
    for (const auto& type : rtg->List()) {
      const int32_t rt = type->RecordType;
      if (rt < 0 || rt >= kTransferInternalRecordType) continue;
      int32_t category = 0, mode = 0;
      panel::GetWQ1550RecordTypeCategory(static_cast<uint32_t>(rt), category);
      panel::GetWQ1550RecordTypeWriteMode(static_cast<uint32_t>(rt), mode);
      // Both values start at 0, so a type for which the lookups set nothing fails this test and is
      // left out.
      if (category != 1 || mode != 2) continue;
      // Record type 20 is written only to panels with compatibility 1.3 or higher. Without a
      // WQ1550 panel the version cannot be asked, and the type is left out as well.
      if (rt == 20 && !(wq && wq->IsPanelCompatibilityGreaterOrEqual(1, 3))) continue;
      for (const auto& dsl : type->List()) {
        const foundation::TIntegerList* groups = nullptr;
        if (!every) {
          panel::TSRecordNo* record = nullptr;
          if (!SelectedIn(*RTL, rt, dsl->RecordNo, &record)) continue;
          // A selected record with its own group ids is written with these groups only; an empty
          // list counts as no restriction and is passed as null. In a full write groups stays null
          // for all records.
          if (record->GroupIDList().Count() > 0) groups = &record->GroupIDList();
        }
        if (std::unique_ptr<TNXCustomMessage> item =
                RecordWriteItem(writers, PanelInfo, static_cast<uint32_t>(rt), dsl.get(), OnlyChanges, groups))
          container->InMsgList.Add(std::move(item));
      }
    }
  }
  if (container->InMsgList.Count() == 0) return E_FAIL;
  const HRESULT result = QueueRecords(PanelInfo, *container, JobID, dt::kWrite, true);
  // The counters are read under a job number of their own, as the write above has already closed
  // its job. The caller's JobID stays that of the write, and the empty list names no particular
  // groups.
  uint32_t counterJob = NewJobID();
  foundation::TIntegerList groups;
  ReadCounterGroupsAfterWrite(PanelInfo, counterJob, groups, true);
  // The download button is taken back only after a write of everything; after a write of changes
  // or of one page there may be more left to send.
  if (ForcePanelWrite && !OnlyChanges) GetSiteManager().RaiseUpdateDownloadButton(PanelInfo, false);
  return result;
}

// ---------------------------------------------------------------------------------------
// WQ1550 pages

HRESULT TRecordBasedCOMProtocol::NXPanelReadDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                      uint32_t GroupAddressID) {
  panel::TSRecordTypeList* page = IsWQ() ? TransferPage(WQPanel(), GroupAddressID) : nullptr;
  // The page serves as the changed-record list, so only its selected records are read, under a new
  // job number that is closed at the end. Stored data is not to be overwritten (the last
  // argument).
  return page ? NXPanelReadAllData(PanelInfo, JobID, page, true, false, false) : E_FAIL;
}

HRESULT TRecordBasedCOMProtocol::NXPanelWriteDataGroup(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                       uint32_t GroupAddressID) {
  panel::TSRecordTypeList* page = IsWQ() ? TransferPage(WQPanel(), GroupAddressID) : nullptr;
  // OnlyChanges and ForcePanelWrite are both false: the page's selected records are sent whether
  // changed or not, and records outside the selection are left alone.
  return page ? NXPanelWriteAllData(PanelInfo, JobID, false, page, true, true, false, false, false) : E_FAIL;
}

// ---------------------------------------------------------------------------------------
// Recover programming, write all programming

HRESULT TRecordBasedCOMProtocol::NXPanelRecoverProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                           bool DoGetNextJobIDNumber) {
  return WholeProgramming(PanelInfo, JobID, DoGetNextJobIDNumber, true, false);
}

HRESULT TRecordBasedCOMProtocol::NXPanelWriteAllProgramming(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                            bool DoGetNextJobIDNumber, bool WriteToModule) {
  return WholeProgramming(PanelInfo, JobID, DoGetNextJobIDNumber, false, WriteToModule);
}

HRESULT TRecordBasedCOMProtocol::WholeProgramming(TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                                  bool Recover, bool WriteToModule) {
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  // The reset comes before anything is queued, and its failure ends the whole operation with its
  // own code. A job number drawn above is then used up, and the connection option is not touched.
  const HRESULT reset = ResetAllDevicesDataToDefault(PanelInfo);
  if (reset < 0) return reset;
  panel::TSRecordTypeList modules;
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* info = PanelInfo->ModuleInfoList.GetItems(i);
    monitoring::TModuleStatus* status = info ? PanelInfo->ModuleStatusList.GetModule(info->SerialNo) : nullptr;
    // Modules without a monitored status, and those whose status says they are not assigned, get
    // no entry and so take no part in the transfer.
    if (!status || status->Status().Contains(panel::TModule_Status::msNotAssigned)) continue;
    modules.Add(MakeModuleWriteEntry(*info, kTransferModuleEntryType));
  }
  // The flags of each class and operation: only the version-1 write leaves out the panel's
  // further messages (MooreData), and only the WQ1550 write-all sends every group.
  const bool onlyChanges = !(IsWQ() && !Recover);
  const bool toModule = Recover ? false : WriteToModule;
  const bool sync = !Recover && !IsV1();
  const bool moore = !IsV1();
  // The list holds modules only, so the panel's records are reached through ForcePanelWrite, which
  // is true here; without it none of them would be selected. The job number was settled above and
  // must not be drawn again.
  const HRESULT result = NXPanelWriteAllData(PanelInfo, JobID, onlyChanges, &modules, false, toModule, true, sync, moore);
  // The job is ended here because MooreData keeps the second Solvanta protocol from marking its
  // batch as the last. This and the return to the standard connection happen even when the write
  // failed, so the next connection is an ordinary one.
  GetSiteManager().NXEndOfJob(PanelInfo, JobID);
  PanelInfo->SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
  return result;
}

}  // namespace comm
