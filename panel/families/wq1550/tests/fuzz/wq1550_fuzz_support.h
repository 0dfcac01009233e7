// Shared by the WQ1550 fuzz targets: edited copies of the panel's lists with every item (and
// its option groups) marked changed, so that handing them back runs every writer.
#pragma once

#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"

namespace panel::wq1550_fuzzing {

template <class List>
void MarkAll(List& Copy) {
  for (int i = 0; i < Copy.Count(); ++i) {
    auto* item = Copy.GetItem(i);
    if (!item) continue;
    if (auto* zone = dynamic_cast<TWQ1550Zone*>(item)) {
      zone->ZoneOptions().SetChanged(true);
      zone->KeyswitchOptions().SetChanged(true);
    }
    if (auto* user = dynamic_cast<TWQ1550User*>(item)) user->UserCodeOptions().SetChanged(true);
    if (auto* master = dynamic_cast<TWQ1550SystemMaster*>(item)) master->UserCodeOptions().SetChanged(true);
    if (auto* remote = dynamic_cast<TPanelRemoteControl*>(item)) remote->RemoteOptions().SetChanged(true);
    if (auto* pgm = dynamic_cast<TWQ1550_PGM*>(item)) {
      pgm->PGM_EventActivation().SetChanged(true);
      pgm->PGM_EventDeActivation().SetChanged(true);
    }
    item->SetChanged(true);
  }
}

}  // namespace panel::wq1550_fuzzing
