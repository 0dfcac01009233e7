// TfrmHRVS7Login: the modal operator login, to enter the program and to leave it. Checks
// the typed credentials against the users table, counts failures in the process-wide login
// policy (lock of the application, blocking of an operator), reminds of the administrator's
// default password and forces new credentials where the row demands them.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>

namespace receiver {
class TDMHalvionReceiver;
}

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace forms {

class TfrmHintBalloon;

enum TLoginScreenMode { login_EnterApp = 0, login_ExitApp = 1 };

class TfrmHRVS7Login : public QDialog {
  Q_OBJECT
 public:
  TfrmHRVS7Login(QWidget* Owner, receiver::TDMHalvionReceiver& DM);
  ~TfrmHRVS7Login() override;

  void Init(TLoginScreenMode Mode);

  QLabel* lblTitle = nullptr;
  QLineEdit* edtUserName = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLabel* lblForgotPassword = nullptr;
  QCheckBox* cbRemember = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  TfrmHintBalloon* HintBalloon() const { return FfrmHintBalloon; }

  // The password recovery opened by lblForgotPassword (TfrmSecretQuestion unless replaced);
  // answers the dialog's result.
  std::function<int(TfrmHRVS7Login& Sender, const std::string& UserName)> OnForgotPassword;

 protected:
  void showEvent(QShowEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void done(int Result) override;

 private:
  void ShowBalloon();
  void HideBalloon();
  void UserNameChanged();
  void btnOKClick();
  // Locks the application and shows the lock dialog; false when the lock remains.
  bool LockAndAsk(bool AlreadyLocked);
  void ShowLoginError(const std::string& Text);

  receiver::TDMHalvionReceiver& FDM;
  QPointer<TfrmHintBalloon> FfrmHintBalloon;
};

}  // namespace forms
