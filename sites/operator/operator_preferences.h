// An operator's preferences: two flags, both streamed.
#pragma once

#include "netmsg/published_properties.h"

namespace sites {

class TOperatorPreferences : public netmsg::TPSPersistent {
  NX_CLASS(TOperatorPreferences, netmsg::TPSPersistent)
 public:
  TOperatorPreferences() = default;

  bool Changed = false;
  bool AutoCloseDialogBox = false;

  // From another TOperatorPreferences both flags; any other source goes to the base.
  void Assign(const netmsg::TPersistent& Source) override;
};

}  // namespace sites
