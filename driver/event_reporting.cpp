#include "driver/event_reporting.h"

#include <memory>

#include "driver/account_registry.h"
#include "driver/driver_log.h"
#include "driver/event_queue.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/reporting_frames.h"
#include "driver/security_profiles.h"

namespace ipr {

namespace {

void AppendWordLE(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t ReadWordLE(const std::vector<uint8_t>& body, size_t at) {
  if (body.size() < at + 2) return 0;
  return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}

void StoreFrameFields(TNXIPRAccount& account, int32_t echo, uint8_t destination) {
  account.fLastTimeStamp = echo;
  account.fDestination = destination;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reply bodies

TReply PrepareConfirmEventReport(TNRX840& r, const TNXIPRAccount& account,
                                 const TNXIPREvent* event) {
  TReply reply;
  const int32_t t = GetLatestTimeStamp(r);
  if (TimeStampAccepted(r, account)) {
    reply.SubCommand = kSubAck;
    reply.Result = S_REPORT_ACK;
    DriverLogFormat(kLogLevelInfo,
                    "ACCOUNT: %d; S_PID0011_REPORT_ACK: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                    account.fAccountId, t, account.fLastTimeStamp);
  } else {
    reply.SubCommand = kSubNak;
    reply.Result = S_REPORT_NAK;
    DriverLogFormat(kLogLevelInfo,
                    "ACCOUNT: %d; S_PID0011_REPORT_NAK: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                    account.fAccountId, t, account.fLastTimeStamp);
  }
  if (event != nullptr) {
    AppendInt32LE(reply.Body, t);
    AppendWordLE(reply.Body, event->fEventSequence);
    AppendWordLE(reply.Body, event->fFormatID);
    reply.Body.insert(reply.Body.end(), event->fRawData.begin(), event->fRawData.end());
  }
  return reply;
}

TReply PrepareUpdateLinkInfo(TNRX840& r, TNXIPRAccount& account, uint8_t version) {
  TReply reply;
  reply.SubCommand = kSubUpdateInformation;
  if (TNXIPRProfile* profile = r.fProfiles.GetTNXIPRProfile(account.fAccountProfile))
    account.fSupervisionTime = profile->fSupervisionTime;
  AppendInt32LE(reply.Body, GetLatestTimeStamp(r));
  AppendInt32LE(reply.Body, static_cast<int32_t>(account.fLinkTime));
  reply.Body.push_back(account.fLinkRetry);
  AppendInt32LE(reply.Body, account.fLinkDelay);
  reply.Body.push_back(account.fEventRetry);
  reply.Body.push_back(account.fEventDelay);
  if (version > 1) reply.Body.push_back(account.fAccountProfile);
  reply.Result = 0;
  return reply;
}

TReply PrepareUpdateLinkInfoComplete(TNRX840& r, TNXIPRAccount& account) {
  TReply reply;
  const int32_t t = GetLatestTimeStamp(r);
  if (TimeStampAccepted(r, account)) {
    reply.SubCommand = kSubUpdateAck;
    reply.Result = S_UPDATE_ACK;
    account.fUpdateProfile = false;
    DriverLogFormat(kLogLevelInfo,
                    "ACCOUNT: %d; S_PID0011_UPDATE_ACK: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                    account.fAccountId, t, account.fLastTimeStamp);
  } else {
    reply.SubCommand = kSubUpdateNak;
    reply.Result = S_UPDATE_NAK;
    DriverLogFormat(kLogLevelInfo,
                    "ACCOUNT: %d; S_PID0011_UPDATE_NAK: ACCOUNT_TIME_STAMP = %d, PANEL_TIME_STAMP = %d",
                    account.fAccountId, t, account.fLastTimeStamp);
  }
  AppendInt32LE(reply.Body, t);
  return reply;
}

// ---------------------------------------------------------------------------------------
// Handlers

int32_t HandleEventReporting(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleEventReporting: BEGIN");
  std::lock_guard guard(r.CS);
  int32_t eventId = 0;
  int32_t result = E_REPORT_NO_ACCOUNT;
  const int32_t echo = ReadInt32LE(body, 0);
  const uint16_t sequence = ReadWordLE(body, 4);
  const uint16_t formatId = ReadWordLE(body, 6);

  if (TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType)) {
    StoreFrameFields(*account, echo, destination);

    // The raw event is as long as the whole plain body: the bytes after the first eight,
    // then eight zero bytes.
    auto created = std::make_unique<TNXIPREvent>();
    TNXIPREvent* event = created.get();
    event->fFormatID = formatId;
    event->fEventSequence = sequence;
    if (body.size() > 8) event->fRawData.assign(body.begin() + 8, body.end());
    event->fRawData.insert(event->fRawData.end(), 8, 0);
    event->fMacAddress.assign(ctx.MAC.begin(), ctx.MAC.end());
    event->fManagerID = static_cast<uint32_t>(ctx.ManagerID);
    event->fAccountID = account->fAccountId;
    event->fEventID = r.NextEventId();
    eventId = event->fEventID;
    r.fEvents.Add(created.release());

    result = PrepareIPRResponse(r, kCommandReport, PrepareConfirmEventReport(r, *account, event),
                                ctx.Version, account, ctx.ManagerID);

    if (account->fLastSequenceNo == sequence) {
      // A repetition: answered so that the panel stops repeating, taken only once.
      r.fEvents.Remove(event);
    } else {
      r.QueueEventForOutput(event, account->fRegistrationType, true, true);
      account->fLastSequenceNo = sequence;
    }
  }
  DriverLogFormat(kLogLevelInfo, "HandleEventReporting: END - EventID = %d", eventId);
  return result;
}

int32_t HandleUpdateRequest(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                            const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleUpdateRequest: BEGIN");
  std::lock_guard guard(r.CS);
  const int32_t echo = ReadInt32LE(body, 0);
  const bool extended = ctx.Version > 1 && body.size() >= 24;
  const bool withVersions = ctx.Version > 2 && body.size() >= 28;

  TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  if (account == nullptr) {
    r.PostHostMessage(WM_AccountUpdate, 0, E_HVNET_UPDATE_NO_ACCOUNT);
    DriverLog(kLogLevelInfo, "HandleUpdateRequest: END");
    return E_HVNET_UPDATE_NO_ACCOUNT;
  }
  if (extended && !account->PanelSerialNoIsSet())
    account->fPanelSerialNo.assign(body.begin() + 15, body.begin() + 19);
  if (withVersions) {
    account->fClientVersion = body[24];
    account->fClientRevision = body[25];
    account->fPanelVersion = body[26];
    account->fPanelRevision = body[27];
  }
  StoreFrameFields(*account, echo, destination);
  account->fModuleProperty = extended ? body[23] : 0;
  account->fHVNETVersion = ctx.Version;

  const int32_t result =
      PrepareIPRResponse(r, kCommandUpdate, PrepareUpdateLinkInfo(r, *account, ctx.Version),
                         ctx.Version, account, ctx.ManagerID);
  r.PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(account->fAccountId), result);
  DriverLog(kLogLevelInfo, "HandleUpdateRequest: END");
  return result;
}

int32_t HandleUpdateComplete(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                             const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleUpdateComplete: BEGIN");
  std::lock_guard guard(r.CS);
  TNXIPRAccount* account = r.fAccounts.GetTNXIPRAccount(ctx.MAC, ctx.RegType);
  if (account == nullptr) {
    r.PostHostMessage(WM_AccountUpdate, 0, E_HVNET_UPDATE_NO_ACCOUNT);
    DriverLog(kLogLevelInfo, "HandleUpdateComplete: END");
    return E_HVNET_UPDATE_NO_ACCOUNT;
  }
  StoreFrameFields(*account, ReadInt32LE(body, 0), destination);
  const int32_t result = PrepareIPRResponse(r, kCommandUpdate,
                                            PrepareUpdateLinkInfoComplete(r, *account),
                                            ctx.Version, account, ctx.ManagerID);
  r.PostHostMessage(WM_AccountUpdate, static_cast<uintptr_t>(account->fAccountId), result);
  DriverLog(kLogLevelInfo, "HandleUpdateComplete: END");
  return result;
}

}  // namespace ipr
