// The Solvanta users over record type 3: code digits, card and remote slots and the option
// bytes as the loads decode them and the writers store them, the master's fixed flags, labels,
// the fill of the used users, the list writer and the defaults.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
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

// Two panels, each with its store in a folder of its own, over the same default user record:
// its first bytes set, and the option byte that leaves a user unused. A list pass on the one is
// compared with the same work done item by item on the other.
struct TUserPanelPair {
  TempFolder firstFolder, secondFolder;
  TPanelPtr<TSolvanta> first, second;

  TUserPanelPair() {
    TRecordTypeGroupList defaults;
    PutDefault(defaults, 3, 2, 0, {0x55, 0x55, 0x55});
    PutDefault(defaults, 3, 2, 10, {0x00});
    first = MakePanel(firstFolder, defaults);
    second = MakePanel(secondFolder, defaults);
  }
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

// A remote serial in slot B goes into bytes 2 and 3 as its decimal text, zero-padded to six
// digits, split after the third digit: each part a byte when it fits one.
TEST_F(SolvantaUsersTest, RemoteSerialSplitsAfterItsThirdDigit) {
  Put(7, 6, {0x66, 0x09, 0x08, 0x07});
  panel->LoadUserCardSelection(6, false, nullptr);  // B a remote
  const char* serials[] = {"",        "0",       "42",       "999",        "5007",        "123456", "255255",
                           "256255",  "999999",  "1000000",  "1234567",    "25525599",    "99999999",
                           "4294967295", "99999999999", "12a"};
  for (const char* text : serials) {
    SCOPED_TRACE(text);
    Put(7, 6, {0x66, 0x09, 0x08, 0x07});
    TSolvanta_CardRemote remote;
    remote.SetCardRemoteSerial(text);
    panel->SetUserCardB(7, &remote);
    // The digits as text, as the panel's own software splits them.
    uint64_t number = 0;
    bool digits = *text != 0;
    for (const char* c = text; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
    for (const char* c = text; digits && *c; ++c) number = std::min<uint64_t>(number * 10 + (*c - '0'), 0xFFFFFFFFu);
    std::string padded = std::to_string(number);
    if (padded.size() < 6) padded.insert(0, 6 - padded.size(), '0');
    const uint64_t high = std::stoull(padded.substr(0, 3)), low = std::stoull(padded.substr(3));
    TDynArray expected{0x66, 0x09, 0x08, 0x07};
    if (high <= 0xFF) expected[2] = static_cast<uint8_t>(high);
    if (low <= 0xFF) expected[3] = static_cast<uint8_t>(low);
    EXPECT_EQ(Stored(*panel, 3, 7, 6, 4), expected);
  }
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

TEST_F(SolvantaUsersTest, ARefillOfUnchangedUsersTakesTheRecordsAsTheyAreThen) {
  // A full code: one of fewer digits is taken again (and marks the user) at every fill.
  Put(2, 10, {0x03});
  Put(2, 9, Blanks("Used one"));
  Put(2, 0, {0x12, 0x34, 0x56});
  Put(2, 4, {0x30});
  panel->FillUserGroup();
  ASSERT_TRUE(User(2).Active());
  // Still used, no longer active; slot C a card, slot D a card.
  Put(2, 10, {0x01});
  Put(2, 4, {0x50});
  panel->FillUserGroup();
  EXPECT_TRUE(User(2).Used());
  EXPECT_FALSE(User(2).Active());
  const TUserCardSelection& s = User(2).UserCardCodeSelection();
  EXPECT_TRUE(s.UsedCardRemote3());
  EXPECT_FALSE(s.UsedRemote3());
  EXPECT_TRUE(s.UsedCardRemote4());
  EXPECT_FALSE(s.UsedRemote4());
  // A refill of the same records changes nothing.
  User(2).SetChanged(false);
  panel->FillUserGroup();
  EXPECT_FALSE(User(2).Active());
  EXPECT_TRUE(s.UsedCardRemote4());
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

// The user writers one field at a time, in the list write's order, with the texts through
// UTF-8 as those writers take them: what the list write of Source must leave.
void WriteFieldByField(TSolvanta& Panel, TPanelUser& Source) {
  if (!Source.Changed()) return;
  auto* regular = dynamic_cast<TSolvanta_User*>(&Source);
  auto* master = dynamic_cast<TSolvanta_SystemMaster*>(&Source);
  if (!regular && !master) return;
  const uint32_t no = Source.UserNo();
  auto copy = [&](auto& U) {
    TSolvanta_User options;
    options.SetExtendedDelay(U.ExtendedDelay());
    options.SetUserPCAccess(U.UserPCAccess());
    TUserCardSelection selection;
    selection.Assign(U.UserCardCodeSelection());
    TSolvanta_CardRemote cardA, cardB;
    cardA.Assign(U.UserCardRemoteA());
    cardB.Assign(U.UserCardRemoteB());
    const std::string label = netmsg::WideToUtf8(U.UserLabel()), code = U.UserCode();
    const std::string login = netmsg::WideToUtf8(U.UserLoginName());
    const std::string password = netmsg::WideToUtf8(U.UserLoginPassword());
    const std::string first = netmsg::WideToUtf8(U.FirstName()), last = netmsg::WideToUtf8(U.LastName());
    const bool used = U.Used(), active = U.Active();
    const uint32_t rights = U.AccessRights_RecordIndx(), group = U.AlarmPermissionNo();
    const uint32_t pattern1 = U.UserPatternRemoteNo1(), pattern2 = U.UserPatternRemoteNo2();
    uint32_t profile = 0;
    if (regular) {
      profile = regular->PCRightsProfileNo();
      Panel.SetUserUsed(no, used);
      if (!used) {
        Panel.LoadUserDefault(no);
        return;
      }
    }
    Panel.SetUserLabel(static_cast<int32_t>(no), label);
    Panel.SetUserCode(static_cast<int32_t>(no), code);
    if (regular) Panel.SetUserAccessRights(no, rights);
    Panel.SetUserExtendedDelay(no, master ? static_cast<TPanelUser*>(master) : &options);
    if (regular) {
      Panel.SetUserPCRightsProfile(no, profile);
      Panel.SetUserActive(no, active);
      if (auto* item = dynamic_cast<TSolvanta_User*>(Panel.GetUserList()->GetItem(static_cast<int>(no) - 1)))
        item->SetAlarmPermissionNo(group);
      Panel.StoreUserAlarmPermission(no, static_cast<uint8_t>(group));
    }
    Panel.SetUserRemotePattern1(no, pattern1);
    Panel.SetUserRemotePattern2(no, pattern2);
    Panel.SetUserCardSelection(no, &selection);
    Panel.SetUserCardA(no, &cardA);
    Panel.SetUserCardB(no, &cardB);
    Panel.SetUserLoginName(no, login);
    Panel.SetUserLoginPassword(no, password);
    Panel.SetUserFirstName(no, first);
    Panel.SetUserLastName(no, last);
  };
  if (regular) copy(*regular);
  else copy(*master);
}

// The list write leaves the store bytes, the change flags and the list items that the writers
// one field at a time leave, over users used and unused, the system master, groups missing,
// short or there, and texts the UTF-8 writers change (an unpaired surrogate).
TEST(SolvantaUserListWrite, LeavesWhatTheFieldWritersLeave) {
  struct Case {
    const char* what;
    uint32_t no;
    bool used, active;
    std::u16string label, login;
    // Groups put into the store first (group, bytes).
    std::vector<std::pair<uint32_t, TDynArray>> groups;
  };
  const std::u16string lone = u"Ann\xD800x", pair = u"B\xD83D\xDE00";
  const Case cases[] = {
      {"a used user, its groups missing", 5, true, true, u"Ann", u"ann", {}},
      {"a used user, its groups there", 6, true, false, u"Bob", u"bob",
       {{10, {0xF0}}, {12, {0xF1}}, {2, {1, 2}}, {5, {9, 9, 9, 9}}, {6, {8, 8, 8, 8}}, {9, Blanks("Old")}}},
      {"a used user, its shared groups short", 7, true, true, u"Cy", u"cy",
       {{10, {}}, {12, {}}, {2, {3}}, {5, {1, 2}}, {6, {}}}},
      {"a used user, inactive, flags set", 8, true, false, u"Di", u"", {{10, {0xFF}}}},
      {"an unused user", 9, false, false, u"Ed", u"ed", {{10, {0x03}}, {9, Blanks("Ed")}, {0, {0x98, 0x76, 0x54}}}},
      {"the system master", 1, true, false, u"Boss", u"boss", {{10, {0x00}}, {12, {0x02}}}},
      {"texts with surrogates", 10, true, true, lone, pair, {}},
  };
  for (const bool own : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (own ? ", the panel's own list" : ", a caller's list"));
      TUserPanelPair panels;
      TPanelPtr<TSolvanta>& byList = panels.first;
      TPanelPtr<TSolvanta>& byField = panels.second;
      ASSERT_TRUE(byList && byField);
      for (TSolvanta* panel : {byList.get(), byField.get()}) {
        panel->SetUserCodeLength(ucl6Digits);
        for (const auto& [group, bytes] : c.groups)
          panel->DSMan()->SetRecord(3, c.no, group, bytes, TDataType::dtFileAndDevice);
      }
      // The caller's copy of the list, from the programming-list fill (made on both panels:
      // the fill's reads make the groups they miss), the user edited.
      TUserlist edited, unused;
      TUserReportCodeslist codes;
      byList->FillUserProgrammingList(&edited, &codes, TEEpromFileType::eeFile, true);
      byField->FillUserProgrammingList(&unused, &codes, TEEpromFileType::eeFile, true);
      ASSERT_EQ(StoreBytes(*byList), StoreBytes(*byField));
      auto edit = [&c](TPanelUser* user) {
        user->SetUsed(c.used);
        user->SetActive(c.active);
        user->SetUserLabel(c.label);
        user->SetUserLoginName(c.login);
        user->SetUserLoginPassword(c.login + u"!");
        user->SetUserCode("2468");
        if (auto* regular = dynamic_cast<TSolvanta_User*>(user)) {
          regular->SetFirstName(c.label + u"F");
          regular->SetLastName(u"L" + c.label);
          regular->SetUserPatternRemoteNo1(4);
          regular->SetUserPatternRemoteNo2(5);
          regular->SetExtendedDelay(true);
          regular->SetUserPCAccess(false);
          regular->SetAccessRights_RecordIndx(7);
          regular->SetPCRightsProfileNo(3);
          regular->UserCardRemoteA().SetCardSiteCode("12");
          regular->UserCardRemoteA().SetCardRemoteSerial("345");
          regular->UserCardRemoteB().SetCardRemoteSerial("123456");
        } else if (auto* master = dynamic_cast<TSolvanta_SystemMaster*>(user)) {
          master->SetExtendedDelay(true);
          master->SetUserPatternRemoteNo1(6);
        }
        user->SetChanged(true);
      };
      const int index = static_cast<int>(c.no) - 1;
      if (own) {
        // The list handed back is the panel's own, edited in place: each writer changes it.
        ASSERT_TRUE(byList->GetUserList()->GetItem(index) && byField->GetUserList()->GetItem(index));
        edit(byList->GetUserList()->GetItem(index));
        edit(byField->GetUserList()->GetItem(index));
        byList->SetUserList(byList->GetUserList());
        for (int i = 0; i < byField->GetUserList()->Count(); ++i)
          WriteFieldByField(*byField, *byField->GetUserList()->GetItem(i));
      } else {
        ASSERT_NE(edited.GetItem(index), nullptr);
        edit(edited.GetItem(index));
        byList->SetUserList(&edited);
        for (int i = 0; i < edited.Count(); ++i) WriteFieldByField(*byField, *edited.GetItem(i));
      }
      EXPECT_EQ(StoreBytes(*byList), StoreBytes(*byField));
      for (uint32_t group = 0; group < 16; ++group)
        EXPECT_EQ(GroupDifferent(*byList, 3, c.no, group), GroupDifferent(*byField, 3, c.no, group)) << group;
      EXPECT_EQ(byList->DSMan()->Changed, byField->DSMan()->Changed);
      for (int i = 0; i < edited.Count(); ++i) {
        TPanelUser* a = byList->GetUserList()->GetItem(i);
        TPanelUser* b = byField->GetUserList()->GetItem(i);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(ObjectBytes(*a), ObjectBytes(*b)) << "user " << i + 1;
        EXPECT_EQ(a->Changed(), b->Changed()) << "user " << i + 1;
      }
    }
  }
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

// The stores the users' list passes run over: no user record, a few (in the places of the
// first users or not) or every user's.
struct StoredUsersCase {
  const char* what;
  std::vector<uint32_t> stored;
  bool everyUser = false;

  // The users whose records the store holds, for a list of `count` users.
  std::vector<uint32_t> Users(int count) const {
    std::vector<uint32_t> users = stored;
    if (everyUser)
      for (int no = 1; no <= count; ++no) users.push_back(static_cast<uint32_t>(no));
    return users;
  }
};

const StoredUsersCase kStoredUsersCases[] = {
    {"no user record", {}},
    {"the first users' records", {1, 2, 3}},
    {"a few records away from their users' places", {2, 9, 40, 41}},
    {"every user's record", {}, true},
};

// The list write of the users' report codes leaves what writing each changed code alone
// leaves, over stores holding no user record, a few (in the places of the first users or not)
// or every user's, ahead of the codes or behind them.
TEST(SolvantaUserReportCodeListWrite, LeavesWhatTheCodeWriterLeaves) {
  for (const StoredUsersCase& c : kStoredUsersCases) {
    SCOPED_TRACE(c.what);
    TempFolder listFolder, codeFolder;
    TRecordTypeGroupList defaults;
    PutDefault(defaults, 3, 2, 3, {0x31, 0x32});
    TPanelPtr<TSolvanta> byList = MakePanel(listFolder, defaults);
    TPanelPtr<TSolvanta> byCode = MakePanel(codeFolder, defaults);
    ASSERT_TRUE(byList && byCode);
    const int count = byList->GetUserReportCodeslist()->Count();
    ASSERT_GT(count, 60);
    const std::vector<uint32_t> stored = c.Users(count);
    for (TSolvanta* panel : {byList.get(), byCode.get()})
      for (uint32_t no : stored) panel->DSMan()->SetRecord(3, no, 3, {0x07, 0x08}, TDataType::dtFileAndDevice);
    // Codes changed in the panels' own lists: the first, some near the stored records, the last.
    const int changed[] = {0, 1, 8, 20, 39, count - 1};
    for (TSolvanta* panel : {byList.get(), byCode.get()})
      for (int i : changed) {
        auto* code = dynamic_cast<TUserReportCode*>(panel->GetUserReportCodeslist()->GetItem(i));
        ASSERT_NE(code, nullptr);
        code->SetArmingReportCode(static_cast<uint8_t>(0x40 + i % 64));
        code->SetDisarmingReportCode(static_cast<uint8_t>(0x80 + i % 64));
        code->SetChanged(true);
      }
    byList->SetUserReportCodeslist(byList->GetUserReportCodeslist());
    for (int i = 0; i < count; ++i)
      byCode->SetUserReportCodes(dynamic_cast<TUserReportCode*>(byCode->GetUserReportCodeslist()->GetItem(i)));
    EXPECT_EQ(StoreBytes(*byList), StoreBytes(*byCode));
    EXPECT_EQ(byList->DSMan()->Changed, byCode->DSMan()->Changed);
    for (int i : changed) EXPECT_EQ(Stored(*byList, 3, static_cast<uint32_t>(i + 1), 3, 2),
                                    (TDynArray{static_cast<uint8_t>(0x40 + i % 64), static_cast<uint8_t>(0x80 + i % 64)}))
        << "user " << i + 1;
    for (int i = 0; i < count; ++i) {
      auto* a = dynamic_cast<TUserReportCode*>(byList->GetUserReportCodeslist()->GetItem(i));
      auto* b = dynamic_cast<TUserReportCode*>(byCode->GetUserReportCodeslist()->GetItem(i));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->ArmingReportCode(), b->ArmingReportCode()) << "user " << i + 1;
      EXPECT_EQ(a->DisarmingReportCode(), b->DisarmingReportCode()) << "user " << i + 1;
      EXPECT_EQ(a->Changed(), b->Changed()) << "user " << i + 1;
    }
  }
}

// The fill of the users leaves what each user's own fill leaves (its used bit, then the rest
// of a used user), over stores holding no user record, a few (in the places of the first users
// or not, one with a single group) or every user's.
TEST(SolvantaUserFill, LeavesWhatEachUsersFillLeaves) {
  for (const StoredUsersCase& c : kStoredUsersCases) {
    SCOPED_TRACE(c.what);
    TUserPanelPair panels;
    TPanelPtr<TSolvanta>& byList = panels.first;
    TPanelPtr<TSolvanta>& byUser = panels.second;
    ASSERT_TRUE(byList && byUser);
    const int count = byList->GetUserList()->Count();
    ASSERT_GT(count, 60);
    const std::vector<uint32_t> stored = c.Users(count);
    for (TSolvanta* panel : {byList.get(), byUser.get()})
      for (uint32_t no : stored) {
        // Every third user unused; user 40's record holds its flags alone.
        panel->DSMan()->SetRecord(3, no, 10, {static_cast<uint8_t>(no % 3 == 0 ? 0x00 : 0x03)},
                                  TDataType::dtFileAndDevice);
        if (no == 40) continue;
        panel->DSMan()->SetRecord(3, no, 9, Blanks("User " + std::to_string(no)), TDataType::dtFileAndDevice);
        panel->DSMan()->SetRecord(3, no, 0, {0x12, 0x34, static_cast<uint8_t>(no)}, TDataType::dtFileAndDevice);
        panel->DSMan()->SetRecord(3, no, 5, {0, 7, 0, static_cast<uint8_t>(no)}, TDataType::dtFileAndDevice);
      }
    byList->FillUserGroup();
    TUserlist& users = *byUser->GetUserList();
    for (int i = 0; i < count; ++i) {
      byUser->LoadUserUsed(static_cast<uint32_t>(i), false, nullptr);
      if (users.GetItem(i)->Used()) byUser->FillUser(users.GetItem(i), false, nullptr);
    }
    users.ResetChanged();
    EXPECT_EQ(StoreBytes(*byList), StoreBytes(*byUser));
    EXPECT_EQ(byList->DSMan()->Changed, byUser->DSMan()->Changed);
    for (int i = 0; i < count; ++i) {
      auto* a = dynamic_cast<TRegularUser*>(byList->GetUserList()->GetItem(i));
      auto* b = dynamic_cast<TRegularUser*>(users.GetItem(i));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->Used(), b->Used()) << "user " << i + 1;
      EXPECT_EQ(a->Active(), b->Active()) << "user " << i + 1;
      EXPECT_EQ(a->UserLabel(), b->UserLabel()) << "user " << i + 1;
      EXPECT_EQ(a->UserCode(), b->UserCode()) << "user " << i + 1;
      EXPECT_EQ(a->FirstName(), b->FirstName()) << "user " << i + 1;
    }
    // The fill read the records: a used user takes its label.
    for (uint32_t no : stored) {
      if (no % 3 == 0 || no == 40) continue;
      const std::string label = "User " + std::to_string(no);
      EXPECT_EQ(byList->GetUserList()->GetItem(static_cast<int>(no) - 1)->UserLabel(),
                std::u16string(label.begin(), label.end()))
          << "user " << no;
    }
  }
}

namespace {

// A user's selection and slots A and B as shown (values, numbers and marks), each object asked for.
std::string ShownSlots(TPanelUser& User) {
  auto* user = dynamic_cast<TSolvanta_User*>(&User);
  auto* master = dynamic_cast<TSolvanta_SystemMaster*>(&User);
  if (!user && !master) return "other";
  const TUserCardSelection& s = user ? user->UserCardCodeSelection() : master->UserCardCodeSelection();
  std::string shown = std::to_string(s.UsedCardRemote2()) + std::to_string(s.UsedRemote1()) +
                      std::to_string(s.UsedCardRemote3()) + std::to_string(s.UsedRemote3()) +
                      std::to_string(s.UsedCardRemote4()) + std::to_string(s.UsedRemote4()) + " no " +
                      std::to_string(s.No) + " changed " + std::to_string(s.Changed());
  for (const TSolvanta_CardRemote* slot : {user ? &user->UserCardRemoteA() : &master->UserCardRemoteA(),
                                           user ? &user->UserCardRemoteB() : &master->UserCardRemoteB()})
    shown += " | " + slot->AccessCardNo() + " no " + std::to_string(slot->No) + " changed " +
             std::to_string(slot->Changed());
  return shown + " user changed " + std::to_string(User.Changed()) + " used " + std::to_string(User.Used());
}

// Each notice of a list's items and their objects, by whom and what it then showed.
void Tell(TUserlist& Users, std::vector<std::string>& Told) {
  Users.OnObjectChangedInList = [&Told](netmsg::TPersistent* Sender) {
    if (const auto* slot = dynamic_cast<const TSolvanta_CardRemote*>(Sender)) {
      const auto* owner = dynamic_cast<const foundation::THalvionObject*>(slot->Owner());
      Told.push_back("slot of " + std::to_string(owner ? owner->ItemIndex : 9999) + " " + slot->AccessCardNo());
    } else if (const auto* user = dynamic_cast<const TPanelUser*>(Sender)) {
      Told.push_back("user " + std::to_string(user->ItemIndex));
    } else {
      Told.push_back("other");
    }
  };
}

}  // namespace

// The users' fill and list write read and set the users' card selections and slots where they
// are kept, making no object for them: over a store of used users with cards, remotes, unused
// slots and other selections, a fill, a list write of an edited copy and a second fill leave
// what they leave on users whose objects were all asked for first (the stored bytes, the
// selections and slots shown, the users' marks and every notice of the list in order).
TEST(SolvantaUserFill, KeptSlotsFillAndWriteAsTheObjects) {
  TUserPanelPair panels;
  TPanelPtr<TSolvanta>& kept = panels.first;
  TPanelPtr<TSolvanta>& made = panels.second;
  ASSERT_TRUE(kept && made);
  const int count = 40;
  for (TSolvanta* panel : {kept.get(), made.get()})
    for (uint32_t no = 1; no <= static_cast<uint32_t>(count); ++no) {
      // Every fifth user unused; the selections of slots C and D, and slots A and B as card,
      // remote or unused, in turn.
      panel->DSMan()->SetRecord(3, no, 10, {static_cast<uint8_t>(no % 5 == 0 ? 0x00 : 0x03)},
                                TDataType::dtFileAndDevice);
      const uint8_t selection[] = {0x03, 0x0F, 0x0D, 0x53, 0xA7, 0x0B};
      panel->DSMan()->SetRecord(3, no, 4, {selection[no % 6]}, TDataType::dtFileAndDevice);
      panel->DSMan()->SetRecord(3, no, 5, {0, static_cast<uint8_t>(no), 0x01, static_cast<uint8_t>(no * 7)},
                                TDataType::dtFileAndDevice);
      if (no % 4 != 1)
        panel->DSMan()->SetRecord(3, no, 6, {0, static_cast<uint8_t>(no * 3), static_cast<uint8_t>(no), 0x22},
                                  TDataType::dtFileAndDevice);
    }
  std::vector<std::string> toldKept, toldMade;
  Tell(*kept->GetUserList(), toldKept);
  Tell(*made->GetUserList(), toldMade);
  auto askAll = [](TUserlist& Users) {
    for (int i = 0; i < Users.Count(); ++i) {
      if (auto* u = dynamic_cast<TSolvanta_User*>(Users.GetItem(i))) {
        u->UserCardCodeSelection();
        u->UserCardRemoteA();
        u->UserCardRemoteB();
      } else if (auto* m = dynamic_cast<TSolvanta_SystemMaster*>(Users.GetItem(i))) {
        m->UserCardCodeSelection();
        m->UserCardRemoteA();
        m->UserCardRemoteB();
      }
    }
  };
  askAll(*made->GetUserList());
  auto compare = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(StoreBytes(*kept), StoreBytes(*made));
    EXPECT_EQ(toldKept, toldMade);
    toldKept.clear();
    toldMade.clear();
  };
  auto compareUsers = [&](TUserlist& A, TUserlist& B) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(ShownSlots(*A.GetItem(i)), ShownSlots(*B.GetItem(i))) << "user " << i + 1;
  };

  kept->FillUserGroup();
  made->FillUserGroup();
  compare("first fill");
  // A refill of unchanged records.
  kept->FillUserGroup();
  made->FillUserGroup();
  compare("refill");

  // Callers' copies, edited: other cards, selections and labels, some users unused.
  std::unique_ptr<TUserlist> copies[2];
  TSolvanta* panelOf[2] = {kept.get(), made.get()};
  for (int k = 0; k < 2; ++k) {
    copies[k] = std::make_unique<TUserlist>();
    TUserReportCodeslist codes;
    panelOf[k]->FillUserProgrammingList(copies[k].get(), &codes, TEEpromFileType::eeFile, true);
    if (k == 1) askAll(*copies[k]);
    for (int i = 1; i < count; i += 3) {
      auto* user = dynamic_cast<TSolvanta_User*>(copies[k]->GetItem(i));
      ASSERT_NE(user, nullptr);
      TSolvanta_CardRemote card;
      card.SetCardSiteCode(std::to_string(i));
      card.SetCardRemoteSerial(std::to_string(i * 1000 + 7));
      if (i % 2 == 0) user->SetUserCardRemoteA(&card);
      else user->SetUserCardRemoteB(&card);
      TUserCardSelection selection;
      selection.SetUsedCardRemote2(i % 9 != 1);
      selection.SetUsedRemote2(i % 7 != 1);
      selection.SetUsedRemote4(true);
      if (i % 6 == 1) user->SetUserCardCodeSelection(&selection);
      if (i % 10 == 4) user->SetUsed(false);
      user->SetUserLabel(u"Edited");
      user->SetChanged(true);
    }
  }
  kept->SetUserList(copies[0].get());
  made->SetUserList(copies[1].get());
  compare("list write");
  compareUsers(*copies[0], *copies[1]);
  compareUsers(*kept->GetUserList(), *made->GetUserList());
  kept->FillUserGroup();
  made->FillUserGroup();
  compare("fill after the write");
  compareUsers(*kept->GetUserList(), *made->GetUserList());
}

}  // namespace panel::solvanta_users_test
