/*
 * Draws small pieces of controls through QPainter: text, frames, arrows, spin and drop-down
 * buttons, a dotted focus rectangle and disabled images, and shifts colours in lightness. One flag
 * shared by the whole program decides whether buttons go to the Qt style or are built here from a
 * classic edge, a fill and an arrow path. Frame and button routines hand back the rectangle left
 * inside what they drew, so callers can nest one call in the next. The colour code converts RGB to
 * integer hue, lightness and saturation and back.
 */
#include "controls/vt/vt_drawing.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <qdrawutil.h>
#include <algorithm>

#include "controls/vt/vt_types.h"
#include "foundation/format_settings.h"

namespace controls {

namespace {

// Read at each button draw, so a change shows only when a control is next painted; setting it
// repaints nothing.
bool gUseThemes = true;

QPalette AppPalette() { return QApplication::palette(); }

// Glyph direction of a spin direction: 1 -> left, 3 -> right, 4 -> down, others up.
TArrowDirection GlyphOfSpin(int Direction) {
  switch (Direction) {
    case 1: return TArrowDirection::Left;
    case 3: return TArrowDirection::Right;
    case 4: return TArrowDirection::Down;
    default: return TArrowDirection::Up;
  }
}

// Values not listed give the down arrow here, while GlyphOfSpin turns them into up.
QStyle::PrimitiveElement ThemedArrow(int Direction) {
  switch (Direction) {
    case 1: return QStyle::PE_IndicatorArrowLeft;
    case 2: return QStyle::PE_IndicatorSpinUp;
    case 3: return QStyle::PE_IndicatorArrowRight;
    default: return QStyle::PE_IndicatorSpinDown;
  }
}

QStyleOption ThemedOption(const QRect& Rect, bool Hot) {
  QStyleOption option;
  option.rect = Rect;
  option.palette = AppPalette();
  option.state = QStyle::State_Enabled | QStyle::State_Raised;
  if (Hot) option.state |= QStyle::State_MouseOver;
  return option;
}

// The themed button element with an arrow on it.
void DrawThemedButton(QPainter& Canvas, const QRect& Rect, bool Hot, QStyle::PrimitiveElement Arrow) {
  QStyle* style = QApplication::style();
  QStyleOption option = ThemedOption(Rect, Hot);
  style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &Canvas);
  // The arrow gets its own option, two pixels in on each side, to keep it off the button's border.
  QStyleOption arrow = ThemedOption(Rect.adjusted(2, 2, -2, -2), Hot);
  style->drawPrimitive(Arrow, &arrow, &Canvas);
}

void DrawThemedArrow(QPainter& Canvas, const QRect& Rect, QStyle::PrimitiveElement Arrow) {
  QStyleOption option = ThemedOption(Rect, false);
  QApplication::style()->drawPrimitive(Arrow, &option, &Canvas);
}

// Hue, lightness and saturation all run from 0 to 240. The conversions divide by kHlsMax / 6 and /
// 12, so a new value should be a multiple of 12 to keep those exact.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
// Hue stored for greys, 160. ColorHLSToRGB ignores hue when S is 0, so it never shows.
constexpr int kHueUndefined = kHlsMax * 2 / 3;

// One channel as a function of hue: rises from n1 to n2 over the first sixth, holds n2 up to half,
// falls back by two thirds, then stays at n1. With n1 = 0, n2 = 240 and hue 20 the result is (4800
// + 20) / 40 = 120; the added 20 rounds to nearest. Hue is wrapped only once, which covers the 80
// that ColorHLSToRGB adds or subtracts.
int HueToRGB(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6));
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3) return n1 + (((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6));
  return n1;
}

}  // namespace

bool Is24HourClock() {
  const QString format = QString::fromStdString(foundation::FormatSettings().LongTimeFormat);
  // The clock counts as 24-hour when the long time format lacks the am/pm marker in any letter
  // case.
  return !format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
}

bool UseThemes() { return gUseThemes; }
void SetUseThemes(bool Value) { gUseThemes = Value; }

void DrawControlText(const QString& Text, const QWidget* Control, QPainter& Canvas, bool Enabled, int Flags,
                     QRect& Rect, const QFont& Font, bool CalcRect) {
  Canvas.save();
  Canvas.setFont(Font);
  if (Control && Control->layoutDirection() == Qt::RightToLeft) Flags |= Qt::TextForceRightToLeft;
  // Measuring only: nothing is drawn and Rect receives the bounds. The font must already be set,
  // as it decides the size.
  if (CalcRect) {
    QString text = Text;
    // Empty text, or a lone ampersand, is measured with a space added so that the result still has
    // the height of a line.
    if (text.isEmpty() || text == QLatin1String("&")) text += QLatin1Char(' ');
    Rect = Canvas.boundingRect(Rect, Flags, text);
    Canvas.restore();
    return;
  }
  Canvas.setBrush(Qt::NoBrush);
  if (Enabled) {
    Canvas.drawText(Rect, Flags, Text);
  } else {
    const QPalette palette = Control ? Control->palette() : AppPalette();
    // Disabled text looks engraved: a light copy one pixel down and right, then the dark copy over
    // it. The order matters, since the dark one must stay on top.
    Canvas.setPen(palette.color(QPalette::Active, QPalette::Light));
    Canvas.drawText(Rect.translated(1, 1), Flags, Text);
    Canvas.setPen(palette.color(QPalette::Active, QPalette::Dark));
    Canvas.drawText(Rect, Flags, Text);
  }
  Canvas.restore();
}

void DrawFrameLines(QPainter& Canvas, const QRect& Rect, const QColor& Colour, int Sides, int Count,
                    const QColor& SecondColour, QRect& Inner) {
  // Edges with right and bottom exclusive, as the sides are placed.
  int left = Rect.left(), top = Rect.top(), right = Rect.left() + Rect.width(), bottom = Rect.top() + Rect.height();
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  const auto line = [&](const QColor& c, int x1, int y1, int x2, int y2) {
    // Both corners are inclusive here, hence the "- 1" on right and bottom in the calls. Lines
    // without colour or length are skipped.
    if (IsNone(c) || x2 < x1 || y2 < y1) return;
    Canvas.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), c);
  };
  // Each pass draws one ring and moves only the requested sides inwards, even when their colour is
  // none. Right and bottom come last, so the top right and bottom left corners take SecondColour.
  // A 10 by 10 Rect with all sides and Count 2 leaves 6 by 6.
  for (int pass = 0; pass < Count; ++pass) {
    if (Sides & fsLeft) line(Colour, left, top, left, bottom - 1);
    if (Sides & fsTop) line(Colour, left, top, right - 1, top);
    if (Sides & fsRight) line(SecondColour, right - 1, top, right - 1, bottom - 1);
    if (Sides & fsBottom) line(SecondColour, left, bottom - 1, right - 1, bottom - 1);
    if (Sides & fsLeft) ++left;
    if (Sides & fsTop) ++top;
    if (Sides & fsRight) --right;
    if (Sides & fsBottom) --bottom;
  }
  Canvas.restore();
  Inner = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Kind 1 is a single line with a blank pixel inside it, so 20 by 20 leaves 16 by 16. Kind 2 is
// Count adjoining lines, so Count 3 leaves 14 by 14. Other kinds draw nothing and return Rect.
// Without Draw, or with no colour, Inner is still inset, so layout and painting agree.
void FrameInset(QPainter& Canvas, const QRect& Rect, bool Draw, int Kind, int Count, const QColor& Colour,
                QRect& Inner) {
  const QRect rect = Rect;  // Inner may be the caller's Rect
  if (Count <= 0 || Kind == 1) Count = 1;
  Canvas.save();
  switch (Kind) {
    case 1:
      if (Draw && !IsNone(Colour)) {
        QRect unused;
        DrawFrameLines(Canvas, rect, Colour, fsAll, 1, Colour, unused);
      }
      Inner = rect.adjusted(2, 2, -2, -2);
      break;
    case 2:
      if (Draw && !IsNone(Colour)) {
        QRect unused;
        DrawFrameLines(Canvas, rect, Colour, fsAll, Count, Colour, unused);
      }
      Inner = rect.adjusted(Count, Count, -Count, -Count);
      break;
    default:
      Inner = rect;
      break;
  }
  Canvas.restore();
}

void FrameInsetAt(QPainter& Canvas, const QRect& Rect, bool Draw, int Kind, int Count, const QColor& Colour,
                  QRect& Inner) {
  // The frame is made one pixel taller at the bottom, and Inner grows with it.
  FrameInset(Canvas, Rect.adjusted(0, 0, 0, 1), Draw, Kind, Count, Colour, Inner);
}

void FrameInsetTwice(QPainter& Canvas, const QRect& Rect, bool First, QRect& Inner, int Count, const QColor& Colour,
                     int FirstKind, int SecondKind) {
  // Inner is both input and output below, so the second frame lies inside the first. Kinds 2 and 1
  // with Count 1 take 1 + 2 = 3 pixels from each side.
  Inner = Rect;
  if (First) FrameInset(Canvas, Inner, true, FirstKind, Count, Colour, Inner);
  if (SecondKind != 0) FrameInset(Canvas, Inner, true, SecondKind, Count, Colour, Inner);
}

void DrawArrowGlyph(QPainter& Canvas, const QRect& Rect, TArrowDirection Direction, const QColor& Colour) {
  // A triangle of base 2n - 1 and height n, n from the smaller side.
  const int n = std::max(2, std::min(Rect.width(), Rect.height()) / 3);
  // For a 15 by 15 Rect at the origin n is 5 and the centre (7, 7): the up arrow's base runs from
  // x = 3 to 12 at y = 9, its tip at (7.5, 4.5). The half pixels centre the tip over the odd base.
  const QPoint c = Rect.center();
  QPainterPath path;
  switch (Direction) {
    case TArrowDirection::Up:
      path.moveTo(c.x() - n + 1, c.y() + n / 2);
      path.lineTo(c.x() + n - 1 + 1, c.y() + n / 2);
      path.lineTo(c.x() + 0.5, c.y() - n / 2 - 0.5);
      break;
    case TArrowDirection::Down:
      path.moveTo(c.x() - n + 1, c.y() - n / 2 + 1);
      path.lineTo(c.x() + n - 1 + 1, c.y() - n / 2 + 1);
      path.lineTo(c.x() + 0.5, c.y() + n / 2 + 1.5);
      break;
    case TArrowDirection::Left:
      path.moveTo(c.x() + n / 2, c.y() - n + 1);
      path.lineTo(c.x() + n / 2, c.y() + n - 1 + 1);
      path.lineTo(c.x() - n / 2 - 0.5, c.y() + 0.5);
      break;
    case TArrowDirection::Right:
      path.moveTo(c.x() - n / 2 + 1, c.y() - n + 1);
      path.lineTo(c.x() - n / 2 + 1, c.y() + n - 1 + 1);
      path.lineTo(c.x() + n / 2 + 1.5, c.y() + 0.5);
      break;
  }
  path.closeSubpath();
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  Canvas.setPen(Qt::NoPen);
  Canvas.setBrush(Colour);
  Canvas.drawPath(path);
  Canvas.restore();
}

void DrawSpinButton(int Layout, QPainter& Canvas, QRect& Rect, const QColor& FillColour, bool Pressed, bool CustomFill,
                    int Direction) {
  const QPalette palette = AppPalette();
  if (UseThemes()) {
    if (CustomFill && !Pressed) {
      Canvas.fillRect(Rect, FillColour);
      DrawThemedArrow(Canvas, Rect, ThemedArrow(Direction));
    } else {
      DrawThemedButton(Canvas, Rect, Pressed, ThemedArrow(Direction));
    }
    // Layout plays no part in the themed look; Rect comes back two pixels smaller on each side.
    Rect.adjust(2, 2, -2, -2);
    return;
  }
  QColor fill = FillColour;
  if (CustomFill) {
    if (Pressed) {
      qDrawWinPanel(&Canvas, Rect, palette, false);
      Rect.adjust(2, 2, -2, -2);
    }
    fill = QColor(255, 0, 0);
  } else {
    qDrawWinButton(&Canvas, Rect, palette, false);
    Rect.adjust(2, 2, -2, -2);
    fill = palette.color(QPalette::Button);
  }
  // Applied after the edge has been drawn and before the fill, so the fill covers the two extra
  // pixels on the left, and the one on top for direction 2.
  if (Layout == 4) {
    Rect.setLeft(Rect.left() - 2);
    if (Direction == 2) Rect.setTop(Rect.top() - 1);
  }
  Canvas.fillRect(Rect, fill);
  DrawArrowGlyph(Canvas, Rect, GlyphOfSpin(Direction), palette.color(QPalette::ButtonText));
}

void DrawComboButton(QPainter& Canvas, QRect& Rect, int LeftOffset, const QColor& FillColour, int /*ArrowStyle*/,
                     bool Pressed, bool CustomFill) {
  const QPalette palette = AppPalette();
  if (UseThemes()) {
    // Grown by one here and shrunk by two at the end, so Rect returns one pixel smaller on each
    // side: 20 by 20 becomes 18 by 18.
    Rect.adjust(-1, -1, 1, 1);
    if (CustomFill && !Pressed) {
      Canvas.fillRect(Rect, FillColour);
      QRect arrow = Rect;
      arrow.setLeft(arrow.left() + LeftOffset);
      DrawThemedArrow(Canvas, arrow, QStyle::PE_IndicatorArrowDown);
    } else {
      DrawThemedButton(Canvas, Rect, Pressed, QStyle::PE_IndicatorArrowDown);
    }
    Rect.adjust(2, 2, -2, -2);
    return;
  }
  QColor fill = FillColour;
  if (!CustomFill) {
    qDrawWinButton(&Canvas, Rect, palette, false);
    Rect.adjust(2, 2, -2, -2);
    fill = palette.color(QPalette::Button);
  } else if (Pressed) {
    qDrawWinPanel(&Canvas, Rect, palette, false);
    Rect.adjust(2, 2, -2, -2);
  }
  Canvas.fillRect(Rect, fill);
  // Moved only after the fill, which must cover the whole face. The caller gets back this reduced
  // arrow area.
  Rect.setTop(Rect.top() + 2);
  Rect.setLeft(Rect.left() + LeftOffset);
  DrawArrowGlyph(Canvas, Rect, TArrowDirection::Down, palette.color(QPalette::ButtonText));
}

void DrawFocusRect(QPainter& Canvas, const QRect& Rect) {
  if (Rect.isEmpty()) return;
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  const QColor colour = AppPalette().color(QPalette::WindowText);
  // Every other pixel along the border, as the classic focus rectangle.
  const int right = Rect.left() + Rect.width() - 1, bottom = Rect.top() + Rect.height() - 1;
  for (int x = Rect.left(); x <= right; x += 2) {
    Canvas.fillRect(x, Rect.top(), 1, 1, colour);
    Canvas.fillRect(x, bottom, 1, 1, colour);
  }
  for (int y = Rect.top(); y <= bottom; y += 2) {
    Canvas.fillRect(Rect.left(), y, 1, 1, colour);
    Canvas.fillRect(right, y, 1, 1, colour);
  }
  Canvas.restore();
}

QImage GreyedImage(const QImage& Image) {
  // A null image is returned as it is, before any pixmap is made from it.
  if (Image.isNull()) return Image;
  QStyleOption option;
  option.palette = AppPalette();
  return QApplication::style()
      ->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(Image), &option)
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

THLS ColorRGBToHLS(const QColor& Colour) {
  const int r = Colour.red(), g = Colour.green(), b = Colour.blue();
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  THLS hls;
  hls.L = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  // Greys leave early, which also keeps the divisions below from a zero diff or, for black and
  // white, a zero divisor in the saturation.
  if (cMax == cMin) {
    hls.S = 0;
    hls.H = kHueUndefined;
    return hls;
  }
  const int sum = cMax + cMin, diff = cMax - cMin;
  if (hls.L <= kHlsMax / 2)
    hls.S = (diff * kHlsMax + sum / 2) / sum;
  else
    hls.S = (diff * kHlsMax + (2 * kRgbMax - sum) / 2) / (2 * kRgbMax - sum);
  // Each channel's distance from the largest, scaled to 0..40, a sixth of the hue circle.
  const int rDelta = ((cMax - r) * (kHlsMax / 6) + diff / 2) / diff;
  const int gDelta = ((cMax - g) * (kHlsMax / 6) + diff / 2) / diff;
  const int bDelta = ((cMax - b) * (kHlsMax / 6) + diff / 2) / diff;
  // The largest channel picks the base hue: red 0, green 80, blue 160. For (255, 0, 128) the
  // deltas are 20 for blue and 40 for green, giving -20, which wraps to 220.
  if (r == cMax)
    hls.H = bDelta - gDelta;
  else if (g == cMax)
    hls.H = kHlsMax / 3 + rDelta - bDelta;
  else
    hls.H = 2 * kHlsMax / 3 + gDelta - rDelta;
  if (hls.H < 0) hls.H += kHlsMax;
  if (hls.H > kHlsMax) hls.H -= kHlsMax;
  return hls;
}

// Integer rounding makes the round trip inexact: grey 128 becomes L = 120 and returns as 127.
QColor ColorHLSToRGB(const THLS& Hls) {
  if (Hls.S == 0) {
    const int v = Hls.L * kRgbMax / kHlsMax;
    return QColor(v, v, v);
  }
  // m2 is the highest channel level and m1 the lowest, with L midway. Pure red has L = 120 and S =
  // 240, so m2 = 240 and m1 = 0.
  const int m2 = Hls.L <= kHlsMax / 2 ? (Hls.L * (kHlsMax + Hls.S) + kHlsMax / 2) / kHlsMax
                                      : Hls.L + Hls.S - (Hls.L * Hls.S + kHlsMax / 2) / kHlsMax;
  const int m1 = 2 * Hls.L - m2;
  const auto channel = [&](int hue) {
    return std::clamp((HueToRGB(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax, 0, 255);
  };
  return QColor(channel(Hls.H + kHlsMax / 3), channel(Hls.H), channel(Hls.H - kHlsMax / 3));
}

// Luma is in steps of the 0..240 scale, negative to darken, and the sum is clamped. Red with Luma
// 60 goes from L = 120 to 180 and gives (255, 128, 128). Alpha is not carried over: the result is
// opaque.
QColor ColorAdjustLuma(const QColor& Colour, int Luma) {
  THLS hls = ColorRGBToHLS(Colour);
  hls.L = std::clamp(hls.L + Luma, 0, kHlsMax);
  return ColorHLSToRGB(hls);
}

}  // namespace controls
