// The simulated Quillor panel's programming transfers beyond plain reads: masked writes,
// user programming, label broadcasts, the keypad-zone update, bus actions and the module
// programming that PanelSim's module memories answer.
#include <algorithm>

#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace peers {

namespace {

// User u has ten bytes at kUserOptions + 10 * u and four at kUserCards + 4 * u.
constexpr uint32_t kUserOptions = 3056;
constexpr uint32_t kUserCards = 32768;

// Only the low 16 bits of BlockStart count, so chunk 1 gives 65552 for a BlockStart of 0x10 and of
// 0x10010 alike.
size_t AddressOf(uint8_t Chunk, uint32_t BlockStart) { return size_t{Chunk} * 65536 + (BlockStart & 0xFFFF); }

}  // namespace

// Returns true once the message is a module read or write, even when the answer is an error,
// because the result code then carries the outcome. The session is checked before the bus address,
// so without a session an unknown module is not reported as such. The caller holds lock_.
bool QuillorPanelSim::AmendModuleLocked(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  if (!dynamic_cast<TNXPID0004_ReadModuleProgrammingMessage*>(&answer) &&
      !dynamic_cast<TNXPID0004_WriteModuleProgrammingMessage*>(&answer))
    return false;
  if (!session_) {
    answer.ResultCode = kQuillorNoSession;
    return true;
  }
  const auto* message = dynamic_cast<TNXPID0004_Message*>(&answer);
  std::vector<uint8_t>* memory = nullptr;
  // Only modules of the options can be addressed. The first access creates an empty memory, which
  // reads as 0xFF throughout.
  for (const PanelSimModule& module : options_.panel.modules)
    if (message && module.busAddress == message->BusAddress) memory = &moduleMemory_[module.serialNo];
  if (!memory) {
    answer.ResultCode = kNoModuleAtAddress;
    return true;
  }
  answer.ResultCode = 0;
  if (auto* read = dynamic_cast<TNXPID0004_ReadModuleProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> bytes(read->BlockSize, 0xFF);
    for (size_t i = 0; i < bytes.size(); ++i)
      if (read->BlockStart + i < memory->size()) bytes[i] = (*memory)[read->BlockStart + i];
    read->SetData(bytes);
  } else if (auto* write = dynamic_cast<TNXPID0004_WriteModuleProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> data;
    write->GetData(data);
    // One write stores at most 16 bytes; of 20 bytes the last four are ignored.
    data.resize(std::min<size_t>(data.size(), 16));
    // The memory grows to fit, and a gap is filled as erased: two bytes written at 8 into an empty
    // memory make it 10 long, with 0 to 7 at 0xFF.
    if (memory->size() < write->BlockStart + data.size()) memory->resize(write->BlockStart + data.size(), 0xFF);
    std::copy(data.begin(), data.end(), memory->begin() + write->BlockStart);
  }
  return true;
}

void QuillorPanelSim::SetModuleMemory(const std::string& serialNo, std::vector<uint8_t> bytes) {
  std::lock_guard guard(lock_);
  moduleMemory_[serialNo] = std::move(bytes);
}

std::vector<uint8_t> QuillorPanelSim::ModuleMemory(const std::string& serialNo) const {
  std::lock_guard guard(lock_);
  auto it = moduleMemory_.find(serialNo);
  return it == moduleMemory_.end() ? std::vector<uint8_t>{} : it->second;
}

bool QuillorPanelSim::AmendProgrammingLocked(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  if (auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> data;
    write->GetData(data);
    const size_t start = AddressOf(write->EEProm64KChunk, write->BlockStart);
    const std::vector<uint8_t> mask = write->DataMask.Bytes();
    // The mask has four bytes per data byte, low byte first. All ones keeps the byte already in
    // the image, and another value lets the new byte through whole. A mask that is too short for
    // the data is ignored and everything is written.
    if (mask.size() >= data.size() * 4) {
      for (size_t i = 0; i < data.size(); ++i) {
        const uint32_t value = uint32_t{mask[4 * i]} | uint32_t{mask[4 * i + 1]} << 8 |
                               uint32_t{mask[4 * i + 2]} << 16 | uint32_t{mask[4 * i + 3]} << 24;
        if (value == 0xFFFFFFFFu && start + i < image_.size()) data[i] = image_[start + i];
      }
    }
    // A write that would cross the end of the image is dropped as a whole, yet the message still
    // counts as handled.
    if (start + data.size() <= image_.size()) WriteLocked(static_cast<uint32_t>(start), data);
    return true;
  }
  if (auto* user = dynamic_cast<TNXPID0004_UserProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> data;
    user->GetData(data);
    // Each user takes 15 bytes: ten for the options area, four for the card area and one that is
    // not stored. With StartAt 2, the second user is u = 3 and goes to 3056 + 30 = 3086 and 32768
    // + 12 = 32780. The loop stops at the first user whose 15 bytes are incomplete.
    for (size_t k = 0; k < user->Count && data.size() >= 15 * (k + 1) && user->StartAt >= 0; ++k) {
      const size_t u = static_cast<size_t>(user->StartAt) + k;
      // Both targets are checked before either is written, so a user is never stored by half.
      if (kUserOptions + 10 * u + 10 > image_.size() || kUserCards + 4 * u + 4 > image_.size()) break;
      WriteLocked(static_cast<uint32_t>(kUserOptions + 10 * u),
                  std::vector<uint8_t>(data.begin() + 15 * k, data.begin() + 15 * k + 10));
      WriteLocked(static_cast<uint32_t>(kUserCards + 4 * u),
                  std::vector<uint8_t>(data.begin() + 15 * k + 10, data.begin() + 15 * k + 14));
    }
    return true;
  }
  if (auto* label = dynamic_cast<TNXPID0004_BroadcastLabelsMessage*>(&answer)) {
    std::vector<uint8_t> data;
    label->GetData(data);
    WriteLocked(static_cast<uint32_t>(AddressOf(label->EEProm64KChunk, label->BlockStart)), data);
    return true;
  }
  if (dynamic_cast<TNXPID0004_UpdateBusKeypadZoneMessage*>(&answer)) {
    ++keypadZoneUpdates_;
    return true;
  }
  if (auto* action = dynamic_cast<TNXPID0004_BusActionMessage*>(&answer)) {
    // Action 0 is acknowledged but not counted.
    if (action->BusAction != 0) ++busActions_;
    return true;
  }
  return false;
}

int QuillorPanelSim::BusActions() const {
  std::lock_guard guard(lock_);
  return busActions_;
}

int QuillorPanelSim::KeypadZoneUpdates() const {
  std::lock_guard guard(lock_);
  return keypadZoneUpdates_;
}

}  // namespace peers
