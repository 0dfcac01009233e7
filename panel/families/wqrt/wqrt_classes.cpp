#include "panel/families/wqrt/wqrt_classes.h"

#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wq_rt_custom_panel.h"
#include "panel/families/wqrt/rt44_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/families/wqrt/y43_panel.h"

#include <mutex>

namespace panel {

void RegisterWQRTPanels() {
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(TWQRT_YBusModule::StaticClassInfo());
    // The camera settings a stored list names.
    netmsg::RegisterClass(TCameraSettings::StaticClassInfo());
    netmsg::RegisterClass(TCameraSettingsList::StaticClassInfo());
    netmsg::RegisterClass(TWQ_RT_CustomPanel::StaticClassInfo());
    // The RT1590 classes the panel factory makes by name.
    netmsg::RegisterClass(TY43Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT1590Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT1590Panel_V4_80::StaticClassInfo());
    netmsg::RegisterClass(TRT1590Panel_V4_90::StaticClassInfo());
    netmsg::RegisterClass(TRT1590Panel_V5_10::StaticClassInfo());
    // The RT44 classes the panel factory makes by name.
    netmsg::RegisterClass(TRT44Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT44Panel_V4_80::StaticClassInfo());
    netmsg::RegisterClass(TRT44Panel_V4_90::StaticClassInfo());
    netmsg::RegisterClass(TRT44Panel_V5_10::StaticClassInfo());
    // The five custom-panel models and their firmware classes, and their version pickers.
    RegisterWQRTModelClasses();
    RegisterWQRTModelPickers();
  });
}

}  // namespace panel
