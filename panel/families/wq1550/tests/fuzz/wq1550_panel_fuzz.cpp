// The whole WQ1550 programming comes from the panel: any bytes stored in any group of record
// types 1 to 26, in the current image, the default image or both, must fill the model, go
// back through every list and object setter, save, load into a fresh store and fill again
// without crashing, hanging, leaking or touching a byte outside a group.
// The input: one byte of panel settings (bit 0 the old receiver layout, bits 1-2 the
// product, bit 3 the Chinese language), then a run of entries: selector (bits 0-4 the record
// type, 1 + value mod 26; bits 5-6 the image: 0 current, 1 default, else both), record number,
// group id, length, then that many bytes (cut at the end of the input).
#include "panel/ds_memory_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/areas.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/module_holders.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"
#include "panel/record_types.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../wq1550_test_support.h"
#include "wq1550_fuzz_support.h"

namespace {

using panel::wq1550_fuzzing::MarkAll;

constexpr uint32_t kProducts[] = {45397, 45412, 45413, 45412};

// Rows that give every special list the panel keeps more items than its record space.
const panel::TSpecialReportCodesMap& Rows() {
  static const panel::TSpecialReportCodesMap rows = panel::wq1550_testing::SpecialRows(
      {{1, 17}, {2, 17}, {3, 17}, {4, 17}, {5, 17}, {6, 17}, {11, 17}, {12, 17}, {13, 17}, {14, 17}, {15, 17}});
  return rows;
}

panel::TPanelPtr<panel::TWQ1550Panel> MakePanel(uint8_t Settings) {
  auto made = panel::CreatePanelObject<panel::TWQ1550Panel>();
  made->SetProductID(kProducts[(Settings >> 1) & 3]);
  made->PanelRadicalCompatibilityID = 1;
  made->PanelCompatibilityID = (Settings & 1) ? 2 : 3;
  if (Settings & 8) made->SetLanguageID(panel::kWQ1550ChineseLanguage);
  panel::wq1550_testing::FillSpecialLists(*made, Rows());
  return made;
}

// A copy of a list, every item marked changed, handed back.
template <class List, class Give>
void HandBack(const List* Own, Give&& F) {
  if (!Own) return;
  List copy;
  copy.Assign(*Own);
  MarkAll(copy);
  copy.SetChanged(true);
  F(&copy);
}

void HandBackEverything(panel::TWQ1550Panel& Panel) {
  using namespace panel;
  TWQ1550SystemOptions options;
  options.Assign(*Panel.SysOptions());
  options.SetChanged(true);
  Panel.SetSystemOptionsGroup(&options);
  TWQ1550PanelTiming timing;
  timing.Assign(*Panel.PanelTiming());
  timing.SetChanged(true);
  Panel.SetWQ1550PanelTiming(&timing);
  TPartitionList areas;
  areas.CopyList(Panel.GetPartitionList());
  MarkAll(areas);
  Panel.SetPartitionList(&areas);
  TWQ1550HoldQPath path;
  path.Assign(*Panel.HoldQPath());
  path.SetChanged(true);
  Panel.SetHoldQPath(&path);
  HandBack(Panel.GetZoneList(), [&](TZoneList* L) { Panel.SetZoneList(L); });
  HandBack(Panel.ZoneDefinitionTemplateList(),
           [&](TWQ1550ZoneDefinitionTemplateList* L) { Panel.SetZoneDefinitionTemplateList(L); });
  HandBack(Panel.ZoneReportCodeslist(), [&](TWQ1550ZoneReportCodeslist* L) { Panel.SetZoneReportCodeslist(L); });
  HandBack(Panel.DoorBellList(), [&](TWQ1550DoorBellList* L) { Panel.SetDoorBellList(L); });
  HandBack(Panel.GetPGMList(), [&](TPGMList* L) { Panel.SetPGMList(L); });
  HandBack(Panel.GetUserList(), [&](TUserlist* L) { Panel.SetUserList(L); });
  HandBack(Panel.GetUserReportCodeslist(),
           [&](TWQ1550UserReportCodeslist* L) { Panel.SetUserReportCodeslist(L); });
  HandBack(Panel.GetRemoteControlList(), [&](TRemoteControlList* L) { Panel.SetRemoteControlList(L); });
  TWQWirelessModuleList keypads, repeaters, sirens;
  keypads.CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  Panel.FillWirelessKeypadList(&keypads, TEEpromFileType::eeFile, false);
  MarkAll(keypads);
  Panel.SetWirelessKeypadList(&keypads);
  repeaters.CreateItems(&TWQ1550WirelessRepeater::StaticClassInfo(), 4);
  Panel.FillWirelessRepeaterList(&repeaters, TEEpromFileType::eeFile, false);
  MarkAll(repeaters);
  Panel.SetWirelessRepeaterList(&repeaters);
  sirens.CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);
  Panel.FillWirelessSirenList(&sirens, TEEpromFileType::eeFile, false);
  MarkAll(sirens);
  Panel.SetWirelessSirenList(&sirens);
  // Site name, personal reporting, receivers: read from the records, so every number codes.
  TWQ1550SiteName site;
  site.Assign(*Panel.SiteName());
  MarkAll(*site.SIMCardList());
  site.SetChanged(true);
  Panel.SetSiteName(&site);
  HandBack(Panel.PersonalReportingList(),
           [&](TWQ1550PersonalReportingList* L) { Panel.SetPersonalReportingList(L); });
  TWQ1550CentralStationReceiversSetting receivers;
  receivers.Assign(*Panel.CentralStationReceiversSetting());
  MarkAll(*receivers.IpGPRSReceivers());
  MarkAll(*receivers.SMSReceivers());
  MarkAll(*receivers.CentralStationReportingAccountTelephoneNumbers());
  receivers.SetChanged(true);
  Panel.SetCentralStationReceiversSetting(&receivers);
  for (TSpecialReportCodesList* own :
       {Panel.GetSpecialSystemReportCodeslist(), Panel.GetSpecialArmingReportCodeslist(),
        Panel.GetSpecialDisarmingReportCodeslist(), Panel.GetSpecialAlarmReportCodeslist(),
        Panel.GetTroubleReportCodeslist(), Panel.GetTroubleRestoreReportCodeslist(),
        Panel.ZoneTroubleRestoreReportCodesList(), Panel.WirelessOutputTroubleRestoreReportCodesList(),
        Panel.WirelessKeypadTroubleRestoreReportCodesList(), Panel.WirelessRepeaterTroubleRestoreReportCodesList(),
        Panel.WirelessSirenTroubleRestoreReportCodesList()}) {
    TSpecialReportCodesList copy;
    copy.Assign(*own);
    copy.SetSpecialReportCodeType(own->SpecialReportCodeType());
    // A different code in every item, so that every writer stores its byte.
    for (int i = 0; i < copy.Count(); ++i)
      if (auto* item = dynamic_cast<TSpecialReportCode*>(copy.GetItem(i)))
        item->SetReportCode(static_cast<uint8_t>(item->ReportCode() + 1));
    Panel.UpdateSpecialReportingCodeList(&copy);
  }
  TSpecialReportCodesList remote;
  remote.SetSpecialReportCodeType(16);
  remote.AddNewItem();
  remote.SetChanged(true);
  Panel.UpdateSpecialReportingCodeList(&remote);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterWQ1550Panel(), true);
  (void)registered;
  if (size < 1) return 0;
  const uint8_t settings = data[0];
  auto panel = MakePanel(settings);
  size_t at = 1;
  while (at + 4 <= size) {
    const uint32_t type = 1 + (data[at] & 0x1F) % 26;
    const uint8_t image = (data[at] >> 5) & 3;
    const uint32_t record = data[at + 1] % static_cast<uint32_t>(panel::GetWQ1550HighestItemNo(type) + 2);
    const uint32_t group = data[at + 2] % static_cast<uint32_t>(panel::GetWQ1550HighestGroupID(type) + 2);
    const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
    const panel::TDynArray bytes(data + at + 4, data + at + 4 + length);
    if (image != 1) panel->DSMan()->SetRecord(type, record, group, bytes, panel::TDataType::dtFile);
    if (image != 0 && !bytes.empty()) panel->DSMan()->SetRecordDefault(type, record, group, bytes);
    at += 4 + length;
  }
  panel->FillThePanel();
  HandBackEverything(*panel);

  // Saved, loaded into a fresh store and filled.
  auto fresh = MakePanel(settings);
  for (uint32_t type = 1; type <= 26; ++type) {
    bool isNew = false;
    panel::TDSMemoryStream ms;
    panel->DSMan()->RTGList().GetRecordTypeList(type, isNew)->SaveToStream(ms);
    ms.SetPosition(0);
    fresh->DSMan()->RTGList().GetRecordTypeList(type, isNew)->LoadFromStream(ms);
  }
  fresh->FillThePanel();
  return 0;
}
