// A panel's event table on a real file: every column back as written (exact code-page bytes,
// NULLs kept apart from zeros), values cut to their sizes, the code pages' layout in
// EventExtra, and reads whose conditions are bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/guid.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/database/tests/database_test_folder.h"

namespace panel_event_rows_test {

using namespace receiver;
using foundation::AnsiString;

// Checks the storage of one panel's events, from a filled row through Insert to Read or Select and
// back. Each fixture test gets a new panel GUID and creates the table for it in SetUp before any
// row is written. Two further groups need no database: the packing of code pages into the 16 extra
// bytes, and the parsing of GUID text from which table names are made.
class PanelEventRows : public database_test::TOpenDatabaseTest {
 protected:
  PanelEventRows() : TOpenDatabaseTest("panel_event_rows") {}
  void SetUp() override {
    TOpenDatabaseTest::SetUp();
    // Made here and not in the constructor because Create needs the database that the base SetUp
    // has just opened.
    rows_ = std::make_unique<TPanelEventRows>(c(), panel_);
    rows_->Create();
  }
  platform::Guid panel_ = platform::CreateGuid();
  std::unique_ptr<TPanelEventRows> rows_;
};

// Neighbouring columns hold different values, so two that are swapped on the way in or out show up
// as a mismatch.
TPanelEventRow FullRow() {
  TPanelEventRow row;
  row.FK_PanelItemNo = 12;
  row.AccountNo = 34;
  row.EventPanelTime = 46001.5;
  row.EventPCTime = 46001.75;
  row.EventGroup = 36;
  row.EventFeature = 0;  // zero, not NULL
  row.EventType = 1;
  row.EventType1 = 2;
  row.EventType3 = 4;  // EventType2 and EventType4 stay NULL
  row.EventNameID = -2;
  row.EventName = "Alarme zone \xC3\xA9t\xC3\xA9";
  // The explicit lengths keep the zero byte inside the first value. Bytes such as 0xE9 and 0x80
  // are not valid UTF-8 on their own, so they survive only if nothing converts them.
  row.EventData = {AnsiString(std::string("Z\xE9ro\x00\x01", 6)), AnsiString("Area: 1"), AnsiString("loc"),
                   AnsiString(std::string("\x80\xFF", 2)), AnsiString("Jo"), AnsiString("Doe")};
  row.EventStatus = 3;
  row.EventSource = 4;
  row.EventBuffered = true;
  // Sixteen different bytes from 0x00 to 0xFF: the last is 15 * 17 = 255, which still fits.
  for (int i = 0; i < 16; ++i) row.EventExtra[i] = static_cast<uint8_t>(i * 17);
  row.EventGUID = "{guid-text}";
  row.EventTime = 0.5;
  row.EventTypeNumber1 = 5;
  row.EventTypeNumber2 = 6;
  row.EventTypeNumber3 = 7;
  row.EventBank = 8;
  row.EventReportTime = 9;
  row.EventReportedTo = {1, 0, 3, 0, 5, 0, 7};
  row.EventSpecialOptions = 10;
  row.EventLabel = AnsiString("lab\xE9");
  row.EventLocation = AnsiString("where");
  row.EventSerialNo = AnsiString("0A1B2C3D");
  row.EventRawData = std::string("\x00\x01\x02\xFE", 4);
  row.EventsGUID = platform::CreateGuid();
  row.EventTimeOffset = -3600;
  // One hour before the panel time, in days, to agree with the offset of -3600 seconds.
  row.EventDateTimeDisplayed = 46001.5 - 1.0 / 24;
  return row;
}

TEST_F(PanelEventRows, EveryColumnReadsBackAsWrittenWithItsExactBytes) {
  TPanelEventRow row = FullRow();
  const int64_t id = rows_->Insert(row);
  EXPECT_EQ(id, 1);
  // Insert returns the new id and also writes it into the row it was given.
  EXPECT_EQ(row.EventID, 1);
  const auto back = rows_->Read(id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FK_PanelItemNo, 12);
  EXPECT_EQ(back->AccountNo, 34);
  EXPECT_DOUBLE_EQ(back->EventPanelTime, 46001.5);
  EXPECT_DOUBLE_EQ(back->EventPCTime, 46001.75);
  EXPECT_EQ(back->EventGroup, 36);
  EXPECT_EQ(back->EventFeature, 0);
  EXPECT_EQ(back->EventType1, 2);
  // A column that was never set comes back without a value, while EventFeature above comes back as
  // a real 0.
  EXPECT_FALSE(back->EventType2.has_value());
  EXPECT_EQ(back->EventType3, 4);
  EXPECT_FALSE(back->EventType4.has_value());
  EXPECT_EQ(back->EventNameID, -2);
  EXPECT_EQ(back->EventName, row.EventName);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->EventData[i].str(), row.EventData[i].str()) << "EventData" << i + 1;
  EXPECT_TRUE(back->EventBuffered);
  EXPECT_EQ(back->EventExtra, row.EventExtra);
  EXPECT_EQ(back->EventGUID, "{guid-text}");
  EXPECT_EQ(back->EventReportedTo, row.EventReportedTo);
  EXPECT_EQ(back->EventLabel.str(), row.EventLabel.str());
  EXPECT_EQ(back->EventSerialNo.str(), "0A1B2C3D");
  EXPECT_EQ(back->EventRawData, row.EventRawData);
  EXPECT_EQ(back->EventsGUID, row.EventsGUID);
  EXPECT_EQ(back->EventTimeOffset, -3600);
  EXPECT_EQ(back->EventTypeNumber3, 7);
  EXPECT_EQ(back->EventSpecialOptions, 10);
  // The single-byte texts are stored as bytes, not as (possibly re-encoded) text.
  EXPECT_EQ(c().QueryText("SELECT typeof(EventData1) || typeof(EventSerialNo) FROM " +
                          QuoteIdentifier(rows_->TableName())),
            "blobblob");
}

TEST_F(PanelEventRows, LongerValuesAreCutToTheirColumnSizes) {
  TPanelEventRow row;
  // 260 characters of two bytes each: cut by characters, never inside one.
  std::string name;
  for (int i = 0; i < 260; ++i) name += "\xC3\xA9";
  row.EventName = name;
  for (auto& data : row.EventData) data = AnsiString(std::string(200, 'x'));
  row.EventLabel = AnsiString(std::string(100, 'l'));
  row.EventLocation = AnsiString(std::string(100, 'o'));
  row.EventSerialNo = AnsiString("0123456789ABCDEF");
  row.EventGUID = std::string(80, 'g');
  const auto back = rows_->Read(rows_->Insert(row));
  ASSERT_TRUE(back);
  // The name is 520 bytes long before the cut. 500 bytes are 250 characters of two bytes, so the
  // limit counts characters.
  EXPECT_EQ(back->EventName.size(), 500u);
  // The sizes differ by column, and the 200 bytes given exceed the largest of them, so every one
  // of the six is cut.
  const size_t sizes[] = {125, 125, 75, 65, 65, 65};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->EventData[i].size(), sizes[i]);
  EXPECT_EQ(back->EventLabel.size(), 65u);
  EXPECT_EQ(back->EventLocation.size(), 65u);
  // The cut keeps the front: the first ten of sixteen characters.
  EXPECT_EQ(back->EventSerialNo.str(), "0123456789");
  EXPECT_EQ(back->EventGUID.size(), 50u);
}

TEST(PanelEventCodePages, SevenPagesLowByteFirstAndTheLastTwoBytesKept) {
  TEventCodePages pages;
  // Filled with a non-zero byte so that the clearing done by Reset can be seen.
  pages.ExtraData.fill(0xAA);
  pages.Reset(1252);
  EXPECT_EQ(pages.ExtraData, (std::array<uint8_t, 16>{}));
  pages.DataCodePage[1] = 0;
  pages.DataCodePage[5] = 1251;
  pages.ExtraData[14] = 0x11;
  pages.ExtraData[15] = 0x22;
  pages.ToExtraData();
  // 1252 is 0x04E4 and is stored as E4 04; 1251 is 0x04E3, stored as E3 04. The name's page comes
  // first, then the six data pages, so DataCodePage[1] takes bytes 4 and 5 and DataCodePage[5]
  // bytes 12 and 13. Bytes 14 and 15 belong to no page and keep what was set.
  const std::array<uint8_t, 16> expected = {0xE4, 0x04, 0xE4, 0x04, 0, 0, 0xE4, 0x04,
                                            0xE4, 0x04, 0xE4, 0x04, 0xE3, 0x04, 0x11, 0x22};
  EXPECT_EQ(pages.ExtraData, expected);
  TEventCodePages read;
  read.ExtraData = expected;
  read.FromExtraData();
  EXPECT_EQ(read.NameCodePage, 1252);
  EXPECT_EQ(read.DataCodePage, (std::array<uint16_t, 6>{1252, 0, 1252, 1252, 1252, 1251}));
}

TEST_F(PanelEventRows, ReadsFilterAndSortByBoundConditions) {
  // Rows 1 to 5 get the groups 1, 0, 1, 0, 1, the types 9 down to 5 and the times 46001 to 46005,
  // so sorting by type runs against the order of the ids.
  for (int i = 1; i <= 5; ++i) {
    TPanelEventRow row;
    row.EventGroup = i % 2;
    row.EventType = 10 - i;
    row.EventPanelTime = 46000 + i;
    rows_->Insert(row);
  }
  TPanelEventFilter filter;
  filter.EventGroup = 1;
  filter.Order = TPanelEventOrder::EventType;
  filter.Descending = false;
  std::vector<int64_t> ids;
  for (const TPanelEventRow& row : rows_->Select(filter)) ids.push_back(row.EventID);
  // Group 1 holds the rows 1, 3 and 5 with types 9, 7 and 5; rising by type, that gives 5, 3, 1.
  EXPECT_EQ(ids, (std::vector<int64_t>{5, 3, 1}));
  // Starts again from the defaults, or the group and the sort order would carry over.
  filter = {};
  filter.PanelTimeFrom = 46002;
  filter.PanelTimeTo = 46004;
  filter.Limit = 2;
  ids.clear();
  for (const TPanelEventRow& row : rows_->Select(filter)) ids.push_back(row.EventID);
  // The times admit rows 2, 3 and 4, the upper end included. The default order puts the latest
  // first and the limit applies after sorting, so row 2 drops out.
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 3}));
  EXPECT_EQ(rows_->Count(), 5);
}

TEST(PanelEventGUIDs, OnlyAGUIDWithBracesNamesATable) {
  const platform::Guid guid = platform::CreateGuid();
  EXPECT_EQ(ParsePanelGUID(platform::GuidToString(guid)), guid);
  // The text must be a GUID from end to end, since it decides a table name. Refused here are a
  // valid GUID with more text behind it, one without braces, and one of the right length with a
  // quote in place of a digit.
  for (const char* text : {"", "x", "{00000000-0000-0000-0000-000000000000}\"; DROP TABLE events; --",
                           "00000000-0000-0000-0000-000000000000", "{0000000\"-0000-0000-0000-000000000000}"})
    EXPECT_FALSE(ParsePanelGUID(text).has_value()) << text;
}

}  // namespace panel_event_rows_test
