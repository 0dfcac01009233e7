// The system options of the WQ1550 wireless panel: ten option groups (nine of its own and
// the WQ/RT panic options) and seven byte options. Every property is public.
#pragma once

#include "panel/options/system_options_containers.h"

namespace panel {

// AreaEnabled's setter tells OnPartitioning (written by hand).
#define HRVS_WQ1550_GENERAL_OPTIONS_A(X)                             \
  X(TUserCodeLength, AccessCodeLength, ucl4Digits, public, plain)    \
  X(bool, AudibleTroubleWarning, false, public, plain)               \
  X(bool, ACPowerFailureWarning, false, public, plain)               \
  X(bool, LockMasterCode, false, public, plain)                      \
  X(bool, ConsoleTamperSupervision, false, public, plain)            \
  X(bool, NeedCodeToBypassZones, false, public, plain)               \
  X(bool, AreaEnabled, false, public, own)

// There is no B list in this header: the container's GeneralOptionsB is a TMGPanicOptions from the
// WQ/RT groups. Two of these eight flags start true, VolBoostInSpeakerPhoneMode and
// RFJammingSupervision.
#define HRVS_WQ1550_GENERAL_OPTIONS_C(X)                  \
  X(bool, VolBoostOnEntryExitDelay, false, public, plain) \
  X(bool, VolBoostInSpeakerPhoneMode, true, public, plain) \
  X(bool, CheckInSupervisionTime, false, public, plain)   \
  X(bool, RFJammingSupervision, true, public, plain)      \
  X(bool, DaylightSavingsTime, false, public, plain)      \
  X(bool, TroubleLatch, false, public, plain)             \
  X(bool, NeedCodeToViewTroubles, false, public, plain)   \
  X(bool, BellSquawkOnInstallerIn, false, public, plain)

// All four start false. The spelling of a name, such as Exitdelay with a small d, is part of the
// generated member names, so correcting it breaks the callers.
#define HRVS_WQ1550_GENERAL_OPTIONS_D(X)                                  \
  X(bool, RestrictArmingIfZoneOpensDuringExitdelay, false, public, plain) \
  X(bool, AckTroublesBeforeArming, false, public, plain)                  \
  X(bool, WQ1550Frequency, false, public, plain)                          \
  X(bool, GPRS60Antenna, false, public, plain)

// Seven of the eight start true; the remote control squawk is the exception. The similar flags of
// the WQ/RT panels, such as StayArmSwitchToStayForce, start false, so the two lists cannot stand
// in for each other.
#define HRVS_WQ1550_ARMING_DISARMING_OPTIONS(X)                                 \
  X(bool, BellSquawkWhenArmingDisarmingWithRemoteControl, false, public, plain) \
  X(bool, StayArmingSwitchesToForceStayArming, true, public, plain)             \
  X(bool, SleepArmingSwitchesToForceSleepArming, true, public, plain)           \
  X(bool, FullArmingSwitchesToForceFullArming, true, public, plain)             \
  X(bool, ReportSystemDisarming, true, public, plain)                           \
  X(bool, OneTouchStayArming, true, public, plain)                              \
  X(bool, OneTouchSleepArming, true, public, plain)                             \
  X(bool, OneTouchFullArming, true, public, plain)

// Tamper recognition and transmitter supervision each have a mode and a flag for bypassed zones.
// The two modes start differently: tamper at rDisable, supervision at
// wDisarmedTroubleOnlyArmedTroubleOnly. The Ventrima group TKRNSystemOptions3 uses the same two
// types but starts its wireless mode at wDisable.
#define HRVS_WQ1550_ZONE_OPTIONS_A(X)                                                                   \
  X(bool, NU, false, public, plain)                                                                     \
  X(bool, ReportZoneRestore, false, public, plain)                                                      \
  X(TZoneModuleTamperRecognOptions, TamperRecognitionOptions, rDisable, public, plain)                  \
  X(bool, GenerateTamperTtroubleIfDetectedOnBypassedZone, false, public, plain)                         \
  X(TWTransOptions, WirelessTransmitterSupervisionOptions, wDisarmedTroubleOnlyArmedTroubleOnly, public, plain) \
  X(bool, GenerateSupervisionTroubleIfDetectedOnBypassedZone, false, public, plain)

// The use of an IO and the normal state of a PGM are separate properties. No entry is marked own,
// so no hand-written setter adjusts PGM1NormalState when IO1UsedAs moves away from obPGM.
#define HRVS_WQ1550_ZONE_OPTIONS_B(X)                                  \
  X(TWQ1550OnBoard, IO1UsedAs, obPGM, public, plain)                   \
  X(TWQ1550OnBoard, IO2UsedAs, obPGM, public, plain)                   \
  X(bool, LiveDisplayModeForWirelessKeypad, false, public, plain)      \
  X(bool, EOLResistor, false, public, plain)                           \
  X(TNormalState, PGM1NormalState, nsNormallyOpen, public, plain)      \
  X(TNormalState, PGM2NormalState, nsNormallyOpen, public, plain)

// ForceDial, DTMFDialing and PulseRatio start true, while Force, DTMF and Pulse in the WQ/RT
// dialer list start false. PulseRatio is stored whatever DTMFDialing says.
#define HRVS_WQ1550_DIALER_OPTIONS_A(X)                           \
  X(TMonitoringOptions, TLMOptions, moDisabled, public, plain)    \
  X(bool, SwitchToPulseOn5thAttempt, false, public, plain)        \
  X(bool, CallBack, false, public, plain)                         \
  X(bool, AlternateDialing, false, public, plain)                 \
  X(bool, ForceDial, true, public, plain)                         \
  X(bool, DTMFDialing, true, public, plain)                       \
  X(bool, PulseRatio, true, public, plain)

// Six of the seven start true. ContactIDOverride starts false here but true in the WQ/RT dialer
// report options, so the default depends on the group and not on the name. The entry named
// ReservedForIPReportingEnabled is plain like the rest, so it can be set and takes part in copy
// and compare.
#define HRVS_WQ1550_DIALER_OPTIONS_B(X)                      \
  X(bool, LandlineReportingEnabled, true, public, plain)     \
  X(bool, GSMReportingEnabled, true, public, plain)          \
  X(bool, GPRSReportingEnabled, true, public, plain)         \
  X(bool, ReservedForIPReportingEnabled, true, public, plain) \
  X(bool, SMSReportingEnabled, true, public, plain)          \
  X(bool, ArmDisarmViaSMS, true, public, plain)              \
  X(bool, ContactIDOverride, false, public, plain)

// Both monitoring options share the type TMonitoringOptions with TLMOptions in the A list and
// start at moDisabled, as it does. The LiveEvent flags are four separate bools, so several can be
// true at once.
#define HRVS_WQ1550_DIALER_OPTIONS_C(X)                                          \
  X(TMonitoringOptions, GPRSMonitoringOptions, moDisabled, public, plain)        \
  X(TMonitoringOptions, ReservedForIPMonitoringOptions, moDisabled, public, plain) \
  X(bool, LiveEventEncryption, false, public, plain)                             \
  X(bool, LiveEventSerial, false, public, plain)                                 \
  X(bool, LiveEventModem, false, public, plain)                                  \
  X(bool, LiveEventGPRS, false, public, plain)

// Written out because it needs a callback member and a setter of its own, for which
// HRVS_PLAIN_OPTION_GROUP has no room.
class TWQ1550GeneralOptionsA : public foundation::THalvionObject {
  // The list marks AreaEnabled as own, so its setter has to be declared and defined by hand; the
  // other six properties are plain.
  HRVS_OPTION_CLASS(TWQ1550GeneralOptionsA, foundation::THalvionObject, HRVS_WQ1550_GENERAL_OPTIONS_A)
 public:
  // A new group has an empty OnPartitioning. Changes to AreaEnabled made before a callback is
  // assigned are stored and marked, but not announced later.
  HRVS_OPTION_CONSTRUCTORS(TWQ1550GeneralOptionsA)
  // Told after AreaEnabled changed, before the group is marked changed. Not copied by Assign.
  TOnSetPartitioning OnPartitioning;
  // Acts on a real change. From the default false, SetAreaEnabled(true) stores true, calls
  // OnPartitioning(true) and marks the group changed; a second SetAreaEnabled(true) does nothing.
  void SetAreaEnabled(const bool& Value);
};

// The macro fixes the declarations only. The arming group is declared like its neighbours,
// although the .cpp writes out its Assign and IsDifferent.
HRVS_PLAIN_OPTION_GROUP(TWQ1550GeneralOptionsC, HRVS_WQ1550_GENERAL_OPTIONS_C)
HRVS_PLAIN_OPTION_GROUP(TWQ1550GeneralOptionsD, HRVS_WQ1550_GENERAL_OPTIONS_D)
// Answers "not different" for a missing source or one of another class.
HRVS_PLAIN_OPTION_GROUP(TWQ1550ArmingDisarmingOptions, HRVS_WQ1550_ARMING_DISARMING_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TWQ1550ZoneOptionsA, HRVS_WQ1550_ZONE_OPTIONS_A)
HRVS_PLAIN_OPTION_GROUP(TWQ1550ZoneOptionsB, HRVS_WQ1550_ZONE_OPTIONS_B)
HRVS_PLAIN_OPTION_GROUP(TWQ1550DialerOptionsA, HRVS_WQ1550_DIALER_OPTIONS_A)
HRVS_PLAIN_OPTION_GROUP(TWQ1550DialerOptionsB, HRVS_WQ1550_DIALER_OPTIONS_B)
HRVS_PLAIN_OPTION_GROUP(TWQ1550DialerOptionsC, HRVS_WQ1550_DIALER_OPTIONS_C)

#define HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(G)                          \
  G(TWQ1550GeneralOptionsA, GeneralOptionsA, plain)                   \
  G(TMGPanicOptions, GeneralOptionsB, plain)                          \
  G(TWQ1550GeneralOptionsC, GeneralOptionsC, plain)                   \
  G(TWQ1550GeneralOptionsD, GeneralOptionsD, plain)                   \
  G(TWQ1550ArmingDisarmingOptions, ArmingDisarmingOptions, plain)     \
  G(TWQ1550ZoneOptionsA, ZoneOptionsA, plain)                         \
  G(TWQ1550ZoneOptionsB, ZoneOptionsB, plain)                         \
  G(TWQ1550DialerOptionsA, DialerOptionsA, plain)                     \
  G(TWQ1550DialerOptionsB, DialerOptionsB, plain)                     \
  G(TWQ1550DialerOptionsC, DialerOptionsC, plain)
#define HRVS_WQ1550_SYSTEM_OPTIONS_VALUES(X)                     \
  X(uint8_t, DaylightSavingsCountry, 0, public, plain)           \
  X(bool, AutoTimeSetGSM, false, public, plain)                  \
  X(uint8_t, EN50131FTCTimer, 0, public, plain)                  \
  X(uint8_t, KeypadLockoutNbOfAttempts, 0, public, plain)        \
  X(uint8_t, KeypadLockoutDuration, 0, public, plain)            \
  X(uint8_t, TroubleShutdown, 0, public, plain)                  \
  X(uint8_t, PanicShutdown, 0, public, plain)

class TWQ1550SystemOptions : public TPanelSysOption {
  // The class macro receives the values list alone: six uint8_t options and the bool
  // AutoTimeSetGSM. The groups come from the second list, so a new single value belongs in
  // HRVS_WQ1550_SYSTEM_OPTIONS_VALUES and a new group in HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS.
  HRVS_OPTION_CLASS(TWQ1550SystemOptions, TPanelSysOption, HRVS_WQ1550_SYSTEM_OPTIONS_VALUES)
 public:
  // The groups are not named here; they enter the class through the group list below.
  HRVS_OPTION_CONSTRUCTORS(TWQ1550SystemOptions)
  // The container's own handler, then the same handler to each of the ten groups.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The group list is expanded five times: here for access, below for the fields, and in the .cpp
  // for the handler, the copy and the comparison. One new G line therefore reaches all five, and a
  // group added by hand outside the list would miss the last three.
  HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_ACCESS_)

 protected:
  // The fields are protected, so outside code goes through the public access members. They follow
  // the order of the list, and C++ constructs members in the order of their declaration.
  HRVS_WQ1550_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_FIELD_)
};

}  // namespace panel
