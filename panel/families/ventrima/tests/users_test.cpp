// Users, access cards, permissions and extra user data of the Ventrima panels: the user-record
// codecs by table, the golden user images of tests/data/build_ventrima_fixtures.py read and
// written back through the user list writer (the VU panel made by name with the image loaded,
// the OLA panel made by the factory with the image as its TKDF default), the permission links
// and lists and the extra data kept in the data stream, and the used markers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/errors.h"
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/user_codec.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/panel_users.h"
#include "panel/items/user_cards.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::users_test {

using ventrima_test_support::MakeVU;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::Image;
using ventrima_test_support::Joined;
using ventrima_test_support::TempFolder;
using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

uint8_t* Record(THalvion_Panel& Panel, uint32_t UserNo) { return Image(Panel) + 3056 + 10 * (UserNo - 1); }

std::vector<uint8_t> Bytes(const uint8_t* From, size_t Count) { return std::vector<uint8_t>(From, From + Count); }

OLAPtr MakeOLA() {
  return ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x90));
}

// The VU panel with Image loaded and the users read.
VUPtr FilledVU(const TDynArray& Image) {
  VUPtr panel = MakeVU();
  if (!panel) return nullptr;
  TDSMemoryStream& file = panel->EEpromManager()->EEpromFile();
  if (static_cast<size_t>(file.Size()) != Image.size()) return nullptr;
  std::memcpy(file.Memory(), Image.data(), Image.size());
  panel->FillUserGroup();
  return panel;
}

// The OLA 2.90 panel of the factory with Image as its default whole-image record, filled.
OLAPtr FilledOLA(const TempFolder& Folder, const TDynArray& Image) {
  OLAPtr panel = MakeOLA();
  if (!panel) return nullptr;
  ventrima_test_support::AttachDefaultFile(*panel, Folder, Image);
  panel->FillThePanel();
  return panel;
}

TKRNUser& User(TVentrimaPanel_VU& Panel, uint32_t UserNo) {
  return dynamic_cast<TKRNUser&>(*Panel.GetUserList()->GetItem(static_cast<int>(UserNo - 1)));
}

TKRNSystemMaster& Master(TVentrimaPanel_VU& Panel) {
  return dynamic_cast<TKRNSystemMaster&>(*Panel.GetUserList()->GetItem(0));
}

// The record types a panel's data stream holds, saved one by one, and a loader that gives
// them to a fresh panel.
using TSavedTypes = std::map<uint32_t, std::string>;

TSavedTypes SaveTypes(THalvion_Panel& Panel, std::initializer_list<uint32_t> Types) {
  TSavedTypes saved;
  for (uint32_t type : Types) {
    bool isNew = false;
    TDSMemoryStream stream;
    Panel.DSMan()->RTGList().GetRecordTypeList(static_cast<int32_t>(type), isNew)->SaveToStream(stream);
    saved[type] = std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }
  return saved;
}

void LoadTypes(THalvion_Panel& Panel, const TSavedTypes& Saved) {
  Panel.DSMan()->OnLoadRecordType = [Saved](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
    auto it = Saved.find(type);
    if (it == Saved.end()) return;
    ms.SetBytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    ok = true;
  };
}

// ---- Codecs -------------------------------------------------------------------------------------

TEST(VentrimaUserCodec, CodesByTable) {
  struct Case {
    const char* given;
    bool trimLeading;
    std::vector<uint8_t> stored;
    const char* read;
  };
  const Case cases[] = {
      {"1234", false, {0x12, 0x34, 0x00}, "1234"},
      {"102030", false, {0x1A, 0x2A, 0x3A}, "102030"},
      {"", false, {0, 0, 0}, ""},
      {"98  ", false, {0x98, 0x00, 0x00}, "98"},
      // Leading blanks are empty places on the VU panel, cut on the OLA panels.
      {"  98", false, {0x00, 0x98, 0x00}, "98"},
      {" \t98\r", true, {0x98, 0x00, 0x00}, "98"},
      // Other characters count 0; hexadecimal letters keep their value.
      {"1x3B", false, {0x10, 0x3B, 0x00}, "1311"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(3, 0xEE);
    ventrima::EncodeUserCode(c.given, c.trimLeading, bytes);
    EXPECT_EQ(bytes, c.stored) << c.given;
    EXPECT_EQ(ventrima::DecodeUserCode(bytes), c.read) << c.given;
  }
  EXPECT_EQ(ventrima::DecodeUserCode(std::vector<uint8_t>{0xBC, 0xDE, 0xF0}), "1112131415");
}

// A label taken the UTF-16 way gives the bytes of its UTF-8 form through the panel's label
// writer: ASCII, Latin-1 and others, cut and padded, through no map, a map of its own bytes
// and one that moves and zeroes some.
TEST(VentrimaUserCodec, WideLabelsEncodeAsTheirUTF8Form) {
  foundation::TCharsetMap own{};
  for (size_t b = 0; b < own.size(); ++b) own[b] = static_cast<uint8_t>(b);
  foundation::TCharsetMap moved = own;
  moved['A'] = 0;
  moved['B'] = 200;
  moved[' '] = 0x7F;
  moved[0xE9] = 0;
  moved[0] = 0x41;
  const std::u16string texts[] = {u"",
                                  u"ALICE",
                                  u"AB CD",
                                  u"EXACTLY SIXTEEN!",
                                  u"LONGER THAN THE FIELD",
                                  std::u16string(u"A\0B", 3),
                                  u"Ren\u00E9e",
                                  u"\u20AC 5",
                                  u"\u0416"};
  const foundation::TCharsetMap* const maps[] = {nullptr, &own, &moved};
  for (const foundation::TCharsetMap* map : maps)
    for (const std::u16string& text : texts) {
      TLabelCodec codec;
      codec.Map = map;
      codec.UseMap = map != nullptr;
      std::vector<uint8_t> wide(16, 0xEE), narrow(16, 0xEE);
      ASSERT_TRUE(ventrima::EncodeWideLabel(text, wide, codec));
      EncodeLabel(netmsg::WideToUtf8(text), narrow, codec);
      EXPECT_EQ(wide, narrow) << netmsg::WideToUtf8(text) << (map == &moved ? " moved" : map ? " own" : "");
    }
  // Each character outside the surrogates on its own, through the map that moves some.
  TLabelCodec codec;
  codec.Map = &moved;
  codec.UseMap = true;
  size_t differing = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const std::u16string text(2, static_cast<char16_t>(c));
    std::vector<uint8_t> wide(3, 0xEE), narrow(3, 0xEE);
    ASSERT_TRUE(ventrima::EncodeWideLabel(text, wide, codec));
    EncodeLabel(netmsg::WideToUtf8(text), narrow, codec);
    if (wide != narrow && differing++ < 5) ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(differing, 0u);
}

TEST(VentrimaUserCodec, CodeAndCardOptionBytesByTable) {
  using M = TMasterFeature;
  struct Case {
    uint8_t byte;
    M master;
    uint8_t written;
  };
  // Bit 1 alone is no master feature, and writing none clears both bits.
  for (const Case& c : {Case{0x00, M::uMasterDisable, 0x00}, Case{0x01, M::uMaster, 0x01},
                        Case{0x02, M::uMasterDisable, 0x00}, Case{0x03, M::uFullMaster, 0x03},
                        Case{0xFE, M::uMasterDisable, 0xFC}, Case{0x1D, M::uMaster, 0x1D}}) {
    TKRNCodeOptions o;
    o.SetMasterFeature(M::uFullMaster);
    o.SetDuress(true);
    ventrima::ReadCodeOptions(c.byte, o);
    EXPECT_EQ(o.MasterFeature(), c.master) << int(c.byte);
    EXPECT_EQ(o.Duress(), (c.byte & 4) != 0);
    EXPECT_EQ(ventrima::CodeOptionsByte(o), c.written) << int(c.byte);
  }
  using A = TArmType;
  struct CardCase {
    uint8_t byte;
    A arm;
    uint8_t vu;
    uint8_t ola;
  };
  for (const CardCase& c : {CardCase{0x4B, A::atRegularArmWithCard, 0x4B, 0x4B},
                            CardCase{0x10, A::atStayArmWithCard, 0x10, 0x10},
                            CardCase{0x98, A::atForceArmWithCard, 0x98, 0x98},
                            CardCase{0xE7, A::atArmWithCardDisabled, 0xE3, 0xE7},
                            CardCase{0x04, A::atArmWithCardDisabled, 0x00, 0x04}}) {
    TAccessControlOptions vu, ola;
    ventrima::ReadCardOptions(c.byte, vu, false);
    ventrima::ReadCardOptions(c.byte, ola, true);
    EXPECT_EQ(vu.ArmType(), c.arm);
    EXPECT_FALSE(vu.Extended_Delay());
    EXPECT_EQ(ventrima::CardOptionsByte(vu, false), c.vu) << int(c.byte);
    EXPECT_EQ(ventrima::CardOptionsByte(ola, true), c.ola) << int(c.byte);
  }
}

// A byte read into a user's option group tells the group's owner once, whatever number of its
// fields the byte changes, and not at all when it changes none; the group and its owner end
// marked as the field setters would leave them.
TEST(VentrimaUserCodec, AnOptionByteReadIsOneChangeOfItsGroup) {
  struct Case {
    const char* name;
    std::function<void(TKRNUser&, uint8_t)> read;
    foundation::THalvionObject& (*group)(TKRNUser&);
  };
  const Case cases[] = {
      {"code options", [](TKRNUser& U, uint8_t B) { ventrima::ReadCodeOptions(B, U.AlarmPermission().KRNCodeOptions()); },
       [](TKRNUser& U) -> foundation::THalvionObject& { return U.AlarmPermission().KRNCodeOptions(); }},
      {"card options",
       [](TKRNUser& U, uint8_t B) { ventrima::ReadCardOptions(B, U.AccessPermission().AccessControlOptions(), true); },
       [](TKRNUser& U) -> foundation::THalvionObject& { return U.AccessPermission().AccessControlOptions(); }},
  };
  for (const Case& c : cases) {
    // What one change of the group makes the user's handler hear (each level of the owner
    // chain tells it).
    TKRNUser probe;
    int once = 0;
    probe.SetOnChanged([&once](netmsg::TPersistent*) { ++once; });
    c.group(probe).SetChanged(true);
    ASSERT_GT(once, 0);

    TKRNUser user;
    int told = 0;
    user.SetOnChanged([&told](netmsg::TPersistent*) { ++told; });
    c.read(user, 0xFF);
    EXPECT_EQ(told, once) << c.name;
    EXPECT_TRUE(c.group(user).Changed()) << c.name;
    EXPECT_TRUE(user.Changed()) << c.name;
    told = 0;
    c.read(user, 0xFF);
    EXPECT_EQ(told, 0) << c.name << ": the same byte again";
    c.read(user, 0x01);
    EXPECT_EQ(told, once) << c.name << ": another byte";
  }
}

// ---- The golden user images ---------------------------------------------------------------------

// What a read of the user image gives on both classes.
void ExpectUsersRead(TVentrimaPanel_VU& p) {
  TKRNSystemMaster& master = Master(p);
  EXPECT_EQ(master.UserCode(), "987654");
  EXPECT_EQ(master.UserLabel(), u"MASTER          ");
  EXPECT_EQ(master.SystemMasterCardAccessSerial(), "007:65535");
  EXPECT_TRUE(master.AccessControlOption().Tolerence_Window());

  TKRNUser& u2 = User(p, 2);
  // A four-digit code: the user item repeats its first two digits (four-digit code length).
  EXPECT_EQ(u2.UserCode(), "123412");
  EXPECT_EQ(u2.UserLabel(), u"ALICE           ");
  EXPECT_EQ(u2.UserCardAccessSerial(), "007:65535");
  EXPECT_EQ(u2.AlarmPermission().UserPartitions().Bits, 0x05);
  EXPECT_EQ(ventrima::CodeOptionsByte(u2.AlarmPermission().KRNCodeOptions()), 0x1D);
  EXPECT_EQ(u2.AccessPermission().AccessLevel(), 3u);
  EXPECT_EQ(u2.AccessPermission().AccessScheduleID(), 2u);
  EXPECT_EQ(Joined(u2.AccessPermission().DoorGroup().DoorList()), "2,9");
  EXPECT_EQ(ventrima::CardOptionsByte(u2.AccessPermission().AccessControlOptions(), true), 0x4B);

  TKRNUser& u256 = User(p, 256);
  EXPECT_EQ(u256.UserCode(), "");
  EXPECT_EQ(u256.UserCardAccessSerial(), "000:00256");
  EXPECT_EQ(u256.AccessPermission().AccessLevel(), 1u);
  EXPECT_EQ(u256.AccessPermission().AccessScheduleID(), 15u);

  TKRNUser& u257 = User(p, 257);
  EXPECT_EQ(u257.UserCode(), "102030");
  EXPECT_EQ(u257.UserLabel(), u"FIRST OF BLOCK 2");
  EXPECT_EQ(u257.UserCardAccessSerial(), "255:04660");
  EXPECT_EQ(u257.AlarmPermission().KRNCodeOptions().MasterFeature(), TMasterFeature::uFullMaster);
  EXPECT_EQ(u257.AccessPermission().AccessLevel(), 15u);
  EXPECT_EQ(u257.AccessPermission().AccessControlOptions().ArmType(), TArmType::atForceArmWithCard);

  TKRNUser& u999 = User(p, 999);
  EXPECT_EQ(u999.UserCode(), "555555");
  EXPECT_EQ(u999.UserLabel(), u"USER 999        ");
  EXPECT_EQ(u999.UserCardAccessSerial(), "001:00001");
  EXPECT_EQ(ventrima::CodeOptionsByte(u999.AlarmPermission().KRNCodeOptions()), 0x00);
  EXPECT_EQ(u999.AlarmPermission().UserPartitions().Bits, 0xFF);

  // Users 2 and 256 share an alarm permission, 257 and 999 have their own.
  const platform::Guid shared = u2.AlarmPermission().AlarmPermissionGUID();
  EXPECT_NE(shared, platform::Guid{});
  EXPECT_EQ(u256.AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_NE(u257.AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_NE(u999.AlarmPermission().AlarmPermissionGUID(), u257.AlarmPermission().AlarmPermissionGUID());
  EXPECT_EQ(p.GetAlarmPermissionList()->Count(), 5);
  EXPECT_EQ(p.CountUsersWithPermission(shared), 2);
}

// The edits of build_ventrima_fixtures.py, handed to the user list writer.
void HandEditedUsers(TVentrimaPanel_VU& p) {
  TUserlist users;
  users.CopyList(p.GetUserList());
  auto& u2 = dynamic_cast<TKRNUser&>(*users.GetItem(1));
  u2.SetUserCode("246810");
  u2.SetUserLabel(u"ALICE SMITH");
  u2.SetFirstName(u"Alice");
  u2.SetLastName(u"Smith");
  u2.SetUserCardAccessSerialNOFamilly("12");
  u2.SetUserCardAccessSerialNO("99");
  u2.AlarmPermission().SetUserPartitions(TUserPartitions::FromBits(0x03));
  u2.AccessPermission().SetAccessLevel(5);
  u2.AccessPermission().AccessSchedule().SetScheduleID(9);
  u2.AccessPermission().AccessControlOptions().SetTolerence_Window(true);
  auto& u257 = dynamic_cast<TKRNUser&>(*users.GetItem(256));
  u257.SetUserCode("");
  u257.SetUserLabel(u"");
  auto& u999 = dynamic_cast<TKRNUser&>(*users.GetItem(998));
  u999.SetUserLabel(u"NEW 999");
  u999.SetUserCardAccessSerialNOFamilly("AB");
  u999.SetUserCardAccessSerialNO("65536");
  auto& master = dynamic_cast<TRegularUser&>(*users.GetItem(0));
  master.SetFirstName(u"Maria");
  master.SetLastName(u"Master");
  p.SetUserList(&users);
}

void ExpectEditedUsers(TVentrimaPanel_VU& p) {
  EXPECT_EQ(User(p, 2).UserCardAccessSerial(), "012:00099");
  EXPECT_EQ(User(p, 2).AccessPermission().AccessLevel(), 5u);
  // A family that is no number is 0; a number out of range changes nothing.
  EXPECT_EQ(User(p, 999).UserCardAccessSerial(), "000:00001");
  EXPECT_EQ(User(p, 2).FirstName(), u"Alice");
}

TEST(VUUsers, TheGoldenImageReadsAndAnEditedListWritesTheEditedImage) {
  VUPtr panel = FilledVU(ReadFixture("vu_users.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  ExpectUsersRead(p);
  // The VU panel reads no extended delay; it links each user to an access permission.
  EXPECT_FALSE(Master(p).AccessControlOption().Extended_Delay());
  EXPECT_NE(User(p, 2).AccessPermission().AccessPermissionGUID(), platform::Guid{});
  // A second read gives the same doors and the same lists.
  const int permissions = p.AccessPermissionList()->Count();
  p.FillUserGroup();
  EXPECT_EQ(Joined(User(p, 2).AccessPermission().DoorGroup().DoorList()), "2,9");
  EXPECT_EQ(p.GetAlarmPermissionList()->Count(), 5);
  EXPECT_EQ(p.AccessPermissionList()->Count(), permissions);

  HandEditedUsers(p);
  EXPECT_TRUE(FileImage(p) == ReadFixture("vu_users_edited.bin"));
  ExpectEditedUsers(p);
  // The used markers of the users (record type 3, group 65537).
  EXPECT_EQ(p.DSMan()->GetRecord(3, 2, 65537), S_OK);
}

// The users of one level are read with its doors; a change of one user's doors afterwards is
// that user's alone: the level's other users, the permission list's items and a reference
// taken to another user's list before the change keep the doors read.
TEST(VUUsers, AChangeOfOneUsersDoorsLeavesTheOtherUsersOfTheLevelTheirs) {
  TDynArray image = ReadFixture("vu_users.bin");
  ASSERT_GT(image.size(), 3056u + 10 * 4);
  // Users 3 and 4 at user 2's level 3 (doors 2 and 9): the level in the access byte's high nibble.
  for (uint32_t n : {3u, 4u}) {
    uint8_t& access = image[3056 + 10 * (n - 1) + 5];
    access = static_cast<uint8_t>((access & 0x0F) | 0x30);
  }
  struct Case {
    const char* name;
    std::function<void(TPanelDoorGroup&)> change;
    const char* changed;
  };
  const Case cases[] = {
      {"a door added", [](TPanelDoorGroup& g) { g.AddDoor(5); }, "2,9,5"},
      {"a door removed", [](TPanelDoorGroup& g) { g.RemoveDoor(2); }, "9"},
      {"a list given", [](TPanelDoorGroup& g) { g.SetDoorList({u"7", u"2"}); }, "7,2"},
      {"emptied", [](TPanelDoorGroup& g) { g.SetDoorList({}); }, ""},
      {"another group assigned",
       [](TPanelDoorGroup& g) {
         TPanelDoorGroup other;
         other.SetDoorList({u"4", u"6"});
         g.Assign(other);
       },
       "4,6"},
  };
  for (const Case& c : cases) {
    for (uint32_t changedUser : {2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + ", user " + std::to_string(changedUser));
      VUPtr panel = FilledVU(image);
      ASSERT_TRUE(panel);
      TVentrimaPanel_VU& p = *panel;
      TPanelDoorGroup level;
      p.FillAccessLevel(3, &level);
      ASSERT_EQ(Joined(level.DoorList()), "2,9");
      for (uint32_t n : {2u, 3u, 4u}) ASSERT_EQ(Joined(User(p, n).AccessPermission().DoorGroup().DoorList()), "2,9");
      std::vector<std::string> permissionDoors;
      for (int i = 0; i < p.AccessPermissionList()->Count(); ++i)
        permissionDoors.push_back(Joined(p.AccessPermissionList()->GetItem(i)->DoorGroup().DoorList()));
      const uint32_t otherUser = changedUser == 2 ? 3 : 2;
      const std::vector<std::u16string>& otherHeld = User(p, otherUser).AccessPermission().DoorGroup().DoorList();

      c.change(User(p, changedUser).AccessPermission().DoorGroup());

      for (uint32_t n : {2u, 3u, 4u})
        EXPECT_EQ(Joined(User(p, n).AccessPermission().DoorGroup().DoorList()), n == changedUser ? c.changed : "2,9")
            << "user " << n;
      EXPECT_EQ(Joined(otherHeld), "2,9");
      EXPECT_EQ(Joined(level.DoorList()), "2,9");
      for (int i = 0; i < p.AccessPermissionList()->Count(); ++i)
        EXPECT_EQ(Joined(p.AccessPermissionList()->GetItem(i)->DoorGroup().DoorList()), permissionDoors[i]) << i;
    }
  }
}

TEST(OLAUsers, TheGoldenImageReadsAndAnEditedListWritesTheEditedImageAndRecord) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder, ReadFixture("ola_users.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ASSERT_EQ(p.UserCount(), 999);
  ExpectUsersRead(p);
  EXPECT_TRUE(dynamic_cast<TOLAUser*>(&User(p, 257)));
  EXPECT_EQ(User(p, 256).LCDUserLabel().str(), "LAST OF BLOCK 1 ");
  EXPECT_EQ(User(p, 257).LCDUserLabel().str(), "FIRST OF BLOCK 2");
  EXPECT_TRUE(Master(p).AccessControlOption().Extended_Delay());
  EXPECT_TRUE(User(p, 999).AccessPermission().AccessControlOptions().Extended_Delay());
  // No access links on the OLA panels.
  EXPECT_EQ(User(p, 2).AccessPermission().AccessPermissionGUID(), platform::Guid{});

  HandEditedUsers(p);
  EXPECT_TRUE(FileImage(p) == ReadFixture("ola_users_edited.bin"));
  EXPECT_TRUE(FileRecord(p) == FileImage(p));
  ExpectEditedUsers(p);
  EXPECT_EQ(User(p, 2).LCDUserLabel().str(), "ALICE SMITH     ");
  EXPECT_EQ(p.DSMan()->GetRecord(3, 2, 65537), E_FAIL);
}

// ---- Single writers -----------------------------------------------------------------------------

TEST(VentrimaUsers, CodesLongerThanSixAreRefusedWithoutTheCode) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = FilledVU(ReadFixture("vu_users.bin"));
  OLAPtr ola = FilledOLA(folder, ReadFixture("ola_users.bin"));
  ASSERT_TRUE(vu && ola);
  for (TVentrimaPanel_VU* p : {vu.get(), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    const TDynArray before = FileImage(*p);
    try {
      p->SetSystemMasterCode("7654321");
      ADD_FAILURE() << "no error";
    } catch (const foundation::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()).find("765432"), std::string::npos);
    }
    User(*p, 257).SetUserCodeLength(uclFlexible);
    EXPECT_THROW(p->SetUserCode(257, "1020304"), foundation::EConvertError);
    // A position whose user has another number: the VU panel would write the image alone.
    User(*p, 5).SetUserNo(6);
    EXPECT_THROW(p->SetUserCode(5, "1234567"), foundation::EConvertError);
    EXPECT_EQ(Master(*p).UserCode(), "987654");
    EXPECT_EQ(User(*p, 257).UserCode(), "102030");
    EXPECT_EQ(User(*p, 257).UserCodeLength(), uclFlexible);
    EXPECT_TRUE(FileImage(*p) == before);
  }
}

TEST(VentrimaUsers, StoredCodeNibblesAboveTenReadAsNumbersCutToSixCharacters) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  std::memcpy(Record(*panel, 3), "\x1B\xCD\x00", 3);
  std::memcpy(Record(*panel, 4), "\xBC\xDE\xF1", 3);
  panel->FillUserCodes();
  EXPECT_EQ(User(*panel, 3).UserCode(), "111121");
  EXPECT_EQ(User(*panel, 4).UserCode(), "111213");
}

TEST(VentrimaUsers, CardSerialsByTable) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = MakeVU();
  OLAPtr ola = FilledOLA(folder, TDynArray(ventrima::kOLAImageSize, 0));
  ASSERT_TRUE(vu && ola);
  struct Case {
    const char* family;
    const char* number;
    const char* serial;
    std::vector<uint8_t> bytes;
  };
  // Starting from 003:00004 (bytes 03 00 04).
  const Case cases[] = {
      {"7", "65535", "007:65535", {0x07, 0xFF, 0xFF}},
      {"256", "65536", "003:00004", {0x03, 0x00, 0x04}},
      {"A1", "", "000:00000", {0x00, 0x00, 0x00}},
      {"255", "00258", "255:00258", {0xFF, 0x01, 0x02}},
      {"-1", "99999999999999999999", "000:00004", {0x00, 0x00, 0x04}},
  };
  for (TVentrimaPanel_VU* p : {vu.get(), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    for (const Case& c : cases) {
      p->SetUserCardSerialFamily(5, "3");
      p->SetUserCardSerialNumber(5, "4");
      p->SetUserCardSerialFamily(5, c.family);
      p->SetUserCardSerialNumber(5, c.number);
      EXPECT_EQ(User(*p, 5).UserCardAccessSerial(), c.serial) << c.family << " " << c.number;
      EXPECT_EQ(Bytes(Record(*p, 5) + 7, 3), c.bytes) << c.family << " " << c.number;
    }
    // Two users with one card: the VU panel answers the lower, the OLA panel the higher; a
    // card only the master holds answers no one.
    for (uint32_t n : {6u, 8u}) {
      p->SetUserCardSerialFamily(n, "9");
      p->SetUserCardSerialNumber(n, "12345");
    }
    TPanelUser* holder = p->GetUserAssignedToCard("009", "12345");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->UserNo(), p == vu.get() ? 6u : 8u);
    p->SetSystemMasterCardSerialFamily("10");
    p->SetSystemMasterCardSerialNumber("11");
    EXPECT_EQ(p->GetUserAssignedToCard("010", "00011"), nullptr);
  }
}

TEST(VentrimaUsers, AccessFieldsKeepToTheirRangesAndNibbles) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = MakeVU();
  OLAPtr ola = FilledOLA(folder, TDynArray(ventrima::kOLAImageSize, 0));
  ASSERT_TRUE(vu && ola);
  for (TVentrimaPanel_VU* p : {vu.get(), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    const bool isOla = p == ola.get();
    p->SetUserAccessSchedule(3, 0x1A);
    p->SetUserAccessLevel(3, 4);
    EXPECT_EQ(Record(*p, 3)[5], 0x4A);
    // The VU panel ignores level 0 and levels above 15; the OLA panels store them modulo 16.
    p->SetUserAccessLevel(3, 0);
    EXPECT_EQ(Record(*p, 3)[5], isOla ? 0x0A : 0x4A);
    p->SetUserAccessLevel(3, 18);
    EXPECT_EQ(Record(*p, 3)[5], isOla ? 0x2A : 0x4A);
    // The master's level nibble: only the OLA panels write it.
    p->SetUserAccessLevel(1, 7);
    EXPECT_EQ(Record(*p, 1)[5], isOla ? 0x70 : 0x00);

    // Card options: the VU panel builds the byte without bit 2; the OLA panels keep the arm
    // type bits of the image, which the arm type writer sets.
    Record(*p, 3)[6] = 0x1C;
    TAccessControlOptions options;
    options.SetAccess_Control_Enabled(true);
    options.SetArmType(TArmType::atRegularArmWithCard);
    options.SetExtended_Delay(true);
    p->SetUserCardOptions(3, &options);
    EXPECT_EQ(Record(*p, 3)[6], isOla ? 0x1D : 0x09);
    p->SetUserCardArmType(3, TArmType::atStayArmWithCard);
    EXPECT_EQ(Record(*p, 3)[6], isOla ? 0x15 : 0x11);
    // The master's: the master item first gives the options its own access values (enabled,
    // disarm on access, tolerance window, card and PIN: 0xA3 with the regular arm type); bit 2
    // is kept on the VU panel and taken from the extended delay on the OLA panels.
    Record(*p, 1)[6] = 0x04;
    options.SetExtended_Delay(false);
    p->SetSystemMasterCardOptions(&options);
    EXPECT_EQ(Record(*p, 1)[6], isOla ? 0xAB : 0xAF);
  }
}

// ---- Permissions and extra data -----------------------------------------------------------------

TEST(VUUserPermissions, AStoredAlarmPermissionListAndTheUsersLinksComeBack) {
  VUPtr panel = FilledVU(ReadFixture("vu_users.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  const platform::Guid shared = User(p, 2).AlarmPermission().AlarmPermissionGUID();
  const platform::Guid own257 = User(p, 257).AlarmPermission().AlarmPermissionGUID();

  // The list set whole: its changed items are handed to their users, and it is stored.
  TAlarmPermissionList list;
  list.CopyList(p.GetAlarmPermissionList());
  ASSERT_EQ(list.Count(), 5);
  auto* sharedItem = dynamic_cast<TKRNAlarmPermission*>(list.GetItem(2));
  ASSERT_TRUE(sharedItem);
  ASSERT_EQ(sharedItem->AlarmPermissionGUID(), shared);
  sharedItem->SetUserPartitions(TUserPartitions::FromBits(0x0F));
  p.SetAlarmPermissionList(&list);
  EXPECT_EQ(p.GetAlarmPermissionList()->Count(), 5);
  EXPECT_EQ(Record(p, 2)[4], 0x0F);
  EXPECT_EQ(Record(p, 256)[4], 0x0F);
  p.SetUserList(p.GetUserList());
  p.SetAccessPermissionList(p.AccessPermissionList());

  VUPtr fresh = MakeVU();
  ASSERT_TRUE(fresh);
  LoadTypes(*fresh, SaveTypes(p, {3, 65536, 65537}));
  std::memcpy(Image(*fresh), Image(p), ventrima::kVUImageSize);
  fresh->FillAccessPermissionList();
  fresh->FillAlarmPermissionList();
  ASSERT_EQ(fresh->GetAlarmPermissionList()->Count(), 5);
  // A second load gives the same list.
  fresh->FillAlarmPermissionList();
  ASSERT_EQ(fresh->GetAlarmPermissionList()->Count(), 5);
  fresh->FillUserGroup();
  // Users linked to a built-in item find it again.
  EXPECT_EQ(fresh->GetAlarmPermissionList()->Count(), 5);
  EXPECT_EQ(fresh->AccessPermissionList()->Count(), p.AccessPermissionList()->Count());
  EXPECT_EQ(User(*fresh, 2).AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_EQ(User(*fresh, 256).AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_EQ(User(*fresh, 257).AlarmPermission().AlarmPermissionGUID(), own257);
  EXPECT_EQ(User(*fresh, 2).AccessPermission().AccessPermissionGUID(),
            User(p, 2).AccessPermission().AccessPermissionGUID());

  // Alone on its permission, a user with other options changes that permission; one of two
  // sharing users gets a new one.
  fresh->SetUserOptions(257, &User(*fresh, 2).AlarmPermission().KRNCodeOptions());
  Record(*fresh, 256)[4] = 0x07;
  fresh->FillUserOptions();
  EXPECT_EQ(User(*fresh, 257).AlarmPermission().AlarmPermissionGUID(), own257);
  EXPECT_EQ(User(*fresh, 2).AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_NE(User(*fresh, 256).AlarmPermission().AlarmPermissionGUID(), shared);
  EXPECT_EQ(fresh->GetAlarmPermissionList()->Count(), 6);
  EXPECT_EQ(fresh->CountUsersWithPermission(shared), 1);
}

// The alarm-permission items a fill links its users to are made when the list is first asked
// for. Against a panel whose list takes each item at once (a list told of each item's change),
// whatever happens between the fill and that first ask: the same items with the same values
// and marks, the same links of the users, and the same written bytes.
struct TPermissionView {
  std::vector<std::string> Items;  // each item's values and marks
  std::vector<int> Links;          // each regular user's item (its place, -1 for none) and its copy's marks
  bool ListChanged = false;
  bool operator==(const TPermissionView&) const = default;
};

TPermissionView ViewOf(TVentrimaPanel_VU& Panel) {
  TPermissionView view;
  TAlarmPermissionList* list = Panel.GetAlarmPermissionList();
  std::map<std::vector<uint8_t>, int> placeOf;
  const auto key = [](const platform::Guid& G) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&G);
    return std::vector<uint8_t>(bytes, bytes + sizeof G);
  };
  std::map<std::vector<uint8_t>, int> userOfOptions;
  for (uint32_t n = static_cast<uint32_t>(Panel.UserCount()); n >= 2; --n)
    userOfOptions[key(User(Panel, n).AlarmPermission().KRNCodeOptions().Guid())] = static_cast<int>(n);
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = dynamic_cast<TKRNAlarmPermission*>(list->GetItem(i));
    if (!item) {
      view.Items.push_back("not a KRN item");
      continue;
    }
    placeOf.emplace(key(item->AlarmPermissionGUID()), i);
    const TKRNCodeOptions& options = item->KRNCodeOptions();
    const auto user = userOfOptions.find(key(options.Guid()));
    std::string text;
    for (const std::string& part : std::vector<std::string>{
        std::to_string(item->No), std::to_string(item->ItemIndex), item->AlarmPermissionLabel(),
        std::to_string(item->UserPartitions().Bits), std::to_string(ventrima::CodeOptionsByte(options)),
        std::to_string(item->Changed()), std::to_string(item->Used()), std::to_string(item->Active()),
        std::to_string(item->Guid() == item->AlarmPermissionGUID()), std::to_string(options.Changed()),
        std::to_string(options.No), std::to_string(options.ItemIndex),
         std::to_string(user == userOfOptions.end() ? 0 : user->second)})
      text += part + ",";
    view.Items.push_back(text);
  }
  for (uint32_t n = 2; n <= static_cast<uint32_t>(Panel.UserCount()); ++n) {
    const TKRNAlarmPermission& permission = User(Panel, n).AlarmPermission();
    const auto place = placeOf.find(key(permission.AlarmPermissionGUID()));
    view.Links.push_back(place == placeOf.end() ? -1 : place->second);
    // The user's options are a copy of its item's, GUID included.
    const auto* item =
        place == placeOf.end() ? nullptr : dynamic_cast<TKRNAlarmPermission*>(list->GetItem(place->second));
    view.Links.push_back(item && item->KRNCodeOptions().Guid() == permission.KRNCodeOptions().Guid());
    view.Links.push_back(static_cast<int>(permission.No));
    view.Links.push_back(static_cast<int>(permission.ItemIndex));
    view.Links.push_back(permission.Changed() + 2 * (permission.Guid() == permission.AlarmPermissionGUID()));
  }
  view.ListChanged = list->Changed();
  return view;
}

TEST(VUUserPermissions, ItemsMadeWhenTheListIsAskedForHoldWhatTheFillGaveThem) {
  // The golden users, most of them with areas and options of their own.
  TDynArray image = ReadFixture("vu_users.bin");
  ASSERT_GE(image.size(), 3056u + 10 * 999);
  for (uint32_t n = 3; n <= 999; ++n) {
    if (n == 256) continue;
    image[3056 + 10 * (n - 1) + 3] = static_cast<uint8_t>(n * 11);  // options
    image[3056 + 10 * (n - 1) + 4] = static_cast<uint8_t>(n * 37 % 253);  // areas
  }
  const auto filled = [&image](bool AtOnce) {
    VUPtr panel = MakeVU();
    if (!panel) return panel;
    std::memcpy(Image(*panel), image.data(), image.size());
    TAlarmPermissionList* list = panel->GetAlarmPermissionList();
    if (AtOnce) list->OnObjectChangedInList = [](netmsg::TPersistent*) {};
    list->ResetChanged();
    panel->FillUserGroup();
    return panel;
  };
  struct Case {
    std::string name;
    std::function<void(TVentrimaPanel_VU&)> between;  // after the fill, before the list is asked for
  };
  const std::vector<Case> cases = {
      {"asked for at once", [](TVentrimaPanel_VU&) {}},
      {"other users' options and areas written",
       [](TVentrimaPanel_VU& P) {
         P.SetUserOptions(257, &User(P, 2).AlarmPermission().KRNCodeOptions());
         P.SetUserAssignment(999, TUserPartitions::FromBits(0x11));
       }},
      {"a user's own permission changed",
       [](TVentrimaPanel_VU& P) {
         TKRNAlarmPermission& permission = User(P, 300).AlarmPermission();
         permission.SetUserPartitions(TUserPartitions::FromBits(0x3C));
         permission.KRNCodeOptions().SetDuress(!permission.KRNCodeOptions().Duress());
         permission.SetAlarmPermissionLabel("CHANGED");
       }},
      {"the image changed and not read",
       [](TVentrimaPanel_VU& P) {
         for (uint32_t n = 2; n <= 999; ++n) Record(P, n)[4] ^= 0xFF;
       }},
      {"the image changed and read again",
       [](TVentrimaPanel_VU& P) {
         Record(P, 300)[4] ^= 0x0F;  // alone on its item: the item takes the new areas
         Record(P, 301)[3] ^= 0xFF;  // the same for its options
         Record(P, 256)[4] ^= 0x0F;  // sharing with user 2: a new item
         Record(P, 998)[4] = Record(P, 997)[4];
         P.FillUserGroup();
       }},
      {"the same image read again", [](TVentrimaPanel_VU& P) { P.FillUserGroup(); }},
      {"the users written back, the list not asked for", [](TVentrimaPanel_VU& P) { P.SetUserList(P.GetUserList()); }},
      {"asked for, then another user written",
       [](TVentrimaPanel_VU& P) {
         P.GetAlarmPermissionList();
         P.SetUserAssignment(400, TUserPartitions::FromBits(0x01));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VUPtr later = filled(false);
    VUPtr atOnce = filled(true);
    ASSERT_TRUE(later && atOnce);
    c.between(*later);
    c.between(*atOnce);
    const TPermissionView expected = ViewOf(*atOnce);
    EXPECT_GT(expected.Items.size(), 900u);
    const TPermissionView view = ViewOf(*later);
    EXPECT_EQ(view.Items, expected.Items);
    EXPECT_EQ(view.Links, expected.Links);
    EXPECT_EQ(view.ListChanged, expected.ListChanged);
    EXPECT_TRUE(FileImage(*later) == FileImage(*atOnce));
    // The users written back after the list was made give the same bytes as well.
    later->SetUserList(later->GetUserList());
    atOnce->SetUserList(atOnce->GetUserList());
    EXPECT_TRUE(FileImage(*later) == FileImage(*atOnce));
  }
}

TEST(OLAUserPermissions, TwoFillsKeepTheStoredListsAtTheirSize) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder, ReadFixture("ola_users.bin"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  TAccessPermissionList permissions;
  permissions.CopyList(p.AccessPermissionList());
  for (const char* label : {"CLEANERS", "GUARDS"}) {
    auto permission = std::make_unique<TPanelAccessPermission>();
    permission->SetAccessPermissionLabel(label);
    permissions.Add(std::move(permission));
  }
  p.SetAccessPermissionList(&permissions);
  TUserAccessCardList cards;
  for (const char* code : {"001:00002", "003:00004"}) {
    auto card = std::make_unique<TUserAccessCard>();
    card->SetAccessCardCode(code);
    cards.Add(std::move(card));
  }
  p.SetUserAccessCardList(&cards);
  const int alarm = p.GetAlarmPermissionList()->Count();
  for (int read = 0; read < 2; ++read) {
    p.FillThePanel();
    EXPECT_EQ(p.AccessPermissionList()->Count(), 4);
    EXPECT_EQ(p.GetAlarmPermissionList()->Count(), alarm);
    ASSERT_EQ(p.UserAccessCardList()->Count(), 2);
    EXPECT_EQ(p.UserAccessCardList()->GetItem(1)->AccessCardCode(), "003:00004");
  }
}

TEST(VentrimaUserExtraData, NamesSurviveTheirRecords) {
  TempFolder folder, freshFolder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = FilledVU(ReadFixture("vu_users.bin"));
  OLAPtr ola = FilledOLA(folder, ReadFixture("ola_users.bin"));
  ASSERT_TRUE(vu && ola);
  HandEditedUsers(*vu);
  HandEditedUsers(*ola);
  VUPtr freshVU = MakeVU();
  OLAPtr freshOLA = MakeOLA();
  ASSERT_TRUE(freshVU && freshOLA);
  LoadTypes(*freshVU, SaveTypes(*vu, {3}));
  LoadTypes(*freshOLA, SaveTypes(*ola, {69888}));
  freshVU->LoadExtraUserData();
  freshOLA->LoadExtraUserData();
  for (TVentrimaPanel_VU* p : {freshVU.get(), static_cast<TVentrimaPanel_VU*>(freshOLA.get())}) {
    SCOPED_TRACE(p->ClassName());
    EXPECT_EQ(User(*p, 2).FirstName(), u"Alice");
    EXPECT_EQ(User(*p, 2).LastName(), u"Smith");
    // Only the OLA panels keep the master's names.
    EXPECT_EQ(Master(*p).FirstName(), p == freshOLA.get() ? u"Maria" : u"");
  }
}

// A stored list or extra-data record that cannot be read changes nothing.
TEST(VentrimaUserExtraData, UnreadableRecordsChangeNothing) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr vu = FilledVU(ReadFixture("vu_users.bin"));
  OLAPtr ola = FilledOLA(folder, ReadFixture("ola_users.bin"));
  ASSERT_TRUE(vu && ola);
  const std::string garbage = "TPF0\x0bTGarbage\x01\x02\x03";
  for (TVentrimaPanel_VU* p : {vu.get(), static_cast<TVentrimaPanel_VU*>(ola.get())}) {
    SCOPED_TRACE(p->ClassName());
    User(*p, 2).SetFirstName(u"Alice");
    for (auto [type, record, group] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
             {65536, 1, 65536}, {65537, 1, 65536}, {65540, 1, 65536}, {3, 2, 65536}, {69888, 2, 69892}}) {
      TDSMemoryStream stream;
      stream.SetBytes(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size());
      p->DSMan()->SetRecord(type, record, group, &stream);
    }
    const int alarm = p->GetAlarmPermissionList()->Count();
    const int access = p->AccessPermissionList()->Count();
    p->FillAlarmPermissionList();
    p->FillAccessPermissionList();
    p->FillUserAccessCardList();
    p->LoadExtraUserData();
    EXPECT_EQ(p->GetAlarmPermissionList()->Count(), alarm);
    EXPECT_EQ(p->AccessPermissionList()->Count(), access);
    EXPECT_EQ(User(*p, 2).FirstName(), u"Alice");
  }
}

TEST(VentrimaUsedMarkers, TelephoneNumbersAndReportingAccountsKeepSeparateMarkers) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  p.SetPhoneNumberUsed(2, true);
  p.SetReportingAccountUsed(2, false);
  EXPECT_EQ(p.DSMan()->GetRecord(11, 2, 65536), S_OK);
  EXPECT_EQ(p.DSMan()->GetRecord(12, 2, 65536), S_FALSE);
  EXPECT_FALSE(p.CommunicationSetting()->ReportingAccountList()->GetItem(1)->Used());
  // Numbers outside the lists change nothing.
  p.SetPhoneNumberUsed(0, false);
  p.SetReportingAccountUsed(9, true);
  EXPECT_EQ(p.DSMan()->GetRecord(11, 0, 65536), E_FAIL);
  EXPECT_EQ(p.DSMan()->GetRecord(12, 9, 65536), E_FAIL);
}

// ---- Users found once per fill ------------------------------------------------------------------

namespace found_once {

// What a fill leaves in a user: values, the marks of the user and its groups, and in-use flags.
std::string UserState(TPanelUser& U) {
  std::string s = std::to_string(U.UserNo()) + (U.Used() ? "u" : "-") + (U.Changed() ? "c|" : "-|") + U.UserCode() +
                  "|" + netmsg::WideToUtf8(U.UserLabel()) + "|" + U.LCDUserLabel().str() + "|";
  auto flags = [&s](const foundation::THalvionObject& O) { s += O.Changed() ? 'c' : '-'; };
  if (auto* master = dynamic_cast<TKRNSystemMaster*>(&U)) {
    s += master->SystemMasterCardAccessSerial() + "|" +
         std::to_string(ventrima::CardOptionsByte(master->AccessControlOption(), true));
    flags(master->AccessControlOption());
  }
  if (auto* user = dynamic_cast<TKRNUser*>(&U)) {
    TKRNAlarmPermission& alarm = user->AlarmPermission();
    TPanelAccessPermission& access = user->AccessPermission();
    s += user->UserCardAccessSerial() + "|" + std::to_string(alarm.UserPartitions().Bits) + "," +
         std::to_string(ventrima::CodeOptionsByte(alarm.KRNCodeOptions())) + "," +
         std::to_string(alarm.AlarmPermissionGUID() == platform::Guid{}) + "|" + std::to_string(access.AccessLevel()) +
         "," + std::to_string(access.AccessScheduleID()) + "," + std::to_string(access.AccessSchedule().ScheduleID()) +
         "," + std::to_string(access.DoorGroup().DoorGroupID()) + "," + Joined(access.DoorGroup().DoorList()) + "," +
         std::to_string(ventrima::CardOptionsByte(access.AccessControlOptions(), true)) + "|";
    flags(alarm);
    flags(alarm.KRNCodeOptions());
    flags(access);
    flags(access.DoorGroup());
    flags(access.AccessSchedule());
    flags(access.AccessSchedule().ScheduleIntervalA());
    flags(access.AccessSchedule().ScheduleIntervalB());
    flags(access.AccessControlOptions());
  }
  if (auto* ola = dynamic_cast<TOLAUser*>(&U))
    s += "|" + std::to_string(ola->RemoteControlPatternID()) + "," + ola->RemoteSerialNo();
  if (auto* ola = dynamic_cast<TOLASystemMaster*>(&U))
    s += "|" + std::to_string(ola->RemoteControlPatternID()) + "," + ola->RemoteSerialNo();
  return s;
}

struct Filled {
  TempFolder folder;
  TPanelPtr<TVentrimaPanel_VU> made;
  // The list's handler: the number of each user it heard about, in order.
  std::vector<uint32_t> heard;
};

// The users of A and B alike, position by position (the first few that differ told).
void ExpectSameUsers(TUserlist& A, TUserlist& B) {
  ASSERT_EQ(A.Count(), B.Count());
  int differing = 0;
  for (int i = 0; i < A.Count() && differing < 5; ++i) {
    const std::string a = UserState(*A.GetItem(i));
    const std::string b = UserState(*B.GetItem(i));
    EXPECT_EQ(a, b) << "position " << i + 1;
    differing += a != b;
  }
}

}  // namespace found_once

TEST(VentrimaUsers, UsersFoundOncePerFillReadAsTheListLookUpsPerField) {
  using found_once::Filled;
  std::mt19937 random(144);
  TDynArray noise = ReadFixture("ola_users.bin");
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  struct Case {
    const char* name;
    bool ola;
    TDynArray image;
    // Done to the list before the fills.
    std::function<void(TUserlist&)> prepare;
  };
  auto none = [](TUserlist&) {};
  auto unused = [](TUserlist& L) {
    for (int i = 0; i < L.Count(); i += 3) L.GetItem(i)->SetUsed(false);
  };
  // The last users gone: positions past the list's end find nobody.
  auto shorter = [](TUserlist& L) {
    for (int k = 0; k < 5; ++k) L.RemoveObject(L.GetItem(L.Count() - 1));
  };
  // Users whose number is not their place are not matching users.
  auto renumbered = [](TUserlist& L) {
    L.GetItem(0)->SetUserNo(7);
    L.GetItem(9)->SetUserNo(11);
    L.GetItem(256)->SetUserNo(300);
  };
  const Case cases[] = {
      {"VU golden", false, ReadFixture("vu_users.bin"), none},
      {"VU golden, users unused", false, ReadFixture("vu_users.bin"), unused},
      {"VU golden, list shorter", false, ReadFixture("vu_users.bin"), shorter},
      {"VU golden, users renumbered", false, ReadFixture("vu_users.bin"), renumbered},
      {"OLA golden", true, ReadFixture("ola_users.bin"), none},
      {"OLA golden, list shorter", true, ReadFixture("ola_users.bin"), shorter},
      {"OLA golden, users renumbered", true, ReadFixture("ola_users.bin"), renumbered},
      {"OLA random", true, noise, none},
      {"OLA random, users unused", true, noise, unused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filled sides[2];
    for (int side = 0; side < 2; ++side) {
      Filled& f = sides[side];
      if (c.ola) {
        OLAPtr ola = MakeOLA();
        ASSERT_TRUE(ola);
        ventrima_test_support::AttachDefaultFile(*ola, f.folder, c.image);
        f.made.reset(ola.release());
      } else {
        f.made = MakeVU();
        ASSERT_TRUE(f.made);
        TDSMemoryStream& file = f.made->EEpromManager()->EEpromFile();
        ASSERT_EQ(static_cast<size_t>(file.Size()), c.image.size());
        std::memcpy(file.Memory(), c.image.data(), c.image.size());
      }
      // Side 1 finds every user through the list at each field, as the readers did before.
      f.made->SetFindUsersOnce(side == 0);
      TUserlist& users = *f.made->GetUserList();
      c.prepare(users);
      users.OnObjectChangedInList = [&f](netmsg::TPersistent* Sender) {
        auto* user = dynamic_cast<TPanelUser*>(Sender);
        f.heard.push_back(user ? user->UserNo() : 0);
      };
    }
    // Two fills: the second meets the values of the first.
    for (int fill = 1; fill <= 2; ++fill) {
      for (Filled& f : sides) {
        f.heard.clear();
        if (c.ola)
          f.made->FillThePanel();
        else
          f.made->FillUserGroup();
      }
      TUserlist& once = *sides[0].made->GetUserList();
      TUserlist& looked = *sides[1].made->GetUserList();
      {
        SCOPED_TRACE("fill " + std::to_string(fill));
        found_once::ExpectSameUsers(once, looked);
      }
      EXPECT_EQ(sides[0].heard, sides[1].heard) << "fill " << fill;
      EXPECT_EQ(once.Changed(), looked.Changed()) << "fill " << fill;
      EXPECT_EQ(sides[0].made->Changed(), sides[1].made->Changed()) << "fill " << fill;
      EXPECT_EQ(sides[0].made->GetAlarmPermissionList()->Count(), sides[1].made->GetAlarmPermissionList()->Count());
    }
  }
}

// ---- A user record's rows found once per user -----------------------------------------------------

namespace rows_once {

using ventrima_test_support::DifferentFlags;

// Users Seed picks get new values in every field the user list writer writes.
void EditUsers(TUserlist& Users, uint32_t Seed) {
  std::mt19937 random(Seed);
  auto digits = [&random](size_t Count) {
    std::string text;
    for (size_t i = 0; i < Count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < Users.Count(); ++i) {
    if (random() % 3 == 0) continue;
    TPanelUser& user = *Users.GetItem(i);
    user.SetUserCode(digits(4 + random() % 3));
    user.SetUserLabel(netmsg::Utf8ToWide("U" + digits(random() % 15)));
    char serial[8];
    std::snprintf(serial, sizeof serial, "%03u%03u", static_cast<unsigned>(random() % 256),
                  static_cast<unsigned>(random() % 256));
    if (auto* master = dynamic_cast<TOLASystemMaster*>(&user)) {
      master->SetSystemMasterCardAccessSerialNOFamilly(digits(3));
      master->SetRemoteSerialNo(serial);
      master->SetRemoteControlPatternID(random() % 16 + 1);
      master->AccessControlOption().SetTolerence_Window(random() % 2 == 0);
      continue;
    }
    auto* ola = dynamic_cast<TOLAUser*>(&user);
    if (!ola) continue;
    ola->SetUserCardAccessSerialNOFamilly(std::to_string(random() % 256));
    ola->SetUserCardAccessSerialNO(std::to_string(random() % 65536));
    ola->AlarmPermission().SetUserPartitions(TUserPartitions::FromBits(static_cast<uint8_t>(random())));
    ventrima::ReadCodeOptions(static_cast<uint8_t>(random()), ola->AlarmPermission().KRNCodeOptions());
    ola->AccessPermission().SetAccessLevel(random() % 15 + 1);
    ola->AccessPermission().AccessSchedule().SetScheduleID(random() % 16);
    ventrima::ReadCardOptions(static_cast<uint8_t>(random()), ola->AccessPermission().AccessControlOptions(), true);
    ola->SetRemoteSerialNo(serial);
    ola->SetRemoteControlPatternID(random() % 16 + 1);
  }
}

}  // namespace rows_once

// The user list writer writes each user's fields through the map rows and record-view places
// found once per user; the reference finds them for every field's write.
TEST(OLAUsers, UserRowsFoundOncePerUserWriteAsTheLookUpsPerField) {
  using found_once::Filled;
  std::mt19937 random(1441);
  TDynArray noise = ReadFixture("ola_users.bin");
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  struct Case {
    const char* name;
    TDynArray image;
    uint32_t edits;  // 0: the list written back unchanged
  };
  const Case cases[] = {
      {"golden, unchanged", ReadFixture("ola_users.bin"), 0},
      {"golden, edited", ReadFixture("ola_users.bin"), 7},
      {"random, unchanged", noise, 0},
      {"random, edited", noise, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filled sides[2];
    for (int side = 0; side < 2; ++side) {
      Filled& f = sides[side];
      OLAPtr ola = MakeOLA();
      ASSERT_TRUE(ola);
      ventrima_test_support::AttachDefaultFile(*ola, f.folder, c.image);
      // Side 1 looks each field's row and places up at its write.
      ola->SetUserRowsOnce(side == 0);
      ola->FillThePanel();
      f.made.reset(ola.release());
      f.made->GetUserList()->OnObjectChangedInList = [&f](netmsg::TPersistent* Sender) {
        auto* user = dynamic_cast<TPanelUser*>(Sender);
        f.heard.push_back(user ? user->UserNo() : 0);
      };
      TUserlist users;
      users.CopyList(f.made->GetUserList());
      if (c.edits != 0) rows_once::EditUsers(users, c.edits);
      f.made->SetUserList(&users);
    }
    TVentrimaPanel_VU& once = *sides[0].made;
    TVentrimaPanel_VU& looked = *sides[1].made;
    EXPECT_TRUE(FileImage(once) == FileImage(looked));
    EXPECT_TRUE(FileRecord(once) == FileRecord(looked));
    EXPECT_EQ(rows_once::DifferentFlags(once.DSMan()->RTGList()), rows_once::DifferentFlags(looked.DSMan()->RTGList()));
    EXPECT_EQ(rows_once::DifferentFlags(dynamic_cast<TVentrimaPanel_OLA&>(once).OLA_PseudoRecordTypeList()),
              rows_once::DifferentFlags(dynamic_cast<TVentrimaPanel_OLA&>(looked).OLA_PseudoRecordTypeList()));
    found_once::ExpectSameUsers(*once.GetUserList(), *looked.GetUserList());
    EXPECT_EQ(sides[0].heard, sides[1].heard);
    EXPECT_EQ(once.Changed(), looked.Changed());
  }
}

}  // namespace panel::users_test
