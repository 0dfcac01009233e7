#include "tools/peers/record_panel_sim.h"

#include "netmsg/channel_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0007_messages.h"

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
  panel.amendAnswer = [this](netmsg::TNXCustomMessage& answer) { Amend(answer); };
  sim_ = std::make_unique<PanelSim>(panel);
}

RecordPanelSim::~RecordPanelSim() { sim_.reset(); }

void RecordPanelSim::Amend(netmsg::TNXCustomMessage& answer) {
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
  } else if (auto* raw = dynamic_cast<netmsg::TNXChannel_RawCommandMessage*>(&answer)) {
    std::lock_guard guard(lock_);
    keepAlives_.push_back(raw->Data.Bytes());
  }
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
