// Keypad, utility-key, module, module-label and reader records come from the panel: any bytes
// stored in the groups of record types 9, 19, 21, 22 and 33 must fill the keypads, utility
// keys and readers, answer the module lookups and write back through the writers without
// crashing, hanging or leaking. The input is a run of entries: a type byte (9, 19, 21, 22 or 33
// by its value modulo 5), record number, group id (255 the pseudo group 65536), length, then
// the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/acm_readers.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/panel_model_classes.h"
#include "panel/options/solvanta_ip_receivers.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  static constexpr uint32_t kTypes[] = {9, 19, 21, 22, 33};
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return kTypes[B % 5u]; },
                                      [](uint8_t B) { return B == 255 ? uint32_t{65536} : uint32_t{B}; });
  panel->FillKeypadNumbering();
  panel->FillKeypadLabels();
  panel->FillKeypadUsed();
  panel->FillUtilityKeyLabels();
  panel->FillUtilityKeyUsed();
  panel->FillReadersOnACM();
  // The module lookups with the serials the readers hold, and a label for the first of them.
  panel::TReaderOnACMList* readers = panel->ReaderOnACMList();
  for (int i = 0; i < readers->Count() && i < 4; ++i) {
    const std::string serial = readers->GetItem(i)->ACMSerial();
    if (panel->FindModuleRecord(serial) > 0) {
      (void)panel->GetModuleLabel(serial);
      panel->SetModuleLocation(serial, panel->GetModuleLocation(serial) + "x");
    }
    (void)panel->GetModuleLabel(static_cast<int32_t>(i));
  }
  // Everything written back as edited, then the defaults of one of each.
  panel::TSolvanta_KeypadNumberingList* keypads = panel->Solvanta_KeypadNumberingList();
  for (int i = 0; i < keypads->Count(); ++i) {
    keypads->GetItem(i)->SetUsed(i % 2 == 0);
    keypads->GetItem(i)->SetChanged(true);
  }
  panel->SetSolvanta_KeypadNumberingList(keypads);
  panel::TSolvanta_UtilityKeyList* keys = panel->Solvanta_UtilityKeyList();
  for (int i = 0; i < keys->Count(); ++i) {
    keys->GetItem(i)->SetUsed(i % 3 == 0);
    keys->GetItem(i)->SetChanged(true);
  }
  panel->SetSolvanta_UtilityKeyList(keys);
  for (int i = 0; i < readers->Count(); ++i) {
    readers->GetItem(i)->SetUsed(i % 2 == 1);
    readers->GetItem(i)->SetChanged(true);
  }
  panel->SetReaderOnACMList(readers);
  panel->LoadKeypadNumberingDefault(0);
  panel->LoadUtilityKeyDefault(1);
  panel->LoadReaderOnACMDefault(1);
  return 0;
}
