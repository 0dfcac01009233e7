// The OLA panel's firmware upgrade: the panel is asked to fetch new firmware for itself or
// a module from a download address the installer gives, the upgrade can be cancelled, its
// status is read from RAM blocks 52 to 55 (the status decoder keeps the modules' upgrade
// states), and the installer-authorization timer from RAM block 4. The 37-byte class has
// none of it.
//
// The download address travels in the messages only: nothing here logs it.
#include <algorithm>

#include "comm/events/job_id.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/pid0004_messages.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

constexpr uint32_t kFirmwareProductID = 41325;
constexpr size_t kMaxURLWithNul = 249;
constexpr size_t kURLPart = 64;
constexpr uint8_t kFirstPartOption = 128;
constexpr uint8_t kStatusPriority = 3;
constexpr uint16_t kAuthorizationBlock = 4;
constexpr uint32_t kAuthorizationOffset = 48;

// A download address the panel can take: printable ASCII without blanks.
bool PrintableAddress(const std::string& URL) {
  return std::all_of(URL.begin(), URL.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x21 && b <= 0x7E;
  });
}

}  // namespace

HRESULT TQuillorCOMProtocol::NXRequestToStartFirmwareUpgrade(TPanelInfo* PanelInfo, uint8_t ProductID,
                                                             const std::string& URL) {
  if (!IsVariable() || !PanelInfo) return E_FAIL;
  // The panel reads the address as text up to its NUL: a blank or a control character
  // would cut it or reach the panel's fetch as part of the address.
  if (!PrintableAddress(URL)) return E_FAIL;
  const std::string text = URL + '\0';
  if (text.size() > kMaxURLWithNul) return E_FAIL;
  uint32_t jobID = NewJobID();
  std::vector<std::unique_ptr<TNXPID0004_RequestToStartFirmwareUpgradeMessage>> parts;
  for (size_t at = 0; at < text.size(); at += kURLPart) {
    auto part = std::make_unique<TNXPID0004_RequestToStartFirmwareUpgradeMessage>();
    Std(part.get(), PanelInfo);
    part->ProductID = ProductID;
    part->Option = static_cast<uint8_t>(kFirstPartOption + parts.size());
    part->URL = text.substr(at, kURLPart);
    parts.push_back(std::move(part));
  }
  // The panel takes the parts last first; the first it gets is marked.
  TNXBatchMessage batch;
  for (size_t i = parts.size(); i-- > 0;) {
    parts[i]->FirstMsgInBatch = i + 1 == parts.size();
    batch.InMsgList.Add(std::move(parts[i]));
  }
  return SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kFirmwareUpgradeStart, true, nullptr, false, false);
}

HRESULT TQuillorCOMProtocol::NXCancelFirmwareUpgrade(TPanelInfo* PanelInfo) {
  if (!IsVariable() || !PanelInfo) return E_FAIL;
  uint32_t jobID = NewJobID();
  TNXPID0004_CancelFirmwareUpgradeMessage cancel;
  Std(&cancel, PanelInfo);
  cancel.RetryCountMax = 0;
  cancel.Priority = kStatusPriority;
  return SiteWriteMessage(fOwner, &cancel, jobID, false, 0, true, nullptr, true, false);
}

HRESULT TQuillorCOMProtocol::NXRequestFirmwareUpgradeStatus(TPanelInfo* PanelInfo) {
  return QueueFirmwareRAMReads(PanelInfo, {52, 53, 54, 55}, qdt::kRAMStatus);
}

HRESULT TQuillorCOMProtocol::NXRequestFirmwareInstallerAuthorization(TPanelInfo* PanelInfo) {
  return QueueFirmwareRAMReads(PanelInfo, {kAuthorizationBlock}, qdt::kInstallerAuthorization);
}

HRESULT TQuillorCOMProtocol::QueueFirmwareRAMReads(TPanelInfo* PanelInfo, std::initializer_list<uint16_t> Blocks,
                                                   uint32_t DataType) {
  if (!IsVariable() || !PanelInfo || PanelInfo->SelectedConnectionType == TConnectionType::ctModem ||
      PanelInfo->ProductID != kFirmwareProductID)
    return E_FAIL;
  uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  for (uint16_t block : Blocks) {
    auto read = std::make_unique<TNXPID0004_MonitoringMessage>();
    Std(read.get(), PanelInfo);
    read->Priority = kStatusPriority;
    read->BlockNo = block;
    batch.InMsgList.Add(std::move(read));
  }
  return SiteWriteMessage(fOwner, &batch, jobID, true, DataType, true, nullptr, false, false);
}

bool TQuillorCOMProtocol::NXProcess_RequestToStartFirmwareUpgrade(TNXBatchMessage* Batch) {
  if (!Batch) return true;
  // No accepted answer in the batch: 255, the panel's own "no result".
  uint8_t requestResult = 255;
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* start = dynamic_cast<TNXPID0004_RequestToStartFirmwareUpgradeMessage*>(out.GetItems(i));
    if (!start || start->ResultCode < 0) continue;
    const uint8_t r = start->RequestResult;
    if (r == 0 || r == 128 || r == 129 || r == 255) requestResult = r;
  }
  TNXCustomMessage* last = out.Count() > 0 ? out.GetItems(out.Count() - 1) : nullptr;
  if (last && last->ResultCode >= 0)
    GetSiteManager().RaiseRequestToStartFirmwareUpgrade(fOwner ? fOwner->Account() : nullptr, requestResult,
                                                        last->ResultCode);
  return true;
}

HRESULT TQuillorCOMProtocol::NXUpdateInstallerAuthorizationTimer(TNXCustomMessage* Msg, TPanelInfo*, uint32_t&) {
  auto* ram = dynamic_cast<TNXPID0004_MonitoringMessage*>(Msg);
  if (!ram || ram->BlockNo != kAuthorizationBlock) return E_FAIL;
  std::vector<uint8_t> bytes;
  ram->GetData(bytes);
  if (bytes.size() < kAuthorizationOffset + 2) return E_FAIL;
  const auto timer =
      static_cast<uint16_t>(bytes[kAuthorizationOffset] | (bytes[kAuthorizationOffset + 1] << 8));
  GetSiteManager().RaiseFirmwareUpgradeAuthorization(fOwner ? fOwner->Account() : nullptr, timer);
  return 0;
}

}  // namespace comm
