// A site's link owned by a test thread against the simulated panel, through the network
// library's panel link: connecting over TCP past the IP module, through the IP module over
// a pseudo-terminal, and as an incoming connection; the pauses at identification and login;
// the heartbeat on the test's clock; the disconnection with a close arriving during it;
// silence on login, the panel closing its link, a silent library, and a lost manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/link/tests/link_test_support.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/service_messages.h"
#include "tools/peers/panel_sim.h"

namespace comm::link_panel_test {

using namespace netmsg;
using namespace link_test_support;
namespace sc = engine_messages::step;
using Status = THNPConnectStatus;
using Codes = std::vector<int32_t>;
using Steps = std::vector<std::unique_ptr<TNXCustomMessage>>;
using peers::PanelReply;
using peers::PanelSim;
using peers::PanelSimOptions;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kSerialPort = 24;
constexpr auto kGuard = seconds(60);  // against a hang only

enum class Way { kTcpPastModule, kPtyThroughModule, kIncoming };

std::unique_ptr<TNXCustomMessage> ConfigPanel() {
  auto config = std::make_unique<TNXConfigPanelMessage>();
  config->HeartBeatTimeout = 0;  // the test ticks the heartbeat itself
  return config;
}

std::unique_ptr<TNXCustomMessage> SelectStack(bool overIPModule) {
  auto stack = std::make_unique<TNXConfigSelectStackMessage>();
  stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  stack->StackOverQP903 = overIPModule;
  return stack;
}

std::unique_ptr<TNXCustomMessage> Login(const PanelSimOptions& options, uint32_t retryTimeout = 5000,
                                        uint32_t retries = 3) {
  auto login = std::make_unique<TNXPID0001_LoginMessage>();
  login->LoginName = options.loginName;
  login->Password = options.password;
  login->RetryTimeout = retryTimeout;
  login->RetryCountMax = retries;
  return login;
}

class LinkAgainstPanel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    hn_set_serial_port_path(kSerialPort, nullptr);
  }

  // Starts the connection and runs it to its pause at identification; the codes it posted.
  Codes ConnectToIdentify(LinkHarness& h, PanelSim& sim, Way way) {
    std::string error;
    Steps steps;
    steps.push_back(ConfigPanel());
    steps.push_back(SelectStack(way != Way::kIncoming));
    switch (way) {
      case Way::kTcpPastModule: {
        uint16_t port = 0;
        EXPECT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
        auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
        socket->Address = "127.0.0.1";
        socket->Port = port;
        steps.push_back(std::move(socket));
        steps.push_back(std::make_unique<TNXQP903_ConnectMessage>());
        break;
      }
      case Way::kPtyThroughModule: {
        EXPECT_TRUE(sim.OpenPty(&error)) << error;
        EXPECT_EQ(hn_set_serial_port_path(kSerialPort, sim.SlavePath().c_str()), HN_OK);
        auto serial = std::make_unique<TNXChannel_ConnectSerialMessage>();
        serial->SerialPort = kSerialPort;
        serial->BaudRate = 115200;
        steps.push_back(std::move(serial));
        steps.push_back(std::make_unique<TNXQP903_ConnectMessage>());
        break;
      }
      case Way::kIncoming:
        steps.push_back(std::make_unique<TNXChannel_ListenSocketMessage>());
        break;
    }
    steps.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
    steps.push_back(Login(PanelSimOptions{}));
    EXPECT_EQ(h.Connect(std::move(steps)), 0);
    if (way == Way::kIncoming) {
      EXPECT_TRUE(h.WaitForStep(sc::kListenDone));
      uint16_t port = 0;
      EXPECT_EQ(hn_test_local_port(h.manager(), &port), HN_OK);
      EXPECT_TRUE(sim.ConnectTcp("127.0.0.1", port, &error)) << error;
    }
    EXPECT_TRUE(h.WaitForStep(sc::kIdentifyDone));
    h.Barrier();
    return h.Steps();
  }

  // Connects over TCP past the IP module and logs in.
  void ConnectAndLogIn(LinkHarness& h, PanelSim& sim) {
    ConnectToIdentify(h, sim, Way::kTcpPastModule);
    EXPECT_EQ(h.link().ContinueConnectionLogin(), 0);
    ASSERT_TRUE(h.WaitForStep(sc::kLoginDone));
    ASSERT_TRUE(h.link().ConnectionStatus().Contains(Status::cs_Login));
  }
};

TEST_F(LinkAgainstPanel, ConnectsEachWayPostingItsStepsAndPausesAtIdentifyAndLogin) {
  struct Case {
    Way way;
    bool ipModule;
    Codes toIdentify;
    int protocolVersion;
  };
  const Case cases[] = {
      {Way::kTcpPastModule, false, {1100, 1101, 1103, 1104, 5, 4, 9, 10, 21, 20}, 2},
      {Way::kPtyThroughModule, true, {1100, 1101, 1103, 1104, 17, 16, 9, 8, 21, 20}, 1},
      {Way::kIncoming, false, {1100, 1101, 1103, 1104, 61, 60, 21, 65, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    PanelSimOptions options;
    options.ipModule = c.ipModule;
    PanelSim sim(options);
    LinkHarness h;
    EXPECT_EQ(ConnectToIdentify(h, sim, c.way), c.toIdentify);
    // Paused: nothing goes on until the owner continues.
    EXPECT_EQ(sim.Count("TNXPID0001_LoginMessage"), 0u);
    EXPECT_TRUE(h.link().ConnectionStatus().Contains(Status::cs_Connecting));
    EXPECT_TRUE(h.link().ConnectionStatus().Contains(Status::cs_IdentifyModulePassed));
    EXPECT_EQ(h.link().GetProtocolVersionFromBypassIPLayer(), c.protocolVersion);
    EXPECT_EQ(h.link().PanelSerialNo(), "4E5F6789");  // characters 9 to 24 that exist

    const size_t before = h.Steps().size();
    EXPECT_EQ(h.link().ContinueConnectionLogin(), 0);
    ASSERT_TRUE(h.WaitForStep(sc::kLoginDone));
    h.Barrier();
    EXPECT_EQ(h.StepsFrom(before), (Codes{25, 24}));
    EXPECT_TRUE(sim.LoggedIn());
    EXPECT_EQ(h.link().SessionID(), options.sessionId);
    const THNPConnectStatusSet status = h.link().ConnectionStatus();
    EXPECT_TRUE(status.Contains(Status::cs_Login));
    EXPECT_FALSE(status.Contains(Status::cs_Connecting));
    EXPECT_EQ(h.link().GetConnectionStatus(), 2);
    EXPECT_EQ(h.link().GetConnectionStatusDetail(), 9);
  }
}

TEST_F(LinkAgainstPanel, PushesItsHeartbeatOnTicksMoreThanFourSecondsApartOnly) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(h, sim));
  TNXPID0004_MonitoringMessage heartbeat;
  heartbeat.BlockNo = 1;
  TNXMemoryStream stream;
  ASSERT_EQ(MessageToStream(&heartbeat, &stream), 0);
  ASSERT_EQ(h.link().HeartBeatMessage(stream, 7, heartbeat.GUID()), 0);
  const std::string kHeartbeat = "TNXPID0004_MonitoringMessage";

  // Each tick is handled before the clock moves again: the link reads the clock when it
  // handles a tick, so a tick still queued would see the later ticks' time as well.
  auto tick = [&](seconds apart) {
    h.Advance(apart);
    ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibHeartBeatTick, 0), HN_OK);
    h.Barrier();
  };
  for (size_t n = 1; n <= 3; ++n) {
    tick(seconds(5));
    ASSERT_TRUE(sim.WaitForFrames(kHeartbeat, n, kGuard));
  }
  for (int n = 0; n < 6; ++n) tick(seconds(1));
  // One more 5 s apart: its heartbeat is the only one since, as frames arrive in order.
  tick(seconds(5));
  ASSERT_TRUE(sim.WaitForFrames(kHeartbeat, 4, kGuard));
  h.Barrier();
  EXPECT_EQ(sim.Count(kHeartbeat), 4u);
}

TEST_F(LinkAgainstPanel, DisconnectsInOrderAndACloseDuringItWaitsForTheChannelStep) {
  for (bool closeDuring : {false, true}) {
    SCOPED_TRACE(closeDuring ? "a close during the disconnection" : "no close");
    PanelSim sim;
    LinkHarness h;
    ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(h, sim));
    // The IP module does not answer its disconnect: the link goes on without it after 3 s
    // on its clock.
    PanelReply silent;
    silent.silences = 100;
    sim.Script("TNXQP903_DisconnectMessage", silent);

    const size_t before = h.Steps().size();
    Steps steps;
    steps.push_back(std::make_unique<TNXCancelAllMessage>());
    steps.push_back(std::make_unique<TNXPID0001_LogoutMessage>());
    auto module = std::make_unique<TNXQP903_DisconnectMessage>();
    module->RetryTimeout = 60000;
    module->RetryCountMax = 1;
    steps.push_back(std::move(module));
    steps.push_back(std::make_unique<TNXChannel_DisconnectMessage>());
    ASSERT_EQ(h.Disconnect(std::move(steps)), 0);
    ASSERT_TRUE(h.WaitForStep(sc::kIPModuleDisconnectPushed));
    EXPECT_EQ(h.link().GetConnectionStatus(), 3);

    if (closeDuring) {
      h.link().CloseEvent.Set();
      h.Barrier();  // the close was looked at before the barrier's notice
      EXPECT_FALSE(h.link().ClosedEvent.IsSet());
      EXPECT_EQ(h.link().ConnectionStatus(), (THNPConnectStatusSet{Status::cs_Disconnecting}));
    }
    h.Advance(seconds(4));  // the library's next IP-module tick finds the module late
    ASSERT_TRUE(h.WaitForStep(sc::kChannelDisconnectDone));
    if (closeDuring) {
      EXPECT_TRUE(h.link().ClosedEvent.Wait(60000));
    } else {
      h.Barrier();
      EXPECT_FALSE(h.link().ClosedEvent.IsSet());
    }
    EXPECT_TRUE(sim.WaitForPeerGone(kGuard));
    EXPECT_EQ(h.StepsFrom(before), (Codes{29, 28, 33, 32, 41, 40, 37, 36}));
    EXPECT_EQ(h.link().ConnectionStatus(), (THNPConnectStatusSet{Status::cs_Disconnected}));
    EXPECT_FALSE(sim.LoggedIn());
    // The owner reads the disconnection's replies; the ended connection is then cleared.
    TNXMemoryStream saved;
    int32_t in = 0, out = 0;
    ASSERT_EQ(h.link().GetConnectionMessages(saved, in, out), 0);
    EXPECT_EQ(in, 4);
    EXPECT_EQ(out, 4);
    EXPECT_GT(saved.Size(), 0);
    EXPECT_TRUE(h.link().ConnectionStatus().Empty());
  }
}

TEST_F(LinkAgainstPanel, SilenceOnLoginIsRetriedThenFailsAndTheSequenceStaysConnecting) {
  PanelSim sim;
  PanelReply silent;
  silent.silences = 100;
  sim.Script("TNXPID0001_LoginMessage", silent);
  LinkHarness h;
  std::string error;
  uint16_t port = 0;
  ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
  Steps steps;
  steps.push_back(ConfigPanel());
  steps.push_back(SelectStack(false));
  auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
  socket->Address = "127.0.0.1";
  socket->Port = port;
  steps.push_back(std::move(socket));
  steps.push_back(Login(PanelSimOptions{}, 50, 1));
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  ASSERT_TRUE(h.WaitForStep(sc::kLoginFailed));
  h.Barrier();
  EXPECT_EQ(h.Steps(), (Codes{1100, 1101, 1103, 1104, 5, 4, 25, 27, 26}));
  const THNPConnectStatusSet status = h.link().ConnectionStatus();
  EXPECT_TRUE(status.Contains(Status::cs_Connecting));
  EXPECT_FALSE(status.Contains(Status::cs_Login));
}

TEST_F(LinkAgainstPanel, ThePanelClosingItsLinkIsReportedAsALostConnection) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(h, sim));
  const size_t before = h.Steps().size();
  sim.Close();
  ASSERT_TRUE(h.WaitForStep(sc::kConnectionLost));
  h.Barrier();
  EXPECT_EQ(h.StepsFrom(before), (Codes{1001}));
  EXPECT_EQ(h.link().ConnectionStatus(), (THNPConnectStatusSet{Status::cs_Disconnected}));
  EXPECT_EQ(h.link().GetConnectionStatus(), 0);
}

TEST_F(LinkAgainstPanel, ASilentLibraryIsReportedOnce) {
  PanelSim sim;
  LinkHarness h;
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(h, sim));
  auto reported = [&] {
    const Codes codes = h.Steps();
    return std::count(codes.begin(), codes.end(), sc::kLibraryNotResponding);
  };
  // A transfer notice of the login that comes late restarts the count on the test's clock:
  // the gap is then made again.
  for (int gap = 0; gap < 5 && reported() == 0; ++gap) {
    h.Advance(seconds(31));
    h.WaitForIdleChecks(2);
  }
  ASSERT_TRUE(h.WaitForStep(sc::kLibraryNotResponding));
  h.Advance(seconds(31));
  h.WaitForIdleChecks(2);
  h.Advance(seconds(31));
  h.WaitForIdleChecks(2);
  EXPECT_EQ(reported(), 1);
  EXPECT_TRUE(h.link().ConnectionStatus().Contains(Status::cs_HalvionNetworkDLLNotResponding));
}

TEST_F(LinkAgainstPanel, ALostManagerIsIgnoredWhileListeningAndReportedOnceWhenConnected) {
  PanelSim sim;
  LinkHarness h;
  Steps steps;
  steps.push_back(ConfigPanel());
  steps.push_back(SelectStack(false));
  steps.push_back(std::make_unique<TNXChannel_ListenSocketMessage>());
  steps.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  ASSERT_TRUE(h.WaitForStep(sc::kListenDone));
  const THNPConnectStatusSet listening = h.link().ConnectionStatus();
  ASSERT_TRUE(listening.Contains(Status::cs_SocketListening));
  ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibConnectionLost, 0), HN_OK);
  h.Barrier();
  EXPECT_EQ(h.link().ConnectionStatus(), listening);
  EXPECT_EQ(h.Steps(), (Codes{1100, 1101, 1103, 1104, 61, 60, 21}));

  // The panel calls in and identifies itself; a lost manager is then reported, once.
  uint16_t port = 0;
  ASSERT_EQ(hn_test_local_port(h.manager(), &port), HN_OK);
  std::string error;
  ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", port, &error)) << error;
  ASSERT_TRUE(h.WaitForStep(sc::kIdentifyDone));
  const size_t before = h.Steps().size();
  h.link().ResetConnectionStatus();
  ASSERT_EQ(h.Connect([] {
              Steps more;
              more.push_back(std::make_unique<TNXPID0000_PIDListMessage>());
              return more;
            }()),
            0);
  ASSERT_TRUE(h.WaitForStep(sc::kPIDListDone));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(hn_test_post(h.manager(), engine_messages::kLibConnectionLost, 0), HN_OK);
  h.Barrier();
  EXPECT_EQ(h.StepsFrom(before), (Codes{3004, 3006, 36, 1001}));
  EXPECT_EQ(h.link().ConnectionStatus(), (THNPConnectStatusSet{Status::cs_ConnectionLostIsNotify}));
}

}  // namespace comm::link_panel_test
