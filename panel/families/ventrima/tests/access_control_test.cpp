// Doors, door groups, access schedules and holidays of the Ventrima panels: the schedule record
// codec and the door bitmaps by table, the golden access images of
// tests/data/build_ventrima_fixtures.py read and written back through the list setters (the VU
// panel made by name with the image loaded, the OLA panel made by the factory with the image as
// its TKDF default), the labels and permissions kept in the data stream, and the holiday dates.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/door_groups.h"
#include "panel/items/holidays.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::access_control_test {

using ventrima_test_support::MakeVU;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::DifferentFlags;
using ventrima_test_support::Image;
using ventrima_test_support::Joined;
using ventrima_test_support::TempFolder;
using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;
using D = TDaysSchedule;

platform::DateTime At(int Hour, int Minute) { return (Hour * 60 + Minute) / 1440.0; }
platform::DateTime In2027() { return platform::EncodeDateTime(2027, 6, 15, 10, 0); }

// "hh:mm" of a time of day.
std::string Clock(platform::DateTime Value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", GetHourOfTime(Value), GetMinuteOfTime(Value));
  return text;
}

std::string Date(platform::DateTime Value) {
  const platform::DateTimeParts p = platform::DecodeDateTime(Value);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

// "hh:mm-hh:mm/days byte" of an interval.
std::string Interval(const TIntervalSchedule& i) {
  char days[8];
  std::snprintf(days, sizeof days, "/%02X", BitSetToByte(i.DaysSchedules()));
  return Clock(i.Schedule_StartTime()) + "-" + Clock(i.Schedule_EndTime()) + days;
}

std::vector<std::u16string> Lines(std::initializer_list<const char*> Texts) {
  std::vector<std::u16string> lines;
  for (const char* t : Texts) lines.push_back(netmsg::Utf8ToWide(t));
  return lines;
}

// Each holiday as "date+" (active) or "date-", in list order.
std::string Holidays(const THolidayList& List) {
  std::string text;
  for (int i = 0; i < List.Count(); ++i)
    text += (i ? " " : "") + Date(List.GetItem(i)->HolidayDate()) + (List.GetItem(i)->HolidayActive() ? "+" : "-");
  return text;
}


// The VU panel with Image loaded and the access readers run, in 2027.
VUPtr FilledVU(const TDynArray& Image) {
  VUPtr panel = MakeVU();
  if (!panel) return nullptr;
  panel->LocalNow = In2027;
  TDSMemoryStream& file = panel->EEpromManager()->EEpromFile();
  if (static_cast<size_t>(file.Size()) != Image.size()) return nullptr;
  std::memcpy(file.Memory(), Image.data(), Image.size());
  panel->FillDoorGroup();
  panel->FillAccessScheduleGroup();
  panel->FillHolidays();
  return panel;
}

// The OLA 2.90 panel of the factory with Image as its default whole-image record, filled in 2027.
OLAPtr FilledOLA(const TempFolder& Folder, const TDynArray& Image) {
  OLAPtr panel = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x90));
  if (!panel) return nullptr;
  panel->LocalNow = In2027;
  ventrima_test_support::AttachDefaultFile(*panel, Folder, Image);
  panel->FillThePanel();
  return panel;
}

// ---- The schedule record ------------------------------------------------------------------------

TEST(VentrimaScheduleRecord, DecodingKeepsTimesThatAreNoTimeOfDay) {
  struct Case {
    std::vector<uint8_t> record;
    const char* a;
    const char* b;
  };
  // Both intervals start as 06:00-07:00 on Saturday before the decode.
  const Case cases[] = {
      {{0x08, 0x1E, 0x11, 0x00, 0x3E, 0x18, 0x00, 0x17, 0x3B, 0x81}, "08:30-17:00/3E", "06:00-23:59/81"},
      {{0x17, 0x3C, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0C, 0x3B, 0x7F}, "06:00-00:00/00", "06:00-12:59/7F"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "00:00-00:00/00", "00:00-00:00/00"},
  };
  for (const Case& c : cases) {
    TPanelAccessSchedule s;
    for (TIntervalSchedule* i : {&s.ScheduleIntervalA(), &s.ScheduleIntervalB()}) {
      i->SetSchedule_StartTime(At(6, 0));
      i->SetSchedule_EndTime(At(7, 0));
      i->SetDaysSchedules({D::_daySaturday});
    }
    ventrima::DecodeScheduleRecord(c.record, s.ScheduleIntervalA(), s.ScheduleIntervalB());
    EXPECT_EQ(Interval(s.ScheduleIntervalA()), c.a);
    EXPECT_EQ(Interval(s.ScheduleIntervalB()), c.b);
  }
}

// A window read from a record tells the schedule's handler as one change of the window, and
// the schedule is made used and the window marked as the field setters would have it.
TEST(VentrimaScheduleRecord, AWindowReadIsOneChangeOfTheWindow) {
  // What one change of a window makes the schedule's handler hear (each owner level tells it).
  TPanelAccessSchedule probe;
  probe.SetUsed(true);
  int once = 0;
  probe.SetOnChanged([&once](netmsg::TPersistent*) { ++once; });
  probe.ScheduleIntervalA().SetChanged(true);
  ASSERT_GT(once, 0);

  TPanelAccessSchedule s;
  ASSERT_FALSE(s.Used());
  ventrima::DecodeScheduleRecord(std::vector<uint8_t>{0x08, 0x1E, 0x11, 0x00, 0x3E, 0x18, 0x00, 0x17, 0x3B, 0x81},
                                 s.ScheduleIntervalA(), s.ScheduleIntervalB());
  EXPECT_TRUE(s.Used());
  EXPECT_TRUE(s.ScheduleIntervalA().Changed());
  EXPECT_TRUE(s.ScheduleIntervalB().Changed());
  int told = 0;
  s.SetOnChanged([&told](netmsg::TPersistent*) { ++told; });
  // Other times and days in both windows: one change each.
  ventrima::DecodeScheduleRecord(std::vector<uint8_t>{0x09, 0x00, 0x12, 0x00, 0x01, 0x07, 0x00, 0x08, 0x00, 0x02},
                                 s.ScheduleIntervalA(), s.ScheduleIntervalB());
  EXPECT_EQ(told, 2 * once);
  EXPECT_EQ(Interval(s.ScheduleIntervalA()), "09:00-18:00/01");
  EXPECT_EQ(Interval(s.ScheduleIntervalB()), "07:00-08:00/02");
  // No days and times that are no time of day: the days emptied are the only change.
  told = 0;
  ventrima::DecodeScheduleRecord(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                                 s.ScheduleIntervalA(), s.ScheduleIntervalB());
  EXPECT_EQ(told, 2 * once);
  told = 0;
  ventrima::DecodeScheduleRecord(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                                 s.ScheduleIntervalA(), s.ScheduleIntervalB());
  EXPECT_EQ(told, 0);
}

TEST(VentrimaScheduleRecord, EachFieldReplacesItsOwnBytes) {
  using F = ventrima::TScheduleRecordField;
  const std::vector<uint8_t> before{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    F field;
    bool days;
    platform::DateTime time;
    TDaysSchedules set;
    std::vector<uint8_t> after;
  };
  const Case cases[] = {
      {F::DaysB, true, 0, {D::_dayTuesday, D::_dayHoliday}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x84}},
      {F::DaysA, true, 0, {D::_daySunday, D::_daySaturday}, {1, 2, 3, 4, 0x41, 6, 7, 8, 9, 10}},
      // Seconds are dropped.
      {F::StartB, false, At(12, 34) + 56.0 / 86400.0, {}, {1, 2, 3, 4, 5, 12, 34, 8, 9, 10}},
      {F::EndA, false, At(23, 59), {}, {1, 2, 23, 59, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = before;
    if (c.days)
      ventrima::EncodeScheduleDays(record, c.field, c.set);
    else
      ventrima::EncodeScheduleTime(record, c.field, c.time);
    EXPECT_EQ(record, c.after) << static_cast<int>(c.field);
  }
}

// ---- Door bitmaps -------------------------------------------------------------------------------

TEST(VentrimaDoorGroups, DoorListsGiveTheirBitmapAndReadBackInOrder) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  struct Case {
    std::vector<std::u16string> lines;
    std::vector<uint8_t> bitmap;
    const char* read;
  };
  const Case cases[] = {
      {Lines({"3", "17", "40", "0", "-2", "17"}), {0x04, 0x00, 0x01, 0x00}, "3,17"},
      {Lines({"32", "1", "9"}), {0x01, 0x01, 0x00, 0x80}, "1,9,32"},
      {Lines({}), {0, 0, 0, 0}, ""},
  };
  VUPtr vu = MakeVU();
  OLAPtr ola = FilledOLA(folder, TDynArray(ventrima::kOLAImageSize, 0));
  ASSERT_TRUE(vu && ola);
  for (TVentrimaPanel_VU* p : {static_cast<TVentrimaPanel_VU*>(vu.get()), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    TPanelDoorGroup* own = p->DoorGroupList()->GetDoorGroup(4);
    ASSERT_TRUE(own);
    const uint8_t* level4 = Image(*p) + 14268 + 12;
    for (const Case& c : cases) {
      TPanelDoorGroup given;
      given.SetDoorGroupID(4);
      given.SetDoorList(c.lines);
      p->SetDoorGroupDoors(&given);
      EXPECT_EQ(std::vector<uint8_t>(level4, level4 + 4), c.bitmap) << Joined(c.lines);
      EXPECT_EQ(own->DoorList(), c.lines);
      p->FillAccessLevels();
      EXPECT_EQ(Joined(own->DoorList()), c.read);
    }
    // A line that is no number: nothing changes, in the group or in the image.
    TPanelDoorGroup bad;
    bad.SetDoorGroupID(4);
    bad.SetDoorList(Lines({"5", "x"}));
    const TDynArray before = FileImage(*p);
    EXPECT_THROW(p->SetDoorGroupDoors(&bad), foundation::EConvertError);
    EXPECT_TRUE(FileImage(*p) == before);
    EXPECT_TRUE(own->DoorList().empty());
  }
}

// ---- The golden access images -------------------------------------------------------------------

// What a fill of the access image gives on both classes; the OLA panel's own list holds group 0
// and schedule 0 first.
void ExpectAccessImageRead(TVentrimaPanel_VU& p, int First) {
  TDoorList& doors = *p.DoorList();
  EXPECT_EQ(doors.GetItem(0)->DoorSerialNo(), "0012ABFF");
  EXPECT_EQ(doors.GetItem(1)->DoorSerialNo(), "00000000");
  EXPECT_EQ(doors.GetItem(2)->DoorSerialNo(), "FFFFFFFF");
  EXPECT_EQ(doors.GetItem(0)->DoorLabel(), u"MAIN ENTRANCE   ");
  using M = TAccessMode;
  EXPECT_TRUE(doors.GetItem(0)->AccessModes() == (TAccessModes{M::amOr, M::amKeypadACCKeyEnabled}));
  EXPECT_TRUE(doors.GetItem(1)->AccessModes() ==
              (TAccessModes{M::amCardandCodeNeededToOpen, M::RestrictArming, M::RestrictDisarming}));
  TDoorGroupList& groups = *p.DoorGroupList();
  EXPECT_EQ(Joined(groups.GetItem(First)->DoorList()), "1,17");
  EXPECT_EQ(Joined(groups.GetItem(First + 14)->DoorList()), "3,32");
  auto* s1 = dynamic_cast<TPanelAccessSchedule*>(p.AccessScheduleList()->GetItem(First));
  auto* s32 = dynamic_cast<TPanelAccessSchedule*>(p.AccessScheduleList()->GetItem(First + 31));
  ASSERT_TRUE(s1 && s32);
  EXPECT_EQ(Interval(s1->ScheduleIntervalA()), "08:30-17:00/3E");
  EXPECT_EQ(Interval(s1->ScheduleIntervalB()).substr(5), "-23:59/81");
  EXPECT_EQ(s1->BackupSchedule(), 32u);
  EXPECT_EQ(Interval(s32->ScheduleIntervalA()), "00:00-23:59/7E");
  EXPECT_EQ(Interval(s32->ScheduleIntervalB()), "12:30-13:00/80");
  EXPECT_EQ(s32->BackupSchedule(), 5u);
  // Day 32 of March is no day; 31 April is none either, and the rest of the year is read.
  EXPECT_EQ(Holidays(*p.HolidayList()), "2028-02-29+ 2027-03-01+ 2027-04-30+ 2027-12-25+");
  for (int i = 0; i < p.HolidayList()->Count(); ++i)
    EXPECT_EQ(p.HolidayList()->GetItem(i)->HolidayID(), static_cast<uint32_t>(i));
  EXPECT_TRUE(p.IsAccessHoliday(32, 3));
  EXPECT_FALSE(p.IsAccessHoliday(1, 13));
  EXPECT_FALSE(p.IsAccessHoliday(33, 3));
}

// The edits of build_ventrima_fixtures.py, handed to the four list setters.
void HandEditedLists(TVentrimaPanel_VU& p, int First) {
  TDoorList doors;
  doors.CopyList(p.DoorList());
  doors.GetItem(1)->SetDoorSerialNo("A");
  doors.GetItem(1)->SetDoorLabel(u"STORE");
  doors.GetItem(0)->SetAccessModes(TAccessModes{TAccessMode::amOr});
  doors.GetItem(2)->SetUsed(false);
  TDoorGroupList groups;
  groups.CopyList(p.DoorGroupList());
  groups.GetItem(First)->SetDoorList(Lines({"3", "17", "40", "0", "-2", "17"}));
  groups.GetItem(First + 1)->SetUsed(false);
  TAccessScheduleList schedules;
  schedules.Assign(*p.AccessScheduleList());
  auto* s32 = dynamic_cast<TPanelAccessSchedule*>(schedules.GetItem(First + 31));
  ASSERT_TRUE(s32);
  s32->ScheduleIntervalA().SetSchedule_EndTime(At(18, 0));
  s32->SetBackupSchedule(0);
  s32->SetChanged(true);
  ASSERT_FALSE(schedules.GetItem(First)->Changed());
  THolidayList holidays;
  for (auto [y, m, d, active] : std::vector<std::tuple<int, int, int, bool>>{
           {2028, 2, 29, true}, {2027, 3, 1, true}, {2027, 4, 30, true}, {2026, 12, 24, true}, {2027, 12, 25, false}}) {
    auto holiday = std::make_unique<TPanelHoliday>();
    holiday->SetHolidayDate(platform::EncodeDateTime(y, m, d));
    holiday->SetHolidayActive(active);
    holidays.Add(std::move(holiday));
  }
  p.SetDoorList(&doors);
  p.SetDoorGroupList(&groups);
  p.SetAccessScheduleList(&schedules);
  p.SetHolidayList(&holidays);
}

// The one-byte used flags of the data stream (group 65536): S_OK for 1, S_FALSE for 0.
int32_t Flag(TVentrimaPanel_VU& p, uint32_t RecordType, uint32_t RecordNo) {
  return p.DSMan()->GetRecord(RecordType, RecordNo, 65536);
}

TEST(VUAccessControl, TheGoldenImageReadsAndEditedListsWriteTheEditedImage) {
  VUPtr panel = FilledVU(ReadFixture("vu_access.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  ExpectAccessImageRead(p, 0);
  // Every VU door is in use, whatever its serial.
  EXPECT_TRUE(p.DoorList()->GetItem(1)->Used());
  EXPECT_TRUE(p.DoorList()->GetItem(2)->Used());

  HandEditedLists(p, 0);
  EXPECT_TRUE(FileImage(p) == ReadFixture("vu_access_edited.bin"));
  EXPECT_EQ(p.DoorList()->GetItem(1)->DoorSerialNo(), "0000000A");
  EXPECT_FALSE(p.DoorList()->GetItem(2)->Used());
  EXPECT_EQ(Flag(p, kVUDoorUsedRecordType, 1), S_OK);
  EXPECT_EQ(Flag(p, kVUDoorUsedRecordType, 3), S_FALSE);
  EXPECT_EQ(Flag(p, kDoorGroupUsedRecordType, 1), S_OK);
  EXPECT_EQ(Flag(p, kDoorGroupUsedRecordType, 2), S_FALSE);
  // The inactive 25 December is cleared in the image and stays an active entry of the list.
  EXPECT_EQ(Holidays(*p.HolidayList()), "2028-02-29+ 2027-03-01+ 2027-04-30+ 2027-12-24+ 2027-12-25+");
}

TEST(OLAAccessControl, TheGoldenImageReadsAndEditedListsWriteTheEditedImageAndRecord) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder, ReadFixture("ola_access.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ExpectAccessImageRead(p, 1);
  EXPECT_EQ(p.DoorList()->GetItem(0)->LCDDoorLabel().str(), "MAIN ENTRANCE   ");
  // An OLA door is used only with a serial.
  EXPECT_TRUE(p.DoorList()->GetItem(0)->Used());
  EXPECT_FALSE(p.DoorList()->GetItem(1)->Used());
  EXPECT_FALSE(p.DoorList()->GetItem(2)->Used());

  HandEditedLists(p, 1);
  EXPECT_TRUE(FileImage(p) == ReadFixture("ola_access_edited.bin"));
  EXPECT_TRUE(FileRecord(p) == FileImage(p));
  EXPECT_EQ(p.DoorList()->GetItem(1)->LCDDoorLabel().str(), "STORE           ");
  // Door flags are the VU panel's; door-group flags are kept by both.
  EXPECT_EQ(Flag(p, kVUDoorUsedRecordType, 3), E_FAIL);
  EXPECT_EQ(Flag(p, kDoorGroupUsedRecordType, 1), S_OK);
  EXPECT_EQ(Flag(p, kDoorGroupUsedRecordType, 2), S_FALSE);
  EXPECT_FALSE(p.DoorGroupList()->GetItem(2)->Used());
}

// What the door-group, schedule and holiday writers leave in the panel's own lists, with the
// items' marks.
std::string AccessState(TVentrimaPanel_VU& p) {
  std::string s;
  for (int i = 0; i < p.DoorGroupList()->Count(); ++i) {
    const TPanelDoorGroup& g = *p.DoorGroupList()->GetItem(i);
    s += std::to_string(g.DoorGroupID()) + (g.Used() ? "u" : "-") + (g.Changed() ? "c:" : "-:") +
         Joined(g.DoorList()) + "|" + g.DoorGroupLabel() + ";";
  }
  for (int i = 0; i < p.AccessScheduleList()->Count(); ++i)
    if (auto* a = dynamic_cast<TPanelAccessSchedule*>(p.AccessScheduleList()->GetItem(i)))
      s += std::string(a->Used() ? "u" : "-") + (a->Changed() ? "c" : "-") + Interval(a->ScheduleIntervalA()) + "," +
           Interval(a->ScheduleIntervalB()) + ">" + std::to_string(a->BackupSchedule()) + ";";
  return s + Holidays(*p.HolidayList()) + (p.Changed() ? " changed" : "");
}

// The three lists of p with the items Seed picks given new values in every field their writers
// write (Seed 0: unchanged), handed to their writers.
void WriteAccessLists(TVentrimaPanel_VU& p, uint32_t Seed) {
  std::mt19937 random(Seed);
  const auto picked = [&] { return Seed != 0 && random() % 3 != 0; };
  TDoorGroupList groups;
  groups.CopyList(p.DoorGroupList());
  for (int i = 0; i < groups.Count(); ++i) {
    if (!picked()) continue;
    std::vector<std::u16string> doors;
    for (uint32_t d = 1 + random() % 4; d <= 32; d += 1 + random() % 9)
      doors.push_back(netmsg::Utf8ToWide(std::to_string(d)));
    groups.GetItem(i)->SetDoorList(doors);
    groups.GetItem(i)->SetUsed(random() % 2 == 0);
  }
  TAccessScheduleList schedules;
  schedules.Assign(*p.AccessScheduleList());
  for (int i = 0; i < schedules.Count(); ++i) {
    auto* s = dynamic_cast<TPanelAccessSchedule*>(schedules.GetItem(i));
    if (!s) continue;
    // Unchanged, every schedule is still written back.
    s->SetChanged(true);
    if (!picked()) continue;
    const auto at = [&] { return At(static_cast<int>(random() % 24), static_cast<int>(random() % 60)); };
    s->ScheduleIntervalA().SetSchedule_StartTime(at());
    s->ScheduleIntervalA().SetSchedule_EndTime(at());
    s->ScheduleIntervalB().SetSchedule_StartTime(at());
    s->ScheduleIntervalB().SetSchedule_EndTime(at());
    s->ScheduleIntervalA().SetDaysSchedules(ByteToBitSet(static_cast<uint8_t>(random())));
    s->ScheduleIntervalB().SetDaysSchedules(ByteToBitSet(static_cast<uint8_t>(random())));
    s->SetBackupSchedule(random() % 33);
    s->SetUsed(random() % 2 == 0);
  }
  THolidayList holidays;
  for (int i = 0; i < p.HolidayList()->Count(); ++i) {
    const TPanelHoliday& from = *p.HolidayList()->GetItem(i);
    if (picked() && random() % 2 == 0) continue;  // dropped
    auto holiday = std::make_unique<TPanelHoliday>();
    holiday->SetHolidayDate(from.HolidayDate());
    holiday->SetHolidayActive(from.HolidayActive());
    holidays.Add(std::move(holiday));
  }
  for (int added = Seed == 0 ? 0 : 20; added > 0; --added) {
    auto holiday = std::make_unique<TPanelHoliday>();
    holiday->SetHolidayDate(platform::EncodeDateTime(2027, 1 + static_cast<int>(random() % 12),
                                                     1 + static_cast<int>(random() % 28)));
    holiday->SetHolidayActive(random() % 4 != 0);
    holidays.Add(std::move(holiday));
  }
  p.SetDoorGroupList(&groups);
  p.SetAccessScheduleList(&schedules);
  p.SetHolidayList(&holidays);
}

// The door-group, access-schedule and holiday writers write their fields through the map rows
// found once for the list and the record-view places found once per item; the reference finds
// them at every write.
TEST(OLAAccessControl, ListRowsFoundOnceWriteAsTheLookUpsPerField) {
  std::mt19937 random(1443);
  const TDynArray golden = ReadFixture("ola_access.bin");
  ASSERT_FALSE(golden.empty());
  TDynArray noise = golden;
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  struct Case {
    const char* name;
    const TDynArray* image;
    uint32_t edits;  // 0: the lists written back unchanged
  };
  const Case cases[] = {
      {"golden, unchanged", &golden, 0},
      {"golden, edited", &golden, 5},
      {"random, unchanged", &noise, 0},
      {"random, edited", &noise, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folders[2];
    OLAPtr sides[2];
    std::vector<std::string> heard[2];
    for (int side = 0; side < 2; ++side) {
      sides[side] = FilledOLA(folders[side], *c.image);
      ASSERT_TRUE(sides[side]);
      TVentrimaPanel_OLA& p = *sides[side];
      // Side 1 looks each field's row and places up at its write.
      p.SetListRowsOnce(side == 0);
      const auto hear = [&heard, side](const char* List) {
        return [&heard, side, List](netmsg::TPersistent* Sender) {
          heard[side].push_back(List + std::to_string(reinterpret_cast<uintptr_t>(Sender) != 0));
        };
      };
      p.DoorGroupList()->OnObjectChangedInList = hear("group");
      p.AccessScheduleList()->OnObjectChangedInList = hear("schedule");
      p.HolidayList()->OnObjectChangedInList = hear("holiday");
      WriteAccessLists(p, c.edits);
      heard[side].push_back(AccessState(p));
    }
    TVentrimaPanel_OLA& once = *sides[0];
    TVentrimaPanel_OLA& looked = *sides[1];
    EXPECT_TRUE(FileImage(once) == FileImage(looked));
    EXPECT_TRUE(FileRecord(once) == FileRecord(looked));
    EXPECT_EQ(DifferentFlags(once.DSMan()->RTGList()), DifferentFlags(looked.DSMan()->RTGList()));
    EXPECT_EQ(DifferentFlags(once.OLA_PseudoRecordTypeList()), DifferentFlags(looked.OLA_PseudoRecordTypeList()));
    EXPECT_EQ(heard[0], heard[1]);
  }
}

// ---- Labels and permissions in the data stream --------------------------------------------------

TEST(OLAAccessControl, LabelsAndPermissionsSurviveSavingTheirRecordTypes) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const TDynArray image = ReadFixture("ola_access.bin");
  OLAPtr panel = FilledOLA(folder, image);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;

  TDoorGroupList groups;
  groups.CopyList(p.DoorGroupList());
  groups.GetItem(2)->SetDoorGroupLabel("WAREHOUSE");
  // Group 0 is no level: its label is stored with the list but never taken.
  groups.GetItem(0)->SetDoorGroupLabel("NOBODY");
  p.SetDoorGroupList(&groups);
  EXPECT_EQ(p.DoorGroupList()->GetItem(2)->DoorGroupLabel(), "WAREHOUSE");
  EXPECT_NE(p.DoorGroupList()->GetItem(0)->DoorGroupLabel(), "NOBODY");
  TAccessScheduleList schedules;
  schedules.Assign(*p.AccessScheduleList());
  schedules.GetItem(3)->SetScheduleLabel(u"NIGHT SHIFT");
  schedules.GetItem(3)->SetChanged(true);
  p.SetAccessScheduleList(&schedules);
  EXPECT_EQ(p.AccessScheduleList()->GetItem(3)->ScheduleLabel(), u"NIGHT SHIFT");

  TAccessPermissionList permissions;
  permissions.CopyList(p.AccessPermissionList());
  for (const char* label : {"CLEANERS", "GUARDS"}) {
    auto permission = std::make_unique<TPanelAccessPermission>();
    permission->SetAccessPermissionLabel(label);
    permissions.Add(std::move(permission));
  }
  ASSERT_EQ(permissions.Count(), 4);
  p.SetAccessPermissionList(&permissions);
  EXPECT_EQ(permissions.Count(), 0);
  ASSERT_EQ(p.AccessPermissionList()->Count(), 4);
  // The panel's own list handed back is stored as it is.
  p.SetAccessPermissionList(p.AccessPermissionList());
  ASSERT_EQ(p.AccessPermissionList()->Count(), 4);

  // Saved record type by record type and read by a fresh panel.
  std::map<uint32_t, std::string> saved;
  for (uint32_t type : {69888u, 65537u}) {
    bool isNew = false;
    TDSMemoryStream stream;
    p.DSMan()->RTGList().GetRecordTypeList(static_cast<int32_t>(type), isNew)->SaveToStream(stream);
    saved[type] = std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }
  TempFolder freshFolder;
  OLAPtr fresh = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x90));
  ASSERT_TRUE(fresh);
  fresh->DSMan()->OnLoadRecordType = [&saved](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
    auto it = saved.find(type);
    if (it == saved.end()) return;
    ms.SetBytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    ok = true;
  };
  fresh->FillAccessLevels();
  fresh->FillAccessSchedules();
  EXPECT_EQ(fresh->DoorGroupList()->GetItem(2)->DoorGroupLabel(), "WAREHOUSE");
  EXPECT_EQ(fresh->DoorGroupList()->GetItem(0)->DoorGroupLabel(), "NOBODY");
  EXPECT_EQ(fresh->AccessScheduleList()->GetItem(3)->ScheduleLabel(), u"NIGHT SHIFT");
  TAccessPermissionList loaded;
  ASSERT_TRUE(fresh->LoadListFromRecord(65537, 1, loaded, 65536));
  ASSERT_EQ(loaded.Count(), 4);
  std::vector<std::string> labels;
  for (int i = 0; i < loaded.Count(); ++i)
    labels.push_back(dynamic_cast<TPanelAccessPermission*>(loaded.GetItem(i))->AccessPermissionLabel());
  EXPECT_EQ(labels, (std::vector<std::string>{"MasterDefault", "Default", "CLEANERS", "GUARDS"}));
}

// ---- Holidays -----------------------------------------------------------------------------------

// 29 February is dated in a leap year and written back; days no year has are refused.
TEST(VentrimaHolidays, TwentyNinthOfFebruaryRoundTripsAndDaysNoYearHasAreRefused) {
  for (const char* name : {"TVentrimaPanel_VU", "TVentrimaPanel_OLA889_V290"}) {
    SCOPED_TRACE(name);
    TPanelPtr<TVentrimaPanel_VU> panel =
        ventrima_test_support::Adopt<TVentrimaPanel_VU>(CreatePanelOfClass(name));
    ASSERT_TRUE(panel);
    TVentrimaPanel_VU& p = *panel;
    p.LocalNow = In2027;
    p.GetHolidayList()->Clear();
    p.SetAccessHoliday(29, 2, true);
    const uint8_t* february = Image(p) + 14328 + 4;
    EXPECT_EQ(february[3], 0x10);
    EXPECT_EQ(Holidays(*p.HolidayList()), "2028-02-29+");
    std::memset(Image(p) + 14328, 0, 48);
    p.SetHolidayList(p.GetHolidayList());
    EXPECT_EQ(february[3], 0x10);
    p.FillHolidays();
    EXPECT_EQ(Holidays(*p.HolidayList()), "2028-02-29+");

    const TDynArray before = FileImage(p);
    for (auto [day, month] : std::vector<std::pair<uint32_t, uint32_t>>{{30, 2}, {31, 4}, {31, 11}, {32, 1}, {0, 5}, {1, 13}})
      p.SetAccessHoliday(day, month, true);
    EXPECT_TRUE(FileImage(p) == before);
    EXPECT_EQ(p.HolidayList()->Count(), 1);
  }
}

// In a leap year the current year is kept.
TEST(VentrimaHolidays, ALeapYearKeepsItsOwnTwentyNinth) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  panel->LocalNow = [] { return platform::EncodeDateTime(2028, 1, 5); };
  panel->SetAccessHoliday(29, 2, true);
  panel->SetAccessHoliday(1, 3, false);
  // The entry of a cleared day is still made active.
  EXPECT_EQ(Holidays(*panel->HolidayList()), "2028-02-29+ 2028-03-01+");
  EXPECT_FALSE(panel->IsAccessHoliday(1, 3));
}

// ---- Single writers and readers -----------------------------------------------------------------

TEST(VentrimaAccessControl, SingleWritersAndReadersKeepToTheirRanges) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = FilledVU(ReadFixture("vu_access.bin"));
  OLAPtr ola = FilledOLA(folder, ReadFixture("ola_access.bin"));
  ASSERT_TRUE(vu && ola);
  for (TVentrimaPanel_VU* p : {static_cast<TVentrimaPanel_VU*>(vu.get()), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    const bool isOla = p == ola.get();
    uint8_t* image = Image(*p);
    // Serials: padded, cut after eight digits in the image, kept whole in the door.
    struct SerialCase {
      const char* given;
      const char* kept;
      std::vector<uint8_t> bytes;
    };
    for (const SerialCase& c : {SerialCase{"12ABFF", "0012ABFF", {0x00, 0x12, 0xAB, 0xFF}},
                                SerialCase{"A", "0000000A", {0, 0, 0, 0x0A}},
                                SerialCase{"A1B2C3D4E5", "A1B2C3D4E5", {0xA1, 0xB2, 0xC3, 0xD4}}}) {
      p->SetDoorSerialNo(5, c.given);
      EXPECT_EQ(p->DoorList()->GetItem(4)->DoorSerialNo(), c.kept);
      EXPECT_EQ(std::vector<uint8_t>(image + 13244 + 16, image + 13244 + 20), c.bytes) << c.given;
    }
    // Modes: the VU panel keeps bits 5 to 7.
    image[13372 + 4] = 0xE2;
    p->SetDoorAccessModes(5, TAccessModes{TAccessMode::amOr});
    EXPECT_EQ(image[13372 + 4], isOla ? 0x01 : 0xE1);
    // A label longer than 16 characters writes its first 16.
    p->SetDoorLabel(5, "SIXTEEN AND MORE CHARACTERS");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 13404 + 64), 16), "SIXTEEN AND MORE");

    // Schedules: 0 is two empty intervals, 40 reads nothing.
    TPanelAccessSchedule s;
    s.ScheduleIntervalA().SetSchedule_StartTime(At(9, 0));
    s.ScheduleIntervalA().SetDaysSchedules({D::_dayMonday});
    p->FillAccessSchedule(40, &s);
    EXPECT_EQ(Interval(s.ScheduleIntervalA()).substr(0, 5), "09:00");
    p->FillAccessSchedule(0, &s);
    EXPECT_EQ(Interval(s.ScheduleIntervalA()), "00:00-00:00/00");
    EXPECT_EQ(Interval(s.ScheduleIntervalB()), "00:00-00:00/00");
    // Writing interval B's days leaves bytes 0 to 8.
    std::vector<uint8_t> record(image + 13916, image + 13926);
    p->SetAccessScheduleDaysB(1, {D::_dayTuesday, D::_dayHoliday});
    record[9] = 0x84;
    EXPECT_EQ(std::vector<uint8_t>(image + 13916, image + 13926), record);
    // Backups above 32 change nothing; 0 is stored.
    image[14236 + 4] = 7;
    p->SetAccessScheduleBackup(5, 33);
    EXPECT_EQ(image[14236 + 4], 7);
    p->SetAccessScheduleBackup(5, 0);
    EXPECT_EQ(image[14236 + 4], 0);
    const TDynArray before = FileImage(*p);
    p->SetAccessScheduleStartA(0, At(1, 0));
    p->SetAccessScheduleStartA(33, At(1, 0));
    p->SetDoorSerialNo(33, "1");
    p->SetDoorLabel(0, "X");
    EXPECT_TRUE(FileImage(*p) == before);

    // Levels 0 and 16 fill no doors; the OLA panel empties the group first.
    TPanelDoorGroup g;
    g.SetDoorList(Lines({"7"}));
    for (uint32_t level : {0u, 16u}) {
      p->FillAccessLevel(level, &g);
      EXPECT_EQ(Joined(g.DoorList()), isOla ? "" : "7") << level;
    }
  }
}

}  // namespace panel::access_control_test
