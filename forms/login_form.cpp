/*
 * Asks for a user name and password, to enter the program or to leave it, and closes with Accepted
 * once the data module confirms them. btnOKClick is the centre: it checks the password, may demand
 * new credentials first, and reports each outcome to TLoginPolicy, whose answer can disable an
 * operator or lock the application. LockAndAsk then swaps the login for the lock dialog. A hint
 * balloon at the password field accompanies the login while the administrator still has the
 * default password; showing, typing and closing each adjust it.
 */
#include "forms/login_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/app_security_form.h"
#include "forms/change_password_form.h"
#include "forms/form_bases.h"
#include "forms/hint_balloon_form.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/password_check.h"
#include "forms/secret_question_form.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

TfrmHRVS7Login::TfrmHRVS7Login(QWidget* Owner, receiver::TDMHalvionReceiver& DM) : QDialog(Owner), FDM(DM) {
  setObjectName("frmHRVS7Login");
  ApplyLanguageFontToForm(this);
  lblTitle = new QLabel(this);
  lblTitle->setWordWrap(true);
  lblTitle->setAutoFillBackground(true);
  edtUserName = new QLineEdit(this);
  edtPassword = new QLineEdit(this);
  edtPassword->setEchoMode(QLineEdit::Password);
  lblForgotPassword = new QLabel(this);
  // The caption is put inside HTML, so it is escaped first; a translation containing & or < would
  // otherwise be read as markup.
  lblForgotPassword->setText("<a href=\"#\" style=\"color:blue\">" +
                             foundation::TranslateQ(221, "Forgot password?").toHtmlEscaped() + "</a>");
  lblForgotPassword->setCursor(Qt::PointingHandCursor);
  cbRemember = new QCheckBox(foundation::TranslateQ(220, "Remember me"), this);
  cbRemember->hide();
  btnOK = new QPushButton(foundation::TranslateQ(33, "&OK"), this);
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "&Cancel"), this);
  auto* fields = new QFormLayout;
  fields->addRow(foundation::TranslateQ(219, "User Name"), edtUserName);
  fields->addRow(foundation::TranslateQ(87, "Password:"), edtPassword);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblForgotPassword);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle);
  layout->addLayout(fields);
  layout->addWidget(cbRemember);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(edtUserName, &QLineEdit::returnPressed, edtPassword, qOverload<>(&QWidget::setFocus));
  connect(edtPassword, &QLineEdit::returnPressed, this, [this] { btnOKClick(); });
  connect(edtUserName, &QLineEdit::textChanged, this, [this] { UserNameChanged(); });
  // This is the default handler: it runs the recovery dialog with the name typed so far and
  // returns its result. Assigning another function to OnForgotPassword replaces it.
  OnForgotPassword = [](TfrmHRVS7Login& Sender, const std::string& UserName) {
    TfrmSecretQuestion recovery(&Sender, Sender.FDM);
    recovery.Init(UserName);
    return recovery.exec();
  };
  connect(lblForgotPassword, &QLabel::linkActivated, this, [this] {
    if (!OnForgotPassword) return;
    // Recovery that ends without success may leave the application locked. The lock is then
    // already set, so true keeps LockAndAsk from setting it again.
    if (OnForgotPassword(*this, edtUserName->text().toStdString()) != QDialog::Accepted && FDM.AppIsLock())
      LockAndAsk(true);
  });
  // The window starts in entry mode; a caller that wants the log-off texts calls Init again with
  // another mode.
  Init(login_EnterApp);
}

TfrmHRVS7Login::~TfrmHRVS7Login() {
  // The balloon's close handler writes to a member of this window, so the balloon is deleted while
  // that member still exists.
  if (FfrmHintBalloon) delete FfrmHintBalloon.data();
}

void TfrmHRVS7Login::Init(TLoginScreenMode Mode) {
  // The failed-attempt counts are not the window's: they stay in the login policy.
  if (Mode == login_EnterApp) {
    setWindowTitle(foundation::TranslateQ(213, "HRVS-7 Login"));
    lblTitle->setText(
        foundation::TranslateQ(214, "Welcome to the HRVS-7 Receiver Software. Please enter a valid password to login."));
  } else {
    setWindowTitle(foundation::TranslateQ(215, "HRVS-7 Log off"));
    lblTitle->setText(foundation::TranslateQ(355, "Please enter a valid password to exit the HRVS-7 Receiver Software."));
  }
}

// The balloon is made on first use and then reused. HideBalloon keeps the object, while closing it
// clears the pointer, so a later call builds a new one.
void TfrmHRVS7Login::ShowBalloon() {
  if (!FfrmHintBalloon) {
    FfrmHintBalloon = new TfrmHintBalloon(this);
    FfrmHintBalloon->SetWinControlOwner(edtPassword);
    FfrmHintBalloon->OnFormclose = [this](TfrmHintBalloon&) { FfrmHintBalloon = nullptr; };
    FfrmHintBalloon->SetBalloonTitle(foundation::TranslateConst(217, "Do not forget to change the password"));
    // The administrator's name only; the password is never shown.
    const receiver::THVXReceiverOperator* admin = FDM.GetAdminOperator();
    FfrmHintBalloon->SetBalloonMsg(foundation::TranslateConst(219, "User Name") + ": " + (admin ? admin->UserName() : std::string()));
  }
  FfrmHintBalloon->SetPosition();
  FfrmHintBalloon->show();
}

void TfrmHRVS7Login::HideBalloon() {
  if (FfrmHintBalloon) FfrmHintBalloon->hide();
}

// This runs again when LockAndAsk brings the window back, so the default password is tested afresh
// at each showing.
void TfrmHRVS7Login::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (FDM.IsAdminDefaultPassword()) {
    ShowBalloon();
    lblForgotPassword->hide();
  } else {
    lblForgotPassword->show();
  }
  edtUserName->setFocus();
  if (!isActiveWindow()) activateWindow();
}

void TfrmHRVS7Login::paintEvent(QPaintEvent* Event) {
  QDialog::paintEvent(Event);
  // A repaint of the login puts a visible balloon back in its place.
  if (FfrmHintBalloon && FfrmHintBalloon->isVisible()) FfrmHintBalloon->SetPosition();
}

// Both accept and reject pass through here, so the balloon closes whichever way the login ends.
void TfrmHRVS7Login::done(int Result) {
  if (FfrmHintBalloon) FfrmHintBalloon->close();
  QDialog::done(Result);
}

void TfrmHRVS7Login::UserNameChanged() {
  if (FDM.IsAdminUserName(edtUserName->text().toStdString()) && FDM.IsAdminDefaultPassword()) {
    // A balloon that was closed has a null pointer here, so typing the administrator's name does
    // not bring it back; one that was merely hidden returns.
    if (FfrmHintBalloon) ShowBalloon();
    lblForgotPassword->hide();
    edtUserName->setFocus();
  } else {
    HideBalloon();
    lblForgotPassword->show();
  }
}

void TfrmHRVS7Login::ShowLoginError(const std::string& Text) {
  foundation::AppMessageDlg(this, Text, foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
}

// Returns true when the lock dialog was accepted and the login is visible again, false when the
// login itself has been rejected.
bool TfrmHRVS7Login::LockAndAsk(bool AlreadyLocked) {
  if (!AlreadyLocked) FDM.LockApp(1);
  hide();
  // The lock dialog gets the login's parent as its owner, as the login is hidden by now.
  TfrmAppSecurity lock(parentWidget(), FDM);
  if (lock.exec() == QDialog::Accepted) {
    show();
    return true;
  }
  reject();
  return false;
}

void TfrmHRVS7Login::btnOKClick() {
  HideBalloon();
  TLoginPolicy& policy = TLoginPolicy::Instance();
  const TPasswordCheck check =
      PasswordIsValid(FDM, edtUserName->text().toStdString(), edtPassword->text().toStdString());
  if (check.Valid) {
    receiver::THVXReceiverOperator* op = FDM.GetOperator(check.OperatorID);
    if (op && check.MustChangePassword) {
      // New credentials first; the login completes only when they are saved.
      TfrmChangePassword credentials(this, FDM);
      credentials.Init(op, uc_ViewNewPassword | uc_ViewSecretQuestion | uc_ViewEmailNotification, false);
      // The record is saved only after the dialog was accepted, and a negative result of the save
      // counts as a failure.
      const bool saved = credentials.exec() == QDialog::Accepted && FDM.SaveOperatorToDB(op) >= 0;
      op->ChangingPassword = false;
      if (!saved) {
        FDM.FillOperatorList();  // the typed values stay out of the list
        // The login stays open, and its failure counts are untouched because LoginSucceeded has
        // not been called.
        return;
      }
    }
    policy.LoginSucceeded();
    accept();
    return;
  }
  // A refusal for lack of access counts as a failure too, even if the password was right.
  const TLoginFailureAction action = policy.LoginFailed(check.OperatorID);
  ShowLoginError(check.Access ? foundation::TranslateConst(216, "Invalid user name/password. Please try again.")
                              : foundation::TranslateConst(905, "Access denied") + "\r\r" +
                                    foundation::TranslateConst(1009, "Please contact your administrator."));
  edtUserName->clear();
  edtPassword->clear();
  edtUserName->setFocus();
  // The administrator's id 0 does not arrive here, since the policy answers with LockApp instead.
  // A fifth failure in a row for operator 3 disables operator 3.
  if (action.DisableOperatorID > 0) FDM.DisableOperator(action.DisableOperatorID, true);
  // Locking comes last because it hides this window and waits for the lock dialog. The fields are
  // already empty if the login returns.
  if (action.LockApp) LockAndAsk(false);
}

}  // namespace forms
