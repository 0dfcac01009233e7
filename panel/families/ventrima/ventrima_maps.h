// The two map tables of the Ventrima panels: the VU layout (a 32472-byte image) and the OLA
// layout (a 131072-byte image). OLA texts are written in fixed columns; most carry a tail
// ":RRRR IIII NNNN GGGG" that places the field in the record view of the image (record
// type, first and last record, group).
#pragma once

#include "panel/eeprom_fields.h"

namespace panel::ventrima {

inline constexpr int32_t kVUImageSize = 32472;
inline constexpr int32_t kOLAImageSize = 131072;

const TMapTable& VUMapTable();
const TMapTable& OLAMapTable();

}  // namespace panel::ventrima
