// Areas, schedules and the family areas with their option groups.
#include "panel/items/areas.h"
#include "panel/items/family_areas.h"
#include "panel/items/schedules.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace panel {
namespace items_areas_schedules_test {

// ---- Areas -------------------------------------------------------------------------------------

TEST(ItemAreas, NewAreaOfAListIsLabelledNumberedAndChanged) {
  // Numbers start at 1 while indexes start at 0, so the item at index 4 carries number 5 and the
  // default label built from it.
  TPartitionList list;
  list.CreateItems(&TPanelPartition::StaticClassInfo(), 5);
  TBasePanelPartition* fifth = list.GetItem(4);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth->PartitionNo(), 5u);
  EXPECT_EQ(fifth->PartitionLabel(), u"Area 5");
  EXPECT_TRUE(fifth->Changed());
  EXPECT_EQ(fifth->PartitionStatus(), TPartitionsStatus{TPartitionStatus::ptNone});
  // The size of the set is part of what is tested: a status enumeration that grows the set past
  // nine bytes fails here.
  EXPECT_EQ(sizeof(TPartitionsStatus), 9u);
}

// Which setters of an area mark it changed.
TEST(ItemAreas, SetterTable) {
  struct Case {
    const char* name;
    std::function<void(TPanelPartition&)> set;
    bool marks;
  };
  // The rows capture this set by reference, so it has to be declared before the table and outlive
  // the loop.
  TPartitionsStatus armed{TPartitionStatus::ptArmed, TPartitionStatus::ptInDelayDisarm};
  const Case cases[] = {
      {"label, new text", [](TPanelPartition& a) { a.SetPartitionLabel(u"Hall"); }, true},
      {"label, same text", [](TPanelPartition& a) { a.SetPartitionLabel(u"Front"); }, false},
      {"keypad label", [](TPanelPartition& a) { a.SetLCDPartitionLabel("HALL"); }, false},
      {"status, other set", [&](TPanelPartition& a) { a.SetPartitionStatus(armed); }, true},
      {"status, same set", [](TPanelPartition& a) { a.SetPartitionStatus(TPartitionsStatus{TPartitionStatus::ptNone}); }, false},
      {"number", [](TPanelPartition& a) { a.SetPartitionNo(9); }, false},
  };
  for (const Case& c : cases) {
    TPanelPartition area;
    area.SetPartitionLabel(u"Front");
    // Setting the starting label marks the area, so the mark is cleared here. Whatever Changed()
    // says afterwards comes from the setter of the row alone. The "status, same set" row relies on
    // a new area already holding {ptNone}.
    area.SetChanged(false);
    c.set(area);
    EXPECT_EQ(area.Changed(), c.marks) << c.name;
  }
  TPanelPartition area;
  // The setter replaces the whole set instead of adding to it: ptNone, held from the start, is
  // gone afterwards.
  area.SetPartitionStatus(armed);
  EXPECT_TRUE(area.PartitionStatus().Contains(TPartitionStatus::ptInDelayDisarm));
  EXPECT_FALSE(area.PartitionStatus().Contains(TPartitionStatus::ptNone));
}

TEST(ItemAreas, KeypadLabelTakesNoPartInTheComparison) {
  TPanelPartition a, b;
  a.SetPartitionLabel(u"Office");
  b.SetPartitionLabel(u"Office");
  // The labels for the keypad differ while the ordinary labels match, so a difference reported
  // here could come from the keypad label alone.
  a.SetLCDPartitionLabel("OFFICE");
  b.SetLCDPartitionLabel("OFF");
  EXPECT_FALSE(a.IsDifferent(&b));
  // The second half proves that the comparison does react: one status more on b is enough to make
  // the areas different.
  b.SetPartitionStatus(TPartitionsStatus{TPartitionStatus::ptReady});
  EXPECT_TRUE(a.IsDifferent(&b));
}

TEST(ItemAreas, CopyListTakesLengthClassesAndValuesSyncListKeepsThem) {
  TPartitionList source;
  source.CreateItems(&TKRNPartition::StaticClassInfo(), 4);
  source.GetItem(2)->SetPartitionLabel(u"Garage");
  source.GetItem(3)->SetPartitionStatus(TPartitionsStatus{TPartitionStatus::ptArmed});
  TPartitionList list;
  // The receiver starts with twice the items and another class, so both the length (8 to 4) and
  // the item class must change for the checks below to pass.
  list.CreateItems(&TPanelPartition::StaticClassInfo(), 8);
  list.CopyList(&source);
  ASSERT_EQ(list.Count(), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(list.GetItem(k)->Is<TKRNPartition>());
    EXPECT_FALSE(list.GetItem(k)->IsDifferent(source.GetItem(k))) << k;
  }

  // A shorter source: the items it has are taken, then the list's index error.
  TPartitionList longer;
  longer.CreateItems(&TPanelPartition::StaticClassInfo(), 6);
  // Six own items meet a source of four. Indexes 0 to 3 are taken over, and asking the source for
  // index 4 raises the error. Nothing is rolled back, which is why "Garage" is found at index 2
  // although the call failed.
  EXPECT_THROW(longer.SyncList(&source), foundation::EListError);
  EXPECT_EQ(longer.Count(), 6);
  // In contrast to CopyList, the items stay the receiver's own objects: values come over, the
  // TKRNPartition class of the source does not.
  EXPECT_TRUE(longer.GetItem(0)->Is<TPanelPartition>());
  EXPECT_EQ(longer.GetItem(2)->PartitionLabel(), u"Garage");
}

// ---- Schedules ---------------------------------------------------------------------------------

TEST(ItemSchedules, AccessScheduleNumbersRolesAndLabels) {
  TAccessScheduleList list;
  list.CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 18);
  // Index 16 holds number 17 and index 17 holds number 18. The two neighbours are chosen because
  // the first is primary and the second is not.
  auto* seventeen = dynamic_cast<TPanelAccessSchedule*>(list.GetItem(16));
  auto* eighteen = dynamic_cast<TPanelAccessSchedule*>(list.GetItem(17));
  ASSERT_TRUE(seventeen && eighteen);
  EXPECT_EQ(seventeen->ScheduleID(), 17u);
  EXPECT_TRUE(seventeen->IsPrimary());
  EXPECT_FALSE(eighteen->IsPrimary());
  // The label given at creation has no space before the number, unlike the one UpdateLabels writes
  // ("Access Schedule 1").
  EXPECT_EQ(seventeen->ScheduleLabel(), u"Access Schedule17");

  TAccessScheduleList holes;
  holes.CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 3);
  // The numbers are now 1, 2 and 4. A new item fills the gap and gets 3. Using the item count plus
  // one would give 4, a number already in use.
  holes.GetItem(2)->SetScheduleID(4);
  EXPECT_EQ(holes.AddNewItem()->No, 3u);
  // The lookup goes by the schedule's number and not by its position: number 4 sits at index 2.
  EXPECT_EQ(holes.GetAccessSchedule(4), holes.GetItem(2));
}

TEST(ItemSchedules, UpdateLabelsReplacesOnlyDefaultLookingLabels) {
  TAccessScheduleList list;
  list.CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 3);
  list.GetItem(0)->SetScheduleLabel(u"");
  // The odd casing shows that the default prefix is recognised without regard to case, and the
  // trailing "old" that text after the prefix does not protect a label.
  list.GetItem(1)->SetScheduleLabel(u"aCCESS sCHEDULE old");
  list.GetItem(2)->SetScheduleLabel(u"Cleaners");
  // With false, a label the user chose survives; with true, as in the second call, it is replaced
  // as well. The number written is that of the schedule, so the third one becomes "Access Schedule
  // 3".
  list.UpdateLabels(false);
  EXPECT_EQ(list.GetItem(0)->ScheduleLabel(), u"Access Schedule 1");
  EXPECT_EQ(list.GetItem(1)->ScheduleLabel(), u"Access Schedule 2");
  EXPECT_EQ(list.GetItem(2)->ScheduleLabel(), u"Cleaners");
  list.UpdateLabels(true);
  EXPECT_EQ(list.GetItem(2)->ScheduleLabel(), u"Access Schedule 3");
}

TEST(ItemSchedules, WindowsMakeTheirScheduleUsed) {
  TPanelSchedule schedule;
  // Midnight is stored as 0, and writing it as the start leaves the schedule unused. Times are
  // fractions of a day, so 8.0 / 24 below is 08:00, and that does make it used.
  schedule.ScheduleIntervalA().SetSchedule_StartTime(0);
  EXPECT_FALSE(schedule.Used());
  schedule.ScheduleIntervalA().SetSchedule_StartTime(8.0 / 24);
  EXPECT_TRUE(schedule.Used());
  EXPECT_TRUE(schedule.Changed());

  TPanelSchedule other;
  TIntervalSchedule window;
  window.SetSchedule_StartTime(0);
  window.SetSchedule_EndTime(0);
  // Both times are 0 here, and still handing over the window makes the schedule used: a window
  // with a day set counts even without times.
  window.SetDaysSchedules({TDaysSchedule::_daySunday});
  other.SetScheduleIntervalB(&window);
  EXPECT_TRUE(other.Used());
  EXPECT_FALSE(other.ScheduleIntervalB().IsDifferent(&window));
  // The mark from the first call is cleared so that the second call with an equal window can show
  // that it sets none.
  other.SetChanged(false);
  other.SetScheduleIntervalB(&window);  // equal: nothing
  EXPECT_FALSE(other.Changed());
}

TEST(ItemSchedules, RecordSchedulesCompareWithoutHolidaysAndLaterWindows) {
  TSolvanta_PanelSchedule a, b;
  EXPECT_EQ(a.ScheduleID(), 256u);
  // Two new schedules have different GUIDs, which would already make them differ. The GUID and the
  // windows A and B are aligned first, so that just the fields under test are left to differ.
  b.SetGuid(a.Guid());
  for (TSolvanta_PanelSchedule* s : {&a, &b}) {
    s->ScheduleIntervalA().Assign(a.ScheduleIntervalA());
    s->ScheduleIntervalB().Assign(a.ScheduleIntervalB());
  }
  // From here a and b differ in a holiday value and in window D, and the comparison must overlook
  // both.
  b.SetHolidaysB(3);
  b.ScheduleIntervalD().SetDaysSchedules({TDaysSchedule::_dayHoliday});
  EXPECT_FALSE(a.IsDifferent(&b));

  // CopyFrom keeps identity, record number and label.
  a.RecordIndex = 5;
  a.SetScheduleLabel(u"Mine");
  const platform::Guid own = a.Guid();
  // The source gets a number and a GUID of its own so that a copy that wrongly took them over
  // would be noticed.
  b.SetScheduleID(12);
  b.SetGuid(platform::CreateGuid());
  EXPECT_TRUE(a.CopyFrom(&b));
  EXPECT_EQ(a.Guid(), own);
  EXPECT_EQ(a.ScheduleID(), 256u);
  EXPECT_EQ(a.RecordIndex, 5u);
  EXPECT_EQ(a.ScheduleLabel(), u"Mine");
  // HolidaysB is copied although the comparison ignores it, so "not different" does not mean that
  // a copy would change nothing.
  EXPECT_EQ(a.HolidaysB(), 3u);
  TPanelSchedule plain;
  // A source of the plain schedule class is refused, and the result tells the caller so.
  EXPECT_FALSE(a.CopyFrom(&plain));
}

TEST(ItemSchedules, LookupsInAnEmptyListFindNothing) {
  TPanelScheduleList list;
  // The suffix picks the overload that looks up by number; the next line uses the one that looks
  // up by GUID.
  EXPECT_EQ(list.GetSchedule(1u), nullptr);
  EXPECT_EQ(list.GetSchedule(platform::CreateGuid()), nullptr);
  TPartitionArmScheduleList arm;
  EXPECT_EQ(arm.GetPartitionArmSchedule(0), nullptr);
  list.CreateItems(&TPanelSchedule::StaticClassInfo(), 2);
  EXPECT_EQ(list.GetItem(1)->ScheduleLabel(), u"Schedule2");
  EXPECT_EQ(list.GetSchedule(list.GetItem(1)->Guid()), list.GetItem(1));
}

TEST(ItemSchedules, PackingRoutines) {
  // A week has seven days, so bit 7 is dropped in both directions: 255 is 1111 1111 in binary, and
  // the lower seven bits make 127.
  EXPECT_EQ(ByteToWeekDays(255).Bits, 127);
  EXPECT_EQ(WeekDaysToByte(TSetWeekDays::FromBits(0xFF)), 127);
  // Here bit 7 does count, as the holiday. 0x81 is bit 0 (Sunday) plus bit 7, and 0x82 below is
  // bit 1 (Monday) plus bit 7.
  EXPECT_EQ(ByteToBitSet(0x81), (TDaysSchedules{TDaysSchedule::_daySunday, TDaysSchedule::_dayHoliday}));
  EXPECT_EQ(BitSetToByte(TDaysSchedules{TDaysSchedule::_dayMonday, TDaysSchedule::_dayHoliday}), 0x82);

  // The time of day comes from the value alone, whatever the local time zone.
  const char* saved = std::getenv("TZ");
  // The text is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string restore = saved ? saved : "";
  // Two of the zones are offset from UTC by a part of an hour, so a hidden conversion to local
  // time would spoil the minutes as well as the hours.
  for (const char* zone : {"UTC", "Pacific/Chatham", "America/St_Johns"}) {
    setenv("TZ", zone, 1);
    // setenv alone changes just the variable; tzset makes the C library read it again.
    tzset();
    EXPECT_EQ(GetHourOfTime(45000.75), 18) << zone;
    EXPECT_EQ(GetMinuteOfTime(45000 + (13 * 60 + 37) / 1440.0), 37) << zone;
    // Before day 0 the fraction still counts forward from midnight: -1.25 is day -1 at 06:00.
    // Taking the floor first would give 18.
    EXPECT_EQ(GetHourOfTime(-1.25), 6) << zone;
  }
  // An unset TZ and an empty one are not the same to the C library, so the variable is removed if
  // it was not there before. Later tests in this process then see the zone they started with.
  if (saved) setenv("TZ", restore.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// The hour and minute of a value as the calendar decodes it, on the times of day a schedule
// holds and on their edges (a millisecond's rounding, dates before and after day 0, the
// calendar's ends and past them, no number).
TEST(ItemSchedules, HourAndMinuteAsTheCalendarDecodesThem) {
  std::vector<platform::DateTime> values;
  // The range runs over two full days and includes the last midnight, so the step from one day to
  // the next is met twice.
  for (int minute = 0; minute <= 2 * 1440; ++minute) {
    const double at = minute / 1440.0;
    // The offsets are fractions of a day, and 86'400'000 is the milliseconds in one. 0.4, 0.5 and
    // 0.6 ms lie around the rounding limit; 59.9995 s lies half a millisecond short of the next
    // minute, where rounding may carry over.
    for (double offset : {0.0, 0.4 / 86'400'000, 0.5 / 86'400'000, 0.6 / 86'400'000, 59.9995 / 86'400, -1e-12, 1e-12})
      values.push_back(at + offset);
  }
  // Dates of either side of day 0 and the calendar's ends (0001-01-01 is day -693593,
  // 9999-12-31 day 2958465), with the same minutes and roundings.
  for (double day : {-1.0, -2.0, -700.0, 45000.0, -693593.0, -693592.0, -693591.0, 2958463.0, 2958464.0, 2958465.0})
    for (int minute = 0; minute < 1440; minute += 7)
      for (double offset : {0.0, 0.5 / 86'400'000, 59.9995 / 86'400}) {
        const double time = minute / 1440.0 + offset;
        // For negative days the time is subtracted, since the fraction grows away from zero: day
        // -2 at 06:00 is -2.25, not -1.75.
        values.push_back(day < 0 ? day - time : day + time);
      }
  for (double v : {-0.0, -1e-9, -0.25, -1.25, 1.9999999999, 2.0, 2.5, 45000.75, -693594.5, -693593.9999999,
                   2958465.9999999, 2958466.0, 1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::nextafter(2.0, 0.0)})
    values.push_back(v);
  for (const platform::DateTime v : values) {
    // The expected values come from the calendar's own decoding instead of a table, so the short
    // routines must agree with it even for dates out of range, infinities and NaN.
    const platform::DateTimeParts parts = platform::DecodeDateTime(v);
    EXPECT_EQ(GetHourOfTime(v), static_cast<uint8_t>(parts.hour)) << v;
    EXPECT_EQ(GetMinuteOfTime(v), static_cast<uint8_t>(parts.minute)) << v;
  }
}

// ---- Family areas ------------------------------------------------------------------------------

TEST(ItemFamilyAreas, GroupDefaults) {
  TKRNAlarmOptions alarm;
  EXPECT_EQ(alarm.InvalidCodesBeforeKeypadLockout(), 10);
  EXPECT_EQ(alarm.KeypadLockoutDuration(), 2);
  EXPECT_EQ(alarm.RecentClosingDelay(), 0);
  TWQPartitionOptions wq;
  EXPECT_EQ(wq.AutoArmArmingMode(), TWQAutoArmArmingMode::pAutoArmRegular);
  TKRNPartition area;
  // The default is an array of eight options, each off. Its length counts in the comparison too.
  EXPECT_EQ(area.PartitionOptions(), TKRNPartitionOptions(8, false));
  EXPECT_FALSE(area.Changed());
}

// Which setters of a KRN/OLA area mark it changed.
TEST(ItemFamilyAreas, SetterTable) {
  struct Case {
    const char* name;
    std::function<void(TOLAPartition&)> set;
    bool marks;
  };
  TKRNAlarmOptions sameAlarm;
  TKRNAlarmOptions otherAlarm;
  otherAlarm.SetPoliceCodeTimer(4);
  TKRNAlarmOptions otherNumber;  // differs in its number only
  // The number takes part in comparing groups, so this otherwise equal group counts as a new
  // value.
  otherNumber.No = 7;
  TPanelSchedule otherSchedule;
  otherSchedule.SetScheduleLabel(u"Other");
  // Groups are compared by value, but the options array by identity: an equal array built anew
  // marks the area, and the one already held does not. The rows "in place" change a part through
  // its accessor and expect the change to reach the area that owns it.
  const Case cases[] = {
      {"byte", [](TOLAPartition& a) { a.SetPartitionExitDelay(30); }, true},
      {"same byte", [](TOLAPartition& a) { a.SetPartitionExitDelay(0); }, false},
      {"time", [](TOLAPartition& a) { a.SetAutoArmingTime(0.5); }, true},
      {"equal group", [&](TOLAPartition& a) { a.SetAlarmOptions(&sameAlarm); }, false},
      {"other group", [&](TOLAPartition& a) { a.SetAlarmOptions(&otherAlarm); }, true},
      {"group of another number", [&](TOLAPartition& a) { a.SetAlarmOptions(&otherNumber); }, true},
      {"no group", [](TOLAPartition& a) { a.SetAlarmOptions(nullptr); }, false},
      {"equal options, another array", [](TOLAPartition& a) { a.SetPartitionOptions(TKRNPartitionOptions(8, false)); }, true},
      {"the held options array", [](TOLAPartition& a) { a.SetPartitionOptions(a.PartitionOptions()); }, false},
      {"options default", [](TOLAPartition& a) { a.SetPartitionOptionsDefault(); }, false},
      {"schedule, other GUID", [&](TOLAPartition& a) { a.SetArmingReportSchedules(&otherSchedule); }, true},
      {"group field in place", [](TOLAPartition& a) { a.PanicOptions().SetReportDisarm(true); }, true},
      {"schedule window in place", [](TOLAPartition& a) { a.NoMovementSchedule().ScheduleIntervalA().SetDaysSchedules({TDaysSchedule::_dayMonday}); }, true},
      {"disarm delay", [](TOLAPartition& a) { a.SetDisarmDelay(20); }, true},
  };
  for (const Case& c : cases) {
    TOLAPartition area;
    // A new area must start unmarked, otherwise the rows expecting a mark would pass without the
    // setter doing anything.
    EXPECT_FALSE(area.Changed()) << c.name;
    c.set(area);
    EXPECT_EQ(area.Changed(), c.marks) << c.name;
  }
  TOLAPartition area;
  area.SetAlarmOptions(&otherAlarm);
  EXPECT_EQ(area.AlarmOptions().PoliceCodeTimer(), 4);
  // The area copies the values into its own group and does not keep the pointer, so the caller's
  // group may be changed or destroyed afterwards.
  EXPECT_NE(&area.AlarmOptions(), &otherAlarm);
}

TEST(ItemFamilyAreas, DisarmDelayIsLimitedTo60AndMarksEachTime) {
  TOLAPartition area;
  area.SetDisarmDelay(200);
  EXPECT_EQ(area.DisarmDelay(), 60);
  EXPECT_TRUE(area.Changed());
  area.SetChanged(false);
  // The delay held is already 60 and stays 60, yet the area is marked once more. This setter is
  // thus an exception to the rule that an unchanged value leaves no mark.
  area.SetDisarmDelay(200);
  EXPECT_EQ(area.DisarmDelay(), 60);
  EXPECT_TRUE(area.Changed());
}

TEST(ItemFamilyAreas, ScheduleWithTheHeldGuidIsIgnored) {
  TKRNPartition area;
  TPanelSchedule same;
  // Schedules are recognised by GUID alone here. With the held GUID the call returns without
  // looking at the label or the days, although both differ.
  same.SetGuid(area.ArmingReportSchedules().Guid());
  same.SetScheduleLabel(u"Different");
  same.ScheduleIntervalA().SetDaysSchedules({TDaysSchedule::_dayFriday});
  area.SetArmingReportSchedules(&same);
  EXPECT_FALSE(area.Changed());
  EXPECT_TRUE(area.ArmingReportSchedules().ScheduleLabel().empty());
}

TEST(ItemFamilyAreas, ComparisonAndAssign) {
  TOLAPartition a, b;
  // A new area and its three schedules carry their own identities, so these are aligned before the
  // two can compare as equal.
  a.SetGuid(b.Guid());
  a.NoMovementSchedule().Assign(b.NoMovementSchedule());
  a.ArmingReportSchedules().Assign(b.ArmingReportSchedules());
  a.DisarmingReportSchedules().Assign(b.DisarmingReportSchedules());
  EXPECT_FALSE(a.IsDifferent(&b));
  b.SpecialOptions().SetDuozoneDoubleKnock(true);
  EXPECT_TRUE(a.IsDifferent(&b));

  b.SetPartitionLabel(u"Store");
  b.SetBellSirenEnabled(true);
  // Three options replace the default eight, so the size check after Assign shows that the length
  // is taken over along with the values.
  b.SetPartitionOptions(TKRNPartitionOptions{true, false, true});
  b.OneTouchFunctions().SetOneTouchStayArm(true);
  b.SetDisarmDelay(45);
  b.NoMovementSchedule().ScheduleIntervalB().SetSchedule_EndTime(0.25);
  a.Assign(b);
  EXPECT_FALSE(a.IsDifferent(&b));
  EXPECT_EQ(a.PartitionOptions().size(), 3u);

  TWQ1550Partition w1, w2;
  // PartitionOptions() gives access to the held group itself, so a change made through it shows in
  // the comparison of the whole area.
  w2.PartitionOptions().SetAutoArmOnNoMove(TWQ1550AutoArmingMode::amFullArm);
  EXPECT_TRUE(w1.IsDifferent(&w2));
  w1.Assign(w2);
  EXPECT_FALSE(w1.IsDifferent(&w2));
  // Assign may have left a mark, so it is cleared before testing that the group still reports to
  // w1 after the copy.
  w1.SetChanged(false);
  w1.PartitionOptions().SetExitDelayTermination(true);
  EXPECT_TRUE(w1.Changed());
  TRT44Partition rt;
  EXPECT_FALSE(rt.IsDifferent(&w1));  // another family: only the numbers count
}

}  // namespace items_areas_schedules_test
}  // namespace panel
