// The Solvanta keypad numbering (record type 9) and utility keys (record type 19): the groups
// read and written as the record layouts give them (golden bytes from
// tests/data/build_module_record_fixtures.py), the used flags of keypads 2 to 63 and keys 2 to
// 255, the writers of a disabled keypad or key and the defaults.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/keypad_entries.h"
#include "panel/options/solvanta_ip_receivers.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::solvanta_keypads_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kKeypadType = 9;
constexpr uint32_t kUtilityKeyType = 19;

TDynArray Golden(const std::string& Name) { return GoldenCase("module_records.txt", Name); }

class SolvantaKeypadsTest : public SolvantaPanelTest {
 protected:
  void SetUp() override {
    // The default record of keypad 7 and of utility keys 3 and 4.
    PutDefault(defaults, kKeypadType, 7, 0, {0xDE, 0xFA, 0x01, 0x07});
    PutDefault(defaults, kKeypadType, 7, 1, {0x01});
    PutDefault(defaults, kKeypadType, 7, 2, {0x05});
    PutDefault(defaults, kKeypadType, 7, 3, {0x80});
    PutDefault(defaults, kKeypadType, 7, 4, {0x02});
    PutDefault(defaults, kKeypadType, 7, 5, {0x03, 0x00, 0x00, 0x00});
    PutDefault(defaults, kKeypadType, 7, 6, {0x1E});
    PutDefault(defaults, kUtilityKeyType, 3, 0, Blanks("Key three"));
    PutDefault(defaults, kUtilityKeyType, 4, 0, Blanks("Key four"));
    MakeWithDefaults();
  }
  TSolvanta_KeypadNumbering& Keypad(uint32_t No) {
    return *dynamic_cast<TSolvanta_KeypadNumbering*>(
        panel->Solvanta_KeypadNumberingList()->GetItem(static_cast<int>(No - 1)));
  }
  TSolvanta_UtilityKey& Key(uint32_t No) {
    return *panel->Solvanta_UtilityKeyList()->GetItem(static_cast<int>(No - 1));
  }
};

TEST_F(SolvantaKeypadsTest, KeypadGroupsLoadAndWriteAsTheLayoutGives) {
  // Serial numbers: read as upper-case digits, written pair by pair.
  Put(kKeypadType, 4, 0, Golden("keypad.serial.1A2B3C4D"));
  panel->FillKeypadNumbering();
  EXPECT_EQ(Keypad(4).KeypadNumSerialNo(), "1A2B3C4D");
  EXPECT_EQ(Keypad(4).KeypadNumID(), 4u);
  EXPECT_FALSE(panel->Solvanta_KeypadNumberingList()->Changed());
  panel->SetKeypadSerialNo(4, "0a0b");
  EXPECT_EQ(Group(kKeypadType, 4, 0, 4), Golden("keypad.serial.0a0b"));
  EXPECT_EQ(Keypad(4).KeypadNumSerialNo(), "0a0b");

  // Each display and beep option alone, and the two display options of 0x41 together.
  struct Row {
    const char* golden;
    uint32_t group;
    bool (*flag)(const TSolvanta_KeypadNumbering&);
  };
  using KN = const TSolvanta_KeypadNumbering&;
  const Row rows[] = {
      {"keypad.display.DisplayCodeEntry", 2, [](KN k) { return k.KeypadNumDisplayOptions().DisplayCodeEntry(); }},
      {"keypad.display.DisplayExitDelay", 2, [](KN k) { return k.KeypadNumDisplayOptions().DisplayExitDelay(); }},
      {"keypad.display.DisplayEntryDelay", 2, [](KN k) { return k.KeypadNumDisplayOptions().DisplayEntryDelay(); }},
      {"keypad.display.ConfidentialMode", 2, [](KN k) { return k.KeypadNumDisplayOptions().ConfidentialMode(); }},
      {"keypad.display.ExitConfidentialMode", 2,
       [](KN k) { return k.KeypadNumDisplayOptions().ExitConfidentialMode(); }},
      {"keypad.display.FutureUse", 2, [](KN k) { return k.KeypadNumDisplayOptions().FutureUse(); }},
      {"keypad.display.HourFormat", 2, [](KN k) { return k.KeypadNumDisplayOptions().HourFormat(); }},
      {"keypad.display.DateFormat", 2, [](KN k) { return k.KeypadNumDisplayOptions().DateFormat(); }},
      {"keypad.beep.Mute", 3, [](KN k) { return k.KeypadNumBeepOptions().Mute(); }},
      {"keypad.beep.BeepOnExit", 3, [](KN k) { return k.KeypadNumBeepOptions().BeepOnExit(); }},
      {"keypad.beep.ZoneClosureChime", 3, [](KN k) { return k.KeypadNumBeepOptions().ZoneClosureChime(); }},
      {"keypad.beep.SystemTroubleTone", 3, [](KN k) { return k.KeypadNumBeepOptions().SystemTroubleTone(); }},
      {"keypad.beep.CommErrorTone", 3, [](KN k) { return k.KeypadNumBeepOptions().CommErrorTone(); }},
      {"keypad.beep.ModuleTroubleTone", 3, [](KN k) { return k.KeypadNumBeepOptions().ModuleTroubleTone(); }},
      {"keypad.beep.ZoneTroubleTone", 3, [](KN k) { return k.KeypadNumBeepOptions().ZoneTroubleTone(); }},
      {"keypad.beep.FutureUse", 3, [](KN k) { return k.KeypadNumBeepOptions().FutureUse(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.golden);
    Put(kKeypadType, 9, 2, {0x00});
    Put(kKeypadType, 9, 3, {0x00});
    Put(kKeypadType, 9, r.group, Golden(r.golden));
    panel->FillKeypadNumbering();
    EXPECT_TRUE(r.flag(Keypad(9)));
    // Written back from the options alone: the same byte.
    Put(kKeypadType, 9, r.group, {0x00});
    if (r.group == 2)
      panel->SetKeypadDisplayOptions(9, &Keypad(9).KeypadNumDisplayOptions());
    else
      panel->SetKeypadBeepOptions(9, &Keypad(9).KeypadNumBeepOptions());
    EXPECT_EQ(Group(kKeypadType, 9, r.group, 1), Golden(r.golden));
  }
  Put(kKeypadType, 9, 2, Golden("keypad.display.DisplayCodeEntry+HourFormat"));
  panel->FillKeypadDisplayOptions();
  const TSolvanta_KeypadDisplayOptions& display = Keypad(9).KeypadNumDisplayOptions();
  EXPECT_TRUE(display.DisplayCodeEntry());
  EXPECT_TRUE(display.HourFormat());
  EXPECT_FALSE(display.DateFormat());
  Put(kKeypadType, 9, 2, {0x00});
  panel->SetKeypadDisplayOptions(9, &display);
  EXPECT_EQ(Group(kKeypadType, 9, 2, 1), TDynArray{0x41});

  // Areas, tamper, schedule and timer; the label is written only when it differs.
  TSolvantaPartitionOptions areas{};
  areas[0] = areas[8] = areas[31] = true;
  panel->SetKeypadAreas(9, areas);
  EXPECT_EQ(Group(kKeypadType, 9, 5, 4), Golden("keypad.areas.1.9.32"));
  TSolvanta_KeypadGeneralOptions tamper;
  tamper.SetTamperInput(true);
  panel->SetKeypadTamper(9, &tamper);
  EXPECT_EQ(Group(kKeypadType, 9, 1, 1), TDynArray{0x01});
  panel->SetKeypadLabel(9, "Lobby");
  EXPECT_EQ(Group(kKeypadType, 9, 7, 32), Golden("keypad.label.Lobby"));
  Put(kKeypadType, 9, 7, Blanks("Other"));
  panel->SetKeypadLabel(9, "Lobby");
  EXPECT_EQ(Group(kKeypadType, 9, 7, 32), Blanks("Other"));
  // The keypad fill leaves the labels and the used flags to their own fills.
  Put(kKeypadType, 9, 8, {0x01});
  panel->FillKeypadNumbering();
  EXPECT_EQ(Keypad(9).KeypadNumLabel(), "Lobby");
  EXPECT_FALSE(Keypad(9).Used());
  panel->FillKeypadLabels();
  panel->FillKeypadUsed();
  EXPECT_EQ(Keypad(9).KeypadNumLabel(), "Other");
  EXPECT_TRUE(Keypad(9).Used());
}

TEST_F(SolvantaKeypadsTest, UsedFlagsAreStoredAndReadForKeypadsTwoToSixtyThree) {
  // Keypad 63's flag is stored and read back; the other bits of its group stay.
  Put(kKeypadType, 63, 8, {0x80});
  panel->SetKeypadUsed(63, true);
  EXPECT_EQ(Group(kKeypadType, 63, 8, 1), TDynArray{0x81});
  Keypad(63).SetUsed(false);
  panel->FillKeypadUsed();
  EXPECT_TRUE(Keypad(63).Used());
  // Keypads 1 and 64 have no used flag in their records: nothing is written or read.
  for (uint32_t no : {1u, 64u}) {
    SCOPED_TRACE(no);
    Put(kKeypadType, no, 8, {0x00});
    panel->SetKeypadUsed(no, true);
    EXPECT_EQ(Group(kKeypadType, no, 8, 1), TDynArray{0x00});
    Keypad(no).SetUsed(false);
    Put(kKeypadType, no, 8, {0x01});
    panel->FillKeypadUsed();
    EXPECT_FALSE(Keypad(no).Used());
  }
}

TEST_F(SolvantaKeypadsTest, DisablingAKeypadWritesItsDefaultGroups) {
  Put(kKeypadType, 7, 8, {0x01});
  TSolvanta_KeypadNumbering& k = Keypad(7);
  k.SetKeypadNumSerialNo("12345678");
  k.SetConfidentialTimer(99);
  k.SetUsed(false);
  ASSERT_TRUE(k.Changed());
  panel->SetSolvanta_KeypadNumbering(&k);
  EXPECT_EQ(Group(kKeypadType, 7, 8, 1), TDynArray{0x00});
  EXPECT_EQ(Group(kKeypadType, 7, 0, 4), (TDynArray{0xDE, 0xFA, 0x01, 0x07}));
  EXPECT_EQ(Group(kKeypadType, 7, 1, 1), TDynArray{0x01});
  EXPECT_EQ(Group(kKeypadType, 7, 2, 1), TDynArray{0x05});
  EXPECT_EQ(Group(kKeypadType, 7, 3, 1), TDynArray{0x80});
  EXPECT_EQ(Group(kKeypadType, 7, 4, 1), TDynArray{0x02});
  EXPECT_EQ(Group(kKeypadType, 7, 5, 4), (TDynArray{0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Group(kKeypadType, 7, 6, 1), TDynArray{0x1E});
  EXPECT_EQ(k.KeypadNumSerialNo(), "DEFA0107");
  EXPECT_EQ(k.ConfidentialTimer(), 0x1E);

  // A used keypad from a list is written whole; an unchanged one not at all.
  TSolvanta_KeypadNumberingList list;
  list.CopyList(panel->Solvanta_KeypadNumberingList());
  auto& edited = *dynamic_cast<TSolvanta_KeypadNumbering*>(list.GetItem(9));
  edited.SetUsed(true);
  edited.SetKeypadNumSerialNo("0A0B0C0D");
  auto& untouched = *dynamic_cast<TSolvanta_KeypadNumbering*>(list.GetItem(10));
  untouched.SetKeypadNumSerialNo("0E0E0E0E");
  untouched.SetChanged(false);
  panel->SetSolvanta_KeypadNumberingList(&list);
  EXPECT_EQ(Group(kKeypadType, 10, 8, 1), TDynArray{0x01});
  EXPECT_EQ(Group(kKeypadType, 10, 0, 4), (TDynArray{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_NE(Group(kKeypadType, 11, 0, 4), (TDynArray{0x0E, 0x0E, 0x0E, 0x0E}));

  // The default in memory, only for keypads 1 to 64.
  panel->SetKeypadNumberingDefault(10);
  EXPECT_EQ(Keypad(10).KeypadNumSerialNo(), "FFFFFFFF");
  panel->SetKeypadNumberingDefault(0);
  panel->SetKeypadNumberingDefault(65);
}

TEST_F(SolvantaKeypadsTest, UtilityKeysKeepTheirUsedFlagAndNumber) {
  // A pseudo group that holds 2 is not "used".
  Put(kUtilityKeyType, 5, 65536, {0x02});
  Put(kUtilityKeyType, 6, 65536, {0x01});
  panel->FillUtilityKeyUsed();
  EXPECT_FALSE(Key(5).Used());
  EXPECT_TRUE(Key(6).Used());
  // Key 255's flag is stored and read back; keys 1 and 256 have none.
  panel->SetUtilityKeyUsed(255, true);
  EXPECT_EQ(Group(kUtilityKeyType, 255, 65536, 1), TDynArray{0x01});
  Key(255).SetUsed(false);
  panel->FillUtilityKeyUsed();
  EXPECT_TRUE(Key(255).Used());
  panel->SetUtilityKeyUsed(256, true);
  EXPECT_FALSE(Key(256).Used());
  EXPECT_FALSE(GroupExists(*panel, kUtilityKeyType, 256, 65536));

  // After the default in memory key 3 still addresses record 3.
  panel->SetUtilityKeyLabel(3, "Gate");
  EXPECT_EQ(Group(kUtilityKeyType, 3, 0, 32), Golden("utility.label.Gate"));
  panel->SetSolvanta_UtilityKeyDefault(3);
  EXPECT_EQ(Key(3).UtilityKeyLabel(), "");
  EXPECT_EQ(Key(3).UtilityKeyID(), 3u);
  panel->SetUtilityKeyLabel(3, "Gate");
  EXPECT_EQ(Group(kUtilityKeyType, 3, 0, 32), Golden("utility.label.Gate"));
  Put(kUtilityKeyType, 3, 0, Blanks("Side"));
  panel->FillUtilityKeyLabels();
  EXPECT_EQ(Key(3).UtilityKeyLabel(), "Side");

  // An unused key of a list gets its own default record: key 3 the label of record 3.
  TSolvanta_UtilityKeyList list;
  list.CopyList(panel->Solvanta_UtilityKeyList());
  list.GetItem(2)->SetUsed(false);
  list.GetItem(2)->SetChanged(true);
  panel->SetSolvanta_UtilityKeyList(&list);
  EXPECT_EQ(Group(kUtilityKeyType, 3, 0, 32), Blanks("Key three"));
  EXPECT_EQ(Key(3).UtilityKeyLabel(), "Key three");
  EXPECT_FALSE(Key(3).Used());
}

}  // namespace panel::solvanta_keypads_test
