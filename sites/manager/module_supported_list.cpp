// The module types a panel supports, sorted into the module groups the module tools show:
// each group lists the catalogue's modules with every version the panel takes and how many
// of them the panel accepts.
#include <algorithm>
#include <array>
#include <cstdint>

#include "comm/site_routines/site_routines.h"
#include "panel/panel_base.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

// How many modules of one kind a panel takes when it sets no limit of its own.
constexpr uint32_t kUnlimitedModuleCount = 100;

// The panels whose panel object knows its own limit per module product.
bool PanelGivesModuleLimits(uint32_t ProductID) {
  static constexpr std::array<uint32_t, 10> kProducts = {42014, 42015, 42016, 42276, 42278,
                                                         44627, 44628, 45397, 45412, 45413};
  return std::find(kProducts.begin(), kProducts.end(), ProductID) != kProducts.end();
}

panel::TGroupItemsInfo* GroupWithID(const panel::TGroupItemsInfoList& Groups, uint16_t GroupID) {
  for (int g = 0; g < Groups.Count(); ++g) {
    panel::TGroupItemsInfo* group = Groups.GetItem(g);
    if (group != nullptr && group->GroupID == GroupID) return group;
  }
  return nullptr;
}

}  // namespace

void TSiteManager::GetSupportedModules(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo != nullptr) FillModuleSupportedList(PanelInfo, PanelInfo->ModuleSupportedList);
}

bool TSiteManager::FillModuleSupportedList(comm::TPanelInfo* PanelInfo, panel::TGroupItemsInfoList& GIList) {
  panel::TPanelInfos* entry = FindDefaultPanelInfos(PanelInfo);
  if (entry == nullptr) return false;
  GIList.Clear();
  comm::InitModuleGroupsInfo(GIList);
  panel::TModuleDefaultList supported;
  if (OnGetModulesSupportedByPanel) {
    bool found = false;
    OnGetModulesSupportedByPanel(this, entry, found, supported, *FModuleList);
  }
  panel::THalvion_Panel* limits = PanelGivesModuleLimits(PanelInfo->ProductID) ? PanelInfo->LinkedPanel() : nullptr;
  for (int i = 0; i < supported.Count(); ++i) {
    const panel::TModuleInfos* module = supported.GetItem(i);
    panel::TGroupItemsInfo* group = module != nullptr ? GroupWithID(GIList, module->GroupID) : nullptr;
    if (group == nullptr) continue;  // a module of no known group is not offered
    uint32_t maximum = kUnlimitedModuleCount;
    if (limits != nullptr) {
      const int32_t given = limits->GetMaxBusModuleCount(module->ProductID);
      if (given >= 0) maximum = static_cast<uint32_t>(given);  // -1: the panel sets no limit
    }
    comm::AddModuleInfoToGroup(*module, *group, maximum);
  }
  for (int g = GIList.Count() - 1; g >= 0; --g) {
    const panel::TGroupItemsInfo* group = GIList.GetItem(g);
    if (group == nullptr || group->ItemInfoList().Count() == 0) GIList.Delete(g);
  }
  return static_cast<bool>(OnGetModulesSupportedByPanel);
}

}  // namespace sites
