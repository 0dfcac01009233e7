// Supervision of the accounts: a registered panel polls the receiver with link requests;
// the monitoring thread's pass marks an account lost when it stays silent for its
// supervision time plus 15 seconds (receiver event 17, and 6 when every account of its
// account number is lost). Silence is measured on the monotonic clock.
//
// The pass (TNRX840::MonitorAccounts), the security profiles and the receiver-event table
// configured by the host are operations of TNRX840 (supervision.cpp), all under the driver
// lock. The restore on a link request belongs to the link handling (registration.cpp).
#pragma once

#include <cstdint>

// Seconds an account may stay silent beyond its supervision time.
constexpr uint32_t kSupervisionGrace = 15;
// Reporting format of accounts that are never supervised.
constexpr uint8_t kUnsupervisedReportingFormat = 7;

// Whole seconds between two readings of the supervision clock (milliseconds); 0 when the
// later reading is not after the earlier one.
uint64_t SilentSeconds(uint64_t lastPollMs, uint64_t nowMs);
