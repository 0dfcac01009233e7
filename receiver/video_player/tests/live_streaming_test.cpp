// Live streaming through THVXOQ50P_GUI from the simulated device over HTTP and HTTPS (a test
// CA): the local playlist, pictures from the device's segments, the end-of-stream request
// on Stop; device failure codes; variants and segments on another host are never fetched;
// the device's playback of a recorded item.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "common/video_client/client_settings.h"
#include "foundation/errors.h"
#include "receiver/video_player/oq50p_gui.h"
#include "receiver/video_player/testing/test_clips.h"
#include "tools/peers/video_device_sim.h"

namespace live_streaming_test {

using namespace std::chrono_literals;
using peers::VideoDeviceSim;
using receiver::TFFPlayer;
using receiver::THVXOQ50P_GUI;

constexpr auto kWait = 30s;  // bounds a broken run only

// A file that cannot be opened reads as an empty string, so the caller's comparison reports it.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The outcome of one playStreaming and the pictures it showed.
struct Outcome : video_player_testing::TReportLock {
  // The callbacks change these fields through Set, which wakes the WaitFor predicates reading them
  // under the same lock.
  bool complete = false;
  bool failed = false;
  int32_t code = 0;
  std::string text;
  int frames = 0;
  bool openFailed = false;
  bool ended = false;

  // Call this before the player opens anything. The handlers hold this object, so the tests
  // declare the Outcome ahead of the player, which is then destroyed first.
  void Attach(TFFPlayer& player) {
    player.OnState = [this](receiver::TFFPlayerState s) {
      // Latches: once the end was reported, a later state does not clear it.
      Set([&] { ended = ended || s == receiver::TFFPlayerState::psEnd; });
    };
    player.OnFrame = [this](std::shared_ptr<const receiver::TVideoFrame>) { Set([&] { ++frames; }); };
    player.OnFileOpen = [this](bool ok, int64_t, const std::string&) { Set([&] { openFailed = !ok; }); };
  }
  THVXOQ50P_GUI::TStreamingComplete Complete() {
    return [this] { Set([&] { complete = true; }); };
  }
  THVXOQ50P_GUI::TStreamingError Error() {
    // The comma expression sets all three under one lock, so a waiter that sees failed also sees
    // its code and text.
    return [this](int32_t c, const std::string& t) { Set([&] { failed = true, code = c, text = t; }); };
  }
};

class LiveStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before a player exists, because SDL reads the variable when its audio starts.
    video_player_testing::UseDummyAudio();
    std::string error;
    for (int s = 0; s < 2; ++s) {
      video_player_testing::TClipSpec spec;
      // With the default 50 frames at 25 per second, the segments start at 0 s and 2 s and follow
      // on from each other.
      spec.FirstFrame = 50 * s;
      segments[s] = video_player_testing::MakeTsSegment(spec, &error);
      ASSERT_FALSE(segments[s].empty()) << error;
    }
  }
  // The settings are not tied to one client, so a test's certificate is cleared before the next
  // test.
  void TearDown() override { receiver::SetOQ50PTlsSettings({}); }
  // The address parameter lets a test run a second device on another loopback address, which then
  // counts as a different host.
  peers::VideoDeviceOptions Device(const std::string& address = "127.0.0.1") {
    peers::VideoDeviceOptions options;
    options.bind_address = address;
    options.segments["/hls/360p_256/segment0.ts"] = segments[0];
    options.segments["/hls/360p_256/segment1.ts"] = segments[1];
    return options;
  }
  // The port and base address are taken from the simulator, so it has to be listening already.
  static void Describe(THVXOQ50P_GUI& client, const VideoDeviceSim& sim, bool https) {
    client.SetWebPort(sim.Port());
    client.SetUseHttps(https);
    client.SetLivestreamSessionKey("SK-0001");
    client.SetDownloadSessionKey("SK-0001");
    client.SetURL(sim.BaseUrl());
  }

  // The order matters: runtime is built from folder's path and, being destroyed first, restores
  // the environment before the folder is removed.
  video_player_testing::TClipFolder folder;
  video_player_testing::TScopedRuntimeDir runtime{folder.Path()};
  std::string segments[2];
};

// Goes through the whole life of a stream twice, plain and with TLS: start, local playlist,
// pictures, stop, and the stop request as the device received it.
TEST_F(LiveStreaming, PlaysTheDeviceStreamOverHttpAndHttpsAndStopEndsIt) {
  std::string certificate, key, error;
  ASSERT_TRUE(peers::MakeTestCertificate(folder.Path(), "device", &certificate, &key, &error)) << error;
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    peers::VideoDeviceOptions options = Device();
    options.https = https;
    options.certificate_file = certificate;
    options.key_file = key;
    VideoDeviceSim sim(options);
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    // The certificate file that the device presents is also the authority it is checked against;
    // plain HTTP needs none.
    receiver::SetOQ50PTlsSettings({true, https ? certificate : std::string()});

    Outcome out;
    THVXOQ50P_GUI client;
    Describe(client, sim, https);
    TFFPlayer player;
    out.Attach(player);
    client.initStreaming();
    client.playStreaming("127.0.0.1", receiver::pvf360P_256K, player, out.Complete(), out.Error(), "");
    // Waiting for either outcome lets a failure show its code at once instead of running into the
    // time limit.
    ASSERT_TRUE(out.WaitFor([&] { return out.complete || out.failed; }));
    ASSERT_FALSE(out.failed) << out.code << " " << out.text;

    const std::string file = client.LocalPlaylistFile();
    // The prefix passed above is empty, so the name is plain streaming.m3u8, in the folder that
    // runtime points to.
    EXPECT_EQ(file, folder.Path() + "/streaming.m3u8");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries; what remains must give access
    // to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the requested variant is kept. Its address is absolute, since a relative one would be
    // resolved against the local file's folder.
    EXPECT_EQ(ReadAll(file), "#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\n" + sim.BaseUrl() +
                                 "/hls/360p_256/index.m3u8\n");

    // Several frames show that decoding continues beyond the first picture; a failed open ends the
    // wait early.
    ASSERT_TRUE(out.WaitFor([&] { return out.frames >= 5 || out.openFailed; }));
    EXPECT_FALSE(out.openFailed);
    EXPECT_FALSE(sim.RequestsTo("/hls/360p_256/segment0.ts").empty());

    client.stopStreaming("127.0.0.1", &player);
    // Needs no wait, because stopStreaming returns after the player's thread has ended.
    EXPECT_FALSE(player.Running());
    EXPECT_TRUE(client.StreamingStopped());
    bool stopSent = false;
    // The request may reach the device after stopStreaming has returned, so its record is polled
    // for up to 500 × 10 ms, or 5 s.
    for (int i = 0; i < 500 && !stopSent; ++i) {
      for (const peers::VideoDeviceRequest& r : sim.RequestsTo("/hls/vod.m3u8")) {
        // With exceptions turned off, an empty or broken body parses to a discarded value, which
        // is_object rejects before value could throw on it.
        const auto body = nlohmann::json::parse(r.body, nullptr, false);
        // The playlist is fetched from the same path, so only the method and the body identify the
        // stop request.
        stopSent = stopSent || (r.method == "POST" && body.is_object() && body.value("Action", 0) == 2 &&
                                body.value("SessionKey", "") == "SK-0001");
      }
      if (!stopSent) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(stopSent);
  }
}

// Opens a segment directly in the player, without the client, so that the player's own certificate
// check decides the result.
TEST_F(LiveStreaming, ThePlayerChecksTheDeviceCertificate) {
  std::string certificate, key, stranger, error;
  ASSERT_TRUE(peers::MakeTestCertificate(folder.Path(), "device", &certificate, &key, &error)) << error;
  // No key is requested, since nothing serves with this certificate; it is only offered as the
  // wrong authority.
  ASSERT_TRUE(peers::MakeTestCertificate(folder.Path(), "stranger", &stranger, nullptr, &error)) << error;
  peers::VideoDeviceOptions options = Device();
  options.https = true;
  options.certificate_file = certificate;
  options.key_file = key;
  VideoDeviceSim sim(options);
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  struct CertificateCase {
    const char* name;
    std::string caFile;
    bool verify;
    bool opens;
  };
  // The system's authorities do not know a certificate made by the test, so that row must fail.
  // The last row keeps the wrong authority and opens only because checking is off.
  const std::vector<CertificateCase> cases = {
      {"the device's authority", certificate, true, true},
      {"another authority", stranger, true, false},
      {"the system's authorities", "", true, false},
      {"checks turned off", stranger, false, true},
  };
  for (const CertificateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out;
    TFFPlayer player;
    out.Attach(player);
    bool opened = false;
    // Replaces the handler set by Attach: this test needs to know that an answer came, through
    // complete, as well as whether the open succeeded.
    player.OnFileOpen = [&](bool ok, int64_t, const std::string&) {
      out.Set([&] { opened = ok, out.complete = true; });
    };
    receiver::TFFPlayerOpenOptions open;
    // FFmpeg applies the list to nested protocols as well: https runs over tls, and tls over tcp.
    open.ProtocolWhitelist = "http,https,tcp,tls";
    // Admits any address, so a refusal can only come from the connection or the certificate.
    open.Admit = [](const std::string&) { return true; };
    open.CAFile = c.caFile;
    open.VerifyCertificates = c.verify;
    ASSERT_TRUE(player.Open(sim.BaseUrl() + "/hls/360p_256/segment0.ts", open));
    ASSERT_TRUE(out.WaitFor([&] { return out.complete; }));
    EXPECT_EQ(opened, c.opens);
    player.Stop(true);
  }
}

// A second simulator plays the other host and must receive no request. Three cases have to fail in
// the playlist check, before the player opens; the fourth passes it with a proper variant whose
// own playlist then points elsewhere.
TEST_F(LiveStreaming, NothingOnAnotherHostOrInAFileIsOpened) {
  VideoDeviceSim other(Device("127.0.0.2"));
  ASSERT_TRUE(other.Listening()) << other.Error();
  const std::string elsewhere = other.BaseUrl() + "/hls/360p_256/index.m3u8";
  struct HostCase {
    const char* name;
    std::string variantLine;      // the master playlist's 256000 variant
    std::string variantPlaylist;  // the device's own variant playlist, when it is reached
    bool reachesThePlayer;
  };
  // Well formed apart from the host, so the segment's address is the only ground for refusing it.
  const std::string segmentElsewhere = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + other.BaseUrl() +
                                       "/hls/360p_256/segment0.ts\n#EXT-X-ENDLIST\n";
  const std::vector<HostCase> cases = {
      {"variant on another host", elsewhere, "", false},
      {"variant as a file address", "file:///etc/passwd", "", false},
      {"variant relative to the local file", "../../../etc/passwd", "", false},
      {"segment on another host", "360p_256/index.m3u8", segmentElsewhere, true},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    peers::VideoDeviceOptions options = Device();
    // The 64000 variant ahead is a usable one, so the expected failure also shows that no other
    // variant replaces the requested one.
    options.playlist =
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n180p/index.m3u8\n"
        "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\n" +
        c.variantLine + "\n";
    if (!c.variantPlaylist.empty()) options.variant_playlist = c.variantPlaylist;
    VideoDeviceSim sim(options);
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    Outcome out;
    THVXOQ50P_GUI client;
    Describe(client, sim, false);
    TFFPlayer player;
    out.Attach(player);
    client.initStreaming();
    client.playStreaming("127.0.0.1", receiver::pvf360P_256K, player, out.Complete(), out.Error(), "");
    if (c.reachesThePlayer) {
      // The player starts, but its vetting refuses the segment's address.
      ASSERT_TRUE(out.WaitFor([&] { return out.complete || out.failed; }));
      // The refusal may surface as a failed open or as an early end, so either one finishes the
      // wait.
      ASSERT_TRUE(out.WaitFor([&] { return out.openFailed || out.ended; }));
      player.Stop(true);
      EXPECT_EQ(out.frames, 0);
      // Proves that the player got as far as the device's variant playlist, so what it refused was
      // the segment.
      EXPECT_FALSE(sim.RequestsTo("/hls/360p_256/index.m3u8").empty());
    } else {
      ASSERT_TRUE(out.WaitFor([&] { return out.failed; }));
      EXPECT_EQ(out.code, -1);
      EXPECT_EQ(out.text, "Invalid stream");
      EXPECT_EQ(player.OpenCount(), 0);
    }
    EXPECT_TRUE(other.Requests().empty());
  }
}

TEST_F(LiveStreaming, TheDeviceCodeReachesTheErrorHandler) {
  VideoDeviceSim sim(Device());
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  // The code is 0x80040003 as a signed 32-bit number: 4294967296 - 2147221501 = 2147745795.
  sim.Script("/hls/vod.m3u8", {peers::VideoDeviceAnswer::Body(R"({"ResultCode":-2147221501,"ResultStr":"VOD off"})")});
  Outcome out;
  THVXOQ50P_GUI client;
  Describe(client, sim, false);
  TFFPlayer player;
  client.initStreaming();
  client.playStreaming("127.0.0.1", receiver::pvf360P_256K, player, out.Complete(), out.Error(), "");
  ASSERT_TRUE(out.WaitFor([&] { return out.failed; }));
  EXPECT_EQ(static_cast<uint32_t>(out.code), 0x80040003u);
  EXPECT_EQ(player.OpenCount(), 0);
}

TEST_F(LiveStreaming, AStopBeforeTheAnswerKeepsThePlayerClosed) {
  VideoDeviceSim sim(Device());
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  sim.Script("/hls/vod.m3u8", {peers::VideoDeviceAnswer::StallAfter(0)});
  Outcome out;
  THVXOQ50P_GUI client;
  Describe(client, sim, false);
  TFFPlayer player;
  client.initStreaming();
  client.playStreaming("127.0.0.1", receiver::pvf360P_256K, player, out.Complete(), out.Error(), "");
  // The stop must fall while the playlist request is pending, so the test first waits until the
  // device is holding the answer back.
  ASSERT_TRUE(sim.WaitForStalled(1, kWait));
  client.stopStreaming("127.0.0.1", &player);
  EXPECT_EQ(player.OpenCount(), 0);
}

TEST_F(LiveStreaming, PlaybackOfARecordedItem) {
  VideoDeviceSim sim(Device());
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  {
    Outcome out;
    THVXOQ50P_GUI client;
    Describe(client, sim, false);
    TFFPlayer player;
    out.Attach(player);
    client.playCallback(player, "item-7");
    ASSERT_TRUE(out.WaitFor([&] { return out.openFailed; }));  // the simulated device plays no media
    // Both steps use one path: the client's POST names the item, then the player's GET opens the
    // playback address.
    const auto posts = sim.RequestsTo("/fil/playback");
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(posts[0].body).value("ItemId", ""), "item-7");
    EXPECT_EQ(posts[1].method, "GET");
  }
  struct PlaybackCase {
    const char* name;
    std::string answer;
    std::string raised;
  };
  // An answer that is not JSON is quoted up to its first 100 characters, here 100 of 150; a
  // refusal passes on the device's ResultStr.
  const std::vector<PlaybackCase> cases = {
      {"not JSON", std::string(150, 'x'), "Unknown Result : " + std::string(100, 'x')},
      {"refused", R"({"ResultCode":-3,"ResultStr":"Invalid session"})", "Unable to play this file : Invalid session"},
  };
  for (const PlaybackCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim.Script("/fil/playback", {peers::VideoDeviceAnswer::Body(c.answer)});
    THVXOQ50P_GUI client;
    Describe(client, sim, false);
    TFFPlayer player;
    try {
      client.playCallback(player, "item-7");
      // Reached only when playCallback returns normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.raised);
    }
    EXPECT_EQ(player.OpenCount(), 0);
  }
}

}  // namespace live_streaming_test
