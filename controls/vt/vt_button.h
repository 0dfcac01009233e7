// The kit's skinned push button. It paints every state from the button skin's cells
// (normal, hot, pressed; normal again when disabled), so its look does not follow the
// system theme.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>

#include "controls/vt/vt_control.h"

class QAction;

namespace controls {

class TvtCustomButton : public TCustomControl {
  Q_OBJECT
 public:
  explicit TvtCustomButton(QWidget* Owner = nullptr);
  ~TvtCustomButton() override;

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  // Enter anywhere in the button's window clicks a Default button, Escape a Cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  int MouseContinuouslyDownInterval() const { return FMouseContinuouslyDownInterval; }
  void SetMouseContinuouslyDownInterval(int Value) { FMouseContinuouslyDownInterval = Value; }
  int FocusedRectMargin() const { return FFocusedRectMargin; }
  void SetFocusedRectMargin(int Value);
  void SetTabStop(bool Value) override;
  // The action clicked by the button when it has no OnClick; its text, enabled state and
  // icon follow onto the button.
  QAction* Action() const { return FAction; }
  void SetAction(QAction* Value);

  // With WantSpecialKeys the arrow keys reach the button; with WantReturnInSpecialKeys as
  // well, Enter too (a focused button then clicks on Enter itself).
  bool WantSpecialKeys = true;
  bool WantReturnInSpecialKeys = true;

  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;
  // Raised every MouseContinuouslyDownInterval ms from a left press until the click, the
  // pointer leaving or the button's end.
  TNotifyEvent OnMouseContinuouslyDown;

  virtual void Click();

  // State flags: the pointer is over the button; the button is held down.
  bool MouseIn() const { return FMouseIn; }
  bool MouseDown() const { return FMouseDown; }
  bool ContinuousPressRunning() const { return FContinuousPressTimer.isActive(); }

 protected:
  virtual void AdjustSize();
  virtual void CaptionChanged() {}
  virtual void FontChanged();
  virtual void TransparencyChanged();
  virtual void EnabledChanged() {}
  virtual void DrawFace(QPainter& Canvas, const QImage& State);
  virtual void DrawCaption(QPainter& Canvas, const QString& Text);
  virtual void DrawFocus(QPainter& Canvas);
  virtual void NormalStateBitmap(QImage& Bitmap);
  virtual void HotStateBitmap(QImage& Bitmap);
  virtual void PressedStateBitmap(QImage& Bitmap);
  virtual void DisabledStateBitmap(QImage& Bitmap);
  // The action's text and enabled state follow onto the button.
  virtual void ActionChanged();

  // The plain caption: centred, bold after DrawFocus asked for it; disabled in white one
  // pixel right and down, then in grey in place; pressed one pixel right and down.
  void DrawPlainCaption(QPainter& Canvas, const QString& Text);
  // The caption in the state's colours with its top-left at Pos, up to the right and bottom edges.
  void DrawCaptionAt(QPainter& Canvas, const QString& Text, QPoint Pos);

  bool FBoldCaption = false;
  bool FFaceTransparent = true;

  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  void MouseEntered();
  void MouseLeft();
  void StopContinuousPress();
  void UpdateShortcuts();

  bool FAutoSize = false;
  QString FCaption;
  bool FCancel = false;
  bool FDefault = false;
  bool FTransparent = false;
  QTimer FContinuousPressTimer;
  int FMouseContinuouslyDownInterval = 100;
  int FFocusedRectMargin = 2;
  bool FMouseIn = false;
  bool FMouseDown = false;
  // The pointer is known to be over the button (what the hover notifications track).
  bool FHovering = false;
  // A left press began on the button; a release inside it clicks.
  bool FClicked = false;
  int FMnemonicId = 0;
  int FDefaultIds[2] = {0, 0};
  int FCancelId = 0;
  QPointer<QAction> FAction;
};

class TvtButton : public TvtCustomButton {
  Q_OBJECT
 public:
  explicit TvtButton(QWidget* Owner = nullptr);

  // A glyph twice as wide as high holds two images: enabled and disabled. The colour of
  // its pixel (0, 0) is transparent.
  const QImage& Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  // Kept for the tree's cell editors; the button draws no frame itself.
  bool FrameVisible() const { return FFrameVisible; }
  void SetFrameVisible(bool Value);
  QColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(const QColor& Value);
  bool OverrideTreeColors = false;

  // Where the caption was last drawn when there is a glyph.
  QPoint TextPos() const { return FTextPos; }

 protected:
  void DrawFace(QPainter& Canvas, const QImage& State) override;
  void DrawCaption(QPainter& Canvas, const QString& Text) override;
  void DrawFocus(QPainter& Canvas) override;
  // Also takes the action's icon into an empty glyph.
  void ActionChanged() override;

 private:
  void DrawGlyph(QPainter& Canvas);

  QImage FGlyph;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  QPoint FTextPos;
  int FSpacing = 4;
  bool FFrameVisible = false;
  QColor FFrameColor;
};

}  // namespace controls
