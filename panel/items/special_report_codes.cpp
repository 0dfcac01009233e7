/*
 * Builds lists of special report codes from table rows, and copies and syncs such lists. A family
 * list's fill calls FillType with a row type. The virtual hooks then pick the table, cap its rows,
 * filter them and decide whether positions carry over.
 */
#include "panel/items/special_report_codes.h"

#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <algorithm>
#include <array>

namespace panel {

NX_DEFINE_CLASS(TSpecialReportCode)
NX_DEFINE_CLASS(TSpecialReportCodesList)
NX_DEFINE_CLASS(TVUSpecialReportCodesList)
NX_DEFINE_CLASS(TOLASpecialReportCodesList)
NX_DEFINE_CLASS(TWQSpecialReportCodesList)
NX_DEFINE_CLASS(TRT1590SpecialReportCodesList)
NX_DEFINE_CLASS(TWQ1550SpecialReportCodesList)
NX_DEFINE_CLASS(TSolvanta_SpecialReportCodesList)

namespace {

TSpecialReportCodesMap EmptySpecialMap(size_t Rows) { return TSpecialReportCodesMap(Rows); }

}  // namespace

const TSpecialReportCodesMap& SpecialReportCodesMap(TSpecialReportCodesMapKind Kind) {
  // Row counts per family, in the order of TSpecialReportCodesMapKind.
  static const std::array<TSpecialReportCodesMap, 6> maps = {
      EmptySpecialMap(100), EmptySpecialMap(128), EmptySpecialMap(288),
      EmptySpecialMap(92),  EmptySpecialMap(106), EmptySpecialMap(224)};
  // Kind is the index and is not range-checked: OLAQD, value 2, gets the 288-row map. A new kind
  // needs its row count at the same place in the array.
  return maps[static_cast<size_t>(Kind)];
}

void TSpecialReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSpecialReportCode*>(&Source)) {
    // Written straight to the fields, so SetReportCode's marking does not run here.
    FRepDescription = source->FRepDescription;
    FReportCode = source->FReportCode;
    Position = source->Position;
    FTL = source->FTL;
  }
}

TSpecialReportCodesList::TSpecialReportCodesList() { SetClassRef(&TSpecialReportCode::StaticClassInfo()); }

void TSpecialReportCodesList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TSpecialReportCode::StaticClassInfo());
}

void TSpecialReportCodesList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (const auto* source = dynamic_cast<const TSpecialReportCodesList*>(Source)) {
    // PanelFamilly stays the target's own, so a copied-to OLA list still picks its map by its own
    // family.
    FSpecialReportCodeType = source->FSpecialReportCodeType;
    AssignCopiedItems(*this, *Source, "TSpecialReportCodesList");
  }
}

void TSpecialReportCodesList::FillType(uint32_t Type) {
  const TSpecialReportCodesMap& map = MapSource ? MapSource(MapKind()) : SpecialReportCodesMap(MapKind());
  // With a limit of 100, a supplied map of 150 rows is read to row 99, one of 40 to its end.
  const size_t rows = std::min(map.size(), RowLimit());
  for (size_t row = 0; row < rows; ++row) {
    const TSpecialReportCodeRec& rec = map[row];
    if (rec.SpecialReportCodeType != Type || !TakesRow(Type, row, rec)) continue;
    auto item = std::make_unique<TSpecialReportCode>();
    item->SetSectionNo(rec.SectionNo);
    item->SetTL(rec.TL);
    item->SetRepDescription(rec.RepDescription);
    // Otherwise the item keeps -1, position not given.
    if (CopiesPosition()) item->Position = rec.Position;
    Add(std::move(item));
  }
}

// Row is the index in the whole map, not among matches, so supplied rows must keep their places:
// row 36 is refused for type 5 but taken for type 6.
bool TRT1590SpecialReportCodesList::TakesRow(uint32_t Type, size_t Row, const TSpecialReportCodeRec&) const {
  if (Type == 5) return Row != 33 && Row != 36 && Row != 37;
  if (Type == 6) return Row != 53 && Row != 56 && Row != 57;
  return true;
}

}  // namespace panel
