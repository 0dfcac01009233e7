// The LP896 communicator settings and the items of its lists: the stream against fixtures
// assembled by hand (tests/data/build_options_fixtures.py), the dotted addresses and their
// bytes through Assign, the SMS phone's flag bits, the reportable code, the counts and the
// comparisons.
#include "options_test_support.h"

#include "netmsg/published_properties.h"
#include "panel/options/lp896_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace panel {
namespace options_lp896_settings_test {

using foundation::THalvionObject;

// Reads a whole fixture file as bytes, from the folder in HRVS_TEST_DATA or else from a path
// relative to the working directory. A file that cannot be opened gives an empty string and no
// error, so the caller has to test the size.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "panel/tests/data") + "/options_streams_fuzz/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LP896Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

// Every field set, the lists sized as the LP896 panel sizes them (the values match the
// fixture script).
void Fill(TLP896PanelSetting& s) {
  // The counts come first because they size the lists: the GetItem calls at the end reach phone 7
  // and SIM card 1, which do not exist in a new setting.
  s.SetNbrSIMCards(2);
  s.SetNbrReportingSequences(2);
  s.SetNbrSMSPhone(8);
  s.SetIPPassword("7391");
  s.SetHLCPollingTime(300);
  s.SetDHCPEnabled(true);
  s.SetIPAddress("192.168.1.10");
  s.SetSubnetMask("255.255.255.0");
  s.SetGateway("192.168.1.1");
  s.SetDNSAddress("8.8.8.8");
  s.SetSoftwarePort(10000);
  s.SetHTTPPort(80);
  s.SetHTTPSEnabled(true);
  s.SetOtherLanguageEnabled(true);
  s.SetIPWebPageLanguage(u"Deutsch");
  s.SetHTTPSPort(443);
  s.SetIPAndGPRSModuleNetworkFailureTime(30);
  s.SetSerialComBaudRateBetweenLP896andPC(57600);
  s.SetLandlineMonitoringEnable(true);
  s.SetTroubleReportingEnable(true);
  s.SetLocalEventAccountNumber("1234");
  s.SetLocalEventsSequenceToUseWhenReporting(2);
  s.SetDialerDialToneFrequency1(350);
  s.SetDialerDialToneFrequency2(440);
  s.SetDialerHandshakeOffHookDuration(1000);
  s.SetDialerHandshakeTone1Frequency(1400);
  s.SetDialerHandshakeTone1Duration(100);
  s.SetDialerHandshakePauseDuration(250);
  s.SetDialerHandshakeTone2Frequency(2300);
  s.SetDialerHandshakeTone2Duration(120);
  s.SetDialerKissoffToneFrequency(1401);
  s.SetDialerKissoffToneDuration(750);
  s.SetDialerSensitivityAttenuation(true);
  s.SetPrePaidNotificationSMSPhoneTrigger1("5550101");
  s.SetPrePaidNotificationSMSPhoneTrigger2("5550102");
  s.SetGPRSModulePassword("gprs9");
  // Differs from the other software port, 10000, so that a mix-up of the two fields would show in
  // the stream.
  s.SetGPRSSoftwarePort(10001);
  s.SetGPRSModuleResetCIDCode(305);
  s.SetGPRSDNSAddress("10.0.0.53");
  s.SetGPRSIPAddressStatus("10.0.0.7");
  s.SetEthernetIPAddressStatus("192.168.1.11");
  s.SetEthernetSubnetMaskStatus("255.255.0.0");
  s.SetEthernetGatewayStatus("192.168.1.254");
  s.SetEthernetDNSAddressStatus("8.8.4.4");
  s.SetSMSLanguage(7);
  s.SetRT6_RT3_Enabled(true);
  s.SetRT6_Enabled(true);
  s.SetRT3_Enabled(true);
  s.SetRT6_RT3_ReportPanelTestEnabled(true);
  // One item in each list is edited, at the last index for the SIM cards and phones and at the
  // first for the sequences; the other items keep their defaults.
  s.SIMCardList()->GetItem(1)->SetAPNSiteName("internet.example");
  s.SIMCardList()->GetItem(1)->SetPINLock("0000");
  s.ReportingSequenceList()->GetItem(0)->SetTelephoneNumber("5550199");
  s.ReportingSequenceList()->GetItem(0)->SetBackup2NumberOfAttempts(5);
  s.SMSPhoneList()->GetItem(7)->SetPhoneNumber("5557007");
  s.SMSPhoneList()->GetItem(7)->SetActive(true);
  // Stands last because the setters above mark the setting. The Assign test relies on it when it
  // expects an unmarked copy.
  s.SetChanged(false);
}

// Gives a published property as text, so that two objects of one class can be compared property by
// property. Ordinals print as numbers, narrow strings as they are, and wide strings as their code
// units: "De" becomes "68,101,".
std::string PropertyText(const netmsg::TPropInfo& p, const THalvionObject& o) {
  if (p.Kind != netmsg::TPropKind::String) return std::to_string(p.GetOrd(o));
  if (!p.Wide) return p.GetAnsi(o);
  std::string text;
  for (char16_t c : p.GetWide(o)) text += std::to_string(static_cast<int>(c)) + ",";
  return text;
}

TEST_F(LP896Test, TheSettingAndAnActivePhoneWriteTheAssembledBytesAndReadBack) {
  TLP896PanelSetting setting;
  Fill(setting);
  // A property added to or dropped from the class changes this count, which is easier to read than
  // the byte mismatch that would follow.
  EXPECT_EQ(setting.ClassInfo().Props().size(), 46u);
  TLP896SMSPhone phone;
  phone.SetPhoneNumber("5557001");
  phone.SetActive(true);
  phone.SetReportAlarm(true);
  phone.SetReportTrouble(true);
  phone.SetDescription(u"Night guard");
  phone.SetChanged(false);

  const auto& streamed = StreamedOptionClasses();
  // The first pair spells out its type, so the second can stand in bare braces and both objects
  // are seen through the common root.
  for (const auto& [file, object] : {std::pair<const char*, const THalvionObject*>{"TLP896PanelSetting.bin", &setting},
                                     {"TLP896SMSPhone_active.bin", &phone}}) {
    const std::string seed = Fixture(file);
    // A missing fixture arrives as an empty string, so this ends the test before its first byte is
    // used as an index.
    ASSERT_GT(seed.size(), 1u) << file;
    // The first byte of a fixture is the index of the class in StreamedOptionClasses(), and the
    // rest is the object's stream, so reordering that list breaks the fixtures. The cast matters
    // because a plain char may be signed, and an index above 127 would turn negative.
    ASSERT_LT(static_cast<uint8_t>(seed[0]), streamed.size()) << file;
    EXPECT_EQ(streamed[static_cast<uint8_t>(seed[0])], &object->ClassInfo()) << file;
    // Compares the exact bytes, so a change of format fails here even if the new code can read its
    // own output.
    EXPECT_EQ(testing::WriteData(*object), seed.substr(1)) << file;

    // Read from the fixture and not from the bytes just written, so that a mistake made alike in
    // writing and reading cannot cancel itself out.
    std::unique_ptr<THalvionObject> fresh = testing::Create(object->ClassInfo());
    testing::ReadData(*fresh, seed.substr(1));
    for (const netmsg::TPropInfo* p : object->ClassInfo().Props()) {
      if (p->Name == "Changed") continue;
      EXPECT_EQ(PropertyText(*p, *fresh), PropertyText(*p, *object)) << file << " " << p->Name;
    }
  }
  // The phone's Active is streamed once, at the item root's place.
  int actives = 0;
  // The comparison adds 1 or 0, so the sum counts the properties of that name; a second one in the
  // derived class would give 2.
  for (const netmsg::TPropInfo* p : phone.ClassInfo().Props()) actives += p->Name == "Active";
  EXPECT_EQ(actives, 1);
}

// Address text, bytes and Assign: the text setter sets the bytes (each part's low 8 bits, a
// part that is no number 0), a byte setter leaves the text, Assign rebuilds the text from the
// source's bytes.
TEST_F(LP896Test, AddressTextBytesAndAssign) {
  struct Case {
    const char* text;
    int byteIndex;  // 0: no byte set afterwards
    uint8_t byteValue;
    uint8_t bytes[4];
    const char* assigned;
  };
  const Case cases[] = {
      {"192.168.1.10", 0, 0, {192, 168, 1, 10}, "192.168.001.010"},
      {"10.0.0.254", 1, 11, {11, 0, 0, 254}, "011.000.000.254"},
      {" 300.1.x.4", 0, 0, {44, 1, 0, 4}, "044.001.000.004"},
      {"1.2.3.4", 5, 9, {1, 2, 3, 4}, "001.002.003.004"},  // index outside 1..4: ignored
      {"1.2.3.4", 0, 9, {1, 2, 3, 4}, "001.002.003.004"},
  };
  for (const Case& c : cases) {
    TLP896PanelSetting source;
    source.SetGateway(c.text);
    source.SetEthernetDNSAddressStatus(c.text);
    // Index 0 skips the byte setters, so the 9 in the last row is not applied.
    if (c.byteIndex) {
      source.SetGatewayValues(c.byteIndex, c.byteValue);
      source.SetEthernetDNSAddressStatusValues(c.byteIndex, c.byteValue);
    }
    EXPECT_EQ(source.Gateway(), c.text);
    // Byte numbers run from 1 to 4 and the expected array from 0, hence k - 1.
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(source.GetGatewayValues(k), c.bytes[k - 1]) << c.text << " byte " << k;
      EXPECT_EQ(source.GetEthernetDNSAddressStatusValues(k), c.bytes[k - 1]) << c.text << " byte " << k;
    }
    // An index on either side of 1..4 reads 0, not a neighbouring byte.
    EXPECT_EQ(source.GetGatewayValues(0), 0);
    EXPECT_EQ(source.GetGatewayValues(5), 0);

    TLP896PanelSetting copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Gateway(), c.assigned) << c.text;
    EXPECT_EQ(copy.EthernetDNSAddressStatus(), c.assigned) << c.text;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(copy.GetGatewayValues(k), c.bytes[k - 1]) << c.text;
  }
}

TEST_F(LP896Test, AssignCopiesEveryFieldTheCountsTheListsAndTheChangedFlag) {
  TLP896PanelSetting source;
  Fill(source);
  TLP896PanelSetting copy;
  copy.Assign(source);
  // Fill left the source unmarked, and the copy has to take that state over although its fields
  // have just changed.
  EXPECT_FALSE(copy.Changed());
  // The texts are rebuilt from the bytes, so the copy differs from its source in them only.
  EXPECT_TRUE(copy.IsDifferent(&source));
  // These six lines give the source the copy's padded texts; the bytes stay the same. The Ethernet
  // status addresses need no such line: their texts still differ, but the comparison leaves them
  // out.
  source.SetIPAddress(copy.IPAddress());
  source.SetSubnetMask(copy.SubnetMask());
  source.SetGateway(copy.Gateway());
  source.SetDNSAddress(copy.DNSAddress());
  source.SetGPRSDNSAddress(copy.GPRSDNSAddress());
  source.SetGPRSIPAddressStatus(copy.GPRSIPAddressStatus());
  EXPECT_FALSE(copy.IsDifferent(&source));
  EXPECT_EQ(copy.SubnetMask(), "255.255.255.000");
  EXPECT_EQ(copy.IPAddress(), "192.168.001.010");
  EXPECT_EQ(copy.EthernetGatewayStatus(), "192.168.001.254");
  EXPECT_EQ(copy.IPWebPageLanguage(), u"Deutsch");
  EXPECT_EQ(copy.NbrSMSPhone(), 8u);
  EXPECT_EQ(copy.NbrReportingSequences(), 2u);
  ASSERT_EQ(copy.SMSPhoneList()->Count(), 8);
  ASSERT_EQ(copy.SIMCardList()->Count(), 2);
  ASSERT_EQ(copy.ReportingSequenceList()->Count(), 2);
  EXPECT_TRUE(copy.SMSPhoneList()->GetItem(7)->Active());
  EXPECT_EQ(copy.SIMCardList()->GetItem(1)->PINLock(), "0000");
  EXPECT_EQ(copy.ReportingSequenceList()->GetItem(0)->Backup2NumberOfAttempts(), 5);
  EXPECT_FALSE(copy.SMSPhoneList()->GetItem(7)->Changed());

  source.SetChanged(true);  // (the address setters above marked it already)
  TLP896PanelSetting marked;
  marked.Assign(source);
  EXPECT_TRUE(marked.Changed());
}

// A comparison made through the object root (as a holder or a list makes it) sees the fields.
TEST_F(LP896Test, TheComparisonThroughTheRootSeesFieldsAndLeavesOutWhatItShould) {
  TLP896PanelSetting a;
  TLP896PanelSetting b;
  // Made equal first, so that a difference found below comes from the field just edited.
  b.No = a.No;
  const THalvionObject& root = a;
  EXPECT_FALSE(root.IsDifferent(&b));
  b.SetGPRSModulePassword("x");
  EXPECT_TRUE(root.IsDifferent(&b));
  // Each edit is undone before the next, so that the last comparison of the two settings speaks
  // for the left-out fields alone.
  b.SetGPRSModulePassword("");
  b.SetNbrSMSPhone(8);  // one side's list longer: compared over the items both have
  a.SetNbrSMSPhone(8);
  // The edit sits inside a list item, so the setting's comparison has to go down into its lists.
  b.SMSPhoneList()->GetItem(3)->SetReportAlarm(true);
  EXPECT_TRUE(root.IsDifferent(&b));
  b.SMSPhoneList()->GetItem(3)->SetReportAlarm(false);
  // Left out of the comparison.
  b.SetIPWebPageLanguage(u"x");
  b.SetEthernetIPAddressStatus("1.2.3.4");
  // A byte setter leaves the gateway text alone, and the comparison looks at the text, so this
  // byte goes unseen.
  b.SetGatewayValues(2, 7);
  EXPECT_FALSE(root.IsDifferent(&b));
  EXPECT_TRUE(root.IsDifferent(nullptr));
}

TEST_F(LP896Test, CountsAppendItemsAndOnlyRealChangesMarkTheSetting) {
  TLP896PanelSetting s;
  EXPECT_EQ(s.SMSLanguageList().size(), 31u);
  EXPECT_EQ(s.SMSLanguageList().front(), "00 - English");
  // The numbering starts at 00, so the last of the 31 entries carries 30.
  EXPECT_EQ(s.SMSLanguageList().back(), "30 - Macedonian");
  EXPECT_EQ(s.IPAddress(), "000.000.000.000");
  EXPECT_EQ(s.SMSPhoneList()->Count(), 0);

  s.SetNbrSMSPhone(8);
  // The count is a target, not an amount to add: a second 8 leaves 8 items.
  s.SetNbrSMSPhone(8);
  s.SetIPWebPageLanguage(u"Deutsch");
  EXPECT_EQ(s.SMSPhoneList()->Count(), 8);
  // Neither sizing the list nor setting the web page language marks the setting.
  EXPECT_FALSE(s.Changed());

  // An item edited in place marks the setting.
  s.SMSPhoneList()->GetItem(2)->SetActive(true);
  EXPECT_TRUE(s.Changed());

  // A list handed over is copied into the held one, which stays the same object.
  s.SetChanged(false);
  TLP896SMSPhoneList edited;
  // A copy with its own items, so the edit on the next line leaves the held list as it was and the
  // setter finds a real difference.
  edited.Assign(*s.SMSPhoneList());
  edited.GetItem(4)->SetPhoneNumber("5550004");
  // Remembered to show that a pointer to the held list stays good after the setter.
  const TLP896SMSPhoneList* held = s.SMSPhoneList();
  s.SetSMSPhoneList(&edited);
  EXPECT_EQ(s.SMSPhoneList(), held);
  EXPECT_EQ(s.SMSPhoneList()->GetItem(4)->PhoneNumber(), "5550004");
  EXPECT_TRUE(s.Changed());
  s.SetChanged(false);
  // The held list now equals the edited one, so nothing is marked, and a null list is ignored as
  // well.
  s.SetSMSPhoneList(&edited);
  s.SetSMSPhoneList(nullptr);
  EXPECT_FALSE(s.Changed());
}

// The SMS phone's flags are bits of EventCallDirection (Active: bit 7 clear).
TEST_F(LP896Test, SMSPhoneFlagBits) {
  using Setter = void (TLP896SMSPhone::*)(bool);
  struct Case {
    uint8_t start;
    Setter set;
    bool value;
    uint8_t expected;
  };
  // Active works the other way round from the report flags: on clears bit 7 and off sets it.
  // Starting from 4, off gives 4 + 128 = 132, with the trouble flag kept. Clearing the arming
  // flag, worth 2, takes 15 to 13.
  const Case cases[] = {
      {128, &TLP896SMSPhone::SetActive, true, 0},
      {0, &TLP896SMSPhone::SetReportTrouble, true, 4},
      {4, &TLP896SMSPhone::SetActive, false, 132},
      {0, &TLP896SMSPhone::SetReportAlarm, true, 1},
      {0, &TLP896SMSPhone::SetReportArmingDisarming, true, 2},
      {0, &TLP896SMSPhone::SetReportTroubleRestore, true, 8},
      {15, &TLP896SMSPhone::SetReportArmingDisarming, false, 13},
      {128, &TLP896SMSPhone::SetReportAlarm, false, 128},  // already clear: nothing
      {0, &TLP896SMSPhone::SetActive, true, 0},            // already active: nothing
  };
  for (const Case& c : cases) {
    TLP896SMSPhone phone;
    phone.SetEventCallDirection(c.start);
    // Cleared after the whole byte is set, so that a mark can come from the flag setter alone.
    phone.SetChanged(false);
    (phone.*c.set)(c.value);
    EXPECT_EQ(phone.EventCallDirection(), c.expected) << int(c.start) << " -> " << int(c.expected);
    EXPECT_EQ(phone.Changed(), c.start != c.expected) << int(c.start) << " -> " << int(c.expected);
  }
  const TLP896SMSPhone fresh;
  EXPECT_EQ(fresh.EventCallDirection(), 128);
  EXPECT_FALSE(fresh.Active() || fresh.ReportAlarm() || fresh.ReportArmingDisarming() || fresh.ReportTrouble() ||
               fresh.ReportTroubleRestore());
  TLP896SMSPhone all;
  // 15 is 1 + 2 + 4 + 8, the four report flags, and leaves bit 7 clear, so the phone is active
  // too.
  all.SetEventCallDirection(15);
  EXPECT_TRUE(all.Active() && all.ReportAlarm() && all.ReportArmingDisarming() && all.ReportTrouble() &&
              all.ReportTroubleRestore());
}

TEST_F(LP896Test, ItemsReportableCodeAndSequenceDefaults) {
  TLP896ReportableCode code;
  // The code is cut to its first three characters before it is stored.
  code.SetCID("1301");
  EXPECT_EQ(code.CID(), "130");
  EXPECT_TRUE(code.Changed());
  code.SetChanged(false);
  // The code it already holds is no change, and a new description does not mark the object at all.
  code.SetCID("130");
  code.SetDescription(u"Burglary");
  EXPECT_FALSE(code.Changed());
  TLP896ReportableCode other;
  other.No = code.No;
  other.SetCID("130");
  EXPECT_FALSE(code.IsDifferent(&other));  // descriptions differ only
  other.SetEnabled(true);
  EXPECT_TRUE(code.IsDifferent(&other));

  // Assign takes the source's changed flag.
  TLP896ReportableCode copy;
  // Marks the copy beforehand, so that the false after Assign shows the flag was taken from the
  // source.
  copy.SetEnabled(true);
  copy.Assign(code);
  EXPECT_FALSE(copy.Changed());
  EXPECT_EQ(copy.Description(), u"Burglary");

  const TLP896ReportingSequence sequence;
  EXPECT_EQ(sequence.ChannelType(), 0);
  EXPECT_EQ(sequence.PrimaryNumberOfAttempts(), 1);
  EXPECT_EQ(sequence.Backup1NumberOfAttempts(), 1);
  EXPECT_EQ(sequence.Backup2NumberOfAttempts(), 1);
}

// Synchronising from a shorter list assigns the items both lists have and leaves the rest.
TEST_F(LP896Test, SyncListAssignsOnlyTheIndexesBothListsHave) {
  TLP896SIMCardList target;
  target.CreateItems(&TLP896SIMCard::StaticClassInfo(), 2);
  // Written at an index the source lacks, so SyncList must leave it alone.
  target.GetItem(1)->SetPUKLock("99999999");
  TLP896SIMCardList source;
  source.CreateItems(&TLP896SIMCard::StaticClassInfo(), 1);
  source.GetItem(0)->SetAPNSiteName("apn");
  target.SyncList(&source);
  EXPECT_EQ(target.GetItem(0)->APNSiteName(), "apn");
  EXPECT_EQ(target.GetItem(1)->PUKLock(), "99999999");
  // The look-up by number has to give the very object that index 1 gives, so the number still fits
  // its item after the synchronising.
  EXPECT_EQ(target.GetItemsWithNo(target.GetItem(1)->No), target.GetItem(1));
}

}  // namespace options_lp896_settings_test
}  // namespace panel
