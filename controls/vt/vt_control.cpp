/*
 * Gives a plain QWidget a control's colours, tab stop and event hooks. The colours live in the
 * widget's palette, so Qt passes them on to children that set none of their own. The Do methods
 * hand Qt's events to the handlers that are set, and derived controls call them from their own
 * event overrides.
 */
#include "controls/vt/vt_control.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace controls {

TCustomControl::TCustomControl(QWidget* Owner) : QWidget(Owner) { setFocusPolicy(Qt::TabFocus); }

QColor TCustomControl::Color() const { return palette().color(QPalette::Window); }

void TCustomControl::SetColor(const QColor& Value) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Value);
  setPalette(p);
  update();
}

// Read from the active group, so the colour stays the same while the window is inactive or the
// control disabled.
QColor TCustomControl::FontColor() const { return palette().color(QPalette::Active, QPalette::WindowText); }

void TCustomControl::SetFontColor(const QColor& Value) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Value);
  setPalette(p);
  update();
}

void TCustomControl::SetTabStop(bool Value) {
  FTabStop = Value;
  setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

bool TCustomControl::CanFocus() const {
  if (!isVisible() || !isEnabled()) return false;
  const QWidget* top = window();
  return top && top->isVisible() && top->isEnabled();
}

// A handler consumes the key by setting it to 0, or the character to null; a key consumed in
// OnKeyDown raises no OnKeyPress. Of a longer text just the first character is passed on.
bool TCustomControl::DoKeyDown(QKeyEvent* Event) {
  if (OnKeyDown) {
    int key = Event->key();
    OnKeyDown(this, key, Event->modifiers());
    if (key == 0) return false;
  }
  if (OnKeyPress && !Event->text().isEmpty()) {
    QChar ch = Event->text().at(0);
    OnKeyPress(this, ch);
    if (ch.isNull()) return false;
  }
  return true;
}

bool TCustomControl::DoKeyUp(QKeyEvent* Event) {
  if (!OnKeyUp) return true;
  int key = Event->key();
  OnKeyUp(this, key, Event->modifiers());
  return key != 0;
}

void TCustomControl::DoMouseDown(QMouseEvent* Event) {
  if (OnMouseDown) {
    const QPoint p = Event->position().toPoint();
    OnMouseDown(this, Event->button(), Event->modifiers(), p.x(), p.y());
  }
}

void TCustomControl::DoMouseUp(QMouseEvent* Event) {
  if (OnMouseUp) {
    const QPoint p = Event->position().toPoint();
    OnMouseUp(this, Event->button(), Event->modifiers(), p.x(), p.y());
  }
}

void TCustomControl::DoMouseMove(QMouseEvent* Event) {
  if (OnMouseMove) {
    const QPoint p = Event->position().toPoint();
    OnMouseMove(this, Event->modifiers(), p.x(), p.y());
  }
}

// Repaints because a derived control may draw its focus state.
void TCustomControl::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  update();
  if (OnEnter) OnEnter(this);
}

void TCustomControl::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  update();
  if (OnExit) OnExit(this);
}

}  // namespace controls
