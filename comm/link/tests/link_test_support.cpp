/*
 * Brings a link to the logged-in state against a simulated panel, which must listen first because
 * the steps are built with its port.
 */
#include "comm/link/tests/link_test_support.h"

namespace comm::link_test_support {

void ConnectOverTcpAndLogIn(LinkHarness& h, peers::PanelSim& sim) {
  using namespace netmsg;
  std::string error;
  uint16_t port = 0;
  ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
  std::vector<std::unique_ptr<TNXCustomMessage>> steps = peers::TcpLoginSteps(port);
  ASSERT_EQ(h.Connect(std::move(steps)), 0);
  ASSERT_TRUE(h.WaitForStep(engine_messages::step::kIdentifyDone));
  // Identification pauses the sequence, so the login is sent only after this call.
  ASSERT_EQ(h.link().ContinueConnectionLogin(), 0);
  ASSERT_TRUE(h.WaitForStep(engine_messages::step::kLoginDone));
  ASSERT_TRUE(h.link().ConnectionStatus().Contains(THNPConnectStatus::cs_Login));
}

}  // namespace comm::link_test_support
