// References between the Solvanta lists: deleting (or adding) an item rewrites every item that
// refers to it by number and writes the records of those items; filling the panel raises none
// of these rewrites. Each case is one row: the deleted or added item, the referring items
// before, after, and the records written.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/access_levels.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/record_areas.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/zones.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/options/system_options_containers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace panel::solvanta_references_test {

using namespace panel::solvanta_testing;

using TRecordKey = std::pair<uint32_t, uint32_t>;  // record type, record number
using TGroupKey = std::tuple<uint32_t, uint32_t, uint32_t>;

// Every group of the file image.
std::map<TGroupKey, TDynArray> FileImage(TSolvanta& Panel) {
  // The map holds its own copies of the bytes, so an image taken before a change still shows the
  // old state once the panel has written.
  std::map<TGroupKey, TDynArray> image;
  TRecordTypeGroupList& types = Panel.DSMan()->RTGList();
  for (int t = 0; t < types.Count(); ++t) {
    TRecordTypeList* type = types.Items(t);
    for (int r = 0; r < type->Count(); ++r) {
      TDataStreamList* record = type->Items(r);
      for (int g = 0; g < record->Count(); ++g) {
        TDataStream* group = record->Items(g);
        TDynArray bytes;
        group->EepromData()->GetFileEeprom(bytes);
        // Keyed by type, record and group, so two images can be matched group by group even if the
        // lists' order or length differs between them.
        image[{static_cast<uint32_t>(type->RecordType), static_cast<uint32_t>(record->RecordNo),
               static_cast<uint32_t>(group->GroupID)}] = bytes;
      }
    }
  }
  return image;
}

// The records with a group whose bytes changed (a group a read created, all zeros, is no write).
std::set<TRecordKey> WrittenRecords(const std::map<TGroupKey, TDynArray>& Before,
                                    const std::map<TGroupKey, TDynArray>& After) {
  // Several changed groups of one record count once. A write that stores the same bytes again does
  // not show, so the result tells which records differ, not how often the panel wrote.
  std::set<TRecordKey> written;
  // Walks the later image only: a group that exists in Before alone is not reported.
  for (const auto& [key, bytes] : After) {
    auto it = Before.find(key);
    // A group absent before and now {0, 0} counts as unchanged; absent before and now {0, 3} makes
    // its record a written one.
    const bool changed = it == Before.end() ? bytes != TDynArray(bytes.size(), 0) : it->second != bytes;
    if (changed) written.insert({std::get<0>(key), std::get<1>(key)});
  }
  return written;
}

// Public: the cases' tables reach the panel and the helpers.
class SolvantaReferencesTest : public SolvantaPanelTest {
 public:
  using SolvantaPanelTest::panel;

  void SetUp() override {
    MakeWithDefaults();
    // Without a panel there is nothing to fill, and the helpers below dereference it unchecked.
    if (!panel) return;
    // The handlers are attached from the end of the first fill on.
    panel->FillThePanel();
  }

  // Numbers start at 1 and list positions at 0, so user 7 is item 6. Item 0 is the system master,
  // reached through Master. The cast to a reference throws std::bad_cast if the item has another
  // type.
  TSolvanta_User& User(uint32_t No) {
    return dynamic_cast<TSolvanta_User&>(*panel->GetUserList()->GetItem(static_cast<int>(No - 1)));
  }
  TSolvanta_SystemMaster& Master() { return dynamic_cast<TSolvanta_SystemMaster&>(*panel->GetUserList()->GetItem(0)); }
  // The number is the list position here, unlike users, doors and zones: user group 3 is item 3.
  // Subtracting 1 would silently test the neighbouring group.
  TSolvanta_AlarmPermission& UserGroup(uint32_t No) {
    return dynamic_cast<TSolvanta_AlarmPermission&>(*panel->GetAlarmPermissionList()->GetItem(static_cast<int>(No)));
  }
  TSolvanta_PanelDoor& Door(uint32_t No) {
    return dynamic_cast<TSolvanta_PanelDoor&>(*panel->GetDoorList()->GetItem(static_cast<int>(No - 1)));
  }
  TKRNZone& Zone(uint32_t No) { return dynamic_cast<TKRNZone&>(*panel->GetZoneList()->GetItem(static_cast<int>(No - 1))); }
  TSolvanta_VirtualInput& VirtualInput(uint32_t No) {
    return *panel->Solvanta_VirtualInputList()->GetItem(static_cast<int>(No - 1));
  }
  // Areas go through GetArea with the number less one, so area 5 is position 4.
  TSolvanta_RecordArea_V2& Area(uint32_t No) {
    return *dynamic_cast<TSolvantaAreaList&>(*panel->GetPartitionList()).GetArea(static_cast<int>(No - 1));
  }
  // Takes the record index as the list position, the same value that users hold in
  // AccessRights_RecordIndx.
  TBaseAccessLevel& LevelWithRecord(uint32_t RecordIndex) {
    return *panel->GetAccessLevelList()->GetItem(static_cast<int>(RecordIndex));
  }
  TSolvanta_ReportingPath& Path(uint32_t No) {
    return *panel->Solvanta_ReportingPathsList()->GetItem(static_cast<int>(No - 1));
  }
  // Channels are found at their own number, whereas the paths just above sit one position lower.
  TSolvanta_ReportingChannel& Channel(uint32_t No) {
    return *panel->Solvanta_ReportingChannelList()->GetItem(static_cast<int>(No));
  }

  // A used regular user, written.
  void UseUser(uint32_t No, const std::function<void(TSolvanta_User&)>& Set) {
    // Marked used before Set runs and written last, so the store already holds the reference when
    // Run takes its first image. The same order is kept for user groups and doors.
    TSolvanta_User& user = User(No);
    user.SetUsed(true);
    Set(user);
    panel->SetUser(&user, false);
  }
  // A used user group, written.
  void UseUserGroup(uint32_t No, const std::function<void(TSolvanta_AlarmPermission&)>& Set) {
    TSolvanta_AlarmPermission& group = UserGroup(No);
    group.SetUsed(true);
    Set(group);
    panel->SetAlarmPermission(&group);
  }
  // A used door, written.
  void UseDoor(uint32_t No, const std::function<void(TSolvanta_PanelDoor&)>& Set) {
    TSolvanta_PanelDoor& door = Door(No);
    door.SetUsed(true);
    Set(door);
    panel->SetDoor(&door, false);
  }
  // An item that is used, then deleted as the lists delete: marked unused.
  static void Delete(foundation::THalvionObject* Item) {
    // The assertion returns from this helper only; the row that called it goes on to its checks.
    auto* item = dynamic_cast<foundation::TCustomHalvionObject*>(Item);
    ASSERT_TRUE(item);
    // Used is raised first so that the next call is a real change from used to unused, even for an
    // item that was never used on this panel.
    item->SetUsed(true);
    item->SetUsed(false);
  }
  // Looks the schedule up by its number, not by its position in the list, so no subtraction is
  // needed.
  TPanelSchedule& Schedule(uint32_t No) { return dynamic_cast<TPanelSchedule&>(*panel->ScheduleList()->GetItemsWithNo(No)); }
  // The user's own login pair (one no other user has) is the one the owner gives.
  void LogIn(uint32_t UserNo) {
    // Only the user in memory gets the login; nothing is written here. User 6 becomes guard6, and
    // number 1 is the system master.
    TPanelUser& user = *panel->GetUserList()->GetItem(static_cast<int>(UserNo - 1));
    const std::u16string login = u"guard" + netmsg::Utf8ToWide(std::to_string(UserNo));
    user.SetUserLoginName(login);
    user.SetUserLoginPassword(u"4711");
    // The lambda keeps its own copy of the login because the panel may call it after this function
    // has returned. A later LogIn replaces the handler, so the last user named is the one logged
    // in.
    panel->OnGetUserLoginPsw = [login](THalvion_Panel*, std::u16string& Login, std::u16string& Password) {
      Login = login;
      Password = u"4711";
    };
  }
};

// The three steps take the fixture rather than captured items, so a table can be built before any
// panel exists.
struct ReferenceCase {
  const char* name;
  // The referring items, written through their set operations.
  std::function<void(SolvantaReferencesTest&)> before;
  // Deletes or adds the item.
  std::function<void(SolvantaReferencesTest&)> change;
  // The referring items afterwards.
  std::function<void(SolvantaReferencesTest&)> after;
  // The exact set expected: a record written without need fails the row just as a missing one
  // does.
  std::set<TRecordKey> written;
};

class ReferenceCases : public SolvantaReferencesTest {
 protected:
  // The first image is taken after the row's own preparations, so their writes do not count. Only
  // what the deletion or addition writes, up to the second image, is compared.
  void Run(const ReferenceCase& Case) {
    SCOPED_TRACE(Case.name);
    Case.before(*this);
    const auto image = FileImage(*panel);
    Case.change(*this);
    Case.after(*this);
    EXPECT_EQ(WrittenRecords(image, FileImage(*panel)), Case.written);
  }
};

using T = SolvantaReferencesTest;

// Where a row also sets up an item that refers to a neighbouring number, that item must keep its
// reference and stay out of the written set. This tells a rewrite of the right items from a
// rewrite of all of them.
const ReferenceCase kDeletions[] = {
    {"schedule 7 used by user group 3 and door 2",
     [](T& t) {
       // User group 3 and door 2 refer to the schedule that goes; user group 4 and door 3 refer to
       // schedule 8 and must keep it.
       t.UseUserGroup(3, [](auto& G) { G.SetCodeEntrySchedule(7); });
       t.UseUserGroup(4, [](auto& G) { G.SetCodeEntrySchedule(8); });
       t.UseDoor(2, [](auto& D) { D.SetUnlockScheduleGroup(7); });
       t.UseDoor(3, [](auto& D) { D.SetUnlockScheduleGroup(8); });
       // Schedule 7 is list item 6: the access levels hold doors' schedules by index.
       TBaseAccessLevel& level = t.LevelWithRecord(3);
       level.SetUsed(true);
       level.AddDoor(5);
       // Index 6 stands for schedule 7 and index 7 for schedule 8, so door 5 is affected and door
       // 6 is not. Passing the schedule number here would swap the roles.
       level.SetDoorSchedule(5, 6);
       level.AddDoor(6);
       level.SetDoorSchedule(6, 7);
       level.SetRecord(&level);
       TSolvantaAreaProfile& profile = *t.panel->Solvanta_AreaProfileList()->GetItem(2);
       profile.SetUsed(true);
       // Two separate fields of one profile refer to schedule 7 and a third to schedule 8, so the
       // rewrite has to go field by field within the item.
       profile.AutoArming().SetArmDisarmScheduleNo(7);
       profile.ArmDisarmReportSched().SetDisarmingReportScheduleNo(7);
       profile.AutoArming().SetNoMovementScheduleNo(8);
       profile.SetRecord(&profile);
     },
     [](T& t) { T::Delete(&t.Schedule(7)); },
     [](T& t) {
       // A cleared schedule reference reads 256 here, as it does in doors and area profiles; the
       // access level below gives 255 for its index instead.
       EXPECT_EQ(t.UserGroup(3).CodeEntrySchedule(), 256u);
       EXPECT_EQ(t.Door(2).UnlockScheduleGroup(), 256u);
       EXPECT_EQ(t.UserGroup(4).CodeEntrySchedule(), 8u);
       EXPECT_EQ(t.Door(3).UnlockScheduleGroup(), 8u);
       // The level loses the whole door, not just the door's schedule, while door 6 with the other
       // schedule stays in it.
       EXPECT_FALSE(t.LevelWithRecord(3).IsDoorInAccessLevel(5));
       EXPECT_EQ(t.LevelWithRecord(3).GetDoorScheduleIndx(5), 255u);
       EXPECT_TRUE(t.LevelWithRecord(3).IsDoorInAccessLevel(6));
       const TSolvantaAreaProfile& profile = *t.panel->Solvanta_AreaProfileList()->GetItem(2);
       EXPECT_EQ(profile.AutoArming().ArmDisarmScheduleNo(), 256);
       EXPECT_EQ(profile.ArmDisarmReportSched().DisarmingReportScheduleNo(), 256);
       EXPECT_EQ(profile.AutoArming().NoMovementScheduleNo(), 8);
     },
     {{4, 3}, {5, 2}, {6, 3}, {kAreaProfileRecordType, 2}}},
    {"door group 5 of user group 6",
     [](T& t) {
       TPanelDoorGroup& doorGroup = *t.panel->GetDoorGroupList()->GetDoorGroup(5);
       doorGroup.SetUsed(true);
       // The reference is set through the door group object, and its number is read back from the
       // group that AccessPermission returns.
       t.UseUserGroup(6, [&](auto& G) { G.AccessPermission().SetDoorGroup(&doorGroup); });
       t.UseUserGroup(7, [&](auto& G) { G.AccessPermission().SetDoorGroup(t.panel->GetDoorGroupList()->GetDoorGroup(4)); });
     },
     [](T& t) { t.panel->GetDoorGroupList()->GetDoorGroup(5)->SetUsed(false); },
     [](T& t) {
       // After the deletion the permission still returns a door group, the one numbered 0, so
       // callers can go on reading No.
       EXPECT_EQ(t.UserGroup(6).AccessPermission().DoorGroup().No, 0u);
       EXPECT_EQ(t.UserGroup(7).AccessPermission().DoorGroup().No, 4u);
     },
     // The user group is written, but its record holds no door group: no byte changes.
     {}},
    {"area 5 used by zones, a virtual input, doors, user groups and an area",
     [](T& t) {
       for (uint32_t zone : {3u, 10u, 11u}) {
         TKRNZone& z = t.Zone(zone);
         z.SetUsed(true);
         // Zones 3 and 10 lie in area 5; zone 11 lies in area 6 and must keep it.
         z.SetZonePartition(zone == 11 ? TKRNZonePartitions::znPartition6 : TKRNZonePartitions::znPartition5);
         t.panel->SetZone(&z, false);
       }
       // Positions start at 0: entry 4 is area 5, the one deleted, and entry 0 is area 1, which
       // must survive in the same set.
       TSolvantaPartitionOptions areas{};
       areas[4] = true;
       areas[0] = true;
       t.VirtualInput(1).SetAreaAssignment(areas);
       t.UseDoor(1, [&](auto& D) { D.SetAreaAssignment(areas); });
       // User group 1 gets area 5 in memory, without being marked used or written here. The
       // deletion is expected to leave it alone: its flag is still set afterwards and record 1 of
       // type 4 is not among those written.
       t.UserGroup(1).SetAreaAssignmentItem(4, true);
       for (uint32_t group : {2u, 5u}) t.UseUserGroup(group, [](auto& G) { G.SetAreaAssignmentItem(4, true); });
       t.Area(7).SetUsed(true);
       // This call takes the area's number, so 5 is area 5, while the user groups above name the
       // same area by position 4.
       t.Area(7).SetAreaAssignment(5, true);
       t.Area(7).SetRecord(&t.Area(7));
     },
     [](T& t) { T::Delete(&t.Area(5)); },
     [](T& t) {
       // A zone holds a single area, so losing it leaves the zone with none, whereas the items
       // below lose one flag out of several.
       EXPECT_EQ(t.Zone(3).ZonePartition(), TKRNZonePartitions::znNoteUsed);
       EXPECT_EQ(t.Zone(10).ZonePartition(), TKRNZonePartitions::znNoteUsed);
       EXPECT_EQ(t.Zone(11).ZonePartition(), TKRNZonePartitions::znPartition6);
       EXPECT_FALSE(t.VirtualInput(1).AreaAssignment()[4]);
       EXPECT_TRUE(t.VirtualInput(1).AreaAssignment()[0]);
       EXPECT_FALSE(t.Door(1).AreaAssignment()[4]);
       EXPECT_TRUE(t.Door(1).AreaAssignment()[0]);
       EXPECT_TRUE(t.UserGroup(1).GetAreaAssignmentItem(4));
       EXPECT_FALSE(t.UserGroup(2).GetAreaAssignmentItem(4));
       EXPECT_FALSE(t.UserGroup(5).GetAreaAssignmentItem(4));
       EXPECT_FALSE(t.Area(7).GetAreaAssignment(5));
     },
     // The virtual input is written by the next virtual-input write.
     {{0, 3}, {0, 10}, {5, 1}, {4, 2}, {4, 5}, {10, 7}}},
    {"a remote-control pattern the master uses as pattern 1 and user 5 as pattern 2",
     [](T& t) {
       // The number is read from the list's first item rather than assumed, and user 6 gets the
       // next number as the reference that must stay.
       const uint32_t first = t.panel->GetRemoteControlPatternList()->GetItem(0)->No;
       // User 1 is the system master, as the next check shows, so the row covers the master and
       // regular users alike.
       t.panel->SetUserRemotePattern1(1, first);
       EXPECT_EQ(t.Master().UserPatternRemoteNo1(), first);
       t.panel->SetUserRemotePattern2(5, first);
       t.panel->SetUserRemotePattern1(6, first + 1);
       // Confirms that the number reached the store before the change; otherwise the zero expected
       // later could have been there all along.
       EXPECT_EQ(Stored(*t.panel, 3, 1, 2, 2).at(0), first);
     },
     [](T& t) { T::Delete(t.panel->GetRemoteControlPatternList()->GetItem(0)); },
     [](T& t) {
       EXPECT_EQ(t.Master().UserPatternRemoteNo1(), 0u);
       EXPECT_EQ(Stored(*t.panel, 3, 1, 2, 2).at(0), 0);
       EXPECT_EQ(t.User(5).UserPatternRemoteNo2(), 0u);
       // The two pattern numbers share one group: byte 0 holds pattern 1, as checked for the
       // master, and byte 1 holds pattern 2, which is the one user 5 had.
       EXPECT_EQ(Stored(*t.panel, 3, 5, 2, 2).at(1), 0);
       EXPECT_EQ(t.User(6).UserPatternRemoteNo1(), t.panel->GetRemoteControlPatternList()->GetItem(0)->No + 1);
     },
     {{3, 1}, {3, 5}}},
    {"access level 4 of users 7 and 8",
     [](T& t) {
       t.UseUser(7, [](auto& U) { U.SetAccessRights_RecordIndx(4); });
       t.UseUser(8, [](auto& U) { U.SetAccessRights_RecordIndx(4); });
       // User 9 has level 5 and serves as the reference that must not move.
       t.UseUser(9, [](auto& U) { U.SetAccessRights_RecordIndx(5); });
     },
     [](T& t) { T::Delete(&t.LevelWithRecord(4)); },
     [](T& t) {
       EXPECT_EQ(t.User(7).AccessRights_RecordIndx(), 255u);
       // A user without an access level reads 255, not 0; index 0 is a list position like the
       // others.
       EXPECT_EQ(t.User(8).AccessRights_RecordIndx(), 255u);
       EXPECT_EQ(t.User(9).AccessRights_RecordIndx(), 5u);
     },
     {{3, 7}, {3, 8}}},
    {"reporting channel 3 used by paths 2 and 4",
     [](T& t) {
       // Each pair joins a path with the setter of the field to fill, so a primary and a backup
       // channel are both covered. Path 5 gets channel 4 and must keep it.
       for (auto [path, set] : {std::pair{2u, &TSolvanta_ReportingPath::SetPrimaryChannel},
                                std::pair{4u, &TSolvanta_ReportingPath::SetBackup2},
                                std::pair{5u, &TSolvanta_ReportingPath::SetPrimaryChannel}}) {
         TSolvanta_ReportingPath& p = t.Path(path);
         p.SetUsed(true);
         (p.*set)(path == 5 ? 4 : 3);
         t.panel->SetSolvanta_ReportingPath(&p);
       }
       EXPECT_EQ(Stored(*t.panel, 32, 2, 2, 4).at(0), 3);
     },
     [](T& t) { T::Delete(&t.Channel(3)); },
     [](T& t) {
       // For channels 0 means none, in memory and, as the next check shows, in the stored byte.
       EXPECT_EQ(t.Path(2).PrimaryChannel(), 0);
       EXPECT_EQ(Stored(*t.panel, 32, 2, 2, 4).at(0), 0);
       EXPECT_EQ(t.Path(4).Backup2(), 0);
       EXPECT_EQ(t.Path(5).PrimaryChannel(), 4);
     },
     {{32, 2}, {32, 4}}},
    {"account profile 2 used by channel 1",
     [](T& t) {
       for (uint32_t channel : {1u, 2u}) {
         TSolvanta_ReportingChannel& c = t.Channel(channel);
         c.SetUsed(true);
         // Channel 1 gets profile 2, which is deleted, and channel 2 gets profile 3, which stays.
         c.SetAccountProfile(static_cast<uint8_t>(channel == 1 ? 2 : 3));
         t.panel->SetSolvanta_ReportingChannel(&c);
       }
     },
     [](T& t) { T::Delete(t.panel->Solvanta_AccountProfileList()->GetItem(2)); },
     [](T& t) {
       EXPECT_EQ(t.Channel(1).AccountProfile(), 0);
       EXPECT_EQ(Stored(*t.panel, 31, 1, 2, 1).at(0), 0);
       EXPECT_EQ(t.Channel(2).AccountProfile(), 3);
     },
     {{31, 1}}},
    {"event-group profile 3 used by path 1",
     [](T& t) {
       TSolvanta_ReportingPath& p = t.Path(1);
       p.SetUsed(true);
       p.SetReportingEventGroupProfile(3);
       t.panel->SetSolvanta_ReportingPath(&p);
     },
     [](T& t) { T::Delete(t.panel->Solvanta_ReportingEventGroupProfileList()->GetItem(3)); },
     [](T& t) {
       // The profile reference falls back to 0, and the path stays the only record written.
       EXPECT_EQ(t.Path(1).ReportingEventGroupProfile(), 0);
       EXPECT_EQ(Stored(*t.panel, 32, 1, 1, 1).at(0), 0);
     },
     {{32, 1}}},
    {"an IP receiver (a list without a none entry) used by channel 4",
     [](T& t) {
       TSolvanta_ReportingChannel& c = t.Channel(4);
       c.SetUsed(true);
       // The receiver is referred to by a pair, the record type and the number within it. Both are
       // set in memory only.
       c.SetMediumInfoRecType(static_cast<uint8_t>(kIPReceiverRecordType));
       c.SetMediumInfoRecNumber(2);
     },
     [](T& t) { T::Delete(t.panel->Solvanta_CommIPReceiverList()->GetItemsWithNo(2)); },
     [](T& t) { EXPECT_EQ(t.Channel(4).MediumInfoRecNumber(), 2); },
     {}},
    {"door 3 in access level 2",
     [](T& t) {
       TBaseAccessLevel& level = t.LevelWithRecord(2);
       level.SetUsed(true);
       // Doors enter a level under their own number, not their list position, so door 3 is added
       // as 3.
       level.AddDoor(3);
       level.AddDoor(4);
       level.SetRecord(&level);
     },
     [](T& t) { T::Delete(&t.Door(3)); },
     [](T& t) {
       EXPECT_FALSE(t.LevelWithRecord(2).IsDoorInAccessLevel(3));
       EXPECT_TRUE(t.LevelWithRecord(2).IsDoorInAccessLevel(4));
     },
     {{6, 2}}},
    {"user group 4 of users 10 and 11",
     [](T& t) {
       // The empty function sets nothing further; the group only has to be used and stored so that
       // it can be deleted.
       t.UseUserGroup(4, [](auto&) {});
       t.UseUser(10, [](auto& U) { U.SetAlarmPermissionNo(4); });
       t.UseUser(11, [](auto& U) { U.SetAlarmPermissionNo(4); });
       t.UseUser(12, [](auto& U) { U.SetAlarmPermissionNo(5); });
     },
     [](T& t) { t.UserGroup(4).SetUsed(false); },
     [](T& t) {
       // The users fall back to user group 0, and user 12 in group 5 is left as it was.
       EXPECT_EQ(t.User(10).AlarmPermissionNo(), 0u);
       EXPECT_EQ(t.User(11).AlarmPermissionNo(), 0u);
       EXPECT_EQ(t.User(12).AlarmPermissionNo(), 5u);
     },
     {{3, 10}, {3, 11}}},
    {"area profile 3 of area 2",
     [](T& t) {
       for (uint32_t area : {2u, 4u}) {
         t.Area(area).SetUsed(true);
         // Area 2 gets profile 3, which is deleted, and area 4 gets profile 4.
         t.Area(area).SetAreaProfileNo(area == 2 ? 3 : 4);
         t.Area(area).SetRecord(&t.Area(area));
       }
     },
     [](T& t) { T::Delete(t.panel->Solvanta_AreaProfileList()->GetItemsWithNo(3)); },
     [](T& t) {
       // Unlike the other references, this one falls back to profile 1 rather than to a value
       // meaning none.
       EXPECT_EQ(t.Area(2).AreaProfileNo(), 1u);
       EXPECT_EQ(t.Area(4).AreaProfileNo(), 4u);
     },
     {{10, 2}}},
    {"call-direction profile 2 of area 1 and the special reporting (in memory)",
     [](T& t) {
       // One area refers to profile 2 in one field and to profile 3 in another, so only the first
       // may be cleared.
       t.Area(1).CallDirectionArea().SetCallDirectionArmDisarmProfileNo(2);
       t.Area(1).CallDirectionArea().SetCallDirectionTamperRestoreProfileNo(3);
       t.panel->Solvanta_SystemOptions()->SetEventCallSpecialReporting(2);
     },
     [](T& t) { T::Delete(t.panel->Solvanta_CallDirectionProfileList()->GetItemsWithNo(2)); },
     [](T& t) {
       EXPECT_EQ(t.Area(1).CallDirectionArea().CallDirectionArmDisarmProfileNo(), 255);
       EXPECT_EQ(t.Area(1).CallDirectionArea().CallDirectionTamperRestoreProfileNo(), 3);
       // The system options are outside the lists, yet their reference is cleared to 255 too; the
       // empty set below says that none of this reaches the store.
       EXPECT_EQ(t.panel->Solvanta_SystemOptions()->EventCallSpecialReporting(), 255);
     },
     {}},
};

// The rows run one after the other on one panel, so items set up by an earlier row are still there
// for the later ones. A new row should pick numbers that do not disturb its neighbours'
// expectations.
TEST_F(ReferenceCases, DeletingAnItemRewritesAndWritesEveryItemReferringToIt) {
  for (const ReferenceCase& row : kDeletions) Run(row);
}

TEST_F(ReferenceCases, AddingADoorOrAreaExtendsTheLoggedInUsersOwnAccess) {
  const ReferenceCase rows[] = {
      {"a door while user 6 of access level 3 is logged in",
       [](T& t) {
         // The new door goes to the level of the logged-in user, so the user's level has to be set
         // before the door is added.
         t.UseUser(6, [](auto& U) { U.SetAccessRights_RecordIndx(3); });
         t.LevelWithRecord(3).SetUsed(true);
         t.LogIn(6);
       },
       [](T& t) { t.Door(9).SetUsed(true); },
       [](T& t) { EXPECT_TRUE(t.LevelWithRecord(3).IsDoorInAccessLevel(9)); },
       {{6, 3}}},
      {"a door while the system master is logged in",
       [](T& t) {
         // The master has no level to extend. Level 3 is in use and still lacks door 10, which
         // shows that no other level is extended in its place.
         t.LogIn(1);
         t.LevelWithRecord(3).SetUsed(true);
       },
       [](T& t) { t.Door(10).SetUsed(true); },
       [](T& t) { EXPECT_FALSE(t.LevelWithRecord(3).IsDoorInAccessLevel(10)); },
       {}},
      {"an area while user 6 of user group 7 is logged in",
       [](T& t) {
         t.UseUserGroup(7, [](auto&) {});
         t.UseUser(6, [](auto& U) { U.SetAlarmPermissionNo(7); });
         t.LogIn(6);
         // Makes sure that the next SetUsed(true) is a real change from unused to used.
         t.Area(12).SetUsed(false);
       },
       [](T& t) { t.Area(12).SetUsed(true); },
       [](T& t) { EXPECT_TRUE(t.UserGroup(7).GetAreaAssignmentItem(11)); },
       {{4, 7}}},
  };
  for (const ReferenceCase& row : rows) Run(row);
}

// A fill marks items unused as the store says, before the items that refer to them are read:
// none of the references may be rewritten nor written then.
TEST_F(SolvantaReferencesTest, FillingRaisesNoHandler) {
  UseUserGroup(3, [](auto& G) { G.SetCodeEntrySchedule(7); });
  UseDoor(2, [](auto& D) { D.SetUnlockScheduleGroup(7); });
  // A zone bound to a module input, so that the fill's clean-up keeps it.
  auto& zone = dynamic_cast<TSolvanta_Zone&>(Zone(3));
  zone.SetUsed(true);
  zone.SetZoneSerialNo("12345678");
  zone.SetZoneInputNo(2);
  zone.SetZonePartition(TKRNZonePartitions::znPartition5);
  panel->SetZone(&zone, false);
  TSolvanta_ReportingPath& path = Path(2);
  path.SetUsed(true);
  path.SetPrimaryChannel(3);
  panel->SetSolvanta_ReportingPath(&path);
  TSolvanta_ReportingChannel& channel = Channel(1);
  channel.SetUsed(true);
  channel.SetAccountProfile(2);
  panel->SetSolvanta_ReportingChannel(&channel);
  // Puts the user's reference to level 4 in the store, so the fill has it to read back.
  UseUser(7, [](auto& U) { U.SetAccessRights_RecordIndx(4); });
  // In memory the referred items are used; the store says they are not.
  Schedule(7).SetUsed(true);
  Area(5).SetUsed(true);
  Channel(3).SetUsed(true);
  panel->Solvanta_AccountProfileList()->GetItem(2)->SetUsed(true);
  LevelWithRecord(4).SetUsed(true);
  // These zero bytes make the fill see the items as unused. Schedule 7 lies in record 6, one below
  // its number, while area 5, channel 3 and level 4 lie in the records of their own numbers.
  Put(7, 6, 5, {0});
  Put(10, 5, 0, {0});
  Put(31, 3, 0, {0});
  Put(29, 2, 0, {0});
  Put(6, 4, 17, {0});
  // Taken after the zero bytes are stored, so they do not count as writes of the fill.
  const auto image = FileImage(*panel);

  panel->FillThePanel();

  // These items were used in memory, so the fill did take them from used to unused, the very
  // change that clears references at other times.
  EXPECT_FALSE(Schedule(7).Used());
  EXPECT_FALSE(Area(5).Used());
  EXPECT_FALSE(Channel(3).Used());
  EXPECT_FALSE(LevelWithRecord(4).Used());
  // The references still name items that are now unused; the fill takes them from the store as
  // they are.
  EXPECT_EQ(UserGroup(3).CodeEntrySchedule(), 7u);
  EXPECT_EQ(Door(2).UnlockScheduleGroup(), 7u);
  EXPECT_EQ(Zone(3).ZonePartition(), TKRNZonePartitions::znPartition5);
  EXPECT_EQ(Path(2).PrimaryChannel(), 3);
  EXPECT_EQ(Channel(1).AccountProfile(), 2);
  EXPECT_EQ(User(7).AccessRights_RecordIndx(), 4u);
  const std::set<TRecordKey> written = WrittenRecords(image, FileImage(*panel));
  // Only the six referring records are checked, not that nothing at all was written, since a fill
  // may write other records of its own.
  for (TRecordKey record : {TRecordKey{4, 3}, TRecordKey{5, 2}, TRecordKey{0, 3}, TRecordKey{32, 2},
                            TRecordKey{31, 1}, TRecordKey{3, 7}})
    EXPECT_EQ(written.count(record), 0u) << record.first << "/" << record.second;

  // After the fill the handlers are attached again.
  Delete(&Channel(3));
  // The same path kept channel 3 through the fill and loses it now, so the silence during the fill
  // was not a handler lost for good.
  EXPECT_EQ(Path(2).PrimaryChannel(), 0);
}

TEST_F(SolvantaReferencesTest, AMissingItemDoesNothing) {
  const auto image = FileImage(*panel);
  // The handlers are called directly through member pointers, without going through a list, so the
  // null item reaches each of them.
  for (void (TSolvanta::*handler)(foundation::THalvionObject*) :
       {&TSolvanta::OnScheduleDeleted, &TSolvanta::OnDoorGroupDeleted, &TSolvanta::OnUserGroupDeleted,
        &TSolvanta::OnAreaDeleted, &TSolvanta::OnAreaAdded, &TSolvanta::OnRemotePatternDeleted,
        &TSolvanta::OnDoorDeleted, &TSolvanta::OnDoorAdded, &TSolvanta::OnAreaProfileDeleted,
        &TSolvanta::OnAccessLevelDeleted, &TSolvanta::OnCallDirectionProfileDeleted,
        &TSolvanta::OnCallDirectionAreaDeleted, &TSolvanta::OnIPReceiverDeleted,
        &TSolvanta::OnAccountProfileDeleted, &TSolvanta::OnReportingEventGroupProfileDeleted,
        &TSolvanta::OnReportingChannelDeleted})
    (panel.get()->*handler)(nullptr);
  // A handler that took null for some item and rewrote references would show here as a written
  // record.
  EXPECT_TRUE(WrittenRecords(image, FileImage(*panel)).empty());
}

}  // namespace panel::solvanta_references_test
