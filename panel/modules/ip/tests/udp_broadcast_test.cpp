/*
 * These tests run TUDPBroadcast over real UDP sockets against a simulated module peer. Each one
 * fills the simulator with prepared replies, directs a discovery object at it and starts a run. It
 * then drives the main loop until a condition holds, since datagrams and timers are handled only
 * while that loop runs. The fixture's handlers copy each reported module and count the stop, clear
 * and error events, and the checks compare these records with the discovery's own list and the
 * requests the simulator received.
 */
#include "panel/modules/ip/udp_broadcast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "panel/modules/module_main_thread.h"
#include "platform/main_loop.h"
#include "tools/peers/ip_discovery_sim.h"

namespace panel::udp_broadcast_test {

// This bounds one wait, not a whole test, and is far above the delays the tests set up, so
// reaching it means that the expected event did not come.
constexpr uint32_t kWaitMs = 20000;

// A UDP port nobody uses now, for the program's bindings.
uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays zero from the initialiser, which makes bind pick an unused one; getsockname
  // then reads back which port that was.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

peers::DiscoveryModule Module(const std::string& mac, const std::string& ip, const std::string& sn) {
  peers::DiscoveryModule m;
  m.mac = mac;
  m.ip = ip;
  m.netmask = "255.255.255.0";
  m.dhcp = "0";
  m.type = "CV48";
  m.sitename = "Site " + sn;
  m.ver = "2.1";
  m.portne = "5000";
  m.portweb = "8080";
  m.https = "1";
  m.porthttps = "8443";
  // The spaces around the serial number are deliberate: " ab12 " must arrive as "AB12", so the
  // checks cover both trimming and upper-casing.
  m.sn = " " + sn + " ";
  m.zonelabel = "Zone " + sn;
  m.lang = "EN";
  return m;
}

// The test's thread is the main thread: discovery runs while the test waits in RunUntil.
class Discovery : public testing::Test {
 protected:
  // Registration has to come before MakeDiscovery, because the constructor of TUDPBroadcast throws
  // when it is given no main thread and none is registered.
  Discovery() : mainThread_(loop_) { SetModuleMainThread(&mainThread_); }
  ~Discovery() override { SetModuleMainThread(nullptr); }

  // A discovery object that records what it reports.
  std::unique_ptr<TUDPBroadcast> MakeDiscovery() {
    auto discovery = std::make_unique<TUDPBroadcast>();
    discovery->OnIpModuleDetected = [this](TUDPBroadcast&, TIPModule& module) {
      // The reported module belongs to the discovery's list, which the next StartListening
      // empties. A copy keeps the record valid across runs and after the discovery object is gone.
      auto copy = std::make_unique<TIPModule>();
      copy->Assign(module);
      detected_.push_back(std::move(copy));
    };
    discovery->OnIpModuleStopListening = [this](TUDPBroadcast&) { ++stops_; };
    discovery->OnIpModuleListClear = [this](TUDPBroadcast&) { ++clears_; };
    discovery->OnIpModuleDetectionError = [this](TUDPBroadcast&, int code, const std::string& message) {
      errors_.emplace_back(code, message);
    };
    return discovery;
  }

  // Directed at the simulator on 127.0.0.1; one request, no repetition, unless changed.
  std::unique_ptr<TUDPBroadcast> DirectedAt(const peers::IpDiscoverySim& sim) {
    auto discovery = MakeDiscovery();
    discovery->RequestAddress = "127.0.0.1";
    discovery->BroadcastPort = sim.Port();
    // A port different from the simulator's is needed, as both sockets live on the same machine.
    discovery->ListeningPort = FreePort();
    // Both times fit the 16-bit fields, whose largest value is 65535, and are longer than a single
    // 20000 ms wait. A test that needs the timers sets shorter ones.
    discovery->ListeningTime = 60000;
    discovery->BroadcastEveryAmoutOfTime = 60000;
    return discovery;
  }

  bool RunUntil(const std::function<bool()>& done) { return mainThread_.RunUntil(done, kWaitMs); }

  // The returned pointer still belongs to detected_; null means that no module with exactly this
  // MAC text was reported.
  const TIPModule* DetectedMac(const std::string& mac) const {
    for (const auto& m : detected_)
      if (m->MacString == mac) return m.get();
    return nullptr;
  }

  // The loop is declared before the main thread object built on it, so it is constructed first and
  // destroyed last.
  platform::MainLoop loop_;
  TLoopModuleMainThread mainThread_;
  std::vector<std::unique_ptr<TIPModule>> detected_;
  std::vector<std::pair<int, std::string>> errors_;
  int stops_ = 0;
  int clears_ = 0;
};

TEST_F(Discovery, FindsEachModuleOnceAndRepeatsTheRequestFromEveryListedAddress) {
  peers::IpDiscoverySim sim({.replies = {peers::DiscoveryReply(Module("00-1A-2B-3C-4D-5E", "192.168.1.50", "ab12")),
                                         peers::DiscoveryReply(Module("00-1A-2B-3C-4D-5F", "192.168.1.51", "cd34"))}});
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  auto discovery = DirectedAt(sim);
  // With a repetition each 1000 ms and an end at 3000 ms, repetitions fall at about 1000 and 2000
  // ms. Each sends from two addresses, so about 1 + 2 * 2 = 5 requests are expected; the check
  // below asks for just 3, which leaves room for timing.
  discovery->ListeningTime = 3000;
  discovery->BroadcastEveryAmoutOfTime = 1000;
  discovery->SetBroadcastIPAddressList({"127.0.0.1", "127.0.0.2"});

  ASSERT_EQ(discovery->StartListening(), 0);
  // The clear event fires inside StartListening itself, so it is counted before the loop has run.
  EXPECT_EQ(clears_, 1);
  // Nothing here calls StopListening: the end must come from the listening timer.
  ASSERT_TRUE(RunUntil([&] { return stops_ > 0; }));
  EXPECT_FALSE(discovery->Listening());

  // The first request from the any-address binding, then at least one repetition from each
  // listed address.
  const std::vector<peers::IpDiscoveryRequest> requests = sim.Requests();
  ASSERT_GE(requests.size(), 3u);
  std::set<std::string> sources;
  for (const peers::IpDiscoveryRequest& request : requests) {
    EXPECT_EQ(request.bytes, std::string("halvionip?"));
    // Repetitions replace the bindings but keep the server's port, so every request must carry the
    // same source port.
    EXPECT_EQ(request.source_port, discovery->ListeningPort);
    sources.insert(request.source_address);
  }
  EXPECT_EQ(sources, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));

  // Each module once, as the first answer (on the any-address binding) brought it.
  ASSERT_EQ(detected_.size(), 2u);
  // Ending a run leaves the list filled; only the next start empties it.
  EXPECT_EQ(discovery->IPModuleList().Count(), 2);
  const TIPModule& m = *detected_[0];
  EXPECT_EQ(m.MacString, "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(m.IPString, "192.168.1.50");
  EXPECT_EQ(m.LAN_IPString, "192.168.1.50");
  EXPECT_EQ(m.NetMaskString, "255.255.255.0");
  EXPECT_EQ(m.DHCPString, "0");
  EXPECT_EQ(m.TypeString, "CV48");
  EXPECT_EQ(m.SiteNameString, "Site ab12");
  EXPECT_EQ(m.VersionString, "2.1");
  EXPECT_EQ(m.IPPortString, "5000");
  EXPECT_EQ(m.WebPortString, "8080");
  EXPECT_EQ(m.LAN_HTTPPortString, "8080");
  EXPECT_EQ(m.UseHTTPSString, "1");
  EXPECT_EQ(m.HTTPSPortString, "8443");
  EXPECT_EQ(m.LAN_HTTPSPortString, "8443");
  EXPECT_EQ(m.SerialNoString, "AB12");
  EXPECT_EQ(m.Zonelabel, "Zone ab12");
  EXPECT_EQ(m.LanguageString, "EN");
  EXPECT_TRUE(m.DiscoverOnLAN);
  EXPECT_EQ(m.NetworkInterfaceIpAddress, "0.0.0.0");
  EXPECT_EQ(detected_[1]->SerialNoString, "CD34");
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(errors_.empty());
}

// Faulty replies, then a flood of 5,000 modules with distinct MACs: the program goes on and
// keeps 1,024 modules.
TEST_F(Discovery, FaultyRepliesAndAFloodLeaveAtMostTheLimit) {
  std::vector<std::string> replies = {
      peers::ReplyWithKeyWithoutValue(Module("00-00-00-00-00-01", "10.0.0.1", "k1"), "sn"),
      peers::ReplyWithSecondLine(Module("00-00-00-00-00-02", "10.0.0.2", "l1"),
                                 Module("00-00-00-00-00-03", "10.0.0.3", "l2")),
      peers::LargestReply(Module("00-00-00-00-00-04", "10.0.0.4", "big")),
  };
  // 65507 bytes is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of
  // UDP header.
  ASSERT_EQ(replies.back().size(), 65507u);
  for (std::string& flood : peers::FloodReplies(5000, 1000, true)) replies.push_back(std::move(flood));
  peers::IpDiscoverySim sim({.replies = replies});
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  auto discovery = DirectedAt(sim);
  ASSERT_EQ(discovery->StartListening(), 0);
  // The list is full well before the flood ends, so the test goes on to wait until every reply is
  // sent. Otherwise the replies beyond the limit might never be exercised.
  ASSERT_TRUE(RunUntil([&] { return discovery->IPModuleList().Count() >= TUDPBroadcast::kMaxModulesPerRun; }));
  ASSERT_TRUE(sim.WaitForRepliesSent(replies.size(), std::chrono::milliseconds(kWaitMs)));
  // The datagrams already handed to the main thread are handled before this task.
  bool reached = false;
  mainThread_.Post([&] { reached = true; });
  ASSERT_TRUE(RunUntil([&] { return reached; }));
  EXPECT_EQ(discovery->StopListening(), 0);

  EXPECT_EQ(discovery->IPModuleList().Count(), TUDPBroadcast::kMaxModulesPerRun);
  // One report per kept module: the limit must hold for the events as well as for the list.
  EXPECT_EQ(detected_.size(), static_cast<size_t>(TUDPBroadcast::kMaxModulesPerRun));
  const TIPModule* keyWithoutValue = DetectedMac("00-00-00-00-00-01");
  ASSERT_NE(keyWithoutValue, nullptr);
  EXPECT_EQ(keyWithoutValue->LanguageString, "EN");
  // The valueless "sn" key must not wipe out the serial number given earlier in the same reply.
  EXPECT_EQ(keyWithoutValue->SerialNoString, "K1");
  EXPECT_NE(DetectedMac("00-00-00-00-00-02"), nullptr);
  // Only the first line of a reply counts, so the module described on the second line must stay
  // unknown.
  EXPECT_EQ(DetectedMac("00-00-00-00-00-03"), nullptr);
  const TIPModule* largest = DetectedMac("00-00-00-00-00-04");
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->LanguageString, "EN");
  EXPECT_EQ(detected_[0]->MacString, "00-00-00-00-00-01");
  EXPECT_EQ(stops_, 1);
}

// A reply that comes after a delay, and a repetition that finds nobody new.
TEST_F(Discovery, ADelayedReplyIsReportedAndARunRestartsEmpty) {
  peers::IpDiscoverySim sim({.replies = {peers::DiscoveryReply(Module("0A-00-00-00-00-01", "10.0.0.1", "d1"))},
                             .delay = std::chrono::milliseconds(100)});
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  auto discovery = DirectedAt(sim);
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(discovery->StartListening(), 0);
    // The count is surely zero here, even with a fast reply, because no datagram is handled before
    // RunUntil runs the loop.
    EXPECT_EQ(discovery->IPModuleList().Count(), 0);
    // The fixture's record grows over both runs while the discovery's list starts anew. The same
    // MAC must therefore be reported again in run 2, giving two records but a final list count of
    // 1.
    ASSERT_TRUE(RunUntil([&] { return detected_.size() == static_cast<size_t>(run); }));
    EXPECT_EQ(discovery->StopListening(), 0);
  }
  EXPECT_EQ(clears_, 2);
  EXPECT_EQ(stops_, 2);
  EXPECT_EQ(discovery->IPModuleList().Count(), 1);
}

// A reply that ends with a key and no value still reports its module at once.
TEST_F(Discovery, AKeyWithoutValueStillReportsItsModule) {
  peers::IpDiscoverySim sim(
      {.replies = {peers::ReplyWithKeyWithoutValue(Module("0B-00-00-00-00-01", "10.0.0.1", "kv"), "ip")}});
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  // No repetition: the one reply must do.
  auto discovery = DirectedAt(sim);
  ASSERT_EQ(discovery->StartListening(), 0);
  ASSERT_TRUE(RunUntil([&] { return !detected_.empty(); }));
  discovery->StopListening();
  EXPECT_EQ(detected_[0]->IPString, "10.0.0.1");
  EXPECT_EQ(detected_[0]->LanguageString, "EN");
}

// The listening port is held by a socket that does not share it: the start fails, says why
// and ends the run.
TEST_F(Discovery, AStartThatCannotBindReportsTheSocketError) {
  const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port zero again lets the system choose; the socket stays open so that the port is still taken
  // when the discovery tries to bind it.
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);

  auto discovery = MakeDiscovery();
  discovery->RequestAddress = "127.0.0.1";
  discovery->ListeningPort = ntohs(address.sin_port);
  EXPECT_EQ(discovery->StartListening(), foundation::E_FAIL);
  ::close(holder);
  ASSERT_EQ(errors_.size(), 1u);
  // The code is the socket's own errno, while the message is the general connection text rather
  // than a description of that errno.
  EXPECT_EQ(errors_[0].first, EADDRINUSE);
  EXPECT_EQ(errors_[0].second, "Connection Dropped");
  // A failed start also passes through StopListening, so listeners get the stop event although the
  // run never began.
  EXPECT_EQ(stops_, 1);
  EXPECT_FALSE(discovery->Listening());
}

// Under tests/run_in_netns.sh only: a network namespace of its own, whose loopback carries
// the limited broadcast. The simulated module listens on 10000, the program on 10001.
using DiscoveryNetns = Discovery;

TEST_F(DiscoveryNetns, TheBroadcastRequestReachesAModule) {
  const char* inNetns = std::getenv("HRVS_NETNS_BROADCAST");
  if (!inNetns || std::string(inNetns) != "1") GTEST_SKIP() << "runs under tests/run_in_netns.sh";
  peers::IpDiscoverySim sim({.bind_address = "0.0.0.0",
                             .port = 10000,
                             .replies = {peers::DiscoveryReply(Module("00-1A-2B-3C-4D-5E", "192.168.1.50", "nn1"))}});
  ASSERT_TRUE(sim.Listening()) << sim.Error();
  auto discovery = MakeDiscovery();
  discovery->ListeningPort = 10001;
  // The destination is left at its defaults here, unlike in DirectedAt, so this test covers the
  // real broadcast path.
  EXPECT_EQ(discovery->RequestAddress, "255.255.255.255");
  EXPECT_EQ(discovery->BroadcastPort, 10000);
  ASSERT_EQ(discovery->StartListening(), 0);
  ASSERT_TRUE(RunUntil([&] { return !detected_.empty(); }));
  discovery->StopListening();
  const std::vector<peers::IpDiscoveryRequest> requests = sim.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].bytes, "halvionip?");
  EXPECT_EQ(requests[0].source_port, 10001);
  EXPECT_EQ(detected_[0]->SerialNoString, "NN1");
  EXPECT_EQ(detected_[0]->NetworkInterfaceIpAddress, "0.0.0.0");
}

}  // namespace panel::udp_broadcast_test
