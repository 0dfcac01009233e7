// A supervision pass in slices: the bounds of a slice, the driver lock free between two
// slices, the place to go on from surviving accounts added and removed meanwhile, and the
// lost-number rule across slices.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "driver/supervision.h"
#include "driver/tests/reporting_fixture.h"

namespace supervision_slicing_test {

using hvnet_test::ReportingFixture;

constexpr uint32_t kOutputManager = 7002;

class SupervisionSlicing : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    std::lock_guard guard(receiver_->CS);
    auto device = std::make_unique<TIPOutputDevice>();
    device->ManagerID = static_cast<int32_t>(kOutputManager);
    device->Enabled = true;
    device->Connected = true;
    device->SetProtocol(tdpADEMCO685);
    device->OutputHeaderID = 0x0A;
    device->OutputTrailerID = 0x14;
    device->ReceiverNo = device->LineNo = 1;
    device->SetMonitoringAccountNo(reinterpret_cast<const uint8_t*>("9876"), 4);
    receiver_->fOutputDevice = std::move(device);
    for (int32_t id : {6, 17}) {
      TReceiverEventStruct record{};
      record.ID = id;
      std::memcpy(record.event_code, "350", 3);
      receiver_->ConfigureReceiverEvent(&record);
    }
    receiver_->fSupervisionClockShift += 1'000'000;
  }

  // An account of number {0x12, 0x34, 0, number}, silent for 200 s or just polled.
  TNXIPRAccount* AddAccount(uint8_t number, bool silent) {
    auto* account = new TNXIPRAccount;
    const int32_t id = ++lastId_;
    account->fAccountId = id;
    account->fMACAddress = {0x0A, 0, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    account->fAccountNo = {0x12, 0x34, 0, number};
    account->fLastPollingTick = receiver_->SupervisionClock() - (silent ? 200'000 : 0);
    receiver_->fAccounts.Add(account);
    return account;
  }

  // The receiver events raised so far, as (account id, event id).
  std::vector<std::pair<int32_t, int32_t>> Raised() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& m : HostMessages()) {
      if (m.message != WM_NewEvent) continue;
      TReportingEventWithStatus record{};
      record.ReportingEvent.EventID = static_cast<int32_t>(m.wParam);
      if (receiver_->GetEventWithStatus(&record) == 0)
        out.emplace_back(+record.InternalEvent.AccountID, +record.InternalEvent.TroubleID);
    }
    return out;
  }

  // Whether another thread can take the driver lock now.
  bool LockFreeForOthers() {
    return std::async(std::launch::async, [this] {
             if (!receiver_->CS.try_lock()) return false;
             receiver_->CS.unlock();
             return true;
           }).get();
  }

  int32_t lastId_ = 0;
};

struct SliceCase {
  const char* name;
  int32_t accounts, lost;  // the bounds of a slice
  int silent, alive;       // accounts, silent ones first
  int32_t slices;
};

TEST_F(SupervisionSlicing, APassEndsItsSlicesAtTheirBoundsAndLetsTheLockGoBetweenThem) {
  const SliceCase cases[] = {
      {"one slice holds them all", 100, 100, 6, 4, 1},
      {"bounded by the accounts looked at", 3, 100, 6, 4, 4},
      {"bounded by the accounts marked lost: 2, 2, 2, then the 4 alive", 100, 2, 6, 4, 4},
      {"both: 2 lost, 2 lost, 2 lost, then 4 alive in 3 and 1", 3, 2, 6, 4, 5},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_->fAccounts.Clear();
    std::vector<TNXIPRAccount*> silent;
    for (int i = 0; i < c.silent; ++i) silent.push_back(AddAccount(static_cast<uint8_t>(i), true));
    for (int i = 0; i < c.alive; ++i) AddAccount(static_cast<uint8_t>(100 + i), false);
    int freeBetween = 0;
    TSupervisionSlicing slicing;
    slicing.Accounts = c.accounts;
    slicing.Lost = c.lost;
    slicing.HoldMicroseconds = 3'600'000'000u;  // the counts bound the slices here
    slicing.BetweenSlices = [&] { freeBetween += LockFreeForOthers() ? 1 : 0; };
    const TSupervisionPassFigures figures = RunSupervisionPass(*receiver_, slicing);
    EXPECT_EQ(figures.Slices, c.slices);
    EXPECT_EQ(freeBetween, c.slices - 1);
    EXPECT_EQ(figures.Examined, c.silent + c.alive);
    EXPECT_EQ(figures.Lost, c.silent);
    for (TNXIPRAccount* a : silent) EXPECT_EQ(a->fMonitoringStatus, kMonitoringLost);
    // Each silent account is the only one of its number: 17 and 6 for each.
    EXPECT_EQ(Raised().size(), static_cast<size_t>(2 * c.silent));
  }
}

TEST_F(SupervisionSlicing, APassGoesOnAfterTheLastAccountLookedAtWhateverChangedMeanwhile) {
  // Accounts 1 to 8 silent; between the first and the second slice (after 1 to 3) account 2
  // (looked at) and account 5 (not yet) leave, account 6 polls, and a silent account 9
  // arrives at the end.
  std::vector<TNXIPRAccount*> accounts;
  for (int i = 0; i < 8; ++i) accounts.push_back(AddAccount(static_cast<uint8_t>(i), true));
  TSupervisionSlicing slicing;
  slicing.Accounts = 3;
  slicing.HoldMicroseconds = 3'600'000'000u;
  TNXIPRAccount* late = nullptr;
  int between = 0;
  slicing.BetweenSlices = [&] {
    if (between++ != 0) return;
    std::async(std::launch::async, [&] {
      std::lock_guard guard(receiver_->CS);
      receiver_->fAccounts.Remove(accounts[1]);
      receiver_->fAccounts.Remove(accounts[4]);
      accounts[5]->fLastPollingTick = receiver_->SupervisionClock();
      late = AddAccount(9, true);
    }).get();
  };
  const TSupervisionPassFigures figures = RunSupervisionPass(*receiver_, slicing);
  EXPECT_EQ(figures.Examined, 8);  // 1, 2, 3 | 4, 6, 7 | 8, 9
  EXPECT_EQ(figures.Lost, 7);
  EXPECT_EQ(figures.Slices, 3);
  for (int i : {0, 2, 3, 6, 7}) EXPECT_EQ(accounts[i]->fMonitoringStatus, kMonitoringLost) << i;
  EXPECT_EQ(accounts[5]->fMonitoringStatus, kMonitoringNotPolled);
  EXPECT_EQ(late->fMonitoringStatus, kMonitoringLost);
}

TEST_F(SupervisionSlicing, TheNumberIsLostWithItsLastAccountEvenInALaterSlice) {
  TNXIPRAccount* first = AddAccount(7, true);
  AddAccount(1, false);
  AddAccount(2, false);
  TNXIPRAccount* second = AddAccount(7, true);
  TSupervisionSlicing slicing;
  slicing.Accounts = 2;
  slicing.HoldMicroseconds = 3'600'000'000u;
  slicing.BetweenSlices = [] {};
  EXPECT_EQ(RunSupervisionPass(*receiver_, slicing).Slices, 2);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {first->fAccountId, 17}, {second->fAccountId, 17}, {second->fAccountId, 6}};
  EXPECT_EQ(Raised(), expected);
}

TEST_F(SupervisionSlicing, AnEmptyListIsOnePassWithoutSlices) {
  EXPECT_EQ(RunSupervisionPass(*receiver_).Slices, 0);
}

}  // namespace supervision_slicing_test
