// Scheduled tasks through the site manager on the process's communication manager, the
// 37-byte Quillor site managers of WQ/RT accounts and the simulated Quillor panel: the
// schedule tick (called by the test) starting a due task, a task whose connection is
// refused at once, a task for an account already connected, and which task starts by the
// account's status, connection type and the store's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sites/manager/tests/connection/connection_support.h"
#include "tools/peers/quillor_panel_sim.h"

namespace sites::scheduled_tasks_test {

using namespace connection_test;
using CT = comm::TConnectionType;
using S = TScheduledTaskStatus;

struct TTaskReport {
  platform::Guid Account;
  uint32_t Operation;
  uint32_t Status;
  int32_t Result;
};

class ScheduledTasks : public Connection {
 protected:
  void SetUp() override {
    Connection::SetUp();
    SM().ScheduledTaskList().OnUpdateTaskStatus = [this](TScheduledTaskList*, const platform::Guid& Account,
                                                         uint32_t Op, uint32_t Status, uint32_t, uint32_t,
                                                         int32_t Result) {
      TaskReports.push_back({Account, Op, Status, Result});
    };
    SM().OnUpdateDBScheduledTaskStatus = [this](TSiteManager*, const platform::Guid& Account, uint32_t Status,
                                                platform::DateTime) { StoreTold.push_back({Account, 0, Status, 0}); };
  }
  void TearDown() override {
    SM().ScheduledTaskList().Clear();
    SM().ScheduledTaskList().OnUpdateTaskStatus = nullptr;
    SM().OnVerifyDueSchedules = nullptr;
    SM().OnDelayScheduledOperationOnAccountConnected = nullptr;
    SM().OnUpdateDBScheduledTaskStatus = nullptr;
    Connection::TearDown();
  }

  static std::unique_ptr<peers::QuillorPanelSim> Panel(uint16_t& Port) { return WQRTPanel(Port); }
  static TScheduledTask* TaskFor(const comm::TAccount* Account) {
    auto* task = new TScheduledTask;
    task->AccountGuid = Account->AccountGuid;
    return task;
  }
  std::vector<uint32_t> OperationsOf(const comm::TAccount* Account) const {
    std::vector<uint32_t> out;
    for (const TTaskReport& r : TaskReports)
      if (r.Account == Account->AccountGuid) out.push_back(r.Operation);
    return out;
  }
  // The store's handler adds the tasks given for the next tick.
  void StoreAdds(std::vector<std::vector<const comm::TAccount*>> Ticks) {
    DueByTick = std::move(Ticks);
    SM().OnVerifyDueSchedules = [this](TSiteManager*, TScheduledTaskList& List) {
      if (Tick < DueByTick.size())
        for (const comm::TAccount* a : DueByTick[Tick]) List.Add(TaskFor(a));
      ++Tick;
    };
  }

  std::vector<TTaskReport> TaskReports;
  std::vector<TTaskReport> StoreTold;
  std::vector<std::vector<const comm::TAccount*>> DueByTick;
  size_t Tick = 0;
};

// The store adds a task for a disconnected account; the next tick starts it: connecting,
// and the simulated panel sees the connection and its login. A second tick, with another
// account's task due, starts nothing while the first task runs. The task's (empty) work
// can end within one pass of the main loop, so the running state is looked at, and the
// second tick made, from the first report after the account is connected.
TEST_F(ScheduledTasks, ADueTaskConnectsItsAccountAndABusyListStartsNoOther) {
  uint16_t port = 0;
  auto sim = Panel(port);
  comm::TAccount* account = WQRTAccount(31, port);
  comm::TAccount* later = WQRTAccount(32, port);
  StoreAdds({{account}, {later}});
  TScheduledTaskList& list = SM().ScheduledTaskList();

  SM().RunDueSchedules();
  ASSERT_EQ(list.Count(), 1);
  TScheduledTask* task = list.GetItems(0);
  EXPECT_EQ(task->Status(), S::stsConnecting);
  EXPECT_EQ(account->PanelInfo()->FAutomaticMode, comm::amSchedule);
  EXPECT_NE(account->PanelInfo()->ConnectJobID, 0u);
  const std::vector<uint32_t> ops = OperationsOf(account);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[0], 308u);
  EXPECT_EQ(ops[1], 309u);

  struct TWhileRunning {
    bool Seen = false;
    bool LoggedIn = false;
    size_t Operations = 0;
    S TaskStatus = S::stsPending;
    bool Busy = false;
    size_t Ticks = 0;
    int Count = 0;
    S LaterStatus = S::stsCreate;
    uint32_t LaterJob = 1;
    comm::TAutomaticMode LaterMode = comm::amSchedule;
  } running;
  auto reported = list.OnUpdateTaskStatus;
  struct TRestore {
    TScheduledTaskList& List;
    decltype(reported) Hook;
    ~TRestore() { List.OnUpdateTaskStatus = Hook; }
  } restore{list, reported};
  list.OnUpdateTaskStatus = [&](TScheduledTaskList* List, const platform::Guid& Account, uint32_t Op,
                                uint32_t Status, uint32_t Value, uint32_t Max, int32_t Result) {
    reported(List, Account, Op, Status, Value, Max, Result);
    if (running.Seen || Account != account->AccountGuid || account->Status != 2) return;
    running.Seen = true;
    running.LoggedIn = sim->LoggedIn();
    running.Operations = OperationsOf(account).size();
    if (TScheduledTask* t = list.GetItem(account->AccountGuid)) running.TaskStatus = t->Status();
    running.Busy = list.Busy();
    SM().RunDueSchedules();
    running.Ticks = Tick;
    running.Count = list.Count();
    if (TScheduledTask* t = list.GetItem(later->AccountGuid)) running.LaterStatus = t->Status();
    running.LaterJob = later->PanelInfo()->ConnectJobID;
    running.LaterMode = later->PanelInfo()->FAutomaticMode;
  };
  ASSERT_TRUE(RunUntil([&] { return running.Seen || account->PanelInfo()->ConnectJobID == 0; }, 60000))
      << "status " << account->Status;
  ASSERT_TRUE(running.Seen) << "status " << account->Status;
  EXPECT_TRUE(running.LoggedIn);
  // The connection's steps went into the task, which runs until its job ends.
  EXPECT_GT(running.Operations, 2u);
  EXPECT_NE(running.TaskStatus, S::stsPending);
  EXPECT_TRUE(running.Busy);

  EXPECT_EQ(running.Ticks, 2u);
  ASSERT_EQ(running.Count, 2);
  EXPECT_EQ(running.LaterStatus, S::stsPending);
  EXPECT_EQ(running.LaterJob, 0u);
  EXPECT_EQ(running.LaterMode, comm::amNone);
}

// A modem account with no number to dial and no dialling condition is refused at once: its
// task ends there (314 with the refusal, the store told), the account leaves automatic
// mode and the list is free; the next due task starts on the next tick.
TEST_F(ScheduledTasks, ATaskRefusedAtOnceEndsAndTheNextStartsOnTheNextTick) {
  uint16_t port = 0;
  auto sim = Panel(port);
  comm::TAccount* modem = AddAccount(33, 42014, 2, 0x30);
  comm::TPanelInfo* modemInfo = modem->PanelInfo();
  modemInfo->SelectedConnectionType = CT::ctModem;
  modemInfo->ConnectModemParams().PanelPhoneNumber = " \t";
  modemInfo->ConnectModemParams().DialingCondition = 0;
  comm::TAccount* next = WQRTAccount(34, port);
  StoreAdds({{modem, next}});
  TScheduledTaskList& list = SM().ScheduledTaskList();

  SM().RunDueSchedules();
  const std::vector<uint32_t> ops = OperationsOf(modem);
  EXPECT_EQ(ops, (std::vector<uint32_t>{308, 309, 314}));
  const auto finished = std::find_if(TaskReports.begin(), TaskReports.end(), [](const TTaskReport& r) {
    return r.Operation == 314;
  });
  ASSERT_NE(finished, TaskReports.end());
  EXPECT_LT(finished->Result, 0);
  EXPECT_EQ(finished->Status, 1u);
  ASSERT_EQ(StoreTold.size(), 1u);
  EXPECT_EQ(StoreTold[0].Account, modem->AccountGuid);
  EXPECT_EQ(StoreTold[0].Status, 1u);
  EXPECT_EQ(modemInfo->FAutomaticMode, comm::amNone);
  EXPECT_EQ(list.GetItem(modem->AccountGuid), nullptr);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.Busy());
  EXPECT_EQ(list.GetItems(0)->Status(), S::stsPending);
  EXPECT_EQ(next->PanelInfo()->ConnectJobID, 0u);

  SM().RunDueSchedules();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItems(0)->Status(), S::stsConnecting);
  EXPECT_NE(next->PanelInfo()->ConnectJobID, 0u);
  EXPECT_EQ(next->PanelInfo()->FAutomaticMode, comm::amSchedule);
}

// A due task for an account already logged in runs only when the store allows it: refused,
// the task is removed and the next one starts in the same tick; allowed, the operation is
// prepared on the open link and the task runs.
TEST_F(ScheduledTasks, ATaskOfAConnectedAccountRunsOnlyWhenTheStoreAllowsIt) {
  uint16_t port = 0;
  auto sim = Panel(port);
  comm::TAccount* connected = WQRTAccount(35, port);
  comm::TAccount* other = WQRTAccount(36, port);
  comm::TPanelInfo* info = connected->PanelInfo();
  uint32_t job = 0;
  ASSERT_GE(SM().NXConnect(info, job, connected->Password1, connected->Password2, true,
                           comm::TSMConnectionSequence::csConnectAndLogin),
            0);
  ASSERT_TRUE(RunUntil([&] { return connected->Status == 2 || info->ConnectJobID == 0; }, 60000));
  ASSERT_EQ(connected->Status, 2);
  bool allow = false;
  int asked = 0;
  SM().OnDelayScheduledOperationOnAccountConnected = [&](TSiteManager*, bool& lResult) {
    EXPECT_FALSE(lResult);
    ++asked;
    lResult = allow;
  };
  StoreAdds({{connected, other}, {connected}});
  TScheduledTaskList& list = SM().ScheduledTaskList();

  SM().RunDueSchedules();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(list.GetItem(connected->AccountGuid), nullptr);
  EXPECT_EQ(OperationsOf(connected), (std::vector<uint32_t>{308}));
  EXPECT_EQ(info->FAutomaticMode, comm::amNone);
  ASSERT_NE(list.GetItem(other->AccountGuid), nullptr);
  EXPECT_EQ(list.GetItem(other->AccountGuid)->Status(), S::stsConnecting);

  list.Clear();
  allow = true;
  SM().RunDueSchedules();
  EXPECT_EQ(asked, 2);
  TScheduledTask* task = list.GetItem(connected->AccountGuid);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Status(), S::stsConnecting);
  EXPECT_EQ(OperationsOf(connected), (std::vector<uint32_t>{308, 308, 309}));
  EXPECT_EQ(info->FAutomaticMode, comm::amSchedule);
  EXPECT_FALSE(info->AutoMaticJobeCloseConnection);
  EXPECT_NE(info->FAutomaticOpJobID, 0u);
  EXPECT_TRUE(SM().IsAutomaticOperationBusy());
}

struct RunCase {
  const char* what;
  int32_t status;  // the account's
  CT type;
  bool allow;      // the store's answer for a connected account
  bool connects;   // NXConnect was called
  bool prepared;   // the operation was prepared on the link
  bool started;    // RunScheduledTask's answer
};

TEST_F(ScheduledTasks, WhatATaskDoesByItsAccountsStatusAndConnection) {
  const RunCase cases[] = {
      {"disconnected", 0, CT::ctIPSocket, false, true, false, true},
      {"disconnecting", 3, CT::ctIPSocket, false, true, false, true},
      {"no connection type", 0, CT::ctNone, true, false, false, false},
      {"connecting, not allowed", 1, CT::ctIPSocket, false, false, false, false},
      {"connected, allowed", 2, CT::ctIPSocket, true, false, true, true},
      {"connected, allowed, no connection type", 2, CT::ctNone, true, false, false, false},
      {"another status", 4, CT::ctIPSocket, true, false, false, false},
  };
  int32_t no = 40;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing listens on port 1: a connection started fails later, on its own.
    comm::TAccount* account = WQRTAccount(++no, 1);
    account->Status = c.status;
    account->PanelInfo()->SelectedConnectionType = c.type;
    SM().OnDelayScheduledOperationOnAccountConnected = [&](TSiteManager*, bool& lResult) { lResult = c.allow; };
    TScheduledTask* task = TaskFor(account);
    SM().ScheduledTaskList().Add(task);
    EXPECT_EQ(SM().RunScheduledTask(task), c.started);
    EXPECT_EQ(account->PanelInfo()->ConnectJobID != 0, c.connects);
    EXPECT_EQ(account->PanelInfo()->FAutomaticOpJobID != 0, c.prepared);
    EXPECT_EQ(task->Status(), c.started ? S::stsConnecting : S::stsPending);
    EXPECT_EQ(account->PanelInfo()->FAutomaticMode, c.started ? comm::amSchedule : comm::amNone);
    SM().ScheduledTaskList().Clear();
  }
  EXPECT_FALSE(SM().RunScheduledTask(nullptr));
  TScheduledTask unknown;
  unknown.AccountGuid = platform::CreateGuid();
  EXPECT_FALSE(SM().RunScheduledTask(&unknown));
}

}  // namespace sites::scheduled_tasks_test
