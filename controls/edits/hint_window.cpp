/*
 * Measures, places, animates and paints the hint. The caller first gets a size from CalcHintRect,
 * moves that rectangle to its place and passes it to ActivateHint, which fits it into the desktop
 * and either shows it at once or starts a short fade or slide. The caption set there is what
 * paintEvent draws.
 */
#include "controls/edits/hint_window.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QVariantAnimation>
#include <chrono>
#include <limits>

namespace controls {

namespace {

constexpr int kAnimationMs = 100;

int64_t NowMs() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed, so differences between two
  // readings stay valid.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QRect VirtualDesktop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry() : QRect(0, 0, 800, 600);
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

// The last activation starts at half the lowest value: long ago enough for the first hint to
// animate, while subtracting it from the current time cannot overflow.
THalvionHintWindow::THalvionHintWindow(QWidget* Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FLastActive(std::numeric_limits<int64_t>::min() / 2) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setFont(QToolTip::font());
  setPalette(QToolTip::palette());
  setAutoFillBackground(false);
}

THalvionHintWindow::~THalvionHintWindow() {
  if (FAnimation) FAnimation->stop();
}

QColor THalvionHintWindow::Color() const { return palette().color(QPalette::ToolTipBase); }

void THalvionHintWindow::SetColor(const QColor& Value) {
  QPalette p = palette();
  p.setColor(QPalette::ToolTipBase, Value);
  setPalette(p);
  update();
}

void THalvionHintWindow::SetCaption(const QString& Value) {
  FCaption = Value;
  // During ActivateHint the size comes from its rectangle, so the caption sizes the window only
  // when set on its own.
  if (!FActivating) {
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(Value) + 6, metrics.height() + 4);
  }
  update();
}

// The margins here and in ActivateHint add up to 6 pixels each way. A text of 100 by 15 gives 106
// by 17 here and 106 by 21 on the screen, and paintEvent has 102 by 17 left for it.
QRect THalvionHintWindow::CalcHintRect(int MaxWidth, const QString& Hint) const {
  const QFontMetrics metrics(font());
  QRect r = metrics.boundingRect(QRect(0, 0, MaxWidth, 0), kTextFlags, Hint);
  r.moveTopLeft(QPoint(0, 0));
  r.setWidth(r.width() + 6);
  r.setHeight(r.height() + 2);
  return r;
}

bool THalvionHintWindow::Animating() const {
  return FAnimation && FAnimation->state() == QAbstractAnimation::Running;
}

void THalvionHintWindow::ActivateHint(QRect Rect, const QString& Hint) {
  FActivating = true;
  SetCaption(Hint);
  Rect.setHeight(Rect.height() + 4);

  // Keep it inside the desktop.
  const QRect desktop = VirtualDesktop();
  // QRect's bottom is inclusive, hence the + 1: with the desktop's bottom at 599 and a height of
  // 20, the top becomes 580. Left and top are corrected last, so a hint larger than the desktop
  // keeps its beginning visible.
  if (Rect.bottom() > desktop.bottom()) Rect.moveTop(desktop.bottom() - Rect.height() + 1);
  if (Rect.right() > desktop.right()) Rect.moveLeft(desktop.right() - Rect.width() + 1);
  if (Rect.left() < desktop.left()) Rect.moveLeft(desktop.left());
  if (Rect.top() < desktop.top()) Rect.moveTop(desktop.top());

  // A running animation would go on changing the geometry or opacity set below, and a fade cut
  // short would leave the window half transparent.
  if (FAnimation) FAnimation->stop();
  setWindowOpacity(1.0);
  setGeometry(Rect);  // on top by its window kind

  const int64_t now = NowMs();
  // Hints that follow one another within a second appear without animation, as do texts of 100
  // characters or more.
  if (now - FLastActive > 1000 && Hint.size() < 100 && QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)) {
    Animate(Rect, QApplication::isEffectEnabled(Qt::UI_FadeTooltip), Rect.top() >= QCursor::pos().y());
  }
  show();
  update();

  FLastActive = now;
  FActivating = false;
}

void THalvionHintWindow::Animate(const QRect& Final, bool Fade, bool Downward) {
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kAnimationMs);
  if (Fade) {
    setWindowOpacity(0.0);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
  } else {
    // Slide: the window grows from its top edge downward, or from its bottom edge upward.
    const QRect start = Downward ? QRect(Final.left(), Final.top(), Final.width(), 1)
                                 : QRect(Final.left(), Final.bottom(), Final.width(), 1);
    setGeometry(start);
    animation->setStartValue(start);
    animation->setEndValue(Final);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(value.toRect()); });
  }
  FAnimation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void THalvionHintWindow::ReleaseHandle() {
  if (FAnimation) FAnimation->stop();
  hide();
  destroy();
}

void THalvionHintWindow::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.fillRect(rect(), Color());
  canvas.setPen(palette().color(QPalette::ToolTipText));
  // The outline is drawn one pixel beyond the rectangle's width and height, so without the
  // adjustment its right and bottom edges would fall outside the window.
  canvas.drawRect(rect().adjusted(0, 0, -1, -1));
  canvas.setFont(font());
  int flags = kTextFlags;
  if (layoutDirection() == Qt::RightToLeft) flags |= Qt::TextForceRightToLeft;
  // The client area lies inside the one-pixel border; the text starts 2 pixels into it.
  canvas.drawText(rect().adjusted(3, 3, -1, -1), flags, FCaption);
}

}  // namespace controls
