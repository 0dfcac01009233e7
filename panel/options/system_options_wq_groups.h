// The option groups of the WQ/RT family (the EEPROM-mapped wired and wireless panels) and
// their EN 50131 group. Every property is public (nothing here travels in the object
// stream); the WQ/RT system-options container owns one of each, except the dialer report
// options, which the RT panels extend.
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"

#include <functional>

namespace panel {

// The new partitioning switch.
using TOnSetPartitioning = std::function<void(bool Partitioning)>;

// Partitioning's setter tells OnPartitioning (written by hand).
#define HRVS_MG_GENERAL_SYSTEM_OPTIONS(X)        \
  X(bool, Partitioning, false, public, own)      \
  X(bool, BatteryCharging, false, public, plain) \
  X(bool, AudibleTroubleWarning, false, public, plain) \
  X(bool, AudibleTroubleWarningOnAC, false, public, plain) \
  X(bool, RFJamming, false, public, plain)       \
  X(bool, ExitDelayTermination, false, public, plain) \
  X(bool, TamperSupervision, false, public, plain) \
  X(bool, HoldQ, false, public, plain)

// Two entries are not bools: the code length starts at ucl6Digits and the KLQ6 version at
// trv2_01AndHigher. The six flags start false, and ConfidentialModeTimer is kept apart from
// ConfidentialMode, so each can be set without the other.
#define HRVS_MG_GENERAL_CODE_OPTIONS(X)                               \
  X(TUserCodeLength, UserCodeLength, ucl6Digits, public, plain)       \
  X(bool, LockMasterCode, false, public, plain)                       \
  X(bool, ConfidentialMode, false, public, plain)                     \
  X(bool, ToExitConfidentialMode, false, public, plain)               \
  X(bool, ConfidentialModeTimer, false, public, plain)                \
  X(TKLQ6Version, KLQ6VersionNumber, trv2_01AndHigher, public, plain) \
  X(bool, DisplayEntryDelayOnKeypad, false, public, plain)            \
  X(bool, DisplayExitDelayOnKeypad, false, public, plain)

// NA1, NA7 and NA8 are bits without a function in the panel: read-only and false.
#define HRVS_FB35_OPTIONS(X)                          \
  X(bool, NA1, false, public, fixed)                  \
  X(bool, ExitDelayRestart, false, public, plain)     \
  X(bool, AnnunciateNoAlarm, false, public, plain)    \
  X(bool, AnnunciateCancelAlarm, false, public, plain) \
  X(bool, CrossZoning2Zones, false, public, plain)    \
  X(bool, SendCallWaitingCancel, false, public, plain) \
  X(bool, NA7, false, public, fixed)                  \
  X(bool, NA8, false, public, fixed)

// The WQ1550 container uses this group too, as its GeneralOptionsB. An entry or default changed
// here changes both panel families.
#define HRVS_MG_PANIC_OPTIONS(X)                          \
  X(bool, Panic1, false, public, plain)                   \
  X(bool, Panic2, false, public, plain)                   \
  X(bool, Panic3, false, public, plain)                   \
  X(bool, Panic1SilentOrAudible, false, public, plain)    \
  X(bool, Panic2SilentOrAudible, false, public, plain)    \
  X(bool, Panic3SilentOrAudible, false, public, plain)    \
  X(bool, AlarmOnExitDelayWhenInstantZoneTriggered, false, public, plain)

// Four touch arming flags, three arming restrictions and one flag for BDMQ4, all false at first. A
// new group therefore restricts arming for none of the three conditions.
#define HRVS_MG_ARMING_DISARMING_OPTIONS1(X)          \
  X(bool, TouchRegularForceArm, false, public, plain) \
  X(bool, TouchStayArm, false, public, plain)         \
  X(bool, TouchSleepArm, false, public, plain)        \
  X(bool, TouchBypassProg, false, public, plain)      \
  X(bool, RestrictArmOnBattFail, false, public, plain) \
  X(bool, RestrictArmOnTamperFail, false, public, plain) \
  X(bool, RestrictArmOnRFSupervision, false, public, plain) \
  X(bool, ArmDisarmviaBDMQ4, false, public, plain)

// Regular, stay and sleep arming each have their own switch to the force variant, so one can be on
// while the others stay off.
#define HRVS_MG_ARMING_DISARMING_OPTIONS2(X)               \
  X(bool, RegularArmSwitchToForce, false, public, plain)   \
  X(bool, StayArmSwitchToStayForce, false, public, plain)  \
  X(bool, SleepArmSwitchToSleepForce, false, public, plain) \
  X(bool, BellSquawkWithRemote, false, public, plain)      \
  X(bool, BellSquawkWithKeypad, false, public, plain)      \
  X(bool, BeepOnExitDelay, false, public, plain)           \
  X(bool, NoBeepSquawkWhenStay, false, public, plain)      \
  X(bool, NoExitDelayWhenRemote, false, public, plain)

// DTMF and Pulse are two separate bools, not two values of one choice: setting one leaves the
// other, and both start false.
#define HRVS_MG_DIALER_OPTIONS(X)                                \
  X(TMGTLMOptions, MGTLMOptions, mgTLMDisable, public, plain)    \
  X(bool, SwitchToPulse, false, public, plain)                   \
  X(bool, Alternate, false, public, plain)                       \
  X(bool, Force, false, public, plain)                           \
  X(bool, DTMF, false, public, plain)                            \
  X(bool, Pulse, false, public, plain)                           \
  X(bool, ReportingDialer, false, public, plain)

// Two of the three flags start true, ReportDisarming and ContactIDOverride. The test report
// schedule starts at atEveryDaysOnHour. Since the RT panels extend this group, a change here
// reaches them as well.
#define HRVS_MG_DIALER_REPORT_OPTIONS(X)                 \
  X(bool, ReportDisarming, true, public, plain)          \
  X(bool, ReportRestore, false, public, plain)           \
  X(bool, ContactIDOverride, true, public, plain)        \
  X(TAutoTestReportTransmission, AutoTestReportTransmission, atEveryDaysOnHour, public, plain)

// Both flags start false, so neither the call back nor the automatic buffer transmission is on in
// a new group.
#define HRVS_MG_QUILLOR_OPTIONS(X)      \
  X(bool, CallBack, false, public, plain) \
  X(bool, MGAutomaticEventBufferTransmission, false, public, plain)

// The tamper and supervision modes have the same types and starting values as those in the
// Solvanta zone options, but other property names, so code written for one group does not compile
// for the other.
#define HRVS_MG_GENERAL_ZONE_OPTIONS1(X)                                  \
  X(bool, MG_ATZDoublingZone, false, public, plain)                       \
  X(bool, MGATZWiringOptions, false, public, plain)                       \
  X(TTamperRecognition, MGTamperRecognition, tDisable, public, plain)     \
  X(bool, MGGenerateTamperOnBypassedZone, false, public, plain)           \
  X(TSupervisionOptions, MGSupervisionOptions, sDisable, public, plain)   \
  X(bool, MGGenerateSupervisionOnBypassedZone, false, public, plain)

// The last three flags differ by one letter, YV5A, YV5B and YV5C; take care to use the right one,
// since they have the same type and the compiler accepts a mix-up.
#define HRVS_MG_GENERAL_ZONE_OPTIONS2(X)                              \
  X(bool, MGCheckInSupervisionTime, false, public, plain)             \
  X(bool, MGEOLResistors, false, public, plain)                       \
  X(bool, MGZoneInput1_BecomesA2WireSmokeInput, false, public, plain) \
  X(bool, YV5AInput1Tamper, false, public, plain)                     \
  X(bool, YV5BInput1Tamper, false, public, plain)                     \
  X(bool, YV5CInput1Tamper, false, public, plain)

// A list with one entry still gets a class, so this flag is copied, compared and marked as changed
// in the same way as the larger groups.
#define HRVS_MG_DAYLIGHT_OPTIONS(X) X(bool, MGDaylightSaving, false, public, plain)

// Two runs of four: telephone 1, telephone 2, pager and a fixed placeholder, first for arming and
// disarming, then for alarm restore. The placeholders carry different names because both live in
// one class, where equal names would clash.
#define HRVS_MG_EVENT_CALL_DIRECTION1(X)                  \
  X(bool, CallTel1ForArmDisarm, false, public, plain)     \
  X(bool, CallTel2ForArmDisarm, false, public, plain)     \
  X(bool, CallPagerForArmDisarm, false, public, plain)    \
  X(bool, MGNA1, false, public, fixed)                    \
  X(bool, CallTel1ForAlarmRestore, false, public, plain)  \
  X(bool, CallTel2ForAlarmRestore, false, public, plain)  \
  X(bool, CallPagerForAlarmRestore, false, public, plain) \
  X(bool, MGNA2, false, public, fixed)

// MGNA1 is left out of the list: the group neither copies nor compares it.
#define HRVS_MG_EVENT_CALL_DIRECTION2(X)                     \
  X(bool, CallTel1ForTamperRestore, false, public, plain)    \
  X(bool, CallTel2ForTamperRestore, false, public, plain)    \
  X(bool, CallPagerForTamperRestore, false, public, plain)   \
  X(bool, MGNA, false, public, fixed)                        \
  X(bool, CallTel1ForTroubleRestore, false, public, plain)   \
  X(bool, CallTel2ForTroubleRestore, false, public, plain)   \
  X(bool, CallPagerForTroubleRestore, false, public, plain)

// The first four entries follow the pattern of the other two call direction lists; the last four
// concern voice calls. MGNA is also the name of a placeholder in the second list, which is no
// clash because the lists belong to different classes.
#define HRVS_MG_EVENT_CALL_DIRECTION3(X)                       \
  X(bool, CallTel1ForSpecialReporting, false, public, plain)   \
  X(bool, CallTel2ForSpecialReporting, false, public, plain)   \
  X(bool, CallPagerForSpecialReporting, false, public, plain)  \
  X(bool, MGNA, false, public, fixed)                          \
  X(bool, CallVoiceOnZoneAlarm, false, public, plain)          \
  X(bool, CallVoiceOnPanicAlarm, false, public, plain)         \
  X(bool, CallVoiceOnParamedicAlarm, false, public, plain)     \
  X(bool, CallVoiceOnPanelPowerTrouble, false, public, plain)

// All six start false. The WQ1550 groups have flags with equal names, such as TroubleLatch and
// AckTroublesBeforeArming; those are separate fields in other classes.
#define HRVS_EN50131_OPTIONS(X)                                  \
  X(bool, EnterCodeToViewTrouble, false, public, plain)          \
  X(bool, EnterCodeToViewAlarmInMemory, false, public, plain)    \
  X(bool, TroubleLatch, false, public, plain)                    \
  X(bool, BellSquawkOnInstaller, false, public, plain)           \
  X(bool, AckTroublesBeforeArming, false, public, plain)         \
  X(bool, DoNotArmIfZoneOpensDuringExitDelay, false, public, plain)

// Declares a complete class for a group that needs nothing beyond its list. LIST is passed by its
// bare name, and the preprocessor expands it later, when HRVS_OPTION_CLASS applies it. The text
// ends with the closing brace and semicolon, so uses take none. A group with a callback, an extra
// member or an own setter has to be written out, like TMGGeneralSystemOptions.
#define HRVS_PLAIN_OPTION_GROUP(Class, LIST)                          \
  class Class : public foundation::THalvionObject {                   \
    HRVS_OPTION_CLASS(Class, foundation::THalvionObject, LIST)        \
   public:                                                            \
    HRVS_OPTION_CONSTRUCTORS(Class)                                   \
  };

// Written out rather than generated, because Partitioning has a setter of its own and a callback
// goes with it.
class TMGGeneralSystemOptions : public foundation::THalvionObject {
  // Partitioning is the one entry marked own; the other seven are plain and have no callback in
  // this class.
  HRVS_OPTION_CLASS(TMGGeneralSystemOptions, foundation::THalvionObject, HRVS_MG_GENERAL_SYSTEM_OPTIONS)
 public:
  // OnPartitioning starts empty after construction, so whoever wants to hear of the switch has to
  // assign it first.
  HRVS_OPTION_CONSTRUCTORS(TMGGeneralSystemOptions)
  // Told after Partitioning changed, before the group is marked changed; the panel learns
  // from it when partitioning is switched on or off. Not copied by Assign.
  TOnSetPartitioning OnPartitioning;
  // Has the same form as SetAreaEnabled of the WQ1550 panel, and both callbacks use the type
  // TOnSetPartitioning, so one handler can serve either class.
  void SetPartitioning(const bool& Value);
};

// None of the twelve lists used from here on has an own entry, which is what lets the macro
// declare the whole class. Marking an entry as own means replacing its line with a written-out
// class that declares the setter.
HRVS_PLAIN_OPTION_GROUP(TMGGeneralCodeOptions, HRVS_MG_GENERAL_CODE_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TFB35_Options, HRVS_FB35_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGPanicOptions, HRVS_MG_PANIC_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGArmingDisarmingOptions1, HRVS_MG_ARMING_DISARMING_OPTIONS1)
HRVS_PLAIN_OPTION_GROUP(TMGArmingDisarmingOptions2, HRVS_MG_ARMING_DISARMING_OPTIONS2)
HRVS_PLAIN_OPTION_GROUP(TMGDialerOptions, HRVS_MG_DIALER_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGDialerReportOptions, HRVS_MG_DIALER_REPORT_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGQuillorOptions, HRVS_MG_QUILLOR_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGGeneralZoneOptions1, HRVS_MG_GENERAL_ZONE_OPTIONS1)
HRVS_PLAIN_OPTION_GROUP(TMGGeneralZoneOptions2, HRVS_MG_GENERAL_ZONE_OPTIONS2)
HRVS_PLAIN_OPTION_GROUP(TMGDaylightOptions, HRVS_MG_DAYLIGHT_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TMGEventCallDirection1, HRVS_MG_EVENT_CALL_DIRECTION1)

class TMGEventCallDirection2 : public foundation::THalvionObject {
  // The list supplies seven properties, among them the fixed MGNA. MGNA1 is added by hand below,
  // which is why the plain macro does not fit.
  HRVS_OPTION_CLASS(TMGEventCallDirection2, foundation::THalvionObject, HRVS_MG_EVENT_CALL_DIRECTION2)
 public:
  // The constructors need no code for MGNA1, because its field has an initializer of its own.
  HRVS_OPTION_CONSTRUCTORS(TMGEventCallDirection2)
  // Placeholder, read-only and false; neither copied nor compared.
  const bool& MGNA1() const { return FMGNA1; }

 protected:
  // No member of this class writes to it. It is protected, so a derived class could; such a value
  // would be lost in a copy and unseen by a comparison.
  bool FMGNA1 = false;
};

// Unlike the second call direction group, this one has its placeholder in the list, so the
// generated class is enough.
HRVS_PLAIN_OPTION_GROUP(TMGEventCallDirection3, HRVS_MG_EVENT_CALL_DIRECTION3)
HRVS_PLAIN_OPTION_GROUP(TEN50131Options, HRVS_EN50131_OPTIONS)

}  // namespace panel
