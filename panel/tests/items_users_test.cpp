// Panel users of every family: the code rule, card serials, the used rules, the user list,
// the record-based family's users and their card-or-remote slots; the users' access cards,
// remote controls and extra data, their lists and stored forms (against streams assembled
// by hand, tests/data/build_item_stream_fixtures.py) and their groups in a data stream
// manager.
#include "panel/items/panel_users.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/user_cards.h"
#include "panel/items/panel_model_classes.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_users_test {

using testing::Hex;
using testing::LoadBytes;
using testing::Saved;

// Covers panel users of all the model's families together with their lists, card slots, access
// cards, remote controls and extra data. Most tests clear the Used and Changed marks, call one
// setter or list operation, and check which marks and notices follow. The record-based users get
// the closest look, because their card selection and slots can be kept as plain values until asked
// for and must behave the same either way. The last part saves objects, compares the bytes with
// fixtures, loads them back and passes them through a data stream manager. The Fill helpers and
// the fixture files describe the same content and have to change together.
const char* const kGuid1 = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
const char* const kNullGuid = "{00000000-0000-0000-0000-000000000000}";

// Returns the fixture without its first byte. A missing or empty file is reported through EXPECT,
// since ASSERT cannot be used in a function that returns a value. The empty text is then returned
// as it is, because substr(1) on it would throw.
std::string UserFixture(const std::string& name) {
  std::ifstream in(testing::DataPath("item_streams_fuzz/" + name), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes.empty() ? bytes : bytes.substr(1);
}

// One user of every class of the model, in one list.
std::unique_ptr<TUserlist> EveryFamily() {
  // Tests address these users by position, so the order of the classes must stay: 0 is a TKRNUser,
  // 1 a TOLAUser, 8 the TMGInstaller, 9 the TSolvanta_SystemMaster and 10 the TSolvanta_User. New
  // classes belong at the end.
  auto list = std::make_unique<TUserlist>();
  for (const netmsg::TClassInfo* info :
       {&TKRNUser::StaticClassInfo(), &TOLAUser::StaticClassInfo(), &TKRNSystemMaster::StaticClassInfo(),
        &TOLASystemMaster::StaticClassInfo(), &TMGUser::StaticClassInfo(), &TWQSystemMaster::StaticClassInfo(),
        &TWQ1550User::StaticClassInfo(), &TWQ1550SystemMaster::StaticClassInfo(), &TMGInstaller::StaticClassInfo(),
        &TSolvanta_SystemMaster::StaticClassInfo(), &TSolvanta_User::StaticClassInfo()})
    list->CreateItems(info, 1);
  return list;
}

// ---- The code rule -------------------------------------------------------------------------------

TEST(UserCodes, CodesAreStoredAsSixCharacters) {
  // Under both fixed lengths a four-digit code is filled up with its own first two digits, so
  // "1234" becomes "123412". Under the flexible length it gets two blanks instead. Five digits get
  // one blank even when the length is set to four digits.
  const struct {
    TUserCodeLength length;
    const char* code;
    const char* stored;
  } cases[] = {
      {ucl4Digits, "1234", "123412"}, {ucl6Digits, "1234", "123412"}, {uclFlexible, "1234", "1234  "},
      {ucl4Digits, "12345", "12345 "}, {ucl6Digits, "123456", "123456"}, {uclFlexible, "123456", "123456"},
      // An empty code on a user that had none still sets six blanks and the user used.
      {ucl4Digits, "", ""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TUserlist> users = EveryFamily();
    for (int k = 0; k < users->Count(); ++k) {
      TPanelUser* user = users->GetItem(k);
      user->SetUserCodeLength(c.length);
      // Some masters are used from the start, so a true Used at the end proves less for them. The
      // earlier value is printed with a failure to tell the two situations apart.
      const bool bornUsed = user->Used();
      user->SetChanged(false);
      user->SetUserCode(c.code);
      EXPECT_EQ(user->UserCode(), c.stored) << user->ClassName() << " " << c.code;
      if (std::string(c.code).empty()) continue;  // equal to the stored empty code
      EXPECT_TRUE(user->Used()) << user->ClassName() << bornUsed;
      EXPECT_TRUE(user->Changed()) << user->ClassName();
    }
  }
}

TEST(UserCodes, OnlyTheStoredSixCharactersAreAnEqualCode) {
  TRegularUser user;
  user.SetUserCode("1234");
  // Both marks are cleared after the first code, so that whatever they show next comes from the
  // following call alone.
  user.SetUsed(false);
  user.SetChanged(false);
  // The text is compared with the stored form before it is filled up. "123412" equals what is
  // stored, so the setter leaves at once and touches neither mark.
  user.SetUserCode("123412");
  EXPECT_FALSE(user.Changed());
  EXPECT_FALSE(user.Used());
  // The four digits again differ from the stored form.
  user.SetUserCode("1234");
  // "1234" would be stored as the same six characters, but the comparison sees the four given, so
  // the user counts as changed and used again.
  EXPECT_TRUE(user.Changed());
  EXPECT_TRUE(user.Used());
  // Blanks after a code: an empty code on a coded user.
  user.SetUserCode("");
  EXPECT_EQ(user.UserCode(), "      ");
}

TEST(UserCodes, ACodeLongerThanSixIsRefusedWithoutItsDigits) {
  TRegularUser user;
  user.SetUserCode("4321");
  user.SetUsed(false);
  user.SetChanged(false);
  try {
    user.SetUserCode("9876543");
    // Reached only if the setter accepted the seven digits; the test would otherwise pass without
    // any error being raised.
    ADD_FAILURE() << "stored";
  } catch (const foundation::EConvertError& e) {
    // The message may end up in a log or on a screen, so it must not repeat the code that was
    // entered.
    EXPECT_EQ(std::string(e.what()).find("9876543"), std::string::npos) << e.what();
  }
  // The refusal comes before anything is stored: the earlier "4321", held as "432143", and both
  // cleared marks are still there.
  EXPECT_EQ(user.UserCode(), "432143");
  EXPECT_FALSE(user.Used());
  EXPECT_FALSE(user.Changed());
}

TEST(Users, NumberAndKeypadLabelDoNotMarkTheUser) {
  TKRNUser user;
  // The number and the keypad label are stored without marking the user, unlike UserLabel further
  // down.
  user.SetUserNo(7);
  user.SetLCDUserLabel(foundation::AnsiString("Ann"));
  EXPECT_EQ(user.UserNo(), 7u);
  EXPECT_EQ(user.LCDUserLabel(), foundation::AnsiString("Ann"));
  EXPECT_FALSE(user.Changed());
  user.SetUserLabel(u"Ann");
  EXPECT_TRUE(user.Changed());
  user.SetChanged(false);
  user.SetUserLabel(u" Ann ");  // compared trimmed
  EXPECT_FALSE(user.Changed());
}

// ---- Card serials --------------------------------------------------------------------------------

TEST(UserCards, SerialTextsAndParts) {
  // A text without a colon is all number and gets the family 000. Short parts are filled with
  // leading zeros to three and five characters. A number that is too long keeps its first five
  // digits, 4567890 becoming 45678, while a four-digit family stays whole.
  const struct {
    const char* text;
    const char* reads;
  } cases[] = {
      {"5:12", "005:00012"}, {"12", "000:00012"}, {"123:4567890", "123:45678"}, {"1234567", "000:12345"},
      {"1234:5", "1234:00005"},  // longer parts are not cut
  };
  for (const auto& c : cases) {
    TKRNUser user;
    user.SetUserCardAccessSerial(c.text);
    EXPECT_EQ(user.UserCardAccessSerial(), c.reads) << c.text;
    EXPECT_TRUE(user.Used()) << c.text;
    TKRNSystemMaster master;
    master.SetSystemMasterCardAccessSerial(c.text);
    EXPECT_EQ(master.SystemMasterCardAccessSerial(), c.reads) << c.text;
  }
  TKRNUser user;
  EXPECT_EQ(user.UserCardAccessSerial(), "000:00000");
  // A zero number on a new user: eight zeros are not ten, so the user is set used.
  user.SetUserCardAccessSerialNO("0");
  // The stored number is "00000" as it was shown before, yet the user is marked. The rule for Used
  // joins family and number and looks for ten zeros, and 3 + 5 characters give eight.
  EXPECT_EQ(user.UserCardAccessSerialNO(), "00000");
  EXPECT_TRUE(user.Used());
  EXPECT_TRUE(user.Changed());
  // 12 is compared with the stored 00012 before the zeros are added.
  user.SetUserCardAccessSerialNO("00012");
  user.SetUsed(false);
  user.SetChanged(false);
  user.SetUserCardAccessSerialNO("12");
  EXPECT_TRUE(user.Changed());
  EXPECT_TRUE(user.Used());
  // Parts entered longer that together make ten zeros leave Used alone.
  TKRNUser longer;
  // The family setter keeps all five zeros. With the number "0" stored as "00000" the joined text
  // is 5 + 5 = 10 zeros, the one form that counts as no card.
  longer.SetUserCardAccessSerialNOFamilly("00000");
  longer.SetUsed(false);
  longer.SetChanged(false);
  longer.SetUserCardAccessSerialNO("0");
  EXPECT_FALSE(longer.Used());
  EXPECT_TRUE(longer.Changed());
}

// ---- Used rules, masters, GetUser ----------------------------------------------------------------

TEST(Users, MastersKeepTheirUsedRules) {
  TKRNSystemMaster master;
  EXPECT_FALSE(master.Used());
  // This master starts unused, but once set used it ignores a request to clear the flag.
  master.SetUsed(true);
  master.SetUsed(false);
  EXPECT_TRUE(master.Used());
  TWQSystemMaster wq;
  TWQ1550SystemMaster wq1550;
  // These two masters are used from construction and cannot be cleared either, in contrast to the
  // Solvanta master below, whose flag can be switched both ways.
  for (TPanelUser* user : std::initializer_list<TPanelUser*>{&wq, &wq1550}) {
    EXPECT_TRUE(user->Used()) << user->ClassName();
    user->SetUsed(false);
    EXPECT_TRUE(user->Used()) << user->ClassName();
  }
  TSolvanta_SystemMaster solvanta;
  solvanta.SetUsed(true);
  solvanta.SetUsed(false);
  EXPECT_FALSE(solvanta.Used());
}

TEST(Users, TheMastersAccessControlIsForcedIntoTheCallersGroup) {
  TKRNSystemMaster master;
  EXPECT_TRUE(master.AccessControlOption().Access_Control_Enabled());
  EXPECT_EQ(master.SystemMasterCodeOptions().MasterFeature(), TMasterFeature::uFullMaster);
  EXPECT_EQ(master.SystemMasterPartitions().Bits, 0xFF);
  master.SetChanged(false);
  // The group is deliberately given values that the master does not accept: PIN_On_Schedule is on,
  // and several of the options it insists on are not set here.
  TAccessControlOptions given;
  given.SetArmType(TArmType::atStayArmWithCard);
  given.SetPIN_On_Schedule(true);
  given.SetExtended_Delay(true);
  master.SetAccessControlOption(&given);
  EXPECT_TRUE(master.Changed());
  // The forced values are written into the group passed in as well as into the master's own, so a
  // caller must expect its object to be altered. Four options are forced on and PIN_On_Schedule
  // off, while ArmType and Extended_Delay pass through as given.
  for (const TAccessControlOptions* options : {&given, &master.AccessControlOption()}) {
    EXPECT_TRUE(options->Access_Control_Enabled());
    EXPECT_TRUE(options->Can_Disarm_On_Access());
    EXPECT_TRUE(options->Tolerence_Window());
    EXPECT_FALSE(options->PIN_On_Schedule());
    EXPECT_TRUE(options->Card_And_PIN_Disarm());
    EXPECT_EQ(options->ArmType(), TArmType::atStayArmWithCard);
    EXPECT_TRUE(options->Extended_Delay());
  }
}

TEST(UserLists, GetUserComparesExactlyAndReadsTheUsersOwnPair) {
  std::unique_ptr<TUserlist> users = EveryFamily();
  auto* master = dynamic_cast<TSolvanta_SystemMaster*>(users->GetItem(9));
  ASSERT_NE(master, nullptr);
  master->SetMasterLoginName(u"boss");
  master->SetMasterLoginPassword(u"Secret");
  // A Solvanta master has a master login pair besides the login pair of every user. GetUser looks
  // at the latter, so filling the master pair alone finds nobody.
  EXPECT_EQ(users->GetUser(u"boss", u"Secret"), nullptr);
  master->SetUserLoginName(u"boss");
  master->SetUserLoginPassword(u"Secret");
  EXPECT_EQ(users->GetUser(u"boss", u"Secret"), master);
  // Name and password are compared with regard to case; one differing letter in either is enough
  // for null.
  EXPECT_EQ(users->GetUser(u"boss", u"secret"), nullptr);
  EXPECT_EQ(users->GetUser(u"Boss", u"Secret"), nullptr);
  TPanelUser* installer = users->GetItem(8);
  // The user at position 8 is of the installer class, but GetInstaller goes by the user type and
  // returns null until that is set.
  EXPECT_EQ(users->GetInstaller(), nullptr);
  installer->SetUserType(TUserType::uInstaller);
  EXPECT_EQ(users->GetInstaller(), installer);
}

// The owner of a list in a test: counts the changes the list reports.
class TCountingOwner final : public foundation::IHvxIntfBase {
 public:
  // The counts are constant because the object lives on the test's stack and must not be freed
  // when a reference is released.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // Clearing a mark is reported through the same call, so only true values are counted.
  void SetChanged(bool Value) override { Told += Value ? 1 : 0; }
  int Told = 0;
};

TEST(UserLists, HeldChangesReachTheListOncePerChangedUser) {
  TCountingOwner panel;
  TUserlist users(&panel);
  users.CreateItems(&TKRNUser::StaticClassInfo(), 3);
  int heard = 0;
  users.OnObjectChangedInList = [&heard](netmsg::TPersistent*) { ++heard; };
  auto* first = dynamic_cast<TKRNUser*>(users.GetItem(0));
  auto* third = dynamic_cast<TKRNUser*>(users.GetItem(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  {
    const TUserChangesHeld held(&users);
    // The holders nest. The inner one is destroyed first, and the total checked after the block
    // shows that the two together do not report a change twice.
    const TUserChangesHeld inner(&users);  // does nothing inside the first
    first->SetUserLabel(u"Front door");
    // This change is made two objects below the user. The checks that follow show the mark
    // climbing from the options through the permission to the user.
    first->AccessPermission().AccessControlOptions().SetArmType(TArmType::atStayArmWithCard);
    first->AlarmPermission().SetUserPartitions(TUserPartitions::FromBits(3));
    third->SetUserCode("1234");
    // Every object is marked and the list's handler hears each change as before; the list
    // tells its owner nothing yet.
    EXPECT_TRUE(first->AccessPermission().AccessControlOptions().Changed());
    EXPECT_TRUE(first->AccessPermission().Changed());
    EXPECT_TRUE(first->Changed());
    EXPECT_TRUE(third->Changed());
    EXPECT_FALSE(users.GetItem(1)->Changed());
    // Four values are set, but the handler hears more than four notices, because a change in a
    // nested object is also reported by the objects that hold it.
    EXPECT_GT(heard, 4);
    EXPECT_EQ(panel.Told, 0);
  }
  // The owner is told once for each user that changed. The first user has three changes and the
  // third has one, and that makes 2 calls, not 4.
  EXPECT_EQ(panel.Told, 2);
  EXPECT_TRUE(users.Changed());
  EXPECT_EQ(first->Owner(), &users);
  // Held no more: a change goes up to the owner at once.
  users.GetItem(1)->SetUserLabel(u"Back door");
  EXPECT_EQ(panel.Told, 3);
}

TEST(UserLists, CopyAndSyncKeepEveryFamilysValues) {
  std::unique_ptr<TUserlist> users = EveryFamily();
  // Every user gets its own code and label, so a copy that mixed up positions would be seen as
  // different.
  for (int k = 0; k < users->Count(); ++k) {
    TPanelUser* user = users->GetItem(k);
    user->SetUserCode(std::to_string(1000 + k));
    user->SetUserLabel(u"User " + netmsg::Utf8ToWide(std::to_string(k)));
  }
  dynamic_cast<TOLAUser*>(users->GetItem(1))->SetRemoteSerialNo("12AB34");
  dynamic_cast<TKRNUser*>(users->GetItem(0))->SetUserCardAccessSerial("7:99");
  dynamic_cast<TMGInstaller*>(users->GetItem(8))->SetInstallerLock(3);
  auto* solvanta = dynamic_cast<TSolvanta_User*>(users->GetItem(10));
  solvanta->SetAlarmPermissionNo(4);
  TSolvanta_CardRemote card;
  card.SetCardSiteCode("12");
  card.SetCardRemoteSerial("3456");
  solvanta->SetUserCardRemoteC(&card);

  TUserlist copy;
  copy.CopyList(users.get());
  ASSERT_EQ(copy.Count(), users->Count());
  // IsDifferent covers the values; class and GUID are checked one by one below, since the copy
  // must make users of the same class and keep their identity.
  EXPECT_FALSE(copy.IsDifferent(users.get()));
  for (int k = 0; k < copy.Count(); ++k) {
    EXPECT_EQ(copy.GetItem(k)->ClassName(), users->GetItem(k)->ClassName());
    EXPECT_EQ(copy.GetItem(k)->Guid(), users->GetItem(k)->Guid());
  }
  EXPECT_EQ(dynamic_cast<TOLAUser*>(copy.GetItem(1))->RemoteSerialNo(), "12AB34");
  EXPECT_EQ(dynamic_cast<TKRNUser*>(copy.GetItem(0))->UserCardAccessSerial(), "007:00099");
  EXPECT_EQ(dynamic_cast<TMGInstaller*>(copy.GetItem(8))->InstallerLock(), 3);
  auto* copied = dynamic_cast<TSolvanta_User*>(copy.GetItem(10));
  EXPECT_EQ(copied->AlarmPermissionNo(), 4u);
  EXPECT_EQ(copied->UserCardRemoteC().AccessCardNo(), "12:3456");

  // One changed code in the source is enough to make the lists differ, and SyncList then brings
  // the existing copy back in line.
  users->GetItem(3)->SetUserCode("5555");
  EXPECT_TRUE(copy.IsDifferent(users.get()));
  copy.SyncList(users.get());
  EXPECT_FALSE(copy.IsDifferent(users.get()));

  // A shorter source: the users it has are taken, then the list's index error.
  TUserlist shorter;
  shorter.CreateItems(&TKRNUser::StaticClassInfo(), 1);
  shorter.GetItem(0)->SetUserCode("9999");
  // The sync runs over the receiving list's positions and fails when it asks the one-user source
  // for a second user. It does not undo what was done before, so the first user already holds
  // "9999" in its stored form "999999".
  EXPECT_THROW(copy.SyncList(&shorter), foundation::EListError);
  EXPECT_EQ(copy.GetItem(0)->UserCode(), "999999");
}

// ---- Record-based users --------------------------------------------------------------------------

TEST(SolvantaUsers, ANewUsersCardSelection) {
  TSolvanta_User user;
  const TUserCardSelection& s = user.UserCardCodeSelection();
  // The values are listed slot by slot, card flag before remote flag. A new user starts with both
  // flags of slot 2 and the card flag of slot 1 set.
  EXPECT_EQ((std::vector<bool>{s.UsedCardRemote1(), s.UsedRemote1(), s.UsedCardRemote2(), s.UsedRemote2(),
                               s.UsedCardRemote3(), s.UsedRemote3(), s.UsedCardRemote4(), s.UsedRemote4()}),
            (std::vector<bool>{true, false, true, true, false, false, false, false}));
}

// A copied list's users give their card selection and slots only when asked: each then shows
// what it was copied from (GUID, values, mark), has the user as owner and passes a change to
// the list's handler and the user, as if made with the user.
TEST(SolvantaUsers, SlotsOfACopiedUserAskedForLater) {
  TUserlist source;
  source.CreateItems(&TSolvanta_User::StaticClassInfo(), 2);
  auto* original = dynamic_cast<TSolvanta_User*>(source.GetItem(0));
  TSolvanta_CardRemote card;
  card.SetCardSiteCode("12");
  card.SetCardRemoteSerial("3456");
  original->SetUserCardRemoteA(&card);
  // Asking for slot B makes its object in the source before the copy, while slot C stays unasked.
  // The copy has to give the right GUID in both situations.
  const platform::Guid shownB = original->UserCardRemoteB().Guid();

  TUserlist copy;
  copy.CopyList(&source);
  auto* copied = dynamic_cast<TSolvanta_User*>(copy.GetItem(0));
  ASSERT_NE(copied, nullptr);
  // The count includes the selection and the four slots, 1 + 4 = 5, before any of them has been
  // asked for. It is checked again after the getters have run, because making the objects must not
  // alter it.
  EXPECT_EQ(copied->RefCount(), 5);  // its selection and slots
  const TSolvanta_CardRemote& slotA = copied->UserCardRemoteA();
  EXPECT_EQ(slotA.Guid(), original->UserCardRemoteA().Guid());
  EXPECT_EQ(slotA.AccessCardNo(), "12:3456");
  EXPECT_TRUE(slotA.Changed());  // the card's mark, copied
  EXPECT_EQ(slotA.Owner(), copied);
  // The GUID was read from the source before the copy was made, so this compares with a value that
  // the copying could not have influenced.
  EXPECT_EQ(copied->UserCardRemoteB().Guid(), shownB);
  // Slot C was never asked for in either list: both show one GUID.
  EXPECT_EQ(copied->UserCardRemoteC().Guid(), original->UserCardRemoteC().Guid());
  EXPECT_TRUE(copied->UserCardCodeSelection().UsedRemote1());
  // Putting a card in slot A switched UsedRemote1 on in the selection without marking the
  // selection, and the copy shows the same pair of states.
  EXPECT_FALSE(copied->UserCardCodeSelection().Changed());
  EXPECT_EQ(copied->RefCount(), 5);

  std::vector<const netmsg::TPersistent*> told;
  copy.OnObjectChangedInList = [&](netmsg::TPersistent* sender) { told.push_back(sender); };
  copied->UserCardRemoteD().SetCardRemoteSerial("777");
  // The order is part of the check: the slot reports first, then the user that owns it.
  EXPECT_EQ(told, (std::vector<const netmsg::TPersistent*>{&copied->UserCardRemoteD(), copied}));
  EXPECT_TRUE(copied->Changed());
  EXPECT_TRUE(copy.Changed());

  // A handler the user is given later reaches its slots, made before or after.
  told.clear();
  auto* second = dynamic_cast<TSolvanta_User*>(copy.GetItem(1));
  // Asking for slot A here makes its object before the handler is set, while slot B is first asked
  // for afterwards. The handler must reach both.
  second->UserCardRemoteA();
  std::vector<const netmsg::TPersistent*> own;
  second->SetOnChanged([&](netmsg::TPersistent* sender) { own.push_back(sender); });
  second->UserCardRemoteA().SetCardSiteCode("1");
  second->UserCardRemoteB().SetCardSiteCode("2");
  EXPECT_EQ(own, (std::vector<const netmsg::TPersistent*>{&second->UserCardRemoteA(), second,
                                                          &second->UserCardRemoteB(), second}));
  // The handler given to the user takes the place of the list's, so the list hears nothing of
  // these changes.
  EXPECT_TRUE(told.empty());
}

// The readers and writers of the kept selection and slots against the objects': each case runs
// on users whose objects were asked for before (the objects' own setters and Assign at work, as
// before they were kept) and on users whose were not, target and source each way, in a list (its
// handler), alone with a handler of the user's own, and alone without one. Every run leaves
// what the first leaves: the values, numbers, marks and GUIDs shown, the user's mark and used
// flag, and the notices in order.
TEST(SolvantaUsers, KeptSlotsReadAndWriteAsTheirObjects) {
  using Op = std::function<void(TSolvanta_User&, TSolvanta_User&)>;
  // The shared pointer returned lives until the end of the statement that calls this, which is
  // long enough for the cases to pass its raw pointer to a setter. Number 0 and card3 false
  // describe a selection like that of a new user.
  auto selection = [](bool card3, uint32_t no) {
    auto s = std::make_shared<TUserCardSelection>();
    s->SetUsedCardRemote3(card3);
    s->No = no;
    return s;
  };
  auto card = std::make_shared<TSolvanta_CardRemote>();
  card->SetCardSiteCode("44");
  card->SetCardRemoteSerial("5");
  card->No = 7;
  // Three hundred characters exceed any ordinary serial. The text compared between runs holds only
  // the length of a serial, which keeps failure messages readable.
  const std::string longText(300, '9');
  const struct {
    const char* name;
    Op op;
  } cases[] = {
      {"site code", [](auto& T, auto&) { T.KeptSlots().SetSlotSiteCode(0, "000"); }},
      {"equal site code", [](auto& T, auto&) { T.KeptSlots().SetSlotSiteCode(0, ""); }},
      {"both texts twice",
       [](auto& T, auto&) {
         // The second round sets the same texts again, so the runs must also agree on what happens
         // when a value is already there.
         for (int k = 0; k < 2; ++k) {
           T.KeptSlots().SetSlotSiteCode(1, "001");
           T.KeptSlots().SetSlotRemoteSerial(1, "00002");
         }
       }},
      {"long serial", [&](auto& T, auto&) { T.KeptSlots().SetSlotRemoteSerial(3, longText); }},
      {"assigned card", [&](auto& T, auto&) { T.KeptSlots().AssignSlot(0, *card); }},
      {"assigned twice", [&](auto& T, auto&) {
         T.KeptSlots().AssignSlot(1, *card);
         T.KeptSlots().AssignSlot(1, *card);
       }},
      {"slot from the source", [](auto& T, auto& S) { T.KeptSlots().AssignSlotFrom(0, S.KeptSlots()); }},
      {"unset slot from the source", [](auto& T, auto& S) { T.KeptSlots().AssignSlotFrom(2, S.KeptSlots()); }},
      {"slot from itself", [](auto& T, auto&) { T.KeptSlots().AssignSlotFrom(0, T.KeptSlots()); }},
      {"equal selection", [&](auto& T, auto&) { T.SetUserCardCodeSelection(selection(false, 0).get()); }},
      {"other selection", [&](auto& T, auto&) { T.SetUserCardCodeSelection(selection(true, 0).get()); }},
      {"renumbered selection", [&](auto& T, auto&) { T.SetUserCardCodeSelection(selection(false, 3).get()); }},
      {"selection from the source", [](auto& T, auto& S) { T.KeptSlots().TakeSelectionFrom(T, S.KeptSlots()); }},
      {"selection from the source twice",
       [](auto& T, auto& S) {
         T.KeptSlots().TakeSelectionFrom(T, S.KeptSlots());
         // The user's mark is cleared between the two calls; otherwise the first would hide
         // whether the second marks the user again.
         T.SetChanged(false);
         T.KeptSlots().TakeSelectionFrom(T, S.KeptSlots());
       }},
      {"selection from itself", [](auto& T, auto&) { T.KeptSlots().TakeSelectionFrom(T, T.KeptSlots()); }},
      {"renumbered selection from the source",
       [&](auto& T, auto& S) {
         // The source is renumbered inside the case, after the notices were cleared. With the
         // list's handler its own notices are recorded too, and they have to be the same in every
         // run.
         S.SetUserCardCodeSelection(selection(false, 4).get());
         T.KeptSlots().TakeSelectionFrom(T, S.KeptSlots());
       }},
  };
  enum class Handler { List, Own, None };
  for (const auto& c : cases)
    for (Handler handler : {Handler::List, Handler::Own, Handler::None}) {
      // Holds the text of the run in which both users' objects were made beforehand. The other
      // three runs are compared with it.
      std::string first;
      for (int made = 0; made < 4; ++made) {
        // The two bits of made switch the preparation off: 0 prepares both users, 1 only the
        // source, 2 only the target and 3 neither.
        const bool targetMade = (made & 1) == 0, sourceMade = (made & 2) == 0;
        TUserlist list;
        std::unique_ptr<TSolvanta_User> alone[2];
        // These pointers own nothing. The users belong to the list or to the alone array,
        // according to the handler under test.
        TSolvanta_User* users[2];
        if (handler == Handler::List) {
          list.CreateItems(&TSolvanta_User::StaticClassInfo(), 2);
          for (int k = 0; k < 2; ++k) users[k] = dynamic_cast<TSolvanta_User*>(list.GetItem(k));
        } else {
          for (int k = 0; k < 2; ++k) users[k] = (alone[k] = std::make_unique<TSolvanta_User>()).get();
        }
        TSolvanta_User& target = *users[0];
        TSolvanta_User& source = *users[1];
        // The source: a card in slot A and UsedRemote3 in its selection (each with its index and
        // access flag set too), both marked.
        TSolvanta_CardRemote sourceCard;
        sourceCard.SetCardSiteCode("12");
        sourceCard.SetCardRemoteSerial("3456");
        sourceCard.ItemIndex = 5;
        sourceCard.UserHasAccess = false;
        source.SetUserCardRemoteA(&sourceCard);
        TUserCardSelection sourceSelection;
        sourceSelection.SetUsedRemote3(true);
        sourceSelection.ItemIndex = 6;
        sourceSelection.UserHasAccess = false;
        source.SetUserCardCodeSelection(&sourceSelection);
        std::vector<const netmsg::TPersistent*> told;
        // The handlers are attached after the source was set up, so that its preparation is not
        // recorded as notices.
        auto tell = [&told](netmsg::TPersistent* sender) { told.push_back(sender); };
        if (handler == Handler::List) list.OnObjectChangedInList = tell;
        if (handler == Handler::Own) target.SetOnChanged(tell);
        // Calling the getters is the whole purpose, since that makes the selection and slot
        // objects. The loop variable is cast to void because its value is not needed.
        auto ask = [](TSolvanta_User& U) {
          U.UserCardCodeSelection();
          for (auto* slot : {&U.UserCardRemoteA(), &U.UserCardRemoteB(), &U.UserCardRemoteC(), &U.UserCardRemoteD()})
            (void)slot;
        };
        if (targetMade) ask(target);
        if (sourceMade) ask(source);
        // Everything the preparation left on the target is wiped, so the marks and notices
        // described below belong to the case itself.
        target.SetUsed(false);
        target.SetChanged(false);
        told.clear();
        // What the readers give before the case, without making anything.
        std::string shown = std::string(c.name) + ":";
        // These readers must come before the getters further down. The getters make the objects,
        // and a run meant to work on kept values would then no longer do so.
        const auto before = target.KeptSlots().SelectionValues();
        shown += " remote1 " + std::to_string(before.FUsedRemote1) +
                 " selection is new " + std::to_string(target.KeptSlots().SelectionIs(0, {})) + " site A '" +
                 target.KeptSlots().SlotSiteCode(0) + "'";
        // The operation has to run before the notices are named, because naming them compares
        // addresses through the slot getters, which make slots that do not exist yet.
        c.op(target, source);
        // The notices, by whom.
        for (const netmsg::TPersistent* sender : told)
          shown += sender == &target                      ? " told user"
                   : sender == &target.UserCardRemoteA() ? " told A"
                   : sender == &target.UserCardRemoteB() ? " told B"
                   : sender == &target.UserCardRemoteD() ? " told D"
                                                          : " told other";
        shown += " changed " + std::to_string(target.Changed()) + " used " + std::to_string(target.Used());
        const TUserCardSelection& s = target.UserCardCodeSelection();
        // A GUID is new in every run and cannot go into the text itself. Whether it equals the
        // source's is the same in all runs, so that answer is recorded instead.
        shown += " selection " + std::to_string(s.UsedRemote3()) + std::to_string(s.UsedCardRemote3()) + " no " +
                 std::to_string(s.No) + " index " + std::to_string(s.ItemIndex) + " access " +
                 std::to_string(s.UserHasAccess) + " changed " + std::to_string(s.Changed()) + " guid of source " +
                 std::to_string(s.Guid() == source.UserCardCodeSelection().Guid()) + " reads " +
                 std::to_string(target.KeptSlots().SelectionValues() == [&] {
                   solvanta_kept::TSelectionValues v;
                   v.From(s);
                   return v;
                 }());
        const TSolvanta_CardRemote* slots[] = {&target.UserCardRemoteA(), &target.UserCardRemoteB(),
                                               &target.UserCardRemoteC(), &target.UserCardRemoteD()};
        const TSolvanta_CardRemote* sourceSlots[] = {&source.UserCardRemoteA(), &source.UserCardRemoteB(),
                                                     &source.UserCardRemoteC(), &source.UserCardRemoteD()};
        for (int k = 0; k < 4; ++k) {
          const TSolvanta_CardRemote& slot = *slots[k];
          // Each slot adds its values, number, index, access flag, mark and owner to the text, and
          // also whether the kept readers agree with the object.
          shown += " | " + slot.CardSiteCode() + ":" + std::to_string(slot.CardRemoteSerial().size()) + " no " +
                   std::to_string(slot.No) + " index " + std::to_string(slot.ItemIndex) + " access " +
                   std::to_string(slot.UserHasAccess) + " changed " + std::to_string(slot.Changed()) + " owner " +
                   std::to_string(slot.Owner() == &target) + " guid of source " +
                   std::to_string(slot.Guid() == sourceSlots[k]->Guid()) + " reads " +
                   std::to_string(target.KeptSlots().SlotSiteCode(k) == slot.CardSiteCode() &&
                                  target.KeptSlots().SlotRemoteSerial(k) == slot.CardRemoteSerial());
        }
        // The first run sets the expectation. A difference in any later run is reported with the
        // combination that caused it, and the whole text shows which value went astray.
        if (made == 0) first = shown;
        else EXPECT_EQ(shown, first) << "target made " << targetMade << ", source made " << sourceMade
                                     << ", handler " << static_cast<int>(handler);
      }
    }
}

TEST(SolvantaUsers, CardRemoteSlots) {
  TSolvanta_CardRemote card, empty;
  card.SetCardSiteCode("12");
  card.SetCardRemoteSerial("3456");
  EXPECT_EQ(card.AccessCardNo(), "12:3456");
  using Setter = void (TSolvanta_User::*)(const TSolvanta_CardRemote*);
  // The expected flag applies to a card put in a new user's slot: slot A switches UsedRemote1 on,
  // and after a card in B, C or D it is off.
  const struct {
    Setter set;
    int slot;
    bool usedRemote1;  // after a card in a new user's slot
  } cases[] = {{&TSolvanta_User::SetUserCardRemoteA, 0, true}, {&TSolvanta_User::SetUserCardRemoteB, 1, false},
               {&TSolvanta_User::SetUserCardRemoteC, 2, false}, {&TSolvanta_User::SetUserCardRemoteD, 3, false}};
  for (const auto& c : cases) {
    TSolvanta_User user;
    (user.*c.set)(&card);
    // The array puts the slots in the order of the slot numbers in the cases, so the number picks
    // the slot that the setter under test should have filled.
    TSolvanta_CardRemote* slots[] = {&user.UserCardRemoteA(), &user.UserCardRemoteB(), &user.UserCardRemoteC(),
                                     &user.UserCardRemoteD()};
    EXPECT_EQ(slots[c.slot]->AccessCardNo(), "12:3456") << c.slot;
    EXPECT_TRUE(user.Used()) << c.slot;
    EXPECT_TRUE(user.Changed()) << c.slot;
    EXPECT_EQ(user.UserCardCodeSelection().UsedRemote1(), c.usedRemote1) << c.slot;
    // The flag is set in the selection without marking it; the user is the one that carries the
    // mark.
    EXPECT_FALSE(user.UserCardCodeSelection().Changed()) << c.slot;
    // The same card again changes nothing.
    user.SetChanged(false);
    (user.*c.set)(&card);
    EXPECT_FALSE(user.Changed()) << c.slot;
    // An empty card marks the user but leaves Used and the selection alone.
    user.SetUsed(false);
    user.SetChanged(false);
    (user.*c.set)(&empty);
    EXPECT_TRUE(user.Changed()) << c.slot;
    EXPECT_FALSE(user.Used()) << c.slot;
    EXPECT_EQ(user.UserCardCodeSelection().UsedRemote1(), c.usedRemote1) << c.slot;
  }
  // Slot B after slot A leaves UsedRemote1 False; the master's slots touch no flag.
  TSolvanta_User user;
  user.SetUserCardRemoteA(&card);
  TSolvanta_CardRemote other;
  other.SetCardSiteCode("7");
  user.SetUserCardRemoteB(&other);
  EXPECT_FALSE(user.UserCardCodeSelection().UsedRemote1());
  TSolvanta_SystemMaster master;
  master.SetUserCardRemoteA(&card);
  // The master is set used by a card just as a user is, but its UsedRemote1 stays off where slot A
  // of a user would switch it on.
  EXPECT_TRUE(master.Used());
  EXPECT_FALSE(master.UserCardCodeSelection().UsedRemote1());
}

TEST(SolvantaUsers, CopyFromMovesTheProgrammingButNotTheIdentity) {
  TSolvanta_User source, target;
  source.SetUserLabel(u"Source");
  source.SetFirstName(u"Sam");
  source.SetUserCode("1111");
  source.SetUserLoginName(u"sam");
  source.SetAlarmPermissionNo(3);
  source.SetUserPatternRemoteNo2(5);
  source.SetExtendedDelay(true);
  source.SetPCRightsProfileNo(2);
  TUserCardSelection selection;
  selection.SetUsedCardRemote4(true);
  source.SetUserCardCodeSelection(&selection);
  // Both users get a card in slot D with different site codes, so the check after the copy can
  // tell whose card remained.
  TSolvanta_CardRemote sourceCard, targetCard;
  sourceCard.SetCardSiteCode("1");
  targetCard.SetCardSiteCode("2");
  source.SetUserCardRemoteD(&sourceCard);
  target.SetUserCardRemoteD(&targetCard);
  target.SetUserLabel(u"Target");
  target.SetLastName(u"Tee");
  target.SetUserCode("2222");
  target.SetUserLoginPassword(u"pw");
  target.SetUserPCAccess(true);
  // Three different values for number, item index and record index make it visible if one were
  // taken from the source or stored in the place of another.
  target.No = 9;
  target.ItemIndex = 8;
  target.RecordIndex = 7;
  const platform::Guid guid = target.Guid();
  target.SetUsed(false);
  target.SetChanged(false);

  // The target keeps its identity: GUID, number and indexes, label and names, code, login, PC
  // access and card slots. It takes the permission and pattern numbers, the extended delay, the
  // rights profile and the card selection from the source.
  ASSERT_TRUE(target.CopyFrom(&source));
  EXPECT_EQ(target.Guid(), guid);
  EXPECT_EQ(target.No, 9u);
  EXPECT_EQ(target.ItemIndex, 8u);
  EXPECT_EQ(target.RecordIndex, 7u);
  EXPECT_EQ(target.UserLabel(), u"Target");
  // The source's first name is not taken even where the target has none, so an empty field of the
  // target stays empty instead of being filled.
  EXPECT_EQ(target.FirstName(), u"");
  EXPECT_EQ(target.LastName(), u"Tee");
  EXPECT_EQ(target.UserCode(), "222222");
  EXPECT_EQ(target.UserLoginName(), u"");
  EXPECT_EQ(target.UserLoginPassword(), u"pw");
  EXPECT_TRUE(target.UserPCAccess());
  EXPECT_EQ(target.UserCardRemoteD().CardSiteCode(), "2");
  EXPECT_EQ(target.AlarmPermissionNo(), 3u);
  EXPECT_EQ(target.UserPatternRemoteNo2(), 5u);
  EXPECT_TRUE(target.ExtendedDelay());
  EXPECT_EQ(target.PCRightsProfileNo(), 2u);
  EXPECT_TRUE(target.UserCardCodeSelection().UsedCardRemote4());
  // The code went back through its setter: it differs from the source's.
  EXPECT_TRUE(target.Used());

  TKRNUser krn;
  target.SetChanged(false);
  // A user of another class is refused by the return value, without an error and before anything
  // is altered.
  EXPECT_FALSE(target.CopyFrom(&krn));
  EXPECT_FALSE(target.Changed());
  EXPECT_EQ(target.AlarmPermissionNo(), 3u);
}

TEST(SolvantaUsers, SwitchUserNoTakesEverythingButNumberPositionAndGuid) {
  TSolvanta_User user, newUser;
  user.No = 4;
  user.ItemIndex = 3;
  newUser.No = 11;
  newUser.RecordIndex = 10;
  newUser.SetUserCode("4444");
  newUser.SetUserLabel(u"New");
  newUser.SetAlarmPermissionNo(6);
  const platform::Guid guid = user.Guid();
  user.SwitchUserNo(newUser);
  EXPECT_EQ(user.Guid(), guid);
  EXPECT_EQ(user.No, 4u);
  EXPECT_EQ(user.ItemIndex, 3u);
  // The record index moves with the new user's content, while the number, the item index and the
  // GUID stay. CopyFrom, in contrast, leaves the record index alone.
  EXPECT_EQ(user.RecordIndex, 10u);
  EXPECT_EQ(user.UserCode(), "444444");
  EXPECT_EQ(user.UserLabel(), u"New");
  EXPECT_EQ(user.AlarmPermissionNo(), 6u);
}

// ---- Access cards, remote controls, extra data ---------------------------------------------------

TUserAccessCard* AddCard(TUserAccessCardList& list, const std::string& code) {
  // The list makes and owns the card. The pointer returned is borrowed and may be used as long as
  // the card stays in the list.
  auto* card = dynamic_cast<TUserAccessCard*>(list.AddNewItem());
  card->SetAccessCardCode(code);
  return card;
}

TEST(UserAccessCards, DuplicateChecks) {
  TUserAccessCardList cards;
  TUserAccessCard* first = AddCard(cards, "012:34567");
  EXPECT_TRUE(first->Changed());  // a new card is marked at once
  // Cards with the code of all zeros stand for no card. Two of them are not duplicates of each
  // other, and a search by that text finds nothing although both are in the list.
  TUserAccessCard* zero = AddCard(cards, "000:00000");
  AddCard(cards, "000:00000");
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  EXPECT_FALSE(cards.IsAccessCardExist(*zero));
  EXPECT_EQ(cards.GetItemIndex("000:00000"), -1);
  EXPECT_FALSE(cards.IsAccessCardExist("000:00000"));
  EXPECT_EQ(cards.GetItemIndex("012:34567"), 0);
  TUserAccessCard* second = AddCard(cards, "012:34567");
  // Asked about a card of the list, the check looks for another card with the same code. Alone the
  // first card gave false, and with its twin added both give true.
  EXPECT_TRUE(cards.IsAccessCardExist(*first));
  EXPECT_TRUE(cards.IsAccessCardExist(*second));
  EXPECT_TRUE(cards.IsAccessCardExist("012:34567"));
}

// The duplicate check answers for the cards as they stand at the call: every way a card's
// code or the list changes between two checks is seen by the second.
TEST(UserAccessCards, DuplicateChecksFollowEveryChangeBetweenThem) {
  TUserAccessCardList cards;
  TUserAccessCard* first = AddCard(cards, "012:34567");
  TUserAccessCard* other = AddCard(cards, "012:99999");
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  // Changing the number alone turns 012:99999 into 012:34567, the first card's code. Changing the
  // family next takes the match away again.
  other->SetCardSerialNo("34567");
  EXPECT_TRUE(cards.IsAccessCardExist(*first));
  other->SetCardFamily("013");
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  other->SetAccessCardCode("012:34567");
  EXPECT_TRUE(cards.IsAccessCardExist(*first));
  TUserAccessCard elsewhere;
  elsewhere.SetAccessCardCode("555:55555");
  // Assign replaces the whole code without going through the setters called here, so the check has
  // to notice that way of changing as well.
  other->Assign(elsewhere);
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  // A card outside the list changing its code changes nothing here, and is still answered.
  elsewhere.SetAccessCardCode("012:34567");
  // This card is not in the list, so a single card with its code is enough for true, whereas the
  // first card still needs a second one beside it.
  EXPECT_TRUE(cards.IsAccessCardExist(elsewhere));
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  // Cards added, deleted and taken out of the list.
  TUserAccessCard* third = AddCard(cards, "012:34567");
  EXPECT_TRUE(cards.IsAccessCardExist(*first));
  cards.Delete(cards.IndexOf(third));
  EXPECT_FALSE(cards.IsAccessCardExist(*first));
  // Extract hands the ownership to the caller without destroying the card. What is left in the
  // list is 555:55555, so the code 012:34567 is no longer found until the card is added back.
  std::unique_ptr<netmsg::TPersistent> taken = cards.Extract(first);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(cards.IsAccessCardExist(elsewhere));
  cards.Add(std::move(taken));
  EXPECT_TRUE(cards.IsAccessCardExist(elsewhere));
  // Codes read back from the stored form.
  TUserAccessCardList loaded;
  foundation::TMemoryStream stored;
  cards.SaveToStream(stored);
  // Saving leaves the position at the end of the stream; without going back to the start the load
  // would find no data.
  stored.SetPosition(0);
  loaded.LoadFromStream(stored);
  EXPECT_TRUE(loaded.IsAccessCardExist(elsewhere));
  // The card that was taken out and added back is the last one, and it is the only holder of
  // 012:34567. Changing its number therefore removes the match.
  loaded.GetItem(loaded.Count() - 1)->SetCardSerialNo("00001");
  EXPECT_FALSE(loaded.IsAccessCardExist(elsewhere));
}

TEST(UserAccessCards, CardCodeTextsOfTheFixedShapeOnly) {
  // The text must be a family of three characters, one colon and a number. What is accepted is
  // stored as written, so "12" is not filled up and "4567890" is not cut.
  const struct {
    const char* text;
    const char* family;  // null: refused
    const char* number;
  } cases[] = {{"005:12", "005", "12"},          {"123:4567890", "123", "4567890"}, {"5:12", nullptr, nullptr},
               {"00512", nullptr, nullptr},      {"005:", nullptr, nullptr},        {"005:1:2", nullptr, nullptr},
               {"", nullptr, nullptr}};
  for (const auto& c : cases) {
    TUserAccessCard card;
    // The card starts with a known code, so that after a refused text it can be shown that neither
    // part was replaced.
    card.SetCardFamily("777");
    card.SetCardSerialNo("88888");
    if (c.family) {
      card.SetAccessCardCode(c.text);
      EXPECT_EQ(card.CardFamily(), c.family) << c.text;
      EXPECT_EQ(card.CardSerialNo(), c.number) << c.text;
    } else {
      EXPECT_THROW(card.SetAccessCardCode(c.text), foundation::EConvertError) << c.text;
      EXPECT_EQ(card.AccessCardCode(), "777:88888") << c.text;
    }
    EXPECT_FALSE(card.Changed()) << c.text;
  }
}

TEST(UserAccessCards, SyncReplacesTheCardsWithCopiesOfTheSource) {
  TUserAccessCardList source, cards;
  TUserAccessCard* a = AddCard(source, "001:00001");
  a->UserNo = 5;
  a->UserFirstName = u"Ann";
  AddCard(source, "001:00002");
  AddCard(cards, "009:00009");
  // The old card 009:00009 is gone afterwards. The copies take over GUID and number, and also the
  // user's number and first name.
  cards.SyncList(&source);
  ASSERT_EQ(cards.Count(), 2);
  EXPECT_EQ(cards.GetItem(0)->Guid(), a->Guid());
  EXPECT_EQ(cards.GetItem(0)->No, a->No);
  EXPECT_EQ(cards.GetItem(0)->UserNo, 5);
  EXPECT_EQ(cards.GetItem(0)->UserFirstName, u"Ann");
  EXPECT_EQ(cards.GetItem(1)->AccessCardCode(), "001:00002");
}

TEST(UserRemotes, SyncMergesByGuid) {
  TUserRemoteControlList list, source;
  auto* a = dynamic_cast<TUserRemoteControl*>(list.AddNewItem());
  auto* b = dynamic_cast<TUserRemoteControl*>(list.AddNewItem());
  a->SetSerialNo("0000AA");
  b->SetSerialNo("0000BB");
  auto* sourceA = dynamic_cast<TUserRemoteControl*>(source.AddNewItem());
  // Assign gives this remote the GUID of a. The serial set next differs, so the sync must
  // recognise the pair by GUID and not by serial.
  sourceA->Assign(*a);
  sourceA->SetSerialNo("00AAAA");
  sourceA->UserNo = 3;
  auto* c = dynamic_cast<TUserRemoteControl*>(source.AddNewItem());
  c->SetSerialNo("0000CC");
  // Matching goes by GUID: a is updated in place, c is copied in, and b, which the source lacks,
  // leaves the list. The pointer a remains usable, but b must not be used from here on.
  list.SyncList(&source);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0), a);  // A's object kept, updated from the source
  EXPECT_EQ(a->SerialNo(), "00AAAA");
  EXPECT_EQ(a->UserNo, 3);
  EXPECT_EQ(list.GetItem(1)->Guid(), c->Guid());
  EXPECT_EQ(list.GetItem(1)->SerialNo(), "0000CC");
  EXPECT_TRUE(list.IsRemoteExist("0000CC"));
  EXPECT_FALSE(list.IsRemoteExist("0000BB"));
  // The remote itself does not count as its own duplicate; the answer turns true once twin carries
  // the same serial.
  EXPECT_FALSE(list.IsRemoteExist(*a));
  auto* twin = dynamic_cast<TUserRemoteControl*>(list.AddNewItem());
  twin->SetSerialNo("00AAAA");
  EXPECT_TRUE(list.IsRemoteExist(*a));
  // Two remotes with the serial of all zeros are not duplicates, and a search for that serial
  // finds neither, as with the access cards.
  twin->SetSerialNo("000000");
  list.GetItem(1)->SetSerialNo("000000");
  EXPECT_FALSE(list.IsRemoteExist(*twin));
  EXPECT_FALSE(list.IsRemoteExist("000000"));
}

TEST(ExtraUserData, OnlyTheAccessPermissionGuidMarksAChange) {
  TExtraUserData extra;
  EXPECT_EQ(netmsg::WideToUtf8(extra.AlarmPermissionStrGUID()), kNullGuid);
  const platform::Guid guid = *platform::StringToGuid(kGuid1);
  extra.SetUserFirstName(u"Ann");
  extra.SetAlarmPermissionGUID(guid);
  // The text setter stores the access permission's GUID without marking, and so do the name and
  // the alarm permission setters. The mark first appears when the access permission is set through
  // the GUID setter below.
  extra.SetAccessPermissionStrGUID(netmsg::Utf8ToWide(kGuid1));
  EXPECT_EQ(netmsg::WideToUtf8(extra.AlarmPermissionStrGUID()), kGuid1);
  EXPECT_EQ(extra.AccessPermissionGUID(), guid);
  EXPECT_FALSE(extra.Changed());
  extra.SetAccessPermissionGUID(platform::Guid{});
  EXPECT_TRUE(extra.Changed());
  EXPECT_EQ(netmsg::WideToUtf8(extra.AccessPermissionStrGUID()), kNullGuid);

  // A text that is not a GUID changes nothing.
  for (auto set : {&TExtraUserData::SetAlarmPermissionStrGUID, &TExtraUserData::SetAccessPermissionStrGUID}) {
    TExtraUserData data;
    data.SetAlarmPermissionGUID(guid);
    data.SetAccessPermissionGUID(guid);
    // The text is converted before anything is stored. The two GUIDs are therefore unchanged,
    // whichever setter was called, and the text getters still agree with them.
    EXPECT_THROW((data.*set)(u"not a guid"), foundation::EConvertError);
    EXPECT_EQ(data.AlarmPermissionGUID(), guid);
    EXPECT_EQ(data.AccessPermissionGUID(), guid);
    EXPECT_EQ(netmsg::WideToUtf8(data.AlarmPermissionStrGUID()), kGuid1);
    EXPECT_EQ(netmsg::WideToUtf8(data.AccessPermissionStrGUID()), kGuid1);
  }
}

// ---- Stored forms --------------------------------------------------------------------------------

void FillCards(TUserAccessCardList& cards) {
  // The content must match user_cards.bin byte for byte. Marks are cleared at the end because a
  // card added through the list is marked at once, which is not part of the form compared.
  TUserAccessCard* card = AddCard(cards, "012:34567");
  card->SetUsed(true);
  card->RecordIndex = 3;
  card->UserNo = 4;  // public: not stored
  AddCard(cards, "000:00000");
  cards.ResetChanged();
}

void FillRemotes(TUserRemoteControlList& remotes) {
  auto* remote = dynamic_cast<TUserRemoteControl*>(remotes.AddNewItem());
  remote->SetSerialNo("4A21C0");
  remote->SetUsed(true);
  // The second remote keeps its defaults, so the fixture also covers an item in which nothing was
  // set.
  remotes.AddNewItem();
  remotes.ResetChanged();
}

void FillExtra(TExtraUserData& extra) {
  extra.SetUserFirstName(u"Ann");
  extra.SetUserLastName(u"Lee");
  extra.SetAlarmPermissionStrGUID(netmsg::Utf8ToWide(kGuid1));
  // The length is given explicitly because the bytes contain zeros; built from the literal alone,
  // the text would end at the first of them. The second entry is empty, to show that an entry
  // without data keeps its name.
  extra.UserPicture().Entries = {{"Data", std::string("\x42\x4D\x00\xFF\x10\x00", 6)}, {"Extra", ""}};
  extra.UserPCAccess = true;
}

TEST(UserStreams, ListsAndExtraDataSaveAsAssembledAndLoadBack) {
  TUserAccessCardList cards;
  FillCards(cards);
  EXPECT_EQ(Hex(Saved(cards)), Hex(UserFixture("user_cards.bin")));
  TUserAccessCardList readCards;
  LoadBytes(readCards, UserFixture("user_cards.bin"));
  ASSERT_EQ(readCards.Count(), 2);
  EXPECT_EQ(readCards.GetItem(0)->AccessCardCode(), "012:34567");
  EXPECT_EQ(readCards.GetItem(0)->RecordIndex, 3u);
  EXPECT_TRUE(readCards.GetItem(0)->Used());
  // Marks are cleared before saving again, as they were when the fixture's content was built, so a
  // difference in the bytes can only come from the values read.
  readCards.ResetChanged();
  EXPECT_EQ(Hex(Saved(readCards)), Hex(UserFixture("user_cards.bin")));

  TUserRemoteControlList remotes;
  FillRemotes(remotes);
  EXPECT_EQ(Hex(Saved(remotes)), Hex(UserFixture("user_remotes.bin")));
  TUserRemoteControlList readRemotes;
  LoadBytes(readRemotes, UserFixture("user_remotes.bin"));
  ASSERT_EQ(readRemotes.Count(), 2);
  EXPECT_EQ(readRemotes.GetItem(0)->SerialNo(), "4A21C0");
  readRemotes.ResetChanged();
  EXPECT_EQ(Hex(Saved(readRemotes)), Hex(UserFixture("user_remotes.bin")));

  TExtraUserData extra;
  FillExtra(extra);
  EXPECT_EQ(Hex(Saved(extra)), Hex(UserFixture("extra_user_data.bin")));
  TExtraUserData readExtra;
  LoadBytes(readExtra, UserFixture("extra_user_data.bin"));
  EXPECT_EQ(readExtra.UserLastName(), u"Lee");
  EXPECT_EQ(readExtra.AlarmPermissionGUID(), *platform::StringToGuid(kGuid1));
  EXPECT_EQ(readExtra.UserPicture().Entries, extra.UserPicture().Entries);
  EXPECT_TRUE(readExtra.UserPCAccess);
  EXPECT_EQ(Hex(Saved(readExtra)), Hex(UserFixture("extra_user_data.bin")));

  // Sets just a last name and one permission, leaving the picture and the other fields at their
  // defaults, and so covers the shorter stored form.
  TExtraUserData plain;
  plain.SetUserLastName(u"Lee");
  plain.SetAccessPermissionStrGUID(netmsg::Utf8ToWide(kGuid1));
  EXPECT_EQ(Hex(Saved(plain)), Hex(UserFixture("extra_user_data_plain.bin")));
}

TEST(UserStreams, ForeignClassesAndCutStreamsEndTheLoad) {
  // Runs before the loads so that the model's classes are registered by the time the fixtures name
  // them.
  RegisterPanelModelClasses();
  const struct {
    const char* fixture;
    const char* named;  // the class the error names, or empty
  } cases[] = {{"user_cards_foreign.bin", "TUserRemoteControl"},
               {"user_cards_cut.bin", ""},
               {"user_remotes_foreign.bin", "TUserAccessCard"},
               {"user_remotes_cut.bin", ""}};
  for (const auto& c : cases) {
    // Searching backwards from position 0 matches only at the start of the name, so this is true
    // for the fixtures that begin with "user_cards".
    const bool isCards = std::string(c.fixture).rfind("user_cards", 0) == 0;
    TUserAccessCardList cards;
    TUserRemoteControlList remotes;
    try {
      if (isCards)
        LoadBytes(cards, UserFixture(c.fixture));
      else
        LoadBytes(remotes, UserFixture(c.fixture));
      ADD_FAILURE() << c.fixture << " loaded";
    } catch (const netmsg::EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.fixture << ": " << e.what();
    }
    // The item read before stays.
    if (isCards) {
      // An error in a later item does not undo the earlier one. The count is asserted so that the
      // item can then be read without going out of range.
      ASSERT_EQ(cards.Count(), 1) << c.fixture;
      EXPECT_EQ(cards.GetItem(0)->AccessCardCode(), "012:34567");
    } else {
      ASSERT_EQ(remotes.Count(), 1) << c.fixture;
      EXPECT_EQ(remotes.GetItem(0)->SerialNo(), "4A21C0");
    }
  }
  TExtraUserData extra;
  EXPECT_THROW(LoadBytes(extra, UserFixture("extra_user_data_cut.bin")), netmsg::EReadError);
  std::string foreign = UserFixture("extra_user_data_plain.bin");
  // The replacement has the same 14 characters, so every length in the stream still fits and the
  // class name is the only thing wrong.
  foreign.replace(foreign.find("TExtraUserData"), 14, "TExtraUserDatb");
  EXPECT_THROW(LoadBytes(extra, foreign), netmsg::EReadError);
}

TEST(UserStreams, GroupsOfADataStreamManagerReadBackEqual) {
  constexpr uint32_t kCardRT = 65540, kRemoteRT = 65541, kUserRT = 3, kExtraGroup = 65536;
  int owner = 0;
  TDataStreamManager dsm(&owner);
  TUserAccessCardList cards;
  FillCards(cards);
  TUserRemoteControlList remotes;
  FillRemotes(remotes);
  TExtraUserData extra;
  FillExtra(extra);
  // A result below 0 counts as failure. ASSERT leaves only this lambda, not the test, so the calls
  // after a failed one still run.
  const auto put = [&dsm](uint32_t type, uint32_t record, uint32_t group, const std::string& bytes) {
    TDSMemoryStream ms;
    testing::SetContent(ms, bytes);
    ASSERT_GE(dsm.SetRecord(type, record, group, &ms), 0);
  };
  put(kCardRT, 1, 0, Saved(cards));
  put(kRemoteRT, 1, 0, Saved(remotes));
  put(kUserRT, 2, kExtraGroup, Saved(extra));

  testing::Store store;
  bool isNew = false;
  // Each record type is saved from the first manager into the store, which makes the later reads
  // go through stored bytes and not through objects still in memory.
  for (uint32_t type : {kCardRT, kRemoteRT, kUserRT})
    store.recordTypes[type] = testing::SaveRecordType(*dsm.RTGList().GetRecordTypeList(type, isNew));
  int freshOwner = 0;
  // A second manager, attached to the store alone, does the reading. It shares nothing with the
  // first one, so what it returns must have come from the saved record types.
  TDataStreamManager fresh(&freshOwner);
  store.Attach(fresh);
  // EXPECT is used here because the lambda returns a value; after a failed read it returns
  // whatever the stream holds, and the load or the comparisons below then show the loss.
  const auto get = [&fresh](uint32_t type, uint32_t record, uint32_t group) {
    TDSMemoryStream ms;
    EXPECT_GE(fresh.GetRecord(type, record, group, &ms), 0);
    return testing::Content(ms);
  };

  TUserAccessCardList readCards;
  LoadBytes(readCards, get(kCardRT, 1, 0));
  TUserRemoteControlList readRemotes;
  LoadBytes(readRemotes, get(kRemoteRT, 1, 0));
  TExtraUserData readExtra;
  LoadBytes(readExtra, get(kUserRT, 2, kExtraGroup));
  // Loading may mark the lists, while the originals had their marks cleared when they were filled.
  // Both sides are brought to the same state before they are compared.
  readCards.ResetChanged();
  readRemotes.ResetChanged();
  EXPECT_FALSE(readCards.IsDifferent(&cards));
  EXPECT_FALSE(readRemotes.IsDifferent(&remotes));
  EXPECT_EQ(readCards.GetItem(0)->AccessCardCode(), "012:34567");
  EXPECT_EQ(readRemotes.GetItem(0)->SerialNo(), "4A21C0");
  EXPECT_EQ(readExtra.UserPicture().Entries, extra.UserPicture().Entries);
  EXPECT_EQ(readExtra.UserFirstName(), u"Ann");
  // Saving once more and comparing with the fixtures shows that the way through both managers
  // altered no byte, including values that the checks above do not read.
  EXPECT_EQ(Hex(Saved(readCards)), Hex(UserFixture("user_cards.bin")));
  EXPECT_EQ(Hex(Saved(readRemotes)), Hex(UserFixture("user_remotes.bin")));
  EXPECT_EQ(Hex(Saved(readExtra)), Hex(UserFixture("extra_user_data.bin")));
}

}  // namespace items_users_test
}  // namespace panel
