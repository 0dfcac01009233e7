// PGM, report-code and macro record groups come from the panel: any bytes stored in the groups
// of record types 2, 17 and 34 must fill the PGMs, the ten special report-code lists and the
// macros and write back through their writers without crashing, hanging or leaking. The input
// is a run of entries: a type byte (2, 17 or 34 by its value modulo 3), record number, group
// id, length, then the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_macros.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/pgms.h"
#include "panel/items/special_report_codes.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  static constexpr uint32_t kTypes[] = {2, 17, 34};
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  // The family's tables give the lists no events: a one-group and a two-group list get more
  // items than their groups hold, the others what they hold.
  panel::TSpecialReportCodesList* lists[] = {
      panel->GetSpecialSystemReportCodeslist(), panel->GetTroubleRestoreReportCodeslist(),
      panel->GetModuleTroubleReportCodesList(), panel->GetIPTroubleRestoreReportCodesList()};
  const int counts[] = {16, 20, 32, 40};
  for (int i = 0; i < 4; ++i) lists[i]->CreateItems(&panel::TSpecialReportCode::StaticClassInfo(), counts[i]);
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return kTypes[B % 3u]; },
                                      [](uint8_t B) { return uint32_t{B}; });
  panel->FillPGMGroup();
  panel->FillSpecialReportCodes();
  panel->FillMacros();
  // Everything written back as edited, then the defaults of one of each.
  panel::TPGMList* pgms = panel->GetPGMList();
  for (int i = 0; i < pgms->Count(); ++i) pgms->GetItem(i)->SetChanged(true);
  panel->SetPGMList(pgms);
  panel->SetPGM(pgms->GetItem(0), false);
  for (panel::TSpecialReportCodesList* list : lists) {
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->SetChanged(true);
    panel->UpdateSpecialReportingCodeList(list);
  }
  panel::TPanelMacroList* macros = panel->PanelMacroList();
  for (int i = 0; i < macros->Count(); ++i) macros->GetItem(i)->SetChanged(true);
  panel->SetPanelMacroList(macros);
  panel->LoadPGMDefault(1);
  panel->LoadMacroDefault(0);
  return 0;
}
