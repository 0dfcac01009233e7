// The panel-event history end to end, offscreen: a host window embeds it in its events tab
// and opens it as the monitoring window does, on a data module with its panel-event tables
// in a real SQLite file and a fake site manager. Live events come through the data module's
// save-event path.
#include "forms/panel_history/panel_events_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "comm/events/custom_event.h"
#include "controls/tree/string_tree.h"
#include "forms/ev_progress_bar_form.h"
#include "forms/panel_history/batch_pacer.h"
#include "forms/panel_history/panel_history_site_manager.h"
#include "foundation/app_message.h"
#include "foundation/keypad_charsets.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_reader.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_services.h"
#include "receiver/datamodule/testing/fake_panel_model.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace panel_events_form_test {

using controls::TVirtualNode;
using receiver::TPanelEventRow;
namespace fs = std::filesystem;

using fake_panel_model::TFakePanelModel;

// The site manager: hears of saved live events from the data module and raises its own
// event, as the real one does; a panel is selected and connected.
class TFakeSiteManager : public receiver::ISiteManager, public forms::IPanelHistorySiteManager {
 public:
  int MonitoringUpdates = 0;
  receiver::TAccount Account;

  void DeletePanelFromSite(int32_t) override {}
  void NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) override {
    if (OnSaveEventToTable) OnSaveEventToTable(this, EventID, Event.Buffered);
  }
  bool Exiting() const override { return false; }
  void* SelectedPanel() const override { return const_cast<TFakeSiteManager*>(this); }
  int32_t NXConnectionStatus(receiver::TPanelInfo*) override { return 2; }
  receiver::TAccount* GetAccount(int32_t, bool) override { return &Account; }
  void UpdateMonitoringStatus(receiver::TAccount*) override { ++MonitoringUpdates; }
};

// The monitoring window's part: the history in its events tab, the count on the tab, Init
// each time the tab is shown, UpdateGrid after an upload of the panel's buffered events.
class THostWindow : public QWidget {
 public:
  THostWindow(receiver::TDMHalvionReceiver& DM, TFakeSiteManager& Sites, receiver::TPanelInfo& Panel)
      : FPanel(Panel) {
    Tabs = new QTabWidget(this);
    Tabs->addTab(new QWidget, "Status");
    EventsTab = new QWidget;
    Tabs->addTab(EventsTab, "Events");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tabs);
    History = new forms::TfrmPanelEvents(EventsTab, DM, &Sites);
    auto* fill = new QVBoxLayout(EventsTab);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(History);
    History->OnEventCountChanged = [this](QObject*, int Count) {
      Counts.push_back(Count);
      Tabs->setTabText(1, QString("Events (%1)").arg(Count));
    };
    QObject::connect(Tabs, &QTabWidget::currentChanged, this, [this](int Index) {
      if (Index == 1) {
        History->Init(7, FPanel.ItemNo, &FPanel);
        History->show();
      }
    });
  }
  void ShowEvents() { Tabs->setCurrentIndex(1); }
  void UploadFinished() { History->UpdateGrid(); }

  QTabWidget* Tabs;
  QWidget* EventsTab;
  forms::TfrmPanelEvents* History;
  std::vector<int> Counts;

 private:
  receiver::TPanelInfo& FPanel;
};

struct MessageRecorder {
  std::vector<std::string> Messages;
  MessageRecorder() {
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
      Messages.push_back(Msg);
      return foundation::mrOk;
    });
  }
  ~MessageRecorder() { foundation::SetAppMessageHook({}); }
};

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > TimeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class PanelEventHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("panel_history");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    receiver::ConnectPanelEventTables(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->SiteManager = &sites_;
    panel_.ItemNo = 3;
    panel_.ProductID = 42014;
    panel_.Name = panel_.LabelName = "Warehouse";
    panel_.Guid = platform::CreateGuid();
    panel_.LinkedObject = &model_;
  }
  void TearDown() override {
    host_.reset();
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  receiver::TPanelEventTable& Table() { return *dm_->PanelEventTables->GetPanelEventTable(panel_.Guid); }

  // Rows with ascending ids and times; bank i % 3; labels "Zone n" with n = i % 20.
  void Fill(int Shown, int Deleted = 0) {
    Table();  // made before the rows' transaction
    receiver::TSQLiteTransaction transaction(db_.Connection());
    for (int i = 0; i < Shown + Deleted; ++i) {
      TPanelEventRow row;
      row.FK_PanelItemNo = panel_.ItemNo;
      row.EventPanelTime = 46000.0 + i / 1440.0;
      row.EventNameID = i + 1;
      row.EventBank = i % 3;
      row.EventStatus = i < Shown ? 0 : 1;
      row.EventData[0] = foundation::AnsiString("Zone " + std::to_string(i % 20));
      Table().Insert(row);
      bank_[row.EventID] = row.EventBank;
      if (row.EventStatus == 0) shown_.push_back(row.EventID);
    }
    transaction.Commit();
  }
  void Open() {
    host_ = std::make_unique<THostWindow>(*dm_, sites_, panel_);
    host_->resize(900, 600);
    host_->show();
    History().Loader->OnBatch = [this](int Done) { loadBatches_.push_back(Done); };
    host_->ShowEvents();
  }
  forms::TfrmPanelEvents& History() { return *host_->History; }
  controls::TVirtualStringTree& Tree() { return *History().VSTEventTree; }
  bool Loaded() {
    return PumpUntil([this] { return History().CurrentFilter() && !History().WorkersRunning(); });
  }
  std::vector<int64_t> TreeIDs() {
    std::vector<int64_t> ids;
    for (TVirtualNode* n = Tree().GetFirst(); n; n = Tree().GetNext(n)) ids.push_back(History().EventRec(n)->ID);
    return ids;
  }
  int64_t ShownInTable() {
    receiver::TPanelEventFilter shown;
    shown.EventStatus = 0;
    return Table().Count(shown);
  }
  void SelectFirst(int Count) {
    int i = 0;
    for (TVirtualNode* n = Tree().GetFirst(); n && i < Count; n = Tree().GetNext(n), ++i) Tree().SetSelected(n, true);
  }

  fs::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  TFakeSiteManager sites_;
  TFakePanelModel model_;
  receiver::TPanelInfo panel_;
  std::unique_ptr<THostWindow> host_;
  std::map<int64_t, int32_t> bank_;
  std::vector<int64_t> shown_;
  std::vector<int> loadBatches_;
};

}  // namespace panel_events_form_test

using namespace panel_events_form_test;

// 12,000 shown rows (and deleted ones, which never show): the count is 12,000 and the tree
// holds the newest 10,001, loaded 101 a batch, sorted newest first.
TEST_F(PanelEventHistory, ListsTheNewestRowsUpToTheCapAndCountsAll) {
  Fill(12000, 40);
  Open();
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(History().EventCount(), 12000);
  ASSERT_FALSE(host_->Counts.empty());
  EXPECT_EQ(host_->Counts.front(), 12000);
  EXPECT_EQ(host_->Counts.back(), 12000);
  EXPECT_EQ(host_->Tabs->tabText(1), "Events (12000)");
  ASSERT_EQ(Tree().RootNodeCount(), 10001);
  std::vector<int64_t> newest(shown_.end() - 10001, shown_.end());
  std::vector<int64_t> ids = TreeIDs();
  std::vector<int64_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, newest);
  EXPECT_EQ(ids.front(), shown_.back());  // newest first after the sort
  ASSERT_EQ(loadBatches_.size(), 100u);
  EXPECT_EQ(loadBatches_.front(), 101);
  EXPECT_EQ(loadBatches_.back(), 2);
  EXPECT_EQ(sites_.MonitoringUpdates, 1);
  // The rows carry the table's values.
  EXPECT_EQ(Tree().Text(Tree().GetFirst(), forms::pecLabel).toStdString(), "Zone " + std::to_string((12000 - 1) % 20));
}

// "Security Events" lists bank 0 alone; unchecking it again lists every bank; the same
// filter applied again loads nothing.
TEST_F(PanelEventHistory, SecurityEventsListBankZeroOnly) {
  Fill(3000);
  Open();
  ASSERT_TRUE(Loaded());
  auto* items = static_cast<QStandardItemModel*>(History().cbEventFilter->model());
  items->item(1)->setCheckState(Qt::Checked);
  const size_t counted = host_->Counts.size();
  History().WMApplyEventFilter(1);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(items->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(History().CurrentFilter()->EventBanks, std::vector<int32_t>{0});
  EXPECT_EQ(Tree().RootNodeCount(), 1000);
  // The load reports the filter's count; the recount after it the panel's shown events.
  ASSERT_GT(host_->Counts.size(), counted);
  EXPECT_EQ(host_->Counts[counted], 1000);
  EXPECT_EQ(host_->Counts.back(), 3000);
  for (int64_t id : TreeIDs()) ASSERT_EQ(bank_[id], 0) << id;

  const size_t batches = loadBatches_.size();
  History().ApplyFilter();  // the same filter
  EXPECT_FALSE(History().Loader->Running());
  EXPECT_EQ(loadBatches_.size(), batches);

  items->item(1)->setCheckState(Qt::Unchecked);
  History().WMApplyEventFilter(1);
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(items->item(0)->checkState(), Qt::Checked);
  EXPECT_TRUE(History().CurrentFilter()->EventBanks.empty());
  EXPECT_EQ(Tree().RootNodeCount(), 3000);
}

// 150 rows load in two batches (101 and 49); a label sort puts Zone 2 before Zone 10; a
// live event saved through the data module's save path appears with the count.
TEST_F(PanelEventHistory, SmallTableLiveEventAndLabelSort) {
  Fill(150);
  Open();
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(loadBatches_, (std::vector<int>{101, 49}));

  History().HeaderClick(forms::pecLabel);
  std::vector<std::string> labels;
  for (TVirtualNode* n = Tree().GetFirst(); n; n = Tree().GetNext(n))
    labels.push_back(Tree().Text(n, forms::pecLabel).toStdString());
  const auto zone2 = std::find(labels.begin(), labels.end(), "Zone 2");
  const auto zone10 = std::find(labels.begin(), labels.end(), "Zone 10");
  EXPECT_LT(zone2, zone10);
  // Equal labels follow their order numbers.
  std::vector<int64_t> orders;
  for (TVirtualNode* n = Tree().GetFirst(); n; n = Tree().GetNext(n))
    if (Tree().Text(n, forms::pecLabel) == "Zone 2") orders.push_back(History().EventRec(n)->EvSequence);
  EXPECT_TRUE(std::is_sorted(orders.begin(), orders.end()));

  comm::TNXCustomEvent event;
  event.PanelInfoRef = &panel_;
  event.PanelItemNo = static_cast<uint32_t>(panel_.ItemNo);
  event.EventID = 999;
  event.GroupID = 0;
  event.SubGroupID = 5;
  event.DateTime = 46500.5;
  event.Buffered = false;
  event.Bank = 0;
  bool saved = false;
  receiver::SavePanelEvent(*dm_, receiver::TPanelFamily::Y43, event, saved);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(dm_->WaitForStoredEvents());  // the window hears of the row after its commit
  EXPECT_EQ(Tree().RootNodeCount(), 151);
  EXPECT_EQ(History().EventCount(), 151);
  EXPECT_EQ(host_->Counts.back(), 151);
  const receiver::TEventRec* added = History().EventRec(Tree().GetLast());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->EvSequence, 999);
}

// A sort while loading pauses the loader; it resumes where the table stands.
TEST_F(PanelEventHistory, SortWhileLoadingPausesAndResumes) {
  Fill(1000);
  Open();
  ASSERT_TRUE(PumpUntil([this] { return loadBatches_.size() >= 2; }));
  ASSERT_TRUE(History().Loader->Running());
  History().HeaderClick(forms::pecOrder);
  EXPECT_TRUE(History().Loader->Running());
  EXPECT_FALSE(History().Loader->Paused());
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(Tree().RootNodeCount(), 1000);
  std::vector<int64_t> sorted = TreeIDs();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, shown_);
}

// 250 selected rows leave the tree 100, 100 and 50 a batch, then are marked deleted in
// batches of 100, 100 and 50; the bar reaches 250, the progress window closes, the count is
// 11,750 and a reload keeps them out.
TEST_F(PanelEventHistory, DeletingSelectedRowsMarksThemInBatches) {
  Fill(12000);
  Open();
  ASSERT_TRUE(Loaded());
  std::vector<int> removed, marked, bar;
  History().DeleteSelectedWorker->OnBatch = [&](int Done) { removed.push_back(Done); };
  History().MarkDeletedWorker->OnBatch = [&](int Done) {
    marked.push_back(Done);
    bar.push_back(History().ProgressForm->ProgressBarEv->value());
  };
  SelectFirst(250);
  const std::vector<int64_t> all = TreeIDs();
  const std::set<int64_t> chosen(all.begin(), all.begin() + 250);
  History().DeleteSelectedEvents();
  EXPECT_TRUE(History().ProgressForm->isVisible());
  EXPECT_FALSE(History().Deleteselectedevents1->isEnabled());
  EXPECT_EQ(History().ProgressForm->ProgressBarEv->maximum(), 250);
  ASSERT_TRUE(PumpUntil([this] { return !History().WorkersRunning() && History().DeletionQueue().empty() &&
                                        !History().ProgressForm->isVisible(); }));
  EXPECT_EQ(removed, (std::vector<int>{100, 100, 50}));
  EXPECT_EQ(marked, (std::vector<int>{100, 100, 50}));
  EXPECT_EQ(bar, (std::vector<int>{100, 200, 250}));
  EXPECT_TRUE(History().Deleteselectedevents1->isEnabled());
  EXPECT_EQ(Tree().RootNodeCount(), 10001 - 250);
  EXPECT_EQ(ShownInTable(), 11750);
  EXPECT_EQ(host_->Counts.back(), 11750);
  for (int64_t id : chosen) ASSERT_EQ(Table().Read(id)->EventStatus, 1) << id;

  host_->UploadFinished();  // a reload
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(Tree().RootNodeCount(), 10001);
  for (int64_t id : TreeIDs()) ASSERT_EQ(chosen.count(id), 0u) << id;
}

// A mark-deleted batch that fails is rolled back as a whole: its rows stay stored as shown,
// the tree shows them again, their ids stay queued, and the operator is told.
TEST_F(PanelEventHistory, AFailedMarkBatchRollsBackAndReloads) {
  Fill(600);
  Open();
  ASSERT_TRUE(Loaded());
  MessageRecorder messages;
  SelectFirst(250);
  const std::vector<int64_t> all = TreeIDs();
  // Rows leave the tree from the end of the selection, so the third batch holds the first 50
  // rows; one of them is a row the database refuses to change.
  const int64_t refused = all[20];
  db_.Connection().Execute("CREATE TRIGGER refuse_mark BEFORE UPDATE ON " +
                           receiver::QuoteIdentifier(receiver::PanelEventTableName(panel_.Guid)) +
                           " WHEN NEW.EventID = " + std::to_string(refused) +
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  History().DeleteSelectedEvents();
  ASSERT_TRUE(PumpUntil([&] { return !messages.Messages.empty() && !History().WorkersRunning(); }));
  EXPECT_EQ(messages.Messages.size(), 1u);
  EXPECT_FALSE(History().ProgressForm->isVisible());
  EXPECT_TRUE(History().Deleteselectedevents1->isEnabled());
  EXPECT_EQ(ShownInTable(), 600 - 200);
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(Table().Read(all[i])->EventStatus, 0) << i;
  EXPECT_EQ(History().DeletionQueue().size(), 50u);
  ASSERT_TRUE(Loaded());
  const std::vector<int64_t> reloaded = TreeIDs();
  const std::set<int64_t> listed(reloaded.begin(), reloaded.end());
  EXPECT_EQ(listed.size(), 400u);
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(listed.count(all[i]), 1u) << i;
}

// The purge worker removes the queued events from the table, 100 a batch.
TEST_F(PanelEventHistory, PurgeRemovesQueuedRowsInBatches) {
  Fill(300);
  Open();
  ASSERT_TRUE(Loaded());
  std::vector<int> purged;
  History().PurgeWorker->OnBatch = [&](int Done) { purged.push_back(Done); };
  for (int i = 0; i < 230; ++i) History().PurgeQueue().push_back(shown_[i]);
  History().PurgeQueue().push_back(999999);  // no such row: it only leaves the queue
  History().StartThreads();
  ASSERT_TRUE(PumpUntil([this] { return !History().PurgeWorker->Running(); }));
  EXPECT_EQ(purged, (std::vector<int>{100, 100, 31}));
  EXPECT_TRUE(History().PurgeQueue().empty());
  EXPECT_EQ(Table().Count(), 70);
}

// Closing the host during a load stops every worker with the window: nothing runs or
// reaches the freed window afterwards, and the data module's and site manager's events no
// longer lead to it.
TEST_F(PanelEventHistory, ClosingTheHostDuringALoadLeavesNothingRunning) {
  Fill(5000);
  Open();
  ASSERT_TRUE(PumpUntil([this] { return loadBatches_.size() >= 3; }));
  QPointer<forms::TBatchPacer> loader = History().Loader;
  ASSERT_TRUE(loader->Running());
  const size_t batches = loadBatches_.size();
  host_.reset();
  EXPECT_TRUE(loader.isNull());
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(loadBatches_.size(), batches);
  EXPECT_FALSE(dm_->Events.OnRefreshEventGrid);
  EXPECT_FALSE(sites_.OnSaveEventToTable);
  comm::TNXCustomEvent event;
  event.PanelInfoRef = &panel_;
  event.Buffered = false;
  bool saved = false;
  receiver::SavePanelEvent(*dm_, receiver::TPanelFamily::Y43, event, saved);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(dm_->WaitForStoredEvents());
}

// Holds the data module's database reader on a read of its own until released.
class ReaderHold {
 public:
  explicit ReaderHold(receiver::TDatabaseReader& Reader) {
    Reader.Add([this](receiver::TSQLiteConnection&) {
      std::unique_lock lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  ~ReaderHold() { Release(); }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
};

// The count and the pages are read off the window's thread: while the reader is held up the
// window keeps turning its event loop with the load outstanding and nothing listed; once
// the reader goes on, the load completes. A window closed while its read is outstanding is
// not reached by the result.
TEST_F(PanelEventHistory, TheWindowKeepsTurningWhileItsRowsAreRead) {
  Fill(300);
  receiver::TDatabaseReader* reader = dm_->DatabaseReader();
  ASSERT_NE(reader, nullptr);
  {
    ReaderHold hold(*reader);
    Open();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(History().WorkersRunning());
    EXPECT_EQ(Tree().RootNodeCount(), 0);
    hold.Release();
    ASSERT_TRUE(Loaded());
  }
  EXPECT_EQ(History().EventCount(), 300);
  EXPECT_EQ(Tree().RootNodeCount(), 300);
  EXPECT_EQ(loadBatches_, (std::vector<int>{101, 101, 98}));

  {
    ReaderHold hold(*reader);
    History().UpdateGrid();
    EXPECT_TRUE(History().WorkersRunning());
    host_.reset();
    hold.Release();
    bool done = false;
    reader->Add([&done](receiver::TSQLiteConnection&) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [&done] { done = true; }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
  }
}

// The column menu: a hidden column whose entry is marked stays hidden on the first click
// (the mark goes), the second click shows it. A column dragged onto the first place goes
// back.
TEST_F(PanelEventHistory, ColumnMenuAndFirstColumn) {
  Fill(10);
  Open();
  ASSERT_TRUE(Loaded());
  QAction* label = History().ColumnEntries[forms::pecLabel];
  QHeaderView* header = Tree().header();
  ASSERT_TRUE(label->isChecked());
  ASSERT_TRUE(header->isSectionHidden(forms::pecLabel));
  label->trigger();
  EXPECT_FALSE(label->isChecked());
  EXPECT_TRUE(header->isSectionHidden(forms::pecLabel));
  label->trigger();
  EXPECT_TRUE(label->isChecked());
  EXPECT_FALSE(header->isSectionHidden(forms::pecLabel));
  EXPECT_FALSE(History().ColumnEntries[forms::pecTimeNoOffset]->isChecked());

  const int serialAt = header->visualIndex(forms::pecSerial);
  header->moveSection(serialAt, 0);
  EXPECT_EQ(header->logicalIndex(0), forms::pecDateTime);
  EXPECT_EQ(header->visualIndex(forms::pecSerial), serialAt);
}
