// The screenshots under Xvfb (ctest forms_site_tools.xvfb.Screens): the viewer of a WQ1550
// image with the first column's search box open, the performance test window, and the
// EEPROM viewer with its find, replace, options, print and differences windows, saved as PNG
// files into HRVS_SITE_TOOLS_SHOTS. Skipped when that is not set.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "controls/tree/column_search.h"
#include "controls/hex/hex_editor.h"
#include "forms/site_tools/eeprom_viewer_dialogs.h"
#include "forms/site_tools/eeprom_viewer_form.h"
#include "forms/site_tools/eeprom_viewer_print.h"
#include "forms/site_tools/performance_test_form.h"
#include "forms/site_tools/tests/site_tools_support.h"

namespace site_tool_screens_test {

using namespace site_tools_test;

// Adds the output folder and the screen grab to the shared fixture. The tests check little beyond
// the windows being there, as their product is the pictures.
class SiteToolScreens : public SiteTools {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("HRVS_SITE_TOOLS_SHOTS");
    // The skip returns before SiteTools::SetUp has run, but googletest still calls TearDown, so
    // that one has to cope with a fixture that was never set up.
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "HRVS_SITE_TOOLS_SHOTS not set";
    Folder = QString::fromLocal8Bit(folder);
    ASSERT_TRUE(QDir().mkpath(Folder));
    SiteTools::SetUp();
  }
  // The screen around Window (its frame and what lies over it), saved as Name.
  void Shoot(QWidget& Window, const QString& Name) {
    // The condition never holds, so this simply serves events for 300 ms and lets pending paints
    // reach the screen.
    RunUntil([] { return false; }, 300);
    const QRect frame = Window.frameGeometry().adjusted(-4, -4, 4, 4);
    // Grabbing from the screen and not from the widget brings in the frame and popups, but also
    // any other window lying over the area. Callers therefore have to place or hide their windows
    // first.
    const QPixmap shot = Window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // A fatal failure here leaves only Shoot, and the calling test goes on to its next window.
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
  // Opens the first record type and then its first record, so that group rows are in the picture.
  v.vstData->SetExpanded(v.vstData->GetFirst(), true);
  v.vstData->SetExpanded(v.vstData->GetFirst()->Children.at(0), true);
  v.activateWindow();
  // Activation arrives from the window system later, so the search box is opened only once it has
  // come.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
  v.vstData->ColumnSearch()->ShowSearchBox(0);
  ASSERT_NE(v.vstData->ColumnSearch()->SearchBox(0), nullptr);
  QTest::keyClicks(v.vstData->ColumnSearch()->SearchBox(0)->Edit(), QStringLiteral("zone"));
  Shoot(v, "data_stream_viewer.png");

  ASSERT_EQ(SM().ShowPerformanceTestWindow(account->PanelInfo()), 0);
  auto windows = Visible<forms::site_tools::TfrmPerformanceTest>();
  ASSERT_EQ(windows.size(), 1u);
  // The viewer covers y from 60 to 580, so a window at 640 is clear of it.
  windows.front()->move(80, 640);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.front()));
  Shoot(*windows.front(), "performance_test.png");
}

TEST_F(SiteToolScreens, TheEepromViewerItsDialogsAndTheDifferences) {
  std::string file(8192, '\0'), device(8192, '\0');
  // As 7 is odd, the pattern runs through all 256 byte values before it repeats: 3, 10, 17 and so
  // on.
  for (size_t i = 0; i < file.size(); ++i) file[i] = device[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  const char label[] = "Halvion RT1630 zone 1";
  // The length leaves out the closing zero, so the 21 characters lie at offsets 64 to 84, the
  // range selected below.
  std::copy(label, label + sizeof label - 1, file.begin() + 64);
  std::copy(label, label + sizeof label - 1, device.begin() + 64);
  // This turns the 'n' of the label into 'X'. Offset 300 holds 0x37 by the pattern and becomes
  // 0x42 on the device side. With the edit at 66 below, the two images differ at three offsets.
  device[70] = 'X';
  device[300] = '\x42';
  QTemporaryDir settings;
  ASSERT_TRUE(settings.isValid());
  // The viewer gets a settings folder of its own, so window sizes or editor options saved by
  // earlier use cannot change the pictures.
  auto* viewer = new forms::site_tools::TfrmShowEeproms(nullptr, settings.path().toStdString());
  sites::TToolWindowSetup setup;
  setup.GuidRef = platform::CreateGuid();
  setup.ObjectRef = {9, platform::CreateGuid()};
  viewer->SetSetup(setup);
  viewer->SetCaption(viewer->Caption() + "- [Serial #: A5240001 Version: 2.30.  0]");
  foundation::TMemoryStream fileMS(file), deviceMS(device);
  viewer->ReloadEeproms(setup.GuidRef, fileMS, deviceMS);
  viewer->setGeometry(30, 40, 1180, 560);
  viewer->show();
  viewer->Splitter->setSizes({590, 590});
  // An edit made after loading gives the file side a byte whose loaded value differs: 'l' becomes
  // 'L'.
  viewer->FileHexEditor->SetByte(66, 'L');
  viewer->FileHexEditor->SetSelection(64, 84);
  viewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
  viewer->FileHexEditor->setFocus();
  Shoot(*viewer, "eeprom_viewer.png");

  forms::site_tools::TFindRec find;
  find.StrText = "Halvion";
  find.BoolFindText = true;
  forms::site_tools::TdlgFind findDialog(viewer);
  findDialog.Load(find);
  findDialog.move(200, 200);
  findDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&findDialog));
  Shoot(findDialog, "eeprom_find.png");
  // Each dialog is hidden before the next is shown, since they overlap on the screen and the grab
  // would take in both.
  findDialog.hide();

  forms::site_tools::TReplaceRec replace;
  replace.StrTextToFind = "41 42";
  replace.StrTextToReplace = "43";
  forms::site_tools::TdlgReplace replaceDialog(viewer);
  replaceDialog.Load(replace);
  replaceDialog.move(200, 200);
  replaceDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&replaceDialog));
  Shoot(replaceDialog, "eeprom_replace.png");
  replaceDialog.hide();

  forms::site_tools::TdlgOptions options(viewer);
  options.Load(viewer->FileHexEditor->SettingsText());
  options.move(100, 100);
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  Shoot(options, "eeprom_options.png");
  options.hide();

  forms::site_tools::TfmPrinting printing(viewer, *viewer->FileHexEditor, viewer->acFilePrintSetup);
  printing.move(100, 60);
  printing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&printing));
  // The preview is drawn once the window is exposed and before the grab, so that the page is in
  // the picture.
  printing.DrawPreview();
  Shoot(printing, "eeprom_print_preview.png");
  printing.hide();

  // The window exists only after this call, hence the null check before it is moved.
  viewer->ShowChanges();
  forms::site_tools::TfrmChanges* changes = viewer->ChangesWindow();
  ASSERT_NE(changes, nullptr);
  changes->move(300, 200);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(changes));
  Shoot(*changes, "eeprom_differences.png");
  // Closed last, because the dialogs were made on the viewer and the print window was given its
  // hex editor.
  viewer->close();
}

}  // namespace site_tool_screens_test
