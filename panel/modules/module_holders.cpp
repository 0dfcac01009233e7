#include "panel/modules/module_holders.h"

#include "panel/module_factory.h"
#include "panel/modules/ybus_modules.h"

namespace panel {

namespace {

TModulePtr CreateYBus(uint8_t Family, int32_t ModuleIndex, uint8_t Version, uint8_t Revision, uint32_t PanelID) {
  return TYBusModule::CreateYBusModule(Family, static_cast<uint32_t>(ModuleIndex), Version, Revision, PanelID);
}

}  // namespace

void RegisterModuleHolders() {
  TModuleFactories& factories = ModuleFactories();
  factories.CreateYBusModule = &CreateYBus;
}

}  // namespace panel
