// The account registry: one TNXIPRAccount per panel registration the driver knows, kept in
// the driver's TNXIPRAccountList. Every reporting frame finds its account by the sender's
// MAC address and the registration type of the channel it came by.
//
// The list's own lock guards each single list operation; anything that reads several
// times or changes an account runs under the driver lock (TNRX840::CS).
//
// The list keeps indexes by MAC address, account number and account id (account_index.h)
// that give exactly the first match in list order of a plain search. An account in a list
// changes its MAC address, account number or id only through SetMACAddress, SetAccountNo,
// SetAccountId or Assign (or its list is told with AccountKeysChanged), and the list is
// never reordered (Exchange, Move and Sort are not offered).
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "driver/account_index.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/inline_vector.h"
#include "foundation/thread_object_list.h"
#include "platform/clock.h"

class TNXIPRProfile;

// Monitoring status of an account (supervision).
constexpr uint32_t kMonitoringAlive = 5;
constexpr uint32_t kMonitoringLost = 6;
constexpr uint32_t kMonitoringNotPolled = 7;

class TNXIPRAccount {
 public:
  TNXIPRAccount();
  virtual ~TNXIPRAccount();
  TNXIPRAccount(const TNXIPRAccount&) = delete;
  TNXIPRAccount& operator=(const TNXIPRAccount&) = delete;

  // Copies every field but fRegistered, fMonitoringStatus and fLastPoolingTime (and the
  // taken reports and the index entry); the account's list files it again.
  void Assign(const TNXIPRAccount& source);

  // The key fields of the indexes; the account's list (if any) files it again.
  void SetMACAddress(std::vector<uint8_t> mac);
  void SetAccountNo(std::vector<uint8_t> accountNo);
  void SetAccountId(int32_t id);

  // The report frames taken from this panel lately, oldest first, each by a 64-bit digest
  // of its bytes and the time stamp it echoed: a frame recorded on the way and sent again is
  // known by them (event_reporting.cpp keeps at most kReportMemorySize, 16 bytes each).
  // Not copied by Assign.
  struct TTakenReport {
    uint64_t Digest = 0;
    int32_t Echo = 0;
  };
  // A short queue that takes no memory before the first report (a million accounts that
  // have not reported yet cost nothing here).
  class TTakenReports {
   public:
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const TTakenReport& front() const { return items_.front(); }
    void pop_front() { items_.erase(items_.begin()); }
    template <class Pred>
    bool erase_first_if(Pred pred) {
      const auto it = std::find_if(items_.begin(), items_.end(), pred);
      if (it == items_.end()) return false;
      items_.erase(it);
      return true;
    }
    void push_back(TTakenReport report) { items_.push_back(report); }
    std::vector<TTakenReport>::const_iterator begin() const { return items_.begin(); }
    std::vector<TTakenReport>::const_iterator end() const { return items_.end(); }
    // The first byte of the queue's block, null before the first report.
    const void* data() const { return items_.data(); }

   private:
    std::vector<TTakenReport> items_;
  };
  static constexpr int64_t kNoEcho = INT64_MIN;
  static constexpr size_t kNewestEchoFrames = 8;

  // The fields a panel's frame reads or writes come first, together up to
  // fNewestEchoFrames: with a million accounts each frame's account is far from the cache,
  // and every line of it the frame touches is a wait of its own. The rest of the object
  // (registration, the host's fields, the index entry) follows them.
  int32_t fAccountId = 0;
  TAccountRegistrationType fRegistrationType = tartIP;
  uint8_t fDestination = 0;
  uint16_t fLastIPPort = 0;
  int32_t fLastTimeStamp = 0;
  uint16_t fLastSequenceNo = 65535;
  uint32_t fMonitoringStatus = kMonitoringNotPolled;
  // The newest time stamp this panel echoed in an authentic frame while that stamp was
  // within the window (none yet: kNoEcho). A panel echoes the last stamp it was given, so
  // its own frames never echo an older one: a frame that does is a recording sent back.
  // Not copied by Assign.
  int64_t fNewestEcho = kNoEcho;
  // The ticket of this account's loss while its receiver events are still pending
  // (TNRX840::fPendingLosses); 0: none. Not copied by Assign.
  uint64_t fPendingLossTicket = 0;
  platform::DateTime fLastPoolingTime = 0;  // local time of the last link request
  // The same moment on the monotonic clock (supervision's, TNRX840::SupervisionClock):
  // silence is measured with it, so a clock step or a daylight-saving change neither marks
  // accounts lost nor hides a silent one. Not copied by Assign.
  uint64_t fLastPollingTick = platform::MonotonicMilliseconds();
  // The small streams a frame reads are held in the object (longer ones, which only a file
  // or a host could give, on the heap): a frame's account is then its own lines.
  using TAccountKey = TInlineVector<uint8_t, 32, /*Secret=*/true>;
  using TLastIPAddress = TInlineVector<uint8_t, 4>;
  using TMACAddress = TInlineVector<uint8_t, 6>;
  TAccountKey fAccountKey;        // 32 bytes, in clear; zeroed wherever it is let go of
  TLastIPAddress fLastIPAddress;  // 4 bytes, first octet first
  TMACAddress fMACAddress;        // 6 bytes
  TTakenReports fTakenReports;
  // Digests of the frames seen echoing fNewestEcho (at most kNewestEchoFrames): a frame
  // that echoes it too but is none of them is the panel's own.
  TInlineVector<uint64_t, kNewestEchoFrames> fNewestEchoFrames;

  std::vector<uint8_t> fAccountNo;      // 4 bytes of packed digits
  std::vector<uint8_t> fModuleInfo;     // 16 bytes of text
  std::vector<uint8_t> fPanelInfo;      // 16 bytes of text
  std::string fLastPhoneNumber;
  uint8_t fAccountProfile = 0;   // 255: none
  uint8_t fReportingFormat = 0;  // 0, 1 or 7; 255: refused
  uint8_t fClientVersion = 0;
  uint8_t fClientRevision = 0;
  uint8_t fPanelVersion = 0;
  uint8_t fPanelRevision = 0;
  bool fUpdateProfile = false;
  uint8_t fLinkRetry = 3;
  int32_t fLinkDelay = 20;
  uint8_t fEventRetry = 3;
  uint8_t fEventDelay = 20;
  uint32_t fLinkTime = 25;
  uint32_t fSupervisionTime = 90;
  bool fRegistered = false;
  std::vector<uint8_t> fPanelSerialNo;      // 4 bytes
  std::vector<uint8_t> fModuleSerialNo;     // 4 bytes
  uint8_t fModuleProperty = 0;
  uint16_t fLastEventNo = 0;
  uint8_t fHVNETVersion = 0;
  // The registration under way: the time stamp the receiver gave in its answer to the last
  // step (0x21 after 0x20, 0x23 after 0x22), which the next step must echo. Step 0: none.
  uint8_t fRegistrationStep = 0;
  int32_t fRegistrationStamp = 0;

  // The account's place in its list's indexes (kept by the list).
  TAccountIndexEntry fIndexEntry;

  // Asks for the lines of the fields a frame reads at once, as soon as the frame's account is
  // found: the misses of an account out of the cache then overlap, instead of each waiting its
  // turn as the handling reaches it. Changes nothing. The blocks behind the object (the frames
  // taken, a stream too long for its room) are not asked for: asking for them as well was
  // measured and gained nothing.
  void PrefetchFrameFields() const {
    const char* self = reinterpret_cast<const char*>(this);
    const char* hotEnd = reinterpret_cast<const char*>(&fNewestEchoFrames + 1);
    for (const char* line = self; line < hotEnd; line += 64) __builtin_prefetch(line);
    __builtin_prefetch(hotEnd - 1);
  }

  // "Is set": at least 4 bytes and one of them not zero.
  bool PanelSerialNoIsSet() const;
  // Takes the profile's event time, event retries, polling time, polling retries, polling
  // delay and, when `withSupervision`, its supervision time.
  void TakeProfileTimings(const TNXIPRProfile& profile, bool withSupervision);
};

class TNXIPRAccountList : public foundation::TThreadObjectList<TNXIPRAccount> {
 public:
  TNXIPRAccountList() = default;
  ~TNXIPRAccountList() override;

  // Empties the list (the indexes at once, not account by account).
  void Clear() override;
  // The list keeps its order: the indexes rely on it.
  void Exchange(int32_t, int32_t) = delete;
  void Move(int32_t, int32_t) = delete;
  template <class Compare>
  void Sort(Compare) = delete;

  // Files an account of this list again after its MAC address, account number or id was
  // written directly; nothing for an account of no list or of another list.
  void AccountKeysChanged(TNXIPRAccount& account);

  virtual TNXIPRAccount* GetTNXIPRAccount(int32_t AccountID);
  virtual TNXIPRAccount* GetTNXIPRAccount(std::span<const uint8_t> MAC);
  // The lookup of every frame.
  virtual TNXIPRAccount* GetTNXIPRAccount(std::span<const uint8_t> MAC,
                                          TAccountRegistrationType RegType);
  virtual TNXIPRAccount* GetTNXIPRAccount(std::span<const uint8_t> AccountNo,
                                          std::span<const uint8_t> PanelSerialNo,
                                          TAccountRegistrationType RegType);
  // 0-based; null outside the list.
  virtual TNXIPRAccount* GetTNXIPRAccountEx(int32_t ItemIndex);
  virtual void InitAccountsUpdateOnProfileChange(uint8_t ProfileID, uint16_t PollingTime);
  virtual void InitAccountsUpdateOnProfileChangeEx(const TNXIPRProfile& profile);

  // Accounts with that account number and another panel serial number / MAC address (the
  // duplicate rule). An account without a stored account number (a registration that
  // never got past its transaction id) matches no number here.
  int32_t CompareAccountBySerial(std::span<const uint8_t> AccountNo,
                                 std::span<const uint8_t> PanelSerialNo);
  int32_t CompareAccountByMAC(std::span<const uint8_t> AccountNo, std::span<const uint8_t> MAC);
  // 0 and the first such account, or E_FAIL and null.
  int32_t GetDuplicateAccountBySerial(std::span<const uint8_t> AccountNo,
                                      std::span<const uint8_t> PanelSerialNo,
                                      TNXIPRAccount*& account);
  int32_t GetDuplicateAccountByMAC(std::span<const uint8_t> AccountNo,
                                   std::span<const uint8_t> MAC, TNXIPRAccount*& account);
  // True when `account` is null, the list is empty, or every account with the same account
  // number has that monitoring status.
  bool CompareAllAccountStatus(const TNXIPRAccount* account, uint32_t status);
  // The highest account id, 0 for an empty list.
  int32_t GetMaxAccountID();

  // The position of the first account after `sequence` in list order (its index entry's
  // Sequence), or the count when there is none: a place to go on from that survives
  // insertions and removals between two visits (supervision walks the list in slices).
  int32_t PositionAfter(uint64_t sequence);

  // Bytes of the index tables (besides the entries inside the accounts).
  size_t IndexTableBytes();

  // Hands the accounts from `position` on to `look`, in list order and under the list's
  // lock, until `look` returns false for one (which is left for later); the position of
  // that one, or the count. Supervision reads a million accounts this way: one lock for
  // many accounts, the next accounts fetched into the cache ahead of their turn.
  template <class Look>
  int32_t LookFrom(int32_t position, Look look) {
    std::lock_guard guard(Lock());
    for (; position < TTList::GetCount(); ++position) {
      if (position + 32 < TTList::GetCount())
        if (auto* ahead = static_cast<TNXIPRAccount*>(TTList::List()[position + 32]))
          __builtin_prefetch(&ahead->fMonitoringStatus);
      auto* account = static_cast<TNXIPRAccount*>(TTList::List()[position]);
      if (account != nullptr && !look(*account)) break;
    }
    return position;
  }

  // Hands every account to `take` in list order under the list's lock, with the accounts
  // kNearAhead and kFarAhead places on (null past the end), which `take` may fetch into the
  // cache ahead of their turn: the object of the far one, what the near one points to. A
  // save copies a million accounts this way under the driver lock.
  static constexpr int32_t kNearAhead = 8;
  static constexpr int32_t kFarAhead = 16;
  template <class Take>
  void ForEachWithAhead(Take take) {
    std::lock_guard guard(Lock());
    const int32_t count = TTList::GetCount();
    void* const* items = TTList::List();
    auto at = [&](int32_t i) { return i < count ? static_cast<const TNXIPRAccount*>(items[i]) : nullptr; };
    for (int32_t i = 0; i < count; ++i)
      if (const TNXIPRAccount* account = at(i)) take(*account, at(i + kNearAhead), at(i + kFarAhead));
  }

 protected:
  void Notify(void* item, foundation::TListNotification action) override;

 private:
  template <class Predicate>
  TNXIPRAccount* ScanFirst(Predicate matches);
  template <class Predicate>
  int32_t ScanCount(Predicate matches);

  TAccountIndex fIndex;
  uint64_t fLastSequence = 0;
};

// The 6 MAC bytes of a record (zeros when fewer are stored in an account).
void CopyStoredBytes(std::span<const uint8_t> stored, uint8_t* target, size_t count);
