// The areas of the EEPROM-mapped panel families with the option groups and call
// directions they own: KRN (Ventrima VU), OLA, the WQ/RT families and WQ1550. Plain data
// with change tracking, copying and comparison; the panel classes read and write them
// through their EEPROM maps.
//
// Option groups follow the option-group pattern (options/option_group.h) with the item
// model's comparison: another class, or no source, is "not different" unless the numbers
// differ. An area never keeps an object it is given: its own group, call direction or
// schedule takes the given one's values.
#pragma once

#include "panel/items/areas.h"
#include "panel/items/schedules.h"
#include "panel/options/option_group.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

// An item option group: a class of the option-group pattern on THalvionObject with its two
// constructors. Its Assign takes the parent's copy and then this level's fields from a
// source of the class; it is different when the numbers differ or, for a source of the
// class, any field does (HRVS_ITEM_GROUP_DEFINE below, in the .cpp).
#define HRVS_ITEM_GROUP(Class, LIST)                               \
  class Class : public foundation::THalvionObject {                \
    HRVS_OPTION_CLASS(Class, foundation::THalvionObject, LIST)     \
   public:                                                         \
    HRVS_OPTION_CONSTRUCTORS(Class)                                \
  };

// In the .cpp (after netmsg/published_properties.h): the class info; Assign: the parent's
// copy, then this level's fields from a source of the class; IsDifferent: the numbers,
// then, for a source of the class, the fields. Serves any parent, not only the root.
#define HRVS_ITEM_GROUP_DEFINE(Class, LIST)                                       \
  HRVS_OPTION_TABLE(Class, LIST)                                                  \
  HRVS_OPTION_FIELD_OPS(Class, LIST)                                              \
  void Class::Assign(const netmsg::TPersistent& Source) {                         \
    inherited::Assign(Source);                                                    \
    static foundation::TCastCache seen;                                           \
    if (const auto* source = foundation::CachedDownCast<const Class>(&Source, seen)) AssignFields(*source); \
  }                                                                               \
  bool Class::IsDifferent(const foundation::THalvionObject* Source) const {       \
    if (inherited::IsDifferent(Source)) return true;                              \
    static foundation::TCastCache seen;                                           \
    const auto* source = foundation::CachedDownCast<const Class>(Source, seen);   \
    return source && FieldsDiffer(*source);                                       \
  }

#define HRVS_KRN_ONE_TOUCH_OPTIONS(X)                               \
  X(bool, OneTouchRegularArm, false, public, plain)                 \
  X(bool, OneTouchStayArm, false, public, plain)                    \
  X(bool, OneTouchInstantArm, false, public, plain)                 \
  X(bool, OneTouchForceArm, false, public, plain)                   \
  X(bool, OneTouchStayOrInstantDisarm, false, public, plain)        \
  X(bool, OneTouchBypassProgram, false, public, plain)              \
  X(bool, OneTouchEventDisplay, false, public, plain)               \
  X(bool, NoExitDelayWhenArmWithRemoteControl, false, public, plain)
HRVS_ITEM_GROUP(TKRNOneTouchOptions, HRVS_KRN_ONE_TOUCH_OPTIONS)

#define HRVS_KRN_PANIC_OPTIONS(X)                  \
  X(bool, Panic1_Keys_1And3, false, public, plain) \
  X(bool, Panic2_Keys_4And6, false, public, plain) \
  X(bool, Panic3_Keys_7And9, false, public, plain) \
  X(bool, Panic1_AlarmType, false, public, plain)  \
  X(bool, Panic2_AlarmType, false, public, plain)  \
  X(bool, Panic3_AlarmType, false, public, plain)  \
  X(bool, ReportDisarm, false, public, plain)      \
  X(bool, AutoForceArming, false, public, plain)
HRVS_ITEM_GROUP(TKRNPanicOptions, HRVS_KRN_PANIC_OPTIONS)

#define HRVS_KRN_ARMING_DISARMING_OPTIONS(X)          \
  X(bool, TimedAutoArming, false, public, plain)      \
  X(bool, NoMovementAutoArming, false, public, plain) \
  X(bool, ArmingMethod, false, public, plain)         \
  X(bool, ExitDelayTermination, false, public, plain) \
  X(bool, EnableArmReportSchedule, false, public, plain) \
  X(bool, EnableDisarmReportSchedule, false, public, plain) \
  X(bool, FutureUse, false, public, plain)            \
  X(bool, FollowZoneSwitchesToEntryDelay2WhenDelayZoneIsbypassed, false, public, plain)
HRVS_ITEM_GROUP(TKRNArmingDisarmingOptions, HRVS_KRN_ARMING_DISARMING_OPTIONS)

#define HRVS_KRN_ALARM_OPTIONS(X)                             \
  X(uint8_t, RecentClosingDelay, 0, public, plain)            \
  X(uint8_t, InvalidCodesBeforeKeypadLockout, 10, public, plain) \
  X(uint8_t, KeypadLockoutDuration, 2, public, plain)         \
  X(uint8_t, RecycleAlarmDelay, 0, public, plain)             \
  X(uint8_t, AlarmRecycleCounter, 0, public, plain)           \
  X(uint8_t, PoliceCodeTimer, 0, public, plain)
HRVS_ITEM_GROUP(TKRNAlarmOptions, HRVS_KRN_ALARM_OPTIONS)

#define HRVS_PARTITION_BELL_SQUAWK_OPTIONS(X)                  \
  X(bool, BellSquawkUponDisarm, false, public, plain)          \
  X(bool, BellSquawkUponArm, false, public, plain)             \
  X(bool, BellSquawkUponAutoArm, false, public, plain)         \
  X(bool, BellSquawkDuringExitDelay, false, public, plain)     \
  X(bool, BellSquawkDuringEntryDelay, false, public, plain)    \
  X(bool, BellSquawkUponRemoteArmDisarm, false, public, plain) \
  X(bool, RingBackBellSquawkIfDisarmAfterAlarm, false, public, plain) \
  X(bool, RingBackKeypadBeepsIfDisarmAfterAlarm, false, public, plain)
HRVS_ITEM_GROUP(TPartitionBellSquawkOptions, HRVS_PARTITION_BELL_SQUAWK_OPTIONS)

#define HRVS_PARTITION_SPECIAL_OPTIONS(X)              \
  X(bool, DuozoneDelay, false, public, plain)          \
  X(bool, DuozoneDoubleKnock, false, public, plain)    \
  X(bool, DuozoneZoneCrossing, false, public, plain)   \
  X(bool, AutoForceOnStayArm, false, public, plain)    \
  X(bool, PoliceCodeOnZoneCrossing, false, public, plain)
HRVS_ITEM_GROUP(TPartitionSpecialOptions, HRVS_PARTITION_SPECIAL_OPTIONS)

enum class TWQAutoArmArmingMode : uint8_t { pAutoArmRegular, pAutoArmSleep, pAutoArmStay, pAutoArmNU };

#define HRVS_WQ_PARTITION_OPTIONS(X)                                                       \
  X(bool, AutoArmOnTime, false, public, plain)                                             \
  X(bool, AutoArmOnNoMove, false, public, plain)                                           \
  X(TWQAutoArmArmingMode, AutoArmArmingMode, TWQAutoArmArmingMode::pAutoArmRegular, public, plain) \
  X(bool, SwitchToStayOnNoEntryDelayOpened, false, public, plain)                          \
  X(bool, FollowZoneToEntryDelay2OnDelayZoneBypassed, false, public, plain)
HRVS_ITEM_GROUP(TWQPartitionOptions, HRVS_WQ_PARTITION_OPTIONS)

enum class TWQ1550AutoArmingMode : uint8_t { amDisabled, amAutoArmSleep, amAutoArmStay, amFullArm };

#define HRVS_WQ1550_PARTITION_OPTIONS(X)                                                   \
  X(TWQ1550AutoArmingMode, AutoArmOnTime, TWQ1550AutoArmingMode::amDisabled, public, plain)   \
  X(TWQ1550AutoArmingMode, AutoArmOnNoMove, TWQ1550AutoArmingMode::amDisabled, public, plain) \
  X(bool, SwitchToStayOnNoEntryDelayOpened, false, public, plain)                          \
  X(bool, FollowZoneToEntryDelay2OnDelayZoneBypassed, false, public, plain)                \
  X(bool, NoExitDelayUponRamRemote, false, public, plain)                                  \
  X(bool, ExitDelayTermination, false, public, plain)
HRVS_ITEM_GROUP(TWQ1550PartitionOptions, HRVS_WQ1550_PARTITION_OPTIONS)

// One flag per reporting telephone number of the panel: call it, or use it as backup.
#define HRVS_PARTITION_EVENT_CALL_DIRECTION(X)           \
  X(bool, CallTelephoneNumber1, false, public, plain)    \
  X(bool, CallTelephoneNumber2, false, public, plain)    \
  X(bool, CallTelephoneNumber3, false, public, plain)    \
  X(bool, CallTelephoneNumber4, false, public, plain)    \
  X(bool, BackupOnTelephoneNumber1, false, public, plain) \
  X(bool, BackupOnTelephoneNumber2, false, public, plain) \
  X(bool, BackupOnTelephoneNumber3, false, public, plain) \
  X(bool, BackupOnTelephoneNumber4, false, public, plain)
HRVS_ITEM_GROUP(TPartitionArmDisarmEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_ITEM_GROUP(TPartitionAlarmRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_ITEM_GROUP(TPartitionTamperRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)

// The OLA panel's call directions of trouble-restore and special-report-code events.
class TOLA_TroubleRestoreCallDirection : public TPartitionArmDisarmEventCallDirection {
  NX_CLASS(TOLA_TroubleRestoreCallDirection, TPartitionArmDisarmEventCallDirection)
 public:
  using TPartitionArmDisarmEventCallDirection::TPartitionArmDisarmEventCallDirection;
};
class TOLA_TroubleSpecialReportCodeCallDirection : public TPartitionArmDisarmEventCallDirection {
  NX_CLASS(TOLA_TroubleSpecialReportCodeCallDirection, TPartitionArmDisarmEventCallDirection)
 public:
  using TPartitionArmDisarmEventCallDirection::TPartitionArmDisarmEventCallDirection;
};

// One flag per area option; 8 entries.
using TKRNPartitionOptions = std::vector<bool>;

// ---- KRN and OLA ------------------------------------------------------------------------------------

#define HRVS_KRN_PARTITION(X)                                         \
  X(uint8_t, PartitionExitDelay, 0, public, virt)                    \
  X(uint8_t, BellCutOffTimer, 0, public, virt)                       \
  X(platform::DateTime, AutoArmingTime, 0, public, virt)             \
  X(uint8_t, NoMovementTimer, 0, public, virt)                       \
  X(bool, BellSirenEnabled, false, public, virt)                     \
  X(uint8_t, ArmDisarmReportScheduleToleranceWindow, 0, public, virt) \
  X(uint8_t, ClosingDelinquencyTimer, 0, public, virt)               \
  X(uint8_t, PartitionEntryDelay1, 0, public, virt)                  \
  X(uint8_t, PartitionEntryDelay2, 0, public, virt)                  \
  X(uint8_t, PartitionDuozoneDelay, 0, public, virt)                 \
  X(uint8_t, AutoZoneShutdown, 0, public, virt)                      \
  X(uint8_t, MaxBypassableZone, 0, public, virt)

class TKRNPartition : public TPanelPartition {
  HRVS_OPTION_CLASS(TKRNPartition, TPanelPartition, HRVS_KRN_PARTITION)
 public:
  TKRNPartition();
  explicit TKRNPartition(foundation::IHvxIntfBase* OwnerObject) : TKRNPartition() { SetOwner(OwnerObject); }

  TPartitionBellSquawkOptions& PartitionBellSquawkOptions() const { return *FBellSquawk; }
  TKRNOneTouchOptions& OneTouchFunctions() const { return *FOneTouch; }
  TKRNPanicOptions& PanicOptions() const { return *FPanic; }
  TKRNArmingDisarmingOptions& ArmingDisarmingOptions() const { return *FArmingDisarming; }
  TKRNAlarmOptions& AlarmOptions() const { return *FAlarm; }
  const TKRNPartitionOptions& PartitionOptions() const { return FPartitionOptions; }
  TPartitionArmDisarmEventCallDirection& PartitionArmDisarmEventCallOptions() const { return *FArmDisarmCall; }
  TPartitionAlarmRestoreEventCallDirection& PartitionAlarmRestoreEventCallOptions() const { return *FAlarmRestoreCall; }
  TPartitionTamperRestoreEventCallDirection& PartitionTamperRestoreEventCallOptions() const {
    return *FTamperRestoreCall;
  }
  TPanelSchedule& ArmingReportSchedules() const { return *FArmingSchedule; }
  TPanelSchedule& DisarmingReportSchedules() const { return *FDisarmingSchedule; }

  // A group or call direction that differs from the held one is copied into it and marks
  // the area changed.
  virtual void SetPartitionBellSquawkOptions(const TPartitionBellSquawkOptions* Value);
  virtual void SetOneTouchFunctions(const TKRNOneTouchOptions* Value);
  virtual void SetPanicOptions(const TKRNPanicOptions* Value);
  virtual void SetArmingDisarmingOptions(const TKRNArmingDisarmingOptions* Value);
  virtual void SetAlarmOptions(const TKRNAlarmOptions* Value);
  // Any array but the very one held is copied (with its length) and counts as a change.
  virtual void SetPartitionOptions(const TKRNPartitionOptions& Value);
  virtual void SetPartitionArmDisarmEventCallOptions(const TPartitionArmDisarmEventCallDirection* Value);
  virtual void SetPartitionAlarmRestoreEventCallOptions(const TPartitionAlarmRestoreEventCallDirection* Value);
  virtual void SetPartitionTamperRestoreEventCallOptions(const TPartitionTamperRestoreEventCallDirection* Value);
  // Nothing for a missing schedule or one with the held schedule's GUID; otherwise the
  // held schedule takes it (its GUID too) and the area is marked.
  virtual void SetArmingReportSchedules(const TPanelSchedule* Value);
  virtual void SetDisarmingReportSchedules(const TPanelSchedule* Value);
  // Every entry false, not a change.
  virtual void SetPartitionOptionsDefault();

  void SetOnChanged(foundation::TNotifyEvent Handler) override;

 protected:
  template <class G>
  void TakeGroup(G& Held, const G* Value) {
    if (Value && &Held != Value && Held.IsDifferent(Value)) {
      Held.Assign(*Value);
      SetChanged(true);
    }
  }
  void TakeSchedule(TPanelSchedule& Held, const TPanelSchedule* Value);

 private:
  std::unique_ptr<TKRNArmingDisarmingOptions> FArmingDisarming;
  std::unique_ptr<TKRNAlarmOptions> FAlarm;
  TKRNPartitionOptions FPartitionOptions;
  std::unique_ptr<TKRNPanicOptions> FPanic;
  std::unique_ptr<TPartitionBellSquawkOptions> FBellSquawk;
  std::unique_ptr<TKRNOneTouchOptions> FOneTouch;
  std::unique_ptr<TPartitionArmDisarmEventCallDirection> FArmDisarmCall;
  std::unique_ptr<TPartitionAlarmRestoreEventCallDirection> FAlarmRestoreCall;
  std::unique_ptr<TPartitionTamperRestoreEventCallDirection> FTamperRestoreCall;
  std::unique_ptr<TPanelSchedule> FArmingSchedule;
  std::unique_ptr<TPanelSchedule> FDisarmingSchedule;
};

#define HRVS_OLA_PARTITION(X)                        \
  X(uint8_t, PostponeAutoArmDelay, 0, public, virt)  \
  X(uint8_t, SpecialArmExitDelay, 0, public, virt)   \
  X(uint8_t, DisarmDelay, 0, public, own)

class TOLAPartition : public TKRNPartition {
  HRVS_OPTION_CLASS(TOLAPartition, TKRNPartition, HRVS_OLA_PARTITION)
 public:
  TOLAPartition();
  explicit TOLAPartition(foundation::IHvxIntfBase* OwnerObject) : TOLAPartition() { SetOwner(OwnerObject); }

  TPanelSchedule& NoMovementSchedule() const { return *FNoMovementSchedule; }
  TPartitionSpecialOptions& SpecialOptions() const { return *FSpecialOptions; }
  virtual void SetNoMovementSchedule(const TPanelSchedule* Value) { TakeSchedule(*FNoMovementSchedule, Value); }
  virtual void SetSpecialOptions(const TPartitionSpecialOptions* Value) { TakeGroup(*FSpecialOptions, Value); }
  // A value that differs from the held one is stored limited to 60 and marks the area.
  virtual void SetDisarmDelay(const uint8_t& Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;

 private:
  std::unique_ptr<TPanelSchedule> FNoMovementSchedule;
  std::unique_ptr<TPartitionSpecialOptions> FSpecialOptions;
};

// ---- WQ/RT and WQ1550 -------------------------------------------------------------------------------

#define HRVS_WQ_BASE_PARTITION(X)                                \
  X(uint8_t, PartitionExitDelay, 0, public, virt)               \
  X(uint8_t, BellCutOffTimer, 0, public, virt)                  \
  X(platform::DateTime, AutoArmingTime, 0, public, virt)        \
  X(uint8_t, NoMovementTimer, 0, public, virt)

class TWQBasePartition : public TPanelPartition {
  HRVS_OPTION_CLASS(TWQBasePartition, TPanelPartition, HRVS_WQ_BASE_PARTITION)
 public:
  TWQBasePartition() = default;
  explicit TWQBasePartition(foundation::IHvxIntfBase* OwnerObject) : TWQBasePartition() { SetOwner(OwnerObject); }
};

// An area of a WQ family with its option group of class Options.
template <class Options>
class TWQOptionsPartition : public TWQBasePartition {
 public:
  TWQOptionsPartition() : FPartitionOptions(std::make_unique<Options>(this)) {}
  Options& PartitionOptions() const { return *FPartitionOptions; }
  void SetPartitionOptions(const Options* Value) {
    if (Value && FPartitionOptions.get() != Value && FPartitionOptions->IsDifferent(Value)) {
      FPartitionOptions->Assign(*Value);
      SetChanged(true);
    }
  }
  void SetOnChanged(foundation::TNotifyEvent Handler) override {
    FPartitionOptions->SetOnChanged(Handler);
    TWQBasePartition::SetOnChanged(std::move(Handler));
  }

 protected:
  void AssignOptions(const netmsg::TPersistent& Source) {
    if (const auto* source = dynamic_cast<const TWQOptionsPartition*>(&Source))
      FPartitionOptions->Assign(*source->FPartitionOptions);
  }
  bool OptionsDiffer(const foundation::THalvionObject* Source) const {
    const auto* source = dynamic_cast<const TWQOptionsPartition*>(Source);
    return source && FPartitionOptions->IsDifferent(source->FPartitionOptions.get());
  }

 private:
  std::unique_ptr<Options> FPartitionOptions;
};

class TWQPartition : public TWQOptionsPartition<TWQPartitionOptions> {
  NX_CLASS(TWQPartition, TWQBasePartition)
 public:
  TWQPartition() = default;
  explicit TWQPartition(foundation::IHvxIntfBase* OwnerObject) : TWQPartition() { SetOwner(OwnerObject); }
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
};

class TRT44Partition : public TWQPartition {
  NX_CLASS(TRT44Partition, TWQPartition)
 public:
  TRT44Partition() = default;
  explicit TRT44Partition(foundation::IHvxIntfBase* OwnerObject) : TRT44Partition() { SetOwner(OwnerObject); }
};

class TWQ1550Partition : public TWQOptionsPartition<TWQ1550PartitionOptions> {
  NX_CLASS(TWQ1550Partition, TWQBasePartition)
 public:
  TWQ1550Partition() = default;
  explicit TWQ1550Partition(foundation::IHvxIntfBase* OwnerObject) : TWQ1550Partition() { SetOwner(OwnerObject); }
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
};

}  // namespace panel
