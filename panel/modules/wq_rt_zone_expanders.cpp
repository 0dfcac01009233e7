/*
 * Builds a zone expander from its family byte and lets the owner's handlers work on it, running
 * the inherited step before the event in both overrides.
 */
#include "panel/modules/wq_rt_zone_expanders.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TWQ_RT_ZoneExpander, NX_PROP_RO(NbrInput, NbrInput))
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_QRX2)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_YV5, NX_PROP_RW(YV5ID, YV5ID, SetYV5ID))
HRVS_DEFINE_CREATED_CLASS(TRT_YV5)
HRVS_DEFINE_CREATED_CLASS(TRT_OBLYV5)

void TWQ_RT_ZoneExpander::FillModule() {
  TPanelModule::FillModule();
  if (OnFillModule) OnFillModule(this);
}

void TWQ_RT_ZoneExpander::UpdateModule() {
  TPanelModule::UpdateModule();
  if (OnUpdateModule) OnUpdateModule(this);
}

TModulePtr TWQ_RT_ZoneExpander::CreateZoneExpander(uint8_t AFamily, uint8_t /*Version*/, uint8_t /*Revision*/) {
  // Version and revision play no part; family 61, for example, reaches the default and gives a
  // null pointer.
  switch (AFamily) {
    case 52: return CreatePanelModule<TRT_OBLYV5>();
    case 60: return CreatePanelModule<TWQ_RT_QRX2>();
    case 63: return CreatePanelModule<TRT_YV5>();
    default: return nullptr;
  }
}

}  // namespace panel
