// The auto-detect protocol's disconnection through the process's communication manager and
// a site's real link: what reaches the simulated panel or the simulated modem for each
// connection type, and whether the link is destroyed.
#include <gtest/gtest.h>

#include "comm/link/engine_messages.h"
#include "comm/protocols/autodetect_protocol.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "comm/site_routines/testing/protocol_fixture.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/panel_sim.h"

namespace comm::autodetect_protocol_test {

using namespace engine_fixture;
namespace em = engine_messages;
using Seq = TSMDisconnectionSequence;
using CT = TConnectionType;
constexpr auto kGuard = std::chrono::seconds(60);

class AutodetectDisconnect : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override {
    hn_set_bind_address(nullptr);
    if (modemPort_ != 0) hn_set_serial_port_path(modemPort_, nullptr);
  }

  // The auto-detect site manager of the site, as the site manager makes it.
  static TAutodetectCOMProtocol& Protocol(SiteUnderTest& s) {
    s.site->SetBaseSiteManager(std::make_unique<TAutoDetectSiteManager>(s.site.get()));
    s.site->BaseSiteManager()->SetPanel(s.site->Panel());
    return static_cast<TAutodetectCOMProtocol&>(*s.site->BaseSiteManager()->COMProtocol());
  }

  static void LogInOverTcp(SiteUnderTest& s, peers::PanelSim& sim) {
    uint16_t port = 0;
    std::string error;
    ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
    ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, port));
  }

  // Dials the simulated panel through the simulated modem on serial port `port` and logs in.
  void LogInOverModem(SiteUnderTest& s, peers::PanelSim& panel, int32_t port) {
    modemPort_ = port;
    ASSERT_NO_FATAL_FAILURE(CallPanelOverModem(s.site.get(), panel, port, modem_));
  }

  std::unique_ptr<peers::DialupModemSim> modem_;
  int32_t modemPort_ = 0;
};

// Cancel-all and the channel disconnection reach the link; the channel closes and the link
// is destroyed. An IP connection adds the IP module's release.
struct TcpCase {
  const char* what;
  CT type;
  size_t releases;
};

TEST_F(AutodetectDisconnect, LogoutAndDisconnectOverSerialAndIPDestroyTheLink) {
  for (const TcpCase& c : {TcpCase{"serial", CT::ctSerial, 0}, TcpCase{"IP", CT::ctIPSocket, 1}}) {
    SCOPED_TRACE(c.what);
    peers::PanelSim sim;
    SiteUnderTest s("TOtherPanel", 0, c.what);
    s.info.SelectedConnectionType = c.type;
    TAutodetectCOMProtocol& protocol = Protocol(s);
    ASSERT_NO_FATAL_FAILURE(LogInOverTcp(s, sim));
    const int destroyedBefore = SiteManager().destroyed;

    ASSERT_EQ(protocol.NXDisconnect(&s.info, Seq::csLogoutAndDisconnect), 0);
    EXPECT_NE(s.info.DisconnectJobID, 0u);
    EXPECT_EQ(SiteManager().destroyed, destroyedBefore + 1);
    EXPECT_FALSE(s.site->ComLinkCreated());
    EXPECT_TRUE(sim.WaitForPeerGone(kGuard));  // the channel was disconnected
    EXPECT_EQ(sim.Count("TNXQP903_ReleaseMessage"), c.releases);
    EXPECT_EQ(sim.Count("TNXPID0001_LogoutMessage"), 0u);
    // No link any more: the next disconnection is refused and changes nothing.
    const uint32_t job = s.info.DisconnectJobID;
    EXPECT_EQ(protocol.NXDisconnect(&s.info, Seq::csLogoutAndDisconnect), foundation::E_FAIL);
    EXPECT_EQ(s.info.DisconnectJobID, job);
    EXPECT_EQ(SiteManager().destroyed, destroyedBefore + 1);
  }
}

TEST_F(AutodetectDisconnect, LogoutForCallBackSendsOnlyCancelAllAndKeepsTheLink) {
  peers::PanelSim sim;
  SiteUnderTest s("TOtherPanel", 0, "callback");
  s.info.SelectedConnectionType = CT::ctIPSocket;
  TAutodetectCOMProtocol& protocol = Protocol(s);
  ASSERT_NO_FATAL_FAILURE(LogInOverTcp(s, sim));
  const int destroyedBefore = SiteManager().destroyed;

  ASSERT_EQ(protocol.NXDisconnect(&s.info, Seq::csLogoutForCallBack), 0);
  const uint32_t first = s.info.DisconnectJobID;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(SiteManager().destroyed, destroyedBefore);
  EXPECT_TRUE(s.site->ComLinkCreated());
  // The link is kept, waiting in its disconnection for the call back: a further
  // disconnection is refused, changes nothing and sends nothing.
  EXPECT_EQ(GetCommunicationManager()->GetConnectionStatus(s.site.get()), 3);
  EXPECT_EQ(protocol.NXDisconnect(&s.info, Seq::csLogoutAndDisconnect), foundation::E_FAIL);
  EXPECT_EQ(s.info.DisconnectJobID, first);
  EXPECT_EQ(SiteManager().destroyed, destroyedBefore);
  EXPECT_EQ(sim.Count("TNXQP903_ReleaseMessage"), 0u);
  EXPECT_EQ(sim.Count("TNXPID0001_LogoutMessage"), 0u);
}

TEST_F(AutodetectDisconnect, LogoutAndDisconnectOverAModemEscapesAndHangsUp) {
  peers::PanelSim panel;
  SiteUnderTest s("TOtherPanel", 0, "modem");
  s.info.SelectedConnectionType = CT::ctModem;
  TAutodetectCOMProtocol& protocol = Protocol(s);
  ASSERT_NO_FATAL_FAILURE(LogInOverModem(s, panel, 47));
  const int destroyedBefore = SiteManager().destroyed;

  ASSERT_EQ(protocol.NXDisconnect(&s.info, Seq::csLogoutAndDisconnect), 0);
  EXPECT_EQ(SiteManager().destroyed, destroyedBefore + 1);
  EXPECT_TRUE(modem_->WaitForLine("ATH", 1, kGuard));
  EXPECT_EQ(modem_->Lines(), (std::vector<std::string>{"AT", "ATDT5551234", "+++", "ATH"}));
}

TEST_F(AutodetectDisconnect, WithoutALinkNothingIsStoredOrDestroyed) {
  SiteUnderTest s("TOtherPanel", 0, "nolink");
  TAutodetectCOMProtocol& protocol = Protocol(s);
  s.info.DisconnectJobID = 42;
  const int destroyedBefore = SiteManager().destroyed;
  EXPECT_EQ(protocol.NXDisconnect(&s.info, Seq::csDisconnectOnly), foundation::E_FAIL);
  EXPECT_EQ(protocol.NXDisconnect(nullptr, Seq::csDisconnectOnly), foundation::E_FAIL);
  EXPECT_EQ(s.info.DisconnectJobID, 42u);
  EXPECT_EQ(SiteManager().destroyed, destroyedBefore);
  // The auto-detect pair overrides nothing else.
  EXPECT_EQ(s.site->BaseSiteManager()->SwitchCOMProtocol(), foundation::E_FAIL);
  uint32_t job = 0;
  EXPECT_EQ(protocol.NXPanelReadModuleList(&s.info, job), foundation::E_FAIL);
}

}  // namespace comm::autodetect_protocol_test
