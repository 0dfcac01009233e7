// TSignalStrengthMeter: the GSM signal-strength meter (0 to 100) of the settings dialog's
// Input page, which the main window also writes while the dialog shows.
#pragma once

#include <QProgressBar>

namespace forms {

class TSignalStrengthMeter : public QProgressBar {
  Q_OBJECT
 public:
  explicit TSignalStrengthMeter(QWidget* Owner = nullptr);

  // A reading of the modem: n dBm below zero (n > 0) shows 113 - n with the hint "-<n>dBm";
  // 0 (or a reading the meter cannot show) shows 0 with the hint "Cannot determine signal
  // strength".
  void ShowReading(int32_t DBmBelowZero);
};

// The text of a reading as the meter's hint shows it.
QString SignalStrengthHint(int32_t DBmBelowZero);

}  // namespace forms
