// The codec of the VU panel's LCD labels, for the units that read and write them. Kept out of
// vu_panel.h: the record-based family derived from the VU panel has a label codec of its own.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/panel_base.h"

namespace panel::ventrima {

// Each byte through the panel's character map, the text in the panel's code page.
TLabelCodec VULabelCodec(const THalvion_Panel& Panel);

}  // namespace panel::ventrima
