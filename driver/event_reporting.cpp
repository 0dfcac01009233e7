/*
 * Turns the plain bodies of report and update frames into replies to the panel, and new reports
 * into queued events. Each handler holds the driver lock, finds the account of the frame, stores
 * the frame's echo and destination there, then has a reply body built and passes it to
 * PrepareIPRResponse, whose result it returns. A report is answered before it is judged new or
 * repeated, so a repetition gets its answer too. That judgement rests on state kept in the
 * account: the last sequence number, the digests of reports taken and the newest echo.
 */
#include "driver/event_reporting.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/account_registry.h"
#include "driver/driver_log.h"
#include "driver/event_queue.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/reporting_frames.h"
#include "driver/security_profiles.h"
#include "netmsg/le_bytes.h"

namespace ipr {

namespace {

// The handlers call this before they prepare a reply: the window checks (AnswerByTimeStamp,
// TimeStampAccepted) are handed the account and not the echo, so the stamp has to be in the
// account by then.
void StoreFrameFields(TNXIPRAccount& account, int32_t echo, uint8_t destination) {
  account.fLastTimeStamp = echo;
  account.fDestination = destination;
}

// For log lines only. The bytes 12 34 AB CD (hex) give "1234ABCD"; a number shorter than four
// bytes gives "-", and bytes after the fourth are not shown.
std::string AccountNumberText(const TNXIPRAccount& account) {
  char number[16] = "-";
  if (account.fAccountNo.size() >= 4)
    std::snprintf(number, sizeof number, "%02X%02X%02X%02X", account.fAccountNo[0],
                  account.fAccountNo[1], account.fAccountNo[2], account.fAccountNo[3]);
  return number;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reports taken lately

bool ReportRecentlyTaken(const TNXIPRAccount& account, uint64_t digest) {
  // Only digests are compared; the echo stored beside each one matters just for choosing what to
  // forget.
  return std::any_of(account.fTakenReports.begin(), account.fTakenReports.end(),
                     [&](const TNXIPRAccount::TTakenReport& r) { return r.Digest == digest; });
}

void RememberTakenReport(TNXIPRAccount& account, uint64_t digest, int32_t echo) {
  auto& taken = account.fTakenReports;
  // Room is made before the new entry goes in, so the memory never holds more than
  // kReportMemorySize entries afterwards.
  while (taken.size() >= kReportMemorySize) {
    const int64_t newest = account.fNewestEcho;
    // With a newest echo of 1000 and entries echoing 1000, 998 and 1000, the 998 goes. When none
    // is older than 1000, the front entry, the one added first, goes instead. A frame with an
    // older echo can be spared because ReportIsNew also turns it away by its age.
    if (!taken.erase_first_if([newest](const TNXIPRAccount::TTakenReport& t) { return t.Echo < newest; }))
      taken.pop_front();
  }
  taken.push_back({digest, echo});
}

bool ReportIsNew(TNRX840& r, const TFrameContext& ctx, const TNXIPRAccount& account,
                 uint16_t sequence) {
  // Ordinary repetitions end here without an error line. The sequence test knows only the last
  // number taken: after 7 and 8, a repeated 7 has to be recognised by its digest. Without frame
  // bytes there is no digest to look up, so that test is skipped.
  if (account.fLastSequenceNo == sequence ||
      (!ctx.Frame.empty() && ReportRecentlyTaken(account, ctx.Digest())))
    return false;
  // Tested last, so that the error line below is written only for an old echo that neither test
  // above has caught.
  if (!ctx.EchoOlder) return true;
  DriverLogFormat(kLogLevelError,
                  "ACCOUNT: %d (account number %s): event report echoing an older time stamp "
                  "than the account already did, a recording sent back: not taken: "
                  "ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                  account.fAccountId, AccountNumberText(account).c_str(), GetLatestTimeStamp(r),
                  ctx.Echo);
  return false;
}

void LogReportOutsideWindow(TNRX840& r, const TNXIPRAccount& account, int32_t echo) {
  DriverLogFormat(kLogLevelError,
                  "ACCOUNT: %d (account number %s): event report outside the time-stamp window, "
                  "possible replay: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                  account.fAccountId, AccountNumberText(account).c_str(), GetLatestTimeStamp(r),
                  echo);
}

// ---------------------------------------------------------------------------------------
// Reply bodies

TReply PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                                 const TNXIPREvent* event) {
  // Starts from an empty reply on each call; the overload below does the work and also serves
  // callers that keep their reply from one report to the next.
  TReply reply;
  PrepareConfirmEventReport(r, account, event, reply);
  return reply;
}

void PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                               const TNXIPREvent* event, TReply& reply) {
  // A reused reply still holds the previous report's values, so these are reset here, and
  // AnswerByTimeStamp then puts in the ACK or NAK. Clearing the body keeps its block.
  reply.Extra = 0;
  reply.Body.clear();
  // Read once, so that the stamp the window is judged by is also the one sent in the body.
  const int32_t t = GetLatestTimeStamp(r);
  AnswerByTimeStamp(r, account, t, {kSubAck, S_REPORT_ACK, "S_PID0011_REPORT_ACK"},
                    {kSubNak, S_REPORT_NAK, "S_PID0011_REPORT_NAK"}, reply);
  if (event != nullptr) {
    // One block for the whole body rather than one for each doubling of it.
    reply.Body.reserve(reply.Body.size() + 8 + event->fRawData.size());
    // Four bytes of stamp, two of sequence number and two of format id make the 8 reserved above.
    // A raw event of 20 bytes thus gives a body of 28, its eight closing zeros included.
    netmsg::AppendDWordLE(reply.Body, t);
    netmsg::AppendWordLE(reply.Body, event->fEventSequence);
    netmsg::AppendWordLE(reply.Body, event->fFormatID);
    reply.Body.insert(reply.Body.end(), event->fRawData.begin(), event->fRawData.end());
  }
}

TReply PrepareUpdateLinkInfo(TNRX840& r, TNXIPRAccount& account, uint8_t version) {
  TReply reply;
  reply.SubCommand = kSubUpdateInformation;
  // Changes the account only: the supervision time is not among the bytes sent below. An id
  // without a profile leaves the earlier time in place.
  if (TNXIPRProfile* profile = r.fProfiles.GetTNXIPRProfile(account.fAccountProfile))
    account.fSupervisionTime = profile->fSupervisionTime;
  netmsg::AppendDWordLE(reply.Body, GetLatestTimeStamp(r));
  netmsg::AppendDWordLE(reply.Body, static_cast<int32_t>(account.fLinkTime));
  reply.Body.push_back(account.fLinkRetry);
  netmsg::AppendDWordLE(reply.Body, account.fLinkDelay);
  reply.Body.push_back(account.fEventRetry);
  reply.Body.push_back(account.fEventDelay);
  // The body is 15 bytes for version 1 and 16 from version 2 on.
  if (version > 1) reply.Body.push_back(account.fAccountProfile);
  // No window decision is made for an update request, so there is no ACK or NAK code to give here.
  reply.Result = 0;
  return reply;
}

TReply PrepareUpdateLinkInfoComplete(TNRX840& r, TNXIPRAccount& account) {
  TReply reply;
  const int32_t t = GetLatestTimeStamp(r);
  // On a NAK the flag stays set. On an ACK it is cleared while the reply is being built, before
  // PrepareIPRResponse runs, so it does not depend on how that call ends.
  if (AnswerByTimeStamp(r, account, t, {kSubUpdateAck, S_UPDATE_ACK, "S_PID0011_UPDATE_ACK"},
                        {kSubUpdateNak, S_UPDATE_NAK, "S_PID0011_UPDATE_NAK"}, reply))
    account.fUpdateProfile = false;
  netmsg::AppendDWordLE(reply.Body, t);
  return reply;
}

// ---------------------------------------------------------------------------------------
// Handlers

int32_t HandleEventReporting(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleEventReporting: BEGIN");
  std::lock_guard guard(r.CS);
  int32_t eventId = 0;
  // Stays the result when the frame has no account: no event is made, no reply is prepared, and
  // the END line shows EventID = 0.
  int32_t result = E_REPORT_NO_ACCOUNT;
  // The first eight bytes are echo (0 to 3), sequence number (4 and 5) and format id (6 and 7).
  // They are read without a length check, which the caller has already made.
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  const uint16_t sequence = netmsg::WordLEAt(body, 4);
  const uint16_t formatId = netmsg::WordLEAt(body, 6);

  if (TNXIPRAccount* account = FrameAccount(r, ctx)) {
    StoreFrameFields(*account, echo, destination);
    r.HandOnPendingLossOf(*account);  // a loss still pending goes ahead of the report

    // The raw event is as long as the whole plain body: the bytes after the first eight,
    // then eight zero bytes.
    std::unique_ptr<TNXIPREvent> created = r.fEvents.NewEvent();
    // The queue becomes the owner at Add below, while the reply and the queueing still need the
    // event; hence the plain pointer.
    TNXIPREvent* event = created.get();
    event->fFormatID = formatId;
    event->fEventSequence = sequence;
    // A body of 20 bytes gives 12 bytes of its own and 8 zeros, again 20. A body of just 8 gives
    // the zeros alone.
    const size_t rawSize = body.size() > 8 ? body.size() : 8;
    event->fRawData.reserve(rawSize);  // one block for the bytes and the zeros
    if (body.size() > 8) event->fRawData.assign(body.begin() + 8, body.end());
    event->fRawData.insert(event->fRawData.end(), 8, 0);
    event->fMacAddress.assign(ctx.MAC.begin(), ctx.MAC.end());
    event->fManagerID = static_cast<uint32_t>(ctx.ManagerID);
    event->fAccountID = account->fAccountId;
    // Drawn before the report is known to be new, so a dropped repetition uses up an id and the
    // ids of queued events can have gaps.
    event->fEventID = r.NextEventId();
    eventId = event->fEventID;
    r.fEvents.Add(created.release());

    // The reply is written in a room this thread keeps (its body's block kept from one
    // report to the next); the frame is made of it before anything is sent.
    thread_local TReply reply;
    PrepareConfirmEventReport(r, *account, event, reply);
    // The result is only returned: whether the report is queued below does not depend on it.
    result = PrepareIPRResponse(r, kCommandReport, reply, ctx.Version, account, ctx.ManagerID);
    if (!TimeStampAccepted(r, *account)) LogReportOutsideWindow(r, *account, echo);

    // A repetition (the sequence number just taken, a frame taken lately, or a recording
    // sent back): answered so that the panel stops repeating, taken only once.
    if (!ReportIsNew(r, ctx, *account, sequence)) {
      // The event must not be used after this; the END line uses the id copied earlier.
      r.fEvents.Remove(event);
    } else {
      r.QueueEventForOutputHeld(event, account->fRegistrationType, true, true);
      // Only a report that is taken moves these on. If 7 was taken last and an old 5 is then
      // dropped, the number stays 7 and a repeated 7 is still recognised.
      account->fLastSequenceNo = sequence;
      if (!ctx.Frame.empty()) RememberTakenReport(*account, ctx.Digest(), echo);
    }
  }
  DriverLogFormat(kLogLevelInfo, "HandleEventReporting: END - EventID = %d", eventId);
  return result;
}

int32_t HandleUpdateRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                            const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleUpdateRequest: BEGIN");
  std::lock_guard guard(r.CS);
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  // Each length covers the highest byte read under its flag: 23 for the extended part, 27 for the
  // versions. A version 3 request of 26 bytes is therefore extended but brings no version bytes.
  const bool extended = ctx.Version > 1 && body.size() >= 24;
  const bool withVersions = ctx.Version > 2 && body.size() >= 28;

  TNXIPRAccount* account = FrameAccount(r, ctx);
  if (account == nullptr) {
    // The host hears of the failure with account id 0, and no reply is prepared for the panel.
    r.PostHostMessage(WM_AccountUpdate, 0, E_HVNET_UPDATE_NO_ACCOUNT);
    DriverLog(kLogLevelInfo, "HandleUpdateRequest: END");
    return E_HVNET_UPDATE_NO_ACCOUNT;
  }
  // Bytes 15 to 18, taken only while the account has no serial number: one already set is not
  // replaced by what a request says.
  if (extended && !account->PanelSerialNoIsSet())
    account->fPanelSerialNo.assign(body.begin() + 15, body.begin() + 19);
  if (withVersions) {
    account->fClientVersion = body[24];
    account->fClientRevision = body[25];
    account->fPanelVersion = body[26];
    account->fPanelRevision = body[27];
  }
  StoreFrameFields(*account, echo, destination);
  // A short request resets this to 0, whereas the four version fields above keep their earlier
  // values when the request lacks them.
  account->fModuleProperty = extended ? body[23] : 0;
  account->fHVNETVersion = ctx.Version;

  const int32_t result =
      PrepareIPRResponse(r, kCommandUpdate, PrepareUpdateLinkInfo(r, *account, ctx.Version),
                         ctx.Version, account, ctx.ManagerID);
  // Posted after the response is prepared, because the message carries its result.
  r.PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(account->fAccountId), result);
  DriverLog(kLogLevelInfo, "HandleUpdateRequest: END");
  return result;
}

int32_t HandleUpdateComplete(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleUpdateComplete: BEGIN");
  std::lock_guard guard(r.CS);
  TNXIPRAccount* account = FrameAccount(r, ctx);
  if (account == nullptr) {
    r.PostHostMessage(WM_AccountUpdate, 0, E_HVNET_UPDATE_NO_ACCOUNT);
    DriverLog(kLogLevelInfo, "HandleUpdateComplete: END");
    return E_HVNET_UPDATE_NO_ACCOUNT;
  }
  // The echo is all that is read from this body. It has to be stored before the next statement,
  // whose reply is an ACK or NAK by the window.
  StoreFrameFields(*account, static_cast<int32_t>(netmsg::DWordLEAt(body, 0)), destination);
  const int32_t result = PrepareIPRResponse(r, kCommandUpdate,
                                            PrepareUpdateLinkInfoComplete(r, *account),
                                            ctx.Version, account, ctx.ManagerID);
  // The result lets the host tell an accepted update from a NAKed one or from a failure to answer.
  r.PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(account->fAccountId), result);
  DriverLog(kLogLevelInfo, "HandleUpdateComplete: END");
  return result;
}

}  // namespace ipr
