// The bus modules of the WQ/RT/Y panels: the records read from the image's bus slots and
// those added offline, the zones and outputs wired to them, module replacement and deletion,
// and the copies between the records and the site's keypad and expander objects. The Y43
// and the custom panels share these steps; each model says which serial families its bus
// takes and which of its kinds are keypads.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/items/module_inputs.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/module_interfaces.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/options/system_options_containers.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <tuple>

namespace panel {

namespace {

// Two empty forms exist because bus serials here are eight hex characters and wireless ones six.
// IsEmptyModuleSerial accepts both, and code that clears a zone writes the eight-character form.
constexpr const char* kEmptyBusSerial = "00000000";
constexpr const char* kEmptyWirelessSerial = "000000";
constexpr const char* kSerialKey = "Map_WQ1430_v120_BusModuleSerialNo";
constexpr const char* kIDKey = "Map_WQ1430_v120_BusModuleID";
constexpr const char* kLabelKey = "Map_WQ1430_BusModuleLabel";
constexpr const char* kHoldQKey = "Map_WQ1430_v120_BusModuleKeypadHoldQZones";
// Must stay equal to the number of HoldQPath accessors, since the two switches below stop at four.
constexpr int32_t kMaxHoldQ = 4;
constexpr int32_t kExpanderCount = 3;
constexpr int32_t kExpanderInputs = 8;

const platform::Guid kNullGuid{};

// Takes upper and lower case hex digits; any other character gives -1, which SerialFamily turns
// into "no family".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int u = std::toupper(static_cast<unsigned char>(c));
  return u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
}

// Guards the arithmetic that turns an expander number into a block of zones or an output. The
// values 0 and -1 do occur in records and must fail here.
bool IsExpanderNumber(int32_t YV5ID) { return YV5ID >= 1 && YV5ID <= kExpanderCount; }

// The wired keypads whose HoldQ zones the image keeps.
bool IsHoldQType(TWQRT_YBusModuleType Type) { return Type == mt_WQ_RT_Keypad || Type == mt_WQ_RT_J51LX; }

bool IsValidSerial(const std::string& Serial) { return IsWQSerialAssigned(Serial); }

// The clamp keeps loops that run from 1 to this count inside the four path accessors, whatever
// count the record reports.
int32_t HoldQCount(const TWQRT_YBusModule& Module) { return std::clamp(Module.NbrHoldQ(), 0, kMaxHoldQ); }

// n counts from 1. The default branch also takes any number outside 1-4, so callers bound n with
// HoldQCount first.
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

// The module family: the serial's first two characters as a hex byte; -1 without one.
int SerialFamily(const std::string& SerialNo) {
  if (SerialNo.size() < 2) return -1;
  const int high = HexDigit(SerialNo[0]);
  const int low = HexDigit(SerialNo[1]);
  // Both digits must be valid. A serial starting "1F" gives 1 * 16 + 15 = 31, the J51LX family.
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

// The cases are decimal forms of the serial's leading hex byte: 17 is 0x11, 52 is 0x34, 148 is
// 0x94. A serial too short or not hex yields -1 and so falls to the unknown type.
TWQRT_YBusModuleType BusModuleTypeOfSerial(const std::string& SerialNo) {
  switch (SerialFamily(SerialNo)) {
    case 17: case 18: case 19: case 27: case 28: case 30: return mt_WQ_RT_Keypad;
    case 31: return mt_WQ_RT_J51LX;
    case 52: case 63: return mt_WQ_RT_YV5;
    case 59: return mt_WQ_RT_TQX4;
    case 60: return mt_WQ_RT_QRX2;
    case 148: return mt_WQ_RT_PGM4;
    default: return mt_WQ_RT_Uknown;
  }
}

// The same mapping written in hex, with three more families than BusModuleTypeOfSerial: 0x14 and
// 0x1D as keypads and 0xE1 as CV48. A change to a shared family has to be made in both tables.
TWQRT_YBusModuleType CustomBusModuleTypeOfSerial(const std::string& SerialNo) {
  switch (SerialFamily(SerialNo)) {
    case 0x11: case 0x12: case 0x13: case 0x14: case 0x1B: case 0x1C: case 0x1D: case 0x1E: return mt_WQ_RT_Keypad;
    case 0x1F: return mt_WQ_RT_J51LX;
    case 0x34: case 0x3F: return mt_WQ_RT_YV5;
    case 0x3B: return mt_WQ_RT_TQX4;
    case 0x3C: return mt_WQ_RT_QRX2;
    case 0x94: return mt_WQ_RT_PGM4;
    case 0xE1: return mt_WQ_RT_CV48;
    default: return mt_WQ_RT_Uknown;
  }
}

// Works from the base table, so a serial in a family that only the custom table lists gives false.
bool isKeypadZone(const std::string& SerialNo) {
  const TWQRT_YBusModuleType type = BusModuleTypeOfSerial(SerialNo);
  return type == mt_WQ_RT_Keypad || type == mt_WQ_RT_J51LX;
}

bool IsEmptyModuleSerial(const std::string& SerialNo) {
  return SerialNo.empty() || SerialNo == kEmptyBusSerial || SerialNo == kEmptyWirelessSerial;
}

// ---- The model's kinds -----------------------------------------------------------------------------------

TWQRT_YBusModuleType TWQ_RT_BasePanel::GetModuleTypeFromSerial(const std::string& SerialNo) const {
  return BusModuleTypeOfSerial(SerialNo);
}

bool TWQ_RT_BasePanel::IsBusKeypadType(TWQRT_YBusModuleType Type) const {
  return Type == mt_WQ_RT_Keypad || Type == mt_WQ_RT_J51LX;
}

bool TWQ_RT_BasePanel::ReadsBusHoldQZones(TWQRT_YBusModuleType Type) const { return IsHoldQType(Type); }

IWQRTHoldQKeypad* TWQ_RT_BasePanel::HoldQKeypadOf(TPanelModule* Sender) const {
  // The cast gives null for a null Sender as well as for a module of another class, so callers
  // need only test the result.
  return dynamic_cast<TWQ_RT_Keypad*>(Sender);
}

// Moves a zone's keypad link and returns the serial the zone should carry. The keypad that held
// this zone number is released first; otherwise two keypads could claim the same zone.
std::string TWQ_RT_BasePanel::LinkZoneSerial(TY43Zone& Zone, int32_t Index, const std::string& Serial) {
  ClearKeypadZone(Index);
  // A wireless zone is identified by its transmitter, so it ends here with no keypad linked to it.
  if (Zone.IsWirelessZone()) return Zone.TransmitterSN();
  if (Serial != kEmptyBusSerial && Serial != PanelSerialNo()) AssignKeypadZone(Serial, Zone.ModuleGuid(), Index);
  return Serial;
}

// ---- The list ----------------------------------------------------------------------------------------

int32_t TWQ_RT_BasePanel::BusModuleCount() const { return FWQRT_YBusModuleList ? FWQRT_YBusModuleList->Count() : 0; }

// Out-of-range indexes give null. Without a list the count is 0, so the list pointer is not
// followed in that case. The record stays owned by the list.
TWQRT_YBusModule* TWQ_RT_BasePanel::BusModule(int32_t Index) const {
  return Index >= 0 && Index < BusModuleCount() ? FWQRT_YBusModuleList->GetItem(Index) : nullptr;
}

// Counts the zones that belong to the panel itself; the expander blocks start right after them.
// With NbPanelInput at 16 the result is 16 when zone doubling is on and 8 when it is off, so
// switching the option shifts each expander block.
int32_t TWQ_RT_BasePanel::PanelZoneCount() const {
  const bool doubling = FSysOptions && FSysOptions->GeneralZoneOptions1()->MG_ATZDoublingZone();
  return static_cast<int32_t>(doubling ? NbPanelInput() : NbPanelInput() / 2);
}

// The handler answers through the info argument. The result is null when no handler is set or when
// the handler leaves it untouched, and callers take that as a module the site does not know.
TModuleInfo* TWQ_RT_BasePanel::AskModuleInfo(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  if (!OnGetModuleInfo) return nullptr;
  TModuleInfo* info = nullptr;
  OnGetModuleInfo(this, SerialNo, ModuleGUID, info);
  return info;
}

// Serial and GUID must both match, so one serial under two GUIDs counts as two modules. Returns -1
// when nothing matches.
int32_t TWQ_RT_BasePanel::GetModuleIndex(const std::string& SerialNo, const platform::Guid& ModuleGUID) const {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (m && m->SerialNo() == SerialNo && m->ModuleGuid() == ModuleGUID) return i;
  }
  return -1;
}

bool TWQ_RT_BasePanel::ModuleExists(const std::string& SerialNo, const platform::Guid& ModuleGUID) const {
  return GetModuleIndex(SerialNo, ModuleGUID) >= 0;
}

void TWQ_RT_BasePanel::ReadBusModules() {
  for (int32_t n = 0; n < FNbrSupportedModules; ++n) ReadBusModule(n);
}

// Builds a record from one image slot without adding it to the list. Null means there is no list
// or the slot's four serial bytes are all zero.
std::unique_ptr<TWQRT_YBusModule> TWQ_RT_BasePanel::ReadBusModuleSlot(int32_t Slot) {
  if (!FWQRT_YBusModuleList) return nullptr;
  // Slots count from 0, while bus IDs, which index the map entries, count from 1.
  const int32_t busID = Slot + 1;
  const TValuesArray raw = ReadMapBytes(kSerialKey, 4, busID);
  const TValuesArray serialBytes(raw.begin(), raw.begin() + 4);
  if (std::all_of(serialBytes.begin(), serialBytes.end(), [](uint8_t b) { return b == 0; })) return nullptr;
  const std::string serial = HexBytesText(serialBytes);

  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetBusID(busID);
  std::string lcd, text;
  DecodeLabelBytes(ReadMapView(kLabelKey, 16, busID), lcd, text);
  module->SetLCDModuleLabel(lcd);
  module->SetModuleLabel(text);
  module->SetSerialNo(serial);
  // The type has to be known before the ID byte is used, because it decides what that byte means.
  module->SetModuleType(GetModuleTypeFromSerial(serial));
  // One byte serves two purposes: for a YV5 it is the expander number, for a keypad the number of
  // its zone. For other types it is read and dropped.
  const uint8_t id = ReadMapByte(kIDKey, busID);
  if (module->ModuleType() == mt_WQ_RT_YV5) module->SetYV5ID(id);
  if (module->ModuleType() == mt_WQ_RT_J51LX) module->SetSupervision(false);
  if (IsBusKeypadType(module->ModuleType())) module->SetKeypadZone(id);
  // The slot supplies no GUID, so the site is asked by serial alone. A module it does not know
  // keeps the null GUID until RegisterBusModule sets one.
  const TModuleInfo* info = AskModuleInfo(serial, kNullGuid);
  module->SetModuleGuid(info ? info->Guid : kNullGuid);
  UpdateModuleInfoLabel(serial, module->ModuleGuid(), text);
  return module;
}

void TWQ_RT_BasePanel::ReadBusModule(int32_t Slot) {
  std::unique_ptr<TWQRT_YBusModule> module = ReadBusModuleSlot(Slot);
  // A record already listed with the same serial and GUID wins and the new one is discarded. The
  // list pointer needs no test, since ReadBusModuleSlot returns null without a list.
  if (module && !ModuleExists(module->SerialNo(), module->ModuleGuid())) FWQRT_YBusModuleList->Add(std::move(module));
}

void TWQ_RT_BasePanel::DropBusModules(bool Offline) {
  // Runs from the end because removing a record shifts the ones after it; going forward would skip
  // the neighbour of each removed record.
  for (int32_t i = BusModuleCount() - 1; i >= 0; --i)
    if (TWQRT_YBusModule* m = BusModule(i); m && m->IsOfflineModule() == Offline) FWQRT_YBusModuleList->RemoveObject(m);
}

// Appends the stored offline records to the live list without looking for ones already there.
// Loading twice without DropBusModules(true) in between would double them.
void TWQ_RT_BasePanel::LoadOfflineModules() {
  if (!FWQRT_YBusModuleList) return;
  // Loading goes into a separate list so that the records read before a failure can still be
  // copied over afterwards.
  TWQRT_YBusModuleList stored;
  std::exception_ptr failure;
  try {
    LoadListFromRecord(kWQRTOfflineModulesRecord, 1, stored, kWQRTOfflineModulesGroup);
  } catch (...) {
    failure = std::current_exception();  // the records read before the fault are kept
  }
  for (int i = 0; i < stored.Count(); ++i) {
    const TWQRT_YBusModule* item = stored.GetItem(i);
    if (!item) continue;
    auto copy = std::make_unique<TWQRT_YBusModule>();
    copy->Assign(*item);
    // Set regardless of what was stored, because DropBusModules and SaveOfflineModules pick
    // records by this flag.
    copy->SetIsOfflineModule(true);
    FWQRT_YBusModuleList->Add(std::move(copy));
  }
  // Raised only after the copying, so the caller learns of the failure while the readable records
  // are already in the list.
  if (failure) std::rethrow_exception(failure);
}

// Collects the full offline set on each call, so a record taken out of the live list is also
// absent from what is saved. Copies are used because the temporary list owns its items.
void TWQ_RT_BasePanel::SaveOfflineModules() {
  TWQRT_YBusModuleList offline;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (!m || !m->IsOfflineModule()) continue;
    auto copy = std::make_unique<TWQRT_YBusModule>();
    copy->Assign(*m);
    offline.Add(std::move(copy));
  }
  SaveListToRecord(kWQRTOfflineModulesRecord, 1, offline, kWQRTOfflineModulesGroup);
}

// Offline records are passed over since they have no image slot to read. The remaining keypads get
// one byte per HoldQ zone, byte 0 going to path 1.
void TWQ_RT_BasePanel::FillBusModuleHoldQZones() {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->IsOfflineModule() || !ReadsBusHoldQZones(m->ModuleType())) continue;
    const int32_t count = HoldQCount(*m);
    if (count == 0) continue;
    const TValuesArray b = ReadMapBytes(kHoldQKey, count, m->BusID());
    for (int32_t n = 1; n <= count; ++n) SetHoldQPath(*m, n, b[static_cast<size_t>(n - 1)]);
  }
}

// The reverse of FillBusModuleHoldQZones: the bytes come from the record, so the paths must be set
// there before this is called. A keypad with two HoldQ zones writes just two bytes.
void TWQ_RT_BasePanel::PutBusModuleHoldQZones(TWQRT_YBusModule* Module) {
  if (!Module || Module->IsOfflineModule() || !IsHoldQType(Module->ModuleType())) return;
  if (Module->BusID() < 1 || Module->BusID() > FNbrSupportedModules) return;
  TValuesArray b;
  for (int32_t n = 1; n <= HoldQCount(*Module); ++n) b.push_back(HoldQPath(*Module, n));
  if (!b.empty()) WriteMapBytes(kHoldQKey, b, Module->BusID());
}

// Finds the record by bus ID and changes record and image together. When no record has that ID,
// nothing is written, not even to the image.
void TWQ_RT_BasePanel::PutBusModuleLabel(int32_t BusID, const std::string& Label) {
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

// Puts only the image byte; the caller has already updated the record. Offline records and bus IDs
// without a slot return quietly, so callers need not test for them.
void TWQ_RT_BasePanel::WriteBusModuleID(const TWQRT_YBusModule& Module, int32_t Value) {
  if (Module.IsOfflineModule() || Module.BusID() < 1 || Module.BusID() > FNbrSupportedModules) return;
  WriteMapBytes(kIDKey, TValuesArray{static_cast<uint8_t>(Value)}, Module.BusID());
}

// Adds a module that is not in the image, wires it and stores the offline set. Returns false, with
// nothing changed, for a module already listed, a type that cannot be added, or a fourth expander.
bool TWQ_RT_BasePanel::AddOfflineBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  if (!FWQRT_YBusModuleList || GetModuleIndex(ModuleSerialNo, ModuleGUID) >= 0) return false;
  const TWQRT_YBusModuleType type = GetModuleTypeFromSerial(ModuleSerialNo);
  int32_t yv5 = -1;
  if (type == mt_WQ_RT_YV5) {
    // Looks for the lowest free expander number, counting offline and image records alike. With 1
    // and 3 taken it picks 2; with all three taken yv5 stays -1 and the module is refused.
    for (int32_t k = 1; k <= kExpanderCount && yv5 < 0; ++k) {
      bool used = false;
      for (int32_t i = 0; i < BusModuleCount(); ++i)
        if (const TWQRT_YBusModule* m = BusModule(i); m && m->ModuleType() == mt_WQ_RT_YV5 && m->YV5ID() == k)
          used = true;
      if (!used) yv5 = k;
    }
    if (yv5 < 0) return false;
  } else if (!IsBusKeypadType(type) && type != mt_WQ_RT_PGM4 && type != mt_WQ_RT_TQX4 && type != mt_WQ_RT_QRX2) {
    return false;
  }
  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetIsOfflineModule(true);
  module->SetSerialNo(ModuleSerialNo);
  module->SetModuleGuid(ModuleGUID);
  module->SetModuleType(type);
  if (type == mt_WQ_RT_YV5) module->SetYV5ID(yv5);
  // Ownership passes to the list here and module is empty afterwards, so the wiring below works
  // from the arguments and yv5.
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

// Matches by serial alone, because a record read from the image may still have a null GUID. Only
// the first match is registered.
void TWQ_RT_BasePanel::RegisterBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->SerialNo() != ModuleSerialNo) continue;
    // Must come before the switch: the register steps read the GUID from the record and copy it to
    // the zones and outputs.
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

// The newly registered expander takes over the zone block of its number, apart from keypad zones.
// Another record with the same number is set to -1, which IsExpanderNumber rejects, so it no
// longer owns a block.
void TWQ_RT_BasePanel::RegisterNewYV5Module(TWQRT_YBusModule& Module) {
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

void TWQ_RT_BasePanel::RegisterNewPGM4Module(TWQRT_YBusModule& Module) {
  AssignPGM4Outputs(Module.SerialNo(), Module.ModuleGuid());
}

void TWQ_RT_BasePanel::RegisterNewTQX4Module(TWQRT_YBusModule& Module) {
  AssignTQX4Outputs(Module.SerialNo(), Module.ModuleGuid());
}

void TWQ_RT_BasePanel::RegisterNewQRX2Module(TWQRT_YBusModule& Module) {
  AssignQRX2Outputs(Module.SerialNo(), Module.ModuleGuid());
}

// Unwires the zones and outputs first, then removes the record, and informs listeners last. Zones
// and outputs are found by GUID, the record by serial or GUID.
void TWQ_RT_BasePanel::DeleteBusModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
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
    // An unassigned serial or a null GUID does not count as a match; otherwise an unrelated record
    // without identity could be removed.
    const bool bySerial = IsValidSerial(m->SerialNo()) && m->SerialNo() == ModuleSerialNo;
    const bool byGuid = m->ModuleGuid() != kNullGuid && m->ModuleGuid() == ModuleGUID;
    if (!bySerial && !byGuid) continue;
    // Read before the removal, because m must not be used once the list has dropped it.
    removedOffline = m->IsOfflineModule();
    FWQRT_YBusModuleList->RemoveObject(m);
    break;
  }
  if (zoneChanged) FireZoneListUpdate();
  if (pgmChanged) {
    // Rewiring and list updates run after the record has left the list, so they work on the
    // remaining modules.
    AssignPGMModules(nullptr);
    FirePGMListUpdate();
  }
  if (removedOffline) SaveOfflineModules();
}

// SerialNo names the new module and ModuleGUID the old one. The GUID passes to the new record, so
// whatever refers to the module by GUID stays linked. The result tells whether zones were handled,
// not whether a record was replaced.
bool TWQ_RT_BasePanel::ReplaceBusModule(const platform::Guid& ModuleGUID, const std::string& SerialNo) {
  // The panel has no bus record of its own, so replacing it only means giving its zones the new
  // serial.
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
  // Stays false for output modules such as PGM4, although their GUID transfer and record removal
  // below still take place.
  bool touched = false;
  if (newEntry->ModuleType() == mt_WQ_RT_YV5)
    touched = ReplaceExpanderModule(*newEntry, *oldEntry);
  else if (IsBusKeypadType(newEntry->ModuleType()))
    touched = ReplaceKeypadModule(*newEntry, *oldEntry);
  // The replace steps above still need the old record, so the GUID is handed over and the old
  // record removed only now. oldEntry must not be used after the removal.
  newEntry->SetModuleGuid(oldEntry->ModuleGuid());
  FWQRT_YBusModuleList->RemoveObject(oldEntry);
  if (touched) FireZoneListUpdate();
  return touched;
}

bool TWQ_RT_BasePanel::ReplaceKeypadModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry) {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TPanelZone* zone = ZoneAt(n);
    if (zone && zone->ModuleGuid() == OldEntry.ModuleGuid()) {
      // Only the serial changes, as the new record inherits the old GUID. The search stops at the
      // first zone found.
      zone->SetZoneSerialNo(NewEntry.SerialNo());
      break;
    }
  }
  // The record is filled before each write, because the image bytes for the zone number and the
  // HoldQ paths are taken from it.
  NewEntry.SetKeypadZone(OldEntry.KeypadZone());
  WriteBusModuleID(NewEntry, NewEntry.KeypadZone());
  NewEntry.AssignHoldQZones(&OldEntry);
  PutBusModuleHoldQZones(&NewEntry);
  return true;
}

// Gives the zones of the old expander to the new one. With equal numbers only the serials change;
// with different numbers the zone settings move to the other block. Returns true when at least one
// zone belonged to the old module.
bool TWQ_RT_BasePanel::ReplaceExpanderModule(TWQRT_YBusModule& NewEntry, TWQRT_YBusModule& OldEntry) {
  // A displaced expander (-1) or an unprogrammed ID byte (0) owns no block of zones.
  if (!IsExpanderNumber(OldEntry.YV5ID()) || !IsExpanderNumber(NewEntry.YV5ID())) return false;
  const int32_t first = PanelZoneCount();
  // With 8 panel zones, expander 2 has the offset 8 + 8 * 1 = 16, which makes its zones 17 to 24.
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
      // The target follows the zone's input number, not its place in the block. Moving from
      // expander 1 to 2 with 8 panel zones, a zone on input 3 is exchanged with zone 16 + 3 = 19.
      const auto input = static_cast<int32_t>(zone->ZoneInputNo());
      if (input < 1 || input > kExpanderInputs) continue;
      TPanelZone* other = ZoneAt(newBlock + input);
      if (!other || other == zone) continue;
      // A keypad keeps its zone. The old expander's zone then has nowhere to move to and is left
      // unwired.
      if (IsKeypadSerial(other->ZoneSerialNo())) {
        zone->SetZoneSerialNo(kEmptyBusSerial);
        zone->SetModuleGuid(kNullGuid);
      } else {
        ExchangeZones(*zone, *other);
      }
    } else if (moved) {
      // This place in the old block did not belong to the expander, so there are no settings to
      // move. The matching place in the new block is just wired to the new module, unless a keypad
      // holds it.
      TPanelZone* other = ZoneAt(newBlock + k + 1);
      if (!other || IsKeypadSerial(other->ZoneSerialNo())) continue;
      other->SetZoneSerialNo(NewEntry.SerialNo());
      other->SetModuleGuid(guid);
      other->SetZoneInputNo(static_cast<uint32_t>(k + 1));
    }
  }
  return result;
}

// Swaps the settings of two zones while number, index and both labels stay with their place. Those
// four are saved before the first Assign and put back after the last one.
void TWQ_RT_BasePanel::ExchangeZones(TPanelZone& A, TPanelZone& B) {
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

void TWQ_RT_BasePanel::FireZoneListUpdate() {
  if (OnUpdateZoneList) OnUpdateZoneList(this);
}

void TWQ_RT_BasePanel::FirePGMListUpdate() {
  if (OnUpdatePGMList) OnUpdatePGMList(this);
}

// Sets the three wiring fields together so that serial, GUID and relay do not drift apart. Callers
// pass relay 0 when a module is deleted and -1 for an output wired to nothing.
void TWQ_RT_BasePanel::SetPGMWiring(TPanel_PGM& PGM, const std::string& SerialNo, const platform::Guid& ModuleGUID,
                             int32_t RelayNo) {
  PGM.SetModuleGuid(ModuleGUID);
  PGM.SetModuleSerialNo(SerialNo);
  PGM.SetRelayNo(RelayNo);
}

void TWQ_RT_BasePanel::AssignExpanderZones(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  // Numbers outside 1-3 (a displaced expander's -1, an unprogrammed 0) would land on the
  // panel's own zones or before the list.
  if (!IsExpanderNumber(YV5ID)) return;
  // With 8 panel zones, expander 3 gives 8 + 8 * 2 = 24, so zones 25 to 32 receive inputs 1 to 8.
  const int32_t block = PanelZoneCount() + kExpanderInputs * (YV5ID - 1);
  for (int32_t i = 1; i <= kExpanderInputs; ++i) {
    TPanelZone* zone = ZoneAt(block + i);
    // A zone held by a keypad stays with it, even inside the expander's block.
    if (!zone || IsKeypadSerial(zone->ZoneSerialNo())) continue;
    zone->SetModuleGuid(ModuleGUID);
    zone->SetZoneSerialNo(SerialNo);
    zone->SetZoneInputNo(static_cast<uint32_t>(i));
  }
  FireZoneListUpdate();
}

void TWQ_RT_BasePanel::AssignExpanderPGM(int32_t YV5ID, const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  // Outputs 4 and 5 are not expander outputs.
  if (!IsExpanderNumber(YV5ID)) return;
  // Each expander has one output: numbers 1 to 3 lead to outputs 6 to 8, on relay 1. An output
  // that already has a module is left as it is.
  TPanel_PGM* pgm = PGMAt(5 + YV5ID);
  if (!pgm || !IsEmptyModuleSerial(pgm->ModuleSerialNo())) return;
  SetPGMWiring(*pgm, SerialNo, ModuleGUID, 1);
  FirePGMListUpdate();
}

// Outputs 9 to 12 map to relays 1 to 4, so output 10 is relay 2. Outputs already wired elsewhere
// are kept.
void TWQ_RT_BasePanel::AssignPGM4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 9; n <= 12; ++n)
    if (TPanel_PGM* pgm = PGMAt(n); pgm && IsEmptyModuleSerial(pgm->ModuleSerialNo()))
      SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 8);
}

// Outputs 13 to 16 map to relays 1 to 4. Earlier wiring is not tested, so the module takes these
// outputs over from whatever held them.
void TWQ_RT_BasePanel::AssignTQX4Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 13; n <= 16; ++n)
    if (TPanel_PGM* pgm = PGMAt(n)) SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 12);
  FirePGMListUpdate();
}

// Uses outputs 13 and 14, which a TQX4 uses too; the one assigned last holds them. Outputs 15 and
// 16 are not touched.
void TWQ_RT_BasePanel::AssignQRX2Outputs(const std::string& SerialNo, const platform::Guid& ModuleGUID) {
  for (int32_t n = 13; n <= 14; ++n)
    if (TPanel_PGM* pgm = PGMAt(n)) SetPGMWiring(*pgm, SerialNo, ModuleGUID, n - 12);
  FirePGMListUpdate();
}

// Gives a module to each zone that has no serial yet, trying a keypad first, then the panel's own
// inputs, then an expander. Zones with a serial are left alone. A null list means the panel's own
// zones.
void TWQ_RT_BasePanel::AssignZoneModules(TZoneList* ZoneList) {
  TZoneList* zones = ZoneList ? ZoneList : FZoneList.get();
  if (!zones) return;
  const int32_t first = PanelZoneCount();
  bool changed = false;
  for (int32_t i = 0; i < zones->Count(); ++i) {
    TPanelZone* zone = zones->GetItem(i);
    if (!zone || !IsEmptyModuleSerial(zone->ZoneSerialNo())) continue;
    const TWQRT_YBusModule* keypad = nullptr;
    for (int32_t m = 0; m < BusModuleCount() && !keypad; ++m)
      if (const TWQRT_YBusModule* b = BusModule(m); b && IsBusKeypadType(b->ModuleType()) && b->KeypadZone() == i + 1)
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
      // The zone's place after the panel zones gives the expander. With 8 panel zones, zone 18 has
      // i = 17, so k = 9 / 8 + 1 = 2 and the input below is 9 % 8 + 1 = 2.
      const int32_t k = (i - first) / kExpanderInputs + 1;
      const TWQRT_YBusModule* expander = nullptr;
      for (int32_t m = 0; m < BusModuleCount() && !expander; ++m)
        if (const TWQRT_YBusModule* b = BusModule(m); b && b->ModuleType() == mt_WQ_RT_YV5 && b->YV5ID() == k)
          expander = b;
      // An expander the site does not know is not wired, and the zone stays empty.
      if (!expander || !AskModuleInfo(expander->SerialNo(), expander->ModuleGuid())) continue;
      zone->SetZoneSerialNo(expander->SerialNo());
      zone->SetZoneInputNo(static_cast<uint32_t>((i - first) % kExpanderInputs + 1));
      zone->SetModuleGuid(expander->ModuleGuid());
      changed = true;
    }
  }
  if (changed) FireZoneListUpdate();
}

// Wires outputs as a model's table says, one entry per output in list order. A null list means the
// panel's own outputs; UnwiredOnly limits the pass to outputs carrying the six-zero serial.
void TWQ_RT_BasePanel::AssignPGMsByTable(TPGMList* PGMList, std::span<const TPGMWiring> Table, bool UnwiredOnly) {
  TPGMList* pgms = PGMList ? PGMList : FPGMList.get();
  if (!pgms) return;
  const auto firstOf = [this](auto Test) -> const TWQRT_YBusModule* {
    for (int32_t m = 0; m < BusModuleCount(); ++m)
      if (const TWQRT_YBusModule* b = BusModule(m); b && Test(*b)) return b;
    return nullptr;
  };
  bool touched = false;
  for (int32_t i = 0; i < pgms->Count(); ++i) {
    TPanel_PGM* pgm = pgms->GetItem(i);
    if (!pgm || (UnwiredOnly && pgm->ModuleSerialNo() != kEmptyWirelessSerial)) continue;
    // In a full pass, an output with a wireless module serial makes the list update fire even if
    // the table leaves that output alone.
    if (const auto* wq = dynamic_cast<const TWQRT_PGM*>(pgm);
        !UnwiredOnly && wq && !IsEmptyModuleSerial(wq->RFModuleSerialNo()))
      touched = true;
    const int32_t number = i + 1;
    // Outputs beyond the end of the table count as pwNothing, so a short table leaves them
    // unchanged.
    const TPGMWiring wiring = static_cast<size_t>(i) < Table.size() ? Table[static_cast<size_t>(i)] : pwNothing;
    const TWQRT_YBusModule* module = nullptr;
    int32_t relay = 0;
    switch (wiring) {
      // Inside this switch, continue moves on to the next output. Only the cases that break reach
      // the module lookup after it.
      case pwNothing: continue;
      case pwPanel:
        SetPGMWiring(*pgm, PanelSerialNo(), PanelGUID(), 1);
        touched = true;
        continue;
      case pwNone:
        SetPGMWiring(*pgm, kEmptyBusSerial, kNullGuid, -1);
        touched = true;
        continue;
      case pwExpander:
        module = firstOf([number](const TWQRT_YBusModule& b) {
          // The reverse of AssignExpanderPGM: output 7 looks for expander 2.
          return b.ModuleType() == mt_WQ_RT_YV5 && b.YV5ID() == number - 5;
        });
        relay = 1;
        break;
      case pwPGM4:
        module = firstOf([](const TWQRT_YBusModule& b) { return b.ModuleType() == mt_WQ_RT_PGM4; });
        relay = number - 8;
        break;
      case pwTQX4:
        module = firstOf([](const TWQRT_YBusModule& b) { return b.ModuleType() == mt_WQ_RT_TQX4; });
        relay = number - 12;
        break;
      case pwTQX4OrQRX2:
        // Both kinds use these outputs, so whichever stands first in the module list gets them.
        module = firstOf([](const TWQRT_YBusModule& b) {
          return b.ModuleType() == mt_WQ_RT_TQX4 || b.ModuleType() == mt_WQ_RT_QRX2;
        });
        relay = number - 12;
        break;
    }
    // Without a record, or with a module the site does not know, the output keeps its present
    // wiring.
    if (!module || !AskModuleInfo(module->SerialNo(), module->ModuleGuid())) continue;
    SetPGMWiring(*pgm, module->SerialNo(), module->ModuleGuid(), relay);
    touched = true;
  }
  if (touched) FirePGMListUpdate();
}

// Zone number 0 means the keypad has no zone. Record and image byte are both reset, and the search
// ends at the first keypad holding the number.
void TWQ_RT_BasePanel::ClearKeypadZone(int32_t ZoneNo) {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->KeypadZone() < 0 || m->KeypadZone() != ZoneNo) continue;
    m->SetKeypadZone(0);
    WriteBusModuleID(*m, 0);
    return;
  }
}

// Does not release another keypad that holds the same zone; LinkZoneSerial calls ClearKeypadZone
// first for that reason.
void TWQ_RT_BasePanel::AssignKeypadZone(const std::string& SerialNo, const platform::Guid& ModuleGUID, int32_t ZoneNo) {
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (!m || !IsBusKeypadType(m->ModuleType())) continue;
    // Unassigned serials and null GUIDs are left out of the comparison, because several records
    // may share them.
    const bool bySerial = IsValidSerial(m->SerialNo()) && m->SerialNo() == SerialNo;
    const bool byGuid = ModuleGUID != kNullGuid && m->ModuleGuid() == ModuleGUID;
    if (!bySerial && !byGuid) continue;
    m->SetKeypadZone(ZoneNo);
    WriteBusModuleID(*m, ZoneNo);
    return;
  }
}

// The serial must match. The GUID must match as well for offline records only, since a record from
// the image may not have received its GUID yet. A null Sender gives null, which lets the callers
// below skip that test.
TWQRT_YBusModule* TWQ_RT_BasePanel::MatchingBusModule(const TPanelModule* Sender) const {
  if (!Sender) return nullptr;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    TWQRT_YBusModule* m = BusModule(i);
    if (m && m->SerialNo() == Sender->SerialNo() &&
        (m->ModuleGuid() == Sender->ModuleGUID() || !m->IsOfflineModule()))
      return m;
  }
  return nullptr;
}

void TWQ_RT_BasePanel::FillModuleLabel(TPanelModule* Sender) {
  if (const TWQRT_YBusModule* m = MatchingBusModule(Sender))
    Sender->SetModuleLabel(netmsg::Utf8ToWide(m->ModuleLabel()));
}

void TWQ_RT_BasePanel::UpdateModuleLabel(TPanelModule* Sender) {
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!m) return;
  const std::string label = netmsg::WideToUtf8(Sender->ModuleLabel());
  // Set here as well as in PutBusModuleLabel, because offline records do not reach that call.
  m->SetModuleLabel(label);
  if (!m->IsOfflineModule()) PutBusModuleLabel(m->BusID(), label);
}

// Carries a changed serial from the site's object to its record. The search goes by GUID because
// the serial is the value that differs, and a null GUID is refused since it would match an
// unregistered record.
void TWQ_RT_BasePanel::SyncBusModuleSerialNo(TPanelModule* Sender) {
  if (!Sender || Sender->ModuleGUID() == kNullGuid) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i)
    if (TWQRT_YBusModule* m = BusModule(i); m && m->ModuleGuid() == Sender->ModuleGUID()) {
      m->SetSerialNo(Sender->SerialNo());
      return;
    }
}

// Unlike the methods that use MatchingBusModule, this one does not stop at the first match, so a
// later matching record overrides an earlier one.
void TWQ_RT_BasePanel::FillKeypadHoldQZones(TPanelModule* Sender) {
  IWQRTHoldQKeypad* keypad = HoldQKeypadOf(Sender);
  if (!keypad) return;
  for (int32_t i = 0; i < BusModuleCount(); ++i) {
    const TWQRT_YBusModule* m = BusModule(i);
    if (!m || m->SerialNo() != Sender->SerialNo() ||
        (m->ModuleGuid() != Sender->ModuleGUID() && m->IsOfflineModule()))
      continue;
    for (int32_t n = 1; n <= HoldQCount(*m); ++n) keypad->SetHoldQZones(n, HoldQPath(*m, n));
  }
}

void TWQ_RT_BasePanel::UpdateKeypadHoldQZones(TPanelModule* Sender) {
  IWQRTHoldQKeypad* keypad = HoldQKeypadOf(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!keypad || !m) return;
  // The record is updated first, because PutBusModuleHoldQZones takes its bytes from there.
  for (int32_t n = 1; n <= HoldQCount(*m); ++n) SetHoldQPath(*m, n, keypad->GetHoldQZones(n));
  PutBusModuleHoldQZones(m);
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::FillKeypadZoneAssigned(TPanelModule* Sender) {
  IWQRTHoldQKeypad* keypad = HoldQKeypadOf(Sender);
  if (const TWQRT_YBusModule* m = MatchingBusModule(Sender); keypad && m) keypad->SetZoneAssigned(m->KeypadZone());
}

// Changes the record and the image byte only; the zones' own serials and GUIDs are not touched
// here.
void TWQ_RT_BasePanel::UpdateKeypadZoneAssigned(TPanelModule* Sender) {
  IWQRTHoldQKeypad* keypad = HoldQKeypadOf(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!keypad || !m) return;
  m->SetKeypadZone(keypad->ZoneAssigned());
  WriteBusModuleID(*m, m->KeypadZone());
}

void TWQ_RT_BasePanel::FillYV5ID(TPanelModule* Sender) {
  auto* expander = dynamic_cast<TWQ_RT_YV5*>(Sender);
  const TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!expander || !m) return;
  // Numbers outside 1-3 become zid_Unknown, so a displaced or unprogrammed expander does not show
  // a number it does not own.
  expander->SetYV5ID(IsExpanderNumber(m->YV5ID()) ? static_cast<TYV5ID>(m->YV5ID()) : TYV5ID::zid_Unknown);
}

void TWQ_RT_BasePanel::UpdateYV5ID(TPanelModule* Sender) {
  auto* expander = dynamic_cast<TWQ_RT_YV5*>(Sender);
  TWQRT_YBusModule* m = MatchingBusModule(Sender);
  if (!expander || !m) return;
  m->SetYV5ID(static_cast<int32_t>(expander->YV5ID()));
  WriteBusModuleID(*m, m->YV5ID());
}

// The parameter hides the BusModule method inside this body. The label is written through the
// pointer the handler returned, so it changes the handler's own object.
void TWQ_RT_BasePanel::CopyBusModuleLabelToModuleInfo(const TWQRT_YBusModule* BusModule) {
  if (!BusModule) return;
  if (TModuleInfo* info = AskModuleInfo(BusModule->SerialNo(), BusModule->ModuleGuid()))
    info->LabelName = BusModule->ModuleLabel();
}

// Lists a module's inputs as unused hardware inputs numbered from 1. Zone doubling selects the
// module's larger input count. An earlier entry for the same module is not looked for here.
void TWQ_RT_BasePanel::AddModuleInputs(TModuleInfo* ModuleInfo) {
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
  // The panel's input list takes ownership of the finished entry and the inputs inside it.
  PanelInputList()->Add(std::move(entry));
}

}  // namespace panel
