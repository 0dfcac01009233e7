/*
 * Expands the header's field tables into the communicator's two model classes and their lists, and
 * enters all four in the class registry.
 */
#include "panel/families/lp896/lp896_objects.h"

#include "netmsg/published_properties.h"

#include <mutex>

namespace panel {

HRVS_OPTION_DEFINE(TLP896ModuleInfo, HRVS_LP896_MODULE_INFO)
HRVS_OPTION_DEFINE(TLP896Mapping, HRVS_LP896_MAPPING)
HRVS_OPTION_LIST_DEFINE(TLP896ModuleInfoList, TLP896ModuleInfo, )
HRVS_OPTION_LIST_DEFINE(TLP896MappingList, TLP896Mapping, )

void RegisterLP896ObjectClasses() {
  static std::once_flag once;
  // Repeated or simultaneous calls are harmless: the first one registers, the others wait for it
  // and return.
  std::call_once(once, [] {
    netmsg::RegisterClass(TLP896ModuleInfo::StaticClassInfo());
    netmsg::RegisterClass(TLP896Mapping::StaticClassInfo());
    netmsg::RegisterClass(TLP896ModuleInfoList::StaticClassInfo());
    netmsg::RegisterClass(TLP896MappingList::StaticClassInfo());
  });
}

}  // namespace panel
