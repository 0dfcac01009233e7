// Video-verification event reports (commands 7 and 8): the panel's description of the
// files its video device recorded around an event. The report is acknowledged and queued
// like any event; the driver names the event's folder and files, stores the description
// with them for the host, raises receiver event 4135 and starts the files' download.
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/account_registry.h"
#include "driver/driver_log.h"
#include "driver/event_queue.h"
#include "driver/event_reporting.h"
#include "driver/nrx840.h"
#include "driver/reporting_frames.h"
#include "foundation/ansi_text.h"
#include "foundation/streams.h"
#include "netmsg/le_bytes.h"
#include "platform/clock.h"
#include "common/records/account_text.h"
#include "common/video_client/oq50p_client.h"

namespace ipr {

namespace {

constexpr size_t kVideoReportHeaderSize = 6;  // time stamp echo, sequence number

std::string DottedAddress(std::span<const uint8_t> address) {
  foundation::TMemoryStream stream(
      std::string_view(reinterpret_cast<const char*>(address.data()), address.size()));
  std::string text;
  receiver::IPAddressStreamToStr(&stream, text);
  return text;
}

}  // namespace

int32_t HandleEventReportingOQ50P(TNRX840& r, const TFrameContext& ctx, uint8_t destination,
                                  const std::vector<uint8_t>& body) {
  DriverLog(kLogLevelInfo, "HandleEventReportingOQ50P: BEGIN");
  std::lock_guard guard(r.CS);
  const int32_t echo = static_cast<int32_t>(netmsg::DWordLEAt(body, 0));
  const uint16_t sequence = netmsg::WordLEAt(body, 4);
  TNXIPRAccount* account = FrameAccount(r, ctx);
  if (account == nullptr) return E_REPORT_NO_ACCOUNT;

  if (!TimeStampAccepted(r, *account, echo)) LogReportOutsideWindow(r, *account, echo);
  if (!ReportIsNew(r, ctx, *account, sequence)) {
    // A repetition (the sequence number just taken, a frame taken lately, or a recording
    // sent back): answered without an event so that the panel stops repeating.
    const int32_t result = PrepareIPRResponse(r, kCommandReport,
                                              PrepareConfirmEventReport(r, *account, nullptr),
                                              ctx.Version, account, ctx.ManagerID);
    DriverLogFormat(kLogLevelInfo, "HandleEventReportingOQ50P: END - EventID = %d", 0);
    return result;
  }

  account->fLastTimeStamp = echo;
  account->fDestination = destination;
  r.HandOnPendingLossOf(*account);  // a loss still pending goes ahead of the report
  auto created = std::make_unique<TNXIPREvent>();
  TNXIPREvent* event = created.get();
  event->fIsOQ50PMessage = true;
  if (body.size() > kVideoReportHeaderSize)
    event->fOQ50PURLList.assign(body.begin() + kVideoReportHeaderSize, body.end());
  event->fEventSequence = sequence;
  event->fFormatID = 0;
  event->fMacAddress.assign(ctx.MAC.begin(), ctx.MAC.end());
  event->fManagerID = static_cast<uint32_t>(ctx.ManagerID);
  event->fAccountID = account->fAccountId;
  event->fEventID = r.NextEventId();
  const int32_t eventId = event->fEventID;
  r.fEvents.Add(created.release());

  const int32_t result = PrepareIPRResponse(r, kCommandReport,
                                            PrepareConfirmEventReport(r, *account, event),
                                            ctx.Version, account, ctx.ManagerID);

  // The description as the panel sent it (8-bit text), completed with the event's folder
  // and the local names of its files; the host receives it in that form.
  foundation::TMemoryStream description(std::string_view(
      reinterpret_cast<const char*>(event->fOQ50PURLList.data()), event->fOQ50PURLList.size()));
  receiver::THVXOQ50P video(description);
  video.ItemFileList().EventID = event->fEventID;
  platform::Guid& guid = video.ItemFileList().EventGUID;
  guid.D1 = event->fEventGUID.D1;
  guid.D2 = event->fEventGUID.D2;
  guid.D3 = event->fEventGUID.D3;
  std::copy(std::begin(event->fEventGUID.D4), std::end(event->fEventGUID.D4), guid.D4);
  video.SetIPAddress(DottedAddress(account->fLastIPAddress));
  std::string folder;
  r.GetVideoDownloadFolder(&account->fAccountNo, video.ZoneNo(), folder, platform::Now());
  video.SetRootDir(folder);
  r.SetVideoFileNames(folder, &account->fAccountNo, &video.ItemFileList(), video.ItemDateTime());
  const foundation::AnsiString text = foundation::ToAnsi(video.toJsonString());
  event->fOQ50PURLList.assign(text.begin(), text.end());

  // The queue may report and drop the event at once: it is not touched afterwards.
  if (r.QueueEventForOutput(event, account->fRegistrationType, true, true) == HVNET_S_OK) {
    account->fLastSequenceNo = sequence;
    if (!ctx.Frame.empty()) RememberTakenReport(*account, ctx.Digest(), echo);
    r.InsertAccountOQ50PEvent(account->fAccountId, account->fAccountNo, video.ZoneNo(),
                              kReceiverEventVideoVerification);
  }
  // The download's thread posts its own notices of this event to the host: the host hears
  // of the event before them.
  r.FlushHostBatchHeld();
  r.DownloadOQ50PVideoFiles(video, std::vector<uint8_t>(account->fLastIPAddress.begin(),
                                                        account->fLastIPAddress.end()));

  DriverLogFormat(kLogLevelInfo, "HandleEventReportingOQ50P: END - EventID = %d", eventId);
  return result;
}

}  // namespace ipr
