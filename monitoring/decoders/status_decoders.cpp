/*
 * Enters the status model's classes and both decoders in the class registry; the once flag turns
 * later or concurrent calls into no-ops.
 */
#include "monitoring/decoders/status_decoders.h"

#include "monitoring/decoders/hnp_monitoring_solvanta.h"

#include <mutex>

namespace monitoring {

void RegisterStatusDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMonitoringClasses();
    netmsg::RegisterClass(THNPMonitoring::StaticClassInfo());
    netmsg::RegisterClass(THNPMonitoringSolvanta::StaticClassInfo());
  });
}

}  // namespace monitoring
