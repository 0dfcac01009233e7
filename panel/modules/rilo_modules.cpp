/*
 * Turns a family letter into a Rilo module object and gives the two kinds of device their image
 * size and address intervals. RegisterRiloModules has to run before the factory can make one: it
 * enters CreateRiloModuleByFamily, which reads the family byte as a letter and hands it to
 * CreateRiloModule. The model classes have no set-up of their own, so what a TQM2 or a TZSA2
 * starts with comes from the TRiloController or TRiloSwitch constructor. Filling and updating go
 * to the inherited step or to the owner's event, as UseInternalMapping says.
 */
#include "panel/modules/rilo_modules.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TRiloModule)
HRVS_DEFINE_CREATED_CLASS(TRiloController)
HRVS_DEFINE_CREATED_CLASS(TRiloSwitch)
HRVS_DEFINE_CREATED_CLASS(TUA5S)
HRVS_DEFINE_CREATED_CLASS(TUV5)
HRVS_DEFINE_CREATED_CLASS(TQM2)
HRVS_DEFINE_CREATED_CLASS(TQM3)
HRVS_DEFINE_CREATED_CLASS(TZCB2)
HRVS_DEFINE_CREATED_CLASS(TZSA2)
HRVS_DEFINE_CREATED_CLASS(TZSA6)
HRVS_DEFINE_CREATED_CLASS(TZSA3)
HRVS_DEFINE_CREATED_CLASS(TZVCA2)
HRVS_DEFINE_CREATED_CLASS(TZVCA6)
HRVS_DEFINE_CREATED_CLASS(TZSIN3)

namespace {

constexpr int32_t kRiloImageSize = 0x8000;
constexpr int32_t kRiloBlockSize = 32;

}  // namespace

// Without internal mapping and without a handler the call does nothing.
void TRiloModule::FillModule() {
  if (UseInternalMapping) TPanelModule::FillModule();
  else if (OnFillModule) OnFillModule(this);
}

void TRiloModule::UpdateModule() {
  if (UseInternalMapping) TPanelModule::UpdateModule();
  else if (OnUpdateModule) OnUpdateModule(this);
}

TModulePtr TRiloModule::CreateRiloModule(char AFamily, uint8_t /*Version*/, uint8_t /*Revision*/) {
  // Case counts: 65 ('A') makes a TQM2, 97 ('a') gives nullptr, so the caller has to test the
  // result.
  switch (AFamily) {
    case 'A': return CreatePanelModule<TQM2>();
    case 'B': return CreatePanelModule<TQM3>();
    case 'H': return CreatePanelModule<TUV5>();
    case 'I': return CreatePanelModule<TUA5S>();
    case 'P': return CreatePanelModule<TZSA3>();
    case 'Q': return CreatePanelModule<TZVCA2>();
    case 'R': return CreatePanelModule<TZVCA6>();
    case 'S': return CreatePanelModule<TZCB2>();
    case 'T': return CreatePanelModule<TZSA2>();
    case 'U': return CreatePanelModule<TZSA6>();
    case 'V': return CreatePanelModule<TZSIN3>();
    default: return nullptr;
  }
}

TModulePtr TRiloModule::CreateRiloModuleByFamily(uint8_t AFamily, uint8_t Version, uint8_t Revision) {
  return CreateRiloModule(static_cast<char>(AFamily), Version, Revision);
}

TRiloController::TRiloController() {
  SetVersion(1);
  SetRevision(0);
  // The size is set here because InitEEpromSize is empty for this line; 0x8000 is 32768, above the
  // last interval's end, 31744.
  EepromManager().SetEEpromSize(kRiloImageSize);
  AddressList().BlockSize = kRiloBlockSize;
  AddressList().AddAddressInterval(16, 21119, true);
  AddressList().AddAddressInterval(21152, 22160, true);
  AddressList().AddAddressInterval(30464, 31744, true);
}

TRiloSwitch::TRiloSwitch() {
  SetVersion(1);
  SetRevision(0);
  EepromManager().SetEEpromSize(kRiloImageSize);
  AddressList().BlockSize = kRiloBlockSize;
  AddressList().AddAddressInterval(32, 3247, true);
  AddressList().AddAddressInterval(4096, 4351, false);
}

void RegisterRiloModules() {
  ModuleFactories().CreateRiloModule = &TRiloModule::CreateRiloModuleByFamily;
  for (const netmsg::TClassInfo* info :
       {&TRiloModule::StaticClassInfo(), &TRiloController::StaticClassInfo(), &TRiloSwitch::StaticClassInfo(),
        &TUA5S::StaticClassInfo(), &TUV5::StaticClassInfo(), &TQM2::StaticClassInfo(), &TQM3::StaticClassInfo(),
        &TZCB2::StaticClassInfo(), &TZSA2::StaticClassInfo(), &TZSA6::StaticClassInfo(), &TZSA3::StaticClassInfo(),
        &TZVCA2::StaticClassInfo(), &TZVCA6::StaticClassInfo(), &TZSIN3::StaticClassInfo()})
    netmsg::RegisterClass(*info);
}

}  // namespace panel
