// What the holder lists of the bus modules share: a copy that makes only items of the list's
// item class.
#pragma once

#include "netmsg/object_model/halvion_object.h"

namespace panel {

// Clears List and makes a fresh item of the class of every source item derived from
// ItemClass (any other item is not made); when Source is of List's own class each new item
// first takes the source item it was made for. Nothing for no source or the list itself.
void CopyHolderList(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                    const netmsg::TClassInfo& ItemClass);

}  // namespace panel
