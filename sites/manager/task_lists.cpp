/*
 * Holds the batch and scheduled tasks in owning lists and turns progress reports into task status
 * and notifications. A report is matched to its task by account GUID, the task stores the figures
 * and adjusts its status, and then the list's handler is told. Adding a task runs through the same
 * path, with operation 308. The lock must stay re-entrant, because Add calls UpdateTaskProgress
 * and that calls GetItem, each locking again on the same thread.
 */
#include "sites/manager/task_lists.h"

#include <algorithm>
#include <stdexcept>

#include "platform/clock.h"

namespace sites {

namespace {

// A status of 2 to 5: connecting, programming, events or disconnecting.
template <class Status>
bool Running(Status Value) {
  // Works on the number so that one template serves both enums, which must keep the same order: 1
  // is pending and 6 completed, so both give false, while 2 and 5 give true.
  const auto v = static_cast<uint8_t>(Value);
  return v >= 2 && v <= 5;
}

// Both task kinds keep the same five figures of their last progress report.
template <class Progress>
void StoreProgress(Progress& p, uint32_t Operation, uint32_t StatusId, uint32_t ProgressValue, uint32_t ProgressMax,
                   foundation::HRESULT ResultCode) {
  p.Operation = Operation;
  p.Status = StatusId;
  p.ProgressValue = ProgressValue;
  p.ProgressTotal = ProgressMax;
  p.Result = ResultCode;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tasks

TBatchTask::TBatchTask() : FTask(std::make_unique<comm::TAccountBatch>()) {}
TBatchTask::~TBatchTask() = default;

void TBatchTask::UpdateProgress(uint32_t Operation, uint32_t StatusId, uint32_t ProgressValue, uint32_t ProgressMax,
                                foundation::HRESULT ResultCode) {
  try {
    StoreProgress(FTaskProgress, Operation, StatusId, ProgressValue, ProgressMax, ResultCode);
    // Operations 309 to 312 leave a batch task's status alone, so Busy sees it as running only
    // after a separate SetStatus call.
    if (Operation == kTaskOpFinished) SetStatus(TBatchTaskStatus::btsCompleted);
  } catch (...) {
    // Whatever was thrown is replaced by this one error, and the original cause is not passed on.
    throw std::runtime_error("Batch task progression error ");
  }
}

TScheduledTask::TScheduledTask() : FTask(std::make_unique<comm::TAccountSchedulingTask>()) {}
TScheduledTask::~TScheduledTask() = default;

void TScheduledTask::UpdateProgress(uint32_t Operation, uint32_t StatusId, uint32_t ProgressValue,
                                    uint32_t ProgressMax, foundation::HRESULT ResultCode) {
  using S = TScheduledTaskStatus;
  try {
    StoreProgress(FTaskProgress, Operation, StatusId, ProgressValue, ProgressMax, ResultCode);
    switch (Operation) {
      case kTaskOpConnecting: SetStatus(S::stsConnecting); break;
      case kTaskOpProgramming: SetStatus(S::stsProgramming); break;
      case kTaskOpEvents: SetStatus(S::stsEvents); break;
      case kTaskOpDisconnecting: SetStatus(S::stsDisconnecting); break;
      case kTaskOpFinished: SetStatus(S::stsCompleted); break;
      // The 308 sent by Add ends here, which keeps the pending status that Add has just set.
      default: break;
    }
  } catch (...) {
    throw std::runtime_error("Schedule task progression error ");
  }
}

// ---------------------------------------------------------------------------------------
// Lists

template <class Task, class Derived>
int TTaskList<Task, Derived>::Add(Task* Item) {
  // When Add answers -1 it has taken nothing over. A duplicate is still owned by the list from its
  // first Add, so the caller must not free it.
  std::lock_guard guard(FLock);
  if (Item == nullptr || IndexOf(Item) >= 0) return -1;
  // Runs before the task is listed: if it throws, the list is unchanged and the task still belongs
  // to the caller.
  Adding(*Item);
  FItems.emplace_back(Item);
  // Taken before the report, since a handler may change the list; the answer is the position at
  // insertion.
  const int index = static_cast<int>(FItems.size()) - 1;
  Item->SetStatus(decltype(Item->Status())(1));  // pending
  UpdateTaskProgress(Item->AccountGuid, kTaskOpAdded, 0, 0, 0, 0);
  return index;
}

template <class Task, class Derived>
int TTaskList<Task, Derived>::Remove(Task* Item) {
  std::unique_ptr<Task> removed;  // freed after the lock is let go
  std::lock_guard guard(FLock);
  const int index = IndexOf(Item);
  if (index < 0) return -1;
  // Moved out first, as erase would otherwise free the task while the lock is held. Later tasks
  // then move down: after removing index 1 of three, the old index 2 is 1.
  removed = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  return index;
}

template <class Task, class Derived>
void TTaskList<Task, Derived>::Clear() {
  // Declared before the guard because locals are destroyed in reverse order: the lock goes first,
  // then the tasks are freed.
  std::vector<std::unique_ptr<Task>> removed;
  std::lock_guard guard(FLock);
  removed.swap(FItems);
}

template <class Task, class Derived>
void TTaskList<Task, Derived>::TakeOver(Derived& Source) {
  // Without this test a list given itself would move its tasks to the local vector and free them
  // all.
  if (&Source == this) return;
  std::vector<std::unique_ptr<Task>> removed;
  // Takes both locks without deadlock, even if two lists take over from each other at once.
  std::scoped_lock guard(FLock, Source.FLock);
  // Emptying this list first is what leaves Source empty after the second swap; otherwise the old
  // tasks would end up there.
  removed.swap(FItems);
  FItems.swap(Source.FItems);
}

template <class Task, class Derived>
int TTaskList<Task, Derived>::IndexOf(const Task* Item) const {
  // Compares addresses, so two tasks of the same account are different items.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

template <class Task, class Derived>
Task* TTaskList<Task, Derived>::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) throw std::out_of_range("task list index out of bounds");
  return FItems[static_cast<size_t>(Index)].get();
}

template <class Task, class Derived>
void TTaskList<Task, Derived>::SetItems(int Index, Task* Item) {
  if (Index < 0 || Index >= Count()) throw std::out_of_range("task list index out of bounds");
  std::unique_ptr<Task>& slot = FItems[static_cast<size_t>(Index)];
  // Resetting the slot to the pointer it already holds would free the task and keep a dangling
  // pointer.
  if (slot.get() == Item) return;
  slot.reset(Item);
}

template <class Task, class Derived>
Task* TTaskList<Task, Derived>::GetItem(const platform::Guid& AccountGUID) const {
  // The lock ends with the call, and the list keeps ownership: the pointer is good only while the
  // task stays listed.
  std::lock_guard guard(FLock);
  for (const std::unique_ptr<Task>& t : FItems)
    if (t->AccountGuid == AccountGUID) return t.get();
  return nullptr;
}

template <class Task, class Derived>
bool TTaskList<Task, Derived>::Busy() const {
  std::lock_guard guard(FLock);
  return std::any_of(FItems.begin(), FItems.end(), [](const std::unique_ptr<Task>& t) { return Running(t->Status()); });
}

template <class Task, class Derived>
void TTaskList<Task, Derived>::UpdateTaskProgress(const platform::Guid& AccountGUID, uint32_t Operation,
                                                  uint32_t Status, uint32_t ProgressValue, uint32_t ProgressMax,
                                                  foundation::HRESULT ResultCode) {
  // Held from lookup to report, so another thread cannot free the task in between.
  std::lock_guard guard(FLock);
  Task* task = GetItem(AccountGUID);
  if (task == nullptr) return;
  task->UpdateProgress(Operation, Status, ProgressValue, ProgressMax, ResultCode);
  Report(task->AccountGuid, Operation, Status, ProgressValue, ProgressMax, ResultCode);
}

template <class Task, class Derived>
void TTaskList<Task, Derived>::Report(const platform::Guid& AccountGUID, uint32_t Operation, uint32_t Status,
                                      uint32_t ProgressValue, uint32_t ProgressMax, foundation::HRESULT ResultCode) {
  // Calling an empty std::function throws, so a list without a handler skips the report.
  if (OnUpdateTaskStatus)
    OnUpdateTaskStatus(static_cast<Derived*>(this), AccountGUID, Operation, Status, ProgressValue, ProgressMax,
                       ResultCode);
}

// The member bodies are visible only here, and the header declares these instances extern. A
// further task kind needs its own line in both places, or it will not link.
template class TTaskList<TBatchTask, TBatchTaskList>;
template class TTaskList<TScheduledTask, TScheduledTaskList>;

void TBatchTaskList::Adding(TBatchTask& Item) {
  auto history = std::make_unique<comm::TItemBatchHistory>();
  // Read once, so the start date and start time come from the same instant.
  const platform::DateTime now = platform::Now();
  history->StartDate = now;
  history->StartTime = now;
  // Read at the moment of adding, so the batch settings must be filled in before Add is called.
  history->ProgrammingType = Item.Task().ProgrammingType();
  history->EventType = Item.Task().EventType();
  Item.SetItemBatchHistory(std::move(history));
}

void TScheduledTaskList::TaskListResetStatus() {
  std::lock_guard guard(FLock);
  // Running and completed tasks are reset too; the figures of their last progress report stay.
  for (std::unique_ptr<TScheduledTask>& t : FItems) t->SetStatus(TScheduledTaskStatus::stsPending);
}

}  // namespace sites
