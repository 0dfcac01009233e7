/*
 * Implements a pair of spin buttons and the line edits that hold them, one for numbers and one for
 * a time of day. In the numeric edit the text is the value: each read parses it, and each write
 * limits and formats it. The time edit keeps hour, minute and second fields and renders its text
 * from them. Button clicks, step keys and the wheel meet in Step, which asks OnChanging first,
 * then changes the value, then reports it. Focus picks the form of the text: plain while editing,
 * decorated when the value is set again on leaving.
 */
#include "controls/edits/spin_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "controls/vt/vt_drawing.h"
#include "foundation/format_settings.h"

namespace controls {

namespace {

bool IsStepKey(int Key) {
  return Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown;
}

// The time edit moves the caret off a separator on most keys; without this test, pressing Shift
// alone would already move it.
bool IsModifierKey(int Key) {
  return Key == Qt::Key_Shift || Key == Qt::Key_Control || Key == Qt::Key_Alt || Key == Qt::Key_Meta ||
         Key == Qt::Key_AltGr;
}

// The first character a key types, as the rules see it: -1 for none, 0x7F for one outside
// ASCII (never accepted).
int TypedChar(const QKeyEvent* Event) {
  const QString text = Event->text();
  if (text.isEmpty()) return -1;
  const char16_t c = text.at(0).unicode();
  // Folding everything from 0x7F up keeps the callers' casts to char from wrapping a wide
  // character onto an accepted one: U+0131 cut to one byte would read as 0x31, the digit 1.
  return c < 0x7F ? static_cast<int>(c) : 0x7F;
}

// Glyph is a strip of NumGlyphs equal images side by side. The first serves the normal state, the
// second the disabled one, and further ones are ignored: 14 pixels with a count of 2 give two
// images 7 wide. A count below 1 is taken as 1.
QIcon GlyphIcon(const QImage& Glyph, int NumGlyphs) {
  const int n = std::max(1, NumGlyphs);
  const int w = Glyph.width() / n;
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(Glyph.copy(0, 0, w, Glyph.height())), QIcon::Normal);
  if (n > 1) icon.addPixmap(QPixmap::fromImage(Glyph.copy(w, 0, w, Glyph.height())), QIcon::Disabled);
  return icon;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TKvRzSpinButtons

TKvRzSpinButtons::TKvRzSpinButtons(QWidget* Owner)
    : QWidget(Owner), FUpRight(new QToolButton(this)), FDownLeft(new QToolButton(this)) {
  for (QToolButton* b : {FUpRight, FDownLeft}) {
    b->setAutoRepeat(true);
    // A button that took the focus would make the edit lose it, and the edit rewrites its text on
    // focus loss. The pressed signal comes before clicked, so the edit has the focus by the time
    // the step runs.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(7, 4));
    connect(b, &QToolButton::pressed, this, [this] {
      if (FFocusControl && FFocusControl->isEnabled()) FFocusControl->setFocus(Qt::MouseFocusReason);
    });
  }
  connect(FUpRight, &QToolButton::clicked, this, [this] {
    if (OnUpRightClick) OnUpRightClick(this);
  });
  connect(FDownLeft, &QToolButton::clicked, this, [this] {
    if (OnDownLeftClick) OnDownLeftClick(this);
  });
  FColor = palette().color(QPalette::Button);
  UpdateGlyphs();
  resize(16, 25);
}

// The early return matters: without it a repeated call would halve or double the width again (16
// vertical becomes 32 horizontal). An owner that lays the buttons out itself overrides this size
// afterwards.
void TKvRzSpinButtons::SetOrientation(Qt::Orientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  resize(FOrientation == Qt::Vertical ? width() / 2 : width() * 2, height());
  LayoutButtons();
}

void TKvRzSpinButtons::SetDirection(TKvSpinDirection Value) {
  if (Value == FDirection) return;
  FDirection = Value;
  // Glyphs set earlier belong to the old direction and are dropped, so the arrows return. Set
  // custom glyphs after the direction, not before.
  FGlyphUpRight = QImage();
  FGlyphDownLeft = QImage();
  UpdateGlyphs();
}

void TKvRzSpinButtons::SetGlyphUpRight(const QImage& Value) {
  FGlyphUpRight = Value;
  UpdateGlyphs();
}

void TKvRzSpinButtons::SetGlyphDownLeft(const QImage& Value) {
  FGlyphDownLeft = Value;
  UpdateGlyphs();
}

void TKvRzSpinButtons::SetNumGlyphsUpRight(int Value) {
  FNumGlyphsUpRight = Value;
  UpdateGlyphs();
}

void TKvRzSpinButtons::SetNumGlyphsDownLeft(int Value) {
  FNumGlyphsDownLeft = Value;
  UpdateGlyphs();
}

void TKvRzSpinButtons::SetFlat(bool Value) {
  FFlat = Value;
  FUpRight->setAutoRaise(Value);
  FDownLeft->setAutoRaise(Value);
}

void TKvRzSpinButtons::SetColor(const QColor& Value) {
  FColor = Value;
  for (QToolButton* b : {FUpRight, FDownLeft}) {
    QPalette p = b->palette();
    p.setColor(QPalette::Button, Value);
    b->setPalette(p);
  }
}

// Changes only what the buttons show; FFlat and FColor keep the configured look. Raised matters
// for flat buttons alone, since the others are never auto-raised.
void TKvRzSpinButtons::ShowLook(bool Raised, const QColor& Colour) {
  FUpRight->setAutoRaise(FFlat && !Raised);
  FDownLeft->setAutoRaise(FFlat && !Raised);
  for (QToolButton* b : {FUpRight, FDownLeft}) {
    QPalette p = b->palette();
    p.setColor(QPalette::Button, Colour);
    b->setPalette(p);
  }
}

void TKvRzSpinButtons::UpdateGlyphs() {
  const bool upDown = FDirection == TKvSpinDirection::sdUpDown;
  const auto set = [](QToolButton* b, const QImage& glyph, int n, Qt::ArrowType arrow) {
    if (glyph.isNull()) {
      b->setIcon(QIcon());
      b->setArrowType(arrow);
    } else {
      // QToolButton draws its arrow in preference to an icon, so the arrow has to go or the glyph
      // would stay hidden. The null branch does the reverse when a glyph is taken away.
      b->setArrowType(Qt::NoArrow);
      b->setIcon(GlyphIcon(glyph, n));
      b->setIconSize(QSize(glyph.width() / std::max(1, n), glyph.height()));
    }
  };
  set(FUpRight, FGlyphUpRight, FNumGlyphsUpRight, upDown ? Qt::UpArrow : Qt::RightArrow);
  set(FDownLeft, FGlyphDownLeft, FNumGlyphsDownLeft, upDown ? Qt::DownArrow : Qt::LeftArrow);
}

void TKvRzSpinButtons::LayoutButtons() {
  const int w = width(), h = height();
  if (FOrientation == Qt::Vertical) {
    FUpRight->setGeometry(0, 0, w, h / 2);
    // The lower button takes the rest of the height less one pixel row: at height 25 the upper one
    // covers rows 0 to 11 and the lower one 12 to 23. The max keeps a zero height from giving -1.
    FDownLeft->setGeometry(0, h / 2, w, std::max(0, h - h / 2 - 1));
  } else {
    FDownLeft->setGeometry(0, 0, w / 2, h);
    // The right button takes the odd pixel: width 33 splits into 16 and 17.
    FUpRight->setGeometry(w / 2, 0, w - w / 2, h);
  }
}

void TKvRzSpinButtons::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutButtons();
}

void TKvRzSpinButtons::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Up) {
    // click() emits pressed as well as clicked, so a key takes the same path as the mouse,
    // including the move of focus to the focus control.
    FUpRight->click();
  } else if (Event->key() == Qt::Key_Down) {
    FDownLeft->click();
  } else {
    QWidget::keyPressEvent(Event);
  }
}

// ---------------------------------------------------------------------------------------
// TKvRzCustomSpinEdit

TKvRzCustomSpinEdit::TKvRzCustomSpinEdit(QWidget* Owner) : QLineEdit(Owner), FButtons(new TKvRzSpinButtons(this)) {
  FFlatButtonColor = palette().color(QPalette::Button);
  FButtons->SetFocusControl(this);
  FButtons->setCursor(Qt::ArrowCursor);
  // The handlers read FIncrement at each click, so a later change of it needs no new connection.
  FButtons->OnUpRightClick = [this](QObject*) { Step(true, FIncrement); };
  FButtons->OnDownLeftClick = [this](QObject*) { Step(false, FIncrement); };
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setAcceptDrops(false);
  resize(47, std::max(21, sizeHint().height()));
  setMinimumHeight(fontMetrics().height() + 4);
  LayoutButtons();
  // Within a constructor this reaches this class's SetValue even for a derived edit, so the time
  // edit has to show its own text afterwards.
  SetValue(0);
}

long double TKvRzCustomSpinEdit::CheckValue(long double Value) const { return WithinLimits(Value, FLimits); }

TSpinReadSetup TKvRzCustomSpinEdit::ReadSetup() const {
  TSpinReadSetup setup;
  setup.Limits = FLimits;
  setup.Decorations = FDecorations;
  setup.AllowBlank = FAllowBlank;
  setup.BlankValue = FBlankValue;
  return setup;
}

void TKvRzCustomSpinEdit::ShowText(const QString& Text) {
  // setText moves the cursor to the end and drops the selection and the undo history, so unchanged
  // text is left alone. Callers may therefore call this on every key.
  if (Text != text()) setText(Text);
}

// Reading can also write: when the parser hands back a corrected text, that text is shown, which
// may move the caret and emit textChanged. Take the caret after this call, not before.
long double TKvRzCustomSpinEdit::Value() {
  const TSpinRead read = ReadSpinText(text().toStdString(), ReadSetup(), foundation::FormatSettings());
  if (read.NewText) ShowText(QString::fromStdString(*read.NewText));
  return read.Value;
}

void TKvRzCustomSpinEdit::SetValue(long double Value) {
  Value = CheckValue(Value);
  // OldValue holds the limited value and is stored before the text changes, so a slot on
  // textChanged already sees the new one.
  FOldValue = Value;
  ShowText(QString::fromStdString(
      SpinValueText(Value, FDecimals, FDecorations, !FFocused, foundation::FormatSettings())));
}

int32_t TKvRzCustomSpinEdit::IntValue() { return RoundHalfEven(Value()); }

// A minimum above the maximum pulls the maximum along, so the range never inverts: with a maximum
// of 100, SetMin(150) leaves 150 to 150. SetMax mirrors this. The shown text is not touched; the
// limits apply from the next read or write.
void TKvRzCustomSpinEdit::SetMin(long double Value) {
  FLimits.Min = Value;
  if (FLimits.Min > FLimits.Max) FLimits.Max = FLimits.Min;
}

void TKvRzCustomSpinEdit::SetMax(long double Value) {
  FLimits.Max = Value;
  if (FLimits.Max < FLimits.Min) FLimits.Min = FLimits.Max;
}

void TKvRzCustomSpinEdit::SetDecimals(int Value) {
  // Read before FDecimals changes, so the number comes from the text as it stood. Digits lost to
  // fewer decimals are gone for good, since the text is the only store of the value.
  const long double value = this->Value();
  FDecimals = std::clamp(Value, 0, 255);
  SetValue(value);
}

// Turning this on rounds the value and sets the decimals to 0; in the default rounding mode halves
// go to the even neighbour, so 2.5 becomes 2. Turning it off does not bring the earlier decimals
// back.
void TKvRzCustomSpinEdit::SetIntegersOnly(bool Value) {
  FIntegersOnly = Value;
  if (Value) {
    const long double value = this->Value();
    FDecimals = 0;
    SetValue(std::nearbyint(value));
  }
}

void TKvRzCustomSpinEdit::SetAllowKeyEdit(bool Value) {
  FAllowKeyEdit = Value;
  // A drop brings in text without passing keyPressEvent, so it is accepted only where keys may
  // edit.
  setAcceptDrops(Value);
}

// FButtonWidth is the width of one button; 0 hides the pair and leaves the text only its small
// margin.
void TKvRzCustomSpinEdit::SetButtonWidth(int Value) {
  FButtonWidth = std::max(0, Value);
  LayoutButtons();
}

void TKvRzCustomSpinEdit::SetFlatButtonColor(const QColor& Value) {
  FFlatButtonColor = Value;
  UpdateButtonLook();
}

TKvSpinDirection TKvRzCustomSpinEdit::Direction() const { return FButtons->Direction(); }
void TKvRzCustomSpinEdit::SetDirection(TKvSpinDirection Value) { FButtons->SetDirection(Value); }
Qt::Orientation TKvRzCustomSpinEdit::Orientation() const { return FButtons->Orientation(); }
void TKvRzCustomSpinEdit::SetButtonUpGlyph(const QImage& Value) { FButtons->SetGlyphUpRight(Value); }
void TKvRzCustomSpinEdit::SetButtonDownGlyph(const QImage& Value) { FButtons->SetGlyphDownLeft(Value); }
void TKvRzCustomSpinEdit::SetButtonUpNumGlyphs(int Value) { FButtons->SetNumGlyphsUpRight(Value); }
void TKvRzCustomSpinEdit::SetButtonDownNumGlyphs(int Value) { FButtons->SetNumGlyphsDownLeft(Value); }

void TKvRzCustomSpinEdit::SetOrientation(Qt::Orientation Value) {
  FButtons->SetOrientation(Value);
  // The buttons have just resized themselves; this puts back a width derived from FButtonWidth and
  // moves the text margin with it.
  LayoutButtons();
}

void TKvRzCustomSpinEdit::SetAddSpecialChar(char Value) {
  if (Value == FDecorations.AddSpecialChar) return;
  FDecorations.AddSpecialChar = Value;
}

void TKvRzCustomSpinEdit::SetReplaceZeroBy(char Value) {
  if (Value == FDecorations.ReplaceZeroBy) return;
  FDecorations.ReplaceZeroBy = Value;
}

// cursorPosition can be the far end of a selection. With two characters selected from position 3
// the cursor stands at 5, yet typing and stepping concern position 3.
int TKvRzCustomSpinEdit::Caret() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void TKvRzCustomSpinEdit::Beep() { QApplication::beep(); }

// Permission is the default: with no handler, or one that leaves allow as it is, the change goes
// ahead.
bool TKvRzCustomSpinEdit::DoChanging() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TKvRzCustomSpinEdit::DoButtonClick(TKvSpinButtonType Button) {
  if (OnButtonClick) OnButtonClick(this, Button);
}

// The amount is added to whatever the text now reads as, including a number still being typed;
// SetValue then applies the limits.
void TKvRzCustomSpinEdit::SpinUp(long double Amount) { SetValue(Value() + Amount); }
void TKvRzCustomSpinEdit::SpinDown(long double Amount) { SetValue(Value() - Amount); }

// A read-only edit beeps, and a refusal by OnChanging leaves everything as it was. Keys and the
// wheel are reported as button clicks too, and OnChanged fires even when a limit kept the value
// where it was.
void TKvRzCustomSpinEdit::Step(bool Up, long double Amount) {
  if (isReadOnly()) {
    Beep();
    return;
  }
  if (!DoChanging()) return;
  if (Up)
    SpinUp(Amount);
  else
    SpinDown(Amount);
  // The wheel can step an edit without focus, for which SetValue writes the decorated form; after
  // a step the plain form is shown either way.
  RemoveDecorations();
  DoButtonClick(Up ? TKvSpinButtonType::sbUp : TKvSpinButtonType::sbDown);
  if (OnChanged) OnChanged(this);
}

void TKvRzCustomSpinEdit::RemoveDecorations() {
  ShowText(QString::fromStdString(
      SpinUndecoratedText(text().toStdString(), FDecimals, FDecorations, foundation::FormatSettings())));
}

// A blank edit stays blank where that is allowed; otherwise the text is parsed, limited and
// formatted anew.
void TKvRzCustomSpinEdit::DoExit() {
  if (text().isEmpty() && FAllowBlank) return;
  SetValue(Value());
}

void TKvRzCustomSpinEdit::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  if (key == Qt::Key_Delete && !FAllowKeyEdit) {
    Beep();
    Event->accept();
    return;
  }
  // Has to come before the checks below: the character rules get the text and the caret, and both
  // must refer to the undecorated form.
  RemoveDecorations();
  if (IsStepKey(key) && FAllowArrowKeyEdit) {
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    Step(key == Qt::Key_Up || key == Qt::Key_PageUp, page ? FPageSize : FIncrement);
    Event->accept();
    return;
  }
  // Tested ahead of the character rules, because these shortcuts may carry a control character as
  // their text. The event is accepted even when refused, so it does not travel on to the parent.
  if (Event->matches(QKeySequence::Paste) || Event->matches(QKeySequence::Cut)) {
    if (FAllowKeyEdit && !isReadOnly()) QLineEdit::keyPressEvent(Event);
    Event->accept();
    return;
  }
  // Delete can carry 0x7F as its text, which the rules refuse; -1 skips them and lets QLineEdit do
  // the deleting. Keys without text, such as Home, pass the same way.
  const int c = key == Qt::Key_Delete ? -1 : TypedChar(Event);
  if (c >= 0 && !SpinAcceptsChar(static_cast<char>(c), text().toStdString(), Caret(),
                                 static_cast<int>(selectedText().size()), {FIntegersOnly, FAllowKeyEdit},
                                 foundation::FormatSettings())) {
    Beep();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void TKvRzCustomSpinEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  FFocused = true;
  RemoveDecorations();
  // A pressed mouse button means that a click brought the focus, and that click places the caret
  // itself.
  if (FAutoSelect && QApplication::mouseButtons() == Qt::NoButton) selectAll();
  LayoutButtons();
  UpdateButtonLook();
}

void TKvRzCustomSpinEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // Must be cleared before DoExit, since SetValue writes the decorated form only when this is
  // false.
  FFocused = false;
  DoExit();
  LayoutButtons();
  UpdateButtonLook();
}

void TKvRzCustomSpinEdit::wheelEvent(QWheelEvent* Event) {
  // Only the sign counts: 120 and 15 both make one step, and purely horizontal scrolling makes
  // none. The event is accepted in each case, so a scrolling parent does not move along.
  const int delta = Event->angleDelta().y();
  if (delta != 0) {
    const long double amount = (Event->modifiers() & Qt::ControlModifier) ? FPageSize : FIncrement;
    Step(delta > 0, amount);
  }
  Event->accept();
}

void TKvRzCustomSpinEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  LayoutButtons();
}

void TKvRzCustomSpinEdit::changeEvent(QEvent* Event) {
  QLineEdit::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) setMinimumHeight(fontMetrics().height() + 4);
  if (Event->type() == QEvent::LayoutDirectionChange || Event->type() == QEvent::StyleChange) LayoutButtons();
  if (Event->type() == QEvent::EnabledChange) FButtons->setEnabled(isEnabled());
}

void TKvRzCustomSpinEdit::enterEvent(QEnterEvent* Event) {
  QLineEdit::enterEvent(Event);
  FMouseIn = true;
  UpdateButtonLook();
}

void TKvRzCustomSpinEdit::leaveEvent(QEvent* Event) {
  QLineEdit::leaveEvent(Event);
  FMouseIn = false;
  UpdateButtonLook();
}

void TKvRzCustomSpinEdit::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu* menu = createStandardContextMenu();
  // Paste, cut and delete only where keys may edit.
  if (!FAllowKeyEdit) {
    for (QAction* action : menu->actions()) {
      // Object names identify QLineEdit's standard actions; their captions are translated.
      const QString name = action->objectName();
      if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut") ||
          name == QLatin1String("edit-delete"))
        action->setEnabled(false);
    }
  }
  // The caller owns this menu and popup() returns at once, so it can only be freed when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(Event->globalPos());
}

// The buttons sit inside the right edge (the left one for right-to-left layouts), 3 pixels
// less tall than the edit (1 with themes); the text keeps clear of them.
void TKvRzCustomSpinEdit::LayoutButtons() {
  const int w = FButtons->Orientation() == Qt::Horizontal ? 2 * FButtonWidth : FButtonWidth;
  const int h = std::max(0, height() - (UseThemes() ? 1 : 3));
  const int top = (height() - h) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // With width 47, height 21, w 16 and no themes, h is 18, top is 1 and the buttons start at x =
  // 30, leaving one pixel at the edge. The text margin is then 18, one pixel more than the buttons
  // and that gap take.
  FButtons->setGeometry(rtl ? 1 : width() - w - 1, top, w, h);
  FButtons->setVisible(w > 0);
  if (rtl)
    setTextMargins(w + 2, 0, 0, 0);
  else
    setTextMargins(0, 0, w + 2, 0);
}

// Flat buttons: without themes they take FlatButtonColor while the edit has the focus or
// the mouse, the edit's colour otherwise; with themes they lose the flat look then and
// always take the edit's colour.
void TKvRzCustomSpinEdit::UpdateButtonLook() {
  // Buttons that are not flat keep the colour given to them by SetColor.
  if (!FButtons->Flat()) return;
  const bool hot = FFocused || FMouseIn;
  const QColor editColour = palette().color(QPalette::Base);
  if (UseThemes())
    FButtons->ShowLook(hot, editColour);
  else
    FButtons->ShowLook(false, hot ? FFlatButtonColor : editColour);
}

// ---------------------------------------------------------------------------------------
// TKvRzSpinEdit

TKvRzSpinEdit::TKvRzSpinEdit(QWidget* Owner) : TKvRzCustomSpinEdit(Owner) {}

void TKvRzSpinEdit::keyReleaseEvent(QKeyEvent* Event) {
  TKvRzCustomSpinEdit::keyReleaseEvent(Event);
  // The length follows from the limits, which may have changed since the last key, so it is worked
  // out at each release. A result of 0 or less means no bound, and 32767 is QLineEdit's own
  // default.
  const int length = SpinMaxLength({Min(), Max(), CheckRange()}, IntegersOnly());
  setMaxLength(length > 0 ? length : 32767);
  const long double value = Value();
  // OldValue is what SetValue last stored, so a typed number is limited and reformatted as soon as
  // the key is let go, not only when the focus leaves.
  if (value != OldValue()) {
    SetValue(value);
    DoChanging();  // told of the change; it can no longer refuse it
  }
}

// ---------------------------------------------------------------------------------------
// TKvRzTimeSpinEdit

TKvRzTimeSpinEdit::TKvRzTimeSpinEdit(QWidget* Owner) : TKvRzCustomSpinEdit(Owner) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetPageSize(1);
  FTime = {12, 0, 0};
  // Replaces the numeric text left by the base constructor with noon.
  Display();
}

// The value comes from the fields, not the text, so reading it never rewrites the display. Fields
// out of range give FMinValue.
long double TKvRzTimeSpinEdit::Value() {
  const bool valid = FTime.Hour >= 0 && FTime.Hour <= 23 && FTime.Minute >= 0 && FTime.Minute <= 59 &&
                     FTime.Second >= 0 && FTime.Second <= 59;
  return valid ? TimeValueOf(FTime) : FMinValue;
}

// Only the time of day counts (the numeric limits would cut a date-time value to 100).
void TKvRzTimeSpinEdit::SetValue(long double Value) {
  FTime = TimeFieldsOf(static_cast<double>(Value));
  Display();
}

// Unlike SetMin, a minimum above the maximum is ignored and does not drag the maximum along. To
// move the range upwards past its old end, set the maximum first; SetMaxValue has the mirrored
// rule.
void TKvRzTimeSpinEdit::SetMinValue(double Value) {
  if (Value > FMaxValue) return;
  FMinValue = Value;
}

void TKvRzTimeSpinEdit::SetMaxValue(double Value) {
  if (Value < FMinValue) return;
  FMaxValue = Value;
}

void TKvRzTimeSpinEdit::SetTimeDisplay(TRzTimeDisplay Value) {
  FTimeDisplay = Value;
  Display();
}

void TKvRzTimeSpinEdit::SetShowSeconds(bool Value) {
  FShowSeconds = Value;
  Display();
}

// FormatSettings only decides between 24 and 12 hours here, and 24 needs UseLocalFormat as well.
void TKvRzTimeSpinEdit::SetTimeFormat(bool UseLocalFormat, const foundation::TFormatSettings& FormatSettings) {
  FFormatSettings = FormatSettings;
  SetTimeDisplay(UseLocalFormat && TimeFormatIs24Hour(FFormatSettings.LongTimeFormat) ? TRzTimeDisplay::td24Hour
                                                                                     : TRzTimeDisplay::td12Hour);
}

// The program's settings are read again at every display.
void TKvRzTimeSpinEdit::Display() {
  ShowText(QString::fromStdString(TimeText(FTime, FTimeDisplay, FShowSeconds, foundation::FormatSettings())));
}

// The caret picks the field, so it is read before Display, whose setText moves it. The selection
// is set last for the same reason, and through Caret it keeps the next step at that place.
void TKvRzTimeSpinEdit::StepField(bool Up) {
  const TTimeStep step = StepTimeField(FTime, Caret(), Up, FTimeDisplay, FShowSeconds);
  FTime = step.Time;
  Display();
  if (step.SelLength > 0) setSelection(step.SelStart, step.SelLength);
}

// The amount is ignored, so Page Up acts like Up and the Control key makes no difference to the
// wheel.
void TKvRzTimeSpinEdit::SpinUp(long double) { StepField(true); }
void TKvRzTimeSpinEdit::SpinDown(long double) { StepField(false); }

void TKvRzTimeSpinEdit::TypeChar(char Ch) {
  const auto typed =
      TypeTimeChar(text().toStdString(), Caret(), Ch, FTimeDisplay, FShowSeconds, foundation::FormatSettings());
  if (!typed) {
    Beep();
    return;
  }
  const TTimeFields old = FTime;
  FTime = TimeFieldsOf(static_cast<double>(CheckValue(TimeValueOf(typed->Time))));
  // Here the handler is asked with the new time already in FTime, so it can read it through
  // Value(); a refusal puts the old time back. Step asks before it changes anything.
  if (!DoChanging()) FTime = old;
  Display();
  // Selects the next character so that the following key overwrites it. The caret moves on even
  // after a refusal.
  setSelection(typed->NewCaret, 1);
}

void TKvRzTimeSpinEdit::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  // Positions in the text stand for the time fields, so Delete is swallowed and cannot shorten it.
  if (key == Qt::Key_Delete) {
    Event->accept();
    return;
  }
  int c = TypedChar(Event);
  const int caret = Caret();
  // In 12:00:00 the separators stand at 2 and 5. A 3 typed at 2 moves the caret to 3 and is then
  // handled there, in the minutes. Backspace, Left and Right act from where the caret is.
  if (AllowKeyEdit() && (caret == 2 || caret == 5) && key != Qt::Key_Backspace && key != Qt::Key_Left &&
      key != Qt::Key_Right && !IsModifierKey(key)) {
    // On a separator the key moves the caret instead; a typed character then lands at the
    // new caret.
    setCursorPosition(key == Qt::Key_Down ? caret - 1 : caret + 1);
    // A key without a printable character has done its work by moving the caret, so Up on a
    // separator does not step the time.
    if (c < 32) {
      Event->accept();
      return;
    }
  }
  if (key == Qt::Key_Backspace) {
    const TTimeBackspace back = TimeBackspace(text().toStdString(), Caret(), static_cast<int>(selectedText().size()));
    if (back.Changed) {
      FTime = back.Time;
      Display();
    }
    // Follows Display, which would otherwise leave the caret at the end of the new text.
    setCursorPosition(back.NewCaret);
    Event->accept();
    return;
  }
  // Combinations with Control or Alt are shortcuts rather than time digits and go to the base
  // class, as do the step keys.
  if (c >= 32 && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    TypeChar(static_cast<char>(c));
    Event->accept();
    return;
  }
  TKvRzCustomSpinEdit::keyPressEvent(Event);
}

}  // namespace controls
