// The map table of the LP896 communicator: its 8192-byte EEPROM image, one field a row (the
// field's name and its map text: byte count, stride, address and mask). Item n of a field
// lies stride x (n - 1) bytes after item 1.
//
// One constant table for the process, read-only after its first use and shared by every
// communicator (names compare without regard to letter case).
#pragma once

#include "panel/eeprom_fields.h"

#include <cstdint>

namespace panel {

// The image size of the communicator and its stored programming record (type 4608, record
// 0, group 0).
inline constexpr int32_t kLP896ImageSize = 8192;
inline constexpr uint32_t kLP896ImageRecordType = 4608;

const TMapTable& LP896MapTable();

}  // namespace panel
