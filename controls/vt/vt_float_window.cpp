/*
 * Runs tool windows that sit on a dock or float above a form, painting their own frame and caption
 * and letting the user drag, size and close them. SetParent is the one place where a window
 * changes between dock and form; it hides the window, moves it and arranges it again under raised
 * counters. The frame is kept as contents margins, so contentsRect() is the client area that hit
 * testing, painting and size bookkeeping share. A mouse press starts a loop held in FLoop: moves
 * update only an outline, and EndLoop applies or drops the result. Showing goes through
 * UpdateVisibility, which the application hooks also call.
 */
#include "controls/vt/vt_float_window.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindow>
#include <algorithm>
#include <qdrawutil.h>

#include "controls/vt/vt_dock.h"
#include "controls/vt/vt_hook_manager.h"
#include "foundation/errors.h"

namespace controls {

namespace {

// The list holds plain pointers and owns nothing. RefreshFloatingList adds and removes windows,
// and the destructor takes its own window out, so an entry must not outlive its object.
std::vector<TvtCustomToolWindow*>& FloatingList() {
  static std::vector<TvtCustomToolWindow*> list;
  return list;
}

// The frame sizes of a fixed and of a sizing window frame.
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;

// CaptionHeight passes an empty Rect because it only measures; painting passes the real caption.
// The active flag is set in titleBarState, in state and in the palette group together, so that the
// style's caption and the colours read from opt.palette agree.
QStyleOptionTitleBar TitleOption(const QWidget* Window, const QRect& Rect, bool Active) {
  QStyleOptionTitleBar opt;
  opt.initFrom(Window);
  opt.rect = Rect;
  opt.titleBarFlags = Qt::Tool | Qt::WindowTitleHint;
  opt.subControls = QStyle::SC_TitleBarLabel;
  opt.titleBarState = Active ? int(Qt::WindowActive) | int(QStyle::State_Active) : int(Qt::WindowNoState);
  if (Active) {
    opt.state |= QStyle::State_Active;
    opt.palette.setCurrentColorGroup(QPalette::Active);
  } else {
    opt.state &= ~QStyle::State_Active;
    opt.palette.setCurrentColorGroup(QPalette::Inactive);
  }
  return opt;
}

// The icon sits 2 pixels inside the button face and moves one pixel right and down while pressed,
// following the sunken face.
void DrawCloseGlyph(QPainter& Canvas, const QWidget* Window, const QRect& Rect, bool Down) {
  qDrawWinButton(&Canvas, Rect, Window->palette(), Down, &Window->palette().button());
  const QIcon icon = Window->style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, Window);
  const QRect glyph = Rect.adjusted(2, 2, -2, -2).translated(Down ? 1 : 0, Down ? 1 : 0);
  icon.paint(&Canvas, glyph);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Floating parent, outline, helpers

TvtFloatingWindowParent::TvtFloatingWindowParent(QWidget* Form) : FParentForm(Form) {
  setObjectName(QString::asprintf("vtFloatingWindowParent_%.8x", static_cast<unsigned>(reinterpret_cast<quintptr>(this))));
}

// The outline takes neither input nor focus. It lies under the cursor during a drag, and the mouse
// and keyboard must stay with the tool window that grabbed them.
TvtDragOutline::TvtDragOutline()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("vtDragOutline"));
}

void TvtDragOutline::SetFrame(const QRect& ScreenRect, int Thickness) {
  // MoveTo and SizeTo call this for each mouse move; an unchanged frame skips the costly
  // rebuilding of the mask.
  if (ScreenRect == FFrame && Thickness == FThickness) return;
  FFrame = ScreenRect;
  FThickness = Thickness;
  // An empty rectangle means there is no place to drop, so the outline disappears until a later
  // call brings a real one.
  if (ScreenRect.isEmpty()) {
    hide();
    return;
  }
  setGeometry(ScreenRect);
  const QRect local(QPoint(0, 0), ScreenRect.size());
  // The mask leaves only a ring. For a 100 by 50 frame with Thickness 4, the hole is 92 by 42 at
  // (4, 4). When the frame is too small for a hole, the inner region is empty and the whole
  // rectangle stays visible.
  setMask(QRegion(local).subtracted(QRegion(local.adjusted(Thickness, Thickness, -Thickness, -Thickness))));
  show();
  raise();
  update();
}

void TvtDragOutline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // White under a half-dense black pattern keeps the ring visible on both light and dark
  // backgrounds.
  p.fillRect(rect(), Qt::white);
  p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

// Returns a fitting text untouched; otherwise drops characters from the end until the text with
// "..." fits, so "Tools" is tried as "Tools...", "Tool...", "Too...". The loop stops at one
// character plus the dots, so in a very narrow caption the result can still be wider than Width.
QString CutCaptionText(const QString& Text, int Width, const QFontMetrics& Metrics) {
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  QString kept = Text;
  QString result = kept + QStringLiteral("...");
  while (Metrics.horizontalAdvance(result) > Width && result.length() > 4) {
    kept.chop(1);
    result = kept + QStringLiteral("...");
  }
  return result;
}

// Gives the available area of the screen holding the point. A point between or beyond the screens
// gets the nearest one by squared distance: with a screen covering x 0 to 1919, a point at x 1930
// on a valid row scores 11 * 11 = 121. The fixed rectangle at the end serves only when there is no
// screen.
QRect WorkAreaAt(QPoint Global) {
  QScreen* screen = QGuiApplication::screenAt(Global);
  if (!screen) {
    long best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      const long dx = std::max({0, g.left() - Global.x(), Global.x() - g.right()});
      const long dy = std::max({0, g.top() - Global.y(), Global.y() - g.bottom()});
      const long d = dx * dx + dy * dy;
      if (best < 0 || d < best) {
        best = d;
        screen = s;
      }
    }
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// This is the live list, not a copy. A caller that shows, docks or destroys windows while walking
// it must copy it first, as HookProc does.
const std::vector<TvtCustomToolWindow*>& FloatingToolWindows() { return FloatingList(); }

// ---------------------------------------------------------------------------------------
// Construction

TvtCustomToolWindow::TvtCustomToolWindow(QWidget* Owner) : TCustomControl(Owner) {
  QWidget::setVisible(false);  // placed by SetParent; shown when it should be
  setAttribute(Qt::WA_ShowWithoutActivating);
  setBackgroundRole(QPalette::Button);
  setFocusPolicy(Qt::NoFocus);
  // The windows share one static procedure, which finds its targets through FloatingList. The
  // destructor makes the matching RemoveHookProc call, so the two must stay paired.
  InstallHookProc(&HookProc, HookKind(hkActivateApp) | HookKind(hkWindowPosChanged) | HookKind(hkDestroyWindow));
  GetParams(FParams);
}

TvtCustomToolWindow::~TvtCustomToolWindow() {
  // Set before anything else: from here ArrangeControls and UpdateVisibility do no work, and
  // SetParent raises no docking events on a half-destroyed object.
  FDestroying = true;
  // A running loop is taken down by hand rather than through EndLoop, which would call SizingEnded
  // or apply a result. The grabs must be released, or input would stay tied to a dying widget.
  if (FLoop != TLoop::None) {
    FLoop = TLoop::None;
    releaseMouse();
    releaseKeyboard();
    FOutline.reset();
  }
  auto& list = FloatingList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (FDockedTo) FDockedTo->RemoveFromDockList(this);
  if (FLastDock) FLastDock->RemoveFromDockList(this);
  RemoveHookProc(&HookProc);
}

// ResizeEightCorner makes HitTest report corners as well as sides. ResizeClipCursor makes SizeTo
// keep the moving edges inside the work area.
void TvtCustomToolWindow::GetParams(TvtToolWindowParams& Params) {
  Params.CallAlignControls = true;
  Params.ResizeEightCorner = true;
  Params.ResizeClipCursor = true;
}

// With false, a press over a child is left to that child. Returning true for a child lets a press
// that reaches this window there start a drag or act as a double click.
bool TvtCustomToolWindow::ChildControlTransparent(QWidget*) const { return false; }

// SetParent calls this while the window is held hidden and still has its old parent; DockingTo is
// null when it is about to float.
void TvtCustomToolWindow::DockChangingHidden(TvtDock* DockingTo) {
  if (OnDockChangingHidden) OnDockChangingHidden(this, DockingTo);
}

void TvtCustomToolWindow::Moved() {
  if (OnMove) OnMove(this);
}

// ---------------------------------------------------------------------------------------
// Parent, docked state, floating list

bool TvtCustomToolWindow::Floating() const {
  // Being undocked is not enough: the real Qt parent must be the form kept in FFloatParent, and
  // the widget must be a window of its own. A window without a parent is therefore neither docked
  // nor floating.
  return !FDocked && FFloatParent && FFloatParent->ParentForm() && parentWidget() == FFloatParent->ParentForm() &&
         isWindow();
}

// Null means the window is not placed anywhere. ArrangeControls postpones its work in that case,
// and TvtToolWindow then treats its size as having no frame.
QWidget* TvtCustomToolWindow::ParentControl() const {
  if (FDocked) return FDockedTo;
  return Floating() ? FFloatParent->ParentForm() : nullptr;
}

// For a docked window the form is the dock's top-level window, since SetParent drops FFloatParent
// on docking. This is how a docked window finds the form it can float on.
QWidget* TvtCustomToolWindow::ParentForm() const {
  if (FDocked && FDockedTo) return FDockedTo->window();
  if (FFloatParent) return FFloatParent->ParentForm();
  return nullptr;
}

TvtDock* TvtCustomToolWindow::MoveTarget() const { return FMoveTarget; }
TvtDock* TvtCustomToolWindow::DockedTo() const { return FDockedTo; }
TvtDock* TvtCustomToolWindow::DefaultDock() const { return FDefaultDock; }
void TvtCustomToolWindow::SetDefaultDock(TvtDock* Value) { FDefaultDock = Value; }
TvtDock* TvtCustomToolWindow::LastDock() const { return FLastDock; }

TvtDockType TvtCustomToolWindow::CurrentDockType() const {
  return FDocked && FDockedTo ? FDockedTo->DockType() : TvtDockType::vdtNotDocked;
}

// Reads the state back from the actual Qt parent, so it must run after each reparenting. FDocked
// and FDockedTo change together, and the margins follow because the docked and floating frames
// differ.
void TvtCustomToolWindow::RefreshDockedState() {
  FDocked = qobject_cast<TvtDock*>(parentWidget()) != nullptr && !isWindow();
  FDockedTo = FDocked ? static_cast<TvtDock*>(parentWidget()) : nullptr;
  RecalcNonClient();
}

// May be called at any time: it adds the window only when missing and removes it only when
// present, so there are no duplicates.
void TvtCustomToolWindow::RefreshFloatingList() {
  auto& list = FloatingList();
  const bool listed = std::find(list.begin(), list.end(), this) != list.end();
  if (Floating() && !listed) list.push_back(this);
  if (!Floating() && listed) list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Value is a dock to sit on, a top-level form to float over, or null to belong nowhere; any other
// widget throws before anything has changed. The order is: events, hide, reparent, refresh the
// state, arrange, show, events.
void TvtCustomToolWindow::SetParent(QWidget* Value) {
  auto* dock = qobject_cast<TvtDock*>(Value);
  if (Value && !dock && !Value->isWindow())
    throw foundation::Exception("A tool window can only be placed on a TvtDock or directly on the form");
  QWidget* form = Value && !dock ? Value : nullptr;
  // Built early but installed only after reparenting, because Floating() compares the Qt parent
  // with the form in FFloatParent.
  std::unique_ptr<TvtFloatingWindowParent> newFloatParent;
  if (form && (!FFloatParent || FFloatParent->ParentForm() != form))
    newFloatParent = std::make_unique<TvtFloatingWindowParent>(form);

  const bool same = (dock && FDocked && FDockedTo == dock) || (form && !newFloatParent && Floating()) ||
                    (!Value && !FDocked && !Floating());
  // The window is already where it should be, so the state is only refreshed: no events, no hiding
  // and no Moved().
  if (same) {
    RefreshDockedState();
    RefreshFloatingList();
    return;
  }
  if (!FDestroying && Value) {
    if (OnDockChanging) OnDockChanging(this);
    if (OnDockChangingEx) OnDockChangingEx(this, dock);
    if (OnRecreating) OnRecreating(this);
  }
  TvtDock* oldDock = FDocked ? FDockedTo.data() : nullptr;
  // From here the window is hidden and its moves are not reported. Each raised counter must be
  // lowered again below, and BeginUpdate on the docks must meet its EndUpdate.
  ++FHidden;
  ++FDisableOnMove;
  UpdateVisibility();
  if (oldDock) oldDock->BeginUpdate();
  if (dock) dock->BeginUpdate();
  ++FDisableArrangeControls;
  // While this is raised, size changes caused by the move itself are not taken for a size chosen
  // by the user.
  ++FUpdatingBounds;

  if (Value) DockChangingHidden(dock);
  // With FUseLastDock the window stays in the old dock's list after leaving it, and SetLastDock
  // removes it once another dock takes that role.
  if (oldDock && !FUseLastDock) oldDock->RemoveFromDockList(this);
  // The size is read before reparenting, so that a floating window starts with it; ArrangeControls
  // then fits it to the floating frame.
  const QSize keep = size();
  if (dock) {
    QWidget::setParent(dock, Qt::Widget);
  } else if (form) {
    // The native frame is left out because PaintFloatingFrame draws the border and caption.
    // Qt::Tool with the form as parent keeps the window above that form.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (FFloatingMode == TvtToolWindowFloatingMode::vfmOnTopOfAllForms) flags |= Qt::WindowStaysOnTopHint;
    QWidget::setParent(form, flags);
  } else {
    QWidget::setParent(nullptr, Qt::Widget);
  }
  QWidget::setVisible(false);  // setParent leaves it hidden; keep that explicit
  if (newFloatParent) FFloatParent = std::move(newFloatParent);
  if (!form) FFloatParent.reset();
  RefreshDockedState();
  // SetLastDock adds the window to the dock's list itself when the dock is new. When it is the
  // same dock, the window never left the list.
  if (dock) {
    if (FUseLastDock)
      SetLastDock(dock);
    else
      dock->AddToDockList(this);
  }
  RefreshFloatingList();
  // Needs FFloatParent and the refreshed docked state, since Floating() depends on both.
  // FFloatingTopLeft holds the last floating position, or the drop point EndLoop stored just
  // before.
  if (Floating()) setGeometry(QRect(FFloatingTopLeft, keep));
  if (Value) {
    FLastDockType = CurrentDockType();
    FLastDockTypeSet = true;
  }

  // The counters go down before ArrangeControls, which would otherwise only note that arranging is
  // needed. The docks stay in update until the window has its new size.
  --FUpdatingBounds;
  --FDisableArrangeControls;
  --FHidden;
  --FDisableOnMove;
  ArrangeControls();
  if (dock) dock->EndUpdate();
  if (oldDock) oldDock->EndUpdate();
  UpdateVisibility();
  if (oldDock) oldDock->RefreshVisibleList();
  if (dock) dock->RefreshVisibleList();
  // Moves were silent during the change, so one report is made here, unless an outer caller still
  // holds the counter.
  if (!FDisableOnMove) Moved();
  if (!FDestroying && Value) {
    if (OnRecreated) OnRecreated(this);
    if (OnDockChanged) OnDockChanged(this);
  }
}

// Null means floating over the present form, not removal; a window without a form throws.
void TvtCustomToolWindow::SetDockedTo(TvtDock* Value) {
  if (Value) {
    SetParent(Value);
    return;
  }
  QWidget* form = ParentForm();
  if (!form) throw foundation::Exception(QStringLiteral("Control '%1' has no parent window").arg(objectName()).toStdString());
  SetParent(form);
}

// Changes the dock that remembers this window. The old one forgets it only if the window is not
// sitting there now, and the new one lists it at once, even before the window is on it.
void TvtCustomToolWindow::SetLastDock(TvtDock* Value) {
  if (FLastDock == Value) {
    if (Value) FUseLastDock = true;
    return;
  }
  if (FLastDock && FLastDock != FDockedTo) FLastDock->RemoveFromDockList(this);
  FLastDock = Value;
  if (Value) {
    FUseLastDock = true;
    Value->AddToDockList(this);
  }
}

// Switching on takes the current dock as the last dock; for a floating window that is none, so
// FLastDock is cleared.
void TvtCustomToolWindow::SetUseLastDock(bool Value) {
  FUseLastDock = Value;
  SetLastDock(Value ? FDockedTo.data() : nullptr);
  if (!Value && FDockedTo) FDockedTo->AddToDockList(this);  // still on it
}

// The value is stored while floating too, but the dock lays out its bars only when the window is
// on it.
void TvtCustomToolWindow::SetDockPos(int Value) {
  FDockPos = Value;
  if (FDocked && FDockedTo) FDockedTo->ArrangeBars();
}

void TvtCustomToolWindow::SetDockRow(int Value) {
  FDockRow = Value;
  if (FDocked && FDockedTo) FDockedTo->ArrangeBars();
}

// BeginMoving searches these forms for docks besides the window's own form. Null and repeated
// forms are ignored, and the list does not own them.
void TvtCustomToolWindow::AddDockForm(QWidget* Form) {
  if (!Form) return;
  for (const auto& f : FDockForms)
    if (f == Form) return;
  FDockForms.emplace_back(Form);
}

// Also clears out entries whose form has been destroyed meanwhile.
void TvtCustomToolWindow::RemoveDockForm(QWidget* Form) {
  FDockForms.erase(std::remove_if(FDockForms.begin(), FDockForms.end(),
                                  [Form](const QPointer<QWidget>& f) { return !f || f == Form; }),
                   FDockForms.end());
}

// ---------------------------------------------------------------------------------------
// Bounds and arrangement

void TvtCustomToolWindow::SetBounds(int Left, int Top, int Width, int Height) {
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown,
  // and the new size must be known at once. It runs before setGeometry, while width() and
  // contentsRect() still belong together.
  if (!FUpdatingBounds && QSize(Width, Height) != size()) SizeChanged(Width, Height);
  if (Floating() && !FUpdatingBounds) FFloatingTopLeft = QPoint(Left, Top);
  setGeometry(Left, Top, Width, Height);
}

void TvtCustomToolWindow::BeginUpdate() { ++FDisableArrangeControls; }

// Calls nest: only the last EndUpdate arranges, and only if a request came in between. A surplus
// EndUpdate does nothing.
void TvtCustomToolWindow::EndUpdate() {
  if (FDisableArrangeControls > 0 && --FDisableArrangeControls == 0 && FArrangeNeeded) ArrangeControls();
}

// Computes the outer size as the client size from BaseSize, stretched to the dock row or dock
// length, plus the frame, and resizes only on a difference. A blocked or unplaced window just sets
// FArrangeNeeded for later. The raised counter stops the resize and ArrangeBars from entering here
// again.
void TvtCustomToolWindow::ArrangeControls() {
  if (FDisableArrangeControls || FDestroying || !ParentControl()) {
    FArrangeNeeded = true;
    return;
  }
  ++FDisableArrangeControls;
  const TvtDockType type = CurrentDockType();
  QSize client = BaseSize(type, FDockedTo);
  QPoint outer(client.width(), client.height());
  // A bar is at least as thick as its row: in a top dock, a client height of 24 in a row of 28
  // becomes 28. In a left or right dock the same holds for the width.
  if (FDocked && FDockedTo) {
    const bool lr = FDockedTo->LeftRight();
    const int row = FDockedTo->GetRowSize(FDockRow, this);
    if (lr)
      outer.setX(std::max(outer.x(), row));
    else
      outer.setY(std::max(outer.y(), row));
    QPoint tl, br;
    GetDockedNCArea(tl, br, lr);
    // The frame is subtracted here because it is added again below. With an inner length of 400
    // and margins of 11 and 2, the client gets 387 and the whole bar 400.
    if (FFullSize) {
      if (lr)
        outer.setY(FDockedTo->InnerLength() - tl.y() - br.y());
      else
        outer.setX(FDockedTo->InnerLength() - tl.x() - br.x());
    }
    AddDockedNCAreaToSize(outer, lr);
  } else {
    AddFloatingNCAreaToSize(outer);
  }
  if (QSize(outer.x(), outer.y()) != size()) {
    // Keeps a resize event sent during this call from storing the stretched size as the user's
    // own.
    ++FUpdatingBounds;
    resize(outer.x(), outer.y());
    --FUpdatingBounds;
    if (FDocked && FDockedTo) FDockedTo->ArrangeBars();
  }
  --FDisableArrangeControls;
  FArrangeNeeded = false;
}

void TvtCustomToolWindow::moveEvent(QMoveEvent* Event) {
  TCustomControl::moveEvent(Event);
  // Remembers where the window floats, so that it comes back there after having been docked.
  if (Floating() && !FUpdatingBounds) FFloatingTopLeft = pos();
  if (!FDisableOnMove) Moved();
  if (FDocked && FDockedTo && FDockedTo->HasBackground()) update();
}

void TvtCustomToolWindow::resizeEvent(QResizeEvent* Event) {
  TCustomControl::resizeEvent(Event);
  // Only a size from outside counts as a new bar size; sizes set under FUpdatingBounds were
  // computed from it.
  if (!FUpdatingBounds) {
    SizeChanged(width(), height());
    if (FDocked && FDockedTo) FDockedTo->ArrangeBars();
  }
  if (OnResize) OnResize(this);
  update();
}

// ---------------------------------------------------------------------------------------
// Non-client metrics

QPoint TvtCustomToolWindow::GetFloatingBorderSize() const {
  if (FNoFrame) return {0, 0};
  const int b = FResizable ? kSizingFrame : kFixedFrame;
  return {b, b};
}

// Measured through the style, with 12 pixels as the least. CaptionRect is one row shorter, since
// the last row carries the separating line.
int TvtCustomToolWindow::CaptionHeight() const {
  const QStyleOptionTitleBar opt = TitleOption(this, QRect(), true);
  return std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, this), 12);
}

// With a sizing border of 4 and a caption height of 20, the margins are (4, 24) and (4, 4), so a
// client of 200 by 100 needs a window of 208 by 128.
void TvtCustomToolWindow::GetFloatingNCArea(QPoint& TopLeft, QPoint& BottomRight) const {
  const QPoint b = GetFloatingBorderSize();
  TopLeft = QPoint(b.x(), b.y() + (FShowCaption ? CaptionHeight() : 0));
  BottomRight = b;
}

void TvtCustomToolWindow::AddFloatingNCAreaToSize(QPoint& Size) const {
  QPoint tl, br;
  GetFloatingNCArea(tl, br);
  Size += tl + br;
}

// There are 2 pixels on each side, plus the drag handle above the client in a left or right dock
// and to its left otherwise. A dock that forbids dragging gets no handle. Passing Dock gives the
// frame for a dock the window is not on yet, as BeginMoving needs.
void TvtCustomToolWindow::GetDockedNCArea(QPoint& TopLeft, QPoint& BottomRight, bool LeftRight,
                                          const TvtDock* Dock) const {
  TopLeft = QPoint(2, 2);
  BottomRight = QPoint(2, 2);
  if (!Dock) Dock = FDockedTo;
  if (Dock && !Dock->AllowDrag()) return;
  const int handle = DragHandleSize(FCloseButtonWhenDocked, FDragHandle);
  if (LeftRight)
    TopLeft.ry() += handle;
  else
    TopLeft.rx() += handle;
}

void TvtCustomToolWindow::AddDockedNCAreaToSize(QPoint& Size, bool LeftRight, const TvtDock* Dock) const {
  QPoint tl, br;
  GetDockedNCArea(tl, br, LeftRight, Dock);
  Size += tl + br;
}

// Must run after any change to the border, caption, handle or placement, because contentsRect() is
// read elsewhere as the client area. An unplaced window gets zero margins.
void TvtCustomToolWindow::RecalcNonClient() {
  QPoint tl, br;
  if (FDocked && FDockedTo)
    GetDockedNCArea(tl, br, FDockedTo->LeftRight());
  else if (Floating())
    GetFloatingNCArea(tl, br);
  setContentsMargins(tl.x(), tl.y(), br.x(), br.y());
  update();
}

// With a border of 4 and a caption height of 20 this covers rows 4 to 22; row 23 is the line under
// the caption and the client starts at 24.
QRect TvtCustomToolWindow::CaptionRect() const {
  const QPoint b = GetFloatingBorderSize();
  return QRect(b.x(), b.y(), contentsRect().width(), CaptionHeight() - 1);
}

QRect TvtCustomToolWindow::CloseButtonRect() const {
  const QRect caption = CaptionRect();
  const int side = caption.height();
  return QRect(caption.right() - side + 1, caption.top(), side, side);
}

// An empty result means there is no button, and HitTest and PaintDockedFrame rely on that. In a
// left or right dock the button ends at the client's right edge: a client width of 30 and a side
// of 9 give x 23 to 31, and the client covers 2 to 31.
QRect TvtCustomToolWindow::DockedCloseRect() const {
  if (!FDocked || !FDockedTo || !FCloseButtonWhenDocked || !FDockedTo->AllowDrag()) return {};
  const int side = DragHandleSize(true, FDragHandle) - 3;
  if (FDockedTo->LeftRight()) return QRect(contentsRect().width() - side + 2, 3, side, side);
  return QRect(3, 2, side, side);
}

// A press on the caption or the docked frame is reported as vhtClient, so it starts a move just
// like a press on the client. Sizing codes come only from a floating, resizable window.
int TvtCustomToolWindow::HitTest(QPoint Pos) const {
  if (!rect().contains(Pos)) return vhtNowhere;
  if (contentsRect().contains(Pos)) return vhtClient;
  if (FDocked) {
    if (DockedCloseRect().contains(Pos)) return vhtClose;
    return vhtClient;
  }
  if (FShowCaption && CaptionRect().contains(Pos))
    return FCloseButton && CloseButtonRect().contains(Pos) ? vhtClose : vhtClient;
  if (!FResizable) return vhtBorder;
  const QPoint b = GetFloatingBorderSize();
  const bool top = Pos.y() < b.y();
  const bool bottom = Pos.y() >= height() - b.y();
  const bool left = Pos.x() < b.x();
  const bool right = Pos.x() >= width() - b.x();
  if (!FParams.ResizeEightCorner) {
    if (top) return vhtTop;
    if (bottom) return vhtBottom;
    if (left) return vhtLeft;
    if (right) return vhtRight;
    return vhtBorder;
  }
  // Corners reach further than the border is thick, to be easy to hit. With a caption height of 20
  // and a border of 4 the value is 23: on the top edge of a window 200 wide, x below 23 is top
  // left and x from 177 is top right.
  const int corner = CaptionHeight() + b.y() - 1;
  if (top || bottom) {
    if (Pos.x() < corner) return top ? vhtTopLeft : vhtBottomLeft;
    if (Pos.x() >= width() - corner) return top ? vhtTopRight : vhtBottomRight;
    return top ? vhtTop : vhtBottom;
  }
  if (left || right) {
    if (Pos.y() < corner) return left ? vhtTopLeft : vhtTopRight;
    if (Pos.y() >= height() - corner) return left ? vhtBottomLeft : vhtBottomRight;
    return left ? vhtLeft : vhtRight;
  }
  return vhtBorder;
}

// ---------------------------------------------------------------------------------------
// Visibility

void TvtCustomToolWindow::setVisible(bool Value) {
  // FVisible is only the wish; UpdateVisibility decides whether the window really shows.
  // OnVisibleChanged therefore reports a changed wish, not an actual appearance.
  const bool changed = FVisible != Value;
  FVisible = Value;
  UpdateVisibility();
  if (FDocked && FDockedTo) FDockedTo->RefreshVisibleList();
  if (changed && OnVisibleChanged) OnVisibleChanged(this);
}

// FHidden overrules the wish while SetParent works. A floating window must also have its form, and
// the window containing that form, visible and not minimized, unless it floats on top of all
// forms.
bool TvtCustomToolWindow::ShouldBeVisible() const {
  if (!FVisible || FHidden > 0) return false;
  if (FDocked) return true;  // the dock's own visibility does the rest
  if (!Floating()) return false;
  if (FFloatingMode == TvtToolWindowFloatingMode::vfmOnTopOfParentForm) {
    const QWidget* form = ParentForm();
    if (!form || !form->isVisible() || form->isMinimized()) return false;
    const QWidget* effective = form->window();
    if (effective != form && (!effective->isVisible() || effective->isMinimized())) return false;
  }
  if (FHideWhenInactive && !ApplicationActive()) return false;
  return true;
}

// Safe to call repeatedly, since it acts only on a difference. The caption is drawn inactive only
// for a floating window that stays visible while the application is inactive.
void TvtCustomToolWindow::UpdateVisibility() {
  const bool inactive = !FDocked && !FHideWhenInactive && !ApplicationActive();
  if (inactive != FInactiveCaption) {
    FInactiveCaption = inactive;
    update(CaptionRect());
  }
  // Equal values mean a mismatch: wanted but hidden, or unwanted but shown. isHidden() is used
  // because isVisible() would also be false for a window on a hidden dock.
  if (!FDestroying && ShouldBeVisible() == isHidden()) ShowingChanged();
}

void TvtCustomToolWindow::ShowingChanged() {
  const bool show = ShouldBeVisible();
  if (FFloatParent && Floating()) FFloatParent->ShouldShow = show;
  // The loop ends before the window goes, so that no grab or outline is left behind.
  if (!show && FLoop != TLoop::None) EndLoop(false);
  // Read before hiding, which takes the activation away.
  const bool wasActive = isWindow() && isActiveWindow();
  QWidget::setVisible(show);
  if (!show && wasActive) {
    // Hand the activation to the form, else to the first visible, enabled window.
    QWidget* next = ParentForm();
    if (!next || !next->isVisible() || !next->isEnabled()) {
      next = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isEnabled() || w->windowType() == Qt::ToolTip) continue;
        // A choice that stays on top is replaced by the next candidate, so an ordinary window wins
        // if one is met.
        if (!next || (next->windowFlags() & Qt::WindowStaysOnTopHint)) next = w;
      }
    }
    if (next) next->activateWindow();
  }
}

void TvtCustomToolWindow::HookProc(int Kind, QObject* Window, quintptr, qintptr LParam) {
  // UpdateVisibility can run handlers that dock or destroy other windows, so a copy is walked. The
  // check below looks each pointer up in the live list before using it.
  const std::vector<TvtCustomToolWindow*> windows = FloatingList();
  for (TvtCustomToolWindow* tool : windows) {
    if (std::find(FloatingList().begin(), FloatingList().end(), tool) == FloatingList().end()) continue;
    switch (Kind) {
      case hkActivateApp:
        tool->UpdateVisibility();
        break;
      case hkWindowPosChanged: {
        if (tool->FFloatingMode != TvtToolWindowFloatingMode::vfmOnTopOfParentForm) break;
        // Plain moves and resizes of the form do not affect visibility; only showing, hiding and
        // frame changes do.
        if (!(LParam & (hpfShowWindow | hpfHideWindow | hpfFrameChanged))) break;
        const QWidget* form = tool->ParentForm();
        if (!form || !Window || !Window->isWidgetType()) break;
        const auto* changed = static_cast<const QWidget*>(Window);
        if (changed == form->window() || changed->isAncestorOf(form->window())) tool->UpdateVisibility();
        break;
      }
      default:
        // A floating tool window is a Qt child of its form and goes with it: a destroyed
        // owner leaves no window behind to hand over.
        break;
    }
  }
}

void TvtCustomToolWindow::changeEvent(QEvent* Event) {
  TCustomControl::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange && Floating() &&
      FFloatingMode == TvtToolWindowFloatingMode::vfmOnTopOfAllForms)
    update();
}

void TvtCustomToolWindow::hideEvent(QHideEvent* Event) {
  // Covers hiding that did not come through ShowingChanged; there the loop has already ended and
  // this does nothing.
  if (FLoop != TLoop::None) EndLoop(false);
  TCustomControl::hideEvent(Event);
}

// Right and bottom are corrected first, left and top last, so a window larger than the work area
// keeps its top-left corner visible. With a work area from 0 to 1919, a window 2000 wide first
// moves to left -80 and then to 0. OnlyIfFullyOff leaves a partly visible window alone.
void TvtCustomToolWindow::MoveOnScreen(bool OnlyIfFullyOff) {
  if (!Floating()) return;
  QRect g = geometry();
  const QRect work = WorkAreaAt(g.center());
  if (OnlyIfFullyOff && g.intersects(work)) return;
  if (g.right() > work.right()) g.moveRight(work.right());
  if (g.bottom() > work.bottom()) g.moveBottom(work.bottom());
  if (g.left() < work.left()) g.moveLeft(work.left());
  if (g.top() < work.top()) g.moveTop(work.top());
  move(g.topLeft());
  FFloatingTopLeft = g.topLeft();
}

// Closing only hides the window. OnCloseQuery can refuse, and OnClose comes after the window has
// gone from view.
void TvtCustomToolWindow::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  setVisible(false);
  if (OnClose) OnClose(this);
}

// ---------------------------------------------------------------------------------------
// Floating look

void TvtCustomToolWindow::SetCaption(const QString& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  setWindowTitle(Value);
  update(CaptionRect());
}

void TvtCustomToolWindow::SetHideWhenInactive(bool Value) {
  FHideWhenInactive = Value;
  UpdateVisibility();
}

void TvtCustomToolWindow::SetCloseButton(bool Value) {
  FCloseButton = Value;
  update(CaptionRect());
}

void TvtCustomToolWindow::SetCloseButtonWhenDocked(bool Value) {
  FCloseButtonWhenDocked = Value;
  if (FDocked) {
    // The button changes the handle size. The margins are set before arranging, so that
    // contentsRect() already has the new frame when the resize arrives.
    RecalcNonClient();
    ArrangeControls();
  }
}

void TvtCustomToolWindow::SetFullSize(bool Value) {
  if (FFullSize == Value) return;
  FFullSize = Value;
  ArrangeControls();
  // Called explicitly because ArrangeControls tells the dock only when the size has changed.
  if (FDocked && FDockedTo) FDockedTo->ArrangeBars();
}

void TvtCustomToolWindow::SetResizable(bool Value) {
  FResizable = Value;
  // The border is 4 pixels when resizable and 3 when not. A docked window shows no such border and
  // picks it up when SetParent recalculates the margins on floating.
  if (Floating()) {
    RecalcNonClient();
    ArrangeControls();
  }
}

void TvtCustomToolWindow::SetShowCaption(bool Value) {
  FShowCaption = Value;
  if (Floating()) {
    RecalcNonClient();
    ArrangeControls();
  }
}

void TvtCustomToolWindow::SetBorderStyle(TvtBorderStyle Value) {
  FBorderStyle = Value;
  if (FDocked) update();
}

void TvtCustomToolWindow::SetDragHandle(TvtDragHandle Value) {
  FDragHandle = Value;
  if (FDocked) {
    RecalcNonClient();
    ArrangeControls();
  }
}

void TvtCustomToolWindow::SetFloatingMode(TvtToolWindowFloatingMode Value) {
  if (FFloatingMode == Value) return;
  FFloatingMode = Value;
  if (Floating()) {
    // Read first, because setWindowFlags hides the window. UpdateVisibility below shows it again
    // if it still should be visible.
    const bool shown = !isHidden();
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (Value == TvtToolWindowFloatingMode::vfmOnTopOfAllForms) flags |= Qt::WindowStaysOnTopHint;
    ++FUpdatingBounds;
    setWindowFlags(flags);
    --FUpdatingBounds;
    if (shown) QWidget::setVisible(false);
  }
  UpdateVisibility();
}

// ---------------------------------------------------------------------------------------
// Painting

void TvtCustomToolWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  if (FDocked && FDockedTo)
    PaintDockedFrame(p);
  else if (Floating())
    PaintFloatingFrame(p);
}

// Paints the panel, then the caption through the style, then the separating line and the close
// button. The button's area is clipped out while the style paints, so the caption does not flicker
// beneath it.
void TvtCustomToolWindow::PaintFloatingFrame(QPainter& Canvas) {
  const QPoint b = GetFloatingBorderSize();
  if (b.x() > 0) qDrawWinPanel(&Canvas, rect(), palette(), false, nullptr);
  if (!FShowCaption) return;
  const QRect caption = CaptionRect();
  const bool active = !FInactiveCaption;
  QStyleOptionTitleBar opt = TitleOption(this, caption, active);
  Canvas.save();
  if (FCloseButton) Canvas.setClipRegion(QRegion(caption).subtracted(QRegion(CloseButtonRect())));
  // The style paints the small caption; the text is cut here first, so that it only ever
  // loses characters before "...".
  QRect label = style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, this);
  // Some styles give no label rectangle, and then the caption less 2 pixels at each end is used.
  // The label must also end before the close button, since its width decides where the text is
  // cut.
  if (label.isEmpty()) label = caption.adjusted(2, 0, -2, 0);
  if (FCloseButton) label.setRight(std::min(label.right(), CloseButtonRect().left() - 2));
  opt.text = CutCaptionText(FCaption, label.intersected(caption).width(), fontMetrics());
  style()->drawComplexControl(QStyle::CC_TitleBar, &opt, &Canvas, this);
  Canvas.restore();
  Canvas.setPen(palette().button().color());
  Canvas.drawLine(caption.left(), caption.bottom() + 1, caption.right(), caption.bottom() + 1);
  if (FCloseButton) {
    const QRect close = CloseButtonRect();
    Canvas.setPen(opt.palette.color(QPalette::Highlight));
    Canvas.drawRect(close.adjusted(0, 0, -1, -1));
    DrawCloseGlyph(Canvas, this, close.adjusted(1, 1, -1, -1), FCloseButtonDown);
  }
}

// The dock's background goes first, because the borders, grips and button are drawn over it.
// Without a background, the second pixel ring is filled with the window colour.
void TvtCustomToolWindow::PaintDockedFrame(QPainter& Canvas) {
  TvtDock* dock = FDockedTo;
  const QRect r = rect();
  const bool dockBackground = dock->HasBackground() && dock->BackgroundOnToolbars();
  if (dockBackground) dock->PaintBackground(Canvas, this, r);
  const QPalette& pal = palette();
  if (FBorderStyle == TvtBorderStyle::bsSingle) {
    Canvas.setPen(pal.light().color());
    Canvas.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    Canvas.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    Canvas.setPen(pal.dark().color());
    Canvas.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    Canvas.drawLine(r.right(), r.top(), r.right(), r.bottom());
  } else {
    Canvas.setPen(pal.window().color());
    Canvas.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (!dockBackground) {
    Canvas.setPen(pal.window().color());
    Canvas.drawRect(r.adjusted(1, 1, -2, -2));
  }
  if (!dock->AllowDrag()) return;
  const bool lr = dock->LeftRight();
  const QRect close = DockedCloseRect();
  if (FDragHandle != TvtDragHandle::vdhNone) {
    const int grips = FDragHandle == TvtDragHandle::vdhDouble ? 2 : 1;
    const int offset = GripOffset(FCloseButtonWhenDocked, FDragHandle);
    for (int i = 0; i < grips; ++i) {
      // Grips are 3 pixels thick and lie side by side: with an offset of 0 the first starts at 2
      // and the second at 5. They run along y in a horizontal dock and along x in a left or right
      // one.
      const int at = offset + 2 + i * 3;
      QRect grip;
      if (!lr) {
        // The grip starts one pixel clear of the close button, or at the client's top without one,
        // and reaches the client's bottom row.
        const int from = close.isEmpty() ? 2 : close.bottom() + 2;
        grip = QRect(at, from, 3, contentsRect().height() + 2 - from);
      } else {
        const int to = close.isEmpty() ? contentsRect().width() + 2 : close.left() - 2;
        grip = QRect(2, at, to - 2, 3);
      }
      if (grip.isEmpty()) continue;
      qDrawShadePanel(&Canvas, grip, pal, false, 1, &pal.button());
      Canvas.setPen(pal.light().color());
      Canvas.drawPoint(lr ? grip.bottomRight() : grip.bottomLeft());
    }
  }
  if (!close.isEmpty()) DrawCloseGlyph(Canvas, this, close, FCloseButtonDown);
}

// ---------------------------------------------------------------------------------------
// The loops

void TvtCustomToolWindow::mousePressEvent(QMouseEvent* Event) {
  if (FLoop != TLoop::None) {
    // Another left press cancels; right and middle buttons are ignored.
    if (Event->button() == Qt::LeftButton) EndLoop(false);
    Event->accept();
    return;
  }
  // From here the press may start a loop. It must be the left button, not over a child that keeps
  // its presses, on a placed window whose dock allows dragging.
  DoMouseDown(Event);
  if (Event->button() != Qt::LeftButton) return;
  const QPoint pos = Event->position().toPoint();
  if (QWidget* child = childAt(pos); child && !ChildControlTransparent(child)) return;
  if (!Floating() && !FDocked) return;
  if (FDocked && FDockedTo && !FDockedTo->AllowDrag()) return;
  // Valid only during this call, so that the loop starts from the exact press point. Loops begun
  // from elsewhere fall back to the grab point or the current cursor.
  FPressGlobal = Event->globalPosition().toPoint();
  FPressGlobalValid = true;
  const int code = HitTest(pos);
  // The cast relies on the codes from vhtLeft to vhtBottomRight being consecutive and in the order
  // of TvtToolWindowSizeHandle.
  if (code >= vhtLeft && code <= vhtBottomRight && Floating()) {
    BeginSizing(static_cast<TvtToolWindowSizeHandle>(code - vhtLeft));
  } else if (code == vhtClose) {
    // Closing grabs only the mouse and shows no outline; the button just follows the pointer until
    // the release.
    FLoop = TLoop::Closing;
    FCloseButtonDown = true;
    grabMouse();
    update();
  } else if (code == vhtClient) {
    // A press on the caption gives a negative y: at (30, 10) with the client at (4, 24) the result
    // is (26, -14). BeginMoving adds the client offset back.
    const QPoint client = pos - contentsRect().topLeft();
    BeginMoving(client.x(), client.y());
  }
  FPressGlobalValid = false;
}

void TvtCustomToolWindow::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint global = Event->globalPosition().toPoint();
  switch (FLoop) {
    case TLoop::Moving:
      MoveTo(global);
      break;
    case TLoop::Sizing:
      SizeTo(global);
      break;
    case TLoop::Closing: {
      const QRect close = FDocked ? DockedCloseRect() : CloseButtonRect();
      // Leaving the button raises it and coming back presses it again, so releasing outside it
      // does not close the window.
      const bool down = close.contains(Event->position().toPoint());
      if (down != FCloseButtonDown) {
        FCloseButtonDown = down;
        update();
      }
      break;
    }
    case TLoop::None:
      DoMouseMove(Event);
      break;
  }
}

void TvtCustomToolWindow::mouseReleaseEvent(QMouseEvent* Event) {
  if (FLoop == TLoop::None) {
    DoMouseUp(Event);
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  if (FLoop == TLoop::Closing) {
    // Copied first because EndLoop clears the flag. The loop ends before Close, so the handlers
    // run with no grab held.
    const bool close = FCloseButtonDown;
    EndLoop(false);
    if (close) Close();
    return;
  }
  EndLoop(true);
}

// Double-clicking switches between docked and floating. A docked window floats only in mode
// vdmCanFloat, at its last floating position and brought back if that is off the screen.
void TvtCustomToolWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (FLoop != TLoop::None) {
    // Qt delivers the second press of a double click too, which started a move: that move
    // ends and the double click acts.
    const bool moving = FLoop == TLoop::Moving;
    if (Event->button() == Qt::LeftButton) EndLoop(false);
    if (!moving) return;
  }
  if (Event->button() != Qt::LeftButton) return;
  if (QWidget* child = childAt(Event->position().toPoint()); child && !ChildControlTransparent(child)) return;
  if (FDocked) {
    if (FDockedTo && !FDockedTo->AllowDrag()) return;
    if (FDockMode != TvtToolWindowDockMode::vdmCanFloat) return;
    SetParent(ParentForm());
    MoveOnScreen(true);
  } else if (Floating()) {
    // Docking takes the window's native window away: done after this event is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The state may have changed before this queued call runs, so it is checked again. The
          // last dock comes before the default dock, and only the default dock gets a fresh row
          // and position.
          if (!Floating()) return;
          if (FLastDock) {
            SetParent(FLastDock);
          } else if (FDefaultDock) {
            FDockRow = 0;
            FDockPos = -8;
            SetParent(FDefaultDock);
          }
        },
        Qt::QueuedConnection);
  }
}

void TvtCustomToolWindow::keyPressEvent(QKeyEvent* Event) {
  if (FLoop == TLoop::None) {
    TCustomControl::keyPressEvent(Event);
    return;
  }
  Event->accept();
  // Escape cancels a move or a sizing. Holding Ctrl while moving turns docking off; MoveTo is
  // repeated at the last point so that the outline changes without a mouse move, and the flag
  // keeps key repeats out.
  if (Event->key() == Qt::Key_Escape && FLoop != TLoop::Closing) {
    EndLoop(false);
  } else if (Event->key() == Qt::Key_Control && FLoop == TLoop::Moving && !FCtrlSuppress) {
    FCtrlSuppress = true;
    MoveTo(FLastGlobal);
  }
}

void TvtCustomToolWindow::keyReleaseEvent(QKeyEvent* Event) {
  if (FLoop == TLoop::None) {
    TCustomControl::keyReleaseEvent(Event);
    return;
  }
  Event->accept();
  if (Event->key() == Qt::Key_Control && FLoop == TLoop::Moving && FCtrlSuppress) {
    FCtrlSuppress = false;
    MoveTo(FLastGlobal);
  }
}

// The order of Targets is a priority, since MoveTo takes the first dock that fits. Docks among the
// children come first, by position, then docks deeper in other children, and Control itself last,
// so an inner dock wins over the one around it. Hidden branches and this window's own contents are
// left out.
void TvtCustomToolWindow::CollectDocks(QWidget* Control, std::vector<TDropTarget>& Targets) const {
  if (!Control || Control == this || isAncestorOf(Control) || !Control->isVisible()) return;
  std::vector<QWidget*> children;
  for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) children.push_back(child);
  static constexpr TvtDockPosition kOrder[] = {TvtDockPosition::vdpTop, TvtDockPosition::vdpBottom,
                                               TvtDockPosition::vdpLeft, TvtDockPosition::vdpRight};
  for (const TvtDockPosition position : kOrder)
    for (QWidget* child : children)
      if (auto* dock = qobject_cast<TvtDock*>(child); dock && dock->Position() == position) CollectDocks(dock, Targets);
  for (QWidget* child : children)
    if (!qobject_cast<TvtDock*>(child)) CollectDocks(child, Targets);
  if (auto* dock = qobject_cast<TvtDock*>(Control);
      dock && dock->AllowDrag() && (FDockableTo & DockableBit(dock->Position())))
    Targets.push_back({dock, QSize()});
}

void TvtCustomToolWindow::BeginMoving(int X, int Y) {
  if (FLoop != TLoop::None || (!Floating() && !FDocked)) return;
  FGrab = QPoint(X, Y) + contentsRect().topLeft();
  // One less than the size, so that the first and last pixel of the window map onto those of the
  // outline.
  FScaleBase = QPoint(width() - 1, height() - 1);
  FCtrlSuppress = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  FFloatRefused = FDockMode != TvtToolWindowDockMode::vdmCanFloat;
  FTargets.clear();
  // In the strictest mode the only target is the dock the window is on, so it can move within that
  // dock and nowhere else.
  if (FDockMode != TvtToolWindowDockMode::vdmCannotFloatOrChangeDocks) {
    QWidget* form = ParentForm();
    CollectDocks(form, FTargets);
    for (const auto& other : FDockForms)
      if (other && other != form) CollectDocks(other, FTargets);
  } else if (FDocked && FDockedTo) {
    FTargets.push_back({FDockedTo, QSize()});
  }
  // The sizes for floating and for each dock are worked out once at the start, because MoveTo
  // needs them for each mouse move. On its present dock the window keeps its present size.
  const QSize base = BaseSize(TvtDockType::vdtNotDocked, nullptr);
  QPoint floating(base.width(), base.height());
  AddFloatingNCAreaToSize(floating);
  FFloatSize = QSize(floating.x(), floating.y());
  for (auto& target : FTargets) {
    if (target.Dock == FDockedTo && FDocked) {
      target.Size = size();
    } else {
      const QSize b = BaseSize(target.Dock->DockType(), target.Dock);
      QPoint s(b.width(), b.height());
      AddDockedNCAreaToSize(s, target.Dock->LeftRight(), target.Dock);
      target.Size = QSize(s.x(), s.y());
    }
  }
  FOutline = std::make_unique<TvtDragOutline>();
  FLoop = TLoop::Moving;
  grabMouse();
  grabKeyboard();
  // Run at once, so that the outline shows before the mouse has moved.
  MoveTo(FPressGlobalValid ? FPressGlobal : mapToGlobal(FGrab));
}

// Keeps the cursor at the same relative spot when the size differs: a window 201 wide grabbed at
// 50 and shown 101 wide gives 50 * 100 / 200 = 25. A side of one pixel would divide by zero and
// uses 0.
QRect TvtCustomToolWindow::DragRect(QPoint Cursor, QSize Size) const {
  const int dx = FScaleBase.x() > 0 ? FGrab.x() * (Size.width() - 1) / FScaleBase.x() : 0;
  const int dy = FScaleBase.y() > 0 ? FGrab.y() * (Size.height() - 1) / FScaleBase.y() : 0;
  return QRect(Cursor - QPoint(dx, dy), Size);
}

// Picks the first dock that accepts the window; failing that, a floating place; failing that, an
// empty rectangle. An empty FMoveRect gives the forbidden cursor and makes EndLoop leave the
// window where it was.
void TvtCustomToolWindow::MoveTo(QPoint Global) {
  FLastGlobal = Global;
  TvtDock* target = nullptr;
  QRect rect;
  if (!FCtrlSuppress) {
    const double fx = FScaleBase.x() > 0 ? double(FGrab.x()) / FScaleBase.x() : 0.0;
    const double fy = FScaleBase.y() > 0 ? double(FGrab.y()) / FScaleBase.y() : 0.0;
    // The catch zone around a dock is 32 pixels across and 20 down, split by the grab point.
    // Grabbed at a quarter of its width, the window is caught from 8 pixels left of the dock to 24
    // pixels right of it.
    const int beforeX = qRound(32 * fx);
    const int beforeY = qRound(20 * fy);
    for (const auto& t : FTargets) {
      if (!t.Dock || !t.Dock->isVisible()) continue;
      QRect dock(t.Dock->mapToGlobal(QPoint(0, 0)), t.Dock->size());
      // An empty dock can have no width or height and would never intersect anything, so it counts
      // as 2 pixels thick.
      if (dock.width() <= 0) dock = QRect(dock.left() - 1, dock.top(), 2, dock.height());
      if (dock.height() <= 0) dock = QRect(dock.left(), dock.top() - 1, dock.width(), 2);
      const bool inX = Global.x() >= dock.left() - beforeX && Global.x() <= dock.right() + (32 - beforeX);
      bool inY = Global.y() >= dock.top() - beforeY && Global.y() <= dock.bottom() + (20 - beforeY);
      // The vertical margin does not apply to left and right docks: the cursor must be between
      // their top and bottom.
      if (t.Dock->LeftRight()) inY = inY && Global.y() >= dock.top() && Global.y() <= dock.bottom();
      const QRect dragged = DragRect(Global, t.Size);
      if (!inX || !inY || !dragged.intersects(dock)) continue;
      bool accept = true;
      // Asked again on each move that gets this far, so the handler may run many times in one
      // drag.
      if (t.Dock->OnRequestDock) t.Dock->OnRequestDock(t.Dock, this, accept);
      if (!accept) continue;
      target = t.Dock;
      rect = dragged;
      break;
    }
  }
  if (!target) {
    const QRect work = WorkAreaAt(Global);
    const QPoint cursor(std::clamp(Global.x(), work.left(), work.right()), std::clamp(Global.y(), work.top(), work.bottom()));
    if (!FFloatRefused) {
      rect = DragRect(cursor, FFloatSize);
      const QPoint b = GetFloatingBorderSize();
      // Keeps a strip of the window reachable: with a border of 4 the inner area starts 8 pixels
      // in, and an outline that would lie beyond it is pulled back until its edge touches it.
      const QRect inner = work.adjusted(b.x() + 4, b.y() + 4, -(b.x() + 4), -(b.y() + 4));
      if (rect.right() < inner.left()) rect.moveRight(inner.left());
      if (rect.left() > inner.right()) rect.moveLeft(inner.right());
      if (rect.bottom() < inner.top()) rect.moveBottom(inner.top());
      if (rect.top() > inner.bottom()) rect.moveTop(inner.bottom());
      QPoint tl, br;
      GetFloatingNCArea(tl, br);
      // At least 4 pixels of the caption stay below the work area's top.
      const int minTop = work.top() - std::max(tl.y() - 4, 0);
      if (rect.top() < minTop) rect.moveTop(minTop);
    }
  }
  FMoveTarget = target;
  FMoveRect = rect;
  if (rect.isEmpty())
    setCursor(Qt::ForbiddenCursor);
  else
    unsetCursor();
  if (FOutline) FOutline->SetFrame(rect, target ? 1 : std::max(1, GetFloatingBorderSize().x()));
}

void TvtCustomToolWindow::BeginSizing(TvtToolWindowSizeHandle Handle) {
  if (FLoop != TLoop::None || !Floating()) return;
  int w = 0, h = 0;
  MinimumSize(w, h);
  QPoint tl, br;
  GetFloatingNCArea(tl, br);
  // MinimumSize speaks of the client, while SizeTo works on the whole window, so the frame is
  // added.
  FSizeMinimum = QSize(w + tl.x() + br.x(), h + tl.y() + br.y());
  FSizeHandle = Handle;
  FSizeStart = geometry();
  FSizeStartCursor = FPressGlobalValid ? FPressGlobal : QCursor::pos();
  SizingStarted();
  FOutline = std::make_unique<TvtDragOutline>();
  FLoop = TLoop::Sizing;
  FMoveTarget = nullptr;
  FMoveRect = FSizeStart;
  grabMouse();
  grabKeyboard();
  FOutline->SetFrame(FMoveRect, std::max(1, GetFloatingBorderSize().x()));
}

void TvtCustomToolWindow::SizeTo(QPoint Global) {
  using H = TvtToolWindowSizeHandle;
  const H h = FSizeHandle;
  const QPoint d = Global - FSizeStartCursor;
  const bool moveLeft = h == H::vwshLeft || h == H::vwshTopLeft || h == H::vwshBottomLeft;
  const bool moveRight = h == H::vwshRight || h == H::vwshTopRight || h == H::vwshBottomRight;
  const bool moveTop = h == H::vwshTop || h == H::vwshTopLeft || h == H::vwshTopRight;
  const bool moveBottom = h == H::vwshBottom || h == H::vwshBottomLeft || h == H::vwshBottomRight;
  // Starts from the initial geometry each time, not from the last outline, so limits applied on
  // the way do not add up and the edge returns with the cursor.
  QRect r = FSizeStart;
  if (moveLeft) r.setLeft(FSizeStart.left() + d.x());
  if (moveRight) r.setRight(FSizeStart.right() + d.x());
  if (moveTop) r.setTop(FSizeStart.top() + d.y());
  if (moveBottom) r.setBottom(FSizeStart.bottom() + d.y());
  if (FParams.ResizeClipCursor) {
    // The cursor cannot be clipped: the moving edges stay inside the work area instead.
    const QRect work = WorkAreaAt(FSizeStartCursor);
    // A window that already reached beyond the work area is not limited; otherwise its edge would
    // jump at the first move.
    if (work.contains(FSizeStart)) {
      if (moveLeft) r.setLeft(std::max(r.left(), work.left()));
      if (moveRight) r.setRight(std::min(r.right(), work.right()));
      if (moveTop) r.setTop(std::max(r.top(), work.top()));
      if (moveBottom) r.setBottom(std::min(r.bottom(), work.bottom()));
    }
  }
  // The edge opposite the handle must stay put. Pulling the left edge with the right at 299 and a
  // minimum of 100 sets left to 299 - 100 + 1 = 200.
  if (r.width() < FSizeMinimum.width()) {
    if (moveLeft)
      r.setLeft(r.right() - FSizeMinimum.width() + 1);
    else
      r.setWidth(FSizeMinimum.width());
  }
  if (r.height() < FSizeMinimum.height()) {
    if (moveTop)
      r.setTop(r.bottom() - FSizeMinimum.height() + 1);
    else
      r.setHeight(FSizeMinimum.height());
  }
  SizingTracked(r);
  FMoveRect = r;
  if (FOutline) FOutline->SetFrame(r, std::max(1, GetFloatingBorderSize().x()));
}

void TvtCustomToolWindow::EndLoop(bool Accepted) {
  const TLoop loop = FLoop;
  if (loop == TLoop::None) return;
  // Cleared first, so that a nested call, for example from hideEvent, returns at once. The
  // rectangle and target are copied before the shared fields are reset, as the steps below still
  // need them.
  FLoop = TLoop::None;
  releaseMouse();
  releaseKeyboard();
  unsetCursor();
  FOutline.reset();
  const QRect rect = FMoveRect;
  QPointer<TvtDock> target = FMoveTarget;
  FTargets.clear();
  FMoveTarget = nullptr;
  FMoveRect = QRect();
  if (loop == TLoop::Closing) {
    FCloseButtonDown = false;
    update();
    return;
  }
  if (loop == TLoop::Sizing) {
    SizingEnded(Accepted);
    if (Accepted) {
      // SetBounds still stores the new size through SizeChanged, but an arrangement requested
      // meanwhile is held back.
      ++FDisableArrangeControls;
      SetBounds(rect.left(), rect.top(), rect.width(), rect.height());
      --FDisableArrangeControls;
      MoveOnScreen(true);
    }
    return;
  }
  if (!Accepted || rect.isEmpty()) return;
  // The copied QPointer notices a dock destroyed before the queued call runs, and having this
  // window as context drops the call if the window itself is gone.
  if (target) {
    // Docking takes the window's native window away: done after this event is over.
    QMetaObject::invokeMethod(
        this, [this, target, rect] { if (target) DropOn(target, rect); }, Qt::QueuedConnection);
    return;
  }
  // Stored before SetParent, which places a newly floating window at this point.
  FFloatingTopLeft = rect.topLeft();
  if (FDocked) {
    if (QWidget* form = ParentForm()) SetParent(form);
  } else {
    move(rect.topLeft());
  }
  MoveOnScreen(true);
}

void TvtCustomToolWindow::DropOn(TvtDock* Dock, const QRect& ScreenRect) { Dock->DropBar(this, ScreenRect); }

// These versions store nothing; TvtToolWindow has its own for reading and writing its size.
void TvtCustomToolWindow::ReadPositionData(const TvtPositionReadIntProc&, const TvtPositionReadStringProc&, void*) {}
void TvtCustomToolWindow::DoneReadingPositionData(const TvtPositionReadIntProc&, const TvtPositionReadStringProc&,
                                                  void*) {}
void TvtCustomToolWindow::WritePositionData(const TvtPositionWriteIntProc&, const TvtPositionWriteStringProc&,
                                            void*) {}

// ---------------------------------------------------------------------------------------
// TvtToolWindow

TvtToolWindow::TvtToolWindow(QWidget* Owner) : TvtCustomToolWindow(Owner) {
  // Marks the starting size as not chosen by the user, so it is not recorded here as the bar size.
  ++FUpdatingBounds;
  resize(32, 32);
  --FUpdatingBounds;
}

// The thickness across the dock: the width in a left or right dock, the height otherwise.
int TvtToolWindow::BarSize(TvtDockType DockType) const {
  return DockType == TvtDockType::vdtLeftRight ? FBarWidth : FBarHeight;
}

void TvtToolWindow::MinimumSize(int& Width, int& Height) const {
  Width = MinClientWidth;
  Height = MinClientHeight;
}

// The client size is the same for docks and floating; ArrangeControls does the stretching and adds
// the frame.
QSize TvtToolWindow::BaseSize(TvtDockType, TvtDock*) const { return QSize(FBarWidth, FBarHeight); }

// Receives the outer size and stores the client size. The bracket is the negative frame: with
// width() 208 and a client of 200, a new width of 308 is stored as 300. An unplaced window has no
// frame to subtract.
void TvtToolWindow::SizeChanged(int NewWidth, int NewHeight) {
  if (ParentControl()) {
    FBarWidth = NewWidth + (contentsRect().width() - width());
    FBarHeight = NewHeight + (contentsRect().height() - height());
  } else {
    FBarWidth = NewWidth;
    FBarHeight = NewHeight;
  }
}

int TvtToolWindow::ClientAreaWidth() const { return ParentControl() ? contentsRect().width() : width(); }
int TvtToolWindow::ClientAreaHeight() const { return ParentControl() ? contentsRect().height() : height(); }

void TvtToolWindow::SetClientAreaWidth(int Value) {
  // The frame is added so that SizeChanged, reached through SetBounds, subtracts it again and
  // stores Value.
  const int extra = ParentControl() ? width() - contentsRect().width() : 0;
  SetBounds(x(), y(), Value + extra, height());
}

void TvtToolWindow::SetClientAreaHeight(int Value) {
  const int extra = ParentControl() ? height() - contentsRect().height() : 0;
  SetBounds(x(), y(), width(), Value + extra);
}

}  // namespace controls

namespace controls {

void TvtToolWindow::ReadPositionData(const TvtPositionReadIntProc& ReadInt, const TvtPositionReadStringProc&,
                                     void* ExtraData) {
  if (!Resizable() || !ReadInt) return;
  // Both values are read before either is applied, because SetClientAreaHeight also rewrites
  // FBarWidth through SizeChanged and would change the default passed for the width.
  const int height = ReadInt(objectName(), QStringLiteral("ClientHeight"), FBarHeight, ExtraData);
  const int width = ReadInt(objectName(), QStringLiteral("ClientWidth"), FBarWidth, ExtraData);
  SetClientAreaHeight(height);
  SetClientAreaWidth(width);
}

void TvtToolWindow::WritePositionData(const TvtPositionWriteIntProc& WriteInt, const TvtPositionWriteStringProc&,
                                      void* ExtraData) {
  // The size is written even for a window that is not resizable; ReadPositionData ignores it in
  // that case.
  if (!WriteInt) return;
  WriteInt(objectName(), QStringLiteral("ClientWidth"), FBarWidth, ExtraData);
  WriteInt(objectName(), QStringLiteral("ClientHeight"), FBarHeight, ExtraData);
}

}  // namespace controls
