// The WQ/RT zone expanders: the models by family, the expander number without a change
// mark, and the fill and update events.
#include "panel/modules/wq_rt_zone_expanders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel::wq_rt_zone_expanders_test {

// Takes the zone expanders from the factory or by class and checks what a new one holds, what its
// setter marks and which events it raises. The factory picks by family number alone and gives null
// for a family without a model. Filling and updating are separate calls, and the handlers write
// into one list so that repeats and order both show.
TEST(WQRTZoneExpanders, FactoryPicksTheModelByFamily) {
  struct Case {
    uint8_t Family;
    const char* ClassName;
    int32_t Inputs;
  };
  for (const Case& c : {Case{52, "TRT_OBLYV5", 8}, Case{60, "TWQ_RT_QRX2", 1}, Case{63, "TRT_YV5", 8},
                        Case{61, nullptr, 0}, Case{49, nullptr, 0}}) {
    SCOPED_TRACE(c.Family);
    TModulePtr module = TWQ_RT_ZoneExpander::CreateZoneExpander(c.Family, 1, 0);
    if (!c.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    EXPECT_EQ(dynamic_cast<const TWQ_RT_ZoneExpander&>(*module).NbrInput(), c.Inputs);
    // Null for expanders of another kind, which skip the check; those that are a TWQ_RT_YV5 start
    // with an unknown number.
    if (const auto* yv5 = dynamic_cast<const TWQ_RT_YV5*>(module.get())) {
      EXPECT_EQ(yv5->YV5ID(), TYV5ID::zid_Unknown);
    }
  }
}

TEST(WQRTZoneExpanders, ExpanderNumberCarriesNoChangeMark) {
  auto expander = CreatePanelModule<TRT_YV5>();
  expander->SetYV5ID(TYV5ID::zid_B);
  EXPECT_EQ(expander->YV5ID(), TYV5ID::zid_B);
  EXPECT_FALSE(expander->Changed());
}

TEST(WQRTZoneExpanders, UpdateRaisesItsEventTwice) {
  auto expander = CreatePanelModule<TWQ_RT_QRX2>();
  expander->UseInternalMapping = true;
  std::vector<std::string> order;
  expander->OnModuleFilled = [&](TPanelModule*) { order.push_back("filled"); };
  expander->OnFillModule = [&](TPanelModule*) { order.push_back("fill"); };
  expander->OnUpdateModule = [&](TPanelModule*) { order.push_back("update"); };
  expander->FillModule();
  expander->UpdateModule();
  // One UpdateModule call gives two "update" entries while FillModule raises each of its events
  // once, so an update handler has to bear being run twice in a row.
  EXPECT_EQ(order, (std::vector<std::string>{"filled", "fill", "update", "update"}));
}

}  // namespace panel::wq_rt_zone_expanders_test
