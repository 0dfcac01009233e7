/*
 * Gives the partition classes their construction, setters, copying and comparison. A partition
 * owns its option groups and schedules, created with the partition as owner, while its plain
 * fields are handled by macro-generated AssignFields and FieldsDiffer. Assign and IsDifferent run
 * the base class step first and then add what the class itself holds. An owned object is handled
 * by name in the constructor, SetOnChanged, Assign and IsDifferent, so a new one has to be added
 * to all four or it will be left out of copies, comparisons or notifications.
 */
#include "panel/items/family_areas.h"

#include "netmsg/published_properties.h"

#include <algorithm>

namespace panel {

// The three event call direction groups expand one shared field list, so a field added there
// reaches all three, yet they remain separate classes and a setter for one does not accept
// another.
HRVS_ITEM_GROUP_DEFINE(TKRNOneTouchOptions, HRVS_KRN_ONE_TOUCH_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TKRNPanicOptions, HRVS_KRN_PANIC_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TKRNArmingDisarmingOptions, HRVS_KRN_ARMING_DISARMING_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TKRNAlarmOptions, HRVS_KRN_ALARM_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TPartitionBellSquawkOptions, HRVS_PARTITION_BELL_SQUAWK_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TPartitionSpecialOptions, HRVS_PARTITION_SPECIAL_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TWQPartitionOptions, HRVS_WQ_PARTITION_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TWQ1550PartitionOptions, HRVS_WQ1550_PARTITION_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TPartitionArmDisarmEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_ITEM_GROUP_DEFINE(TPartitionAlarmRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_ITEM_GROUP_DEFINE(TPartitionTamperRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
NX_DEFINE_CLASS(TOLA_TroubleRestoreCallDirection)
NX_DEFINE_CLASS(TOLA_TroubleSpecialReportCodeCallDirection)

// ---- TKRNPartition ---------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TKRNPartition, HRVS_KRN_PARTITION)
HRVS_OPTION_FIELD_OPS(TKRNPartition, HRVS_KRN_PARTITION)

TKRNPartition::TKRNPartition() {
  FArmingDisarming = std::make_unique<TKRNArmingDisarmingOptions>(this);
  FAlarm = std::make_unique<TKRNAlarmOptions>(this);
  // The sizing has to come before SetPartitionOptionsDefault, which only fills the flags already
  // present and would do nothing on an empty container.
  FPartitionOptions.assign(8, false);
  SetPartitionOptionsDefault();
  FPanic = std::make_unique<TKRNPanicOptions>(this);
  FBellSquawk = std::make_unique<TPartitionBellSquawkOptions>(this);
  FOneTouch = std::make_unique<TKRNOneTouchOptions>(this);
  FArmDisarmCall = std::make_unique<TPartitionArmDisarmEventCallDirection>(this);
  FAlarmRestoreCall = std::make_unique<TPartitionAlarmRestoreEventCallDirection>(this);
  FTamperRestoreCall = std::make_unique<TPartitionTamperRestoreEventCallDirection>(this);
  FArmingSchedule = std::make_unique<TPanelSchedule>(this);
  FDisarmingSchedule = std::make_unique<TPanelSchedule>(this);
}

// TakeGroup gets a reference to the held group and not its unique_ptr, so a setter can change the
// group's values but never replace the object. The group setters below work the same way.
void TKRNPartition::SetPartitionBellSquawkOptions(const TPartitionBellSquawkOptions* Value) {
  TakeGroup(*FBellSquawk, Value);
}
void TKRNPartition::SetOneTouchFunctions(const TKRNOneTouchOptions* Value) { TakeGroup(*FOneTouch, Value); }
void TKRNPartition::SetPanicOptions(const TKRNPanicOptions* Value) { TakeGroup(*FPanic, Value); }
void TKRNPartition::SetArmingDisarmingOptions(const TKRNArmingDisarmingOptions* Value) {
  TakeGroup(*FArmingDisarming, Value);
}
void TKRNPartition::SetAlarmOptions(const TKRNAlarmOptions* Value) { TakeGroup(*FAlarm, Value); }
void TKRNPartition::SetPartitionArmDisarmEventCallOptions(const TPartitionArmDisarmEventCallDirection* Value) {
  TakeGroup(*FArmDisarmCall, Value);
}
void TKRNPartition::SetPartitionAlarmRestoreEventCallOptions(const TPartitionAlarmRestoreEventCallDirection* Value) {
  TakeGroup(*FAlarmRestoreCall, Value);
}
void TKRNPartition::SetPartitionTamperRestoreEventCallOptions(
    const TPartitionTamperRestoreEventCallDirection* Value) {
  TakeGroup(*FTamperRestoreCall, Value);
}

void TKRNPartition::SetPartitionOptions(const TKRNPartitionOptions& Value) {
  // Only the partition's own container is skipped. There is no comparison by value, so another
  // container with the same eight flags is stored and marks the partition.
  if (&Value == &FPartitionOptions) return;
  // The length is taken over together with the flags; nothing here holds it to the eight set by
  // the constructor.
  FPartitionOptions = Value;
  SetChanged(true);
}

// The GUID decides whether a schedule is new: null, or a schedule with the held GUID, leaves both
// the held values and the change mark alone, even if its other values differ. Assign below has no
// such test and copies the schedules every time.
void TKRNPartition::TakeSchedule(TPanelSchedule& Held, const TPanelSchedule* Value) {
  if (!Value || Value->Guid() == Held.Guid()) return;
  Held.Assign(*Value);
  SetChanged(true);
}

void TKRNPartition::SetArmingReportSchedules(const TPanelSchedule* Value) { TakeSchedule(*FArmingSchedule, Value); }
void TKRNPartition::SetDisarmingReportSchedules(const TPanelSchedule* Value) {
  TakeSchedule(*FDisarmingSchedule, Value);
}

// Clears the flags at their current length and sets no change mark, unlike SetPartitionOptions; a
// caller that needs the mark has to set it.
void TKRNPartition::SetPartitionOptionsDefault() { std::fill(FPartitionOptions.begin(), FPartitionOptions.end(), false); }

void TKRNPartition::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The handler is copied to all ten owned objects, so it is installed on them as well as on the
  // partition. The casts give the braced list a single element type, without which the loop would
  // not compile.
  for (foundation::THalvionObject* owned :
       {static_cast<foundation::THalvionObject*>(FArmingDisarming.get()), static_cast<foundation::THalvionObject*>(FAlarm.get()),
        static_cast<foundation::THalvionObject*>(FPanic.get()), static_cast<foundation::THalvionObject*>(FBellSquawk.get()),
        static_cast<foundation::THalvionObject*>(FOneTouch.get()), static_cast<foundation::THalvionObject*>(FArmDisarmCall.get()),
        static_cast<foundation::THalvionObject*>(FAlarmRestoreCall.get()),
        static_cast<foundation::THalvionObject*>(FTamperRestoreCall.get()),
        static_cast<foundation::THalvionObject*>(FArmingSchedule.get()),
        static_cast<foundation::THalvionObject*>(FDisarmingSchedule.get())})
    owned->SetOnChanged(Handler);
  // The move comes last because it may leave Handler empty; done before the loop, it could hand
  // the owned objects an empty handler.
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNPartition::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNPartition*>(&Source);
  // A source of another class has contributed its inherited part by now, and everything this class
  // adds keeps its value.
  if (!source) return;
  AssignFields(*source);
  // The owned objects are copied by value into the existing ones, so the two partitions share no
  // group or schedule afterwards.
  FBellSquawk->Assign(*source->FBellSquawk);
  FOneTouch->Assign(*source->FOneTouch);
  FPanic->Assign(*source->FPanic);
  FArmingDisarming->Assign(*source->FArmingDisarming);
  FAlarm->Assign(*source->FAlarm);
  FPartitionOptions = source->FPartitionOptions;
  FArmDisarmCall->Assign(*source->FArmDisarmCall);
  FAlarmRestoreCall->Assign(*source->FAlarmRestoreCall);
  FTamperRestoreCall->Assign(*source->FTamperRestoreCall);
  FArmingSchedule->Assign(*source->FArmingSchedule);
  FDisarmingSchedule->Assign(*source->FDisarmingSchedule);
}

// False means that no difference was found, not that the two are equal: when the inherited
// comparison finds nothing, a null source or one of another class also gives false.
bool TKRNPartition::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TKRNPartition*>(Source);
  if (!source) return false;
  // The chain stops at the first difference. The flag containers are compared last, and a
  // different length counts as a difference too.
  return FieldsDiffer(*source) || FBellSquawk->IsDifferent(source->FBellSquawk.get()) ||
         FOneTouch->IsDifferent(source->FOneTouch.get()) || FPanic->IsDifferent(source->FPanic.get()) ||
         FArmingDisarming->IsDifferent(source->FArmingDisarming.get()) || FAlarm->IsDifferent(source->FAlarm.get()) ||
         FArmDisarmCall->IsDifferent(source->FArmDisarmCall.get()) ||
         FAlarmRestoreCall->IsDifferent(source->FAlarmRestoreCall.get()) ||
         FTamperRestoreCall->IsDifferent(source->FTamperRestoreCall.get()) ||
         FArmingSchedule->IsDifferent(source->FArmingSchedule.get()) ||
         FDisarmingSchedule->IsDifferent(source->FDisarmingSchedule.get()) ||
         FPartitionOptions != source->FPartitionOptions;
}

// ---- TOLAPartition ---------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TOLAPartition, HRVS_OLA_PARTITION)
HRVS_OPTION_FIELD_OPS(TOLAPartition, HRVS_OLA_PARTITION)

TOLAPartition::TOLAPartition()
    : FNoMovementSchedule(std::make_unique<TPanelSchedule>(this)),
      FSpecialOptions(std::make_unique<TPartitionSpecialOptions>(this)) {}

void TOLAPartition::SetDisarmDelay(const uint8_t& Value) {
  if (Value == FDisarmDelay) return;
  // Larger values are lowered to 60 and not refused: with 10 held, 75 stores 60 and marks the
  // partition, while 0 is stored as it is. The explicit uint8_t is needed because the literal is
  // an int and std::min takes both arguments as one type.
  FDisarmDelay = std::min<uint8_t>(Value, 60);
  SetChanged(true);
}

void TOLAPartition::SetOnChanged(foundation::TNotifyEvent Handler) {
  // Both owned objects get copies before the handler is moved to the inherited setter.
  FNoMovementSchedule->SetOnChanged(Handler);
  FSpecialOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TOLAPartition::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TOLAPartition*>(&Source);
  // As in TKRNPartition, a source of another class gives only its inherited part.
  if (!source) return;
  FNoMovementSchedule->Assign(*source->FNoMovementSchedule);
  AssignFields(*source);
  FSpecialOptions->Assign(*source->FSpecialOptions);
}

bool TOLAPartition::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TOLAPartition*>(Source);
  // Reached with a null source or one of another class, once the inherited comparison has found
  // nothing.
  if (!source) return false;
  return FNoMovementSchedule->IsDifferent(source->FNoMovementSchedule.get()) || FieldsDiffer(*source) ||
         FSpecialOptions->IsDifferent(source->FSpecialOptions.get());
}

// ---- WQ families -----------------------------------------------------------------------------------

HRVS_OPTION_TABLE(TWQBasePartition, HRVS_WQ_BASE_PARTITION)
HRVS_OPTION_FIELD_OPS(TWQBasePartition, HRVS_WQ_BASE_PARTITION)

void TWQBasePartition::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // This level owns no objects that need copying, so the generated field copy is enough; with a
  // source of another class it is skipped.
  if (const auto* source = dynamic_cast<const TWQBasePartition*>(&Source)) AssignFields(*source);
}

bool TWQBasePartition::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TWQBasePartition*>(Source);
  // A failed cast yields false, so the inherited result stands.
  return source && FieldsDiffer(*source);
}

NX_DEFINE_CLASS(TWQPartition)
NX_DEFINE_CLASS(TRT44Partition)
NX_DEFINE_CLASS(TWQ1550Partition)

void TWQPartition::Assign(const netmsg::TPersistent& Source) {
  // The base fields are copied first. AssignOptions then gets the source uncast, as the cast made
  // in the base step is not passed on.
  TWQBasePartition::Assign(Source);
  AssignOptions(Source);
}

bool TWQPartition::IsDifferent(const foundation::THalvionObject* Source) const {
  // The options are compared only when the base part shows no difference.
  return TWQBasePartition::IsDifferent(Source) || OptionsDiffer(Source);
}

void TWQ1550Partition::Assign(const netmsg::TPersistent& Source) {
  // Goes straight to TWQBasePartition and not through TWQPartition, so a change made in
  // TWQPartition::Assign does not reach this class and has to be repeated here if both need it.
  TWQBasePartition::Assign(Source);
  AssignOptions(Source);
}

bool TWQ1550Partition::IsDifferent(const foundation::THalvionObject* Source) const {
  // The same holds for comparing: base fields first, then this class's options, with nothing taken
  // from TWQPartition::IsDifferent.
  return TWQBasePartition::IsDifferent(Source) || OptionsDiffer(Source);
}

}  // namespace panel
