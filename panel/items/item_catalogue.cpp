/*
 * Sets and copies the values of catalogue entries and versions, keeps the chosen version as the
 * entry's own copy rather than a reference into its version list, and clears quantities by passing
 * the reset from groups down to items.
 */
#include "panel/items/item_catalogue.h"

#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TItemVersion)
NX_DEFINE_CLASS(TItemVersionList)
NX_DEFINE_CLASS(TItemInfo)
NX_DEFINE_CLASS(TItemInfoList)
NX_DEFINE_CLASS(TGroupItemsInfo)
NX_DEFINE_CLASS(TGroupItemsInfoList)

void TItemVersion::SetVersion(const std::string& Value) { StoreIfDifferent(Version, Value); }
void TItemVersion::SetRevision(const std::string& Value) { StoreIfDifferent(Revision, Value); }
void TItemVersion::SetBuild(const std::string& Value) { StoreIfDifferent(Build, Value); }

void TItemVersion::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TItemVersion*>(&Source)) {
    Version = source->Version;
    Revision = source->Revision;
    Build = source->Build;
    // Only the pointer is copied, so both versions then refer to the same object and neither frees
    // it.
    ObjectRef = source->ObjectRef;
  }
}

TItemInfo::TItemInfo() : FVersions(std::make_unique<TItemVersionList>()) {}

TItemInfo::~TItemInfo() = default;

void TItemInfo::SetId(const std::string& Value) { StoreIfDifferent(Id, Value); }

void TItemInfo::SetVersionSelected(const TItemVersion* Value) {
  // Null keeps an earlier choice, so this setter cannot bring VersionSelected back to null.
  if (!Value) return;
  if (!FVersionSelected) FVersionSelected = std::make_unique<TItemVersion>();
  // Handing back the result of VersionSelected would otherwise copy the object onto itself.
  if (Value != FVersionSelected.get()) FVersionSelected->Assign(*Value);
}

void TItemInfoList::ResetItemsQuantity() {
  for (int k = 0; k < Count(); ++k)
    if (TItemInfo* item = GetItem(k)) item->Quantity = 0;
}

void TGroupItemsInfoList::ResetItemsQuantity() {
  for (int k = 0; k < Count(); ++k)
    if (TGroupItemsInfo* group = GetItem(k)) group->ResetItemsQuantity();
}

}  // namespace panel
