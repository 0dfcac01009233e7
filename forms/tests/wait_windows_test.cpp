// The wait, deletion-progress, overview and import-progress windows of the panel tools.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "forms/ev_progress_bar_form.h"
#include "forms/form_bases.h"
#include "forms/import_progress_form.h"
#include "forms/overview_form.h"
#include "forms/site_man_wait_form.h"
#include "receiver/datamodule/driver_api.h"

namespace wait_windows_test {

// Kept at namespace level because a Qt message handler is a plain function pointer and cannot
// capture a local vector.
std::vector<std::string> gWarnings;
int gCancelCalls = 0;

// Keeps warnings only. Messages of other types are dropped while this handler is installed, since
// it does not call the previous one.
void RecordWarning(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtWarningMsg) gWarnings.push_back(Message.toStdString());
}

int32_t CountCancel() {
  ++gCancelCalls;
  return 0;
}

// The three rows cover a window that frees itself, one that closes but stays allocated for its
// owner, and one with selfClose off, which must stay as it is until somebody closes it.
TEST(WaitWindows, TheCloseTimerTurnsTheWindowIntoANoticeThatClosesItself) {
  const struct {
    bool autoFree;
    bool selfClose;
  } cases[] = {{true, true}, {false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "autoFree " << c.autoFree << " selfClose " << c.selfClose);
    auto* window = new forms::TfrmSiteManWait(nullptr, c.autoFree, c.selfClose, 30, "No answer from the panel");
    QPointer<forms::TfrmSiteManWait> alive(window);
    // Shortened before show(), while the timer is still stopped.
    window->KillTimer->setInterval(60);  // 5000 ms in the program
    EXPECT_EQ(window->KillTimer->isActive(), false);
    EXPECT_EQ(window->testAttribute(Qt::WA_DeleteOnClose), c.autoFree);
    EXPECT_EQ(window->size(), QSize(324, 152));
    window->Text->setText("Connecting...");
    window->show();
    EXPECT_TRUE(window->pnlButtons->isHidden());
    EXPECT_TRUE(window->lblURL->isHidden());
    if (!c.selfClose) {
      // 150 ms is more than two intervals of 60 ms, so a timer started by mistake would have
      // changed the text by now.
      QTest::qWait(150);
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->Text->text(), "Connecting...");
      QTest::mouseClick(window->btnOk, Qt::LeftButton);  // hidden: nothing
      window->close();
      // WA_DeleteOnClose deletes through the event loop, so the pointer clears only once events
      // are processed; qWaitFor does that.
      EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000));
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->pnlButtons->isHidden(); }, 2000));
    EXPECT_EQ(window->Text->text(), "No answer from the panel");
    // The two timers tell the notice phase apart: KillTimer still runs and CloseTimer is stopped.
    EXPECT_TRUE(window->KillTimer->isActive());
    EXPECT_FALSE(window->CloseTimer->isActive());
    // isNull() comes first because with autoFree the window may already be deleted when the
    // condition is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }, 2000));
    if (c.autoFree) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000));  // freed itself
    } else {
      ASSERT_FALSE(alive.isNull());  // kept for its owner
      delete window;
    }
  }
}

// The lower window has selfClose off and stays open while the upper one turns into its notice and
// is closed with OK. Its end must cost the lower one exactly one repaint request.
TEST(WaitWindows, OkClosesAndTheEndOfOneRepaintsTheOthers) {
  auto* lower = new forms::TfrmSiteManWait(nullptr, true, false, 0, "");
  auto* upper = new forms::TfrmSiteManWait(nullptr, true, true, 1, "failed");
  QPointer<forms::TfrmSiteManWait> lowerAlive(lower), upperAlive(upper);
  lower->show();
  upper->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !upper->pnlButtons->isHidden(); }, 2000));
  QTest::mouseClick(upper->btnOk, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return upperAlive.isNull(); }, 1000));
  ASSERT_FALSE(lowerAlive.isNull());
  EXPECT_EQ(lower->RepaintRequests(), 1);
  EXPECT_EQ(forms::FindFormOfClass<forms::TfrmSiteManWait>(), lower);
  lower->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lowerAlive.isNull(); }, 1000));
  EXPECT_EQ(forms::FindFormOfClass<forms::TfrmSiteManWait>(), nullptr);
}

TEST(WaitWindows, TheLinkOpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  const auto saved = forms::WebLinkOpener();
  // Stands in for the real opener, so the test records addresses instead of starting a browser.
  forms::WebLinkOpener() = [&](const QUrl& Url) {
    opened.push_back(Url.toString().toStdString());
    return true;
  };
  const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
  const struct {
    const char* link;
    bool opens;
  } cases[] = {{"http://192.168.1.20/", true},
               {"HTTPS://panel.example.com/setup?id=5", true},
               {" https://example.com ", true},
               {"file:///etc/passwd", false},
               {"/bin/sh -c reboot", false},
               {"javascript:alert(1)", false},
               {"mailto:support@example.com", false},
               {"http://", false},
               {"", false}};
  forms::TfrmSiteManWait window(nullptr, false, false, 0, "");
  // The label starts hidden and a hidden widget gets no click.
  window.lblURL->show();
  window.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    gWarnings.clear();
    window.lblURL->setText(c.link);
    QTest::mouseClick(window.lblURL, Qt::LeftButton);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    EXPECT_EQ(forms::IsWebLink(c.link), c.opens);
    // Must be an ASSERT: the check below reads gWarnings[0], which exists only if a warning came.
    ASSERT_EQ(gWarnings.size(), c.opens ? 0u : 1u);
    if (!c.opens) {
      EXPECT_NE(gWarnings[0].find("only http and https"), std::string::npos);
    }
  }
  // The message handler and the opener are global to the process. The opener also refers to the
  // local vector, so it may not outlive this test.
  qInstallMessageHandler(previous);
  forms::WebLinkOpener() = saved;
}

TEST(WaitWindows, ProgressOverviewAndImportWindows) {
  {
    forms::TfrmEvProgressBar progress(nullptr);
    EXPECT_EQ(progress.windowTitle(), "Deleting Events...");
    EXPECT_EQ(progress.btnCancel->text(), "Cancel");
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    progress.show();
    QTest::mouseClick(progress.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.result(), QDialog::Rejected);
  }
  {
    forms::TfrmOverview overview(nullptr);
    EXPECT_EQ(overview.windowTitle(), "Overview");
    EXPECT_FALSE(overview.img1->pixmap().isNull());
    overview.show();
    QTest::mouseClick(overview.btnClose, Qt::LeftButton);
    EXPECT_FALSE(overview.isVisible());
    overview.show();  // created once, shown again
    EXPECT_TRUE(overview.isVisible());
  }
  {
    gCancelCalls = 0;
    // The lambda drops CountCancel's return value, as the window wants a callback without a
    // result.
    forms::TfrmImportProgress import(nullptr, [] { CountCancel(); });
    EXPECT_EQ(import.windowTitle(), "HRVS7 - Import Accounts");
    EXPECT_EQ(import.cursor().shape(), Qt::WaitCursor);
    import.SetProgress(40);
    EXPECT_EQ(import.Progress(), 40);
    import.Init();
    // Init has to bring the bar back from 40 to 0, so a window used for a second import starts
    // empty.
    EXPECT_EQ(import.Progress(), 0);
    import.btnCancelClick();
    EXPECT_EQ(gCancelCalls, 1);
    forms::TfrmImportProgress without(nullptr, nullptr);
    without.btnCancelClick();  // nothing to ask
    EXPECT_EQ(gCancelCalls, 1);
  }
}

}  // namespace wait_windows_test
