// The record-based families' choice of a site manager also answers the LP896 communicator.
#include <gtest/gtest.h>

#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/protocols/testing/record_based_support.h"
#include "panel/families/lp896/lp896_panel.h"

namespace comm::record_based_test {

namespace {

// Registers the LP896 panel class on top of the record-based fixture's panels, makes a panel of
// product 41845 and checks which site manager and protocol the shared factory function gives it.
class LP896SiteManagerChoice : public RecordBasedTest {
 protected:
  void RegisterPanels() override {
    RecordBasedTest::RegisterPanels();
    panel::RegisterLP896Panel();
  }
};

TEST_F(LP896SiteManagerChoice, TheCommunicatorGetsItsSiteManagerAndProtocol) {
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(41845, nullptr, nullptr, 1, 0x10);
  ASSERT_TRUE(made);
  TSite site;
  std::unique_ptr<TBaseSiteManager> manager = CreateRecordBasedSiteManager(&site, made.get());
  // A null manager fails this cast too, so the assertion also guards the uses of manager below.
  ASSERT_NE(dynamic_cast<TLP896SiteManager*>(manager.get()), nullptr);
  EXPECT_NE(dynamic_cast<TLP896CommProtocolV1*>(manager->COMProtocol()), nullptr);
  EXPECT_EQ(manager->Panel(), made.get());
}

}  // namespace

}  // namespace comm::record_based_test
