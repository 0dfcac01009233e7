// TWQ_RT_CustomPanel's bus modules: its module families, the records read from the image's
// module table (a keypad moved to another zone replaces its old record), registration,
// replacement, deletion, the zone serials tied to keypads and the camera's assigned zone.
#include "panel/families/wqrt/wq_rt_custom_panel.h"

#include "panel/items/wq_zones.h"
#include "panel/modules/module_interfaces.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/families/wqrt/wqrt_zone_programming.h"
#include "panel/panel_factory.h"

namespace panel {

namespace {

// Keeps the panel's list of bus module records in step with the module table, the zones and the
// module objects. A refresh drops the records, reads the table slot by slot and then announces the
// zone list change. Zone serials pass through LinkZoneSerial before they are stored, and the zone
// a keypad or camera serves is held in its record and written out with the module's ID. Methods
// that take a module object first look up its record and change no record when none matches.
constexpr const char* kCustomEmptyBusSerial = "00000000";

}  // namespace

TWQRT_YBusModuleType TWQ_RT_CustomPanel::GetModuleTypeFromSerial(const std::string& SerialNo) const {
  return CustomBusModuleTypeOfSerial(SerialNo);
}

bool TWQ_RT_CustomPanel::IsBusKeypadType(TWQRT_YBusModuleType Type) const {
  return Type == mt_WQ_RT_Keypad || Type == mt_WQ_RT_J51LX || Type == mt_WQ_RT_CV48;
}

// Narrower than IsBusKeypadType: the J51LX and CV48 types count as keypads but give false here.
bool TWQ_RT_CustomPanel::ReadsBusHoldQZones(TWQRT_YBusModuleType Type) const { return Type == mt_WQ_RT_Keypad; }

IWQRTHoldQKeypad* TWQ_RT_CustomPanel::HoldQKeypadOf(TPanelModule* Sender) const {
  if (auto* keypad = dynamic_cast<TWQ_RT_Keypad*>(Sender)) return keypad;
  // TGZ58 is recognised by class name and then cast to the interface. Another class that
  // implements the interface still yields null, so a new keypad class must be added here.
  if (Sender && IsClassNamed(*Sender, "TGZ58")) return dynamic_cast<IWQRTHoldQKeypad*>(Sender);
  return nullptr;
}

void TWQ_RT_CustomPanel::UpdateBusModuleList() {
  // The old records must go before reading, since ReadBusModule skips a module already listed. The
  // update is fired last, once the list is filled again.
  DropBusModules(false);
  ReadBusModules();
  FireZoneListUpdate();
}

// Adds the slot's module unless its serial and GUID are already listed. A listed module is
// replaced just when it is a keypad whose zone changed: listed with zone 5 and read with zone 9,
// the old record is deleted and the new one added; read with zone 5 again, the new record is
// discarded.
void TWQ_RT_CustomPanel::ReadBusModule(int32_t Slot) {
  std::unique_ptr<TWQRT_YBusModule> module = ReadBusModuleSlot(Slot);
  if (!module) return;
  const int32_t index = GetModuleIndex(module->SerialNo(), module->ModuleGuid());
  if (index >= 0) {
    const TWQRT_YBusModule* listed = BusModule(index);
    if (!IsBusKeypadType(module->ModuleType()) || !listed || listed->KeypadZone() == module->KeypadZone()) return;
    // The keypad now serves another zone: the old record goes with its zones and outputs.
    // A copy of the serial and GUID, since the deletion frees the record they live in.
    const std::string serial = listed->SerialNo();
    const platform::Guid guid = listed->ModuleGuid();
    DeleteModule(serial, guid);
  }
  FWQRT_YBusModuleList->Add(std::move(module));
}

void TWQ_RT_CustomPanel::RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  TWQ_RT_BasePanel::RegisterNewModule(ModuleSerialNo, ModuleGUID);
  RegisterBusModule(ModuleSerialNo, ModuleGUID);
}

bool TWQ_RT_CustomPanel::UpdateZoneSerialNo(const platform::Guid& ModuleGUID, const std::string& SerialNo) {
  return ReplaceBusModule(ModuleGUID, SerialNo);
}

void TWQ_RT_CustomPanel::AssignZoneModules(TZoneList* ZoneList) {
  TWQ_RT_BasePanel::AssignZoneModules(ZoneList);
  // Runs after the base has assigned the modules, so the flags are worked out from the new
  // assignment.
  UpdateWirelessZoneFlags();
}

void TWQ_RT_CustomPanel::SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TY43Zone* zone = Y43ZoneOf(*this, Index);
  if (!zone) return;
  // An empty serial becomes eight zeros before the comparison, so clearing a zone that already
  // holds the zeros returns early and links nothing.
  const std::string serial = Serial.empty() ? std::string(kCustomEmptyBusSerial) : Serial;
  if (zone->ZoneSerialNo() == serial) return;
  TWQ_RT_BasePanel::SetZoneSerialNo(Index, LinkZoneSerial(*zone, Index, serial), Reversed);
}

// Unlike SetZoneSerialNo, this stores the linked serial straight on the zone, bypassing the base
// setter, and passes an empty serial on as it is.
void TWQ_RT_CustomPanel::AssignZoneSerialNo(int32_t Index, const std::string& Serial) {
  TY43Zone* zone = Y43ZoneOf(*this, Index);
  if (!zone || zone->ZoneSerialNo() == Serial) return;
  zone->SetZoneSerialNo(LinkZoneSerial(*zone, Index, Serial));
}

void TWQ_RT_CustomPanel::FillKeypadZoneAssigned(TPanelModule* Sender) {
  auto* camera = dynamic_cast<ICameraPIRModule*>(Sender);
  if (!camera) return TWQ_RT_BasePanel::FillKeypadZoneAssigned(Sender);
  // AssignedZone is optional, and the test asks whether it holds a value, not whether that value
  // is nonzero. A camera holding zone 0 is still updated from its record; one holding none is left
  // alone.
  if (const TWQRT_YBusModule* m = MatchingBusModule(Sender); m && camera->AssignedZone())
    camera->SetAssignedZone(m->KeypadZone());
}

void TWQ_RT_CustomPanel::UpdateKeypadZoneAssigned(TPanelModule* Sender) {
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!m) return;
  // Zone 0 stays for a camera without an assigned zone and for a module that is neither camera nor
  // hold-Q keypad, and it is stored and written like any other.
  int32_t zone = 0;
  if (const IWQRTHoldQKeypad* keypad = HoldQKeypadOf(Sender))
    zone = keypad->ZoneAssigned();
  else if (const auto* camera = dynamic_cast<ICameraPIRModule*>(Sender))
    zone = camera->AssignedZone().value_or(0);
  m->SetKeypadZone(zone);
  WriteBusModuleID(*m, zone);
}

void TWQ_RT_CustomPanel::UpdateYV5ID(TPanelModule* Sender) {
  auto* expander = dynamic_cast<TWQ_RT_YV5*>(Sender);
  // Needs both a YV5 expander and a matching record; the ID goes into the record and is not
  // written out from here.
  if (TWQRT_YBusModule* m = MatchingBusModule(Sender); expander && m) m->SetYV5ID(static_cast<int32_t>(expander->YV5ID()));
}

void TWQ_RT_CustomPanel::RefreshBusModuleLabel(TPanelModule* Module) {
  if (!Module) return;
  const std::string label = netmsg::WideToUtf8(Module->ModuleLabel());
  // The loop does not stop at the first match, so each record sharing the module's serial gets the
  // label under its own bus ID. Serials that IsWQSerialAssigned rejects are skipped even when the
  // texts are equal, which keeps modules without a serial from labelling one another.
  for (int32_t i = 0; i < BusModuleCount(); ++i)
    if (const TWQRT_YBusModule* m = BusModule(i); m && IsWQSerialAssigned(m->SerialNo()) && m->SerialNo() == Module->SerialNo())
      PutBusModuleLabel(m->BusID(), label);
}

}  // namespace panel
