// The stored lists of door groups, access permissions and alarm permissions: saved to real
// files in a temporary folder, compared with streams assembled by hand
// (tests/data/build_item_stream_fixtures.py), loaded back; and what a loader does with
// streams that are not as they should be.
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"

#include "foundation/streams.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_access_streams_test {

using testing::DataPath;
using testing::Hex;
using testing::TempFolder;

// Braced and upper-case like the text GuidToString gives back, because the checks after loading
// compare plain strings.
const char* const kGuid1 = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
const char* const kGuid2 = "{FEDCBA98-7654-3210-FEDC-BA9876543210}";

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error, so it would show up as a mismatch in the comparison.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Wraps the bytes in a memory stream and lets the loader's errors pass to the caller, which
// LoadKeeping relies on.
template <class List>
void LoadString(List& list, const std::string& bytes) {
  foundation::TMemoryStream ms(bytes);
  list.LoadFromStream(ms);
}

// ---- Round trips through files -------------------------------------------------------------------

TEST(ItemAccessStreams, DoorGroupsSaveAsAssembledAndLoadRenumbered) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  TDoorGroupList list;
  list.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 3);
  list.GetItem(1)->AddDoor(1);
  list.GetItem(1)->AddDoor(2);
  list.GetItem(2)->SetDoorGroupLabel("Lobby");
  list.GetItem(2)->AddDoor(5);
  list.ResetChanged();
  const std::string file = folder.File("doors.dat");
  list.SaveToFile(file);
  // Comparing with a stream built independently pins the stored layout: a change made alike in
  // saving and loading would still pass the round trip below but fail here. Hex text keeps a
  // mismatch readable.
  EXPECT_EQ(Hex(FileBytes(file)), Hex(testing::ItemStreamFixture("door_groups.bin")));

  // A second list, so that whatever is checked from here on came out of the file.
  TDoorGroupList read;
  read.LoadFromFile(file);
  ASSERT_EQ(read.Count(), 3);
  const char* labels[] = {"Not used", "All Doors", "Lobby"};
  const std::vector<std::vector<std::u16string>> doors = {{}, {u"1", u"2"}, {u"5"}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(read.GetItem(k)->DoorGroupLabel(), labels[k]);
    EXPECT_EQ(read.GetItem(k)->DoorList(), doors[static_cast<size_t>(k)]);
    // Saved as 0 to 2, numbered 1 to 3 by the loading list.
    EXPECT_EQ(read.GetItem(k)->DoorGroupID(), static_cast<uint32_t>(k + 1));
  }
  EXPECT_TRUE(read.GetItem(2)->Used());
  EXPECT_FALSE(read.GetItem(0)->Used());
}

TEST(ItemAccessStreams, AccessPermissionsSaveAsAssembledAndLoadBack) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  TAccessPermissionList list;
  list.CreateItems(&TPanelAccessPermission::StaticClassInfo(), 2);
  TPanelAccessPermission* first = list.GetItem(0);
  first->SetAccessPermissionStrGUID(kGuid1);
  TPanelDoorGroup lobby;
  lobby.SetDoorGroupID(3);
  lobby.SetDoorGroupLabel("Lobby");
  lobby.AddDoor(5);
  // The permission copies the group and takes its number as access level. That is why level 3 is
  // expected after loading although no line here sets it.
  first->SetDoorGroup(&lobby);
  TAccessControlOptions options;
  options.SetAccess_Control_Enabled(true);
  options.SetArmType(TArmType::atStayArmWithCard);
  first->SetAccessControlOptions(&options);
  TPanelAccessSchedule schedule;
  schedule.SetScheduleID(4);
  // Has to come before the start and end times are set, or it would wipe them.
  ClearWindowTimes(schedule);
  // 0.5 and 0.75 have exact binary forms, so the loaded values can be compared with plain
  // equality.
  schedule.ScheduleIntervalA().SetSchedule_StartTime(0.5);
  schedule.ScheduleIntervalA().SetSchedule_EndTime(0.75);
  schedule.ScheduleIntervalA().SetDaysSchedules({TDaysSchedule::_dayMonday});
  first->SetAccessSchedule(&schedule);
  first->SetExtended_Delay(true);
  // The second permission keeps the schedule it was created with, so its window times are cleared
  // in place; the end time of 0.0 checked after loading comes from here.
  ClearWindowTimes(list.GetItem(1)->AccessSchedule());
  // The nested door group and schedule carry changed marks of their own, which are cleared one by
  // one before the list's marks.
  for (int k = 0; k < 2; ++k) {
    list.GetItem(k)->DoorGroup().SetChanged(false);
    list.GetItem(k)->AccessSchedule().SetChanged(false);
  }
  list.ResetChanged();
  const std::string file = folder.File("permissions.dat");
  list.SaveToFile(file);
  EXPECT_EQ(Hex(FileBytes(file)), Hex(testing::ItemStreamFixture("access_permissions.bin")));

  TAccessPermissionList read;
  read.LoadFromFile(file);
  ASSERT_EQ(read.Count(), 2);
  const TPanelAccessPermission* p = read.GetItem(0);
  EXPECT_EQ(p->AccessPermissionID(), 1u);
  EXPECT_EQ(read.GetItem(1)->AccessPermissionID(), 2u);
  EXPECT_EQ(p->AccessPermissionLabel(), "Access Permission 1");
  EXPECT_EQ(platform::GuidToString(p->AccessPermissionGUID()), kGuid1);
  EXPECT_EQ(p->AccessLevel(), 3u);
  EXPECT_EQ(p->DoorGroup().DoorGroupLabel(), "Lobby");
  EXPECT_EQ(p->DoorGroup().DoorList(), std::vector<std::u16string>{u"5"});
  EXPECT_TRUE(p->AccessControlOptions().Access_Control_Enabled());
  EXPECT_EQ(p->AccessControlOptions().ArmType(), TArmType::atStayArmWithCard);
  EXPECT_TRUE(p->Extended_Delay());
  // The schedule number, like the access level, was not set directly: it came with the schedule
  // handed to SetAccessSchedule.
  EXPECT_EQ(p->AccessScheduleID(), 4u);
  EXPECT_EQ(p->AccessSchedule().ScheduleIntervalA().Schedule_StartTime(), 0.5);
  EXPECT_EQ(p->AccessSchedule().ScheduleIntervalA().DaysSchedules(), TDaysSchedules{TDaysSchedule::_dayMonday});
  EXPECT_EQ(read.GetItem(1)->AccessSchedule().ScheduleIntervalB().Schedule_EndTime(), 0.0);
}

// One list holds three classes, and loading has to recreate each item as the class it was saved
// from. Some fields are set on purpose although the stream does not carry them: they must come
// back with their starting values, which tells a maintainer what a save loses.
TEST(ItemAccessStreams, AlarmPermissionsSaveAsAssembledAndKeepOnlyStreamedFields) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  TAlarmPermissionList list;
  list.CreateItems(&TKRNAlarmPermission::StaticClassInfo(), 1);
  list.CreateItems(&TWQAlarmPermission::StaticClassInfo(), 1);
  list.CreateItems(&TSolvanta_AlarmPermission::StaticClassInfo(), 1);
  // A static_cast is enough here because the order of the CreateItems calls fixes each item's
  // class.
  auto* krn = static_cast<TKRNAlarmPermission*>(list.GetItem(0));
  krn->SetAlarmPermissionStrGUID(kGuid2);
  krn->SetUserPartitions({TUserPartition::upPart1, TUserPartition::upPart3});
  TKRNCodeOptions codes;
  codes.SetMasterFeature(TMasterFeature::uFullMaster);
  codes.SetBypass(true);
  krn->SetKRNCodeOptions(&codes);
  auto* wq = static_cast<TWQAlarmPermission*>(list.GetItem(1));
  wq->WQCodeOptions().SetArmOnly(true);
  // Third in the list, yet stored with number 2: this class numbers one below its place, so it
  // shares a number with the profile before it.
  auto* solvanta = static_cast<TSolvanta_AlarmPermission*>(list.GetItem(2));
  solvanta->SetStatus(true);
  solvanta->SetAreaAssignmentItem(0, true);
  solvanta->SetUserGroupOptions2(7);
  solvanta->UserGroupOptions1().SetDuress(true);
  list.ResetChanged();
  const std::string file = folder.File("profiles.dat");
  list.SaveToFile(file);
  EXPECT_EQ(Hex(FileBytes(file)), Hex(testing::ItemStreamFixture("alarm_permissions.bin")));

  TAlarmPermissionList read;
  read.LoadFromFile(file);
  ASSERT_EQ(read.Count(), 3);
  // The class of a loaded item is itself under test, so dynamic_cast is used: a wrong class gives
  // null and the assertion below stops the test before the pointers are used.
  const auto* k = dynamic_cast<const TKRNAlarmPermission*>(read.GetItem(0));
  const auto* w = dynamic_cast<const TWQAlarmPermission*>(read.GetItem(1));
  const auto* s = dynamic_cast<const TSolvanta_AlarmPermission*>(read.GetItem(2));
  ASSERT_TRUE(k && w && s);
  EXPECT_EQ(k->AlarmPermissionLabel(), "Security Rights 1");
  EXPECT_EQ(platform::GuidToString(k->AlarmPermissionGUID()), kGuid2);
  EXPECT_EQ(k->UserPartitions(), (TUserPartitions{TUserPartition::upPart1, TUserPartition::upPart3}));
  EXPECT_EQ(k->KRNCodeOptions().MasterFeature(), TMasterFeature::uFullMaster);
  EXPECT_TRUE(k->KRNCodeOptions().Bypass());
  // ArmOnly was set to true before saving, so false shows that it is not stored. Partition1Access
  // was not touched and is true in a loaded profile.
  EXPECT_FALSE(w->WQCodeOptions().ArmOnly());
  EXPECT_TRUE(w->WQCodeOptions().Partition1Access());
  EXPECT_EQ(s->AlarmPermissionLabel(), "Security Rights 2");
  EXPECT_TRUE(s->Status());
  // Area 0, UserGroupOptions2 and Duress were all set before the save; their starting values here
  // show that the stream leaves them out, while Status above is kept.
  EXPECT_FALSE(s->GetAreaAssignmentItem(0));
  EXPECT_EQ(s->UserGroupOptions2(), 0);
  EXPECT_FALSE(s->UserGroupOptions1().Duress());
  // Stored as 1, 2, 2; each loaded profile takes the first free number.
  EXPECT_EQ(k->AlarmPermissionID(), 1u);
  EXPECT_EQ(w->AlarmPermissionID(), 2u);
  EXPECT_EQ(s->AlarmPermissionID(), 3u);
}

// Created profiles of this class are numbered 0, 1, 2, but a loading list hands out 1, 2, 3. The
// labels are stored text and do not follow, so afterwards "Not used" stands on number 1 and
// "Security Rights 2" on number 3. Code that looks up a profile by number must allow for this
// shift.
TEST(ItemAccessStreams, SolvantaProfilesSavedFromZeroComeBackFromOne) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  TAlarmPermissionList list;
  list.CreateItems(&TSolvanta_AlarmPermission::StaticClassInfo(), 3);
  list.SaveToFile(folder.File("solvanta.dat"));
  TAlarmPermissionList read;
  read.LoadFromFile(folder.File("solvanta.dat"));
  ASSERT_EQ(read.Count(), 3);
  const char* labels[] = {"Not used", "Master Security Rights", "Security Rights 2"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(read.GetItem(k)->AlarmPermissionID(), static_cast<uint32_t>(k + 1));
    EXPECT_EQ(read.GetItem(k)->AlarmPermissionLabel(), labels[k]);
  }
}

// ---- Streams that are not as they should be ------------------------------------------------------

// Loads the bytes; on an error raises the count the list kept with the error.
template <class List>
int LoadKeeping(const std::string& bytes) {
  List list;
  try {
    LoadString(list, bytes);
  } catch (...) {
    // The list dies with this function, so its count is taken now and thrown together with the
    // original exception. A pair is no std::exception, so the caller needs a handler for exactly
    // this type.
    throw std::make_pair(list.Count(), std::current_exception());
  }
  return list.Count();
}

// A stream that belongs to another kind of list is not an error: the load returns normally and
// leaves the list empty. The items the list held before are gone as well, here two going down to
// none.
TEST(ItemAccessStreams, AnotherListsStreamLoadsNothing) {
  TDoorGroupList doors;
  doors.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 2);
  LoadString(doors, testing::ItemStreamFixture("door_groups_wrong_list.bin"));
  EXPECT_EQ(doors.Count(), 0);
  TAlarmPermissionList profiles;
  profiles.CreateItems(&TKRNAlarmPermission::StaticClassInfo(), 2);
  LoadString(profiles, testing::ItemStreamFixture("door_groups.bin"));
  EXPECT_EQ(profiles.Count(), 0);
  TAccessPermissionList permissions;
  LoadString(permissions, testing::ItemStreamFixture("alarm_permissions.bin"));
  EXPECT_EQ(permissions.Count(), 0);
}

// A failing load does not roll back: items read before the error stay in the list. With
// door_groups_foreign.bin the first group is kept and the error names the class that did not
// belong. A caller that wants all or nothing has to clear the list itself after catching the
// error.
TEST(ItemAccessStreams, BadStreamsEndWithTheReadersErrorKeepingWhatWasRead) {
  struct Case {
    const char* fixture;
    // Type-erased so that one table can hold the loaders of three different list types.
    std::function<int(const std::string&)> load;  // loads, gives the count kept
    int kept;
    const char* named;  // what the error names, when it is about a class
  };
  const auto doors = LoadKeeping<TDoorGroupList>;
  const auto permissions = LoadKeeping<TAccessPermissionList>;
  const auto profiles = LoadKeeping<TAlarmPermissionList>;
  const Case cases[] = {
      {"door_groups_foreign.bin", doors, 1, "TPanelAccessPermission"},
      {"door_groups_unregistered.bin", doors, 0, "TNoSuchDoorGroup"},
      {"door_groups_cut.bin", doors, 2, nullptr},
      {"access_permissions_cut.bin", permissions, 1, nullptr},
      {"access_permissions_bad_guid.bin", permissions, 0, nullptr},
      {"alarm_permissions_foreign.bin", profiles, 1, "TKRNCodeOptions"},
      {"alarm_permissions_cut.bin", profiles, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    try {
      c.load(testing::ItemStreamFixture(c.fixture));
      // Adds a failure without throwing, so the remaining rows still run.
      ADD_FAILURE() << "loaded without an error";
    } catch (const std::pair<int, std::exception_ptr>& failure) {
      EXPECT_EQ(failure.first, c.kept);
      try {
        // Rethrown to sort it by type. Handlers are tried in order, so the reader's own error has
        // to stand before the general one.
        std::rethrow_exception(failure.second);
      } catch (const netmsg::EReadError& e) {
        // Null for the cut streams and the bad GUID, where the type of the error is checked but
        // not its text.
        if (c.named) {
          EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "not the reader's error: " << e.what();
      }
    }
  }
}

// A save that fails part way must not damage the earlier file or leave another one beside it. The
// failure is provoked with the process's own file size limit: a small list is saved first, then a
// much larger one is sent to the same path.
TEST(ItemAccessStreams, FailedSaveLeavesTheFileThatWasThere) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.File("doors.dat");
  TDoorGroupList small;
  small.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 1);
  small.SaveToFile(file);
  const std::string before = FileBytes(file);

  TDoorGroupList large;
  large.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 200);
  // Writes past a file size limit fail (the signal that would end the process is ignored).
  rlimit old{};
  // The limit and the signal handling belong to the whole process, so both old values are kept for
  // putting back.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  // Copied so that just the soft limit changes; with the hard limit untouched, the process may
  // raise the soft one again afterwards.
  rlimit limited = old;
  // The small file and 64 bytes more fit under the limit, 200 groups do not.
  limited.rlim_cur = static_cast<rlim_t>(before.size() + 64);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool failed = false;
  try {
    large.SaveToFile(file);
  } catch (const foundation::EStreamError&) {
    failed = true;
  }
  // Put back before the checks, since later writes to files by this process would run into the
  // limit too.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(FileBytes(file), before);
  // Counts what lies in the folder: a single entry means that the failed save left no partial file
  // next to doors.dat.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.File(""))) ++files;
  EXPECT_EQ(files, 1);

  TDoorGroupList read;
  // A file that does not exist raises the stream error instead of loading as an empty list.
  EXPECT_THROW(read.LoadFromFile(folder.File("missing.dat")), foundation::EStreamError);
}

}  // namespace items_access_streams_test
}  // namespace panel
