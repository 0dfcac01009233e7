// The live status, trouble labels and camera-module notices the panel protocols hand to the
// site manager: each status raises the event of the same name when assigned; the module
// notices go to the module store.
#include "monitoring/model/panel_wide_status.h"
#include "sites/manager/site_manager.h"

namespace sites {

// The sender is the site manager itself, so a handler tells panels apart by PanelInfo, not by the
// sender; the other status methods here work the same way.
void TSiteManager::RaiseZoneStatus(comm::TPanelInfo* PanelInfo, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus,
                                   bool RamStatus) {
  RaiseEvent(OnZoneStatus, this, PanelInfo, ZoneNo, ZoneStatus, RamStatus);
}

void TSiteManager::RaisePartitionStatus(comm::TPanelInfo* PanelInfo, uint32_t PartitionNo,
                                        const panel::TPartitionsStatus& PartitionStatus) {
  RaiseEvent(OnPartitionStatus, this, PanelInfo, PartitionNo, PartitionStatus);
}

void TSiteManager::RaiseDoorStatus(comm::TPanelInfo* PanelInfo, uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus,
                                   int32_t UnlockTimer) {
  RaiseEvent(OnDoorStatus, this, PanelInfo, DoorNo, DoorStatus, UnlockTimer);
}

void TSiteManager::RaisePGMStatus(comm::TPanelInfo* PanelInfo, monitoring::TMPGMStatus& PGMStatus) {
  RaiseEvent(OnPGMStatus, this, PanelInfo, PGMStatus);
}

void TSiteManager::RaiseAUXStatus(comm::TPanelInfo* PanelInfo, monitoring::TMAUXStatus& AUXStatus) {
  RaiseEvent(OnAUXStatus, this, PanelInfo, AUXStatus);
}

// Index picks one trouble group and so one event, for example 3 sends TroublesDialer() to
// OnGlobalSystemTrblDialerStatus. A caller that holds a whole new status has to call once for each
// index from 1 to 7; 0, 8 or any other value raises nothing.
void TSiteManager::RaiseGlobalSystemTroubles(comm::TPanelInfo* PanelInfo, int32_t Index,
                                             const monitoring::TMGlobalSystemStatus& Status) {
  switch (Index) {
    case 1: RaiseEvent(OnGlobalSystemTrblGroupStatus, this, PanelInfo, Status.TroublesGroup()); break;
    case 2: RaiseEvent(OnGlobalSystemTrblSystemStatus, this, PanelInfo, Status.TroublesSystem()); break;
    case 3: RaiseEvent(OnGlobalSystemTrblDialerStatus, this, PanelInfo, Status.TroublesDialer()); break;
    case 4: RaiseEvent(OnGlobalSystemTrblModuleStatus, this, PanelInfo, Status.TroublesModule()); break;
    case 5: RaiseEvent(OnGlobalSystemTrblBusStatus, this, PanelInfo, Status.TroublesBus()); break;
    case 6: RaiseEvent(OnGlobalSystemTrblGSMStatus, this, PanelInfo, Status.TroublesGSM()); break;
    case 7: RaiseEvent(OnGlobalSystemTrblIPStatus, this, PanelInfo, Status.TroublesIP()); break;
    default: break;
  }
}

// The three label methods fix the middle argument of the general lookup to its empty default, so
// callers need only the panel and the number.
std::string TSiteManager::ZoneLabel(comm::TPanelInfo* PanelInfo, int32_t No) { return GetZoneLabel(PanelInfo, {}, No); }

std::string TSiteManager::AreaLabel(comm::TPanelInfo* PanelInfo, int32_t No) { return GetAreaLabel(PanelInfo, {}, No); }

std::string TSiteManager::PGMLabel(comm::TPanelInfo* PanelInfo, int32_t No) { return GetPGMLabel(PanelInfo, {}, No); }

// The answer of the save is dropped here. A caller that must know whether the store accepted the
// description has to use DBSaveModuleInfo itself.
void TSiteManager::StoreModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  DBSaveModuleInfo(Account, ModuleInfo);
}

void TSiteManager::RaiseModuleInfoChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  DoModuleInfoChanged(Account, ModuleInfo);
}

// Sender does not reach the handler, which sees the site manager instead. Nothing is raised unless
// the account lists a description with the same ItemNo.
void TSiteManager::RaiseModuleParamsChanged(void* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                            panel::TPanelModule* Module) {
  DoModuleParamsChanged(Sender, Account, ModuleInfo, Module);
}

// The module must be in the module list of the account's linked panel, otherwise the result is
// E_FAIL. After a result of 0 the panel has deleted the module, so the caller must drop its
// pointer.
foundation::HRESULT TSiteManager::DisposeAccountModule(comm::TAccount* Account, panel::TPanelModule* Module) {
  return DisposeModule(Account, Module);
}

}  // namespace sites
