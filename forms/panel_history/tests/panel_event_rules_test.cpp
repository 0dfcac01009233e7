/*
 * Pins down how rows of the panel event list are padded, ordered, searched and filtered, by
 * running small tables of cases through plain functions, with no window or database. Rec builds
 * the rows and Sign reduces a comparison to its direction. The filter cases take two steps in a
 * fixed order: the marks left by a click are settled in place, then turned into a bank filter. The
 * tests share no state.
 */
#include "forms/panel_history/panel_event_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"

namespace panel_event_rules_test {

using forms::ComparePanelEventRows;
using receiver::TEventRec;

// Gives both time fields the same value, so a row sorts alike under either protocol until a test
// sets TimeOffset apart.
TEventRec Rec(int32_t id, const std::string& name, int64_t sequence, platform::DateTime time = 0) {
  TEventRec rec;
  rec.ID = id;
  rec.Name = name;
  rec.EvSequence = sequence;
  rec.DateTime = time;
  rec.TimeOffset = time;
  return rec;
}

// Only the direction of a comparison is checked, so the comparator may return a number of any
// size.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace panel_event_rules_test

using namespace panel_event_rules_test;

// Only a number at the end of the text, after other text and a separator, grows to four digits:
// "Zone 7 7" pads just its last 7, while "7" and "12 34" stay as they are.
TEST(PanelEventRules, PadStringsCases) {
  struct Case { const char* text; const char* padded; };
  const Case cases[] = {
      {"Zone 7", "Zone 0007"},     {"Zone 10", "Zone 0010"},   {"Zone 12345", "Zone 12345"},
      {"7", "7"},                  {"12 34", "12 34"},         {"Door 3 Front", "Door 3 Front"},
      {"Area-5", "Area-0005"},     {"", ""},                   {"Zone 7 7", "Zone 7 0007"},
      {"Zone`7", "Zone`7"},        {"  Zone 7", "  Zone 0007"}, {"Zone 7.", "Zone .0007"},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::PadStrings(c.text), c.padded) << c.text;
  // Order keys are zero-padded to seven digits so that they compare as text in number order; a
  // longer number is kept whole.
  EXPECT_EQ(forms::EventOrderKey(42), "0000042");
  EXPECT_EQ(forms::EventOrderKey(123456789), "123456789");
}

TEST(PanelEventRules, RowCompareCases) {
  const platform::DateTime t1 = platform::EncodeDateTime(2026, 3, 1, 10, 0);
  const platform::DateTime t2 = platform::EncodeDateTime(2026, 3, 1, 11, 0);
  // A Type1 of "Trouble" takes a row out of the ordering just as an ID of 0 or -1 does.
  TEventRec trouble = Rec(5, "Zone 1", 1, t1);
  trouble.Type1 = "Trouble";
  TEventRec typed1 = Rec(6, "", 1), typed2 = Rec(7, "", 2);
  typed1.Details1 = typed2.Details1 = "Zone";
  // As plain text "10" would come before "9"; the expected -1 puts item 9 first.
  typed1.Type1 = "9";
  typed2.Type1 = "10";
  struct Case {
    const char* what;
    TEventRec a, b;
    int column;
    uint8_t protocol;
    int expected;
  };
  // Rows outside the ordering are not treated symmetrically: as first argument they give 0, as
  // second -1, whatever the labels. With equal times, the order number decides under protocol 1
  // but not under protocol 2, which gives 0.
  const Case cases[] = {
      {"label by value", Rec(1, "Zone 2", 9), Rec(2, "Zone 10", 1), forms::pecLabel, 0, -1},
      {"label ignores case", Rec(1, "zone 3", 1), Rec(2, "ZONE 3", 2), forms::pecLabel, 0, -1},
      {"equal labels by order", Rec(1, "Door", 12), Rec(2, "Door", 3), forms::pecLabel, 0, 1},
      {"placeholder first", Rec(-1, "Zone 9", 1), Rec(2, "Zone 1", 1), forms::pecLabel, 0, 0},
      {"placeholder second", Rec(1, "Zone 9", 1), Rec(-1, "Zone 1", 1), forms::pecLabel, 0, -1},
      {"unfilled first", Rec(0, "Zone 9", 1), Rec(2, "Zone 1", 1), forms::pecLabel, 0, 0},
      {"unfilled second", Rec(1, "Zone 9", 1), Rec(0, "Zone 1", 1), forms::pecLabel, 0, -1},
      {"trouble first", trouble, Rec(2, "Zone 0", 1), forms::pecLabel, 0, 0},
      {"trouble second", Rec(2, "Zone 9", 1), trouble, forms::pecLabel, 0, -1},
      {"time, old protocol", Rec(1, "", 1, t2), Rec(2, "", 2, t1), forms::pecDateTime, 1, 1},
      {"equal time by order", Rec(1, "", 8, t1), Rec(2, "", 7, t1), forms::pecDateTime, 1, 1},
      {"equal time, new protocol", Rec(1, "", 8, t1), Rec(2, "", 7, t1), forms::pecDateTime, 2, 0},
      {"type by item number", typed1, typed2, forms::pecType, 0, -1},
      {"order column", Rec(1, "", 30), Rec(2, "", 4), forms::pecOrder, 0, 1},
      {"time without offset", Rec(1, "", 1, t2), Rec(2, "", 2, t1), forms::pecTimeNoOffset, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sign(ComparePanelEventRows(c.a, c.b, c.column, c.protocol)), c.expected) << c.what;

  // A new protocol orders the time column by the panel's own time.
  TEventRec early = Rec(1, "", 1, t2), late = Rec(2, "", 2, t1);
  // The two time fields now disagree, so swapping only the protocol must flip the sign.
  early.TimeOffset = t1;
  late.TimeOffset = t2;
  EXPECT_LT(ComparePanelEventRows(early, late, forms::pecDateTime, 2), 0);
  EXPECT_GT(ComparePanelEventRows(early, late, forms::pecDateTime, 1), 0);
}

TEST(PanelEventRules, DateAndTimeSearchMatching) {
  const platform::DateTime value = platform::EncodeDateTime(2026, 5, 14, 13, 45, 30);
  struct Case {
    const char* what;
    platform::DateTime search;
    bool matches;
  };
  // Day zero is 1899-12-30, so a search value on that day holds only a time and one without a
  // fraction only a date. Times match by the minute: 13:45:59 finds 13:45:30, 13:46 does not.
  const Case cases[] = {
      {"date only, same day", platform::EncodeDateTime(2026, 5, 14), true},
      {"date only, other day", platform::EncodeDateTime(2026, 5, 15), false},
      {"time only, any day", platform::EncodeDateTime(1899, 12, 30, 13, 45), true},
      {"time only, seconds do not count", platform::EncodeDateTime(1899, 12, 30, 13, 45, 59), true},
      {"time only, other minute", platform::EncodeDateTime(1899, 12, 30, 13, 46), false},
      {"date and time", platform::EncodeDateTime(2026, 5, 14, 13, 45, 1), true},
      {"date and other time", platform::EncodeDateTime(2026, 5, 14, 14, 45), false},
      {"time and other date", platform::EncodeDateTime(2026, 5, 13, 13, 45), false},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::MatchesDateTimeSearch(value, c.search), c.matches) << c.what;

  // ID 77 and order number 5 differ on purpose, to show which of them an order search reads.
  TEventRec rec = Rec(77, "Front door", 5, value);
  rec.Details1 = "Zone";
  rec.Type1 = "12";
  EXPECT_TRUE(forms::MatchesPanelEventSearch(rec, forms::pecLabel, "DOOR", 0, false));
  EXPECT_TRUE(forms::MatchesPanelEventSearch(rec, forms::pecType, "zone: 12", 0, false));  // the shown text
  EXPECT_FALSE(forms::MatchesPanelEventSearch(rec, forms::pecOrder, "77", 0, false));
  EXPECT_TRUE(forms::MatchesPanelEventSearch(rec, forms::pecOrder, "77", 0, true));  // F3: the row's ID
  // This column never matches here, even with the row's exact time.
  EXPECT_FALSE(forms::MatchesPanelEventSearch(rec, forms::pecTimeNoOffset, "", value, true));
}

TEST(PanelEventRules, CheckFilterItemsCases) {
  struct Case {
    const char* what;
    std::vector<bool> marks;  // after the click
    int index;
    std::vector<bool> kept;
    std::vector<int32_t> banks;
  };
  // Item 0 stands for all events and item n for bank n - 1, so items 1 and 2 give banks 0 and 1.
  // Checking a bank clears item 0, and unchecking the last bank sets it again. An empty bank list
  // means no limit by bank.
  const Case cases[] = {
      {"security checked", {true, true, false, false}, 1, {false, true, false, false}, {0}},
      {"security unchecked again", {false, false, false, false}, 1, {true, false, false, false}, {}},
      {"all checked again", {true, true, false, true}, 0, {true, false, false, false}, {}},
      {"access added", {false, true, true, false}, 2, {false, true, true, false}, {0, 1}},
      {"all unchecked with a bank left", {false, false, true, false}, 0, {false, false, true, false}, {1}},
  };
  for (const Case& c : cases) {
    // CheckFilterItems changes the marks in place, so it works on a copy of the constant case.
    std::vector<bool> marks = c.marks;
    forms::CheckFilterItems(marks, c.index);
    EXPECT_EQ(marks, c.kept) << c.what;
    const receiver::TPanelEventFilter filter = forms::PanelEventBankFilter(marks);
    EXPECT_EQ(filter.EventBanks, c.banks) << c.what;
    // Whatever the marks, the filter asks for status 0, which leaves out events marked deleted.
    EXPECT_EQ(filter.EventStatus, 0) << c.what;
  }
  // Items from 6 on never reach a filter.
  EXPECT_EQ(forms::PanelEventBankFilter({false, false, false, false, false, false, true}).EventBanks,
            std::vector<int32_t>{});
}
