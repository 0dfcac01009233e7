// RegisterVentrimaPanelClasses: enters the Ventrima family's classes in the class registry, so
// that the panel factory and the stream readers can make them by name. Called once at start,
// after RegisterPanelModelClasses; later calls do nothing.
#pragma once

namespace panel {

void RegisterVentrimaPanelClasses();

}  // namespace panel
