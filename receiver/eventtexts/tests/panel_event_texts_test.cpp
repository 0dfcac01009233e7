/*
 * Checks the panel-event decoders of three families from two sides: sample pairs go through the
 * public decoders and are compared with expected texts and numbers, and the tables behind them are
 * scanned as a whole. The samples expect English wording, so they rely on no translation being
 * loaded; the fixture at the end loads a German file and frees the global language manager
 * afterwards. The table scans guard what the lookup depends on: ranges that do not overlap, agreed
 * wordings for a text id, and a binary search that agrees with a plain scan. A new table row can
 * therefore also need a new group count or a new known wording.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/language_manager.h"
#include "receiver/eventtexts/panel_event_tables.h"
#include "receiver/eventtexts/panel_event_texts.h"

namespace receiver {

// Readable numbers in failure messages.
void PrintTo(const TPanelEventNumbers& n, std::ostream* os) {
  *os << "{G " << n.EventGroup << ", F " << n.EventFeature << ", T " << n.EventType << ", T1 " << n.EventType1
      << ", T2 " << n.EventType2 << ", T3 " << n.EventType3 << ", T4 " << n.EventType4 << "}";
}

namespace panel_event_texts_test {

using N = TPanelEventNumbers;

// One decoder call and its expected result. The three family tests share it, so the Y43 and WQ1550
// rows carry a detail of 0 that is not passed on.
struct Case {
  uint16_t group;
  uint16_t sub;
  uint32_t detail;  // OLA only
  std::string text;
  // Listed in the order G, F, T, T1, T2, T3, T4, as the aggregate is declared; reordering the
  // fields of TPanelEventNumbers would silently shift these values.
  N numbers;
};

// Expected fallback texts come from the production function itself, so the case tables show only
// that the fallback was chosen. Its exact wording is pinned by the literals in the test below.
std::string Fallback(uint16_t g, uint16_t s) { return PanelEventFallbackText(g, s); }

TEST(PanelEventTexts, FallbackTextSpellsBothNumbers) {
  EXPECT_EQ(PanelEventFallbackText(44, 23), "GroupID= 44 SubGroupID= 23");
  // The top of the uint16_t range must print as 65535, not as a negative number.
  EXPECT_EQ(PanelEventFallbackText(65535, 0), "GroupID= 65535 SubGroupID= 0");
}

// Covers the three outcomes of Decode. Pair (44, 3) has a row with a text; (48, 10) has a row
// without one, so it gets the fallback text but the row's numbers 6, 625, 1, 31; (44, 23) has no
// row, so the raw 44 and 23 come back with the other numbers 0.
TEST(PanelEventTexts, Y43) {
  const std::vector<Case> cases = {
      // zone events ignore the subgroup ("any")
      {0, 200, 0, "Zone OK", N{1, 1, 1, 9, 0, 0, 0}},
      {8, 7, 0, "Button B pressed on remote", N{7, 600, 32, 10, 0, 0, 0}},
      // listed subgroups, with the row's numbers over the group's
      {44, 99, 0, "Any New Trouble Event", N{7, 543, 3, 1, 0, 0, 0}},
      {44, 3, 0, "Trouble: Auxiliary", N{7, 64, 3, 30, 34, 0, 0}},
      {6, 14, 0, "Tamper Generated Alarm", N{3, 499, 5, 1, 0, 0, 0}},
      {48, 2, 0, "Tessakit Access", N{1, 102, 6, 1, 0, 0, 0}},
      {40, 0, 0, "Panic Emergency", N{5, 52, 2, 41, 0, 0, 0}},
      {30, 1, 0, "Late to Close", N{3, 25, 5, 8, 0, 0, 0}},
      {44, 9, 0, "Fail to communicate on tel #", N{7, 153, 3, 1, 0, 0, 0}},
      {64, 0, 0, "Follow Arm LED Status", N{7, 577, 1, 1, 0, 0, 0}},
      // no text: fallback text, the row's numbers
      {48, 10, 0, Fallback(48, 10), N{6, 625, 1, 31, 0, 0, 0}},
      {48, 11, 0, Fallback(48, 11), N{6, 626, 1, 31, 0, 0, 0}},
      // unlisted subgroups of listed groups
      {2, 0, 0, Fallback(2, 0), N{2, 0, 0, 0, 0, 0, 0}},
      {2, 1, 0, Fallback(2, 1), N{2, 1, 0, 0, 0, 0, 0}},
      {44, 23, 0, Fallback(44, 23), N{44, 23, 0, 0, 0, 0, 0}},
      {64, 1, 0, Fallback(64, 1), N{64, 1, 0, 0, 0, 0, 0}},
      // unlisted groups
      {4, 0, 0, Fallback(4, 0), N{4, 0, 0, 0, 0, 0, 0}},
      {65, 0, 0, Fallback(65, 0), N{65, 0, 0, 0, 0, 0, 0}},
      // 65535
      {65535, 0, 0, Fallback(65535, 0), N{65535, 0, 0, 0, 0, 0, 0}},
      {0, 65535, 0, "Zone OK", N{1, 1, 1, 9, 0, 0, 0}},
      {2, 65535, 0, Fallback(2, 65535), N{2, 65535, 0, 0, 0, 0, 0}},
      // (the Y43 table has no subgroup ranges)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.group << ", " << c.sub << ")");
    // Seeded with -7, a value no case expects, so a field the decoder failed to write would show
    // up. Zeros would hide that, because most cases expect some zeros.
    N numbers{-7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(Y43EventToText(c.group, c.sub, numbers), c.text);
    // Must follow the call above, which fills numbers. On a mismatch GoogleTest prints both sides
    // through PrintTo, which it finds because that function sits in the namespace of the struct.
    EXPECT_EQ(numbers, c.numbers);
  }
}

// Adds the keep flags and subgroup ranges. Pair (22, 150) expects G 22 and F 150, the raw pair,
// while T and T1 come from the row; (47, 3) expects 1 and 46, the row's own values. Subgroups 8
// and 13 of group 6 share a text yet return different features, because the raw subgroup is kept.
TEST(PanelEventTexts, WQ1550) {
  const std::vector<Case> cases = {
      {47, 3, 0, "Zone in Alarm", N{1, 46, 2, 9, 0, 0, 0}},
      // raw group and subgroup kept for groups 0 to 40
      {22, 150, 0, "Battery Voltage", N{22, 150, 1, 1, 0, 0, 0}},
      {9, 0, 0, "Remote PGM 2", N{9, 0, 1, 10, 0, 0, 0}},
      {13, 4, 0, "Remote PGM 6", N{13, 4, 1, 10, 0, 0, 0}},
      {89, 5, 0, "Zone Excluded", N{1, 127, 1, 9, 8, 0, 0}},
      // a range
      {6, 8, 0, "Utility Key Pressed", N{6, 8, 1, 1, 0, 0, 0}},
      {6, 13, 0, "Utility Key Pressed", N{6, 13, 1, 1, 0, 0, 0}},
      // listed subgroups
      {6, 0, 0, "Telephone Line Monitoring Trouble", N{6, 0, 0, 3, 0, 0, 0}},
      {6, 14, 0, "Tamper Generated Alarm", N{6, 14, 0, 5, 0, 0, 0}},
      {54, 6, 0, "Delinquency Code", N{6, 649, 1, 0, 0, 0, 0}},
      {54, 2, 0, "Tessakit Access", N{1, 102, 6, 1, 0, 0, 0}},
      // two events that share one feature code
      {55, 12, 0, "Fail to comm. personal reporting", N{7, 742, 3, 1, 0, 0, 0}},
      {56, 10, 0, "Trouble restore: IP Receiver Lost", N{7, 742, 3, 1, 0, 0, 0}},
      // unlisted subgroups of listed groups
      {6, 2, 0, Fallback(6, 2), N{6, 2, 0, 0, 0, 0, 0}},
      {6, 39, 0, Fallback(6, 39), N{6, 39, 0, 0, 0, 0, 0}},
      {41, 7, 0, Fallback(41, 7), N{41, 7, 0, 0, 0, 0, 0}},
      // unlisted groups
      {91, 0, 0, Fallback(91, 0), N{91, 0, 0, 0, 0, 0, 0}},
      {27, 0, 0, Fallback(27, 0), N{27, 0, 0, 0, 0, 0, 0}},
      {34, 5, 0, Fallback(34, 5), N{34, 5, 0, 0, 0, 0, 0}},
      // 65535
      {65535, 65535, 0, Fallback(65535, 65535), N{65535, 65535, 0, 0, 0, 0, 0}},
      {0, 65535, 0, "Zone OK", N{0, 65535, 1, 9, 0, 0, 0}},
      {90, 65535, 0, "Zone Reincluded", N{1, 128, 1, 9, 8, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.group << ", " << c.sub << ")");
    N numbers{-7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(WQ1550EventToText(c.group, c.sub, numbers), c.text);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// Adds the detail value, which replaces the text but not the numbers: (33, 7) gives "Trouble:
// Proximity mask" for detail 2 and the row's tamper text for the unknown detail 9, both with 1,
// 59, 2, 9. Detail 2 on (4, 22) changes nothing, since details are looked up for groups 33 and 34
// only.
TEST(PanelEventTexts, OLA) {
  const std::vector<Case> cases = {
      // the detail chooses the text of groups 33 and 34 only
      {33, 7, 2, "Trouble: Proximity mask", N{1, 59, 2, 9, 0, 0, 0}},
      {33, 7, 9, "Trouble: Zone Tampered Open", N{1, 59, 2, 9, 0, 0, 0}},
      {33, 0, 0, "Trouble: Zone Tampered Open", N{1, 59, 2, 9, 0, 0, 0}},
      {33, 0, 3, "Trouble:  Lens dirty warning", N{1, 59, 2, 9, 0, 0, 0}},
      {33, 0, 0xFFFFFFFF, "Trouble: Zone Tampered Open", N{1, 59, 2, 9, 0, 0, 0}},
      {34, 5, 1, "Trouble restore: Transparency mask", N{1, 60, 2, 9, 0, 0, 0}},
      {34, 5, 16, "Trouble: Zone Tamper Restored", N{1, 60, 2, 9, 0, 0, 0}},
      {4, 22, 2, "NRX840-2: Registration Status", N{6, 147, 1, 1, 0, 0, 0}},
      {35, 0, 1, "Keypad Lockout", N{7, 61, 2, 1, 0, 0, 0}},
      // literals before and after the text
      {4, 22, 0, "NRX840-2: Registration Status", N{6, 147, 1, 1, 0, 0, 0}},
      {4, 10, 0, "OLA Access", N{6, 13, 1, 1, 0, 0, 0}},
      {48, 3, 0, "Utility Key Pressed: 3", N{5, 132, 1, 15, 0, 0, 0}},
      {48, 0, 0, "Utility Key Pressed", N{5, 0, 1, 15, 0, 0, 0}},
      // listed subgroups
      {192, 5, 0, "Rilo Event Macro", N{104, 335, 7, 18, 0, 0, 0}},
      {107, 16, 0, "Zone Bypass", N{7, 269, 1, 9, 0, 0, 0}},
      {30, 0, 0, "Panic Emergency", N{5, 52, 2, 9, 8, 12, 0}},
      {38, 518, 0, "Trouble: IP Unregistered", N{7, 775, 3, 12, 0, 0, 0}},
      {37, 8, 0, "Trouble restorte: Tamper", N{7, 803, 3, 1, 0, 0, 0}},
      {30, 10, 0, "Module Tamper Alarm", N{7, 800, 2, 12, 0, 0, 0}},
      {30, 17, 0, "Panel Tamper Alarm", N{7, 800, 2, 1, 0, 0, 0}},
      {4, 31, 0, "Module Update Finished", N{6, 440, 1, 1, 0, 0, 0}},
      {4, 32, 0, "Arm in Sleep Mode", N{6, 804, 1, 1, 0, 0, 0}},
      {4, 33, 0, "Arm Full when armed in Sleep Mode", N{6, 805, 1, 1, 0, 0, 0}},
      {4, 37, 0, "Disarm Delay", N{5, 900, 5, 10, 0, 0, 0}},
      // any
      {62, 100, 0, "Access card valid", N{5, 116, 4, 10, 0, 0, 0}},
      {209, 3, 0, "Fire Delay Zone tripped", N{7, 227, 1, 9, 8, 36, 0}},
      {218, 1, 0, "Auto Arm cancelled", N{7, 236, 1, 8, 10, 0, 0}},
      {224, 0, 0, "Arming Cancelled", N{7, 236, 1, 8, 0, 0, 0}},
      // groups 0 to 3 know subgroup 0 only; other unlisted subgroups of listed groups
      {0, 1, 0, Fallback(0, 1), N{0, 1, 0, 0, 0, 0, 0}},
      {38, 25, 0, Fallback(38, 25), N{38, 25, 0, 0, 0, 0, 0}},
      {85, 0, 0, Fallback(85, 0), N{85, 0, 0, 0, 0, 0, 0}},
      {12, 6, 0, Fallback(12, 6), N{12, 6, 0, 0, 0, 0, 0}},
      // unlisted groups
      {61, 0, 0, Fallback(61, 0), N{61, 0, 0, 0, 0, 0, 0}},
      {150, 3, 0, Fallback(150, 3), N{150, 3, 0, 0, 0, 0, 0}},
      {225, 0, 0, Fallback(225, 0), N{225, 0, 0, 0, 0, 0, 0}},
      // 65535
      {65535, 0, 0, Fallback(65535, 0), N{65535, 0, 0, 0, 0, 0, 0}},
      {208, 65535, 0, "Keypad Beep", N{7, 226, 1, 12, 0, 0, 0}},
      {38, 65535, 0, Fallback(38, 65535), N{38, 65535, 0, 0, 0, 0, 0}},
      // (the OLA table has no subgroup ranges)
  };
  for (const Case& c : cases) {
    // The detail belongs in the trace here, because several cases share a pair and differ in
    // nothing else, such as (33, 7) with 2 and with 9.
    SCOPED_TRACE(::testing::Message() << "(" << c.group << ", " << c.sub << ", detail " << c.detail << ")");
    N numbers{-7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(OLAEventToText(c.group, c.sub, c.detail, numbers), c.text);
    EXPECT_EQ(numbers, c.numbers);
  }
}

// ---- Structural checks of the transcribed tables ----------------------------------------------

struct Family {
  const char* name;
  // A view that does not own the rows; it points into the family's table, so copying a Family
  // copies no rows.
  std::span<const TPanelEventTextRow> rows;
  size_t groups;  // number of groups the family's event list names
};

std::vector<Family> Families() {
  // The counts are distinct groups, not rows. A row for a new group needs its family's count
  // raised, while another subgroup of a listed group leaves it alone.
  return {{"Y43", Y43EventTextRows(), 59}, {"WQ1550", WQ1550EventTextRows(), 82}, {"OLA", OLAEventTextRows(), 103}};
}

// Compares the rows of a group pair by pair, without relying on their order, so an overlap is
// found even between rows that are not neighbours. FindPanelEventRow returns a single row, so an
// overlapping one could be hidden without notice.
TEST(PanelEventTables, NoPairIsListedTwice) {
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    std::set<uint16_t> groups;
    for (size_t i = 0; i < family.rows.size(); ++i) {
      const TPanelEventTextRow& a = family.rows[i];
      groups.insert(a.Group);
      // A range whose first subgroup lies above its last could never match: the lookup needs the
      // subgroup to reach the first and not pass the last.
      EXPECT_LE(a.FirstSubGroup, a.LastSubGroup) << "group " << a.Group;
      for (size_t j = i + 1; j < family.rows.size(); ++j) {
        const TPanelEventTextRow& b = family.rows[j];
        if (a.Group != b.Group) continue;
        // Both ends are inclusive, so the comparisons are strict: 7 to 13 and 14 to 14 are apart,
        // while 7 to 13 and 13 to 20 collide on 13.
        EXPECT_TRUE(a.LastSubGroup < b.FirstSubGroup || b.LastSubGroup < a.FirstSubGroup)
            << "group " << a.Group << " subgroups " << a.FirstSubGroup << " and " << b.FirstSubGroup;
      }
    }
    // Catches a group that was left out or mistyped into a new number, which the overlap check
    // cannot see.
    EXPECT_EQ(groups.size(), family.groups);
  }
  std::set<std::pair<uint16_t, uint32_t>> details;
  for (const TPanelEventDetailText& d : OLADetailTexts()) {
    // OLAEventToText searches these entries for the two groups only, so an entry for another group
    // would never be used.
    EXPECT_TRUE(d.Group == 33 || d.Group == 34);
    // The second member is false when the pair was already there. The decoder's loop does not stop
    // at a match, so the later of two duplicates would win.
    EXPECT_TRUE(details.insert({d.Group, d.Detail}).second) << d.Group << "/" << d.Detail;
  }
}

TEST(PanelEventTables, ATextIdHasOneEnglishWordingInEveryFamily) {
  // Ids that the panels' event lists themselves give with several wordings; a translation
  // shows one text for all of them.
  const std::map<int32_t, std::set<std::string>> known = {
      {792, {"Module Update Finished", "Arm in Sleep Mode", "Arm Full when armed in Sleep Mode"}},
      {586, {"Auto Arm Canceled", "Auto Arm cancelled"}},
      {606, {"Keypad lockout", "Keypad Lockout"}},
      {618, {"Fail to communicate on tel #", "Fail to communicate on tel."}},
      {665, {"Tessakit Access", "Software Access"}},
      {723, {"Fail To Arm", "Failed to Arm"}},
  };
  // Declared outside the family loop so that wordings from different families meet under the same
  // id.
  std::map<int32_t, std::set<std::string>> wordings;
  for (const Family& family : Families()) {
    for (const TPanelEventTextRow& row : family.rows) {
      // Such a row has no id to compare; it must also carry a null wording, as the table's header
      // promises.
      if (row.TextID == kNoText) {
        EXPECT_EQ(row.DefaultText, nullptr);
        continue;
      }
      // Fatal on purpose: building a std::string from a null pointer a few lines on would be
      // undefined behaviour.
      ASSERT_NE(row.DefaultText, nullptr) << family.name << " group " << row.Group;
      EXPECT_GT(row.TextID, 0);
      wordings[row.TextID].insert(row.DefaultText);
    }
  }
  // Detail texts replace a row's text in the same translation call, so they share its ids and must
  // agree with the rows.
  for (const TPanelEventDetailText& d : OLADetailTexts()) wordings[d.TextID].insert(d.DefaultText);
  for (const auto& [id, texts] : wordings) {
    auto it = known.find(id);
    if (it != known.end()) {
      // The sets must match exactly, so a wording that disappears from the tables fails here just
      // like a new one.
      EXPECT_EQ(texts, it->second) << "text " << id;
    } else {
      // An entry is created only together with its first wording, so the set is not empty and
      // begin and rbegin exist. With two wordings the message shows both, being the lowest and
      // highest in sort order.
      EXPECT_EQ(texts.size(), 1u) << "text " << id << " first wordings: " << *texts.begin() << " / "
                                  << *texts.rbegin();
    }
  }
}

// The binary search is right only on rows sorted by group and first subgroup; the scan needs no
// order. A misplaced row therefore shows up as a difference between the two.
TEST(PanelEventTables, BinarySearchFindsWhatALinearScanFinds) {
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    std::set<std::pair<uint16_t, uint16_t>> probes = {{0, 0}, {65535, 65535}, {65535, 0}};
    for (const TPanelEventTextRow& row : family.rows) {
      // The arithmetic is done in int, so the neighbour below group 0 is -1 and gets skipped,
      // where a uint16_t would wrap to 65535.
      for (int g : {row.Group - 1, int(row.Group), row.Group + 1}) {
        if (g < 0 || g > 65535) continue;
        // Probes both edges and the subgroups just outside them, where an off-by-one would show. A
        // range of 7 to 13 yields 6, 7, 13, 14, 0 and 65535; the set drops repeats.
        for (int s : {row.FirstSubGroup - 1, int(row.FirstSubGroup), int(row.LastSubGroup), row.LastSubGroup + 1, 0, 65535}) {
          if (s >= 0 && s <= 65535) probes.insert({uint16_t(g), uint16_t(s)});
        }
      }
    }
    for (auto [g, s] : probes) {
      const TPanelEventTextRow* linear = nullptr;
      for (const TPanelEventTextRow& row : family.rows)
        if (row.Group == g && row.FirstSubGroup <= s && s <= row.LastSubGroup) linear = &row;
      // Compares addresses, so the search must return the very same row, not one with equal
      // contents; null on both sides means the pair is unlisted.
      EXPECT_EQ(FindPanelEventRow(family.rows, g, s), linear) << "(" << g << ", " << s << ")";
    }
  }
}

// ---- Translations ------------------------------------------------------------------------------

class TranslatedPanelEventTexts : public ::testing::Test {
 protected:
  // Without the environment variable the path is relative, so it depends on the directory the test
  // is started from. The closing slash lets a file name be appended directly.
  static std::string LanguageFolder() {
    const char* dir = std::getenv("HRVS_TEST_DATA");
    return std::string(dir ? dir : "receiver/eventtexts/tests/data") + "/language/";
  }
  void SetUp() override {
    foundation::InitLanguageManager(LanguageFolder());
    // The manager must exist before it is used to load the file. A failed assertion here skips the
    // test body, but TearDown still runs.
    ASSERT_TRUE(foundation::LanguageManager);
    ASSERT_TRUE(foundation::LanguageManager->LoadTranslatedLanguageFile(LanguageFolder() + "Deutsch.lan"));
  }
  // The samples above expect English, so a German manager left behind would change their results
  // if they ran later in the same process.
  void TearDown() override { foundation::FreeLanguageManager(); }
};

// Only the middle part of a text is translated: (48, 3) expects the German key text followed by
// the untouched ": 3", and (4, 22) keeps "NRX840-2: " in front. The fallback text of (48, 10)
// stays as it is, because Decode returns it before translating.
TEST_F(TranslatedPanelEventTexts, TranslationsKeepTheLiteralsOutside) {
  // The two bytes are the UTF-8 form of ü. The literal is split because a hex escape takes in as
  // many hex digits as follow, and the c of "ckt" is one.
  const std::string pressed = "Funktionstaste gedr\xC3\xBC" "ckt";
  struct TCase {
    const char* family;
    uint16_t group, sub;
    std::string text;
    N numbers;
  };
  const std::vector<TCase> cases = {
      {"Y43", 0, 0, "Zone in Ordnung", N{1, 1, 1, 9, 0, 0, 0}},
      {"Y43", 48, 10, Fallback(48, 10), N{6, 625, 1, 31, 0, 0, 0}},
      {"Y43", 6, 3, "Stay Arming", N{3, 7, 5, 1, 0, 0, 0}},  // not in the language: English
      {"WQ1550", 0, 17, "Zone in Ordnung", N{0, 17, 1, 9, 0, 0, 0}},
      {"WQ1550", 9, 0, "Fern-PGM 2", N{9, 0, 1, 10, 0, 0, 0}},
      {"WQ1550", 8, 3, "Fern-PGM 1", N{8, 3, 1, 10, 0, 0, 0}},
      {"WQ1550", 6, 10, pressed, N{6, 10, 1, 1, 0, 0, 0}},
      {"OLA", 0, 0, "Zone in Ordnung", N{1, 1, 1, 9, 0, 0, 0}},
      {"OLA", 48, 3, pressed + ": 3", N{5, 132, 1, 15, 0, 0, 0}},
      {"OLA", 48, 0, pressed, N{5, 0, 1, 15, 0, 0, 0}},
      {"OLA", 4, 22, "NRX840-2: Registrierungsstatus", N{6, 147, 1, 1, 0, 0, 0}},
      {"OLA", 4, 24, "NRX840-4: Registrierungsstatus", N{6, 147, 1, 1, 0, 0, 0}},
      {"OLA", 4, 10, "OLA Access", N{6, 13, 1, 1, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.family << " (" << c.group << ", " << c.sub << ")");
    N numbers;
    // Wrapping the name in std::string compares characters rather than pointers. A family name
    // other than the first two goes to the OLA decoder, with detail 0.
    std::string text = c.family == std::string("Y43")      ? Y43EventToText(c.group, c.sub, numbers)
                       : c.family == std::string("WQ1550") ? WQ1550EventToText(c.group, c.sub, numbers)
                                                           : OLAEventToText(c.group, c.sub, 0, numbers);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(numbers, c.numbers);
  }
}

}  // namespace panel_event_texts_test
}  // namespace receiver
