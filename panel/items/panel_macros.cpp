/*
 * Copies a macro's number and label from another macro, and numbers each new list item by its
 * position.
 */
#include "panel/items/panel_macros.h"

#include "netmsg/published_properties.h"

namespace panel {

NX_DEFINE_CLASS(TPanelMacro)
HRVS_OPTION_LIST_DEFINE(TPanelMacroList, TPanelMacro, )

void TPanelMacro::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TPanelMacro*>(&Source);
  if (!source) return;
  FMacroUID = source->FMacroUID;
  FMacroLabel = source->FMacroLabel;
}

foundation::THalvionObject* TPanelMacroList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  // The item is already in the list here, so the third macro gets index 2.
  if (auto* macro = dynamic_cast<TPanelMacro*>(item)) macro->MacroIndex = Count() - 1;
  return item;
}

}  // namespace panel
