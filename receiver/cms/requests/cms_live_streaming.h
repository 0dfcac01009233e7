// The central station's live-streaming request (the driver's thread message 1335): the
// receiver asks the stored video-verification event's device for its live playlist and
// passes it on. The first reply (0x02002A01, no data) goes out at once; the second carries
// the "LiveStreaming" document ("File"/"m3u8", each line followed by CR LF, and
// "Proxy"/"URL" while the video proxy runs) or a failure of the device as a CMS code.
//
// Each request keeps its own identifiers and its own copy of the event's description, so
// an answer goes out with the operator, account, zone and time of the request it answers,
// and an event that leaves the list while its fetch runs frees nothing in use. A second
// reply goes out only while the operator who asked still holds the session and the data
// module runs (the driver sends a reply to whoever holds the channel); else it is dropped
// with a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "platform/clock.h"
#include "receiver/cms/cms_host_records.h"
#include "receiver/datamodule/sm_thread.h"

namespace receiver {

class TDMHalvionReceiver;
class TVideoProxyServer;

namespace cms_live_result {
inline constexpr int32_t kAccepted = 0x02002A01;
inline constexpr int32_t kDone = 0x02002A00;
inline constexpr int32_t kFailure = static_cast<int32_t>(0x82002A19u);
inline constexpr int32_t kStartFailed = static_cast<int32_t>(0x82002A17u);
}  // namespace cms_live_result

// The device's code as the CMS code of the second reply: 0x80040000 (invalid playlist)
// 0x82002A18, 0x80040001 (device session) 0x82002A14, 0x80040003 (video on demand disabled)
// 0x82002A20, 0x80040005 (device's internal error) 0x82002A17, any other 0x82002A19.
int32_t LiveStreamingErrorResult(int32_t DeviceCode);

// The "LiveStreaming" document of a playlist's lines; ProxyURL empty: no "Proxy" section.
// False, with Document empty, when the document would not fit one frame of the CMS link.
bool LiveStreamingDocument(const std::vector<std::string>& Lines, const std::string& ProxyURL,
                           std::string& Document);

struct TCMSLiveStreamingCalls {
  TCMSGetFn<TCMSLiveStreamingCommandRequestRecord> GetLiveStreaming = nullptr;
  TCMSSendFn<TCMSLiveStreamingCommandRequestReplyRecord> SendLiveStreaming = nullptr;
};

// The exports of the linked libHVNET.so.
const TCMSLiveStreamingCalls& LinkedCMSLiveStreamingCalls();

// Main thread only. The device's answers arrive through the video client's main-thread
// executor, which the data module sets at its start.
class TCMSLiveStreamingHandler {
 public:
  // Proxy: the live-video proxy whose URL the reply names while it runs (may be null).
  TCMSLiveStreamingHandler(TDMHalvionReceiver& DM, std::shared_ptr<TVideoProxyServer> Proxy,
                           const TCMSLiveStreamingCalls& Calls = LinkedCMSLiveStreamingCalls());
  ~TCMSLiveStreamingHandler();  // Stop
  TCMSLiveStreamingHandler(const TCMSLiveStreamingHandler&) = delete;
  TCMSLiveStreamingHandler& operator=(const TCMSLiveStreamingHandler&) = delete;

  // True when Msg was the live-streaming request (answered here).
  bool Handle(const TDMMessage& Msg);
  // Starts one request: 0x02002A01 when the fetch runs; 0x82002A02 for another operator
  // than the session's, 0x82002A16 without a stored event, E_FAIL without the event's
  // account, 0x82002A17 when the fetch cannot start.
  int32_t CMSLiveStreamingCommand(int32_t OperatorID, uint32_t AccountNo, platform::DateTime Datetime,
                                  uint16_t ZoneNo);
  // The second reply, sent only while OperatorID holds the session and the module runs.
  void CMSLiveStreamingReply(int32_t OperatorID, uint32_t AccountNo, uint16_t ZoneNo, platform::DateTime Datetime,
                             const std::string& Data, int32_t ResultCode);
  // Ends the fetches that still run (their answers are not sent) and frees their copies.
  void Stop();
  // Requests whose answer has not come yet.
  size_t Pending() const;

 private:
  struct TTask;
  void Complete(TTask& Task, const foundation::TMemoryStream& Playlist);
  void Failed(TTask& Task, int32_t DeviceCode);
  // The task has answered: it is freed on a later turn of the main thread (its fetch's
  // worker is still inside the callback now).
  void Answered(TTask& Task);
  void FreeAnswered();

  TDMHalvionReceiver& FDM;
  std::shared_ptr<TVideoProxyServer> FProxy;
  TCMSLiveStreamingCalls FCalls;
  std::vector<std::unique_ptr<TTask>> FTasks;
  std::shared_ptr<int> FLife = std::make_shared<int>(0);  // posted tasks run only while it lives
};

// The live-streaming request ahead of the handlers already in Slots.CMSRequest; its fetches
// end in Slots.StopLiveStreamingTask, ahead of what that slot already does.
void ConnectCMSLiveStreaming(TDMHalvionReceiver& DM, std::shared_ptr<TVideoProxyServer> Proxy,
                             const TCMSLiveStreamingCalls& Calls = LinkedCMSLiveStreamingCalls());

}  // namespace receiver
