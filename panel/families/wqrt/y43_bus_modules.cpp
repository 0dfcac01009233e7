// TY43Panel's bus modules: its outputs' wiring, the J51LX supervision, the module counts and
// the panel operations over the family's shared bus-module steps.
#include "panel/families/wqrt/y43_panel.h"

#include "panel/items/wq_zones.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"

#include <array>

namespace panel {

bool TY43Panel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                 uint16_t /*ProductID*/) {
  return AddOfflineBusModule(ModuleSerialNo, ModuleGUID);
}

// The base's registration runs first and the family's bus-module step after it, both with the same
// serial and GUID.
void TY43Panel::RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  TWQ_RT_BasePanel::RegisterNewModule(ModuleSerialNo, ModuleGUID);
  RegisterBusModule(ModuleSerialNo, ModuleGUID);
}

bool TY43Panel::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  DeleteBusModule(ModuleSerialNo, ModuleGUID);
  return false;
}

bool TY43Panel::UpdateZoneSerialNo(const platform::Guid& ModuleGUID, const std::string& SerialNo) {
  return ReplaceBusModule(ModuleGUID, SerialNo);
}

// An empty serial stands for eight zeros, so clearing a zone that already holds "00000000" returns
// before any wiring is touched. What goes to the base's writer is the text LinkZoneSerial answers,
// not the serial as it was given.
void TY43Panel::SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone) return;
  const std::string serial = Serial.empty() ? std::string("00000000") : Serial;
  if (zone->ZoneSerialNo() == serial) return;
  TWQ_RT_BasePanel::SetZoneSerialNo(Index, LinkZoneSerial(*zone, Index, serial), Reversed);
}

// Changes the zone object alone, where SetZoneSerialNo goes on to the base's writer. Serial is
// compared and linked as given: an empty text is not turned into zeros here.
void TY43Panel::AssignZoneSerialNo(int32_t Index, const std::string& Serial) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || zone->ZoneSerialNo() == Serial) return;
  zone->SetZoneSerialNo(LinkZoneSerial(*zone, Index, Serial));
}

void TY43Panel::AssignPGMModules(TPGMList* PGMList) {
  // Entry i wires output i + 1, so the order of the entries is the output numbering. Expander 2,
  // for example, drives output 7, which is entry 6.
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel,   pwNothing,    pwNothing,    pwNothing, pwNothing, pwExpander,
                                                      pwExpander, pwExpander,  pwPGM4,       pwPGM4,    pwPGM4,    pwPGM4,
                                                      pwTQX4OrQRX2, pwTQX4OrQRX2, pwTQX4, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring, true);
}

void TY43Panel::FillPanelModule(TPanelModule* Sender) {
  FillModuleLabel(Sender);
  // Tested apart from the keypad chain below, so an object that is both a TJ51LX and a keypad gets
  // its supervision and its keypad fields.
  if (dynamic_cast<TJ51LX*>(Sender)) FillJ51LXSupervision(Sender);
  if (dynamic_cast<TWQ_RT_Keypad*>(Sender)) {
    FillKeypadHoldQZones(Sender);
    FillKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    FillYV5ID(Sender);
  }
}

void TY43Panel::UpdatePanelModule(TPanelModule* Sender) {
  UpdateModuleLabel(Sender);
  SyncBusModuleSerialNo(Sender);
  if (dynamic_cast<TWQ_RT_Keypad*>(Sender)) {
    UpdateKeypadHoldQZones(Sender);
    UpdateKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    UpdateYV5ID(Sender);
  }
  // Saved last, so that the stored list includes what the steps above changed in the bus records.
  SaveOfflineModules();
}

void TY43Panel::FillJ51LXSupervision(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TJ51LX*>(Sender);
  if (!keypad) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    // The serial alone is enough for an online record; an offline one must carry the module's GUID
    // too. An offline record with the same serial but another GUID is passed over and the search
    // goes on. The first match ends it.
    if (m && m->ModuleType() == mt_WQ_RT_J51LX && m->SerialNo() == Sender->SerialNo() &&
        (m->ModuleGuid() == Sender->ModuleGUID() || !m->IsOfflineModule())) {
      keypad->SetSupervision(m->Supervision());
      return;
    }
  }
}

void TY43Panel::UpdateJ51LXSupervision(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TJ51LX*>(Sender);
  if (!keypad) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    // The same match as in FillJ51LXSupervision. Keep the two alike, or a setting could be read
    // from one record and written to another.
    if (m && m->ModuleType() == mt_WQ_RT_J51LX && m->SerialNo() == Sender->SerialNo() &&
        (m->ModuleGuid() == Sender->ModuleGUID() || !m->IsOfflineModule())) {
      m->SetSupervision(keypad->Supervision());
      return;
    }
  }
}

// Counts the listed modules by kind, online and offline together, then answers how many more of
// the kind behind ModuleID fit. An ID outside the cases answers 0.
int32_t TY43Panel::GetAvailableModuleCount(uint16_t ModuleID) {
  int32_t keypads = 0, expanders = 0, pgm4 = 0, tqx4 = 0;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (!m) continue;
    switch (m->ModuleType()) {
      case mt_WQ_RT_Keypad: case mt_WQ_RT_J51LX: ++keypads; break;
      case mt_WQ_RT_YV5: ++expanders; break;
      case mt_WQ_RT_PGM4: ++pgm4; break;
      case mt_WQ_RT_TQX4: case mt_WQ_RT_QRX2: ++tqx4; break;
      default: break;
    }
  }
  switch (ModuleID) {
    // With 4 keypads listed the answer is 11; from 15 on it stays 0. J51LX modules take places
    // from the same 15.
    case 17: case 18: case 19: case 28: case 30: case 31: return keypads >= 15 ? 0 : 15 - keypads;
    case 27: return 15 - keypads;
    case 52: case 63: return expanders >= 3 ? 0 : 3 - expanders;
    // A TQX4 and a QRX2 compete for one place, since both drive outputs 13 and 14: once either is
    // listed, both IDs answer 0.
    case 59: case 60: return tqx4 == 0 ? 1 : 0;
    case 148: return pgm4 == 0 ? 1 : 0;
    default: return 0;
  }
}

}  // namespace panel
