// Programmable outputs of every family: the setter rules and their exceptions, copies and
// comparisons, the WQ1550 programming option and durations, and the output list.
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace panel {
namespace items_pgms_test {

// One row is one experiment: `make` builds a fresh output, `set` applies a step to it, and `marks`
// says whether the output must then report a change.
struct PGMCase {
  const char* name;
  std::function<std::unique_ptr<TPanel_PGM>()> make;
  std::function<void(TPanel_PGM&)> set;
  bool marks;
};

template <class P>
std::function<std::unique_ptr<TPanel_PGM>()> Make() {
  // This returns a factory and not an output, so the table can be built first and each row creates
  // its own object when it runs.
  return [] { return std::make_unique<P>(); };
}
template <class P>
std::function<void(TPanel_PGM&)> On(std::function<void(P&)> f) {
  // The cast is to a reference, so a row that pairs a step with the wrong family throws
  // std::bad_cast and cannot pass unnoticed.
  return [f](TPanel_PGM& p) { f(dynamic_cast<P&>(p)); };
}

TEST(ItemPGMs, SetterTablePerFamily) {
  // The rows pass the raw pointer of a temporary, which is valid only until the setter call ends.
  // Sub-event 4 makes the event differ from that of a fresh output, so the flag chosen here
  // decides the result.
  auto wqEvent = [](bool changed) {
    auto e = std::make_unique<TWQ_PGMEvent>();
    e->SetSubEventVal(4);
    e->SetChanged(changed);
    return e;
  };
  const PGMCase cases[] = {
      {"output number", Make<TKRN_PGM>(), [](TPanel_PGM& p) { p.SetPGM_ID(7); }, true},
      {"label", Make<TKRN_PGM>(), [](TPanel_PGM& p) { p.SetPGM_Label(u"Siren "); }, true},
      {"keypad label", Make<TKRN_PGM>(), [](TPanel_PGM& p) { p.SetLCDPGM_Label("SIREN"); }, false},
      {"relay", Make<TKRN_PGM>(), [](TPanel_PGM& p) { p.SetRelayNo(2); }, true},
      {"KRN event edited", Make<TKRN_PGM>(),
       On<TKRN_PGM>([](TKRN_PGM& p) { p.PGM_EventDeActivation().SetEventRangeEnd(9); }), true},
      {"timed flag", Make<TTimed_PGM>(), On<TTimed_PGM>([](TTimed_PGM& p) { p.SetPGM_Timed(true); }), false},
      {"KRN6Ex event 4 edited", Make<TKRN6Ex_PGM>(),
       On<TKRN6Ex_PGM>([](TKRN6Ex_PGM& p) { p.PGM_EventActivation4().SetEventVal(3); }), true},
      {"Solvanta pulse delay", Make<TSolvanta_PGM>(),
       On<TSolvanta_PGM>([](TSolvanta_PGM& p) { p.SetPGM_OutputPulseDelay(3); }), true},
      {"wireless serial", Make<TWireless_PGM>(),
       On<TWireless_PGM>([](TWireless_PGM& p) { p.SetSerialNumber("12AB"); }), true},
      // WQ/RT: events have no owner link, so editing one alone does not mark the output.
      {"WQ event edited", Make<TWQ_PGM>(), On<TWQ_PGM>([](TWQ_PGM& p) { p.PGM_EventActivation().SetSubEventVal(2); }), false},
      {"WQ event given, changed", Make<TWQ_PGM>(),
       On<TWQ_PGM>([&](TWQ_PGM& p) { p.SetPGM_EventActivation(wqEvent(true).get()); }), true},
      {"WQ/RT wireless flag", Make<TWQRT_PGM>(), On<TWQRT_PGM>([](TWQRT_PGM& p) { p.SetIsWirelessPGM(true); }), false},
      {"WQ/RT RF module", Make<TWQRT_PGM>(), On<TWQRT_PGM>([](TWQRT_PGM& p) { p.SetRFModuleSerialNo("123456"); }), true},
      // WQ1550.
      {"WQ1550 zone count", Make<TWQ1550_PGM>(), On<TWQ1550_PGM>([](TWQ1550_PGM& p) { p.SetNbrZones(8); }), false},
      {"WQ1550 area assignment", Make<TWQ1550_PGM>(),
       On<TWQ1550_PGM>([](TWQ1550_PGM& p) { p.SetPGMAreaAssignment(3); }), true},
      {"WQ1550 zone entry", Make<TWQ1550_PGM>(), On<TWQ1550_PGM>([](TWQ1550_PGM& p) {
         // The count has to come first, as it creates the entries. Setting a count does not mark
         // the output, as an earlier row shows, so the mark comes from the entry.
         p.SetNbrZones(64);
         p.SetPGMZoneAssignment(63, 1);
       }), true},
      {"WQ1550 zone entry -1 and 64", Make<TWQ1550_PGM>(), On<TWQ1550_PGM>([](TWQ1550_PGM& p) {
         // Valid entries run from 0 to 63. The two on either side are ignored without an error,
         // and the output stays unmarked.
         p.SetNbrZones(64);
         p.SetPGMZoneAssignment(-1, 1);
         p.SetPGMZoneAssignment(64, 1);
       }), false},
      {"WQ1550 event, different and changed", Make<TWQ1550_PGM>(),
       On<TWQ1550_PGM>([&](TWQ1550_PGM& p) { p.SetPGM_EventActivation(wqEvent(true).get()); }), true},
      {"WQ1550 event, different, not changed", Make<TWQ1550_PGM>(), On<TWQ1550_PGM>([&](TWQ1550_PGM& p) {
         // Starting from a raised flag is what makes the row meaningful: false at the end can only
         // come from the setter.
         p.SetChanged(true);  // the given event's flag replaces the output's
         p.SetPGM_EventDeActivation(wqEvent(false).get());
       }), false},
      {"WQ1550 remote button", Make<TWQ1550_PGM>(),
       On<TWQ1550_PGM>([](TWQ1550_PGM& p) { p.SetPGMRemoteButton(TWQ1550PGMRemoteButton::rbKlq4ButtonEF); }), true},
  };
  for (const PGMCase& c : cases) {
    std::unique_ptr<TPanel_PGM> pgm = c.make();
    // The flag is lowered first, so that a mark left by construction cannot be taken for the
    // effect of the step.
    pgm->SetChanged(false);
    c.set(*pgm);
    EXPECT_EQ(pgm->Changed(), c.marks) << c.name;
  }
}

TEST(ItemPGMs, Defaults) {
  TKRN6_PGM krn6;
  EXPECT_FALSE(krn6.PGM_Normally_closed());
  EXPECT_FALSE(krn6.PGM_Override());
  EXPECT_EQ(krn6.ModuleSerialNo(), "FFFFFFFF");
  TWQ_PGM wq;
  EXPECT_EQ(wq.PGM_Timer(), 5);
  EXPECT_EQ(wq.PGM_PartitionActivation().Bits, 1);
  EXPECT_EQ(wq.PGM_EventActivation().EventPartition(), 99);
  EXPECT_EQ(wq.PGM_EventActivation().SubEventMaxVal(), -1);
  TWQRT_PGM wqrt;
  EXPECT_EQ(wqrt.RFModuleSerialNo(), "000000");
  TWQ1550_PGM wq1550;
  EXPECT_EQ(wq1550.PGM_Timer(), 5);
  EXPECT_TRUE(wq1550.PGMRFSupervision() && wq1550.PGMVoiceControl());
  EXPECT_EQ(wq1550.PGMAreaAssignment(), 1);
}

TEST(ItemPGMs, CopiesAndComparisons) {
  TTimed_PGM timedA, timedB;
  // The timed flag is copied by Assign but left out of the comparison, so outputs that count as
  // equal can still differ in it.
  timedA.SetPGM_Timed(true);
  EXPECT_FALSE(timedB.IsDifferent(&timedA));
  timedB.Assign(timedA);
  EXPECT_TRUE(timedB.PGM_Timed());

  TKRN6Ex_PGM a, b;
  // The relay number is neither compared nor copied: a difference of 4 against 0 goes unseen, and
  // b keeps its 0.
  a.SetRelayNo(4);
  EXPECT_FALSE(b.IsDifferent(&a));
  b.Assign(a);
  EXPECT_EQ(b.RelayNo(), 0);  // not copied
  a.PGM_EventActivation3().SetEventFeatureVal(2);
  EXPECT_TRUE(b.IsDifferent(&a));
  // Putting the feature back to 0 removes the first difference, so the next comparison depends on
  // the schedule alone.
  a.PGM_EventActivation3().SetEventFeatureVal(0);
  a.SetPGM_DaysSchedulesB(TPGMDaysSchedules{TPGMDay::_pdayHoliday});
  a.SetPGM_Schedule_EndTimeA(0.5);
  EXPECT_TRUE(b.IsDifferent(&a));
  b.Assign(a);
  EXPECT_FALSE(b.IsDifferent(&a));
  EXPECT_TRUE(b.PGM_DaysSchedulesB().Contains(TPGMDay::_pdayHoliday));

  // A 16-user output copied onto one with 8 entries grows it; a shorter source never shrinks.
  TWQ1550_PGM users16, users8;
  // User 15 is the last of 16 and lies beyond the 8 entries of the target, so it can arrive only
  // if the target grows.
  users16.SetNbrUsers(16);
  users16.SetPGMUserAssignment(15, 1);
  users8.SetNbrUsers(8);
  users8.Assign(users16);
  EXPECT_EQ(users8.PGMUserAssignment().size(), 16u);
  EXPECT_EQ(users8.GetPGMUserAssignment(15), 1);
  EXPECT_FALSE(users8.IsDifferent(&users16));
  TWQ1550_PGM shorter;
  // Just the four entries of this source are written. Entry 0 becomes 2, while entry 15 keeps the
  // 1 from the earlier copy, so the two outputs still differ after Assign.
  shorter.SetNbrUsers(4);
  shorter.SetPGMUserAssignment(0, 2);
  users8.Assign(shorter);
  EXPECT_EQ(users8.PGMUserAssignment().size(), 16u);
  EXPECT_EQ(users8.GetPGMUserAssignment(0), 2);
  EXPECT_EQ(users8.GetPGMUserAssignment(15), 1);
  EXPECT_TRUE(users8.IsDifferent(&shorter));
}

TEST(ItemPGMs, WQ1550AssignmentsFollowTheirCounts) {
  TWQ1550_PGM pgm;
  pgm.SetNbrZones(64);
  pgm.SetPGMZoneAssignment(10, 1);
  // Reading outside the entries gives 0, the same answer as an unassigned zone, so a caller cannot
  // tell the two apart.
  EXPECT_EQ(pgm.GetPGMZoneAssignment(-1), 0);
  EXPECT_EQ(pgm.GetPGMZoneAssignment(64), 0);
  // Setting the same count again keeps the assignments. A different count starts over: entry 10
  // would fit into 32 but is cleared too. Counts therefore have to be set before assignments.
  pgm.SetNbrZones(64);
  EXPECT_EQ(pgm.GetPGMZoneAssignment(10), 1);
  pgm.SetNbrZones(32);
  EXPECT_EQ(pgm.PGMZoneAssignment().size(), 32u);
  EXPECT_EQ(pgm.GetPGMZoneAssignment(10), 0);
}

TEST(ItemPGMs, WQ1550OptionClearsForeignDurations) {
  using O = TWQ1550PGMProgrammingOption;
  struct Case {
    O option;
    bool alarm, zone, remote, custom;  // kept
  };
  // An option keeps the duration of its own kind and disables the other three. The table also
  // holds both extremes: aeLatchIfSupervisionLost keeps all four and aeFollowBell none.
  const Case cases[] = {
      {O::aeRemoteActivation, false, false, true, false}, {O::aeAlarmActivation, true, false, false, false},
      {O::aeZoneOpen, false, true, false, false},         {O::aeCustumSetup, false, false, false, true},
      {O::aeLatchIfSupervisionLost, true, true, true, true}, {O::aeFollowBell, false, false, false, false},
  };
  for (const Case& c : cases) {
    TWQ1550_PGM pgm;
    // All four durations are set before the option, because it is the option's setter that clears
    // them. With only one set, the others would read as disabled whatever the option did.
    pgm.SetDurationAlarm(TWQ1550PGMDurationAlarm::daOnFor1M);
    pgm.SetDurationZone(TWQ1550PGMDurationZone::dzFollowZone);
    pgm.SetDurationRemote(TWQ1550PGMDurationRemote::drToggleOnOff);
    pgm.SetDurationCustom(TWQ1550PGMDurationCustom::dcCustom);
    // The durations have been set by now, so the flag is lowered to let the check below speak for
    // the option alone.
    pgm.SetChanged(false);
    pgm.SetPGMProgrammingOption(c.option);
    EXPECT_TRUE(pgm.Changed());
    const int option = static_cast<int>(c.option);
    EXPECT_EQ(pgm.DurationAlarm() != TWQ1550PGMDurationAlarm::daDisabled, c.alarm) << option;
    EXPECT_EQ(pgm.DurationZone() != TWQ1550PGMDurationZone::dzDisabled, c.zone) << option;
    EXPECT_EQ(pgm.DurationRemote() != TWQ1550PGMDurationRemote::drDisabled, c.remote) << option;
    EXPECT_EQ(pgm.DurationCustom() != TWQ1550PGMDurationCustom::dcDisabled, c.custom) << option;
  }
}

TEST(ItemPGMs, WQ1550DurationsSetTheTiming) {
  struct Case {
    const char* name;
    std::function<void(TWQ1550_PGM&)> set;
    int timer, delayRemote;
    TBaseTime base;
  };
  // The durations that name a time set both timer and base: 15 minutes gives 15 and minute, 30
  // seconds gives 30 and second. The remote one also fills the remote delay. The steady alarm
  // leaves timer and base as they were, while following the deactivation event sets the timer to
  // 0.
  const Case cases[] = {
      {"zone 15 min", [](TWQ1550_PGM& p) { p.SetDurationZone(TWQ1550PGMDurationZone::dzOnFor15M); }, 15, 0,
       TBaseTime::tbtMinute},
      {"alarm 30 s", [](TWQ1550_PGM& p) { p.SetDurationAlarm(TWQ1550PGMDurationAlarm::daOnFor30S); }, 30, 0,
       TBaseTime::tbtSecond},
      {"alarm steady keeps timing", [](TWQ1550_PGM& p) { p.SetDurationAlarm(TWQ1550PGMDurationAlarm::daFollowAlarmSteady); },
       5, 0, TBaseTime::tbtMinute},
      {"remote 5 s", [](TWQ1550_PGM& p) { p.SetDurationRemote(TWQ1550PGMDurationRemote::drOnFor5S); }, 5, 5,
       TBaseTime::tbtSecond},
      {"custom follows deactivation", [](TWQ1550_PGM& p) {
         p.SetDurationCustom(TWQ1550PGMDurationCustom::dcFollowDeactivationEvent);
       }, 0, 0, TBaseTime::tbtMinute},
      {"custom 1 min", [](TWQ1550_PGM& p) { p.SetDurationCustom(TWQ1550PGMDurationCustom::dcOnFor1M); }, 1, 0,
       TBaseTime::tbtMinute},
  };
  for (const Case& c : cases) {
    TWQ1550_PGM pgm;
    // Starting from minutes makes a change to seconds visible. It matters most for the remote row,
    // whose timer of 5 equals the default and would prove nothing by itself.
    pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
    c.set(pgm);
    EXPECT_EQ(pgm.PGM_Timer(), c.timer) << c.name;
    EXPECT_EQ(pgm.PGMDelayRemote(), c.delayRemote) << c.name;
    EXPECT_EQ(pgm.PGMBaseTime(), c.base) << c.name;
    EXPECT_EQ(pgm.PGMRemoteBaseTime(), TRemoteBaseTime::tbtRemoteSecond) << c.name;
  }
}

TEST(ItemPGMs, ListNumbersAndLabelsWQOutputs) {
  TPGMList wq, krn;
  wq.CreateItems(&TWQRT_PGM::StaticClassInfo(), 3);
  krn.CreateItems(&TKRN_PGM::StaticClassInfo(), 2);
  EXPECT_EQ(wq.GetItem(0)->PGM_Label(), u"PGM 1");
  // Numbers start at 1 while the item index starts at 0, so the item at index 2 is output 3.
  EXPECT_EQ(wq.GetItem(2)->PGM_ID(), 3u);
  EXPECT_EQ(wq.GetItem(2)->ItemIndex, 2u);
  // Items in a new list count as changed, so code that acts on changed outputs needs a reset
  // first.
  EXPECT_TRUE(wq.GetItem(2)->Changed());
  EXPECT_EQ(krn.GetItem(1)->PGM_Label(), u"");
  EXPECT_EQ(krn.GetItem(1)->PGM_ID(), 2u);
}

TEST(ItemPGMs, SyncListTakesOnlyTheTimerOfChangedOutputs) {
  TPGMList target, source;
  target.CreateItems(&TKRN_PGM::StaticClassInfo(), 3);
  source.CreateItems(&TKRN_PGM::StaticClassInfo(), 3);
  // Lowering the flags here gives the later check its meaning: the sync sets a new timer on the
  // target without marking it.
  target.ResetChanged();
  source.GetItem(0)->SetPGM_Timer(30);
  source.GetItem(0)->SetPGM_Label(u"Door");
  source.GetItem(1)->SetPGM_Timer(40);
  // The timer of 40 stays in the source, but with the mark gone the sync passes over this output
  // and the target keeps 0.
  source.GetItem(1)->SetChanged(false);
  target.SyncList(&source);
  EXPECT_EQ(target.GetItem(0)->PGM_Timer(), 30);
  EXPECT_EQ(target.GetItem(0)->PGM_Label(), u"");
  EXPECT_FALSE(target.GetItem(0)->Changed());
  EXPECT_FALSE(source.GetItem(0)->Changed());
  EXPECT_EQ(target.GetItem(1)->PGM_Timer(), 0);
  // With three outputs in the target and two in the source, the sync throws and does not stop
  // quietly at the shorter length, so both lists need matching counts.
  TPGMList shorter;
  shorter.CreateItems(&TKRN_PGM::StaticClassInfo(), 2);
  EXPECT_THROW(target.SyncList(&shorter), foundation::EListError);
}

}  // namespace items_pgms_test
}  // namespace panel
