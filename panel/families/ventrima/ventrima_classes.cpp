#include "panel/families/ventrima/ventrima_classes.h"

#include <mutex>

#include "netmsg/persistent_stream.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/families/ventrima/vu_panel.h"

namespace panel {

void RegisterVentrimaPanelClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(TVentrimaPanel_VU::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_VU_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLA46_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLA889_45_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLAQD_EventList::StaticClassInfo());
  });
}

}  // namespace panel
