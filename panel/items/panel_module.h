// The root of the bus modules a panel holds (keypads, zone expanders, output and access
// modules). Zones and key switches refer to a module without owning it: whoever frees a
// module (the panel's module list) clears the references its zones hold first.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <functional>
#include <string>

namespace panel {

class TPanelModule;
// The module and its new label as a short text (at most 255 bytes).
using TModuleLabelChanged = std::function<void(TPanelModule* Sender, const std::string& ModuleName)>;

class TPanelModule : public foundation::THalvionObject {
  NX_CLASS(TPanelModule, foundation::THalvionObject)
 public:
  TPanelModule() = default;
  explicit TPanelModule(foundation::IHvxIntfBase* OwnerObject) : TPanelModule() { SetOwner(OwnerObject); }

  const std::u16string& ModuleLabel() const { return FModuleLabel; }
  // A different label is stored, marks the module changed and is announced through
  // OnModuleLabelChanged.
  void SetModuleLabel(const std::u16string& Value);

  TModuleLabelChanged OnModuleLabelChanged;

 private:
  std::u16string FModuleLabel;
};

}  // namespace panel
