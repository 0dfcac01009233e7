/*
 * Refills a list with new items made from the source items' own classes, in source order.
 */
#include "panel/modules/holder_lists.h"

#include <memory>

namespace panel {

void CopyHolderList(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                    const netmsg::TClassInfo& ItemClass) {
  // Leaving before Clear matters for a self copy, which would otherwise empty its own source.
  if (!Source || Source == &List) return;
  List.Clear();
  const bool sameClass = &Source->ClassInfo() == &List.ClassInfo();
  for (int k = 0; k < Source->Count(); ++k) {
    const foundation::THalvionObject* item = Source->GetItem(k);
    if (!item || !item->ClassInfo().InheritsFrom(ItemClass)) continue;
    std::unique_ptr<netmsg::TPersistent> copy = item->ClassInfo().CreateInstance();
    if (sameClass) copy->Assign(*item);
    List.Add(std::move(copy));
  }
}

}  // namespace panel
