#include "panel/modules/module_holders.h"

#include "panel/module_factory.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/modules/ybus_modules.h"

namespace panel {

namespace {

TModulePtr CreateYBus(uint8_t Family, int32_t ModuleIndex, uint8_t Version, uint8_t Revision, uint32_t PanelID) {
  return TYBusModule::CreateYBusModule(Family, static_cast<uint32_t>(ModuleIndex), Version, Revision, PanelID);
}

// The WQ wireless modules take the place of the MG ones: product group 0xA5.
TModulePtr CreateWQ(uint8_t ProductGroup, uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t PanelID) {
  return TWQModule::CreateWQModule(ProductGroup, Family, PanelID, Revision, Version);
}

}  // namespace

void RegisterModuleHolders() {
  TModuleFactories& factories = ModuleFactories();
  factories.CreateYBusModule = &CreateYBus;
  factories.CreateMGModule = &CreateWQ;
  factories.CreateWQRTKeypad = &TWQ_RT_Keypad::CreateKeypad;
  factories.CreateWQRTZoneExpander = &TWQ_RT_ZoneExpander::CreateZoneExpander;
  // The wireless classes a stored list names, in their unit's order (the wireless base is
  // never stored by itself).
  for (const netmsg::TClassInfo* info :
       {&TWQModule::StaticClassInfo(), &TWQWirelessKeypad::StaticClassInfo(), &TWQWirelessRepeater::StaticClassInfo(),
        &TWQWirelessSiren::StaticClassInfo(), &TWQ1550WirelessRepeater::StaticClassInfo()})
    netmsg::RegisterClass(*info);
}

}  // namespace panel
