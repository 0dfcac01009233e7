// Saving the panel events that the site manager reads out of panels: a delivery (a
// serialized event list) goes through OnNewEvents, Add, the save-event thread, the
// hand-over to the main thread, the family's decoder and details, and the insert into the
// panel's table of a real SQLite file (write-ahead log, synchronous FULL).
//
// 1. Deliveries of 1, 100 and 10,000 events of a Y43, a WQ1550 and an OLA panel: rows per
//    second and the time from Add to the last row committed (the rows go through the
//    database writer's group commit), in three rounds taking turns with the ceilings. Beside them, in the same run:
//    the save routine called directly in the main thread (no thread, no hand-over), the
//    table's own Insert alone, and prepared INSERTs of the same rows into a second file
//    with the same pragmas, one transaction per row and all rows in one transaction.
// 2. The database open and the creation of the next panel table with 1,000 panel tables
//    present.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/events/custom_event.h"
#include "comm/events/event_list.h"
#include "foundation/application_environment.h"
#include "foundation/keypad_charsets.h"
#include "foundation/language_manager.h"
#include "panel/panel_base.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_callbacks.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace receiver;
namespace fs = std::filesystem;

double SecondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double MsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The run's own folder for settings and database files.
fs::path MakeInstallation(const std::string& tag) {
  const fs::path root = fs::temp_directory_path() / ("hrvs_panel_save_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* sub : {"Ini", "DefData"}) fs::create_directories(root / sub);
  setenv("HRVS_DATA_DIR", (root / "share").c_str(), 1);
  foundation::ApplicationEnvironment.FolderDocGUIDIni = (root / "Ini").string() + "/";
  foundation::ApplicationEnvironment.FolderDocuments = (root / "docs").string() + "/";
  return root;
}
std::string DataOf(const fs::path& root) { return (root / "Data").string() + "/"; }
std::string DefDataOf(const fs::path& root) { return (root / "DefData").string() + "/"; }

// A bare panel: the default keypad map and code page 1252.
class TBenchPanelModel : public panel::THalvion_Panel {};

// The site manager: hears of every saved live event; its labels are the numbered defaults.
class TBenchSiteManager : public ISiteManager {
 public:
  TSiteManagerEvents Events;
  uint32_t LastEventID = 0;
  int64_t Saved = 0;
  void DeletePanelFromSite(int32_t) override {}
  void NotifyNewEventSavedToDatabase(int64_t, comm::TNXCustomEvent& Event) override {
    LastEventID = Event.EventID;
    ++Saved;
  }
};

// A delivery of N events of the panel: zone events with the zone, a label and a serial.
foundation::TMemoryStream Delivery(size_t count, uint32_t firstID) {
  comm::TNXEventList list;
  for (size_t i = 0; i < count; ++i) {
    auto event = std::make_unique<comm::TNXCustomEvent>();
    event->EventID = firstID + static_cast<uint32_t>(i);
    event->GroupID = static_cast<uint16_t>(i % 3);
    event->SubGroupID = static_cast<uint16_t>(1 + i % 32);
    event->AreaNo = 1;
    event->DateTime = 46000.25 + static_cast<double>(i) / 86400;
    event->RawData().Write("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    auto zone = std::make_unique<comm::TNXParamNumber>();
    zone->ParamType = 1;
    zone->Number = 1 + static_cast<uint32_t>(i % 32);
    event->ParamList().Add(std::move(zone));
    auto label = std::make_unique<comm::TNXParamString>();
    label->ParamType = 82;
    label->Text = "Zone label " + std::to_string(i % 32);
    event->ParamList().Add(std::move(label));
    auto serial = std::make_unique<comm::TNXParamSerialNo>();
    serial->ParamType = 80;
    serial->SerialNo = "0A1B2C3D";
    event->ParamList().Add(std::move(serial));
    list.Add(std::move(event));
  }
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  return stream;
}

struct TFamilyPanel {
  const char* name;
  TPanelFamily family;
  uint16_t productID;
};
constexpr TFamilyPanel kPanels[] = {
    {"Y43", TPanelFamily::Y43, 42014}, {"WQ1550", TPanelFamily::WQ1550, 45397}, {"OLA", TPanelFamily::OLA, 41216}};
constexpr size_t kSizes[] = {1, 100, 10'000};

// Prepared INSERTs of the rows of one table into a table of the same design in another file.
struct TPreparedCeiling {
  double perRowTxRowsPerSecond = 0, oneTxRowsPerSecond = 0;
};

TPreparedCeiling PreparedCeiling(TSQLiteConnection& source, const std::string& sourceTable, TReceiverDatabase& target) {
  // The rows as SQLite values, read before the clock starts.
  std::vector<std::vector<sqlite3_value*>> rows;
  {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(source.Handle(), ("SELECT * FROM " + QuoteIdentifier(sourceTable)).c_str(), -1, &raw, nullptr);
    while (sqlite3_step(raw) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < sqlite3_column_count(raw); ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(raw, c)));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(raw);
  }
  TPreparedCeiling result;
  if (rows.empty()) return result;
  sqlite3* db = target.Connection().Handle();
  const auto run = [&](bool oneTransaction) {
    const platform::Guid guid = platform::CreateGuid();
    TPanelEventRows table(target.Connection(), guid);
    table.Create();
    std::string sql = "INSERT INTO " + QuoteIdentifier(table.TableName()) + " VALUES (";
    for (size_t c = 0; c < rows[0].size(); ++c) sql += c ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
    const auto start = Clock::now();
    if (oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& row : rows) {
      if (!oneTransaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_bind_null(insert, 1);  // a new EventID
      for (size_t c = 1; c < row.size(); ++c) sqlite3_bind_value(insert, static_cast<int>(c + 1), row[c]);
      sqlite3_step(insert);
      sqlite3_reset(insert);
      if (!oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = SecondsOf(Clock::now() - start);
    sqlite3_finalize(insert);
    return static_cast<double>(rows.size()) / seconds;
  };
  result.perRowTxRowsPerSecond = run(false);
  result.oneTxRowsPerSecond = run(true);
  for (auto& row : rows)
    for (sqlite3_value* v : row) sqlite3_value_free(v);
  return result;
}

void SavePath() {
  std::printf("1. Deliveries through Add, the save-event thread, the hand-over, decoder, details and insert\n");
  std::printf("   (medians of 3 rounds taking turns; the last column: the path against one transaction, target for\n"
              "   10,000 events >= 50%%)\n");
  std::printf("   %-7s %7s | %12s %14s | %12s %12s | %12s %12s | %6s\n", "family", "events", "path rows/s",
              "Add->last ms", "direct rows/s", "Insert rows/s", "prep 1tx/row", "prep 1 tx", "path");
  const fs::path root = MakeInstallation("path");
  const fs::path ceilingRoot = root / "ceiling";
  TReceiverDatabase db;
  db.OpenAllTables(DataOf(root), DefDataOf(root));
  TReceiverDatabase ceiling;
  ceiling.OpenAllTables(DataOf(ceilingRoot), DefDataOf(ceilingRoot));

  platform::MainLoop loop;
  TLoopMainThread mainThread(loop);
  TDMHalvionReceiver dm(mainThread, quiet_driver::QuietDriver());
  ConnectPanelEventTables(dm);
  ConnectSaveEventThread(dm);
  if (dm.DataModuleCreate() != 0) {
    std::printf("   the data module did not start\n");
    return;
  }
  dm.SetReceiverDatabase(&db);
  TBenchSiteManager sites;
  TBenchPanelModel model;
  dm.SiteManager = &sites;
  TSiteManagerCallbacks callbacks(dm);
  callbacks.Connect(sites.Events);

  uint32_t nextID = 1;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (const TFamilyPanel& family : kPanels) {
    for (size_t size : kSizes) {
      // Three rounds taking turns: the path, then its ceilings on the rows it wrote.
      std::vector<double> pathRates, tookMs, directRates, insertRates, perRowRates, oneTxRates;
      for (int round = 0; round < 3; ++round) {
        // The save path, on a panel of its own.
        TAccount account;
        account.ItemNo = 1;
        TPanelInfo& info = *account.PanelInfo();
        info.ItemNo = static_cast<int32_t>(nextID);
        info.ProductID = family.productID;
        info.Name = family.name;
        info.Guid = platform::CreateGuid();
        info.LinkedObject = &model;
        foundation::TMemoryStream stream = Delivery(size, nextID);
        const uint32_t lastID = nextID + static_cast<uint32_t>(size) - 1;
        nextID += static_cast<uint32_t>(size);
        bool result = false;
        const int64_t savedBefore = sites.Saved;
        const auto start = Clock::now();
        sites.Events.OnNewEvents(&sites, &account, stream, false, result);
        // The site manager hears of the last row after its commit.
        loop.RunUntil([&] { return sites.LastEventID == lastID; }, 600'000);
        const auto took = Clock::now() - start;
        pathRates.push_back(static_cast<double>(sites.Saved - savedBefore) / SecondsOf(took));
        tookMs.push_back(MsOf(took));

        // The save routine alone, in the main thread, to the last commit.
        TPanelInfo direct;
        direct.ItemNo = info.ItemNo;
        direct.ProductID = info.ProductID;
        direct.Name = info.Name;
        direct.LinkedObject = info.LinkedObject;
        direct.Guid = platform::CreateGuid();
        comm::TNXEventList events;
        stream.SetPosition(0);
        events.LoadFromStream(stream);
        dm.PanelEventTables->GetPanelEventTable(direct.Guid);
        const auto directStart = Clock::now();
        for (int i = 0; i < events.Count(); ++i) {
          comm::TNXCustomEvent* event = events.GetItems(i);
          event->PanelInfoRef = &direct;
          bool saved = false;
          SavePanelEvent(dm, family.family, *event, saved);
        }
        dm.WaitForStoredEvents(600'000);
        directRates.push_back(static_cast<double>(events.Count()) / SecondsOf(Clock::now() - directStart));

        // The table's Insert alone (one transaction each), with the rows the path wrote.
        TPanelEventRows written(db.Connection(), info.Guid);
        TPanelEventFilter all;
        all.Descending = false;
        std::vector<TPanelEventRow> rows = written.Select(all);
        TPanelEventRows again(db.Connection(), platform::CreateGuid());
        again.Create();
        const auto insertStart = Clock::now();
        for (TPanelEventRow& row : rows) again.Insert(row);
        insertRates.push_back(static_cast<double>(rows.size()) / SecondsOf(Clock::now() - insertStart));

        const TPreparedCeiling prepared = PreparedCeiling(db.Connection(), written.TableName(), ceiling);
        perRowRates.push_back(prepared.perRowTxRowsPerSecond);
        oneTxRates.push_back(prepared.oneTxRowsPerSecond);
      }
      std::printf("   %-7s %7zu | %12.0f %14.1f | %12.0f %12.0f | %12.0f %12.0f | %5.1f%%\n", family.name, size,
                  median(pathRates), median(tookMs), median(directRates), median(insertRates), median(perRowRates),
                  median(oneTxRates), 100.0 * median(pathRates) / median(oneTxRates));
      std::fflush(stdout);
    }
  }
  TSiteManagerCallbacks::Disconnect(sites.Events);
  dm.DataModuleDestroy();
  ceiling.CloseAllTables();
  db.CloseAllTables();
  fs::remove_all(root);
}

void ManyTables() {
  constexpr int kTables = 1000;
  std::printf("2. %d panel tables present\n", kTables);
  const fs::path root = MakeInstallation("tables");
  {
    TReceiverDatabase db;
    db.OpenAllTables(DataOf(root), DefDataOf(root));
    const auto start = Clock::now();
    for (int i = 0; i < kTables; ++i) TPanelEventRows(db.Connection(), platform::CreateGuid()).Create();
    std::printf("   making them: %.1f ms per table\n", MsOf(Clock::now() - start) / kTables);
    db.CloseAllTables();
  }
  TReceiverDatabase db;
  const auto openStart = Clock::now();
  db.OpenAllTables(DataOf(root), DefDataOf(root));
  const auto opened = Clock::now() - openStart;
  TPanelEventTables tables([&db]() -> TSQLiteConnection* { return &db.Connection(); });
  const auto createStart = Clock::now();
  TPanelEventTable* next = tables.GetPanelEventTable(platform::CreateGuid());
  const auto created = Clock::now() - createStart;
  std::printf("   database open: %.1f ms; the next panel table (%s): %.1f ms\n", MsOf(opened),
              next ? "made" : "FAILED", MsOf(created));
  db.CloseAllTables();
  fs::remove_all(root);
}

}  // namespace

int main() {
  comm::RegisterCommEventClasses();
  foundation::CurrentCodePage = 1252;
  SavePath();
  ManyTables();
  return 0;
}
