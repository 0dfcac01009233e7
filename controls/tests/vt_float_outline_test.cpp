// Runs on a real X server (the ctest entry starts it under xvfb-run on the xcb platform):
// the move outline is a window of its own, so it shows only in a grab of the whole screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "controls/tests/test_support.h"
#include "controls/vt/vt_float_window.h"

namespace controls {
namespace vt_float_outline_test {

using testing::WaitUntil;

TEST(VtFloatXcb, TheMoveOutlineShowsAsAHalfToneFrameOnTheScreen) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  std::unique_ptr<QWidget> form{testing::NewHost(QColor(30, 90, 160), QSize(400, 300))};
  auto* tool = new TvtToolWindow(form.get());
  tool->SetCaption(QStringLiteral("Tools"));
  tool->SetFloatingPosition(QPoint(120, 120));
  tool->SetParent(form.get());
  tool->SetClientAreaWidth(120);
  tool->SetClientAreaHeight(60);
  ASSERT_TRUE(testing::ShowActive(form.get(), QPoint(40, 40)));
  ASSERT_TRUE(WaitUntil([&] { return tool->isVisible(); }, 10000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tool, 10000));

  const QPoint grab = tool->CaptionRect().center();
  QTest::mousePress(tool, Qt::LeftButton, {}, grab);
  ASSERT_EQ(tool->Loop(), TvtCustomToolWindow::TLoop::Moving);
  QTest::mouseMove(tool, grab + QPoint(150, 90));
  TvtDragOutline* outline = tool->Outline();
  ASSERT_NE(outline, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(outline, 10000));
  const QRect frame = outline->Frame();
  const int thickness = outline->Thickness();
  ASSERT_GE(thickness, 1);

  // The frame's pixels alternate black and white; its inside shows what lies below.
  QImage shot;
  const auto halfTone = [&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint p = frame.topLeft() + QPoint(frame.width() / 2, 0);
    const QColor a = shot.pixelColor(p), b = shot.pixelColor(p + QPoint(1, 0));
    return (a == Qt::black && b == Qt::white) || (a == Qt::white && b == Qt::black);
  };
  EXPECT_TRUE(WaitUntil(halfTone, 10000));
  const QString path = QDir::current().absoluteFilePath(QStringLiteral("vt_move_outline.png"));
  EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
  const QColor inside = shot.pixelColor(frame.center());
  EXPECT_NE(inside, QColor(Qt::black));

  QTest::keyClick(tool, Qt::Key_Escape);
  EXPECT_EQ(tool->Outline(), nullptr);
  QTest::mouseRelease(tool, Qt::LeftButton, {}, grab + QPoint(150, 90));
  EXPECT_EQ(tool->pos(), QPoint(120, 120));
}

}  // namespace vt_float_outline_test
}  // namespace controls
