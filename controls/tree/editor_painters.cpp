/*
 * Draws still pictures of the in-cell editors with plain painter calls; no editor widget is
 * created. PaintEditorKind is the way in: it refuses input without a set-up, saves the painter,
 * picks a painting routine by kind and restores the painter afterwards. The edit-like kinds share
 * FrameAndText, which fills the box and leaves a strip at the right unfilled, and a button routine
 * then paints over that strip, so the text comes first and the button second. EditTextArea and
 * TimeCellFormat give the matching geometry and time format without painting.
 */
#include "controls/tree/editor_painters.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <cmath>
#include <qdrawutil.h>

#include "controls/tree/virtual_tree.h"
#include "controls/vt/vt_check_box.h"
#include "controls/vt/vt_drawing.h"

namespace controls {

using E = TvtEditorType;

namespace {

// The text of a drawn edit box starts 4 pixels below its top in a string tree.
constexpr int kTextTop = 4;
// Room a right-aligned text leaves for a button, whether or not one is drawn.
constexpr int kButtonReserve = 20;

// Without a set-up these three helpers answer enabled, button-face colour and frame visible.
// EditTextArea relies on this, since it does not test Setup itself.
bool Enabled(const TEditorPaintInput& In) { return !In.Setup || In.Setup->Enabled; }
QColor FrameColour(const TEditorPaintInput& In) { return In.Setup ? In.Setup->FrameColor : SysColor(TSysColor::clBtnFace); }
bool FrameShown(const TEditorPaintInput& In) { return !In.Setup || In.Setup->FrameVisible; }

// The inside of the frame (drawn when the set-up shows it).
QRect Framed(QPainter& Canvas, const TEditorPaintInput& In) {
  if (!FrameShown(In)) return In.Rect;
  QRect inner;
  FrameInset(Canvas, In.Rect, true, 2, 1, FrameColour(In), inner);
  return inner;
}

// The frame and the text of an edit box; the text area it used.
QRect FrameAndText(QPainter& Canvas, const TEditorPaintInput& In, bool HasButton, int ExtraLeft = 0,
                   int ButtonReserve = -1) {
  QRect area = Framed(Canvas, In);
  // Without a frame the text moves in one pixel, to make up for the missing border.
  int left = FrameShown(In) ? 0 : 1;
  left += ExtraLeft;
  // A negative ButtonReserve means the scroll bar width. The strip cut off here is neither filled
  // nor used for text, so the caller has to paint a button there.
  if (HasButton) area.setRight(area.right() - (ButtonReserve >= 0 ? ButtonReserve : EditorButtonWidth()));
  Canvas.fillRect(area, In.Brush);
  Canvas.save();
  Canvas.setFont(In.Font);
  Canvas.setPen(Enabled(In) ? In.FontColor : SysColor(TSysColor::clGrayText));
  QRect text = area;
  text.setTop(In.StringTree ? area.top() + kTextTop : area.top());
  int flags = Qt::TextSingleLine;  // no prefix processing: "&" shows as it is
  switch (In.Alignment) {
    case TAlignment::taRightJustify:
      // The right edge is measured from the whole editor rectangle, not from the area less its
      // button. With a TextMargin of 4 the text ends 4 + 20 + 2 = 26 pixels before
      // In.Rect.right(), with or without a button.
      text.setRight(In.Rect.right() - (In.TextMargin + kButtonReserve + 2));
      text.setLeft(area.left() + left);
      flags |= Qt::AlignRight;
      break;
    case TAlignment::taCenter:
      text.setLeft(area.left() + left);
      flags |= Qt::AlignHCenter;
      break;
    default:
      text.setLeft(area.left() + left + (In.RightToLeft ? In.TextMargin : In.TextMargin + 2));
      flags |= Qt::AlignLeft;
      break;
  }
  flags |= In.StringTree ? Qt::AlignTop : Qt::AlignVCenter;
  // Text that is too long is cut at the area's edge and cannot run under the button. The restore
  // below also removes this clip.
  Canvas.setClipRect(area);
  Canvas.drawText(text, flags, In.Text);
  Canvas.restore();
  return area;
}

// A drop-down button inside the frame at the right.
void DropDownButton(QPainter& Canvas, const TEditorPaintInput& In, const QRect& Box, bool Flat) {
  const int inset = FrameShown(In) ? 1 : 2;
  // QRect::right() is the last pixel inside, hence the + 1. With a right edge of 99, an inset of 1
  // and a width of 17 the button starts at 82 and ends at 98, just inside the frame.
  QRect button(Box.right() - inset - EditorButtonWidth() + 1, Box.top() + inset, EditorButtonWidth(),
               Box.height() - 2 * inset);
  const bool enabled = Enabled(In) && In.TreeEnabled && In.ColumnEnabled;
  if (Flat) {
    Canvas.fillRect(button, SysColor(TSysColor::clBtnFace));
    DrawArrowGlyph(Canvas, button, TArrowDirection::Down,
                   enabled ? SysColor(TSysColor::clWindowText) : SysColor(TSysColor::clBtnShadow));
    return;
  }
  DrawComboButton(Canvas, button, 0, SysColor(TSysColor::clBtnFace), 0, false, false);
  // This button is drawn in its normal state, and a translucent white veil over it then gives the
  // disabled look. The flat button greys its arrow instead.
  if (!enabled) Canvas.fillRect(button, QColor(255, 255, 255, 96));
}

// The button painter of the framework: framed, popup border on the face colour, picture
// at the left, caption centred and word-wrapped.
void ButtonFace(QPainter& Canvas, const TEditorPaintInput& In, const QRect& R, const QString& Caption,
                const QColor& CaptionColour, const QFont& Font, const QImage* Picture = nullptr) {
  QRect inner;
  FrameInsetTwice(Canvas, R, true, inner, 1, FrameColour(In), FrameShown(In) ? 1 : 0, 0);
  Canvas.fillRect(inner, SysColor(TSysColor::clBtnFace));
  Canvas.setPen(SysColor(TSysColor::clBtnShadow));
  Canvas.setBrush(Qt::NoBrush);
  // A one-pixel pen makes drawRect cover one column and one row more than the rectangle's size, so
  // the size is reduced by one to keep the border inside.
  Canvas.drawRect(inner.adjusted(0, 0, -1, -1));
  if (Picture && !Picture->isNull())
    Canvas.drawImage(QPoint(inner.left() + 7, inner.top() + (inner.height() - Picture->height()) / 2), *Picture);
  Canvas.save();
  Canvas.setFont(Font);
  // A disabled tree overrides the caller's caption colour. The caption is centred in the whole
  // face, so a picture at the left does not push it aside.
  Canvas.setPen(In.TreeEnabled ? CaptionColour : SysColor(TSysColor::clBtnShadow));
  Canvas.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextExpandTabs, Caption);
  Canvas.restore();
}

// The glyph button face: the picture placed by the set-up's alignment.
void GlyphButtonFace(QPainter& Canvas, const TEditorPaintInput& In) {
  QRect inner;
  FrameInsetTwice(Canvas, In.Rect, true, inner, 1, FrameColour(In), FrameShown(In) ? 1 : 0, 0);
  qDrawWinButton(&Canvas, inner, QApplication::palette(), false);
  const QImage* picture = In.Setup ? In.Setup->Glyph : nullptr;
  // Leaving here also covers a missing set-up, because picture is then null; the switch below may
  // therefore read In.Setup.
  if (!picture || picture->isNull()) return;
  const int y = inner.top() + (inner.height() - picture->height()) / 2;
  switch (In.Setup->HorzAlignment) {
    case TAlignment::taLeftJustify: Canvas.drawImage(QPoint(inner.left() + 7, y), *picture); break;
    case TAlignment::taCenter:
      Canvas.drawImage(QPoint(inner.left() + (inner.width() - picture->width()) / 2, y), *picture);
      break;
    // Any other alignment stretches the picture over the whole inside of the frame and ignores y.
    default: Canvas.drawImage(inner, *picture); break;
  }
}

// Translates the editor input into the cell record that the check box and radio button drawing
// routines take. Setup must not be null; PaintEditorKind has tested it.
void CheckOrRadio(QPainter& Canvas, const TEditorPaintInput& In, bool Radio) {
  const TvtEditorPaintSetup& s = *In.Setup;
  TCheckCellPaint p;
  p.Height = In.Rect.height();
  p.Width = In.Rect.width();
  p.Text = In.Text;
  p.Font = In.Font;
  p.FontColor = In.FontColor;
  p.HorzAlignment = s.HorzAlignment;
  p.RightToLeft = s.BiDiMode == Qt::RightToLeft;
  p.Background = In.Brush;
  p.FrameColor = s.FrameColor;
  p.FrameVisible = s.FrameVisible;
  p.CheckRectThickness = s.CheckRectThickness;
  p.CheckRectColor = s.CheckRectColor;
  // A disabled node greys a check box but not a radio button, which follows the set-up alone.
  p.Enabled = s.Enabled && (Radio || !In.NodeDisabled);
  p.Checked = s.Checked();
  Radio ? DrawRadioButtonCell(p, In.Rect, Canvas) : DrawCheckBoxCell(p, In.Rect, Canvas);
}

// The hot button: 18 pixels at the right, the selection colour as face, the hot colour
// while the pointer is on the row's cell.
void HotButton(QPainter& Canvas, const TEditorPaintInput& In, const QRect& Box) {
  // Only the rightmost 18 pixels of Box are painted; the rest is left to the caller. The combo box
  // passes its rectangle less one pixel on each side, which keeps the button off the frame.
  const QRect button(Box.right() - 18 + 1, Box.top(), 18, Box.height());
  Canvas.fillRect(button, In.Hot ? In.HotColor : In.FocusedSelectionColor);
  Canvas.setPen(FrameColour(In));
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawRect(button.adjusted(0, 0, -1, -1));
  DrawArrowGlyph(Canvas, button, TArrowDirection::Down, Enabled(In) ? QColor(Qt::white) : SysColor(TSysColor::clGrayText));
}

// Two arrow buttons in a column as wide as the scroll bar plus one, at the right of the frame.
void SpinColumn(QPainter& Canvas, const TEditorPaintInput& In, const QRect& Box) {
  const QRect inner = FrameShown(In) ? Box.adjusted(1, 1, -1, -1) : Box;
  const int width = EditorButtonWidth() + 1;
  // The halves are rounded down. An inside 22 pixels high gives two buttons of 11; one of 23 also
  // gives 11 each and leaves the last row free.
  const int half = inner.height() / 2;
  QRect up(inner.right() - width + 1, inner.top(), width, half);
  QRect down(up.left(), up.bottom() + 1, width, half);
  const bool odd = In.DefaultNodeHeight % 2 != 0;
  // The lower button loses its bottom row when the node height is odd without horizontal grid
  // lines, or even with them. With a height of 24 and grid lines, a lower button of 11 rows
  // shrinks to 10.
  if ((!In.HorzGridLines && odd) || (In.HorzGridLines && !odd)) down.setBottom(down.bottom() - 1);
  DrawSpinButton(0, Canvas, up, SysColor(TSysColor::clBtnFace), false, true, 2);
  DrawSpinButton(0, Canvas, down, SysColor(TSysColor::clBtnFace), false, true, 4);
}

// Decides by the same flag as TimeCellFormat, so the text shift in TimeField agrees with the
// format the cell is shown with.
bool TwelveHour(const TvtEditorPaintSetup& S) {
  return S.Time_FollowSystemFormat ? !Is24HourClock() : S.TimeFormat_String().contains(QLatin1String("AMPM"));
}

void TimeField(QPainter& Canvas, const TEditorPaintInput& In) {
  const TvtEditorPaintSetup& s = *In.Setup;
  // "9:30 AM" has a colon as its second character and counts as one digit, while "12:30 AM" does
  // not. Testing the size first keeps at(0) and at(1) within the text; empty text counts as one
  // digit too.
  const bool oneDigitHour = In.Text.size() < 2 || !In.Text.at(0).isDigit() || !In.Text.at(1).isDigit();
  // In twelve-hour format a one-digit hour is moved 3 pixels to the right. The spin column is
  // drawn last, so it covers whatever part of the focus rectangle it overlaps.
  const QRect area = FrameAndText(Canvas, In, true, TwelveHour(s) && oneDigitHour ? 3 : 0);
  if (s.FocusRect) DrawFocusRect(Canvas, In.FocusRectFitToEditor ? In.Rect.adjusted(-1, -1, 1, 1) : area.adjusted(-2, -2, 2, 2));
  SpinColumn(Canvas, In, In.Rect);
}

// The bar and its text, drawn twice: black over the white box, white over the bar.
void PercentBar(QPainter& Canvas, const TEditorPaintInput& In) {
  const TvtEditorPaintSetup& s = *In.Setup;
  // Values above 100 are shown as 100%, so the bar cannot grow beyond its box.
  const int percent = static_cast<int>(std::min<uint32_t>(s.BarPercentage, 100));
  const QString text = QString::number(percent) + QLatin1Char('%');
  QFont font = In.StringTree ? In.Font : QFont(QStringLiteral("Arial"), 9);
  Canvas.save();
  Canvas.setFont(font);
  QRect inner;
  FrameInset(Canvas, In.Rect, false, 2, 1, FrameColour(In), inner);
  const QRect box = inner.adjusted(-1, -1, 1, 1);
  Canvas.setPen(FrameColour(In));
  Canvas.setBrush(Qt::white);
  Canvas.drawRect(box.adjusted(0, 0, -1, -1));
  // Here right and bottom lie one past the last pixel, unlike QRect::right() and QRect::bottom().
  // That is why the rectangles below subtract one more.
  const int left = box.left(), right = box.left() + box.width(), top = box.top(), bottom = box.top() + box.height();
  const int width = box.width();
  if (percent > 0) {
    // The bar keeps two pixels free at either end. In a box 100 wide, 50% gives barRight = left +
    // 48 and fills left + 2 to left + 47. At 1% the maximum yields left + 2, an empty rectangle,
    // so nothing is filled.
    const int barRight = std::max(left + 2, left - 2 + static_cast<int>(std::ceil(width * percent / 100.0)));
    Canvas.fillRect(QRect(QPoint(left + 2, top + 2), QPoint(barRight - 1, bottom - 3)), QColor(0, 0, 0));
  }
  const int textWidth = Canvas.fontMetrics().horizontalAdvance(text);
  // The text starts two pixels after base. Right-aligned in a box 100 wide, a text of 30 gets base
  // = left + 66 and covers left + 68 to left + 97, which is the last column the clip below lets
  // through.
  const int base = s.TextAlignment == TAlignment::taRightJustify ? right - textWidth - 4
                   : s.TextAlignment == TAlignment::taCenter     ? left + (width - textWidth) / 2
                                                                 : left + 2;
  // drawText with a point takes the baseline, so the ascent is added to put the top of the text 5
  // pixels below the editor's top.
  const QPoint at(base + 2, In.Rect.top() + 5 + Canvas.fontMetrics().ascent());
  Canvas.setClipRect(QRect(QPoint(base, top + 1), QPoint(right - 3, bottom - 2)));
  Canvas.setPen(Qt::black);
  Canvas.drawText(at, text);
  // Rounded down where the bar is rounded up. In a box 101 wide at 50% the bar ends before left +
  // 49 and the white text before left + 48, so white never reaches past the bar.
  const int whiteRight = left - 2 + static_cast<int>(std::floor(width * percent / 100.0));
  // Setting a clip rectangle replaces the previous one. The same text at the same point is now
  // painted over in white only where the bar lies.
  Canvas.setClipRect(QRect(QPoint(base, top + 1), QPoint(whiteRight - 1, bottom - 2)));
  Canvas.setPen(Qt::white);
  Canvas.drawText(at, text);
  Canvas.restore();
}

// The menu button face, drawn off-screen and copied in one block.
void MenuButtonFace(QPainter& Canvas, const TEditorPaintInput& In) {
  const TvtMenuButtonPaintSetup& m = In.Setup->MenuButton;
  QImage image(In.Rect.size(), QImage::Format_ARGB32);
  // The cell colour stays visible in the margin between the image's edge and the inset face.
  image.fill(In.Brush);
  QPainter p(&image);
  const bool hot = m.MouseOverButton && m.HotTrack;
  const bool pressed = m.Down || m.State != 0;
  // A pressed button has a face one pixel smaller on each side: the inset is 3 or 4 when idle and
  // 4 or 5 when pressed.
  const int inset = (m.Flat ? 3 : 4) + (pressed ? 1 : 0);
  // The hot colour wins, then a valid default colour, then the system's button face.
  const QColor face = hot ? m.HotTrackColor : m.DefaultColor.isValid() ? m.DefaultColor : SysColor(TSysColor::clBtnFace);
  const QRect all(QPoint(0, 0), In.Rect.size());
  const QRect faceRect = all.adjusted(inset, inset, -inset, -inset);
  if (m.Down && m.ShowDownPattern) {
    // The latched-down pattern: face colour with dots where row and column agree in parity.
    const QColor dots = face == QColor(192, 192, 192) ? QColor(128, 128, 128) : QColor(192, 192, 192);
    QImage pattern(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pattern.setPixelColor(x, y, (x % 2) == (y % 2) ? dots : face);
    p.fillRect(faceRect, QBrush(pattern));
  } else {
    p.fillRect(faceRect, face);
  }
  const QColor light = face.lighter(130), dark = face.darker(150);
  // The order sets the priority: a pressed flat button gets the sunken edge even while hot, and a
  // flat button that is neither pressed nor hot gets no edge at all.
  if (pressed && m.Flat) {
    qDrawShadeRect(&p, all.adjusted(1, 1, -1, -1), QApplication::palette(), true, 1);
  } else if (hot) {
    THLS hls = ColorRGBToHLS(face);
    // Turns the hue half way round a circle of 240 steps, so 40 becomes 160 and 200 becomes 80.
    // Fixed saturation and lightness then make the outline independent of how pale or dark the
    // face is.
    hls.H = (hls.H + (hls.H >= 120 ? -120 : 120)) % 240;
    hls.S = 220;
    hls.L = 180;
    p.setPen(ColorHLSToRGB(hls));
    p.drawRect(all.adjusted(1, 1, -2, -2));
  } else if (!m.Flat) {
    p.setPen(light);
    p.drawLine(all.left() + 1, all.top() + 1, all.right() - 1, all.top() + 1);
    p.drawLine(all.left() + 1, all.top() + 1, all.left() + 1, all.bottom() - 1);
    p.setPen(dark);
    p.drawLine(all.left() + 1, all.bottom() - 1, all.right() - 1, all.bottom() - 1);
    p.drawLine(all.right() - 1, all.top() + 1, all.right() - 1, all.bottom() - 1);
  }
  // Caption, in the text style (disabled: engraved).
  p.setFont(m.Font);
  // The 18 pixels at the right are kept free even when no arrow is shown. A margin of zero or less
  // counts as 4.
  QRect text = all.adjusted(m.Margin > 0 ? m.Margin : 4, 0, -18, 0);
  const int flags = Qt::AlignVCenter | (m.Alignment == TAlignment::taCenter         ? Qt::AlignHCenter
                                        : m.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                                    : Qt::AlignLeft);
  // Both branches draw their offset copy first and leave the pen set for the caption itself, which
  // is drawn over it after the branches. A disabled button ignores TextStyle.
  if (!m.Enabled) {
    p.setPen(SysColor(TSysColor::clBtnFace).lighter(150));
    p.drawText(text.translated(1, 1), flags, m.Caption);
    p.setPen(SysColor(TSysColor::clBtnShadow));
  } else {
    if (m.TextStyle == TTextStyle::tsRaised || m.TextStyle == TTextStyle::tsShadow) {
      p.setPen(m.TextStyle == TTextStyle::tsRaised ? m.TextHighlightColor : m.TextShadowColor);
      const int d = m.TextShadowDepth;
      p.drawText(text.translated(m.TextStyle == TTextStyle::tsRaised ? -1 : d, m.TextStyle == TTextStyle::tsRaised ? -1 : d),
                 flags, m.Caption);
    } else if (m.TextStyle == TTextStyle::tsRecessed) {
      p.setPen(m.TextHighlightColor);
      p.drawText(text.translated(1, 1), flags, m.Caption);
    }
    p.setPen(SysColor(TSysColor::clWindowText));
  }
  p.drawText(text, flags, m.Caption);
  if (m.ShowArrow) {
    // 7 x 4 triangle, centred 9 pixels from the right (a pixel up and left when not pressed).
    const int cx = all.right() - 9 - (pressed ? 0 : 1);
    const int cy = all.center().y() - (pressed ? 0 : 1);
    p.setPen(Qt::NoPen);
    p.setBrush(m.Enabled ? SysColor(TSysColor::clWindowText) : SysColor(TSysColor::clBtnShadow));
    // Filled without a pen, the polygon leaves out its right and bottom edges, so corners 7 apart
    // and 4 apart give 7 columns and 4 rows.
    const QPoint triangle[3] = {QPoint(cx - 3, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 2)};
    p.drawPolygon(triangle, 3);
  }
  // The painter has to finish on the image before the image is read for the copy.
  p.end();
  Canvas.drawImage(In.Rect.topLeft(), image);
}

}  // namespace

// Asks the current style on each call, so the width follows a change of style; a QApplication must
// exist.
int EditorButtonWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Works out the area without a painter. For a framed rectangle from 0 to 99 and a button of 17 the
// area runs from 1 to 98 - 17 = 81.
QRect EditTextArea(const TEditorPaintInput& In, bool HasButton) {
  QRect area = FrameShown(In) ? In.Rect.adjusted(1, 1, -1, -1) : In.Rect;
  if (HasButton) area.setRight(area.right() - EditorButtonWidth());
  return area;
}

QString TimeCellFormat(const TvtEditorPaintSetup& Setup) {
  if (!Setup.Time_FollowSystemFormat) return Setup.TimeFormat_String();
  return Is24HourClock() ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AMPM");
}

bool PaintEditorKind(TvtEditorType Kind, QPainter& Canvas, const TEditorPaintInput& In) {
  // Returns before the save, so save and restore stay paired; a caller gets the same false as for
  // a kind that is not painted.
  if (!In.Setup) return false;
  const TvtEditorPaintSetup& s = *In.Setup;
  // Several routines below leave their pen, brush or font changed and count on the restore at the
  // end.
  Canvas.save();
  bool painted = true;
  switch (Kind) {
    case E::vc_CheckBox: CheckOrRadio(Canvas, In, false); break;
    case E::vc_RadioButton: CheckOrRadio(Canvas, In, true); break;
    case E::vc_Button: ButtonFace(Canvas, In, In.Rect, In.Text, In.FontColor, In.Font); break;
    case E::Rz_Button:
      // This kind ignores In.FontColor and takes black or a light grey from the set-up's Enabled.
      ButtonFace(Canvas, In, In.Rect, In.Text, s.Enabled ? QColor(Qt::black) : QColor(200, 200, 200), In.Font);
      break;
    case E::Rz_BitButton: ButtonFace(Canvas, In, In.Rect, In.Text, In.FontColor, In.Font, s.Glyph); break;
    case E::png_BitButton: GlyphButtonFace(Canvas, In); break;
    case E::vc_HotButton: HotButton(Canvas, In, In.Rect); break;
    case E::vc_PercentBar: PercentBar(Canvas, In); break;
    case E::Rz_Edit:
    case E::Tms_EditButton:
    case E::vt_UnicodeEdit:
    case E::Rz_NumericEdit:
    case E::Rz_MaskEdit: FrameAndText(Canvas, In, false); break;
    case E::Rz_ButtonEdit: {
      FrameAndText(Canvas, In, true);
      // The button is a fixed 17 by 19 pixels, centred vertically: in a cell 24 high it starts (24
      // - 19) / 2 = 2 pixels down.
      const QRect button(In.Rect.right() - 17 + 1, In.Rect.top() + (In.Rect.height() - 19) / 2, 17, 19);
      QFont font(QStringLiteral("Arial Black"));
      font.setPointSize(6);
      ButtonFace(Canvas, In, button, QStringLiteral("..."), In.FontColor, font);
      break;
    }
    case E::Rz_SpinEdit:
      FrameAndText(Canvas, In, true);
      SpinColumn(Canvas, In, In.Rect);
      break;
    case E::Rz_TimeSpinEdit: TimeField(Canvas, In); break;
    case E::Tms_CheckListEdit:
      FrameAndText(Canvas, In, true, 0, kButtonReserve);
      DropDownButton(Canvas, In, In.Rect, false);
      break;
    case E::Rz_DateTimeEdit:
    case E::Rz_DateTimePicker:
    case E::Rz_ComboBox:
    case E::Tms_TreeComboBox:
    case E::vc_ComboBox: {
      // A copy, because height and brush are changed for this box only and In is constant.
      TEditorPaintInput box = In;
      const bool raize = Kind == E::Rz_ComboBox || Kind == E::Tms_TreeComboBox;
      const TComboBoxStyle style = s.ComboBoxStyle;
      if (raize)
        box.Rect.setHeight(std::min(In.Rect.height(), style == TComboBoxStyle::csDropDown ||
                                                              style == TComboBoxStyle::csDropDownList
                                                          ? 23
                                                          : 22));
      if (style == TComboBoxStyle::csDropDownList) box.Brush = SysColor(TSysColor::clBtnFace);
      const bool ownerDrawn =
          style == TComboBoxStyle::csOwnerDrawFixed || style == TComboBoxStyle::csOwnerDrawVariable;
      FrameAndText(Canvas, box, true, ownerDrawn ? 1 : 0);
      if (Kind == E::vc_ComboBox)
        HotButton(Canvas, box, box.Rect.adjusted(1, 1, -1, -1));
      else
        DropDownButton(Canvas, box, box.Rect, raize);
      break;
    }
    case E::Rz_MenuButton: MenuButtonFace(Canvas, In); break;
    // Kinds without a picture leave the canvas untouched, but still pass through the restore
    // below.
    default: painted = false; break;
  }
  Canvas.restore();
  return painted;
}

}  // namespace controls
