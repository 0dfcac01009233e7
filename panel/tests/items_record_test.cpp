// The record-based areas and PC rights profiles on a panel's record store whose default
// image comes from a default file in a temporary folder.
#include "panel/items/pc_rights.h"
#include "panel/items/record_areas.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel {
namespace items_record_test {

using testing::PutGroup;
using testing::SaveRecordType;
using testing::Store;
using testing::TempFolder;

constexpr int32_t kSolvanta = 173;
constexpr int kAreas = 12;
constexpr int kProfiles = 3;

TDynArray Blanks(const std::string& text, size_t length) {
  TDynArray bytes(length, ' ');
  for (size_t i = 0; i < text.size() && i < length; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// The default rights group as the panel's tool writes it (255 bytes): per composite type
// its count, then per category: category, length 1, 0xFF or 0x00. `set` lists the rights
// that are true, as type * 100 + category.
TDynArray RightsGroup(const std::vector<int>& set) {
  struct Row {
    int type;
    std::vector<int> categories;
  };
  const Row rows[] = {{1, {0, 1, 2, 3, 4, 5}},
                      {2, {0, 1, 2, 3}},
                      {4, {0, 1, 2, 3}},
                      {3, {0, 1, 2, 3}},
                      {5, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 16}},
                      {6, {0, 1, 2, 3}},
                      {7, {0, 1, 2, 3, 4, 5}},
                      {8, {0, 2, 3, 1, 4, 5, 6}},
                      {9, {0, 1, 2, 3, 4, 5, 6, 7}},
                      {10, {0, 1, 2, 3}},
                      {11, {0, 1, 2, 3}}};
  TDynArray bytes;
  for (const Row& row : rows) {
    bytes.push_back(static_cast<uint8_t>(row.type));
    bytes.push_back(static_cast<uint8_t>(row.categories.size()));
    for (int category : row.categories) {
      bool on = false;
      for (int s : set) on = on || s == row.type * 100 + category;
      bytes.insert(bytes.end(), {static_cast<uint8_t>(category), 1, static_cast<uint8_t>(on ? 0xFF : 0x00)});
    }
  }
  bytes.resize(255, 0);
  return bytes;
}

class RecordItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    // Defaults of every area: flag bits 2-7 set, profile 1, delays 30/0/45/60, no call
    // direction, no assignment, a blank label, options bits 1-7 set. Profiles: the
    // default rights, a blank label.
    TRecordTypeGroupList defaults;
    for (int n = 1; n <= kAreas; ++n) {
      PutGroup(defaults, 10, n, 0, {0xFC}, {0xFC});
      PutGroup(defaults, 10, n, 1, {0}, {0});
      PutGroup(defaults, 10, n, 2, {30, 0, 45, 60}, {30, 0, 45, 60});
      PutGroup(defaults, 10, n, 3, {255, 255, 255}, {255, 255, 255});
      PutGroup(defaults, 10, n, 4, {0, 0, 0, 0}, {0, 0, 0, 0});
      PutGroup(defaults, 10, n, 6, Blanks("", 32), Blanks("", 32));
      PutGroup(defaults, 10, n, 7, {0xFE}, {0xFE});
    }
    for (int n = 1; n <= kProfiles; ++n) {
      PutGroup(defaults, 28, n, 0, {0}, {0});
      PutGroup(defaults, 28, n, 1, RightsGroup({202, 203, 402, 403, 302, 303}), {});
      PutGroup(defaults, 28, n, 3, Blanks("", 32), Blanks("", 32));
    }
    store.WriteDefaultFile(folder, defaults);
    Attach(dsm, store);
  }
  void TearDown() override { ResetYClassUserValues(); }

  static void Attach(TDataStreamManager& manager, Store& owner) {
    manager.ProductId = kSolvanta;
    owner.Attach(manager);
  }

  TDynArray Group(TDataStreamManager& manager, uint32_t type, uint32_t record, uint32_t group) {
    TDynArray da;
    EXPECT_EQ(manager.GetRecord(type, record, group, da, GetYClassGroupIDLength(type, group), 0, TDataType::dtFile),
              S_OK)
        << type << "/" << record << "/" << group;
    return da;
  }

  void PutCurrent(uint32_t type, uint32_t record, uint32_t group, const TDynArray& bytes) {
    ASSERT_GE(dsm.SetRecord(type, record, group, bytes, TDataType::dtFile), 0);
  }

  TSolvanta_RecordArea_V2* Filled(TSolvantaAreaList& list, int index) {
    list.Initialize(&dsm, &TSolvanta_RecordArea_V2::StaticClassInfo(), kAreas);
    list.FillList();
    return list.GetArea(index);
  }

  TempFolder folder;
  Store store;
  int owner = 0;
  TDataStreamManager dsm{&owner};
};

// The whole road: fill, edit a copy, write back, store the record types, read them into a
// fresh record store.
TEST_F(RecordItemsTest, EditedAreasAndProfilesSurviveAStoredRoundTrip) {
  // Area 2 and profile 2 as read from the panel earlier: their stored record types.
  TRecordTypeGroupList current;
  PutGroup(current, 10, 2, 0, {0xFC}, {0xFC});
  PutGroup(current, 10, 2, 3, {255, 255, 255}, {255, 255, 255});
  PutGroup(current, 10, 2, 7, {0xFE}, {0xFE});
  PutGroup(current, 28, 2, 0, {0x80}, {0x80});
  bool isNew = false;
  store.recordTypes[10] = SaveRecordType(*current.GetRecordTypeList(10, isNew));
  store.recordTypes[28] = SaveRecordType(*current.GetRecordTypeList(28, isNew));

  TSolvantaAreaList areas;
  areas.Initialize(&dsm, &TSolvanta_RecordArea_V2::StaticClassInfo(), kAreas);
  areas.FillList();
  TPCRightProfileList profiles;
  profiles.Initialize(&dsm, &TPCRightProfile::StaticClassInfo(), kProfiles);
  profiles.FillList();

  TSolvantaAreaList editedAreas;
  editedAreas.Assign(areas);
  TSolvanta_RecordArea_V2* back = editedAreas.GetArea(1);
  back->SetPartitionLabel(u"Back Door");
  back->SetEntryDelay1(15);
  back->SetAreaProfileNo(3);
  back->SetAreaAssignment(1, true);
  back->SetAreaAssignment(10, true);
  back->SetArmDisarmFollowLobby(TArmDisarmFollowLobby::fl_ArmOnly);
  back->SetActive(true);
  std::vector<uint32_t> assignedToUser;
  areas.OnAssignAreaToLoggedInUser = [&](TSolvantaAreaList*, uint32_t no) { assignedToUser.push_back(no); };
  areas.SetList(editedAreas);
  EXPECT_TRUE(assignedToUser.empty());

  TPCRightProfileList editedProfiles;
  editedProfiles.Assign(profiles);
  TPCRightProfile* guards = editedProfiles.GetItem(1);
  guards->SetProfileLabel("Guards");
  guards->SetRightValue(2, 0, true);
  guards->SetRightValue(5, 16, true);
  guards->SetRightValue(2, 3, false);
  guards->SetChanged(true);
  profiles.SetList(editedProfiles);
  EXPECT_FALSE(areas.GetArea(1)->Changed());
  EXPECT_FALSE(profiles.GetItem(1)->Changed());

  Store stored;
  stored.defaultFile = store.defaultFile;
  stored.recordTypes[10] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(10, isNew));
  stored.recordTypes[28] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(28, isNew));

  int freshOwner = 0;
  TDataStreamManager fresh(&freshOwner);
  Attach(fresh, stored);
  // The changed groups, byte for byte.
  EXPECT_EQ(Group(fresh, 10, 2, 0), TDynArray{0xFF});
  EXPECT_EQ(Group(fresh, 10, 2, 1), TDynArray{2});
  EXPECT_EQ(Group(fresh, 10, 2, 2), (TDynArray{15, 0, 45, 60}));
  EXPECT_EQ(Group(fresh, 10, 2, 3), (TDynArray{255, 255, 255}));
  EXPECT_EQ(Group(fresh, 10, 2, 4), (TDynArray{0x01, 0x02, 0, 0}));
  EXPECT_EQ(Group(fresh, 10, 2, 6), Blanks("Back Door", 32));
  EXPECT_EQ(Group(fresh, 10, 2, 7), TDynArray{0xFF});
  EXPECT_EQ(Group(fresh, 28, 2, 1), RightsGroup({200, 202, 402, 403, 302, 303, 516}));
  EXPECT_EQ(Group(fresh, 28, 2, 3), Blanks("Guards", 32));
  EXPECT_EQ(Group(fresh, 28, 2, 0), TDynArray{0x80});

  TSolvantaAreaList freshAreas;
  freshAreas.Initialize(&fresh, &TSolvanta_RecordArea_V2::StaticClassInfo(), kAreas);
  freshAreas.FillList();
  const TSolvanta_RecordArea_V2* read = freshAreas.GetArea(1);
  EXPECT_EQ(read->PartitionLabel(), u"Back Door");
  EXPECT_EQ(read->EntryDelay1(), 15);
  EXPECT_EQ(read->ExitDelay(), 45);
  EXPECT_EQ(read->AreaProfileNo(), 3u);
  EXPECT_TRUE(read->GetAreaAssignment(1));
  EXPECT_TRUE(read->GetAreaAssignment(10));
  EXPECT_FALSE(read->GetAreaAssignment(3));
  EXPECT_EQ(read->ArmDisarmFollowLobby(), TArmDisarmFollowLobby::fl_ArmOnly);
  EXPECT_TRUE(read->Used());
  EXPECT_TRUE(read->Active());
  EXPECT_FALSE(freshAreas.GetArea(2)->Used());

  TPCRightProfileList freshProfiles;
  freshProfiles.Initialize(&fresh, &TPCRightProfile::StaticClassInfo(), kProfiles);
  freshProfiles.FillList();
  const TPCRightProfile* readGuards = freshProfiles.GetItem(1);
  EXPECT_EQ(readGuards->ProfileLabel(), "Guards");
  TRightValue value;
  ASSERT_TRUE(readGuards->GetRightValue(2, 0, value));
  EXPECT_EQ(value, TRightValue(true));
  ASSERT_TRUE(readGuards->GetRightValue(2, 3, value));
  EXPECT_EQ(value, TRightValue(false));
  ASSERT_TRUE(readGuards->GetRightValue(5, 16, value));
  EXPECT_EQ(value, TRightValue(true));
  EXPECT_EQ(freshProfiles.GetItem(2)->ProfileLabel(), "PC Rights Profile 003");
}

// ---- Areas -------------------------------------------------------------------------------------

TEST_F(RecordItemsTest, BlankLabelReadsAndIsWrittenAsTheDefault) {
  TSolvantaAreaList areas;
  TSolvanta_RecordArea_V2* twelfth = Filled(areas, 11);
  EXPECT_EQ(twelfth->PartitionLabel(), u"Area 012");
  twelfth->SetUsed(true);
  twelfth->SetRecord(twelfth);
  EXPECT_EQ(Group(dsm, 10, 12, 6), Blanks("Area 012", 32));
  EXPECT_EQ(twelfth->CallDirectionArea().AreaLabel(), u"Area 012");
}

TEST_F(RecordItemsTest, AnAreaNotInUseIsWrittenWithItsDefaults) {
  PutCurrent(10, 4, 0, {0x01});
  PutCurrent(10, 4, 2, {1, 2, 3, 4});
  TSolvantaAreaList areas;
  TSolvanta_RecordArea_V2* area = Filled(areas, 3);
  EXPECT_EQ(area->EntryDelay1(), 1);
  area->SetExitDelay(99);
  area->SetUsed(false);
  area->SetRecord(area);
  EXPECT_FALSE(area->Changed());
  EXPECT_FALSE(area->Used());
  EXPECT_EQ(area->ExitDelay(), 45);
  EXPECT_EQ(Group(dsm, 10, 4, 2), (TDynArray{30, 0, 45, 60}));
  EXPECT_EQ(Group(dsm, 10, 4, 0), TDynArray{0x00});
}

TEST_F(RecordItemsTest, GroupEncodings) {
  PutCurrent(10, 3, 1, {4});
  PutCurrent(10, 3, 4, {0xFF, 0xFF, 0xFF, 0xFF});
  PutCurrent(10, 3, 0, {0xA8});
  PutCurrent(10, 3, 7, {0x5A});
  PutCurrent(10, 3, 3, {0, 4, 255});
  TSolvantaAreaList areas;
  TSolvanta_RecordArea_V2* third = Filled(areas, 2);
  EXPECT_EQ(third->AreaProfileNo(), 5u);
  for (uint32_t n = 1; n <= 32; ++n) EXPECT_EQ(third->GetAreaAssignment(n), n != 3) << n;
  EXPECT_FALSE(third->GetAreaAssignment(0));
  EXPECT_FALSE(third->GetAreaAssignment(33));
  EXPECT_EQ(third->CallDirectionArea().CallDirectionArmDisarmProfileNo(), 1);
  EXPECT_EQ(third->CallDirectionArea().CallDirectionAlarmRestoreProfileNo(), 5);
  EXPECT_EQ(third->CallDirectionArea().CallDirectionTamperRestoreProfileNo(), 255);

  third->SetUsed(true);
  third->SetArmDisarmFollowLobby(TArmDisarmFollowLobby::fl_ArmOnly);
  third->SetRecord(third);
  EXPECT_EQ(Group(dsm, 10, 3, 1), TDynArray{4});
  EXPECT_EQ(Group(dsm, 10, 3, 0), TDynArray{0xAB});  // used and active; bits 2-7 kept
  EXPECT_EQ(Group(dsm, 10, 3, 7), TDynArray{0x5B});  // bits 1-7 kept
  EXPECT_EQ(Group(dsm, 10, 3, 4), (TDynArray{0xFB, 0xFF, 0xFF, 0xFF}));

  third->CallDirectionArea().SetCallDirectionAlarmRestoreProfileNo(0);
  third->CallDirectionArea().SetRecord(&third->CallDirectionArea());
  EXPECT_EQ(Group(dsm, 10, 3, 3), (TDynArray{0, 255, 255}));
}

TEST_F(RecordItemsTest, AssignmentOfTheAreaToItself) {
  TSolvantaAreaList areas;
  TSolvanta_RecordArea_V2* third = Filled(areas, 2);
  third->SetChanged(false);
  third->SetAreaAssignment(3, true);
  EXPECT_FALSE(third->GetAreaAssignment(3));
  EXPECT_TRUE(third->Changed());
  TSolvanta_RecordArea_V2* first = areas.GetArea(0);
  first->SetAreaAssignment(3, true);
  EXPECT_TRUE(first->GetAreaAssignment(3));
  first->SetChanged(false);
  first->SetAreaAssignment(40, true);
  EXPECT_FALSE(first->Changed());
  TSolvantaPartitionOptions all;
  all.fill(true);
  first->SetAreaAssignmentList(all);  // the list setter keeps every flag as given
  EXPECT_TRUE(first->GetAreaAssignment(1));
  EXPECT_TRUE(first->Changed());
}

// An area copied from another keeps writing its call direction into its own record.
TEST_F(RecordItemsTest, CopyFromKeepsTheCallDirectionInTheAreasRecord) {
  TSolvantaAreaList areas;
  TSolvanta_RecordArea_V2* fifth = Filled(areas, 4);
  TSolvanta_RecordArea_V2* sixth = areas.GetArea(5);
  sixth->SetPartitionLabel(u"Source");
  sixth->SetEntryDelay2(7);
  sixth->CallDirectionArea().SetCallDirectionArmDisarmProfileNo(2);
  ASSERT_TRUE(fifth->CopyFrom(sixth));
  EXPECT_EQ(fifth->PartitionNo(), 5u);
  EXPECT_EQ(fifth->RecordIndex, 5u);
  EXPECT_EQ(fifth->PartitionLabel(), u"Area 005");
  EXPECT_EQ(fifth->EntryDelay2(), 7);
  EXPECT_EQ(fifth->CallDirectionArea().RecordIndex, 5u);
  fifth->SetUsed(true);
  fifth->CallDirectionArea().SetChanged(true);
  fifth->SetRecord(fifth);
  EXPECT_EQ(Group(dsm, 10, 5, 3), (TDynArray{1, 255, 255}));
  EXPECT_EQ(Group(dsm, 10, 6, 3), (TDynArray{0, 0, 0}));  // as the read left it
  TPanelPartition plain;
  EXPECT_FALSE(fifth->CopyFrom(&plain));
}

TEST_F(RecordItemsTest, SetListTellsOfAnAreaUsedOnlyInTheGivenList) {
  TSolvantaAreaList areas;
  Filled(areas, 0);
  TSolvantaAreaList given;
  given.Assign(areas);
  given.GetArea(6)->SetUsed(true);
  given.GetArea(6)->SetChanged(false);  // not written, so still unused here
  std::vector<uint32_t> told;
  areas.OnAssignAreaToLoggedInUser = [&](TSolvantaAreaList* list, uint32_t no) {
    EXPECT_EQ(list, &areas);
    told.push_back(no);
  };
  areas.SetList(given);
  EXPECT_EQ(told, std::vector<uint32_t>{7});
}

TEST_F(RecordItemsTest, WithoutARecordStoreNothingIsReadOrWritten) {
  TSolvanta_RecordArea_V2 area;
  area.SetPartitionLabel(u"Loose");
  area.RetrieveRecord(false);
  area.SetRecord(&area);
  EXPECT_TRUE(area.Changed());
  EXPECT_EQ(area.PartitionLabel(), u"Loose");
  TPCRightProfile profile;
  profile.RetrieveRecord();
  profile.SetRecord(&profile);
  EXPECT_TRUE(profile.Changed());
}

// ---- PC rights profiles --------------------------------------------------------------------------

TEST(ItemPCRights, DefaultRights) {
  TPCRightProfile profile;
  TRightValue value;
  ASSERT_TRUE(profile.GetRightValue(2, 3, value));
  EXPECT_EQ(value, TRightValue(true));
  ASSERT_TRUE(profile.GetRightValue(2, 0, value));
  EXPECT_EQ(value, TRightValue(false));
  EXPECT_FALSE(profile.GetRightValue(12, 0, value));
  EXPECT_TRUE(profile.Changed());
  EXPECT_EQ(profile.CompositeRightList().Count(), 11);

  TDynArray group(255, 0xEE);
  profile.EncodeRights(group);
  EXPECT_EQ(TDynArray(group.begin(), group.begin() + 8), (TDynArray{1, 6, 0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(group, RightsGroup({202, 203, 402, 403, 302, 303}));
  // 223 bytes used, type 11 last; the rest of the group zero.
  EXPECT_EQ(TDynArray(group.begin() + 209, group.begin() + 215), (TDynArray{11, 4, 0, 1, 0, 1}));
  EXPECT_EQ(TDynArray(group.begin() + 223, group.end()), TDynArray(32, 0));
}

TEST(ItemPCRights, DecodingToleratesUnknownEntriesAndStopsAtTheEnd) {
  TPCRightProfile profile;
  profile.SetRightValue(7, 2, false);
  // Type 12 (unknown, two rights of lengths 3 and 0), then type 7 category 2 stored as 1,
  // then type 1 category 4 with a length the profile does not hold.
  profile.DecodeRights({12, 2, 0, 3, 9, 9, 9, 1, 0, 7, 1, 2, 1, 1, 1, 1, 4, 2, 255, 255});
  TRightValue value;
  ASSERT_TRUE(profile.GetRightValue(7, 2, value));
  EXPECT_EQ(value, TRightValue(true));
  ASSERT_TRUE(profile.GetRightValue(1, 4, value));
  EXPECT_EQ(value, TRightValue(false));

  // An entry that would run past the group ends the decoding.
  profile.DecodeRights({7, 2, 3, 1, 255, 4, 5, 255});
  ASSERT_TRUE(profile.GetRightValue(7, 3, value));
  EXPECT_EQ(value, TRightValue(true));
  ASSERT_TRUE(profile.GetRightValue(7, 4, value));
  EXPECT_EQ(value, TRightValue(false));
}

TEST(ItemPCRights, EncodingNeverPassesTheGroupAndCountsWhatItWrote) {
  TPCRightProfile profile;
  profile.AddItemRight(12, 0, uint8_t{42}, TItemRightType::it_Byte, 1);
  profile.AddItemRight(12, 1, std::vector<uint8_t>{1, 2, 3}, TItemRightType::it_Array, 3);

  // A short group: type 1 whole (2 + 6 * 3 = 20 bytes), type 2 with two of its four.
  TDynArray shortGroup(28, 0xEE);
  profile.EncodeRights(shortGroup);
  EXPECT_EQ(shortGroup.size(), 28u);
  EXPECT_EQ(TDynArray(shortGroup.begin() + 20, shortGroup.end()), (TDynArray{2, 2, 0, 1, 0, 1, 1, 0}));

  // A long enough group: the byte right as one byte, the array as its bytes.
  TDynArray group(255, 0);
  profile.EncodeRights(group);
  EXPECT_EQ(TDynArray(group.begin() + 223, group.begin() + 234), (TDynArray{12, 2, 0, 1, 42, 1, 3, 1, 2, 3, 0}));
  TPCRightProfile other;
  other.AddItemRight(12, 0, uint8_t{0}, TItemRightType::it_Byte, 1);
  other.DecodeRights(group);
  TRightValue value;
  ASSERT_TRUE(other.GetRightValue(12, 0, value));
  EXPECT_EQ(value, TRightValue(uint8_t{42}));
}

// When a right's value setter marks it changed.
TEST(ItemPCRights, RightValueSetterTable) {
  struct Case {
    const char* name;
    TRightValue held;
    TRightValue given;
    bool marks;
  };
  const Case cases[] = {
      {"empty held, empty given", {}, {}, true},
      {"same Boolean", true, true, false},
      {"other Boolean", true, false, true},
      {"same number, other kind", uint8_t{1}, true, true},
      {"same bytes", std::vector<uint8_t>{1, 2}, std::vector<uint8_t>{1, 2}, false},
      {"other bytes", std::vector<uint8_t>{1, 2}, std::vector<uint8_t>{1, 3}, true},
  };
  for (const Case& c : cases) {
    TItemRight right;
    right.StoreRightValue(c.held);
    right.SetRightValue(c.given);
    EXPECT_EQ(right.Changed(), c.marks) << c.name;
    EXPECT_EQ(right.RightValue(), c.given) << c.name;
  }
}

TEST_F(RecordItemsTest, ProfilesReadFlagsLabelsAndRights) {
  PutCurrent(28, 1, 0, {0x00});
  PutCurrent(28, 2, 0, {0x02});
  TDynArray rights = RightsGroup({});
  rights[2 + 3 * 2 + 2] = 1;  // type 1 category 2 stored as 1
  PutCurrent(28, 2, 1, rights);
  TPCRightProfileList profiles;
  profiles.Initialize(&dsm, &TPCRightProfile::StaticClassInfo(), kProfiles);
  profiles.FillList();
  EXPECT_TRUE(profiles.GetItem(0)->Used());
  EXPECT_TRUE(profiles.GetItem(1)->Used());
  EXPECT_TRUE(profiles.GetItem(1)->Active());
  EXPECT_FALSE(profiles.GetItem(2)->Used());
  TRightValue value;
  ASSERT_TRUE(profiles.GetItem(1)->GetRightValue(1, 2, value));
  EXPECT_EQ(value, TRightValue(true));
  ASSERT_TRUE(profiles.GetItem(1)->GetRightValue(2, 3, value));
  EXPECT_EQ(value, TRightValue(false));

  TPCRightProfile* third = profiles.GetItem(2);
  third->SetChanged(true);
  third->SetRecord(third);
  EXPECT_EQ(Group(dsm, 28, 3, 3), Blanks("PC Rights Profile 003", 32));
  EXPECT_FALSE(third->Changed());
}

}  // namespace items_record_test
}  // namespace panel
