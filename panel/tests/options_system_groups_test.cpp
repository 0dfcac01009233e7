// The option groups of the WQ/RT, Solvanta and WQ1550 families, the EN 50131 group and the
// RT dialer report options: defaults, event setters, placeholders and the comparisons that
// depart from the pattern.
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_rt.h"
#include "panel/options/system_options_wq1550.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace panel {
namespace options_system_groups_test {

using foundation::THalvionObject;

// ---- Defaults -----------------------------------------------------------------------------------

// Every field of a class by name, as a number (a text: its length).
using Snapshot = std::map<std::string, int>;
// Chosen over the template below for texts, which cannot be cast to int. "Lobby" would count as 5
// and an empty text as 0, so the test for default 0 works for texts too.
int Num(const std::string& text) { return static_cast<int>(text.size()); }
template <class T>
int Num(const T& value) { return static_cast<int>(value); }

// Uses only the field name N. The other parameters must stay because the field lists pass five
// arguments for each field. The names snapshot, prefix and object come from the lambda that SNAP
// builds.
#define SNAP_FIELD_(T, N, D, S, A) snapshot[prefix + #N] = Num(object.N());
// Makes a function that creates one object and records its flag and fields under keys such as
// "TMGQuillorOptions.CallBack". The statements for the fields are pasted in as they stand, so
// several lists can follow each other without a comma, and a class given no list still has its
// flag recorded.
#define SNAP(Class, ...)                                              \
  [](Snapshot& snapshot) {                                           \
    const Class object{};                                            \
    const std::string prefix = #Class ".";                           \
    snapshot[prefix + "Changed"] = object.Changed();                 \
    __VA_ARGS__                                                      \
  }
// Hands the recording macro to a field list, which applies it to each of its fields.
#define FIELDS(LIST) LIST(SNAP_FIELD_)

// What a new object holds besides false, 0 and empty (from the class declarations).
const std::map<std::string, int> kNonZeroDefaults = {
    {"TMGGeneralCodeOptions.UserCodeLength", ucl6Digits},
    {"TMGGeneralCodeOptions.KLQ6VersionNumber", trv2_01AndHigher},
    {"TMGDialerReportOptions.ReportDisarming", 1},
    {"TMGDialerReportOptions.ContactIDOverride", 1},
    {"TSPDialerReportOptions.ReportDisarming", 1},
    {"TSPDialerReportOptions.ContactIDOverride", 1},
    {"TWQ1550GeneralOptionsC.VolBoostInSpeakerPhoneMode", 1},
    {"TWQ1550GeneralOptionsC.RFJammingSupervision", 1},
    {"TWQ1550ArmingDisarmingOptions.StayArmingSwitchesToForceStayArming", 1},
    {"TWQ1550ArmingDisarmingOptions.SleepArmingSwitchesToForceSleepArming", 1},
    {"TWQ1550ArmingDisarmingOptions.FullArmingSwitchesToForceFullArming", 1},
    {"TWQ1550ArmingDisarmingOptions.ReportSystemDisarming", 1},
    {"TWQ1550ArmingDisarmingOptions.OneTouchStayArming", 1},
    {"TWQ1550ArmingDisarmingOptions.OneTouchSleepArming", 1},
    {"TWQ1550ArmingDisarmingOptions.OneTouchFullArming", 1},
    {"TWQ1550ZoneOptionsA.WirelessTransmitterSupervisionOptions", wDisarmedTroubleOnlyArmedTroubleOnly},
    {"TWQ1550DialerOptionsA.ForceDial", 1},
    {"TWQ1550DialerOptionsA.DTMFDialing", 1},
    {"TWQ1550DialerOptionsA.PulseRatio", 1},
    {"TWQ1550DialerOptionsB.LandlineReportingEnabled", 1},
    {"TWQ1550DialerOptionsB.GSMReportingEnabled", 1},
    {"TWQ1550DialerOptionsB.GPRSReportingEnabled", 1},
    {"TWQ1550DialerOptionsB.ReservedForIPReportingEnabled", 1},
    {"TWQ1550DialerOptionsB.SMSReportingEnabled", 1},
    {"TWQ1550DialerOptionsB.ArmDisarmViaSMS", 1},
};

TEST(SystemOptionGroups, NewObjectsHoldTheirDefaultsUnmarked) {
  // Where a class extends another, such as TSPDialerReportOptions, it takes the base list and its
  // own. A field in no list is not checked unless a statement records it, as is done for MGNA1.
  const std::vector<std::function<void(Snapshot&)>> classes = {
      SNAP(TMGGeneralSystemOptions, FIELDS(HRVS_MG_GENERAL_SYSTEM_OPTIONS)),
      SNAP(TMGGeneralCodeOptions, FIELDS(HRVS_MG_GENERAL_CODE_OPTIONS)),
      SNAP(TFB35_Options, FIELDS(HRVS_FB35_OPTIONS)),
      SNAP(TMGPanicOptions, FIELDS(HRVS_MG_PANIC_OPTIONS)),
      SNAP(TMGArmingDisarmingOptions1, FIELDS(HRVS_MG_ARMING_DISARMING_OPTIONS1)),
      SNAP(TMGArmingDisarmingOptions2, FIELDS(HRVS_MG_ARMING_DISARMING_OPTIONS2)),
      SNAP(TMGDialerOptions, FIELDS(HRVS_MG_DIALER_OPTIONS)),
      SNAP(TMGDialerReportOptions, FIELDS(HRVS_MG_DIALER_REPORT_OPTIONS)),
      SNAP(TMGQuillorOptions, FIELDS(HRVS_MG_QUILLOR_OPTIONS)),
      SNAP(TMGGeneralZoneOptions1, FIELDS(HRVS_MG_GENERAL_ZONE_OPTIONS1)),
      SNAP(TMGGeneralZoneOptions2, FIELDS(HRVS_MG_GENERAL_ZONE_OPTIONS2)),
      SNAP(TMGDaylightOptions, FIELDS(HRVS_MG_DAYLIGHT_OPTIONS)),
      SNAP(TMGEventCallDirection1, FIELDS(HRVS_MG_EVENT_CALL_DIRECTION1)),
      SNAP(TMGEventCallDirection2, FIELDS(HRVS_MG_EVENT_CALL_DIRECTION2) snapshot[prefix + "MGNA1"] = object.MGNA1();),
      SNAP(TMGEventCallDirection3, FIELDS(HRVS_MG_EVENT_CALL_DIRECTION3)),
      SNAP(TEN50131Options, FIELDS(HRVS_EN50131_OPTIONS)),
      SNAP(TSolvanta_HardwareOptions, FIELDS(HRVS_SOLVANTA_HARDWARE_OPTIONS)),
      SNAP(TSolvanta_ZoneOptions1, FIELDS(HRVS_SOLVANTA_ZONE_OPTIONS1)),
      SNAP(TSolvanta_ZoneOptions2, FIELDS(HRVS_SOLVANTA_ZONE_OPTIONS2)),
      SNAP(TSolvanta_ArmInhibitOptions, FIELDS(HRVS_SOLVANTA_ARM_INHIBIT_OPTIONS)),
      SNAP(TSolvanta_UserOptions, FIELDS(HRVS_SOLVANTA_USER_OPTIONS)),
      SNAP(TSolvanta_AccessOptions, FIELDS(HRVS_SOLVANTA_ACCESS_OPTIONS)),
      SNAP(TSolvanta_PhoneOptions1, FIELDS(HRVS_SOLVANTA_PHONE_OPTIONS1)),
      SNAP(TSolvanta_ReportingOptions1, FIELDS(HRVS_SOLVANTA_REPORTING_OPTIONS1)),
      SNAP(TSolvanta_PCModemOptions, FIELDS(HRVS_SOLVANTA_PC_MODEM_OPTIONS)),
      SNAP(TSolvanta_BDMQ3Options, FIELDS(HRVS_SOLVANTA_BDMQ3_OPTIONS)),
      SNAP(TSolvanta_EventOptions, FIELDS(HRVS_SOLVANTA_EVENT_OPTIONS)),
      SNAP(TWQ1550GeneralOptionsA, FIELDS(HRVS_WQ1550_GENERAL_OPTIONS_A)),
      SNAP(TWQ1550GeneralOptionsC, FIELDS(HRVS_WQ1550_GENERAL_OPTIONS_C)),
      SNAP(TWQ1550GeneralOptionsD, FIELDS(HRVS_WQ1550_GENERAL_OPTIONS_D)),
      SNAP(TWQ1550ArmingDisarmingOptions, FIELDS(HRVS_WQ1550_ARMING_DISARMING_OPTIONS)),
      SNAP(TWQ1550ZoneOptionsA, FIELDS(HRVS_WQ1550_ZONE_OPTIONS_A)),
      SNAP(TWQ1550ZoneOptionsB, FIELDS(HRVS_WQ1550_ZONE_OPTIONS_B)),
      SNAP(TWQ1550DialerOptionsA, FIELDS(HRVS_WQ1550_DIALER_OPTIONS_A)),
      SNAP(TWQ1550DialerOptionsB, FIELDS(HRVS_WQ1550_DIALER_OPTIONS_B)),
      SNAP(TWQ1550DialerOptionsC, FIELDS(HRVS_WQ1550_DIALER_OPTIONS_C)),
      SNAP(TSPDialerReportOptions, FIELDS(HRVS_MG_DIALER_REPORT_OPTIONS) FIELDS(HRVS_SP_DIALER_REPORT_OPTIONS)),
      SNAP(TKRNSystemOptions),
      SNAP(TMGSystemOptions, FIELDS(HRVS_MG_SYSTEM_OPTIONS_VALUES)),
      SNAP(TSPSystemOptions, FIELDS(HRVS_MG_SYSTEM_OPTIONS_VALUES) FIELDS(HRVS_SP_SYSTEM_OPTIONS_VALUES)),
      SNAP(TRT44SystemOptions, FIELDS(HRVS_MG_SYSTEM_OPTIONS_VALUES) FIELDS(HRVS_SP_SYSTEM_OPTIONS_VALUES)),
      SNAP(TSolvanta_SystemOptions,
           FIELDS(HRVS_SOLVANTA_SYSTEM_OPTIONS_VALUES) FIELDS(HRVS_SOLVANTA_SYSTEM_OPTIONS_KEPT_VALUES)),
      SNAP(TWQ1550SystemOptions, FIELDS(HRVS_WQ1550_SYSTEM_OPTIONS_VALUES)),
  };
  // One map can hold all the classes, since the class name in each key keeps equal field names
  // apart.
  Snapshot all;
  for (const auto& take : classes) take(all);
  for (const auto& [name, value] : all) {
    // A field missing from the table must be 0: PulseRatio is listed and has to be 1, while an
    // unlisted switch has to be off. A new field with another default therefore fails until it is
    // entered, and so does a new object that starts marked.
    const auto expected = kNonZeroDefaults.find(name);
    EXPECT_EQ(value, expected == kNonZeroDefaults.end() ? 0 : expected->second) << name;
  }
  // The reverse check. Without it a misspelt or outdated key in the table would never be looked up
  // and would go unnoticed.
  for (const auto& [name, value] : kNonZeroDefaults) EXPECT_TRUE(all.contains(name)) << name;
}

// ---- Event setters --------------------------------------------------------------------------------

// The switch that tells the panel partitioning went on or off: told after the value is
// stored and before the group is marked, only on a change; Assign neither tells nor copies
// the handler.
template <class Group>
void CheckPartitioningEvent(void (Group::*set)(const bool&), const bool& (Group::*get)() const) {
  // The setter and getter come in as member pointers because the two groups name their switch
  // differently. Both work with const bool references, and the pointer types must match that
  // exactly.
  Group group;
  std::string log;
  // Looks at the group from inside the event. Switching on finds the new value stored and the flag
  // still clear, which logs "on(stored,unmarked) "; the handler below then adds "changed ".
  group.OnPartitioning = [&](bool on) {
    log += std::string(on ? "on" : "off") + ((group.*get)() == on ? "(stored" : "(old") +
           (group.Changed() ? ",marked) " : ",unmarked) ");
  };
  group.SetOnChanged([&](netmsg::TPersistent*) { log += "changed "; });
  (group.*set)(true);
  EXPECT_EQ(log, "on(stored,unmarked) changed ") << Group::StaticClassInfo().Name();
  log.clear();
  (group.*set)(true);
  // Storing the same value again fires neither the event nor the change handler.
  EXPECT_EQ(log, "") << Group::StaticClassInfo().Name();

  // The copy has an event of its own, to show that taking over the value through Assign does not
  // fire it.
  Group copy;
  bool told = false;
  copy.OnPartitioning = [&](bool) { told = true; };
  copy.Assign(group);
  EXPECT_TRUE((copy.*get)());
  EXPECT_FALSE(told);
  // Starts without a handler while its source has one, so a handler found after Assign could only
  // have been copied.
  Group bare;
  bare.Assign(group);
  EXPECT_FALSE(bare.OnPartitioning) << "Assign copies no handler";
}

TEST(SystemOptionGroups, PartitioningSwitchesTellBeforeMarking) {
  CheckPartitioningEvent(&TMGGeneralSystemOptions::SetPartitioning, &TMGGeneralSystemOptions::Partitioning);
  CheckPartitioningEvent(&TWQ1550GeneralOptionsA::SetAreaEnabled, &TWQ1550GeneralOptionsA::AreaEnabled);
}

// The setters check no range. Code that switches on these values must be ready for a number
// without an enumerator, such as the 9 and 200 stored here.
TEST(SystemOptionGroups, SettersStoreAnyByte) {
  TMGGeneralCodeOptions code;
  code.SetUserCodeLength(static_cast<TUserCodeLength>(9));
  EXPECT_EQ(static_cast<int>(code.UserCodeLength()), 9);
  EXPECT_TRUE(code.Changed());
  TWQ1550ZoneOptionsB zone;
  zone.SetPGM2NormalState(static_cast<TNormalState>(200));
  EXPECT_EQ(static_cast<int>(zone.PGM2NormalState()), 200);
}

// ---- Placeholders and comparisons ------------------------------------------------------------------

template <class G>
concept HasNA1Setter = requires(G g) { g.SetNA1(true); };
// True when the call compiles for a G object. A missing setter makes the concept false instead of
// breaking the build, so its absence can be asserted below.
template <class G>
concept HasMGNASetter = requires(G g) { g.SetMGNA(true); };
template <class G>
concept HasMGNA1Setter = requires(G g) { g.SetMGNA1(true); };
template <class G>
concept HasMGNA2Setter = requires(G g) { g.SetMGNA2(true); };
// Giving one of these placeholders a public setter stops the build here, a reminder that copying
// and comparing it would have to be settled too.
static_assert(!HasNA1Setter<TFB35_Options> && !HasMGNA1Setter<TMGEventCallDirection1> &&
              !HasMGNA2Setter<TMGEventCallDirection1> && !HasMGNASetter<TMGEventCallDirection2> &&
              !HasMGNA1Setter<TMGEventCallDirection2> && !HasMGNASetter<TMGEventCallDirection3>);

// Reaches the placeholder that the panel never sets, to see what copy and comparison do with it.
struct CallDirection2WithMGNA1 : TMGEventCallDirection2 {
  // Writes the field directly, so the object is not marked and differs from a new one in this
  // field alone.
  CallDirection2WithMGNA1() { FMGNA1 = true; }
};

TEST(SystemOptionGroups, EventCallDirection2NeitherCopiesNorComparesMGNA1) {
  const CallDirection2WithMGNA1 marked;
  TMGEventCallDirection2 plain;
  // With MGNA1 as the only difference, equality here means that the comparison skips it.
  EXPECT_FALSE(plain.IsDifferent(&marked));
  plain.Assign(marked);
  EXPECT_FALSE(plain.MGNA1());
  EXPECT_FALSE(plain.MGNA());
}

TEST(SystemOptionGroups, WQ1550ArmingOptionsAreNotDifferentFromNothingOrAnotherClass) {
  TWQ1550ArmingDisarmingOptions arming;
  const TWQ1550GeneralOptionsC other;
  // The opposite of the usual rule: null and an object of another class both give false. For this
  // group false does not prove equality, so callers must make sure of the class first.
  EXPECT_FALSE(arming.IsDifferent(nullptr));
  EXPECT_FALSE(arming.IsDifferent(&other));
  TWQ1550ArmingDisarmingOptions changed;
  // The switch starts true, so this is a real change and shows that objects of the same class are
  // compared properly.
  changed.SetOneTouchFullArming(false);
  EXPECT_TRUE(arming.IsDifferent(&changed));
  // Every other group is different from nothing.
  EXPECT_TRUE(TWQ1550GeneralOptionsC().IsDifferent(nullptr));
  EXPECT_TRUE(TEN50131Options().IsDifferent(&other));
}

TEST(SystemOptionGroups, RtDialerReportAdditionsAreSeenThroughTheBaseClass) {
  TSPDialerReportOptions held;
  TSPDialerReportOptions edited;
  edited.SetKeypadSquawkUponClosedEventConfirmation(true);
  // Through the root type the call goes to the derived override, which knows the added fields.
  const THalvionObject& asRoot = held;
  EXPECT_TRUE(asRoot.IsDifferent(&edited));
  // The dialer report options' own comparison does not know the additions.
  EXPECT_FALSE(held.TMGDialerReportOptions::IsDifferent(&edited));

  // From the base class only the base fields are copied.
  TMGDialerReportOptions base;
  base.SetReportRestore(true);
  // The source has no value for the additions, so the confirmation switch set earlier must survive
  // while ReportRestore is taken over.
  edited.Assign(base);
  EXPECT_TRUE(edited.ReportRestore());
  EXPECT_TRUE(edited.KeypadSquawkUponClosedEventConfirmation());
  // Between two objects of the derived class, the additions are copied as well.
  held.Assign(edited);
  EXPECT_TRUE(held.KeypadSquawkUponClosedEventConfirmation());
}

}  // namespace options_system_groups_test
}  // namespace panel
