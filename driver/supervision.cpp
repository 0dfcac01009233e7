#include "driver/supervision.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "driver/driver_log.h"
#include "driver/event_queue.h"
#include "driver/nrx840.h"
#include "driver/security_profiles.h"

namespace {

// Whole seconds between two readings of the supervision clock (milliseconds); 0 when the
// later reading is not after the earlier one.
uint64_t SilentSeconds(uint64_t lastPollMs, uint64_t nowMs) {
  return nowMs > lastPollMs ? (nowMs - lastPollMs) / 1000 : 0;
}

uint64_t Microseconds() { return platform::MonotonicNanoseconds() / 1000; }

}  // namespace

uint64_t TNRX840::SupervisionClock() const {
  return platform::MonotonicMilliseconds() + static_cast<uint64_t>(fSupervisionClockShift.load());
}

void TNRX840::MonitorAccounts() { RunSupervisionPass(*this); }

namespace {

// Notes the account's loss as pending; false when its number is too long to be carried
// (its events are then handed on at once).
bool NotePendingLoss(TNRX840& r, TNXIPRAccount& account, bool numberLost) {
  if (account.fAccountNo.size() > kPendingLossAccountNoBytes) return false;
  TPendingLoss loss;
  loss.Sequence = account.fIndexEntry.Sequence;
  loss.AccountId = account.fAccountId;
  loss.RegType = account.fRegistrationType;
  std::copy_n(account.fMACAddress.begin(), std::min<size_t>(account.fMACAddress.size(), 6), loss.MAC.begin());
  loss.NumberLost = numberLost;
  loss.AccountNoSize = static_cast<uint8_t>(account.fAccountNo.size());
  std::copy(account.fAccountNo.begin(), account.fAccountNo.end(), loss.AccountNo.begin());
  account.fPendingLossTicket = r.fPendingLosses.Push(loss);
  return true;
}

// Hands on the receiver events of one loss: the account lost, then its number lost.
void HandOnLoss(TNRX840& r, const TPendingLoss& loss) {
  r.InsertAccountReceiverEvent(loss.AccountId, loss.MAC, loss.AccountNumber(), loss.RegType,
                               kReceiverEventAccountLost);
  if (loss.NumberLost)
    r.InsertAccountReceiverEvent(loss.AccountId, loss.MAC, loss.AccountNumber(), loss.RegType,
                                 kReceiverEventAccountNumberLost);
}

// Messages on their way to the output device. Under CS.
uint32_t OutputInFlight(TNRX840& r) {
  return r.fOutputDevice ? r.fOutputInFlight.Of(static_cast<uint32_t>(r.fOutputDevice->ManagerID)) : 0;
}

// Wakes the state-machine thread for the next batch, once while one is on its way, and
// only while the output device has room unless `anyway` (each pass wakes it once, so that
// losses never wait for good on answers the library does not give). Under CS.
void WakeForPendingLosses(TNRX840& r, bool anyway = false) {
  if (r.fPendingLosses.fWakePosted || r.fPendingLosses.Count() == 0) return;
  if (!anyway && (r.fPendingLosses.fPassesRunning > 0 || OutputInFlight(r) >= kPendingLossOutputInFlight / 2))
    return;  // the pass's end or the output device's answers wake it
  const platform::ThreadId sm = r.SMThreadID();
  if (sm == 0) return;
  r.fPendingLosses.fWakePosted = platform::PostThreadMessage(sm, kMsgHandOnPendingLosses, 0, 0);
}

}  // namespace

TSupervisionPassFigures RunSupervisionPass(TNRX840& r, const TSupervisionSlicing& slicing) {
  DriverLog(kLogLevelInfo, "MonitorAccounts");
  TSupervisionPassFigures figures;
  // The sequence number (list order) of the last account looked at: the next slice goes on
  // after it wherever accounts were added or removed meanwhile.
  uint64_t cursor = 0;
  int32_t handedOn = 0;  // lost accounts of this pass whose events were handed on at once
  // Under way from here to its end, whichever way it ends; then the losses it noted go on.
  struct Running {
    TNRX840& r;
    explicit Running(TNRX840& receiver) : r(receiver) {
      std::lock_guard guard(r.CS);
      ++r.fPendingLosses.fPassesRunning;
    }
    ~Running() {
      std::lock_guard guard(r.CS);
      --r.fPendingLosses.fPassesRunning;
      WakeForPendingLosses(r, true);
    }
  } running{r};
  for (;;) {
    bool done = false;
    uint64_t held = 0;
    {
      std::lock_guard guard(r.CS);
      const uint64_t start = Microseconds();
      if (figures.Slices == 0 && r.fAccounts.GetCount() == 0) return figures;
      ++figures.Slices;
      const uint64_t now = r.SupervisionClock();
      int32_t examined = 0, lost = 0, pending = 0;
      bool readClock = false;  // after events, and now and then: reading it costs more than an account
      // Without an output device or the account-lost event no event comes of a loss (as
      // when it is handed on at once); without the state-machine thread nobody would hand
      // the pending ones on.
      const bool mayDefer = r.fOutputDevice != nullptr && r.SMThreadID() != 0 &&
                            r.fInternalEvents.GetIPRInternalEvent(kReceiverEventAccountLost) != nullptr;
      auto look = [&](TNXIPRAccount& account) {
        // Each slice takes one account at least, whatever the bounds.
        if (examined > 0 && (examined >= slicing.Accounts || lost >= slicing.Lost)) return false;
        if ((readClock || (examined & 255) == 255) && Microseconds() - start >= slicing.HoldMicroseconds)
          return false;
        readClock = false;
        cursor = account.fIndexEntry.Sequence;
        ++examined;
        if (account.fReportingFormat == kUnsupervisedReportingFormat || account.fSupervisionTime == 0)
          return true;
        if (account.fMonitoringStatus != kMonitoringAlive && account.fMonitoringStatus != kMonitoringNotPolled)
          return true;
        const uint64_t silent = SilentSeconds(account.fLastPollingTick, now);
        if (silent < static_cast<uint64_t>(account.fSupervisionTime) + kSupervisionGrace) return true;
        account.fMonitoringStatus = kMonitoringLost;
        const bool numberLost = r.fAccounts.CompareAllAccountStatus(&account, kMonitoringLost);
        // Once one is pending the others queue behind it, so that the events keep the
        // order the accounts were found in.
        const bool defer = mayDefer && (handedOn >= slicing.HandedOnInPass || r.fPendingLosses.Count() > 0);
        if (defer && NotePendingLoss(r, account, numberLost)) {
          ++pending;
          return true;
        }
        ++lost;
        ++handedOn;
        readClock = true;
        r.InsertAccountInternalEvent(account.fAccountId, account.fAccountNo, kReceiverEventAccountLost);
        if (numberLost)
          r.InsertAccountInternalEvent(account.fAccountId, account.fAccountNo,
                                       kReceiverEventAccountNumberLost);
        return true;
      };
      done = r.fAccounts.LookFrom(r.fAccounts.PositionAfter(cursor), look) >= r.fAccounts.GetCount();
      figures.Examined += examined;
      figures.Lost += lost + pending;
      figures.Pending += pending;
      held = Microseconds() - start;
      figures.LongestHoldMicroseconds = std::max(figures.LongestHoldMicroseconds, held);
    }
    if (done) return figures;
    if (slicing.BetweenSlices) {
      slicing.BetweenSlices();
    } else {
      // The waiting threads' turn: half as long as the slice held the lock, so that frames
      // keep being answered at a fair rate while a long pass runs.
      std::this_thread::sleep_for(std::chrono::microseconds(std::max<uint64_t>(50, held / 2)));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Pending losses

uint64_t TPendingLosses::Push(const TPendingLoss& loss) {
  items_.push_back(loss);
  ++live_;
  return firstTicket_ + items_.size() - 1;
}

TPendingLoss* TPendingLosses::Find(uint64_t ticket, uint64_t sequence) {
  if (ticket < firstTicket_ || ticket - firstTicket_ >= items_.size()) return nullptr;
  TPendingLoss& loss = items_[static_cast<size_t>(ticket - firstTicket_)];
  return loss.Sequence != 0 && loss.Sequence == sequence ? &loss : nullptr;
}

void TPendingLosses::Done(TPendingLoss& loss) {
  if (loss.Sequence == 0) return;
  loss.Sequence = 0;
  --live_;
}

bool TPendingLosses::PopFront(TPendingLoss& loss) {
  while (!items_.empty()) {
    const TPendingLoss front = items_.front();
    items_.pop_front();
    ++firstTicket_;
    if (front.Sequence == 0) continue;  // handed on ahead of its turn
    --live_;
    loss = front;
    return true;
  }
  return false;
}

void TNRX840::ManagerMessageHandedBack(uint32_t managerID) {
  std::lock_guard guard(CS);
  // The statuses of the head sent and of the next one moved up, in one list hold and post.
  const THostBatchScope hostBatch(*this);
  fOutputInFlight.HandedBack(managerID);
  ReportHeldBackEvents(managerID);
  WakeForPendingLosses(*this);
}

void TNRX840::RestartOutputInFlight() {
  std::lock_guard guard(CS);
  fOutputInFlight.Count = 0;
  WakeForPendingLosses(*this);
}

size_t TNRX840::PendingLossCount() {
  std::lock_guard guard(CS);
  return fPendingLosses.Count();
}

void TNRX840::HandOnPendingLossOf(TNXIPRAccount& account) {
  std::lock_guard guard(CS);
  if (account.fPendingLossTicket == 0) return;
  const uint64_t ticket = std::exchange(account.fPendingLossTicket, 0);
  TPendingLoss* loss = fPendingLosses.Find(ticket, account.fIndexEntry.Sequence);
  if (loss == nullptr) return;
  const TPendingLoss copy = *loss;
  fPendingLosses.Done(*loss);
  HandOnLoss(*this, copy);
}

void TNRX840::HandOnPendingLosses() {
  uint64_t held = 0;
  bool more = false;
  {
    std::lock_guard guard(CS);
    fPendingLosses.fWakePosted = false;
    const uint64_t start = Microseconds();
    TPendingLoss loss;
    for (size_t n = 0; n < kPendingLossBatch && (n == 0 || OutputInFlight(*this) < kPendingLossOutputInFlight) &&
                       fPendingLosses.PopFront(loss);
         ++n) {
      // The account (when still in the list under that sequence) has nothing pending now.
      if (TNXIPRAccount* account = fAccounts.GetTNXIPRAccount(loss.AccountId);
          account != nullptr && account->fIndexEntry.Sequence == loss.Sequence)
        account->fPendingLossTicket = 0;
      HandOnLoss(*this, loss);
      if (Microseconds() - start >= kPendingLossBatchMicroseconds) break;
    }
    // The next batch comes after whatever reached the thread's queue meanwhile (or when
    // the output device has handed enough back).
    WakeForPendingLosses(*this);
    more = fPendingLosses.fWakePosted;
    held = Microseconds() - start;
  }
  // The other threads' turn at the driver lock (the host fetching these events, the
  // supervision pass, the host's calls), as between two slices of a pass: the lock is no
  // fair queue, and this thread would take it again at once for the next batch.
  if (more) std::this_thread::sleep_for(std::chrono::microseconds(std::max<uint64_t>(50, held / 2)));
}

// ---------------------------------------------------------------------------------------
// Security profiles

void TNRX840::ConfigureSecurityProfile(const TSecurityProfile* pSecurityProfile) {
  if (pSecurityProfile == nullptr) return;
  std::lock_guard guard(CS);
  const auto id = static_cast<uint32_t>(pSecurityProfile->ProfileID);
  if (TNXIPRProfile* profile = fProfiles.GetTNXIPRProfile(id)) {
    profile->fPollingTime = pSecurityProfile->PollingTime;
    fAccounts.InitAccountsUpdateOnProfileChange(static_cast<uint8_t>(id & 0xFF),
                                                pSecurityProfile->PollingTime);
    return;
  }
  auto* profile = new TNXIPRProfile;
  profile->fItemIndex = fProfiles.GetCount() + 1;
  profile->fProfileID = id;
  profile->fPollingTime = pSecurityProfile->PollingTime;
  fProfiles.Add(profile);
}

void TNRX840::ConfigureSecurityProfileEx(const TSecurityProfileEx* pSecurityProfile) {
  if (pSecurityProfile == nullptr) return;
  std::lock_guard guard(CS);
  const TSecurityProfileEx& record = *pSecurityProfile;
  auto fill = [&record](TNXIPRProfile& profile) {
    profile.fPollingTime = record.PollingInterval;
    profile.fPollingDelay = record.PollingRetryTimeout;
    profile.fPollingRetries = record.PollingRetries;
    profile.fEventTime = record.EventTimeOut;
    profile.fEventRetries = record.EventRetries;
    profile.fSupervisionTime = record.SupervisionTimeOut;
  };
  if (TNXIPRProfile* profile = fProfiles.GetTNXIPRProfile(record.ProfileID)) {
    fill(*profile);
    fAccounts.InitAccountsUpdateOnProfileChangeEx(*profile);
    return;
  }
  auto* profile = new TNXIPRProfile;
  profile->fItemIndex = fProfiles.GetCount() + 1;
  profile->fProfileID = record.ProfileID;
  fill(*profile);
  fProfiles.Add(profile);
}

void TNRX840::DeleteSecurityProfileEx(int32_t ProfileID) {
  std::lock_guard guard(CS);
  if (TNXIPRProfile* profile = fProfiles.GetTNXIPRProfile(static_cast<uint32_t>(ProfileID)))
    fProfiles.Remove(profile);
}

// ---------------------------------------------------------------------------------------
// The receiver-event table

void TNRX840::ConfigureReceiverEvent(const TReceiverEventStruct* pReceiverEventStruct) {
  if (pReceiverEventStruct == nullptr) return;
  std::lock_guard guard(CS);
  const TReceiverEventStruct& record = *pReceiverEventStruct;
  TIPRInternalEvent* entry = fInternalEvents.GetIPRInternalEvent(record.ID);
  if (entry == nullptr) {
    entry = new TIPRInternalEvent;
    entry->EventID = record.ID;
    fInternalEvents.Add(entry);
  }
  // The code's three bytes go over the start of the reporting code.
  if (entry->ReportingCode.size() < 3) entry->ReportingCode.resize(3, 0);
  std::copy_n(record.event_code, 3, entry->ReportingCode.begin());
  entry->Reportable = record.Reportable != 0;
}
