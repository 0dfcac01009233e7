// TfrmSendEmail: the small wait window shown while the e-mail manager sends with a result
// handler; Cancel stops the sending.
#pragma once

#include <QDialog>
#include <functional>

#include "receiver/datamodule/send_email_manager.h"

class QLabel;
class QPushButton;

namespace forms {

class TfrmSendEmail : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSendEmail(QWidget* Owner);

  std::function<void(TfrmSendEmail& Sender)> OnCancel;

  QLabel* lblDescription = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnOK = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
};

// The e-mail manager's window hook (TSendEmailManager's Window argument): one window,
// owned by MainForm (or none), shown while a run with handlers sends.
receiver::TSendEmailWindow MakeSendEmailWindow(QWidget* MainForm);

}  // namespace forms
