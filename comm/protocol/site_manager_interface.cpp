#include "comm/protocol/site_manager_interface.h"

#include <atomic>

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

void RegisterSiteManager(IEngineSiteManager* SiteManager) { gRegisteredSiteManager.store(SiteManager); }

}  // namespace comm
