// The family base panel's IP reporting and GSM communicator settings: their image codings,
// the round trip of the IP and GSM writers into the stored record (against the golden image
// of tests/data/build_wqrt_fixtures.py), fills of callers' objects from a chosen image, and
// the texts a field cannot hold.
#include "wqrt_test_panel.h"

#include "foundation/errors.h"
#include "netmsg/persistent_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wq_rt_ip_gsm_test {

// Builds the expected bytes of a fixed-width field: the given head, then zeros up to Count. A head
// longer than Count would be cut.
std::vector<uint8_t> Padded(std::vector<uint8_t> Head, size_t Count) {
  Head.resize(Count, 0);
  return Head;
}

// Index counts from 0, whereas the panel's SMS writers number destinations from 1. The list keeps
// ownership, so changing the item changes the Gsm object it came from.
TSMSProgrammingItem* Destination(TGSM_903_WQ& Gsm, int Index) { return Gsm.SMSProgrammingList().GetItem(Index); }

TEST(WQRTIPAndGSM, CodingsOfTheImage) {
  struct Case {
    const char* what;
    std::function<void(TWQRTTestPanel&)> write;
    size_t address;
    std::vector<uint8_t> bytes;
  };
  // Passwords and phone numbers pack two digits to a byte from the left: "1A2B" gives 0x1A, 0x2B,
  // and "*12#" gives 0xB1, 0x2C with * stored as B and # as C. An account number is padded on the
  // left to four digits instead, so "7" is stored as 0x00, 0x07.
  const std::vector<Case> cases = {
      {"receiver password", [](TWQRTTestPanel& p) { p.SetIPReceiverPassword(1, "1A2B"); }, 4240,
       Padded({0x1A, 0x2B}, 16)},
      {"IP account", [](TWQRTTestPanel& p) { p.SetIPReportingAccountNumber(1, "7"); }, 2544, {0x00, 0x07}},
      {"SMS number", [](TWQRTTestPanel& p) { p.SetSMSPhoneNumber("*12#", 1); }, 8000, Padded({0xB1, 0x2C}, 16)},
      {"monitoring failure",
       [](TWQRTTestPanel& p) {
         TGSM_903_WQ gsm;
         gsm.SetMonitoringFailure(TGSM_FailureOptions_WQ::mfm_TroublesOnly);
         p.SetGSMPhoneLinePriority(&gsm);
       },
       2218, {0x20}},
      {"partition 2 beside partition 1",
       [](TWQRTTestPanel& p) {
         TSMSProgrammingItem_WQ item;
         // Starts from the destination the panel holds, where partition 1 is already on. Adding
         // partition 2 sets bit 1 beside bit 0, hence 0x03.
         item.Assign(*Destination(*p.GetGSM_903_MG(), 0));
         item.SetPartitions_Enabled(2, true);
         p.SetSMSAssignedPartitions(&item, 1);
       },
       8017, {0x03}},
  };
  for (const Case& c : cases) {
    // Each case writes to a new panel. Byte 8017 is preset so that partition 1 is on, and the
    // assertion below makes sure it was read before the write under test.
    auto panel = PanelWithBytes({{8017, {0x01}}});
    ASSERT_TRUE(Destination(*panel->GetGSM_903_MG(), 0)->GetPartitions_Enabled(1));
    c.write(*panel);
    EXPECT_EQ(Bytes(*panel, c.address, c.bytes.size()), c.bytes) << c.what;
  }

  // What was written reads back; trailing "0" digits of a password do not.
  auto panel = PanelWithBytes({});
  panel->SetIPReceiverPassword(1, "1A2B");
  // Stored as 0xAB, 0xC0 and zeros, the same bytes "ABC" would give. The reader cannot tell a
  // final 0 digit from the padding, so it drops it.
  panel->SetIPReceiverPassword(2, "ABC0");
  panel->SetSMSPhoneNumber("*12#", 1);
  // Filling again makes the getters below answer from the image and not from objects the setters
  // may have updated.
  panel->FillThePanel();
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(0)->Password(), "1A2B");
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(1)->Password(), "ABC");
  EXPECT_EQ(Destination(*panel->GetGSM_903_MG(), 0)->PhoneNumber(), "*12#");

  // The registration status: the first of bits 5, 6, 7.
  const std::pair<uint8_t, uint8_t> statuses[] = {{0x20, 32}, {0xE0, 32}, {0xC0, 64}, {0x80, 128}, {0x1F, 0}};
  // The lowest of the three bits wins: 0xE0 has all of them and gives 32, 0xC0 lacks bit 5 and
  // gives 64. Bits 0 to 4 do not count, so 0x1F gives 0.
  for (const auto& [byte, status] : statuses) {
    auto p = PanelWithBytes({{2564, {byte}}});
    EXPECT_EQ(p->GetIPReceiverList()->GetItem(0)->RegistrationStatus(), status) << int(byte);
  }
}

TEST(WQRTIPAndGSM, TheFixtureReadsIntoTheObjects) {
  auto panel = FilledPanel();
  const TPanel_IPReportingOptions* options = panel->GetIPReportOptions();
  EXPECT_EQ(options->IPLineMonitoringOptions(), loSilentAlarmBecomesAudibleAlarm);
  EXPECT_EQ(options->UseLandlineDialerReporting(), lrAsbackupToIPReporting);
  EXPECT_EQ(options->EnableIPReporting(), erEnabled);
  const TCommReportingAccountList* accounts = panel->GetIPreportingAccountList();
  EXPECT_EQ(accounts->GetItem(0)->Comm_ReportingAccountNum(), "1234");
  // The leading zero is part of the account number and is not stripped on reading.
  EXPECT_EQ(accounts->GetItem(1)->Comm_ReportingAccountNum(), "0ABC");
  EXPECT_EQ(netmsg::WideToUtf8(accounts->GetItem(1)->Comm_ReportingAccountLabel()),
            "IP Reporting Account Number Area 2");
  const TPanel_IPReceiver* first = panel->GetIPReceiverList()->GetItem(0);
  const TPanel_IPReceiver* second = panel->GetIPReceiverList()->GetItem(1);
  // Address parts are numbered from 1 to 4, left to right.
  EXPECT_EQ((std::vector<int>{first->GetWan2(1), first->GetWan2(2), first->GetWan2(3), first->GetWan2(4)}),
            (std::vector<int>{10, 1, 2, 3}));
  EXPECT_EQ((std::vector<int>{second->GetWan1(1), second->GetWan1(4)}), (std::vector<int>{10, 5}));
  EXPECT_EQ(first->IPPortWan1(), 3061u);
  EXPECT_EQ(first->Password(), "1A2B");
  EXPECT_EQ(first->Profile(), 2u);
  EXPECT_EQ(first->RegistrationStatus(), 64);
  EXPECT_EQ(second->RegistrationStatus(), 0);

  const TGSM_903_WQ* gsm = panel->GetGSM_903_MG();
  EXPECT_EQ(gsm->PhoneLineOption_Primary(), TGSM_PhoneLineOptions::po_GSM);
  EXPECT_EQ(gsm->PhoneLineOption_Backup(), TGSM_PhoneLineOptions::po_Landline);
  EXPECT_EQ(gsm->PhoneLineOption_BDMQ4(), TGSM_PhoneLineOptions::po_GSM);
  EXPECT_EQ(gsm->MonitoringFailure(), TGSM_FailureOptions_WQ::mfm_TroublesOnly);
  EXPECT_TRUE(gsm->RFInterference());
  EXPECT_EQ(gsm->FailTimer(), 10);
  EXPECT_EQ(gsm->Language(), 3);
  EXPECT_EQ(gsm->MinuteRemainingSIM(), 30);
  EXPECT_EQ(gsm->SiteName(), "Main St");
  EXPECT_EQ(gsm->AccessPointName(), "internet");
  EXPECT_EQ(gsm->UserName(), "gprs");
  EXPECT_EQ(gsm->Password(), "secret");
  EXPECT_EQ(gsm->IPPort(), 8080u);
  // Both passwords come back at the full field width of 16 characters, 4 + 12 here and 5 + 11
  // below, so a comparison with the bare word would fail.
  EXPECT_EQ(gsm->InstallerPassword(), std::string("inst") + std::string(12, ' '));  // blanks kept
  EXPECT_EQ(gsm->EndUserPassword(), std::string("user1") + std::string(11, ' '));
  const TSMSProgrammingItem* destination = gsm->SMSProgrammingList().GetItem(0);
  EXPECT_EQ(destination->PhoneNumber(), "5551234");
  EXPECT_TRUE(destination->Alarms());
  EXPECT_FALSE(destination->ArmDisarm());
  EXPECT_TRUE(destination->Troubles());
  EXPECT_FALSE(destination->TroublesRestore());
  EXPECT_TRUE(destination->GetPartitions_Enabled(1));
  EXPECT_FALSE(destination->GetPartitions_Enabled(2));
}

// Changes the IP receivers, accounts, reporting options and GSM settings through their group
// setters, then compares the whole stored record with the golden image. Any byte touched outside
// the edited fields fails the test as well.
TEST(WQRTIPAndGSM, TheIPAndGSMWritersReachTheStoredRecord) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };

  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->GetIPReceiverList());
  // Clears marks that may have come along with the copy, so that those present afterwards belong
  // to the edits below.
  receivers.ResetChanged();
  receivers.GetItem(0)->SetPassword("ABCDEF");
  receivers.GetItem(0)->SetProfile(5);
  receivers.GetItem(1)->SetWan2(1, 172);
  panel->SetIPReceiverList(&receivers);

  TCommReportingAccountList accounts;
  accounts.CopyList(panel->GetIPreportingAccountList());
  accounts.GetItem(1)->SetComm_ReportingAccountNum("7");
  panel->SetIPreportingAccountList(&accounts);

  TPanel_IPReportingOptions options;
  options.Assign(*panel->GetIPReportOptions());
  options.SetIPLineMonitoringOptions(loWhenDisarmTroubleOnlyWhenArmAudibleAlarm);
  options.SetUseLandlineDialerReporting(lrInAdditionToIPReporting);
  panel->SetIPReportOptions(&options);

  TGSM_903_WQ gsm;
  // The group setter takes the whole object, so it starts as a copy of the panel's settings;
  // otherwise fields not edited here would be written from a blank object.
  gsm.Assign(*panel->GetGSM_903_MG());
  gsm.SetMonitoringFailure(TGSM_FailureOptions_WQ::mfm_SilentAlarm);
  gsm.SetFailTimer(20);
  gsm.SetSiteName("Depot");
  gsm.SetAccessPointName("web.apn");
  gsm.SetInstallerPassword("pw 1");
  Destination(gsm, 0)->SetAlarms(false);
  Destination(gsm, 0)->SetPartitions_Enabled(2, true);
  Destination(gsm, 1)->SetPhoneNumber("*12#");
  gsm.SetChanged(true);
  panel->SetGSM_903_MG_Group(&gsm);

  const TDynArray golden = ReadDataFile("wqrt_after_ip_gsm.bin");
  ASSERT_EQ(golden.size(), static_cast<size_t>(kWQRTImageSize));
  const TDynArray stored = StoredRecord(*panel);
  ASSERT_EQ(stored.size(), golden.size());
  for (size_t a = 0; a < golden.size(); ++a) ASSERT_EQ(stored[a], golden[a]) << a;
  // Four setters were called, so at least four update events are due. The exact number is left
  // open.
  EXPECT_GE(updates, 4);
  // No refill has taken place, so this shows that the setters update the panel's own objects along
  // with the record.
  EXPECT_EQ(panel->GetGSM_903_MG()->SiteName(), "Depot");
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(0)->Password(), "ABCDEF");

  // The voice module's writers write nothing: the family has no map for its settings.
  TY43_BDMQ4 voice;
  voice.SetMessage_Repeat(3);
  voice.SetMax_Dialing_Attempts(9);
  panel->SetBDMQ4(&voice);
  EXPECT_TRUE(StoredRecord(*panel) == golden);
  EXPECT_EQ(panel->GetBDMQ4()->Message_Repeat(), 0);
}

// With ChangedStatusOnly set, the new status of receiver 2 has to reach both data stream records,
// the device image and the file image without raising the update event that the ordinary writers
// raise.
TEST(WQRTIPAndGSM, ARegistrationStatusListStoresNothingFurther) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  TPanel_IPReceiverList receivers;
  receivers.CopyList(panel->GetIPReceiverList());
  receivers.ResetChanged();
  // 32 is bit 5, and receiver 2's status byte is at 2566, two past receiver 1's at 2564.
  receivers.GetItem(1)->SetRegistrationStatus(32);
  receivers.GetItem(1)->SetChanged(true);
  receivers.ChangedStatusOnly = true;
  panel->SetIPReceiverList(&receivers);
  for (TDataType type : {TDataType::dtFile, TDataType::dtDevice})
    EXPECT_EQ(StoredRecord(*panel, type).at(2566), 32);
  EXPECT_EQ(panel->EEpromManager()->EEpromDevice().Bytes().at(2566), 32);
  EXPECT_EQ(FileImage(*panel).at(2566), 32);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(panel->GetIPReceiverList()->GetItem(1)->RegistrationStatus(), 32);
}

TEST(WQRTIPAndGSM, ATextLongerThanItsFieldChangesNothing) {
  struct Case {
    const char* field;
    size_t limit;
    char fill;
    std::function<void(TWQRTTestPanel&, const std::string&)> write;
    std::function<std::string(TWQRTTestPanel&)> read;
  };
  // The limits count characters. Phone digits go two to a byte, so 32 of them fill 16 bytes, while
  // a password character takes a whole byte.
  const std::vector<Case> cases = {
      {"SMSPhoneNumber", 32, '1', [](TWQRTTestPanel& p, const std::string& t) { p.SetSMSPhoneNumber(t, 2); },
       [](TWQRTTestPanel& p) { return Destination(*p.GetGSM_903_MG(), 1)->PhoneNumber(); }},
      {"InstallerPassword", 16, 'q', [](TWQRTTestPanel& p, const std::string& t) { p.SetGSMInstallerPassword(t); },
       [](TWQRTTestPanel& p) { return p.GetGSM_903_MG()->InstallerPassword(); }},
      {"EndUserPassword", 16, 'q', [](TWQRTTestPanel& p, const std::string& t) { p.SetGSMEndUserPassword(t); },
       [](TWQRTTestPanel& p) { return p.GetGSM_903_MG()->EndUserPassword(); }},
  };
  for (const Case& c : cases) {
    auto panel = FilledPanel();
    // The image and the held value are both recorded before the write, since a refused text must
    // leave the stored bytes and the panel's object alone.
    const TDynArray before = FileImage(*panel);
    const std::string held = c.read(*panel);
    try {
      c.write(*panel, std::string(c.limit + 1, c.fill));
      // Reached only when the overlong text was accepted. It records the failure and lets the
      // remaining checks and cases run.
      ADD_FAILURE() << c.field << ": no exception";
    } catch (const foundation::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("qqq"), std::string::npos) << e.what();  // never the value
    }
    EXPECT_EQ(c.read(*panel), held) << c.field;
    EXPECT_TRUE(FileImage(*panel) == before) << c.field;
    // The full length fits, and reads back.
    c.write(*panel, std::string(c.limit, c.fill));
    panel->FillThePanel();
    EXPECT_EQ(c.read(*panel), std::string(c.limit, c.fill)) << c.field;
  }
}

// Its zone reader raises once the zones are read, when asked to.
class TThrowingZonesPanel : public TWQRTTestPanel {
 public:
  bool Throw = false;

 protected:
  void FillZoneProgrammingGroup() override {
    // The base reader runs first, so the zones are already in the target list when the exception
    // leaves. That lets the test check the filled list in the raising case too.
    TWQRTTestPanel::FillZoneProgrammingGroup();
    if (Throw) throw foundation::Exception("zone reader");
  }
};

// Fills a caller's list from the device image, once normally and once with the zone reader
// raising. Either way the panel must end up with its own list and its own image selected again.
TEST(WQRTIPAndGSM, ListFillsReadTheChosenImageIntoTheCallersObjects) {
  for (bool raises : {false, true}) {
    auto panel = CreatePanelObject<TThrowingZonesPanel>();
    panel->UseDefaultFile(DataFile("wqrt_defaults.dft"));
    panel->FillThePanel();
    TDynArray device = panel->EEpromManager()->EEpromDevice().Bytes();
    // Exactly 16 characters, so the blanks overwrite what is left of the old label. Only the
    // device image gets it; the file image keeps "Front Door", and the label thus tells which
    // image was read.
    const std::string label = "Device Door     ";
    std::copy(label.begin(), label.end(), device.begin() + 16);
    panel->EEpromManager()->EEpromDevice().SetBytes(device);
    // Remembered by address, because the check afterwards is that the panel has the very same list
    // object back and not merely an equal one.
    TZoneList* own = panel->GetZoneList();
    // Switched on only now, as the panel's own first fill above has to succeed.
    panel->Throw = raises;

    TZoneList list;
    try {
      panel->FillZoneList(&list, TEEpromFileType::eeDevice, true);
      // Control gets here only when nothing was raised, so this fails if an expected exception did
      // not come.
      EXPECT_FALSE(raises);
    } catch (const foundation::Exception&) {
      EXPECT_TRUE(raises);
    }
    ASSERT_EQ(list.Count(), 32);
    EXPECT_EQ(netmsg::WideToUtf8(list.GetItem(0)->ZoneLabel()), "Device Door");
    EXPECT_EQ(netmsg::WideToUtf8(list.GetItem(1)->ZoneLabel()), "Kitchen");
    // These three checks hold for the raising run as well: own list back, its contents untouched
    // by the device label, and the file image selected.
    EXPECT_EQ(panel->GetZoneList(), own);
    EXPECT_EQ(netmsg::WideToUtf8(own->GetItem(0)->ZoneLabel()), "Front Door");
    EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  }

  auto panel = FilledPanel();
  // eeKeepFile has no image: every byte reads 0.
  TGSM_903_WQ gsm;
  panel->FillGSM903MGProgramming(&gsm, TEEpromFileType::eeKeepFile, true);
  EXPECT_EQ(gsm.FailTimer(), 0);
  EXPECT_EQ(gsm.AccessPointName(), "");
  // The panel's own settings still hold 10, so the fill went to the caller's object alone.
  EXPECT_EQ(panel->GetGSM_903_MG()->FailTimer(), 10);

  // The three IP objects together, from the file image.
  TPanel_IPReportingOptions options;
  TCommReportingAccountList accounts;
  TPanel_IPReceiverList receivers;
  panel->FillIPReportingList(&options, &accounts, &receivers, TEEpromFileType::eeFile, true);
  EXPECT_EQ(options.EnableIPReporting(), erEnabled);
  EXPECT_EQ(accounts.GetItem(0)->Comm_ReportingAccountNum(), "1234");
  EXPECT_EQ(receivers.GetItem(0)->Password(), "1A2B");
  EXPECT_EQ(panel->GetIPReceiverList()->Count(), 2);

  // One object missing: nothing.
  TMGPanelSetting setting;
  TMGCommunicationSetting communication;
  // The values of fresh objects are noted instead of assumed, to compare with after the call that
  // must do nothing.
  const std::string freshID = setting.PanelID();
  const std::string freshAccount = communication.Comm_Partition2AccountNum();
  // The missing timing object stops the whole fill, including the two objects that were given.
  // With all three present, the call further down fills them.
  panel->FillPanelSettings(&setting, nullptr, &communication, TEEpromFileType::eeFile, true);
  EXPECT_EQ(setting.PanelID(), freshID);
  EXPECT_EQ(communication.Comm_Partition2AccountNum(), freshAccount);
  TMGPanelTiming timing;
  panel->FillPanelSettings(&setting, &timing, &communication, TEEpromFileType::eeFile, false);
  EXPECT_EQ(setting.PanelID(), "12AB");
  EXPECT_EQ(communication.Comm_Partition2AccountNum(), "0ABC");
  EXPECT_EQ(timing.EntryDelay1(), 30);
}

}  // namespace wq_rt_ip_gsm_test
}  // namespace panel::wqrt_testing
