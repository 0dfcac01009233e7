// The Solvanta user groups over record type 4 (option and access bytes, the master group's
// fixed values, labels, the item writer), the users' links to their group, the groups' active
// flags, the door groups of their pseudo record and the user access cards.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/schedules.h"
#include "panel/items/user_cards.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace panel::solvanta_user_groups_test {

using namespace panel::solvanta_testing;

// Tests put raw record bytes into a panel's store and check the items a load or fill makes of
// them, or run a writer and check the bytes it leaves. The panel is made in SetUp while the
// defaults list is still empty, and MakePanel saves that list to a file at once, so groups added
// to it later would not reach the panel. A test that needs default groups has to build its own
// panel, as the write and fill comparisons further down do.
class SolvantaUserGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TempFolder leaves its path empty when the folder cannot be made. A fatal failure in SetUp
    // makes gtest skip the test body, so no test goes on to use a null panel.
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Writes the file image and the device image alike, so a test starts with no difference between
  // them.
  void Put(uint32_t Type, uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(Type, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // The group number is used as the list index. The cast result is dereferenced unchecked, so N
  // must name an item that exists and is a Solvanta group.
  TSolvanta_AlarmPermission& Group(uint32_t N) {
    return *dynamic_cast<TSolvanta_AlarmPermission*>(panel->GetAlarmPermissionList()->GetItem(static_cast<int>(N)));
  }
  // User numbers start at 1 and list indexes at 0, so user 5 is item 4. Item 0 is the system
  // master, which the link test casts to its own class instead of using this helper.
  TSolvanta_User& User(uint32_t No) { return *dynamic_cast<TSolvanta_User*>(panel->GetUserList()->GetItem(No - 1)); }
  TPanelDoorGroup& DoorGroup(int N) { return *panel->GetDoorGroupList()->GetItem(N); }

  // Members are destroyed in reverse order, so the panel goes before the folder that holds its
  // default file. Keep the folder declared first.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

TEST_F(SolvantaUserGroupsTest, OptionByteDecodeAndEncode) {
  using M = TMasterFeature;
  struct Row {
    uint8_t byte;
    M master;
    bool duress, bypass, armOnly, stayInstant, force, keypadFollows;
  };
  // The two low bits hold the master feature: 1 is uMaster, 2 uMasterDisable and 3 uFullMaster.
  // 0x0D is 0x01 + 0x04 + 0x08, so master with duress and bypass. 0xF3 is 3 with the four high
  // bits set, which are the other four flags.
  for (const Row& r : {Row{0x0D, M::uMaster, true, true, false, false, false, false},
                       Row{0x02, M::uMasterDisable, false, false, false, false, false, false},
                       Row{0xF3, M::uFullMaster, false, false, true, true, true, true}}) {
    SCOPED_TRACE(int{r.byte});
    Put(4, 5, 0, {r.byte, 0, 0, 0});
    panel->LoadUserGroupOptions1(5, false, nullptr);
    const TKRNCodeOptions& o = Group(5).UserGroupOptions1();
    EXPECT_EQ(o.MasterFeature(), r.master);
    EXPECT_EQ(o.Duress(), r.duress);
    EXPECT_EQ(o.Bypass(), r.bypass);
    EXPECT_EQ(o.Arm_Only(), r.armOnly);
    EXPECT_EQ(o.Stay_Instant(), r.stayInstant);
    EXPECT_EQ(o.Force_Arming(), r.force);
    EXPECT_EQ(o.Keypad_Follows_Code_Assignment(), r.keypadFollows);
  }
  // The option byte is replaced as a whole while its neighbours in the group stay. 0xFF becomes
  // 0x43, which is 3 for the full master plus 0x40 for force arming, and 0x11, 0x22 and 0x33 are
  // left alone.
  Put(4, 5, 0, {0xFF, 0x11, 0x22, 0x33});
  TKRNCodeOptions written;
  written.SetMasterFeature(M::uFullMaster);
  written.SetForce_Arming(true);
  panel->SetUserGroupOptions1(5, &written);
  EXPECT_EQ(Stored(*panel, 4, 5, 0, 4), (TDynArray{0x43, 0x11, 0x22, 0x33}));
}

TEST_F(SolvantaUserGroupsTest, AccessByteDecodeAndEncode) {
  using A = TArmType;
  // The arm type sits in bits 3 and 4: 0x18 is force, 0x10 stay, 0x08 regular, and both bits clear
  // mean disabled. 0xE3 has just those two bits and bit 2 clear, so it shows that the surrounding
  // flags do not disturb the arm type.
  for (const auto& [byte, arm] : {std::pair{uint8_t{0x18}, A::atForceArmWithCard},
                                  std::pair{uint8_t{0x10}, A::atStayArmWithCard},
                                  std::pair{uint8_t{0x08}, A::atRegularArmWithCard},
                                  std::pair{uint8_t{0xE3}, A::atArmWithCardDisabled}}) {
    Put(4, 6, 1, {byte, 0, 0, 0});
    panel->LoadUserGroupAccessOptions(6, false, nullptr);
    EXPECT_EQ(Group(6).AccessPermission().AccessControlOptions().ArmType(), arm) << int{byte};
  }
  // This relies on 0xE3 being the last row of the loop, since the item still holds what that load
  // left. Its five set bits are the five flags checked here, so a row added after it would break
  // the check.
  const TAccessControlOptions& o = Group(6).AccessPermission().AccessControlOptions();
  EXPECT_TRUE(o.Access_Control_Enabled() && o.Can_Disarm_On_Access() && o.Tolerence_Window() &&
              o.PIN_On_Schedule() && o.Card_And_PIN_Disarm());

  // The expected 0x91 is 0x10 for stay arming plus 0x80 and 0x01 for the two flags that are set.
  TAccessControlOptions written;
  written.SetAccess_Control_Enabled(true);
  written.SetArmType(A::atStayArmWithCard);
  written.SetCard_And_PIN_Disarm(true);
  panel->SetUserGroupAccessOptions(6, &written);
  EXPECT_EQ(Stored(*panel, 4, 6, 1, 4)[0], 0x91);

  // The master group keeps the other bits and stores a disabled card arming as 3.
  Put(4, 1, 1, {0x41, 0x05, 0, 0});
  // The source still carries the flags from above, yet bit 0x80 does not appear in the result.
  // Only the arm type bits are merged into the stored byte: 0x41 with 0x18 set gives 0x59.
  written.SetArmType(A::atArmWithCardDisabled);
  panel->SetUserGroupAccessOptions(1, &written);
  EXPECT_EQ(Stored(*panel, 4, 1, 1, 4), (TDynArray{0x59, 0x05, 0, 0}));
}

TEST_F(SolvantaUserGroupsTest, CodeEntryScheduleAndAreasOfTheMasterGroup) {
  // Schedules are stored one lower than the item's number, so a stored 0 reads as schedule 1.
  Put(4, 3, 3, {0});
  panel->LoadUserGroupCodeEntrySchedule(3, false, nullptr);
  EXPECT_EQ(Group(3).CodeEntrySchedule(), 1u);

  // The master group is tied to schedule 1 whatever its record says. The load does not just ignore
  // the 5, it also writes 0 back, so for this group a load can change the store.
  Put(4, 1, 3, {5});
  panel->LoadUserGroupCodeEntrySchedule(1, false, nullptr);
  EXPECT_EQ(Group(1).CodeEntrySchedule(), 1u);
  EXPECT_EQ(Stored(*panel, 4, 1, 3, 1), TDynArray{0});

  // The record names no area at all, yet the master group has to come out with every area.
  Put(4, 1, 4, {0, 0, 0, 0});
  panel->LoadUserGroupAreas(1, false, nullptr);
  for (bool area : Group(1).AreaAssignment()) EXPECT_TRUE(area);
}

TEST_F(SolvantaUserGroupsTest, BlankLabelTakesAndStoresTheDefault) {
  // A label of nothing but blanks counts as missing. The load makes up a default from the group
  // number and stores it in both the file and the device image, blank-padded to 32 bytes.
  Put(4, 7, 5, Blanks(""));
  panel->LoadUserGroupLabel(7, false, nullptr);
  EXPECT_EQ(Group(7).AlarmPermissionLabel(), "Security Rights 7");
  EXPECT_EQ(Stored(*panel, 4, 7, 5, 32), Blanks("Security Rights 7"));
  EXPECT_EQ(Stored(*panel, 4, 7, 5, 32, TDataType::dtDevice), Blanks("Security Rights 7"));

  // Leading blanks and the zero padding are both dropped from the item's text.
  Put(4, 8, 5, Zeros("  Night shift"));
  panel->LoadUserGroupLabel(8, false, nullptr);
  EXPECT_EQ(Group(8).AlarmPermissionLabel(), "Night shift");
}

TEST_F(SolvantaUserGroupsTest, ReadingTheDefaultsChangesNoCurrentRecord) {
  Put(4, 9, 5, Blanks(""));
  // This local item hides the fixture's defaults list of the same name. It is the target of the
  // default read, and the blank label in the store must stay blank, unlike after the ordinary
  // label load.
  TSolvanta_AlarmPermission defaults;
  panel->GetUserGroupDefault(9, &defaults);
  EXPECT_EQ(defaults.AlarmPermissionLabel(), "Security Rights 9");
  EXPECT_EQ(defaults.AlarmPermissionID(), 9u);
  EXPECT_EQ(Stored(*panel, 4, 9, 5, 32), Blanks(""));
}

// The groups checked for absence hold the options, schedule, areas and flags among others. The
// item writer must not even create them for group 1.
TEST_F(SolvantaUserGroupsTest, ItemWriterOfTheMasterGroupWritesLabelAndAccessOnly) {
  TSolvanta_AlarmPermission& master = Group(1);
  master.SetAlarmPermissionLabel("Owners");
  master.AccessPermission().SetAccessControlOptions2(0x22);
  panel->SetAlarmPermission(&master);
  EXPECT_EQ(Stored(*panel, 4, 1, 5, 32), Blanks("Owners"));
  EXPECT_EQ(Stored(*panel, 4, 1, 1, 4)[1], 0x22);
  for (uint32_t group : {0u, 2u, 3u, 4u, 6u}) EXPECT_FALSE(GroupExists(*panel, 4, 1, group)) << group;
}

// The expected bytes follow from the item: used 0x01 plus active 0x02 gives 0x03, bypass gives
// 0x08, and schedule 4 is stored as 3. Area item 9 is counted from zero, so it is bit 1 of byte 1,
// which is 0x02.
TEST_F(SolvantaUserGroupsTest, ItemWriterOfAGroup) {
  TSolvanta_AlarmPermission& group = Group(12);
  group.SetUsed(true);
  group.SetStatus(true);
  group.SetAlarmPermissionLabel("Cleaners");
  group.UserGroupOptions1().SetBypass(true);
  group.SetCodeEntrySchedule(4);
  group.SetAreaAssignmentItem(9, true);
  panel->SetAlarmPermission(&group);
  EXPECT_EQ(Stored(*panel, 4, 12, 6, 1), TDynArray{0x03});
  EXPECT_EQ(Stored(*panel, 4, 12, 0, 4)[0], 0x08);
  EXPECT_EQ(Stored(*panel, 4, 12, 3, 1), TDynArray{3});
  EXPECT_EQ(Stored(*panel, 4, 12, 4, 4), (TDynArray{0x00, 0x02, 0x00, 0x00}));
  EXPECT_EQ(Stored(*panel, 4, 12, 5, 32), Blanks("Cleaners"));
}

TEST_F(SolvantaUserGroupsTest, ActiveFlagsFromTheThirdGroupOn) {
  // The records of the two fixed groups hold the other flag than set-up gave them.
  const bool first = Group(0).Active();
  // Both flags are read before the records are changed, because the fill is expected to leave
  // these two items exactly as they were. The flag is bit 0x02, so each record is given the
  // opposite of its item.
  const bool second = Group(1).Active();
  Put(4, 0, 6, {static_cast<uint8_t>(first ? 0x00 : 0x02)});
  Put(4, 1, 6, {static_cast<uint8_t>(second ? 0x00 : 0x02)});
  // The used bit 0x01 is clear here, which shows that the active flag is read on its own.
  Put(4, 2, 6, {0x02});
  panel->FillAlarmPermissionActive();
  EXPECT_EQ(Group(0).Active(), first);
  EXPECT_EQ(Group(1).Active(), second);
  EXPECT_TRUE(Group(2).Active());
}

TEST_F(SolvantaUserGroupsTest, UsersLinkToTheirGroup) {
  // Group 1 of a user's record, type 3, holds the number of the alarm permission the user belongs
  // to.
  Put(3, 5, 1, {7});
  EXPECT_EQ(panel->LoadUserAlarmPermission(5, false, nullptr), 7);
  EXPECT_EQ(User(5).AlarmPermissionNo(), 7u);

  // The master is no regular user; a number no group holds links to group 0.
  Put(3, 1, 1, {9});
  // The record holds 9, but the load returns 0 for user 1 and the system master keeps its link to
  // group 1.
  EXPECT_EQ(panel->LoadUserAlarmPermission(1, false, nullptr), 0);
  EXPECT_EQ(dynamic_cast<TSolvanta_SystemMaster*>(panel->GetUserList()->GetItem(0))->AlarmPermissionNo(), 1u);
  // Taking the item out makes 200 a number without a group. User 6 is first linked to 44, so that
  // the 0 found afterwards can only come from the load.
  panel->GetAlarmPermissionList()->Delete(200);
  Put(3, 6, 1, {200});
  User(6).SetAlarmPermissionNo(44);
  panel->LoadUserAlarmPermission(6, false, nullptr);
  EXPECT_EQ(User(6).AlarmPermissionNo(), 0u);

  // User number 0 has no record, so the write must do nothing and not create the group.
  panel->StoreUserAlarmPermission(0, 9);
  EXPECT_FALSE(GroupExists(*panel, 3, 0, 1));

  // One user is linked through the record load above and the other by setting the item, and the
  // removal has to find both. It resets the items only: the record of user 5 still holds 7
  // afterwards.
  User(8).SetAlarmPermissionNo(7);
  EXPECT_TRUE(panel->IsUserGroupAssociatedInUserList(&Group(7)));
  panel->RemoveUserGroupInUserList(&Group(7));
  EXPECT_EQ(User(5).AlarmPermissionNo(), 0u);
  EXPECT_EQ(User(8).AlarmPermissionNo(), 0u);
  EXPECT_FALSE(panel->IsUserGroupAssociatedInUserList(&Group(7)));
  EXPECT_EQ(Stored(*panel, 3, 5, 1, 1), TDynArray{7});
}

TEST_F(SolvantaUserGroupsTest, StoredDoorGroupsFillTheGroupsTheyHave) {
  TDoorGroupList stored;
  // More groups are stored than the panel's list has. The fill must take the ones that fit and
  // keep the count at 256 instead of growing the list to 300.
  stored.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 300);
  for (int i = 0; i < stored.Count(); ++i) stored.GetItem(i)->SetDoorGroupLabel("Stored " + std::to_string(i));
  // A stored group with an empty label must not wipe out the panel's own label, so that label is
  // read before the first fill for comparison.
  stored.GetItem(20)->SetDoorGroupLabel("");
  ASSERT_TRUE(panel->SaveListToRecord(65538, 1, stored, 65536));
  panel->DSMan()->SetRecord(65538, 9, 65536, true);
  const std::string label20 = DoorGroup(20).DoorGroupLabel();

  // The second pass shows that filling again gives the same list. Group 1 does not take its stored
  // label, whereas group 2 does, so the copying starts at index 2.
  for (int fill = 0; fill < 2; ++fill) {
    SCOPED_TRACE(fill);
    panel->FillDoorList();
    ASSERT_EQ(panel->GetDoorGroupList()->Count(), 256);
    EXPECT_NE(DoorGroup(1).DoorGroupLabel(), "Stored 1");
    EXPECT_EQ(DoorGroup(2).DoorGroupLabel(), "Stored 2");
    EXPECT_EQ(DoorGroup(255).DoorGroupLabel(), "Stored 255");
    EXPECT_EQ(DoorGroup(20).DoorGroupLabel(), label20);
    for (int n : {2, 7, 255}) EXPECT_EQ(DoorGroup(n).DoorGroupID(), static_cast<uint32_t>(n));
    EXPECT_FALSE(DoorGroup(7).Changed());
  }

  // The label goes to the item and to group 65537 of the door group's own record, blank-padded to
  // 32 bytes.
  panel->SetDoorGroupLabel(7, "Stores");
  EXPECT_EQ(DoorGroup(7).DoorGroupLabel(), "Stores");
  EXPECT_EQ(Stored(*panel, 65538, 7, 65537, 32), Blanks("Stores"));
}

TEST_F(SolvantaUserGroupsTest, DoorGroupUsedFlags) {
  // The used flag is kept in group 65536 of the record. Group 10 has no such flag and stays
  // unused, while group 1 is used although this test stores nothing for it.
  panel->DSMan()->SetRecord(65538, 9, 65536, true);
  panel->FillDoorGroupUsed();
  EXPECT_TRUE(DoorGroup(9).Used());
  EXPECT_FALSE(DoorGroup(10).Used());
  EXPECT_TRUE(DoorGroup(1).Used());
}

TEST_F(SolvantaUserGroupsTest, StoredAccessCardsReplaceThePanelList) {
  // No record: the list stays as it is.
  panel->FillUserAccessCardList();
  EXPECT_EQ(panel->UserAccessCardList()->Count(), 0);

  TUserAccessCardList cards;
  for (const char* serial : {"00012", "54321"}) {
    auto card = std::make_unique<TUserAccessCard>();
    card->SetCardFamily("017");
    card->SetCardSerialNo(serial);
    cards.Add(std::move(card));
  }
  panel->SetUserAccessCardList(&cards);
  ASSERT_EQ(panel->UserAccessCardList()->Count(), 2);
  // A fill that appended to the list would give four cards on the second pass, so the count must
  // still be 2.
  for (int fill = 0; fill < 2; ++fill) {
    panel->FillUserAccessCardList();
    ASSERT_EQ(panel->UserAccessCardList()->Count(), 2) << fill;
    auto* second = dynamic_cast<TUserAccessCard*>(panel->UserAccessCardList()->GetItem(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->AccessCardCode(), "017:54321");
  }
}

// Used and label are both loaded from records here, and neither the group nor the list may come
// out marked as changed, since loading is not an edit.
TEST_F(SolvantaUserGroupsTest, FillLeavesTheListUnmarked) {
  Put(4, 2, 6, {0x01});
  Put(4, 2, 5, Blanks("Guards"));
  panel->FillAlarmPermissionList();
  EXPECT_TRUE(Group(2).Used());
  EXPECT_EQ(Group(2).AlarmPermissionLabel(), "Guards");
  EXPECT_FALSE(Group(2).Changed());
  EXPECT_FALSE(panel->GetAlarmPermissionList()->Changed());
}

// The user-group writers one field at a time, in the item write's order, and the default
// read field by field: what the item write of Source must leave.
void WriteUserGroupFieldByField(TSolvanta& Panel, TPanelAlarmPermission& Value) {
  const uint32_t n = Value.AlarmPermissionID();
  // The hold lasts until the function returns, so it covers the default read as well as the
  // writers.
  const TDataStreamManager::TRecordHold hold(Panel.DSMan(), 4, n);
  auto* source = dynamic_cast<TSolvanta_AlarmPermission*>(&Value);
  // An unused group from number 2 on is written as its defaults. They are loaded into the source
  // itself, which replaces the values the caller set, so the source is changed by the write.
  if (!Value.Used() && n >= 2 && source) {
    Value.SetAlarmPermissionID(n);
    Value.SetUsed(false);
    Value.SetStatus(false);
    using TLoad = void (TSolvanta::*)(uint32_t, bool, TSolvanta_AlarmPermission*);
    for (TLoad load : {&TSolvanta::LoadUserGroupLabel, &TSolvanta::LoadUserGroupCodeEntrySchedule,
                       &TSolvanta::LoadUserGroupOptions1, &TSolvanta::LoadUserGroupOptions2,
                       &TSolvanta::LoadUserGroupOptions3, &TSolvanta::LoadUserGroupOptions4,
                       &TSolvanta::LoadUserGroupAreas, &TSolvanta::LoadUserGroupToleranceWindow,
                       &TSolvanta::LoadUserGroupAccessOptions, &TSolvanta::LoadUserGroupAccessOptions2,
                       &TSolvanta::LoadUserGroupAccessOptions3, &TSolvanta::LoadUserGroupAccessOptions4})
      (Panel.*load)(n, true, source);
  }
  // The label is written before the checks on number and type, so group 0 and items of another
  // class get this write and nothing more. For ordinary groups it is written again after the used
  // flag.
  Panel.SetUserGroupLabel(n, Value.AlarmPermissionLabel());
  if (n == 0 || n >= 256 || !source) return;
  using TByteWriter = void (TSolvanta::*)(uint32_t, uint8_t);
  auto setBytes = [&](std::initializer_list<std::pair<TByteWriter, uint8_t>> Writers) {
    for (const auto& [write, value] : Writers) (Panel.*write)(n, value);
  };
  // The values are copied before the writers below run, so a writer that changed the source could
  // not alter what a later one stores.
  TAccessControlOptions access;
  access.Assign(source->AccessPermission().AccessControlOptions());
  const uint8_t access2 = source->AccessPermission().AccessControlOptions2();
  const uint8_t access3 = source->AccessPermission().AccessControlOptions3();
  const uint8_t access4 = source->AccessPermission().AccessControlOptions4();
  // Group 1 skips the flags, options, schedule and areas and goes straight to its access bytes.
  if (n != 1) {
    const bool used = source->Used(), status = source->Status();
    const std::string label = source->AlarmPermissionLabel();
    TKRNCodeOptions options1;
    options1.Assign(source->UserGroupOptions1());
    const uint8_t options2 = source->UserGroupOptions2(), options3 = source->UserGroupOptions3();
    const uint8_t options4 = source->UserGroupOptions4(), tolerance = source->ScheduleToleranceWindow();
    const uint32_t schedule = source->CodeEntrySchedule();
    const TSolvantaPartitionOptions areas = source->AreaAssignment();
    Panel.SetUserGroupUsed(n, used);
    Panel.SetUserGroupLabel(n, label);
    Panel.SetUserGroupActive(n, status);
    Panel.SetUserGroupOptions1(n, &options1);
    setBytes({{&TSolvanta::SetUserGroupOptions2, options2},
              {&TSolvanta::SetUserGroupOptions3, options3},
              {&TSolvanta::SetUserGroupOptions4, options4},
              {&TSolvanta::SetUserGroupToleranceWindow, tolerance}});
    Panel.SetUserGroupCodeEntrySchedule(n, schedule);
    Panel.SetUserGroupAreas(n, areas);
  }
  Panel.SetUserGroupAccessOptions(n, &access);
  setBytes({{&TSolvanta::SetUserGroupAccessOptions2, access2},
            {&TSolvanta::SetUserGroupAccessOptions3, access3},
            {&TSolvanta::SetUserGroupAccessOptions4, access4}});
}

// The item write of a user group leaves the store bytes, the change flags and the items (the
// list's and the source) that the writers one field at a time leave: used and unused groups,
// the master group, option and access groups missing, short or there, defaults there or not.
TEST(SolvantaUserGroupWrite, LeavesWhatTheFieldWritersLeave) {
  struct Case {
    const char* what;
    uint32_t n;
    bool used;
    std::vector<std::pair<uint32_t, TDynArray>> groups;
    bool defaults;
  };
  // Each entry pairs a group number with the bytes stored beforehand. Groups 0 and 1 are four
  // bytes when whole, so {9} and {} are the short forms. In the master case 0xFF shows which
  // access bits survive the merge.
  const Case cases[] = {
      {"a used group, its groups missing", 5, true, {}, false},
      {"a used group, its groups there", 6, true, {{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}, {6, {0x03}}}, false},
      {"a used group, its shared groups short", 7, true, {{0, {9}}, {1, {}}}, true},
      {"an unused group, from the defaults", 8, false, {{0, {1, 2, 3, 4}}, {1, {5, 6, 7, 8}}}, true},
      {"an unused group, no defaults", 9, false, {}, false},
      {"the master group", 1, true, {{1, {0xFF, 1, 2, 3}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each panel has a folder of its own, as MakePanel writes its default file under a fixed name.
    // The folders are declared before the panels and so outlive them.
    TempFolder oneFolder, fieldFolder;
    TRecordTypeGroupList defaults;
    // The defaults have to be complete before MakePanel, which saves them to the file the store
    // later reads.
    if (c.defaults) {
      PutDefault(defaults, 4, c.n, 0, {0x0D, 0x21, 0x22, 0x23});
      PutDefault(defaults, 4, c.n, 1, {0x41, 0x42, 0x43, 0x44});
      PutDefault(defaults, 4, c.n, 5, Blanks("Default"));
    }
    TPanelPtr<TSolvanta> byItem = MakePanel(oneFolder, defaults);
    TPanelPtr<TSolvanta> byField = MakePanel(fieldFolder, defaults);
    ASSERT_TRUE(byItem && byField);
    for (TSolvanta* panel : {byItem.get(), byField.get()})
      for (const auto& [group, bytes] : c.groups) panel->DSMan()->SetRecord(4, c.n, group, bytes, TDataType::dtFileAndDevice);
    // Builds an edited copy of the panel's own item, leaving the list item alone so that only the
    // write can change it. The option values differ from the stored and default bytes, so a field
    // left unwritten shows up.
    auto edited = [&c](TSolvanta& Panel) {
      auto source = std::make_unique<TSolvanta_AlarmPermission>();
      source->Assign(*Panel.GetAlarmPermissionList()->GetItem(static_cast<int>(c.n)));
      source->SetAlarmPermissionID(c.n);
      // Active implies used: an unused group is inactive.
      source->SetStatus(c.used);
      source->SetUsed(c.used);
      source->SetAlarmPermissionLabel("Night shift");
      TKRNCodeOptions options;
      options.SetMasterFeature(TMasterFeature::uFullMaster);
      options.SetDuress(true);
      source->SetUserGroupOptions1(&options);
      source->SetUserGroupOptions2(0x12);
      source->SetUserGroupOptions3(0x34);
      source->SetUserGroupOptions4(0x56);
      // Disabled card arming is stored as 0 for ordinary groups but as 0x18 for the master group,
      // so this one value covers both encodings.
      source->AccessPermission().AccessControlOptions().SetArmType(TArmType::atArmWithCardDisabled);
      source->AccessPermission().AccessControlOptions().SetAccess_Control_Enabled(true);
      source->AccessPermission().SetAccessControlOptions2(0x61);
      source->AccessPermission().SetAccessControlOptions3(0x62);
      source->AccessPermission().SetAccessControlOptions4(0x63);
      source->SetChanged(true);
      return source;
    };
    // Two sources are needed because writing an unused group overwrites its source with the
    // defaults.
    auto oneSource = edited(*byItem), fieldSource = edited(*byField);
    byItem->SetAlarmPermission(oneSource.get());
    WriteUserGroupFieldByField(*byField, *fieldSource);
    EXPECT_EQ(StoreBytes(*byItem), StoreBytes(*byField));
    // The write reached the record: its access bytes 2 to 4 are the source's.
    EXPECT_EQ(Stored(*byItem, 4, c.n, 1, 4)[3], fieldSource->AccessPermission().AccessControlOptions4());
    // GroupDifferent also gives false for a group that does not exist, so this compares the change
    // flags and not whether the groups are there.
    for (uint32_t group = 0; group < 8; ++group)
      EXPECT_EQ(GroupDifferent(*byItem, 4, c.n, group), GroupDifferent(*byField, 4, c.n, group)) << group;
    // The sources are compared as well as the list items, since both can be changed by the write.
    EXPECT_EQ(ObjectBytes(*oneSource), ObjectBytes(*fieldSource));
    EXPECT_EQ(ObjectBytes(*byItem->GetAlarmPermissionList()->GetItem(static_cast<int>(c.n))),
              ObjectBytes(*byField->GetAlarmPermissionList()->GetItem(static_cast<int>(c.n))));
  }
}

// The list fill field by field: for each group from list index 1, its record held, every
// field's load in the order of the field fills (the used flags from index 2 on).
void FillUserGroupsFieldByField(TSolvanta& Panel) {
  TAlarmPermissionList& list = *Panel.GetAlarmPermissionList();
  using TLoad = void (TSolvanta::*)(uint32_t, bool, TSolvanta_AlarmPermission*);
  // The number beside each load is the first list index it applies to. The used flag starts at 2,
  // so the master group's used state is not taken from its record. The order matters because the
  // change notices are compared in the order they arrive.
  const std::pair<TLoad, int> loads[] = {
      {&TSolvanta::LoadUserGroupUsed, 2},           {&TSolvanta::LoadAlarmPermissionActive, 1},
      {&TSolvanta::LoadUserGroupLabel, 1},          {&TSolvanta::LoadUserGroupOptions1, 1},
      {&TSolvanta::LoadUserGroupOptions2, 1},       {&TSolvanta::LoadUserGroupOptions3, 1},
      {&TSolvanta::LoadUserGroupOptions4, 1},       {&TSolvanta::LoadUserGroupAccessOptions, 1},
      {&TSolvanta::LoadUserGroupAccessOptions2, 1}, {&TSolvanta::LoadUserGroupAccessOptions3, 1},
      {&TSolvanta::LoadUserGroupAccessOptions4, 1}, {&TSolvanta::LoadUserGroupToleranceWindow, 1},
      {&TSolvanta::LoadUserGroupCodeEntrySchedule, 1}, {&TSolvanta::LoadUserGroupAreas, 1},
  };
  // Index 0 is left out altogether. The hold is made anew in each pass and ends with it, so one
  // record at a time is held.
  for (int i = 1; i < list.Count(); ++i) {
    const TPanelAlarmPermission* group = list.GetItem(i);
    if (!group) continue;
    const uint32_t n = group->AlarmPermissionID();
    const TDataStreamManager::TRecordHold hold(Panel.DSMan(), 4, n);
    for (const auto& [load, first] : loads)
      if (i >= first) (Panel.*load)(n, false, nullptr);
  }
  // Marks are cleared after the last load, so the notices sent during the loads are collected
  // before this happens.
  list.ResetChanged();
}

// A user group as its handler sees it: its properties (without the GUID each panel makes for
// its own groups), areas, flags and change mark.
std::string GroupState(const TSolvanta_AlarmPermission& Group) {
  // A GUID in braces is 38 characters long, so the closing brace is 37 past the opening one. The
  // length test keeps that index inside the text. The mask has the same length, so positions after
  // it do not move, and a brace without its partner is left as it is.
  std::string state = ObjectBytes(Group);
  for (size_t at = state.find('{'); at != std::string::npos; at = state.find('{', at + 1))
    if (at + 38 <= state.size() && state[at + 37] == '}') state.replace(at, 38, 38, '-');
  for (bool area : Group.AreaAssignment()) state += area ? '1' : '0';
  state += Group.Used() ? 'U' : '-';
  state += Group.Status() ? 'A' : '-';
  state += Group.Changed() ? 'C' : '-';
  return state;
}

// The list fill of the user groups (one read for the fields that share a group) leaves the
// store, the items and their change notices as the loads one field at a time leave them:
// records missing, there whole, short, with blank labels (padded by the fill) or a master
// group whose code-entry schedule the fill corrects, defaults there or not.
TEST(SolvantaUserGroupFill, LeavesWhatTheFieldLoadsLeave) {
  using TGroups = std::vector<std::tuple<uint32_t, uint32_t, TDynArray>>;  // record, group, bytes
  struct Case {
    const char* what;
    TGroups groups;
    bool defaults;
  };
  // Each case lists what is stored before the fill. In the short case record 5 has one byte of
  // group 0 and none of group 6, although the defaults hold both whole. In the last case 0x01 is
  // used without active and 0x02 active without used.
  const Case cases[] = {
      {"no record", {}, false},
      {"no record, defaults there", {}, true},
      {"whole records",
       {{1, 0, {0x0D, 1, 2, 3}}, {1, 1, {0x59, 4, 5, 6}}, {1, 2, {7}}, {1, 3, {0}}, {1, 4, {0, 0, 0, 0}},
        {1, 5, Blanks("Owners")}, {1, 6, {0x03}},
        {2, 0, {0xF3, 0x10, 0x20, 0x30}}, {2, 1, {0x1B, 0x40, 0x50, 0x60}}, {2, 2, {9}}, {2, 3, {4}},
        {2, 4, {0x81, 0x00, 0x40, 0x01}}, {2, 5, Blanks("Guards")}, {2, 6, {0x01}},
        {3, 0, {0, 0, 0, 0}}, {3, 1, {0, 0, 0, 0}}, {3, 4, {0xFF, 0xFF, 0xFF, 0xFF}}, {3, 5, Blanks("Night")},
        {3, 6, {0x02}}, {4, 6, {0x03}}, {4, 5, Zeros("  Day shift")}, {255, 6, {0xFF}}, {255, 0, {0xAA, 0xBB, 0xCC, 0xDD}}},
       false},
      {"short groups",
       {{5, 0, {0x0D}}, {5, 1, {}}, {5, 4, {0xFF, 0x01}}, {5, 6, {}}, {6, 0, {0x01, 0x02}}, {6, 4, {0x80}},
        {6, 6, {0x03, 0x07}}, {7, 1, {0x99, 0x01, 0x02}}, {7, 5, Blanks("")}},
       true},
      {"the master group's schedule corrected", {{1, 3, {5}}, {1, 6, {0x00}}, {2, 3, {7}}}, true},
      {"flags only", {{8, 6, {0x01}}, {9, 6, {0x02}}, {10, 6, {0x00}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder listFolder, fieldFolder;
    TRecordTypeGroupList defaults;
    // Record 5 is partly stored in the short case, while record 9 has nothing stored in any case
    // that uses these defaults. Together they cover a default beside a short group and a default
    // for a missing record.
    if (c.defaults) {
      PutDefault(defaults, 4, 5, 0, {0x0D, 0x21, 0x22, 0x23});
      PutDefault(defaults, 4, 5, 6, {0x03});
      PutDefault(defaults, 4, 9, 1, {0x41, 0x42, 0x43, 0x44});
      PutDefault(defaults, 4, 9, 5, Blanks("Default"));
      PutDefault(defaults, 4, 9, 4, {0x0F, 0, 0, 0x80});
    }
    TPanelPtr<TSolvanta> byList = MakePanel(listFolder, defaults);
    TPanelPtr<TSolvanta> byField = MakePanel(fieldFolder, defaults);
    ASSERT_TRUE(byList && byField);
    for (TSolvanta* panel : {byList.get(), byField.get()})
      for (const auto& [record, group, bytes] : c.groups)
        panel->DSMan()->SetRecord(4, record, group, bytes, TDataType::dtFileAndDevice);
    // Notes are kept by group number, each a list of states in the order they came. The comparison
    // is therefore strict about the order within a group but not about the order between groups.
    std::map<uint32_t, std::vector<std::string>> listNotes, fieldNotes;
    // The handler records the whole state of the group at the moment of the notice, so a fill that
    // sets fields in another order gives different notes even if it ends the same.
    auto note = [](TSolvanta& Panel, std::map<uint32_t, std::vector<std::string>>& Notes) {
      TAlarmPermissionList& list = *Panel.GetAlarmPermissionList();
      for (int i = 0; i < list.Count(); ++i)
        if (auto* group = dynamic_cast<TSolvanta_AlarmPermission*>(list.GetItem(i)))
          group->SetOnChanged([&Notes, group](netmsg::TPersistent*) { Notes[group->No].push_back(GroupState(*group)); });
    };
    // Handlers are set after the records are stored and before either fill, so the notes hold what
    // the fills cause.
    note(*byList, listNotes);
    note(*byField, fieldNotes);
    byList->FillAlarmPermissionList();
    FillUserGroupsFieldByField(*byField);
    EXPECT_EQ(StoreBytes(*byList), StoreBytes(*byField));
    EXPECT_EQ(listNotes, fieldNotes);
    // Two fills that sent no notice at all would also compare equal, so at least one must have
    // been seen.
    EXPECT_FALSE(listNotes.empty());
    const TAlarmPermissionList& listGroups = *byList->GetAlarmPermissionList();
    const TAlarmPermissionList& fieldGroups = *byField->GetAlarmPermissionList();
    // The loop below indexes both lists by the count of the first, so unequal counts have to stop
    // the test here.
    ASSERT_EQ(listGroups.Count(), fieldGroups.Count());
    for (int i = 0; i < listGroups.Count(); ++i)
      EXPECT_EQ(GroupState(*dynamic_cast<TSolvanta_AlarmPermission*>(listGroups.GetItem(i))),
                GroupState(*dynamic_cast<TSolvanta_AlarmPermission*>(fieldGroups.GetItem(i))))
          << i;
  }
}

// The area flags of a group's record: bit k of byte j is area 8j + k + 1, the areas past a short
// group's bytes clear; a fill hands a group the flags it holds without marking it.
TEST_F(SolvantaUserGroupsTest, AreaFlagsFromTheRecord) {
  // In the first case 0x81 gives areas 1 and 8, 0x40 in byte 2 gives 16 + 6 + 1 = 23, and 0x01 in
  // byte 3 gives 25. The last bit of the last byte is 24 + 7 + 1 = 32.
  const std::pair<TDynArray, std::vector<int>> cases[] = {
      {{0x81, 0x00, 0x40, 0x01}, {1, 8, 23, 25}},
      {{0xFF, 0x01}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{0x00, 0x00, 0x00, 0x80}, {32}},
      {{0x00}, {}},
  };
  for (const auto& [bytes, areas] : cases) {
    // Every case uses the same record and item. The final one-byte case must therefore clear area
    // 32, which the case before it set.
    Put(4, 6, 4, bytes);
    panel->LoadUserGroupAreas(6, false, nullptr);
    TSolvantaPartitionOptions expected{};
    for (int area : areas) expected[static_cast<size_t>(area - 1)] = true;
    EXPECT_EQ(Group(6).AreaAssignment(), expected);
    // The mark is cleared and the same bytes are loaded again. With nothing new to take over, the
    // group must stay unmarked.
    Group(6).SetChanged(false);
    panel->LoadUserGroupAreas(6, false, nullptr);
    EXPECT_FALSE(Group(6).Changed());
  }
}

// A group's label is stored as StringToDynArray makes it: its first 32 bytes, blank-padded.
TEST_F(SolvantaUserGroupsTest, LabelWriteStoresTheTextAsStringToDynArray) {
  // Lengths 31, 32 and 41 lie just below, at and beyond the stored size. The last text is given
  // its length of 3 because the constructor would otherwise stop at the zero byte.
  const std::string texts[] = {"", "Guards", std::string(31, 'x'), std::string(32, 'y'), std::string(41, 'z'),
                               "Caf\xC3\xA9 \x01\x7F", std::string("a\0b", 3)};
  for (const std::string& text : texts) {
    panel->SetUserGroupLabel(11, text);
    TDynArray expected;
    TDataStreamManager::StringToDynArray(text, expected, 32);
    EXPECT_EQ(Stored(*panel, 4, 11, 5, 32), expected) << text;
  }
}

// A panel class that loads fields its own way: the fills call each of its loads, for every
// group and schedule the loads one field at a time would take.
class LoadCountingSolvanta : public TSolvanta {
 public:
  int Options2 = 0, Active = 0, ScheduleActive = 0;
  // Each override counts and then calls the base load, so the fields are still filled and can be
  // checked too. A fill that read several fields at once without calling the virtual loads would
  // leave the counts too low.
  void LoadUserGroupOptions2(uint32_t No, bool IsDefault, TSolvanta_AlarmPermission* Target) override {
    ++Options2;
    TSolvanta::LoadUserGroupOptions2(No, IsDefault, Target);
  }
  void LoadAlarmPermissionActive(uint32_t No, bool IsDefault, TSolvanta_AlarmPermission* Target) override {
    ++Active;
    TSolvanta::LoadAlarmPermissionActive(No, IsDefault, Target);
  }
  void LoadScheduleActive(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) override {
    ++ScheduleActive;
    TSolvanta::LoadScheduleActive(RecordNo, IsDefault, Target);
  }
};

TEST(SolvantaUserGroupFill, APanelClassOfItsOwnGetsEachLoadCalled) {
  // The panel is made directly, not by the factory, because the factory would not give this test
  // class. No default file is set up for it.
  TPanelPtr<LoadCountingSolvanta> panel = CreatePanelObject<LoadCountingSolvanta>();
  ASSERT_TRUE(panel);
  panel->DSMan()->SetRecord(4, 3, 0, {0x01, 0x02, 0x03, 0x04}, TDataType::dtFileAndDevice);
  panel->DSMan()->SetRecord(4, 3, 6, {0x02}, TDataType::dtFileAndDevice);
  panel->DSMan()->SetRecord(7, 4, 5, {0x03}, TDataType::dtFileAndDevice);
  panel->FillAlarmPermissionList();
  panel->FillScheduleList();
  const int groups = panel->GetAlarmPermissionList()->Count();
  // One call is expected for each list item except index 0, and the active load includes the
  // master group at index 1.
  EXPECT_EQ(panel->Options2, groups - 1);
  EXPECT_EQ(panel->Active, groups - 1);
  EXPECT_EQ(panel->ScheduleActive, 254);
  auto& group = *dynamic_cast<TSolvanta_AlarmPermission*>(panel->GetAlarmPermissionList()->GetItem(3));
  // Options 2 is byte 1 of group 0, so the stored 01 02 03 04 gives 0x02. This shows that the
  // counted loads also delivered their values.
  EXPECT_EQ(group.UserGroupOptions2(), 0x02);
  EXPECT_TRUE(group.Status());
  EXPECT_TRUE(panel->ScheduleList()->GetItem(4)->Active());
}

}  // namespace panel::solvanta_user_groups_test
