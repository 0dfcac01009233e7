/*
 * Drives the hints from application-wide mouse moves and one timer. A move is resolved to a
 * control, which may change the pause through an event; when the pause ends, the control is asked
 * again with the full hint data, and the result goes to the hint window. The same timer then
 * serves to hide the hint or to show it again, so starting one wait ends the other. The control,
 * the active flag and the timer mode carry the state between these steps.
 */
#include "controls/edits/hint_manager.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "controls/edits/hint_window.h"

namespace controls {

namespace {

THalvionHintManager* gHintManager = nullptr;

void DeleteHintManager() {
  THalvionHintManager* manager = gHintManager;
  // Cleared before the delete, so that HintManager() already gives null while the destructor runs.
  gHintManager = nullptr;
  delete manager;
}

// The pointer's visible height below its hot spot, measured from its image; the desktop's
// pointer size when the pointer is one of the system's shapes.
int PointerHeightBelowHotSpot(const QCursor& Cursor) {
  QImage image;
  if (Cursor.shape() == Qt::BitmapCursor) {
    if (!Cursor.pixmap().isNull())
      image = Cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    else if (!Cursor.mask().isNull())
      image = Cursor.mask().toImage().convertToFormat(QImage::Format_ARGB32);
  }
  if (!image.isNull()) {
    const bool fromMask = Cursor.pixmap().isNull();
    // Scans from the bottom row up, so the first visible pixel marks the lowest visible row. With
    // that row at 20 and the hot spot at 4, the height is 20 + 1 - 4 = 17.
    for (int y = image.height() - 1; y >= 0; --y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // A mask has no alpha to test, so its dark pixels count as the visible ones.
        const bool visible = fromMask ? qGray(line[x]) < 128 : qAlpha(line[x]) > 0;
        if (visible) return std::max(0, y + 1 - Cursor.hotSpot().y());
      }
    }
  }
  const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
  return size > 0 ? size : 24;
}

int WidestLine(const QFontMetrics& Metrics, const QString& Text) {
  int widest = 0;
  for (const QString& line : Text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
    widest = std::max(widest, Metrics.horizontalAdvance(line));
  return widest;
}

// The widget under a point of the screen, seen through the hint window: the hint never takes
// the pointer from the control it describes (it may open right under the pointer).
QWidget* WidgetUnder(const QPoint& global, const QWidget* hintWindow) {
  QWidget* under = QApplication::widgetAt(global);
  if (!under || under->window() != hintWindow) return under;
  QWidget* active = QApplication::activeWindow();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == hintWindow || !top->isVisible() || !top->frameGeometry().contains(global)) continue;
    // The list of top-level widgets tells nothing about which one lies in front, so when a window
    // is active only that one is considered.
    if (active && top != active) continue;
    QWidget* child = top->childAt(top->mapFromGlobal(global));
    return child ? child : top;
  }
  return nullptr;
}

}  // namespace

QEvent::Type THintPauseEvent::EventType() {
  // The number is registered once, on the first call, and stays the same for the process.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type THintShowEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QWidget* FindHintControl(QWidget* Widget) {
  for (QWidget* w = Widget; w; w = w->parentWidget()) {
    if (w->property("ShowHint").toBool()) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

QString GetShortHint(const QString& Hint) {
  const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? Hint : Hint.left(bar);
}

THalvionHintManager* HintManager() { return gHintManager; }

void StartHintManager() {
  // A program with only a QCoreApplication gets no manager, as there are no widgets to watch.
  if (gHintManager || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  gHintManager = new THalvionHintManager;
  gHintManager->Start();
  // Post routines run first thing in the QApplication's destructor, while widgets still work.
  qAddPostRoutine(DeleteHintManager);
}

THalvionHintManager::THalvionHintManager() {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);  // the pauses are what they say
  connect(&FTimer, &QTimer::timeout, this, [this] { TimerFired(); });
}

THalvionHintManager::~THalvionHintManager() {
  FTimer.stop();
  if (FWatching && qApp) qApp->removeEventFilter(this);
}

void THalvionHintManager::Start() {
  if (FWatching || !qApp) return;
  qApp->installEventFilter(this);
  FWatching = true;
}

THalvionHintWindow* THalvionHintManager::HintWindow() {
  if (!FHintWindow) FHintWindow = std::make_unique<THalvionHintWindow>();
  return FHintWindow.get();
}

bool THalvionHintManager::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ToolTip:
      // Swallowing the event keeps Qt from showing the same tool-tip text a second time.
      return true;  // the program shows its own hints
    case QEvent::MouseMove:
      // Window-level moves reach the filter whatever the control under them does with them.
      if (Watched->isWindowType()) {
        const QPoint global = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint();
        MouseMoveStep(FindHintControl(WidgetUnder(global, FHintWindow.get())), global);
      }
      break;
    default:
      break;
  }
  return false;
}

void THalvionHintManager::MouseMoveStep(QWidget* Control, QPoint Global) {
  if (!Control) {
    CancelHint();
    return;
  }
  // Moves within one control neither restart the pause nor shift the hint. The control is kept
  // after the hide timeout too, so its hint does not come back until the pointer has been
  // elsewhere.
  if (Control == FHintControl) return;
  QPointer<QWidget> control(Control);
  THintPauseEvent query(FHintActive, FHintActive ? FHintShortPause : FHintPause);
  QCoreApplication::sendEvent(Control, &query);
  // The control's handler may have deleted it; the QPointer is null then.
  if (!control) return;
  const int pause = query.Pause;
  // With the default pauses the first control waits 500 ms. Moving from there to a neighbour while
  // hints are active gives a pause of 0, so the new hint replaces the old one at once, without
  // hiding the window between.
  if (!FHintActive || pause != 0) {
    // CancelHint clears the active flag, so it is saved and put back; otherwise the next control
    // would get the long pause again.
    const bool active = FHintActive;
    CancelHint();
    FHintActive = active;
    FHintControl = control;
    StartTimer(kShowMode, pause);
  } else {
    FHintActive = true;
    FHintControl = control;
    ShowHintAt(Global);
  }
}

void THalvionHintManager::StartTimer(int Mode, int Interval) {
  StopTimer();
  FTimerMode = Mode;
  FTimer.start(std::max(Interval, 0));
}

void THalvionHintManager::StopTimer() { FTimer.stop(); }

void THalvionHintManager::TimerFired() {
  if (!qApp) return;
  try {
    StopTimer();
    if (FTimerMode == kShowMode)
      ShowHintAt(QCursor::pos());
    else if (FHintWindow)
      FHintWindow->hide();
  } catch (const std::exception&) {
    // A failing hint must not take the event loop down.
  }
}

void THalvionHintManager::CancelHint() {
  // Without a control this returns early and leaves a running timer alone.
  if (!FHintControl) return;
  if (FHintWindow && FHintWindow->isVisible()) FHintWindow->hide();
  FHintControl = nullptr;
  FHintActive = false;
  StopTimer();
}

void THalvionHintManager::ActivateHint(QPoint CursorPos) {
  // Forgetting the current control first matters: MouseMoveStep would otherwise ignore the call
  // when the pointer is still on it.
  CancelHint();
  MouseMoveStep(FindHintControl(WidgetUnder(CursorPos, FHintWindow.get())), CursorPos);
}

void THalvionHintManager::ShowHintAt(QPoint Point) {
  FHintActive = false;
  QPointer<QWidget> control = FHintControl;
  int reshow = 0;
  const auto noHint = [&] {
    CancelHint();
    if (reshow >= 1) StartTimer(kShowMode, reshow);
  };
  // The pointer or the active window may have changed during the pause, so the control is looked
  // up again and must still be the one that was waiting.
  if (!FShowHint || !control || !QApplication::activeWindow() ||
      FindHintControl(WidgetUnder(Point, FHintWindow.get())) != control) {
    noHint();
    return;
  }

  THintInfo info;
  info.HintControl = control;
  info.HintPos = Point + QPoint(0, PointerHeightBelowHotSpot(control->cursor()));
  const QScreen* screen = control->screen();
  info.HintMaxWidth = screen ? screen->geometry().width() : 800;
  info.HintColor = QToolTip::palette().color(QPalette::ToolTipBase);
  info.CursorRect = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
  info.CursorPos = control->mapFromGlobal(Point);
  // The nearest widget with a tool-tip supplies the text, so a control without its own shows that
  // of a parent in the same window. "Save|Saves the file" becomes "Save".
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (!w->toolTip().isEmpty()) {
      info.HintStr = GetShortHint(w->toolTip());
      break;
    }
    if (w->isWindow()) break;
  }
  info.HideTimeout = FHintHidePause;

  THintShowEvent question(info);
  // The event refers to info itself, so whatever the control changes there is what the lines below
  // use.
  QCoreApplication::sendEvent(control, &question);
  reshow = info.ReshowTimeout;
  if (question.Refused || !control) {
    noHint();
    return;
  }
  FHintActive = true;
  if (info.HintStr.trimmed().isEmpty()) {
    noHint();
    return;
  }

  THalvionHintWindow* window = HintWindow();
  window->setLayoutDirection(control->layoutDirection());
  QRect r = window->CalcHintRect(info.HintMaxWidth, info.HintStr);
  r.moveTopLeft(info.HintPos);
  // In a right-to-left layout the hint extends to the left of the pointer: a widest line of 80
  // pixels moves it by 85.
  if (window->layoutDirection() == Qt::RightToLeft)
    r.translate(-(WidestLine(QFontMetrics(window->font()), info.HintStr) + 5), 0);
  FHintCursorRect = info.CursorRect;
  window->SetColor(info.HintColor);
  window->ActivateHint(r, info.HintStr);
  Start();
  // A reshow time of 1 ms or more takes the place of the hide timeout: the control is asked again
  // when it ends, which lets a hint update its text while it stays open.
  if (info.ReshowTimeout < 1)
    StartTimer(kHideMode, info.HideTimeout);
  else
    StartTimer(kShowMode, info.ReshowTimeout);
}

}  // namespace controls
