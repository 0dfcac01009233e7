// The BXN33 two-door controller (family 97 on every panel but the record-based one). Each
// door is a whole single-door controller object (TKRN6_BXN32) with a few door-level
// additions, made by class name through the creator so that its making steps run. The
// programming of both doors lies in the controller's own image: the "Map_KRN6BXN33_" keys
// describe the first door's block, and each further door's block lies 256 bytes after the one
// before (the second door's copy of address 16 is 272; its last field lies at 406). The
// controller sets no image size: a write into the second block grows an image that ends
// before it. The doors' own images, names and default files are not used: they hold values.
//
// The second interval's days of the unlock schedule have no known address (the layout puts
// them on the minute of the second interval's stop time): they are neither read nor written,
// and that byte keeps the minute. Safe-mode card numbers and access codes are secrets of the
// site: they never reach a log or an error text.
#pragma once

#include "panel/modules/bus/krn6_bxn.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

// The flags of byte 17 of a door block; the tamper flag it inherits has no place there.
class TKRN6_BXN33_GeneralOption1 : public TKRN6_ACM_GeneralOption1 {
  NX_CLASS(TKRN6_BXN33_GeneralOption1, TKRN6_ACM_GeneralOption1)
 public:
  TKRN6_BXN33_GeneralOption1() = default;
  explicit TKRN6_BXN33_GeneralOption1(foundation::IHvxIntfBase* OwnerObject) : TKRN6_BXN33_GeneralOption1() {
    SetOwner(OwnerObject);
  }
};

// The flags of byte 56. Assign is the object root's: the flags are not copied.
#define HRVS_KRN6_BXN33_SPECIAL_OPTIONS(X) \
  X(bool, UnlockOnShabat, false, public, plain) \
  X(bool, ReOpenOnREX, false, public, plain)    \
  X(bool, FutureUse2, false, public, plain)     \
  X(bool, FutureUse3, false, public, plain)     \
  X(bool, FutureUse4, false, public, plain)     \
  X(bool, FutureUse5, false, public, plain)     \
  X(bool, FutureUse6, false, public, plain)     \
  X(bool, FutureUse7, false, public, plain)

class TKRN6_BXN33_SpecialOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRN6_BXN33_SpecialOptions, foundation::THalvionObject, HRVS_KRN6_BXN33_SPECIAL_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN6_BXN33_SpecialOptions)
};

// The flags of byte 147; Assign as the special options'.
#define HRVS_KRN6_BXN33_ENERGY_SAVING_OPTIONS(X) \
  X(bool, SavingForLocks, false, public, plain)  \
  X(bool, FutureUse1, false, public, plain)      \
  X(bool, FutureUse2, false, public, plain)      \
  X(bool, FutureUse3, false, public, plain)      \
  X(bool, FutureUse4, false, public, plain)      \
  X(bool, FutureUse5, false, public, plain)      \
  X(bool, FutureUse6, false, public, plain)      \
  X(bool, FutureUse7, false, public, plain)

class TKRN6_BXN33_EnergySavingOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRN6_BXN33_EnergySavingOptions, foundation::THalvionObject,
                    HRVS_KRN6_BXN33_ENERGY_SAVING_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN6_BXN33_EnergySavingOptions)
};

// One door of the BXN33: eight partitions, one unlock schedule, one output, eight safe-mode
// cards and eight safe-mode access codes (24-bit values). Its GeneralOption1 is its own
// object; the inherited one (reached through TKRN6_ACM) still exists and is not mapped.
// Assign is the inherited one: the door's own option objects, codes and bytes are not copied.
class TDoor_KRN6_BXN33 : public TKRN6_BXN32 {
  NX_CLASS(TDoor_KRN6_BXN33, TKRN6_BXN32)
 public:
  TDoor_KRN6_BXN33();
  ~TDoor_KRN6_BXN33() override;

  TKRN6_BXN33_GeneralOption1& GeneralOption1() const { return *FGeneralOption1; }
  TKRN6_BXN33_SpecialOptions& SpecialOptions() const { return *FSpecialOptions; }
  TKRN6_BXN33_EnergySavingOptions& EnergySavingOptions() const { return *FEnergySavingOptions; }
  uint32_t NbrAccessCode() const { return FNbrAccessCode; }
  // Code CodeNo from 1 to NbrAccessCode; outside that 0, and a write there changes nothing.
  uint32_t GetAccessCode(uint32_t CodeNo) const;
  void SetAccessCode(uint32_t CodeNo, uint32_t Value);
  HRVS_ACM_OPTION(uint8_t, UnlockDelayOnFireAlarm)
  // Not published and without setters: written as they are, no change mark.
  uint8_t LockOutCounterForSafePIN = 0;
  uint8_t LockOutTimerForSafePIN = 0;
  uint8_t ActivationVoltage = 0;
  uint8_t StandbyVoltage = 0;
  uint8_t ActivationPeriod = 0;

  // The inherited eight partitions, then eight access codes, all 0.
  void InitPartitions() override;
  // The inherited items (schedule, output, four cards), then four more cards.
  void CreateModuleItems() override;

  // Reader group Group (1 to kBlockGroups, in the controller's order) from the door block at
  // Offset of Manager's current image, and its writer; any other group does nothing.
  static constexpr int kBlockGroups = 24;
  void FillBlockGroup(int Group, TEEpromManager& Manager, int32_t Offset);
  void UpdateBlockGroup(int Group, TEEpromManager& Manager, int32_t Offset);
  // Raises foundation::EConvertError naming DoorNo and the card (never its texts) when a
  // safe-mode card's family or number is not a number; nothing is written.
  void CheckSafeModeCards(int DoorNo) const;

 private:
  // The byte and flag fields a group reads and writes as they are, by their key's name.
  struct TByteField {
    int Group;
    const char* Name;
    uint8_t TDoor_KRN6_BXN33::*Field;
  };
  struct TFlagField {
    int Group;
    const char* Name;
    bool TDoor_KRN6_BXN33::*Field;
  };
  static const std::vector<TByteField>& ByteFields();
  static const std::vector<TFlagField>& FlagFields();
  void FillGroup(int Group);
  void UpdateGroup(int Group);

  std::unique_ptr<TKRN6_BXN33_GeneralOption1> FGeneralOption1;
  std::unique_ptr<TKRN6_BXN33_SpecialOptions> FSpecialOptions;
  std::unique_ptr<TKRN6_BXN33_EnergySavingOptions> FEnergySavingOptions;
  uint32_t FNbrAccessCode = 0;
  std::vector<uint32_t> FAccessCodes;
  uint8_t FUnlockDelayOnFireAlarm = 0;
};

// The BXN33's doors: AddItems appends doors made by class name through the creator.
class TACMDoorList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TACMDoorList, TDoor_KRN6_BXN33)
 public:
  virtual void AddItems(int n);
};

class TKRN6_BXN33 : public TAccessModule {
  NX_CLASS(TKRN6_BXN33, TAccessModule)
 public:
  // Two doors; a change of either marks the controller.
  TKRN6_BXN33();
  ~TKRN6_BXN33() override;

  TACMDoorList& DoorList() const { return *FDoorList; }
  int32_t NbrDoors() const { return FDoorList->Count(); }

  // The module part; from another BXN33 also the doors (without change marks).
  void Assign(const netmsg::TPersistent& Source) override;
  // With internal mapping: the module's step, then the 24 reader groups, each over the
  // doors in order.
  void FillModule() override;
  // With internal mapping: every safe-mode card is checked first (a card that is no number
  // raises and nothing is written, OnUpdateModule not raised), then the module's step and
  // the 24 writer groups.
  void UpdateModule() override;

 private:
  void CreateDoors();

  std::unique_ptr<TACMDoorList> FDoorList;
  int32_t FMappingDoorOffset = 256;
};

}  // namespace panel
