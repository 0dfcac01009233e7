/*
 * Moves the settings of a family of access control modules between object fields and panel fields
 * addressed by text keys. FillModule reads the keys into the object and UpdateModule writes the
 * same keys back in the same order, so a setting added to one side belongs in the other too.
 * Subclasses call the base method first and then handle their own keys, but only when
 * UseInternalMapping is set. AfterCreation has to run before either of them, because it sizes the
 * partition flags and creates the schedules, outputs and cards that the loops walk over. Items are
 * counted from 0 in the lists and from 1 in most panel fields, hence the recurring Index + 1.
 */
#include "panel/modules/bus/krn6_bxn.h"

#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "panel/modules/bus/access_module_map_list.h"
#include "panel/modules/keypads/keypad_module.h"
#include "panel/modules/mapped_fields.h"

#include <algorithm>
#include <string>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN6_ACM)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN2P)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN2_SafeModeBase)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN2P_V2_00)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN31)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN32)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN32_V4_21)
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN32_V4_30)

// ---- TKRN6_ACM -------------------------------------------------------------------------------------

TKRN6_ACM::TKRN6_ACM()
    : FAccessScheduleList(std::make_unique<TUnlockDoorScheduleList>()),
      FEventList(std::make_unique<TACM_EventList>()),
      FGeneralOption1(std::make_unique<TKRN6_ACM_GeneralOption1>(this)),
      FGeneralOption2(std::make_unique<TKRN6_ACM_GeneralOption2>(this)) {
  // A change of a schedule or of the event list marks the controller.
  FAccessScheduleList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // The callback captures this, which works because the list is held by a unique_ptr member and so
  // goes away with the controller.
  FEventList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

// Defaulted in the source file, where the types behind the unique_ptr members are complete, as
// their deletion requires.
TKRN6_ACM::~TKRN6_ACM() = default;

// This work is kept out of the constructor because subclasses redefine CreateModuleItems, and a
// virtual call made while this class is being constructed would not reach their versions.
void TKRN6_ACM::AfterCreation() {
  TAccessModule::AfterCreation();
  InitPartitions();
  CreateModuleItems();
}

// Eight flags, all off. FillModule and UpdateModule take their count from the size of this vector,
// and Assign indexes it directly, so it must be sized before any of them runs.
void TKRN6_ACM::InitPartitions() { FPartitions.assign(8, false); }

// The basic set is one unlock schedule and one output. The Fill and Update loops go by list
// counts, so a subclass that creates more items gets them transferred without changing those
// loops.
void TKRN6_ACM::CreateModuleItems() {
  FAccessScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), 1);
  PGMList().CreateItems(&TACM_PGM::StaticClassInfo(), 1);
}

// Index counts partitions from 1: Assign passes n here and stores the answer in slot n - 1.
bool TKRN6_ACM::GetPartition_Assignment(int64_t Index) const { return ElementAt(FPartitions, Index); }

void TKRN6_ACM::SetPartition_Assignment(int64_t Index, bool Value) { SetElementAt(*this, FPartitions, Index, Value); }

// The base part is copied even when the source is another kind of module; the fields below need a
// source of this class. The schedule, event and option objects are assigned by content and not
// replaced, so the option objects remain the ones that were built with this module as their owner.
void TKRN6_ACM::Assign(const netmsg::TPersistent& Source) {
  TAccessModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_ACM*>(&Source);
  if (!source || source == this) return;
  FAccessScheduleList->Assign(*source->FAccessScheduleList);
  FEventList->Assign(*source->FEventList);
  FACFailureReportDelay = source->FACFailureReportDelay;
  FDoorUnlockedPeriod = source->FDoorUnlockedPeriod;
  FDoorUnlockedPeriodExtension = source->FDoorUnlockedPeriodExtension;
  FDoorLeftOpenInterval = source->FDoorLeftOpenInterval;
  FDoorLeftOpenPreAlarmTimer = source->FDoorLeftOpenPreAlarmTimer;
  FBeepTimerForDoorLeftOpenAlarm = source->FBeepTimerForDoorLeftOpenAlarm;
  FBeepTimerForDoorForcedOpenAlarm = source->FBeepTimerForDoorForcedOpenAlarm;
  FLocateFeedbackOnReader = source->FLocateFeedbackOnReader;
  FUnlockDoorOnFireAlarm = source->FUnlockDoorOnFireAlarm;
  FACBatterySupervision = source->FACBatterySupervision;
  FGeneralOption1->Assign(*source->FGeneralOption1);
  FGeneralOption2->Assign(*source->FGeneralOption2);
  // The getter counts from 1 and the vector from 0, so partition 1 lands in slot 0 and partition 8
  // in slot 7. NbrPartitions() must not exceed the eight slots made by InitPartitions.
  for (int32_t n = 1; n <= NbrPartitions(); ++n)
    FPartitions[static_cast<size_t>(n - 1)] = source->GetPartition_Assignment(n);
}

// The flag lives in the first option object, so the value read is handed on through its setter and
// not stored in a field of the module.
void TKRN6_ACM::FillTamperInput() {
  ReadFlagInto("Map_KRN_ACM_TamperInput", [&](bool v) { FGeneralOption1->SetTamperInput(v); });
}

void TKRN6_ACM::UpdateTamperInput() { WriteFlag("Map_KRN_ACM_TamperInput", FGeneralOption1->TamperInput()); }

void TKRN6_ACM::FillBatteryChargingCurrent() {
  // A set flag selects 700 mA and a clear one 350 mA. UpdateBatteryChargingCurrent passes the
  // enumerator itself to WriteEnumBit, so the values of the enumerators have to agree with this
  // choice for a setting to survive a round trip.
  ReadFlagInto("Map_KRN_ACM_BatteryChargingCurrent", [&](bool v) {
    FGeneralOption1->SetBatteryChargingCurrent(v ? TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA
                                                 : TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_350mA);
  });
}

void TKRN6_ACM::UpdateBatteryChargingCurrent() {
  WriteEnumBit("Map_KRN_ACM_BatteryChargingCurrent", FGeneralOption1->BatteryChargingCurrent());
}

namespace {

// Keys for the timed output, used for both reading and writing so that the two directions cannot
// drift apart. The entries are matched to the members of TTimedPGMKeys by position, and as all of
// them are strings, a swapped pair would still compile and would exchange two settings.
constexpr TTimedPGMKeys kACMPGMKeys = {
    "Map_KRN_ACM_PGM_Activation_Event",   "Map_KRN_ACM_PGM_Activation_Feature",
    "Map_KRN_ACM_PGM_Activation_Start",   "Map_KRN_ACM_PGM_Activation_End",
    "Map_KRN_ACM_PGM_Deactivation_Event", "Map_KRN_ACM_PGM_Deactivation_Feature",
    "Map_KRN_ACM_PGM_Deactivation_Start", "Map_KRN_ACM_PGM_Deactivation_End",
    "Map_KRN_ACM_PGM_Delay",              "Map_KRN_ACM_PGM_PGMBaseTime",
    "Map_KRN_ACM_PGM_Timed",              "Map_KRN_ACM_PGM_Normally_closed",
};

}  // namespace

void TKRN6_ACM::FillPGM(int Index) { FillTimedPGM(Index, kACMPGMKeys); }

void TKRN6_ACM::UpdatePGM(int Index) { UpdateTimedPGM(Index, kACMPGMKeys); }

// The key table is a parameter, so the same transfer can serve outputs stored under other keys. An
// index without an item, or an item that is not a TTimed_PGM, gives a null pointer and is skipped.
// The lambda fixes the entry number, so the shared field reader deals only with keys: output 0
// uses entry 1.
void TKRN6_ACM::FillTimedPGM(int Index, const TTimedPGMKeys& Keys) {
  auto* pgm = dynamic_cast<TTimed_PGM*>(PGMList().GetItem(Index));
  if (!pgm) return;
  ReadTimedPGMFields(*pgm, Keys,
                     [&](const char* Key, TValuesArray& Values) { return ReadField(Key, Values, Index + 1); });
}

// Mirror of FillTimedPGM with the same skipping rule and the same Index + 1, so an output is
// written to the entry it was read from.
void TKRN6_ACM::UpdateTimedPGM(int Index, const TTimedPGMKeys& Keys) {
  const auto* pgm = dynamic_cast<const TTimed_PGM*>(PGMList().GetItem(Index));
  if (!pgm) return;
  WriteTimedPGMFields(*pgm, Keys,
                      [&](const char* Key, const TValuesArray& Values) { WriteField(Key, Values, Index + 1); });
}

namespace {

// Builds a full key, for example "Map_KRN_ACM_" and "UnlockedDays1" give
// "Map_KRN_ACM_UnlockedDays1". The prefix is turned into a std::string first because the text is
// joined with its operator +.
std::string AcmEntryKey(std::string_view Prefix, const char* Entry) { return std::string(Prefix) + Entry; }

// An hour, minute entry: the hour clamped to 23, the minute to 59.
platform::DateTime AcmClampedTime(const TValuesArray& Values) {
  // Missing values count as 0, so an empty list gives 00:00 and a single 7 gives 07:00. Values 25
  // and 70 end up as 23:59, which keeps EncodeKeypadTime within a valid time of day.
  const uint32_t hour = Values.size() > 0 ? Values[0] : 0;
  const uint32_t minute = Values.size() > 1 ? Values[1] : 0;
  return EncodeKeypadTime(std::min<uint32_t>(hour, 23), std::min<uint32_t>(minute, 59));
}

// The hour goes first and the minute second, the order that AcmClampedTime expects when the entry
// is read back.
TValuesArray AcmTimeEntry(platform::DateTime Value) {
  return TValuesArray{GetHourOfTime(Value), GetMinuteOfTime(Value)};
}

}  // namespace

// Reads the two intervals entry by entry and stops at the first one that cannot be read. Entries
// before that point have already been applied, and those after it keep their earlier values, so a
// failed read can leave a schedule partly updated. For example, if UnlockedDays1 fails, interval A
// has its new times but its old days, and interval B is untouched.
void TKRN6_ACM::FillScheduleEntries(std::string_view Prefix, int32_t Index, TPanelSchedule& Schedule,
                                    bool WithSecondDays) {
  TValuesArray v;
  // All entries share the buffer v, so each value has to be used before the next read. The check
  // for an empty buffer is what makes v[0] valid for the day entries.
  const auto read = [&](const char* Entry) {
    return ReadField(AcmEntryKey(Prefix, Entry), v, Index) != 0 && !v.empty();
  };
  TIntervalSchedule& a = Schedule.ScheduleIntervalA();
  TIntervalSchedule& b = Schedule.ScheduleIntervalB();
  if (!read("UnlockedStartTime1")) return;
  a.SetSchedule_StartTime(AcmClampedTime(v));
  if (!read("UnlockedStopTime1")) return;
  a.SetSchedule_EndTime(AcmClampedTime(v));
  if (!read("UnlockedDays1")) return;
  a.SetDaysSchedules(ByteToBitSet(v[0]));
  if (!read("UnlockedStartTime2")) return;
  b.SetSchedule_StartTime(AcmClampedTime(v));
  if (!read("UnlockedStopTime2")) return;
  b.SetSchedule_EndTime(AcmClampedTime(v));
  // The test of WithSecondDays comes first, so the second day key is not looked up at all when the
  // caller says that it does not apply.
  if (!WithSecondDays || !read("UnlockedDays2")) return;
  b.SetDaysSchedules(ByteToBitSet(v[0]));
}

// Writes the entries in the order in which FillScheduleEntries reads them. WithSecondDays should
// be the same in both directions; otherwise the days of interval B would be written but not read,
// or read but not written.
void TKRN6_ACM::UpdateScheduleEntries(std::string_view Prefix, int32_t Index, const TPanelSchedule& Schedule,
                                      bool WithSecondDays) {
  const TIntervalSchedule& a = Schedule.ScheduleIntervalA();
  const TIntervalSchedule& b = Schedule.ScheduleIntervalB();
  WriteField(AcmEntryKey(Prefix, "UnlockedStartTime1"), AcmTimeEntry(a.Schedule_StartTime()), Index);
  WriteField(AcmEntryKey(Prefix, "UnlockedStopTime1"), AcmTimeEntry(a.Schedule_EndTime()), Index);
  WriteByte(AcmEntryKey(Prefix, "UnlockedDays1"), BitSetToByte(a.DaysSchedules()), Index);
  WriteField(AcmEntryKey(Prefix, "UnlockedStartTime2"), AcmTimeEntry(b.Schedule_StartTime()), Index);
  WriteField(AcmEntryKey(Prefix, "UnlockedStopTime2"), AcmTimeEntry(b.Schedule_EndTime()), Index);
  if (WithSecondDays) WriteByte(AcmEntryKey(Prefix, "UnlockedDays2"), BitSetToByte(b.DaysSchedules()), Index);
}

// Schedule 0 is stored as entry 1. An index without a schedule is ignored.
void TKRN6_ACM::FillUnlockSchedule(int Index) {
  if (TPanelSchedule* schedule = FAccessScheduleList->GetItem(Index))
    FillScheduleEntries("Map_KRN_ACM_", Index + 1, *schedule);
}

void TKRN6_ACM::UpdateUnlockSchedule(int Index) {
  if (const TPanelSchedule* schedule = FAccessScheduleList->GetItem(Index))
    UpdateScheduleEntries("Map_KRN_ACM_", Index + 1, *schedule);
}

// Loads the settings common to the whole family. Plain values go straight into fields, while
// options go through the setters of the two option objects. The calls to FillUnlockSchedule and
// FillCardPINOption are the points where subclasses put in their own storage layout.
void TKRN6_ACM::FillModule() {
  // The outcome is not returned to the caller, so a subclass cannot tell from this call whether
  // anything was read and tests UseInternalMapping itself.
  if (!StartFill()) return;
  ReadFlagsByNumber("Map_KRN_ACM_Partition_Assignment", FPartitions, 0, FPartitions.size());
  ReadByte("Map_KRN_ACM_ACFailureReportDelay", FACFailureReportDelay);
  ReadByte("Map_KRN_ACM_DoorUnlockedPeriod", FDoorUnlockedPeriod);
  ReadByte("Map_KRN_ACM_DoorUnlockedPeriodExtension", FDoorUnlockedPeriodExtension);
  ReadByte("Map_KRN_ACM_DoorLeftOpenInterval", FDoorLeftOpenInterval);
  ReadByte("Map_KRN_ACM_DoorLeftOpenPreAlarmTimer", FDoorLeftOpenPreAlarmTimer);
  ReadByte("Map_KRN_ACM_BeepTimerForDoorLeftOpenAlarm", FBeepTimerForDoorLeftOpenAlarm);
  ReadByte("Map_KRN_ACM_BeepTimerForDoorForcedOpenAlarm", FBeepTimerForDoorForcedOpenAlarm);
  for (int k = 0; k < PGMList().Count(); ++k) FillPGM(k);
  // The count decides how many schedules are read: one with the basic item set, four for
  // TKRN6_BXN32_V4_21, whose own FillUnlockSchedule then picks the keys.
  for (int k = 0; k < FAccessScheduleList->Count(); ++k) FillUnlockSchedule(k);
  TKRN6_ACM_GeneralOption1& o1 = *FGeneralOption1;
  FillBatteryChargingCurrent();
  ReadFlagInto("Map_KRN_ACM_RedLEDFollowsPartitionStatus", [&](bool v) { o1.SetRedLEDFollowsPartitionStatus(v); });
  ReadFlagInto("Map_KRN_ACM_BeepFollowsRedLED", [&](bool v) { o1.SetBeepFollowsRedLED(v); });
  ReadFlagInto("Map_KRN_ACM_CardActivatesDoorUnlockedSchedule",
               [&](bool v) { o1.SetCardActivatesDoorUnlockedSchedule(v); });
  // A set flag means relock when the door has closed, a clear one relock immediately.
  ReadFlagInto("Map_KRN_ACM_DoorWillRelock",
               [&](bool v) { o1.SetDoorWillRelock(v ? TDoorRelock::dr_closed : TDoorRelock::dr_Immediately); });
  ReadFlagInto("Map_KRN_ACM_GreenLEDForAccessGranted", [&](bool v) { o1.SetGreenLEDForAccessGranted(v); });
  ReadFlagInto("Map_KRN_ACM_UnlockOnRequestForExit", [&](bool v) { o1.SetUnlockOnRequestForExit(v); });
  TKRN6_ACM_GeneralOption2& o2 = *FGeneralOption2;
  // These two translations are shared by the door left open alarm and the door forced alarm, so a
  // flag has the same meaning for both. For instance, a set Follows flag gives daf_BeepTimer in
  // either case and a clear one daf_AlarmRestore.
  const auto alarmType = [](bool v) { return v ? TDoorAlarmType::da_Audible : TDoorAlarmType::da_Silent; };
  const auto follows = [](bool v) {
    return v ? TDoorAlarmFollowType::daf_BeepTimer : TDoorAlarmFollowType::daf_AlarmRestore;
  };
  ReadFlagInto("Map_KRN_ACM_DoorLeftOpenAlarm", [&](bool v) { o2.SetDoorLeftOpenAlarm(v); });
  ReadFlagInto("Map_KRN_ACM_DoorLeftOpenPreAlarm", [&](bool v) { o2.SetDoorLeftOpenPreAlarm(v); });
  ReadFlagInto("Map_KRN_ACM_DoorLeftOpenAlarmSilentAudible",
               [&](bool v) { o2.SetDoorLeftOpenAlarmSilentAudible(alarmType(v)); });
  ReadFlagInto("Map_KRN_ACM_DoorLeftOpenAlarmFollows", [&](bool v) { o2.SetDoorLeftOpenAlarmFollows(follows(v)); });
  ReadFlagInto("Map_KRN_ACM_DoorForcedAlarm", [&](bool v) { o2.SetDoorForcedAlarm(v); });
  ReadFlagInto("Map_KRN_ACM_DoorForcedAlarmSilentAudible",
               [&](bool v) { o2.SetDoorForcedAlarmSilentAudible(alarmType(v)); });
  ReadFlagInto("Map_KRN_ACM_DoorForcedAlarmFollows", [&](bool v) { o2.SetDoorForcedAlarmFollows(follows(v)); });
  ReadFlagInto("Map_KRN_ACM_ReaderAccessFeedback", [&](bool v) {
    o2.SetReaderAccessFeedback(v ? TFeedBackMode::fm_VisualAndAudible : TFeedBackMode::fm_Visual);
  });
  // How the option is stored depends on the module. TKRN6_BXN31, for example, keeps it in two bits
  // of a byte.
  FillCardPINOption();
  ReadEnumBit("Map_KRN_ACM_LocateFeedbackOnReader", FLocateFeedbackOnReader);
  ReadFlag("Map_KRN_ACM_UnlockDoorOnFireAlarm", FUnlockDoorOnFireAlarm);
  ReadFlag("Map_KRN_ACM_ACBatterySupervision", FACBatterySupervision);
  FillTamperInput();
}

// Counterpart of FillModule. Where reading turns a flag into an enumerator by hand, writing gives
// the enumerator to WriteEnumBit, so reordering such an enumeration would change what is sent to
// the panel.
void TKRN6_ACM::UpdateModule() {
  if (!StartUpdate()) return;
  WriteFlagsByNumber("Map_KRN_ACM_Partition_Assignment", FPartitions, 0, FPartitions.size());
  WriteByte("Map_KRN_ACM_ACFailureReportDelay", FACFailureReportDelay);
  WriteByte("Map_KRN_ACM_DoorUnlockedPeriod", FDoorUnlockedPeriod);
  WriteByte("Map_KRN_ACM_DoorUnlockedPeriodExtension", FDoorUnlockedPeriodExtension);
  WriteByte("Map_KRN_ACM_DoorLeftOpenInterval", FDoorLeftOpenInterval);
  WriteByte("Map_KRN_ACM_DoorLeftOpenPreAlarmTimer", FDoorLeftOpenPreAlarmTimer);
  WriteByte("Map_KRN_ACM_BeepTimerForDoorLeftOpenAlarm", FBeepTimerForDoorLeftOpenAlarm);
  WriteByte("Map_KRN_ACM_BeepTimerForDoorForcedOpenAlarm", FBeepTimerForDoorForcedOpenAlarm);
  for (int k = 0; k < PGMList().Count(); ++k) UpdatePGM(k);
  for (int k = 0; k < FAccessScheduleList->Count(); ++k) UpdateUnlockSchedule(k);
  const TKRN6_ACM_GeneralOption1& o1 = *FGeneralOption1;
  UpdateBatteryChargingCurrent();
  WriteFlag("Map_KRN_ACM_RedLEDFollowsPartitionStatus", o1.RedLEDFollowsPartitionStatus());
  WriteFlag("Map_KRN_ACM_BeepFollowsRedLED", o1.BeepFollowsRedLED());
  WriteFlag("Map_KRN_ACM_CardActivatesDoorUnlockedSchedule", o1.CardActivatesDoorUnlockedSchedule());
  WriteEnumBit("Map_KRN_ACM_DoorWillRelock", o1.DoorWillRelock());
  WriteFlag("Map_KRN_ACM_GreenLEDForAccessGranted", o1.GreenLEDForAccessGranted());
  WriteFlag("Map_KRN_ACM_UnlockOnRequestForExit", o1.UnlockOnRequestForExit());
  const TKRN6_ACM_GeneralOption2& o2 = *FGeneralOption2;
  WriteFlag("Map_KRN_ACM_DoorLeftOpenAlarm", o2.DoorLeftOpenAlarm());
  WriteFlag("Map_KRN_ACM_DoorLeftOpenPreAlarm", o2.DoorLeftOpenPreAlarm());
  WriteEnumBit("Map_KRN_ACM_DoorLeftOpenAlarmSilentAudible", o2.DoorLeftOpenAlarmSilentAudible());
  WriteEnumBit("Map_KRN_ACM_DoorLeftOpenAlarmFollows", o2.DoorLeftOpenAlarmFollows());
  WriteFlag("Map_KRN_ACM_DoorForcedAlarm", o2.DoorForcedAlarm());
  WriteEnumBit("Map_KRN_ACM_DoorForcedAlarmSilentAudible", o2.DoorForcedAlarmSilentAudible());
  WriteEnumBit("Map_KRN_ACM_DoorForcedAlarmFollows", o2.DoorForcedAlarmFollows());
  WriteEnumBit("Map_KRN_ACM_ReaderAccessFeedback", o2.ReaderAccessFeedback());
  UpdateCardPINOption();
  WriteEnumBit("Map_KRN_ACM_LocateFeedbackOnReader", FLocateFeedbackOnReader);
  WriteFlag("Map_KRN_ACM_UnlockDoorOnFireAlarm", FUnlockDoorOnFireAlarm);
  WriteFlag("Map_KRN_ACM_ACBatterySupervision", FACBatterySupervision);
  UpdateTamperInput();
}

// ---- TKRN6_BXN2P -----------------------------------------------------------------------------------

void TKRN6_BXN2P::AfterCreation() {
  // The base step comes first so that the partitions and items exist before this module sets its
  // own identity and input count.
  TKRN6_ACM::AfterCreation();
  FDefaultFileName = u"KRN6-BXN2.dft";
  SetModuleName(u"KRN6-BXN2/BXN2P");
  SetModuleInputCount(1);
}

// There is no test for self-assignment because copying this one value onto itself changes nothing.
void TKRN6_BXN2P::Assign(const netmsg::TPersistent& Source) {
  TKRN6_ACM::Assign(Source);
  if (const auto* source = dynamic_cast<const TKRN6_BXN2P*>(&Source)) FCardPINOption = source->FCardPINOption;
}

// ---- TKRN6_BXN2_SafeModeBase -----------------------------------------------------------------------

TKRN6_BXN2_SafeModeBase::TKRN6_BXN2_SafeModeBase() : FAccessCardList(std::make_unique<TUserAccessCardList>()) {
  // A change to a card is reported through the same handler as a change to a schedule or event, so
  // it marks the controller as well.
  FAccessCardList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TKRN6_BXN2_SafeModeBase::~TKRN6_BXN2_SafeModeBase() = default;

// Adds four cards to the schedule and output made by the base class. FillModule and UpdateModule
// loop over this count.
void TKRN6_BXN2_SafeModeBase::CreateModuleItems() {
  TKRN6_ACM::CreateModuleItems();
  FAccessCardList->CreateItems(&TUserAccessCard::StaticClassInfo(), 4);
}

void TKRN6_BXN2_SafeModeBase::Assign(const netmsg::TPersistent& Source) {
  TKRN6_ACM::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN2_SafeModeBase*>(&Source);
  if (!source || source == this) return;
  FSafeModeDoorUnlockedPeriod = source->FSafeModeDoorUnlockedPeriod;
  FSafeModeEnabled = source->FSafeModeEnabled;
  FSafeModeAccess = source->FSafeModeAccess;
  FSafeModeFeedback = source->FSafeModeFeedback;
}

// A card takes three bytes: the family, then the high and the low byte of the serial number. Bytes
// 12, 1 and 44 give family "012" and serial 1 * 256 + 44 = 300, stored as "00300". The largest
// serial, 255 * 256 + 255 = 65535, just fits the five digits.
void TKRN6_BXN2_SafeModeBase::FillCardRecord(std::string_view Key, int Index) {
  TUserAccessCard* card = FAccessCardList->GetItem(Index);
  if (!card) return;
  TValuesArray v;
  // Both the reported count and the buffer must cover three values before any is used. A shorter
  // record leaves the card as it was.
  if (ReadField(Key, v, Index + 1) < 3 || v.size() < 3) return;
  card->SetCardFamily(foundation::IntToStrZeroPadded(v[0], 3));
  card->SetCardSerialNo(foundation::IntToStrZeroPadded(v[1] * 256 + v[2], 5));
}

// Splits the card back into the bytes that FillCardRecord joins: serial 300 becomes 1 and 44. Only
// the low 8 bits of the family and the low 16 bits of the serial are kept, so a serial of 70000
// would be written as 17 and 112, which reads back as 4464.
void TKRN6_BXN2_SafeModeBase::UpdateCardRecord(std::string_view Key, int Index) {
  const TUserAccessCard* card = FAccessCardList->GetItem(Index);
  if (!card) return;
  // Text that does not parse as a number is written as 0, so the record still gets its full three
  // bytes.
  const int32_t family = foundation::TryStrToInt(card->CardFamily()).value_or(0);
  const int32_t serial = foundation::TryStrToInt(card->CardSerialNo()).value_or(0);
  WriteField(Key,
             TValuesArray{static_cast<uint8_t>(family & 0xFF), static_cast<uint8_t>((serial / 256) % 256),
                          static_cast<uint8_t>(serial % 256)},
             Index + 1);
}

void TKRN6_BXN2_SafeModeBase::FillModule() {
  TKRN6_ACM::FillModule();
  // The base call may have returned early without saying so, which is why the mapping is tested
  // again before the safe mode keys are used.
  if (!UseInternalMapping) return;
  ReadFlag("Map_KRN6BXN2P_V2_00_SafeModeEnabled", FSafeModeEnabled);
  ReadFlag("Map_KRN6BXN2P_V2_00_SafeModeAccess", FSafeModeAccess);
  ReadEnumBit("Map_KRN6BXN2P_V2_00_SafeModeFeedback", FSafeModeFeedback);
  ReadByte("Map_KRN6BXN2P_V2_00_SafeModeDoorUnlockedPeriod", FSafeModeDoorUnlockedPeriod);
  for (int k = 0; k < FAccessCardList->Count(); ++k) FillAccessCard(k);
}

void TKRN6_BXN2_SafeModeBase::UpdateModule() {
  TKRN6_ACM::UpdateModule();
  if (!UseInternalMapping) return;
  WriteFlag("Map_KRN6BXN2P_V2_00_SafeModeEnabled", FSafeModeEnabled);
  WriteFlag("Map_KRN6BXN2P_V2_00_SafeModeAccess", FSafeModeAccess);
  WriteEnumBit("Map_KRN6BXN2P_V2_00_SafeModeFeedback", FSafeModeFeedback);
  WriteByte("Map_KRN6BXN2P_V2_00_SafeModeDoorUnlockedPeriod", FSafeModeDoorUnlockedPeriod);
  for (int k = 0; k < FAccessCardList->Count(); ++k) UpdateAccessCard(k);
}

// ---- TKRN6_BXN2P_V2_00 -----------------------------------------------------------------------------

void TKRN6_BXN2P_V2_00::Assign(const netmsg::TPersistent& Source) {
  // The base copies the shared safe mode fields from any safe mode module. With a TKRN6_BXN31 as
  // source those are taken over, and the cast below then leaves the fields of this class alone.
  TKRN6_BXN2_SafeModeBase::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN2P_V2_00*>(&Source);
  if (!source || source == this) return;
  FFutureUse3 = source->FFutureUse3;
  FFutureUse4 = source->FFutureUse4;
  FFutureUse5 = source->FFutureUse5;
  FFutureUse6 = source->FFutureUse6;
  FFutureUse7 = source->FFutureUse7;
  FCardPINOption = source->FCardPINOption;
}

void TKRN6_BXN2P_V2_00::FillModule() {
  TKRN6_BXN2_SafeModeBase::FillModule();
  if (!UseInternalMapping) return;
  // The names are numbered from 3 and the fields keep the same numbers as their keys. TKRN6_BXN31
  // uses the keys for 5 to 7 as well.
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse3", FFutureUse3);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse4", FFutureUse4);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse5", FFutureUse5);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse6", FFutureUse6);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse7", FFutureUse7);
}

void TKRN6_BXN2P_V2_00::UpdateModule() {
  TKRN6_BXN2_SafeModeBase::UpdateModule();
  if (!UseInternalMapping) return;
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse3", FFutureUse3);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse4", FFutureUse4);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse5", FFutureUse5);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse6", FFutureUse6);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse7", FFutureUse7);
}

// ---- TKRN6_BXN31 -----------------------------------------------------------------------------------

void TKRN6_BXN31::AfterCreation() {
  TKRN6_BXN2_SafeModeBase::AfterCreation();
  FDefaultFileName = u"KRN-BXN31.dft";
  SetModuleName(u"KRN-BXN31");
}

void TKRN6_BXN31::Assign(const netmsg::TPersistent& Source) {
  TKRN6_BXN2_SafeModeBase::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN31*>(&Source);
  if (!source || source == this) return;
  FSafeModeDoor = source->FSafeModeDoor;
  FSafeModeCards = source->FSafeModeCards;
  FFutureUse5 = source->FFutureUse5;
  FFutureUse6 = source->FFutureUse6;
  FFutureUse7 = source->FFutureUse7;
  FREXUnlockedPeriod = source->FREXUnlockedPeriod;
  FRedLEDBrightness = source->FRedLEDBrightness;
  FGreenLEDBrightness = source->FGreenLEDBrightness;
  FBuzzerFrequency = source->FBuzzerFrequency;
  FCardPINOption = source->FCardPINOption;
}

// The option sits in bits 3 and 4 of its byte. A byte of 16 gives (16 >> 3) & 3 = 2, and other
// bits have no influence. If the read fails, the current option stays.
void TKRN6_BXN31::FillCardPINOption() {
  uint8_t value = 0;
  if (ReadByteValue("Map_KRN6BXN31_CardPINOption", value))
    FCardPINOption = static_cast<TCardPINOption_V3_00>((value >> 3) & 3);
}

// Shifts the option back to bits 3 and 4, so option 2 becomes 16. The remaining six bits of the
// value passed on are zero.
void TKRN6_BXN31::UpdateCardPINOption() {
  WriteByte("Map_KRN6BXN31_CardPINOption", static_cast<uint8_t>((static_cast<uint8_t>(FCardPINOption) & 3) << 3));
}

// The card and PIN option is not read here because the common FillModule, reached through the base
// call, already does so through FillCardPINOption.
void TKRN6_BXN31::FillModule() {
  TKRN6_BXN2_SafeModeBase::FillModule();
  if (!UseInternalMapping) return;
  ReadEnumBit("Map_KRN6BXN31_SafeModeDoor", FSafeModeDoor);
  ReadEnumBit("Map_KRN6BXN31_SafeModeCards", FSafeModeCards);
  ReadByte("Map_KRN6BXN31_REXUnlockedPeriod", FREXUnlockedPeriod);
  ReadByte("Map_KRN6BXN31_RedLEDBrightness", FRedLEDBrightness);
  ReadByte("Map_KRN6BXN31_GreenLEDBrightness", FGreenLEDBrightness);
  ReadByte("Map_KRN6BXN31_BuzzerFrequency", FBuzzerFrequency);
  // These keys carry the BXN2P_V2_00 prefix on purpose of sharing the same fields; a change to
  // their definition affects both modules.
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse5", FFutureUse5);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse6", FFutureUse6);
  ReadFlag("Map_KRN6BXN2P_V2_00_FutureUse7", FFutureUse7);
}

void TKRN6_BXN31::UpdateModule() {
  TKRN6_BXN2_SafeModeBase::UpdateModule();
  if (!UseInternalMapping) return;
  WriteEnumBit("Map_KRN6BXN31_SafeModeDoor", FSafeModeDoor);
  WriteEnumBit("Map_KRN6BXN31_SafeModeCards", FSafeModeCards);
  WriteByte("Map_KRN6BXN31_REXUnlockedPeriod", FREXUnlockedPeriod);
  WriteByte("Map_KRN6BXN31_RedLEDBrightness", FRedLEDBrightness);
  WriteByte("Map_KRN6BXN31_GreenLEDBrightness", FGreenLEDBrightness);
  WriteByte("Map_KRN6BXN31_BuzzerFrequency", FBuzzerFrequency);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse5", FFutureUse5);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse6", FFutureUse6);
  WriteFlag("Map_KRN6BXN2P_V2_00_FutureUse7", FFutureUse7);
}

// ---- TKRN6_BXN32 -----------------------------------------------------------------------------------

TKRN6_BXN32::TKRN6_BXN32() : FPGM(std::make_unique<TBXN32_PGM>(this)) {}

TKRN6_BXN32::~TKRN6_BXN32() = default;

void TKRN6_BXN32::AfterCreation() {
  // The base call sets the file name and module name of the BXN31, so the assignments below have
  // to follow it or they would be overwritten.
  TKRN6_BXN31::AfterCreation();
  FDefaultFileName = u"KRN-BXN32.dft";
  SetModuleName(u"KRN-BXN32");
  // Cleared first so that addresses set up earlier do not remain beside the range from 16 to 63.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 63, true);
}

void TKRN6_BXN32::Assign(const netmsg::TPersistent& Source) {
  TKRN6_BXN31::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN32*>(&Source);
  if (!source || source == this) return;
  FACRestoreReportDelay = source->FACRestoreReportDelay;
  FStayLockDelay = source->FStayLockDelay;
  FBypassDoorForcedDelay = source->FBypassDoorForcedDelay;
  // This output object belongs to the module itself and is separate from PGMList. It is assigned
  // by content because it was built with this module as its owner.
  FPGM->Assign(*source->FPGM);
}

void TKRN6_BXN32::FillModule() {
  TKRN6_BXN31::FillModule();
  if (!UseInternalMapping) return;
  bool flexible = false;
  // The local variable is used only after a successful read, so a failed one keeps the stored mode
  // instead of resetting it to the value for false.
  if (ReadFlagValue("Map_KRN6BXN32_FlexiblePGMDeactivation", flexible))
    FPGM->StoreFlexibleDeactivation(flexible ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                             : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  // The key says ReloadTimer while the property is called RekickTimer; both stand for the same
  // flag here and in UpdateModule.
  ReadFlagInto("Map_KRN6BXN32_ReloadTimer", [&](bool v) { FPGM->SetRekickTimer(v); });
  uint8_t outputType = 0;
  if (ReadByteValue("Map_KRN6BXN32_PGMOutputType", outputType)) FPGM->SetOutputType(outputType);
  ReadByte("Map_KRN6BXN32_ACRestoreReportDelay", FACRestoreReportDelay);
  ReadByte("Map_KRN6BXN32_StayLockDelay", FStayLockDelay);
  ReadByte("Map_KRN6BXN32_BypassDoorForcedDelay", FBypassDoorForcedDelay);
}

// Writes what FillModule reads, with the output settings taken from FPGM and the three delays from
// the module's own fields.
void TKRN6_BXN32::UpdateModule() {
  TKRN6_BXN31::UpdateModule();
  if (!UseInternalMapping) return;
  WriteEnumBit("Map_KRN6BXN32_FlexiblePGMDeactivation", FPGM->FlexibleDeactivation());
  WriteFlag("Map_KRN6BXN32_ReloadTimer", FPGM->RekickTimer());
  WriteByte("Map_KRN6BXN32_PGMOutputType", FPGM->OutputType());
  WriteByte("Map_KRN6BXN32_ACRestoreReportDelay", FACRestoreReportDelay);
  WriteByte("Map_KRN6BXN32_StayLockDelay", FStayLockDelay);
  WriteByte("Map_KRN6BXN32_BypassDoorForcedDelay", FBypassDoorForcedDelay);
}

// ---- TKRN6_BXN32_V4_21 -----------------------------------------------------------------------------

void TKRN6_BXN32_V4_21::AfterCreation() {
  TKRN6_BXN32::AfterCreation();
  FCardAndPinRequiredToDisarm = false;
  // The base has just entered 16 to 63. That range is dropped and replaced by the wider one from
  // 16 to 111.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 111, true);
}

// Lists all items itself and does not call the base version, which would ask for a single
// schedule. This module has four, and FillUnlockSchedule and UpdateUnlockSchedule accept exactly
// the indexes 0 to 3.
void TKRN6_BXN32_V4_21::CreateModuleItems() {
  AccessCardList().CreateItems(&TUserAccessCard::StaticClassInfo(), 4);
  AccessScheduleList().CreateItems(&TPanelSchedule::StaticClassInfo(), 4);
  PGMList().CreateItems(&TACM_PGM::StaticClassInfo(), 1);
}

void TKRN6_BXN32_V4_21::Assign(const netmsg::TPersistent& Source) {
  TKRN6_BXN32::Assign(Source);
  if (const auto* source = dynamic_cast<const TKRN6_BXN32_V4_21*>(&Source))
    FCardAndPinRequiredToDisarm = source->FCardAndPinRequiredToDisarm;
}

// The first schedule stays under the keys of the older modules, as entry 1 there. The three extra
// ones have their own key prefix and are numbered from 1 again, so Index is passed without adding
// 1: schedule 2 is entry 2 under "Map_KRN_BXN32_V4_21_". Other indexes are ignored.
void TKRN6_BXN32_V4_21::FillUnlockSchedule(int Index) {
  if (Index == 0) {
    TKRN6_BXN32::FillUnlockSchedule(Index);
  } else if (Index >= 1 && Index <= 3) {
    if (TPanelSchedule* schedule = AccessScheduleList().GetItem(Index))
      FillScheduleEntries("Map_KRN_BXN32_V4_21_", Index, *schedule);
  }
}

// Must choose prefix and entry number exactly as FillUnlockSchedule does, or a schedule would be
// written to a different place from where it was read.
void TKRN6_BXN32_V4_21::UpdateUnlockSchedule(int Index) {
  if (Index == 0) {
    TKRN6_BXN32::UpdateUnlockSchedule(Index);
  } else if (Index >= 1 && Index <= 3) {
    if (const TPanelSchedule* schedule = AccessScheduleList().GetItem(Index))
      UpdateScheduleEntries("Map_KRN_BXN32_V4_21_", Index, *schedule);
  }
}

void TKRN6_BXN32_V4_21::FillModule() {
  TKRN6_BXN32::FillModule();
  if (!UseInternalMapping) return;
  // This key is spelled with a dot in V4.21, whereas the schedule prefix has an underscore. Keys
  // are plain text, so the spelling has to be kept as it is in both directions.
  ReadFlagInto("Map_KRN6BXN32_V4.21_CardAndPinRequiredToDisarm",
               [&](bool v) { SetCardAndPinRequiredToDisarm(v); });
}

void TKRN6_BXN32_V4_21::UpdateModule() {
  TKRN6_BXN32::UpdateModule();
  if (!UseInternalMapping) return;
  WriteFlag("Map_KRN6BXN32_V4.21_CardAndPinRequiredToDisarm", FCardAndPinRequiredToDisarm);
}

}  // namespace panel
