// TfrmEvProgressBar: the stay-on-top progress of a panel-event deletion; Cancel closes it.
// The panel-event window places it, sets its caption and bar and shows it.
#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace forms {

class TfrmEvProgressBar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEvProgressBar(QWidget* Owner);

  QProgressBar* ProgressBarEv = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace forms
