#pragma once
// The two sites the Quillor fuzz targets drive: an OLA panel (variable-length frames) and a
// WQ/RT/Y panel (37-byte frames). Each fuzz source is its own translation unit in one
// executable, so each keeps its own pair (anonymous namespace).
#include <cstdint>

#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/testing/fuzz_site.h"
#include "netmsg/message_units.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

namespace {

using FuzzSite = comm::fuzz_site::TFuzzSite<comm::TQuillorCOMProtocol>;

// Site 0 is the OLA panel, site 1 the WQ/RT/Y panel; made on the first call.
FuzzSite& QuillorFuzzSite(int Index) {
  static FuzzSite* sites[2] = {nullptr, nullptr};
  if (!sites[0]) {
    netmsg::RegisterNetmsgUnits();
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterVentrimaPanelClasses();
    panel::RegisterWQRTPanels();
    const auto afterCreation = [](FuzzSite& s) { s.site.BaseSiteManager()->AfterCreation(&s.account); };
    sites[0] = new FuzzSite(41251, 0x02, 0x10, comm::CreateQuillorSiteManager, afterCreation);
    sites[1] = new FuzzSite(42014, 0x02, 0x30, comm::CreateQuillorSiteManager, afterCreation);
  }
  return *sites[Index];
}

}  // namespace
