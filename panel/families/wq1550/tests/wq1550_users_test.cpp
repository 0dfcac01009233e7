// The WQ1550 users, their report codes and remote controls against record types 7 and 25:
// the goldens are put together by hand from the byte layouts of the user and installer
// records (codes two digits a byte with 0 as nibble 0xA, labels and login pairs 16 bytes).
#include "panel/families/wq1550/wq1550_panel.h"

#include "foundation/errors.h"
#include "panel/ds_memory_stream.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/options/panel_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_users_test {

using wq1550_testing::DefDataFolders;
using wq1550_testing::Seed;
using wq1550_testing::StoredGroup;
using wq1550_testing::TGroupKey;
using wq1550_testing::WrittenGroups;
using wq1550_testing::TempFolder;
using B = TWQ1550ButtonOption;

// The using-declarations make the two fill methods callable from a test, so it can seed a record
// on an already filled panel and rerun just the reader under test.
class TUserPanel : public TWQ1550Panel {
 public:
  using TWQ1550Panel::FillRemoteControlGroup;
  using TWQ1550Panel::FillUserGroup;
};

// Bytes padded with blanks to Length.
TDynArray Padded(TDynArray Bytes, size_t Length = 16) {
  // resize also cuts input longer than Length, so a golden over 16 bytes would lose its tail
  // unnoticed; an empty array becomes all blanks, which is how a blank password is seeded.
  Bytes.resize(Length, 0x20);
  return Bytes;
}
// First comes in by value, so the caller's array stays as it was. Two 16-byte halves, login name
// then password, make the 32 bytes of a login group.
TDynArray Joined(TDynArray First, const TDynArray& Second) {
  First.insert(First.end(), Second.begin(), Second.end());
  return First;
}

// A charset map for the 45397 in which the code-page byte 'A' shows as LCD code 0xC1.
void WriteCharsetMap(const TempFolder& Folder) {
  std::string kpd = "[1252 Latin]\r\n";
  for (int b = 0; b < 256; ++b) kpd += std::to_string(b) + "=" + std::to_string(b == 65 ? 0xC1 : b) + "\r\n";
  Folder.Write("DefData/DefaultsWQ1550.kpd", kpd);
}

// Product and language are set before FillThePanel because the way labels and logins are decoded
// depends on both. Language 0 means the panel keeps the language it was created with.
TPanelPtr<TUserPanel> MakePanel(uint32_t ProductID, uint8_t Language = 0) {
  auto panel = CreatePanelObject<TUserPanel>();
  panel->SetProductID(ProductID);
  if (Language) panel->SetLanguageID(Language);
  panel->FillThePanel();
  return panel;
}

// The record types of the users saved and loaded into a fresh panel's store, then filled.
TPanelPtr<TUserPanel> Reloaded(TWQ1550Panel& Panel, uint32_t ProductID, uint8_t Language = 0) {
  auto fresh = CreatePanelObject<TUserPanel>();
  fresh->SetProductID(ProductID);
  // Only the user records (7) and the installer records (25) are carried over, so whatever the
  // fresh panel shows beyond its defaults must have come out of these bytes and not from objects
  // of the first panel.
  for (int32_t type : {7, 25}) {
    bool isNew = false;
    TDSMemoryStream ms;
    Panel.DSMan()->RTGList().GetRecordTypeList(type, isNew)->SaveToStream(ms);
    fresh->DSMan()->RTGList().GetRecordTypeList(type, isNew)->LoadFromStream(ms);
  }
  // The language has to be in place before the fill, since the copied bytes are turned into text
  // there.
  if (Language) fresh->SetLanguageID(Language);
  fresh->FillThePanel();
  return fresh;
}

// No goes straight to GetItem, so item 1 belongs to record 1. The user and report code lists
// differ: their item 0 belongs to record 1. The result is null if the item is of another class.
TWQ1550RemoteControl* RemoteOf(TRemoteControlList& List, int No) {
  return dynamic_cast<TWQ1550RemoteControl*>(List.GetItem(No));
}

TEST(WQ1550UserCodes, PackingAndReading) {
  struct Case {
    std::string code;
    std::array<uint8_t, 3> bytes;
  };
  // Each character takes one nibble from the left and the rest is filled with 0. A '0' becomes
  // 0xA, so "102030" gives 1A 2A 3A; a blank or 'x' leaves nibble 0 but keeps its place, so "1x3"
  // gives 10 30 00; characters after the sixth are dropped.
  const Case packing[] = {
      {"1234", {0x12, 0x34, 0x00}},   {"1234 ", {0x12, 0x34, 0x00}}, {"102030", {0x1A, 0x2A, 0x3A}},
      {"A1", {0xA1, 0x00, 0x00}},     {"12345678", {0x12, 0x34, 0x56}}, {"1x3", {0x10, 0x30, 0x00}},
      {"", {0x00, 0x00, 0x00}},
  };
  for (const Case& c : packing) EXPECT_EQ(PackWQ1550Code(c.code), c.bytes) << c.code;
  // Nibble 0 adds no character and 0xA reads as '0'. Nibble 0xB reads as two characters, "11", so
  // 1B gives "111"; six of them would give twelve characters, and the text is cut to six.
  const Case reading[] = {
      {"1234", {0x12, 0x34, 0x00}}, {"102030", {0x1A, 0x2A, 0x3A}}, {"111", {0x1B, 0x00, 0x00}},
      {"", {0x00, 0x00, 0x00}},     {"111111", {0xBB, 0xBB, 0xBB}},
  };
  for (const Case& c : reading) EXPECT_EQ(WQ1550CodeText(c.bytes), c.code) << c.code;
}

// Record bytes whose nibbles read as more characters than a user code holds fill the user
// without raising.
TEST(WQ1550UserCodes, LongReadingFillsTheUser) {
  auto panel = MakePanel(45413);
  // Record 2 is list item 1. Group 4 holds the three packed code bytes followed by the option
  // byte.
  Seed(*panel, 7, 2, 4, {0xBB, 0xBB, 0xBB, 0x00});
  EXPECT_NO_THROW(panel->FillUserGroup());
  EXPECT_EQ(panel->GetUserList()->GetItem(1)->UserCode(), "111111");
}

// A code the user refuses (more than six characters) raises before the record changes, so
// user and record keep agreeing.
TEST(WQ1550UserCodes, RefusedCodeLeavesTheRecord) {
  auto panel = MakePanel(45413);
  Seed(*panel, 7, 2, 4, {0x12, 0x34, 0x00, 0x01});
  panel->FillUserGroup();
  // The index counts from 0, so this addresses record 2, seeded above. Seven characters are one
  // too many; PackWQ1550Code alone would have cut them silently, so the refusal has to come from
  // the user object.
  EXPECT_THROW(panel->SetUserCode(1, "1234567"), foundation::EConvertError);
  EXPECT_EQ(StoredGroup(*panel, 7, 2, 4, 4), (TDynArray{0x12, 0x34, 0x00, 0x01}));
  panel->SetUserCode(1, "5678");
  // Only the three code bytes are replaced; the option byte 0x01 behind them survives a code
  // change.
  EXPECT_EQ(StoredGroup(*panel, 7, 2, 4, 4), (TDynArray{0x56, 0x78, 0x00, 0x01}));
}

TEST(WQ1550UserCodes, CodeOptionsFromACopy) {
  struct Case {
    const char* name;
    std::function<void(TWQ1550CodeOptions&)> edit;
    uint8_t byte;
  };
  // Bit 0 is area 1, bits 1 and 2 together are area 2 and bypass (0x06), bit 6 is PGM activation
  // and bit 7 is duress.
  const Case cases[] = {
      {"area 1", [](TWQ1550CodeOptions& o) { o.SetArea1(true); }, 0x01},
      {"area 2 and bypass", [](TWQ1550CodeOptions& o) {
         o.SetArea2(true);
         o.SetBypass(true);
       }, 0x06},
      {"PGM activation", [](TWQ1550CodeOptions& o) { o.SetPGMActivation(true); }, 0x40},
      {"duress", [](TWQ1550CodeOptions& o) { o.SetDuress(true); }, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = MakePanel(45413);
    // Bits 3-5 are written 0.
    Seed(*panel, 7, 4, 4, {0x12, 0x34, 0x00, 0x38});
    // The seeded record is not filled again, so the panel's options still hold what MakePanel read
    // and the expected byte comes from the edit alone. The seeded 0x38 has exactly bits 3 to 5
    // set, to show that they are cleared.
    auto& own = dynamic_cast<TWQ1550User*>(panel->GetUserList()->GetItem(3))->UserCodeOptions();
    own.SetChanged(false);
    TWQ1550CodeOptions edited;
    edited.Assign(own);
    // The mark is cleared after Assign so that only the edit can set it again; SetUserCodeOptions
    // writes nothing for options without it.
    edited.SetChanged(false);
    c.edit(edited);
    panel->SetUserCodeOptions(3, &edited);
    EXPECT_EQ(StoredGroup(*panel, 7, 4, 4, 4), (TDynArray{0x12, 0x34, 0x00, c.byte}));
    // The setter must bring the panel's own user up to date as well as the record, or the two
    // would disagree until the next fill.
    EXPECT_EQ(own.Area1(), edited.Area1());
    EXPECT_EQ(own.Duress(), edited.Duress());
  }
  // Options not marked changed write nothing.
  auto panel = MakePanel(45413);
  TWQ1550CodeOptions unmarked;
  unmarked.SetDuress(true);
  // SetDuress has marked the options, so the mark is taken back here: the value differs from the
  // record but must still not be written.
  unmarked.SetChanged(false);
  panel->SetUserCodeOptions(3, &unmarked);
  EXPECT_TRUE(WrittenGroups(*panel, {7}).empty());
}

// The whole user list, the report codes and two remotes edited in copies and handed back:
// every group equals its golden; saved, loaded into a fresh panel and filled, every value
// comes back (the login pairs through the charset map of the 45397).
TEST(WQ1550Users, EditedCopiesWrittenAndReadBack) {
  TempFolder folder;
  WriteCharsetMap(folder);
  // Both locals live until the end of the test, so the panel made later by Reloaded works with the
  // same map. They are destroyed in reverse order, folders before the folder it refers to.
  DefDataFolders folders(folder.Path());
  auto panel = MakePanel(45397);

  TUserlist users;
  users.Assign(*panel->GetUserList());
  // Items 0 to 15 are the users of type 7 records 1 to 16, with the system master first. Items 16
  // and 17, the installer and the maintenance user, share record 1 of type 25.
  TPanelUser* master = users.GetItem(0);
  master->SetUserLabel(u"Boss");
  master->SetUserCode("120456");
  dynamic_cast<TWQ1550SystemMaster*>(master)->UserCodeOptions().SetArea1(true);
  dynamic_cast<TWQ1550SystemMaster*>(master)->UserCodeOptions().SetDuress(true);
  master->SetUserLoginName(u"ADMIN");
  master->SetUserLoginPassword(u"PASS1");
  TPanelUser* three = users.GetItem(2);
  three->SetUserLabel(u"Anna");
  three->SetUserCode("908070");
  auto& threeOptions = dynamic_cast<TWQ1550User*>(three)->UserCodeOptions();
  threeOptions.SetArea2(true);
  threeOptions.SetBypass(true);
  threeOptions.SetPGMActivation(true);
  three->SetUserLoginName(u"ANNA");
  three->SetUserLoginPassword(u"SECRET");
  auto* installer = dynamic_cast<TMGInstaller*>(users.GetItem(16));
  // ASSERT stops the test here; with EXPECT a failed cast would be dereferenced on the next line.
  ASSERT_NE(installer, nullptr);
  installer->SetUserCode("112233");
  installer->SetInstallerLock(5);
  installer->SetUserLoginName(u"INST");
  installer->SetUserLoginPassword(u"IPW");
  TPanelUser* maintenance = users.GetItem(17);
  maintenance->SetUserCode("445566");
  maintenance->SetUserLoginName(u"MAINT");
  maintenance->SetUserLoginPassword(u"MPW");
  panel->SetUserList(&users);

  TWQ1550UserReportCodeslist codes;
  codes.Assign(*panel->GetUserReportCodeslist());
  auto* codeThree = dynamic_cast<TWQ1550UserReportCode*>(codes.GetItem(2));
  codeThree->SetArmingReportCode(0x31);
  codeThree->SetDisarmingReportCode(0x3A);
  panel->SetUserReportCodeslist(&codes);

  TRemoteControlList remotes;
  remotes.Assign(*panel->GetRemoteControlList());
  TWQ1550RemoteControl* remoteOne = RemoteOf(remotes, 1);
  remoteOne->SetRemType(TRemType::rtKLQ2_6);
  remoteOne->SetButtonA(B::bwqDisarm);
  remoteOne->SetButtonB(B::bwqRegularArm);
  remoteOne->SetButtonC(B::bwqPanic1);
  remoteOne->SetButtonBC(B::bwqPanic3);
  TWQ1550RemoteControl* remoteThree = RemoteOf(remotes, 3);
  remoteThree->SetSerialNo("012200");
  remoteThree->SetRemType(TRemType::rtKLQ4);
  remoteThree->SetButtonA(B::bwqDisarm);
  remoteThree->SetButtonB(B::bwqStayArm);
  remoteThree->SetButtonC(B::bwqSleepArm);
  remoteThree->SetButtonD(B::bwqPanic2);
  remoteThree->SetButtonE(B::bwqRegularArm);
  remoteThree->SetButtonCD(B::bwqPanic1);
  remoteThree->SetButtonEF(B::bwqParamedicAlarm);
  remoteThree->RemoteOptions().SetKLQ4OneTouchOutputButton(true);
  remoteThree->RemoteOptions().SetKLQ4OneTouchDisarm(false);
  panel->SetRemoteControlList(&remotes);

  // Keys are record type, record number and group. Comparing the whole set also catches needless
  // writes: the master's report code groups 2 and 3 and all the untouched users must be absent.
  const std::set<TGroupKey> expected = {{7, 1, 0},  {7, 1, 1},  {7, 1, 4},  {7, 1, 5},  {7, 3, 0},
                                        {7, 3, 1},  {7, 3, 2},  {7, 3, 3},  {7, 3, 4},  {7, 3, 5},
                                        {25, 1, 0}, {25, 1, 1}, {25, 1, 2}, {25, 1, 3}, {25, 1, 4}};
  EXPECT_EQ(WrittenGroups(*panel, {7, 25}), expected);
  // The system master: type KLQ2_6 keeps ButtonBC in byte 3; its options were not edited.
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 0, 8), (TDynArray{0, 0, 0x14, 0xCE, 0, 0, 0, 0}));
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 1, 16), Padded({'B', 'o', 's', 's'}));
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 2, 1), (TDynArray{0}));
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 3, 1), (TDynArray{0}));
  // "120456" packs to 12 A4 56, and area 1 (0x01) with duress (0x80) gives 0x81.
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 4, 4), (TDynArray{0x12, 0xA4, 0x56, 0x81}));
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 5, 32),
            Joined(Padded({0xC1, 'D', 'M', 'I', 'N'}), Padded({'P', 0xC1, 'S', 'S', '1'})));
  // User 3: the remote's serial last three digits first, KLQ4 keeps ButtonD, byte 7 unwritten.
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 0, 8), (TDynArray{200, 12, 0x12, 0x3D, 0x40, 0xCF, 0x01, 0}));
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 1, 16), Padded({0xC1, 'n', 'n', 'a'}));
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 2, 1), (TDynArray{0x31}));
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 3, 1), (TDynArray{0x3A}));
  // The option byte is area 2 and bypass (0x06) plus PGM activation (0x40).
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 4, 4), (TDynArray{0x9A, 0x8A, 0x7A, 0x46}));
  EXPECT_EQ(StoredGroup(*panel, 7, 3, 5, 32),
            Joined(Padded({0xC1, 'N', 'N', 0xC1}), Padded({'S', 'E', 'C', 'R', 'E', 'T'})));
  // The installer and the maintenance user.
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 0, 1), (TDynArray{5}));
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 1, 4), (TDynArray{0x11, 0x22, 0x33, 0}));
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 2, 4), (TDynArray{0x44, 0x55, 0x66, 0}));
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 3, 32), Joined(Padded({'I', 'N', 'S', 'T'}), Padded({'I', 'P', 'W'})));
  EXPECT_EQ(StoredGroup(*panel, 25, 1, 4, 32),
            Joined(Padded({'M', 0xC1, 'I', 'N', 'T'}), Padded({'M', 'P', 'W'})));
  // The copies came in marked as changed; once written, the panel's own list must not carry that
  // mark.
  EXPECT_FALSE(panel->GetUserList()->Changed());

  auto fresh = Reloaded(*panel, 45397);
  TUserlist& read = *fresh->GetUserList();
  EXPECT_EQ(read.GetItem(0)->UserLabel(), u"Boss");
  EXPECT_EQ(read.GetItem(0)->UserCode(), "120456");
  EXPECT_EQ(read.GetItem(0)->UserLoginName(), u"ADMIN");
  EXPECT_EQ(read.GetItem(0)->UserLoginPassword(), u"PASS1");
  const auto& masterOptions = dynamic_cast<TWQ1550SystemMaster*>(read.GetItem(0))->UserCodeOptions();
  EXPECT_TRUE(masterOptions.Area1());
  EXPECT_TRUE(masterOptions.Duress());
  EXPECT_FALSE(masterOptions.Bypass());
  EXPECT_EQ(read.GetItem(2)->UserLabel(), u"Anna");
  EXPECT_EQ(read.GetItem(2)->UserCode(), "908070");
  EXPECT_EQ(read.GetItem(2)->UserLoginName(), u"ANNA");
  EXPECT_EQ(read.GetItem(2)->UserLoginPassword(), u"SECRET");
  const auto& readOptions = dynamic_cast<TWQ1550User*>(read.GetItem(2))->UserCodeOptions();
  EXPECT_TRUE(readOptions.Area2() && readOptions.Bypass() && readOptions.PGMActivation());
  EXPECT_FALSE(readOptions.Area1() || readOptions.Duress());
  EXPECT_EQ(read.GetItem(1)->UserLabel(), u"User 2");
  // None of the type 25 groups checked above holds a label, so this name and "Maintenance" come
  // from the panel itself.
  EXPECT_EQ(read.GetItem(16)->UserLabel(), u"Installer");
  EXPECT_EQ(read.GetItem(16)->UserCode(), "112233");
  EXPECT_EQ(read.GetItem(16)->UserLoginName(), u"INST");
  EXPECT_EQ(read.GetItem(16)->UserLoginPassword(), u"IPW");
  EXPECT_EQ(dynamic_cast<TMGInstaller*>(read.GetItem(16))->InstallerLock(), 5);
  EXPECT_EQ(fresh->PanelInstaller()->InstallerLock(), 5);
  EXPECT_EQ(read.GetItem(17)->UserLabel(), u"Maintenance");
  EXPECT_EQ(read.GetItem(17)->UserCode(), "445566");
  EXPECT_EQ(read.GetItem(17)->UserLoginName(), u"MAINT");
  EXPECT_EQ(read.GetItem(17)->UserLoginPassword(), u"MPW");
  auto* readCodes = dynamic_cast<TWQ1550UserReportCode*>(fresh->GetUserReportCodeslist()->GetItem(2));
  EXPECT_EQ(readCodes->ArmingReportCode(), 0x31);
  EXPECT_EQ(readCodes->DisarmingReportCode(), 0x3A);
  TWQ1550RemoteControl* readOne = RemoteOf(*fresh->GetRemoteControlList(), 1);
  EXPECT_EQ(readOne->RemType(), TRemType::rtKLQ2_6);
  EXPECT_EQ(readOne->ButtonC(), B::bwqPanic1);
  // Byte 3 is 0xCE: the high nibble is ButtonC, and for this type the low nibble goes to ButtonBC
  // while ButtonD stays disabled. Remote 3 below is the opposite case, with its low nibble in
  // ButtonD.
  EXPECT_EQ(readOne->ButtonBC(), B::bwqPanic3);
  EXPECT_EQ(readOne->ButtonD(), B::bwqDisabled);
  TWQ1550RemoteControl* readThree = RemoteOf(*fresh->GetRemoteControlList(), 3);
  EXPECT_EQ(readThree->SerialNo(), "012200");
  EXPECT_EQ(readThree->RemType(), TRemType::rtKLQ4);
  EXPECT_EQ(readThree->ButtonD(), B::bwqPanic2);
  EXPECT_EQ(readThree->ButtonBC(), B::bwqDisabled);
  EXPECT_EQ(readThree->ButtonEF(), B::bwqParamedicAlarm);
  EXPECT_TRUE(readThree->RemoteOptions().KLQ4OneTouchOutputButton());
  EXPECT_FALSE(readThree->RemoteOptions().KLQ4OneTouchDisarm());
  EXPECT_FALSE(fresh->GetRemoteControlList()->Changed());
}

// In the Chinese language the login pair is stored as GB2312 codes and reads back as written;
// the system master's label reads as its translated name whatever the record holds.
TEST(WQ1550Users, ChineseLoginPairReadsBackAsWritten) {
  auto panel = MakePanel(45413, kWQ1550ChineseLanguage);
  panel->SetUserLoginName(1, u"\u4E2D\u6587");
  panel->SetUserLoginPassword(1, u"\u6587\u4E2D");
  panel->SetUserLabel(0, u"\u4E2D");
  // Each character takes two bytes, so two characters fill four and twelve blanks follow. The
  // password has the characters swapped, which would expose halves stored in the wrong order.
  EXPECT_EQ(StoredGroup(*panel, 7, 2, 5, 32), Joined(Padded({0xD6, 0xD0, 0xCE, 0xC4}), Padded({0xCE, 0xC4, 0xD6, 0xD0})));
  EXPECT_EQ(StoredGroup(*panel, 7, 1, 1, 16), Padded({0xD6, 0xD0}));

  auto fresh = Reloaded(*panel, 45413, kWQ1550ChineseLanguage);
  EXPECT_EQ(fresh->GetUserList()->GetItem(1)->UserLoginName(), u"\u4E2D\u6587");
  EXPECT_EQ(fresh->GetUserList()->GetItem(1)->UserLoginPassword(), u"\u6587\u4E2D");
  // The label bytes did reach record 1, as checked above, yet the fill puts the fixed name in
  // their place.
  EXPECT_EQ(fresh->GetUserList()->GetItem(0)->UserLabel(), u"System Master");
}

// On the 45413 outside the Chinese language filling leaves a user's label and takes its LCD
// label; login names are the characters' low bytes.
TEST(WQ1550Users, PlainProductKeepsTheLabelAndReadsTheLoginBytes) {
  auto panel = MakePanel(45413);
  Seed(*panel, 7, 2, 1, Padded({'J', 'o'}));
  Seed(*panel, 7, 2, 5, Joined(Padded({'J', 'O', 'E'}), Padded({})));
  panel->FillUserGroup();
  TPanelUser* two = panel->GetUserList()->GetItem(1);
  EXPECT_EQ(two->UserLabel(), u"User 2");
  // The padding blanks are trimmed on reading, here and in the login name.
  EXPECT_EQ(two->LCDUserLabel().str(), "Jo");
  EXPECT_EQ(two->UserLoginName(), u"JOE");
  // Numbers outside 1 to 16 are not report codes.
  panel->SetUserArmingReportCode(17, "1F");
  // Report code numbers count from 1, so 0 is not the system master as it is for SetUserLabel. The
  // empty result also shows that seeded groups do not count as written.
  panel->SetUserArmingReportCode(0, "1F");
  EXPECT_TRUE(WrittenGroups(*panel, {7}).empty());
}

TEST(WQ1550Remotes, TypeFromTheButtons) {
  struct Case {
    TDynArray buttons;
    uint8_t options;
    TRemType type;
    B bc, d;
  };
  // The low nibble of byte 3 is ButtonBC or ButtonD depending on the type. Rows 2 and 3 differ
  // only in byte 4: 0x40 makes the remote a rtKLQ4, 0x00 a rtKLQ2_6. Rows 1 and 4 have the same
  // buttons, but option byte 2 turns rtKLQ987 into rtKLQ4.
  const Case cases[] = {
      {{0x00, 0x0C, 0x00, 0x00}, 0, TRemType::rtKLQ987, B::bwqPanic1, B::bwqDisabled},
      {{0x12, 0x3C, 0x40, 0x00}, 0, TRemType::rtKLQ4, B::bwqDisabled, B::bwqPanic1},
      {{0x12, 0x3C, 0x00, 0x00}, 0, TRemType::rtKLQ2_6, B::bwqPanic1, B::bwqDisabled},
      {{0x00, 0x0C, 0x00, 0x00}, 2, TRemType::rtKLQ4, B::bwqDisabled, B::bwqPanic1},
  };
  for (const Case& c : cases) {
    auto panel = MakePanel(45413);
    // Byte 7 says rtKLQ61: the buttons decide.
    Seed(*panel, 7, 5, 0, {0, 0, c.buttons[0], c.buttons[1], c.buttons[2], c.buttons[3], c.options, 2});
    panel->FillRemoteControlGroup();
    TWQ1550RemoteControl* remote = RemoteOf(*panel->GetRemoteControlList(), 5);
    EXPECT_EQ(remote->RemType(), c.type);
    EXPECT_EQ(remote->ButtonBC(), c.bc);
    EXPECT_EQ(remote->ButtonD(), c.d);
  }
}

TEST(WQ1550Remotes, ThirdByteByType) {
  struct Case {
    TRemType type;
    uint8_t third;
  };
  // The writing side of the same rule: ButtonC gives the high nibble 3, while the low one is
  // ButtonD (0xD) for rtKLQ4 and ButtonBC (0xC) for the other two. Both buttons are set on the
  // remote each time, so the type alone decides.
  const Case cases[] = {{TRemType::rtKLQ4, 0x3D}, {TRemType::rtKLQ2_6, 0x3C}, {TRemType::rtKLQ987, 0x3C}};
  for (const Case& c : cases) {
    auto panel = MakePanel(45413);
    TRemoteControlList remotes;
    remotes.Assign(*panel->GetRemoteControlList());
    TWQ1550RemoteControl* remote = RemoteOf(remotes, 2);
    remote->SetRemType(c.type);
    remote->SetButtonC(B::bwqSleepArm);
    remote->SetButtonD(B::bwqPanic2);
    remote->SetButtonBC(B::bwqPanic1);
    panel->SetRemoteControlList(&remotes);
    EXPECT_EQ(StoredGroup(*panel, 7, 2, 0, 8)[3], c.third);
    // The test runs no fill after the write, so this checks that the panel's own list took over
    // the type that was handed in.
    EXPECT_EQ(RemoteOf(*panel->GetRemoteControlList(), 2)->RemType(), c.type);
  }
}

}  // namespace wq1550_users_test
}  // namespace panel
