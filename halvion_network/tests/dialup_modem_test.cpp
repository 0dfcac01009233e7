// The dial-up modem of a manager with no stack against the simulated modem (dial outcomes
// and what a dial may carry), the locating-service query against the simulated service
// (its answers and what a site id may be), and IP-module discovery (its bounds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/quillor_panel_sim.h"
#include "tools/peers/ip_discovery_sim.h"
#include "tools/peers/locating_service_sim.h"

namespace dialup_modem_test {

using hn_test::OwnerThread;
using hn_test::TestManager;
using namespace netmsg;

// One row of the dial table: what the simulated modem does with a dial, the number handed to the
// manager, and the ResultCode the dial must give. The result also chooses which recorded modem
// lines the test expects, so a row with E_HN_INVALID_MESSAGE claims that the number never left the
// manager.
struct DialCase {
  const char* name;
  peers::DialOutcome outcome;
  std::string number;
  int32_t result;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of DialCase; a
// failure then shows the row's name, not a dump of its bytes.
void PrintTo(const DialCase& c, std::ostream* os) { *os << c.name; }

class DialOutcomes : public ::testing::TestWithParam<DialCase> {
 protected:
  // The path belongs to no one manager, so it would outlive the test. Clearing it here also covers
  // a body that an ASSERT ended early.
  void TearDown() override { hn_set_serial_port_path(31, nullptr); }
};

// The modem is opened first because its path must be known before port 31 can be mapped, and the
// mapping must stand before the connect that names port 31. The simulator is declared before the
// owner and the manager, so it is destroyed after them.
TEST_P(DialOutcomes, CompleteTheDial) {
  const DialCase& c = GetParam();
  peers::DialupModemSimOptions options;
  options.outcome = c.outcome;
  peers::DialupModemSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  ASSERT_EQ(hn_set_serial_port_path(31, sim.SlavePath().c_str()), HN_OK);
  OwnerThread owner;
  TestManager manager(owner);
  TNXChannel_ModemConnectMessage connect;
  connect.SerialPort = 31;
  ASSERT_EQ(manager.Call(connect)->ResultCode, 0);

  TNXChannel_ModemDialMessage dial;
  dial.PanelPhoneNumber = c.number;
  dial.RetryTimeout = 60000;
  auto answer = manager.Call(dial);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, c.result);
  // What may not be dialled never reaches the modem.
  const std::vector<std::string> lines = sim.Lines();
  // A refused dial leaves one recorded line for connect and dial together, the AT. Otherwise the
  // last line carries the number unchanged: "+4930#1*2" goes out as "ATDT+4930#1*2".
  if (c.result == E_HN_INVALID_MESSAGE) {
    EXPECT_EQ(lines, std::vector<std::string>{"AT"});
  } else {
    EXPECT_EQ(lines.back(), "ATDT" + c.number);
  }
}

// The refused rows script kBusy on purpose: had the number gone out, the answer would be
// E_HN_MODEM_BUSY as in the first row, not E_HN_INVALID_MESSAGE. In "555\rATZ" the carriage return
// would end the dial command and leave ATZ to be read as a command of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, DialOutcomes,
    ::testing::Values(DialCase{"Busy", peers::DialOutcome::kBusy, "5551234", E_HN_MODEM_BUSY},
                      DialCase{"NoCarrier", peers::DialOutcome::kNoCarrier, "+4930#1*2", E_HN_MODEM_NO_CARRIER},
                      DialCase{"NoAnswer", peers::DialOutcome::kNoAnswer, "5551234", E_HN_MODEM_NO_ANSWER},
                      DialCase{"CommandsInTheNumber", peers::DialOutcome::kBusy, "555;ATH", E_HN_INVALID_MESSAGE},
                      DialCase{"ALineBreak", peers::DialOutcome::kBusy, "555\rATZ", E_HN_INVALID_MESSAGE},
                      DialCase{"NoNumber", peers::DialOutcome::kBusy, "", E_HN_INVALID_MESSAGE}),
    [](const ::testing::TestParamInfo<DialCase>& info) { return std::string(info.param.name); });

// A panel's stack over a telephone line takes the login parameters before the call is up,
// as the other links take them before their login: they go out as the call's first frame,
// and the panel then accepts the installer's login (the last parameters given count).
TEST(DialupPanelLine, TheLoginParametersGivenBeforeTheCallReachThePanelOnTheCall) {
  peers::QuillorPanelSimOptions panelOptions = peers::WQRTPanelOptions();
  peers::QuillorPanelSim panel(panelOptions);
  uint16_t panelPort = 0;
  std::string error;
  ASSERT_TRUE(panel.Panel().ListenTcp(&panelPort, "127.0.0.1", &error)) << error;
  peers::DialupModemSimOptions modemOptions;
  // The panel has to listen before the modem is built, since its port is only known then; through
  // this port the simulated call reaches the panel.
  modemOptions.panel_port = panelPort;
  peers::DialupModemSim modem(modemOptions);
  ASSERT_TRUE(modem.Open(&error)) << error;
  ASSERT_EQ(hn_set_serial_port_path(32, modem.SlavePath().c_str()), HN_OK);
  OwnerThread owner;
  TestManager manager(owner);

  TNXConfigSelectStackMessage stack;
  stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_37;
  stack.ChannelType = 1;
  ASSERT_EQ(manager.Call(stack)->ResultCode, 0);
  TNXChannel_ModemConnectMessage connect;
  connect.SerialPort = 32;
  ASSERT_EQ(manager.Call(connect)->ResultCode, 0);
  // Both rounds are answered 0 with no call up, so the answer only says that the manager kept the
  // parameters. Two calls here must still give a single frame later, the one carrying the second
  // password.
  for (const std::string& password : {std::string("0000"), panelOptions.pcPassword}) {
    TNXPID0004_ConfigureConnectionParams params;
    params.LoginMode = TNXLoginMode::lmInstaller;
    params.SourceID = 4;
    params.PanelId = panelOptions.panelId;
    params.PCPassword = password;
    auto kept = manager.Call(params);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ResultCode, 0);
  }
  EXPECT_EQ(panel.Panel().Count("TNXPID0004_ConfigureConnectionParams"), 0u);  // no call yet

  TNXChannel_ModemDialMessage dial;
  dial.PanelPhoneNumber = "5551234";
  dial.RetryTimeout = 60000;
  ASSERT_EQ(manager.Call(dial)->ResultCode, 0);
  TNXPID0004_InstallerLoginMessage login;
  login.RetryTimeout = 10000;
  auto answer = manager.Call(login);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, 0);
  EXPECT_TRUE(panel.LoggedIn());
  const std::vector<peers::PanelFrame> frames = panel.Panel().Frames();
  // At least two frames: the kept parameters and something after them. It is an ASSERT because
  // frames[0] is read next.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].className, "TNXPID0004_ConfigureConnectionParams");
  EXPECT_EQ(panel.Panel().Count("TNXPID0004_ConfigureConnectionParams"), 1u);
  hn_set_serial_port_path(32, nullptr);
}

struct QueryCase {
  const char* name;
  std::string siteId;
  std::string answer;  // scripted; empty: the service's own
  int32_t result;
  std::string address;
  int32_t port;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class LocatingQuery : public ::testing::TestWithParam<QueryCase> {
 protected:
  // The service address is set without naming a manager, so it is cleared here for the tests that
  // follow, also after a failed ASSERT.
  void TearDown() override { hn_set_locating_service(nullptr); }
};

TEST_P(LocatingQuery, TakesOnlyAnIPv4AddressAndAPort) {
  const QueryCase& c = GetParam();
  peers::LocatingServiceSim service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  // SITE-1 is registered for every row, so "UnknownSite" fails for its id alone and not for an
  // empty service.
  service.AddSite("SITE-1", "127.0.0.1", 15001);
  service.ScriptAnswer(c.answer);
  ASSERT_EQ(hn_set_locating_service(service.Address().c_str()), HN_OK);
  OwnerThread owner;
  TestManager manager(owner);

  TNXQueryDNSMessage query;
  query.Task = 0;
  query.SiteID = c.siteId;
  auto answer = manager.Call(query);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, c.result);
  EXPECT_EQ(answer->TaskSucceeded, c.result == 0);
  EXPECT_EQ(answer->IPAddress, c.address);
  EXPECT_EQ(answer->IPPort, c.port);
  if (c.result == E_HN_INVALID_MESSAGE) {
    EXPECT_TRUE(service.Lines().empty());
  }
}

// 65536 is one above the largest port a 16-bit field holds. Bad answers give
// E_HN_DNS_REGISTER_FAILED, while bad ids give E_HN_INVALID_MESSAGE.
INSTANTIATE_TEST_SUITE_P(
    Table, LocatingQuery,
    ::testing::Values(QueryCase{"Located", "SITE-1", "", 0, "127.0.0.1", 15001},
                      QueryCase{"UnknownSite", "SITE-2", "", E_HN_DNS_SITE_NOT_FOUND, "", 0},
                      QueryCase{"NoPort", "SITE-1", "OK 127.0.0.1", E_HN_DNS_REGISTER_FAILED, "", 0},
                      QueryCase{"AName", "SITE-1", "OK panel.example 80", E_HN_DNS_REGISTER_FAILED, "", 0},
                      QueryCase{"PortZero", "SITE-1", "OK 127.0.0.1 0", E_HN_DNS_REGISTER_FAILED, "", 0},
                      QueryCase{"PortTooLarge", "SITE-1", "OK 127.0.0.1 65536", E_HN_DNS_REGISTER_FAILED, "", 0},
                      QueryCase{"Other", "SITE-1", "BUSY", E_HN_DNS_REGISTER_FAILED, "", 0},
                      QueryCase{"BlankInTheId", "SITE 1", "", E_HN_INVALID_MESSAGE, "", 0},
                      QueryCase{"LineBreakInTheId", "SITE-1\r\nREGISTER 1.2.3.4 80", "", E_HN_INVALID_MESSAGE, "", 0},
                      QueryCase{"IdTooLong", std::string(65, 'S'), "", E_HN_INVALID_MESSAGE, "", 0}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST(LocatingQueryWithoutService, SendsNothingAndFails) {
  // Set explicitly, so the test does not depend on what ran before it.
  hn_set_locating_service(nullptr);
  OwnerThread owner;
  TestManager manager(owner);
  TNXQueryDNSMessage query;
  query.Task = 0;
  query.SiteID = "SITE-1";
  auto answer = manager.Call(query);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, E_HN_DNS_REGISTER_FAILED);
  EXPECT_FALSE(answer->TaskSucceeded);
}

TEST(Discovery, KeepsAtMost64RepliesAndNoneOverOneEthernetFrame) {
  peers::DiscoveryModule module;
  module.mac = "02-00-00-00-00-AA";
  module.ip = "127.0.0.1";
  module.sn = "A";
  peers::IpDiscoveryOptions options;
  // The oversized reply heads the list: behind the 80 others it could be missing merely because
  // the bound of 64 had been reached. 81 replies are offered, and 80 without it are still enough
  // to reach the bound.
  options.replies = {peers::LargestReply(module)};
  for (const std::string& reply : peers::FloodReplies(80, 1, true)) options.replies.push_back(reply);
  peers::IpDiscoverySim modules(options);
  ASSERT_TRUE(modules.Listening()) << modules.Error();
  OwnerThread owner;
  TestManager manager(owner);

  TNXBroadcastMessage broadcast;
  broadcast.Address = "127.0.0.1";
  broadcast.Port = modules.Port();
  broadcast.TaskTimeout = 60000;  // ended by the bound of replies
  auto answer = manager.Call(broadcast);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, 0);
  size_t count = 0;
  // Counts replies by their marker, which works as long as each kept reply holds it once.
  // Searching on from at + 1 steps past the match just found.
  for (size_t at = answer->ModuleList.find("halvionip"); at != std::string::npos;
       at = answer->ModuleList.find("halvionip", at + 1))
    ++count;
  EXPECT_EQ(count, 64u);  // the oversized reply is not among them
  // The mac is the oversized reply's fingerprint, so its absence shows that this reply was dropped
  // whole.
  EXPECT_EQ(answer->ModuleList.find(module.mac), std::string::npos);
}

}  // namespace dialup_modem_test
