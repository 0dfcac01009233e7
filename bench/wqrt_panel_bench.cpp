// A WQ/RT panel's whole programming from its image and back: an RT1710 (firmware 4.90, class
// TRT1710Panel_V4_9) holding the test fixture's full image. Prints the time of FillThePanel
// and of a write-back of every list (zones, areas, outputs, users, remote controls,
// zone templates, zone report codes, IP accounts and receivers, the three wireless device
// lists) with every item marked changed, plus the system options and StoreFileImageRecord;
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

template <class List>
void WriteBack(List* Own, void (TWQ_RT_BasePanel::*Set)(List*), TWQ_RT_BasePanel& Panel) {
  if (!Own) return;
  List copy;
  copy.CopyList(Own);
  MarkAll(copy);
  (Panel.*Set)(&copy);
}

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

  const auto writeBack = [&] {
    WriteBack<TZoneList>(panel->GetZoneList(), &TWQ_RT_BasePanel::SetZoneList, *panel);
    WriteBack<TPartitionList>(panel->GetPartitionList(), &TWQ_RT_BasePanel::SetPartitionList, *panel);
    WriteBack<TPGMList>(panel->GetPGMList(), &TWQ_RT_BasePanel::SetPGMList, *panel);
    WriteBack<TUserlist>(panel->GetUserList(), &TWQ_RT_BasePanel::SetUserList, *panel);
    WriteBack<TRemoteControlList>(panel->GetRemoteControlList(), &TWQ_RT_BasePanel::SetRemoteControlList, *panel);
    WriteBack<TWQRTZoneDefinitionTemplateList>(panel->ZoneDefinitionTemplateList(),
                                               &TWQ_RT_BasePanel::SetZoneDefinitionTemplateList, *panel);
    WriteBack<TZoneReportCodeslist>(panel->GetZoneReportCodeslist(), &TWQ_RT_BasePanel::SetZoneReportCodeslist,
                                    *panel);
    WriteBack<TCommReportingAccountList>(panel->GetIPreportingAccountList(),
                                         &TWQ_RT_BasePanel::SetIPreportingAccountList, *panel);
    WriteBack<TPanel_IPReceiverList>(panel->GetIPReceiverList(), &TWQ_RT_BasePanel::SetIPReceiverList, *panel);
    WriteBack<TWQWirelessModuleList>(panel->GetWirelessKeypadList(), &TWQ_RT_BasePanel::SetWirelessKeypadList,
                                     *panel);
    WriteBack<TWQWirelessModuleList>(panel->GetWirelessRepeaterList(), &TWQ_RT_BasePanel::SetWirelessRepeaterList,
                                     *panel);
    WriteBack<TWQWirelessModuleList>(panel->GetWirelessSirenList(), &TWQ_RT_BasePanel::SetWirelessSirenList, *panel);
    TRT44SystemOptions options;
    options.Assign(*panel->SysOptions());
    options.SetChanged(true);
    panel->SetSystemOptionsGroup(&options);
    panel->StoreFileImageRecord();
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
  volatile uint32_t sink = 0;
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
  std::vector<double> fills, writes, mapReads, mapWrites, mems;
  for (int round = 0; round < kRounds; ++round) {
    fills.push_back(PassNs(fillPass));
    mapReads.push_back(PassNs(mapReadPass));
    writes.push_back(PassNs(writeBack));
    mapWrites.push_back(PassNs(mapWritePass));
    mems.push_back(PassNs(memPass));
  }
  const double fill = Median(fills), write = Median(writes), mapRead = Median(mapReads),
               mapWrite = Median(mapWrites), mem = Median(mems);

  std::printf("  medians of %d alternating rounds; map lines %zu, map items %zu\n", kRounds, lines.size(), reads);
  std::printf("  FillThePanel                         %10.1f us\n", fill / 1e3);
  std::printf("  write-back of every list + record    %10.1f us\n", write / 1e3);
  std::printf("  ceiling: GetEEpromMapByte loop       %10.1f us  (fill %.2fx; target <= 4x)\n", mapRead / 1e3,
              fill / mapRead);
  std::printf("  ceiling: Get+SetEEpromMapByte loop   %10.1f us  (write-back %.2fx; target <= 4x)\n", mapWrite / 1e3,
              write / mapWrite);
  std::printf("  ceiling: memcpy of %zu bytes       %10.3f us  (fill %.0fx)\n", image.size(), mem / 1e3, fill / mem);
  return 0;
}
