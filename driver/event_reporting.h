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
#include <span>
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

// The memory of report frames taken from each account: a frame that is byte for byte one
// the memory holds is a repetition, whatever its sequence number or its age: answered,
// never taken again (frames are known by a 64-bit digest). A report whose echo is older
// than one the account already echoed (TFrameContext::EchoOlder) is a recording sent back
// too, however many reports came since, so the memory needs to hold only the frames that
// echo the account's newest stamp, however many came within that second: when full, it
// forgets a frame echoing an older stamp first, and only then its oldest. At most
// kReportMemorySize frames (16 bytes each). A report that merely comes late (a panel that
// kept it over a receiver restart, its echo outside the window but not older) is taken.
constexpr size_t kReportMemorySize = 48;

// True when the frame of that digest (FrameDigest) is one the account's memory holds.
bool ReportRecentlyTaken(const TNXIPRAccount& account, uint64_t digest);
// Adds the frame of that digest, which echoed `echo`, to the account's memory, forgetting
// one as above when it is full.
void RememberTakenReport(TNXIPRAccount& account, uint64_t digest, int32_t echo);

// Whether an authentic report is one to take: not the sequence number just taken, not a
// frame the memory holds, not echoing an older stamp than the account already echoed.
// Writes the error line of a recording sent back.
bool ReportIsNew(TNRX840& r, const TFrameContext& ctx, const TNXIPRAccount& account,
                 uint16_t sequence);

// The error line of a report outside the time-stamp window (it is still taken, unless it
// is a repetition): a recorded report sent back would look like this.
void LogReportOutsideWindow(TNRX840& r, const TNXIPRAccount& account, int32_t echo);

// Reply bodies (T is the receiver time stamp).
// Event report reply: 1 ACK or 2 NAK by the window; body T, the event's sequence number,
// format id and raw event (empty body without an event).
TReply PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                                 const TNXIPREvent* event);
// The same written into `reply`, whose body's room is kept (every field is set).
void PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                               const TNXIPREvent* event, TReply& reply);
// 0x11: T, link time, link retries, link delay, event retries, event delay and, for a
// request above protocol version 1, the profile id. The account takes its profile's
// supervision time when the profile exists.
TReply PrepareUpdateLinkInfo(TNRX840& r, TNXIPRAccount& account, uint8_t version);
// 0x13 ACK (clears the profile-update flag) or 0x14 NAK by the window; body T.
TReply PrepareUpdateLinkInfoComplete(TNRX840& r, TNXIPRAccount& account);

}  // namespace ipr
