// The classes of the panel model that streams re-create by class name, entered into the
// process-wide class registry (netmsg's RegisterClass / FindClass) by one routine. The
// program's start calls it once, before any stream is read; the tests do the same (a global
// test environment). The routine names every class itself instead of relying on a static
// initialiser in each class's unit: a static library leaves out the units nothing refers
// to, and their registration with them. A class whose unit is added later joins the list.
#pragma once

namespace panel {

// Registers every class below; a second call changes nothing.
void RegisterPanelModelClasses();

}  // namespace panel
