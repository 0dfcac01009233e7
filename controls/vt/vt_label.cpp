/*
 * Shows its state through the palette's WindowText colour, which the mouse handlers overwrite with
 * one of three stored colours; HotSpot governs only entering and leaving, while a left press or
 * release recolours the label either way.
 */
#include "controls/vt/vt_label.h"

#include <QMouseEvent>

#include "controls/vt/vt_drawing.h"

namespace controls {

// The hover and down colours are derived once from the palette found here; a later palette or
// FontColor change does not recompute them.
TvtLabel::TvtLabel(QWidget* Owner) : QLabel(Owner) {
  setAutoFillBackground(false);
  FFontColor = CurrentFontColor();
  FFontHoverColor = ColorAdjustLuma(FFontColor, -15);
  FFontDownColor = ColorAdjustLuma(FFontColor, -50);
}

void TvtLabel::SetTransparent(bool Value) {
  setAutoFillBackground(!Value);
  update();
}

QColor TvtLabel::CurrentFontColor() const { return palette().color(QPalette::Active, QPalette::WindowText); }

void TvtLabel::SetCurrentFontColor(const QColor& Colour) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Colour);
  setPalette(p);
}

QSize TvtLabel::sizeHint() const {
  QSize size = QLabel::sizeHint();
  // A font that is both bold and italic still adds 2, not 4.
  if (font().bold() || font().italic()) size.rwidth() += 2;
  return size;
}

void TvtLabel::enterEvent(QEnterEvent* Event) {
  QLabel::enterEvent(Event);
  if (FHotSpot) SetCurrentFontColor(FFontHoverColor);
}

void TvtLabel::leaveEvent(QEvent* Event) {
  QLabel::leaveEvent(Event);
  if (FHotSpot) SetCurrentFontColor(FFontColor);
}

void TvtLabel::mousePressEvent(QMouseEvent* Event) {
  QLabel::mousePressEvent(Event);
  Event->accept();  // the release comes back to the label
  if (Event->button() == Qt::LeftButton) SetCurrentFontColor(FFontDownColor);
}

void TvtLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton) SetCurrentFontColor(FFontHoverColor);
}

}  // namespace controls
