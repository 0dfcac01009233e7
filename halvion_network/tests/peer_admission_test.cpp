// What the channels let in from the network: the address each listener binds to, which
// peers the output device and the central station's channel serve, and how much a peer
// that sends garbage can write to the debug log. Real sockets on 127.0.0.1 and 127.0.0.2
// (the whole of 127/8 is this host's loopback).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid002a_messages.h"
#include "netmsg/reporting_messages.h"

namespace peer_admission_test {

using hn_test::Bytes;
using hn_test::OwnerThread;
using hn_test::TestManager;
using namespace netmsg;

constexpr int32_t kConnectFailed = E_HN_CHNL_CONNECT_FAILED;

sockaddr_in Address(const char* ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  EXPECT_EQ(::inet_pton(AF_INET, ip, &address.sin_addr), 1) << ip;
  return address;
}

Bytes AddressBytes(const char* ip) {
  const sockaddr_in address = Address(ip, 0);
  const auto* b = reinterpret_cast<const uint8_t*>(&address.sin_addr);
  return {b[0], b[1], b[2], b[3]};
}

// A socket of `type` bound to `from` (any port).
int BoundSocket(int type, const char* from) {
  const int fd = ::socket(AF_INET, type, 0);
  const sockaddr_in local = Address(from, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0) << from;
  return fd;
}

void SendDatagram(const char* from, const char* to, uint16_t port, const Bytes& bytes) {
  const int fd = BoundSocket(SOCK_DGRAM, from);
  const sockaddr_in remote = Address(to, port);
  EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
                     sizeof remote),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A TCP connection from `from` to `to`:port; closed with the object.
class Connection {
 public:
  Connection(const char* from, const char* to, uint16_t port) {
    // A socket that happens to get `port` itself would connect to itself (TCP's simultaneous
    // open) when nothing listens on `from`:`port`: take another.
    for (;;) {
      fd_ = BoundSocket(SOCK_STREAM, from);
      sockaddr_in local{};
      socklen_t length = sizeof local;
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
      if (ntohs(local.sin_port) != port) break;
      ::close(fd_);
    }
    const sockaddr_in remote = Address(to, port);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Exactly `count` bytes, or fewer when the far side closes or `waitMs` pass in silence.
  Bytes Read(size_t count, int waitMs = 60000) {
    Bytes bytes;
    while (bytes.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) != 1) break;
      uint8_t buffer[4096];
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  // True when the far side closes the connection without sending anything (within 5 s;
  // a connection that is served stays open and silent).
  bool ClosedByFarSide() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return false;
    uint8_t byte = 0;
    return ::read(fd_, &byte, 1) <= 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

using hn_test::Frame;

enum class Kind { kWan, kOutput, kOutputUdp, kCms };

// The driver's chain for a channel of that kind, then its listen message on a free port.
// `address` is what the configuration names: the WAN's own address, the automation
// software's address (none for the central station's channel). The answer's result code
// and port.
std::pair<int32_t, uint16_t> StartChannel(TestManager& manager, Kind kind, const char* address) {
  TNXConfigPanelMessage panel;
  panel.HeartBeatTimeout = 20000;
  TNXConfigSelectStackMessage select;
  select.StackType = kind == Kind::kWan ? TNXConfigSelectStackTypes::csConfigSelectStack_HVNET
                     : kind == Kind::kCms
                         ? TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl
                         : TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft;
  TNXDebugChannelMessage channelDebug;
  channelDebug.PostTransmit = true;
  channelDebug.PostReceive = true;
  TNXPID0011_ConfigureProtocol wanProtocol;
  TNXPID0011_ConfigureOutputProtocol outputProtocol;
  std::vector<TNXCustomMessage*> chain = {&panel, &select, &channelDebug};
  if (kind == Kind::kWan) {
    if (address != nullptr) wanProtocol.IPAddress.Assign(AddressBytes(address));
    chain.push_back(&wanProtocol);
  } else if (kind != Kind::kCms) {
    if (address != nullptr) outputProtocol.SenderIPAddress.Assign(AddressBytes(address));
    chain.push_back(&outputProtocol);
  }
  for (TNXCustomMessage* step : chain) {
    auto answer = manager.Call(*step);
    if (answer == nullptr || answer->ResultCode != 0) return {-1, 0};
  }
  TNXChannel_ListenSocketMessage listen;
  listen.Port = 0;
  listen.UDP = kind == Kind::kWan || kind == Kind::kOutputUdp;
  listen.Tag = kind == Kind::kWan ? 0 : 4102;
  auto answer = manager.Call(listen);
  if (answer == nullptr) return {-1, 0};
  return {answer->ResultCode, static_cast<uint16_t>(answer->Port)};
}

class PeerAdmission : public ::testing::Test {
 protected:
  void TearDown() override { hn_set_bind_address(nullptr); }
};

// ---------------------------------------------------------------------------------------
// Listening addresses

TEST_F(PeerAdmission, EachListenerBindsToTheAddressItsConfigurationNames) {
  struct Case {
    const char* what;
    Kind kind;
    const char* configured;  // see StartChannel
    const char* setting;     // the bind address setting
    bool listens;
    bool on1, on2;  // reachable on 127.0.0.1 / 127.0.0.2
  };
  const Case cases[] = {
      {"WAN names its address", Kind::kWan, "127.0.0.2", "127.0.0.1", true, false, true},
      {"WAN names 0.0.0.0: the setting", Kind::kWan, "0.0.0.0", "127.0.0.1", true, true, false},
      {"WAN names 0.0.0.0, no setting: every address", Kind::kWan, "0.0.0.0", "", true, true, true},
      {"WAN names an address of another host", Kind::kWan, "192.0.2.7", "", false, false, false},
      {"automation software on this host", Kind::kOutput, "127.0.0.2", "127.0.0.1", true, false,
       true},
      {"automation software on this host, UDP", Kind::kOutputUdp, "127.0.0.2", "127.0.0.1", true,
       false, true},
      {"automation software elsewhere: the setting", Kind::kOutput, "192.0.2.7", "127.0.0.2", true,
       false, true},
      {"no automation address: the setting", Kind::kOutput, "0.0.0.0", "127.0.0.2", true, false,
       true},
      {"central station's channel: the setting", Kind::kCms, nullptr, "127.0.0.2", true, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(hn_set_bind_address(c.setting), HN_OK);
    OwnerThread owner;
    TestManager manager(owner);
    const auto [result, port] = StartChannel(manager, c.kind, c.configured);
    if (!c.listens) {
      EXPECT_EQ(result, kConnectFailed);
      continue;
    }
    ASSERT_EQ(result, 0);
    ASSERT_NE(port, 0);
    if (c.kind == Kind::kCms || c.kind == Kind::kOutput) {
      EXPECT_EQ(Connection("127.0.0.1", "127.0.0.1", port).connected(), c.on1);
      EXPECT_EQ(Connection("127.0.0.2", "127.0.0.2", port).connected(), c.on2);
      continue;
    }
    // Datagrams: one to each address from the address the configuration names (or this
    // host's), then a marker to a reachable one; what arrives before the marker was reachable.
    // (A WAN takes reporting frames only: the tag is the payload of one.)
    const char* from = c.kind == Kind::kOutputUdp ? c.configured : "127.0.0.1";
    const auto tagged = [&](uint8_t tag) {
      return c.kind == Kind::kWan ? hn_test::ReportingFrame(15, tag) : Bytes{tag};
    };
    SendDatagram(from, "127.0.0.1", port, tagged(1));
    SendDatagram(from, "127.0.0.2", port, tagged(2));
    SendDatagram(from, c.on1 ? "127.0.0.1" : "127.0.0.2", port, tagged(9));
    // Other programs on this host may send to a port this listener took over from a closed
    // one: only the three datagrams sent here count.
    std::set<uint8_t> reached;
    for (;;) {
      auto arrival = manager.NextArrival();
      ASSERT_NE(arrival, nullptr);
      auto* stream = dynamic_cast<TNXStreamMessage*>(arrival.get());
      if (stream == nullptr) continue;  // the output device's connection notice
      const Bytes data = stream->Data.Bytes();
      if (data.empty() || data != tagged(data.back())) continue;
      if (data.back() == 9) break;
      reached.insert(data.back());
    }
    EXPECT_EQ(reached.count(1) == 1, c.on1);
    EXPECT_EQ(reached.count(2) == 1, c.on2);
  }
}

// ---------------------------------------------------------------------------------------
// The automation software's link

TEST_F(PeerAdmission, OnlyTheAutomationSoftwaresAddressTakesTheOutputLink) {
  ASSERT_EQ(hn_set_bind_address(""), HN_OK);
  OwnerThread owner;
  TestManager output(owner);
  const auto [result, port] = StartChannel(output, Kind::kOutput, "127.0.0.1");
  ASSERT_EQ(result, 0);

  auto automation = std::make_unique<Connection>("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(automation->connected());
  auto notice = output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->ResultCode, 0);

  // Another address is turned away however often it tries; the link stays as it was.
  for (int i = 0; i < 5; ++i) {
    Connection intruder("127.0.0.2", "127.0.0.1", port);
    ASSERT_TRUE(intruder.connected());  // the system's accept
    EXPECT_TRUE(intruder.ClosedByFarSide());
  }
  automation->Write({0x06});
  auto ack = output.NextArrivalAs<TNXPID0011_RawMessage>();  // not a closed or connection notice
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->Data.Bytes(), Bytes({0x06}));
  TNXPID0011_RawMessage event;
  event.SetData({'E'});
  event.RetryCountMax = 0;
  EXPECT_EQ(output.Call(event)->ResultCode, 0);
  EXPECT_EQ(automation->Read(1), Bytes({'E'}));

  // The automation software itself comes back (its old link dead on its side): it takes over.
  Connection again("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(again.connected());
  auto closed = output.NextArrivalAs<TNXChannel_SocketClosedMessage>();
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->Reason, 2);
  EXPECT_LT(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode,
            0);
  EXPECT_EQ(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode,
            0);
}

TEST_F(PeerAdmission, WithoutAnAutomationAddressAnyAddressTakesTheOutputLink) {
  ASSERT_EQ(hn_set_bind_address(""), HN_OK);
  OwnerThread owner;
  TestManager output(owner);
  const auto [result, port] = StartChannel(output, Kind::kOutput, "0.0.0.0");
  ASSERT_EQ(result, 0);
  Connection first("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(first.connected());
  EXPECT_EQ(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode,
            0);
  Connection second("127.0.0.2", "127.0.0.1", port);
  ASSERT_TRUE(second.connected());
  EXPECT_EQ(output.NextArrivalAs<TNXChannel_SocketClosedMessage>()->Reason, 2);
  EXPECT_LT(output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode,
            0);
  auto taken = output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Address, "127.0.0.2");
}

TEST_F(PeerAdmission, OverUdpOnlyTheAutomationSoftwaresDatagramsArrive) {
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  OwnerThread owner;
  TestManager output(owner);
  const auto [result, port] = StartChannel(output, Kind::kOutputUdp, "127.0.0.3");
  ASSERT_EQ(result, 0);
  SendDatagram("127.0.0.2", "127.0.0.3", port, {0x15});
  SendDatagram("127.0.0.3", "127.0.0.3", port, {0x06});
  auto notice = output.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Address, "127.0.0.3");
  auto ack = output.NextArrivalAs<TNXPID0011_RawMessage>();
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->Data.Bytes(), Bytes({0x06}));
}

// ---------------------------------------------------------------------------------------
// The central station's session

TEST_F(PeerAdmission, ALoggedInCentralStationKeepsItsConnection) {
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  OwnerThread owner;
  TestManager cms(owner);
  const auto [result, port] = StartChannel(cms, Kind::kCms, nullptr);
  ASSERT_EQ(result, 0);
  auto expectTakeover = [&](const char* by) {
    EXPECT_EQ(cms.NextArrivalAs<TNXChannel_SocketClosedMessage>()->Reason, 2) << by;
    EXPECT_LT(cms.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0)
        << by;
    auto notice = cms.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>();
    ASSERT_NE(notice, nullptr) << by;
    EXPECT_EQ(notice->Address, by);
  };
  auto loginReply = [&](int32_t resultCode) {
    TNXPID002A_LoginRequestReplyMessage reply;
    reply.ResultCode = resultCode;
    reply.OperatorID = 3;
    EXPECT_EQ(cms.Call(reply)->ResultCode, 0);
  };

  // No session yet: a connection from anywhere takes over.
  auto station = std::make_unique<Connection>("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(station->connected());
  EXPECT_EQ(cms.NextArrivalAs<TNXChannel_AcceptIncomingSocketConnectionMessage>()->ResultCode, 0);
  auto other = std::make_unique<Connection>("127.0.0.2", "127.0.0.1", port);
  ASSERT_TRUE(other->connected());
  expectTakeover("127.0.0.2");

  // A session logged in on the station's connection: another address is turned away.
  station = std::make_unique<Connection>("127.0.0.1", "127.0.0.1", port);
  expectTakeover("127.0.0.1");
  TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = "op";
  station->Write(Frame(login));
  ASSERT_NE(cms.NextArrivalAs<TNXPID002A_LoginRequestMessage>(), nullptr);
  loginReply(0);
  for (int i = 0; i < 3; ++i) {
    Connection intruder("127.0.0.2", "127.0.0.1", port);
    ASSERT_TRUE(intruder.connected());
    EXPECT_TRUE(intruder.ClosedByFarSide());
  }
  TNXPID002A_LogoutRequestMessage logout;
  logout.OperatorID = 3;
  station->Write(Frame(logout));
  auto request = cms.NextArrivalAs<TNXPID002A_LogoutRequestMessage>();  // no closed notice first
  ASSERT_NE(request, nullptr);

  // The station itself reconnects: it takes over, and the new connection has no session.
  auto back = std::make_unique<Connection>("127.0.0.1", "127.0.0.1", port);
  ASSERT_TRUE(back->connected());
  expectTakeover("127.0.0.1");
  loginReply(E_HN_FAIL);  // a failed login opens no session
  Connection after("127.0.0.2", "127.0.0.1", port);
  expectTakeover("127.0.0.2");
}

// ---------------------------------------------------------------------------------------
// The debug log

class DebugLogLimits : public PeerAdmission {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hn_limits_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "debug.log").string();
  }
  void TearDown() override {
    hn_test_set_debug_log(nullptr);
    hn_test_set_debug_log_max_size(uint64_t{100} << 20);
    std::filesystem::remove_all(dir_);
    PeerAdmission::TearDown();
  }
  static std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DebugLogLimits, ABurstOfGarbageWritesABoundedNumberOfLines) {
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  ASSERT_EQ(hn_test_set_debug_log(path_.c_str()), HN_OK);
  OwnerThread owner;
  auto wan = std::make_unique<TestManager>(owner);
  auto output = std::make_unique<TestManager>(owner);
  ASSERT_EQ(StartChannel(*wan, Kind::kWan, "127.0.0.1").first, 0);
  const auto [result, outputPort] = StartChannel(*output, Kind::kOutput, "127.0.0.1");
  ASSERT_EQ(result, 0);
  uint16_t wanPort = 0;
  ASSERT_EQ(hn_test_local_port(wan->id(), &wanPort), HN_OK);
  char wanId[9], outputId[9];
  std::snprintf(wanId, sizeof wanId, "%08X", wan->id());
  std::snprintf(outputId, sizeof outputId, "%08X", output->id());

  // Datagrams over the size bound, more than the owner ever takes (nobody takes any here),
  // each with its transfer line asked for; connections from an address not served.
  const int fd = BoundSocket(SOCK_DGRAM, "127.0.0.1");
  const sockaddr_in to = Address("127.0.0.1", wanPort);
  for (int i = 0; i < 3000; ++i) {
    const Bytes datagram(i % 2 == 0 ? 2100 : 20, static_cast<uint8_t>(i));
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
  }
  ::close(fd);
  for (int i = 0; i < 200; ++i) Connection("127.0.0.2", "127.0.0.1", outputPort);
  // Deleting the managers writes what was counted in their last second.
  SendDatagram("127.0.0.1", "127.0.0.1", wanPort, {0x42});
  wan->Delete();
  output->Delete();

  size_t wanLines = 0, outputLines = 0;
  for (const std::string& line : LinesOf(path_)) {
    if (line.find(std::string(" ") + wanId + " ") != std::string::npos) ++wanLines;
    if (line.find(std::string(" ") + outputId + " ") != std::string::npos) ++outputLines;
  }
  EXPECT_GT(wanLines, 0u);
  EXPECT_LT(wanLines, 60u);
  EXPECT_GT(outputLines, 0u);
  EXPECT_LT(outputLines, 30u);
}

TEST_F(DebugLogLimits, AFileOverItsSizeIsSetAside) {
  EXPECT_EQ(hn_test_set_debug_log_max_size(1023), E_HN_INVALIDARG);
  ASSERT_EQ(hn_test_set_debug_log_max_size(4096), HN_OK);
  ASSERT_EQ(hn_test_set_debug_log(path_.c_str()), HN_OK);
  constexpr int kLines = 400;
  for (int i = 0; i < kLines; ++i) {
    const std::string text = "line " + std::to_string(i);
    ASSERT_EQ(hn_manager_debug(0, 1, text.data(), static_cast<int32_t>(text.size())), HN_OK);
  }
  const auto newer = LinesOf(path_);
  const auto older = LinesOf(path_ + ".1");
  ASSERT_FALSE(newer.empty());
  ASSERT_FALSE(older.empty());
  EXPECT_LE(std::filesystem::file_size(path_), 4096u);
  EXPECT_LE(std::filesystem::file_size(path_ + ".1"), 4096u);
  EXPECT_FALSE(std::filesystem::exists(path_ + ".2"));
  // The newest lines, in order across the two files, up to the last one written.
  auto numberOf = [](const std::string& line) {
    return std::stoi(line.substr(line.rfind(' ') + 1));
  };
  EXPECT_EQ(numberOf(newer.back()), kLines - 1);
  EXPECT_EQ(numberOf(older.back()) + 1, numberOf(newer.front()));
  EXPECT_LT(older.size() + newer.size(), static_cast<size_t>(kLines));
}

}  // namespace peer_admission_test
