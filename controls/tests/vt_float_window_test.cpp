/*
 * Exercises floating tool windows on a live form with synthetic mouse and key events, then some of
 * their helpers and the hook manager by direct calls. A press picks a loop (moving, sizing or
 * closing), moves update an outline or the button state, and the release carries the action out,
 * while Escape or a second press drops it. Showing and hiding follow the form and the application,
 * so several tests wait for a window to appear or go before they check it. The hook tests count
 * calls through globals, because the callbacks are plain functions without a context.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_dock.h"
#include "controls/vt/vt_float_window.h"
#include "controls/vt/vt_hook_manager.h"
#include "foundation/errors.h"

namespace controls {
namespace vt_float_window_test {

using testing::WaitUntil;

// A shown, active form with one captioned floating tool window at (300, 300).
struct FloatingFixture : ::testing::Test {
  std::unique_ptr<QWidget> Form{testing::NewHost(QColor(220, 220, 220), QSize(400, 300))};
  // Must stay below Form, whose pointer it needs, as members are initialised in declaration order.
  TvtToolWindow* Tool = new TvtToolWindow(Form.get());

  // The caption and floating position are set before the form is given as parent, and the tool
  // window becomes visible once the form is shown. The tests count on the 120 by 60 client area
  // and the place (300, 300) set here.
  void SetUp() override {
    Tool->SetCaption(QStringLiteral("Tools"));
    Tool->SetFloatingPosition(QPoint(300, 300));
    Tool->SetParent(Form.get());
    Tool->SetClientAreaWidth(120);
    Tool->SetClientAreaHeight(60);
    ASSERT_TRUE(testing::ShowActive(Form.get(), QPoint(50, 50)));
    ASSERT_TRUE(WaitUntil([&] { return Tool->isVisible(); }));
    ASSERT_TRUE(Tool->Floating());
    ASSERT_TRUE(Tool->isWindow());
  }
  void TearDown() override {
    // Tests that deactivate the application make it active again.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
  }

  // Worked out afresh on each call and in the window's own coordinates, so it stays right after
  // the window has moved or changed size.
  QPoint Caption() const { return Tool->CaptionRect().center(); }
  // Moves the pointer, held down, to a screen point.
  void DragTo(QPoint Global, Qt::KeyboardModifiers Mods = {}) {
    // QTest wants widget coordinates. The window itself stays put during a drag, so the conversion
    // still fits when the button is released.
    QTest::mouseMove(Tool, Tool->mapFromGlobal(Global));
    (void)Mods;
  }
};

// Runs three drags in a row: one ended by Escape, one dropped, and one broken off by a second
// press. Each starts where the one before left the window.
TEST_F(FloatingFixture, PressingTheCaptionAndDraggingMovesTheWindowAndEscapeLeavesItWhereItWas) {
  const QPoint start = Tool->pos();
  EXPECT_EQ(start, QPoint(300, 300));
  QTest::mousePress(Tool, Qt::LeftButton, {}, Caption());
  ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Moving);
  // The window grabs the mouse for the length of the move, and every way out of the loop has to
  // release it; the check after Escape covers that.
  EXPECT_EQ(QWidget::mouseGrabber(), Tool);
  ASSERT_NE(Tool->Outline(), nullptr);

  DragTo(Tool->mapToGlobal(Caption()) + QPoint(60, 40));
  // The window stays; the outline shows where it would go.
  EXPECT_EQ(Tool->pos(), start);
  EXPECT_EQ(Tool->Outline()->Frame(), QRect(start + QPoint(60, 40), Tool->size()));
  // Away from a dock the outline is as thick as the floating border.
  EXPECT_EQ(Tool->Outline()->Thickness(), Tool->GetFloatingBorderSize().x());
  QTest::keyClick(Tool, Qt::Key_Escape);
  EXPECT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::None);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // The button is still down after Escape; letting it go must not count as a drop.
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, Caption() + QPoint(60, 40));
  EXPECT_EQ(Tool->pos(), start);

  QTest::mousePress(Tool, Qt::LeftButton, {}, Caption());
  DragTo(Tool->mapToGlobal(Caption()) + QPoint(60, 40));
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, Caption() + QPoint(60, 40));
  EXPECT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::None);
  EXPECT_EQ(Tool->pos(), start + QPoint(60, 40));
  // The stored floating position has to follow the drop, not just the window on the screen.
  EXPECT_EQ(Tool->FloatingPosition(), start + QPoint(60, 40));

  // A second press during a move cancels it.
  QTest::mousePress(Tool, Qt::LeftButton, {}, Caption());
  DragTo(Tool->mapToGlobal(Caption()) + QPoint(-30, 10));
  QTest::mousePress(Tool, Qt::LeftButton, {}, Caption() + QPoint(-30, 10));
  EXPECT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::None);
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, Caption() + QPoint(-30, 10));
  EXPECT_EQ(Tool->pos(), start + QPoint(60, 40));
}

// The three points lie far to the lower right, to the left and above. After a drop it is enough
// that a part of the window remains on the work area and that its top is at most one caption
// height above it. MoveOnScreen(true) is stricter for a window lying fully outside and brings it
// in completely.
TEST_F(FloatingFixture, AWindowDraggedOffTheScreenIsPulledBack) {
  const QRect work = WorkAreaAt(Tool->geometry().center());
  for (const QPoint far : {QPoint(5000, 5000), QPoint(-4000, 200), QPoint(200, -3000)}) {
    SCOPED_TRACE(::testing::Message() << far.x() << "," << far.y());
    QTest::mousePress(Tool, Qt::LeftButton, {}, Caption());
    DragTo(far);
    QTest::mouseRelease(Tool, Qt::LeftButton, {}, Tool->mapFromGlobal(far));
    EXPECT_TRUE(Tool->geometry().intersects(work));
    EXPECT_GE(Tool->geometry().top(), work.top() - Tool->CaptionHeight());
  }
  // Placed fully off its work area by the program, it moves inside on the next check.
  Tool->SetBounds(work.right() + 50, work.bottom() + 50, Tool->width(), Tool->height());
  Tool->MoveOnScreen(true);
  EXPECT_TRUE(work.contains(Tool->geometry()));
}

TEST_F(FloatingFixture, CloseButtonClosesOnlyWhenReleasedInsideAndOnCloseQueryCanVeto) {
  bool allow = false;
  int closes = 0;
  // The handler reads allow by reference, so setting the variable further down changes its answer
  // without a new handler.
  Tool->OnCloseQuery = [&](QObject*, bool& CanClose) { CanClose = allow; };
  Tool->OnClose = [&](QObject*) { ++closes; };
  const QPoint button = Tool->CloseButtonRect().center();
  EXPECT_EQ(Tool->HitTest(button), vhtClose);

  // Pressed, moved off and released outside: nothing.
  QTest::mousePress(Tool, Qt::LeftButton, {}, button);
  ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Closing);
  EXPECT_TRUE(Tool->CloseButtonDown());
  QTest::mouseMove(Tool, Caption() - QPoint(30, 0));
  // The button follows the pointer while held: moved off, it pops up, and a release there closes
  // nothing.
  EXPECT_FALSE(Tool->CloseButtonDown());
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, Caption() - QPoint(30, 0));
  EXPECT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::None);
  EXPECT_TRUE(Tool->isVisible());
  EXPECT_EQ(closes, 0);

  // Released inside, vetoed.
  QTest::mousePress(Tool, Qt::LeftButton, {}, button);
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, button);
  EXPECT_TRUE(Tool->isVisible());
  // OnClose runs after the query has agreed, so a veto leaves the count at 0.
  EXPECT_EQ(closes, 0);

  // Released inside, allowed.
  allow = true;
  QTest::mousePress(Tool, Qt::LeftButton, {}, button);
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, button);
  // Visible() is the wish and isVisible() the actual state. Closing clears both, unlike the
  // temporary hiding in the next test.
  EXPECT_FALSE(Tool->Visible());
  EXPECT_FALSE(Tool->isVisible());
  EXPECT_EQ(closes, 1);
}

TEST_F(FloatingFixture, HideWhenInactiveWindowsHideAndReturnWithTheApplicationsActivation) {
  auto* keeps = new TvtToolWindow(Form.get());
  // This second window opts out of hiding and shows the other behaviour: it stays up and just
  // draws its caption as inactive.
  keeps->SetHideWhenInactive(false);
  keeps->SetFloatingPosition(QPoint(60, 400));
  keeps->SetParent(Form.get());
  ASSERT_TRUE(WaitUntil([&] { return keeps->isVisible(); }));
  EXPECT_FALSE(keeps->InactiveCaption());

  // The signal is emitted by hand, so the test does not depend on the platform really taking the
  // focus away.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(Tool->isVisible());
  EXPECT_TRUE(Tool->Visible());  // still wished visible
  EXPECT_TRUE(keeps->isVisible());
  EXPECT_TRUE(keeps->InactiveCaption());

  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(Tool->isVisible());
  // Hiding and showing again must not lose the place of the window.
  EXPECT_EQ(Tool->pos(), QPoint(300, 300));
  EXPECT_FALSE(keeps->InactiveCaption());
}

TEST_F(FloatingFixture, MinimisingTheFormHidesWindowsOnTopOfItButNotThoseOnTopOfAllForms) {
  auto* allForms = new TvtToolWindow(Form.get());
  // The mode is set before the parent, so the window already has it when it first appears.
  allForms->SetFloatingMode(TvtToolWindowFloatingMode::vfmOnTopOfAllForms);
  allForms->SetFloatingPosition(QPoint(60, 400));
  allForms->SetParent(Form.get());
  ASSERT_TRUE(WaitUntil([&] { return allForms->isVisible(); }));

  Form->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return !Tool->isVisible(); }));
  EXPECT_TRUE(allForms->isVisible());
  Form->showNormal();
  EXPECT_TRUE(WaitUntil([&] { return Tool->isVisible(); }));
  Form->hide();
  // Hiding the form takes effect at once, so there is no wait here as there is after minimising.
  EXPECT_FALSE(Tool->isVisible());
}

TEST_F(FloatingFixture, BorderZonesSizeTheWindowAndKeepItsMinimum) {
  const QPoint b = Tool->GetFloatingBorderSize();
  const int w = Tool->width(), h = Tool->height();
  // How far a corner zone reaches along both edges, counted from the corner. The table tests its
  // last pixel, corner - 1, as well as the corner itself.
  const int corner = Tool->CaptionHeight() + b.y() - 1;
  struct Case {
    QPoint Pos;
    int Code;
  };
  const Case cases[] = {
      {{w / 2, 0}, vhtTop},
      {{w / 2, h - 1}, vhtBottom},
      {{0, h / 2 + corner / 2}, vhtLeft},
      {{w - 1, h / 2 + corner / 2}, vhtRight},
      {{0, 0}, vhtTopLeft},
      {{corner - 1, 0}, vhtTopLeft},
      {{w - 1, corner - 1}, vhtTopRight},
      {{0, h - corner}, vhtBottomLeft},
      {{w - 1, h - 1}, vhtBottomRight},
      {{w / 2, h / 2 + b.y()}, vhtClient},
      {Caption() - QPoint(10, 0), vhtClient},
  };
  // Keeps the upper and lower corner zones from meeting on the side edges.
  ASSERT_GT(h, 2 * corner);
  // The last entry shows that the caption reports vhtClient, like the inside of the window,
  // although a press on it starts a move.
  for (const auto& c : cases) EXPECT_EQ(Tool->HitTest(c.Pos), c.Code) << c.Pos.x() << "," << c.Pos.y();

  const QRect start = Tool->geometry();
  QTest::mousePress(Tool, Qt::LeftButton, {}, QPoint(w - 1, h - 1));
  ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Sizing);
  QTest::mouseMove(Tool, QPoint(w - 1 + 30, h - 1 + 20));
  // Adjusting right and bottom by 30 and 20 while left and top stay is what dragging the lower
  // right corner means.
  EXPECT_EQ(Tool->Outline()->Frame(), start.adjusted(0, 0, 30, 20));
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, QPoint(w - 1 + 30, h - 1 + 20));
  EXPECT_EQ(Tool->geometry(), start.adjusted(0, 0, 30, 20));
  // The growth goes to the client area in full: 120 + 30 = 150 wide and 60 + 20 = 80 high.
  EXPECT_EQ(Tool->ClientAreaWidth(), 150);
  EXPECT_EQ(Tool->BarSizes(), QSize(150, 80));

  // The left edge dragged far right stops at the minimum width, the right edge staying.
  const QRect before = Tool->geometry();
  QTest::mousePress(Tool, Qt::LeftButton, {}, QPoint(0, Tool->height() / 2 + corner / 2));
  ASSERT_EQ(Tool->Loop(), TvtCustomToolWindow::TLoop::Sizing);
  // The window is 150 pixels plus its borders wide, so x = 500 is far beyond the right edge.
  // Without the minimum the width would turn negative, and without the fixed right edge the window
  // would be pushed along.
  QTest::mouseMove(Tool, QPoint(500, Tool->height() / 2));
  QTest::mouseRelease(Tool, Qt::LeftButton, {}, QPoint(500, Tool->height() / 2));
  EXPECT_EQ(Tool->geometry().right(), before.right());
  EXPECT_EQ(Tool->ClientAreaWidth(), Tool->MinClientWidth);
}

// The widths go from an exact fit, which leaves the text whole, through one pixel less, which cuts
// it, down to 0. Four characters means one letter and the three dots.
TEST(FloatingCaption, ATextWiderThanTheCaptionIsCutWithDotsButNeverBelowFourCharacters) {
  const QFontMetrics fm(testing::CrispFont());
  const QString text = QStringLiteral("Alarm filters and zones");
  struct Case {
    int Width;
    bool Cut;
  };
  for (const Case c : {Case{fm.horizontalAdvance(text), false}, Case{fm.horizontalAdvance(text) - 1, true},
                       Case{60, true}, Case{5, true}, Case{0, true}}) {
    const QString cut = CutCaptionText(text, c.Width, fm);
    SCOPED_TRACE(cut.toStdString());
    if (!c.Cut) {
      EXPECT_EQ(cut, text);
      continue;
    }
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    // Without its dots, the result must be an unchanged beginning of the text.
    EXPECT_TRUE(text.startsWith(cut.chopped(3)));
    EXPECT_GE(cut.length(), 4);
    // Either it fits, or it is as short as it may be; one more character would not fit.
    if (cut.length() > 4) {
      // At the minimum of four characters the result may be wider than the space, as with a width
      // of 0, so it is not measured then.
      EXPECT_LE(fm.horizontalAdvance(cut), c.Width);
    }
    // Taking length - 2 characters keeps one letter more than the cut text has before its dots.
    // That this is too wide proves no more was cut than needed.
    const QString longer = text.left(cut.length() - 2) + QStringLiteral("...");
    EXPECT_GT(fm.horizontalAdvance(longer), c.Width);
  }
}

TEST(FloatingParent, ToolWindowsGoOnlyOnDocksAndFormsAndTheFloatingParentNamesItself) {
  auto form = std::unique_ptr<QWidget>(testing::NewHost(Qt::white));
  auto* child = new QWidget(form.get());
  auto* tool = new TvtToolWindow(form.get());
  // A plain child widget is neither a dock nor a form, so it is refused with an exception, and the
  // tool window can still be given a proper parent afterwards.
  EXPECT_THROW(tool->SetParent(child), foundation::Exception);
  tool->SetParent(form.get());
  ASSERT_NE(tool->FloatParent(), nullptr);
  EXPECT_EQ(tool->FloatParent()->ParentForm(), form.get());
  EXPECT_TRUE(tool->FloatParent()->objectName().contains(QRegularExpression(QStringLiteral("^vtFloatingWindowParent_[0-9a-f]{8}$"))));
  // A window that starts to float is added at the end of the list, and it has to leave the list
  // when it loses its parent.
  EXPECT_EQ(FloatingToolWindows().back(), tool);
  // For Qt the form remains the parent even though Qt::Tool makes this a window of its own.
  EXPECT_EQ(tool->parentWidget(), form.get());
  EXPECT_TRUE(tool->windowFlags().testFlag(Qt::Tool));
  tool->SetParent(nullptr);
  EXPECT_EQ(tool->FloatParent(), nullptr);
  EXPECT_TRUE(std::find(FloatingToolWindows().begin(), FloatingToolWindows().end(), tool) == FloatingToolWindows().end());
  delete tool;
}

// The two callbacks stand in for a settings store. Keys have the form "Filters.ClientWidth", so a
// window finds its values again just when it has the same object name as the one that wrote them.
TEST(ToolWindowPosition, ClientSizesAreWrittenAndReadBackUnderTheWindowsName) {
  TvtToolWindow saved;
  saved.setObjectName(QStringLiteral("Filters"));
  saved.SetClientAreaWidth(90);
  saved.SetClientAreaHeight(40);
  std::vector<std::pair<QString, int>> written;
  saved.WritePositionData(
      [&](const QString& Name, const QString& Value, int Data, void*) { written.emplace_back(Name + "." + Value, Data); },
      {}, nullptr);
  const std::vector<std::pair<QString, int>> expected{{"Filters.ClientWidth", 90}, {"Filters.ClientHeight", 40}};
  EXPECT_EQ(written, expected);

  const auto read = [&](const QString& Name, const QString& Value, int Default, void*) {
    for (const auto& [key, data] : written)
      if (key == Name + "." + Value) return data;
    // An unknown key gives back the caller's default, as a store without an entry would.
    return Default;
  };
  TvtToolWindow restored;
  restored.setObjectName(QStringLiteral("Filters"));
  restored.ReadPositionData(read, {}, nullptr);
  EXPECT_EQ(restored.BarSizes(), QSize(90, 40));
  TvtToolWindow fixed;
  fixed.setObjectName(QStringLiteral("Filters"));
  fixed.SetResizable(false);
  fixed.ReadPositionData(read, {}, nullptr);
  // A window that cannot be resized ignores the stored 90 by 40 and ends up at 32 by 32.
  EXPECT_EQ(fixed.BarSizes(), QSize(32, 32));
}

// --- hook manager ---

int gCalls[2] = {0, 0};
// Compared by address while the window still exists, and not used to reach it.
QObject* gLastWindow = nullptr;
// Counts before it throws, so the count proves that the callback was reached. The flag test leaves
// out position changes that do not show a window.
void ThrowingProc(int Kind, QObject*, quintptr, qintptr LParam) {
  if (Kind != hkWindowPosChanged || !(LParam & hpfShowWindow)) return;
  ++gCalls[0];
  throw std::runtime_error("callback failed");
}
void CountingProc(int Kind, QObject* Window, quintptr, qintptr LParam) {
  if (Kind == hkWindowPosChanged && (LParam & hpfShowWindow)) {
    ++gCalls[1];
    gLastWindow = Window;
  }
}

// Installs one callback that throws and another that is installed twice. Showing a window must
// reach both exactly once, so a second installation raises the use count but not the number of
// calls.
TEST(HookManager, UseCountsKeepHooksAndAFailingCallbackDoesNotStopTheOthers) {
  // Later counts are compared with these, so hooks held by other code in the process do not
  // matter.
  const int before = HookUseCount(htCallWndProc);
  const int beforeMouse = HookUseCount(htGetMessage);
  InstallHookProc(&ThrowingProc, HookKind(hkWindowPosChanged));
  InstallHookProc(&CountingProc, HookKind(hkWindowPosChanged) | HookKind(hkMouseMove));
  InstallHookProc(&CountingProc, HookKind(hkWindowPosChanged));
  EXPECT_EQ(HookProcUseCount(&CountingProc), 2);
  EXPECT_EQ(HookUseCount(htCallWndProc), before + 3);
  // The second installation names just hkWindowPosChanged, yet it also counts for htGetMessage: a
  // callback's uses cover the kinds it already has, here hkMouseMove from the first one.
  EXPECT_EQ(HookUseCount(htGetMessage), beforeMouse + 2);

  gCalls[0] = gCalls[1] = 0;
  {
    auto window = std::unique_ptr<QWidget>(testing::NewHost(Qt::white));
    window->show();
    EXPECT_EQ(gCalls[0], 1);
    EXPECT_EQ(gCalls[1], 1);
    EXPECT_EQ(gLastWindow, window.get());
  }
  RemoveHookProc(&ThrowingProc);
  RemoveHookProc(&CountingProc);
  // One of two uses is given back, so the callback stays installed, and htGetMessage drops by one
  // and not to its starting value.
  EXPECT_EQ(HookProcUseCount(&CountingProc), 1);
  EXPECT_EQ(HookUseCount(htGetMessage), beforeMouse + 1);
  RemoveHookProc(&CountingProc);
  EXPECT_EQ(HookProcUseCount(&CountingProc), 0);
  EXPECT_EQ(HookUseCount(htCallWndProc), before);
  EXPECT_EQ(HookUseCount(htGetMessage), beforeMouse);
}

}  // namespace vt_float_window_test
}  // namespace controls
