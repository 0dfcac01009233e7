// Event reports (command 1) and the update exchange (command 3: update request 0x10 with
// the update information reply 0x11, update complete 0x12 with ACK 0x13 or NAK 0x14) of
// registered panels. A reported event is acknowledged to the panel (ACK or NAK by the
// time-stamp window; a NAKed report is still taken) and queued for the host and the
// automation software; a repeated sequence number is answered and dropped.
//
// The handlers are called by the frame handler with the plain body of a frame that passed
// every check (its length at least what the handler reads), on the state-machine thread
// under the driver lock. Each writes its BEGIN and END lines, replies through
// PrepareIPRResponse and returns the reply's result or its failure code.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/frame_handler.h"

class TNRX840;
class TNXIPRAccount;
class TNXIPREvent;

namespace ipr {

constexpr int32_t S_REPORT_ACK = 0x02001141;
constexpr int32_t S_REPORT_NAK = 0x02001142;
constexpr int32_t E_REPORT_NO_ACCOUNT = static_cast<int32_t>(0x82001141u);
constexpr int32_t S_UPDATE_ACK = 0x02001131;
constexpr int32_t S_UPDATE_NAK = 0x02001132;

int32_t HandleEventReporting(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body);
// Video-verification event reports (commands 7 and 8).
int32_t HandleEventReportingOQ50P(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                  const std::vector<uint8_t>& body);
int32_t HandleUpdateRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                            const std::vector<uint8_t>& body);
int32_t HandleUpdateComplete(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body);

// The memory of report frames taken from each account. A frame that is byte for byte one
// taken from the same account within kReportMemoryMs is a repetition, whatever its
// sequence number: answered, never taken again. So a recorded report sent back later
// raises no new alarm, while a report that merely comes late (a panel that kept it over a
// receiver restart) is still taken. At most kReportMemorySize frames per account.
constexpr size_t kReportMemorySize = 32;
constexpr uint64_t kReportMemoryMs = 10 * 60 * 1000;

// True when `frame` is one the account's memory holds (forgotten ones are dropped first).
bool ReportRecentlyTaken(TNXIPRAccount& account, const std::vector<uint8_t>& frame);
// Adds `frame` to the account's memory, forgetting the oldest beyond the limit.
void RememberTakenReport(TNXIPRAccount& account, const std::vector<uint8_t>& frame);
// The clock of that memory: the monotonic clock in milliseconds, plus the shift that tests
// move it on by.
uint64_t ReportMemoryClock();
void ShiftReportMemoryClock(int64_t milliseconds);

// The error line of a report outside the time-stamp window (it is still taken, unless it
// is a repetition): a recorded report sent back would look like this.
void LogReportOutsideWindow(TNRX840& r, const TNXIPRAccount& account, int32_t echo);

// Reply bodies (T is the receiver time stamp).
// Event report reply: 1 ACK or 2 NAK by the window; body T, the event's sequence number,
// format id and raw event (empty body without an event).
TReply PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                                 const TNXIPREvent* event);
// 0x11: T, link time, link retries, link delay, event retries, event delay and, for a
// request above protocol version 1, the profile id. The account takes its profile's
// supervision time when the profile exists.
TReply PrepareUpdateLinkInfo(TNRX840& r, TNXIPRAccount& account, uint8_t version);
// 0x13 ACK (clears the profile-update flag) or 0x14 NAK by the window; body T.
TReply PrepareUpdateLinkInfoComplete(TNRX840& r, TNXIPRAccount& account);

}  // namespace ipr
