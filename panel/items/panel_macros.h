// The panel macros of the record-based family: a number and a label each.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"

#include <cstdint>
#include <string>

namespace panel {

class TPanelMacro : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelMacro, foundation::TCustomHalvionObject)
 public:
  TPanelMacro() = default;
  explicit TPanelMacro(foundation::IHvxIntfBase* OwnerObject) : TPanelMacro() { SetOwner(OwnerObject); }

  // The macro's position in its list.
  int32_t MacroIndex = 0;
  int32_t MacroUID() const { return FMacroUID; }
  void SetMacroUID(int32_t Value) { StoreAndMark(*this, FMacroUID, Value); }
  const std::string& MacroLabel() const { return FMacroLabel; }
  void SetMacroLabel(const std::string& Value) { StoreAndMark(*this, FMacroLabel, Value); }

  // The item's copy; from another macro also MacroUID and MacroLabel (not MacroIndex).
  void Assign(const netmsg::TPersistent& Source) override;
  // Copies nothing; false.
  bool CopyFrom(const TPanelMacro* Source) { return false; }

 private:
  int32_t FMacroUID = 0;
  std::string FMacroLabel;
};

class TPanelMacroList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TPanelMacroList, TPanelMacro)
 public:
  // The inherited factory; the new macro's MacroIndex is its position.
  foundation::THalvionObject* AddNewItem() override;
};

}  // namespace panel
