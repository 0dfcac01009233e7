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
// a slice looks at a bounded number of accounts, marks a bounded number lost and stops
// after a bounded time, then the lock is let go so that frames and the host's calls are
// served before the next slice goes on after the last account looked at.
#pragma once

#include <cstdint>
#include <functional>

class TNRX840;

// Seconds an account may stay silent beyond its supervision time.
constexpr uint32_t kSupervisionGrace = 15;
// Reporting format of accounts that are never supervised.
constexpr uint8_t kUnsupervisedReportingFormat = 7;

// The bounds of one slice of a supervision pass.
struct TSupervisionSlicing {
  int32_t Accounts = 8192;           // accounts looked at
  int32_t Lost = 16;                 // accounts marked lost (each raises one or two events)
  uint32_t HoldMicroseconds = 1000;  // time under the driver lock
  // Runs between two slices, the driver lock let go (tests); otherwise a pause half as long
  // as the slice before held the lock.
  std::function<void()> BetweenSlices;
};

// What a pass did.
struct TSupervisionPassFigures {
  int32_t Examined = 0;  // accounts looked at
  int32_t Lost = 0;      // accounts marked lost
  int32_t Slices = 0;
  uint64_t LongestHoldMicroseconds = 0;
};

// One supervision pass in slices (MonitorAccounts runs it with the default bounds). Every
// account that is in the list from the pass's start to its end is looked at once; accounts
// added meanwhile are looked at when they come after the last account looked at.
TSupervisionPassFigures RunSupervisionPass(TNRX840& r, const TSupervisionSlicing& slicing = {});
