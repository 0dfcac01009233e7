// The record-based areas and PC rights profiles on a panel's record store whose default
// image comes from a default file in a temporary folder.
#include "panel/items/pc_rights.h"
#include "panel/items/record_areas.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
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

// ---- A profile taking another's rights ----------------------------------------------------------

// Every change notice a profile sends out, in order: its own handler and notifier, its owner,
// and its list of composite rights telling of a composite right (by number and type).
struct TNoticeLog : foundation::IHvxIntfBase {
  std::vector<std::string> Lines;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void SetChanged(bool Value) override { Lines.push_back(std::string("owner ") + (Value ? "1" : "0")); }
  void Watch(TPCRightProfile& Profile) {
    Profile.SetOwner(this);
    Profile.SetOnChanged([this](netmsg::TPersistent* Sender) {
      Lines.push_back(std::string("changed ") + (static_cast<TPCRightProfile*>(Sender)->Changed() ? "1" : "0"));
    });
    Profile.OnChangedEventNotifier = [this](netmsg::TPersistent*) { Lines.push_back("notified"); };
    Profile.CompositeRightList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) {
      const auto* composite = dynamic_cast<TCompositeRight*>(Sender);
      Lines.push_back("composite " + (composite ? std::to_string(composite->No) + " type " +
                                                      std::to_string(composite->CompositeRightType)
                                                : std::string("?")));
    };
  }
};

std::string ValueText(const TRightValue& Value) {
  std::string text = std::to_string(Value.index()) + ":";
  if (const bool* b = std::get_if<bool>(&Value)) text += *b ? "T" : "F";
  if (const uint8_t* v = std::get_if<uint8_t>(&Value)) text += std::to_string(*v);
  if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&Value))
    for (uint8_t b : *bytes) text += std::to_string(b) + ",";
  return text;
}

template <class List>
std::string ListState(const List& L) {
  std::ostringstream out;
  out << L.Count() << '/' << L.Capacity() << " class " << L.ClassRef() << " refs " << L.RefCount() << " changed "
      << L.Changed();
  return out.str();
}

std::string ObjectState(const foundation::THalvionObject& O) {
  std::ostringstream out;
  out << platform::GuidToString(O.Guid()) << " changed " << O.Changed() << " no " << O.No << " index " << O.ItemIndex
      << " access " << O.UserHasAccess << " refs " << O.RefCount();
  return out.str();
}

// Whatever a reader of the profile can see of it and of its rights (the GUIDs' texts apart, a
// random draw of each new object), and the rights group it writes.
std::string ProfileState(TPCRightProfile& Profile) {
  std::ostringstream out;
  const TCompositeRightList& list = Profile.CompositeRightList();
  out << ObjectState(Profile) << " used " << Profile.Used() << " active " << Profile.Active() << " label "
      << Profile.ProfileLabel() << "\n  list " << ListState(list) << '\n';
  for (int k = 0; k < list.Count(); ++k) {
    const TCompositeRight* composite = list.GetItem(k);
    out << "  composite " << ObjectState(*composite) << " type " << composite->CompositeRightType << " label "
        << netmsg::WideToUtf8(composite->CompoRightLabel) << " owned "
        << (composite->Owner() == static_cast<const foundation::IHvxIntfBase*>(&list))
        << " handler " << static_cast<bool>(composite->OnChanged()) << "\n    rights "
        << ListState(composite->ItemRightList) << '\n';
    for (int r = 0; r < composite->ItemRightList.Count(); ++r) {
      const TItemRight* right = composite->ItemRightList.GetItem(r);
      out << "    right " << ObjectState(*right) << " category " << right->RightCategory << " length "
          << right->RightLength << " type " << static_cast<int>(right->RightType) << " value "
          << ValueText(right->RightValue()) << " label " << netmsg::WideToUtf8(right->ItemRightLabel) << " owned "
          << (right->Owner() == static_cast<const foundation::IHvxIntfBase*>(&composite->ItemRightList)) << '\n';
    }
  }
  TDynArray group(255, 0xEE);
  Profile.EncodeRights(group);
  for (uint8_t b : group) out << int{b} << ',';
  return out.str();
}

// A profile written from a caller's profile of its own shape takes the rights into the objects it
// holds; of another shape, it makes them anew (as every Assign did before). Both ways give the
// same profile, rights, counts and change notices in the same order: each case runs once on a
// profile that may keep its objects and once on one whose first composite right carries a
// notifier of its own, which makes the profile copy the list whole.
TEST(ItemPCRights, RightsTakenInPlaceAsTheWholeCopyTakesThem) {
  using Edit = std::function<void(TPCRightProfile&)>;
  auto right = [](TPCRightProfile& P, int Composite, int Right) {
    return P.CompositeRightList().GetItem(Composite)->ItemRightList.GetItem(Right);
  };
  const Edit none = [](TPCRightProfile&) {};
  const Edit extraRights = [](TPCRightProfile& P) {
    P.AddItemRight(12, 0, uint8_t{42}, TItemRightType::it_Byte, 1);
    P.AddItemRight(12, 1, std::vector<uint8_t>{1, 2, 3}, TItemRightType::it_Array, 3);
    P.AddItemRight(12, 2, TRightValue{}, TItemRightType::it_None, 0);
  };
  struct Case {
    const char* name;
    Edit target;  // the profile written to, before
    Edit given;   // the caller's profile
    bool kept;    // the target keeps its objects
  };
  const Case cases[] = {
      {"defaults both", none, none, true},
      {"values and marks given",
       none,
       [&](TPCRightProfile& P) {
         P.SetRightValue(1, 3, true);
         right(P, 2, 1)->SetRightValue(true);  // marks the right, its composite right and the profile
         right(P, 5, 0)->StoreRightValue(uint8_t{7});
         P.SetProfileLabel("Guards");
       },
       true},
      {"unchanged given, used target",
       [](TPCRightProfile& P) { P.SetUsed(true); },
       [](TPCRightProfile& P) { P.SetChanged(false); },
       true},
      {"labels and numbers given",
       none,
       [&](TPCRightProfile& P) {
         P.CompositeRightList().GetItem(3)->CompoRightLabel = u"Doors";
         right(P, 3, 2)->ItemRightLabel = u"Open";
         right(P, 3, 2)->UserHasAccess = false;
         P.CompositeRightList().GetItem(4)->No = 40;
         P.SetUsed(true);
         P.SetActive(false);
       },
       true},
      {"byte, array and empty rights, other values",
       extraRights,
       [&](TPCRightProfile& P) {
         P.AddItemRight(12, 0, uint8_t{9}, TItemRightType::it_Byte, 1);
         P.AddItemRight(12, 1, std::vector<uint8_t>{5}, TItemRightType::it_Array, 1);
         P.AddItemRight(12, 2, true, TItemRightType::it_Boolean, 1);
       },
       true},
      {"given with more rights", none, extraRights, false},
      {"target with more rights", extraRights, none, false},
      {"given with fewer composite rights", none,
       [](TPCRightProfile& P) { P.CompositeRightList().RemoveObject(P.CompositeRightList().GetItem(4)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPCRightProfile given;
    c.given(given);
    TPCRightProfile again;  // a second write, with the values of the first swapped
    again.SetRightValue(2, 0, true);
    c.given(again);
    std::string states[2];
    std::vector<std::string> notices[2];
    for (int whole = 0; whole < 2; ++whole) {
      TPCRightProfile target;
      c.target(target);
      target.SetChanged(false);
      TNoticeLog log;
      log.Watch(target);
      // The second write finds the target in the shape the first left it.
      for (const TPCRightProfile* source : {&given, &again}) {
        const TCompositeRight* first = target.CompositeRightList().GetItem(0);
        if (whole) target.CompositeRightList().GetItem(0)->OnChangedEventNotifier = [](netmsg::TPersistent*) {};
        target.Assign(*source);
        EXPECT_EQ(target.CompositeRightList().GetItem(0) == first, (c.kept || source == &again) && !whole);
      }
      states[whole] = ProfileState(target);
      notices[whole] = log.Lines;
    }
    EXPECT_EQ(states[0], states[1]);
    EXPECT_EQ(notices[0], notices[1]);
    EXPECT_FALSE(notices[0].empty());
  }
}

// Each right's composite type, category and value, in list order.
std::string RightValues(const TPCRightProfile& Profile) {
  std::string text;
  const TCompositeRightList& list = Profile.CompositeRightList();
  for (int k = 0; k < list.Count(); ++k) {
    const TCompositeRight* composite = list.GetItem(k);
    for (int r = 0; r < composite->ItemRightList.Count(); ++r) {
      const TItemRight* right = composite->ItemRightList.GetItem(r);
      text += std::to_string(composite->CompositeRightType) + "/" + std::to_string(right->RightCategory) + "=" +
              ValueText(right->RightValue()) + " ";
    }
  }
  return text;
}

// The decoding finds each entry's right as the look-up by type and category does (the first
// composite right of the type answers, with its first right of the category), over profiles
// holding two composite rights of one type, types no byte can name, byte and array rights, and
// groups cut within an entry: the same values as the entries stored one by one through it.
TEST(ItemPCRights, DecodingFindsEachRightAsTheLookUpDoes) {
  auto composite = [](TPCRightProfile& P, int32_t Type, std::vector<int32_t> Categories) {
    auto added = std::make_unique<TCompositeRight>();
    added->CompositeRightType = Type;
    for (int32_t category : Categories) {
      auto right = std::make_unique<TItemRight>();
      right->RightCategory = category;
      right->RightLength = 1;
      right->RightType = TItemRightType::it_Boolean;
      right->StoreRightValue(false);
      added->ItemRightList.Add(std::move(right));
    }
    P.CompositeRightList().Add(std::move(added));
  };
  struct Case {
    const char* name;
    std::function<void(TPCRightProfile&)> shape;
    TDynArray group;
  };
  const Case cases[] = {
      {"the default group, some rights set", [](TPCRightProfile&) {}, RightsGroup({1, 3, 202, 500, 816, 1103})},
      {"two composite rights of one type",
       [&](TPCRightProfile& P) { composite(P, 2, {9, 0, 1}); },
       {2, 3, 0, 1, 1, 9, 1, 1, 1, 1, 1}},
      {"types no byte names",
       [&](TPCRightProfile& P) {
         composite(P, 300, {0});
         composite(P, -1, {0});
         composite(P, 255, {0, 0});
       },
       {44, 1, 0, 1, 1, 255, 1, 0, 1, 1}},
      {"byte, array and empty rights",
       [](TPCRightProfile& P) {
         P.AddItemRight(12, 0, uint8_t{1}, TItemRightType::it_Byte, 1);
         P.AddItemRight(12, 1, std::vector<uint8_t>{1, 2}, TItemRightType::it_Array, 2);
         P.AddItemRight(12, 2, TRightValue{}, TItemRightType::it_Boolean, 0);
       },
       {12, 4, 0, 1, 77, 1, 2, 5, 6, 2, 0, 0, 1, 0}},
      {"cut within an entry", [](TPCRightProfile&) {}, {7, 3, 0, 1, 1, 1, 1, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPCRightProfile decoded;
    c.shape(decoded);
    TPCRightProfile stored;
    c.shape(stored);
    decoded.DecodeRights(c.group);
    // The entries one by one, each right found by the look-up, to where the decoding stops.
    const TDynArray& bytes = c.group;
    [&] {
      for (size_t pos = 0; bytes.size() - pos >= 2;) {
        const int32_t type = bytes[pos];
        const int count = bytes[pos + 1];
        pos += 2;
        for (int k = 0; k < count; ++k) {
          if (bytes.size() - pos < 2 || bytes.size() - pos - 2 < bytes[pos + 1]) return;
          const int32_t category = bytes[pos];
          const int32_t length = bytes[pos + 1];
          const uint8_t first = length ? bytes[pos + 2] : 0;
          pos += 2 + static_cast<size_t>(length);
          if (length == 0) continue;
          const TItemRightType kind = stored.GetItemRightType(type, category, length);
          if (kind == TItemRightType::it_Boolean) stored.SetRightValue(type, category, first != 0);
          if (kind == TItemRightType::it_Byte) stored.SetRightValue(type, category, first);
        }
      }
    }();
    EXPECT_EQ(RightValues(decoded), RightValues(stored));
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
