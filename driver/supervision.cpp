#include "driver/supervision.h"

#include <algorithm>

#include "driver/driver_log.h"
#include "driver/event_queue.h"
#include "driver/nrx840.h"
#include "driver/security_profiles.h"

uint64_t SilentSeconds(uint64_t lastPollMs, uint64_t nowMs) {
  return nowMs > lastPollMs ? (nowMs - lastPollMs) / 1000 : 0;
}

uint64_t TNRX840::SupervisionClock() const {
  return platform::MonotonicMilliseconds() + static_cast<uint64_t>(fSupervisionClockShift.load());
}

void TNRX840::MonitorAccounts() {
  DriverLog(kLogLevelInfo, "MonitorAccounts");
  std::lock_guard guard(CS);
  if (fAccounts.GetCount() == 0) return;
  const uint64_t now = SupervisionClock();
  for (int32_t i = 0; i < fAccounts.GetCount(); ++i) {
    TNXIPRAccount* account = fAccounts.GetItem(i);
    if (account == nullptr || account->fReportingFormat == kUnsupervisedReportingFormat) continue;
    if (account->fSupervisionTime == 0) continue;
    if (account->fMonitoringStatus != kMonitoringAlive &&
        account->fMonitoringStatus != kMonitoringNotPolled)
      continue;
    const uint64_t silent = SilentSeconds(account->fLastPollingTick, now);
    if (silent < static_cast<uint64_t>(account->fSupervisionTime) + kSupervisionGrace) continue;
    account->fMonitoringStatus = kMonitoringLost;
    InsertAccountInternalEvent(account->fAccountId, account->fAccountNo,
                               kReceiverEventAccountLost);
    if (fAccounts.CompareAllAccountStatus(account, kMonitoringLost))
      InsertAccountInternalEvent(account->fAccountId, account->fAccountNo,
                                 kReceiverEventAccountNumberLost);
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
