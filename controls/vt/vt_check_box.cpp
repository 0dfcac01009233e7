/*
 * Paints and runs a box that is checked, unchecked or grayed, and paints the same images into grid
 * cells without a widget. Mouse release, key release and mnemonic meet in Click, which takes the
 * focus and goes through ClickAction and Toggle to SetChecked; that stores the state and calls the
 * virtual ChangeNotification. The radio button reuses this path and replaces the notification,
 * where it unchecks its group, and the skin kind. Painting picks a skin cell from the enabled,
 * grayed and checked flags and composes the result off screen.
 */
#include "controls/vt/vt_check_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "controls/vt/vt_common.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_skins.h"

namespace controls {

namespace {

// Qt numbers the arrow keys in a row as Left, Up, Right, Down, so the range test covers the four
// of them. Shift+Tab arrives as Backtab, hence the separate test.
bool IsSpecialKey(int key) {
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || (key >= Qt::Key_Left && key <= Qt::Key_Down);
}

// A cell that cannot be loaded becomes a transparent 15 x 15 image. The painters place the caption
// and frames from the cell's size, so a missing skin still leaves a usable layout.
QImage LoadCheckCell(int Kind, int Cell) {
  QImage cell;
  try {
    LoadSkinBitmap(&cell, Kind, 4, Cell);
  } catch (const std::exception&) {
  }
  if (cell.isNull()) {
    cell = QImage(15, 15, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
  }
  return cell;
}

// t one-pixel frames round Rect, from one pixel out to t pixels out.
void FrameAround(QPainter& Canvas, const QRect& Rect, int Thickness, const QColor& Colour) {
  for (int i = 1; i <= Thickness; ++i) {
    QRect unused;
    DrawFrameLines(Canvas, Rect.adjusted(-i, -i, i, i), Colour, fsAll, 1, Colour, unused);
  }
}

void DrawCheckCell(const TCheckCellPaint& Setup, const QRect& Dest, QPainter& Canvas, int Kind) {
  if (Setup.Width <= 0 || Setup.Height <= 0) return;
  const QImage cell = LoadCheckCell(Kind, CheckSkinCell(Setup.Enabled, false, Setup.Checked));
  const int W = Setup.Width, H = Setup.Height;
  QImage bitmap(W, H, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Setup.Background);
  const TAlignment alignment = Setup.RightToLeft ? TAlignment::taRightJustify : Setup.HorzAlignment;
  // A framed image is drawn one pixel further right and down at the end, so v adds that pixel when
  // there is no frame. With thickness 1 a left-justified cell gets x = 6 unframed, and x = 5 plus
  // the shift of 1 framed: the same place on screen.
  const int v = Setup.FrameVisible ? 0 : 1;
  const int t = Setup.CheckRectThickness;
  const int cw = cell.width(), ch = cell.height();
  int x = 0;
  switch (alignment) {
    case TAlignment::taLeftJustify: x = v + t + 4; break;
    case TAlignment::taRightJustify: x = W + v - t - cw - 4; break;
    case TAlignment::taCenter: x = v + W / 2 - cw / 2; break;
  }
  const int y = H / 2 + v - ch / 2 - 1;
  const QRect cellRect(x, y, cw, ch);

  QPainter p(&bitmap);
  // The cell's own background (the colour of its bottom-left pixel) is transparent here.
  p.drawImage(x, y, MaskedImage(cell, cell.pixelColor(0, ch - 1)));
  if (Setup.CheckFocusRect) DrawFocusRect(p, cellRect.adjusted(-(t + 1), -(t + 1), t + 1, t + 1));
  p.setFont(Setup.Font);
  p.setPen(Setup.Enabled ? Setup.FontColor : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
  if (!Setup.HideCaption && alignment != TAlignment::taCenter && !Setup.Text.isEmpty()) {
    const QFontMetrics metrics(Setup.Font);
    const QSize text = metrics.size(kCaptionFlags, Setup.Text);
    const int top = H / 2 + v - text.height() / 2;
    // Left-justified text begins after the cell, its frame and 4 pixels; otherwise it ends 4
    // pixels before the frame. At x = 6 with a 15-pixel cell and thickness 1 it begins at 26.
    const int left = alignment == TAlignment::taLeftJustify ? x + cw + t + 4 : x - t - 4 - text.width();
    const QRect textRect(left, top, text.width(), text.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | kCaptionFlags, Setup.Text);
    if (Setup.TextFocusRect) DrawFocusRect(p, textRect.adjusted(-1, -1, 3, 1));
  }
  if (Kind == vtskCheckBox && !IsNone(Setup.CheckRectColor))
    FrameAround(p, cellRect, std::max(t, 1), t > 0 ? Setup.CheckRectColor : Setup.Background);
  p.end();

  if (Setup.FrameVisible) {
    Canvas.drawImage(Dest.topLeft() + QPoint(1, 1), bitmap.copy(0, 0, W - 2, H - 2));
    QRect unused;
    DrawFrameLines(Canvas, QRect(Dest.topLeft(), QSize(W, H)), Setup.FrameColor, fsAll, 1, Setup.FrameColor, unused);
  } else {
    Canvas.drawImage(Dest.topLeft(), bitmap);
  }
}

}  // namespace

int CheckSkinCell(bool Enabled, bool Grayed, bool Checked) {
  if (Enabled && !Grayed) return Checked ? 1 : 2;
  return Checked ? 3 : 4;
}

void DrawCheckBoxCell(const TCheckCellPaint& Setup, const QRect& Dest, QPainter& Canvas) {
  DrawCheckCell(Setup, Dest, Canvas, vtskCheckBox);
}

void DrawRadioButtonCell(const TCheckCellPaint& Setup, const QRect& Dest, QPainter& Canvas) {
  DrawCheckCell(Setup, Dest, Canvas, vtskRadioButton);
}

// ---------------------------------------------------------------------------------------
// TvtCheckBox

TvtCheckBox::TvtCheckBox(QWidget* Owner) : TCustomControl(Owner), FFrameColor(palette().color(QPalette::Highlight)) {
  resize(93, 17);
  SetTabStop(true);
  // A renamed box without a caption takes the new name.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    if (FTextCaption.isEmpty()) SetTextCaption(name);
  });
}

void TvtCheckBox::SetTextCaption(const QString& Value) {
  FTextCaption = FHideCaption ? QString() : Value;
  UpdateMnemonic();
  repaint();
}

// Holds at most one shortcut; id 0 means none. The old one is released first, or the previous
// letter would stay taken. "&Save" grabs Alt+S, a text without "&" grabs nothing.
void TvtCheckBox::UpdateMnemonic() {
  if (FMnemonicId) releaseShortcut(FMnemonicId);
  FMnemonicId = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(FTextCaption);
  if (!mnemonic.isEmpty()) FMnemonicId = grabShortcut(mnemonic);
}

// Notifies on every accepted call, even when the value stays the same. A grayed box leaves that
// state through SetState, since this setter and the next turn back while it is grayed.
void TvtCheckBox::SetChecked(bool Value) {
  if (FState == TCheckBoxState::cbGrayed) return;
  FChecked = Value;
  FState = Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  update();
  ChangeNotification();
}

void TvtCheckBox::SetUpdateChecked(bool Value) {
  if (FState == TCheckBoxState::cbGrayed) return;
  FChecked = Value;
  FState = Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  update();
}

// Graying keeps FChecked, so CheckCell can still show a grayed check (3) or a grayed blank (4).
// OnChange is raised here directly, and on a real change of state.
void TvtCheckBox::SetState(TCheckBoxState Value) {
  const bool changed = FState != Value;
  FState = Value;
  if (Value == TCheckBoxState::cbUnchecked) FChecked = false;
  if (Value == TCheckBoxState::cbChecked) FChecked = true;
  if (changed && OnChange) OnChange(this);
  update();
}

void TvtCheckBox::SetTransparent(bool Value) {
  FTransparent = Value;
  update();
}

void TvtCheckBox::SetAutoSize(bool Value) {
  FAutoSize = Value;
  update();
}

void TvtCheckBox::SetFrameVisible(bool Value) {
  if (FFrameVisible == Value) return;
  FFrameVisible = Value;
  update();
}

void TvtCheckBox::SetFrameColor(const QColor& Value) {
  FFrameColor = Value;
  update();
}

void TvtCheckBox::SetHorzAlignment(TAlignment Value) {
  if (FHorzAlignment == Value) return;
  FHorzAlignment = Value;
  update();
}

void TvtCheckBox::SetCheckRectColor(const QColor& Value) {
  FCheckRectColor = Value;
  update();
}

void TvtCheckBox::SetCheckRectThickness(int Value) {
  FCheckRectThickness = Value;
  update();
}

void TvtCheckBox::SetCheckFocusRect(bool Value) {
  FCheckFocusRect = Value;
  update();
}

void TvtCheckBox::SetHideCaption(bool Value) {
  FHideCaption = Value;
  update();
}

void TvtCheckBox::SetHideFocusTextRect(bool Value) {
  FHideFocusTextRect = Value;
  update();
}

// FHighlightSelected implies FHighlighted, and this setter and the next keep it so: clearing the
// highlight clears the selection, selecting turns the highlight on. The change is worked out
// before the fields are overwritten.
void TvtCheckBox::SetHighlighted(bool Value) {
  const bool changed = FHighlighted != Value || (!Value && FHighlightSelected);
  FHighlighted = Value;
  if (!Value) FHighlightSelected = false;
  if (changed) update();
}

void TvtCheckBox::SetHighlightSelected(bool Value) {
  const bool changed = FHighlightSelected != Value || (Value && !FHighlighted);
  FHighlightSelected = Value;
  if (Value) FHighlighted = true;
  if (changed) update();
}

void TvtCheckBox::SetHighlightColor(const QColor& Value) {
  if (FHighlightColor == Value) return;
  FHighlightColor = Value;
  update();
}

int TvtCheckBox::CheckCell() const { return CheckSkinCell(isEnabled(), FState == TCheckBoxState::cbGrayed, FChecked); }

int TvtCheckBox::SkinKind() const {
  if (FHighlightSelected) return vtskCheckBoxRedSelected;
  if (FHighlighted) return vtskCheckBoxRed;
  return vtskCheckBox;
}

bool TvtCheckBox::TextFocusShown() const { return TabStop() && hasFocus() && AllowTextFocus; }

void TvtCheckBox::ChangeNotification() {
  if (OnChange) OnChange(this);
}

// Paints at once, so the new check is on screen before ClickAction raises OnClick, however long
// the handler runs. A grayed box stays as it is.
void TvtCheckBox::Toggle() {
  SetChecked(!FChecked);
  repaint();
}

void TvtCheckBox::ClickAction() {
  Toggle();
  if (OnClick) OnClick(this);
}

// The focus has to be taken here because the focus policy covers the Tab key and not the mouse. A
// box that cannot take it is still clicked.
void TvtCheckBox::Click() {
  if (CanFocus() && isEnabled()) setFocus(Qt::MouseFocusReason);
  ClickAction();
  update();
}

bool TvtCheckBox::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ShortcutOverride: {
      auto* key = static_cast<QKeyEvent*>(Event);
      // Accepting the override makes Qt deliver Enter as an ordinary key press; otherwise a
      // shortcut on Enter, such as a Default button's, would take it first.
      if (IsReturnKey(key->key()) && WantSpecialKeys && WantReturnInSpcKeys) {
        Event->accept();
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      // Tab goes to the box instead of moving the focus when it wants special keys.
      auto* key = static_cast<QKeyEvent*>(Event);
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && WantSpecialKeys) {
        keyPressEvent(key);
        return true;
      }
      break;
    }
    case QEvent::Shortcut:
      if (static_cast<QShortcutEvent*>(Event)->shortcutId() == FMnemonicId && FMnemonicId) {
        if (!isEnabled()) return false;
        if (CanFocus()) setFocus(Qt::ShortcutFocusReason);
        Click();
        return true;
      }
      break;
    default:
      break;
  }
  return TCustomControl::event(Event);
}

void TvtCheckBox::changeEvent(QEvent* Event) {
  TCustomControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange) update();
}

void TvtCheckBox::paintEvent(QPaintEvent*) {
  const int kind = SkinKind();
  const QImage cell = LoadCheckCell(kind, CheckCell());
  // The image has device pixels but is painted in logical ones: 93 x 17 at a ratio of 2 gives 186
  // x 34 pixels, which keeps the text sharp.
  const qreal dpr = devicePixelRatioF();
  QImage bitmap(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  bitmap.setDevicePixelRatio(dpr);
  // Transparent: the parent has painted beneath the box already.
  bitmap.fill(FTransparent ? QColor(Qt::transparent) : Color());
  if (layoutDirection() != Qt::LeftToRight) FHorzAlignment = TAlignment::taRightJustify;

  const int W = width(), H = height();
  int t = FCheckRectThickness;
  const int cw = cell.width(), ch = cell.height();
  int x = 0;
  switch (FHorzAlignment) {
    case TAlignment::taLeftJustify: x = 5 + t; break;
    case TAlignment::taRightJustify: x = W - cw - t - 3; break;
    case TAlignment::taCenter: x = W / 2 - cw / 2 + 1; break;
  }
  // For the default 93 x 17 with thickness 1 and a 15 x 15 cell, the left-justified cell lies at
  // (6, 1) and its text starts at x = 26.
  const int y = H / 2 - ch / 2;
  const QRect cellRect(x, y, cw, ch);

  QPainter p(&bitmap);
  p.drawImage(x, y, cell);
  if (FCheckFocusRect) DrawFocusRect(p, cellRect.adjusted(-(t + 1), -(t + 1), t + 1, t + 1));
  const QString caption = FHideCaption ? QString() : FTextCaption;
  if (FHorzAlignment != TAlignment::taCenter && !caption.isEmpty()) {
    p.setFont(font());
    p.setPen(FontColor());
    const QSize text = QFontMetrics(font()).size(kCaptionFlags, caption);
    const int top = H / 2 + 1 - text.height() / 2;
    const int left = FHorzAlignment == TAlignment::taLeftJustify ? x + cw + t + 4 : x - t - 4 - text.width();
    const QRect textRect(left, top, text.width(), text.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | kCaptionFlags, caption);
    if (TextFocusShown() && !FHideFocusTextRect) DrawFocusRect(p, textRect.adjusted(-1, -1, 3, 1));
  }
  if (!IsNone(FCheckRectColor)) {
    if (t < 1) {
      t = 1;
      FCheckRectThickness = 1;
      FCheckRectColor = Color();
    }
    // SkinKind gives another kind for highlighted boxes and radio buttons, so these go without the
    // coloured frame.
    if (kind == vtskCheckBox) FrameAround(p, cellRect, t, FCheckRectColor);
  }
  p.end();

  QPainter canvas(this);
  if (FFrameVisible) {
    canvas.drawImage(QPoint(1, 1), bitmap);
    QRect unused;
    DrawFrameLines(canvas, rect(), FFrameColor, fsAll, 1, FFrameColor, unused);
  } else {
    canvas.drawImage(QPoint(0, 0), bitmap);
  }
}

void TvtCheckBox::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FClicked = true;
  DoMouseDown(Event);
  Event->accept();
}

void TvtCheckBox::mouseReleaseEvent(QMouseEvent* Event) {
  DoMouseUp(Event);
  if (Event->button() != Qt::LeftButton) return;
  // The flag is cleared before Click, so a handler that runs its own event loop finds no press
  // pending. Dragging off the box before the release gives the click up.
  const bool clicked = FClicked;
  FClicked = false;
  if (clicked && rect().contains(Event->position().toPoint())) Click();
}

void TvtCheckBox::mouseMoveEvent(QMouseEvent* Event) { DoMouseMove(Event); }

// Space is accepted here and clicks on its release. Keys the box has no use for are ignored, so
// that they travel on to the parent.
void TvtCheckBox::keyPressEvent(QKeyEvent* Event) {
  if (!DoKeyDown(Event)) return;
  const int key = Event->key();
  if (WantSpecialKeys && (IsSpecialKey(key) || (IsReturnKey(key) && WantReturnInSpcKeys))) {
    Event->accept();
    return;
  }
  if (key == Qt::Key_Space) {
    Event->accept();
    return;
  }
  Event->ignore();
}

void TvtCheckBox::keyReleaseEvent(QKeyEvent* Event) {
  // A held Space sends repeated releases; skipping them leaves one click, at the real release.
  if (Event->isAutoRepeat()) return;
  if (!DoKeyUp(Event)) return;
  const int key = Event->key();
  if ((key == Qt::Key_Space || IsReturnKey(key)) && hasFocus() && isEnabled() && KeyClickAllowed()) {
    update();
    Click();
    return;
  }
  Event->ignore();
}

// ---------------------------------------------------------------------------------------
// TvtRadioButton

TvtRadioButton::TvtRadioButton(QWidget* Owner) : TvtCheckBox(Owner) {}

int TvtRadioButton::SkinKind() const {
  if (HighlightSelected()) return vtskRadioButtonRedSelected;
  if (Highlighted()) return vtskRadioButtonRed;
  return vtskRadioButton;
}

// Unchecking a sibling comes back here through its SetChecked and ends at the first test, so the
// recursion is one level deep and the unchecked buttons raise no OnChange. With A and B in group 0
// and C in group 1, checking B unchecks A and leaves C. The button's own OnChange comes after
// that.
void TvtRadioButton::ChangeNotification() {
  if (!Checked()) return;
  if (QWidget* parent = parentWidget()) {
    for (QObject* child : parent->children()) {
      auto* other = qobject_cast<TvtRadioButton*>(child);
      if (other && other != this && other->GroupIndex() == GroupIndex()) other->SetChecked(false);
    }
  }
  if (OnChange) OnChange(this);
}

}  // namespace controls
