// Helpers of the option objects that own lists or groups of other option objects.
#pragma once

#include "netmsg/object_model/halvion_object.h"

namespace panel {

// Copies the given list or group into the held one when the held one finds it different;
// true when it did.
template <class Held, class Given>
bool TakeIfDifferent(Held& held, const Given* Value) {
  if (!Value || Value == &held || !held.IsDifferent(Value)) return false;
  held.Assign(*Value);
  return true;
}

// Hooks an owned list: a change of one of its items marks the holder.
inline void HookList(foundation::THalvionObjectList& list, foundation::THalvionObject& holder) {
  list.OnObjectChangedInList = [&holder](netmsg::TPersistent*) { holder.SetChanged(true); };
}

}  // namespace panel
