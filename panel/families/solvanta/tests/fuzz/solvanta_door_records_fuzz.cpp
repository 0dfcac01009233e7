// Door record groups come from the panel: any bytes stored in the groups of record type 5 must
// fill the doors and write back through the door writers without crashing, hanging or leaking.
// The input is a run of entries: a byte (ignored), door number, group id (253 to 255 for the
// program-side groups 65537 to 65539), length, then the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/doors.h"
#include "panel/items/panel_model_classes.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t) { return 5u; },
                                      [](uint8_t B) { return B >= 253 ? 65537u + (B - 253u) : uint32_t{B}; });
  panel->FillDoorList();
  // Every door written back as edited, then the defaults of one.
  panel::TDoorList* doors = panel->GetDoorList();
  for (int i = 0; i < doors->Count(); ++i) doors->GetItem(i)->SetChanged(true);
  panel->SetDoorList(doors);
  panel->LoadDoorDefault(1);
  return 0;
}
