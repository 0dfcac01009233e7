// The program's hint window: a tool-tip window, shown without taking the focus, that keeps
// inside the virtual desktop and slides or fades in when the desktop animates tool-tips.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QVariantAnimation;

namespace controls {

class THalvionHintWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THalvionHintWindow(QWidget* Owner = nullptr);
  ~THalvionHintWindow() override;

  // The rectangle at (0, 0) that shows Hint word-wrapped within MaxWidth.
  virtual QRect CalcHintRect(int MaxWidth, const QString& Hint) const;
  // Shows Hint in Rect (4 pixels taller), moved inside the desktop, on top, without
  // activation; animated when the last activation is more than a second old.
  virtual void ActivateHint(QRect Rect, const QString& Hint);
  // Hides the window and gives up its native window; the next activation makes a new one.
  void ReleaseHandle();

  QString Caption() const { return FCaption; }
  // Outside an activation a new text sizes the window to it.
  void SetCaption(const QString& Value);
  QColor Color() const;
  void SetColor(const QColor& Value);

  bool Activating() const { return FActivating; }
  bool Animating() const;
  // Milliseconds on the monotonic clock of the last activation.
  int64_t LastActive() const { return FLastActive; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Animate(const QRect& Final, bool Fade, bool Downward);

  QString FCaption;
  int64_t FLastActive;
  bool FActivating = false;
  QPointer<QVariantAnimation> FAnimation;
};

}  // namespace controls
