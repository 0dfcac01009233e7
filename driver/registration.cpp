/*
 * Takes a panel module through a three-step registration and answers its link requests; each
 * handler finds the account, changes it, builds a reply body and passes that to
 * PrepareIPRResponse. The account itself links the steps: ExpectNextStep stores the step number
 * and the time stamp just sent, and AnswersLastStep admits the following frame only when it echoes
 * that stamp. The request step finds or creates the account, the information step stores its
 * numbers, profile and new key, and the completion step marks it registered and asks
 * TDeferredAccountSave for a save. That class writes the account file on its own thread, with its
 * flags guarded by its own mutex.
 */
#include "driver/registration.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/security_profiles.h"
#include "netmsg/le_bytes.h"
#include "platform/clock.h"

namespace ipr {

namespace {

// The BEGIN and END lines of a step; built only while the memory log is on, since every
// registration frame writes both.
class StepLog {
 public:
  explicit StepLog(const char* name) : name_(name) { Write(": BEGIN"); }
  // Runs on each way out of a handler, early refusals included, so no return needs its own log
  // line.
  ~StepLog() { Write(": END"); }

 private:
  void Write(const char* suffix) const {
    if (hvnet::MemoryLogEnabled()) DriverLog(kLogLevelInfo, std::string(name_) + suffix);
  }

  // Held as a pointer without a copy, so the text must outlive the object, as the string literals
  // passed by the handlers do.
  const char* name_;
};

// Where the body ends early the rest stays zero instead of being read past the end: with a 20-byte
// body, Slice(body, 11, 16) gives 9 bytes of the body and 7 zeros.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& body, size_t at, size_t count) {
  std::vector<uint8_t> out(count, 0);
  if (at < body.size())
    std::copy_n(body.begin() + at, std::min(count, body.size() - at), out.begin());
  return out;
}

// An information text of the frame: cut at its first zero byte, filled with blanks to 16.
std::vector<uint8_t> InfoText(const std::vector<uint8_t>& raw) {
  // Without a zero byte find returns the end and the whole text is taken. A text "AB" followed by
  // zeros becomes "AB" and 14 blanks, and whatever stood behind the first zero is lost.
  std::vector<uint8_t> text(raw.begin(), std::find(raw.begin(), raw.end(), uint8_t{0}));
  text.resize(16, 0x20);
  return text;
}

// The largest registration reply body: the time stamp, the account byte, the 32-byte key
// and the status word.
constexpr size_t kReplyBodyRoom = 4 + 1 + 32 + 2;

void StartReply(TNRX840& r, const TNXIPRAccount& account, TReply& reply) {
  reply.Body.reserve(kReplyBodyRoom);  // one allocation, not one per doubling
  // The stamp has to stay in the first four bytes, because ExpectNextStep reads it back from
  // offset 0.
  netmsg::AppendDWordLE(reply.Body, GetLatestTimeStamp(r));
  // Only the low byte travels, so account 258 is sent as 2. HandleRegistrationInfo expects the
  // panel to return this same byte.
  reply.Body.push_back(static_cast<uint8_t>(account.fAccountId & 0xFF));
}

uint32_t RegistrationMessage(TAccountRegistrationType type) {
  return type == tartSMS ? WM_AccountRegistrationSMS : WM_AccountRegistration;
}

uint32_t LinkMessage(TAccountRegistrationType type) {
  return type == tartSMS ? WM_AccountLinkSMS : WM_AccountLink;
}

using hvnet::WipeText;

// A registration is one exchange: each step after the first must echo the time stamp the
// receiver gave in its answer to the step before, within the time-stamp window. So the
// frames of an exchange recorded on the way and sent again later (from anywhere) cannot
// complete it: the first is answered with a new time stamp, which the recorded second
// does not echo, and the account keeps its key.
void ExpectNextStep(TNXIPRAccount& account, uint8_t step, const TReply& reply) {
  account.fRegistrationStep = step;
  // Taken from the finished body and not from a second look at the clock, so the expected echo is
  // exactly what the panel was sent.
  account.fRegistrationStamp = static_cast<int32_t>(netmsg::DWordLEAt(reply.Body, 0));
}

bool AnswersLastStep(TNRX840& r, const TNXIPRAccount& account, uint8_t step, int32_t echo,
                     const char* handler) {
  // The account must be waiting for this very step, the echo must equal the stored stamp, and the
  // stamp must still lie within the window. A completion sent straight after the request fails on
  // the first condition, since the account then waits for step 1 and not 2.
  if (account.fRegistrationStep == step && echo == account.fRegistrationStamp &&
      TimeStampAccepted(r, account, echo))
    return true;
  DriverLogFormat(kLogLevelError,
                  "%s - ACCOUNT: %d: the frame does not answer this receiver's last registration "
                  "answer (a recorded registration sent again?): refused",
                  handler, account.fAccountId);
  return false;
}

}  // namespace

bool WarnWhenRegistrationIsOpen(TNRX840& r) {
  bool open;
  {
    // Held only while the password is looked at; the log line is written after the lock is
    // released.
    std::lock_guard guard(r.CS);
    open = r.fIPRPassword.Empty();
  }
  if (open)
    DriverLog(kLogLevelError,
              "No receiver password is configured: any panel module can register with this "
              "receiver and report to it");
  return open;
}

void TDeferredAccountSave::Request() {
  std::lock_guard guard(lock_);
  // Once stopping_ is set, Stop may already have joined, and a thread started now would have
  // nobody to join it.
  if (stopping_) return;
  // A flag and not a count: ten requests made before the thread takes it up lead to one save.
  pending_ = true;
  // A started thread stays joinable until Stop joins it, so later requests only set the flag and
  // wake it.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  changed_.notify_all();
}

void TDeferredAccountSave::Stop(bool flush) {
  bool save = false;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    // Decided under the lock. A save that Run has begun has already cleared pending_, so it is
    // finished by the join below and not written a second time here.
    save = flush && pending_;
    pending_ = false;
    changed_.notify_all();
  }
  // Joined without lock_, which Run must take again before it can see stopping_ and return. With
  // the thread gone, the save below cannot overlap one of its own.
  if (thread_.joinable()) thread_.join();
  if (save) r_.SaveAccountsToFile(GetAccountFilePath());
}

// Counts what Run has written; the flush in Stop does not add to it.
uint64_t TDeferredAccountSave::SavesWritten() {
  std::lock_guard guard(lock_);
  return written_;
}

void TDeferredAccountSave::Run() {
  using Clock = std::chrono::steady_clock;
  // Already reached when the loop starts, so the first save is not held back.
  Clock::time_point nextAllowed = Clock::now();
  std::unique_lock lock(lock_);
  for (;;) {
    // The condition is tested before sleeping, so a request made before the thread got here is not
    // missed.
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    // The pause after the last save; requests arriving meanwhile share the next one.
    changed_.wait_until(lock, nextAllowed, [&] { return stopping_; });
    // Leaves even when a save is pending, because Stop has then taken over the decision whether to
    // write it.
    if (stopping_) return;
    // Cleared before the file is written, not after: a request that arrives during the write sets
    // it again and so gets a further save with its changes.
    pending_ = false;
    // Released for the whole write, so that Request never waits for the disk.
    lock.unlock();
    const Clock::time_point start = Clock::now();
    r_.SaveAccountsToFile(GetAccountFilePath());
    const Clock::time_point end = Clock::now();
    // A save that took 300 ms holds the next one back for 1200 ms; one of 10 ms would give 40 ms,
    // so the minimum of 200 ms applies.
    nextAllowed = end + std::max<Clock::duration>(kMinimumPause, (end - start) * kSpacingFactor);
    lock.lock();
    ++written_;
  }
}

int32_t NextAccountID(TNRX840& r) {
  // Tested before the increment, since a signed overflow is undefined. After 2147483647 the next
  // id is 1, which passes over 0, the id the host messages carry when there is no account.
  if (r.fMaxAccountID == std::numeric_limits<int32_t>::max()) r.fMaxAccountID = 0;
  return ++r.fMaxAccountID;
}

int32_t InsertAccountInternalEvent(TNRX840& r, int32_t accountId,
                                   const std::vector<uint8_t>& accountNo, int32_t id) {
  return r.InsertAccountInternalEvent(accountId, accountNo, id);
}

// Reads the number, MAC address and serial number from the account, so those of the frame must be
// stored there before the call.
bool IsDuplicateAccount(TNRX840& r, const TNXIPRAccount& account, uint8_t version,
                        TAccountRegistrationType regType) {
  if (regType == tartSMS) return false;
  // Frames below version 2 carry no serial number and leave zeros in the account, so only the MAC
  // address can tell two panels apart.
  if (version < 2) return r.fAccounts.CompareAccountByMAC(account.fAccountNo, account.fMACAddress) > 0;
  return r.fAccounts.CompareAccountBySerial(account.fAccountNo, account.fPanelSerialNo) > 0;
}

// ---------------------------------------------------------------------------------------
// Reply bodies

TReply PrepareGenerateTransactionID(TNRX840& r, const TNXIPRAccount& account) {
  TReply reply;
  reply.SubCommand = kSubTransactionId;
  StartReply(r, account, reply);
  reply.Body.push_back(0);
  reply.Result = S_REGISTRATION_REPLY;
  return reply;
}

TReply PrepareConfirmRegistrationInfo(TNRX840& r, const TNXIPRAccount& account,
                                      const std::string& key, uint16_t status) {
  TReply reply;
  reply.SubCommand = kSubRegistrationInfoReply;
  StartReply(r, account, reply);
  // The key cut or filled with '0' to 32 bytes, written in place (no copy to wipe).
  const size_t keyBytes = std::min<size_t>(key.size(), 32);
  reply.Body.insert(reply.Body.end(), key.data(), key.data() + keyBytes);
  // With a 20-byte key, 12 characters '0' follow it; the status therefore begins at offset 37 (4 +
  // 1 + 32) whatever the key's length.
  reply.Body.insert(reply.Body.end(), 32 - keyBytes, static_cast<uint8_t>('0'));
  // Low byte first: status 10 goes out as 0A 00.
  reply.Body.push_back(static_cast<uint8_t>(status & 0xFF));
  reply.Body.push_back(static_cast<uint8_t>(status >> 8));
  reply.Result = S_REGISTRATION_REPLY;
  return reply;
}

TReply PrepareConfirmRegistrationComplete(TNRX840& r, TNXIPRAccount& account) {
  TReply reply;
  reply.SubCommand = kSubRegistrationCompleteReply;
  StartReply(r, account, reply);
  reply.Body.push_back(0);
  reply.Body.push_back(0);
  reply.Result = S_REGISTRATION_COMPLETE;
  // Makes PrepareConfirmLinkRequest answer the next link request with a profile update.
  account.fUpdateProfile = true;
  account.fRegistered = true;
  return reply;
}

TReply PrepareConfirmLinkRequest(TNRX840& r, TNXIPRAccount& account) {
  TReply reply;
  // Read once, so that the stamp judged by AnswerByTimeStamp is also the one sent in the body.
  const int32_t t = GetLatestTimeStamp(r);
  // A waiting profile update takes the place of the ACK or NAK. The flag is cleared as the answer
  // is chosen, so the update is announced once and the link request after it is judged by its time
  // stamp.
  if (account.fUpdateProfile) {
    reply.SubCommand = kSubProfileUpdate;
    reply.Result = S_LINK_PROFILE_UPDATE;
    account.fUpdateProfile = false;
  } else {
    AnswerByTimeStamp(r, account, t, {kSubAck, S_LINK_ACK, "S_PID0011_LINK_ACK"},
                      {kSubNak, S_LINK_NAK, "S_PID0011_LINK_NAK"}, reply);
  }
  netmsg::AppendDWordLE(reply.Body, t);
  reply.Body.push_back(account.fClientVersion);
  reply.Body.push_back(account.fClientRevision);
  reply.Body.push_back(account.fPanelVersion);
  reply.Body.push_back(account.fPanelRevision);
  reply.Body.insert(reply.Body.end(), 4, 0);
  return reply;
}

// ---------------------------------------------------------------------------------------
// Handlers

int32_t HandleRegistrationRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                  const std::vector<uint8_t>& body) {
  StepLog log("HandleRegistrationRequest");
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));

  TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  const bool existed = account != nullptr;
  TNXIPRAccount::TAccountKey remembered;
  if (!existed) {
    auto created = std::make_unique<TNXIPRAccount>();
    created->fAccountId = NextAccountID(r);
    created->fMACAddress.assign(ctx.MAC.begin(), ctx.MAC.end());
    created->fRegistrationType = ctx.RegType;
    account = created.get();
    // release() hands the object over to the account list; the plain pointer taken just before
    // serves the rest of the handler.
    r.fAccounts.Add(created.release());
  } else {
    remembered = account->fAccountKey;
  }
  StoreLastContact(ctx, *account);
  // The frame's key stands in a known account only while the reply is prepared. The remembered key
  // is put back afterwards, so a request that is never followed up leaves the account's own key in
  // force.
  account->fAccountKey = ctx.Key;
  account->fLastTimeStamp = echo;
  account->fDestination = destination;

  const TReply reply = PrepareGenerateTransactionID(r, *account);
  const int32_t result =
      PrepareIPRResponse(r, kCommandRegistration, reply, ctx.Version, account, ctx.ManagerID);
  // A new account has no earlier key to return to and keeps the frame's key until the information
  // step stores another.
  if (existed) account->fAccountKey = std::move(remembered);
  // Overwrites whatever step was expected before, so a panel that broke off half-way simply starts
  // again.
  ExpectNextStep(*account, 1, reply);
  return result;
}

int32_t HandleRegistrationInfo(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                               const std::vector<uint8_t>& body) {
  StepLog log("HandleRegistrationInfo");
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  const uint8_t accountIdByte = body.at(4);
  // The account number travels with each 16-bit half byte-swapped.
  const std::vector<uint8_t> accountNo = {body.at(6), body.at(5), body.at(8), body.at(7)};
  const uint8_t profileId = body.at(9);
  const uint8_t reportingFormat = body.at(10);
  const std::vector<uint8_t> moduleInfo = Slice(body, 11, 16);
  const std::vector<uint8_t> panelInfo = Slice(body, 27, 16);
  // Serial numbers and the property byte are present from version 2 on. For older frames zeros are
  // used, and they are stored below like received values.
  const bool extended = ctx.Version > 1;
  const std::vector<uint8_t> panelSerial = extended ? Slice(body, 43, 4) : std::vector<uint8_t>(4, 0);
  const std::vector<uint8_t> moduleSerial = extended ? Slice(body, 47, 4) : std::vector<uint8_t>(4, 0);
  const uint8_t moduleProperty = extended ? body.at(51) : 0;

  TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  // Only the request step creates accounts, so an unknown MAC address ends here without a reply.
  if (account == nullptr) return E_HVNET_REGISTRATION_NO_ACCOUNT;
  if (!AnswersLastStep(r, *account, 1, echo, "HandleRegistrationInfo")) return kRegistrationNotBound;

  // Stored ahead of the status checks, as IsDuplicateAccount reads the number from the account.
  account->SetAccountNo(accountNo);
  account->fLastTimeStamp = echo;
  account->fDestination = destination;

  // After statuses 9, 10 and a serial-number mismatch nothing more is stored, the account
  // keeps its key too: the reply then carries a fresh key that is never stored.
  bool storeKey = true;
  uint16_t status = kRegistrationAccepted;
  // The first matching refusal wins, in the order version, account id byte, serial number. Only a
  // frame that passes all three reaches the branch that stores its data.
  if (ctx.Version >= 4) {
    status = kRegistrationBadVersion;
    storeKey = false;
  } else if (accountIdByte != static_cast<uint8_t>(account->fAccountId & 0xFF)) {
    status = kRegistrationBadAccountId;
    storeKey = false;
  } else if (account->PanelSerialNoIsSet() &&
             !std::equal(panelSerial.begin(), panelSerial.end(), account->fPanelSerialNo.begin())) {
    // The account already belongs to a panel with another serial number. An account without one
    // accepts the number it is given first.
    status = kRegistrationDuplicate;
    storeKey = false;
  } else {
    account->fPanelSerialNo = panelSerial;
    account->fModuleSerialNo = moduleSerial;
    account->fModuleProperty = moduleProperty;
    account->fHVNETVersion = ctx.Version;
    // Unlike the serial number mismatch above, this duplicate does not stop the storing, and the
    // new key is kept too. Later checks overwrite the status: a duplicate number with an unknown
    // profile and format 3 goes from 5 to 2 and ends as 1.
    status = IsDuplicateAccount(r, *account, ctx.Version, ctx.RegType) ? kRegistrationDuplicate
                                                                       : kRegistrationAccepted;
    if (TNXIPRProfile* profile = r.fProfiles.GetTNXIPRProfile(profileId)) {
      account->fAccountProfile = profileId;
      if (ctx.RegType == tartSMS) {
        // An SMS account takes only the event time from the profile; its link time is this fixed
        // value.
        account->fLinkTime = 65535;
        account->fEventDelay = profile->fEventTime;
      } else {
        account->TakeProfileTimings(*profile, true);
      }
    } else {
      account->fAccountProfile = 255;
      status = kRegistrationNoProfile;
    }
    if (reportingFormat == 0 || reportingFormat == 1 || reportingFormat == 7) {
      account->fReportingFormat = reportingFormat;
    } else {
      account->fReportingFormat = 255;
      status = kRegistrationBadFormat;
    }
    account->fModuleInfo = InfoText(moduleInfo);
    account->fPanelInfo = InfoText(panelInfo);
  }

  std::string key;
  // A key is drawn for refusing statuses as well, since the reply has a fixed place for one. On
  // failure no reply is prepared and ExpectNextStep is not reached, so the account still waits for
  // step 1.
  if (!hvnet::NewAccountKey(key)) {
    DriverLog(kLogLevelError, "HandleRegistrationInfo - no random source for the account key");
    return HVNET_E_FAIL;
  }
  if (storeKey) account->fAccountKey.assign(key.begin(), key.end());
  TReply reply = PrepareConfirmRegistrationInfo(r, *account, key, status);
  const int32_t result =
      PrepareIPRResponse(r, kCommandRegistration, reply, ctx.Version, account, ctx.ManagerID);
  WipeText(key);
  // Has to come before the fill below, which clears the stamp it reads along with the key in the
  // body.
  ExpectNextStep(*account, 2, reply);
  std::fill(reply.Body.begin(), reply.Body.end(), 0);
  return result;
}

int32_t HandleRegistrationComplete(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                   const std::vector<uint8_t>& body) {
  StepLog log("HandleRegistrationComplete");
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  if (account == nullptr) {
    // The host hears of an unknown account with id 0, whereas a frame that fails AnswersLastStep
    // is only logged.
    r.PostHostMessage(RegistrationMessage(ctx.RegType), 0, E_HVNET_REGISTRATION_NO_ACCOUNT);
    return E_HVNET_REGISTRATION_NO_ACCOUNT;
  }
  if (!AnswersLastStep(r, *account, 2, echo, "HandleRegistrationComplete"))
    return kRegistrationNotBound;
  // Closes the exchange: the same frame sent again finds step 0 where it needs 2 and is refused.
  account->fRegistrationStep = 0;
  account->fLastTimeStamp = echo;
  account->fDestination = destination;
  // The versions stay zero until the first link request brings them.
  account->fClientVersion = account->fClientRevision = 0;
  account->fPanelVersion = account->fPanelRevision = 0;
  // The body is built as an argument, so the registered and profile-update flags are set before
  // PrepareIPRResponse starts.
  const int32_t result = PrepareIPRResponse(r, kCommandRegistration,
                                            PrepareConfirmRegistrationComplete(r, *account),
                                            ctx.Version, account, ctx.ManagerID);
  // The whole list goes to the file: written off this thread, once for a burst of
  // registrations, so an exchange never waits for it.
  if (r.fUseACCStorage && r.fAccountSave) r.fAccountSave->Request();
  if (ctx.RegType == tartIP || ctx.RegType == tartSMS) account->fRegistrationType = ctx.RegType;
  // Posted whether or not the reply succeeded; the host tells the cases apart by the result.
  r.PostHostMessage(RegistrationMessage(ctx.RegType), static_cast<uintptr_t>(account->fAccountId),
                    result);
  return result;
}

int32_t HandleLinkRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                          const std::vector<uint8_t>& body) {
  StepLog log("HandleLinkRequest");
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  TNXIPRAccount* account = FrameAccount(r, ctx);
  if (account == nullptr) {
    r.PostHostMessage(LinkMessage(ctx.RegType), 0, E_HVNET_LINK_NO_ACCOUNT);
    return E_HVNET_LINK_NO_ACCOUNT;
  }
  account->fLastTimeStamp = echo;
  // These four bytes must be stored before the reply is built, because PrepareConfirmLinkRequest
  // copies them from the account into its body.
  account->fClientVersion = body.at(4);
  account->fClientRevision = body.at(5);
  account->fPanelVersion = body.at(6);
  account->fPanelRevision = body.at(7);
  account->fDestination = destination;
  account->fLastPoolingTime = platform::Now();
  account->fLastPollingTick = r.SupervisionClock();
  const int32_t result = PrepareIPRResponse(r, kCommandLink, PrepareConfirmLinkRequest(r, *account),
                                            ctx.Version, account, ctx.ManagerID);

  // A first link request makes the account alive without an event; only a return from the lost
  // state raises one.
  if (account->fMonitoringStatus == kMonitoringNotPolled) {
    account->fMonitoringStatus = kMonitoringAlive;
  } else if (account->fMonitoringStatus == kMonitoringLost) {
    // Asked while this account still counts as lost; after the next line the comparison would meet
    // its new status.
    const bool wholeNumberLost = r.fAccounts.CompareAllAccountStatus(account, kMonitoringLost);
    account->fMonitoringStatus = kMonitoringAlive;
    // When the whole number was lost two events are raised, first 5 for the number and then 16 for
    // the account; otherwise only 16.
    if (wholeNumberLost)
      InsertAccountInternalEvent(r, account->fAccountId, account->fAccountNo,
                                 kReceiverEventAccountNumberRestored);
    InsertAccountInternalEvent(r, account->fAccountId, account->fAccountNo,
                               kReceiverEventAccountRestored);
  }
  r.PostHostMessage(LinkMessage(ctx.RegType), static_cast<uintptr_t>(account->fAccountId), result);
  return result;
}

}  // namespace ipr
