// The run-time task lists: what each progress operation does to a task of either kind, the
// report of an added task, when a list is busy, the lists' ownership of their tasks and a
// handler calling back into its list while it is being told.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "platform/guid.h"
#include "sites/manager/task_lists.h"

namespace sites::task_lists_test {

using B = TBatchTaskStatus;
using S = TScheduledTaskStatus;

struct TReported {
  platform::Guid Account;
  uint32_t Operation, Status, Value, Max;
  int32_t Result;
};

struct ProgressCase {
  uint32_t operation;
  B batch;      // the batch task's status after it (from pending)
  S scheduled;  // the scheduled task's
};

TEST(TaskLists, EachOperationMovesATaskOfEitherKindAsItsKindDoes) {
  const ProgressCase cases[] = {
      {308, B::btsPending, S::stsPending},           {309, B::btsPending, S::stsConnecting},
      {310, B::btsPending, S::stsProgramming},       {311, B::btsPending, S::stsEvents},
      {312, B::btsPending, S::stsDisconnecting},     {313, B::btsPending, S::stsPending},
      {314, B::btsCompleted, S::stsCompleted},       {285, B::btsPending, S::stsPending},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.operation);
    TBatchTaskList batches;
    TScheduledTaskList schedules;
    std::vector<TReported> reports;
    schedules.OnUpdateTaskStatus = [&](TScheduledTaskList* Sender, const platform::Guid& Account, uint32_t Op,
                                       uint32_t Status, uint32_t Value, uint32_t Max, int32_t Result) {
      EXPECT_EQ(Sender, &schedules);
      reports.push_back({Account, Op, Status, Value, Max, Result});
    };
    auto* batch = new TBatchTask;
    batch->AccountGuid = platform::CreateGuid();
    auto* scheduled = new TScheduledTask;
    scheduled->AccountGuid = batch->AccountGuid;
    ASSERT_EQ(batches.Add(batch), 0);
    ASSERT_EQ(schedules.Add(scheduled), 0);
    batches.UpdateBatchTaskProgress(batch->AccountGuid, c.operation, 5, 40, 100, -7);
    schedules.UpdateScheduledTaskProgress(batch->AccountGuid, c.operation, 5, 40, 100, -7);
    EXPECT_EQ(batch->Status(), c.batch);
    EXPECT_EQ(scheduled->Status(), c.scheduled);
    for (const TTaskProgress* p : {static_cast<TTaskProgress*>(&batch->TaskProgress()),
                                   static_cast<TTaskProgress*>(&scheduled->TaskProgress())}) {
      EXPECT_EQ(p->Operation, c.operation);
      EXPECT_EQ(p->Status, 5u);
      EXPECT_EQ(p->ProgressValue, 40u);
      EXPECT_EQ(p->ProgressTotal, 100u);
      EXPECT_EQ(p->Result, -7);
    }
    ASSERT_EQ(reports.size(), 2u);  // the addition, then the update
    EXPECT_EQ(reports[1].Account, scheduled->AccountGuid);
    EXPECT_EQ(reports[1].Operation, c.operation);
    EXPECT_EQ(reports[1].Max, 100u);
  }
}

TEST(TaskLists, ATaskAddedTwiceIsListedAndReportedOnce) {
  TBatchTaskList list;
  std::vector<TReported> reports;
  list.OnUpdateTaskStatus = [&](TBatchTaskList*, const platform::Guid& Account, uint32_t Op, uint32_t Status,
                                uint32_t Value, uint32_t Max, int32_t Result) {
    reports.push_back({Account, Op, Status, Value, Max, Result});
  };
  auto* task = new TBatchTask;
  task->AccountGuid = platform::CreateGuid();
  task->Task().SetProgrammingType(comm::TScheduleProgrammingType::pt_PcToPanel);
  task->Task().SetEventType(comm::TScheduleEventType::et_Last100Events);
  const platform::DateTime before = platform::Now();
  EXPECT_EQ(list.Add(task), 0);
  EXPECT_EQ(list.Add(task), -1);
  EXPECT_EQ(list.Add(nullptr), -1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(task->Status(), B::btsPending);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Operation, 308u);
  EXPECT_EQ(reports[0].Account, task->AccountGuid);
  EXPECT_EQ(reports[0].Status + reports[0].Value + reports[0].Max, 0u);
  EXPECT_EQ(reports[0].Result, 0);
  // The batch's run gets its history item, started now with the batch's types.
  comm::TItemBatchHistory* history = task->ItemBatchHistory();
  ASSERT_NE(history, nullptr);
  EXPECT_GE(history->StartTime, before);
  EXPECT_EQ(history->ProgrammingType, comm::TScheduleProgrammingType::pt_PcToPanel);
  EXPECT_EQ(history->EventType, comm::TScheduleEventType::et_Last100Events);
  // A report for an account without a task changes nothing and tells no one.
  list.UpdateBatchTaskProgress(platform::CreateGuid(), 314, 0, 0, 0, 0);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(task->Status(), B::btsPending);
}

TEST(TaskLists, AListIsBusyWhileATaskRuns) {
  for (uint8_t status = 0; status <= 7; ++status) {
    SCOPED_TRACE(static_cast<int>(status));
    TScheduledTaskList list;
    EXPECT_FALSE(list.Busy());
    auto* pending = new TScheduledTask;
    auto* task = new TScheduledTask;
    list.Add(pending);
    list.Add(task);
    task->SetStatus(static_cast<S>(status));
    EXPECT_EQ(list.Busy(), status >= 2 && status <= 5);
    list.TaskListResetStatus();
    EXPECT_EQ(task->Status(), S::stsPending);
    EXPECT_FALSE(list.Busy());
  }
}

// Tasks that count their frees.
int gFreed = 0;
struct TCountedTask : TScheduledTask {
  ~TCountedTask() override { ++gFreed; }
};
struct TCountedBatchTask : TBatchTask {
  ~TCountedBatchTask() override { ++gFreed; }
};

// The tasks go with the list: removed, cleared, replaced, taken over, or left in it.
TEST(TaskLists, TheListsFreeTheirTasks) {
  gFreed = 0;
  {
    TScheduledTaskList list;
    TScheduledTask* tasks[4];
    for (TScheduledTask*& t : tasks) {
      t = new TCountedTask;
      t->AccountGuid = platform::CreateGuid();
      list.Add(t);
    }
    EXPECT_EQ(list.Remove(tasks[1]), 1);
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(list.Remove(tasks[1]), -1);
    EXPECT_EQ(list.GetItem(tasks[2]->AccountGuid), tasks[2]);
    EXPECT_EQ(list.GetItem(platform::CreateGuid()), nullptr);
    list.SetItems(0, new TCountedTask);
    EXPECT_EQ(gFreed, 2);
    EXPECT_THROW(list.GetItems(3), std::out_of_range);

    // A handler exchanges the due list for one of its own: the tasks move over.
    TScheduledTaskList own;
    auto* mine = new TCountedTask;
    own.Add(mine);
    mine->SetStatus(S::stsConnecting);
    list.TakeOver(own);
    EXPECT_EQ(gFreed, 5);
    EXPECT_TRUE(own.Empty());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItems(0), mine);
    EXPECT_TRUE(list.Busy());

    TBatchTaskList batches;
    batches.Add(new TCountedBatchTask);
    batches.Add(new TCountedBatchTask);
    batches.Clear();
    EXPECT_TRUE(batches.Empty());
    EXPECT_EQ(gFreed, 7);
    batches.Add(new TCountedBatchTask);
  }
  EXPECT_EQ(gFreed, 9);  // the last two went with their lists
}

// The handler is told under the list's lock and may use the list meanwhile.
TEST(TaskLists, AHandlerMayCallBackIntoItsList) {
  TScheduledTaskList list;
  auto* task = new TScheduledTask;
  task->AccountGuid = platform::CreateGuid();
  bool busyWhenTold = false;
  TScheduledTask* found = nullptr;
  list.OnUpdateTaskStatus = [&](TScheduledTaskList* Sender, const platform::Guid& Account, uint32_t Op, uint32_t,
                                uint32_t, uint32_t, int32_t) {
    found = Sender->GetItem(Account);
    busyWhenTold = Sender->Busy();
    if (Op == 309) Sender->UpdateScheduledTaskProgress(Account, 310, 0, 0, 0, 0);
  };
  list.Add(task);
  EXPECT_EQ(found, task);
  list.UpdateScheduledTaskProgress(task->AccountGuid, 309, 0, 0, 0, 0);
  EXPECT_EQ(task->Status(), S::stsProgramming);
  EXPECT_TRUE(busyWhenTold);
}

}  // namespace sites::task_lists_test
