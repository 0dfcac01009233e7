// The options byte of a Solvanta PGM, as the panel's PGM records (group 2) and door records
// keep it: bit 0 deactivate after the timer, bit 1 the second time base (clear: minutes),
// bit 2 timer and deactivation event, bit 3 initial state, bit 4 rekick timer, bit 5 AC-fail
// shutdown; bits 6 and 7 unused.
#pragma once

#include <cstdint>

#include "panel/items/pgms.h"

namespace panel {

inline uint8_t SolvantaPGMOptionsByte(const TSolvanta_PGM& PGM) {
  auto bit = [](bool On, unsigned N) { return On ? 1u << N : 0u; };
  return static_cast<uint8_t>(
      bit(PGM.PGM_DeactivationAfter(), 0) | bit(PGM.PGMBaseTime() == TBaseTime::tbtSecond, 1) |
      bit(PGM.FlexiblePGMDeacOption() == TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation, 2) |
      bit(PGM.PGMInitialState(), 3) | bit(PGM.PGM_RekickTimer(), 4) | bit(PGM.PGM_ACFailShutdown(), 5));
}

// The six properties from the bits of B (each setter marks the PGM when its value differs).
inline void TakeSolvantaPGMOptionsByte(TSolvanta_PGM& PGM, uint8_t B) {
  auto bit = [B](unsigned N) { return (B >> N & 1u) != 0; };
  PGM.SetPGM_DeactivationAfter(bit(0));
  PGM.SetPGMBaseTime(bit(1) ? TBaseTime::tbtSecond : TBaseTime::tbtMinute);
  PGM.SetFlexiblePGMDeacOption(bit(2) ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                      : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  PGM.SetPGMInitialState(bit(3));
  PGM.SetPGM_RekickTimer(bit(4));
  PGM.SetPGM_ACFailShutdown(bit(5));
}

}  // namespace panel
