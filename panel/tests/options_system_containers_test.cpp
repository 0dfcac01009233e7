// The system-options containers: what a change in a group tells whom, the group setters
// (copy by value, never keep), Assign and IsDifferent over every member with the members the
// Solvanta container leaves out, and an editing round trip through each container.
#include "panel/options/option_classes.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_rt.h"
#include "panel/options/system_options_wq1550.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace panel {
namespace options_system_containers_test {

using foundation::THalvionObject;

// A container's groups name it as their owner, so a member-wise copy would leave that link wrong.
// Assign is the way to copy, as it fills the groups the target already holds. Deleting these
// assertions would let a copy by value slip in unnoticed.
static_assert(!std::is_copy_constructible_v<TKRNSystemOptions> && !std::is_copy_constructible_v<TMGSystemOptions> &&
              !std::is_copy_constructible_v<TSPSystemOptions> && !std::is_copy_constructible_v<TRT44SystemOptions> &&
              !std::is_copy_constructible_v<TSolvanta_SystemOptions> &&
              !std::is_copy_constructible_v<TWQ1550SystemOptions> && !std::is_copy_assignable_v<TMGSystemOptions> &&
              !std::is_copy_assignable_v<TSolvanta_SystemOptions>);

// Stands in for the panel that owns a container: records what it is told.
struct RecordingPanel : foundation::IHvxIntfBase {
  // Keeps each value in order of arrival, false as well as true, so tests can check how often the
  // panel was told and not just whether.
  std::vector<bool> told;
  // The counts are constant because the panel lives on the test's stack and nothing may free it
  // through its references. It has to be declared before the container that points to it.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void SetChanged(bool Value) override { told.push_back(Value); }
};

// Compared as a whole: a second notification would give {true, true} and fail.
const std::vector<bool> kToldOnce = {true};
const std::vector<bool> kNotTold = {};

// ---- Members of each container ----------------------------------------------------------------------

// One member of a container and one change to it.
template <class C>
struct MemberEdit {
  std::string name;
  // Must set a value other than the default. Otherwise the edited object equals a new one, and the
  // checks for a difference fail.
  std::function<void(C&)> edit;
  // Tells whether a container holds the edited value. It has to answer false for a new container.
  std::function<bool(const C&)> edited;
  // A group member: the held group and its setter handing over another container's group.
  std::function<const THalvionObject*(const C&)> group;
  // Null for a plain value, like the group accessor above; the checks test the accessor to tell
  // the two kinds apart.
  std::function<void(C&, const C&)> handBack;
  bool carried = true;             // Assign copies it and IsDifferent sees it
  bool comparesOnHandBack = true;  // false: the setter copies an equal group too
};

// Builds every access from the group and field names. GROUP_EDIT(C, SystemOptions1, Shabbat, true)
// is named "SystemOptions1.Shabbat", edits through c.SystemOptions1()->SetShabbat(true) and hands
// back through c.SetSystemOptions1(from.SystemOptions1()). The lambdas capture nothing, so Value
// cannot be a local variable that would need capturing.
#define GROUP_EDIT(C, Group, Field, Value)                                                   \
  MemberEdit<C> {                                                                            \
    #Group "." #Field, [](C& c) { c.Group()->Set##Field(Value); },                          \
        [](const C& c) { return c.Group()->Field() == (Value); },                          \
        [](const C& c) -> const THalvionObject* { return c.Group(); },                     \
        [](C& c, const C& from) { c.Set##Group(from.Group()); }                              \
  }
// The same for a member held directly by the container. Without a group there is no object whose
// identity could be checked and nothing to hand back, hence the two null functions.
#define VALUE_EDIT(C, Field, Value) \
  MemberEdit<C> {                                                                            \
    #Field, [](C& c) { c.Set##Field(Value); }, [](const C& c) { return c.Field() == (Value); }, nullptr, nullptr \
  }

// Marks an edit as one that Assign leaves behind and IsDifferent ignores. The member's own setter
// still works and still marks the container.
template <class C>
MemberEdit<C> Kept(MemberEdit<C> edit) {
  edit.carried = false;
  return edit;
}

// One field stands for each group, as the container copies and compares a group as a whole.
// PanelTamper is edited to false because an edit must move away from the default. All members here
// are carried by Assign.
std::vector<MemberEdit<TKRNSystemOptions>> KRNEdits() {
  using C = TKRNSystemOptions;
  return {
      GROUP_EDIT(C, PanelExtraOptions, PanelTamper, false),
      GROUP_EDIT(C, SystemOptions1, Shabbat, true),
      GROUP_EDIT(C, PartitionOptions1, OptPart3, true),
      GROUP_EDIT(C, PartitionOptions2, BellPart8, true),
      GROUP_EDIT(C, SystemOptions2, UserCodeLength, uclFlexible),
      GROUP_EDIT(C, SystemOptions3, Recognition, rDisarmedAudibleAlarmArmedFollowZoneAlarmType),
      GROUP_EDIT(C, RestrictOptions, TLMFailure, true),
      GROUP_EDIT(C, DialerOptions1, TLMOptions, dArmedGenTrouble),
      GROUP_EDIT(C, DialerOptions2, RepZoneRestore, true),
      GROUP_EDIT(C, AccessOptions, ClockLoss, true),
  };
}

// A template because TMGSystemOptions, TSPSystemOptions and TRT44SystemOptions share these
// members, while each check needs functions typed for the container it builds.
template <class C>
std::vector<MemberEdit<C>> MGEdits() {
  std::vector<MemberEdit<C>> edits = {
      GROUP_EDIT(C, GeneralSystemOptions, Partitioning, true),
      GROUP_EDIT(C, GeneralCodeOptions, UserCodeLength, ucl4Digits),
      GROUP_EDIT(C, PanicOptions, Panic2, true),
      GROUP_EDIT(C, DialerOptions, MGTLMOptions, mgSilentAlarmBecomeAudibleAlarm),
      GROUP_EDIT(C, QuillorOptions, CallBack, true),
      GROUP_EDIT(C, ArmingDisarmingOptions1, TouchStayArm, true),
      GROUP_EDIT(C, ArmingDisarmingOptions2, BeepOnExitDelay, true),
      GROUP_EDIT(C, GeneralZoneOptions1, MGSupervisionOptions, sDisarmedTroubleOnlyArmedTroubleOnly),
      GROUP_EDIT(C, GeneralZoneOptions2, YV5CInput1Tamper, true),
      GROUP_EDIT(C, DaylightOptions, MGDaylightSaving, true),
      GROUP_EDIT(C, EventCallDirection1, CallPagerForAlarmRestore, true),
      GROUP_EDIT(C, EventCallDirection2, CallTel2ForTroubleRestore, true),
      GROUP_EDIT(C, EventCallDirection3, CallVoiceOnPanicAlarm, true),
      GROUP_EDIT(C, FB35_Options, CrossZoning2Zones, true),
      GROUP_EDIT(C, EN50131Options, DoNotArmIfZoneOpensDuringExitDelay, true),
      VALUE_EDIT(C, FB35_DisableCallWaiting, std::string("*70")),
  };
  // The condition also holds for TSPSystemOptions itself. For a class not derived from it the
  // branch is discarded without being instantiated, so the extra accessors need not exist there.
  if constexpr (std::is_base_of_v<TSPSystemOptions, C>) {
    // Edits a field that TSPDialerReportOptions adds to its base. A container that compared or
    // copied this group as a plain TMGDialerReportOptions would miss the change.
    edits.push_back(GROUP_EDIT(C, DialerReportOptions, KeypadSquawkUponClosedEventConfirmation, true));
    edits.push_back(VALUE_EDIT(C, LiveDisplayModeForWirelessKeypad, true));
  }
  return edits;
}

std::vector<MemberEdit<TSolvanta_SystemOptions>> SolvantaEdits() {
  using C = TSolvanta_SystemOptions;
  // Built apart from the list because it departs from the pattern twice: Assign does not carry the
  // group, and its setter does not compare first.
  MemberEdit<C> bdmq3 = Kept(GROUP_EDIT(C, BDMQ3Functions, VoiceReporting, true));
  // Handing over an equal group therefore tells the panel again, and the round trip below expects
  // that.
  bdmq3.comparesOnHandBack = false;
  // The entries wrapped in Kept, together with bdmq3, are the members this container leaves out of
  // Assign and IsDifferent. Moving a member into or out of the copy means changing its entry here
  // as well.
  return {
      GROUP_EDIT(C, HardwareOptions, CombusSpeed, true),
      GROUP_EDIT(C, ZoneOptions1, ATZ, true),
      GROUP_EDIT(C, ZoneOptions2, Solvanta_TamperRecognition, tDisarmedTroubleOnlyArmedTroubleOnly),
      GROUP_EDIT(C, ArmInhibitOptions, ArmInhibitTLM, true),
      GROUP_EDIT(C, UserOptions, UserCodeLength, ucl6Digits),
      GROUP_EDIT(C, AccessOptions, AccessArmingNoExit, true),
      GROUP_EDIT(C, PhoneLineOptions1, TLMOptions, tlmAlarmAlways),
      GROUP_EDIT(C, ReportingOptions1, FTCAlarm, true),
      GROUP_EDIT(C, PCModemOptions, ZoneStatusOnUSB, true),
      Kept(GROUP_EDIT(C, EventOptions, SavePGM, true)),
      bdmq3,
      VALUE_EDIT(C, Solvanta_SysOptionsID, 77u),
      VALUE_EDIT(C, DSTCountryCode, 3),
      VALUE_EDIT(C, PhoneLineOptions2, 4),
      VALUE_EDIT(C, ReportingOptions2, 5),
      VALUE_EDIT(C, DelayBeforeMessage, 6),
      VALUE_EDIT(C, EventCallSystemTroubleRestore, 7),
      VALUE_EDIT(C, EventCallSpecialReporting, 8),
      VALUE_EDIT(C, PanelAreaLabel, std::string("Lobby")),
      Kept(VALUE_EDIT(C, BDMQ3PGMControl, 1)),
      Kept(VALUE_EDIT(C, MessageRepeat, 2)),
      Kept(VALUE_EDIT(C, SMSBackup, 3)),
      Kept(VALUE_EDIT(C, SMSCallDirection1, 4)),
      Kept(VALUE_EDIT(C, SMSCallDirection2, 5)),
      Kept(VALUE_EDIT(C, SMSCallDirection3, 6)),
      Kept(VALUE_EDIT(C, SMSCallDirection4, 7)),
  };
}

// RFJammingSupervision and ReportSystemDisarming are true in a new object, so their edits set
// false; setting true would change nothing. All members here are carried.
std::vector<MemberEdit<TWQ1550SystemOptions>> WQ1550Edits() {
  using C = TWQ1550SystemOptions;
  return {
      GROUP_EDIT(C, GeneralOptionsA, NeedCodeToBypassZones, true),
      GROUP_EDIT(C, GeneralOptionsB, Panic3SilentOrAudible, true),
      GROUP_EDIT(C, GeneralOptionsC, RFJammingSupervision, false),
      GROUP_EDIT(C, GeneralOptionsD, GPRS60Antenna, true),
      GROUP_EDIT(C, ArmingDisarmingOptions, ReportSystemDisarming, false),
      GROUP_EDIT(C, ZoneOptionsA, TamperRecognitionOptions, rDisarmedTroubleOnlyArmedTroubleOnly),
      GROUP_EDIT(C, ZoneOptionsB, IO2UsedAs, obZone),
      GROUP_EDIT(C, DialerOptionsA, CallBack, true),
      GROUP_EDIT(C, DialerOptionsB, ContactIDOverride, true),
      GROUP_EDIT(C, DialerOptionsC, LiveEventGPRS, true),
      VALUE_EDIT(C, DaylightSavingsCountry, 9),
      VALUE_EDIT(C, AutoTimeSetGSM, true),
      VALUE_EDIT(C, EN50131FTCTimer, 10),
      VALUE_EDIT(C, KeypadLockoutNbOfAttempts, 11),
      VALUE_EDIT(C, KeypadLockoutDuration, 12),
      VALUE_EDIT(C, TroubleShutdown, 13),
      VALUE_EDIT(C, PanicShutdown, 14),
  };
}

// Runs Check<C>(edits) for every container.
template <template <class> class Check>
void ForEveryContainer() {
  // Each line names the container twice: once to pick the check, once for the edits typed to it. A
  // new container needs a line here, or neither the copy check nor the round trip runs for it.
  Check<TKRNSystemOptions>{}(KRNEdits());
  Check<TMGSystemOptions>{}(MGEdits<TMGSystemOptions>());
  Check<TSPSystemOptions>{}(MGEdits<TSPSystemOptions>());
  Check<TRT44SystemOptions>{}(MGEdits<TRT44SystemOptions>());
  Check<TSolvanta_SystemOptions>{}(SolvantaEdits());
  Check<TWQ1550SystemOptions>{}(WQ1550Edits());
}

// ---- Assign and IsDifferent -----------------------------------------------------------------------

// A change to one member of the source: IsDifferent sees it both ways, also through the
// root class, exactly when Assign copies it.
template <class C>
struct CheckAssignAndCompare {
  // Every edit gets two new containers, so a difference can only come from that one member.
  void operator()(const std::vector<MemberEdit<C>>& edits) const {
    for (const MemberEdit<C>& e : edits) {
      SCOPED_TRACE(std::string(C::StaticClassInfo().Name()) + "." + e.name);
      C target;
      C source;
      e.edit(source);
      // Calling through the root type makes sure the container's override is reached, not a
      // comparison of root fields.
      const THalvionObject& asRoot = target;
      EXPECT_EQ(asRoot.IsDifferent(&source), e.carried);
      EXPECT_EQ(source.IsDifferent(&target), e.carried);
      // Taken before Assign, to see afterwards whether the group object is still the same one.
      const THalvionObject* held = e.group ? e.group(target) : nullptr;
      target.Assign(source);
      // A carried member arrives; a kept one leaves the target's own value in place. For
      // SMSBackup, edited to 3 in the source, the target must not show 3.
      EXPECT_EQ(e.edited(target), e.carried);
      // False for both kinds: a carried member is now equal, and a kept one is not compared.
      EXPECT_FALSE(target.IsDifferent(&source));
      if (held) {
        // Assign copies into the group the target already has. Replacing the object would leave
        // dangling any pointer taken earlier from the accessor.
        EXPECT_EQ(e.group(target), held);
      }
    }
  }
};

TEST(SystemOptionsContainers, AssignAndIsDifferentCoverTheirMembers) { ForEveryContainer<CheckAssignAndCompare>(); }

TEST(SystemOptionsContainers, AnotherClassIsDifferentAndGivesOnlyTheRootFields) {
  TMGSystemOptions wq;
  TKRNSystemOptions ventrima;
  // No belongs to the root class, so it is the one thing set here that an unrelated container can
  // take over.
  ventrima.No = 4;
  ventrima.SystemOptions1()->SetShabbat(true);
  EXPECT_TRUE(wq.IsDifferent(&ventrima));
  // Nothing to compare with counts as different, not as an error.
  EXPECT_TRUE(wq.IsDifferent(nullptr));
  wq.Assign(ventrima);
  EXPECT_EQ(wq.No, 4u);
  // Still unmarked, so the foreign Assign did not reach into the groups.
  EXPECT_FALSE(wq.GeneralSystemOptions()->Changed());

  // The RT44 options are RT options under their own name: copied and compared as such.
  TRT44SystemOptions rt44;
  rt44.DialerReportOptions()->SetBellSquawkUponAlarmEventConfirmation(true);
  rt44.SetLiveDisplayModeForWirelessKeypad(true);
  rt44.PanicOptions()->SetPanic1(true);
  TSPSystemOptions rt;
  // The three edits make the difference here, not the class: once they are copied, the same two
  // objects compare equal.
  EXPECT_TRUE(rt.IsDifferent(&rt44));
  rt.Assign(rt44);
  EXPECT_FALSE(rt.IsDifferent(&rt44));
  EXPECT_TRUE(rt.DialerReportOptions()->BellSquawkUponAlarmEventConfirmation());
  EXPECT_TRUE(rt.LiveDisplayModeForWirelessKeypad());
}

// ---- Setters: who is told ------------------------------------------------------------------------

struct SetterCase {
  // Shown in the trace when a case fails.
  std::string what;
  std::function<std::unique_ptr<THalvionObject>(foundation::IHvxIntfBase*)> make;
  // Acts on the container (appending events of its own to the log); answers the object
  // whose flag the case checks besides the container's.
  std::function<THalvionObject*(THalvionObject&, std::string&)> act;
  // What the log must read, separated by spaces and in order: class names from the container's
  // handler, plus any words the action adds itself. Empty means nobody was told.
  std::string senders;
  // Expected for the object the action returns and for the container alike, and it decides whether
  // the panel is told once or not at all.
  bool marked;
};

// Wraps an action written for one container type so that all cases fit in one array. The cast back
// to C is by reference and throws on a wrong type instead of giving null. The owner reaches the
// container through its constructor.
template <class C, class Act>
SetterCase Case(std::string what, Act act, std::string senders, bool marked = true) {
  return {std::move(what), [](foundation::IHvxIntfBase* owner) { return std::make_unique<C>(owner); },
          [act](THalvionObject& c, std::string& log) -> THalvionObject* { return act(dynamic_cast<C&>(c), log); },
          std::move(senders), marked};
}

// The handler is set on the container only, yet it also hears most groups. An ordinary group
// setter gives two entries, the group and then its container, but just one call to the panel. The
// array covers that path and the departures from it.
TEST(SystemOptionsContainers, AChangeInAGroupReachesGroupContainerHandlerAndPanel) {
  const SetterCase cases[] = {
      Case<TKRNSystemOptions>("ventrima partition switch",
                              [](TKRNSystemOptions& c, std::string&) {
                                c.PartitionOptions1()->SetOptPart3(true);
                                return c.PartitionOptions1();
                              },
                              "TKRNPartitionOptions1 TKRNSystemOptions"),
      Case<TMGSystemOptions>("code length",
                             [](TMGSystemOptions& c, std::string&) {
                               c.GeneralCodeOptions()->SetUserCodeLength(uclFlexible);
                               return c.GeneralCodeOptions();
                             },
                             "TMGGeneralCodeOptions TMGSystemOptions"),
      Case<TMGSystemOptions>("partitioning: the event first",
                             [](TMGSystemOptions& c, std::string& log) {
                               // The group's event logs its own word, which shows that it fires
                               // before either object reports the change.
                               c.GeneralSystemOptions()->OnPartitioning = [&log](bool) { log += "partitioning "; };
                               c.GeneralSystemOptions()->SetPartitioning(true);
                               return c.GeneralSystemOptions();
                             },
                             "partitioning TMGGeneralSystemOptions TMGSystemOptions"),
      Case<TMGSystemOptions>("the EN 50131 group hears the handler too",
                             [](TMGSystemOptions& c, std::string&) {
                               c.EN50131Options()->SetTroubleLatch(true);
                               return c.EN50131Options();
                             },
                             "TEN50131Options TMGSystemOptions"),
      Case<TMGSystemOptions>("a text value",
                             [](TMGSystemOptions& c, std::string&) {
                               c.SetFB35_DisableCallWaiting("*70");
                               return &c;
                             },
                             "TMGSystemOptions"),
      Case<TMGSystemOptions>("a different group handed over and freed at once: copied",
                             [](TMGSystemOptions& c, std::string&) {
                               // The group is destroyed before the container's is read, so a
                               // setter that kept the pointer would read freed memory here. The
                               // group ends up marked, but the handler hears only the container:
                               // copying into a group does not announce the group.
                               auto given = std::make_unique<TMGArmingDisarmingOptions1>();
                               given->SetTouchStayArm(true);
                               c.SetArmingDisarmingOptions1(given.get());
                               given.reset();
                               EXPECT_TRUE(c.ArmingDisarmingOptions1()->TouchStayArm());
                               return c.ArmingDisarmingOptions1();
                             },
                             "TMGSystemOptions"),
      Case<TMGSystemOptions>("an equal group handed over: nothing",
                             [](TMGSystemOptions& c, std::string&) {
                               // A new group equals the one in a new container, so the setter
                               // finds no difference and marks nothing.
                               const TMGArmingDisarmingOptions1 given;
                               c.SetArmingDisarmingOptions1(&given);
                               return c.ArmingDisarmingOptions1();
                             },
                             "", false),
      Case<TMGSystemOptions>("no group handed over: nothing",
                             [](TMGSystemOptions& c, std::string&) {
                               // A null group is ignored; the held group stays in place, unmarked.
                               c.SetGeneralCodeOptions(nullptr);
                               return c.GeneralCodeOptions();
                             },
                             "", false),
      Case<TSPSystemOptions>("RT dialer report addition",
                             [](TSPSystemOptions& c, std::string&) {
                               c.DialerReportOptions()->SetKeypadSquawkUponClosedEventConfirmation(true);
                               return c.DialerReportOptions();
                             },
                             "TSPDialerReportOptions TSPSystemOptions"),
      Case<TRT44SystemOptions>("RT44 panic group",
                               [](TRT44SystemOptions& c, std::string&) {
                                 // The group keeps its class name TMGPanicOptions inside this
                                 // container, which is why the sender does not carry the
                                 // container's family name.
                                 c.PanicOptions()->SetPanic1(true);
                                 return c.PanicOptions();
                               },
                               "TMGPanicOptions TRT44SystemOptions"),
      Case<TSolvanta_SystemOptions>("access arming without exit delay",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      c.AccessOptions()->SetAccessArmingNoExit(true);
                                      return c.AccessOptions();
                                    },
                                    "TSolvanta_AccessOptions TSolvanta_SystemOptions"),
      Case<TSolvanta_SystemOptions>("event options: heard from the container only",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      // The group itself is still marked, since it is the object
                                      // returned for checking; only its announcement to the
                                      // handler is absent.
                                      c.EventOptions()->SetSaveLabel(true);
                                      return c.EventOptions();
                                    },
                                    "TSolvanta_SystemOptions"),
      Case<TSolvanta_SystemOptions>("BDMQ3 functions",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      c.BDMQ3Functions()->SetArmDisarm(true);
                                      return c.BDMQ3Functions();
                                    },
                                    "TSolvanta_BDMQ3Options TSolvanta_SystemOptions"),
      Case<TSolvanta_SystemOptions>("an equal BDMQ3 group is copied all the same",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      // Nothing differs, yet the container is marked and the panel
                                      // told. Callers cannot take a notification from this setter
                                      // as proof of a change.
                                      const TSolvanta_BDMQ3Options given;
                                      c.SetBDMQ3Functions(&given);
                                      return &c;
                                    },
                                    "TSolvanta_SystemOptions"),
      Case<TSolvanta_SystemOptions>("its own BDMQ3 group: nothing",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      // Handing over the very group the container holds is
                                      // recognised and skipped, although an equal copy would not
                                      // be.
                                      c.SetBDMQ3Functions(c.BDMQ3Functions());
                                      return &c;
                                    },
                                    "", false),
      Case<TSolvanta_SystemOptions>("a value left out of the copy still marks",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      // Being left out of Assign and IsDifferent does not silence
                                      // the setter: the panel still has to learn of the change.
                                      c.SetSMSBackup(2);
                                      return &c;
                                    },
                                    "TSolvanta_SystemOptions"),
      Case<TSolvanta_SystemOptions>("the value it holds: nothing",
                                    [](TSolvanta_SystemOptions& c, std::string&) {
                                      // A new group already holds ucl4Digits, so storing it again
                                      // is no change.
                                      c.UserOptions()->SetUserCodeLength(ucl4Digits);
                                      return c.UserOptions();
                                    },
                                    "", false),
      Case<TWQ1550SystemOptions>("area enabled: the event first",
                                 [](TWQ1550SystemOptions& c, std::string& log) {
                                   c.GeneralOptionsA()->OnPartitioning = [&log](bool) { log += "partitioning "; };
                                   c.GeneralOptionsA()->SetAreaEnabled(true);
                                   return c.GeneralOptionsA();
                                 },
                                 "partitioning TWQ1550GeneralOptionsA TWQ1550SystemOptions"),
      Case<TWQ1550SystemOptions>("WQ1550 panic options",
                                 [](TWQ1550SystemOptions& c, std::string&) {
                                   // GeneralOptionsB is a TMGPanicOptions object, which explains
                                   // the sender's name.
                                   c.GeneralOptionsB()->SetPanic3(true);
                                   return c.GeneralOptionsB();
                                 },
                                 "TMGPanicOptions TWQ1550SystemOptions"),
      Case<TWQ1550SystemOptions>("WQ1550 arming options",
                                 [](TWQ1550SystemOptions& c, std::string&) {
                                   // This switch starts true, so false is the value that counts as
                                   // a change.
                                   c.ArmingDisarmingOptions()->SetOneTouchFullArming(false);
                                   return c.ArmingDisarmingOptions();
                                 },
                                 "TWQ1550ArmingDisarmingOptions TWQ1550SystemOptions"),
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // New for every case, so notifications do not add up, and declared before the container so
    // that it outlives it.
    RecordingPanel panel;
    std::unique_ptr<THalvionObject> options = c.make(&panel);
    std::string log;
    options->SetOnChanged([&log](netmsg::TPersistent* sender) { log += sender->ClassName() + " "; });
    THalvionObject* checked = c.act(*options, log);
    // Drops the space after the last name, turning "TMGSystemOptions " into "TMGSystemOptions".
    // The test for empty is needed because pop_back on an empty string is undefined.
    if (!log.empty()) log.pop_back();
    EXPECT_EQ(log, c.senders);
    EXPECT_EQ(checked->Changed(), c.marked);
    EXPECT_EQ(options->Changed(), c.marked);
    // Exactly one call with true, even where the handler heard both a group and the container.
    EXPECT_EQ(panel.told, c.marked ? kToldOnce : kNotTold);
  }
}

// ---- End to end -------------------------------------------------------------------------------------

// The panel's container, an editing copy made with Assign with one field changed in every
// group, the copy's groups handed back and the copy freed: the panel hears once per group
// that differed and never for an equal one, the container keeps its own group objects, and
// clearing the container's flag leaves the groups' flags.
template <class C>
struct CheckEditingRoundTrip {
  void operator()(const std::vector<MemberEdit<C>>& edits) const {
    SCOPED_TRACE(std::string(C::StaticClassInfo().Name()));
    RecordingPanel panel;
    C options(&panel);
    // Holds the group pointers in the order of the edits. The loop further down walks the same
    // order with its own index, so both must skip plain values in the same way.
    std::vector<const THalvionObject*> held;
    for (const MemberEdit<C>& e : edits) {
      if (!e.group) continue;
      held.push_back(e.group(options));
      // A group's owner is its container, the link a change takes on its way up to the panel.
      EXPECT_EQ(held.back()->Owner(), &options) << e.name;
      EXPECT_FALSE(held.back()->Changed()) << e.name;
    }
    EXPECT_FALSE(options.Changed());

    // Made without an owner, so editing it stays private until something is handed back.
    auto copy = std::make_unique<C>();
    copy->Assign(options);
    // Every group is edited; of the values only those the copy does not carry back.
    for (const MemberEdit<C>& e : edits)
      if (e.group || !e.carried) e.edit(*copy);
    // Neither copying from the container nor editing the copy reached the panel.
    EXPECT_TRUE(panel.told.empty());

    size_t k = 0;
    for (const MemberEdit<C>& e : edits) {
      if (!e.group) continue;
      SCOPED_TRACE(e.name);
      // Cleared before each hand-over, so that every group is judged by its own notifications.
      panel.told.clear();
      e.handBack(options, *copy);
      EXPECT_EQ(panel.told, kToldOnce);
      panel.told.clear();
      // The groups are equal now. A comparing setter stays silent, while the BDMQ3 one copies and
      // tells again.
      e.handBack(options, *copy);
      EXPECT_EQ(panel.told, e.comparesOnHandBack ? kNotTold : kToldOnce);
      // The index moves on once per group, after both hand-overs, and the container must still
      // hold its original object.
      EXPECT_EQ(e.group(options), held[k++]);
    }
    // Holds only because the carried values were left unedited in the copy: no step hands them
    // back, so they would still differ. The kept values do differ, but are not compared.
    EXPECT_FALSE(options.IsDifferent(copy.get()));
    // Freed before the container is read again, to show that it holds no pointer into the copy.
    copy.reset();

    // Group edits have arrived and plain values have not. In the Solvanta container MessageRepeat
    // was set to 2 in the copy, but the panel's container must not show it.
    for (const MemberEdit<C>& e : edits)
      EXPECT_EQ(e.edited(options), e.group != nullptr) << e.name;
    EXPECT_TRUE(options.Changed());
    panel.told.clear();
    options.SetChanged(false);
    // Clearing is passed on too: the panel receives false, so it cannot take every call as a new
    // change.
    EXPECT_EQ(panel.told, std::vector<bool>{false});
    // Clearing does not go down to the groups. Code that wants them unmarked has to clear each one
    // itself.
    for (const THalvionObject* group : held) EXPECT_TRUE(group->Changed());
  }
};

TEST(SystemOptionsContainers, EditingRoundTripThroughEachContainer) { ForEveryContainer<CheckEditingRoundTrip>(); }

TEST(SystemOptionsContainers, EveryClassIsRegisteredByName) {
  // Has to run before the lookups, which find classes by their registered name.
  RegisterOptionClasses();
  for (const char* name : {"TKRNSystemOptions", "TMGSystemOptions", "TSPSystemOptions", "TRT44SystemOptions",
                           "TSolvanta_SystemOptions", "TWQ1550SystemOptions", "TSolvanta_EventOptions",
                           "TSPDialerReportOptions", "TEN50131Options", "TWQ1550ArmingDisarmingOptions",
                           "TMGEventCallDirection2", "TPanelSysOption"}) {
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    // Stops here on a missing class, as the next step uses the pointer.
    ASSERT_NE(info, nullptr) << name;
    // The created object is asked for its own name, which catches an entry whose factory builds a
    // different class.
    std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
    EXPECT_EQ(object->ClassName(), name);
  }
}

}  // namespace options_system_containers_test
}  // namespace panel
