// The screenshots under Xvfb (ctest forms_site_tools.xvfb.Screens): the viewer of a WQ1550
// image with the first column's search box open, and the performance test window, saved as
// PNG files into HRVS_SITE_TOOLS_SHOTS. Skipped when that is not set.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "controls/tree/column_search.h"
#include "forms/site_tools/performance_test_form.h"
#include "forms/site_tools/tests/site_tools_support.h"

namespace site_tool_screens_test {

using namespace site_tools_test;

class SiteToolScreens : public SiteTools {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("HRVS_SITE_TOOLS_SHOTS");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "HRVS_SITE_TOOLS_SHOTS not set";
    Folder = QString::fromLocal8Bit(folder);
    ASSERT_TRUE(QDir().mkpath(Folder));
    SiteTools::SetUp();
  }
  // The screen around Window (its frame and what lies over it), saved as Name.
  void Shoot(QWidget& Window, const QString& Name) {
    RunUntil([] { return false; }, 300);
    const QRect frame = Window.frameGeometry().adjusted(-4, -4, 4, 4);
    const QPixmap shot = Window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_FALSE(shot.isNull());
    const QString path = Folder + "/" + Name;
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    std::printf("site tools screenshot: %s\n", path.toLocal8Bit().constData());
  }
  QString Folder;
};

TEST_F(SiteToolScreens, TheViewerWithASearchBoxAndThePerformanceTestWindow) {
  comm::TAccount* account = AddWQ1550Account(9);
  ASSERT_EQ(SM().ShowDataStream(account->PanelInfo()), 0);
  auto viewers = Visible<forms::site_tools::TfrmShowDataStream>();
  ASSERT_EQ(viewers.size(), 1u);
  forms::site_tools::TfrmShowDataStream& v = *viewers.front();
  v.setGeometry(40, 60, 1100, 520);
  v.vstData->SetExpanded(v.vstData->GetFirst(), true);
  v.vstData->SetExpanded(v.vstData->GetFirst()->Children.at(0), true);
  v.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
  v.vstData->ColumnSearch()->ShowSearchBox(0);
  ASSERT_NE(v.vstData->ColumnSearch()->SearchBox(0), nullptr);
  QTest::keyClicks(v.vstData->ColumnSearch()->SearchBox(0)->Edit(), QStringLiteral("zone"));
  Shoot(v, "data_stream_viewer.png");

  ASSERT_EQ(SM().ShowPerformanceTestWindow(account->PanelInfo()), 0);
  auto windows = Visible<forms::site_tools::TfrmPerformanceTest>();
  ASSERT_EQ(windows.size(), 1u);
  windows.front()->move(80, 640);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.front()));
  Shoot(*windows.front(), "performance_test.png");
}

}  // namespace site_tool_screens_test
