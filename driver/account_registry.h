// The account registry: one TNXIPRAccount per panel registration the driver knows, kept in
// the driver's TNXIPRAccountList. Every reporting frame finds its account by the sender's
// MAC address and the registration type of the channel it came by.
//
// The list's own lock guards each single list operation; anything that reads several
// times or changes an account runs under the driver lock (TNRX840::CS).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "driver/exports/nrx840_defs.h"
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

  // Copies every field but fRegistered, fMonitoringStatus and fLastPoolingTime.
  void Assign(const TNXIPRAccount& source);

  int32_t fAccountId = 0;
  std::vector<uint8_t> fMACAddress;     // 6 bytes
  std::vector<uint8_t> fLastIPAddress;  // 4 bytes, first octet first
  std::vector<uint8_t> fAccountNo;      // 4 bytes of packed digits
  std::vector<uint8_t> fModuleInfo;     // 16 bytes of text
  std::vector<uint8_t> fPanelInfo;      // 16 bytes of text
  std::vector<uint8_t> fAccountKey;     // 32 bytes, in clear; wiped when the account goes
  int32_t fLastTimeStamp = 0;
  uint16_t fLastIPPort = 0;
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
  uint8_t fDestination = 0;
  TAccountRegistrationType fRegistrationType = tartIP;
  uint32_t fMonitoringStatus = kMonitoringNotPolled;
  platform::DateTime fLastPoolingTime = 0;  // local time of the last link request
  // The same moment on the monotonic clock (supervision's, TNRX840::SupervisionClock):
  // silence is measured with it, so a clock step or a daylight-saving change neither marks
  // accounts lost nor hides a silent one. Not copied by Assign.
  uint64_t fLastPollingTick = platform::MonotonicMilliseconds();
  std::vector<uint8_t> fPanelSerialNo;      // 4 bytes
  std::vector<uint8_t> fModuleSerialNo;     // 4 bytes
  uint8_t fModuleProperty = 0;
  uint16_t fLastSequenceNo = 65535;
  uint16_t fLastEventNo = 0;
  uint8_t fHVNETVersion = 0;

  // The report frames taken from this panel lately, oldest first, each with the moment it
  // was taken on the monotonic clock: a frame recorded on the way and sent again is known
  // by them (event_reporting.cpp keeps the list short). Not copied by Assign.
  struct TTakenReport {
    uint64_t Tick = 0;
    std::vector<uint8_t> Frame;
  };
  std::deque<TTakenReport> fTakenReports;

  // "Is set": at least 4 bytes and one of them not zero.
  bool PanelSerialNoIsSet() const;
  // Takes the profile's event time, event retries, polling time, polling retries, polling
  // delay and, when `withSupervision`, its supervision time.
  void TakeProfileTimings(const TNXIPRProfile& profile, bool withSupervision);
};

// Byte comparisons of the lookups (stored bytes against given ones).
// An account number or panel serial number matches when fewer than 4 bytes are stored or
// the first 4 equal the given ones.
bool StoredBytesMatch(const std::vector<uint8_t>& stored, std::span<const uint8_t> given);
// A MAC address differs only when at least 6 bytes are stored and they are not the given.
bool StoredMACDiffers(const std::vector<uint8_t>& stored, std::span<const uint8_t> given);

class TNXIPRAccountList : public foundation::TThreadObjectList<TNXIPRAccount> {
 public:
  TNXIPRAccountList() = default;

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
};

// The 6 MAC bytes of a record (zeros when fewer are stored in an account).
void CopyStoredBytes(const std::vector<uint8_t>& stored, uint8_t* target, size_t count);
