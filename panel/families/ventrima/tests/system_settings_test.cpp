// The system options, installer, hidden sections, panel setting and timing, reporting accounts,
// central numbers and call directions of both classes against the golden system images of
// tests/data/build_ventrima_fixtures.py: a fill gives the expected values, and edited copies
// handed to the group writers give the edited image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "netmsg/persistent_stream.h"
#include "panel/families/ventrima/ola_hidden_sections.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "ventrima_test_support.h"

namespace panel::system_settings_test {

using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::MakeVU;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::TempFolder;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

// Times of day are fractions of a day, so 07:30 is 450 minutes out of 1440, or 0.3125, and a full
// day is 1.0.
constexpr double kHalfPastSeven = (7 * 60 + 30) / 1440.0;

// Overwrites the panel's file image in place, so it has to run before a fill reads that image. The
// size check comes first because memcpy would otherwise run past the end of one of the two
// buffers. The fatal assertion needs a function that returns void.
void LoadImage(THalvion_Panel& Panel, const TDynArray& Image) {
  TDSMemoryStream& file = Panel.EEpromManager()->EEpromFile();
  ASSERT_EQ(static_cast<size_t>(file.Size()), Image.size());
  std::memcpy(file.Memory(), Image.data(), Image.size());
}

// Gives the form in which a dial text comes back from a fill: blanks up to 32 characters, so "10"
// is followed by 30 of them. The text must not be longer than 32, because the subtraction is
// unsigned and would wrap to a huge count.
std::string Padded(const std::string& Text) { return Text + std::string(32 - Text.size(), ' '); }

// Takes the account number counted from 1, as the panel's users do, while the list counts from 0:
// account 4 is item 3. The reference leads into the list, so a set through it edits the setting
// that was passed in.
TCommReportingAccount& Account(TKRNCommunicationSetting& c, int n) { return *c.ReportingAccountList()->GetItem(n - 1); }
TCommPhoneNumber& Phone(TKRNCommunicationSetting& c, int n) { return *c.CommPhoneNumberList()->GetItem(n - 1); }

// A copy whose items carry no change mark, so that only the edits made on it count.
void ClearMarks(TKRNCommunicationSetting& c) {
  // The loop counts from 0 like the lists, and i + 1 turns that into the number the two accessors
  // expect.
  for (int i = 0; i < c.ReportingAccountList()->Count(); ++i) Account(c, i + 1).SetChanged(false);
  for (int i = 0; i < c.CommPhoneNumberList()->Count(); ++i) Phone(c, i + 1).SetChanged(false);
}

// Index of the first byte where two images differ, or -1.
long FirstDifference(const TDynArray& A, const TDynArray& B) {
  // A difference in length has its own result, so a comparison with -1 also fails when one image
  // is merely a shortened copy of the other.
  if (A.size() != B.size()) return -2;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return static_cast<long>(i);
  return -1;
}

// ---- VU -----------------------------------------------------------------------------------------

class VUSystem : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so edits made in one test never reach the next.
  // The image is loaded before the two fills, which take the panel's items from it; a fill run
  // earlier would show the bytes the panel started with.
  void SetUp() override {
    panel_ = MakeVU();
    ASSERT_TRUE(panel_);
    LoadImage(*panel_, ReadFixture("vu_system.bin"));
    panel_->FillFamilyGroups();
    panel_->FillSystemGroup();
  }
  TPanelPtr<TVentrimaPanel_VU> panel_;
};

// Pure reading test: nothing is written, and each expectation is a value that the fixture image
// holds for the VU layout.
TEST_F(VUSystem, AFillGivesTheExpectedOptionsSettingsAndNumbers) {
  TVentrimaPanel_VU& p = *panel_;
  TKRNSystemOptions& o = *p.SysOptions();
  EXPECT_TRUE(o.SystemOptions1()->PGM1AsWireSmokeInput());
  EXPECT_FALSE(o.SystemOptions1()->NoBellCutOff());
  EXPECT_TRUE(o.PartitionOptions1()->OptPart4());
  EXPECT_FALSE(o.PartitionOptions1()->OptPart5());
  EXPECT_TRUE(o.PartitionOptions2()->BellPart8());
  EXPECT_EQ(o.SystemOptions2()->UserCodeLength(), uclFlexible);
  // The panel also answers for the code length itself, and its answer has to agree with the option
  // just checked.
  EXPECT_EQ(p.UserCodeLength(), uclFlexible);
  EXPECT_TRUE(o.SystemOptions2()->ZoneDoublingATZ());
  EXPECT_EQ(o.SystemOptions3()->Wireless(), wDisarmedtroubleOnlyArmedFollowZoneAlarmType);
  EXPECT_EQ(o.SystemOptions3()->Recognition(), rDisarmedTroubleOnlyArmedTroubleOnly);
  EXPECT_TRUE(o.SystemOptions3()->Tamper());
  EXPECT_TRUE(o.RestrictOptions()->AccountFollows());
  EXPECT_EQ(o.DialerOptions1()->TLMOptions(), dArmedGenAudibleAlarm);
  EXPECT_TRUE(o.DialerOptions1()->DialingMethod());
  EXPECT_EQ(o.DialerOptions2()->HourlyTestTransmission(), hDisarmedOrArmedTransmitTestRepCodeEverytime);
  EXPECT_TRUE(o.DialerOptions2()->RepZoneRestore());
  EXPECT_TRUE(o.AccessOptions()->BurglarAlarmForcedDoor());
  EXPECT_FALSE(o.AccessOptions()->ClockLoss());

  EXPECT_EQ(p.PanelInstaller()->InstallerCode(), "123456");
  EXPECT_EQ(p.PanelInstaller()->InstallerLock(), 0x5A);

  // The VU panel is expected to hold this setting class. The pointer form of the cast gives null
  // for another class, so the dereference relies on the panel having made the right one.
  auto& s = *dynamic_cast<TKRNPanelSetting*>(p.GetPanelSetting());
  EXPECT_EQ(s.PCNumber(), Padded("555*8762#"));
  EXPECT_EQ(s.PanelID(), "12AB");
  // Leading zeros belong to the password, which is kept as text of four digits and not as the
  // number 7.
  EXPECT_EQ(s.PCPassword(), "0007");
  EXPECT_EQ(s.PanelPartition(), 3);
  EXPECT_EQ(s.TroubleShutdown(), 9);

  TKRNPanelTiming& t = *p.PanelTiming();
  // The timings checked here all have different values, so a reader that takes a neighbour's byte,
  // or swaps two fields, gives a visible mismatch.
  EXPECT_EQ(t.AccessCardCodeEntryToleranceWindow(), 11);
  EXPECT_EQ(t.AutoTestReport(), 12);
  EXPECT_DOUBLE_EQ(t.TestReportTimeOfDay(), 0.0);  // 25:10 is no time
  EXPECT_EQ(t.ArmedReportDelay(), 13);
  EXPECT_EQ(t.DisarmedReportDelay(), 14);
  EXPECT_EQ(t.ClockCompensation(), 15);
  EXPECT_EQ(t.RingCounter(), 16);
  EXPECT_EQ(t.TLMFailTimer(), 18);
  EXPECT_EQ(t.DelayBetweenDialingAttempts(), 19);
  EXPECT_EQ(t.PagerDelayBeforeDataTransmit(), 22);
  EXPECT_EQ(t.DelayPowerFailureReport(), 23);

  // Account follows: accounts 1 to 4, labelled with the format text.
  TKRNCommunicationSetting& c = *p.CommunicationSetting();
  EXPECT_EQ(Account(c, 1).Comm_ReportingAccountNum(), "ABCD");
  EXPECT_EQ(Account(c, 2).Comm_ReportingAccountNum(), "0000");
  EXPECT_EQ(Account(c, 3).Comm_ReportingAccountNum(), "0012");
  EXPECT_EQ(Account(c, 4).Comm_ReportingAccountNum(), "1234");
  EXPECT_EQ(Account(c, 4).Comm_ReportingAccountLabel(), u"Reporting Account Number CSTN Format 4");
  // Only the four accounts tied to the phone numbers get a label in this mode. An empty label on
  // account 5 shows that labelling stops there.
  EXPECT_TRUE(Account(c, 5).Comm_ReportingAccountLabel().empty());
  EXPECT_EQ(Phone(c, 1).Comm_PhoneNumber(), Padded("10"));
  EXPECT_EQ(Phone(c, 2).Comm_PhoneNumber(), Padded("TWP1"));
  // Blanks in front of the digit are part of the stored text and must survive the reading; padding
  // is added only at the end.
  EXPECT_EQ(Phone(c, 3).Comm_PhoneNumber(), Padded("  9"));
  // Blanks compare as the empty number the phone held.
  EXPECT_EQ(Phone(c, 4).Comm_PhoneNumber(), "");
  EXPECT_EQ(Phone(c, 1).Comm_ReportingFormat(), rfADEMCO_CONTACT_ID);
  EXPECT_EQ(Phone(c, 2).Comm_ReportingFormat(), rfFutureUse15);
  EXPECT_EQ(Phone(c, 3).Comm_ReportingFormat(), rfPAGER);
  EXPECT_EQ(Phone(c, 4).Comm_ReportingFormat(), rfADEMCO_SLOW);
  EXPECT_EQ(Phone(c, 1).Comm_PhoneType(), ptCSTN);
  // The phone label counts from 0, so phone 1 carries 0, whereas the account label above counts
  // from 1 and ends in 4 for account 4.
  EXPECT_EQ(Phone(c, 1).Comm_PhoneNumberLabel(), "CSTN Phone Number 0");
}

// Each group is copied, edited and handed back, and the panel's own items are never edited
// directly. The image can therefore change only through the group writers, and one comparison at
// the end covers all of them.
TEST_F(VUSystem, EditedCopiesThroughTheGroupWritersGiveTheEditedImage) {
  TVentrimaPanel_VU& p = *panel_;
  TKRNSystemOptions options;
  // The copy starts from the filled options, so whatever is not edited below goes back with the
  // value it already had and leaves its bits alone in the image.
  options.Assign(*p.SysOptions());
  // The Apply helpers set a group's flags from one raw byte, while the setters further down change
  // a single option and leave the others of its group as copied.
  ventrima::ApplySystemOptions1(*options.SystemOptions1(), 0x3C, false);
  ventrima::ApplyPartitionsEnabled(*options.PartitionOptions1(), 0x03);
  ventrima::ApplyPartitionBells(*options.PartitionOptions2(), 0x00);
  options.SystemOptions2()->SetZoneDoublingATZ(false);
  options.SystemOptions2()->SetUserCodeLength(ucl6Digits);
  options.SystemOptions2()->SetMultiple(true);
  options.SystemOptions3()->SetWireless(wDisarmedTroubleOnlyArmedTroubleOnly);
  options.SystemOptions3()->SetRecognition(rDisarmedtroubleOnlyArmedFollowZoneAlarmType);
  options.SystemOptions3()->SetTamper(false);
  options.SystemOptions3()->SetRestrictArming(true);
  options.RestrictOptions()->SetACFailure(true);
  ventrima::ApplyDialerOptions1(*options.DialerOptions1(), 0x83);
  ventrima::ApplyDialerOptions2(*options.DialerOptions2(), 0x01, true);
  // The VU panel has no bits for the every-minute test: it is written as both bits clear.
  options.DialerOptions2()->SetHourlyTestTransmission(hTransmitTestEveryMinWhenArmedOrDisarmed);
  ventrima::ApplyAccessOptions(*options.AccessOptions(), 0xAA);
  p.SetSystemOptionsGroup(&options);

  TPanelInstaller installer;
  installer.SetInstallerCode("9012");
  installer.SetInstallerLock(1);
  p.SetPanelInstaller(&installer);

  TKRNPanelSetting setting;
  setting.Assign(*p.GetPanelSetting());
  setting.SetPCNumber("18005551234");
  setting.SetPanelID("BEEF");
  // Shorter than the four digits a fill returns, so the writer has to bring it to the field's
  // width; the edited fixture fixes the result.
  setting.SetPCPassword("42");
  setting.SetPanelPartition(5);
  setting.SetTroubleShutdown(0);
  p.SetPanelSetting(&setting);

  TKRNPanelTiming timing;
  // Without this copy the timings not set below would be written with the defaults of a new object
  // and the image would differ in places nobody edited.
  timing.Assign(*p.PanelTiming());
  timing.SetAccessCardCodeEntryToleranceWindow(31);
  timing.SetTestReportTimeOfDay(kHalfPastSeven);
  timing.SetClockCompensation(99);
  timing.SetDelayBetweenDialingAttempts(200);
  // More than the VU keeps: 90 goes in and 60 is read back below, while the OLA test writes the
  // same 90 and keeps it.
  timing.SetPagerDelayBeforeDataTransmit(90);
  timing.SetDelayPowerFailureRestoreReport(77);
  p.SetPanelTiming(&timing);

  TKRNCommunicationSetting comm;
  comm.Assign(*p.CommunicationSetting());
  // Has to stand between the copy and the edits. Run after them it would also take away the marks
  // of the edited items, and the writer would pass these over.
  ClearMarks(comm);
  // Two digits for a field of four: the number is filled with zeros on the left and read back as
  // "0012" at the end of the test.
  Account(comm, 2).SetComm_ReportingAccountNum("12");
  Phone(comm, 1).SetComm_ReportingFormat(rfADEMCO_EXPRESS);
  Phone(comm, 4).SetComm_PhoneNumber("999");
  Phone(comm, 4).SetComm_ReportingFormat(rfSIA_FSK_Level2);
  p.SetCommunicationSetting(&comm);

  // Compares the whole image and not just the edited places, so a writer that touches a byte
  // outside its own field is caught as well.
  EXPECT_EQ(FirstDifference(FileImage(p), ReadFixture("vu_system_edited.bin")), -1);
  // The pager delay the timing keeps is the one written; the power failure restore delay has
  // no place in the VU image and stays in the timing.
  EXPECT_EQ(p.PanelTiming()->PagerDelayBeforeDataTransmit(), 60);
  EXPECT_EQ(p.PanelTiming()->DelayPowerFailureRestoreReport(), 77);
  // The four digits stay four on the VU, although the code length option was set to six digits
  // above. The OLA panel fills its code up instead, as its own test shows.
  EXPECT_EQ(p.PanelInstaller()->InstallerCode(), "9012");
  EXPECT_EQ(Account(*p.CommunicationSetting(), 2).Comm_ReportingAccountNum(), "0012");
}

// The communication writer goes by the change mark and not by comparing values. Phone 3 differs
// from the panel here, yet without its mark the image must keep the old number.
TEST_F(VUSystem, AnUnchangedCommunicationSettingWritesNothing) {
  TVentrimaPanel_VU& p = *panel_;
  TKRNCommunicationSetting comm;
  comm.Assign(*p.CommunicationSetting());
  ClearMarks(comm);
  Phone(comm, 3).SetComm_PhoneNumber("1");  // changed in the copy, but not marked
  // Comes after the edit because the setter marks the item as changed; in the other order the mark
  // would be back when the writer looks.
  Phone(comm, 3).SetChanged(false);
  p.SetCommunicationSetting(&comm);
  EXPECT_EQ(FirstDifference(FileImage(p), ReadFixture("vu_system.bin")), -1);
}

// Zone doubling is read as the flag only; the input list keeps the size its filler gives it.
TEST_F(VUSystem, RereadingZoneDoublingDoesNotGrowTheInputList) {
  TVentrimaPanel_VU& p = *panel_;
  const int before = p.GetHardwareInputList()->Count();
  // The image has zone doubling switched on, the case in which the list could grow. Reading twice
  // would also show a growth that adds up with each reading.
  p.FillSystemOptions2();
  p.FillSystemOptions2();
  EXPECT_EQ(p.GetHardwareInputList()->Count(), before);
  p.FillHardwareInputGroup();
  EXPECT_EQ(p.GetHardwareInputList()->Count(), 24);
}

TEST_F(VUSystem, LongDialTextsAreCutToTheField) {
  TVentrimaPanel_VU& p = *panel_;
  const TDynArray before = FileImage(p);
  std::string longer(36, '3');
  // Leaves 32 times '2' followed by four times '3'. The surplus has its own digit, so any part of
  // it that got through would be recognisable.
  longer.replace(0, 32, 32, '2');
  p.SetCentralPhoneNumber(3, longer);
  EXPECT_EQ(Phone(*p.CommunicationSetting(), 3).Comm_PhoneNumber(), std::string(32, '2'));
  const TDynArray after = FileImage(p);
  // Two digits share a byte, so the 32 digits fill 16 bytes, 15131 to 15146, each holding 2 in
  // both halves. A 33rd digit would land in byte 15147.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[15131 + i], 0x22) << i;
  EXPECT_EQ(after[15147], before[15147]);  // the next number's first byte
}

// ---- OLA ----------------------------------------------------------------------------------------

OLAPtr FilledOLA(const TempFolder& Folder, const char* Image) {
  OLAPtr panel = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x90));
  // A panel that could not be created is passed on as null, and the fixture's assertion then stops
  // the test before anything uses it.
  if (!panel) return nullptr;
  // The file must be attached before the panel is filled, since the fill reads its values from
  // there.
  ventrima_test_support::AttachDefaultFile(*panel, Folder, ReadFixture(Image));
  panel->FillThePanel();
  return panel;
}

// Same idea as the VU fixture, but the panel gets its image through a file in a temporary folder
// and is filled completely in one call.
class OLASystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    panel_ = FilledOLA(folder_, "ola_system.bin");
    ASSERT_TRUE(panel_);
    // The tests read and write the buzzer alarm options, so a panel that does not support them is
    // rejected here instead of failing later in a less obvious place.
    ASSERT_TRUE(panel_->SupportBuzzerAlarmOptions());
  }
  // Declared before the panel because members are destroyed in reverse order: the panel goes
  // first, while the folder with its file still exists.
  TempFolder folder_;
  OLAPtr panel_;
};

TEST_F(OLASystem, AFillGivesTheExpectedOptionsSettingsAndNumbers) {
  TVentrimaPanel_OLA& p = *panel_;
  TKRNSystemOptions& o = *p.SysOptions();
  const TKRNPanelExtraOptions& x = *o.PanelExtraOptions();
  EXPECT_TRUE(x.EnableIfUsingAnTQX4WithoutAnJ833());
  EXPECT_TRUE(x.BuzzerAlarmReportToCMS());
  EXPECT_TRUE(x.BuzzerAlarmReportToPersonal());
  EXPECT_EQ(x.AntiMaskSupervision(), 3);
  EXPECT_TRUE(x.RestrictArmingOnAntimaskTrouble());
  EXPECT_FALSE(x.PanelTamper());
  EXPECT_TRUE(x.EnabledModem1200bps());
  EXPECT_TRUE(x.AutoVerifiedFireZone());
  // The OLA reader sets every option from its bit.
  EXPECT_TRUE(o.SystemOptions1()->PGM1AsWireSmokeInput());
  EXPECT_FALSE(o.SystemOptions1()->NoBellCutOff());
  EXPECT_EQ(o.SystemOptions2()->UserCodeLength(), uclFlexible);
  EXPECT_EQ(o.SystemOptions3()->Wireless(), wDisarmedAudibleAlarmArmedFollowZoneAlarmType);
  EXPECT_EQ(o.SystemOptions3()->Recognition(), rDisarmedtroubleOnlyArmedFollowZoneAlarmType);
  EXPECT_TRUE(o.RestrictOptions()->AccountFollows());
  EXPECT_FALSE(o.RestrictOptions()->RestrictArmingOnFailToCommunicate());
  EXPECT_EQ(o.DialerOptions1()->TLMOptions(), dTLMsilentAlarmBecomesAudibleAlarm);
  // The OLA image has a place for the every-minute test, so the value is read from it. The VU
  // image has none and can only write it as both bits clear.
  EXPECT_EQ(o.DialerOptions2()->HourlyTestTransmission(), hTransmitTestEveryMinWhenArmedOrDisarmed);
  EXPECT_TRUE(o.AccessOptions()->ReportingofDoorControlCommandbyPC());
  EXPECT_FALSE(o.AccessOptions()->ReportingOfRequestToExit());
  EXPECT_TRUE(o.AccessOptions()->ReportingOfDoorForcedOpenAndRestore());

  EXPECT_EQ(p.PanelInstaller()->InstallerCode(), "102005");
  EXPECT_EQ(p.PanelInstaller()->InstallerLock(), 7);

  // The OLA panel holds its own setting class, and the cast gives access to fields such as the
  // daylight rules and the panic shutdown checked below.
  auto& s = *dynamic_cast<TOLAPanelSetting*>(p.GetPanelSetting());
  EXPECT_EQ(s.PCNumber(), Padded("10"));
  EXPECT_EQ(s.PanelID(), "0C01");
  EXPECT_EQ(s.PCPassword(), "1234");
  EXPECT_EQ(s.KvixTCP_IPPassword(), "AB12");
  EXPECT_EQ(s.PanelPartition(), 2);
  EXPECT_EQ(s.TroubleShutdown(), 4);
  EXPECT_EQ(s.DaylightSavingTimeScheduleSelect(), 6);
  EXPECT_EQ(s.DaylightSavingTimeScheduleData(), "12AB34CD56");
  EXPECT_EQ(s.PanicShutdown(), 1);
  EXPECT_EQ(s.TransformerSize(), 75);

  auto& t = *dynamic_cast<TOLAPanelTiming*>(p.PanelTiming());
  EXPECT_EQ(t.AccessCardCodeEntryToleranceWindow(), 41);
  // The last time that still counts: 24:00 gives a whole day, whereas 25:10 in the VU image is no
  // time and gives 0.0.
  EXPECT_DOUBLE_EQ(t.TestReportTimeOfDay(), 1.0);  // 24:00
  EXPECT_EQ(t.ClockCompensation(), 45);
  EXPECT_EQ(t.RingCounter(), 46);
  EXPECT_EQ(t.DelayBetweenDialingAttempts(), 49);
  EXPECT_EQ(t.PagerDelayBeforeDataTransmit(), 52);
  EXPECT_EQ(t.RepeatPagerReportCodeTransmission(), 54);
  EXPECT_EQ(t.DelayPowerFailureRestoreReport(), 55);

  // Every partition has its account (the OLA panels do not follow the phone numbers).
  TKRNCommunicationSetting& c = *p.CommunicationSetting();
  EXPECT_EQ(Account(c, 1).Comm_ReportingAccountNum(), "ABCD");
  EXPECT_EQ(Account(c, 8).Comm_ReportingAccountNum(), "0099");
  EXPECT_EQ(Account(c, 8).Comm_ReportingAccountLabel(), u"Reporting Account Number Area 8");
  EXPECT_EQ(Phone(c, 1).Comm_PhoneNumber(), Padded("555*8762#"));
  EXPECT_EQ(Phone(c, 2).Comm_PhoneNumber(), Padded("T1W2P3"));
  EXPECT_EQ(Phone(c, 2).Comm_ReportingFormat(), rfFutureUse15);
  EXPECT_EQ(Phone(c, 4).Comm_ReportingFormat(), rfPAGER);

  EXPECT_TRUE(p.OLA_TroubleRestoreCallDirection()->CallTelephoneNumber1());
  EXPECT_TRUE(p.OLA_TroubleRestoreCallDirection()->BackupOnTelephoneNumber4());
  EXPECT_FALSE(p.OLA_TroubleRestoreCallDirection()->CallTelephoneNumber2());
  EXPECT_TRUE(p.OLA_TroubleSpecialReportCodeCallDirection()->CallTelephoneNumber3());
  EXPECT_TRUE(p.OLA_TroubleSpecialReportCodeCallDirection()->BackupOnTelephoneNumber2());

  TOLAHiddenSectionList& h = *p.HiddenSections();
  // Fatal, because item 31 is fetched below and exists only in a list of the full length.
  ASSERT_EQ(h.Count(), 32);
  EXPECT_EQ(h.GetItem(0)->Section(), "[4060]");
  EXPECT_EQ(h.GetItem(0)->Value(), 1);
  EXPECT_EQ(h.GetItem(31)->Section(), "[4091]");
  // The expected value of item i is 7 * i + 1, reduced to a byte: 1 for item 0 and 218 for item
  // 31.
  EXPECT_EQ(h.GetItem(31)->Value(), (7 * 31 + 1) % 256);

  ASSERT_EQ(p.DaylightSavingTimeScheduleCount(), 19u);
  // The schedules are numbered from 0, so the last of the 19 has the ID 18, equal to its index.
  EXPECT_EQ(p.DaylightSavingTimeScheduleList()->GetItem(18)->ScheduleID(), 18u);
}

// Works like the VU test with the OLA maps, and also checks the second target of the writers: the
// record of the whole image, which is compared with the file image at the end.
TEST_F(OLASystem, EditedCopiesThroughTheGroupWritersGiveTheEditedImageAndRecord) {
  TVentrimaPanel_OLA& p = *panel_;
  TKRNSystemOptions options;
  options.Assign(*p.SysOptions());
  TKRNPanelExtraOptions& x = *options.PanelExtraOptions();
  ventrima::ApplyPanelExtraOptions(x, 0x03, true);
  x.SetPanelTamper(true);
  x.SetEnabledModem1200bps(false);
  x.SetFB35CompliantMode(true);
  x.SetAutoVerifiedFireZone(false);
  ventrima::ApplySystemOptions1(*options.SystemOptions1(), 0x3C, false);
  ventrima::ApplyPartitionsEnabled(*options.PartitionOptions1(), 0x03);
  ventrima::ApplyPartitionBells(*options.PartitionOptions2(), 0x00);
  ventrima::ApplySystemOptions2(*options.SystemOptions2(), 0x05);
  ventrima::ApplySystemOptions3(*options.SystemOptions3(), 0x92);
  ventrima::ApplyRestrictOptions(*options.RestrictOptions(), 0x01);
  options.RestrictOptions()->SetRestrictArmingOnFailToCommunicate(true);
  ventrima::ApplyDialerOptions1(*options.DialerOptions1(), 0x83);
  options.DialerOptions2()->SetHourlyTestTransmission(hTransmitTestEveryMinWhenArmedOrDisarmed);
  options.DialerOptions2()->SetCallBack(true);
  options.DialerOptions2()->SetRepZoneRestore(false);
  ventrima::ApplyAccessOptions(*options.AccessOptions(), 0xAA);
  ventrima::ApplyAccessReporting(*options.AccessOptions(), 0x15);
  p.SetSystemOptionsGroup(&options);

  TPanelInstaller installer;
  // A single digit, to show the filling of the installer code: it is read back as "000007".
  installer.SetInstallerCode("7");
  installer.SetInstallerLock(0);
  p.SetPanelInstaller(&installer);

  TOLAPanelSetting setting;
  setting.Assign(*p.GetPanelSetting());
  setting.SetPCNumber("18005551234");
  setting.SetPanelID("BEEF");
  setting.SetPCPassword("42");
  setting.SetPanelPartition(5);
  setting.SetTroubleShutdown(0);
  setting.SetDaylightSavingTimeScheduleSelect(9);
  // One digit for a field of ten, the opposite case to the test that cuts an overlong rule; the
  // edited fixture says how the rest is filled.
  setting.SetDaylightSavingTimeScheduleData("9");
  setting.SetPanicShutdown(0);
  setting.SetTransformerSize(40);
  p.SetPanelSetting(&setting);

  TOLAPanelTiming timing;
  timing.Assign(*p.PanelTiming());
  timing.SetAccessCardCodeEntryToleranceWindow(31);
  timing.SetTestReportTimeOfDay(kHalfPastSeven);
  timing.SetClockCompensation(99);
  timing.SetDelayBetweenDialingAttempts(200);
  timing.SetPagerDelayBeforeDataTransmit(90);
  timing.SetRepeatPagerReportCodeTransmission(3);
  timing.SetDelayPowerFailureRestoreReport(66);
  p.SetPanelTiming(&timing);

  TKRNCommunicationSetting comm;
  comm.Assign(*p.CommunicationSetting());
  ClearMarks(comm);
  Account(comm, 2).SetComm_ReportingAccountNum("12");
  Phone(comm, 1).SetComm_ReportingFormat(rfADEMCO_EXPRESS);
  Phone(comm, 4).SetComm_PhoneNumber("999");
  Phone(comm, 4).SetComm_ReportingFormat(rfSIA_FSK_Level2);
  p.SetCommunicationSetting(&comm);

  // Made new and not copied from the panel, unlike the groups above. The flags not set here are
  // written with their constructed values, not with those the fill had found.
  TOLA_TroubleRestoreCallDirection restore;
  restore.SetCallTelephoneNumber2(true);
  restore.SetBackupOnTelephoneNumber1(true);
  p.SetOLA_TroubleRestoreCallDirection(&restore);
  TOLA_TroubleSpecialReportCodeCallDirection special;
  // Handed over just as constructed, so this write replaces the filled call direction without any
  // flag being set.
  p.SetOLA_TroubleSpecialReportCodeCallDirection(&special);

  TOLAHiddenSectionList sections;
  // The copy also brings the list to the panel's own length, which the writer insists on: a list
  // of another length is not written at all.
  sections.CopyList(p.HiddenSections());
  // The last item is the edge of the range, stored at byte 15911 + 31 = 15942.
  sections.GetItem(31)->SetValue(0xEE);
  p.SetHiddenSectionList(&sections);

  const TDynArray image = FileImage(p);
  EXPECT_EQ(FirstDifference(image, ReadFixture("ola_system_edited.bin")), -1);
  // 200 was asked for and 127 is what the timing keeps, so the value is limited on its way in and
  // the kept one agrees with the image.
  EXPECT_EQ(p.PanelTiming()->DelayBetweenDialingAttempts(), 127);
  EXPECT_EQ(p.PanelTiming()->PagerDelayBeforeDataTransmit(), 90);
  EXPECT_EQ(p.PanelInstaller()->InstallerCode(), "000007");

  // Every write but the hidden sections reached the whole-image record.
  TDynArray record = FileRecord(p);
  // Must hold before the loop, which uses the same index in both arrays.
  ASSERT_EQ(record.size(), image.size());
  // Takes the 32 bytes of the hidden sections, 15911 to 15942, from the image into this local
  // copy. Their expected difference is removed that way, and any other one still shows in the next
  // comparison.
  for (size_t i = 15911; i < 15911 + 32; ++i) record[i] = image[i];
  EXPECT_EQ(FirstDifference(record, image), -1);
  // Reads the record afresh, because the local copy was patched just above. The new value of the
  // last section must be missing here, which proves that the hidden section writer leaves the
  // record alone.
  EXPECT_NE(FileRecord(p)[15911 + 31], 0xEE);
}

TEST_F(OLASystem, AHiddenSectionListOfAnotherLengthWritesNothing) {
  TVentrimaPanel_OLA& p = *panel_;
  TOLAHiddenSectionList shorter;
  // One item short of the 32 the panel has. The writer has to refuse the list as a whole and not
  // write the 31 items that would fit.
  shorter.CreateItems(&TOLAHiddenSection::StaticClassInfo(), 31);
  p.SetHiddenSectionList(&shorter);
  EXPECT_EQ(FirstDifference(FileImage(p), ReadFixture("ola_system.bin")), -1);
}

// The VU and the OLA readers of the setting and timing read the OLA maps on an OLA panel.
TEST_F(OLASystem, TheVUNamedReadersAndTheClockWriterUseTheOLAMaps) {
  TVentrimaPanel_OLA& p = *panel_;
  // These setters change only the objects in memory and not the image. With the fields emptied
  // first, the values expected after the two fills can come from nowhere but a new reading.
  p.PanelTiming()->SetClockCompensation(0);
  p.PanelTiming()->SetRingCounter(0);
  dynamic_cast<TOLAPanelSetting*>(p.GetPanelSetting())->SetKvixTCP_IPPassword({});
  p.FillPanelTiming();
  p.FillPanelSetting();
  EXPECT_EQ(p.PanelTiming()->ClockCompensation(), 45);
  EXPECT_EQ(p.PanelTiming()->RingCounter(), 46);
  EXPECT_EQ(dynamic_cast<TOLAPanelSetting*>(p.GetPanelSetting())->KvixTCP_IPPassword(), "AB12");

  const TDynArray before = FileImage(p);
  // Called on the panel and not on its timing, so this one does write: the byte must appear in the
  // file image and in the record.
  p.SetClockCompensation(0x77);
  const TDynArray after = FileImage(p);
  EXPECT_EQ(after[14823], 0x77);
  // The VU place of the clock compensation is partition 2's label on this image.
  EXPECT_EQ(after[15071], before[15071]);
  EXPECT_EQ(FileRecord(p)[14823], 0x77);
}

TEST_F(OLASystem, DaylightRulesAndDialTextsAreCutToTheirFields) {
  TVentrimaPanel_OLA& p = *panel_;
  const TDynArray before = FileImage(p);
  // Twelve digits for a field of ten, so the final "EF" has to be dropped, both in the setting and
  // in the image.
  p.SetDaylightSavingTimeScheduleData("12AB34CD56EF");
  // One digit more than the field holds, the smallest length at which cutting is needed.
  p.SetPCPhoneNumber(std::string(33, '5'));
  auto& s = *dynamic_cast<TOLAPanelSetting*>(p.GetPanelSetting());
  EXPECT_EQ(s.DaylightSavingTimeScheduleData(), "12AB34CD56");
  EXPECT_EQ(s.PCNumber(), std::string(32, '5'));
  const TDynArray after = FileImage(p);
  // Each digit of the rules has a byte to itself, unlike the dial texts. The tenth digit, '6', is
  // therefore the value 6 at 14791 + 9 = 14800, and byte 14801 already belongs to the next field.
  EXPECT_EQ(after[14791 + 9], 6);
  // What follows each field is untouched: the PC password after the ten digits' neighbour
  // field, the panel ID after the number.
  EXPECT_EQ(after[14801], before[14801]);
  EXPECT_EQ(after[14776], before[14776]);
  // The 32 digits are packed two to a byte and fill 14760 to 14775, each byte holding 5 in both
  // halves.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[14760 + i], 0x55) << i;
}

TEST_F(OLASystem, AnOutsideTimingIsFilledFromTheDeviceImage) {
  TVentrimaPanel_OLA& p = *panel_;
  // Only the device image is changed. The file image still says 46 and 45 for these two, so the
  // result tells which of the images a fill has read.
  p.EEpromManager()->EEpromDevice().Memory()[14824] = 77;   // rings
  p.EEpromManager()->EEpromDevice().Memory()[14823] = 78;   // clock compensation
  TKRNPanelTiming outside;
  // Fills an object that the panel does not own, choosing the image by the file type argument.
  p.FillPanelObject(&outside, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(outside.RingCounter(), 77);
  EXPECT_EQ(outside.ClockCompensation(), 78);
  // Not edited above, so the device image must have held the same contents as the fixture before
  // the two changes.
  EXPECT_EQ(outside.TLMFailTimer(), 48);
  // The same call with the OLA class also has to fill the pager repeat, so the object's own class
  // decides how much is read.
  TOLAPanelTiming outsideOLA;
  p.FillPanelObject(&outsideOLA, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(outsideOLA.RepeatPagerReportCodeTransmission(), 54);
  // The panel's own timing must keep the values of the file image: filling an outside object may
  // not change it.
  EXPECT_EQ(p.PanelTiming()->RingCounter(), 46);
  EXPECT_EQ(p.PanelTiming()->ClockCompensation(), 45);
}

}  // namespace panel::system_settings_test
