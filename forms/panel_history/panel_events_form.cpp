/*
 * Shows one panel's stored events in a tree and lets the user filter, sort, search and delete
 * them. Init binds a panel and queues the first load: ApplyFilter counts the rows, LoadEvents
 * starts the loader, and RequestPage and LoadBatch then take turns reading a page and appending
 * it. ReadRows does these reads on the database reader where there is one and hands the answer
 * back to the window's thread, where FLoadNumber drops answers meant for an earlier load. A
 * deletion runs in two stages: DeleteSelectedBatch takes rows out of the tree and queues their
 * ids, then MarkDeletedBatch writes the marks to the table.
 */
#include "forms/panel_history/panel_events_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "controls/tree/column_search.h"
#include "controls/tree/string_tree.h"
#include "forms/ev_progress_bar_form.h"
#include "forms/form_bases.h"
#include "forms/panel_history/batch_pacer.h"
#include "forms/panel_history/panel_event_rules.h"
#include "forms/panel_history/panel_history_site_manager.h"
#include "foundation/app_message.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "receiver/database/database_reader.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "panel/panel_base.h"
#include "receiver/datamodule/site_manager_services.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

using controls::TSortDirection;
using controls::TVirtualNode;
using controls::TVTColumnOption;

// The texts and starting look of one column: SetupTree uses Shown and Position, FillCaptions uses
// the texts.
struct TColumnSpec {
  int32_t TextID;
  const char* English;
  bool Shown;
  int Position;
  int32_t MenuTextID;  // 0: the menu entry is not translated
  const char* MenuEnglish;
};

// Indexed by TPanelEventColumn, so the entries must keep the order of that enum. The Position
// values must stay a permutation of 0 to 11. With these values the columns shown at the start read
// Date+Time, Description, Additional Information, Serial #, User Label.
constexpr TColumnSpec kColumns[pecColumnCount] = {
    {1399, "Date+Time", true, 0, 1399, "Date+Time"},
    {1401, "Label", false, 1, 233, "Name"},
    {1402, "Type", false, 2, 1402, "Type"},
    {1403, "Location", false, 3, 1403, "Location"},
    {1404, "Serial #", true, 6, 1404, "Serial #"},
    {1405, "Description", true, 4, 1405, "Description"},
    {1406, "Additional Information", true, 5, 1406, "Additional Information"},
    {1407, "User Label", true, 7, 1407, "User Label"},
    {1408, "First Name", false, 8, 1408, "First Name"},
    {1409, "Last Name", false, 9, 1409, "Last Name"},
    {1410, "Order", false, 10, 1410, "Order"},
    {1411, "Date + Time No Offset", false, 11, 0, "Time Offset"},
};

// The bank list's items: "All Events", then the banks 0, 1 and 2.
constexpr struct {
  // The place of an entry, not its text id, decides which bank it stands for, because
  // CheckFilterItems and PanelEventBankFilter work on item indexes.
  int32_t TextID;
  const char* English;
} kFilterItems[] = {{1413, "All Events"}, {1414, "Security Events"}, {1415, "Access Events"}, {1412, "Live Events"}};

// Also the number of selected rows that one batch takes out of the tree.
constexpr int kBatchIDs = 100;  // ids per deletion and purge batch
// While a deletion runs, the tree and its progress paint at most this often: a paint of the
// tree takes several times as long as a batch, so painting at every batch would make the
// painting, not the rows, the work of a deletion.
constexpr int kDeletionPaintMs = 100;

// A deletion's batches before its last commit without waiting for the disk: in write-ahead
// log mode such a commit is whole or absent after a crash, never half, and the next synced
// commit of the log (the deletion's last batch, committed with the connection's own
// setting, or any other writer's) makes it durable with everything before it. Each batch
// otherwise waits for a sync of its own, which is most of a deletion's time. The setting
// comes back when the batch ends: nothing else on the connection runs without the sync.
class TUnsyncedCommits {
 public:
  // Anything unexpected leaves the setting alone: the batch then commits as any other.
  explicit TUnsyncedCommits(receiver::TSQLiteConnection& Db) : FDb(Db) {
    // The old setting is read first and stored in FSetting last, after the change went through.
    // FSetting is therefore filled just when there is something for the destructor to put back.
    try {
      // The reasoning above holds for write-ahead log mode; with any other journal the connection
      // keeps its own setting.
      if (FDb.QueryText("PRAGMA journal_mode").value_or("") != "wal") return;
      std::string setting = FDb.QueryText("PRAGMA synchronous").value_or("");
      if (setting.empty() || setting.find_first_not_of("0123456789") != std::string::npos) return;
      FDb.Execute("PRAGMA synchronous = NORMAL");
      FSetting = std::move(setting);
    } catch (const std::exception&) {
      FSetting.clear();
    }
  }
  ~TUnsyncedCommits() {
    if (FSetting.empty()) return;
    // MarkDeleted may throw while this object is alive, so the destructor can run during
    // unwinding; an exception leaving it then would end the program.
    try {
      FDb.Execute("PRAGMA synchronous = " + FSetting);
    } catch (const std::exception&) {
      // The connection is gone with its setting.
    }
  }
  // A copy would restore the setting a second time, whenever its own life ended.
  TUnsyncedCommits(const TUnsyncedCommits&) = delete;
  TUnsyncedCommits& operator=(const TUnsyncedCommits&) = delete;

 private:
  // Not owned: the connection must outlive this object, whose destructor still uses it.
  receiver::TSQLiteConnection& FDb;
  std::string FSetting;  // the connection's own, a number; empty: left alone
};

}  // namespace

// The order matters: FillCaptions writes to the columns, the menu entries, the filter model and
// the progress form, so it comes after everything that creates them.
TfrmPanelEvents::TfrmPanelEvents(QWidget* Parent, receiver::TDMHalvionReceiver& DM,
                                 IPanelHistorySiteManager* SiteManager)
    : QWidget(Parent), FDM(DM), FSiteManager(SiteManager) {
  setObjectName("frmPanelEvents");
  pnlTooBar = new QWidget(this);
  cbEventFilter = new QComboBox(pnlTooBar);
  FFilterModel = new QStandardItemModel(cbEventFilter);
  cbEventFilter->setModel(FFilterModel);
  auto* bar = new QHBoxLayout(pnlTooBar);
  bar->addWidget(cbEventFilter);
  bar->addStretch();
  pnlTooBar->hide();  // nothing in this window offers the bank filter
  VSTEventTree = new controls::TVirtualStringTree(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlTooBar);
  layout->addWidget(VSTEventTree);
  SetupTree();
  SetupMenus();
  ProgressForm = new TfrmEvProgressBar(this);

  // Turns a batch method into a pacer's callback: the method's return value is the number of rows
  // done, and its More flag tells whether another batch is wanted.
  const auto pacer = [this](int (TfrmPanelEvents::*Batch)(bool&)) {
    return new TBatchPacer(this, [this, Batch] {
      TBatchPacer::TBatch batch;
      batch.Done = (this->*Batch)(batch.More);
      return batch;
    });
  };
  Loader = pacer(&TfrmPanelEvents::LoadBatch);
  Loader->OnEnd = [this] { LoadFinished(); };
  // This worker has no OnEnd because its last batch queues WMStartThread itself, which starts the
  // second stage of the deletion.
  DeleteSelectedWorker = pacer(&TfrmPanelEvents::DeleteSelectedBatch);
  MarkDeletedWorker = pacer(&TfrmPanelEvents::MarkDeletedBatch);
  MarkDeletedWorker->OnEnd = [this] { DeletionFinished(); };
  PurgeWorker = pacer(&TfrmPanelEvents::PurgeBatch);
  // Called from DeletionFinished, so the count is read again after the marks have been written.
  OnDeleteEventFinish = [this] { UpdateUIRecordCount(); };

  // This callback and the site manager's hold a bare pointer to the window, so the destructor has
  // to take both back.
  FDM.Events.OnRefreshEventGrid = [this](receiver::TDMHalvionReceiver&) { UpdateGrid(); };
  if (FSiteManager)
    FSiteManager->OnSaveEventToTable = [this](void* Sender, int64_t EventID, bool Buffered) {
      OnSaveEventToTable(Sender, EventID, Buffered ? 1 : 0);
    };
  FillCaptions();
}

TfrmPanelEvents::~TfrmPanelEvents() {
  // Set before the workers stop, so that a load ending from here on does not sort or update a
  // window that is being torn down; LoadFinished checks it.
  FDestroying = true;
  StopThreads();
  FDM.Events.OnRefreshEventGrid = nullptr;
  if (FSiteManager) FSiteManager->OnSaveEventToTable = nullptr;
  // This has to happen here and not be left to the child widget's own destruction: OnFreeNode
  // refers to this window's members, which are gone by the time Qt deletes the children.
  VSTEventTree->Clear();  // frees the rows' records
}

void TfrmPanelEvents::SetupTree() {
  using controls::TVTSelectionOption;
  // A node's data is a single pointer to a TEventRec on the heap. AppendRow allocates the record
  // and the node owns it until OnFreeNode deletes it.
  VSTEventTree->SetNodeDataSize(sizeof(receiver::TEventRec*));
  for (int c = 0; c < pecColumnCount; ++c) {
    auto* column = VSTEventTree->Header()->AddColumn(QString(), c == pecDateTime ? 150 : 120);
    controls::TVTColumnOptions options = column->Options() + TVTColumnOption::coAllowClick +
                                         TVTColumnOption::coShowSearchBtn + TVTColumnOption::coEnabled;
    options = kColumns[c].Shown ? options + TVTColumnOption::coVisible : options - TVTColumnOption::coVisible;
    options = c == pecDateTime ? options - TVTColumnOption::coDraggable : options + TVTColumnOption::coDraggable;
    if (c == pecDateTime) options = options + TVTColumnOption::coSearchBtnWithDateTime;
    column->SetOptions(options);
  }
  // A second loop, because a position may lie beyond the columns added so far: column 4 goes to
  // position 6, which does not exist while there are five columns.
  for (int c = 0; c < pecColumnCount; ++c) VSTEventTree->Header()->Column(c)->SetPosition(kColumns[c].Position);
  // "Date+Time" stays first: a column dragged onto its place goes back where it was.
  connect(VSTEventTree->header(), &QHeaderView::sectionMoved, this, [this](int Logical, int OldVisual, int NewVisual) {
    // Moving the section back emits sectionMoved again, but then with the old place as NewVisual,
    // so the handler does not repeat itself. A column dragged from place 4 to 0 is moved from 0 to
    // 4, and the nested call sees NewVisual 4.
    if (NewVisual == 0 && Logical != pecDateTime) VSTEventTree->header()->moveSection(NewVisual, OldVisual);
  });
  auto* options = VSTEventTree->TreeOptions();
  options->SetSelectionOptions(options->SelectionOptions() + TVTSelectionOption::toFullRowSelect +
                               TVTSelectionOption::toMultiSelect + TVTSelectionOption::toRightClickSelect);
  VSTEventTree->Header()->SetOptions(VSTEventTree->Header()->Options() + controls::TVTHeaderOption::hoDrag +
                                     controls::TVTHeaderOption::hoShowSortGlyphs);
  VSTEventTree->OnFreeNode = [this](QObject*, TVirtualNode* Node) {
    auto** data = static_cast<receiver::TEventRec**>(VSTEventTree->GetNodeData(Node));
    if (data) {
      delete *data;
      *data = nullptr;
    }
  };
  VSTEventTree->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType,
                                   QString& Text) {
    const receiver::TEventRec* rec = EventRec(Node);
    Text = rec ? QString::fromStdString(PanelEventCellText(*rec, Column)) : QString();
  };
  VSTEventTree->OnCompareNodes = [this](QObject*, TVirtualNode* A, TVirtualNode* B, int Column, int& Result) {
    const receiver::TEventRec* a = EventRec(A);
    const receiver::TEventRec* b = EventRec(B);
    // Without a panel there is no protocol version to choose the order of column 0 by, so Result
    // stays as the tree passed it in.
    if (!FPanelInfo || !a || !b) return;
    Result = ComparePanelEventRows(*a, *b, Column, FPanelInfo->FCOMProtocolVersion);
  };
  VSTEventTree->OnHeaderClick = [this](QObject*, const controls::TVTHeaderHitInfo& Hit) {
    if (Hit.Button == Qt::LeftButton) HeaderClick(Hit.Column);
  };
  VSTEventTree->OnRightClick = [this](QObject*, int16_t X, int16_t Y, const controls::THitInfo&) {
    mnuEvents->popup(VSTEventTree->viewport()->mapToGlobal(QPoint(X, Y)));
  };
  // The tree has the keyboard focus, so its Delete, Escape and F3 keys are caught in eventFilter
  // before the tree handles them.
  VSTEventTree->installEventFilter(this);

  auto* search = VSTEventTree->ColumnSearch();
  // Remembers which column's box was opened last; SearchBoxesClosed compares it with the column
  // that was last searched.
  search->OnColumnSearchBoxOneIsShowing = [this](QObject*, int Column) { FNewColumnSearch = Column; };
  search->OnColumnSearchBoxChange = [this](QObject*, int Column, const QString& Text, platform::DateTime DateTime) {
    // The two search values are kept apart, so typing in a text column's box leaves the last
    // date-time value as it was.
    if (Column == pecDateTime)
      FDateTimeSearch = DateTime;
    else
      FTextSearch = Text.toStdString();
  };
  search->OnColumnSearchBoxKeyDown = [this](QObject*, int Column, const QString& Text, platform::DateTime DateTime,
                                            int& Key, Qt::KeyboardModifiers, bool&) {
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) SearchEnter(Column, Text.toStdString(), DateTime);
  };
  search->OnColumnSearchBoxAllClosed = [this](QObject*, int) { SearchBoxesClosed(); };
}

// The actions are created without texts, which FillCaptions supplies, so that a new Init can
// translate them again.
void TfrmPanelEvents::SetupMenus() {
  mnuEvents = new QMenu(this);
  mnuRefresh = mnuEvents->addAction(QString(), this, [this] { UpdateGrid(); });
  mnuSelectAllEvents = mnuEvents->addAction(QString(), this, [this] { SelectRows(VSTEventTree->RootNodeCount()); });
  Deleteselectedevents1 = mnuEvents->addAction(QString(), this, [this] { DeleteSelectedEvents(); });
  mnuColumnSel = new QMenu(this);
  for (int c = 0; c < pecColumnCount; ++c) {
    QAction* entry = mnuColumnSel->addAction(QString(), this, [this, c] { ToggleColumn(c); });
    entry->setCheckable(true);
    entry->setChecked(c != pecTimeNoOffset);
    // ColumnEntries is indexed by column number, which FillCaptions and ToggleColumn rely on.
    ColumnEntries.push_back(entry);
  }
  VSTEventTree->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTEventTree->header(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { mnuColumnSel->popup(VSTEventTree->header()->mapToGlobal(At)); });
  connect(cbEventFilter, &QComboBox::activated, this, [this](int Index) {
    QStandardItem* item = FFilterModel->item(Index);
    if (!item) return;
    // The mark is flipped before the filter is applied, because CheckFilterItems expects the marks
    // as they are after the click. The rest is queued, so it runs once the combo box has finished
    // with its own signal.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    QMetaObject::invokeMethod(this, [this, Index] { WMApplyEventFilter(Index); }, Qt::QueuedConnection);
  });
}

// Runs at construction and again at every Init. It rebuilds the filter list from nothing, so a
// call also puts the bank filter back to "All Events".
void TfrmPanelEvents::FillCaptions() {
  ApplyLanguageFontToForm(this);
  for (int c = 0; c < pecColumnCount; ++c) {
    VSTEventTree->Header()->Column(c)->SetText(foundation::TranslateQ(kColumns[c].TextID, kColumns[c].English));
    ColumnEntries[c]->setText(kColumns[c].MenuTextID ? foundation::TranslateQ(kColumns[c].MenuTextID, kColumns[c].MenuEnglish)
                                                     : QString(kColumns[c].MenuEnglish));
  }
  mnuRefresh->setText("Refresh");
  mnuSelectAllEvents->setText(foundation::TranslateQ(197, "Select All Events"));
  Deleteselectedevents1->setText(foundation::TranslateQ(356, "Delete selected events"));
  ProgressForm->setWindowTitle(foundation::TranslateQ(1400, "Printing Events"));
  FFilterModel->clear();
  for (const auto& item : kFilterItems) {
    auto* entry = new QStandardItem(foundation::TranslateQ(item.TextID, item.English));
    entry->setCheckable(true);
    // The row is appended after this test, so the model is empty for the first entry alone, and
    // "All Events" starts checked.
    entry->setCheckState(FFilterModel->rowCount() == 0 ? Qt::Checked : Qt::Unchecked);
    FFilterModel->appendRow(entry);
  }
}

// Gives null for a missing node and for a node without a record; callers that may meet either have
// to test the result.
receiver::TEventRec* TfrmPanelEvents::EventRec(TVirtualNode* Node) const {
  if (!Node) return nullptr;
  auto** data = static_cast<receiver::TEventRec**>(VSTEventTree->GetNodeData(Node));
  return data ? *data : nullptr;
}

// Pending reads count as work too, including those whose answer will be dropped because a newer
// load has begun.
bool TfrmPanelEvents::WorkersRunning() const {
  return Loader->Running() || DeleteSelectedWorker->Running() || MarkDeletedWorker->Running() ||
         PurgeWorker->Running() || FReadsPending > 0;
}

template <class Result>
void TfrmPanelEvents::ReadRows(std::function<Result(receiver::TPanelEventRows&)> Read,
                               std::function<void(std::optional<Result>)> Take) {
  // Read may run on the reader's thread and must not touch the window; Take runs on the window's
  // thread. Without a reader, or when the reader refuses the job, both run before ReadRows
  // returns, so a caller must have its own state ready before the call.
  if (!FPanelInfo) return;
  // Copied here so that the job does not need FPanelInfo, which may point to another panel by the
  // time it runs.
  const platform::Guid panel = FPanelInfo->Guid;
  const auto run = [panel, Read](receiver::TSQLiteConnection& Db) -> std::optional<Result> {
    try {
      receiver::TPanelEventRows rows(Db, panel);
      return Read(rows);
    } catch (const std::exception&) {
      // An exception must not escape into the reader's thread; Take receives an empty result
      // instead.
      return std::nullopt;
    }
  };
  receiver::TDatabaseReader* reader = FDM.DatabaseReader();
  receiver::TPanelEventTable* table = PanelTable();
  if (!reader) {
    if (table) Take(run(table->Connection()));
    return;
  }
  QPointer<TfrmPanelEvents> self(this);
  // The load this read belongs to. If it was asked for under number 4 and ApplyFilter has since
  // moved on to 5, its answer is thrown away.
  const uint64_t load = FLoadNumber;
  ++FReadsPending;
  const bool queued = reader->Add([self, load, run, Take](receiver::TSQLiteConnection& Db) {
    std::optional<Result> result = run(Db);
    // The application object outlives every window: the result waits in its queue, and the
    // window is looked for only there, on its own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, load, Take, result = std::move(result)]() mutable {
          if (!self) return;
          // Lowered before the answer is judged, since a dropped answer must end the pending read
          // as well; otherwise WorkersRunning would stay true.
          --self->FReadsPending;
          if (load != self->FLoadNumber || self->FDestroying) return;
          Take(std::move(result));
        },
        Qt::QueuedConnection);
  });
  if (!queued) {
    // A refused job brings no answer, so its count is taken back here and the read is done on the
    // table's own connection.
    --FReadsPending;
    if (table) Take(run(table->Connection()));
  }
}

receiver::TPanelEventTable* TfrmPanelEvents::PanelTable() const {
  // Null without a bound panel or without the set of tables; callers treat that as nothing to do
  // or as a failure.
  if (!FPanelInfo || !FDM.PanelEventTables) return nullptr;
  return FDM.PanelEventTables->GetPanelEventTable(FPanelInfo->Guid, FPanelInfo->LabelName);
}

std::vector<bool> TfrmPanelEvents::FilterMarks() const {
  std::vector<bool> marks;
  for (int i = 0; i < FFilterModel->rowCount(); ++i) marks.push_back(FFilterModel->item(i)->checkState() == Qt::Checked);
  return marks;
}

void TfrmPanelEvents::SetFilterMarks(const std::vector<bool>& Marks) {
  // Stops at the shorter of the two lists, so a mark without an item, or an item without a mark,
  // is left alone.
  for (int i = 0; i < FFilterModel->rowCount() && i < static_cast<int>(Marks.size()); ++i)
    FFilterModel->item(i)->setCheckState(Marks[i] ? Qt::Checked : Qt::Unchecked);
}

// ---- Binding and filtering -----------------------------------------------------------------

void TfrmPanelEvents::Init(int32_t AccountItemNo, int32_t PanelItemNo, receiver::TPanelInfo* PanelInfo) {
  // The pointer is kept, not copied, so PanelInfo must stay valid for as long as the window is
  // bound to it.
  FPanelInfo = PanelInfo;
  FAccountItemNo = AccountItemNo;
  FPanelItemNo = PanelItemNo;
  IsFiltered = true;
  // The queued ids belong to the panel bound before; kept, they would be applied to the new
  // panel's table.
  FDeletionQueue.clear();
  FPurgeQueue.clear();
  QFont font("Arial", 10);
  VSTEventTree->setFont(font);
  CurrentSortColumn1 = pecDateTime;
  CurrentSortDirection1 = TSortDirection::sdDescending;
  VSTEventTree->Header()->SetSortColumn(CurrentSortColumn1);
  VSTEventTree->Header()->SetSortDirection(CurrentSortDirection1);
  MaxFetchRecord = 100;
  MaxEvent = 10000;
  if (MaxEvent <= 0) MaxEvent = 5000;
  if (MaxFetchRecord <= 0) MaxFetchRecord = 10;
  FEventCount = 0;
  // Forgets what was loaded, or ApplyFilter would take an equal filter for the one already shown
  // and leave the former panel's rows in place.
  FCurrentFilter.reset();
  FillCaptions();
  FFocusedNode = nullptr;
  FFocusedNodeID = -1;
  // Item 0 is the entry FillCaptions has just checked, so the first load shows "All Events". It is
  // queued and therefore begins after Init has returned.
  QMetaObject::invokeMethod(this, [this] { WMApplyEventFilter(0); }, Qt::QueuedConnection);
}

void TfrmPanelEvents::WMApplyEventFilter(int Index) {
  VSTEventTree->setCursor(Qt::WaitCursor);
  cbEventFilter->hidePopup();
  std::vector<bool> marks = FilterMarks();
  // Settles the marks first, since ApplyFilter builds its filter from what the list then holds.
  CheckFilterItems(marks, Index);
  SetFilterMarks(marks);
  IsFiltered = true;
  ApplyFilter();
  VSTEventTree->unsetCursor();
}

void TfrmPanelEvents::UpdateGrid() {
  if (!FPanelInfo) return;
  // A new load replaces a running one.
  Loader->Stop();
  // The filter itself has not changed on a refresh; without this reset ApplyFilter would see the
  // same filter and return without loading.
  FCurrentFilter.reset();
  ApplyFilter();
}

void TfrmPanelEvents::ApplyFilter() {
  // A load or deletion in progress is left to go on, and the call has no effect; a caller that
  // wants a new load has to stop the old one first, as UpdateGrid does. A running purge does not
  // hold the load back.
  if (Loader->Running() || DeleteSelectedWorker->Running() || MarkDeletedWorker->Running() || !IsFiltered) return;
  // The table is made here on first use (by the main connection); the reader only reads it.
  if (!PanelTable()) return;
  const receiver::TPanelEventFilter filter = PanelEventBankFilter(FilterMarks());
  if (FCurrentFilter && *FCurrentFilter == filter) return;
  FCurrentFilter = filter;
  // From here on, answers to reads asked for earlier no longer match and are dropped, so an old
  // page cannot end up in the new list.
  ++FLoadNumber;
  FPage.reset();
  FPageRequested = false;
  ReadRows<int64_t>([filter](receiver::TPanelEventRows& Rows) { return Rows.Count(filter); },
                    [this, filter](std::optional<int64_t> Count) {
                      if (!Count) return;  // the tree keeps what it had
                      FEventCount = static_cast<int>(*Count);
                      // The old rows go when the count has arrived, not when it is asked for, so
                      // the tree does not stand empty during the read.
                      VSTEventTree->Clear();
                      // With a limit of 10000, a table of 300 events loads 300 rows and one of
                      // 25000 loads 10000.
                      FMaximumNumberOfEventsDiplayed = std::min(MaxEvent, FEventCount);
                      LoadEvents(filter, MaxFetchRecord, FMaximumNumberOfEventsDiplayed);
                    });
}

void TfrmPanelEvents::UpdateUIRecordCount() {
  if (!FPanelInfo) return;
  if (!PanelTable()) return;
  receiver::TPanelEventFilter shown;
  // Sets the status but not the checked banks, so the reported number does not depend on the bank
  // filter.
  shown.EventStatus = 0;
  ReadRows<int64_t>([shown](receiver::TPanelEventRows& Rows) { return Rows.Count(shown); },
                    [this](std::optional<int64_t> Count) {
                      if (!Count) return;
                      const int count = static_cast<int>(*Count);
                      if (OnEventCountChanged) OnEventCountChanged(this, count);
                      FEventCount = count;
                    });
}

// ---- Loading -----------------------------------------------------------------------------

void TfrmPanelEvents::LoadEvents(const receiver::TPanelEventFilter& Filter, int32_t MaxFetch, int32_t MaxEvents) {
  if (OnEventCountChanged) OnEventCountChanged(this, FEventCount);
  FLoad.Filter = Filter;
  // BelowEventID marks how far a load has come; without it the first page starts at the newest
  // event.
  FLoad.Filter.BelowEventID.reset();
  FLoad.RecordCount = 0;
  // A negative limit becomes 0; cast directly, it would turn into a huge unsigned number.
  FLoad.MaxFetchRecord = static_cast<uint32_t>(std::max(MaxFetch, 0));
  FLoad.MaxEvent = static_cast<uint32_t>(std::max(MaxEvents, 0));
  cbEventFilter->setEnabled(false);
  FPage.reset();
  FPageRequested = false;
  // The loader is started before the page is asked for, because RequestPage makes it wait and a
  // direct read calls Ready before RequestPage returns.
  Loader->Start();
  RequestPage();
}

void TfrmPanelEvents::RequestPage() {
  // Up to the fetch limit plus one row a batch, and the event limit plus one in all.
  const uint32_t limit = std::min(FLoad.MaxFetchRecord + 1, FLoad.MaxEvent + 1 - std::min(FLoad.RecordCount, FLoad.MaxEvent + 1));
  if (limit == 0) {
    // An empty page, unlike no page, lets LoadBatch finish the load.
    FPage.emplace();  // nothing more to show
    return;
  }
  receiver::TPanelEventFilter page = FLoad.Filter;
  page.Limit = limit + 1;  // one more tells whether the table ends here
  // Both the flag and the wait are set before ReadRows, which may deliver the page, and so clear
  // them, within the call.
  FPageRequested = true;
  Loader->Wait();
  ReadRows<std::vector<receiver::TPanelEventRow>>(
      [page](receiver::TPanelEventRows& Rows) { return Rows.Select(page); },
      [this](std::optional<std::vector<receiver::TPanelEventRow>> Rows) { PageArrived(std::move(Rows)); });
}

void TfrmPanelEvents::PageArrived(std::optional<std::vector<receiver::TPanelEventRow>> Rows) {
  // Cleared on failure too, so that a later load can ask for its pages.
  FPageRequested = false;
  // A failed read ends the load with what is shown.
  FPage = Rows ? std::move(*Rows) : std::vector<receiver::TPanelEventRow>();
  Loader->Ready();
}

// Adds the row at the end of the tree and gives its node a record of its own. The record is
// initialised before anything else, since it may not be filled afterwards.
TVirtualNode* TfrmPanelEvents::AppendRow(const receiver::TPanelEventRow& Row) {
  TVirtualNode* node = VSTEventTree->AddChild(nullptr);
  auto* rec = new receiver::TEventRec;
  receiver::InitPanelEventRecord(*rec);
  *static_cast<receiver::TEventRec**>(VSTEventTree->GetNodeData(node)) = rec;
  // Rows of a panel without a loaded model stay unfilled.
  const panel::THalvion_Panel* model = FPanelInfo ? FPanelInfo->LinkedPanel() : nullptr;
  if (model && FDM.PanelEventTables)
    FDM.PanelEventTables->FillPanelEventRecord(Row, rec, model->CharsetMap(), model->CodePage());
  return node;
}

int TfrmPanelEvents::LoadBatch(bool& More) {
  More = false;
  if (!FPage) {
    // Not read yet: the batch comes again when it is.
    More = true;
    // A batch that comes while the page is still being read must not ask for the same page twice.
    if (!FPageRequested) RequestPage();
    return 0;
  }
  // The same sum as in RequestPage, and the same result, because RecordCount has not changed since
  // the page was asked for.
  const uint32_t limit = std::min(FLoad.MaxFetchRecord + 1, FLoad.MaxEvent + 1 - std::min(FLoad.RecordCount, FLoad.MaxEvent + 1));
  std::vector<receiver::TPanelEventRow> rows = std::move(*FPage);
  FPage.reset();
  if (limit == 0) return 0;
  // Leaves out the extra row that was read to see whether more follow; the next page reads it
  // again.
  const size_t take = std::min<size_t>(rows.size(), limit);
  VSTEventTree->BeginUpdate();
  for (size_t i = 0; i < take; ++i) AppendRow(rows[i]);
  VSTEventTree->EndUpdate();
  FLoad.RecordCount += static_cast<uint32_t>(take);
  // The next page begins below the last row shown, not at a row offset, so events stored or
  // removed meanwhile neither repeat nor skip rows. After a page ending with EventID 900 the next
  // one holds ids below 900.
  if (take > 0) FLoad.Filter.BelowEventID = rows[take - 1].EventID;
  // If 101 rows were wanted and 102 came, the table goes on; 101 or fewer mean that its end is
  // reached.
  More = rows.size() > limit && FLoad.RecordCount < FLoad.MaxEvent;
  // The next page is read while this one is shown.
  if (More) RequestPage();
  return static_cast<int>(take);
}

void TfrmPanelEvents::LoadFinished() {
  // A recount still being read does not hold the sort back.
  const bool pacers = Loader->Running() || DeleteSelectedWorker->Running() || MarkDeletedWorker->Running() ||
                      PurgeWorker->Running();
  if (FDestroying || pacers || (FSiteManager && FSiteManager->Exiting())) return;
  SortLoadedEvents();
}

void TfrmPanelEvents::SortLoadedEvents() {
  if (!FPanelInfo) return;
  // The flag holds for one load: it skips this sort and is cleared for the next.
  if (FDoNotSortEvent) {
    FDoNotSortEvent = false;
    return;
  }
  if (!FSiteManager || FSiteManager->SelectedPanel() == nullptr) return;
  SortTree();
  if (FSiteManager->NXConnectionStatus(FPanelInfo) == 2)
    FSiteManager->UpdateMonitoringStatus(FSiteManager->GetAccount(FAccountItemNo, true));
  ScrollToFocused();
  UpdateUIRecordCount();
  FDoNotSortEvent = false;
}

void TfrmPanelEvents::SortTree() {
  // The header is set from the current sort values each time, because a search may have put its
  // sort mark on another column.
  VSTEventTree->Header()->SetSortColumn(CurrentSortColumn1);
  VSTEventTree->Header()->SetSortDirection(CurrentSortDirection1);
  VSTEventTree->SortTree(CurrentSortColumn1, CurrentSortDirection1);
}

void TfrmPanelEvents::ScrollToFocused() {
  if (TVirtualNode* focused = VSTEventTree->FocusedNode()) VSTEventTree->scrollTo(VSTEventTree->IndexOf(focused));
}

void TfrmPanelEvents::HeaderClick(int Column) {
  // While a column's search box is open, a click on its header does not sort.
  if (Column < 0 || VSTEventTree->ColumnSearch()->SearchBoxShowing(Column)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  VSTEventTree->BeginUpdate();
  // A newly clicked column starts ascending, and a second click on it turns the order round.
  if (Column != CurrentSortColumn1) {
    CurrentSortColumn1 = Column;
    CurrentSortDirection1 = TSortDirection::sdAscending;
  } else {
    CurrentSortDirection1 = CurrentSortDirection1 == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                               : TSortDirection::sdAscending;
  }
  const bool loading = Loader->Running();
  // Keeps batches from adding rows during the sort. Rows loaded afterwards go to the end, and
  // LoadFinished sorts once more by the column chosen here.
  if (loading) Loader->Pause();
  SortTree();
  ScrollToFocused();
  UpdateUIRecordCount();
  if (loading) Loader->Resume();
  VSTEventTree->EndUpdate();
  QApplication::restoreOverrideCursor();
}

void TfrmPanelEvents::ToggleColumn(int Column) {
  if (Column < 0 || Column >= pecColumnCount) return;
  auto* column = VSTEventTree->Header()->Column(Column);
  // The entry's own action already flipped its mark; the mark it had decides.
  const bool wasChecked = !ColumnEntries[Column]->isChecked();
  if (wasChecked) {
    column->SetOptions(column->Options() - TVTColumnOption::coVisible);
    ColumnEntries[Column]->setChecked(false);
  } else {
    column->SetOptions(column->Options() + TVTColumnOption::coVisible);
    ColumnEntries[Column]->setChecked(true);
  }
}

// ---- Live events -------------------------------------------------------------------------

void TfrmPanelEvents::OnSaveEventToTable(void*, int64_t EventID, uint32_t) {
  // Without a current filter no load has been started, so there is no list to add the event to.
  if (!FPanelInfo || !FCurrentFilter) return;
  receiver::TPanelEventTable* table = PanelTable();
  if (!table) return;
  receiver::TPanelEventFilter newest = *FCurrentFilter;
  newest.BelowEventID.reset();
  // The newest row under the current filter is read and compared with the stored event. An event
  // of a bank that is not checked is therefore not the row found, and the list stays as it is.
  newest.Limit = 1;
  std::vector<receiver::TPanelEventRow> rows;
  try {
    rows = table->Select(newest);
  } catch (const std::exception&) {
    return;
  }
  if (rows.empty() || rows.front().EventID != EventID) return;
  ++FEventCount;
  if (OnEventCountChanged) OnEventCountChanged(this, FEventCount);
  // Makes room before the new row is added: with MaxEvent 10000 the tree grows to 10002 rows and
  // then stays there, losing its bottom row for each row gained.
  if (VSTEventTree->RootNodeCount() > MaxEvent + 1) VSTEventTree->DeleteNode(VSTEventTree->GetLast());
  AppendRow(rows.front());
  if (TVirtualNode* focused = VSTEventTree->FocusedNode()) {
    VSTEventTree->scrollTo(VSTEventTree->IndexOf(focused));
    VSTEventTree->SetSelected(focused, true);
  }
}

// ---- Deletion ----------------------------------------------------------------------------

void TfrmPanelEvents::DeleteSelectedEvents() {
  if (VSTEventTree->SelectedCount() == 0) return;
  const QPoint centre = mapToGlobal(QPoint(width() / 2 - ProgressForm->width() / 2, height() / 2 - ProgressForm->height() / 2));
  ProgressForm->move(centre);
  Deleteselectedevents1->setEnabled(false);
  ProgressForm->setWindowTitle(foundation::TranslateQ(985, "Deleting Events"));
  // The bar counts ids marked in the table, so it begins to move in the second stage, not while
  // rows leave the tree.
  ProgressForm->ProgressBarEv->setRange(0, VSTEventTree->SelectedCount());
  ProgressForm->ProgressBarEv->setValue(0);
  // A deletion asked for again starts over with the current selection.
  DeleteSelectedWorker->Stop();
  cbEventFilter->setEnabled(false);
  DeleteSelectedWorker->Start();
  ProgressForm->show();
  // An invalid timer makes the first batch paint at once, whatever an earlier deletion left
  // behind.
  FDeletionPaint.invalidate();
}

// Between paints the tree stays inside one update bracket of the deletion's own (each
// batch's bracket nests in it, so its end no longer repaints the whole tree), and the
// progress form's updates are off (its bar repaints at once at every value otherwise).
void TfrmPanelEvents::PaceDeletionPaint(bool Last) {
  // The time runs from the last paint. With batches ending at 0, 40 and 110 ms, the first paints,
  // the second holds the tree and the third paints again.
  const bool paint = Last || !FDeletionPaint.isValid() || FDeletionPaint.elapsed() >= kDeletionPaintMs;
  if (paint) FDeletionPaint.start();
  // True just when the state has to change: a paint is due while the tree is held, or none is due
  // while it is not. This keeps each BeginUpdate paired with one EndUpdate.
  if (paint == FDeletionHeld) {
    FDeletionHeld = !paint;
    if (FDeletionHeld)
      VSTEventTree->BeginUpdate();
    else
      VSTEventTree->EndUpdate();
  }
  if (ProgressForm->updatesEnabled() != paint) ProgressForm->setUpdatesEnabled(paint);
}

// May be called at any time and more than once, as it undoes just what is still held. A deletion
// that ends early has to come through here, or the tree would stay frozen inside its update
// bracket.
void TfrmPanelEvents::EndDeletionPaint() {
  FDeletionPaint.invalidate();
  if (FDeletionHeld) {
    FDeletionHeld = false;
    VSTEventTree->EndUpdate();
  }
  if (!ProgressForm->updatesEnabled()) ProgressForm->setUpdatesEnabled(true);
}

int TfrmPanelEvents::DeleteSelectedBatch(bool& More) {
  More = false;
  // The batch is taken from the end of the selection, last row first, so that the rows
  // still selected above it keep their places while it goes: the last selected rows in tree
  // order, found walking up from the last row.
  std::vector<TVirtualNode*> selected;
  // With 250 rows selected, the batches take the lowest 100, the next 100 and the last 50.
  for (TVirtualNode* node = VSTEventTree->GetLast(); node && selected.size() < kBatchIDs;
       node = VSTEventTree->GetPrevious(node))
    if (VSTEventTree->Selected(node)) selected.push_back(node);
  if (selected.empty()) {
    PaceDeletionPaint(true);
    return 0;
  }
  std::reverse(selected.begin(), selected.end());
  const size_t n = selected.size();
  VSTEventTree->BeginUpdate();
  // The batch's rows leave the selection in one change before they go: a selected row
  // removed alone would cost a pass over the whole selection.
  QItemSelection batch;
  for (TVirtualNode* node : selected) {
    const QModelIndex row = VSTEventTree->IndexOf(node);
    batch.select(row, row);
  }
  VSTEventTree->selectionModel()->select(batch, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  // Removing a row still re-announces the shifted selection each time; the marks of the
  // rows that stay do not change, so the announcements are held back.
  const QSignalBlocker quiet(VSTEventTree->selectionModel());
  // Goes from the bottom up, so a removed row does not shift those of the batch still to be
  // removed.
  for (size_t i = n; i-- > 0;) {
    TVirtualNode* node = selected[i];
    const receiver::TEventRec* rec = EventRec(node);
    // Rows with ID -1 or -2 are neither queued nor removed. They have already left the selection
    // with their batch, so they do not keep the deletion going.
    if (rec && rec->ID != -1 && rec->ID != -2) {
      FDeletionQueue.push_back(rec->ID);
      // The node is about to be freed, so the pointer to it must not remain.
      if (node == FFocusedNode) FFocusedNode = nullptr;
      VSTEventTree->DeleteNode(node);
    }
  }
  VSTEventTree->EndUpdate();
  VSTEventTree->viewport()->update();
  More = VSTEventTree->selectionModel()->hasSelection();
  PaceDeletionPaint(!More);
  // Queued so that the second stage starts after this batch has returned to its pacer.
  if (!More) QMetaObject::invokeMethod(this, [this] { WMStartThread(); }, Qt::QueuedConnection);
  return static_cast<int>(n);
}

void TfrmPanelEvents::WMStartThread() {
  // Starts the marking afresh but keeps FDeletionQueue, so ids left from a failed deletion are
  // tried again along with the new ones.
  MarkDeletedWorker->Stop();
  cbEventFilter->setEnabled(false);
  MarkDeletedWorker->Start();
}

int TfrmPanelEvents::MarkDeletedBatch(bool& More) {
  More = false;
  if (FDeletionQueue.empty()) return 0;
  // The range below covers the first a ids of the queue in reverse, the same ones erased after
  // success. For a queue of 10, 9, 8, 7, 6 and a batch of 2 it skips three from the back and gives
  // 9, 10.
  const size_t a = std::min<size_t>(FDeletionQueue.size(), kBatchIDs);
  // The batch works from the last of its ids to the first.
  std::vector<int64_t> ids(FDeletionQueue.rbegin() + static_cast<std::ptrdiff_t>(FDeletionQueue.size() - a),
                           FDeletionQueue.rend());
  receiver::TPanelEventTable* table = PanelTable();
  try {
    // Thrown so that a missing table takes the same way out as a failed write, with a message and
    // the ids still queued.
    if (!table) throw std::runtime_error("the panel's event table cannot be had");
    // One transaction: either the whole batch is marked or none of it. The last batch's
    // commit is synced, and with it the batches before.
    std::optional<TUnsyncedCommits> unsynced;
    // Applies while ids remain after this batch: of 250 ids, the batches of 100 and 100 commit
    // unsynced and the final 50 with the connection's own setting, which is back when the try
    // block ends.
    if (a < FDeletionQueue.size()) unsynced.emplace(table->Connection());
    table->MarkDeleted(ids);
  } catch (const std::exception& e) {
    MarkDeletedFailed(e.what());
    return 0;
  }
  // Erased after the commit, so a batch that failed is still in the queue in full.
  FDeletionQueue.erase(FDeletionQueue.begin(), FDeletionQueue.begin() + static_cast<std::ptrdiff_t>(a));
  More = !FDeletionQueue.empty();
  PaceDeletionPaint(!More);
  ProgressForm->ProgressBarEv->setValue(ProgressForm->ProgressBarEv->value() + static_cast<int>(a));
  return static_cast<int>(a);
}

void TfrmPanelEvents::DeletionFinished() {
  // The tree is released first, so that it can repaint as the progress form closes.
  EndDeletionPaint();
  ProgressForm->close();
  Deleteselectedevents1->setEnabled(true);
  if (OnDeleteEventFinish) OnDeleteEventFinish();
}

void TfrmPanelEvents::MarkDeletedFailed(const std::string& Error) {
  // The batch was rolled back: its rows are still stored as shown, so the tree shows them
  // again; their ids stay queued for the next deletion.
  MarkDeletedWorker->Stop();
  // Done before the message box opens, so the tree is not held for as long as the user leaves the
  // box open.
  EndDeletionPaint();
  ProgressForm->close();
  Deleteselectedevents1->setEnabled(true);
  foundation::AppMessageBox("The selected events could not be deleted: " + Error,
                            foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK});
  // Works because the marking was stopped above: ApplyFilter does nothing while that worker runs.
  UpdateGrid();
}

// Starts the purge alone; the deletion's workers are started by DeleteSelectedEvents and
// WMStartThread.
void TfrmPanelEvents::StartThreads() {
  if (FPurgeQueue.empty()) return;
  PurgeWorker->Stop();
  PurgeWorker->Start();
}

// Ids not yet handled stay in their queues. The paint state is released last, since a deletion cut
// short may have left the tree held.
void TfrmPanelEvents::StopThreads() {
  DeleteSelectedWorker->Stop();
  MarkDeletedWorker->Stop();
  PurgeWorker->Stop();
  Loader->Stop();
  EndDeletionPaint();
}

// Removes rows from the table instead of marking them, in the same batches as MarkDeletedBatch. A
// failure shows no message: More stays false, so the purge ends there.
int TfrmPanelEvents::PurgeBatch(bool& More) {
  More = false;
  if (FPurgeQueue.empty()) return 0;
  const size_t n = std::min<size_t>(FPurgeQueue.size(), kBatchIDs);
  std::vector<int64_t> ids(FPurgeQueue.rbegin() + static_cast<std::ptrdiff_t>(FPurgeQueue.size() - n),
                           FPurgeQueue.rend());
  receiver::TPanelEventTable* table = PanelTable();
  try {
    if (!table) return 0;
    table->DeleteRows(ids);
  } catch (const std::exception&) {
    // The batch was rolled back; its ids stay queued for the next purge.
    return 0;
  }
  // Reached after DeleteRows succeeded, so the queue holds just the ids that are still to be
  // purged.
  FPurgeQueue.erase(FPurgeQueue.begin(), FPurgeQueue.begin() + static_cast<std::ptrdiff_t>(n));
  More = !FPurgeQueue.empty();
  return static_cast<int>(n);
}

// ---- Search and keys ----------------------------------------------------------------------

void TfrmPanelEvents::SelectRows(int Count) {
  // One selection change for the whole range: row by row would cost a pass over the
  // selection for every row.
  const int last = std::min(Count, VSTEventTree->RootNodeCount()) - 1;
  // An empty tree or a Count of 0 gives -1 here, and there would be no first row to take below.
  if (last < 0) return;
  const QModelIndex top = VSTEventTree->IndexOf(VSTEventTree->RootNode()->Children.front());
  const QModelIndex bottom = VSTEventTree->IndexOf(VSTEventTree->RootNode()->Children[static_cast<size_t>(last)]);
  VSTEventTree->selectionModel()->select(QItemSelection(top, bottom),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TVirtualNode* TfrmPanelEvents::FindRow(TVirtualNode* From, int Column, bool Next) {
  // From is tested itself, so a search that continues must pass the row after the current one. A
  // null From finds nothing.
  for (TVirtualNode* n = From; n; n = VSTEventTree->GetNext(n)) {
    const receiver::TEventRec* rec = EventRec(n);
    if (rec && MatchesPanelEventSearch(*rec, Column, FTextSearch, FDateTimeSearch, Next)) return n;
  }
  return nullptr;
}

void TfrmPanelEvents::SelectAlone(TVirtualNode* Node) {
  // The old selection goes first, because the tree allows several selected rows and the match
  // would otherwise join them.
  VSTEventTree->ClearSelection();
  VSTEventTree->SetFocusedNode(Node);
  VSTEventTree->SetSelected(Node, true);
  VSTEventTree->scrollTo(VSTEventTree->IndexOf(Node));
}

void TfrmPanelEvents::ShowNoEventsFound() {
  foundation::AppMessageBox(foundation::TranslateConst(1186, "No events found!"),
                            foundation::TranslateConst(1185, "Information"), foundation::TMsgDlgType::mtInformation,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "OK")});
}

void TfrmPanelEvents::SearchEnter(int Column, const std::string& Text, platform::DateTime DateTime) {
  FTextSearch = Text;
  if (Column == pecDateTime) FDateTimeSearch = DateTime;
  // Remembered for FindNext and SearchBoxesClosed, which repeat the search in this column.
  FColumnSearch = Column;
  // Without a match nothing is reported here; SearchBoxesClosed shows the message when the boxes
  // close.
  if (TVirtualNode* match = FindRow(VSTEventTree->GetFirst(), Column, false)) {
    VSTEventTree->scrollTo(VSTEventTree->IndexOf(match));
    VSTEventTree->SetFocusedNode(match);
    VSTEventTree->SetSelected(match, true);
    // CurrentSortColumn1 keeps its value, so the next SortTree sets the header back to the column
    // the rows are sorted by.
    VSTEventTree->Header()->SetSortColumn(Column);
  }
}

void TfrmPanelEvents::SearchBoxesClosed() {
  const std::string_view trimmed = foundation::TrimBlanks(FTextSearch);
  TVirtualNode* match = nullptr;
  // The search is repeated if its column is also the one whose box was opened last. A text of
  // blanks counts as no search, whereas the date column needs no text.
  if ((!trimmed.empty() || FColumnSearch == pecDateTime) && FNewColumnSearch == FColumnSearch)
    match = FindRow(VSTEventTree->GetFirst(), FColumnSearch, false);
  if (match) {
    SelectAlone(match);
  } else {
    VSTEventTree->ClearSelection();
    ShowNoEventsFound();
  }
}

void TfrmPanelEvents::FindNext() {
  TVirtualNode* focused = VSTEventTree->FocusedNode();
  // A date-time value of 0 or less counts as no date search. Without a focused row there is no
  // place to go on from.
  if ((FTextSearch.empty() && FDateTimeSearch <= 0) || !focused) return;
  // Starts below the focused row, so repeated calls move on from match to match. It does not start
  // over at the top: after the last match it reports that nothing was found.
  if (TVirtualNode* match = FindRow(VSTEventTree->GetNext(focused), FColumnSearch, true))
    SelectAlone(match);
  else
    ShowNoEventsFound();
}

bool TfrmPanelEvents::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == VSTEventTree && Event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(Event)->key()) {
      // Returning true keeps the key from the tree, whose own handling would otherwise follow.
      case Qt::Key_Delete: DeleteSelectedEvents(); return true;
      case Qt::Key_Escape:
        VSTEventTree->SetFocusedNode(nullptr);
        VSTEventTree->ClearSelection();
        return true;
      case Qt::Key_F3: FindNext(); return true;
      default: break;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace forms
