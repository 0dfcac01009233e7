// The map list of the keypad unit: every programmable field of the KVUJ49, J49C, KRN1350,
// KRN1350AC, KRN833, KRN6 and KRN7XX keypads with its map string, in the order the lines
// are filled: KVUJ49, J49C, KRN1350, KRN1350AC, KRN833, KRN847X, KRN1310, KRN1390, KRN7XX. Constant rows, read-only, shared
// without a lock.
#pragma once

#include "panel/eeprom_fields.h"

namespace panel {

const TMapTable& KeypadModuleMapList();

}  // namespace panel
