/*
 * Checks an in-memory table: locating, sorting, bookmarks, change notices and display texts. All
 * tests but the last work on four records that Fill adds in Id order 1 to 4, so a row order or a
 * current record can be compared as plain numbers. Ids reads the rows in the order now in force,
 * while CurrentId reads the record the table stands on. The tests check the two separately,
 * because a new order must move rows without changing the current record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/edits/mem_table.h"

namespace controls {
namespace mem_table_test {

// Id, Name, Count, Flag, Price, Notes (memo).
void Fill(TMemTable& t) {
  // The order of these calls fixes the field indexes used later: 0 is Id in Ids and CurrentId, 1
  // is Name and 2 is Count in SetFieldValue.
  t.AddField("Id", TFieldType::ftInteger);
  t.AddField("Name", TFieldType::ftString);
  t.AddField("Count", TFieldType::ftInteger);
  t.AddField("Flag", TFieldType::ftBoolean);
  t.AddField("Price", TFieldType::ftFloat);
  t.AddField("Notes", TFieldType::ftMemo);
  t.Open();
  t.AppendRecord({int64_t{1}, std::string("bert"), int64_t{12}, true, 2.5, std::string("x")});
  t.AppendRecord({int64_t{2}, std::string("Anna"), int64_t{2}, false, 1.25, std::string("y")});
  // The null Count here and the null Price in the next record serve the cases that locate or sort
  // by an empty value.
  t.AppendRecord({int64_t{3}, std::string("dana"), TFieldValue{}, true, -3.0, std::string("z")});
  t.AppendRecord({int64_t{4}, std::string("Bernd"), int64_t{1}, false, TFieldValue{}, std::string("w")});
}

std::vector<int64_t> Ids(const TMemTable& t) {
  std::vector<int64_t> out;
  // Rows count from 0 here, while RecNo and SetRecNo count from 1.
  for (int r = 0; r < t.RecordCount(); ++r) out.push_back(std::get<int64_t>(t.ValueAt(r, 0)));
  return out;
}

int64_t CurrentId(const TMemTable& t) { return std::get<int64_t>(t.Value(0)); }

TEST(MemTable, LocateByKindOfFieldAndOption) {
  struct Case {
    const char* Fields;
    std::vector<TFieldValue> Keys;
    unsigned Options;
    int64_t Found;  // 0: not found
  };
  // Where several records match, the first wins: "BER" fits both "bert" (1) and "Bernd" (4) and
  // finds 1. With two fields both keys must match the same record: true with a null Count finds 3,
  // while true with 2 finds nothing, as the record with Count 2 has Flag false.
  const Case cases[] = {
      {"Name", {std::string("BER")}, loCaseInsensitive | loPartialKey, 1},
      {"Name", {std::string("BER")}, loPartialKey, 0},  // case counts without the option
      {"Name", {std::string("bern")}, loCaseInsensitive | loPartialKey, 4},
      {"Name", {std::string("bern")}, loCaseInsensitive, 0},  // a whole key must match
      {"name", {std::string("anna")}, loCaseInsensitive, 2},  // field names without case
      {"Count", {std::string("12")}, loCaseInsensitive | loPartialKey, 1},
      {"Count", {std::string("1")}, loCaseInsensitive | loPartialKey, 4},  // numbers match whole
      {"Count", {std::string("-")}, loPartialKey, 0},                      // not a number
      {"Count", {TFieldValue{}}, 0, 3},                                    // the empty value
      {"Flag", {std::string("0")}, loPartialKey, 2},
      {"Flag", {std::string("1")}, loPartialKey, 1},
      {"Price", {std::string("-3")}, loPartialKey, 3},
      {"Price", {TFieldValue{}}, 0, 4},
      {"Flag;Count", {true, TFieldValue{}}, 0, 3},
      {"Flag;Count", {true, int64_t{2}}, 0, 0},
      {"Nope", {std::string("x")}, 0, 0},
  };
  for (const Case& c : cases) {
    TMemTable t;
    Fill(t);
    // Starting away from the first record shows that a failed locate neither moves nor rewinds.
    t.SetRecNo(2);
    const bool found = t.Locate(c.Fields, c.Keys, c.Options);
    EXPECT_EQ(found, c.Found != 0) << c.Fields;
    EXPECT_EQ(CurrentId(t), c.Found ? c.Found : 2) << c.Fields << ": a failed locate stays";
  }
}

TEST(MemTable, OrdersByFieldNamesOrIndexKeepingTheCurrentRecord) {
  TMemTable t;
  Fill(t);
  t.SetRecNo(2);  // Id 2
  t.SetIndexFieldNames("Name");
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{2, 4, 1, 3}));  // case counts: "Anna" "Bernd" "bert" "dana"
  EXPECT_EQ(CurrentId(t), 2);
  EXPECT_EQ(t.RecNo(), 1);

  // Without case, descending, "bert" comes before "Bernd" because t is greater than n, hence 3, 1,
  // 4, 2.
  t.AddIndex("w2wTempIndex", "Name", ixDescending | ixCaseInsensitive);
  t.SetIndexName("w2wTempIndex");
  EXPECT_TRUE(t.IndexFieldNames().empty());
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{3, 1, 4, 2}));
  EXPECT_EQ(t.IndexFields("w2wTempIndex"), "Name");

  // A null sorts first ascending; an edit that moves the record re-sorts.
  t.SetIndexFieldNames("Count");
  EXPECT_TRUE(t.IndexName().empty());
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{3, 4, 2, 1}));
  // The first row is now record 3 with its null Count; 99 is the largest Count, so posting sends
  // it to the end.
  t.SetRecNo(1);
  t.Edit();
  t.SetFieldValue(2, int64_t{99});
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{3, 4, 2, 1})) << "not before the post";
  t.Post();
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{4, 2, 1, 3}));
  EXPECT_EQ(CurrentId(t), 3);

  // Deleting the current index goes back to insertion order.
  t.SetIndexName("w2wTempIndex");
  t.DeleteIndex("w2wTempIndex");
  EXPECT_FALSE(t.HasIndex("w2wTempIndex"));
  EXPECT_TRUE(t.IndexName().empty());
  EXPECT_EQ(Ids(t), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST(MemTable, BookmarksFollowRecordsUntilDeleted) {
  TMemTable t;
  Fill(t);
  t.SetRecNo(3);
  const TBookmark dana = t.Bookmark();
  t.SetIndexFieldNames("Name");
  ASSERT_TRUE(t.GotoBookmark(dana));
  EXPECT_EQ(CurrentId(t), 3);
  // Delete takes the current record, which the bookmark has just made record 3.
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(dana));
  EXPECT_FALSE(t.GotoBookmark(dana));
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST(MemTable, DisabledControlsHearOneSummaryAndAfterScrollStillRuns) {
  TMemTable t;
  Fill(t);
  std::vector<TTableChange> heard;
  t.AddObserver([&](TTableChange c, int, int) { heard.push_back(c); });
  int scrolls = 0;
  t.AfterScroll = [&](TMemTable&) { ++scrolls; };

  t.DisableControls();
  t.DisableControls();
  // Each SetRecNo runs AfterScroll even while controls are disabled; the edits and posts add no
  // runs, so four moves count four.
  for (int r = 1; r <= 4; ++r) {
    t.SetRecNo(r);
    t.Edit();
    t.SetFieldValue(1, std::string("n"));
    t.Post();
  }
  t.EnableControls();
  EXPECT_TRUE(heard.empty()) << "still disabled once";
  EXPECT_EQ(scrolls, 4);
  // The disables nest: only the second enable matches the first disable and lets the collected
  // changes out.
  t.EnableControls();
  EXPECT_EQ(heard, (std::vector<TTableChange>{TTableChange::AllRows, TTableChange::Scrolled}));

  heard.clear();
  t.Edit();
  t.SetFieldValue(1, std::string("m"));
  t.Post();
  EXPECT_EQ(heard, (std::vector<TTableChange>{TTableChange::Field, TTableChange::Row}));
  EXPECT_THROW(t.SetFieldValue(1, std::string("no edit state")), std::logic_error);
}

TEST(MemTable, DisplayTexts) {
  EXPECT_EQ(FieldDisplayText(TFieldType::ftInteger, int64_t{-12}), "-12");
  EXPECT_EQ(FieldDisplayText(TFieldType::ftBoolean, true), "True");
  EXPECT_EQ(FieldDisplayText(TFieldType::ftFloat, 2.5), "2.5");
  // The whole part counts days, with 2.0 as 1900-01-01, and the fraction is the part of a day:
  // 0.75 is 18:00.
  EXPECT_EQ(FieldDisplayText(TFieldType::ftDateTime, 45000.75), "2023-03-15 18:00:00");
  EXPECT_EQ(FieldDisplayText(TFieldType::ftDateTime, 2.0), "1900-01-01 00:00:00");
  EXPECT_EQ(FieldDisplayText(TFieldType::ftMemo, std::string("long")), "(MEMO)");
  EXPECT_EQ(FieldDisplayText(TFieldType::ftString, TFieldValue{}), "");
}

}  // namespace mem_table_test
}  // namespace controls
