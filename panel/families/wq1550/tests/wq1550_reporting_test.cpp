// The WQ1550 site name, SIM cards, personal reporting and central-station receivers against
// record types 15, 17, 18, 20, 21, 22 and 26: the goldens are put together by hand from the
// byte layouts (telephone numbers two digit codes a byte, high nibble first; receiver
// passwords two digits a byte; addresses last octet first; numbers low byte first).
#include "panel/families/wq1550/wq1550_panel.h"

#include "foundation/errors.h"
#include "panel/ds_memory_stream.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/wq1550_reporting.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_reporting_test {

using wq1550_testing::AttachDefaults;
using wq1550_testing::PutDefault;
using wq1550_testing::StoredGroup;
using wq1550_testing::TempFolder;
using wq1550_testing::TGroupKey;
using wq1550_testing::WrittenGroups;

// Bytes followed by zeros up to Length.
TDynArray Zeros(TDynArray Bytes, size_t Length) {
  // A longer input would be cut to Length, so Length must be at least the size of Bytes.
  Bytes.resize(Length, 0);
  return Bytes;
}
// A label of plain low bytes, blank-padded to Length.
TDynArray Label(const std::string& Text, size_t Length = 32) {
  // Text must fit in Length, because the copy below does not check it.
  TDynArray bytes(Length, ' ');
  std::copy(Text.begin(), Text.end(), bytes.begin());
  return bytes;
}
TDynArray Joined(std::initializer_list<TDynArray> Parts) {
  TDynArray all;
  for (const TDynArray& part : Parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// No counts from 1 and the list from 0. An item of another type comes back as null, which the
// callers do not test for. Entry works the same way.
TWQ1550SIMCard* Card(TWQ1550SiteName& Site, int No) {
  return dynamic_cast<TWQ1550SIMCard*>(Site.SIMCardList()->GetItem(No - 1));
}
TWQ1550PersonalReporting* Entry(TWQ1550PersonalReportingList& List, int No) {
  return dynamic_cast<TWQ1550PersonalReporting*>(List.GetItem(No - 1));
}

// A panel of the product whose labels are the plain low bytes of their characters, over a
// store whose default image holds a GSM band, a personal reporting group and the GSM presence.
class WQ1550Reporting : public ::testing::Test {
 protected:
  // Starts each test in the layout of compatibility 3; the receiver tests replace this panel with
  // one for their own parameter.
  void SetUp() override { panel = MakePanel(); }
  // The order matters: the identifiers and the default image must be in place before FillThePanel,
  // which reads the records into the objects.
  TPanelPtr<TWQ1550Panel> MakePanel(uint16_t Compatibility = 3) {
    auto made = CreatePanelObject<TWQ1550Panel>();
    made->SetProductID(45412);
    made->PanelRadicalCompatibilityID = 1;
    made->PanelCompatibilityID = Compatibility;
    TRecordTypeGroupList defaults;
    // Byte 0 is the band code. The 0x55 beside it is a marker that a later band write has to leave
    // alone.
    PutDefault(defaults, 21, 1, 6, {7, 0x55});
    // Bytes 28 and 29 are the event selections A and B. With A at 0xFF, a test that wants a single
    // event has to switch the others off, and B's 0x1B shows whether an untouched selection
    // survives.
    TDynArray personal(32, 0);
    personal[28] = 0xFF;
    personal[29] = 0x1B;
    PutDefault(defaults, 17, 1, 0, personal);
    // This group is what makes GSM_ModulePresence true after a fill.
    PutDefault(defaults, 22, 1, 14, {0x07, 0});
    AttachDefaults(*made, folder, defaults);
    made->FillThePanel();
    return made;
  }
  // The record types saved and loaded into a fresh panel's store, then filled.
  TPanelPtr<TWQ1550Panel> Reloaded(std::initializer_list<int32_t> Types, uint16_t Compatibility = 3) {
    // No default image is attached here, so what the fresh panel reads for these types comes from
    // the streams and not from the defaults of the first panel.
    auto fresh = CreatePanelObject<TWQ1550Panel>();
    fresh->SetProductID(45412);
    fresh->PanelRadicalCompatibilityID = 1;
    fresh->PanelCompatibilityID = Compatibility;
    // Each type is carried over through a stream of its own; a type missing from the list does not
    // reach the fresh panel.
    for (int32_t type : Types) {
      bool isNew = false;
      TDSMemoryStream ms;
      panel->DSMan()->RTGList().GetRecordTypeList(type, isNew)->SaveToStream(ms);
      fresh->DSMan()->RTGList().GetRecordTypeList(type, isNew)->LoadFromStream(ms);
    }
    // Has to follow the loads, since the fill turns the loaded records into objects.
    fresh->FillThePanel();
    return fresh;
  }
  // Declared before panel so that it is destroyed after it: members go in reverse order, and the
  // panel's default image was attached through this folder.
  TempFolder folder;
  TPanelPtr<TWQ1550Panel> panel;
};

TEST(WQ1550DigitCodecs, TelephoneNumbers) {
  struct Case {
    std::string number;
    TDynArray bytes;
    std::string reads;
  };
  // Forty digits are eight more than the 16 bytes can hold at two codes a byte.
  const std::string forty = "1234567890123456789012345678901234567890";
  // Digits 1 to 9 are their own codes, 0 is 10, '*' is 11, '#' is 12, 'P' and 'p' are 13 and '+'
  // is 14. Code 0 is a blank, which is why the digit 0 needs another code. "12*0#" becomes 0x12,
  // 0xBA, 0xC0, where the last nibble is filling that the reader drops. Lower-case 'p' comes back
  // as 'P'.
  const Case cases[] = {
      {"123*#", {0x12, 0x3B, 0xC0}, "123*#"},
      {"12*0#", {0x12, 0xBA, 0xC0}, "12*0#"},
      {"P+p 9", {0xDE, 0xD0, 0x90}, "P+P 9"},
      {"", {}, ""},
      {"45", {0x45}, "45"},
      {forty, {0x12, 0x34, 0x56, 0x78, 0x9A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x12},
       forty.substr(0, 32)},
  };
  for (const Case& c : cases) {
    // Packs and then unpacks the same number, so the bytes and the text are checked together. A
    // number over 32 characters is cut, not refused.
    const auto packed = WQ1550PhoneNumberBytes(c.number);
    EXPECT_EQ(TDynArray(packed.begin(), packed.end()), Zeros(c.bytes, 16)) << c.number;
    EXPECT_EQ(WQ1550PhoneNumberText(packed), c.reads) << c.number;
  }
  // Nibble 15 reads as the two characters "15"; blanks inside stay.
  EXPECT_EQ(WQ1550PhoneNumberText(Zeros({0x1F, 0x02}, 16)), "115 2");
  // 'x' has no code, so the number is refused as a whole instead of being stored with a gap.
  EXPECT_THROW(WQ1550PhoneNumberBytes("12x"), foundation::Exception);
}

TEST(WQ1550DigitCodecs, ReceiverPasswords) {
  struct Case {
    std::string password;
    bool sms;
    TDynArray bytes;
    std::string reads;
  };
  // As in telephone numbers, 0 is stored as 10 and code 0 reads as a blank. The flag changes what
  // 'A' becomes: 10 for an IP receiver, so "A0" is 0xAA and reads "00", but 0 for an SMS receiver,
  // so it is 0x0A and reads " 0". Unlike a telephone number, a password with an unknown character
  // is not refused: the 'x' of "1x2" is stored as a blank.
  const Case cases[] = {
      {"1230", false, {0x12, 0x3A}, "1230"},
      {"A0", false, {0xAA}, "00"},
      {"A0", true, {0x0A}, " 0"},
      {"1x2", false, {0x10, 0x20}, "1 2"},
      {"", true, {}, ""},
  };
  for (const Case& c : cases) {
    const auto packed = WQ1550PasswordBytes(c.password, c.sms);
    EXPECT_EQ(TDynArray(packed.begin(), packed.end()), Zeros(c.bytes, 16)) << c.password;
    EXPECT_EQ(WQ1550PasswordText(packed), c.reads) << c.password;
  }
  // Nibbles 11 to 15 read as nothing.
  EXPECT_EQ(WQ1550PasswordText(Zeros({0xB1, 0xF2}, 16)), "12");
}

TEST_F(WQ1550Reporting, SiteNameSIMCardsAndPersonalReportingHandedBack) {
  TWQ1550SiteName site;
  site.Assign(*panel->SiteName());
  // The 7 comes from the default image. The edit below chooses another band, which is stored as 1.
  EXPECT_EQ(Card(site, 1)->ConsoleGSMBand(), gb850MHz_1900MHz);  // byte 0 = 7
  site.SetPCSoftwarePhone("123*#");
  site.SetServiceCallPhone("5551234");
  site.SetConsoleSiteName(u"Main Office");
  TWQ1550SIMCard* one = Card(site, 1);
  one->SetConsoleSMSTelephoneNumber("+15145550000");
  // The octet number k runs from 1 to 4, so the array is indexed with k - 1.
  for (int k = 1; k <= 4; ++k) one->SetIPAddress(k, TDynArray{10, 0, 0, 7}[static_cast<size_t>(k) - 1]);
  // 4660 is 0x1234, which makes the byte order visible in the record: 0x34, then 0x12.
  one->SetConsoleIPPort(4660);
  one->SetConsoleGSMBand(gb900MHz_1800MHz);
  one->SetAPNSiteName("internet.example");
  one->SetAPNUserName("user");
  one->SetAPNPassword("s3cret");
  one->SetProviderName("Carrier");
  one->SetProviderPhoneNumber("611");
  const std::string forty = "1234567890123456789012345678901234567890";
  // The only edit on card 2, so one group of record 2 is expected among the written ones.
  Card(site, 2)->SetConsoleSMSTelephoneNumber(forty);
  // Compares the copy with the panel's own site name; groups whose values did not change are not
  // written.
  panel->SetSiteName(&site);

  TWQ1550PersonalReportingList people;
  people.Assign(*panel->PersonalReportingList());
  TWQ1550PersonalReporting* first = Entry(people, 1);
  first->SetPersonalReportingPhoneNumber("5551234");
  first->SetPersonalReportingFormatPath(pfSMS);
  first->SetPersonalReportingAreaAssignement(aaBoth);
  // Bit fields count from 0 while zones and users count from 1.
  first->SetPersonalReportingZoneAlarmBitField(8, true);  // zone 9
  first->SetPersonalReportingDisarmUserBitField(2, true);  // user 3
  TWQ1550PersonalEventGroupSelectionA* a = first->PersonalReportingEventSelectionA();
  // The default image has all of selection A on, so the other four events are switched off to
  // leave Arming alone.
  a->SetPanic(false);
  a->SetParamedic(false);
  a->SetAlarm(false);
  a->SetArming(true);
  a->SetDisarming(false);
  // The edits on an entry have to mark the list too, because the panel writes nothing for an
  // unmarked list.
  ASSERT_TRUE(people.Changed());
  panel->SetPersonalReportingList(&people);

  // Keys are record type, record and group. In type 21 the record is the card number. The presence
  // group {22, 1, 14} is not among them, since the site name does not touch it.
  const std::set<TGroupKey> expected = {{17, 1, 0}, {18, 1, 0}, {18, 1, 1}, {21, 1, 0}, {21, 1, 1},
                                        {21, 1, 2}, {21, 1, 3}, {21, 1, 4}, {21, 1, 5}, {21, 1, 6},
                                        {21, 1, 7}, {21, 1, 12}, {21, 2, 3}, {22, 1, 2}};
  EXPECT_EQ(WrittenGroups(*panel, {17, 18, 21, 22}), expected);
  EXPECT_EQ(StoredGroup(*panel, 18, 1, 0, 16), Zeros({0x12, 0x3B, 0xC0}, 16));
  EXPECT_EQ(StoredGroup(*panel, 18, 1, 1, 16), Zeros({0x55, 0x51, 0x23, 0x40}, 16));
  EXPECT_EQ(StoredGroup(*panel, 22, 1, 2, 32), Label("Main Office"));
  // Still the default image's value, as nothing wrote this group.
  EXPECT_EQ(StoredGroup(*panel, 22, 1, 14, 2), (TDynArray{0x07, 0}));
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 0, 32), Label("internet.example"));
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 1, 32), Label("user"));
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 2, 32), Label("s3cret"));
  // '+' is nibble 14 and each 0 is nibble 10: +15145550000 packs into E1 51 45 55 AA AA.
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 3, 16), Zeros({0xE1, 0x51, 0x45, 0x55, 0xAA, 0xAA}, 16));
  // Octet k is byte k - 1 here, the reverse of the receivers' addresses in type 20.
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 4, 4), (TDynArray{10, 0, 0, 7}));
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 5, 2), (TDynArray{0x34, 0x12}));
  // The band writer replaces byte 0 and keeps the 0x55 from the default image.
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 6, 2), (TDynArray{1, 0x55}));  // byte 1 kept
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 7, 32), Label("Carrier"));
  EXPECT_EQ(StoredGroup(*panel, 21, 1, 12, 16), Zeros({0x61, 0x10}, 16));
  // Only the first 32 digits reach the record; the card keeps the whole number.
  EXPECT_EQ(StoredGroup(*panel, 21, 2, 3, 16),
            (TDynArray{0x12, 0x34, 0x56, 0x78, 0x9A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x12}));
  EXPECT_EQ(Card(*panel->SiteName(), 2)->ConsoleSMSTelephoneNumber(), forty);
  // Zone 9 is bit 0 of byte 17; selection A holds Arming alone whatever the byte held.
  EXPECT_EQ(StoredGroup(*panel, 17, 1, 0, 32), Joined({Zeros({0x55, 0x51, 0x23, 0x40}, 16), {0, 1, 0, 0, 0, 0, 0, 0},
                                                      {0x04, 0, 0, 0}, {0x10, 0x1B, 0x02, 0x03}}));

  // Checks the opposite direction: the bytes written above must give the same values in a panel
  // that never saw the edits.
  auto fresh = Reloaded({17, 18, 21, 22});
  TWQ1550SiteName& read = *fresh->SiteName();
  EXPECT_EQ(read.PCSoftwarePhone(), "123*#");
  EXPECT_EQ(read.ServiceCallPhone(), "5551234");
  EXPECT_EQ(read.ConsoleSiteName(), u"Main Office");
  // Filling from records must not leave the object marked, or handing it back would look like an
  // edit.
  EXPECT_FALSE(read.Changed());
  TWQ1550SIMCard* readOne = Card(read, 1);
  EXPECT_EQ(readOne->ConsoleSMSTelephoneNumber(), "+15145550000");
  EXPECT_EQ(readOne->GetIPAddress(1), 10);
  EXPECT_EQ(readOne->GetIPAddress(4), 7);
  EXPECT_EQ(readOne->ConsoleIPPort(), 4660u);
  EXPECT_EQ(readOne->ConsoleGSMBand(), gb900MHz_1800MHz);
  EXPECT_EQ(readOne->APNSiteName(), "internet.example");
  EXPECT_EQ(readOne->APNUserName(), "user");
  EXPECT_EQ(readOne->APNPassword(), "s3cret");
  EXPECT_EQ(readOne->ProviderName(), "Carrier");
  EXPECT_EQ(readOne->ProviderPhoneNumber(), "611");
  // Digits 33 to 40 were never stored, so they are lost once the number is read back from the
  // record.
  EXPECT_EQ(Card(read, 2)->ConsoleSMSTelephoneNumber(), forty.substr(0, 32));
  TWQ1550PersonalReporting* readFirst = Entry(*fresh->PersonalReportingList(), 1);
  EXPECT_EQ(readFirst->PersonalReportingPhoneNumber(), "5551234");
  EXPECT_EQ(readFirst->PersonalReportingFormatPath(), pfSMS);
  EXPECT_EQ(readFirst->PersonalReportingAreaAssignement(), aaBoth);
  // Every zone and user is checked, so a bit that landed in a wrong place would show up as well as
  // a missing one.
  for (int zone = 0; zone < 64; ++zone) EXPECT_EQ(readFirst->GetPersonalReportingZoneAlarmBitField(zone), zone == 8);
  for (int user = 0; user < 16; ++user) EXPECT_EQ(readFirst->GetPersonalReportingDisarmUserBitField(user), user == 2);
  EXPECT_TRUE(readFirst->PersonalReportingEventSelectionA()->Arming());
  EXPECT_FALSE(readFirst->PersonalReportingEventSelectionA()->Panic());
  // Selection B was never edited; this event comes from the default 0x1B.
  EXPECT_TRUE(readFirst->PersonalReportingEventSelectionB()->LowBatteryRestore());
  EXPECT_TRUE(readFirst->Used());
  EXPECT_FALSE(fresh->PersonalReportingList()->Changed());
  // The presence group came across with type 22 although no edit wrote it.
  EXPECT_TRUE(fresh->GSM_ModulePresence());
}

TEST_F(WQ1550Reporting, UnmarkedPersonalReportingListWritesNothing) {
  TWQ1550PersonalReportingList people;
  people.Assign(*panel->PersonalReportingList());
  // The entry's change does not reach the list.
  Entry(people, 2)->SetOnChanged(nullptr);
  Entry(people, 2)->SetOwner(nullptr);
  Entry(people, 2)->SetPersonalReportingPhoneNumber("123");
  ASSERT_TRUE(Entry(people, 2)->Changed());
  ASSERT_FALSE(people.Changed());
  // The list's own mark decides; a marked entry inside an unmarked list is not looked for.
  panel->SetPersonalReportingList(&people);
  EXPECT_TRUE(WrittenGroups(*panel, {17}).empty());
  // Entry numbers outside the list write nothing.
  panel->SetPersonalReportingPhone(0, "1");
  panel->SetPersonalReportingPhone(9, "1");
  panel->SetPersonalReportingFormat(9, pfSMS);
  EXPECT_TRUE(WrittenGroups(*panel, {17}).empty());
}

// A record number outside the card list reaches no card and writes nothing.
TEST_F(WQ1550Reporting, SIMCardWritersOutsideTheCardList) {
  // 0 and 3 are the nearest numbers on either side of cards 1 and 2.
  for (uint32_t no : {0u, 3u}) {
    EXPECT_NO_THROW({
      panel->SetSIMCardSMSNumber(no, "1");
      panel->SetSIMCardIPAddress(no, 0x01020304);
      panel->SetSIMCardIPPort(no, 5);
      panel->SetSIMCardGSMBand(no, gb900MHz_1800MHz);
      panel->SetSIMCardAPNSiteName(no, "a");
      panel->SetSIMCardAPNUserName(no, "b");
      panel->SetSIMCardAPNPassword(no, "c");
      panel->SetSIMCardProviderName(no, "d");
      panel->SetSIMCardProviderPhone(no, "2");
    }) << no;
  }
  EXPECT_TRUE(WrittenGroups(*panel, {21}).empty());
}

// A number with a character outside the digit table raises before the object takes it:
// object and record keep the old number.
TEST_F(WQ1550Reporting, RefusedNumberLeavesObjectAndRecord) {
  TWQ1550SiteName* site = panel->SiteName();
  TWQ1550CentralStationReceiversSetting* setting = panel->CentralStationReceiversSetting();
  // Each case pairs a writer with the group it stores to and with a reader of the object, so one
  // loop can compare both before and after a refused number.
  struct Case {
    const char* name;
    TGroupKey group;
    std::function<void(const std::string&)> write;
    std::function<std::string()> read;
  };
  // In type 20 the IP receivers use records 1 and 2 and the SMS receivers records 3 and 4, so SMS
  // receiver 2 is record 4.
  const Case cases[] = {
      {"PC software phone", {18, 1, 0}, [&](const std::string& v) { panel->SetSitePCSoftwarePhone(v); },
       [&] { return site->PCSoftwarePhone(); }},
      {"service call phone", {18, 1, 1}, [&](const std::string& v) { panel->SetSiteServiceCallPhone(v); },
       [&] { return site->ServiceCallPhone(); }},
      {"SIM SMS number", {21, 1, 3}, [&](const std::string& v) { panel->SetSIMCardSMSNumber(1, v); },
       [&] { return Card(*site, 1)->ConsoleSMSTelephoneNumber(); }},
      {"provider phone", {21, 2, 12}, [&](const std::string& v) { panel->SetSIMCardProviderPhone(2, v); },
       [&] { return Card(*site, 2)->ProviderPhoneNumber(); }},
      {"personal phone", {17, 3, 0}, [&](const std::string& v) { panel->SetPersonalReportingPhone(3, v); },
       [&] { return Entry(*panel->PersonalReportingList(), 3)->PersonalReportingPhoneNumber(); }},
      {"central station 1", {15, 1, 0}, [&](const std::string& v) { panel->SetCentralStationTelephoneNumber1(v); },
       [&] { return setting->CentralStationTelephoneNumber1(); }},
      {"central station 2", {15, 2, 0}, [&](const std::string& v) { panel->SetCentralStationTelephoneNumber2(v); },
       [&] { return setting->CentralStationTelephoneNumber2(); }},
      {"SMS receiver", {20, 4, 1}, [&](const std::string& v) { panel->SetSMSReceiverPhoneNumber(2, v); },
       [&] { return setting->SMSReceivers()->GetItem(1)->PhoneNumber(); }},
  };
  for (const Case& c : cases) {
    const auto [type, record, group] = c.group;
    // The groups differ in size, so the length is looked up: a telephone number has a group of 16
    // bytes to itself in type 18, but shares one of 80 bytes with other fields in type 20.
    const uint32_t length = GetWQ1550GroupIDLength(type, group, false);
    // A valid number goes in first, so that object and record hold a known value which the refused
    // one could overwrite.
    c.write("4321");
    const TDynArray before = StoredGroup(*panel, type, record, group, length);
    try {
      c.write("55x1");
      // Reached only if the writer accepted the bad number; without it a missing exception would
      // go unnoticed.
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const foundation::Exception& e) {
      EXPECT_STREQ(e.what(), "ConvertSpecialphoneNumberKeyToByteForWQ1550") << c.name;
    }
    // This holds because the number is converted before the object is set. The other order would
    // leave the object with a number that its record does not have.
    EXPECT_EQ(c.read(), "4321") << c.name;
    EXPECT_EQ(StoredGroup(*panel, type, record, group, length), before) << c.name;
  }
}

// Two accounts, two IP and two SMS receivers in both layouts.
class WQ1550Receivers : public WQ1550Reporting, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(WQ1550Receivers, EditedCopyWrittenAndReadBack) {
  const uint16_t compatibility = GetParam();
  // From compatibility 3 on, a receiver's main data is group 2 with 28 bytes; below that it is
  // group 0 with 84 bytes.
  const bool newLayout = compatibility >= 3;
  // Replaces the panel from SetUp, which has compatibility 3, with one for this parameter.
  panel = MakePanel(compatibility);
  TWQ1550CentralStationReceiversSetting setting;
  setting.Assign(*panel->CentralStationReceiversSetting());
  setting.SetCentralStationTelephoneNumber1("12*0#");
  setting.SetCentralStationTelephoneNumber2("5551234");
  setting.SetCentralStationReportingFormatTelephoneNumber1(cfSescoa);
  setting.SetCentralStationReportingFormatTelephoneNumber2(cfContactID);
  setting.SetGPRSPollingProfile(5);
  TCommReportingAccountList* accounts = setting.CentralStationReportingAccountTelephoneNumbers();
  // Shorter than four digits on purpose: it is filled up on the left, stored as 0xA1, 0x00 and
  // read back as "00A1".
  accounts->GetItem(0)->SetComm_ReportingAccountNum("0A1");
  accounts->GetItem(1)->SetComm_ReportingAccountNum("1234");
  TPanel_IPReceiver* ip1 = setting.IpGPRSReceivers()->GetItem(0);
  ip1->SetIPAddressWan1("192.168.1.10");
  ip1->SetIPPortWan1(4660);
  ip1->SetIPAddressWan2("10.0.0.2");
  ip1->SetIPPortWan2(80);
  ip1->SetPassword("1230");
  ip1->SetIPDomainNameWan1("alarm.example.com");
  ip1->SetIPDomainNameWan2("backup.example.com");
  TPanel_IPReceiver* ip2 = setting.IpGPRSReceivers()->GetItem(1);
  ip2->SetIPAddressWan1("1.2.3.4");
  // Stored as 0xAA, because 'A' and '0' share nibble 10 in an IP receiver's password, and
  // therefore read back as "00".
  ip2->SetPassword("A0");
  TPanel_SMSReceiver* sms1 = setting.SMSReceivers()->GetItem(0);
  sms1->SetPhoneNumber("+15145550000");
  sms1->SetPassword("4321");
  TPanel_SMSReceiver* sms2 = setting.SMSReceivers()->GetItem(1);
  sms2->SetPhoneNumber("911");
  sms2->SetPassword("99");
  // Edits in the nested accounts and receivers as well as in the setting itself lead to this one
  // mark, without which the panel writes nothing.
  ASSERT_TRUE(setting.Changed());
  panel->SetCentralStationReceiversSetting(&setting);

  // The group number of the main receiver data, used both in the expected keys and in the reads
  // below.
  const uint32_t layout = newLayout ? 2 : 0;
  // Group 1 of records 3 and 4 holds the SMS telephone numbers and is written in both layouts.
  std::set<TGroupKey> expected = {{15, 1, 0}, {15, 2, 0}, {15, 1, 1}, {15, 2, 1}, {26, 1, 3},
                                  {26, 2, 3}, {22, 1, 13}, {20, 1, static_cast<int32_t>(layout)},
                                  {20, 2, static_cast<int32_t>(layout)}, {20, 3, 1},
                                  {20, 3, static_cast<int32_t>(layout)}, {20, 4, 1},
                                  {20, 4, static_cast<int32_t>(layout)}};
  // Domain names are stored in the new layout only. IP receiver 2 has none, so its group 1 is not
  // written even there.
  if (newLayout) expected.insert({20, 1, 1});
  EXPECT_EQ(WrittenGroups(*panel, {15, 20, 22, 26}), expected);
  EXPECT_EQ(StoredGroup(*panel, 15, 1, 0, 16), Zeros({0x12, 0xBA, 0xC0}, 16));
  EXPECT_EQ(StoredGroup(*panel, 15, 2, 0, 16), Zeros({0x55, 0x51, 0x23, 0x40}, 16));
  EXPECT_EQ(StoredGroup(*panel, 15, 1, 1, 1), (TDynArray{2}));
  EXPECT_EQ(StoredGroup(*panel, 15, 2, 1, 1), (TDynArray{4}));
  // Accounts are four hexadecimal digits with the low byte first: "1234" is 0x34, 0x12.
  EXPECT_EQ(StoredGroup(*panel, 26, 1, 3, 2), (TDynArray{0xA1, 0x00}));
  EXPECT_EQ(StoredGroup(*panel, 26, 2, 3, 2), (TDynArray{0x34, 0x12}));
  EXPECT_EQ(StoredGroup(*panel, 22, 1, 13, 2), (TDynArray{5, 0}));
  const uint32_t length = newLayout ? 28 : 84;
  EXPECT_EQ(StoredGroup(*panel, 20, 1, layout, length),
            Zeros(Joined({Zeros({0x12, 0x3A}, 16), {0x34, 0x12, 80, 0}, {10, 1, 168, 192}, {2, 0, 0, 10}}), length));
  EXPECT_EQ(StoredGroup(*panel, 20, 2, layout, length),
            Zeros(Joined({Zeros({0xAA}, 16), {0, 0, 0, 0}, {4, 3, 2, 1}}), length));
  EXPECT_EQ(StoredGroup(*panel, 20, 3, layout, length), Zeros(Zeros({0x43, 0x21}, 16), length));
  EXPECT_EQ(StoredGroup(*panel, 20, 4, layout, length), Zeros(Zeros({0x99}, 16), length));
  // Domain names are filled up with zeros, not with blanks as the labels of the site name are.
  auto domain = [](const std::string& Name) { return Zeros(TDynArray(Name.begin(), Name.end()), 32); };
  if (newLayout) {
    EXPECT_EQ(StoredGroup(*panel, 20, 1, 1, 80),
              Zeros(Joined({domain("alarm.example.com"), domain("backup.example.com")}), 80));
  }
  // The telephone number follows the two domain names of 32 bytes each, so it starts at byte 64 of
  // the 80.
  EXPECT_EQ(StoredGroup(*panel, 20, 3, 1, 80), Joined({TDynArray(64, 0), Zeros({0xE1, 0x51, 0x45, 0x55, 0xAA, 0xAA}, 16)}));
  EXPECT_EQ(StoredGroup(*panel, 20, 4, 1, 80), Joined({TDynArray(64, 0), Zeros({0x91, 0x10}, 16)}));

  // The fresh panel needs the same compatibility, since it decides which groups the receivers are
  // read from.
  auto fresh = Reloaded({15, 20, 22, 26}, compatibility);
  TWQ1550CentralStationReceiversSetting& read = *fresh->CentralStationReceiversSetting();
  EXPECT_FALSE(read.Changed());
  EXPECT_EQ(read.CentralStationTelephoneNumber1(), "12*0#");
  EXPECT_EQ(read.CentralStationTelephoneNumber2(), "5551234");
  EXPECT_EQ(read.CentralStationReportingFormatTelephoneNumber1(), cfSescoa);
  EXPECT_EQ(read.CentralStationReportingFormatTelephoneNumber2(), cfContactID);
  EXPECT_EQ(read.GPRSPollingProfile(), 5u);
  EXPECT_EQ(read.CentralStationReportingAccountTelephoneNumbers()->GetItem(0)->Comm_ReportingAccountNum(), "00A1");
  EXPECT_EQ(read.CentralStationReportingAccountTelephoneNumbers()->GetItem(1)->Comm_ReportingAccountNum(), "1234");
  TPanel_IPReceiver* readIP = read.IpGPRSReceivers()->GetItem(0);
  EXPECT_TRUE(readIP->Used());
  // ip1 still points into the edited setting, so the octets are compared with those parsed from
  // the address text.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(readIP->GetWan1(k), ip1->GetWan1(k));
    EXPECT_EQ(readIP->GetWan2(k), ip1->GetWan2(k));
  }
  EXPECT_EQ(readIP->IPPortWan1(), 4660u);
  EXPECT_EQ(readIP->IPPortWan2(), 80u);
  EXPECT_EQ(readIP->Password(), "1230");
  // The old layout has no place for the names, so they come back empty.
  EXPECT_EQ(readIP->IPDomainNameWan1(), newLayout ? "alarm.example.com" : "");
  EXPECT_EQ(readIP->IPDomainNameWan2(), newLayout ? "backup.example.com" : "");
  EXPECT_EQ(read.IpGPRSReceivers()->GetItem(1)->Password(), "00");  // "A" and "0" both read "0"
  EXPECT_EQ(read.SMSReceivers()->GetItem(0)->PhoneNumber(), "+15145550000");
  EXPECT_EQ(read.SMSReceivers()->GetItem(0)->Password(), "4321");
  EXPECT_EQ(read.SMSReceivers()->GetItem(1)->PhoneNumber(), "911");
  EXPECT_EQ(read.SMSReceivers()->GetItem(1)->Password(), "99");

  // Handed back unmarked, nothing more is written.
  const auto before = WrittenGroups(*panel, {15, 20, 22, 26});
  TWQ1550CentralStationReceiversSetting unmarked;
  unmarked.Assign(*panel->CentralStationReceiversSetting());
  unmarked.SetCentralStationTelephoneNumber1("999");
  // Has to come after the edit, which would otherwise set the mark again.
  unmarked.SetChanged(false);
  panel->SetCentralStationReceiversSetting(&unmarked);
  // An unmarked setting is ignored entirely: the panel's object keeps its number, as the record
  // does.
  EXPECT_EQ(panel->CentralStationReceiversSetting()->CentralStationTelephoneNumber1(), "12*0#");
  EXPECT_EQ(WrittenGroups(*panel, {15, 20, 22, 26}), before);
}

// One value on each side of the layout change at 3.
INSTANTIATE_TEST_SUITE_P(Layouts, WQ1550Receivers, ::testing::Values(uint16_t{3}, uint16_t{2}));

TEST_F(WQ1550Reporting, RegistrationStatusFromTheNewLayoutOnly) {
  struct Case {
    uint8_t byte;
    uint8_t status;
  };
  // The lowest set bit among 5, 6 and 7 gives the status: 0x60 has bits 5 and 6 and reads 32, 0xC0
  // has bits 6 and 7 and reads 64. Bits 0 to 4 don't count, so 0x1F reads 0.
  const Case cases[] = {{0x20, 32}, {0x60, 32}, {0x40, 64}, {0xC0, 64}, {0x80, 128}, {0x1F, 0}};
  for (uint16_t compatibility : {uint16_t{3}, uint16_t{2}}) {
    for (const Case& c : cases) {
      auto made = MakePanel(compatibility);
      TPanel_IPReceiver* ip = made->CentralStationReceiversSetting()->IpGPRSReceivers()->GetItem(0);
      TPanel_SMSReceiver* sms = made->CentralStationReceiversSetting()->SMSReceivers()->GetItem(1);
      // 7 is none of the possible results, so it shows whether the fill set the status or left it
      // alone.
      ip->SetRegistrationStatus(7);
      sms->SetRegistrationStatus(7);
      // Group 4 holds the status, here for IP receiver 1 in record 1 and for SMS receiver 2 in
      // record 4.
      made->DSMan()->SetRecord(20, 1, 4, TDynArray{c.byte, 0}, TDataType::dtFileAndDevice);
      made->DSMan()->SetRecord(20, 4, 4, TDynArray{c.byte, 0}, TDataType::dtFileAndDevice);
      made->FillCentralStationReceiversSetting(made->CentralStationReceiversSetting(), TEEpromFileType::eeFile, false);
      // In the old layout the fill does not touch the status, so the 7 must remain even though
      // group 4 holds a byte.
      const uint8_t expected = compatibility >= 3 ? c.status : 7;
      EXPECT_EQ(ip->RegistrationStatus(), expected) << int(c.byte);
      EXPECT_EQ(sms->RegistrationStatus(), expected) << int(c.byte);
    }
  }
}

}  // namespace wq1550_reporting_test
}  // namespace panel
