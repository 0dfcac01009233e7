// The performance test window: refused without a site, shown for a panel with one, its
// controls and values as the form gives them, buttons that send nothing, and its own
// minimise and restore.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "controls/edits/spin_edit.h"
#include "forms/site_tools/performance_test_form.h"
#include "forms/site_tools/tests/site_tools_support.h"
#include "halvion_network/hn_manager.h"
#include "tools/peers/record_panel_sim.h"

namespace performance_test_form_test {

using namespace site_tools_test;
using forms::site_tools::TfrmPerformanceTest;

class PerformanceTestWindow : public SiteTools {};

TEST_F(PerformanceTestWindow, WithoutASiteItAnswersEFailAndShowsNothing) {
  EXPECT_EQ(SM().ShowPerformanceTestWindow(nullptr), foundation::E_FAIL);
  // An account whose panel was never opened has no site.
  comm::TAccount* account = AddWQ1550Account(3);
  comm::TSite* site = SM().Sites().FindAccount(account);
  ASSERT_NE(site, nullptr);
  SM().Sites().Remove(site);
  account->PanelInfo()->LinkedObject = nullptr;
  EXPECT_EQ(SM().ShowPerformanceTestWindow(account->PanelInfo()), foundation::E_FAIL);
  QApplication::processEvents();
  EXPECT_TRUE(Visible<TfrmPerformanceTest>().empty());
}

TEST_F(PerformanceTestWindow, WithASiteItShowsTheFormsValuesAndItsButtonsDoNothing) {
  comm::TAccount* account = AddWQ1550Account(4);
  ASSERT_EQ(SM().ShowPerformanceTestWindow(account->PanelInfo()), 0);
  // Several may be open at once.
  ASSERT_EQ(SM().ShowPerformanceTestWindow(account->PanelInfo()), 0);
  const auto shown = Visible<TfrmPerformanceTest>();
  ASSERT_EQ(shown.size(), 2u);
  TfrmPerformanceTest& w = *shown.front();
  EXPECT_EQ(w.windowTitle(), "Performance Test");
  EXPECT_EQ(w.size(), QSize(723, 59));
  EXPECT_EQ(w.BaseSiteManager().AccountNo, 4);
  EXPECT_EQ(w.BaseSiteManager().AccountGuid, account->AccountGuid);
  struct Label {
    QLabel* Control;
    const char* Caption;
  };
  for (const Label& l : {Label{w.Label3, "Serial #"}, Label{w.Label4, "File Size"}, Label{w.Label1, "KBytes"},
                         Label{w.Label5, "Max. Block Size"}, Label{w.Label2, "Bytes"}, Label{w.Label6, "Bus Address"}})
    EXPECT_EQ(l.Control->text(), l.Caption);
  EXPECT_EQ(w.edtSerialNo->text(), "10FFFFFF");
  struct Spin {
    controls::TKvRzSpinEdit* Control;
    int Min, Max, Value;
  };
  for (const Spin& s : {Spin{w.sedtKByteCount, 1, 100000, 1000}, Spin{w.sedtMaxBlockSize, 1, 2048, 256},
                        Spin{w.sedtBusAddress, 1, 511, 1}}) {
    SCOPED_TRACE(s.Control->objectName().toStdString());
    EXPECT_EQ(s.Control->Min(), s.Min);
    EXPECT_EQ(s.Control->Max(), s.Max);
    EXPECT_EQ(s.Control->IntValue(), s.Value);
    EXPECT_EQ(s.Control->ReplaceZeroBy(), ' ');
  }
  EXPECT_EQ(w.btnSend->text(), "Send");
  EXPECT_EQ(w.btnReceive->text(), "Send");

  // Both buttons: nothing changes, nothing goes anywhere.
  const size_t links = SM().Sites().Count();
  QTest::mouseClick(w.btnSend, Qt::LeftButton);
  QTest::mouseClick(w.btnReceive, Qt::LeftButton);
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(w.edtSerialNo->text(), "10FFFFFF");
  EXPECT_EQ(w.sedtKByteCount->IntValue(), 1000);
  EXPECT_EQ(static_cast<size_t>(SM().Sites().Count()), links);
  EXPECT_TRUE(w.isVisible());

  // Minimising and restoring act on this window alone.
  TfrmPerformanceTest& other = *shown.back();
  w.showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(w.isMinimized());
  EXPECT_FALSE(other.isMinimized());
  w.showNormal();
  QApplication::processEvents();
  EXPECT_FALSE(w.isMinimized());

  // Closed, it goes.
  QPointer<TfrmPerformanceTest> gone(&w);
  w.close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

// A WQ1550 panel connected over a serial line (a pseudo-terminal) to the simulated panel:
// once the line is quiet, both buttons send it nothing.
TEST_F(PerformanceTestWindow, ItsButtonsSendNothingToTheSimulatedPanel) {
  constexpr int32_t kSerialPort = 61;
  peers::RecordPanelSimOptions options = peers::WQ1550PanelOptions();
  peers::RecordPanelSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Panel().OpenPty(&error)) << error;
  ASSERT_EQ(hn_set_serial_port_path(kSerialPort, sim.Panel().SlavePath().c_str()), HN_OK);
  comm::TAccount* account = AddWQ1550Account(5, 45397, options.firmRevision);
  comm::TPanelInfo* info = account->PanelInfo();
  info->SelectedConnectionType = comm::TConnectionType::ctSerial;
  info->ConnectSerialParams().SerialPort = kSerialPort;
  uint32_t job = 0;
  ASSERT_GE(SM().NXConnect(info, job, options.panel.loginName, options.panel.password, true,
                           comm::TSMConnectionSequence::csConnectAndLogin),
            0);
  RunUntil([&] { return account->Status == 2 || info->ConnectJobID == 0; }, 30000);
  ASSERT_GT(sim.Panel().Frames().size(), 0u) << "the site never reached the simulated panel";
  // Quiet: no frame for half a second.
  size_t frames = sim.Panel().Frames().size();
  for (int guard = 0; guard < 40; ++guard) {
    RunUntil([] { return false; }, 500);
    const size_t now = sim.Panel().Frames().size();
    if (now == frames) break;
    frames = now;
  }

  // The link is up: identified, login sent.
  ASSERT_GE(account->Status, 1);
  ASSERT_GE(sim.Panel().Count("TNXPID0000_IdentifyMessage"), 1u);
  ASSERT_EQ(SM().ShowPerformanceTestWindow(info), 0);
  const auto shown = Visible<TfrmPerformanceTest>();
  ASSERT_EQ(shown.size(), 1u);
  QTest::mouseClick(shown.front()->btnSend, Qt::LeftButton);
  QTest::mouseClick(shown.front()->btnReceive, Qt::LeftButton);
  RunUntil([] { return false; }, 1000);
  EXPECT_EQ(sim.Panel().Frames().size(), frames);
  hn_set_serial_port_path(kSerialPort, nullptr);
}

}  // namespace performance_test_form_test
