// The PGM event catalogues of the Ventrima panels: one per panel, made by the panel's set-up.
// They hold no event group: the VU catalogue's FillList adds nothing and the OLA catalogues'
// FillList empties the list. Each runs its own FillList when made, as the KRN catalogue does.
// The OLA HD's catalogue lives with the printer modules, which use it as well.
#pragma once

#include "panel/items/pgm_event_catalogues.h"
#include "panel/modules/extra/ventrima_event_lists.h"

namespace panel {

class TVentrimaPanel_VU_EventList : public TKRN_PGMEventList {
  NX_CLASS(TVentrimaPanel_VU_EventList, TKRN_PGMEventList)
 public:
  TVentrimaPanel_VU_EventList() { FillList(); }
  explicit TVentrimaPanel_VU_EventList(foundation::IHvxIntfBase* OwnerObject) : TVentrimaPanel_VU_EventList() {
    SetOwner(OwnerObject);
  }
  void FillList() override {}
};

HRVS_VENTRIMA_EMPTY_EVENT_LIST(TVentrimaPanel_OLA46_EventList)
HRVS_VENTRIMA_EMPTY_EVENT_LIST(TVentrimaPanel_OLA889_45_EventList)

}  // namespace panel
