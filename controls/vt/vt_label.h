// The hover label: a transparent label whose font colour darkens while the pointer is over
// it (HotSpot) and darkens further while the left button is down.
#pragma once

#include <QLabel>

namespace controls {

class TvtLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TvtLabel(QWidget* Owner = nullptr);

  // Each setter only stores the value; none of them recolours the font.
  QColor FontDownColor() const { return FFontDownColor; }
  void SetFontDownColor(const QColor& Value) { FFontDownColor = Value; }
  QColor FontHoverColor() const { return FFontHoverColor; }
  void SetFontHoverColor(const QColor& Value) { FFontHoverColor = Value; }
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& Value) { FFontColor = Value; }
  bool HotSpot() const { return FHotSpot; }
  void SetHotSpot(bool Value) { FHotSpot = Value; }
  bool Transparent() const { return !autoFillBackground(); }
  void SetTransparent(bool Value);

  // The colour the font is drawn in now.
  QColor CurrentFontColor() const;

  // A bold or italic font makes the label 2 pixels wider.
  QSize sizeHint() const override;

 protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void SetCurrentFontColor(const QColor& Colour);

  QColor FFontDownColor;
  QColor FFontHoverColor;
  QColor FFontColor;
  bool FHotSpot = true;
};

}  // namespace controls
