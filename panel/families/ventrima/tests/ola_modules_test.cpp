// The voice-dialer, GSM and IP-reporting programming of an OLA panel against the golden system
// image of tests/data/build_ventrima_fixtures.py: the modules of the panel's module list are
// filled from their blocks, and edited modules, receivers, accounts and options written back
// give the edited image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/keypad_charsets.h"

#include "panel/items/panel_module.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/reporting_objects.h"
#include "ventrima_test_support.h"

namespace panel::ola_modules_test {

using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::TempFolder;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

// Texts such as names and telephone numbers come back filled with spaces to 32 characters, so
// "#0*" is expected with 29 spaces after it. Text must not be longer than 32: the subtraction is
// unsigned and would wrap to a huge count.
std::string Padded(const std::string& Text) { return Text + std::string(32 - Text.size(), ' '); }

// Returns the offset of the first unequal byte, -1 for equal arrays and -2 when the sizes differ,
// so a failed comparison with -1 reports where the images part.
long FirstDifference(const TDynArray& A, const TDynArray& B) {
  if (A.size() != B.size()) return -2;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return static_cast<long>(i);
  return -1;
}

// Gives each test a panel filled from the golden image, with a GSM module and a voice dialer added
// and filled. The panel takes over both modules; gsm_ and dialer_ are plain pointers to them and
// must not be used after panel_ is gone.
class OLACommModules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    panel_ = ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x90));
    ASSERT_TRUE(panel_);
    // The image has to be attached before FillThePanel and both FillPanelModule calls, since those
    // read from it.
    ventrima_test_support::AttachDefaultFile(*panel_, folder_, ReadFixture("ola_system.bin"));
    panel_->FillThePanel();
    auto gsm = CreatePanelModule<TGSM_903_OLA>();
    auto dialer = CreatePanelModule<TBDMQ4>();
    // The addresses are taken before the moves below, which leave the local pointers empty.
    gsm_ = gsm.get();
    dialer_ = dialer.get();
    panel_->AddModule(std::move(gsm));
    panel_->AddModule(std::move(dialer));
    panel_->FillPanelModule(gsm_);
    panel_->FillPanelModule(dialer_);
  }
  // Numbers and destinations count from 1 in the tests, as in the panel's own numbering, while the
  // lists count from 0.
  TVD_TelephoneNumber& Number(int n) { return *dialer_->PhoneNumberList().GetItem(n - 1); }
  TSMSProgrammingItem& Destination(int n) { return *gsm_->SMSProgrammingList().GetItem(n - 1); }

  // Members are destroyed in reverse order, so the panel is gone before the folder that holds its
  // file.
  TempFolder folder_;
  OLAPtr panel_;
  TGSM_903_OLA* gsm_ = nullptr;
  TBDMQ4* dialer_ = nullptr;
};

TEST_F(OLACommModules, TheModulesAndIPReportingAreFilledFromTheirBlocks) {
  TBDMQ4& d = *dialer_;
  EXPECT_TRUE(d.GetFeaturePGM(0));
  EXPECT_FALSE(d.GetFeaturePGM(1));
  EXPECT_TRUE(d.GetFeaturePGM(7));
  EXPECT_EQ(d.Message_Delay(), 7);
  EXPECT_EQ(d.Message_Repeat(), 3);
  EXPECT_TRUE(d.ArmDisarm());
  EXPECT_TRUE(d.VoiceReporting());
  EXPECT_FALSE(d.ReportACBatteryTrouble());
  EXPECT_TRUE(d.InhibitDisarmingOnVoiceModule());
  EXPECT_EQ(Number(1).PhoneNumber(), Padded("5551234"));
  EXPECT_EQ(Number(8).PhoneNumber(), Padded("#0*"));
  EXPECT_EQ(Number(1).NbrPartitions, panel_->PartitionCount());
  // A partition's byte has one bit per telephone number, number n at bit n - 1. Numbers 1 and 8
  // therefore check both end bits of the byte for partition 1.
  EXPECT_TRUE(Number(1).GetPartitions_Enabled(1));
  EXPECT_TRUE(Number(8).GetPartitions_Enabled(1));
  EXPECT_TRUE(Number(3).GetPartitions_Enabled(2));
  EXPECT_FALSE(Number(3).GetPartitions_Enabled(1));
  EXPECT_TRUE(Number(1).GetPartitions_Enabled(8));

  TGSM_903_OLA& g = *gsm_;
  // Option byte 0x31: the primary line on GSM, monitoring a silent alarm.
  EXPECT_EQ(g.PhoneLineOption_Primary(), TGSM_PhoneLineOptions::po_GSM);
  EXPECT_EQ(g.PhoneLineOption_Backup(), TGSM_PhoneLineOptions::po_Landline);
  EXPECT_EQ(g.MonitoringFailure(), TGSM_FailureOptions_OLA::mfe_SilentAlarm);
  EXPECT_FALSE(g.GSMModuleTamper());
  EXPECT_EQ(g.FailTimer(), 5);
  EXPECT_EQ(g.Language(), 2);
  EXPECT_EQ(g.SiteName(), Padded("MAIN SITE"));
  EXPECT_EQ(g.AccessPointName(), Padded("internet.apn"));
  EXPECT_EQ(g.UserName(), Padded("gprsuser"));
  EXPECT_EQ(g.Password(), Padded("gprs-secret"));
  EXPECT_EQ(g.IPPort(), 10500u);
  // The IP passwords end at their first zero byte.
  EXPECT_EQ(g.IPInstallerPassword(), "inst1");
  EXPECT_EQ(g.IPEndUserPassword(), "user22");
  EXPECT_EQ(Destination(1).PhoneNumber(), Padded("5145551234"));
  EXPECT_TRUE(Destination(1).Alarms());
  EXPECT_FALSE(Destination(1).ArmDisarm());
  EXPECT_TRUE(Destination(1).Troubles());
  EXPECT_FALSE(Destination(1).TroublesRestore());
  EXPECT_TRUE(Destination(1).GetPartitions_Enabled(2));
  EXPECT_FALSE(Destination(1).GetPartitions_Enabled(3));
  EXPECT_TRUE(Destination(16).GetPartitions_Enabled(8));

  TVentrimaPanel_OLA& p = *panel_;
  const TPanel_IPReportingOptions& o = *p.OLA_IPReportingOptions();
  EXPECT_EQ(o.IPLineMonitoringOptions(), loWhenDisarmTroubleOnlyWhenArmTroubleOnly);
  EXPECT_EQ(o.UseLandlineDialerReporting(), lrInAdditionToIPReporting);
  EXPECT_EQ(o.EnableIPReporting(), erEnabled);
  TCommReportingAccountList& accounts = *p.OLA_IPreportingAccountList();
  EXPECT_EQ(accounts.GetItem(0)->Comm_ReportingAccountNum(), "1234");
  EXPECT_EQ(accounts.GetItem(1)->Comm_ReportingAccountNum(), "0007");
  EXPECT_EQ(accounts.GetItem(1)->Comm_ReportingAccountLabel(), u"IP Reporting Account Number Area 2");
  TPanel_IPReceiver& r1 = *p.OLA_IPReceiverList()->GetItem(0);
  // Addresses are given as text with three digits per octet, while GetWan1 gives the octet as a
  // number, counted from 1: "010" is 10.
  EXPECT_EQ(r1.IPAddressWan1(), "192.168.001.010");
  EXPECT_EQ(r1.GetWan1(4), 10);
  EXPECT_EQ(r1.IPPortWan1(), 10001u);
  EXPECT_EQ(r1.IPAddressWan2(), "010.000.000.001");
  EXPECT_EQ(r1.IPPortWan2(), 80u);
  EXPECT_EQ(r1.Password(), "ABC");
  EXPECT_EQ(r1.Profile(), 3u);
  EXPECT_EQ(r1.RegistrationStatus(), 64);
  EXPECT_EQ(p.OLA_IPReceiverList()->GetItem(3)->IPAddressWan1(), "001.002.003.004");
}

TEST_F(OLACommModules, EditedModulesReceiversAccountsAndOptionsGiveTheEditedImage) {
  TVentrimaPanel_OLA& p = *panel_;
  TBDMQ4& d = *dialer_;
  // Against the golden image, feature 1 goes from off to on and feature 7 from on to off, so both
  // setting and clearing are exercised.
  for (int i = 0; i < 8; ++i) d.SetFeaturePGM(i, i < 4);
  d.SetMessage_Delay(9);
  d.SetMessage_Repeat(1);
  Number(2).SetPhoneNumber("2223333");
  Number(2).SetPartitions_Enabled(1, true);
  Number(2).SetPartitions_Enabled(2, true);
  // This bit was on in the golden image. It shares its byte with number 1's bit, which has to
  // survive.
  Number(8).SetPartitions_Enabled(1, false);
  p.UpdatePanelModule(dialer_);

  TGSM_903_OLA& g = *gsm_;
  g.SetPhoneLineOption_Primary(TGSM_PhoneLineOptions::po_Landline);
  g.SetPhoneLineOption_Backup(TGSM_PhoneLineOptions::po_GSM);
  g.SetMonitoringFailure(TGSM_FailureOptions_OLA::mfe_AudibleAlarm);
  g.SetSiteName("NEW SITE");
  // Shorter than the "user22" it replaces, so a zero must follow the new characters; otherwise
  // reading would go on into the old ones and give "abcr22".
  g.SetIPEndUserPassword("abc");
  // The four event flags are each set to the opposite of what the golden image holds.
  Destination(1).SetAlarms(false);
  Destination(1).SetArmDisarm(true);
  Destination(1).SetTroubles(false);
  Destination(1).SetTroublesRestore(true);
  for (int k = 1; k <= 8; ++k) Destination(1).SetPartitions_Enabled(k, true);
  p.UpdatePanelModule(gsm_);

  TPanel_IPReportingOptions options;
  options.SetIPLineMonitoringOptions(loSilentAlarmBecomesAudibleAlarm);
  options.SetUseLandlineDialerReporting(lrAsbackupToIPReporting);
  options.SetEnableIPReporting(erEnabled);
  p.SetOLA_IPReportingOptions(&options);

  TCommReportingAccountList accounts;
  // The setter takes a whole list, so the copy brings along the accounts that are not edited.
  accounts.CopyList(p.OLA_IPreportingAccountList());
  accounts.GetItem(2)->SetComm_ReportingAccountNum("7");
  p.SetIPreportingAccountList(&accounts);

  TPanel_IPReceiverList receivers;
  receivers.CopyList(p.OLA_IPReceiverList());
  TPanel_IPReceiver& r2 = *receivers.GetItem(1);
  r2.SetIPAddressWan1("172.16.0.5");
  r2.SetIPPortWan1(4000);
  r2.SetPassword("1234567");
  r2.SetProfile(9);
  p.SetIPReceiverList(&receivers);

  const TDynArray image = FileImage(p);
  EXPECT_EQ(FirstDifference(image, ReadFixture("ola_modules_edited.bin")), -1);
  // The stored record must match the file image too, so a write that reaches just one of the two
  // fails here.
  EXPECT_EQ(FirstDifference(FileRecord(p), image), -1);
  EXPECT_EQ(p.OLA_IPReceiverList()->GetItem(1)->IPAddressWan1(), "172.016.000.005");

  // Read back, the end-user password is the three characters written, and writing the module
  // again gives the same sixteen bytes.
  TGSM_903_OLA again;
  // This module is not in the panel's module list and has had no setter called, so what it holds
  // after filling comes from the image.
  p.FillPanelModule(&again);
  EXPECT_EQ(again.IPEndUserPassword(), "abc");
  p.UpdatePanelModule(&again);
  EXPECT_EQ(FirstDifference(FileImage(p), image), -1);
}

// The voice dialer has partition bytes for partitions 1 to 8 only; past them lie the zones
// of the upper block.
TEST_F(OLACommModules, VoiceDialerPartitionsPastTheBlockAreNeitherReadNorWritten) {
  TVentrimaPanel_OLA& p = *panel_;
  // Writing once before taking the baseline leaves the partition count as the one thing that
  // differs between the two images.
  p.UpdatePanelModule(dialer_);
  const TDynArray before = FileImage(p);
  ASSERT_EQ(before[24279], 0xFF);  // zone 97's serial, where a ninth partition byte would be
  // Partition 2's byte is at 24258 and a ninth would be at 24279, which is a step of 3 bytes. A
  // writer that trusted the count of 10 would reach 24279 and 24282.
  for (int n = 1; n <= 8; ++n) Number(n).NbrPartitions = 10;
  p.UpdatePanelModule(dialer_);
  EXPECT_EQ(FirstDifference(FileImage(p), before), -1);
}

TEST_F(OLACommModules, SingleFieldAccessorsFollowTheirLayouts) {
  TVentrimaPanel_OLA& p = *panel_;
  p.Set_GSM_IP_PortAddres(10500);
  // The port is stored high byte first: 10500 is 41 * 256 + 4, or 0x29 and 0x04.
  EXPECT_EQ(ventrima_test_support::Image(p)[27563], 0x29);
  EXPECT_EQ(ventrima_test_support::Image(p)[27564], 0x04);
  EXPECT_EQ(p.Get_GSM_IP_PortAddres(), 10500);
  // A 20-character site name keeps its first 16.
  p.Set_GSM_SiteName("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(p.Get_GSM_SiteName(), Padded("ABCDEFGHIJKLMNOP"));
  // The next field starts right after the 16 bytes of the site name, so a 17th character, 'Q',
  // would have replaced the 'i' of "internet.apn".
  EXPECT_EQ(ventrima_test_support::Image(p)[27451 + 16], 'i');  // the access point name
  // Number 3 for partition 2: bit 2 of item 2; disabling clears only that bit.
  p.Set_BDMQ4_PhoneNumberPartition(3, 2, false);
  EXPECT_EQ(ventrima_test_support::Image(p)[24258], 0x00);
  p.Set_BDMQ4_PhoneNumberPartition(3, 2, true);
  EXPECT_EQ(ventrima_test_support::Image(p)[24258], 0x04);
  // An odd number of password digits puts the last in a high nibble; octet 5 writes the four
  // current bytes back and changes nothing.
  p.SetIPReceiverPassword(3, "ABC");
  EXPECT_EQ(ventrima_test_support::Image(p)[27657 + 32 + 1], 0xC0);
  TValuesArray octets;
  // The octets come back through the third argument. With octet number 5 the value 99 has no place
  // to go, so the stored address is returned.
  p.SetIPReceiverAddressWan1(1, 5, octets, 99);
  EXPECT_EQ(octets, (TValuesArray{192, 168, 1, 10}));
  // Receiver number 5 gives four zeros, and 99 is not put in even though octet number 1 is valid.
  p.SetIPReceiverAddressWan1(5, 1, octets, 99);
  EXPECT_EQ(octets, (TValuesArray{0, 0, 0, 0}));
}

// The access point's texts and the IP passwords are plain character bytes: a keypad character
// map other than the identity changes neither what is read nor what is written back.
TEST_F(OLACommModules, TheGPRSTextsAndIPPasswordsIgnoreTheKeypadCharacterMap) {
  TVentrimaPanel_OLA& p = *panel_;
  // An output stream does not create folders, so this one must exist before the definition file is
  // opened.
  std::filesystem::create_directories(folder_.Path() + "DefData");
  {
    // The inner block closes the stream, so the whole file is on disk before UpdateCharsetMap
    // reads it.
    std::ofstream out(folder_.Path() + foundation::KeypadDefinitionFile(static_cast<uint16_t>(p.ProductID())), std::ios::binary);
    out << "[1251 Cyrillic]\r\n";
    // Code n maps to 255 - n, which never equals n, so any character passed through the map would
    // change.
    for (int n = 0; n < 256; ++n) out << "Char" << n << "=" << 255 - n << "\r\n";
  }
  const std::string saved = foundation::ApplicationEnvironment.FolderDocGUID;
  foundation::ApplicationEnvironment.FolderDocGUID = folder_.Path();
  p.UpdateCharsetMap(204, 0);
  // The folder is a global shared with other tests. It is restored before the assertion below,
  // which could leave the test early.
  foundation::ApplicationEnvironment.FolderDocGUID = saved;
  // Proves that the map was loaded; with an identity map the checks below would pass without
  // testing anything.
  ASSERT_EQ(p.CharsetMap()[65], 190);

  const TDynArray before = FileImage(p);
  TGSM_903_OLA again;
  // The fixture filled gsm_ before the map was changed, so a module filled now is needed to test
  // reading.
  p.FillPanelModule(&again);
  EXPECT_EQ(again.AccessPointName(), Padded("internet.apn"));
  EXPECT_EQ(again.UserName(), Padded("gprsuser"));
  EXPECT_EQ(again.Password(), Padded("gprs-secret"));
  EXPECT_EQ(again.IPInstallerPassword(), "inst1");
  EXPECT_EQ(again.IPEndUserPassword(), "user22");
  // This map undoes itself when applied twice, so a write-back alone would not notice it being
  // used in both directions. The read checks above exclude that case, and these writes then test
  // the setters.
  p.Set_GSM_AccessPointPassword(again.Password());
  p.Set_GSM_IPInstallerPassword(again.IPInstallerPassword());
  p.Set_GSM_IPEndUserPassword(again.IPEndUserPassword());
  EXPECT_EQ(FirstDifference(FileImage(p), before), -1);
}

}  // namespace panel::ola_modules_test
