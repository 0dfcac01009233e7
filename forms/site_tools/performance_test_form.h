// TfrmPerformanceTest ("Performance Test"): a developer window opened for one connected
// panel to enter the parameters of a module transfer test (module serial number and bus
// address, amount of data, largest block). Its two buttons do nothing and the values are
// used by nothing. A top-level window with its own taskbar button; minimising and restoring
// act on it alone; it frees itself when closed.
//
// It names its site by the account's number (and GUID) only and never uses it: a pointer to
// the site could outlive the site.
#pragma once

#include <QWidget>

#include "sites/manager/tool_windows.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class TKvRzSpinEdit;
}

namespace forms::site_tools {

class TfrmPerformanceTest : public QWidget, public sites::IPerformanceTestWindow {
  Q_OBJECT
 public:
  explicit TfrmPerformanceTest(const sites::TViewerObjectRef& SiteAccount = {});

  void Show() override;
  // The site's account the window was opened for.
  const sites::TViewerObjectRef& BaseSiteManager() const { return FSiteRef; }

  void btnSendClick() {}
  void btnReceiveClick() {}

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLineEdit* edtSerialNo = nullptr;
  controls::TKvRzSpinEdit* sedtKByteCount = nullptr;
  controls::TKvRzSpinEdit* sedtMaxBlockSize = nullptr;
  controls::TKvRzSpinEdit* sedtBusAddress = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnReceive = nullptr;

 private:
  sites::TViewerObjectRef FSiteRef;
};

}  // namespace forms::site_tools
