// The home-automation devices of the Rilo line: controllers, which run the home-automation
// logic, and switches, which drive loads. Their settings are not decoded: each is a module
// object with a 32 KB programming image and the address intervals the protocols read, write
// or broadcast, so the image is copied, compared, stored and transferred whole. Main thread
// only.
#pragma once

#include "panel/items/panel_module.h"
#include "panel/module_factory.h"

#include <cstdint>

namespace panel {

class TRiloModule : public TPanelModule {
  NX_CLASS(TRiloModule, TPanelModule)
 public:
  TRiloModule() = default;

  // The images are sized by the controller and switch constructors.
  void InitEEpromSize() override {}
  // With internal mapping the inherited step (OnModuleFilled), otherwise OnFillModule.
  void FillModule() override;
  // With internal mapping the inherited step (OnUpdateModule), otherwise OnUpdateModule.
  void UpdateModule() override;

  // The model named by the family letter ('A' TQM2, 'B' TQM3, 'H' TUV5, 'I' TUA5S, 'P'
  // TZSA3, 'Q' TZVCA2, 'R' TZVCA6, 'S' TZCB2, 'T' TZSA2, 'U' TZSA6, 'V' TZSIN3); nil for any
  // other letter. Version and revision do not count.
  static TModulePtr CreateRiloModule(char AFamily, uint8_t Version, uint8_t Revision);
  // The module factory's entry: the family byte read as the letter.
  static TModulePtr CreateRiloModuleByFamily(uint8_t AFamily, uint8_t Version, uint8_t Revision);
};

// Firmware 1.0 until the factory stores the module's own; 32768 bytes, blocks of 32, three
// broadcast intervals: 16-21119, 21152-22160, 30464-31744.
class TRiloController : public TRiloModule {
  NX_CLASS(TRiloController, TRiloModule)
 public:
  TRiloController();
};

// Firmware 1.0 until the factory stores the module's own; 32768 bytes, blocks of 32,
// 32-3247 broadcast and 4096-4351 not.
class TRiloSwitch : public TRiloModule {
  NX_CLASS(TRiloSwitch, TRiloModule)
 public:
  TRiloSwitch();
};

#define HRVS_RILO_MODEL(Model, Parent)  \
  class Model : public Parent {         \
    NX_CLASS(Model, Parent)             \
   public:                              \
    Model() = default;                  \
  };
HRVS_RILO_MODEL(TUA5S, TRiloController)
HRVS_RILO_MODEL(TUV5, TRiloController)
HRVS_RILO_MODEL(TQM2, TRiloController)
HRVS_RILO_MODEL(TQM3, TRiloController)
HRVS_RILO_MODEL(TZCB2, TRiloSwitch)
HRVS_RILO_MODEL(TZSA2, TRiloSwitch)
HRVS_RILO_MODEL(TZSA6, TRiloSwitch)
HRVS_RILO_MODEL(TZSA3, TRiloSwitch)
HRVS_RILO_MODEL(TZVCA2, TRiloSwitch)
HRVS_RILO_MODEL(TZVCA6, TRiloSwitch)
HRVS_RILO_MODEL(TZSIN3, TRiloSwitch)
#undef HRVS_RILO_MODEL

// Enters CreateRiloModule in ModuleFactories() and registers the classes by name (from
// RegisterExtensionModules()).
void RegisterRiloModules();

}  // namespace panel
