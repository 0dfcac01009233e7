// The option groups of the record-based Solvanta panels, owned by the Solvanta
// system-options container beside its event options. Every property is public.
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"
#include "panel/options/system_options_wq_groups.h"

namespace panel {

// An entry reads: type, property name, default, visibility, setter kind. The name also forms the
// names of the field and the setter, as ToneDialing gives SetToneDialing, so renaming an entry
// renames its members. All entries in this header are plain; the kinds own and fixed appear in
// system_options_wq_groups.h.
#define HRVS_SOLVANTA_HARDWARE_OPTIONS(X)              \
  X(bool, BatteryChargeCurrent, false, public, plain)  \
  X(bool, ACFailNotDisplayed, false, public, plain)    \
  X(bool, PowerSavingMode, false, public, plain)       \
  X(bool, IPTroubleNotDisplayed, false, public, plain) \
  X(bool, NoBellCutOff, false, public, plain)          \
  X(bool, BellLimitProcess, false, public, plain)      \
  X(bool, CombusSpeed, false, public, plain)

// Three independent flags. SerialParallelATZ is stored apart from ATZ, so it can be true while ATZ
// is false.
#define HRVS_SOLVANTA_ZONE_OPTIONS1(X)            \
  X(bool, PGM1Is2WireSmoke, false, public, plain) \
  X(bool, ATZ, false, public, plain)              \
  X(bool, SerialParallelATZ, false, public, plain)

// Two pairs: a recognition mode, then a flag for bypassed zones. Both modes start disabled and
// both flags false. No entry is marked own, so no hand-written setter resets the flag when its
// mode goes back to tDisable or sDisable.
#define HRVS_SOLVANTA_ZONE_OPTIONS2(X)                                             \
  X(TTamperRecognition, Solvanta_TamperRecognition, tDisable, public, plain)       \
  X(bool, TamperOnBypassedZone, false, public, plain)                              \
  X(TSupervisionOptions, Solvanta_SupervisionRecognition, sDisable, public, plain) \
  X(bool, SupervisionOnBypassedZone, false, public, plain)

// One flag per condition, all false at first, so a new group lists no condition that inhibits
// arming.
#define HRVS_SOLVANTA_ARM_INHIBIT_OPTIONS(X)          \
  X(bool, ArmInhibitAC, false, public, plain)         \
  X(bool, ArmInhibitBattery, false, public, plain)    \
  X(bool, ArmInhibitBell, false, public, plain)       \
  X(bool, ArmInhibitAuxiliary, false, public, plain)  \
  X(bool, ArmInhibitTLM, false, public, plain)        \
  X(bool, ArmInhibitModules, false, public, plain)    \
  X(bool, ArmInhibitZoneTamper, false, public, plain) \
  X(bool, ArmInhibitZoneSupervision, false, public, plain)

// UserCodeLength is the one entry that is not a bool. It starts at ucl4Digits, while the WQ/RT
// code options start the same type at ucl6Digits.
#define HRVS_SOLVANTA_USER_OPTIONS(X)                             \
  X(bool, MultipleAction, false, public, plain)                   \
  X(TUserCodeLength, UserCodeLength, ucl4Digits, public, plain)   \
  X(bool, Shabbath, false, public, plain)                         \
  X(bool, HideBypassStatus, false, public, plain)                 \
  X(bool, TroubleLatchDisplay, false, public, plain)

// DLO and DFO each have a log flag and an alarm flag. They are separate fields, so turning on the
// alarm does not turn on the logging of the restore.
#define HRVS_SOLVANTA_ACCESS_OPTIONS(X)              \
  X(bool, AccessEnabled, false, public, plain)       \
  X(bool, LogREX, false, public, plain)              \
  X(bool, LogDLORestore, false, public, plain)       \
  X(bool, LogDFORestore, false, public, plain)       \
  X(bool, AlarmOnDLO, false, public, plain)          \
  X(bool, AlarmOnDFO, false, public, plain)          \
  X(bool, AccessArmingNoExit, false, public, plain)  \
  X(bool, UserAccessClockLoss, false, public, plain)

// The constructor of TSolvanta_PhoneOptions1 sets these seven properties again by name, so a new
// entry or a new default here needs a matching line there.
#define HRVS_SOLVANTA_PHONE_OPTIONS1(X)                               \
  X(TSolvanta_TLMOptions, TLMOptions, tlmDisabled, public, plain)     \
  X(bool, ToneDialing, false, public, plain)                          \
  X(bool, PulseRatio, false, public, plain)                           \
  X(bool, BusyToneDetection, false, public, plain)                    \
  X(bool, SwitchToPulse, false, public, plain)                        \
  X(bool, AlternateDialing, false, public, plain)                     \
  X(bool, DialToneDelay, false, public, plain)

// The two test report flags are separate bools, so nothing in the list keeps them from being true
// together.
#define HRVS_SOLVANTA_REPORTING_OPTIONS1(X)                \
  X(bool, ReportingEnabled, false, public, plain)          \
  X(bool, DayMatchingTestReport, false, public, plain)     \
  X(bool, ArmDisarmTestReport, false, public, plain)       \
  X(bool, FTCAlarm, false, public, plain)                  \
  X(bool, ReportingKeypadSounder, false, public, plain)    \
  X(bool, ReportZoneRestore, false, public, plain)         \
  X(bool, PreventReportInMaintenance, false, public, plain)

// CallBack is also a property of other dialer and modem groups; each group holds its own copy.
#define HRVS_SOLVANTA_PC_MODEM_OPTIONS(X)         \
  X(bool, CallBack, false, public, plain)         \
  X(bool, AutoEventBuffer, false, public, plain)  \
  X(bool, ZoneStatusOnUSB, false, public, plain)

#define HRVS_SOLVANTA_BDMQ3_OPTIONS(X)          \
  X(bool, VoiceReporting, false, public, plain) \
  X(bool, ArmDisarm, false, public, plain)

// The panel keeps these in one byte of its system record (bit 0, 1, 2).
#define HRVS_SOLVANTA_EVENT_OPTIONS(X)      \
  X(bool, SaveLabel, false, public, plain)  \
  X(bool, SavePGM, false, public, plain)    \
  X(bool, SaveAux, false, public, plain)

// HRVS_PLAIN_OPTION_GROUP comes from system_options_wq_groups.h, which is why that header is
// included. It declares the class; HRVS_OPTION_DEFINE in the .cpp supplies the function bodies, so
// a new group needs a line in both places.
HRVS_PLAIN_OPTION_GROUP(TSolvanta_HardwareOptions, HRVS_SOLVANTA_HARDWARE_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_ZoneOptions1, HRVS_SOLVANTA_ZONE_OPTIONS1)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_ZoneOptions2, HRVS_SOLVANTA_ZONE_OPTIONS2)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_ArmInhibitOptions, HRVS_SOLVANTA_ARM_INHIBIT_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_UserOptions, HRVS_SOLVANTA_USER_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_AccessOptions, HRVS_SOLVANTA_ACCESS_OPTIONS)

class TSolvanta_PhoneOptions1 : public foundation::THalvionObject {
  // Written out instead of using HRVS_PLAIN_OPTION_GROUP, because that macro also brings in
  // HRVS_OPTION_CONSTRUCTORS and this class writes its own two constructors.
  HRVS_OPTION_CLASS(TSolvanta_PhoneOptions1, foundation::THalvionObject, HRVS_SOLVANTA_PHONE_OPTIONS1)
 public:
  // The defaults go through the setters; each equals what the field already holds, so the
  // new group is not marked changed.
  TSolvanta_PhoneOptions1();
  // Delegates to the default constructor, so the defaults are set in one place for both ways of
  // creating the group.
  explicit TSolvanta_PhoneOptions1(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_PhoneOptions1() {
    // Runs after the delegated constructor has finished, so the setters there work on a group
    // whose owner this constructor has not set yet.
    SetOwner(OwnerObject);
  }
};

// Class and list must be the same pair as in the .cpp. With another list there, the generated code
// would work on other fields than the class declares.
HRVS_PLAIN_OPTION_GROUP(TSolvanta_ReportingOptions1, HRVS_SOLVANTA_REPORTING_OPTIONS1)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_PCModemOptions, HRVS_SOLVANTA_PC_MODEM_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_BDMQ3Options, HRVS_SOLVANTA_BDMQ3_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_EventOptions, HRVS_SOLVANTA_EVENT_OPTIONS)

}  // namespace panel
