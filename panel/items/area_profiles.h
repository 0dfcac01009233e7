// Area profiles of the record-based (Solvanta) panels: a named set of arming, alarm, siren
// and delay options that the panel applies to the areas assigned to it. Each profile is one
// record of record type 25 in the panel's record store and reads and writes its own groups;
// the list numbers the profiles, binds them to the record store, fills them from it and
// writes the edited ones back.
//
// Record type 25 (bit 0 the least significant; bits not named are kept as read, unless said):
//   0  delays: byte 0 special arming exit delay; byte 1 bit 0 exit delay termination, 1 no
//      exit delay with a remote, 2 follow switches, bits 3-7 written as 0
//   1  bell/siren: byte 0 bits 0-2 output enabled, squawk on auto arming, squawk with a
//      remote; bits 4-3 squawk on arm/disarm, bits 6-5 on exit/entry delay; byte 1 bits 1-0
//      ring-back
//   2  one-touch functions: bits 0-5
//   3  arming/disarming: byte 0 bits 0-2 and 6 the switches, bit 7 report after alarm only;
//      bytes 1-2 maximum bypassed zones (low byte first); byte 3 closing delinquency timer
//   4  auto arming: byte 0 bits 0-3 (bit 3 stay arm); 1 postpone delay; 2 arm/disarm schedule
//      - 1; 3 no-movement timer; 4 no-movement schedule - 1
//   5  panic alarms: bits 0-2 enabled, bits 3-5 audible (panic 3: fire)
//   6  duozone: byte 0 delay; byte 1 the duozone code
//   7  alarm options: bytes 0-6; byte 7 bit 0 police code on zone crossing only
//   8  report schedules: arming schedule - 1, disarming schedule - 1, tolerance window
//   9  flags: bit 0 used, bit 1 active
//   10 label: 32 bytes, one per character (its low eight bits), blank-padded
// Schedule numbers count from 1; 256 names no schedule and is stored as 255.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/record_binding.h"
#include "panel/options/option_group.h"
#include "panel/options/system_options_wq_groups.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

inline constexpr uint32_t kAreaProfileRecordType = 25;

enum class TApSquawkOnArmDisarm : uint8_t { ad_None, ad_ArmOnly, ad_DisarmOnly, ad_ArmDisarm };
enum class TApSquawkOnEntryExitDelay : uint8_t { eed_None, eed_ExitOnly, eed_EntryOnly, eed_EntryExit };
enum class TRingBackOnDisarmAfterAlarm : uint8_t {
  rb_Disabled, rb_BellSquawkOnly, rb_KeypadBeepOnly, rb_BellSquawk_KeypadBeep,
};
enum class TApReportDisarming : uint8_t { rd_Always, rd_AfterAlarm };
enum class TApAutoArmingMethod : uint8_t { aam_ForceArm, aam_StayArm };
enum class TPanicAlarmType1 : uint8_t { at1_Disabled, at1_ReportOnly, at1_AudibleAlarm };
enum class TPanicAlarmType2 : uint8_t { at2_Disabled, at2_ReportOnly, at2_FireAlarm };
enum class TDuozoneOptions : uint8_t {
  io_Disabled, io_OpenTooLong, io_ZoneCrossing, io_DblKnockoutZoneCrossing, io_OpenToLongZoneCrossing,
  io_OpenTooLong_DblKnockoutZoneCrossing,
};

#define HRVS_AREA_PROFILE_DELAYS(X)                           \
  X(uint8_t, SpecialArmingExitDelay, 0, public, plain)        \
  X(bool, ExitDelayTermination, false, public, plain)         \
  X(bool, NoExitDelayWithRemoteControl, false, public, plain) \
  X(bool, FollowSwitchs, false, public, plain)

#define HRVS_AREA_PROFILE_BELL_SIREN(X)                                                                   \
  X(bool, BellSirenOutputEnabled, false, public, plain)                                                   \
  X(bool, SquawkOnAutoArming, false, public, plain)                                                       \
  X(bool, SquawkOnArmDisarmWithRemote, false, public, plain)                                              \
  X(TApSquawkOnArmDisarm, SquawkOnArmDisarm, TApSquawkOnArmDisarm::ad_None, public, plain)                \
  X(TApSquawkOnEntryExitDelay, SquawkOnEntryExitDelay, TApSquawkOnEntryExitDelay::eed_None, public, plain) \
  X(TRingBackOnDisarmAfterAlarm, RingBackOnDisarmAfterAlarm, TRingBackOnDisarmAfterAlarm::rb_Disabled, public, plain)

#define HRVS_AREA_PROFILE_ONE_TOUCH(X)                \
  X(bool, RegularArming, false, public, plain)        \
  X(bool, StayArming, false, public, plain)           \
  X(bool, InstantArming, false, public, plain)        \
  X(bool, ForceArming, false, public, plain)          \
  X(bool, StayInstantDisarming, false, public, plain) \
  X(bool, BypassProgramming, false, public, plain)

#define HRVS_AREA_PROFILE_ARMING_DISARMING(X)                                           \
  X(bool, SwitchToStayIfNoEntryDelay, false, public, plain)                             \
  X(bool, SwitchToForceIfRegularArming, false, public, plain)                           \
  X(bool, SwitchToForceIfStayArming, false, public, plain)                              \
  X(bool, NoExitOnAccessArming, false, public, plain)                                   \
  X(TApReportDisarming, ReportDisarming, TApReportDisarming::rd_Always, public, plain)  \
  X(uint16_t, MaxBypassedZone, 0, public, plain)                                        \
  X(uint8_t, ClosingDelinquencyTimer, 0, public, plain)

#define HRVS_AREA_PROFILE_AUTO_ARMING(X)                                                    \
  X(bool, AutoArming, false, public, plain)                                                 \
  X(bool, AutoDisarming, false, public, plain)                                              \
  X(bool, NoMovementAutoArmEnabled, false, public, plain)                                   \
  X(TApAutoArmingMethod, AutoArmingMethod, TApAutoArmingMethod::aam_ForceArm, public, plain) \
  X(uint8_t, PostponeAutoArmDelay, 0, public, plain)                                        \
  X(uint8_t, NoMovementTimer, 0, public, plain)                                             \
  X(int32_t, ArmDisarmScheduleNo, 256, public, plain)                                       \
  X(int32_t, NoMovementScheduleNo, 256, public, plain)

#define HRVS_AREA_PROFILE_PANIC_ALARMS(X)                                          \
  X(TPanicAlarmType1, Panic1AlarmType, TPanicAlarmType1::at1_Disabled, public, plain) \
  X(TPanicAlarmType1, Panic2AlarmType, TPanicAlarmType1::at1_Disabled, public, plain) \
  X(TPanicAlarmType2, Panic3AlarmType, TPanicAlarmType2::at2_Disabled, public, plain)

#define HRVS_AREA_PROFILE_DUOZONE(X)              \
  X(uint8_t, DuozoneDelay, 0, public, plain)      \
  X(TDuozoneOptions, DuozoneOptions, TDuozoneOptions::io_Disabled, public, plain)

#define HRVS_AREA_PROFILE_ALARM_OPTIONS(X)                    \
  X(uint8_t, AutoZoneShutDown, 0, public, plain)              \
  X(uint8_t, RecentCloseDelay, 0, public, plain)              \
  X(uint8_t, InvalidCodesBeforeLockout, 0, public, plain)     \
  X(uint8_t, KeyPadLockoutDuration, 0, public, plain)         \
  X(uint8_t, RecycleAlarmDelay, 0, public, plain)             \
  X(uint8_t, NumberRecycles, 0, public, plain)                \
  X(uint8_t, PoliceCodeTimer, 0, public, plain)               \
  X(bool, PoliceCodeOnZoneCrossingOnly, false, public, plain)

#define HRVS_AREA_PROFILE_REPORT_SCHEDULES(X)             \
  X(int32_t, ArmingReportScheduleNo, 256, public, plain)  \
  X(int32_t, DisarmingReportScheduleNo, 256, public, plain) \
  X(uint8_t, ScheduleToleranceWindow, 0, public, plain)

HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_Delays, HRVS_AREA_PROFILE_DELAYS)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_BellSiren, HRVS_AREA_PROFILE_BELL_SIREN)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_OneTouchFunctions, HRVS_AREA_PROFILE_ONE_TOUCH)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_ArmingDisarming, HRVS_AREA_PROFILE_ARMING_DISARMING)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_AutoArming, HRVS_AREA_PROFILE_AUTO_ARMING)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_PanicAlarms, HRVS_AREA_PROFILE_PANIC_ALARMS)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_Duozone, HRVS_AREA_PROFILE_DUOZONE)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_AlarmOptions, HRVS_AREA_PROFILE_ALARM_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvantaAreaProfile_ArmDisarmReportSched, HRVS_AREA_PROFILE_REPORT_SCHEDULES)

class TBaseAreaProfile : public foundation::TCustomHalvionObject {
  NX_CLASS(TBaseAreaProfile, foundation::TCustomHalvionObject)
 public:
  TBaseAreaProfile() = default;
  explicit TBaseAreaProfile(foundation::IHvxIntfBase* OwnerObject) : TBaseAreaProfile() { SetOwner(OwnerObject); }

  // The record store (not owned) and the record type the profile reads and writes.
  TDataStreamManager* DSMan() const { return FBinding.DSMan; }
  void SetDSMan(TDataStreamManager* Value) { FBinding.DSMan = Value; }
  uint32_t RecordType() const { return FBinding.RecordType; }
  void SetRecordType(uint32_t Value) { FBinding.RecordType = Value; }
  std::u16string AreaProfileLabel() const { return GetAreaProfileLabel(); }

  // The item's copy; from another profile also the record store, the record type and the
  // label as that profile shows it.
  void Assign(const netmsg::TPersistent& Source) override;

  // False here: a base profile carries no programming.
  virtual bool CopyFrom(const TBaseAreaProfile* Source) { return false; }
  // The record-based profiles read and write their records; the base has none and raises
  // EAbstractError.
  virtual void SetRecord(const foundation::TCustomHalvionObject* Value);
  virtual void RetrieveRecord(bool IsDefault);
  virtual void ResetToDefault();
  // A different text (compared exactly) is stored and marks the profile.
  virtual void SetAreaProfileLabel(const std::u16string& Value);
  // The stored label when it holds more than blanks; else "Default Area Profile" for
  // profile 1 and "Area Profile <nnn>" for the others (translated).
  virtual std::u16string GetAreaProfileLabel() const;

 protected:
  TRecordBinding FBinding;
  std::u16string FAreaProfileLabel;
};

class TSolvantaAreaProfile : public TBaseAreaProfile {
  NX_CLASS(TSolvantaAreaProfile, TBaseAreaProfile)
 public:
  TSolvantaAreaProfile();
  explicit TSolvantaAreaProfile(foundation::IHvxIntfBase* OwnerObject) : TSolvantaAreaProfile() {
    SetOwner(OwnerObject);
  }
  ~TSolvantaAreaProfile() override;

  // The nine option groups, owned by the profile (a change inside marks it); never replaced.
  TSolvantaAreaProfile_AlarmOptions& AlarmOptions() const { return *FAlarmOptions; }
  TSolvantaAreaProfile_ArmDisarmReportSched& ArmDisarmReportSched() const { return *FArmDisarmReportSched; }
  TSolvantaAreaProfile_ArmingDisarming& ArmingDisarming() const { return *FArmingDisarming; }
  TSolvantaAreaProfile_AutoArming& AutoArming() const { return *FAutoArming; }
  TSolvantaAreaProfile_BellSiren& BellSiren() const { return *FBellSiren; }
  TSolvantaAreaProfile_Delays& Delays() const { return *FDelays; }
  TSolvantaAreaProfile_Duozone& Duozone() const { return *FDuozone; }
  TSolvantaAreaProfile_OneTouchFunctions& OneTouchFunctions() const { return *FOneTouchFunctions; }
  TSolvantaAreaProfile_PanicAlarms& PanicAlarms() const { return *FPanicAlarms; }

  // The base copy, then from another record-based profile each of the nine groups.
  void Assign(const netmsg::TPersistent& Source) override;
  // Keeps its own GUID, number, position, record number and the label it shows; takes the
  // rest. False for a profile of another class.
  bool CopyFrom(const TBaseAreaProfile* Source) override;
  // Takes another record-based profile's values first; then, when changed, writes its
  // groups (a profile not in use with the default image's options) and clears Changed.
  // Nothing without a record store.
  void SetRecord(const foundation::TCustomHalvionObject* Value) override;
  // Reads the groups through the setters (values that differ mark the profile). Not
  // IsDefault: the flags first, the first profile always used and active. The first profile
  // is always read from the default image. Nothing without a record store.
  void RetrieveRecord(bool IsDefault) override;
  void ResetToDefault() override { RetrieveRecord(true); }

 protected:
  // Each writer reads the group's bytes as they stand (so kept bits survive) and writes
  // nothing when the group cannot be read at its full length; the label is written whole.
  virtual void SetRecord_Label();
  virtual void SetRecord_Flags();
  virtual void SetRecord_AlarmOptions();
  virtual void SetRecord_ArmDisarmReportSched();
  virtual void SetRecord_ArmingDisarming();
  virtual void SetRecord_AutoArming();
  virtual void SetRecord_BellSiren();
  virtual void SetRecord_Delays();
  virtual void SetRecord_Duozone();
  virtual void SetRecord_OneTouchFunctions();
  virtual void SetRecord_PanicAlarms();
  // Each reader leaves the values as they were when the group cannot be read at its full
  // length.
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags();
  virtual void RetrieveRecord_AlarmOptions(bool IsDefault);
  virtual void RetrieveRecord_ArmDisarmReportSched(bool IsDefault);
  virtual void RetrieveRecord_ArmingDisarming(bool IsDefault);
  virtual void RetrieveRecord_AutoArming(bool IsDefault);
  virtual void RetrieveRecord_BellSiren(bool IsDefault);
  virtual void RetrieveRecord_Delays(bool IsDefault);
  virtual void RetrieveRecord_Duozone(bool IsDefault);
  virtual void RetrieveRecord_OneTouchFunctions(bool IsDefault);
  virtual void RetrieveRecord_PanicAlarms(bool IsDefault);

 private:
  // The group at its full table length: from the current image (falling back to the
  // default image) or, with IsDefault, from the default image.
  bool ReadWhole(uint32_t GroupID, bool IsDefault, TDynArray& DA) const;

  std::unique_ptr<TSolvantaAreaProfile_AlarmOptions> FAlarmOptions;
  std::unique_ptr<TSolvantaAreaProfile_ArmDisarmReportSched> FArmDisarmReportSched;
  std::unique_ptr<TSolvantaAreaProfile_ArmingDisarming> FArmingDisarming;
  std::unique_ptr<TSolvantaAreaProfile_AutoArming> FAutoArming;
  std::unique_ptr<TSolvantaAreaProfile_BellSiren> FBellSiren;
  std::unique_ptr<TSolvantaAreaProfile_Delays> FDelays;
  std::unique_ptr<TSolvantaAreaProfile_Duozone> FDuozone;
  std::unique_ptr<TSolvantaAreaProfile_OneTouchFunctions> FOneTouchFunctions;
  std::unique_ptr<TSolvantaAreaProfile_PanicAlarms> FPanicAlarms;
};

class TAreaProfileList : public foundation::THalvionObjectList {
  NX_CLASS(TAreaProfileList, foundation::THalvionObjectList)
 public:
  TAreaProfileList();
  explicit TAreaProfileList(foundation::IHvxIntfBase* OwnerObject) : TAreaProfileList() { SetOwner(OwnerObject); }

  // Not owned; nil until Initialize.
  TDataStreamManager* DSMan = nullptr;

  void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Profile n is record n - 1; profile 1 is read-only.
  foundation::THalvionObject* AddNewItem() override;
  // Every profile from its record.
  void FillList();
  void ResetListToDefault();
  // Writes each changed profile of Value through the profile at its index here, then
  // clears every change mark here.
  void SetList(const TAreaProfileList& Value);
  // Nil when the item of that number is not an area profile.
  foundation::THalvionObject* GetItemsWithNo(uint32_t No) const override;
  TBaseAreaProfile* GetItem(int Index) const override {
    return dynamic_cast<TBaseAreaProfile*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  // Fresh items of the source items' classes; from another profile list each then takes the
  // source profile at its index ("TAreaProfileList.CopyList Count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

class TSolvantaAreaProfileList : public TAreaProfileList {
  NX_CLASS(TSolvantaAreaProfileList, TAreaProfileList)
 public:
  TSolvantaAreaProfileList();
  explicit TSolvantaAreaProfileList(foundation::IHvxIntfBase* OwnerObject) : TSolvantaAreaProfileList() {
    SetOwner(OwnerObject);
  }

  TSolvantaAreaProfile* GetItem(int Index) const override {
    return dynamic_cast<TSolvantaAreaProfile*>(TAreaProfileList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TSolvantaAreaProfile> AItem) {
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));
  }
  // Nil when the item of that number is not a record-based profile.
  foundation::THalvionObject* GetItemsWithNo(uint32_t No) const override;
};

}  // namespace panel
