/*
 * Draws and drives push buttons painted from skin bitmaps. Mouse, key and shortcut events update
 * the hover and press flags, and a completed click ends in Click(), which runs the OnClick handler
 * or else triggers the linked action. Painting picks a state picture from those flags, then runs
 * the virtual steps for face, focus mark and caption in that order; TvtButton overrides them to
 * stretch the skin and add a glyph. The order matters there, because the face step stores the text
 * position and the focus step sets the bold flag that the caption step reads.
 */
#include "controls/vt/vt_button.h"

#include <QAction>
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

// QColor::fromRgb ignores alpha, so these values without an alpha byte still give opaque pens.
constexpr QRgb kDisabledHighlight = 0xFFFFFF;
constexpr QRgb kDisabledText = 0x808080;

bool IsClickKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }
// Relies on Qt numbering Left, Up, Right and Down consecutively.
bool IsArrowKey(int key) { return key >= Qt::Key_Left && key <= Qt::Key_Down; }

// The button skin's cell, or an empty 74 x 21 bitmap when the skin cannot be read.
void LoadButtonCell(QImage& Bitmap, int Cell) {
  try {
    LoadSkinBitmap(&Bitmap, vtskButton, 3, Cell);
  } catch (const std::exception&) {
    Bitmap = QImage(74, 21, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the fill is needed.
    Bitmap.fill(Qt::transparent);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TvtCustomButton

TvtCustomButton::TvtCustomButton(QWidget* Owner) : TCustomControl(Owner) {
  // The timer repeats while the left button is held; Click(), MouseLeft() and a release outside
  // the button stop it.
  FContinuousPressTimer.setSingleShot(false);
  connect(&FContinuousPressTimer, &QTimer::timeout, this, [this] {
    if (OnMouseContinuouslyDown) OnMouseContinuouslyDown(this);
  });
}

TvtCustomButton::~TvtCustomButton() { FContinuousPressTimer.stop(); }

void TvtCustomButton::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (FAutoSize) AdjustSize();
  update();
}

// Does nothing unless auto-size is on. The width is a third of the loaded image, rounded down.
void TvtCustomButton::AdjustSize() {
  if (!FAutoSize) return;
  QImage skin;
  try {
    LoadSkinBitmap(&skin, vtskButton, 0, 0);
  } catch (const std::exception&) {
  }
  // A failed load is swallowed above; without this substitute a null image would resize the button
  // to 0 x 0.
  if (skin.isNull()) skin = QImage(74, 21, QImage::Format_ARGB32);
  resize(skin.width() / 3, skin.height());
}

void TvtCustomButton::SetCaption(const QString& Value) {
  FCaption = Value;
  setAccessibleName(Value);
  // The mnemonic comes from the caption ("&Save" gives Alt+S), so it must be grabbed again
  // whenever the text changes.
  UpdateShortcuts();
  CaptionChanged();
  update();
}

void TvtCustomButton::SetDefault(bool Value) {
  FDefault = Value;
  UpdateShortcuts();
  update();
}

void TvtCustomButton::SetCancel(bool Value) {
  FCancel = Value;
  UpdateShortcuts();
  update();
}

void TvtCustomButton::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  TransparencyChanged();
}

void TvtCustomButton::SetFocusedRectMargin(int Value) {
  FFocusedRectMargin = Value;
  update();
}

void TvtCustomButton::SetTabStop(bool Value) {
  TCustomControl::SetTabStop(Value);
  update();
}

void TvtCustomButton::SetAction(QAction* Value) {
  // Must run before FAction is overwritten, or the old action would go on updating this button.
  // Passing null keeps the last caption and enabled state.
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = Value;
  if (FAction) {
    connect(FAction, &QAction::changed, this, [this] { ActionChanged(); });
    ActionChanged();
  }
}

void TvtCustomButton::ActionChanged() {
  if (!FAction) return;
  SetCaption(FAction->text());
  setEnabled(FAction->isEnabled());
}

void TvtCustomButton::FontChanged() { update(); }

void TvtCustomButton::TransparencyChanged() {
  // FTransparent decides whether paintEvent fills the background; FFaceTransparent decides whether
  // the face's corner colour is keyed out. This default keeps the two equal.
  FFaceTransparent = FTransparent;
  update();
}

void TvtCustomButton::NormalStateBitmap(QImage& Bitmap) { LoadButtonCell(Bitmap, 1); }
void TvtCustomButton::HotStateBitmap(QImage& Bitmap) { LoadButtonCell(Bitmap, 2); }
void TvtCustomButton::PressedStateBitmap(QImage& Bitmap) { LoadButtonCell(Bitmap, 3); }
// Uses the same cell as the normal state; the base DrawFace greys it.
void TvtCustomButton::DisabledStateBitmap(QImage& Bitmap) { LoadButtonCell(Bitmap, 1); }

// Releases all four grabs before taking new ones, so repeated calls never leave stale shortcuts
// behind. An id of 0 means nothing is grabbed.
void TvtCustomButton::UpdateShortcuts() {
  for (int* id : {&FMnemonicId, &FDefaultIds[0], &FDefaultIds[1], &FCancelId}) {
    if (*id) releaseShortcut(*id);
    *id = 0;
  }
  const QKeySequence mnemonic = QKeySequence::mnemonic(FCaption);
  if (!mnemonic.isEmpty()) FMnemonicId = grabShortcut(mnemonic);
  if (FDefault) {
    FDefaultIds[0] = grabShortcut(QKeySequence(Qt::Key_Return), Qt::WindowShortcut);
    FDefaultIds[1] = grabShortcut(QKeySequence(Qt::Key_Enter), Qt::WindowShortcut);
  }
  if (FCancel) FCancelId = grabShortcut(QKeySequence(Qt::Key_Escape), Qt::WindowShortcut);
}

// Shared end point of mouse, key and shortcut clicks. The press state is cleared first, so the
// handler already sees a released button. OnClick takes precedence: when it is set, the action is
// not triggered from here.
void TvtCustomButton::Click() {
  if (FMouseDown) {
    StopContinuousPress();
    FMouseDown = false;
    update();
  }
  if (TabStop() && CanFocus() && isEnabled()) setFocus(Qt::MouseFocusReason);
  if (OnClick)
    OnClick(this);
  else if (FAction)
    FAction->trigger();
}

void TvtCustomButton::StopContinuousPress() { FContinuousPressTimer.stop(); }

// Callers test FHovering first, so OnMouseEnter fires once per visit, although both enterEvent and
// mouseMoveEvent can lead here.
void TvtCustomButton::MouseEntered() {
  FHovering = true;
  FMouseIn = true;
  update();
  if (OnMouseEnter) OnMouseEnter(this);
}

// Ends the press but leaves FClicked set, so dragging out, coming back and releasing inside still
// clicks.
void TvtCustomButton::MouseLeft() {
  FHovering = false;
  FMouseIn = false;
  FMouseDown = false;
  StopContinuousPress();
  update();
  if (OnMouseExit) OnMouseExit(this);
}

bool TvtCustomButton::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ShortcutOverride: {
      // A focused button that wants Enter takes it before a Default button's shortcut.
      auto* key = static_cast<QKeyEvent*>(Event);
      const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
      if (IsReturnKey(key->key()) && modifiers == Qt::NoModifier && WantSpecialKeys && WantReturnInSpecialKeys) {
        Event->accept();
        return true;
      }
      break;
    }
    case QEvent::Shortcut: {
      const int id = static_cast<QShortcutEvent*>(Event)->shortcutId();
      // A mnemonic that belongs to a disabled button is still consumed, but has no effect.
      if (id == FMnemonicId) {
        if (isEnabled()) Click();
        return true;
      }
      if (id == FDefaultIds[0] || id == FDefaultIds[1] || id == FCancelId) {
        if (CanFocus()) Click();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return TCustomControl::event(Event);
}

void TvtCustomButton::changeEvent(QEvent* Event) {
  TCustomControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) FontChanged();
  if (Event->type() == QEvent::EnabledChange) {
    EnabledChanged();
    update();
  }
}

void TvtCustomButton::paintEvent(QPaintEvent*) {
  QImage state;
  // Pressed wins over hot, and both need an enabled button.
  if (isEnabled() && FMouseDown)
    PressedStateBitmap(state);
  else if (isEnabled() && FMouseIn)
    HotStateBitmap(state);
  else if (isEnabled())
    NormalStateBitmap(state);
  else
    DisabledStateBitmap(state);

  QPainter canvas(this);
  // Transparent: the parent has already painted beneath the button.
  if (!FTransparent) canvas.fillRect(rect(), Color());
  DrawFace(canvas, state);
  if (hasFocus() && TabStop()) DrawFocus(canvas);
  canvas.setFont(font());
  if (!FCaption.trimmed().isEmpty()) DrawCaption(canvas, FCaption);
}

void TvtCustomButton::DrawFace(QPainter& Canvas, const QImage& State) {
  if (State.isNull()) return;
  // The top left pixel supplies the colour to key out; the null check above keeps that read within
  // the image.
  QImage face = FFaceTransparent ? MaskedImage(State, State.pixelColor(0, 0)) : State;
  if (!isEnabled()) face = GreyedImage(face);
  Canvas.drawImage(0, 0, face);
}

void TvtCustomButton::DrawFocus(QPainter& Canvas) {
  const int m = FFocusedRectMargin;
  // A positive margin moves the rectangle inwards: 3 on an 80 x 27 button leaves 74 x 21.
  DrawFocusRect(Canvas, rect().adjusted(m, m, -m, -m));
}

void TvtCustomButton::DrawCaption(QPainter& Canvas, const QString& Text) { DrawPlainCaption(Canvas, Text); }

void TvtCustomButton::DrawPlainCaption(QPainter& Canvas, const QString& Text) {
  QFont f = font();
  f.setBold(FBoldCaption);
  Canvas.save();
  Canvas.setFont(f);
  Canvas.setBrush(Qt::NoBrush);
  const int flags = Qt::AlignCenter | kCaptionFlags;
  if (!isEnabled()) {
    // Disabled text is drawn twice: a light copy one pixel down and right, then the grey text over
    // it, which looks engraved.
    Canvas.setPen(QColor::fromRgb(kDisabledHighlight));
    Canvas.drawText(rect().translated(1, 1), flags, Text);
    Canvas.setPen(QColor::fromRgb(kDisabledText));
    Canvas.drawText(rect(), flags, Text);
  } else {
    Canvas.setPen(FontColor());
    Canvas.drawText(FMouseDown ? rect().translated(1, 1) : rect(), flags, Text);
  }
  Canvas.restore();
  // Bold lasts for one paint; DrawFocus must set it again next time.
  FBoldCaption = false;
}

void TvtCustomButton::DrawCaptionAt(QPainter& Canvas, const QString& Text, QPoint Pos) {
  Canvas.save();
  Canvas.setFont(font());
  Canvas.setBrush(Qt::NoBrush);
  const int flags = Qt::AlignLeft | Qt::AlignTop | kCaptionFlags;
  // The area runs from the given point to the button's right and bottom edges.
  const auto area = [this](QPoint p) { return QRect(p.x(), p.y(), width() - p.x(), height() - p.y()); };
  if (!isEnabled()) {
    Canvas.setPen(QColor::fromRgb(kDisabledHighlight));
    Canvas.drawText(area(Pos + QPoint(1, 1)), flags, Text);
    Canvas.setPen(QColor::fromRgb(kDisabledText));
    Canvas.drawText(area(Pos), flags, Text);
  } else {
    if (FMouseDown) Pos += QPoint(1, 1);
    Canvas.setPen(FontColor());
    Canvas.drawText(area(Pos), flags, Text);
  }
  Canvas.restore();
}

void TvtCustomButton::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    if (!FHovering) MouseEntered();  // a press is proof enough that the pointer is over the button
    FMouseDown = true;
    FClicked = true;
    // A timer that is already running keeps its phase. A negative interval is raised to 0, which
    // fires on every pass of the event loop.
    if (!FContinuousPressTimer.isActive()) {
      FContinuousPressTimer.setInterval(std::max(FMouseContinuouslyDownInterval, 0));
      FContinuousPressTimer.start();
    }
    update();
  }
  DoMouseDown(Event);
  Event->accept();
}

void TvtCustomButton::mouseReleaseEvent(QMouseEvent* Event) {
  // The mouse-up hook runs for every button and before Click(), so its handler comes ahead of
  // OnClick.
  DoMouseUp(Event);
  if (Event->button() != Qt::LeftButton) return;
  const bool clicked = FClicked;
  FClicked = false;
  if (clicked && rect().contains(Event->position().toPoint())) {
    Click();
  } else if (FMouseDown) {
    // Released away from the button: no click, and the press is over.
    FMouseDown = false;
    StopContinuousPress();
    update();
  }
}

void TvtCustomButton::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) {
    FMouseIn = false;
    FMouseDown = false;
    update();
    // While the button holds the mouse, Qt delivers the leave only at the release; the
    // pointer has left all the same.
    if (FHovering) MouseLeft();
  } else if (!FHovering) {
    MouseEntered();
  }
  DoMouseMove(Event);
}

void TvtCustomButton::enterEvent(QEnterEvent* Event) {
  TCustomControl::enterEvent(Event);
  if (!FHovering) MouseEntered();
}

void TvtCustomButton::leaveEvent(QEvent* Event) {
  TCustomControl::leaveEvent(Event);
  if (FHovering) MouseLeft();
}

void TvtCustomButton::keyPressEvent(QKeyEvent* Event) {
  // When the hook returns false the key goes no further here, and the event keeps its accepted
  // state.
  if (!DoKeyDown(Event)) return;
  const int key = Event->key();
  if (IsClickKey(key) && hasFocus() && isEnabled()) {
    // Auto-repeat is consumed without pressing again; the click itself waits for the key release.
    if (!Event->isAutoRepeat()) {
      FMouseDown = true;
      update();
    }
    Event->accept();
    return;
  }
  if (IsArrowKey(key) && WantSpecialKeys) {
    Event->accept();
    return;
  }
  Event->ignore();
}

void TvtCustomButton::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->isAutoRepeat()) return;
  if (!DoKeyUp(Event)) return;
  // FMouseDown must be set, so a key pressed while another control had the focus does not click
  // when released here.
  if (IsClickKey(Event->key()) && hasFocus() && FMouseDown && isEnabled()) {
    FMouseDown = false;
    update();
    Click();
    return;
  }
  Event->ignore();
}

// ---------------------------------------------------------------------------------------
// TvtButton

TvtButton::TvtButton(QWidget* Owner) : TvtCustomButton(Owner), FFrameColor(palette().color(QPalette::Button)) {
  resize(80, 27);
}

void TvtButton::SetGlyph(const QImage& Value) {
  // The deep copy keeps the glyph independent of the caller's pixel buffer.
  FGlyph = Value.copy();
  update();
}

void TvtButton::SetLayout(TButtonLayout Value) {
  FLayout = Value;
  update();
}

void TvtButton::SetSpacing(int Value) {
  FSpacing = Value;
  update();
}

void TvtButton::SetFrameVisible(bool Value) {
  FFrameVisible = Value;
  update();
}

void TvtButton::SetFrameColor(const QColor& Value) {
  FFrameColor = Value;
  update();
}

void TvtButton::ActionChanged() {
  TvtCustomButton::ActionChanged();
  // The icon is only taken while there is no glyph, so an assigned glyph survives action changes.
  // Icons that list no sizes are asked for 16 x 16.
  if (Action() && FGlyph.isNull() && !Action()->icon().isNull()) {
    const QList<QSize> sizes = Action()->icon().availableSizes();
    const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    SetGlyph(Action()->icon().pixmap(size).toImage());
  }
}

void TvtButton::DrawFace(QPainter& Canvas, const QImage& State) {
  DrawSkinStretched(State, Canvas, rect(), FFaceTransparent);
  if (!FGlyph.isNull()) DrawGlyph(Canvas);
}

// Centres glyph and caption as one block and stores the caption's place in FTextPos for
// DrawCaption.
void TvtButton::DrawGlyph(QPainter& Canvas) {
  QFontMetrics metrics(font());
  const QSize text = metrics.size(kCaptionFlags, Caption());
  const int tw = text.width(), th = text.height();
  // A glyph exactly twice as wide as high, such as 32 x 16, is read as two pictures: enabled on
  // the left, disabled on the right.
  const bool twoImages = FGlyph.width() == 2 * FGlyph.height();
  const int gw = twoImages ? FGlyph.height() : FGlyph.width();
  const int gh = FGlyph.height();
  const int W = width(), H = height(), S = FSpacing;
  QPoint glyph, textPos;
  switch (FLayout) {
    case TButtonLayout::blGlyphLeft:
      // With W 80, glyph width 16, text width 30 and spacing 4, the glyph starts at (80 - 16 - 30
      // - 4) / 2 = 15 and the text at 15 + 16 + 4 = 35.
      glyph = {(W - gw - tw - S) / 2, (H - gh) / 2};
      textPos = {glyph.x() + gw + S, (H - th) / 2};
      break;
    case TButtonLayout::blGlyphRight:
      // The same numbers put the glyph at (80 + 30 + 4 - 16) / 2 = 49 and the text at 49 - 30 - 4
      // = 15.
      glyph = {(W + tw + S - gw) / 2, (H - gh) / 2};
      textPos = {glyph.x() - tw - S, (H - th) / 2};
      break;
    case TButtonLayout::blGlyphTop:
      glyph = {(W - gw) / 2, (H - th - gh - S) / 2};
      textPos = {(W - tw) / 2, glyph.y() + gh + S};
      break;
    case TButtonLayout::blGlyphBottom:
      glyph = {(W - gw) / 2, (H + th + S - gh) / 2};
      textPos = {(W - tw) / 2, glyph.y() - th - S};
      break;
  }
  FTextPos = textPos;
  // Shifted only after FTextPos is stored, because DrawCaptionAt adds its own pressed offset;
  // otherwise the text would move twice.
  if (MouseDown()) glyph += QPoint(1, 1);
  const QImage masked = MaskedImage(FGlyph, FGlyph.pixelColor(0, 0));
  QImage image;
  if (twoImages)
    image = masked.copy(isEnabled() ? 0 : gw, 0, gw, gh);
  else
    image = isEnabled() ? masked : GreyedImage(masked);
  Canvas.drawImage(glyph, image);
}

void TvtButton::DrawCaption(QPainter& Canvas, const QString& Text) {
  if (FGlyph.isNull())
    DrawPlainCaption(Canvas, Text);
  else
    DrawCaptionAt(Canvas, Text, FTextPos);
}

// Draws no rectangle: focus shows as a bold caption, which DrawPlainCaption applies later in the
// same paint.
void TvtButton::DrawFocus(QPainter&) { FBoldCaption = true; }

}  // namespace controls
