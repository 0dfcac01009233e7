// Column search of the tree grid: the header's search buttons, the search box over a column
// (the vt popup), the search of a column's cell texts on a worker thread, and the results
// list box under the header whose lines lead to their rows.
//
// One worker per column, owned by the tree's TColumnSearch: a new search of a column stops
// the one running there and drops whatever it had not yet reported. Workers hand over by
// queued calls that carry copies and the search's generation; they never wait for the GUI
// thread, so the tree's destructor can stop and join them at once.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QHeaderView>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "controls/tree/vt_tree_types.h"
#include "controls/vt/vt_search_popup.h"
#include "platform/clock.h"

namespace controls {

class TBaseVirtualTree;
class TColumnSearch;

// One searchable row text: the text and which of the rows with this exact text it is
// (0 the first, 1 the second, ...). A value: copied into the lists and the results lines.
struct TSearchResultInfo {
  QString Text;
  int DuplicateID = -1;
  bool operator==(const TSearchResultInfo&) const = default;
};
using TSearchList = std::vector<TSearchResultInfo>;
// A list handed from a search to its results box and end event without copying.
using TSharedSearchList = std::shared_ptr<TSearchList>;
// The advances of the characters below 256 in a results box's font, in 65536ths of a pixel
// (each rounded up), for estimating the width of its lines.
using TLatinAdvances = std::array<int64_t, 256>;

using TPrepareSearchNotifyEvent = std::function<void(QObject* Sender, unsigned NodeLevel, QString& Text, bool& Allowed)>;
using TBeginSearchNotifyEvent = std::function<void(QObject* Sender, const QString& TextToFind, int ListToSearchCount)>;
using TSearchingNotifyEvent = std::function<void(QObject* Sender, const QString& CurrentText, int ListIndex,
                                                 const QString& LastMatch, int MatchCount)>;
using TEndSearchNotifyEvent =
    std::function<void(QObject* Sender, const QString& SearchName, int SearchID, const TSearchList& MatchList)>;
using TVTListBoxSelectionChangeNotify =
    std::function<void(QObject* Sender, const QString& Text, int VSTNodeIndex, int Column)>;
using TVTColumnSearchResultsBox = std::function<void(QObject* Sender, QListView* SearchResultsBox, int Column)>;
using TVTColumnSearchBoxMouseEvent =
    std::function<void(QObject* Sender, int Column, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TVTColumnSearchBoxMouseMove =
    std::function<void(QObject* Sender, int Column, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TVTColumnSearchBoxChange =
    std::function<void(QObject* Sender, int Column, const QString& Text, platform::DateTime aDateTime)>;
using TVTColumnSearchBoxKey = std::function<void(QObject* Sender, int Column, const QString& Text,
                                                 platform::DateTime aDateTime, int& Key, Qt::KeyboardModifiers Shift,
                                                 bool& CloseWnd)>;
using TVTColumnSearchBox = std::function<void(QObject* Sender, int Column)>;

// The lines of a results box: each line's text and duplicate number, held once. The box
// lays out and paints only the lines in view, so a search that matches every row of a
// large tree hands its matches over without building an item per line.
class TSearchResultsModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  // Replaces the lines (a model reset) and gives back the list held before.
  TSharedSearchList SetLines(TSharedSearchList Lines);
  const TSearchList& Lines() const;
  int Count() const { return FLines ? static_cast<int>(FLines->size()) : 0; }

 private:
  TSharedSearchList FLines;
};

// The matching of one search, on its own thread. It reads only the copies it was given;
// everything it reports goes to its owner as queued calls tagged with its generation.
class TSearchThread {
 public:
  struct TSetup {
    int SearchID = NoColumn;
    QString SearchString;
    QString SearchName;
    int MaxResults = 0;
    bool ReportSearching = false;  // hand over every item (OnSearching assigned)
    bool NumberMatches = false;    // the items carry no duplicate numbers: number the matches
    uint64_t Generation = 0;
    TSearchList ListToSearch;  // searched in place: the matches end up in its front
    std::vector<uint32_t> Scratch;  // room for numbering the matches, given back with them
    // With a results box: its font's advances, and room for each match's estimated width
    // (-1 for a line with other characters), handed back with the matches.
    std::shared_ptr<const TLatinAdvances> Advances;
    std::vector<int64_t> Estimates;
  };
  TSearchThread(TColumnSearch* Owner, TSetup Setup);
  // Stops and joins.
  ~TSearchThread();
  TSearchThread(const TSearchThread&) = delete;
  TSearchThread& operator=(const TSearchThread&) = delete;

  void Stop() { FStop = true; }
  bool Running() const { return FRunning; }
  // Items walked so far (read after the thread ended, or as a hint while it runs).
  int Progression() const { return FProgression; }
  // Joins, then gives the set-up back with the room it holds (the list and buffers it had
  // not handed over).
  TSetup TakeSetup();

 private:
  void Execute();

  TColumnSearch* FOwner;
  TSetup FSetup;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FRunning{true};
  std::atomic<int> FProgression{0};
  std::thread FThread;
};

// The tree header with search buttons on the coShowSearchBtn columns.
class TVTSearchHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit TVTSearchHeaderView(TBaseVirtualTree* Tree);
  // The search button of a column in the header's viewport; empty without one.
  QRect SearchButtonRect(int Column) const;

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;

 private:
  int SearchButtonAt(QPoint P) const;
  TBaseVirtualTree* FTree;
  bool FHandCursor = false;
};

class TColumnSearch : public QObject {
  Q_OBJECT
 public:
  explicit TColumnSearch(TBaseVirtualTree* Tree);
  // Stops and joins every worker, then frees the boxes.
  ~TColumnSearch() override;

  // --- the search ---
  // With Column in range and coUseAutoSearch: stops the column's running search, builds the
  // list and starts a new search of Text.
  void SearchText(int Column, const QString& Text);
  // The texts of Column for all rows in tree order, with their duplicate numbers; the
  // OnSearchPrepare handler may change a text and Allowed (set once before the walk).
  TSearchList BuildListToSearch(int Column);
  // Copies Value into the column's results box and shows it (hidden when empty).
  void SetSearchResults(int Column, const TSearchList& Value);
  // The results box's lines; empty for a column without one.
  TSearchList GetSearchResults(int Column) const;
  void ResizeSearchResultsBox(int Column);
  // Whether a search of Column is running.
  bool SearchRunning(int Column) const;

  int SearchMaxResults = 0;
  bool FocusSearchResultSelection = true;

  // --- the boxes ---
  // Opens the column's search box over its header section (the search button's click).
  void ShowSearchBox(int Column);
  bool SearchBoxShowing(int Column) const;
  void HideSearchBox(int Column);
  TvtPopupWindow* SearchBox(int Column) const;
  QListView* SearchResultsBox(int Column) const;
  bool SearchResultsShowing() const { return FResultsShowing; }
  // Chooses line Index of the column's results box (as a click would).
  void ChooseResult(int Column, int Index, bool DoubleClick = false);

  TPrepareSearchNotifyEvent OnSearchPrepare;
  TBeginSearchNotifyEvent OnSearchBegin;
  TSearchingNotifyEvent OnSearching;
  TEndSearchNotifyEvent OnSearchEnd;
  TVTListBoxSelectionChangeNotify OnColumnResultBoxSelectionChange;
  TVTColumnSearchResultsBox OnColumnSearchResultsBoxOneIsShowing;
  TVTColumnSearchBox OnColumnSearchBoxOneIsShowing;
  TVTColumnSearchBox OnColumnSearchBoxAllClosed;
  TVTColumnSearchBox OnColumnSearcResultsBoxAllClosed;
  TVTColumnSearchBoxChange OnColumnSearchBoxChange;
  TVTColumnSearchBoxKey OnColumnSearchBoxKeyDown;
  TVTColumnSearchBoxKey OnColumnSearchBoxKeyUp;
  TVTColumnSearchBoxMouseEvent OnColumnSearchBoxMouseDown;
  TVTColumnSearchBoxMouseEvent OnColumnSearchBoxMouseUp;
  TVTColumnSearchBoxMouseMove OnColumnSearchBoxMouseMove;
  TVTColumnSearchBoxMouseEvent OnColumnSearchResultsBoxMouseDown;
  TVTColumnSearchBoxMouseEvent OnColumnSearchResultsBoxMouseUp;
  TVTColumnSearchBoxMouseMove OnColumnSearchResultsBoxMouseMove;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TSearchThread;
  struct TColumnState {
    QPointer<TvtPopupWindow> SearchBox;     // owned while shown (a child of the form)
    QPointer<QListView> SearchResultsBox;  // owned while shown (a child of the viewport)
    TSearchResultsModel* Results = nullptr;  // the box's lines (owned by the box)
    QString SearchText;
    platform::DateTime SearchDateTime = 0;
    int ResultsWidest = -1;             // the widest line in ResultsFont; -1: not measured
    QFont ResultsFont;
    // Lines measured in ResultsFont, kept for the next results: the searches of a column
    // show many of the same lines keystroke after keystroke.
    QHash<QString, int> MeasuredWidths;
    // The results box font's advances (AdvancesFont), and the estimated widths of the lines
    // shown as the search that found them summed them with EstimatesAdvances.
    std::shared_ptr<const TLatinAdvances> Advances;
    QFont AdvancesFont;
    std::vector<int64_t> ResultEstimates;
    std::shared_ptr<const TLatinAdvances> EstimatesAdvances;
    TVirtualNode* NodeAtBegining = nullptr;
    uint32_t NodeAtBeginingOrder = 0;
    bool DestroyingSearchBox = false;
    bool DestroyingSearchResultsBox = false;
    std::unique_ptr<TSearchThread> Worker;
    uint64_t Generation = 0;
    // Room the last searches left, used again: at a hundred thousand rows, fresh memory's
    // first touch costs more than the search itself.
    TSearchList SpareList;
    std::vector<uint32_t> SpareScratch;
    std::vector<int64_t> SpareEstimates;
    // Lists that still hold texts, released once the next results are shown.
    std::vector<TSearchList> LeftTexts;
  };

  // Hand-overs from a worker (queued calls on the GUI thread).
  void PostFromWorker(std::function<void()> Call);
  bool Current(int Column, uint64_t Generation) const;
  void DeliverBegin(int Column, uint64_t Generation, const QString& TextToFind, int Count);
  void DeliverSearching(int Column, uint64_t Generation, const QString& Current, int Index, const QString& Last,
                        int MatchCount);
  struct TSearchRoom {
    std::vector<uint32_t> Scratch;
    std::shared_ptr<const TLatinAdvances> Advances;
    std::vector<int64_t> Estimates;
  };
  void DeliverEnd(int Column, uint64_t Generation, const QString& SearchName, const TSharedSearchList& Matches,
                  TSearchRoom& Room);
  void ShowResults(int Column, TSharedSearchList Lines, std::vector<int64_t> Estimates,
                   std::shared_ptr<const TLatinAdvances> EstimatesAdvances);

  // The texts BuildListToSearch lists, without their duplicate numbers.
  // Into List, in place of what it held (its room kept).
  void CollectTexts(int Column, TSearchList& List);
  void StopSearch(TColumnState& State);
  // Keeps buffers a search is done with as the column's spare room when they are larger; a
  // list not kept goes to LeftTexts.
  static void KeepRoom(TColumnState& State, TSearchList List, std::vector<uint32_t> Scratch,
                       std::vector<int64_t> Estimates);
  // Releases the column's LeftTexts at the next turn.
  void ReleaseLeftTexts(int Column);
  void SearchBoxChanged(int Column);
  void SearchBoxKey(int Column, int& Key, Qt::KeyboardModifiers Shift, bool Down);
  void RestoreNodeAtBegining(int Column);
  // The tree's queued "close this column's search box" and "close all results boxes".
  void PostCloseSearchBox(int Column);
  void CloseSearchBox(int Column);
  void PostCloseResultsBoxes(int Column);
  void CloseResultsBoxes();
  void CreateResultsBox(int Column);
  void FreeResultsBox(TColumnState& State);
  int ColumnOfResultsBox(const QObject* Box) const;

  TBaseVirtualTree* FTree;
  std::map<int, TColumnState> FColumns;
  bool FResultsShowing = false;
};

}  // namespace controls
