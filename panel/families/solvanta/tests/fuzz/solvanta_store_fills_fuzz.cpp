// A whole record store comes from a file or a panel: any bytes read as a store stream (the
// record-type group form the store is saved in) must, when they load, fill every programming
// list of the panel into a caller's copy, from the file image and from the device image,
// without crashing, hanging or leaking, and leave the panel reading the file image. The 4,000
// users and the 384 zones are left to the user-record and zone-record targets, which fill them
// from any such records: filling them here too would make one input take seconds under the
// sanitizers.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_model_classes.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  // One panel for every input: the fills leave its own lists alone and each input replaces
  // its whole store (making a panel with its 4,000 users takes longer than the fills).
  static auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  try {
    panel::solvanta_testing::LoadStore(*panel, std::string(reinterpret_cast<const char*>(data), size));
  } catch (...) {
    // A stream the store refuses loads nothing; the fills below still run on what it kept.
  }
  for (panel::solvanta_testing::TRoundTripList& list : panel::solvanta_testing::RoundTripLists()) {
    if (list.Name == "users" || list.Name == "user report codes" || list.Name == "zones" ||
        list.Name == "zone report codes")
      continue;
    if (!list.Fill(*panel)) std::abort();
  }
  panel::TSolvanta_VirtualInputList inputs;
  panel::TSolvanta_VirtualInputReportCodeList codes;
  panel->FillVirtualInputProgrammingList(&inputs, &codes, panel::TEEpromFileType::eeDevice, true);
  panel::TDoorList doors;
  panel->FillAccessDoorProgrammingList(&doors, panel::TEEpromFileType::eeDevice, true);
  if (panel->DSMDataType() != panel::TDataType::dtFile || panel->DSMan()->WritesHeld) std::abort();
  for (uint32_t type = 0; type <= 34; ++type) (void)panel->GetPanelUsedRecNoList(type);
  return 0;
}
