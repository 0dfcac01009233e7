// The hooks of the access modules on the record-based panel. The door controller's class
// and the record-based panel's class cannot be seen from one source file (each brings a
// label codec of its own), so each side lives in a file of its own and they meet here.
#pragma once

namespace panel {
class TPanelModule;
class TKRN6_BXN34;
}  // namespace panel

namespace sites {

// Points a BXN34 door controller's reader-serial and reset-to-default requests at the
// site manager; nothing for any other module.
void HookBXN34Module(panel::TPanelModule* Module);
// The module as a BXN34 door controller, or null.
panel::TKRN6_BXN34* AsBXN34(panel::TPanelModule* Module);

}  // namespace sites
