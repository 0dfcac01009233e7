// TY43Panel's bus modules: the records read from the image's bus slots and those added
// offline, the zones and outputs wired to them, and the copies between the records and the
// site's keypad and expander objects.
#include "panel/families/wqrt/y43_panel.h"

#include "netmsg/persistent_stream.h"
#include "panel/items/module_inputs.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/options/system_options_containers.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace panel {

namespace {

constexpr const char* kEmptyBusSerial = "00000000";
constexpr const char* kEmptyWirelessSerial = "000000";
constexpr const char* kSerialKey = "Map_WQ1430_v120_BusModuleSerialNo";
constexpr const char* kIDKey = "Map_WQ1430_v120_BusModuleID";
constexpr const char* kLabelKey = "Map_WQ1430_BusModuleLabel";
constexpr const char* kHoldQKey = "Map_WQ1430_v120_BusModuleKeypadHoldQZones";
constexpr int32_t kMaxHoldQ = 4;
constexpr int32_t kExpanderCount = 3;
constexpr int32_t kExpanderInputs = 8;

const platform::Guid kNullGuid{};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int u = std::toupper(static_cast<unsigned char>(c));
  return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

bool IsExpanderNumber(int32_t YV5ID) { return YV5ID >= 1 && YV5ID <= kExpanderCount; }

bool IsKeypadType(TWQRT_YBusModuleType Type) { return Type == mt_WQ_RT_Keypad || Type == mt_WQ_RT_J51LX; }

bool IsValidSerial(const std::string& Serial) { return IsWQSerialAssigned(Serial); }

int32_t HoldQCount(const TWQRT_YBusModule& Module) { return std::clamp(Module.NbrHoldQ(), 0, kMaxHoldQ); }

uint8_t HoldQPath(const TWQRT_YBusModule& Module, int32_t n) {
  switch (n) {
    case 1: return Module.HoldQPath1();
    case 2: return Module.HoldQPath2();
    case 3: return Module.HoldQPath3();
    default: return Module.HoldQPath4();
  }
}

void SetHoldQPath(TWQRT_YBusModule& Module, int32_t n, uint8_t Value) {
  switch (n) {
    case 1: Module.SetHoldQPath1(Value); break;
    case 2: Module.SetHoldQPath2(Value); break;
    case 3: Module.SetHoldQPath3(Value); break;
    default: Module.SetHoldQPath4(Value); break;
  }
}

}  // namespace

TWQRT_YBusModuleType BusModuleTypeOfSerial(const std::string& SerialNo) {
  if (SerialNo.size() < 2) return mt_WQ_RT_Uknown;
  const int high = HexDigit(SerialNo[0]);
  const int low = HexDigit(SerialNo[1]);
  if (high < 0 || low < 0) return mt_WQ_RT_Uknown;
  switch (high * 16 + low) {
    case 17: case 18: case 19: case 27: case 28: case 30: return mt_WQ_RT_Keypad;
    case 31: return mt_WQ_RT_J51LX;
    case 52: case 63: return mt_WQ_RT_YV5;
    case 59: return mt_WQ_RT_TQX4;
    case 60: return mt_WQ_RT_QRX2;
    case 148: return mt_WQ_RT_PGM4;
    default: return mt_WQ_RT_Uknown;
  }
}

bool isKeypadZone(const std::string& SerialNo) { return IsKeypadType(BusModuleTypeOfSerial(SerialNo)); }

bool IsEmptyModuleSerial(const std::string& SerialNo) {
  return SerialNo.empty() || SerialNo == kEmptyBusSerial || SerialNo == kEmptyWirelessSerial;
}

// ---- The list ----------------------------------------------------------------------------------------

int32_t TY43Panel::BusModuleCount() const { return FWQRT_YBusModuleList ? FWQRT_YBusModuleList->Count() : 0; }

TWQRT_YBusModule* TY43Panel::BusModule(int32_t Index) const {
  return Index >= 0 && Index < BusModuleCount() ? FWQRT_YBusModuleList->GetItem(Index) : nullptr;
}

int32_t TY43Panel::PanelZoneCount() const {
  const bool doubling = FSysOptions && FSysOptions->GeneralZoneOptions1()->MG_ATZDoublingZone();
  return static_cast<int32_t>(doubling ? NbPanelInput() : NbPanelInput() / 2);
}

TModuleInfo* TY43Panel::AskModuleInfo(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  if (!OnGetModuleInfo) return nullptr;
  TModuleInfo* info = nullptr;
  OnGetModuleInfo(this, SerialNo, ModuleGUID, info);
  return info;
}

int32_t TY43Panel::GetModuleIndex(const std::string& SerialNo, const platform::Guid& ModuleGUID) const {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (m && m->SerialNo() == SerialNo && m->ModuleGuid() == ModuleGUID) return i;
  }
  return -1;
}

bool TY43Panel::ModuleExists(const std::string& SerialNo, const platform::Guid& ModuleGUID) const {
  return GetModuleIndex(SerialNo, ModuleGUID) >= 0;
}

void TY43Panel::ReadBusModules() {
  for (int32_t n = 0; n < FNbrSupportedModules; ++n) ReadBusModule(n);
}

void TY43Panel::ReadBusModule(int32_t Slot) {
  if (!FWQRT_YBusModuleList) return;
  const int32_t busID = Slot + 1;
  const TValuesArray raw = ReadMapBytes(kSerialKey, 4, busID);
  const TValuesArray serialBytes(raw.begin(), raw.begin() + 4);
  if (std::all_of(serialBytes.begin(), serialBytes.end(), [](uint8_t b) { return b == 0; })) return;
  const std::string serial = HexBytesText(serialBytes);

  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetBusID(busID);
  std::string lcd, text;
  DecodeLabelBytes(ReadMapBytes(kLabelKey, 16, busID), lcd, text);
  module->SetLCDModuleLabel(lcd);
  module->SetModuleLabel(text);
  module->SetSerialNo(serial);
  module->SetModuleType(BusModuleTypeOfSerial(serial));
  const uint8_t id = ReadMapBytes(kIDKey, 1, busID)[0];
  switch (module->ModuleType()) {
    case mt_WQ_RT_YV5: module->SetYV5ID(id); break;
    case mt_WQ_RT_Keypad: module->SetKeypadZone(id); break;
    case mt_WQ_RT_J51LX:
      module->SetSupervision(false);
      module->SetKeypadZone(id);
      break;
    default: break;
  }
  const TModuleInfo* info = AskModuleInfo(serial, kNullGuid);
  module->SetModuleGuid(info ? info->Guid : kNullGuid);
  UpdateModuleInfoLabel(serial, module->ModuleGuid(), text);
  if (!ModuleExists(serial, module->ModuleGuid())) FWQRT_YBusModuleList->Add(std::move(module));
}

void TY43Panel::DropBusModules(bool Offline) {
  for (int32_t i = BusModuleCount() - 1; i >= 0; --i)
    if (TWQRT_YBusModule* m = BusModule(i); m && m->IsOfflineModule() == Offline) FWQRT_YBusModuleList->RemoveObject(m);
}

void TY43Panel::LoadOfflineModules() {
  if (!FWQRT_YBusModuleList) return;
  TWQRT_YBusModuleList stored;
  std::exception_ptr failure;
  try {
    LoadListFromRecord(kY43OfflineModulesRecord, 1, stored, kY43OfflineModulesGroup);
  } catch (...) {
    failure = std::current_exception();  // the records read before the fault are kept
  }
  for (int i = 0; i < stored.Count(); ++i) {
    const TWQRT_YBusModule* item = stored.GetItem(i);
    if (!item) continue;
    auto copy = std::make_unique<TWQRT_YBusModule>();
    copy->Assign(*item);
    copy->SetIsOfflineModule(true);
    FWQRT_YBusModuleList->Add(std::move(copy));
  }
  if (failure) std::rethrow_exception(failure);
}

void TY43Panel::SaveOfflineModules() {
  TWQRT_YBusModuleList offline;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (!m || !m->IsOfflineModule()) continue;
    auto copy = std::make_unique<TWQRT_YBusModule>();
    copy->Assign(*m);
    offline.Add(std::move(copy));
  }
  SaveListToRecord(kY43OfflineModulesRecord, 1, offline, kY43OfflineModulesGroup);
}

void TY43Panel::FillBusModuleHoldQZones() {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->IsOfflineModule() || !IsKeypadType(m->ModuleType())) continue;
    const int32_t count = HoldQCount(*m);
    if (count == 0) continue;
    const TValuesArray b = ReadMapBytes(kHoldQKey, count, m->BusID());
    for (int32_t n = 1; n <= count; ++n) SetHoldQPath(*m, n, b[static_cast<size_t>(n - 1)]);
  }
}

void TY43Panel::PutBusModuleHoldQZones(TWQRT_YBusModule* Module) {
  if (!Module || Module->IsOfflineModule() || !IsKeypadType(Module->ModuleType())) return;
  if (Module->BusID() < 1 || Module->BusID() > FNbrSupportedModules) return;
  TValuesArray b;
  for (int32_t n = 1; n <= HoldQCount(*Module); ++n) b.push_back(HoldQPath(*Module, n));
  if (!b.empty()) WriteMapBytes(kHoldQKey, b, Module->BusID());
}

void TY43Panel::PutBusModuleLabel(int32_t BusID, const std::string& Label) {
  if (BusID < 1 || BusID > FNbrSupportedModules) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->BusID() != BusID) continue;
    m->SetModuleLabel(Label);
    WriteMapBytes(kLabelKey, EncodeLabelBytes(Label), BusID);
    DoUpdateFileEepromProgramming();
    return;
  }
}

void TY43Panel::WriteBusModuleID(const TWQRT_YBusModule& Module, int32_t Value) {
  if (Module.IsOfflineModule() || Module.BusID() < 1 || Module.BusID() > FNbrSupportedModules) return;
  WriteMapBytes(kIDKey, TValuesArray{static_cast<uint8_t>(Value)}, Module.BusID());
}

// ---- Adding, registering, deleting -------------------------------------------------------------------

bool TY43Panel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                 uint16_t /*ProductID*/) {
  if (!FWQRT_YBusModuleList || GetModuleIndex(ModuleSerialNo, ModuleGUID) >= 0) return false;
  const TWQRT_YBusModuleType type = BusModuleTypeOfSerial(ModuleSerialNo);
  int32_t yv5 = -1;
  if (type == mt_WQ_RT_YV5) {
    for (int32_t k = 1; k <= kExpanderCount && yv5 < 0; ++k) {
      bool used = false;
      for (int32_t i = 0; i < BusModuleCount(); ++i)
        if (const TWQRT_YBusModule* m = BusModule(i); m && m->ModuleType() == mt_WQ_RT_YV5 && m->YV5ID() == k)
          used = true;
      if (!used) yv5 = k;
    }
    if (yv5 < 0) return false;
  } else if (!IsKeypadType(type) && type != mt_WQ_RT_PGM4 && type != mt_WQ_RT_TQX4 && type != mt_WQ_RT_QRX2) {
    return false;
  }
  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetIsOfflineModule(true);
  module->SetSerialNo(ModuleSerialNo);
  module->SetModuleGuid(ModuleGUID);
  module->SetModuleType(type);
  if (type == mt_WQ_RT_YV5) module->SetYV5ID(yv5);
  FWQRT_YBusModuleList->Add(std::move(module));
  switch (type) {
    case mt_WQ_RT_YV5:
      AssignExpanderZones(yv5, ModuleSerialNo, ModuleGUID);
      AssignExpanderPGM(yv5, ModuleSerialNo, ModuleGUID);
      break;
    case mt_WQ_RT_PGM4: AssignPGM4Outputs(ModuleSerialNo, ModuleGUID); break;
    case mt_WQ_RT_TQX4: AssignTQX4Outputs(ModuleSerialNo, ModuleGUID); break;
    case mt_WQ_RT_QRX2: AssignQRX2Outputs(ModuleSerialNo, ModuleGUID); break;
    default: break;
  }
  SaveOfflineModules();
  return true;
}

void TY43Panel::RegisterNewModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  TWQ_RT_BasePanel::RegisterNewModule(ModuleSerialNo, ModuleGUID);
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->SerialNo() != ModuleSerialNo) continue;
    m->SetModuleGuid(ModuleGUID);
    switch (m->ModuleType()) {
      case mt_WQ_RT_YV5: RegisterNewYV5Module(*m); break;
      case mt_WQ_RT_PGM4: RegisterNewPGM4Module(*m); break;
      case mt_WQ_RT_TQX4: RegisterNewTQX4Module(*m); break;
      case mt_WQ_RT_QRX2: RegisterNewQRX2Module(*m); break;
      default: break;
    }
    return;
  }
}

void TY43Panel::RegisterNewYV5Module(TWQRT_YBusModule& Module) {
  AssignExpanderZones(Module.YV5ID(), Module.SerialNo(), Module.ModuleGuid());
  AssignExpanderPGM(Module.YV5ID(), Module.SerialNo(), Module.ModuleGuid());
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* other = BusModule(i);
    if (other && other != &Module && other->ModuleType() == mt_WQ_RT_YV5 && other->YV5ID() == Module.YV5ID()) {
      other->SetYV5ID(-1);
      return;
    }
  }
}

void TY43Panel::RegisterNewPGM4Module(TWQRT_YBusModule& Module) {
  AssignPGM4Outputs(Module.SerialNo(), Module.ModuleGuid());
}
void TY43Panel::RegisterNewTQX4Module(TWQRT_YBusModule& Module) {
  AssignTQX4Outputs(Module.SerialNo(), Module.ModuleGuid());
}
void TY43Panel::RegisterNewQRX2Module(TWQRT_YBusModule& Module) {
  AssignQRX2Outputs(Module.SerialNo(), Module.ModuleGuid());
}

bool TY43Panel::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  bool zoneChanged = false;
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TPanelZone* zone = ZoneAt(n);
    if (!zone || zone->ModuleGuid() != ModuleGUID) continue;
    zone->SetModuleGuid(kNullGuid);
    zone->SetZoneSerialNo(kEmptyBusSerial);
    zoneChanged = true;
  }
  bool pgmChanged = false;
  for (int32_t n = 1; n <= PGMCount(); ++n) {
    TPanel_PGM* pgm = PGMAt(n);
    if (!pgm || pgm->ModuleGuid() != ModuleGUID) continue;
    SetPGMWiring(*pgm, kEmptyBusSerial, kNullGuid, 0);
    pgmChanged = true;
  }
  bool removedOffline = false;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m) continue;
    const bool bySerial = IsValidSerial(m->SerialNo()) && m->SerialNo() == ModuleSerialNo;
    const bool byGuid = m->ModuleGuid() != kNullGuid && m->ModuleGuid() == ModuleGUID;
    if (!bySerial && !byGuid) continue;
    removedOffline = m->IsOfflineModule();
    FWQRT_YBusModuleList->RemoveObject(m);
    break;
  }
  if (zoneChanged) FireZoneListUpdate();
  if (pgmChanged) {
    AssignPGMModules(nullptr);
    FirePGMListUpdate();
  }
  if (removedOffline) SaveOfflineModules();
  return false;
}

// ---- Replacing -----------------------------------------------------------------------------------------

bool TY43Panel::UpdateZoneSerialNo(const platform::Guid& ModuleGUID, const std::string& SerialNo) {
  if (ModuleGUID == PanelGUID()) {
    bool any = false;
    for (int32_t n = 1; n <= ZoneCount(); ++n) {
      TPanelZone* zone = ZoneAt(n);
      if (!zone || zone->ModuleGuid() != ModuleGUID || zone->ZoneSerialNo() == SerialNo) continue;
      zone->SetZoneSerialNo(SerialNo);
      any = true;
    }
    return any;
  }
  TWQRT_YBusModule* newEntry = nullptr;
  TWQRT_YBusModule* oldEntry = nullptr;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m) continue;
    if (!newEntry && m->SerialNo() == SerialNo) newEntry = m;
    if (!oldEntry && m->ModuleGuid() == ModuleGUID) oldEntry = m;
  }
  // One record found both ways is the module itself: there is nothing to replace, and
  // removing the "old" entry would lose it.
  if (!newEntry || !oldEntry || newEntry == oldEntry || newEntry->ModuleType() != oldEntry->ModuleType())
    return false;
  bool touched = false;
  if (newEntry->ModuleType() == mt_WQ_RT_YV5)
    touched = ReplaceExpanderModule(*newEntry, *oldEntry);
  else if (IsKeypadType(newEntry->ModuleType()))
    touched = ReplaceKeypadModule(*newEntry, *oldEntry);
  newEntry->SetModuleGuid(oldEntry->ModuleGuid());
  FWQRT_YBusModuleList->RemoveObject(oldEntry);
  if (touched) FireZoneListUpdate();
  return touched;
}

bool TY43Panel::ReplaceKeypadModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry) {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TPanelZone* zone = ZoneAt(n);
    if (zone && zone->ModuleGuid() == OldEntry.ModuleGuid()) {
      zone->SetZoneSerialNo(NewEntry.SerialNo());
      break;
    }
  }
  NewEntry.SetKeypadZone(OldEntry.KeypadZone());
  WriteBusModuleID(NewEntry, NewEntry.KeypadZone());
  NewEntry.AssignHoldQZones(&OldEntry);
  PutBusModuleHoldQZones(&NewEntry);
  return true;
}

bool TY43Panel::ReplaceExpanderModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry) {
  // A displaced expander (-1) or an unprogrammed ID byte (0) owns no block of zones.
  if (!IsExpanderNumber(OldEntry.YV5ID()) || !IsExpanderNumber(NewEntry.YV5ID())) return false;
  const int32_t first = PanelZoneCount();
  const int32_t oldBlock = first + kExpanderInputs * (OldEntry.YV5ID() - 1);
  const int32_t newBlock = first + kExpanderInputs * (NewEntry.YV5ID() - 1);
  const bool moved = OldEntry.YV5ID() != NewEntry.YV5ID();
  const platform::Guid guid = OldEntry.ModuleGuid();
  bool result = false;
  for (int32_t k = 0; k < kExpanderInputs; ++k) {
    TPanelZone* zone = ZoneAt(oldBlock + k + 1);
    if (!zone) continue;
    if (zone->ModuleGuid() == guid) {
      zone->SetZoneSerialNo(NewEntry.SerialNo());
      result = true;
      if (!moved) continue;
      const auto input = static_cast<int32_t>(zone->ZoneInputNo());
      if (input < 1 || input > kExpanderInputs) continue;
      TPanelZone* other = ZoneAt(newBlock + input);
      if (!other || other == zone) continue;
      if (isKeypadZone(other->ZoneSerialNo())) {
        zone->SetZoneSerialNo(kEmptyBusSerial);
        zone->SetModuleGuid(kNullGuid);
      } else {
        ExchangeZones(*zone, *other);
      }
    } else if (moved) {
      TPanelZone* other = ZoneAt(newBlock + k + 1);
      if (!other || isKeypadZone(other->ZoneSerialNo())) continue;
      other->SetZoneSerialNo(NewEntry.SerialNo());
      other->SetModuleGuid(guid);
      other->SetZoneInputNo(static_cast<uint32_t>(k + 1));
    }
  }
  return result;
}

void TY43Panel::ExchangeZones(TPanelZone& A, TPanelZone& B) {
  const auto keep = [](const TPanelZone& Z) {
    return std::make_tuple(Z.No, Z.ItemIndex, Z.ZoneLabel(), Z.LCDZoneLabel());
  };
  const auto restore = [](TPanelZone& Z, const auto& Kept) {
    Z.No = std::get<0>(Kept);
    Z.ItemIndex = std::get<1>(Kept);
    Z.SetZoneLabel(std::get<2>(Kept));
    Z.SetLCDZoneLabel(std::get<3>(Kept));
  };
  const auto keptA = keep(A);
  const auto keptB = keep(B);
  TY43Zone swap;
  swap.Assign(A);
  A.Assign(B);
  B.Assign(swap);
  restore(A, keptA);
  restore(B, keptB);
}

// ---- Wiring ------------------------------------------------------------------------------------------

void TY43Panel::FireZoneListUpdate() {
  if (OnUpdateZoneList) OnUpdateZoneList(this);
}

void TY43Panel::FirePGMListUpdate() {
  if (OnUpdatePGMList) OnUpdatePGMList(this);
}

void TY43Panel::SetPGMWiring(TPanel_PGM& PGM, const std::string& SerialNo, const platform::Guid& ModuleGUID,
                             int32_t RelayNo) {
  PGM.SetModuleGuid(ModuleGUID);
  PGM.SetModuleSerialNo(SerialNo);
  PGM.SetRelayNo(RelayNo);
}

void TY43Panel::AssignExpanderZones(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  // Numbers outside 1-3 (a displaced expander's -1, an unprogrammed 0) would land on the
  // panel's own zones or before the list.
  if (!IsExpanderNumber(YV5ID)) return;
  const int32_t block = PanelZoneCount() + kExpanderInputs * (YV5ID - 1);
  for (int32_t i = 1; i <= kExpanderInputs; ++i) {
    TPanelZone* zone = ZoneAt(block + i);
    if (!zone || isKeypadZone(zone->ZoneSerialNo())) continue;
    zone->SetModuleGuid(ModuleGUID);
    zone->SetZoneSerialNo(SerialNo);
    zone->SetZoneInputNo(static_cast<uint32_t>(i));
  }
  FireZoneListUpdate();
}

void TY43Panel::AssignExpanderPGM(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  // Outputs 4 and 5 are not expander outputs.
  if (!IsExpanderNumber(YV5ID)) return;
  TPanel_PGM* pgm = PGMAt(5 + YV5ID);
  if (!pgm || !IsEmptyModuleSerial(pgm->ModuleSerialNo())) return;
  SetPGMWiring(*pgm, SerialNo, ModuleGUID, 1);
  FirePGMListUpdate();
}

void TY43Panel::AssignPGM4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 9; n <= 12; ++n)
    if (TPanel_PGM* pgm = PGMAt(n); pgm && IsEmptyModuleSerial(pgm->ModuleSerialNo()))
      SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 8);
}

void TY43Panel::AssignTQX4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 13; n <= 16; ++n)
    if (TPanel_PGM* pgm = PGMAt(n)) SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 12);
  FirePGMListUpdate();
}

void TY43Panel::AssignQRX2Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 13; n <= 14; ++n)
    if (TPanel_PGM* pgm = PGMAt(n)) SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 12);
  FirePGMListUpdate();
}

void TY43Panel::AssignZoneModules(TZoneList* ZoneList) {
  TZoneList* zones = ZoneList ? ZoneList : FZoneList.get();
  if (!zones) return;
  const int32_t first = PanelZoneCount();
  bool changed = false;
  for (int32_t i = 0; i < zones->Count(); ++i) {
    TPanelZone* zone = zones->GetItem(i);
    if (!zone || !IsEmptyModuleSerial(zone->ZoneSerialNo())) continue;
    const TWQRT_YBusModule* keypad = nullptr;
    for (int32_t m = 0; m < BusModuleCount() && !keypad; ++m)
      if (const TWQRT_YBusModule* b = BusModule(m); b && IsKeypadType(b->ModuleType()) && b->KeypadZone() == i + 1)
        keypad = b;
    if (keypad) {
      zone->SetZoneSerialNo(keypad->SerialNo());
      zone->SetZoneInputNo(1);
      zone->SetModuleGuid(keypad->ModuleGuid());
    } else if (i < first) {
      zone->SetZoneSerialNo(PanelSerialNo());
      zone->SetModuleGuid(PanelGUID());
      zone->SetZoneInputNo(static_cast<uint32_t>(i + 1));
      changed = true;
    } else {
      const int32_t k = (i - first) / kExpanderInputs + 1;
      const TWQRT_YBusModule* expander = nullptr;
      for (int32_t m = 0; m < BusModuleCount() && !expander; ++m)
        if (const TWQRT_YBusModule* b = BusModule(m); b && b->ModuleType() == mt_WQ_RT_YV5 && b->YV5ID() == k)
          expander = b;
      if (!expander || !AskModuleInfo(expander->SerialNo(), expander->ModuleGuid())) continue;
      zone->SetZoneSerialNo(expander->SerialNo());
      zone->SetZoneInputNo(static_cast<uint32_t>((i - first) % kExpanderInputs + 1));
      zone->SetModuleGuid(expander->ModuleGuid());
      changed = true;
    }
  }
  if (changed) FireZoneListUpdate();
}

void TY43Panel::AssignPGMModules(TPGMList* PGMList) {
  TPGMList* pgms = PGMList ? PGMList : FPGMList.get();
  if (!pgms) return;
  const auto firstOf = [this](auto Test) -> const TWQRT_YBusModule* {
    for (int32_t m = 0; m < BusModuleCount(); ++m)
      if (const TWQRT_YBusModule* b = BusModule(m); b && Test(*b)) return b;
    return nullptr;
  };
  bool assigned = false;
  for (int32_t i = 0; i < pgms->Count(); ++i) {
    TPanel_PGM* pgm = pgms->GetItem(i);
    if (!pgm || pgm->ModuleSerialNo() != kEmptyWirelessSerial) continue;
    const int32_t number = i + 1;
    if (number == 1) {
      SetPGMWiring(*pgm, PanelSerialNo(), PanelGUID(), 1);
      assigned = true;
      continue;
    }
    const TWQRT_YBusModule* module = nullptr;
    int32_t relay = 0;
    if (number >= 6 && number <= 8) {
      module = firstOf([number](const TWQRT_YBusModule& b) {
        return b.ModuleType() == mt_WQ_RT_YV5 && b.YV5ID() == number - 5;
      });
      relay = 1;
    } else if (number >= 9 && number <= 12) {
      module = firstOf([](const TWQRT_YBusModule& b) { return b.ModuleType() == mt_WQ_RT_PGM4; });
      relay = number - 8;
    } else if (number >= 13 && number <= 14) {
      module = firstOf([](const TWQRT_YBusModule& b) {
        return b.ModuleType() == mt_WQ_RT_TQX4 || b.ModuleType() == mt_WQ_RT_QRX2;
      });
      relay = number - 12;
    } else if (number >= 15 && number <= 16) {
      module = firstOf([](const TWQRT_YBusModule& b) { return b.ModuleType() == mt_WQ_RT_TQX4; });
      relay = number - 12;
    }
    if (!module || !AskModuleInfo(module->SerialNo(), module->ModuleGuid())) continue;
    SetPGMWiring(*pgm, module->SerialNo(), module->ModuleGuid(), relay);
    assigned = true;
  }
  if (assigned) FirePGMListUpdate();
}

// ---- Keypad zones and zone serials -----------------------------------------------------------------------

void TY43Panel::ClearKeypadZone(int32_t ZoneNo) {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->KeypadZone() < 0 || m->KeypadZone() != ZoneNo) continue;
    m->SetKeypadZone(0);
    WriteBusModuleID(*m, 0);
    return;
  }
}

void TY43Panel::AssignKeypadZone(const std::string& SerialNo, const platform::Guid& ModuleGUID, int32_t ZoneNo) {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || !IsKeypadType(m->ModuleType())) continue;
    const bool bySerial = IsValidSerial(m->SerialNo()) && m->SerialNo() == SerialNo;
    const bool byGuid = ModuleGUID != kNullGuid && m->ModuleGuid() == ModuleGUID;
    if (!bySerial && !byGuid) continue;
    m->SetKeypadZone(ZoneNo);
    WriteBusModuleID(*m, ZoneNo);
    return;
  }
}

void TY43Panel::SetZoneSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone) return;
  std::string serial = Serial.empty() ? std::string(kEmptyBusSerial) : Serial;
  if (zone->ZoneSerialNo() == serial) return;
  ClearKeypadZone(Index);
  if (zone->IsWirelessZone())
    serial = zone->TransmitterSN();
  else if (serial != kEmptyBusSerial && serial != PanelSerialNo())
    AssignKeypadZone(serial, zone->ModuleGuid(), Index);
  TWQ_RT_BasePanel::SetZoneSerialNo(Index, serial, Reversed);
}

void TY43Panel::AssignZoneSerialNo(int32_t Index, const std::string& Serial) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || zone->ZoneSerialNo() == Serial) return;
  ClearKeypadZone(Index);
  std::string serial = Serial;
  if (zone->IsWirelessZone())
    serial = zone->TransmitterSN();
  else if (serial != kEmptyBusSerial && serial != PanelSerialNo())
    AssignKeypadZone(serial, zone->ModuleGuid(), Index);
  zone->SetZoneSerialNo(serial);
}

// ---- The site's module objects -----------------------------------------------------------------------------

TWQRT_YBusModule* TY43Panel::MatchingBusModule(const TPanelModule* Sender) const {
  if (!Sender) return nullptr;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (m && m->SerialNo() == Sender->SerialNo() &&
        (m->ModuleGuid() == Sender->ModuleGUID() || !m->IsOfflineModule()))
      return m;
  }
  return nullptr;
}

void TY43Panel::FillPanelModule(TPanelModule* Sender) {
  FillModuleLabel(Sender);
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
  SaveOfflineModules();
}

void TY43Panel::FillModuleLabel(TPanelModule* Sender) {
  if (const TWQRT_YBusModule* m = MatchingBusModule(Sender))
    Sender->SetModuleLabel(netmsg::Utf8ToWide(m->ModuleLabel()));
}

void TY43Panel::UpdateModuleLabel(TPanelModule* Sender) {
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!m) return;
  const std::string label = netmsg::WideToUtf8(Sender->ModuleLabel());
  m->SetModuleLabel(label);
  if (!m->IsOfflineModule()) PutBusModuleLabel(m->BusID(), label);
}

void TY43Panel::SyncBusModuleSerialNo(TPanelModule* Sender) {
  if (!Sender || Sender->ModuleGUID() == kNullGuid) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i)
    if (TWQRT_YBusModule* m = BusModule(i); m && m->ModuleGuid() == Sender->ModuleGUID()) {
      m->SetSerialNo(Sender->SerialNo());
      return;
    }
}

void TY43Panel::FillKeypadHoldQZones(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TWQ_RT_Keypad*>(Sender);
  if (!keypad) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->SerialNo() != Sender->SerialNo() ||
        (m->ModuleGuid() != Sender->ModuleGUID() && m->IsOfflineModule()))
      continue;
    for (int32_t n = 1; n <= HoldQCount(*m); ++n) keypad->SetHoldQZones(n, HoldQPath(*m, n));
  }
}

void TY43Panel::UpdateKeypadHoldQZones(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TWQ_RT_Keypad*>(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!keypad || !m) return;
  for (int32_t n = 1; n <= HoldQCount(*m); ++n) SetHoldQPath(*m, n, keypad->GetHoldQZones(n));
  PutBusModuleHoldQZones(m);
  StoreFileImageRecord();
}

void TY43Panel::FillKeypadZoneAssigned(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TWQ_RT_Keypad*>(Sender);
  if (const TWQRT_YBusModule* m = MatchingBusModule(Sender); keypad && m) keypad->SetZoneAssigned(m->KeypadZone());
}

void TY43Panel::UpdateKeypadZoneAssigned(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TWQ_RT_Keypad*>(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!keypad || !m) return;
  m->SetKeypadZone(keypad->ZoneAssigned());
  WriteBusModuleID(*m, m->KeypadZone());
}

void TY43Panel::FillYV5ID(TPanelModule* Sender) {
  auto* expander = dynamic_cast<TWQ_RT_YV5*>(Sender);
  const TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!expander || !m) return;
  expander->SetYV5ID(IsExpanderNumber(m->YV5ID()) ? static_cast<TYV5ID>(m->YV5ID()) : TYV5ID::zid_Unknown);
}

void TY43Panel::UpdateYV5ID(TPanelModule* Sender) {
  auto* expander = dynamic_cast<TWQ_RT_YV5*>(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!expander || !m) return;
  m->SetYV5ID(static_cast<int32_t>(expander->YV5ID()));
  WriteBusModuleID(*m, m->YV5ID());
}

void TY43Panel::FillJ51LXSupervision(TPanelModule* Sender) {
  auto* keypad = dynamic_cast<TJ51LX*>(Sender);
  if (!keypad) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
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
    if (m && m->ModuleType() == mt_WQ_RT_J51LX && m->SerialNo() == Sender->SerialNo() &&
        (m->ModuleGuid() == Sender->ModuleGUID() || !m->IsOfflineModule())) {
      m->SetSupervision(keypad->Supervision());
      return;
    }
  }
}

void TY43Panel::CopyBusModuleLabelToModuleInfo(const TWQRT_YBusModule* BusModule) {
  if (!BusModule) return;
  if (TModuleInfo* info = AskModuleInfo(BusModule->SerialNo(), BusModule->ModuleGuid()))
    info->LabelName = BusModule->ModuleLabel();
}

// ---- Counts and inputs -------------------------------------------------------------------------------------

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
    case 17: case 18: case 19: case 28: case 30: case 31: return keypads >= 15 ? 0 : 15 - keypads;
    case 27: return 15 - keypads;
    case 52: case 63: return expanders >= 3 ? 0 : 3 - expanders;
    case 59: case 60: return tqx4 == 0 ? 1 : 0;
    case 148: return pgm4 == 0 ? 1 : 0;
    default: return 0;
  }
}

void TY43Panel::AddModuleInputs(TModuleInfo* ModuleInfo) {
  if (!ModuleInfo || !PanelInputList()) return;
  const bool doubling = FSysOptions && FSysOptions->GeneralZoneOptions1()->MG_ATZDoublingZone();
  const uint32_t count = doubling ? ModuleInfo->MaxInputCount : ModuleInfo->MinInputCount;
  auto entry = std::make_unique<TModuleInputs>();
  entry->ModuleGuid = ModuleInfo->Guid;
  entry->ModuleSerialNo = netmsg::Utf8ToWide(ModuleInfo->SerialNo);
  for (uint32_t n = 1; n <= count; ++n) {
    auto input = std::make_unique<THardwareInput>();
    input->SetInputNO(n);
    input->SetUsed(false);
    input->ModuleGUID = ModuleInfo->Guid;
    input->SetModuleSerial(netmsg::Utf8ToWide(ModuleInfo->SerialNo));
    entry->ModuleInputList().Add(std::move(input));
  }
  PanelInputList()->Add(std::move(entry));
}

}  // namespace panel
