// The KRN6 and KRN keypads: the map list, the factory, images programmed through the
// setters against goldens built from the field layouts, the LCD message routines with
// right-to-left texts, and the models' own rules.
#include "foundation/helpers.h"
#include "foundation/keypad_charsets.h"
#include "netmsg/persistent_stream.h"
#include "panel/default_file.h"
#include "panel/modules/mapped_modules.h"
#include "panel/modules/keypads/frc2_module.h"
#include "panel/modules/keypads/keypad_map_list.h"
#include "panel/modules/keypads/krn1350_keypads.h"
#include "panel/modules/keypads/krn6_keypads.h"
#include "panel/modules/keypads/krn_keypads.h"
#include "panel/modules/tests/keypad_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace panel::keypads_test {

using namespace keypad_test_support;

// ---- The map list --------------------------------------------------------------------------------

TEST(KeypadMapList, HoldsTheLinesOfTheBuiltModelsOnceEach) {
  // The loop works on names, not on rows: the set drops repeats, so its size equals the list's
  // Count only if no name stands twice.
  const TMapTable& list = KeypadModuleMapList();
  const std::pair<const char*, size_t> groups[] = {
      {"Map_KVU_J49_", 168}, {"Map_J49C_", 10},     {"Map_KRN1350_", 34}, {"Map_KRN1350AC_", 39},
      {"Map_KRN833_", 64},   {"Map_KRN847X_", 10},  {"Map_KRN1310_", 9},  {"Map_KRN1390_", 17},
      {"Map_KRN7XX_", 19}};
  std::set<std::string> names;
  for (const TMapEntry& row : list.Rows()) names.insert(row.Name);
  EXPECT_EQ(names.size(), list.Count());
  size_t total = 0;
  // A name belongs to a group when the prefix is found at position 0. The closing underscore
  // matters: "Map_KRN1350_" must not also take the rows of "Map_KRN1350AC_", which would count
  // those 39 rows twice.
  for (const auto& [prefix, lines] : groups) {
    size_t count = 0;
    for (const std::string& name : names) count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    EXPECT_EQ(count, lines) << prefix;
    total += lines;
  }
  // The group sizes add up to 370, so an equal Count also proves that no row lies outside the nine
  // prefixes. A new row needs its group's number and this total changed together.
  EXPECT_EQ(list.Count(), total);
  EXPECT_EQ(total, 370u);
  // Lookup ignores letter case: the lower-case key finds a row whose name is in mixed case. A key
  // that is not in the list gives an empty string and raises nothing.
  EXPECT_EQ(list.Lookup("map_krn847x_tamper"), "001 001 0026 016");
  EXPECT_EQ(list.Lookup("Map_KRN847X_Nothing"), "");
  // The FRC2 has a list of its own.
  EXPECT_EQ(FRC2ModuleMapList().Count(), 14u);
  EXPECT_EQ(FRC2ModuleMapList().Lookup("MAP_KRN6FRC_MODULEFOLLOWS"), "001 001 0018 255");
  EXPECT_EQ(list.Lookup("Map_KRN6FRC_ModuleFollows"), "");
}

// ---- The factory ---------------------------------------------------------------------------------

TEST(KeypadFactory, PicksByVersionWordAndRefusesOtherFamilies) {
  // A null ClassName marks a family, version and revision for which the factory has to return
  // nothing.
  struct Row {
    uint8_t Family, Version, Revision;
    const char* ClassName;
  };
  // The family 23 rows stand on both sides of a change of class: revision 0x29 of version 1 gives
  // the older class, 0x2A the newer one.
  const Row rows[] = {
      {23, 1, 0x29, "TKRN833_V1_00"}, {23, 1, 0x2A, "TKRN833_V1_30"}, {23, 0, 0xFF, "TKRN833_V1_30"},
      {18, 9, 9, "TKRN875"},          {19, 0, 0, "TKRN882"},          {28, 1, 0, "TKRN1310"},
      {29, 1, 0, "TKRN1390"},         {21, 1, 0, nullptr},            {24, 1, 0, nullptr},
      {16, 1, 100, nullptr},          {16, 2, 255, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " " + std::to_string(row.Version) + "." + std::to_string(row.Revision));
    TModulePtr keypad = TKeypadModule::CreateKeypad(row.Family, row.Version, row.Revision, 2);
    if (!row.ClassName) {
      EXPECT_EQ(keypad, nullptr);
      // The refused rows end here, because the checks below would dereference a null keypad.
      continue;
    }
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->ClassName(), row.ClassName);
  }
  // Every class the chain names is entered now: the J833LX too, whatever the firmware.
  for (const auto& [version, revision] : {std::pair<uint8_t, uint8_t>{1, 0}, {0, 0}, {255, 255}}) {
    // The three pairs take the lowest, a usual and the highest version word; family 17 gives the
    // same class for each.
    TModulePtr keypad = TKeypadModule::CreateKeypad(17, version, revision, 2);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->ClassName(), "TJ833LX");
  }
}

// Models whose making raises, entered under the names of the real ones.
class TRaisingKRN875 : public TKRN875 {
 public:
  // Throws from a hook that runs while CreateKeypad is still at work, so the picker itself meets
  // the failure and not the code that uses the keypad afterwards.
  void AfterCreation() override { throw std::runtime_error("no keypad"); }
};
// The same failure for a model whose picker has no guard, so that the two pickers can be compared
// in one test.
class TRaisingKRN833 : public TKRN833_V1_30 {
 public:
  void AfterCreation() override { throw std::runtime_error("no keypad"); }
};

// The raising classes take the registered names of the real ones, so CreateKeypad builds them
// without knowing it. Family 18 goes through a guarded picker, which reports on stderr and returns
// null; family 23 lets the exception reach the caller. The registry is shared by the whole
// process, so the test has to put the real classes back before it ends.
TEST(KeypadFactory, GuardedPickersTurnAFailedMakingIntoNil) {
  // Static storage lets the class records live on after the test body, as the registry they are
  // handed to does. The parent is the real class's own record, while the creating function makes
  // the raising subclass.
  static const netmsg::TClassInfo raising875("TKRN875", &TKRN875::StaticClassInfo(),
                                             &CreateModelItemInstance<TRaisingKRN875>, {});
  static const netmsg::TClassInfo raising833("TKRN833_V1_30", &TKRN833_V1_30::StaticClassInfo(),
                                             &CreateModelItemInstance<TRaisingKRN833>, {});
  // The test depends on a later registration of a name taking the place of the earlier one. If the
  // first one stayed, the calls below would make ordinary keypads.
  netmsg::RegisterClass(raising875);
  netmsg::RegisterClass(raising833);
  // The capture must begin before the failing call, since the message is written while
  // CreateKeypad runs. The text must name the class that could not be made.
  testing::internal::CaptureStderr();
  EXPECT_EQ(TKeypadModule::CreateKeypad(18, 1, 0, 2), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TKRN875"), std::string::npos);
  // The KRN-833's picker lets the failure pass.
  EXPECT_THROW(TKeypadModule::CreateKeypad(23, 1, 0x30, 2), std::runtime_error);
  // Puts the real classes back under both names; without this, later tests in the same process
  // that make these models would get the raising ones. The checks above are of the EXPECT kind,
  // which go on after a failure, so this line is still reached then.
  RegisterMappedModules();
  EXPECT_NE(TKeypadModule::CreateKeypad(18, 1, 0, 2), nullptr);
}

// With UseInternalMapping off there is no EEPROM image: size and file are both 0. FillModule and
// UpdateModule then hand the work to the owner through one event each, and the keypad's fields
// keep what the setters gave them.
TEST(KeypadFactory, KeypadOfAPanelThatDoesNotMapItsModulesOnlyRaisesTheOwnerEvents) {
  TModulePtr module = MakeKeypad(23, 1, 0x30, 42014);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->ClassName(), "TKRN833_V1_30");
  EXPECT_FALSE(module->UseInternalMapping);
  EXPECT_EQ(module->EepromManager().EEpromSize(), 0);
  EXPECT_EQ(module->EepromManager().EEpromFile().Size(), 0);
  std::vector<std::string> events;
  module->OnFillModule = [&](TPanelModule*) { events.push_back("fill"); };
  module->OnModuleFilled = [&](TPanelModule*) { events.push_back("filled"); };
  module->OnUpdateModule = [&](TPanelModule*) { events.push_back("update"); };
  auto& keypad = As<TKRN833_V1_30>(module);
  // Set before the fill, so that the check at the end shows that neither the fill nor the update
  // touched the field.
  keypad.SetContrastSetting(9);
  module->FillModule();
  // "filled" must be missing: on this path OnModuleFilled is not raised by FillModule.
  EXPECT_EQ(events, (std::vector<std::string>{"fill"}));
  module->UpdateModule();
  EXPECT_EQ(events, (std::vector<std::string>{"fill", "update"}));
  EXPECT_EQ(keypad.ContrastSetting(), 9);
  EXPECT_EQ(module->EepromManager().EEpromFile().Size(), 0);
}

// ---- Images against the goldens ------------------------------------------------------------------

// The LED keypads' edits: partition 3 on, zone 2 off and the last zone on, backlight, the
// chime's end, Beep off, no display in normal mode.
void EditLEDKeypad(TKRN7XX& k, int LastZone) {
  k.SetPartition_Enabled(3, true);
  k.SetZoneChime(2, false);
  k.SetZoneChime(LastZone, true);
  k.SetBackLightSetting(200);
  TTimeSchedule chime;
  // Only the end time changes. The start is taken from the keypad's present schedule, so
  // CheckLEDKeypad can tell whether an untouched time survives the trip through the image.
  SetTimes(chime, k.EnableChime().Schedule_StartTime(), At(23, 59));
  k.SetEnableChime(&chime);
  k.SetBeep(false);
  k.SetNo_Display_Normal_Mode(true);
}

// The counterpart of EditLEDKeypad, to be called with the same LastZone. The chime start 4:40 is
// not set by the edits; it comes from the image the keypad began with.
void CheckLEDKeypad(TKRN7XX& k, int LastZone) {
  EXPECT_TRUE(k.GetPartition_Enabled(3));
  EXPECT_FALSE(k.GetZoneChime(2));
  EXPECT_TRUE(k.GetZoneChime(LastZone));
  EXPECT_EQ(k.BackLightSetting(), 200);
  ExpectTimes(k.EnableChime(), 4, 40, 23, 59);
  EXPECT_FALSE(k.Beep());
  EXPECT_TRUE(k.No_Display_Normal_Mode());
}

// The KRN1350 line's edits: partitions 2 on and 8 off, zone chimes 9 on and 96 off, the
// chime schedule, options in bytes 36 to 39, the timer (3 is stored as 5), whole bytes and
// a zone, a user and an extra label.
void EditKRN1350(TKRN1350& k) {
  k.SetPartition_Enabled(2, true);
  k.SetPartition_Enabled(8, false);
  k.SetZoneChime(9, true);
  k.SetZoneChime(96, false);
  k.SetBeep(true);
  TTimeSchedule chime;
  // The schedule is a local that is gone once this function returns. The setter has to copy the
  // times, as the image is written only later.
  SetTimes(chime, At(7, 30), At(22, 5));
  k.SetEnableChime(&chime);
  k.SetConfidentialModeTimer(3);
  k.SetDateDisplayOption(TDateDisplayOption::tdo_ddmmyy);
  k.SetDisplayExitDelay(true);
  k.SetKeypadTamper(true);
  k.SetZoneTroubleWarning(true);
  k.SetBackLightSetting(200);
  k.SetContrastSetting(40);
  k.SetScrollingDelay(9);
  k.ZoneMessages().GetItem(0)->SetText("FRONT DOOR");
  // GetItem counts from 0: 998 is the last of the 999 user labels and 531 the last of the 532
  // extra labels. Using the ends shows that the whole address range is reached.
  k.UserMessages().GetItem(998)->SetText("LAST USER");
  k.ExtraMessages().GetItem(531)->SetText("EXTRA 532");
}

// Tamper is a parameter because TKRN1350AC_V2_00 writes a second field to the same bit. For that
// class the inherited value reads back false even though EditKRN1350 switched it on.
void CheckKRN1350(const TKRN1350& k, bool Tamper) {
  EXPECT_TRUE(k.GetPartition_Enabled(1));
  EXPECT_TRUE(k.GetPartition_Enabled(2));
  EXPECT_FALSE(k.GetPartition_Enabled(8));
  EXPECT_TRUE(k.GetZoneChime(9));
  EXPECT_FALSE(k.GetZoneChime(96));
  EXPECT_TRUE(k.Beep());
  // Muting, like DisplayCodeEntry below, is not touched by the edits. These checks catch a setter
  // or writer that spills into neighbouring options.
  EXPECT_FALSE(k.Muting());
  ExpectTimes(k.EnableChime(), 7, 30, 22, 5);
  // EditKRN1350 asked for 3; the setter raises values below 5 to 5, and that is what the image
  // holds.
  EXPECT_EQ(k.ConfidentialModeTimer(), 5);
  EXPECT_EQ(k.DateDisplayOption(), TDateDisplayOption::tdo_ddmmyy);
  EXPECT_TRUE(k.DisplayExitDelay());
  EXPECT_FALSE(k.DisplayCodeEntry());
  // The parameter type decides which KeypadTamper is read here: through TKRN1350 it is the
  // inherited one, even when the object's class has its own.
  EXPECT_EQ(k.KeypadTamper(), Tamper);
  EXPECT_TRUE(k.ZoneTroubleWarning());
  EXPECT_EQ(k.BackLightSetting(), 200);
  EXPECT_EQ(k.ContrastSetting(), 40);
  EXPECT_EQ(k.ScrollingDelay(), 9);
  // A label comes back filled up with spaces to the message's 16 characters, since the image has
  // no length for it. A label that was only set, and not read from an image, has no padding.
  EXPECT_EQ(k.ZoneMessages().GetItem(0)->Text(), Padded("FRONT DOOR"));
  EXPECT_EQ(k.UserMessages().GetItem(998)->Text(), Padded("LAST USER"));
  EXPECT_EQ(k.ExtraMessages().GetItem(531)->Text(), Padded("EXTRA 532"));
}

// The door: partitions 1 and 5, five options in bytes 37 and 39, both unlock schedules with
// their days, the six timers (0 is stored as 1).
void EditKRN1350AC(TKRN1350AC& k) {
  // The reader keypads derive from TKRN1350, so the common edits apply unchanged and only the
  // door's fields are added.
  EditKRN1350(k);
  EditReaderDoor(k);
}

void CheckKRN1350AC(const TKRN1350AC& k, bool Tamper) {
  CheckKRN1350(k, Tamper);
  EXPECT_TRUE(k.IsReader());
  CheckReaderDoor(k);
}

// Each row gives the class name, then the family, version and revision that make it, then one
// function that edits the keypad and one that checks it. The two functions belong together: a
// value changed in the first must be changed in the second, and the golden image has to agree with
// both.
const TGoldenModel kGoldenModels[] = {
    {"TKRN1310", 28, 1, 0,
     [](TPanelModule& m) {
       // The cast to a reference throws std::bad_cast when the factory made another class, so a
       // wrong pick fails the test here and does not edit the wrong object.
       auto& k = dynamic_cast<TKRN1310&>(m);
       k.SetPartitions_Displayed(6, TPartition_Displayed_of4::Partition2);
       k.SetSystemTroubleWarning(true);
       k.SetTamper(false);
       k.SetMuting(true);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
       // 3 lies below the minimum of 5; the check expects 5 after the round trip.
       k.SetConfidentialModeTimer(3);
       k.SetBackLightSetting(200);
       TTimeSchedule chime;
       SetTimes(chime, At(7, 30), At(22, 5));
       k.SetEnableChime(&chime);
       k.SetZoneChime(1, false);
       k.SetZoneChime(10, true);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1310&>(m);
       EXPECT_EQ(k.GetPartitions_Displayed(6), TPartition_Displayed_of4::Partition2);
       EXPECT_TRUE(k.SystemTroubleWarning());
       EXPECT_FALSE(k.Tamper());
       EXPECT_TRUE(k.Muting());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
       EXPECT_EQ(k.ConfidentialModeTimer(), 5);
       EXPECT_EQ(k.BackLightSetting(), 200);
       ExpectTimes(k.EnableChime(), 7, 30, 22, 5);
       EXPECT_FALSE(k.GetZoneChime(1));
       EXPECT_TRUE(k.GetZoneChime(10));
     }},
    {"TKRN1390", 29, 1, 0,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1390&>(m);
       k.SetPartitions_Displayed(8, TPartition_Displayed_of4::Partition4);
       k.SetBeep(true);
       k.SetConfidentialModeTimer(12);
       TTimeSchedule chime;
       SetTimes(chime, At(6, 15), At(18, 45));
       k.SetEnableChime(&chime);
       k.SetZoneChime(3, true);
       // Only zones 1 to 8 have a byte in this image.
       k.SetZoneChime(9, true);
       // The first and the last zone get different numbers, so a table that is shifted or written
       // in reverse shows in the check.
       k.SetZoneNumbering(1, 200);
       k.SetZoneNumbering(96, 77);
       // The list hands out its items under a more general type; the timer, base time and contact
       // fields are reached through TTimed_PGM.
       auto& pgm = dynamic_cast<TTimed_PGM&>(*k.PGMList().GetItem(0));
       pgm.PGM_EventActivation().SetEventVal(5);
       // The activation gets an event value and the deactivation a feature value. As the fields
       // differ, a writer that swaps the two events or their parts is caught.
       pgm.PGM_EventDeActivation().SetEventFeatureVal(0x12);
       pgm.SetPGM_Timer(30);
       pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
       pgm.SetPGM_Normally_closed(true);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1390&>(m);
       EXPECT_EQ(k.GetPartitions_Displayed(8), TPartition_Displayed_of4::Partition4);
       EXPECT_TRUE(k.Beep());
       EXPECT_EQ(k.ConfidentialModeTimer(), 12);
       ExpectTimes(k.EnableChime(), 6, 15, 18, 45);
       EXPECT_TRUE(k.GetZoneChime(3));
       // The edit switched zone 9 on, but the image has no place for it, so the keypad that was
       // read back shows it off.
       EXPECT_FALSE(k.GetZoneChime(9));
       EXPECT_EQ(k.GetZoneNumbering(1), 200);
       EXPECT_EQ(k.GetZoneNumbering(96), 77);
       const auto& pgm = dynamic_cast<const TTimed_PGM&>(*k.PGMList().GetItem(0));
       EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 5);
       EXPECT_EQ(pgm.PGM_EventDeActivation().EventFeatureVal(), 0x12);
       EXPECT_EQ(pgm.PGM_Timer(), 30);
       EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
       EXPECT_TRUE(pgm.PGM_Normally_closed());
     }},
    {"TKRN875", 18, 1, 0, [](TPanelModule& m) { EditLEDKeypad(dynamic_cast<TKRN7XX&>(m), 10); },
     [](TPanelModule& m) { CheckLEDKeypad(dynamic_cast<TKRN7XX&>(m), 10); }},
    {"TKRN882", 19, 1, 0,
     [](TPanelModule& m) {
       EditLEDKeypad(dynamic_cast<TKRN7XX&>(m), 20);
       // The common LED edits work on TKRN7XX, which serves both LED models; ZonesFollow is set
       // through TKRN882 itself.
       dynamic_cast<TKRN882&>(m).SetZonesFollow(TZonesFollow::zf_21to40);
     },
     [](TPanelModule& m) {
       CheckLEDKeypad(dynamic_cast<TKRN7XX&>(m), 20);
       EXPECT_EQ(dynamic_cast<TKRN882&>(m).ZonesFollow(), TZonesFollow::zf_21to40);
     }},
    {"TKRN833_V1_00", 23, 1, 0x29,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN833_V1_00&>(m);
       k.SetZoneChime(48, true);
       k.SetConfidentialMode(true);
       k.SetContrastSetting(77);
       k.ZoneMessages().GetItem(0)->SetText("FRONT DOOR");
       k.UserMessages().GetItem(0)->SetText("MASTER");
       // This text is meant to be lost: index 94 is user 95, whose slot also holds programming
       // message 1. The check expects "PROG ONE" from both lists.
       k.UserMessages().GetItem(94)->SetText("JOHN SMITH");
       // User 95's slot is programming message 1's, which is written later.
       k.ExtraProgrammingMessages().GetItem(1)->SetText("PROG ONE");
       k.ExtraTroubleMessages().GetItem(31)->SetText("AC FAIL");
       k.ExtraEventMessages().GetItem(96)->SetText("ARMED");
       k.ExtraEventMessages().GetItem(135)->SetText("LAST EVENT");
       // The miscellaneous messages have no room of their own: they stay unwritten (their
       // rows would put this one over trouble message 0).
       k.ExtraMiscMessages().GetItem(0)->SetText("MISC");
       // Only partition 3 is changed. The values expected for partitions 1, 2 and 4 (low, high,
       // none) come from the starting image and show that the neighbours' bits are left alone.
       k.SetPartition_LCD_Priority(3, TPartition_LCD_Priority::pp_Low);
       TTimeSchedule chime;
       // Here the start changes and the end is kept, the reverse of the LED edit. The check
       // therefore expects 6:07 as set and 12:13 from the starting image.
       SetTimes(chime, At(6, 7), k.EnableChime().Schedule_EndTime());
       k.SetEnableChime(&chime);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN833_V1_00&>(m);
       EXPECT_TRUE(k.GetZoneChime(48));
       EXPECT_TRUE(k.ConfidentialMode());
       EXPECT_EQ(k.ContrastSetting(), 77);
       EXPECT_EQ(k.ZoneMessages().GetItem(0)->Text(), Padded("FRONT DOOR"));
       EXPECT_EQ(k.UserMessages().GetItem(0)->Text(), Padded("MASTER"));
       EXPECT_EQ(k.UserMessages().GetItem(94)->Text(), Padded("PROG ONE"));
       EXPECT_EQ(k.ExtraProgrammingMessages().GetItem(1)->Text(), Padded("PROG ONE"));
       EXPECT_EQ(k.ExtraTroubleMessages().GetItem(31)->Text(), Padded("AC FAIL"));
       EXPECT_EQ(k.ExtraEventMessages().GetItem(96)->Text(), Padded("ARMED"));
       EXPECT_EQ(k.ExtraEventMessages().GetItem(135)->Text(), Padded("LAST EVENT"));
       // An empty text, not sixteen spaces: a message that had been read from the image would have
       // come back padded.
       EXPECT_EQ(k.ExtraMiscMessages().GetItem(0)->Text(), "");
       EXPECT_EQ(k.GetPartition_LCD_Priority(1), TPartition_LCD_Priority::pp_Low);
       EXPECT_EQ(k.GetPartition_LCD_Priority(2), TPartition_LCD_Priority::pp_High);
       EXPECT_EQ(k.GetPartition_LCD_Priority(3), TPartition_LCD_Priority::pp_Low);
       EXPECT_EQ(k.GetPartition_LCD_Priority(4), TPartition_LCD_Priority::pp_No);
       ExpectTimes(k.EnableChime(), 6, 7, 12, 13);
     }},
    {"TKRN833_V1_30", 23, 1, 0x30,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN833_V1_30&>(m);
       k.SetPartition_Enabled(4, false);
       k.UserMessages().GetItem(95)->SetText("USER 96");
       // This text is overwritten by trouble message 2 below, so the check expects "TROUBLE 2" in
       // both lists. Changing the order in which the blocks are written would turn the result
       // round.
       k.ExtraProgrammingMessages().GetItem(18)->SetText("PROG 18");
       // Trouble block 1 lies in programming block 1 and is written after it.
       k.ExtraTroubleMessages().GetItem(2)->SetText("TROUBLE 2");
       k.ExtraTroubleMessages().GetItem(20)->SetText("LOW BATTERY");
       k.ExtraMiscMessages().GetItem(0)->SetText("MISC 0");
       k.ExtraMiscMessages().GetItem(130)->SetText("MISC 130");
       k.ExtraEventMessages().GetItem(193)->SetText("EVENT 193");
       k.SetAudibleAccessFeedback(true);
       TTimeSchedule chime;
       SetTimes(chime, k.EnableChime().Schedule_StartTime(), At(21, 30));
       k.SetEnableChime(&chime);
       // 0 is raised to the minimum of 5, as the check shows.
       k.SetConfidentialModeTimer(0);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN833_V1_30&>(m);
       EXPECT_FALSE(k.GetPartition_Enabled(4));
       EXPECT_TRUE(k.GetPartition_Enabled(3));
       EXPECT_EQ(k.UserMessages().GetItem(95)->Text(), Padded("USER 96"));
       EXPECT_EQ(k.ExtraProgrammingMessages().GetItem(18)->Text(), Padded("TROUBLE 2"));
       EXPECT_EQ(k.ExtraTroubleMessages().GetItem(2)->Text(), Padded("TROUBLE 2"));
       EXPECT_EQ(k.ExtraTroubleMessages().GetItem(20)->Text(), Padded("LOW BATTERY"));
       EXPECT_EQ(k.ExtraMiscMessages().GetItem(0)->Text(), Padded("MISC 0"));
       EXPECT_EQ(k.ExtraMiscMessages().GetItem(130)->Text(), Padded("MISC 130"));
       EXPECT_EQ(k.ExtraEventMessages().GetItem(193)->Text(), Padded("EVENT 193"));
       EXPECT_TRUE(k.AudibleAccessFeedback());
       ExpectTimes(k.EnableChime(), 11, 12, 21, 30);
       EXPECT_EQ(k.ConfidentialModeTimer(), 5);
     }},
    // Byte 38 carries both options of the first firmware.
    {"TKRN1350_V1_20", 27, 1, 0x20,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350_V1_20&>(m);
       // The common edits come first; the two options that follow both lie in byte 38, so writing
       // one must keep the bit of the other.
       EditKRN1350(k);
       k.SetAudibleAccessFeedback(true);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350_V1_20&>(m);
       CheckKRN1350(k, true);
       EXPECT_TRUE(k.AudibleAccessFeedback());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
     }},
    {"TKRN1350_V2_06", 27, 2, 0x06,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350_V2_06&>(m);
       EditKRN1350(k);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350_V2_06&>(m);
       CheckKRN1350(k, true);
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
     }},
    // Bits 5 and 6 of byte 25 are the chimes of zones 78 and 79 and the reader's two follow
    // options, which are written later: options off and zones on leave both bits clear.
    {"TKRN1350AC_V1_00", 26, 1, 0x00,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V1_00&>(m);
       // These four checks secure the starting point: all of the options are on. Without them, the
       // cleared bits at the end could simply have been clear from the beginning.
       EXPECT_TRUE(k.GetZoneChime(78));
       EXPECT_TRUE(k.GetZoneChime(79));
       EXPECT_TRUE(k.Reader_Led_Follows_Part_Status());
       EXPECT_TRUE(k.Reader_Beep_Follows_Part_Status());
       k.SetReader_Led_Follows_Part_Status(false);
       k.SetReader_Beep_Follows_Part_Status(false);
       // The zones are switched on after the follow options are switched off, and still lose. What
       // counts is the order in which the update writes the fields to byte 25, not the order of
       // the setter calls.
       k.SetZoneChime(78, true);
       k.SetZoneChime(79, true);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V1_00&>(m);
       // All four read false, because both pairs are read from the same two bits. The zones'
       // setting from the edit cannot be recovered from the image.
       EXPECT_FALSE(k.GetZoneChime(78));
       EXPECT_FALSE(k.GetZoneChime(79));
       EXPECT_FALSE(k.Reader_Led_Follows_Part_Status());
       EXPECT_FALSE(k.Reader_Beep_Follows_Part_Status());
     }},
    {"TKRN1350AC_V1_20", 26, 1, 0x20,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V1_20&>(m);
       EditKRN1350AC(k);
       k.SetBeep_Part_Status(true);
       k.SetRed_Led_Part_Status(true);
       k.SetReader_GreenLED_Access_Granted(true);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V1_20&>(m);
       CheckKRN1350AC(k, true);
       EXPECT_TRUE(k.Beep_Part_Status());
       EXPECT_TRUE(k.Red_Led_Part_Status());
       EXPECT_TRUE(k.Reader_GreenLED_Access_Granted());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
     }},
    // Its own KeypadTamper lives beside the inherited one and is written last, on the same
    // bit: the inherited one on and its own off leave the bit clear.
    {"TKRN1350AC_V2_00", 26, 2, 0x00,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V2_00&>(m);
       EditKRN1350AC(k);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
       // k has the derived type, so this sets the class's own field; the TRUE left by EditKRN1350
       // stays in the inherited one.
       k.SetKeypadTamper(false);
       // The cast reads the inherited field and proves that the two are stored apart. They only
       // meet when the image is written.
       EXPECT_TRUE(static_cast<TKRN1350&>(k).KeypadTamper());
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN1350AC_V2_00&>(m);
       // Passes false for Tamper: after the trip through the image the inherited field also reads
       // the bit that the class's own field left clear.
       CheckKRN1350AC(k, false);
       EXPECT_FALSE(k.KeypadTamper());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
     }},
    // Bits 5 to 7 of byte 17 belong to no option and stay; ModuleFollows is not held to the
    // six choices.
    {"TKRN6FRC", 176, 1, 0,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN6FRC&>(m);
       // The starting values matter for the check below: partitions 1 and 3 are on and 2 is off,
       // so switching on 2 alone gives 1 to 3 on.
       EXPECT_TRUE(k.GetPartition_Enabled(1));
       EXPECT_FALSE(k.GetPartition_Enabled(2));
       EXPECT_TRUE(k.GetPartition_Enabled(3));
       EXPECT_TRUE(k.ZoneTroubleWarning());
       k.SetPartition_Enabled(2, true);
       k.SetPiezo_Buzzer(true);
       k.SetZoneTroubleWarning(false);
       k.SetModuleFollows(5);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TKRN6FRC&>(m);
       // Goes over all eight partitions, so that a write spilling into 4 to 8 is noticed as well.
       for (int p = 1; p <= 8; ++p) EXPECT_EQ(k.GetPartition_Enabled(p), p <= 3) << p;
       EXPECT_TRUE(k.Piezo_Buzzer());
       EXPECT_FALSE(k.SystemTroubleWarning());
       EXPECT_FALSE(k.ZoneTroubleWarning());
       EXPECT_EQ(k.ModuleFollows(), 5);
     }},
};

TEST(KeypadImages, DefaultImageEditedThroughTheSettersIsTheGolden) {
  // ExpectGoldenRoundTrip gets the whole row, so a class is covered here as soon as kGoldenModels
  // has an entry for it.
  for (const TGoldenModel& model : kGoldenModels) ExpectGoldenRoundTrip(model);
}

// ---- The models' rules ---------------------------------------------------------------------------

TEST(KRN6Keypads, FlagsOfOneByteReadAndWriteOnlyTheirBits) {
  TModulePtr module = MakeKeypad(28, 1, 0);
  auto& k = As<TKRN1310>(module);
  // Builds a 96-byte image: 24 zero bytes, then 0x24 at offset 24, then 71 zero bytes. 0x24 is
  // binary 0010 0100, so bits 2 and 5 alone are set and each option below must be decoded from its
  // own bit.
  LoadImage(k, std::string(24, '\0') + "\x24" + std::string(71, '\0'));
  k.FillModule();
  EXPECT_TRUE(k.Muting());
  EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
  EXPECT_EQ(k.ConfidentialModeExit(), TConfidentialModeExit::cme_AccessCode);
  EXPECT_FALSE(k.ConfidentialMode());
  EXPECT_FALSE(k.Beep());
  EXPECT_FALSE(k.Chime());
  k.UpdateModule();
  // Nothing was changed between the fill and the update, so the byte must come back as it was. A
  // writer that cleared the byte or set a neighbour's bit would give another value.
  EXPECT_EQ(ImageOf(k)[24], '\x24');

  // The timer takes 5 at least; the same value again marks nothing.
  k.SetChanged(false);
  // The mark is cleared first so that it can only come from this call. 3 is stored as 5 and
  // differs from the value read from the zero image, hence the mark; the next call with 5 finds 5
  // already there.
  k.SetConfidentialModeTimer(3);
  EXPECT_EQ(k.ConfidentialModeTimer(), 5);
  EXPECT_TRUE(k.Changed());
  k.SetChanged(false);
  k.SetConfidentialModeTimer(5);
  EXPECT_FALSE(k.Changed());

  // Zones outside 1 to 96 read false and take nothing.
  for (int64_t zone : {0, 97, -1}) {
    // The three values lie just below the range, just above it and on the negative side, which a
    // check of the upper bound alone would let through.
    k.SetZoneChime(zone, true);
    EXPECT_FALSE(k.GetZoneChime(zone)) << zone;
  }
  k.SetPartitions_Displayed(9, TPartition_Displayed_of4::Partition1);
  EXPECT_EQ(k.GetPartitions_Displayed(9), TPartition_Displayed_of4::NotDisplayed);
  // Also covers the zone calls above: the mark was cleared before them, and none of the refused
  // values may set it again.
  EXPECT_FALSE(k.Changed());
}

TEST(KRN6Keypads, NewKRN1390ShowsFourPartitionsAndCopiesWhole) {
  TModulePtr module = MakeKeypad(29, 1, 0);
  auto& k = As<TKRN1390>(module);
  // On a new keypad position 1 shows partition 1 and so on to 4, while positions 5 to 8 show
  // nothing. The cast relies on the enum's values for partitions 1 to 4 being the numbers
  // themselves.
  for (int p = 1; p <= 8; ++p)
    EXPECT_EQ(k.GetPartitions_Displayed(p),
              p <= 4 ? static_cast<TPartition_Displayed_of4>(p) : TPartition_Displayed_of4::NotDisplayed);
  EXPECT_FALSE(k.Tamper());
  ASSERT_EQ(k.PGMList().Count(), 1);
  EXPECT_EQ(k.PGMList().GetItem(0)->ClassName(), "TKRN1390_PGM");
  EXPECT_EQ(k.NbrZones(), 96);
  EXPECT_EQ(k.EepromManager().EEpromSize(), 144);

  // A change of the output marks the keypad.
  k.SetChanged(false);
  // The output is an object of its own, so its setter has to pass the change on to the keypad;
  // otherwise a keypad with only its output edited would look unchanged.
  k.PGMList().GetItem(0)->SetPGM_Timer(9);
  EXPECT_TRUE(k.Changed());

  // Gives each zone a number of its own, 101 for zone 1 up to 196 for zone 96, which still fits
  // into a byte. A copy shifted by one zone would show at once.
  for (int z = 1; z <= 96; ++z) k.SetZoneNumbering(z, static_cast<uint8_t>(z + 100));
  TTimeSchedule chime;
  SetTimes(chime, At(1, 2), At(3, 4));
  k.SetEnableChime(&chime);
  k.EventList().AddEvent(7, "Arm", 0, "", 1, 8, 1, 8, 0, -1, -1);
  TModulePtr copyModule = MakeKeypad(29, 1, 0);
  auto& copy = As<TKRN1390>(copyModule);
  // The address is kept to show that Assign copies the times into the target's own schedule.
  // Taking over the source's pointer would tie the two keypads to one object.
  const TTimeSchedule* ownSchedule = &copy.EnableChime();
  copy.Assign(k);
  for (int z = 1; z <= 96; ++z) EXPECT_EQ(copy.GetZoneNumbering(z), z + 100);
  EXPECT_EQ(&copy.EnableChime(), ownSchedule);
  ExpectTimes(copy.EnableChime(), 1, 2, 3, 4);
  ASSERT_EQ(copy.EventList().Count(), 1);
  EXPECT_EQ(copy.EventList().GetItem(0)->EventVal(), 7);
}

// The target has two events and the source one. SyncList first brings the shared position up to
// date and then throws because the counts differ, so a caller that catches the exception is left
// with a partly updated target: 9 from the source, then its own 2.
TEST(KRN6Keypads, EventListSyncTakesTheCommonPartThenRaises) {
  TKRN1390_EventList target;
  TKRN1390_EventList source;
  for (uint8_t value : {1, 2}) target.AddEvent(value, "", 0, "", 0, 0, 0, 0, 0, -1, -1);
  source.AddEvent(9, "", 0, "", 0, 0, 0, 0, 0, -1, -1);
  // Marked on purpose, so that the last check can show that the sync clears the source item's mark
  // even though the call ends in an exception.
  source.GetItem(0)->SetChanged(true);
  EXPECT_THROW(target.SyncList(&source), foundation::Exception);
  EXPECT_EQ(target.GetItem(0)->EventVal(), 9);
  EXPECT_EQ(target.GetItem(1)->EventVal(), 2);
  EXPECT_FALSE(source.GetItem(0)->Changed());
}

TEST(KRN6Keypads, ChimeTimesOutOfRangeClampOrReadMidnight) {
  // Hour byte 25, minute 70: the KRN6-840 clamps to 23:59, the KRN6-826 reads 0:00.
  TModulePtr clampModule = MakeKeypad(29, 1, 0);
  auto& clamped = As<TKRN1390>(clampModule);
  std::string image(144, '\0');
  // Bytes 139 and 140 hold the hour and minute of the chime's start in this 144-byte image. The
  // bad values go straight into the image because the time helpers would not carry them through
  // the setters.
  image[139] = 25;
  image[140] = 70;
  LoadImage(clamped, image);
  clamped.FillModule();
  // Both parts are brought down to their own maximum, 25 to 23 and 70 to 59.
  EXPECT_EQ(GetHourOfTime(clamped.EnableChime().Schedule_StartTime()), 23);
  EXPECT_EQ(GetMinuteOfTime(clamped.EnableChime().Schedule_StartTime()), 59);

  TModulePtr plainModule = MakeKeypad(28, 1, 0);
  auto& plain = As<TKRN1310>(plainModule);
  std::string plainImage(96, '\0');
  // The same bad pair at this model's offsets, 60 and 61 of 96 bytes. Here the time is dropped as
  // a whole and not brought into range.
  plainImage[60] = 25;
  plainImage[61] = 70;
  LoadImage(plain, plainImage);
  plain.FillModule();
  // A time is kept as a fraction of a day, so 0 is midnight. A chime start of 0 may therefore be a
  // real 0:00 or a pair of bytes that made no time.
  EXPECT_EQ(plain.EnableChime().Schedule_StartTime(), 0);
  EXPECT_EQ(EncodeKeypadTime(24, 0), 0);
  // A day that does not exist, such as 30 February, falls back to 1 January 2000. The next line
  // shows that 28 February of the same year passes unchanged.
  EXPECT_EQ(EncodeKeypadDate(2021, 2, 30), platform::EncodeDateTime(2000, 1, 1));
  EXPECT_EQ(EncodeKeypadDate(2021, 2, 28), platform::EncodeDateTime(2021, 2, 28));
}

TEST(KRNKeypads, OptionsOfTheKRN833AndItsPriorities) {
  TModulePtr module = MakeKeypad(23, 1, 0x29);
  auto& k = As<TKRN833_V1_00>(module);
  EXPECT_EQ(k.NbrPartitions(), 4);
  EXPECT_EQ(k.NbrZones(), 48);
  EXPECT_EQ(k.ModuleName(), u"KRN-833 1.0");
  // Filled with spaces, so that the message areas read as blank texts; the two bytes under test
  // are then set on their own.
  std::string image(16384, ' ');
  // 0x30 sets bits 4 and 5, and exactly two of the five options checked below are on.
  image[25] = 0x30;
  // 0x11 sets bits 0 and 4, the two that belong to partition 1.
  image[47] = 0x11;
  LoadImage(k, image);
  k.FillModule();
  EXPECT_TRUE(k.ConfidentialMode());
  EXPECT_TRUE(k.PressBtnForNormalMode());
  EXPECT_FALSE(k.DisplayCodeEntry());
  EXPECT_FALSE(k.DisplayExitDelay());
  EXPECT_FALSE(k.DisplayEntryDelay());
  // Both bits of partition 1: no priority.
  EXPECT_EQ(k.GetPartition_LCD_Priority(1), TPartition_LCD_Priority::pp_No);
  // This model has four partitions; asking for a fifth gives pp_No and does not read another
  // partition's bits.
  EXPECT_EQ(k.GetPartition_LCD_Priority(5), TPartition_LCD_Priority::pp_No);

  TModulePtr other = MakeKeypad(23, 1, 0x30);
  auto& v130 = As<TKRN833_V1_30>(other);
  v130.SetConfidentialModeTimer(0);
  EXPECT_EQ(v130.ConfidentialModeTimer(), 5);
  // A message text is cut to the message's 16 characters.
  v130.ZoneMessages().GetItem(0)->SetText("ABCDEFGHIJKLMNOPQRST");
  // Of the twenty letters the first sixteen stay, up to P. The cut happens in SetText, before an
  // image is involved.
  EXPECT_EQ(v130.ZoneMessages().GetItem(0)->Text(), "ABCDEFGHIJKLMNOP");
}

TEST(KRNKeypads, AssignOfTheLEDKeypadsCopiesFlagsAndTimes) {
  TModulePtr sourceModule = MakeKeypad(18, 1, 0);
  auto& source = As<TKRN875>(sourceModule);
  // Odd partitions on, even ones off, and every third zone on. With such mixed patterns a copy
  // that sets everything alike, or is shifted by one, cannot pass.
  for (int p = 1; p <= 4; ++p) source.SetPartition_Enabled(p, p % 2 == 1);
  for (int z = 1; z <= 10; ++z) source.SetZoneChime(z, z % 3 == 0);
  TTimeSchedule chime;
  SetTimes(chime, At(5, 6), At(7, 8));
  source.SetEnableChime(&chime);
  TModulePtr targetModule = MakeKeypad(18, 1, 0);
  auto& target = As<TKRN875>(targetModule);
  const TTimeSchedule* own = &target.EnableChime();
  target.Assign(source);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(target.GetPartition_Enabled(p), p % 2 == 1) << p;
  for (int z = 1; z <= 10; ++z) EXPECT_EQ(target.GetZoneChime(z), z % 3 == 0) << z;
  // The target must still have its own schedule object, with only the times copied into it.
  EXPECT_EQ(&target.EnableChime(), own);
  ExpectTimes(target.EnableChime(), 5, 6, 7, 8);
  // Its own schedule given back changes nothing.
  target.SetChanged(false);
  target.SetEnableChime(&target.EnableChime());
  EXPECT_FALSE(target.Changed());
}

TEST(KRN1350Keypads, EachFirmwareHasItsNameFileAndSizes) {
  struct Row {
    // Word holds the version in its high byte and the revision in its low byte: 0x206 stands for
    // version 2, revision 6.
    uint8_t Family;
    uint16_t Word;
    const char* ClassName;
    const char16_t* ModuleName;
    const char16_t* DefaultFile;
  };
  // Several words lie between two named firmwares and have to give the earlier class, such as
  // 0x199 for TKRN1350_V1_20 and 0x201 for TKRN1350_V2_00. Classes may share a default file: the
  // first three rows all name the 1_00 one.
  const Row rows[] = {
      {27, 0x100, "TKRN1350_V1_00", u"KRN6-833", u"KRN6-833_50_1B_1_00_English_000_Default.dft"},
      {27, 0x199, "TKRN1350_V1_20", u"KRN6-833", u"KRN6-833_50_1B_1_00_English_000_Default.dft"},
      {27, 0x201, "TKRN1350_V2_00", u"", u"KRN6-833_50_1B_1_00_English_000_Default.dft"},
      {27, 0x202, "TKRN1350_V2_02", u"", u"KRN6-833_50_1B_2_02_English_000_Default.dft"},
      {27, 0x203, "TKRN1350_V2_03", u"", u"KRN6-833_50_1B_2_03_English_000_Default.dft"},
      {27, 0x206, "TKRN1350_V2_06", u"", u"KRN6-833_50_1B_2_06_English_000_Default.dft"},
      {26, 0x100, "TKRN1350AC_V1_00", u"KRN6-833AC", u"KRN6-833AC_49_1A_1_00_English_000_Default.dft"},
      {26, 0x130, "TKRN1350AC_V1_20", u"KRN6-833AC", u"KRN6-833AC_49_1A_1_00_English_000_Default.dft"},
      {26, 0x200, "TKRN1350AC_V2_00", u"KRN6-833AC", u"KRN6-833AC_49_1A_2_00_English_000_Default.dft"},
      {26, 0x202, "TKRN1350AC_V2_02", u"KRN6-833AC", u"KRN6-833AC_49_1A_2_02_English_000_Default.dft"},
      {26, 0x204, "TKRN1350AC_V2_03", u"KRN6-833AC", u"KRN6-833AC_49_1A_2_03_English_000_Default.dft"},
      {26, 0x11A, "TKRN1350AC_V2_06", u"KRN6-833AC", u"KRN6-833AC_49_1A_2_06_English_000_Default.dft"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ClassName);
    // Splits the word for the factory: the shift leaves the version, and the cast to a byte keeps
    // only the revision.
    TModulePtr module = MakeKeypad(row.Family, static_cast<uint8_t>(row.Word >> 8), static_cast<uint8_t>(row.Word));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), row.ClassName);
    // The family 26 keypads also pass this cast, since they derive from TKRN1350; that lets one
    // set of checks serve both families.
    auto& k = As<TKRN1350>(module);
    EXPECT_EQ(k.ModuleName(), row.ModuleName);
    EXPECT_EQ(k.DefaultFileName(), row.DefaultFile);
    // Of the two families in the table, only 26 has the reader and door part.
    EXPECT_EQ(k.IsReader(), row.Family == 26);
    EXPECT_EQ(k.NbrPartitions(), 8);
    EXPECT_EQ(k.NbrZones(), 96);
    EXPECT_EQ(k.EepromManager().EEpromSize(), 32768);
    EXPECT_EQ(k.ModuleInputs().Count(), 1);
    EXPECT_EQ(k.ZoneMessages().Count(), 96);
    EXPECT_EQ(k.UserMessages().Count(), 999);
    EXPECT_EQ(k.ExtraMessages().Count(), 532);
  }
  TModulePtr frc2 = MakeKeypad(176, 1, 0);
  auto& annunciator = As<TKRN6FRC>(frc2);
  EXPECT_EQ(annunciator.ModuleName(), u"KRN6-FRC");
  EXPECT_EQ(annunciator.DefaultFileName(), u"QFRCV1R1.dft");
  EXPECT_EQ(annunciator.NbrPartitions(), 8);
  EXPECT_EQ(annunciator.NbrZones(), 0);
  EXPECT_EQ(annunciator.EepromManager().EEpromSize(), 32);
  // The interval ends one byte past the image, as the layout gives it.
  ASSERT_EQ(annunciator.AddressList().Count(), 1);
  EXPECT_EQ(annunciator.AddressList().GetItem(0)->StartAddress, 16);
  EXPECT_EQ(annunciator.AddressList().GetItem(0)->EndAddress, 32);
  EXPECT_TRUE(annunciator.AddressList().GetItem(0)->ToBroadcast);
}

// The cases run in order on one keypad, and some depend on the case before them. Set makes the
// change, Get reads the value back as an int, Stored is the value expected, and Marks says whether
// the keypad must then count as changed.
TEST(KRN1350Keypads, SettersWithTheirBoundsAndMarks) {
  TModulePtr module = MakeKeypad(26, 2, 0);
  auto& k = As<TKRN1350AC_V2_00>(module);
  struct Case {
    const char* Name;
    std::function<void()> Set;
    std::function<int()> Get;
    int Stored;
    bool Marks;
  };
  // A separate object with the same times as the keypad's own schedule, needed for the case that
  // tells an equal schedule from the identical one.
  TTimeSchedule sameChime;
  sameChime.Assign(k.EnableChime());
  // "timer 5 again" marks nothing only because "timer 0" has just stored 5, and "unlocked period
  // 1" relies in the same way on the 1 left by the case before it. Reordering these rows, or
  // putting one between them that changes the same field, breaks the expected marks.
  const Case cases[] = {
      {"timer 0", [&] { k.SetConfidentialModeTimer(0); }, [&] { return k.ConfidentialModeTimer(); }, 5, true},
      {"timer 5 again", [&] { k.SetConfidentialModeTimer(5); }, [&] { return k.ConfidentialModeTimer(); }, 5, false},
      {"timer 255", [&] { k.SetConfidentialModeTimer(255); }, [&] { return k.ConfidentialModeTimer(); }, 255, true},
      {"unlocked period 0", [&] { k.SetDoorUnlockedPeriod(0); }, [&] { return k.DoorUnlockedPeriod(); }, 1, true},
      {"unlocked period 1", [&] { k.SetDoorUnlockedPeriod(1); }, [&] { return k.DoorUnlockedPeriod(); }, 1, false},
      {"extension 0", [&] { k.SetDoorUnlockedPeriodExtension(0); }, [&] { return k.DoorUnlockedPeriodExtension(); }, 1, true},
      {"left open interval 0", [&] { k.SetDoorLeftOpenInterval(0); }, [&] { return k.DoorLeftOpenInterval(); }, 1, true},
      {"pre-alarm 0", [&] { k.SetDoorLeftOpenPreAlarmTimer(0); }, [&] { return k.DoorLeftOpenPreAlarmTimer(); }, 1, true},
      {"beep left open 0", [&] { k.SetBeepTimerForDoorLeftOpen(0); }, [&] { return k.BeepTimerForDoorLeftOpen(); }, 1, true},
      {"beep forced 0", [&] { k.SetBeepTimerForDoorForcedOpen(0); }, [&] { return k.BeepTimerForDoorForcedOpen(); }, 1, true},
      {"beep forced 200", [&] { k.SetBeepTimerForDoorForcedOpen(200); }, [&] { return k.BeepTimerForDoorForcedOpen(); }, 200, true},
      // Another schedule marks the keypad even when it holds the same times; its own given
      // back marks nothing.
      {"equal chime", [&] { k.SetEnableChime(&sameChime); }, [] { return 0; }, 0, true},
      {"own chime", [&] { k.SetEnableChime(&k.EnableChime()); }, [] { return 0; }, 0, false},
      {"own unlock", [&] { k.SetEnableChime1(&k.EnableChime1()); }, [] { return 0; }, 0, false},
      // The character set is stored and marked; the map and code page stay.
      {"charset 177", [&] { k.SetLCDCharSet(177); }, [&] { return k.LCDCharSet(); }, 177, true},
      {"partition 9", [&] { k.SetPartition_Enabled(9, true); }, [&] { return k.GetPartition_Enabled(9); }, 0, false},
      {"door partition 0", [&] { k.SetDoorPartition(0, true); }, [&] { return k.GetDoorPartition(0); }, 0, false},
  };
  // Taken before the cases run, so that the check after the loop shows that storing character set
  // 177 leaves the map and code page as they were.
  const foundation::TCharsetMap map = k.CharsetMap();
  const uint16_t codePage = k.CodePage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the mark left by the case before, or by the making of the keypad; otherwise the cases
    // that expect no mark would fail.
    k.SetChanged(false);
    c.Set();
    EXPECT_EQ(c.Get(), c.Stored);
    EXPECT_EQ(k.Changed(), c.Marks);
  }
  EXPECT_EQ(k.CharsetMap(), map);
  EXPECT_EQ(k.CodePage, codePage);

  // The readers take the timer bytes as they are.
  LoadImage(k, std::string(32768, '\0'));
  k.FillModule();
  // The lower bounds of 1 and 5 belong to the setters alone. A zero byte in the image stays 0
  // after the fill, so code that uses these timers can meet values below the setters' minimum.
  EXPECT_EQ(k.DoorLeftOpenInterval(), 0);
  EXPECT_EQ(k.BeepTimerForDoorForcedOpen(), 0);
  EXPECT_EQ(k.ConfidentialModeTimer(), 0);
}

TEST(KRN1350Keypads, AssignCopiesMessageListsOnlyOfTheSameCount) {
  TModulePtr sourceModule = MakeKeypad(26, 2, 0);
  auto& source = As<TKRN1350AC_V2_00>(sourceModule);
  EditKRN1350AC(source);
  // Leaves the source with its two tamper fields apart: the inherited one on from EditKRN1350, its
  // own one off. Assign has to copy each into its counterpart.
  source.SetKeypadTamper(false);
  source.SetTimeFormat(TTimeFormat::tf_AMPM);
  source.SetLCDCharSet(178);
  // One zone message more than a keypad has: that list is not copied.
  source.ZoneMessages().AddMessages(1);
  // The target is new and has 96 zone messages against the source's 97.
  TModulePtr targetModule = MakeKeypad(26, 2, 0);
  auto& target = As<TKRN1350AC_V2_00>(targetModule);
  const TIntervalSchedule* own = &target.EnableChime1();
  target.Assign(source);
  // Still empty, although the source has "FRONT DOOR" there: with unequal counts the whole list is
  // skipped, not only the extra message. The user and extra lists have equal counts and are
  // copied.
  EXPECT_EQ(target.ZoneMessages().GetItem(0)->Text(), "");
  // No padding here, unlike in CheckKRN1350, as the texts went from object to object and not
  // through an image.
  EXPECT_EQ(target.UserMessages().GetItem(998)->Text(), "LAST USER");
  EXPECT_EQ(target.ExtraMessages().GetItem(531)->Text(), "EXTRA 532");
  EXPECT_EQ(&target.EnableChime1(), own);
  ExpectTimes(target.EnableChime1(), 8, 0, 17, 30);
  // 0x41 has bits 0 and 6 set, so two days of the second unlock schedule must have come across
  // together with its times.
  EXPECT_EQ(BitSetToByte(target.EnableChime2().DaysSchedules()), 0x41);
  EXPECT_TRUE(target.GetPartition_Enabled(2));
  EXPECT_TRUE(target.GetDoorPartition(5));
  EXPECT_TRUE(target.GetZoneChime(9));
  EXPECT_TRUE(target.Unlock_On_Rex());
  EXPECT_EQ(target.DoorUnlockedPeriod(), 1);
  EXPECT_EQ(target.ScrollingDelay(), 9);
  EXPECT_EQ(target.LCDCharSet(), 178);
  EXPECT_TRUE(static_cast<TKRN1350&>(target).KeypadTamper());
  EXPECT_FALSE(target.KeypadTamper());
  EXPECT_EQ(target.TimeFormat(), TTimeFormat::tf_AMPM);
}

TEST(KRN1350Keypads, WithoutInternalMappingEachFirmwareOnlyRaisesTheOwnerEventsOnce) {
  TModulePtr modules[] = {MakeKeypad(26, 1, 0x20, 42014), MakeKeypad(26, 2, 0x03, 42014),
                          MakeKeypad(176, 1, 0, 42014), MakeKeypad(27, 1, 0x20)};
  // The last keypad is made with internal mapping and has it switched off afterwards. The flag
  // must be obeyed when FillModule and UpdateModule run, not only when the keypad is made.
  modules[3]->UseInternalMapping = false;
  for (TModulePtr& module : modules) {
    ASSERT_NE(module, nullptr);
    SCOPED_TRACE(module->ClassName());
    EXPECT_FALSE(module->UseInternalMapping);
    std::vector<std::string> events;
    module->OnFillModule = [&](TPanelModule*) { events.push_back("fill"); };
    module->OnModuleFilled = [&](TPanelModule*) { events.push_back("filled"); };
    module->OnUpdateModule = [&](TPanelModule*) { events.push_back("update"); };
    module->FillModule();
    module->UpdateModule();
    // The whole sequence is compared, so a second "fill" raised from another level of the class
    // chain fails just as a missing event or a "filled" does.
    EXPECT_EQ(events, (std::vector<std::string>{"fill", "update"}));
  }
}

TEST(FRC2Module, ModuleFollowsListIsInTheOwnersLanguage) {
  TModulePtr module = MakeKeypad(176, 1, 0, 2);
  auto& k = As<TKRN6FRC>(module);
  EXPECT_TRUE(k.UseInternalMapping);
  // The order of the texts matters and the repeated "Future Use" entries are places of their own:
  // with six entries the last has index 5.
  const std::vector<std::u16string> defaults = {u"Partitions Status", u"Future Use",    u"Future Use",
                                                u"Future Use",        u"Zones 1 To 48", u"Zones 49 To 96"};
  EXPECT_EQ(k.ModuleFollowsList(), defaults);

  // Refilled through a translation handler: the six texts are replaced, not added to.
  k.OnTextLanguage = [](TPanelModule*, const std::u16string& Key, std::u16string& Text) { Text = u"[" + Key + u"]"; };
  // The handler puts each key in brackets, so the result shows both which keys are asked for and
  // in which order. Six entries afterwards prove that the old list was emptied first.
  k.FillModuleFollowsList();
  EXPECT_EQ(k.ModuleFollowsList(),
            (std::vector<std::u16string>{u"[C_Partition_Status]", u"[C_Future_Use]", u"[C_Future_Use]",
                                         u"[C_Future_Use]", u"[C_Zone_1_To_48]", u"[C_Zones_49_To_96]"}));
  k.OnTextLanguage = [](TPanelModule*, const std::u16string&, std::u16string& Text) { Text = u"  "; };
  // A translation of blanks only counts as none, and each entry falls back to its built-in text.
  k.FillModuleFollowsList();
  EXPECT_EQ(k.ModuleFollowsList(), defaults);

  // ModuleFollows round-trips through byte 18 whatever the list holds.
  LoadImage(k, std::string(32, '\0'));
  // The list has just been refilled several times, and its texts play no part in what is stored:
  // the number 5 itself goes into byte 18.
  k.SetModuleFollows(5);
  k.UpdateModule();
  EXPECT_EQ(ImageOf(k)[18], 5);
  TModulePtr copyModule = MakeKeypad(176, 1, 0, 2);
  auto& copy = As<TKRN6FRC>(copyModule);
  LoadImage(copy, ImageOf(k));
  copy.FillModule();
  EXPECT_EQ(copy.ModuleFollows(), 5);
}

// ---- LCD messages --------------------------------------------------------------------------------

TEST(KeypadMessages, HebrewLabelRoundTripsThroughTheDisplayOrder) {
  // The bytes are UTF-8, two for each letter, in reading order with a space between the two groups
  // of three.
  const std::string label = "\xD7\x90\xD7\x91\xD7\x92 \xD7\x93\xD7\x94\xD7\x95";  // alef bet gimel, dalet he vav
  TModulePtr module = MakeKeypad(23, 1, 0x30);
  auto& k = As<TKRN833_V1_30>(module);
  k.SetLCDCharSet(177);
  // The code page is set separately from the character set. Both keypads in this test need the
  // same pair, or the text would be converted differently on the way back.
  k.CodePage = 1255;
  // The fill must come before SetText, as it loads the messages from the image and would replace
  // the label.
  k.FillModule();
  k.ZoneMessages().GetItem(0)->SetText(label);
  k.UpdateModule();
  // On the LCD the label stands reversed, each letter through the character map.
  const std::string image = ImageOf(k);
  // The codes expected on the display, in reversed order. The space stays fourth, because three
  // letters stand on each side of it.
  const uint8_t shown[] = {154, 158, 205, 32, 155, 157, 156};
  // Zone message 0 takes the 16 bytes from offset 48. The label fills seven of them, and the other
  // nine must be spaces.
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(static_cast<uint8_t>(image[48 + i]), i < sizeof shown ? shown[i] : 32) << i;

  // A second keypad reads the image, so the label can only come from the bytes and not from the
  // text still held by the first one.
  TModulePtr readerModule = MakeKeypad(23, 1, 0x30);
  auto& reader = As<TKRN833_V1_30>(readerModule);
  reader.SetLCDCharSet(177);
  reader.CodePage = 1255;
  LoadImage(reader, image);
  reader.FillModule();
  // Reading undoes the character map as well as the reversal, and the trailing spaces do not move
  // to the front of the label.
  EXPECT_EQ(reader.ZoneMessages().GetItem(0)->Text(), label);
}

TEST(KeypadMessages, MessageOfSixteenHebrewLettersIsReadAndWrittenWhole) {
  // Sixteen letters alef to samekh (code page 1255: 224 to 240, none of the letters the
  // default map has no code for), two bytes each in UTF-8.
  const uint8_t letters[16] = {224, 225, 226, 227, 228, 229, 231, 232, 233, 234, 235, 241, 242, 243, 244, 245};
  foundation::TCharsetMap map;
  // The map is indexed by the character's code page value and gives the code used on the display.
  foundation::FillDefaultCharsetMap(map);
  std::string image(16384, ' ');
  // The image is built directly with display codes in the order of the array. Unlike the test
  // above, this one does not set character set 177, and the text is expected in the same order.
  for (size_t i = 0; i < 16; ++i) image[48 + i] = static_cast<char>(map[letters[i]]);
  TModulePtr module = MakeKeypad(23, 1, 0x30);
  auto& k = As<TKRN833_V1_30>(module);
  k.CodePage = 1255;
  LoadImage(k, image);
  k.FillModule();
  const std::string text = k.ZoneMessages().GetItem(0)->Text();
  // Sixteen characters make 32 bytes here. The message's limit of 16 has to count characters: a
  // limit on bytes would keep only half of the text.
  EXPECT_EQ(text.size(), 32u);
  const std::string raw(letters, letters + 16);
  EXPECT_EQ(text, foundation::AnsiToUnicodeCP(foundation::AnsiString(raw), 1255));
  k.UpdateModule();
  // The way back must also keep all sixteen letters and give the same display codes that were
  // read.
  EXPECT_EQ(ImageOf(k).substr(48, 16), image.substr(48, 16));
}

// A keypad whose list lacks every key: nothing is read or written, nothing raises.
class TKRN875WithoutMaps : public TKRN875 {
 protected:
  // The table is static because a reference to it is returned. Made from an empty span, it has no
  // row, so a lookup finds nothing.
  const TMapTable& MapList() const override {
    static const TMapTable empty{std::span<const TMapEntry>()};
    return empty;
  }
};

TEST(KeypadMessages, KeysTheListLacksReadAndWriteNothing) {
  // Made directly and not through the factory, which knows only the registered classes.
  auto keypad = CreatePanelModule<TKRN875WithoutMaps>();
  // A pattern that is neither zero nor blank, so that a stray write of a cleared byte or a space
  // would show.
  const std::string image(48, '\x5A');
  LoadImage(*keypad, image);
  // Both values are set before the fill: if the fill read anything for them, they would not keep
  // what was set here.
  keypad->SetBackLightSetting(3);
  keypad->SetZoneChime(2, true);
  keypad->FillModule();
  EXPECT_EQ(keypad->BackLightSetting(), 3);
  EXPECT_TRUE(keypad->GetZoneChime(2));
  keypad->UpdateModule();
  EXPECT_EQ(ImageOf(*keypad), image);
}

TEST(KeypadMessages, ListRoutinesStopAtTheListEnd) {
  TModulePtr module = MakeKeypad(23, 1, 0x30);
  auto& k = As<TKRN833_V1_30>(module);
  std::string image(16384, 'x');
  LoadImage(k, image);
  // The checks below show how this map places the messages: occurrence 1 at byte 48, and each
  // further one 16 bytes on.
  const std::string map = "016 016 00048 255";
  TModuleZoneMessageList list;
  list.AddMessages(48);
  // Each text carries its index, so the checks can tell which message landed in which place.
  for (int n = 0; n < 48; ++n) list.GetItem(n)->SetText("M" + std::to_string(n));

  // Count -1 from 40: the eight messages the list has, at occurrences 1 to 8.
  k.WriteMessageList(list, map, 16, -1, 40);
  // From index 40 the list has eight messages left, M40 to M47. They fill bytes 48 to 175, and
  // from byte 176 on the 'x' of the image must be untouched.
  std::string written = ImageOf(k);
  EXPECT_EQ(written.substr(48, 16), Padded("M40"));
  EXPECT_EQ(written.substr(48 + 7 * 16, 16), Padded("M47"));
  EXPECT_EQ(written.substr(48 + 8 * 16, 16), std::string(16, 'x'));
  // More than the list holds, or nothing at all: the list's end, and Count 0 does nothing.
  k.WriteMessageList(list, map, 16, 100, 46);
  // Neither this call, with Count 0, nor the next one, with an empty map, may change the image;
  // the checks below still see what the call with Count 100 wrote.
  k.WriteMessageList(list, map, 16, 0, 0);
  k.WriteMessageList(list, "", 16, 5, 0);
  written = ImageOf(k);
  EXPECT_EQ(written.substr(48, 16), Padded("M46"));
  EXPECT_EQ(written.substr(48 + 16, 16), Padded("M47"));
  // Left over from the first write: from index 46 only two messages remained, so the third place
  // was not written again and still has M42.
  EXPECT_EQ(written.substr(48 + 2 * 16, 16), Padded("M42"));

  // Count -1 reads the whole list and gives each message the length read.
  TModuleZoneMessageList read;
  // Messages have to exist before reading, as the read routines fill the items a list has and do
  // not add any.
  read.AddMessages(48);
  k.ReadMessageList(read, "032 032 00048 255", 32, -1, 0);
  EXPECT_EQ(read.GetItem(0)->MaxLength(), 32u);
  // With a length of 32, one message spans two of the 16-byte places written before, M46 and M47.
  EXPECT_EQ(read.GetItem(0)->Text(), Padded("M46") + Padded("M47"));
  EXPECT_EQ(read.GetItem(47)->MaxLength(), 32u);
  k.ReadMessageList(read, map, 16, 10, 44);
  EXPECT_EQ(read.GetItem(44)->Text(), Padded("M46"));
  // Ten were asked for from index 44, but only four items are left. They take the first four
  // places in turn, so item 47 gets the fourth one, M43 from the first write.
  EXPECT_EQ(read.GetItem(47)->Text(), Padded("M43"));
  // A block reads its items from the block's address on and leaves MaxLength alone.
  TModuleZoneMessageList block;
  block.AddMessages(4);
  // 20 differs from the length 16 used for the read, so the last check can tell whether the
  // routine changed it.
  block.GetItem(3)->SetMaxLength(20);
  // The map starts at byte 64, the second place, and the first item filled is 2. The 6 reaches
  // past the four items of the list, so reading ends with item 3: M47 goes to item 2 and M42 to
  // item 3.
  k.ReadMessageBlock(block, "016 016 00064 255", 2, 6, 16);
  EXPECT_EQ(block.GetItem(2)->Text(), Padded("M47"));
  EXPECT_EQ(block.GetItem(3)->Text(), Padded("M42"));
  EXPECT_EQ(block.GetItem(3)->MaxLength(), 20u);
}

}  // namespace panel::keypads_test
