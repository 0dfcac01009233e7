/*
 * Copies item values between two lists by index, without changing how many items the target has.
 */
#include "panel/items/item_lists.h"

#include "foundation/errors.h"

namespace panel {

void AssignEachItemFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                        const char* CountMessage) {
  for (int k = 0; k < Target.Count(); ++k) {
    // Checked per item: with 3 targets and 2 sources, the first two are already assigned when this
    // raises.
    if (k >= Source.Count()) throw foundation::Exception(CountMessage);
    foundation::THalvionObject* item = Target.GetItem(k);
    const foundation::THalvionObject* source = Source.GetItem(k);
    if (item && source) item->Assign(*source);
  }
}

}  // namespace panel
