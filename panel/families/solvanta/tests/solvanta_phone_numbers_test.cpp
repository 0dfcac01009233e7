// The Solvanta phone numbers (record type 11) and telephone reporting accounts (record type
// 12, records 1 to 32): the digit code, refused numbers, the flag, label, format and length
// groups, the account numbers and labels, the account choice in the system-options record,
// the defaults and the whole communication setting. Expected groups come from
// tests/data/build_reporting_record_fixtures.py.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_reporting_fixtures.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::solvanta_phone_numbers_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kPhoneType = 11;
constexpr uint32_t kAccountType = 12;
constexpr uint32_t kOptionsType = 14;

class SolvantaPhoneNumbersTest : public ReportingPanelTest {
 protected:
  void SetUp() override {
    // Phone number 2 defaults to "5550" (four digits), used, format 5, label "Office";
    // number 3 to the same digits without a length.
    for (uint32_t no : {2u, 3u}) {
      PutDefault(defaults, kPhoneType, no, 0, Golden("phone.5550"));
      PutDefault(defaults, kPhoneType, no, 1, {5});
      PutDefault(defaults, kPhoneType, no, 2, Blanks("Office"));
      PutDefault(defaults, kPhoneType, no, 3, {0x03});
      PutDefault(defaults, kPhoneType, no, 4, {no == 2 ? uint8_t{4} : uint8_t{0}});
    }
    // Account 6 defaults to number 4321, label "Night".
    PutDefault(defaults, kAccountType, 6, 0, {0x43, 0x21, 0x00, 0x00});
    PutDefault(defaults, kAccountType, 6, 1, Blanks("Night"));
    PutDefault(defaults, kAccountType, 6, 2, {0x00});
    MakeWithDefaults();
  }
};

TEST_F(SolvantaPhoneNumbersTest, DigitsAreTwoCodesAByteAndReadBack) {
  struct Row {
    const char* number;
    const char* golden;
  };
  for (const Row& r : {Row{"5551T#", "phone.5551T#"}, Row{"W", "phone.W"},
                       Row{"0123456789*#TWP00123456789*#TWP0", "phone.32digits"}}) {
    SCOPED_TRACE(r.number);
    Put(kPhoneType, 9, 0, TDynArray(16, 0xFF));
    EXPECT_TRUE(panel->SetPhoneNumber(9, r.number));
    EXPECT_EQ(Stored(*panel, kPhoneType, 9, 0, 16), Golden(r.golden));
    EXPECT_EQ(Phone(9).Comm_PhoneNumber(), r.number);
    EXPECT_EQ(Phone(9).Comm_PhoneNumberLength(), std::string(r.number).size());
    // Read back by the reporting fill, with the length stored beside the digits.
    panel->SetPhoneNumberLength(9, static_cast<uint8_t>(std::string(r.number).size()));
    Phone(9).SetComm_PhoneNumber("1");
    panel->FillReportingAccounts();
    EXPECT_EQ(Phone(9).Comm_PhoneNumber(), r.number);
  }
}

// A number the digit code cannot hold leaves item and record as they were.
TEST_F(SolvantaPhoneNumbersTest, ANumberOutsideTheCodeChangesNothing) {
  Put(kPhoneType, 9, 0, Golden("phone.5551T#"));
  ASSERT_TRUE(panel->SetPhoneNumber(9, "5551T#"));
  Phone(9).SetChanged(false);
  for (const std::string& bad : {std::string("55X1"), std::string(33, '5'), std::string("12-34")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(panel->SetPhoneNumber(9, bad));
    EXPECT_EQ(Phone(9).Comm_PhoneNumber(), "5551T#");
    EXPECT_FALSE(Phone(9).Changed());
    EXPECT_EQ(Stored(*panel, kPhoneType, 9, 0, 16), Golden("phone.5551T#"));
  }
}

TEST_F(SolvantaPhoneNumbersTest, UsedSetsAndClearsBitsZeroAndOneOnly) {
  Put(kPhoneType, 7, 3, {0xF4});
  panel->SetPhoneUsed(7, true);
  EXPECT_EQ(Stored(*panel, kPhoneType, 7, 3, 1), TDynArray{0xF7});
  EXPECT_TRUE(Phone(7).Used());
  panel->SetPhoneUsed(7, false);
  EXPECT_EQ(Stored(*panel, kPhoneType, 7, 3, 1), TDynArray{0xF4});
  EXPECT_FALSE(Phone(7).Used());
  // The fill reads used from bit 0 and active from bit 1.
  Put(kPhoneType, 7, 3, {0x01});
  panel->FillPhoneUsed();
  EXPECT_TRUE(Phone(7).Used());
  EXPECT_FALSE(Phone(7).Active());
}

TEST_F(SolvantaPhoneNumbersTest, FormatLengthAndLabelGroups) {
  panel->SetPhoneReportingFormat(1, rfSIA_FSK_Level2);
  EXPECT_EQ(Stored(*panel, kPhoneType, 1, 1, 1), TDynArray{6});
  panel->SetPhoneNumberLength(1, 11);
  EXPECT_EQ(Stored(*panel, kPhoneType, 1, 4, 1), TDynArray{11});
  panel->SetPhoneLabel(1, "Lobby");
  EXPECT_EQ(Stored(*panel, kPhoneType, 1, 2, 32), Golden("label.Lobby"));
  EXPECT_EQ(Phone(1).Comm_PhoneNumberLabel(), "Lobby");
  // A blank stored label shows the default text of its number.
  Put(kPhoneType, 12, 2, Blanks(""));
  panel->FillPhoneLabels();
  EXPECT_EQ(Phone(12).Comm_PhoneNumberLabel(), "Phone Number 012");
}

TEST_F(SolvantaPhoneNumbersTest, ADefaultNumberKeepsTheDigitsItsLengthGives) {
  TSolvanta_CommPhoneNumber number;
  panel->GetPhoneNumberDefault(2, &number);
  EXPECT_EQ(number.Comm_PhoneNumber(), "5550");
  EXPECT_EQ(number.Comm_PhoneNumberLength(), 4);
  EXPECT_EQ(number.Comm_ReportingFormat(), rfADEMCO_CONTACT_ID);
  EXPECT_EQ(number.Comm_PhoneNumberLabel(), "Office");
  EXPECT_EQ(number.Comm_PhoneType(), ptCSTN);
  EXPECT_TRUE(number.Used());
  // Without a length only the padding can say where the number ends.
  TSolvanta_CommPhoneNumber unsized;
  panel->GetPhoneNumberDefault(3, &unsized);
  EXPECT_EQ(unsized.Comm_PhoneNumber(), "555");
  // Loading the default writes it as the number's records.
  panel->LoadPhoneNumberDefault(2);
  EXPECT_EQ(Phone(2).Comm_PhoneNumber(), "5550");
  EXPECT_EQ(Stored(*panel, kPhoneType, 2, 0, 16), Golden("phone.5550"));
  EXPECT_EQ(Stored(*panel, kPhoneType, 2, 4, 1), TDynArray{4});
}

TEST_F(SolvantaPhoneNumbersTest, AccountNumbersLabelsAndUsedFlags) {
  struct Row {
    const char* number;
    const char* padded;
    const char* golden;
  };
  for (const Row& r : {Row{"1234", "1234", "account.1234"}, Row{"5", "0005", "account.5"}}) {
    SCOPED_TRACE(r.number);
    Put(kAccountType, 3, 0, TDynArray(4, 0xEE));
    panel->SetReportingAccountNumber(3, r.number);
    EXPECT_EQ(Stored(*panel, kAccountType, 3, 0, 4), Golden(r.golden));
    EXPECT_EQ(Account(3).Comm_ReportingAccountNum(), r.padded);
  }
  Put(kAccountType, 3, 2, {0xF0});
  panel->SetReportingAccountUsed(3, true);
  EXPECT_EQ(Stored(*panel, kAccountType, 3, 2, 1), TDynArray{0xF1});
  panel->SetComm_ReportingAccountLabel(3, "Lobby");
  EXPECT_EQ(Stored(*panel, kAccountType, 3, 1, 32), Golden("label.Lobby"));
  // The label held is not written again.
  Put(kAccountType, 3, 1, Blanks("Other"));
  panel->SetComm_ReportingAccountLabel(3, "Lobby");
  EXPECT_EQ(Stored(*panel, kAccountType, 3, 1, 32), Blanks("Other"));
}

TEST_F(SolvantaPhoneNumbersTest, TheAccountChoiceIsBitOneOfByteNine) {
  TDynArray options(13, 0);
  options[9] = 0x04;
  Put(kOptionsType, 1, 0, options);
  panel->SetSelectReportingAccount(true);
  options[9] = 0x06;
  EXPECT_EQ(Stored(*panel, kOptionsType, 1, 0, 13), options);
  EXPECT_TRUE(panel->CommunicationSetting()->SelectReportingAccount());
  panel->SetSelectReportingAccount(false);
  options[9] = 0x04;
  EXPECT_EQ(Stored(*panel, kOptionsType, 1, 0, 13), options);
  options[9] = 0x02;
  Put(kOptionsType, 1, 0, options);
  panel->LoadSelectReportingAccount();
  EXPECT_TRUE(panel->CommunicationSetting()->SelectReportingAccount());
}

TEST_F(SolvantaPhoneNumbersTest, TheWholeSettingWritesChangedAccountsAndNumbers) {
  TSolvanta_CommunicationSetting setting(69, 32);
  // Account 6 no longer used: its default number and label; account 2 used with its own.
  setting.Solvanta_ReportingAccountList()->GetItem(5)->SetUsed(false);
  setting.Solvanta_ReportingAccountList()->GetItem(5)->SetChanged(true);
  TCommReportingAccount* two = setting.Solvanta_ReportingAccountList()->GetItem(1);
  two->SetUsed(true);
  two->SetComm_ReportingAccountNum("1234");
  two->SetComm_ReportingAccountLabel(u"Lobby");
  // Phone number 4 used with a number; number 9 with one the code cannot hold.
  auto* four = dynamic_cast<TSolvanta_CommPhoneNumber*>(setting.Solvanta_PhoneNumberList()->GetItem(3));
  four->SetUsed(true);
  four->SetComm_PhoneNumber("5551T#");
  auto* nine = dynamic_cast<TSolvanta_CommPhoneNumber*>(setting.Solvanta_PhoneNumberList()->GetItem(8));
  nine->SetUsed(true);
  nine->SetComm_PhoneNumber("55X1");
  for (uint32_t record : {2u, 6u}) Put(kAccountType, record, 0, TDynArray(4, 0));
  for (uint32_t record : {4u, 9u}) {
    Put(kPhoneType, record, 0, TDynArray(16, 0));
    Put(kPhoneType, record, 3, {0x00});
  }
  panel->SetCommunicationSetting(&setting);
  EXPECT_EQ(Stored(*panel, kAccountType, 2, 0, 4), Golden("account.1234"));
  EXPECT_EQ(Stored(*panel, kAccountType, 2, 1, 32), Golden("label.Lobby"));
  EXPECT_EQ(Stored(*panel, kAccountType, 6, 0, 4), (TDynArray{0x43, 0x21, 0x00, 0x00}));
  EXPECT_EQ(Account(6).Comm_ReportingAccountLabel(), u"Night");
  EXPECT_EQ(Stored(*panel, kPhoneType, 4, 0, 16), Golden("phone.5551T#"));
  EXPECT_EQ(Stored(*panel, kPhoneType, 4, 4, 1), TDynArray{6});
  EXPECT_EQ(Stored(*panel, kPhoneType, 4, 3, 1), TDynArray{0x03});
  // The refused number leaves its digits and length groups alone.
  EXPECT_EQ(Stored(*panel, kPhoneType, 9, 0, 16), TDynArray(16, 0));
  EXPECT_EQ(Phone(9).Comm_PhoneNumber(), "");
  EXPECT_FALSE(panel->SetCommPhoneNumber(nine));
}

}  // namespace panel::solvanta_phone_numbers_test
