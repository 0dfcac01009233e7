// TfrmAppSecurity: shown while the application is locked; the unlock key e-mailed to the
// administrator ends the lock.
#pragma once

#include <QDialog>

namespace receiver {
class TDMHalvionReceiver;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace forms {

class TfrmAppSecurity : public QDialog {
  Q_OBJECT
 public:
  TfrmAppSecurity(QWidget* Owner, receiver::TDMHalvionReceiver& DM);

  QLabel* lblDescription = nullptr;
  QLineEdit* RzEditPassword = nullptr;  // the key; masked like a password
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSendKey = nullptr;

 private:
  void btnOKClick();
  void btnSendKeyClick();

  receiver::TDMHalvionReceiver& FDM;
};

}  // namespace forms
