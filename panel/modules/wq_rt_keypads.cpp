/*
 * Creates the bus keypad that matches a family byte and keeps its assigned zone and hold-Q slots.
 * CreateKeypad returns null for an unlisted family. Filling runs the inherited step and then hands
 * the keypad to the OnFillModule handler.
 */
#include "panel/modules/wq_rt_keypads.h"

#include "foundation/helpers.h"
#include "panel/modules/keypads/keypad_module.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TWQ_RT_Keypad)
HRVS_DEFINE_CREATED_CLASS(TJ50)
HRVS_DEFINE_CREATED_CLASS(TJ51)
HRVS_DEFINE_CREATED_CLASS(TJ52)
HRVS_DEFINE_CREATED_CLASS(TJ917)
HRVS_DEFINE_CREATED_CLASS(TJ51Plus)
HRVS_DEFINE_CREATED_CLASS(TJ51LCD)
HRVS_DEFINE_CREATED_CLASS(TJ51LPlus)
HRVS_DEFINE_CREATED_CLASS(TJ51LX, NX_PROP_RW(Supervision, Supervision, SetSupervision))

namespace {

// The touch keypad by its registered name; the WQ/RT panel classes fill and collect it, so it
// maps nothing itself.
TModulePtr MakeTouchKeypad() {
  TModulePtr keypad = MakeModuleOfClass("TGZ41", TPanelModule::StaticClassInfo(), "TWQ_RT_Keypad.CreateKeypad");
  // Set before the keypad is handed out; a null result passes on to the caller of CreateKeypad.
  if (keypad) keypad->UseInternalMapping = false;
  return keypad;
}

}  // namespace

uint8_t TWQ_RT_Keypad::GetHoldQZones(int64_t HoldQNo) const {
  // Tested while still signed, so a negative number cannot turn into a huge index in the cast
  // below.
  if (HoldQNo < 1 || HoldQNo > static_cast<int64_t>(FHoldQZones.size())) return 0;
  return FHoldQZones[static_cast<size_t>(HoldQNo - 1)];
}

void TWQ_RT_Keypad::SetHoldQZones(int64_t HoldQNo, uint8_t Value) {
  if (HoldQNo < 1 || HoldQNo > static_cast<int64_t>(FHoldQZones.size())) return;
  StoreAndMark(*this, FHoldQZones[static_cast<size_t>(HoldQNo - 1)], Value);
}

void TWQ_RT_Keypad::Assign(const netmsg::TPersistent& Source) {
  // Runs before the class test, so a module of another kind still gives its common part.
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TWQ_RT_Keypad*>(&Source);
  if (!source || source == this) return;
  FNbrHoldQ = source->FNbrHoldQ;
  // The array keeps its four slots: the source's slots it has.
  for (int64_t n = 1; n <= source->FNbrHoldQ && n <= static_cast<int64_t>(FHoldQZones.size()); ++n)
    FHoldQZones[static_cast<size_t>(n - 1)] = source->FHoldQZones[static_cast<size_t>(n - 1)];
  // Like the slots, written straight to the field, without the StoreAndMark call of
  // SetZoneAssigned.
  FZoneAssigned = source->FZoneAssigned;
}

void TWQ_RT_Keypad::FillModule() {
  TPanelModule::FillModule();
  if (OnFillModule) OnFillModule(this);
}

TModulePtr TWQ_RT_Keypad::CreateKeypad(uint8_t AFamily, uint8_t /*Version*/, uint8_t /*Revision*/,
                                       uint32_t /*PanelVersion*/, uint32_t /*PanelRevision*/) {
  // The family byte alone decides; the version and revision arguments are ignored. Family 31 gives
  // a TJ51LX, whose input count of 1 comes from the TJ51LCD constructor.
  switch (AFamily) {
    case 17: return CreatePanelModule<TJ917>();
    case 18: return CreatePanelModule<TJ50>();
    case 19: return CreatePanelModule<TJ51>();
    case 20: return CreatePanelModule<TJ51Plus>();
    case 27: return MakeTouchKeypad();
    case 28: return CreatePanelModule<TJ52>();
    case 29: return CreatePanelModule<TJ51LPlus>();
    case 30: return CreatePanelModule<TJ51LCD>();
    case 31: return CreatePanelModule<TJ51LX>();
    default: return nullptr;
  }
}

}  // namespace panel
