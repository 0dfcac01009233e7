// The communicator: made through the factory and freed through the deleter; the record read;
// the fill from the stored record and from the defaults against the fixture image of
// tests/data/build_lp896_fixtures.py; the edits through the settings and receiver setters
// against its golden image; the mapping view; the fills of caller-owned objects.
#include "panel/families/lp896/lp896_panel.h"

#include "panel/options/panel_settings.h"
#include "panel/panel_factory.h"
#include "panel/transfer_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "lp896_test_support.h"

namespace panel {
namespace lp896_panel_test {

using lp896_testing::DeviceImage;
using lp896_testing::FileImage;
using lp896_testing::MakePanelWithDefaults;
using lp896_testing::ReadDataFile;
using lp896_testing::ReceiverAt;
using lp896_testing::StoredImage;
using lp896_testing::TempFolder;

// A communicator whose store holds the fixture as record 4608 (file image) and, as its
// device image, the fixture with byte 1000 changed.
TPanelPtr<TLP896Panel> StoredFixturePanel(const TempFolder& Folder) {
  auto panel = MakePanelWithDefaults(Folder);
  const TDynArray image = ReadDataFile("lp896_image.bin");
  // One differing byte is enough for a test to tell which of the two images it is looking at.
  TDynArray device = image;
  device[1000] = 0x77;
  // The order matters: this call sets the record for both images, and the next replaces only the
  // device's. The other way round, the changed device byte would be overwritten.
  panel->DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, image, TDataType::dtFileAndDevice);
  panel->DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, device, TDataType::dtDeviceOnly);
  panel->FillThePanel();
  return panel;
}

TEST(LP896Panel, FactoryMakesTheCommunicatorWithItsModel) {
  // Declared outside the inner block because the hook sets it while the panel is being destroyed
  // at the end of that block.
  bool freed = false;
  {
    TPanelPtr<THalvion_Panel> made = CreatePanel(41845, nullptr, nullptr, 1, 0);
    ASSERT_NE(made, nullptr);
    // The factory returns the base class, so the cast is what proves that product 41845 gives this
    // communicator.
    auto* panel = dynamic_cast<TLP896Panel*>(made.get());
    ASSERT_NE(panel, nullptr);
    made->OnBeforeDestroyPanel = [&freed](THalvion_Panel*) { freed = true; };
    EXPECT_EQ(panel->ProductID(), 41845u);
    EXPECT_EQ(panel->DSMan()->ProductId, 41845);
    EXPECT_EQ(panel->ProductName(), "LU896");
    EXPECT_EQ(panel->BlockCounterSize(), 1u);
    EXPECT_EQ(panel->PanelSerialNo(), "FFFFFFFF");
    EXPECT_EQ(panel->Version(), 1u);
    EXPECT_EQ(panel->EEpromManager()->EEpromSize(), kLP896ImageSize);
    // Making the panel reads no record: the image is all zeros and no defaults are loaded until
    // the first fill.
    EXPECT_EQ(FileImage(*panel), TDynArray(kLP896ImageSize, 0));
    EXPECT_FALSE(panel->DefaultLoaded());
    EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);

    ASSERT_EQ(panel->IPReceiverList()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(dynamic_cast<TLP896IPReceiver*>(ReceiverAt(*panel, i)), nullptr);
      EXPECT_TRUE(ReceiverAt(*panel, i)->Used());
      // The receiver's No counts from 1, unlike its index in the list. The panel's receiver
      // setters take the same numbering.
      EXPECT_EQ(ReceiverAt(*panel, i)->No, static_cast<uint32_t>(i + 1));
    }
    ASSERT_EQ(panel->ModuleInfoList()->Count(), 2);
    EXPECT_EQ(panel->ModuleInfoList()->GetItem(1)->MacAddress(), "00-00-00-00-00-00");
    EXPECT_EQ(panel->Mapping()->Count(), kLP896MappingCount);
    EXPECT_EQ(panel->PanelSettings()->SIMCardList()->Count(), 2);
    EXPECT_EQ(panel->PanelSettings()->ReportingSequenceList()->Count(), 2);
    EXPECT_EQ(panel->PanelSettings()->SMSPhoneList()->Count(), 8);
    EXPECT_EQ(panel->PanelSettings()->ReportableCodeList()->Count(), 0);
    ASSERT_NE(panel->GetPanelSetting(), nullptr);

    // Two transfer groups: the end-user password, then the rest of the programming.
    const TPanelGroupAddressList& groups = *panel->TransferGroupAddressList();
    // The two groups meet without a gap: the first covers bytes 50 to 52, where the installer code
    // is kept, and the second starts at 53 with the panel ID. Moving one boundary means moving the
    // other.
    ASSERT_EQ(groups.Count(), 2);
    ASSERT_NE(groups.Exists(16), nullptr);
    EXPECT_EQ(groups.Exists(16)->GetItem(0)->StartAdd, 50u);
    EXPECT_EQ(groups.Exists(16)->GetItem(0)->EndAdd, 52u);
    ASSERT_NE(groups.Exists(32), nullptr);
    EXPECT_EQ(groups.Exists(32)->GetItem(0)->StartAdd, 53u);
    EXPECT_EQ(groups.Exists(32)->GetItem(0)->EndAdd, 1109u);
  }
  EXPECT_TRUE(freed);
}

TEST(LP896Panel, RecordReadUsesTheImageLengthOfRecordType4608) {
  TempFolder folder;
  auto panel = MakePanelWithDefaults(folder);
  struct Case {
    uint32_t type;
    uint32_t length;
    bool result;
    size_t bytes;
  };
  // A shorter length still returns the whole image of 8192 bytes. A length beyond that, or another
  // record type, fails and leaves the array empty.
  const Case cases[] = {{4608, 100, true, 8192}, {4608, 9000, false, 0}, {4609, 1, false, 0}};
  for (const Case& c : cases) {
    TDynArray da;
    bool fromDefault = true;
    EXPECT_EQ(panel->RetrieveRecordLP896Ex(c.type, 0, 0, c.length, da, fromDefault, 0, false), c.result) << c.type;
    EXPECT_EQ(da.size(), c.bytes) << c.type << " " << c.length;
  }
}

TEST(LP896Panel, FillsSettingsReceiversAndModulesFromTheStoredRecord) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  const TDynArray image = ReadDataFile("lp896_image.bin");
  EXPECT_EQ(FileImage(*panel), image);
  EXPECT_EQ(DeviceImage(*panel)[1000], 0x77);  // the stored device image

  // The installer code is shown with its 0, whereas the local account number further down keeps
  // the stored letter and reads "12A4".
  EXPECT_EQ(panel->PanelInstaller()->InstallerCode(), "1204");
  EXPECT_EQ(panel->GetPanelSetting()->PanelID(), "0042");
  EXPECT_EQ(panel->GetPanelSetting()->PCPassword(), "1234");

  const TLP896PanelSetting& s = *panel->PanelSettings();
  EXPECT_EQ(s.HLCPollingTime(), 300);
  EXPECT_FALSE(s.DHCPEnabled());
  EXPECT_TRUE(s.HTTPSEnabled());
  EXPECT_TRUE(s.OtherLanguageEnabled());
  EXPECT_EQ(s.IPAddress(), "192.168.001.050");
  // Single address bytes are counted from 1, so 4 is the last part of the address.
  EXPECT_EQ(s.GetIPAddressValues(4), 50);
  EXPECT_EQ(s.SubnetMask(), "255.255.255.000");
  EXPECT_EQ(s.Gateway(), "192.168.001.001");
  EXPECT_EQ(s.DNSAddress(), "008.008.008.008");
  EXPECT_EQ(s.EthernetIPAddressStatus(), "192.168.001.077");
  EXPECT_EQ(s.EthernetSubnetMaskStatus(), "255.255.000.000");
  EXPECT_EQ(s.EthernetGatewayStatus(), "192.168.001.254");
  EXPECT_EQ(s.EthernetDNSAddressStatus(), "001.001.001.001");
  EXPECT_EQ(s.GPRSIPAddressStatus(), "010.064.000.009");
  EXPECT_EQ(s.GetGPRSIPAddressStatusValues(2), 64);
  EXPECT_EQ(s.SoftwarePort(), 10001);
  EXPECT_EQ(s.HTTPPort(), 80);
  EXPECT_EQ(s.HTTPSPort(), 443);
  EXPECT_EQ(s.GPRSSoftwarePort(), 5000);
  EXPECT_EQ(s.GPRSModuleResetCIDCode(), 1234);
  EXPECT_EQ(s.GPRSModulePassword(), "gprs-pass");
  EXPECT_EQ(s.GPRSDNSAddress(), "008.008.004.004");
  EXPECT_EQ(s.IPAndGPRSModuleNetworkFailureTime(), 5);
  EXPECT_EQ(s.SerialComBaudRateBetweenLP896andPC(), 115200u);
  EXPECT_TRUE(s.LandlineMonitoringEnable());
  EXPECT_FALSE(s.TroubleReportingEnable());
  EXPECT_EQ(s.DialerDialToneFrequency1(), 350);
  EXPECT_EQ(s.DialerKissoffToneDuration(), 1000);
  EXPECT_TRUE(s.DialerSensitivityAttenuation());
  // Phones packed as half bytes come back 32 characters long: 7 digits and 25 spaces. An empty one
  // is 32 spaces, not an empty text.
  EXPECT_EQ(s.PrePaidNotificationSMSPhoneTrigger1(), "5550100" + std::string(25, ' '));
  EXPECT_EQ(s.PrePaidNotificationSMSPhoneTrigger2(), std::string(32, ' '));
  EXPECT_EQ(s.SMSLanguage(), 2);
  EXPECT_EQ(s.LocalEventAccountNumber(), "12A4");
  EXPECT_EQ(s.LocalEventsSequenceToUseWhenReporting(), 1);
  EXPECT_FALSE(s.RT6_RT3_Enabled());
  EXPECT_TRUE(s.RT6_Enabled());
  EXPECT_FALSE(s.RT3_Enabled());
  EXPECT_TRUE(s.RT6_RT3_ReportPanelTestEnabled());
  // UTF-8: the byte FF is no sequence; zero bytes stay characters.
  EXPECT_EQ(s.IPWebPageLanguage(), u"Fran\u00e7ais\uFFFD" + std::u16string(22, u'\0'));

  const TLP896SIMCard* sim1 = s.SIMCardList()->GetItem(0);
  EXPECT_EQ(sim1->APNSiteName(), "internet");
  EXPECT_EQ(sim1->APNUserName(), "web");
  EXPECT_EQ(sim1->APNPassword(), "secret");
  EXPECT_EQ(sim1->PINLock(), "00001234");
  EXPECT_EQ(sim1->PUKLock(), "12345678");
  EXPECT_TRUE(sim1->BandwithSaverEnabled());
  const TLP896SIMCard* sim2 = s.SIMCardList()->GetItem(1);
  EXPECT_EQ(sim2->APNSiteName(), "apn2.example");
  EXPECT_EQ(sim2->PUKLock(), "99998888");
  EXPECT_FALSE(sim2->BandwithSaverEnabled());

  const TLP896ReportingSequence* seq1 = s.ReportingSequenceList()->GetItem(0);
  // Sequence numbers are stored one character to a byte, so they keep the plus sign and come back
  // without trailing spaces, unlike the SMS phones below.
  EXPECT_EQ(seq1->TelephoneNumber(), "+15551234");
  EXPECT_EQ(seq1->ChannelType(), 2);
  EXPECT_EQ(seq1->SerialPrimary(), 1);
  EXPECT_EQ(seq1->PrimaryNumberOfAttempts(), 3);
  EXPECT_EQ(seq1->SerialBackup1(), 2);
  EXPECT_EQ(seq1->Backup1NumberOfAttempts(), 4);
  EXPECT_EQ(seq1->SerialBackup2(), 3);
  EXPECT_EQ(seq1->Backup2NumberOfAttempts(), 5);
  EXPECT_EQ(s.ReportingSequenceList()->GetItem(1)->TelephoneNumber(), "5559876");

  EXPECT_EQ(s.SMSPhoneList()->GetItem(0)->PhoneNumber(), "5551234" + std::string(25, ' '));
  EXPECT_EQ(s.SMSPhoneList()->GetItem(0)->EventCallDirection(), 0x0F);
  EXPECT_EQ(s.SMSPhoneList()->GetItem(1)->PhoneNumber(), "0*#" + std::string(29, ' '));
  EXPECT_EQ(s.SMSPhoneList()->GetItem(7)->EventCallDirection(), 0x80);

  const TPanel_IPReceiver* r1 = ReceiverAt(*panel, 0);
  EXPECT_EQ(r1->IPDomainNameWan1(), "rx1.example.com");
  EXPECT_EQ(r1->IPAddressWan1(), "192.168.001.010");
  EXPECT_EQ(r1->GetWan1(4), 10);
  EXPECT_EQ(r1->IPPortWan1(), 3061u);
  EXPECT_EQ(r1->IPDomainNameWan2(), "rx2.example.com");
  EXPECT_EQ(r1->IPAddressWan2(), "010.000.000.002");
  EXPECT_EQ(r1->IPPortWan2(), 3062u);
  EXPECT_EQ(r1->Password(), "12045");
  EXPECT_EQ(r1->Profile(), 3u);
  // The A in front is the filler for an account of three digits, not something the user typed.
  EXPECT_EQ(r1->AccountNumber(), "A123");
  EXPECT_TRUE(r1->IPReceiverEnabled());
  EXPECT_FALSE(r1->GPRSReceiverEnabled());
  EXPECT_TRUE(r1->UseDomainNameWan1());
  EXPECT_FALSE(r1->UseDomainNameWan2());  // only bit 0 counts
  EXPECT_TRUE(r1->ReplaceIPAccountNumber());
  const TPanel_IPReceiver* r2 = ReceiverAt(*panel, 1);
  EXPECT_EQ(r2->IPAddressWan1(), "203.000.113.005");
  EXPECT_EQ(r2->IPPortWan1(), 5000u);
  // A password whose first code is 0 reads as empty.
  EXPECT_EQ(r2->Password(), "");
  EXPECT_EQ(r2->AccountNumber(), "5678");
  EXPECT_FALSE(r2->IPReceiverEnabled());
  EXPECT_TRUE(r2->GPRSReceiverEnabled());

  const TLP896ModuleInfo* ip = panel->ModuleInfoList()->GetItem(0);
  EXPECT_EQ(ip->ProtocolVersion(), 1);
  EXPECT_EQ(ip->ProtocolRevision(), 2);
  EXPECT_EQ(ip->FamilyID(), 0x41);
  EXPECT_EQ(ip->ProductID(), 0x75);
  // Four bytes are shown as eight hexadecimal digits, and the MAC address below as six pairs
  // joined by dashes.
  EXPECT_EQ(ip->SerialNumber(), "0A1B2C3D");
  EXPECT_EQ(ip->HardwareVersion(), 4);
  EXPECT_EQ(ip->BootloaderBuild(), 11);
  EXPECT_EQ(ip->MacAddress(), "00-1A-2B-3C-4D-5E");
  const TLP896ModuleInfo* gprs = panel->ModuleInfoList()->GetItem(1);
  EXPECT_EQ(gprs->SerialNumber(), "DEADBEEF");
  EXPECT_EQ(gprs->MacAddress(), "0A-0B-0C-0D-0E-0F");
}

TEST(LP896Panel, ARecordOnlyInTheDefaultsFillsBothImagesAndTheStoreOnce) {
  TempFolder folder;
  // Counts how often the panel asks for its default record.
  int asked = 0;
  auto panel = MakePanelWithDefaults(folder, &asked);
  const TDynArray image = ReadDataFile("lp896_image.bin");
  // The store is empty at this point, so the fill takes the defaults and has to bring both images
  // and both stored records to the same content with a single request.
  panel->FillThePanel();
  EXPECT_TRUE(panel->DefaultLoaded());
  EXPECT_EQ(FileImage(*panel), image);
  EXPECT_EQ(DeviceImage(*panel), image);
  EXPECT_EQ(StoredImage(*panel, TDataType::dtFile), image);
  EXPECT_EQ(StoredImage(*panel, TDataType::dtDevice), image);
  EXPECT_EQ(panel->PanelInstaller()->InstallerCode(), "1204");
  EXPECT_EQ(asked, 1);

  // A second fill reads no record: the objects come from the images as they stand.
  TDynArray other(kLP896ImageSize, 0);
  // The store now differs from the images on purpose. If the second fill read the record again,
  // the installer code would be lost.
  panel->DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, other, TDataType::dtFileAndDevice);
  panel->FillThePanel();
  EXPECT_EQ(FileImage(*panel), image);
  EXPECT_EQ(panel->PanelInstaller()->InstallerCode(), "1204");
  EXPECT_EQ(asked, 1);

  // The reload takes the record again, into the file image only.
  panel->ReloadEEpromFile();
  // Only the file image follows the store. The device image keeps what the first fill gave it, so
  // the two now differ.
  EXPECT_EQ(FileImage(*panel), other);
  EXPECT_EQ(DeviceImage(*panel), image);
}

TEST(LP896Panel, FileOnlyKeepsTheFirstFillFromTheDeviceRecord) {
  TempFolder folder;
  auto panel = MakePanelWithDefaults(folder);
  TDynArray file = ReadDataFile("lp896_image.bin"), device = file;
  device[1000] = 0x77;
  panel->DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, file, TDataType::dtFileAndDevice);
  panel->DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, device, TDataType::dtDeviceOnly);
  // Must be set before the first fill. It holds for that fill alone, which clears the flag again.
  panel->SetFileOnly(true);
  panel->FillThePanel();
  EXPECT_FALSE(panel->FileOnly());
  EXPECT_EQ(FileImage(*panel), file);
  // The store does hold a device record, so zeros here show that it was left unread.
  EXPECT_EQ(DeviceImage(*panel), TDynArray(kLP896ImageSize, 0));
}

TEST(LP896Panel, EveryEditThroughTheSettersGivesTheGoldenImage) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  int updates = 0;
  // Checks the sender and counts the calls, so that a setter reporting once per field instead of
  // once per call would be noticed.
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel* Sender) {
    EXPECT_EQ(Sender, panel.get());
    ++updates;
  };

  TLP896PanelSetting v;
  // The edits go into a copy. The panel's own settings and image stay as they are until the copy
  // is handed over, which is how a caller is meant to use the setter.
  v.Assign(*panel->PanelSettings());
  v.SetHLCPollingTime(600);
  v.SetDHCPEnabled(true);
  v.SetIPAddressValues(4, 60);
  v.SetGatewayValues(3, 2);
  v.SetGPRSDNSAddressValues(4, 8);
  v.SetSoftwarePort(10002);
  v.SetHTTPPort(8080);
  v.SetHTTPSEnabled(false);
  v.SetHTTPSPort(8443);
  v.SetIPAndGPRSModuleNetworkFailureTime(9);
  v.SetSerialComBaudRateBetweenLP896andPC(57600);
  v.SetGPRSSoftwarePort(5001);
  v.SetGPRSModulePassword("newpass");
  v.SetGPRSModuleResetCIDCode(4321);
  v.SIMCardList()->GetItem(0)->SetAPNSiteName("iot.example");
  v.SIMCardList()->GetItem(0)->SetPINLock("4321");
  v.SIMCardList()->GetItem(1)->SetBandwithSaverEnabled(true);
  // The spaces and brackets are not kept; the number reads back as "+155512" at the end of the
  // test.
  v.ReportingSequenceList()->GetItem(0)->SetTelephoneNumber("+1 (555) 12");
  v.ReportingSequenceList()->GetItem(0)->SetChannelType(3);
  v.ReportingSequenceList()->GetItem(1)->SetBackup2NumberOfAttempts(9);
  v.SetSMSLanguage(4);
  v.SMSPhoneList()->GetItem(0)->SetPhoneNumber("5559999");
  v.SMSPhoneList()->GetItem(0)->SetEventCallDirection(0x03);
  v.SetPrePaidNotificationSMSPhoneTrigger2("123");
  v.SetDialerDialToneFrequency1(440);
  v.SetLandlineMonitoringEnable(false);
  v.SetTroubleReportingEnable(true);
  v.SetLocalEventAccountNumber("5607");
  v.SetLocalEventsSequenceToUseWhenReporting(2);
  v.SetRT3_Enabled(true);
  // All the edits are written, stored and reported in one go, hence a single update.
  panel->SetPanelSettings(&v);
  EXPECT_EQ(updates, 1);
  // The panel's own objects carry the new values without another fill, already in their stored
  // form: the PIN 4321 has its zeros in front.
  EXPECT_EQ(panel->PanelSettings()->HLCPollingTime(), 600);
  EXPECT_EQ(panel->PanelSettings()->SIMCardList()->GetItem(0)->PINLock(), "00004321");

  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->IPReceiverList());
  // Only receivers marked as changed are written. Clearing the marks first means that the edits
  // below decide what reaches the image.
  receivers.ResetChanged();
  receivers.GetItem(0)->SetIPPortWan1(3070);
  receivers.GetItem(0)->SetPassword("555");
  receivers.GetItem(0)->SetUseDomainNameWan2(true);
  receivers.GetItem(1)->SetIPDomainNameWan1("backup.example.net");
  receivers.GetItem(1)->SetWan2(1, 172);
  receivers.GetItem(1)->SetAccountNumber("123");
  receivers.GetItem(1)->SetIPReceiverEnabled(true);
  panel->SetIPReceiverList(&receivers);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(ReceiverAt(*panel, 0)->Password(), "555");
  EXPECT_EQ(ReceiverAt(*panel, 1)->GetWan2(1), 172);

  const TDynArray golden = ReadDataFile("lp896_after_edits.bin");
  const TDynArray image = FileImage(*panel);
  // Has to stop the test on a mismatch, since the loop below uses the same index for both images.
  ASSERT_EQ(image.size(), golden.size());
  // Compared byte by byte so that a failure names the address, which leads straight to the setter
  // at fault.
  for (size_t a = 0; a < image.size(); ++a) EXPECT_EQ(image[a], golden[a]) << "address " << a;
  EXPECT_EQ(StoredImage(*panel), golden);

  // Read back, the edits are what was set.
  panel->FillThePanel();
  EXPECT_EQ(panel->PanelSettings()->LocalEventAccountNumber(), "56A7");
  EXPECT_EQ(panel->PanelSettings()->ReportingSequenceList()->GetItem(0)->TelephoneNumber(), "+155512");
  EXPECT_EQ(ReceiverAt(*panel, 1)->AccountNumber(), "A123");
  EXPECT_EQ(ReceiverAt(*panel, 1)->IPDomainNameWan1(), "backup.example.net");
  EXPECT_EQ(ReceiverAt(*panel, 1)->IPAddressWan2(), "172.000.000.000");
}

TEST(LP896Panel, AReceiverListOfStatusOnlyChangesWritesButStoresNothing) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->IPReceiverList());
  receivers.ResetChanged();
  panel->SetIPReceiverList(&receivers);  // nothing changed: no receiver written, the image stored
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(FileImage(*panel), ReadDataFile("lp896_image.bin"));

  // With this flag the changes still reach the file image, but the record is not stored and no
  // update is reported.
  receivers.ChangedStatusOnly = true;
  receivers.GetItem(1)->SetProfile(7);
  panel->SetIPReceiverList(&receivers);
  EXPECT_EQ(updates, 1);
  // Byte 381 is the second receiver's profile. The image has the new 7 while the store keeps the
  // old 1, so the two differ until something stores the image.
  EXPECT_EQ(FileImage(*panel)[381], 7);
  EXPECT_EQ(StoredImage(*panel)[381], 1);
}

TEST(LP896Panel, TheSetupSettersStoreTheImageAndReportOnce) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  TPanelInstaller installer;
  installer.SetInstallerCode("905");
  panel->SetPanelInstaller(&installer);
  EXPECT_EQ(updates, 1);
  TPanelSetting setting;
  setting.SetPanelID("7");
  setting.SetPCPassword("ABCD");
  // Two fields are set here, yet the image is stored and reported once.
  panel->SetPanelSetting(&setting);
  EXPECT_EQ(updates, 2);
  const TDynArray stored = StoredImage(*panel);
  // Bytes 50 to 56 hold three fields in a row. The installer code 905 becomes 9A 50 00, as its 0
  // is stored as A; the panel ID 7 becomes 00 07; the password takes AB CD.
  EXPECT_EQ(TDynArray(stored.begin() + 50, stored.begin() + 57), (TDynArray{0x9A, 0x50, 0x00, 0x00, 0x07, 0xAB, 0xCD}));
  EXPECT_EQ(panel->GetPanelSetting()->PanelID(), "0007");
  panel->FillThePanel();
  EXPECT_EQ(panel->PanelInstaller()->InstallerCode(), "905");
  EXPECT_EQ(panel->GetPanelSetting()->PCPassword(), "ABCD");
}

// ---- Mends ------------------------------------------------------------------------------------------

TEST(LP896Mends, AFixedTextReadAndWrittenBackKeepsItsBytes) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  const TDynArray before = FileImage(*panel);
  // Nothing is edited, so every difference afterwards would come from a writer that does not undo
  // its reader exactly. Packed phones with trailing spaces and account digits read as letters go
  // through here as well.
  TLP896PanelSetting copy;
  copy.Assign(*panel->PanelSettings());
  panel->SetPanelSettings(&copy);
  // Every setting is written again: the zero-filled APN, user name and password fields
  // among them, byte for byte.
  EXPECT_EQ(FileImage(*panel), before);
  EXPECT_EQ(panel->PanelSettings()->SIMCardList()->GetItem(0)->APNSiteName(), "internet");
}

TEST(LP896Mends, TheBaudRateReadsBackAsWritten) {
  auto panel = CreatePanelObject<TLP896Panel>();
  panel->SetSerialComBaudRateBetweenLP896andPC(115200);
  const TDynArray image = FileImage(*panel);
  // 115200 is 0x0001C200, stored low byte first. The value needs more than two bytes, so a reader
  // that dropped the upper half would be found out.
  EXPECT_EQ(TDynArray(image.begin() + 57, image.begin() + 61), (TDynArray{0x00, 0xC2, 0x01, 0x00}));
  TLP896PanelSetting read;
  panel->FillLP896PanelSettings(&read);
  EXPECT_EQ(read.SerialComBaudRateBetweenLP896andPC(), 115200u);
}

TEST(LP896Mends, LongPhoneNumbersAndDomainNamesKeepTheirFirst32Characters) {
  auto panel = CreatePanelObject<TLP896Panel>();
  const std::string digits40 = "1234567890123456789012345678901234567890";
  TLP896SMSPhone* phone = panel->PanelSettings()->SMSPhoneList()->GetItem(0);
  // Forty digits would need 20 bytes at two to a byte, but the field has 16. The rest must be
  // dropped instead of running into the next field.
  EXPECT_NO_THROW(panel->SetSMSPhoneNumber(phone, digits40));
  EXPECT_NO_THROW(panel->SetSequenceTelephoneNumber(panel->PanelSettings()->ReportingSequenceList()->GetItem(0), digits40));
  const std::string name40 = std::string(32, 'n') + ".example";
  EXPECT_NO_THROW(panel->SetReceiverDomainNameWan1(1, name40));
  TDynArray image = FileImage(*panel);
  EXPECT_EQ(image[512], 0);  // the SMS phone's next field is untouched
  // The name starts at 248 and has 32 bytes, so 280 is the first byte after it. Without the cut it
  // would hold the dot of ".example".
  EXPECT_EQ(image[248 + 32], 0);

  TLP896PanelSetting read;
  // The fill reads only items that are there, so the lists need one entry each before it runs.
  read.SetNbrSMSPhone(1);
  read.SetNbrReportingSequences(1);
  panel->FillLP896PanelSettings(&read);
  EXPECT_EQ(read.SMSPhoneList()->GetItem(0)->PhoneNumber(), digits40.substr(0, 32));
  EXPECT_EQ(read.ReportingSequenceList()->GetItem(0)->TelephoneNumber(), digits40.substr(0, 32));
  panel->FillIPReceiverList();
  EXPECT_EQ(ReceiverAt(*panel, 0)->IPDomainNameWan1(), std::string(32, 'n'));
}

TEST(LP896Mends, LongerListsGivenWriteOnlyThePositionsThePanelHas) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  const TDynArray before = FileImage(*panel);

  TLP896PanelSetting v;
  v.Assign(*panel->PanelSettings());
  // These calls add to the items copied by Assign and do not set a total: two cards plus one gives
  // three.
  v.SetNbrSIMCards(1);            // three SIM cards
  v.SetNbrReportingSequences(1);  // three sequences
  v.SetNbrSMSPhone(1);            // nine phones
  v.SetNbrReportableCodes(2);     // two codes where the panel has none
  // The extra items carry values of their own, so a write past the panel's last position would
  // change the image.
  v.SIMCardList()->GetItem(2)->SetAPNSiteName("third");
  v.SMSPhoneList()->GetItem(8)->SetPhoneNumber("999");
  v.ReportableCodeList()->GetItem(0)->SetEnabled(false);
  EXPECT_NO_THROW(panel->SetPanelSettings(&v));
  // The first positions are written back with the values they already had, which is why the image
  // has to be the same as before.
  EXPECT_EQ(FileImage(*panel), before);  // what was read is written back unchanged, nothing more

  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->IPReceiverList());
  receivers.Add(std::make_unique<TLP896IPReceiver>());
  // Comes after the new receiver is added and before its profile is set, so the third receiver is
  // the only one marked as changed.
  receivers.ResetChanged();
  receivers.GetItem(2)->SetProfile(9);
  EXPECT_NO_THROW(panel->SetIPReceiverList(&receivers));
  EXPECT_EQ(FileImage(*panel), before);
  // The panel does not take over the extra receiver; its own list stays at two.
  EXPECT_EQ(panel->IPReceiverList()->Count(), 2);
}

TEST(LP896Mends, SyncListTakesOnlyThePositionsBothListsHave) {
  TLP896ModuleInfoList infos;
  infos.CreateItems(&TLP896ModuleInfo::StaticClassInfo(), 2);
  TLP896ModuleInfoList shorter;
  shorter.CreateItems(&TLP896ModuleInfo::StaticClassInfo(), 1);
  shorter.GetItem(0)->SetSerialNumber("0A1B2C3D");
  // The given list has one item and the target two. The first is taken over, and the second must
  // keep its own value without the shorter list being read past its end.
  EXPECT_NO_THROW(infos.SyncList(&shorter));
  EXPECT_EQ(infos.GetItem(0)->SerialNumber(), "0A1B2C3D");
  EXPECT_EQ(infos.GetItem(1)->SerialNumber(), "");

  TLP896MappingList mapping;
  mapping.CreateItems(&TLP896Mapping::StaticClassInfo(), 3);
  TLP896MappingList one;
  one.CreateItems(&TLP896Mapping::StaticClassInfo(), 1);
  one.GetItem(0)->SetValue(9);
  // The same rule for the mapping entries, a separate list class: only position 0 changes.
  EXPECT_NO_THROW(mapping.SyncList(&one));
  EXPECT_EQ(mapping.GetItem(0)->Value(), 9);
  EXPECT_EQ(mapping.GetItem(2)->Value(), 0);
}

// ---- The mapping view ------------------------------------------------------------------------------

TEST(LP896Mapping, TheViewShowsTheWholeWindowAndWritesOnlyWhatChanged) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  const TDynArray image = FileImage(*panel);
  const TLP896MappingList& view = *panel->Mapping();
  ASSERT_EQ(view.Count(), 1188);
  EXPECT_EQ(view.GetItem(0)->Address(), "[32]");
  EXPECT_EQ(view.GetItem(1187)->Address(), "[1219]");
  EXPECT_EQ(view.GetItem(0)->Description(), "");
  // Entry p shows the byte at address 32 + p, so the last entry, 1187, is address 1219. An
  // assertion stops at the first wrong entry instead of reporting more than a thousand.
  for (int p = 0; p < view.Count(); ++p) ASSERT_EQ(view.GetItem(p)->Value(), image[32 + static_cast<size_t>(p)]) << p;
  EXPECT_EQ(view.GetItem(0)->Value(), 0x5A);

  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  TLP896MappingList edited;
  edited.CopyList(&view);
  // Entry 100 is address 132. Working on a copy leaves the panel's view with the old value,
  // against which the change can be told.
  edited.GetItem(100)->SetValue(0xEE);
  panel->SetMappingList(&edited);
  TDynArray expected = image;
  expected[132] = 0xEE;
  EXPECT_EQ(FileImage(*panel), expected);
  EXPECT_EQ(panel->Mapping()->GetItem(100)->Value(), 0xEE);
  // Unlike the settings and receiver setters, this one changes only the file image: no update is
  // reported and the stored record stays as it was.
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(StoredImage(*panel), image);  // not stored as a record

  TLP896MappingList shorter;
  shorter.CreateItems(&TLP896Mapping::StaticClassInfo(), 10);
  // A list of another length is ignored as a whole. Its ten entries hold 0, so taking them over
  // would have wiped the first bytes of the window, the 5A at address 32 among them.
  panel->SetMappingList(&shorter);
  EXPECT_EQ(FileImage(*panel), expected);
}

// ---- Fills of caller-owned objects -----------------------------------------------------------------

TEST(LP896CallerFills, AReceiverListFillsFromTheDeviceImageAndThePanelsKeepTheFile) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  // The device image: receiver 1's profile 9.
  TDynArray device = DeviceImage(*panel);
  // Now the three sources can be told apart: the device image has profile 9, the file image has 3,
  // and the panel's own receiver shows the 3.
  device[380] = 9;
  panel->EEpromManager()->EEpromDevice().SetBytes(device);

  TPanel_IPReceiverList caller;
  // Without InitializeObject the caller has to supply the receivers, because the fill goes into
  // existing items.
  caller.Add(std::make_unique<TLP896IPReceiver>());
  caller.Add(std::make_unique<TLP896IPReceiver>());
  panel->FillPanelObjectList(&caller, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(caller.GetItem(0)->Profile(), 9u);
  EXPECT_EQ(caller.GetItem(0)->IPDomainNameWan1(), "rx1.example.com");
  EXPECT_EQ(caller.GetItem(1)->IPPortWan1(), 5000u);
  // The fill went to the caller's list alone. The panel's receivers, its list and its choice of
  // image must all be as they were, or later reads would come from the device image.
  EXPECT_EQ(ReceiverAt(*panel, 0)->Profile(), 3u);
  EXPECT_EQ(panel->IPReceiverList()->Count(), 2);
  EXPECT_NE(panel->IPReceiverList(), &caller);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);

  // The panel's own list is left as it is.
  ReceiverAt(*panel, 0)->SetProfile(4);
  panel->FillPanelObjectList(panel->IPReceiverList(), TEEpromFileType::eeDevice, true);
  EXPECT_EQ(ReceiverAt(*panel, 0)->Profile(), 4u);

  // With InitializeObject the caller's list starts as a copy of the panel's.
  TLP896MappingList view;
  // The view is empty when passed in, and all of its 1188 entries come from the copy.
  panel->FillPanelObjectList(&view, TEEpromFileType::eeFile, true);
  ASSERT_EQ(view.Count(), 1188);
  EXPECT_EQ(view.GetItem(0)->Value(), 0x5A);
}

TEST(LP896CallerFills, AListOfAnotherClassRaisesAndTheNextCallWorks) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  // A list class that the panel itself uses but that this call does not handle, so it is refused
  // by its class and not for being empty or null.
  TLP896ModuleInfoList other;
  try {
    panel->FillPanelObjectList(&other, TEEpromFileType::eeDevice, false);
    FAIL() << "no exception";
  } catch (const EPanelError& e) {
    EXPECT_STREQ(e.what(), "Error in TLP896Panel.FillPanelObjectList : ExternalList not recognized !");
  }
  // The file type must be restored on the way out through an exception too. Otherwise the panel
  // would go on working with the device image.
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  TPanel_IPReceiverList caller;
  caller.Add(std::make_unique<TLP896IPReceiver>());
  caller.Add(std::make_unique<TLP896IPReceiver>());
  // Proves that the failed call left nothing behind that would block or redirect the next fill.
  panel->FillPanelObjectList(&caller, TEEpromFileType::eeFile, false);
  EXPECT_EQ(caller.GetItem(0)->Password(), "12045");
}

TEST(LP896CallerFills, ObjectsFillFromTheChosenImageAndTheFileTypeComesBack) {
  TempFolder folder;
  auto panel = StoredFixturePanel(folder);
  TDynArray device = DeviceImage(*panel);
  // 600 is 0x0258, low byte first: 58, then 02. Both bytes must be set, as the old value 300 has
  // 2C 01 there.
  device[455] = 0x58;  // polling 600 on the device
  device[456] = 0x02;
  // Only the first of the two ID bytes changes. The second still holds 42, so 0042 becomes 1242.
  device[53] = 0x12;   // panel ID 1242
  panel->EEpromManager()->EEpromDevice().SetBytes(device);

  TLP896PanelSetting settings;
  settings.SetNbrSIMCards(2);
  panel->FillPanelObject(&settings, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(settings.HLCPollingTime(), 600);
  EXPECT_EQ(settings.SIMCardList()->GetItem(1)->APNSiteName(), "apn2.example");
  // The panel's own settings still show the file's 300, while the caller's object got the device's
  // 600.
  EXPECT_EQ(panel->PanelSettings()->HLCPollingTime(), 300);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);

  TPanelSetting setting;
  panel->FillPanelObject(&setting, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(setting.PanelID(), "1242");
  TPanelInstaller installer;
  // Read from the file image this time, so the choice of image is made for each call.
  panel->FillPanelObject(&installer, TEEpromFileType::eeFile, false);
  EXPECT_EQ(installer.InstallerCode(), "1204");
  TLP896ModuleInfo untouched;
  // An object of a class this call does not fill is passed over quietly, whereas a list of an
  // unknown class raises an exception.
  EXPECT_NO_THROW(panel->FillPanelObject(&untouched, TEEpromFileType::eeDevice, false));
}

}  // namespace lp896_panel_test
}  // namespace panel
