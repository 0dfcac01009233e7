// The bus modules of the Solvanta panel: the inputs of a module the site adds (and the zones,
// virtual inputs and doors that name it bound to it), the zones of a module the site removes,
// and the two doors of a BXN34 door controller exchanged with the panel's doors and virtual
// doors. The bindings change objects only: no record is written and every change mark stays
// as it was, so that binding a module does not count as a programming change.
#include "panel/families/solvanta/solvanta_panel.h"

#include <algorithm>
#include <memory>
#include <string>

#include "netmsg/published_properties.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/zones.h"
#include "panel/module_info.h"
#include "panel/modules/bus/bxn34.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_solvanta_groups.h"

namespace panel {

namespace {

const std::string kNoModuleSerial = "00000000";

// Runs Touch on Item with its change reports held back (its handler, owner and notifier set
// aside), then gives Item the change mark it had: neither Item nor its list or panel learn of
// the change.
template <class Touch>
void KeepingMarks(foundation::THalvionObject& Item, Touch&& touch) {
  const bool changed = Item.Changed();
  const foundation::TNotifyEvent handler = Item.OnChanged();
  foundation::IHvxIntfBase* owner = Item.Owner();
  const foundation::TChangedEventNotifier notifier = std::move(Item.OnChangedEventNotifier);
  Item.OnChangedEventNotifier = nullptr;
  Item.SetOnChanged(nullptr);
  Item.SetOwner(nullptr);
  touch();
  Item.SetChanged(changed);
  Item.SetOwner(owner);
  Item.SetOnChanged(handler);
  Item.OnChangedEventNotifier = notifier;
}

// How an item names its module: its serial text and its input on the module.
template <class Item>
struct TModuleBinding {
  const std::string& (Item::*Serial)() const;
  uint32_t (Item::*InputNo)() const;
  void (Item::*SetInputNo)(uint32_t);
};

// A door controller is matched by serial only when characters 3 to 8 of its serial hold a
// digit other than "0" (the placeholder serials end in zeros).
bool MatchableBySerial(const std::string& Serial) {
  const std::string tail = Serial.size() > 2 ? Serial.substr(2, 6) : std::string();
  return tail.find_first_not_of('0') != std::string::npos;
}

TDoor_KRN6_BXN34* ModuleDoor(TKRN6_BXN34& Module, uint32_t DoorInputNo) {
  if (DoorInputNo < 1 || DoorInputNo > static_cast<uint32_t>(Module.DoorList().Count())) return nullptr;
  return Module.DoorList().GetItem(static_cast<int>(DoorInputNo - 1));
}

}  // namespace

void TSolvanta::AddModuleInputs(TModuleInfo* ModuleInfo) {
  TPanelInputList* inputs = PanelInputList();
  if (!ModuleInfo || !inputs) return;
  const bool doubling = FSolvanta_SystemOptions && FSolvanta_SystemOptions->ZoneOptions1()->ATZ();
  const int32_t count = std::max(doubling ? ModuleInfo->MaxInputCount : ModuleInfo->MinInputCount, 0);
  const platform::Guid guid = ModuleInfo->Guid;
  const std::string& serial = ModuleInfo->SerialNo;

  auto set = std::make_unique<TModuleInputs>();
  set->ModuleGuid = guid;
  for (int32_t i = 0; i < count; ++i) {
    auto input = std::make_unique<THardwareInput>();
    input->SetInputNO(static_cast<uint32_t>(i + 1));
    input->SetUsed(false);
    input->ModuleGUID = guid;
    input->SetModuleSerial(netmsg::Utf8ToWide(serial));
    set->ModuleInputList().Add(std::move(input));
  }
  inputs->Add(std::move(set));

  // Zones and virtual inputs: one on a null GUID with the module's serial takes the module's
  // GUID; one on the module marks its input used, or loses the binding when the input is
  // beyond the count.
  auto bindItems = [&](auto* List, const auto& Binding) {
    if (!List) return;
    for (int i = 0; i < List->Count(); ++i) {
      auto* item = List->GetItem(i);
      if (!item || !item->Used()) continue;
      KeepingMarks(*item, [&] {
        if (platform::IsNullGuid(item->ModuleGuid()) && ((*item).*Binding.Serial)() == serial)
          item->SetModuleGuid(guid);
        if (item->ModuleGuid() != guid) return;
        const uint32_t inputNo = ((*item).*Binding.InputNo)();
        if (inputNo > static_cast<uint32_t>(count)) {
          ((*item).*Binding.SetInputNo)(0);
          item->SetModuleGuid(platform::Guid{});
        } else if (inputNo != 0) {
          inputs->SetUsedModuleInput(guid, static_cast<int32_t>(inputNo), true, item);
        }
      });
    }
  };
  bindItems(FZoneList.get(),
            TModuleBinding<TPanelZone>{&TPanelZone::ZoneSerialNo, &TPanelZone::ZoneInputNo, &TPanelZone::SetZoneInputNo});
  bindItems(FSolvanta_VirtualInputList.get(),
            TModuleBinding<TPanelKeySwitch>{&TPanelKeySwitch::KeySwitchSerialNo, &TPanelKeySwitch::KeySwitchInputNo,
                                            &TPanelKeySwitch::SetKeySwitchInputNo});

  if (FDoorList)
    for (int i = 0; i < FDoorList->Count(); ++i) {
      TPanelDoor* door = FDoorList->GetItem(i);
      if (!door || !door->Used() || !platform::IsNullGuid(door->ModuleGuid()) || door->DoorSerialNo() != serial)
        continue;
      KeepingMarks(*door, [&] { door->SetModuleGuid(guid); });
    }
}

void TSolvanta::UnlinkModule(const std::string& SerialNo) {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i) {
    TPanelZone* zone = FZoneList->GetItem(i);
    if (!zone || !zone->Used() || zone->ZoneSerialNo() != SerialNo) continue;
    zone->SetZoneSerialNo(kNoModuleSerial);
    zone->SetZoneInputNo(0);
    zone->SetZoneModule(nullptr);
    zone->SetModuleGuid(platform::Guid{});
    const uint32_t recordNo = zone->ZoneNo();
    SetZoneSerialNo(recordNo, kNoModuleSerial);
    SetZoneModuleGuid(recordNo, platform::Guid{});
    SetZoneInputNo(recordNo, 0);
  }
}

void TSolvanta::FillPanelModule(TPanelModule* Sender) {
  auto* module = dynamic_cast<TKRN6_BXN34*>(Sender);
  if (!module) return;
  const platform::Guid guid = module->ModuleGUID();
  const std::string serial = module->SerialNo();
  for (uint32_t input = 1; input <= 2; ++input) {
    TDoor_KRN6_BXN34* own = ModuleDoor(*module, input);
    if (!own) continue;
    TSolvanta_PanelDoor* door = nullptr;
    if (FindDoorFromGuid(FDoorList.get(), guid, input, door) < 0 && MatchableBySerial(serial))
      FindDoorFromSerial(FDoorList.get(), serial, input, door);
    if (door) {
      if (TDoor_KRN6_BXN34* into = ModuleDoor(*module, door->DoorInputNo())) into->ConvertFromDoor(door);
      own->DoorNo = static_cast<int32_t>(door->No);
      continue;
    }
    // Not a door of the panel: the module door stands for a virtual door, made from the
    // virtual-door defaults when the panel has none for it yet.
    TSolvanta_PanelDoor* virtualDoor = nullptr;
    if (FindDoorFromGuid(FSolvanta_VirtualDoorList.get(), guid, input, virtualDoor) >= 0) {
      if (TDoor_KRN6_BXN34* into = ModuleDoor(*module, virtualDoor->DoorInputNo())) into->ConvertFromDoor(virtualDoor);
    } else if (FSolvanta_VirtualDoorList) {
      auto made = std::make_unique<TSolvanta_PanelDoor>();
      GetVirtualDoorDefault(1, made.get());
      made->SetDoorInputNo(input);
      own->ConvertFromDoor(made.get());
      made->SetModuleGuid(guid);
      FSolvanta_VirtualDoorList->Add(std::move(made));
    }
    own->DoorNo = -1;
  }
}

void TSolvanta::UpdatePanelModule(TPanelModule* Sender) {
  auto* module = dynamic_cast<TKRN6_BXN34*>(Sender);
  if (!module) return;
  const platform::Guid guid = module->ModuleGUID();
  const std::string serial = module->SerialNo();
  bool virtualDoorWritten = false;
  for (uint32_t input = 1; input <= 2; ++input) {
    TSolvanta_PanelDoor* door = nullptr;
    if (FindDoorFromGuid(FDoorList.get(), guid, input, door) < 0 && MatchableBySerial(serial))
      FindDoorFromSerial(FDoorList.get(), serial, input, door);
    if (door) {
      if (const TDoor_KRN6_BXN34* from = ModuleDoor(*module, door->DoorInputNo())) {
        from->ConvertToDoor(door);
        SetDoor(door, false);
      }
      continue;
    }
    TSolvanta_PanelDoor* virtualDoor = nullptr;
    if (FindDoorFromGuid(FSolvanta_VirtualDoorList.get(), guid, input, virtualDoor) < 0) continue;
    if (const TDoor_KRN6_BXN34* from = ModuleDoor(*module, virtualDoor->DoorInputNo())) {
      from->ConvertToDoor(virtualDoor);
      SetSolvanta_VirtualDoor(virtualDoor);
      virtualDoorWritten = true;
    }
  }
  if (virtualDoorWritten) SetSolvanta_VirtualDoorList(FSolvanta_VirtualDoorList.get());
}

void TSolvanta::SetBXN34ToDefault(TKRN6_BXN34* BXN34Module) {
  if (!BXN34Module) return;
  // Door number 0: the defaults of a door that has no record (nothing is read).
  auto defaults = std::make_unique<TSolvanta_PanelDoor>();
  GetVirtualDoorDefault(0, defaults.get());
  for (int i = 0; i < BXN34Module->DoorList().Count(); ++i)
    if (TDoor_KRN6_BXN34* door = BXN34Module->DoorList().GetItem(i)) door->ConvertFromDoor(defaults.get());
}

}  // namespace panel
