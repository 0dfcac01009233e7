// The touch keypads and the PGM expanders: their typed image accessors, images programmed
// through the setters against goldens built from the field layouts
// (tests/data/build_touch_expander_fixtures.py), the WQ/RT panels' hold-Q slots, the chime
// schedules' change reports and the expanders' address interval and schedule times.
#include "panel/modules/bus/pgm_expander.h"
#include "panel/modules/keypads/touch_screen_module.h"
#include "panel/modules/module_interfaces.h"
#include "panel/modules/tests/keypad_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace panel::touch_expander_test {

using namespace keypad_test_support;

// ---- Typed accessors -----------------------------------------------------------------------------

// One accessor over a map string: the image bytes from address 16 before, what the reader
// gives (as text), the value the writer takes and the bytes from 16 after it.
struct TAccessorCase {
  // Doubles as the key ReadAs dispatches on: its opening words choose the reader, so renaming a
  // case can change which accessor is tested.
  const char* What;
  // Decimal fields as the cases use them: bytes per record, number of records, address, mask. "001
  // 001 0016 240" is one byte at address 16 under mask 0xF0.
  const char* Map;
  std::vector<uint8_t> Before;
  std::string Read;
  std::function<void(TEEpromManager&, const std::string&)> Write;
  // Just these bytes are compared after the write, so list every byte whose new or kept value
  // matters.
  std::vector<uint8_t> After;
};

// The set is shown as the number of its bits, so a stored 0xFF that loses bit 7 in the reader
// appears as "127".
std::string DaysText(TDaysSchedules Days) { return std::to_string(BitSetToByte(Days)); }
// Hours and minutes are not padded: 300 minutes gives "5:0", not "05:00". Seconds do not appear.
std::string TimeText(platform::DateTime Value) {
  return std::to_string(GetHourOfTime(Value)) + ":" + std::to_string(GetMinuteOfTime(Value));
}

// Worked masks: 0x21 under 0x0F reads 1, and writing 0x0B keeps the high nibble 2, giving 0x2B.
// Under 0xF0 with a shift of 4 it reads 2, and 7 becomes 0x71. The date format takes 0x0B >> 1 =
// 5; writing 1 gives 0x02 beside the kept bit 0, so 0x03.
const std::vector<TAccessorCase>& AccessorCases() {
  // Built on the first call and kept, so the returned reference stays valid. Times are
  // little-endian minutes: 0x012C is 300, or 5:00. Writing 23:59:30 gives 0x059F = 1439, the half
  // minute dropped rather than rounded up to 1440, and a stored 1440 (0x05A0) reads as 0:00.
  static const std::vector<TAccessorCase> cases = {
      {"byte under a nibble mask", "001 001 0016 015", {0x21},
       "1", [](TEEpromManager& m, const std::string& s) { SetEEpromByteValue(m, s, 0x0B, 1); }, {0x2B}},
      {"high nibble shifted", "001 001 0016 240", {0x21},
       "2", [](TEEpromManager& m, const std::string& s) { SetEEpromByteValue(m, s, 0x07, 1, 4); }, {0x71}},
      {"date format above 3 kept", "001 001 0016 254", {0x0B},
       "5", [](TEEpromManager& m, const std::string& s) { SetEEpromByteValue(m, s, 1, 1, 1); }, {0x03}},
      {"byte past the map's count", "001 001 0016 255", {0x44},
       "0", [](TEEpromManager& m, const std::string& s) { SetEEpromByteValue(m, s, 9, 2); }, {0x44}},
      {"word, little-endian", "002 001 0016 255", {0xE8, 0x03},
       "1000", [](TEEpromManager& m, const std::string& s) { SetEEpromWordValue(m, s, 0x1234, 1); }, {0x34, 0x12}},
      {"bit 9 in the second record", "001 001 0016 255", {0x00, 0x02},
       "1", [](TEEpromManager& m, const std::string& s) { SetEEpromBitValue(m, s, false, 9); }, {0x00, 0x00}},
      {"Boolean: the mask's bit", "001 001 0016 032", {0x20},
       "1", [](TEEpromManager& m, const std::string& s) { SetEEpromBooleanValue(m, s, false); }, {0x00}},
      {"string of four bytes", "004 001 0016 255", {0x12, 0xAB, 0x00, 0xFF},
       "12AB00FF", [](TEEpromManager& m, const std::string& s) { SetEEpromStringValue(m, s, "1A", 1); },
       {0x00, 0x1A, 0x00, 0x00}},
      {"time in minutes", "002 001 0016 255", {0x2C, 0x01},
       "5:0", [](TEEpromManager& m, const std::string& s) { SetEEpromTimeValue(m, s, At(23, 59) + 30.0 / 86400, 1); },
       {0x9F, 0x05}},
      {"24:00 reads 0", "002 001 0016 255", {0xA0, 0x05},
       "0:0", [](TEEpromManager& m, const std::string& s) { SetEEpromTimeValue(m, s, At(0, 1), 1); }, {0x01, 0x00}},
      {"days without the holiday", "001 001 0016 255", {0xFF},
       "127", [](TEEpromManager& m, const std::string& s) { SetEEpromDaysValue(m, s, ByteToBitSet(0x81), 1); },
       {0x01}},
  };
  return cases;
}

// Turns the result of the matching reader into text so that one expected string fits every type.
// rfind(x, 0) == 0 means "starts with x"; a case with no matching prefix falls through to the
// plain byte reader at the end.
std::string ReadAs(TEEpromManager& m, const TAccessorCase& c) {
  const std::string map = c.Map;
  const std::string what = c.What;
  if (what.rfind("word", 0) == 0) return std::to_string(GetEEpromWordValue(m, map, 1));
  // The reader's shift is the negative of the writer's: -4 here moves the high nibble down, while
  // the case writes with 4 to move it up. The date format does the same with -1 and 1.
  if (what.rfind("high nibble", 0) == 0) return std::to_string(GetEEpromByteValue(m, map, 1, -4));
  if (what.rfind("date format", 0) == 0) return std::to_string(GetEEpromByteValue(m, map, 1, -1));
  // Record 2 of a map that holds one record: the reader gives 0 although the byte at 16 is 0x44,
  // and the matching write leaves that byte alone.
  if (what.rfind("byte past", 0) == 0) return std::to_string(GetEEpromByteValue(m, map, 2));
  // Bits count from 0 across the records: bit 9 is 8 + 1, so bit 1 of the second byte, the 0x02 at
  // address 17.
  if (what.rfind("bit", 0) == 0) return std::to_string(GetEEpromBitValue(m, map, 9));
  if (what.rfind("Boolean", 0) == 0) return std::to_string(GetEEpromBooleanValue(m, map));
  if (what.rfind("string", 0) == 0) return GetEEpromStringValue(m, map, 1);
  // Two cases share the time reader; the second starts with "24:00", so it needs its own prefix.
  if (what.rfind("time", 0) == 0 || what.rfind("24:00", 0) == 0) return TimeText(GetEEpromTimeValue(m, map, 1));
  if (what.rfind("days", 0) == 0) return DaysText(GetEEpromDaysValue(m, map, 1));
  return std::to_string(GetEEpromByteValue(m, map, 1));
}

// Each case gets a fresh manager, so a write in one cannot leak into the next.
TEST(TouchKeypadAccessors, ReadAndWriteTheirCodingsUnderTheMapsMask) {
  for (const TAccessorCase& c : AccessorCases()) {
    SCOPED_TRACE(c.What);
    TEEpromManager m(32);
    // Bytes outside the case's Before stay 0, which gives a second record a known start value.
    TValuesArray image(32, 0);
    for (size_t i = 0; i < c.Before.size(); ++i) image[16 + i] = c.Before[i];
    m.EEpromFile().SetBytes(image.data(), image.size());
    // The read has to come before the write, because both work on the same bytes from address 16.
    EXPECT_EQ(ReadAs(m, c), c.Read);
    c.Write(m, c.Map);
    const uint8_t* bytes = m.EEpromFile().Memory();
    // For the case past the map's count, After equals Before, so this loop proves that the write
    // did nothing.
    for (size_t i = 0; i < c.After.size(); ++i) EXPECT_EQ(bytes[16 + i], c.After[i]) << "byte " << 16 + i;
  }
}

// A field can hold numbers that the enumeration has no name for, such as the date format 5 read in
// the cases above; the text is then the number itself, not an empty string or an error.
TEST(TouchKeypadAccessors, EnumerationsOutsideTheirNamesShowTheirNumber) {
  EXPECT_EQ(GZDateFormatText(TGZDateFormat::gzd_YDM), "gzd_YDM");
  EXPECT_EQ(GZDateFormatText(static_cast<TGZDateFormat>(5)), "5");
  EXPECT_EQ(GZPermissionText(TGZControlPermissionLevel::gzcpl_MasterCodeOnly), "gzcpl_MasterCodeOnly");
  EXPECT_EQ(GZPermissionText(static_cast<TGZControlPermissionLevel>(15)), "15");
}

// ---- Touch keypads ---------------------------------------------------------------------------------

void EditTouchKeypad(TPanelModule& m) {
  // The cast to the shared base lets one edit serve both TGZ58 and TGZ41; a module of another type
  // would throw std::bad_cast here. CheckTouchKeypad expects the values set below, so the two must
  // be changed together.
  auto& k = dynamic_cast<TGZ3&>(m);
  k.SetPartitionEnabled(1, true);
  k.SetPartitionEnabled(8, false);
  k.SetDisplayCodeEntry(true);
  k.SetDisplayExitDelay(false);
  k.SetKeypadTamper(false);
  k.SetDisplayType(TGZDisplayType::gzd_Zone);
  k.SetConfidentialMode(true);
  k.SetExitConfidentialModeType(TGZConfidentialModeType::gzc_Touch);
  k.SetSystemAndClockLoss(true);
  k.SetZoneTroubleWarning(false);
  // Shorter than the four stored bytes: it is stored as 00 1A 00 00 and reads back as "001A0000",
  // not as "1A".
  k.SetTemperatureReaderSerialNo("1A");
  k.SetTimeFormat(TGZTimeFormat::gzf_AMPM);
  k.SetDateFormat(TGZDateFormat::gzd_YMD);
  k.SetEOL(TGZEOL::gzeol_On);
  k.SetChimmingZone(1, true);
  // The highest zone the edit sets; the check also asks for 193 and expects false.
  k.SetChimmingZone(192, true);
  k.SetNeedCodeToViewPlan(true);
  k.SetDisplayDate(false);
  k.SetEnableValidCode(true);
  k.SetTemperatureFormat(TGZTemperatureFormat::gztf_Celcius);
  // ChimeOptions is changed as a whole: take a copy, set one flag and hand it back, so the other
  // flags keep their values from the image.
  TGZChimeOptions options = k.ChimeOptions();
  options.FollowSchedule2 = true;
  k.SetChimeOptions(options);
  // One local object serves both chimes. It is refilled after the first setter and gone when this
  // function returns, so the setters must take its values, not keep its address.
  TIntervalSchedule schedule;
  SetTimes(schedule, At(7, 30), At(22, 5));
  schedule.SetDaysSchedules(ByteToBitSet(0xC1));  // the holiday is not stored
  k.SetChime1Schedule(&schedule);
  SetTimes(schedule, At(6, 15), At(18, 45));
  schedule.SetDaysSchedules(ByteToBitSet(0x7F));
  k.SetChime2Schedule(&schedule);
  // Needs more than one byte (1000 is 0x03E8), so both bytes of the field are exercised.
  k.SetDimDelay(1000);
  k.SetVolume(9);
  k.SetControlDevicesPermission(TGZControlPermissionLevel::gzcpl_MasterCodeOnly);
  k.SetZoneChimingPermission(TGZControlPermissionLevel::gzcpl_AnyUserCode);
  k.SetThemesPermission(TGZControlPermissionLevel::gzcpl_NoCodeRequired);
  k.SetFloorPlanPermission(TGZControlPermissionLevel::gzcpl_MasterCodeOnly);
}

// Expects what EditTouchKeypad set, with the differences that the stored form brings: the padded
// serial number and the chime days without the holiday.
void CheckTouchKeypad(TPanelModule& m) {
  auto& k = dynamic_cast<TGZ3&>(m);
  // Filling the fields from an image must not count as a change by the user.
  EXPECT_FALSE(k.Changed());
  EXPECT_TRUE(k.GetPartitionEnabled(1));
  EXPECT_FALSE(k.GetPartitionEnabled(8));
  // One past the last partition the edit touches; it must read false and not fail.
  EXPECT_FALSE(k.GetPartitionEnabled(9));
  EXPECT_TRUE(k.DisplayCodeEntry());
  EXPECT_FALSE(k.DisplayExitDelay());
  EXPECT_FALSE(k.KeypadTamper());
  EXPECT_EQ(k.DisplayType(), TGZDisplayType::gzd_Zone);
  EXPECT_TRUE(k.ConfidentialMode());
  EXPECT_EQ(k.ExitConfidentialModeType(), TGZConfidentialModeType::gzc_Touch);
  EXPECT_TRUE(k.SystemAndClockLoss());
  EXPECT_FALSE(k.ZoneTroubleWarning());
  EXPECT_EQ(k.TemperatureReaderSerialNo(), "001A0000");
  EXPECT_EQ(k.TimeFormat(), TGZTimeFormat::gzf_AMPM);
  EXPECT_EQ(k.DateFormat(), TGZDateFormat::gzd_YMD);
  EXPECT_EQ(k.EOL(), TGZEOL::gzeol_On);
  EXPECT_TRUE(k.GetChimmingZone(1));
  EXPECT_TRUE(k.GetChimmingZone(192));
  EXPECT_FALSE(k.GetChimmingZone(193));
  EXPECT_TRUE(k.NeedCodeToViewPlan());
  EXPECT_FALSE(k.DisplayDate());
  EXPECT_TRUE(k.EnableValidCode());
  EXPECT_EQ(k.TemperatureFormat(), TGZTemperatureFormat::gztf_Celcius);
  EXPECT_TRUE(k.ChimeOptions().FollowSchedule2);
  ExpectTimes(k.Chime1Schedule(), 7, 30, 22, 5);
  // The edit gave 0xC1 (1100 0001); bit 7, the holiday, is lost in the image, which leaves 0x41.
  EXPECT_EQ(BitSetToByte(k.Chime1Schedule().DaysSchedules()), 0x41);
  ExpectTimes(k.Chime2Schedule(), 6, 15, 18, 45);
  // 0x7F has no holiday bit, so it comes back unchanged.
  EXPECT_EQ(BitSetToByte(k.Chime2Schedule().DaysSchedules()), 0x7F);
  EXPECT_EQ(k.DimDelay(), 1000);
  EXPECT_EQ(k.Volume(), 9);
  EXPECT_EQ(k.ControlDevicesPermission(), TGZControlPermissionLevel::gzcpl_MasterCodeOnly);
  EXPECT_EQ(k.ZoneChimingPermission(), TGZControlPermissionLevel::gzcpl_AnyUserCode);
  EXPECT_EQ(k.ThemesPermission(), TGZControlPermissionLevel::gzcpl_NoCodeRequired);
  EXPECT_EQ(k.FloorPlanPermission(), TGZControlPermissionLevel::gzcpl_MasterCodeOnly);
  EXPECT_EQ(k.NbrPartitions(), 0);
  EXPECT_EQ(k.NbrZones(), 0);
}

TEST(TouchKeypadImages, DefaultImageEditedThroughTheSettersIsTheGolden) {
  // Both rows share the edit and the check, since both classes can be reached as TGZ3; a new model
  // with the same fields needs just another row and its data files.
  const TGoldenModel models[] = {
      {"TGZ58", 212, 1, 0, EditTouchKeypad, CheckTouchKeypad, 41250},
      {"TGZ41", 213, 1, 0, EditTouchKeypad, CheckTouchKeypad, 41250},
  };
  for (const TGoldenModel& model : models) ExpectGoldenRoundTrip(model);
}

// Follows the changed mark through two fills. A schedule's changes reach the keypad once a fill
// has taken place, and a fill itself leaves the mark cleared.
TEST(TouchKeypads, ChimeScheduleChangesMarkTheKeypadFromTheFirstFillOn) {
  TModulePtr module = MakeKeypad(212, 1, 0, 41250);
  auto& k = As<TGZ58>(module);
  // Clears the mark so that the expectations below see just the schedule changes.
  k.SetChanged(false);
  // Before the first fill the schedule is not yet reporting to the keypad, so this change leaves
  // the mark off.
  k.Chime1Schedule().SetDaysSchedules(ByteToBitSet(0x03));
  EXPECT_FALSE(k.Changed());
  k.FillModule();
  EXPECT_FALSE(k.Changed());
  // The same kind of change as above, now after a fill, marks the keypad.
  k.Chime2Schedule().SetDaysSchedules(ByteToBitSet(0x05));
  EXPECT_TRUE(k.Changed());
  // Still the keypad's own objects; reading them again reports nothing.
  k.FillModule();
  EXPECT_FALSE(k.Changed());
  // The change to 0x05 was never written with UpdateModule, so the second fill replaced it with
  // the days in the image, which are 0.
  EXPECT_EQ(BitSetToByte(k.Chime2Schedule().DaysSchedules()), 0);
}

TEST(TouchKeypads, HoldQKeypadOfTheWQRTPanelsTakesItsZonesThroughTheInterface) {
  // Family 27 on a WQ/RT panel, through the module chain.
  TModulePtr module = CreateModule("001B", nullptr, nullptr, 1, 0, 42276, nullptr, 0, 0);
  ASSERT_NE(module, nullptr);
  // The code is the family in hexadecimal, 0x1B = 27. It leads to the same class that family 213
  // gives in the image test.
  EXPECT_EQ(module->ClassName(), "TGZ41");
  // This decides what FillModule does below: without internal mapping the module leaves the work
  // to its owner's event.
  EXPECT_FALSE(module->UseInternalMapping);
  EXPECT_EQ(module->ModuleInputs().Count(), 1);
  auto& gz = As<TGZ41>(module);
  EXPECT_EQ(gz.NbrInput(), 0);
  // A cast across from the module to the interface. The pointer owns nothing and is valid just as
  // long as the module lives.
  IWQRTHoldQKeypad* keypad = dynamic_cast<IWQRTHoldQKeypad*>(module.get());
  ASSERT_NE(keypad, nullptr);
  EXPECT_EQ(keypad->NbrHoldQ(), 4);
  // Counts the change events, so that setters which change nothing can be told from those that do.
  int marks = 0;
  module->SetOnChanged([&](netmsg::TPersistent*) { ++marks; });
  // Slot 2 gets 0, the value it already has, to show that an equal value raises no event.
  const uint8_t zones[] = {3, 0, 7, 9};
  for (int64_t slot = 1; slot <= 4; ++slot) keypad->SetHoldQZones(slot, zones[slot - 1]);
  keypad->SetZoneAssigned(12);
  keypad->SetZoneAssigned(12);
  // Slots run from 1 to 4; writes to 5 and 0 are ignored and raise no event.
  keypad->SetHoldQZones(5, 40);
  keypad->SetHoldQZones(0, 40);
  // Slots 1, 3 and 4 give three events and the first SetZoneAssigned(12) the fourth. The 0 for
  // slot 2, the repeated 12 and the two slots out of range add none.
  EXPECT_EQ(marks, 4);
  for (int64_t slot = 1; slot <= 4; ++slot) EXPECT_EQ(keypad->GetHoldQZones(slot), zones[slot - 1]);
  // Reading outside the slots gives 0, so a caller cannot tell a missing slot from one without a
  // zone.
  EXPECT_EQ(keypad->GetHoldQZones(0), 0);
  EXPECT_EQ(keypad->GetHoldQZones(5), 0);
  EXPECT_EQ(keypad->ZoneAssigned(), 12);
  // Without internal mapping the panel fills it: only the owner's event.
  int fills = 0;
  module->OnFillModule = [&](TPanelModule*) { ++fills; };
  module->FillModule();
  EXPECT_EQ(fills, 1);
  // The target is a TGZ58 while the source is a TGZ41: Assign carries the hold-Q zones and the
  // assigned zone across the two classes.
  TModulePtr copy = MakeKeypad(212, 1, 0, 41250);
  copy->Assign(*module);
  EXPECT_EQ(As<TGZ58>(copy).GetHoldQZones(4), 9);
  EXPECT_EQ(As<TGZ58>(copy).ZoneAssigned(), 12);
}

// ---- PGM expanders ---------------------------------------------------------------------------------

TModulePtr MakeExpander(uint8_t Version, uint8_t Revision, const std::string* Image = nullptr) {
  // With no image the factory gets null streams. Otherwise one stream serves as both stored
  // images; it is local, so the module must have its own copy of the bytes when this returns.
  TDSMemoryStream image;
  if (Image) image.SetBytes(reinterpret_cast<const uint8_t*>(Image->data()), Image->size());
  return CreateModule("0094", Image ? &image : nullptr, Image ? &image : nullptr, Version, Revision, 41250, nullptr,
                      0, 0);
}

// Test value for output n, event pair and field k: k 0 to 3 belong to the activation event, 4 to 7
// to the deactivation event. Output 3, pair 2 gives 23, 0x13, 0x22, 0x33, then 0x42, 0x53, 0x62,
// 0x73. Within one output and pair the eight values differ and none is 0, so swapped fields show
// up.
uint8_t EventValue(int n, int pair, int k) {
  const int values[] = {10 * pair + n, 0x10 + n, 0x20 + pair, 0x30 + n, 0x40 + pair, 0x50 + n, 0x60 + pair, 0x70 + n};
  return static_cast<uint8_t>(values[k]);
}

void SetEvent(TKRN_PGMEvent& e, int n, int pair, bool Activation) {
  // Picks the half of EventValue's fields: 0 for activation, 4 for deactivation. ExpectEvent must
  // use the same split.
  const int base = Activation ? 0 : 4;
  e.SetDisabled(false);
  e.SetEventVal(EventValue(n, pair, base));
  e.SetEventFeatureVal(EventValue(n, pair, base + 1));
  e.SetEventRangeStart(EventValue(n, pair, base + 2));
  e.SetEventRangeEnd(EventValue(n, pair, base + 3));
}

void ExpectEvent(const TKRN_PGMEvent& e, int n, int pair, bool Activation) {
  const int base = Activation ? 0 : 4;
  EXPECT_FALSE(e.Disabled());
  EXPECT_EQ(e.EventVal(), EventValue(n, pair, base));
  EXPECT_EQ(e.EventFeatureVal(), EventValue(n, pair, base + 1));
  EXPECT_EQ(e.EventRangeStart(), EventValue(n, pair, base + 2));
  EXPECT_EQ(e.EventRangeEnd(), EventValue(n, pair, base + 3));
}

// A disabled event has no values of its own: it is stored as four zero bytes, so the four getters
// read 0 as well.
void ExpectDisabledEvent(const TKRN_PGMEvent& e) {
  EXPECT_TRUE(e.Disabled());
  EXPECT_EQ(e.EventVal(), 0);
  EXPECT_EQ(e.EventFeatureVal(), 0);
  EXPECT_EQ(e.EventRangeStart(), 0);
  EXPECT_EQ(e.EventRangeEnd(), 0);
}

// Null when the output is the plain type, which has no schedules, AND links or further event
// pairs. Callers test for that before they use the result.
TKRN6Ex_PGM* ExOf(TKRN6_PGM& Pgm) { return dynamic_cast<TKRN6Ex_PGM*>(&Pgm); }

// Pairs 1 to Pairs of the four outputs; output 2's first deactivation event disabled while
// it holds event value 7. The V5_1 also gets its periods, follow flag and AND links.
void EditExpander(TPanelModule& m, int Pairs) {
  for (int n = 1; n <= 4; ++n) {
    // Outputs are numbered from 1, list items from 0.
    auto& pgm = dynamic_cast<TKRN6_PGM&>(*m.PGMList().GetItem(n - 1));
    for (int pair = 1; pair <= Pairs; ++pair) {
      auto* ex = ExOf(pgm);
      // Pair 1 comes from the base output, later pairs from the extended one. ex is used without a
      // test, so Pairs may exceed 1 just for outputs where ExOf is not null.
      SetEvent(pair == 1 ? pgm.PGM_EventActivation() : ex->PGM_EventActivationN(pair), n, pair, true);
      SetEvent(pair == 1 ? pgm.PGM_EventDeActivation() : ex->PGM_EventDeActivationN(pair), n, pair, false);
    }
    // Has to follow the pair loop, because SetEvent enables the event again.
    if (n == 2) {
      pgm.PGM_EventDeActivation().SetDisabled(true);
      // Set after disabling, so that the event holds a value that must not reach the image: after
      // the update it reads 0.
      pgm.PGM_EventDeActivation().SetEventVal(7);
    }
    pgm.SetPGM_Timer(static_cast<uint8_t>(30 + n));
    // Outputs 1 and 3 count in minutes, 2 and 4 in seconds, so both values of the base time are
    // written.
    pgm.SetPGMBaseTime(n % 2 == 1 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
    pgm.SetPGM_Timed(true);
    pgm.SetPGM_Normally_closed(false);
    pgm.SetPGM_DeactivationMode(true);
    pgm.SetRekickTimer(n == 4);
    pgm.SetOutputType(static_cast<uint8_t>(n));
    TKRN6Ex_PGM* ex = ExOf(pgm);
    // Plain outputs are done here. Of the extended ones, 2 and 4 are left alone, so their
    // schedules must come through the update as the seed had them.
    if (!ex || n % 2 == 0) continue;
    ex->SetPGM_Schedule_StartTimeA(At(7, 30));
    ex->SetPGM_Schedule_EndTimeA(At(18, 5));
    // Bits 1 to 5 of the day set (0x3E = 0011 1110).
    ex->SetPGM_DaysSchedulesA(TPGMDaysSchedules::FromBits(0x3E));
    ex->SetPGM_Schedule_StartTimeB(At(21, 0));
    // One second before midnight, in fractions of a day; the hour and minute must still come out
    // as 23 and 59.
    ex->SetPGM_Schedule_EndTimeB(At(23, 59) + 59.0 / 86400);
    // Built from named days here; CheckExpander expects the same set as the number 0x81, the
    // lowest and the highest bit.
    ex->SetPGM_DaysSchedulesB(TPGMDaysSchedules{TPGMDay::_pdaySunday, TPGMDay::_pdayHoliday});
    // One output carries the flags, with a false between two true values, so a link written to a
    // neighbour's bit would show in the golden comparison.
    if (n == 3) {
      ex->SetPGM_FollowSchedule(true);
      ex->SetPGM_ActivationEventAnd1And2(true);
      ex->SetPGM_DeactivationEventAnd1And2(false);
      ex->SetPGM_DeactivationEventAnd2And3(true);
    }
  }
}

// Mirrors EditExpander, with the same split between plain and extended outputs; Pairs must be the
// number given to the edit.
void CheckExpander(TPanelModule& m, int Pairs) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    auto& pgm = dynamic_cast<TKRN6_PGM&>(*m.PGMList().GetItem(n - 1));
    TKRN6Ex_PGM* ex = ExOf(pgm);
    for (int pair = 1; pair <= Pairs; ++pair) {
      ExpectEvent(pair == 1 ? pgm.PGM_EventActivation() : ex->PGM_EventActivationN(pair), n, pair, true);
      const TKRN_PGMEvent& off = pair == 1 ? pgm.PGM_EventDeActivation() : ex->PGM_EventDeActivationN(pair);
      // The event that was disabled while it held 7: it has to come back disabled and empty, not
      // with EventValue's numbers.
      if (n == 2 && pair == 1)
        ExpectDisabledEvent(off);
      else
        ExpectEvent(off, n, pair, false);
    }
    EXPECT_EQ(pgm.PGM_Timer(), 30 + n);
    EXPECT_EQ(pgm.PGMBaseTime(), n % 2 == 1 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
    EXPECT_TRUE(pgm.PGM_Timed());
    EXPECT_FALSE(pgm.PGM_Normally_closed());
    EXPECT_TRUE(pgm.PGM_DeactivationMode());
    EXPECT_EQ(pgm.RekickTimer(), n == 4);
    EXPECT_EQ(pgm.OutputType(), n);
    // Same rule as in the edit: outputs 2 and 4 got no schedule, so there is nothing to compare.
    if (!ex || n % 2 == 0) continue;
    EXPECT_EQ(GetHourOfTime(ex->PGM_Schedule_StartTimeA()), 7);
    EXPECT_EQ(GetMinuteOfTime(ex->PGM_Schedule_StartTimeA()), 30);
    EXPECT_EQ(GetHourOfTime(ex->PGM_Schedule_EndTimeA()), 18);
    EXPECT_EQ(GetMinuteOfTime(ex->PGM_Schedule_EndTimeA()), 5);
    EXPECT_EQ(ex->PGM_DaysSchedulesA().Bits, 0x3E);
    EXPECT_EQ(GetHourOfTime(ex->PGM_Schedule_StartTimeB()), 21);
    EXPECT_EQ(GetHourOfTime(ex->PGM_Schedule_EndTimeB()), 23);
    EXPECT_EQ(GetMinuteOfTime(ex->PGM_Schedule_EndTimeB()), 59);
    EXPECT_EQ(ex->PGM_DaysSchedulesB().Bits, 0x81);
    if (n != 3) continue;
    EXPECT_TRUE(ex->PGM_FollowSchedule());
    EXPECT_TRUE(ex->PGM_ActivationEventAnd1And2());
    EXPECT_FALSE(ex->PGM_DeactivationEventAnd1And2());
    EXPECT_TRUE(ex->PGM_DeactivationEventAnd2And3());
  }
}

TEST(PGMExpanderImages, SeedEditedThroughTheSettersIsTheGoldenAndReadsBack) {
  struct TExpanderModel {
    const char* ClassName;
    uint8_t Version, Revision;
    // Event pairs per output. It must fit the class: 1 for the plain outputs, 4 for the V5_1,
    // whose further pairs need the extended type.
    int Pairs;
  };
  const TExpanderModel models[] = {{"TOBL4_PGM3_PXD57", 2, 0, 1}, {"TOBL4_PGM3_PXD57_V5_1", 5, 10, 4}};
  for (const TExpanderModel& model : models) {
    SCOPED_TRACE(model.ClassName);
    const std::string seed = FileBytes(DataFile(std::string(model.ClassName) + ".image"));
    TModulePtr expander = MakeExpander(model.Version, model.Revision, &seed);
    ASSERT_NE(expander, nullptr);
    ASSERT_EQ(expander->ClassName(), model.ClassName);
    // Without internal mapping FillModule would just raise the owner's event, and the steps below
    // would test nothing.
    ASSERT_TRUE(expander->UseInternalMapping);
    // Creating the module must leave the loaded image as it was, so that later differences come
    // from the edit and the update.
    ASSERT_EQ(ImageOf(*expander), seed);
    // Fill before the edit: the update writes the fields back, so those that the edit skips must
    // first hold the seed's values.
    expander->FillModule();
    EditExpander(*expander, model.Pairs);
    expander->UpdateModule();
    const std::string golden = FileBytes(DataFile(std::string(model.ClassName) + ".golden"));
    const std::string image = ImageOf(*expander);
    // Checked before the loop, because the loop indexes both strings by the golden's size.
    ASSERT_EQ(image.size(), golden.size());
    for (size_t at = 0; at < golden.size(); ++at)
      ASSERT_EQ(static_cast<uint8_t>(image[at]), static_cast<uint8_t>(golden[at])) << "byte " << at;
    // The disabled event keeps the values it was written with.
    ExpectDisabledEvent(dynamic_cast<TKRN6_PGM&>(*expander->PGMList().GetItem(1)).PGM_EventDeActivation());

    // A new module read from the golden file, not from the image just written, so the reader is
    // tested apart from the writer.
    TModulePtr again = MakeExpander(model.Version, model.Revision, &golden);
    again->FillModule();
    CheckExpander(*again, model.Pairs);
  }
}

TEST(PGMExpanders, TheNewerFirmwareSendsOneIntervalThatTakesEveryOutputsCombinationFlags) {
  TModulePtr expander = MakeExpander(5, 10);
  ASSERT_NE(expander, nullptr);
  ASSERT_EQ(expander->AddressList().Count(), 1);
  EXPECT_EQ(expander->AddressList().GetItem(0)->StartAddress, 16);
  EXPECT_EQ(expander->AddressList().GetItem(0)->EndAddress, 451);
  // Larger than the interval needs: it ends at 451, so the last bytes of the 464 are not part of
  // it.
  EXPECT_EQ(expander->EepromManager().EEpromSize(), 464);
  EXPECT_EQ(expander->PGMList().Count(), 4);
}

TEST(PGMExpanders, ScheduleTimesOutOfRangeReadZeroEachOnItsOwn) {
  std::string image(464, '\0');
  // Hour and minute of two times, each with one part out of range: 24:30 has a bad hour, 12:60 a
  // bad minute.
  const std::pair<uint8_t, uint8_t> stored[] = {{24, 30}, {12, 60}};
  // Bytes 384 and 385 are output 1's start time A, 386 and 387 its end time A, hour before minute.
  image[384] = static_cast<char>(stored[0].first);
  image[385] = static_cast<char>(stored[0].second);
  image[386] = static_cast<char>(stored[1].first);
  image[387] = static_cast<char>(stored[1].second);
  TModulePtr expander = MakeExpander(6, 0, &image);
  ASSERT_NE(expander, nullptr);
  expander->FillModule();
  auto& pgm = dynamic_cast<TKRN6Ex_PGM&>(*expander->PGMList().GetItem(0));
  // Each part is judged alone: 24:30 becomes 0:30, keeping its good minute, and 12:60 becomes
  // 12:00, keeping its good hour.
  EXPECT_EQ(GetHourOfTime(pgm.PGM_Schedule_StartTimeA()), 0);
  EXPECT_EQ(GetMinuteOfTime(pgm.PGM_Schedule_StartTimeA()), 30);
  EXPECT_EQ(GetHourOfTime(pgm.PGM_Schedule_EndTimeA()), 12);
  EXPECT_EQ(GetMinuteOfTime(pgm.PGM_Schedule_EndTimeA()), 0);
  // Four zero bytes read as a disabled event.
  EXPECT_TRUE(pgm.PGM_EventActivation().Disabled());
}

TEST(PGMExpanders, ThePXD56HoldsOutputsItDoesNotOwn) {
  TModulePtr module = CreateModule("0091", nullptr, nullptr, 1, 0, 41250, nullptr, 0, 0);
  auto& pxd56 = As<TOBL4_PGM3_PXD56>(module);
  // The outputs are plain pointers that stay null until someone sets them, and the module's own
  // list is empty.
  EXPECT_EQ(pxd56.PGM_1(), nullptr);
  EXPECT_EQ(pxd56.PGM_4(), nullptr);
  EXPECT_EQ(pxd56.PGMList().Count(), 0);
  ASSERT_EQ(pxd56.AddressList().Count(), 1);
  EXPECT_EQ(pxd56.AddressList().GetItem(0)->EndAddress, 64);
  // A stack object that the module merely points to; it goes out of scope before the module does,
  // so the module must neither delete it nor use it on the way out.
  TKRN_PGM elsewhere;
  pxd56.SetChanged(false);
  pxd56.SetPGM_2(&elsewhere);
  pxd56.SetPGMTimer_2(40);
  // Neither the new pointer nor the timer marks the module as changed.
  EXPECT_FALSE(pxd56.Changed());
  EXPECT_EQ(pxd56.PGM_2(), &elsewhere);
}

}  // namespace panel::touch_expander_test
