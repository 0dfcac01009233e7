#include "comm/protocol/site_manager_interface.h"

#include <atomic>

#include "panel/module_info.h"

namespace comm {

namespace {

std::atomic<IEngineSiteManager*> gRegisteredSiteManager{nullptr};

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

void RegisterSiteManager(IEngineSiteManager* SiteManager) { gRegisteredSiteManager.store(SiteManager); }

}  // namespace comm
