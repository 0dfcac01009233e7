/*
 * Moves the pointer over a small window and checks which control the shared hint manager picks,
 * when its hint shows and hides, and what text it carries. The fixture shortens the manager's
 * pauses and builds a disabled hinted button, a hinted label and a label without a hint. A test
 * moves the pointer, lets the event loop run the manager's timers, then reads the manager and its
 * hint window. The manager outlives each test, so teardown cancels the hint before the window is
 * deleted. The last test uses hint windows directly, without the manager, for size, placement and
 * animation.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <functional>
#include <memory>

#include "controls/edits/hint_manager.h"
#include "controls/edits/hint_window.h"
#include "controls/tests/test_support.h"
#include "controls/vt/vt_button.h"

namespace controls {
namespace hint_manager_test {

using testing::MovePointer;

// A label that answers the manager's two questions as the test says.
class AnsweringLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // An unset handler leaves the question to QLabel, so a test that sets neither gets the manager's
  // default behaviour.
  std::function<void(THintPauseEvent&)> OnPause;
  std::function<void(THintShowEvent&)> OnShow;

 protected:
  // The type is compared before the cast, because static_cast itself checks nothing. The handler
  // gets the event by reference and answers by changing its fields; returning true tells Qt that
  // the event was handled.
  bool event(QEvent* e) override {
    if (e->type() == THintPauseEvent::EventType() && OnPause) {
      OnPause(static_cast<THintPauseEvent&>(*e));
      return true;
    }
    if (e->type() == THintShowEvent::EventType() && OnShow) {
      OnShow(static_cast<THintShowEvent&>(*e));
      return true;
    }
    return QLabel::event(e);
  }
};

class HintManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Manager = HintManager();
    ASSERT_NE(Manager, nullptr) << "the manager starts with the QApplication";
    // Set anew for each test because the manager is shared. 150 ms is long enough to see that a
    // hint does not open at once, and the 400 ms hide pause leaves room for the checks made while
    // it shows.
    Manager->FHintPause = 150;
    Manager->FHintShortPause = 0;
    Manager->FHintHidePause = 400;
    Manager->FShowHint = true;
    Window.reset(testing::NewHost(QColor(240, 240, 240), QSize(300, 120)));
    Disabled = new TvtButton(Window.get());
    Disabled->setGeometry(10, 10, 80, 27);
    Disabled->SetCaption(QStringLiteral("Arm"));
    // Qt does not deliver mouse events to a disabled widget, so this button shows that its hint
    // does not depend on them.
    Disabled->setEnabled(false);
    Disabled->setProperty("ShowHint", true);
    Disabled->setToolTip(QStringLiteral("Arm all areas|Arms every area of the panel"));
    Second = new AnsweringLabel(QStringLiteral("Second"), Window.get());
    Second->setGeometry(120, 10, 80, 27);
    Second->setProperty("ShowHint", true);
    Second->setToolTip(QStringLiteral("Second hint"));
    Plain = new QLabel(QStringLiteral("No hint"), Window.get());
    Plain->setGeometry(10, 70, 80, 27);
    ASSERT_TRUE(testing::ShowActive(Window.get(), QPoint(100, 100)));
    MovePointer(Window->mapToGlobal(QPoint(250, 100)));  // over the window, over no hinted control
  }
  // The hint is cancelled while its control still exists; after the reset the control is gone. The
  // pauses are put back so that later users of the same manager do not get the short ones.
  void TearDown() override {
    Manager->CancelHint();
    Window.reset();
    Manager->FHintPause = 500;
    Manager->FHintHidePause = 2500;
  }

  THalvionHintWindow* Hint() { return Manager->HintWindow(); }
  bool HintShown() { return Hint()->isVisible(); }
  QPoint Centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

  THalvionHintManager* Manager = nullptr;
  // Owns the three controls below as Qt children, so resetting it deletes them and leaves their
  // pointers dangling.
  std::unique_ptr<QWidget> Window;
  TvtButton* Disabled = nullptr;
  AnsweringLabel* Second = nullptr;
  QLabel* Plain = nullptr;
};

TEST_F(HintManagerTest, DisabledButtonShowsItsHintAfterThePauseThenTheNextAtOnceThenHides) {
  QElapsedTimer clock;
  clock.start();
  MovePointer(Centre(Disabled));
  EXPECT_EQ(Manager->HintControl(), Disabled);
  EXPECT_FALSE(HintShown());
  // The 3000 ms is just an upper limit for a slow machine. The pause itself is checked from below
  // by the clock, with 5 ms allowed for timers that fire slightly early.
  ASSERT_TRUE(testing::WaitUntil([&] { return HintShown(); }, 3000));
  EXPECT_GE(clock.elapsed(), 150 - 5);
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Arm all areas"));
  EXPECT_TRUE(Manager->HintActive());
  // The rectangle is in screen coordinates and spans the whole button, which is why moves inside
  // it leave the hint alone.
  EXPECT_EQ(Manager->HintCursorRect(), QRect(Disabled->mapToGlobal(QPoint(0, 0)), Disabled->size()));
  // Below the pointer, not under it.
  EXPECT_GT(Hint()->geometry().top(), Centre(Disabled).y());
  // The hint must not take the activation from the window, since hints are shown only while a
  // window is active.
  EXPECT_FALSE(Hint()->isActiveWindow());
  EXPECT_TRUE(Window->isActiveWindow());

  // Moving within the same control changes nothing.
  MovePointer(Centre(Disabled) + QPoint(3, 2));
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Arm all areas"));

  // The next hinted control while a hint shows: at once, no timer.
  clock.restart();
  MovePointer(Centre(Second));
  EXPECT_TRUE(HintShown());
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Second hint"));
  // One timer serves both purposes; here it must already be counting towards hiding, not towards
  // another show.
  EXPECT_TRUE(Manager->TimerHides());

  // It hides after the hide pause.
  ASSERT_TRUE(testing::WaitUntil([&] { return !HintShown(); }, 3000));
  EXPECT_GE(clock.elapsed(), 400 - 5);

  // Over a control without hint: the pending hint is cancelled.
  MovePointer(Centre(Plain));
  EXPECT_EQ(Manager->HintControl(), nullptr);
  EXPECT_FALSE(Manager->HintActive());
}

TEST_F(HintManagerTest, ParentsGiveTheirHintAndTheirText) {
  // At x 210 the panel lies clear of the label Second, which ends at x 199, so the pointer meets
  // only the panel and its children.
  auto* panel = new QWidget(Window.get());
  panel->setGeometry(210, 10, 80, 60);
  panel->setProperty("ShowHint", true);
  panel->setToolTip(QStringLiteral("Panel hint|long"));
  auto* child = new QLabel(QStringLiteral("child"), panel);
  child->setGeometry(5, 5, 34, 20);
  // Beside the child, not below it: the hint opens below the pointer.
  auto* hinted = new QLabel(QStringLiteral("hinted"), panel);
  hinted->setGeometry(42, 5, 34, 20);
  hinted->setProperty("ShowHint", true);  // its own hint is empty
  // The window is already visible, and Qt keeps a child added to a visible parent hidden until it
  // is shown. A hidden panel would get no pointer.
  panel->show();

  // The search climbs from the widget under the pointer to the first one with ShowHint set. The
  // child lacks it, so its panel answers; hinted has it and answers for itself, even with an empty
  // text.
  EXPECT_EQ(FindHintControl(child), panel);
  EXPECT_EQ(FindHintControl(hinted), hinted);
  EXPECT_EQ(FindHintControl(Plain), nullptr);
  EXPECT_EQ(GetShortHint(QStringLiteral("short|long")), QStringLiteral("short"));
  EXPECT_EQ(GetShortHint(QStringLiteral("only")), QStringLiteral("only"));

  MovePointer(Centre(child));
  EXPECT_EQ(Manager->HintControl(), panel);
  ASSERT_TRUE(testing::WaitUntil([&] { return HintShown(); }, 3000));
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Panel hint"));

  // The hint of the panel is still showing, so the change of control takes effect at once and the
  // caption can be read without a wait.
  MovePointer(Centre(hinted));
  EXPECT_EQ(Manager->HintControl(), hinted);
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Panel hint"));  // the parent's text
  EXPECT_TRUE(HintShown());
}

TEST_F(HintManagerTest, NoHintWhileNoWindowIsActive) {
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  MovePointer(Centre(Disabled));
  EXPECT_EQ(Manager->HintControl(), Disabled);
  // Well past the 150 ms pause, so the show timer has had its chance and the missing hint is a
  // decision, not a delay.
  QTest::qWait(400);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(Manager->HintControl(), nullptr);  // the hint was cancelled
  Manager->FShowHint = false;                   // switched off: none either
  // With the window active again, FShowHint is the only thing left that can hold the hint back.
  ASSERT_TRUE(testing::ShowActive(Window.get(), QPoint(100, 100)));
  // The pointer still rests on Disabled from the first half. Passing over Plain makes the next
  // move a real change of control.
  MovePointer(Centre(Plain));
  MovePointer(Centre(Disabled));
  QTest::qWait(400);
  EXPECT_FALSE(HintShown());
}

TEST_F(HintManagerTest, TheControlMayChangeThePauseAndTheHintOrRefuse) {
  int pauseQuestions = 0;
  Second->OnPause = [&](THintPauseEvent& q) {
    ++pauseQuestions;
    EXPECT_FALSE(q.HintActive);
    EXPECT_EQ(q.Pause, 150);
    // The changed value is what the manager waits for, so the hint opens long before the usual 150
    // ms, which the clock confirms below.
    q.Pause = 1;
  };
  Second->OnShow = [&](THintShowEvent& q) {
    EXPECT_EQ(q.Info.HintControl, Second);
    EXPECT_EQ(q.Info.HintStr, QStringLiteral("Second hint"));
    EXPECT_EQ(q.Info.HideTimeout, 400);
    // The position is relative to the control, not the screen: for the 80 by 27 label the centre
    // is (39, 13).
    EXPECT_EQ(q.Info.CursorPos, Second->rect().center());
    q.Info.HintStr = QStringLiteral("Changed");
  };
  QElapsedTimer clock;
  clock.start();
  MovePointer(Centre(Second));
  ASSERT_TRUE(testing::WaitUntil([&] { return HintShown(); }, 3000));
  EXPECT_LT(clock.elapsed(), 150);
  EXPECT_EQ(pauseQuestions, 1);
  EXPECT_EQ(Hint()->Caption(), QStringLiteral("Changed"));

  // Leaving the label ends its hint, so coming back starts over with a new pause question, where
  // HintActive is false again.
  MovePointer(Centre(Plain));
  EXPECT_FALSE(HintShown());
  Second->OnShow = [](THintShowEvent& q) { q.Refused = true; };
  MovePointer(Centre(Second));
  // OnPause is still set and shortens the pause to 1 ms, so 100 ms is enough to see that the
  // refusal holds.
  QTest::qWait(100);
  EXPECT_FALSE(HintShown());
  EXPECT_FALSE(Manager->HintActive());
}

TEST_F(HintManagerTest, HintStaysOnScreenAtTheRightEdge) {
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  Disabled->setToolTip(QStringLiteral("A rather long hint shown near the right edge of the desktop"));
  Disabled->move(Window->width() - Disabled->width(), 10);
  // The window ends about 10 pixels before the desktop's right edge and the button sits at its
  // right end. A long hint opened at the pointer would therefore run off the desktop and has to be
  // pushed left.
  ASSERT_TRUE(testing::ShowActive(Window.get(), QPoint(desktop.right() - Window->width() - 10, 100)));
  MovePointer(Disabled->mapToGlobal(QPoint(Disabled->width() - 2, 5)));
  ASSERT_TRUE(testing::WaitUntil([&] { return HintShown(); }, 3000));
  EXPECT_TRUE(desktop.contains(Hint()->geometry())) << Hint()->geometry().x() << "+" << Hint()->width();
  // QRect::right() is the last column inside the rectangle, so equality means flush with the edge,
  // not one pixel past it.
  EXPECT_EQ(Hint()->geometry().right(), desktop.right());
}

TEST_F(HintManagerTest, QtsOwnToolTipsAreEaten) {
  Plain->setToolTip(QStringLiteral("Qt's own"));
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), Plain->mapToGlobal(QPoint(5, 5)));
  // A true result means the event was taken before the label could act on it; the tool-tip check
  // after processing events confirms that nothing was shown.
  EXPECT_TRUE(QApplication::sendEvent(Plain, &help));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST(HintWindow, SizesPlacementAndAnimation) {
  THalvionHintWindow window;
  const QFontMetrics metrics(window.font());
  const QString text = QStringLiteral("Arm all areas");
  const QRect calc = window.CalcHintRect(1000, text);
  EXPECT_EQ(calc.topLeft(), QPoint(0, 0));
  EXPECT_NEAR(calc.width(), metrics.horizontalAdvance(text) + 6, 1);
  EXPECT_EQ(calc.height(), metrics.height() + 2);
  EXPECT_GT(window.CalcHintRect(60, QStringLiteral("several words that wrap")).height(), calc.height());

  // Two heights are in play. With a font height of 16, CalcHintRect gives 18, a caption set on its
  // own gives a window of 20, and ActivateHint adds 4 to the calculated 18 and gives 22.
  window.SetCaption(QStringLiteral("Text"));  // outside an activation the text sizes the window
  EXPECT_EQ(window.size(), QSize(metrics.horizontalAdvance(QStringLiteral("Text")) + 6, metrics.height() + 4));

  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  struct Case {
    const char* Name;
    QPoint At;
    QPoint Want;
  };
  const int w = calc.width(), h = calc.height() + 4;
  // Right and bottom are inclusive in QRect, hence the + 1. With a desktop whose right is 1919 and
  // a hint 100 wide, the left edge becomes 1820 and the last column 1919.
  const Case cases[] = {
      {"inside", {50, 60}, {50, 60}},
      {"past the right edge", {desktop.right() - 5, 60}, {desktop.right() - w + 1, 60}},
      {"past the bottom", {50, desktop.bottom() - 2}, {50, desktop.bottom() - h + 1}},
      {"left of the desktop", {desktop.left() - 40, 60}, {desktop.left(), 60}},
      {"above the desktop", {50, desktop.top() - 100}, {50, desktop.top()}},
  };
  // Without animation the window has its final geometry as soon as ActivateHint returns, so it can
  // be compared at once.
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QRect r = calc;
    r.moveTopLeft(c.At);
    window.ActivateHint(r, text);
    EXPECT_EQ(window.geometry(), QRect(c.Want, QSize(w, h)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.Animating());
    EXPECT_FALSE(window.Activating());
  }

  // Animated only when tool-tips animate, and not twice within a second.
  THalvionHintWindow fresh;
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
  QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
  QRect r = calc;
  r.moveTopLeft(QPoint(50, 60));
  // Qt may still report the effect as off, for example on a screen of low colour depth, so the
  // setting is read back before anything is expected to animate.
  if (QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)) {
    fresh.ActivateHint(r, text);
    EXPECT_TRUE(fresh.Animating());
    EXPECT_LT(fresh.windowOpacity(), 1.0);
    ASSERT_TRUE(testing::WaitUntil([&] { return !fresh.Animating(); }, 2000));
    EXPECT_DOUBLE_EQ(fresh.windowOpacity(), 1.0);
    fresh.ActivateHint(r, text);
    EXPECT_FALSE(fresh.Animating());  // within a second of the last one
    EXPECT_EQ(fresh.geometry(), QRect(QPoint(50, 60), QSize(w, h)));

    // Without fading it slides: from a strip at its top edge to its full height.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    // A new window is needed: fresh was activated a moment ago and would be placed without
    // animation.
    THalvionHintWindow slide;
    QCursor::setPos(QPoint(5, 5));
    QRect below = r;
    below.moveTop(100);
    slide.ActivateHint(below, text);
    EXPECT_TRUE(slide.Animating());
    EXPECT_LT(slide.height(), h);
    EXPECT_EQ(slide.geometry().top(), below.top());
    ASSERT_TRUE(testing::WaitUntil([&] { return !slide.Animating(); }, 2000));
    EXPECT_EQ(slide.geometry(), QRect(below.topLeft(), QSize(w, h)));
  } else {
    ADD_FAILURE() << "tool-tip animation cannot be switched on";
  }
  // These settings belong to the whole application, so they are switched off again before other
  // tests run.
  QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);

  // ReleaseHandle gives up the native window; the next activation makes a new one.
  fresh.ReleaseHandle();
  EXPECT_FALSE(fresh.isVisible());
  EXPECT_EQ(fresh.windowHandle(), nullptr);
  fresh.ActivateHint(r, text);
  EXPECT_TRUE(fresh.isVisible());
  EXPECT_NE(fresh.windowHandle(), nullptr);
}

}  // namespace hint_manager_test
}  // namespace controls
