/*
 * Runs password recovery for an operator who cannot log in, by two routes. The OK route checks the
 * chosen question and answer and then opens the password dialog, while a wrong answer for an
 * existing operator is counted and can disable the operator or lock the application. The mail
 * route counts the request, checks its rate and address, queues mails to the operator and the
 * administrator, and sends them with handlers. Those handlers can run after this dialog is gone,
 * so they hold a guarded pointer to it and their own copies of the data.
 */
#include "forms/secret_question_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/change_password_form.h"
#include "forms/form_bases.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/recovery_password.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

// Strips the blanks around a typed answer or address, so that a stray space does not count as a
// difference.
std::string RecoveryTrimmed(const QString& Text) { return std::string(foundation::TrimBlanks(Text.toStdString())); }

// Fills only the first %s; a format without one comes back unchanged. With "HRVS-7 %s" the search
// stops at 7 and the two characters there give way to Name.
std::string WithName(const std::string& Format, const std::string& Name) {
  std::string text = Format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, Name);
  return text;
}

}  // namespace

TfrmSecretQuestion::TfrmSecretQuestion(QWidget* Owner, receiver::TDMHalvionReceiver& DM) : QDialog(Owner), FDM(DM) {
  setObjectName("frmSecretQuestion");
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(221, "Forgot Password"));
  lblTitle = new QLabel(
      foundation::TranslateQ(224, "Selecting the right question and the proper answer will supply your password."), this);
  lblTitle->setWordWrap(true);
  edtUserName = new QLineEdit(this);
  cbxSecretQuestion = new QComboBox(this);
  FillSecretQuestions(cbxSecretQuestion);
  edtSecretAnswer = new QLineEdit(this);
  edtSecretAnswer->setMaxLength(kCredentialAnswerMax);
  edtEmailAddress = new QLineEdit(this);
  edtEmailAddress->setMaxLength(kCredentialEmailMax);
  btnSendPassword = new QPushButton(foundation::TranslateQ(1416, "Send password by email") + " ->", this);
  btnOK = new QPushButton(foundation::TranslateQ(33, "&OK"), this);
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "&Cancel"), this);
  auto* fields = new QFormLayout;
  fields->addRow(foundation::TranslateQ(219, "User Name"), edtUserName);
  fields->addRow(foundation::TranslateQ(225, "Secret Question:"), cbxSecretQuestion);
  fields->addRow(foundation::TranslateQ(226, "Secret Answer:"), edtSecretAnswer);
  auto* mail = new QHBoxLayout;
  mail->addWidget(edtEmailAddress);
  mail->addWidget(btnSendPassword);
  fields->addRow(foundation::TranslateQ(979, "Email Address"), mail);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnSendPassword, &QPushButton::clicked, this, [this] { btnSendPasswordClick(); });
}

void TfrmSecretQuestion::Init(const std::string& UserName) { edtUserName->setText(QString::fromStdString(UserName)); }

void TfrmSecretQuestion::Box(const std::string& Text, bool Error) {
  foundation::AppMessageDlg(this, Text, foundation::TranslateConst(113, "HRVS-7"),
                            Error ? foundation::TMsgDlgType::mtError : foundation::TMsgDlgType::mtInformation,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
}

void TfrmSecretQuestion::btnOKClick() {
  const std::string name = edtUserName->text().toStdString();
  if (name.empty()) {
    Box(foundation::TranslateConst(1417, "Please enter a valid user name."), true);
    edtUserName->setFocus();
    return;
  }
  // The question number is the item's data, not its row; -1 stands for no selection.
  const int32_t question = cbxSecretQuestion->currentIndex() < 0 ? -1 : cbxSecretQuestion->currentData().toInt();
  std::string stored;
  receiver::THVXReceiverOperator* op = FDM.GetOperator(name);
  if (FDM.IsValidSecretAnswer(name, question, stored, RecoveryTrimmed(edtSecretAnswer->text())) && op) {
    stored.assign(stored.size(), '\0');
    // The stored password is never shown: the operator defines a new one now.
    TfrmChangePassword credentials(this, FDM);
    credentials.Init(op, uc_ViewNewPassword, false);
    // The save runs only after the dialog was accepted, and a negative result counts as a failure.
    const bool saved = credentials.exec() == QDialog::Accepted && FDM.SaveOperatorToDB(op) >= 0;
    op->ChangingPassword = false;
    if (!saved) {
      // After a cancel or a failed save the operator list is filled again and this dialog stays
      // open. op is not used after this call.
      FDM.FillOperatorList();
      return;
    }
    accept();
    return;
  }
  // Wrong answers count only for names of existing operators.
  const bool limit = op && TLoginPolicy::Instance().AnswerFailed(name);
  // The same text appears for an unknown name and for a wrong answer.
  Box(foundation::TranslateConst(228, "Secret question was not answered correctly."), true);
  edtSecretAnswer->clear();
  edtSecretAnswer->setFocus();
  if (!limit) return;
  // limit can be true only with an op, so op needs no further test here. ID 0 locks the
  // application; any other ID disables that operator.
  if (op->OperatorID == 0)
    FDM.LockApp(1);
  else
    FDM.DisableOperator(op->OperatorID, true);
  reject();
}

// Each check ends the request before the next one runs: known operator, failure count, mail
// allowance, address. The count comes before the address check, so a request with the right
// address counts too.
void TfrmSecretQuestion::btnSendPasswordClick() {
  receiver::THVXReceiverOperator* admin = FDM.GetAdminOperator();
  receiver::THVXReceiverOperator* op = FDM.GetOperator(edtUserName->text().toStdString());
  if (!admin || !op) {
    Box(foundation::TranslateConst(1417, "Please enter a valid user name."), true);
    edtUserName->setFocus();
    return;
  }
  const std::string name = op->UserName();
  // A request names an operator whose password may be replaced: it counts as a failed login,
  // and only a few mails an hour go out for one operator.
  const TLoginFailureAction action = TLoginPolicy::Instance().LoginFailed(op->OperatorID);
  if (action.DisableOperatorID > 0 || action.LockApp) {
    if (action.DisableOperatorID > 0) FDM.DisableOperator(action.DisableOperatorID, true);
    if (action.LockApp) FDM.LockApp(1);
    reject();
    return;
  }
  if (!FDM.RecoveryMailAllowed(op->OperatorID)) {
    // No text of the language files says this: it stays English.
    Box("Too many password recovery requests for this operator. Please try again later.", true);
    return;
  }
  // Blanks are trimmed on both sides, but upper and lower case still have to match.
  if (RecoveryTrimmed(edtEmailAddress->text()) != RecoveryTrimmed(QString::fromStdString(op->EmailAddress()))) {
    Box(foundation::TranslateConst(1531, "The email address you entered is invalid."), true);
    edtEmailAddress->setFocus();
    const std::string subject = foundation::TranslateConst(1532, "Recover password request");
    FDM.PushEmail(subject, WithName("HRVS-7 %s", foundation::TranslateConst(1533, "reports an attempt to recover your password.")),
                  op->EmailAddress());
    FDM.PushEmail(subject, WithName("HRVS-7 reports an attempt to recover %s password.", name), admin->EmailAddress());
    FDM.SendEmail(nullptr, nullptr, nullptr);
    return;
  }
  // Stays disabled while the mail is on its way, so a second click cannot make another password.
  btnSendPassword->setEnabled(false);
  // A fresh password, valid once its mail went out and until it is used at a login, which
  // must change it; the operator's password stays valid meanwhile.
  const std::string password = MakeRecoveryPassword();
  // The handlers keep the ID, not op, so they do not depend on the operator object still existing.
  const int32_t id = op->OperatorID;
  // Only for the message shown after the send; the mail itself goes to the address stored for the
  // operator.
  const std::string address = edtEmailAddress->text().toStdString();
  FDM.PushEmail(foundation::TranslateConst(1528, "Retrieve password request"),
                foundation::TranslateConst(1529, "Your password is:") + " " + password, op->EmailAddress());
  FDM.PushEmail(foundation::TranslateConst(1530, "Operator restored password"),
                foundation::TranslateConst(177, "Operator") + " [" + name + "] " +
                    foundation::TranslateConst(1534, "restored and received his password by email."),
                admin->EmailAddress());
  QPointer<TfrmSecretQuestion> self(this);
  // The password has to be stored even when the dialog is gone, so the sent handler uses the data
  // module directly; it must outlive the send.
  receiver::TDMHalvionReceiver* dm = &FDM;
  const auto enable = [self](const receiver::TEmailMessage*) {
    if (self) self->btnSendPassword->setEnabled(true);
  };
  const auto failed = [self](const receiver::TEmailMessage*) {
    if (!self) return;
    self->btnSendPassword->setEnabled(true);
    self->Box(foundation::TranslateConst(983, "Unable to send email.") + " " +
                  foundation::TranslateConst(984, "Please verify the email account settings."),
              true);
  };
  const auto sent = [self, dm, id, password, address](const receiver::TEmailMessage*) {
    // Comes before the test of self: closing the dialog must not leave the mailed password without
    // effect.
    dm->SetRecoveryPassword(id, password);
    if (!self) return;
    self->Box(foundation::TranslateConst(982, "Thank you, an email was sent to") + " " + address, false);
    self->accept();
  };
  // On a negative result the button is given back here.
  if (FDM.SendEmail(sent, failed, enable) < 0) enable(nullptr);
}

}  // namespace forms
