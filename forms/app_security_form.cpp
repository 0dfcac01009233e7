/*
 * Builds the lock window and runs its two ways out: a typed key that the data module accepts, or
 * Cancel. OK hands the typed key to UnlockApp and reports the result to the TLoginPolicy
 * singleton, which counts failures and tells when the application must be locked anew. The mail
 * button reads the current key and address, queues a message and starts sending it. Its answer
 * comes back through callbacks that may run after this window is gone.
 */
#include "forms/app_security_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/password_check.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

TfrmAppSecurity::TfrmAppSecurity(QWidget* Owner, receiver::TDMHalvionReceiver& DM) : QDialog(Owner), FDM(DM) {
  setObjectName("frmAppSecurity");
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(964, "HRVS-7 is locked"));
  lblDescription = new QLabel(foundation::TranslateQ(990, "Please enter a valid key to unlock the application."), this);
  RzEditPassword = new QLineEdit(this);
  RzEditPassword->setEchoMode(QLineEdit::Password);
  btnOK = new QPushButton("&" + foundation::TranslateQ(33, "OK"), this);
  btnCancel = new QPushButton("&" + foundation::TranslateQ(1733, "Cancel"), this);
  btnSendKey = new QPushButton(foundation::TranslateQ(1462, "Send key by email"), this);
  auto* fields = new QFormLayout;
  fields->addRow(foundation::TranslateQ(966, "Key") + ":", RzEditPassword);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSendKey);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDescription);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnSendKey, &QPushButton::clicked, this, [this] { btnSendKeyClick(); });
  // Enter presses OK only with a key typed.
  connect(RzEditPassword, &QLineEdit::returnPressed, this, [this] {
    if (!RzEditPassword->text().isEmpty()) btnOKClick();
  });
  RzEditPassword->setFocus();
}

// UnlockApp answers with a negative number for a wrong key, so zero and above count as success.
// The policy is told before accept() closes the dialog.
void TfrmAppSecurity::btnOKClick() {
  TLoginPolicy& policy = TLoginPolicy::Instance();
  if (FDM.UnlockApp(RzEditPassword->text().toStdString()) >= 0) {
    policy.Unlocked();
    accept();
    return;
  }
  // Too many wrong keys make a new one (mailed again); the old key stops working.
  const bool relock = policy.KeyFailed();
  // The box is modal, so a relock below starts after the operator has answered it. The window
  // stays open either way, ready for another key.
  foundation::AppMessageDlg(this, foundation::TranslateConst(989, "The key you entered is invalid"),
                            foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
  if (relock) FDM.LockApp(1);
  RzEditPassword->setFocus();
}

void TfrmAppSecurity::btnSendKeyClick() {
  // The button stays off while a message is under way, so a second click cannot queue another. The
  // sent, failed and cancelled callbacks turn it on again.
  btnSendKey->setEnabled(false);
  std::string key, address;
  if (!ReadAdminUnlockKey(FDM, key, address)) return;
  // The message has to be queued before SendEmail is called, since SendEmail receives just the
  // callbacks and no text.
  FDM.PushEmail(foundation::TranslateConst(967, "HRVS-7 has been locked"),
                foundation::TranslateConst(964, "HRVS-7 is locked.") + "\r" +
                    foundation::TranslateConst(965, "Please use the following key to unlock the application.") + "\r" +
                    foundation::TranslateConst(966, "Key") + ": " + key,
                address);
  // Sending ends later, when the operator may have closed the window. The callbacks hold this
  // guarded pointer instead of a bare this; it turns null when the window is destroyed, and they
  // then do nothing.
  QPointer<TfrmAppSecurity> self(this);
  auto box = [self](const std::string& Text, foundation::TMsgDlgType Type) {
    if (!self) return;
    self->btnSendKey->setEnabled(true);
    foundation::AppMessageDlg(self, Text, foundation::TranslateConst(113, "HRVS-7"), Type,
                              {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
  };
  // The callback keeps its own copy of box, and with it the guarded pointer, so it does not depend
  // on this method still running.
  const auto sent = [box](const receiver::TEmailMessage*) {
    box(foundation::TranslateConst(982, "Thank you, an email was sent to") + " " +
            foundation::TranslateConst(1238, "admin"),
        foundation::TMsgDlgType::mtInformation);
  };
  const auto failed = [box](const receiver::TEmailMessage*) {
    box(foundation::TranslateConst(983, "Unable to send email.") + "\r" +
            foundation::TranslateConst(984, "Please verify the email account settings."),
        foundation::TMsgDlgType::mtError);
  };
  const auto cancelled = [self](const receiver::TEmailMessage*) {
    if (self) self->btnSendKey->setEnabled(true);
  };
  // Refused at once (e-mail off): the button comes back without a message.
  if (FDM.SendEmail(sent, failed, cancelled) < 0) cancelled(nullptr);
}

}  // namespace forms
