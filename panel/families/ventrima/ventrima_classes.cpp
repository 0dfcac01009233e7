/*
 * Enters the class info of the VU and OLA panels, their event lists and the hidden-section classes
 * in the netmsg class registry. One function does it all behind a once flag, so repeated or
 * simultaneous calls still run the list a single time.
 */
#include "panel/families/ventrima/ventrima_classes.h"

#include <mutex>

#include "netmsg/persistent_stream.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_hidden_sections.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/families/ventrima/vu_panel.h"

namespace panel {

void RegisterVentrimaPanelClasses() {
  static std::once_flag once;
  // A thread that arrives during the first call waits here until the list is complete, so no
  // caller goes on with a half-filled registry. An exception from the body leaves the flag unset,
  // and the next call starts again from the first class.
  std::call_once(once, [] {
    netmsg::RegisterClass(TVentrimaPanel_VU::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_VU_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLA46_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLA889_45_EventList::StaticClassInfo());
    netmsg::RegisterClass(TVentrimaPanel_OLAQD_EventList::StaticClassInfo());
    netmsg::RegisterClass(TOLAHiddenSection::StaticClassInfo());
    netmsg::RegisterClass(TOLAHiddenSectionList::StaticClassInfo());
    // Pointers, since a braced list cannot hold references. A new OLA class needs its own entry
    // here.
    for (const netmsg::TClassInfo* info :
         {&TVentrimaPanel_OLA::StaticClassInfo(), &TVentrimaPanel_OLA889::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V140::StaticClassInfo(), &TVentrimaPanel_OLA889_V150::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V210::StaticClassInfo(), &TVentrimaPanel_OLA889_V260::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V270::StaticClassInfo(), &TVentrimaPanel_OLA889_V280::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V290::StaticClassInfo(), &TVentrimaPanel_OLA889_V300::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V310::StaticClassInfo(), &TVentrimaPanel_OLA889_V320::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V330::StaticClassInfo(), &TVentrimaPanel_OLA889_V450::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V460::StaticClassInfo(), &TVentrimaPanel_OLA_VHD::StaticClassInfo(),
          &TVentrimaPanel_OLA_VHD_V120::StaticClassInfo(), &TVentrimaPanel_OLA_VHD_V130::StaticClassInfo(),
          &TVentrimaPanel_OLA_VHD_V450::StaticClassInfo()})
      netmsg::RegisterClass(*info);
  });
}

}  // namespace panel
