// TfrmPanelEvents: the history of the events read from one connected panel and stored in
// that panel's own table. The monitoring window embeds it in its events tab, shows the count
// it reports and calls Init each time the tab is shown. Rows load in batches, newest first
// up to a cap; any column sorts and searches; selected events are marked deleted in batches.
//
// The loading, deletion and purge work runs in pacers the window owns (one batch per turn
// of the event loop, on the GUI thread); freeing the window stops them. The counts and the
// pages a load shows are read by the data module's database reader, on its own thread and
// connection, and arrive as posted tasks: the window never waits on SQL while it opens or
// reloads (it reads alone only when no reader can be had).
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/tree/vt_tree_types.h"
#include "platform/clock.h"
#include "receiver/database/panel_event_rows.h"

class QAction;
class QComboBox;
class QMenu;
class QStandardItemModel;

namespace controls {
class TVirtualStringTree;
struct TVirtualNode;
}  // namespace controls
namespace comm {
class TPanelInfo;
}  // namespace comm
namespace receiver {
class TDMHalvionReceiver;
class TPanelEventTable;
using comm::TPanelInfo;
struct TEventRec;
}  // namespace receiver

namespace forms {

class IPanelHistorySiteManager;
class TBatchPacer;
class TfrmEvProgressBar;

class TfrmPanelEvents : public QWidget {
  Q_OBJECT
 public:
  // SiteManager may be null (no sort after a load, no live events).
  TfrmPanelEvents(QWidget* Parent, receiver::TDMHalvionReceiver& DM, IPanelHistorySiteManager* SiteManager);
  ~TfrmPanelEvents() override;

  // (Re)binds the window to a panel and starts a load on the next turn.
  void Init(int32_t AccountItemNo, int32_t PanelItemNo, receiver::TPanelInfo* PanelInfo);
  // Forgets the filter in force and reloads.
  void UpdateGrid();
  // Reloads with the filter of the bank list unless it is the one in force.
  void ApplyFilter();
  void FillCaptions();
  // Recounts the panel's shown events and reports the count.
  void UpdateUIRecordCount();
  // A live event was stored: when it is the newest row of the filter in force, it is added.
  void OnSaveEventToTable(void* Sender, int64_t EventID, uint32_t EventBank);
  // A click on item Index of the bank list (its mark already changed).
  void WMApplyEventFilter(int Index);
  // A left click on a column header.
  void HeaderClick(int Column);
  // Hides a shown column (clearing its menu mark) or shows a hidden one (setting it), by
  // the mark of its menu entry.
  void ToggleColumn(int Column);
  // Marks the selected rows deleted: they leave the tree, then their events are marked in
  // the table, 100 a batch, under a progress window.
  void DeleteSelectedEvents();
  // Removes the events of the purge queue from the table, 100 a batch.
  void StartThreads();
  void StopThreads();
  // Selects the first Count rows in tree order ("Select All Events": every row).
  void SelectRows(int Count);

  // Column search: Enter in a box, all boxes closed, F3.
  void SearchEnter(int Column, const std::string& Text, platform::DateTime DateTime);
  void SearchBoxesClosed();
  void FindNext();

  // (Sender, EventCount)
  std::function<void(QObject* Sender, int EventCount)> OnEventCountChanged;
  // After the rows of a deletion were marked in the table (UpdateUIRecordCount by default).
  std::function<void()> OnDeleteEventFinish;

  receiver::TEventRec* EventRec(controls::TVirtualNode* Node) const;
  int EventCount() const { return FEventCount; }
  // A pacer runs, or a count or page is being read.
  bool WorkersRunning() const;
  const std::deque<int64_t>& DeletionQueue() const { return FDeletionQueue; }
  std::deque<int64_t>& PurgeQueue() { return FPurgeQueue; }
  // The filter in force; nothing before a load or after UpdateGrid.
  const std::optional<receiver::TPanelEventFilter>& CurrentFilter() const { return FCurrentFilter; }

  controls::TVirtualStringTree* VSTEventTree = nullptr;
  QWidget* pnlTooBar = nullptr;
  QComboBox* cbEventFilter = nullptr;
  QMenu* mnuEvents = nullptr;
  QAction* mnuRefresh = nullptr;
  QAction* mnuSelectAllEvents = nullptr;
  QAction* Deleteselectedevents1 = nullptr;
  QMenu* mnuColumnSel = nullptr;
  std::vector<QAction*> ColumnEntries;  // one per column
  TfrmEvProgressBar* ProgressForm = nullptr;
  // The workers: loader, delete-selected, mark-deleted, purge.
  TBatchPacer* Loader = nullptr;
  TBatchPacer* DeleteSelectedWorker = nullptr;
  TBatchPacer* MarkDeletedWorker = nullptr;
  TBatchPacer* PurgeWorker = nullptr;

  int32_t MaxEvent = 10000;
  int32_t MaxFetchRecord = 100;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetupTree();
  void SetupMenus();
  receiver::TPanelEventTable* PanelTable() const;
  std::vector<bool> FilterMarks() const;
  void SetFilterMarks(const std::vector<bool>& Marks);
  void LoadEvents(const receiver::TPanelEventFilter& Filter, int32_t MaxFetch, int32_t MaxEvents);
  controls::TVirtualNode* AppendRow(const receiver::TPanelEventRow& Row);
  void LoadFinished();
  void SortLoadedEvents();
  void SortTree();
  void ScrollToFocused();
  controls::TVirtualNode* FindRow(controls::TVirtualNode* From, int Column, bool FindNext);
  void SelectAlone(controls::TVirtualNode* Node);
  void ShowNoEventsFound();
  void WMStartThread();
  void DeletionFinished();
  void MarkDeletedFailed(const std::string& Error);

  // The batches of the four workers.
  struct TLoaderState {
    receiver::TPanelEventFilter Filter;
    uint32_t RecordCount = 0;
    uint32_t MaxEvent = 0, MaxFetchRecord = 0;
  };
  int LoadBatch(bool& More);
  // Reads on the database reader's thread and hands the result (nothing when the read
  // failed) to Take on this window's thread, unless a newer load began meanwhile or the
  // window is gone; without a reader both run here at once.
  template <class Result>
  void ReadRows(std::function<Result(receiver::TPanelEventRows&)> Read, std::function<void(std::optional<Result>)> Take);
  void RequestPage();
  void PageArrived(std::optional<std::vector<receiver::TPanelEventRow>> Rows);
  int DeleteSelectedBatch(bool& More);
  int MarkDeletedBatch(bool& More);
  int PurgeBatch(bool& More);

  receiver::TDMHalvionReceiver& FDM;
  IPanelHistorySiteManager* FSiteManager;
  QStandardItemModel* FFilterModel = nullptr;

  receiver::TPanelInfo* FPanelInfo = nullptr;
  int32_t FAccountItemNo = 0, FPanelItemNo = 0;
  int FEventCount = 0;
  int FMaximumNumberOfEventsDiplayed = 0;
  bool IsFiltered = false;
  bool FDoNotSortEvent = false;
  bool FDestroying = false;
  int CurrentSortColumn1 = 0;
  controls::TSortDirection CurrentSortDirection1 = controls::TSortDirection::sdDescending;
  std::string FTextSearch;
  platform::DateTime FDateTimeSearch = 0;
  int FColumnSearch = 0, FNewColumnSearch = 0;
  controls::TVirtualNode* FFocusedNode = nullptr;
  int64_t FFocusedNodeID = -1;
  std::optional<receiver::TPanelEventFilter> FCurrentFilter;
  TLoaderState FLoad;
  // Each load (and each recount) has its number; results of an older one are dropped.
  uint64_t FLoadNumber = 0;
  int FReadsPending = 0;  // counts and pages posted to the reader, not yet arrived
  std::optional<std::vector<receiver::TPanelEventRow>> FPage;  // the next page, read ahead
  bool FPageRequested = false;
  std::deque<int64_t> FDeletionQueue, FPurgeQueue;
  // While a deletion runs, the tree and the progress form paint at most once a paint
  // period (and at the last batch); the batches go on at every turn of the event loop.
  void PaceDeletionPaint(bool Last);
  void EndDeletionPaint();
  QElapsedTimer FDeletionPaint;
  bool FDeletionHeld = false;  // the tree is in the deletion's update bracket
};

}  // namespace forms
