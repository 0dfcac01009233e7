// The map table of the extension modules (DVACS, power supplies, listen-in, printers,
// NOD3D): every setting's name ("Map_<model>_<field>") and map text, and the readers and
// writers the module classes reach their images through. A name the table lacks reads
// nothing (the setting keeps its value) and writes nothing.
#pragma once

#include "panel/eeprom_fields.h"

#include <cstdint>
#include <string_view>

namespace panel {

// Built on first use, read-only afterwards (shared without a lock).
const TMapTable& ExtraModuleMapTable();

// One whole byte of item Index; false (Value unchanged) when the read yields nothing.
bool ReadExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t& Value);
// The row's masked byte tested for bit Bit; false (Value unchanged) when the read yields
// nothing.
bool ReadExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool& Value);
// The masked bytes of item Index (as many as the row has); false when the read yields
// nothing.
bool ReadExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, TValuesArray& Values);

// Writes Value through the row's mask (only the mask's bits of the byte change).
void WriteExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t Value);
// Writes a byte with only bit Bit set when Value, 0 otherwise, through the row's mask.
void WriteExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool Value);
void WriteExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, const TValuesArray& Values);

}  // namespace panel
