// The video downloads of the driver: event folders and file names below the download
// root, the progress percentage, and the download managers fetching from the simulated
// video device while the host is told by thread messages 1179, 1180 and 1181.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/video_support.h"
#include "driver/video_downloads.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/guid.h"
#include "common/video_client/oq50p_client.h"
#include "tools/peers/video_device_sim.h"

namespace video_downloads_test {

using namespace video_test;
using peers::VideoDeviceAnswer;
using peers::VideoDeviceSim;
using receiver::THVXOQ50P;

constexpr char kDownloadPath[] = "/recording/download";
// Each byte contributes its two hexadecimal digits to the account text, so 0x35 0x79 appears as
// A3579 in folders and file names.
const std::vector<uint8_t> kAccountNo{0x35, 0x79};
const std::vector<uint8_t> kLoopback{127, 0, 0, 1};

// The two times differ by 19 seconds, so a result shows which one was used: 14_05_09 belongs in
// the folder name and 140450 in the file names.
platform::DateTime ReportTime() { return platform::EncodeDateTime(2024, 3, 7, 14, 5, 9); }
platform::DateTime ItemTime() { return platform::EncodeDateTime(2024, 3, 7, 14, 4, 50); }

class VideoDownloads : public ::testing::Test {
 protected:
  // The test thread plays the host. Its message queue has to exist before the driver is given this
  // thread's id, because the download messages are posted there and the tests read them back from
  // the same thread.
  void SetUp() override {
    platform::EnsureMessageQueue();
    receiver_ = std::make_unique<TNRX840>();
    receiver_->fClientThreadID = platform::CurrentThreadId();
    root_ = dir_.Path() + "/Video";
    const std::u16string root(root_.begin(), root_.end());
    receiver_->ConfigureHVNETVideoDownloadSettings(root.c_str());
    ASSERT_TRUE(sim_->Listening()) << sim_->Error();
  }
  // The driver goes first, since freeing it ends downloads that may still post to this thread's
  // queue; only then is the queue closed.
  void TearDown() override {
    receiver_.reset();
    platform::CloseMessageQueue();
  }

  // The description of one event as the driver completes it: folder, names, id and GUID.
  std::unique_ptr<THVXOQ50P> Source(int32_t eventId, const std::vector<DescribedFile>& files,
                                    int port = -1, const std::string& api = kDownloadPath) {
    // A negative port selects the current simulator's own port. It is read here, so a test that
    // replaces sim_ must do so before calling Source.
    auto video = std::make_unique<THVXOQ50P>(Description(
        port < 0 ? sim_->Port() : port, api, 5, 1709820290 /* 2024-03-07 14:04:50 */, files));
    // The event id is the key for everything that follows: the wParam filter in RunToEnd, the GUID
    // lookup and the removal of the manager all use it.
    video->ItemFileList().EventID = eventId;
    video->ItemFileList().EventGUID = platform::CreateGuid();
    std::string folder;
    // The folder is built from the time of the report and the names below from the item's own
    // time, so the folder must be known before SetVideoFileNames can put it in front of each name.
    receiver_->GetVideoDownloadFolder(&kAccountNo, video->ZoneNo(), folder, ReportTime());
    video->SetRootDir(folder);
    EXPECT_EQ(receiver_->SetVideoFileNames(folder, &kAccountNo, &video->ItemFileList(),
                                           video->ItemDateTime()),
              HVNET_S_OK);
    return video;
  }

  // The download messages of one event up to 1180 with -1 (the last one).
  std::vector<std::string> RunToEnd(int32_t eventId) {
    std::vector<std::string> texts;
    platform::ThreadMessage msg;
    // The 60 seconds apply to each message, not to the whole run. On a timeout the loop ends and
    // returns what was collected, so a missing completion shows up as a failed comparison instead
    // of a hang.
    while (hvnet_test::WaitForHostMessage(msg, std::chrono::seconds(60))) {
      const std::string text = VideoMessageText(msg, eventId);
      // Messages that give no text for this event are taken off the queue and dropped.
      if (text.empty()) continue;
      texts.push_back(text);
      if (text == "done -1") break;
    }
    return texts;
  }

  std::string EventFolder() const { return root_ + "/A3579/Z005/07_03_2024_14_05_09/"; }

  hvnet_test::TempFolder dir_;
  std::string root_;
  // Held by pointer so that a test can swap in a fresh device between cases; it is already
  // constructed when SetUp checks that it listens.
  std::unique_ptr<VideoDeviceSim> sim_ = std::make_unique<VideoDeviceSim>();
  std::unique_ptr<TNRX840> receiver_;
};

TEST_F(VideoDownloads, EventFoldersAndFileNames) {
  // The rows fix these rules: a trailing slash on the root makes no difference, zones are padded
  // to three digits but not cut (5 gives Z005, 2500 gives Z2500), the digit A is written as 0
  // while B stays (0x1A 0x2B gives 102B), and only the first two account bytes count.
  struct FolderCase {
    std::string root;
    std::vector<uint8_t> account;
    int32_t zone;
    std::string folder;
  } folders[] = {
      {"/data/Video", {0x35, 0x79}, 5, "/data/Video/A3579/Z005/07_03_2024_14_05_09/"},
      {"/data/Video/", {0x35, 0x79}, 2500, "/data/Video/A3579/Z2500/07_03_2024_14_05_09/"},
      {"/data/Video", {0x1A, 0x2B}, 17, "/data/Video/A102B/Z017/07_03_2024_14_05_09/"},
      {"/data/Video", {0x12, 0x34, 0x56, 0x78}, 5, "/data/Video/A1234/Z005/07_03_2024_14_05_09/"},
  };
  for (const FolderCase& c : folders) {
    std::string folder;
    FormatVideoFolder(VideoAccountText(c.account), c.zone, c.root, folder, ReportTime());
    EXPECT_EQ(folder, c.folder);
  }

  // The root as the host gave it, without a trailing delimiter, stays so.
  std::string folder;
  receiver_->GetVideoDownloadFolder(&kAccountNo, 5, folder, ReportTime());
  EXPECT_EQ(folder, EventFolder());
  EXPECT_EQ(receiver_->fVideoDownloadDir, root_);
  // The folder still holds the result of the previous call, so the empty string proves that a
  // missing account clears the output and does not just leave it alone.
  receiver_->GetVideoDownloadFolder(nullptr, 5, folder, ReportTime());
  EXPECT_EQ(folder, "");

  // A type containing MP4 in either case gives the extension MP4, so x360pmp4y does too; other
  // accepted types are used as they stand, jpg staying lower case. The index has at least two
  // digits: 3 becomes 03, 123 stays 123. Types with a slash, a backslash or a line break are
  // refused.
  struct NameCase {
    int32_t index;
    std::string type;
    std::string name;  // empty: refused
  } names[] = {
      {3, "360pMP4", "A3579_D07032024_T140450_03.MP4"},
      {0, "JPG", "A3579_D07032024_T140450_00.JPG"},
      {1, "jpg", "A3579_D07032024_T140450_01.jpg"},
      {2, "x360pmp4y", "A3579_D07032024_T140450_02.MP4"},
      {123, "JPG", "A3579_D07032024_T140450_123.JPG"},
      {4, "../../../../etc/cron.d/x", ""},
      {5, "JPG/x", ""},
      {6, "JPG\\x", ""},
      {7, std::string("JP\nG"), ""},
  };
  for (const NameCase& c : names) {
    SCOPED_TRACE(c.type);
    // Starting from a non-empty value shows that a refused type empties the name.
    std::string name = "left";
    receiver_->MakeVideoFileName(EventFolder(), &kAccountNo, name, ItemTime(), c.index, c.type);
    // Two delimiters between folder and name, as the names are stored.
    EXPECT_EQ(name, c.name.empty() ? "" : EventFolder() + "/" + c.name);
  }
  EXPECT_TRUE(platform::FolderExists(EventFolder()));
  std::string name = "left";
  receiver_->MakeVideoFileName(EventFolder(), nullptr, name, ItemTime(), 0, "JPG");
  EXPECT_EQ(name, "");
  // Nothing but the event's folder was created.
  EXPECT_TRUE(FilesBelow(dir_.Path()).empty());
  // The iterator counts directories as well as files, so a folder created by one of the refused
  // types below the temporary root would raise the number.
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir_.Path()),
                          std::filesystem::recursive_directory_iterator()),
            4);  // Video, A3579, Z005 and the date folder
}

TEST_F(VideoDownloads, FileNamesOfAListAndABlankRoot) {
  receiver::THVXOQ50P_ItemFileList list;
  const char* types[] = {"JPG", "JPG", "360pMP4", "JPG"};
  for (const char* type : types) {
    auto* file = list.Add();
    file->FileType = type;
    file->FileName = "panel's name";
    file->Downloadable = true;
  }
  // Names are numbered by position in the list, not by how many were assigned: the skipped entry 1
  // leaves a gap, and the next names end in 02 and 03.
  list.Items(1)->Downloadable = false;
  EXPECT_EQ(receiver_->SetVideoFileNames(EventFolder(), &kAccountNo, nullptr, ItemTime()),
            HVNET_E_FAIL);
  EXPECT_EQ(receiver_->SetVideoFileNames(EventFolder(), &kAccountNo, &list, ItemTime()), HVNET_S_OK);
  EXPECT_EQ(list.Items(0)->FileName, EventFolder() + "/A3579_D07032024_T140450_00.JPG");
  EXPECT_EQ(list.Items(1)->FileName, "panel's name");  // not downloadable: kept
  EXPECT_EQ(list.Items(2)->FileName, EventFolder() + "/A3579_D07032024_T140450_02.MP4");
  EXPECT_EQ(list.Items(3)->FileName, EventFolder() + "/A3579_D07032024_T140450_03.JPG");

  // A blank root becomes the library's own folder (here the test program's, which holds
  // the driver's code) and keeps that value.
  receiver_->ConfigureHVNETVideoDownloadSettings(u"   ");
  std::string folder;
  receiver_->GetVideoDownloadFolder(&kAccountNo, 5, folder, ReportTime());
  EXPECT_EQ(receiver_->fVideoDownloadDir, platform::ExecutableFolder());
  EXPECT_EQ(folder, platform::ExecutableFolder() + "A3579/Z005/07_03_2024_14_05_09/");
}

TEST(VideoDownloadPercent, OfTheAnnouncedSize) {
  // Index 1 is large enough that multiplying the bytes by 100 leaves the 32-bit range, index 2 is
  // small enough to show rounding, and indexes 0 and 3 hold sizes no percentage can be taken of.
  const std::vector<int32_t> sizes{0, 100000000, 3000, -1};
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Sizes of zero or less and indexes outside the list give 0. The result is rounded down (2999 of
  // 3000 is 99) and not capped at 100 (2147483647 of 100000000 is 2147). For kMax bytes the
  // product would overflow even 64 bits, and the result stops at the largest int32_t.
  struct Case {
    int32_t index;
    int64_t bytes;
    int32_t percent;
  } cases[] = {
      {0, 500, 0},        {4, 500, 0},           {-1, 500, 0},         {3, 500, 0},
      {1, 50000000, 50},  {1, 0, 0},             {2, 2999, 99},        {2, 3000, 100},
      {1, 2147483647, 2147}, {2, kMax, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoDownloadPercent(sizes, c.index, c.bytes), c.percent) << c.index << " " << c.bytes;
}

TEST_F(VideoDownloads, FilesArriveInTheEventFolderWithProgressAndCompletion) {
  const std::string clip = Content("clip", 300000);
  sim_->AddFile("clip.mp4", clip);
  sim_->AddFile("s1.jpg", Content("s1", 3000));
  sim_->AddFile("s2.jpg", Content("s2", 2500));
  // The last field of each entry is a local path supplied with the description. Two of them point
  // outside the event folder, and the file list checked at the end shows that the names set by the
  // driver replaced them.
  auto source = Source(41, {{"360pMP4", "clip.mp4", 300000, "../../x.MP4"},
                            {"JPG", "s1.jpg", 3000, "/tmp/x.JPG"},
                            {"JPG", "s2.jpg", 0, ""}});
  receiver_->DownloadOQ50PVideoFiles(*source, kLoopback);

  TGUID guid{};
  // The manager can be found by event id as soon as the download call returns, without waiting for
  // a file to arrive.
  EXPECT_EQ(receiver_->GetFileManagerEventGUID(41, &guid), HVNET_S_OK);
  const platform::Guid expected = source->ItemFileList().EventGUID;
  EXPECT_EQ(guid.D1, expected.D1);
  EXPECT_TRUE(std::equal(std::begin(guid.D4), std::end(guid.D4), expected.D4));
  source.reset();  // the manager is a copy

  const std::vector<std::string> texts = RunToEnd(41);
  // The numbers are list positions, not the order of arrival: both snapshots, 1 and 2, finish
  // before the clip at position 0. The request order checked below agrees.
  EXPECT_EQ(WithoutProgress(texts), (std::vector<std::string>{"done 1", "done 2", "done 0", "done -1"}));
  // Progress of the second snapshot, whose size is unknown, is 0; the others end at 100.
  auto before = [&](const std::string& done) {
    // A text at the very start has nothing before it; the empty string returned then fails the
    // comparison without reading in front of the list.
    auto it = std::find(texts.begin(), texts.end(), done);
    return it == texts.begin() ? std::string() : *(it - 1);
  };
  EXPECT_EQ(before("done 1"), "progress 100");
  EXPECT_EQ(before("done 2"), "progress 0");
  EXPECT_EQ(before("done 0"), "progress 100");

  // The stored name has two slashes after the folder and this path has one; both lead to the same
  // file.
  EXPECT_EQ(ReadFile(EventFolder() + "A3579_D07032024_T140450_00.MP4"), clip);
  EXPECT_EQ(FilesBelow(dir_.Path()),
            (std::set<std::string>{"Video/A3579/Z005/07_03_2024_14_05_09/A3579_D07032024_T140450_00.MP4",
                                   "Video/A3579/Z005/07_03_2024_14_05_09/A3579_D07032024_T140450_01.JPG",
                                   "Video/A3579/Z005/07_03_2024_14_05_09/A3579_D07032024_T140450_02.JPG"}));
  // Every request named the device's file, not a local name.
  std::vector<std::string> requested;
  for (const auto& r : sim_->RequestsTo(kDownloadPath))
    requested.push_back(Json::parse(r.body)["FileName"].get<std::string>());
  EXPECT_EQ(requested, (std::vector<std::string>{"s1.jpg", "s2.jpg", "clip.mp4"}));

  // The manager stays registered after its last message until it is removed, so the first call
  // succeeds and the second finds nothing.
  EXPECT_EQ(receiver_->RemoveFileManager(41), HVNET_S_OK);
  EXPECT_EQ(receiver_->RemoveFileManager(41), HVNET_E_FAIL);
  guid = TGUID{1, 2, 3, {4}};
  EXPECT_EQ(receiver_->GetFileManagerEventGUID(41, &guid), HVNET_E_FAIL);
  EXPECT_EQ(guid.D1, 1u);  // untouched
  EXPECT_EQ(guid.D2, 2u);
}

TEST_F(VideoDownloads, FailuresReachTheHostAndEndWithCompletion) {
  // The script answers requests in order, and later requests get the real file. In the first case
  // file 0 is answered with 500, asked for again and delivered, then file 1 follows: three
  // requests, two files. A second error status in a row ends the run before file 1 is requested.
  struct Case {
    const char* what;
    std::vector<VideoDeviceAnswer> script;  // for the first file
    int port;                               // -1: the device's
    std::string api;
    std::vector<std::string> messages;      // without progress
    size_t requests;
    size_t files;
  } cases[] = {
      {"an error status, then the file", {VideoDeviceAnswer::Status(500)}, -1, kDownloadPath,
       {"failed 500", "done 0", "done 1", "done -1"}, 3, 2},
      {"two error statuses end the downloads",
       {VideoDeviceAnswer::Status(500), VideoDeviceAnswer::Status(404)}, -1, kDownloadPath,
       {"failed 500", "failed 404", "done -1"}, 2, 0},
      {"a short answer is the device's error text",
       {VideoDeviceAnswer::Body(R"({"ResultCode":-3,"ResultStr":"Error, UID not found."})")}, -1,
       kDownloadPath, {"failed -1", "done 1", "done -1"}, 2, 2},
      {"a dropped connection ends the downloads", {VideoDeviceAnswer::DropAfter(100)}, -1,
       kDownloadPath, {"failed -1", "done -1"}, 2, 0},
      {"a path without its leading slash is not requested", {}, -1, "recording/download",
       {"failed -1", "failed -1", "done -1"}, 0, 0},
      {"a path that names another host is not requested", {}, -1, "@192.0.2.1/recording", 
       {"failed -1", "failed -1", "done -1"}, 0, 0},
      {"port 0 is not requested", {}, 0, kDownloadPath, {"failed -1", "failed -1", "done -1"}, 0, 0},
      {"port 65536 is not requested", {}, 65536, kDownloadPath,
       {"failed -1", "failed -1", "done -1"}, 0, 0},
  };
  // Each case gets its own id, so a message left over from one case cannot be counted in the next.
  int32_t eventId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new device starts with no recorded requests and no script, and removing the root clears
    // the files of the previous case; both counts below depend on that.
    sim_ = std::make_unique<VideoDeviceSim>();
    std::filesystem::remove_all(root_);
    sim_->AddFile("a.jpg", Content("a", 5000));
    sim_->AddFile("b.jpg", Content("b", 5000));
    sim_->Script(kDownloadPath, c.script);
    auto source = Source(++eventId, {{"JPG", "a.jpg", 5000, ""}, {"JPG", "b.jpg", 5000, ""}},
                         c.port, c.api);
    receiver_->DownloadOQ50PVideoFiles(*source, kLoopback);
    EXPECT_EQ(WithoutProgress(RunToEnd(eventId)), c.messages);
    EXPECT_EQ(sim_->RequestsTo(kDownloadPath).size(), c.requests);
    // Equal totals with and without the path filter mean that nothing was requested under another
    // path.
    EXPECT_EQ(sim_->Requests().size(), c.requests);
    // Whatever arrived lies in the event's folder, no temporary file is left.
    const auto files = FilesBelow(dir_.Path());
    EXPECT_EQ(files.size(), c.files);
    for (const std::string& f : files) EXPECT_EQ(f.rfind("Video/A3579/Z005/07_03_2024_14_05_09/", 0), 0u) << f;
    EXPECT_EQ(receiver_->RemoveFileManager(eventId), HVNET_S_OK);
  }
}

TEST_F(VideoDownloads, WithoutAFullAddressNothingStarts) {
  sim_->AddFile("a.jpg", Content("a", 5000));
  auto source = Source(7, {{"JPG", "a.jpg", 5000, ""}});
  // An address needs all four bytes. With three or none, no manager is registered, no message is
  // posted and the device sees no request.
  receiver_->DownloadOQ50PVideoFiles(*source, {127, 0, 0});
  receiver_->DownloadOQ50PVideoFiles(*source, {});
  TGUID guid{};
  EXPECT_EQ(receiver_->GetFileManagerEventGUID(7, &guid), HVNET_E_FAIL);
  EXPECT_EQ(receiver_->fOQ50PFileManagerList.GetCount(), 0);
  EXPECT_EQ(platform::PendingMessageCount(), 0u);
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(VideoDownloads, RemovingOrFreeingStopsARunningDownload) {
  constexpr auto kWait = std::chrono::seconds(60);
  sim_->AddFile("clip.mp4", Content("clip", 400000));
  // One stalled answer for each of the two downloads in this test: the device stops after 5000 of
  // 400000 bytes, so neither can finish by itself.
  sim_->Script(kDownloadPath, {VideoDeviceAnswer::StallAfter(5000), VideoDeviceAnswer::StallAfter(5000)});
  auto first = Source(1, {{"360pMP4", "clip.mp4", 400000, ""}});
  receiver_->DownloadOQ50PVideoFiles(*first, kLoopback);
  // Waiting for the stall makes sure the removal meets a transfer in progress and not one that has
  // yet to connect.
  ASSERT_TRUE(sim_->WaitForStalled(1, kWait));

  // Removal returns once the download's thread has ended: its last message is posted.
  EXPECT_EQ(receiver_->RemoveFileManager(1), HVNET_S_OK);
  std::vector<std::string> texts;
  platform::ThreadMessage msg;
  // Draining without waiting is enough, because nothing more can be posted for this event once the
  // removal has returned.
  while (platform::PeekMessage(msg, true))
    if (const std::string text = VideoMessageText(msg, 1); !text.empty()) texts.push_back(text);
  // Must stop the test here, as back() on an empty vector is undefined.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "done -1");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "done -1"), 1);
  EXPECT_EQ(receiver_->fOQ50PFileManagerList.GetCount(), 0);
  EXPECT_TRUE(sim_->WaitForStalledClosed(1, kWait));

  // Freeing the driver stops a running download the same way; no callback outlives it.
  auto second = Source(2, {{"360pMP4", "clip.mp4", 400000, ""}});
  receiver_->DownloadOQ50PVideoFiles(*second, kLoopback);
  // The count covers the device's whole life, so 2 means the second download's stall.
  ASSERT_TRUE(sim_->WaitForStalled(2, kWait));
  receiver_.reset();
  EXPECT_TRUE(sim_->WaitForStalledClosed(2, kWait));
  // Neither interrupted transfer leaves its partial file behind.
  EXPECT_TRUE(FilesBelow(dir_.Path()).empty());
}

}  // namespace video_downloads_test
