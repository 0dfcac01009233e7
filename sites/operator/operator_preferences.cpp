/*
 * Names the two flags that are streamed and copies them between preference objects.
 */
#include "sites/operator/operator_preferences.h"

namespace sites {

NX_DEFINE_CLASS(TOperatorPreferences, NX_PROP(Changed), NX_PROP(AutoCloseDialogBox))

void TOperatorPreferences::Assign(const netmsg::TPersistent& Source) {
  if (const auto* source = dynamic_cast<const TOperatorPreferences*>(&Source)) {
    // Takes the source's flag; the copy itself does not raise it.
    Changed = source->Changed;
    AutoCloseDialogBox = source->AutoCloseDialogBox;
    return;
  }
  netmsg::TPSPersistent::Assign(Source);
}

}  // namespace sites
