// The rules of the player that need no playback: the live playlist from the device's
// master playlist to the checked local playlist, the states' effects, the bar's arithmetic
// and the texts of the device's failure codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/video_client/hls_playlist.h"
#include "common/video_client/oq50p_client.h"
#include "receiver/video_player/live_playlist.h"
#include "receiver/video_player/player_states.h"
#include "receiver/video_player/testing/test_clips.h"

namespace player_rules_test {

using namespace receiver;

constexpr const char* kMaster =
    "#EXTM3U\n"
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=64000\n"
    "180p/index.m3u8\n"
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\n"
    "%s\n"
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=512000\n"
    "360p_512/index.m3u8\n";

std::string Master(const std::string& variantLine) {
  std::string text = kMaster;
  text.replace(text.find("%s"), 2, variantLine);
  return text;
}

// The device 10.1.2.3 on web port 8080, the 256000 variant.
struct PlaylistCase {
  const char* name;
  std::string answer;
  bool https;
  bool playable;
  std::string variant;  // the local playlist's last line when playable
};

TEST(LivePlaylist, FromTheDeviceAnswerToTheCheckedLocalPlaylist) {
  const std::vector<PlaylistCase> cases = {
      {"relative line", Master("360p_256/index.m3u8"), false, true, "http://10.1.2.3:8080/hls/360p_256/index.m3u8"},
      {"relative line over https", Master("360p_256/index.m3u8"), true, true,
       "https://10.1.2.3:8080/hls/360p_256/index.m3u8"},
      {"absolute line on the device", Master("HTTP://10.1.2.3:8080/live/index.m3u8"), false, true,
       "HTTP://10.1.2.3:8080/live/index.m3u8"},
      {"absolute line on another host", Master("http://10.9.9.9:8080/hls/index.m3u8"), false, false, ""},
      {"absolute line on another port", Master("http://10.1.2.3:9090/hls/index.m3u8"), false, false, ""},
      {"user part before the host", Master("http://10.1.2.3:8080@10.9.9.9/index.m3u8"), false, false, ""},
      {"default port is not the web port", Master("http://10.1.2.3/hls/index.m3u8"), false, false, ""},
      {"file address", Master("file:///etc/index.m3u8"), false, true,
       "http://10.1.2.3:8080/hls/file:///etc/index.m3u8"},
      {"file address without the index name", Master("file:///etc/passwd"), false, false, ""},
      {"parent folder relative to the local file", Master("../../secret.m3u8"), false, false, ""},
      {"no line after the tag",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n180p/index.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=256000\n", false,
       false, ""},
      {"a tag line after the tag", Master("#EXT-X-ENDLIST"), false, false, ""},
      {"no 256000 variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n180p/index.m3u8\n", false, false, ""},
  };
  for (const PlaylistCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = SplitPlaylistLines(c.answer);
    ASSERT_EQ(CheckPlaylistLines(lines) >= 0, c.answer.find("index.m3u8") != std::string::npos);
    const std::vector<std::string> local = FilterLivePlaylist(lines, "10.1.2.3", 8080, c.https, pvf360P_256K);
    EXPECT_EQ(IsPlayableLivePlaylist(local, "10.1.2.3", 8080, pvf360P_256K), c.playable);
    if (c.playable) {
      ASSERT_EQ(local.size(), 3u);
      EXPECT_EQ(local[0], "#EXTM3U");
      EXPECT_NE(local[1].find("BANDWIDTH=256000"), std::string::npos);
      EXPECT_EQ(local[2], c.variant);
    }
  }
}

TEST(LivePlaylist, EachFormatPicksItsOwnVariant) {
  const std::vector<std::string> lines = SplitPlaylistLines(Master("360p_256/index.m3u8"));
  const std::vector<std::pair<THVXOQ50P_VideoFormat, std::string>> formats = {
      {pvf180P_64K, "http://10.1.2.3:8080/hls/180p/index.m3u8"},
      {pvf360P_256K, "http://10.1.2.3:8080/hls/360p_256/index.m3u8"},
      {pvf360P_512K, "http://10.1.2.3:8080/hls/360p_512/index.m3u8"},
  };
  for (const auto& [format, variant] : formats) {
    const std::vector<std::string> local = FilterLivePlaylist(lines, "10.1.2.3", 8080, false, format);
    ASSERT_TRUE(IsPlayableLivePlaylist(local, "10.1.2.3", 8080, format)) << variant;
    EXPECT_EQ(local.back(), variant);
  }
  EXPECT_FALSE(
      IsPlayableLivePlaylist(FilterLivePlaylist(lines, "10.1.2.3", 8080, false, pvf720P), "10.1.2.3", 8080, pvf720P));
}

TEST(LivePlaylist, AJsonAnswerGivesTheDeviceCode) {
  const std::vector<std::string> lines = SplitPlaylistLines(R"({"ResultCode": -2147221501, "ResultStr": "denied"})");
  EXPECT_EQ(static_cast<uint32_t>(CheckPlaylistLines(lines)), 0x80040003u);
}

TEST(LivePlaylist, DeviceAddresses) {
  struct UrlCase {
    const char* url;
    bool device;
  };
  const UrlCase cases[] = {
      {"http://10.1.2.3:8080/a", true},      {"HTTPS://10.1.2.3:8080/a?b#c", true},
      {"http://10.1.2.3:8080", true},        {"http://10.1.2.3:08080/a", true},
      {"http://10.1.2.3:80/a", false},       {"http://10.1.2.30:8080/a", false},
      {"http://10.1.2.3:8080x/a", false},    {"http://u:p@10.1.2.3:8080/a", false},
      {"http://10.1.2.3:8080\\@x/a", false}, {"ftp://10.1.2.3:8080/a", false},
      {"file:/10.1.2.3:8080/a", false},      {"crypto+http://10.1.2.3:8080/a", false},
      {"http://10.1.2.3:8080/a b", false},   {"http://:8080/a", false},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(IsDeviceUrl(c.url, "10.1.2.3", 8080), c.device) << c.url;
}

TEST(LivePlaylist, TheLocalFileIsTheOwnersOnlyInTheRuntimeFolder) {
  video_player_testing::TClipFolder folder;
  video_player_testing::TScopedRuntimeDir runtime(folder.Path());
  const std::string file = WriteLocalPlaylist("", "#EXTM3U\n");
  EXPECT_EQ(file, folder.Path() + "/streaming.m3u8");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "#EXTM3U\n");
  EXPECT_EQ(WriteLocalPlaylist("cam1_", "x"), folder.Path() + "/cam1_streaming.m3u8");
  EXPECT_EQ(WriteLocalPlaylist("../", "x"), "");
  EXPECT_EQ(WriteLocalPlaylist("a/", "x"), "");
}

TEST(PlayerStates, TheTableOfStates) {
  struct StateCase {
    TFFPlayerState state;
    const char* recorded;
    const char* live;
    bool showsPlaying;
    bool rewinds;
  };
  const StateCase cases[] = {
      {TFFPlayerState::psPlay, "Play video file", "Play live streaming", true, false},
      {TFFPlayerState::psPause, "Pause video file", "Pause live streaming", false, false},
      {TFFPlayerState::psResume, "Resume video file", "Resume live streaming", false, false},
      {TFFPlayerState::psStep, "Step video file", "Step live streaming", false, false},
      {TFFPlayerState::psStop, "Stop video file", "Stop live streaming", false, true},
      {TFFPlayerState::psEnd, "End video file", "End live streaming", false, true},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(PlayerStateLogLine(c.state, vpm_playrecordedvideo), c.recorded);
    EXPECT_EQ(PlayerStateLogLine(c.state, vpm_startlivestreaming), c.live);
    EXPECT_EQ(PlayerStateRule(c.state).ShowsPlaying, c.showsPlaying) << c.recorded;
    EXPECT_EQ(PlayerStateRule(c.state).Rewinds, c.rewinds) << c.recorded;
  }
}

TEST(PlayerStates, BarAndTimeArithmetic) {
  // A two-hour clip on a 400-pixel bar: no overflow, the ends map to the ends.
  const int64_t twoHours = 7200LL * 1000000;
  EXPECT_EQ(ProgressForTime(twoHours / 2, twoHours, 400), 200);
  EXPECT_EQ(ProgressForTime(twoHours, twoHours, 400), 400);
  EXPECT_EQ(ProgressForTime(twoHours * 2, twoHours, 400), 400);
  EXPECT_EQ(ProgressForTime(-1, twoHours, 400), 0);
  EXPECT_EQ(ProgressForTime(5, 0, 400), 0);
  EXPECT_EQ(TimeForProgress(100, 400, twoHours), twoHours / 4);
  EXPECT_EQ(TimeForProgress(400, 400, twoHours), twoHours);
  EXPECT_EQ(TimeForProgress(0, 400, twoHours), 0);
  EXPECT_EQ(TimeForProgress(10, 0, twoHours), 0);
  for (int position = 0; position <= 400; position += 7) {
    EXPECT_EQ(ProgressForTime(TimeForProgress(position, 400, 2000000), 2000000, 400), position);
  }
}

TEST(PlayerStates, LiveStreamingErrorTexts) {
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {0x80040000u, "The m3u8 file format received is invalid."},
      {0x80040001u, "The host session expired or is invalid."},
      {0x80040003u, "Access denied. VOD is disabled by account's system master."},
      {0x80040005u, "An internal error occured. Please try again."},
      {0x80040002u, "given"},
      {0xFFFFFFFFu, "given"},
      {404u, "given"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(LiveStreamingErrorText(static_cast<int32_t>(code), "given"), text) << std::hex << code;
  }
}

}  // namespace player_rules_test
