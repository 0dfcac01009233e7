#include "driver/supervision.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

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

TSupervisionPassFigures RunSupervisionPass(TNRX840& r, const TSupervisionSlicing& slicing) {
  DriverLog(kLogLevelInfo, "MonitorAccounts");
  TSupervisionPassFigures figures;
  // The sequence number (list order) of the last account looked at: the next slice goes on
  // after it wherever accounts were added or removed meanwhile.
  uint64_t cursor = 0;
  for (;;) {
    bool done = false;
    uint64_t held = 0;
    {
      std::lock_guard guard(r.CS);
      const uint64_t start = Microseconds();
      if (figures.Slices == 0 && r.fAccounts.GetCount() == 0) return figures;
      ++figures.Slices;
      const uint64_t now = r.SupervisionClock();
      int32_t examined = 0, lost = 0;
      bool readClock = false;  // after events, and now and then: reading it costs more than an account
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
        ++lost;
        readClock = true;
        r.InsertAccountInternalEvent(account.fAccountId, account.fAccountNo, kReceiverEventAccountLost);
        if (r.fAccounts.CompareAllAccountStatus(&account, kMonitoringLost))
          r.InsertAccountInternalEvent(account.fAccountId, account.fAccountNo,
                                       kReceiverEventAccountNumberLost);
        return true;
      };
      done = r.fAccounts.LookFrom(r.fAccounts.PositionAfter(cursor), look) >= r.fAccounts.GetCount();
      figures.Examined += examined;
      figures.Lost += lost;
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
