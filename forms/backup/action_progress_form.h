// TfrmActionProgress: the progress of a recycle-bin operation (restore or delete of the
// marked accounts). Its Cancel asks the running operation to stop after the account in hand.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace forms {

class TfrmActionProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmActionProgress(QWidget* Owner);

  // Caption, "0 of Total" and the bar's total.
  void Start(const QString& Caption, int Total);
  // "Done of Total" and the bar.
  void Step(int Done);
  bool CancelRequested() const { return FCancelRequested; }

  QLabel* lblTaskDescription = nullptr;
  QGroupBox* rzgbProgress = nullptr;
  QProgressBar* rzTaskprogress = nullptr;
  QLabel* lblStatus = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  int FTotal = 0;
  bool FCancelRequested = false;
};

}  // namespace forms
