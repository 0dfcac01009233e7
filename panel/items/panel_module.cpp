#include "panel/items/panel_module.h"

#include "netmsg/published_properties.h"
#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TPanelModule)

void TPanelModule::SetModuleLabel(const std::u16string& Value) {
  if (!StoreIfDifferent(FModuleLabel, Value)) return;
  PropertyChanged();
  if (OnModuleLabelChanged) OnModuleLabelChanged(this, CutShortText(netmsg::WideToUtf8(FModuleLabel)));
}

}  // namespace panel
