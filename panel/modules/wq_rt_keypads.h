// The keypads on the bus of the WQ/RT panels: plain holders of the keypad's input count,
// the zone assigned to its input and four hold-Q zone slots, which the WQ/RT panel classes
// fill from their own images and read back (the J51LX adds a supervision option).
#pragma once

#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"
#include "panel/modules/module_interfaces.h"

#include <array>
#include <cstdint>

namespace panel {

class TWQ_RT_Keypad : public TPanelModule, public IWQRTHoldQKeypad {
  NX_CLASS(TWQ_RT_Keypad, TPanelModule)
 public:
  TWQ_RT_Keypad() = default;

  // 1 for every model.
  int32_t NbrInput() const { return FNbrInput; }
  int32_t ZoneAssigned() const override { return FZoneAssigned; }
  void SetZoneAssigned(int32_t Value) override { StoreAndMark(*this, FZoneAssigned, Value); }
  // The hold-Q count: 4.
  int32_t NbrHoldQ() const override { return FNbrHoldQ; }
  // Slot HoldQNo (1 to 4): its zone, 0 for none; outside the slots 0 and no write.
  uint8_t GetHoldQZones(int64_t HoldQNo) const override;
  void SetHoldQZones(int64_t HoldQNo, uint8_t Value) override;

  // The module part; from another WQ/RT keypad its hold-Q count and slots and the assigned
  // zone. Not the input count or Supervision.
  void Assign(const netmsg::TPersistent& Source) override;
  // The inherited step (OnModuleFilled), then OnFillModule.
  void FillModule() override;

  // The model for a family byte; nil for a family outside the table. Family 27 is the touch
  // keypad TGZ41, made by its registered name, without internal mapping.
  static TModulePtr CreateKeypad(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelVersion,
                                 uint32_t PanelRevision);

 protected:
  int32_t FNbrInput = 0;

 private:
  int32_t FZoneAssigned = 0;
  int32_t FNbrHoldQ = 4;
  std::array<uint8_t, 4> FHoldQZones{};
};

class TJ50 : public TWQ_RT_Keypad {
  NX_CLASS(TJ50, TWQ_RT_Keypad)
 public:
  TJ50() { FNbrInput = 1; }
};

class TJ51 : public TWQ_RT_Keypad {
  NX_CLASS(TJ51, TWQ_RT_Keypad)
 public:
  TJ51() { FNbrInput = 1; }
};

class TJ52 : public TWQ_RT_Keypad {
  NX_CLASS(TJ52, TWQ_RT_Keypad)
 public:
  TJ52() { FNbrInput = 1; }
};

class TJ917 : public TWQ_RT_Keypad {
  NX_CLASS(TJ917, TWQ_RT_Keypad)
 public:
  TJ917() { FNbrInput = 1; }
};

class TJ51Plus : public TJ51 {
  NX_CLASS(TJ51Plus, TJ51)
};

class TJ51LCD : public TJ51 {
  NX_CLASS(TJ51LCD, TJ51)
 public:
  TJ51LCD() { FNbrInput = 1; }
};

class TJ51LPlus : public TJ51LCD {
  NX_CLASS(TJ51LPlus, TJ51LCD)
};

class TJ51LX : public TJ51LCD {
  NX_CLASS(TJ51LX, TJ51LCD)
 public:
  bool Supervision() const { return FSupervision; }
  void SetSupervision(bool Value) { StoreAndMark(*this, FSupervision, Value); }

 private:
  bool FSupervision = false;
};

}  // namespace panel
