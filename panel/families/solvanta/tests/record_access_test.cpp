// The record-access pattern over a small list of three macros (record type 34: group 0 the
// two-byte UID, group 1 the 32-byte label) on a Solvanta panel's record store: the record-number
// and IsDefault rules of load one and set one, the shared group, the item set and the defaults.
#include "panel/families/solvanta/record_access.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/panel_macros.h"
#include "panel/items/report_codes.h"
#include "panel/items/solvanta_users.h"
#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"

#include <gtest/gtest.h>

#include <optional>

namespace panel::record_access_test {

using namespace panel::solvanta_testing;

// The two bytes of the group hold the number low byte first, so {0x02, 0x01} reads as 0x0102. The
// fourth value marks a group shared with other fields; it is false here because this field covers
// both bytes, and a write needs nothing of what was stored before.
const TRecordField<TPanelMacro, uint32_t> kUID{
    34, 0, 2, false, [](const TPanelMacro& M) { return static_cast<uint32_t>(M.MacroUID()); },
    [](TPanelMacro& M, const uint32_t& V) { M.SetMacroUID(static_cast<int32_t>(V)); }, &TWordCodec<0>::Decode,
    &TWordCodec<0>::Encode};
// The label owns its whole group of 32 bytes, and the codec fills what the text leaves over with
// zeros.
const TRecordField<TPanelMacro, std::string> kLabel{
    34, 1, 32, false, [](const TPanelMacro& M) { return M.MacroLabel(); },
    [](TPanelMacro& M, const std::string& V) { M.SetMacroLabel(V); }, &TZeroPaddedTextCodec::Decode,
    &TZeroPaddedTextCodec::Encode};
// The high byte of the UID group alone, sharing the group with the low byte.
const TRecordField<TPanelMacro, uint8_t> kHighByte{
    34, 0, 2, true, [](const TPanelMacro& M) { return static_cast<uint8_t>(M.MacroUID() >> 8); },
    [](TPanelMacro& M, const uint8_t& V) { M.SetMacroUID((M.MacroUID() & 0xFF) | V << 8); }, &TByteCodec<1>::Decode,
    &TByteCodec<1>::Encode};
// The used flag, kept in a pseudo group.
const TRecordField<TPanelMacro, bool> kUsed{
    34, 65536, 1, false, [](const TPanelMacro& M) { return M.Used(); },
    [](TPanelMacro& M, const bool& V) { M.SetUsed(V); }, &TBitCodec<0, 0>::Decode, &TBitCodec<0, 0>::Encode};

// Gives each test three macros whose stored records and defaults differ on purpose: stored UIDs
// are 0x0101 to 0x0103, default UIDs 0x11 to 0x13, and labels exist in the defaults alone. A value
// found in an item therefore tells which source it was read from.
class RecordAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t record = 1; record <= 3; ++record) {
      // Record 1 gets {0x11, 0}, which reads back as UID 0x11. The high byte of 0 keeps the
      // defaults apart from the stored UIDs, whose high byte is 1.
      PutDefault(defaults, 34, record, 0, {static_cast<uint8_t>(0x10 + record), 0});
      PutDefault(defaults, 34, record, 1, Zeros("Default " + std::to_string(record)));
    }
    panel = MakePanel(folder, defaults);
    // A fatal failure in SetUp keeps the test body from running, so the tests use the panel
    // without checking it again.
    ASSERT_TRUE(panel);
    // Only group 0 is stored. Group 1 stays absent so that a label load has to fall back on the
    // defaults, and so that a label group found later proves a write.
    for (uint32_t record = 1; record <= 3; ++record)
      panel->DSMan()->SetRecord(34, record, 0, {static_cast<uint8_t>(record), 0x01}, TDataType::dtFileAndDevice);
    // The length of this list is the upper bound for record numbers: records 1 to 3 map to items 0
    // to 2, and both 0 and 4 are outside.
    macros.CreateItems(&TPanelMacro::StaticClassInfo(), 3);
  }
  // Takes the item index, which is one less than the record number: record 2 is Macro(1).
  TPanelMacro* Macro(int Index) { return macros.GetItem(Index); }
  std::vector<int32_t> UIDs() {
    std::vector<int32_t> uids;
    for (int i = 0; i < macros.Count(); ++i) uids.push_back(Macro(i)->MacroUID());
    return uids;
  }

  // Members are destroyed in reverse order, so the panel goes before the defaults and the folder
  // it was made from. Keep that order when adding members.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
  TPanelMacroList macros;
};

TEST_F(RecordAccessTest, LoadOneFollowsTheRecordNumberAndIsDefaultRules) {
  struct Case {
    const char* what;
    uint32_t record;
    bool isDefault, withTarget;
    std::vector<int32_t> uids;
    // What the separate target holds afterwards; -1 means that the load left it alone.
    int32_t targetUID;
  };
  // Without isDefault the stored record goes into its list item and a given target is ignored:
  // record 2 holds {0x02, 0x01}, giving 0x0102. With isDefault the default goes into the target
  // and the list stays as it was: record 3 gives 0x13. A default with no target to take it changes
  // nothing.
  const Case cases[] = {
      {"record 0", 0, false, false, {0, 0, 0}, -1},
      {"past the list", 4, false, true, {0, 0, 0}, -1},
      {"current record into its item", 2, false, true, {0, 0x0102, 0}, -1},
      {"default without a target", 2, true, false, {0, 0, 0}, -1},
      {"default into the target only", 3, true, true, {0, 0, 0}, 0x13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one list, so the items go back to 0 first; otherwise an item loaded by an
    // earlier case would show up in the next one's expected UIDs.
    for (int i = 0; i < 3; ++i) Macro(i)->SetMacroUID(0);
    TPanelMacro target;
    // No stored or default UID is -1, so an untouched target can be told from a loaded one.
    target.SetMacroUID(-1);
    LoadOne(panel->RecordAccess(), &macros, kUID, c.record, c.isDefault, c.withTarget ? &target : nullptr);
    EXPECT_EQ(UIDs(), c.uids);
    EXPECT_EQ(target.MacroUID(), c.targetUID);
  }
  // Filling runs over the whole list, so each item now takes its own stored UID, the zeros left by
  // the cases included.
  FillAll(panel->RecordAccess(), &macros, kUID);
  EXPECT_EQ(UIDs(), (std::vector<int32_t>{0x0101, 0x0102, 0x0103}));
  // A group the store lacks and the defaults hold: the default's bytes.
  FillAll(panel->RecordAccess(), &macros, kLabel);
  EXPECT_EQ(Macro(1)->MacroLabel(), "Default 2");
}

TEST_F(RecordAccessTest, SetOneWritesOnlyInsideTheListAndKeepsASharedGroupsOtherBytes) {
  struct Case {
    const char* what;
    uint32_t record;
    bool written;
  };
  for (const Case& c : {Case{"record 0", 0, false}, Case{"past the list", 4, false}, Case{"record 3", 3, true}}) {
    SCOPED_TRACE(c.what);
    SetOne(panel->RecordAccess(), &macros, kLabel, c.record, std::string("Night"));
    // SetUp stored no label groups, so the group exists here only if SetOne made it. A record
    // number outside the list must not create a record either.
    EXPECT_EQ(GroupExists(*panel, 34, c.record, 1), c.written);
    if (c.written) {
      EXPECT_EQ(Stored(*panel, 34, c.record, 1, 32), Zeros("Night"));
      EXPECT_EQ(Macro(2)->MacroLabel(), "Night");
      EXPECT_TRUE(GroupDifferent(*panel, 34, c.record, 1));
    }
  }
  // The field is marked as sharing its group, so the stored bytes are read before the edit: {0x02,
  // 0x01} becomes {0x02, 0x7F}, with the low byte kept. The UID field below then replaces both
  // bytes, 0x0405 going in as {0x05, 0x04}.
  SetOne(panel->RecordAccess(), &macros, kHighByte, 2, uint8_t{0x7F});
  EXPECT_EQ(Stored(*panel, 34, 2, 0, 2), (TDynArray{0x02, 0x7F}));
  SetOne(panel->RecordAccess(), &macros, kUID, 2, uint32_t{0x0405});
  EXPECT_EQ(Stored(*panel, 34, 2, 0, 2), (TDynArray{0x05, 0x04}));
}

// A shared group's rewrite in the record access's own room (its bytes taken in place) leaves
// the store as the read into an array of its own and the write of that array did: the bytes
// of every image, the groups made, the Different marks of group, record and record type and
// the manager's Changed, whether or not the record is held already.
TEST(RecordAccessRewrite, LeavesTheStoreAsTheReadAndWriteOfAnArray) {
  struct Case {
    const char* what;
    uint32_t record;
    TDynArray file, device;  // group 0 before; both empty: none
  };
  // The cases vary the file image against the table's length of 2 and against the device image. In
  // the fourth, the edit turns {1, 0x33} into {1, 0x5A}, the bytes the device image already has,
  // so the Different marks are compared at the point where the images meet. The last two have no
  // group 0 to start from: record 2 exists without it, and record 9 is never made.
  const Case cases[] = {
      {"the group at the table's length", 1, {1, 0x01}, {1, 0x01}},
      {"an image shorter than the table's", 2, {9}, {2, 0x01}},
      {"an image longer than the table's", 3, {1, 2, 3, 4}, {3, 0x01}},
      {"the edit making the images agree", 1, {1, 0x33}, {1, 0x5A}},
      {"the group missing from its record", 2, {}, {}},
      {"the record absent", 9, {}, {}},
  };
  // Writes index 1, so the array must hold at least two bytes by the time the edit runs.
  auto edit = [](TDynArray& DA) { DA[1] = 0x5A; };
  for (const Case& c : cases) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (held ? ", record held" : ""));
      TempFolder oldFolder, newFolder;
      TRecordTypeGroupList defaults;
      for (uint32_t record = 1; record <= 3; ++record)
        PutDefault(defaults, 34, record, 0, {static_cast<uint8_t>(0x10 + record), 0});
      // Each way of writing gets a panel and folder of its own, prepared alike, so that neither
      // sees the other's writes and the two stores can be compared afterwards.
      TPanelPtr<TSolvanta> panels[] = {MakePanel(oldFolder, defaults), MakePanel(newFolder, defaults)};
      for (TPanelPtr<TSolvanta>& panel : panels) {
        ASSERT_TRUE(panel);
        TDataStreamManager& dsm = *panel->DSMan();
        // When the case has no bytes, record 2 gets group 1 in place of group 0. That makes a
        // record which exists but lacks the group being rewritten.
        for (uint32_t record = 1; record <= 3; ++record)
          dsm.SetRecord(34, record, record == 2 && c.file.empty() ? 1 : 0, {static_cast<uint8_t>(record), 0x01},
                        TDataType::dtFileAndDevice);
        // The images are written separately so that they can differ in bytes and in length.
        if (!c.file.empty()) {
          dsm.SetRecord(34, c.record, 0, c.device, TDataType::dtDeviceOnly);
          dsm.SetRecord(34, c.record, 0, c.file, TDataType::dtFile);
        }
        // The preparation writes to the store as well; clearing the flag leaves the comparison at
        // the end to show the effect of the rewrite alone.
        dsm.Changed = false;
      }
      bool answers[2] = {};
      {
        // The reference way: read into an array, pad it to the table's length, edit, store.
        // Nothing is stored when the read gives no answer.
        TSolvanta& panel = *panels[0];
        // The optional keeps the hold, if there is one, until the end of this block, so it is
        // released before the stores are compared.
        std::optional<TDataStreamManager::TRecordHold> hold;
        if (held) hold.emplace(panel.DSMan(), 34, c.record);
        const TRecordAccess access = panel.RecordAccess();
        TDynArray da;
        answers[0] = access.Retrieve(34, c.record, 0, 2, false, da);
        if (answers[0]) {
          // An image of one byte, such as {9}, may come back short; padding it to {9, 0} gives the
          // edit its index 1, and the result is {9, 0x5A}.
          if (da.size() < 2) da.resize(2, 0);
          edit(da);
          access.Store(34, c.record, 0, da);
        }
      }
      {
        TSolvanta& panel = *panels[1];
        std::optional<TDataStreamManager::TRecordHold> hold;
        if (held) hold.emplace(panel.DSMan(), 34, c.record);
        // Rewrite does the read, the edit and the write in one call, and must give the same answer
        // as Retrieve gave for the same record.
        answers[1] = panel.RecordAccess().Rewrite(34, c.record, 0, 2, edit);
      }
      EXPECT_EQ(answers[1], answers[0]);
      TDSMemoryStream bytes[2];
      // Comparing the saved form of the whole store also catches a record or group that only one
      // of the two ways made.
      for (int i = 0; i < 2; ++i) panels[i]->DSMan()->RTGList().SaveToStream(bytes[i]);
      EXPECT_EQ(bytes[1].Bytes(), bytes[0].Bytes());
      for (TDataType image : {TDataType::dtFile, TDataType::dtDevice})
        EXPECT_EQ(Stored(*panels[1], 34, c.record, 0, 2, image), Stored(*panels[0], 34, c.record, 0, 2, image));
      EXPECT_EQ(GroupDifferent(*panels[1], 34, c.record, 0), GroupDifferent(*panels[0], 34, c.record, 0));
      TDataStreamList* records[2] = {panels[0]->DSMan()->FindRecordDSL(34, c.record),
                                     panels[1]->DSMan()->FindRecordDSL(34, c.record)};
      // Both records must be present or both absent. The assertion stops the test otherwise, so
      // checking records[0] below is enough before reading either.
      ASSERT_EQ(records[1] != nullptr, records[0] != nullptr);
      if (records[0]) {
        EXPECT_EQ(records[1]->Different, records[0]->Different);
      }
      // A store without record type 34 answers false, as does one whose type is unmarked.
      auto typeDifferent = [](TSolvanta& Panel) {
        TRecordTypeGroupList& types = Panel.DSMan()->RTGList();
        for (int t = 0; t < types.Count(); ++t)
          if (types.Items(t)->RecordType == 34) return types.Items(t)->Different;
        return false;
      };
      EXPECT_EQ(typeDifferent(*panels[1]), typeDifferent(*panels[0]));
      EXPECT_EQ(panels[1]->DSMan()->Changed, panels[0]->DSMan()->Changed);
    }
  }
}

// The low byte of the UID group alone, sharing the group with the high byte.
const TRecordField<TPanelMacro, uint8_t> kLowByte{
    34, 0, 2, true, [](const TPanelMacro& M) { return static_cast<uint8_t>(M.MacroUID()); },
    [](TPanelMacro& M, const uint8_t& V) { M.SetMacroUID((M.MacroUID() & 0xFF00) | V); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};

// Fields sharing a group go in together and come out together: every value reaches the list
// item and the group.
TEST_F(RecordAccessTest, FieldsOfOneGroupAreWrittenAndLoadedTogether) {
  // One source item supplies both fields. 0x1234 gives 0x34 to the low-byte field and 0x12 to the
  // high-byte field, and the group must end with both, which fails if either write starts from
  // bytes read before the other.
  TPanelMacro source;
  source.SetMacroUID(0x1234);
  const TRecordField<TPanelMacro, uint8_t>* const bytes[] = {&kLowByte, &kHighByte};
  SetFields(panel->RecordAccess(), &macros, bytes, 2, source);
  EXPECT_EQ(Stored(*panel, 34, 2, 0, 2), (TDynArray{0x34, 0x12}));
  EXPECT_EQ(Macro(1)->MacroUID(), 0x1234);

  // Replaces the {0x03, 0x01} from SetUp in both images. Each field sets only its own half of the
  // UID, so 0x5678 appears in the item only when both have been loaded.
  panel->DSMan()->SetRecord(34, 3, 0, {0x78, 0x56}, TDataType::dtFileAndDevice);
  LoadGroupFields(panel->RecordAccess(), &macros, bytes, 3, false, static_cast<TPanelMacro*>(nullptr));
  EXPECT_EQ(Macro(2)->MacroUID(), 0x5678);
}

TEST_F(RecordAccessTest, ItemSetAndDefaults) {
  // The used flag is given apart from the other columns because it decides what happens to them:
  // it is written for a changed item in either state, while UID and label are written only for a
  // used item or a default.
  const TRecordTable<TPanelMacro> table{1, Column(kUsed), {Column(kUID), Column(kLabel)}};
  std::vector<uint32_t> defaultsLoaded;
  // Stands in for the panel's own default loader and only notes the record number, so the cases
  // see that it was called without any default reaching the list or the store.
  auto loadDefault = [&](uint32_t RecordNo) { defaultsLoaded.push_back(RecordNo); };

  struct Case {
    const char* what;
    bool changed, used, isDefault;
    bool fieldsWritten, defaultLoaded;
  };
  // An unchanged item is skipped. A changed one has its fields written if it is used, and
  // otherwise has its default loaded. The last case is neither changed nor used, yet is written,
  // because isDefault overrides both.
  const Case cases[] = {
      {"unchanged", false, true, false, false, false},
      {"changed and used", true, true, false, true, false},
      {"changed and unused", true, false, false, false, true},
      {"as a default", false, false, true, true, false},
  };
  // The cases take records 1, 2, 3 and then 1 again. The first leaves record 1 without a used-flag
  // group, so the fourth can still prove that it makes one.
  uint32_t record = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPanelMacro source;
    source.No = record;
    // Never zero, so a written UID differs from the {0, 0} put into the group below: record 2
    // stores {0x02, 0x0A}.
    source.SetMacroUID(0x0A00 + static_cast<int32_t>(record));
    source.SetMacroLabel("Set");
    source.SetUsed(c.used);
    source.SetChanged(c.changed);
    // The list item is marked before the call so that the clearing of the mark can be seen. Only
    // writing the fields clears it here; for the unused item that is left to the default loader,
    // which is a stub in this test.
    Macro(static_cast<int>(record - 1))->SetChanged(true);
    defaultsLoaded.clear();
    panel->DSMan()->SetRecord(34, record, 0, {0, 0}, TDataType::dtFileAndDevice);
    SetItemRecord(panel->RecordAccess(), &macros, table, &source, c.isDefault, loadDefault);
    EXPECT_EQ(Stored(*panel, 34, record, 0, 2) != (TDynArray{0, 0}), c.fieldsWritten);
    EXPECT_EQ(GroupExists(*panel, 34, record, 65536), c.changed || c.isDefault);
    EXPECT_EQ(defaultsLoaded, c.defaultLoaded ? std::vector<uint32_t>{record} : std::vector<uint32_t>{});
    EXPECT_EQ(Macro(static_cast<int>(record - 1))->Changed(), !c.fieldsWritten);
    if (++record > 3) record = 1;
  }
  // An item of another class is passed over.
  foundation::TCustomHalvionObject other;
  other.No = 1;
  // The number is inside the list, the item is changed and the call asks for a default, so its
  // class is the only reason left to pass it over.
  other.SetChanged(true);
  SetItemRecord(panel->RecordAccess(), &macros, table, &other, true, loadDefault);

  // GetItemDefault fills the caller's item only, while LoadItemDefault puts the default into the
  // store and the list item: record 2 is stored as {0x12, 0}.
  TPanelMacro target;
  GetItemDefault(panel->RecordAccess(), &macros, table, 3, &target);
  EXPECT_EQ(target.MacroUID(), 0x13);
  EXPECT_EQ(target.MacroLabel(), "Default 3");
  LoadItemDefault(panel->RecordAccess(), &macros, table, 2);
  EXPECT_EQ(Stored(*panel, 34, 2, 0, 2), (TDynArray{0x12, 0}));
  EXPECT_EQ(Macro(1)->MacroLabel(), "Default 2");
  EXPECT_FALSE(Macro(1)->Changed());

  // The defaults of a number past the list: nothing read, nothing written.
  TPanelMacro outside;
  // A value that no default has, so that it survives only if nothing was read.
  outside.SetMacroUID(-1);
  GetItemDefault(panel->RecordAccess(), &macros, table, 4, &outside);
  EXPECT_EQ(outside.MacroUID(), -1);
  LoadItemDefault(panel->RecordAccess(), &macros, table, 4);
  EXPECT_FALSE(GroupExists(*panel, 34, 4, 0));
}

TEST(RecordCodecs, ReportCodesAndTexts) {
  struct Code {
    uint8_t byte;
    std::string text;
  };
  for (const Code& c : {Code{0x00, "00"}, Code{0x3A, "3A"}, Code{0xFF, "FF"}}) {
    // The 0x55 in front shows that the codec for byte 1 leaves byte 0 alone.
    TDynArray da{0x55, 0};
    TReportCodeCodec<1>::Encode(c.text, da);
    EXPECT_EQ(da, (TDynArray{0x55, c.byte}));
    EXPECT_EQ(TReportCodeCodec<1>::Decode(da), c.text);
  }
  TDynArray da{0};
  TReportCodeCodec<0>::Encode("3g", da);  // a character that is no hex digit counts 0
  EXPECT_EQ(da, TDynArray{0x30});

  TDynArray label(8, 0);
  TRecordLabelCodec::Encode("Gate", label);
  EXPECT_EQ(label, Blanks("Gate", 8));
  // The blank and tab before the zero and the x after it are all left out of the text.
  EXPECT_EQ(TRecordLabelCodec::Decode(TDynArray{'G', 'a', 't', 'e', ' ', '\t', 0, 'x'}), "Gate");
  // Starts from 0xFF so that the zeros after the text must come from the codec and not from a
  // fresh array.
  TDynArray login(8, 0xFF);
  TZeroPaddedTextCodec::Encode("adm", login);
  EXPECT_EQ(login, Zeros("adm", 8));
  EXPECT_EQ(TZeroPaddedTextCodec::Decode(login), "adm");
}

// The serial codec and the label conversions give what the conversions they stand for give:
// the hex-text conversion of each pair of characters (and the report-code text of each byte),
// netmsg's UTF-8 conversions.
TEST(RecordCodecs, SerialsAndLabelsConvertAsTheGeneralConversions) {
  // Covers odd lengths, characters that are no hex digits, signs, blanks and more than eight
  // characters. The literal after \xFF is split because the hex escape would otherwise take in the
  // 1A that follows.
  const std::string serials[] = {"",         "1",        "12",        "123",      "0000ABCD", "12345678",
                                 "ffffFFFF", "9z9Z",     "1234567890", "G1H2",     " 1 2",     "\x80\xFF" "1A",
                                 "0x12",     "-1-2-3-4", "ABCDEFG"};
  for (const std::string& serial : serials) {
    for (size_t length : {0u, 2u, 4u, 5u}) {
      SCOPED_TRACE(testing::Message() << "'" << serial << "' into " << length);
      // With length 5 the last byte must still be 0xEE, since a serial fills four bytes at most;
      // with shorter arrays the codec must stop at their end.
      TDynArray expected(length, 0xEE), da(length, 0xEE);
      // Each byte comes from one pair of characters, and pairs past the end give 0: "123" is read
      // as "12" and "3", followed by two zero bytes.
      for (size_t i = 0; i < 4 && i < expected.size(); ++i)
        expected[i] = 2 * i < serial.size()
                          ? foundation::HexTextToByte(foundation::AnsiString(serial.substr(2 * i, 2)))
                          : 0;
      TSerialCodec::Encode(serial, da);
      EXPECT_EQ(da, expected);
    }
  }
  // Bytes missing from a short group count as 0, so {0x1A} reads as "1A000000", and a fifth byte
  // is ignored.
  for (const TDynArray& bytes : {TDynArray{}, TDynArray{0x1A}, TDynArray{0x00, 0xFF, 0x7E}, TDynArray{1, 2, 3, 4, 5}}) {
    std::string expected;
    for (size_t i = 0; i < 4; ++i) expected += ReportCodeText(i < bytes.size() ? bytes[i] : 0);
    EXPECT_EQ(TSerialCodec::Decode(bytes), expected);
  }
  // The labels sit around the edges of the encoding: U+007F is the last one-byte character and
  // U+0080 the first of two bytes, the euro sign takes three, the emoji is a surrogate pair, and
  // the last two hold lone surrogates. The zero character is built by count because a plain
  // literal would end at it.
  const std::u16string labels[] = {u"",           u"Front door", u"Tab\t and  blanks  ", std::u16string(1, u'\0') + u"x",
                                   u"\u007F",     u"\u0080",     u"Caf\u00E9",            u"\u20AC 5",
                                   u"\U0001F600", std::u16string(1, u'\xD800') + u"x",   std::u16string(1, u'\xDC00')};
  for (const std::u16string& label : labels) {
    SCOPED_TRACE(testing::PrintToString(netmsg::WideToUtf8(label)));
    EXPECT_EQ(LabelUtf8(label), netmsg::WideToUtf8(label));
    const std::string utf8 = netmsg::WideToUtf8(label);
    EXPECT_EQ(LabelUtf16(utf8), netmsg::Utf8ToWide(utf8));
  }
  // Sequences cut short and a byte that UTF-8 does not allow. The expected text is whatever the
  // general conversion makes of them, so the two must agree on malformed input too.
  for (const std::string& bytes : {std::string("\xC3"), std::string("a\xFF" "b"), std::string("\xE2\x82"), std::string("A\x7F")})
    EXPECT_EQ(LabelUtf16(bytes), netmsg::Utf8ToWide(bytes));
}

// A report code field carries every byte between its place in the shared group and the list
// item unchanged, the other code's byte left as it was: as its two-digit text read back did.
TEST(RecordCodecs, ReportCodeFieldsCarryEveryByte) {
  using ZRC = TSolvanta_ZoneReportCode;
  // The last template argument picks the byte within the shared group: 1 for the restore code, 0
  // for the alarm code.
  const auto second = ReportCodeField<ZRC, &ZRC::AlarmRestoreReportCode, &ZRC::SetAlarmRestoreReportCode, 5, 6, 1>();
  const auto first = ReportCodeField<ZRC, &ZRC::AlarmReportCode, &ZRC::SetAlarmReportCode, 5, 6, 0>();
  for (unsigned code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<uint8_t>(code);
    // The complement differs from the code in every bit, so a field that reads or writes the wrong
    // byte cannot pass by chance.
    const auto other = static_cast<uint8_t>(~code);
    ZRC codes;
    second.Set(codes, second.Decode(TDynArray{other, byte}));
    first.Set(codes, first.Decode(TDynArray{byte, other}));
    EXPECT_EQ(codes.AlarmRestoreReportCode(), byte);
    EXPECT_EQ(codes.AlarmReportCode(), byte);
    // For code 0x3A the array starts as {0xC5, 0xC5}, becomes {0xC5, 0x3A} after the second field
    // and {0x3A, 0x3A} after the first, each encode changing its own byte only.
    TDynArray da{other, other};
    second.Encode(second.Get(codes), da);
    EXPECT_EQ(da, (TDynArray{other, byte}));
    first.Encode(first.Get(codes), da);
    EXPECT_EQ(da, (TDynArray{byte, byte}));
    EXPECT_EQ(ReportCodeByte(ReportCodeText(byte)), byte);
  }
}

// A list of users holds regular users and the system master (two classes a record item
// proves in turn) and may hold an item of neither: each index answers for its own class only,
// however the asks before it went.
TEST(RecordItems, AMixedListAnswersEachClassForItsOwnItemsOnly) {
  // Neighbouring items differ in class, and both user classes occur twice with the macro between
  // them, so what held for one index is wrong for the next.
  foundation::THalvionObjectList list;
  list.Add(std::make_unique<TSolvanta_SystemMaster>());
  list.Add(std::make_unique<TSolvanta_User>());
  list.Add(std::make_unique<TPanelMacro>());
  list.Add(std::make_unique<TSolvanta_User>());
  list.Add(std::make_unique<TSolvanta_SystemMaster>());
  struct Expected {
    // The user column asks for TRegularUser, which both user classes answer to; the regular and
    // master columns ask for the exact kinds, which exclude each other.
    bool regular, master, user, macro;
  };
  const Expected expected[] = {{false, true, true, false},
                               {true, false, true, false},
                               {false, false, false, true},
                               {true, false, true, false},
                               {false, true, true, false}};
  // Repeating the passes asks for each index again after other classes and indexes have been asked
  // for, so an answer wrongly carried over from an earlier ask would show.
  for (int pass = 0; pass < 3; ++pass) {
    for (uint32_t record = 1; record <= 5; ++record) {
      const Expected& e = expected[record - 1];
      SCOPED_TRACE(testing::Message() << "pass " << pass << ", record " << record);
      EXPECT_EQ(RecordItem<TSolvanta_User>(&list, record) != nullptr, e.regular);
      EXPECT_EQ(RecordItem<TSolvanta_SystemMaster>(&list, record) != nullptr, e.master);
      EXPECT_EQ(RecordItem<TRegularUser>(&list, record) != nullptr, e.user);
      EXPECT_EQ(RecordItem<TPanelMacro>(&list, record) != nullptr, e.macro);
    }
  }
  // The list does hold a macro, at record 3, so these two are null because of their numbers:
  // record 0 comes before the first item and record 6 after the fifth.
  EXPECT_EQ(RecordItem<TPanelMacro>(&list, 0), nullptr);
  EXPECT_EQ(RecordItem<TPanelMacro>(&list, 6), nullptr);
}

}  // namespace panel::record_access_test
