// TfrmControlPanelTime: the date and time (or the time alone) to program into a panel,
// either the PC's clock or entered by hand. The dialog frees itself (deferred) once it has
// closed: its caller reads TimeToUpdate right after the modal run and never frees it.
#pragma once

#include <QDialog>

#include "platform/clock.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace controls {
class TRzTimeSpinEdit;
}

namespace forms {

class TfrmControlPanelTime : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmControlPanelTime(QWidget* Owner);

  platform::DateTime TimeToUpdate() const { return FTimeToUpdate; }
  bool DisplayDate() const { return FDisplayDate; }
  // A new value refills the captions and editors of the mode.
  void SetDisplayDate(bool Value);

  QLabel* lblSelectTime = nullptr;
  QGroupBox* rdoSelectTime = nullptr;
  QRadioButton* rdoPCDateTime = nullptr;
  QRadioButton* rdoManualDateTime = nullptr;
  QLabel* lblPCDateTime = nullptr;
  QDateEdit* RzDateTimeEdit1 = nullptr;
  controls::TRzTimeSpinEdit* RzTimeSpinEdit1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // OK: 1; Cancel, Escape and the close box: cancel (2). Every end takes the time first.
  void done(int Result) override;
  void reject() override;

 private:
  void FillMode();
  void FormClose();

  platform::DateTime FTimeToUpdate = 0;
  bool FDisplayDate = true;
};

}  // namespace forms
