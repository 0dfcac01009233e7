// The WQ/RT bus keypads: the models by family, the hold-Q slots and their copy, the fill
// order.
#include "panel/modules/wq_rt_keypads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel::wq_rt_keypads_test {

// Drives the bus keypads directly, made by family number through the factory or by class with
// CreatePanelModule. The setters of a module share one change mark that stays up until
// SetChanged(false), so the tests clear it between steps. Assign and the hold-Q interface are
// checked on the same four slots, and the events are recorded in one list so that their order can
// be compared.
TEST(WQRTKeypads, FactoryPicksTheModelByFamily) {
  // Families 214 and 16 have no model, and the factory answers them with null, not with a default
  // keypad.
  const std::pair<uint8_t, const char*> cases[] = {
      {17, "TJ917"}, {18, "TJ50"},      {19, "TJ51"},    {20, "TJ51Plus"}, {28, "TJ52"},
      {29, "TJ51LPlus"}, {30, "TJ51LCD"}, {31, "TJ51LX"}, {214, nullptr},  {16, nullptr},
  };
  for (const auto& [family, className] : cases) {
    SCOPED_TRACE(family);
    TModulePtr module = TWQ_RT_Keypad::CreateKeypad(family, 1, 0, 0, 0);
    if (!className) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), className);
    // A cast to a reference throws if the module is no bus keypad, so no null check is needed
    // before the counts are read.
    const auto& keypad = dynamic_cast<const TWQ_RT_Keypad&>(*module);
    EXPECT_EQ(keypad.NbrInput(), 1);
    EXPECT_EQ(keypad.NbrHoldQ(), 4);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(keypad.GetHoldQZones(n), 0);
  }
  // Family 27 is the touch keypad, made by its registered name; the panel fills it.
  TModulePtr touch = TWQ_RT_Keypad::CreateKeypad(27, 1, 0, 0, 0);
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ(touch->ClassName(), "TGZ41");
  EXPECT_FALSE(touch->UseInternalMapping);
}

TEST(WQRTKeypads, SettersMarkOnlyADifferentValue) {
  auto keypad = CreatePanelModule<TJ51LX>();
  keypad->SetHoldQZones(2, 15);
  EXPECT_TRUE(keypad->Changed());
  keypad->SetChanged(false);
  // Writes the values already held: 15 over 15, then 0 and false over the start values. None of
  // them may raise the mark.
  keypad->SetHoldQZones(2, 15);
  keypad->SetZoneAssigned(0);
  keypad->SetSupervision(false);
  EXPECT_FALSE(keypad->Changed());
  keypad->SetSupervision(true);
  EXPECT_TRUE(keypad->Changed());
  keypad->SetChanged(false);
  keypad->SetZoneAssigned(12);
  EXPECT_TRUE(keypad->Changed());

  // Slots outside 1 to 4 read 0 and take nothing.
  keypad->SetChanged(false);
  // Zero is outside because slots count from 1, and -1 needs the signed index type. The read
  // returns 0, not the 9 just offered.
  for (int64_t n : {0, 5, -1}) {
    keypad->SetHoldQZones(n, 9);
    EXPECT_EQ(keypad->GetHoldQZones(n), 0) << n;
  }
  EXPECT_FALSE(keypad->Changed());
}

TEST(WQRTKeypads, AssignCopiesSlotsAndZoneButNotInputsOrSupervision) {
  auto source = CreatePanelModule<TJ51LX>();
  const uint8_t slots[] = {3, 0, 7, 9};
  for (int n = 1; n <= 4; ++n) source->SetHoldQZones(n, slots[n - 1]);
  source->SetZoneAssigned(12);
  // Switched on in the source so that the false read from the target proves supervision is left
  // out of the copy.
  source->SetSupervision(true);
  auto target = CreatePanelModule<TJ51LX>();
  target->Assign(*source);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(target->GetHoldQZones(n), slots[n - 1]);
  EXPECT_EQ(target->ZoneAssigned(), 12);
  EXPECT_FALSE(target->Supervision());
  EXPECT_EQ(target->NbrInput(), 1);

  // Through the hold-Q interface the panels use.
  IWQRTHoldQKeypad& holdQ = *target;
  EXPECT_EQ(holdQ.NbrHoldQ(), 4);
  EXPECT_EQ(holdQ.GetHoldQZones(3), 7);
}

TEST(WQRTKeypads, FillRaisesModuleFilledFirst) {
  auto keypad = CreatePanelModule<TJ50>();
  // One list shared by the three handlers, because separate counters could not show that
  // OnModuleFilled comes before OnFillModule.
  std::vector<std::string> order;
  keypad->OnModuleFilled = [&](TPanelModule*) { order.push_back("filled"); };
  keypad->OnFillModule = [&](TPanelModule*) { order.push_back("fill"); };
  keypad->OnUpdateModule = [&](TPanelModule*) { order.push_back("update"); };
  keypad->FillModule();
  keypad->UpdateModule();
  EXPECT_EQ(order, (std::vector<std::string>{"filled", "fill", "update"}));
}

}  // namespace panel::wq_rt_keypads_test
