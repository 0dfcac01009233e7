// The Solvanta special report codes (record type 17, record 1) and macros (record type 34):
// code positions across one and two groups, the hexadecimal texts, the list, item and type
// writers, lists longer than their groups; macro UIDs and labels, the macro writers, defaults
// and lookup. Every expected byte is written out by hand from the record layouts.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/panel_macros.h"
#include "panel/items/special_report_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::solvanta_report_codes_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kCodeType = 17;
constexpr uint32_t kMacroType = 34;

// Starts from sixteen zero bytes and overwrites the listed positions, so an expected group names
// just the bytes that matter: {{0, 0x66}, {15, 0x6F}} is 0x66, fourteen zeros and 0x6F. A position
// must stay below 16, the size of the group.
TDynArray CodeGroup(std::initializer_list<std::pair<size_t, uint8_t>> Bytes) {
  TDynArray da(16, 0);
  for (const auto& [at, b] : Bytes) da[at] = b;
  return da;
}

class SolvantaReportCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a panel
    // that could not be made.
    ASSERT_FALSE(folder.Path().empty());
    // The default record of macro 5 (index 4).
    PutDefault(defaults, kMacroType, 5, 0, {0x12, 0x34});
    // Group 0 above holds the UID, high byte first, which reads as 0x1234; group 1 holds the
    // label. MacroWritersAndDefaults expects both back after LoadMacroDefault(4).
    PutDefault(defaults, kMacroType, 5, 1, Zeros("Lights off"));
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
    // The family's tables give the lists no events: each list gets items of its own here.
    for (TSpecialReportCodesList* list : Lists()) list->CreateItems(&TSpecialReportCode::StaticClassInfo(), Size(list));
  }
  // Writes the bytes to the data stream manager without going through the panel's store methods.
  // The list items keep their old values until a fill reads the record, which lets a test make the
  // record and the object differ on purpose.
  void Put(uint32_t Type, uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(Type, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  TDynArray Codes(uint32_t Group) { return Stored(*panel, kCodeType, 1, Group, 16); }
  // The ten lists in the order of their report-code types.
  std::vector<TSpecialReportCodesList*> Lists() {
    // The order carries meaning: the first test expects the entry at place i to have report-code
    // type i + 1, so a list moved here makes that test fail.
    return {panel->GetSpecialSystemReportCodeslist(),  panel->GetSpecialArmingReportCodeslist(),
            panel->GetSpecialDisarmingReportCodeslist(), panel->GetSpecialAlarmReportCodeslist(),
            panel->GetTroubleReportCodeslist(),         panel->GetTroubleRestoreReportCodeslist(),
            panel->GetModuleTroubleReportCodesList(),   panel->GetModuleTroubleRestoreReportCodesList(),
            panel->GetIPTroubleReportCodesList(),       panel->GetIPTroubleRestoreReportCodesList()};
  }
  // Types 7 to 10, the module and IP trouble lists, spread over two groups of sixteen codes and
  // get 32 items; types 1 to 6 fit one group and get 16.
  int Size(const TSpecialReportCodesList* List) { return List->SpecialReportCodeType() >= 7 ? 32 : 16; }
  // Index counts from zero while the store methods count positions from one, so position 3 is
  // Code(list, 2). The cast is dereferenced at once: the item must exist and be a
  // TSpecialReportCode.
  static TSpecialReportCode& Code(TSpecialReportCodesList* List, int Index) {
    return *dynamic_cast<TSpecialReportCode*>(List->GetItem(Index));
  }
  // Index counts from zero and the macro's record is Index + 1, so Macro(4) belongs to record 5.
  TPanelMacro& Macro(int Index) { return *dynamic_cast<TPanelMacro*>(panel->PanelMacroList()->GetItem(Index)); }

  // Members are destroyed in reverse order, so the panel goes first, while its folder and the
  // defaults it was made from still exist.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

// ---- Report codes -----------------------------------------------------------------------------------

TEST_F(SolvantaReportCodesTest, ListsHaveTheirTypesInTheOrderOfTheRecord) {
  uint32_t type = 1;
  for (TSpecialReportCodesList* list : Lists()) EXPECT_EQ(list->SpecialReportCodeType(), type++);
}

// A position p falls on byte (p - 1) % 16 of the list's first group plus (p - 1) / 16. Module
// trouble starts at group 8, so position 17 is group 9, byte 0; IP trouble starts at group 12, so
// position 20 is group 13, byte 3.
TEST_F(SolvantaReportCodesTest, EachPositionHasItsGroupAndByte) {
  struct Row {
    const char* list;
    void (TSolvanta::*store)(uint32_t, const std::string&);
    uint32_t position;
    uint32_t group;
    size_t byte;
  };
  const Row rows[] = {
      {"system", &TSolvanta::StoreSystemReportCode, 1, 0, 0},
      {"arming", &TSolvanta::StoreArmingReportCode, 16, 1, 15},
      {"disarming", &TSolvanta::StoreDisarmingReportCode, 2, 2, 1},
      {"alarm", &TSolvanta::StoreAlarmReportCode, 9, 3, 8},
      {"trouble", &TSolvanta::StoreTroubleReportCode, 16, 4, 15},
      {"trouble restore", &TSolvanta::StoreTroubleRestoreReportCode, 1, 6, 0},
      {"module trouble", &TSolvanta::StoreModuleTroubleReportCode, 16, 8, 15},
      {"module trouble", &TSolvanta::StoreModuleTroubleReportCode, 17, 9, 0},
      {"module trouble restore", &TSolvanta::StoreModuleTroubleRestoreReportCode, 32, 11, 15},
      {"IP trouble", &TSolvanta::StoreIPTroubleReportCode, 1, 12, 0},
      {"IP trouble", &TSolvanta::StoreIPTroubleReportCode, 20, 13, 3},
      {"IP trouble restore", &TSolvanta::StoreIPTroubleRestoreReportCode, 17, 15, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.list << " " << r.position);
    // The sixteen groups are zeroed for each row, so a byte left by the row before cannot pass for
    // this row's write.
    for (uint32_t g = 0; g < 16; ++g) Put(kCodeType, 1, g, TDynArray(16, 0));
    (panel.get()->*r.store)(r.position, "A7");
    // Comparing the other fifteen groups as well catches a code that lands in its own group and
    // also in a neighbouring one.
    for (uint32_t g = 0; g < 16; ++g)
      EXPECT_EQ(Codes(g), g == r.group ? CodeGroup({{r.byte, 0xA7}}) : TDynArray(16, 0)) << "group " << g;
  }
}

// Each character gives one half of the byte and a character that is no hexadecimal digit counts as
// zero: "G7" gives 0x07 and "7G" gives 0x70. A single digit is the low half, so "5" gives 0x05,
// and an empty text gives 0x00.
TEST_F(SolvantaReportCodesTest, CodesAreHexadecimalTexts) {
  struct Row {
    const char* text;
    uint8_t code;
  };
  for (const Row& r : {Row{"5", 0x05}, Row{"A7", 0xA7}, Row{"a7", 0xA7}, Row{"G7", 0x07}, Row{"7G", 0x70},
                       Row{"", 0x00}, Row{"FF", 0xFF}}) {
    SCOPED_TRACE(r.text);
    // The group starts at 0x11, which none of the rows expects, so even the empty text's 0x00 is
    // seen to be written.
    Put(kCodeType, 1, 0, TDynArray(16, 0x11));
    panel->StoreSystemReportCode(3, r.text);
    // Position 3 is byte 2 of the group and item 2 of the list; the store must bring both to the
    // same code.
    EXPECT_EQ(Codes(0)[2], r.code);
    EXPECT_EQ(Code(panel->GetSpecialSystemReportCodeslist(), 2).ReportCode(), r.code);
  }
}

// The module trouble list has positions 1 to 32, so 0 and 33 are the nearest values outside it on
// either side.
TEST_F(SolvantaReportCodesTest, PositionsOutsideTheListDoNothing) {
  Put(kCodeType, 1, 8, TDynArray(16, 0x11));
  Put(kCodeType, 1, 9, TDynArray(16, 0x11));
  // Creating the items in SetUp may have marked the list, so the mark is cleared here; the last
  // expectation then speaks of the two store calls alone.
  panel->GetModuleTroubleReportCodesList()->ResetChanged();
  panel->StoreModuleTroubleReportCode(0, "22");
  panel->StoreModuleTroubleReportCode(33, "22");
  EXPECT_EQ(Codes(8), TDynArray(16, 0x11));
  EXPECT_EQ(Codes(9), TDynArray(16, 0x11));
  EXPECT_FALSE(panel->GetModuleTroubleReportCodesList()->Changed());
}

// One list's fill is run first to show that it leaves the other lists alone, then the fill of the
// whole record.
TEST_F(SolvantaReportCodesTest, FillsLoadTheirGroupsAndClearTheirMarks) {
  Put(kCodeType, 1, 4, CodeGroup({{0, 0x44}}));
  // The first and last bytes of the group are set, so a fill that stops early or starts one byte
  // late is noticed.
  Put(kCodeType, 1, 6, CodeGroup({{0, 0x66}, {15, 0x6F}}));
  Put(kCodeType, 1, 12, CodeGroup({{15, 0xC1}}));
  Put(kCodeType, 1, 13, CodeGroup({{0, 0xD1}}));
  TSpecialReportCodesList* trouble = panel->GetTroubleReportCodeslist();
  TSpecialReportCodesList* restore = panel->GetTroubleRestoreReportCodeslist();
  // Both lists get a code in the object that the record does not have. The restore list must lose
  // its 0x99 to the stored 0x00, while the trouble list keeps its own until its turn.
  Code(trouble, 1).SetReportCode(0x99);
  Code(restore, 1).SetReportCode(0x99);
  panel->FillTroubleRestoreReportCodes();
  EXPECT_EQ(Code(restore, 0).ReportCode(), 0x66);
  EXPECT_EQ(Code(restore, 15).ReportCode(), 0x6F);
  EXPECT_EQ(Code(restore, 1).ReportCode(), 0x00);
  EXPECT_FALSE(restore->Changed());
  EXPECT_FALSE(Code(restore, 1).Changed());
  // The trouble list is not touched.
  EXPECT_EQ(Code(trouble, 0).ReportCode(), 0x00);
  // The mark left by SetReportCode(0x99) is still there, which shows that the restore fill did not
  // reset the trouble list either.
  EXPECT_TRUE(Code(trouble, 1).Changed());

  panel->FillSpecialReportCodes();
  EXPECT_EQ(Code(trouble, 0).ReportCode(), 0x44);
  EXPECT_FALSE(trouble->Changed());
  // Item 15 is the last byte of group 12 and item 16 the first byte of group 13, so the pair
  // checks the step from one group to the next.
  EXPECT_EQ(Code(panel->GetIPTroubleReportCodesList(), 15).ReportCode(), 0xC1);
  EXPECT_EQ(Code(panel->GetIPTroubleReportCodesList(), 16).ReportCode(), 0xD1);
}

TEST_F(SolvantaReportCodesTest, TheListWriterStoresChangedItemsAndKeepsTheirMarks) {
  TSpecialReportCodesList* alarm = panel->GetSpecialAlarmReportCodeslist();
  Put(kCodeType, 1, 3, TDynArray(16, 0x11));
  // After the reset, item 4 is the one item marked changed, and so the one byte the list writer
  // may store.
  alarm->ResetChanged();
  Code(alarm, 4).SetReportCode(0x3C);
  // Unchanged items keep their stored bytes even where the item differs.
  panel->SetSpecialAlarmReportCodeslist(alarm);
  TDynArray expected(16, 0x11);
  expected[4] = 0x3C;
  EXPECT_EQ(Codes(3), expected);
  // The list writer stores the item without clearing its mark, so writing the list again would
  // store the item again.
  EXPECT_TRUE(Code(alarm, 4).Changed());
  // The item writer: its place in the panel's list.
  panel->SetSpecialAlarmReportCodesItem(&Code(alarm, 9));
  // Item 9 still has its code 0x00 and was not marked since the reset. The item writer stores it
  // all the same, unlike the list writer above.
  expected[9] = 0x00;
  EXPECT_EQ(Codes(3), expected);
}

// The list given here is not one of the panel's own, so its type number is what tells the panel
// which groups to write.
TEST_F(SolvantaReportCodesTest, TheTypeOfAListPicksItsWriter) {
  for (uint32_t g = 0; g < 16; ++g) Put(kCodeType, 1, g, TDynArray(16, 0x11));
  TSolvanta_SpecialReportCodesList source;
  source.CreateItems(&TSpecialReportCode::StaticClassInfo(), 32);
  // Type 8 is the module trouble restore list, whose codes fill groups 10 and 11.
  source.SetSpecialReportCodeType(8);
  // Rising codes from 0x80 to 0x9F make each item's place visible, so a swapped or shifted byte
  // does not pass.
  for (int i = 0; i < source.Count(); ++i) Code(&source, i).SetReportCode(static_cast<uint8_t>(0x80 + i));
  panel->UpdateSpecialReportingCodeList(&source);
  for (uint32_t g = 0; g < 16; ++g) {
    SCOPED_TRACE(g);
    if (g == 10 || g == 11) {
      // Group 11 goes on where group 10 ends: its byte 2 is item 18 and must be 0x80 + 16 + 2 =
      // 0x92.
      for (size_t b = 0; b < 16; ++b) EXPECT_EQ(Codes(g)[b], 0x80 + (g - 10) * 16 + b);
    } else {
      EXPECT_EQ(Codes(g), TDynArray(16, 0x11));
    }
  }
  // Types outside 1 to 10 write nothing.
  source.SetSpecialReportCodeType(11);
  // Group 10 is put back to 0x11 first, as the write of type 8 has just changed it.
  Put(kCodeType, 1, 10, TDynArray(16, 0x11));
  panel->UpdateSpecialReportingCodeList(&source);
  EXPECT_EQ(Codes(10), TDynArray(16, 0x11));
}

// Both lists are grown to 40 items, more than their groups can hold, to show that the surplus
// items neither read nor overwrite the bytes of the groups next to them.
TEST_F(SolvantaReportCodesTest, ItemsBeyondTheGroupsAreNeitherReadNorWritten) {
  struct Row {
    TSpecialReportCodesList* list;
    void (TSolvanta::*store)(uint32_t, const std::string&);
    void (TSolvanta::*fill)();
    uint32_t first, last;  // its groups
  };
  const Row rows[] = {
      {panel->GetIPTroubleRestoreReportCodesList(), &TSolvanta::StoreIPTroubleRestoreReportCode,
       &TSolvanta::FillIPTroubleRestoreReportCodes, 14, 15},
      {panel->GetTroubleReportCodeslist(), &TSolvanta::StoreTroubleReportCode, &TSolvanta::FillTroubleReportCodes, 4,
       4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.list->SpecialReportCodeType());
    // CreateItems adds to what SetUp made: 8 more items for the IP list of 32, 24 more for the
    // trouble list of 16.
    r.list->CreateItems(&TSpecialReportCode::StaticClassInfo(), 40 - r.list->Count());
    ASSERT_EQ(r.list->Count(), 40);
    for (uint32_t g = 0; g < 16; ++g) Put(kCodeType, 1, g, TDynArray(16, 0x11));
    // The value 0x77 in the objects differs from the stored 0x11, so after the fill each item
    // shows whether it was read.
    for (int i = 0; i < 40; ++i) Code(r.list, i).SetReportCode(0x77);
    (panel.get()->*r.fill)();
    // Groups 14 to 15 give 2 * 16 = 32 stored items; the single group 4 gives 16.
    const int stored = static_cast<int>(r.last - r.first + 1) * 16;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Code(r.list, i).ReportCode(), i < stored ? 0x11 : 0x77) << i;
    // Positions up to 40 are stored, past the last byte of the list; the surplus must not spill
    // into the following groups.
    for (uint32_t position = 1; position <= 40; ++position) (panel.get()->*r.store)(position, "22");
    for (uint32_t g = 0; g < 16; ++g)
      EXPECT_EQ(Codes(g), TDynArray(16, g >= r.first && g <= r.last ? 0x22 : 0x11)) << "group " << g;
    // An item past the groups takes the new code in the object even though no byte of the record
    // stands for it.
    EXPECT_EQ(Code(r.list, 39).ReportCode(), 0x22);
  }
}

// ---- Macros -----------------------------------------------------------------------------------------

TEST_F(SolvantaReportCodesTest, MacroUIDsAreSixteenBitsHighByteFirst) {
  struct Row {
    int32_t uid;
    TDynArray bytes;
    int32_t readBack;
  };
  // The record keeps the low sixteen bits: 70001 is 0x11171, stored as 0x11 0x71, which reads back
  // as 0x1171 = 4465.
  for (const Row& r : {Row{1000, {0x03, 0xE8}, 1000}, Row{70001, {0x11, 0x71}, 4465}, Row{0, {0x00, 0x00}, 0},
                       Row{65535, {0xFF, 0xFF}, 65535}, Row{255, {0x00, 0xFF}, 255}}) {
    SCOPED_TRACE(r.uid);
    panel->StoreMacroUID(7, r.uid);
    // Until a fill reads the record again, the object holds the whole number that was given, so
    // 70001 is still seen here and turns into 4465 only below.
    EXPECT_EQ(Macro(7).MacroUID(), r.uid);
    EXPECT_EQ(Stored(*panel, kMacroType, 8, 0, 2), r.bytes);
    panel->FillMacroUIDs();
    EXPECT_EQ(Macro(7).MacroUID(), r.readBack);
  }
  // Index 64 is outside the list.
  panel->StoreMacroUID(64, 5);
  // Index 64 would have gone to record 65, one past the record of the last macro.
  EXPECT_FALSE(GroupExists(*panel, kMacroType, 65, 0));
}

TEST_F(SolvantaReportCodesTest, MacroLabelsKeepThirtyOneCharactersAndAZero) {
  const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
  panel->SetMacroLabel(2, forty);
  // Of the 40 characters the first 31 are kept, up to the "0" after the capital J, and the last
  // byte of the group stays zero.
  EXPECT_EQ(Stored(*panel, kMacroType, 3, 1, 32), Zeros(forty.substr(0, 31)));
  panel->SetMacroLabel(2, "Doors");
  // The shorter label replaces the whole group, so nothing of the longer text remains behind it.
  EXPECT_EQ(Stored(*panel, kMacroType, 3, 1, 32), Zeros("Doors"));
  // This label is padded with blanks instead of zeros; the fill must drop them from the text.
  Put(kMacroType, 3, 1, Blanks("Gate open"));
  panel->FillMacros();
  EXPECT_EQ(Macro(2).MacroLabel(), "Gate open");
}

TEST_F(SolvantaReportCodesTest, MacroWritersAndDefaults) {
  // The list writer: changed macros with a UID, at their position in the given list.
  TPanelMacroList edited;
  edited.CreateItems(&TPanelMacro::StaticClassInfo(), 3);
  auto& withUID = *dynamic_cast<TPanelMacro*>(edited.GetItem(1));
  withUID.SetMacroUID(1000);
  withUID.SetMacroLabel("Night");
  // This index is set apart from the macro's place in the list. The list writer goes by the place,
  // 1, and writes record 2; had it gone by MacroIndex, record 10 would exist.
  withUID.MacroIndex = 9;
  auto& empty = *dynamic_cast<TPanelMacro*>(edited.GetItem(2));
  // Setting the label changes this macro, but without a UID it is passed over, so record 3 gets no
  // label group.
  empty.SetMacroLabel("No UID");
  panel->SetPanelMacroList(&edited);
  EXPECT_EQ(Stored(*panel, kMacroType, 2, 0, 2), (TDynArray{0x03, 0xE8}));
  EXPECT_EQ(Stored(*panel, kMacroType, 2, 1, 32), Zeros("Night"));
  EXPECT_FALSE(GroupExists(*panel, kMacroType, 3, 1));
  EXPECT_FALSE(GroupExists(*panel, kMacroType, 10, 0));

  // The default of a macro in the object only; the record keeps its UID.
  panel->SetPanelMacroDefault(1);
  // Macro 1 has no default record, so its default is UID 0 and an empty label.
  EXPECT_EQ(Macro(1).MacroUID(), 0);
  EXPECT_EQ(Macro(1).MacroLabel(), "");
  EXPECT_EQ(Stored(*panel, kMacroType, 2, 0, 2), (TDynArray{0x03, 0xE8}));
  // GetMacro looks up a UID and not an index. UID 0 gives the first macro, and 1000 is no longer
  // found because the object lost it, though the record still holds it.
  EXPECT_EQ(panel->GetMacro(0), &Macro(0));
  EXPECT_EQ(panel->GetMacro(1000), nullptr);

  // The default record is written whether or not the macro is marked changed.
  Put(kMacroType, 5, 0, {0x00, 0x07});
  Macro(4).SetChanged(false);
  panel->LoadMacroDefault(4);
  EXPECT_EQ(Stored(*panel, kMacroType, 5, 0, 2), (TDynArray{0x12, 0x34}));
  EXPECT_EQ(Stored(*panel, kMacroType, 5, 1, 32), Zeros("Lights off"));
  // The object follows the record: the macro is found under the default's UID at once, without a
  // fill.
  EXPECT_EQ(panel->GetMacro(0x1234), &Macro(4));

  // The item writer: only a changed macro, by its MacroIndex.
  Macro(6).SetChanged(false);
  panel->SetPanelMacro(&Macro(6), false);
  EXPECT_FALSE(GroupExists(*panel, kMacroType, 7, 0));
  // Setting a UID marks the macro as changed, which is what lets the second call write where the
  // first wrote nothing.
  Macro(6).SetMacroUID(77);
  panel->SetPanelMacro(&Macro(6), false);
  EXPECT_EQ(Stored(*panel, kMacroType, 7, 0, 2), (TDynArray{0x00, 77}));
}

}  // namespace panel::solvanta_report_codes_test
