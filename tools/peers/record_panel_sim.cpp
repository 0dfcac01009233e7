/*
 * Simulates a panel by wrapping a PanelSim with two hooks: Amend rewrites its answers from the
 * state kept here, and EventFrames builds the event chunks that go ahead of an answer. Module
 * transfers are tried first, and an answer they take skips the other amendments. The public
 * setters and getters share this state with the hooks under lock_, while helpers such as IdsOf,
 * TakeChunk and ModuleBySerial take no lock and rely on their caller for it. A second PanelSim can
 * act as a call-back server, whose requests start threads that make the first one dial out.
 */
#include "tools/peers/record_panel_sim.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

#include "netmsg/channel_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0025_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0020_messages.h"

namespace peers {

// The serial number repeats the family and product after its leading 00: family 173 is 0xAD and
// product 0 is 00, giving 00AD00. Change them together.
RecordPanelSimOptions SolvantaPanelOptions() {
  RecordPanelSimOptions options;
  options.panel.ipModule = false;
  options.panel.familyId = 173;
  options.panel.productId = 0;
  options.panel.serialNo = "00AD000012345678";
  // The list includes 0x0003 for event sync and buffers, 0x000D for module transfers and 0x0025
  // for macro ids, which the hooks below answer.
  options.panel.pids = {0x0000, 0x0001, 0x0003, 0x0007, 0x000D, 0x0012, 0x0025};
  options.compatibilityId = 2;
  options.radicalCompatibilityId = 2;
  return options;
}

RecordPanelSimOptions WQ1550PanelOptions() {
  RecordPanelSimOptions options;
  options.panel.ipModule = false;
  options.panel.familyId = 0xB1;
  options.panel.productId = 0x55;
  options.panel.serialNo = "00B155000A0B0C0D";
  // This panel gets its events through 0x0020 rather than 0x0003, so FirstSyncZero and
  // RequestBuffered are the event messages that matter for it.
  options.panel.pids = {0x0000, 0x0001, 0x0007, 0x0008, 0x0020};
  options.panel.wirelessCounters = true;
  options.compatibilityId = 3;
  options.radicalCompatibilityId = 1;
  return options;
}

RecordPanelSim::RecordPanelSim(RecordPanelSimOptions options) : options_(std::move(options)) {
  // The hooks go into a copy, so options_ keeps what the caller passed. Both hooks and echoWrites
  // replace values the caller may have set, and the hooks capture this, so the object must stay in
  // place while sim_ lives.
  PanelSimOptions panel = options_.panel;
  panel.echoWrites = true;
  panel.amendAnswer = [this](netmsg::TNXCustomMessage& answer) { Amend(answer); };
  panel.framesBeforeAnswer = [this](const netmsg::TNXCustomMessage& answer) { return EventFrames(answer); };
  sim_ = std::make_unique<PanelSim>(panel);
}

// The order matters. The flag ends the redial loops, dropping callBack_ keeps new connectors from
// being added during the walk over them, and the threads are joined before sim_ goes because they
// call ConnectTcp on it.
RecordPanelSim::~RecordPanelSim() {
  stopping_ = true;
  callBack_.reset();
  for (std::thread& t : connectors_)
    if (t.joinable()) t.join();
  sim_.reset();
}

void RecordPanelSim::Amend(netmsg::TNXCustomMessage& answer) {
  // AmendModule takes lock_ itself, so it must run before the scope below.
  if (AmendModule(answer)) return;
  {
    // The scope releases lock_ before the branches further down that take it again.
    std::lock_guard guard(lock_);
    AmendEvents(answer);
    // Only a request that succeeded is remembered for ForcedReceivers.
    if (auto* force = dynamic_cast<netmsg::TNXPID0008_ForceReceiverRegisterMessage*>(&answer);
        force && answer.ResultCode >= 0)
      forcedReceivers_.push_back(force->ReceiverID);
  }
  if (auto* identify = dynamic_cast<netmsg::TNXPID0000_IdentifyMessage*>(&answer)) {
    netmsg::TNXPID0000_ModuleDescriptor& d = identify->Descriptor;
    d.FirmVersion = options_.firmVersion;
    d.FirmRevision = options_.firmRevision;
    d.FirmBuild = options_.firmBuild;
    d.BootVersion = options_.bootVersion;
    d.BootRevision = options_.bootRevision;
    d.BootBuild = options_.bootBuild;
    d.HardwareVersion = options_.hardwareVersion;
    d.HardwareRevision = options_.hardwareRevision;
    d.HardwareBuild = options_.hardwareBuild;
    d.CompatibilityID = options_.compatibilityId;
    d.RadicalCompatibilityID = options_.radicalCompatibilityId;
    d.ExtraDataType = options_.extraDataType;
    d.ExtraData.Clear();
    if (!options_.extraData.empty())
      d.ExtraData.Write(options_.extraData.data(), static_cast<int64_t>(options_.extraData.size()));
    // Writing leaves the position at the end, so it is set back to the start for whoever reads the
    // data next. The other streams filled here are rewound for the same reason.
    d.ExtraData.SetPosition(0);
  } else if (auto* modules = dynamic_cast<netmsg::TNXPID0007_RegisteredModuleInfoMessage*>(&answer)) {
    if (answer.ResultCode < 0) return;
    // One record per registered module: its group 5 (bus address, counter).
    modules->Records.Clear();
    std::lock_guard guard(lock_);
    for (const auto& [no, group] : registered_) {
      auto record = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
      record->RecordType = 21;
      record->RecordNoStart = no;
      // The body is the group number 5, a zero, the length and the bytes: a group of 12 01 becomes
      // 05 00 02 12 01. The length is one byte, so a group can have at most 255 bytes.
      std::vector<uint8_t> body = {5, 0, static_cast<uint8_t>(group.size())};
      body.insert(body.end(), group.begin(), group.end());
      record->ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
      record->ResultSuccess.SetPosition(0);
      modules->Records.Add(std::move(record));
    }
  } else if (auto* read = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(&answer)) {
    // The record bytes that the answer already holds are copied into ResultSuccess, replacing what
    // was there.
    std::vector<uint8_t> body;
    read->GetData(body);
    read->ResultSuccess.Clear();
    if (!body.empty()) read->ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
    read->ResultSuccess.SetPosition(0);
  } else if (auto* create = dynamic_cast<netmsg::TNXPID0025_CreateUniqueMacroIDMessage*>(&answer)) {
    // A failed request returns here, before any id is used up.
    if (answer.ResultCode < 0) return;
    create->Data.Clear();
    std::lock_guard guard(lock_);
    for (int i = 0; i < create->CreateCount; ++i) {
      // Ids run on across requests and wrap from 65535 to 0. Each is sent low byte first: 0x0102
      // becomes 02 01.
      const uint16_t id = nextMacroID_++;
      macroIDs_.push_back(id);
      const uint8_t bytes[2] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
      create->Data.Write(bytes, 2);
    }
    create->Data.SetPosition(0);
  } else if (auto* raw = dynamic_cast<netmsg::TNXChannel_RawCommandMessage*>(&answer)) {
    std::lock_guard guard(lock_);
    keepAlives_.push_back(raw->Data.Bytes());
  }
}

namespace {

constexpr uint32_t kModulePacket = 16;

// Bytes beyond the image read as erased: 8 bytes at 16 from an image of 20 give four stored ones
// and four of 0xFF.
std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& image, uint32_t address, uint32_t length) {
  std::vector<uint8_t> out(length, 0xFF);
  for (uint32_t i = 0; i < length && address + i < image.size(); ++i) out[i] = image[address + i];
  return out;
}

// Grows the image when needed and never shrinks it. Four bytes at 16 in an empty image make it 20
// long, the first 16 being 0xFF.
void PutImage(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint8_t>& bytes) {
  if (image.size() < address + bytes.size()) image.resize(address + bytes.size(), 0xFF);
  std::copy(bytes.begin(), bytes.end(), image.begin() + address);
}

// Compares start addresses only: a block failed at 32 does not affect a transfer that starts at 16
// and runs across 32.
bool Failed(const std::vector<uint32_t>& blocks, uint32_t address) {
  return std::find(blocks.begin(), blocks.end(), address) != blocks.end();
}

}  // namespace

// A long serial number is tried whole first and then by its last eight characters, so
// 0000000012345678, as the module list pads it, still finds a module added as 12345678. The
// pointer leads into modules_, so it may be used only while lock_ is held.
RecordPanelSim::Module* RecordPanelSim::ModuleBySerial(const std::string& serial) {
  auto found = modules_.find(serial);
  if (found == modules_.end() && serial.size() > 8) found = modules_.find(serial.substr(serial.size() - 8));
  return found == modules_.end() ? nullptr : &found->second;
}

RecordPanelSim::Module* RecordPanelSim::ModuleByAddress(uint16_t busAddress) {
  for (auto& [serial, module] : modules_)
    if (module.busAddress == busAddress) return &module;
  return nullptr;
}

// Returns true when the answer is complete, including answers that carry an error code. False
// leaves the message to the rest of Amend.
bool RecordPanelSim::AmendModule(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  std::lock_guard guard(lock_);
  if (auto* raw = dynamic_cast<TNXPID0009_Message*>(&answer)) {
    Module* module = ModuleByAddress(raw->BusAdd);
    if (!module && raw->BusAdd == 0 && dynamic_cast<TNXPID0009_ReadMessage*>(raw)) {
      // The panel's own memory (the debug read): never written, it reads 0xFF.
      answer.ResultCode = 0;
      raw->SetData(ImageBytes({}, raw->StartAdd, raw->DataLength));
      return true;
    }
    if (!module) {
      answer.ResultCode = kNoModuleAtAddress;
      return true;
    }
    answer.ResultCode = 0;
    if (dynamic_cast<TNXPID0009_WriteMessage*>(raw)) {
      std::vector<uint8_t> data;
      raw->GetData(data);
      // DataLength limits what is stored, even if the message carries more data.
      data.resize(std::min<size_t>(data.size(), raw->DataLength));
      PutImage(module->image, raw->StartAdd, data);
    } else {
      raw->SetData(ImageBytes(module->image, raw->StartAdd, raw->DataLength));
    }
    return true;
  }
  // Handled before the check for an empty modules_, so a panel without modules answers with an
  // empty list instead of leaving the message alone.
  if (auto* list = dynamic_cast<TNXPID000D_GetListMessage*>(&answer)) {
    std::vector<uint8_t> body;
    for (const auto& [serial, module] : modules_) {
      body.push_back(static_cast<uint8_t>(module.busAddress));
      body.push_back(static_cast<uint8_t>(module.busAddress >> 8));
      // An entry is the bus address, low byte first, and the serial number as text padded with
      // zeros to 16 characters, 18 bytes in all. A longer number is not cut.
      std::string padded = serial.size() < 16 ? std::string(16 - serial.size(), '0') + serial : serial;
      body.insert(body.end(), padded.begin(), padded.end());
    }
    list->SetData(body);
    answer.ResultCode = 0;
    return true;
  }
  auto* message = dynamic_cast<TNXPID000D_Message*>(&answer);
  // With no modules, or with an unknown serial number, the answer of the wrapped PanelSim stands.
  if (!message || modules_.empty()) return false;
  Module* module = ModuleBySerial(message->SerialNo);
  if (!module) return false;
  answer.ResultCode = 0;
  if (auto* write = dynamic_cast<TNXPID000D_WritePhysicalMessage*>(&answer)) {
    // A failing block leaves the image untouched.
    if (Failed(module->failedBlocks, write->Address)) {
      answer.ResultCode = kModuleBlockFailed;
    } else {
      std::vector<uint8_t> data;
      write->GetData(data);
      PutImage(module->image, write->Address, data);
    }
  } else if (auto* read = dynamic_cast<TNXPID000D_ReadPhysicalMessage*>(&answer)) {
    if (Failed(module->failedBlocks, read->Address)) {
      answer.ResultCode = kModuleBlockFailed;
    } else {
      read->SetData(ImageBytes(module->image, read->Address, read->Length));
      // Replaces the 0 set above, since a finished physical read has its own result code.
      read->ResultCode = kPhysicalReadDone;
    }
  } else if (auto* all = dynamic_cast<TNXPID000D_ReadAllMessage*>(&answer)) {
    // A request that names no blocks gets the whole image in packets of 16, the last one shorter:
    // 40 bytes give 16, 16 and 8. A request with its own list keeps its addresses and lengths, and
    // only the data is filled in below.
    if (all->MsgList.Count() == 0) {
      for (uint32_t at = 0; at < module->image.size(); at += kModulePacket) {
        auto inner = std::make_unique<TNXPID000D_ReadPhysicalMessage>();
        inner->SerialNo = all->SerialNo;
        inner->Address = at;
        inner->Length = std::min<uint32_t>(kModulePacket, static_cast<uint32_t>(module->image.size()) - at);
        all->MsgList.Add(std::move(inner));
      }
    }
    for (int i = 0; i < all->MsgList.Count(); ++i) {
      auto* inner = dynamic_cast<TNXPID000D_ReadPhysicalMessage*>(all->MsgList.GetItems(i));
      if (!inner) continue;
      inner->SetData(ImageBytes(module->image, inner->Address, inner->Length));
      inner->ResultCode = kPhysicalReadDone;
    }
  } else if (auto* deleted = dynamic_cast<TNXPID000D_DeleteMessage*>(&answer)) {
    // The image is erased but keeps its length, so a later read of everything still returns as
    // many packets.
    std::fill(module->image.begin(), module->image.end(), 0xFF);
    module->programmed = false;
    // A delete advances both the module's counter and the common one, whether or not the message
    // has room to report them. Where it has, it carries the values after the increase.
    ++module->counter;
    ++modulesCounter_;
    if (auto* counted = dynamic_cast<TNXPID000D_DeleteWithBlockCounterMessage*>(deleted)) {
      counted->BlockCounterLevel1 = modulesCounter_;
      counted->BlockCounterLevel2 = module->counter;
    }
  } else if (auto* end = dynamic_cast<TNXPID000D_EndWithBlockCounterMessage*>(&answer)) {
    // Only the end message with counters marks a module as programmed; writes alone do not.
    module->programmed = true;
    ++module->counter;
    ++modulesCounter_;
    end->BlockCounterLevel1 = modulesCounter_;
    end->BlockCounterLevel2 = module->counter;
  }
  // Begin, end and sync: done (0).
  return true;
}

void RecordPanelSim::AddModule(const std::string& SerialNo, uint16_t BusAddress, std::vector<uint8_t> Image,
                               bool Programmed) {
  std::lock_guard guard(lock_);
  // Adding a serial number again replaces the address, image and flag but keeps its counter and
  // its failing blocks.
  Module& module = modules_[SerialNo];
  module.busAddress = BusAddress;
  module.image = std::move(Image);
  module.programmed = Programmed;
}

// The module must have been added before. The file is parsed in full before lock_ is taken, and
// the image is replaced only at the very end, so on an error the old one stays.
bool RecordPanelSim::LoadModuleImage(const std::string& SerialNo, const std::string& Path, std::string* error) {
  std::ifstream in(Path);
  if (!in) {
    if (error) *error = "cannot open " + Path;
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string line;
  while (std::getline(in, line)) {
    // A comment needs its # in the first column; later in a line it is read as a word and
    // rejected.
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      // Each word must be exactly two hex digits: 1F gives 31, while 0x1F and F are refused. This
      // also means that stoul below cannot fail.
      if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
          !std::isxdigit(static_cast<unsigned char>(word[1]))) {
        if (error) *error = Path + ": not a byte: " + word;
        return false;
      }
      bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  std::lock_guard guard(lock_);
  auto found = modules_.find(SerialNo);
  if (found == modules_.end()) {
    if (error) *error = "no module " + SerialNo;
    return false;
  }
  found->second.image = std::move(bytes);
  return true;
}

std::vector<uint8_t> RecordPanelSim::ModuleImage(const std::string& SerialNo) const {
  std::lock_guard guard(lock_);
  auto found = modules_.find(SerialNo);
  return found == modules_.end() ? std::vector<uint8_t>{} : found->second.image;
}

bool RecordPanelSim::ModuleProgrammed(const std::string& SerialNo) const {
  std::lock_guard guard(lock_);
  auto found = modules_.find(SerialNo);
  return found != modules_.end() && found->second.programmed;
}

void RecordPanelSim::FailModuleBlock(const std::string& SerialNo, uint32_t Address) {
  std::lock_guard guard(lock_);
  // An unknown serial number gets a module entry with default values. The failure lasts, and it
  // applies to single physical reads and writes, not to the read of everything.
  modules_[SerialNo].failedBlocks.push_back(Address);
}

uint8_t RecordPanelSim::ModulesCounter() const {
  std::lock_guard guard(lock_);
  return modulesCounter_;
}

uint8_t RecordPanelSim::ModuleCounter(const std::string& SerialNo) const {
  std::lock_guard guard(lock_);
  auto found = modules_.find(SerialNo);
  return found == modules_.end() ? 0 : found->second.counter;
}

void RecordPanelSim::RegisterModule(uint16_t RecordNo, std::vector<uint8_t> Group5) {
  std::lock_guard guard(lock_);
  // The bytes become the group 5 body of the registered-module answer; a second call with the same
  // record number replaces them.
  registered_[RecordNo] = std::move(Group5);
}

std::vector<std::vector<uint8_t>> RecordPanelSim::KeepAlives() const {
  std::lock_guard guard(lock_);
  return keepAlives_;
}

// Filters the frames that sim_ recorded, skipping those without a message object. The state under
// lock_ is not touched, so none is taken.
std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> RecordPanelSim::FramesOf(const std::string& className) const {
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> out;
  for (const PanelFrame& frame : sim_->Frames())
    if (frame.className == className && frame.message) out.push_back(frame.message);
  return out;
}

}  // namespace peers

namespace peers {

void RecordPanelSim::SetNextMacroID(uint16_t ID) {
  std::lock_guard guard(lock_);
  // The next id handed out is this one; ids already listed by MacroIDsCreated stay.
  nextMacroID_ = ID;
}

std::vector<uint16_t> RecordPanelSim::MacroIDsCreated() const {
  std::lock_guard guard(lock_);
  return macroIDs_;
}

}  // namespace peers

namespace peers {

namespace {

void EventLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void EventLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint8_t kEventGroup = 1;
// Spreads the ids over items 1 to 384: id 0 gives 1, id 383 gives 384, and id 384 starts again at
// 1.
uint16_t ItemOf(uint32_t id) { return static_cast<uint16_t>(id % 384 + 1); }

// A version-1 record: length (counting itself), group, id, second, minute, hour, day, month,
// year - 2000, area, report time, seven reported-to bytes, options; no parameters.
void PutV1Record(std::vector<uint8_t>& out, uint32_t id) {
  // 24 is the sum of the fields: 2 for the length, 1 group, 4 id, 6 date and time, 1 area, 2
  // report time, 7 reported-to and 1 options. A new field must be added to it.
  EventLe16(out, 24);
  out.push_back(kEventGroup);
  EventLe32(out, id);
  for (uint8_t b : {30, 45, 13, 17, 6, 26}) out.push_back(b);
  out.push_back(1);
  EventLe16(out, 0x0102);
  for (uint8_t b = 1; b <= 7; ++b) out.push_back(b);
  out.push_back(0);
}

// A version-2 record: 0xA6, body length, body (0xF0, seconds since 1970, group, sub-group),
// then the trailer: bank, id base, id offset 0.
void PutV2Record(std::vector<uint8_t>& out, uint8_t bank, uint32_t id) {
  out.push_back(0xA6);
  // The 7 counts the marker 0xF0, four bytes of time, the group and the sub-group. Length byte and
  // trailer are outside it, so the whole record takes 18 bytes.
  out.push_back(7);
  out.push_back(0xF0);
  // The time grows by one second per id, so events sorted by time and by id come in the same
  // order.
  EventLe32(out, 1796000000u + id);
  out.push_back(kEventGroup);
  // One byte is sent, so larger items keep only their low part: id 299 is item 300 and goes out as
  // 44.
  out.push_back(static_cast<uint8_t>(ItemOf(id)));
  out.push_back(0xA0);
  out.push_back(bank);
  out.push_back(0xA1);
  EventLe32(out, id);
  out.push_back(0xA2);
  out.push_back(0);
}

}  // namespace

// Cuts the wanted range to what the bank holds, both ends included: 15 to 0xFFFFFFFF on a buffer
// of 10 to 20 gives 15 to 20. An unknown bank or ranges that do not meet give an empty list.
std::vector<uint32_t> RecordPanelSim::IdsOf(uint8_t Bank, uint32_t Lower, uint32_t Upper) const {
  std::vector<uint32_t> ids;
  auto found = eventBuffers_.find(Bank);
  if (found == eventBuffers_.end()) return ids;
  const uint64_t lo = std::max<uint64_t>(Lower, found->second.first);
  const uint64_t hi = std::min<uint64_t>(Upper, found->second.second);
  // The counter has 64 bits because an upper end of 0xFFFFFFFF would make a 32-bit one wrap to 0
  // and never finish.
  for (uint64_t id = lo; id <= hi; ++id) ids.push_back(static_cast<uint32_t>(id));
  return ids;
}

void RecordPanelSim::AmendEvents(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  if (answer.ResultCode < 0) return;
  // The single-bank form names the last id known (the events after it are new); the
  // multi-bank form the first id wanted.
  auto fill3 = [this](TNXPID0003_BankInfo& bank, bool after) {
    // With 10 as the last known id and a buffer of 1 to 20, the answer is 11 to 20 with a count of
    // 10. A LowerID of 0 asks for the whole buffer, and 0xFFFFFFFF is not increased because it
    // would wrap to 0.
    const uint32_t from = after && bank.LowerID > 0 && bank.LowerID < 0xFFFFFFFF ? bank.LowerID + 1 : bank.LowerID;
    const std::vector<uint32_t> ids = IdsOf(bank.BankID, from, 0xFFFFFFFF);
    bank.Error = 0;
    if (ids.empty()) {
      // Nothing new is shown by the zero count, with both ends at the id that was asked for.
      bank.UpperID = bank.LowerID;
      bank.Count = 0;
      return;
    }
    bank.LowerID = ids.front();
    bank.UpperID = ids.back();
    bank.Count = static_cast<uint32_t>(ids.size());
  };
  if (auto* first = dynamic_cast<TNXPID0003_FirstSyncMessage*>(&answer)) {
    fill3(first->BankParams, true);
  } else if (auto* ex = dynamic_cast<TNXPID0003_FirstSyncExMessage*>(&answer)) {
    for (int i = 0; i < ex->BankList.Count(); ++i)
      if (TNXPID0003_BankInfo* bank = ex->BankList.Items(i)) fill3(*bank, false);
  } else if (auto* zero = dynamic_cast<TNXPID0020_Message_FirstSyncZero*>(&answer)) {
    for (int i = 0; i < zero->Banks.Count(); ++i) {
      TNXPID0020_Message_BankInfo_Item* bank = zero->Banks.Items(i);
      const std::vector<uint32_t> ids = IdsOf(bank->BankID, bank->BankLowerID, 0xFFFFFFFF);
      bank->BankResult = 0;
      if (ids.empty()) {
        // Here an empty range has its upper end one below the lower: lower 21 gives upper 20. At 0
        // it stays 0 rather than wrapping.
        bank->BankUpperID = bank->BankLowerID > 0 ? bank->BankLowerID - 1 : 0;
        bank->BankEventCount = 0;
        continue;
      }
      bank->BankLowerID = ids.front();
      bank->BankUpperID = ids.back();
      bank->BankEventCount = static_cast<uint32_t>(ids.size());
    }
  }
}

// Decides whether the next chunk goes out. The index advances for each chunk tried, over all
// requests, and a lost one does not use up the limit: with chunk 1 lost and a limit of 2, chunks 0
// and 2 are sent and 3 is held back. SIZE_MAX means no limit and is never counted down.
bool RecordPanelSim::TakeChunk() {
  const size_t index = chunkIndex_++;
  if (std::find(lostChunks_.begin(), lostChunks_.end(), index) != lostChunks_.end()) return false;
  if (chunkLimit_ == 0) return false;
  if (chunkLimit_ != SIZE_MAX) --chunkLimit_;
  ++chunksSent_;
  return true;
}

std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> RecordPanelSim::EventFrames(
    const netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  std::vector<std::shared_ptr<TNXCustomMessage>> frames;
  std::lock_guard guard(lock_);
  if (answer.ResultCode < 0) return frames;
  // A chunk size of 0 is raised to 1, or the loop that splits the ids would never advance.
  const size_t size = std::max<size_t>(chunkSize_, 1);
  auto chunks = [size](const std::vector<uint32_t>& ids) {
    std::vector<std::vector<uint32_t>> out;
    // Ten ids with a size of 4 become parts of 4, 4 and 2.
    for (size_t at = 0; at < ids.size(); at += size)
      out.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(at),
                       ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + size)));
    return out;
  };
  if (const auto* v1 = dynamic_cast<const TNXPID0003_BufferEvent_V1_Message*>(&answer)) {
    for (uint8_t bank = 0; bank < 8; ++bank) {
      if (!v1->Banks.Contains(static_cast<TNXEventType>(bank))) continue;
      std::vector<uint32_t> ids = IdsOf(bank, v1->LowerID, v1->UpperID);
      // When more events match than Count allows, the newest are kept: ids 1 to 20 with a Count of
      // 5 leave 16 to 20.
      if (v1->Count < ids.size()) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(v1->Count));
      for (const std::vector<uint32_t>& part : chunks(ids)) {
        // A withheld chunk takes no message number and is not added to idsSent_, so the receiver
        // can notice it only by the gap in the event ids.
        if (!TakeChunk()) continue;
        auto chunk = std::make_shared<TNXPID0003_BufferEvent_V1_Message>();
        chunk->MsgNumber = nextChunkNumber_++;
        chunk->ChunkEnabled = true;
        // The chunk has a number of its own and is tied to its request through the parent number.
        chunk->ChunkParentMsgNumber = answer.MsgNumber;
        chunk->Banks = TNXEventGroup{static_cast<TNXEventType>(bank)};
        chunk->LowerID = part.front();
        chunk->UpperID = part.back();
        chunk->Count = static_cast<uint32_t>(part.size());
        // The bank stands once, ahead of the records, because a version-1 record does not name it.
        // Version-2 records each carry the bank in their trailer, so their data begins with the
        // first record.
        std::vector<uint8_t> data{bank};
        for (uint32_t id : part) PutV1Record(data, id);
        chunk->SetData(data);
        idsSent_.insert(idsSent_.end(), part.begin(), part.end());
        frames.push_back(std::move(chunk));
      }
    }
  } else if (const auto* v2 = dynamic_cast<const TNXPID0003_BufferEvent_V2_Message*>(&answer)) {
    // Version 2 selects by the id range alone; Count is only filled in on the chunks.
    for (const std::vector<uint32_t>& part : chunks(IdsOf(v2->Bank, v2->LowerID, v2->UpperID))) {
      if (!TakeChunk()) continue;
      auto chunk = std::make_shared<TNXPID0003_BufferEvent_V2_Message>();
      chunk->MsgNumber = nextChunkNumber_++;
      chunk->ChunkEnabled = true;
      chunk->ChunkParentMsgNumber = answer.MsgNumber;
      chunk->Bank = v2->Bank;
      chunk->LowerID = part.front();
      chunk->UpperID = part.back();
      chunk->Count = static_cast<uint32_t>(part.size());
      std::vector<uint8_t> data;
      for (uint32_t id : part) PutV2Record(data, v2->Bank, id);
      chunk->SetData(data);
      idsSent_.insert(idsSent_.end(), part.begin(), part.end());
      frames.push_back(std::move(chunk));
    }
  } else if (const auto* wq = dynamic_cast<const TNXPID0020_Message_RequestBuffered*>(&answer)) {
    for (int i = 0; i < wq->Banks.Count(); ++i) {
      const TNXPID0020_Message_BankInfo_Item* bank = wq->Banks.Items(i);
      const auto buffer = eventBuffers_.find(bank->BankID);
      for (const std::vector<uint32_t>& part : chunks(IdsOf(bank->BankID, bank->BankLowerID, bank->BankUpperID))) {
        if (!TakeChunk()) continue;
        auto block = std::make_shared<TNXPID0020_Message_BufferedEvents>();
        block->MsgNumber = nextChunkNumber_++;
        block->ParentMsgNumber = answer.MsgNumber;
        if (buffer != eventBuffers_.end()) {
          // These are the limits of the bank's whole buffer, not of the ids in this block.
          block->PanelLowerID = buffer->second.first;
          block->PanelUpperID = buffer->second.second;
        }
        for (uint32_t id : part) {
          TNXPID0020_Message_BufferedEvents_Item& item = block->Events.Add();
          item.BankID = bank->BankID;
          item.EventID = id;
          std::vector<uint8_t> entry;
          // An entry has eight bytes: id, group and item. Id 400 gives 90 01 00 00, then 01 00,
          // then item 400 % 384 + 1 = 17 as 11 00.
          EventLe32(entry, id);
          EventLe16(entry, kEventGroup);
          EventLe16(entry, ItemOf(id));
          item.ItemData.Write(entry.data(), static_cast<int64_t>(entry.size()));
          item.ItemData.SetPosition(0);
        }
        idsSent_.insert(idsSent_.end(), part.begin(), part.end());
        frames.push_back(std::move(block));
      }
    }
  }
  return frames;
}

void RecordPanelSim::SetEventBuffer(uint8_t Bank, uint32_t LowerID, uint32_t UpperID) {
  std::lock_guard guard(lock_);
  // Both ends belong to the buffer, so a lower id above the upper one makes the bank empty.
  eventBuffers_[Bank] = {LowerID, UpperID};
}

void RecordPanelSim::SetChunkSize(size_t Events) {
  std::lock_guard guard(lock_);
  chunkSize_ = Events;
}

void RecordPanelSim::LoseChunk(size_t Index) {
  std::lock_guard guard(lock_);
  // Index counts from 0 for the first chunk ever tried, not from this call.
  lostChunks_.push_back(Index);
}

void RecordPanelSim::LimitChunks(size_t Count) {
  std::lock_guard guard(lock_);
  // The count applies to chunks from now on, whatever was sent before.
  chunkLimit_ = Count;
}

std::vector<uint32_t> RecordPanelSim::EventIDsSent() const {
  std::lock_guard guard(lock_);
  return idsSent_;
}

size_t RecordPanelSim::ChunksSent() const {
  std::lock_guard guard(lock_);
  return chunksSent_;
}

// Starts the server on the local address only. The hook answers a call-back request with success,
// notes it, and leaves the dialling to a thread so that the answer does not wait for the
// connection.
bool RecordPanelSim::ListenCallBackServer(uint16_t* Port, std::string* Error) {
  PanelSimOptions server;
  server.ipModule = false;
  server.amendAnswer = [this](netmsg::TNXCustomMessage& answer) {
    auto* request = dynamic_cast<netmsg::TNXPID0000_IPCallBackRequestMessage*>(&answer);
    if (!request) return;
    request->ResultCode = 0;
    // Held while both lists grow. The new thread does not take lock_, so it can start at once.
    std::lock_guard guard(lock_);
    callBackRequests_.emplace_back(request->IPAddress, request->IPPort);
    // The panel calls the program back, as the server asked it to.
    const std::string address = request->IPAddress;
    const auto port = static_cast<uint16_t>(request->IPPort);
    // A panel whose call finds no one listening yet calls again, as a real one redials.
    connectors_.emplace_back([this, address, port] {
      // With a pause of 100 ms between 100 attempts, it gives up after about ten seconds plus the
      // time the attempts take. The flag from the destructor is checked before each attempt.
      for (int attempt = 0; attempt < 100 && !stopping_; ++attempt) {
        if (sim_->ConnectTcp(address, port)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  };
  callBack_ = std::make_unique<PanelSim>(server);
  return callBack_->ListenTcp(Port, "127.0.0.1", Error);
}

void RecordPanelSim::RefuseCallBackServer() {
  // Closes the server but keeps the object; threads already dialling go on. Before
  // ListenCallBackServer there is nothing to close.
  if (callBack_) callBack_->Close();
}

std::vector<std::pair<std::string, int32_t>> RecordPanelSim::CallBackRequests() const {
  std::lock_guard guard(lock_);
  return callBackRequests_;
}

std::vector<uint8_t> RecordPanelSim::ForcedReceivers() const {
  std::lock_guard guard(lock_);
  return forcedReceivers_;
}

}  // namespace peers
