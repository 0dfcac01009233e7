// The choice of a record-based site's family site manager by its panel's class (the LP896
// communicator's among them).
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/protocols/solvanta/solvanta_protocols.h"
#include "comm/protocols/wq1550/wq1550_protocol.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/wq1550/wq1550_panel.h"

namespace comm {

std::unique_ptr<TBaseSiteManager> CreateRecordBasedSiteManager(TSite* Site, panel::THalvion_Panel* Panel) {
  std::unique_ptr<TBaseSiteManager> manager;
  if (dynamic_cast<panel::TSolvanta*>(Panel))
    manager = std::make_unique<TSolvantaSiteManager>(Site);
  else if (dynamic_cast<panel::TWQ1550Panel*>(Panel))
    manager = std::make_unique<TWQ1550SiteManager>(Site);
  else
    return CreateLP896SiteManager(Site, Panel);  // the communicator, or null
  if (manager) manager->SetPanel(Panel);
  return manager;
}

}  // namespace comm
