// The live-streaming request on the data module (stand-ins of the driver's two CMS exports)
// against the simulated video device: the accepted first reply, the second reply with the
// filtered playlist and the proxy's URL while the proxy runs, the device's failures, the
// refusals, overlapping requests answered each with its own identifiers, an event that
// leaves the list while its fetch runs, answers dropped after the session ended. The
// pieces of the reply: the playlist document and the device's codes as CMS codes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/records/cms_data.h"
#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_live_streaming.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/video/video_event_finder.h"
#include "receiver/cms/video/video_proxy.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_account.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/video_device_sim.h"

namespace cms_live_streaming_test {

using namespace receiver;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(CMSLiveStreamingDocument, PlaylistLinesEndInCRLFAndTheProxyOnlyWhenItRuns) {
  const std::vector<std::string> lines = {"#EXTM3U", "#EXT-X-STREAM-INF:BANDWIDTH=256000", "360p_256/index.m3u8"};
  for (const char* proxy : {"HTTP://127.0.0.1:8080", ""}) {
    SCOPED_TRACE(proxy);
    std::string document;
    ASSERT_TRUE(LiveStreamingDocument(lines, proxy, document));
    TCMSxml in(cms_root::kLiveStreaming);
    in.SetText(document);
    EXPECT_EQ(in.ReadString(cms_section::kFile, cms_key::kM3u8, "?"),
              "#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=256000\r\n360p_256/index.m3u8\r\n");
    EXPECT_EQ(in.ReadString(cms_section::kProxy, cms_key::kURL, "none"), *proxy == '\0' ? std::string("none") : std::string(proxy));
  }
  // A playlist beyond one frame of the link is no document.
  std::string document = "x";
  EXPECT_FALSE(LiveStreamingDocument(std::vector<std::string>(1, std::string(kMaxCMSPayload, 'a')), "", document));
  EXPECT_TRUE(document.empty());
}

TEST(CMSLiveStreamingDocument, DeviceFailuresBecomeTheirCMSCodes) {
  const std::pair<uint32_t, uint32_t> table[] = {
      {0x80040000u, 0x82002A18u}, {0x80040001u, 0x82002A14u}, {0x80040003u, 0x82002A20u},
      {0x80040005u, 0x82002A17u}, {0x80040002u, 0x82002A19u}, {0x82002A00u, 0x82002A19u},
      {0x80004005u, 0x82002A19u}};
  for (const auto& [device, cms] : table)
    EXPECT_EQ(static_cast<uint32_t>(LiveStreamingErrorResult(static_cast<int32_t>(device))), cms) << std::hex << device;
}

// ---- the request on the data module

constexpr uint32_t kAccount = 0x0123;
constexpr uint8_t kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
constexpr int32_t kOperator = 7;
// 0x80040003, the device's "video on demand disabled", as its JSON answer carries it.
constexpr const char* kVideoOnDemandDisabled = "{\"ResultCode\":-2147221501,\"ResultStr\":\"disabled\"}";

struct TReply {
  TCMSLiveStreamingCommandRequestReplyRecord Record{};
  bool HasData = false;
  std::string Text;
};

// What the stand-ins hand over and keep.
TCMSLiveStreamingCommandRequestRecord gRequest{};
std::vector<TReply> gReplies;

int32_t GetLiveStreaming(uint32_t, TCMSLiveStreamingCommandRequestRecord* r) {
  *r = gRequest;
  return 0;
}
int32_t SendLiveStreaming(const TCMSLiveStreamingCommandRequestReplyRecord* r) {
  TReply reply;
  reply.Record = *r;
  reply.Record.data = nullptr;
  reply.HasData = r->data != nullptr && r->dataLength > 0;
  if (reply.HasData) CMSDataToStr(r->data->Bytes, r->data->Length, reply.Text);
  gReplies.push_back(std::move(reply));
  return 0;
}

class CMSLiveStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    gRequest = {};
    gReplies.clear();
    ASSERT_TRUE(device_.Listening()) << device_.Error();
    root_ = test_installation::MakeTestInstallation("cms_live");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst" / "Logs");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
    s.SrvListeningAddress = "127.0.0.1";
    s.VideoDownloadLocation = (root_ / "Video").string();
    proxy_ = ConnectVideoProxy(*dm_);
    handler_ = std::make_unique<TCMSLiveStreamingHandler>(*dm_, proxy_,
                                                          TCMSLiveStreamingCalls{GetLiveStreaming, SendLiveStreaming});
    dm_->SetCMSSessionOperatorID(kOperator);
    dm_->HVXReceiverAccountList()->Add(ip_account::NewIPAccount(kMac));
  }
  void TearDown() override {
    handler_.reset();
    dm_->DataModuleDestroy();
    dm_.reset();
    fs::remove_all(root_);
  }

  // A stored video-verification event of the device (a folder outside the video folder: the
  // live stream reads nothing there).
  void AddEvent(int32_t id, const std::string& accountText, int zone, platform::DateTime reported) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = id;
    event->IsOQ50PEvent = true;
    foundation::TMemoryStream mac(std::string(reinterpret_cast<const char*>(kMac), 6));
    event->ReceivedFrom = MACAddressStreamToStr(&mac);
    event->EventReportDateTime = reported;
    THVXOQ50P& video = event->HVXOQ50P();
    video.SetAccountNo(accountText);
    video.SetZoneNo(zone);
    video.SetRootDir((root_ / "elsewhere").string());
    video.SetWebPort(device_.Port());
    video.SetLivestreamSessionKey(peers::VideoDeviceOptions().session_key);
    std::lock_guard lock(ReceiverListsLock);
    dm_->HVXReceiverEventList()->Add(std::move(event));
  }
  // The request as the host thread hands it over; the first reply's code.
  int32_t Ask(uint32_t account, uint16_t zone, platform::DateTime when, int32_t op = kOperator) {
    gRequest = TCMSLiveStreamingCommandRequestRecord{op, account, 0, zone, when};
    const size_t before = gReplies.size();
    EXPECT_TRUE(handler_->Handle(TDMMessage{WM_CMSLiveStreamingCommandRequest, 9, 0}));
    if (gReplies.size() != before + 1) {
      ADD_FAILURE() << "no first reply";
      return 1;
    }
    const TReply& first = gReplies.back();
    EXPECT_FALSE(first.HasData);
    EXPECT_EQ(first.Record.operatorID, op);
    EXPECT_EQ(first.Record.accountNo, account);
    EXPECT_EQ(first.Record.zoneNo, zone);
    EXPECT_EQ(first.Record.datetime, when);
    return first.Record.resultCode;
  }
  // Runs the main thread until every fetch has answered.
  bool Answered() {
    return main_.ProcessUntil([this] { return handler_->Pending() == 0; }, 20000);
  }
  // The playlist the device's variant of 256 kbit/s becomes, each line ending in CR LF.
  std::string ExpectedPlaylist() const {
    return "#EXTM3U\r\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\r\nhttp://127.0.0.1:" +
           std::to_string(device_.Port()) + "/hls/360p_256/index.m3u8\r\n";
  }
  // The reply's document read as the central station reads it: Section/Key, or "<none>".
  static std::string Read(const TReply& reply, const char* section, const char* key) {
    TCMSxml doc(cms_root::kLiveStreaming);
    doc.SetText(reply.Text);
    return doc.ReadString(section, key, "<none>");
  }

  peers::VideoDeviceSim device_;
  fs::path root_;
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::shared_ptr<TVideoProxyServer> proxy_;
  std::unique_ptr<TCMSLiveStreamingHandler> handler_;
};

TEST_F(CMSLiveStreaming, TheSecondReplyHoldsTheFilteredPlaylistAndTheProxyOnlyWhileItRuns) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t);
  ASSERT_TRUE(proxy_->Start("127.0.0.1", 0));
  for (bool proxyOn : {true, false}) {
    SCOPED_TRACE(proxyOn ? "proxy on" : "proxy off");
    if (!proxyOn) proxy_->Stop();
    gReplies.clear();
    ASSERT_EQ(Ask(kAccount, 0x0103, t + 5.0 / 86400), cms_live_result::kAccepted);
    ASSERT_TRUE(Answered());
    ASSERT_EQ(gReplies.size(), 2u);
    const TReply& second = gReplies[1];
    EXPECT_EQ(second.Record.resultCode, cms_live_result::kDone);
    EXPECT_EQ(second.Record.zoneNo, 0x0103);
    EXPECT_EQ(Read(second, cms_section::kFile, cms_key::kM3u8), ExpectedPlaylist());
    EXPECT_EQ(Read(second, cms_section::kProxy, cms_key::kURL),
              proxyOn ? "HTTP://127.0.0.1:" + std::to_string(proxy_->Port()) : std::string("<none>"));
  }
  // The device was asked for its live playlist with the event's session key.
  const auto asked = device_.RequestsTo("/hls/vod.m3u8");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].body.find(peers::VideoDeviceOptions().session_key), std::string::npos);
}

TEST_F(CMSLiveStreaming, DeviceFailuresAndRefusalsBecomeTheirCMSCodesWithoutData) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t);
  AddEvent(2, "0999", 1, t);  // no account of that number
  std::string huge;
  for (int i = 0; i < 9000; ++i) huge += "#EXTM3U" + std::string(120, 'x') + "\n";
  huge += "#EXT-X-STREAM-INF:BANDWIDTH=256000\n360p_256/index.m3u8\n";
  struct TDeviceCase {
    const char* what;
    peers::VideoDeviceAnswer answer;
    int32_t result;
  };
  const TDeviceCase devices[] = {
      {"video on demand disabled", peers::VideoDeviceAnswer::Body(kVideoOnDemandDisabled),
       static_cast<int32_t>(0x82002A20u)},
      {"an HTTP error status", peers::VideoDeviceAnswer::Status(500), cms_live_result::kFailure},
      {"a playlist without a stream (E_FAIL)", peers::VideoDeviceAnswer::Body("#EXTM3U\n"), cms_live_result::kFailure},
      {"a playlist larger than one CMS frame", peers::VideoDeviceAnswer::Body(huge), cms_live_result::kFailure},
  };
  for (const TDeviceCase& c : devices) {
    SCOPED_TRACE(c.what);
    gReplies.clear();
    device_.Script("/hls/vod.m3u8", {c.answer});
    ASSERT_EQ(Ask(kAccount, 3, t), cms_live_result::kAccepted);
    ASSERT_TRUE(Answered());
    ASSERT_EQ(gReplies.size(), 2u);
    EXPECT_EQ(gReplies[1].Record.resultCode, c.result);
    EXPECT_FALSE(gReplies[1].HasData);
  }
  struct TRefusal {
    const char* what;
    uint32_t account;
    uint16_t zone;
    int32_t op;
    int32_t result;
  };
  const TRefusal refusals[] = {
      {"another operator than the session's", kAccount, 3, kOperator + 1, cms_result::kInvalidSession},
      {"no event of that zone", kAccount, 4, kOperator, cms_video_result::kVideoEventNotFound},
      {"no account of the event's sender", 0x0999, 1, kOperator, cms_video_result::kFail},
  };
  const size_t asked = device_.Requests().size();
  for (const TRefusal& c : refusals) {
    SCOPED_TRACE(c.what);
    gReplies.clear();
    EXPECT_EQ(Ask(c.account, c.zone, t, c.op), c.result);
    main_.ProcessUntil([] { return false; }, 50);
    EXPECT_EQ(gReplies.size(), 1u);
  }
  EXPECT_EQ(device_.Requests().size(), asked);
}

// Each request answers with its own operator, account, zone and time, also when a later
// request was made before the device answered the earlier one.
TEST_F(CMSLiveStreaming, OverlappingRequestsEachGetTheirOwnIdentifiersBack) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t);
  AddEvent(2, "0123", 4, t + 1);
  ASSERT_EQ(Ask(kAccount, 3, t), cms_live_result::kAccepted);
  ASSERT_EQ(Ask(kAccount, 4, t + 1), cms_live_result::kAccepted);
  ASSERT_TRUE(Answered());
  ASSERT_EQ(gReplies.size(), 4u);
  std::set<std::pair<uint16_t, platform::DateTime>> answered;
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(gReplies[i].Record.resultCode, cms_live_result::kDone);
    EXPECT_EQ(gReplies[i].Record.operatorID, kOperator);
    EXPECT_EQ(gReplies[i].Record.accountNo, kAccount);
    answered.insert({gReplies[i].Record.zoneNo, gReplies[i].Record.datetime});
  }
  EXPECT_EQ(answered, (std::set<std::pair<uint16_t, platform::DateTime>>{{3, t}, {4, t + 1}}));
}

// The fetch works on a copy of the event's description: the event may leave the list (the
// list is trimmed, the event deleted) while the device has not answered yet.
TEST_F(CMSLiveStreaming, AnEventThatLeavesTheListWhileItsFetchRunsStillAnswers) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t);
  device_.Script("/hls/vod.m3u8", {peers::VideoDeviceAnswer::Delayed(300ms)});
  ASSERT_EQ(Ask(kAccount, 3, t), cms_live_result::kAccepted);
  {
    std::lock_guard lock(ReceiverListsLock);
    dm_->HVXReceiverEventList()->DeleteItem(1);
    ASSERT_EQ(dm_->HVXReceiverEventList()->Count(), 0);
  }
  ASSERT_TRUE(Answered());
  ASSERT_EQ(gReplies.size(), 2u);
  EXPECT_EQ(gReplies[1].Record.resultCode, cms_live_result::kDone);
  EXPECT_EQ(Read(gReplies[1], cms_section::kFile, cms_key::kM3u8), ExpectedPlaylist());
}

// The driver sends a reply to whoever holds the channel: an answer that comes after the
// asking operator's session ended is dropped, also when another operator holds it now.
TEST_F(CMSLiveStreaming, AnAnswerAfterTheOperatorsSessionEndedIsDropped) {
  const platform::DateTime t = platform::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  AddEvent(1, "0123", 3, t);
  for (int32_t holder : {-1, kOperator + 1}) {
    SCOPED_TRACE(holder);
    dm_->SetCMSSessionOperatorID(kOperator);
    gReplies.clear();
    ASSERT_EQ(Ask(kAccount, 3, t), cms_live_result::kAccepted);
    dm_->SetCMSSessionOperatorID(holder);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(gReplies.size(), 1u);
  }
  // A fetch still running at the stop ends without an answer.
  dm_->SetCMSSessionOperatorID(kOperator);
  gReplies.clear();
  device_.Script("/hls/vod.m3u8", {peers::VideoDeviceAnswer::Delayed(300ms)});
  ASSERT_EQ(Ask(kAccount, 3, t), cms_live_result::kAccepted);
  handler_->Stop();
  EXPECT_EQ(handler_->Pending(), 0u);
  main_.ProcessUntil([] { return false; }, 500);
  EXPECT_EQ(gReplies.size(), 1u);
}

}  // namespace cms_live_streaming_test
