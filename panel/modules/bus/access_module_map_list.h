// The map list of the access-module unit: every programmable field of the door controllers
// with its map string, in the order the lines are filled: the KRN6 controllers up to
// firmware 4.39, then the BXN33, then the BXN32 of firmware 4.40 to 4.99. Constant rows, read-only, shared without a lock.
#pragma once

#include "panel/eeprom_fields.h"

namespace panel {

const TMapTable& AccessModuleMapList();

}  // namespace panel
