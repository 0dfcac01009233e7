// Start-up of the modules that program their own image through map strings (the keypads, the
// touch keypads, the access modules and the PGM expanders): their factories entered in ModuleFactories()
// and their classes registered by name. The program's start calls it once after
// RegisterModuleHolders(); the tests do the same in their global environment. A second call
// changes nothing.
#pragma once

namespace panel {

void RegisterMappedModules();

}  // namespace panel
