#include "controls/vt/vt_speed_button.h"

#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <exception>

namespace controls {

TvtSpeedButton::TvtSpeedButton(QWidget* Owner) : QToolButton(Owner) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  FRepeatTimer.setTimerType(Qt::PreciseTimer);
  FHoverTimer.setInterval(100);
  connect(&FRepeatTimer, &QTimer::timeout, this, &TvtSpeedButton::RepeatTick);
  connect(&FHoverTimer, &QTimer::timeout, this, &TvtSpeedButton::HoverTick);
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

TvtSpeedButton::~TvtSpeedButton() {
  FRepeatTimer.stop();
  FHoverTimer.stop();
}

void TvtSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

void TvtSpeedButton::SetAllowTimer(bool Value) {
  FAllowTimer = Value;
  if (!Value) FRepeatTimer.stop();
}

void TvtSpeedButton::SetGlyph(const QImage& Glyph) {
  QPixmap pixmap = QPixmap::fromImage(Glyph);
  if (!Glyph.isNull()) pixmap.setMask(pixmap.createMaskFromColor(clSkinMask));
  setIcon(QIcon(pixmap));
  setIconSize(Glyph.size());
}

void TvtSpeedButton::mousePressEvent(QMouseEvent* Event) {
  QToolButton::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  FMouseDown = true;
  if (FAllowTimer) {
    FRepeatTimer.setInterval(FInitPause);
    FRepeatTimer.start();
  }
}

void TvtSpeedButton::mouseReleaseEvent(QMouseEvent* Event) {
  FMouseDown = false;
  FRepeatTimer.stop();
  QToolButton::mouseReleaseEvent(Event);
}

void TvtSpeedButton::mouseMoveEvent(QMouseEvent* Event) {
  QToolButton::mouseMoveEvent(Event);
  if (!FHoverTimer.isActive()) StartHover();
}

void TvtSpeedButton::leaveEvent(QEvent* Event) {
  QToolButton::leaveEvent(Event);
  FMouseDown = false;
}

void TvtSpeedButton::StartHover() {
  FHoverTimer.start();
  if (OnMouseEnter) OnMouseEnter(this);
}

void TvtSpeedButton::HoverTick() {
  const QRect onScreen = parentWidget() ? QRect(mapToGlobal(QPoint(0, 0)), size()) : QRect();
  if (onScreen.contains(QCursor::pos())) return;
  FHoverTimer.stop();
  FRepeatTimer.stop();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TvtSpeedButton::RepeatTick() {
  FRepeatTimer.setInterval(FRepeatInterval);
  if (!FMouseDown || !isDown()) return;
  // An error stops the repeat; it cannot travel on through Qt's event loop, so it is logged.
  try {
    Click();
  } catch (const std::exception& error) {
    FRepeatTimer.stop();
    qWarning("speed button click failed: %s", error.what());
  } catch (...) {
    FRepeatTimer.stop();
    qWarning("speed button click failed");
  }
}

}  // namespace controls
