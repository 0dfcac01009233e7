// Schedule, holiday-group and access-level record groups come from the panel: any bytes stored
// in the groups of record types 6, 7 and 8 must fill the three lists and write back through
// their writers without crashing, hanging or leaking. The input is a run of entries: a type
// byte (6, 7 or 8 by its value modulo 3), record number, group id, length, then the bytes.
#include "panel/families/solvanta/solvanta_access_levels.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/holidays.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/schedules.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return 6u + B % 3u; },
                                      [](uint8_t B) { return uint32_t{B}; });
  panel->FillScheduleList();
  panel->FillHolidayGroupList();
  panel->FillAccessLevels();
  // Every item written back as edited, then the defaults of one of each.
  panel::TSolvantaScheduleList* schedules = panel->ScheduleList();
  for (int i = 0; i < schedules->Count(); ++i) schedules->GetItem(i)->SetChanged(true);
  panel->SetScheduleList(schedules);
  panel::TSolvanta_HolidayGroupList* holidays = panel->Solvanta_HolidayGroupList();
  for (int i = 0; i < holidays->Count(); ++i) holidays->GetItem(i)->SetChanged(true);
  panel->SetSolvanta_HolidayGroupList(holidays);
  panel::TAccessLevelList* levels = panel->AccessLevelList();
  for (int i = 0; i < levels->Count(); ++i) {
    panel::TBaseAccessLevel* level = levels->GetItem(i);
    level->SetChanged(true);
    level->RemoveSchedule(1, true);
    panel->SetAccessLevel(level);
  }
  panel->LoadScheduleDefault(2);
  panel->LoadHolidayGroupDefault(1);
  return 0;
}
