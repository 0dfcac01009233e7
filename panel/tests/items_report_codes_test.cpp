// Report codes of zones, key switches, virtual inputs and users, and their numbering lists.
#include "panel/items/report_codes.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel {
namespace items_report_codes_test {

// Sections and names that each list gives its new items, as the families create them.
TEST(ItemReportCodes, NumberingOfNewItemsByList) {
  TZoneReportCodeslist zones;
  zones.SetStartSectionNo(141);
  zones.CreateItems(&TZoneReportCode::StaticClassInfo(), 32);
  struct ZoneCase {
    int index;
    const char* name;
    uint32_t no;
    const char* section;
  };
  // The section is the start plus the index, 141 + 31 = 172, while name and number count from 1.
  for (const ZoneCase& c : {ZoneCase{0, "Zone 1", 1, "141"}, ZoneCase{31, "Zone 32", 32, "172"}}) {
    TZoneReportCode* item = zones.GetItem(c.index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ZoneName(), c.name);
    EXPECT_EQ(item->ZoneNo(), c.no);
    EXPECT_EQ(item->SectionNo(), c.section);
  }

  TUserReportCodeslist users;  // default start 2001
  users.CreateItems(&TUserReportCode::StaticClassInfo(), 2);
  EXPECT_EQ(users.GetItem(1)->UserName(), "User 2");
  EXPECT_EQ(users.GetItem(1)->UserNo(), 2u);
  EXPECT_EQ(users.GetItem(1)->SectionNo(), "2002");

  TKeyswitchReportCodeslist keys;
  keys.CreateItems(&TKeyswitchReportCode::StaticClassInfo(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(keys.GetItem(k)->KeyswitchNo(), static_cast<uint32_t>(k + 1));
    // Key switch sections start at 801 when no start is set, so three items get 801, 802 and 803.
    EXPECT_EQ(keys.GetItem(k)->SectionNo(), std::to_string(801 + k));
  }

  // Virtual inputs are numbered like key switches but get no section, so theirs stays empty.
  TSolvanta_VirtualInputReportCodeList inputs;
  inputs.CreateItems(&TSolvanta_VirtualInputReportCode::StaticClassInfo(), 2);
  EXPECT_EQ(inputs.GetItem(1)->KeyswitchNo(), 2u);
  EXPECT_EQ(inputs.GetItem(1)->SectionNo(), "");
}

// The families' section starts: OLA zones from 201, WQ/RT zones from 141 and users from 471.
TEST(ItemReportCodes, FamilySectionStarts) {
  struct Case {
    int start;
    int count;
    const char* last;
  };
  // The last section is start + count - 1: 201 + 48 - 1 = 248 and 201 + 192 - 1 = 392.
  for (const Case& c : {Case{141, 32, "172"}, Case{201, 48, "248"}, Case{201, 192, "392"}}) {
    TZoneReportCodeslist zones;
    zones.SetStartSectionNo(c.start);
    zones.CreateItems(&TZoneReportCode::StaticClassInfo(), c.count);
    EXPECT_EQ(zones.Count(), c.count);
    EXPECT_EQ(zones.GetItem(c.count - 1)->SectionNo(), c.last) << c.start << "/" << c.count;
  }
  TUserReportCodeslist users;
  // The start has to be set before CreateItems, because the user list doesn't renumber items it
  // already holds. The last of 32 is then 471 + 31 = 502.
  users.SetStartSectionNo(471);
  users.CreateItems(&TUserReportCode::StaticClassInfo(), 32);
  EXPECT_EQ(users.GetItem(0)->SectionNo(), "471");
  EXPECT_EQ(users.GetItem(31)->SectionNo(), "502");
}

TEST(ItemReportCodes, OnlyTheZoneListRenumbersExistingItems) {
  TZoneReportCodeslist zones;
  zones.CreateItems(&TZoneReportCode::StaticClassInfo(), 3);
  // The zone list passes a new start on to its existing items at once, so they move to 201, 202
  // and 203.
  zones.SetStartSectionNo(201);
  EXPECT_EQ(zones.GetItem(0)->SectionNo(), "201");
  EXPECT_EQ(zones.GetItem(2)->SectionNo(), "203");

  TUserReportCodeslist users;
  users.CreateItems(&TUserReportCode::StaticClassInfo(), 3);
  users.SetStartSectionNo(201);
  EXPECT_EQ(users.GetItem(0)->SectionNo(), "2001");
  EXPECT_EQ(users.GetItem(2)->SectionNo(), "2003");
  // The new start applies from the next created item on, and the index still counts the older
  // ones: 201 + 3 = 204. The list now holds 2001, 2002, 2003 and 204.
  users.CreateItems(&TUserReportCode::StaticClassInfo(), 1);
  EXPECT_EQ(users.GetItem(3)->SectionNo(), "204");
}

TEST(ItemReportCodes, WQ1550ListsGroupSections) {
  // With grouping, a section is its start plus index / 4 in whole numbers. Index 3 gives 1621 + 0,
  // index 4 gives 1621 + 1, and index 63 gives group 15, hence 1641 + 15 = 1656, 1661 + 15 = 1676
  // and 1681 + 15 = 1696. The 64 zones fill 16 sections per kind, so starts that lie 20 apart
  // don't overlap.
  TWQ1550ZoneReportCodeslist zones;
  zones.StartAlarmSectionNo = 1621;
  zones.StartAlarmRestoreSectionNo = 1641;
  zones.StartTamperSectionNo = 1661;
  zones.StartTamperrestoreSectionNo = 1681;
  zones.SetZonesGroupBy(4);
  zones.CreateItems(&TWQ1550ZoneReportCode::StaticClassInfo(), 64);
  auto* fourth = dynamic_cast<TWQ1550ZoneReportCode*>(zones.GetItem(3));
  auto* fifth = dynamic_cast<TWQ1550ZoneReportCode*>(zones.GetItem(4));
  auto* last = dynamic_cast<TWQ1550ZoneReportCode*>(zones.GetItem(63));
  // The casts give null if the list created another class, so this has to stop the test before the
  // pointers are used.
  ASSERT_TRUE(fourth && fifth && last);
  EXPECT_EQ(fourth->AlarmSectionNo(), "1621");
  EXPECT_EQ(fifth->AlarmSectionNo(), "1622");
  EXPECT_EQ(fifth->ZoneName(), "Zone 5");
  EXPECT_EQ(last->AlarmRestoreSectionNo(), "1656");
  EXPECT_EQ(last->TamperSectionNo(), "1676");
  EXPECT_EQ(last->TamperRestoreSectionNo(), "1696");

  TWQ1550ZoneReportCodeslist single;  // group size 1: a section per zone
  single.StartAlarmSectionNo = 10;
  single.CreateItems(&TWQ1550ZoneReportCode::StaticClassInfo(), 3);
  EXPECT_EQ(dynamic_cast<TWQ1550ZoneReportCode*>(single.GetItem(2))->AlarmSectionNo(), "12");

  // No starts are set here. User 5 has index 4 and so falls in group 1, which puts the default
  // starts at 1601 for arming and 1609 for disarming.
  TWQ1550UserReportCodeslist users;
  users.SetUsersGroupBy(4);
  users.CreateItems(&TWQ1550UserReportCode::StaticClassInfo(), 16);
  auto* user5 = dynamic_cast<TWQ1550UserReportCode*>(users.GetItem(4));
  ASSERT_NE(user5, nullptr);
  EXPECT_EQ(user5->UserName(), "User 5");
  EXPECT_EQ(user5->ArmingSectionNo(), "1602");
  EXPECT_EQ(user5->DisarmingSectionNo(), "1610");

  // Names and sections depend on the class passed to CreateItems: the list fills them in for
  // TWQ1550UserReportCode, but not for the class its own ClassRef() returns.
  TWQ1550UserReportCodeslist plain;  // its default class gets no names and no sections
  plain.CreateItems(plain.ClassRef(), 2);
  auto* item = dynamic_cast<TUserReportCode*>(plain.GetItem(1));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->UserName(), "");
  EXPECT_EQ(item->SectionNo(), "");
}

// Which setters mark a report code changed.
TEST(ItemReportCodes, SetterTable) {
  struct Case {
    const char* name;
    std::function<void(TZoneReportCode&)> set;
    bool marks;
  };
  // Codes and names mark the item when the value differs. Number and section never do in these
  // rows, even with a new value, which lets a list renumber its items without making them look
  // edited.
  const Case cases[] = {
      {"code, new value", [](TZoneReportCode& z) { z.SetAlarmReportCode(0x31); }, true},
      {"code, same value", [](TZoneReportCode& z) { z.SetTamperReportCode(0x22); }, false},
      {"name, new", [](TZoneReportCode& z) { z.SetZoneName("Hall"); }, true},
      {"number", [](TZoneReportCode& z) { z.SetZoneNo(7); }, false},
      {"section", [](TZoneReportCode& z) { z.SetSectionNo("300"); }, false},
  };
  for (const Case& c : cases) {
    TZoneReportCode zone;
    // Stores 0x22 first and then clears the mark, so the "same value" row really repeats a stored
    // value.
    zone.SetTamperReportCode(0x22);
    zone.SetChanged(false);
    c.set(zone);
    EXPECT_EQ(zone.Changed(), c.marks) << c.name;
  }
}

TEST(ItemReportCodes, NameEventRefreshesOnNumberChangeOnly) {
  TZoneReportCodeslist zones;
  zones.CreateItems(&TZoneReportCode::StaticClassInfo(), 2);
  TZoneReportCode* zone = zones.GetItem(1);
  std::vector<uint32_t> asked;
  // The handler gets the zone number and writes the name in place; the log shows whether it was
  // asked at all.
  zone->OnGetZoneName = [&](uint32_t n, std::string& name) {
    asked.push_back(n);
    name = "Label " + std::to_string(n);
  };
  EXPECT_EQ(zone->ZoneName(), "Zone 2");  // assigned after creation: numbered name stays
  // The item at index 1 already has number 2, so the handler isn't called. Only the move to 9
  // replaces "Zone 2" with the handler's text.
  zone->SetZoneNo(2);
  EXPECT_TRUE(asked.empty());
  zone->SetZoneNo(9);
  EXPECT_EQ(zone->ZoneName(), "Label 9");

  TWQ1550UserReportCode wqUser;  // the WQ1550 user code asks on every set
  int calls = 0;
  wqUser.OnGetUserName = [&](uint32_t, std::string&) { ++calls; };
  // Setting the same number twice still gives two calls, so a handler on this class must cope with
  // repeats.
  wqUser.SetUserNo(0);
  wqUser.SetUserNo(0);
  EXPECT_EQ(calls, 2);
}

TEST(ItemReportCodes, AssignCopiesOwnClassFieldsOnly) {
  TSolvanta_ZoneReportCode source;
  source.SetSectionNo("501");
  source.SetZoneName("Porch");
  source.SetAlarmReportCode(0x44);
  source.SetZoneMissingOKReportCode(0x55);
  TSolvanta_ZoneReportCode full;
  full.Assign(source);
  EXPECT_EQ(full.SectionNo(), "501");
  EXPECT_EQ(full.ZoneName(), "Porch");
  EXPECT_EQ(full.ZoneMissingOKReportCode(), 0x55);

  // The section number belongs to the shared base part and is copied. The alarm code 0x44 belongs
  // to the zone class and has no place here, so the arming code stays 0.
  TKeyswitchReportCode other;  // another class: only the shared report-code part
  other.Assign(source);
  EXPECT_EQ(other.SectionNo(), "501");
  EXPECT_EQ(other.ArmingReportCode(), 0);
}

TEST(ItemReportCodes, CopyListAndSyncList) {
  TKeyswitchReportCodeslist source;
  source.CreateItems(&TKeyswitchReportCode::StaticClassInfo(), 2);
  source.GetItem(1)->SetArmingReportCode(0x7A);
  source.GetItem(1)->SetKeySwitchLabel("Gate");

  TKeyswitchReportCodeslist copy;
  // The target starts empty, so CopyList creates the items as well as filling them.
  copy.CopyList(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->ArmingReportCode(), 0x7A);
  EXPECT_EQ(copy.GetItem(1)->KeySwitchLabel(), "Gate");

  TKeyswitchReportCodeslist longer;
  longer.CreateItems(&TKeyswitchReportCode::StaticClassInfo(), 3);
  // SyncList works item by item and throws when the third one has no partner in the source. The
  // first two are updated by then and nothing is rolled back or removed, so a caller that catches
  // EListError holds a partly synced list.
  EXPECT_THROW(longer.SyncList(&source), foundation::EListError);
  EXPECT_EQ(longer.Count(), 3);
  EXPECT_EQ(longer.GetItem(1)->ArmingReportCode(), 0x7A);
}

}  // namespace items_report_codes_test
}  // namespace panel
