// The WQ1550 areas, zone areas, installer lock and code, the edited area list and the HoldQ
// path against their records; goldens put together by hand from the byte layouts.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/items/areas.h"
#include "panel/items/family_areas.h"
#include "panel/items/panel_users.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_areas_test {

using wq1550_testing::StoredGroup;

// The zone-area reader is one of the zone readings.
class TZoneAreaPanel : public TWQ1550Panel {
 public:
  using TWQ1550Panel::FillZoneAssignments;
};

TWQ1550Partition* Area(TWQ1550Panel& Panel, int n) {
  return dynamic_cast<TWQ1550Partition*>(Panel.GetPartitionList()->GetItem(n - 1));
}

TEST(WQ1550Areas, AreaRecordsReadAndWritten) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  // The product whose labels are the plain low bytes of their characters.
  panel->SetProductID(45413);
  TDynArray options = {0x95};
  TDynArray timers = {5, 10, 15, 25, 30};
  panel->DSMan()->SetRecord(26, 1, 0, options, TDataType::dtFile);
  panel->DSMan()->SetRecord(26, 1, 1, timers, TDataType::dtFile);
  TWQ1550Partition* area = Area(*panel, 1);
  area->SetAutoArmingTime(0.25);
  panel->FillPartitionList(panel->GetPartitionList(), TEEpromFileType::eeFile, false);
  const TWQ1550PartitionOptions& read = area->PartitionOptions();
  EXPECT_EQ(read.AutoArmOnTime(), TWQ1550AutoArmingMode::amAutoArmStay);
  EXPECT_EQ(read.AutoArmOnNoMove(), TWQ1550AutoArmingMode::amAutoArmStay);
  EXPECT_TRUE(read.SwitchToStayOnNoEntryDelayOpened());
  EXPECT_FALSE(read.FollowZoneToEntryDelay2OnDelayZoneBypassed());
  EXPECT_FALSE(read.NoExitDelayUponRamRemote());
  EXPECT_TRUE(read.ExitDelayTermination());
  EXPECT_EQ(area->PartitionExitDelay(), 5);
  EXPECT_EQ(area->BellCutOffTimer(), 10);
  EXPECT_EQ(area->NoMovementTimer(), 15);
  EXPECT_EQ(area->AutoArmingTime(), 0.25);  // hour 25 is not a time
  EXPECT_TRUE(area->Used());
  EXPECT_FALSE(Area(*panel, 2)->Used());

  // Only the automatic arming on time, sleep mode: the upper bit of the pair.
  TWQ1550PartitionOptions edited;
  edited.SetAutoArmOnTime(TWQ1550AutoArmingMode::amAutoArmSleep);
  panel->SetAreaOptions(2, &edited);
  EXPECT_EQ(StoredGroup(*panel, 26, 2, 0, 1), (TDynArray{0x02}));
  EXPECT_EQ(Area(*panel, 2)->PartitionOptions().AutoArmOnTime(), TWQ1550AutoArmingMode::amAutoArmSleep);

  // The byte writers, the time (seconds dropped) and the label (a fresh 16-byte group).
  panel->SetPartitionExitDelay(2, 45);
  panel->SetAreaNoMovementTimer(2, 7);
  panel->SetAreaAutoArmingTime(2, platform::EncodeDateTime(2026, 12, 13, 22, 5, 40));
  EXPECT_EQ(StoredGroup(*panel, 26, 2, 1, 5), (TDynArray{45, 0, 7, 22, 5}));
  panel->SetPartitionExitDelay(3, 9);  // no such area
  panel->SetPartitionLabel(2, "Garage");
  TDynArray label(16, ' ');
  const std::string text = "Garage";
  std::copy(text.begin(), text.end(), label.begin());
  EXPECT_EQ(StoredGroup(*panel, 26, 2, 2, 16), label);
  EXPECT_EQ(Area(*panel, 2)->PartitionLabel(), u"Garage");
  EXPECT_EQ(Area(*panel, 2)->LCDPartitionLabel(), std::string(label.begin(), label.end()));
}

TEST(WQ1550Areas, ZoneAreasDriveAreaTwo) {
  auto panel = CreatePanelObject<TZoneAreaPanel>();
  TWQ1550Partition* second = Area(*panel, 2);
  panel->SetZonePartition(7, TWQZonePartition::aznBoth);
  EXPECT_EQ(StoredGroup(*panel, 1, 7, 0, 6)[3], 3);
  EXPECT_EQ(panel->GetZonePartition(7), TWQZonePartition::aznBoth);
  EXPECT_TRUE(second->Active());
  EXPECT_TRUE(second->Used());
  panel->SetZonePartition(7, TWQZonePartition::aznP1);
  EXPECT_EQ(StoredGroup(*panel, 1, 7, 0, 6)[3], 1);
  EXPECT_FALSE(second->Active());
  EXPECT_FALSE(second->Used());

  // A stored 0 reads as the ordinal 255 and goes back as 0.
  TDynArray group(6, 0);
  panel->DSMan()->SetRecord(1, 9, 0, group, TDataType::dtFile);
  panel->FillZoneAssignments();
  auto* zone9 = dynamic_cast<TWQ1550Zone*>(panel->GetZoneList()->GetItem(8));
  ASSERT_NE(zone9, nullptr);
  EXPECT_EQ(static_cast<uint8_t>(zone9->ZonePartition()), 255);
  EXPECT_EQ(static_cast<uint8_t>(panel->GetZonePartition(9)), 255);
  zone9->SetZonePartition(TWQZonePartition::aznP1);
  panel->SetZonePartition(9, static_cast<TWQZonePartition>(255));
  EXPECT_EQ(StoredGroup(*panel, 1, 9, 0, 6)[3], 0);
}

TEST(WQ1550Areas, InstallerCodeGoldens) {
  struct Case {
    const char* code;
    TDynArray bytes;
  };
  const Case cases[] = {
      {"1234", {0x12, 0x34, 0x00}}, {"1204", {0x12, 0xA4, 0x00}},   {"123456", {0x12, 0x34, 0x56}},
      {"1234 ", {0x12, 0x34, 0x00}}, {"102030", {0x1A, 0x2A, 0x3A}}, {"12A4", {0x12, 0xA4, 0x00}},
  };
  for (const Case& c : cases) {
    auto panel = CreatePanelObject<TWQ1550Panel>();
    TDynArray group = {9, 9, 9, 9};
    panel->DSMan()->SetRecord(25, 1, 1, group, TDataType::dtFile);
    panel->SetInstallerCode(c.code);
    TDynArray expected = c.bytes;
    expected.push_back(9);  // the fourth byte is not the code's
    EXPECT_EQ(StoredGroup(*panel, 25, 1, 1, 4), expected) << c.code;
  }
}

TEST(WQ1550Areas, InstallerLock) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  panel->SetInstallerLock(147);
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 0, 1), (TDynArray{147}));
  auto* installer = dynamic_cast<TMGInstaller*>(panel->GetUserList()->GetItem(16));
  ASSERT_NE(installer, nullptr);
  EXPECT_EQ(installer->InstallerLock(), 147);
}

TEST(WQ1550Areas, AreaTwoHandedBackUnused) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  // The panel's own option raises its partitioning handler: both areas used.
  TWQ1550GeneralOptionsA* own = panel->SysOptions()->GeneralOptionsA();
  own->SetAreaEnabled(true);
  panel->SetGeneralOptionsA(own);
  ASSERT_TRUE(Area(*panel, 2)->Used());
  ASSERT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[0] & 0x40, 0x40);

  // Area 1 handed back unused changes neither the option nor the record.
  TPartitionList edited;
  edited.CopyList(panel->GetPartitionList());
  edited.GetItem(0)->SetUsed(false);
  panel->SetPartitionList(&edited);
  EXPECT_TRUE(panel->SysOptions()->GeneralOptionsA()->AreaEnabled());
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[0] & 0x40, 0x40);

  edited.GetItem(1)->SetUsed(false);
  panel->SetPartitionList(&edited);
  EXPECT_FALSE(panel->SysOptions()->GeneralOptionsA()->AreaEnabled());
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[0] & 0x40, 0);
  EXPECT_TRUE(Area(*panel, 1)->Used());
  EXPECT_FALSE(Area(*panel, 2)->Used());
  EXPECT_EQ(panel->GetPartitionList()->Count(), 2);
  EXPECT_FALSE(panel->GetPartitionList()->Changed());
  EXPECT_FALSE(Area(*panel, 2)->Changed());
}

TEST(WQ1550Areas, ShortAreaListTakesOnlyItsPositions) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TPartitionList edited;
  edited.CopyList(panel->GetPartitionList());
  edited.RemoveObject(edited.GetItem(1));
  ASSERT_EQ(edited.Count(), 1);
  edited.GetItem(0)->SetPartitionLabel(u"Home");
  panel->SetPartitionList(&edited);
  EXPECT_EQ(Area(*panel, 1)->PartitionLabel(), u"Home");
  EXPECT_FALSE(panel->GetPartitionList()->Changed());
}

TEST(WQ1550HoldQ, OneIndexChangedAlone) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TDynArray path = {1, 2, 3, 4};
  panel->DSMan()->SetRecord(24, 1, 0, path, TDataType::dtFile);
  panel->FillHoldQPath(panel->HoldQPath(), TEEpromFileType::eeFile, false);
  ASSERT_EQ(panel->HoldQPath()->GetHoldQZones(3), 4);
  // The record changes behind the model: only the changed index is written.
  path[0] = 7;
  panel->DSMan()->SetRecord(24, 1, 0, path, TDataType::dtFile);
  TWQ1550HoldQPath edited;
  edited.Assign(*panel->HoldQPath());
  edited.SetHoldQZones(2, 9);
  panel->SetHoldQPath(&edited);
  EXPECT_EQ(StoredGroup(*panel, 24, 1, 0, 4), (TDynArray{7, 2, 9, 4}));
  EXPECT_EQ(panel->HoldQPath()->GetHoldQZones(2), 9);
}

TEST(WQ1550HoldQ, OnlyIndexesBothPathsAndTheGroupHave) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TDynArray path = {1, 2, 3, 4};
  panel->DSMan()->SetRecord(24, 1, 0, path, TDataType::dtFile);
  // A longer panel path than the 4-byte group: indexes 4 and 5 are neither read nor written.
  panel->HoldQPath()->SetNbrHoldQ(6);
  panel->FillHoldQPath(panel->HoldQPath(), TEEpromFileType::eeFile, false);
  EXPECT_EQ(panel->HoldQPath()->GetHoldQZones(4), 0);
  TWQ1550HoldQPath edited;
  edited.SetNbrHoldQ(6);
  for (int i = 0; i < 6; ++i) edited.SetHoldQZones(i, static_cast<uint8_t>(10 + i));
  panel->SetHoldQPath(&edited);
  EXPECT_EQ(StoredGroup(*panel, 24, 1, 0, 4), (TDynArray{10, 11, 12, 13}));
  EXPECT_EQ(panel->HoldQPath()->GetHoldQZones(4), 0);
  EXPECT_EQ(panel->HoldQPath()->GetHoldQZones(5), 0);
  // A shorter edited path: only its indexes.
  TWQ1550HoldQPath shorter;
  shorter.SetNbrHoldQ(1);
  shorter.SetHoldQZones(0, 30);
  panel->SetHoldQPath(&shorter);
  EXPECT_EQ(StoredGroup(*panel, 24, 1, 0, 4), (TDynArray{30, 11, 12, 13}));
}

}  // namespace wq1550_areas_test
}  // namespace panel
