#include "panel/families/wqrt/wqrt_classes.h"

#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"

#include <mutex>

namespace panel {

void RegisterWQRTPanels() {
  static std::once_flag once;
  std::call_once(once, [] { netmsg::RegisterClass(TWQRT_YBusModule::StaticClassInfo()); });
}

}  // namespace panel
