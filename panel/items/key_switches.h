// Key switches of the OLA access panels (an input of a bus module that arms, disarms or
// drives an output) and the virtual inputs of the Solvanta panels, with their lists. A
// key-switch list keeps only its labels and numbers in its own stream.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/items/record_areas.h"
#include "panel/items/zones.h"
#include "platform/guid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

enum class TKeySwitchStatus : uint8_t { kssDisabled, kssClosed, kssOpen };
enum class TKeySwitchType : uint8_t {
  kstDisabled, kstMomentary, kstMaintained, kstPGM, kstUtilityKeyEventOnOpen, kstUtilityKeyEventOnOpenAndClose,
  kstPanicPolice, kstPanicUrgency, kstPanicFire,
};
enum class TOlaKeySwitchType : uint8_t {
  ekstDisabled, ekstMomentary, ekstMaintained, ekstPGM, ekstUtilityKeyEventOnOpenAndClose, ekstPanicInputOption,
};
enum class TKeySwitchArmingOptions : uint8_t { ksaRegular, ksaStay, ksaForce, ksaInstant };

// The panel stores in Module the module object of the serial number.
using TOnGetKeySwitchModule = std::function<void(const std::string& KeySwitchSerialNo, TPanelModule*& Module)>;

class TKeySwitchOptions : public foundation::THalvionObject {
  NX_CLASS(TKeySwitchOptions, foundation::THalvionObject)
 public:
  TKeySwitchOptions() = default;
  explicit TKeySwitchOptions(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

  // Area k (1 to 8) assigned; any other k reads false and is not written.
  bool AssignKeyswitchToPartition(int k) const { return k >= 1 && k <= 8 && FPartitions[static_cast<size_t>(k - 1)]; }
  void SetAssignKeyswitchToPartition(int k, bool Value);
  bool DisarmOnly() const { return FDisarmOnly; }
  void SetDisarmOnly(bool Value) { StoreAndMark(*this, FDisarmOnly, Value); }
  bool DisarmOnlyIfStayInstantArmed() const { return FDisarmOnlyIfStayInstantArmed; }
  void SetDisarmOnlyIfStayInstantArmed(bool Value) { StoreAndMark(*this, FDisarmOnlyIfStayInstantArmed, Value); }
  bool ArmOnly() const { return FArmOnly; }
  void SetArmOnly(bool Value) { StoreAndMark(*this, FArmOnly, Value); }
  TKeySwitchArmingOptions ArmingMethod() const { return FArmingMethod; }
  void SetArmingMethod(TKeySwitchArmingOptions Value) { StoreAndMark(*this, FArmingMethod, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  std::array<bool, 8> FPartitions{};
  bool FDisarmOnly = false;
  bool FDisarmOnlyIfStayInstantArmed = false;
  bool FArmOnly = false;
  TKeySwitchArmingOptions FArmingMethod = TKeySwitchArmingOptions::ksaRegular;
};

class TPanelKeySwitch : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelKeySwitch, foundation::TCustomHalvionObject)
 public:
  TPanelKeySwitch();
  explicit TPanelKeySwitch(foundation::IHvxIntfBase* OwnerObject) : TPanelKeySwitch() { SetOwner(OwnerObject); }

  const std::string& KeySwitchLabel() const { return FKeySwitchLabel; }
  void SetKeySwitchLabel(const std::string& Value) { StoreAndMark(*this, FKeySwitchLabel, Value); }
  const std::string& KeySwitchSerialNo() const { return FKeySwitchSerialNo; }
  // A new serial number marks the key switch used unless it is eight "0" or "F" digits or
  // blank (it never clears Used), asks OnGetKeySwitchModule for the module, and marks the
  // key switch changed.
  void SetKeySwitchSerialNo(const std::string& Value);
  TKeySwitchStatus KeySwitchStatus() const { return FKeySwitchStatus; }
  void SetKeySwitchStatus(TKeySwitchStatus Value) { StoreAndMark(*this, FKeySwitchStatus, Value); }
  uint32_t ModuleID = 0;
  TPanelModule* KeySwitchModule() const { return FKeySwitchModule; }
  void SetKeySwitchModule(TPanelModule* Value) { StoreAndMark(*this, FKeySwitchModule, Value); }
  uint32_t KeySwitchInputNo() const { return FKeySwitchInputNo; }
  void SetKeySwitchInputNo(uint32_t Value) { StoreAndMark(*this, FKeySwitchInputNo, Value); }
  TKeySwitchType KeySwitchType() const { return FKeySwitchType; }
  void SetKeySwitchType(TKeySwitchType Value) { StoreAndMark(*this, FKeySwitchType, Value); }
  TOlaKeySwitchType OlaKeySwitchType() const { return FOlaKeySwitchType; }
  void SetOlaKeySwitchType(TOlaKeySwitchType Value) { StoreAndMark(*this, FOlaKeySwitchType, Value); }
  TKRNZonePartitions AreaAssign() const { return FAreaAssign; }
  void SetAreaAssign(TKRNZonePartitions Value) { StoreAndMark(*this, FAreaAssign, Value); }
  TKeySwitchOptions& KeySwitchOption() const { return *FKeySwitchOption; }
  // Copies options that differ (IsDifferent) and marks the key switch changed.
  void SetKeySwitchOption(const TKeySwitchOptions* Value);
  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  void SetModuleGuid(const platform::Guid& Value) { StoreAndMark(*this, FModuleGuid, Value); }
  TOnGetKeySwitchModule OnGetKeySwitchModule;
  uint32_t KeyswitchNo() const { return No; }
  void SetKeyswitchNo(uint32_t Value) { StoreIfDifferent(No, Value); }

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // Not ModuleID.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FKeySwitchLabel;
  std::string FKeySwitchSerialNo = "00000000";
  TKeySwitchStatus FKeySwitchStatus = TKeySwitchStatus::kssDisabled;
  TPanelModule* FKeySwitchModule = nullptr;
  uint32_t FKeySwitchInputNo = 0;
  TKeySwitchType FKeySwitchType = TKeySwitchType::kstDisabled;
  TOlaKeySwitchType FOlaKeySwitchType = TOlaKeySwitchType::ekstDisabled;
  TKRNZonePartitions FAreaAssign = TKRNZonePartitions::znNoteUsed;
  std::unique_ptr<TKeySwitchOptions> FKeySwitchOption;
  platform::Guid FModuleGuid{};
};

class TSolvanta_VirtualInputOptionsB : public foundation::THalvionObject {
  NX_CLASS(TSolvanta_VirtualInputOptionsB, foundation::THalvionObject)
 public:
  bool Unknown() const { return FUnknown; }
  // Stored; marks nothing changed.
  void SetUnknown(bool Value) { FUnknown = Value; }
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  bool FUnknown = false;
};

class TSolvanta_VirtualInput : public TPanelKeySwitch {
  NX_CLASS(TSolvanta_VirtualInput, TPanelKeySwitch)
 public:
  TSolvanta_VirtualInput();
  explicit TSolvanta_VirtualInput(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_VirtualInput() {
    SetOwner(OwnerObject);
  }

  int32_t NbrPartitions() const { return FNbrPartitions; }
  // How many of the 32 area flags are in use (32 here).
  virtual void SetNbrPartitions();
  const TSolvantaPartitionOptions& AreaAssignment() const { return FAreaAssignment; }
  // Compares the flags in use (at most 32); each differing flag is stored and marks the input.
  void SetAreaAssignment(const TSolvantaPartitionOptions& Value);
  TSolvanta_VirtualInputOptionsB& VirtualInputOptionsB() const { return *FVirtualInputOptionsB; }
  void SetVirtualInputOptionsB(const TSolvanta_VirtualInputOptionsB* Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  int32_t FNbrPartitions = 0;

 private:
  size_t FlagsInUse() const;
  TSolvantaPartitionOptions FAreaAssignment{};
  std::unique_ptr<TSolvanta_VirtualInputOptionsB> FVirtualInputOptionsB;
};

class TKeySwitchList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TKeySwitchList, foundation::THalvionObjectList, TPanelKeySwitch)
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Signature, class name, then per key switch its label (8-bit code page) and number.
  void SaveToStream(foundation::TStream& Stream) const;
  // Clears the list; another class name loads nothing. Items are numbered by place. A cut
  // or malformed stream raises the reader's error; what was read before it stays.
  void LoadFromStream(foundation::TStream& Stream);
};

class TSolvanta_VirtualInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TSolvanta_VirtualInputList, foundation::THalvionObjectList, TSolvanta_VirtualInput)
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
