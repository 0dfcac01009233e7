// Enters the Solvanta panel classes in the class registry, so that the panel factory makes a
// TSolvanta for products 173 and 44347. Called at the program's start after
// RegisterPanelModelClasses(); later calls do nothing.
#pragma once

namespace panel {

void RegisterSolvantaPanels();

}  // namespace panel
