// Door groups, holidays, access permissions and alarm permissions: numbering, labels, the
// setters' rules and the copies.
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/holidays.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel {
namespace items_access_test {

// In the exact form the text getters return, so the checks compare strings without converting.
const char* const kGuidText = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
// What the text getters show until a GUID has been set.
const char* const kNullGuidText = "{00000000-0000-0000-0000-000000000000}";

// ---- Numbering -----------------------------------------------------------------------------------

// The three lists share one rule: with n items (the new one counted), the smallest number
// from 1 that no item holds, counting only numbers 1 to n - 1.
template <class List, class Item>
uint32_t NextIdWith(const std::vector<uint32_t>& numbers) {
  List list;
  list.CreateItems(&Item::StaticClassInfo(), static_cast<int>(numbers.size()));
  // Writes the numbers straight into the items, over those given at creation, so that gaps and
  // duplicates can be set up.
  for (size_t k = 0; k < numbers.size(); ++k) list.GetItem(static_cast<int>(k))->No = numbers[k];
  return list.GetNextID();
}

// For 2, 3, 0 there are three items, so 1 and 2 are looked at: 1 is free and is taken. For 1, 2, 0
// both are held and the answer is 3. Duplicates do no harm: 1, 1, 1 gives 2. An empty list gives
// 0, not 1.
TEST(ItemsAccess, GetNextIdTakesTheFirstFreeNumberBelowTheCount) {
  struct Case {
    std::vector<uint32_t> numbers;
    uint32_t expected;
  };
  const Case cases[] = {
      {{}, 0},           {{0}, 1},          {{0, 1, 2}, 3},  {{0, 2, 3}, 1},
      {{1, 2, 0}, 3},    {{2, 3, 0}, 1},    {{5, 9}, 1},     {{1, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    // The extra parentheses are needed: without them the macro would split its arguments at the
    // comma between the template parameters.
    EXPECT_EQ((NextIdWith<TDoorGroupList, TPanelDoorGroup>(c.numbers)), c.expected) << c.numbers.size();
    EXPECT_EQ((NextIdWith<TAccessPermissionList, TPanelAccessPermission>(c.numbers)), c.expected);
    EXPECT_EQ((NextIdWith<TAlarmPermissionList, TKRNAlarmPermission>(c.numbers)), c.expected);
  }
}

// Door groups and Solvanta profiles are numbered from 0, access permissions and KRN profiles from
// 1. KRN and Solvanta profiles live in the same list class, so the start depends on the item's
// class and not on the list alone. Number 0 is labelled "Not used", and a default label contains
// the number, not the place in the list. Door group labels pad it to three digits, the others do
// not.
TEST(ItemsAccess, NewItemsAreNumberedAndLabelledPerList) {
  TDoorGroupList doors;
  doors.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 4);
  TAccessPermissionList permissions;
  permissions.CreateItems(&TPanelAccessPermission::StaticClassInfo(), 3);
  TAlarmPermissionList krn;
  krn.CreateItems(&TKRNAlarmPermission::StaticClassInfo(), 3);
  TAlarmPermissionList solvanta;
  solvanta.CreateItems(&TSolvanta_AlarmPermission::StaticClassInfo(), 3);

  const std::vector<std::pair<uint32_t, std::string>> doorsExpected = {
      {0, "Not used"}, {1, "All Doors"}, {2, "Access Rights 002"}, {3, "Access Rights 003"}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(doors.GetItem(k)->DoorGroupID(), doorsExpected[k].first);
    EXPECT_EQ(doors.GetItem(k)->DoorGroupLabel(), doorsExpected[k].second);
  }
  // The third Solvanta profile has number 2 and says so, where the third KRN profile is "Security
  // Rights 3".
  const std::vector<std::string> solvantaLabels = {"Not used", "Master Security Rights", "Security Rights 2"};
  for (int k = 0; k < 3; ++k) {
    const auto n = static_cast<uint32_t>(k + 1);
    EXPECT_EQ(permissions.GetItem(k)->AccessPermissionID(), n);
    EXPECT_EQ(permissions.GetItem(k)->AccessPermissionLabel(), "Access Permission " + std::to_string(n));
    EXPECT_EQ(krn.GetItem(k)->AlarmPermissionID(), n);
    EXPECT_EQ(krn.GetItem(k)->AlarmPermissionLabel(), "Security Rights " + std::to_string(n));
    EXPECT_EQ(solvanta.GetItem(k)->AlarmPermissionID(), n - 1);
    EXPECT_EQ(solvanta.GetItem(k)->AlarmPermissionLabel(), solvantaLabels[k]);
  }
}

// ---- Door groups ---------------------------------------------------------------------------------

TEST(ItemsAccess, DoorsAreAddedOnceAndTheGroupIsUsedWhileItHasOne) {
  TPanelDoorGroup group;
  // Door 0 is ignored, and since nothing is added the group is not marked as changed either.
  group.AddDoor(0);
  EXPECT_TRUE(group.DoorList().empty());
  EXPECT_FALSE(group.Changed());
  group.AddDoor(5);
  // The second call with the same number adds nothing; the list still has one entry.
  group.AddDoor(5);
  EXPECT_EQ(group.DoorList(), std::vector<std::u16string>{u"5"});
  EXPECT_TRUE(group.Used());
  // A second door is needed to tell the two removals apart: taking out 5 leaves the group used,
  // and taking out the last door clears the flag.
  group.AddDoor(12);
  group.RemoveDoor(5);
  EXPECT_TRUE(group.Used());
  group.RemoveDoor(12);
  EXPECT_FALSE(group.Used());
  EXPECT_TRUE(group.DoorList().empty());

  // A list given with entries makes the group used; an empty one leaves Used as it was.
  group.SetDoorList({u"3", u"4"});
  EXPECT_TRUE(group.Used());
  // Not the same as removing the last door, which clears Used. Code that empties a group through
  // this setter cannot count on the flag to follow.
  group.SetDoorList({});
  EXPECT_TRUE(group.DoorList().empty());
  EXPECT_TRUE(group.Used());
}

// Without reset a label of one's own is kept, while an empty one or a default one is built anew
// from the number; with reset the label is replaced in either case. "access rights 009" on number
// 5 counts as a default despite its case and becomes "Access Rights 005", but "Access" alone is an
// own label. Number 0 becomes "Not used". Number 1 does not get "All Doors" back: that label is
// kept if present, yet an empty one turns into "Access Rights 001".
TEST(ItemsAccess, UpdateLabelsKeepsOwnLabelsAndRenewsDefaults) {
  struct Case {
    uint32_t number;
    std::string label;
    bool reset;
    std::string expected;
  };
  const Case cases[] = {
      {0, "Front", false, "Front"},
      {0, "Front", true, "Not used"},
      {0, "", false, "Not used"},
      {1, "All Doors", false, "All Doors"},
      {1, "Entrance", false, "Entrance"},
      {1, "", false, "Access Rights 001"},
      {1, "All Doors", true, "Access Rights 001"},
      {1, "ACCESS RIGHTS 007", false, "Access Rights 001"},
      {5, "Vault", false, "Vault"},
      {5, "Vault", true, "Access Rights 005"},
      {5, "access rights 009", false, "Access Rights 005"},
      {5, "Access", false, "Access"},
      {12, "", false, "Access Rights 012"},
  };
  for (const Case& c : cases) {
    TDoorGroupList list;
    // The one item is created as number 0; number and label are then overwritten so that each row
    // starts from its own values.
    list.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 1);
    TPanelDoorGroup* group = list.GetItem(0);
    group->SetDoorGroupID(c.number);
    group->SetDoorGroupLabel(c.label);
    list.UpdateLabels(c.reset);
    EXPECT_EQ(group->DoorGroupLabel(), c.expected) << c.number << " '" << c.label << "' " << c.reset;
  }
}

TEST(ItemsAccess, DoorGroupListCopyAndSync) {
  TDoorGroupList source;
  source.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 3);
  source.GetItem(2)->AddDoor(4);
  TDoorGroupList copy;
  copy.CopyList(&source);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetItem(2)->DoorList(), std::vector<std::u16string>{u"4"});
  EXPECT_EQ(copy.GetItem(1)->DoorGroupLabel(), "All Doors");

  // The target has three items and this source two. SyncList refuses the pair with an error
  // instead of matching up part of it.
  TDoorGroupList shorter;
  shorter.CreateItems(&TPanelDoorGroup::StaticClassInfo(), 2);
  EXPECT_THROW(copy.SyncList(&shorter), foundation::EListError);
}

// ---- Holidays ------------------------------------------------------------------------------------

TEST(ItemsAccess, NewHolidayGroupHasTwelveEmptyMonths) {
  TSolvanta_HolidayGroup group;
  THolidayMonthList& months = group.HolidayGroupMonthList();
  ASSERT_EQ(months.Count(), 12);
  int flags = 0;
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(months.GetItem(m)->MonthID(), static_cast<uint32_t>(m + 1));
    // Goes to 32 and not 31 because a month is held as four weeks of eight day flags, one more
    // than the longest month has days.
    for (int day = 1; day <= 32; ++day) flags += months.GetItem(m)->Holiday(day) ? 1 : 0;
  }
  EXPECT_EQ(flags, 0);
  // Reaching the months through the group and reading them does not mark it as changed.
  EXPECT_FALSE(group.Changed());
}

// Weeks here are blocks of eight flags, not calendar weeks: day 2 of week 3 is 2 * 8 + 2 = 18, and
// day 8 of week 4 is 3 * 8 + 8 = 32. A flag set deep inside marks its month and also the group
// that holds the month.
TEST(ItemsAccess, DayFlagOfAGroupIsItsDayOfTheMonthAndMarksTheGroup) {
  TSolvanta_HolidayGroup group;
  THolidayMonth* february = group.HolidayGroupMonthList().GetItem(1);
  february->Week3().SetDay(2, true);
  EXPECT_TRUE(february->Changed());
  EXPECT_TRUE(group.Changed());
  for (int day = 1; day <= 32; ++day) EXPECT_EQ(february->Holiday(day), day == 18) << day;
  // The same mapping in the other direction: set by day of the month, read back through the week.
  february->SetHoliday(32, true);
  EXPECT_TRUE(february->Week4().Day(8));
  // 0 and 33 lie just outside the flags and read as false.
  EXPECT_FALSE(february->Holiday(0));
  EXPECT_FALSE(february->Holiday(33));
}

// The fallback is made when the label is read: empty text, spaces and tabs all count as blank. A
// label with some other character is shown as given, with its outer spaces, as " Summer " shows.
TEST(ItemsAccess, HolidayGroupLabelFallsBackToItsNumber) {
  TSolvanta_HolidayGroupList list;
  list.CreateItems(&TSolvanta_HolidayGroup::StaticClassInfo(), 3);
  TSolvanta_HolidayGroup* third = list.GetItem(2);
  // Asserted first because the expected fallback texts contain this number.
  ASSERT_EQ(third->HolidayGroupID(), 3u);
  for (const std::string& blank : {std::string(), std::string("   "), std::string(" \t")}) {
    third->SetHolidayGroupLabel(blank);
    EXPECT_EQ(third->HolidayGroupLabel(), "Holiday Group 3");
  }
  third->SetHolidayGroupLabel(" Summer ");
  EXPECT_EQ(third->HolidayGroupLabel(), " Summer ");

  // A copy takes the label the source shows and its calendar.
  third->SetHolidayGroupLabel("");
  third->HolidayGroupMonthList().GetItem(11)->SetHoliday(25, true);
  TSolvanta_HolidayGroup copy;
  copy.Assign(*third);
  // In the source this text was a fallback made from its number; in the copy it is stored as a
  // real label. The copy will go on showing 3 even if its own number is another one.
  EXPECT_EQ(copy.StoredHolidayGroupLabel(), "Holiday Group 3");
  EXPECT_TRUE(copy.HolidayGroupMonthList().GetItem(11)->Holiday(25));
}

// Number and record GUID identify the holiday and stay with the target of Assign; name, active
// flag and date are taken over.
TEST(ItemsAccess, HolidayCopyKeepsItsNumberAndRecordGuid) {
  TPanelHoliday first;
  TPanelHoliday second;
  // The two must differ from the start, or the check after the copy could not show that the GUID
  // was left alone.
  EXPECT_NE(first.FGUID(), second.FGUID());
  first.SetHolidayID(4);
  first.SetHolidayName("New Year");
  first.SetHolidayActive(true);
  first.SetHolidayDate(46023.0);
  second.SetHolidayID(9);
  // Remembered before the copy, to be compared with the GUID afterwards.
  const platform::Guid secondRecord = second.FGUID();
  second.Assign(first);
  EXPECT_EQ(second.HolidayID(), 9u);
  EXPECT_EQ(second.FGUID(), secondRecord);
  EXPECT_EQ(second.HolidayName(), "New Year");
  EXPECT_TRUE(second.HolidayActive());
  EXPECT_EQ(second.HolidayDate(), 46023.0);
}

TEST(ItemsAccess, HolidayListsCopyWithTheirItems) {
  TSolvanta_HolidayGroupList source;
  source.CreateItems(&TSolvanta_HolidayGroup::StaticClassInfo(), 2);
  // An own label is needed here: a blank one would show "Holiday Group 2" in the copy by number
  // alone, whether or not the text was copied.
  source.GetItem(1)->SetHolidayGroupLabel("Plant shutdown");
  TSolvanta_HolidayGroupList copy;
  copy.CopyList(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->HolidayGroupLabel(), "Plant shutdown");
  THolidayList holidays;
  holidays.CreateItems(&TPanelHoliday::StaticClassInfo(), 2);
  THolidayList none;
  EXPECT_THROW(holidays.SyncList(&none), foundation::EListError);
}

// ---- Access permissions --------------------------------------------------------------------------

TEST(ItemsAccess, DoorGroupSetterCopiesAnotherGroupAndTakesItsNumber) {
  TPanelAccessPermission permission;
  int asked = 0;
  // Stands in for the owner of the door groups: the permission passes a number and the group to be
  // filled for it. The counter shows when it is asked.
  permission.OnGetDoorGroup = [&](uint32_t number, TPanelDoorGroup& group) {
    ++asked;
    group.SetDoorGroupLabel("filled for " + std::to_string(number));
  };

  // The own copy's GUID: nothing, whatever its doors.
  TPanelDoorGroup same;
  same.Assign(permission.DoorGroup());
  // This door would show up in the permission if the setter copied the group in spite of the equal
  // GUID.
  same.AddDoor(9);
  permission.SetDoorGroup(&same);
  EXPECT_TRUE(permission.DoorGroup().DoorList().empty());
  EXPECT_FALSE(permission.Changed());

  TPanelDoorGroup seven;
  seven.SetDoorGroupID(7);
  seven.AddDoor(3);
  // The group comes with its contents, so it is copied as it is, its number 7 becomes the access
  // level, and the handler is not asked.
  permission.SetDoorGroup(&seven);
  EXPECT_EQ(permission.AccessLevel(), 7u);
  EXPECT_EQ(permission.DoorGroup().DoorList(), std::vector<std::u16string>{u"3"});
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(permission.Changed());

  // Here the permission gets a bare number and has no contents for it, so it asks the handler
  // once. Setting the same level again below is no change and does not ask.
  permission.SetAccessLevel(8);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(permission.DoorGroup().DoorGroupLabel(), "filled for 8");
  permission.SetAccessLevel(8);
  EXPECT_EQ(asked, 1);
}

// Options, doors of the nested group and the schedule number are ignored, so "not different" does
// not mean that two permissions are programmed alike.
TEST(ItemsAccess, PermissionsDifferOnlyByNumberLabelAndLevel) {
  TPanelAccessPermission a;
  TPanelAccessPermission b;
  b.AccessControlOptions().SetCard_And_PIN_Disarm(true);
  b.DoorGroup().AddDoor(4);
  b.SetAccessScheduleID(3);
  EXPECT_FALSE(a.IsDifferent(&b));
  b.SetAccessLevel(2);
  EXPECT_TRUE(a.IsDifferent(&b));
  // Put back to the starting level so that the label is the one thing left to tell them apart.
  b.SetAccessLevel(0);
  b.SetAccessPermissionLabel("Cleaners");
  EXPECT_TRUE(a.IsDifferent(&b));
}

// The text is parsed first and stored after, so a refused text leaves both the old text and the
// old GUID in place and the two cannot drift apart. Access and alarm permissions keep the same
// rule.
TEST(ItemsAccess, PermissionGuidTextIsParsedBeforeItIsStored) {
  TPanelAccessPermission permission;
  EXPECT_EQ(permission.AccessPermissionStrGUID(), kNullGuidText);
  permission.SetAccessPermissionStrGUID(kGuidText);
  EXPECT_EQ(platform::GuidToString(permission.AccessPermissionGUID()), kGuidText);
  EXPECT_THROW(permission.SetAccessPermissionStrGUID("{not a guid}"), foundation::EConvertError);
  EXPECT_EQ(permission.AccessPermissionStrGUID(), kGuidText);
  EXPECT_EQ(platform::GuidToString(permission.AccessPermissionGUID()), kGuidText);

  TPanelAlarmPermission profile;
  EXPECT_EQ(profile.AlarmPermissionStrGUID(), kNullGuidText);
  profile.SetAlarmPermissionStrGUID(kGuidText);
  // Hexadecimal digits alone do not help: without braces and full length the text is refused as
  // well.
  EXPECT_THROW(profile.SetAlarmPermissionStrGUID("01234567"), foundation::EConvertError);
  EXPECT_EQ(profile.AlarmPermissionStrGUID(), kGuidText);
  EXPECT_EQ(platform::GuidToString(profile.AlarmPermissionGUID()), kGuidText);
}

// Two flags share the name Extended_Delay: the permission's own is left out by Assign, the one
// inside its control options travels with them. Whoever needs a full copy has to carry over the
// first by hand.
TEST(ItemsAccess, PermissionCopiesLeaveOutTheirOwnExtras) {
  TPanelAccessPermission source;
  source.SetExtended_Delay(true);
  source.SetAccessScheduleID(5);
  source.AccessControlOptions().SetExtended_Delay(true);
  source.AccessControlOptions().SetTolerence_Window(true);
  TPanelAccessPermission target;
  target.Assign(source);
  EXPECT_FALSE(target.Extended_Delay());
  EXPECT_EQ(target.AccessScheduleID(), 5u);
  EXPECT_TRUE(target.AccessControlOptions().Tolerence_Window());
  EXPECT_TRUE(target.AccessControlOptions().Extended_Delay());

  TSolvantaAccessPermission solvanta;
  // Set on the target, not on the source: a value that survives shows that Assign neither copies
  // nor clears this field. The source's 7 in AccessControlOptions2 is likewise not taken, while
  // the inherited label is.
  solvanta.SetAccessControlOptions3(0x21);
  TSolvantaAccessPermission other;
  other.SetAccessControlOptions2(7);
  other.SetAccessPermissionLabel("Night");
  solvanta.Assign(other);
  EXPECT_EQ(solvanta.AccessControlOptions2(), 0);
  EXPECT_EQ(solvanta.AccessControlOptions3(), 0x21);
  EXPECT_EQ(solvanta.AccessPermissionLabel(), "Night");
}

// The label of a duplicate is made from the new count, but its number and GUIDs are those of the
// source. The list then holds two items with number 2 and one GUID, so a caller that needs them
// distinct must set new values on the copy.
TEST(ItemsAccess, DuplicatedProfilesCarryTheSourceNumberAndGuids) {
  TAccessPermissionList permissions;
  permissions.CreateItems(&TPanelAccessPermission::StaticClassInfo(), 3);
  TPanelAccessPermission* source = permissions.GetItem(1);
  source->SetAccessPermissionStrGUID(kGuidText);
  TPanelAccessPermission* copy = permissions.DuplcateProfile(source);
  ASSERT_EQ(permissions.Count(), 4);
  EXPECT_EQ(copy->AccessPermissionLabel(), "Access Permission 4");
  EXPECT_EQ(copy->AccessPermissionID(), 2u);
  EXPECT_EQ(copy->Guid(), source->Guid());
  EXPECT_EQ(copy->AccessPermissionStrGUID(), kGuidText);
  // Source and copy share this GUID now; the lookup answers with the source.
  EXPECT_EQ(permissions.GetAccessPremission(source->AccessPermissionGUID()), source);

  TAlarmPermissionList profiles;
  profiles.CreateItems(&TKRNAlarmPermission::StaticClassInfo(), 5);
  TPanelAlarmPermission* krn = profiles.GetItem(2);
  krn->SetAlarmPermissionStrGUID(kGuidText);
  // The duplicate is a plain TPanelAlarmPermission although the source is a KRN profile, so a cast
  // to the KRN class would not hold for it. Its label also starts differently, with "Alarm
  // Permission" in place of "Security Rights".
  TPanelAlarmPermission* profile = profiles.DuplcateProfile(krn);
  ASSERT_EQ(profiles.Count(), 6);
  EXPECT_EQ(profile->ClassName(), "TPanelAlarmPermission");
  EXPECT_EQ(profile->AlarmPermissionLabel(), "Alarm Permission 6");
  EXPECT_EQ(profile->AlarmPermissionID(), 3u);
  EXPECT_EQ(profile->AlarmPermissionStrGUID(), kGuidText);
  EXPECT_EQ(profiles.GetAlarmPermission(krn->AlarmPermissionGUID()), krn);
}

// ---- Alarm permissions ---------------------------------------------------------------------------

TEST(ItemsAccess, OwnedOptionsAreCopiedOnlyWhenMarkedChanged) {
  TKRNAlarmPermission profile;
  TKRNCodeOptions options;
  options.SetBypass(true);
  // Clears the mark while Bypass stays set. The setter goes by the mark and not by the contents,
  // so these options are passed over and the profile stays untouched.
  options.SetChanged(false);
  profile.SetKRNCodeOptions(&options);
  EXPECT_FALSE(profile.KRNCodeOptions().Bypass());
  EXPECT_FALSE(profile.Changed());
  // Nothing but the mark differs from the first attempt, and now the options are taken. A caller
  // that fills options and clears their mark before handing them over loses them without an error.
  options.SetChanged(true);
  profile.SetKRNCodeOptions(&options);
  EXPECT_TRUE(profile.KRNCodeOptions().Bypass());
  EXPECT_TRUE(profile.Changed());

  // A new profile differs from the first by Bypass, so the options count for alarm profiles,
  // unlike in the comparison of access permissions. Partitions count as well, as the last check
  // shows.
  TKRNAlarmPermission other;
  EXPECT_TRUE(other.IsDifferent(&profile));
  other.Assign(profile);
  EXPECT_FALSE(other.IsDifferent(&profile));
  other.SetUserPartitions({TUserPartition::upPart2});
  EXPECT_TRUE(other.IsDifferent(&profile));
}

// Areas run from 0 to 31. For an index outside them a write is dropped without an error or a
// changed mark, and a read gives false.
TEST(ItemsAccess, AreaAssignmentIgnoresIndexesOutsideTheAreas) {
  TSolvanta_AlarmPermission profile;
  for (int index : {-1, -32, 32, 1000}) {
    profile.SetAreaAssignmentItem(index, true);
    EXPECT_FALSE(profile.GetAreaAssignmentItem(index)) << index;
  }
  EXPECT_FALSE(profile.Changed());
  EXPECT_EQ(profile.UserGroupOptions4(), 0);
  // The real areas are checked too: an index folded back into range, such as 32 onto 0, would have
  // switched one of them on.
  for (int k = 0; k < 32; ++k) EXPECT_FALSE(profile.GetAreaAssignmentItem(k)) << k;
  // The last index in range, next to the refused 32.
  profile.SetAreaAssignmentItem(31, true);
  EXPECT_TRUE(profile.GetAreaAssignmentItem(31));
  EXPECT_TRUE(profile.Changed());
}

TEST(ItemsAccess, StatusIsTheActiveFlag) {
  TPanelAlarmPermission profile;
  profile.SetStatus(true);
  EXPECT_TRUE(profile.Active());
  EXPECT_TRUE(profile.Changed());
  // Cleared so that the next call can show that setting the same status again does not mark the
  // profile.
  profile.SetChanged(false);
  profile.SetStatus(true);
  EXPECT_FALSE(profile.Changed());
  // The number is not part of the programming.
  profile.SetAlarmPermissionID(7);
  EXPECT_FALSE(profile.Changed());
}

}  // namespace items_access_test
}  // namespace panel
