// Output and macro control of the Solvanta panels on protocol version 2: outputs of bus
// modules overridden or made to follow a macro, macros run and put into a special mode, and
// new unique macro ids asked of the panel before a write-all that needs them, with the
// handling of the panel's answer. The other classes keep the base's refusal. Main thread
// only.
#include <memory>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/protocols/solvanta/rilo_actions.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0025_messages.h"
#include "panel/changed_records/changed_records.h"

namespace comm {

using namespace netmsg;

namespace {

// Data type under which the output, macro and special mode commands below are queued; requests for
// new macro ids use the next constant instead.
constexpr uint32_t kControlDataType = 36;
constexpr uint32_t kMacroUIDDataType = 37;
constexpr int32_t kMaxMacroUIDCount = 255;

// Starts the batch that the three control commands fill: command priority and retry parameters are
// set once here, so the commands add only their own messages. The caller owns the result.
std::unique_ptr<TNXPID0025_BatchMessage> ControlBatch(const TPanelInfo* PanelInfo) {
  auto batch = std::make_unique<TNXPID0025_BatchMessage>();
  batch->Priority = GetSiteManager().CommandPriority();
  SetMessageRetryParams(batch.get(), PanelInfo, 0, 0, 0);
  return batch;
}

}  // namespace

// Turns each output action of the list into one control message and queues them together as one
// job under a new job id. Entries with another action type are skipped, so the same list can also
// be handed to NXMacroCommand, which picks out the macro actions.
HRESULT TRecordBasedCOMProtocol::NXOutputCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) {
  if (!IsV2() || !PanelInfo || !RiloActionCommandList) return E_FAIL;
  std::unique_ptr<TNXPID0025_BatchMessage> batch = ControlBatch(PanelInfo);
  for (const TRiloActionCommand& command : *RiloActionCommandList) {
    const TRiloAction& action = command.RiloAction;
    if (action.ActionType != TRiloActionType::mact_Output) continue;
    std::unique_ptr<TNXPID0025_OutputControl> control;
    // A macro id other than 0 makes the output follow that macro, and command.Command is then not
    // sent. With id 0 the output is overridden with that command.
    if (command.MacroUID != 0) {
      auto following = std::make_unique<TNXPID0025_OutputControlFollowingMacro>();
      following->MacroUID = static_cast<uint16_t>(command.MacroUID);
      control = std::move(following);
    } else {
      auto override_ = std::make_unique<TNXPID0025_OutputControlOverride>();
      override_->Action = command.Command;
      control = std::move(override_);
    }
    // Both kinds of control share these fields, so they are filled once through the common base
    // pointer. This has to happen before the move into the batch below, which leaves control
    // empty.
    control->OutputNo = static_cast<uint8_t>(action.ActionNo);
    control->DimmingLevel = static_cast<uint8_t>(action.DimLevel);
    control->Day = 0;
    // The delay in seconds is split into hours, minutes and seconds: 3725 gives 3725 / 3600 = 1
    // hour, (3725 % 3600) / 60 = 2 minutes and 3725 % 60 = 5 seconds. Day stays 0, so whole days
    // count as hours.
    control->Hour = static_cast<uint8_t>(action.Delay / 3600);
    control->Min = static_cast<uint8_t>((action.Delay % 3600) / 60);
    control->Sec = static_cast<uint8_t>(action.Delay % 60);
    batch->Add(action.SerialNo, std::move(control));
  }
  // An empty list, or one without output actions, fails here before a job id is drawn or anything
  // is queued.
  if (batch->InMsgList.Count() == 0) return E_FAIL;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, batch.get(), job, false, kControlDataType, true, nullptr, true, false);
}

// Works like NXOutputCommand for the macro actions of the list. Each action becomes its own
// message, created by the batch and filled through the pointer it returns, and carries the serial
// number of a single module.
HRESULT TRecordBasedCOMProtocol::NXMacroCommand(TPanelInfo* PanelInfo, TRiloActionCommandList* RiloActionCommandList) {
  if (!IsV2() || !PanelInfo || !RiloActionCommandList) return E_FAIL;
  std::unique_ptr<TNXPID0025_BatchMessage> batch = ControlBatch(PanelInfo);
  for (const TRiloActionCommand& command : *RiloActionCommandList) {
    const TRiloAction& action = command.RiloAction;
    if (action.ActionType != TRiloActionType::mact_Macro) continue;
    TNXPID0025_MacroControlMessage* macro = batch->Add(static_cast<uint16_t>(action.ActionNo));
    macro->DimmingLevel = static_cast<uint8_t>(action.DimLevel);
    macro->Action = command.Command;
    macro->Modules.Add().SerialNo = action.SerialNo;
  }
  if (batch->InMsgList.Count() == 0) return E_FAIL;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, batch.get(), job, false, kControlDataType, true, nullptr, true, false);
}

// Builds one message per special action, with all its serial numbers in that message's module
// list. An action without serial numbers still adds a message, so only an empty action list ends
// in the failure below.
HRESULT TRecordBasedCOMProtocol::NXMacroSpecialModeCommand(TPanelInfo* PanelInfo,
                                                           TMacroSpecialActionList* MacroSpecialActionList) {
  if (!IsV2() || !PanelInfo || !MacroSpecialActionList) return E_FAIL;
  std::unique_ptr<TNXPID0025_BatchMessage> batch = ControlBatch(PanelInfo);
  for (const TMacroSpecialAction& special : *MacroSpecialActionList) {
    auto message = std::make_unique<TNXPID0025_MacroSpecialModeMessage>();
    message->MacroUID = static_cast<uint16_t>(special.MacroUID);
    message->Action = special.Action;
    for (const std::string& serial : special.SerialNoList) message->Modules.Add().SerialNo = serial;
    batch->Add(std::move(message));
  }
  if (batch->InMsgList.Count() == 0) return E_FAIL;
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, batch.get(), job, false, kControlDataType, true, nullptr, true, false);
}

// Queues under the caller's job id rather than drawing a new one.
HRESULT TRecordBasedCOMProtocol::NXCreateUniqueMacroID(TPanelInfo* PanelInfo, uint32_t JobId, int32_t MacroUIDCount,
                                                       progress::TComTransferInfoList*& TransferInfoList) {
  // The count travels as one byte: a count it cannot hold would ask the panel for too few
  // ids (256 for none at all).
  if (!IsV2() || !PanelInfo || MacroUIDCount < 1 || MacroUIDCount > kMaxMacroUIDCount) return E_FAIL;
  std::unique_ptr<TNXPID0025_BatchMessage> batch = std::make_unique<TNXPID0025_BatchMessage>();
  auto create = std::make_unique<TNXPID0025_CreateUniqueMacroIDMessage>();
  create->CreateCount = static_cast<uint8_t>(MacroUIDCount);
  // The request and the batch around it each get retry settings; the request must get them before
  // it is moved into the batch.
  Retry(create.get(), PanelInfo);
  batch->Add(std::move(create));
  Retry(batch.get(), PanelInfo);
  AddComTransferInfo(TransferInfoList, PanelInfo);
  return SiteWriteMessage(fOwner, batch.get(), JobId, true, kMacroUIDDataType, false, TransferInfoList, false, false);
}

// Reads the new ids from each answer, hands them to the listeners and, if these ask for it through
// the rebuild flag, prepares and queues the changed data under the same job. Messages of other
// types in the batch are passed over.
HRESULT TRecordBasedCOMProtocol::NXProcess_MacroUIDResults(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg) return E_FAIL;
  TPanelInfo* info = Info();
  IEngineSiteManager& sm = GetSiteManager();
  std::vector<uint16_t> ids;
  TNXCustomMessageList& answers = BatchMsg->OutMsgList;
  for (int i = 0; i < answers.Count(); ++i) {
    auto* created = dynamic_cast<TNXPID0025_CreateUniqueMacroIDMessage*>(answers.GetItems(i));
    if (!created) continue;
    created->Data.SetPosition(0);
    for (int k = 0; k < created->Count(); ++k) ids.push_back(created->Items(k));
    // Starts as false, so the job simply ends unless a listener asks for the rebuild.
    bool rebuild = false;
    sm.RaiseGetMacroUIDList(fOwner ? fOwner->Account() : nullptr, ids, rebuild);
    if (!rebuild) {
      sm.NXEndOfJob(info, JobID);
      continue;
    }
    panel::TSRecordTypeListGroup pages;
    panel::TSRecordTypeList* page = pages.Add();
    // The update gets this copy, so the progress and end-of-job calls below still use the id the
    // answer came with.
    uint32_t job = JobID;
    if (NXPanelPrepareWriteData(info, page, true, true) >= 0 &&
        NXPanelUpdateDataToBeWritten(info, job, true, page, false, true, false, false) >= 0)
      sm.RaiseJobChangedUpdateProgression(JobID);
    // The job ends also when the changes could not be prepared or queued: its progress and
    // the end-of-job handling must run, or the operator waits for it for good.
    sm.NXEndOfJob(info, JobID);
  }
  return 0;
}

}  // namespace comm
