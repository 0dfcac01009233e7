// Live playlists and stream requests against the simulated device, with the callbacks
// handed to a stand-in for the host's main thread.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "common/video_client/client_settings.h"
#include "common/video_client/hls_playlist.h"
#include "common/video_client/oq50p_client.h"
#include "common/video_client/tests/test_support.h"
#include "tools/peers/video_device_sim.h"

namespace streaming_test {

using namespace video_test;
using peers::VideoDeviceAnswer;
using peers::VideoDeviceSim;
using receiver::THVXOQ50P;
using Json = nlohmann::ordered_json;

// Each byte is combined with the key byte at its position, and the key repeats. Applying the same
// key twice restores the data, so one function both enciphers and deciphers. With key "k3y", '{'
// (0x7B) becomes 0x10 and '}' (0x7D) becomes 0x4E. The key must not be empty, because its size is
// the divisor.
std::string Xor(std::string data, const std::string& key) {
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
  return data;
}

// Each test gets its own simulated device, callback thread, client and event record. Live starts a
// fetch and returns at once; the outcome reaches events later through main, so tests wait on
// events instead of reading a result.
class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Listening()) << sim.Error();
    // The executor is set outside the client and captures this fixture, which is why TearDown has
    // to take it away again.
    receiver::SetOQ50PMainThreadExecutor([this](std::function<void()> task) { main.Post(std::move(task)); });
    client = std::make_unique<THVXOQ50P>();
    client->SetWebPort(sim.Port());
    client->SetLivestreamSessionKey("SK-0001");
  }
  void TearDown() override {
    // The client goes first, while main can still accept what its fetch posts. Clearing the
    // executor afterwards leaves no pointer to this fixture behind for the next test.
    client.reset();
    receiver::SetOQ50PMainThreadExecutor(nullptr);
  }

  // Starts the live playlist and records its outcome: "complete <text>" or "error <code> <text>".
  void Live(receiver::THVXOQ50P_VideoFormat format, const std::string& ip = "127.0.0.1") {
    // A result of 0 means just that the fetch was started. Success and failure are both reported
    // through the two callbacks.
    const receiver::HRESULT result = client->getLiveStreamingFile(
        ip, format,
        [this](THVXOQ50P* sender, int32_t code, const std::string& message) {
          EXPECT_EQ(sender, client.get());
          // Callbacks must arrive on the thread that stands for the host's main thread, not on the
          // one doing the transfer.
          EXPECT_EQ(std::this_thread::get_id(), main.id());
          events.Add("error " + std::to_string(code) + " " + message);
        },
        [this](THVXOQ50P* sender, foundation::TMemoryStream& playlist) {
          EXPECT_EQ(sender, client.get());
          EXPECT_EQ(std::this_thread::get_id(), main.id());
          events.Add("complete " + playlist.Bytes());
        });
    EXPECT_EQ(result, 0);
  }

  VideoDeviceSim sim;
  MainThread main;
  std::unique_ptr<THVXOQ50P> client;
  Recorder events;
};

TEST_F(Streaming, LivePlaylistOfEachFormat) {
  // The simulator's port is part of every expected entry, so the texts are built at run time.
  const std::string base = "http://127.0.0.1:" + std::to_string(sim.Port()) + "/hls/";
  struct Case {
    receiver::THVXOQ50P_VideoFormat format;
    std::string expected;
  } cases[] = {
      {receiver::pvf180P_64K, "#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=64000\n" + base + "180p/index.m3u8\n"},
      {receiver::pvf360P_256K,
       "#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=256000\n" + base + "360p_256/index.m3u8\n"},
      {receiver::pvf360P_512K,
       "#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=512000\n" + base + "360p_512/index.m3u8\n"},
      {receiver::pvf720P, "#EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=6000000\n" + base + "720p/index.m3u8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    events.Clear();
    Live(c.format);
    ASSERT_TRUE(events.WaitFor("complete " + c.expected)) << ::testing::PrintToString(events.Events());
  }
  EXPECT_EQ(client->IPAddress(), "127.0.0.1");
  const auto requests = sim.RequestsTo("/hls/vod.m3u8");
  // One request per format shows that each call asks the device again and no earlier playlist is
  // reused.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["SessionKey"], "SK-0001");
  EXPECT_EQ(body["Action"], 1);
  // The first request belongs to the first case, the 180p format, and that is the one expected to
  // ask for the "low" channel.
  EXPECT_EQ(body["ChannelType"], "low");

  // The newer API asks with GET and the session key in the query.
  client->LoadFromString(R"({"API":{"Version":"1"},"SID":"SK-0001","Webservice":{"Port":)" +
                         std::to_string(sim.Port()) + "}}");
  // The 720p playlist expected next equals the one recorded by the last loop pass. Without
  // clearing, WaitFor would succeed at once on that old event.
  events.Clear();
  Live(receiver::pvf720P);
  ASSERT_TRUE(events.WaitFor("complete " + cases[3].expected));
  // Requests are looked up by path alone, while target also holds the query. If none arrived,
  // at(0) throws and the test fails.
  EXPECT_EQ(sim.RequestsTo("/vod/play").at(0).target, "/vod/play?sid=SK-0001");
}

TEST_F(Streaming, FailuresArriveThroughOnError) {
  struct Case {
    const char* what;
    std::vector<VideoDeviceAnswer> script;
    std::string session_key;
    std::string expected;  // empty: any "error -1 ..." outcome
  } cases[] = {
      {"invalid session", {}, "stale", "error -3 No video available"},
      {"no usable entry", {VideoDeviceAnswer::Body("#EXTM3U\nsomething.ts\n")}, "SK-0001",
       "error " + std::to_string(foundation::E_FAIL) + " No video available"},
      {"error status", {VideoDeviceAnswer::Status(404)}, "SK-0001", "error 404 HTTP/1.1 404 Not Found"},
      {"dropped connection", {VideoDeviceAnswer::DropAfter(20)}, "SK-0001", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case scripts no answer, so its failure comes from the session key alone. The
    // others send a valid key and fail through the scripted answer.
    sim.Script("/hls/vod.m3u8", c.script);
    client->SetLivestreamSessionKey(c.session_key);
    events.Clear();
    Live(receiver::pvf720P);
    if (!c.expected.empty()) {
      ASSERT_TRUE(events.WaitFor(c.expected)) << ::testing::PrintToString(events.Events());
    } else {
      ASSERT_TRUE(events.WaitForCount(1));
      // The wording of a dropped connection is left open. Searching backwards from position 0 can
      // match just at the start, so this is a test for the prefix "error -1 ".
      EXPECT_EQ(events.Events().at(0).rfind("error -1 ", 0), 0u) << events.Events().at(0);
      EXPECT_EQ(client->LastErrorCode(), -1);
    }
  }

  // A device that cannot be reached: 0 at once, the failure later.
  client->SetWebPort(1);
  events.Clear();
  Live(receiver::pvf720P);
  ASSERT_TRUE(events.WaitForCount(1));
  EXPECT_EQ(events.Events().at(0).rfind("error -1 ", 0), 0u);
}

TEST_F(Streaming, LastErrorIsKept) {
  // With no fetch running Terminate returns true; the call inside the callback below expects the
  // opposite.
  EXPECT_TRUE(client->Terminate());
  sim.Script("/hls/vod.m3u8", {VideoDeviceAnswer::Status(503)});
  client->getStreamingFile(
      sim.BaseUrl() + "/hls/vod.m3u8", [this](foundation::TMemoryStream&) { events.Add("complete"); },
      [this](int32_t code, const std::string& message) {
        EXPECT_FALSE(client->Terminate());  // the one fetch runs until its callback returns
        events.Add("error " + std::to_string(code) + " " + message);
      });
  ASSERT_TRUE(events.WaitFor("error 503 HTTP/1.1 503 Service Unavailable"));
  // Code and message stay readable after the callback has delivered them: the HTTP status as the
  // code and the status line as the text.
  EXPECT_EQ(client->LastErrorCode(), 503);
  EXPECT_EQ(client->LastErrorMsg(), "HTTP/1.1 503 Service Unavailable");
}

// Both paths lack the leading slash. Placed straight after host and port, "@evil.example/x" would
// turn those into user information and make evil.example the host, while "vod" would run into the
// port digits.
TEST_F(Streaming, StreamPathFromAPanelMustStayOnTheDevice) {
  for (const char* path : {"@evil.example/x", "vod"}) {
    SCOPED_TRACE(path);
    client->SetVODApi(path);
    events.Clear();
    Live(receiver::pvf720P);
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events().at(0).rfind("error -1 Invalid service path", 0), 0u) << events.Events().at(0);
  }
  // The refusal has to come before anything is sent, so the simulator must have seen no request at
  // all.
  EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(Streaming, EncipheredRequest) {
  const std::string key = "k3y";
  client->SetEncrypted(true);
  client->SetEncryptionKey(key);
  // Without the cipher the fetch fails with the fixed text.
  events.Clear();
  Live(receiver::pvf720P);
  ASSERT_TRUE(events.WaitFor("error -1 THVXOQ50P.StreamCrypt is not assigned"));

  // The cipher works in place: it takes all bytes out, empties the stream and writes the result
  // back. The rewind matters because writing leaves the position at the end. The first argument is
  // ignored, as XOR is the same in both directions.
  client->SetDoStreamCrypt([](bool, const foundation::AnsiString& k, foundation::TMemoryStream& data) {
    const std::string out = Xor(data.Bytes(), k.str());
    data.Clear();
    data.Write(out.data(), static_cast<int64_t>(out.size()));
    data.SetPosition(0);
    return receiver::HRESULT{0};
  });
  events.Clear();
  Live(receiver::pvf720P);
  const std::string base = "http://127.0.0.1:" + std::to_string(sim.Port()) + "/hls/";
  ASSERT_TRUE(events.WaitFor("complete #EXTM3U\n#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=6000000\n" + base +
                             "720p/index.m3u8\n"))
      << ::testing::PrintToString(events.Events());
  const auto request = sim.RequestsTo("/hls/vod.m3u8").back();
  EXPECT_EQ(request.headers.at("session-id"), "SK-0001");
  EXPECT_EQ(request.headers.at("content-type"), "application/octet-stream");
  // In this mode the JSON body is an empty object, enciphered, and the session key travels in a
  // header instead.
  EXPECT_EQ(request.body, Xor("{}", key));

  // The device's "result-code" header decides.
  client->SetLivestreamSessionKey("stale");
  events.Clear();
  Live(receiver::pvf720P);
  // The code matches the plain request with a stale key, but the text differs: there it is "No
  // video available".
  ASSERT_TRUE(events.WaitFor("error -3 Invalid session"));
  EXPECT_EQ(client->LastErrorCode(), -3);
}

TEST_F(Streaming, StopRequestAndFreeingDuringAFetch) {
  client->rstStreamingFile(sim.BaseUrl() + "/hls/vod.m3u8");
  ASSERT_TRUE(sim.WaitForRequests(1, kWait));
  const Json body = Json::parse(sim.Requests().at(0).body);
  // Stopping posts to the same path as playing; the Action value tells them apart, 2 here and 1
  // for play.
  EXPECT_EQ(body["Action"], 2);
  EXPECT_EQ(body["SessionKey"], "SK-0001");

  sim.Script("/hls/vod.m3u8", {VideoDeviceAnswer::StallAfter(10)});
  Live(receiver::pvf720P);
  // Waiting for the stall makes sure the transfer is really under way when the client is freed.
  ASSERT_TRUE(sim.WaitForStalled(1, kWait));
  client.reset();  // stops the transfer and joins the fetch
  EXPECT_TRUE(sim.WaitForStalledClosed(1, kWait));
  // main runs its tasks in order, so a callback posted before this one would be recorded ahead of
  // "drained" and show up in the comparison below.
  main.Post([this] { events.Add("drained"); });
  ASSERT_TRUE(events.WaitFor("drained"));
  EXPECT_EQ(events.Events(), (std::vector<std::string>{"drained"}));  // nothing ran after the free
}

}  // namespace streaming_test
