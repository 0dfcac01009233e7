// The start of a video download can be taken over (tests and fuzz targets do, so that a
// video-verification report requests nothing over the network): the start function gets
// the address, port, scheme and path the web client would use, the manager stays with the
// driver, and the panel's video device hears nothing; without it the web client fetches.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/account_registry.h"
#include "driver/exports/host_messages.h"
#include "driver/tests/reporting_fixture.h"
#include "driver/testing/video_support.h"
#include "driver/video_downloads.h"
#include "common/video_client/oq50p_client.h"
#include "tools/peers/ip_module_video.h"
#include "tools/peers/video_device_sim.h"

namespace video_download_start_test {

using namespace std::chrono_literals;
using hvnet_test::ReportingFixture;

const std::string kAccountKey = "01234567890123456789012345678901";
constexpr char kDownloadPath[] = "/recording/download";

struct StartSeen {
  std::string address;
  int32_t port = 0;
  bool https = true;
  std::string path;
  int32_t eventId = 0;
};
std::mutex gSeenMutex;
std::vector<StartSeen> gSeen;

void RecordStart(receiver::THVXOQ50P& manager, const std::string& address, int32_t port,
                 bool https, const std::string& path) {
  std::lock_guard lock(gSeenMutex);
  gSeen.push_back({address, port, https, path, manager.ItemFileList().EventID});
}

// A download whose own thread reports its progress to the host at once, before the start
// returns.
TNRX840* gProgressReceiver = nullptr;
void ProgressAtOnce(receiver::THVXOQ50P& manager, const std::string&, int32_t, bool,
                    const std::string&) {
  const auto eventId = static_cast<uintptr_t>(manager.ItemFileList().EventID);
  std::thread([eventId] { gProgressReceiver->PostHostMessage(WM_VideoDownloadProgress, eventId, 0); })
      .join();
}

class VideoDownloadStart : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    ASSERT_TRUE(device_.Listening()) << device_.Error();
    device_.AddFile("snap.jpg", video_test::Content("snap.jpg", 3000));
    const std::u16string root(videos_.Path().begin(), videos_.Path().end());
    receiver_->ConfigureHVNETVideoDownloadSettings(root.c_str());
    auto* account = new TNXIPRAccount;
    account->fAccountId = 3;
    account->fMACAddress.assign(sim_.Options().mac.begin(), sim_.Options().mac.end());
    account->fAccountKey.assign(kAccountKey.begin(), kAccountKey.end());
    account->fAccountNo = {0x35, 0x79, 0x00, 0x00};
    receiver_->fAccounts.Add(account);
    std::lock_guard lock(gSeenMutex);
    gSeen.clear();
  }
  void TearDown() override {
    receiver_->FreeFileManagers();
    SetVideoDownloadStartFunction(nullptr);
    ReportingFixture::TearDown();
  }

  // A video-verification report of the device's recording; the driver answers it.
  void ReportVideo(uint16_t sequence) {
    const std::string description = video_test::Description(
        device_.Port(), kDownloadPath, 2, 1709820290, {{"JPG", "snap.jpg", 3000, "x"}});
    Deliver(sim_.BuildFrame(7, 0,
                            peers::VideoReportBody(ipr::GetLatestTimeStamp(*receiver_), sequence,
                                                   description),
                            2, std::vector<uint8_t>(kAccountKey.begin(), kAccountKey.end())));
    ASSERT_TRUE(TakeReply());
  }

  peers::VideoDeviceSim device_;
  hvnet_test::TempFolder videos_;
  peers::IpModuleSim sim_{peers::IpModuleSimOptions{}};
};

TEST_F(VideoDownloadStart, AStartFunctionStandsInForTheWebClient) {
  SetVideoDownloadStartFunction(&RecordStart);
  ReportVideo(1);
  {
    std::lock_guard lock(gSeenMutex);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].address, "127.0.0.1");
    EXPECT_EQ(gSeen[0].port, device_.Port());
    EXPECT_FALSE(gSeen[0].https);
    EXPECT_EQ(gSeen[0].path, kDownloadPath);
    // The manager is the driver's as with the web client: the host finds it by its event.
    TGUID guid{};
    EXPECT_EQ(receiver_->GetFileManagerEventGUID(gSeen[0].eventId, &guid), HVNET_S_OK);
  }
  EXPECT_FALSE(device_.WaitForRequests(1, 500ms));

  // Without it the web client fetches the files from the device.
  SetVideoDownloadStartFunction(nullptr);
  ReportVideo(2);
  EXPECT_TRUE(device_.WaitForRequests(1, 20s));
  std::lock_guard lock(gSeenMutex);
  EXPECT_EQ(gSeen.size(), 1u);
}

TEST_F(VideoDownloadStart, TheHostHearsOfTheEventBeforeItsDownloadsProgress) {
  gProgressReceiver = receiver_.get();
  SetVideoDownloadStartFunction(&ProgressAtOnce);
  ReportVideo(1);
  std::vector<uint32_t> notices;
  for (const auto& m : HostMessages())
    if (m.message == WM_NewEvent || m.message == WM_VideoDownloadProgress) notices.push_back(m.message);
  EXPECT_EQ(notices, (std::vector<uint32_t>{WM_NewEvent, WM_VideoDownloadProgress}));
}

}  // namespace video_download_start_test
