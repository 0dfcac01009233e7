// The simulated Quillor panel's memory-key face (a programming key on the QMC8 stack) and
// the panel's firmware-upgrade messages.
#include <algorithm>

#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace peers {

namespace {

constexpr size_t kKeyMemorySize = 65536;
constexpr size_t kRAMBlockSize = 64;

}  // namespace

// Takes no lock although it works on keyMemory_, so the caller must hold lock_. The result is true
// when the message was one of the key's own and false when another handler should look at it.
bool QuillorPanelSim::AmendMemoryKeyLocked(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  // The key starts erased, all 0xFF, and is filled on the first message or by SetKeyMemory,
  // whichever comes first.
  if (keyMemory_.empty()) keyMemory_.assign(kKeyMemorySize, 0xFF);
  answer.ResultCode = 0;
  if (auto* initiate = dynamic_cast<TNXPID0004_InitiateConnectionMessage*>(&answer)) {
    std::vector<uint8_t> frame(37, 0);
    frame[4] = options_.keyProductId;
    frame[5] = 1;
    // The buffer length goes high byte first: 0x0120 is stored as 01 20. The fields are written
    // into 37 bytes before the resize, so a shorter configured length only cuts the frame and a
    // longer one pads it with zeros.
    frame[8] = static_cast<uint8_t>(options_.keyBufferLength >> 8);
    frame[9] = static_cast<uint8_t>(options_.keyBufferLength & 0xFF);
    frame.resize(options_.keyIdentificationLength);
    initiate->SetData(frame);
    return true;
  }
  if (auto* read = dynamic_cast<TNXPID0004_ReadQMC8CPProgrammingMessage*>(&answer)) {
    // The memory holds one 64K chunk, so chunk 1 at BlockStart 0 gives 65536, which is already
    // past the end and reads as 0xFF.
    const size_t start = size_t{read->EEProm64KChunk} * 65536 + read->BlockStart;
    std::vector<uint8_t> bytes(read->BlockSize, 0xFF);
    for (size_t i = 0; i < bytes.size(); ++i)
      if (start + i < keyMemory_.size()) bytes[i] = keyMemory_[start + i];
    read->SetData(bytes);
    return true;
  }
  if (auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> bytes;
    write->GetData(bytes);
    const size_t start = size_t{write->EEProm64KChunk} * 65536 + write->BlockStart;
    // Bytes beyond the end are dropped: four bytes written at 65534 store two.
    for (size_t i = 0; i < bytes.size() && start + i < keyMemory_.size(); ++i) keyMemory_[start + i] = bytes[i];
    return true;
  }
  return dynamic_cast<TNXPID0004_TerminateConnectionMessage*>(&answer) != nullptr;
}

bool QuillorPanelSim::AmendFirmwareLocked(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  if (auto* start = dynamic_cast<TNXPID0004_RequestToStartFirmwareUpgradeMessage*>(&answer)) {
    start->RequestResult = firmwareStartResult_;
    return true;
  }
  return dynamic_cast<TNXPID0004_CancelFirmwareUpgradeMessage*>(&answer) != nullptr;
}

void QuillorPanelSim::PatchAuthorizationLocked(netmsg::TNXCustomMessage& answer) const {
  auto* ram = dynamic_cast<netmsg::TNXPID0004_MonitoringMessage*>(&answer);
  // A timer of 0 means no patch, so the block stays as the panel simulation filled it.
  if (!ram || ram->BlockNo != 4 || answer.ResultCode < 0 || authorizationTimer_ == 0) return;
  std::vector<uint8_t> block;
  ram->GetData(block);
  // A short block is padded so that offsets 48 and 49 exist. The timer is stored low byte first:
  // 300 (0x012C) becomes 2C 01.
  if (block.size() < kRAMBlockSize) block.resize(kRAMBlockSize, 0);
  block[48] = static_cast<uint8_t>(authorizationTimer_ & 0xFF);
  block[49] = static_cast<uint8_t>(authorizationTimer_ >> 8);
  ram->SetData(block);
}

void QuillorPanelSim::SetKeyMemory(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard guard(lock_);
  if (keyMemory_.empty()) keyMemory_.assign(kKeyMemorySize, 0xFF);
  for (size_t i = 0; i < bytes.size() && address + i < keyMemory_.size(); ++i) keyMemory_[address + i] = bytes[i];
}

std::vector<uint8_t> QuillorPanelSim::KeyMemory() const {
  std::lock_guard guard(lock_);
  // A const method cannot fill the key, so an untouched one is reported as an erased copy.
  return keyMemory_.empty() ? std::vector<uint8_t>(kKeyMemorySize, 0xFF) : keyMemory_;
}

void QuillorPanelSim::SetFirmwareStartResult(uint8_t result) {
  std::lock_guard guard(lock_);
  firmwareStartResult_ = result;
}

void QuillorPanelSim::SetAuthorizationTimer(uint16_t timer) {
  std::lock_guard guard(lock_);
  authorizationTimer_ = timer;
}

}  // namespace peers
