// Zone and virtual-input record groups come from the panel: any bytes stored in the groups of
// record types 0 and 1 must fill the zones, report codes, hardware inputs and virtual inputs
// and write back through the item writers without crashing, hanging or leaking.
// The input is a run of entries: record type (bit 0 of the byte), record number, group id
// (65537 for 255), length, then the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/key_switches.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/zones.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel->OnGetGUIDFromSN = [](panel::THalvion_Panel*, const std::string& Serial, platform::Guid& Guid) {
    Guid.D1 = static_cast<uint32_t>(Serial.size());
  };
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return uint32_t{B} & 1u; },
                                      [](uint8_t B) { return B == 255 ? 65537u : uint32_t{B}; });
  panel->FillZoneProgrammingGroup();
  panel->FillVirtualInputGroup();
  panel->FillHardwareInputGroup();
  panel->FillVirtualInputLabels();
  panel->FillZoneInactivityMonitorTimers();
  // Every item written back as edited.
  for (int i = 0; i < panel->GetZoneList()->Count(); ++i) panel->GetZoneList()->GetItem(i)->SetChanged(true);
  panel->SetZoneList(panel->GetZoneList());
  for (int i = 0; i < panel->Solvanta_VirtualInputList()->Count(); ++i)
    panel->Solvanta_VirtualInputList()->GetItem(i)->SetChanged(true);
  panel->SetSolvanta_VirtualInputList(panel->Solvanta_VirtualInputList());
  panel->UpdateZoneSerialNo(platform::Guid{1, 0, 0, {}}, "12345678");
  return 0;
}
