// The BXN34 door controller's side of the access-module hooks (see access_module_hooks.h).
#include "panel/modules/bus/bxn34.h"
#include "sites/manager/access_module_hooks.h"
#include "sites/manager/site_manager.h"

namespace sites {

panel::TKRN6_BXN34* AsBXN34(panel::TPanelModule* Module) { return dynamic_cast<panel::TKRN6_BXN34*>(Module); }

void HookBXN34Module(panel::TPanelModule* Module) {
  panel::TKRN6_BXN34* bxn34 = AsBXN34(Module);
  if (bxn34 == nullptr) return;
  // As the other module hooks, the site manager is looked up when the module asks.
  bxn34->OnGetReadersSN = [](panel::TKRN6_BXN34* Sender, std::vector<std::string>& SNStrings) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnGetReadersSN(Sender, &SNStrings);
  };
  bxn34->OnSetBXN34ToDefault = [](panel::TKRN6_BXN34* Sender) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnSetBXN34ToDefault(Sender);
  };
}

}  // namespace sites
