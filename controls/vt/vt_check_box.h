// The kit's skinned check box and radio button, and the painters that draw the same
// images into the cells of the tree grids.
#pragma once

#include <QFont>
#include <QImage>

#include "controls/vt/vt_control.h"

namespace controls {

class TvtCheckBox : public TCustomControl {
  Q_OBJECT
 public:
  explicit TvtCheckBox(QWidget* Owner = nullptr);

  QString TextCaption() const { return FTextCaption; }
  // Stores the text (an empty one while HideCaption) and paints at once.
  virtual void SetTextCaption(const QString& Value);
  bool Checked() const { return FChecked; }
  // Ignored while the box is grayed.
  void SetChecked(bool Value);
  // As SetChecked, without the change notification.
  void SetUpdateChecked(bool Value);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool FrameVisible() const { return FFrameVisible; }
  void SetFrameVisible(bool Value);
  QColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(const QColor& Value);
  TAlignment HorzAlignment() const { return FHorzAlignment; }
  void SetHorzAlignment(TAlignment Value);
  QColor CheckRectColor() const { return FCheckRectColor; }
  void SetCheckRectColor(const QColor& Value);
  int CheckRectThickness() const { return FCheckRectThickness; }
  void SetCheckRectThickness(int Value);
  bool CheckFocusRect() const { return FCheckFocusRect; }
  void SetCheckFocusRect(bool Value);
  bool HideCaption() const { return FHideCaption; }
  virtual void SetHideCaption(bool Value);
  bool HideFocusTextRect() const { return FHideFocusTextRect; }
  void SetHideFocusTextRect(bool Value);
  bool Highlighted() const { return FHighlighted; }
  virtual void SetHighlighted(bool Value);
  bool HighlightSelected() const { return FHighlightSelected; }
  virtual void SetHighlightSelected(bool Value);
  QColor HighlightColor() const { return FHighlightColor; }
  virtual void SetHighlightColor(const QColor& Value);

  bool AllowTextFocus = true;
  // With WantSpecialKeys, Tab and the arrow keys reach the box; with WantReturnInSpcKeys
  // as well, Enter too.
  bool WantSpecialKeys = false;
  bool WantReturnInSpcKeys = false;
  // Stored for the tree's cell editors.
  int EditMargin = 0;
  int EditTopOffset = 0;
  int EditHeight = 0;
  int EditWidth = 0;
  bool OverrideTreeColors = false;

  TNotifyEvent OnChange;
  // Raised after a click has toggled the box.
  TNotifyEvent OnClick;

  virtual void Click();
  virtual void Toggle();

  // The skin cell (1..4) the box shows now, and its skin kind.
  int CheckCell() const;
  virtual int SkinKind() const;

 protected:
  virtual bool TextFocusShown() const;
  virtual void ChangeNotification();
  virtual void ClickAction();
  virtual bool KeyClickAllowed() const { return true; }

  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  void UpdateMnemonic();

  QString FTextCaption;
  bool FChecked = false;
  bool FTransparent = false;
  bool FAutoSize = true;
  bool FFrameVisible = false;
  QColor FFrameColor;
  TAlignment FHorzAlignment = TAlignment::taLeftJustify;
  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
  QColor FCheckRectColor;  // clNone
  int FCheckRectThickness = 1;
  bool FCheckFocusRect = false;
  bool FHideCaption = false;
  bool FHideFocusTextRect = false;
  bool FHighlighted = false;
  bool FHighlightSelected = false;
  QColor FHighlightColor{255, 0, 0};
  bool FClicked = false;
  int FMnemonicId = 0;
};

class TvtRadioButton : public TvtCheckBox {
  Q_OBJECT
 public:
  explicit TvtRadioButton(QWidget* Owner = nullptr);

  // Checking a radio button unchecks the others of the same parent and GroupIndex.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }

  int SkinKind() const override;

 protected:
  void ChangeNotification() override;

 private:
  int FGroupIndex = 0;
};

// What a tree cell painter gives DrawCheckBoxCell and DrawRadioButtonCell.
struct TCheckCellPaint {
  int Height = 0;
  int Width = 0;
  bool HideCaption = false;
  QString Text;
  QFont Font;
  QColor FontColor{0, 0, 0};
  TAlignment HorzAlignment = TAlignment::taLeftJustify;
  bool RightToLeft = false;
  QColor Background{255, 255, 255};
  QColor FrameColor{0, 0, 0};
  bool FrameVisible = false;
  bool TextFocusRect = false;
  bool CheckFocusRect = false;
  int CheckRectThickness = 1;
  QColor CheckRectColor;  // clNone
  bool Enabled = true;
  bool Checked = false;
};

// A check box (kind 1) or radio button (kind 3) image of Width x Height at Dest's top-left.
void DrawCheckBoxCell(const TCheckCellPaint& Setup, const QRect& Dest, QPainter& Canvas);
void DrawRadioButtonCell(const TCheckCellPaint& Setup, const QRect& Dest, QPainter& Canvas);

// The cell (1..4) of a check skin: enabled and not grayed 1 checked, 2 unchecked; disabled
// or grayed 3 checked, 4 unchecked.
int CheckSkinCell(bool Enabled, bool Grayed, bool Checked);

}  // namespace controls
