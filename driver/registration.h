// Panel registration (transaction id 0x20, registration information 0x22, registration
// complete 0x24, all command 4, enciphered with the receiver password) and the link
// request (command 0, enciphered with the account's key), with their replies and what each
// step changes in the account.
//
// The handlers are called by the frame handler with the plain body of a frame that passed
// every check (its length at least what the handler reads); each writes its BEGIN and END
// lines, replies through PrepareIPRResponse and returns the reply's result or its failure
// code. They run under the driver lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/frame_handler.h"

class TNRX840;
class TNXIPRAccount;

namespace ipr {

// Status of the registration information reply.
constexpr uint16_t kRegistrationAccepted = 0;
constexpr uint16_t kRegistrationBadFormat = 1;
constexpr uint16_t kRegistrationNoProfile = 2;
constexpr uint16_t kRegistrationDuplicate = 5;
constexpr uint16_t kRegistrationBadVersion = 9;
constexpr uint16_t kRegistrationBadAccountId = 10;

// A registration step (0x22, 0x24) that does not echo the time stamp of the receiver's
// answer to the step before, within the window: refused unanswered, the account unchanged.
constexpr int32_t kRegistrationNotBound = kFrameCheckFailed;

// Receiver events of a restored account.
constexpr int32_t kReceiverEventAccountNumberRestored = 5;
constexpr int32_t kReceiverEventAccountRestored = 16;

int32_t HandleRegistrationRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                  const std::vector<uint8_t>& body);
int32_t HandleRegistrationInfo(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                               const std::vector<uint8_t>& body);
int32_t HandleRegistrationComplete(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                   const std::vector<uint8_t>& body);
int32_t HandleLinkRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                          const std::vector<uint8_t>& body);

// Reply bodies (T is the receiver time stamp).
// 0x21: T, account id low byte, 0.
TReply PrepareGenerateTransactionID(TNRX840& r, const TNXIPRAccount& account);
// 0x23: T, account id low byte, the 32-byte key, status.
TReply PrepareConfirmRegistrationInfo(TNRX840& r, const TNXIPRAccount& account,
                                      const std::string& key, uint16_t status);
// 0x25: T, account id low byte, 0, 0; sets the account's profile-update and registered flags.
TReply PrepareConfirmRegistrationComplete(TNRX840& r, TNXIPRAccount& account);
// Link reply: 3 (profile update waiting, the flag is cleared), 1 ACK or 2 NAK by the
// time-stamp window; body T, the four version bytes, four zeros.
TReply PrepareConfirmLinkRequest(TNRX840& r, TNXIPRAccount& account);

// Whether another account uses the account's number: never for SMS; below protocol version
// 2 another MAC address, from 2 on another panel serial number.
bool IsDuplicateAccount(TNRX840& r, const TNXIPRAccount& account, uint8_t version,
                        TAccountRegistrationType regType);

// Registration frames are keyed with the receiver password, so without one any module that
// speaks the protocol can register and then report. Where a receiving channel is started:
// writes an error line saying so when no password is configured; true in that case.
bool WarnWhenRegistrationIsOpen(TNRX840& r);

// The account file written after registrations without holding up their exchanges: the
// completion of a registration asks for a save, and a thread of its own writes the file
// soon after, once for every registration completed meanwhile. A save holds the driver
// lock only to copy the accounts and writes the whole file without it; a registration
// completed while it writes asks for the next one. Saves are spaced: the next begins no
// sooner than kSpacingFactor times the last one's length after its end (at least
// kMinimumPause), so that a registration storm does not keep the disk and a processor busy
// rewriting the file. The thread starts with the first request.
class TDeferredAccountSave {
 public:
  static constexpr int kSpacingFactor = 4;
  static constexpr std::chrono::milliseconds kMinimumPause{200};

  explicit TDeferredAccountSave(TNRX840& r) : r_(r) {}
  ~TDeferredAccountSave() { Stop(false); }
  TDeferredAccountSave(const TDeferredAccountSave&) = delete;
  TDeferredAccountSave& operator=(const TDeferredAccountSave&) = delete;

  // Asks for a save of the account list to the account file; nothing once stopped.
  void Request();
  // Ends the thread (waiting for a save under way); with `flush` a save asked for and not
  // begun yet is written first, on the calling thread.
  void Stop(bool flush);
  // Saves written by the thread so far.
  uint64_t SavesWritten();

 private:
  void Run();

  TNRX840& r_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool stopping_ = false;
  uint64_t written_ = 0;
  std::thread thread_;
};

// The next account id (restarting at 1 after the highest 32-bit id).
int32_t NextAccountID(TNRX840& r);

// Raises a receiver event for an account (TNRX840::InsertAccountInternalEvent).
int32_t InsertAccountInternalEvent(TNRX840& r, int32_t accountId,
                                   const std::vector<uint8_t>& accountNo, int32_t id);

}  // namespace ipr
