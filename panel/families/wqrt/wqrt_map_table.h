// The map table of the WQ/RT/Y panels: one EEPROM layout (an 8192-byte image) for the whole
// family, a field's name and its map text per row. Names that carry a version part
// ("v120_", "V420_", "V450_") hold from the firmware that introduced them. Several names
// share an address (a byte and its halves, the same field under two generations' names).
//
// One constant table for the process, read-only after its first use: every panel of the
// family looks its fields up here (names compare without regard to letter case), no copy
// per panel.
#pragma once

#include "panel/eeprom_fields.h"

#include <cstdint>

namespace panel {

// The image size of every WQ/RT/Y panel and the length of its stored programming record.
inline constexpr int32_t kWQRTImageSize = 8192;

const TMapTable& WQ1430MapTable();

}  // namespace panel
