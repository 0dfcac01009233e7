/*
 * Gives the three event list classes named in the header their class definitions.
 */
#include "panel/families/ventrima/pgm_event_lists.h"

#include "netmsg/published_properties.h"

namespace panel {

NX_DEFINE_CLASS(TVentrimaPanel_VU_EventList)
NX_DEFINE_CLASS(TVentrimaPanel_OLA46_EventList)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_45_EventList)

}  // namespace panel
