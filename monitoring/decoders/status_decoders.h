// Enters the status decoders into the class registry, so that the engine makes a site's
// decoder by its class name (CreateMonitoring). Also registers the status model's classes.
#pragma once

namespace monitoring {

// THNPMonitoring and THNPMonitoringSolvanta; once, from any thread.
void RegisterStatusDecoders();

}  // namespace monitoring
