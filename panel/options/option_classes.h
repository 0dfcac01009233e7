// The classes of the panel system options, for the class registry and for whoever walks
// them all (streams re-create objects by registered class name).
#pragma once

#include "netmsg/persistent_stream.h"

#include <vector>

namespace panel {

// Every option object class, in a fixed order (the order of the groups' descriptions).
const std::vector<const netmsg::TClassInfo*>& OptionClasses();
// Those of them that publish properties (the ones the object stream carries data of), in
// the same order. The order is fixed: stored test streams refer to classes by position.
const std::vector<const netmsg::TClassInfo*>& StreamedOptionClasses();
// Registers the option classes and their lists by name (once; safe to call again).
void RegisterOptionClasses();

}  // namespace panel
