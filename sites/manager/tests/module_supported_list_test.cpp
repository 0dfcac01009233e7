// The module groups a panel supports: the site manager's catalogue holds the panel entries,
// the owner's handler picks the modules of a panel from the module catalogue, and panels of
// the products that set their own limits answer through their panel object how many modules
// of a product they take.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/panel_base.h"
#include "platform/guid.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/tests/own_site_manager.h"

namespace sites::module_supported_list_test {

// A panel that takes three modules of product 0x0501 and sets no limit (-1) on the others.
class TLimitingPanel : public panel::THalvion_Panel {
  NX_CLASS(TLimitingPanel, panel::THalvion_Panel)
 public:
  int32_t GetMaxBusModuleCount(uint16_t ModuleID) override { return ModuleID == 0x0501 ? 3 : -1; }
};
NX_DEFINE_CLASS(TLimitingPanel)

std::unique_ptr<panel::TModuleInfos> Module(const std::u16string& Name, uint16_t GroupID, uint16_t ProductID) {
  auto module = std::make_unique<panel::TModuleInfos>();
  module->name = Name;
  module->GroupID = GroupID;
  module->ProductID = ProductID;
  module->Version = 1;
  return module;
}

// Group id -> the group's modules as (catalogue id, maximum count).
using TGroups = std::map<uint16_t, std::vector<std::pair<std::string, uint32_t>>>;

TGroups GroupsOf(const panel::TGroupItemsInfoList& List) {
  TGroups groups;
  for (int g = 0; g < List.Count(); ++g) {
    const panel::TGroupItemsInfo* group = List.GetItem(g);
    auto& items = groups[group->GroupID];
    for (int i = 0; i < group->ItemInfoList().Count(); ++i) {
      const panel::TItemInfo* item = group->ItemInfoList().GetItem(i);
      items.emplace_back(item->Id, item->MaxItemsSelection);
    }
  }
  return groups;
}

class ModuleSupportedList : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = std::make_unique<tests::TOwnSiteManager>();
    SM = own_->SM.get();
    for (uint16_t product : {uint16_t{42014}, uint16_t{45413}, uint16_t{41251}}) {
      auto entry = std::make_unique<panel::TPanelInfos>();
      entry->ProductID = product;
      SM->PanelList().Add(std::move(entry));
    }
    // The full module catalogue: keypads, a motion detector, and a module of the Rilo
    // group that no panel here supports.
    SM->ModuleDefaultList().Add(Module(u"K641", 0, 0x0501));
    SM->ModuleDefaultList().Add(Module(u"K656", 0, 0x0502));
    SM->ModuleDefaultList().Add(Module(u"DM70", 1, 0x0601));
    SM->ModuleDefaultList().Add(Module(u"Rilo switch", 6, 0xA5C2));
  }
  void TearDown() override { own_.reset(); }

  std::unique_ptr<tests::TOwnSiteManager> own_;
  TSiteManager* SM = nullptr;
};

TEST_F(ModuleSupportedList, GroupsTheSupportedModulesWithThePanelsLimits) {
  const TGroups supported = {{0, {{"0501", 3}, {"0502", 100}}}, {1, {{"0601", 100}}}};
  const TGroups unlimited = {{0, {{"0501", 100}, {"0502", 100}}}, {1, {{"0601", 100}}}};
  const struct {
    const char* name;
    uint32_t product;
    bool panelObject;
    bool handler;
    bool result;
    TGroups groups;
  } cases[] = {
      {"listed product with its panel object", 42014, true, true, true, supported},
      {"last listed product with its panel object", 45413, true, true, true, supported},
      {"listed product without panel object", 42014, false, true, true, unlimited},
      {"unlisted product: the panel's limits are not asked", 41251, true, true, true, unlimited},
      {"no handler: every group empty and removed", 42014, true, false, false, {}},
      {"no catalogue entry: the list is left as it was", 999, true, true, false, {{7, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> asked;
    if (c.handler) {
      SM->OnGetModulesSupportedByPanel = [&](comm::IEngineSiteManager* Sender, panel::TPanelInfos* Entry,
                                             bool& Result, panel::TModuleDefaultList& List,
                                             panel::TModuleDefaultList& Catalogue) {
        EXPECT_EQ(Sender, SM);
        EXPECT_EQ(&Catalogue, &SM->ModuleDefaultList());
        asked.push_back(Entry->ProductID);
        for (int i = 0; i < Catalogue.Count(); ++i) {
          const panel::TModuleInfos* module = Catalogue.GetItem(i);
          if (module->GroupID != 6) List.Add(std::make_unique<panel::TModuleInfos>(*module));
        }
        Result = true;
      };
    } else {
      SM->OnGetModulesSupportedByPanel = nullptr;
    }
    auto panelObject = panel::CreatePanelObject<TLimitingPanel>();
    comm::TPanelInfo info;
    info.Guid = platform::CreateGuid();  // an identified panel: a missing entry is not made up
    info.ProductID = c.product;
    if (c.panelObject) info.LinkedObject = panelObject.get();
    // A list filled before: what the fill keeps of it shows whether it was rebuilt.
    panel::TGroupItemsInfoList& list = info.ModuleSupportedList;
    list.AddGroupItemInfo(1);
    list.GetItem(0)->GroupID = 7;

    EXPECT_EQ(SM->FillModuleSupportedList(&info, list), c.result);
    EXPECT_EQ(GroupsOf(list), c.groups);
    // The handler is asked once, for the panel's own entry, and never without an entry.
    const std::vector<uint32_t> expectedAsks =
        c.handler && c.result ? std::vector<uint32_t>{c.product} : std::vector<uint32_t>{};
    EXPECT_EQ(asked, expectedAsks);
    info.LinkedObject = nullptr;
    SM->OnGetModulesSupportedByPanel = nullptr;
  }
}

TEST_F(ModuleSupportedList, GetSupportedModulesFillsThePanelsOwnList) {
  SM->OnGetModulesSupportedByPanel = [](comm::IEngineSiteManager*, panel::TPanelInfos*, bool&,
                                        panel::TModuleDefaultList& List, panel::TModuleDefaultList& Catalogue) {
    List.Add(std::make_unique<panel::TModuleInfos>(*Catalogue.GetItem(3)));
  };
  comm::TPanelInfo info;
  info.Guid = platform::CreateGuid();
  info.ProductID = 41251;
  SM->GetSupportedModules(&info);
  const TGroups rilo = {{6, {{"A5C2", 100}}}};
  EXPECT_EQ(GroupsOf(info.ModuleSupportedList), rilo);
  EXPECT_EQ(info.ModuleSupportedList.GetItem(0)->Description, "Rilo modules");
}

}  // namespace sites::module_supported_list_test
