#include "comm/link/tests/link_test_support.h"

#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/service_messages.h"

namespace comm::link_test_support {

void ConnectOverTcpAndLogIn(LinkHarness& h, peers::PanelSim& sim) {
  using namespace netmsg;
  std::string error;
  uint16_t port = 0;
  ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
  std::vector<std::unique_ptr<TNXCustomMessage>> steps;
  auto config = std::make_unique<TNXConfigPanelMessage>();
  config->HeartBeatTimeout = 0;
  steps.push_back(std::move(config));
  auto stack = std::make_unique<TNXConfigSelectStackMessage>();
  stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  stack->StackOverQP903 = false;
  steps.push_back(std::move(stack));
  auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
  socket->Address = "127.0.0.1";
  socket->Port = port;
  steps.push_back(std::move(socket));
  steps.push_back(std::make_unique<TNXPID0000_IdentifyMessage>());
  auto login = std::make_unique<TNXPID0001_LoginMessage>();
  const peers::PanelSimOptions defaults;
  login->LoginName = defaults.loginName;
  login->Password = defaults.password;
  login->RetryTimeout = 5000;
  steps.push_back(std::move(login));
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  ASSERT_TRUE(h.WaitForStep(engine_messages::step::kIdentifyDone));
  ASSERT_EQ(h.link().ContinueConnectionLogin(), 0);
  ASSERT_TRUE(h.WaitForStep(engine_messages::step::kLoginDone));
  ASSERT_TRUE(h.link().ConnectionStatus().Contains(THNPConnectStatus::cs_Login));
}

}  // namespace comm::link_test_support
