/*
 * Renders the whole gallery once and checks the resulting images pixel by pixel. The shots are
 * kept in a map by name that all tests of the suite share and only read, so the tests can run in
 * any order. Sizes and margins are checked for every shot, while the button, check box and radio
 * tests compare chosen pixels with the skin cells loaded directly or with expected text colours.
 * Colours are mostly compared exactly, so a change in drawing position or font shows up here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <memory>

#include "controls/vt/vt_skins.h"
#include "foundation/widgets/testing/qt_test_environment.h"
#include "tools/controls_gallery/gallery.h"

namespace gallery {
namespace gallery_test {

// Initialising this at namespace scope registers the environment before main starts the tests.
const auto* const gQtEnvironment = foundation::testing::AddQtTestEnvironment("gallery_tests");

const QColor kMagenta(255, 0, 255);

class GalleryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // emplace keeps the first shot of a name, so the size check further down counts distinct
    // names.
    for (auto& shot : RenderGallery()) Shots.emplace(shot.Name, shot);
  }
  static void TearDownTestSuite() { Shots.clear(); }
  const TGalleryShot& Shot(const char* name) {
    const auto it = Shots.find(QLatin1String(name));
    // The method returns a reference and has nothing to return for an unknown name; googletest
    // reports the exception as a failure of the running test.
    if (it == Shots.end()) throw std::runtime_error(std::string("no shot ") + name);
    return it->second;
  }
  static inline std::map<QString, TGalleryShot> Shots;
};

// Counts exact matches, alpha included. QRect's bottom and right are the last pixels inside the
// area, hence the <= in both loops.
int Count(const QImage& image, const QRect& area, const QColor& colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

TEST_F(GalleryTest, EveryShotHasItsHostsSize) {
  ASSERT_GE(Shots.size(), 40u);
  for (const auto& [name, shot] : Shots) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(shot.Image.isNull());
    EXPECT_TRUE(shot.Image.rect().contains(shot.Control));
    // Shots of whole windows have no margin; all others must have exactly kMargin on each of the
    // four sides.
    if (shot.Control != shot.Image.rect()) {
      EXPECT_EQ(shot.Image.size(), shot.Control.size() + QSize(2 * kMargin, 2 * kMargin));
    }
  }
  EXPECT_EQ(Shot("button_normal").Control.size(), QSize(80, 27));
  EXPECT_EQ(Shot("button_autosize").Control.size(), QSize(66, 25));
  EXPECT_EQ(Shot("checkbox_cell1_checked").Control.size(), QSize(93, 17));
}

TEST_F(GalleryTest, ButtonCornersShowTheHostAndStatesUseTheirCells) {
  // Only hot and pressed have cells of their own; disabled, focused and the remaining variants are
  // expected on the normal cell 1.
  const std::pair<const char*, int> states[] = {{"button_normal", 1},   {"button_hot", 2},
                                                {"button_pressed", 3},  {"button_disabled", 1},
                                                {"button_focused", 1},  {"button_autosize", 1},
                                                {"button_wide", 1},     {"button_glyph_left", 1}};
  for (const auto& [name, cell] : states) {
    SCOPED_TRACE(name);
    const TGalleryShot& shot = Shot(name);
    const QRect b = shot.Control;
    for (QPoint c : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
      EXPECT_EQ(shot.Image.pixelColor(c), kGalleryBackground);
    EXPECT_EQ(Count(shot.Image, shot.Image.rect(), kMagenta), 0);
    QImage face;
    controls::LoadSkinBitmap(&face, controls::vtskButton, 3, cell);
    // Samples one point of the face, 6 right and 5 down from the corner, at the same offset in the
    // shot and in the cell.
    EXPECT_EQ(shot.Image.pixelColor(b.topLeft() + QPoint(6, 5)), face.pixelColor(6, 5));
  }
}

TEST_F(GalleryTest, DisabledCaptionIsWhiteAtPlusOneUnderGrey) {
  const TGalleryShot& shot = Shot("button_disabled");
  const QColor grey(0x80, 0x80, 0x80), white(255, 255, 255);
  // Leaving out the outermost pixels keeps the diagonal neighbours read below inside the control.
  const QRect inner = shot.Control.adjusted(1, 1, -1, -1);
  int greys = 0, whites = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const QColor c = shot.Image.pixelColor(x, y);
      if (c == grey) {
        ++greys;
        const QColor below = shot.Image.pixelColor(x + 1, y + 1);
        // The grey text lies over a white copy shifted by one pixel each way. Grey at (20,10)
        // therefore needs white at (21,11), unless another grey pixel covers it.
        EXPECT_TRUE(below == grey || below == white) << x << "," << y;
      } else if (c == white) {
        ++whites;
        // The reverse check: white at (21,11) is only allowed as the shadow of grey at (20,10).
        EXPECT_EQ(shot.Image.pixelColor(x - 1, y - 1), grey) << x << "," << y;
      }
    }
  // Without these minimums the loop would also pass on a button with no caption at all.
  EXPECT_GT(greys, 10);
  EXPECT_GT(whites, 3);
  EXPECT_EQ(Count(Shot("button_normal").Image, Shot("button_normal").Control, grey), 0);
}

TEST_F(GalleryTest, FocusedCaptionIsBold) {
  // Counts the dark pixels of the control; bold strokes cover more of them, and the margin of 5
  // keeps a tiny difference from passing.
  const auto dark = [&](const char* name) {
    const TGalleryShot& shot = Shot(name);
    int n = 0;
    for (int y = shot.Control.top(); y <= shot.Control.bottom(); ++y)
      for (int x = shot.Control.left(); x <= shot.Control.right(); ++x)
        n += qGray(shot.Image.pixel(x, y)) < 60;
    return n;
  };
  EXPECT_GT(dark("button_focused"), dark("button_normal") + 5);
}

TEST_F(GalleryTest, CheckAndRadioCellsOneToFour) {
  const std::pair<const char*, int> boxes[] = {{"cell1_checked", 1},
                                               {"cell2_unchecked", 2},
                                               {"cell3_disabled_checked", 3},
                                               {"cell4_grayed", 4}};
  for (const auto& [prefix, kind] : {std::pair{"checkbox_", controls::vtskCheckBox}, std::pair{"radio_", controls::vtskRadioButton}}) {
    for (const auto& [suffix, cell] : boxes) {
      const std::string name = std::string(prefix) + suffix;
      SCOPED_TRACE(name);
      const TGalleryShot& shot = Shot(name.c_str());
      QImage skin;
      controls::LoadSkinBitmap(&skin, kind, 4, cell);
      const QPoint at = shot.Control.topLeft() + QPoint(6, 1);
      // Compares the full 15 by 15 box. ASSERT ends the test at the first differing pixel instead
      // of reporting up to 225 of them.
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) ASSERT_EQ(shot.Image.pixelColor(at + QPoint(x, y)), skin.pixelColor(x, y));
    }
  }
}

}  // namespace gallery_test
}  // namespace gallery
