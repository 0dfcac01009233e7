// Each panel family's timing object: delays, counters and report timings as the panel
// programs them. Every 8-bit value is the panel's raw byte; a conversion (the test report
// time of day into hour and minute, say) belongs to the family that writes it.
// TestReportTimeOfDay is a date-time of which only the time of day is used.
//
// Every comparison overrides the virtual IsDifferent, so a timing compared through one of
// its bases (TKRNPanelTiming, TMGBasePanelTiming, the root) still sees the values its own
// class adds; the numbers-only comparison of the root is THalvionObject::IsDifferent.
#pragma once

#include "panel/options/option_group.h"

#include <cmath>

namespace panel {

// The same value: for date-times the same number, where two "not a number" values (which the
// stream carries as they are) count as the same; otherwise ==.
template <class T>
bool SameTimingValue(const T& a, const T& b) {
  return a == b;
}
inline bool SameTimingValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The Ventrima panels' timing; all published, in the stream's order.
#define HRVS_KRN_PANEL_TIMING(X)                                     \
  X(uint8_t, ClockCompensation, 0, published, plain)                 \
  X(uint8_t, AccessCardCodeEntryToleranceWindow, 0, published, plain) \
  X(uint8_t, AutoTestReport, 0, published, plain)                    \
  X(double, TestReportTimeOfDay, 0.0, published, own)                \
  X(uint8_t, ArmedReportDelay, 5, published, plain)                  \
  X(uint8_t, DisarmedReportDelay, 60, published, plain)              \
  X(uint8_t, RingCounter, 8, published, plain)                       \
  X(uint8_t, AnswerMachineOverride, 32, published, plain)            \
  X(uint8_t, TLMFailTimer, 32, published, plain)                     \
  X(uint8_t, DelayAlarmTransmission, 20, published, plain)           \
  X(uint8_t, MaxDialingAttempts, 0, published, plain)                \
  X(uint8_t, DelayBetweenDialingAttempts, 8, published, plain)       \
  X(uint8_t, PagerDelayBeforeDataTransmit, 60, published, plain)     \
  X(uint8_t, DelayPowerFailureReport, 30, published, plain)          \
  X(uint8_t, DelayPowerFailureRestoreReport, 30, published, plain)

class TKRNPanelTiming : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNPanelTiming, foundation::THalvionObject, HRVS_KRN_PANEL_TIMING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNPanelTiming)
  // Compared as numbers.
  void SetTestReportTimeOfDay(const double& Value);
};

// The Ventrima OLA and Solvanta panels' timing: streamed after the inherited values.
#define HRVS_OLA_PANEL_TIMING(X) X(uint8_t, RepeatPagerReportCodeTransmission, 0, published, plain)

class TOLAPanelTiming : public TKRNPanelTiming {
  HRVS_OPTION_CLASS(TOLAPanelTiming, TKRNPanelTiming, HRVS_OLA_PANEL_TIMING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TOLAPanelTiming)
};

// The common base of the WQ/RT, Y43 and WQ1550 timings; every setter is virtual.
#define HRVS_MG_BASE_PANEL_TIMING(X)                       \
  X(uint8_t, EntryDelay1, 0, public, virt)                 \
  X(uint8_t, EntryDelay2, 0, public, virt)                 \
  X(uint8_t, ZoneShutdownCounter, 0, public, virt)         \
  X(uint8_t, DuozoneDelay, 0, public, virt)                \
  X(uint8_t, ClosingDelinquencyDelay, 0, public, virt)     \
  X(uint8_t, AutoTestReport, 0, public, virt)              \
  X(double, TestReportTimeOfDay, 0.0, public, own)         \
  X(uint8_t, RingCounter, 8, public, virt)

class TMGBasePanelTiming : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TMGBasePanelTiming, foundation::THalvionObject, HRVS_MG_BASE_PANEL_TIMING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TMGBasePanelTiming)
  // Compared as numbers.
  virtual void SetTestReportTimeOfDay(const double& Value);
};

#define HRVS_MG_PANEL_TIMING(X)                               \
  X(uint8_t, RecycleAlarmDelay, 0, public, virt)              \
  X(uint8_t, RecycleAlarmCounter, 0, public, virt)            \
  X(uint8_t, KeypadLockoutDelay, 0, public, virt)             \
  X(uint8_t, KeypadLockoutCounter, 0, public, virt)           \
  X(uint8_t, RemotePanicDisarmLockDelay, 0, public, virt)     \
  X(uint8_t, SleepArmAlarmDelay, 0, public, virt)             \
  X(uint8_t, HoldQReArmDelay, 0, public, virt)                \
  X(uint8_t, SystemLanguage, 0, public, virt)                 \
  X(uint8_t, AutoTroubleShutdownCounter, 0, public, virt)     \
  X(uint8_t, FailToComDelay, 0, public, virt)                 \
  X(uint8_t, TLMFailTimer, 16, public, virt)                  \
  X(uint8_t, MaxDialingAttempts, 8, public, virt)             \
  X(uint8_t, MaxVoiceDialingAttempts, 0, public, virt)        \
  X(uint8_t, DelayBetweenDialingAttempts, 20, public, virt)   \
  X(uint8_t, DelayAlarmTransmission, 0, public, virt)         \
  X(uint8_t, PagerDelayBeforeDataTransmit, 20, public, virt)  \
  X(uint8_t, PagerReportingMessageRepeat, 3, public, virt)    \
  X(uint8_t, PersonalReportingDelay, 0, public, virt)         \
  X(uint8_t, PersonalReportingMessageRepeat, 3, public, virt) \
  X(uint8_t, RecentClosingDelay, 0, public, virt)             \
  X(uint8_t, DelayPowerFailureReport, 15, public, virt)       \
  X(uint8_t, AnswerMachineOverride, 30, public, virt)         \
  X(uint8_t, ArmReportDelay, 5, public, virt)                 \
  X(uint8_t, DisarmReportDelay, 60, public, virt)

// The Y43 panel's timing.
class TMGPanelTiming : public TMGBasePanelTiming {
  HRVS_OPTION_CLASS(TMGPanelTiming, TMGBasePanelTiming, HRVS_MG_PANEL_TIMING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TMGPanelTiming)
};

// The WQ/RT panels' and the RT44's timing: exactly the Y43's.
class TRT44PanelTiming : public TMGPanelTiming {
  NX_CLASS(TRT44PanelTiming, TMGPanelTiming)
 public:
  HRVS_OPTION_CONSTRUCTORS(TRT44PanelTiming)
};

#define HRVS_WQ1550_PANEL_TIMING(X)                                   \
  X(uint8_t, RecentClosingDelay, 0, public, virt)                     \
  X(uint8_t, RemoteLockDelay, 0, public, virt)                        \
  X(uint8_t, PowerFailureReportDelay, 0, public, virt)                \
  X(uint8_t, FlexInstantDelayHoldQ, 0, public, virt)                  \
  X(uint8_t, ReArmDelayHoldQ, 0, public, virt)                        \
  X(uint8_t, EntryDelaySong, 0, public, virt)                         \
  X(uint8_t, ExitDelaySong, 0, public, virt)                          \
  X(uint8_t, AnsweringMachineOverrideDelay, 0, public, virt)          \
  X(uint8_t, TLMFailureDelay, 0, public, virt)                        \
  X(uint8_t, DelayBeforeAlarmTransmission, 0, public, virt)           \
  X(uint8_t, DelayBetweenLandlineDiallingAttempts, 0, public, virt)   \
  X(uint8_t, LowestRate, 1, public, virt)

class TWQ1550PanelTiming : public TMGBasePanelTiming {
  HRVS_OPTION_CLASS(TWQ1550PanelTiming, TMGBasePanelTiming, HRVS_WQ1550_PANEL_TIMING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550PanelTiming)
};

}  // namespace panel
