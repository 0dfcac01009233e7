// The programming of the Ventrima panels' bus modules, read and written through the panel
// as PID0004 module programming messages, and the zone-transmitter areas that a panel read
// or a zone-group write appends. The 37-byte class programs no modules (the base answers).
#include <algorithm>
#include <cctype>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/eeprom_packet_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/pid0004_messages.h"
#include "panel/address_intervals.h"
#include "panel/items/panel_module.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

constexpr int32_t kModuleRecordType = 251658242;

// A zone transmitter keeps its areas at 82-145 (serial 11...) or 75-138 (serial 3B...).
bool ZoneTxArea(const std::string& SerialNo, int32_t& First, int32_t& Last) {
  // A serial shorter than two characters has no head to compare, and reading SerialNo[1] needs
  // this test first. On a false return First and Last keep whatever the caller put there.
  if (SerialNo.size() < 2) return false;
  // Both characters are upper-cased, so "3b12" is matched as "3B". The cast to unsigned char is
  // needed because toupper is undefined for negative char values.
  const std::string head = {static_cast<char>(std::toupper(static_cast<unsigned char>(SerialNo[0]))),
                            static_cast<char>(std::toupper(static_cast<unsigned char>(SerialNo[1])))};
  if (head == "11") {
    First = 82;
    Last = 145;
    return true;
  }
  if (head == "3B") {
    First = 75;
    Last = 138;
    return true;
  }
  return false;
}

// Copies the module's device image into its info before a read is queued.
// NXProcess_ModuleRawReadMessage later compares the new device image with this copy, and an empty
// copy there means that the module counts as changed.
void KeepOldDevice(panel::TModuleInfo& Info, const panel::TPanelModule& Module) {
  const panel::TDSMemoryStream& device = Module.EepromManager().EEpromDevice();
  // Cleared first so that a shorter image does not leave the tail of an earlier, longer one
  // behind.
  Info.OldEeepromDevice.Clear();
  if (device.Size() > 0) Info.OldEeepromDevice.Write(device.Memory(), device.Size());
  Info.OldEeepromDevice.SetPosition(0);
}

bool StatusOK(const monitoring::TModuleStatus& Status) {
  return Status.Status().Contains(panel::TModule_Status::msOK);
}

// The module's EEPROM reads (Read: 32-byte blocks) or writes (16-byte blocks) into Batch;
// false when the parser fails or there is nothing to transfer.
bool AddModuleTransfer(TPanelInfo* Info, const monitoring::TModuleStatus& Status, panel::TPanelModule& Module,
                       uint32_t ProductID, bool Read, bool OnlyChanges, TNXBatchMessage& Batch) {
  // Read is inverted for GetModuleAddressShift because its flag means writing. A parse that
  // succeeds but leaves Batch empty also gives false, so the callers return E_FAIL instead of
  // queuing an empty batch.
  panel::TEEpromManager& images = Module.EepromManager();
  return TNXEepromParser::ParseAllPID0004(Info, static_cast<uint16_t>(Status.BusAddress), &Module.AddressList(),
                                          images.EEpromFile(), images.EEpromDevice(), Batch, Read, OnlyChanges,
                                          Read ? 32 : 16, TQuillorCOMProtocol::GetModuleAddressShift(ProductID, !Read)) >=
             0 &&
         Batch.InMsgList.Count() > 0;
}

}  // namespace

// Finds the module object and its bus status together, by the serial number in ModuleInfo. Status
// stays null until all the tests have passed, so a caller that has tested the returned module may
// use Status without a test of its own.
panel::TPanelModule* TQuillorCOMProtocol::ModuleForTransfer(panel::TModuleInfo* ModuleInfo,
                                                            monitoring::TModuleStatus*& Status) const {
  Status = nullptr;
  TPanelInfo* info = Info();
  if (!IsVariable() || !ModuleInfo || !info) return nullptr;
  panel::TPanelModule* module = GetSiteManager().DBGetPanelModule(fOwner ? fOwner->Account() : nullptr, ModuleInfo);
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleInfo->SerialNo);
  if (!module || !status || !StatusOK(*status) || status->SerialNo != ModuleInfo->SerialNo) return nullptr;
  Status = status;
  return module;
}

HRESULT TQuillorCOMProtocol::NXModulePrepareReadData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL,
                                                     bool ForceRead) {
  if (!IsVariable() || !PanelInfo || !RTL) return E_FAIL;
  return AddChangedModuleReads(PanelInfo->ModuleStatusList, *RTL, kModuleRecordType, ForceRead) ? 0 : E_FAIL;
}

// Queues a read of the module's whole address list (OnlyChanges is false). The reply is taken by
// NXProcess_ModuleRawReadMessage, which relies on the old device image kept here.
HRESULT TQuillorCOMProtocol::NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                              bool DoGetNextJobIDNumber, bool LastMsg, bool) {
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleForTransfer(ModuleInfo, status);
  if (!module) return E_FAIL;
  // JobID goes in and out: a caller that passes a nonzero ID without asking for a new one adds
  // this module to the job it already has.
  if (DoGetNextJobIDNumber || JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  if (!AddModuleTransfer(Info(), *status, *module, ModuleInfo->ProductID, true, false, batch)) return E_FAIL;
  // Camera modules' server parameters travel over the module's own interface, which this
  // protocol does not drive: only the EEPROM is transferred here.
  ModuleInfo->BusAddress = status->BusAddress;
  // The copy has to be made before the message is queued, since the reply overwrites the device
  // image and the earlier state would be gone.
  KeepOldDevice(*ModuleInfo, *module);
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, ModuleInfo);
  return SiteWriteMessage(fOwner, &batch, JobID, true, qdt::kModuleRead, LastMsg, &transfer, false, false);
}

// Goes the same way as the read but keeps no old device image, because the write completion works
// from the file image, the device image and the replies alone.
HRESULT TQuillorCOMProtocol::NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                               bool DoGetNextJobIDNumber, bool LastMsg, bool, bool, bool, bool) {
  monitoring::TModuleStatus* status = nullptr;
  panel::TPanelModule* module = ModuleForTransfer(ModuleInfo, status);
  if (!module) return E_FAIL;
  if (DoGetNextJobIDNumber || JobID == 0) JobID = NewJobID();
  TNXBatchMessage batch;
  if (!AddModuleTransfer(Info(), *status, *module, ModuleInfo->ProductID, false, OnlyChanges, batch)) return E_FAIL;
  // The bus address from the current status is put into the module info, where ModuleOfReply can
  // fall back on it when the serial number finds no module.
  ModuleInfo->BusAddress = status->BusAddress;
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, ModuleInfo);
  return SiteWriteMessage(fOwner, &batch, JobID, true, qdt::kModuleWrite, LastMsg, &transfer, false, false);
}

// Walks the module statuses once for both directions. A write is queued inside the walk; reads are
// collected and queued after it, one message per module. The job is left open, so the caller has
// to end it.
HRESULT TQuillorCOMProtocol::ZoneTxModules(TPanelInfo* PanelInfo, uint32_t JobID, bool Write) {
  if (!IsVariable() || !PanelInfo) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  // Stays E_FAIL when no module yields a message. Otherwise each queued batch replaces it, so the
  // caller gets the result of the last one.
  HRESULT result = E_FAIL;
  progress::TComTransferInfoList writeTransfer;  // one list for the whole write
  // The batches are owned here until they are queued; the module info pointers belong to the
  // panel's list and are not freed.
  std::vector<std::pair<std::unique_ptr<TNXBatchMessage>, panel::TModuleInfo*>> reads;
  monitoring::TModuleStatusList& statuses = PanelInfo->ModuleStatusList;
  for (int i = 0; i < statuses.Count(); ++i) {
    monitoring::TModuleStatus* status = statuses.Items(i);
    if (!status || !StatusOK(*status)) continue;
    panel::TModuleInfo* mi = PanelInfo->ModuleInfoList.GetModuleInfo(status->SerialNo);
    panel::TPanelModule* module = mi ? sm.DBGetPanelModule(account, mi) : nullptr;
    int32_t first = 0, last = 0;
    // Modules that are unknown or whose serial has neither transmitter head are passed over
    // without ending the walk.
    if (!module || !ZoneTxArea(status->SerialNo, first, last)) continue;
    panel::TAddressIntervalList area;
    area.AddAddressInterval(first, last, true);
    auto batch = std::make_unique<TNXBatchMessage>();
    panel::TEEpromManager& images = module->EepromManager();
    // Write is passed as OnlyChanges too, so a read asks for the whole area. The parser's result
    // is not looked at: whether the batch holds messages decides what follows.
    TNXEepromParser::ParseAllPID0004(PanelInfo, static_cast<uint16_t>(status->BusAddress), &area, images.EEpromFile(),
                                     images.EEpromDevice(), *batch, !Write, Write, Write ? 16 : 32,
                                     GetModuleAddressShift(mi->ProductID, Write));
    // Tested before the transfer info is added, so a module with nothing to send gets no progress
    // entry.
    if (batch->InMsgList.Count() == 0) continue;
    mi->BusAddress = status->BusAddress;
    if (Write) {
      AddComTransferInfo(&writeTransfer, mi);
      // SiteWriteMessage gets a copy of the ID, so each batch starts from the caller's JobID
      // whatever the call does to its argument.
      uint32_t job = JobID;
      result = SiteWriteMessage(fOwner, batch.get(), job, true, qdt::kModuleWrite, false, &writeTransfer, false, false);
    } else {
      KeepOldDevice(*mi, *module);
      reads.emplace_back(std::move(batch), mi);
    }
  }
  for (auto& [batch, mi] : reads) {
    progress::TComTransferInfoList transfer;
    // The progress entry goes to the module found at the bus address of the batch's first message;
    // when that gives none, the module noted during the walk is used.
    const auto* first = dynamic_cast<TNXPID0004_Message*>(batch->InMsgList.GetItems(0));
    panel::TModuleInfo* owner = first ? PanelInfo->ModuleInfoList.GetModule(first->BusAddress) : nullptr;
    AddComTransferInfo(&transfer, owner ? owner : mi);
    uint32_t job = JobID;
    result = SiteWriteMessage(fOwner, batch.get(), job, true, qdt::kModuleRead, false, &transfer, false, false);
  }
  return result;
}

HRESULT TQuillorCOMProtocol::NXModuleReadDataForZoneTxSerialNo(TPanelInfo* PanelInfo, uint32_t JobID) {
  return ZoneTxModules(PanelInfo, JobID, false);
}

HRESULT TQuillorCOMProtocol::NXModuleWriteDataForZoneTxSerialNo(TPanelInfo* PanelInfo, uint32_t JobID) {
  return ZoneTxModules(PanelInfo, JobID, true);
}

// Leads from a reply back to its module: bus address of the first message, then the status at that
// address, then the module info with the status's serial number. Module and the returned info are
// either both set or both null.
panel::TModuleInfo* TQuillorCOMProtocol::ModuleOfReply(TNXBatchMessage& Batch, panel::TPanelModule*& Module) const {
  Module = nullptr;
  TPanelInfo* info = Info();
  if (!info || Batch.OutMsgList.Count() == 0) return nullptr;
  const auto* first = dynamic_cast<TNXPID0004_Message*>(Batch.OutMsgList.GetItems(0));
  // A reply of another class, or one with bus address 0, names no module.
  if (!first || first->BusAddress == 0) return nullptr;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(static_cast<int32_t>(first->BusAddress));
  if (!status) return nullptr;
  panel::TModuleInfo* mi = info->ModuleInfoList.GetModuleInfo(status->SerialNo);
  // The serial number is tried first; the address stored in the module info is the fallback when
  // the serial is not in the list.
  if (!mi) mi = info->ModuleInfoList.GetModule(static_cast<int32_t>(first->BusAddress));
  Module = mi ? mi->LinkedModule() : nullptr;
  return Module ? mi : nullptr;
}

// Takes a module read into both images, stores the module and then reports the job. The type of
// the first reply is tested as the sign that the whole batch is a module read.
HRESULT TQuillorCOMProtocol::NXProcess_ModuleRawReadMessage(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  if (!IsVariable() || !BatchMsg || BatchMsg->OutMsgList.Count() == 0 ||
      !dynamic_cast<TNXPID0004_ReadModuleProgrammingMessage*>(BatchMsg->OutMsgList.GetItems(0)))
    return E_FAIL;
  panel::TPanelModule* module = nullptr;
  panel::TModuleInfo* mi = ModuleOfReply(*BatchMsg, module);
  if (!mi) return E_FAIL;
  panel::TEEpromManager& images = module->EepromManager();
  panel::TDSMemoryStream old;
  if (mi->OldEeepromDevice.Size() > 0) old.SetBytes(mi->OldEeepromDevice.Memory(), static_cast<size_t>(mi->OldEeepromDevice.Size()));
  // The file image is kept whole when the module holds what it held before the read: the
  // parser's merge already moved every byte the user did not change.
  panel::TDSMemoryStream fileBefore;
  fileBefore.CopyContent(images.EEpromFile());
  bool conflict = false;
  const HRESULT result =
      TNXEepromParser::UpdateFromPID0004ReadOperation("", images.EEpromFile(), images.EEpromDevice(), old, *BatchMsg,
                                                      conflict);
  // A failed parse ends here, before the module is filled, saved or announced.
  if (result < 0) return result;
  const panel::TDSMemoryStream& device = images.EEpromDevice();
  // With old bytes 1, 2, 3 and a device image of 1, 2, 4 the loop stops after index 2 with changed
  // set. A device image longer than the old one counts as changed, and so does an empty old image.
  bool changed = old.Size() == 0;
  for (int64_t i = 0; !changed && i < device.Size(); ++i)
    changed = i >= old.Size() || device.Memory()[i] != old.Memory()[i];
  // On a change the file image becomes a full copy of the device image; otherwise the copy taken
  // before the parser ran is put back.
  if (changed)
    images.EEpromFile().CopyContent(images.EEpromDevice());
  else
    images.EEpromFile().CopyContent(fileBefore);
  // The module's fields are filled once the file image is settled. Saving and the events come
  // after that, so listeners reload images that are already final.
  module->FillModule();
  IEngineSiteManager& sm = GetSiteManager();
  sm.DBSaveModule(fOwner ? fOwner->Account() : nullptr, mi, module);
  sm.RaiseReloadEeproms(module->ModuleGUID(), images.EEpromFile(), images.EEpromDevice());
  sm.RaiseReadWriteDataCompleted();
  sm.RaiseJobCompletedInitSender(JobID);
  return result;
}

// Takes the replies of a module write. It is reached directly or from ProcessVariableWrite, which
// passes on the batches tagged as module writes.
HRESULT TQuillorCOMProtocol::NXProcess_ModuleRawWriteMessage(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  if (!IsVariable() || !BatchMsg || BatchMsg->OutMsgList.Count() == 0 ||
      !dynamic_cast<TNXPID0004_WriteSingleModuleProgrammingMessage*>(BatchMsg->OutMsgList.GetItems(0)))
    return E_FAIL;
  panel::TPanelModule* module = nullptr;
  panel::TModuleInfo* mi = ModuleOfReply(*BatchMsg, module);
  if (!mi) return E_FAIL;
  panel::TEEpromManager& images = module->EepromManager();
  const HRESULT result =
      TNXEepromParser::UpdateFromPID0004WriteOperation("", images.EEpromFile(), images.EEpromDevice(), *BatchMsg);
  if (result < 0) return result;
  module->FillModule();
  IEngineSiteManager& sm = GetSiteManager();
  sm.DBSaveModule(fOwner ? fOwner->Account() : nullptr, mi, module);
  sm.RaiseReloadEeproms(module->ModuleGUID(), images.EEpromFile(), images.EEpromDevice());
  sm.RaiseReadWriteDataCompleted();
  sm.RaiseJobCompletedInitSender(JobID);
  // A write raises this event in addition to the sender's completion, which the read path does
  // not.
  sm.RaiseWriteJobCompleted(JobID);
  return result;
}

}  // namespace comm
