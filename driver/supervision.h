// Supervision of the accounts: a registered panel polls the receiver with link requests;
// the monitoring thread's pass marks an account lost when it stays silent for its
// supervision time plus 15 seconds (receiver event 17, and 6 when every account of its
// account number is lost). Silence is measured on the monotonic clock.
//
// The pass (TNRX840::MonitorAccounts), the security profiles and the receiver-event table
// configured by the host are operations of TNRX840 (supervision.cpp), all under the driver
// lock. The restore on a link request belongs to the link handling (registration.cpp).
//
// A pass over a large station takes the driver lock slice by slice (RunSupervisionPass):
// a slice looks at a bounded number of accounts, hands on the events of a bounded number
// lost and stops after a bounded time, then the lock is let go so that frames and the
// host's calls are served before the next slice goes on after the last account looked at.
//
// When many accounts are lost at once (a region's power cut), a pass hands on the events
// of the first few at once and notes the others as pending losses (TPendingLosses): a
// small record each, in the order found. The state-machine thread hands their events on
// in batches between frames, each batch woken by one thread message, so the pass stays
// short and the events flow out at the road's own rate, in order. An account's later
// events (its restore, its reports) never overtake its loss: they hand its pending loss
// on first (TNRX840::HandOnPendingLossOf).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "driver/exports/nrx840_defs.h"

class TNRX840;

// Seconds an account may stay silent beyond its supervision time.
constexpr uint32_t kSupervisionGrace = 15;
// Reporting format of accounts that are never supervised.
constexpr uint8_t kUnsupervisedReportingFormat = 7;

// The bounds of one slice of a supervision pass.
struct TSupervisionSlicing {
  int32_t Accounts = 8192;           // accounts looked at
  int32_t Lost = 16;                 // lost accounts whose events are handed on in the slice
  uint32_t HoldMicroseconds = 1000;  // time under the driver lock
  // Lost accounts of one pass whose events are handed on at once; the pass notes those
  // after them (and all while older ones are still pending) as pending losses.
  int32_t HandedOnInPass = 64;
  // Runs between two slices, the driver lock let go (tests); otherwise a pause half as long
  // as the slice before held the lock.
  std::function<void()> BetweenSlices;
};

// What a pass did.
struct TSupervisionPassFigures {
  int32_t Examined = 0;  // accounts looked at
  int32_t Lost = 0;      // accounts marked lost
  int32_t Pending = 0;   // of them, noted as pending losses
  int32_t Slices = 0;
  uint64_t LongestHoldMicroseconds = 0;
};

// One supervision pass in slices (MonitorAccounts runs it with the default bounds). Every
// account that is in the list from the pass's start to its end is looked at once; accounts
// added meanwhile are looked at when they come after the last account looked at.
TSupervisionPassFigures RunSupervisionPass(TNRX840& r, const TSupervisionSlicing& slicing = {});

// Bytes of an account number a pending loss carries; an account with a longer number has
// its events handed on in the pass.
constexpr size_t kPendingLossAccountNoBytes = 16;

// A lost account whose receiver events (17, and 6 when its whole number was lost with it)
// are still to be handed on, with everything they carry: the events come out the same if
// the account leaves the list meanwhile.
struct TPendingLoss {
  uint64_t Sequence = 0;  // the account's index-entry sequence; 0 once handed on
  int32_t AccountId = 0;
  TAccountRegistrationType RegType = tartIP;
  std::array<uint8_t, 6> MAC{};
  bool NumberLost = false;
  uint8_t AccountNoSize = 0;
  std::array<uint8_t, kPendingLossAccountNoBytes> AccountNo{};

  std::span<const uint8_t> AccountNumber() const { return {AccountNo.data(), AccountNoSize}; }
};

// The pending losses in the order found (TNRX840::fPendingLosses, under the driver lock).
// Each has a ticket, which its account keeps (fPendingLossTicket) so that the account's own
// loss can be handed on ahead of the others.
class TPendingLosses {
 public:
  // Appends a loss; its ticket (never 0).
  uint64_t Push(const TPendingLoss& loss);
  // The loss of that ticket when it is still pending and belongs to the account of that
  // sequence; null otherwise.
  TPendingLoss* Find(uint64_t ticket, uint64_t sequence);
  // Takes the oldest loss still pending; false when there is none.
  bool PopFront(TPendingLoss& loss);
  // Marks a loss found with Find handed on.
  void Done(TPendingLoss& loss);
  // Losses still pending.
  size_t Count() const { return live_; }
  // A thread message is on its way to the state-machine thread to hand losses on.
  bool fWakePosted = false;
  // Supervision passes under way: the hand-on waits for their end rather than take turns at
  // the driver lock with them.
  int32_t fPassesRunning = 0;

 private:
  std::deque<TPendingLoss> items_;
  uint64_t firstTicket_ = 1;  // the ticket of items_.front()
  size_t live_ = 0;
};

// Event messages handed to the output device's manager that the library has not handed
// back yet (TNRX840::fOutputInFlight, under the driver lock). The library holds a bounded
// number of writes per link and fails those beyond it, so pending losses are handed on only
// while few are on their way: they flow out at the link's own rate.
struct TOutputInFlight {
  uint32_t ManagerID = 0;
  uint32_t Count = 0;
  void Sent(uint32_t manager) {
    if (manager != ManagerID) ManagerID = manager, Count = 0;
    ++Count;
  }
  void HandedBack(uint32_t manager) {
    if (manager == ManagerID && Count > 0) --Count;
  }
  uint32_t Of(uint32_t manager) const { return manager == ManagerID ? Count : 0; }
};
// Messages on their way to the output device beyond which no further loss is handed on (a
// batch hands one on at least); the next batch is woken when half of them are back.
constexpr uint32_t kPendingLossOutputInFlight = 256;
// Messages on their way to the output device without ACKs beyond which the output queue
// holds its head back: well below the writes the library holds for one link.
constexpr uint32_t kOutputEventsOnTheirWay = 512;

// The thread message by which the state-machine thread hands on a batch of pending losses
// (driver-private; the network library's notifications lie below it).
constexpr uint32_t kMsgHandOnPendingLosses = 0x8200;
// The bounds of one batch: losses handed on, and time under the driver lock.
constexpr size_t kPendingLossBatch = 256;
constexpr uint64_t kPendingLossBatchMicroseconds = 1000;
