/*
 * Keeps one process-wide pointer to the site manager and supplies the defaults that need a body.
 * GetSiteManager reads the pointer afresh on each call, so a reference held across
 * RegisterSiteManager still names the former manager. NXModulePrepareWriteData selects modules and
 * has MakeModuleWriteEntry build their entries.
 */
#include "comm/protocol/site_manager_interface.h"

#include <atomic>

#include "comm/site_info/site_info.h"
#include "monitoring/model/module_status.h"
#include "panel/module_info.h"

namespace comm {

namespace {

std::atomic<IEngineSiteManager*> gRegisteredSiteManager{nullptr};

// Built on the first call and shared from then on; event handlers assigned to it do not carry over
// to a manager registered later.
IEngineSiteManager& NeutralSiteManager() {
  static IEngineSiteManager neutral;
  return neutral;
}

}  // namespace

IEngineSiteManager& GetSiteManager() {
  IEngineSiteManager* registered = gRegisteredSiteManager.load();
  return registered ? *registered : NeutralSiteManager();
}

panel::TPanelModule* IEngineSiteManager::DBGetPanelModule(TAccount*, panel::TModuleInfo* ModuleInfo) {
  return ModuleInfo ? ModuleInfo->LinkedModule() : nullptr;
}

int32_t IEngineSiteManager::NXModulePrepareWriteData(TPanelInfo* PanelInfo, panel::TSRecordTypeList* RTL, bool) {
  constexpr int32_t kModuleEntryRecordType = 0xF000002;
  if (!PanelInfo || !RTL) return static_cast<int32_t>(0x80004005u);
  bool added = false;
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* info = PanelInfo->ModuleInfoList.GetItems(i);
    if (!info || info->Changed == 0) continue;
    monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(info->SerialNo);
    // The status is looked up by serial number, so a changed module without a status entry is
    // skipped too.
    if (!status || !status->Status().Contains(panel::TModule_Status::msOK)) continue;
    RTL->Add(MakeModuleWriteEntry(*info, kModuleEntryRecordType));
    added = true;
  }
  // With three modules, one changed and OK, RTL gains one entry and the result is 0; with none
  // changed, RTL stays untouched and the result is negative.
  return added ? 0 : static_cast<int32_t>(0x80004005u);
}

void RegisterSiteManager(IEngineSiteManager* SiteManager) { gRegisteredSiteManager.store(SiteManager); }

std::unique_ptr<panel::TSModuleRecordType> MakeModuleWriteEntry(const panel::TModuleInfo& Info, int32_t RecordType) {
  auto entry = std::make_unique<panel::TSModuleRecordType>();
  entry->RecordType = RecordType;
  entry->ModuleName = Info.Name;
  entry->SerialNo = Info.SerialNo;
  // The cast keeps the low 16 bits: 0x12345 would become 0x2345.
  entry->BusAddress = static_cast<uint16_t>(Info.BusAddress);
  entry->ProductID = Info.ProductID;
  entry->ModelID = Info.ModelID;
  entry->Version = static_cast<uint16_t>(Info.Version);
  entry->Revision = static_cast<uint16_t>(Info.Revision);
  entry->Build = static_cast<uint16_t>(Info.Build);
  entry->Operation = panel::TSOperation::opWrite;
  entry->Selected = true;
  return entry;
}

}  // namespace comm
