// Record groups come from the panel: any bytes stored in the groups the option, timing,
// area, installer, HoldQ, zone, template, door-bell, PGM, GSM, user, remote-control and
// wireless-device readers decode must fill the
// model and write back through the writers without crashing, hanging or leaking; so must any
// stored module list of the program's own record 0x11000.
// The input is a run of entries: record-type selector, record number, group id, length, then
// that many bytes (cut at the end of the input).
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/areas.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/pgms.h"
#include "panel/items/report_codes.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/module_holders.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"

#include <algorithm>
#include <cstdint>

#include "wq1550_fuzz_support.h"

namespace {

// Record types of the readers, the module lists' pseudo record (group 0x11000 + id), then
// door bells, templates and PGMs, users and remotes, keypads, repeaters and sirens with their
// supervision records.
constexpr uint32_t kRecordTypes[] = {1, 22, 23, 24, 25, 26, 0x11000, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14};

using panel::wq1550_fuzzing::MarkAll;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterWQ1550Panel(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::TWQ1550Panel>();
  size_t at = 0;
  while (at + 4 <= size) {
    const uint32_t type = kRecordTypes[data[at] % std::size(kRecordTypes)];
    const uint32_t record = data[at + 1];
    const uint32_t group = type == 0x11000 ? 0x11000 + data[at + 2] % 3 : data[at + 2] % 16;
    const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
    const panel::TDynArray bytes(data + at + 4, data + at + 4 + length);
    panel->DSMan()->SetRecord(type, record, group, bytes, panel::TDataType::dtFile);
    at += 4 + length;
  }
  panel->FillThePanel();
  panel->FillGSMModulePresence();
  panel->LoadKeypadGUIDs();
  panel->LoadRepeaterGUIDs();
  panel->LoadSirenGUIDs();
  // What was read goes back through the writers.
  panel->SysOptions()->SetChanged(true);
  panel->SetSystemOptionsGroup(panel->SysOptions());
  panel->PanelTiming()->SetChanged(true);
  panel->SetWQ1550PanelTiming(panel->PanelTiming());
  for (int i = 0; i < panel->GetPartitionList()->Count(); ++i) panel->GetPartitionList()->GetItem(i)->SetChanged(true);
  panel->SetPartitionList(panel->GetPartitionList());
  panel->SetHoldQPath(panel->HoldQPath());
  for (int32_t zone = 1; zone <= 3; ++zone) panel->SetZonePartition(zone, panel->GetZonePartition(zone));
  // Zones, templates, report codes, door bells and PGMs, each list handed back as an edited copy.
  panel::TZoneList zones;
  zones.Assign(*panel->GetZoneList());
  MarkAll(zones);
  panel->SetZoneList(&zones);
  panel::TWQ1550ZoneDefinitionTemplateList templates;
  templates.Assign(*panel->ZoneDefinitionTemplateList());
  MarkAll(templates);
  panel->SetZoneDefinitionTemplateList(&templates);
  panel::TWQ1550ZoneReportCodeslist codes;
  codes.Assign(*panel->ZoneReportCodeslist());
  MarkAll(codes);
  panel->SetZoneReportCodeslist(&codes);
  panel::TWQ1550DoorBellList bells;
  bells.Assign(*panel->DoorBellList());
  MarkAll(bells);
  panel->SetDoorBellList(&bells);
  panel::TPGMList pgms;
  pgms.Assign(*panel->GetPGMList());
  MarkAll(pgms);
  panel->SetPGMList(&pgms);
  panel->SetPGMList(&pgms);
  // Users, their report codes, remotes and the wireless devices.
  panel::TUserlist users;
  users.Assign(*panel->GetUserList());
  MarkAll(users);
  panel->SetUserList(&users);
  panel::TWQ1550UserReportCodeslist userCodes;
  userCodes.Assign(*panel->GetUserReportCodeslist());
  MarkAll(userCodes);
  panel->SetUserReportCodeslist(&userCodes);
  panel::TRemoteControlList remotes;
  remotes.Assign(*panel->GetRemoteControlList());
  MarkAll(remotes);
  panel->SetRemoteControlList(&remotes);
  panel::TWQWirelessModuleList keypads, repeaters, sirens;
  keypads.CreateItems(&panel::TWQWirelessKeypad::StaticClassInfo(), 4);
  panel->FillWirelessKeypadList(&keypads, panel::TEEpromFileType::eeFile, false);
  MarkAll(keypads);
  panel->SetWirelessKeypadList(&keypads);
  repeaters.CreateItems(&panel::TWQ1550WirelessRepeater::StaticClassInfo(), 4);
  panel->FillWirelessRepeaterList(&repeaters, panel::TEEpromFileType::eeFile, false);
  MarkAll(repeaters);
  panel->SetWirelessRepeaterList(&repeaters);
  sirens.CreateItems(&panel::TWQWirelessSiren::StaticClassInfo(), 4);
  panel->FillWirelessSirenList(&sirens, panel::TEEpromFileType::eeFile, false);
  MarkAll(sirens);
  panel->SetWirelessSirenList(&sirens);
  panel->FillRFSignalStrength();
  return 0;
}
