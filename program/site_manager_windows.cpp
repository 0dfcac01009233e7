/*
 * Builds the site manager's message windows, shows them and returns without waiting for an answer.
 * Both methods get a prepared window from MakeMessageWindow, fill in the text, derive the width
 * from it and show the window last. No pointer is kept, so a window cannot be changed or closed
 * from here afterwards.
 */
#include "program/site_manager_windows.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "forms/site_man_wait_form.h"

namespace program {

namespace {

// A message window: sizeable, with only the system menu, without the title label, the
// button panel shown; it frees itself when closed.
forms::TfrmSiteManWait* MakeMessageWindow(const std::string& Title, bool SelfCloseTimer,
                                          uint32_t CloseTimerInterval) {
  auto* window = new forms::TfrmSiteManWait(nullptr, true, SelfCloseTimer, CloseTimerInterval, "");
  // Changing the flags hides a widget in Qt, so this comes before the callers' show().
  window->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  window->setSizeGripEnabled(true);
  window->setWindowTitle(QString::fromStdString(Title));
  window->Title->hide();
  window->pnlButtons->show();
  return window;
}

}  // namespace

void TSiteManagerWindows::ShowSMMessageBox(const std::string& Title, const std::string& Text) {
  forms::TfrmSiteManWait* window = MakeMessageWindow(Title, false, 0);
  const QString text = QString::fromStdString(Text);
  window->Text->setText(text);
  window->Text->setAlignment(Qt::AlignCenter);
  // The whole text is measured as one line, plus 20 pixels.
  window->resize(QFontMetrics(window->Text->font()).horizontalAdvance(text) + 20, 120);
  window->show();
}

void TSiteManagerWindows::ShowSiteMessageBox(const std::string& Title, const std::string& Text,
                                             const std::string& URL, bool SelfCloseTimer,
                                             uint32_t CloseTimerInterval) {
  forms::TfrmSiteManWait* window = MakeMessageWindow(Title, SelfCloseTimer, CloseTimerInterval);
  // "\r\n" stands first so that it counts as one break: "a\r\nb" gives two lines, without an empty
  // one between.
  const QStringList lines = QString::fromStdString(Text).split(QRegularExpression("\r\n|\r|\n"));
  window->Text->setText(lines.join('\n'));
  window->Text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  window->lblURL->setText(QString::fromStdString(URL));
  window->lblURL->show();
  window->pnlURL->show();
  const QFontMetrics metrics(window->Text->font());
  // Starts from the URL's width and grows to the widest line: a URL of 300 pixels with lines of
  // 120 and 340 gives 340, so the window is 400 wide.
  int width = QFontMetrics(window->lblURL->font()).horizontalAdvance(window->lblURL->text());
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  window->resize(width + 60, 200);
  window->show();
}

}  // namespace program
