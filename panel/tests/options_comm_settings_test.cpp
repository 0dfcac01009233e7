// The communication settings: the WQ/RT and Ventrima settings, and the Solvanta setting's
// account-digit rule (a 0 of an account number is held as "A" while the account follows a
// ptCSTN number of a dialer format, and as "0" for SIA), its copies and the lists that
// outlive it.
#include "options_test_support.h"

#include "panel/options/comm_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace options_comm_settings_test {

// Writes an account number as it stands in the account, past the setter.
struct RawAccount : TCommReportingAccount {
  static void Set(TCommReportingAccount& account, const std::string& number) {
    account.*(&RawAccount::FComm_ReportingAccountNum) = number;
  }
};

std::vector<std::string> Accounts(const TSolvanta_CommunicationSetting& setting) {
  std::vector<std::string> numbers;
  const TCommReportingAccountList& list = *setting.Solvanta_ReportingAccountList();
  for (int k = 0; k < list.Count(); ++k) numbers.push_back(list.GetItem(k)->Comm_ReportingAccountNum());
  return numbers;
}

TCommPhoneNumber& Phone(TSolvanta_CommunicationSetting& setting, int n) {
  return *setting.Solvanta_PhoneNumberList()->GetItem(n - 1);
}

TCommReportingAccount& Account(TSolvanta_CommunicationSetting& setting, int n) {
  return *setting.Solvanta_ReportingAccountList()->GetItem(n - 1);
}

class OptionCommSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

TEST_F(OptionCommSettingsTest, WQAndVentrimaSettingsHoldTheirDefaultsAndVentrimaListsMarkTheSetting) {
  const TMGCommunicationSetting mg;
  EXPECT_EQ(mg.Comm_Partition1AccountNum(), "0000");
  EXPECT_EQ(mg.Comm_Partition2AccountNum(), "0000");
  EXPECT_EQ(mg.Comm_ReportingFormat1(), fmADEMCO_CONTACT_ID);
  EXPECT_EQ(mg.Comm_ReportingFormat2(), fmADEMCO_CONTACT_ID);
  EXPECT_TRUE(mg.Comm_PersonalReportingTel5().empty());

  TKRNCommunicationSetting krn;
  EXPECT_EQ(krn.ReportingAccountList()->Count(), 8);
  EXPECT_EQ(krn.CommPhoneNumberList()->Count(), 4);
  EXPECT_FALSE(krn.Changed());
  krn.CommPhoneNumberList()->GetItem(2)->SetComm_PhoneNumber("5551234");
  EXPECT_TRUE(krn.Changed());

  // A copy sees the list contents, and a comparison through the root class does too.
  TKRNCommunicationSetting copy;
  EXPECT_TRUE(static_cast<const foundation::THalvionObject&>(copy).IsDifferent(&krn));
  copy.Assign(krn);
  EXPECT_EQ(copy.CommPhoneNumberList()->GetItem(2)->Comm_PhoneNumber(), "5551234");
  EXPECT_FALSE(copy.IsDifferent(&krn));

  // The list setter copies a different list and marks; the given list is not kept.
  TKRNCommunicationSetting target;
  target.SetCommPhoneNumberList(krn.CommPhoneNumberList());
  EXPECT_TRUE(target.Changed());
  EXPECT_NE(target.CommPhoneNumberList(), krn.CommPhoneNumberList());
  EXPECT_EQ(target.CommPhoneNumberList()->GetItem(2)->Comm_PhoneNumber(), "5551234");
}

TEST_F(OptionCommSettingsTest, TheCountingConstructorSizesTheLists) {
  const TSolvanta_CommunicationSetting setting(8, 4);
  const TCommPhoneNumberList& phones = *setting.Solvanta_PhoneNumberList();
  ASSERT_EQ(phones.Count(), 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_TRUE(phones.GetItem(k)->InheritsFrom(TSolvanta_CommPhoneNumber::StaticClassInfo()));
    EXPECT_EQ(phones.GetItem(k)->Comm_ReportingFormat(), k < 4 ? rfADEMCO_CONTACT_ID : rfFutureUse15) << k;
    EXPECT_FALSE(phones.GetItem(k)->Changed()) << k;
  }
  EXPECT_EQ(Accounts(setting), std::vector<std::string>(4, ""));
  EXPECT_FALSE(setting.Changed());

  for (int count : {0, -3}) {
    const TSolvanta_CommunicationSetting empty(count, count);
    EXPECT_EQ(empty.Solvanta_PhoneNumberList()->Count(), 0);
    EXPECT_EQ(empty.Solvanta_ReportingAccountList()->Count(), 0);
  }
}

// ---- The account-digit rule, one row per case ----------------------------------------------

constexpr TReportingFormatType CID = rfADEMCO_CONTACT_ID;
constexpr TReportingFormatType SIA = rfSIA_FSK_Level2;

struct PhoneSetup {
  TPhoneType type;
  TReportingFormatType format;
  bool used;
};

enum class Action { Flag, Format, Account };

struct RuleCase {
  const char* what;
  bool flag;
  std::vector<PhoneSetup> phones;
  std::vector<std::string> accounts;
  Action action;
  int n;              // phone or account number, from 1
  bool flagValue;     // Action::Flag
  TReportingFormatType format;  // Action::Format
  std::string number;           // Action::Account
  std::vector<std::string> expected;
  bool settingMarked;
};

// The setting as a row describes it, unmarked, with nothing rewritten on the way.
std::unique_ptr<TSolvanta_CommunicationSetting> Build(const RuleCase& c) {
  auto setting = std::make_unique<TSolvanta_CommunicationSetting>(static_cast<int32_t>(c.phones.size()),
                                                                  static_cast<int32_t>(c.accounts.size()));
  setting->SetSelectReportingAccount(c.flag);  // no ptCSTN number yet: rewrites nothing
  for (size_t k = 0; k < c.phones.size(); ++k) {
    TCommPhoneNumber& phone = Phone(*setting, static_cast<int>(k + 1));
    phone.SetComm_ReportingFormat(c.phones[k].format);  // before the type: no rewrite
    phone.SetComm_PhoneType(c.phones[k].type);
    phone.SetUsed(c.phones[k].used);
  }
  for (size_t k = 0; k < c.accounts.size(); ++k) RawAccount::Set(Account(*setting, static_cast<int>(k + 1)), c.accounts[k]);
  setting->Solvanta_PhoneNumberList()->ResetChanged();
  setting->Solvanta_ReportingAccountList()->ResetChanged();
  setting->SetChanged(false);
  return setting;
}

TEST_F(OptionCommSettingsTest, AccountDigitsFollowTheFormatsOfTheirPhoneNumbers) {
  const std::vector<PhoneSetup> cstn2Cid = {{ptPC, CID, true}, {ptCSTN, CID, true}, {ptPC, CID, true}};
  const RuleCase cases[] = {
      // Tied accounts (flag true): account n follows phone number n when it is ptCSTN.
      {"tied: the flag set again rewrites account 2", true, cstn2Cid, {"1020", "1020", "1020"}, Action::Flag, 0,
       true, CID, "", {"1020", "1A2A", "1020"}, false},
      {"tied: phone 2 to SIA turns account 2 back", true, cstn2Cid, {"1A2A", "1A2A", "1A2A"}, Action::Format, 2,
       false, SIA, "", {"1A2A", "1020", "1A2A"}, false},
      {"tied: SIA and future formats on the flag", true,
       {{ptCSTN, SIA, true}, {ptCSTN, rfFutureUse8, true}, {ptCSTN, rfPAGER, false}}, {"1A2A", "1A2A", "1020"},
       Action::Flag, 0, true, CID, "", {"1020", "1A2A", "1A2A"}, false},
      {"tied: a ptPC number's format rewrites nothing", true, cstn2Cid, {"1020", "1020", "1020"}, Action::Format,
       1, false, rfSESCOA, "", {"1020", "1020", "1020"}, false},
      {"tied: a phone number beyond the accounts rewrites nothing", true,
       {{ptPC, CID, true}, {ptPC, CID, true}, {ptCSTN, SIA, true}}, {"1020", "1020"}, Action::Format, 3, false,
       CID, "", {"1020", "1020"}, false},
      {"tied: a new account number follows its phone number's format, any type", true, cstn2Cid,
       {"1020", "1020", "1020"}, Action::Account, 3, false, CID, "10", {"1020", "1020", "AA1A"}, false},
      {"tied: SIA turns an A of a new number into 0", true,
       {{ptPC, SIA, true}, {ptCSTN, CID, true}, {ptPC, CID, true}}, {"1020", "1020", "1020"}, Action::Account, 1,
       false, CID, "1A00", {"1000", "1020", "1020"}, false},
      {"tied: an account without its phone number keeps the padded number", true,
       {{ptCSTN, CID, true}, {ptCSTN, CID, true}}, {"1020", "1020", "1020"}, Action::Account, 3, false, CID,
       "100", {"1020", "1020", "0100"}, false},
      // Untied accounts (flag false): all follow the phone numbers together.
      {"untied: one ptCSTN dialer number, unused, rewrites every account", false,
       {{ptPC, CID, true}, {ptSMS, CID, true}, {ptCSTN, CID, false}}, {"1020", "0000", "10A0"}, Action::Flag, 0,
       false, CID, "", {"1A2A", "AAAA", "1AAA"}, false},
      {"untied: no ptCSTN dialer number rewrites nothing", false,
       {{ptPC, CID, true}, {ptCSTN, SIA, true}, {ptCSTN, rfFutureUse9, true}}, {"1020", "1A2A", "1020"},
       Action::Flag, 0, false, CID, "", {"1020", "1A2A", "1020"}, false},
      {"untying marks the setting and rewrites", true,
       {{ptCSTN, rfADEMCO_SLOW, false}, {ptPC, CID, true}, {ptPC, CID, true}}, {"1020", "1020", "0001"},
       Action::Flag, 0, false, CID, "", {"1A2A", "1A2A", "AAA1"}, true},
      {"tying marks the setting", false, cstn2Cid, {"1020", "1020", "1020"}, Action::Flag, 0, true, CID, "",
       {"1020", "1A2A", "1020"}, true},
      {"untied: SIA with no used ptCSTN dialer number turns every account back", false,
       {{ptCSTN, CID, true}, {ptCSTN, CID, false}, {ptPC, CID, true}}, {"1A2A", "AAAA", "1A2A"}, Action::Format,
       1, false, SIA, "", {"1020", "0000", "1020"}, false},
      {"untied: SIA while another used ptCSTN dialer number remains", false,
       {{ptCSTN, CID, true}, {ptCSTN, rfPAGER, true}, {ptPC, CID, true}}, {"1A2A", "AAAA", "1A2A"},
       Action::Format, 1, false, SIA, "", {"1A2A", "AAAA", "1A2A"}, false},
      {"untied: a dialer format rewrites every account", false,
       {{ptCSTN, SIA, true}, {ptPC, CID, true}, {ptPC, CID, true}}, {"1020", "0000", "1020"}, Action::Format, 1,
       false, rfADEMCO_EXPRESS, "", {"1A2A", "AAAA", "1A2A"}, false},
      {"untied: a format of neither kind rewrites nothing", false,
       {{ptCSTN, SIA, true}, {ptPC, CID, true}, {ptPC, CID, true}}, {"1020", "0000", "1A2A"}, Action::Format, 1,
       false, rfFutureUse8, "", {"1020", "0000", "1A2A"}, false},
      {"untied: a ptPC number's format rewrites nothing", false, cstn2Cid, {"1020", "1020", "1020"},
       Action::Format, 1, false, SIA, "", {"1020", "1020", "1020"}, false},
      {"untied: a new number with a used ptCSTN dialer number", false, cstn2Cid, {"1020", "1020", "1020"},
       Action::Account, 3, false, CID, "1000", {"1020", "1020", "1AAA"}, false},
      {"untied: a new number with the ptCSTN dialer number unused", false,
       {{ptCSTN, CID, false}, {ptPC, CID, true}, {ptPC, CID, true}}, {"1020", "1020", "1020"}, Action::Account, 3,
       false, CID, "1A", {"1020", "1020", "0010"}, false},
  };
  for (const RuleCase& c : cases) {
    std::unique_ptr<TSolvanta_CommunicationSetting> setting = Build(c);
    switch (c.action) {
      case Action::Flag:
        setting->SetSelectReportingAccount(c.flagValue);
        break;
      case Action::Format:
        Phone(*setting, c.n).SetComm_ReportingFormat(c.format);
        break;
      case Action::Account:
        Account(*setting, c.n).SetComm_ReportingAccountNum(c.number);
        break;
    }
    EXPECT_EQ(Accounts(*setting), c.expected) << c.what;
    EXPECT_EQ(setting->Changed(), c.settingMarked) << c.what;
    // Rewrites are written into the numbers: only an account whose own setter ran is marked.
    for (int k = 1; k <= static_cast<int>(c.accounts.size()); ++k)
      EXPECT_EQ(Account(*setting, k).Changed(), c.action == Action::Account && k == c.n) << c.what << " account " << k;
  }
}

// The setting as the Solvanta panel sizes it, through a script of flag, format and account
// changes.
TEST_F(OptionCommSettingsTest, APanelSizedSettingFollowsAScriptOfChanges) {
  TSolvanta_CommunicationSetting setting(69, 32);
  auto all = [&](const std::string& number) { return std::vector<std::string>(32, number); };
  for (int n = 1; n <= 32; ++n) Account(setting, n).SetComm_ReportingAccountNum("1020");
  EXPECT_EQ(Accounts(setting), all("1020"));

  // Untied: a used ptCSTN number takes a dialer format.
  Phone(setting, 10).SetComm_PhoneType(ptCSTN);
  Phone(setting, 10).SetUsed(true);
  Phone(setting, 10).SetComm_ReportingFormat(rfADEMCO_SLOW);
  EXPECT_EQ(Accounts(setting), all("1A2A"));
  Account(setting, 7).SetComm_ReportingAccountNum("3040");
  std::vector<std::string> expected = all("1A2A");
  expected[6] = "3A4A";
  EXPECT_EQ(Accounts(setting), expected);

  // The only used dialer number goes to SIA: every account turns back.
  Phone(setting, 10).SetComm_ReportingFormat(SIA);
  expected = all("1020");
  expected[6] = "3040";
  EXPECT_EQ(Accounts(setting), expected);

  // Tied: only accounts whose own phone number is ptCSTN follow it.
  setting.SetSelectReportingAccount(true);
  EXPECT_TRUE(setting.Changed());
  EXPECT_EQ(Accounts(setting), expected);
  Phone(setting, 20).SetComm_PhoneType(ptCSTN);
  Phone(setting, 20).SetComm_ReportingFormat(CID);
  expected[19] = "1A2A";
  EXPECT_EQ(Accounts(setting), expected);
  Phone(setting, 40).SetComm_PhoneType(ptCSTN);
  Phone(setting, 40).SetComm_ReportingFormat(SIA);  // no account 40
  Phone(setting, 40).SetComm_ReportingFormat(CID);
  EXPECT_EQ(Accounts(setting), expected);
  Account(setting, 20).SetComm_ReportingAccountNum("5000");
  Account(setting, 21).SetComm_ReportingAccountNum("5000");  // phone 21 is at rfFutureUse15
  expected[19] = "5AAA";
  expected[20] = "5000";
  EXPECT_EQ(Accounts(setting), expected);

  // Untied again: the first ptCSTN dialer number (20) rewrites every account.
  setting.SetChanged(false);
  setting.SetSelectReportingAccount(false);
  EXPECT_TRUE(setting.Changed());
  for (std::string& number : expected)
    for (char& c : number)
      if (c == '0') c = 'A';
  EXPECT_EQ(Accounts(setting), expected);
  EXPECT_EQ(expected[0], "1A2A");
}

TEST_F(OptionCommSettingsTest, AnEditedCopyLeavesTheOriginalAlone) {
  TSolvanta_CommunicationSetting original(4, 4);
  for (int n = 1; n <= 4; ++n) Account(original, n).SetComm_ReportingAccountNum("1020");
  Phone(original, 2).SetComm_PhoneType(ptCSTN);
  Phone(original, 2).SetUsed(true);
  original.SetSelectReportingAccount(true);
  original.SetChanged(false);
  original.Solvanta_ReportingAccountList()->ResetChanged();
  const std::vector<std::string> before = Accounts(original);
  ASSERT_EQ(before, (std::vector<std::string>{"1020", "1A2A", "1020", "1020"}));

  TSolvanta_CommunicationSetting copy;
  copy.Assign(original);
  EXPECT_TRUE(copy.SelectReportingAccount());
  EXPECT_EQ(Accounts(copy), before);
  EXPECT_FALSE(copy.IsDifferent(&original));

  // The copy's items rewrite the copy's accounts, never the original's.
  Phone(copy, 2).SetComm_ReportingFormat(SIA);
  EXPECT_EQ(Accounts(copy), (std::vector<std::string>{"1020", "1020", "1020", "1020"}));
  Account(copy, 3).SetComm_ReportingAccountNum("3000");
  EXPECT_EQ(Accounts(copy), (std::vector<std::string>{"1020", "1020", "3AAA", "1020"}));
  Phone(copy, 3).SetComm_PhoneType(ptCSTN);
  copy.SetSelectReportingAccount(false);
  EXPECT_EQ(Accounts(copy), (std::vector<std::string>{"1A2A", "1A2A", "3AAA", "1A2A"}));
  // No used ptCSTN dialer number is left: SIA turns every account back.
  Phone(copy, 2).SetComm_ReportingFormat(rfADEMCO_SLOW);
  Phone(copy, 2).SetComm_ReportingFormat(SIA);
  EXPECT_EQ(Accounts(copy), (std::vector<std::string>{"1020", "1020", "3000", "1020"}));
  EXPECT_EQ(Accounts(original), before);
  EXPECT_FALSE(original.Changed());
  EXPECT_TRUE(original.SelectReportingAccount());
  EXPECT_TRUE(copy.IsDifferent(&original));
  // The comparison leaves the flag out.
  // A list given to another setting is copied and its items hooked to that setting.
  TSolvanta_CommunicationSetting other(4, 4);
  other.SetSolvanta_PhoneNumberList(original.Solvanta_PhoneNumberList());
  EXPECT_TRUE(other.Changed());
  Account(other, 2).SetComm_ReportingAccountNum("1020");
  EXPECT_EQ(Accounts(other), (std::vector<std::string>{"", "1A2A", "", ""}));
  Phone(other, 2).SetComm_ReportingFormat(SIA);
  EXPECT_EQ(Accounts(other), (std::vector<std::string>{"", "1020", "", ""}));
  EXPECT_EQ(Accounts(original), before);

  TSolvanta_CommunicationSetting tied(2, 2), untied(2, 2);
  tied.SetSelectReportingAccount(true);
  EXPECT_FALSE(tied.IsDifferent(&untied));
}

TEST_F(OptionCommSettingsTest, ListsCopiedOutOfASettingOutliveIt) {
  TCommReportingAccountList accounts;
  TCommPhoneNumberList phones;
  {
    TSolvanta_CommunicationSetting setting(4, 4);
    Phone(setting, 1).SetComm_PhoneType(ptCSTN);
    Phone(setting, 1).SetUsed(true);
    accounts.Assign(*setting.Solvanta_ReportingAccountList());
    phones.Assign(*setting.Solvanta_PhoneNumberList());
  }
  // The items carry the freed setting's handlers: they must do nothing now.
  accounts.GetItem(0)->SetComm_ReportingAccountNum("1000");
  EXPECT_EQ(accounts.GetItem(0)->Comm_ReportingAccountNum(), "1000");
  phones.GetItem(0)->SetComm_ReportingFormat(SIA);
  EXPECT_EQ(phones.GetItem(0)->Comm_ReportingFormat(), SIA);
  EXPECT_EQ(accounts.GetItem(0)->Comm_ReportingAccountNum(), "1000");
}

}  // namespace options_comm_settings_test
}  // namespace panel
