// The video player window offscreen with SDL's dummy sound: a recorded clip plays, pauses,
// resumes without a new open, seeks from the bar and rewinds at its end; live streaming
// from the simulated device over HTTP and HTTPS, Stop ending the device's stream; the
// device's failure codes and foreign addresses as messages; closing while playing; the
// log observers and the video logger; the main window's video commands over the data
// module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include "common/video_client/client_settings.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/video_player/video_logger.h"
#include "forms/video_player/video_player_actions.h"
#include "forms/video_player/video_player_form.h"
#include "foundation/app_message.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/video_player/testing/test_clips.h"
#include "tools/peers/video_device_sim.h"

namespace video_player_form_test {

using forms::TfrmVideoPlayer;
using peers::VideoDeviceSim;

constexpr int kWaitMs = 30000;  // bounds a broken run only

// A file that cannot be opened gives an empty string rather than an error, so a caller that must
// tell a missing file from an empty one checks for the file first, as the streaming test does with
// stat.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using video_player_testing::ThreadCount;

// Compares whole descriptions and looks through the entire log, so it tells that a line is
// present, not when or how often it was written.
bool Logged(const TfrmVideoPlayer& w, const std::string& line) {
  for (const forms::THVXVideoLog& item : w.LogItems()) {
    if (item.FDescription == line) return true;
  }
  return false;
}

// Message boxes, the player's main-thread executor, the runtime folder and test media.
class PlayerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    video_player_testing::UseDummyAudio();
    // The hook answers each message box with mrOk and keeps its text, so no modal box blocks the
    // run and the tests can compare what the user would have read.
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
      messages.push_back(Msg);
      return foundation::mrOk;
    });
    // Tasks are queued to the application's event loop and never run inside the call. Their
    // effects show only while a test spins that loop, which is why the tests use qWaitFor instead
    // of checking at once or sleeping.
    receiver::SetOQ50PMainThreadExecutor(
        [](std::function<void()> task) { QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection); });
    clip = folder.Path() + "/clip_360p.mp4";
    std::string error;
    video_player_testing::TClipSpec spec;
    // 75 frames in three seconds is 25 frames a second; the playback test relies on this length
    // when it expects a duration near 3000000 microseconds.
    spec.Frames = 75;  // three seconds
    ASSERT_TRUE(video_player_testing::MakeMp4Clip(clip, spec, &error)) << error;
  }
  // The message hook captures this fixture, so it has to be removed before the fixture goes away.
  // The executor and the TLS settings also outlive a single test and are reset so that one test's
  // certificate does not reach the next.
  void TearDown() override {
    foundation::SetAppMessageHook(nullptr);
    receiver::SetOQ50PMainThreadExecutor(nullptr);
    receiver::SetOQ50PTlsSettings({});
  }
  // Options for a simulated device with two transport stream segments, starting at frames 0 and
  // 50. Callers change the returned copy (HTTPS, playlist) before they build the simulator from
  // it.
  peers::VideoDeviceOptions Device(const std::string& address = "127.0.0.1") {
    peers::VideoDeviceOptions options;
    options.bind_address = address;
    std::string error;
    for (int s = 0; s < 2; ++s) {
      video_player_testing::TClipSpec spec;
      spec.FirstFrame = 50 * s;
      options.segments["/hls/360p_256/segment" + std::to_string(s) + ".ts"] =
          video_player_testing::MakeTsSegment(spec, &error);
    }
    return options;
  }
  // Takes the port from the simulator itself, so the simulator must already be listening when this
  // is called.
  static void Describe(receiver::THVXOQ50P& d, const VideoDeviceSim& sim, bool https) {
    d.SetWebPort(sim.Port());
    d.SetUseHttps(https);
    d.SetLivestreamSessionKey("SK-0001");
  }
  bool MessageShown(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }

  // Must stay declared before the runtime folder, whose initializer uses its path. Members are
  // destroyed in reverse order, so the runtime setting is also undone while this folder still
  // exists.
  video_player_testing::TClipFolder folder;
  video_player_testing::TScopedRuntimeDir runtime{folder.Path()};
  std::string clip;
  std::vector<std::string> messages;
};

// The steps build on each other: play, pause, resume, seek, reach the end and play again, all on
// one window. The open count staying at 1 is what shows that resuming and replaying use the file
// already open.
TEST_F(PlayerWindow, ARecordedClipPlaysPausesResumesSeeksAndRewindsAtItsEnd) {
  TfrmVideoPlayer w(nullptr);
  w.Init("1230", 17, nullptr, "", clip, receiver::vpm_playrecordedvideo);
  EXPECT_EQ(w.windowTitle().toStdString(), "Halvion Video Player - [Account: #1230, Event: #17]");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.btnRecord->isVisible());
  EXPECT_EQ(w.TrackBarVolume->maximum(), 128);
  EXPECT_EQ(w.TrackBarVolume->value(), 50);

  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  EXPECT_FALSE(w.btnPlay->isEnabled());
  EXPECT_TRUE(w.btnStop->isEnabled() && w.btnPause->isEnabled());
  // Playing starts in the background, so both the duration and the first frames are awaited before
  // anything that depends on them is checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Duration() > 0 && w.pnlPlayVideo->FramesShown() >= 5; }, kWaitMs));
  // The duration is in microseconds; the tolerance of 100000 is a tenth of a second, or two and a
  // half frames of this clip.
  EXPECT_NEAR(static_cast<double>(w.Duration()), 3000000.0, 100000.0);
  EXPECT_TRUE(w.TrackBarVideoProgress->isVisible());
  EXPECT_TRUE(w.Player().AudioOpen());
  const int early = w.TrackBarVideoProgress->value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.TrackBarVideoProgress->value() > early; }, kWaitMs));
  EXPECT_TRUE(Logged(w, "Load video file"));
  EXPECT_TRUE(Logged(w, "Play video file"));

  QTest::mouseClick(w.btnPause, Qt::LeftButton);
  EXPECT_TRUE(w.Player().Paused());
  EXPECT_TRUE(w.btnPlay->isEnabled());
  EXPECT_FALSE(w.btnPause->isEnabled());
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  EXPECT_FALSE(w.Player().Paused());
  EXPECT_EQ(w.Player().OpenCount(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Logged(w, "Resume video file"); }, kWaitMs));

  // The bar moved by the operator (not by the window) seeks.
  const int half = w.TrackBarVideoProgress->maximum() / 2;
  w.TrackBarVideoProgress->setValue(half);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.ProgressSelEnd() >= half; }, kWaitMs));
  // Keeps the seek from landing far past its target: with a bar maximum of 100, half is 50 and the
  // position must be below 70.
  EXPECT_LT(w.ProgressSelEnd(), half + w.TrackBarVideoProgress->maximum() / 5);

  ASSERT_TRUE(QTest::qWaitFor([&] { return Logged(w, "End video file"); }, kWaitMs));
  // Lets events still queued behind the log line run, so the buttons and the bar have settled
  // before they are checked.
  QTest::qWait(50);
  EXPECT_TRUE(w.btnPlay->isEnabled());
  EXPECT_FALSE(w.btnStop->isEnabled() || w.btnPause->isEnabled());
  EXPECT_EQ(w.TrackBarVideoProgress->value(), 0);
  // The end leaves the player paused at the start instead of closed, which is what allows the next
  // Play to go on without a new open.
  EXPECT_TRUE(w.Player().Paused());

  // Play after the end plays again from the start, still without a new open.
  const int shown = w.pnlPlayVideo->FramesShown();
  QTest::mouseClick(w.btnPlay, Qt::LeftButton);
  // The frame counter carries on across plays, so the test compares with the count taken before
  // the click; more than shown + 3 means at least four new frames.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.pnlPlayVideo->FramesShown() > shown + 3; }, kWaitMs));
  EXPECT_EQ(w.Player().OpenCount(), 1);
  EXPECT_TRUE(messages.empty());

  // Sound: mute and back.
  QTest::mouseClick(w.btnVolume, Qt::LeftButton);
  EXPECT_TRUE(w.Player().Mute());
  EXPECT_FALSE(w.TrackBarVolume->isEnabled());
  EXPECT_TRUE(Logged(w, "Mute audio"));
  // A disabled slider still accepts a value set from code, so this reaches the player's volume
  // even though muting has disabled the bar.
  w.TrackBarVolume->setValue(90);
  EXPECT_EQ(w.Player().Volume(), 90);
}

TEST_F(PlayerWindow, AMissingClipIsReported) {
  TfrmVideoPlayer w(nullptr);
  w.Init("1230", 3, nullptr, "", folder.Path() + "/none.mp4", receiver::vpm_playrecordedvideo);
  w.Play();
  // Checked without waiting: the missing file is reported within Play itself, before the player
  // opens anything, hence the open count of 0.
  EXPECT_TRUE(MessageShown("Video file does not exist"));
  EXPECT_EQ(w.Player().OpenCount(), 0);
}

TEST_F(PlayerWindow, LiveStreamingOverHttpAndHttpsAndStopEndsTheDeviceStream) {
  std::string certificate, key, error;
  ASSERT_TRUE(peers::MakeTestCertificate(folder.Path(), "device", &certificate, &key, &error)) << error;
  TfrmVideoPlayer w(nullptr);  // one window, reused
  // Each pass has its own simulator and device object while the window outlives both, so a pass
  // must stop its stream before it ends.
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    peers::VideoDeviceOptions options = Device();
    options.https = https;
    options.certificate_file = certificate;
    options.key_file = key;
    VideoDeviceSim sim(options);
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    receiver::SetOQ50PTlsSettings({true, https ? certificate : std::string()});
    receiver::THVXOQ50P device;
    Describe(device, sim, https);
    w.Init("1230", 5, &device, "127.0.0.1", "", receiver::vpm_startlivestreaming);
    // The window has not been shown yet in the first pass, when isVisible would be false for any
    // child. isVisibleTo asks whether the bar would appear once the window does.
    EXPECT_FALSE(w.TrackBarVideoProgress->isVisibleTo(&w));
    w.show();
    const int before = w.pnlPlayVideo->FramesShown();
    w.Play();
    EXPECT_TRUE(Logged(w, "Start live streaming"));
    // A message also ends the wait, so a failed start is reported at once with its text instead of
    // after the full time limit.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.pnlPlayVideo->FramesShown() >= before + 5 || !messages.empty(); }, kWaitMs));
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(w.pnlLoading->isVisible());

    const std::string file = folder.Path() + "/streaming.m3u8";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The local playlist must be readable and writable by its owner only; the mask drops the file
    // type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string local = ReadAll(file);
    // Finding the header at position 0 means the file starts with it. The next two checks show
    // that the local playlist names the 256000 variant and not the 64000 one.
    EXPECT_EQ(local.rfind("#EXTM3U\n", 0), 0u);
    EXPECT_NE(local.find("BANDWIDTH=256000"), std::string::npos);
    EXPECT_EQ(local.find("BANDWIDTH=64000"), std::string::npos);

    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    EXPECT_FALSE(w.Player().Running());
    EXPECT_TRUE(w.btnPlay->isEnabled());
    // The player has stopped by the time the click returns, but the request that ends the device's
    // stream arrives later, so the simulator's record is polled for it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          for (const peers::VideoDeviceRequest& r : sim.RequestsTo("/hls/vod.m3u8")) {
            // With exceptions turned off, a body that is not JSON gives a discarded value, which
            // is not an object and is skipped; a missing Action counts as 0.
            const auto body = nlohmann::json::parse(r.body, nullptr, false);
            if (body.is_object() && body.value("Action", 0) == 2) return true;
          }
          return false;
        },
        kWaitMs));
  }
}

TEST_F(PlayerWindow, DeviceFailuresAndForeignAddressesShowTheirMessages) {
  // A second device on another loopback address, there only to be named in a playlist. The check
  // at the end that it received no request shows that the foreign address was refused without
  // being contacted.
  VideoDeviceSim other(Device("127.0.0.2"));
  ASSERT_TRUE(other.Listening()) << other.Error();
  struct FailureCase {
    const char* name;
    std::string playlist;  // the device's master playlist; empty: its JSON refusal
    std::string message;
  };
  // In the last case the lower variant has an ordinary relative address, yet the playlist is still
  // refused because of the file address in the higher one.
  const std::vector<FailureCase> cases = {
      {"VOD disabled", "",
       "Unable to start live streaming.\n\nAccess denied. VOD is disabled by account's system master."},
      {"variant on another host",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=256000\n" + other.BaseUrl() + "/hls/360p_256/index.m3u8\n",
       "Unable to start live streaming.\n\nInvalid stream"},
      {"variant as a file",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n180p/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=256000\nfile:///etc/"
       "passwd\n",
       "Unable to start live streaming.\n\nInvalid stream"},
  };
  TfrmVideoPlayer w(nullptr);
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is reused and the first message is the one compared, so messages of the previous
    // case must be gone.
    messages.clear();
    peers::VideoDeviceOptions options = Device();
    if (!c.playlist.empty()) options.playlist = c.playlist;
    VideoDeviceSim sim(options);
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    if (c.playlist.empty()) {
      // The expected message differs from the ResultStr sent here: the text shown to the user
      // follows from the result code, not from the device's wording.
      sim.Script("/hls/vod.m3u8",
                 {peers::VideoDeviceAnswer::Body(R"({"ResultCode":-2147221501,"ResultStr":"VOD off"})")});
    }
    receiver::THVXOQ50P device;
    Describe(device, sim, false);
    w.Init("1230", 5, &device, "127.0.0.1", "", receiver::vpm_startlivestreaming);
    w.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, kWaitMs));
    EXPECT_EQ(messages.front(), c.message);
    EXPECT_TRUE(Logged(w, "Stop live streaming"));
    EXPECT_TRUE(w.btnPlay->isEnabled());
    EXPECT_FALSE(w.pnlLoading->isVisible());
    // The same player serves all the cases, so 0 here also means that no earlier case got as far
    // as opening a stream.
    EXPECT_EQ(w.Player().OpenCount(), 0);
  }
  EXPECT_TRUE(other.Requests().empty());
}

TEST_F(PlayerWindow, ClosingWhilePlayingLeavesNoThread) {
  auto* w = new TfrmVideoPlayer(nullptr);
  w->Init("1230", 1, nullptr, "", clip, receiver::vpm_playrecordedvideo);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::qWait(50);
  // Counted after the window is shown and has had a moment to settle, so threads started by
  // showing it are not taken for the player's.
  const int threadsBefore = ThreadCount();
  w->Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->pnlPlayVideo->FramesShown() >= 3; }, kWaitMs));
  w->close();
  // Waits for the thread count as well as for Running, since the player's thread may need a moment
  // to finish; fewer threads than before is also accepted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Player().Running() && ThreadCount() <= threadsBefore; }, kWaitMs));
  EXPECT_TRUE(w->btnPlay->isEnabled());
  // The closed window is found again and reused.
  EXPECT_EQ(TfrmVideoPlayer::GetUniqueInstanceEx(nullptr), w);
  w->Play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Player().Running(); }, kWaitMs));
  delete w;  // while playing: the thread is joined
  EXPECT_LE(ThreadCount(), threadsBefore);
  EXPECT_EQ(TfrmVideoPlayer::GetUniqueInstanceEx(nullptr), nullptr);
}

// An owner that offers the log notifier, as the main window does.
class TLogOwner : public QWidget, public receiver::TNotifyLogObservers {};

// The window registers with its owner when built and leaves when deleted, as the two counts show.
// The logger passes FFmpeg's lines to the owner's observers only during its own lifetime, which
// the inner block limits.
TEST_F(PlayerWindow, TheOwnersLogReachesTheWindowFromTheMainThreadOnly) {
  TLogOwner owner;
  auto* w = new TfrmVideoPlayer(&owner);
  EXPECT_EQ(owner.Count(), 1u);
  {
    forms::TVideoLogger logger(owner);
    av_log(nullptr, AV_LOG_ERROR, "line from the main thread\n");
    // Joined inside the block, so the line is surely written while the logger exists and its
    // absence from the log comes from the thread alone.
    std::thread([] { av_log(nullptr, AV_LOG_ERROR, "line from another thread\n"); }).join();
  }
  av_log(nullptr, AV_LOG_ERROR, "line after the logger\n");
  EXPECT_TRUE(Logged(*w, "line from the main thread"));
  EXPECT_FALSE(Logged(*w, "line from another thread"));
  EXPECT_FALSE(Logged(*w, "line after the logger"));
  EXPECT_EQ(TfrmVideoPlayer::GetUniqueInstanceEx(&owner), w);
  // Deleted by hand although the owner would delete its child, because the count can be read only
  // while the owner is still alive.
  delete w;
  EXPECT_EQ(owner.Count(), 0u);
}

// The main window's commands over the data module.
class VideoCommands : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    // The base class goes first because it provides the data module used by the registration and
    // the account list below.
    LoginDatabase::SetUp();
    video_player_testing::UseDummyAudio();
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
      messages.push_back(Msg);
      return foundation::mrOk;
    });
    forms::RegisterVideoPlayerWindow(*dm_);
    auto account = std::make_unique<receiver::THVXReceiverAccount>();
    // Must equal the event's EventAccountId: the commands find the account number for the window
    // title through this ID.
    account->SetAccountID(4);
    foundation::TMemoryStream number(std::string("\x12\x3A\xA5\x67", 4));
    account->SetAccountNo(&number);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
    clipFolder = folder.Path() + "/event";
    std::filesystem::create_directories(clipFolder);
    std::string error;
    ASSERT_TRUE(video_player_testing::MakeMp4Clip(clipFolder + "/clip.mp4", {}, &error)) << error;
    event.IsOQ50PEvent = true;
    event.EventAccountId = 4;
    event.EventVisualId = 9;
    auto* item = event.HVXOQ50P().ItemFileList().Add();
    item->FileType = "360pMP4";
    item->FileName = clipFolder + "/clip.mp4";
  }
  void TearDown() override {
    foundation::SetAppMessageHook(nullptr);
    // Removes a window left without an owner, before the base class takes the data module down.
    // Deleting null does nothing, so tests that leave no such window need no special case.
    delete TfrmVideoPlayer::GetUniqueInstanceEx(nullptr);
    LoginDatabase::TearDown();
  }
  video_player_testing::TClipFolder folder;
  std::string clipFolder;
  receiver::THVXReceiverEvent event;
  std::vector<std::string> messages;
};

// Opens file addresses into a list instead of a file manager.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> Urls;
 public slots:
  // QDesktopServices calls this by the name given to setUrlHandler, so it must remain a slot and
  // keep the name used there.
  void Open(const QUrl& Url) { Urls.push_back(Url); }
};

TEST_F(VideoCommands, PlayLiveAndOpenFileLocation) {
  QWidget owner;
  TfrmVideoPlayer* w = forms::PlayRecordedVideo(*dm_, &event, &owner);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(dm_->MonitoringWindows.VideoPlayerInterface(&owner, false), w);
  EXPECT_EQ(w->windowTitle().toStdString(), "Halvion Video Player - [Account: #1230, Event: #9]");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->pnlPlayVideo->FramesShown() >= 2; }, kWaitMs));
  EXPECT_TRUE(messages.empty());

  // An event without a video file: each of the three commands must refuse it with the same
  // message, which is why the count below is 3.
  receiver::THVXReceiverEvent plain;
  const std::string noVideo = "There's no video file assigned to that event.";
  EXPECT_EQ(forms::PlayRecordedVideo(*dm_, &plain, &owner), nullptr);
  EXPECT_EQ(forms::StartLiveStreaming(*dm_, &plain, &owner), nullptr);
  forms::OpenVideoFileLocation(*dm_, &plain);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), noVideo), 3);

  TUrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  forms::OpenVideoFileLocation(*dm_, &event);
  // Moves the file into a folder that does not exist. The second call must then add a message but
  // no address, so the recorder ends with one entry, the folder of the first call and not the clip
  // itself.
  event.HVXOQ50P().ItemFileList().Items(0)->FileName = folder.Path() + "/gone/clip.mp4";
  forms::OpenVideoFileLocation(*dm_, &event);
  // The handler refers to the local recorder, so it is removed before the recorder goes out of
  // scope.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.Urls.size(), 1u);
  EXPECT_EQ(recorder.Urls[0], QUrl::fromLocalFile(QString::fromStdString(clipFolder)));
  EXPECT_EQ(messages.back(), "The selected video file folder does not exists.");
}

}  // namespace video_player_form_test

#include "video_player_form_test.moc"
