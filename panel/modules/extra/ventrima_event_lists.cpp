/*
 * Gives the header's two empty event lists their class definitions, without properties.
 */
#include "panel/modules/extra/ventrima_event_lists.h"

#include "netmsg/published_properties.h"

namespace panel {

NX_DEFINE_CLASS(TVentrimaPanel_OLAQD_EventList)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_48_EventList)

}  // namespace panel
