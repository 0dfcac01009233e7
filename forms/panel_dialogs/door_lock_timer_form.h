// TfrmDoorLockTimer: how long a door is to be unlocked (hours, minutes, seconds up to
// 23:59:59; 00:05:00 at first). The caller reads the duration through UnlockTime after
// "Unlock" (modal result 1) and frees the dialog.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace controls {
class TRzTimeSpinEdit;
}

namespace forms {

// The fields of the platform's system time record, in its order.
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
  bool operator==(const SYSTEMTIME&) const = default;
};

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
