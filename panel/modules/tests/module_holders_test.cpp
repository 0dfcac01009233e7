// The module factory with the holders entered: product codes (product group first) on the
// WQ/RT and WQ1550 panels, and the families the code table has no row for, through their
// own factories.
#include "panel/module_factory.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/modules/tests/holder_test_support.h"
#include "panel/modules/ybus_modules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace panel::module_holders_test {

// Every case goes through the same steps below; a new holder needs just a new row with its maker,
// class name and counts.
TEST(ModuleHolders, FactoriesGiveTheHolderClasses) {
  struct Case {
    const char* What;
    std::function<TModulePtr()> Make;
    const char* ClassName;  // nullptr: no module
    uint32_t Zones, Keypads, PGMs;  // a repeater's flag counts
  };
  // The closure captures by value, so it keeps the product code pointer and the panel id after
  // this call returns. The pointer is to a string literal, which lives as long as the program.
  // Version and revision are 0 for each code.
  auto code = [](const char* SN, uint32_t PanelID) {
    return [=] { return CreateModule(SN, nullptr, nullptr, 0, 0, PanelID, nullptr, 0, 0); };
  };
  // The YBus factory is asked by module number, not by product code. These cases vary just the
  // panel, and the three panels give three different classes.
  auto ybus = [](uint32_t PanelID) {
    return [=] { return ModuleFactories().CreateYBusModule(120, 0, 0, 0, PanelID); };
  };
  const Case cases[] = {
      {"A519 on 42276", code("A519", 42276), "TWQWirelessKeypad", 0, 0, 0},
      {"A51A on 42276", code("A51A", 42276), "TWQWirelessRepeater", 32, 8, 16},
      {"A51A on 45412", code("A51A", 45412), "TWQ1550WirelessRepeater", 64, 4, 8},
      {"001F on 42276", code("001F", 42276), "TJ51LX", 0, 0, 0},
      {"003C on 42276", code("003C", 42276), "TWQ_RT_QRX2", 0, 0, 0},
      {"0016 on 42276", code("0016", 42276), "TWQ_RT_BDMQ4", 0, 0, 0},
      {"0079 on 42276", code("0079", 42276), "TWQ_RT_MDX_938", 0, 0, 0},
      {"001B on 42276", code("001B", 42276), "TGZ41", 0, 0, 0},
      {"YBus 120 on 44627", ybus(44627), "TWQ_RT_GSM_903", 0, 0, 0},
      {"YBus 120 on 41251", ybus(41251), "TGSM_903_OLA", 0, 0, 0},
      {"YBus 120 on 42014", ybus(42014), "TGSM_903_WQ", 0, 0, 0},
      {"zone expander 63", [] { return ModuleFactories().CreateWQRTZoneExpander(63, 0, 0); }, "TRT_YV5", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The capture is on just while the module is made and ends at once, so the log holds what
    // creation wrote and the next case can start its own capture.
    testing::internal::CaptureStderr();
    TModulePtr module = c.Make();
    const std::string log = testing::internal::GetCapturedStderr();
    if (!c.ClassName) {
      EXPECT_EQ(module, nullptr);
      EXPECT_FALSE(log.empty());
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    // Each module made is passed here, and those that are no repeaters have zeros in their row.
    // The two repeaters differ by panel: A51A counts 32, 8 and 16 on 42276 but 64, 4 and 8 on
    // 45412.
    holder_test_support::ExpectRepeaterCounts(*module, c.Zones, c.Keypads, c.PGMs);
  }
}

TEST(ModuleHolders, HoldersOfTheWQRTPanels) {
  auto gsm = CreatePanelModule<TGSM_903_WQ>();
  EXPECT_EQ(gsm->SMSProgrammingList().Count(), 8);
  EXPECT_EQ(gsm->SMSProgrammingList().GetItem(0)->NbrPartitions(), 2u);
  EXPECT_EQ(gsm->LanguageList().front(), "00 - English");
  EXPECT_EQ(gsm->LanguageList().back(), "30 - Macedonian");
  EXPECT_EQ(CreatePanelModule<TY43_BDMQ4>()->PhoneNumberList().Count(), 5);
}

}  // namespace panel::module_holders_test
