/*
 * Builds a small white window that shows a wait text and can turn into a failure notice.
 * CloseTimer, when started, swaps the text for the failure message, shows the OK button and starts
 * KillTimer, which closes the window if the user does not. A click on the link label comes in
 * through an event filter, is checked as a web link and goes to a replaceable opener. Each window
 * that is destroyed asks the remaining ones to repaint.
 */
#include "forms/site_man_wait_form.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"

namespace forms {

namespace {

constexpr int kSiteManWaitWidth = 324;
constexpr int kSiteManWaitHeight = 152;
// Milliseconds the failure notice stays open without a click.
constexpr int kSiteManKillInterval = 5000;

}  // namespace

bool IsWebLink(const std::string& Url) {
  const QUrl url(QString::fromStdString(Url).trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::function<bool(const QUrl& Url)>& WebLinkOpener() {
  // A function-local static is created on first use and returned by reference, so assigning to the
  // result replaces the opener for the whole process.
  static std::function<bool(const QUrl& Url)> opener = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };
  return opener;
}

TfrmSiteManWait::TfrmSiteManWait(QWidget* AOwner, bool AutoFreeOnClose, bool SelfCloseTimer,
                                 unsigned CloseTimerInterval, const std::string& FailureMsg)
    : QDialog(AOwner ? AOwner : QApplication::activeWindow()) {
  setObjectName("frmSiteManWait");
  // A dialog border without border icons, white.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  Title = new QLabel(this);
  Title->setObjectName("Title");
  QFont bold = Title->font();
  bold.setBold(true);
  Title->setFont(bold);
  Text = new QLabel(this);
  Text->setObjectName("Text");
  Text->setWordWrap(true);
  pnlURL = new QWidget(this);
  lblURL = new QLabel(pnlURL);
  lblURL->setObjectName("lblURL");
  lblURL->setCursor(Qt::PointingHandCursor);
  // The label handles no mouse input itself. Its clicks are picked up in eventFilter.
  lblURL->setTextInteractionFlags(Qt::NoTextInteraction);
  lblURL->installEventFilter(this);
  lblURL->hide();
  auto* url = new QHBoxLayout(pnlURL);
  url->setContentsMargins(0, 0, 0, 0);
  url->addWidget(lblURL);
  pnlButtons = new QWidget(this);
  btnOk = new QPushButton(QString::fromStdString(foundation::TranslateConst(33, "Ok")), pnlButtons);
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addStretch();
  pnlButtons->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Title);
  layout->addWidget(Text, 1);
  layout->addWidget(pnlURL);
  layout->addWidget(pnlButtons);
  resize(kSiteManWaitWidth, kSiteManWaitHeight);
  // Must follow resize, because rect() supplies the half size that is subtracted from the screen
  // centre.
  if (const QScreen* screen = QApplication::primaryScreen()) move(screen->geometry().center() - rect().center());

  CloseTimer = new QTimer(this);
  CloseTimer->setSingleShot(true);
  KillTimer = new QTimer(this);
  KillTimer->setSingleShot(true);
  KillTimer->setInterval(kSiteManKillInterval);
  connect(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
  // Both KillTimer and the OK button end in close(), which also deletes the window when AutoFree
  // is set.
  connect(KillTimer, &QTimer::timeout, this, [this] { close(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { close(); });

  SetAutoFree(AutoFreeOnClose);
  FFailureMsg = FailureMsg;
  // The interval is set even when the timer is not started here, so a later CloseTimer->start()
  // uses it.
  CloseTimer->setInterval(static_cast<int>(CloseTimerInterval));
  if (SelfCloseTimer) CloseTimer->start();
}

TfrmSiteManWait::~TfrmSiteManWait() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != this && widget->metaObject() == &TfrmSiteManWait::staticMetaObject)
      static_cast<TfrmSiteManWait*>(widget)->RepaintAfterOther();
}

void TfrmSiteManWait::SetAutoFree(bool Value) {
  FAutoFree = Value;
  // The flag and the Qt attribute change together, so AutoFree() tells what close() will do.
  setAttribute(Qt::WA_DeleteOnClose, Value);
}

void TfrmSiteManWait::showEvent(QShowEvent* Event) {
  ApplyLanguageFontToForm(this);
  QDialog::showEvent(Event);
  // Repaints once more after the show event has been handled. With this as context, the call is
  // dropped if the window is gone by then.
  QTimer::singleShot(0, this, [this] { update(); });
}

bool TfrmSiteManWait::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lblURL && Event->type() == QEvent::MouseButtonRelease) {
    lblURLClick();
    // The release is consumed, so the label does not process it as well.
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

bool TfrmSiteManWait::lblURLClick() {
  // The text is read and checked at each click, because callers can set the label to any text.
  const std::string link = lblURL->text().trimmed().toStdString();
  if (!IsWebLink(link)) {
    qWarning("TfrmSiteManWait: refused to open \"%s\": only http and https links open", link.c_str());
    return false;
  }
  const std::function<bool(const QUrl& Url)>& opener = WebLinkOpener();
  // An empty opener counts as not opened and gives false instead of throwing.
  return opener && opener(QUrl(QString::fromStdString(link), QUrl::StrictMode));
}

void TfrmSiteManWait::CloseTimerTimer() {
  CloseTimer->stop();
  Text->setText(QString::fromStdString(FFailureMsg));
  pnlButtons->show();
  KillTimer->start();
}

void TfrmSiteManWait::RepaintAfterOther() {
  ++FRepaintRequests;
  update();
}

}  // namespace forms
