// The zone expanders on the bus of the WQ/RT panels. They hold no programming of their own:
// the owning panel keeps everything in its image and maps it itself, answering the modules'
// fill and update events; it sets and reads back the expander number of the eight-zone
// models (YV5ID).
#pragma once

#include "netmsg/published_properties.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"

#include <cstdint>

namespace panel {

enum class TYV5ID : uint8_t { zid_Unknown, zid_A, zid_B, zid_C };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TYV5ID, "zid_Unknown", "zid_A", "zid_B", "zid_C");
}  // namespace netmsg

namespace panel {

class TWQ_RT_ZoneExpander : public TPanelModule {
  NX_CLASS(TWQ_RT_ZoneExpander, TPanelModule)
 public:
  TWQ_RT_ZoneExpander() = default;

  int32_t NbrInput() const { return FNbrInput; }

  // The inherited step (OnModuleFilled), then OnFillModule.
  void FillModule() override;
  // The inherited step (OnUpdateModule), then OnUpdateModule once more.
  void UpdateModule() override;

  // 52 a TRT_OBLYV5, 60 a TWQ_RT_QRX2, 63 a TRT_YV5; nil for any other family.
  static TModulePtr CreateZoneExpander(uint8_t AFamily, uint8_t Version, uint8_t Revision);

 protected:
  int32_t FNbrInput = 8;
};

class TWQ_RT_QRX2 : public TWQ_RT_ZoneExpander {
  NX_CLASS(TWQ_RT_QRX2, TWQ_RT_ZoneExpander)
 public:
  TWQ_RT_QRX2() { FNbrInput = 1; }
};

class TWQ_RT_YV5 : public TWQ_RT_ZoneExpander {
  NX_CLASS(TWQ_RT_YV5, TWQ_RT_ZoneExpander)
 public:
  TYV5ID YV5ID() const { return FYV5ID; }
  // Stored without a change mark.
  void SetYV5ID(TYV5ID Value) { FYV5ID = Value; }

 private:
  TYV5ID FYV5ID = TYV5ID::zid_Unknown;
};

class TRT_YV5 : public TWQ_RT_YV5 {
  NX_CLASS(TRT_YV5, TWQ_RT_YV5)
};

class TRT_OBLYV5 : public TWQ_RT_YV5 {
  NX_CLASS(TRT_OBLYV5, TWQ_RT_YV5)
};

}  // namespace panel
