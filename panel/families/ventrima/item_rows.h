// A map row's items written in place: what the list writers that hold their rows (the users'
// and the zones' fields) use instead of the map manager's write of each item by its row's text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "panel/families/ventrima/ola_panel.h"

namespace panel::ventrima {

// Map's row with the first and last byte of an item, whether they lie side by side under full
// masks, and for a plain row its byte count, stride and first place; an empty row (Map alone)
// for a row that is not plain.
inline TItemRow RowOf(const TMapField* Map) {
  TItemRow row;
  row.Map = Map;
  if (Map == nullptr || !Map->Plain || Map->Layout.Address.empty()) return row;
  const TMapLayout& layout = Map->Layout;
  row.Low = *std::min_element(layout.Address.begin(), layout.Address.end());
  row.High = *std::max_element(layout.Address.begin(), layout.Address.end());
  row.Whole = true;
  for (size_t i = 0; i < layout.Address.size(); ++i)
    if (layout.Address[i] != layout.Address[0] + static_cast<int64_t>(i) || layout.Mask[i] != 0xFF) row.Whole = false;
  row.Count = layout.Address.size();
  row.Stride = layout.Stride;
  row.First = layout.Address[0];
  return row;
}

// Item Item of Row written straight into Image as the manager's write of a plain row puts it
// (each byte takes the value's bits under its mask) when every byte of the item lies inside the
// image; false, and nothing written, otherwise: the manager's write then takes it, with its own
// answer to a short value or a byte outside the image.
inline bool WriteRowInPlace(TDSMemoryStream* Image, const TItemRow& Row, const TValuesArray& Values, int32_t Item) {
  const size_t count = Row.Count;
  if (Image == nullptr || count == 0 || Values.size() < count) return false;
  const int64_t base = (static_cast<int64_t>(Item) - 1) * Row.Stride;
  if (base + Row.Low < 0 || base + Row.High >= Image->Size()) return false;
  uint8_t* memory = Image->Memory() + base;
  const uint8_t* values = Values.data();
  if (Row.Whole) {
    // Most fields are one to four bytes: stored by moves of their size, without the call.
    uint8_t* target = memory + Row.First;
    switch (count) {
      case 1: target[0] = values[0]; break;
      case 2: std::memcpy(target, values, 2); break;
      case 3:
        std::memcpy(target, values, 2);
        target[2] = values[2];
        break;
      case 4: std::memcpy(target, values, 4); break;
      default: std::memcpy(target, values, count);
    }
    return true;
  }
  const TMapLayout& layout = Row.Map->Layout;
  for (size_t i = 0; i < count; ++i) {
    uint8_t& target = memory[layout.Address[i]];
    const uint8_t mask = layout.Mask[i];
    target = static_cast<uint8_t>((target & ~mask) | (values[i] & mask));
  }
  return true;
}

}  // namespace panel::ventrima

namespace panel {

// Inline in each writer: as a call of its own it cost the users' and zones' writes about as much
// as its body.
[[gnu::always_inline]] inline void TVentrimaPanel_OLA::WriteHeldRow(const ventrima::TItemRow& Row, int32_t Item,
                                                                    const TVentrimaField& Field, uint32_t RecordNo,
                                                                    const ventrima::TPseudoRecordIndex::TEntry* Place,
                                                                    TDSMemoryStream* File, const TValuesArray& Values) {
  TEEpromManager& manager = *EEpromManager();
  if (!ventrima::WriteRowInPlace(manager.CurrentImage(), Row, Values, Item))
    WriteMapItem(manager, Row.Map, Values, Item);
  if (Place == nullptr || File == nullptr || Values.empty()) {
    ventrima::SetPseudoRecordDataBlock(*FOLA_PseudoRecordTypeList, DSMan(), Field.RecordType, RecordNo, Field.Group,
                                       Values, &FOLA_PseudoRecordIndex);
  } else if (!ventrima::FileHoldsAlready(*File, Place->Start, Place->Mask, Values)) {
    // The group from the index's place when it keeps the view's groups: no record look-up.
    if (TDataStream* group = FOLA_PseudoRecordIndex.GroupAt(Place); group != nullptr && DSMan() != nullptr)
      ventrima::MirrorThroughGroup(*DSMan(), *group, *Place, Values);
    else
      ventrima::MirrorThroughView(*FOLA_PseudoRecordTypeList, DSMan(), Field.RecordType, RecordNo, Field.Group,
                                  Values, true);
  }
}

}  // namespace panel
