// The map table of the extension modules (DVACS, power supplies, listen-in, printers,
// NOD3D): every setting's name ("Map_<model>_<field>") and map text, and the readers and
// writers the module classes reach their images through. A name the table lacks reads
// nothing (the setting keeps its value) and writes nothing.
#pragma once

#include "panel/eeprom_fields.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// The rows of a module family's map table as start-up builds them: each row's value is its
// bytes, stride, address and mask as blank-separated zero-padded decimals. The texts live as
// long as the rows; a TMapTable points into them.
struct TModuleMapRows {
  std::deque<std::string> Texts;
  std::vector<TMapEntry> Rows;

  // AddressWidth: most stored texts write addresses with four digits, some with five.
  void Add(const std::string& Name, int Bytes, int Stride, int Address, int Mask, int AddressWidth = 4);
  // One-bit rows of one byte: Names[n] has mask 2^n; rows from the third on take StrideFrom2.
  void AddBits(const std::string& Prefix, const std::vector<std::string>& Names, int Address, int StrideFrom2 = 1,
               int AddressWidth = 4);
};

// Built on first use, read-only afterwards (shared without a lock).
const TMapTable& ExtraModuleMapTable();

// The readers and writers every module family's map table shares. A read is false (Value
// unchanged) when it yields nothing; a name the table lacks reads and writes nothing.
bool ReadModuleBytes(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                     TValuesArray& Values);
bool ReadModuleByte(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                    uint8_t& Value);
// The row's masked byte tested for bit Bit.
bool ReadModuleBit(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index, int Bit,
                   bool& Value);
void WriteModuleBytes(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                      const TValuesArray& Values);
// Writes Value through the row's mask (only the mask's bits of the byte change).
void WriteModuleByte(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                     uint8_t Value);
// Writes a byte with only bit Bit set when Value, 0 otherwise, through the row's mask.
void WriteModuleBit(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index, int Bit,
                    bool Value);

// One whole byte of item Index; false (Value unchanged) when the read yields nothing.
bool ReadExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t& Value);
// The row's masked byte tested for bit Bit; false (Value unchanged) when the read yields
// nothing.
bool ReadExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool& Value);
// Whether any bit of the row's mask is set (the rows of one-bit settings); false (Value
// unchanged) when the read yields nothing.
bool ReadExtraFlag(TEEpromManager& Manager, std::string_view Name, int32_t Index, bool& Value);
// The masked bytes of item Index (as many as the row has); false when the read yields
// nothing.
bool ReadExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, TValuesArray& Values);

// Writes Value through the row's mask (only the mask's bits of the byte change).
void WriteExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t Value);
// Writes a byte with only bit Bit set when Value, 0 otherwise, through the row's mask.
void WriteExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool Value);
void WriteExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, const TValuesArray& Values);
// Sets (Value) or clears every bit of the row's mask.
void WriteExtraFlag(TEEpromManager& Manager, std::string_view Name, int32_t Index, bool Value);

}  // namespace panel
