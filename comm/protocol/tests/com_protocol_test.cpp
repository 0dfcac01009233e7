// The protocol interface's base answers, the family site manager's AfterCreation for an
// auto-detect panel and for a family panel, and the site manager the engine sees.
#include <gtest/gtest.h>

#include <memory>

#include "comm/protocol/base_site_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "panel/auto_detect_panel.h"
#include "panel/panel_base.h"

namespace comm::com_protocol_test {

using foundation::E_FAIL;

// A family that overrides nothing but SetPanel.
class TNothingProtocol : public TCOMProtocol {};

// The site manager as a test sees it: counts what AfterCreation asks of it.
class RecordingSiteManager : public IEngineSiteManager {
 public:
  // The counters start at 0 and go up by one per call, so an expected 1 also rules out a second
  // call.
  int supportedModules = 0;
  int beforeFill = 0;
  int dataDifferent = 0;
  float latitude = 0;
  void GetSupportedModules(TPanelInfo*) override { ++supportedModules; }
  void OnBeforeFillPanel(panel::THalvion_Panel*) override { ++beforeFill; }
  void OnDSMDataDifferent(void*) override { ++dataDifferent; }
  void SetPanelTimeZone(float Latitude, float) override { latitude = Latitude; }
};

// The registration holds a bare pointer to the fixture's member, so it is taken back in TearDown
// before that member is destroyed; otherwise the next test would reach a dead object through
// GetSiteManager.
class RegisteredSiteManager : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSiteManager(&siteManager); }
  void TearDown() override { RegisterSiteManager(nullptr); }
  RecordingSiteManager siteManager;
};

// A family panel: fills itself by raising its before-fill event, as the families do.
class TTestFamilyPanel : public panel::THalvion_Panel {
 public:
  int filled = 0;
  void FillThePanel() override {
    ++filled;
    // The event may be unset, as it stays when AfterCreation finds no protocol object, so it is
    // tested before the call.
    if (OnBeforeFillPanel) OnBeforeFillPanel(this);
  }
};

class TTestSiteManager : public TBaseSiteManager {
 public:
  // AfterCreation does nothing without a protocol object, so the empty family's protocol stands
  // here to let it run.
  TTestSiteManager() { fCOMProtocol = std::make_unique<TNothingProtocol>(); }
  int blockCounters = 0;
  panel::TRecordTypeGroupList* blockCounterList = nullptr;
  void CreateAllBlockCounters(TPanelInfo*, panel::TRecordTypeGroupList* RTGList) override {
    ++blockCounters;
    // The pointer is kept so that a test can check it is the panel's own RTGList and not the
    // default list or a copy.
    blockCounterList = RTGList;
  }
};

TEST(TCOMProtocol, AFamilyThatOverridesNothingAnswersNotSupported) {
  TNothingProtocol protocol;
  TPanelInfo info;
  // Starts at 0 and is handed to the read and the write below; a refused command must leave it at
  // 0.
  uint32_t job = 0;
  EXPECT_EQ(protocol.NXDisconnect(&info, TSMDisconnectionSequence::csLogoutAndDisconnect), E_FAIL);
  EXPECT_EQ(protocol.NXPanelReadData(&info, job, 10, 1, nullptr, true), E_FAIL);
  EXPECT_EQ(protocol.NXAreaCommand(&info, 1, nullptr), E_FAIL);
  EXPECT_EQ(protocol.NXPanelWriteDataEx(&info, job, 10, nullptr, false, nullptr, false), E_FAIL);
  TMessage message;
  // Where the answer is not an HRESULT, the neutral value is false or 0 instead of E_FAIL.
  EXPECT_FALSE(protocol.NXHandleBatchMessageReceived(message));
  EXPECT_FALSE(protocol.NXIsPanelBlockCountersAreDifferent(&info));
  EXPECT_EQ(protocol.NXHandleBusModulesReceived(1), 0);
  EXPECT_EQ(job, 0u);  // nothing taken
}

TEST(TBaseSiteManager, SwitchesNoProtocolAndDoesNothingWithoutProtocolOrPanel) {
  TBaseSiteManager manager;
  EXPECT_EQ(manager.SwitchCOMProtocol(), E_FAIL);
  // The panel is attached but the plain base manager has no protocol, so the missing protocol
  // alone must keep the panel unfilled and its event unhooked.
  auto panel = panel::CreatePanelObject<TTestFamilyPanel>();
  manager.SetPanel(panel.get());
  TAccount account;
  manager.AfterCreation(&account);  // no protocol object
  EXPECT_EQ(panel->filled, 0);
  EXPECT_FALSE(panel->OnBeforeFillPanel);
}

TEST_F(RegisteredSiteManager, AfterCreationOfAFamilyPanelHooksItsEventsFillsItAndMakesTheBlockCountersOnce) {
  auto panel = panel::CreatePanelObject<TTestFamilyPanel>();
  // One entry goes into the default list beforehand; without it the later count of 0 would prove
  // nothing.
  panel->DSMan()->RTGDefaultList().Add(std::make_unique<panel::TRecordTypeList>());
  TTestSiteManager manager;
  manager.SetPanel(panel.get());
  TAccount account;
  manager.AfterCreation(&account);

  EXPECT_EQ(panel->filled, 1);
  EXPECT_EQ(manager.blockCounters, 1);
  EXPECT_EQ(manager.blockCounterList, &panel->DSMan()->RTGList());
  EXPECT_EQ(siteManager.supportedModules, 1);
  EXPECT_EQ(siteManager.beforeFill, 1);  // the hooked event reached the site manager
  // The entry added above is gone: for a family panel AfterCreation empties the default list. The
  // auto-detect test below expects its entry to stay.
  EXPECT_EQ(panel->DSMan()->RTGDefaultList().Count(), 0);
  ASSERT_TRUE(panel->DSMan()->OnDataDifferent);
  // Raising the event by hand shows that it leads to the registered site manager, which a check
  // for a set handler alone would not.
  panel->DSMan()->OnDataDifferent(panel.get());
  EXPECT_EQ(siteManager.dataDifferent, 1);
  ASSERT_TRUE(panel->OnSetPanelTimeZone);
  panel->OnSetPanelTimeZone(45.5f, -73.5f);
  EXPECT_EQ(siteManager.latitude, 45.5f);
}

TEST_F(RegisteredSiteManager, AfterCreationOfAnAutoDetectPanelOnlyHooksItsEvents) {
  auto panel = panel::CreatePanelObject<panel::TAutoDetect_Panel>();
  // This entry must outlive AfterCreation, which shows that the filling and the emptying of the
  // default list are skipped for an auto-detect panel.
  panel->DSMan()->RTGDefaultList().Add(std::make_unique<panel::TRecordTypeList>());
  TTestSiteManager manager;
  manager.SetPanel(panel.get());
  TAccount account;
  manager.AfterCreation(&account);

  EXPECT_EQ(manager.blockCounters, 0);
  EXPECT_EQ(siteManager.supportedModules, 0);
  EXPECT_EQ(panel->DSMan()->RTGDefaultList().Count(), 1);
  ASSERT_TRUE(panel->OnBeforeFillPanel);
  ASSERT_TRUE(panel->DSMan()->OnDataDifferent);
  panel->OnBeforeFillPanel(panel.get());
  EXPECT_EQ(siteManager.beforeFill, 1);
}

TEST(GetSiteManager, AnswersTheRegisteredOneElseANeutralStandIn) {
  // Kept by reference because the last check compares addresses: once nothing is registered, the
  // very same neutral object must come back.
  IEngineSiteManager& neutral = GetSiteManager();
  EXPECT_FALSE(neutral.Exiting());
  EXPECT_EQ(neutral.FindDefaultPanelInfos(nullptr), nullptr);
  RecordingSiteManager mine;
  RegisterSiteManager(&mine);
  EXPECT_EQ(&GetSiteManager(), &mine);
  // The recording manager is a local object, so it has to be unregistered before the test ends.
  RegisterSiteManager(nullptr);
  EXPECT_EQ(&GetSiteManager(), &neutral);
}

// A family's use of the two helpers of the base.
class TMonitoringProtocol : public TCOMProtocol {
 public:
  using TCOMProtocol::CopyRecordTypeGroupList;
  using TCOMProtocol::StoreMonitoringEnabled;
};

TEST_F(RegisteredSiteManager, MonitoringStatusIsRaisedOnlyWhenTheValueChanges) {
  int raised = 0;
  siteManager.OnMonitoringStatus = [&](IEngineSiteManager*, TPanelInfo*) { ++raised; };
  TPanelInfo info;
  // A fresh panel information already holds false, so storing false changes nothing and the count
  // stays 0. The first true then raises the event, and the second true equals the stored value,
  // which leaves the count at 1.
  TMonitoringProtocol::StoreMonitoringEnabled(&info, false);
  EXPECT_EQ(raised, 0);
  TMonitoringProtocol::StoreMonitoringEnabled(&info, true);
  TMonitoringProtocol::StoreMonitoringEnabled(&info, true);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(info.MonitoringEnabled);
}

TEST_F(RegisteredSiteManager, AnEmptyRecordTypeGroupListIsAskedOfTheStore) {
  auto panel = panel::CreatePanelObject<TTestFamilyPanel>();
  TPanelInfo info;
  panel::TRecordTypeGroupList list;
  // With the panel's own list empty and no handler to ask, there is no source for the copy, hence
  // E_FAIL.
  EXPECT_EQ(TMonitoringProtocol::CopyRecordTypeGroupList(panel.get(), &info, &list), E_FAIL);
  // The handler reports found only for the same panel information, so the success below also
  // proves that the pointer was passed on unchanged.
  siteManager.OnGetAllRecordType = [&](IEngineSiteManager*, TPanelInfo* asked, bool& found,
                                       panel::TRecordTypeGroupList&) { found = asked == &info; };
  EXPECT_EQ(TMonitoringProtocol::CopyRecordTypeGroupList(panel.get(), &info, &list), 0);
  panel->DSMan()->RTGList().Add(std::make_unique<panel::TRecordTypeList>());
  // With the handler removed, the next success can come only from the panel's own list, which now
  // has one entry.
  siteManager.OnGetAllRecordType = nullptr;
  EXPECT_EQ(TMonitoringProtocol::CopyRecordTypeGroupList(panel.get(), &info, &list), 0);
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace comm::com_protocol_test
