// The LP896 communicator of the simulated Quillor panel: its fixture image, the initiate
// reply with the event buffer's geometry, masked programming writes bumping the counter at
// 33, status block 1 with the event ring's position, the ring's events, the clock and the
// communicator's commands. Identification, logins, programming reads and the keep-alive
// stay with the common code.
#include "tools/peers/quillor_panel_sim.h"

#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

namespace peers {

namespace {

// Plays the communicator by answering messages in place: AmendCommunicator fills the message it is
// given and returns true, or returns false to leave it to the common code. No event is stored; the
// ring is just eventPointer_ and eventCycle_, from which EventEntryLocked works out what a slot
// holds. The public setters and getters take lock_, while AmendCommunicator and the Locked helpers
// do not, so their caller must already hold it.
constexpr size_t kCommunicatorImageSize = 8192;
constexpr size_t kEventEntrySize = 16;

// Keeps the low 16 bits of Value, so 348 (0x015C) is stored as 5C 01. Bytes must already reach At
// + 1.
void PutLe16(std::vector<uint8_t>& Bytes, size_t At, uint32_t Value) {
  Bytes[At] = static_cast<uint8_t>(Value);
  Bytes[At + 1] = static_cast<uint8_t>(Value >> 8);
}

}  // namespace

QuillorPanelSimOptions LP896CommunicatorOptions() {
  QuillorPanelSimOptions options;
  options.panel.ipModule = false;
  options.communicator = true;
  options.variable = true;
  options.familyId = 0xA3;
  options.productId = 0x75;  // 41845
  options.serialNo = "0C1D2E3F";
  options.firmVersion = 1;
  options.firmRevision = 0x10;
  // The id and password repeat, digit for digit, bytes 53-56 of LP896FixtureImage; change them
  // together.
  options.panelId = "1234";
  options.pcPassword = "5678";
  return options;
}

std::vector<uint8_t> LP896FixtureImage() {
  std::vector<uint8_t> image(kCommunicatorImageSize, 0);
  for (size_t i = 50; i < 1199; ++i) image[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  image[33] = 1;
  // Set after the pattern loop, which runs over 53-56 and would overwrite them.
  image[53] = 0x12;
  image[54] = 0x34;
  image[55] = 0x56;
  image[56] = 0x78;
  return image;
}

// With 348 slots, pointer 2 and cycle 1, slot 0 holds event 348 and slot 5 still holds event 5 of
// the cycle before.
std::vector<uint8_t> QuillorPanelSim::EventEntryLocked(uint32_t slot) const {
  std::vector<uint8_t> entry(kEventEntrySize, 0xFF);
  const uint32_t size = options_.eventBufferSize;
  if (slot >= size) return entry;
  // The slot's latest event: in this cycle before the pointer, else in the cycle before.
  int64_t number = -1;
  if (slot < eventPointer_)
    number = int64_t{eventCycle_} * size + slot;
  else if (eventCycle_ > 0)
    number = int64_t{eventCycle_ - 1} * size + slot;
  // Still -1 only in cycle 0 at or past the pointer: the slot was never filled and reads 0xFF
  // throughout.
  if (number < 0) return entry;
  std::fill(entry.begin(), entry.end(), 0);
  for (int i = 0; i < 4; ++i) entry[static_cast<size_t>(i)] = static_cast<uint8_t>(number >> (8 * i));
  PutLe16(entry, 4, slot);
  return entry;
}

void QuillorPanelSim::WriteCommunicatorLocked(uint32_t address, const std::vector<uint8_t>& bytes,
                                              const std::vector<int32_t>& mask) {
  // A write that would pass the end is dropped whole, without a counter bump, though
  // AmendCommunicator still answers 0.
  if (bytes.empty() || address + bytes.size() > image_.size()) return;
  bool masked = false;
  for (int32_t m : mask) masked = masked || m != 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // An entry of -1 leaves its byte; an all-zero (or missing) mask writes every byte.
    if (masked && i < mask.size() && mask[i] == -1) continue;
    image_[address + i] = bytes[i];
  }
  // One bump per accepted write, whatever its length and even if the mask held back every byte;
  // 255 wraps to 0. Coming after the copy, it also counts on top of a byte written to the counter
  // itself.
  ++image_[CounterIndex(0)];
}

bool QuillorPanelSim::AmendCommunicator(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  const QuillorPanelSimOptions& o = options_;
  if (!dynamic_cast<INXPID0004_Message*>(&answer)) return false;
  // Answered before the session check, since a connection is initiated before any login.
  if (auto* initiate = dynamic_cast<TNXPID0004_InitiateConnectionMessage*>(&answer)) {
    answer.ResultCode = 0;
    std::vector<uint8_t> frame(37, 0);
    frame[0] = o.familyId;
    frame[1] = o.productId;
    frame[5] = o.firmVersion;
    frame[6] = o.firmRevision;
    frame[7] = o.firmBuild;
    PutLe16(frame, 21, o.eventBufferSize);
    PutLe16(frame, 23, o.eventsPerRequest);
    initiate->SetData(frame);
    return true;
  }
  const bool mine = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(&answer) ||
                    dynamic_cast<TNXPID0004_MonitoringMessage*>(&answer) ||
                    dynamic_cast<TNXPID0004_BufferedEventsMessage*>(&answer) ||
                    dynamic_cast<TNXPID0004_SetPanelTimeMessage*>(&answer) ||
                    dynamic_cast<INXPID0004_Control*>(&answer);
  // Must come before the session check: a login refused for want of a session could never open
  // one.
  if (!mine) return false;
  if (!session_) {
    answer.ResultCode = kQuillorNoSession;
    return true;
  }
  // Control messages without a branch below get just this 0.
  answer.ResultCode = 0;
  if (auto* write = dynamic_cast<TNXPID0004_WriteCPProgrammingMessage*>(&answer)) {
    std::vector<uint8_t> bytes;
    write->GetData(bytes);
    const std::vector<uint8_t> raw = write->DataMask.Bytes();
    std::vector<int32_t> mask;
    // Four little-endian bytes make one entry, so FF FF FF FF becomes -1; a trailing part of an
    // entry is ignored.
    for (size_t i = 0; i + 4 <= raw.size(); i += 4)
      mask.push_back(static_cast<int32_t>(uint32_t{raw[i]} | (uint32_t{raw[i + 1]} << 8) |
                                          (uint32_t{raw[i + 2]} << 16) | (uint32_t{raw[i + 3]} << 24)));
    WriteCommunicatorLocked(static_cast<uint32_t>(size_t{write->EEProm64KChunk} * 65536 + write->BlockStart), bytes,
                            mask);
  } else if (auto* status = dynamic_cast<TNXPID0004_MonitoringMessage*>(&answer)) {
    // Blocks other than 1 carry their number and zeros.
    std::vector<uint8_t> block(32, 0);
    block[0] = static_cast<uint8_t>(status->BlockNo);
    if (status->BlockNo == 1) {
      PutLe16(block, 9, eventPointer_);
      PutLe16(block, 11, eventCycle_);
    }
    status->SetData(block);
  } else if (auto* events = dynamic_cast<TNXPID0004_BufferedEventsMessage*>(&answer)) {
    std::vector<uint8_t> data;
    // Slots do not wrap: in a ring of 348, four events from 346 give slots 346 and 347, then two
    // entries of 0xFF.
    for (uint32_t i = 0; i < events->Count; ++i) {
      const std::vector<uint8_t> entry = EventEntryLocked(events->StartAt + i);
      data.insert(data.end(), entry.begin(), entry.end());
    }
    events->SetData(data);
  } else if (auto* unix = dynamic_cast<TNXPID0004_SetPanelUnixTimeMessage*>(&answer)) {
    lastUnixTime_ = static_cast<int32_t>(unix->UnixTime);
  }
  return true;
}

void QuillorPanelSim::AddEvents(uint32_t Count) {
  std::lock_guard guard(lock_);
  const uint32_t size = options_.eventBufferSize;
  for (uint32_t i = 0; i < Count && size > 0; ++i) {
    // From pointer 346 in cycle 0, three events lead to 347, then 0 in cycle 1, then 1. The >=
    // also brings back a pointer that SetEventPosition put past the end.
    if (++eventPointer_ >= size) {
      eventPointer_ = 0;
      ++eventCycle_;
    }
  }
}

// Pointer is not checked against the ring size; 0 and 0 make the ring empty.
void QuillorPanelSim::SetEventPosition(uint16_t Pointer, uint16_t Cycle) {
  std::lock_guard guard(lock_);
  eventPointer_ = Pointer;
  eventCycle_ = Cycle;
}

uint16_t QuillorPanelSim::EventPointer() const {
  std::lock_guard guard(lock_);
  return eventPointer_;
}

uint16_t QuillorPanelSim::EventCycle() const {
  std::lock_guard guard(lock_);
  return eventCycle_;
}

int32_t QuillorPanelSim::LastUnixTime() const {
  std::lock_guard guard(lock_);
  return lastUnixTime_;
}

}  // namespace peers
