// The simulated Quillor panel's bus modules: the registered-module blocks, the RAM module
// bitmap and the module records, from the modules of the options (see the header).
#include "netmsg/pid0004_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace peers {

namespace {

// Address of the entry for bus address 1, four bytes per module. AmendBusModulesLocked chooses
// between the two areas by options_.variable.
constexpr uint32_t kVariableModuleArea = 31162;
constexpr uint32_t k37ModuleArea = 3937;

}  // namespace

void QuillorPanelSim::SetModuleState(const std::string& serialNo, uint8_t state) {
  std::lock_guard guard(lock_);
  // An unknown serial number gets a new entry here. It affects answers only if a module of the
  // options carries the same number.
  busModules_[serialNo].state = state;
}

void QuillorPanelSim::SetModuleFirmware(const std::string& serialNo, uint8_t version, uint8_t revision,
                                        uint8_t build) {
  std::lock_guard guard(lock_);
  BusModuleSim& m = busModules_[serialNo];
  m.version = version;
  m.revision = revision;
  m.build = build;
}

// An empty bitmap restores the one derived from the configured modules; a filled one is sent as
// given.
void QuillorPanelSim::SetRAMModuleBitmap(std::vector<uint8_t> bitmap) {
  std::lock_guard guard(lock_);
  ramModuleBitmap_ = std::move(bitmap);
}

int QuillorPanelSim::RecordReads(uint16_t recordType) const {
  std::lock_guard guard(lock_);
  auto it = recordReads_.find(recordType);
  return it == recordReads_.end() ? 0 : it->second;
}

// Returns the first match, as a pointer into options_, so it holds only while that vector is
// unchanged.
const PanelSimModule* QuillorPanelSim::ModuleAtLocked(int busAddress) const {
  for (const PanelSimModule& module : options_.panel.modules)
    if (module.busAddress == busAddress) return &module;
  return nullptr;
}

bool QuillorPanelSim::AmendBusModulesLocked(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  const std::vector<PanelSimModule>& modules = options_.panel.modules;
  // A module whose state was never set answers with the defaults of BusModuleSim, and looking it
  // up adds no entry.
  auto stateOf = [this](const PanelSimModule& m) {
    auto it = busModules_.find(m.serialNo);
    return it == busModules_.end() ? BusModuleSim{} : it->second;
  };
  if (auto* list = dynamic_cast<TNXPID0004_ReadRegisteredBusModules*>(&answer)) {
    const size_t area = options_.variable ? kVariableModuleArea : k37ModuleArea;
    const size_t start = size_t{list->EEProm64KChunk} * 65536 + (list->BlockStart & 0xFFFF);
    std::vector<uint8_t> bytes(list->BlockSize, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (start + i < area) continue;
      // Each group of four bytes belongs to one address, counted from 1. Offset 9 gives 9 / 4 + 1
      // = 3 and the second serial byte, at position 2 * (9 % 4) = 2. Bytes before the area, or of
      // an address without a module, stay 0.
      const size_t offset = start + i - area;
      if (const PanelSimModule* m = ModuleAtLocked(static_cast<int>(offset / 4) + 1))
        bytes[i] = SerialNoByte(m->serialNo, 2 * (offset % 4));
    }
    list->SetData(bytes);
    return true;
  }
  if (auto* ram = dynamic_cast<TNXPID0004_MonitoringMessage*>(&answer)) {
    if (ram->BlockNo != 16 || !options_.variable || (modules.empty() && ramModuleBitmap_.empty())) return false;
    std::vector<uint8_t> bitmap = ramModuleBitmap_;
    if (bitmap.empty()) {
      bitmap.assign(64, 0);
      // One bit per bus address, lowest bit first: address 10 sets bit 2 of byte 1. The limit of
      // 512 is the 64 bytes times 8 bits.
      for (const PanelSimModule& m : modules)
        if (m.busAddress < 512) bitmap[m.busAddress / 8] = static_cast<uint8_t>(bitmap[m.busAddress / 8] | (1u << (m.busAddress % 8)));
    }
    ram->SetData(bitmap);
    return true;
  }
  auto* record = dynamic_cast<TNXPID0004_RecordTransferMessage*>(&answer);
  if (!record) return false;
  // Counted before the type is examined, so RecordReads also includes unknown types and reads that
  // find no module.
  ++recordReads_[record->RecordType];
  const uint16_t no = record->RecordNo;
  std::vector<uint8_t> data;
  switch (record->RecordType) {
    case 2:
    case 13: {
      const PanelSimModule* m = ModuleAtLocked(no);
      if (!m) break;
      const BusModuleSim s = stateOf(*m);
      for (size_t i = 0; i < 4; ++i) data.push_back(SerialNoByte(m->serialNo, 2 * i));
      // The variable panel has one more byte after the state, which moves the firmware version
      // from index 7 to index 8 and makes the record 14 bytes instead of 13.
      if (options_.variable)
        data.insert(data.end(), {s.state, 0, 1, 0, s.version, s.revision, s.build, 1, 0, 0});
      else
        data.insert(data.end(), {s.state, 1, 0, s.version, s.revision, s.build, 1, 0, 0});
      break;
    }
    case 12:
      if (const PanelSimModule* m = ModuleAtLocked(no))
        for (size_t i = 0; i < 4; ++i) data.push_back(SerialNoByte(m->serialNo, 2 * i));
      break;
    case 8:
      // Each record covers 32 addresses: address 40 is slot 8 of record 1. The record is filled
      // even when no module falls in it, so it never ends in the error below.
      data.assign(32, 0);
      for (const PanelSimModule& m : modules)
        if (m.busAddress / 32 == no) data[m.busAddress % 32] = stateOf(m).state;
      break;
    case 11:
      data.push_back(static_cast<uint8_t>(modules.size()));
      break;
    default:
      return false;
  }
  // Only the types that look up a single module can arrive here without data, so empty means that
  // no module has that address.
  if (data.empty()) {
    answer.ResultCode = kNoModuleAtAddress;
    return true;
  }
  record->SetData(data);
  return true;
}

}  // namespace peers
