// The simulated Quillor panel's event memories: the pointers, the records and the pointer
// saves (the layouts in quillor_panel_sim.h).
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace peers {

namespace {

// Answers event requests from pointers and arithmetic alone: a record's content follows from its
// index and list, so a reader can check that it fetched the right one. The setters store pointers
// under lock_, AmendEvents packs them into the pointer blocks, and nothing ties them to the
// records served. AmendEvents neither checks the session nor sets ResultCode, so both are up to
// its caller. It counts the records it gives and keeps pointer saves for the test to read back.
constexpr uint32_t kNewPointerBlock = 4097, kOldPointerBlock = 4215;
constexpr uint32_t kNewFirstRecord = 4288, kNewRecordSize = 13;
constexpr uint32_t kOldFirstRecord = 4352, kOldRecordSize = 12;
constexpr uint32_t kRecords37 = 256;
constexpr uint32_t kModuleEvents = 31744, kModuleRecordSize = 8;
constexpr size_t kOlaRecordSize = 12;
constexpr uint8_t kList37 = 0x37, kListModule = 0x4D;

// The last byte is shared: p 0x0123, s 0x0ABC and cycle 5 give 23 01 BC 5A. Higher bits of s and
// cycle are cut off, so cycle 17 reads as 1.
void PutPointers(std::vector<uint8_t>& block, size_t at, uint16_t p, uint16_t s, uint8_t cycle) {
  block[at] = static_cast<uint8_t>(p & 0xFF);
  block[at + 1] = static_cast<uint8_t>(p >> 8);
  block[at + 2] = static_cast<uint8_t>(s & 0xFF);
  block[at + 3] = static_cast<uint8_t>(((cycle & 0x0F) << 4) | ((s >> 8) & 0x0F));
}

}  // namespace

std::vector<uint8_t> QuillorPanelSim::EventRecord(uint32_t index, uint8_t list, size_t size) const {
  std::vector<uint8_t> record(size, 0);
  if (size < 4) return record;
  record[0] = kEventRecordMark;
  // Only 16 bits of the index fit, so index 65536 looks like index 0.
  record[1] = static_cast<uint8_t>(index & 0xFF);
  record[2] = static_cast<uint8_t>(index >> 8);
  record[3] = list;
  return record;
}

bool QuillorPanelSim::AmendEvents(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  // The 37-byte panels of firmware 4.10 and up keep the newer layout.
  const bool newLayout = options_.firmVersion > 4 || (options_.firmVersion == 4 && options_.firmRevision >= 0x10);
  if (auto* ram = dynamic_cast<TNXPID0004_MonitoringMessage*>(&answer)) {
    // Other RAM blocks, and all of them on a 37-byte panel, are left to the caller.
    if (!options_.variable || ram->BlockNo != 4) return false;
    std::vector<uint8_t> block(64, 0);
    block[0] = 4;
    PutPointers(block, 17, olaP_, olaS_, olaCycle_);
    PutPointers(block, 50, accessP_, accessS_, accessCycle_);
    ram->SetData(block);
    return true;
  }
  if (auto* sync = dynamic_cast<TNXPID0004_SyncFirstEvent*>(&answer)) {
    // The answer is as long as the request asks; a start at neither pointer block, or a block too
    // short for its fields, stays zeros.
    std::vector<uint8_t> block(sync->BlockSize, 0);
    if (sync->BlockStart == kNewPointerBlock && !block.empty()) {
      // One byte covers the 256 records; a pointer set to 300 reads as 44 here but as 01 2C in the
      // older block.
      block[0] = static_cast<uint8_t>(p37_ & 0xFF);
    } else if (sync->BlockStart == kOldPointerBlock && block.size() >= 8) {
      block[0] = static_cast<uint8_t>(p37_ >> 8);
      block[1] = static_cast<uint8_t>(p37_ & 0xFF);
      block[6] = static_cast<uint8_t>(cycle37_ >> 8);
      block[7] = static_cast<uint8_t>(cycle37_ & 0xFF);
    }
    sync->SetData(block);
    return true;
  }
  if (auto* module = dynamic_cast<TNXPID0004_ReadModuleBufferedEventMessage*>(&answer)) {
    std::vector<uint8_t> bytes;
    // Only whole records are given: a BlockSize of 32 yields four, 20 yields two.
    for (uint32_t at = 0; at + kModuleRecordSize <= module->BlockSize; at += kModuleRecordSize) {
      // A start of 31752 is record 1; a start inside a record rounds down to it.
      const uint32_t index = (module->BlockStart + at - kModuleEvents) / kModuleRecordSize;
      const std::vector<uint8_t> record = EventRecord(index, kListModule, kModuleRecordSize);
      bytes.insert(bytes.end(), record.begin(), record.end());
      ++eventRecordsRead_;
    }
    module->SetData(bytes);
    return true;
  }
  if (auto* events = dynamic_cast<TNXPID0004_BufferedEventsMessage*>(&answer)) {
    std::vector<uint8_t> bytes;
    if (options_.variable) {
      const bool access = events->EventQualifier == 2;
      for (uint32_t k = 0; k < events->Count; ++k) {
        // The index runs on from StartAt without wrapping at any ring size, so wrapping is the
        // reader's job.
        const std::vector<uint8_t> record = EventRecord(events->StartAt + k, access ? 2 : 0, kOlaRecordSize);
        bytes.insert(bytes.end(), record.begin(), record.end());
        ++eventRecordsRead_;
      }
    } else {
      const uint32_t first = newLayout ? kNewFirstRecord : kOldFirstRecord;
      const uint32_t size = newLayout ? kNewRecordSize : kOldRecordSize;
      // An address that is no record's start reads the panel's empty memory.
      if (events->StartAt >= first && (events->StartAt - first) % size == 0 &&
          (events->StartAt - first) / size < kRecords37) {
        // One record per request; Count is not looked at in this class.
        bytes = EventRecord((events->StartAt - first) / size, kList37, size);
      } else {
        bytes.assign(size, 0xFF);
      }
      // Counts the request even when it read empty memory.
      ++eventRecordsRead_;
    }
    events->SetData(bytes);
    return true;
  }
  if (auto* save = dynamic_cast<TNXPID0004_SaveEventPointerMessage*>(&answer)) {
    // Saves are appended in order of arrival and do not move the panel's own pointers.
    pointerSaves_.push_back({save->NextEventNo, save->NextAccessEventNo, save->SaveAllEventPointers});
    return true;
  }
  return false;
}

// Values are stored whole and unchecked; PutPointers cuts them to their fields when block 4 is
// read.
void QuillorPanelSim::SetOlaEventPointers(uint16_t p, uint16_t s, uint8_t cycle) {
  std::lock_guard guard(lock_);
  olaP_ = p;
  olaS_ = s;
  olaCycle_ = cycle;
}

void QuillorPanelSim::SetOlaAccessEventPointers(uint16_t p, uint16_t s, uint8_t cycle) {
  std::lock_guard guard(lock_);
  accessP_ = p;
  accessS_ = s;
  accessCycle_ = cycle;
}

void QuillorPanelSim::SetEventPointer37(uint16_t p, uint16_t cycle) {
  std::lock_guard guard(lock_);
  p37_ = p;
  cycle37_ = cycle;
}

int QuillorPanelSim::EventRecordsRead() const {
  std::lock_guard guard(lock_);
  return eventRecordsRead_;
}

std::vector<QuillorPanelSim::EventPointerSave> QuillorPanelSim::EventPointerSaves() const {
  std::lock_guard guard(lock_);
  return pointerSaves_;
}

}  // namespace peers
