// The base of the kit's windowed controls: a QWidget with the standard events of a control
// (mouse, keys, focus), its colour, its font colour and its tab stop.
#pragma once

#include <QWidget>

#include "controls/vt/vt_types.h"

class QKeyEvent;
class QMouseEvent;

namespace controls {

class TCustomControl : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomControl(QWidget* Owner = nullptr);

  // The control's colour (the palette's window colour, inherited from the parent until set).
  QColor Color() const;
  void SetColor(const QColor& Value);
  // The colour of the control's font.
  QColor FontColor() const;
  void SetFontColor(const QColor& Value);

  bool TabStop() const { return FTabStop; }
  virtual void SetTabStop(bool Value);
  // Visible, enabled and inside a visible, enabled window.
  bool CanFocus() const;

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  // Raise the key events; false when a handler consumed the key.
  bool DoKeyDown(QKeyEvent* Event);
  bool DoKeyUp(QKeyEvent* Event);
  void DoMouseDown(QMouseEvent* Event);
  void DoMouseUp(QMouseEvent* Event);
  void DoMouseMove(QMouseEvent* Event);

  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  bool FTabStop = true;
};

}  // namespace controls
