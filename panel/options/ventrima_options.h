// The option groups of the Ventrima access-control panels, owned by their system-options
// container. Every property is published under its name (the spelling is the stream's:
// ACFailer, BusyTonDetection, SwitchToPuise, ... stay as they are).
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"

#include <functional>

namespace panel {

// These entries are published, so their names are also the names in the stream: renaming one
// changes the stored format as well as the code. Of the eleven entries, PanelTamper and
// EnabledModem1200bps start true. AntiMaskSupervision is the one number, a uint8_t that starts at
// 0 and is not limited by the list beyond the range 0 to 255.
#define HRVS_KRN_PANEL_EXTRA_OPTIONS(X)                                    \
  X(bool, EnableIfUsingAnTQX4WithoutAnJ833, false, published, plain)       \
  X(bool, EN50131CompliantMode, false, published, plain)                   \
  X(uint8_t, AntiMaskSupervision, 0, published, plain)                     \
  X(bool, GenerateAntimaskTroubleIfDetectInBypassZone, false, published, plain) \
  X(bool, RestrictArmingOnAntimaskTrouble, false, published, plain)        \
  X(bool, PanelTamper, true, published, plain)                             \
  X(bool, EnabledModem1200bps, true, published, plain)                     \
  X(bool, BuzzerAlarmReportToCMS, false, published, plain)                 \
  X(bool, BuzzerAlarmReportToPersonal, false, published, plain)            \
  X(bool, FB35CompliantMode, false, published, plain)                      \
  X(bool, AutoVerifiedFireZone, false, published, plain)

// Eight flags, all false at first. ACFailer here and ACFailure in the restrict options are two
// properties in two classes; setting one does not touch the other.
#define HRVS_KRN_SYSTEM_OPTIONS1(X)                     \
  X(bool, PGM1AsWireSmokeInput, false, published, plain) \
  X(bool, NoBellCutOff, false, published, plain)         \
  X(bool, DaylightSaveTime, false, published, plain)     \
  X(bool, Shabbat, false, published, plain)              \
  X(bool, Battery, false, published, plain)              \
  X(bool, ACFailer, false, published, plain)             \
  X(bool, ClearBellLimitTrouble, false, published, plain) \
  X(bool, NetWorkSpeed, false, published, plain)

// The partition switches: their setters tell OnEnablingPartition (written by hand).
#define HRVS_KRN_PARTITION_OPTIONS1(X)    \
  X(bool, OptPart1, false, published, own) \
  X(bool, OptPart2, false, published, own) \
  X(bool, OptPart3, false, published, own) \
  X(bool, OptPart4, false, published, own) \
  X(bool, OptPart5, false, published, own) \
  X(bool, OptPart6, false, published, own) \
  X(bool, OptPart7, false, published, own) \
  X(bool, OptPart8, false, published, own)

// These are plain, unlike the OptPart switches. Changing BellPart3 does not call
// OnEnablingPartition, and SetPart leaves BellPart3 as it is when partition 3 is switched off.
#define HRVS_KRN_PARTITION_OPTIONS2(X)      \
  X(bool, BellPart1, false, published, plain) \
  X(bool, BellPart2, false, published, plain) \
  X(bool, BellPart3, false, published, plain) \
  X(bool, BellPart4, false, published, plain) \
  X(bool, BellPart5, false, published, plain) \
  X(bool, BellPart6, false, published, plain) \
  X(bool, BellPart7, false, published, plain) \
  X(bool, BellPart8, false, published, plain)

// UserCodeLength starts at ucl4Digits and the six flags start false. The type is shared with the
// other panel families, so the value names mean the same in each.
#define HRVS_KRN_SYSTEM_OPTIONS2(X)                                   \
  X(bool, Multiple, false, published, plain)                          \
  X(TUserCodeLength, UserCodeLength, ucl4Digits, published, plain)    \
  X(bool, PowerSaveMode, false, published, plain)                     \
  X(bool, BypassNotDisplayArmed, false, published, plain)             \
  X(bool, AcknowledgeTroubleCondition, false, published, plain)       \
  X(bool, EOLResistor, false, published, plain)                       \
  X(bool, ZoneDoublingATZ, false, published, plain)

// Two runs of the same shape: a typed mode followed by two flags. Wireless starts at wDisable and
// Recognition at rDisable. The flags are stored on their own, so they keep their values while the
// mode is disabled.
#define HRVS_KRN_SYSTEM_OPTIONS3(X)                                            \
  X(TWTransOptions, Wireless, wDisable, published, plain)                      \
  X(bool, Supervision, false, published, plain)                                \
  X(bool, RestrictWireless, false, published, plain)                           \
  X(TZoneModuleTamperRecognOptions, Recognition, rDisable, published, plain)   \
  X(bool, Tamper, false, published, plain)                                     \
  X(bool, RestrictArming, false, published, plain)

// Nine separate flags. Not every one names a failure: AccountFollows, TransmitZoneStatus and
// SerialPortConnect share the group, so code that treats the whole group as arming restrictions
// would be wrong.
#define HRVS_KRN_RESTRICT_OPTIONS(X)                              \
  X(bool, ACFailure, false, published, plain)                     \
  X(bool, BatteryFailure, false, published, plain)                \
  X(bool, BellOrAuxFailure, false, published, plain)              \
  X(bool, TLMFailure, false, published, plain)                    \
  X(bool, ModuleTroubles, false, published, plain)                \
  X(bool, AccountFollows, false, published, plain)                \
  X(bool, TransmitZoneStatus, false, published, plain)            \
  X(bool, SerialPortConnect, false, published, plain)             \
  X(bool, RestrictArmingOnFailToCommunicate, false, published, plain)

// TLMOptions has the type TTLMOptions, while the Solvanta, WQ/RT and WQ1550 groups each use a
// different type for their TLM option. Values cannot be handed from one family to another without
// a conversion.
#define HRVS_KRN_DIALER_OPTIONS1(X)                          \
  X(TTLMOptions, TLMOptions, dDisabled, published, plain)    \
  X(bool, Dialer, false, published, plain)                   \
  X(bool, DialingMethod, false, published, plain)            \
  X(bool, PulseRatio, false, published, plain)               \
  X(bool, BusyTonDetection, false, published, plain)         \
  X(bool, SwitchToPuise, false, published, plain)            \
  X(bool, BellUponCom, false, published, plain)

// HourlyTestTransmission has no off value as its default: a new group starts at
// hTransmitTestRepcodeEverytime, while the six flags start false.
#define HRVS_KRN_DIALER_OPTIONS2(X)                                                            \
  X(bool, CallBack, false, published, plain)                                                   \
  X(bool, AutEventBufferTransmission, false, published, plain)                                 \
  X(THourlyTestTransmissionOptions, HourlyTestTransmission, hTransmitTestRepcodeEverytime, published, plain) \
  X(bool, KPadBeepOnSuccesArmDisarm, false, published, plain)                                  \
  X(bool, AlternateDialing, false, published, plain)                                           \
  X(bool, DialToneDelay, false, published, plain)                                              \
  X(bool, RepZoneRestore, false, published, plain)

// The first eight flags concern access control itself, the last six the reporting of its events.
// They are separate, so DoorLeftOpenRestore can be on while ReportingOfDoorLeftOpenAndRestore is
// off. The small letters in ReportingofDoorControlCommandbyPC are part of the stream name.
#define HRVS_KRN_ACCESS_OPTIONS(X)                                  \
  X(bool, AccessContFeature, false, published, plain)               \
  X(bool, RequestExit, false, published, plain)                     \
  X(bool, DoorLeftOpenRestore, false, published, plain)             \
  X(bool, DoorForcedRestore, false, published, plain)               \
  X(bool, BurglarAlarmForcedDoor, false, published, plain)          \
  X(bool, SkipExitDelay, false, published, plain)                   \
  X(bool, BurglarAlarmDoorLeftOpen, false, published, plain)        \
  X(bool, ClockLoss, false, published, plain)                       \
  X(bool, ReportingOfRequestToExit, false, published, plain)        \
  X(bool, ReportingofDoorControlCommandbyPC, false, published, plain) \
  X(bool, ReportingOfAccessDeniedByUser, false, published, plain)   \
  X(bool, ReportingOfAccessGrantedByUser, false, published, plain)  \
  X(bool, ReportingOfDoorLeftOpenAndRestore, false, published, plain) \
  X(bool, ReportingOfDoorForcedOpenAndRestore, false, published, plain)

// The classes here are written out because HRVS_PLAIN_OPTION_GROUP is defined in
// system_options_wq_groups.h, which this header does not include. Each class has a matching
// HRVS_OPTION_DEFINE line in the .cpp with the same list.
class TKRNPanelExtraOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNPanelExtraOptions, foundation::THalvionObject, HRVS_KRN_PANEL_EXTRA_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNPanelExtraOptions)
};

// The system options are spread over three classes. Each is copied and compared by itself, so code
// that wants all system options has to handle TKRNSystemOptions1, 2 and 3.
class TKRNSystemOptions1 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNSystemOptions1, foundation::THalvionObject, HRVS_KRN_SYSTEM_OPTIONS1)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNSystemOptions1)
};

// PartNo 1 to 8 and the new value.
using TOnSetEnablingPartition = std::function<void(int32_t PartNo, bool Enabled)>;

// Holds the eight partition switches. Their setters are thin wrappers that pass the field and its
// number to SetPart, which does the work for all of them.
class TKRNPartitionOptions1 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNPartitionOptions1, foundation::THalvionObject, HRVS_KRN_PARTITION_OPTIONS1)
 public:
  // OnEnablingPartition is empty after construction; until it is assigned, a switch is stored and
  // marked as changed without a call.
  HRVS_OPTION_CONSTRUCTORS(TKRNPartitionOptions1)
  // Told after a partition switch changed, before the group is marked changed; the panel
  // learns from it when a partition is switched on or off. Not copied by Assign.
  TOnSetEnablingPartition OnEnablingPartition;

  // The field and the number must name the same partition, since SetPart cannot check it. With
  // FOptPart1 false, SetOptPart1(true) stores true, calls OnEnablingPartition(1, true) and marks
  // the group changed; repeating it does nothing.
  void SetOptPart1(const bool& Value) { SetPart(FOptPart1, 1, Value); }
  void SetOptPart2(const bool& Value) { SetPart(FOptPart2, 2, Value); }
  void SetOptPart3(const bool& Value) { SetPart(FOptPart3, 3, Value); }
  void SetOptPart4(const bool& Value) { SetPart(FOptPart4, 4, Value); }
  void SetOptPart5(const bool& Value) { SetPart(FOptPart5, 5, Value); }
  void SetOptPart6(const bool& Value) { SetPart(FOptPart6, 6, Value); }
  void SetOptPart7(const bool& Value) { SetPart(FOptPart7, 7, Value); }
  void SetOptPart8(const bool& Value) { SetPart(FOptPart8, 8, Value); }

 private:
  // Private, so outside code cannot pass a foreign bool or a number outside 1 to 8. Field must
  // belong to this object, because it is this group that gets marked as changed.
  void SetPart(bool& Field, int32_t PartNo, bool Value);
};

// Has no callback, so a bell switch is not announced with its partition number as the OptPart
// switches are.
class TKRNPartitionOptions2 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNPartitionOptions2, foundation::THalvionObject, HRVS_KRN_PARTITION_OPTIONS2)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNPartitionOptions2)
};

class TKRNSystemOptions2 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNSystemOptions2, foundation::THalvionObject, HRVS_KRN_SYSTEM_OPTIONS2)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNSystemOptions2)
};

// RestrictWireless and RestrictArming are kept here, apart from the flags in TKRNRestrictOptions,
// so arming restrictions have to be looked up in both groups.
class TKRNSystemOptions3 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNSystemOptions3, foundation::THalvionObject, HRVS_KRN_SYSTEM_OPTIONS3)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNSystemOptions3)
};

// RestrictArmingOnAntimaskTrouble is not part of this group; it belongs to TKRNPanelExtraOptions.
class TKRNRestrictOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNRestrictOptions, foundation::THalvionObject, HRVS_KRN_RESTRICT_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNRestrictOptions)
};

// The dialer options are split over this class and the next. BusyTonDetection is here, but
// DialToneDelay and AlternateDialing are in TKRNDialerOptions2, so comparing one group does not
// cover the whole dialer.
class TKRNDialerOptions1 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNDialerOptions1, foundation::THalvionObject, HRVS_KRN_DIALER_OPTIONS1)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNDialerOptions1)
};

class TKRNDialerOptions2 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNDialerOptions2, foundation::THalvionObject, HRVS_KRN_DIALER_OPTIONS2)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNDialerOptions2)
};

// AccessContFeature is a plain flag like the others: no hand-written setter clears the remaining
// thirteen when it is turned off.
class TKRNAccessOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNAccessOptions, foundation::THalvionObject, HRVS_KRN_ACCESS_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNAccessOptions)
};

}  // namespace panel
