// The login window with the real data module on a temporary database and the simulated
// SMTP server: the administrator's first login, lock-out across windows with the mailed
// key, and the blocking of an operator.
#include "forms/login_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "forms/app_security_form.h"
#include "forms/change_password_form.h"
#include "forms/hint_balloon_form.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/password_check.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/secret_question_form.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace login_form_test {

using forms::TfrmHRVS7Login;

// Answers the modal windows the login opens, while it runs: message boxes are noted and
// closed; the credentials and lock dialogs get what the test says.
class ModalResponder {
 public:
  std::vector<std::string> Boxes;
  std::function<void(forms::TfrmChangePassword&)> OnCredentials;
  std::function<void(forms::TfrmAppSecurity&)> OnLock;
  int Credentials = 0, Locks = 0;

  ModalResponder() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // A window is answered once; a box it opens meanwhile is answered on its own.
    for (const QPointer<QWidget>& done : handled_)
      if (done == modal) return;
    handled_.emplace_back(modal);
    if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(modal)) {
      Boxes.push_back(box->Message->text().toStdString());
      box->done(1);
    } else if (auto* credentials = qobject_cast<forms::TfrmChangePassword*>(modal)) {
      ++Credentials;
      if (OnCredentials) OnCredentials(*credentials);
    } else if (auto* lock = qobject_cast<forms::TfrmAppSecurity*>(modal)) {
      ++Locks;
      if (OnLock) OnLock(*lock);
    }
  }
  QTimer timer_;
  std::vector<QPointer<QWidget>> handled_;
};

void FillCredentials(forms::TfrmChangePassword& d, const QString& password) {
  d.edtNewPassword->setText(password);
  d.edtConfirmPassword->setText(password);
  d.cbxSecretQuestion->setCurrentIndex(2);
  d.edtSecretAnswer->setText("Smith");
  d.edtEmailAddress->setText("admin@example.com");
  d.edtConfirmEmailAddress->setText("admin@example.com");
  QTest::mouseClick(d.btnOK, Qt::LeftButton);
}

void Type(TfrmHRVS7Login& login, const char* name, const char* password) {
  login.edtUserName->setText(name);
  login.edtPassword->setText(password);
  QTest::mouseClick(login.btnOK, Qt::LeftButton);
}

// The key of the last lock mail ("Key: ..." in its body).
std::string MailedKey(const std::vector<peers::SmtpMessage>& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    const size_t at = it->content.find("Key: ");
    if (at != std::string::npos) return it->content.substr(at + 5, 36);
  }
  return {};
}

size_t MailsTo(const std::vector<peers::SmtpMessage>& messages, const std::string& Recipient, const std::string& Text) {
  size_t count = 0;
  for (const peers::SmtpMessage& m : messages)
    for (const std::string& r : m.rcpt)
      if (r.find(Recipient) != std::string::npos && m.content.find(Text) != std::string::npos) ++count;
  return count;
}

class LoginForm : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    LoginDatabase::SetUp();
    forms::TLoginPolicy::Instance().Reset();
  }
  void TearDown() override {
    forms::TLoginPolicy::Instance().Reset();
    LoginDatabase::TearDown();
  }
};

TEST_F(LoginForm, FirstLoginShowsTheBalloonWithoutPasswordAndForcesNewCredentials) {
  ModalResponder responder;
  TfrmHRVS7Login login(nullptr, *dm_);
  login.show();
  // The administrator row is made at the first show and still has the default password.
  ASSERT_NE(login.HintBalloon(), nullptr);
  EXPECT_TRUE(login.HintBalloon()->isVisible());
  EXPECT_EQ(login.HintBalloon()->BalloonMsg(), "User Name: admin");
  EXPECT_EQ(login.HintBalloon()->BalloonMsg().find("7731"), std::string::npos);
  EXPECT_TRUE(login.lblForgotPassword->isHidden());

  // Closing the credentials dialog without saving keeps the login open.
  responder.OnCredentials = [](forms::TfrmChangePassword& d) {
    EXPECT_TRUE(d.btnCancel->isHidden());
    d.reject();
  };
  Type(login, "admin", "7731");
  EXPECT_EQ(responder.Credentials, 1);
  EXPECT_TRUE(login.isVisible());
  EXPECT_EQ(login.result(), 0);

  responder.OnCredentials = [](forms::TfrmChangePassword& d) { FillCredentials(d, "n3wAdmin"); };
  Type(login, "admin", "7731");
  EXPECT_EQ(responder.Credentials, 2);
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_EQ(dm_->CurrentOperatorID(), 0);
  EXPECT_FALSE(dm_->IsAdminDefaultPassword());

  // The new password logs in without a further change.
  TfrmHRVS7Login again(nullptr, *dm_);
  again.show();
  EXPECT_EQ(again.HintBalloon(), nullptr);
  Type(again, "admin", "n3wAdmin");
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(responder.Credentials, 2);
}

TEST_F(LoginForm, TenFailuresOverTwoWindowsLockAndTheMailedKeyUnlocksInLowerCase) {
  AddOperators({"carol", "dave"});
  ModalResponder responder;
  int lockAnswers = 0;
  // Run from the lock dialog's own loop, so that the responder answers the boxes it opens.
  responder.OnLock = [&](forms::TfrmAppSecurity& dialog) {
    QTimer::singleShot(0, &dialog, [&, p = &dialog] {
      forms::TfrmAppSecurity& d = *p;
      ++lockAnswers;
      EXPECT_EQ(d.RzEditPassword->echoMode(), QLineEdit::Password);
      // The key asked for once more by e-mail (the e-mail manager reports each run on the
      // receiver's main loop).
      QTest::mouseClick(d.btnSendKey, Qt::LeftButton);
      EXPECT_TRUE(main_.ProcessUntil(
          [&] { return MailsTo(server_.Messages(), "admin@example.com", "Key: ") == 2 && d.btnSendKey->isEnabled(); },
          20000));
      EXPECT_EQ(responder.Boxes.back(), "Thank you, an email was sent to admin");
      const std::string key = MailedKey(server_.Messages());
      ASSERT_EQ(key.size(), 36u);
      d.RzEditPassword->setText(QString::fromStdString(key).toLower());
      QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
  };
  {
    // Six failures in a first window: an unknown name, then carol four times, then dave.
    TfrmHRVS7Login first(nullptr, *dm_);
    first.show();
    Type(first, "nobody", "x");
    for (int i = 0; i < 4; ++i) Type(first, "carol", "wrong");
    Type(first, "dave", "wrong");
  }
  EXPECT_EQ(responder.Boxes.size(), 6u);
  EXPECT_EQ(responder.Boxes.front(), "Invalid user name/password. Please try again.");
  EXPECT_TRUE(dm_->GetOperator(std::string("carol"))->Enabled());
  EXPECT_FALSE(dm_->AppIsLock());

  // A new window goes on counting: four more failures make ten.
  TfrmHRVS7Login second(nullptr, *dm_);
  second.show();
  for (int i = 0; i < 3; ++i) Type(second, "dave", "wrong");
  EXPECT_EQ(responder.Locks, 0);
  Type(second, "dave", "wrong");  // the tenth
  EXPECT_EQ(responder.Locks, 1);
  EXPECT_EQ(lockAnswers, 1);
  EXPECT_FALSE(dm_->AppIsLock());   // unlocked by the mailed key in lower case
  EXPECT_TRUE(second.isVisible());  // and the login is shown again
  // Dave's fifth failure in a row (across both windows) blocked him.
  EXPECT_FALSE(dm_->GetOperator(std::string("dave"))->Enabled());
  // Carol's first login (a new operator's row demands new credentials).
  responder.OnCredentials = [](forms::TfrmChangePassword& d) { FillCredentials(d, "carol2"); };
  Type(second, "carol", "carol1");
  EXPECT_EQ(second.result(), QDialog::Accepted);
  EXPECT_EQ(responder.Credentials, 1);
  EXPECT_EQ(forms::TLoginPolicy::Instance().SystemInvalidAttempts(), 0u);
}

// The text after Marker in the last mail to Recipient that holds it.
std::string MailedAfter(const std::vector<peers::SmtpMessage>& messages, const std::string& Recipient,
                        const std::string& Marker, size_t Length) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    const size_t at = it->content.find(Marker);
    bool to = false;
    for (const std::string& r : it->rcpt) to = to || r.find(Recipient) != std::string::npos;
    if (to && at != std::string::npos) return it->content.substr(at + Marker.size(), Length);
  }
  return {};
}

TEST_F(LoginForm, PasswordRecoveryByAnswerAndByMail) {
  AddOperators({"carol", "dave"});
  for (const char* name : {"carol", "dave"}) {
    receiver::THVXReceiverOperator* op = dm_->GetOperator(std::string(name));
    op->SetSecretQuestion(2);
    op->SetSecretAnswer("Smith");
    ASSERT_EQ(dm_->SaveOperatorToDB(op), 0);
  }
  ModalResponder responder;

  // Three wrong answers for dave (the name trimmed) block him, with both notices.
  {
    forms::TfrmSecretQuestion recovery(nullptr, *dm_);
    recovery.Init(" dave ");
    recovery.show();
    for (const char* answer : {"Jones", "", "Brown"}) {
      recovery.cbxSecretQuestion->setCurrentIndex(2);
      recovery.edtSecretAnswer->setText(answer);
      QTest::mouseClick(recovery.btnOK, Qt::LeftButton);
    }
    EXPECT_EQ(recovery.result(), QDialog::Rejected);
    EXPECT_FALSE(dm_->GetOperator(std::string("dave"))->Enabled());
    EXPECT_EQ(responder.Boxes, std::vector<std::string>(3, "Secret question was not answered correctly."));
  }
  EXPECT_TRUE(main_.ProcessUntil(
      [&] {
        const auto mails = server_.Messages();
        return MailsTo(mails, "admin@example.com", "Operator [dave] is blocked.") == 1 &&
               MailsTo(mails, "dave@example.com", "Your account [dave] has been blocked.") == 1;
      },
      20000));

  // A right answer (upper-case compare) shows no password: carol defines a new one, which
  // logs in without a further change.
  responder.Boxes.clear();
  responder.OnCredentials = [](forms::TfrmChangePassword& d) {
    EXPECT_TRUE(d.pnlSecretQuestion->isHidden());
    FillCredentials(d, "carol9");
  };
  {
    forms::TfrmSecretQuestion recovery(nullptr, *dm_);
    recovery.Init("carol");
    recovery.show();
    recovery.cbxSecretQuestion->setCurrentIndex(2);
    recovery.edtSecretAnswer->setText("smith");
    QTest::mouseClick(recovery.btnOK, Qt::LeftButton);
    EXPECT_EQ(recovery.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(responder.Boxes.empty());
  EXPECT_EQ(responder.Credentials, 1);
  {
    TfrmHRVS7Login login(nullptr, *dm_);
    login.show();
    Type(login, "carol", "carol9");
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(responder.Credentials, 1);
  }

  // By mail: a fresh password, valid once the mail went out; the old one stays valid until
  // the mailed one is used, which logs in once and forces a change. Anyone who knows the name
  // and address may ask: at most three mails an hour go out for one operator.
  const auto askByMail = [&] {
    forms::TfrmSecretQuestion recovery(nullptr, *dm_);
    recovery.Init("carol");
    recovery.show();
    recovery.edtEmailAddress->setText(" carol@example.com");
    QTest::mouseClick(recovery.btnSendPassword, Qt::LeftButton);
    return main_.ProcessUntil([&] { return recovery.result() == QDialog::Accepted; }, 20000);
  };
  std::string mailed;
  for (int i = 0; i < 3; ++i) {
    const size_t before = MailsTo(server_.Messages(), "carol@example.com", "Your password is: ");
    EXPECT_TRUE(askByMail()) << i;
    ASSERT_TRUE(main_.ProcessUntil(
        [&] { return MailsTo(server_.Messages(), "carol@example.com", "Your password is: ") == before + 1; }, 20000));
    mailed = MailedAfter(server_.Messages(), "carol@example.com", "Your password is: ", 10);
    ASSERT_EQ(mailed.size(), 10u);
    EXPECT_NE(mailed, "carol9");
    EXPECT_TRUE(forms::PasswordIsValid(*dm_, "carol", "carol9").Valid) << "the old password still logs in";
  }
  responder.Boxes.clear();
  {
    forms::TfrmSecretQuestion recovery(nullptr, *dm_);
    recovery.Init("carol");
    recovery.show();
    recovery.edtEmailAddress->setText("carol@example.com");
    QTest::mouseClick(recovery.btnSendPassword, Qt::LeftButton);
    EXPECT_NE(recovery.result(), QDialog::Accepted);
  }
  EXPECT_EQ(responder.Boxes,
            std::vector<std::string>{"Too many password recovery requests for this operator. Please try again later."});
  responder.OnCredentials = [](forms::TfrmChangePassword& d) { FillCredentials(d, "carol7"); };
  {
    TfrmHRVS7Login login(nullptr, *dm_);
    login.show();
    Type(login, "carol", mailed.c_str());
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(responder.Credentials, 2);
  }
  EXPECT_FALSE(forms::PasswordIsValid(*dm_, "carol", mailed).Valid);
  EXPECT_TRUE(forms::PasswordIsValid(*dm_, "carol", "carol7").Valid);
}

}  // namespace login_form_test
