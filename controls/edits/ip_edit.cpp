/*
 * Lets the user edit an IPv4 address in four small line edits and keeps the address in step with
 * them. FOctets is the master copy, and Rebuild derives the text and the 32-bit number from it. A
 * key goes through KeyDown and then either straight to QLineEdit or to TypedChar, which filters
 * characters. What is typed stays in the octet's text until the octet loses the focus; OctetLeft
 * then stores it through SetIP. FShowing is set while the control writes an octet's text itself,
 * so that such a change does not move the focus.
 */
#include "controls/edits/ip_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <exception>

namespace controls {

namespace {

Q_LOGGING_CATEGORY(lcIPEdit, "hrvs.controls.ipedit")

bool IsMainDigitKey(const QKeyEvent* Event) {
  // Keypad digits carry KeypadModifier and are left out, so the overwriting of a full octet in
  // KeyDown applies to the main digit row.
  return Event->key() >= Qt::Key_0 && Event->key() <= Qt::Key_9 && !(Event->modifiers() & Qt::KeypadModifier);
}

}  // namespace

// The header only declares this template, so its body must stand here, before the calls below, and
// code in another source file could not use it. Catching everything matters because Qt does not
// support exceptions that pass through its event dispatch.
template <class Handler>
void TumIPEdit::Guarded(const char* What, Handler&& Run) {
  try {
    Run();
  } catch (const std::exception& e) {
    qCCritical(lcIPEdit) << "IP address edit:" << What << "failed:" << e.what();
  } catch (...) {
    qCCritical(lcIPEdit) << "IP address edit:" << What << "failed";
  }
}

// ---------------------------------------------------------------------------------------
// TumIPMaskEdit

TumIPMaskEdit::TumIPMaskEdit(TumIPEdit* Owner, int Tag) : QLineEdit(Owner), FOwner(Owner), FTag(Tag) {
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setMaxLength(3);
  // Typed characters pass the octet's own rules; a paste must still be digits only.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
  setText(QStringLiteral("0"));
  // Connected after the first setText, so the initial "0" does not call into an owner whose
  // constructor is still running.
  connect(this, &QLineEdit::textChanged, this, [this] { FOwner->OctetTextChanged(this); });
}

// QWidget::event would use Tab to change the focus before keyPressEvent sees it, so Tab is caught
// here. Shift+Tab normally arrives as Key_Backtab, does not match, and leaves by the usual focus
// chain.
bool TumIPMaskEdit::event(QEvent* Event) {
  // Tab moves between the octets: it never reaches the focus chain from here.
  if (Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(Event);
}

// The first matching branch wins, and the caret and selection are tested as they were before the
// key. OnKeyDown runs after the octet's own handling, so the focus may already have moved when the
// handler is called.
bool TumIPMaskEdit::KeyDown(QKeyEvent* Event) {
  bool used = false;
  const int key = Event->key();
  const bool selected = hasSelectedText();
  FOwner->Guarded("key", [&] {
    if (key == Qt::Key_Period || key == Qt::Key_Space) {
      FOwner->MoveFocus(FTag, true);
      used = true;
    } else if (IsMainDigitKey(Event) && text().size() >= 3 && !selected) {
      // Selecting one digit makes room within the three-character limit. With "192" and the caret
      // at 1, typing 6 selects the 9, and TypedChar then offers the 6 as its replacement, giving
      // "162".
      if (cursorPosition() < text().size()) setSelection(cursorPosition(), 1);  // the digit overwrites it
    } else if ((key == Qt::Key_Left || key == Qt::Key_Backspace) && cursorPosition() == 0 && !selected) {
      FOwner->MoveFocus(FTag, false);
      used = true;
    } else if (key == Qt::Key_Right && cursorPosition() == text().size() && !selected) {
      FOwner->MoveFocus(FTag, true);
      used = true;
    } else if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
      FOwner->MoveFocus(FTag, true);
      used = true;
    }
    if (FOwner->OnKeyDown) {
      int k = key;
      FOwner->OnKeyDown(this, k, Event->modifiers());
      // A handler takes the key away by setting it to 0; any other value it writes has no effect.
      if (k == 0) used = true;
    }
  });
  return used;
}

// Needs an event with non-empty text, which keyPressEvent checks before calling.
void TumIPMaskEdit::TypedChar(QKeyEvent* Event) {
  QChar c = Event->text().at(0);
  if (FOwner->OnKeyPress) {
    FOwner->Guarded("key press", [&] { FOwner->OnKeyPress(this, c); });
    if (c.isNull()) return;
  }
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
    // The digit lands at the start of a selection, not at the caret, because QLineEdit removes the
    // selected text first. The rule gets that position and the number of characters that will go.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (OctetAcceptsDigit(text().toStdString(), start, static_cast<int>(selectedText().size()),
                          static_cast<char>(c.unicode())))
      QLineEdit::keyPressEvent(Event);
  } else if (c == QLatin1Char('\b')) {
    // With the whole text selected, the octet falls back to "0" instead of becoming empty. The
    // caret goes to 0 so that the Backspace passed on below finds nothing to its left and the "0"
    // stays.
    if (selectedText().size() == text().size()) {
      setText(QStringLiteral("0"));
      setCursorPosition(0);
    }
    QLineEdit::keyPressEvent(Event);
  }
  // Every other character is ignored.
}

void TumIPMaskEdit::keyPressEvent(QKeyEvent* Event) {
  Event->accept();
  if (KeyDown(Event)) return;
  const int key = Event->key();
  // Delete, copy and select-all can carry control characters as text, so they are named here;
  // otherwise TypedChar would drop them. It does drop other shortcuts that carry text, such as
  // Ctrl+V.
  if (key == Qt::Key_Delete || Event->matches(QKeySequence::Copy) || Event->matches(QKeySequence::SelectAll) ||
      Event->text().isEmpty()) {
    QLineEdit::keyPressEvent(Event);  // caret keys, Delete, copy and select-all
    return;
  }
  TypedChar(Event);
}

void TumIPMaskEdit::keyReleaseEvent(QKeyEvent* Event) {
  QLineEdit::keyReleaseEvent(Event);
  if (FOwner->OnKeyUp) {
    int k = Event->key();
    FOwner->Guarded("key up", [&] { FOwner->OnKeyUp(this, k, Event->modifiers()); });
  }
}

void TumIPMaskEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  FFocused = true;
  // With everything selected, the first digit typed replaces the old value.
  selectAll();
}

void TumIPMaskEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // Cleared before OctetLeft, which may rewrite the text: OctetTextChanged moves the focus on only
  // for an octet that is marked as focused.
  FFocused = false;
  FOwner->OctetLeft(this);
}

void TumIPMaskEdit::mouseReleaseEvent(QMouseEvent* Event) {
  QLineEdit::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && FOwner->OnClick)
    FOwner->Guarded("click", [&] { FOwner->OnClick(this); });
}

void TumIPMaskEdit::mouseDoubleClickEvent(QMouseEvent* Event) {
  QLineEdit::mouseDoubleClickEvent(Event);
  if (FOwner->OnDblClick) FOwner->Guarded("double click", [&] { FOwner->OnDblClick(this); });
}

// ---------------------------------------------------------------------------------------
// TumIPEdit

TumIPEdit::TumIPEdit(QWidget* Owner) : QWidget(Owner) {
  FColor = palette().color(QPalette::Base);
  FColorDisabled = palette().color(QPalette::Button);
  setFocusPolicy(Qt::StrongFocus);
  // The octets do not exist yet, but Qt holds back the resize event of a widget that has not been
  // shown, so LayoutOctets does not run on null pointers.
  resize(96, 21);
  for (int i = 0; i < 4; ++i) FEdits[i] = new TumIPMaskEdit(this, i + 1);
  LayoutOctets();
}

// Index must be 1 to 4; it is not checked.
void TumIPEdit::SetIP(int Index, uint8_t Value) {
  if (FOctets[Index - 1] == Value) return;
  FOctets[Index - 1] = Value;
  ShowOctet(Index);
  Rebuild();
}

void TumIPEdit::SetIPLong(int32_t Value) {
  if (Value == FIPLong) return;
  FOctets = OctetsOfIPLong(static_cast<uint32_t>(Value));
  Rebuild();
  for (int i = 1; i <= 4; ++i) ShowOctet(i);
}

// The whole text is checked before anything is stored, so a text that is not an address
// leaves the text, the octets and the number describing the same address; the conversion
// tells a refused text from 255.255.255.255.
bool TumIPEdit::SetText(const QString& Value) {
  if (Value == FText) return true;
  const auto octets = ReadIPText(Value.toStdString());
  if (!octets) return false;
  FOctets = *octets;
  Rebuild();
  for (int i = 1; i <= 4; ++i) ShowOctet(i);
  return true;
}

void TumIPEdit::Rebuild() {
  FText = QString::fromStdString(IPTextOf(FOctets));
  FIPLong = static_cast<int32_t>(IPLongOf(FOctets));
}

void TumIPEdit::ShowOctet(int Index) {
  const QString text = QString::number(FOctets[Index - 1]);
  TumIPMaskEdit* edit = FEdits[Index - 1];
  if (edit->text() == text) return;
  // OnChange still runs for this text, but Guarded stops its exceptions, so the flag is reset even
  // when a handler throws.
  FShowing = true;
  edit->setText(text);
  FShowing = false;
}

void TumIPEdit::SetAlignment(Qt::Alignment Value) {
  FAlignment = Value;  // the octets take it at the next layout
}

void TumIPEdit::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  LayoutOctets();
  update();
}

void TumIPEdit::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  update();
}

void TumIPEdit::SetColor(const QColor& Value) {
  if (Value == FColor) return;
  FColor = Value;
  LayoutOctets();
  update();
}

void TumIPEdit::SetColorDisabled(const QColor& Value) {
  if (Value == FColorDisabled) return;
  FColorDisabled = Value;
  LayoutOctets();
  update();
}

void TumIPEdit::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  update();
}

void TumIPEdit::SetEnabled(bool Value) {
  setEnabled(Value);  // the octets follow their parent
  LayoutOctets();
  update();
}

QSize TumIPEdit::CellSize() const {
  // Three digits give the width, and characters that reach high and low give the height. If "666"
  // is 21 wide and the sample 14 high, the cell is 22 by 16.
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(QStringLiteral("666")) + 1, fm.boundingRect(QStringLiteral("Sj!`,")).height() + 2};
}

QColor TumIPEdit::Background() const { return isEnabled() ? FColor : FColorDisabled; }

// Sizes the control from its font (AutoSize) and gives each octet its place, colour, font
// and the control's alignment, cursor and hint.
void TumIPEdit::LayoutOctets() {
  const QSize cell = CellSize();
  const int w = cell.width(), h = cell.height();
  // This resize leads back here through resizeEvent, but the second call asks for the size already
  // set, so Qt sends no further event. With AutoSize on, a size given from outside is undone in
  // the same way.
  if (FAutoSize) resize(4 * w + 20, h + 6);
  for (int i = 1; i <= 4; ++i) {
    TumIPMaskEdit* edit = FEdits[i - 1];
    edit->setAlignment(FAlignment | Qt::AlignVCenter);
    QPalette p = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Base, Background());
      p.setColor(group, QPalette::Window, Background());
    }
    edit->setPalette(p);
    edit->setFont(font());
    // Copied only when a cursor was set on the control; otherwise the octets would lose the text
    // cursor of a line edit.
    if (testAttribute(Qt::WA_SetCursor)) edit->setCursor(cursor());
    edit->setToolTip(toolTip());
    edit->setContextMenuPolicy(contextMenuPolicy());
    // With w = 22 the octets start at 3, 30, 57 and 84, which leaves 5 pixels between them for the
    // dots, and the last ends at 106 of the 108 pixels that AutoSize gives.
    edit->setGeometry((w + 5) * i - w - 2, 3, w, std::max(0, height() - 5));
  }
}

void TumIPEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor background = Background();
  const QRect r = rect();
  // The flat border is this outline in the text colour. With Ctl3D or without a border the outline
  // merges into the background, and the bevel, if wanted, is drawn over it.
  p.setPen(FCtl3D || FBorderStyle == TBorderStyle::bsNone ? background : palette().color(QPalette::WindowText));
  p.setBrush(background);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (FCtl3D && FBorderStyle == TBorderStyle::bsSingle) {
    const QPalette& pal = palette();
    const int right = r.right(), bottom = r.bottom();
    // The order decides the corners: each later line covers the end of an earlier one, so the top
    // right pixel takes the colour of the right edge.
    p.setPen(pal.color(QPalette::Dark));  // button shadow: outer left and top
    p.drawLine(0, 0, right, 0);
    p.drawLine(0, 0, 0, bottom);
    p.setPen(pal.color(QPalette::Base));  // window: outer right and bottom
    p.drawLine(right, 0, right, bottom);
    p.drawLine(0, bottom, right, bottom);
    p.setPen(pal.color(QPalette::Midlight));  // 3-D light: inner bottom and right
    p.drawLine(1, bottom - 1, right - 1, bottom - 1);
    p.drawLine(right - 1, 1, right - 1, bottom - 1);
    p.setPen(pal.color(QPalette::Shadow));  // 3-D dark shadow: inner top and left
    p.drawLine(1, 1, right - 1, 1);
    p.drawLine(1, 1, 1, bottom - 1);
  }
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  const int w = CellSize().width();
  const QFontMetrics fm(bold);
  // With w = 22 the dots start at 26, 53 and 80, inside the gaps that LayoutOctets leaves. The
  // width must come from CellSize, as it does there, and not from the bold font used for drawing.
  for (int i = 1; i <= 3; ++i) p.drawText(QPoint(i * (w + 5) - 1, 3 + fm.ascent()), QStringLiteral("."));
}

void TumIPEdit::focusInEvent(QFocusEvent* Event) {
  QWidget::focusInEvent(Event);
  if (isEnabled()) FEdits[0]->setFocus(Event->reason());
}

void TumIPEdit::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange ||
      Event->type() == QEvent::ToolTipChange || Event->type() == QEvent::CursorChange)
    LayoutOctets();
}

void TumIPEdit::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutOctets();
}

void TumIPEdit::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Picks up what was set without a new layout, such as the alignment or the context menu policy.
  LayoutOctets();
}

void TumIPEdit::MoveFocus(int FromTag, bool Forward) {
  // Tags run in a ring: forward from 4 gives 4 % 4 + 1 = 1, back from 1 gives 3 % 4 + 1 = 4. The
  // focus change makes the octet that is left store its value.
  const int to = Forward ? FromTag % 4 + 1 : (FromTag + 2) % 4 + 1;
  FEdits[to - 1]->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// While the user types, only the octet's text changes; a value that leaves no room for a
// further digit moves on to the next octet.
void TumIPEdit::OctetTextChanged(TumIPMaskEdit* Edit) {
  // A further digit would make 26 into at least 260, while 25 can still become 250 to 255. The
  // caret must be at the end, so that correcting a digit in the middle does not jump away.
  if (!FShowing && Edit->Focused() && OctetTextValue(Edit->text().toStdString()) > 25 &&
      Edit->cursorPosition() == Edit->text().size())
    MoveFocus(Edit->Tag(), true);
  if (OnChange) Guarded("change", [&] { OnChange(this); });
}

// Leaving an octet: its value goes to the address and its text becomes the plain number.
// A pasted text above 255 does not count: the octet keeps its value.
void TumIPEdit::OctetLeft(TumIPMaskEdit* Edit) {
  const int index = Edit->Tag();
  const uint8_t value = OctetValueOnLeave(Edit->text().toStdString(), FOctets[index - 1]);
  SetIP(index, value);
  // SetIP returns at once when the value is unchanged, so the text is put right here too: "007"
  // over a stored 7 becomes "7", and a pasted "300" over 10 goes back to "10".
  const QString text = QString::number(value);
  if (Edit->text() != text) {
    FShowing = true;
    Edit->setText(text);
    FShowing = false;
  }
}

}  // namespace controls
