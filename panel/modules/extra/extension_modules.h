// Start-up of the extension modules: CreateExtraModule entered in ModuleFactories() and the
// module, record and list classes registered for streaming by name. The program's start
// calls it once after RegisterModuleHolders(); the tests do the same in their global
// environment. A second call changes nothing.
#pragma once

namespace panel {

void RegisterExtensionModules();

}  // namespace panel
