// The Solvanta panel as the factory makes it: the fresh panel's lists and fixed items, the
// retrieval over its record store and default file, the label padding and repeat fills of
// FillThePanel, the system master's default login, and the base operations on whole lists.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/access_permissions.h"
#include "panel/items/acm_readers.h"
#include "panel/items/area_profiles.h"
#include "panel/items/holidays.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/pc_rights.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/report_codes.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_macros.h"
#include "panel/items/pgms.h"
#include "panel/items/record_areas.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/user_cards.h"
#include "panel/items/zones.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/solvanta_account_profiles.h"

#include <gtest/gtest.h>

namespace panel::solvanta_panel_test {

using namespace panel::solvanta_testing;

constexpr platform::DateTime kEndOfDay = (23.0 * 60.0 + 59.0) / (24.0 * 60.0);

// Builds one panel per test over a small default image. gtest makes a new fixture object for each
// test, so edits to the store or the lists do not carry over from one test to the next.
class SolvantaPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here returns from SetUp, and gtest then skips the test body, so the tests
    // can use panel without a null check of their own.
    ASSERT_FALSE(folder.Path().empty());
    // Groups 7 and 8 of user record 1 are the login and password that GetSystemOwnerDefaultLogin
    // reads back. The retrieval test also expects group 7 byte for byte, zero padding included.
    PutDefault(defaults, 3, 1, 7, Zeros("installer"));
    PutDefault(defaults, 3, 1, 8, Zeros("5555"));
    // Thirteen equal non-zero bytes, so the retrieval test can tell a system-options record taken
    // from the defaults from one made up of zeros.
    PutDefault(defaults, 14, 1, 0, TDynArray(13, 0x21));
    // A non-zero default for user record 1. The retrieval test reads the same group of user record
    // 7 and expects 0, which shows that record 1's value is not handed to other users.
    PutDefault(defaults, 3, 1, 1, {1});
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }

  // Members are destroyed in reverse order, so the panel goes first, while its folder and the
  // default image still exist. Keep panel declared last.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

// Uses no fixture because it needs panels of several products, made over an empty default image.
TEST(SolvantaFactory, BothProductsGiveASolvantaWithTheGivenVersion) {
  TempFolder folder;
  TRecordTypeGroupList defaults;
  // Both numbers must end as product 173: the panel reports the family's ID, not the number it was
  // asked for, so 44347 also gives ProductID 173.
  for (int32_t product : {173, 44347}) {
    SCOPED_TRACE(product);
    // Version and revision differ (0x02 and 0x31), so swapping the two arguments would show in the
    // checks below. The panel is destroyed at the end of each pass, before the next one uses the
    // same folder.
    TPanelPtr<TSolvanta> panel = MakePanel(folder, defaults, product, 0x02, 0x31);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Version(), 0x02u);
    EXPECT_EQ(panel->Revision(), 0x31u);
    EXPECT_EQ(panel->ProductID(), 173u);
    EXPECT_EQ(panel->ProductName(), "SOLVANTA");
    EXPECT_EQ(panel->PanelSerialNo(), "FFFFFFFF");
    EXPECT_EQ(panel->BlockCounterSize(), 208u);
    EXPECT_EQ(panel->EEpromManager()->EEpromSize(), 131072);
    EXPECT_EQ(panel->MaxModuleCount, 512u);
    EXPECT_EQ(panel->NbPanelInput(), 16u);
  }
}

// The fresh panel's lists and fixed items.
TEST_F(SolvantaPanelTest, AFreshPanelHasEveryListAtItsSizeWithItsFixedItems) {
  // One row per list. The counts are read while the table is built, and the name serves only to
  // tell in a failure message which list is wrong.
  struct Row {
    const char* list;
    int count;
    int expected;
  };
  TSolvanta& p = *panel;
  // Some sizes that look alike differ on purpose: 4000 users but 3999 user report codes, 32 areas
  // but 33 area profiles. The rows with 0 are lists that a fresh panel has but leaves empty; the
  // user remote controls, for one, are filled from the store later. Counts that are not int are
  // cast, since brace initialization rejects a narrowing conversion.
  const Row rows[] = {
      {"zones", p.ZoneCount(), 384},
      {"zone report codes", p.ZoneReportCodeslist()->Count(), 384},
      {"hardware inputs", p.HDInputCount(), 16},
      {"virtual inputs", p.Solvanta_VirtualInputList()->Count(), 64},
      {"virtual input report codes", p.Solvanta_VirtualInputReportCodeList()->Count(), 64},
      {"PGMs", p.PGMCount(), 5},
      {"remote-control patterns", static_cast<int>(p.RemoteControlPatternCount()), 64},
      {"users", p.UserCount(), 4000},
      {"user report codes", p.UserReportCodeslist()->Count(), 3999},
      {"door groups", static_cast<int>(p.DoorGroupCount()), 256},
      {"schedules", p.ScheduleList()->Count(), 256},
      {"macros", p.PanelMacroList()->Count(), 64},
      {"alarm permissions", p.GetAlarmPermissionList()->Count(), 256},
      {"doors", static_cast<int>(p.DoorCount()), 64},
      {"holiday groups", p.Solvanta_HolidayGroupList()->Count(), 8},
      {"keypad numbering", p.Solvanta_KeypadNumberingList()->Count(), 64},
      {"areas", p.PartitionCount(), 32},
      {"utility keys", p.Solvanta_UtilityKeyList()->Count(), 256},
      {"special settings", p.Solvanta_SpecialSettingsList()->Count(), 1},
      {"readers", p.ReaderOnACMList()->Count(), 64},
      {"area profiles", p.Solvanta_AreaProfileList()->Count(), 33},
      {"PC right profiles", p.PCRightProfileList()->Count(), 16},
      {"IP receivers", p.Solvanta_CommIPReceiverList()->Count(), 32},
      {"IP reporting accounts", p.Solvanta_IPReportingAccountList()->Count(), 32},
      {"call direction areas", p.Solvanta_CallDirectionAreaList()->Count(), 32},
      {"call-direction profiles", p.Solvanta_CallDirectionProfileList()->Count(), 32},
      {"account profiles", p.Solvanta_AccountProfileList()->Count(), 9},
      {"event-group profiles", p.Solvanta_ReportingEventGroupProfileList()->Count(), 17},
      {"reporting channels", p.Solvanta_ReportingChannelList()->Count(), 17},
      {"reporting paths", p.Solvanta_ReportingPathsList()->Count(), 16},
      {"virtual doors", p.Solvanta_VirtualDoorList()->Count(), 0},
      {"daylight-saving regions", static_cast<int>(p.DaylightSavingTimeScheduleCount()), 0},
      {"no-movement schedules", static_cast<int>(p.PartitionNoMovementScheduleCount()), 0},
      {"user remote controls", p.UserRemoteControlList()->Count(), 0},
  };
  // EXPECT rather than ASSERT, so one wrong size does not hide the others.
  for (const Row& row : rows) EXPECT_EQ(row.count, row.expected) << row.list;
  EXPECT_TRUE(dynamic_cast<TSolvantaAreaList*>(p.GetPartitionList()));
  EXPECT_NE(p.Solvanta_SystemOptions(), nullptr);
  EXPECT_NE(p.CommunicationSetting(), nullptr);
  EXPECT_NE(p.GetPanelSetting(), nullptr);

  // Of the 16 hardware inputs the first eight start as used: index 7 (input 8) is, index 8 (input
  // 9) is not.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(dynamic_cast<foundation::TCustomHalvionObject*>(p.GetHardwareInputList()->GetItem(i))->Used(), i < 8)
        << "input " << i + 1;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(dynamic_cast<foundation::TCustomHalvionObject*>(p.GetPGMList()->GetItem(i))->Used());

  // Item 0 of the user list has a class of its own, the system master; ordinary users start at
  // item 1. Code that casts user items has to treat the first one separately.
  auto* master = dynamic_cast<TSolvanta_SystemMaster*>(p.GetUserList()->GetItem(0));
  ASSERT_TRUE(master);
  EXPECT_TRUE(master->ReadOnly);
  EXPECT_TRUE(dynamic_cast<TSolvanta_User*>(p.GetUserList()->GetItem(1)));
  // The master refers to other items by their No, not by list index. It gets the first
  // remote-control pattern and the second alarm permission, which is the full-master group checked
  // further down.
  EXPECT_EQ(master->UserPatternRemoteNo1(), p.RemoteControlPatternList()->GetItem(0)->No);
  EXPECT_EQ(master->AlarmPermissionNo(), p.GetAlarmPermissionList()->GetItem(1)->No);

  struct ScheduleRow {
    int index;
    std::u16string label;
    platform::DateTime end;
    uint8_t days;
  };
  // The two fixed schedules sit at the ends of the 256-item list. "24 Hr. Access" runs from 0.0 to
  // 23:59 with all eight day bits set (255); "No Access" starts and ends at 0.0 with no day bit
  // (0).
  for (const ScheduleRow& row : {ScheduleRow{0, u"24 Hr. Access", kEndOfDay, 255}, ScheduleRow{255, u"No Access", 0.0, 0}}) {
    TSolvanta_PanelSchedule* schedule = p.ScheduleList()->GetItem(row.index);
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->ScheduleLabel(), row.label);
    EXPECT_TRUE(schedule->Used());
    EXPECT_TRUE(schedule->ReadOnly);
    // All four intervals are checked because each must carry the same times and days; one interval
    // left at other values would change when the schedule applies.
    for (TIntervalSchedule* interval : {&schedule->ScheduleIntervalA(), &schedule->ScheduleIntervalB(),
                                        &schedule->ScheduleIntervalC(), &schedule->ScheduleIntervalD()}) {
      EXPECT_EQ(interval->Schedule_StartTime(), 0.0);
      // Compared with a tolerance because the end time is a rounded fraction; 1e-9 of a day is
      // about 0.09 milliseconds.
      EXPECT_NEAR(interval->Schedule_EndTime(), row.end, 1e-9);
      EXPECT_EQ(BitSetToByte(interval->DaysSchedules()), row.days);
    }
  }
  // Item 1 is the first schedule a user may edit, so the read-only mark must not spread past item
  // 0.
  EXPECT_FALSE(p.ScheduleList()->GetItem(1)->ReadOnly);

  // Items 0 and 1 are the fixed ones in both lists; item 2 is included to show where the read-only
  // range ends.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.GetAlarmPermissionList()->GetItem(i)->ReadOnly, i < 2) << "permission " << i;
    EXPECT_EQ(p.GetDoorGroupList()->GetItem(i)->ReadOnly, i < 2) << "door group " << i;
  }
  auto* none = dynamic_cast<TSolvanta_AlarmPermission*>(p.GetAlarmPermissionList()->GetItem(0));
  auto* full = dynamic_cast<TSolvanta_AlarmPermission*>(p.GetAlarmPermissionList()->GetItem(1));
  ASSERT_TRUE(none && full);
  EXPECT_EQ(none->UserGroupOptions1().MasterFeature(), TMasterFeature::uMasterDisable);
  // The no-access group still has Bypass set, even though its master feature is disabled. The two
  // options are independent.
  EXPECT_TRUE(none->UserGroupOptions1().Bypass());
  // Schedule numbers start at 1, so 256 is item 255, "No Access". The full group's 1 is item 0,
  // "24 Hr. Access".
  EXPECT_EQ(none->CodeEntrySchedule(), 256u);
  // Schedule number 255 is item 254, not the "No Access" schedule.
  EXPECT_EQ(none->AccessPermission().AccessSchedule().ScheduleLabel(), p.ScheduleList()->GetItem(254)->ScheduleLabel());
  EXPECT_EQ(full->UserGroupOptions1().MasterFeature(), TMasterFeature::uFullMaster);
  EXPECT_EQ(full->AccessPermission().AccessSchedule().ScheduleLabel(), u"24 Hr. Access");
  EXPECT_EQ(full->CodeEntrySchedule(), 1u);

  // Zone numbers run from 1 to 384, so 0 and 385 are the nearest numbers outside and must give
  // null instead of reaching past the list.
  EXPECT_EQ(p.GetZoneModule(0), nullptr);
  EXPECT_EQ(p.GetZoneModule(385), nullptr);
  EXPECT_EQ(p.GetModuleName("1A2B3C4D", 1, 0), "");
}

// A group neither stored nor in the default image loads as zeros and is created; user record
// 1 and a system-options record missing from the store come from the default record.
TEST_F(SolvantaPanelTest, RetrievalCreatesMissingGroupsAndSeedsTheDefaultRecords) {
  // Starts as true so that the false expected below can only come from RetrieveRecord writing it.
  bool fromDefaults = true;
  TDynArray da;
  // Without this precondition the later GroupExists check would prove nothing, since the group
  // might have been there all along.
  ASSERT_FALSE(GroupExists(*panel, 9, 5, 1));
  // A missing group is not an error: the call returns true, hands back zeros of the length the
  // group table gives, and leaves the group in the store as a side effect.
  EXPECT_TRUE(panel->RetrieveRecord(9, 5, 1, 1, da, fromDefaults, 0, false));
  EXPECT_FALSE(fromDefaults);
  EXPECT_EQ(da, TDynArray(GetYClassGroupIDLength(9, 1), 0));
  EXPECT_TRUE(GroupExists(*panel, 9, 5, 1));

  struct Seeded {
    uint32_t type, record, group, length;
    TDynArray bytes;
  };
  // For these two records the flag must come back true and the default bytes must appear both in
  // the result and in the store, so the read itself seeds the store.
  for (const Seeded& s : {Seeded{3, 1, 7, 32, Zeros("installer")}, Seeded{14, 1, 0, 13, TDynArray(13, 0x21)}}) {
    SCOPED_TRACE(s.type);
    ASSERT_FALSE(GroupExists(*panel, s.type, s.record, s.group));
    EXPECT_TRUE(panel->RetrieveRecord(s.type, s.record, s.group, s.length, da, fromDefaults, 0, false));
    EXPECT_TRUE(fromDefaults);
    EXPECT_EQ(da, s.bytes);
    EXPECT_EQ(Stored(*panel, s.type, s.record, s.group, s.length), s.bytes);
  }
  // Another user's record is not copied into the store.
  EXPECT_TRUE(panel->RetrieveRecord(3, 7, 1, 1, da, fromDefaults, 0, false));
  EXPECT_EQ(Stored(*panel, 3, 7, 1, 1), TDynArray{0});
  // A group-length entry smaller than the length asked for gives false.
  EXPECT_FALSE(panel->RetrieveRecord(9, 5, 1, 2, da, fromDefaults, 0, false));
}

// An area label edited offline stays different through the fill; a zero-padded label alike in
// both images becomes blank-padded in both and stays not different.
TEST_F(SolvantaPanelTest, FillingKeepsAnOfflineLabelEditAndPadsAlikeLabels) {
  TDataStreamManager& dsm = *panel->DSMan();
  // The order matters: first both images get "Hall", then the file image alone gets "Lobby". The
  // other way round the second write would cover the edit and leave nothing different.
  dsm.SetRecord(10, 1, 6, Zeros("Hall"), TDataType::dtFileAndDevice);
  dsm.SetRecord(10, 1, 6, Zeros("Lobby"), TDataType::dtFile);
  dsm.SetRecord(10, 2, 6, Zeros("Shop"), TDataType::dtFileAndDevice);
  ASSERT_TRUE(GroupDifferent(*panel, 10, 1, 6));
  panel->FillThePanel();
  EXPECT_TRUE(GroupDifferent(*panel, 10, 1, 6));
  // Each image is padded from its own text. Copying one padded label over the other would lose
  // either the offline edit or what the device holds.
  EXPECT_EQ(Stored(*panel, 10, 1, 6, 32), Blanks("Lobby"));
  EXPECT_EQ(Stored(*panel, 10, 1, 6, 32, TDataType::dtDevice), Blanks("Hall"));
  // Padding just one image would make "Shop" with zeros and "Shop" with blanks count as different,
  // and an untouched label would look like an edit.
  EXPECT_FALSE(GroupDifferent(*panel, 10, 2, 6));
  EXPECT_EQ(Stored(*panel, 10, 2, 6, 32), Blanks("Shop"));
  EXPECT_EQ(Stored(*panel, 10, 2, 6, 32, TDataType::dtDevice), Blanks("Shop"));
  // The panel's list is filled from the file image, so it shows the offline edit and not the
  // device's "Hall"; the padding blanks are not part of the label.
  EXPECT_EQ(panel->GetPartitionList()->GetItem(0)->PartitionLabel(), u"Lobby");
}

// A second fill leaves the same lists: the stored user remote controls replace the panel's
// (a fill that appended would double them), and no filled list keeps a changed mark.
TEST_F(SolvantaPanelTest, FillingTwiceLeavesTheSameListsAndNoChangedMarks) {
  TUserRemoteControlList remotes;
  for (const char* serial : {"00A001", "00A002"}) {
    auto remote = std::make_unique<TUserRemoteControl>();
    remote->SetSerialNo(serial);
    remotes.Add(std::move(remote));
  }
  // The whole list is saved as one record under the pseudo group. Without this stored list the
  // fill would have no remote controls to repeat.
  ASSERT_TRUE(panel->SaveListToRecord(kSolvantaUserRemoteControlRecordType, 1, remotes, kSolvantaPseudoGroup));
  panel->DSMan()->SetRecord(10, 3, 6, Zeros("Office"), TDataType::dtFileAndDevice);

  panel->FillThePanel();
  ASSERT_EQ(panel->UserRemoteControlList()->Count(), 2);
  // Taken by value, so the text of the first fill is still there to compare after the second fill
  // has rewritten the item.
  const std::u16string label = panel->GetPartitionList()->GetItem(2)->PartitionLabel();
  panel->FillThePanel();
  ASSERT_EQ(panel->UserRemoteControlList()->Count(), 2);
  EXPECT_EQ(panel->UserRemoteControlList()->GetItem(1)->SerialNo(), "00A002");
  EXPECT_EQ(panel->GetPartitionList()->GetItem(2)->PartitionLabel(), label);
  // Checks the text itself; two equally empty labels would also pass the comparison above.
  EXPECT_EQ(label, u"Office");

  const std::pair<const char*, const foundation::THalvionObjectList*> lists[] = {
      {"areas", panel->GetPartitionList()},
      {"call direction areas", panel->Solvanta_CallDirectionAreaList()},
      {"area profiles", panel->Solvanta_AreaProfileList()},
      {"call-direction profiles", panel->Solvanta_CallDirectionProfileList()},
      {"IP receivers", panel->Solvanta_CommIPReceiverList()},
      {"account profiles", panel->Solvanta_AccountProfileList()},
      {"event-group profiles", panel->Solvanta_ReportingEventGroupProfileList()},
      {"reporting channels", panel->Solvanta_ReportingChannelList()},
      {"reporting paths", panel->Solvanta_ReportingPathsList()},
      {"users", panel->GetUserList()},
      {"hardware inputs", panel->GetHardwareInputList()},
  };
  // The list's mark and the marks of its items are checked separately, since a fill that sets
  // properties could leave either one behind.
  for (const auto& [name, list] : lists) {
    EXPECT_FALSE(list->Changed()) << name;
    for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetItem(i)->Changed()) << name << " item " << i;
  }
}

// The stored access permissions replace those after the two fixed ones: a second load does not
// add them again, and a store changed in between gives its own.
TEST_F(SolvantaPanelTest, LoadingTheAccessPermissionsTwiceKeepsTheirCount) {
  // The pointer is kept across the fills, so the test also relies on FillAccessPermissionList
  // refilling the same list object instead of replacing it.
  TAccessPermissionList* own = panel->GetAccessPermissionList();
  own->CreateItems(&TPanelAccessPermission::StaticClassInfo(), 2);
  own->GetItem(0)->SetAccessPermissionLabel("Fixed");
  TAccessPermissionList stored;
  // Four permissions are stored, but their first two give way to the panel's fixed ones: 2 fixed
  // plus stored items 2 and 3 make 4. A fill that appended would reach 6 in the second round.
  stored.CreateItems(&TPanelAccessPermission::StaticClassInfo(), 4);
  stored.GetItem(3)->SetAccessPermissionLabel("Night shift");
  ASSERT_TRUE(panel->SaveListToRecord(kSolvantaAccessPermissionRecordType, 1, stored, kSolvantaPseudoGroup));
  for (int round = 0; round < 2; ++round) {
    panel->FillAccessPermissionList();
    ASSERT_EQ(own->Count(), 4) << round;
    EXPECT_EQ(own->GetItem(0)->AccessPermissionLabel(), "Fixed");
    EXPECT_EQ(own->GetItem(3)->AccessPermissionLabel(), "Night shift");
  }
  // A store changed since the last fill gives its own permissions, not the earlier ones.
  stored.GetItem(3)->SetAccessPermissionLabel("Weekend");
  // CreateItems adds to what the list holds, so the stored list grows from 4 to 5. With both a new
  // label and a new count, neither a cached list nor a fill that adds just the extra item would
  // pass.
  stored.CreateItems(&TPanelAccessPermission::StaticClassInfo(), 1);
  ASSERT_TRUE(panel->SaveListToRecord(kSolvantaAccessPermissionRecordType, 1, stored, kSolvantaPseudoGroup));
  panel->FillAccessPermissionList();
  ASSERT_EQ(own->Count(), 5);
  EXPECT_EQ(own->GetItem(0)->AccessPermissionLabel(), "Fixed");
  EXPECT_EQ(own->GetItem(3)->AccessPermissionLabel(), "Weekend");
}

TEST_F(SolvantaPanelTest, SystemOwnerDefaultLoginComesFromTheDefaultFile) {
  // Both strings start with other text to show that the call overwrites them. The results carry no
  // padding zeros, although the default groups are zero-padded.
  std::string login = "x", password = "y";
  panel->GetSystemOwnerDefaultLogin(login, password);
  EXPECT_EQ(login, "installer");
  EXPECT_EQ(password, "5555");

  TempFolder other;
  TRecordTypeGroupList empty;
  TPanelPtr<TSolvanta> bare = MakePanel(other, empty);
  ASSERT_TRUE(bare);
  // The strings still hold "installer" and "5555" from the first panel. With no default record the
  // call must clear them, not leave the caller's old values standing.
  bare->GetSystemOwnerDefaultLogin(login, password);
  EXPECT_EQ(login, "");
  EXPECT_EQ(password, "");
}

// The card look-up compares slots A and B (site code, serial); the last match wins.
TEST_F(SolvantaPanelTest, CardsAndPermissionCountsOfTheUsers) {
  TUserlist& users = *panel->GetUserList();
  TSolvanta_CardRemote card;
  card.SetCardSiteCode("12");
  card.SetCardRemoteSerial("3456");
  // The same card goes to three users in different slots. Items 4 and 9 both match, and 9 wins by
  // its place in the list; item 12 comes later still, so it would win if slot C were compared.
  dynamic_cast<TSolvanta_User&>(*users.GetItem(4)).SetUserCardRemoteB(&card);
  dynamic_cast<TSolvanta_User&>(*users.GetItem(9)).SetUserCardRemoteA(&card);
  dynamic_cast<TSolvanta_User&>(*users.GetItem(12)).SetUserCardRemoteC(&card);  // slot C is not a card
  EXPECT_EQ(panel->GetUserAssignedToCard("12", "3456"), users.GetItem(9));
  EXPECT_EQ(panel->GetUserAssignedToCard("12", "9999"), nullptr);
  // The master is item 0 and so comes before item 9; giving it the card does not change the
  // answer.
  dynamic_cast<TSolvanta_SystemMaster&>(*users.GetItem(0)).SetUserCardRemoteA(&card);
  EXPECT_EQ(panel->GetUserAssignedToCard("12", "3456"), users.GetItem(9));

  TPanelAlarmPermission* group = panel->GetAlarmPermissionList()->GetItem(5);
  // The group has both a Guid and an AlarmPermissionGUID. They are made equal here because the
  // count below is asked for with Guid().
  group->SetAlarmPermissionGUID(group->Guid());
  // Users are tied to the group by its No, while the count is asked for by GUID.
  dynamic_cast<TSolvanta_User&>(*users.GetItem(2)).SetAlarmPermissionNo(group->No);
  dynamic_cast<TSolvanta_User&>(*users.GetItem(7)).SetAlarmPermissionNo(group->No);
  // The master counts for the full-master group only from the second user on: not at all.
  EXPECT_EQ(panel->CountUsersWithPermission(group->Guid()), 2);
  const TPanelAlarmPermission* masterGroup = panel->GetAlarmPermissionList()->GetItem(1);
  EXPECT_EQ(panel->CountUsersWithPermission(masterGroup->AlarmPermissionGUID()), 0);
  // The empty GUID must count nobody, even though most users here have been given no group by the
  // test.
  EXPECT_EQ(panel->CountUsersWithPermission(platform::Guid{}), 0);
}

// Numbers outside their lists are ignored; the area-enabling hook and the area used writer.
TEST_F(SolvantaPanelTest, AreaHooksAndNumbersOutsideTheLists) {
  TPartitionList& areas = *panel->GetPartitionList();
  // Marks the areas used first, so that the one area switched off next stands out: number 3 is
  // index 2.
  panel->FillPartitionUsed();
  panel->SetPartitionEnabled(3, false);
  for (int i = 0; i < areas.Count(); ++i) EXPECT_EQ(areas.GetItem(i)->Used(), i != 2) << "area " << i + 1;

  panel->SetPartitionUsed(4, false);
  EXPECT_FALSE(areas.GetItem(3)->Used());
  // S_FALSE is a success code in the Windows convention, so the exact value is compared; a plain
  // success test could not tell it from S_OK.
  EXPECT_EQ(panel->DSMan()->GetRecord(10, 4, kSolvantaPseudoGroup), S_FALSE);
  // 0 and 33 lie just outside the 32 areas. The check below makes sure that the rejected number 33
  // leaves no record behind in the store either.
  panel->SetPartitionUsed(0, false);
  panel->SetPartitionUsed(33, false);
  EXPECT_FALSE(GroupExists(*panel, 10, 33, kSolvantaPseudoGroup));

  // The nearest numbers outside 384 zones and 64 doors. Returning without touching a list is most
  // of the test; the count then shows that no zone was added.
  panel->SetZoneModule(385, nullptr);
  panel->SetDoorModuleMissing(0, true);
  panel->SetDoorModuleMissing(65, true);
  EXPECT_EQ(panel->ZoneCount(), 384);
}

// A deleted PC right profile leaves no user pointing at it; the other users keep theirs.
TEST_F(SolvantaPanelTest, DeletingAPCRightProfileMovesItsUsersToProfileZero) {
  TPCRightProfile* profile = panel->PCRightProfileList()->GetItem(3);
  ASSERT_TRUE(profile);
  // The profile is made used first, so that the later SetUsed(false) is a real change from used to
  // unused.
  profile->SetUsed(true);
  TUserlist& users = *panel->GetUserList();
  // A reference cast throws std::bad_cast when the item is not a TSolvanta_User, so a wrong index
  // such as the master's 0 fails the test with an exception.
  auto user = [&](int index) -> TSolvanta_User& { return dynamic_cast<TSolvanta_User&>(*users.GetItem(index)); };
  user(2).SetPCRightsProfileNo(profile->No);
  user(6).SetPCRightsProfileNo(profile->No);
  // A neighbouring number, to show that just the users of the deleted profile are reset.
  user(9).SetPCRightsProfileNo(profile->No + 1);
  // Clearing the used mark is the deletion. No panel method is called here, so the users are reset
  // as a consequence of the profile's own change.
  profile->SetUsed(false);
  EXPECT_EQ(user(2).PCRightsProfileNo(), 0u);
  EXPECT_EQ(user(6).PCRightsProfileNo(), 0u);
  EXPECT_EQ(user(9).PCRightsProfileNo(), profile->No + 1);
  // The handler must accept null and simply return.
  panel->OnPCRightProfileDeleted(nullptr);
}

// A bare base panel names the family's daylight-saving regions; a TSolvanta keeps none (see
// the fresh-panel table).
TEST(SolvantaBasePanel, ABareBaseNamesTheFamilysDaylightSavingRegions) {
  // Created directly, with no folder, default image or product number, so what is checked here
  // comes from the base class alone.
  TPanelPtr<TCustomSolvanta> base = CreatePanelObject<TCustomSolvanta>();
  ASSERT_TRUE(base);
  // ASSERT, because the indexes up to 18 below are valid only if all 19 regions are there.
  ASSERT_EQ(base->DaylightSavingTimeScheduleCount(), 19u);
  const TDaylightSavingTimeScheduleList& regions = *base->DaylightSavingTimeScheduleList();
  EXPECT_EQ(regions.GetDaylightSavingCountry(0), "Canada/United States/Mexico/St-Johns/Bahamas/Turks and Caicos");
  EXPECT_EQ(regions.GetDaylightSavingCountry(6), "European Union/United Kingdom/Greenland");
  EXPECT_EQ(regions.GetDaylightSavingCountry(18), "United States starting 2007 (TBC)");
  // A repeated fill replaces the regions; one that appended would give 38.
  base->FillDaylightSavingTimeSchedules();
  EXPECT_EQ(base->DaylightSavingTimeScheduleCount(), 19u);
  EXPECT_EQ(base->BlockCounterSize(), 208u);
}

}  // namespace panel::solvanta_panel_test
