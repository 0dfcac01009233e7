/*
 * Lays bars out in rows along one edge of a parent widget and keeps that strip as thick as its
 * rows need. The arrangement itself is plain arithmetic on place records; ArrangeBars fills those
 * from the bars, runs ArrangeDockBars, writes rows and positions back and moves the bars. The dock
 * list holds the bars that belong here, hidden ones too, and the visible list those now shown. One
 * counter, FDisableArrange, serves BeginUpdate nesting and guards an arrangement while it moves
 * widgets.
 */
#include "controls/vt/vt_dock.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <climits>

#include "foundation/errors.h"

namespace controls {

// ---------------------------------------------------------------------------------------
// The pure arrangement

namespace {

int HighestRow(const std::vector<TvtDockBarPlace>& Bars) {
  int highest = -1;
  for (const auto& bar : Bars) highest = std::max(highest, bar.Row);
  return highest;
}

bool RowHasBar(const std::vector<TvtDockBarPlace>& Bars, int Row) {
  return std::any_of(Bars.begin(), Bars.end(), [Row](const TvtDockBarPlace& b) { return b.Row == Row; });
}

void SortBars(std::vector<TvtDockBarPlace>& Bars) {
  std::stable_sort(Bars.begin(), Bars.end(), [](const TvtDockBarPlace& a, const TvtDockBarPlace& b) {
    return a.Row != b.Row ? a.Row < b.Row : a.Pos < b.Pos;
  });
}

}  // namespace

// Bars comes back sorted by row and position, so callers find their bars again by Id and not by
// index. Hidden bars keep their rows but add no size. Pos is where a bar wants to be, Placed where
// it fits now.
TvtDockRows ArrangeDockBars(std::vector<TvtDockBarPlace>& Bars, int InnerLength, bool LimitToOneRow, bool Clip) {
  TvtDockRows rows;
  if (LimitToOneRow)
    for (auto& bar : Bars) bar.Row = 0;
  // Empty rows go: every higher row moves down by one.
  for (int row = 0; row <= HighestRow(Bars);) {
    // The row is not advanced after closing a gap, since the next one may be empty too: rows 0, 2,
    // 5 become 0, 1, 4 and in the end 0, 1, 2.
    if (RowHasBar(Bars, row)) {
      ++row;
      continue;
    }
    for (auto& bar : Bars)
      if (bar.Row > row) --bar.Row;
  }
  SortBars(Bars);
  // A full-size bar keeps its row to itself: the others of its row and above move down.
  for (int row = 0; row <= HighestRow(Bars); ++row) {
    const auto full = std::find_if(Bars.begin(), Bars.end(),
                                   [row](const TvtDockBarPlace& b) { return b.Row == row && b.FullSize; });
    if (full == Bars.end()) continue;
    const auto shares = std::count_if(Bars.begin(), Bars.end(), [row](const TvtDockBarPlace& b) { return b.Row == row; });
    if (shares < 2) continue;
    // With a full-size bar F and a bar A in row 0 and B in row 1, F stays, A goes to 1 and B to 2.
    // A second full-size bar moved along is dealt with when the loop reaches its row.
    const int fullId = full->Id;
    for (auto& bar : Bars)
      if (bar.Id != fullId && bar.Row >= row) ++bar.Row;
    SortBars(Bars);
  }
  const int highest = HighestRow(Bars);
  rows.RowSizes.assign(static_cast<std::size_t>(std::max(highest + 1, 0)), 0);
  for (int row = 0; row <= highest; ++row) {
    bool any = false;
    int size = 0;
    for (const auto& bar : Bars)
      if (bar.Row == row && bar.Shown) {
        any = true;
        size = std::max(size, bar.BarSize);
      }
    // A shown row is at least 8 pixels and takes 4 more in the dock: bars of 22 and 26 give a row
    // size of 26 and add 30 to the thickness. A row of hidden bars has size 0.
    rows.RowSizes[static_cast<std::size_t>(row)] = any ? std::max(size, 8) : 0;
    if (any) rows.Thickness += rows.RowSizes[static_cast<std::size_t>(row)] + 4;
  }
  // Positions per row: laid one after the other from the start, then pushed back from the
  // end as far as the row's start allows.
  for (int row = 0; row <= highest; ++row) {
    std::vector<TvtDockBarPlace*> shown;
    for (auto& bar : Bars)
      if (bar.Row == row && bar.Shown) shown.push_back(&bar);
    int end = 0;
    for (auto* bar : shown) {
      if (bar->FullSize) {
        bar->Pos = 0;
      } else {
        bar->Pos = std::max(bar->Pos, end);
        end = bar->Pos + bar->Length;
      }
      bar->Placed = bar->Pos;
    }
    // With an inner length of 160, two bars of 80 wanting 10 and 50 were first laid at 10 and 90;
    // from the end they are pushed back to 80 and 0.
    int limit = InnerLength;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if ((*it)->FullSize) continue;
      limit -= (*it)->Length;
      (*it)->Placed = std::min((*it)->Placed, limit);
      limit = (*it)->Placed;
    }
    // The push can go below zero when the bars do not fit. This last pass lines them up from 0
    // again: for an inner length of 100 the same bars go to 0 and 80, the second running past the
    // end.
    end = 0;
    for (auto* bar : shown) {
      bar->Placed = std::max(bar->Placed, end);
      end = bar->Placed + bar->Length;
      // Without Clip the wanted position survives a narrow dock, so the bars move back when it
      // grows again.
      if (Clip) bar->Pos = bar->Placed;
    }
  }
  return rows;
}

// C is measured across the dock from its first row. Sizes 26, 0, 22 give row 0 up to 29 and row 2
// from 30 to 55; from 56 on the result is the number of rows, one past the last.
int DockRowAt(const std::vector<int>& RowSizes, int C) {
  int sum = 0;
  for (std::size_t row = 0; row < RowSizes.size(); ++row) {
    if (RowSizes[row] == 0) continue;
    sum += RowSizes[row] + 4;
    if (sum > C) return static_cast<int>(row);
  }
  return static_cast<int>(RowSizes.size());
}

// Five pixels on either side of a row border mean a new row there, the rest of a row means joining
// it. With a single row of size 26, ending at 30, C = 3 gives 0 with InsertBefore, 10 gives 0
// without, 27 gives 1 with it and 40 gives 1 without, a row that does not exist yet.
int DockInsertionRowAt(const std::vector<int>& RowSizes, int C, bool& InsertBefore) {
  InsertBefore = false;
  const int highest = static_cast<int>(RowSizes.size()) - 1;
  int start = 0;
  for (int row = 0; row <= highest + 1; ++row) {
    if (row <= highest && RowSizes[static_cast<std::size_t>(row)] == 0) continue;
    const int end = row > highest ? INT_MAX : start + RowSizes[static_cast<std::size_t>(row)] + 4;
    if (C < start + 5) {
      InsertBefore = true;
      return row;
    }
    if (C < end - 5) return row;
    start = end;
  }
  return 0;
}

// Makes room by renumbering the other bars: a new row raises the rows from there on by one, and a
// full-size bar dropped on an occupied row takes a new row after it. A gap left by the old row and
// a negative Start are settled later by ArrangeDockBars.
void DropDockBar(std::vector<TvtDockBarPlace>& Bars, std::size_t Dropped, const std::vector<int>& RowSizes,
                 int Centre, int Start) {
  bool before = false;
  int row = DockInsertionRowAt(RowSizes, Centre, before);
  auto& dropped = Bars.at(Dropped);
  if (before) {
    for (auto& bar : Bars)
      if (&bar != &dropped && bar.Row >= row) ++bar.Row;
  } else if (dropped.FullSize) {
    const bool others =
        std::any_of(Bars.begin(), Bars.end(), [&](const TvtDockBarPlace& b) { return &b != &dropped && b.Row == row; });
    if (others) {
      ++row;
      for (auto& bar : Bars)
        if (&bar != &dropped && bar.Row >= row) ++bar.Row;
    }
  }
  dropped.Row = row;
  dropped.Pos = Start;
}

// The enumerator's value is the column, so it has to lie in 0 to 2; a close button fixes the size
// at 14 whatever the handle.
int DragHandleSize(bool CloseButtonWhenDocked, TvtDragHandle Handle) {
  static constexpr int kSizes[2][3] = {{6, 9, 0}, {14, 14, 14}};
  return kSizes[CloseButtonWhenDocked ? 1 : 0][static_cast<int>(Handle)];
}

int GripOffset(bool CloseButtonWhenDocked, TvtDragHandle Handle) {
  static constexpr int kOffsets[2][3] = {{1, 2, 0}, {5, 3, 0}};
  return kOffsets[CloseButtonWhenDocked ? 1 : 0][static_cast<int>(Handle)];
}

// ---------------------------------------------------------------------------------------
// TvtDock

TvtDock::TvtDock(QWidget* Parent, TvtDockPosition Position) : TCustomControl(Parent), FPosition(Position) {
  for (QWidget* p = Parent; p; p = p->parentWidget())
    if (qobject_cast<TvtCustomToolWindow*>(p) || qobject_cast<TvtDock*>(p))
      throw foundation::Exception("A TvtDock control cannot be placed inside a tool window or another TvtDock");
  setBackgroundRole(QPalette::Button);
  setFocusPolicy(Qt::NoFocus);
  // The dock follows its parent's size through this filter, since a child gets no event for that.
  if (Parent) Parent->installEventFilter(this);
  KeepToEdge();
}

TvtDock::~TvtDock() {
  // The bars outlive this part of the dock (docked ones go with its QWidget part): they
  // forget it now, so that none reaches back into it.
  for (auto& bar : FDockList) {
    if (!bar) continue;
    if (bar->FLastDock == this) bar->FLastDock = nullptr;
    if (bar->FDockedTo == this) bar->FDockedTo = nullptr;
  }
  for (auto* bar : FVisibleList)
    if (bar->FDockedTo == this) bar->FDockedTo = nullptr;
  FDockList.clear();
  FVisibleList.clear();
}

void TvtDock::SetPosition(TvtDockPosition Value) {
  if (Value == FPosition) return;
  for (QObject* child : children())
    if (child->isWidgetType())
      throw foundation::Exception("Cannot change position of a TvtDock if it already contains controls");
  FPosition = Value;
  KeepToEdge();
  ArrangeBars();
}

void TvtDock::SetAllowDrag(bool Value) {
  FAllowDrag = Value;
  for (auto* bar : DockList())
    if (bar->FDockedTo == this) {
      bar->RecalcNonClient();
      bar->ArrangeControls();
    }
  ArrangeBars();
}

// A line takes one pixel. The counts feed the inner lengths and the margins feed contentsRect,
// which ArrangeBars uses together, so both have to come from the same value.
void TvtDock::SetBoundLines(TvtDockBoundLines Value) {
  FBoundLines = Value;
  FNonClientWidth = ((Value & vblLeft) ? 1 : 0) + ((Value & vblRight) ? 1 : 0);
  FNonClientHeight = ((Value & vblTop) ? 1 : 0) + ((Value & vblBottom) ? 1 : 0);
  setContentsMargins((Value & vblLeft) ? 1 : 0, (Value & vblTop) ? 1 : 0, (Value & vblRight) ? 1 : 0,
                     (Value & vblBottom) ? 1 : 0);
  ArrangeBars();
  update();
}

void TvtDock::SetBackground(const QImage& Value) {
  FBackground = Value.copy();
  FBackgroundCache = QImage();
  update();
  for (auto* bar : FVisibleList) bar->update();
}

void TvtDock::SetBackgroundTransparent(bool Value) {
  FBackgroundTransparent = Value;
  if (HasBackground()) {
    FBackgroundCache = QImage();
    update();
    for (auto* bar : FVisibleList) bar->update();
  }
}

void TvtDock::SetBackgroundOnToolbars(bool Value) {
  FBackgroundOnToolbars = Value;
  update();
  for (auto* bar : FVisibleList) bar->update();
}

void TvtDock::SetFixAlign(bool Value) {
  FFixAlign = Value;
  ArrangeBars();
}

void TvtDock::SetLimitToOneRow(bool Value) {
  FLimitToOneRow = Value;
  ArrangeBars();
}

// Calls nest; arrangements asked for in between are remembered and run once by the outermost
// EndUpdate, with Clip if one of them asked for it.
void TvtDock::BeginUpdate() { ++FDisableArrange; }

void TvtDock::EndUpdate() {
  if (FDisableArrange > 0 && --FDisableArrange == 0 && FArrangeNeeded) ArrangeBars(FArrangeClip);
}

int TvtDock::GetHighestRow() const {
  int highest = -1;
  for (const auto& bar : FDockList)
    if (bar) highest = std::max(highest, bar->DockRow());
  return highest;
}

int TvtDock::GetRowSize(int Row, const TvtCustomToolWindow* Default) const {
  int size = Row >= 0 && Row < static_cast<int>(FRowSizes.size()) ? FRowSizes[static_cast<std::size_t>(Row)] : 0;
  if (size == 0 && Default) size = Default->BarSize(DockType());
  return size;
}

// Returns a copy without the bars destroyed meanwhile, so callers may go on iterating while the
// dock list changes.
std::vector<TvtCustomToolWindow*> TvtDock::DockList() const {
  std::vector<TvtCustomToolWindow*> list;
  for (const auto& bar : FDockList)
    if (bar) list.push_back(bar);
  return list;
}

int TvtDock::InnerLength() const {
  return LeftRight() ? std::max(height() - FNonClientHeight, 0) : std::max(width() - FNonClientWidth, 0);
}

bool TvtDock::Shows(TvtCustomToolWindow* Bar) const {
  return Bar && Bar->FDocked && Bar->FDockedTo == this && Bar->FVisible && Bar->FHidden == 0;
}

void TvtDock::AddToDockList(TvtCustomToolWindow* Bar) {
  for (const auto& bar : FDockList)
    if (bar == Bar) return;
  FDockList.emplace_back(Bar);
}

void TvtDock::RemoveFromDockList(TvtCustomToolWindow* Bar) {
  FDockList.erase(std::remove_if(FDockList.begin(), FDockList.end(),
                                 [Bar](const QPointer<TvtCustomToolWindow>& b) { return !b || b == Bar; }),
                  FDockList.end());
  const auto it = std::find(FVisibleList.begin(), FVisibleList.end(), Bar);
  if (it != FVisibleList.end()) {
    FVisibleList.erase(it);
    ArrangeBars();
    if (OnInsertRemoveBar) OnInsertRemoveBar(this, false, Bar);
  }
}

// Gathers the differences first, since erasing during the walk would break it, and arranges once
// for all of them. The events follow afterwards, so handlers find the new lists.
void TvtDock::RefreshVisibleList() {
  std::vector<TvtCustomToolWindow*> inserted, removed;
  for (auto* bar : DockList()) {
    const bool listed = std::find(FVisibleList.begin(), FVisibleList.end(), bar) != FVisibleList.end();
    if (Shows(bar) && !listed) inserted.push_back(bar);
  }
  for (auto* bar : FVisibleList)
    if (!Shows(bar)) removed.push_back(bar);
  if (inserted.empty() && removed.empty()) return;
  for (auto* bar : removed) FVisibleList.erase(std::find(FVisibleList.begin(), FVisibleList.end(), bar));
  for (auto* bar : inserted) FVisibleList.push_back(bar);
  ArrangeBars();
  if (OnInsertRemoveBar) {
    for (auto* bar : inserted) OnInsertRemoveBar(this, true, bar);
    for (auto* bar : removed) OnInsertRemoveBar(this, false, bar);
  }
}

void TvtDock::ArrangeBars(bool Clip) {
  if (FDisableArrange > 0) {
    FArrangeNeeded = true;
    FArrangeClip = FArrangeClip || Clip;
    return;
  }
  // Moving the bars and the dock sends resize events that ask for another arrangement; the raised
  // counter turns these into notes, which the resets at the end discard.
  ++FDisableArrange;
  raise();
  const bool lr = LeftRight();
  const int innerW = std::max(width() - FNonClientWidth, 0);
  const int innerH = std::max(height() - FNonClientHeight, 0);
  if (FVisibleList.empty()) {
    SetThickness(FFixAlign ? 1 : 0);
    FRowSizes.clear();
  } else {
    // Hidden bars go in too, marked as not Shown, so that they keep a row to come back to.
    std::vector<TvtCustomToolWindow*> bars = DockList();
    std::vector<TvtDockBarPlace> places;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      auto* bar = bars[i];
      TvtDockBarPlace place;
      place.Id = static_cast<int>(i);
      place.Row = bar->DockRow();
      place.Pos = bar->DockPos();
      place.Length = lr ? bar->height() : bar->width();
      place.BarSize = bar->BarSize(DockType());
      place.FullSize = bar->FullSize();
      place.Shown = Shows(bar);
      places.push_back(place);
    }
    const TvtDockRows rows = ArrangeDockBars(places, lr ? innerH : innerW, FLimitToOneRow, Clip);
    FRowSizes = rows.RowSizes;
    for (const auto& place : places) {
      auto* bar = bars[static_cast<std::size_t>(place.Id)];
      bar->FDockRow = place.Row;
      bar->FDockPos = place.Pos;
    }
    // Rows are stacked across the dock: sizes 26 and 22 put the bars at offsets 0 and 30 with
    // thicknesses 30 and 26, 56 in all before the bound lines. The inset for the lines comes from
    // contentsRect.
    const QPoint origin = contentsRect().topLeft();
    int offset = 0;
    for (std::size_t row = 0; row < FRowSizes.size(); ++row) {
      const int thickness = FRowSizes[row] != 0 ? FRowSizes[row] + 4 : 0;
      for (const auto& place : places) {
        if (place.Row != static_cast<int>(row) || !place.Shown) continue;
        auto* bar = bars[static_cast<std::size_t>(place.Id)];
        QRect r = lr ? QRect(offset, place.Placed, thickness, place.FullSize ? innerH : bar->height())
                     : QRect(place.Placed, offset, place.FullSize ? innerW : bar->width(), thickness);
        r.translate(origin);
        if (bar->geometry() != r) {
          ++bar->FUpdatingBounds;
          bar->setGeometry(r);
          --bar->FUpdatingBounds;
        }
      }
      offset += thickness;
    }
    SetThickness(offset + (lr ? FNonClientWidth : FNonClientHeight));
  }
  --FDisableArrange;
  FArrangeNeeded = false;
  FArrangeClip = false;
  update();
}

void TvtDock::SetThickness(int Thickness) {
  FThickness = Thickness;
  KeepToEdge();
}

// Keeps the dock along its parent's edge: top and bottom docks span the parent's width,
// left and right docks the height left between the top and bottom docks.
void TvtDock::KeepToEdge() {
  QWidget* parent = parentWidget();
  // setGeometry can lead back here through resizeEvent, ArrangeBars and SetThickness; FKeeping
  // makes the inner call return at once.
  if (!parent || FKeeping) return;
  FKeeping = true;
  int top = 0, bottom = parent->height();
  if (LeftRight()) {
    for (QObject* child : parent->children()) {
      auto* dock = qobject_cast<TvtDock*>(child);
      // isVisibleTo also counts a dock whose window is not shown yet. In a parent 600 high, a top
      // dock of 30 and a bottom dock of 26 leave the side docks 544 from y = 30.
      if (!dock || dock == this || !dock->isVisibleTo(parent) || dock->LeftRight()) continue;
      if (dock->Position() == TvtDockPosition::vdpTop)
        top = std::max(top, dock->FThickness);
      else
        bottom = std::min(bottom, parent->height() - dock->FThickness);
    }
  }
  QRect r;
  switch (FPosition) {
    case TvtDockPosition::vdpTop: r = QRect(0, 0, parent->width(), FThickness); break;
    case TvtDockPosition::vdpBottom: r = QRect(0, parent->height() - FThickness, parent->width(), FThickness); break;
    case TvtDockPosition::vdpLeft: r = QRect(0, top, FThickness, std::max(bottom - top, 0)); break;
    case TvtDockPosition::vdpRight:
      r = QRect(parent->width() - FThickness, top, FThickness, std::max(bottom - top, 0));
      break;
  }
  const bool changed = geometry() != r;
  if (changed) setGeometry(r);
  FKeeping = false;
  if (changed && !LeftRight()) {
    // The side docks take the height the top and bottom docks leave.
    for (QObject* child : parent->children())
      if (auto* dock = qobject_cast<TvtDock*>(child); dock && dock != this && dock->LeftRight()) dock->KeepToEdge();
  }
}

// Returning false lets the parent handle its own event as well; a former parent that is still
// filtered fails the first test.
bool TvtDock::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) KeepToEdge();
  return false;
}

void TvtDock::resizeEvent(QResizeEvent* Event) {
  TCustomControl::resizeEvent(Event);
  const bool along = LeftRight() ? Event->size().height() != Event->oldSize().height()
                                 : Event->size().width() != Event->oldSize().width();
  if (along) ArrangeBars();
  if (OnResize) OnResize(this);
}

void TvtDock::changeEvent(QEvent* Event) {
  TCustomControl::changeEvent(Event);
  if (Event->type() == QEvent::PaletteChange) {
    FBackgroundCache = QImage();
    update();
  } else if (Event->type() == QEvent::ParentChange) {
    if (QWidget* parent = parentWidget()) parent->installEventFilter(this);
    KeepToEdge();
  }
}

const QImage& TvtDock::BackgroundForPainting() {
  if (!FBackgroundTransparent) return FBackground;
  // The tile's bottom-left pixel names the colour to replace. The dock's own colour is written in
  // its place once, and the result is kept until the image, the transparency setting or the
  // palette changes.
  if (FBackgroundCache.isNull()) {
    FBackgroundCache = FBackground.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = FBackgroundCache.pixel(0, FBackgroundCache.height() - 1);
    const QRgb colour = Color().rgb();
    for (int y = 0; y < FBackgroundCache.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(FBackgroundCache.scanLine(y));
      for (int x = 0; x < FBackgroundCache.width(); ++x)
        if (line[x] == key) line[x] = colour;
    }
  }
  return FBackgroundCache;
}

void TvtDock::PaintBackground(QPainter& Canvas, QWidget* On, const QRect& Area, const QRect& Exclude) {
  if (!HasBackground()) return;
  const QImage& tile = BackgroundForPainting();
  // Lined up with the dock's parent, so that docks and bars show one pattern.
  QPoint origin = On->mapTo(parentWidget() ? parentWidget() : this, QPoint(0, 0));
  if (!parentWidget()) origin = On->mapTo(this, QPoint(0, 0));
  Canvas.save();
  QRegion clip(Area);
  if (!Exclude.isEmpty()) clip = clip.subtracted(QRegion(Exclude));
  Canvas.setClipRegion(clip);
  // A bar 70 pixels from the parent's left edge starts a 32-pixel tile at 70 % 32 = 6, so the
  // pattern runs on across the bar's edge.
  Canvas.drawTiledPixmap(Area, QPixmap::fromImage(tile),
                         QPoint((origin.x() + Area.left()) % tile.width(), (origin.y() + Area.top()) % tile.height()));
  Canvas.restore();
}

void TvtDock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Color());
  if (HasBackground()) PaintBackground(p, this, contentsRect());
  if (FBoundLines && !FVisibleList.empty()) {
    const QRect r = rect();
    const QPalette& pal = palette();
    if (FBoundLines & vblTop) {
      p.setPen(pal.dark().color());
      p.drawLine(r.left(), r.top(), r.right(), r.top());
    }
    if (FBoundLines & vblLeft) {
      p.setPen(pal.dark().color());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    }
    if (FBoundLines & vblBottom) {
      p.setPen(pal.light().color());
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    if (FBoundLines & vblRight) {
      p.setPen(pal.light().color());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
  }
}

// ScreenRect is in global coordinates; it is made relative to the contents, where row 0 starts.
// The target row is looked up in the row sizes of the last arrangement.
void TvtDock::DropBar(TvtCustomToolWindow* Bar, const QRect& ScreenRect) {
  const QRect local(mapFromGlobal(ScreenRect.topLeft()) - contentsRect().topLeft(), ScreenRect.size());
  std::vector<TvtCustomToolWindow*> bars = DockList();
  if (std::find(bars.begin(), bars.end(), Bar) == bars.end()) bars.push_back(Bar);
  std::vector<TvtDockBarPlace> places;
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    TvtDockBarPlace place;
    place.Id = static_cast<int>(i);
    place.Row = bars[i]->DockRow();
    place.Pos = bars[i]->DockPos();
    place.FullSize = bars[i]->FullSize();
    if (bars[i] == Bar) dropped = i;
    places.push_back(place);
  }
  const int centre = LeftRight() ? (local.left() + local.right()) / 2 : (local.top() + local.bottom()) / 2;
  const int start = LeftRight() ? local.top() : local.left();
  DropDockBar(places, dropped, FRowSizes, centre, start);
  // The new rows are stored before the bar changes its parent, and the counter holds back
  // arrangements until EndUpdate. Setting the flag by hand makes EndUpdate arrange even if the bar
  // was here already; with Clip, the places found become the stored positions.
  BeginUpdate();
  for (const auto& place : places) {
    bars[static_cast<std::size_t>(place.Id)]->FDockRow = place.Row;
    bars[static_cast<std::size_t>(place.Id)]->FDockPos = place.Pos;
  }
  Bar->SetParent(this);
  FArrangeNeeded = true;
  FArrangeClip = true;
  EndUpdate();
}

}  // namespace controls
