#include "tools/peers/record_panel_sim.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "netmsg/channel_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0025_messages.h"

namespace peers {

RecordPanelSimOptions SolvantaPanelOptions() {
  RecordPanelSimOptions options;
  options.panel.ipModule = false;
  options.panel.familyId = 173;
  options.panel.productId = 0;
  options.panel.serialNo = "00AD000012345678";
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
  options.panel.pids = {0x0000, 0x0001, 0x0007, 0x0008, 0x0020};
  options.panel.wirelessCounters = true;
  options.compatibilityId = 3;
  options.radicalCompatibilityId = 1;
  return options;
}

RecordPanelSim::RecordPanelSim(RecordPanelSimOptions options) : options_(std::move(options)) {
  PanelSimOptions panel = options_.panel;
  panel.echoWrites = true;
  panel.amendAnswer = [this](netmsg::TNXCustomMessage& answer) { Amend(answer); };
  sim_ = std::make_unique<PanelSim>(panel);
}

RecordPanelSim::~RecordPanelSim() { sim_.reset(); }

void RecordPanelSim::Amend(netmsg::TNXCustomMessage& answer) {
  if (AmendModule(answer)) return;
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
      std::vector<uint8_t> body = {5, 0, static_cast<uint8_t>(group.size())};
      body.insert(body.end(), group.begin(), group.end());
      record->ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
      record->ResultSuccess.SetPosition(0);
      modules->Records.Add(std::move(record));
    }
  } else if (auto* read = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(&answer)) {
    std::vector<uint8_t> body;
    read->GetData(body);
    read->ResultSuccess.Clear();
    if (!body.empty()) read->ResultSuccess.Write(body.data(), static_cast<int64_t>(body.size()));
    read->ResultSuccess.SetPosition(0);
  } else if (auto* create = dynamic_cast<netmsg::TNXPID0025_CreateUniqueMacroIDMessage*>(&answer)) {
    if (answer.ResultCode < 0) return;
    create->Data.Clear();
    std::lock_guard guard(lock_);
    for (int i = 0; i < create->CreateCount; ++i) {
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

std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& image, uint32_t address, uint32_t length) {
  std::vector<uint8_t> out(length, 0xFF);
  for (uint32_t i = 0; i < length && address + i < image.size(); ++i) out[i] = image[address + i];
  return out;
}

void PutImage(std::vector<uint8_t>& image, uint32_t address, const std::vector<uint8_t>& bytes) {
  if (image.size() < address + bytes.size()) image.resize(address + bytes.size(), 0xFF);
  std::copy(bytes.begin(), bytes.end(), image.begin() + address);
}

bool Failed(const std::vector<uint32_t>& blocks, uint32_t address) {
  return std::find(blocks.begin(), blocks.end(), address) != blocks.end();
}

}  // namespace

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

bool RecordPanelSim::AmendModule(netmsg::TNXCustomMessage& answer) {
  using namespace netmsg;
  std::lock_guard guard(lock_);
  if (auto* raw = dynamic_cast<TNXPID0009_Message*>(&answer)) {
    Module* module = ModuleByAddress(raw->BusAdd);
    if (!module) {
      answer.ResultCode = kNoModuleAtAddress;
      return true;
    }
    answer.ResultCode = 0;
    if (dynamic_cast<TNXPID0009_WriteMessage*>(raw)) {
      std::vector<uint8_t> data;
      raw->GetData(data);
      data.resize(std::min<size_t>(data.size(), raw->DataLength));
      PutImage(module->image, raw->StartAdd, data);
    } else {
      raw->SetData(ImageBytes(module->image, raw->StartAdd, raw->DataLength));
    }
    return true;
  }
  if (auto* list = dynamic_cast<TNXPID000D_GetListMessage*>(&answer)) {
    std::vector<uint8_t> body;
    for (const auto& [serial, module] : modules_) {
      body.push_back(static_cast<uint8_t>(module.busAddress));
      body.push_back(static_cast<uint8_t>(module.busAddress >> 8));
      std::string padded = serial.size() < 16 ? std::string(16 - serial.size(), '0') + serial : serial;
      body.insert(body.end(), padded.begin(), padded.end());
    }
    list->SetData(body);
    answer.ResultCode = 0;
    return true;
  }
  auto* message = dynamic_cast<TNXPID000D_Message*>(&answer);
  if (!message || modules_.empty()) return false;
  Module* module = ModuleBySerial(message->SerialNo);
  if (!module) return false;
  answer.ResultCode = 0;
  if (auto* write = dynamic_cast<TNXPID000D_WritePhysicalMessage*>(&answer)) {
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
      read->ResultCode = kPhysicalReadDone;
    }
  } else if (auto* all = dynamic_cast<TNXPID000D_ReadAllMessage*>(&answer)) {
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
    std::fill(module->image.begin(), module->image.end(), 0xFF);
    module->programmed = false;
    ++module->counter;
    ++modulesCounter_;
    if (auto* counted = dynamic_cast<TNXPID000D_DeleteWithBlockCounterMessage*>(deleted)) {
      counted->BlockCounterLevel1 = modulesCounter_;
      counted->BlockCounterLevel2 = module->counter;
    }
  } else if (auto* end = dynamic_cast<TNXPID000D_EndWithBlockCounterMessage*>(&answer)) {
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
  Module& module = modules_[SerialNo];
  module.busAddress = BusAddress;
  module.image = std::move(Image);
  module.programmed = Programmed;
}

bool RecordPanelSim::LoadModuleImage(const std::string& SerialNo, const std::string& Path, std::string* error) {
  std::ifstream in(Path);
  if (!in) {
    if (error) *error = "cannot open " + Path;
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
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
  registered_[RecordNo] = std::move(Group5);
}

std::vector<std::vector<uint8_t>> RecordPanelSim::KeepAlives() const {
  std::lock_guard guard(lock_);
  return keepAlives_;
}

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
  nextMacroID_ = ID;
}

std::vector<uint16_t> RecordPanelSim::MacroIDsCreated() const {
  std::lock_guard guard(lock_);
  return macroIDs_;
}

}  // namespace peers
