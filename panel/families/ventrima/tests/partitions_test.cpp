// The partitions and partition schedules of both classes against the golden partition images of
// tests/data/build_ventrima_fixtures.py: a fill gives the expected table, edited copies handed to
// the list setters give the edited image, the clamps hold in partition and image alike, and the
// compliance defaults of the OLA 3.00 panel give their image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/schedules.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::partitions_test {

using ventrima_test_support::ExpectRows;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::Row;
using ventrima_test_support::TempFolder;

// Partition n's record starts at block + stride * (n - 1), and the offsets used in the tests count
// from that start. VU partition 8 therefore starts at 15166 + 64 * 7 = 15614. An offset of 64 or
// more, such as the disarm delay at 75, exists only in the 107-byte OLA record.
constexpr uint32_t kVUBlock = 15166, kVUStride = 64;
constexpr uint32_t kOLABlock = 14955, kOLAStride = 107;

// Times are fractions of a day, so At(12, 0) is 43200 / 86400 = 0.5. The arguments are not
// range-checked.
platform::DateTime At(int Hour, int Minute, int Second = 0) { return (Hour * 3600 + Minute * 60 + Second) / 86400.0; }

// A time of day as "hh:mm" (seconds dropped).
std::string Clock(platform::DateTime Value) {
  // A day fraction times 1440 can land just below a whole minute, and the cast truncates. The
  // small addend keeps 07:05 at 425 instead of 424, yet is far too small to round 07:05:59 up to
  // 07:06.
  const int minutes = static_cast<int>(Value * 1440.0 + 1e-6);
  char text[8];
  // The modulo keeps the hours of a large value to two digits, so the text stays "hh:mm" and fits
  // the eight characters with its terminator.
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 100, minutes % 60);
  return text;
}

// An interval as "hh:mm-hh:mm/DD" (days byte in hexadecimal).
std::string Interval(const TIntervalSchedule& I) {
  char days[4];
  std::snprintf(days, sizeof days, "%02X", BitSetToByte(I.DaysSchedules()));
  return Clock(I.Schedule_StartTime()) + "-" + Clock(I.Schedule_EndTime()) + "/" + days;
}
// Both intervals go into one string, A before B, so a single comparison checks four times and two
// day bytes, and a failure prints them together.
std::string Intervals(const TPanelSchedule& S) {
  return Interval(S.ScheduleIntervalA()) + " " + Interval(S.ScheduleIntervalB());
}

// The flags of the option objects at their image bits, listed here rather than taken from the
// panel's codec.
int64_t Bits(std::initializer_list<bool> Flags) {
  // The first flag lands in bit 0 and each later one a bit higher: {true, false, true} gives 1 | 4
  // = 5. Each overload below must therefore name its getters in bit order, with no gap for a bit
  // that has no flag.
  int64_t b = 0, k = 0;
  for (bool f : Flags) b |= int64_t{f} << k++;
  return b;
}
// The golden 0x3C is bits 2 to 5: arming method, exit delay termination and the two report
// schedule flags.
int64_t Bits(const TKRNArmingDisarmingOptions& o) {
  return Bits({o.TimedAutoArming(), o.NoMovementAutoArming(), o.ArmingMethod(), o.ExitDelayTermination(),
               o.EnableArmReportSchedule(), o.EnableDisarmReportSchedule(), o.FutureUse(),
               o.FollowZoneSwitchesToEntryDelay2WhenDelayZoneIsbypassed()});
}
// The golden 0xC3 is bits 0, 1, 6 and 7: the key pairs of panics 1 and 2, report disarm and auto
// force arming.
int64_t Bits(const TKRNPanicOptions& o) {
  return Bits({o.Panic1_Keys_1And3(), o.Panic2_Keys_4And6(), o.Panic3_Keys_7And9(), o.Panic1_AlarmType(),
               o.Panic2_AlarmType(), o.Panic3_AlarmType(), o.ReportDisarm(), o.AutoForceArming()});
}
// The golden 0x5A is bits 1, 3, 4 and 6: squawk upon arm, during exit delay and during entry
// delay, and the bell ring-back after an alarm.
int64_t Bits(const TPartitionBellSquawkOptions& o) {
  return Bits({o.BellSquawkUponDisarm(), o.BellSquawkUponArm(), o.BellSquawkUponAutoArm(),
               o.BellSquawkDuringExitDelay(), o.BellSquawkDuringEntryDelay(), o.BellSquawkUponRemoteArmDisarm(),
               o.RingBackBellSquawkIfDisarmAfterAlarm(), o.RingBackKeypadBeepsIfDisarmAfterAlarm()});
}
// The golden 0x81 is the first and the last flag: one-touch regular arm, and no exit delay when
// armed by remote control.
int64_t Bits(const TKRNOneTouchOptions& o) {
  return Bits({o.OneTouchRegularArm(), o.OneTouchStayArm(), o.OneTouchInstantArm(), o.OneTouchForceArm(),
               o.OneTouchStayOrInstantDisarm(), o.OneTouchBypassProgram(), o.OneTouchEventDisplay(),
               o.NoExitDelayWhenArmWithRemoteControl()});
}
// A template, because the arm/disarm, alarm and tamper call options are read through the same
// eight getters. Its own name keeps it from competing with the Bits overloads. The low four bits
// are the numbers to call, the high four the backups: 0x84 is number 3 with backup on number 4.
template <class C>
int64_t CallBits(const C& o) {
  return Bits({o.CallTelephoneNumber1(), o.CallTelephoneNumber2(), o.CallTelephoneNumber3(), o.CallTelephoneNumber4(),
               o.BackupOnTelephoneNumber1(), o.BackupOnTelephoneNumber2(), o.BackupOnTelephoneNumber3(),
               o.BackupOnTelephoneNumber4()});
}
// With five flags the result cannot exceed 0x1F, so whatever bits 5 to 7 of the image byte hold
// never shows up here.
int64_t Bits(const TPartitionSpecialOptions& o) {
  return Bits({o.DuozoneDelay(), o.DuozoneDoubleKnock(), o.DuozoneZoneCrossing(), o.AutoForceOnStayArm(),
               o.PoliceCodeOnZoneCrossing()});
}
// These options are indexed and not named: element k becomes bit k, so 0xA5 means that elements 0,
// 2, 5 and 7 are on.
int64_t Bits(const TKRNPartitionOptions& o) {
  int64_t b = 0;
  for (size_t k = 0; k < o.size(); ++k) b |= int64_t{o[k]} << k;
  return b;
}

// The sixteen timers in image order.
std::vector<int64_t> Timers(const TKRNPartition& p) {
  // Position i is the byte at offset 38 + i of the partition's record: the exit delay is position
  // 4 and offset 42, the auto zone shutdown 10 and 48, the police code timer 14 and 52. The
  // unchanged-value test indexes this vector by offset - 38, so a change of order breaks it as
  // well as the golden rows.
  const TKRNAlarmOptions& a = p.AlarmOptions();
  return {p.ArmDisarmReportScheduleToleranceWindow(), a.InvalidCodesBeforeKeypadLockout(), a.KeypadLockoutDuration(),
          p.NoMovementTimer(), p.PartitionExitDelay(), a.RecentClosingDelay(), p.PartitionDuozoneDelay(),
          p.PartitionEntryDelay1(), p.PartitionEntryDelay2(), p.BellCutOffTimer(), p.AutoZoneShutdown(),
          p.MaxBypassableZone(), a.RecycleAlarmDelay(), a.AlarmRecycleCounter(), a.PoliceCodeTimer(),
          p.ClosingDelinquencyTimer()};
}

// Partitions are numbered from 1, list items from 0. The number must lie in the list and the item
// must be a TKRNPartition; the partitions of the OLA panel pass this cast too, which lets the
// shared checks serve both classes.
TKRNPartition& Partition(TVentrimaPanel_VU& p, int n) {
  return *dynamic_cast<TKRNPartition*>(p.GetPartitionList()->GetItem(n - 1));
}
// For the fields that only the OLA partitions have; the panel must be an OLA panel although it is
// passed as its VU base.
TOLAPartition& OlaPartition(TVentrimaPanel_VU& p, int n) {
  return *dynamic_cast<TOLAPartition*>(p.GetPartitionList()->GetItem(n - 1));
}
// The same lookup in a copied list, whose items are edited without touching the panel.
TKRNPartition& Partition(TPartitionList& l, int n) { return *dynamic_cast<TKRNPartition*>(l.GetItem(n - 1)); }

// Copies straight into the image memory, past every writer, so the partitions do not change until
// a Fill call reads the bytes. A size mismatch fails the test and returns before the copy, but the
// caller carries on.
void LoadImage(THalvion_Panel& Panel, const TDynArray& Image) {
  TDSMemoryStream& file = Panel.EEpromManager()->EEpromFile();
  ASSERT_EQ(static_cast<size_t>(file.Size()), Image.size());
  std::memcpy(file.Memory(), Image.data(), Image.size());
}

// A panel of either class filled from its golden partition image. Before the fill partition 8
// holds 12:00 as its auto-arm time, and interval B of partition 1's auto-disarm schedule 12:00
// to 13:00 in both copies (a new window starts at the time it was made), which the image's
// times that are none leave as they are.
void PresetTimes(TVentrimaPanel_VU& p) {
  Partition(p, 8).SetAutoArmingTime(At(12, 0));
  // The partition's own schedule and the item of the panel's list are separate copies, and the
  // golden table compares both, so both need the preset.
  for (TPanelSchedule* s : {&Partition(p, 1).DisarmingReportSchedules(), p.PartitionDisarmScheduleList()->GetItem(0)}) {
    s->ScheduleIntervalB().SetSchedule_StartTime(At(12, 0));
    s->ScheduleIntervalB().SetSchedule_EndTime(At(13, 0));
  }
}

// Owns a filled panel and knows where its partition records lie. The defaults describe the VU
// image and FilledOLA replaces them. The panel is null when it could not be made, so a test
// asserts it before calling image() or at().
struct Filled {
  TPanelPtr<TVentrimaPanel_VU> panel;
  bool ola = false;
  uint32_t base = kVUBlock, stride = kVUStride;
  uint8_t* image() { return ventrima_test_support::Image(*panel); }
  // A reference into the live image, with partitions from 1 and offsets from 0: VU partition 1 at
  // offset 48 is byte 15166 + 48 = 15214. Writing through it reaches neither the partition object
  // nor the whole-image record.
  uint8_t& at(int n, int offset) { return image()[base + stride * (n - 1) + offset]; }
};

Filled FilledVU() {
  Filled f;
  f.panel = ventrima_test_support::MakeVU();
  if (!f.panel) return f;
  // The presets come before the fill; set afterwards, they would overwrite what the image gave
  // instead of showing what the fill leaves alone.
  PresetTimes(*f.panel);
  LoadImage(*f.panel, ReadFixture("vu_partitions.bin"));
  f.panel->FillPartitionGroup();
  return f;
}

// Version and revision are given as two bytes, the revision in hexadecimal digits: 3 and 0x00 make
// 3.00, 2 and 0x90 make 2.90.
Filled FilledOLA(const TempFolder& Folder, uint8_t Version = 3, uint8_t Revision = 0x00,
                 const char* Fixture = "ola_partitions.bin") {
  Filled f;
  f.ola = true;
  f.base = kOLABlock;
  f.stride = kOLAStride;
  auto panel = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, Version, Revision));
  if (!panel) return f;
  PresetTimes(*panel);
  // The OLA panel gets its image as an attached default file, which FillThePanel reads; the VU
  // panel above has the bytes copied in and only its partition group filled.
  ventrima_test_support::AttachDefaultFile(*panel, Folder, ReadFixture(Fixture));
  panel->FillThePanel();
  // Ownership passes from the OLA-typed pointer to the base-typed one, so exactly one of them
  // deletes the panel.
  f.panel.reset(panel.release());
  return f;
}

// The checks for both classes, then those for the OLA fields alone. An assertion that fails here
// ends this helper only, not the calling test.
void ExpectGoldenTable(TVentrimaPanel_VU& p, bool Ola) {
  ASSERT_EQ(p.GetPartitionList()->Count(), 8);
  TKRNPartition& p1 = Partition(p, 1);
  TKRNPartition& p8 = Partition(p, 8);
  // Control bytes read as blanks; nothing is trimmed.
  EXPECT_EQ(p1.PartitionLabel(), u"OFFICE          ");
  EXPECT_EQ(p8.PartitionLabel(), u"WAREHOUSE 8     ");
  // Sixteen different values, so two timers that were swapped cannot pass unnoticed; the same
  // holds for the plain 1 to 16 of partition 8.
  EXPECT_EQ(Timers(p1), (std::vector<int64_t>{5, 3, 10, 120, 45, 7, 48, 30, 60, 8, 9, 12, 20, 2, 15, 200}));
  EXPECT_EQ(Timers(p8), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  ExpectRows({
      {"p1 partition options", Bits(p1.PartitionOptions()), 0xA5},
      {"p1 arm/disarm", Bits(p1.ArmingDisarmingOptions()), 0x3C},
      {"p1 panic", Bits(p1.PanicOptions()), 0xC3},
      {"p1 bell squawk", Bits(p1.PartitionBellSquawkOptions()), 0x5A},
      {"p1 one-touch", Bits(p1.OneTouchFunctions()), 0x81},
      {"p1 arm/disarm calls", CallBits(p1.PartitionArmDisarmEventCallOptions()), 0x11},
      {"p1 alarm calls", CallBits(p1.PartitionAlarmRestoreEventCallOptions()), 0x22},
      {"p1 tamper calls", CallBits(p1.PartitionTamperRestoreEventCallOptions()), 0x84},
      {"p8 partition options", Bits(p8.PartitionOptions()), 0x80},
      {"p8 bell squawk", Bits(p8.PartitionBellSquawkOptions()), 0xFF},
      {"p8 arm/disarm calls", CallBits(p8.PartitionArmDisarmEventCallOptions()), 0xF0},
  });
  EXPECT_EQ(Clock(p1.AutoArmingTime()), "23:45");
  // Hour 24 is no time of day: the partition keeps its own.
  EXPECT_EQ(Clock(p8.AutoArmingTime()), "12:00");
  // Both copies of each schedule; interval B of the auto-disarm schedule has no time of day.
  TPanelSchedule& arm1 = *p.PartitionArmScheduleList()->GetItem(0);
  TPanelSchedule& disarm1 = *p.PartitionDisarmScheduleList()->GetItem(0);
  // The casts give both elements one pointer type, which a braced list in a range-for needs to
  // have its type deduced.
  for (const TPanelSchedule* s : {static_cast<const TPanelSchedule*>(&p1.ArmingReportSchedules()), static_cast<const TPanelSchedule*>(&arm1)})
    EXPECT_EQ(Intervals(*s), "08:00-17:30/3E 20:15-23:59/C0");
  for (const TPanelSchedule* s :
       {static_cast<const TPanelSchedule*>(&p1.DisarmingReportSchedules()), static_cast<const TPanelSchedule*>(&disarm1)})
    EXPECT_EQ(Intervals(*s), "06:30-07:00/3E 12:00-13:00/01");
  // The 12:00 to 13:00 here comes from the image: the preset touched partition 8's auto-arm time
  // but none of its schedules.
  EXPECT_EQ(Intervals(p8.ArmingReportSchedules()), "00:00-00:00/00 12:00-13:00/01");
  EXPECT_EQ(Intervals(*p.PartitionDisarmScheduleList()->GetItem(7)), "07:15-07:45/80 00:00-00:00/00");
  // The VU panel has all eight partitions in use; in the OLA image partition 3 is the one that is
  // not.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Partition(p, n).Used(), !Ola || n != 3) << "partition " << n;
  if (!Ola) return;
  TOLAPartition& o1 = OlaPartition(p, 1);
  TOLAPartition& o8 = OlaPartition(p, 8);
  EXPECT_EQ(o1.LCDPartitionLabel(), "OFFICE          ");
  // A byte of 255 keeps only its five known flags, 0x1F, and a byte with just bit 5 set gives
  // none. The disarm delay is cut to 60; 61, the first value above it, pins the limit exactly.
  ExpectRows({
      {"p1 special options (255)", Bits(o1.SpecialOptions()), 0x1F},
      {"p8 special options (bit 5 alone)", Bits(o8.SpecialOptions()), 0x00},
      {"p1 disarm delay (75)", o1.DisarmDelay(), 60},
      {"p8 disarm delay (61)", o8.DisarmDelay(), 60},
      {"p1 postpone", o1.PostponeAutoArmDelay(), 11},
      {"p1 auto-arm exit delay", o1.SpecialArmExitDelay(), 33},
  });
  // The no-movement list belongs to the OLA class, hence the cast, which throws std::bad_cast for
  // a panel of another class.
  auto& ola = dynamic_cast<TVentrimaPanel_OLA&>(p);
  for (const TPanelSchedule* s :
       {static_cast<const TPanelSchedule*>(&o1.NoMovementSchedule()),
        static_cast<const TPanelSchedule*>(ola.PartitionNoMovementScheduleList()->GetItem(0))})
    EXPECT_EQ(Intervals(*s), "22:00-06:00/7E 00:00-00:00/00");
  EXPECT_EQ(Intervals(*ola.PartitionNoMovementScheduleList()->GetItem(7)), "09:30-10:00/02 00:00-00:00/00");
}

TEST(VentrimaPartitions, AFillOfTheGoldenImageGivesTheExpectedTable) {
  // Declared ahead of the panel, so the folder is destroyed after the panel whose default file was
  // attached with it.
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  {
    SCOPED_TRACE("VU");
    Filled vu = FilledVU();
    ASSERT_TRUE(vu.panel);
    ExpectGoldenTable(*vu.panel, false);
  }
  {
    SCOPED_TRACE("OLA 3.00");
    Filled ola = FilledOLA(folder);
    ASSERT_TRUE(ola.panel);
    ExpectGoldenTable(*ola.panel, true);
  }
}

// The edits of the fixture generator's EDITS (and on the OLA panel its own), made on copies.
void EditAndWriteBack(TVentrimaPanel_VU& p, bool Ola) {
  // Editing the panel's own partitions would leave the setter nothing to compare against; the copy
  // differs from the panel until SetPartitionList is called.
  TPartitionList copy;
  copy.CopyList(p.GetPartitionList());
  TKRNPartition& c1 = Partition(copy, 1);
  TKRNPartition& c8 = Partition(copy, 8);
  c1.SetPartitionLabel(u"SHOP");
  c1.SetPartitionExitDelay(90);
  // 20 lies above the limit of 15 that the clamp test below checks.
  c1.SetAutoZoneShutdown(20);
  c1.SetAutoArmingTime(At(7, 5, 59));
  c1.ArmingReportSchedules().ScheduleIntervalB().SetDaysSchedules(ByteToBitSet(0x01));
  c1.DisarmingReportSchedules().ScheduleIntervalA().SetSchedule_StartTime(At(5, 0));
  // Clears bit 0 of the panic byte: 0xC3 becomes 0xC2.
  c1.PanicOptions().SetPanic1_Keys_1And3(false);
  // The options are taken as a value, changed and set as a whole. Element 1 is bit 1, so 0xA5
  // becomes 0xA7.
  TKRNPartitionOptions options = c1.PartitionOptions();
  options[1] = true;
  c1.SetPartitionOptions(options);
  // Clears bit 7 of the tamper call byte: 0x84 becomes 0x04.
  c1.PartitionTamperRestoreEventCallOptions().SetBackupOnTelephoneNumber4(false);
  c8.SetMaxBypassableZone(40);
  if (Ola) {
    // The copied items must have kept their class, or this reference cast throws.
    auto& o8 = dynamic_cast<TOLAPartition&>(c8);
    o8.SetPostponeAutoArmDelay(99);
    o8.NoMovementSchedule().ScheduleIntervalA().SetDaysSchedules(ByteToBitSet(0x40));
    // Above the limit of 60; the calling test expects 60 in the partition after the write.
    o8.SetDisarmDelay(75);
    TPartitionSpecialOptions none;
    o8.SetSpecialOptions(&none);
  }
  p.SetPartitionList(&copy);

  // The schedule lists after the partition list, so that their copies hold its edits.
  TPartitionArmScheduleList arm;
  arm.CopyList(p.PartitionArmScheduleList());
  arm.GetItem(7)->ScheduleIntervalA().SetSchedule_StartTime(At(21, 0));
  // By now partition 1's interval B has the day byte 0x01. A list copied before SetPartitionList
  // would still hold 0xC0 and hand that back.
  p.SetPartitionArmScheduleList(&arm);
  TPartitionDisarmScheduleList disarm;
  disarm.CopyList(p.PartitionDisarmScheduleList());
  // Item 1 is partition 2. The VU test looks for this 0x40 in the partition's own schedule as well
  // as in the list item.
  disarm.GetItem(1)->ScheduleIntervalB().SetDaysSchedules(ByteToBitSet(0x40));
  p.SetPartitionDisarmScheduleList(&disarm);
  if (!Ola) return;
  auto& ola = dynamic_cast<TVentrimaPanel_OLA&>(p);
  TPartitionNoMovementScheduleList noMovement;
  noMovement.CopyList(ola.PartitionNoMovementScheduleList());
  noMovement.GetItem(0)->ScheduleIntervalB().SetSchedule_EndTime(At(23, 30));
  ola.SetPartitionNoMovementScheduleList(&noMovement);
}

TEST(VentrimaPartitions, EditedCopiesThroughTheListSettersGiveTheEditedImage) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  {
    SCOPED_TRACE("VU");
    Filled vu = FilledVU();
    ASSERT_TRUE(vu.panel);
    EditAndWriteBack(*vu.panel, false);
    EXPECT_TRUE(FileImage(*vu.panel) == ReadFixture("vu_partitions_edited.bin"));
    // The partition and the list item agree.
    TKRNPartition& p2 = Partition(*vu.panel, 2);
    EXPECT_EQ(Intervals(p2.DisarmingReportSchedules()), "00:00-00:00/00 00:00-00:00/40");
    EXPECT_EQ(Intervals(*vu.panel->PartitionDisarmScheduleList()->GetItem(1)), "00:00-00:00/00 00:00-00:00/40");
  }
  {
    SCOPED_TRACE("OLA 3.00");
    Filled ola = FilledOLA(folder);
    ASSERT_TRUE(ola.panel);
    EditAndWriteBack(*ola.panel, true);
    const TDynArray expected = ReadFixture("ola_partitions_edited.bin");
    const TDynArray image = FileImage(*ola.panel);
    // The loop indexes the fixture by positions of the image, so the sizes must agree first.
    // Reporting byte by byte gives the address of each difference, which one comparison of the
    // whole would not.
    ASSERT_EQ(image.size(), expected.size());
    for (size_t i = 0; i < image.size(); ++i) {
      if (image[i] != expected[i]) ADD_FAILURE() << "byte " << i << ": " << int(image[i]) << " != " << int(expected[i]);
    }
    // On the OLA panel each write is also mirrored into the whole-image record, which must end up
    // equal to the image.
    EXPECT_TRUE(FileRecord(*ola.panel) == image);
    EXPECT_EQ(OlaPartition(*ola.panel, 8).DisarmDelay(), 60);
  }
}

// The partition keeps what the image holds: at most 15 and 60. The written byte used to be the
// value given, so a read gave back what the partition never showed.
TEST(VentrimaPartitions, ClampedTimersKeepTheSameValueInPartitionAndImage) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (bool ola : {false, true}) {
    SCOPED_TRACE(ola ? "OLA" : "VU");
    Filled f = ola ? FilledOLA(folder) : FilledVU();
    ASSERT_TRUE(f.panel);
    f.panel->SetPartitionAutoZoneShutdown(1, 20);
    EXPECT_EQ(Partition(*f.panel, 1).AutoZoneShutdown(), 15);
    EXPECT_EQ(f.at(1, 48), 15);
    // Reads the byte back into the partition, so the value must survive a full round trip and not
    // only the setter.
    f.panel->FillPartitionTimings();
    EXPECT_EQ(Partition(*f.panel, 1).AutoZoneShutdown(), 15);
    if (!ola) continue;
    auto& p = dynamic_cast<TVentrimaPanel_OLA&>(*f.panel);
    p.SetPartitionDisarmDelay(1, 75);
    EXPECT_EQ(OlaPartition(p, 1).DisarmDelay(), 60);
    // The 75 here is the byte's offset in the record; the 75 handed to the writer above was the
    // value.
    EXPECT_EQ(f.at(1, 75), 60);
    EXPECT_TRUE(FileRecord(p) == FileImage(p));
  }
}

// Given the partition's own value, the VU writers leave the image alone; the OLA writers write
// (and mirror) it again.
TEST(VentrimaPartitions, AnUnchangedValueIsWrittenOnlyByTheOLAPanel) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // One writer call that hands partition 1 the value it already holds from the golden image, and
  // the offset of the byte that call would write.
  struct Case {
    const char* what;
    int offset;
    std::function<void(TVentrimaPanel_VU&)> write;
  };
  const Case cases[] = {
      {"exit delay", 42, [](TVentrimaPanel_VU& p) { p.SetPartitionExitDelay(1, 45); }},
      {"police code", 52, [](TVentrimaPanel_VU& p) { p.SetPartitionPoliceCodeTimer(1, 15); }},
      {"auto-arm time", 16, [](TVentrimaPanel_VU& p) { p.SetPartitionAutoArmTime(1, At(23, 45)); }},
  };
  for (bool ola : {false, true}) {
    Filled f = ola ? FilledOLA(folder) : FilledVU();
    ASSERT_TRUE(f.panel);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ola ? "OLA " : "VU ") + c.what);
      // The marker goes straight into the image, so the partition still holds its golden value and
      // the writer sees no change. Whether the marker survives shows whether the byte was written.
      f.at(1, c.offset) = 0xEE;
      c.write(*f.panel);
      // Offset 16 is the hour of 23:45. The other two are timers: offset 42 is position 4, the
      // exit delay of 45, and offset 52 is position 14, the police code timer of 15.
      EXPECT_EQ(f.at(1, c.offset), ola ? (c.offset == 16 ? 23 : Timers(Partition(*f.panel, 1))[c.offset - 38]) : 0xEE);
    }
    if (ola) {
      // The markers were never mirrored, so the record equals the image only once all three
      // writers have replaced them.
      EXPECT_TRUE(FileRecord(*f.panel) == FileImage(*f.panel));
    }
  }
}

// A zero byte: the VU readers leave the flags an earlier read switched on; the OLA readers clear
// them. The special options are bits 0 to 4 alone, read and written.
TEST(VentrimaPartitions, OptionReadersOfAZeroByte) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (bool ola : {false, true}) {
    SCOPED_TRACE(ola ? "OLA" : "VU");
    Filled f = ola ? FilledOLA(folder) : FilledVU();
    ASSERT_TRUE(f.panel);
    // Clears the option bytes in the image alone; the partition keeps the flags of the first fill,
    // which is what the four readers then meet.
    for (int offset = 55; offset <= 63; ++offset) f.at(1, offset) = 0;
    f.panel->FillPartitionOptions();
    f.panel->FillPartitionPanicOptions();
    f.panel->FillPartitionBellSquawkOptions();
    f.panel->FillPartitionTamperRestoreEventCallOptions();
    TKRNPartition& p1 = Partition(*f.panel, 1);
    ExpectRows({
        {"partition options", Bits(p1.PartitionOptions()), ola ? 0 : 0xA5},
        {"panic", Bits(p1.PanicOptions()), ola ? 0 : 0xC3},
        {"bell squawk", Bits(p1.PartitionBellSquawkOptions()), ola ? 0 : 0x5A},
        {"tamper calls", CallBits(p1.PartitionTamperRestoreEventCallOptions()), ola ? 0 : 0x84},
    });
    if (!ola) continue;
    auto& p = dynamic_cast<TVentrimaPanel_OLA&>(*f.panel);
    f.at(1, 60) = 0xFF;
    p.FillPartitionSpecialOptions();
    EXPECT_EQ(Bits(OlaPartition(p, 1).SpecialOptions()), 0x1F);
    // The byte still holds 0xFF, so 0x1F afterwards shows that the writer replaces the whole byte
    // and does not keep the upper three bits.
    p.SetPartitionSpecialOptions(1, &OlaPartition(p, 1).SpecialOptions());
    EXPECT_EQ(f.at(1, 60), 0x1F);
  }
}

// The OLA45 panel has four partitions: its readers fill those, its writers ignore 5 to 8.
TEST(VentrimaPartitions, TheFourPartitionPanelReadsAndWritesPartitionsOneToFour) {
  // Made by class name with no version, which gives the OLA45 type with four partitions, unlike
  // the eight-partition panels that CreatePanel makes above.
  auto panel = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanelOfClass("TVentrimaPanel_OLA"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ASSERT_EQ(p.SupportOlaPanelType(), TOlaPanelType::eptOLA45);
  ASSERT_EQ(p.GetPartitionList()->Count(), 4);
  ASSERT_EQ(p.PartitionNoMovementScheduleCount(), 4u);
  LoadImage(p, ReadFixture("ola_partitions.bin"));
  p.FillSystemOptions(nullptr);
  p.FillPartitionGroup();
  EXPECT_EQ(Partition(p, 1).PartitionLabel(), u"OFFICE          ");
  EXPECT_EQ(OlaPartition(p, 1).DisarmDelay(), 60);
  EXPECT_EQ(Intervals(OlaPartition(p, 1).NoMovementSchedule()), "22:00-06:00/7E 00:00-00:00/00");
  EXPECT_FALSE(Partition(p, 3).Used());
  // Taken after the fills, so any difference at the end comes from the writers below.
  const TDynArray before = FileImage(p);
  p.SetPartitionExitDelay(5, 9);
  p.SetPartitionDisarmDelay(8, 9);
  // Number 9 lies beyond even the eight-partition panels.
  p.SetPartitionPostponeAutoArm(9, 5);
  p.SetPartitionLabel(5, "FIVE");
  p.SetPartitionAutoArmTime(6, At(1, 0));
  p.SetPartitionNoMovementDaysA(5, ByteToBitSet(0x7F));
  p.SetPartitionAutoDisarmStartA(8, At(1, 0));
  // An empty list has no item to walk, so handing it over must not clear the partitions.
  TPartitionList empty;
  p.SetPartitionList(&empty);
  EXPECT_TRUE(FileImage(p) == before);
}

// A list item that is not a partition of the panel's own class is passed over; it used to be
// read as one.
TEST(VentrimaPartitions, TheListSetterPassesOverItemsOfAnotherPartitionClass) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (bool ola : {false, true}) {
    SCOPED_TRACE(ola ? "OLA" : "VU");
    Filled f = ola ? FilledOLA(folder) : FilledVU();
    ASSERT_TRUE(f.panel);
    TPartitionList other;
    // The OLA panel is offered a TKRNPartition, which the VU panel would accept; the VU panel is
    // offered a plain TPanelPartition. One item is enough, since it would stand for partition 1,
    // whose label is checked.
    other.CreateItems(ola ? &TKRNPartition::StaticClassInfo() : &TPanelPartition::StaticClassInfo(), 1);
    other.GetItem(0)->SetPartitionLabel(u"OTHER");
    const TDynArray before = FileImage(*f.panel);
    f.panel->SetPartitionList(&other);
    EXPECT_TRUE(FileImage(*f.panel) == before);
    EXPECT_EQ(Partition(*f.panel, 1).PartitionLabel(), u"OFFICE          ");
  }
}

// The compliance defaults on the 3.00 panel; the 2.90 panel has none and writes nothing.
TEST(VentrimaPartitions, TheComplianceDefaultsGiveTheirImage) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  Filled v300 = FilledOLA(folder);
  ASSERT_TRUE(v300.panel);
  auto& p = dynamic_cast<TVentrimaPanel_OLA&>(*v300.panel);
  ASSERT_TRUE(p.SupportFB35());
  p.SetFB35Defaults();
  const TDynArray expected = ReadFixture("ola_partitions_fb35.bin");
  const TDynArray image = FileImage(p);
  ASSERT_EQ(image.size(), expected.size());
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] != expected[i]) ADD_FAILURE() << "byte " << i << ": " << int(image[i]) << " != " << int(expected[i]);
  }
  EXPECT_TRUE(FileRecord(p) == image);
  // In the special options 0x1F becomes 0x1D: the double-knock flag, bit 1, is switched off and
  // the other four stay on. The auto zone shutdown goes from 9 to 2.
  ExpectRows({
      {"p2 options", Bits(Partition(p, 2).PartitionOptions()), 0x02},
      {"p1 auto zone shutdown", Partition(p, 1).AutoZoneShutdown(), 2},
      {"p1 special options", Bits(OlaPartition(p, 1).SpecialOptions()), 0x1D},
  });

  // A folder of its own, as the 3.00 panel and its default file are still in use.
  TempFolder other;
  ASSERT_FALSE(other.Path().empty());
  Filled v290 = FilledOLA(other, 2, 0x90);
  ASSERT_TRUE(v290.panel);
  auto& q = dynamic_cast<TVentrimaPanel_OLA&>(*v290.panel);
  ASSERT_FALSE(q.SupportFB35());
  q.SetFB35Defaults();
  EXPECT_TRUE(FileImage(q) == ReadFixture("ola_partitions.bin"));
}

}  // namespace panel::partitions_test
