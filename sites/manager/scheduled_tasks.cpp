// The site manager's side of the batch and scheduled tasks: the due-schedule tick, the
// start of one scheduled task, the progress of the connection's steps written into the task
// lists, and the preparation of a scheduled operation on an open link.
#include "comm/events/job_id.h"
#include "platform/clock.h"
#include "sites/manager/site_manager.h"

namespace sites {

using CT = comm::TConnectionType;
using Seq = comm::TSMConnectionSequence;
using foundation::E_FAIL;
using foundation::HRESULT;

namespace {

// The IDStatus of a failed step.
constexpr uint32_t kFailedStatus = 1;

}  // namespace

bool TSiteManager::IsAutomaticOperationBusy() const {
  return FScheduledTaskList && FBatchTaskList && (FBatchTaskList->ModeActive || FScheduledTaskList->Busy());
}

void TSiteManager::RunDueSchedules() {
  if (!FScheduledTaskList) return;
  TScheduledTaskList& list = *FScheduledTaskList;
  RaiseEvent(OnVerifyDueSchedules, this, list);
  if (list.Empty() || list.Busy()) return;
  // A task that started stays listed and ends the walk; one that cannot start goes. A task
  // that ended at once (its connection refused) has left the list already: the next one
  // waits for the next tick.
  bool started = false;
  do {
    TScheduledTask* task = list.GetItems(0);
    started = RunScheduledTask(task);
    if (!started) list.Remove(task);
  } while (!started && !list.Empty() && !list.Busy());
}

bool TSiteManager::RunScheduledTask(TScheduledTask* Task) {
  if (Task == nullptr) return false;
  // The account, in tree order.
  comm::TAccount* account = nullptr;
  for (int g = 0; g < FGroups->Count() && account == nullptr; ++g) {
    comm::TAccounts& accounts = FGroups->Items(g)->Accounts();
    for (int a = 0; a < accounts.Count(); ++a) {
      if (accounts.Items(a)->AccountGuid == Task->AccountGuid) {
        account = accounts.Items(a);
        break;
      }
    }
  }
  if (account == nullptr || account->PanelInfo() == nullptr) return false;
  comm::TPanelInfo* info = account->PanelInfo();
  const CT type = info->SelectedConnectionType;
  if (type == CT::ctNone) return false;
  const Seq sequence =
      type == CT::ctGPRSPrivate || type == CT::ctAutomaticGPRSCallBack ? Seq::csGetCallerIPAddress : Seq::csConnectAndLogin;
  TScheduledTaskList& list = *FScheduledTaskList;
  const platform::Guid accountGuid = account->AccountGuid;
  switch (account->Status) {
    case 0:
    case 3: {
      info->FAutomaticMode = comm::amSchedule;
      Task->SetStatus(TScheduledTaskStatus::stsConnecting);
      list.UpdateScheduledTaskProgress(accountGuid, kTaskOpConnecting, 0, 0, 0, 0);
      uint32_t job = 0;
      const HRESULT result = NXConnect(info, job, account->Password1, account->Password2, true, sequence);
      if (result < 0) {
        // Refused before anything went out: no job will end the task, so it ends here as a
        // finished job would, and the list is free for the next due task.
        list.UpdateScheduledTaskProgress(accountGuid, kTaskOpFinished, kFailedStatus, 0, 0, result);
        RaiseEvent(OnUpdateDBScheduledTaskStatus, this, accountGuid, kFailedStatus, platform::Now());
        list.Remove(Task);
        info->FAutomaticMode = comm::amNone;
        info->FAutomaticOpJobID = 0;
      }
      return true;
    }
    case 1:
    case 2: {
      bool allowed = false;
      RaiseEvent(OnDelayScheduledOperationOnAccountConnected, this, allowed);
      if (!allowed) return false;
      // Reported like every step, so that the task is running until its job ends.
      list.UpdateScheduledTaskProgress(accountGuid, kTaskOpConnecting, 0, 0, 0, 0);
      info->FAutomaticMode = comm::amSchedule;
      info->AutoMaticJobeCloseConnection = false;
      PrepareScheduledOperations(info);
      return true;
    }
    default:
      return false;
  }
}

HRESULT TSiteManager::PrepareScheduledOperations(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr || PanelInfo->FAutomaticMode != comm::amSchedule) return E_FAIL;
  comm::TSite* site = FSites->FindPanel(PanelInfo->LinkedPanel());
  comm::TAccount* account = site ? site->Account() : nullptr;
  TScheduledTask* task = account && FScheduledTaskList ? FScheduledTaskList->GetItem(account->AccountGuid) : nullptr;
  comm::TCOMProtocol* protocol = site && site->BaseSiteManager() ? site->BaseSiteManager()->COMProtocol() : nullptr;
  if (task == nullptr || protocol == nullptr) return E_FAIL;
  PanelInfo->FAutomaticOpJobID = comm::NewJobID();
  return protocol->NXPrepareAutomaticOperations(PanelInfo, task->Task().EventType(), task->Task().ProgrammingType());
}

void TSiteManager::UpdateAutomaticTaskProgress(comm::TAccount* Account, int32_t Operation, int32_t IDStatus,
                                               int32_t OutCount, int32_t InCount, int32_t ResultCode) {
  comm::TPanelInfo* info = Account ? Account->PanelInfo() : nullptr;
  if (info == nullptr) return;
  const auto op = static_cast<uint32_t>(Operation);
  const auto status = static_cast<uint32_t>(IDStatus);
  const auto value = static_cast<uint32_t>(OutCount);
  const auto total = static_cast<uint32_t>(InCount);
  if (info->FAutomaticMode == comm::amBatch && FBatchTaskList)
    FBatchTaskList->UpdateBatchTaskProgress(Account->AccountGuid, op, status, value, total, ResultCode);
  else if (info->FAutomaticMode == comm::amSchedule && FScheduledTaskList)
    FScheduledTaskList->UpdateScheduledTaskProgress(Account->AccountGuid, op, status, value, total, ResultCode);
}

}  // namespace sites
