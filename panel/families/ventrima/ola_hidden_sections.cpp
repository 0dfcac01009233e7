/*
 * Holds the hidden sections as a typed list and copies them position by position from another
 * list. SyncList takes over matching items, while CopyList first runs the base copy and then
 * assigns each section. A null source leaves the list unchanged.
 */
#include "panel/families/ventrima/ola_hidden_sections.h"

#include "foundation/errors.h"

#include "netmsg/published_properties.h"

namespace panel {

HRVS_OPTION_DEFINE(TOLAHiddenSection, HRVS_OLA_HIDDEN_SECTION)
NX_DEFINE_CLASS(TOLAHiddenSectionList)

TOLAHiddenSectionList::TOLAHiddenSectionList() { SetClassRef(&TOLAHiddenSection::StaticClassInfo()); }

// Delegates first, so the item class is set before the owner.
TOLAHiddenSectionList::TOLAHiddenSectionList(foundation::IHvxIntfBase* OwnerObject) : TOLAHiddenSectionList() {
  SetOwner(OwnerObject);
}

void TOLAHiddenSectionList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  AssignItemsFrom(*this, *Source, TOLAHiddenSection::StaticClassInfo());
}

void TOLAHiddenSectionList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  const auto* source = dynamic_cast<const TOLAHiddenSectionList*>(Source);
  if (!source) return;
  for (int i = 0; i < Count(); ++i) {
    // With 32 own sections and 30 in the source, this raises at i = 30, after the first 30 were
    // assigned.
    if (i >= source->Count()) throw foundation::Exception("TOLAHiddenSectionList.CopyList count");
    if (TOLAHiddenSection* own = GetItem(i))
      if (const TOLAHiddenSection* from = source->GetItem(i)) own->Assign(*from);
  }
}

}  // namespace panel
