// The WQ1550 system options and timings in record 23: option bytes against goldens put
// together by hand from the bit layout, the crossed two-bit enumerations, the on-board
// terminals changing use, and the timing bytes with their two special cases.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_wq1550.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_options_test {

using wq1550_testing::StoredGroup;

// ---- System options -----------------------------------------------------------------------------

// Group 1 byte by byte: the values chosen for each option group and the byte the bit table
// gives for them (defaults included).
struct OptionByteCase {
  // Group number inside record type 23, record 1. The test also uses it as an index into its table
  // of group lengths, so a case for a new group needs a length there too.
  uint32_t group;
  // Byte position inside the group, counted from 0.
  uint32_t offset;
  // The whole byte once all cases have been applied, so it has to include the bits that are on by
  // default as well as the ones the case chooses.
  uint8_t expected;
  // Applied to one object shared by the whole table. The choices add up instead of starting
  // afresh, so two cases must not set the same option to different values.
  std::function<void(TWQ1550SystemOptions&)> choose;
};

// A case checks a full byte rather than a single bit, so an option stored in the wrong place shows
// as one bit missing and another set. The expected byte is the sum of its bits: bits 0, 1, 3 and 6
// give 0x01 + 0x02 + 0x08 + 0x40 = 0x4B.
std::vector<OptionByteCase> OptionByteCases() {
  return {
      // ucl4Digits (bit 0), AudibleTroubleWarning (1), LockMasterCode (3), AreaEnabled (6).
      {1, 0, 0x4B,
       [](TWQ1550SystemOptions& o) {
         // The code length is not chosen here: the fresh object already stands at four digits, and
         // that supplies bit 0.
         o.GeneralOptionsA()->SetAudibleTroubleWarning(true);
         o.GeneralOptionsA()->SetLockMasterCode(true);
         o.GeneralOptionsA()->SetAreaEnabled(true);
       }},
      // Panic1 (0), Panic3SilentOrAudible (5), AutoTimeSetGSM (7).
      {1, 1, 0xA1,
       [](TWQ1550SystemOptions& o) {
         o.GeneralOptionsB()->SetPanic1(true);
         o.GeneralOptionsB()->SetPanic3SilentOrAudible(true);
         // This option belongs to the system options object itself, not to one of its option
         // groups, yet it shares byte 1 with the panic options of GeneralOptionsB.
         o.SetAutoTimeSetGSM(true);
       }},
      // Defaults VolBoostInSpeakerPhoneMode (1) and RFJammingSupervision (3); TroubleLatch
      // (5), BellSquawkOnInstallerIn (7).
      {1, 2, 0xAA,
       [](TWQ1550SystemOptions& o) {
         o.GeneralOptionsC()->SetTroubleLatch(true);
         o.GeneralOptionsC()->SetBellSquawkOnInstallerIn(true);
       }},
      // Bell squawk (0), the three default force switches (1-3), ReportSystemDisarming off
      // (4 set), OneTouchStay (5), OneTouchSleep off (6 clear), OneTouchFull (7).
      {1, 3, 0xBF,
       [](TWQ1550SystemOptions& o) {
         o.ArmingDisarmingOptions()->SetBellSquawkWhenArmingDisarmingWithRemoteControl(true);
         // Stored inverted: false sets bit 4. Sleep arming in the next statement is stored
         // straight, so there the same false clears bit 6.
         o.ArmingDisarmingOptions()->SetReportSystemDisarming(false);
         o.ArmingDisarmingOptions()->SetOneTouchSleepArming(false);
       }},
      // ReportZoneRestore (1), tamper ordinal 1 (higher bit 3), GenerateTamper (4),
      // supervision ordinal 2 (lower bit 5).
      {1, 4, 0x3A,
       [](TWQ1550SystemOptions& o) {
         o.ZoneOptionsA()->SetReportZoneRestore(true);
         // The pair takes bits 2 and 3. Ordinal 1 is binary 01 and is stored as 10, so it adds
         // 0x08 and not 0x04.
         o.ZoneOptionsA()->SetTamperRecognitionOptions(rDisarmedTroubleOnlyArmedTroubleOnly);
         o.ZoneOptionsA()->SetGenerateTamperTtroubleIfDetectedOnBypassedZone(true);
         // The pair takes bits 5 and 6. Ordinal 2 is binary 10 and is stored as 01, adding 0x20;
         // with 0x02, 0x08 and 0x10 from the other options the byte is 0x3A.
         o.ZoneOptionsA()->SetWirelessTransmitterSupervisionOptions(wDisarmedtroubleOnlyArmedFollowZoneAlarmType);
       }},
      // IO1UsedAs obZone (0), PGM2 normally closed (3), EOLResistor (6).
      {1, 5, 0x49,
       [](TWQ1550SystemOptions& o) {
         // A zone is the set state of bit 0; a PGM on the same terminal leaves the bit clear.
         o.ZoneOptionsB()->SetIO1UsedAs(obZone);
         o.ZoneOptionsB()->SetPGM2NormalState(nsNormallyClose);
         o.ZoneOptionsB()->SetEOLResistor(true);
       }},
      // TLMOptions ordinal 3 (0-1), CallBack (3), defaults ForceDial, DTMFDialing, PulseRatio (5-7).
      {1, 6, 0xEB,
       [](TWQ1550SystemOptions& o) {
         // Ordinal 3 has both bits set, so crossing them changes nothing and this case cannot tell
         // a crossed pair from a straight one. TwoBitEnumerationsAreStoredCrossed does that with
         // the other ordinals.
         o.DialerOptionsA()->SetTLMOptions(moSilentAlarmsBecomeAudible);
         o.DialerOptionsA()->SetCallBack(true);
       }},
      // Defaults 0-5 with GSMReportingEnabled off (1 clear), ContactIDOverride (7).
      {1, 7, 0xBD,
       [](TWQ1550SystemOptions& o) {
         // The defaults in bits 0-5 make 0x3F. Taking out bit 1 leaves 0x3D, and the override in
         // bit 7 brings the byte to 0xBD.
         o.DialerOptionsB()->SetGSMReportingEnabled(false);
         o.DialerOptionsB()->SetContactIDOverride(true);
       }},
      // GPRS monitoring ordinal 1 (higher bit 1), IP monitoring ordinal 2 (lower bit 2),
      // LiveEventSerial (5), LiveEventGPRS (7).
      {1, 8, 0xA6,
       [](TWQ1550SystemOptions& o) {
         // Two crossed pairs lie side by side: ordinal 1 here becomes 10 in bits 0-1 (0x02),
         // ordinal 2 in the next statement becomes 01 in bits 2-3 (0x04). The live event bits add
         // 0x20 and 0x80, giving 0xA6.
         o.DialerOptionsC()->SetGPRSMonitoringOptions(moTroubleOnly);
         o.DialerOptionsC()->SetReservedForIPMonitoringOptions(moDisarmedTroubleOnlyArmedAudibleAlarm);
         o.DialerOptionsC()->SetLiveEventSerial(true);
         o.DialerOptionsC()->SetLiveEventGPRS(true);
       }},
      {6, 0, 3, [](TWQ1550SystemOptions& o) { o.SetDaylightSavingsCountry(3); }},
      {8, 0, 10, [](TWQ1550SystemOptions& o) { o.SetEN50131FTCTimer(10); }},
      {8, 1, 5, [](TWQ1550SystemOptions& o) { o.SetKeypadLockoutNbOfAttempts(5); }},
      {8, 2, 30, [](TWQ1550SystemOptions& o) { o.SetKeypadLockoutDuration(30); }},
      {8, 3, 4, [](TWQ1550SystemOptions& o) { o.SetTroubleShutdown(4); }},
      {8, 4, 2, [](TWQ1550SystemOptions& o) { o.SetPanicShutdown(2); }},
      // RestrictArming (0), GPRS60Antenna (6).
      {9, 0, 0x41,
       [](TWQ1550SystemOptions& o) {
         o.GeneralOptionsD()->SetRestrictArmingIfZoneOpensDuringExitdelay(true);
         o.GeneralOptionsD()->SetGPRS60Antenna(true);
       }},
  };
}

// All choices go to the panel in one write, and each stored byte is then compared with its case.
// The read back goes into a second object, so a mistake made alike in writing and reading is still
// caught by the hand-made bytes.
TEST(WQ1550SystemOptions, OptionBytesAgainstTheBitTableAndBack) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  const std::vector<OptionByteCase> cases = OptionByteCases();
  TWQ1550SystemOptions chosen;
  for (const OptionByteCase& c : cases) c.choose(chosen);
  // Not stored by this panel.
  chosen.GeneralOptionsB()->SetAlarmOnExitDelayWhenInstantZoneTriggered(true);
  // Both unstored options are switched on before the write, so if either found its way into a
  // byte, the comparison for group 1 would fail.
  chosen.ZoneOptionsA()->SetNU(true);
  panel->SetSystemOptionsGroup(&chosen);

  // Indexed by group number: group 1 has 9 bytes, group 6 has 11, group 8 has 5 and group 9 has 1.
  // The zeros fill the places of groups that no case uses.
  const uint32_t lengths[] = {0, 9, 0, 0, 0, 0, 11, 0, 5, 1};
  for (const OptionByteCase& c : cases) {
    const TDynArray stored = StoredGroup(*panel, 23, 1, c.group, lengths[c.group]);
    // Stops the test before the index below could run past the end of a group that came back too
    // short.
    ASSERT_GT(stored.size(), c.offset);
    EXPECT_EQ(stored[c.offset], c.expected) << "group " << c.group << " byte " << c.offset;
  }
  // The rest of group 6 is untouched.
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 6, 11), (TDynArray{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Read into a fresh object: every stored value comes back; the two unstored ones do not.
  TWQ1550SystemOptions read;
  // With false as the last argument the object does not first take over the panel's own values, so
  // what it holds afterwards is its defaults overlaid with the stored bytes.
  panel->FillSystemOptions(&read, TEEpromFileType::eeFile, false);
  // The comparison covers the unstored options too, so both are put back to false in the expected
  // object before it is made.
  chosen.GeneralOptionsB()->SetAlarmOnExitDelayWhenInstantZoneTriggered(false);
  chosen.ZoneOptionsA()->SetNU(false);
  EXPECT_FALSE(read.IsDifferent(&chosen));
  // Filling an object from the store must not leave it marked, or handing it straight back would
  // count as an edit.
  EXPECT_FALSE(read.Changed());
}

TEST(WQ1550SystemOptions, AnUnmarkedObjectWritesNothing) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TWQ1550SystemOptions edited;
  edited.GeneralOptionsC()->SetTroubleLatch(true);
  edited.SetAutoTimeSetGSM(true);
  // Checks that the setter really set the mark; otherwise clearing it in the next step would show
  // nothing.
  ASSERT_TRUE(edited.GeneralOptionsC()->Changed());
  edited.SetChanged(false);
  panel->SetSystemOptionsGroup(&edited);
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9), TDynArray(9, 0));
  // The unmarked object is ignored on both sides: the stored bytes stay zero and the panel's own
  // options object keeps its value.
  EXPECT_FALSE(panel->SysOptions()->GeneralOptionsC()->TroubleLatch());
  // The same object marked: written.
  edited.SetChanged(true);
  // No option is touched again, so the mark alone decides whether the edits are written. Byte 2
  // becomes 0x2A: TroubleLatch in bit 5 (0x20) plus the two default bits 1 and 3 (0x0A). Byte 1
  // holds just AutoTimeSetGSM in bit 7.
  panel->SetSystemOptionsGroup(&edited);
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[2], 0x2A);
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[1], 0x80);
}

// The single bit for the code length can tell four digits from six but has no room for a third
// value. Flexible is stored with the bit clear, so it reads back as six digits and the original
// choice is lost.
TEST(WQ1550SystemOptions, FlexibleCodeLengthIsWrittenAsSixDigits) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TWQ1550GeneralOptionsA edited;
  edited.SetAccessCodeLength(uclFlexible);
  // Writes this one option group without going through a whole system options object.
  panel->SetGeneralOptionsA(&edited);
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[0], 0x00);
  panel->FillSystemOptions(panel->SysOptions(), TEEpromFileType::eeFile, false);
  EXPECT_EQ(panel->SysOptions()->GeneralOptionsA()->AccessCodeLength(), ucl6Digits);
}

// The five two-bit enumerations: each ordinal stored with its bits crossed and read back.
TEST(WQ1550SystemOptions, TwoBitEnumerationsAreStoredCrossed) {
  struct Pair {
    // Names the enumeration in a failure message, since all five run through the same checks.
    const char* name;
    // The byte in group 1 and the position of the pair's lower bit in that byte.
    uint32_t offset, shift;
    // Ordinals pass as plain bytes so that setters and getters of different enumeration types fit
    // one table.
    std::function<void(TWQ1550SystemOptions&, uint8_t)> set;
    std::function<uint8_t(const TWQ1550SystemOptions&)> get;
  };
  // Bytes 4 and 8 hold two pairs each, so the shift is needed as well as the offset to pick the
  // right one.
  const Pair pairs[] = {
      {"TamperRecognitionOptions", 4, 2,
       [](TWQ1550SystemOptions& o, uint8_t v) {
         o.ZoneOptionsA()->SetTamperRecognitionOptions(static_cast<TZoneModuleTamperRecognOptions>(v));
       },
       [](const TWQ1550SystemOptions& o) { return static_cast<uint8_t>(o.ZoneOptionsA()->TamperRecognitionOptions()); }},
      {"WirelessTransmitterSupervisionOptions", 4, 5,
       [](TWQ1550SystemOptions& o, uint8_t v) {
         o.ZoneOptionsA()->SetWirelessTransmitterSupervisionOptions(static_cast<TWTransOptions>(v));
       },
       [](const TWQ1550SystemOptions& o) {
         return static_cast<uint8_t>(o.ZoneOptionsA()->WirelessTransmitterSupervisionOptions());
       }},
      {"TLMOptions", 6, 0,
       [](TWQ1550SystemOptions& o, uint8_t v) { o.DialerOptionsA()->SetTLMOptions(static_cast<TMonitoringOptions>(v)); },
       [](const TWQ1550SystemOptions& o) { return static_cast<uint8_t>(o.DialerOptionsA()->TLMOptions()); }},
      {"GPRSMonitoringOptions", 8, 0,
       [](TWQ1550SystemOptions& o, uint8_t v) {
         o.DialerOptionsC()->SetGPRSMonitoringOptions(static_cast<TMonitoringOptions>(v));
       },
       [](const TWQ1550SystemOptions& o) { return static_cast<uint8_t>(o.DialerOptionsC()->GPRSMonitoringOptions()); }},
      {"ReservedForIPMonitoringOptions", 8, 2,
       [](TWQ1550SystemOptions& o, uint8_t v) {
         o.DialerOptionsC()->SetReservedForIPMonitoringOptions(static_cast<TMonitoringOptions>(v));
       },
       [](const TWQ1550SystemOptions& o) {
         return static_cast<uint8_t>(o.DialerOptionsC()->ReservedForIPMonitoringOptions());
       }},
  };
  // Ordinal -> bits of the pair (lower bit first): 1 sets only the higher bit, 2 only the lower.
  const uint8_t crossed[] = {0b00, 0b10, 0b01, 0b11};
  for (const Pair& p : pairs)
    for (uint8_t ordinal = 0; ordinal < 4; ++ordinal) {
      // A new panel for each ordinal, so that no bits from the previous round can stay in the
      // store and satisfy the check.
      auto panel = CreatePanelObject<TWQ1550Panel>();
      TWQ1550SystemOptions edited;
      edited.Assign(*panel->SysOptions());
      // From another value first, so that the edited group is marked changed.
      p.set(edited, static_cast<uint8_t>((ordinal + 1) % 4));
      p.set(edited, ordinal);
      // The panel ignores an unmarked object, so the mark is set outright instead of depending on
      // what the setters did.
      edited.SetChanged(true);
      panel->SetSystemOptionsGroup(&edited);
      const uint8_t byte = StoredGroup(*panel, 23, 1, 1, 9)[p.offset];
      // Brings the pair down to bits 0-1 and masks off its neighbours. TamperRecognitionOptions at
      // ordinal 1 adds 0x08 to byte 4; shifted right by 2 that is binary 10, the table's entry for
      // 1.
      EXPECT_EQ((byte >> p.shift) & 3, crossed[ordinal]) << p.name << " " << int(ordinal);
      TWQ1550SystemOptions read;
      // Starts the reading object on a different ordinal, two steps further on. A fill that left
      // the field alone would then fail the check instead of passing by chance.
      p.set(read, static_cast<uint8_t>((ordinal + 2) % 4));
      panel->FillSystemOptions(&read, TEEpromFileType::eeFile, false);
      EXPECT_EQ(p.get(read), ordinal) << p.name;
    }
}

TEST(WQ1550SystemOptions, GeneralOptionsAReadRaisesPartitioning) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TDynArray group(9, 0);
  // Bit 0 for four digits and bit 6 for areas enabled; the other bits are clear, so the remaining
  // options must read as false.
  group[0] = 0x41;
  // Puts the bytes straight into the file image, past the panel's setters, so the effects checked
  // below come from the reading alone.
  panel->DSMan()->SetRecord(23, 1, 1, group, TDataType::dtFile);
  // Marked on purpose, so that the unmarked state at the end is shown to come from the fill.
  panel->SysOptions()->SetChanged(true);
  panel->FillSystemOptions(panel->SysOptions(), TEEpromFileType::eeFile, false);
  const TWQ1550GeneralOptionsA* a = panel->SysOptions()->GeneralOptionsA();
  EXPECT_EQ(a->AccessCodeLength(), ucl4Digits);
  EXPECT_TRUE(a->AreaEnabled());
  EXPECT_FALSE(a->AudibleTroubleWarning());
  EXPECT_FALSE(a->NeedCodeToBypassZones());
  // The panel's handler made area 2 used; the object is left unmarked.
  EXPECT_TRUE(panel->GetPartitionList()->GetItem(1)->Used());
  EXPECT_FALSE(panel->SysOptions()->Changed());
}

// On-board terminal 1 changing use: the owner's events in order, the byte, zone 1.
TEST(WQ1550SystemOptions, TerminalOneChangesUse) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  // A zone on an on-board terminal carries the panel's own serial number and the terminal number
  // as its input. Zone 1 is given the same serial below so that it counts as wired to terminal 1.
  panel->SetPanelSerialNo("123456");
  TWQ1550ZoneOptionsB* own = panel->SysOptions()->ZoneOptionsB();
  own->SetIO1UsedAs(obZone);
  TPanelZone* zone1 = panel->GetZoneList()->GetItem(0);
  zone1->SetZoneSerialNo("123456");
  zone1->SetZoneInputNo(1);

  std::vector<std::string> events;
  // The handlers are attached after the setup, so the list holds the events of the calls under
  // test and not those of the preparation. They share one list because the order between different
  // events matters too.
  panel->OnDeleteOnBoardInput = [&](THalvion_Panel*, int32_t n) { events.push_back("input " + std::to_string(n)); };
  panel->OnDeleteOnBoardPGM = [&](THalvion_Panel*, int32_t n) { events.push_back("pgm " + std::to_string(n)); };
  panel->OnUpdatePGMList = [&](THalvion_Panel*) { events.push_back("pgm list"); };
  panel->OnUpdateZoneList = [&](THalvion_Panel*) { events.push_back("zones"); };

  TDynArray group(9, 0);
  group[5] = 0x41;  // terminal 1 a zone, EOL resistor
  panel->DSMan()->SetRecord(23, 1, 1, group, TDataType::dtFile);

  TWQ1550ZoneOptionsB edited;
  // Starts from the panel's current use, a zone, so that choosing a PGM below is a real change for
  // the panel to act on.
  edited.Assign(*own);
  // The resistor is chosen again because the stored byte was set behind the panel's objects. With
  // it on, bit 6 stays set and the byte goes from 0x41 to 0x40, losing just bit 0.
  edited.SetEOLResistor(true);
  edited.SetIO1UsedAs(obPGM);
  panel->SetZoneOptionsB(&edited);
  // Leaving zone use removes the input first, then announces the PGM list and last the zones.
  EXPECT_EQ(events, (std::vector<std::string>{"input 1", "pgm list", "zones"}));
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[5], 0x40);
  EXPECT_EQ(own->IO1UsedAs(), obPGM);
  // Zone 1 loses its link to the terminal: a serial number of zeros and input 0 mean that nothing
  // is assigned.
  EXPECT_EQ(zone1->ZoneSerialNo(), "000000");
  EXPECT_EQ(zone1->ZoneInputNo(), 0u);

  events.clear();
  edited.SetIO1UsedAs(obZone);
  panel->SetZoneOptionsB(&edited);
  // The way back is not a mirror image: the on-board PGM is deleted and the zones are announced,
  // but there is no event for the PGM list.
  EXPECT_EQ(events, (std::vector<std::string>{"pgm 1", "zones"}));
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 1, 9)[5], 0x41);
  // The panel puts its own serial number and input 1 back into zone 1 by itself; the test does not
  // set them again.
  EXPECT_EQ(zone1->ZoneSerialNo(), "123456");
  EXPECT_EQ(zone1->ZoneInputNo(), 1u);

  // The same use again: no event, zones untouched.
  events.clear();
  // Marked by hand, so that the silence is due to the unchanged use and not to the panel skipping
  // an unmarked object.
  edited.SetChanged(true);
  panel->SetZoneOptionsB(&edited);
  EXPECT_TRUE(events.empty());
}

// ---- Timing -------------------------------------------------------------------------------------

TEST(WQ1550Timing, TimingBytesAgainstTheirPlacesAndBack) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TWQ1550PanelTiming edited;
  // Nearly every setting gets its own number, so two delays stored in each other's place would
  // show. The values rise in the order of the bytes in groups 2, 3 and 4.
  edited.SetEntryDelay1(11);
  edited.SetEntryDelay2(12);
  edited.SetDuozoneDelay(13);
  edited.SetRecentClosingDelay(14);
  edited.SetZoneShutdownCounter(15);
  edited.SetRemoteLockDelay(16);
  edited.SetClosingDelinquencyDelay(17);
  edited.SetPowerFailureReportDelay(18);
  edited.SetFlexInstantDelayHoldQ(19);
  edited.SetReArmDelayHoldQ(20);
  edited.SetEntryDelaySong(21);
  edited.SetExitDelaySong(22);
  edited.SetRingCounter(23);
  edited.SetAnsweringMachineOverrideDelay(24);
  edited.SetTLMFailureDelay(25);
  edited.SetDelayBeforeAlarmTransmission(26);
  edited.SetDelayBetweenLandlineDiallingAttempts(27);
  // Breaks the rising sequence because the panel limits this value to 1 or 2 when writing.
  edited.SetLowestRate(2);
  edited.SetAutoTestReport(28);
  // Of the date and time just the hour and the minute are stored, as plain numbers in bytes 7 and
  // 8 of group 4: 21 and 45.
  edited.SetTestReportTimeOfDay(platform::EncodeDateTime(2026, 12, 13, 21, 45));
  panel->SetWQ1550PanelTiming(&edited);
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 2, 10), (TDynArray{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 3, 2), (TDynArray{21, 22}));
  EXPECT_EQ(StoredGroup(*panel, 23, 1, 4, 9), (TDynArray{23, 24, 25, 26, 27, 2, 28, 21, 45}));

  TWQ1550PanelTiming read;
  // The date is not in the store and the fill keeps the one the object already has, so it must be
  // given beforehand for the two objects to compare equal.
  read.SetTestReportTimeOfDay(platform::EncodeDateTime(2026, 12, 13));
  panel->FillWQ1550PanelTiming(&read, TEEpromFileType::eeFile, false);
  EXPECT_FALSE(read.IsDifferent(&edited));
  EXPECT_FALSE(read.Changed());

  // An unmarked object writes nothing.
  auto other = CreatePanelObject<TWQ1550Panel>();
  edited.SetChanged(false);
  other->SetWQ1550PanelTiming(&edited);
  EXPECT_EQ(StoredGroup(*other, 23, 1, 2, 10), TDynArray(10, 0));
}

TEST(WQ1550Timing, LowestRateIsOneOrTwo) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  struct Case {
    uint8_t written, stored;
  };
  // Both ends of the limit: 0 is raised to 1 and 7 is lowered to 2, while 2 passes unchanged. The
  // panel's object and the stored byte must agree on the limited value.
  for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{7, 2}}) {
    panel->SetTimingLowestRate(c.written);
    EXPECT_EQ(panel->PanelTiming()->LowestRate(), c.stored) << int(c.written);
    EXPECT_EQ(StoredGroup(*panel, 23, 1, 4, 9)[5], c.stored) << int(c.written);
  }
  // Read as stored.
  TDynArray group(9, 0);
  // The limit belongs to writing. A 9 already in the store comes through the fill unaltered, so
  // code that uses the rate after a read cannot count on it being 1 or 2.
  group[5] = 9;
  panel->DSMan()->SetRecord(23, 1, 4, group, TDataType::dtFile);
  panel->FillWQ1550PanelTiming(panel->PanelTiming(), TEEpromFileType::eeFile, false);
  EXPECT_EQ(panel->PanelTiming()->LowestRate(), 9);
}

TEST(WQ1550Timing, TestReportTimeOfDay) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TWQ1550PanelTiming* own = panel->PanelTiming();
  // Seconds and milliseconds are not zero here, so the check can tell whether the fill keeps them
  // or clears them.
  own->SetTestReportTimeOfDay(platform::EncodeDateTime(2026, 12, 13, 10, 30, 20, 5));
  TDynArray group(9, 0);
  group[7] = 8;
  group[8] = 15;
  panel->DSMan()->SetRecord(23, 1, 4, group, TDataType::dtFile);
  // The stored hour and minute with the object's date, seconds and milliseconds.
  panel->FillWQ1550PanelTiming(own, TEEpromFileType::eeFile, false);
  EXPECT_EQ(platform::DecodeDateTime(own->TestReportTimeOfDay()),
            (platform::DateTimeParts{2026, 12, 13, 8, 15, 20, 5}));
  // Hour 25: the object's date at midnight.
  group[7] = 25;
  panel->DSMan()->SetRecord(23, 1, 4, group, TDataType::dtFile);
  panel->FillWQ1550PanelTiming(own, TEEpromFileType::eeFile, false);
  EXPECT_EQ(own->TestReportTimeOfDay(), platform::EncodeDateTime(2026, 12, 13));

  // A change of the seconds alone still writes hour and minute.
  own->SetTestReportTimeOfDay(platform::EncodeDateTime(2026, 12, 13, 10, 30, 0));
  panel->SetTimingTestReportTimeOfDay(platform::EncodeDateTime(2026, 12, 13, 10, 30, 15));
  const TDynArray stored = StoredGroup(*panel, 23, 1, 4, 9);
  EXPECT_EQ(stored[7], 10);
  EXPECT_EQ(stored[8], 30);
}

}  // namespace wq1550_options_test
}  // namespace panel
