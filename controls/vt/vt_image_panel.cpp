/*
 * Paints a picture and a caption in one of two ways. With either bevel set, paintEvent hands over
 * to PaintStandardPanel, which draws bevels, colour and caption but no picture; otherwise it lays
 * down the background, the picture and the trimmed caption in that order. A new picture runs
 * through the virtual PictureChanged, which first fits the size and then fills in a caption
 * position that is still negative.
 */
#include "controls/vt/vt_image_panel.h"

#include <QPainter>
#include <qdrawutil.h>

#include "controls/vt/vt_skins.h"

namespace controls {

namespace {

// A panel's caption is centred unless it is set to the left or the right.
Qt::Alignment PanelHorizontalOf(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return Qt::AlignLeft;
    case TAlignment::taRightJustify: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
  }
}

}  // namespace

TvtCustomPanel::TvtCustomPanel(QWidget* Owner) : QWidget(Owner) {
  // The panel paints all of itself, or lets its parent show through when Transparent.
  setAutoFillBackground(false);
  update();
}

void TvtCustomPanel::SetPicture(const QImage& Value) {
  FPicture = Value;
  PictureChanged();
  update();
}

void TvtCustomPanel::SetTransparent(bool Value) {
  FTransparent = Value;
  update();
}

// Switching it on with a picture loaded resizes at once; switching it off keeps the present size.
void TvtCustomPanel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  if (!FPicture.isNull()) AdjustToPicture();
}

void TvtCustomPanel::SetCaptionPosX(int Value) {
  FCaptionPosX = Value;
  DefaultCaptionPos();
  update();
}

void TvtCustomPanel::SetCaptionPosY(int Value) {
  FCaptionPosY = Value;
  DefaultCaptionPos();
  update();
}

void TvtCustomPanel::SetDrawStyle(TvtDrawStyle Value) {
  FDrawStyle = Value;
  update();
}

void TvtCustomPanel::SetCaption(const QString& Value) {
  FCaption = Value;
  update();
}

void TvtCustomPanel::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  update();
}

QColor TvtCustomPanel::Color() const { return palette().color(QPalette::Window); }

void TvtCustomPanel::SetColor(const QColor& Value) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Value);
  setPalette(p);
  update();
}

void TvtCustomPanel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  update();
}

void TvtCustomPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  update();
}

void TvtCustomPanel::SetBevelWidth(int Value) {
  FBevelWidth = Value;
  update();
}

void TvtCustomPanel::SetBorderWidth(int Value) {
  FBorderWidth = Value;
  update();
}

void TvtCustomPanel::PictureChanged() {
  if (!FPicture.isNull() && FAutoSize) AdjustToPicture();
  DefaultCaptionPos();
  update();
}

// Takes the picture's size on the axes that docking leaves free: alTop and alBottom keep the
// width, alLeft and alRight the height, alClient both. Callers make sure there is a picture, since
// a null one would give size 0.
void TvtCustomPanel::AdjustToPicture() {
  if (!FAutoSize) return;
  int w = width(), h = height();
  if (FAlign != TAlign::alTop && FAlign != TAlign::alBottom && FAlign != TAlign::alClient) w = FPicture.width();
  if (FAlign != TAlign::alLeft && FAlign != TAlign::alRight && FAlign != TAlign::alClient) h = FPicture.height();
  resize(w, h);
}

// Replaces negative positions only. A 32 by 32 picture with a font 16 high gives X = 36 and Y =
// 16, beside the picture at its lower edge. The result is stored, so a later picture does not move
// it. With a picture lower than the font Y stays negative, and paintEvent then centres the caption
// vertically.
void TvtCustomPanel::DefaultCaptionPos() {
  if (FCaptionPosX < 0) FCaptionPosX = FPicture.width() + 4;
  if (FCaptionPosY < 0) FCaptionPosY = FPicture.height() - fontMetrics().height();
}

// Works inwards, shrinking the rectangle after each ring: with both bevels 1 wide and a border of
// 2, the fill and the caption start 1 + 2 + 1 = 4 pixels from the edge. Transparent has no effect
// here.
void TvtCustomPanel::PaintStandardPanel(QPainter& Canvas) {
  QRect r = rect();
  if (FBevelOuter != TBevelCut::bvNone) {
    qDrawShadePanel(&Canvas, r, palette(), FBevelOuter == TBevelCut::bvLowered, FBevelWidth);
    r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
  }
  r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  if (FBevelInner != TBevelCut::bvNone) {
    qDrawShadePanel(&Canvas, r, palette(), FBevelInner == TBevelCut::bvLowered, FBevelWidth);
    r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
  }
  Canvas.fillRect(r, Color());
  Canvas.setPen(palette().color(QPalette::WindowText));
  Canvas.drawText(r, PanelHorizontalOf(FAlignment) | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
}

void TvtCustomPanel::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (FBevelInner != TBevelCut::bvNone || FBevelOuter != TBevelCut::bvNone) {
    PaintStandardPanel(canvas);
    return;
  }
  // Transparent: the parent has painted beneath this panel already.
  if (!FTransparent) canvas.fillRect(rect(), Color());
  if (!FPicture.isNull()) {
    switch (FDrawStyle) {
      case TvtDrawStyle::vtStretch: canvas.drawImage(rect(), FPicture); break;
      case TvtDrawStyle::vtTile: TilePicture(canvas, FPicture, rect()); break;
      default: canvas.drawImage(0, 0, FPicture); break;
    }
  }
  const QString caption = FCaption.trimmed();
  // Leaves FCaptionRect as it was, so CaptionRect may still give the place of an earlier caption.
  if (caption.isEmpty()) return;
  canvas.setFont(font());
  canvas.setBrush(Qt::NoBrush);
  canvas.setPen(palette().color(QPalette::WindowText));
  if (FCaptionPosX < 0 || FCaptionPosY < 0) {
    QRect r = rect();
    // A known X still limits the left side when only Y is negative: X = 4 starts the text area at
    // 6 after the inset below. At -1 the whole width is used.
    if (FCaptionPosX != -1) r.setLeft(r.left() + FCaptionPosX);
    r.adjust(2, 0, -2, 0);
    FCaptionRect = canvas.boundingRect(r, PanelHorizontalOf(FAlignment) | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    canvas.drawText(r, PanelHorizontalOf(FAlignment) | Qt::AlignVCenter | Qt::TextSingleLine, caption);
  } else {
    // With both positions known the caption starts exactly there and the alignment is not used.
    const QRect r(FCaptionPosX, FCaptionPosY, width() - FCaptionPosX, fontMetrics().height());
    FCaptionRect = canvas.boundingRect(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    canvas.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
  }
}

void TvtImagePanel::PictureChanged() {
  // The base goes first, so the handler finds the panel already resized and the caption placed.
  TvtCustomPanel::PictureChanged();
  if (OnPictureChanged) OnPictureChanged(this);
}

}  // namespace controls
