/*
 * Checks the drawing helpers by painting into small images and reading single pixels and the
 * returned inner rectangles. The helpers report the space left inside a frame or button through a
 * rectangle argument, which is compared as closely as the pixels. Some results depend on settings
 * shared by the whole process, the time format and the theme switch, so those tests save the
 * setting first and put it back at the end. The last test needs no image and checks colour
 * arithmetic in hue, luminance and saturation.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_types.h"
#include "foundation/format_settings.h"

namespace controls {
namespace vt_drawing_test {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// The fill is needed because a new QImage holds undefined pixels. The 32-bit format gives colours
// back exactly, so the tests can compare them with ==.
QImage Canvas(int w, int h, QColor fill = QColor(255, 255, 255)) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// An am/pm mark in either case and at either end of the format means a 12-hour clock. The loop
// uses EXPECT, which goes on after a failure, so the saved format is restored even then.
TEST(Is24HourClock, FollowsTheProgramsTimeFormat) {
  const std::string saved = foundation::FormatSettings().LongTimeFormat;
  const std::pair<const char*, bool> table[] = {
      {"hh:nn:ss", true}, {"h:nn:ss am/pm", false}, {"AM/PM hh:nn", false}, {"hh:nn", true}};
  for (const auto& [format, want] : table) {
    foundation::FormatSettings().LongTimeFormat = format;
    EXPECT_EQ(Is24HourClock(), want) << format;
  }
  foundation::FormatSettings().LongTimeFormat = saved;
}

// Left and top take the first colour, right and bottom the second. Each round moves in by one
// pixel on the chosen sides: two rounds turn 8 by 8 at (1, 1) into 4 by 4 at (3, 3), and one round
// on left and top gives 7 by 7 at (2, 2). With clNone the right and bottom lines are not drawn but
// still take up their pixel.
TEST(FrameLines, SidesCountsAndColours) {
  struct Case {
    const char* Name;
    int Sides, Count;
    QColor Second;
    QRect WantInner;
    std::vector<std::pair<QPoint, QColor>> Pixels;
  };
  const QRect rect(1, 1, 8, 8);  // pixels 1..8
  const Case cases[] = {
      {"all sides twice", fsAll, 2, kBlue, QRect(3, 3, 4, 4),
       {{{1, 1}, kRed}, {{2, 5}, kRed}, {{8, 5}, kBlue}, {{7, 5}, kBlue}, {{5, 8}, kBlue}, {{3, 3}, kWhite}}},
      {"left and top once", fsLeft | fsTop, 1, kBlue, QRect(2, 2, 7, 7),
       {{{1, 4}, kRed}, {{4, 1}, kRed}, {{8, 4}, kWhite}, {{4, 8}, kWhite}}},
      {"second colour none", fsAll, 1, clNone, QRect(2, 2, 6, 6),
       {{{1, 4}, kRed}, {{8, 4}, kWhite}, {{4, 8}, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image = Canvas(10, 10);
    QRect inner;
    {
      // The inner block ends the painter before the image is read.
      QPainter p(&image);
      DrawFrameLines(p, rect, kRed, c.Sides, c.Count, c.Second, inner);
    }
    EXPECT_EQ(inner, c.WantInner);
    for (const auto& [point, colour] : c.Pixels) EXPECT_EQ(image.pixelColor(point), colour) << point.x() << "," << point.y();
  }
}

// Kind 1 insets by 2 whatever the count, and kind 2 by the count, but at least 1. The inset is the
// same when nothing is drawn, so a layout does not shift when the frame is switched off.
TEST(FrameInset, KindsDrawFlagAndColour) {
  struct Case {
    const char* Name;
    bool Draw;
    int Kind, Count;
    QColor Colour;
    QRect WantInner;
    bool WantDrawn;
  };
  const QRect rect(0, 0, 12, 12);
  const Case cases[] = {
      {"kind 0: no frame", true, 0, 3, kRed, rect, false},
      {"kind 1: one pixel, inside shrunk by 2", true, 1, 5, kRed, QRect(2, 2, 8, 8), true},
      {"kind 2: count lines", true, 2, 3, kRed, QRect(3, 3, 6, 6), true},
      {"kind 2 with count 0 counts 1", true, 2, 0, kRed, QRect(1, 1, 10, 10), true},
      {"not drawn without the flag", false, 2, 2, kRed, QRect(2, 2, 8, 8), false},
      {"not drawn in clNone", true, 1, 1, clNone, QRect(2, 2, 8, 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image = Canvas(12, 12);
    QRect inner;
    {
      QPainter p(&image);
      FrameInset(p, rect, c.Draw, c.Kind, c.Count, c.Colour, inner);
    }
    EXPECT_EQ(inner, c.WantInner);
    EXPECT_EQ(image.pixelColor(0, 6) == kRed, c.WantDrawn);
    // The second pixel tells the kinds apart: kind 1 draws one line and leaves its second pixel
    // blank, while kind 2 fills it from a count of 2 on.
    EXPECT_EQ(image.pixelColor(1, 6), c.Kind == 2 && c.Count >= 2 && c.Draw ? kRed : kWhite);
  }

  QImage image = Canvas(12, 12);
  QPainter p(&image);
  QRect inner;
  FrameInsetAt(p, QRect(0, 0, 10, 10), true, 2, 1, kRed, inner);
  // The frame goes round 10 by 11 pixels, and one line on each side leaves 8 by 9.
  EXPECT_EQ(inner, QRect(1, 1, 8, 9));  // the framed rectangle is one pixel taller
  // With a last argument of 0 just the first inset of 2 applies. The last call passes 1 and gets 2
  // + 2 = 4 on each side. In the call between, the false flag drops the first inset altogether,
  // and 1 pixel remains from the second.
  FrameInsetTwice(p, QRect(0, 0, 12, 12), true, inner, 1, kBlue, 1, 0);
  EXPECT_EQ(inner, QRect(2, 2, 8, 8));
  FrameInsetTwice(p, QRect(0, 0, 12, 12), false, inner, 1, kBlue, 1, 2);
  EXPECT_EQ(inner, QRect(1, 1, 10, 10));
  FrameInsetTwice(p, QRect(0, 0, 12, 12), true, inner, 1, kBlue, 1, 1);
  EXPECT_EQ(inner, QRect(4, 4, 4, 4));
}

// The first half measures: the last argument true makes the call write the needed size into the
// rectangle. A lone "&" must measure like "& ", and an empty text still gets the height of one
// line instead of collapsing.
TEST(ControlText, CalculatedRectanglesAndTheDisabledLook) {
  const QFont font = testing::CrispFont();
  QImage image = Canvas(120, 40);
  QPainter p(&image);
  QRect amp(0, 0, 100, 20), ampBlank(0, 0, 100, 20), empty(0, 0, 100, 20);
  DrawControlText(QStringLiteral("&"), nullptr, p, true, Qt::TextShowMnemonic, amp, font, true);
  DrawControlText(QStringLiteral("& "), nullptr, p, true, Qt::TextShowMnemonic, ampBlank, font, true);
  DrawControlText(QString(), nullptr, p, true, Qt::TextShowMnemonic, empty, font, true);
  EXPECT_EQ(amp, ampBlank);
  EXPECT_EQ(empty.height(), QFontMetrics(font).height());
  EXPECT_EQ(image, Canvas(120, 40));  // measuring draws nothing

  // Disabled: light at (+1, +1) first, dark in place over it.
  const QPalette palette = QApplication::palette();
  // Going through rgb() reduces the palette colour to plain 8-bit RGB, the form in which
  // pixelColor returns it; otherwise equal-looking colours could compare unequal.
  const QColor light = QColor::fromRgb(palette.color(QPalette::Light).rgb());
  const QColor dark = QColor::fromRgb(palette.color(QPalette::Dark).rgb());
  // The background must match neither light nor dark, or its pixels would be counted as text.
  image.fill(QColor(30, 30, 30));
  QRect r(2, 2, 110, 30);
  DrawControlText(QStringLiteral("Mg"), nullptr, p, false, Qt::AlignLeft | Qt::AlignTop, r, font, false);
  p.end();
  int darkPixels = 0, lightPixels = 0;
  // The loops stop one short of the 120 by 40 image, so that x + 1 and y + 1 stay inside it.
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 119; ++x) {
      if (image.pixelColor(x, y) == dark) {
        ++darkPixels;
        // The same glyphs are painted twice, one pixel apart, so the neighbour down and right of a
        // dark pixel is light unless the dark copy covers it too.
        const QColor below = image.pixelColor(x + 1, y + 1);
        EXPECT_TRUE(below == dark || below == light) << x << "," << y;
      }
      if (image.pixelColor(x, y) == light) {
        ++lightPixels;
        EXPECT_EQ(image.pixelColor(x - 1, y - 1), dark) << x << "," << y;
      }
    }
  // Without these minimums the loops would also pass on an image with no text.
  EXPECT_GT(darkPixels, 10);
  EXPECT_GT(lightPixels, 3);
}

// The classic border takes 2 pixels a side, so 20 by 20 at (10, 10) leaves 16 by 16 at (12, 12). A
// custom fill has no border and leaves the rectangle alone until it is pressed. Layout 4 moves the
// left edge out by 2, and with the up arrow the top by 1, while right and bottom stay at 27.
TEST(ButtonFaces, ClassicBordersWhenThemesAreOff) {
  const bool saved = UseThemes();
  SetUseThemes(false);
  const QPalette palette = QApplication::palette();
  const QColor face = QColor::fromRgb(palette.color(QPalette::Button).rgb());
  const QColor background(1, 2, 3);
  struct Case {
    const char* Name;
    int Layout, Direction;
    bool Pressed, CustomFill;
    QRect WantInner;
    QColor WantFill;  // at the inner rectangle's top-left
    bool WantBorder;
  };
  const Case cases[] = {
      {"plain", 0, 4, false, false, QRect(12, 12, 16, 16), face, true},
      {"plain, pressed (same face)", 0, 4, true, false, QRect(12, 12, 16, 16), face, true},
      {"custom fill", 0, 4, false, true, QRect(10, 10, 20, 20), QColor(255, 0, 0), false},
      {"custom fill, pressed", 0, 4, true, true, QRect(12, 12, 16, 16), QColor(255, 0, 0), true},
      {"layout 4 moves left", 4, 4, false, false, QRect(10, 12, 18, 16), face, true},
      {"layout 4, up arrow, also moves up", 4, 2, false, false, QRect(10, 11, 18, 17), face, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image = Canvas(40, 40, background);
    QRect r(10, 10, 20, 20);
    {
      QPainter p(&image);
      DrawSpinButton(c.Layout, p, r, QColor(0, 200, 0), c.Pressed, c.CustomFill, c.Direction);
    }
    EXPECT_EQ(r, c.WantInner);
    EXPECT_EQ(image.pixelColor(r.topLeft()), c.WantFill);
    // The pixel is in the middle of the top edge. It counts as border when it is neither untouched
    // background nor the button's own fill.
    EXPECT_EQ(image.pixelColor(20, 10) != background && image.pixelColor(20, 10) != c.WantFill, c.WantBorder);
    // The arrow sits in the middle of the face.
    EXPECT_NE(image.pixelColor(r.center()), c.WantFill);
  }

  QImage image = Canvas(40, 40, background);
  QRect r(10, 10, 20, 20);
  QPainter p(&image);
  DrawComboButton(p, r, 3, QColor(0, 200, 0), 0, false, false);
  EXPECT_EQ(r, QRect(15, 14, 13, 14));  // inside the border, top + 2, left + offset
  EXPECT_EQ(image.pixelColor(12, 12), face);
  // The first call shrank r, so it has to be set again.
  r = QRect(10, 10, 20, 20);
  DrawComboButton(p, r, 0, QColor(0, 200, 0), 0, false, true);
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 200, 0));  // custom fill, no border
  p.end();
  SetUseThemes(saved);
}

TEST(ButtonFaces, ApplicationStyleWhenThemesAreOn) {
  const bool saved = UseThemes();
  SetUseThemes(true);
  const QColor background(1, 2, 3), fill(0, 200, 0);
  QImage image = Canvas(60, 40, background);
  QPainter p(&image);
  QRect spin(0, 0, 20, 20);
  DrawSpinButton(0, p, spin, fill, false, false, 2);
  EXPECT_EQ(spin, QRect(2, 2, 16, 16));
  EXPECT_NE(image.pixelColor(10, 3), background);  // the style drew a button there
  QRect custom(20, 0, 20, 20);
  DrawSpinButton(0, p, custom, fill, false, true, 2);
  EXPECT_EQ(image.pixelColor(20, 0), fill);
  // Growing by 1 gives 20 by 20 at (40, 0), so the three buttons fill neighbouring columns of 20
  // pixels without overlapping.
  QRect combo(41, 1, 18, 18);
  DrawComboButton(p, combo, 0, fill, 0, true, false);
  EXPECT_EQ(combo, QRect(42, 2, 16, 16));  // grown by 1, then shrunk by 2
  EXPECT_NE(image.pixelColor(50, 3), background);
  p.end();
  SetUseThemes(saved);
}

// The luma step is added on a scale of 0 to 240: pure blue has L = 120, so -15 gives 105 and -50
// gives 70. A tolerance of 1 allows for rounding on the way to RGB and back.
TEST(Colours, AdjustLumaMovesOnlyTheLuminance) {
  const QColor colours[] = {QColor(0, 0, 255), QColor(30, 90, 200), QColor(200, 40, 40), QColor(128, 128, 128),
                            QColor(250, 240, 10)};
  for (const QColor& c : colours) {
    SCOPED_TRACE(c.name().toStdString());
    const THLS before = ColorRGBToHLS(c);
    for (int luma : {-15, -50}) {
      const THLS after = ColorRGBToHLS(ColorAdjustLuma(c, luma));
      EXPECT_NEAR(after.L, std::max(0, before.L + luma), 1);
      // Hue means nothing for a grey, and close to black 8-bit rounding makes it too coarse to
      // compare.
      if (before.S > 0 && after.L > 10) {
        EXPECT_NEAR(after.H, before.H, 3);
      }
    }
  }
  // Black is already at 0 and must stop there instead of going negative.
  EXPECT_EQ(ColorAdjustLuma(QColor(0, 0, 0), -15), QColor(0, 0, 0));
  const THLS blue = ColorRGBToHLS(QColor(0, 0, 255));
  // Blue sits at 240 of 360 degrees, which is 240 * 2 / 3 = 160 on this scale.
  EXPECT_EQ(blue.H, 160);
  EXPECT_EQ(blue.L, 120);
  EXPECT_EQ(blue.S, 240);
  EXPECT_EQ(ColorHLSToRGB({160, 120, 240}), QColor(0, 0, 255));
}

}  // namespace vt_drawing_test
}  // namespace controls
