/*
 * Turns a byte into text in one of three bases and back. The validator limits what can be typed,
 * TextValue decides whether the text is a byte, and leaving the edit or releasing Enter emits the
 * value read.
 */
#include "controls/hex/hex_byte_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace controls {

THexByteEdit::THexByteEdit(THexByteBase Base, QWidget* Owner) : QLineEdit(Owner), FBase(Base) {
  QString pattern;
  switch (Base) {
    case THexByteBase::Hexadecimal: pattern = QStringLiteral("\\$?[0-9A-Fa-f]{0,2}"); break;
    // The pattern limits digits, not the value: 300 can be typed, but TextValue gives -1 for it
    // and Value() then gives 0.
    case THexByteBase::Decimal: pattern = QStringLiteral("[0-9]{0,3}"); break;
    case THexByteBase::Binary: pattern = QStringLiteral("[01]{0,8}"); break;
  }
  setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
  SetValue(0);
}

QString THexByteEdit::ValueText(THexByteBase Base, int Value) {
  const int v = std::clamp(Value, 0, 255);
  switch (Base) {
    case THexByteBase::Hexadecimal: return QStringLiteral("$%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    case THexByteBase::Decimal: return QString::number(v);
    case THexByteBase::Binary: return QStringLiteral("%1").arg(v, 8, 2, QLatin1Char('0'));
  }
  return {};
}

int THexByteEdit::TextValue(THexByteBase Base, const QString& Text) {
  QString t = Text.trimmed();
  int base = 10;
  switch (Base) {
    case THexByteBase::Hexadecimal:
      // The dollar sign is optional when reading, so "$0A" and "0A" both give 10.
      if (t.startsWith(u'$')) t.remove(0, 1);
      base = 16;
      break;
    case THexByteBase::Decimal: base = 10; break;
    case THexByteBase::Binary: base = 2; break;
  }
  bool ok = false;
  const int v = t.toInt(&ok, base);
  // An empty text fails the conversion and gives -1 as well.
  return ok && v >= 0 && v <= 255 ? v : -1;
}

int THexByteEdit::Value() const { return std::max(0, TextValue(FBase, text())); }

void THexByteEdit::SetValue(int Value) { setText(ValueText(FBase, Value)); }

void THexByteEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // The text is not rewritten here; an unreadable one stays as typed while 0 is emitted.
  emit ValueEntered(Value());
}

void THexByteEdit::keyReleaseEvent(QKeyEvent* Event) {
  QLineEdit::keyReleaseEvent(Event);
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) emit ValueEntered(Value());
}

}  // namespace controls
