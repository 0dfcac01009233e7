/*
 * Registers three Solvanta class descriptions with netmsg under one std::once_flag: callers
 * arriving together wait for the first to finish, and repeated calls register nothing twice.
 */
#include "panel/families/solvanta/solvanta_classes.h"

#include <mutex>

#include "netmsg/persistent_stream.h"
#include "panel/families/solvanta/solvanta_event_list.h"
#include "panel/families/solvanta/solvanta_panel.h"

namespace panel {

void RegisterSolvantaPanels() {
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(TCustomSolvanta::StaticClassInfo());
    netmsg::RegisterClass(TSolvanta::StaticClassInfo());
    netmsg::RegisterClass(TSolvanta_EventList::StaticClassInfo());
  });
}

}  // namespace panel
