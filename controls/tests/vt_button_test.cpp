/*
 * Drives a TvtButton with made-up keys, mouse events and pointer moves, then checks click counts,
 * state flags and the pixels of grabbed images. Each test builds its own ButtonWindow, whose
 * OnClick handler adds to Clicks, and sets up the button from there. Tests that depend on focus or
 * on the pointer call Show() first and stop if the window does not become active; others click or
 * paint the button without showing the window. Expected pixels come from the skin bitmaps, from
 * glyphs drawn in the test or from fixed colours.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_button.h"
#include "controls/vt/vt_skins.h"

namespace controls {
namespace vt_button_test {

using testing::Grab;

// Colours are compared exactly, so the host gets one that is easy to tell from the button's face
// when a corner should let it show through.
const QColor kHostColour(10, 200, 30);
const QColor kMagenta(255, 0, 255);

// A shown, active window holding one button.
struct ButtonWindow {
  // The host is the button's Qt parent and deletes it, so Button is a plain pointer that is valid
  // only as long as Host is.
  std::unique_ptr<QWidget> Host{testing::NewHost(kHostColour, QSize(240, 120))};
  TvtButton* Button = new TvtButton(Host.get());
  int Clicks = 0;

  ButtonWindow() {
    Button->move(20, 20);
    Button->SetCaption(QStringLiteral("&Save"));
    // The handler captures this, so a ButtonWindow has to stay where it was built: moved, it would
    // leave the handler counting in the old object.
    Button->OnClick = [this](QObject* sender) {
      EXPECT_EQ(sender, Button);
      ++Clicks;
    };
  }
  // Kept apart from the constructor so that a test can finish its setup before the window appears.
  // The result has to be asserted, because a widget has no keyboard focus while its window is
  // inactive.
  bool Show() { return testing::ShowActive(Host.get()); }
};

// Builds the event by hand because the auto-repeat flag has to be set. sendEvent delivers it
// before returning and takes no ownership, so the event can live on the stack.
void SendKey(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false) {
  QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
  QApplication::sendEvent(w, &event);
}

TEST(ButtonKeys, SpacePressedAndReleasedOnAFocusedButtonClicksOnce) {
  ButtonWindow w;
  ASSERT_TRUE(w.Show());
  w.Button->setFocus();
  ASSERT_TRUE(w.Button->hasFocus());

  QTest::keyPress(w.Button, Qt::Key_Space);
  EXPECT_TRUE(w.Button->MouseDown());  // held down while the key is
  EXPECT_EQ(w.Clicks, 0);
  // A held key arrives as further presses and releases marked auto-repeat. None of them may end
  // the press: the count stays 0 until the real release below makes it 1.
  SendKey(w.Button, QEvent::KeyPress, Qt::Key_Space, true);  // auto-repeat
  SendKey(w.Button, QEvent::KeyRelease, Qt::Key_Space, true);
  SendKey(w.Button, QEvent::KeyPress, Qt::Key_Space, true);
  EXPECT_EQ(w.Clicks, 0);
  QTest::keyRelease(w.Button, Qt::Key_Space);
  EXPECT_EQ(w.Clicks, 1);
  EXPECT_FALSE(w.Button->MouseDown());

  QTest::keyClick(w.Button, Qt::Key_Return);  // Enter, wanted by the button
  EXPECT_EQ(w.Clicks, 2);

  // Disabled or without focus: nothing.
  w.Button->setEnabled(false);
  QTest::keyClick(w.Button, Qt::Key_Space);
  w.Button->setEnabled(true);
  w.Button->clearFocus();
  QTest::keyClick(w.Button, Qt::Key_Space);
  // One check covers both keys: a click from the disabled or from the unfocused button would have
  // raised the count above 2.
  EXPECT_EQ(w.Clicks, 2);
}

TEST(ButtonKeys, DefaultCancelAndAccelerator) {
  ButtonWindow w;
  auto* cancel = new TvtButton(w.Host.get());
  cancel->SetCaption(QStringLiteral("Cancel"));
  cancel->SetCancel(true);
  cancel->move(120, 20);
  int cancels = 0;
  cancel->OnClick = [&](QObject*) { ++cancels; };
  auto* edit = new QLineEdit(w.Host.get());
  edit->move(20, 70);
  w.Button->SetDefault(true);
  ASSERT_TRUE(w.Show());
  // The keys go to the line edit, not to a button, so each click counted next shows that the
  // window passed the key on to its default or cancel button.
  edit->setFocus();

  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(w.Clicks, 1);
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(w.Clicks, 2);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);  // with a shift key: not the dialog key
  EXPECT_EQ(w.Clicks, 2);

  // A focused button that wants Enter takes it itself; the default button stays put.
  cancel->setFocus();
  // Focus outranks the default role here: cancels goes from 1 to 2 by Enter, although Escape is
  // this button's dialog key, and the default button's count stays 2.
  QTest::keyClick(cancel, Qt::Key_Return);
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(w.Clicks, 2);

  // The accelerator of the caption ("&Save": Alt+S).
  edit->setFocus();
  // Sent to the edit again, so the accelerator has to find the button from another focused widget.
  QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(w.Clicks, 3);

  // A disabled default button does not click.
  w.Button->setEnabled(false);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(w.Clicks, 3);
}

TEST(ButtonMouse, ContinuousPressRepeatsWhilePressedAndStopsOnLeave) {
  ButtonWindow w;
  w.Button->SetMouseContinuouslyDownInterval(20);
  int repeats = 0, enters = 0, exits = 0;
  w.Button->OnMouseContinuouslyDown = [&](QObject*) { ++repeats; };
  w.Button->OnMouseEnter = [&](QObject*) { ++enters; };
  w.Button->OnMouseExit = [&](QObject*) { ++exits; };
  ASSERT_TRUE(w.Show());

  testing::MovePointer(w.Button->mapToGlobal(QPoint(10, 10)));
  EXPECT_EQ(enters, 1);
  QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(w.Button->MouseDown());
  EXPECT_TRUE(w.Button->ContinuousPressRunning());
  // At 20 ms a step, three repeats take about 60 ms; the limit of 2000 ms only leaves room for a
  // slow machine.
  ASSERT_TRUE(testing::WaitUntil([&] { return repeats >= 3; }, 2000));

  // Dragged off the button: the press is over.
  QTest::mouseMove(w.Button, QPoint(-30, 10));
  EXPECT_FALSE(w.Button->ContinuousPressRunning());
  EXPECT_FALSE(w.Button->MouseDown());
  EXPECT_FALSE(w.Button->MouseIn());
  const int stopped = repeats;
  // Five intervals of 20 ms: a timer still running would raise repeats in that time.
  QTest::qWait(100);
  EXPECT_EQ(repeats, stopped);
  QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(-30, 10));
  EXPECT_EQ(w.Clicks, 0);
  EXPECT_EQ(exits, 1);

  // Pressed and released on the button: one click, and the repeating stops with it.
  testing::MovePointer(QPoint(700, 500));  // out of the window, where the release left the pointer
  testing::MovePointer(w.Button->mapToGlobal(QPoint(10, 10)));
  EXPECT_TRUE(w.Button->MouseIn());
  QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(w.Clicks, 1);
  EXPECT_FALSE(w.Button->ContinuousPressRunning());
  // The pointer is inside, so there is one more enter than exits; moving out evens the two.
  // Comparing the counters with each other avoids relying on their totals.
  EXPECT_EQ(enters, exits + 1);
  testing::MovePointer(w.Host->mapToGlobal(QPoint(200, 100)));
  EXPECT_EQ(enters, exits);
  EXPECT_FALSE(w.Button->MouseIn());
}

TEST(ButtonMouse, ClickRunsTheActionWithoutOnClick) {
  ButtonWindow w;
  // Removes the fixture's handler, so the action is the only thing left that the click can run.
  w.Button->OnClick = nullptr;
  QAction action(QStringLiteral("&Open"));
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  w.Button->SetAction(&action);
  EXPECT_EQ(w.Button->Caption(), QStringLiteral("&Open"));
  w.Button->Click();
  EXPECT_EQ(triggered, 1);
  // The button follows its action after SetAction too, not just at the moment of the call.
  action.setEnabled(false);
  EXPECT_FALSE(w.Button->isEnabled());
}

// The face pixel of the button skin at (x, y) of a cell, unscaled near the top-left corner.
QColor SkinPixel(int cell, int x, int y) {
  // Cells count from 1. The paint test expects 1 for the button at rest, 2 under the pointer and 3
  // while pressed.
  QImage face;
  LoadSkinBitmap(&face, vtskButton, 3, cell);
  return face.pixelColor(x, y);
}

TEST(ButtonPaint, AutoSizeMagentaCornersAndStates) {
  ButtonWindow w;
  w.Button->SetAutoSize(true);
  EXPECT_EQ(w.Button->size(), QSize(66, 25));
  ASSERT_TRUE(w.Show());

  // In host coordinates, as the host is what gets grabbed. A QRect's right and bottom are its last
  // pixels: at (20, 20) with size 66 x 25 the bottom-right corner is (85, 44), still on the
  // button.
  const QRect b = w.Button->geometry();
  const auto corners = [&](const QImage& image) {
    for (QPoint c : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
      EXPECT_EQ(image.pixelColor(c), kHostColour) << c.x() << "," << c.y();
  };
  const auto noMagenta = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == kMagenta) return false;
    return true;
  };
  QImage image = Grab(w.Host.get());
  corners(image);
  EXPECT_TRUE(noMagenta(image));
  EXPECT_EQ(image.pixelColor(b.topLeft() + QPoint(6, 5)), SkinPixel(1, 6, 5));

  // The middle of the 66 x 25 button, well away from the pixel (6, 5) that is compared.
  testing::MovePointer(w.Button->mapToGlobal(QPoint(33, 12)));
  image = Grab(w.Host.get());
  corners(image);
  EXPECT_EQ(image.pixelColor(b.topLeft() + QPoint(6, 5)), SkinPixel(2, 6, 5));

  QTest::mousePress(w.Button, Qt::LeftButton, {}, QPoint(33, 12));
  image = Grab(w.Host.get());
  corners(image);
  EXPECT_EQ(image.pixelColor(b.topLeft() + QPoint(6, 5)), SkinPixel(3, 6, 5));
  QTest::mouseRelease(w.Button, Qt::LeftButton, {}, QPoint(33, 12));

  // Transparent over a parent that paints a pattern: the corners show the pattern.
  w.Button->SetTransparent(true);
  QPalette p = w.Host->palette();
  p.setBrush(QPalette::Window, QBrush(QColor(200, 100, 0), Qt::Dense4Pattern));
  w.Host->setPalette(p);
  QImage parentOnly = Grab(w.Host.get());
  w.Button->hide();
  const QImage without = Grab(w.Host.get());
  w.Button->show();
  // The first image has the transparent button in it, the second was taken with the button hidden.
  // They are compared with each other because a corner may fall on either colour of the pattern.
  for (QPoint c : {b.topLeft(), b.bottomRight()}) EXPECT_EQ(parentOnly.pixelColor(c), without.pixelColor(c));
  EXPECT_TRUE(noMagenta(parentOnly));
}

TEST(ButtonPaint, DisabledCaptionIsWhiteOnePixelRightAndDownUnderGrey) {
  ButtonWindow w;
  w.Button->SetCaption(QStringLiteral("Mg"));
  w.Button->setEnabled(false);
  const QColor grey(0x80, 0x80, 0x80), white(255, 255, 255);
  const QImage image = Grab(w.Button);
  int greys = 0, whites = 0;
  // The border pixels are left out so that the neighbours at +1 and -1 exist.
  for (int y = 1; y < image.height() - 1; ++y)
    for (int x = 1; x < image.width() - 1; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == grey) {
        ++greys;
        // The white copy lies one pixel right and down, with the grey text over it. A grey pixel
        // at (10, 8) therefore needs white at (11, 9), or grey where the text covers the copy.
        const QColor below = image.pixelColor(x + 1, y + 1);
        EXPECT_TRUE(below == grey || below == white) << x << "," << y;
      } else if (c == white) {
        ++whites;
        EXPECT_EQ(image.pixelColor(x - 1, y - 1), grey) << x << "," << y;
      }
    }
  // Without these minimums an image with no caption at all would pass the loop.
  EXPECT_GT(greys, 10);
  EXPECT_GT(whites, 3);

  // Enabled, the caption is in the font colour and neither white nor grey appear.
  w.Button->setEnabled(true);
  const QImage enabled = Grab(w.Button);
  int dark = 0;
  for (int y = 0; y < enabled.height(); ++y)
    for (int x = 0; x < enabled.width(); ++x) {
      EXPECT_NE(enabled.pixelColor(x, y), grey);
      if (enabled.pixelColor(x, y) == w.Button->FontColor()) ++dark;
    }
  EXPECT_GT(dark, 10);
}

TEST(ButtonPaint, TwoImageGlyphDrawsItsLeftHalfEnabledAndItsRightHalfDisabled) {
  ButtonWindow w;
  // Two 16 x 16 images side by side. The red square starts at x = 4 of the left one, the blue at x
  // = 20, which is 4 in the right one.
  QImage glyph(32, 16, QImage::Format_ARGB32);
  glyph.fill(QColor(0, 255, 0));  // pixel (0, 0): the mask colour
  QPainter p(&glyph);
  p.fillRect(4, 4, 8, 8, QColor(255, 0, 0));
  p.fillRect(20, 4, 8, 8, QColor(0, 0, 255));
  p.end();
  w.Button->SetGlyph(glyph);
  const auto count = [](const QImage& image, QColor c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == c;
    return n;
  };
  QImage enabled = Grab(w.Button);
  // 8 x 8 = 64 pixels: the square is drawn whole and unscaled, and the green mask colour is not
  // drawn at all.
  EXPECT_EQ(count(enabled, QColor(255, 0, 0)), 64);
  EXPECT_EQ(count(enabled, QColor(0, 0, 255)), 0);
  EXPECT_EQ(count(enabled, QColor(0, 255, 0)), 0);
  w.Button->setEnabled(false);
  QImage disabled = Grab(w.Button);
  EXPECT_EQ(count(disabled, QColor(255, 0, 0)), 0);
  EXPECT_EQ(count(disabled, QColor(0, 0, 255)), 64);
  EXPECT_EQ(count(disabled, QColor(0, 255, 0)), 0);
}

TEST(ButtonPaint, GlyphLayoutsPlaceGlyphAndCaption) {
  ButtonWindow w;
  w.Button->resize(100, 60);
  QImage glyph(16, 10, QImage::Format_ARGB32);
  glyph.fill(QColor(0, 0, 255));
  w.Button->SetGlyph(glyph);
  // TextShowMnemonic keeps the "&" of "&Save" out of the measured width.
  const QSize text = QFontMetrics(w.Button->font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, w.Button->Caption());
  const int tw = text.width(), th = text.height(), S = w.Button->Spacing();
  struct Case {
    TButtonLayout Layout;
    QPoint Glyph, Text;
  };
  // Glyph, spacing and caption are centred as one block. With tw = 30 and S = 4, glyph left gives
  // (100 - 16 - 30 - 4) / 2 = 25 and the caption at 25 + 16 + 4 = 45; glyph right gives (100 + 30
  // + 4 - 16) / 2 = 59 and the caption at 59 - 30 - 4 = 25. Across the block each part is centred
  // alone: (60 - 10) / 2 = 25 and (100 - 16) / 2 = 42.
  const int gxLeft = (100 - 16 - tw - S) / 2, gyTop = (60 - th - 10 - S) / 2, gxRight = (100 + tw + S - 16) / 2,
            gyBottom = (60 + th + S - 10) / 2;
  const Case cases[] = {
      {TButtonLayout::blGlyphLeft, {gxLeft, 25}, {gxLeft + 16 + S, (60 - th) / 2}},
      {TButtonLayout::blGlyphRight, {gxRight, 25}, {gxRight - tw - S, (60 - th) / 2}},
      {TButtonLayout::blGlyphTop, {42, gyTop}, {(100 - tw) / 2, gyTop + 10 + S}},
      {TButtonLayout::blGlyphBottom, {42, gyBottom}, {(100 - tw) / 2, gyBottom - th - S}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Layout));
    w.Button->SetLayout(c.Layout);
    const QImage image = Grab(w.Button);
    EXPECT_EQ(w.Button->TextPos(), c.Text);
    // The glyph's mask colour is its pixel (0, 0): a plain blue glyph is all mask.
    EXPECT_NE(image.pixelColor(c.Glyph + QPoint(8, 5)), QColor(0, 0, 255));
  }
  // With one green corner pixel green becomes the mask, so the blue that was invisible above is
  // now drawn.
  glyph.setPixelColor(0, 0, QColor(0, 255, 0));
  w.Button->SetGlyph(glyph);
  w.Button->SetLayout(TButtonLayout::blGlyphLeft);
  EXPECT_EQ(Grab(w.Button).pixelColor(QPoint(gxLeft, 25) + QPoint(8, 5)), QColor(0, 0, 255));
}

}  // namespace vt_button_test
}  // namespace controls
