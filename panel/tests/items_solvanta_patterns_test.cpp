// Remote-control button patterns of the record-based panels on a record store whose default
// image comes from a default file in a temporary folder.
#include "panel/items/solvanta_remote_patterns.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel {
namespace items_solvanta_patterns_test {

using testing::PutGroup;
using testing::SaveRecordType;
using testing::Store;
using testing::TempFolder;
using B = TSolvanta_ButtonAction;

constexpr int32_t kSolvantaProduct = 173;
constexpr int kPatterns = 4;
constexpr uint32_t kRT = kRemotePatternRecordType;

TDynArray Padded(const std::string& text) {
  TDynArray bytes(32, ' ');
  for (size_t i = 0; i < text.size() && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// One group of a record and its bytes.
struct GroupBytes {
  uint32_t group;
  TDynArray bytes;
};

// The groups of a pattern's record: its eight button bytes, eight area bytes (list 1, then
// list 2), options, quick keys (left out when negative), model, flags and label.
std::vector<GroupBytes> RecordGroups(const TDynArray& buttons, const TDynArray& areas, uint8_t options, int quickKeys,
                                     uint8_t model, uint8_t flags, const std::string& label) {
  std::vector<GroupBytes> groups;
  for (uint32_t g = 0; g < 8; ++g) groups.push_back({g, {buttons[g]}});
  for (uint32_t g = 0; g < 8; ++g) groups.push_back({8 + g, {areas[g]}});
  groups.push_back({16, {options}});
  if (quickKeys >= 0) groups.push_back({17, {static_cast<uint8_t>(quickKeys)}});
  groups.push_back({18, {model}});
  groups.push_back({63, {flags}});
  groups.push_back({64, Padded(label)});
  return groups;
}

const TDynArray kFactoryButtons = {1, 11, 12, 0, 0, 0, 0, 0};
const TDynArray kNoAreas(8, 0);

void PutRecord(TRecordTypeGroupList& image, int32_t record, const std::vector<GroupBytes>& groups) {
  for (const GroupBytes& g : groups)
    PutGroup(image, static_cast<int32_t>(kRT), record, static_cast<int32_t>(g.group), g.bytes, g.bytes);
}

// Everything a pattern holds that its record keeps.
void ExpectSamePattern(const TSolvanta_RemoteControlPattern_V2& a, const TSolvanta_RemoteControlPattern_V2& b) {
  SCOPED_TRACE("pattern " + std::to_string(a.No));
  EXPECT_EQ(a.No, b.No);
  EXPECT_EQ(a.RemoteControlPatternLabel(), b.RemoteControlPatternLabel());
  EXPECT_EQ(a.Used(), b.Used());
  EXPECT_EQ(a.Active(), b.Active());
  EXPECT_EQ(a.RemoteID(), b.RemoteID());
  const B buttonsA[] = {a.ButtonA(), a.ButtonB(), a.ButtonC(), a.ButtonD(), a.ButtonE(), a.ButtonF(), a.ButtonCD(),
                        a.ButtonEF()};
  const B buttonsB[] = {b.ButtonA(), b.ButtonB(), b.ButtonC(), b.ButtonD(), b.ButtonE(), b.ButtonF(), b.ButtonCD(),
                        b.ButtonEF()};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(buttonsA[k], buttonsB[k]) << "button " << k;
  EXPECT_EQ(a.CodeEntryForOffKey(), b.CodeEntryForOffKey());
  EXPECT_EQ(a.CodeEntryForPGMKey(), b.CodeEntryForPGMKey());
  EXPECT_EQ(a.BtnAreaAssignmentList1(), b.BtnAreaAssignmentList1());
  EXPECT_EQ(a.BtnAreaAssignmentList2(), b.BtnAreaAssignmentList2());
  EXPECT_EQ(a.AllId1Assignement(), b.AllId1Assignement());
  EXPECT_EQ(a.AllId2Assignement(), b.AllId2Assignement());
}

class SolvantaPatternsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    // The factory patterns: a KLQ2/6 remote with A, B, C on arm, utility keys 1 and 2, no
    // areas, no code entry (other option bits set), quick keys 0x5A, flag bits 2-7 set.
    TRecordTypeGroupList defaults;
    for (int n = 0; n < kPatterns; ++n)
      PutRecord(defaults, n, RecordGroups(kFactoryButtons, kNoAreas, 0xF0, 0x5A, 0, 0xFC, ""));
    store.WriteDefaultFile(folder, defaults);
    Attach(dsm, store);
  }

  static void Attach(TDataStreamManager& manager, Store& owner) {
    manager.ProductId = kSolvantaProduct;
    owner.Attach(manager);
  }

  // The group's file image as the manager holds it.
  static TDynArray FileGroup(TDataStreamManager& manager, uint32_t record, uint32_t group) {
    TDynArray da;
    manager.GetRecord(kRT, record, group, da, GetYClassGroupIDLength(kRT, group), 0, TDataType::dtFile);
    return da;
  }

  void PutCurrent(uint32_t record, uint32_t group, const TDynArray& bytes) {
    ASSERT_GE(dsm.SetRecord(kRT, record, group, bytes, TDataType::dtFile), 0);
  }

  TSolvanta_RemoteControlPattern_V2* Filled(TSolvantaRemoteControlPetternList& list, int index) {
    list.Initialize(&dsm, &TSolvanta_RemoteControlPattern_V2::StaticClassInfo(), kPatterns);
    list.FillList();
    return list.GetItem(index);
  }

  TempFolder folder;
  Store store;
  int owner = 0;
  TDataStreamManager dsm{&owner};
};

// Fill, edit a copy, write back, store the record type, read it into a fresh record store.
TEST_F(SolvantaPatternsTest, EditedPatternsSurviveAStoredRoundTrip) {
  // Patterns 1 to 3 as read from the panel earlier (pattern 4 was never read: it comes from
  // the default image). Pattern 2 is a used and active KLQ4 remote labelled "Gate", with
  // code entry for the off key and button B on panic 2.
  TRecordTypeGroupList current;
  PutRecord(current, 0, RecordGroups(kFactoryButtons, kNoAreas, 0xF0, 0x5A, 0, 0xFC, ""));
  PutRecord(current, 1, RecordGroups({1, 9, 12, 0, 0, 0, 0, 0}, kNoAreas, 0xF1, 0x5A, 1, 0xFF, "Gate"));
  PutRecord(current, 2, RecordGroups(kFactoryButtons, kNoAreas, 0xF0, 0x5A, 0, 0xFC, ""));
  bool isNew = false;
  store.recordTypes[kRT] = SaveRecordType(*current.GetRecordTypeList(kRT, isNew));

  testing::ChangeRecorder panel;
  TSolvantaRemoteControlPetternList list(&panel);
  list.Initialize(&dsm, &TSolvanta_RemoteControlPattern_V2::StaticClassInfo(), kPatterns);
  list.FillList();
  const TSolvanta_RemoteControlPattern_V2* first = list.GetItem(0);
  EXPECT_EQ(first->No, 1u);
  EXPECT_EQ(first->RecordIndex, 0u);
  EXPECT_EQ(first->RemoteControlPatternLabel(), "Remote Profile 01");
  EXPECT_FALSE(first->Used());
  const TSolvanta_RemoteControlPattern_V2* gate = list.GetItem(1);
  EXPECT_EQ(gate->RemoteControlPatternLabel(), "Gate");
  EXPECT_TRUE(gate->Used());
  EXPECT_TRUE(gate->Active());
  EXPECT_EQ(gate->RemoteID(), TRemmoteID::rId_KLQ4);
  EXPECT_TRUE(gate->CodeEntryForOffKey());
  EXPECT_FALSE(gate->CodeEntryForPGMKey());
  EXPECT_EQ(gate->ButtonB(), B::btnPanic2);
  EXPECT_EQ(list.GetItemsWithNo(2), gate);
  const TSolvanta_RemoteControlPattern_V2* never = list.GetItem(3);
  EXPECT_FALSE(never->Used());
  EXPECT_EQ(never->ButtonC(), B::btnUtilityKey2);  // from the default image

  TSolvantaRemoteControlPetternList edited;
  edited.Assign(list);
  TSolvanta_RemoteControlPattern_V2* garage = edited.GetItem(1);
  garage->SetRemoteControlPatternLabel("Garage");
  garage->SetButtonA(B::btnPanic1);
  garage->SetAreaAssignment1(3, true);
  garage->SetAreaAssignment2(32, true);
  garage->SetCodeEntryForPGMKey(true);
  garage->SetRemoteID(TRemmoteID::rId_KLQ2_6);
  TSolvanta_RemoteControlPattern_V2* third = edited.GetItem(2);
  third->SetUsed(true);
  third->SetRemoteID(TRemmoteID::rId_KLQ4);
  third->SetButtonEF(B::btnUtilityKey4);
  // Changed but not in use: written with the KLQ4 defaults, still unused.
  TSolvanta_RemoteControlPattern_V2* fourth = edited.GetItem(3);
  fourth->SetRemoteID(TRemmoteID::rId_KLQ4);
  fourth->SetButtonA(B::btnPanic3);
  list.SetList(edited);
  for (int k = 0; k < kPatterns; ++k) EXPECT_FALSE(list.GetItem(k)->Changed()) << k;
  EXPECT_FALSE(list.GetItem(3)->Used());

  Store stored;
  stored.defaultFile = store.defaultFile;
  stored.recordTypes[kRT] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(kRT, isNew));
  int freshOwner = 0;
  TDataStreamManager fresh(&freshOwner);
  Attach(fresh, stored);
  struct Golden {
    uint32_t record;
    std::vector<GroupBytes> groups;
  };
  const Golden goldens[] = {
      // Not changed: not written.
      {0, RecordGroups(kFactoryButtons, kNoAreas, 0xF0, 0x5A, 0, 0xFC, "")},
      // Quick keys and the other option and flag bits kept.
      {1, RecordGroups({8, 9, 12, 0, 0, 0, 0, 0}, {0x04, 0, 0, 0, 0, 0, 0, 0x80}, 0xF3, 0x5A, 0, 0xFF, "Garage")},
      {2, RecordGroups({1, 11, 12, 0, 0, 0, 0, 14}, kNoAreas, 0xF0, 0x5A, 1, 0xFF, "Remote Profile 03")},
      // Never read from the panel: the first read took the default image's bytes but left
      // zero-filled groups in the current image, so the kept option and flag bits are 0;
      // the quick keys were never read.
      {3, RecordGroups({11, 12, 13, 14, 5, 6, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0x03, -1, 1, 0x00,
                       "Remote Profile 04")},
  };
  for (const Golden& golden : goldens)
    for (const GroupBytes& expected : golden.groups)
      EXPECT_EQ(FileGroup(fresh, golden.record, expected.group), expected.bytes)
          << "record " << golden.record << " group " << expected.group;
  EXPECT_EQ(fresh.GetRecordDSL(kRT, 3)->GetDataStream(17), nullptr);

  TSolvantaRemoteControlPetternList freshList;
  freshList.Initialize(&fresh, &TSolvanta_RemoteControlPattern_V2::StaticClassInfo(), kPatterns);
  freshList.FillList();
  for (int k = 0; k < kPatterns; ++k) ExpectSamePattern(*freshList.GetItem(k), *list.GetItem(k));
  EXPECT_TRUE(freshList.GetItem(3)->AllId1Assignement());
  EXPECT_TRUE(freshList.GetItem(1)->GetAreaAssignment2(32));
}

// What a button group and the four area groups of a list read as.
TEST_F(SolvantaPatternsTest, ButtonAndAreaGroupsRead) {
  const struct {
    uint8_t stored;
    B read;
  } buttons[] = {{0, B::btnDisabled}, {1, B::btnRegularArm}, {15, B::btnFutureUse4}, {16, B::btnDisabled},
                 {255, B::btnDisabled}};
  for (const auto& c : buttons) {
    PutCurrent(0, 4, {c.stored});
    TSolvantaRemoteControlPetternList list;
    EXPECT_EQ(Filled(list, 0)->ButtonE(), c.read) << int{c.stored};
  }

  const struct {
    TDynArray stored;
    bool area32;
    bool allAssigned;
  } areas[] = {{{255, 255, 255, 127}, false, false}, {{255, 255, 255, 255}, true, true}, {{0, 0, 0, 128}, true, false}};
  for (const auto& c : areas) {
    for (uint32_t j = 0; j < 4; ++j) PutCurrent(1, 8 + j, {c.stored[j]});
    TSolvantaRemoteControlPetternList list;
    const TSolvanta_RemoteControlPattern_V2* pattern = Filled(list, 1);
    EXPECT_EQ(pattern->GetAreaAssignment1(32), c.area32);
    EXPECT_EQ(pattern->GetAreaAssignment1(31), c.stored[3] != 128);
    EXPECT_EQ(pattern->AllId1Assignement(), c.allAssigned);
    EXPECT_FALSE(pattern->AllId2Assignement());  // the default image's list 2 is empty
  }
}

TEST_F(SolvantaPatternsTest, ReadingTheDefaultsKeepsFlagsModelOptionsAndLabel) {
  PutCurrent(2, 63, {0x03});
  PutCurrent(2, 18, {1});
  PutCurrent(2, 16, {0x03});
  PutCurrent(2, 64, Padded("Gate"));
  PutCurrent(2, 0, {8});
  TSolvantaRemoteControlPetternList list;
  TSolvanta_RemoteControlPattern_V2* pattern = Filled(list, 2);
  ASSERT_EQ(pattern->ButtonA(), B::btnPanic1);
  pattern->RetrieveRecord(true);
  EXPECT_TRUE(pattern->Used());
  EXPECT_TRUE(pattern->Active());
  EXPECT_EQ(pattern->RemoteID(), TRemmoteID::rId_KLQ4);
  EXPECT_TRUE(pattern->CodeEntryForOffKey());
  EXPECT_TRUE(pattern->CodeEntryForPGMKey());
  EXPECT_EQ(pattern->RemoteControlPatternLabel(), "Gate");
  EXPECT_EQ(pattern->ButtonA(), B::btnRegularArm);

  PutCurrent(2, 18, {2});  // a model byte of another kind leaves the model as it is
  pattern->RetrieveRecord(false);
  EXPECT_EQ(pattern->RemoteID(), TRemmoteID::rId_KLQ4);

  TSolvanta_RemoteControlPattern_V2* blank = list.GetItem(3);
  blank->RetrieveRecord(true);
  EXPECT_EQ(blank->StoredRemoteControlPatternLabel(), "Remote Profile 04");
}

TEST_F(SolvantaPatternsTest, WritingNeedsAChangeAndAStore) {
  TSolvantaRemoteControlPetternList list;
  TSolvanta_RemoteControlPattern_V2* pattern = Filled(list, 0);
  pattern->SetChanged(false);
  pattern->SetRecord(pattern);
  EXPECT_EQ(FileGroup(dsm, 0, 64), TDynArray(32, 0));  // as the read created it

  pattern->SetAreaAssignment1(33, true);
  pattern->SetAreaAssignment2(0, true);
  EXPECT_FALSE(pattern->Changed());
  EXPECT_FALSE(pattern->GetAreaAssignment1(33));
  pattern->SetAreaAssignment1(32, true);
  EXPECT_TRUE(pattern->Changed());
  EXPECT_FALSE(pattern->AllId1Assignement());

  TSolvanta_RemoteControlPattern_V2 loose;
  loose.SetButtonC(B::btnPanic3);
  loose.SetRecord(pattern);  // no record store: nothing is taken or written
  EXPECT_EQ(loose.ButtonC(), B::btnPanic3);
  EXPECT_TRUE(loose.Changed());
}

TEST(ItemSolvantaPatterns, ResetToDefaultByModel) {
  struct Case {
    TRemmoteID model;
    std::vector<B> buttons;
    bool list1;
    bool codeEntry;
  };
  const Case cases[] = {
      {TRemmoteID::rId_KLQ2_6,
       {B::btnRegularArm, B::btnUtilityKey1, B::btnUtilityKey2, B::btnDisabled, B::btnDisabled, B::btnDisabled,
        B::btnDisabled, B::btnDisabled},
       false, false},
      {TRemmoteID::rId_KLQ4,
       {B::btnUtilityKey1, B::btnUtilityKey2, B::btnUtilityKey3, B::btnUtilityKey4, B::btnFutureUse1,
        B::btnFutureUse2, B::btnDisabled, B::btnDisabled},
       true, true},
  };
  for (const Case& c : cases) {
    TSolvanta_RemoteControlPattern_V2 pattern;
    pattern.SetRemoteID(c.model);
    pattern.SetButtonCD(B::btnPanic1);
    pattern.SetAreaAssignment2(5, true);
    pattern.SetChanged(false);
    pattern.ResetToDefault();
    EXPECT_FALSE(pattern.Changed());
    const std::vector<B> buttons = {pattern.ButtonA(), pattern.ButtonB(), pattern.ButtonC(), pattern.ButtonBC(),
                                    pattern.ButtonE(), pattern.ButtonF(), pattern.ButtonCD(), pattern.ButtonEF()};
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(pattern.GetAreaAssignment1(1), c.list1);
    EXPECT_EQ(pattern.GetAreaAssignment1(32), c.list1);
    EXPECT_EQ(pattern.AllId1Assignement(), c.list1);
    EXPECT_FALSE(pattern.GetAreaAssignment2(5));
    EXPECT_FALSE(pattern.AllId2Assignement());
    EXPECT_EQ(pattern.CodeEntryForOffKey(), c.codeEntry);
    EXPECT_EQ(pattern.CodeEntryForPGMKey(), c.codeEntry);
  }
}

TEST(ItemSolvantaPatterns, AssignTakesTheLabelItShows) {
  TSolvantaRemoteControlPetternList list;
  list.CreateItems(&TSolvanta_RemoteControlPattern_V2::StaticClassInfo(), 3);
  TSolvanta_RemoteControlPattern_V2* source = list.GetItem(2);
  source->SetButtonBC(B::btnStayArm);
  TSolvanta_RemoteControlPattern_V2 target;
  target.Assign(*source);
  EXPECT_EQ(target.StoredRemoteControlPatternLabel(), "Remote Profile 03");
  EXPECT_EQ(target.ButtonD(), B::btnStayArm);
  EXPECT_EQ(target.RecordIndex, 2u);
  EXPECT_TRUE(target.Changed());
  list.Add(std::make_unique<TOLA46_150_RemoteControlPattern>());
  EXPECT_EQ(list.GetItemsWithNo(4), nullptr);  // not a Solvanta pattern
  EXPECT_EQ(list.GetItemsWithNo(3), source);
}

}  // namespace items_solvanta_patterns_test
}  // namespace panel
