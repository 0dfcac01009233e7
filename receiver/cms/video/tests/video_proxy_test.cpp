// The live-video proxy with libcurl as the central station's player and the simulated video
// device as the device: a known device's variant playlist and segments arrive byte-identical
// (plain and through a CONNECT tunnel); every other target is refused without reaching it.
// The known-device rule over the data module's lists, and the proxy in its slots.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "common/records/text_routines.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/cms/video/testing/curl_http_proxy.h"
#include "receiver/cms/video/video_proxy.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/testing/ip_account.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/video_device_sim.h"

namespace video_proxy_test {

using namespace receiver;
namespace fs = std::filesystem;

using curl_http_proxy::TFetch;
using curl_http_proxy::Url;

// Url through the proxy on 127.0.0.1:ProxyPort; Tunnel: by CONNECT.
TFetch Fetch(uint16_t ProxyPort, const std::string& Url, const std::string& Method = "GET", bool Tunnel = false,
             const std::vector<std::string>& Headers = {}) {
  return curl_http_proxy::Fetch("http://127.0.0.1:" + std::to_string(ProxyPort), Url, Method, Tunnel, Headers);
}

// The fixture runs two simulated devices and one proxy on loopback. The rule given to the proxy
// accepts just the first device, by address and port together, so a request for the second shows
// what a refusal looks like while a server really listens there.
class VideoProxy : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so no test meets a missing simulator
  // or proxy. Port 0 lets the system pick a free port, which the tests read back with
  // proxy_.Port().
  void SetUp() override {
    ASSERT_TRUE(device_.Listening()) << device_.Error();
    ASSERT_TRUE(other_.Listening()) << other_.Error();
    std::string error;
    ASSERT_TRUE(proxy_.Start("127.0.0.1", 0, &error)) << error;
  }

  // Declared before proxy_, because members are destroyed in reverse order: the proxy's thread,
  // which asks for device_.Port() in its rule, has ended before the simulator goes.
  peers::VideoDeviceSim device_;
  peers::VideoDeviceSim other_{[] {
    peers::VideoDeviceOptions o;
    o.bind_address = "127.0.0.2";
    return o;
  }()};
  // The rule in place of the data module's lists: only device_ is known.
  TVideoProxyServer proxy_{[this](const std::string& Address, uint16_t Port) {
    return Address == "127.0.0.1" && Port == device_.Port();
  }};
};

// Each pass fetches the same two files, first as an absolute-form GET and then through CONNECT, so
// both relay paths of the proxy are held to the same bytes.
TEST_F(VideoProxy, AKnownDevicesPlaylistAndSegmentsArriveByteIdentical) {
  peers::VideoDeviceOptions defaults;
  const std::string segment = "/hls/360p_256/segment0.ts";
  for (bool tunnel : {false, true}) {
    SCOPED_TRACE(tunnel ? "CONNECT" : "GET");
    const TFetch playlist = Fetch(proxy_.Port(), Url("127.0.0.1", device_.Port(), defaults.variant_path), "GET", tunnel);
    ASSERT_EQ(playlist.code, CURLE_OK);
    EXPECT_EQ(playlist.status, 200);
    EXPECT_EQ(playlist.body, defaults.variant_playlist);
    const TFetch ts = Fetch(proxy_.Port(), Url("127.0.0.1", device_.Port(), segment), "GET", tunnel);
    ASSERT_EQ(ts.code, CURLE_OK);
    ASSERT_EQ(ts.body.size(), 150000u);  // several relay chunks
    const auto requests = device_.RequestsTo(segment);
    ASSERT_FALSE(requests.empty());
    // What the device sent, byte for byte: the simulator's own answer to a direct request.
    const TFetch direct = curl_http_proxy::Fetch("", Url("127.0.0.1", device_.Port(), segment));
    ASSERT_EQ(direct.code, CURLE_OK);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two bodies of 150000 bytes.
    EXPECT_TRUE(ts.body == direct.body);
  }
  // HEAD passes too; the device sees an origin-form target and none of the proxy's or the
  // hop's own headers.
  const TFetch head = Fetch(proxy_.Port(), Url("127.0.0.1", device_.Port(), segment), "HEAD", false,
                            {"Proxy-Authorization: Basic eDp5", "Keep-Alive: 5", "Connection: X-Hop",
                             "X-Hop: 1", "X-Kept: 1", "TE: trailers"});
  EXPECT_EQ(head.code, CURLE_OK);
  EXPECT_EQ(head.status, 200);
  const auto heads = device_.RequestsTo(segment);
  ASSERT_FALSE(heads.empty());
  // The list for this path also holds the GETs of the loop above. The HEAD was sent after them, so
  // it is the last entry.
  const peers::VideoDeviceRequest& last = heads.back();
  EXPECT_EQ(last.method, "HEAD");
  EXPECT_EQ(last.target, segment);
  EXPECT_EQ(last.headers.count("x-kept"), 1u);
  // X-Hop is in no fixed list of the proxy: it goes because the Connection header names it.
  // X-Kept, which nothing names, shows that other headers pass unchanged.
  for (const char* dropped : {"proxy-authorization", "keep-alive", "x-hop", "te", "proxy-connection"})
    EXPECT_EQ(last.headers.count(dropped), 0u) << dropped;
}

// The limits are tested with raw sockets, since the test needs clients that send too much or
// nothing at all. The order matters: the oversized request has ended before the connections are
// counted, and Stop comes last because the proxy is gone afterwards.
TEST_F(VideoProxy, LimitsOfHeaderAndConnections) {
  namespace asio = boost::asio;
  asio::io_context io;
  const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), proxy_.Port());
  // A request head beyond the limit: the connection closes and the device sees nothing.
  {
    asio::ip::tcp::socket s(io);
    s.connect(at);
    // The X-Big value alone is as long as the whole limit, so together with the request line the
    // head is over it whatever kHeaderLimit is.
    const std::string head = "GET " + Url("127.0.0.1", device_.Port(), "/hls/x") + " HTTP/1.1\r\nX-Big: " +
                             std::string(TVideoProxyServer::kHeaderLimit, 'a') + "\r\n\r\n";
    boost::system::error_code ec;
    // The result of the write is not checked: the proxy may close while the bytes are still on
    // their way. The read below overwrites ec, and its failure is what counts.
    asio::write(s, asio::buffer(head), ec);
    char c;
    s.read_some(asio::buffer(&c, 1), ec);
    EXPECT_TRUE(ec);
  }
  // 32 silent connections are held; the next one is closed at once.
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> held;
  // A client that sends nothing leaves its connection waiting for a request head, so it keeps its
  // place in the count until kClientTimeout or Stop.
  for (int i = 0; i < TVideoProxyServer::kMaxConnections; ++i) {
    held.push_back(std::make_unique<asio::ip::tcp::socket>(io));
    held.back()->connect(at);
  }
  // connect() returns once the system has completed the handshake, which can be before the proxy's
  // thread has accepted the socket. The count is therefore polled, for at most 200 times 10 ms,
  // about 2 seconds.
  for (int i = 0; i < 200 && proxy_.Connections() < TVideoProxyServer::kMaxConnections; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(proxy_.Connections(), TVideoProxyServer::kMaxConnections);
  asio::ip::tcp::socket extra(io);
  // This connect succeeds as well, for the same reason. The refusal shows only in the read, as an
  // end of stream without any answer.
  extra.connect(at);
  boost::system::error_code ec;
  char c;
  extra.read_some(asio::buffer(&c, 1), ec);
  EXPECT_EQ(ec, asio::error::eof);
  // Stop closes every held connection.
  proxy_.Stop();
  // No polling is needed here: Stop joins the thread and destroys the pending operations, and with
  // them the connections, before it returns.
  EXPECT_EQ(proxy_.Connections(), 0);
  held.front()->read_some(asio::buffer(&c, 1), ec);
  EXPECT_TRUE(ec);
  EXPECT_TRUE(device_.Requests().empty());
}

// Each row differs from an accepted request in one respect: address, host name, port, tunnel to an
// unknown address, or method. The host name row is refused although the name stands for the
// device's own machine, since the proxy resolves no names. The POST row gets 405 rather than 403
// because the method is checked before the target.
TEST_F(VideoProxy, EveryOtherTargetIsRefusedAndSeesNoRequest) {
  struct Case {
    const char* what;
    std::string url;
    std::string method;
    bool tunnel;
    long status;
  };
  const std::string path = "/hls/360p_256/index.m3u8";
  const std::vector<Case> cases = {
      {"a device that is not known", Url("127.0.0.2", other_.Port(), path), "GET", false, 403},
      {"a host name", Url("localhost", device_.Port(), path), "GET", false, 403},
      {"another port of the device's address", Url("127.0.0.1", other_.Port(), path), "GET", false, 403},
      {"CONNECT to an unknown device", Url("127.0.0.2", other_.Port(), path), "GET", true, 403},
      {"POST to the known device", Url("127.0.0.1", device_.Port(), path), "POST", false, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TFetch r = Fetch(proxy_.Port(), c.url, c.method, c.tunnel);
    // The libcurl result code is left out of the check, as libcurl reports a refused CONNECT as a
    // failed transfer.
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_TRUE(device_.Requests().empty());
  EXPECT_TRUE(other_.Requests().empty());
}

// The rows cover the edges of the parser: the default port 80, a query without a path (":81?q"
// becomes "/?q"), the first values past a range (256 and 65536), port 0 and a leading zero in the
// address.
TEST(VideoProxyTargets, OnlyLiteralIPv4HttpTargets) {
  struct Case {
    const char* target;
    bool ok;
    const char* address;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"http://10.0.0.5:8080/hls/a.m3u8?x=1", true, "10.0.0.5", 8080, "/hls/a.m3u8?x=1"},
      {"HTTP://10.0.0.5", true, "10.0.0.5", 80, "/"},
      {"http://10.0.0.5:81?q", true, "10.0.0.5", 81, "/?q"},
      {"https://10.0.0.5/", false, "", 0, ""},
      {"http://camera.local/", false, "", 0, ""},
      {"http://10.0.0.256/", false, "", 0, ""},
      {"http://010.0.0.5/", false, "", 0, ""},
      {"http://10.0.0.5:0/", false, "", 0, ""},
      {"http://10.0.0.5:65536/", false, "", 0, ""},
      {"http://a@10.0.0.5/", false, "", 0, ""},
      {"http://[::1]:80/", false, "", 0, ""},
      {"/hls/a.m3u8", false, "", 0, ""},
      {"http://10.0.0.5/a#b", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TProxyTarget t;
    ASSERT_EQ(ParseProxyTarget(c.target, t), c.ok);
    // A refused row has only placeholders in its other columns, so nothing more is compared.
    if (!c.ok) continue;
    EXPECT_EQ(t.Address, c.address);
    EXPECT_EQ(t.Port, c.port);
    EXPECT_EQ(t.Path, c.path);
  }
  TProxyTarget t;
  EXPECT_TRUE(ParseConnectTarget("10.0.0.5:443", t));
  EXPECT_EQ(t.Port, 443);
  // CONNECT has no default port, unlike the absolute form above, so an address alone is refused.
  EXPECT_FALSE(ParseConnectTarget("10.0.0.5", t));
  EXPECT_FALSE(ParseConnectTarget("camera.local:443", t));
}

// ---- the data module's lists and slots

constexpr uint8_t kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// The fixture builds a real data module on a temporary installation with one active account. Tests
// add events to it and then ask the rule or work the slots.
class VideoProxyOfTheDataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("video_proxy");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst" / "Logs");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    auto account = ip_account::NewIPAccount(kMac);
    account->AccountStatus = tasActive;
    // The plain pointer is taken before ownership moves into the list. It lets a test change the
    // account later and is valid while the list keeps the account.
    account_ = account.get();
    dm_->HVXReceiverAccountList()->Add(std::move(account));
  }
  // The module is shut down and freed before its folders are deleted.
  void TearDown() override {
    dm_->DataModuleDestroy();
    dm_.reset();
    fs::remove_all(root_);
  }
  // The event carries the account's MAC address and the number text "0123", read as hexadecimal
  // 0x123, because the account is looked up by both.
  void AddEvent(bool video, int32_t webPort) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = 1;
    event->IsOQ50PEvent = video;
    // The length is passed explicitly: kMac starts with a zero byte, at which a constructor taking
    // only a C string would stop.
    foundation::TMemoryStream mac(std::string(reinterpret_cast<const char*>(kMac), 6));
    event->ReceivedFrom = MACAddressStreamToStr(&mac);
    event->HVXOQ50P().SetAccountNo("0123");
    event->HVXOQ50P().SetWebPort(webPort);
    dm_->HVXReceiverEventList()->Add(std::move(event));
  }

  fs::path root_;
  // Order of declaration matters: main_ refers to loop_ and dm_ is built with main_, so they are
  // destroyed the other way round.
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  std::unique_ptr<TDMHalvionReceiver> dm_;
  THVXReceiverAccount* account_ = nullptr;
};

// The steps build on each other in one list: the non-video event stays there while the video event
// is added, so the search has to pass over it. At the end the event is unchanged, and the deleted
// account alone makes the device unknown.
TEST_F(VideoProxyOfTheDataModule, ADeviceIsKnownByItsAccountsLastAddressAndItsEventsWebPort) {
  EXPECT_FALSE(IsKnownVideoDevice(*dm_, "127.0.0.1", 8081));  // no event yet
  AddEvent(false, 8081);
  EXPECT_FALSE(IsKnownVideoDevice(*dm_, "127.0.0.1", 8081));  // not a video event
  AddEvent(true, 8081);
  EXPECT_TRUE(IsKnownVideoDevice(*dm_, "127.0.0.1", 8081));
  EXPECT_FALSE(IsKnownVideoDevice(*dm_, "127.0.0.1", 8082));
  EXPECT_FALSE(IsKnownVideoDevice(*dm_, "127.0.0.2", 8081));
  account_->AccountStatus = tasDeleted;
  EXPECT_FALSE(IsKnownVideoDevice(*dm_, "127.0.0.1", 8081));
}

TEST_F(VideoProxyOfTheDataModule, TheConfigurationStartsItOnTheListeningAddressOnlyWhenEnabled) {
  auto proxy = ConnectVideoProxy(*dm_);
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.SrvListeningAddress = "127.0.0.1";
  s.ProxyServerPort = 0;  // not a port: logged, stays off
  s.EnableProxyServer = true;
  dm_->Slots.ConfigureProxyServer(*dm_);
  EXPECT_FALSE(proxy->Active());
  // A free port of the system's choosing, then the same port configured.
  ASSERT_TRUE(proxy->Start("127.0.0.1", 0));
  // The first Start only finds a free port. Stop gives it up again, so that the slot can open the
  // same number from the settings.
  s.ProxyServerPort = proxy->Port();
  proxy->Stop();
  dm_->Slots.ConfigureProxyServer(*dm_);
  EXPECT_TRUE(proxy->Active());
  EXPECT_EQ(proxy->Port(), s.ProxyServerPort);
  EXPECT_EQ(proxy->URL(), "HTTP://127.0.0.1:" + std::to_string(s.ProxyServerPort));
  s.EnableProxyServer = false;
  dm_->Slots.ConfigureProxyServer(*dm_);
  EXPECT_FALSE(proxy->Active());
  s.EnableProxyServer = true;
  dm_->Slots.ConfigureProxyServer(*dm_);
  ASSERT_TRUE(proxy->Active());
  // The slot that ends live streaming must stop the proxy too, though the settings still enable
  // it.
  dm_->Slots.StopLiveStreamingTask();
  EXPECT_FALSE(proxy->Active());
  EXPECT_EQ(proxy->URL(), "");
}

}  // namespace video_proxy_test
