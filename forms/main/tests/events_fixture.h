// The main window's tests: the data module on a temporary database with the operator "oper",
// the window made over it, and an answerer of the modal windows its commands open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/change_password_form.h"
#include "forms/logic/login_policy.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/login_form.h"
#include "forms/main/events_form.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace events_fixture {

using forms::TfrmEvents;
using forms::TfrmHRVS7Login;

// Answers each modal window once, as the test says, while the window's code runs.
class ModalResponder {
 public:
  std::function<void(QWidget&)> OnModal;
  std::vector<std::string> Seen;  // object names, message texts for boxes

  ModalResponder() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    for (const QPointer<QWidget>& done : handled_)
      if (done == modal) return;
    handled_.emplace_back(modal);
    if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(modal))
      Seen.push_back(box->Message->text().toStdString());
    else
      Seen.push_back(modal->metaObject()->className());
    // Answered once this tick has returned, so that a window it opens is answered too.
    QPointer<QWidget> pending = modal;
    QMetaObject::invokeMethod(
        &timer_,
        [this, pending] {
          if (pending && OnModal) OnModal(*pending);
        },
        Qt::QueuedConnection);
  }
  QTimer timer_;
  std::vector<QPointer<QWidget>> handled_;
};

inline size_t Count(const std::vector<std::string>& Seen, const std::string& What) {
  return static_cast<size_t>(std::count(Seen.begin(), Seen.end(), What));
}

inline void TypeLogin(QWidget& Modal, const char* Name, const char* Password) {
  auto* login = qobject_cast<TfrmHRVS7Login*>(&Modal);
  ASSERT_NE(login, nullptr);
  login->edtUserName->setText(Name);
  login->edtPassword->setText(Password);
  QTest::mouseClick(login->btnOK, Qt::LeftButton);
}

inline void CancelLogin(QWidget& Modal) {
  if (auto* login = qobject_cast<TfrmHRVS7Login*>(&Modal)) login->reject();
}

// Runs the application's events until the condition holds (or 5 s pass).
inline bool WaitFor(const std::function<bool()>& Done) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!Done() && elapsed.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

class EventsForm : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    LoginDatabase::SetUp();
    forms::TLoginPolicy::Instance().Reset();
    AddOperators({"oper"});
    // The settings do not open by themselves unless a test asks for it.
    dm_->HVXReceiverSettings()->AutoShowSettings = false;
  }
  void TearDown() override {
    window_.reset();
    forms::TLoginPolicy::Instance().Reset();
    LoginDatabase::TearDown();
  }
  TfrmEvents& MakeWindow(std::vector<std::string> Args = {}) {
    window_ = std::make_unique<TfrmEvents>(*dm_, std::move(Args));
    window_->OnTerminate = [this] { ++terminated_; };
    return *window_;
  }
  // The window after the start-up login of "oper".
  TfrmEvents& LoggedIn() {
    TfrmEvents& w = MakeWindow();
    ModalResponder responder;
    responder.OnModal = [this](QWidget& m) {
      if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m)) {
        box->done(foundation::mrOk);
      } else if (auto* d = qobject_cast<forms::TfrmChangePassword*>(&m)) {
        // The first login of an operator asks for new credentials.
        password_ = "0per5new";
        d->edtNewPassword->setText(QString::fromStdString(password_));
        d->edtConfirmPassword->setText(QString::fromStdString(password_));
        d->cbxSecretQuestion->setCurrentIndex(2);
        d->edtSecretAnswer->setText("Smith");
        d->edtEmailAddress->setText("oper@example.com");
        d->edtConfirmEmailAddress->setText("oper@example.com");
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      } else {
        TypeLogin(m, "oper", password_.c_str());
      }
    };
    w.StartUpLogin();
    EXPECT_TRUE(w.isVisible());
    return w;
  }

  std::unique_ptr<TfrmEvents> window_;
  int terminated_ = 0;
  std::string password_ = "oper1";
};

}  // namespace events_fixture
