// Doors: one access-controlled door of a panel with its label, the serial number of the
// door-controller module that drives it, its access modes and live status; for the
// record-based (Solvanta) family also the door, reader and power-supply options. The access-
// control panels hold a TDoorList of TPanelDoor; the record-based panel a TDoorList of
// TSolvanta_PanelDoor and a TVirtualDoorList for the doors of its door-controller modules that
// are none of its programmed doors. The panels convert doors to and from their programming
// images; a door holds values only.
//
// A door list saves itself in the item-list stored form (item_list_stream.h): each door is
// its class name and one object block of its published properties. The record-based door's
// options are not streamed (the family's records carry them).
//
// AccessModule is a reference: the module belongs to the panel's module list. Whoever frees
// a module calls TDoorList::ReleaseModule first.
#pragma once

#include <cstring>

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/pgms.h"
#include "panel/items/record_areas.h"
#include "panel/items/status_sets.h"
#include "panel/options/option_group.h"
#include "panel/options/owned_lists.h"
#include "panel/options/system_options_wq_groups.h"
#include "platform/guid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

class TPanelModule;
class TPanelDoor;

enum class TAccessMode : uint8_t {
  amOr, amKeypadACCKeyEnabled, amCardandCodeNeededToOpen, RestrictArming, RestrictDisarming,
};
using TAccessModes = netmsg::TNXSet<TAccessMode, uint8_t>;

// The panel's handler looks the module of a serial number up and stores it in Module (nil
// when it has none).
using TOnGetAccessModule = std::function<void(const std::string& DoorSerialNo, TPanelModule*& Module)>;
using TDoorNotifyEvent = std::function<void(TPanelDoor* PanelDoor)>;

// Stores Value when it differs from Field once both are trimmed of blanks and control
// characters (#0 to #32) at both ends; the untrimmed value is stored. True when it did.
template <class Text>
bool StoreTrimmedText(Text& Field, const Text& Value) {
  using View = std::basic_string_view<typename Text::value_type>;
  // A text written back as it was read is the same to the character: no trimming needed (its
  // bytes compared at once; the character traits' compare of a wide text goes a character at
  // a time).
  const bool same = Field.size() == Value.size() &&
                    std::memcmp(Field.data(), Value.data(), Field.size() * sizeof(typename Text::value_type)) == 0;
  if (same || TrimBlanks(View(Field)) == TrimBlanks(View(Value))) return false;
  Field = Value;
  return true;
}

// The area flags of a door or keypad entry: each flag that differs is stored and marks
// Object (one mark per differing flag).
void StoreAreaFlags(foundation::THalvionObject& Object, TSolvantaPartitionOptions& Field,
                    const TSolvantaPartitionOptions& Value);

class TPanelDoor : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelDoor, foundation::TCustomHalvionObject)
 public:
  // Not used, not active; serial "00000000", the null module GUID, status {dsDisabled}.
  TPanelDoor();
  explicit TPanelDoor(foundation::IHvxIntfBase* OwnerObject) : TPanelDoor() { SetOwner(OwnerObject); }

  // ---- Published, in stream order after the custom object's.
  // The item's number; stored without a change mark.
  uint32_t DoorNo() const { return No; }
  void SetDoorNo(uint32_t Value) { No = Value; }
  const std::u16string& DoorLabel() const { return FDoorLabel; }
  // Compared trimmed, stored as given.
  void SetDoorLabel(const std::u16string& Value);
  const std::string& DoorSerialNo() const { return FDoorSerialNo; }
  // A different serial is stored; one that is not "00000000", "FFFFFFFF" or blank makes the
  // door used; OnGetAccessModule is asked for the module; the door is marked.
  void SetDoorSerialNo(const std::string& Value);
  TAccessModes AccessModes() const { return FAccessModes; }
  void SetAccessModes(TAccessModes Value);
  const std::string& Location() const { return FLocation; }
  void SetLocation(const std::string& Value);
  const std::u16string& ModuleGUIDStr() const { return FModuleGUIDStr; }
  // A different text is parsed first: one that is not a GUID raises foundation::
  // EConvertError and changes nothing; otherwise text and ModuleGuid are stored, marked.
  void SetModuleGUIDStr(const std::u16string& Value);

  // ---- Public.
  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  // A different GUID is stored with its text form; marked.
  void SetModuleGuid(const platform::Guid& Value);
  TDoorsStatus DoorStatus() const { return FDoorStatus; }
  void SetDoorStatus(TDoorsStatus Value);
  const foundation::AnsiString& LCDDoorLabel() const { return FLCDDoorLabel; }
  // Keypad character codes; compared trimmed, stored without a change mark.
  virtual void SetLCDDoorLabel(const foundation::AnsiString& Value);
  // Not owned; set by OnGetAccessModule and Assign, cleared by TDoorList::ReleaseModule.
  TPanelModule* AccessModule = nullptr;
  TOnGetAccessModule OnGetAccessModule;
  TDoorNotifyEvent OnDeletedDoor;
  TDoorNotifyEvent OnAddDoor;

  // The custom object's copy; from another door also its serial, labels, module reference
  // and GUID, status, location, access modes and OnGetAccessModule (no marks, no events).
  void Assign(const netmsg::TPersistent& Source) override;
  // The custom object's rule, then, while the door is marked changed, OnAddDoor (used) or
  // OnDeletedDoor (not used): a door already marked fires again on an equal value.
  void SetUsed(bool Value) override;
  // False here.
  virtual bool CopyFrom(const TPanelDoor* Source) { return false; }

 protected:
  TAccessModes FAccessModes;

 private:
  std::u16string FDoorLabel;
  std::string FDoorSerialNo = "00000000";
  std::string FLocation;
  std::u16string FModuleGUIDStr;
  platform::Guid FModuleGuid{};
  TDoorsStatus FDoorStatus{TDoorStatus::dsDisabled};
  foundation::AnsiString FLCDDoorLabel;
};

class TDoorList : public foundation::THalvionObjectList {
  NX_CLASS(TDoorList, foundation::THalvionObjectList)
 public:
  TDoorList();
  explicit TDoorList(foundation::IHvxIntfBase* OwnerObject) : TDoorList() { SetOwner(OwnerObject); }

  int32_t LabelLength = 0;
  TDoorNotifyEvent OnDeletedDoor;
  TDoorNotifyEvent OnAddDoor;

  // A new door whose add and delete events reach the list's.
  foundation::THalvionObject* AddNewItem() override;
  TPanelDoor* GetItem(int Index) const override {
    return dynamic_cast<TPanelDoor*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TPanelDoor> AItem) {
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));
  }
  // Each door takes the source door at its index; a source shorter than the list raises
  // the list's index error after the doors it has were taken.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Fresh doors of the source doors' classes; from another door list each then takes the
  // source door at its index ("TDoorList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Clears AccessModule on every door that holds Module; called before Module is freed.
  void ReleaseModule(const TPanelModule* Module);

  // The stored form. Loading clears the list; another list class's stream loads nothing.
  // Only registered classes derived from TPanelDoor are made: any other name ends the load
  // with the reader's error (netmsg::EReadError) naming the class, keeping the doors read
  // before; so does a stream cut short.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
};

// The doors of the record-based panel's door-controller modules that are none of its
// programmed doors; kept apart from the programmed doors, otherwise a door list.
class TVirtualDoorList : public TDoorList {
  NX_CLASS(TVirtualDoorList, TDoorList)
 public:
  TVirtualDoorList() = default;
  explicit TVirtualDoorList(foundation::IHvxIntfBase* OwnerObject) : TVirtualDoorList() { SetOwner(OwnerObject); }
};

// ---- The record-based family's door -------------------------------------------------------------

enum class TReaderLocation : uint8_t { rl_Out, rl_In };
enum class TLedIntensity : uint8_t { li_25, li_50, li_75, li_100 };
enum class TDoorAlarmType : uint8_t { da_Silent, da_Audible };
enum class TDoorAlarmFollowType : uint8_t { daf_AlarmRestore, daf_BeepTimer };
enum class TFeedBackMode : uint8_t { fm_Visual, fm_VisualAndAudible };
enum class TCardPINOption_V3_00 : uint8_t { cpo_CardOnly, cpo_PINOnly, cpo_CardAndPIN, cpo_CardOrPIN };

#define HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS2(X)                                                     \
  X(bool, LeftOpenPreAlarm, false, public, virt)                                                  \
  X(bool, LeftOpenAlarm, false, public, virt)                                                     \
  X(TDoorAlarmType, LeftOpenAlarmType, TDoorAlarmType::da_Silent, public, virt)                   \
  X(TDoorAlarmFollowType, LeftOpenRestore, TDoorAlarmFollowType::daf_AlarmRestore, public, virt)  \
  X(bool, ForcedOpenAlarm, false, public, virt)                                                   \
  X(TDoorAlarmType, ForcedOpenAlarmType, TDoorAlarmType::da_Silent, public, virt)                 \
  X(TDoorAlarmFollowType, ForcedOpenRestore, TDoorAlarmFollowType::daf_AlarmRestore, public, virt)

#define HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS3(X)                                  \
  X(TFeedBackMode, FeedbackType, TFeedBackMode::fm_Visual, public, virt)       \
  X(bool, ShowsAccessGranted, false, public, virt)                             \
  X(bool, DisplaysPartitionStatus, false, public, virt)                        \
  X(bool, SoundsPartitionStatus, false, public, virt)                          \
  X(bool, UnlockDoorOnREX, false, public, virt)                                \
  X(bool, CardActivatesUnlockSchedule, false, public, virt)                    \
  X(bool, DoorRelocksOn, false, public, virt)                                  \
  X(bool, UnlockDoorOnFireAlarm, false, public, virt)

// The fields of group 4 a door copies directly; LocateFeedback goes through its setter.
#define HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4_DIRECT(X)                                        \
  X(TCardPINOption_V3_00, CardPinOption, TCardPINOption_V3_00::cpo_CardOnly, public, virt)  \
  X(bool, SAS, false, public, virt)                                                         \
  X(bool, CommonArea, false, public, virt)                                                  \
  X(bool, SoftAntiPassback, false, public, virt)                                            \
  X(bool, HardAntiPassback, false, public, virt)
#define HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4(X) \
  HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4_DIRECT(X) \
  X(TFeedBackMode, LocateFeedback, TFeedBackMode::fm_Visual, public, virt)

#define HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS5(X)   \
  X(bool, ReOpenOnREX, false, public, virt)     \
  X(bool, UnlockOnShabbath, false, public, virt)

#define HRVS_SOLVANTA_DOOR_HARDWARE_OPTIONS(X)          \
  X(bool, ACSupervision, false, public, virt)           \
  X(bool, BATSupervision, false, public, virt)          \
  X(bool, BatteryChargingCurrent, false, public, virt)  \
  X(bool, RelayActivationEnergySave, false, public, virt) \
  X(bool, RelayStandbyEnergySave, false, public, virt)  \
  X(bool, EOLOnDoor, false, public, virt)               \
  X(bool, EOLOnRex, false, public, virt)                \
  X(bool, TamperRecognition, false, public, virt)

#define HRVS_SOLVANTA_DOOR_LOCKOUT_OPTIONS(X)              \
  X(bool, EnableLockoutCode, false, public, virt)          \
  X(bool, EnableLockoutCard, false, public, virt)          \
  X(bool, CodeRejectLockout, false, public, virt)          \
  X(bool, CardRejectLockout, false, public, virt)          \
  X(bool, AccessDisableLockout, false, public, virt)       \
  X(bool, UnassignedDoorLockout, false, public, virt)      \
  X(bool, OutOfScheduleDoorLockout, false, public, virt)   \
  X(bool, PartitionRefuseDoorLockout, false, public, virt)

HRVS_PLAIN_OPTION_GROUP(TSolvanta_DoorAccessOptions2, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS2)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_DoorAccessOptions3, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS3)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_DoorAccessOptions5, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS5)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_DoorHardwareOptions, HRVS_SOLVANTA_DOOR_HARDWARE_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_DoorLockoutOptions, HRVS_SOLVANTA_DOOR_LOCKOUT_OPTIONS)

class TSolvanta_DoorAccessOptions4 : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_DoorAccessOptions4, foundation::THalvionObject, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_DoorAccessOptions4)
  // Every field but LocateFeedback, copied without a change mark.
  void TakeDirectFields(const TSolvanta_DoorAccessOptions4& Source);
};

// The door's own values: module side, access side (sectors, schedule and door timers),
// power supply, and the four readers.
#define HRVS_SOLVANTA_DOOR_MODULE_DOOR(X)     \
  X(uint32_t, DoorInputNo, 0, public, plain)  \
  X(uint32_t, ModuleDoorNo, 0, public, plain)
#define HRVS_SOLVANTA_DOOR_ACCESS_SIDE(X)                     \
  X(uint32_t, InternalSectorNo, 0, public, plain)             \
  X(uint32_t, ExternalSectorNo, 0, public, plain)             \
  X(uint32_t, UnlockScheduleGroup, 256, public, plain)        \
  X(uint32_t, DoorUnlockPeriod, 0, public, plain)             \
  X(uint32_t, DoorUnlockPeriodExtension, 0, public, plain)    \
  X(uint32_t, DoorLeftOpenInterval, 0, public, plain)         \
  X(uint32_t, DoorLeftOpenPreAlarmTimer, 0, public, plain)    \
  X(uint32_t, BeepTimerDoorLeftOpenAlarm, 0, public, plain)   \
  X(uint32_t, BeepTimerDoorForcedAlarm, 0, public, plain)     \
  X(uint32_t, REXUnlockPeriod, 0, public, plain)              \
  X(uint32_t, StayLockDelay, 0, public, plain)                \
  X(uint32_t, AntiPassbackTimer, 0, public, plain)            \
  X(uint32_t, UnlockDelayOnFireAlarm, 0, public, plain)       \
  X(uint32_t, CodeLockCounter, 0, public, plain)              \
  X(uint32_t, CodeLockTimer, 0, public, plain)
#define HRVS_SOLVANTA_DOOR_POWER(X)                 \
  X(uint32_t, ACFailDelay, 0, public, plain)        \
  X(uint32_t, ACRestoreDelay, 0, public, plain)     \
  X(uint32_t, ActivationVoltage, 0, public, plain)  \
  X(uint32_t, StandbyVoltage, 0, public, plain)     \
  X(uint32_t, EnergySavingTime, 0, public, plain)
#define HRVS_SOLVANTA_DOOR_READER_(X, n)                                              \
  X(std::string, Reader##n##ID, "", public, plain)                                    \
  X(TReaderLocation, Reader##n##Location, TReaderLocation::rl_Out, public, plain)     \
  X(TLedIntensity, Reader##n##RedLEDIntensity, TLedIntensity::li_25, public, plain)   \
  X(TLedIntensity, Reader##n##GreenLEDIntensity, TLedIntensity::li_25, public, plain) \
  X(TLedIntensity, Reader##n##BlueLEDIntensity, TLedIntensity::li_25, public, plain)  \
  X(uint32_t, Reader##n##PiezoFrequency, 0, public, plain)                            \
  X(uint32_t, Reader##n##ConverterInput, 0, public, plain)                            \
  X(uint32_t, Reader##n##PiezoVolume, 0, public, plain)                               \
  X(uint32_t, Reader##n##Mode1_2Color, 0, public, plain)                              \
  X(uint32_t, Reader##n##Mode3_4Color, 0, public, plain)                              \
  X(uint32_t, Reader##n##Mode5_6Color, 0, public, plain)                              \
  X(uint32_t, Reader##n##Mode7_8Color, 0, public, plain)
#define HRVS_SOLVANTA_DOOR_READERS(X) \
  HRVS_SOLVANTA_DOOR_READER_(X, 1) HRVS_SOLVANTA_DOOR_READER_(X, 2) HRVS_SOLVANTA_DOOR_READER_(X, 3) \
  HRVS_SOLVANTA_DOOR_READER_(X, 4)
#define HRVS_SOLVANTA_DOOR(X)        \
  HRVS_SOLVANTA_DOOR_MODULE_DOOR(X)  \
  HRVS_SOLVANTA_DOOR_ACCESS_SIDE(X)  \
  HRVS_SOLVANTA_DOOR_POWER(X)        \
  HRVS_SOLVANTA_DOOR_READERS(X)

class TSolvanta_PanelDoor : public TPanelDoor {
  HRVS_OPTION_CLASS(TSolvanta_PanelDoor, TPanelDoor, HRVS_SOLVANTA_DOOR)
 public:
  TSolvanta_PanelDoor();
  explicit TSolvanta_PanelDoor(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_PanelDoor() {
    SetOwner(OwnerObject);
  }
  ~TSolvanta_PanelDoor() override;

  // Owned, with the door as owner: a change inside marks the door. The setters take the
  // given group's values when the held group finds it different, and mark the door.
  TSolvanta_DoorAccessOptions2& DoorAccessOptions2() const { return *FDoorAccessOptions2; }
  TSolvanta_DoorAccessOptions3& DoorAccessOptions3() const { return *FDoorAccessOptions3; }
  TSolvanta_DoorAccessOptions4& DoorAccessOptions4() const { return *FDoorAccessOptions4; }
  TSolvanta_DoorAccessOptions5& DoorAccessOptions5() const { return *FDoorAccessOptions5; }
  TSolvanta_DoorLockoutOptions& LockoutOptions() const { return *FLockoutOptions; }
  TSolvanta_DoorHardwareOptions& HardwareOptions() const { return *FHardwareOptions; }
  TSolvanta_PGM& DoorPGM() const { return *FDoorPGM; }
  void SetDoorAccessOptions2(const TSolvanta_DoorAccessOptions2* Value) { TakeGroup(*FDoorAccessOptions2, Value); }
  void SetDoorAccessOptions3(const TSolvanta_DoorAccessOptions3* Value) { TakeGroup(*FDoorAccessOptions3, Value); }
  void SetDoorAccessOptions4(const TSolvanta_DoorAccessOptions4* Value) { TakeGroup(*FDoorAccessOptions4, Value); }
  void SetDoorAccessOptions5(const TSolvanta_DoorAccessOptions5* Value) { TakeGroup(*FDoorAccessOptions5, Value); }
  void SetLockoutOptions(const TSolvanta_DoorLockoutOptions* Value) { TakeGroup(*FLockoutOptions, Value); }
  void SetHardwareOptions(const TSolvanta_DoorHardwareOptions* Value) { TakeGroup(*FHardwareOptions, Value); }
  void SetDoorPGM(const TSolvanta_PGM* Value) { TakeGroup(*FDoorPGM, Value); }

  // Flag i: area i + 1 (StoreAreaFlags).
  const TSolvantaPartitionOptions& AreaAssignment() const { return FAreaAssignment; }
  void SetAreaAssignment(const TSolvantaPartitionOptions& Value) { StoreAreaFlags(*this, FAreaAssignment, Value); }

  // Assign: the door's copy, then from another record-based door both feature parts.
  // IsDifferent: the object root's (numbers only).
  // The handler is also given to the seven owned objects.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // Keeps its own GUID, number, position, record number and label; takes the rest. False
  // for a door of another class.
  bool CopyFrom(const TPanelDoor* Source) override;
  // The module side: input and module door numbers, output and hardware options, power
  // values and the four readers; no marks.
  virtual void AssignVirtualDoorFeatures(const TSolvanta_PanelDoor& Source);
  // The access side: input and module door numbers, access modes, the access and lockout
  // groups (LocateFeedback through its setter, so a different one marks the door), sectors,
  // area flags, unlock schedule and door timers.
  virtual void AssignDoorFeatures(const TSolvanta_PanelDoor& Source);

 private:
  template <class G>
  void TakeGroup(G& Held, const G* Value) {
    if (TakeIfDifferent(Held, Value)) SetChanged(true);
  }

  TSolvantaPartitionOptions FAreaAssignment{};
  std::unique_ptr<TSolvanta_DoorAccessOptions2> FDoorAccessOptions2;
  std::unique_ptr<TSolvanta_DoorAccessOptions3> FDoorAccessOptions3;
  std::unique_ptr<TSolvanta_DoorAccessOptions4> FDoorAccessOptions4;
  std::unique_ptr<TSolvanta_DoorAccessOptions5> FDoorAccessOptions5;
  std::unique_ptr<TSolvanta_DoorLockoutOptions> FLockoutOptions;
  std::unique_ptr<TSolvanta_DoorHardwareOptions> FHardwareOptions;
  std::unique_ptr<TSolvanta_PGM> FDoorPGM;
};

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TAccessMode, "amOr", "amKeypadACCKeyEnabled", "amCardandCodeNeededToOpen", "RestrictArming",
              "RestrictDisarming");
}  // namespace netmsg
