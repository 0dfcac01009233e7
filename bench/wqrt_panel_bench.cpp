// A WQ/RT panel's whole programming from its image and back: an RT1710 (firmware 4.90, class
// TRT1710Panel_V4_9) holding the test fixture's full image. Prints the time of FillThePanel
// and of a write-back of every list (zones, areas, outputs, users, remote controls,
// zone templates, zone report codes, IP accounts and receivers, the three wireless device
// lists) with every item marked changed, plus the system options and StoreFileImageRecord
// (the lists are the caller's copies, made once outside the timing; their cost is printed
// apart);
// beside them two ceilings from the same run: a bare loop of GetEEpromMapByte (and one of
// SetEEpromMapByte) over every line of the family's map table, each for the panel's count of
// such items (zones, outputs, users, remotes, areas, keypads, repeaters, sirens, bus slots;
// one for the rest), and a memcpy of the 8192 bytes. Target: fill and write-back each within
// four times the bare map loop.
#include "netmsg/persistent_stream.h"
#include "panel/default_file.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/families/wqrt/wqrt_map_table.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/items/item_lists.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/modules/module_holders.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_rt.h"
#include "pass_timing.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef HRVS_WQRT_FIXTURE
#define HRVS_WQRT_FIXTURE "panel/families/wqrt/tests/data/wqrt/custom_defaults.dft"
#endif

using namespace panel;

namespace {

using bench::Median;
using bench::PassNs;

bool Has(const std::string& Name, const char* Part) {
  std::string lower(Name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(Part) != std::string::npos;
}

// The panel's count of the items a map line describes.
int32_t ItemsOf(const std::string& Name, const TWQ_RT_BasePanel& Panel) {
  if (Has(Name, "busmodule")) return 15;
  if (Has(Name, "wk") || Has(Name, "rfkeypad")) return Panel.GetWirelessKeypadList()->Count();
  if (Has(Name, "wr") || Has(Name, "repeater")) return Panel.GetWirelessRepeaterList()->Count();
  if (Has(Name, "ws") || Has(Name, "siren")) return Panel.GetWirelessSirenList()->Count();
  if (Has(Name, "zone")) return Panel.ZoneCount();
  if (Has(Name, "pgm")) return Panel.PGMCount();
  if (Has(Name, "user")) return Panel.GetUserList()->Count();
  if (Has(Name, "remote")) return Panel.RemoteControlCount();
  if (Has(Name, "partition") || Has(Name, "area")) return 2;
  return 1;
}

template <class List>
void MarkAll(List& L) {
  for (int i = 0; i < L.Count(); ++i)
    if (auto* item = L.GetItem(i)) item->SetChanged(true);
}

// A caller's copy of one of the panel's lists, handed back with every item marked changed.
// The copy is the caller's: made once, outside the timed write-back.
template <class List>
struct TListCopy {
  List Copy;
  void (TWQ_RT_BasePanel::*Set)(List*) = nullptr;
  bool Present = false;

  TListCopy(List* Own, void (TWQ_RT_BasePanel::*Setter)(List*)) : Set(Setter), Present(Own != nullptr) {
    if (Own) Copy.CopyList(Own);
  }
  void WriteBack(TWQ_RT_BasePanel& Panel) {
    if (!Present) return;
    MarkAll(Copy);
    (Panel.*Set)(&Copy);
  }
};

class TBenchPanel : public TRT1710Panel_V4_9 {
 public:
  using TRT1710Panel_V4_9::TRT1710Panel_V4_9;
  using TRT1710Panel_V4_9::StoreFileImageRecord;
};

}  // namespace

int main() {
  RegisterPanelModelClasses();
  RegisterModuleHolders();
  RegisterWQRTPanels();

  auto panel = CreatePanelObject<TBenchPanel>(0x04, 0x90);
  const std::string fixture = HRVS_WQRT_FIXTURE;
  panel->DSMan()->OnGetRecordsDefault = [fixture](void*, TDSMemoryStream& MS, bool& Result) {
    TDefaultFileWrapper wrapper;
    int32_t code = -1;
    if (!wrapper.LoadFromFile(fixture) || !wrapper.IsValidDefaultFile("44627", code)) return;
    MS.CopyContent(wrapper.Data());
    Result = true;
  };
  panel->FillThePanel();
  const TDynArray image = panel->EEpromManager()->EEpromFile().Bytes();
  size_t set = 0;
  for (uint8_t b : image) set += b != 0;
  std::printf("wqrt_panel_bench: %s, image %zu bytes (%zu non-zero) from %s\n", panel->ClassName().c_str(),
              image.size(), set, fixture.c_str());
  if (set == 0) std::printf("  (the fixture did not load: the figures are of an empty image)\n");

  auto fillPass = [&] { panel->FillThePanel(); };

  volatile uint32_t sink = 0;
  // The caller's copies of every list and of the system options, made once; each write-back
  // marks every item changed again and hands them all back.
  TListCopy<TZoneList> zones(panel->GetZoneList(), &TWQ_RT_BasePanel::SetZoneList);
  TListCopy<TPartitionList> areas(panel->GetPartitionList(), &TWQ_RT_BasePanel::SetPartitionList);
  TListCopy<TPGMList> pgms(panel->GetPGMList(), &TWQ_RT_BasePanel::SetPGMList);
  TListCopy<TUserlist> users(panel->GetUserList(), &TWQ_RT_BasePanel::SetUserList);
  TListCopy<TRemoteControlList> remotes(panel->GetRemoteControlList(), &TWQ_RT_BasePanel::SetRemoteControlList);
  TListCopy<TWQRTZoneDefinitionTemplateList> templates(panel->ZoneDefinitionTemplateList(),
                                                       &TWQ_RT_BasePanel::SetZoneDefinitionTemplateList);
  TListCopy<TZoneReportCodeslist> zoneCodes(panel->GetZoneReportCodeslist(),
                                            &TWQ_RT_BasePanel::SetZoneReportCodeslist);
  TListCopy<TCommReportingAccountList> accounts(panel->GetIPreportingAccountList(),
                                                &TWQ_RT_BasePanel::SetIPreportingAccountList);
  TListCopy<TPanel_IPReceiverList> receivers(panel->GetIPReceiverList(), &TWQ_RT_BasePanel::SetIPReceiverList);
  TListCopy<TWQWirelessModuleList> keypads(panel->GetWirelessKeypadList(), &TWQ_RT_BasePanel::SetWirelessKeypadList);
  TListCopy<TWQWirelessModuleList> repeaters(panel->GetWirelessRepeaterList(),
                                             &TWQ_RT_BasePanel::SetWirelessRepeaterList);
  TListCopy<TWQWirelessModuleList> sirens(panel->GetWirelessSirenList(), &TWQ_RT_BasePanel::SetWirelessSirenList);
  TRT44SystemOptions options;
  options.Assign(*panel->SysOptions());
  const auto writeBack = [&] {
    zones.WriteBack(*panel);
    areas.WriteBack(*panel);
    pgms.WriteBack(*panel);
    users.WriteBack(*panel);
    remotes.WriteBack(*panel);
    templates.WriteBack(*panel);
    zoneCodes.WriteBack(*panel);
    accounts.WriteBack(*panel);
    receivers.WriteBack(*panel);
    keypads.WriteBack(*panel);
    repeaters.WriteBack(*panel);
    sirens.WriteBack(*panel);
    options.SetChanged(true);
    panel->SetSystemOptionsGroup(&options);
    panel->StoreFileImageRecord();
  };
  // Informative: what the caller's copies alone cost (a fresh copy of every list).
  const auto copyLists = [&] {
    TListCopy<TZoneList> z(panel->GetZoneList(), &TWQ_RT_BasePanel::SetZoneList);
    TListCopy<TPartitionList> a(panel->GetPartitionList(), &TWQ_RT_BasePanel::SetPartitionList);
    TListCopy<TPGMList> p(panel->GetPGMList(), &TWQ_RT_BasePanel::SetPGMList);
    TListCopy<TUserlist> u(panel->GetUserList(), &TWQ_RT_BasePanel::SetUserList);
    TListCopy<TRemoteControlList> r(panel->GetRemoteControlList(), &TWQ_RT_BasePanel::SetRemoteControlList);
    TListCopy<TWQRTZoneDefinitionTemplateList> t(panel->ZoneDefinitionTemplateList(),
                                                 &TWQ_RT_BasePanel::SetZoneDefinitionTemplateList);
    TListCopy<TZoneReportCodeslist> c(panel->GetZoneReportCodeslist(), &TWQ_RT_BasePanel::SetZoneReportCodeslist);
    TListCopy<TCommReportingAccountList> ac(panel->GetIPreportingAccountList(),
                                            &TWQ_RT_BasePanel::SetIPreportingAccountList);
    TListCopy<TPanel_IPReceiverList> rc(panel->GetIPReceiverList(), &TWQ_RT_BasePanel::SetIPReceiverList);
    TListCopy<TWQWirelessModuleList> k(panel->GetWirelessKeypadList(), &TWQ_RT_BasePanel::SetWirelessKeypadList);
    TListCopy<TWQWirelessModuleList> rp(panel->GetWirelessRepeaterList(), &TWQ_RT_BasePanel::SetWirelessRepeaterList);
    TListCopy<TWQWirelessModuleList> sr(panel->GetWirelessSirenList(), &TWQ_RT_BasePanel::SetWirelessSirenList);
    sink = sink + static_cast<uint32_t>(z.Copy.Count() + u.Copy.Count() + k.Copy.Count());
  };

  TEEpromManager& manager = *panel->EEpromManager();
  struct TLine {
    std::string Map;
    int32_t Items;
    size_t Bytes;
  };
  std::vector<TLine> lines;
  size_t reads = 0;
  for (const TMapEntry& row : WQ1430MapTable().Rows()) {
    const std::string map = WQ1430MapTable().Lookup(row.Name);
    if (map.empty()) continue;
    lines.push_back({map, ItemsOf(std::string(row.Name), *panel), static_cast<size_t>(MapByteCount(map))});
    reads += static_cast<size_t>(lines.back().Items);
  }
  TValuesArray values;
  auto mapReadPass = [&] {
    for (const TLine& line : lines)
      for (int32_t item = 1; item <= line.Items; ++item) {
        values.assign(line.Bytes, 0);
        manager.GetEEpromMapByte(line.Map, values, item, true);
        if (!values.empty()) sink = sink + values[0];
      }
  };
  auto mapWritePass = [&] {
    for (const TLine& line : lines)
      for (int32_t item = 1; item <= line.Items; ++item) {
        values.assign(line.Bytes, 0);
        manager.GetEEpromMapByte(line.Map, values, item, true);
        manager.SetEEpromMapByte(line.Map, values, item);
      }
  };
  std::vector<uint8_t> copy(image.size());
  auto memPass = [&] {
    std::memcpy(copy.data(), image.data(), image.size());
    sink = sink + copy[static_cast<size_t>(sink) % copy.size()];
  };
  // Rounds alternate between the model and its ceilings; medians of the rounds.
  constexpr int kRounds = 5;
  std::vector<double> fills, writes, mapReads, mapWrites, mems, copies;
  for (int round = 0; round < kRounds; ++round) {
    fills.push_back(PassNs(fillPass));
    mapReads.push_back(PassNs(mapReadPass));
    writes.push_back(PassNs(writeBack));
    mapWrites.push_back(PassNs(mapWritePass));
    mems.push_back(PassNs(memPass));
    copies.push_back(PassNs(copyLists));
  }
  const double fill = Median(fills), write = Median(writes), mapRead = Median(mapReads),
               mapWrite = Median(mapWrites), mem = Median(mems), copying = Median(copies);

  std::printf("  medians of %d alternating rounds; map lines %zu, map items %zu\n", kRounds, lines.size(), reads);
  std::printf("  FillThePanel                         %10.1f us\n", fill / 1e3);
  std::printf("  write-back of every list + record    %10.1f us\n", write / 1e3);
  std::printf("  ceiling: GetEEpromMapByte loop       %10.1f us  (fill %.2fx; target <= 4x)\n", mapRead / 1e3,
              fill / mapRead);
  std::printf("  ceiling: Get+SetEEpromMapByte loop   %10.1f us  (write-back %.2fx; target <= 4x)\n", mapWrite / 1e3,
              write / mapWrite);
  std::printf("  informative: the caller's copies of the lists %8.1f us  (not in the write-back)\n", copying / 1e3);
  std::printf("  ceiling: memcpy of %zu bytes       %10.3f us  (fill %.0fx)\n", image.size(), mem / 1e3, fill / mem);
  return 0;
}
