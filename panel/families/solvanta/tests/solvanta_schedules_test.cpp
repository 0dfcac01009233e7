// The Solvanta schedules (record type 7), holiday groups (record type 8) and access levels
// (record type 6): interval bytes, day masks, month flags, door bitmaps and schedule groups
// read and written, the fixed schedules and levels, and the panel fill of the three lists.
// Every expected byte is written out by hand from the record layouts.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/solvanta_access_levels.h"
#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/holidays.h"
#include "panel/items/schedules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace panel::solvanta_schedules_test {

using namespace panel::solvanta_testing;
using D = TDaysSchedule;

constexpr uint32_t kLevelType = 6;
constexpr uint32_t kScheduleType = 7;
constexpr uint32_t kHolidayType = 8;

// Times are fractions of a day: 8:30 is 30600 seconds of 86400, about 0.354.
platform::DateTime At(int Hour, int Minute, int Second = 0) {
  return ((Hour * 60.0 + Minute) * 60.0 + Second) / 86400.0;
}
// Times made by division are not compared bit for bit. The tolerance of 1e-9 of a day is less than
// a tenth of a millisecond, so times one second apart still differ.
bool SameTime(platform::DateTime A, platform::DateTime B) { return std::fabs(A - B) < 1e-9; }

TDaysSchedules Days(std::initializer_list<D> Members) {
  TDaysSchedules set;
  for (D d : Members) set.Include(d);
  return set;
}

TDynArray Repeat(uint8_t Byte, size_t Count) { return TDynArray(Count, Byte); }

class SolvantaSchedulesTest : public ::testing::Test {
 protected:
  // The defaults are still empty here. A test that needs some fills them in and then makes the
  // panel a second time, since this one was made without them.
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Stores the bytes behind the panel's back, so the schedule, holiday and level objects do not
  // follow until they are filled or loaded.
  void Put(uint32_t Type, uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(Type, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // Schedule with that ScheduleID (list item ID - 1).
  TSolvanta_PanelSchedule& Schedule(uint32_t ID) { return *panel->ScheduleList()->GetItem(static_cast<int>(ID - 1)); }
  // Holiday groups are numbered from one and their record number is the group number itself,
  // whereas schedule n is record n - 1.
  TSolvanta_HolidayGroup& HolidayGroup(uint32_t No) {
    return *panel->Solvanta_HolidayGroupList()->GetItem(static_cast<int>(No - 1));
  }
  // Index is the place in the list. It matches the record number for the levels the tests write,
  // but the last one, Level(63), belongs to record 255.
  TSolvantaAccessLevel& Level(int Index) {
    return *dynamic_cast<TSolvantaAccessLevel*>(panel->AccessLevelList()->GetItem(Index));
  }
  // A programmable level holding these doors on these schedules, used and marked changed.
  TSolvantaAccessLevel& LevelWith(int Index, std::initializer_list<std::pair<uint32_t, uint32_t>> DoorSchedules) {
    // This is the panel's own level and not a copy, so what is set here is still seen by a later
    // Level(Index).
    TSolvantaAccessLevel& level = Level(Index);
    level.SetUsed(true);
    for (const auto& [door, schedule] : DoorSchedules) {
      level.AddDoor(door);
      level.SetDoorSchedule(door, schedule);
    }
    return level;
  }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

// ---- Schedules ---------------------------------------------------------------------------------------

TEST_F(SolvantaSchedulesTest, IntervalBytesLoadIntoTheScheduleAfterTheRecord) {
  // Record 5 is schedule 6, and group 0 is its interval A: start hour and minute, end hour and
  // minute, day mask, holiday groups. 0x08 0x1E is 8:30, 0x11 0x00 is 17:00, and 0x7E sets bits 1
  // to 6, Monday to Saturday.
  Put(kScheduleType, 5, 0, {0x08, 0x1E, 0x11, 0x00, 0x7E, 0x03});
  panel->FillScheduleList();
  const TSolvanta_PanelSchedule& s = Schedule(6);
  EXPECT_TRUE(SameTime(s.ScheduleIntervalA().Schedule_StartTime(), At(8, 30)));
  EXPECT_TRUE(SameTime(s.ScheduleIntervalA().Schedule_EndTime(), At(17, 0)));
  EXPECT_EQ(s.ScheduleIntervalA().DaysSchedules(),
            Days({D::_dayMonday, D::_dayTuesday, D::_dayWednesday, D::_dayThursday, D::_dayFriday, D::_daySaturday}));
  EXPECT_EQ(s.HolidaysA(), 3u);
  // The start rule marks it used (both start bytes set) though its flags group says not.
  EXPECT_TRUE(s.Used());
  // The fill changed the schedule but clears the marks when it is done, so values just read do not
  // count as edits to be written back.
  EXPECT_FALSE(panel->ScheduleList()->Changed());
  EXPECT_FALSE(s.Changed());
}

TEST_F(SolvantaSchedulesTest, DayMasksDecodeAndEncode) {
  struct Row {
    uint8_t byte;
    TDaysSchedules days;
  };
  // Bit 0 is Sunday, bit 6 Saturday and bit 7 the holiday, so 0x41 is Sunday and Saturday.
  for (const Row& r : {Row{0x00, {}}, Row{0x01, Days({D::_daySunday})}, Row{0x80, Days({D::_dayHoliday})},
                       Row{0x41, Days({D::_daySunday, D::_daySaturday})},
                       Row{0xFF, Days({D::_daySunday, D::_dayMonday, D::_dayTuesday, D::_dayWednesday,
                                       D::_dayThursday, D::_dayFriday, D::_daySaturday, D::_dayHoliday})}}) {
    SCOPED_TRACE(int{r.byte});
    EXPECT_EQ(panel->DecodeScheduleDays(r.byte), r.days);
    EXPECT_EQ(panel->EncodeScheduleDays(r.days), r.byte);
    // Written into interval C's byte 4, the other bytes kept.
    Put(kScheduleType, 9, 2, {1, 2, 3, 4, 0x5A, 6});
    // Schedule 10 is record 9 and interval C is group 2. The new mask replaces the 0x5A, and its
    // neighbours show that the rest of the group is kept.
    panel->SetScheduleDaysC(10, r.days);
    EXPECT_EQ(Stored(*panel, kScheduleType, 9, 2, 6), (TDynArray{1, 2, 3, 4, r.byte, 6}));
  }
}

TEST_F(SolvantaSchedulesTest, WrittenTimeKeepsHourAndMinuteAndTheItemItsSeconds) {
  Put(kScheduleType, 5, 1, {0, 0, 0x12, 0x00, 0x3E, 0x09});
  panel->SetScheduleStartTimeB(6, At(13, 45, 30));
  // 13:45 becomes 0x0D 0x2D. The group has no byte for the 30 seconds, so they live only in the
  // object, where the next line still finds them.
  EXPECT_EQ(Stored(*panel, kScheduleType, 5, 1, 6), (TDynArray{0x0D, 0x2D, 0x12, 0x00, 0x3E, 0x09}));
  EXPECT_TRUE(SameTime(Schedule(6).ScheduleIntervalB().Schedule_StartTime(), At(13, 45, 30)));
  panel->SetScheduleEndTimeD(6, At(23, 59, 59));
  panel->SetScheduleHolidaysD(6, 0x1FF);
  // Interval D had no group yet: the writes create six bytes, with zeros for the parts not set.
  // The holiday value 0x1FF keeps its low eight bits, 0xFF.
  EXPECT_EQ(Stored(*panel, kScheduleType, 5, 3, 6), (TDynArray{0, 0, 23, 59, 0, 0xFF}));
}

TEST_F(SolvantaSchedulesTest, FixedSchedulesAreNeverStoredNorChanged) {
  // Schedules 1 and 256 are the two fixed ones, stored as records 0 and 255; neither may lose its
  // used state.
  panel->SetScheduleUsed(1, false);
  panel->SetScheduleUsed(256, false);
  panel->SetScheduleStartTimeA(1, At(5, 5));
  EXPECT_TRUE(Schedule(1).Used());
  EXPECT_TRUE(Schedule(256).Used());
  // Group 5 holds a schedule's flags and group 0 its interval A; none of them may come into being
  // for a fixed schedule.
  EXPECT_FALSE(GroupExists(*panel, kScheduleType, 0, 5));
  EXPECT_FALSE(GroupExists(*panel, kScheduleType, 255, 5));
  EXPECT_FALSE(GroupExists(*panel, kScheduleType, 0, 0));
  EXPECT_TRUE(SameTime(Schedule(1).ScheduleIntervalA().Schedule_StartTime(), 0.0));

  // Schedule 255, record 254, is the last that can be programmed. Setting it used turns 0xF2 into
  // 0xF3, so the other flag bits must survive.
  Put(kScheduleType, 254, 5, {0xF2});
  panel->SetScheduleUsed(255, true);
  EXPECT_EQ(Stored(*panel, kScheduleType, 254, 5, 1), (TDynArray{0xF3}));
  EXPECT_TRUE(Schedule(255).Used());
}

TEST_F(SolvantaSchedulesTest, LabelsAreCutPaddedAndWrittenOnlyWhenTheyDiffer) {
  panel->SetAccessSchedulesLabel(3, std::string(40, 'x'));
  // The label group holds 32 characters with no closing zero, so the 40 characters are cut to 32.
  EXPECT_EQ(Stored(*panel, kScheduleType, 2, 4, 32), Repeat('x', 32));
  panel->SetAccessSchedulesLabel(3, "Night");
  EXPECT_EQ(Stored(*panel, kScheduleType, 2, 4, 32), Blanks("Night"));
  Schedule(3).SetScheduleLabel(u"other");
  // The load takes the record number, 2, while the label writer above takes the schedule's number,
  // 3, for the same schedule.
  panel->LoadScheduleLabel(2, false, nullptr);
  EXPECT_EQ(Schedule(3).ScheduleLabel(), u"Night");

  Put(kScheduleType, 2, 4, Blanks("Kept"));
  // The schedule object still holds "Night", so the writer sees no difference and leaves the text
  // that Put stored.
  panel->SetAccessSchedulesLabel(3, "Night");
  EXPECT_EQ(Stored(*panel, kScheduleType, 2, 4, 32), Blanks("Kept"));
}

// A time the panel cannot hold leaves the time the schedule had; the rest of the panel fills.
TEST_F(SolvantaSchedulesTest, StoredHourOutOfRangeLeavesTheIntervalAndThePanelFills) {
  // A known time is set first: the stored start cannot be held, so this is the value that must
  // survive the fill.
  Schedule(8).ScheduleIntervalA().SetSchedule_StartTime(At(6, 15));
  // Hour 24 spoils the start time alone. The end at 17:00, the mask 0x02 for Monday and the
  // holiday value 5 from the same group must still load.
  Put(kScheduleType, 7, 0, {24, 0x10, 0x11, 0x00, 0x02, 0x05});
  // Here the minute, 60, is out of range, and the end time of 10:00 must load regardless.
  Put(kScheduleType, 7, 1, {0x09, 60, 0x0A, 0x00, 0x04, 0x00});
  // A holiday and a level label are stored too, because they show that the fill goes on past the
  // bad time to the other lists.
  Put(kHolidayType, 2, 0, {0x02, 0, 0, 0});
  Put(kLevelType, 3, 18, Blanks("Lobby"));
  EXPECT_NO_THROW(panel->FillThePanel());
  const TSolvanta_PanelSchedule& s = Schedule(8);
  EXPECT_TRUE(SameTime(s.ScheduleIntervalA().Schedule_StartTime(), At(6, 15)));
  EXPECT_TRUE(SameTime(s.ScheduleIntervalA().Schedule_EndTime(), At(17, 0)));
  EXPECT_EQ(s.ScheduleIntervalA().DaysSchedules(), Days({D::_dayMonday}));
  EXPECT_EQ(s.HolidaysA(), 5u);
  EXPECT_TRUE(SameTime(s.ScheduleIntervalB().Schedule_EndTime(), At(10, 0)));
  EXPECT_TRUE(HolidayGroup(2).HolidayGroupMonthList().GetItem(0)->Week1().Day(2));
  EXPECT_EQ(Level(3).AccessLevelLabel(), "Lobby");
}

TEST_F(SolvantaSchedulesTest, ChangedUnusedScheduleGetsTheDefaultRecord) {
  PutDefault(defaults, kScheduleType, 9, 0, {0x07, 0x00, 0x13, 0x1E, 0x3E, 0x01});
  PutDefault(defaults, kScheduleType, 9, 4, Blanks("Default"));
  PutDefault(defaults, kScheduleType, 9, 5, {0x03});
  // The panel from SetUp was made while the defaults were empty, so a new one is made now that
  // they are there.
  panel = MakePanel(folder, defaults);
  Put(kScheduleType, 9, 5, {0x01});
  TSolvantaScheduleList edited;
  // A caller edits a copy of the list; item 9 is schedule 10, stored as record 9.
  edited.CopyList(panel->ScheduleList());
  edited.GetItem(9)->SetUsed(false);
  edited.GetItem(9)->SetChanged(true);
  panel->SetScheduleList(&edited);
  // The flags come from the default record with the used bit cleared: 0x03 becomes 0x02, so giving
  // up a schedule never marks it used again.
  EXPECT_EQ(Stored(*panel, kScheduleType, 9, 5, 1), (TDynArray{0x02}));
  EXPECT_EQ(Stored(*panel, kScheduleType, 9, 0, 6), (TDynArray{0x07, 0x00, 0x13, 0x1E, 0x3E, 0x01}));
  EXPECT_EQ(Stored(*panel, kScheduleType, 9, 4, 32), Blanks("Default"));
  EXPECT_EQ(Schedule(10).ScheduleLabel(), u"Default");
}

// ---- Holiday groups -----------------------------------------------------------------------------------

TEST_F(SolvantaSchedulesTest, MonthBytesDecodeAndEncode) {
  struct Row {
    TDynArray bytes;
    std::vector<std::pair<int, int>> set;  // (week 1-4, day 1-8)
  };
  // A month is four bytes, one for each week, with day 1 in bit 0. The 0x04 in the second byte is
  // week 2, day 3, and the 0x80 in the fourth is week 4, day 8.
  for (const Row& r : {Row{{0x01, 0x00, 0x00, 0x80}, {{1, 1}, {4, 8}}}, Row{{0x00, 0x04, 0x00, 0x00}, {{2, 3}}},
                       Row{{0x00, 0x00, 0x00, 0x00}, {}}, Row{{0x81, 0x00, 0x10, 0x00}, {{1, 1}, {1, 8}, {3, 5}}}}) {
    // Group n of a holiday record is month n + 1, so group 1 is February and group 11, used below,
    // is December.
    Put(kHolidayType, 3, 1, r.bytes);
    panel->FillHolidayGroups();
    const THolidayMonth& february = *HolidayGroup(3).HolidayGroupMonthList().GetItem(1);
    EXPECT_EQ(february.MonthID(), 2u);
    // The flags run to 32, four weeks of eight, and not to the length of the calendar month.
    for (int day = 1; day <= 32; ++day) {
      // Day 11 becomes week 10 / 8 + 1 = 2 and day 10 % 8 + 1 = 3, the pair used in the rows
      // above.
      const std::pair<int, int> flag{(day - 1) / 8 + 1, (day - 1) % 8 + 1};
      const bool expected = std::find(r.set.begin(), r.set.end(), flag) != r.set.end();
      EXPECT_EQ(february.Holiday(day), expected) << "day " << day;
    }
    // Written back from a month object into December of group 3.
    THolidayMonth december;
    december.SetMonthID(12);
    for (const auto& [week, day] : r.set) december.SetHoliday((week - 1) * 8 + day, true);
    panel->SetSolvanta_HolidayGroupMonth(3, &december);
    // The same bytes that were read as February must come out for December, so reading and writing
    // are checked against each other.
    EXPECT_EQ(Stored(*panel, kHolidayType, 3, 11, 4), r.bytes);
  }
}

TEST_F(SolvantaSchedulesTest, MonthWritesOutsideTheirRangesWriteNothing) {
  THolidayMonth month;
  month.SetMonthID(3);
  // A day is set so that there is something to write; the call must refuse because of group number
  // 9, not because the month is empty.
  month.WeeK2().SetDay(3, true);
  panel->SetSolvanta_HolidayGroupMonth(9, &month);
  EXPECT_FALSE(GroupExists(*panel, kHolidayType, 9, 2));
  // This month is never given a MonthID, so there is no group it could belong to.
  THolidayMonth none;
  none.WeeK2().SetDay(3, true);
  panel->SetSolvanta_HolidayGroupMonth(3, &none);
  // The whole record is checked for groups and not one expected place, since a wrong month number
  // could land anywhere.
  EXPECT_EQ(panel->DSMan()->GetRecordDSL(kHolidayType, 3)->Count(), 0);
}

TEST_F(SolvantaSchedulesTest, EmptyLabelReadsAsItsDefaultTextAndWritingThatTextWritesNothing) {
  panel->FillHolidayGroupList();
  EXPECT_EQ(HolidayGroup(4).HolidayGroupLabel(), "Holiday Group 4");
  // The label is group 12, right after the twelve months. Its bytes are kept to prove that writing
  // the default text changes nothing: the group in the record stays as it was, without the text in
  // it.
  const TDynArray before = Stored(*panel, kHolidayType, 4, 12, 32);
  panel->SetSolvanta_HolidayGroupLabel(4, "Holiday Group 4");
  EXPECT_EQ(Stored(*panel, kHolidayType, 4, 12, 32), before);
  panel->SetSolvanta_HolidayGroupLabel(4, "Summer");
  EXPECT_EQ(Stored(*panel, kHolidayType, 4, 12, 32), Blanks("Summer"));
  EXPECT_EQ(HolidayGroup(4).HolidayGroupLabel(), "Summer");
}

TEST_F(SolvantaSchedulesTest, ChangedUnusedGroupTakesTheDefaultRecordInObjectAndRecord) {
  PutDefault(defaults, kHolidayType, 2, 0, {0x10, 0x00, 0x00, 0x00});
  PutDefault(defaults, kHolidayType, 2, 12, Blanks("Statutory"));
  panel = MakePanel(folder, defaults);
  TSolvanta_HolidayGroup edited;
  edited.SetHolidayGroupID(2);
  // A day in June is set in the edited group. It must disappear, because an unused group takes the
  // default record instead of its own days.
  edited.HolidayGroupMonthList().GetItem(5)->Week3().SetDay(1, true);
  // Setting a day has to mark the group changed through its month and week, or the writer below
  // would skip it.
  ASSERT_TRUE(edited.Changed());
  panel->SetSolvanta_HolidayGroup(&edited);
  EXPECT_EQ(Stored(*panel, kHolidayType, 2, 0, 4), (TDynArray{0x10, 0, 0, 0}));
  // The default record has no group for June, so June is written as four zeros and not left alone.
  EXPECT_EQ(Stored(*panel, kHolidayType, 2, 5, 4), (TDynArray{0, 0, 0, 0}));
  EXPECT_EQ(Stored(*panel, kHolidayType, 2, 12, 32), Blanks("Statutory"));
  // Both the caller's group and the panel's own must show the default: 0x10 in the first byte of
  // January is week 1, day 5.
  for (const TSolvanta_HolidayGroup* g : {&edited, &HolidayGroup(2)}) {
    EXPECT_TRUE(g->HolidayGroupMonthList().GetItem(0)->Week1().Day(5));
    EXPECT_FALSE(g->HolidayGroupMonthList().GetItem(5)->Week3().Day(1));
    EXPECT_EQ(g->HolidayGroupLabel(), "Statutory");
  }
  // Not marked changed: nothing written.
  TSolvanta_HolidayGroup unchanged;
  unchanged.SetHolidayGroupID(5);
  unchanged.SetChanged(false);
  panel->SetSolvanta_HolidayGroup(&unchanged);
  EXPECT_FALSE(GroupExists(*panel, kHolidayType, 5, 0));
}

// ---- Access levels ------------------------------------------------------------------------------------

TEST_F(SolvantaSchedulesTest, LevelWritesScheduleGroupsAndDoorBitmap) {
  // Door d has its schedule in group 1 + (d - 1) / 16 at byte (d - 1) % 16, and its own bit in the
  // bitmap of group 0.
  TSolvantaAccessLevel& level = LevelWith(1, {{2, 3}, {5, 7}});
  panel->SetAccessLevel(&level);
  // The value 255 stands for a door without a schedule, so just doors 2 and 5 differ from it, at
  // bytes 1 and 4.
  TDynArray group1 = Repeat(255, 16);
  group1[1] = 3;
  group1[4] = 7;
  EXPECT_EQ(Stored(*panel, kLevelType, 1, 1, 16), group1);
  // Groups 2 to 4 complete the panel's 64 doors and are written too, though none of their doors is
  // in the level.
  for (uint32_t g = 2; g <= 4; ++g) EXPECT_EQ(Stored(*panel, kLevelType, 1, g, 16), Repeat(255, 16)) << g;
  TDynArray bitmap(32, 0);
  // Door 2 is bit 1 and door 5 is bit 4: 0x02 + 0x10 = 0x12.
  bitmap[0] = 0x12;
  EXPECT_EQ(Stored(*panel, kLevelType, 1, 0, 32), bitmap);
  // Used, and active as the item model makes a level put in use.
  EXPECT_EQ(Stored(*panel, kLevelType, 1, 17, 1), (TDynArray{0x03}));
  // Unlike the report-code list writer, writing a level clears its changed mark.
  EXPECT_FALSE(level.Changed());
}

TEST_F(SolvantaSchedulesTest, DoorBitmapAndScheduleGroupsDecode) {
  struct Row {
    uint32_t door;
    size_t byte;
    uint8_t bit;
    uint32_t group;
    size_t offset;
  };
  // The rows sit on the borders: door 17 opens byte 2 of the bitmap and also schedule group 2, and
  // door 64 is the top bit of byte 7 and the last byte of group 4.
  for (const Row& r : {Row{1, 0, 0x01, 1, 0}, Row{9, 1, 0x01, 1, 8}, Row{17, 2, 0x01, 2, 0}, Row{64, 7, 0x80, 4, 15}}) {
    SCOPED_TRACE(r.door);
    TDynArray bitmap(32, 0);
    bitmap[r.byte] = r.bit;
    TDynArray schedules = Repeat(0, 16);
    schedules[r.offset] = 42;
    Put(kLevelType, 7, 0, bitmap);
    Put(kLevelType, 7, r.group, schedules);
    // Put did not touch the level object, so the level is told to read its record again before its
    // doors are asked for.
    Level(7).RetrieveRecord(false);
    EXPECT_EQ(Level(7).DoorNumbers(), std::vector<uint32_t>{r.door});
    EXPECT_EQ(Level(7).GetDoorScheduleIndx(r.door), 42u);
    // The schedule 42 is removed before the next row, which may use another group; the bitmap
    // needs no such step, as each row stores it whole.
    Put(kLevelType, 7, r.group, Repeat(0, 16));
  }
  // Doors 0 and 65 lie just outside the 64 doors and answer 255, the same as a door with no
  // schedule.
  EXPECT_EQ(Level(7).GetDoorScheduleIndx(0), 255u);
  EXPECT_EQ(Level(7).GetDoorScheduleIndx(65), 255u);
}

// A caller's level holding the door texts given, numbers or not.
class TGivenLevel : public TSolvantaAccessLevel {
 public:
  // Replaces the door list as a whole, past the calls that take door numbers, so that texts like
  // "07" or "abc" can get into a level at all.
  void SetDoorTexts(std::vector<std::string> Texts) { DoorListField() = std::move(Texts); }
};

// The door bitmap and the schedule groups take each door as the level's door list answers for
// it (IsDoorInAccessLevel: a text is a door only as its number is spelt), over lists holding
// texts that are no door, doors past the panel's, repeated doors, a schedule list shorter than
// the panel's (the bytes past it kept) and an unused level (which takes the default record).
TEST_F(SolvantaSchedulesTest, LevelWriteTakesEachDoorAsItsDoorListAnswers) {
  // Each case gives the raw door texts, the length of the level's schedule list and whether the
  // level is in use.
  struct Case {
    const char* name;
    std::vector<std::string> doors;
    uint32_t scheduleCount;
    bool used;
  };
  const Case cases[] = {
      {"no door", {}, 64, true},
      {"first, last and past the panel's doors", {"1", "64", "65", "200", "256"}, 64, true},
      {"texts that are no door",
       {"07", "0", "", "+5", " 6", "6 ", "-1", "abc", "257", "1000", "4294967297", "3", "0x10"},
       64,
       true},
      {"repeated doors", {"9", "9", "10", "9"}, 64, true},
      {"a shorter schedule list", {"2", "17", "20", "30"}, 20, true},
      {"unused", {"5"}, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each schedule group gets its own filler, 101 for group 1 up to 116 for group 16, so a byte
    // that should be kept can be told from one that was written or moved.
    for (uint32_t g = 1; g <= 16; ++g) Put(kLevelType, 3, g, Repeat(static_cast<uint8_t>(100 + g), 16));
    // A filler in the bitmap shows that its 32 bytes are replaced as a whole, with no old door bit
    // left over.
    Put(kLevelType, 3, 0, Repeat(0xA5, 32));
    TGivenLevel given;
    // This level was not made by the panel, so it is given the panel's data stream manager by
    // hand.
    given.DSMan = panel->DSMan();
    given.SetNbrDoors(static_cast<int32_t>(c.scheduleCount));
    // Schedules repeat from 0 to 6, door 9 having schedule 2, so neighbouring doors differ and a
    // shift by one is noticed.
    for (uint32_t door = 1; door <= c.scheduleCount; ++door) given.SetDoorSchedule(door, door % 7);
    given.SetDoorTexts(c.doors);
    // Both indexes point to 3, which makes the write reach record 3 and the panel's own Level(3),
    // the one examined below.
    given.ItemIndex = 3;
    given.RecordIndex = 3;
    given.SetUsed(c.used);
    given.SetChanged(true);
    panel->SetAccessLevel(&given);
    const TSolvantaAccessLevel& level = Level(3);
    // The panel's level takes the texts as they are, including repeats and texts that are no door;
    // an unused level ends with an empty list.
    ASSERT_EQ(level.DoorList().size(), c.used ? c.doors.size() : 0u);
    TDynArray bitmap(32, 0);
    // The bitmap has room for 32 * 8 = 256 doors, more than the panel's 64, so the check runs to
    // 256. What is expected is built from the level's own answers, one door at a time.
    for (uint32_t door = 1; door <= 256; ++door) {
      EXPECT_EQ(TBaseAccessLevel::HasDoorBit(level.DoorBits(), door), level.IsDoorInAccessLevel(door)) << door;
      if (level.IsDoorInAccessLevel(door)) bitmap[(door - 1) / 8] |= static_cast<uint8_t>(1u << ((door - 1) % 8));
    }
    EXPECT_EQ(Stored(*panel, kLevelType, 3, 0, 32), bitmap);
    for (uint32_t g = 1; g <= 16; ++g) {
      TDynArray expected = Repeat(static_cast<uint8_t>(100 + g), 16);
      for (uint32_t j = 0; j < 16; ++j) {
        const uint32_t door = j + 1 + 16 * (g - 1);
        // Bytes past the end of the schedule list keep their filler. With 20 schedules, group 2 is
        // checked for doors 17 to 20, and from door 21 on it must still read 102.
        if (door > level.ScheduleDoorList().size()) break;
        // Within the list, a door that is not in the level gets 255 even if the list has a
        // schedule for it.
        expected[j] = level.IsDoorInAccessLevel(door) ? static_cast<uint8_t>(level.GetDoorScheduleIndx(door)) : 255;
      }
      EXPECT_EQ(Stored(*panel, kLevelType, 3, g, 16), expected) << g;
    }
  }
}

TEST_F(SolvantaSchedulesTest, RemoveScheduleFreesItsDoorsInObjectAndRecord) {
  TSolvantaAccessLevel& level = LevelWith(2, {{1, 4}, {2, 5}, {3, 4}});
  // The level is stored once before the removal, so the record really has doors 1 and 3 to lose.
  level.SetRecord(&level);
  level.RemoveSchedule(4, true);
  // Doors 1 and 3 were on schedule 4 and leave the level with it; door 2, on schedule 5, stays.
  EXPECT_EQ(level.DoorNumbers(), std::vector<uint32_t>{2});
  EXPECT_EQ(level.GetDoorScheduleIndx(1), 255u);
  EXPECT_EQ(level.GetDoorScheduleIndx(3), 255u);
  EXPECT_EQ(level.GetDoorScheduleIndx(2), 5u);
  TDynArray bitmap(32, 0);
  // Bit 1 is door 2; the bits of doors 1 and 3 are gone from the record as well.
  bitmap[0] = 0x02;
  EXPECT_EQ(Stored(*panel, kLevelType, 2, 0, 32), bitmap);
  TDynArray group1 = Repeat(255, 16);
  group1[1] = 5;
  EXPECT_EQ(Stored(*panel, kLevelType, 2, 1, 16), group1);
}

TEST_F(SolvantaSchedulesTest, BlankLabelIsStoredAsItsDefaultText) {
  TSolvantaAccessLevel& level = Level(4);
  // The default text is made from the level's No, which is one more than its place in the list, so
  // index 4 gives "005".
  ASSERT_EQ(level.No, 5u);
  level.SetUsed(true);
  level.SetChanged(true);
  panel->SetAccessLevel(&level);
  EXPECT_EQ(Stored(*panel, kLevelType, 4, 18, 32), Blanks("Access Rights 005"));
}

// The first and last levels are fixed: one opens all doors, the other none. Their doors, labels
// and used state come from the panel and not from stored bytes.
TEST_F(SolvantaSchedulesTest, FixedLevelsReadAllAndNoDoorsAndAreNeverWritten) {
  panel->FillThePanel();
  TSolvantaAccessLevel& all = Level(0);
  TSolvantaAccessLevel& none = Level(63);
  EXPECT_EQ(all.DoorNumbers().size(), 64u);
  EXPECT_EQ(all.DoorNumbers().back(), 64u);
  // Schedule 0 on each of the 64 doors goes with all access, while 255, no schedule, goes with
  // none.
  EXPECT_EQ(all.ScheduleDoorList(), TAccessLevelScheduleDoorList(64, 0));
  EXPECT_TRUE(none.DoorList().empty());
  EXPECT_EQ(none.ScheduleDoorList(), TAccessLevelScheduleDoorList(64, 255));
  EXPECT_TRUE(all.Used());
  EXPECT_TRUE(none.Used());
  EXPECT_EQ(all.AccessLevelLabel(), "All Access Rights");
  EXPECT_EQ(none.AccessLevelLabel(), "No Access Rights");
  // The last level is found under record index 255 although its place in the list is 63.
  EXPECT_EQ(panel->AccessLevelList()->GetItemsWithRecordIndx(255), &none);
  EXPECT_EQ(panel->AccessLevelList()->GetItemsWithRecordIndx(0), &all);
  // Both are marked changed so that a write which goes by the mark alone would go ahead; it must
  // still be refused.
  all.SetChanged(true);
  none.SetChanged(true);
  all.SetRecord(&all);
  none.SetRecord(&none);
  // Reading their flags is all the store sees of them.
  for (uint32_t record : {0u, 255u})
    for (uint32_t group = 0; group <= 18; ++group) {
      if (group == 17) continue;
      EXPECT_FALSE(GroupExists(*panel, kLevelType, record, group)) << record << "/" << group;
    }
  // The stored flags of record 0 read as not used, yet the object says used: the fixed state is
  // not taken from the record.
  EXPECT_EQ(Stored(*panel, kLevelType, 0, 17, 1), (TDynArray{0x00}));
}

// ---- The panel fill -----------------------------------------------------------------------------------

TEST_F(SolvantaSchedulesTest, FillReadsTheThreeListsAndLeavesTheirMarksAsTheOrderSays) {
  Put(kScheduleType, 1, 4, Blanks("Office"));
  Put(kHolidayType, 1, 11, {0x00, 0x00, 0x00, 0x01});
  // The bitmap 0x05 sets bits 0 and 2, doors 1 and 3. Only one of the 32 bytes is given, and the
  // fill must cope with the short group.
  Put(kLevelType, 1, 0, {0x05});
  // The third byte belongs to door 3 and gives it schedule 11; the zero between stands for door 2,
  // which is not in the level.
  Put(kLevelType, 1, 1, {9, 0, 11});
  Put(kLevelType, 1, 17, {0x03});
  // The mark is cleared before the fill, so the mark found at the end was set by the fill itself.
  HolidayGroup(1).SetChanged(false);
  panel->FillThePanel();
  EXPECT_EQ(Schedule(2).ScheduleLabel(), u"Office");
  EXPECT_TRUE(HolidayGroup(1).HolidayGroupMonthList().GetItem(11)->Week4().Day(1));
  EXPECT_EQ(Level(1).DoorNumbers(), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(Level(1).GetDoorScheduleIndx(3), 11u);
  EXPECT_TRUE(Level(1).Used());
  EXPECT_TRUE(Level(1).Active());
  // Schedules and levels come out unmarked, in contrast to the holiday group checked last.
  for (int i = 0; i < panel->ScheduleList()->Count(); ++i) EXPECT_FALSE(Schedule(i + 1).Changed()) << i;
  for (int i = 0; i < panel->AccessLevelList()->Count(); ++i) EXPECT_FALSE(Level(i).Changed()) << i;
  EXPECT_FALSE(panel->AccessLevelList()->Changed());
  // The holiday fill leaves the marks of what it changed.
  EXPECT_TRUE(HolidayGroup(1).Changed());
}

// The schedule writers one part at a time, in the list write's order (ByKind: the times of
// all intervals, then the days, then the holidays) or the item write's (interval by interval):
// what the list or item write of Source must leave.
void WriteScheduleFieldByField(TSolvanta& Panel, TSolvanta_PanelSchedule& Source, bool ByKind) {
  const uint32_t id = Source.ScheduleID();
  // The hold is a local object and lasts until the function returns, also by the early return, so
  // it spans the writes of this one record.
  const TDataStreamManager::TRecordHold hold(Panel.DSMan(), kScheduleType, id - 1);
  using TTime = void (TSolvanta::*)(uint32_t, platform::DateTime);
  using TDays = void (TSolvanta::*)(uint32_t, TDaysSchedules);
  using THolidays = void (TSolvanta::*)(uint32_t, uint32_t);
  // The arrays below share one order, intervals A to D, so the same index picks matching writers
  // and values.
  const TTime starts[] = {&TSolvanta::SetScheduleStartTimeA, &TSolvanta::SetScheduleStartTimeB,
                          &TSolvanta::SetScheduleStartTimeC, &TSolvanta::SetScheduleStartTimeD};
  const TTime ends[] = {&TSolvanta::SetScheduleEndTimeA, &TSolvanta::SetScheduleEndTimeB,
                        &TSolvanta::SetScheduleEndTimeC, &TSolvanta::SetScheduleEndTimeD};
  const TDays days[] = {&TSolvanta::SetScheduleDaysA, &TSolvanta::SetScheduleDaysB, &TSolvanta::SetScheduleDaysC,
                        &TSolvanta::SetScheduleDaysD};
  const THolidays holidays[] = {&TSolvanta::SetScheduleHolidaysA, &TSolvanta::SetScheduleHolidaysB,
                                &TSolvanta::SetScheduleHolidaysC, &TSolvanta::SetScheduleHolidaysD};
  const TIntervalSchedule* intervals[] = {&Source.ScheduleIntervalA(), &Source.ScheduleIntervalB(),
                                          &Source.ScheduleIntervalC(), &Source.ScheduleIntervalD()};
  const uint32_t holidayValues[] = {Source.HolidaysA(), Source.HolidaysB(), Source.HolidaysC(), Source.HolidaysD()};
  platform::DateTime startValues[4], endValues[4];
  TDaysSchedules dayValues[4];
  // The values are copied out before the first write, so a write that changes an item of the panel
  // cannot alter what later writes store.
  for (int i = 0; i < 4; ++i) {
    startValues[i] = intervals[i]->Schedule_StartTime();
    endValues[i] = intervals[i]->Schedule_EndTime();
    dayValues[i] = intervals[i]->DaysSchedules();
  }
  const bool active = Source.Active();
  const std::string label = netmsg::WideToUtf8(Source.ScheduleLabel());
  // The used flag goes first because it decides the rest: an unused schedule takes its default
  // record, and its own label, times, days and holidays are not written.
  Panel.SetScheduleUsed(id, Source.Used());
  if (!Source.Used()) {
    Panel.LoadScheduleDefault(id);
    return;
  }
  Panel.SetScheduleActive(id, active);
  Panel.SetAccessSchedulesLabel(id, label);
  for (int i = 0; i < 4; ++i) {
    (Panel.*starts[i])(id, startValues[i]);
    (Panel.*ends[i])(id, endValues[i]);
    // For the item write, days and holidays follow the times of the same interval. For the list
    // write they wait for the two loops after this one.
    if (!ByKind) {
      (Panel.*days[i])(id, dayValues[i]);
      (Panel.*holidays[i])(id, holidayValues[i]);
    }
  }
  // The item order has already written its days and holidays above and must not write them twice.
  if (!ByKind) return;
  for (int i = 0; i < 4; ++i) (Panel.*days[i])(id, dayValues[i]);
  for (int i = 0; i < 4; ++i) (Panel.*holidays[i])(id, holidayValues[i]);
}

// The list write (by kind) and the item write of a schedule leave the store bytes, the change
// flags and the items that the part writers one at a time leave: interval groups missing,
// short or there, a used and an unused schedule.
TEST(SolvantaScheduleWrite, LeavesWhatThePartWritersLeave) {
  // The schedule, whether it is used, and the groups its record holds first.
  struct Case {
    const char* what;
    uint32_t id;
    bool used;
    // Groups not named here are absent from the record when the write starts. An empty or short
    // group is a different case from a missing one.
    std::map<uint32_t, TDynArray> groups;
  } const cases[] = {
      {"intervals missing", 5, true, {}},
      {"intervals there", 6, true, {{0, Repeat(7, 6)}, {1, Repeat(8, 6)}, {2, Repeat(9, 6)}, {3, Repeat(10, 6)}}},
      {"intervals short", 7, true, {{0, {1, 2}}, {2, {}}, {3, Repeat(4, 7)}}},
      {"an unused schedule", 8, false, {{0, Repeat(7, 6)}}},
  };
  // Each case runs once through the list write and once through the item write, both measured
  // against the part writers in the matching order.
  for (const bool byKind : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byKind ? ", the list write" : ", the item write"));
      // The two panels get a folder each, so what one stores cannot show up in the other.
      TempFolder oneFolder, fieldFolder;
      TRecordTypeGroupList defaults;
      // The default covers interval B alone. It matters for the unused schedule, which must take
      // it and give up the groups it had.
      PutDefault(defaults, kScheduleType, c.id - 1, 1, {3, 4, 5, 6, 0x7F, 2});
      TPanelPtr<TSolvanta> byWrite = MakePanel(oneFolder, defaults);
      TPanelPtr<TSolvanta> byField = MakePanel(fieldFolder, defaults);
      ASSERT_TRUE(byWrite && byField);
      for (TSolvanta* panel : {byWrite.get(), byField.get()})
        for (const auto& [group, bytes] : c.groups)
          panel->DSMan()->SetRecord(kScheduleType, c.id - 1, group, bytes, TDataType::dtFileAndDevice);
      // Each panel gets its own source, made from that panel's schedule with the same edits, so
      // the two ways of writing start from equal input.
      auto edited = [&c](TSolvanta& Panel) {
        auto source = std::make_unique<TSolvanta_PanelSchedule>();
        source->Assign(*Panel.ScheduleList()->GetItem(static_cast<int>(c.id) - 1));
        // The number is set after Assign, so the source has the case's number whatever Assign
        // copies.
        source->SetScheduleID(c.id);
        source->SetUsed(c.used);
        source->SetScheduleLabel(u"Night");
        TIntervalSchedule* intervals[] = {&source->ScheduleIntervalA(), &source->ScheduleIntervalB(),
                                          &source->ScheduleIntervalC(), &source->ScheduleIntervalD()};
        // Each interval gets times of its own: C, at i = 2, runs from 3:10:07 to 18:57. The seven
        // seconds test that both ways treat seconds alike.
        for (int i = 0; i < 4; ++i) {
          intervals[i]->SetSchedule_StartTime(At(1 + i, 5 * i, 7));
          intervals[i]->SetSchedule_EndTime(At(20 - i, 59 - i));
          intervals[i]->SetDaysSchedules(Days({D::_dayMonday, i % 2 ? D::_dayFriday : D::_daySunday}));
        }
        // Holidays are given to A and C only, so B and D also test intervals whose holiday value
        // is left as it was.
        source->SetHolidaysA(1);
        source->SetHolidaysC(3);
        source->SetChanged(true);
        return source;
      };
      auto oneSource = edited(*byWrite), fieldSource = edited(*byField);
      if (byKind) {
        TSolvantaScheduleList list;
        // Add takes over the schedule, so its plain pointer is kept to reach the object after
        // oneSource has been emptied by the move.
        TSolvanta_PanelSchedule* added = oneSource.get();
        list.Add(std::move(oneSource));
        // The list numbers what it takes: the schedule keeps its own.
        added->SetScheduleID(c.id);
        added->SetChanged(true);
        byWrite->SetScheduleList(&list);
      } else {
        byWrite->SetSchedule(oneSource.get(), false);
      }
      WriteScheduleFieldByField(*byField, *fieldSource, byKind);
      // The whole stores are compared and not just the schedule's record, so a stray write to
      // another record fails too.
      EXPECT_EQ(StoreBytes(*byWrite), StoreBytes(*byField));
      // The flags that mark a group as different are compared one by one: intervals in 0 to 3,
      // label in 4, used and active in 5, and two groups beyond.
      for (uint32_t group = 0; group < 8; ++group)
        EXPECT_EQ(GroupDifferent(*byWrite, kScheduleType, c.id - 1, group),
                  GroupDifferent(*byField, kScheduleType, c.id - 1, group))
            << group;
      EXPECT_EQ(ObjectBytes(*byWrite->ScheduleList()->GetItem(static_cast<int>(c.id) - 1)),
                ObjectBytes(*byField->ScheduleList()->GetItem(static_cast<int>(c.id) - 1)));
      if (c.used) {
        // The write reached the record: interval C starts at 3 o'clock.
        EXPECT_EQ(Stored(*byWrite, kScheduleType, c.id - 1, 2, 6)[0], 3);
      }
    }
  }
}

// The schedule fill field by field: the used flags of every schedule, then for each record, held,
// its active flag, its label and each interval's parts one load at a time.
void FillSchedulesFieldByField(TSolvanta& Panel) {
  // The used flags of the schedules are read before any other field, the order in which the change
  // notices compared later must come.
  Panel.FillScheduleUsed();
  using TLoad = void (TSolvanta::*)(uint32_t, bool, TSolvanta_PanelSchedule*);
  const TLoad parts[] = {
      &TSolvanta::LoadScheduleStartTimeA, &TSolvanta::LoadScheduleEndTimeA, &TSolvanta::LoadScheduleDaysA,
      &TSolvanta::LoadScheduleHolidaysA,  &TSolvanta::LoadScheduleStartTimeB, &TSolvanta::LoadScheduleEndTimeB,
      &TSolvanta::LoadScheduleDaysB,      &TSolvanta::LoadScheduleHolidaysB,  &TSolvanta::LoadScheduleStartTimeC,
      &TSolvanta::LoadScheduleEndTimeC,   &TSolvanta::LoadScheduleDaysC,      &TSolvanta::LoadScheduleHolidaysC,
      &TSolvanta::LoadScheduleStartTimeD, &TSolvanta::LoadScheduleEndTimeD,   &TSolvanta::LoadScheduleDaysD,
      &TSolvanta::LoadScheduleHolidaysD,
  };
  // Records 0 and 255 belong to the fixed schedules and are left out.
  for (uint32_t r = 1; r <= 254; ++r) {
    // The hold is made anew in each round, so one record at a time is held.
    const TDataStreamManager::TRecordHold hold(Panel.DSMan(), kScheduleType, r);
    Panel.LoadScheduleActive(r, false, nullptr);
    Panel.LoadScheduleLabel(r, false, nullptr);
    for (TLoad load : parts) (Panel.*load)(r, false, nullptr);
  }
  // The loads leave marks behind; the list fill ends without them, so they are cleared here before
  // the two are compared.
  Panel.ScheduleList()->ResetChanged();
}

// A schedule as its handler sees it: its properties, intervals, flags and change mark.
std::string ScheduleState(const TSolvanta_PanelSchedule& S) {
  // A text makes the comparison simple and shows the differing part when a test fails. Times have
  // six decimals of a day, under a tenth of a second, which tells minutes and seconds apart.
  std::string state = ObjectBytes(S);
  for (const TIntervalSchedule* i : {&S.ScheduleIntervalA(), &S.ScheduleIntervalB(), &S.ScheduleIntervalC(),
                                     &S.ScheduleIntervalD()})
    state += std::to_string(i->Schedule_StartTime()) + "-" + std::to_string(i->Schedule_EndTime()) + "/" +
             std::to_string(BitSetToByte(i->DaysSchedules())) + ";";
  for (uint32_t h : {S.HolidaysA(), S.HolidaysB(), S.HolidaysC(), S.HolidaysD()}) state += std::to_string(h) + ",";
  state += S.Used() ? 'U' : '-';
  state += S.Active() ? 'A' : '-';
  state += S.Changed() ? 'C' : '-';
  return state;
}

// The schedule list fill (one read of each group for the fields that share it) leaves the store,
// the schedules and their change notices as the loads one field at a time leave them: records
// missing, there whole, short groups, times that are no time of day, the start rule's used mark.
TEST(SolvantaScheduleFill, LeavesWhatTheFieldLoadsLeave) {
  using TGroups = std::vector<std::tuple<uint32_t, uint32_t, TDynArray>>;  // record, group, bytes
  struct Case {
    const char* what;
    TGroups groups;
    bool defaults = false;
  };
  // The cases "defaults there" use records 10 and 11, the two given default groups below, so
  // missing groups can be told from stored ones. Records 1 and 254 are the first and last that the
  // fill by fields reads.
  const Case cases[] = {
      {"no record", {}},
      {"no record, defaults there", {}, true},
      {"some groups, defaults there", {{10, 2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}}, {11, 0, {0x08}}, {11, 5, {}}}, true},
      {"whole records",
       {{1, 0, {0x08, 0x1E, 0x11, 0x00, 0x7E, 0x03}}, {1, 1, {0x12, 0x00, 0x13, 0x00, 0x01, 0x00}},
        {1, 2, {0x00, 0x00, 0x17, 0x3B, 0x80, 0x02}}, {1, 3, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {1, 4, Blanks("Office hours")}, {1, 5, {0x03}}, {2, 0, {0x08, 0x00, 0x09, 0x00, 0x02, 0x00}},
        {2, 5, {0x02}}, {254, 0, {0x00, 0x05, 0x01, 0x00, 0xFF, 0xFF}}, {254, 5, {0xFE}}}},
      {"short groups",
       {{3, 0, {0x08, 0x1E}}, {3, 1, {0x09}}, {3, 2, {}}, {3, 5, {}}, {4, 0, {0x07, 0x07, 0x08, 0x08, 0x7F}},
        {4, 4, Zeros("Night")}}},
      {"times that are no time of day",
       {{5, 0, {24, 0x10, 0x11, 0x00, 0x02, 0x05}}, {5, 1, {0x09, 60, 0x0A, 0x00, 0x04, 0x00}},
        {6, 3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, {6, 5, {0x01}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder listFolder, fieldFolder;
    TRecordTypeGroupList defaults;
    if (c.defaults)
      for (uint32_t record : {10u, 11u}) {
        PutDefault(defaults, kScheduleType, record, 0, {0x07, 0x00, 0x13, 0x1E, 0x3E, 0x01});
        // The start hour 0x18 is 24, so a default can also carry a time that is no time of day,
        // with a valid end, days and holidays beside it.
        PutDefault(defaults, kScheduleType, record, 1, {0x18, 0x00, 0x01, 0x00, 0x01, 0x02});
        PutDefault(defaults, kScheduleType, record, 5, {0x03});
      }
    TPanelPtr<TSolvanta> byList = MakePanel(listFolder, defaults);
    TPanelPtr<TSolvanta> byField = MakePanel(fieldFolder, defaults);
    ASSERT_TRUE(byList && byField);
    // Notices are kept for each schedule in the order they come, so a fill that ends with the
    // right values but reports changes in another order still fails.
    std::map<uint32_t, std::vector<std::string>> listNotes, fieldNotes;
    // The same steps prepare both panels, so any difference found afterwards comes from the way
    // they were filled.
    auto prepare = [&c](TSolvanta& Panel, std::map<uint32_t, std::vector<std::string>>& Notes) {
      for (const auto& [record, group, bytes] : c.groups)
        Panel.DSMan()->SetRecord(kScheduleType, record, group, bytes, TDataType::dtFileAndDevice);
      TSolvantaScheduleList& list = *Panel.ScheduleList();
      for (int i = 0; i < list.Count(); ++i) {
        TSolvanta_PanelSchedule* schedule = list.GetItem(i);
        if (!schedule) continue;
        // A new interval holds the time it was made at: both panels start from one time.
        for (TIntervalSchedule* interval : {&schedule->ScheduleIntervalA(), &schedule->ScheduleIntervalB(),
                                            &schedule->ScheduleIntervalC(), &schedule->ScheduleIntervalD()}) {
          interval->SetSchedule_StartTime(At(1, 2));
          interval->SetSchedule_EndTime(At(3, 4));
        }
        // The mark left by setting the times is cleared and the handler is attached last, so the
        // preparation itself is not noted.
        schedule->SetChanged(false);
        // The state is written down at the moment of the notice and not at the end, which shows
        // the half-filled schedule a handler would see.
        schedule->SetOnChanged(
            [&Notes, schedule](netmsg::TPersistent*) { Notes[schedule->No].push_back(ScheduleState(*schedule)); });
      }
    };
    prepare(*byList, listNotes);
    prepare(*byField, fieldNotes);
    byList->FillScheduleList();
    FillSchedulesFieldByField(*byField);
    EXPECT_EQ(StoreBytes(*byList), StoreBytes(*byField));
    EXPECT_EQ(listNotes, fieldNotes);
    // Two empty sets of notes would be equal as well, so wherever groups were stored at least one
    // notice is required.
    if (!c.groups.empty()) {
      EXPECT_FALSE(listNotes.empty());
    }
    const TSolvantaScheduleList& listSchedules = *byList->ScheduleList();
    const TSolvantaScheduleList& fieldSchedules = *byField->ScheduleList();
    // The counts must agree first, as the loop uses one index for both lists.
    ASSERT_EQ(listSchedules.Count(), fieldSchedules.Count());
    for (int i = 0; i < listSchedules.Count(); ++i)
      EXPECT_EQ(ScheduleState(*listSchedules.GetItem(i)), ScheduleState(*fieldSchedules.GetItem(i))) << i;
  }
}

// A schedule's label is stored as StringToDynArray makes it of the label's bytes (the low 8
// bits of each character): the first 32, blank-padded.
TEST_F(SolvantaSchedulesTest, LabelWriteStoresTheLabelAsStringToDynArray) {
  // Lengths 31, 32 and 41 lie below, at and above the 32 bytes of the group. The last text has
  // characters beyond ASCII: the euro sign, U+20AC, keeps its low byte 0xAC.
  const std::string texts[] = {"Shift", std::string(31, 'x'), std::string(32, 'y'), std::string(41, 'z'),
                               "Caf\xC3\xA9 \xE2\x82\xAC"};
  for (const std::string& text : texts) {
    panel->SetAccessSchedulesLabel(12, text);
    TDynArray expected;
    // The expected bytes come from the text widened first and then cut to one byte a character, so
    // an accented letter counts as one of the 32 and not as its two UTF-8 bytes.
    TDataStreamManager::StringToDynArray(LabelBytes(netmsg::Utf8ToWide(text)), expected, 32);
    EXPECT_EQ(Stored(*panel, kScheduleType, 11, 4, 32), expected) << text;
  }
}

}  // namespace panel::solvanta_schedules_test
