// The IPv4 address edit: one framed control holding four small edits, one per octet, with
// painted dots between them. It keeps the four octets, the address as text and the address
// as one 32-bit number (IP1 in the lowest byte, as addresses are stored).
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "controls/edits/edit_rules.h"
#include "controls/vt/vt_types.h"

namespace controls {

class TumIPEdit;

enum class TBorderStyle { bsNone, bsSingle };

// One octet: frameless, centred, at most 3 characters, "0" at first; Tag 1 to 4 tells which.
class TumIPMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  TumIPMaskEdit(TumIPEdit* Owner, int Tag);
  int Tag() const { return FTag; }
  bool Focused() const { return FFocused; }

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  // The keys of an octet before any character reaches it; true when the key is used up.
  bool KeyDown(QKeyEvent* Event);
  void TypedChar(QKeyEvent* Event);

  TumIPEdit* FOwner;
  int FTag;
  bool FFocused = false;
};

class TumIPEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TumIPEdit(QWidget* Owner = nullptr);

  // Octet Index (1 to 4).
  uint8_t IP(int Index) const { return FOctets[Index - 1]; }
  void SetIP(int Index, uint8_t Value);
  uint8_t IP1() const { return IP(1); }
  void SetIP1(uint8_t Value) { SetIP(1, Value); }
  uint8_t IP2() const { return IP(2); }
  void SetIP2(uint8_t Value) { SetIP(2, Value); }
  uint8_t IP3() const { return IP(3); }
  void SetIP3(uint8_t Value) { SetIP(3, Value); }
  uint8_t IP4() const { return IP(4); }
  void SetIP4(uint8_t Value) { SetIP(4, Value); }
  int32_t IPLong() const { return FIPLong; }
  void SetIPLong(int32_t Value);
  QString Text() const { return FText; }
  // A dotted (or comma-separated) address. A text that is not an address changes nothing
  // and gives false; the text already held does nothing.
  bool SetText(const QString& Value);

  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  QColor ColorDisabled() const { return FColorDisabled; }
  void SetColorDisabled(const QColor& Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool Value);

  TumIPMaskEdit* Octet(int Index) const { return FEdits[Index - 1]; }

  TNotifyEvent OnChange;  // sender: the control
  TKeyEvent OnKeyDown;    // sender: the octet
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  friend class TumIPMaskEdit;

  // Cell width and height of an octet from the font.
  QSize CellSize() const;
  QColor Background() const;
  void LayoutOctets();
  void ShowOctet(int Index);
  void Rebuild();
  void MoveFocus(int FromTag, bool Forward);
  void OctetTextChanged(TumIPMaskEdit* Edit);
  void OctetLeft(TumIPMaskEdit* Edit);
  // Runs a handler of the control's events; what it throws is logged and goes no further.
  template <class Handler>
  void Guarded(const char* What, Handler&& Run);

  std::array<TumIPMaskEdit*, 4> FEdits{};
  TIPOctets FOctets{0, 0, 0, 0};
  int32_t FIPLong = 0;
  QString FText;
  Qt::Alignment FAlignment = Qt::AlignHCenter;
  bool FAutoSize = true;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  QColor FColor;
  QColor FColorDisabled;
  bool FCtl3D = true;
  bool FShowing = false;  // octet texts set by the control itself
};

}  // namespace controls
