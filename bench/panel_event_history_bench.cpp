// The panel-event history (offscreen) over a panel table of 100,000 shown rows in a real
// SQLite file: the time to the first batch shown and to the end of the load (10,001 rows,
// sorted), a sort on the label and on the time column, and marking 10,000 selected rows
// deleted, in three rounds, each followed by its ceiling: one UPDATE transaction over the same
// 10,000 ids, their rows shown again before (and, for reference, the same ids in transactions
// of 100, as the window's batches take them). Then one prepared SELECT of 10,001 rows filled through
// FillPanelEventRecord, the ceiling of the load.
//   bench/panel_event_history_bench [rows]   (default 100,000)
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "controls/tree/string_tree.h"
#include "forms/panel_history/batch_pacer.h"
#include "forms/panel_history/panel_event_rules.h"
#include "forms/panel_history/panel_events_form.h"
#include "forms/panel_history/panel_history_site_manager.h"
#include "foundation/application_environment.h"
#include "foundation/keypad_charsets.h"
#include "panel/panel_base.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_services.h"
#include "receiver/eventtexts/panel_event_record.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A bare panel: the default keypad map and code page 1252.
class TBenchPanelModel : public panel::THalvion_Panel {};

class TBenchSiteManager : public forms::IPanelHistorySiteManager {
 public:
  bool Exiting() const override { return false; }
  void* SelectedPanel() const override { return const_cast<TBenchSiteManager*>(this); }
  int32_t NXConnectionStatus(receiver::TPanelInfo*) override { return 0; }
  receiver::TAccount* GetAccount(int32_t, bool) override { return nullptr; }
  void UpdateMonitoringStatus(receiver::TAccount*) override {}
};

// Shows the rows with these ids again (status 0) in one transaction, so that a ceiling marks
// rows that are not marked yet, as the window did.
void Unmark(receiver::TPanelEventTable& Table, const std::vector<int64_t>& Ids) {
  receiver::TSQLiteTransaction transaction(Table.Connection());
  receiver::TSQLiteStatement s = Table.Connection().Prepare(
      "UPDATE " + receiver::QuoteIdentifier(Table.TableName()) + " SET EventStatus = 0 WHERE EventID = ?1");
  for (int64_t id : Ids) {
    s.Reset();
    s.Bind(1, id);
    s.Run();
  }
  transaction.Commit();
}

void PumpUntil(const std::function<bool()>& Done) {
  while (!Done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  constexpr size_t kDeleted = 10000;

  const fs::path root = fs::temp_directory_path() / ("hrvs_panel_history_bench_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Ini");
  fs::create_directories(root / "DefData");
  setenv("HRVS_DATA_DIR", (root / "share").c_str(), 1);
  foundation::ApplicationEnvironment.FolderDocGUIDIni = (root / "Ini").string() + "/";
  foundation::ApplicationEnvironment.FolderDocuments = (root / "docs").string() + "/";
  receiver::TReceiverDatabase db;
  db.OpenAllTables((root / "Data").string() + "/", (root / "DefData").string() + "/");
  {
    platform::MainLoop loop;
    receiver::TLoopMainThread main(loop);
    receiver::TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
    receiver::ConnectPanelEventTables(dm);
    if (dm.DataModuleCreate() != 0) return 1;
    dm.SetReceiverDatabase(&db);
    TBenchPanelModel model;
    TBenchSiteManager sites;
    receiver::TPanelInfo panel;
    panel.ItemNo = 1;
    panel.LabelName = "Bench";
    panel.Guid = platform::CreateGuid();
    panel.LinkedObject = &model;
    receiver::TPanelEventTable& table = *dm.PanelEventTables->GetPanelEventTable(panel.Guid);

    auto t = Clock::now();
    {
      receiver::TSQLiteTransaction transaction(db.Connection());
      for (int i = 0; i < count; ++i) {
        receiver::TPanelEventRow row;
        row.FK_PanelItemNo = 1;
        row.EventPanelTime = 46000.0 + i / 1440.0;
        row.EventNameID = i + 1;
        row.EventBank = i % 3;
        row.EventType1 = 1;
        row.EventTypeNumber1 = i % 64 + 1;
        row.EventName = "Zone alarm";
        row.EventData[0] = foundation::AnsiString("Zone " + std::to_string(i % 500));
        row.EventSerialNo = foundation::AnsiString("A1B2C3D4");
        table.Insert(row);
      }
      transaction.Commit();
    }
    std::printf("panel_event_history_bench: %d rows (stored in %.0f ms)\n", count, Ms(t));

    // Rounds: the window (load, sorts, select, mark deleted), then the ceilings over the
    // same rows and ids; each round's window loads the next rows still shown.
    constexpr int kRounds = 3;
    std::vector<double> deletes, trees, updates, batched, selects;
    for (int round = 0; round < kRounds; ++round) {
      auto window = std::make_unique<forms::TfrmPanelEvents>(nullptr, dm, &sites);
      window->resize(1000, 700);
      window->show();
      int batches = 0;
      double firstMs = -1;
      window->Loader->OnBatch = [&](int) {
        if (++batches == 1) firstMs = Ms(t);
      };
      bool ended = false;
      auto finished = window->Loader->OnEnd;
      window->Loader->OnEnd = [&] {
        finished();
        ended = true;
      };
      t = Clock::now();
      window->Init(1, 1, &panel);
      PumpUntil([&] { return ended; });
      const double loadMs = Ms(t);
      const int listed = window->VSTEventTree->RootNodeCount();
      if (listed < static_cast<int>(kDeleted)) {
        std::printf("  round %d: only %d rows left to show; no more rounds\n", round + 1, listed);
        break;
      }

      t = Clock::now();
      window->HeaderClick(forms::pecLabel);
      const double labelSortMs = Ms(t);
      t = Clock::now();
      window->HeaderClick(forms::pecDateTime);
      const double timeSortMs = Ms(t);

      std::vector<int64_t> ids;
      for (auto* n = window->VSTEventTree->GetFirst(); n && ids.size() < kDeleted;
           n = window->VSTEventTree->GetNext(n))
        ids.push_back(window->EventRec(n)->ID);
      t = Clock::now();
      window->SelectRows(kDeleted);
      const double selectMs = Ms(t);
      bool deleted = false;
      window->OnDeleteEventFinish = [&] { deleted = true; };
      double treeMs = -1;
      window->DeleteSelectedWorker->OnEnd = [&] { treeMs = Ms(t); };
      t = Clock::now();
      window->DeleteSelectedEvents();
      PumpUntil([&] { return deleted; });
      const double deleteMs = Ms(t);
      window.reset();
      std::printf("  round %d: first batch %.1f ms, load ended (%d rows, %d batches, sorted) %.1f ms, sort on the "
                  "label %.1f ms, on the time %.1f ms, select %zu rows %.1f ms\n",
                  round + 1, firstMs, listed, batches, loadMs, labelSortMs, timeSortMs, kDeleted, selectMs);

      // The ceiling: the same ids in one UPDATE transaction, over the same rows shown again
      // first (marking a row already marked changes no index entry: far less work).
      Unmark(table, ids);
      t = Clock::now();
      table.MarkDeleted(ids);
      const double updateMs = Ms(t);
      // For reference: the same ids in the window's batches, 100 ids a transaction.
      Unmark(table, ids);
      t = Clock::now();
      for (size_t i = 0; i < ids.size(); i += 100)
        table.MarkDeleted(std::vector<int64_t>(ids.begin() + static_cast<std::ptrdiff_t>(i),
                                               ids.begin() + static_cast<std::ptrdiff_t>(std::min(i + 100, ids.size()))));
      const double batchedMs = Ms(t);
      std::printf("  round %d: mark %zu rows deleted %.1f ms (out of the tree after %.1f ms) | ceiling: one UPDATE "
                  "transaction %.1f ms | 100-id transactions alone %.1f ms\n",
                  round + 1, kDeleted, deleteMs, treeMs, updateMs, batchedMs);
      deletes.push_back(deleteMs);
      trees.push_back(treeMs);
      updates.push_back(updateMs);
      batched.push_back(batchedMs);
    }

    // The ceiling of the load: the same rows through one prepared SELECT and the display
    // record fill.
    receiver::TPanelEventFilter newest;
    newest.EventStatus = 0;
    newest.Limit = 10001;
    t = Clock::now();
    std::vector<receiver::TPanelEventRow> rows = table.Select(newest);
    std::vector<receiver::TEventRec> recs(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      dm.PanelEventTables->FillPanelEventRecord(rows[i], &recs[i], model.CharsetMap(), model.CodePage());
    const double selectMs = Ms(t);

    std::printf("  ceiling: SELECT + fill of %zu rows %8.1f ms\n", rows.size(), selectMs);
    if (!deletes.empty())
      std::printf("  mark %zu rows deleted (median of %d rounds) %.1f ms (out of the tree after %.1f ms) | ceiling: one "
                "UPDATE transaction %.1f ms | %.1f times | 100-id transactions alone %.1f ms\n",
                kDeleted, static_cast<int>(deletes.size()), Median(deletes), Median(trees), Median(updates),
                Median(deletes) / Median(updates), Median(batched));
    dm.DataModuleDestroy();
  }
  db.CloseAllTables();
  fs::remove_all(root);
  return 0;
}
