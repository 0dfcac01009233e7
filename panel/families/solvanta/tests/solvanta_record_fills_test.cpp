// The zone, door, schedule and user-group fills, which read an item's fields one record at a time, against
// the field fills one after the other over the whole list: the same values and change marks on
// every item, and the same store bytes (the fills write label paddings, serial GUIDs and
// clean-ups), over records whose groups are full, short, blank or missing, with and without
// defaults.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/report_codes.h"
#include "panel/items/schedules.h"
#include "panel/items/zones.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace panel::solvanta_record_fills_test {

using namespace panel::solvanta_testing;

// The groups of records 1 to 5 of a record type: Length bytes each (none: the group is
// missing), from a pattern of the record and the group, Fill bytes where Fill is not -1.
struct Case {
  const char* what;
  uint32_t length;
  // An int rather than a byte, so that -1 can select Pattern while 0 to 255 all remain usable as
  // fill values.
  int fill;
  // Puts defaults on all five records and groups 0 to 20, even in the rows where the store gets
  // only one record or none.
  bool defaults;
  uint32_t onlyRecord;  // 0: every record
};

// Each row runs against each entry of kFills, on a fresh pair of panels.
const Case kCases[] = {
    {"full groups, varied bytes", 32, -1, false, 0},
    {"full groups, varied bytes, defaults", 32, -1, true, 0},
    {"blank groups (not used, blank labels)", 32, 0x00, false, 0},
    {"groups of spaces", 32, 0x20, false, 0},
    {"every bit set", 32, 0xFF, false, 0},
    {"short groups", 1, -1, true, 0},
    {"two-byte groups", 2, 0x41, false, 0},
    {"groups missing, defaults there", 0, -1, true, 0},
    {"groups missing, no defaults", 0, -1, false, 0},
    {"one record only", 32, -1, true, 3},
};

// The sum wraps at 256: record 3, group 2, byte 4 gives 111 + 22 + 20 + 1 = 154, while record 5,
// group 20, byte 31 gives 561, stored as 49.
uint8_t Pattern(uint32_t Record, uint32_t Group, uint32_t At) {
  return static_cast<uint8_t>(Record * 37 + Group * 11 + At * 5 + 1);
}

// Writes straight into the store, so the items learn of these bytes only when a fill reads them.
// With length 0 it returns before touching the Changed flag, which then stays as MakePanel left
// it.
void Seed(TSolvanta& Panel, uint32_t Type, const Case& C) {
  if (C.length == 0) return;
  for (uint32_t record = 1; record <= 5; ++record) {
    // The skipped records keep no seeded groups, so in the one-record row records 1, 2, 4 and 5
    // have only their defaults beside a full record 3.
    if (C.onlyRecord != 0 && record != C.onlyRecord) continue;
    for (uint32_t group = 0; group <= 20; ++group) {
      TDynArray bytes(C.length);
      for (uint32_t at = 0; at < C.length; ++at)
        bytes[at] = C.fill < 0 ? Pattern(record, group, at) : static_cast<uint8_t>(C.fill);
      Panel.DSMan()->SetRecord(Type, record, group, bytes, TDataType::dtFileAndDevice);
    }
  }
  // Cleared so that the test's last comparison tells what the fills wrote, not what the seeding
  // wrote.
  Panel.DSMan()->Changed = false;
}

// Must run before MakePanel, which is handed the finished image.
void Defaults(TRecordTypeGroupList& Image, uint32_t Type, const Case& C) {
  if (!C.defaults) return;
  for (uint32_t record = 1; record <= 5; ++record)
    for (uint32_t group = 0; group <= 20; ++group) {
      // Always 32 bytes, also where the stored group has one byte, so the short-groups row has
      // default bytes past the end of the stored ones.
      TDynArray bytes(32);
      // Adding 9 to the record shifts each byte by 333, which is 77 after wrapping, so a default
      // never equals the patterned stored byte in its place. Record 1, group 0, byte 0 is 38 in
      // the store and 115 in the defaults.
      for (uint32_t at = 0; at < bytes.size(); ++at) bytes[at] = Pattern(record + 9, group, at);
      PutDefault(Image, Type, record, group, bytes);
    }
}

// The values an item keeps outside its published properties.
std::string Unpublished(foundation::THalvionObject& Item) {
  if (auto* zone = dynamic_cast<TSolvanta_Zone*>(&Item)) return Comparable(zone->ZoneOptionsB());
  if (auto* group = dynamic_cast<TSolvanta_AlarmPermission*>(&Item)) {
    std::string text = Comparable(group->UserGroupOptions1());
    // Widened to one type for the braced list and so that std::to_string prints numbers. The comma
    // keeps neighbouring values apart: 1 then 12 must not read like 11 then 2.
    for (uint32_t byte : {uint32_t{group->UserGroupOptions2()}, uint32_t{group->UserGroupOptions3()},
                          uint32_t{group->UserGroupOptions4()}, uint32_t{group->ScheduleToleranceWindow()},
                          group->CodeEntrySchedule()})
      text += std::to_string(byte) + ",";
    for (bool area : group->AreaAssignment()) text += area ? "1" : "0";
    return text;
  }
  // Other item types add nothing here; their comparison rests on Comparable alone.
  return {};
}

// Every item's values and change mark.
std::string Items(const foundation::THalvionObjectList* List) {
  std::string text;
  // Two panels that both lack the list compare equal, while a list present on one side only gives
  // different text.
  if (!List) return text;
  for (int i = 0; i < List->Count(); ++i)
    if (foundation::THalvionObject* item = List->GetItem(i))
      text += Comparable(*item) + Unpublished(*item) + (item->Changed() ? "+" : "-") + "|";
  // The list's own mark comes last, after the marks of its items, so a difference in either shows.
  return text + (List->Changed() ? "+" : "-");
}

// A stored time the panel cannot hold leaves a schedule's own, which a new schedule takes from
// the clock: both panels start from the same times.
void ClearScheduleTimes(TSolvanta& Panel) {
  TSolvantaScheduleList* list = Panel.ScheduleList();
  // A missing list ends the loop at once, and items that are not panel schedules are passed over.
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto* schedule = dynamic_cast<TSolvanta_PanelSchedule*>(list->GetItem(i)))
      for (TIntervalSchedule* interval : {&schedule->ScheduleIntervalA(), &schedule->ScheduleIntervalB(),
                                          &schedule->ScheduleIntervalC(), &schedule->ScheduleIntervalD()}) {
        interval->SetSchedule_StartTime(0.0);
        interval->SetSchedule_EndTime(0.0);
      }
}

// One row holds both ways of filling a list. Each function takes the panel as its argument, so the
// test can run one way on each panel and read both with the same values function.
struct Fill {
  const char* list;
  // The record type handed to Seed and Defaults; it has to be the one this row's fills read.
  uint32_t type;
  std::function<void(TSolvanta&)> fieldByField;  // the field fills in their order
  std::function<void(TSolvanta&)> byRecord;      // the list's fill
  std::function<std::string(TSolvanta&)> values;
};

const Fill kFills[] = {
    {"zones", 0,
     [](TSolvanta& P) {
       P.FillZoneUsed();
       P.FillZoneActive();
       P.FillZoneSerialNos();
       P.FillZoneModuleGuids();
       P.FillZoneInputNos();
       P.FillZoneDefinitions();
       P.FillZoneAssignments();
       P.FillZoneOptions();
       P.FillZoneOptionsB();
       P.FillZoneLabels();
       P.FillZoneAlarmReportCodes();
       P.FillZoneAlarmRestoreReportCodes();
       P.FillZoneTamperReportCodes();
       P.FillZoneTamperRestoreReportCodes();
       P.FillZoneLowBatteryReportCodes();
       P.FillZoneBatteryOKReportCodes();
       P.FillZoneSupervisionLossReportCodes();
       P.FillZoneSupervisionOKReportCodes();
       P.FillZoneMaskingReportCodes();
       P.FillZoneMaskingOKReportCodes();
       P.FillZoneMissingReportCodes();
       P.FillZoneMissingOKReportCodes();
       // The values text includes the change marks, so the marks left by the single fills are
       // dropped here to end in the state the list's own fill leaves.
       P.GetZoneList()->ResetChanged();
       // Runs after the reset, so marks the clean-up sets stay in the compared text.
       P.CleanUpZoneSerialNos();
     },
     [](TSolvanta& P) { P.FillZoneProgrammingGroup(); },
     [](TSolvanta& P) { return Items(P.GetZoneList()) + "\n" + Items(P.GetZoneReportCodeslist()); }},
    {"user groups", 4,
     [](TSolvanta& P) {
       P.FillUserGroupUsed();
       P.FillAlarmPermissionActive();
       P.FillUserGroupLabels();
       P.FillUserGroupOptions1();
       P.FillUserGroupOptions2();
       P.FillUserGroupOptions3();
       P.FillUserGroupOptions4();
       P.FillUserGroupAccessOptions();
       P.FillUserGroupAccessOptions2();
       P.FillUserGroupAccessOptions3();
       P.FillUserGroupAccessOptions4();
       P.FillUserGroupToleranceWindows();
       P.FillUserGroupCodeEntrySchedules();
       P.FillUserGroupAreas();
       P.GetAlarmPermissionList()->ResetChanged();
     },
     [](TSolvanta& P) { P.FillAlarmPermissionList(); },
     [](TSolvanta& P) { return Items(P.GetAlarmPermissionList()); }},
    {"doors", 5,
     [](TSolvanta& P) {
       P.FillDoorUsed();
       P.FillDoorActive();
       P.FillDoorGroups();
       P.FillDoorSerialNo();
       P.FillDoorLabel();
       P.FillDoorLocation();
       P.FillDoorInputNo();
       P.FillDoorModuleGuid();
       P.FillDoorModuleDoorNo();
// Turns one entry of a field list into one call: an entry named X becomes P.FillDoorX(). VName and
// Type are there only because the lists pass three arguments; the reader ids pass one.
#define HRVS_DOOR_FILL_(Name, VName, Type) P.FillDoor##Name();
#define HRVS_DOOR_FILL_ID_(Name) P.FillDoor##Name();
       // The calls come from the field lists themselves, so a field added to one of them is called
       // here without an edit.
       HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_DOOR_FILL_)
       HRVS_SOLVANTA_DOOR_FIELDS(HRVS_DOOR_FILL_)
       HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_DOOR_FILL_ID_)
       HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_DOOR_FILL_)
#undef HRVS_DOOR_FILL_ID_
#undef HRVS_DOOR_FILL_
       P.GetDoorList()->ResetChanged();
     },
     [](TSolvanta& P) { P.FillDoorList(); },
     [](TSolvanta& P) { return Items(P.GetDoorList()) + "\n" + Items(P.GetDoorGroupList()); }},
    {"schedules", 7,
     [](TSolvanta& P) {
       ClearScheduleTimes(P);
       P.FillScheduleUsed();
       P.FillScheduleActive();
       P.FillScheduleLabel();
// The four fills of one interval; with A the first call is P.FillScheduleStartTimeA().
#define HRVS_SCHEDULE_FILL_(L)      \
  P.FillScheduleStartTime##L();     \
  P.FillScheduleEndTime##L();       \
  P.FillScheduleDays##L();          \
  P.FillScheduleHolidays##L();
       HRVS_SCHEDULE_FILL_(A)
       HRVS_SCHEDULE_FILL_(B)
       HRVS_SCHEDULE_FILL_(C)
       HRVS_SCHEDULE_FILL_(D)
#undef HRVS_SCHEDULE_FILL_
       P.ScheduleList()->ResetChanged();
     },
     [](TSolvanta& P) {
       // Cleared here as well as in the field-by-field way, or times taken from the clock at two
       // different moments could make equal fills look different.
       ClearScheduleTimes(P);
       P.FillScheduleList();
     },
     [](TSolvanta& P) { return Items(P.ScheduleList()); }},
};

TEST(SolvantaRecordFills, ARecordAtATimeReadsAndWritesAsFieldByField) {
  for (const Fill& fill : kFills) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(fill.list) + ": " + c.what);
      // Each panel has its own folder, so neither sees the other's store. Declared before the
      // panels, the folders are also destroyed after them.
      TempFolder oldFolder, newFolder;
      TRecordTypeGroupList defaults;
      Defaults(defaults, fill.type, c);
      TPanelPtr<TSolvanta> byField = MakePanel(oldFolder, defaults);
      TPanelPtr<TSolvanta> byRecord = MakePanel(newFolder, defaults);
      ASSERT_TRUE(byField && byRecord);
      Seed(*byField, fill.type, c);
      Seed(*byRecord, fill.type, c);
      // Proves an equal start; without it a later difference could come from the seeding rather
      // than from the fills.
      ASSERT_EQ(StoreBytes(*byRecord), StoreBytes(*byField));
      fill.fieldByField(*byField);
      fill.byRecord(*byRecord);
      EXPECT_EQ(fill.values(*byRecord), fill.values(*byField));
      // Compared after the values, this catches a fill that reads correctly but writes different
      // paddings, GUIDs or clean-ups.
      EXPECT_EQ(StoreBytes(*byRecord), StoreBytes(*byField));
      EXPECT_EQ(byRecord->DSMan()->Changed, byField->DSMan()->Changed);
    }
  }
}

}  // namespace panel::solvanta_record_fills_test
