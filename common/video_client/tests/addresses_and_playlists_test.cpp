// The pure parts of the client: query values, address and file-name checks, and the
// playlist check and filter.
#include <gtest/gtest.h>

#include "common/video_client/hls_playlist.h"
#include "common/video_client/local_files.h"
#include "common/video_client/oq50p_client.h"
#include "common/video_client/url_values.h"

namespace addresses_and_playlists_test {

using namespace receiver;

TEST(UrlValues, OnlyStructuralBytesAreEncoded) {
  EXPECT_EQ(EncodeUrlValue("{0A1B-22}"), "{0A1B-22}");
  EXPECT_EQ(EncodeUrlValue("A3579_D07032024_T140450_03.MP4"), "A3579_D07032024_T140450_03.MP4");
  EXPECT_EQ(EncodeUrlValue("a+b/c?d=e:f@g;h"), "a+b/c?d=e:f@g;h");
  EXPECT_EQ(EncodeUrlValue("a&b#c%d e"), "a%26b%23c%25d%20e");
  EXPECT_EQ(EncodeUrlValue(std::string("\x01\x7F\n", 3)), "%01%7F%0A");
  EXPECT_EQ(EncodeUrlValue("caf\xC3\xA9"), "caf%C3%A9");
}

TEST(UrlValues, BuiltAddressesMustNameTheDevice) {
  struct Case {
    const char* url;
    bool names;
  } cases[] = {
      {"HTTP://10.0.0.7:8080/recording/download?sid=a&guid=b", true},
      {"https://10.0.0.7:8080/x?filename=..%2F@evil", true},
      {"HTTP://10.0.0.7:8080@evil.example/x", false},  // user and password before another host
      {"HTTP://10.0.0.70:8080/x", false},
      {"HTTP://10.0.0.7.evil.example:8080/x", false},
      {"not a url", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlNamesHost(c.url, "10.0.0.7"), c.names) << c.url;

  EXPECT_EQ(DeviceAddressProblem(8080, "/recording/download"), "");
  EXPECT_EQ(DeviceAddressProblem(1, "/"), "");
  EXPECT_EQ(DeviceAddressProblem(65535, "/x"), "");
  for (const auto& [port, path] : std::vector<std::pair<int, std::string>>{
           {0, "/x"}, {65536, "/x"}, {-1, "/x"}, {80, ""}, {80, "@other/x"}, {80, "x"}}) {
    EXPECT_NE(DeviceAddressProblem(port, path), "") << port << " " << path;
  }
}

TEST(LocalFiles, NamesStayInTheEventFolder) {
  struct Case {
    const char* folder;
    const char* name;
    bool confined;
  } cases[] = {
      {"/v/A1/Z005/t/", "/v/A1/Z005/t//A1_D07032024_T140450_03.MP4", true},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/a.JPG", true},
      {"/v/A1/Z005/t", "/v/A1/Z005/t/a.JPG", true},
      {"/v/A1/Z005/t", "/v/A1/Z005/t2/a.JPG", false},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/../../a.JPG", false},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/sub/a.JPG", false},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/..", false},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/", false},
      {"/v/A1/Z005/t/", "/etc/passwd", false},
      {"/v/A1/Z005/t/", "a.JPG", false},
      {"/v/A1/Z005/t/", "/v/A1/Z005/t/a\\..\\b.JPG", false},
      {"", "/v/a.JPG", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsConfinedFileName(c.folder, c.name), c.confined) << c.name;
  EXPECT_TRUE(IsPlainFileName("JPG"));
  EXPECT_FALSE(IsPlainFileName("../JPG"));
  EXPECT_FALSE(IsPlainFileName(".."));
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));

  EXPECT_EQ(ChangeFileExt("/v/a.b/c.JPG", ".tmp"), "/v/a.b/c.tmp");
  EXPECT_EQ(ChangeFileExt("/v/a.b/c", ".tmp"), "/v/a.b/c.tmp");
  EXPECT_EQ(FileSizeOf("/nonexistent/file"), -1);
}

const std::vector<std::string> kPlaylist = {
    "#EXTM3U",
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=64000",
    "180p/index.m3u8",
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,bandwidth=256000",
    "360p/INDEX.M3U8",
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=512000",
    "HTTP://other/index.m3u8",
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=6000000",
    "720p/index.m3u8",
};

TEST(Playlist, TheWantedVariantIsKeptWithAbsoluteAddresses) {
  struct Case {
    THVXOQ50P_VideoFormat format;
    bool https;
    std::vector<std::string> expected;
  } cases[] = {
      {pvf180P_64K, false, {"#EXTM3U", kPlaylist[1], "http://10.0.0.7:8080/hls/180p/index.m3u8"}},
      {pvf360P_256K, true, {"#EXTM3U", kPlaylist[3], "https://10.0.0.7:8080/hls/360p/INDEX.M3U8"}},
      {pvf360P_512K, false, {"#EXTM3U", kPlaylist[5], "HTTP://other/index.m3u8"}},  // kept as it is
      {pvf720P, false, {"#EXTM3U", kPlaylist[7], "http://10.0.0.7:8080/hls/720p/index.m3u8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FilterLivePlaylist(kPlaylist, "10.0.0.7", 8080, c.https, c.format), c.expected);
  }
  // Without the marker only the "#EXTM3U" lines are left; a marker on the last line
  // keeps just that line.
  EXPECT_EQ(FilterLivePlaylist({"#EXTM3U", "a/index.m3u8", "#extm3u"}, "h", 1, false, pvf720P),
            (std::vector<std::string>{"#EXTM3U", "#extm3u"}));
  EXPECT_EQ(FilterLivePlaylist({"#EXTM3U", "BANDWIDTH=6000000"}, "h", 1, false, pvf720P),
            (std::vector<std::string>{"#EXTM3U", "BANDWIDTH=6000000"}));
}

TEST(Playlist, CheckAndLines) {
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({}), foundation::E_FAIL);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist(kPlaylist), 0);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({"#EXTM3U", "a/INDEX.M3U8"}), 0);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({"#EXTM3U", "a/other.m3u8"}), foundation::E_FAIL);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({R"({"ResultCode":-3,)", R"("ResultStr":"Invalid session"})"}), -3);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({R"({"ResultCode":0,"x":"index.m3u8"})"}), 0);
  EXPECT_EQ(THVXOQ50P::CheckPlaylist({R"({"ResultCode":4})"}), foundation::E_FAIL);

  EXPECT_EQ(SplitPlaylistLines("a\r\nb\rc\n\nd\n"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(SplitPlaylistLines("a"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(JoinPlaylistLines({"a", "b"}), "a\nb\n");
}

}  // namespace addresses_and_playlists_test
