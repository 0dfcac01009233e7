// The WQ1550 panel's wireless module slots (four keypads, four repeaters, four sirens), the
// identity strings of the modules in the program's own record 0x11000, the two on-board
// terminals (output PGM n or input zone n), the radio signal strengths and the GSM status.
#include <algorithm>
#include <exception>

#include "foundation/integer_list.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/system_options_wq1550.h"

namespace panel {

namespace {

// Module product ids of the three lists.
constexpr uint16_t kWirelessKeypadProduct = 0xA519;
constexpr uint16_t kWirelessRepeaterProduct = 0xA51A;
constexpr uint16_t kWirelessSirenProduct = 0xA549;
// The program's own record of the modules' identity strings, one group per list.
constexpr uint32_t kModuleListsRecordType = 0x11000;
constexpr uint32_t kKeypadListGroup = 0x11000;
constexpr uint32_t kRepeaterListGroup = 0x11001;
constexpr uint32_t kSirenListGroup = 0x11002;
// The serial number of a slot, terminal or zone that holds no device.
constexpr const char* kFreeModuleSerial = kWQ1550FreeSerial;
// Record 22 ("MISC GPRS") group 14: the programmed GSM module and SIM card presence.
constexpr uint32_t kMiscGPRSRecordType = 22;
constexpr uint32_t kModulePresenceGroup = 14;

// Claims the first unused slot, so the lowest position is filled first. Returns false when the
// list is missing or has no unused slot, and then changes nothing.
bool TakeFreeModuleSlot(TWQWirelessModuleList* List, const std::string& SerialNo, const platform::Guid& GUID) {
  if (!List) return false;
  for (int i = 0; i < List->Count(); ++i) {
    TWQWirelessModule* slot = List->GetItem(i);
    if (!slot || slot->Used()) continue;
    slot->SetUsed(true);
    slot->SetSerialNo(SerialNo);
    slot->SetModuleGUID(GUID);
    return true;
  }
  return false;
}

// Undoes TakeFreeModuleSlot. All three fields matter: Used is what the slot search and the free
// count test, while the serial number and GUID are what the lookups compare.
void ReleaseModuleSlot(TWQWirelessModule& Slot) {
  Slot.SetModuleGUID(platform::Guid{});
  Slot.SetSerialNo(kFreeModuleSerial);
  Slot.SetUsed(false);
}

// With four slots of which one is used this gives 3. A missing list gives 0, so that
// GetAvailableModuleCount can keep -1 for a product id it does not know.
int32_t FreeModuleSlots(const TWQWirelessModuleList* List) {
  if (!List) return 0;
  int32_t used = 0;
  for (int i = 0; i < List->Count(); ++i)
    if (const TWQWirelessModule* slot = List->GetItem(i); slot && slot->Used()) ++used;
  return List->Count() - used;
}

bool IsModuleBoundPGM(const TPanel_PGM& PGM) { return PGM.ModuleSerialNo() != kFreeModuleSerial; }

// A signal strength from the protocol differs from the stored one; a negative value always does.
bool SignalDiffers(int32_t Value, uint32_t Stored) { return Value < 0 || static_cast<uint32_t>(Value) != Stored; }

// The items of a list whose signal strength differs from its value, in item order. Only the
// items both the values and the list have: a short list leaves the last items as they are.
template <class Item, class List, class Stored, class Store>
bool UpdateItemSignals(const foundation::TIntegerList& Values, List* Items, Stored StoredValue, Store StoreValue) {
  if (!Items) return false;
  bool changed = false;
  const int common = std::min(Values.Count(), Items->Count());
  for (int i = 0; i < common; ++i) {
    auto* item = dynamic_cast<Item*>(Items->GetItem(i));
    const int32_t value = Values.GetItem(i);
    // An item of another class than Item is passed over and not treated as an error. The strength
    // is compared before it is stored, so the caller raises its event only for a real difference
    // or a negative value.
    if (!item || !SignalDiffers(value, StoredValue(*item))) continue;
    StoreValue(*item, value);
    changed = true;
  }
  return changed;
}

}  // namespace

// ---- Slots --------------------------------------------------------------------------------------

TWQWirelessModuleList* TWQ1550Panel::ModuleListOf(const TPanelModule* Module) const {
  if (dynamic_cast<const TWQ1550WirelessRepeater*>(Module)) return FWirelessRepeaterList;
  if (dynamic_cast<const TWQWirelessSiren*>(Module)) return FWirelessSirenList;
  if (dynamic_cast<const TWQWirelessKeypad*>(Module)) return FWirelessKeypadList;
  return nullptr;
}

int32_t TWQ1550Panel::GetAvailableModuleCount(uint16_t ModuleID) {
  switch (ModuleID) {
    case kWirelessKeypadProduct: return FreeModuleSlots(FWirelessKeypadList);
    case kWirelessRepeaterProduct: return FreeModuleSlots(FWirelessRepeaterList);
    case kWirelessSirenProduct: return FreeModuleSlots(FWirelessSirenList);
    default: return -1;
  }
}

bool TWQ1550Panel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                    uint16_t ProductID) {
  switch (ProductID) {
    case kWirelessKeypadProduct: return TakeFreeModuleSlot(FWirelessKeypadList, ModuleSerialNo, ModuleGUID);
    case kWirelessRepeaterProduct: return TakeFreeModuleSlot(FWirelessRepeaterList, ModuleSerialNo, ModuleGUID);
    case kWirelessSirenProduct: return TakeFreeModuleSlot(FWirelessSirenList, ModuleSerialNo, ModuleGUID);
    default: return false;
  }
}

bool TWQ1550Panel::DeleteModule(const std::string&, const platform::Guid& ModuleGUID) {
  for (TWQWirelessModuleList* list : {FWirelessKeypadList, FWirelessRepeaterList, FWirelessSirenList}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TWQWirelessModule* slot = list->GetItem(i);
      if (!slot || slot->ModuleGUID() != ModuleGUID) continue;
      ReleaseModuleSlot(*slot);
      return true;
    }
  }
  return false;
}

// Copies the panel's data into Sender when a slot has both its serial number and its GUID. When
// none has, Sender is not filled; instead a free slot is given its serial number and GUID, so that
// a later call can find it. With no free slot left nothing happens.
void TWQ1550Panel::FillPanelModule(TPanelModule* Sender) {
  TWQWirelessModuleList* list = ModuleListOf(Sender);
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TWQWirelessModule* slot = list->GetItem(i);
    if (slot && slot->SerialNo() == Sender->SerialNo() && slot->ModuleGUID() == Sender->ModuleGUID()) {
      Sender->Assign(*slot);
      return;
    }
  }
  TakeFreeModuleSlot(list, Sender->SerialNo(), Sender->ModuleGUID());
}

// The matching slot is found by GUID alone, so a module with an edited serial number still reaches
// it. The identity list of that kind is saved at the end even when no slot matched.
void TWQ1550Panel::UpdatePanelModule(TPanelModule* Sender) {
  TWQWirelessModuleList* list = ModuleListOf(Sender);
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    TWQWirelessModule* slot = list->GetItem(i);
    if (!slot || slot->ModuleGUID() != Sender->ModuleGUID()) continue;
    auto* module = static_cast<TWQWirelessModule*>(Sender);
    // The edited module takes over the slot's number first, so that the setter called next gets a
    // module carrying the number of its own slot. The cast above relies on ModuleListOf, which
    // returns a list only for the wireless module classes.
    module->SetWQModuleID(slot->WQModuleID());
    if (list == FWirelessKeypadList)
      SetWirelessKeypad(static_cast<TWQWirelessKeypad*>(module));
    else if (list == FWirelessRepeaterList)
      SetWirelessRepeater(static_cast<TWQWirelessRepeater*>(module));
    else
      SetWirelessSiren(static_cast<TWQWirelessSiren*>(module));
    break;
  }
  if (list == FWirelessKeypadList)
    SaveKeypadList();
  else if (list == FWirelessRepeaterList)
    SaveRepeaterList();
  else
    SaveSirenList();
}

bool TWQ1550Panel::SaveModuleList(TWQWirelessModuleList* List, uint32_t GroupID) {
  return List && SaveListToRecord(kModuleListsRecordType, 1, *List, GroupID);
}
bool TWQ1550Panel::SaveKeypadList() { return SaveModuleList(FWirelessKeypadList, kKeypadListGroup); }
bool TWQ1550Panel::SaveRepeaterList() { return SaveModuleList(FWirelessRepeaterList, kRepeaterListGroup); }
bool TWQ1550Panel::SaveSirenList() { return SaveModuleList(FWirelessSirenList, kSirenListGroup); }

// Reads the saved list into a temporary one and copies only the GUID strings into the live slots,
// so the other data of a slot is not taken from the saved list. Entries are matched by module
// number, not by position, and entries of a class other than ItemClass are ignored.
void TWQ1550Panel::LoadModuleGUIDs(TWQWirelessModuleList* List, uint32_t GroupID, const netmsg::TClassInfo& ItemClass) {
  if (!List) return;
  TWQWirelessModuleList stored;
  try {
    if (!LoadListFromRecord(kModuleListsRecordType, 1, stored, GroupID)) return;
  } catch (const std::exception&) {
    // A stored list that does not read is a list that cannot be loaded: nothing changes.
    return;
  }
  for (int i = 0; i < stored.Count(); ++i) {
    const TWQWirelessModule* entry = stored.GetItem(i);
    if (!entry || !entry->InheritsFrom(ItemClass)) continue;
    // Module numbers start at 1 and list positions at 0: number 3 goes to position 2. The signed
    // 64-bit type lets number 0 become -1 and be refused by the next test, rather than wrap round
    // to a large position.
    const int64_t slot = static_cast<int64_t>(entry->WQModuleID()) - 1;
    if (slot < 0 || slot >= List->Count()) continue;
    if (TWQWirelessModule* target = List->GetItem(static_cast<int>(slot))) target->SetModuleStrGUID(entry->ModuleStrGUID());
  }
}
void TWQ1550Panel::LoadKeypadGUIDs() {
  LoadModuleGUIDs(FWirelessKeypadList, kKeypadListGroup, TWQWirelessKeypad::StaticClassInfo());
}
void TWQ1550Panel::LoadRepeaterGUIDs() {
  LoadModuleGUIDs(FWirelessRepeaterList, kRepeaterListGroup, TWQ1550WirelessRepeater::StaticClassInfo());
}
void TWQ1550Panel::LoadSirenGUIDs() {
  LoadModuleGUIDs(FWirelessSirenList, kSirenListGroup, TWQWirelessSiren::StaticClassInfo());
}

void TWQ1550Panel::UpdateModuleInfoLabels() {
  if (!OnGetModuleInfo) return;
  for (TWQWirelessModuleList* list : {FWirelessKeypadList, FWirelessRepeaterList, FWirelessSirenList}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      const TWQWirelessModule* module = list->GetItem(i);
      if (!module) continue;
      // The pointer starts as null for each module, because the handler may leave it as it is; one
      // shared pointer could put a label on the previous module's information.
      TModuleInfo* info = nullptr;
      OnGetModuleInfo(this, module->SerialNo(), module->ModuleGUID(), info);
      if (info) info->LabelName = netmsg::WideToUtf8(module->ModuleLabel());
    }
  }
}

void TWQ1550Panel::UpdateModuleInfoLabel(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                         const std::u16string& Label) {
  if (!OnGetModuleInfo) return;
  TModuleInfo* info = nullptr;
  OnGetModuleInfo(this, ModuleSerialNo, ModuleGUID, info);
  const std::string label = netmsg::WideToUtf8(Label);
  // The event is raised only when the label text really changed, so a handler that calls back with
  // the same text ends here. UpdateModuleInfoLabels above sets the same field without raising it.
  if (!info || info->LabelName == label) return;
  info->LabelName = label;
  if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
}

// ---- On-board terminals ---------------------------------------------------------------------------

bool TWQ1550Panel::TerminalIsZone(int32_t Terminal) const {
  // Without system options the answer is false, which treats both terminals as outputs. Any
  // terminal number but 1 is taken as terminal 2, so the callers check for 1 or 2 first.
  if (!FSysOptions) return false;
  const TWQ1550ZoneOptionsB* options = FSysOptions->ZoneOptionsB();
  return (Terminal == 1 ? options->IO1UsedAs() : options->IO2UsedAs()) == obZone;
}

bool TWQ1550Panel::IsOnBoardPGM(TPanel_PGM* PGM) {
  return PGM && (PGM->No == 1 || PGM->No == 2) && !TerminalIsZone(static_cast<int32_t>(PGM->No));
}

bool TWQ1550Panel::ShowPGM(TPanel_PGM* PGM) { return PGM && (IsOnBoardPGM(PGM) || IsModuleBoundPGM(*PGM)); }

bool TWQ1550Panel::IsStandAlonePGM(TPanel_PGM* PGM) {
  if (!PGM || !IsModuleBoundPGM(*PGM)) return false;
  // Outputs 1 and 2 count as stand-alone only while their terminal is used as a zone, since
  // otherwise the output is the one on the board. A bound output 3 qualifies at once; a bound
  // output 1 does so only with terminal 1 as a zone.
  return (PGM->No != 1 && PGM->No != 2) || TerminalIsZone(static_cast<int32_t>(PGM->No));
}

bool TWQ1550Panel::IsOnBoardInput(int32_t InputNo) { return (InputNo == 1 || InputNo == 2) && TerminalIsZone(InputNo); }

// Brings zones 1 and 2 in line with the use of their terminals. A terminal in zone use gives its
// zone the panel's serial number and the terminal as input number; one in output use takes them
// away again. The event is raised at most once for both. A null List means the panel's own zones.
void TWQ1550Panel::SyncOnBoardZones(TZoneList* List) {
  TZoneList* zones = List ? List : FZones;
  if (!zones) return;
  bool changed = false;
  for (int32_t terminal = 1; terminal <= 2 && terminal <= zones->Count(); ++terminal) {
    TPanelZone* zone = zones->GetItem(terminal - 1);
    if (!zone) continue;
    if (TerminalIsZone(terminal)) {
      // Only a free zone is claimed, so a zone already bound to another device keeps its serial
      // number. The release below is just as narrow: it frees a zone only if it carries the
      // panel's serial number.
      if (zone->ZoneSerialNo() != kFreeModuleSerial) continue;
      zone->SetZoneSerialNo(PanelSerialNo());
      zone->SetZoneInputNo(static_cast<uint32_t>(terminal));
    } else {
      if (zone->ZoneSerialNo() != PanelSerialNo()) continue;
      zone->SetZoneSerialNo(kFreeModuleSerial);
      zone->SetZoneInputNo(0);
    }
    changed = true;
  }
  if (changed && OnUpdateZoneList) OnUpdateZoneList(this);
}

// ---- Signal strengths -----------------------------------------------------------------------------

void TWQ1550Panel::UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  THalvion_Panel::UpdateSignalStrengthList(SignalStrengthList, RFType);
  if (!SignalStrengthList) return;
  const foundation::TIntegerList& values = *SignalStrengthList;
  bool changed = false;
  switch (RFType) {
    case rf_Zone:
      changed = UpdateItemSignals<TWQ1550Zone>(
          values, FZones, [](const TWQ1550Zone& Zone) { return Zone.ZoneRSSI(); },
          [](TWQ1550Zone& Zone, int32_t Value) { Zone.SetZoneRSSI(static_cast<uint32_t>(Value)); });
      break;
    case rf_PGM:
      changed = UpdateItemSignals<TWQ1550_PGM>(
          values, FPGMs, [](const TWQ1550_PGM& PGM) { return uint32_t{PGM.PGM_SignalStrength()}; },
          [](TWQ1550_PGM& PGM, int32_t Value) { PGM.SetPGM_SignalStrength(static_cast<uint8_t>(Value)); });
      break;
    case rf_Repeater:
    case rf_Keypad:
    case rf_Siren:
      changed = UpdateItemSignals<TWQWirelessModule>(
          values,
          RFType == rf_Repeater ? FWirelessRepeaterList : RFType == rf_Keypad ? FWirelessKeypadList : FWirelessSirenList,
          [](const TWQWirelessModule& Module) { return Module.WirelessSignalStrength(); },
          [](TWQWirelessModule& Module, int32_t Value) { Module.SetWirelessSignalStrength(static_cast<uint32_t>(Value)); });
      break;
  }
  if (changed && OnUpdateSignalStrength) OnUpdateSignalStrength(this, RFType);
}

// ---- GSM status ---------------------------------------------------------------------------------

void TWQ1550Panel::Update_GSM_SignalStrength(uint8_t Value) {
  FGSM_SignalStrength = static_cast<TWQ1550_GSM_SignalStrength>(Value);
}

void TWQ1550Panel::Update_GSM_and_SIM_Card_Status(bool GSMMissingModule, bool GSMMissingSimCard1,
                                                  bool GSMMissingSimCard2) {
  // A module or card is flagged as missing only if its presence is programmed, so a panel set up
  // without a second SIM card gets no missing flag for it. The presence flags have to be filled by
  // FillGSMModulePresence before this call, since filling them later does not recompute these
  // results.
  FGSM_MissingModule = FGSM_ModulePresence && GSMMissingModule;
  FGSM_MissingSimCard1 = FGSM_SimCard1Presence && GSMMissingSimCard1;
  FGSM_MissingSimCard2 = FGSM_SimCard2Presence && GSMMissingSimCard2;
}

void TWQ1550Panel::ConnectionStatusChanged() {
  THalvion_Panel::ConnectionStatusChanged();
  GSM_StatusChange();
}

void TWQ1550Panel::FillGSMModulePresence() {
  TDynArray DA;
  if (!ReadGroup(kMiscGPRSRecordType, 1, kModulePresenceGroup, DA) || DA.empty()) return;
  // Bits 0 to 2 stand for the module, card 1 and card 2: byte 0x05 means the module and the second
  // card, without the first. A failed or empty read returns above and keeps the earlier flags.
  FGSM_ModulePresence = (DA[0] & 0x01) != 0;
  FGSM_SimCard1Presence = (DA[0] & 0x02) != 0;
  FGSM_SimCard2Presence = (DA[0] & 0x04) != 0;
}

}  // namespace panel
