// The tree's side of the in-cell editors: edit start and end, the link list, the relays
// from the controls and the key navigation between editors, cells and rows.
#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "controls/edits/hint_manager.h"
#include "controls/tree/editor_kinds.h"
#include "controls/tree/editor_painters.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_editors.h"
#include "controls/vt/vt_drawing.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace controls {

using S = TVirtualTreeState;
using M = TVTMiscOption;
using NS = TVirtualNodeState;

// The viewport's mouse as the editors need it, seen before the tree handles it.
class TExEditorsWatcher : public QObject {
 public:
  explicit TExEditorsWatcher(TExEditors* Editors) : FEditors(Editors) {}

 protected:
  // Returns false on every path, so the widget still handles the event after the editors have seen
  // it. A refused hint therefore travels in question->Refused, not in the return value. Hint
  // questions are answered for both watched widgets, mouse events for the viewport alone, which is
  // why the type test for hints comes before the widget test.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == THintShowEvent::EventType()) {
      auto* question = static_cast<THintShowEvent*>(Event);
      if (!FEditors->CellHint(static_cast<QWidget*>(Watched), question->Info)) question->Refused = true;
      return false;
    }
    // The tree itself sees only what its viewport left over.
    if (Watched != FEditors->FTree->viewport()) return false;
    if (Event->type() == QEvent::MouseMove)
      FEditors->MouseMoved(static_cast<QMouseEvent*>(Event)->position().toPoint());
    else if (Event->type() == QEvent::MouseButtonPress)
      FEditors->MousePressed(static_cast<QMouseEvent*>(Event)->position().toPoint());
    return false;
  }

 private:
  TExEditors* FEditors;
};

TExEditors::TExEditors(TBaseVirtualTree* Tree) : FTree(Tree) {
  // The list has at least one slot from here on, even when that slot is empty. EditNode reads slot
  // 0 without a size check, and ClearList goes back to exactly one slot.
  FEditLinkList.resize(1);
  FPaintSetup.Color = Tree->Color();
  // Live controls sit at fixed places in the viewport, so a resized column has to lay them out
  // again. Idle cells need nothing here, as their editor rectangles are worked out anew at each
  // paint.
  QObject::connect(Tree->header(), &QHeaderView::sectionResized, Tree, [this] {
    if (Editing()) PlaceControls();
  });
  FWatcher = std::make_unique<TExEditorsWatcher>(this);
  Tree->viewport()->installEventFilter(FWatcher.get());
  // The tree is watched as well as its viewport so that a hint question put to the tree itself
  // also reaches CellHint.
  Tree->installEventFilter(FWatcher.get());
  // Runs after the tree's own focus-change handling (and the edit its OnFocusChanged opened).
  QObject::connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, Tree,
                   [this](const QModelIndex& Current, const QModelIndex&) {
                     // Both flags compare with the cell reported last, so a move from column 2 to
                     // column 3 of one row gives nodeChanged false and columnChanged true.
                     TVirtualNode* node = FTree->NodeFromIndex(Current);
                     const int column = FTree->FocusedColumn();
                     const bool nodeChanged = node != FLastFocusNode;
                     const bool columnChanged = column != FLastFocusColumn;
                     // The new cell is stored before the event is raised, so a handler that moves
                     // the focus again is compared with this cell and not with the one before it.
                     // EditNode reads the same two fields.
                     FLastFocusNode = node;
                     FLastFocusColumn = column;
                     if ((nodeChanged || columnChanged) && OnFocusChangedEx)
                       OnFocusChangedEx(FTree, node, column, nodeChanged, columnChanged);
                   });
}

// The filters come off while the tree and its viewport still exist, so this object has to go
// before they do. Destroying may already have run; a second pass finds only empty slots.
TExEditors::~TExEditors() {
  if (FWatcher) {
    FTree->viewport()->removeEventFilter(FWatcher.get());
    FTree->removeEventFilter(FWatcher.get());
  }
  Destroying();
}

// --- the mouse over the tree ---

// Which editor of the cell under the mouse the mouse is on; a move onto another editor of
// a cell with several (not the first move in the cell) re-opens the hint for it.
void TExEditors::MouseMoved(QPoint P) {
  // The mouse takes over from the keyboard: CreateLink reads this state to tell a link whether a
  // key started the edit.
  FTree->FStates.Exclude(S::tsKeyboardInUse);
  FMouseCoord = P;
  if (!UseInternalObjects()) return;
  const THitInfo hit = FTree->GetHitTestInfoAt(P);
  // In a new cell both the remembered editor and the first-move mark start over, so the first
  // editor met there does not count as a change of editor.
  if (hit.HitNode != FSizingNode || hit.HitColumn != FSizingColumn) {
    FSizingNode = hit.HitNode;
    FSizingColumn = hit.HitColumn;
    FHint_FirstTimeInThisCell = true;
    FRefIndex_ExEditorMouseWasOn = -1;
  }
  // The extents are rebuilt at each move and emptied before the early return below, so a cell
  // without editors leaves nothing behind for CellHint to match.
  FExEditorSizingArray.clear();
  FRefIndex_ExEditorMouseIsOn = -1;
  const int count = hit.HitNode ? GetEditorCount(hit.HitNode, hit.HitColumn) : 0;
  if (count == 0) return;
  const QRect cell = FTree->GetDisplayRect(hit.HitNode, hit.HitColumn);
  for (int i = 0; i < count; ++i) {
    // Without a sizing handler every editor spans the whole cell. With a cell starting at 100 and
    // 80 wide, a handler that answers margin 40 and width 40 gives the extent 140 to 180. The
    // right end is exclusive, so x = 179 is inside and 180 is not.
    int margin = 0, top = 0, height = cell.height(), width = cell.width();
    if (OnGetExEditorSizing)
      OnGetExEditorSizing(FTree, hit.HitNode, hit.HitColumn, TvtEditorType::vt_None, cell.width(), cell.height(), i,
                          margin, top, height, width);
    FExEditorSizingArray.push_back({cell.left() + margin, cell.left() + margin + width, false});
  }
  // A single editor has its extent recorded for CellHint, but the index under the mouse stays -1,
  // as there is no other editor to move to.
  if (count < 2) return;
  for (int i = 0; i < count; ++i) {
    TSizingRecord& r = FExEditorSizingArray[static_cast<size_t>(i)];
    // There is no early exit, so where extents overlap the editor with the highest index wins;
    // CellHint decides the same way.
    r.HasMouseOn = P.x() >= r.Left && P.x() < r.Right;
    if (r.HasMouseOn) FRefIndex_ExEditorMouseIsOn = i;
  }
  const int on = FRefIndex_ExEditorMouseIsOn;
  // In a gap between editors the last one is still remembered, so leaving editor 0 and coming back
  // to it does not re-open the hint. Going from 0 to 1 and back to 0 re-opens it twice.
  if (on < 0 || on == FRefIndex_ExEditorMouseWasOn) return;
  FRefIndex_ExEditorMouseWasOn = on;
  if (FHint_FirstTimeInThisCell) {
    FHint_FirstTimeInThisCell = false;
    return;
  }
  ++FHintActivations;
  // The hint manager starts over at the pointer, for the editor now under it.
  if (THalvionHintManager* hints = HintManager()) hints->ActivateHint(FTree->viewport()->mapToGlobal(P));
}

// Answers true with Info untouched when the pointer is not on a cell with editors, so the tree's
// own hint stands. False comes only from a handler that clears its Allowed argument, and the
// watcher turns it into a refusal.
bool TExEditors::CellHint(QWidget* Control, THintInfo& Info) {
  if (!UseInternalObjects() || !Control) return true;
  // The position goes through global coordinates because Control may be the tree or its viewport,
  // whose origins can differ, while the hit test and the recorded extents use the viewport's.
  const QPoint p = FTree->viewport()->mapFromGlobal(Control->mapToGlobal(Info.CursorPos));
  const THitInfo hit = FTree->GetHitTestInfoAt(p);
  if (!hit.HitNode || GetEditorCount(hit.HitNode, hit.HitColumn) == 0) return true;
  // The editor under the pointer, by the extents the last mouse move found for this cell.
  int ref = -1;
  // The extents belong to the cell of the last mouse move. For another cell ref stays -1 and the
  // handler learns that no editor is known. For a cell with one editor this can give 0 although
  // MouseMoved reports -1.
  if (hit.HitNode == FSizingNode && hit.HitColumn == FSizingColumn)
    for (size_t i = 0; i < FExEditorSizingArray.size(); ++i)
      if (p.x() >= FExEditorSizingArray[i].Left && p.x() < FExEditorSizingArray[i].Right) ref = static_cast<int>(i);
  // Only a character with a code above 32 makes the text count, so a HintExEditor of spaces and
  // tabs leaves the tree's hint in place.
  const bool own = std::any_of(HintExEditor.begin(), HintExEditor.end(), [](QChar c) { return c.unicode() > 32; });
  QString text = own ? HintExEditor : Info.HintStr;
  bool allowed = true;
  if (OnExEditorGetHint)
    OnExEditorGetHint(FTree, hit.HitNode, hit.HitColumn, ref, TVSTTextType::ttNormal, text, allowed);
  if (!allowed) return false;
  // Shortening comes after the handler, so a text the handler supplies is cut in the same way as
  // the tree's own.
  Info.HintStr = GetShortHint(text);
  return true;
}

// A press on the tree: once the tree has dealt with it (an edit may have started), the
// editor under the mouse takes the focus, so the click acts on it.
void TExEditors::MousePressed(QPoint P) {
  FTree->FStates.Exclude(S::tsKeyboardInUse);
  FMouseCoord = P;
  if (!UseInternalObjects()) return;
  FPaintSetup.FMouseHitX = P.x();
  FPaintSetup.FMouseHitY = P.y();
  // The filter sees the press before the tree does, so the work is queued until the tree has
  // handled it. With FTree as the context object, the call is dropped if the tree is deleted
  // first.
  QMetaObject::invokeMethod(
      FTree,
      [this] {
        if (!FTree->TreeStates().Contains(S::tsEditing)) return;
        for (auto& entry : FEditLinkList) {
          if (!entry || !entry->MouseIsOnExEditor()) continue;
          // An editor that already has the focus is left alone, so focusing it does not disturb
          // the click. The search ends at the first editor under the mouse in either case.
          if (!entry->GetFocusState()) {
            FCurrentRefIndex = entry->RefIndex();
            entry->SetFocus();
          }
          return;
        }
      },
      Qt::QueuedConnection);
}

// The flag goes up first: from then on EditNode and PaintCell refuse, Release posts nothing and
// CancelEditNode leaves the list alone. The links are deleted here and now, since a queued call
// might find the tree gone. The last step frees links released earlier whose queued deletion has
// not run yet.
void TExEditors::Destroying() {
  FDestroying = true;
  for (auto& entry : FEditLinkList)
    if (entry) {
      entry->CancelEdit();
      entry.reset();
    }
  FReleased.clear();
}

// The controls go with the tree before their edit ended: with toAutoAcceptEditChange what the
// user changed is kept. An editor nobody touched writes nothing.
void TExEditors::AcceptEditsOnDestroy() {
  // Has to run before Destroying, which cancels the links and sets the flag tested here. Links
  // that are already stopping are passed over.
  if (FDestroying || !FTree->TreeOptions()->StringOptions().Contains(TVTStringOption::toAutoAcceptEditChange)) return;
  for (auto& entry : FEditLinkList)
    if (entry && !entry->Stopping() && entry->EditControl()) {
      const QString text = entry->ValueText();
      if (entry->TextChanged(text)) entry->ApplyNewText(text);
    }
}

bool TExEditors::UseInternalObjects() const { return FTree->TreeOptions()->MiscOptions().Contains(M::toUseInternalObjects); }

// Null for a tree without cell texts; the callers then start from an empty text.
TCustomVirtualStringTree* TExEditors::StringTree() const { return dynamic_cast<TCustomVirtualStringTree*>(FTree); }

// The state flag alone is not enough and neither are the links: EditNode creates the links before
// it sets the flag, and a column resize in between must not place them.
bool TExEditors::Editing() const { return FTree->TreeStates().Contains(S::tsEditing) && LiveLinkCount() > 0; }

// Counts the filled slots, not the length of the list. An editor that is not allowed leaves its
// slot empty, so that a slot's position stays equal to the editor's RefIndex.
int TExEditors::LiveLinkCount() const {
  int n = 0;
  for (const auto& entry : FEditLinkList) n += entry != nullptr;
  return n;
}

// An index out of range and an empty slot both give null. RouteKey relies on this to notice that a
// key has run past the last editor.
TEditLink* TExEditors::Link(int RefIndex) const {
  return RefIndex >= 0 && RefIndex < LinkListLength() ? FEditLinkList[static_cast<size_t>(RefIndex)].get() : nullptr;
}

QWidget* TExEditors::GetInternalObject(int RefIndex) const {
  TEditLink* link = Link(RefIndex);
  return link ? link->EditControl() : nullptr;
}

// --- cell queries ---

unsigned TExEditors::CountEditors(TVirtualNode* Node, int Column) {
  unsigned count = 1;
  if (OnGetExEditorCount) OnGetExEditorCount(FTree, Node, Column, count);
  return count == 0 ? 1 : count;
}

// Starts from 0, unlike PaintCell and EditNode, which start from 1, so that a cell without editors
// can be told apart. When no count is given, editor 0 is asked for its kind, and the cell has one
// editor if that kind is set and allowed. The scratch set-up keeps this question from touching the
// shared FPaintSetup.
int TExEditors::GetEditorCount(TVirtualNode* Node, int Column) {
  if (!Node) return 0;
  unsigned count = 0;
  if (OnGetExEditorCount) OnGetExEditorCount(FTree, Node, Column, count);
  if (count > 0) return static_cast<int>(count);
  TvtEditorPaintSetup scratch;
  TvtEditorType kind = TvtEditorType::vt_None;
  bool allowed = true;
  if (OnGetExEditor) OnGetExEditor(FTree, Node, Column, kind, 0, &scratch, allowed);
  return kind != TvtEditorType::vt_None && allowed ? 1 : 0;
}

std::vector<TvtEditorType> TExEditors::GetEditorType(TVirtualNode* Node, int Column) {
  std::vector<TvtEditorType> kinds;
  if (!Node) return kinds;
  const int count = GetEditorCount(Node, Column);
  // Kind and permission carry over from one editor to the next. A handler that sets the kind for
  // editor 0 and leaves editor 1 alone yields the same kind twice; PaintCell starts each editor
  // afresh instead.
  TvtEditorType kind = TvtEditorType::vt_None;
  bool allowed = true;
  for (int i = 0; i < count; ++i) {
    if (OnGetExEditor) OnGetExEditor(FTree, Node, Column, kind, i, &FPaintSetup, allowed);
    kinds.push_back(allowed ? kind : TvtEditorType::vt_None);
  }
  return kinds;
}

// Asks through the shared FPaintSetup, so a call changes what PaintSetup() shows afterwards.
std::vector<int> TExEditors::GetEditorValue(TVirtualNode* Node, int Column) {
  std::vector<int> values;
  if (!Node) return values;
  const int count = GetEditorCount(Node, Column);
  TvtEditorType kind = TvtEditorType::vt_None;
  bool allowed = true;
  for (int i = 0; i < count; ++i) {
    if (OnGetExEditor) OnGetExEditor(FTree, Node, Column, kind, i, &FPaintSetup, allowed);
    values.push_back(FPaintSetup.IntValue);
  }
  if (OnGetExEditorSetup)
    for (int i = 0; i < count; ++i) {
      OnGetExEditorSetup(FTree, Node, Column, &FPaintSetup);
      values[static_cast<size_t>(i)] = FPaintSetup.IntValue;
    }
  return values;
}

std::vector<QString> TExEditors::GetEditorText(TVirtualNode* Node, int Column) {
  std::vector<QString> texts;
  if (!Node) return texts;
  const int count = GetEditorCount(Node, Column);
  QString text = StringTree() ? StringTree()->Text(Node, Column) : QString();
  for (int i = 0; i < count; ++i) {
    if (OnExEditorGetText) OnExEditorGetText(FTree, Node, Column, GetInternalObject(i), i, text);
    texts.push_back(text);
  }
  return texts;
}

// Nothing is fetched during this call: it marks each live link as not having taken its text and
// asks for a repaint.
bool TExEditors::UpdateExEditors() {
  for (auto& entry : FEditLinkList) {
    if (entry) entry->SetTextCaptured(false);
    FTree->viewport()->update();
  }
  return !FEditLinkList.empty();
}

// Example: a cell from (0,0) to (99,19), a Margin of 4 and both kinds of grid line give left 5,
// top 1, right 98 and bottom 18, or bottom 17 when it is the focused cell under edit. Without grid
// lines the right is 97 and the bottom 18. QRect's right and bottom are the last pixels inside.
QRect TExEditors::GetRectToPaintEditors(TVirtualNode* Node, int Column, bool, QRect R) const {
  const TVTPaintOptions paint = FTree->TreeOptions()->PaintOptions();
  R.adjust(1, 1, -1, -1);
  R.setBottom(R.bottom() + 1);
  R.setLeft(R.left() + FTree->Margin());
  if (!paint.Contains(TVTPaintOption::toShowHorzGridLines)) R.setBottom(R.bottom() - 1);
  if (!paint.Contains(TVTPaintOption::toShowVertGridLines)) R.setRight(R.right() - 1);
  if (paint.Contains(TVTPaintOption::toShowHorzGridLines)) {
    const bool focusedEdit = FTree->TreeStates().Contains(S::tsEditing) && Node == FTree->FocusedNode() &&
                             Column == FTree->FocusedColumn();
    R.setBottom(R.bottom() - (focusedEdit ? 2 : 1));
  }
  return R;
}

// --- idle painting ---

bool TExEditors::PaintCell(QPainter& Canvas, TVirtualNode* Node, int Column, const QRect& CellRect,
                           const QColor& CellColour) {
  // Once the links are gone no handler is called any more, even if a late paint arrives.
  if (FDestroying) return false;
  // The cell under edit belongs to its live controls, so none of the idle painting handlers below
  // are asked about it.
  if (FTree->TreeStates().Contains(S::tsEditing) && Node == FTree->FEditingNode && Column == FTree->FEditingColumn) {
    PaintLive(Canvas, Node, Column, CellRect, CellColour);
    return true;
  }
  TCustomVirtualStringTree* tree = StringTree();
  const TVirtualTreeColumn* c = FTree->Header()->Column(Column);
  const TVTPaintOptions paint = FTree->TreeOptions()->PaintOptions();
  const bool focusedCell = Node == FTree->FocusedNode() && Column == FTree->FocusedColumn();
  // The set-up the window fills before the editors reaches them only through its text, and
  // only in a tree without columns.
  TvtEditorPaintSetup scratch;
  // Here the count starts at 1 and a zero answer becomes 1, so the loop runs at least once and the
  // set-up read after it has been filled for this cell.
  unsigned count = 1;
  if (OnGetExEditorCount) OnGetExEditorCount(FTree, Node, Column, count);
  if (OnBeforePaintExEditor) OnBeforePaintExEditor(FTree, Node, Column, &scratch, count);
  if (count == 0) count = 1;
  const QString beforeText = scratch.FText;

  TEditorPaintInput in;
  in.Brush = CellColour;
  // Font and text colour come from the canvas as the tree left it, so they have to be read before
  // anything is painted on it.
  in.Font = Canvas.font();
  in.FontColor = Canvas.pen().color();
  in.TextMargin = FTree->TextMargin_ExEditor();
  in.Alignment = c ? c->Alignment() : TAlignment::taLeftJustify;
  in.RightToLeft = FTree->layoutDirection() == Qt::RightToLeft;
  in.StringTree = tree != nullptr;
  in.TreeEnabled = FTree->isEnabled();
  in.ColumnEnabled = !c || c->Options().Contains(TVTColumnOption::coEnabled);
  in.NodeDisabled = FTree->IsDisabled(Node);
  in.HorzGridLines = paint.Contains(TVTPaintOption::toShowHorzGridLines);
  in.DefaultNodeHeight = FTree->DefaultNodeHeight();
  in.FocusedSelectionColor = FTree->Colors()->Color(TVTColors::FocusedSelectionColor);
  in.HotColor = FTree->Colors()->Color(TVTColors::HotColor);
  // The hot node covers a whole row, so the mouse position narrows it down to the one cell.
  in.Hot = Node == FTree->HotNode() && FTree->GetDisplayRect(Node, Column).contains(FMouseCoord);
  const bool fitToEditor = paint.Contains(TVTPaintOption::toFocusRectFitToEditor);
  in.FocusRectFitToEditor = fitToEditor;
  bool painted = false;
  QRect lastPainted;
  for (unsigned i = 0; i < count; ++i) {
    const int ref = static_cast<int>(i);
    // The set-up is shared by all editors and cells. Without this reset, whatever a handler set
    // for one editor would show up in the next.
    FPaintSetup.Reset();
    FPaintSetup.Color = CellColour;
    FPaintSetup.FrameVisible = true;
    FPaintSetup.FrameColor = SysColor(TSysColor::clBtnFace);
    FPaintSetup.HorzAlignment = TAlignment::taLeftJustify;
    FPaintSetup.FocusRect = focusedCell;
    FPaintSetup.FocusRectFitToEditor = fitToEditor;
    const QRect e = GetRectToPaintEditors(Node, Column, false, CellRect);
    int margin = 0, top = 0, height = e.height(), width = e.width();
    TvtEditorType kind = TvtEditorType::vt_None;
    bool allowed = true;
    QString text = tree && Column < FTree->Header()->Count() ? tree->Text(Node, Column) : QString();
    if (FTree->Header()->Count() == 0 && !beforeText.isEmpty()) text = beforeText;
    // The order of the questions matters: kind first, then size, set-up and text, then
    // OnPaintExEditor, which may still change kind, text and permission, and last
    // OnPaintSizingExEditor, which has the final word on the place. Permission is tested only
    // after all of them, so a later handler can allow what an earlier one refused.
    if (OnGetExEditor) OnGetExEditor(FTree, Node, Column, kind, ref, &FPaintSetup, allowed);
    if (OnGetExEditorSizing)
      OnGetExEditorSizing(FTree, Node, Column, kind, e.width(), e.height(), ref, margin, top, height, width);
    if (OnGetExEditorSetup) OnGetExEditorSetup(FTree, Node, Column, &FPaintSetup);
    if (OnExEditorGetText) OnExEditorGetText(FTree, Node, Column, nullptr, ref, text);
    FPaintSetup.CellRect = CellRect;
    if (OnPaintExEditor) OnPaintExEditor(FTree, Node, Column, Canvas, &FPaintSetup, kind, ref, text, allowed);
    if (OnPaintSizingExEditor)
      OnPaintSizingExEditor(FTree, Node, Column, kind, e.width(), e.height(), ref, margin, top, height, width);
    // A menu button shows its own caption, so the cell text and any change the text handlers made
    // to it are not used for this kind.
    FPaintSetup.FText = kind == TvtEditorType::Rz_MenuButton ? FPaintSetup.MenuButton.Caption : text;
    // A width or height of zero or less means up to the edge of the cell. With e from 5 to 98 and
    // margin 10, width 0 gives 15 to 98 and width 20 gives 15 to 34.
    QRect r(e.left() + margin, e.top() + top, 0, 0);
    r.setRight(width <= 0 ? e.right() : r.left() + width - 1);
    r.setBottom(height <= 0 ? e.bottom() : r.top() + height - 1);
    if (!allowed) continue;
    // The default kind is painted as the text editor that EditNode would create for it.
    if (kind == TvtEditorType::vt_Default) kind = TvtEditorType::Rz_Edit;
    in.Rect = r;
    in.Text = FPaintSetup.FText;
    in.Setup = &FPaintSetup;
    // One painted editor is enough for the cell to count as painted; its rectangle replaces that
    // of the editor before it.
    if (PaintEditorKind(kind, Canvas, in)) {
      painted = true;
      lastPainted = r;
    }
  }
  // Fitted to the editor, the focused cell's focus rectangle frames the editor painted last
  // (the cell when none was) while the tree or one of its editors has the keyboard; otherwise
  // the tree's own focus rectangle around the cell stays.
  const bool keyboardHere =
      FTree->hasFocus() ||
      std::any_of(FEditLinkList.begin(), FEditLinkList.end(), [](const auto& l) { return l && l->GetFocusState(); });
  // The set-up read here is that of the last editor asked, so a handler can switch the rectangle
  // off by clearing FocusRect for that editor. The frame lies one pixel outside the editor.
  if (fitToEditor && focusedCell && keyboardHere && FPaintSetup.FocusRect &&
      !paint.Contains(TVTPaintOption::toHideFocusRect))
    DrawFocusRect(Canvas,
                  painted ? lastPainted.adjusted(-1, -1, 1, 1) : GetRectToPaintEditors(Node, Column, false, CellRect));
  return painted;
}

// The edited cell around its live controls: each control takes the cell colour and the
// painted font, and the focused one is framed by the focus rectangle.
void TExEditors::PaintLive(QPainter& Canvas, TVirtualNode*, int Column, const QRect& CellRect,
                           const QColor& CellColour) {
  const TVTPaintOptions paint = FTree->TreeOptions()->PaintOptions();
  // The edited cell is painted in its column's colour (the tree's without a valid column).
  // With the selection extended onto the editors, the check boxes take the selection colour
  // and the other editors keep the cell's.
  QColor brush = CellColour;
  const bool extend = paint.Contains(TVTPaintOption::toExtendSelectionOnEditors);
  // The passed cell colour is kept when the selection is hidden or extended onto the editors.
  // Otherwise it is replaced by the column's own colour, or by the tree's if the column follows
  // its parent or does not exist.
  if (!paint.Contains(TVTPaintOption::toHideSelection) && !extend) {
    const TVirtualTreeColumn* c = FTree->Header()->Column(Column);
    brush = c && !c->Options().Contains(TVTColumnOption::coParentColor) ? c->Color() : FTree->Color();
  }
  FPaintSetup.Color = brush;
  const QColor selection = FTree->Colors()->Color(TVTColors::FocusedSelectionColor);
  for (auto& entry : FEditLinkList) {
    // A link that is stopping is on its way out, and its control is not touched any more.
    if (!entry || entry->Stopping()) continue;
    const bool checkBox = entry->GetTypeRef() == TvtEditorType::vc_CheckBox;
    const QColor colour = checkBox && extend && !paint.Contains(TVTPaintOption::toHideSelection) ? selection : brush;
    // The two branches split by the type of link: a TKindLink takes colour and font itself, while
    // for others only a check box is recoloured. The comparison matters because this code runs at
    // each paint of the cell, and an unchanged colour is not set again.
    if (auto* link = dynamic_cast<TKindLink*>(entry.get())) {
      link->Paint(colour);
      link->PaintText(Canvas.font(), Canvas.pen().color());
    } else if (auto* box = dynamic_cast<TvtCheckBox*>(entry->EditControl()); box && box->Color() != colour) {
      box->SetColor(colour);
    }
  }
  if (paint.Contains(TVTPaintOption::toHideFocusRectIfEditing)) return;
  if (!paint.Contains(TVTPaintOption::toFocusRectFitToEditor)) {
    DrawFocusRect(Canvas, CellRect);
    return;
  }
  for (auto& entry : FEditLinkList)
    if (entry && entry->GetFocusState()) {
      // The control is a child of the viewport, so its geometry can be used on the canvas as it
      // is. A control at (10,5) of size 40 by 16 is framed by (9,4) of size 42 by 18. When no
      // editor has the focus, nothing is drawn.
      const QRect g = entry->EditControl()->geometry();
      DrawFocusRect(Canvas, QRect(g.left() - 1, g.top() - 1, g.width() + 2, g.height() + 2));
      return;
    }
}

// --- edit start ---

std::unique_ptr<TEditLink> TExEditors::CreateLink(TvtEditorType Kind, int RefIndex) {
  // Tells the link whether a key or the mouse led to this edit. The glyph is read from
  // FPaintSetup, so the editor's handlers must have been asked just before this call.
  const bool fromKey = FTree->TreeStates().Contains(S::tsKeyboardInUse);
  return CreateKindLink(Kind, FTree, RefIndex, fromKey, FPaintSetup.Glyph);
}

// Runs in a fixed order: checks, focus on the cell, one link per editor, the tree's editing state,
// then place, text, begin and focus. From the creation of the links on, a failure found here goes
// through ClearList, so no half-started edit stays behind.
bool TExEditors::EditNode(TVirtualNode* Node, int Column) {
  if (!UseInternalObjects()) {
    // The internal objects are asked for without the option: the box says which, nothing is made.
    foundation::AppMessageDlg(FTree,
                              "To create an internal object, 'toUseInternalObects' must be set in "
                              "'...TreeOptions.MiscOptions'",
                              "", foundation::TMsgDlgType::mtWarning, {foundation::TMsgDlgBtn::mbOK});
    return false;
  }
  // One edit at a time: the caller has to end or cancel a running one first, or this answers false
  // without touching it.
  if (FTree->TreeStates().Contains(S::tsEditing) || FDestroying) return false;
  if (const TVirtualTreeColumn* c = FTree->Header()->Column(Column);
      c && !c->Options().Contains(TVTColumnOption::coEnabled))
    return false;
  if (!FTree->CanEdit(Node, Column)) return false;
  if (FTree->FocusedNode() != Node || FTree->FocusedColumn() != Column) {
    // Moving the focus runs the focus-change handlers at once, and one of them may open an edit
    // itself. The answer then depends on whether that edit is in the wanted cell; a second one
    // must not be started on top of it.
    FocusCell(Node, Column);
    if (FTree->TreeStates().Contains(S::tsEditing)) return FTree->EditingNode() == Node && FTree->EditingColumn() == Column;
  }
  if (!FTree->isVisible() || FTree->IsDisabled(Node)) return false;

  // The last reported cell is updated after the tree's own focus handling. An edit opened during
  // that handling therefore sees true for what changed, while F2 in a cell focused earlier sees
  // false twice. RelayFocusChanged passes both flags on.
  FEditorsNodeChanged = Node != FLastFocusNode;
  FEditorsColumnChanged = Column != FLastFocusColumn;
  FEditSetup = std::make_unique<TvtEditorSetup>();
  const TVTPaintOptions paint = FTree->TreeOptions()->PaintOptions();
  FEditSetup->FocusRect = paint.Contains(TVTPaintOption::toHideFocusRectIfEditing);
  FEditSetup->HideFocusTextRect = true;
  FEditSetup->FocusRectFitToEditor = paint.Contains(TVTPaintOption::toFocusRectFitToEditor);
  // A working copy, refilled from FEditSetup for each editor, so that what OnCreateExEditor
  // changes for one editor does not reach the next.
  FWorkSetup = std::make_unique<TvtEditorSetup>();

  unsigned count = 1;
  if (OnGetExEditorCount) OnGetExEditorCount(FTree, Node, Column, count);
  // This question concerns the cell as a whole, before any editor is chosen, so the handler is
  // given a null PaintSetup here, unlike in PaintCell.
  if (OnGetExEditorSetup) OnGetExEditorSetup(FTree, Node, Column, nullptr);
  if (OnBeforeCreateExEditor) OnBeforeCreateExEditor(FTree, Node, Column, FEditSetup.get(), count);
  if (count == 0) count = 1;
  if (FEditLinkList.size() < count) FEditLinkList.resize(count);

  for (size_t i = 0; i < FEditLinkList.size(); ++i) {
    if (FEditLinkList[i]) continue;
    const int ref = static_cast<int>(i);
    FWorkSetup->Assign(*FEditSetup);
    TvtEditorType kind = TvtEditorType::vt_None;
    bool allowed = true;
    FPaintSetup.Reset();
    if (OnGetExEditor) OnGetExEditor(FTree, Node, Column, kind, ref, &FPaintSetup, allowed);
    if (OnCreateExEditor) OnCreateExEditor(FTree, Node, Column, FWorkSetup.get(), kind, ref);
    if (kind == TvtEditorType::vc_CheckBox) FPaintSetup.IntValue = FPaintSetup.Checked();
    // A kind that is not allowed or not set leaves the slot empty. The default kind makes a text
    // editor only while no other link exists: default then check box fills both slots, check box
    // then default leaves slot 1 empty.
    if (allowed && kind != TvtEditorType::vt_None && kind != TvtEditorType::vt_Default) FEditLinkList[i] = CreateLink(kind, ref);
    if (LiveLinkCount() == 0 && kind == TvtEditorType::vt_Default)
      FEditLinkList[i] = CreateLink(TvtEditorType::Rz_Edit, ref);
    // The set-up each control is prepared from is the one its editor was asked with.
    if (FEditLinkList[i]) FEditLinkList[i]->PrepareEdit(FTree, Node, Column);
  }
  // With no handlers at all, or with each editor refused, the cell still gets a plain text editor
  // in slot 0.
  if (LiveLinkCount() == 0) {
    FEditLinkList[0] = CreateLink(TvtEditorType::Rz_Edit, 0);
    FEditLinkList[0]->PrepareEdit(FTree, Node, Column);
  }
  // Once OnBeforeCreateExEditor is in use, editor 0 must exist. If editor 0 is refused and editor
  // 1 is a check box, the list is cleared and the error raised; without that handler the same
  // empty slot is accepted. The editing state is not set yet at this point.
  if (OnBeforeCreateExEditor && !FEditLinkList[0]) {
    ClearList();
    throw EVirtualTreeError("Edit link must not be nil.", 2000);
  }

  // Has to come before PlaceControls, which does nothing without an editing node, and after the
  // links exist, so that the state never claims an edit whose creation failed above.
  FTree->FEditingNode = Node;
  FTree->FEditingColumn = Column;
  FTree->FStates.Include(S::tsEditing);
  PlaceControls();
  QString text = StringTree() ? StringTree()->Text(Node, Column) : QString();
  bool begun = false;
  for (auto& entry : FEditLinkList)
    if (entry) {
      // The text goes from link to link by reference, so a change made while one editor takes it
      // is what the next one receives.
      entry->TakeText(text);
      // BeginEdit stands first in the expression so that it runs for every link; the other way
      // round, the first success would keep the rest from starting.
      begun = entry->BeginEdit() || begun;
    }
  if (!begun) {
    ClearList();
    return false;
  }
  FocusOne();
  FTree->viewport()->update();
  // Focusing a control can run handlers that end the edit again, so the state is read anew instead
  // of answering true.
  return FTree->TreeStates().Contains(S::tsEditing);
}

// Runs at the start of an edit and again when a column is resized. Height and width start at 0
// here, not at the cell's size as in PaintCell, and OnSizingExEditor sees what OnGetExEditorSizing
// answered and may overrule it. SetSizing has to come before SetBounds, which places the control
// in the cell.
void TExEditors::PlaceControls() {
  TVirtualNode* node = FTree->FEditingNode;
  if (!node) return;
  const QRect cell = GetRectToPaintEditors(node, FTree->FEditingColumn, true,
                                           FTree->GetDisplayRect(node, FTree->FEditingColumn));
  for (auto& entry : FEditLinkList) {
    if (!entry) continue;
    int margin = 0, top = 0, height = 0, width = 0;
    if (OnGetExEditorSizing)
      OnGetExEditorSizing(FTree, node, FTree->FEditingColumn, entry->GetTypeRef(), cell.width(), cell.height(),
                          entry->RefIndex(), margin, top, height, width);
    if (OnSizingExEditor)
      OnSizingExEditor(FTree, node, FTree->FEditingColumn, entry->GetTypeRef(), cell.width(), cell.height(),
                       entry->RefIndex(), margin, top, height, width);
    entry->SetSizing(margin, top, height, width);
    entry->SetBounds(cell);
  }
}

// The editor that takes the focus follows the key that brought the user into the cell.
void TExEditors::FocusOne() {
  TEditLink* target = nullptr;
  // Coming from the right, the last editor is the nearest one, and for Right, Enter and Tab it is
  // the first. Up and Down keep the editor index: from editor 1 the focus lands on editor 1 of the
  // new row, or on the first one if that row has no such editor.
  switch (FScrollManner) {
    case TScrollManner::smKeyLeft:
      for (auto it = FEditLinkList.rbegin(); it != FEditLinkList.rend() && !target; ++it) target = it->get();
      break;
    case TScrollManner::smKeyUp:
    case TScrollManner::smKeyDown:
      target = Link(FCurrentRefIndex);
      if (target && target->GetFocusState()) return;
      [[fallthrough]];
    case TScrollManner::smKeyRight:
    case TScrollManner::smKeyReturn:
    case TScrollManner::smKeyTab:
      for (auto it = FEditLinkList.begin(); it != FEditLinkList.end() && !target; ++it) target = it->get();
      break;
    default: return;
  }
  if (!target) return;
  FCurrentRefIndex = target->RefIndex();
  target->SetFocus();
}

// --- edit end ---

void TExEditors::Release(std::unique_ptr<TEditLink>& Entry) {
  if (!Entry) return;
  // The slot is empty at once, but the link lives on until the event loop runs again. That delay
  // is needed because an edit often ends inside a key relay of the very link being released:
  // Escape goes through RelayKeyDown, RouteKey and CancelEditNode, then returns to that control.
  // One queued call serves all links released before it runs.
  FReleased.push_back(std::move(Entry));
  if (FReleasePosted || FDestroying) return;
  FReleasePosted = true;
  QMetaObject::invokeMethod(
      FTree,
      [this] {
        FReleasePosted = false;
        FReleased.clear();
      },
      Qt::QueuedConnection);
}

// Drops the edit without writing any text, so a caller that wants the text kept has to go through
// EndEditNode. All slots are empty by the time the list shrinks to one, hence no link is destroyed
// by the resize.
void TExEditors::ClearList() {
  for (auto& entry : FEditLinkList) Release(entry);
  FTree->FStates.Exclude(S::tsEditing);
  FTree->FEditingColumn = NoColumn;
  FTree->FEditingNode = nullptr;
  FEditLinkList.resize(1);
  FEditSetup.reset();
  FWorkSetup.reset();
}

// A control that has the keyboard focus gives it to the tree before it hides, so the focus
// never wanders to another widget of the window.
void TExEditors::TakeKeyboardFocusFromControls() {
  for (auto& entry : FEditLinkList)
    if (entry && entry->GetFocusState()) {
      FTree->setFocus(Qt::OtherFocusReason);
      return;
    }
}

bool TExEditors::EndEditNode() {
  if (!FTree->TreeStates().Contains(S::tsEditing)) return false;
  // Kept aside because ClearList forgets the editing node and OnEdited still needs it.
  TVirtualNode* node = FTree->FEditingNode;
  TakeKeyboardFocusFromControls();
  bool any = false;
  for (auto& entry : FEditLinkList)
    if (entry && entry->EndEdit()) {
      Release(entry);
      any = true;
    }
  // The edit stays open only if every link refuses to end. As soon as one has ended, ClearList
  // releases the others too, including those that refused.
  if (!any) return false;
  ClearList();
  FTree->viewport()->update();
  if (FTree->OnEdited) FTree->OnEdited(FTree, node);
  return true;
}

bool TExEditors::CancelEditNode() {
  if (!FTree->TreeStates().Contains(S::tsEditing)) return false;
  const int column = FTree->FEditingColumn;
  TakeKeyboardFocusFromControls();
  for (auto& entry : FEditLinkList)
    if (entry && entry->CancelEdit()) Release(entry);
  // Read before ClearList, so the answer tells whether each link agreed to the cancel, even though
  // ClearList then releases the remaining ones as well.
  const bool done = LiveLinkCount() == 0;
  if (OnEditCancelled) OnEditCancelled(FTree, column);
  // Destroying walks the same list while it cancels, so the list must not be resized under it.
  if (!FDestroying) ClearList();
  FTree->viewport()->update();
  return done;
}

void TExEditors::NodeGoing(const TVirtualNode* Node) {
  // Climbs from the edited node to the root, so an edit in a grandchild of Node is found as well
  // as one in Node itself. Without an edit the starting node is null and nothing happens.
  for (const TVirtualNode* n = FTree->FEditingNode; n; n = n->Parent)
    if (n == Node) {
      CancelEditNode();
      return;
    }
}

// --- relays ---

void TExEditors::RelayEnter(TEditLink* Link) {
  // Remembers the editor that got the focus, so that Up and Down land on the same editor of the
  // next row in FocusOne.
  FCurrentRefIndex = Link->RefIndex();
  if (OnExEditorEnter) OnExEditorEnter(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex());
  FTree->viewport()->update();
}

void TExEditors::RelayLeave(TEditLink* Link) {
  if (OnExEditorLeave) OnExEditorLeave(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex());
  FTree->viewport()->update();
}

void TExEditors::RelayChanged(TEditLink* Link) {
  // Changes reported while the editors' focus is being moved are dropped. Otherwise the handler
  // hears first, and after it each other live editor gets OnExEditorUpdating, so that it can
  // follow the change.
  if (FTree->TreeStates().Contains(S::tsEditorsFocusIsChanging)) return;
  if (OnExEditorChanged) OnExEditorChanged(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex());
  for (auto& entry : FEditLinkList)
    if (entry && entry.get() != Link && entry->EditControl() && OnExEditorUpdating)
      OnExEditorUpdating(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), entry->EditControl(), entry->RefIndex());
}

void TExEditors::RelayClick(TEditLink* Link) {
  FCurrentRefIndex = Link->RefIndex();
  if (OnExEditorClick) OnExEditorClick(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex());
}

void TExEditors::RelayFocusChanged(TEditLink*) {
  // Every live editor is told, not just the one that relayed, and each with its own cell and the
  // flags noted when the edit started.
  for (auto& entry : FEditLinkList)
    if (entry && entry->EditControl() && OnExEditorFocusChanged)
      OnExEditorFocusChanged(FTree, entry->Node(), entry->Column(), FEditorsNodeChanged, FEditorsColumnChanged,
                             entry->EditControl(), entry->RefIndex());
}

bool TExEditors::AskKeyDown(TEditLink* Link, int& Key, Qt::KeyboardModifiers Shift, bool CancelKey) {
  // Unlike RelayKeyDown this routes nothing on: the caller gets the possibly changed key and the
  // answer, and acts on them itself.
  FTree->FStates.Include(S::tsKeyboardInUse);
  if (OnExEditorKeyDown)
    OnExEditorKeyDown(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(), Key,
                      Shift, CancelKey);
  return CancelKey;
}

bool TExEditors::RelayBtnClick(TEditLink* Link, bool Allowed) {
  FCurrentRefIndex = Link->RefIndex();
  if (OnExEditorBtnClick)
    OnExEditorBtnClick(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(),
                       Allowed);
  return Allowed;
}

// The tree hears the move at the true place: the control's place in the viewport plus the
// position inside the control.
void TExEditors::RelayMouseMove(TEditLink* Link, QMouseEvent* Event) {
  Link->SetKeyingDown(false);
  const QPoint inside = Event->position().toPoint();
  if (OnExEditorMouseMove)
    OnExEditorMouseMove(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(),
                        Event->modifiers(), inside.x(), inside.y());
  QWidget* control = Link->EditControl();
  if (!control) return;
  // A control at (50,20) with the mouse at (3,4) inside it gives (53,24) in the viewport.
  FMouseCoord = control->mapTo(FTree->viewport(), inside);
  // The event below goes straight to the tree's handler and passes no event filter, so the
  // watcher's part has to be done by hand.
  MouseMoved(FMouseCoord);
  QMouseEvent moved(QEvent::MouseMove, FMouseCoord, FTree->viewport()->mapToGlobal(FMouseCoord), Qt::NoButton,
                    Event->buttons(), Event->modifiers());
  FTree->mouseMoveEvent(&moved);
}

void TExEditors::RelayMouseButton(TEditLink* Link, QMouseEvent* Event) {
  const QPoint inside = Event->position().toPoint();
  const auto& handler = Event->type() == QEvent::MouseButtonPress ? OnExEditorMouseDown : OnExEditorMouseUp;
  if (handler)
    handler(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(), Qt::LeftButton,
            Event->modifiers(), inside.x(), inside.y());
  if (QWidget* control = Link->EditControl()) FMouseCoord = control->mapTo(FTree->viewport(), inside);
}

bool TExEditors::RelayKeyDown(TEditLink* Link, QKeyEvent* Event, bool Passes) {
  FTree->FStates.Include(S::tsKeyboardInUse);
  // Shift stays in the modifiers, so Shift+Tab can still be told from Tab after the key is
  // replaced.
  int key = Event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : Event->key();
  bool cancel = false;
  if (OnExEditorKeyDown)
    OnExEditorKeyDown(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(), key,
                      Event->modifiers(), cancel);
  // Three outcomes: a cancelled key is dropped, a key that does not pass stays with the control,
  // and the rest are routed and dropped from the control. The routed key is the one the handler
  // left, so a handler can turn one key into another.
  if (cancel) return true;
  if (!Passes) return false;
  RouteKey(key, Event->modifiers(), Link->RefIndex());
  return true;
}

bool TExEditors::RelayKeyPress(TEditLink* Link, QChar& Key) {
  FTree->FStates.Include(S::tsKeyboardInUse);
  bool cancel = false;
  if (OnExEditorKeyPress)
    OnExEditorKeyPress(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(), Key,
                       cancel);
  // A handler may refuse a character by setting the flag or by emptying the character; both count.
  return !cancel && !Key.isNull();
}

void TExEditors::RelayKeyUp(TEditLink* Link, QKeyEvent* Event) {
  int key = Event->key();
  bool cancel = true;
  if (OnExEditorKeyUp)
    OnExEditorKeyUp(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), Link->EditControl(), Link->RefIndex(), key,
                    Event->modifiers(), cancel);
}

// A key that runs past an editor: to the next or previous editor of the cell, else to the
// tree's own key handling.
void TExEditors::RouteKey(int Key, Qt::KeyboardModifiers Shift, int RefIndex) {
  FTree->FStates.Include(S::tsKeyboardInUse);
  // In a cell with editors 0 and 1, Tab in editor 0 focuses editor 1; Tab in editor 1 looks for
  // editor 2, finds none and goes on to the tree. Left in editor 0 gives -1 and also goes to the
  // tree. The scroll manner is set before that, as FocusOne uses it to pick the editor in the next
  // cell.
  int target = -1;
  switch (Key) {
    case Qt::Key_Tab: FScrollManner = TScrollManner::smKeyTab; target = RefIndex + 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: FScrollManner = TScrollManner::smKeyReturn; target = RefIndex + 1; break;
    case Qt::Key_Right: FScrollManner = TScrollManner::smKeyRight; target = RefIndex + 1; break;
    case Qt::Key_Left: FScrollManner = TScrollManner::smKeyLeft; target = RefIndex - 1; break;
    default: break;
  }
  if (target >= 0 && !(Key == Qt::Key_Tab && (Shift & Qt::ShiftModifier))) {
    if (TEditLink* link = Link(target)) {
      FCurrentRefIndex = target;
      link->SetFocus();
      return;
    }
  }
  TreeKeyDown(Key, Shift);
}

// --- tree navigation ---

static bool Activated(const TVirtualNode* Node) {
  // Row navigation steps over these two kinds of node. Whether a node is disabled is not tested
  // here.
  return !Node->States.Contains(NS::vsDeactivated) && !Node->States.Contains(NS::vsSeparator);
}

TVirtualNode* TExEditors::GetFirstVisibleActivated() const {
  TVirtualNode* n = FTree->GetFirstVisible();
  while (n && !Activated(n)) n = FTree->GetNextVisible(n);
  return n;
}

TVirtualNode* TExEditors::GetLastVisibleActivated() const {
  // The search backwards is needed only when the very last visible node cannot be entered.
  TVirtualNode* n = FTree->GetLastVisible();
  return n && !Activated(n) ? GetPreviousVisibleActivated(n) : n;
}

TVirtualNode* TExEditors::GetNextVisibleActivated(const TVirtualNode* Node) const {
  TVirtualNode* n = Node ? FTree->GetNextVisible(Node) : nullptr;
  while (n && !Activated(n)) n = FTree->GetNextVisible(n);
  return n;
}

TVirtualNode* TExEditors::GetPreviousVisibleActivated(const TVirtualNode* Node) const {
  if (!Node) return nullptr;
  TVirtualNode* found = nullptr;
  // Walks down from the first visible node and keeps the last match before Node, so the cost grows
  // with the number of rows above it. The first row gives null. A Node that is not visible is
  // never met, and the last activated row is returned.
  for (TVirtualNode* n = FTree->GetFirstVisible(); n && n != Node; n = FTree->GetNextVisible(n))
    if (Activated(n)) found = n;
  return found;
}

void TExEditors::FocusCell(TVirtualNode* Node, int Column) {
  if (!Node) return;
  // The tree's column number is translated to the view's before the index is made.
  const QModelIndex index = FTree->IndexOf(Node, FTree->ViewColumn(Column));
  // NoUpdate moves the current cell and leaves the selection as it is. The focus-change handlers
  // run inside this call, so on return an edit may already be open in the new cell.
  FTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  FTree->scrollTo(index);
}

// Tab (and Enter with toNextEditableColOnEnter): the next editable column of the row, else
// its first, and with toEndNodeToNextNodeOnEnter the next activated row. A row without an
// editable column walks the visible columns, the last one included, and wraps to the first.
void TExEditors::MoveToNextColumn(bool ByEnter) {
  TVirtualNode* node = FTree->FocusedNode();
  const int column = FTree->FocusedColumn();
  const bool toNextNode = FTree->TreeOptions()->MiscOptions().Contains(M::toEndNodeToNextNodeOnEnter);
  FScrollManner = ByEnter ? TScrollManner::smKeyReturn : TScrollManner::smKeyTab;
  TVirtualNode* target = node;
  int targetColumn = NoColumn;
  // With columns 1 and 3 editable, column 1 leads to 3, and 3 wraps to 1, in the next activated
  // row if the option is set. On the last row there is no next one and the wrap stays in the row.
  // Node and column were read before EndEditNode, whose handlers might move the focus.
  if (FTree->GetFirstEditableColumn(node) >= 0) {
    EndEditNode();
    targetColumn = FTree->GetNextEditableColumn(node, column);
    if (targetColumn < 0) {
      targetColumn = FTree->GetFirstEditableColumn(node);
      if (toNextNode) {
        if (TVirtualNode* next = GetNextVisibleActivated(node)) target = next;
      }
    }
  } else {
    const std::vector<int> order = FTree->Header()->ColumnsInPositionOrder(true);
    const auto at = std::find(order.begin(), order.end(), column);
    // With the visible order 2, 0, 1, column 0 leads to 1, and column 1 wraps to 2. A focused
    // column that is not in the order also starts at the first.
    if (at != order.end() && at + 1 != order.end()) {
      targetColumn = *(at + 1);
    } else if (!order.empty()) {
      targetColumn = order.front();
      if (toNextNode) {
        if (TVirtualNode* next = GetNextVisibleActivated(node)) target = next;
      }
    }
    EndEditNode();
  }
  if (targetColumn < 0) return;
  FocusCell(target, targetColumn);
  FTree->viewport()->update();
  // An editable cell is left to the edit that may have opened in it. In any other cell the tree
  // takes the keyboard, so that the next key still arrives here.
  if (!FTree->CanEdit(FTree->FocusedNode(), FTree->FocusedColumn()) && !FTree->hasFocus()) FTree->setFocus();
}

void TExEditors::MoveRow(bool Down) {
  FScrollManner = Down ? TScrollManner::smKeyDown : TScrollManner::smKeyUp;
  TVirtualNode* node = FTree->FocusedNode();
  TVirtualNode* target = nullptr;
  // Without a focused row, Down enters at the top and Up at the bottom.
  if (!node)
    target = Down ? GetFirstVisibleActivated() : GetLastVisibleActivated();
  else
    target = Down ? GetNextVisibleActivated(node) : GetPreviousVisibleActivated(node);
  if (target) {
    // The edit ends only once a target is known, so Down on the last row leaves the editor open
    // with its text. EditNode refuses while an edit is running, so the old one has to end before
    // the new cell gets the focus.
    EndEditNode();
    const int column = FTree->FocusedColumn() < 0 && FTree->Header()->Count() > 0 ? 0 : FTree->FocusedColumn();
    FocusCell(target, column);
  } else if (node) {
    FTree->viewport()->update();
  }
  if (!FTree->TreeStates().Contains(S::tsEditing) && !FTree->hasFocus()) FTree->setFocus();
}

void TExEditors::MoveHorizontally(bool Left, Qt::KeyboardModifiers Shift) {
  FScrollManner = Left ? TScrollManner::smKeyLeft : TScrollManner::smKeyRight;
  // With Ctrl the keys scroll by one indent and neither end the edit nor change the focused cell.
  if (Shift & Qt::ControlModifier) {
    QScrollBar* bar = FTree->horizontalScrollBar();
    bar->setValue(bar->value() + (Left ? -FTree->Indent() : FTree->Indent()));
    return;
  }
  TVirtualNode* node = FTree->FocusedNode();
  const std::vector<int> order = FTree->Header()->ColumnsInPositionOrder(true);
  const auto at = std::find(order.begin(), order.end(), FTree->FocusedColumn());
  EndEditNode();
  const TVTSelectionOptions selection = FTree->TreeOptions()->SelectionOptions();
  const bool grid = selection.Contains(TVTSelectionOption::toExtendedFocus) &&
                    FTree->TreeOptions()->MiscOptions().Contains(M::toGridExtensions);
  // In the first column, or with no column, a node with children folds or unfolds first. If it is
  // already in the wanted state, the key goes on to move the focus.
  if (node && !node->Children.empty() && FTree->FocusedColumn() <= 0 && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier))) {
    if (Left && FTree->Expanded(node)) return FTree->SetExpanded(node, false);
    if (!Left && !FTree->Expanded(node)) return FTree->SetExpanded(node, true);
  }
  // Both options together make the keys move between cells in visual order: with the order 2, 0,
  // 1, Left from column 0 goes to 2. Otherwise Left goes to the parent, except from a top-level
  // node, and Right to the first child.
  if (grid && at != order.end()) {
    if (Left ? at != order.begin() : at + 1 != order.end()) {
      FocusCell(node, Left ? *(at - 1) : *(at + 1));
    } else if (!FTree->hasFocus()) {
      FTree->setFocus();
    }
  } else if (node) {
    TVirtualNode* target = Left ? (node->Parent != FTree->RootNode() ? node->Parent : nullptr)
                                : (node->Children.empty() ? nullptr : node->Children.front());
    if (target) FocusCell(target, FTree->FocusedColumn());
  }
  if (!FTree->CanEdit(FTree->FocusedNode(), FTree->FocusedColumn()) && !FTree->hasFocus()) FTree->setFocus();
}

// True means the key is used up, even when nothing moved; false leaves it to the platform.
bool TExEditors::TreeKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  FTree->FStates.Include(S::tsKeyboardInUse);
  const TVTMiscOptions misc = FTree->TreeOptions()->MiscOptions();
  switch (Key) {
    case Qt::Key_Tab:
      // Outside an edit Tab is not taken, so it can move the focus out of the tree as in any other
      // widget.
      if (!FTree->FocusedNode() || !FTree->TreeStates().Contains(S::tsEditing)) return false;
      MoveToNextColumn(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FTree->FocusedNode() && misc.Contains(M::toNextEditableColOnEnter)) MoveToNextColumn(true);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Ctrl without Shift scrolls by one default row height; the focused row and the edit stay as
      // they are.
      if (Shift & Qt::ControlModifier && !(Shift & Qt::ShiftModifier)) {
        QScrollBar* bar = FTree->verticalScrollBar();
        bar->setValue(bar->value() + (Key == Qt::Key_Up ? -1 : 1) * FTree->DefaultNodeHeight());
        return true;
      }
      MoveRow(Key == Qt::Key_Down);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      MoveHorizontally(Key == Qt::Key_Left, Shift);
      return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
      if (FTree->FocusedColumn() < 0 && FTree->Header()->Count() > 0) return true;
      const bool home = Key == Qt::Key_Home;
      if (Shift & Qt::ControlModifier) {
        if (TVirtualNode* n = home ? GetFirstVisibleActivated() : GetLastVisibleActivated()) {
          // Ctrl+Home on the first row does not end the edit, as the focus does not change rows.
          if (n != FTree->FocusedNode()) EndEditNode();
          FocusCell(n, FTree->FocusedColumn());
        }
        return true;
      }
      const std::vector<int> order = FTree->Header()->ColumnsInPositionOrder(true);
      if (order.empty() || !FTree->FocusedNode()) return true;
      const int target = home ? order.front() : order.back();
      if (target != FTree->FocusedColumn()) {
        EndEditNode();
        FocusCell(FTree->FocusedNode(), target);
      }
      return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const bool down = Key == Qt::Key_PageDown;
      TVirtualNode* node = FTree->FocusedNode();
      if (node && node == (down ? GetLastVisibleActivated() : GetFirstVisibleActivated())) return true;
      const int page = FTree->viewport()->height();
      if (Shift & Qt::ControlModifier) {
        QScrollBar* bar = FTree->verticalScrollBar();
        bar->setValue(bar->value() + (down ? page : -page));
        return true;
      }
      TVirtualNode* target = nullptr;
      if (!node) {
        target = down ? GetLastVisibleActivated() : GetFirstVisibleActivated();
      } else {
        int sum = 0;
        // Adds up row heights until they fill the page. With a page of 100 and rows of 30 the sums
        // are 30, 60, 90 and 120, so the target is the fourth row. A node without a height of its
        // own counts with the default height.
        for (TVirtualNode* n = down ? FTree->GetNextVisible(node) : GetPreviousVisibleActivated(node); n && sum < page;) {
          target = n;
          sum += n->NodeHeight ? n->NodeHeight : FTree->DefaultNodeHeight();
          if (down) {
            n = FTree->GetNextVisible(n);
          } else {
            TVirtualNode* previous = nullptr;
            // The row above is found by walking down from the first visible one, at each step of
            // the loop.
            for (TVirtualNode* p = FTree->GetFirstVisible(); p && p != n; p = FTree->GetNextVisible(p)) previous = p;
            n = previous;
          }
        }
      }
      if (target) {
        EndEditNode();
        FocusCell(target, FTree->FocusedColumn() < 0 && FTree->Header()->Count() > 0 ? 0 : FTree->FocusedColumn());
      }
      return true;
    }
    case Qt::Key_Escape:
      if (FTree->TreeStates().Contains(S::tsEditing)) {
        CancelEditNode();
        // The focus goes to the tree even when no control had it before the cancel.
        FTree->setFocus(Qt::OtherFocusReason);
      }
      return true;
    case Qt::Key_Delete:
      // The question box is off by default here; OnDeleteSelectedNodes can switch it on, and the
      // two texts are its starting values. During an edit the key deletes no rows.
      if (!FTree->TreeStates().Contains(S::tsEditing) && misc.Contains(M::toDeleteOnDelKey))
        DeleteSelectedNodes(Key, false, QStringLiteral("Delete selected Item(s)?"), QStringLiteral("Deletion"));
      return true;
    case Qt::Key_F2:
      if (TVirtualNode* node = FTree->FocusedNode()) FTree->EditNode(node, FTree->FocusedColumn());
      return true;
    default: return false;
  }
}

bool TExEditors::DeleteSelectedNodes(int Key, bool UseMessageBox, const QString& MsgInfo, const QString& MsgTitle) {
  const std::vector<TVirtualNode*> nodes = FTree->GetSortedSelection();
  // Nothing selected or a read-only tree answers true, since nothing was refused; false below
  // means that the handler or the user said no.
  if (nodes.empty() || FTree->TreeOptions()->MiscOptions().Contains(M::toReadOnly)) return true;
  bool allow = true;
  bool useDialog = UseMessageBox;
  QString title = MsgTitle;
  QString info = MsgInfo;
  if (!FDestroying && OnDeleteSelectedNodes) OnDeleteSelectedNodes(FTree, nodes, Key, allow, useDialog, title, info);
  // The user is asked only if the handler has not already refused.
  if (allow && useDialog && !FDestroying)
    allow = foundation::AppMessageDlg(FTree, info.toStdString(), title.toStdString(),
                                      foundation::TMsgDlgType::mtConfirmation,
                                      {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo}) ==
            foundation::mrYes;
  if (!allow) return false;
  bool result = allow;
  FTree->BeginUpdate();
  // The text of a running edit is dropped, not written back, before the nodes go.
  if (LiveLinkCount() > 0) ClearList();
  // Backwards, so that in a list with parents before their children a child goes first, and no
  // pointer still to be used belongs to a subtree already deleted.
  for (size_t i = nodes.size(); i-- > 0;) {
    TVirtualNode* node = nodes[i];
    // Asks for renumbering once per run of siblings, at the last one deleted. For nodes A1, A2 and
    // B1 under the non-root parents A and B, B1 gives true, A2 false and A1 true. Both parents are
    // read before the deletion, while the nodes still exist.
    const bool reindex = i == 0 ? node->Parent != FTree->RootNode() : node->Parent != nodes[i - 1]->Parent;
    result = DeleteNode(node, reindex);
  }
  FTree->EndUpdate();
  return result;
}

// The model renumbers the later siblings whatever Reindex says: rows are found by number.
bool TExEditors::DeleteNode(TVirtualNode* Node, bool Reindex) {
  // While the tree is being cleared the answer starts as no, though a handler may change it.
  // During destruction no handler is asked and the node always goes. After true the caller must
  // not use Node again.
  bool allow = !FTree->TreeStates().Contains(S::tsClearing);
  if (!FDestroying && OnDeletingNode) OnDeletingNode(FTree, Node, Reindex, allow);
  if (FDestroying) allow = true;
  if (allow) FTree->DeleteNode(Node);
  return allow;
}

}  // namespace controls
