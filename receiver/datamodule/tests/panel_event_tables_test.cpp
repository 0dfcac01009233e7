// The panel-event tables on a real receiver database: one table object per panel, kept
// across the closing and reopening of the file; GUID texts that are no GUID never reach
// SQL; rows read back into the display record with their code pages, LCD decoding and time
// offsets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "foundation/keypad_charsets.h"
#include "foundation/language_manager.h"
#include "platform/guid.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/tests/panel_event_store.h"

namespace panel_event_tables_test {

using namespace receiver;
using foundation::AnsiString;

using PanelEventTables = panel_event_store::TPanelEventStoreTest;

TEST_F(PanelEventTables, APanelHasOneTableThatOutlivesClosingTheDatabase) {
  TPanelEventTable* first = tables_->GetPanelEventTable(panel_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TableName(), "PanelEvents_" + platform::GuidToString(panel_));
  EXPECT_EQ(tables_->GetPanelEventTable(platform::GuidToString(panel_)), first);
  EXPECT_EQ(tables_->Count(), 1);
  // The name the module gives the object: a new job id, then the caller's name purged.
  TPanelEventTable* other = tables_->GetPanelEventTable(platform::CreateGuid(), "a.b c");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->ComponentName().substr(0, 2), "E_");
  EXPECT_EQ(other->ComponentName().substr(other->ComponentName().size() - 4), "_abc");
  EXPECT_NE(first->ComponentName(), other->ComponentName());
  TPanelEventRow row;
  row.EventNameID = 77;
  first->Insert(row);

  // Closed and opened again: the table is opened with its rows, not made anew.
  tables_.reset();
  db_.CloseAllTables();
  Open();
  tables_ = NewTables();
  TPanelEventTable* again = tables_->GetPanelEventTable(panel_);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Count(), 1);
  ASSERT_TRUE(again->Read(1));
  EXPECT_EQ(again->Read(1)->EventNameID, 77);
  TPanelEventRow next;
  EXPECT_EQ(again->Insert(next), 2);

  // A purged panel's table leaves the list; the shown panel then is none.
  tables_->GetTablePanelEventsName(&panel_);
  EXPECT_EQ(tables_->CurrentTable(), again);
  EXPECT_TRUE(tables_->ClosePanelEventTable(again->TableName()));
  EXPECT_EQ(tables_->CurrentTable(), nullptr);
  EXPECT_EQ(tables_->Count(), 0);
  EXPECT_FALSE(tables_->ClosePanelEventTable(PanelEventTableName(panel_)));
}

TEST_F(PanelEventTables, AGUIDTextThatIsNoGUIDIsRefusedBeforeAnySQL) {
  const int64_t before = TableCount();
  const std::string guid = platform::GuidToString(panel_);
  const std::vector<std::string> texts = {guid + "\"; DROP TABLE events; --", "x\" ; DROP TABLE accounts; --",
                                         guid.substr(1, 36), ""};
  for (const std::string& text : texts) {
    EXPECT_EQ(tables_->GetPanelEventTable(text), nullptr) << text;
  }
  EXPECT_EQ(TableCount(), before);
  EXPECT_TRUE(db_.Connection().TableExists("events"));
  EXPECT_EQ(tables_->Count(), 0);
}

TEST_F(PanelEventTables, WithoutAnOpenDatabaseNoTableIsHad) {
  db_.CloseAllTables();
  EXPECT_EQ(tables_->GetPanelEventTable(panel_), nullptr);
  EXPECT_EQ(tables_->Count(), 0);
  Open();
  EXPECT_NE(tables_->GetPanelEventTable(panel_), nullptr);
}

TEST_F(PanelEventTables, TheShownPanelIsNotPointedAtAgain) {
  tables_->GetTablePanelEventsName(nullptr);
  EXPECT_EQ(tables_->CurrentTable(), nullptr);
  tables_->GetTablePanelEventsName(&panel_);
  TPanelEventTable* shown = tables_->CurrentTable();
  ASSERT_NE(shown, nullptr);
  tables_->GetTablePanelEventsName(&panel_);
  EXPECT_EQ(tables_->CurrentTable(), shown);
  EXPECT_EQ(tables_->Count(), 1);
}

TEST_F(PanelEventTables, TheModulesSlotsMakeCloseAndFreeTheTables) {
  platform::MainLoop loop;
  receiver::TLoopMainThread main(loop);
  TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
  ConnectPanelEventTables(dm);
  dm.SetReceiverDatabase(&db_);
  EXPECT_EQ(dm.PanelEventTables, nullptr);
  dm.Slots.StartPanelEventTables(dm);
  ASSERT_NE(dm.PanelEventTables, nullptr);
  dm.PanelEventTables->CodePages.Reset(1252);
  dm.Slots.ResetEventCodePages(dm);
  EXPECT_EQ(dm.PanelEventTables->CodePages.DataCodePage[5], 0);
  TPanelEventTable* table = dm.PanelEventTables->GetPanelEventTable(panel_);
  ASSERT_NE(table, nullptr);
  // A purged panel: its table is closed before it is dropped.
  EXPECT_TRUE(dm.Slots.ClosePanelEventTable(dm, PanelEventTableName(panel_)));
  EXPECT_FALSE(dm.Slots.ClosePanelEventTable(dm, PanelEventTableName(panel_)));
  dm.Slots.ReinsertCMSDownEvents(dm);  // no event list before the start: nothing
  dm.Slots.FreePanelEventTables();
  EXPECT_EQ(dm.PanelEventTables, nullptr);
  dm.SetReceiverDatabase(nullptr);
}

// ---- Reading a row into the display record ----

using PanelEventRecord = panel_event_store::TPanelEventStoreTest;

TEST_F(PanelEventRecord, CodePagesLCDBytesAndTheTimeOffsetGiveTheRecord) {
  TPanelEventRow row;
  row.EventPanelTime = 46001.5;
  row.EventTimeOffset = -3600;
  row.EventGroup = 3;
  row.EventFeature = 19;  // a card feature
  row.EventType1 = 1;
  row.EventType2 = 2;
  row.EventTypeNumber1 = 12;
  row.EventNameID = -5;
  row.EventName = "Accès refusé";
  row.EventGUID = "{row}";
  row.EventBuffered = true;
  row.EventSerialNo = AnsiString("0A0B0C0D");
  row.EventData[0] = AnsiString("Z\x01");                                       // LCD bytes
  row.EventData[2] = foundation::UnicodeToAnsiCP("Карта 7", 1251);               // language
  row.EventData[3] = foundation::UnicodeToAnsiCP("Ωμέγα", 1253);                // its own page
  row.EventData[4] = foundation::UnicodeToAnsiCP("Иван", 1251);
  row.EventData[5] = foundation::UnicodeToAnsiCP("Jürgen", 1252);
  TEventCodePages pages;
  pages.Reset(0);
  pages.DataCodePage = {0, 1251, 1251, 1253, 1251, 1252};
  pages.NameCodePage = 1251;
  const TEventRec rec = StoreAndRead(row, pages);
  EXPECT_EQ(rec.ID, 1);
  EXPECT_DOUBLE_EQ(rec.TimeOffset, 46001.5);
  EXPECT_NEAR(rec.DateTime, 46001.5 - 1.0 / 24, 1e-9);
  EXPECT_EQ(rec.Name, "Zü");
  EXPECT_EQ(rec.Type1, "12");
  EXPECT_EQ(rec.Type1Constant, 12);
  EXPECT_EQ(rec.Details1, EventKindToText(1, false));
  EXPECT_EQ(rec.Details1Constant, 1);
  EXPECT_EQ(rec.Details2, "0A0B0C0D");
  EXPECT_EQ(rec.Type3, "Accès refusé");
  EXPECT_EQ(rec.Details3, "Card: Карта 7");
  EXPECT_EQ(rec.UserLabel, "Ωμέγα");
  EXPECT_EQ(rec.FirstName, "Иван");
  EXPECT_EQ(rec.LastName, "Jürgen");
  EXPECT_TRUE(rec.EvBuffered);
  EXPECT_EQ(rec.EvSequence, -5);
  EXPECT_EQ(rec.EvGUID, "{row}");
  // The row's code pages are the module's now.
  EXPECT_EQ(tables_->CodePages.DataCodePage[3], 1253);
  EXPECT_EQ(tables_->CodePages.NameCodePage, 1251);
}

TEST_F(PanelEventRecord, DetailsThreeFollowsGroupAndFeature) {
  struct TCase {
    std::optional<int32_t> group, feature, type2;
    const char* data2;
    const char* data3;
    std::string expected;
  };
  const std::string kind2 = EventKindToText(2, true);
  const TCase cases[] = {
      {std::nullopt, 5, 2, "", "c", kind2},            // no group: the word even without text
      {std::nullopt, 5, std::nullopt, "x", "c", ""},   // no kind: nothing
      {4, 110, 2, "x", "  ", ""},                      // card feature, blank card
      {4, 7, 2, "x", "c", kind2 + "x"},                // any other feature
      {4, 7, 2, "", "c", ""},                          // no text in EventData2
      {4, 21, 2, "", "c", "c"},                        // features 20 to 24 fall back to EventData3
      {4, 34, std::nullopt, "", "c", "c"},
  };
  for (const TCase& c : cases) {
    TPanelEventRow row;
    row.EventGroup = c.group;
    row.EventFeature = c.feature;
    row.EventType2 = c.type2;
    row.EventData[1] = AnsiString(c.data2);
    row.EventData[2] = AnsiString(c.data3);
    TEventCodePages pages;
    pages.Reset(1252);
    EXPECT_EQ(StoreAndRead(row, pages).Details3, c.expected) << c.data2 << "/" << c.data3;
  }
}

TEST(PanelEventDateTimeText, ShortDateTwoSpacesAndLongTime) {
  const foundation::TFormatSettings saved = foundation::FormatSettings();
  foundation::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  foundation::FormatSettings().DateSeparator = '.';
  foundation::FormatSettings().LongTimeFormat = "hh:nn:ss";
  // 2025-12-13 08:30:15
  const platform::DateTime value = 46004 + (8 * 3600 + 30 * 60 + 15) / 86400.0;
  EXPECT_EQ(FormatDateTimeEx(value), "13.12.2025  08:30:15");
  foundation::FormatSettings() = saved;
}

}  // namespace panel_event_tables_test
