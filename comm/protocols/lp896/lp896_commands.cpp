// The communicator's commands: removal of missing modules, restart, cancelling of the
// reporting in progress, the clock and its reply, and the registration with a receiver.
#include <cmath>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/site_routines/pid0004_routines.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "platform/clock.h"

namespace comm {

namespace ldt = lp896_data_type;
using namespace netmsg;

namespace {

// The first day of 1970 as a date-time value (days since 1899-12-30).
constexpr double kUnixEpoch = 25569.0;
// The communicator's two IP receivers.
constexpr int32_t kReceiverCount = 2;

}  // namespace

HRESULT TLP896CommProtocolV1::SimpleCommand(TPanelInfo* PanelInfo, std::unique_ptr<TNXCustomMessage> Msg) {
  if (!PanelInfo) return E_FAIL;
  Std(Msg.get(), PanelInfo);
  Msg->WaitPushAttempts = 0;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, Msg.get(), job, false, ldt::kRead, true, nullptr, false, false);
}

HRESULT TLP896CommProtocolV1::NXModuleCommand(panel::TModuleInfo*, int32_t, bool, TNXBatchMessage*) {
  // Every module command of the communicator removes its missing modules.
  return SimpleCommand(Info(), std::make_unique<TNXPID0004_RemoveMissingModuleControlMessage>());
}

HRESULT TLP896CommProtocolV1::NXRestartPanelCommand(TPanelInfo* PanelInfo) {
  return SimpleCommand(PanelInfo, std::make_unique<TNXPID0004_RestartPanelControlMessage>());
}

HRESULT TLP896CommProtocolV1::NXCancelReportingCommand(TPanelInfo* PanelInfo) {
  return SimpleCommand(PanelInfo, std::make_unique<TNXPID0004_CancelReportingControlMessage>());
}

HRESULT TLP896CommProtocolV1::NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) {
  if (!PanelInfo) return E_FAIL;
  const platform::DateTimeParts parts = platform::DecodeDateTime(DT);
  auto time = std::make_unique<TNXPID0004_SetPanelUnixTimeMessage>();
  Std(time.get(), PanelInfo);
  time->Year = static_cast<uint16_t>(parts.year);
  time->Month = static_cast<uint8_t>(parts.month);
  time->Day = static_cast<uint8_t>(parts.day);
  time->Hour = static_cast<uint8_t>(parts.hour);
  time->Minute = static_cast<uint8_t>(parts.minute);
  // Whole seconds from 1970-01-01 00:00, negative before it (two's complement in 32 bits).
  const double seconds = std::round((DT - kUnixEpoch) * 86400.0);
  time->UnixTime = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int64_t>(seconds)));
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, time.get(), job, false, ldt::kRead, true, nullptr, false, false);
}

HRESULT TLP896CommProtocolV1::NXProcess_UpdatePanelDateTime(uint32_t, TNXCustomMessage* NXMsg) {
  return TakePanelTimeReply(Info(), NXMsg);
}

HRESULT TLP896CommProtocolV1::NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) {
  if (!PanelInfo || !fPanelRef) return E_FAIL;
  // Only the communicator's two receivers exist; receiver 0 would go out as 255.
  if (IPReceiverNo < 1 || IPReceiverNo > kReceiverCount) return E_FAIL;
  const std::vector<uint8_t> file = FileImage();
  uint32_t job = NewJobID();
  TNXBatchMessage batch;
  // The receivers' reporting flags, the three receiver blocks and the tail that overlaps
  // the last of them by one byte.
  for (const auto& [start, size] :
       {std::pair<uint32_t, uint32_t>{142, 2}, {192, 64}, {256, 64}, {320, 64}, {383, 8}}) {
    if (uint64_t{start} + size > file.size()) continue;
    auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
    Std(write.get(), PanelInfo);
    write->EEProm64KChunk = 0;
    write->BlockStart = start;
    write->SetData(std::vector<uint8_t>(file.begin() + start, file.begin() + start + size));
    batch.InMsgList.Add(std::move(write));
  }
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, job, &batch, true, false);
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  SiteWriteMessage(fOwner, &batch, job, true, ldt::kWrite, true, &transfer, true, false);
  auto control = std::make_unique<TNXPID0004_IPRControlMessage>();
  Std(control.get(), PanelInfo);
  control->WaitPushAttempts = 0;
  control->Command = 1;
  control->IPRNo = static_cast<uint8_t>(IPReceiverNo - 1);
  control->ModuleNo = static_cast<uint8_t>(ModuleNo);
  uint32_t controlJob = NewJobID();
  const HRESULT result = SiteWriteMessage(fOwner, control.get(), controlJob, false, ldt::kRead, true, nullptr, false,
                                          false);
  if (result >= 0) GetSiteManager().RaiseIPRRegistrationRequestSent(PanelInfo);
  return result;
}

}  // namespace comm
