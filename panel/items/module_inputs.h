// The physical inputs of bus modules and panels, their lists, and the panel's input sets:
// one set per module (and one for the panel's own board) through which zones find free
// inputs, claim one and remember who uses it.
//
// An input's RefObject is a reference to the zone that uses it, never owned. A zone that
// leaves its list releases its input first (SetUsedModuleInput with false and no object),
// just as whoever frees a module clears the references its zones hold first.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"
#include "platform/guid.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TBaseInput : public foundation::TCustomHalvionObject {
  NX_CLASS(TBaseInput, foundation::TCustomHalvionObject)
 public:
  TBaseInput() = default;
  explicit TBaseInput(foundation::IHvxIntfBase* OwnerObject) : TBaseInput() { SetOwner(OwnerObject); }

  uint8_t InputSpeed() const { return FInputSpeed; }
  void SetInputSpeed(uint8_t Value) { StoreAndMark(*this, FInputSpeed, Value); }

  // The item's copy, then InputSpeed from another input.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  uint8_t FInputSpeed = 0;
};

// A physical input of a module or of the panel's board.
class THardwareInput : public TBaseInput {
  NX_CLASS(THardwareInput, TBaseInput)
 public:
  THardwareInput() = default;
  explicit THardwareInput(foundation::IHvxIntfBase* OwnerObject) : THardwareInput() { SetOwner(OwnerObject); }

  bool InputATZ() const { return FInputATZ; }
  void SetInputATZ(bool Value) { StoreAndMark(*this, FInputATZ, Value); }
  const std::string& InputName() const { return FInputName; }
  void SetInputName(const std::string& Value) { StoreAndMark(*this, FInputName, Value); }
  // The item's number.
  uint32_t InputNO() const { return No; }
  void SetInputNO(uint32_t Value) { StoreAndMark(*this, No, Value); }
  // The serial number of the module that carries the input.
  const std::u16string& ModuleSerial() const { return FModuleSerial; }
  void SetModuleSerial(const std::u16string& Value) { StoreAndMark(*this, FModuleSerial, Value); }
  bool InputEOL() const { return FInputEOL; }
  void SetInputEOL(bool Value) { StoreAndMark(*this, FInputEOL, Value); }
  bool InputFollowPanelSetting() const { return FInputFollowPanelSetting; }
  void SetInputFollowPanelSetting(bool Value) { StoreAndMark(*this, FInputFollowPanelSetting, Value); }
  uint8_t InputResistorPattern() const { return FInputResistorPattern; }
  void SetInputResistorPattern(uint8_t Value) { StoreAndMark(*this, FInputResistorPattern, Value); }

  // The module that carries the input.
  platform::Guid ModuleGUID;
  // The object (zone) that uses the input; not owned.
  foundation::THalvionObject* RefObject = nullptr;

  // TBaseInput's copy, then the input's fields and the RefObject reference from another
  // hardware input (InputNO comes with the item's number).
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  bool FInputATZ = false;
  std::string FInputName;
  std::u16string FModuleSerial;
  bool FInputEOL = false;
  bool FInputFollowPanelSetting = true;
  uint8_t FInputResistorPattern = 0;
};

// The input of the record-based family. It starts with every inherited field zero, false,
// empty or null: null GUID, no user access, not visible, InputFollowPanelSetting false.
class TSolvanta_HardwareInput : public THardwareInput {
  NX_CLASS(TSolvanta_HardwareInput, THardwareInput)
 public:
  TSolvanta_HardwareInput();
  explicit TSolvanta_HardwareInput(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_HardwareInput() {
    SetOwner(OwnerObject);
  }

  uint32_t InactivityTimer() const { return FInactivityTimer; }
  void SetInactivityTimer(uint32_t Value) { StoreAndMark(*this, FInactivityTimer, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  // Only InactivityTimer.
  void Copy(const TSolvanta_HardwareInput& hInput) { FInactivityTimer = hInput.FInactivityTimer; }

 private:
  uint32_t FInactivityTimer = 0;
};

// The list rules of the input lists, the input sets and the module item lists:
// CopyList: nothing for no source; otherwise fresh items of the source items' classes,
// then, when Source is a list of ListClass, each takes the values of the source item at
// its index.
void CopyListOfKind(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                    const netmsg::TClassInfo& ListClass);
// SyncList of the input lists: at each index both lists have, a source item of ItemClass
// marked changed gives its values to the own item and has its mark cleared.
void SyncChangedItems(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                      const netmsg::TClassInfo& ItemClass);

class TBaseInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TBaseInputList, foundation::THalvionObjectList, TBaseInput)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

class THardwareInputList : public TBaseInputList {
  HRVS_ITEM_LIST_BODY(THardwareInputList, TBaseInputList, THardwareInput)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// One input set: the inputs of one module (or of the panel's board). Starts with the
// inherited fields zeroed: null GUID, no user access, not visible, not used.
class TModuleInputs : public foundation::TCustomHalvionObject {
  NX_CLASS(TModuleInputs, foundation::TCustomHalvionObject)
 public:
  TModuleInputs();
  explicit TModuleInputs(foundation::IHvxIntfBase* OwnerObject) : TModuleInputs() { SetOwner(OwnerObject); }

  platform::Guid ModuleGuid;
  std::u16string ModuleSerialNo;
  // Owned by the set for the set's whole life.
  THardwareInputList& ModuleInputList() { return FModuleInputList; }
  const THardwareInputList& ModuleInputList() const { return FModuleInputList; }

  // The item's copy; from another set also ModuleGuid, ModuleSerialNo and the inputs (the
  // own list takes the source list's items and values).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  THardwareInputList FModuleInputList;
};

// The panel's input sets. Each query works on the first set whose ModuleGuid is the one
// given; other sets with the same GUID are never looked at.
// CopyList as the input lists; SyncList: each set takes the values of the source set at
// its index (no changed test).
class TPanelInputList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TPanelInputList, TModuleInputs)
 public:

  // The set's inputs; null when no set matches. ModuleSerialNo is not used.
  THardwareInputList* GetModuleInputs(const platform::Guid& ModuleGUID, const std::u16string& ModuleSerialNo) const;
  // How many of the set's inputs are not used; 0 when no set matches.
  int32_t GetNbAvailableModuleInputs(const platform::Guid& ModuleGUID) const;
  // The first input of the set, in list order, that is not used; null when none.
  THardwareInput* GetFirstAvailableModuleInput(const platform::Guid& ModuleGUID) const;
  // Input InputNo (from 1) of the set; null outside 1..count or when no set matches.
  THardwareInput* GetModuleInput(const platform::Guid& ModuleGUID, int32_t InputNo) const;
  // Input InputNo of the set gets Used (through its setter) and RefObject; nothing when
  // InputNo is below 1 or the set has fewer inputs.
  void SetUsedModuleInput(const platform::Guid& ModuleGUID, int32_t InputNo, bool Used,
                          foundation::THalvionObject* RefObject);

 private:
  TModuleInputs* FindSet(const platform::Guid& ModuleGUID) const;
};

}  // namespace panel
