// The bus modules behind a Solvanta panel: their programming requests (reads, writes,
// deletes, the programmed-module list, the write performance test) and the merging of the
// replies into a module's three images (file, device, temporary). A module request goes out
// only for a module object whose status entry carries the same serial number; replies find
// the module by serial number or, raw ones, by a bus address other than 0. Packets of 16
// bytes come from the EEPROM packet parser. Main thread only.
#include <memory>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/eeprom_packet_parser.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "monitoring/model/module_status.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0007_messages.h"
#include "panel/address_intervals.h"
#include "panel/changed_records/changed_records.h"
#include "panel/items/panel_module.h"
#include "panel/module_info.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;
using panel::TDSMemoryStream;
using panel::TModule_Status;

namespace {

// Packet size handed to the parser for module requests, and the block size assumed for a write
// result when the module's address list gives none.
constexpr int32_t kModulePacketSize = 16;
// Record type under which the block counters of modules are kept; the bus address selects the
// module within it.
constexpr int32_t kModulesRecordType = 0x10015;
constexpr int32_t kModuleProgrammingRecordType = 0xF000002;
// Number of characters kept from the end of a serial number when a progress report is matched to
// its module.
constexpr int32_t kSerialTail = 8;

// Replaces To with a full copy of From. An empty source leaves To empty, and the position goes
// back to the start so that the next reader begins at byte 0.
void ModuleCopyStream(const TDSMemoryStream& From, TDSMemoryStream& To) {
  To.Clear();
  if (From.Size() > 0) To.Write(From.Memory(), From.Size());
  To.SetPosition(0);
}

// The module information's kept device image as a parser image, and back.
void OldImageOut(const foundation::TMemoryStream& From, TDSMemoryStream& To) {
  To.Clear();
  if (From.Size() > 0) To.Write(From.Memory(), From.Size());
  To.SetPosition(0);
}
void OldImageIn(const TDSMemoryStream& From, foundation::TMemoryStream& To) {
  To.Clear();
  if (From.Size() > 0) To.Write(From.Memory(), From.Size());
  To.SetPosition(0);
}

// Makes an image of Size equal bytes. A size of zero or less leaves the stream empty instead of
// being turned into a huge unsigned length by the cast.
void FillWithByte(TDSMemoryStream& MS, int32_t Size, uint8_t Value) {
  MS.Clear();
  if (Size <= 0) return;
  const std::vector<uint8_t> bytes(static_cast<size_t>(Size), Value);
  MS.Write(bytes.data(), Size);
  MS.SetPosition(0);
}

// Options of a version 2 write: it reports on acknowledgement instead of on push, because
// acknowledged writes are applied to the images one by one, and it is marked as not read-only.
void SetWriteFlags(TNXPID0012_ExecuteMessage& Execute) {
  Execute.FlowOptions.Exclude(TNXMessageFlowOption::moNotifyOnPUSH);
  Execute.FlowOptions.Include(TNXMessageFlowOption::moNotifyOnACK);
  Execute.FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
  Execute.ReadOnlyCommand = false;
}

// Whether the two images differ anywhere inside [Start, End).
bool DiffersInside(const TDSMemoryStream& A, const TDSMemoryStream& B, int64_t Start, int64_t End) {
  // A position past the end of an image counts as -1. Where only one image has ended the two
  // therefore differ, as with lengths 16 and 20 at offset 16, while positions past both ends count
  // as equal.
  for (int64_t i = Start; i < End; ++i) {
    const int a = i < A.Size() ? A.Memory()[i] : -1;
    const int b = i < B.Size() ? B.Memory()[i] : -1;
    if (a != b) return true;
  }
  return false;
}

// In these two connection modes the module writes below switch to their synchronising form, with a
// delete ahead of the data, even if the caller did not ask for it.
bool IsRecoveringOrWritingAll(const TPanelInfo* Info) {
  return Info && (Info->SystemConnectionOption == TSystemConnectionOption::co_RecoverProgramming ||
                  Info->SystemConnectionOption == TSystemConnectionOption::co_WriteAllProgramming);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Requests

panel::TPanelModule* TRecordBasedCOMProtocol::ModuleOfRequest(panel::TModuleInfo* ModuleInfo,
                                                              monitoring::TModuleStatus*& Status) {
  // Cleared first, so a caller that gets no module also gets no status. Status is set only after
  // every check has passed, and a module returned here therefore comes with a valid status.
  Status = nullptr;
  TPanelInfo* info = Info();
  if (!ModuleInfo || !info || !fOwner || IsWQ()) return nullptr;
  panel::TPanelModule* module = GetSiteManager().DBGetPanelModule(fOwner->Account(), ModuleInfo);
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleInfo->SerialNo);
  // The serial number is compared again on the entry found: the requests below take their address
  // from this entry, and a mismatch would send them to another module.
  if (!module || !status || status->SerialNo != ModuleInfo->SerialNo) return nullptr;
  Status = status;
  return module;
}

// Keeps a copy of the module's device image in its module information. MergeModuleRead later hands
// this copy to the parser as the old image, so it has to be taken before the read is queued.
// Without a linked module nothing is copied.
void TRecordBasedCOMProtocol::CopyOldImage(monitoring::TModuleStatus* Status) {
  TPanelInfo* info = Info();
  if (!info || !Status) return;
  panel::TModuleInfo* kept = info->ModuleInfoList.GetModule(Status->BusAddress);
  panel::TPanelModule* module = kept ? kept->LinkedModule() : nullptr;
  if (module) OldImageIn(module->EepromManager().EEpromDevice(), kept->OldEeepromDevice);
}

// Chooses the outer message of a module request. Version 1, or a call without Execute, gets a
// plain batch; version 2 gets an execute message whose options depend on the direction. Write
// takes precedence, so NotifyOnPush matters only for reads.
std::unique_ptr<TNXBatchMessage> TRecordBasedCOMProtocol::NewModuleContainer(bool Execute, bool Write,
                                                                             bool NotifyOnPush) const {
  if (!IsV2() || !Execute) return std::make_unique<TNXBatchMessage>();
  auto execute = std::make_unique<TNXPID0012_ExecuteMessage>();
  if (Write) {
    SetWriteFlags(*execute);
  } else if (NotifyOnPush) {
    execute->FlowOptions.Include(TNXMessageFlowOption::moNotifyOnPUSH);
    execute->FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
  }
  // Our network library reports each answer of a running batch (the panel's push and
  // acknowledgement notices) only with this option: version 2 merges module reads and
  // applies acknowledged writes from those reports.
  execute->FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
  return execute;
}

// Last step of the module requests that queue their own job. It refreshes the module information
// from the status entry and then queues the container with transfer information for this module.
HRESULT TRecordBasedCOMProtocol::QueueModule(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus* Status,
                                             TNXCustomMessage& Container, uint32_t& JobID, uint32_t DataType,
                                             bool LastMsg) {
  // The address is refreshed before the transfer information is made from ModuleInfo, which would
  // otherwise be built from the address of an earlier request.
  ModuleInfo->BusAddress = Status->BusAddress;
  if (IsV2()) ModuleInfo->ModuleID = static_cast<uint32_t>(Status->ModuleID);
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, ModuleInfo);
  return SiteWriteMessage(fOwner, &Container, JobID, true, DataType, LastMsg, &transfer, false, false);
}

// Adds the reads of changed modules to the record type list without sending anything. It fails
// also when no read was added, so a caller can tell that there is nothing to do. ForceRead has an
// effect on version 2 only.
HRESULT TRecordBasedCOMProtocol::NXModulePrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                         bool ForceRead) {
  if (IsWQ() || !PanelInfo || !RTL || !GetSiteManager().IsModuleProgrammingUsePID000D()) return E_FAIL;
  return AddChangedModuleReads(PanelInfo->ModuleStatusList, *RTL, kModuleProgrammingRecordType, IsV2() && ForceRead)
             ? 0
             : E_FAIL;
}

// Reads a module's programming, either with one read-all message addressed by serial number or,
// where that way is switched off, with raw packet reads addressed by bus address. The site
// manager's setting decides between them.
HRESULT TRecordBasedCOMProtocol::NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                  bool DoGetNextJobIDNumber, bool LastMsg, bool) {
  // Having nothing to send counts as success on version 1 and as failure on version 2. The write
  // requests below use the same convention.
  const HRESULT nothing = IsV1() ? 0 : E_FAIL;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfRequest(ModuleInfo, status);
  if (!module) return nothing;
  const bool pid000D = GetSiteManager().IsModuleProgrammingUsePID000D();
  // Only the raw read requires the module to be reported as OK; a read-all is sent whatever the
  // status says.
  if (!pid000D && !status->Status().Contains(TModule_Status::msOK)) return nothing;
  // A new number is drawn only once the module has passed its checks, so a request refused above
  // leaves the caller's JobID as it was.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  if (pid000D) {
    std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, false, true);
    container->Tag = dt::kModuleReadAll;
    auto all = std::make_unique<TNXPID000D_ReadAllMessage>();
    all->SerialNo = status->SerialNo;
    Retry(all.get(), Info());
    container->InMsgList.Add(std::move(all));
    if (IsV1()) CopyOldImage(status);
    return QueueModule(ModuleInfo, status, *container, JobID, dt::kModuleReadAll, LastMsg);
  }
  // The raw path uses a plain batch on both versions. The parser fills it with packet reads from
  // the module's address list, and an empty batch is not queued.
  TNXBatchMessage container;
  container.Tag = IsV1() ? static_cast<int32_t>(dt::kModuleReadAll) : 0;
  panel::TEEpromManager& images = module->EepromManager();
  if (TNXEepromParser::ParseAll(Info(), static_cast<uint16_t>(status->BusAddress), &module->AddressList(),
                                images.EEpromFile(), images.EEpromDevice(), container, true, kModulePacketSize) < 0 ||
      container.InMsgList.Count() == 0)
    return nothing;
  if (IsV1()) CopyOldImage(status);
  return QueueModule(ModuleInfo, status, container, JobID, dt::kModuleRawRead, LastMsg);
}

// Reads the module's address list in packets by serial number, for a module whose status says it
// is programmed. Unlike NXModuleReadData it fails on both versions when there is nothing to read.
// The answers are merged by NXProcess_ModuleReadPhysicalMessage.
HRESULT TRecordBasedCOMProtocol::NXModuleReadPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                          bool DoGetNextJobIDNumber) {
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfRequest(ModuleInfo, status);
  if (!module || !status->Programmed) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, false, false);
  container->Tag = dt::kModuleReadPhysical;
  panel::TEEpromManager& images = module->EepromManager();
  if (TNXEepromParser::ParsePhysicalAll(Info(), status->SerialNo, &module->AddressList(), images.EEpromFile(),
                                        images.EEpromDevice(), *container, true, kModulePacketSize, false, false) < 0 ||
      container->InMsgList.Count() == 0)
    return E_FAIL;
  // Done only after the parser has produced packets, so a request that sends nothing does not
  // touch the kept image.
  CopyOldImage(status);
  return QueueModule(ModuleInfo, status, *container, JobID, dt::kModuleReadPhysical, true);
}

// Asks for the whole programming with a single read-all message, whatever the site manager's
// setting and the module's programmed state. The module object itself is not used, but it must
// exist, since the reply is merged into its images.
HRESULT TRecordBasedCOMProtocol::NXModuleReadAllPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                             bool DoGetNextJobIDNumber) {
  monitoring::TModuleStatus* status = nullptr;
  if (!ModuleOfRequest(ModuleInfo, status)) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, false, false);
  container->Tag = dt::kModuleReadAll;
  auto all = std::make_unique<TNXPID000D_ReadAllMessage>();
  all->SerialNo = status->SerialNo;
  Retry(all.get(), Info());
  container->InMsgList.Add(std::move(all));
  CopyOldImage(status);
  return QueueModule(ModuleInfo, status, *container, JobID, dt::kModuleReadAll, true);
}

// Writes the packets on their own, without the begin, end and sync messages that
// AddModuleWriteMessages puts around them. The module has to be reported as OK, a stricter
// condition than the one in NXModuleWriteData.
HRESULT TRecordBasedCOMProtocol::NXModuleWritePhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                           bool OnlyChanges, bool DoGetNextJobIDNumber, bool,
                                                           bool WriteToModule) {
  const HRESULT nothing = IsV1() ? 0 : E_FAIL;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfRequest(ModuleInfo, status);
  if (!module || !status->Status().Contains(TModule_Status::msOK)) return nothing;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, true, false);
  container->Tag = dt::kModuleWrite;
  panel::TEEpromManager& images = module->EepromManager();
  HRESULT result = nothing;
  if (TNXEepromParser::ParsePhysical(Info(), OnlyChanges, status->SerialNo, &module->AddressList(),
                                     images.EEpromFile(), images.EEpromDevice(), *container, kModulePacketSize,
                                     WriteToModule) >= 0 &&
      container->InMsgList.Count() > 0) {
    // Version 2 marks the write as the last message. Version 1 does not, because the block counter
    // reads are queued after it under the same job id.
    result = QueueModule(ModuleInfo, status, *container, JobID, dt::kModuleWrite, IsV2());
    if (IsV1()) {
      foundation::TIntegerList groups;
      TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(kModulesRecordType, status->BusAddress, groups);
      ReadCounterGroupsAfterWrite(Info(), JobID, groups, false);
    }
  }
  // Taken from the images whether or not a write was queued, so the flag shows what still differs
  // between file and device. The early returns above leave it unchanged.
  ModuleInfo->Changed = TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                             images.EEpromDevice(), kModulePacketSize);
  return result;
}

// Appends the version 2 write sequence of one module to Container: an optional delete, begin, the
// data packets, end with block counters and an optional sync, all with the same serial number. It
// queues nothing; NXModuleWriteData and AppendModuleWrite decide what happens to the container.
HRESULT TRecordBasedCOMProtocol::AddModuleWriteMessages(panel::TModuleInfo*, monitoring::TModuleStatus* Status,
                                                        panel::TPanelModule* Module, TNXBatchMessage& Container,
                                                        bool OnlyChanges, bool WriteToModule, bool SyncModule,
                                                        bool Delete) {
  // Built aside first: a module with nothing to write leaves the container as it was.
  TNXBatchMessage packets;
  panel::TEEpromManager& images = Module->EepromManager();
  if (TNXEepromParser::ParsePhysical(Info(), OnlyChanges, Status->SerialNo, &Module->AddressList(),
                                     images.EEpromFile(), images.EEpromDevice(), packets, kModulePacketSize,
                                     WriteToModule) < 0 ||
      packets.InMsgList.Count() == 0)
    return E_FAIL;
  // The delete has to stand before the begin message; placed after the packets it would remove the
  // data just written.
  if (Delete) {
    auto del = std::make_unique<TNXPID000D_DeleteWithBlockCounterMessage>();
    del->SerialNo = Status->SerialNo;
    Retry(del.get(), Info());
    Container.InMsgList.Add(std::move(del));
  }
  // Begin and end enclose the packets as one write. The end message is also the one whose answer
  // carries the new block counters, which ProcessModuleEndWithBlockCounter stores.
  auto begin = std::make_unique<TNXPID000D_BeginMessage>();
  begin->SerialNo = Status->SerialNo;
  begin->Timeout = 60;
  begin->Priority = 2;
  Container.InMsgList.Add(std::move(begin));
  while (packets.InMsgList.Count() > 0) Container.InMsgList.Add(packets.InMsgList.Extract(packets.InMsgList.First()));
  // By now the loop has taken the packets from the front of the side batch one at a time, so they
  // stand in the container in the parser's order and the container owns them.
  auto end = std::make_unique<TNXPID000D_EndWithBlockCounterMessage>();
  end->SerialNo = Status->SerialNo;
  end->RetryTimeout = 10000;
  Container.InMsgList.Add(std::move(end));
  if (SyncModule) {
    auto sync = std::make_unique<TNXPID000D_SyncModuleMessage>();
    sync->SerialNo = Status->SerialNo;
    sync->RetryTimeout = 10000;
    Container.InMsgList.Add(std::move(sync));
  }
  return 0;
}

// Writes a module's programming in one of four ways, by protocol version and by the site manager's
// setting. Version 1 sends the delete, the data and the counter reads as separate queue entries
// under one job id; version 2 packs the sequence into one execute message.
HRESULT TRecordBasedCOMProtocol::NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                                   bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule,
                                                   bool SyncModule, bool UpdateCounters, bool) {
  const HRESULT nothing = IsV1() ? 0 : E_FAIL;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfRequest(ModuleInfo, status);
  // A module that is not assigned gets no write; other states, including one that is not OK, are
  // let through.
  if (!module || status->Status().Contains(TModule_Status::msNotAssigned)) return nothing;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  TPanelInfo* info = Info();
  const bool pid000D = GetSiteManager().IsModuleProgrammingUsePID000D();
  const bool all = IsRecoveringOrWritingAll(info);
  panel::TEEpromManager& images = module->EepromManager();
  HRESULT result = nothing;
  if (IsV1()) {
    // The synchronising tag is used for a recovery or write-all as well as for a caller's
    // SyncModule.
    const uint32_t tag = all || SyncModule ? dt::kModuleWriteSync : dt::kModuleWrite;
    TNXBatchMessage container;
    container.Tag = static_cast<int32_t>(tag);
    if (pid000D) {
      if (TNXEepromParser::ParsePhysical(info, OnlyChanges, status->SerialNo, &module->AddressList(),
                                         images.EEpromFile(), images.EEpromDevice(), container, kModulePacketSize,
                                         WriteToModule) >= 0 &&
          container.InMsgList.Count() > 0) {
        // The delete is queued on its own ahead of the data, under the same job id, and only after
        // the parser has found something to write. A module without packets therefore keeps its
        // programming.
        if (all || SyncModule) {
          TNXPID000D_DeleteMessage del;
          del.SerialNo = ModuleInfo->SerialNo;
          Retry(&del, info);
          SiteWriteMessage(fOwner, &del, JobID, true, dt::kWrite, false, nullptr, false, false);
        }
        result = QueueModule(ModuleInfo, status, container, JobID, tag, false);
        // The counter reads come after the data in the same job, so they receive the caller's
        // LastMsg while the data itself was queued as not last.
        if (UpdateCounters) {
          foundation::TIntegerList groups;
          TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(kModulesRecordType, status->BusAddress,
                                                                           groups);
          ReadCounterGroupsAfterWrite(info, JobID, groups, LastMsg);
        }
      }
    } else if (TNXEepromParser::Parse(info, OnlyChanges, static_cast<uint16_t>(status->BusAddress),
                                      &module->AddressList(), images.EEpromFile(), images.EEpromDevice(), container,
                                      kModulePacketSize) >= 0 &&
               container.InMsgList.Count() > 0) {
      result = QueueModule(ModuleInfo, status, container, JobID, dt::kModuleRawWrite, LastMsg);
    }
  } else {
    std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, true, false);
    uint32_t tag = dt::kModuleWrite;
    bool parsed;
    if (pid000D) {
      // A recovery or write-all forces the sync message and changes the tag. A caller's own
      // SyncModule adds the same delete and sync messages but keeps the plain write tag.
      if (all) {
        tag = dt::kModuleWriteSync;
        SyncModule = true;
      }
      parsed = AddModuleWriteMessages(ModuleInfo, status, module, *container, OnlyChanges, WriteToModule, SyncModule,
                                      all || SyncModule) >= 0;
    } else {
      tag = dt::kModuleRawWrite;
      parsed = TNXEepromParser::Parse(info, OnlyChanges, static_cast<uint16_t>(status->BusAddress),
                                      &module->AddressList(), images.EEpromFile(), images.EEpromDevice(), *container,
                                      kModulePacketSize) >= 0 &&
               container->InMsgList.Count() > 0;
    }
    // The tag is known only after the way of writing has been chosen, so the container gets it
    // here, matching the data type it is queued with.
    container->Tag = static_cast<int32_t>(tag);
    if (parsed) result = QueueModule(ModuleInfo, status, *container, JobID, tag, LastMsg);
  }
  ModuleInfo->Changed = TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                             images.EEpromDevice(), kModulePacketSize);
  return result;
}

// Adds a module's write to an execute message the caller is building and will send itself, so no
// job id is drawn and nothing is queued. Version 2 only.
HRESULT TRecordBasedCOMProtocol::AppendModuleWrite(panel::TModuleInfo* ModuleInfo, TNXPID0012_ExecuteMessage* Execute,
                                                   bool OnlyChanges, bool WriteToModule, bool SyncModule) {
  if (!IsV2() || !Execute) return E_FAIL;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfRequest(ModuleInfo, status);
  if (!module || status->Status().Contains(TModule_Status::msNotAssigned)) return E_FAIL;
  // The raw way returns the parser's own result and leaves the bus address and module id in
  // ModuleInfo untouched.
  if (!GetSiteManager().IsModuleProgrammingUsePID000D()) {
    panel::TEEpromManager& images = module->EepromManager();
    return TNXEepromParser::Parse(Info(), OnlyChanges, static_cast<uint16_t>(status->BusAddress),
                                  &module->AddressList(), images.EEpromFile(), images.EEpromDevice(), *Execute,
                                  kModulePacketSize);
  }
  // A module without programming is treated like one in a write-all: the flag is passed on twice,
  // once for the closing sync and once for the delete ahead of the data.
  if (IsRecoveringOrWritingAll(Info()) || !status->Programmed) SyncModule = true;
  const HRESULT result =
      AddModuleWriteMessages(ModuleInfo, status, module, *Execute, OnlyChanges, WriteToModule, SyncModule, SyncModule);
  // QueueModule normally refreshes these fields. It is not called here, so they are set by hand,
  // and only when messages were really added.
  if (result >= 0) {
    ModuleInfo->BusAddress = status->BusAddress;
    ModuleInfo->ModuleID = static_cast<uint32_t>(status->ModuleID);
  }
  return result;
}

// Deletes the programming stored for a module. It needs only a status entry with the serial
// number, not a module object, so it does not go through ModuleOfRequest.
HRESULT TRecordBasedCOMProtocol::NXModuleDeleteProgramming(panel::TModuleInfo* ModuleInfo) {
  TPanelInfo* info = Info();
  if (IsWQ() || !ModuleInfo || !info) return E_FAIL;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleInfo->SerialNo);
  if (!status) return E_FAIL;
  std::unique_ptr<TNXPID000D_DeleteMessage> del;
  // Version 2 uses the delete that also deals in block counters. It derives from the plain one, so
  // the rest of the method handles both through the same pointer.
  if (IsV1())
    del = std::make_unique<TNXPID000D_DeleteMessage>();
  else
    del = std::make_unique<TNXPID000D_DeleteWithBlockCounterMessage>();
  Retry(del.get(), info);
  del->SerialNo = status->SerialNo;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, del.get(), job, false, dt::kRead, true, nullptr, false, false);
}

// Asks for the list of programmed modules; the request carries the panel's own serial number, not
// that of a module.
HRESULT TRecordBasedCOMProtocol::NXModuleProgrammingGetList(TPanelInfo* PanelInfo) {
  if (IsWQ() || !PanelInfo) return E_FAIL;
  TNXPID000D_GetListMessage list;
  Retry(&list, PanelInfo);
  list.SerialNo = PanelInfo->SerialNo;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, &list, job, true, dt::kModuleList, true, nullptr, true, false);
}

// Sends write packets for a made-up image to measure a module's write speed. It takes serial
// number, bus address, size and block size from the caller and checks no module object or status
// entry, so the caller must pick the right module.
HRESULT TRecordBasedCOMProtocol::NXModuleWritePhysicalDataPerformanceTest(int32_t BusAddress,
                                                                          const std::string& SerialNo,
                                                                          int32_t EepromSize, int32_t MaxBlockSize,
                                                                          uint32_t& JobID, bool DoGetNextJobIDNumber,
                                                                          bool LastMsg, bool WriteToModule) {
  const HRESULT nothing = IsV1() ? 0 : E_FAIL;
  if (IsWQ()) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  TDSMemoryStream file, device;
  // File and device get the same pattern and therefore do not differ anywhere. The packets come
  // from the parser's call for a whole image, not from the one that can limit itself to changes. A
  // size of zero or less gives two empty images.
  FillWithByte(file, EepromSize, 0xAA);
  FillWithByte(device, EepromSize, 0xAA);
  panel::TAddressIntervalList none;
  std::unique_ptr<TNXBatchMessage> container = NewModuleContainer(true, false, false);
  container->Tag = dt::kModuleWrite;
  if (TNXEepromParser::ParsePhysicalAll(Info(), SerialNo, &none, file, device, *container, false, MaxBlockSize,
                                        WriteToModule, true) < 0 ||
      container->InMsgList.Count() == 0)
    return nothing;
  // Exists only to describe the transfer. It is not entered in the panel's module list, so the
  // test leaves the stored module information alone.
  panel::TModuleInfo temporary;
  temporary.SerialNo = SerialNo;
  temporary.BusAddress = BusAddress;
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, &temporary);
  return SiteWriteMessage(fOwner, container.get(), JobID, true, dt::kModuleWrite, LastMsg, &transfer, false, false);
}

// ---------------------------------------------------------------------------------------
// Replies

panel::TPanelModule* TRecordBasedCOMProtocol::ModuleOfReply(const std::string& SerialNo, int32_t BusAddress,
                                                            panel::TModuleInfo*& ModuleInfo,
                                                            monitoring::TModuleStatus*& Status) {
  // Finds the module a reply belongs to. A serial number, when given, decides alone: if it is
  // unknown the bus address is not tried. Address 0 stands for no address.
  ModuleInfo = nullptr;
  Status = nullptr;
  TPanelInfo* info = Info();
  if (!info) return nullptr;
  if (!SerialNo.empty())
    Status = info->ModuleStatusList.GetModule(SerialNo);
  else if (BusAddress != 0)
    Status = info->ModuleStatusList.GetModule(BusAddress);
  if (!Status) return nullptr;
  ModuleInfo = info->ModuleInfoList.GetModuleInfo(Status->SerialNo);
  // Status and ModuleInfo can be set although no module is linked, so callers have to test the
  // returned module and not the two output values.
  return ModuleInfo ? ModuleInfo->LinkedModule() : nullptr;
}

// Common end of a merge into the module's images. The module is filled before it is saved, so the
// database gets the refreshed object, and the reload of the images is raised last. Module must not
// be null; Read adds the read-finished event.
void TRecordBasedCOMProtocol::FinishModule(panel::TModuleInfo* ModuleInfo, panel::TPanelModule* Module,
                                           monitoring::TModuleStatus* Status, bool Read, bool ClearChanged) {
  IEngineSiteManager& sm = GetSiteManager();
  Module->FillModule();
  sm.DBSaveModule(fOwner ? fOwner->Account() : nullptr, ModuleInfo, Module);
  if (Read) sm.RaiseModuleReadFinished(ModuleInfo, Module);
  panel::TEEpromManager& images = Module->EepromManager();
  sm.RaiseReloadEeproms(Module->ModuleGUID(), images.EEpromFile(), images.EEpromDevice());
  // The raw paths pass ClearChanged as false and leave the mark in place; the paths by serial
  // number clear it.
  if (ClearChanged && Status) Status->ProgrammingChanged = false;
}

// Brings the module's block counters up to date in the panel's record lists, with the parser that
// fits the protocol version. Without a panel or its stream manager it does nothing.
void TRecordBasedCOMProtocol::UpdateModuleBlockCounters(int32_t BusAddress) {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return;
  if (IsV2())
    TNXSolvantaRecordTypeParserV2().UpdateBlockCounters(&dsm->RTGList(), kModulesRecordType, BusAddress);
  else
    TNXSolvantaRecordTypeParser().UpdateBlockCounters(&dsm->RTGList(), kModulesRecordType, BusAddress);
}

namespace {

// The read merge of one reply: the parser's call, then the file image follows a device image
// that moved. The module information keeps the device image as it now stands.
template <typename Merge>
HRESULT MergeModuleRead(panel::TModuleInfo* Info, panel::TPanelModule* Module, Merge&& Call) {
  // The parser works directly on the file and device images, but on a separate copy of the old
  // image, which is written back only on success.
  panel::TEEpromManager& images = Module->EepromManager();
  TDSMemoryStream old;
  OldImageOut(Info->OldEeepromDevice, old);
  bool different = false;
  const HRESULT result = Call(images.EEpromFile(), images.EEpromDevice(), old, different);
  // A failed merge leaves the kept old image as it was and does not copy the device image over the
  // file image.
  if (result < 0) return result;
  OldImageIn(old, Info->OldEeepromDevice);
  // Once the device image has moved, the file image takes over all of it, so the two are equal
  // after the merge.
  if (different) ModuleCopyStream(images.EEpromDevice(), images.EEpromFile());
  return result;
}

}  // namespace

// Merges the answers of a raw read. The first message supplies the bus address for the whole
// batch, so a batch must hold reads of one module only.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleRawReadMessage(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || BatchMsg->OutMsgList.Count() == 0) return E_FAIL;
  auto* first = dynamic_cast<TNXPID0009_ReadMessage*>(BatchMsg->OutMsgList.GetItems(0));
  if (!first || first->BusAdd == 0) return E_FAIL;
  panel::TModuleInfo* info = nullptr;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfReply({}, first->BusAdd, info, status);
  if (!module) return E_FAIL;
  const HRESULT result = MergeModuleRead(info, module, [&](TDSMemoryStream& F, TDSMemoryStream& D, TDSMemoryStream& O,
                                                           bool& Different) {
    return TNXEepromParser::UpdateFromReadOperation("raw read", F, D, O, *BatchMsg, Different);
  });
  // A raw read updates no block counters and keeps the programming-changed mark, unlike
  // MergePhysicalRead.
  if (result >= 0) FinishModule(info, module, status, true, false);
  return result;
}

std::optional<HRESULT> TRecordBasedCOMProtocol::MergePhysicalRead(
    const std::string& SerialNo,
    const std::function<HRESULT(TDSMemoryStream& File, TDSMemoryStream& Device, TDSMemoryStream& Old,
                                bool& Different)>& Parse) {
  // Shared by the two reads by serial number, which differ only in the parser call they pass in.
  // An empty result means that no module was found; a negative one means that the parser refused
  // the data. The read-all handler treats the two cases differently.
  panel::TModuleInfo* info = nullptr;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfReply(SerialNo, 0, info, status);
  if (!module) return std::nullopt;
  const HRESULT result = MergeModuleRead(info, module, Parse);
  if (result < 0) return result;
  // The counters follow only after a successful merge; updating them for data that was not taken
  // over would make the module look current.
  UpdateModuleBlockCounters(status->BusAddress);
  FinishModule(info, module, status, true, true);
  return result;
}

// Merges a batch of packet reads. The serial number of the first answer selects the module, and an
// unknown module is reported as a plain failure.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleReadPhysicalMessage(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || BatchMsg->OutMsgList.Count() == 0) return E_FAIL;
  auto* first = dynamic_cast<TNXPID000D_ReadPhysicalMessage*>(BatchMsg->OutMsgList.GetItems(0));
  if (!first) return E_FAIL;
  return MergePhysicalRead(first->SerialNo, [&](TDSMemoryStream& F, TDSMemoryStream& D, TDSMemoryStream& O,
                                                bool& Different) {
           return TNXEepromParser::UpdateFromReadPhysicalOperation("read physical", F, D, O, *BatchMsg, Different);
         })
      .value_or(E_FAIL);
}

HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleReadAllPhysicalMessage(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || BatchMsg->OutMsgList.Count() == 0) return E_FAIL;
  auto* first = dynamic_cast<TNXPID000D_ReadAllMessage*>(BatchMsg->OutMsgList.GetItems(0));
  if (!first) return E_FAIL;
  // With no module found the method stops here. Once a module was found the panel's counters are
  // compared even if the merge itself failed.
  const std::optional<HRESULT> result = MergePhysicalRead(
      first->SerialNo, [&](TDSMemoryStream& F, TDSMemoryStream& D, TDSMemoryStream& O, bool& Different) {
        return TNXEepromParser::UpdateFromReadAllPhysicalOperation("read all", F, D, O, *BatchMsg, Different);
      });
  if (!result) return E_FAIL;
  NXIsPanelBlockCountersAreDifferent(Info());
  return *result;
}

HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleReadAllPhysicalMessageOnProgression(
    TNXBatchProcessProgress* ProgressMsg) {
  // Version 1 merges its module reads when the whole job completes.
  if (!IsV2() || !ProgressMsg || ProgressMsg->Items.Count() == 0) return E_FAIL;
  // The library reports a running read-all by its answered read-all message, a physical
  // read batch by each answered read.
  auto* first = dynamic_cast<TNXPID000D_Message*>(ProgressMsg->Items.GetItems(0));
  // Progress reports of other module messages, such as writes, are refused here, since they carry
  // no read data to merge.
  if (!first || !(first->Is<TNXPID000D_ReadPhysicalMessage>() || first->Is<TNXPID000D_ReadAllMessage>()))
    return E_FAIL;
  const std::string& serial = first->SerialNo;
  // Only the end of a longer serial number is used for the lookup: "AB12345678" becomes
  // "12345678", while a number of eight characters or fewer is taken whole.
  const std::string tail = serial.size() > kSerialTail ? serial.substr(serial.size() - kSerialTail) : serial;
  panel::TModuleInfo* info = nullptr;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfReply(tail, 0, info, status);
  if (!module) return E_FAIL;
  const HRESULT result = MergeModuleRead(info, module, [&](TDSMemoryStream& F, TDSMemoryStream& D, TDSMemoryStream& O,
                                                           bool& Different) {
    return TNXEepromParser::UpdateFromReadAllPhysicalOperation("read all", F, D, O, *ProgressMsg, Different);
  });
  // The module is finished only with the report that reaches the last item. Item numbers start at
  // 1: a report from item 4 with 2 items ends at 4 + 2 - 1 = 5 and completes a job of 5. Earlier
  // reports merge their data without saving the module or raising events.
  if (result >= 0 &&
      ProgressMsg->ItemNumber + static_cast<uint32_t>(ProgressMsg->Items.Count()) - 1 == ProgressMsg->ItemCount) {
    UpdateModuleBlockCounters(status->BusAddress);
    FinishModule(info, module, status, true, true);
  }
  // Runs for each report that found its module, also for a partial one or one whose merge failed.
  NXIsPanelBlockCountersAreDifferent(Info());
  return result;
}

// Applies the answers of a raw write to the file and device images, with the module found by the
// bus address of the first message. The module is then saved without a read-finished event, and
// its changed mark stays.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleRawWriteMessage(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || BatchMsg->OutMsgList.Count() == 0) return E_FAIL;
  auto* first = dynamic_cast<TNXPID0009_WriteMessage*>(BatchMsg->OutMsgList.GetItems(0));
  if (!first || first->BusAdd == 0) return E_FAIL;
  panel::TModuleInfo* info = nullptr;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfReply({}, first->BusAdd, info, status);
  if (!module) return E_FAIL;
  panel::TEEpromManager& images = module->EepromManager();
  const HRESULT result =
      TNXEepromParser::UpdateFromWriteOperation("raw write", images.EEpromFile(), images.EEpromDevice(), *BatchMsg);
  if (result >= 0) FinishModule(info, module, status, false, false);
  return result;
}

// Only translates the answer into a result; no image or status entry is changed by a delete. A
// missing message counts as a failure.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleProgrammingDeleteMessage(uint32_t, TNXPID000D_DeleteMessage* NXMSg) {
  return NXMSg && NXMSg->ResultCode >= 0 ? 0 : E_FAIL;
}

// Applies a single write as soon as the panel acknowledges it, while the batch is still running.
// The temporary image takes part here, and ProcessModuleWriteResult uses it to settle the block
// when the final result is known.
HRESULT TRecordBasedCOMProtocol::ApplyAcknowledgedModuleWrite(TNXPID000D_WritePhysicalMessage* Msg,
                                                              panel::TPanelModule* Module) {
  if (!IsV2() || !Msg || Msg->ResultCode < 0 || !Module) return E_FAIL;
  panel::TEEpromManager& images = Module->EepromManager();
  return TNXEepromParser::UpdateFromWritePhysicalOperationAcknowledged("acknowledged write", images.EEpromFile(),
                                                                     images.EEpromDevice(), images.EEpromTempFile(),
                                                                     Msg);
}

// Stores the two block counter levels the panel returns at the end of a version 2 write, then
// marks the module as programmed. A failed end message, or a module without a status entry,
// changes nothing.
void TRecordBasedCOMProtocol::ProcessModuleEndWithBlockCounter(uint32_t JobID, TNXCustomMessage* Msg) {
  auto* end = dynamic_cast<TNXPID000D_EndWithBlockCounterMessage*>(Msg);
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  TPanelInfo* info = Info();
  if (!end || end->ResultCode < 0 || !dsm || !info) return;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(end->SerialNo);
  if (!status) return;
  panel::TDataStreamList* counters = dsm->GetRecordDSL(23, 0);
  if (!counters) return;
  // The module is marked below only if the counters were taken over; otherwise its status would
  // claim programming that the stored counters do not reflect.
  if (!TNXSolvantaRecordTypeParserV2().UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(
          fOwner, JobID, counters, kModulesRecordType, status->BusAddress, end->BlockCounterLevel1,
          end->BlockCounterLevel2))
    return;
  // The flags go to the entry found by bus address, the same key under which the counters were
  // just stored.
  if (monitoring::TModuleStatus* atAddress = info->ModuleStatusList.GetModule(status->BusAddress)) {
    atAddress->Programmed = true;
    atAddress->ProgrammingChanged = true;
  }
}

// Settles one block of a version 2 write after its final result. The acknowledgement step has
// already worked on the images, so a failure has to settle the device image, and a success the
// temporary one. Msg, Module and ModuleInfo must not be null.
void TRecordBasedCOMProtocol::ProcessModuleWriteResult(TNXPID000D_WritePhysicalMessage* Msg,
                                                       panel::TModuleInfo* ModuleInfo, panel::TPanelModule* Module,
                                                       monitoring::TModuleStatus* Status) {
  panel::TEEpromManager& images = Module->EepromManager();
  // The block the message wrote: BlockSize bytes from its address. An interval's end is
  // inclusive, so it ends one byte before the next block; one byte further would reach into
  // that block (the restore works in whole blocks) and undo what it wrote.
  panel::TAddressIntervalList block;
  const auto start = static_cast<int32_t>(Msg->Address);
  // With a block size of 16 and address 32, end becomes 48 and the interval added below runs from
  // 32 to 47.
  const int32_t size = Module->AddressList().BlockSize > 0 ? Module->AddressList().BlockSize : kModulePacketSize;
  const int32_t end = start + size;
  block.AddAddressInterval(start, end - 1, false);
  block.BlockSize = size;
  if (Msg->ResultCode < 0) {
    // The device image is touched only if file and temporary image differ inside this block; where
    // they agree there is no change of this block to take back.
    if (DiffersInside(images.EEpromFile(), images.EEpromTempFile(), start, end))
      TNXEepromParser::RestoreEEPromData(&block, images.EEpromTempFile(), images.EEpromDevice());
    FinishModule(ModuleInfo, Module, Status, false, true);
  } else {
    // Same block as in the failure case, but with the two images passed in the opposite order.
    // Neither saving nor events follow here for a written block.
    TNXEepromParser::RestoreEEPromData(&block, images.EEpromDevice(), images.EEpromTempFile());
  }
}

// Handles the answers of a module write. Version 1 lets the parser apply the whole batch at once;
// version 2 goes through the messages one by one, because each block, the delete and the end
// message have their own result.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleWritePhysicalMessage(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || IsWQ()) return E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  if (IsV1()) {
    // Counter reads and deletes are handled first and need no module, so they count even if the
    // batch turns out to hold no write. Messages with a negative result are skipped.
    for (int i = 0; i < out.Count(); ++i) {
      TNXCustomMessage* m = out.GetItems(i);
      if (!m || m->ResultCode < 0) continue;
      if (m->Is<TNXPID0007_ReadMessage>())
        NXProcess_RecordReadMessage(JobID, m);
      else if (auto* del = dynamic_cast<TNXPID000D_DeleteMessage*>(m))
        NXProcess_ModuleProgrammingDeleteMessage(JobID, del);
    }
    // On version 1 the write must be the first message, as the write requests put only packets
    // into their batch.
    auto* first = out.Count() > 0 ? dynamic_cast<TNXPID000D_WritePhysicalMessage*>(out.GetItems(0)) : nullptr;
    if (!first) return E_FAIL;
    panel::TModuleInfo* info = nullptr;
    monitoring::TModuleStatus* status = nullptr;
    panel::TPanelModule* module = ModuleOfReply(first->SerialNo, 0, info, status);
    if (!module) return E_FAIL;
    panel::TEEpromManager& images = module->EepromManager();
    const HRESULT result = TNXEepromParser::UpdateFromWritePhysicalOperation("write physical", images.EEpromFile(),
                                                                             images.EEpromDevice(), *BatchMsg);
    if (result >= 0) FinishModule(info, module, status, false, true);
    return result;
  }
  TNXPID000D_WritePhysicalMessage* first = nullptr;
  // A version 2 batch can open with a delete and a begin message, so the first write is searched
  // for. Its serial number selects the module for all writes of the batch.
  for (int i = 0; i < out.Count() && !first; ++i) first = dynamic_cast<TNXPID000D_WritePhysicalMessage*>(out.GetItems(i));
  if (!first) return E_FAIL;
  panel::TModuleInfo* info = nullptr;
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleOfReply(first->SerialNo, 0, info, status);
  if (!module) return E_FAIL;
  // Messages are handled in list order, and failed ones are not filtered out as on version 1,
  // since ProcessModuleWriteResult has to see a failed write to settle its block.
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* m = out.GetItems(i);
    if (!m) continue;
    if (m->Is<TNXPID0007_ReadMessage>()) {
      NXProcess_RecordReadMessage(JobID, m);
    } else if (auto* del = dynamic_cast<TNXPID000D_DeleteWithBlockCounterMessage*>(m)) {
      NXProcess_ModuleProgrammingDeleteMessage(JobID, del);
    } else if (m->Is<TNXPID000D_EndWithBlockCounterMessage>()) {
      ProcessModuleEndWithBlockCounter(JobID, m);
    } else if (auto* write = dynamic_cast<TNXPID000D_WritePhysicalMessage*>(m)) {
      ProcessModuleWriteResult(write, info, module, status);
    }
  }
  // Success means that the batch was processed; the failure of a single block shows in the images
  // and not in this result.
  return 0;
}

}  // namespace comm
