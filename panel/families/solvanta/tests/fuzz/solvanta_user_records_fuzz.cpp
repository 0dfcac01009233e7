// User and user-group record groups come from the panel: any bytes stored in the groups of
// record types 3 and 4 must fill the user groups, users and user report codes and write back
// through the list writers without crashing, hanging or leaking.
// The input is a run of entries: record type (bit 0 of the byte: 3 or 4), record number, group
// id, length, then the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_users.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return 3u + (B & 1u); },
                                      [](uint8_t B) { return uint32_t{B}; });
  panel->SetUserCodeLength(size % 2 == 0 ? panel::ucl4Digits : panel::ucl6Digits);
  panel->FillAlarmPermissionList();
  panel->FillUserGroup();
  panel->FillUserReportCodes();
  // The first groups and users written back as edited (unused users take their default);
  // the seeds' records are among them.
  constexpr int kWrittenBack = 16;
  panel::TAlarmPermissionList* groups = panel->GetAlarmPermissionList();
  for (int i = 0; i < groups->Count() && i < kWrittenBack; ++i) groups->GetItem(i)->SetChanged(true);
  panel->SetAlarmPermissionList(groups);
  panel::TUserlist* users = panel->GetUserList();
  for (int i = 0; i < users->Count() && i < kWrittenBack; ++i) users->GetItem(i)->SetChanged(true);
  panel->SetUserList(users);
  return 0;
}
