// The BXN34 two-door controller (family 97 on the record-based panel, product 173). It maps no
// image: its programming is held in its two door objects, and the record-based panel keeps
// the same settings in its own door records. FillModule and UpdateModule only raise events;
// the panel's handlers copy each door between the two forms with ConvertFromDoor and
// ConvertToDoor. The four card readers' serial numbers come from the panel through
// OnGetReadersSN. UseInternalMapping plays no part.
//
// The access options, door settings, lock-out options, sectors and area assignments of a door
// are held and copied only: no conversion exchanges them with the panel's doors.
#pragma once

#include "panel/items/doors.h"
#include "panel/modules/bus/access_module.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panel {

class TKRN6_BXN34;
class TDoor_KRN6_BXN34;

// The owner appends the readers' serial numbers to SNStrings.
using TOnGetReadersSN = std::function<void(TKRN6_BXN34* Sender, std::vector<std::string>& SNStrings)>;
// The owner loads the default door settings into the module.
using TOnSetBXN34ToDefault = std::function<void(TKRN6_BXN34* Sender)>;

#define HRVS_BXN34_ACCESS_OPTIONS1(X)              \
  X(bool, AndORMode, false, public, plain)         \
  X(bool, UserCodeAccess, false, public, plain)    \
  X(bool, CardCodeAccess, false, public, plain)    \
  X(bool, BlockArming, false, public, plain)       \
  X(bool, BlockDisarming, false, public, plain)    \
  X(bool, FutureUse5, false, public, plain)        \
  X(bool, FutureUse6, false, public, plain)        \
  X(bool, FutureUse7, false, public, plain)
#define HRVS_BXN34_ACCESS_OPTIONS2(X) X(bool, FutureUse7, false, public, plain)
#define HRVS_BXN34_ACCESS_OPTIONS3(X)                                                \
  X(TFeedBackMode, ReaderFeedbackType, TFeedBackMode::fm_Visual, public, plain)      \
  X(bool, ReaderShowsAccessGranted, false, public, plain)                            \
  X(bool, ReaderDisplaysPartitions, false, public, plain)                            \
  X(bool, ReaderSoundsPartition, false, public, plain)                               \
  X(bool, UnlockDoorOnREX, false, public, plain)                                     \
  X(bool, CardActivatesUnlockSchedule, false, public, plain)                         \
  X(bool, DoorRelocks, false, public, plain)                                         \
  X(bool, UnlockDoorOnFireAlarm, false, public, plain)
#define HRVS_BXN34_ACCESS_OPTIONS4(X)                                                          \
  X(TCardPINOption_V3_00, CardPINOption, TCardPINOption_V3_00::cpo_CardOnly, public, plain)    \
  X(bool, SAS, false, public, plain)                                                           \
  X(bool, CommonArea, false, public, plain)                                                    \
  X(bool, SoftAntiPassback, false, public, plain)                                              \
  X(bool, HardAntiPassback, false, public, plain)                                              \
  X(TFeedBackMode, LocateFeedbackOnReader, TFeedBackMode::fm_Visual, public, plain)
#define HRVS_BXN34_ACCESS_OPTIONS5(X)             \
  X(bool, ReOpenOnREX, false, public, plain)      \
  X(bool, UnlockOnShabbath, false, public, plain) \
  X(bool, FutureUse2, false, public, plain)       \
  X(bool, FutureUse3, false, public, plain)       \
  X(bool, FutureUse4, false, public, plain)       \
  X(bool, FutureUse5, false, public, plain)       \
  X(bool, FutureUse6, false, public, plain)       \
  X(bool, FutureUse7, false, public, plain)
#define HRVS_BXN34_LOCKOUT_OPTIONS(X)                      \
  X(bool, EnableLockOutCode, false, public, plain)         \
  X(bool, EnableLockOutCard, false, public, plain)         \
  X(bool, LockOutonCodeReject, false, public, plain)       \
  X(bool, LockOutonCardReject, false, public, plain)       \
  X(bool, LockOutonAccessDisable, false, public, plain)    \
  X(bool, LockOutonDoornotAssigned, false, public, plain)  \
  X(bool, LockOutonOutofSchedule, false, public, plain)    \
  X(bool, LockOutonPartitionRefuse, false, public, plain)
#define HRVS_BXN34_DOOR_SETTINGS(X)                          \
  X(uint8_t, UnlockScheduleGroup, 0, public, plain)          \
  X(uint8_t, DoorUnlockPeriod, 0, public, plain)             \
  X(uint8_t, DoorUnlockPeriodExtension, 0, public, plain)    \
  X(uint8_t, DoorLeftOpenInterval, 0, public, plain)         \
  X(uint8_t, DoorLeftOpenPreAlarmTimer, 0, public, plain)    \
  X(uint8_t, BeepTimerDoorLeftOpenAlarm, 0, public, plain)   \
  X(uint8_t, BeepTimerDoorForcedAlarm, 0, public, plain)     \
  X(uint8_t, REXUnlockPeriod, 0, public, plain)              \
  X(uint8_t, StayLockDelay, 0, public, plain)                \
  X(uint8_t, AntiPassbackTimer, 0, public, plain)            \
  X(uint8_t, CodeLockCounter, 0, public, plain)              \
  X(uint8_t, CodeLockTimer, 0, public, plain)
#define HRVS_BXN34_HARDWARE_OPTIONS(X)                           \
  X(bool, ACSupervision, false, public, plain)                   \
  X(bool, BatteryChargingCurrent, false, public, plain)          \
  X(bool, EnergySavingOnRelayActivation, false, public, plain)   \
  X(bool, EnergySavingOnRelayStandby, false, public, plain)      \
  X(bool, BATSupervision, false, public, plain)                  \
  X(bool, EOLOnDoor, false, public, plain)                       \
  X(bool, EOLOnRex, false, public, plain)                        \
  X(bool, TamperRecognition, false, public, plain)
#define HRVS_BXN34_HARDWARE_SETTINGS(X)               \
  X(uint8_t, ACFailDelay, 0, public, plain)           \
  X(uint8_t, ACRestoreDelay, 0, public, plain)        \
  X(uint8_t, ActivationVoltage, 0, public, plain)     \
  X(uint8_t, StandbyVoltage, 0, public, plain)        \
  X(uint8_t, EnergySavingTime, 0, public, plain)
#define HRVS_OBJECT_READER(X)                                                        \
  X(std::string, ReaderID, "", public, plain)                                        \
  X(TLedIntensity, RedLEDIntensity, TLedIntensity::li_25, public, plain)             \
  X(TLedIntensity, GreenLEDIntensity, TLedIntensity::li_25, public, plain)           \
  X(TLedIntensity, BlueLEDIntensity, TLedIntensity::li_25, public, plain)            \
  X(uint8_t, PiezoFrequency, 0, public, plain)                                       \
  X(uint8_t, ConverterInput, 0, public, plain)                                       \
  X(uint8_t, PiezoVolume, 0, public, plain)                                          \
  X(TReaderLocation, ReaderLocation, TReaderLocation::rl_Out, public, plain)
#define HRVS_BXN34_PGM(X)                           \
  X(bool, DeactivationAfter, false, public, plain)  \
  X(bool, ShutDownOnACFail, false, public, plain)

// The option objects: every setter stores a different value and marks the object (and
// through its owner the door); Assign copies the parent's part, then these fields (and the
// owned object of the settings) from a source of the same class, without marks.
#define HRVS_BXN34_OPTION(Class, Parent, LIST)          \
  class Class : public Parent {                         \
    HRVS_OPTION_CLASS(Class, Parent, LIST)              \
   public:                                              \
    HRVS_OPTION_CONSTRUCTORS(Class)                     \
  };

HRVS_BXN34_OPTION(TBXN34_Access_Options1, foundation::THalvionObject, HRVS_BXN34_ACCESS_OPTIONS1)
HRVS_BXN34_OPTION(TBXN34_Access_Options2, TKRN6_ACM_GeneralOption2, HRVS_BXN34_ACCESS_OPTIONS2)
HRVS_BXN34_OPTION(TBXN34_Access_Options3, foundation::THalvionObject, HRVS_BXN34_ACCESS_OPTIONS3)
HRVS_BXN34_OPTION(TBXN34_Access_Options4, foundation::THalvionObject, HRVS_BXN34_ACCESS_OPTIONS4)
HRVS_BXN34_OPTION(TBXN34_Access_Options5, foundation::THalvionObject, HRVS_BXN34_ACCESS_OPTIONS5)
HRVS_BXN34_OPTION(TBXN34_LockOut_Options, foundation::THalvionObject, HRVS_BXN34_LOCKOUT_OPTIONS)

class TBXN34_Door_Settings : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TBXN34_Door_Settings, foundation::THalvionObject, HRVS_BXN34_DOOR_SETTINGS)
 public:
  TBXN34_Door_Settings();
  explicit TBXN34_Door_Settings(foundation::IHvxIntfBase* OwnerObject) : TBXN34_Door_Settings() {
    SetOwner(OwnerObject);
  }
  ~TBXN34_Door_Settings() override;
  TBXN34_LockOut_Options& LockoutOptions() const { return *FLockoutOptions; }

 private:
  std::unique_ptr<TBXN34_LockOut_Options> FLockoutOptions;
};

class TBXN34_Hardware_Options : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TBXN34_Hardware_Options, foundation::THalvionObject, HRVS_BXN34_HARDWARE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TBXN34_Hardware_Options)
  friend class TDoor_KRN6_BXN34;
};

class TBXN34_Hardware_Settings : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TBXN34_Hardware_Settings, foundation::THalvionObject, HRVS_BXN34_HARDWARE_SETTINGS)
 public:
  TBXN34_Hardware_Settings();
  explicit TBXN34_Hardware_Settings(foundation::IHvxIntfBase* OwnerObject) : TBXN34_Hardware_Settings() {
    SetOwner(OwnerObject);
  }
  ~TBXN34_Hardware_Settings() override;
  TBXN34_Hardware_Options& HardwareOptions() const { return *FHardwareOptions; }
  friend class TDoor_KRN6_BXN34;

 private:
  std::unique_ptr<TBXN34_Hardware_Options> FHardwareOptions;
};

// A card reader of a door; its identifier is a short text (at most 255 characters).
class TObjectReader : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TObjectReader, foundation::THalvionObject, HRVS_OBJECT_READER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TObjectReader)
  friend class TDoor_KRN6_BXN34;
};

// The door's output: an upgrade output with the deactivation-after and AC-fail shutdown flags.
class TBXN34_PGM : public TACMUpgrade_PGM {
  HRVS_OPTION_CLASS(TBXN34_PGM, TACMUpgrade_PGM, HRVS_BXN34_PGM)
 public:
  HRVS_OPTION_CONSTRUCTORS(TBXN34_PGM)
};

// The door's event catalogue: 192 zones, 32 doors and 32 key switches, no event group.
class TBXN34_EventList : public TACM_EventList {
  NX_CLASS(TBXN34_EventList, TACM_EventList)
 public:
  TBXN34_EventList();
  explicit TBXN34_EventList(foundation::IHvxIntfBase* OwnerObject) : TBXN34_EventList() { SetOwner(OwnerObject); }
  void InitializeCounts() override;
};

class TObjectReaderList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TObjectReaderList, TObjectReader)
 public:
  virtual void AddItems(int n);
};

// One door of the BXN34: one used output, two readers (reader 1 inside, reader 2 outside),
// 32 area assignments, the option objects. A plain object: no class derives from it, so its
// constructor makes its items itself.
class TDoor_KRN6_BXN34 final : public foundation::TCustomHalvionObject {
  NX_CLASS(TDoor_KRN6_BXN34, foundation::TCustomHalvionObject)
 public:
  TDoor_KRN6_BXN34();
  explicit TDoor_KRN6_BXN34(foundation::IHvxIntfBase* OwnerObject) : TDoor_KRN6_BXN34() { SetOwner(OwnerObject); }
  ~TDoor_KRN6_BXN34() override;

  // The number of the panel door this door stands for; -1 until the owner's fill sets it.
  // Written directly, no change mark.
  int32_t DoorNo = -1;
  TPGMList& PGMList() const { return *FPGMList; }
  TBXN34_PGM& PGM() const { return *dynamic_cast<TBXN34_PGM*>(FPGMList->GetItem(0)); }
  int32_t NbrPartitions() const { return FNbrPartitions; }
  // Area Index from 1 to NbrPartitions; outside that false, and a write there changes nothing.
  bool GetAreaAssignment(int64_t Index) const;
  void SetAreaAssignment(int64_t Index, bool Value);
  const std::vector<std::string>& ReaderSNList() const { return FReaderSNList; }
  HRVS_ACM_OPTION(uint8_t, InternalSector)
  HRVS_ACM_OPTION(uint8_t, ExternalSector)
  TObjectReaderList& ReaderList() const { return *FReaderList; }
  TBXN34_EventList& EventList() const { return *FEventList; }
  TBXN34_Access_Options1& Access_Options1() const { return *FAccess_Options1; }
  TBXN34_Access_Options2& Access_Options2() const { return *FAccess_Options2; }
  TBXN34_Access_Options3& Access_Options3() const { return *FAccess_Options3; }
  TBXN34_Access_Options4& Access_Options4() const { return *FAccess_Options4; }
  TBXN34_Access_Options5& Access_Options5() const { return *FAccess_Options5; }
  TBXN34_Door_Settings& DoorSettings() const { return *FDoorSettings; }
  TBXN34_Hardware_Settings& HardwareSettings() const { return *FHardwareSettings; }

  // The custom object's copy; from another BXN34 door also the area assignments and sectors
  // (without marks), the option objects, the output, readers and event lists and the reader
  // serial list. Not DoorNo.
  void Assign(const netmsg::TPersistent& Source) override;

  // Into the panel's door: a door marked changed marks the panel door first; then the
  // output, the hardware options and settings and both readers through the panel door's
  // setters (the output's events by their copy). Nothing for a null door.
  void ConvertToDoor(TSolvanta_PanelDoor* Door) const;
  // From the panel's door: DoorNo := its number; the output through this door's setters (the
  // events by their copy); the hardware options and settings and the readers stored
  // directly, each wider number taken to its low 8 bits. Nothing for a null door.
  void ConvertFromDoor(const TSolvanta_PanelDoor* Door);

 private:
  void CreateDoorItems();
  void InitAreaAssignment();

  std::unique_ptr<TPGMList> FPGMList;
  std::vector<bool> FAreaAssignment;
  std::vector<std::string> FReaderSNList;
  int32_t FNbrPartitions = 0;
  uint8_t FInternalSector = 0;
  uint8_t FExternalSector = 0;
  std::unique_ptr<TObjectReaderList> FReaderList;
  std::unique_ptr<TBXN34_EventList> FEventList;
  std::unique_ptr<TBXN34_Access_Options1> FAccess_Options1;
  std::unique_ptr<TBXN34_Access_Options2> FAccess_Options2;
  std::unique_ptr<TBXN34_Access_Options3> FAccess_Options3;
  std::unique_ptr<TBXN34_Access_Options4> FAccess_Options4;
  std::unique_ptr<TBXN34_Access_Options5> FAccess_Options5;
  std::unique_ptr<TBXN34_Door_Settings> FDoorSettings;
  std::unique_ptr<TBXN34_Hardware_Settings> FHardwareSettings;
};

// The BXN34's doors in door-input order (door input n is item n - 1).
class TBXN34DoorList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TBXN34DoorList, TDoor_KRN6_BXN34)
 public:
  virtual void AddItems(int n);
};

class TKRN6_BXN34 final : public TAccessModule {
  NX_CLASS(TKRN6_BXN34, TAccessModule)
 public:
  // Module name "MD-BXN34", internal mapping off, two doors (a change of either marks the
  // module), an empty reader serial list.
  TKRN6_BXN34();
  ~TKRN6_BXN34() override;

  TBXN34DoorList& DoorList() const { return *FDoorList; }
  int32_t NbrDoors() const { return FDoorList->Count(); }
  const std::vector<std::string>& ReadersSNList() const { return FReadersSNList; }
  TOnGetReadersSN OnGetReadersSN;
  TOnSetBXN34ToDefault OnSetBXN34ToDefault;
  // Copied by Assign; nothing raises it.
  foundation::TNotifyEvent FTestChanged;

  // Only from another BXN34: the doors (their DoorNo stays -1) and FTestChanged; the module
  // part is not copied.
  void Assign(const netmsg::TPersistent& Source) override;
  // The module's step (OnModuleFilled); the reader serial list is emptied and the owner asked
  // for the serials; with four or more, the readers' identifiers are taken from the first
  // four (door 1 reader 1, door 2 reader 1, door 1 reader 2, door 2 reader 2); fewer change
  // no identifier; then OnFillModule. No image is read.
  void FillModule() override;
  // The module's step: OnUpdateModule, once. No image is written.
  void UpdateModule() override;
  // With OnSetBXN34ToDefault: raises it, then UpdateModule; true. Without: false, nothing
  // changed.
  using TPanelModule::LoadFactoryDefault;
  bool LoadFactoryDefault() override;
  // From a module of exactly this class: that module is filled from its owner first, then
  // copied, then this module is updated; true. Otherwise false, nothing changed.
  bool PasteModuleProgramming(const TPanelModule* Module) override;

 private:
  void CreateDoors();
  void AssignReaderIDs();

  std::unique_ptr<TBXN34DoorList> FDoorList;
  std::vector<std::string> FReadersSNList;
};

}  // namespace panel
