// The kit's speed button (the popup's close button): a flat tool button with an optional
// auto-repeat while held and hover tracking by a 100 ms poll. It owns both timers.
#pragma once

#include <QTimer>
#include <QToolButton>

#include "controls/vt/vt_types.h"

namespace controls {

class TvtSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TvtSpeedButton(QWidget* Owner = nullptr);
  ~TvtSpeedButton() override;

  // Held down with AllowTimer, the button clicks after InitPause ms and then every
  // RepeatInterval ms.
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool Value);
  quint16 InitPause() const { return FInitPause; }
  void SetInitPause(quint16 Value) { FInitPause = Value; }
  quint16 RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(quint16 Value) { FRepeatInterval = Value; }
  // The glyph; magenta pixels are transparent.
  void SetGlyph(const QImage& Glyph);
  void SetFlat(bool Value) { setAutoRaise(Value); }

  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  virtual void Click();

  bool MouseDown() const { return FMouseDown; }
  bool Hovering() const { return FHoverTimer.isActive(); }
  bool Repeating() const { return FRepeatTimer.isActive(); }
  int RepeatTimerInterval() const { return FRepeatTimer.interval(); }

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  void RepeatTick();
  void HoverTick();
  void StartHover();

  QTimer FHoverTimer;
  QTimer FRepeatTimer;
  bool FAllowTimer = false;
  quint16 FInitPause = 500;
  quint16 FRepeatInterval = 100;
  bool FMouseDown = false;
};

}  // namespace controls
