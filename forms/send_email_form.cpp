/*
 * Provides a wait window with a Cancel button and wraps it in a pair of Show and Close functions.
 * Show stores the caller's cancel function in the window before showing it, and a click on Cancel
 * calls that function without closing the window itself. The window is reached through a guarded
 * pointer, since its parent may delete it first.
 */
#include "forms/send_email_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"

namespace forms {

TfrmSendEmail::TfrmSendEmail(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmSendEmail");
  ApplyLanguageFontToForm(this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromStdString(foundation::TranslateConst(1458, "Send Email")));
  lblDescription = new QLabel(
      QString::fromStdString(foundation::TranslateConst(1459, "Please wait while the email is being sent...")), this);
  btnClose = new QPushButton(QString::fromStdString(foundation::TranslateConst(10, "Cancel")), this);
  btnOK = new QPushButton("OK", this);
  btnOK->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDescription);
  layout->addLayout(buttons);
  setFixedSize(sizeHint());
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (OnCancel) OnCancel(*this);
  });
}

void TfrmSendEmail::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  raise();
}

receiver::TSendEmailWindow MakeSendEmailWindow(QWidget* MainForm) {
  // The window lives as long as the hook's copies (the manager's).
  auto window = std::make_shared<QPointer<TfrmSendEmail>>(new TfrmSendEmail(MainForm));
  // A shared_ptr made with a deleter runs it even for a null pointer, so the window is deleted
  // when the last copy of hook.Show goes. If MainForm deleted the window before, data() is null
  // and the delete does nothing.
  std::shared_ptr<void> owner(nullptr, [window](void*) { delete window->data(); });
  receiver::TSendEmailWindow hook;
  hook.Show = [window, owner](std::function<void()> Cancel) {
    if (!*window) return;
    (*window)->OnCancel = [Cancel](TfrmSendEmail&) {
      if (Cancel) Cancel();
    };
    (*window)->show();
  };
  hook.Close = [window] {
    if (*window && (*window)->isVisible()) (*window)->close();
  };
  return hook;
}

}  // namespace forms
