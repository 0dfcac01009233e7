// Phone-number, reporting-account and system-options groups come from the panel: any bytes
// stored in the groups of record types 11, 12 and 14 must fill the phone numbers, the telephone
// and IP reporting accounts, the system options, setting and timing, and write back through
// their writers without crashing, hanging or leaking. The input is a run of entries: a type
// byte (11, 12 or 14 by its value modulo 3), record number, group id, length, then the bytes.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/fuzz/record_entries.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(),
                                  panel::RegisterSolvantaPanels(), true);
  (void)registered;
  static constexpr uint32_t kTypes[] = {11, 12, 14};
  auto panel = panel::CreatePanelObject<panel::TSolvanta>();
  panel::solvanta_fuzzing::StoreEntries(*panel, data, size, [](uint8_t B) { return kTypes[B % 3u]; },
                                      [](uint8_t B) { return uint32_t{B}; });
  panel->OnGetPanelTimeZone = [](float& Latitude, float& Longitude) {
    Latitude = 1.5f;
    Longitude = -2.5f;
  };
  panel->OnSetPanelTimeZone = [](float, float) {};
  panel->FillFamilyGroups();
  panel->FillSystemGroup();
  panel->FillIPReportingAccounts();
  // Everything written back as read, then the defaults of one of each.
  panel::TSolvanta_CommunicationSetting* setting = panel->CommunicationSetting();
  for (int i = 0; i < setting->Solvanta_PhoneNumberList()->Count(); ++i)
    setting->Solvanta_PhoneNumberList()->GetItem(i)->SetChanged(true);
  for (int i = 0; i < setting->Solvanta_ReportingAccountList()->Count(); ++i)
    setting->Solvanta_ReportingAccountList()->GetItem(i)->SetChanged(true);
  setting->SetChanged(true);
  panel->SetCommunicationSetting(setting);
  panel::TCommReportingAccountList* accounts = panel->GetSolvanta_IPReportingAccountList();
  for (int i = 0; i < accounts->Count(); ++i) accounts->GetItem(i)->SetChanged(true);
  panel->SetSolvanta_IPReportingAccountList(accounts);
  panel->Solvanta_SystemOptions()->SetChanged(true);
  panel->SetSolvanta_SystemOptions(panel->Solvanta_SystemOptions());
  panel->PanelTiming()->SetChanged(true);
  panel->SetPanelTiming(panel->PanelTiming());
  panel->SetPanelSetting(panel->GetPanelSetting());
  panel->LoadPhoneNumberDefault(1);
  panel->LoadReportingAccountDefault(1);
  panel->LoadIPReportingAccountDefault(1);
  return 0;
}
