// Video-verification events end to end: the driver with a real WAN listener of the network
// library on 127.0.0.1, a host thread as the receiver program has, the simulated panel IP
// module reporting a video-verification event over UDP, and the simulated video device
// serving the recorded files over HTTP. The driver acknowledges the report, hands the
// host the event with its folder and file names, downloads the files into that folder and
// tells the host (1179, 1180, 1181).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "driver/event_queue.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/security_profiles.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/video_support.h"
#include "platform/thread_messages.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/ip_module_video.h"
#include "tools/peers/video_device_sim.h"

namespace video_reports_e2e_test {

using namespace std::chrono_literals;
using namespace video_test;
constexpr auto kLimit = 60s;
constexpr char kDownloadPath[] = "/recording/download";

// The host program's thread: starts a newly configured WAN, removes a download manager
// when its downloads are over (as the receiver program does) and records every message.
class HostThread : public hvnet_test::HostThread {
 public:
  HostThread() : hvnet_test::HostThread(kLimit) {}
  ~HostThread() override { Stop(); }

  // The message of that number after `skip` earlier ones, counted from the first message.
  std::optional<platform::ThreadMessage> WaitFor(uint32_t number, size_t skip = 0) {
    std::optional<platform::ThreadMessage> found;
    WaitUntilReceived([&](const auto& received) {
      size_t seen = 0;
      for (const auto& m : received)
        if (m.message == number && seen++ == skip) {
          found = m;
          return true;
        }
      return false;
    });
    return found;
  }
  std::vector<int32_t> Removed() {
    std::lock_guard lock(mutex_);
    return removed_;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    TNRX840* receiver = ReceiverSingleton();
    if (msg.message == WM_WANConfigured && msg.lParam == 1 && receiver != nullptr)
      receiver->StartWAN();
    if (msg.message == WM_VideoDownloadDone && msg.lParam == -1 && receiver != nullptr) {
      const int32_t eventId = static_cast<int32_t>(msg.wParam);
      const bool removed = receiver->RemoveFileManager(eventId) == HVNET_S_OK;
      std::lock_guard lock(mutex_);
      if (removed) removed_.push_back(eventId);
    }
  }

 private:
  std::vector<int32_t> removed_;
};

class VideoReportsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Listening()) << device_.Error();
    receiver_ = hvnet_test::InitReceiver(host_, u"receiver-pass");
    ASSERT_NE(receiver_, nullptr);
    const std::u16string root(root_.Path().begin(), root_.Path().end());
    receiver_->ConfigureHVNETVideoDownloadSettings(root.c_str());
    hvnet_test::AddDefaultProfile(*receiver_);
    wanPort_ = hvnet_test::StartLoopbackWAN(*receiver_, host_);
    ASSERT_NE(wanPort_, 0);

    options_.password = "receiver-pass";
    module_ = std::make_unique<peers::IpModuleSim>(options_);
    std::string error;
    ASSERT_TRUE(module_->Open("127.0.0.1", wanPort_, &error)) << error;
    ASSERT_TRUE(module_->Register(kLimit, &error)) << error;
  }
  void TearDown() override {
    module_.reset();
    FreeHVNET();
  }

  // The host's copy of a new event, as the receiver program fetches it.
  std::optional<TReportingEventWithStatus> FetchEvent(int32_t eventId) {
    TReportingEventWithStatus record{};
    record.ReportingEvent.EventID = eventId;
    if (receiver_->GetEventWithStatus(&record) != HVNET_S_OK) return std::nullopt;
    return record;
  }

  // The download messages of one event, in order.
  std::vector<std::string> VideoTexts(int32_t eventId) {
    std::vector<std::string> texts;
    for (const auto& m : host_.Received())
      if (std::string t = VideoMessageText(m, eventId); !t.empty()) texts.push_back(t);
    return texts;
  }
  bool WaitForDownloadsEnd(int32_t eventId) {
    return host_.WaitUntilReceived([&](const auto& received) {
      return std::any_of(received.begin(), received.end(),
                         [&](const auto& m) { return VideoMessageText(m, eventId) == "done -1"; });
    });
  }

  hvnet_test::TempFolder root_;
  peers::VideoDeviceSim device_;
  HostThread host_;
  TNRX840* receiver_ = nullptr;
  uint16_t wanPort_ = 0;
  peers::IpModuleSimOptions options_;
  std::unique_ptr<peers::IpModuleSim> module_;
};

TEST_F(VideoReportsEndToEnd, TheEventIsAcknowledgedNamedAndItsFilesDownloaded) {
  const std::string clip = Content("clip", 250000);
  device_.AddFile("clip.mp4", clip);
  device_.AddFile("snap.jpg", Content("snap", 4000));
  const std::string description =
      Description(device_.Port(), kDownloadPath, 5, 1709820290 /* 2024-03-07 14:04:50 */,
                  {{"360pMP4", "clip.mp4", 250000, "/etc/passwd"},
                   {"JPG", "snap.jpg", 4000, "../../snap.JPG"},
                   {"JPG/../../..", "snap.jpg", 4000, "../../evil.JPG"}});

  std::string error;
  const auto reply = peers::ReportVideoEvent(*module_, 21, description, kLimit, &error);
  ASSERT_TRUE(reply) << error;
  EXPECT_EQ(reply->command, 1);
  EXPECT_EQ(reply->subCommand, 1);  // ACK
  ASSERT_EQ(reply->body.size(), 8u);  // T, the sequence number, format id 0, no raw event
  EXPECT_EQ(reply->body[4] | (reply->body[5] << 8), 21);
  EXPECT_EQ(reply->body[6] | (reply->body[7] << 8), 0);

  const auto added = host_.WaitFor(WM_NewEvent);
  ASSERT_TRUE(added);
  const auto eventId = static_cast<int32_t>(added->wParam);
  const auto record = FetchEvent(eventId);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ReportingEvent.IsOQ50PMessage, 1);
  EXPECT_EQ(record->ReportingEvent.EventSequence, 21);
  const auto size = static_cast<size_t>(record->ReportingEvent.OQ50P_SizeURLData);
  ASSERT_LE(size, sizeof record->ReportingEvent.OQ50PURLData);
  const Json stored = Json::parse(std::string(
      reinterpret_cast<const char*>(record->ReportingEvent.OQ50PURLData), size));

  // The folder of the event below the root, named by account, zone and time of report.
  const std::string folder = stored["ROOTDIR"].get<std::string>();
  const std::string prefix = root_.Path() + "/A1234/Z005/";
  ASSERT_EQ(folder.rfind(prefix, 0), 0u) << folder;
  ASSERT_EQ(folder.size(), prefix.size() + 20);  // dd_mm_yyyy_hh_nn_ss/
  EXPECT_EQ(folder.back(), '/');
  const auto& files = stored["FILES"];
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["HRVS7FILENAME"], folder + "/A1234_D07032024_T140450_00.MP4");
  EXPECT_EQ(files[1]["HRVS7FILENAME"], folder + "/A1234_D07032024_T140450_01.JPG");
  EXPECT_EQ(files[2]["HRVS7FILENAME"], "");  // its type would lead out of the folder
  EXPECT_EQ(stored["ZONE"], 5);
  EXPECT_EQ(stored["DWND_API"], kDownloadPath);

  ASSERT_TRUE(WaitForDownloadsEnd(eventId));
  const auto texts = VideoTexts(eventId);
  EXPECT_EQ(WithoutProgress(texts), (std::vector<std::string>{"done 1", "done 0", "done -1"}));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "progress 100"), texts.end());
  EXPECT_EQ(ReadFile(folder + "A1234_D07032024_T140450_00.MP4"), clip);
  EXPECT_EQ(ReadFile(folder + "A1234_D07032024_T140450_01.JPG"), Content("snap", 4000));
  const std::string relative = folder.substr(root_.Path().size() + 1);
  EXPECT_EQ(FilesBelow(root_.Path()),
            (std::set<std::string>{relative + "A1234_D07032024_T140450_00.MP4",
                                   relative + "A1234_D07032024_T140450_01.JPG"}));
  // The host removed the manager on 1180 with -1 (before it recorded that message).
  const auto removed = host_.Removed();
  EXPECT_NE(std::find(removed.begin(), removed.end(), eventId), removed.end());
  TGUID guid{};
  EXPECT_EQ(receiver_->GetFileManagerEventGUID(eventId, &guid), HVNET_E_FAIL);

  // The same report again is answered without an event and taken no further.
  const auto again = peers::ReportVideoEvent(*module_, 21, description, kLimit, &error, 8);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->subCommand, 1);
  EXPECT_TRUE(again->body.empty());
  EXPECT_EQ(device_.RequestsTo(kDownloadPath).size(), 2u);
  EXPECT_FALSE(FetchEvent(eventId + 1));
}

TEST_F(VideoReportsEndToEnd, ADeviceThatFailsIsReportedToTheHost) {
  device_.AddFile("snap.jpg", Content("snap", 4000));
  device_.AddFile("short.jpg", std::string(1999, 'x'));
  device_.Script(kDownloadPath, {peers::VideoDeviceAnswer::Status(503)});
  const std::string description =
      Description(device_.Port(), kDownloadPath, 9, 1709820290,
                  {{"JPG", "snap.jpg", 4000, ""}, {"JPG", "short.jpg", 1999, ""}});
  std::string error;
  ASSERT_TRUE(peers::ReportVideoEvent(*module_, 3, description, kLimit, &error)) << error;
  const auto added = host_.WaitFor(WM_NewEvent);
  ASSERT_TRUE(added);
  const auto eventId = static_cast<int32_t>(added->wParam);
  ASSERT_TRUE(WaitForDownloadsEnd(eventId));
  EXPECT_EQ(WithoutProgress(VideoTexts(eventId)),
            (std::vector<std::string>{"failed 503", "done 0", "failed -1", "done -1"}));
}

}  // namespace video_reports_e2e_test
