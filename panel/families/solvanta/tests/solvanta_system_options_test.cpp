// The Solvanta system-options record (record type 14, record 1): every option bit of group 0
// alone, the two-bit fields, undefined bits written 0, the panel ID and PC password, the event
// calls, the area label, the test-report time, the panel position and the whole-object
// writers. Expected groups come from tests/data/build_reporting_record_fixtures.py.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_reporting_fixtures.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel::solvanta_system_options_test {

using namespace panel::solvanta_testing;

// The fixture's Put and Group helpers supply this type together with record number 1, so a test
// names the group alone. The GroupExists check on unchanged options passes both numbers itself.
constexpr uint32_t kOptionsType = 14;

// Each test gets its own folder, defaults and panel, so a group that a test has not put or stored
// comes from no other test. Inside one test the panel is shared, which is why loops over rows seed
// their group again on every pass.
class SolvantaSystemOptionsTest : public ::testing::Test {
 protected:
  // The fatal assertions keep the test body from running when the folder or the panel could not be
  // made, so the tests dereference panel without checking it.
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Writes the raw bytes through the data-set manager and not through the panel's Store methods.
  // The objects the panel holds are not told, so a test can make the record and the held value
  // differ on purpose.
  void Put(uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(kOptionsType, 1, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // Callers pass the length of the whole group and mostly compare all of it, so a writer that
  // spills into a neighbouring byte fails the test as surely as one that writes a wrong value.
  TDynArray Group(uint32_t GroupID, uint32_t Length) { return Stored(*panel, kOptionsType, 1, GroupID, Length); }
  // This is the panel's own options object and not a copy: changes made through the reference are
  // changes to the panel.
  TSolvanta_SystemOptions& Options() { return *panel->Solvanta_SystemOptions(); }

  // The panel is built from the folder and the defaults, so it is declared after them: members are
  // destroyed in reverse order, and the panel goes first while both still exist.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

// One option alone: its byte of group 0 and how it is set and read on a group object.
struct OptionRow {
  // Key of the expected byte in the fixture data. It serves as the trace text of a failing row
  // too, so it should stay unique among the rows.
  const char* golden;
  // Offset within the 13 bytes of group 0, from 0 to 12. It has to agree with the group class used
  // by the row, for example 0 for the hardware options and 7 for the phone line options.
  size_t byte;
  // Sets the option on a fresh group object and stores it through the panel.
  std::function<void(TSolvanta&)> store;
  // After the panel read the byte: the option as the panel's object holds it.
  std::function<bool(TSolvanta&)> read;
};

// Builds a row for a yes/no option. The setter gets true on a group object created inside the
// lambda, so the options not named keep their constructed values and nothing carries over from an
// earlier row. The reader calls Retrieve first and then asks the returned object.
template <class G>
OptionRow Bit(const char* Golden, size_t Byte, void (G::*Set)(const bool&), const bool& (G::*Get)() const,
              void (TSolvanta::*Store)(const G*), G* (TSolvanta::*Retrieve)()) {
  // The member pointers are captured by value, because the row is used long after this function
  // has returned and its parameters are gone.
  return {Golden, Byte,
          [Set, Store](TSolvanta& P) {
            G group;
            (group.*Set)(true);
            (P.*Store)(&group);
          },
          [Get, Retrieve](TSolvanta& P) { return ((P.*Retrieve)()->*Get)(); }};
}

// Builds a row for an option with more than two settings. Reading back compares with the exact
// value stored, since a test for non-zero could not tell one setting of a two-bit field from
// another.
template <class G, class E>
OptionRow Choice(const char* Golden, size_t Byte, void (G::*Set)(const E&), const E& (G::*Get)() const, E Value,
                 void (TSolvanta::*Store)(const G*), G* (TSolvanta::*Retrieve)()) {
  // Value is captured by both lambdas, so what is stored and what is expected on reading cannot
  // drift apart.
  return {Golden, Byte,
          [Set, Store, Value](TSolvanta& P) {
            G group;
            (group.*Set)(Value);
            (P.*Store)(&group);
          },
          [Get, Retrieve, Value](TSolvanta& P) { return ((P.*Retrieve)()->*Get)() == Value; }};
}

using S = TSolvanta;
using HW = TSolvanta_HardwareOptions;
using Z1 = TSolvanta_ZoneOptions1;
using Z2 = TSolvanta_ZoneOptions2;
using AI = TSolvanta_ArmInhibitOptions;
using UO = TSolvanta_UserOptions;
using AO = TSolvanta_AccessOptions;
using PL = TSolvanta_PhoneOptions1;
using RO = TSolvanta_ReportingOptions1;
using PM = TSolvanta_PCModemOptions;
using EO = TSolvanta_EventOptions;

// Rows sharing a class share the byte offset and the Store and Retrieve pair; a new option needs
// its own row with its own fixture key. Bytes 6, 8 and 10 have no row here. Byte 6 is read as the
// DST country code in the test of the whole fill.
std::vector<OptionRow> OptionRows() {
  return {
      Bit<HW>("option.hardware.BatteryChargeCurrent", 0, &HW::SetBatteryChargeCurrent, &HW::BatteryChargeCurrent,
              &S::StoreHardwareOptions, &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.ACFailNotDisplayed", 0, &HW::SetACFailNotDisplayed, &HW::ACFailNotDisplayed,
              &S::StoreHardwareOptions, &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.PowerSavingMode", 0, &HW::SetPowerSavingMode, &HW::PowerSavingMode,
              &S::StoreHardwareOptions, &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.IPTroubleNotDisplayed", 0, &HW::SetIPTroubleNotDisplayed, &HW::IPTroubleNotDisplayed,
              &S::StoreHardwareOptions, &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.NoBellCutOff", 0, &HW::SetNoBellCutOff, &HW::NoBellCutOff, &S::StoreHardwareOptions,
              &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.BellLimitProcess", 0, &HW::SetBellLimitProcess, &HW::BellLimitProcess,
              &S::StoreHardwareOptions, &S::RetrieveHardwareOptions),
      Bit<HW>("option.hardware.CombusSpeed", 0, &HW::SetCombusSpeed, &HW::CombusSpeed, &S::StoreHardwareOptions,
              &S::RetrieveHardwareOptions),
      Bit<Z1>("option.zone1.PGM1Is2WireSmoke", 1, &Z1::SetPGM1Is2WireSmoke, &Z1::PGM1Is2WireSmoke,
              &S::StoreZoneOptions1, &S::RetrieveZoneOptions1),
      Bit<Z1>("option.zone1.ATZ", 1, &Z1::SetATZ, &Z1::ATZ, &S::StoreZoneOptions1, &S::RetrieveZoneOptions1),
      Bit<Z1>("option.zone1.SerialParallelATZ", 1, &Z1::SetSerialParallelATZ, &Z1::SerialParallelATZ,
              &S::StoreZoneOptions1, &S::RetrieveZoneOptions1),
      Bit<Z2>("option.zone2.TamperOnBypassedZone", 2, &Z2::SetTamperOnBypassedZone, &Z2::TamperOnBypassedZone,
              &S::StoreZoneOptions2, &S::RetrieveZoneOptions2),
      Bit<Z2>("option.zone2.SupervisionOnBypassedZone", 2, &Z2::SetSupervisionOnBypassedZone,
              &Z2::SupervisionOnBypassedZone, &S::StoreZoneOptions2, &S::RetrieveZoneOptions2),
      Choice<Z2, TTamperRecognition>("option.zone2.tamper.DisarmedtroubleOnlyArmedFollowZoneAlarmType", 2,
                                     &Z2::SetSolvanta_TamperRecognition, &Z2::Solvanta_TamperRecognition,
                                     tDisarmedtroubleOnlyArmedFollowZoneAlarmType, &S::StoreZoneOptions2,
                                     &S::RetrieveZoneOptions2),
      Choice<Z2, TTamperRecognition>("option.zone2.tamper.DisarmedTroubleOnlyArmedTroubleOnly", 2,
                                     &Z2::SetSolvanta_TamperRecognition, &Z2::Solvanta_TamperRecognition,
                                     tDisarmedTroubleOnlyArmedTroubleOnly, &S::StoreZoneOptions2,
                                     &S::RetrieveZoneOptions2),
      Choice<Z2, TTamperRecognition>("option.zone2.tamper.DisarmedAudibleAlarmArmedFollowZoneAlarmType", 2,
                                     &Z2::SetSolvanta_TamperRecognition, &Z2::Solvanta_TamperRecognition,
                                     tDisarmedAudibleAlarmArmedFollowZoneAlarmType, &S::StoreZoneOptions2,
                                     &S::RetrieveZoneOptions2),
      Choice<Z2, TSupervisionOptions>("option.zone2.supervision.DisarmedtroubleOnlyArmedFollowZoneAlarmType", 2,
                                      &Z2::SetSolvanta_SupervisionRecognition, &Z2::Solvanta_SupervisionRecognition,
                                      sDisarmedTroubleOnlyArmedFollowZoneAlarmType, &S::StoreZoneOptions2,
                                      &S::RetrieveZoneOptions2),
      Choice<Z2, TSupervisionOptions>("option.zone2.supervision.DisarmedTroubleOnlyArmedTroubleOnly", 2,
                                      &Z2::SetSolvanta_SupervisionRecognition, &Z2::Solvanta_SupervisionRecognition,
                                      sDisarmedTroubleOnlyArmedTroubleOnly, &S::StoreZoneOptions2,
                                      &S::RetrieveZoneOptions2),
      Bit<AI>("option.arminhibit.ArmInhibitAC", 3, &AI::SetArmInhibitAC, &AI::ArmInhibitAC, &S::StoreArmInhibitOptions,
              &S::RetrieveArmInhibitOptions),
      Bit<AI>("option.arminhibit.ArmInhibitTLM", 3, &AI::SetArmInhibitTLM, &AI::ArmInhibitTLM,
              &S::StoreArmInhibitOptions, &S::RetrieveArmInhibitOptions),
      Bit<AI>("option.arminhibit.ArmInhibitZoneSupervision", 3, &AI::SetArmInhibitZoneSupervision,
              &AI::ArmInhibitZoneSupervision, &S::StoreArmInhibitOptions, &S::RetrieveArmInhibitOptions),
      Bit<UO>("option.user.MultipleAction", 4, &UO::SetMultipleAction, &UO::MultipleAction, &S::StoreUserOptions,
              &S::RetrieveUserOptions),
      Bit<UO>("option.user.Shabbath", 4, &UO::SetShabbath, &UO::Shabbath, &S::StoreUserOptions,
              &S::RetrieveUserOptions),
      Bit<UO>("option.user.HideBypassStatus", 4, &UO::SetHideBypassStatus, &UO::HideBypassStatus,
              &S::StoreUserOptions, &S::RetrieveUserOptions),
      Bit<UO>("option.user.TroubleLatchDisplay", 4, &UO::SetTroubleLatchDisplay, &UO::TroubleLatchDisplay,
              &S::StoreUserOptions, &S::RetrieveUserOptions),
      Choice<UO, TUserCodeLength>("option.user.ucl6Digits", 4, &UO::SetUserCodeLength, &UO::UserCodeLength,
                                  ucl6Digits, &S::StoreUserOptions, &S::RetrieveUserOptions),
      Choice<UO, TUserCodeLength>("option.user.uclFlexible", 4, &UO::SetUserCodeLength, &UO::UserCodeLength,
                                  uclFlexible, &S::StoreUserOptions, &S::RetrieveUserOptions),
      Bit<AO>("option.access.AccessEnabled", 5, &AO::SetAccessEnabled, &AO::AccessEnabled, &S::StoreAccessOptions,
              &S::RetrieveAccessOptions),
      Bit<AO>("option.access.AlarmOnDFO", 5, &AO::SetAlarmOnDFO, &AO::AlarmOnDFO, &S::StoreAccessOptions,
              &S::RetrieveAccessOptions),
      Bit<AO>("option.access.UserAccessClockLoss", 5, &AO::SetUserAccessClockLoss, &AO::UserAccessClockLoss,
              &S::StoreAccessOptions, &S::RetrieveAccessOptions),
      Choice<PL, TSolvanta_TLMOptions>("option.phoneline1.tlmAlarmAlways", 7, &PL::SetTLMOptions, &PL::TLMOptions,
                                       tlmAlarmAlways, &S::StorePhoneLineOptions1, &S::RetrievePhoneLineOptions1),
      Choice<PL, TSolvanta_TLMOptions>("option.phoneline1.tlmAlarmWhenArmed", 7, &PL::SetTLMOptions,
                                       &PL::TLMOptions, tlmAlarmWhenArmed, &S::StorePhoneLineOptions1,
                                       &S::RetrievePhoneLineOptions1),
      Bit<PL>("option.phoneline1.ToneDialing", 7, &PL::SetToneDialing, &PL::ToneDialing, &S::StorePhoneLineOptions1,
              &S::RetrievePhoneLineOptions1),
      Bit<PL>("option.phoneline1.DialToneDelay", 7, &PL::SetDialToneDelay, &PL::DialToneDelay,
              &S::StorePhoneLineOptions1, &S::RetrievePhoneLineOptions1),
      Bit<RO>("option.reporting1.ReportingEnabled", 9, &RO::SetReportingEnabled, &RO::ReportingEnabled,
              &S::StoreReportingOptions1, &S::RetrieveReportingOptions1),
      Bit<RO>("option.reporting1.DayMatchingTestReport", 9, &RO::SetDayMatchingTestReport,
              &RO::DayMatchingTestReport, &S::StoreReportingOptions1, &S::RetrieveReportingOptions1),
      Bit<RO>("option.reporting1.PreventReportInMaintenance", 9, &RO::SetPreventReportInMaintenance,
              &RO::PreventReportInMaintenance, &S::StoreReportingOptions1, &S::RetrieveReportingOptions1),
      Bit<PM>("option.pcmodem.CallBack", 11, &PM::SetCallBack, &PM::CallBack, &S::StorePCModemOptions,
              &S::RetrievePCModemOptions),
      Bit<PM>("option.pcmodem.ZoneStatusOnUSB", 11, &PM::SetZoneStatusOnUSB, &PM::ZoneStatusOnUSB,
              &S::StorePCModemOptions, &S::RetrievePCModemOptions),
      Bit<EO>("option.event.SaveLabel", 12, &EO::SetSaveLabel, &EO::SaveLabel, &S::StoreEventOptions,
              &S::RetrieveEventOptions),
      Bit<EO>("option.event.SaveAux", 12, &EO::SetSaveAux, &EO::SaveAux, &S::StoreEventOptions,
              &S::RetrieveEventOptions),
  };
}

// Each option alone rebuilds its byte whole (the bits its group does not define written 0)
// and leaves the other bytes; read back, the panel's object holds it.
TEST_F(SolvantaSystemOptionsTest, EachOptionHasItsBitAndRebuildsItsByte) {
  // Every row runs in two halves: store over a group full of ones and compare all 13 bytes, then
  // put the expected byte among zeros and read it back. The reading half starts from the fixture
  // byte, so a writer and a reader that share the same mistake do not cancel out.
  for (const OptionRow& row : OptionRows()) {
    SCOPED_TRACE(row.golden);
    // Starting from 0xFF exposes a writer that merely sets its own bit: the leftover ones would
    // stay in the byte. Starting from zeros, such a writer would pass.
    Put(0, TDynArray(13, 0xFF));
    row.store(*panel);
    TDynArray expected(13, 0xFF);
    // Only this byte may differ from the seed; the other twelve must still be 0xFF after the
    // store.
    expected[row.byte] = Golden(row.golden).at(0);
    EXPECT_EQ(Group(0, 13), expected);
    // With zeros everywhere else, a reader that looks at the wrong offset finds its bit clear.
    // Among bytes of 0xFF it would find the bit set and the row would pass by accident.
    TDynArray alone(13, 0);
    alone[row.byte] = expected[row.byte];
    Put(0, alone);
    EXPECT_TRUE(row.read(*panel));
  }
}

TEST_F(SolvantaSystemOptionsTest, TwoBitFieldsRead) {
  // Each field has to be masked on its own. 0x06 is bits 1 and 2 of the user byte, and 0x21 is
  // bits 0 and 5 of the zone byte, where the tamper and supervision fields lie side by side and
  // must not read each other's bits.
  TDynArray options(13, 0);
  options[4] = 0x06;  // both code-length bits: flexible
  options[2] = 0x21;  // tamper bit 0 alone, supervision bit 5 alone
  Put(0, options);
  EXPECT_EQ(panel->RetrieveUserOptions()->UserCodeLength(), uclFlexible);
  EXPECT_EQ(panel->RetrieveZoneOptions2()->Solvanta_TamperRecognition(), tDisarmedtroubleOnlyArmedFollowZoneAlarmType);
  EXPECT_EQ(panel->RetrieveZoneOptions2()->Solvanta_SupervisionRecognition(), sDisarmedTroubleOnlyArmedTroubleOnly);
  // Storing the user options also gives the panel its code length.
  UO user;
  user.SetUserCodeLength(ucl6Digits);
  panel->StoreUserOptions(&user);
  EXPECT_EQ(panel->UserCodeLength(), ucl6Digits);
}

// Bit 1 of the reporting byte is the account choice, kept by the reporting-options writer.
TEST_F(SolvantaSystemOptionsTest, ReportingOptionsKeepTheAccountChoice) {
  // With the stored byte at zero, bit 1 cannot be carried over from the record. It has to come
  // from the communication settings, which the options object passed to the writer does not
  // contain.
  Put(0, TDynArray(13, 0));
  panel->CommunicationSetting()->SetSelectReportingAccount(true);
  RO reporting;
  reporting.SetReportingEnabled(true);
  panel->StoreReportingOptions1(&reporting);
  // 0x03 is 0x01 for reporting enabled plus 0x02 for the account choice. Rebuilding the byte from
  // the reporting options alone would give 0x01 and lose the account choice.
  EXPECT_EQ(Group(0, 13)[9], 0x03);
}

TEST_F(SolvantaSystemOptionsTest, PanelIDAndPCPasswordAreFourBytesEach) {
  // The 0xEE seed makes a byte that neither writer touched visible in the comparison, so the two
  // four-byte values together have to cover all eight bytes.
  Put(8, TDynArray(8, 0xEE));
  panel->StorePanelID("5A2B");
  panel->StorePCPassword("1234");
  EXPECT_EQ(Group(8, 8), Golden("setting.5A2B.1234"));
  EXPECT_EQ(panel->RetrievePanelID(), "5A2B");
  EXPECT_EQ(panel->RetrievePCPassword(), "1234");
  // A trailing 0 digit is part of the value; only whole zero bytes are padding.
  panel->StorePanelID("5A20");
  // Trimming zero digits one by one would turn 5A20 into 5A2 on reading, which is why whole bytes
  // are trimmed. An empty password is a valid value to store and reads back empty.
  panel->StorePCPassword("");
  EXPECT_EQ(Group(8, 8), Golden("setting.5A20.0"));
  // Puts a wrong ID into the held settings, so the next line passes only if RetrievePanelID goes
  // to the record and does not return what the object holds.
  panel->GetPanelSetting()->SetPanelID("X");
  EXPECT_EQ(panel->RetrievePanelID(), "5A20");
  EXPECT_EQ(panel->RetrievePCPassword(), "");
  // Written back as read, the bytes stay.
  panel->StorePanelID(panel->RetrievePanelID());
  EXPECT_EQ(Group(8, 8), Golden("setting.5A20.0"));
  // An ID of zeros only reads back empty.
  panel->StorePanelID("00000000");
  // Eight zero digits fill all four bytes with zero, and those count as padding. An ID of zeros
  // therefore cannot be told apart from no ID at all.
  EXPECT_EQ(panel->RetrievePanelID(), "");
}

// The value 17 is kept as 16 and gets its one back on reading. Zero does not survive the round
// trip: it reads back as 255, the same as a stored 255, so a caller cannot tell those two apart
// afterwards.
TEST_F(SolvantaSystemOptionsTest, EventCallsStoreTheValueLessOne) {
  struct Row {
    uint8_t value;
    const char* golden;
    uint8_t readBack;
  };
  // The rows take both ends of the byte range, where subtracting or adding one could wrap, and one
  // ordinary value in the middle.
  for (const Row& r : {Row{1, "eventcall.1", 1}, Row{0, "eventcall.0", 255}, Row{255, "eventcall.255", 255},
                       Row{17, "eventcall.17", 17}}) {
    // A uint8_t streamed as it is would print as a character, so it is widened to show a number in
    // the trace.
    SCOPED_TRACE(static_cast<int>(r.value));
    // The first two bytes belong to the two event calls; the other three hold distinct values so
    // that a writer which changes, clears or shifts them is caught by the comparison of all five
    // bytes.
    Put(9, {0xEE, 0xEE, 0x11, 0x22, 0x33});
    panel->StoreEventCallSystemTroubleRestore(r.value);
    panel->StoreEventCallSpecialReporting(r.value);
    EXPECT_EQ(Group(9, 5), Golden(r.golden));
    EXPECT_EQ(panel->RetrieveEventCallSystemTroubleRestore(), r.readBack);
    EXPECT_EQ(panel->RetrieveEventCallSpecialReporting(), r.readBack);
  }
}

TEST_F(SolvantaSystemOptionsTest, AreaLabelAndPartitionCompareFirst) {
  // The label has 36 characters and the group is read as 32 bytes, so this is the case of a label
  // that does not fit.
  panel->StorePanelAreaLabel("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(Group(12, 32), Golden("label.long"));
  // Changes the record without the panel knowing. The second store of the same label then writes
  // nothing, because the comparison is with the label the panel holds and not with the record.
  // Code that changes the record directly must retrieve before it relies on a store.
  Put(12, Blanks("Other"));
  panel->StorePanelAreaLabel("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(Group(12, 32), Blanks("Other"));
  EXPECT_EQ(panel->RetrievePanelAreaLabel(), "Other");
  // The panel has not read this 7 and still holds 0, so storing 0 counts as no change even though
  // the record says otherwise. Storing 3 differs from the held value and is written.
  Put(1, {0x07});
  panel->StorePanelPartition(0);  // the value held: nothing written
  EXPECT_EQ(Group(1, 1), TDynArray{0x07});
  panel->StorePanelPartition(3);
  EXPECT_EQ(Group(1, 1), TDynArray{0x03});
}

// A stored hour or minute that names no time leaves the time held; the fill goes on.
TEST_F(SolvantaSystemOptionsTest, AnImpossibleTestReportTimeLeavesTheTimeHeld) {
  // A reference to the panel's own timing object, so the effects of each fill show up in it
  // without fetching it again.
  TKRNPanelTiming& timing = *panel->PanelTiming();
  const platform::DateTime held = platform::EncodeDateTime(2024, 5, 6, 10, 20);
  timing.SetTestReportTimeOfDay(held);
  // Group 3 holds the automatic test report value, the hour and the minute, in that order. Hour 24
  // and minute 60 are each one past the last valid value.
  Put(3, {7, 24, 60});
  Put(5, {9, 0, 0, 0, 0, 0});
  EXPECT_NO_THROW(panel->FillPanelTiming());
  EXPECT_EQ(timing.TestReportTimeOfDay(), held);
  EXPECT_EQ(timing.AutoTestReport(), 7);
  // The ring counter comes from group 5, so seeing 9 here proves that the bad time in group 3
  // neither threw nor ended the fill early.
  EXPECT_EQ(timing.RingCounter(), 9);
  // A real hour and minute replace only those parts of the time held.
  Put(3, {7, 23, 5});
  panel->FillPanelTiming();
  // The time held was 10:20 on 6 May 2024. Only the clock part may become 23:05; a time built from
  // the record alone would have lost the date.
  const platform::DateTimeParts parts = platform::DecodeDateTime(timing.TestReportTimeOfDay());
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.day, 6);
  EXPECT_EQ(parts.hour, 23);
  EXPECT_EQ(parts.minute, 5);
}

// The panel gets the position from one handler when storing and hands it to another when reading.
// Without the first there is no value to write, so the old bytes have to stay instead of being
// replaced by zeros.
TEST_F(SolvantaSystemOptionsTest, ThePositionGoesThroughTheTimeZoneHandlers) {
  Put(17, TDynArray(8, 0xEE));
  panel->StorePanelPosition();  // no handler: nothing written
  EXPECT_EQ(Group(17, 8), TDynArray(8, 0xEE));
  // Both numbers are exact in binary floating point, so the comparisons further down can ask for
  // equality. The negative longitude checks that the sign survives the trip through the record.
  panel->OnGetPanelTimeZone = [](float& Latitude, float& Longitude) {
    Latitude = 45.5f;
    Longitude = -73.25f;
  };
  panel->UpdateTimeZone();
  EXPECT_EQ(Group(17, 8), Golden("position.45.5.-73.25"));
  float latitude = 0, longitude = 0;
  // The handler holds references to two local variables, so it may only be called while this test
  // body runs.
  panel->OnSetPanelTimeZone = [&](float Latitude, float Longitude) {
    latitude = Latitude;
    longitude = Longitude;
  };
  panel->RetrievePanelPosition();
  EXPECT_EQ(latitude, 45.5f);
  EXPECT_EQ(longitude, -73.25f);
}

TEST_F(SolvantaSystemOptionsTest, StoringUnchangedOptionsWritesNothing) {
  // Nothing is seeded here, because the check is that the groups do not exist at all. The panel's
  // own object is passed in as the value, so source and target are the same object.
  Options().SetChanged(false);
  panel->SetSolvanta_SystemOptions(&Options());
  for (uint32_t group : {0u, 1u, 2u, 3u, 8u, 9u, 12u, 17u}) EXPECT_FALSE(GroupExists(*panel, kOptionsType, 1, group));
}

TEST_F(SolvantaSystemOptionsTest, StoringAllOptionsWritesEveryRowAndKeepsTheTestReportTime) {
  Put(0, TDynArray(13, 0));
  Put(3, {0, 0, 0});
  Put(5, TDynArray(6, 0));
  Put(8, TDynArray(8, 0));
  Put(9, {0, 0, 0x11, 0x22, 0x33});
  TKRNPanelTiming& timing = *panel->PanelTiming();
  // Report time, ring counter, panel ID and password live in the panel's timing and settings
  // objects and not in the options object. The whole-object store has to gather them from there
  // and write them along with the options.
  timing.SetTestReportTimeOfDay(platform::EncodeDateTime(2024, 5, 6, 14, 35));
  timing.SetRingCounter(12);
  panel->GetPanelSetting()->SetPanelID("5A2B");
  panel->GetPanelSetting()->SetPCPassword("1234");
  TSolvanta_SystemOptions value;
  value.PhoneLineOptions1()->SetTLMOptions(tlmAlarmAlways);
  value.SetEventCallSpecialReporting(17);
  value.SetPanelAreaLabel("Lobby");
  // Without this mark the store would write nothing, as the test above shows for an unchanged
  // object.
  value.SetChanged(true);
  panel->SetSolvanta_SystemOptions(&value);
  EXPECT_EQ(Group(0, 13)[7], 0x03);
  // The hour and minute come from the held 14:35 and replace the zeros seeded in the group; the
  // leading byte is the automatic test report value, still 0.
  EXPECT_EQ(Group(3, 3), (TDynArray{0, 14, 35}));
  EXPECT_EQ(Group(5, 6)[0], 12);
  EXPECT_EQ(Group(8, 8), Golden("setting.5A2B.1234"));
  // The special reporting call is the second byte of the group and is stored less one, so 17
  // appears as 16.
  EXPECT_EQ(Group(9, 5)[1], 16);
  EXPECT_EQ(Group(12, 32), Golden("label.Lobby"));
  // The store clears the mark on the object passed in and on the panel's own, so a second store of
  // either does not write everything again.
  EXPECT_FALSE(value.Changed());
  EXPECT_FALSE(Options().Changed());
}

// The panel fill reads every row into the panel's objects and leaves them unmarked.
TEST_F(SolvantaSystemOptionsTest, TheFillReadsEveryRow) {
  // The seeds below differ from one another within each group and between most groups, so a field
  // filled from a neighbouring byte shows up as a wrong number.
  TDynArray options(13, 0);
  options[0] = 0x80;
  options[6] = 0x2A;
  options[7] = 0x03;
  Put(0, options);
  Put(1, {4});
  Put(2, {5});
  Put(4, {30, 31});
  Put(6, {40, 41});
  Put(7, {50, 51});
  Put(8, Golden("setting.5A2B.1234"));
  panel->FillFamilyGroups();
  panel->FillSystemGroup();
  EXPECT_TRUE(Options().HardwareOptions()->CombusSpeed());
  EXPECT_EQ(Options().DSTCountryCode(), 0x2A);
  EXPECT_EQ(Options().PhoneLineOptions1()->TLMOptions(), tlmAlarmAlways);
  EXPECT_FALSE(Options().Changed());
  // A cast to a reference throws if the object is of another type, so a panel that creates the
  // wrong settings class fails here and not through a null pointer later.
  auto& setting = dynamic_cast<TKRNPanelSetting&>(*panel->GetPanelSetting());
  EXPECT_EQ(setting.PanelPartition(), 4);
  EXPECT_EQ(setting.TroubleShutdown(), 5);
  EXPECT_EQ(setting.PanelID(), "5A2B");
  auto& timing = dynamic_cast<TOLAPanelTiming&>(*panel->PanelTiming());
  EXPECT_EQ(timing.DelayPowerFailureReport(), 30);
  EXPECT_EQ(timing.DelayPowerFailureRestoreReport(), 31);
  EXPECT_EQ(timing.PagerDelayBeforeDataTransmit(), 40);
  EXPECT_EQ(timing.RepeatPagerReportCodeTransmission(), 41);
  EXPECT_EQ(timing.ArmedReportDelay(), 50);
  EXPECT_EQ(timing.DisarmedReportDelay(), 51);
  EXPECT_FALSE(timing.Changed());
}

}  // namespace panel::solvanta_system_options_test
