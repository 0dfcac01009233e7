// The event-group lists of the Ventrima OLA HD (OLAQD) and of the OLA889/OLA45 panels. The
// OLA panels and the printer modules on such a panel use them; they hold no event group: their
// FillList empties the list. Each runs its own FillList when made.
#pragma once

#include "panel/items/pgm_event_catalogues.h"

namespace panel {

// A catalogue class that holds no event group (the Ventrima family's OLA catalogues too).
#define HRVS_VENTRIMA_EMPTY_EVENT_LIST(Class)                                                  \
  class Class : public TKRN_PGMEventList {                                                     \
    NX_CLASS(Class, TKRN_PGMEventList)                                                         \
   public:                                                                                     \
    Class() { FillList(); }                                                                    \
    explicit Class(foundation::IHvxIntfBase* OwnerObject) : Class() { SetOwner(OwnerObject); } \
    void FillList() override { Clear(); }                                                      \
  };

HRVS_VENTRIMA_EMPTY_EVENT_LIST(TVentrimaPanel_OLAQD_EventList)
HRVS_VENTRIMA_EMPTY_EVENT_LIST(TVentrimaPanel_OLA889_48_EventList)

}  // namespace panel
