// The module factory: the bus-module object for a product code, firmware and panel. The
// code's high byte is the product group, its low byte the family; the family and the
// panel's product id choose a module family's factory, which picks the class. The module
// families enter their factories in ModuleFactories() at start; a factory not entered yet
// answers nil and a log line naming it. Factories make modules through CreatePanelModule.
// Main thread only (registration included, before the first module is made).
#pragma once

#include "panel/items/panel_module.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TDSMemoryStream;

using TModulePtr = std::unique_ptr<TPanelModule>;

// The family factories, by the arguments each takes (Version and Revision are the module's).
struct TModuleFactories {
  // (family, Version, Revision, PanelID)
  using TByPanel = TModulePtr (*)(uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t PanelID);
  // (family, Version, Revision)
  using TPlain = TModulePtr (*)(uint8_t Family, uint8_t Version, uint8_t Revision);
  using TWQRTKeypad = TModulePtr (*)(uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t PanelVersion,
                                     uint32_t PanelRevision);
  using TYBus = TModulePtr (*)(uint8_t Family, int32_t ModuleIndex, uint8_t Version, uint8_t Revision,
                               uint32_t PanelID);
  using TMG = TModulePtr (*)(uint8_t ProductGroup, uint8_t Family, uint8_t Version, uint8_t Revision,
                             uint32_t PanelID);
  using TCamera = TModulePtr (*)();

  TByPanel CreateKeypad = nullptr;               // TKeypadModule
  TWQRTKeypad CreateWQRTKeypad = nullptr;        // TWQ_RT_Keypad
  TByPanel CreateAccessModule = nullptr;         // TAccessModule
  TByPanel CreateExtraModule = nullptr;          // TExtraModule
  TYBus CreateYBusModule = nullptr;              // TYBusModule
  TByPanel CreatePGMExpander = nullptr;          // TPGMExpander
  TPlain CreateZoneExpander = nullptr;           // TKRNZoneExpander
  TPlain CreateWQRTZoneExpander = nullptr;       // TWQ_RT_ZoneExpander
  TPlain CreateReceiver = nullptr;               // TWirelessReceiver
  TPlain CreateSPReceiver = nullptr;             // TSPWirelessReceiver
  TPlain CreateRiloModule = nullptr;             // TRiloModule
  TPlain CreateTouchScreenModule = nullptr;      // TTouchScreenModule
  TPlain CreatePIRModule = nullptr;              // TBasePIRModule
  TMG CreateMGModule = nullptr;                  // TMGModule
  TCamera CreateCV47Module = nullptr;            // TCV47Module
  TCamera CreateCV48Module = nullptr;            // TCV48Module
};

// The process-wide table the module families fill.
TModuleFactories& ModuleFactories();

// Product group 0 and a wireless detector family (32, 33, 35, 37, 39, 40, 41, 43, 45, 46).
bool IsWirelessModule(const std::string& SN);
bool IsWirelessModule(uint32_t ProductID);

// The module for the product code SN (four hexadecimal characters; a shorter code is read
// as far as it goes). Sets SerialNo and FamilyType (unless the placeholder serial "000000"
// was given), Version and Revision when Version is not 0, PanelID, the owner,
// UseInternalMapping (false and EEPROM size 0 outside the panels that map their modules)
// and, with both streams given, the images. Nil when no module fits. ARaiseException has
// no effect.
TModulePtr CreateModule(const std::string& SN, const TDSMemoryStream* FileModuleData,
                        const TDSMemoryStream* DeviceModuleData, uint8_t Version, uint8_t Revision, uint32_t PanelID,
                        void* Owner, uint32_t PanelVersion, uint32_t PanelRevision, bool ARaiseException = false);

}  // namespace panel
