// The Solvanta areas as the panel hands them to its record-bound list, and what the logged-in
// panel user may see after UpdateUserAccess.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/doors.h"
#include "panel/items/pc_rights.h"
#include "panel/items/record_areas.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/zones.h"

#include <gtest/gtest.h>

#include <set>

namespace panel::solvanta_areas_test {

using namespace panel::solvanta_testing;

class SolvantaAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  TSolvanta_RecordArea_V2& Area(int No) {
    return *dynamic_cast<TSolvantaAreaList&>(*panel->GetPartitionList()).GetArea(No - 1);
  }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

TEST_F(SolvantaAreasTest, LabelsAndAreasGoThroughTheRecordBoundList) {
  panel->SetPartitionLabel(2, "Warehouse");
  EXPECT_EQ(Area(2).PartitionLabel(), u"Warehouse");
  EXPECT_EQ(Stored(*panel, 10, 2, 6, 32), Blanks("Warehouse"));
  // An equal label writes nothing.
  panel->DSMan()->SetRecord(10, 2, 6, Blanks("Marker"), TDataType::dtFileAndDevice);
  panel->SetPartitionLabel(2, "Warehouse");
  EXPECT_EQ(Stored(*panel, 10, 2, 6, 32), Blanks("Marker"));
  panel->SetPartitionLabel(33, "Nowhere");
  EXPECT_FALSE(GroupExists(*panel, 10, 33, 6));

  // An area of another class is ignored; a record-bound one writes the area at its position.
  const std::u16string first = Area(1).PartitionLabel();
  TPanelPartition plain;
  plain.SetPartitionLabel(u"Plain");
  panel->SetPartition(&plain, false);
  EXPECT_EQ(Area(1).PartitionLabel(), first);
  // An edited copy bound to the same store, as the programming windows hold it.
  TSolvantaAreaList edited;
  edited.Initialize(panel->DSMan(), &TSolvanta_RecordArea_V2::StaticClassInfo(), 32);
  edited.GetArea(4)->SetUsed(true);
  edited.GetArea(4)->SetPartitionLabel(u"Office");
  panel->SetPartition(edited.GetArea(4), false);
  EXPECT_EQ(Area(5).PartitionLabel(), u"Office");
  EXPECT_EQ(Stored(*panel, 10, 5, 6, 32), Blanks("Office"));

  edited.GetArea(6)->SetUsed(true);
  edited.GetArea(6)->SetPartitionLabel(u"Yard");
  panel->SetPartitionList(&edited);
  EXPECT_EQ(Area(7).PartitionLabel(), u"Yard");
  EXPECT_FALSE(Area(7).Changed());
}

// The logged-in user's view. Areas 3 and 4 used, area 5 not; the user's permission 10 holds
// areas 3 and 5; permission 11 (area 3) and 12 (areas 3 and 4) used, permission 14 (area 3)
// not; zone 1 used in area 3, zone 2 used in area 4, zone 3 without area, zone 4 unused in
// area 3. No access level exists, so no door is granted to a record-based user.
TEST_F(SolvantaAreasTest, UpdateUserAccessGrantsWhatTheLoggedInUserMaySee) {
  TSolvanta& p = *panel;
  for (int area : {3, 4}) Area(area).SetUsed(true);
  Area(5).SetUsed(false);
  TAlarmPermissionList& permissions = *p.GetAlarmPermissionList();
  auto permission = [&](int Index) -> TSolvanta_AlarmPermission& {
    return dynamic_cast<TSolvanta_AlarmPermission&>(*permissions.GetItem(Index));
  };
  auto assign = [&](int Index, std::initializer_list<int> Areas, bool Used) {
    for (int area : Areas) permission(Index).SetAreaAssignmentItem(area - 1, true);
    permission(Index).SetUsed(Used);
  };
  assign(10, {3, 5}, true);
  assign(11, {3}, true);
  assign(12, {3, 4}, true);
  assign(14, {3}, false);
  auto zone = [&](int No) -> TSolvanta_Zone& { return dynamic_cast<TSolvanta_Zone&>(*p.GetZoneList()->GetItem(No - 1)); };
  zone(1).SetZonePartition(TKRNZonePartitions::znPartition3);
  zone(1).SetUsed(true);
  zone(2).SetZonePartition(TKRNZonePartitions::znPartition4);
  zone(2).SetUsed(true);
  zone(3).SetUsed(true);
  zone(4).SetZonePartition(TKRNZonePartitions::znPartition3);
  zone(4).SetUsed(false);
  p.GetDoorList()->GetItem(0)->SetUsed(true);

  TUserlist& users = *p.GetUserList();
  users.GetItem(0)->SetUserLoginName(u"master");
  users.GetItem(0)->SetUserLoginPassword(u"m1");
  auto& anna = dynamic_cast<TSolvanta_User&>(*users.GetItem(5));
  anna.SetUserLoginName(u"anna");
  anna.SetUserLoginPassword(u"a1");
  anna.SetAlarmPermissionNo(permission(10).No);
  auto& bob = dynamic_cast<TSolvanta_User&>(*users.GetItem(6));
  bob.SetUserLoginName(u"bob");
  bob.SetUserLoginPassword(u"b1");
  bob.SetAlarmPermissionNo(999);
  bob.SetAccessRights_RecordIndx(999);
  auto carl = std::make_unique<TRegularUser>();
  carl->SetUserLoginName(u"carl");
  carl->SetUserLoginPassword(u"c1");
  users.SetItem(7, std::unique_ptr<TPanelUser>(std::move(carl)));

  std::u16string login, password;
  p.OnGetUserLoginPsw = [&](THalvion_Panel*, std::u16string& Login, std::u16string& Password) {
    Login = login;
    Password = password;
  };
  // The positions whose flag is true, per list.
  auto granted = [](const foundation::THalvionObjectList* List) {
    std::set<int> on;
    for (int i = 0; i < List->Count(); ++i)
      if (List->GetItem(i)->UserHasAccess) on.insert(i);
    return on;
  };
  auto all = [](const foundation::THalvionObjectList* List) {
    std::set<int> on;
    for (int i = 0; i < List->Count(); ++i) on.insert(i);
    return on;
  };
  std::set<int> zonesWithoutArea = all(p.GetZoneList());
  for (int index : {0, 1, 3}) zonesWithoutArea.erase(index);
  std::set<int> annasZones = zonesWithoutArea;
  annasZones.insert(0);

  struct Row {
    const char* who;
    std::u16string login, password;
    std::set<int> areas, permissions, zones;
    bool everything;
  };
  const Row rows[] = {
      {"the system master", u"master", u"m1", {}, {}, {}, true},
      // After the master: only what the permission grants. Permissions 0 and 1 are used and
      // reach no area.
      {"a restricted user", u"anna", u"a1", {2}, {0, 1, 10, 11}, annasZones, false},
      {"a user without permission or access level", u"bob", u"b1", {}, {}, zonesWithoutArea, false},
      {"a user of another class", u"carl", u"c1", {}, {}, {}, false},
  };
  for (const Row& row : {rows[0], rows[1], rows[0], rows[2], rows[0], rows[3]}) {
    SCOPED_TRACE(row.who);
    login = row.login;
    password = row.password;
    p.UpdateUserAccess();
    EXPECT_EQ(granted(p.GetPartitionList()), row.everything ? all(p.GetPartitionList()) : row.areas);
    EXPECT_EQ(granted(p.GetAlarmPermissionList()), row.everything ? all(p.GetAlarmPermissionList()) : row.permissions);
    EXPECT_EQ(granted(p.GetZoneList()), row.everything ? all(p.GetZoneList()) : row.zones);
    EXPECT_EQ(granted(p.GetDoorList()), row.everything ? all(p.GetDoorList()) : std::set<int>{});
  }

  // Nobody logged in (no match, or no handler): every flag stays as the last login left it.
  login = u"master";
  password = u"m1";
  p.UpdateUserAccess();
  login = u"nobody";
  p.UpdateUserAccess();
  EXPECT_EQ(granted(p.GetZoneList()), all(p.GetZoneList()));
  p.OnGetUserLoginPsw = nullptr;
  EXPECT_EQ(p.GetLoggedInUser(), nullptr);
  p.UpdateUserAccess();
  EXPECT_EQ(granted(p.GetPartitionList()), all(p.GetPartitionList()));
}

TEST_F(SolvantaAreasTest, ThePCRightProfileOfAUser) {
  auto& user = dynamic_cast<TSolvanta_User&>(*panel->GetUserList()->GetItem(3));
  user.SetUserLoginName(u"dora");
  user.SetUserLoginPassword(u"d1");
  TPCRightProfile* profile = panel->PCRightProfileList()->GetItem(4);
  user.SetPCRightsProfileNo(profile->No);
  EXPECT_EQ(panel->GetUserPCRightProfile(u"dora", u"d1"), profile);
  EXPECT_EQ(panel->GetUserPCRightProfile(u"dora", u"wrong"), nullptr);
  panel->GetUserList()->GetItem(0)->SetUserLoginName(u"master");
  EXPECT_EQ(panel->GetUserPCRightProfile(u"master", u""), nullptr);
}

}  // namespace panel::solvanta_areas_test
