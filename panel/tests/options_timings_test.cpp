// The panel timings of every family: their defaults, the date-time setter, comparisons made
// through a base class, and the Ventrima and OLA timings in the object stream against the
// fixtures assembled by hand (tests/data/build_options_fixtures.py).
#include "options_test_support.h"

#include "panel/options/panel_timings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace options_timings_test {

// Reads a whole fixture file into a string. When HRVS_TEST_DATA is unset, the path is relative, so
// the test then has to run from the directory that holds panel/tests/data. A file that can't be
// opened gives an empty string and no error, so the caller must check the size before it indexes
// the result.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  // getenv answers null for an unset variable, and a std::string must not be built from null,
  // hence the choice before the conversion. Binary mode keeps the bytes as they are on every
  // platform.
  std::ifstream in(std::string(dir ? dir : "panel/tests/data") + "/options_streams_fuzz/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OptionTimingsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so every timing below is constructed after the
  // panel defaults are set and the option classes registered.
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

// Only getters are called on these const objects, so the values and the cleared change mark both
// come from construction alone.
TEST_F(OptionTimingsTest, NewTimingsHoldTheirFamilysDefaultsUnmarked) {
  const TKRNPanelTiming krn;
  const TOLAPanelTiming ola;
  const TMGPanelTiming mg;
  const TRT44PanelTiming rt44;
  const TWQ1550PanelTiming wq;
  struct Case {
    const char* what;
    int value;
    int expected;
  };
  // The getters run while the table is built and their results are held as plain ints. A new
  // timing value needs only a row here, with a name that tells it apart in a failure message.
  const Case cases[] = {
      {"KRN ClockCompensation", krn.ClockCompensation(), 0},
      {"KRN AccessCardCodeEntryToleranceWindow", krn.AccessCardCodeEntryToleranceWindow(), 0},
      {"KRN AutoTestReport", krn.AutoTestReport(), 0},
      {"KRN ArmedReportDelay", krn.ArmedReportDelay(), 5},
      {"KRN DisarmedReportDelay", krn.DisarmedReportDelay(), 60},
      {"KRN RingCounter", krn.RingCounter(), 8},
      {"KRN AnswerMachineOverride", krn.AnswerMachineOverride(), 32},
      {"KRN TLMFailTimer", krn.TLMFailTimer(), 32},
      {"KRN DelayAlarmTransmission", krn.DelayAlarmTransmission(), 20},
      {"KRN MaxDialingAttempts", krn.MaxDialingAttempts(), 0},
      {"KRN DelayBetweenDialingAttempts", krn.DelayBetweenDialingAttempts(), 8},
      {"KRN PagerDelayBeforeDataTransmit", krn.PagerDelayBeforeDataTransmit(), 60},
      {"KRN DelayPowerFailureReport", krn.DelayPowerFailureReport(), 30},
      {"KRN DelayPowerFailureRestoreReport", krn.DelayPowerFailureRestoreReport(), 30},
      {"OLA ArmedReportDelay", ola.ArmedReportDelay(), 5},
      {"OLA RepeatPagerReportCodeTransmission", ola.RepeatPagerReportCodeTransmission(), 0},
      {"MG EntryDelay1", mg.EntryDelay1(), 0},
      {"MG RingCounter", mg.RingCounter(), 8},
      {"MG TLMFailTimer", mg.TLMFailTimer(), 16},
      {"MG MaxDialingAttempts", mg.MaxDialingAttempts(), 8},
      {"MG MaxVoiceDialingAttempts", mg.MaxVoiceDialingAttempts(), 0},
      {"MG DelayBetweenDialingAttempts", mg.DelayBetweenDialingAttempts(), 20},
      {"MG PagerDelayBeforeDataTransmit", mg.PagerDelayBeforeDataTransmit(), 20},
      {"MG PagerReportingMessageRepeat", mg.PagerReportingMessageRepeat(), 3},
      {"MG PersonalReportingMessageRepeat", mg.PersonalReportingMessageRepeat(), 3},
      {"MG DelayPowerFailureReport", mg.DelayPowerFailureReport(), 15},
      {"MG AnswerMachineOverride", mg.AnswerMachineOverride(), 30},
      {"MG ArmReportDelay", mg.ArmReportDelay(), 5},
      {"MG DisarmReportDelay", mg.DisarmReportDelay(), 60},
      {"MG SystemLanguage", mg.SystemLanguage(), 0},
      {"RT44 TLMFailTimer", rt44.TLMFailTimer(), 16},
      {"RT44 DisarmReportDelay", rt44.DisarmReportDelay(), 60},
      {"WQ1550 LowestRate", wq.LowestRate(), 1},
      {"WQ1550 RingCounter", wq.RingCounter(), 8},
      {"WQ1550 TLMFailureDelay", wq.TLMFailureDelay(), 0},
      {"WQ1550 RecentClosingDelay", wq.RecentClosingDelay(), 0},
  };
  // EXPECT rather than ASSERT, so one wrong default doesn't hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  // The time of day is checked outside the table, whose value column is an int and would cut off a
  // fraction.
  EXPECT_EQ(krn.TestReportTimeOfDay(), 0.0);
  EXPECT_EQ(wq.TestReportTimeOfDay(), 0.0);
  // The five classes are walked through their common base, and ClassName tells which one failed.
  for (const foundation::THalvionObject* o : std::initializer_list<const foundation::THalvionObject*>{
           &krn, &ola, &mg, &rt44, &wq})
    EXPECT_FALSE(o->Changed()) << o->ClassName();
}

// The setter marks the object by comparing old and new value, not by being called: 0.0 equals the
// default and marks nothing, 0.75 marks, and 0.75 given again marks nothing.
TEST_F(OptionTimingsTest, TheTimeOfDayMarksOnlyADifferentInstant) {
  TKRNPanelTiming krn;
  krn.SetTestReportTimeOfDay(0.0);
  EXPECT_FALSE(krn.Changed());
  krn.SetTestReportTimeOfDay(0.75);
  EXPECT_TRUE(krn.Changed());
  // Without this reset the mark left by the first 0.75 would still be there, and the next check
  // could not tell whether the second call had set it.
  krn.SetChanged(false);
  krn.SetTestReportTimeOfDay(0.75);
  EXPECT_FALSE(krn.Changed());

  // Held by its base class, so the setter is also exercised the way a holder of TMGBasePanelTiming
  // calls it.
  const std::unique_ptr<TMGBasePanelTiming> mg = std::make_unique<TMGPanelTiming>();
  mg->SetTestReportTimeOfDay(0.25);
  EXPECT_TRUE(mg->Changed());

  // A time of day that is not a number (the stream carries any value) is the same value as
  // itself: a copy is not different, and setting it again marks nothing.
  krn.SetTestReportTimeOfDay(std::nan(""));
  // By the floating-point rules a NaN is unequal to itself. A plain != in IsDifferent would report
  // this copy as different for ever, and a plain != in the setter would mark the object on each
  // call.
  TKRNPanelTiming copy;
  copy.Assign(krn);
  EXPECT_FALSE(copy.IsDifferent(&krn));
  krn.SetChanged(false);
  krn.SetTestReportTimeOfDay(std::nan(""));
  EXPECT_FALSE(krn.Changed());
  mg->SetTestReportTimeOfDay(std::nan(""));
  TMGPanelTiming mgCopy;
  mgCopy.Assign(*mg);
  EXPECT_FALSE(mgCopy.IsDifferent(mg.get()));
}

// A comparison made through a base class (a list's item-by-item comparison, or a holder of
// the base class) must see the values the timing's own class adds.
TEST_F(OptionTimingsTest, AComparisonThroughABaseSeesTheValuesOfTheTimingsOwnClass) {
  // The two objects differ only in the value that TOLAPanelTiming adds, so a comparison that stops
  // at the base class finds them equal.
  TOLAPanelTiming a, b;
  b.SetRepeatPagerReportCodeTransmission(2);
  const TKRNPanelTiming& viaBase = a;
  EXPECT_TRUE(viaBase.IsDifferent(&b));
  EXPECT_TRUE(static_cast<const foundation::THalvionObject&>(a).IsDifferent(&b));
  // The Ventrima comparison called by name leaves the OLA value out.
  EXPECT_FALSE(a.TKRNPanelTiming::IsDifferent(&b));

  using Setter = std::function<void(TWQ1550PanelTiming&)>;
  // Each setter changes one value to 9, which must differ from that value's default. LowestRate,
  // for example, starts at 1. If a default ever became 9, the Changed check in the loop would fail
  // for that row.
  const std::vector<std::pair<const char*, Setter>> wqValues = {
      {"RecentClosingDelay", [](TWQ1550PanelTiming& t) { t.SetRecentClosingDelay(9); }},
      {"RemoteLockDelay", [](TWQ1550PanelTiming& t) { t.SetRemoteLockDelay(9); }},
      {"PowerFailureReportDelay", [](TWQ1550PanelTiming& t) { t.SetPowerFailureReportDelay(9); }},
      {"FlexInstantDelayHoldQ", [](TWQ1550PanelTiming& t) { t.SetFlexInstantDelayHoldQ(9); }},
      {"ReArmDelayHoldQ", [](TWQ1550PanelTiming& t) { t.SetReArmDelayHoldQ(9); }},
      {"EntryDelaySong", [](TWQ1550PanelTiming& t) { t.SetEntryDelaySong(9); }},
      {"ExitDelaySong", [](TWQ1550PanelTiming& t) { t.SetExitDelaySong(9); }},
      {"AnsweringMachineOverrideDelay", [](TWQ1550PanelTiming& t) { t.SetAnsweringMachineOverrideDelay(9); }},
      {"TLMFailureDelay", [](TWQ1550PanelTiming& t) { t.SetTLMFailureDelay(9); }},
      {"DelayBeforeAlarmTransmission", [](TWQ1550PanelTiming& t) { t.SetDelayBeforeAlarmTransmission(9); }},
      {"DelayBetweenLandlineDiallingAttempts",
       [](TWQ1550PanelTiming& t) { t.SetDelayBetweenLandlineDiallingAttempts(9); }},
      {"LowestRate", [](TWQ1550PanelTiming& t) { t.SetLowestRate(9); }},
  };
  for (const auto& [name, set] : wqValues) {
    // Fresh objects for each row, so the one value just set is the only thing that can make y
    // differ from x.
    TWQ1550PanelTiming x, y;
    set(y);
    EXPECT_TRUE(y.Changed()) << name;
    const TMGBasePanelTiming& viaMG = x;
    EXPECT_TRUE(viaMG.IsDifferent(&y)) << name;
    // And Assign through the base copies it.
    TMGBasePanelTiming& target = x;
    // If Assign left the value out, x would keep its default and the comparison after it would
    // still report a difference.
    target.Assign(y);
    EXPECT_FALSE(viaMG.IsDifferent(&y)) << name;
  }

  // Two different classes under TMGBasePanelTiming are compared and copied. The language goes from
  // 0 to 2 by Assign, and the last check shows that a difference of class alone doesn't count as a
  // difference.
  TMGPanelTiming mg;
  TRT44PanelTiming rt44;
  rt44.SetSystemLanguage(2);
  EXPECT_TRUE(static_cast<const TMGBasePanelTiming&>(mg).IsDifferent(&rt44));
  mg.Assign(rt44);
  EXPECT_EQ(mg.SystemLanguage(), 2);
  EXPECT_FALSE(mg.IsDifferent(&rt44));
}

// Each fixture is a selector byte followed by the object's data. The test goes both ways: a built
// object must write exactly those bytes, and a new object that reads them must equal the built
// one.
TEST_F(OptionTimingsTest, VentrimaAndOLATimingsWriteTheAssembledBytesAndReadBack) {
  struct Golden {
    const char* file;
    uint8_t selector;
    std::function<std::unique_ptr<TKRNPanelTiming>()> make;
  };
  // The values set by each maker must be the ones its fixture file was assembled with. Change one
  // and the other has to follow.
  const Golden cases[] = {
      {"TKRNPanelTiming.bin", 0xF1,
       [] {
         auto t = std::make_unique<TKRNPanelTiming>();
         t->SetTestReportTimeOfDay(0.75);
         t->SetArmedReportDelay(7);
         return t;
       }},
      {"TOLAPanelTiming.bin", 0xF2,
       [] {
         auto t = std::make_unique<TOLAPanelTiming>();
         t->SetTestReportTimeOfDay(0.5);
         t->SetRepeatPagerReportCodeTransmission(3);
         return t;
       }},
  };
  for (const Golden& c : cases) {
    const std::string seed = Fixture(c.file);
    // Stops the test before seed[0] is read when the file is missing or empty. More than one byte
    // is needed because the first is the selector and the object's data starts at the second.
    ASSERT_GT(seed.size(), 1u) << c.file;
    // char may be signed, in which case 0xF1 would be compared as -15 instead of 241. The cast
    // prevents that.
    EXPECT_EQ(static_cast<uint8_t>(seed[0]), c.selector) << c.file;
    std::unique_ptr<TKRNPanelTiming> timing = c.make();
    EXPECT_EQ(testing::WriteData(*timing), seed.substr(1)) << c.file;

    // The object is made from the class information of the built timing, so one loop serves both
    // classes.
    std::unique_ptr<foundation::THalvionObject> fresh = testing::Create(timing->ClassInfo());
    testing::ReadData(*fresh, seed.substr(1));
    EXPECT_FALSE(fresh->IsDifferent(timing.get())) << c.file;
    // Writing the read object again also catches a value that IsDifferent might pass over.
    EXPECT_EQ(testing::WriteData(*fresh), seed.substr(1)) << c.file;
  }
}

}  // namespace options_timings_test
}  // namespace panel
