/*
 * Turns a modem reading into a bar value and a hint, both gated by the same range check so that
 * they agree on which readings are unusable.
 */
#include "forms/settings/signal_meter.h"

#include "foundation/language_manager.h"

namespace forms {

namespace {

constexpr int32_t kStrongestReading = 113;

bool ShowableReading(int32_t DBmBelowZero) { return DBmBelowZero > 0 && DBmBelowZero <= kStrongestReading; }

}  // namespace

QString SignalStrengthHint(int32_t DBmBelowZero) {
  if (!ShowableReading(DBmBelowZero))
    return QString::fromStdString(foundation::TranslateConst(140, "Cannot determine signal strength"));
  return "-" + QString::number(DBmBelowZero) + QString::fromStdString(foundation::TranslateConst(141, "dBm"));
}

TSignalStrengthMeter::TSignalStrengthMeter(QWidget* Owner) : QProgressBar(Owner) {
  setObjectName("meterSignalStrength");
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

void TSignalStrengthMeter::ShowReading(int32_t DBmBelowZero) {
  setToolTip(SignalStrengthHint(DBmBelowZero));
  // Readings 1 to 13 fill the bar (113 - 5 = 108, capped at 100) and 73 gives 40; 113 gives 0 like
  // an unusable reading, and only the hint differs.
  setValue(ShowableReading(DBmBelowZero) ? std::min(100, kStrongestReading - DBmBelowZero) : 0);
}

}  // namespace forms
