// TfrmSecretQuestion ("Forgot Password"): recovery by the secret question (a right answer
// lets the operator define a new password at once) or by e-mail (a fresh password is
// mailed to the operator's stored address and must be changed at the next login).
#pragma once

#include <QDialog>
#include <string>

namespace receiver {
class TDMHalvionReceiver;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace forms {

class TfrmSecretQuestion : public QDialog {
  Q_OBJECT
 public:
  TfrmSecretQuestion(QWidget* Owner, receiver::TDMHalvionReceiver& DM);

  // The user name typed in the login window.
  void Init(const std::string& UserName);

  QLabel* lblTitle = nullptr;
  QLineEdit* edtUserName = nullptr;
  QComboBox* cbxSecretQuestion = nullptr;
  QLineEdit* edtSecretAnswer = nullptr;
  QLineEdit* edtEmailAddress = nullptr;
  QPushButton* btnSendPassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void btnOKClick();
  void btnSendPasswordClick();
  void Box(const std::string& Text, bool Error);

  receiver::TDMHalvionReceiver& FDM;
};

}  // namespace forms
