// The dock: a bar along one edge of its parent that holds tool windows in rows, with
// optional bound lines and a tiled background. The row arrangement, the row at a coordinate,
// the insertion row and the drop are pure functions over bar places, used by the dock.
#pragma once

#include <QImage>
#include <QPointer>
#include <vector>

#include "controls/vt/vt_control.h"
#include "controls/vt/vt_float_window.h"

namespace controls {

enum TvtDockBoundLine : unsigned { vblTop = 1, vblBottom = 2, vblLeft = 4, vblRight = 8 };
using TvtDockBoundLines = unsigned;

// One bar as the arrangement sees it. Row and Pos are the bar's DockRow and DockPos (Pos is
// written back by the first pass); Placed is the working position the bar is laid out at.
struct TvtDockBarPlace {
  int Id = 0;        // the caller's index
  int Row = 0;
  int Pos = 0;
  int Length = 0;    // outer length along the dock
  int BarSize = 0;   // client size across the rows
  bool FullSize = false;
  bool Shown = true;
  int Placed = 0;
};

// Sizes across the rows; Thickness is the sum of (row size + 4) over the rows that have one.
struct TvtDockRows {
  std::vector<int> RowSizes;
  int Thickness = 0;
};

// Steps of the arrangement over the dock list: one row with LimitToOneRow, empty rows
// removed, sorted by row and position, full-size bars alone in their rows, row sizes, and
// the positions of the shown bars inside InnerLength (with Clip the working positions are
// stored into Pos). Bars end up sorted.
TvtDockRows ArrangeDockBars(std::vector<TvtDockBarPlace>& Bars, int InnerLength, bool LimitToOneRow, bool Clip);
// The row whose band holds coordinate C (across the rows), else the row after the highest.
int DockRowAt(const std::vector<int>& RowSizes, int C);
// The row a drop at C goes into; InsertBefore when C is within 5 pixels of the row's start.
int DockInsertionRowAt(const std::vector<int>& RowSizes, int C, bool& InsertBefore);
// Drops bar Dropped (an index into Bars) with its centre across the rows at Centre and its
// start along the dock at Start: makes room and sets its Row and Pos.
void DropDockBar(std::vector<TvtDockBarPlace>& Bars, std::size_t Dropped, const std::vector<int>& RowSizes,
                 int Centre, int Start);

// The drag handle size and the grip start offset by CloseButtonWhenDocked and DragHandle.
int DragHandleSize(bool CloseButtonWhenDocked, TvtDragHandle Handle);
int GripOffset(bool CloseButtonWhenDocked, TvtDragHandle Handle);

using TvtInsertRemoveEvent = std::function<void(QObject* Sender, bool Inserting, TvtCustomToolWindow* Bar)>;
using TvtRequestDockEvent = std::function<void(QObject* Sender, TvtCustomToolWindow* Bar, bool& Accept)>;

class TvtDock : public TCustomControl {
  Q_OBJECT
 public:
  // The dock keeps to its parent's edge (Position) whenever the parent is resized.
  explicit TvtDock(QWidget* Parent, TvtDockPosition Position = TvtDockPosition::vdpTop);
  ~TvtDock() override;

  TvtDockPosition Position() const { return FPosition; }
  // Throws foundation::Exception while the dock holds tool windows.
  void SetPosition(TvtDockPosition Value);
  bool LeftRight() const {
    return FPosition == TvtDockPosition::vdpLeft || FPosition == TvtDockPosition::vdpRight;
  }
  TvtDockType DockType() const { return LeftRight() ? TvtDockType::vdtLeftRight : TvtDockType::vdtTopBottom; }
  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value);
  TvtDockBoundLines BoundLines() const { return FBoundLines; }
  void SetBoundLines(TvtDockBoundLines Value);
  const QImage& Background() const { return FBackground; }
  void SetBackground(const QImage& Value);
  bool BackgroundTransparent() const { return FBackgroundTransparent; }
  void SetBackgroundTransparent(bool Value);
  bool BackgroundOnToolbars() const { return FBackgroundOnToolbars; }
  void SetBackgroundOnToolbars(bool Value);
  bool FixAlign() const { return FFixAlign; }
  void SetFixAlign(bool Value);
  bool LimitToOneRow() const { return FLimitToOneRow; }
  void SetLimitToOneRow(bool Value);
  int NonClientWidth() const { return FNonClientWidth; }
  int NonClientHeight() const { return FNonClientHeight; }

  void BeginUpdate();
  void EndUpdate();
  int GetHighestRow() const;
  int GetRowSize(int Row, const TvtCustomToolWindow* Default) const;
  const std::vector<int>& RowSizes() const { return FRowSizes; }
  int ToolbarCount() const { return static_cast<int>(FVisibleList.size()); }
  TvtCustomToolWindow* Toolbars(int Index) const { return FVisibleList.at(static_cast<std::size_t>(Index)); }
  // Every tool window that belongs to the dock (also one remembered as LastDock).
  std::vector<TvtCustomToolWindow*> DockList() const;
  // Inner size (size minus the bound lines).
  int InnerLength() const;
  void ArrangeBars(bool Clip = false);
  // Drops a dragged bar whose rectangle (screen coordinates) ended over the dock.
  void DropBar(TvtCustomToolWindow* Bar, const QRect& ScreenRect);
  // The background tiled over Area of Canvas (widget coordinates of On), lined up with the
  // dock's parent; Exclude is left out.
  void PaintBackground(QPainter& Canvas, QWidget* On, const QRect& Area, const QRect& Exclude = QRect());
  bool HasBackground() const { return !FBackground.isNull() && FBackground.width() > 0 && FBackground.height() > 0; }

  TvtInsertRemoveEvent OnInsertRemoveBar;
  TvtRequestDockEvent OnRequestDock;
  TNotifyEvent OnResize;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  friend class TvtCustomToolWindow;
  void AddToDockList(TvtCustomToolWindow* Bar);
  void RemoveFromDockList(TvtCustomToolWindow* Bar);
  void RefreshVisibleList();
  void KeepToEdge();
  void SetThickness(int Thickness);
  bool Shows(TvtCustomToolWindow* Bar) const;
  const QImage& BackgroundForPainting();

  TvtDockPosition FPosition;
  bool FAllowDrag = true;
  TvtDockBoundLines FBoundLines = 0;
  QImage FBackground;
  QImage FBackgroundCache;
  bool FBackgroundTransparent = false;
  bool FBackgroundOnToolbars = true;
  bool FFixAlign = false;
  bool FLimitToOneRow = false;
  int FDisableArrange = 0;
  bool FArrangeNeeded = false;
  bool FArrangeClip = false;
  int FNonClientWidth = 0;
  int FNonClientHeight = 0;
  std::vector<QPointer<TvtCustomToolWindow>> FDockList;
  std::vector<TvtCustomToolWindow*> FVisibleList;
  std::vector<int> FRowSizes;
  int FThickness = 0;
  bool FKeeping = false;
};

}  // namespace controls
