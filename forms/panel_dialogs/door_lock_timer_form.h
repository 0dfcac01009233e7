// TfrmDoorLockTimer: how long a door is to be unlocked (hours, minutes, seconds up to
// 23:59:59; 00:05:00 at first). The caller reads the duration through UnlockTime after
// "Unlock" (modal result 1) and frees the dialog.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "platform/system_time.h"

class QLabel;
class QPushButton;

namespace controls {
class TRzTimeSpinEdit;
}

namespace forms {

// The platform's system time record.
using SYSTEMTIME = platform::SystemTime;

class TfrmDoorLockTimer : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDoorLockTimer(QWidget* Owner);

  // The door's label is not shown: the dialog asks for the duration only.
  void Init(const std::string& DoorLabel) {}
  // Date fields 0; hour, minute and second of the duration; milliseconds 0.
  void UnlockTime(SYSTEMTIME& Result) const;

  controls::TRzTimeSpinEdit* DateTimePicker_Duration = nullptr;
  QLabel* lblDuration = nullptr;
  QLabel* lblMin = nullptr;
  QPushButton* btnUnlock = nullptr;
  QPushButton* btnCancel = nullptr;

  void reject() override;

 private:
  void FillCaption();
};

}  // namespace forms
