// The site manager's run-time task lists: the batch tasks (the same work queued for many
// accounts, run one after the other as panels call in) and the scheduled tasks (connect at a
// planned time, read events and/or transfer programming). Plain objects, never stored: the
// store keeps each account's settings (comm::TAccountBatch, comm::TAccountSchedulingTask)
// and says which tasks are due.
//
// Each list owns its tasks: Add takes a task over, Remove and Clear free it. Each list guards
// its operations with a re-entrant lock and raises OnUpdateTaskStatus while holding it, so a
// handler may call back into the list. They are used from the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/site_info/account_batch_schedule.h"
#include "foundation/helpers.h"
#include "platform/guid.h"

namespace sites {

// Progress operation codes of the automatic operations.
inline constexpr uint32_t kTaskOpAdded = 308;         // task added, now pending
inline constexpr uint32_t kTaskOpConnecting = 309;
inline constexpr uint32_t kTaskOpProgramming = 310;
inline constexpr uint32_t kTaskOpEvents = 311;
inline constexpr uint32_t kTaskOpDisconnecting = 312;  // the link dropped during the work
inline constexpr uint32_t kTaskOpCancelled = 313;
inline constexpr uint32_t kTaskOpFinished = 314;       // the job finished

enum class TBatchTaskStatus : uint8_t {
  btsCreate, btsPending, btsConnecting, btsProgramming, btsEvents, btsDisconnecting, btsCompleted, btsCancelled,
};
enum class TScheduledTaskStatus : uint8_t {
  stsCreate, stsPending, stsConnecting, stsProgramming, stsEvents, stsDisconnecting, stsCompleted, stsCancelled,
};

// The last progress reported for a task.
struct TTaskProgress {
  uint32_t Operation = 0;
  uint32_t Status = 0;
  uint32_t ProgressValue = 0;
  uint32_t ProgressTotal = 0;
  foundation::HRESULT Result = 0;
};
struct TBatchTaskProgress : TTaskProgress {};
struct TScheduleTaskProgress : TTaskProgress {};

class TBatchTask {
 public:
  TBatchTask();
  virtual ~TBatchTask();

  TBatchTaskStatus Status() const { return FStatus; }
  void SetStatus(TBatchTaskStatus Value) { FStatus = Value; }
  platform::Guid AccountGuid;
  comm::TAccountBatch& Task() { return *FTask; }
  TBatchTaskProgress& TaskProgress() { return FTaskProgress; }
  // Made when the task is added to a list; null before.
  comm::TItemBatchHistory* ItemBatchHistory() { return FItemBatchHistory.get(); }
  void SetItemBatchHistory(std::unique_ptr<comm::TItemBatchHistory> Value) { FItemBatchHistory = std::move(Value); }

  // Keeps the values; the status changes only when the job finished (314: completed).
  void UpdateProgress(uint32_t Operation, uint32_t StatusId, uint32_t ProgressValue, uint32_t ProgressMax,
                      foundation::HRESULT ResultCode);

 private:
  TBatchTaskStatus FStatus = TBatchTaskStatus::btsCreate;
  std::unique_ptr<comm::TAccountBatch> FTask;
  TBatchTaskProgress FTaskProgress;
  std::unique_ptr<comm::TItemBatchHistory> FItemBatchHistory;
};

class TScheduledTask {
 public:
  TScheduledTask();
  virtual ~TScheduledTask();

  TScheduledTaskStatus Status() const { return FStatus; }
  void SetStatus(TScheduledTaskStatus Value) { FStatus = Value; }
  platform::Guid AccountGuid;
  comm::TAccountSchedulingTask& Task() { return *FTask; }
  TScheduleTaskProgress& TaskProgress() { return FTaskProgress; }

  // Keeps the values and follows the operation: 309 connecting, 310 programming, 311 events,
  // 312 disconnecting, 314 completed; any other leaves the status.
  void UpdateProgress(uint32_t Operation, uint32_t StatusId, uint32_t ProgressValue, uint32_t ProgressMax,
                      foundation::HRESULT ResultCode);

 private:
  TScheduledTaskStatus FStatus = TScheduledTaskStatus::stsCreate;
  std::unique_ptr<comm::TAccountSchedulingTask> FTask;
  TScheduleTaskProgress FTaskProgress;
};

// What both lists share: the owned tasks in order, the lock and the progress report.
template <class Task, class Derived>
class TTaskList {
 public:
  // (Sender, AccountGUID, Operation, Status, ProgressValue, ProgressMax, ResultCode)
  using TNotifyStatusChanged =
      std::function<void(Derived* Sender, const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status,
                         uint32_t ProgressValue, uint32_t ProgressMax, foundation::HRESULT ResultCode)>;
  TNotifyStatusChanged OnUpdateTaskStatus;

  TTaskList() = default;
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;
  virtual ~TTaskList() = default;

  // The list takes Item over and answers its index, the task pending and 308 reported; an
  // item already listed is not added again: -1, nothing reported. Null: -1.
  int Add(Task* Item);
  // Removes and frees the first occurrence; its former index, or -1 when absent.
  int Remove(Task* Item);
  // Removes and frees every task.
  void Clear();
  // Frees this list's tasks and takes over Source's, in their order and state (Source is
  // left empty). For a handler that exchanges the due list for one of its own.
  void TakeOver(Derived& Source);

  // Plain positional access, without the lock. SetItems frees the task it replaces.
  int IndexOf(const Task* Item) const;
  Task* GetItems(int Index) const;
  void SetItems(int Index, Task* Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  // The first task of that account, or null.
  Task* GetItem(const platform::Guid& AccountGUID) const;
  // Some task is connecting, programming, in events or disconnecting.
  bool Busy() const;
  bool Empty() const { return FItems.empty(); }

 protected:
  // Finds the account's task, updates it and reports (nothing without a task).
  void UpdateTaskProgress(const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status,
                          uint32_t ProgressValue, uint32_t ProgressMax, foundation::HRESULT ResultCode);
  void Report(const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status, uint32_t ProgressValue,
              uint32_t ProgressMax, foundation::HRESULT ResultCode);
  // Called by Add under the lock before the task is listed.
  virtual void Adding(Task&) {}

  mutable std::recursive_mutex FLock;
  std::vector<std::unique_ptr<Task>> FItems;
};

class TBatchTaskList : public TTaskList<TBatchTask, TBatchTaskList> {
 public:
  // Set while a batch operation runs (the site manager's GetBatchModeActive/SetBatchModeActive).
  bool ModeActive = false;
  void UpdateBatchTaskProgress(const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status,
                               uint32_t ProgressValue, uint32_t ProgressMax, foundation::HRESULT ResultCode) {
    UpdateTaskProgress(AccountGUID, Operation, Status, ProgressValue, ProgressMax, ResultCode);
  }

 protected:
  // A new history item: started now, with the batch's programming and event types.
  void Adding(TBatchTask& Item) override;
};

class TScheduledTaskList : public TTaskList<TScheduledTask, TScheduledTaskList> {
 public:
  void UpdateScheduledTaskProgress(const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status,
                                   uint32_t ProgressValue, uint32_t ProgressMax, foundation::HRESULT ResultCode) {
    UpdateTaskProgress(AccountGUID, Operation, Status, ProgressValue, ProgressMax, ResultCode);
  }
  // Every task back to pending; nothing reported.
  void TaskListResetStatus();
};

extern template class TTaskList<TBatchTask, TBatchTaskList>;
extern template class TTaskList<TScheduledTask, TScheduledTaskList>;

}  // namespace sites
