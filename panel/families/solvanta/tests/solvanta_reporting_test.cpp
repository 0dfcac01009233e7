// The Solvanta IP reporting accounts (record type 12, records 33 to 64), the reporting fill of
// phone numbers and telephone accounts, the record-bound reporting lists and the services the
// reporting channels ask of the panel. Expected groups come from
// tests/data/build_reporting_record_fixtures.py.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_reporting_fixtures.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace panel::solvanta_reporting_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kPhoneType = 11;
// Telephone and IP accounts share this record type: telephone account n is record n, IP account n
// is record 32 + n.
constexpr uint32_t kAccountType = 12;
constexpr uint32_t kOptionsType = 14;

class SolvantaReportingTest : public ReportingPanelTest {
 protected:
  void SetUp() override {
    // IP account 3 (record 35) defaults to number 4321 and label "Backup".
    PutDefault(defaults, kAccountType, 35, 0, {0x43, 0x21, 0x00, 0x00});
    // Group 0 of an account holds its number, group 1 its blank-padded label and group 2 its
    // flags; no default flags are given here.
    PutDefault(defaults, kAccountType, 35, 1, Blanks("Backup"));
    // Phone number 1 defaults to "5550", not used.
    PutDefault(defaults, kPhoneType, 1, 0, Golden("phone.5550"));
    PutDefault(defaults, kPhoneType, 1, 3, {0x00});
    PutDefault(defaults, kPhoneType, 1, 4, {4});
    // The defaults must be complete at this point, as the panel is made with them.
    MakeWithDefaults();
  }
  // Accounts are numbered from one and the list from zero, so IPAccount(1) is item 0 and its
  // record is 33.
  TCommReportingAccount& IPAccount(uint32_t No) {
    return *panel->GetSolvanta_IPReportingAccountList()->GetItem(static_cast<int>(No - 1));
  }
  // Unlike the accounts, receivers are picked by their place in the list, from zero; the tests
  // read the receiver's own No where a number is needed.
  TSolvanta_IPReceiver& Receiver(int Index) {
    return *dynamic_cast<TSolvanta_IPReceiver*>(panel->Solvanta_CommIPReceiverList()->GetItem(Index));
  }
};

TEST_F(SolvantaReportingTest, IPAccountNIsRecordThirtyTwoPlusN) {
  // The first and last accounts are tried, whose records are 33 and 64.
  for (uint32_t no : {1u, 32u}) {
    SCOPED_TRACE(no);
    // The number group starts as 0xEE in its four bytes, so a byte the store leaves out shows up
    // in the comparison.
    Put(kAccountType, 32 + no, 0, TDynArray(4, 0xEE));
    panel->StoreIPReportingAccountNumber(no, "12AB");
    EXPECT_EQ(Stored(*panel, kAccountType, 32 + no, 0, 4), Golden("account.12AB"));
    EXPECT_EQ(IPAccount(no).Comm_ReportingAccountNum(), "12AB");
  }
  // The telephone account of the same number is not touched.
  EXPECT_FALSE(GroupExists(*panel, kAccountType, 1, 0));
  panel->StoreIPReportingAccountNumber(33, "12AB");  // outside the list: nothing
  EXPECT_FALSE(GroupExists(*panel, kAccountType, 65, 0));
}

TEST_F(SolvantaReportingTest, TheFillReadsFlagsLabelsAndNumbers) {
  // With the flags of the 32 accounts cleared, a used or active account after the fill comes from
  // the lines below or from the fill itself.
  for (uint32_t no = 1; no <= 32; ++no) Put(kAccountType, 32 + no, 2, {0x00});
  Put(kAccountType, 34, 2, {0xF2});  // account 2: active, used bit clear
  Put(kAccountType, 34, 0, Golden("account.1234"));
  Put(kAccountType, 39, 1, Blanks(""));  // account 7: blank label
  Put(kAccountType, 40, 1, Blanks("Head office"));
  Put(kAccountType, 41, 2, {0x01});  // account 9: used, but past the first four
  panel->FillIPReportingAccounts();
  EXPECT_TRUE(IPAccount(2).Active());
  // Account 2 is stored as active but not used. The fill makes it used in the object and also
  // writes the used bit back: 0xF2 becomes 0xF3, with the upper bits kept.
  EXPECT_TRUE(IPAccount(2).Used());
  EXPECT_EQ(Stored(*panel, kAccountType, 34, 2, 1), TDynArray{0xF3});
  EXPECT_EQ(IPAccount(2).Comm_ReportingAccountNum(), "1234");
  // A blank stored label reads as a default text that carries the account's number in three
  // digits.
  EXPECT_EQ(IPAccount(7).Comm_ReportingAccountLabel(), u"IP Reporting Account 007");
  EXPECT_EQ(IPAccount(8).Comm_ReportingAccountLabel(), u"Head office");
  // The stored used bit of account 9 does not reach the object, and the record is left at 0x01, so
  // object and record differ here by design of the fill.
  EXPECT_FALSE(IPAccount(9).Used());
  EXPECT_EQ(Stored(*panel, kAccountType, 41, 2, 1), TDynArray{0x01});
}

TEST_F(SolvantaReportingTest, StoringAnAccount) {
  Put(kAccountType, 34, 2, {0x00});
  Put(kAccountType, 34, 0, TDynArray(4, 0));
  // The account is the caller's own and not an item of the panel's list. Its No alone says where
  // it goes: 2 means record 34.
  TCommReportingAccount used;
  used.No = 2;
  used.SetUsed(true);
  used.SetComm_ReportingAccountNum("12AB");
  used.SetComm_ReportingAccountLabel(u"Lobby");
  panel->SetSolvanta_IPReportingAccount(&used);
  EXPECT_EQ(Stored(*panel, kAccountType, 34, 2, 1), TDynArray{0x01});
  EXPECT_EQ(Stored(*panel, kAccountType, 34, 0, 4), Golden("account.12AB"));
  EXPECT_EQ(Stored(*panel, kAccountType, 34, 1, 32), Golden("label.Lobby"));
  // The label held is not written again.
  Put(kAccountType, 34, 1, Blanks("Other"));
  // The writer compares with the label the panel's item holds. That is still "Lobby", since Put
  // went past it, so "Other" stays in the record.
  panel->StoreIPReportingAccountLabel(2, "Lobby");
  EXPECT_EQ(Stored(*panel, kAccountType, 34, 1, 32), Blanks("Other"));
  // An account no longer used takes the defaults of its number; its used bit stays clear.
  Put(kAccountType, 35, 2, {0x01});
  Put(kAccountType, 35, 0, Golden("account.12AB"));
  TCommReportingAccount unused;
  unused.No = 3;
  // This account has nothing set but its number, so the changed mark is given by hand to have it
  // written.
  unused.SetChanged(true);
  panel->SetSolvanta_IPReportingAccount(&unused);
  // The stored flags were 0x01; giving the account up clears the used bit, while number and label
  // below come from the defaults of record 35.
  EXPECT_EQ(Stored(*panel, kAccountType, 35, 2, 1), TDynArray{0x00});
  EXPECT_EQ(Stored(*panel, kAccountType, 35, 0, 4), (TDynArray{0x43, 0x21, 0x00, 0x00}));
  EXPECT_EQ(IPAccount(3).Comm_ReportingAccountLabel(), u"Backup");
}

TEST_F(SolvantaReportingTest, TheReportingFillReadsNumbersAndAccounts) {
  Put(kPhoneType, 5, 0, Golden("phone.5551T#"));
  Put(kPhoneType, 5, 4, {6});
  Put(kPhoneType, 5, 3, {0x03});
  Put(kPhoneType, 2, 1, {6});
  Put(kPhoneType, 6, 1, {6});
  // Accounts 2 and 6 get the same number and the same used bit, so their different outcome below
  // comes from their place in the list and not from their bytes.
  for (uint32_t no : {2u, 6u}) {
    Put(kAccountType, no, 0, Golden("account.1234"));
    Put(kAccountType, no, 2, {0x01});
  }
  TDynArray options(13, 0);
  options[9] = 0x02;
  Put(kOptionsType, 1, 0, options);
  // The account choice held at the fill decides which accounts read their numbers.
  panel->CommunicationSetting()->SetSelectReportingAccount(true);
  panel->FillReportingAccounts();
  EXPECT_EQ(Phone(5).Comm_PhoneNumber(), "5551T#");
  EXPECT_TRUE(Phone(5).Used());
  EXPECT_TRUE(Phone(5).Active());
  EXPECT_EQ(Phone(5).Comm_PhoneType(), ptBDMQ);
  EXPECT_EQ(Phone(5).Comm_ReportingFormat(), rfFutureUse15);
  EXPECT_EQ(Phone(2).Comm_ReportingFormat(), rfSIA_FSK_Level2);
  // Nothing was stored for phone number 40 here; the fill must still leave it with its phone type
  // and record type.
  EXPECT_EQ(Phone(40).Comm_PhoneType(), ptSMS);
  EXPECT_EQ(Phone(40).RecordType(), 11u);
  EXPECT_TRUE(Account(2).Used());
  EXPECT_EQ(Account(2).Comm_ReportingAccountNum(), "1234");
  // Account 6 has the used bit in its record, yet the fill does not take it as used.
  EXPECT_FALSE(Account(6).Used());
  EXPECT_TRUE(panel->CommunicationSetting()->SelectReportingAccount());
}

TEST_F(SolvantaReportingTest, TheChannelsAskThePanel) {
  auto* channel = dynamic_cast<TSolvanta_ReportingChannel*>(panel->Solvanta_ReportingChannelList()->GetItem(3));
  ASSERT_TRUE(channel);
  // With phone numbers 1 to 3 taken, the next free dialer must be number 4.
  for (uint32_t no = 1; no <= 3; ++no) Phone(no).SetUsed(true);
  // With the first receiver taken, the next free one must be the second, Receiver(1).
  Receiver(0).SetUsed(true);
  struct Row {
    const char* service;
    // Each service is a function that asks and checks the answer. It runs later, in the loop
    // below, and in the order of the rows, as the functions share the panel through their
    // references.
    std::function<bool()> asks;
  };
  const Row rows[] = {
      {"next dialer",
       [&] {
         TSolvanta_CommPhoneNumber target;
         // The panel answers by filling in the caller's own object, so the result is read from
         // target and not from a returned pointer.
         channel->OnGetNextAvailableDialer(&target);
         return target.No == 4;
       }},
      {"dialer",
       [&] {
         TSolvanta_CommPhoneNumber target;
         channel->OnGetDialer(2, &target);
         return target.No == 2 && target.Used();
       }},
      {"next IP receiver",
       [&] {
         TSolvanta_IPReceiver target;
         channel->OnGetNextAvailableIPReceiver(&target);
         return target.No == Receiver(1).No;
       }},
      {"IP receiver",
       [&] {
         TSolvanta_IPReceiver target;
         channel->OnGetIPReceiver(Receiver(0).No, &target);
         return target.No == Receiver(0).No && target.Used();
       }},
      {"set dialer",
       [&] {
         // The number group and the flags of record 9 are emptied first, so the expected bytes can
         // come only from the call below.
         Put(kPhoneType, 9, 0, TDynArray(16, 0));
         Put(kPhoneType, 9, 3, {0x00});
         TSolvanta_CommPhoneNumber dialer;
         dialer.No = 9;
         dialer.SetUsed(true);
         dialer.SetComm_PhoneNumber("W");
         channel->OnSetDialer(&dialer);
         return Stored(*panel, kPhoneType, 9, 0, 16) == Golden("phone.W");
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.service);
    EXPECT_TRUE(r.asks());
  }
}

TEST_F(SolvantaReportingTest, FreeingADialerResetsItToItsDefault) {
  // Record 1 is given a number, flags and type that differ from its default "5550", so each return
  // to the default can be seen.
  Put(kPhoneType, 1, 0, Golden("phone.5551T#"));
  Put(kPhoneType, 1, 3, {0x03});
  Put(kPhoneType, 1, 4, {6});
  // Put changed the record alone; this call brings the panel's phone number to the same text, so
  // object and record both have something to lose.
  ASSERT_TRUE(panel->SetPhoneNumber(1, "5551T#"));
  Phone(1).SetUsed(true);
  TSolvanta_CommPhoneNumber dialer;
  // The number is all the caller sets: it tells FreeDialer which phone number to give up.
  dialer.No = 1;
  panel->FreeDialer(&dialer);
  EXPECT_FALSE(Phone(1).Used());
  EXPECT_EQ(Phone(1).Comm_PhoneNumber(), "5550");
  EXPECT_EQ(Stored(*panel, kPhoneType, 1, 0, 16), Golden("phone.5550"));
  // The caller's own object is brought to the default as well, along with the panel's item and the
  // record.
  EXPECT_EQ(dialer.Comm_PhoneNumber(), "5550");
  EXPECT_FALSE(dialer.Used());
}

TEST_F(SolvantaReportingTest, FreeingAReceiverThatIsNotUsedChangesNothing) {
  Receiver(4).SetUsed(false);
  // The mark is cleared after SetUsed, which may itself have set it, so a mark found later is
  // FreeIPReceiver's doing.
  Receiver(4).SetChanged(false);
  TSolvanta_IPReceiver target;
  target.No = Receiver(4).No;
  // An address of the caller's own shows whether the call writes into the object it was given.
  target.SetIPAddressWan1("10.0.0.9");
  panel->FreeIPReceiver(&target);
  EXPECT_EQ(target.IPAddressWan1(), "10.0.0.9");
  EXPECT_FALSE(Receiver(4).Changed());
  // No receiver has this number, so the call must find nothing and leave the object as it is.
  target.No = 999;
  panel->FreeIPReceiver(&target);
  EXPECT_EQ(target.IPAddressWan1(), "10.0.0.9");
}

TEST_F(SolvantaReportingTest, TheListGettersGiveThePanelsLists) {
  EXPECT_EQ(panel->GetSolvanta_ReportingChannelList(), panel->Solvanta_ReportingChannelList());
  EXPECT_EQ(panel->GetSolvanta_ReportingPathList(), panel->Solvanta_ReportingPathsList());
  // The first comparison would also pass if both getters gave null, so the list is checked to
  // exist.
  EXPECT_NE(panel->GetSolvanta_ReportingChannelList(), nullptr);
}

}  // namespace panel::solvanta_reporting_test
