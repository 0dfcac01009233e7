// The panel-event tables on a receiver database of a test's own folder, the language code
// page 1251, and a keypad map whose character 1 is the ü of code page 1252: rows are written
// to a panel's table and read back into the display record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/keypad_charsets.h"
#include "foundation/language_manager.h"
#include "platform/guid.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/tests/database_test_folder.h"
#include "receiver/datamodule/panel_event_tables.h"

namespace panel_event_store {

class TPanelEventStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = database_test::MakeTestFolder("panel_events");
    Open();
    savedCodePage_ = foundation::CurrentCodePage;
    foundation::CurrentCodePage = 1251;
    foundation::FillDefaultCharsetMap(map_);
    map_[0xFC] = 0x01;
  }
  void TearDown() override {
    foundation::CurrentCodePage = savedCodePage_;
    tables_.reset();
    db_.CloseAllTables();
    std::filesystem::remove_all(root_);
  }
  void Open() { db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/"); }
  std::unique_ptr<receiver::TPanelEventTables> NewTables() {
    return std::make_unique<receiver::TPanelEventTables>(
        [this]() -> receiver::TSQLiteConnection* { return db_.IsOpen() ? &db_.Connection() : nullptr; });
  }
  int64_t TableCount() {
    return std::stoll(db_.Connection().QueryText("SELECT count(*) FROM sqlite_master WHERE type = 'table'").value());
  }
  // The row with the code pages packed into EventExtra, written and read back; its record.
  receiver::TEventRec StoreAndRead(receiver::TPanelEventRow row, receiver::TEventCodePages pages,
                                   receiver::TPanelEventRow* stored = nullptr) {
    pages.ToExtraData();
    row.EventExtra = pages.ExtraData;
    receiver::TPanelEventTable* table = tables_->GetPanelEventTable(panel_);
    const auto back = table->Read(table->Insert(row));
    if (stored) *stored = *back;
    receiver::TEventRec rec;
    receiver::InitPanelEventRecord(rec);
    tables_->FillPanelEventRecord(*back, &rec, map_, 1252);
    return rec;
  }

  std::filesystem::path root_;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TPanelEventTables> tables_ = NewTables();
  platform::Guid panel_ = platform::CreateGuid();
  uint16_t savedCodePage_ = 1252;
  foundation::TCharsetMap map_{};
};

}  // namespace panel_event_store
