/*
 * Pins how TvtImagePanel sizes itself, places its caption and paints, and how TvtLabel picks its
 * font colour and width. The panel tests set properties, then read the size and caption getters or
 * paint through Grab and look at single pixels. The main label test sends pointer and button
 * events and reads CurrentFontColor after them, so the order of moves and presses matters. The
 * tests share no objects, but one changes the application palette and has to put it back.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_label.h"

namespace controls {
namespace vt_panel_label_test {

using testing::Grab;

// ARGB32 carries the alpha channel that the transparency test needs for its hole. A new QImage
// holds uninitialised pixels, hence the fill.
QImage Picture(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

TEST(ImagePanel, AutoSizeFollowsThePictureExceptAlongItsAlignment) {
  struct Case {
    TAlign Align;
    QSize Want;
  };
  // An aligned panel keeps the extent its alignment governs and takes the other from the 30 x 20
  // picture: alTop keeps width 100 and gets height 20, alLeft keeps height 50 and gets width 30,
  // alClient keeps both.
  const Case cases[] = {{TAlign::alNone, QSize(30, 20)},  {TAlign::alTop, QSize(100, 20)},
                        {TAlign::alBottom, QSize(100, 20)}, {TAlign::alLeft, QSize(30, 50)},
                        {TAlign::alRight, QSize(30, 50)},   {TAlign::alClient, QSize(100, 50)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Align));
    TvtImagePanel panel;
    panel.resize(100, 50);
    panel.SetAlign(c.Align);
    // AutoSize is on before the picture arrives, so SetPicture has to resize; the panel after the
    // loop takes the opposite order.
    panel.SetAutoSize(true);
    int changes = 0;
    panel.OnPictureChanged = [&](QObject* sender) {
      EXPECT_EQ(sender, &panel);
      ++changes;
    };
    panel.SetPicture(Picture(30, 20, Qt::red));
    EXPECT_EQ(panel.size(), c.Want);
    EXPECT_EQ(changes, 1);
  }
  TvtImagePanel panel;
  panel.resize(100, 50);
  panel.SetPicture(Picture(30, 20, Qt::red));
  EXPECT_EQ(panel.size(), QSize(100, 50));  // without AutoSize nothing changes
  panel.SetAutoSize(true);
  EXPECT_EQ(panel.size(), QSize(30, 20));
}

TEST(ImagePanel, CaptionPositionsAndDefaults) {
  TvtImagePanel panel;
  panel.resize(200, 40);
  panel.setFont(testing::CrispFont());
  panel.SetCaption(QStringLiteral("Caption"));
  panel.SetAlignment(TAlignment::taLeftJustify);
  EXPECT_EQ(panel.CaptionPosX(), -1);
  EXPECT_EQ(panel.CaptionPosY(), -1);
  const int textHeight = QFontMetrics(panel.font()).height();

  // No graphic: X stays 10, Y becomes negative; the caption starts at 10 + 2, centred vertically.
  panel.SetCaptionPosX(10);
  EXPECT_EQ(panel.CaptionPosX(), 10);
  // The default Y is picture height minus text height, which without a picture is 0 - textHeight.
  EXPECT_EQ(panel.CaptionPosY(), -textHeight);
  Grab(&panel);
  EXPECT_EQ(panel.CaptionRect().left(), 12);
  EXPECT_NEAR(panel.CaptionRect().center().y(), 20, 1);

  // With a picture the defaults put the caption right of it, level with its bottom.
  TvtImagePanel withPicture;
  withPicture.resize(200, 40);
  withPicture.setFont(testing::CrispFont());
  withPicture.SetCaption(QStringLiteral("Caption"));
  withPicture.SetPicture(Picture(24, 30, Qt::blue));
  // 24 pixels of picture and a gap of 4 make 28.
  EXPECT_EQ(withPicture.CaptionPosX(), 28);
  EXPECT_EQ(withPicture.CaptionPosY(), 30 - textHeight);
  Grab(&withPicture);
  EXPECT_EQ(withPicture.CaptionRect().topLeft(), QPoint(28, 30 - textHeight));
}

TEST(ImagePanel, DrawStylesAndTransparency) {
  std::unique_ptr<QWidget> host(testing::NewHost(QColor(10, 200, 30), QSize(60, 60)));
  auto* panel = new TvtImagePanel(host.get());
  panel->setGeometry(0, 0, 40, 40);
  panel->SetColor(QColor(255, 255, 0));
  QImage picture = Picture(10, 10, Qt::blue);
  picture.setPixelColor(0, 0, Qt::transparent);
  panel->SetPicture(picture);

  QImage image = Grab(host.get());
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 0));  // the picture's hole shows the panel's colour
  EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 255, 0));

  panel->SetDrawStyle(TvtDrawStyle::vtStretch);
  image = Grab(host.get());
  // (30, 30) lies outside the 10 x 10 picture, so blue there shows that it was scaled up.
  EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::blue));

  panel->SetDrawStyle(TvtDrawStyle::vtTile);
  panel->SetTransparent(true);
  image = Grab(host.get());
  // Tiles repeat every 10 pixels: (25, 25) is pixel (5, 5) of its tile, (20, 10) is pixel (0, 0),
  // the hole. (50, 50) lies beyond the 40 x 40 panel.
  EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(20, 10), QColor(10, 200, 30));  // a tile's hole shows the parent
  EXPECT_EQ(image.pixelColor(50, 50), QColor(10, 200, 30));

  panel->SetBevelOuter(TBevelCut::bvRaised);  // the standard panel: colour, no picture
  image = Grab(host.get());
  // (20, 20) is a tile's hole too, so it would show the host's green if the transparent tiling
  // were still in force.
  EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 255, 0));
}

TEST(HoverLabel, ColoursFollowThePointerAndTheButton) {
  std::unique_ptr<QWidget> host(testing::NewHost(QColor(240, 240, 240), QSize(200, 60)));
  auto* label = new TvtLabel(host.get());
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(30, 90, 200));
  label->setPalette(p);
  // A new label takes its colours from its font at construction.
  {
    // The application palette has to change before the label is built, because the derived colours
    // are read from a fresh label. It is reset at the end of the block so that later widgets start
    // from the default.
    QPalette bp = QApplication::palette();
    bp.setColor(QPalette::WindowText, QColor(30, 90, 200));
    QApplication::setPalette(bp);
    TvtLabel made;
    EXPECT_EQ(made.FontColor(), QColor(30, 90, 200));
    EXPECT_EQ(made.FontHoverColor(), ColorAdjustLuma(QColor(30, 90, 200), -15));
    EXPECT_EQ(made.FontDownColor(), ColorAdjustLuma(QColor(30, 90, 200), -50));
    QApplication::setPalette(QPalette());
  }

  const QColor rest(30, 90, 200), hover(20, 60, 150), down(5, 20, 60);
  label->SetFontColor(rest);
  label->SetFontHoverColor(hover);
  label->SetFontDownColor(down);
  EXPECT_EQ(label->CurrentFontColor(), rest);
  label->SetFontColor(QColor(1, 2, 3));  // storing only: the font keeps its colour
  EXPECT_EQ(label->CurrentFontColor(), rest);
  // The stored colour goes back to rest because leaving the label is later expected to apply it.
  label->SetFontColor(rest);
  label->setText(QStringLiteral("Hover label"));
  label->setGeometry(10, 10, 120, 20);
  ASSERT_TRUE(testing::ShowActive(host.get()));

  const QPoint inside = label->mapToGlobal(QPoint(5, 5));
  const QPoint outside = host->mapToGlobal(QPoint(150, 50));
  // Starting outside makes the next move an entry into the label, which is what brings the hover
  // colour.
  testing::MovePointer(outside);
  testing::MovePointer(inside);
  EXPECT_EQ(label->CurrentFontColor(), hover);
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(label->CurrentFontColor(), down);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(label->CurrentFontColor(), hover);
  testing::MovePointer(outside);
  EXPECT_EQ(label->CurrentFontColor(), rest);

  // HotSpot off: no hover colour, but the press still darkens it.
  label->SetHotSpot(false);
  testing::MovePointer(inside);
  EXPECT_EQ(label->CurrentFontColor(), rest);
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(label->CurrentFontColor(), down);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
  // The release applies the hover colour even with HotSpot off, and leaving the label then does
  // not take it away.
  EXPECT_EQ(label->CurrentFontColor(), hover);
  testing::MovePointer(outside);
  EXPECT_EQ(label->CurrentFontColor(), hover);
}

TEST(HoverLabel, BoldOrItalicFontsWidenByTwoPixels) {
  TvtLabel plain, bold, italic;
  for (TvtLabel* l : {&plain, &bold, &italic}) {
    l->setFont(testing::CrispFont());
    l->setText(QStringLiteral("Text"));
  }
  QFont f = testing::CrispFont();
  f.setBold(true);
  bold.setFont(f);
  QFont i = testing::CrispFont();
  i.setItalic(true);
  italic.setFont(i);
  // A plain QLabel with the same text and font gives the base width, so the test holds whatever
  // the font's metrics are.
  QLabel reference;
  reference.setText(QStringLiteral("Text"));
  reference.setFont(f);
  EXPECT_EQ(bold.sizeHint().width(), reference.sizeHint().width() + 2);
  reference.setFont(testing::CrispFont());
  EXPECT_EQ(plain.sizeHint().width(), reference.sizeHint().width());
  reference.setFont(i);
  EXPECT_EQ(italic.sizeHint().width(), reference.sizeHint().width() + 2);
}

}  // namespace vt_panel_label_test
}  // namespace controls
