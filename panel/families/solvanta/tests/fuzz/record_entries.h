// The input form of the Solvanta record fuzz targets: a run of entries of a type byte, a
// record number, a group byte, a length and the bytes (cut at the end of the input), each
// stored into both images of the panel's record store.
#pragma once

#include "panel/families/solvanta/solvanta_panel.h"

#include <cstddef>
#include <cstdint>

namespace panel::solvanta_fuzzing {

// TypeOf and GroupOf turn the entry's type and group bytes into the record type and group id.
template <class TypeOf, class GroupOf>
void StoreEntries(TSolvanta& Panel, const uint8_t* Data, size_t Size, TypeOf&& Type, GroupOf&& Group) {
  size_t at = 0;
  while (at + 4 <= Size) {
    const uint32_t type = Type(Data[at]);
    const uint32_t record = Data[at + 1];
    const uint32_t group = Group(Data[at + 2]);
    const size_t length = Data[at + 3];
    at += 4;
    const size_t n = length < Size - at ? length : Size - at;
    Panel.DSMan()->SetRecord(type, record, group, TDynArray(Data + at, Data + at + n), TDataType::dtFileAndDevice);
    at += n;
  }
}

}  // namespace panel::solvanta_fuzzing
