// The access-control bus modules: their base TAccessModule with the access-module factory
// and the field readers and writers the door controllers share, the two module kinds that
// carry no settings (TW952, TW959), and what the door controllers share: the two
// general-option objects, the controllers' output classes and their (empty) event list.
//
// A door controller reaches each programmable field of its image through a named map string
// of the unit's map list (access_module_map_list.h). A field whose name the list lacks, or a
// module without an image, reads and writes nothing.
//
// Modules are made through CreatePanelModule: the making steps that call the class's own
// virtual operations run in AfterCreation, parent first.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/doors.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/module_factory.h"
#include "panel/options/option_group.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// A controller's own option: the getter, and the setter of the setter rule (a different
// value is stored and marks the controller changed).
#define HRVS_ACM_OPTION(Type, Name)                          \
  Type Name() const { return F##Name; }                      \
  void Set##Name(Type Value) { StoreAndMark(*this, F##Name, Value); }

enum class TDoorRelock : uint8_t { dr_Immediately, dr_closed };

// The general options of byte 17 of the KRN6 controllers' image.
#define HRVS_KRN6_ACM_GENERAL_OPTION1(X)                                                      \
  X(bool, TamperInput, false, public, plain)                                                  \
  X(bool, RedLEDFollowsPartitionStatus, false, public, plain)                                 \
  X(bool, BeepFollowsRedLED, false, public, plain)                                            \
  X(bool, CardActivatesDoorUnlockedSchedule, false, public, plain)                            \
  X(bool, GreenLEDForAccessGranted, false, public, plain)                                     \
  X(bool, UnlockOnRequestForExit, false, public, plain)                                       \
  X(TBatteryCharging, BatteryChargingCurrent, TBatteryCharging::bc_350mA, public, plain)      \
  X(TDoorRelock, DoorWillRelock, TDoorRelock::dr_Immediately, public, plain)

// Its charging current; declared in the option's scope (the power supplies have a charging
// current of their own).
struct TKRN6_ACM_GeneralOption1Types {
  enum class TBatteryCharging : uint8_t { bc_350mA, bc_700mA };
};

// Setters store a different value and mark the option (and through it the controller)
// changed. Assign copies the eight fields from another option of the class without marks;
// IsDifferent compares the numbers only.
class TKRN6_ACM_GeneralOption1 : public foundation::THalvionObject, public TKRN6_ACM_GeneralOption1Types {
  HRVS_OPTION_CLASS(TKRN6_ACM_GeneralOption1, foundation::THalvionObject, HRVS_KRN6_ACM_GENERAL_OPTION1)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN6_ACM_GeneralOption1)
};

// The general options of byte 18.
#define HRVS_KRN6_ACM_GENERAL_OPTION2(X)                                                                   \
  X(bool, DoorLeftOpenAlarm, false, public, plain)                                                         \
  X(bool, DoorLeftOpenPreAlarm, false, public, plain)                                                      \
  X(bool, DoorForcedAlarm, false, public, plain)                                                           \
  X(TDoorAlarmType, DoorLeftOpenAlarmSilentAudible, TDoorAlarmType::da_Silent, public, plain)              \
  X(TDoorAlarmType, DoorForcedAlarmSilentAudible, TDoorAlarmType::da_Silent, public, plain)                \
  X(TDoorAlarmFollowType, DoorLeftOpenAlarmFollows, TDoorAlarmFollowType::daf_AlarmRestore, public, plain) \
  X(TDoorAlarmFollowType, DoorForcedAlarmFollows, TDoorAlarmFollowType::daf_AlarmRestore, public, plain)   \
  X(TFeedBackMode, ReaderAccessFeedback, TFeedBackMode::fm_Visual, public, plain)

class TKRN6_ACM_GeneralOption2 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRN6_ACM_GeneralOption2, foundation::THalvionObject, HRVS_KRN6_ACM_GENERAL_OPTION2)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN6_ACM_GeneralOption2)
};

// The KRN6 controllers' output: a timed output with nothing of its own.
class TACM_PGM : public TTimed_PGM {
  NX_CLASS(TACM_PGM, TTimed_PGM)
 public:
  TACM_PGM() = default;
  explicit TACM_PGM(foundation::IHvxIntfBase* OwnerObject) : TTimed_PGM(OwnerObject) {}
};

// An upgrade output with the flexible deactivation (timer only after construction); its
// comparison is the inherited one.
#define HRVS_ACM_UPGRADE_PGM(X) \
  X(TFlexiblePGMDeactivation, FlexibleDeactivation, TFlexiblePGMDeactivation::fpd_PGMTimerOnly, public, plain)
class TACMUpgrade_PGM : public TUpgrade_PGM {
  HRVS_OPTION_CLASS(TACMUpgrade_PGM, TUpgrade_PGM, HRVS_ACM_UPGRADE_PGM)
 public:
  HRVS_OPTION_CONSTRUCTORS(TACMUpgrade_PGM)
  // The readers store the image's value without a change mark.
  void StoreFlexibleDeactivation(TFlexiblePGMDeactivation Value) { FFlexibleDeactivation = Value; }
};

// The BXN32 controllers' own output object.
class TBXN32_PGM : public TACMUpgrade_PGM {
  NX_CLASS(TBXN32_PGM, TACMUpgrade_PGM)
 public:
  TBXN32_PGM() = default;
  explicit TBXN32_PGM(foundation::IHvxIntfBase* OwnerObject) : TBXN32_PGM() { SetOwner(OwnerObject); }
};

// The controllers' event catalogue: 96 zones, 32 doors and 32 key switches, and no event
// group, so it stays empty. The counts are set by its own constructor too, because the
// catalogue base's constructor runs the base's count hook.
class TACM_EventList : public TKRN_PGMEventList {
  NX_CLASS(TACM_EventList, TKRN_PGMEventList)
 public:
  TACM_EventList();
  explicit TACM_EventList(foundation::IHvxIntfBase* OwnerObject) : TACM_EventList() { SetOwner(OwnerObject); }
  void InitializeCounts() override;
  void FillList() override {}
};

// The access-module base: no field of its own; the factory and the field helpers.
class TAccessModule : public TPanelModule {
  NX_CLASS(TAccessModule, TPanelModule)
 public:
  TAccessModule() = default;

  // The 16-bit version word of the access-module factory: the revision's decimal digits
  // read as hexadecimal, plus Version × 256, modulo 2^16 (version 1 revision 100 gives
  // 0x0200).
  static uint16_t VersionWord(uint8_t Version, uint8_t Revision);
  // The access-module factory: the class for a family byte, the module's version and
  // revision and the panel's product id (bands of the version word, first match); nil for a
  // family or version no class takes. Families 1 (TW952), 18 (TW959), 24 (the KRN6
  // controllers by version word) and 97 (the BXN34 on the record-based panel 173, the BXN33
  // on every other panel, whatever the version). The module is returned as made; the
  // factory sets no property.
  static TModulePtr CreateAccessModule(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelId);

 protected:
  // The start of a controller's FillModule (UpdateModule): without internal mapping only
  // the owner's OnFillModule (OnUpdateModule) is raised and false comes back; with it the
  // module's own step runs (raising OnModuleFilled, OnUpdateModule) and the readers
  // (writers) follow.
  bool StartFill();
  bool StartUpdate();

  // ---- Field helpers over the unit's map list, occurrence Index (from 1).
  // They reach the module's own image, or, while a field block is set, the image of Manager
  // with Offset added to every byte position (a door block of a multi-door controller; a
  // write past that image's end grows it).
  void SetFieldBlock(TEEpromManager* Manager, int32_t Offset) {
    FBlockManager = Manager;
    FBlockOffset = Offset;
  }
  // The bytes read (0: nothing read).
  int32_t ReadField(std::string_view Key, TValuesArray& Values, int32_t Index = 1);
  // Nothing for a key the list lacks; only the bits of the mask change.
  void WriteField(std::string_view Key, const TValuesArray& Values, int32_t Index = 1);
  // The first byte, masked; false when nothing was read.
  bool ReadByteValue(std::string_view Key, uint8_t& Value, int32_t Index = 1);
  // The flag of the mask's bit; false when nothing was read.
  bool ReadFlagValue(std::string_view Key, bool& Value, int32_t Index = 1);
  void ReadByte(std::string_view Key, uint8_t& Field) { ReadByteValue(Key, Field); }
  void WriteByte(std::string_view Key, uint8_t Value, int32_t Index = 1) {
    WriteField(Key, TValuesArray{Value}, Index);
  }
  void ReadFlag(std::string_view Key, bool& Field) { ReadFlagValue(Key, Field); }
  void WriteFlag(std::string_view Key, bool Value, int32_t Index = 1) {
    WriteByte(Key, static_cast<uint8_t>(Value ? 0xFF : 0), Index);
  }
  // A two-valued enumeration in one bit: the second value when set.
  template <class E>
  void ReadEnumBit(std::string_view Key, E& Field) {
    bool set = false;
    if (ReadFlagValue(Key, set)) Field = static_cast<E>(set ? 1 : 0);
  }
  template <class E>
  void WriteEnumBit(std::string_view Key, E Value) {
    WriteFlag(Key, static_cast<uint8_t>(Value) != 0);
  }
  // An enumeration held as the whole byte.
  template <class E>
  void ReadEnumByte(std::string_view Key, E& Field) {
    uint8_t value = 0;
    if (ReadByteValue(Key, value)) Field = static_cast<E>(value);
  }
  // Through a setter: Set(value) only when the read gave bytes.
  template <class Setter>
  void ReadFlagInto(std::string_view Key, Setter Set) {
    bool value = false;
    if (ReadFlagValue(Key, value)) Set(value);
  }
  // Flag n (1 to Count) at Flags[n - 1 + First] from its own key Prefix + n; the reader
  // stops at the first key that gives nothing.
  void ReadFlagsByNumber(std::string_view Prefix, std::vector<bool>& Flags, size_t First, size_t Count);
  void WriteFlagsByNumber(std::string_view Prefix, const std::vector<bool>& Flags, size_t First, size_t Count);

 private:
  TEEpromManager* FBlockManager = nullptr;
  int32_t FBlockOffset = 0;
};

// The W952 and W959 modules: plain modules whose class tells which module they stand for
// (no image, name or default file of their own).
class TW952 : public TAccessModule {
  NX_CLASS(TW952, TAccessModule)
 public:
  TW952() = default;
};

class TW959 : public TAccessModule {
  NX_CLASS(TW959, TAccessModule)
 public:
  TW959() = default;
};

}  // namespace panel
