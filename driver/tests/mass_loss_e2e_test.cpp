// Thousands of accounts lost in one supervision pass, end to end: the host program's thread
// fetching every event and status change, and the simulated automation software taking
// and acknowledging every message over TCP. The events of the first few lost accounts are
// handed on by the pass itself, the others by the state-machine thread in batches; every
// one reaches the host and the automation software exactly once, each account's own
// events in their order, also when the account restores or reports, leaves the list, or the
// automation link goes down while its loss is still pending.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/supervision.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"

namespace mass_loss_e2e_test {

using namespace std::chrono_literals;
constexpr auto kLimit = 60s;
constexpr int32_t kAccountRestored = 16;
constexpr int32_t kLostAccounts = 2000;

// What the host saw of one event.
struct Seen {
  int32_t id = 0;
  int32_t accountId = 0;
  int32_t troubleId = 0;
  bool receiverEvent = false;
  std::vector<uint8_t> statuses;  // the status of the new event, then each change
};

// The host program's thread: starts the output device, fetches each new event and each
// status change in the order of the messages, and configures the output device again when
// its socket closes.
class Host : public hvnet_test::HostThread {
 public:
  Host() : hvnet_test::HostThread(kLimit) {}
  ~Host() override { Stop(); }

  void SetOutputParameters(const TOutputDevice_Parameters& params) {
    std::lock_guard lock(mutex_);
    output_ = params;
  }
  // Under the host's lock (inside WaitUntil) or through the copy.
  size_t CountLocked() const { return order_.size(); }
  std::vector<Seen> Events() {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (int32_t id : order_) out.push_back(seen_.at(id));
    return out;
  }
  int Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    TNRX840* receiver = ReceiverSingleton();
    if (receiver == nullptr) return;
    switch (msg.message) {
      case WM_OutputDeviceConfigured:
        if (msg.lParam != 2) receiver->StartOutput();
        break;
      case WM_OutputSocketClosed: {
        receiver->StopOutput();
        TOutputDevice_Parameters params;
        {
          std::lock_guard lock(mutex_);
          params = output_;
        }
        receiver->ConfigureOutputDevice(&params);
        break;
      }
      case WM_OutputDisconnected:
        receiver->StartOutput();
        break;
      case WM_NewEvent: {
        TReportingEventWithStatus record{};
        record.ReportingEvent.EventID = static_cast<int32_t>(msg.wParam);
        const int32_t result = receiver->GetEventWithStatus(&record);
        std::lock_guard lock(mutex_);
        if (result != 0 || seen_.count(record.ReportingEvent.EventID) != 0) {
          ++failures_;
          break;
        }
        Seen& s = seen_[record.ReportingEvent.EventID];
        s.id = record.ReportingEvent.EventID;
        s.accountId = record.InternalEvent.AccountID;
        s.troubleId = record.InternalEvent.TroubleID;
        s.receiverEvent = record.InternalEvent.ReceiverInternalEvent != 0;
        s.statuses.push_back(record.ReportingStatus);
        order_.push_back(s.id);
        break;
      }
      case WM_EventStatusChanged: {
        const auto id = static_cast<int32_t>(msg.wParam);
        TGUID guid{};
        uint8_t status = 0;
        double at = 0;
        const int32_t result = receiver->UpdateEventStatus(id, &guid, &status, &at);
        std::lock_guard lock(mutex_);
        if (result != 0 || seen_.count(id) == 0)
          ++failures_;
        else
          seen_[id].statuses.push_back(status);
        break;
      }
      default:
        break;
    }
  }

 private:
  std::map<int32_t, Seen> seen_;
  std::vector<int32_t> order_;
  int failures_ = 0;
  TOutputDevice_Parameters output_{};
};

class MassLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = hvnet_test::InitReceiver(host_, u"loss-pass");
    ASSERT_NE(receiver_, nullptr);
    for (int32_t id : {6, 17, kAccountRestored}) {
      TReceiverEventStruct record{};
      record.ID = id;
      std::memcpy(record.event_code, "350", 3);
      record.Reportable = 1;
      receiver_->ConfigureReceiverEvent(&record);
    }
    // The automation software acknowledges every message.
    automation_ = std::make_unique<peers::AutomationSim>();
    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    p.IPParams.IPPort = hvnet_test::FreeTcpPort();
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(p.IPParams.IPAddress, loopback, 4);
    p.AutomationParams.ProtocolID = tdpADEMCO685;
    p.AutomationParams.ReceiverNo = 1;
    p.AutomationParams.LineNo = 1;
    p.AutomationParams.OutputHeaderID = 0x0A;
    p.AutomationParams.OutputTrailerID = 0x14;
    p.AutomationParams.OutputAckNack = 1;
    p.AutomationParams.WaitForACK = 5;
    std::memcpy(p.AutomationParams.MonitoringAccountNo, "9876", 4);
    host_.SetOutputParameters(p);
    outputPort_ = p.IPParams.IPPort;
    receiver_->ConfigureOutputDevice(&p);
    const auto listening = host_.WaitFor(WM_OutputListening);
    ASSERT_TRUE(listening);
    ASSERT_EQ(listening->lParam, 0);
    Connect();
    receiver_->fSupervisionClockShift += 1'000'000;
  }
  void TearDown() override {
    automation_.reset();
    FreeHVNET();
  }

  void Connect() {
    std::string error;
    ASSERT_TRUE(automation_->ConnectTcp("127.0.0.1", outputPort_, &error)) << error;
    ASSERT_TRUE(host_.WaitFor(WM_OutputConnected));
  }

  // `count` silent accounts, each the only one of its number (so 17 and 6 for each).
  std::vector<TNXIPRAccount*> AddSilentAccounts(int32_t count) {
    std::lock_guard guard(receiver_->CS);
    std::vector<TNXIPRAccount*> added;
    for (int32_t i = 0; i < count; ++i) {
      auto* account = new TNXIPRAccount;
      const int32_t id = 100 + i;
      account->fAccountId = id;
      account->fMACAddress = {0x0A, 0, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
      account->fAccountNo = {0x12, 0x34, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
      account->fLastPollingTick = receiver_->SupervisionClock() - 200'000;
      receiver_->fAccounts.Add(account);
      added.push_back(account);
    }
    return added;
  }

  // Waits until the host has `events` events and the automation software `messages`
  // messages, and the pending losses are all handed on.
  void WaitForAll(size_t events, size_t messages) {
    EXPECT_TRUE(host_.WaitUntil([&] { return host_.CountLocked() >= events; }));
    EXPECT_TRUE(automation_->WaitForMessages(messages, kLimit));
    EXPECT_EQ(receiver_->PendingLossCount(), 0u);
  }

  // Every account of `ids` has exactly the events `expected` (trouble ids) in that order,
  // each acknowledged by the automation software exactly once.
  void ExpectEachAccount(const std::vector<int32_t>& ids, const std::vector<int32_t>& expected) {
    std::map<int32_t, std::vector<int32_t>> byAccount;
    for (const Seen& s : host_.Events()) {
      if (!s.receiverEvent) continue;
      byAccount[s.accountId].push_back(s.troubleId);
      size_t acked = 0;
      for (uint8_t status : s.statuses) acked += status == tesACKed;
      EXPECT_EQ(acked, 1u) << "event " << s.id << " of account " << s.accountId;
    }
    for (int32_t id : ids) EXPECT_EQ(byAccount[id], expected) << "account " << id;
    EXPECT_EQ(host_.Failures(), 0);
  }

  hvnet_test::AccountKeyFile keyFile_;
  Host host_;
  TNRX840* receiver_ = nullptr;
  std::unique_ptr<peers::AutomationSim> automation_;
  uint16_t outputPort_ = 0;
};

std::vector<int32_t> IdsOf(const std::vector<TNXIPRAccount*>& accounts) {
  std::vector<int32_t> ids;
  for (const TNXIPRAccount* a : accounts) ids.push_back(a->fAccountId);
  return ids;
}

TEST_F(MassLoss, EveryEventOfAPassReachesHostAndAutomationOnceInTheOrderFound) {
  const std::vector<int32_t> ids = IdsOf(AddSilentAccounts(kLostAccounts));
  const TSupervisionPassFigures figures = RunSupervisionPass(*receiver_);
  EXPECT_EQ(figures.Lost, kLostAccounts);
  EXPECT_EQ(figures.Pending, kLostAccounts - TSupervisionSlicing{}.HandedOnInPass);
  WaitForAll(2 * kLostAccounts, 2 * kLostAccounts);
  ExpectEachAccount(ids, {17, 6});
  // In the order the pass found the accounts.
  std::vector<int32_t> accounts;
  for (const Seen& s : host_.Events())
    if (s.receiverEvent && s.troubleId == 17) accounts.push_back(s.accountId);
  EXPECT_EQ(accounts, ids);
  EXPECT_EQ(automation_->Messages().size(), static_cast<size_t>(2 * kLostAccounts));
}

TEST_F(MassLoss, AnAccountsRestoreAndItsRemovalWaitForNothingButKeepItsOrder) {
  const std::vector<TNXIPRAccount*> accounts = AddSilentAccounts(kLostAccounts);
  TNXIPRAccount* restored = accounts.back();
  const int32_t restoredId = restored->fAccountId;
  const int32_t removedId = accounts[kLostAccounts - 2]->fAccountId;
  {
    // Nothing is handed on by the state-machine thread while the test holds the lock: the
    // last two accounts' losses are still pending when one restores and the other leaves.
    std::lock_guard guard(receiver_->CS);
    RunSupervisionPass(*receiver_);
    ASSERT_NE(restored->fPendingLossTicket, 0u);
    restored->fMonitoringStatus = kMonitoringAlive;
    EXPECT_EQ(receiver_->InsertAccountInternalEvent(restoredId, restored->fAccountNo, kAccountRestored), 0);
    EXPECT_EQ(restored->fPendingLossTicket, 0u);
    receiver_->fAccounts.Remove(accounts[kLostAccounts - 2]);
  }
  WaitForAll(2 * kLostAccounts + 1, 2 * kLostAccounts + 1);
  // The restored account: its loss first, then its restore, long before the others' turn.
  ExpectEachAccount({restoredId}, {17, 6, kAccountRestored});
  // The account that left still has its events, with its id.
  ExpectEachAccount({removedId}, {17, 6});
  EXPECT_EQ(automation_->Messages().size(), static_cast<size_t>(2 * kLostAccounts + 1));
}

TEST_F(MassLoss, PendingLossesOutliveTheAutomationLinkGoingDown) {
  const std::vector<int32_t> ids = IdsOf(AddSilentAccounts(kLostAccounts));
  std::unique_ptr<peers::AutomationSim> first;
  {
    std::lock_guard guard(receiver_->CS);
    RunSupervisionPass(*receiver_);
    // The automation software goes away while the losses are pending.
    automation_->Close();
    first = std::move(automation_);
  }
  // The host configures the device again when its socket closes; the automation software
  // connects anew and gets what it has not acknowledged.
  ASSERT_TRUE(host_.WaitFor(WM_OutputListening, [](intptr_t result) { return result == 0; }));
  automation_ = std::make_unique<peers::AutomationSim>();
  Connect();
  EXPECT_TRUE(host_.WaitUntil([&] { return host_.CountLocked() >= 2 * kLostAccounts; }));
  EXPECT_EQ(receiver_->PendingLossCount(), 0u);
  // Every event reached the host once, in each account's order, and was acknowledged once:
  // the one that went out as the link closed, unanswered, went out again.
  EXPECT_TRUE(host_.WaitUntil([&] {
    std::lock_guard guard(receiver_->CS);
    return receiver_->fEvents.GetCount() == 0;
  }));
  ExpectEachAccount(ids, {17, 6});
  const size_t messages = first->Messages().size() + automation_->Messages().size();
  EXPECT_GE(messages, static_cast<size_t>(2 * kLostAccounts));
  EXPECT_LE(messages, static_cast<size_t>(2 * kLostAccounts + 1));
}

}  // namespace mass_loss_e2e_test
