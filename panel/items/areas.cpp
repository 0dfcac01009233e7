/*
 * Keeps an area's label, keypad label and status, and the list that holds areas. The setters for
 * label and status mark the area changed when the value differs; Assign writes the fields directly
 * and so bypasses that marking. The list labels a new area once the base list has made it.
 * CopyList rebuilds the items before assigning them, while SyncList keeps the items it has and
 * needs a source at least as long.
 */
#include "panel/items/areas.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TBasePanelPartition)
NX_DEFINE_CLASS(TPanelPartition)
NX_DEFINE_CLASS(TPartitionList)

std::u16string NumberedLabel(int TextId, const std::string& Word, uint32_t Number, const char* Separator) {
  return netmsg::Utf8ToWide(foundation::TranslateConst(TextId, Word) + Separator + std::to_string(Number));
}

void SyncItemsFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                   const netmsg::TClassInfo& ItemClass) {
  // Assigning comes before the length check, so a short source still updates the items it covers.
  // With 3 source items and 5 in Target, items 0 to 2 are handled and the error then names index
  // 3, the first without a source.
  AssignItemsFrom(Target, Source, ItemClass);
  if (Source.Count() < Target.Count())
    throw foundation::EListError("List index out of bounds (" + std::to_string(Source.Count()) + ")");
}

// ---- TBasePanelPartition --------------------------------------------------------------------------

TBasePanelPartition::TBasePanelPartition() { FPartitionStatus.Include(TPartitionStatus::ptNone); }

void TBasePanelPartition::SetPartitionNo(uint32_t Value) { No = Value; }

void TBasePanelPartition::SetPartitionLabel(const std::u16string& Value) {
  if (StoreIfDifferent(FPartitionLabel, Value)) SetChanged(true);
}

void TBasePanelPartition::SetLCDPartitionLabel(const std::string& Value) { FLCDPartitionLabel = Value; }

void TBasePanelPartition::SetPartitionStatus(const TPartitionsStatus& Value) {
  if (StoreIfDifferent(FPartitionStatus, Value)) SetChanged(true);
}

void TBasePanelPartition::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TBasePanelPartition*>(&Source)) {
    // Takes the label the source shows, so a label computed for a blank one becomes stored text
    // here.
    FPartitionLabel = source->GetPartitionLabel();
    FLCDPartitionLabel = source->FLCDPartitionLabel;
    FPartitionStatus = source->FPartitionStatus;
  }
}

bool TBasePanelPartition::IsDifferent(const foundation::THalvionObject* Source) const {
  if (foundation::THalvionObject::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TBasePanelPartition*>(Source);
  if (!source) return false;
  return FPartitionLabel != source->GetPartitionLabel() || !(FPartitionStatus == source->FPartitionStatus);
}

// ---- TPartitionList --------------------------------------------------------------------------------

TPartitionList::TPartitionList() { SetClassRef(&TPanelPartition::StaticClassInfo()); }

foundation::THalvionObject* TPartitionList::AddNewItem() {
  // The base list runs first because the label is built from the item's number: number 4 gives
  // "Area 4" when the word is untranslated.
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* area = dynamic_cast<TBasePanelPartition*>(item))
    area->SetPartitionLabel(NumberedLabel(416, "Area", area->PartitionNo()));
  return item;
}

void TPartitionList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TPartitionList*>(Source))
    AssignItemsFrom(*this, *Source, foundation::THalvionObject::StaticClassInfo());
}

void TPartitionList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  SyncItemsFrom(*this, *Source, TPanelPartition::StaticClassInfo());
}

}  // namespace panel
