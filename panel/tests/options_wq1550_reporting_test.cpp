// The WQ1550 reporting objects as the panel sizes them: site name and SIM cards, personal
// reporting with its flag arrays, the central-station setting with its receiver lists handed
// back through the setters, and the HoldQ path.
#include "options_test_support.h"

#include "panel/options/wq1550_reporting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace panel {
namespace options_wq1550_reporting_test {

// Stands for the panel that owns an object: counts the changes reported to it.
class RecordingOwner : public foundation::IHvxIntfBase {
 public:
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void SetChanged(bool Value) override { marks += Value ? 1 : 0; }
  int marks = 0;
};

class WQ1550ReportingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

TEST_F(WQ1550ReportingTest, SiteNameAppendsSIMCardsAndCopiesThem) {
  RecordingOwner panel;
  TWQ1550SiteName site(&panel);
  site.SetNbrSIMCards(2);
  EXPECT_EQ(site.SIMCardList()->Count(), 2);
  EXPECT_EQ(panel.marks, 0);
  site.SetNbrSIMCards(3);
  site.SetNbrSIMCards(3);
  EXPECT_EQ(site.SIMCardList()->Count(), 5);
  EXPECT_FALSE(site.Changed());

  // A card edited in place reaches the panel.
  site.SIMCardList()->GetItem(1)->SetIPAddress(4, 10);
  EXPECT_TRUE(site.Changed());
  EXPECT_GT(panel.marks, 0);
  EXPECT_EQ(site.SIMCardList()->GetItem(1)->GetIPAddress(4), 10);
  EXPECT_EQ(site.SIMCardList()->GetItem(1)->GetIPAddress(5), 0);

  // Two cards that differ only in the fourth address byte are different.
  TWQ1550SIMCardList other;
  other.Assign(*site.SIMCardList());
  EXPECT_FALSE(other.IsDifferent(site.SIMCardList()));
  other.GetItem(1)->SetIPAddress(4, 11);
  EXPECT_TRUE(other.GetItem(1)->IsDifferent(site.SIMCardList()->GetItem(1)));

  // Handed back through the setter: copied into the held list, the site marked.
  site.SetChanged(false);
  panel.marks = 0;
  const TWQ1550SIMCardList* held = site.SIMCardList();
  site.SetSIMCardList(&other);
  EXPECT_EQ(site.SIMCardList(), held);
  EXPECT_EQ(site.SIMCardList()->GetItem(1)->GetIPAddress(4), 11);
  EXPECT_TRUE(site.Changed());
  EXPECT_GT(panel.marks, 0);

  const TWQ1550SIMCard card;
  EXPECT_EQ(card.GetMinConsoleGSMBand(gb850MHz_1900MHz), 850);
  EXPECT_EQ(card.GetMaxConsoleGSMBand(gb900MHz_1800MHz), 1800);
}

TEST_F(WQ1550ReportingTest, PersonalReportingFlagsAsThePanelSizesThem) {
  TWQ1550PersonalReportingList list;
  for (int k = 0; k < 8; ++k) {
    auto* entry = dynamic_cast<TWQ1550PersonalReporting*>(list.AddNewItem());
    ASSERT_TRUE(entry);
    entry->SetNbrZones(64);
    entry->SetNbrUsers(16);
  }
  TWQ1550PersonalReporting* entry = list.GetItem(7);
  EXPECT_EQ(entry->PersonalReportingZoneAlarmCount(), 64);
  EXPECT_EQ(entry->PersonalReportingDisarmUserCount(), 16);
  EXPECT_FALSE(entry->Changed());
  entry->SetPersonalReportingZoneAlarmBitField(63, true);
  entry->SetPersonalReportingDisarmUserBitField(15, true);
  EXPECT_TRUE(entry->Changed());
  entry->SetChanged(false);
  for (int index : {64, -1, 1000}) {
    entry->SetPersonalReportingZoneAlarmBitField(index, true);
    entry->SetPersonalReportingDisarmUserBitField(index, true);
    EXPECT_FALSE(entry->GetPersonalReportingZoneAlarmBitField(index));
  }
  EXPECT_FALSE(entry->Changed());

  // The arrays grow to the source's length and never shrink.
  TWQ1550PersonalReporting small;
  small.SetNbrZones(10);
  small.SetPersonalReportingZoneAlarmBitField(2, true);
  small.Assign(*entry);
  EXPECT_EQ(small.PersonalReportingZoneAlarmCount(), 64);
  EXPECT_FALSE(small.IsDifferent(entry));
  TWQ1550PersonalReporting ten;
  ten.SetNbrZones(10);
  ten.SetPersonalReportingZoneAlarmBitField(2, true);
  entry->Assign(ten);
  EXPECT_EQ(entry->PersonalReportingZoneAlarmCount(), 64);
  EXPECT_TRUE(entry->GetPersonalReportingZoneAlarmBitField(2));
  EXPECT_TRUE(entry->GetPersonalReportingZoneAlarmBitField(63));

  // A selection group handed over is copied into the held one; the entry is marked.
  entry->SetChanged(false);
  TWQ1550PersonalEventGroupSelectionA selection;
  selection.SetArming(true);
  entry->SetPersonalReportingEventSelectionA(&selection);
  EXPECT_TRUE(entry->PersonalReportingEventSelectionA()->Arming());
  EXPECT_TRUE(entry->Changed());
  EXPECT_FALSE(selection.IsDifferent(nullptr));
  EXPECT_FALSE(selection.IsDifferent(&ten));
}

// Accounts, IP receivers and SMS receivers: a copy is edited and handed back through the
// setters, and the owner is told.
TEST_F(WQ1550ReportingTest, CentralStationTakesEditedListsBackAndTellsTheOwner) {
  RecordingOwner panel;
  TWQ1550CentralStationReceiversSetting setting(&panel);
  setting.CentralStationReportingAccountTelephoneNumbers()->CreateItems(&TCommReportingAccount::StaticClassInfo(), 2);
  setting.IpGPRSReceivers()->CreateItems(&TPanel_IPReceiver::StaticClassInfo(), 2);
  setting.SMSReceivers()->CreateItems(&TPanel_SMSReceiver::StaticClassInfo(), 2);
  setting.SetCentralStationTelephoneNumber1("5551000");
  setting.SetChanged(false);

  TWQ1550CentralStationReceiversSetting copy;
  copy.Assign(setting);
  EXPECT_FALSE(copy.Changed());
  EXPECT_FALSE(copy.IsDifferent(&setting));
  EXPECT_EQ(copy.IpGPRSReceivers()->Count(), 2);
  copy.IpGPRSReceivers()->GetItem(1)->SetIPAddressWan1("10.1.2.3");
  copy.SMSReceivers()->GetItem(0)->SetPhoneNumber("5552000");
  copy.CentralStationReportingAccountTelephoneNumbers()->GetItem(1)->SetComm_ReportingAccountNum("1234");
  EXPECT_TRUE(copy.Changed());
  EXPECT_TRUE(copy.IsDifferent(&setting));

  panel.marks = 0;
  setting.SetIpGPRSReceivers(copy.IpGPRSReceivers());
  setting.SetSMSReceivers(copy.SMSReceivers());
  setting.SetCentralStationReportingAccountTelephoneNumbers(copy.CentralStationReportingAccountTelephoneNumbers());
  EXPECT_EQ(setting.IpGPRSReceivers()->GetItem(1)->IPAddressWan1(), "10.1.2.3");
  EXPECT_EQ(setting.IpGPRSReceivers()->GetItem(1)->GetWan1(4), 3);
  EXPECT_EQ(setting.SMSReceivers()->GetItem(0)->PhoneNumber(), "5552000");
  EXPECT_EQ(setting.CentralStationReportingAccountTelephoneNumbers()->GetItem(1)->Comm_ReportingAccountNum(), "1234");
  EXPECT_TRUE(setting.Changed());
  EXPECT_GT(panel.marks, 0);
  EXPECT_FALSE(setting.IsDifferent(&copy));

  // Nothing different, nothing given: nothing marked.
  setting.SetChanged(false);
  panel.marks = 0;
  setting.SetIpGPRSReceivers(copy.IpGPRSReceivers());
  setting.SetSMSReceivers(nullptr);
  EXPECT_FALSE(setting.Changed());
  EXPECT_EQ(panel.marks, 0);
  EXPECT_FALSE(setting.IsDifferent(nullptr));
}

// Zones outside 0 to NbrHoldQ - 1 are ignored by the setter and read 0 (clean under the
// sanitizer: nothing is written or read past the array).
TEST_F(WQ1550ReportingTest, HoldQPathStaysInsideItsArrayAndAssignKeepsIdentity) {
  TWQ1550HoldQPath path;
  path.SetNbrHoldQ(4);
  EXPECT_FALSE(path.Changed());
  for (int k = 0; k < 4; ++k) path.SetHoldQZones(k, static_cast<uint8_t>(10 + k));
  path.SetChanged(false);
  for (int index : {4, 100, -1, 100000}) {
    path.SetHoldQZones(index, 99);
    EXPECT_EQ(path.GetHoldQZones(index), 0) << index;
  }
  EXPECT_FALSE(path.Changed());
  path.SetNbrHoldQ(5);
  EXPECT_EQ(path.GetHoldQZones(4), 0);

  TWQ1550HoldQPath source;
  source.SetNbrHoldQ(4);
  for (int k = 0; k < 4; ++k) source.SetHoldQZones(k, static_cast<uint8_t>(20 + k));
  TWQ1550HoldQPath copy;
  copy.SetNbrHoldQ(2);
  const platform::Guid guid = copy.Guid();
  copy.Assign(source);
  EXPECT_EQ(copy.NbrHoldQ(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(copy.GetHoldQZones(k), 20 + k);
  EXPECT_TRUE(copy.Guid() == guid);
  EXPECT_FALSE(copy.Changed());
  copy.No = source.No;
  EXPECT_FALSE(copy.IsDifferent(&source));
  copy.SetHoldQZones(3, 1);
  EXPECT_TRUE(copy.IsDifferent(&source));
}

}  // namespace options_wq1550_reporting_test
}  // namespace panel
