// The family base panel's settings: telephone reporting and its dialing-digit code, the
// panel identity and access codes, daylight saving, the option bytes and their support
// flags, report codes with the special sections, the round trip of the object writers
// into the stored record (against the golden image of tests/data/build_wqrt_fixtures.py)
// and fills of erased and empty images.
#include "wqrt_test_panel.h"

#include "foundation/errors.h"
#include "netmsg/persistent_stream.h"
#include "panel/options/system_options_containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wq_rt_settings_test {

// Cuts blanks at the end only, for user codes that may come back padded to a fixed width. The
// empty test comes before back(), which has no defined result on an empty string, so a text of
// blanks alone ends as "".
std::string Trimmed(std::string Text) {
  while (!Text.empty() && Text.back() == ' ') Text.pop_back();
  return Text;
}

// Covers both directions of the code: each character takes one nibble, high nibble first, and
// nibble 0 means that nothing is dialed there. The digit 0 therefore needs a nibble of its own,
// $A.
TEST(WQRTSettings, TelephoneTextsUseTheDialingDigitCode) {
  // Reading: blanks of the zero bytes cut, nibble 15 as "F".
  auto panel = PanelWithBytes({{2384, {0x12, 0x3A, 0xBC, 0xDE}}, {2400, {0x1F}}, {2576, {0x99, 0x90}}});
  // Traced by nibble: 1, 2, 3 stand for themselves, then $A is "0", $B "*", $C "#", $D "T" and $E
  // "P".
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_MonitoringStationTel1(), "1230*#TP");
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_MonitoringStationTel2(), "1F");
  EXPECT_EQ(panel->GetPanelSetting()->PCNumber(), "999");

  // Writing, and lower-case "t" and "p" read back upper case.
  panel->SetCentralStationPhone1("55P12");
  // The field holds 16 bytes, two characters in each. "55P12" gives nibbles 5 5, E 1 and 2 0, and
  // the rest of the field must be zero, so the whole field is compared and not just the first
  // three bytes.
  std::vector<uint8_t> expected(16, 0);
  expected[0] = 0x55;
  expected[1] = 0xE1;
  expected[2] = 0x20;
  EXPECT_EQ(Bytes(*panel, 2384, 16), expected);
  panel->SetPCPhoneNumber("tp1");
  EXPECT_EQ(Bytes(*panel, 2576, 2), (std::vector<uint8_t>{0xDE, 0x10}));
  // Reads the objects again from the image; the upper-case text checked next therefore comes from
  // the nibbles D, E and 1 and not from the text that was passed in.
  panel->FillThePanel();
  EXPECT_EQ(panel->GetPanelSetting()->PCNumber(), "TP1");

  // "F" has no code to write: the object takes the text, the image keeps its bytes.
  const TDynArray before = FileImage(*panel);
  // ADD_FAILURE records the failure without throwing, so a call that returns normally is reported
  // and the checks after the block still run.
  try {
    panel->SetCentralStationPhone1("1F");
    ADD_FAILURE() << "no exception";
  } catch (const foundation::Exception& e) {
    EXPECT_STREQ(e.what(), "ConvertSpecialphoneNumberKeyToByte");
  }
  // The two checks together fix the order inside the setter: the text is stored in the object
  // before the conversion throws, and the conversion throws before a byte is written. After such
  // an error, object and image disagree.
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_MonitoringStationTel1(), "1F");
  EXPECT_TRUE(FileImage(*panel) == before);
}

// In contrast to a character without a code, a text that is too long must be refused before the
// object takes it, so object and image both stay as they were.
TEST(WQRTSettings, ATelephoneTextLongerThanItsFieldChangesNothing) {
  struct Case {
    const char* field;
    // Counted in characters. At two characters a byte, 32 characters fill the 16 bytes of a
    // telephone field.
    size_t limit;
    std::function<void(TWQRTTestPanel&, const std::string&)> write;
    std::function<std::string(TWQRTTestPanel&)> read;
  };
  const std::vector<Case> cases = {
      {"Comm_MonitoringStationTel1", 32, [](TWQRTTestPanel& p, const std::string& t) { p.SetCentralStationPhone1(t); },
       [](TWQRTTestPanel& p) { return p.GetCommunicationSetting()->Comm_MonitoringStationTel1(); }},
      {"PCNumber", 32, [](TWQRTTestPanel& p, const std::string& t) { p.SetPCPhoneNumber(t); },
       [](TWQRTTestPanel& p) { return p.GetPanelSetting()->PCNumber(); }},
      {"FB35_DisableCallWaiting", 8, [](TWQRTTestPanel& p, const std::string& t) { p.SetCP01DisableCallWaiting(t); },
       [](TWQRTTestPanel& p) { return p.SysOptions()->FB35_DisableCallWaiting(); }},
  };
  for (const Case& c : cases) {
    auto panel = FilledPanel();
    const TDynArray before = FileImage(*panel);
    const std::string held = c.read(*panel);
    try {
      // One character over the limit, 33 or 9 of them. '1' has a valid code, so only the length
      // can cause the error.
      c.write(*panel, std::string(c.limit + 1, '1'));
      ADD_FAILURE() << c.field << ": no exception";
    } catch (const foundation::EConvertError& e) {
      // The message has to name the field, since the same error type serves all three setters.
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    EXPECT_EQ(c.read(*panel), held) << c.field;
    EXPECT_TRUE(FileImage(*panel) == before) << c.field;
    // The full length fits.
    c.write(*panel, std::string(c.limit, '1'));
    EXPECT_EQ(c.read(*panel), std::string(c.limit, '1')) << c.field;
  }
}

TEST(WQRTSettings, AccountsIdentityPortsAndCodesAsTheImageHoldsThem) {
  auto panel = FilledPanel();
  // Account numbers are plain hexadecimal text: A, B and C stay letters here, while in a telephone
  // field the same nibbles would read as "0", "*" and "#". The leading zero is kept.
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_Partition2AccountNum(), "0ABC");
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_ReportingFormat1(), fmADEMCO_CONTACT_ID);
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_ReportingFormat2(), fmSIA_FSK_Level2);
  EXPECT_EQ(panel->GetPanelSetting()->PanelID(), "12AB");
  EXPECT_EQ(panel->GetPanelSetting()->PCPassword(), "0005");
  EXPECT_EQ(panel->SysOptions()->FB35_DisableCallWaiting(), "*70");

  panel->SetPartition1AccountNumber("12");  // filled on the left
  EXPECT_EQ(Bytes(*panel, 2367, 2), (std::vector<uint8_t>{0x00, 0x12}));
  // Only the image gets the zeros on the left; the object keeps the text as it was passed, so "12"
  // and not "0012".
  EXPECT_EQ(panel->GetCommunicationSetting()->Comm_Partition1AccountNum(), "12");
  panel->SetIPReportingAccountNumber(1, "7");
  EXPECT_EQ(Bytes(*panel, 2544, 2), (std::vector<uint8_t>{0x00, 0x07}));
  panel->SetPanelID("5A");  // not filled
  EXPECT_EQ(Bytes(*panel, 2560, 2), (std::vector<uint8_t>{0x5A, 0x00}));
  // The characters are converted in pairs, and a single one left over goes into the low nibble:
  // "A1" gives $A1 and "F" gives $0F, not $F0.
  panel->SetPCPassword("A1F");
  EXPECT_EQ(Bytes(*panel, 2562, 2), (std::vector<uint8_t>{0xA1, 0x0F}));
  // Ports are stored high byte first: 8080 is $1F90, so $1F comes before $90.
  panel->SetIPReceiverPortWAN1(1, 8080);
  EXPECT_EQ(Bytes(*panel, 3488, 2), (std::vector<uint8_t>{0x1F, 0x90}));
  // Receivers count from 1. A number outside the range is ignored without an exception, and the
  // bytes of receiver 1 must still hold port 8080 after both calls.
  panel->SetIPReceiverPortWAN1(0, 80);  // no receiver 0
  panel->SetIPReceiverPortWAN1(3, 80);
  EXPECT_EQ(Bytes(*panel, 3488, 2), (std::vector<uint8_t>{0x1F, 0x90}));

  // A four-digit installer code with a 0: nibble 10, its first two digits repeated.
  panel->SetInstallerCode("1034");
  // Nibbles 1, A, 3, 4 and then 1, A again fill the three bytes. A reader that expects six digits
  // therefore finds "103410", one that expects four finds "1034".
  EXPECT_EQ(Bytes(*panel, 2978, 3), (std::vector<uint8_t>{0x1A, 0x34, 0x1A}));
  TPanelUser* installer = panel->GetUserList()->GetInstaller();
  installer->SetUserCodeLength(uclFlexible);
  panel->FillUserCodes();  // the fixture's code options: 4-digit codes
  EXPECT_EQ(Trimmed(installer->UserCode()), "1034");
  // Changes the option in the object only; the image keeps its bytes. FillUserCodes takes the
  // length from this object, so the same three bytes now give six digits.
  panel->SysOptions()->GeneralCodeOptions()->SetUserCodeLength(ucl6Digits);
  panel->FillUserCodes();
  EXPECT_EQ(installer->UserCode(), "103410");

  // A nibble of 12 reads as two digits.
  auto nibbles = PanelWithBytes({{2987 + 3 * 4, {0xC0, 0x00, 0x00}}});
  // Each code takes three bytes, and user 5 is the fifth record counted from 2987, hence 3 * 4.
  // The zero nibbles after $C add no digits.
  nibbles->User(5)->SetUserCodeLength(uclFlexible);
  nibbles->FillUserCodes();
  EXPECT_EQ(Trimmed(nibbles->User(5)->UserCode()), "12");
}

// The repeated part follows directly after the code, wherever that ends, and is at most two
// characters long. Short and empty codes must not read past the end of the text.
TEST(WQRTSettings, AnInstallerCodeShorterThanTwoCharactersRepeatsWhatItHas) {
  struct Case {
    const char* code;
    std::vector<uint8_t> bytes;
  };
  // "5" repeats its one character and gives 5 5; "12" gives 1 2 1 2 with the third byte zero; the
  // empty code has nothing to repeat and writes three zero bytes.
  const Case cases[] = {{"5", {0x55, 0x00, 0x00}}, {"", {0x00, 0x00, 0x00}}, {"12", {0x12, 0x12, 0x00}}};
  for (const Case& c : cases) {
    auto panel = FilledPanel();
    panel->SetInstallerCode(c.code);
    EXPECT_EQ(Bytes(*panel, 2978, 3), c.bytes) << c.code;
  }
}

// Values out of range are not refused but brought into range, and no exception is thrown. A minute
// that is too large also changes the hour, so the cases compare the neighbouring bytes as well.
TEST(WQRTSettings, DaylightWritersBoundTheirValues) {
  struct Case {
    std::function<void(TWQRTTestPanel&)> write;
    size_t address;
    std::vector<uint8_t> bytes;
  };
  // In the five bytes from 2346 the third is the week day, the fourth the hour and the fifth the
  // minute. Minute 75 becomes 0 and adds one hour, so it ends as 3:00 and not 3:15. Week day 9 is
  // cut to 7 and country 150 to 99.
  const std::vector<Case> cases = {
      // A start minute of 75 after hour 2: 3:00.
      {[](TWQRTTestPanel& p) { p.SetDaylightSavingStartMinute(75); }, 2346, {3, 10, 1, 3, 0}},
      {[](TWQRTTestPanel& p) { p.SetDaylightSavingStartWeekDay(9); }, 2346, {3, 10, 7, 2, 0}},
      {[](TWQRTTestPanel& p) { p.SetDaylightSavingCountry(150); }, 2277, {99}},
  };
  for (const Case& c : cases) {
    // Each case needs its own panel: the hour raised by the first case would otherwise show in the
    // bytes expected by the second.
    auto panel = FilledPanel();
    c.write(*panel);
    EXPECT_EQ(Bytes(*panel, c.address, c.bytes.size()), c.bytes);
  }
  auto panel = FilledPanel();
  panel->SetDaylightSavingStartMinute(75);
  // GetPanelSetting gives the base type, and the daylight fields are reached through the derived
  // one. The object must hold the bounded time too, or it would differ from the image until the
  // next fill.
  const auto* setting = dynamic_cast<TMGPanelSetting*>(panel->GetPanelSetting());
  EXPECT_EQ(setting->DayLightSavingStartHour(), 3);
  EXPECT_EQ(setting->DayLightSavingStartMinute(), 0);
}

TEST(WQRTSettings, OptionBytesFollowTheirBitLayouts) {
  auto panel = FilledPanel();
  // Zone options 1 $2C.
  const TMGGeneralZoneOptions1* zone = panel->SysOptions()->GeneralZoneOptions1();
  EXPECT_FALSE(zone->MG_ATZDoublingZone());
  EXPECT_FALSE(zone->MGATZWiringOptions());
  EXPECT_EQ(zone->MGTamperRecognition(), tDisarmedAudibleAlarmArmedFollowZoneAlarmType);
  EXPECT_FALSE(zone->MGGenerateTamperOnBypassedZone());
  EXPECT_EQ(zone->MGSupervisionOptions(), sDisarmedTroubleOnlyArmedFollowZoneAlarmType);
  EXPECT_FALSE(zone->MGGenerateSupervisionOnBypassedZone());
  EXPECT_EQ(panel->SysOptions()->GeneralCodeOptions()->UserCodeLength(), ucl4Digits);
  EXPECT_TRUE(panel->SysOptions()->DialerOptions()->DTMF());
  EXPECT_TRUE(panel->SysOptions()->EventCallDirection3()->CallVoiceOnPanelPowerTrouble());

  // A new object with one option set shows which bits that option owns. The byte is built from the
  // whole object and not merged into the old one, so nothing of $2C remains in $08.
  TMGGeneralZoneOptions1 tamper;
  tamper.SetMGTamperRecognition(tDisarmedTroubleOnlyArmedTroubleOnly);
  panel->SetGeneralZoneOptions1(&tamper);
  EXPECT_EQ(Bytes(*panel, 2201, 1)[0], 0x08);
  TMGGeneralZoneOptions1 supervision;
  supervision.SetMGSupervisionOptions(sDisarmedTroubleOnlyArmedTroubleOnly);
  panel->SetGeneralZoneOptions1(&supervision);
  // The $08 of the write before is gone, because this object does not carry the tamper choice.
  EXPECT_EQ(Bytes(*panel, 2201, 1)[0], 0x40);

  TMGDialerOptions dialer;
  dialer.SetMGTLMOptions(mgDisarmedTroubleOnlyArmedTroubleOnly);
  TMGDialerOptions unmarked;
  unmarked.SetDTMF(true);
  // SetDTMF marks the object as changed, so the mark is taken back by hand. SetDialerOptions skips
  // an unmarked object, and the byte stays $21; the marked one after it replaces the byte by $02.
  unmarked.SetChanged(false);
  panel->SetDialerOptions(&unmarked);
  EXPECT_EQ(Bytes(*panel, 2213, 1)[0], 0x21);
  panel->SetDialerOptions(&dialer);
  EXPECT_EQ(Bytes(*panel, 2213, 1)[0], 0x02);

  // uclFlexible is written as the 6-digit length.
  TMGGeneralCodeOptions codes;
  codes.SetUserCodeLength(uclFlexible);
  panel->SetGeneralCodeOptions(&codes);
  EXPECT_EQ(Bytes(*panel, 2197, 1)[0], 0x20);
}

// An option whose support flag is off is still accepted by the setter, but it lives in the object
// only and is lost at the next fill. The image bytes start with values other than zero, so a stray
// read or write would show.
TEST(WQRTSettings, WithoutTheirSupportFlagsTheGatedOptionsChangeOnlyTheObjects) {
  auto panel = PanelWithBytes({{2203, {0xC1}}, {2204, {0xC3}}, {2268, {7}}});
  ASSERT_FALSE(panel->SupportFB35());
  ASSERT_FALSE(panel->SupportEN50131());
  EXPECT_EQ(panel->PanelTiming()->AutoTroubleShutdownCounter(), 0);  // not read
  const TDynArray before = FileImage(*panel);
  TFB35_Options cp01;
  cp01.SetExitDelayRestart(true);
  panel->SetCP01Options(&cp01);
  panel->SetCP01DisableCallWaiting("*70");
  TEN50131Options en;
  en.SetTroubleLatch(true);
  panel->SetEN50131Options(&en);
  panel->SetAutoTroubleShutdownCounter(9);
  // Compares the full image after all four setters, so a byte written to a wrong address would be
  // found too.
  EXPECT_TRUE(FileImage(*panel) == before);
  EXPECT_TRUE(panel->SysOptions()->FB35_Options()->ExitDelayRestart());
  EXPECT_EQ(panel->SysOptions()->FB35_DisableCallWaiting(), "*70");
  EXPECT_TRUE(panel->SysOptions()->EN50131Options()->TroubleLatch());
  EXPECT_EQ(panel->PanelTiming()->AutoTroubleShutdownCounter(), 9);

  // With EN 50131: bits 0-5 set or cleared, bits 6-7 kept; the counter read and written.
  panel->SetSupportEN50131(true);
  // Setting the flag reads nothing by itself; this fill does. It replaces the 9 held by the object
  // with the 7 of the image, which also shows that the earlier 9 was never written.
  panel->FillPanelTiming();
  EXPECT_EQ(panel->PanelTiming()->AutoTroubleShutdownCounter(), 7);
  TEN50131Options latch;
  latch.SetTroubleLatch(true);
  panel->SetEN50131Options(&latch);
  // $C3 is 1100 0011. Bits 0 and 1 are cleared because the new object does not set them, bit 2 is
  // set for the trouble latch, and the upper two bits stay: 1100 0100 is $C4.
  EXPECT_EQ(Bytes(*panel, 2204, 1)[0], 0xC4);
  panel->SetAutoTroubleShutdownCounter(9);
  EXPECT_EQ(Bytes(*panel, 2268, 1)[0], 9);
}

TEST(WQRTSettings, ReportCodesAndTheirSpecialSections) {
  auto panel = FilledPanel();
  // GetItem counts from 0 while the setters count zones and places from 1: item 2 here and zone 3
  // in SetZoneTamperReportCode are the same record.
  EXPECT_EQ(panel->GetZoneReportCodeslist()->GetItem(2)->TamperReportCode(), 0x44);
  EXPECT_EQ(panel->GetSpecialSystemReportCodeslist()->GetItem(0)->ReportCode(), 0x61);
  EXPECT_EQ(panel->GetSpecialSystemReportCodeslist()->GetItem(1)->ReportCode(), 0x62);  // "878": record 6
  TSpecialReportCodesList* comm = panel->GetCommunicationReportCodeslist();
  // Stops the test when the list is shorter, since item 8 is used from here on.
  ASSERT_EQ(comm->Count(), 9);
  EXPECT_EQ(comm->GetItem(8)->ReportCode(), 0x77);  // "884" in place 9: record 1 of the Ex field

  panel->SetZoneTamperReportCode(3, "5");
  // A single digit is the low nibble: "5" gives $05, not $50.
  EXPECT_EQ(Bytes(*panel, 2634, 1)[0], 0x05);
  panel->SetCommunicationReportCode(9, "3A");
  EXPECT_EQ(Bytes(*panel, 2380, 1)[0], 0x3A);
  EXPECT_EQ(comm->GetItem(8)->ReportCode(), 0x3A);

  // "884" in place 3 would lie before its field: reads 0, writes nothing.
  TSpecialReportCodesMap rows;
  // For "884" the record number is the place less 8: place 9 gives record 1, as checked above, and
  // place 3 would give -5. The two rows before it only push it to the third place.
  for (const char* section : {"880", "881", "884"}) {
    TSpecialReportCodeRec rec;
    rec.SpecialReportCodeType = 17;
    rec.SectionNo = section;
    rows.push_back(rec);
  }
  comm->Clear();
  // The lambda holds rows by reference and returns a reference, so rows must outlive each call of
  // the list to MapSource. The return type is spelled out because a lambda would otherwise return
  // a copy.
  comm->MapSource = [&rows](TSpecialReportCodesMapKind) -> const TSpecialReportCodesMap& { return rows; };
  comm->FillCommunicationReportCodeslist();
  // Puts in a value other than 0, so that the 0 expected after the fill has to come from the fill.
  comm->GetItem(2)->SetReportCode(0x99);
  auto image = FileImage(*panel);
  // Fills the bytes around record 1 at 2380 with $EE. A read that ran backwards out of the field
  // would then bring $EE and not a 0 that looks right.
  for (size_t a = 2370; a < 2390; ++a) image[a] = 0xEE;
  panel->EEpromManager()->EEpromFile().SetBytes(image);
  panel->FillSpecialReportCodes();
  EXPECT_EQ(comm->GetItem(2)->ReportCode(), 0);
  // The object holds $42 and the call asks for $55; the two checks after it show that neither the
  // image nor the object takes the value.
  comm->GetItem(2)->SetReportCode(0x42);
  panel->SetCommunicationReportCode(3, "55");
  EXPECT_TRUE(FileImage(*panel) == image);
  EXPECT_EQ(comm->GetItem(2)->ReportCode(), 0x42);
}

// Each part follows the same path: copy the panel's object, change a few fields, hand the copy
// back. The writer then updates image, own object and stored record, and the outcome of all of
// them is compared at once with the golden image.
TEST(WQRTSettings, TheObjectWritersReachTheStoredRecord) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };

  TMGCommunicationSetting comm;
  comm.Assign(*panel->GetCommunicationSetting());
  comm.SetComm_Partition1AccountNum("12");
  comm.SetComm_ReportingFormat2(fmSILENT_KNIGHT_FAST);
  comm.SetComm_MonitoringStationTel2("55P12");
  panel->SetCommunicationSetting(&comm);

  TMGPanelSetting setting;
  setting.Assign(*panel->GetPanelSetting());
  setting.SetPanelID("5A");
  setting.SetDayLightSavingStartMinute(75);
  setting.SetDayLightSavingStopWeekDay(9);
  setting.SetDayLightSavingCountry(150);
  panel->SetPanelSetting(&setting);

  TPanelInstaller installer;
  installer.SetInstallerCode("1034");
  installer.SetInstallerLock(2);
  panel->SetInstaller(&installer);

  TMGSystemOptions options;
  options.Assign(*panel->SysOptions());
  // Copying may leave marks on the option groups. With them cleared, only the groups changed below
  // are marked, and the check of Changed shows that a mark on a group reaches the object that
  // holds it.
  ClearMarks(options);
  options.GeneralZoneOptions1()->SetMGTamperRecognition(tDisarmedTroubleOnlyArmedTroubleOnly);
  options.DialerOptions()->SetMGTLMOptions(mgDisarmedTroubleOnlyArmedTroubleOnly);
  options.DialerOptions()->SetDTMF(false);
  options.FB35_Options()->SetExitDelayRestart(true);
  options.EN50131Options()->SetTroubleLatch(true);  // not supported: object only
  ASSERT_TRUE(options.Changed());
  panel->SetSystemOptionsGroup(&options);

  TMGPanelTiming timing;
  timing.Assign(*panel->PanelTiming());
  timing.SetEntryDelay1(45);
  // The time is a fraction of a day: 6:30 is 23400 of 86400 seconds, about 0.2708.
  timing.SetTestReportTimeOfDay((6 * 3600.0 + 30 * 60.0) / 86400.0);
  timing.SetAutoTroubleShutdownCounter(9);  // not supported: object only
  panel->SetPanelTiming(&timing);

  TUserlist users;
  users.CopyList(panel->GetUserList());
  // Leaves user 4 as the only one marked, so the golden image also shows that the writer does not
  // disturb the others.
  users.ResetChanged();
  users.GetItem(4)->SetUserCodeLength(uclFlexible);
  users.GetItem(4)->SetUserCode("102030");
  panel->SetUserList(&users);

  TZoneReportCodeslist zoneCodes;
  zoneCodes.CopyList(panel->GetZoneReportCodeslist());
  zoneCodes.GetItem(2)->SetTamperReportCode(0x45);
  panel->SetZoneReportCodeslist(&zoneCodes);
  TUserReportCodeslist userCodes;
  userCodes.CopyList(panel->GetUserReportCodeslist());
  userCodes.GetItem(1)->SetArmingReportCode(0x52);
  userCodes.SetChanged(true);
  panel->SetUserReportCodeslist(&userCodes);
  TWQSpecialReportCodesList system;
  system.CopyList(panel->GetSpecialSystemReportCodeslist());
  system.GetItem(1)->SetReportCode(0x63);
  panel->SetSpecialSystemReportCodeslist(&system);
  TWQSpecialReportCodesList communication;
  communication.CopyList(panel->GetCommunicationReportCodeslist());
  communication.GetItem(8)->SetReportCode(0x78);
  panel->UpdateSpecialReportingCodeList(&communication);

  const TDynArray golden = ReadDataFile("wqrt_after_settings.bin");
  ASSERT_EQ(golden.size(), static_cast<size_t>(kWQRTImageSize));
  const TDynArray stored = StoredRecord(*panel);
  ASSERT_EQ(stored.size(), golden.size());
  // Compares byte by byte to print the first address that differs; a comparison of the whole
  // arrays would not point to it.
  for (size_t a = 0; a < golden.size(); ++a) ASSERT_EQ(stored[a], golden[a]) << a;
  // Ten writers were called, and each must report at least once. The bound is open above because a
  // writer may report more than once.
  EXPECT_GE(updates, 10);
  EXPECT_TRUE(panel->SysOptions()->EN50131Options()->TroubleLatch());
  EXPECT_EQ(panel->PanelTiming()->AutoTroubleShutdownCounter(), 9);
  EXPECT_FALSE(panel->GetUserList()->Changed());
}

// SetPanelID alone leaves the stored record behind the image. Handing over a setting without a
// change mark must copy none of its fields, so "0001" is not taken, yet it still stores the
// pending image, exactly once.
TEST(WQRTSettings, AnUnchangedPanelSettingStillStoresTheRecord) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  panel->SetPanelID("77");  // the image only
  ASSERT_FALSE(StoredRecord(*panel) == FileImage(*panel));
  TMGPanelSetting unchanged;
  unchanged.SetPanelID("0001");
  unchanged.SetChanged(false);
  panel->SetPanelSetting(&unchanged);
  EXPECT_EQ(panel->GetPanelSetting()->PanelID(), "77");
  EXPECT_TRUE(StoredRecord(*panel) == FileImage(*panel));
  EXPECT_EQ(updates, 1);
}

// The status is written to the file image and the device image alike and does not mark the
// receiver, so it will not count as an edit to be written later. Receiver 2 is item 1 of the list.
TEST(WQRTSettings, ARegistrationStatusGoesIntoBothImages) {
  auto panel = FilledPanel();
  panel->SetIPReceiver_RegistrationStatus(2, 5);
  // at() throws on a record that is too short, so an empty record fails the test instead of being
  // read past its end.
  EXPECT_EQ(StoredRecord(*panel, TDataType::dtFile).at(2566), 5);
  EXPECT_EQ(StoredRecord(*panel, TDataType::dtDevice).at(2566), 5);
  EXPECT_EQ(panel->EEpromManager()->EEpromDevice().Bytes().at(2566), 5);
  EXPECT_FALSE(panel->GetIPReceiverList()->GetItem(1)->Changed());
}

TEST(WQRTSettings, AnIPPasswordOfMoreThan32HexDigitsChangesNothing) {
  auto panel = FilledPanel();
  panel->SetIPReceiverPassword(1, "1234");
  EXPECT_EQ(Bytes(*panel, 4240, 3), (std::vector<uint8_t>{0x12, 0x34, 0x00}));
  const TDynArray before = FileImage(*panel);
  // 33 digits, one more than the 16 bytes can hold.
  const std::string secret = std::string(32, 'A') + "9";
  try {
    panel->SetIPReceiverPassword(1, secret);
    ADD_FAILURE() << "no exception";
  } catch (const foundation::EConvertError& e) {
    // The message must not carry the password, since error texts can end up in logs or on screen.
    EXPECT_EQ(std::string(e.what()).find("AAAA"), std::string::npos);
  }
  EXPECT_TRUE(FileImage(*panel) == before);
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(0)->Password(), "1234");
  panel->SetIPReceiverPassword(1, std::string(32, 'F'));
  EXPECT_EQ(Bytes(*panel, 4240, 16), std::vector<uint8_t>(16, 0xFF));
}

TEST(WQRTSettings, UsersReadTheirLabelsAndCodeOptions) {
  // A label takes 16 characters, filled with blanks, and the label of user n starts at 816 + 16 *
  // n.
  TDynArray label(16, ' ');
  const std::string text = "Alice";
  std::copy(text.begin(), text.end(), label.begin());
  auto panel = PanelWithBytes({{816 + 16 * 5, std::vector<uint8_t>(label.begin(), label.end())},
                               {3176, {0x80}},
                               {3177, {0x82}},
                               {3177 + 4, {0x15}}});
  EXPECT_EQ(netmsg::WideToUtf8(panel->User(5)->UserLabel()), "Alice");
  EXPECT_EQ(netmsg::WideToUtf8(panel->GetUserList()->GetItem(0)->UserLabel()), "System Master");
  EXPECT_EQ(netmsg::WideToUtf8(panel->GetUserList()->GetInstaller()->UserLabel()), "Installer");
  const auto* master = dynamic_cast<TWQSystemMaster*>(panel->GetUserList()->GetItem(0));
  // The byte at 3176 has only its top bit set, yet both partitions are accessible: for the system
  // master the access does not depend on the stored bits, while duress does.
  EXPECT_TRUE(master->WQCodeOptions().Partition1Access());
  EXPECT_TRUE(master->WQCodeOptions().Partition2Access());
  EXPECT_TRUE(master->WQCodeOptions().Duress());
  // The area 1 master reads record 1 and keeps area 1 only.
  const TWQCodeOptions& area1 = panel->User(1)->WQCodeOptions();
  EXPECT_TRUE(area1.Partition1Access());
  EXPECT_FALSE(area1.Partition2Access());
  EXPECT_TRUE(area1.Duress());
  // The option byte of user n lies at 3176 + n, so user 5 reads 3181. $15 has three bits set, and
  // three of the options checked here are true.
  const TWQCodeOptions& user5 = panel->User(5)->WQCodeOptions();
  EXPECT_TRUE(user5.Partition1Access());
  EXPECT_FALSE(user5.Partition2Access());
  EXPECT_TRUE(user5.BypassProgramming());
  EXPECT_TRUE(user5.ForceArming());
  // Filling from the image goes through the same objects as an edit but must leave no change mark,
  // or the next write would take all users as edited.
  EXPECT_FALSE(panel->GetUserList()->Changed());
}

TEST(WQRTSettings, IPReportingOptionsAndReceivers) {
  struct Case {
    TIPLineMonitoringOptions monitoring;
    TUseLandlineDialerReporting landline;
    TEnableIPReporting enabled;
    uint8_t byte;
  };
  const Case cases[] = {
      {loWhenDisarmTroubleOnlyWhenArmAudibleAlarm, lrAsbackupToIPReporting, erDisabled, 0x20},
      {loWhenDisarmTroubleOnlyWhenArmTroubleOnly, lrInAdditionToIPReporting, erDisabled, 0x50},
      {loSilentAlarmBecomesAudibleAlarm, lrAsbackupToIPReporting, erEnabled, 0xB0},
  };
  for (const Case& c : cases) {
    // Starts from $0F to show that the low four bits are not kept: they are zero in all three
    // expected bytes.
    auto panel = PanelWithBytes({{2219, {0x0F}}});
    TPanel_IPReportingOptions options;
    options.SetIPLineMonitoringOptions(c.monitoring);
    options.SetUseLandlineDialerReporting(c.landline);
    options.SetEnableIPReporting(c.enabled);
    options.SetChanged(true);
    panel->SetIPReportOptions(&options);
    EXPECT_EQ(Bytes(*panel, 2219, 1)[0], c.byte);
  }

  auto panel = FilledPanel();
  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->GetIPReceiverList());
  // Only the second receiver is marked by the setters below, and SetIPReceiverList writes marked
  // receivers only.
  receivers.ResetChanged();
  TPanel_IPReceiver* second = receivers.GetItem(1);
  second->SetWan1(1, 192);
  second->SetWan1(4, 7);
  second->SetIPPortWan2(3061);
  second->SetProfile(3);
  panel->SetIPReceiverList(&receivers);
  // Four bytes for each receiver, one for each part of the address; parts 2 and 3 were not set and
  // stay 0. The port 3061 is $0BF5, again high byte first.
  EXPECT_EQ(Bytes(*panel, 3504 + 4, 4), (std::vector<uint8_t>{192, 0, 0, 7}));
  EXPECT_EQ(Bytes(*panel, 3494 + 2, 2), (std::vector<uint8_t>{0x0B, 0xF5}));
  EXPECT_EQ(Bytes(*panel, 2356 + 1, 1)[0], 3);
  EXPECT_EQ(Bytes(*panel, 3504, 4), (std::vector<uint8_t>{0, 0, 0, 0}));  // receiver 1 not marked
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(1)->GetWan1(1), 192);
  EXPECT_TRUE(StoredRecord(*panel) == FileImage(*panel));
}

TEST(WQRTSettings, ErasedAndEmptyImagesFill) {
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
    auto panel = CreatePanelObject<TWQRTTestPanel>();
    // The image and the loaded flag are set before the fill, which reads them. All bytes $FF or
    // all $00 are extreme values for each field, and none of them may end in an exception.
    panel->EEpromManager()->EEpromFile().SetBytes(TDynArray(kWQRTImageSize, fill));
    panel->SetDefaultLoaded(true);
    EXPECT_NO_THROW(panel->FillThePanel()) << int(fill);
  }
  // Six-digit codes on an erased image: nibbles 15 give twelve digits, cut to six.
  auto erased = PanelWithBytes({{2197, {0xFE}}}, 0xFF);
  // The codes below depend on this length, so the test stops if $FE does not give six digits.
  ASSERT_EQ(erased->SysOptions()->GeneralCodeOptions()->UserCodeLength(), ucl6Digits);
  // Three bytes hold six nibbles of 15, each read as the two digits "15". The cut to six digits
  // keeps the first three nibbles.
  EXPECT_EQ(erased->User(5)->UserCode(), "151515");
  EXPECT_EQ(erased->GetUserList()->GetInstaller()->UserCode(), "151515");
}

}  // namespace wq_rt_settings_test
}  // namespace panel::wqrt_testing
