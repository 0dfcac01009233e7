// A byte edit: one byte in hexadecimal ("$00"), decimal or binary (eight digits), 0..255.
#pragma once

#include <QLineEdit>

namespace controls {

enum class THexByteBase { Hexadecimal, Decimal, Binary };

class THexByteEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit THexByteEdit(THexByteBase Base, QWidget* Owner = nullptr);

  THexByteBase Base() const { return FBase; }
  // The value the text spells (held to 0..255; 0 when it spells none).
  int Value() const;
  void SetValue(int Value);
  // The text of a value in Base: "$0A", "10", "00001010".
  static QString ValueText(THexByteBase Base, int Value);
  // The value of a text in Base, or -1 when it is none (or above 255).
  static int TextValue(THexByteBase Base, const QString& Text);

 signals:
  // The edit lost the focus, or Enter was released in it: the value is to be written.
  void ValueEntered(int Value);

 protected:
  void focusOutEvent(QFocusEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  THexByteBase FBase;
};

}  // namespace controls
