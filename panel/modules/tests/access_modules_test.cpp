// The access modules: the map list, the factory's version word, images programmed through the
// setters against goldens built from the field layouts (and read back twice), and the
// controllers' own rules.
#include "panel/default_file.h"
#include "panel/modules/bus/access_module_map_list.h"
#include "panel/modules/bus/bxn32_v4_50.h"
#include "panel/modules/bus/bxn33.h"
#include "panel/modules/bus/bxn34.h"
#include "panel/modules/bus/krn6_bxn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace panel::access_modules_test {

// Without HRVS_TEST_DATA the current directory is taken, so "TKRN6_BXN31.golden" becomes
// "./mapped_modules/TKRN6_BXN31.golden". A run from elsewhere without the variable finds no files.
std::string AccessDataFile(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return std::string(dir ? dir : ".") + "/mapped_modules/" + Name;
}

std::string AccessFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  // EXPECT and not ASSERT, since ASSERT needs a function returning void. A missing file marks the
  // test failed and gives an empty string; for a golden the size check that follows then stops the
  // test.
  EXPECT_TRUE(in.good()) << Path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the bytes out, so a string taken before an update stays as it was and can be compared
// with a later one. A module without an image gives an empty string, which several tests count on.
std::string FileImageOf(const TPanelModule& Module) {
  const TDSMemoryStream& image = Module.EepromManager().EEpromFile();
  return std::string(reinterpret_cast<const char*>(image.Memory()), static_cast<size_t>(image.Size()));
}

// A door controller (family 24) of the Solvanta panel, which maps its modules; with an image,
// the stored file and device images the module factory copies in.
TModulePtr MakeController(uint8_t Version, uint8_t Revision, const std::string* Image = nullptr) {
  // The module type is the family in hexadecimal: "0018" is 0x18 = 24, as "0061" further down is
  // 0x61 = 97. With no stored streams the module has just what its making gave it.
  if (!Image) return CreateModule("0018", nullptr, nullptr, Version, Revision, 173, nullptr, 0, 0);
  TDSMemoryStream stored;
  stored.SetBytes(reinterpret_cast<const uint8_t*>(Image->data()), Image->size());
  // One stream serves as file image and as device image, so the two start equal. It is a local and
  // gone on return: the module has to own copies.
  return CreateModule("0018", &stored, &stored, Version, Revision, 173, nullptr, 0, 0);
}

platform::DateTime At(int Hour, int Minute) { return (Hour * 60 + Minute) / 1440.0; }

void ExpectTime(platform::DateTime Time, int Hour, int Minute) {
  EXPECT_EQ(GetHourOfTime(Time), Hour);
  EXPECT_EQ(GetMinuteOfTime(Time), Minute);
}

// Among the sets used below, 0x3E has bits 1 to 5, 0xC1 bits 0, 6 and 7, 0x7E bits 1 to 6 and 0x80
// bit 7 alone.
TDaysSchedules DaysOf(uint8_t Bits) { return ByteToBitSet(Bits); }

// ---- The map list and the factory ----------------------------------------------------------------

TEST(AccessModuleMapList, HoldsTheControllersRowsOnceEachWithTheV450RowsLast) {
  const auto rows = AccessModuleMapList().Rows();
  // 84 + 93 + 26 = 203 rows: the BXN33's stand at 84 to 176, the V4.50's at 177 to 202. ASSERT
  // ends the test here on another count, as the loop below indexes up to 176 without a check. A
  // row added to a map needs its number changed here and in the loops.
  ASSERT_EQ(rows.size(), 84u + 93u + 26u);
  std::set<std::string> keys;
  for (const TMapEntry& row : rows) {
    std::string key = row.Name;
    // Keys are compared in lower case since the list is searched without regard to case: two rows
    // that differ only in case would answer to the same key. The cast to unsigned char is needed
    // because tolower is undefined for negative values, which a plain char can hold.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(keys.insert(key).second) << row.Name;
  }
  for (size_t k = 84; k < 84 + 93; ++k) EXPECT_EQ(std::string(rows[k].Name).rfind("Map_KRN6BXN33_", 0), 0u);
  for (size_t k = 84 + 93; k < rows.size(); ++k)
    EXPECT_EQ(std::string(rows[k].Name).rfind("Map_KRN6BXN32_V4.50_", 0), 0u);
  EXPECT_EQ(AccessModuleMapList().Lookup("map_krn6bxn32_v4.21_cardandpinrequiredtodisarm"), "001 001 0054 016");
  // The BXN33's reader asks for the second special option in another spelling than the row's.
  const TMapEntry* reopen = AccessModuleMapList().Find("Map_KRN6BXN33_ReOpenOnREX");
  ASSERT_NE(reopen, nullptr);
  // Name is a C string, so STREQ compares the letters; EXPECT_EQ would compare the pointers. The
  // row keeps its own spelling, "Reopen", though "ReOpen" was asked for.
  EXPECT_STREQ(reopen->Name, "Map_KRN6BXN33_ReopenOnREX");
  EXPECT_EQ(AccessModuleMapList().Lookup("Map_KRN6BXN33_ReOpenOnREX"), "001 001 0056 002");
}

// The version word: the revision's decimal digits read as hexadecimal, plus version x 256,
// modulo 2^16; then the bands of family 24.
TEST(AccessModuleFactory, VersionWordPicksTheFirmwareClass) {
  struct TRow {
    uint8_t Version, Revision;
    uint16_t Word;
    const char* ClassName;  // nullptr: none
  };
  // 2.150 gives 0x200 + 0x150 = 0x350, a BXN31, and 2.221 gives 0x421, the same word as 4.21.
  // Revision 100 carries into the version: 1.100 is 0x200, the word of 2.0, and 4.100 is 0x500,
  // above the last band. 255.255 gives 0xFF00 + 0x255 = 0x10155, cut to 0x0155. The pairs 4.29 and
  // 4.30, and 4.39 and 4.40, stand on the two sides of a band's edge.
  constexpr TRow kRows[] = {
      {1, 5, 0x0105, "TKRN6_BXN2P"},          {1, 99, 0x0199, "TKRN6_BXN2P"},
      {1, 100, 0x0200, "TKRN6_BXN2P_V2_00"},  {2, 0, 0x0200, "TKRN6_BXN2P_V2_00"},
      {2, 150, 0x0350, "TKRN6_BXN31"},        {2, 221, 0x0421, "TKRN6_BXN32_V4_21"},
      {4, 0, 0x0400, "TKRN6_BXN32"},          {4, 20, 0x0420, "TKRN6_BXN32"},
      {4, 21, 0x0421, "TKRN6_BXN32_V4_21"},   {4, 29, 0x0429, "TKRN6_BXN32_V4_21"},
      {4, 30, 0x0430, "TKRN6_BXN32_V4_30"},   {4, 39, 0x0439, "TKRN6_BXN32_V4_30"},
      {4, 40, 0x0440, "TKRN6_BXN32_V4_50"},   {4, 99, 0x0499, "TKRN6_BXN32_V4_50"},
      {4, 100, 0x0500, nullptr},              {0, 99, 0x0099, nullptr},
      {5, 0, 0x0500, nullptr},                {255, 255, 0x0155, "TKRN6_BXN2P"},
      {3, 9, 0x0309, "TKRN6_BXN31"},          {4, 9, 0x0409, "TKRN6_BXN32"},
  };
  for (const TRow& row : kRows) {
    SCOPED_TRACE(std::to_string(row.Version) + "." + std::to_string(row.Revision));
    EXPECT_EQ(TAccessModule::VersionWord(row.Version, row.Revision), row.Word);
    // The class's own creator is called, not CreateModule, so no stored image is handed over. The
    // panel is 2 here; the image tests pass 173 and get the same classes for 1.0, 2.0, 3.0, 4.30
    // and 4.40.
    TModulePtr module = TAccessModule::CreateAccessModule(24, row.Version, row.Revision, 2);
    if (!row.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), row.ClassName);
  }
}

TEST(AccessModuleFactory, PlainModulesAndFamiliesItDoesNotMake) {
  for (uint32_t panel : {2u, 173u}) {
    TModulePtr w952 = TAccessModule::CreateAccessModule(1, 0, 0, panel);
    ASSERT_NE(w952, nullptr);
    EXPECT_EQ(w952->ClassName(), "TW952");
    EXPECT_EQ(w952->EepromManager().EEpromSize(), 0);
    EXPECT_TRUE(w952->ModuleName().empty());
    EXPECT_TRUE(w952->DefaultFileName().empty());
    TModulePtr w959 = TAccessModule::CreateAccessModule(18, 9, 99, panel);
    ASSERT_NE(w959, nullptr);
    EXPECT_EQ(w959->ClassName(), "TW959");
    EXPECT_EQ(w959->EepromManager().EEpromSize(), 0);
    // Family 97: the BXN34 on the record-based panel, the BXN33 elsewhere, whatever the
    // version; other families are not access modules.
    for (const auto& [version, revision] : {std::pair<uint8_t, uint8_t>{0, 0}, {1, 0}, {4, 99}, {255, 255}}) {
      TModulePtr two = TAccessModule::CreateAccessModule(97, version, revision, panel);
      ASSERT_NE(two, nullptr);
      EXPECT_EQ(two->ClassName(), panel == 173 ? "TKRN6_BXN34" : "TKRN6_BXN33");
    }
    // Version 4.0 is one that family 24 turns into a BXN32, so the nil comes from the family
    // number alone.
    EXPECT_EQ(TAccessModule::CreateAccessModule(23, 4, 0, panel), nullptr);
  }
}

// ---- Images against the goldens ------------------------------------------------------------------

struct TGoldenController {
  // The class name is also the stem of the data files: TKRN6_BXN31.image is the seed, .golden the
  // expected result and .dft the default file of a model that has one.
  const char* ClassName;
  uint8_t Version, Revision;
  // The edits, through the setters.
  std::function<void(TPanelModule&)> Edit;
  // What a controller filled from the golden reads.
  std::function<void(TPanelModule&)> Check;
};

// Every KRN6 controller: partitions 2 on and 3 off, the seven timers, the output, schedule 1,
// the option bytes 17 and 18, reader feedback and fire unlock.
void EditACM(TKRN6_ACM& c) {
  // The two checks read the seed: partitions 1 and 3 are on there. So the controller must be
  // filled before the edits, and 1, which is left alone, has to survive them.
  EXPECT_TRUE(c.GetPartition_Assignment(1));
  EXPECT_TRUE(c.GetPartition_Assignment(3));
  c.SetPartition_Assignment(2, true);
  c.SetPartition_Assignment(3, false);
  // The seven timers get seven different numbers in a row, so two swapped addresses give a
  // differing byte in the golden comparison; equal values would hide that.
  c.SetACFailureReportDelay(11);
  c.SetDoorUnlockedPeriod(12);
  c.SetDoorUnlockedPeriodExtension(13);
  c.SetDoorLeftOpenInterval(14);
  c.SetDoorLeftOpenPreAlarmTimer(15);
  c.SetBeepTimerForDoorLeftOpenAlarm(16);
  c.SetBeepTimerForDoorForcedOpenAlarm(17);
  auto& pgm = dynamic_cast<TACM_PGM&>(*c.PGMList().GetItem(0));
  pgm.PGM_EventActivation().SetEventVal(5);
  // Two values are wider than their byte in the image: 0x1234 is stored as 0x34 and 300, which is
  // 0x12C, as 0x2C. CheckACM expects the cut values.
  pgm.PGM_EventActivation().SetEventFeatureVal(0x1234);
  pgm.PGM_EventActivation().SetEventRangeStart(300);
  pgm.PGM_EventActivation().SetEventRangeEnd(7);
  pgm.PGM_EventDeActivation().SetEventVal(6);
  pgm.PGM_EventDeActivation().SetEventFeatureVal(9);
  pgm.PGM_EventDeActivation().SetEventRangeStart(1);
  pgm.PGM_EventDeActivation().SetEventRangeEnd(255);
  pgm.SetPGM_Timer(30);
  pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
  pgm.SetPGM_Timed(true);
  pgm.SetPGM_Normally_closed(true);
  TPanelSchedule& schedule = *c.AccessScheduleList().GetItem(0);
  // The seed's interval A starts at 8:00 on the days of 0x3E. Seeing other values than the ones
  // written next shows that the fill read the image and that the edit changes it.
  ExpectTime(schedule.ScheduleIntervalA().Schedule_StartTime(), 8, 0);
  EXPECT_EQ(schedule.ScheduleIntervalA().DaysSchedules(), DaysOf(0x3E));
  schedule.ScheduleIntervalA().SetSchedule_StartTime(At(7, 30));
  schedule.ScheduleIntervalA().SetSchedule_EndTime(At(18, 5));
  // 0xC1 is the seed's 0x3E with each bit turned over, so all eight bits have to be written.
  schedule.ScheduleIntervalA().SetDaysSchedules(DaysOf(0xC1));
  schedule.ScheduleIntervalB().SetSchedule_StartTime(At(21, 0));
  schedule.ScheduleIntervalB().SetSchedule_EndTime(At(23, 59));
  schedule.ScheduleIntervalB().SetDaysSchedules(DaysOf(0x80));
  TKRN6_ACM_GeneralOption1& o1 = c.GeneralOption1();
  o1.SetTamperInput(true);
  o1.SetBatteryChargingCurrent(TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA);
  o1.SetDoorWillRelock(TDoorRelock::dr_closed);
  o1.SetUnlockOnRequestForExit(true);
  TKRN6_ACM_GeneralOption2& o2 = c.GeneralOption2();
  EXPECT_TRUE(o2.DoorForcedAlarm());
  EXPECT_EQ(o2.DoorLeftOpenAlarmFollows(), TDoorAlarmFollowType::daf_BeepTimer);
  o2.SetDoorLeftOpenPreAlarm(false);
  o2.SetDoorForcedAlarmSilentAudible(TDoorAlarmType::da_Silent);
  o2.SetReaderAccessFeedback(TFeedBackMode::fm_Visual);
  c.SetLocateFeedbackOnReader(TFeedBackMode::fm_VisualAndAudible);
  c.SetUnlockDoorOnFireAlarm(true);
}

void CheckACM(const TKRN6_ACM& c) {
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(c.GetPartition_Assignment(p), p <= 2) << p;
  EXPECT_EQ(c.ACFailureReportDelay(), 11);
  EXPECT_EQ(c.DoorUnlockedPeriod(), 12);
  EXPECT_EQ(c.DoorUnlockedPeriodExtension(), 13);
  EXPECT_EQ(c.DoorLeftOpenInterval(), 14);
  EXPECT_EQ(c.DoorLeftOpenPreAlarmTimer(), 15);
  EXPECT_EQ(c.BeepTimerForDoorLeftOpenAlarm(), 16);
  EXPECT_EQ(c.BeepTimerForDoorForcedOpenAlarm(), 17);
  const auto& pgm = dynamic_cast<const TACM_PGM&>(*c.PGMList().GetItem(0));
  EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 5);
  EXPECT_EQ(pgm.PGM_EventActivation().EventFeatureVal(), 0x34);
  EXPECT_EQ(pgm.PGM_EventActivation().EventRangeStart(), 0x2C);
  EXPECT_EQ(pgm.PGM_EventActivation().EventRangeEnd(), 7);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventVal(), 6);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeEnd(), 255);
  EXPECT_EQ(pgm.PGM_Timer(), 30);
  EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(pgm.PGM_Timed());
  EXPECT_TRUE(pgm.PGM_Normally_closed());
  const TPanelSchedule& schedule = *c.AccessScheduleList().GetItem(0);
  ExpectTime(schedule.ScheduleIntervalA().Schedule_StartTime(), 7, 30);
  ExpectTime(schedule.ScheduleIntervalA().Schedule_EndTime(), 18, 5);
  EXPECT_EQ(schedule.ScheduleIntervalA().DaysSchedules(), DaysOf(0xC1));
  ExpectTime(schedule.ScheduleIntervalB().Schedule_StartTime(), 21, 0);
  ExpectTime(schedule.ScheduleIntervalB().Schedule_EndTime(), 23, 59);
  EXPECT_EQ(schedule.ScheduleIntervalB().DaysSchedules(), DaysOf(0x80));
  const TKRN6_ACM_GeneralOption1& o1 = c.GeneralOption1();
  EXPECT_TRUE(o1.TamperInput());
  EXPECT_EQ(o1.BatteryChargingCurrent(), TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA);
  EXPECT_FALSE(o1.RedLEDFollowsPartitionStatus());
  EXPECT_EQ(o1.DoorWillRelock(), TDoorRelock::dr_closed);
  EXPECT_TRUE(o1.UnlockOnRequestForExit());
  const TKRN6_ACM_GeneralOption2& o2 = c.GeneralOption2();
  // Still set as in the seed, while the pre-alarm option was cleared: the update has to change
  // single options of the byte and keep the rest.
  EXPECT_TRUE(o2.DoorLeftOpenAlarm());
  EXPECT_FALSE(o2.DoorLeftOpenPreAlarm());
  EXPECT_EQ(o2.DoorLeftOpenAlarmSilentAudible(), TDoorAlarmType::da_Audible);
  EXPECT_EQ(o2.DoorForcedAlarmSilentAudible(), TDoorAlarmType::da_Silent);
  EXPECT_EQ(o2.DoorForcedAlarmFollows(), TDoorAlarmFollowType::daf_BeepTimer);
  EXPECT_EQ(o2.ReaderAccessFeedback(), TFeedBackMode::fm_Visual);
  EXPECT_EQ(c.LocateFeedbackOnReader(), TFeedBackMode::fm_VisualAndAudible);
  EXPECT_TRUE(c.UnlockDoorOnFireAlarm());
  EXPECT_FALSE(c.ACBatterySupervision());
}

// The safe mode and its cards: card 1 "007" "04660" (7, 0x12, 0x34), card 2 "66000" (only its
// low 16 bits fit: 0x01, 0xD0), card 4 a number that is no number (0).
void EditSafeMode(TKRN6_BXN2_SafeModeBase& c) {
  c.SetSafeModeEnabled(true);
  c.SetSafeModeFeedback(TFeedBackMode::fm_VisualAndAudible);
  c.SetSafeModeDoorUnlockedPeriod(9);
  TUserAccessCardList& cards = c.AccessCardList();
  // An ASSERT in a helper returns from the helper only; the calling edit goes on. It guards the
  // GetItem calls below from a short list.
  ASSERT_EQ(cards.Count(), 4);
  cards.GetItem(0)->SetCardFamily("007");
  cards.GetItem(0)->SetCardSerialNo("04660");
  cards.GetItem(1)->SetCardFamily("255");
  // 66000 - 65536 = 464, so the two serial bytes hold 0x01D0 and the card reads back as "00464".
  // The family 255 before it is the largest a byte holds.
  cards.GetItem(1)->SetCardSerialNo("66000");
  cards.GetItem(3)->SetCardFamily("012");
  // In these controllers a serial that is no number is stored as 0 and no error is raised. The
  // two-door BXN33 raises EConvertError for the same kind of text and writes nothing.
  cards.GetItem(3)->SetCardSerialNo("12a");
}

// Card 3 is not edited, so its family comes from each model's seed ("075", "212" or "120") and the
// caller has to name it. It shows that writing cards 2 and 4 leaves the one between them alone.
void CheckSafeMode(const TKRN6_BXN2_SafeModeBase& c, const std::string& Card3Family) {
  EXPECT_TRUE(c.SafeModeEnabled());
  EXPECT_FALSE(c.SafeModeAccess());
  EXPECT_EQ(c.SafeModeFeedback(), TFeedBackMode::fm_VisualAndAudible);
  EXPECT_EQ(c.SafeModeDoorUnlockedPeriod(), 9);
  const TUserAccessCardList& cards = c.AccessCardList();
  EXPECT_EQ(cards.GetItem(0)->CardFamily(), "007");
  EXPECT_EQ(cards.GetItem(0)->CardSerialNo(), "04660");
  EXPECT_EQ(cards.GetItem(1)->CardFamily(), "255");
  EXPECT_EQ(cards.GetItem(1)->CardSerialNo(), "00464");
  EXPECT_EQ(cards.GetItem(2)->CardFamily(), Card3Family);
  EXPECT_EQ(cards.GetItem(3)->CardFamily(), "012");
  EXPECT_EQ(cards.GetItem(3)->CardSerialNo(), "00000");
}

// The parts run from the base class outwards. The seed's option is PIN only, bit 3 of byte 19;
// card and PIN is bit 4, so the edit has to clear one bit and set another.
void EditBXN31(TKRN6_BXN31& c) {
  EditACM(c);
  EXPECT_EQ(c.CardPINOption(), TCardPINOption_V3_00::cpo_PINOnly);
  c.SetCardPINOption(TCardPINOption_V3_00::cpo_CardAndPIN);
  EditSafeMode(c);
  c.SetSafeModeDoor(TSafeModeDoor::smd_DoorUnlocked);
  c.SetSafeModeCards(TSafeModeCards::smc_AnyCard);
  c.SetREXUnlockedPeriod(21);
  c.SetRedLEDBrightness(22);
  c.SetGreenLEDBrightness(23);
  c.SetBuzzerFrequency(24);
  c.SetFutureUse6(true);
}

void CheckBXN31(const TKRN6_BXN31& c, const std::string& Card3Family) {
  CheckACM(c);
  EXPECT_EQ(c.CardPINOption(), TCardPINOption_V3_00::cpo_CardAndPIN);
  CheckSafeMode(c, Card3Family);
  EXPECT_EQ(c.SafeModeDoor(), TSafeModeDoor::smd_DoorUnlocked);
  EXPECT_EQ(c.SafeModeCards(), TSafeModeCards::smc_AnyCard);
  EXPECT_EQ(c.REXUnlockedPeriod(), 21);
  EXPECT_EQ(c.BuzzerFrequency(), 24);
  EXPECT_FALSE(c.FutureUse5());
  EXPECT_TRUE(c.FutureUse6());
}

// Each row ties three things together: the edits, the values a reload must give and the golden
// file. A change to an edit needs the same change in the check and in the file. EditBXN31 serves
// the V4.30 row too, since that class can be passed as a TKRN6_BXN31.
const TGoldenController kGoldenControllers[] = {
    {"TKRN6_BXN2P", 1, 0,
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN2P&>(m);
       EditACM(c);
       // Bit 3 of byte 19 (set in the seed) belongs to no field of this model.
       EXPECT_EQ(c.CardPINOption(), TCardPINOption::cpo_PINonKeyboard);
       c.SetCardPINOption(TCardPINOption::cpo_PINonTavrek);
     },
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN2P&>(m);
       CheckACM(c);
       EXPECT_EQ(c.CardPINOption(), TCardPINOption::cpo_PINonTavrek);
     }},
    {"TKRN6_BXN2P_V2_00", 2, 0,
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN2P_V2_00&>(m);
       EditACM(c);
       c.SetCardPINOption(TCardPINOption::cpo_PINonTavrek);
       EditSafeMode(c);
       c.SetFutureUse3(true);
       c.SetFutureUse7(true);
     },
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN2P_V2_00&>(m);
       CheckACM(c);
       EXPECT_EQ(c.CardPINOption(), TCardPINOption::cpo_PINonTavrek);
       // Card 3 lies in bytes 56 to 58 of the seed.
       CheckSafeMode(c, "075");
       EXPECT_TRUE(c.FutureUse3());
       EXPECT_FALSE(c.FutureUse4());
       EXPECT_TRUE(c.FutureUse7());
     }},
    {"TKRN6_BXN31", 3, 0, [](TPanelModule& m) { EditBXN31(dynamic_cast<TKRN6_BXN31&>(m)); },
     [](TPanelModule& m) { CheckBXN31(dynamic_cast<TKRN6_BXN31&>(m), "212"); }},
    {"TKRN6_BXN32_V4_30", 4, 30,
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN32_V4_30&>(m);
       EditBXN31(c);
       c.PGM().SetFlexibleDeactivation(TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
       c.PGM().SetRekickTimer(true);
       c.PGM().SetOutputType(3);
       c.SetACRestoreReportDelay(31);
       c.SetStayLockDelay(32);
       c.SetBypassDoorForcedDelay(33);
       // Index 3 is the last of this model's four schedules. EditBXN31 has changed the first, and
       // the second and third stay as the seed has them.
       TPanelSchedule& fourth = *c.AccessScheduleList().GetItem(3);
       ExpectTime(fourth.ScheduleIntervalA().Schedule_StartTime(), 1, 2);
       fourth.ScheduleIntervalA().SetSchedule_StartTime(At(6, 15));
       fourth.ScheduleIntervalA().SetSchedule_EndTime(At(6, 45));
       fourth.ScheduleIntervalA().SetDaysSchedules(DaysOf(0x01));
       fourth.ScheduleIntervalB().SetSchedule_StartTime(At(0, 0));
       fourth.ScheduleIntervalB().SetSchedule_EndTime(At(12, 0));
       fourth.ScheduleIntervalB().SetDaysSchedules(DaysOf(0x7E));
       c.SetCardAndPinRequiredToDisarm(true);
     },
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN32_V4_30&>(m);
       CheckBXN31(c, "120");
       EXPECT_EQ(c.PGM().FlexibleDeactivation(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
       EXPECT_TRUE(c.PGM().RekickTimer());
       EXPECT_EQ(c.PGM().OutputType(), 3);
       EXPECT_EQ(c.ACRestoreReportDelay(), 31);
       EXPECT_EQ(c.StayLockDelay(), 32);
       EXPECT_EQ(c.BypassDoorForcedDelay(), 33);
       const TPanelSchedule& second = *c.AccessScheduleList().GetItem(1);
       // Schedule 2 was not edited: 7:08 stands in the seed. Reading it back shows that schedules
       // 1 and 4 were written to their own addresses and did not run into it.
       ExpectTime(second.ScheduleIntervalB().Schedule_EndTime(), 7, 8);
       const TPanelSchedule& fourth = *c.AccessScheduleList().GetItem(3);
       ExpectTime(fourth.ScheduleIntervalA().Schedule_EndTime(), 6, 45);
       EXPECT_EQ(fourth.ScheduleIntervalA().DaysSchedules(), DaysOf(0x01));
       ExpectTime(fourth.ScheduleIntervalB().Schedule_EndTime(), 12, 0);
       EXPECT_EQ(fourth.ScheduleIntervalB().DaysSchedules(), DaysOf(0x7E));
       EXPECT_TRUE(c.CardAndPinRequiredToDisarm());
     }},
    {"TKRN6_BXN32_V4_50", 4, 40,
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN32_V4_50&>(m);
       // EditACM cannot be used for this model: it takes item 0 of PGMList, which is empty here.
       // So the row edits its settings one by one, after reading two of them from the seed.
       EXPECT_EQ(c.CardPINOption(), TCardPINOption_V4_50::cpos_ARM_CardorPIN_DISARM_CardAndPIN);
       EXPECT_TRUE(c.AC());
       c.SetTamperInput(true);
       c.SetAC(false);
       c.SetBatteryChargingCurrent(TBatteryChargingCurrent::bcc_850mA);
       c.SetCardPINOption(TCardPINOption_V4_50::cpos_CardAndPIN_Always);
       c.SetUnlockDoorOnFireAlarm(false);
       c.SetDoorForcedOpenAlarm(true);
       c.SetCardActivatesDoorUnlockedSchedule(true);
       c.SetDoorUnlockedPeriod(7);
       c.SetDoorUnlockedPeriodExtension(8);
       c.SetDoorLeftOpenWarningDelay(9);
       c.SetDoorLeftOpenAlarmDelayFromWarning(10);
       c.SetSafeUnlockDelay(11);
       c.SetDoorUnlockSchedule1(1);
       c.SetDoorUnlockSchedule2(2);
       c.SetDoorUnlockSchedule3(3);
       c.SetDoorUnlockSchedule4(4);
       // 9 has no name in the enumeration, so a cast is needed to set it. It has to survive
       // storing and loading as a number, and PGMActivationText gives "9" for it, where a named
       // value gives its name.
       c.SetPGMActivation(static_cast<TBXN32_PGMActivation>(9));
       EXPECT_TRUE(c.GetPartition_Assignment(8));
       c.SetPartition_Assignment(2, true);
       c.SetPartition_Assignment(8, false);
       c.SetDoorForceAlarmDelayAfterValidEntry(44);
     },
     [](TPanelModule& m) {
       auto& c = dynamic_cast<TKRN6_BXN32_V4_50&>(m);
       EXPECT_TRUE(c.TamperInput());
       EXPECT_FALSE(c.AC());
       EXPECT_EQ(c.BatteryChargingCurrent(), TBatteryChargingCurrent::bcc_850mA);
       EXPECT_EQ(c.CardPINOption(), TCardPINOption_V4_50::cpos_CardAndPIN_Always);
       EXPECT_FALSE(c.UnlockDoorOnFireAlarm());
       EXPECT_TRUE(c.DoorForcedOpenAlarm());
       EXPECT_TRUE(c.CardActivatesDoorUnlockedSchedule());
       EXPECT_EQ(c.DoorUnlockedPeriod(), 7);
       EXPECT_EQ(c.DoorLeftOpenAlarmDelayFromWarning(), 10);
       EXPECT_EQ(c.SafeUnlockDelay(), 11);
       EXPECT_EQ(c.DoorUnlockSchedule4(), 4);
       EXPECT_EQ(PGMActivationText(c.PGMActivation()), "9");
       for (int p = 1; p <= 8; ++p) EXPECT_EQ(c.GetPartition_Assignment(p), p <= 2) << p;
       EXPECT_EQ(c.DoorForceAlarmDelayAfterValidEntry(), 44);
     }},
};

// The image the controller starts from: its default file through the owner's event, or (for
// the models without one) the stored image the module factory copies in.
TModulePtr ControllerFromSeed(const TGoldenController& Model) {
  const std::string seed = AccessFileBytes(AccessDataFile(std::string(Model.ClassName) + ".image"));
  TModulePtr controller = MakeController(Model.Version, Model.Revision);
  // An empty DefaultFileName means a model without defaults, such as 2.0 or 4.40: it starts from
  // the stored image. A controller that could not be made takes the same way, and the caller's
  // ASSERT deals with the result.
  if (!controller || controller->DefaultFileName().empty()) return MakeController(Model.Version, Model.Revision, &seed);
  controller->OnGetDefaultEEprom = [&](TPanelModule*, TDSMemoryStream& Image) {
    TDefaultFileWrapper wrapper;
    ASSERT_TRUE(wrapper.LoadFromFile(AccessDataFile(std::string(Model.ClassName) + ".dft")));
    Image.CopyContent(wrapper.Data());
  };
  TDSMemoryStream defaults;
  controller->GetDefaultEeprom(defaults);
  EXPECT_EQ(FileImageOf(*controller).size(), static_cast<size_t>(defaults.Size()));
  EXPECT_TRUE(controller->CopyEEPromData(&defaults, &defaults));
  EXPECT_EQ(FileImageOf(*controller), seed);
  return controller;
}

TEST(AccessModuleImages, SeedEditedThroughTheSettersIsTheGoldenAndReadsBackTwiceTheSame) {
  for (const TGoldenController& model : kGoldenControllers) {
    SCOPED_TRACE(model.ClassName);
    TModulePtr controller = ControllerFromSeed(model);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->ClassName(), model.ClassName);
    ASSERT_TRUE(controller->UseInternalMapping);
    // The fill comes first for two reasons: the edits check seed values, and UpdateModule writes
    // the object's fields back, so fields not filled would replace the seed's bytes with the
    // constructor's values.
    controller->FillModule();
    model.Edit(*controller);
    controller->UpdateModule();
    const std::string golden = AccessFileBytes(AccessDataFile(std::string(model.ClassName) + ".golden"));
    const std::string image = FileImageOf(*controller);
    ASSERT_EQ(image.size(), golden.size());
    // Byte by byte, so the failure gives the address of the first wrong byte, which leads to the
    // field. The sizes were found equal above, so image[at] stays inside.
    for (size_t at = 0; at < golden.size(); ++at)
      ASSERT_EQ(static_cast<uint8_t>(image[at]), static_cast<uint8_t>(golden[at])) << "byte " << at;

    // A second controller starts from the golden file, not from the image just written, so a fault
    // shared by writer and reader cannot cancel itself out.
    TModulePtr again = MakeController(model.Version, model.Revision, &golden);
    again->FillModule();
    model.Check(*again);
    // A second fill from the same image changes nothing and marks nothing.
    again->SetChanged(false);
    // The first fill may leave the module marked, so the mark was cleared before counting. The
    // event and the Changed flag are both looked at, as the one tells of each mark and the other
    // of the state left.
    int marks = 0;
    again->SetOnChanged([&](netmsg::TPersistent*) { ++marks; });
    again->FillModule();
    EXPECT_EQ(marks, 0);
    EXPECT_FALSE(again->Changed());
    model.Check(*again);
    again->UpdateModule();
    EXPECT_EQ(FileImageOf(*again), golden);
  }
}

// ---- The controllers' rules ------------------------------------------------------------------------

TEST(KRN6Controllers, WithoutInternalMappingFillOnlyRaisesTheOwnerEventOnce) {
  for (const auto& [version, revision] : {std::pair<uint8_t, uint8_t>{1, 0}, {2, 0}, {3, 0}, {4, 30}, {4, 50}}) {
    SCOPED_TRACE(std::to_string(version) + "." + std::to_string(revision));
    // Product 42 in place of 173 leaves UseInternalMapping off, so the owner does the mapping in
    // its events.
    TModulePtr controller = CreateModule("0018", nullptr, nullptr, version, revision, 42, nullptr, 0, 0);
    ASSERT_NE(controller, nullptr);
    ASSERT_FALSE(controller->UseInternalMapping);
    // OnFillModule asks the owner to fill the module; OnModuleFilled tells it that the internal
    // mapping has done so, which must not happen here.
    int fills = 0, filled = 0, updates = 0;
    controller->OnFillModule = [&](TPanelModule*) { ++fills; };
    controller->OnModuleFilled = [&](TPanelModule*) { ++filled; };
    controller->OnUpdateModule = [&](TPanelModule*) { ++updates; };
    controller->FillModule();
    controller->UpdateModule();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(updates, 1);
  }
}

TEST(KRN6Controllers, ScheduleTimesOutOfRangeClampTo2359) {
  // 112 bytes is the image size of 4.21. Bytes 28 to 31 hold start hour, start minute, end hour
  // and end minute: 25:70 and 24:60, whose parts are the first past the range, both have to read
  // as 23:59.
  std::string image(112, '\0');
  image[28] = 25;
  image[29] = 70;
  image[30] = 24;
  image[31] = 60;
  TModulePtr module = MakeController(4, 21, &image);
  auto& c = dynamic_cast<TKRN6_BXN32_V4_21&>(*module);
  c.FillModule();
  const TIntervalSchedule& a = c.AccessScheduleList().GetItem(0)->ScheduleIntervalA();
  ExpectTime(a.Schedule_StartTime(), 23, 59);
  ExpectTime(a.Schedule_EndTime(), 23, 59);
  // Schedules past the fourth are not the firmware's: nothing is read or written for them.
  c.FillUnlockSchedule(4);
  // Index 4 would be a fifth schedule, while the list has items 0 to 3; both calls have to return
  // without asking it for one.
  c.UpdateUnlockSchedule(4);
  c.UpdateModule();
  // The clamped time is written back, so filling and updating an image with bad times changes it:
  // 25 and 70 become 23 and 59.
  EXPECT_EQ(static_cast<uint8_t>(FileImageOf(c)[28]), 23);
  EXPECT_EQ(static_cast<uint8_t>(FileImageOf(c)[29]), 59);
}

// The BXN31's card-and-PIN option is bits 3 and 4 of byte 19 as a number; its writer keeps
// the other six bits.
TEST(KRN6Controllers, FourWayCardPINOptionReadsBitsThreeAndFour) {
  // 0x18 is both bits, 0x08 and 0x10 one each. 0xE7 is each bit but those two: it has to read as
  // card only, the number 0, with the other six ignored.
  constexpr std::pair<uint8_t, TCardPINOption_V3_00> kRows[] = {
      {0x18, TCardPINOption_V3_00::cpo_CardOrPIN},
      {0x08, TCardPINOption_V3_00::cpo_PINOnly},
      {0x10, TCardPINOption_V3_00::cpo_CardAndPIN},
      {0xE7, TCardPINOption_V3_00::cpo_CardOnly},
  };
  for (const auto& [byte19, option] : kRows) {
    std::string image(96, '\0');
    image[19] = static_cast<char>(byte19);
    TModulePtr module = MakeController(3, 0, &image);
    auto& c = dynamic_cast<TKRN6_BXN31&>(*module);
    c.FillModule();
    EXPECT_EQ(c.CardPINOption(), option) << int(byte19);
    // Card only is both bits clear, so the byte keeps what lies under the mask 0xE7: 0x18, 0x08
    // and 0x10 become 0, and 0xE7 stays.
    c.SetCardPINOption(TCardPINOption_V3_00::cpo_CardOnly);
    c.UpdateCardPINOption();
    EXPECT_EQ(static_cast<uint8_t>(FileImageOf(c)[19]), byte19 & 0xE7) << int(byte19);
  }
}

// Without a stored image the BXN2P V2.00 has no image: its reads give zeros and its writes are
// dropped.
TEST(KRN6Controllers, V200WithoutAStoredImageReadsZerosAndWritesNothing) {
  TModulePtr module = MakeController(2, 0);
  auto& c = dynamic_cast<TKRN6_BXN2P_V2_00&>(*module);
  EXPECT_EQ(c.EepromManager().EEpromSize(), 0);
  // Values other than zero go in before the fill, so the zeros read afterwards come from the fill
  // and are not what the object began with.
  c.SetDoorUnlockedPeriod(9);
  c.AccessCardList().GetItem(2)->SetCardSerialNo("00042");
  c.FillModule();
  EXPECT_EQ(c.DoorUnlockedPeriod(), 0);
  EXPECT_EQ(c.AccessCardList().GetItem(2)->CardSerialNo(), "00000");
  // Set after the fill, which would have cleared it; the update now has a value to write and must
  // still leave the image empty.
  c.SetSafeModeEnabled(true);
  c.UpdateModule();
  EXPECT_TRUE(FileImageOf(c).empty());
}

TEST(KRN6Controllers, AssignCopiesTheCommonLevelsButNeverTheCards) {
  // Source and target are of different classes, 3.0 and 2.0, so Assign can copy only what their
  // common base classes hold, here a timer, a partition, an option and the safe mode's access
  // flag. The cards stay behind although both models have a card list.
  TModulePtr from = MakeController(3, 0);
  auto& source = dynamic_cast<TKRN6_BXN31&>(*from);
  source.SetDoorLeftOpenInterval(44);
  source.SetPartition_Assignment(8, true);
  source.GeneralOption2().SetDoorForcedAlarm(true);
  source.SetSafeModeAccess(true);
  source.SetREXUnlockedPeriod(7);
  source.AccessCardList().GetItem(0)->SetCardSerialNo("12345");
  TModulePtr to = MakeController(2, 0);
  auto& target = dynamic_cast<TKRN6_BXN2P_V2_00&>(*to);
  target.SetChanged(false);
  target.Assign(source);
  EXPECT_EQ(target.DoorLeftOpenInterval(), 44);
  EXPECT_TRUE(target.GetPartition_Assignment(8));
  EXPECT_TRUE(target.GeneralOption2().DoorForcedAlarm());
  EXPECT_TRUE(target.SafeModeAccess());
  EXPECT_EQ(target.AccessCardList().GetItem(0)->CardSerialNo(), "00000");
  // Partitions outside 1 to 8 read false and take nothing.
  target.SetPartition_Assignment(9, true);
  EXPECT_FALSE(target.GetPartition_Assignment(9));
  EXPECT_FALSE(target.GetPartition_Assignment(0));
}

TEST(KRN6Controllers, ModelsCarryTheirNamesFilesSizesAndIntervals) {
  struct TRow {
    uint8_t Version, Revision;
    const char16_t* Name;
    const char16_t* File;
    int32_t Size;
    int32_t LastBroadcast;  // -1: no interval
    int Schedules;
  };
  // The broadcast interval starts at 16 in each model listed with one. In 4.0 it ends at 63,
  // within an image of 96 bytes; in 4.21 and 4.30 it ends at 111, the last byte of 112. The 2.0
  // model has neither name, file nor size, which is why it needs a stored image.
  constexpr TRow kRows[] = {
      {1, 0, u"KRN6-BXN2/BXN2P", u"KRN6-BXN2.dft", 64, -1, 1},
      {2, 0, u"", u"", 0, -1, 1},
      {3, 0, u"KRN-BXN31", u"KRN-BXN31.dft", 96, -1, 1},
      {4, 0, u"KRN-BXN32", u"KRN-BXN32.dft", 96, 63, 1},
      {4, 21, u"KRN-BXN32", u"KRN-BXN32.dft", 112, 111, 4},
      {4, 30, u"KRN-BXN32", u"KRN-BXN32.dft", 112, 111, 4},
  };
  for (const TRow& row : kRows) {
    SCOPED_TRACE(std::to_string(row.Version) + "." + std::to_string(row.Revision));
    TModulePtr module = MakeController(row.Version, row.Revision);
    auto& c = dynamic_cast<TKRN6_ACM&>(*module);
    EXPECT_EQ(c.ModuleName(), row.Name);
    EXPECT_EQ(c.DefaultFileName(), row.File);
    EXPECT_EQ(c.EepromManager().EEpromSize(), row.Size);
    EXPECT_EQ(c.NbrPartitions(), 8);
    EXPECT_EQ(c.AccessScheduleList().Count(), row.Schedules);
    EXPECT_EQ(c.PGMList().Count(), 1);
    EXPECT_EQ(c.EventList().Count(), 0);
    EXPECT_EQ(c.EventList().NbrZones, 96);
    EXPECT_EQ(c.EventList().NbrDoors, 32);
    EXPECT_EQ(c.EventList().NbrKeyswitches, 32);
    // The pointer form of dynamic_cast gives nullptr for a model without a safe mode, which is
    // then passed over; the reference form above would throw.
    if (auto* safe = dynamic_cast<TKRN6_BXN2_SafeModeBase*>(&c)) {
      EXPECT_EQ(safe->AccessCardList().Count(), 4);
    }
    if (row.LastBroadcast < 0) continue;
    ASSERT_EQ(c.AddressList().Count(), 1);
    EXPECT_EQ(c.AddressList().GetItem(0)->StartAddress, 16);
    EXPECT_EQ(c.AddressList().GetItem(0)->EndAddress, row.LastBroadcast);
  }
}

TEST(KRN6Controllers, AnOptionSetToItsValueMarksNothing) {
  TModulePtr module = MakeController(3, 0);
  auto& c = dynamic_cast<TKRN6_BXN31&>(*module);
  // Construction may have left marks, so both are cleared: the option object has its own mark and
  // the controller another.
  c.SetChanged(false);
  c.GeneralOption1().SetChanged(false);
  c.GeneralOption1().SetTamperInput(false);
  c.GeneralOption2().SetReaderAccessFeedback(TFeedBackMode::fm_Visual);
  EXPECT_FALSE(c.GeneralOption1().Changed());
  EXPECT_FALSE(c.Changed());
  c.GeneralOption1().SetTamperInput(true);
  // A change in the option object travels up to the controller that owns it, so an owner watching
  // the controller alone sees it.
  EXPECT_TRUE(c.Changed());
}

// ---- The BXN32 of firmware 4.40 to 4.99 --------------------------------------------------------------

TEST(BXN32V450, NewControllerWritesItsDefaults) {
  // 14096 is 14080 + 16: this model's settings lie in the 16 bytes from 14080 to 14095, at the end
  // of the image.
  const std::string zeros(14096, '\0');
  TModulePtr module = MakeController(4, 50, &zeros);
  auto& c = dynamic_cast<TKRN6_BXN32_V4_50&>(*module);
  EXPECT_EQ(c.NbrPartitions(), 8);
  EXPECT_TRUE(c.DefaultFileName().empty());
  EXPECT_EQ(c.PGMList().Count(), 0);
  ASSERT_EQ(c.AddressList().Count(), 1);
  EXPECT_EQ(c.AddressList().GetItem(0)->StartAddress, 14080);
  EXPECT_EQ(c.AddressList().GetItem(0)->EndAddress, 14095);
  // No fill comes first, so what is written is the constructor's values and not the zeros of the
  // image.
  c.UpdateModule();
  const std::string image = FileImageOf(c);
  const uint8_t expected[] = {0xA4, 5, 15, 60, 60, 0, 0, 0, 0, 0, 0, 0x01, 0};
  for (size_t k = 0; k < std::size(expected); ++k)
    EXPECT_EQ(static_cast<uint8_t>(image[14080 + k]), expected[k]) << 14080 + k;
  EXPECT_EQ(image.substr(0, 14080), zeros.substr(0, 14080));
  // Partition 0 and 9 are not partitions.
  c.SetPartition_Assignment(0, true);
  c.SetPartition_Assignment(9, true);
  EXPECT_FALSE(c.GetPartition_Assignment(0));
  EXPECT_FALSE(c.GetPartition_Assignment(9));
}

TEST(BXN32V450, AssignCopiesEverySettingWithoutMarks) {
  TModulePtr from = MakeController(4, 99);
  auto& source = dynamic_cast<TKRN6_BXN32_V4_50&>(*from);
  source.SetPGMActivation(TBXN32_PGMActivation::pgmFollowAccessUser999);
  source.SetDoorForceAlarmDelayAfterValidEntry(3);
  source.SetPartition_Assignment(1, false);
  source.SetPartition_Assignment(5, true);
  TModulePtr to = MakeController(4, 40);
  auto& target = dynamic_cast<TKRN6_BXN32_V4_50&>(*to);
  target.Assign(source);
  // The first Assign made the values equal, and its marks are cleared. The second finds no
  // difference and must raise none; whether the first marks anything is not checked.
  target.SetChanged(false);
  int marks = 0;
  target.SetOnChanged([&](netmsg::TPersistent*) { ++marks; });
  target.Assign(source);
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(target.PGMActivation(), TBXN32_PGMActivation::pgmFollowAccessUser999);
  EXPECT_EQ(PGMActivationText(target.PGMActivation()), "pgmFollowAccessUser999");
  EXPECT_EQ(target.DoorForceAlarmDelayAfterValidEntry(), 3);
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(target.GetPartition_Assignment(p), p == 5) << p;
}

// ---- The BXN33 two-door controller --------------------------------------------------------------------

// A BXN33 (family 97) on an OLA panel, which maps its modules; with an image, the stored file
// and device images the module factory copies in.
TModulePtr MakeBXN33(const std::string* Image = nullptr, uint32_t Panel = 41250) {
  // Family 97 makes the BXN33 on panels other than 173, where it gives the BXN34; version 1.0 has
  // no influence. Of the panels used here, 41250 turns the internal mapping on and 42 leaves it
  // off.
  if (!Image) return CreateModule("0061", nullptr, nullptr, 1, 0, Panel, nullptr, 0, 0);
  TDSMemoryStream stored;
  stored.SetBytes(reinterpret_cast<const uint8_t*>(Image->data()), Image->size());
  return CreateModule("0061", &stored, &stored, 1, 0, Panel, nullptr, 0, 0);
}

// Index counts from 0, while the comments, traces and error texts count doors from 1. The
// reference points into the module's DoorList, so the module has to outlive it.
TDoor_KRN6_BXN33& DoorOf(TPanelModule& Module, int Index) {
  return *dynamic_cast<TKRN6_BXN33&>(Module).DoorList().GetItem(Index);
}

// Door 1: partitions, the door's own byte 17 (the inherited option object is not mapped),
// bytes 18 and 19, timers, both schedule intervals, safe mode, cards 1 and 8 and codes 1 and 8,
// the output, energy saving and voltages. Door 2: partition 3, the Shabbat flag, card 2, code
// 2, energy saving and the activation voltage.
void EditBXN33(TPanelModule& m) {
  TDoor_KRN6_BXN33& d1 = DoorOf(m, 0);
  TDoor_KRN6_BXN33& d2 = DoorOf(m, 1);
  EXPECT_TRUE(d1.GetPartition_Assignment(1));
  EXPECT_TRUE(d1.GetPartition_Assignment(3));
  d1.SetPartition_Assignment(2, true);
  d1.SetPartition_Assignment(3, false);
  d2.SetPartition_Assignment(3, true);
  d1.GeneralOption1().SetBatteryChargingCurrent(TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA);
  d1.GeneralOption1().SetDoorWillRelock(TDoorRelock::dr_closed);
  d1.GeneralOption1().SetUnlockOnRequestForExit(true);
  // Reaches past the door's own option object to the inherited one, which takes no part in the
  // mapping. The red LED option is set here and expected to be false in CheckBXN33, so a writer
  // that used the wrong object would fail there.
  d1.TKRN6_ACM::GeneralOption1().SetRedLEDFollowsPartitionStatus(true);
  d1.TKRN6_ACM::GeneralOption1().SetTamperInput(false);
  d1.GeneralOption2().SetDoorLeftOpenPreAlarm(false);
  d1.GeneralOption2().SetReaderAccessFeedback(TFeedBackMode::fm_Visual);
  EXPECT_EQ(d1.CardPINOption(), TCardPINOption_V3_00::cpo_PINOnly);
  d1.SetCardPINOption(TCardPINOption_V3_00::cpo_CardAndPIN);
  d1.SetUnlockDoorOnFireAlarm(true);
  d1.SetACFailureReportDelay(11);
  d1.SetDoorUnlockedPeriod(12);
  d1.SetDoorUnlockedPeriodExtension(13);
  d1.SetDoorLeftOpenInterval(14);
  d1.SetDoorLeftOpenPreAlarmTimer(15);
  d1.SetBeepTimerForDoorLeftOpenAlarm(16);
  d1.SetBeepTimerForDoorForcedOpenAlarm(17);
  TPanelSchedule& schedule = *d1.AccessScheduleList().GetItem(0);
  ExpectTime(schedule.ScheduleIntervalB().Schedule_EndTime(), 22, 30);
  schedule.ScheduleIntervalA().SetSchedule_StartTime(At(7, 30));
  schedule.ScheduleIntervalA().SetSchedule_EndTime(At(18, 5));
  schedule.ScheduleIntervalA().SetDaysSchedules(DaysOf(0xC1));
  schedule.ScheduleIntervalB().SetSchedule_StartTime(At(21, 0));
  schedule.ScheduleIntervalB().SetSchedule_EndTime(At(23, 59));
  // This value is kept in the object and goes nowhere: the second interval's days have no place in
  // the image, and CheckBXN33 expects an empty set after the reload.
  schedule.ScheduleIntervalB().SetDaysSchedules(DaysOf(0x80));
  d1.SetSafeModeEnabled(true);
  d1.SetSafeModeDoor(TSafeModeDoor::smd_DoorUnlocked);
  d1.SetSafeModeDoorUnlockedPeriod(21);
  d1.SetREXUnlockedPeriod(22);
  d1.SetRedLEDBrightness(23);
  d1.SetGreenLEDBrightness(24);
  d1.SetBuzzerFrequency(25);
  d1.SetACRestoreReportDelay(26);
  d1.SetStayLockDelay(27);
  d2.SpecialOptions().SetUnlockOnShabat(true);
  d1.SetUnlockDelayOnFireAlarm(5);
  // Plain public fields, assigned without a setter, so the assignment marks nothing as changed;
  // UpdateModule writes them all the same.
  d1.LockOutCounterForSafePIN = 3;
  d1.LockOutTimerForSafePIN = 4;
  // Each door has eight cards, twice as many as the single-door controllers. Items 0 and 7, the
  // two ends, are edited.
  ASSERT_EQ(d1.AccessCardList().Count(), 8);
  d1.AccessCardList().GetItem(0)->SetCardFamily("012");
  // 300 is 0x012C: the card's bytes are 12, 0x01 and 0x2C, high byte first. 255 with 65535 fills
  // all three bytes of the last card.
  d1.AccessCardList().GetItem(0)->SetCardSerialNo("00300");
  d1.AccessCardList().GetItem(7)->SetCardFamily("255");
  d1.AccessCardList().GetItem(7)->SetCardSerialNo("65535");
  d2.AccessCardList().GetItem(1)->SetCardFamily("007");
  d2.AccessCardList().GetItem(1)->SetCardSerialNo("04660");
  // Codes count from 1, cards from 0. Three different bytes, 0x0A, 0x0B and 0x0C, show the order
  // they are stored in; 1 and 8 are the first and the last code.
  d1.SetAccessCode(1, 0x0A0B0C);
  d1.SetAccessCode(8, 0x123456);
  d2.SetAccessCode(2, 0x0A0B0C);
  auto& pgm = dynamic_cast<TACM_PGM&>(*d1.PGMList().GetItem(0));
  pgm.PGM_EventActivation().SetEventVal(5);
  pgm.PGM_EventActivation().SetEventFeatureVal(0x1234);
  pgm.PGM_EventActivation().SetEventRangeStart(300);
  pgm.PGM_EventActivation().SetEventRangeEnd(7);
  pgm.PGM_EventDeActivation().SetEventVal(6);
  pgm.PGM_EventDeActivation().SetEventFeatureVal(9);
  pgm.PGM_EventDeActivation().SetEventRangeStart(1);
  pgm.PGM_EventDeActivation().SetEventRangeEnd(255);
  pgm.SetPGM_Timer(30);
  pgm.SetPGM_Timed(true);
  pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
  pgm.SetPGM_Normally_closed(true);
  d1.PGM().SetFlexibleDeactivation(TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
  d1.PGM().SetRekickTimer(true);
  EXPECT_TRUE(d1.EnergySavingOptions().FutureUse2());
  d1.EnergySavingOptions().SetSavingForLocks(true);
  d1.EnergySavingOptions().SetFutureUse3(true);
  d1.ActivationVoltage = 120;
  d1.StandbyVoltage = 60;
  d1.ActivationPeriod = 9;
  // Saving for locks is switched on in door 1 and off in door 2, so a mix-up of the doors cannot
  // give the same two bytes.
  EXPECT_TRUE(d2.EnergySavingOptions().SavingForLocks());
  d2.EnergySavingOptions().SetSavingForLocks(false);
  d2.ActivationVoltage = 200;
}

void CheckBXN33(TPanelModule& m) {
  const TDoor_KRN6_BXN33& d1 = DoorOf(m, 0);
  const TDoor_KRN6_BXN33& d2 = DoorOf(m, 1);
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(d1.GetPartition_Assignment(p), p <= 2) << p;
  EXPECT_TRUE(d2.GetPartition_Assignment(3));
  EXPECT_EQ(d1.GeneralOption1().BatteryChargingCurrent(), TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA);
  EXPECT_EQ(d1.GeneralOption1().DoorWillRelock(), TDoorRelock::dr_closed);
  EXPECT_TRUE(d1.GeneralOption1().UnlockOnRequestForExit());
  EXPECT_FALSE(d1.GeneralOption1().RedLEDFollowsPartitionStatus());
  EXPECT_FALSE(d1.GeneralOption2().DoorLeftOpenPreAlarm());
  EXPECT_EQ(d1.GeneralOption2().DoorForcedAlarmFollows(), TDoorAlarmFollowType::daf_BeepTimer);
  EXPECT_EQ(d1.CardPINOption(), TCardPINOption_V3_00::cpo_CardAndPIN);
  EXPECT_EQ(d1.LocateFeedbackOnReader(), TFeedBackMode::fm_VisualAndAudible);
  EXPECT_TRUE(d1.ACBatterySupervision());
  EXPECT_TRUE(d1.UnlockDoorOnFireAlarm());
  EXPECT_EQ(d1.BeepTimerForDoorForcedOpenAlarm(), 17);
  const TPanelSchedule& schedule = *d1.AccessScheduleList().GetItem(0);
  ExpectTime(schedule.ScheduleIntervalA().Schedule_EndTime(), 18, 5);
  EXPECT_EQ(schedule.ScheduleIntervalA().DaysSchedules(), DaysOf(0xC1));
  ExpectTime(schedule.ScheduleIntervalB().Schedule_StartTime(), 21, 0);
  ExpectTime(schedule.ScheduleIntervalB().Schedule_EndTime(), 23, 59);
  EXPECT_EQ(schedule.ScheduleIntervalB().DaysSchedules(), TDaysSchedules{});
  EXPECT_TRUE(d1.SafeModeEnabled());
  EXPECT_EQ(d1.SafeModeDoor(), TSafeModeDoor::smd_DoorUnlocked);
  EXPECT_EQ(d1.StayLockDelay(), 27);
  EXPECT_TRUE(d2.SpecialOptions().UnlockOnShabat());
  EXPECT_EQ(d1.UnlockDelayOnFireAlarm(), 5);
  EXPECT_EQ(d1.LockOutTimerForSafePIN, 4);
  EXPECT_EQ(d1.AccessCardList().GetItem(0)->CardFamily(), "012");
  EXPECT_EQ(d1.AccessCardList().GetItem(0)->CardSerialNo(), "00300");
  EXPECT_EQ(d1.AccessCardList().GetItem(7)->CardSerialNo(), "65535");
  EXPECT_EQ(d2.AccessCardList().GetItem(1)->CardSerialNo(), "04660");
  // 0x0A0B0C in decimal: 10 x 65536 + 11 x 256 + 12 = 658188. The byte at the lowest address is
  // the highest part of the number.
  EXPECT_EQ(d1.GetAccessCode(1), 658188u);
  EXPECT_EQ(d1.GetAccessCode(8), 0x123456u);
  EXPECT_EQ(d2.GetAccessCode(2), 0x0A0B0Cu);
  const auto& pgm = dynamic_cast<const TACM_PGM&>(*d1.PGMList().GetItem(0));
  EXPECT_EQ(pgm.PGM_EventActivation().EventFeatureVal(), 0x34);
  EXPECT_EQ(pgm.PGM_EventActivation().EventRangeStart(), 0x2C);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeStart(), 1);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeEnd(), 255);
  EXPECT_EQ(pgm.PGM_Timer(), 30);
  EXPECT_TRUE(pgm.PGM_Timed());
  EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(pgm.PGM_Normally_closed());
  EXPECT_EQ(d1.PGM().FlexibleDeactivation(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
  EXPECT_TRUE(d1.PGM().RekickTimer());
  EXPECT_TRUE(d1.EnergySavingOptions().SavingForLocks());
  EXPECT_TRUE(d1.EnergySavingOptions().FutureUse3());
  EXPECT_EQ(d1.StandbyVoltage, 60);
  EXPECT_FALSE(d2.EnergySavingOptions().SavingForLocks());
  EXPECT_EQ(d2.ActivationVoltage, 200);
}

TEST(BXN33, SeedEditedThroughTheSettersIsTheGoldenAndReadsBackTwiceTheSame) {
  const std::string seed = AccessFileBytes(AccessDataFile("TKRN6_BXN33.image"));
  const std::string golden = AccessFileBytes(AccessDataFile("TKRN6_BXN33.golden"));
  // A test of its own rather than a row of kGoldenControllers, since MakeController builds family
  // 24 only. The model has no default file, so the seed comes in as the stored image.
  TModulePtr controller = MakeBXN33(&seed);
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->ClassName(), "TKRN6_BXN33");
  ASSERT_TRUE(controller->UseInternalMapping);
  controller->FillModule();
  EditBXN33(*controller);
  controller->UpdateModule();
  const std::string image = FileImageOf(*controller);
  ASSERT_EQ(image.size(), golden.size());
  for (size_t at = 0; at < golden.size(); ++at)
    ASSERT_EQ(static_cast<uint8_t>(image[at]), static_cast<uint8_t>(golden[at])) << "byte " << at;

  TModulePtr again = MakeBXN33(&golden);
  again->FillModule();
  CheckBXN33(*again);
  again->SetChanged(false);
  int marks = 0;
  again->SetOnChanged([&](netmsg::TPersistent*) { ++marks; });
  again->FillModule();
  EXPECT_EQ(marks, 0);
  EXPECT_FALSE(again->Changed());
  CheckBXN33(*again);
  again->UpdateModule();
  EXPECT_EQ(FileImageOf(*again), golden);
}

// Each field lies in the first door's block at its address and in the second's 256 bytes on;
// a write changes only the bits of its mask.
TEST(BXN33, EachDoorWritesItsOwnBlock) {
  struct TRow {
    const char* What;
    std::function<void(TDoor_KRN6_BXN33&)> Edit;
    int Address;  // in the first door's block
    uint8_t Bits;  // the bits the edit sets, in order of the field's bytes
    int Bytes;
  };
  const TRow kRows[] = {
      {"partition 3", [](TDoor_KRN6_BXN33& d) { d.SetPartition_Assignment(3, true); }, 16, 0x04, 1},
      {"card and PIN", [](TDoor_KRN6_BXN33& d) { d.SetCardPINOption(TCardPINOption_V3_00::cpo_CardOrPIN); }, 19,
       0x18, 1},
      {"Shabbat", [](TDoor_KRN6_BXN33& d) { d.SpecialOptions().SetUnlockOnShabat(true); }, 56, 0x01, 1},
      {"reopen on exit", [](TDoor_KRN6_BXN33& d) { d.SpecialOptions().SetReOpenOnREX(true); }, 56, 0x02, 1},
      {"fire unlock delay", [](TDoor_KRN6_BXN33& d) { d.SetUnlockDelayOnFireAlarm(0xFF); }, 57, 0xFF, 1},
      {"card 8", [](TDoor_KRN6_BXN33& d) {
         // Three bytes of 0xFF: family 255 and serial 65535. Card 1 lies at 64 and card 8 at 92,
         // that is 64 + 7 x 4: the cards stand four bytes apart, though three are used.
         d.AccessCardList().GetItem(7)->SetCardFamily("255");
         d.AccessCardList().GetItem(7)->SetCardSerialNo("65535");
       }, 92, 0xFF, 3},
      {"code 2", [](TDoor_KRN6_BXN33& d) { d.SetAccessCode(2, 0xFFFFFF); }, 100, 0xFF, 3},
      {"deactivation range end", [](TDoor_KRN6_BXN33& d) {
         dynamic_cast<TACM_PGM&>(*d.PGMList().GetItem(0)).PGM_EventDeActivation().SetEventRangeEnd(255);
       }, 135, 0xFF, 1},
      {"reload timer", [](TDoor_KRN6_BXN33& d) { d.PGM().SetRekickTimer(true); }, 137, 0x10, 1},
      {"energy saving", [](TDoor_KRN6_BXN33& d) { d.EnergySavingOptions().SetSavingForLocks(true); }, 147, 0x01, 1},
      {"activation period", [](TDoor_KRN6_BXN33& d) { d.ActivationPeriod = 0xFF; }, 150, 0xFF, 1},
  };
  for (const TRow& row : kRows)
    for (int door = 0; door < 2; ++door) {
      SCOPED_TRACE(std::string(row.What) + " door " + std::to_string(door + 1));
      // 407 is 256 + 151: the second door's last field in this table, the activation period, is at
      // 256 + 150 = 406.
      const std::string zeros(407, '\0');
      // The measure is not the zeros but what a module without edits writes over them, as its
      // defaults can set bits too. Only the difference made by the edit is left.
      TModulePtr untouched = MakeBXN33(&zeros);
      untouched->UpdateModule();
      const std::string before = FileImageOf(*untouched);
      TModulePtr module = MakeBXN33(&zeros);
      row.Edit(DoorOf(*module, door));
      module->UpdateModule();
      const std::string image = FileImageOf(*module);
      ASSERT_EQ(image.size(), 407u);
      const int first = door * 256 + row.Address;
      for (size_t at = 0; at < 407; ++at) {
        const bool inField = static_cast<int>(at) >= first && static_cast<int>(at) < first + row.Bytes;
        const auto was = static_cast<uint8_t>(before[at]);
        // Within the field the edit's bits are added to those already there, outside it nothing
        // may differ. The table therefore suits only edits that set bits.
        EXPECT_EQ(static_cast<uint8_t>(image[at]), inField ? was | row.Bits : was) << "byte " << at;
      }
    }
}

// The conversions of the door block both ways: what bytes read as, and what that writes back.
TEST(BXN33, DoorBlockConversionsBothWays) {
  struct TRow {
    int Address;
    std::vector<uint8_t> Bytes;
    std::function<void(const TDoor_KRN6_BXN33&)> Check;
    std::vector<uint8_t> Written = {};  // empty: Bytes
  };
  const TRow kRows[] = {
      {19, {0x18}, [](const TDoor_KRN6_BXN33& d) { EXPECT_EQ(d.CardPINOption(), TCardPINOption_V3_00::cpo_CardOrPIN); }},
      {19, {0x08}, [](const TDoor_KRN6_BXN33& d) { EXPECT_EQ(d.CardPINOption(), TCardPINOption_V3_00::cpo_PINOnly); }},
      {19, {0x10}, [](const TDoor_KRN6_BXN33& d) { EXPECT_EQ(d.CardPINOption(), TCardPINOption_V3_00::cpo_CardAndPIN); }},
      {19, {0xE7}, [](const TDoor_KRN6_BXN33& d) {
         EXPECT_EQ(d.CardPINOption(), TCardPINOption_V3_00::cpo_CardOnly);
         EXPECT_TRUE(d.ACBatterySupervision());
       }},
      {30, {30, 75}, [](const TDoor_KRN6_BXN33& d) {
         // 30:75 is no time; it reads as 23:59 and is written back as the bytes 23 and 59, so this
         // row names what is written.
         ExpectTime(d.AccessScheduleList().GetItem(0)->ScheduleIntervalA().Schedule_EndTime(), 23, 59);
       }, {23, 59}},
      {64, {12, 0x01, 0x2C}, [](const TDoor_KRN6_BXN33& d) {
         EXPECT_EQ(d.AccessCardList().GetItem(0)->CardFamily(), "012");
         EXPECT_EQ(d.AccessCardList().GetItem(0)->CardSerialNo(), "00300");
       }},
      {96, {0x0A, 0x0B, 0x0C}, [](const TDoor_KRN6_BXN33& d) { EXPECT_EQ(d.GetAccessCode(1), 658188u); }},
      {137, {0x1F}, [](const TDoor_KRN6_BXN33& d) {
         // 0x1F sets five bits of one byte, and each of the five settings it carries must read as
         // on: timed, the minute base, flexible deactivation, normally closed and the reload
         // timer.
         const auto& pgm = dynamic_cast<const TACM_PGM&>(*d.PGMList().GetItem(0));
         EXPECT_TRUE(pgm.PGM_Timed());
         EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
         EXPECT_EQ(d.PGM().FlexibleDeactivation(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
         EXPECT_TRUE(pgm.PGM_Normally_closed());
         EXPECT_TRUE(d.PGM().RekickTimer());
       }},
      {134, {3, 4}, [](const TDoor_KRN6_BXN33& d) {
         const auto& pgm = dynamic_cast<const TACM_PGM&>(*d.PGMList().GetItem(0));
         EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeStart(), 3);
         EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeEnd(), 4);
       }},
  };
  for (const TRow& row : kRows)
    for (int door = 0; door < 2; ++door) {
      SCOPED_TRACE("address " + std::to_string(row.Address) + " door " + std::to_string(door + 1));
      std::string image(407, '\0');
      for (size_t k = 0; k < row.Bytes.size(); ++k)
        image[static_cast<size_t>(door * 256 + row.Address) + k] = static_cast<char>(row.Bytes[k]);
      TModulePtr module = MakeBXN33(&image);
      module->FillModule();
      row.Check(DoorOf(*module, door));
      module->UpdateModule();
      const std::vector<uint8_t>& written = row.Written.empty() ? row.Bytes : row.Written;
      const std::string after = FileImageOf(*module);
      for (size_t k = 0; k < written.size(); ++k)
        EXPECT_EQ(static_cast<uint8_t>(after[static_cast<size_t>(door * 256 + row.Address) + k]), written[k]);
    }
}

// The second interval's days have no known address: the byte the layout names for them is the
// stop minute, which they would overwrite, so they are neither read nor written.
TEST(BXN33, SecondIntervalDaysLeaveTheStopMinute) {
  std::string image(407, '\0');
  image[36] = 12;
  image[37] = 34;
  TModulePtr module = MakeBXN33(&image);
  module->FillModule();
  TIntervalSchedule& b = DoorOf(*module, 0).AccessScheduleList().GetItem(0)->ScheduleIntervalB();
  ExpectTime(b.Schedule_EndTime(), 12, 34);
  EXPECT_EQ(b.DaysSchedules(), TDaysSchedules{});
  // If the days went to the byte the layout names, byte 37 would hold 0x80, or 128, and no longer
  // the minute 34.
  b.SetDaysSchedules(DaysOf(0x80));
  module->UpdateModule();
  EXPECT_EQ(static_cast<uint8_t>(FileImageOf(*module)[37]), 34);
}

// A safe-mode card whose family or number is not a number is found before anything is
// written: the image stays as it was, and the error names the door and the card, not the text.
TEST(BXN33, CardThatIsNoNumberFailsBeforeAnyByteIsWritten) {
  const std::string seed = AccessFileBytes(AccessDataFile("TKRN6_BXN33.image"));
  TModulePtr module = MakeBXN33(&seed);
  int updates = 0;
  module->OnUpdateModule = [&](TPanelModule*) { ++updates; };
  // A good change in door 1 stands before the bad card in door 2. Checking while writing, door by
  // door, would already have stored the 99, so the unchanged image shows that the cards of both
  // doors are checked first.
  DoorOf(*module, 0).SetDoorUnlockedPeriod(99);
  DoorOf(*module, 1).AccessCardList().GetItem(2)->SetCardSerialNo("12a45");
  try {
    module->UpdateModule();
    FAIL() << "no error";
  } catch (const foundation::EConvertError& e) {
    const std::string message = e.what();
    // The text counts from 1: list index 1 is door 2 and item 2 is card 3.
    EXPECT_NE(message.find("door 2"), std::string::npos) << message;
    EXPECT_NE(message.find("card 3"), std::string::npos) << message;
    EXPECT_EQ(message.find("12a45"), std::string::npos) << message;
  }
  EXPECT_EQ(FileImageOf(*module), seed);
  EXPECT_EQ(updates, 0);
}

TEST(BXN33, ImageEndingInTheFirstBlockGrowsToTakeTheSecond) {
  const std::string first(151, '\0');
  TModulePtr module = MakeBXN33(&first);
  // EEpromSize is 0 although 151 bytes are stored, so it does not tell the length of the image.
  EXPECT_EQ(module->EepromManager().EEpromSize(), 0);
  // Door 2's period belongs at 256 + 150 = 406, beyond the 151 bytes. Here the image grows to take
  // it, whereas the V2.00 controller with no image at all drops its writes.
  DoorOf(*module, 1).ActivationPeriod = 7;
  module->UpdateModule();
  const std::string image = FileImageOf(*module);
  ASSERT_EQ(image.size(), 407u);
  EXPECT_EQ(static_cast<uint8_t>(image[406]), 7);
}

TEST(BXN33, WithoutInternalMappingOnlyTheOwnerEventsAreRaised) {
  TModulePtr module = MakeBXN33(nullptr, 42);
  ASSERT_EQ(module->ClassName(), "TKRN6_BXN33");
  ASSERT_FALSE(module->UseInternalMapping);
  int fills = 0, filled = 0, updates = 0;
  module->OnFillModule = [&](TPanelModule*) { ++fills; };
  module->OnModuleFilled = [&](TPanelModule*) { ++filled; };
  module->OnUpdateModule = [&](TPanelModule*) { ++updates; };
  // With mapping this serial would raise EConvertError. Without it the cards are not looked at, so
  // the update must go through and only raise the event.
  DoorOf(*module, 0).AccessCardList().GetItem(0)->SetCardSerialNo("no number");
  DoorOf(*module, 0).SetDoorUnlockedPeriod(9);
  module->FillModule();
  module->UpdateModule();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(filled, 0);
  EXPECT_EQ(updates, 1);
  // The 9 is still there: a fill without mapping reads no image and resets no field.
  EXPECT_EQ(DoorOf(*module, 0).DoorUnlockedPeriod(), 9);
  EXPECT_TRUE(FileImageOf(*module).empty());
}

// The doors are whole single-door controllers made through the creator (their own making
// steps ran); a door's change marks the controller; Assign copies the doors' common levels.
TEST(BXN33, DoorsAreMadeWholeAndMarkTheController) {
  TModulePtr module = MakeBXN33();
  auto& c = dynamic_cast<TKRN6_BXN33&>(*module);
  EXPECT_TRUE(c.ModuleName().empty());
  EXPECT_TRUE(c.DefaultFileName().empty());
  ASSERT_EQ(c.NbrDoors(), 2);
  for (int d = 0; d < 2; ++d) {
    const TDoor_KRN6_BXN33& door = DoorOf(c, d);
    EXPECT_EQ(door.NbrPartitions(), 8);
    EXPECT_EQ(door.NbrAccessCode(), 8u);
    EXPECT_EQ(door.AccessCardList().Count(), 8);
    EXPECT_EQ(door.AccessScheduleList().Count(), 1);
    EXPECT_EQ(door.PGMList().Count(), 1);
  }
  c.SetChanged(false);
  // Code 3 is 0 already, so setting 0 is no change and marks nothing; 77 then marks the door and,
  // through it, the controller.
  DoorOf(c, 1).SetAccessCode(3, 0);
  EXPECT_FALSE(c.Changed());
  DoorOf(c, 1).SetAccessCode(3, 77);
  EXPECT_TRUE(c.Changed());
  EXPECT_EQ(DoorOf(c, 1).GetAccessCode(9), 0u);

  TModulePtr copy = MakeBXN33();
  DoorOf(c, 1).SetDoorLeftOpenInterval(44);
  DoorOf(c, 1).SpecialOptions().SetUnlockOnShabat(true);
  copy->Assign(c);
  EXPECT_EQ(DoorOf(*copy, 1).DoorLeftOpenInterval(), 44);
  // The door's own additions are not copied.
  EXPECT_EQ(DoorOf(*copy, 1).GetAccessCode(3), 0u);
  EXPECT_FALSE(DoorOf(*copy, 1).SpecialOptions().UnlockOnShabat());
}

// ---- The BXN34 two-door controller --------------------------------------------------------------------

TModulePtr MakeBXN34() { return CreateModule("0061", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0); }

TKRN6_BXN34& BXN34Of(TModulePtr& Module) { return dynamic_cast<TKRN6_BXN34&>(*Module); }

TEST(BXN34, NewControllerHasTwoDoorsWithTheirItems) {
  TModulePtr module = MakeBXN34();
  ASSERT_NE(module, nullptr);
  TKRN6_BXN34& c = BXN34Of(module);
  EXPECT_EQ(c.ModuleName(), u"MD-BXN34");
  EXPECT_EQ(c.EepromManager().EEpromSize(), 0);
  ASSERT_EQ(c.NbrDoors(), 2);
  for (int d = 0; d < 2; ++d) {
    // -1 is the number of a door not yet filled from a panel door; ConvertFromDoor puts the panel
    // door's number there.
    const TDoor_KRN6_BXN34& door = *c.DoorList().GetItem(d);
    EXPECT_EQ(door.DoorNo, -1);
    EXPECT_EQ(door.NbrPartitions(), 32);
    for (int a = 1; a <= 32; ++a) EXPECT_FALSE(door.GetAreaAssignment(a));
    ASSERT_EQ(door.PGMList().Count(), 1);
    EXPECT_TRUE(door.PGM().Used());
    ASSERT_EQ(door.ReaderList().Count(), 2);
    // The order of the two readers matters: ConvertFromDoor and the serials address them by
    // position, the first being the way in and the second the way out.
    EXPECT_EQ(door.ReaderList().GetItem(0)->ReaderLocation(), TReaderLocation::rl_In);
    EXPECT_EQ(door.ReaderList().GetItem(1)->ReaderLocation(), TReaderLocation::rl_Out);
    EXPECT_EQ(door.EventList().NbrZones, 192);
    EXPECT_EQ(door.EventList().NbrDoors, 32);
    EXPECT_EQ(door.EventList().NbrKeyswitches, 32);
  }
}

// The owner hands back S1 to S4 on each fill: door 1 takes S1 and S3, door 2 S2 and S4; a later
// fill takes the serials handed back then; fewer than four change no identifier.
TEST(BXN34, ReaderIdentifiersFollowTheSerialsOfEachFill) {
  TModulePtr module = MakeBXN34();
  TKRN6_BXN34& c = BXN34Of(module);
  std::vector<std::string> serials = {"S1", "S2", "S3", "S4"};
  int fills = 0, filled = 0;
  // The handler appends and does not clear, and it holds serials by reference, so the test changes
  // the answer by assigning the vector. The controller must empty its list before each call;
  // otherwise the T serials would stand behind the S ones.
  c.OnGetReadersSN = [&](TKRN6_BXN34* Sender, std::vector<std::string>& SNStrings) {
    EXPECT_EQ(Sender, &c);
    SNStrings.insert(SNStrings.end(), serials.begin(), serials.end());
  };
  c.OnFillModule = [&](TPanelModule*) { ++fills; };
  c.OnModuleFilled = [&](TPanelModule*) { ++filled; };
  // Door by door, in each the first reader and then the second; serial r x 2 + d, counted from 0,
  // belongs to reader r of door d.
  const auto ids = [&] {
    std::vector<std::string> out;
    for (int d = 0; d < 2; ++d)
      for (int r = 0; r < 2; ++r) out.push_back(c.DoorList().GetItem(d)->ReaderList().GetItem(r)->ReaderID());
    return out;
  };
  c.FillModule();
  EXPECT_EQ(ids(), (std::vector<std::string>{"S1", "S3", "S2", "S4"}));
  serials = {"T1", "T2", "T3", "T4"};
  c.FillModule();
  EXPECT_EQ(ids(), (std::vector<std::string>{"T1", "T3", "T2", "T4"}));
  // Four and not eight: the list was emptied before the second fill.
  EXPECT_EQ(c.ReadersSNList().size(), 4u);
  serials = {"U1", "U2", "U3"};
  c.FillModule();
  // Three serials cannot serve four readers, so none is handed out, not even the first three, and
  // the identifiers of the last complete fill stay.
  EXPECT_EQ(ids(), (std::vector<std::string>{"T1", "T3", "T2", "T4"}));
  EXPECT_EQ(fills, 3);
  // Both events come on each fill, unlike the KRN6 controllers without internal mapping, which
  // raise OnFillModule alone.
  EXPECT_EQ(filled, 3);
}

// The flags are all switched on and the numbers of one reader differ from those of the other, so a
// flag left out of a conversion shows as 0 in the table and two crossed readers show as well.
void SetPanelDoor(TSolvanta_PanelDoor& Door) {
  Door.No = 5;
  TSolvanta_PGM& pgm = Door.DoorPGM();
  pgm.SetPGM_Timer(40);
  pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
  pgm.SetPGM_DeactivationAfter(true);
  pgm.SetFlexiblePGMDeacOption(TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
  pgm.SetPGMInitialState(true);
  pgm.SetPGM_RekickTimer(true);
  pgm.SetPGM_ACFailShutdown(true);
  pgm.PGM_EventActivation().SetEventVal(3);
  // 700 is over a byte, yet comes back whole: the event's feature is not narrowed in this
  // conversion, unlike the AC fail delay.
  pgm.PGM_EventActivation().SetEventFeatureVal(700);
  pgm.PGM_EventDeActivation().SetEventRangeEnd(9);
  TSolvanta_DoorHardwareOptions& hw = Door.HardwareOptions();
  hw.SetACSupervision(true);
  hw.SetBATSupervision(true);
  hw.SetBatteryChargingCurrent(true);
  hw.SetRelayActivationEnergySave(true);
  hw.SetRelayStandbyEnergySave(true);
  hw.SetEOLOnDoor(true);
  hw.SetEOLOnRex(true);
  hw.SetTamperRecognition(true);
  // 300 is over one byte: it arrives as 300 - 256 = 44. The piezo volume 0x10B of reader 2 arrives
  // as 0x0B.
  Door.SetACFailDelay(300);
  Door.SetACRestoreDelay(2);
  Door.SetActivationVoltage(3);
  Door.SetStandbyVoltage(4);
  Door.SetEnergySavingTime(5);
  Door.SetReader1ID("R1");
  Door.SetReader1RedLEDIntensity(TLedIntensity::li_50);
  Door.SetReader1GreenLEDIntensity(TLedIntensity::li_75);
  Door.SetReader1BlueLEDIntensity(TLedIntensity::li_100);
  Door.SetReader1PiezoFrequency(6);
  Door.SetReader1ConverterInput(7);
  Door.SetReader1PiezoVolume(8);
  Door.SetReader1Location(TReaderLocation::rl_In);
  Door.SetReader2ID("R2");
  Door.SetReader2RedLEDIntensity(TLedIntensity::li_100);
  Door.SetReader2PiezoFrequency(9);
  Door.SetReader2ConverterInput(10);
  Door.SetReader2PiezoVolume(0x10B);
  Door.SetReader2Location(TReaderLocation::rl_Out);
}

// Every mapped value goes from the panel's door into the ACM door and back; a wider number
// comes back as its low 8 bits.
TEST(BXN34, DoorConvertsFromThePanelDoorAndBack) {
  TModulePtr module = MakeBXN34();
  TDoor_KRN6_BXN34& door = *BXN34Of(module).DoorList().GetItem(1);
  TSolvanta_PanelDoor from;
  SetPanelDoor(from);
  door.ConvertFromDoor(&from);
  EXPECT_EQ(door.DoorNo, 5);
  EXPECT_EQ(door.HardwareSettings().ACFailDelay(), 44);
  EXPECT_EQ(door.ReaderList().GetItem(1)->PiezoVolume(), 0x0B);
  TSolvanta_PanelDoor to;
  door.ConvertToDoor(&to);
  struct TRow {
    const char* What;
    uint32_t Back, Expected;
  };
  const TSolvanta_PGM& pgm = to.DoorPGM();
  const TSolvanta_DoorHardwareOptions& hw = to.HardwareOptions();
  // The enumerations appear as numbers: li_50 is 1, li_75 is 2 and li_100 is 3; rl_In is 1 and
  // rl_Out 0.
  const TRow kRows[] = {
      {"timer", pgm.PGM_Timer(), 40},
      {"base time", static_cast<uint32_t>(pgm.PGMBaseTime()), static_cast<uint32_t>(TBaseTime::tbtMinute)},
      {"deactivation after", pgm.PGM_DeactivationAfter(), 1},
      {"flexible", static_cast<uint32_t>(pgm.FlexiblePGMDeacOption()), 1},
      {"initial state", pgm.PGMInitialState(), 1},
      {"rekick", pgm.PGM_RekickTimer(), 1},
      {"AC fail shutdown", pgm.PGM_ACFailShutdown(), 1},
      {"activation event", pgm.PGM_EventActivation().EventVal(), 3},
      {"activation feature", static_cast<uint32_t>(pgm.PGM_EventActivation().EventFeatureVal()), 700},
      {"deactivation end", pgm.PGM_EventDeActivation().EventRangeEnd(), 9},
      {"AC supervision", hw.ACSupervision(), 1},
      {"BAT supervision", hw.BATSupervision(), 1},
      {"charging", hw.BatteryChargingCurrent(), 1},
      {"relay activation saving", hw.RelayActivationEnergySave(), 1},
      {"relay standby saving", hw.RelayStandbyEnergySave(), 1},
      {"EOL door", hw.EOLOnDoor(), 1},
      {"EOL REX", hw.EOLOnRex(), 1},
      {"tamper", hw.TamperRecognition(), 1},
      {"AC fail delay", to.ACFailDelay(), 44},
      {"AC restore delay", to.ACRestoreDelay(), 2},
      {"activation voltage", to.ActivationVoltage(), 3},
      {"standby voltage", to.StandbyVoltage(), 4},
      {"energy saving time", to.EnergySavingTime(), 5},
      {"reader 1 red", static_cast<uint32_t>(to.Reader1RedLEDIntensity()), 1},
      {"reader 1 green", static_cast<uint32_t>(to.Reader1GreenLEDIntensity()), 2},
      {"reader 1 blue", static_cast<uint32_t>(to.Reader1BlueLEDIntensity()), 3},
      {"reader 1 piezo", to.Reader1PiezoFrequency(), 6},
      {"reader 1 converter", to.Reader1ConverterInput(), 7},
      {"reader 1 volume", to.Reader1PiezoVolume(), 8},
      {"reader 1 location", static_cast<uint32_t>(to.Reader1Location()), 1},
      {"reader 2 red", static_cast<uint32_t>(to.Reader2RedLEDIntensity()), 3},
      {"reader 2 piezo", to.Reader2PiezoFrequency(), 9},
      {"reader 2 converter", to.Reader2ConverterInput(), 10},
      {"reader 2 volume", to.Reader2PiezoVolume(), 0x0B},
      {"reader 2 location", static_cast<uint32_t>(to.Reader2Location()), 0},
  };
  for (const TRow& row : kRows) EXPECT_EQ(row.Back, row.Expected) << row.What;
  EXPECT_EQ(to.Reader1ID(), "R1");
  EXPECT_EQ(to.Reader2ID(), "R2");
  // Neither direction does anything with no door.
  door.ConvertFromDoor(nullptr);
  door.ConvertToDoor(nullptr);
  EXPECT_EQ(door.DoorNo, 5);
}

TEST(BXN34, ConversionMarks) {
  TModulePtr module = MakeBXN34();
  TDoor_KRN6_BXN34& door = *BXN34Of(module).DoorList().GetItem(0);
  TSolvanta_PanelDoor panelDoor;
  // Brings the two doors to equal values first, so a mark seen later cannot come from a differing
  // value.
  door.ConvertToDoor(&panelDoor);
  // A changed ACM door marks the panel door even when every value is equal.
  panelDoor.SetChanged(false);
  door.SetChanged(true);
  door.ConvertToDoor(&panelDoor);
  EXPECT_TRUE(panelDoor.Changed());
  panelDoor.SetChanged(false);
  door.SetChanged(false);
  door.ConvertToDoor(&panelDoor);
  EXPECT_FALSE(panelDoor.Changed());
  // From the panel door: hardware and reader values change nothing's mark, the output does.
  panelDoor.SetACFailDelay(7);
  panelDoor.HardwareOptions().SetEOLOnRex(true);
  panelDoor.SetReader2ID("X");
  door.ConvertFromDoor(&panelDoor);
  EXPECT_FALSE(door.Changed());
  // The values did arrive; only the mark is missing, so whoever depends on the door's Changed() is
  // not told of them.
  EXPECT_EQ(door.HardwareSettings().ACFailDelay(), 7);
  EXPECT_TRUE(door.HardwareSettings().HardwareOptions().EOLOnRex());
  EXPECT_EQ(door.ReaderList().GetItem(1)->ReaderID(), "X");
  panelDoor.DoorPGM().SetPGM_Timer(12);
  door.ConvertFromDoor(&panelDoor);
  EXPECT_TRUE(door.Changed());
}

TEST(BXN34, PasteDefaultsAndUpdate) {
  TModulePtr module = MakeBXN34();
  TKRN6_BXN34& c = BXN34Of(module);
  int updates = 0;
  c.OnUpdateModule = [&](TPanelModule*) { ++updates; };
  c.UpdateModule();
  EXPECT_EQ(updates, 1);
  // Without a handler for OnSetBXN34ToDefault there is nobody to set the defaults: the answer is
  // false and no update is made.
  EXPECT_FALSE(c.LoadFactoryDefault());
  EXPECT_EQ(updates, 1);
  int defaults = 0;
  c.OnSetBXN34ToDefault = [&](TKRN6_BXN34* Sender) {
    EXPECT_EQ(Sender, &c);
    ++defaults;
  };
  EXPECT_TRUE(c.LoadFactoryDefault());
  EXPECT_EQ(defaults, 1);
  // One from the direct UpdateModule and one that LoadFactoryDefault makes itself besides calling
  // the handler.
  EXPECT_EQ(updates, 2);

  TModulePtr bxn33 = MakeBXN33();
  EXPECT_FALSE(c.PasteModuleProgramming(bxn33.get()));
  EXPECT_FALSE(c.PasteModuleProgramming(nullptr));
  EXPECT_EQ(updates, 2);

  TModulePtr other = MakeBXN34();
  TKRN6_BXN34& source = BXN34Of(other);
  std::vector<std::string> events;
  // The source is filled by the paste itself, so its values need not be current beforehand. The
  // handler changes the door only then, which shows that copying comes after the fill.
  source.OnFillModule = [&](TPanelModule*) {
    events.push_back("source filled");
    source.DoorList().GetItem(1)->DoorSettings().SetStayLockDelay(31);
    source.DoorList().GetItem(1)->DoorNo = 4;
  };
  c.OnUpdateModule = [&](TPanelModule*) { events.push_back("updated"); };
  EXPECT_TRUE(c.PasteModuleProgramming(&source));
  // The order is fill the source, copy, update the target; an update ahead of the copy would store
  // the old values.
  EXPECT_EQ(events, (std::vector<std::string>{"source filled", "updated"}));
  EXPECT_EQ(c.DoorList().GetItem(1)->DoorSettings().StayLockDelay(), 31);
  // The settings are copied but not the door number 4: the target stays tied to its own panel
  // door, or to none as here.
  EXPECT_EQ(c.DoorList().GetItem(1)->DoorNo, -1);
}

}  // namespace panel::access_modules_test
