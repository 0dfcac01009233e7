// Start-up of the module holders: their factories entered in ModuleFactories() and the
// wireless module classes registered for streaming by name. The program's start calls it
// once after RegisterPanelModelClasses(), before any panel or stream is made; the tests do
// the same in their global environment. A second call changes nothing.
#pragma once

namespace panel {

void RegisterModuleHolders();

}  // namespace panel
