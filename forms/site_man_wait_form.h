// TfrmSiteManWait: the wait and information window of the panel tools. The caller fills
// Title, Text and, when needed, the link lblURL (in pnlURL) and pnlButtons, then shows it.
// With a close timer it turns into a failure notice with an OK button when the timer runs
// out, and closes itself 5 s later. lblURL opens only http and https links.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QUrl;

namespace forms {

class TfrmSiteManWait : public QDialog {
  Q_OBJECT
 public:
  // AutoFreeOnClose: the window frees itself on close and has its own taskbar button.
  // SelfCloseTimer starts CloseTimer (CloseTimerInterval ms) at once.
  TfrmSiteManWait(QWidget* AOwner, bool AutoFreeOnClose, bool SelfCloseTimer, unsigned CloseTimerInterval,
                  const std::string& FailureMsg);
  ~TfrmSiteManWait() override;

  bool AutoFree() const { return FAutoFree; }
  void SetAutoFree(bool Value);
  // Opens lblURL's text when it is an http or https link; anything else is refused and
  // logged. True when the link was handed on.
  bool lblURLClick();
  // How often another wait window's end asked this one to repaint.
  int RepaintRequests() const { return FRepaintRequests; }

  QLabel* Title = nullptr;
  QLabel* Text = nullptr;
  QWidget* pnlURL = nullptr;
  QLabel* lblURL = nullptr;
  QWidget* pnlButtons = nullptr;
  QPushButton* btnOk = nullptr;
  QTimer* CloseTimer = nullptr;
  QTimer* KillTimer = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CloseTimerTimer();
  void RepaintAfterOther();

  bool FAutoFree = false;
  std::string FFailureMsg;
  int FRepaintRequests = 0;
};

// True for an http or https link (case-insensitive scheme with a host).
bool IsWebLink(const std::string& Url);

// What opens an accepted link: QDesktopServices::openUrl (the desktop's handler, never a
// shell command line). Tests put a recorder in its place.
std::function<bool(const QUrl& Url)>& WebLinkOpener();

}  // namespace forms
