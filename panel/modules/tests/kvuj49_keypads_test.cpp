// The KVU-J49 line and the J49C: images programmed through the setters against goldens
// built from the field layouts, the counts by panel, the setters' bounds, the conversions of
// the readers (language number, BCD times, event dates, language names), the default texts
// and colours, the firmwares' own members and the guards.
#include "panel/modules/keypads/kvuj49_keypads.h"
#include "panel/modules/tests/keypad_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace panel::kvuj49_keypads_test {

using namespace keypad_test_support;

// ---- Images against the goldens ------------------------------------------------------------------

// Partition Partition on, zone chime 9 on and zone LastZone's set to LastOn, the options of
// bytes 201 and 202, the volume, the timer (3 is stored as 5), language 2, both schedules.
template <class K>
void EditFirstLayout(K& k, int Partition = 8, int LastZone = 96, bool LastOn = false) {
  // The arguments must fit the panel's counts: a zone number past the count is ignored by the
  // setter, so the golden would lack its bit. A panel with 4 partitions and 48 zones passes 4 and
  // 48 instead of relying on the defaults.
  k.SetPartition_Enabled(Partition, true);
  k.SetZoneChime(9, true);
  // With the default false this switches zone 96 off while zone 9 goes on, so one pass covers both
  // setting and clearing a chime.
  k.SetZoneChime(LastZone, LastOn);
  k.SetDisplayExitDelay(true);
  k.SetKeypadTamper(true);
  k.SetZoneTroubleWarning(true);
  k.SetVolume(9);
  // 3 lies below the smallest timer value, so the setter raises it and the reader later gives 5.
  k.SetConfidentialModeTimer(3);
  k.SetTimeFormat(TTimeFormat::tf_AMPM);
  k.SetDateDisplayOption(TDateDisplayOption::tdo_ddmmyy);
  k.SetLanguageNo(2);
  // One schedule object serves both chimes and is overwritten in between. Chime 1 still has to
  // read 7:30 to 22:05 afterwards, which holds only because the setter copies the values and does
  // not keep the pointer.
  TIntervalSchedule chime;
  SetTimes(chime, At(7, 30), At(22, 5));
  // 0x3E has bits 1 to 5 set and 0x41 below has bits 0 and 6. The two masks share no bit, so
  // swapped schedules or days cannot go unnoticed.
  chime.SetDaysSchedules(ByteToBitSet(0x3E));
  k.SetEnableChime1(&chime);
  SetTimes(chime, At(6, 15), At(18, 45));
  chime.SetDaysSchedules(ByteToBitSet(0x41));
  k.SetEnableChime2(&chime);
}

// Counterpart of EditFirstLayout with its default partition and zone. It expects the stored
// values, not the given ones, where a setter limits its argument.
template <class K>
void CheckFirstLayout(const K& k, int LastZone) {
  // The partition is fixed at 8, so the model on a four-partition panel does its own checks and
  // does not call this function.
  EXPECT_TRUE(k.GetPartition_Enabled(8));
  EXPECT_TRUE(k.GetZoneChime(9));
  if (LastZone >= 96) {
    EXPECT_FALSE(k.GetZoneChime(96));
  }
  EXPECT_TRUE(k.DisplayExitDelay());
  EXPECT_TRUE(k.KeypadTamper());
  EXPECT_TRUE(k.ZoneTroubleWarning());
  EXPECT_EQ(k.Volume(), 9);
  EXPECT_EQ(k.ConfidentialModeTimer(), 5);
  EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
  EXPECT_EQ(k.DateDisplayOption(), TDateDisplayOption::tdo_ddmmyy);
  ExpectTimes(k.EnableChime1(), 7, 30, 22, 5);
  EXPECT_EQ(BitSetToByte(k.EnableChime1().DaysSchedules()), 0x3E);
  ExpectTimes(k.EnableChime2(), 6, 15, 18, 45);
  EXPECT_EQ(BitSetToByte(k.EnableChime2().DaysSchedules()), 0x41);
}

// The V2_20 settings the J49C shares: alarm clock 1 in BCD, event 3's date, the readers'
// serials and inputs, the dimming.
void EditV2_20(TKVUJ49_V2_20& k) {
  // In BCD the digits fill the half bytes, so 23:59 is stored as 0x23 0x59 and not as 23 and 59.
  k.SetAlarmClock1Time(At(23, 59));
  // List items count from 0, so item 2 is event 3.
  k.SpecialEventList().GetItem(2)->SetEventDate(platform::EncodeDateTime(2024, 12, 25));
  k.SetInTemperatureReaderSN("00A1B2C3");
  // A serial shorter than eight characters is filled up with zeros at its end: "12" reads back as
  // "12000000".
  k.SetOutTemperatureReaderSN("12");
  // Both this value and the input below lie above their upper bounds on purpose: 20 is stored as
  // 15, and input 13 as 12.
  k.SetDimIntensity(20);
  k.SetInsideTempReaderInput(13);
}

// Expects the limited and padded values that EditV2_20 leads to. The J49C models use it too, since
// their class derives from the V2_20.
void CheckV2_20(const TKVUJ49_V2_20& k) {
  EXPECT_EQ(GetHourOfTime(k.AlarmClock1Time()), 23);
  EXPECT_EQ(GetMinuteOfTime(k.AlarmClock1Time()), 59);
  EXPECT_EQ(k.SpecialEventList().GetItem(2)->EventDate(), platform::EncodeDateTime(2024, 12, 25));
  EXPECT_EQ(k.InTemperatureReaderSN(), "00A1B2C3");
  EXPECT_EQ(k.OutTemperatureReaderSN(), "12000000");
  EXPECT_EQ(k.DimIntensity(), 15);
  EXPECT_EQ(k.InsideTempReaderInput(), 12);
}

void EditJ49C(TJ49C& k) {
  k.SetFontColor(5);
  // 200 is over the highest colour number and is stored as 23. The picture delay of 0 below is
  // under its minimum and is stored as 10.
  k.SetBackgroundColor(200);
  k.SetScreensaverDelay(30);
  k.SetPictureViewDelay(0);
  TTimeSchedule dim;
  // The dimming runs over midnight, from 22:00 to 6:30, so the end lies before the start and both
  // times must still be kept as given.
  SetTimes(dim, At(22, 0), At(6, 30));
  k.SetDimSchedule(&dim);
  k.SetUseScheduleAutoDim(false);
  k.SetUseUserLogo(true);
}

void CheckJ49C(const TJ49C& k) {
  EXPECT_EQ(k.FontColor(), 5);
  EXPECT_EQ(k.BackgroundColor(), 23);
  EXPECT_EQ(k.ScreensaverDelay(), 30);
  EXPECT_EQ(k.PictureViewDelay(), 10);
  ExpectTimes(k.DimSchedule(), 22, 0, 6, 30);
  EXPECT_FALSE(k.UseScheduleAutoDim());
  EXPECT_TRUE(k.UseUserLogo());
}

// The J49C's labels are 32 characters wide and come back filled with blanks. Text may have at most
// 32 characters, because the subtraction is unsigned and would wrap round. A text of 27 characters
// gets 5 blanks, and one of exactly 32 gets none.
std::string Padded32(const std::string& Text) { return Text + std::string(32 - Text.size(), ' '); }

// A row gives the class, the family, version and revision, then the function that edits the module
// and the one that checks it. The J49C rows add a panel number and a name of their own, because
// the same class appears twice with different partition and zone counts.
const TGoldenModel kGoldenModels[] = {
    {"TKVUJ49", 16, 1, 0,
     [](TPanelModule& m) {
       // A dynamic_cast to a reference throws std::bad_cast when the module is of another class,
       // so the cast also proves that family, version and revision led to the right type.
       auto& k = dynamic_cast<TKVUJ49&>(m);
       EXPECT_TRUE(k.FutureUse1() == false);
       EditFirstLayout(k);
       k.Messages()->ZoneMessages().GetItem(0)->SetText("FRONT DOOR");
       // Item 998 is user 999 and item 193 below is extra label 194. High positions show that the
       // labels before them take up the right room.
       k.Messages()->UserMessages().GetItem(998)->SetText("LAST USER");
       k.Messages()->ExtraMessages().GetItem(193)->SetText("EXTRA 194");
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKVUJ49&>(m);
       CheckFirstLayout(k, 96);
       EXPECT_EQ(k.LanguageNo(), 2);
       EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(0)->Text(), Padded("FRONT DOOR"));
       EXPECT_EQ(k.Messages()->UserMessages().GetItem(998)->Text(), Padded("LAST USER"));
       EXPECT_EQ(k.Messages()->ExtraMessages().GetItem(193)->Text(), Padded("EXTRA 194"));
     }},
    {"TKVUJ49_V1_40", 16, 1, 40,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKVUJ49_V1_40&>(m);
       EditFirstLayout(k);
       k.Messages()->ZoneMessages().GetItem(0)->SetText("FRONT DOOR");
       k.Messages()->UserMessages().GetItem(998)->SetText("LAST USER");
       k.Messages()->ExtraMessages().GetItem(193)->SetText("EXTRA 194");
       k.SetNeedCodeToViewPlans(true);
       k.SetInputType(TInputType::it_Zone);
       k.SetAlarm1ClockEnable(true);
       k.SetAlarmClock1Time(At(7, 30));
       // Monday is bit 1 and Friday bit 5, so the set has to come back as 0x02 + 0x20 = 0x22.
       TSetWeekDays days;
       days.Include(TWeekDays::_wdayMonday);
       days.Include(TWeekDays::_wdayFriday);
       k.SetAlarmClock2Days(days);
       TSpecialEventObject& event = *k.SpecialEventList().GetItem(2);
       event.SetEventEnabled(true);
       event.SetEventSong(7);
       // The same date is used on the V2_20, whose events lie at other offsets, so the two layouts
       // can be compared.
       event.SetEventDate(platform::EncodeDateTime(2024, 12, 25));
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKVUJ49_V1_40&>(m);
       CheckFirstLayout(k, 96);
       EXPECT_TRUE(k.NeedCodeToViewPlans());
       EXPECT_EQ(k.InputType(), TInputType::it_Zone);
       EXPECT_TRUE(k.Alarm1ClockEnable());
       EXPECT_EQ(GetMinuteOfTime(k.AlarmClock1Time()), 30);
       EXPECT_EQ(WeekDaysToByte(k.AlarmClock2Days()), 0x22);
       const TSpecialEventObject& event = *k.SpecialEventList().GetItem(2);
       EXPECT_TRUE(event.EventEnabled());
       EXPECT_EQ(event.EventSong(), 7);
       EXPECT_EQ(event.EventDate(), platform::EncodeDateTime(2024, 12, 25));
     }},
    {"TKVUJ49_V2_20", 16, 2, 20,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKVUJ49_V2_20&>(m);
       EditFirstLayout(k);
       // EditFirstLayout has run with its defaults, so zone 96 is off while zone 192, the last one
       // of this firmware, is on.
       k.SetZoneChime(192, true);
       EditV2_20(k);
       // Item 96 is the first zone past the 96 of the earlier firmwares, so its label exists only
       // with the larger zone count.
       k.Messages()->ZoneMessages().GetItem(96)->SetText("ZONE 97");
       k.Messages()->UserMessages().GetItem(998)->SetText("LAST USER");
       k.Messages()->AreaMessages().GetItem(7)->SetText("AREA 8");
       k.Messages()->KeySwitchMessages().GetItem(31)->SetText("KEYSWITCH 32");
       k.Messages()->ExtraMessages().GetItem(3)->SetText("TONE LABEL");
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKVUJ49_V2_20&>(m);
       CheckFirstLayout(k, 192);
       EXPECT_TRUE(k.GetZoneChime(192));
       CheckV2_20(k);
       EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(96)->Text(), Padded("ZONE 97"));
       EXPECT_EQ(k.Messages()->UserMessages().GetItem(998)->Text(), Padded("LAST USER"));
       EXPECT_EQ(k.Messages()->AreaMessages().GetItem(7)->Text(), Padded("AREA 8"));
       EXPECT_EQ(k.Messages()->KeySwitchMessages().GetItem(31)->Text(), Padded("KEYSWITCH 32"));
       EXPECT_EQ(k.Messages()->ExtraMessages().GetItem(3)->Text(), Padded("TONE LABEL"));
     }},
    // The keyswitch label is not stored: the key labels under its row keep the default's.
    {"TJ49C", 20, 1, 0,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ49C&>(m);
       EditFirstLayout(k);
       // Panel 173 gives the J49C 32 partitions and 384 zones. Setting partition 32 and zones 192
       // and 384 reaches both ends of the added ranges.
       k.SetPartition_Enabled(32, true);
       k.SetZoneChime(192, true);
       k.SetZoneChime(384, true);
       EditV2_20(k);
       EditJ49C(k);
       k.Messages()->ZoneMessages().GetItem(1)->SetText("ZONE TWO OF THE J49C KEYPAD");
       k.Messages()->UserMessages().GetItem(998)->SetText("LAST USER");
       // This text is exactly 32 characters long, so it fills its row with no blank left. A row
       // taken one byte short would lose the last letter.
       k.Messages()->AreaMessages().GetItem(7)->SetText("AREA EIGHT OF THE SOLVANTA PANEL");
       k.Messages()->KeySwitchMessages().GetItem(0)->SetText("KEYSWITCH 1");
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ49C&>(m);
       CheckFirstLayout(k, 384);
       EXPECT_TRUE(k.GetPartition_Enabled(32));
       EXPECT_TRUE(k.GetZoneChime(192));
       EXPECT_TRUE(k.GetZoneChime(384));
       CheckV2_20(k);
       CheckJ49C(k);
       EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(1)->Text(), Padded32("ZONE TWO OF THE J49C KEYPAD"));
       EXPECT_EQ(k.Messages()->AreaMessages().GetItem(7)->Text(), Padded32("AREA EIGHT OF THE SOLVANTA PANEL"));
       // The label was set before the image was written, yet it reads back empty, as it has no
       // place in the image.
       EXPECT_EQ(k.Messages()->KeySwitchMessages().GetItem(0)->Text(), "");
     },
     173, "TJ49C_173"},
    {"TJ49C", 20, 1, 0,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ49C&>(m);
       // Panel 41250 has only 4 partitions and 48 zones. The default arguments, partition 8 and
       // zone 96, would lie past both counts, so the last valid numbers are given and the last
       // zone is switched on.
       EditFirstLayout(k, 4, 48, true);
       EditV2_20(k);
       EditJ49C(k);
       k.Messages()->ZoneMessages().GetItem(47)->SetText("LAST ZONE");
       k.Messages()->UserMessages().GetItem(0)->SetText("MASTER");
       k.Messages()->AreaMessages().GetItem(3)->SetText("AREA 4");
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ49C&>(m);
       EXPECT_EQ(k.NbrPartitions(), 4);
       EXPECT_EQ(k.NbrZones(), 48);
       EXPECT_TRUE(k.GetPartition_Enabled(4));
       EXPECT_TRUE(k.GetZoneChime(48));
       CheckV2_20(k);
       CheckJ49C(k);
       EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(47)->Text(), Padded32("LAST ZONE"));
       EXPECT_EQ(k.Messages()->AreaMessages().GetItem(3)->Text(), Padded32("AREA 4"));
     },
     41250, "TJ49C_41250"},
};

// Every model above goes through the same round trip, so a new firmware needs only a new row and
// its golden.
TEST(KVUJ49Images, DefaultImageEditedThroughTheSettersIsTheGolden) {
  for (const TGoldenModel& model : kGoldenModels) ExpectGoldenRoundTrip(model);
}

// ---- Counts, sizes and making --------------------------------------------------------------------

TEST(KVUJ49Keypads, CountsFollowTheFirmwareAndThePanel) {
  struct Row {
    uint8_t Family, Version, Revision;
    uint32_t Panel;
    int32_t Partitions, Zones, ImageSize;
  };
  // In family 16 the firmware sets the counts, with 192 zones from V2_20 on. In family 20 the
  // panel sets them: 173 gives 32 and 384, 41216 gives 8 and 96, 41250 gives 4 and 48, and the
  // other panels listed give 8 and 192. The image size depends on the family and not on the panel.
  const Row rows[] = {
      {16, 1, 0, 173, 8, 96, 32768},    {16, 1, 40, 173, 8, 96, 32768},   {16, 2, 20, 173, 8, 192, 32768},
      {20, 1, 0, 173, 32, 384, 91072},  {20, 1, 0, 41216, 8, 96, 91072},  {20, 1, 0, 41250, 4, 48, 91072},
      {20, 1, 0, 41251, 8, 192, 91072}, {20, 1, 0, 41325, 8, 192, 91072}, {20, 1, 0, 2, 8, 192, 91072},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " on " + std::to_string(row.Panel));
    TModulePtr module = MakeKeypad(row.Family, row.Version, row.Revision, row.Panel);
    ASSERT_NE(module, nullptr);
    // The later firmwares derive from TKVUJ49, so one reference type serves all rows.
    auto& k = As<TKVUJ49>(module);
    EXPECT_EQ(k.NbrPartitions(), row.Partitions);
    EXPECT_EQ(k.NbrZones(), row.Zones);
    EXPECT_EQ(k.EepromManager().EEpromSize(), row.ImageSize);
    // The arrays have the counts: the last one takes a value, the one after does not.
    k.SetZoneChime(row.Zones, true);
    // A number one past the count is ignored by the setter and read as false, with no exception.
    // On panel 41250, for instance, zone 48 is kept and zone 49 is not.
    k.SetZoneChime(row.Zones + 1, true);
    EXPECT_TRUE(k.GetZoneChime(row.Zones));
    EXPECT_FALSE(k.GetZoneChime(row.Zones + 1));
  }
  // A V3_00 made without a panel keeps 8 and 192; it starts with the area status screen on
  // and the grid switching off.
  auto v3 = CreateModelItem<TKVUJ49_V3_00>();
  EXPECT_EQ(v3->NbrPartitions(), 8);
  EXPECT_EQ(v3->NbrZones(), 192);
  EXPECT_TRUE(v3->AreaStatusScreen());
  EXPECT_FALSE(v3->AutoSwitchGrid());
  // The J49C is made with the panel's counts, also straight from the keypad factory.
  TModulePtr j49c = TKeypadModule::CreateKeypad(20, 0, 0, 173);
  ASSERT_NE(j49c, nullptr);
  EXPECT_EQ(As<TJ49C>(j49c).NbrPartitions(), 32);
  EXPECT_EQ(j49c->AddressList().Count(), 2);
  EXPECT_EQ(j49c->AddressList().GetItem(0)->EndAddress, 175);
}

TEST(KVUJ49Keypads, ModuleLabelsPastTheImageAreNeitherReadNorWritten) {
  TModulePtr module = MakeKeypad(20, 1, 0, 173);
  auto& k = As<TJ49C>(module);
  // The image is filled with the letter Q, so a label read from it would show up as a row of Qs
  // and could not be mistaken for an empty one.
  LoadImage(k, std::string(91072, 'Q'));
  k.FillModule();
  k.Messages()->ModuleMessages().GetItem(0)->SetText("MODULE 1");
  // Item 1023 is the furthest label. If it were written, the image would have to grow, which the
  // size check after the update would notice.
  k.Messages()->ModuleLocationMessages().GetItem(1023)->SetText("LOCATION 1024");
  k.UpdateModule();
  EXPECT_EQ(ImageOf(k).size(), 91072u);
  EXPECT_EQ(k.Messages()->ModuleLocationMessages().GetItem(0)->Text(), "");
  // The second fill must leave the text set by hand in place. If module labels were read, the text
  // would be replaced by bytes from the image.
  k.FillModule();
  EXPECT_EQ(k.Messages()->ModuleMessages().GetItem(0)->Text(), "MODULE 1");
}

// ---- Setters -------------------------------------------------------------------------------------

TEST(KVUJ49Keypads, SettersKeepTheirBounds) {
  TModulePtr module = MakeKeypad(20, 1, 0, 173);
  auto& k = As<TJ49C>(module);
  struct Row {
    const char* Name;
    std::function<void(int)> Set;
    std::function<int()> Get;
    int Given, Stored;
  };
  // The values lie at or just beyond the bounds: the timer is at least 5, the dimming at most 15,
  // the reader inputs 1 to 12, the colours at most 23 and the picture delay at least 10. Values
  // inside the range, such as timer 6 or dimming 14, stay as given. Negative inputs are raised
  // like 0, so -5 becomes 1.
  const Row rows[] = {
      {"timer", [&](int v) { k.SetConfidentialModeTimer(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.ConfidentialModeTimer()); }, 0, 5},
      {"timer", [&](int v) { k.SetConfidentialModeTimer(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.ConfidentialModeTimer()); }, 4, 5},
      {"timer", [&](int v) { k.SetConfidentialModeTimer(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.ConfidentialModeTimer()); }, 6, 6},
      {"dimming", [&](int v) { k.SetDimIntensity(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.DimIntensity()); }, 20, 15},
      {"dimming", [&](int v) { k.SetDimIntensity(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.DimIntensity()); }, 14, 14},
      {"input", [&](int v) { k.SetInsideTempReaderInput(v); }, [&] { return k.InsideTempReaderInput(); }, 0, 1},
      {"input", [&](int v) { k.SetInsideTempReaderInput(v); }, [&] { return k.InsideTempReaderInput(); }, 13, 12},
      {"input", [&](int v) { k.SetOutsideTempReaderInput(v); }, [&] { return k.OutsideTempReaderInput(); }, -5, 1},
      {"background", [&](int v) { k.SetBackgroundColor(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.BackgroundColor()); }, 200, 23},
      {"highlight", [&](int v) { k.SetHighlightColor(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.HighlightColor()); }, 22, 22},
      {"picture", [&](int v) { k.SetPictureViewDelay(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.PictureViewDelay()); }, 0, 10},
      {"picture", [&](int v) { k.SetPictureViewDelay(static_cast<uint8_t>(v)); },
       [&] { return static_cast<int>(k.PictureViewDelay()); }, 11, 11},
  };
  // The rows work on one module in turn, so a row starts from what the previous one stored.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(row.Given));
    row.Set(row.Given);
    EXPECT_EQ(row.Get(), row.Stored);
    // The same value again marks nothing.
    k.SetChanged(false);
    row.Set(row.Stored);
    EXPECT_FALSE(k.Changed());
  }
}

// The two chime setters differ: the first only changes the schedule object and leaves the image
// bytes alone, while the second also writes its row into the image. Code that relies on an update
// after either setter has to know this.
TEST(KVUJ49Keypads, ScheduleTwoGoesIntoTheImageAtOnce) {
  TModulePtr module = MakeKeypad(16, 1, 0);
  auto& k = As<TKVUJ49>(module);
  LoadImage(k, std::string(32768, '\0'));
  TIntervalSchedule chime;
  SetTimes(chime, At(7, 30), At(22, 5));
  chime.SetDaysSchedules(ByteToBitSet(0x41));
  k.SetEnableChime1(&chime);
  EXPECT_EQ(ImageOf(k).substr(28, 5), std::string(5, '\0'));
  k.SetEnableChime2(&chime);
  // The row holds start hour, start minute, end hour, end minute and days as plain numbers: 7, 30,
  // 22 and 5 are 07 1E 16 05, followed by the day mask 41. The length is passed so that the
  // comparison covers exactly five bytes.
  EXPECT_EQ(ImageOf(k).substr(33, 5), std::string("\x07\x1E\x16\x05\x41", 5));
  // The V2_20 writes its own rows (bytes 45 to 49), not the first layout's.
  TModulePtr v2 = MakeKeypad(16, 2, 20);
  LoadImage(*v2, std::string(32768, '\0'));
  As<TKVUJ49_V2_20>(v2).SetEnableChime2(&chime);
  // The bytes at 33 must stay zero: a call that fell back to the first layout's setter would write
  // the schedule there.
  EXPECT_EQ(ImageOf(*v2).substr(33, 5), std::string(5, '\0'));
  EXPECT_EQ(ImageOf(*v2).substr(45, 5), std::string("\x07\x1E\x16\x05\x41", 5));
}

// ---- Readers -------------------------------------------------------------------------------------

// An image of Size bytes, zero but for the bytes given.
std::string ImageWith(size_t Size, std::initializer_list<std::pair<size_t, uint8_t>> Bytes) {
  std::string image(Size, '\0');
  // Each offset must be below Size, as the index is not checked. A later pair with the same offset
  // replaces an earlier one.
  for (const auto& [at, value] : Bytes) image[at] = static_cast<char>(value);
  return image;
}

TEST(KVUJ49Keypads, LanguageNumberReadsTheStoredNumberLessFour) {
  struct Row {
    uint8_t Stored, Count, Reads;
  };
  // Stored 6 gives 6 - 4 = 2 when there are 3 languages, but 0 when there is only 1, because 2 is
  // above the count. Stored 7 gives 3, which equals the count and is still accepted. A stored
  // number below 4 gives 0 and never a negative or wrapped result.
  const Row rows[] = {{6, 3, 2}, {6, 1, 0}, {3, 3, 0}, {4, 3, 0}, {7, 3, 3}, {0, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Stored) + " of " + std::to_string(row.Count));
    TModulePtr module = MakeKeypad(16, 1, 0);
    auto& k = As<TKVUJ49>(module);
    LoadImage(k, ImageWith(32768, {{105, row.Stored}, {32766, row.Count}}));
    k.FillModule();
    EXPECT_EQ(k.LanguageNbr(), row.Count);
    EXPECT_EQ(k.LanguageNo(), row.Reads);
  }
}

TEST(KVUJ49Keypads, AlarmClockInBcdFromTheSecondLayout) {
  struct Row {
    uint8_t Hour, Minute;
    int ReadsHour, ReadsMinute;  // -1: the time stays 11:11
  };
  // Two kinds of bad input are told apart. A half byte above 9, as in 0x1A or 0xA0, is no decimal
  // digit and the old time stays. Proper digits that make no time of day, such as hour 24 or
  // minute 60, set the time to 0:00.
  const Row rows[] = {{0x07, 0x45, 7, 45}, {0x23, 0x59, 23, 59}, {0x1A, 0x00, -1, -1},
                      {0x10, 0xA0, -1, -1}, {0x24, 0x00, 0, 0}, {0x00, 0x60, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Hour) + ":" + std::to_string(row.Minute));
    TModulePtr module = MakeKeypad(16, 2, 20);
    auto& k = As<TKVUJ49_V2_20>(module);
    // 11:11 occurs in none of the rows, so a time that was kept can be told from one that was read
    // or set to 0:00. It has to be set before the image is loaded, so that the bytes read are the
    // row's own.
    k.SetAlarmClock1Time(At(11, 11));
    LoadImage(k, ImageWith(32768, {{55, row.Hour}, {56, row.Minute}}));
    k.ReadAlarmClock1Time();
    EXPECT_EQ(GetHourOfTime(k.AlarmClock1Time()), row.ReadsHour < 0 ? 11 : row.ReadsHour);
    EXPECT_EQ(GetMinuteOfTime(k.AlarmClock1Time()), row.ReadsMinute < 0 ? 11 : row.ReadsMinute);
  }
  // Plain numbers on the first layout: 7 and 30 are 7:30.
  TModulePtr v1 = MakeKeypad(16, 1, 40);
  // The minute byte 30 is 0x1E, whose lower half is no decimal digit. A BCD reader would refuse
  // it, so reading 30 proves that this layout uses plain numbers.
  LoadImage(*v1, ImageWith(32768, {{43, 7}, {44, 30}}));
  As<TKVUJ49_V1_40>(v1).ReadAlarmClock1Time();
  EXPECT_EQ(GetMinuteOfTime(As<TKVUJ49_V1_40>(v1).AlarmClock1Time()), 30);
}

TEST(KVUJ49Keypads, EventDatesReadCenturyYearMonthDay) {
  struct Row {
    uint8_t Revision;
    uint8_t Bytes[4];
    int Year, Month, Day;
  };
  // The year is century * 100 + year, so 20 and 24 make 2024. On V1_40 a date that does not exist
  // falls back to 1 January 2000: month 0, 30 February, or century 200, which would make the year
  // 20000.
  const Row rows[] = {
      {40, {20, 24, 12, 25}, 2024, 12, 25}, {40, {20, 24, 0, 25}, 2000, 1, 1}, {40, {20, 24, 2, 30}, 2000, 1, 1},
      {40, {200, 0, 1, 1}, 2000, 1, 1},      {20, {20, 24, 12, 25}, 2024, 12, 25},
      // From V2_20 on zero year, month and day bytes are raised to 1.
      {20, {20, 0, 0, 0}, 2001, 1, 1},
  };
  for (const Row& row : rows) {
    const bool v2 = row.Revision == 20;
    SCOPED_TRACE(std::to_string(row.Bytes[0]) + " " + std::to_string(row.Bytes[1]) + " " +
                 std::to_string(row.Bytes[2]) + " " + std::to_string(row.Bytes[3]) + (v2 ? " V2_20" : " V1_40"));
    TModulePtr module = MakeKeypad(16, v2 ? 2 : 1, row.Revision);
    // The V2_20 is also used through the V1_40 type here. The read must still take the V2_20's
    // offsets and its raising of zero bytes, so it depends on the object's real class.
    auto& k = As<TKVUJ49_V1_40>(module);
    // The first layout keeps event 3 at byte 81 and the V2_20 keeps it 12 bytes further on.
    const size_t at = v2 ? 93 : 81;  // event 3
    LoadImage(k, ImageWith(32768, {{at, row.Bytes[0]}, {at + 1, row.Bytes[1]}, {at + 2, row.Bytes[2]},
                                   {at + 3, row.Bytes[3]}}));
    k.ReadEventDate();
    EXPECT_EQ(k.SpecialEventList().GetItem(2)->EventDate(), platform::EncodeDateTime(row.Year, row.Month, row.Day));
  }
}

TEST(KVUJ49Keypads, LanguageNamesComeThroughTheGreekTable) {
  TModulePtr module = MakeKeypad(16, 1, 0);
  auto& k = As<TKVUJ49>(module);
  std::string image(32768, '\0');
  // Name 0: first byte 133. Name 1: "AB" 0 '(' and a Greek capital (Omega, code page 1253
  // 217), the rest blanks (bytes that convert to nothing).
  image[12096] = static_cast<char>(133);
  const uint8_t name1[] = {161, 162, 210, 227, 203};
  // Names are 16 bytes apart, so name 1 starts at 12096 + 16 = 12112.
  for (size_t i = 0; i < sizeof name1; ++i) image[12112 + i] = static_cast<char>(name1[i]);
  LoadImage(k, image);
  k.FillModule();
  EXPECT_EQ(k.LanguageArray(0), "GREEK");
  // The result is UTF-8, where Omega takes the two bytes CE A9. Five characters and 11 blanks make
  // the 16 of a name, though the string is 17 bytes long.
  EXPECT_EQ(k.LanguageArray(1), "AB0(\xCE\xA9" + std::string(11, ' '));
  EXPECT_EQ(k.LanguageArray(7), std::string(16, ' '));
  // The names have the indexes 0 to 7. Index 8 gives an empty string, unlike an unused name, which
  // gives 16 blanks.
  EXPECT_EQ(k.LanguageArray(8), "");

  struct Row {
    uint8_t Byte;
    bool Flag;
    uint8_t Char;
  };
  // The rows sit mostly at the edges of the converted ranges, where an offset error would show
  // first. The flag selects the second table: 187 is a letter in the first and a blank in the
  // second, while 128 is the reverse. Bytes outside the ranges, even 65, become a blank.
  const Row rows[] = {{32, false, 32},   {161, false, 'A'}, {186, false, 'Z'}, {187, false, 193}, {190, false, 168},
                      {209, false, 223}, {187, true, 32},   {210, true, '0'},  {219, false, '9'}, {220, false, 33},
                      {234, false, 47},  {235, false, 58},  {240, false, 63},  {241, true, 91},   {246, false, 96},
                      {247, false, 32},  {128, false, 32},  {128, true, 193},  {129, true, 32},   {133, true, 197},
                      {159, true, 217},  {160, true, 32},   {0, false, 32},    {65, false, 32}};
  for (const Row& row : rows)
    EXPECT_EQ(static_cast<uint8_t>(KeypadLcdByteToGreek(row.Byte, row.Flag)), row.Char)
        << static_cast<int>(row.Byte) << (row.Flag ? " second table" : "");
}

// ---- Default texts and colours -------------------------------------------------------------------

// A keypad whose owner gives Default as its default image, filled from Current.
template <class K>
void FillWithDefault(K& k, const std::string& Default, const std::string& Current) {
  // The lambda stays in the keypad after this function returns, so it captures its own copy of
  // Default. It must be in place before FillModule, which asks the owner for the default image.
  k.OnGetDefaultEEprom = [Default](TPanelModule*, TDSMemoryStream& Image) {
    Image.SetBytes(reinterpret_cast<const uint8_t*>(Default.data()), Default.size());
  };
  LoadImage(k, Current);
  k.FillModule();
}

TEST(KVUJ49Keypads, DefaultTextsComeFromTheDefaultImageAndTextsFromTheCurrentOne) {
  // Both images are blank apart from the labels, and the two hold different texts at the same
  // offsets. A text taken from the wrong image is therefore seen at once.
  std::string defaults(32768, ' '), current(32768, ' ');
  defaults.replace(16256, 7, "DEFAULT");
  current.replace(16256, 7, "CURRENT");
  defaults.replace(17808, 6, "AREA D");
  current.replace(17808, 6, "AREA C");
  {
    TModulePtr module = MakeKeypad(16, 1, 0);
    auto& k = As<TKVUJ49>(module);
    FillWithDefault(k, defaults, current);
    EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(0)->DefaultText(), Padded("DEFAULT"));
    EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(0)->Text(), Padded("CURRENT"));
    // The manager has its own image back.
    EXPECT_EQ(ImageOf(k), current);
  }
  {
    TModulePtr module = MakeKeypad(16, 2, 20);
    auto& k = As<TKVUJ49_V2_20>(module);
    FillWithDefault(k, defaults, current);
    EXPECT_EQ(k.Messages()->AreaMessages().GetItem(0)->DefaultText(), Padded("AREA D"));
    EXPECT_EQ(k.Messages()->AreaMessages().GetItem(0)->Text(), Padded("AREA C"));
  }
  // The J49C: its extra labels and its colours from the default image; the zone labels keep
  // their default texts.
  std::string j49cDefaults(91072, ' '), j49cCurrent(91072, ' ');
  // Byte 152 holds the background colour. 5 and 7 are both within the limit of 23, so the check
  // compares the two images and not the bound.
  j49cDefaults[152] = 5;
  j49cCurrent[152] = 7;
  j49cDefaults.replace(77824, 8, "GLOBAL D");
  j49cCurrent.replace(77824, 8, "GLOBAL C");
  // This text lies where the default image has the first zone label. The default text must stay
  // empty all the same, which shows that the J49C does not read its zone defaults from there.
  j49cDefaults.replace(65536, 4, "ZD 1");
  TModulePtr module = MakeKeypad(20, 1, 0, 173);
  auto& k = As<TJ49C>(module);
  FillWithDefault(k, j49cDefaults, j49cCurrent);
  EXPECT_EQ(k.BackgroundColor(), 7);
  EXPECT_EQ(k.DefaultBackgroundColor(), 5);
  EXPECT_EQ(k.Messages()->ExtraMessages().GetItem(0)->DefaultText(), Padded32("GLOBAL D"));
  EXPECT_EQ(k.Messages()->ExtraMessages().GetItem(0)->Text(), Padded32("GLOBAL C"));
  EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(0)->DefaultText(), "");
}

// No handler is set here, so the current image stands in for the default one, and the default text
// equals the keypad's own text.
TEST(KVUJ49Keypads, WithoutADefaultImageTheFileImageGivesTheDefaults) {
  std::string current(32768, ' ');
  current.replace(16256, 4, "OWNS");
  TModulePtr module = MakeKeypad(16, 1, 0);
  auto& k = As<TKVUJ49>(module);
  LoadImage(k, current);
  k.FillModule();
  EXPECT_EQ(k.Messages()->ZoneMessages().GetItem(0)->DefaultText(), Padded("OWNS"));
}

TEST(KVUJ49Keypads, LoadingTheDefaultsRestoresTheImagesAlsoWhenTheOwnerFails) {
  TModulePtr module = MakeKeypad(16, 2, 20);
  auto& k = As<TKVUJ49_V2_20>(module);
  const std::string current(32768, 'C');
  LoadImage(k, current);
  k.OnGetDefaultEEprom = [](TPanelModule*, TDSMemoryStream& Image) {
    const std::string defaults(32768, 'D');
    // The bytes are handed over before the exception is raised, so the failure comes when the
    // default image is already filled in. The exception must reach the caller, and the manager
    // must hold the current image again.
    Image.SetBytes(reinterpret_cast<const uint8_t*>(defaults.data()), defaults.size());
    throw std::runtime_error("no default file");
  };
  EXPECT_THROW(k.LoadDefaultMessages(), std::runtime_error);
  EXPECT_EQ(ImageOf(k), current);
}

// ---- Firmwares' own members, copies, guards ------------------------------------------------------

TEST(KVUJ49Keypads, EachFirmwareReachesItsOwnMembers) {
  TModulePtr module = MakeKeypad(16, 2, 20);
  auto& k = As<TKVUJ49_V2_20>(module);
  // Messages() is chosen by the type of the reference, not by the object. Through the base type it
  // gives the base's own pointer, which is null on a V2_20, so callers need the exact class before
  // they use labels.
  EXPECT_EQ(static_cast<TKVUJ49&>(k).Messages(), nullptr);
  ASSERT_NE(k.Messages(), nullptr);
  EXPECT_EQ(k.Messages()->ZoneMessages().Count(), 192);
  // The V2_20's time format is its own; both lie on bit 6 of byte 202 and its own is
  // written last.
  static_cast<TKVUJ49&>(k).SetTimeFormat(TTimeFormat::tf_AMPM);
  k.SetTimeFormat(TTimeFormat::tf_24H);
  LoadImage(k, std::string(32768, '\0'));
  k.UpdateModule();
  EXPECT_EQ(static_cast<uint8_t>(ImageOf(k)[202]) & 0x40, 0);

  TModulePtr j49c = MakeKeypad(20, 1, 0, 173);
  auto& c = As<TJ49C>(j49c);
  // The same holds one level up: the J49C has its own label lists, and the V2_20 part of it has
  // none.
  EXPECT_EQ(static_cast<TKVUJ49_V2_20&>(c).Messages(), nullptr);
  ASSERT_NE(c.Messages(), nullptr);
  EXPECT_EQ(c.Messages()->ModuleMessages().Count(), 1024);
}

TEST(KVUJ49Keypads, AssignCopiesTheSettingsAndOnlyTheLabelsOfTheJ49C) {
  TModulePtr sourceModule = MakeKeypad(20, 1, 0, 173);
  auto& source = As<TJ49C>(sourceModule);
  source.SetFutureUse1(true);
  source.SetVolume(44);
  source.SetFontColor(9);
  source.SpecialEventList().GetItem(7)->SetEventSong(99);
  source.Messages()->ZoneMessages().GetItem(0)->SetText("SOURCE ZONE");

  // A V3_00 copies the settings, not the labels, not FutureUse1.
  auto v3 = CreateModelItem<TKVUJ49_V3_00>();
  // The label is set before the copy, so that an Assign that took labels over would visibly
  // replace it.
  v3->Messages()->ZoneMessages().GetItem(0)->SetText("OWN ZONE");
  v3->Assign(source);
  EXPECT_EQ(v3->Volume(), 44);
  EXPECT_FALSE(v3->FutureUse1());
  EXPECT_EQ(v3->SpecialEventList().GetItem(7)->EventSong(), 99);
  EXPECT_EQ(v3->Messages()->ZoneMessages().GetItem(0)->Text(), "OWN ZONE");

  TModulePtr targetModule = MakeKeypad(20, 1, 0, 173);
  auto& target = As<TJ49C>(targetModule);
  // Between two J49Cs the labels are copied along with the settings, which did not happen for the
  // V3_00 above.
  target.Assign(source);
  EXPECT_EQ(target.FontColor(), 9);
  EXPECT_EQ(target.Messages()->ZoneMessages().GetItem(0)->Text(), "SOURCE ZONE");

  // FutureUse1 keeps its value through fill and update.
  LoadImage(source, ImageWith(91072, {{201, 0x00}}));
  source.FillModule();
  source.UpdateModule();
  EXPECT_TRUE(source.FutureUse1());
}

// A schedule whose change raises: the J49C's guards take a std::exception and only that.
TEST(KVUJ49Keypads, J49CGuardsTakeStandardExceptionsOnly) {
  TModulePtr module = MakeKeypad(20, 1, 0, 173);
  auto& k = As<TJ49C>(module);
  LoadImage(k, ImageWith(91072, {{40, 7}, {41, 30}, {42, 8}, {43, 0}}));
  // The getter returns a const reference to the keypad's own schedule. The const is cast away so
  // that the handler sits on the very object the reader changes.
  auto& chime = const_cast<TIntervalSchedule&>(k.EnableChime1());
  chime.SetOnChanged([](netmsg::TPersistent*) { throw std::runtime_error("schedule"); });
  // Setting the start time stores the value and then calls the handler, which throws. The guard
  // ends the read there without passing the exception on, so the schedule can be left partly read.
  EXPECT_NO_THROW(k.ReadEnableChime1());
  // The start time was set before the failure.
  EXPECT_EQ(GetHourOfTime(k.EnableChime1().Schedule_StartTime()), 7);
  chime.SetOnChanged([](netmsg::TPersistent*) { throw 5; });
  // The hour is now 9 and differs from the 7 already held, so there is a change to report and the
  // handler runs again. It throws an int, which is no std::exception and goes through the guard to
  // the caller.
  LoadImage(k, ImageWith(91072, {{40, 9}, {41, 30}}));
  EXPECT_THROW(k.ReadEnableChime1(), int);
  // The V2_20 has no guard.
  TModulePtr v2 = MakeKeypad(16, 2, 20);
  LoadImage(*v2, ImageWith(32768, {{40, 7}}));
  auto& v2chime = const_cast<TIntervalSchedule&>(As<TKVUJ49_V2_20>(v2).EnableChime1());
  v2chime.SetOnChanged([](netmsg::TPersistent*) { throw std::runtime_error("schedule"); });
  EXPECT_THROW(As<TKVUJ49_V2_20>(v2).ReadEnableChime1(), std::runtime_error);
}

TEST(KVUJ49Keypads, WithoutInternalMappingOnlyTheOwnerFills) {
  // A keypad is still made for panel 99, but with the internal mapping off. FillModule then calls
  // only the owner's handler, exactly once, and reads no settings, so the colour set by hand stays
  // 3.
  TModulePtr module = MakeKeypad(20, 1, 0, 99);
  ASSERT_NE(module, nullptr);
  auto& k = As<TJ49C>(module);
  EXPECT_FALSE(k.UseInternalMapping);
  int fills = 0;
  k.OnFillModule = [&](TPanelModule*) { ++fills; };
  k.SetBackgroundColor(3);
  k.FillModule();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(k.BackgroundColor(), 3);
}

}  // namespace panel::kvuj49_keypads_test
