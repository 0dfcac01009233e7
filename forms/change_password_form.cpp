/*
 * Lets an operator's credentials be defined or changed through up to four panels: current
 * password, new password, secret question and e-mail address. The constructor builds the panels
 * once; Init then shows or hides them from the view-mode bits and fills them from the operator. OK
 * reads that hidden state back to decide what to check and what to write, and writes nothing until
 * the shown panels have passed. Init has to come first: while fOp is null, OK does nothing and
 * Test Email sends nothing.
 */
#include "forms/change_password_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

// Lets a text of blanks count as empty in the checks below. The secret answer is also stored in
// this trimmed form, while passwords and addresses are stored as typed.
std::string CredentialTrimmed(const QString& Text) { return std::string(foundation::TrimBlanks(Text.toStdString())); }

// The fields arrive without a parent; the panel adopts them, so hiding the panel hides its fields
// and destroying the dialog frees them.
QWidget* CredentialPanel(QWidget* Parent, std::initializer_list<std::pair<QString, QWidget*>> Rows) {
  auto* panel = new QWidget(Parent);
  auto* layout = new QFormLayout(panel);
  for (const auto& [caption, field] : Rows) {
    field->setParent(panel);
    layout->addRow(caption, field);
  }
  return panel;
}

// The first number is what the operator object stores, the second the translation id. Init accepts
// stored ids from 0 to 5, so a question added here needs that range widened too.
const TSecretQuestion kSecretQuestions[] = {
    {0, 123, "Favorite pet name"}, {1, 124, "Favorite movie"},        {2, 125, "Mother's maiden name"},
    {3, 126, "High school name"},  {4, 127, "Favorite teacher name"}, {5, 128, "Favorite sports team"},
};

}  // namespace

// Hands out the static table itself, with Count set to 6; the caller must not free it.
const TSecretQuestion* SecretQuestions(int& Count) {
  Count = static_cast<int>(std::size(kSecretQuestions));
  return kSecretQuestions;
}

// Clears first, so a second call does not double the entries. The question id travels as item
// data, which lets Init and OK work by id and not by row.
void FillSecretQuestions(QComboBox* List) {
  List->clear();
  for (const TSecretQuestion& q : kSecretQuestions) List->addItem(foundation::TranslateQ(q.TextID, q.English), q.ID);
}

TfrmChangePassword::TfrmChangePassword(QWidget* Owner, receiver::TDMHalvionReceiver& DM) : QDialog(Owner), FDM(DM) {
  setObjectName("frmChangePassword");
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(977, "Operator Credentials"));
  lblTitle = new QLabel(this);
  // A general word stands in for the name until Init puts the operator's user name there.
  lblTitle->setText(foundation::TranslateQ(978, "Please define %s's credentials").replace("%s", foundation::TranslateQ(451, "user")));
  edtCurrentPassword = new QLineEdit;
  edtNewPassword = new QLineEdit;
  edtConfirmPassword = new QLineEdit;
  cbxSecretQuestion = new QComboBox;
  edtSecretAnswer = new QLineEdit;
  edtEmailAddress = new QLineEdit;
  edtConfirmEmailAddress = new QLineEdit;
  btnTestEmail = new QPushButton(foundation::TranslateQ(981, "Test Email"));
  // No edit takes more than its column keeps, so a save is never refused or cut.
  for (QLineEdit* e : {edtCurrentPassword, edtNewPassword, edtConfirmPassword}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(kCredentialPasswordMax);
  }
  edtSecretAnswer->setMaxLength(kCredentialAnswerMax);
  edtEmailAddress->setMaxLength(kCredentialEmailMax);
  edtConfirmEmailAddress->setMaxLength(kCredentialEmailMax);
  pnlCurrentPassword = CredentialPanel(this, {{foundation::TranslateQ(119, "Current Password"), edtCurrentPassword}});
  pnlNewPassword = CredentialPanel(this, {{foundation::TranslateQ(120, "New Password"), edtNewPassword},
                                          {foundation::TranslateQ(88, "Confirm Password"), edtConfirmPassword}});
  pnlSecretQuestion = CredentialPanel(this, {{foundation::TranslateQ(121, "Secret Question"), cbxSecretQuestion},
                                             {foundation::TranslateQ(122, "Secret Answer"), edtSecretAnswer}});
  pnlChageEmail = CredentialPanel(this, {{foundation::TranslateQ(979, "Email Address"), edtEmailAddress},
                                         {foundation::TranslateQ(980, "Confirm Email"), edtConfirmEmailAddress},
                                         {QString(), btnTestEmail}});
  FillSecretQuestions(cbxSecretQuestion);
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "&Cancel"), this);
  btnOK = new QPushButton(foundation::TranslateQ(33, "&OK"), this);
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  for (QWidget* w :
       {static_cast<QWidget*>(lblTitle), pnlCurrentPassword, pnlNewPassword, pnlSecretQuestion, pnlChageEmail})
    layout->addWidget(w);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnTestEmail, &QPushButton::clicked, this, [this] {
    // CheckEmail shows its own message, so a refusal here needs none.
    if (!CheckEmail() || !fOp) return;
    // Stays disabled until one of the callbacks enables it again, so a second test cannot be
    // started by a click meanwhile.
    btnTestEmail->setEnabled(false);
    // The callbacks may run after the dialog is destroyed. The QPointer is null by then, so the
    // button is left alone and the message gets a null owner.
    QPointer<TfrmChangePassword> self(this);
    auto enable = [self](const auto&...) {
      if (self) self->btnTestEmail->setEnabled(true);
    };
    // A copy, so the message names the address that was tested even if the edit has changed since.
    const std::string address = edtEmailAddress->text().toStdString();
    const auto failed = [self, enable](const auto&... args) {
      enable(args...);
      foundation::AppMessageDlg(self,
                                foundation::TranslateConst(983, "Unable to send email.") + "\r" +
                                    foundation::TranslateConst(984, "Please verify the email account settings."),
                                foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                                {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
    };
    // A negative result counts as a failure too, so the failed handler is called directly to show
    // the error and enable the button. The last callback enables the button without a message.
    if (FDM.TestEmail(
            fOp->UserName(), address,
            [self, enable, address](const auto&... args) {
              enable(args...);
              foundation::AppMessageDlg(
                  self, foundation::TranslateConst(982, "Thank you, an email was sent to") + " " + address,
                  foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtInformation,
                  {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
            },
            failed, enable) < 0)
      failed();
  });
}

// Selects the panels by bits: a ViewMode of 6 (2 + 4) shows the new password and the secret
// question, and hides the other two for a known operator with a password. A null operator leaves
// the dialog as it was.
void TfrmChangePassword::Init(receiver::THVXReceiverOperator* Op, uint8_t ViewMode, bool CanCancel) {
  if (!Op) return;
  fOp = Op;
  FCanCancel = CanCancel;
  btnCancel->setVisible(CanCancel);
  lblTitle->setText(
      foundation::TranslateQ(978, "Please define %s's credentials").replace("%s", QString::fromStdString(Op->UserName())));
  pnlNewPassword->setVisible(ViewMode & uc_ViewNewPassword);
  pnlSecretQuestion->setVisible(ViewMode & uc_ViewSecretQuestion);
  // An operator being created, or one without password, always defines an e-mail address.
  if (!CredentialTrimmed(QString::fromStdString(Op->Password())).empty() && FDM.GetOperator(Op->OperatorID)) {
    pnlCurrentPassword->setVisible(ViewMode & uc_ViewCurrentPassword);
    pnlChageEmail->setVisible(ViewMode & uc_ViewEmailNotification);
  } else {
    // There is no stored password to compare with, or the data module does not find the operator,
    // so the current password is not asked for even when its bit is set.
    pnlCurrentPassword->setVisible(false);
    pnlChageEmail->setVisible(true);
  }
  // Follows the view-mode bit and not the panel, so the answer is masked even where the
  // current-password panel was hidden above.
  edtSecretAnswer->setEchoMode((ViewMode & uc_ViewCurrentPassword) ? QLineEdit::Password : QLineEdit::Normal);
  // The first question is the fallback for a stored id outside 0 to 5, such as -1; the answer edit
  // is then not filled.
  cbxSecretQuestion->setCurrentIndex(0);
  if (Op->SecretQuestion() >= 0 && Op->SecretQuestion() <= 5) {
    cbxSecretQuestion->setCurrentIndex(cbxSecretQuestion->findData(Op->SecretQuestion()));
    edtSecretAnswer->setText(QString::fromStdString(Op->SecretAnswer()));
  }
  edtEmailAddress->setText(QString::fromStdString(Op->EmailAddress()));
  // Both edits get the same address, so an unchanged, non-blank one passes CheckEmail without
  // retyping.
  edtConfirmEmailAddress->setText(QString::fromStdString(Op->EmailAddress()));
}

void TfrmChangePassword::ShowError(int32_t TextID, const char* English, QWidget* Focus) {
  foundation::AppMessageDlg(this, foundation::TranslateConst(TextID, English),
                            foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
  Focus->setFocus();
}

// Used by both OK and Test Email. A blank address and a mismatch share one message; the comparison
// is exact, so a trailing space in one edit is a mismatch.
bool TfrmChangePassword::CheckEmail() {
  if (CredentialTrimmed(edtEmailAddress->text()).empty() || edtEmailAddress->text() != edtConfirmEmailAddress->text()) {
    ShowError(976, "The confirm email address does not match.",
              edtEmailAddress->text().isEmpty() ? edtEmailAddress : edtConfirmEmailAddress);
    return false;
  }
  return true;
}

void TfrmChangePassword::btnOKClick() {
  if (!fOp) return;
  // isHidden tells whether the panel itself was hidden by Init. isVisible would also be false
  // while the dialog is not on screen, and the checks would then be skipped.
  if (!pnlCurrentPassword->isHidden() && edtCurrentPassword->text().toStdString() != fOp->Password()) {
    ShowError(174, "The current password you enter is invalid.", edtCurrentPassword);
    return;
  }
  if (!pnlNewPassword->isHidden() &&
      (CredentialTrimmed(edtNewPassword->text()).empty() || edtNewPassword->text() != edtConfirmPassword->text())) {
    ShowError(173, "The confirm password does not match.",
              edtNewPassword->text().isEmpty() ? edtNewPassword : edtConfirmPassword);
    return;
  }
  if (!pnlSecretQuestion->isHidden() && edtSecretAnswer->text().isEmpty()) {
    ShowError(975, "Please enter a valid secret answer.", edtSecretAnswer);
    return;
  }
  if (!pnlChageEmail->isHidden() && !CheckEmail()) return;
  // Writing starts here, after the last check, so a refused OK leaves the operator unchanged.
  // Values of hidden panels are not written.
  if (!pnlNewPassword->isHidden()) fOp->SetPassword(edtNewPassword->text().toStdString());
  if (!pnlSecretQuestion->isHidden()) {
    // No selection is stored as -1, which Init treats as no question.
    fOp->SetSecretQuestion(cbxSecretQuestion->currentIndex() < 0 ? -1 : cbxSecretQuestion->currentData().toInt());
    fOp->SetSecretAnswer(CredentialTrimmed(edtSecretAnswer->text()));
  }
  if (!pnlChageEmail->isHidden()) fOp->SetEmailAddress(edtEmailAddress->text().toStdString());
  accept();
}

}  // namespace forms
