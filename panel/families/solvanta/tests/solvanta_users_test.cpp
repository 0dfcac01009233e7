// The Solvanta users over record type 3: code digits, card and remote slots and the option
// bytes as the loads decode them and the writers store them, the master's fixed flags, labels,
// the fill of the used users, the list writer and the defaults.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/report_codes.h"
#include "panel/items/solvanta_users.h"

#include <gtest/gtest.h>

namespace panel::solvanta_users_test {

using namespace panel::solvanta_testing;

class SolvantaUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    // The default record that every user from the second shares.
    PutDefault(defaults, 3, 2, 0, {0x55, 0x55, 0x55});
    PutDefault(defaults, 3, 2, 3, {0x31, 0x32});
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  void Put(uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(3, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  TSolvanta_User& User(uint32_t No) { return *dynamic_cast<TSolvanta_User*>(panel->GetUserList()->GetItem(No - 1)); }
  TSolvanta_SystemMaster& Master() { return *dynamic_cast<TSolvanta_SystemMaster*>(panel->GetUserList()->GetItem(0)); }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

TEST_F(SolvantaUsersTest, CodeDigitsLoad) {
  struct Row {
    TDynArray bytes;
    const char* code;
  };
  // 10 is the digit zero; a 0 value is no digit and is passed over. A flexible length keeps
  // the user's text as loaded.
  panel->SetUserCodeLength(uclFlexible);
  for (const Row& r : {Row{{0x1A, 0x2A, 0x3A}, "102030"}, Row{{0x10, 0x2A, 0x00}, "120"},
                       Row{{0x00, 0x00, 0x00}, ""}, Row{{0x98, 0x76, 0x54}, "987654"}}) {
    SCOPED_TRACE(r.code);
    Put(5, 0, r.bytes);
    panel->LoadUserCode(4, false, nullptr);
    std::string code = User(5).UserCode();
    while (!code.empty() && code.back() == ' ') code.pop_back();
    EXPECT_EQ(code, r.code);
  }
}

TEST_F(SolvantaUsersTest, CodeOfForeignDigitValuesLeavesTheCode) {
  // Values 11 to 15 read as two-digit texts: more than six characters, which no code holds.
  panel->SetUserCodeLength(ucl6Digits);
  panel->SetUserCode(5, "2468");
  const std::string before = User(5).UserCode();
  Put(5, 0, {0xBB, 0xCC, 0xDD});
  EXPECT_NO_THROW(panel->LoadUserCode(4, false, nullptr));
  EXPECT_EQ(User(5).UserCode(), before);
}

TEST_F(SolvantaUsersTest, CodeDigitsWrite) {
  struct Row {
    TUserCodeLength length;
    const char* code;
    TDynArray bytes;
  };
  for (const Row& r : {Row{ucl4Digits, "1234", {0x12, 0x34, 0x12}}, Row{ucl6Digits, "1234", {0x12, 0x34, 0x00}},
                       Row{ucl6Digits, "102030", {0x1A, 0x2A, 0x3A}}, Row{ucl4Digits, "", {0x00, 0x00, 0x00}},
                       Row{ucl6Digits, "", {0x00, 0x00, 0x00}}, Row{ucl6Digits, "4321 \t", {0x43, 0x21, 0x00}}}) {
    SCOPED_TRACE(testing::Message() << "'" << r.code << "' " << static_cast<int>(r.length));
    panel->SetUserCodeLength(r.length);
    panel->SetUserCode(5, r.code);
    EXPECT_EQ(Stored(*panel, 3, 5, 0, 3), r.bytes);
    EXPECT_EQ(User(5).UserCodeLength(), r.length);
  }
  // A four-digit code on a four-digit panel loads back as six digits, the first two repeated.
  panel->SetUserCodeLength(ucl4Digits);
  panel->SetUserCode(5, "1234");
  EXPECT_EQ(User(5).UserCode(), "123412");
}

TEST_F(SolvantaUsersTest, CodeThatIsNoKeyedDigitsWritesNothing) {
  panel->SetUserCodeLength(ucl6Digits);
  panel->SetUserCode(5, "4711");
  const std::string before = User(5).UserCode();
  for (const char* code : {"12a4", "1234567", "12-4", "ABCDEF"}) {
    SCOPED_TRACE(code);
    panel->SetUserCode(5, code);
    EXPECT_EQ(Stored(*panel, 3, 5, 0, 3), (TDynArray{0x47, 0x11, 0x00}));
    EXPECT_EQ(User(5).UserCode(), before);
  }
}

TEST_F(SolvantaUsersTest, CardSelectionByte) {
  // Slots A and B are fixed as card and remote; slots C and D come from bits 4 to 7.
  Put(6, 4, {0x30});
  panel->LoadUserCardSelection(5, false, nullptr);
  const TUserCardSelection& s = User(6).UserCardCodeSelection();
  const bool expected[8] = {true, false, true, true, true, true, false, false};
  const bool loaded[8] = {s.UsedCardRemote1(), s.UsedRemote1(), s.UsedCardRemote2(), s.UsedRemote2(),
                          s.UsedCardRemote3(), s.UsedRemote3(), s.UsedCardRemote4(), s.UsedRemote4()};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(loaded[i], expected[i]) << i;

  TUserCardSelection written;
  written.SetUsedCardRemote1(false);
  written.SetUsedRemote1(true);
  written.SetUsedCardRemote2(false);
  written.SetUsedRemote2(false);
  written.SetUsedCardRemote4(true);
  panel->SetUserCardSelection(6, &written);
  EXPECT_EQ(Stored(*panel, 3, 6, 4, 1), TDynArray{0x42});
}

TEST_F(SolvantaUsersTest, CardAndRemoteSlots) {
  Put(7, 5, {0x77, 0x01, 0x02, 0x03});
  Put(7, 6, {0x66, 0x09, 0x08, 0x07});
  panel->LoadUserCardSelection(6, false, nullptr);  // A a card, B a remote

  TSolvanta_CardRemote card;
  card.SetCardSiteCode("12");
  card.SetCardRemoteSerial("65535");
  panel->SetUserCardA(7, &card);
  EXPECT_EQ(Stored(*panel, 3, 7, 5, 4), (TDynArray{0x77, 0x0C, 0xFF, 0xFF}));
  panel->LoadUserCardA(6, false, nullptr);
  EXPECT_EQ(User(7).UserCardRemoteA().CardSiteCode(), "012");
  EXPECT_EQ(User(7).UserCardRemoteA().CardRemoteSerial(), "65535");

  // A site code or serial that does not fit leaves its bytes.
  card.SetCardSiteCode("256");
  card.SetCardRemoteSerial("65536");
  panel->SetUserCardA(7, &card);
  EXPECT_EQ(Stored(*panel, 3, 7, 5, 4), (TDynArray{0x77, 0x0C, 0xFF, 0xFF}));

  TSolvanta_CardRemote remote;
  remote.SetCardRemoteSerial("5007");
  panel->SetUserCardB(7, &remote);
  EXPECT_EQ(Stored(*panel, 3, 7, 6, 4), (TDynArray{0x66, 0x09, 5, 7}));
  panel->LoadUserCardB(6, false, nullptr);
  EXPECT_EQ(User(7).UserCardRemoteB().CardRemoteSerial(), "005007");

  // A remote serial part that does not fit its byte leaves it.
  remote.SetCardRemoteSerial("1234567");
  panel->SetUserCardB(7, &remote);
  EXPECT_EQ(Stored(*panel, 3, 7, 6, 4), (TDynArray{0x66, 0x09, 123, 7}));

  // Slot B neither used nor a remote: its group is cleared, slot A's stays.
  TUserCardSelection cleared;
  cleared.Assign(User(7).UserCardCodeSelection());
  cleared.SetUsedCardRemote2(false);
  cleared.SetUsedRemote2(false);
  panel->SetUserCardSelection(7, &cleared);
  panel->SetUserCardB(7, &remote);
  EXPECT_EQ(Stored(*panel, 3, 7, 6, 4), (TDynArray{0, 0, 0, 0}));
  EXPECT_EQ(Stored(*panel, 3, 7, 5, 4), (TDynArray{0x77, 0x0C, 0xFF, 0xFF}));
}

TEST_F(SolvantaUsersTest, FlagAndOptionBytes) {
  Put(1, 10, {0x02});
  panel->SetUserUsed(1, false);
  EXPECT_TRUE(Master().Used());
  EXPECT_EQ(Stored(*panel, 3, 1, 10, 1), TDynArray{0x03});

  Put(8, 10, {0x01});
  panel->LoadUserUsed(7, false, nullptr);
  panel->LoadUserActive(7, false, nullptr);
  EXPECT_TRUE(User(8).Used());
  EXPECT_FALSE(User(8).Active());
  panel->SetUserActive(8, true);
  EXPECT_EQ(Stored(*panel, 3, 8, 10, 1), TDynArray{0x03});
  panel->SetUserUsed(8, false);
  EXPECT_EQ(Stored(*panel, 3, 8, 10, 1), TDynArray{0x02});

  // Bit 0 the extended delay, bit 1 PC access; the master always has PC access and its bit
  // 1 is not written.
  Put(8, 12, {0x02});
  panel->LoadUserExtendedDelay(8);
  EXPECT_FALSE(User(8).ExtendedDelay());
  EXPECT_TRUE(User(8).UserPCAccess());
  Put(1, 12, {0x00});
  panel->LoadUserExtendedDelay(1);
  EXPECT_TRUE(Master().UserPCAccess());
  TSolvanta_SystemMaster masterValues;
  masterValues.SetExtendedDelay(true);
  masterValues.SetUserPCAccess(false);
  panel->SetUserExtendedDelay(1, &masterValues);
  EXPECT_EQ(Stored(*panel, 3, 1, 12, 1), TDynArray{0x01});
}

TEST_F(SolvantaUsersTest, LabelsAndLogins) {
  TSolvanta_User defaults;
  panel->LoadUserLabel(41, true, &defaults);
  EXPECT_EQ(defaults.UserLabel(), u"User 042");

  Put(9, 9, Zeros("Front desk"));
  panel->LoadUserLabel(8, false, nullptr);
  EXPECT_EQ(User(9).UserLabel(), u"Front desk");
  EXPECT_EQ(Stored(*panel, 3, 9, 9, 32), Blanks("Front desk"));

  panel->SetUserLoginName(9, "operator");
  EXPECT_EQ(Stored(*panel, 3, 9, 7, 32), Zeros("operator"));
  // At most 31 characters: the last byte is always 0.
  panel->SetUserLoginPassword(9, std::string(40, 'x'));
  EXPECT_EQ(Stored(*panel, 3, 9, 8, 32), Zeros(std::string(31, 'x')));
}

TEST_F(SolvantaUsersTest, FillReadsTheUsedUsersOnly) {
  Put(2, 10, {0x03});
  Put(2, 9, Blanks("Used one"));
  Put(2, 0, {0x12, 0x34, 0x00});
  Put(2, 2, {0x05, 0x09});
  Put(3, 10, {0x00});
  Put(3, 9, Blanks("Unused one"));
  panel->FillUserGroup();
  EXPECT_TRUE(User(2).Used());
  EXPECT_TRUE(User(2).Active());
  EXPECT_EQ(User(2).UserLabel(), u"Used one");
  // Byte 0 of the pattern group the first remote-control pattern, byte 1 the second.
  EXPECT_EQ(User(2).UserPatternRemoteNo1(), 5u);
  EXPECT_EQ(User(2).UserPatternRemoteNo2(), 9u);
  EXPECT_FALSE(User(3).Used());
  EXPECT_TRUE(User(3).UserLabel().empty());
  EXPECT_TRUE(Master().Used());
  EXPECT_FALSE(User(2).Changed());
}

TEST_F(SolvantaUsersTest, ListWriterWritesChangedUsersAndResetsUnusedOnes) {
  panel->SetUserCodeLength(ucl6Digits);
  TSolvanta_User& used = User(3);
  used.SetUsed(true);
  used.SetUserLabel(u"Alice");
  used.SetUserCode("4321");
  used.SetUserPatternRemoteNo1(6);
  used.SetUserPatternRemoteNo2(11);
  used.SetExtendedDelay(false);
  used.SetUserPCAccess(true);
  used.SetChanged(true);
  // Bits 2 to 7 of the options are the panel's own and stay.
  Put(3, 12, {0xF1});

  Put(4, 10, {0x03});
  Put(4, 9, Blanks("Bob"));
  Put(4, 0, {0x98, 0x76, 0x54});
  TSolvanta_User& gone = User(4);
  gone.SetUsed(false);
  gone.SetChanged(true);

  panel->SetUserList(panel->GetUserList());
  EXPECT_EQ(Stored(*panel, 3, 3, 9, 32), Blanks("Alice"));
  EXPECT_EQ(Stored(*panel, 3, 3, 10, 1), TDynArray{0x03});
  EXPECT_EQ(Stored(*panel, 3, 3, 0, 3)[0], 0x43);
  EXPECT_EQ(Stored(*panel, 3, 3, 2, 2), (TDynArray{6, 11}));
  EXPECT_EQ(Stored(*panel, 3, 3, 12, 1), TDynArray{0xF2});

  // The unused user takes its default record (no code, the default label) and the default
  // report codes.
  EXPECT_EQ(Stored(*panel, 3, 4, 10, 1)[0] & 0x01, 0);
  EXPECT_EQ(Stored(*panel, 3, 4, 9, 32), Blanks("User 004"));
  EXPECT_EQ(Stored(*panel, 3, 4, 0, 3), (TDynArray{0x00, 0x00, 0x00}));
  EXPECT_EQ(Stored(*panel, 3, 4, 3, 2), (TDynArray{0x31, 0x32}));

  // An unchanged user is not written.
  EXPECT_FALSE(GroupExists(*panel, 3, 6, 9));
}

TEST_F(SolvantaUsersTest, DefaultsInMemoryGiveNoCode) {
  panel->SetUserCodeLength(ucl6Digits);
  panel->SetUserCode(5, "2468");
  User(5).SetAlarmPermissionNo(9);
  panel->SetUserDefault(5);
  std::string code = User(5).UserCode();
  while (!code.empty() && code.back() == ' ') code.pop_back();
  EXPECT_EQ(code, "");
  EXPECT_EQ(User(5).AlarmPermissionNo(), 0u);
  // In memory only.
  EXPECT_EQ(Stored(*panel, 3, 5, 0, 3), (TDynArray{0x24, 0x68, 0x00}));
}

TEST_F(SolvantaUsersTest, ReportCodes) {
  TUserReportCode codes;
  codes.SetUserNo(10);
  codes.SetArmingReportCode(0xA1);
  codes.SetDisarmingReportCode(0xB2);
  panel->SetUserReportCodes(&codes);
  EXPECT_EQ(Stored(*panel, 3, 10, 3, 2), (TDynArray{0xA1, 0xB2}));
  panel->FillUserReportCodes();
  auto* item = dynamic_cast<TUserReportCode*>(panel->GetUserReportCodeslist()->GetItem(9));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ArmingReportCode(), 0xA1);
  EXPECT_EQ(item->DisarmingReportCode(), 0xB2);
}

}  // namespace panel::solvanta_users_test
