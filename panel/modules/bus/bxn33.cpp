/*
 * Reads and writes a controller whose doors each have their own block in one shared EEPROM image.
 * The controller walks the field groups in ascending order and, within each group, the doors; it
 * hands each door the image and the offset of its block. The door points its field helpers at that
 * block for the length of one group, then moves the fields listed in two tables and those handled
 * by a switch on the group number. FillGroup and UpdateGroup have to agree on group and key for
 * each field. Safe-mode cards are checked before an update starts, so a bad card number stops it
 * while the image is still untouched.
 */
#include "panel/modules/bus/bxn33.h"

#include "foundation/errors.h"
#include "foundation/format_settings.h"
#include "netmsg/published_properties.h"

#include <array>
#include <string>

namespace panel {

NX_DEFINE_CLASS(TKRN6_BXN33_GeneralOption1)
HRVS_OPTION_TABLE(TKRN6_BXN33_SpecialOptions, HRVS_KRN6_BXN33_SPECIAL_OPTIONS)
HRVS_OPTION_FIELD_OPS(TKRN6_BXN33_SpecialOptions, HRVS_KRN6_BXN33_SPECIAL_OPTIONS)
HRVS_OPTION_TABLE(TKRN6_BXN33_EnergySavingOptions, HRVS_KRN6_BXN33_ENERGY_SAVING_OPTIONS)
HRVS_OPTION_FIELD_OPS(TKRN6_BXN33_EnergySavingOptions, HRVS_KRN6_BXN33_ENERGY_SAVING_OPTIONS)
HRVS_DEFINE_CREATED_CLASS(TDoor_KRN6_BXN33)
HRVS_OPTION_LIST_DEFINE(TACMDoorList, TDoor_KRN6_BXN33, )
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN33)

// ---- The door's option objects ----------------------------------------------------------------------
// Their copy and comparison are the object root's: the flags are neither copied nor compared.

void TKRN6_BXN33_SpecialOptions::Assign(const netmsg::TPersistent& Source) { inherited::Assign(Source); }

bool TKRN6_BXN33_SpecialOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

void TKRN6_BXN33_EnergySavingOptions::Assign(const netmsg::TPersistent& Source) { inherited::Assign(Source); }

bool TKRN6_BXN33_EnergySavingOptions::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

namespace {

// Stores into an option object's fields without a change mark: Edit works on a copy through
// its setters, and the copy's fields are taken back directly.
template <class O, class F>
void StoreUnmarked(O& Object, F Edit) {
  // The copy is built without the door that the members get as constructor argument, so its
  // setters have no door to report to. Loading the current fields first matters because Edit may
  // set only some of them; the others go back unchanged.
  O copy;
  copy.AssignFields(Object);
  Edit(copy);
  Object.AssignFields(copy);
}

// Shared prefix of the door's keys. Key puts it before a field name, while the schedule helpers
// take the bare prefix and the schedule's number.
constexpr const char* kKey = "Map_KRN6BXN33_";

std::string Key(const char* Name) { return std::string(kKey) + Name; }

// Spelled out in full because a constexpr table of character pointers cannot hold the strings that
// Key builds at run time.
constexpr TTimedPGMKeys kBXN33PGMKeys = {
    "Map_KRN6BXN33_PGM_Activation_Event",   "Map_KRN6BXN33_PGM_Activation_Feature",
    "Map_KRN6BXN33_PGM_Activation_Start",   "Map_KRN6BXN33_PGM_Activation_End",
    "Map_KRN6BXN33_PGM_Deactivation_Event", "Map_KRN6BXN33_PGM_Deactivation_Feature",
    "Map_KRN6BXN33_PGM_Deactivation_Start", "Map_KRN6BXN33_PGM_Deactivation_End",
    "Map_KRN6BXN33_PGM_Delay",              "Map_KRN6BXN33_PGM_PGMBaseTime",
    "Map_KRN6BXN33_PGM_Timed",              "Map_KRN6BXN33_PGM_Normally_closed",
};

// The flags of the special and the energy-saving options, in bit order.
constexpr const char* kSpecialKeys[] = {
    "UnlockOnShabat",
    // The table spells it "ReopenOnREX"; keys compare without regard to case.
    "ReOpenOnREX",
    "SpecialOptionFutureUse2", "SpecialOptionFutureUse3", "SpecialOptionFutureUse4",
    "SpecialOptionFutureUse5", "SpecialOptionFutureUse6", "SpecialOptionFutureUse7",
};
// The index is the bit number shared with EnergyFlags and SetEnergyFlag: entry 0 belongs to
// SavingForLocks, entry 7 to FutureUse7. Reordering one of the three without the others would swap
// settings.
constexpr const char* kEnergyKeys[] = {
    "EnergySavingOnLocks",         "EnergySavingOptionFutureUse1", "EnergySavingOptionFutureUse2",
    "EnergySavingOptionFutureUse3", "EnergySavingOptionFutureUse4", "EnergySavingOptionFutureUse5",
    "EnergySavingOptionFutureUse6", "EnergySavingOptionFutureUse7",
};

// Lists the flags in the order of kSpecialKeys, so that UpdateGroup can pair flag k with key k.
template <class O>
std::array<bool, 8> SpecialFlags(const O& o) {
  return {o.UnlockOnShabat(), o.ReOpenOnREX(), o.FutureUse2(), o.FutureUse3(),
          o.FutureUse4(),     o.FutureUse5(),  o.FutureUse6(), o.FutureUse7()};
}

// Counterpart of SpecialFlags for reading: Bit is the index into kSpecialKeys. The default branch
// takes 7 and would also take anything larger, so callers must stay within 0 to 7.
void SetSpecialFlag(TKRN6_BXN33_SpecialOptions& o, size_t Bit, bool Value) {
  switch (Bit) {
    case 0: o.SetUnlockOnShabat(Value); break;
    case 1: o.SetReOpenOnREX(Value); break;
    case 2: o.SetFutureUse2(Value); break;
    case 3: o.SetFutureUse3(Value); break;
    case 4: o.SetFutureUse4(Value); break;
    case 5: o.SetFutureUse5(Value); break;
    case 6: o.SetFutureUse6(Value); break;
    default: o.SetFutureUse7(Value); break;
  }
}

std::array<bool, 8> EnergyFlags(const TKRN6_BXN33_EnergySavingOptions& o) {
  return {o.SavingForLocks(), o.FutureUse1(), o.FutureUse2(), o.FutureUse3(),
          o.FutureUse4(),     o.FutureUse5(), o.FutureUse6(), o.FutureUse7()};
}

// Same numbering as kEnergyKeys, with 7 handled by the default branch; FillGroup passes 0 to 7.
void SetEnergyFlag(TKRN6_BXN33_EnergySavingOptions& o, size_t Bit, bool Value) {
  switch (Bit) {
    case 0: o.SetSavingForLocks(Value); break;
    case 1: o.SetFutureUse1(Value); break;
    case 2: o.SetFutureUse2(Value); break;
    case 3: o.SetFutureUse3(Value); break;
    case 4: o.SetFutureUse4(Value); break;
    case 5: o.SetFutureUse5(Value); break;
    case 6: o.SetFutureUse6(Value); break;
    default: o.SetFutureUse7(Value); break;
  }
}

// Used for both the left-open and the forced-door alarm, so a set bit means audible in either.
TDoorAlarmType AlarmType(bool v) { return v ? TDoorAlarmType::da_Audible : TDoorAlarmType::da_Silent; }

TDoorAlarmFollowType Follows(bool v) {
  return v ? TDoorAlarmFollowType::daf_BeepTimer : TDoorAlarmFollowType::daf_AlarmRestore;
}

}  // namespace

// ---- TDoor_KRN6_BXN33 -------------------------------------------------------------------------------

TDoor_KRN6_BXN33::TDoor_KRN6_BXN33()
    : FGeneralOption1(std::make_unique<TKRN6_BXN33_GeneralOption1>(this)),
      FSpecialOptions(std::make_unique<TKRN6_BXN33_SpecialOptions>(this)),
      FEnergySavingOptions(std::make_unique<TKRN6_BXN33_EnergySavingOptions>(this)) {}

TDoor_KRN6_BXN33::~TDoor_KRN6_BXN33() = default;

void TDoor_KRN6_BXN33::InitPartitions() {
  // The base part comes first; the access codes are this door's own addition.
  TKRN6_BXN32::InitPartitions();
  // The count sizes the vector here and also bounds the loops of group 15, so the two should
  // change together.
  FNbrAccessCode = 8;
  FAccessCodes.assign(FNbrAccessCode, 0);
}

void TDoor_KRN6_BXN33::CreateModuleItems() {
  TKRN6_BXN32::CreateModuleItems();
  // Adds four card entries after the base items. The card check and group 14 go by the list's
  // Count, not by this number.
  AccessCardList().CreateItems(&TUserAccessCard::StaticClassInfo(), 4);
}

uint32_t TDoor_KRN6_BXN33::GetAccessCode(uint32_t CodeNo) const {
  // Codes are numbered from 1: code 1 is entry 0, code 8 is entry 7. 0 and 9 give 0, which a
  // caller cannot tell from a code that is not set.
  return CodeNo >= 1 && CodeNo <= FAccessCodes.size() ? FAccessCodes[CodeNo - 1] : 0;
}

void TDoor_KRN6_BXN33::SetAccessCode(uint32_t CodeNo, uint32_t Value) {
  // A number out of range is ignored. The store marks the change, unlike group 15 of FillGroup,
  // which writes the entry directly.
  if (CodeNo >= 1 && CodeNo <= FAccessCodes.size()) StoreAndMark(*this, FAccessCodes[CodeNo - 1], Value);
}

// Throws at the first card whose family or serial number does not parse as an integer. It changes
// nothing, so it can run ahead of an update; the door and card numbers in the message count from
// 1.
void TDoor_KRN6_BXN33::CheckSafeModeCards(int DoorNo) const {
  const TUserAccessCardList& cards = AccessCardList();
  for (int k = 0; k < cards.Count(); ++k) {
    const TUserAccessCard* card = cards.GetItem(k);
    if (!card) continue;
    if (foundation::TryStrToInt(card->CardFamily()) && foundation::TryStrToInt(card->CardSerialNo())) continue;
    throw foundation::EConvertError("BXN33 door " + std::to_string(DoorNo) + ": safe-mode card " +
                                    std::to_string(k + 1) + " is not a valid card number");
  }
}

void TDoor_KRN6_BXN33::FillBlockGroup(int Group, TEEpromManager& Manager, int32_t Offset) {
  // The door's field helpers reach its block of the controller's image while it is set.
  SetFieldBlock(&Manager, Offset);
  // The block must be released on failure too: otherwise the door would keep pointing into the
  // controller's image and later field access would go there. The exception still reaches the
  // caller.
  try {
    FillGroup(Group);
  } catch (...) {
    SetFieldBlock(nullptr, 0);
    throw;
  }
  SetFieldBlock(nullptr, 0);
}

void TDoor_KRN6_BXN33::UpdateBlockGroup(int Group, TEEpromManager& Manager, int32_t Offset) {
  // Same bracket as in FillBlockGroup: the block is set for this one group only and released on
  // both the normal and the failing path.
  SetFieldBlock(&Manager, Offset);
  try {
    UpdateGroup(Group);
  } catch (...) {
    SetFieldBlock(nullptr, 0);
    throw;
  }
  SetFieldBlock(nullptr, 0);
}

// Plain byte fields as group, key name and member pointer. FillGroup and UpdateGroup both scan
// this table, so one new row is enough for a field to be read and written.
const std::vector<TDoor_KRN6_BXN33::TByteField>& TDoor_KRN6_BXN33::ByteFields() {
  using D = TDoor_KRN6_BXN33;
  // Built on the first call and then shared by all doors; member pointers make that possible, as
  // they name a field and not an object. A row whose group lies above kBlockGroups would never be
  // reached.
  static const std::vector<TByteField> fields = {
      {6, "UnlockDelayOnFireAlarm", &D::FUnlockDelayOnFireAlarm},
      {8, "ACFailureReportDelay", &D::FACFailureReportDelay},
      {8, "DoorUnlockedPeriod", &D::FDoorUnlockedPeriod},
      {8, "DoorUnlockedPeriodExtension", &D::FDoorUnlockedPeriodExtension},
      {8, "DoorLeftOpenInterval", &D::FDoorLeftOpenInterval},
      {8, "DoorLeftOpenPreAlarmTimer", &D::FDoorLeftOpenPreAlarmTimer},
      {8, "BeepTimerForDoorLeftOpenAlarm", &D::FBeepTimerForDoorLeftOpenAlarm},
      {8, "BeepTimerForDoorForcedOpenAlarm", &D::FBeepTimerForDoorForcedOpenAlarm},
      {11, "SafeModeDoorUnlockedPeriod", &D::FSafeModeDoorUnlockedPeriod},
      {11, "REXUnlockedPeriod", &D::FREXUnlockedPeriod},
      {11, "RedLEDBrightness", &D::FRedLEDBrightness},
      {11, "GreenLEDBrightness", &D::FGreenLEDBrightness},
      {11, "BuzzerFrequency", &D::FBuzzerFrequency},
      {11, "ACRestoreReportDelay", &D::FACRestoreReportDelay},
      {11, "StayLockDelay", &D::FStayLockDelay},
      {16, "LockOutCounterForSafePIN", &D::LockOutCounterForSafePIN},
      {17, "LockOutTimerForSafePIN", &D::LockOutTimerForSafePIN},
      {22, "ActivationVoltage", &D::ActivationVoltage},
      {23, "StandbyVoltage", &D::StandbyVoltage},
      {24, "ActivationPeriod", &D::ActivationPeriod},
  };
  return fields;
}

// The same scheme for single-bit fields. Group 10 is split: its five plain flags are here, its
// three enumerations are in the switch.
const std::vector<TDoor_KRN6_BXN33::TFlagField>& TDoor_KRN6_BXN33::FlagFields() {
  using D = TDoor_KRN6_BXN33;
  static const std::vector<TFlagField> fields = {
      {7, "ACBatterySupervision", &D::FACBatterySupervision},
      {10, "SafeModeEnabled", &D::FSafeModeEnabled},
      {10, "SafeModeAccess", &D::FSafeModeAccess},
      {10, "FutureUse5", &D::FFutureUse5},
      {10, "FutureUse6", &D::FFutureUse6},
      {10, "FutureUse7", &D::FFutureUse7},
      {13, "UnlockDoorOnFireAlarm", &D::FUnlockDoorOnFireAlarm},
  };
  return fields;
}

// The partitions, the door's GeneralOption1, ReaderAccessFeedback, the output's fields, the
// reload timer and the schedule take their values through their setters; every other field
// is stored directly, without a change mark.
void TDoor_KRN6_BXN33::FillGroup(int Group) {
  // The tables are scanned for every group before the switch runs. Group 11, for example, is
  // complete after this loop and then ends in the default branch.
  for (const TByteField& f : ByteFields())
    if (f.Group == Group) ReadByte(Key(f.Name), this->*f.Field);
  for (const TFlagField& f : FlagFields())
    if (f.Group == Group) ReadFlag(Key(f.Name), this->*f.Field);
  switch (Group) {
    case 1:
      for (int32_t n = 1; n <= NbrPartitions(); ++n) {
        bool value = false;
        // Leaves the loop, not just this partition: from the first flag that cannot be read on,
        // the remaining partitions keep their assignment.
        if (!ReadFlagValue(Key("Partition_Assignment") + std::to_string(n), value)) break;
        SetPartition_Assignment(n, value);
      }
      break;
    case 2: {
      TKRN6_BXN33_GeneralOption1& o1 = *FGeneralOption1;
      // One bit chooses between two currents: set is 700 mA, clear is 350 mA.
      ReadFlagInto(Key("BatteryChargingCurrent"), [&](bool v) {
        o1.SetBatteryChargingCurrent(v ? TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_700mA
                                       : TKRN6_ACM_GeneralOption1::TBatteryCharging::bc_350mA);
      });
      ReadFlagInto(Key("RedLEDFollowsPartitionStatus"), [&](bool v) { o1.SetRedLEDFollowsPartitionStatus(v); });
      ReadFlagInto(Key("BeepFollowsRedLED"), [&](bool v) { o1.SetBeepFollowsRedLED(v); });
      ReadFlagInto(Key("CardActivatesDoorUnlockedSchedule"),
                   [&](bool v) { o1.SetCardActivatesDoorUnlockedSchedule(v); });
      // A set bit means dr_closed, a clear one dr_Immediately.
      ReadFlagInto(Key("DoorWillRelock"),
                   [&](bool v) { o1.SetDoorWillRelock(v ? TDoorRelock::dr_closed : TDoorRelock::dr_Immediately); });
      ReadFlagInto(Key("GreenLEDForAccessGranted"), [&](bool v) { o1.SetGreenLEDForAccessGranted(v); });
      ReadFlagInto(Key("UnlockOnRequestForExit"), [&](bool v) { o1.SetUnlockOnRequestForExit(v); });
      break;
    }
    case 3: {
      TKRN6_ACM_GeneralOption2& o2 = TKRN6_ACM::GeneralOption2();
      // Values and read results are kept apart, so a flag that could not be read does not
      // overwrite its option with false.
      bool v[7] = {};
      bool read[7] = {};
      // The order fixes the index used below: names[2] fills v[2], which sets the silent or
      // audible choice of the left-open alarm.
      const char* names[7] = {"DoorLeftOpenAlarm",         "DoorLeftOpenPreAlarm",
                              "DoorLeftOpenAlarmSilentAudible", "DoorLeftOpenAlarmFollows",
                              "DoorForcedAlarm",           "DoorForcedAlarmSilentAudible",
                              "DoorForcedAlarmFollows"};
      for (int k = 0; k < 7; ++k) read[k] = ReadFlagValue(Key(names[k]), v[k]);
      // All reads are done by now; the seven options are changed on the copy and taken back in one
      // step.
      StoreUnmarked(o2, [&](TKRN6_ACM_GeneralOption2& o) {
        if (read[0]) o.SetDoorLeftOpenAlarm(v[0]);
        if (read[1]) o.SetDoorLeftOpenPreAlarm(v[1]);
        if (read[2]) o.SetDoorLeftOpenAlarmSilentAudible(AlarmType(v[2]));
        if (read[3]) o.SetDoorLeftOpenAlarmFollows(Follows(v[3]));
        if (read[4]) o.SetDoorForcedAlarm(v[4]);
        if (read[5]) o.SetDoorForcedAlarmSilentAudible(AlarmType(v[5]));
        if (read[6]) o.SetDoorForcedAlarmFollows(Follows(v[6]));
      });
      // Kept out of the unmarked store above because this option goes through its setter on the
      // live object.
      ReadFlagInto(Key("ReaderAccessFeedback"), [&](bool value) {
        o2.SetReaderAccessFeedback(value ? TFeedBackMode::fm_VisualAndAudible : TFeedBackMode::fm_Visual);
      });
      break;
    }
    case 4: {
      uint8_t value = 0;
      // Bits 3 and 4 hold the option: 0x08 gives 1, 0x18 gives 3, and other bits are masked off.
      // Without a value the field stays as it is.
      if (ReadByteValue(Key("CardPINOption"), value)) FCardPINOption = static_cast<TCardPINOption_V3_00>((value >> 3) & 3);
      break;
    }
    case 5: ReadEnumBit(Key("LocateFeedbackOnReader"), FLocateFeedbackOnReader); break;
    case 9:
      // Schedules are numbered from 1 in the map, so list position 0 is schedule 1. Empty
      // positions are skipped without shifting the numbers of those after them.
      for (int k = 0; k < AccessScheduleList().Count(); ++k)
        if (TPanelSchedule* schedule = AccessScheduleList().GetItem(k))
          FillScheduleEntries(kKey, k + 1, *schedule, false);
      break;
    case 10:
      ReadEnumBit(Key("SafeModeFeedback"), FSafeModeFeedback);
      ReadEnumBit(Key("SafeModeDoor"), FSafeModeDoor);
      ReadEnumBit(Key("SafeModeCards"), FSafeModeCards);
      break;
    case 12: {
      bool v[8] = {};
      bool read[8] = {};
      // Index k ties key, value and read result to the same bit; only bits that were read are set
      // on the copy.
      for (size_t k = 0; k < 8; ++k) read[k] = ReadFlagValue(Key(kSpecialKeys[k]), v[k]);
      StoreUnmarked(*FSpecialOptions, [&](TKRN6_BXN33_SpecialOptions& o) {
        for (size_t k = 0; k < 8; ++k)
          if (read[k]) SetSpecialFlag(o, k, v[k]);
      });
      break;
    }
    case 14:
      for (int k = 0; k < AccessCardList().Count(); ++k) FillCardRecord(Key("SafeModeCardAccess"), k);
      break;
    case 15:
      // Bounded by the count and by the vector's real size, so a door whose codes are not yet
      // sized reads nothing.
      for (uint32_t n = 1; n <= FNbrAccessCode && n <= FAccessCodes.size(); ++n) {
        TValuesArray v;
        // A code needs three bytes. With fewer, this code keeps its old value and the loop goes on
        // with the next, unlike the partitions, where the first failure ends the loop.
        if (ReadField(Key("SafeModeCodeAccess"), v, static_cast<int32_t>(n)) < 3 || v.size() < 3) continue;
        // Highest byte first: 0x12, 0x34, 0x56 become 0x123456. The widening to 32 bits comes
        // before the shift.
        FAccessCodes[n - 1] = (uint32_t{v[0]} << 16) | (uint32_t{v[1]} << 8) | v[2];
      }
      break;
    case 18:
      for (int k = 0; k < PGMList().Count(); ++k) FillTimedPGM(k, kBXN33PGMKeys);
      break;
    case 19: {
      // Set means the timer and the deactivation event, clear means the timer alone; the output is
      // left alone if the flag cannot be read.
      bool flexible = false;
      if (ReadFlagValue(Key("FlexiblePGMDeactivation"), flexible))
        PGM().StoreFlexibleDeactivation(flexible ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                                 : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
      break;
    }
    // The map calls it ReloadTimer, the output RekickTimer; both names stand for this one flag.
    case 20: ReadFlagInto(Key("ReloadTimer"), [&](bool v) { PGM().SetRekickTimer(v); }); break;
    case 21: {
      bool v[8] = {};
      bool read[8] = {};
      for (size_t k = 0; k < 8; ++k) read[k] = ReadFlagValue(Key(kEnergyKeys[k]), v[k]);
      // Works like group 12: unread bits keep their present setting, and no change is marked.
      StoreUnmarked(*FEnergySavingOptions, [&](TKRN6_BXN33_EnergySavingOptions& o) {
        for (size_t k = 0; k < 8; ++k)
          if (read[k]) SetEnergyFlag(o, k, v[k]);
      });
      break;
    }
    // Reached by groups that live in the tables alone, such as 6, 8 and 22, so it is a normal end
    // and no error.
    default: break;
  }
}

// Writes what FillGroup reads, under the same group numbers and keys. A field moved to another
// group has to move in both.
void TDoor_KRN6_BXN33::UpdateGroup(int Group) {
  for (const TByteField& f : ByteFields())
    if (f.Group == Group) WriteByte(Key(f.Name), this->*f.Field);
  for (const TFlagField& f : FlagFields())
    if (f.Group == Group) WriteFlag(Key(f.Name), this->*f.Field);
  switch (Group) {
    case 1:
      // Writes every partition, assigned or not, so that a removed assignment is cleared in the
      // image as well.
      for (int32_t n = 1; n <= NbrPartitions(); ++n)
        WriteFlag(Key("Partition_Assignment") + std::to_string(n), GetPartition_Assignment(n));
      break;
    case 2: {
      const TKRN6_BXN33_GeneralOption1& o1 = *FGeneralOption1;
      WriteEnumBit(Key("BatteryChargingCurrent"), o1.BatteryChargingCurrent());
      WriteFlag(Key("RedLEDFollowsPartitionStatus"), o1.RedLEDFollowsPartitionStatus());
      WriteFlag(Key("BeepFollowsRedLED"), o1.BeepFollowsRedLED());
      WriteFlag(Key("CardActivatesDoorUnlockedSchedule"), o1.CardActivatesDoorUnlockedSchedule());
      WriteEnumBit(Key("DoorWillRelock"), o1.DoorWillRelock());
      WriteFlag(Key("GreenLEDForAccessGranted"), o1.GreenLEDForAccessGranted());
      WriteFlag(Key("UnlockOnRequestForExit"), o1.UnlockOnRequestForExit());
      break;
    }
    case 3: {
      const TKRN6_ACM_GeneralOption2& o2 = TKRN6_ACM::GeneralOption2();
      WriteFlag(Key("DoorLeftOpenAlarm"), o2.DoorLeftOpenAlarm());
      WriteFlag(Key("DoorLeftOpenPreAlarm"), o2.DoorLeftOpenPreAlarm());
      WriteEnumBit(Key("DoorLeftOpenAlarmSilentAudible"), o2.DoorLeftOpenAlarmSilentAudible());
      WriteEnumBit(Key("DoorLeftOpenAlarmFollows"), o2.DoorLeftOpenAlarmFollows());
      WriteFlag(Key("DoorForcedAlarm"), o2.DoorForcedAlarm());
      WriteEnumBit(Key("DoorForcedAlarmSilentAudible"), o2.DoorForcedAlarmSilentAudible());
      WriteEnumBit(Key("DoorForcedAlarmFollows"), o2.DoorForcedAlarmFollows());
      WriteEnumBit(Key("ReaderAccessFeedback"), o2.ReaderAccessFeedback());
      break;
    }
    case 4:
      // Puts the option back into bits 3 and 4: 1 becomes 0x08 and 3 becomes 0x18, which the
      // reader turns into the same values.
      WriteByte(Key("CardPINOption"), static_cast<uint8_t>((static_cast<uint8_t>(FCardPINOption) & 3) << 3));
      break;
    case 5: WriteEnumBit(Key("LocateFeedbackOnReader"), FLocateFeedbackOnReader); break;
    case 9:
      for (int k = 0; k < AccessScheduleList().Count(); ++k)
        if (const TPanelSchedule* schedule = AccessScheduleList().GetItem(k))
          UpdateScheduleEntries(kKey, k + 1, *schedule, false);
      break;
    case 10:
      WriteEnumBit(Key("SafeModeFeedback"), FSafeModeFeedback);
      WriteEnumBit(Key("SafeModeDoor"), FSafeModeDoor);
      WriteEnumBit(Key("SafeModeCards"), FSafeModeCards);
      break;
    case 12: {
      const std::array<bool, 8> flags = SpecialFlags(*FSpecialOptions);
      // Relies on SpecialFlags and kSpecialKeys having the same order; the reserved flags are
      // written too, so their values survive a read and a later write.
      for (size_t k = 0; k < 8; ++k) WriteFlag(Key(kSpecialKeys[k]), flags[k]);
      break;
    }
    case 14:
      for (int k = 0; k < AccessCardList().Count(); ++k) UpdateCardRecord(Key("SafeModeCardAccess"), k);
      break;
    case 15:
      for (uint32_t n = 1; n <= FNbrAccessCode && n <= FAccessCodes.size(); ++n) {
        // Splits the code into three bytes, highest first: 0x123456 is written as 0x12, 0x34,
        // 0x56. Values up to 0xFFFFFF therefore read back unchanged.
        const uint32_t code = FAccessCodes[n - 1];
        WriteField(Key("SafeModeCodeAccess"),
                   TValuesArray{static_cast<uint8_t>((code >> 16) & 0xFF), static_cast<uint8_t>((code >> 8) & 0xFF),
                                static_cast<uint8_t>(code & 0xFF)},
                   static_cast<int32_t>(n));
      }
      break;
    case 18:
      for (int k = 0; k < PGMList().Count(); ++k) UpdateTimedPGM(k, kBXN33PGMKeys);
      break;
    case 19: WriteEnumBit(Key("FlexiblePGMDeactivation"), PGM().FlexibleDeactivation()); break;
    case 20: WriteFlag(Key("ReloadTimer"), PGM().RekickTimer()); break;
    case 21: {
      const std::array<bool, 8> flags = EnergyFlags(*FEnergySavingOptions);
      // Pairs flag k with key k, as in group 12.
      for (size_t k = 0; k < 8; ++k) WriteFlag(Key(kEnergyKeys[k]), flags[k]);
      break;
    }
    default: break;
  }
}

// ---- TACMDoorList -----------------------------------------------------------------------------------

void TACMDoorList::AddItems(int n) { CreateItems(ClassRef(), n); }

// ---- TKRN6_BXN33 ------------------------------------------------------------------------------------

TKRN6_BXN33::TKRN6_BXN33() : FDoorList(std::make_unique<TACMDoorList>()) {
  // Set before the doors are created, so the handler is in place from the first door on. It
  // captures this, which holds because the controller owns the list.
  FDoorList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  CreateDoors();
}

TKRN6_BXN33::~TKRN6_BXN33() = default;

// The other loops go by the list's Count, so this is the one place here that fixes the number of
// doors.
void TKRN6_BXN33::CreateDoors() { FDoorList->AddItems(2); }

void TKRN6_BXN33::Assign(const netmsg::TPersistent& Source) {
  TAccessModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6_BXN33*>(&Source);
  // Another kind of module gives only its base part; assigning a controller to itself stops here.
  if (!source || source == this) return;
  FDoorList->Assign(*source->FDoorList);
}

void TKRN6_BXN33::FillModule() {
  if (!StartFill()) return;
  // The group is the outer loop: group 1 is read for both doors before group 2 begins. Door 0 has
  // offset 0, door 1 has FMappingDoorOffset, and a missing door does not shift the next one's
  // block.
  for (int group = 1; group <= TDoor_KRN6_BXN33::kBlockGroups; ++group)
    for (int d = 0; d < FDoorList->Count(); ++d)
      if (TDoor_KRN6_BXN33* door = FDoorList->GetItem(d))
        door->FillBlockGroup(group, EepromManager(), d * FMappingDoorOffset);
}

void TKRN6_BXN33::UpdateModule() {
  // A card that is no number would stop the writers halfway: it is found before any byte
  // is written.
  if (UseInternalMapping)
    for (int d = 0; d < FDoorList->Count(); ++d)
      if (const TDoor_KRN6_BXN33* door = FDoorList->GetItem(d)) door->CheckSafeModeCards(d + 1);
  // Comes after the card check on purpose: an exception from the check leaves before the update
  // has been started.
  if (!StartUpdate()) return;
  // Same order and offsets as in FillModule, so each door writes to the block it was read from.
  for (int group = 1; group <= TDoor_KRN6_BXN33::kBlockGroups; ++group)
    for (int d = 0; d < FDoorList->Count(); ++d)
      if (TDoor_KRN6_BXN33* door = FDoorList->GetItem(d))
        door->UpdateBlockGroup(group, EepromManager(), d * FMappingDoorOffset);
}

}  // namespace panel
