// Connecting panels through the process's communication manager, the sites' real links, the
// network library's stand-in and the simulated peers: a panel of unknown model detected over
// TCP and logged in under the same job; an OLA panel reached at its second baud rate over a
// pseudo-terminal; and the disconnection of every account.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "sites/manager/tests/connection/connection_support.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "tools/peers/dialup_modem_sim.h"
#include "tools/peers/quillor_panel_sim.h"
#include "tools/peers/record_panel_sim.h"

namespace sites::connection_peers_test {

using namespace connection_test;
using CT = comm::TConnectionType;
using Seq = comm::TSMConnectionSequence;

constexpr int32_t kSerialPort = 63;
constexpr int32_t kModemPorts[] = {64, 65};

std::vector<uint8_t> Frame37(uint8_t Family, uint8_t Version, uint8_t Revision) {
  std::vector<uint8_t> f(37, 0);
  f[0] = 0x01;
  f[4] = Family;
  f[5] = Version;
  f[6] = Revision;
  f[17] = 0x0B;
  f[18] = 0x1C;
  f[19] = 0x2D;
  f[20] = 0x3E;
  return f;
}

class ConnectionPeers : public Connection {
 protected:
  // What the reports and the modems saw, for a failure's message.
  std::string Describe(const std::vector<std::unique_ptr<peers::DialupModemSim>>& Modems) const {
    std::string out = "reports:";
    for (const TReport& r : Reports) {
      out += " [";
      for (int32_t op : r.Operations) out += std::to_string(op) + " ";
      out += "s" + std::to_string(r.IDStatus) + " r" + std::to_string(r.ResultCode) + "]";
    }
    for (const auto& m : Modems) {
      out += "; modem:";
      for (const std::string& l : m->Lines()) out += " " + l;
    }
    return out;
  }
  void TearDown() override {
    Connection::TearDown();
    hn_set_serial_port_path(kSerialPort, nullptr);
    for (int32_t port : kModemPorts) hn_set_serial_port_path(port, nullptr);
  }
  // The operation ids of every report, in order, without repeats in a row.
  std::vector<int32_t> Operations() const {
    std::vector<int32_t> out;
    for (const TReport& r : Reports)
      for (int32_t op : r.Operations)
        if (out.empty() || out.back() != op) out.push_back(op);
    return out;
  }
  bool Reported(int32_t Op, int32_t IDStatus) const {
    return std::any_of(Reports.begin(), Reports.end(), [&](const TReport& r) {
      return r.IDStatus == IDStatus && std::find(r.Operations.begin(), r.Operations.end(), Op) != r.Operations.end();
    });
  }
};

// A product-0 account over TCP: the simulated Quillor panel's 37-byte detection reply (family
// code 64) makes a WQ1430 panel on the 37-byte Quillor site manager, and the same job logs
// in: the stack, socket, IP module and detection steps, then the login's, and status 2.
TEST_F(ConnectionPeers, AnUnknownPanelIsDetectedOverTcpAndLoggedInUnderTheSameJob) {
  peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  options.panel.ipModule = true;
  options.familyId = 0xA5;
  options.productId = 0x24;  // 42276
  options.firmVersion = 2;
  options.firmRevision = 0x50;
  options.panel.detectReply = Frame37(64, 2, 0x50);
  peers::QuillorPanelSim sim(options);
  uint16_t port = 0;
  std::string error;
  ASSERT_TRUE(sim.Panel().ListenTcp(&port, "127.0.0.1", &error)) << error;

  comm::TAccount* account = AddAccount(1, 0);
  account->Password1 = options.panelId;
  account->Password2 = options.pcPassword;
  comm::TPanelInfo* info = account->PanelInfo();
  info->SelectedConnectionType = CT::ctIPSocket;
  info->ConnectSocketParams().Address = "127.0.0.1";
  info->ConnectSocketParams().Port = port;
  info->ConnectSocketParams().UDP = false;
  info->ReadMinimunPanelProgramming = true;
  int detected = 0;
  SM().ConnectionEvents.OnPanelAutoDetectCompleted = [&](TSiteManager*, comm::TAccount* Which) {
    EXPECT_EQ(Which, account);
    ++detected;
  };
  uint32_t job = 0;
  ASSERT_GE(SM().NXConnect(info, job, options.panelId, options.pcPassword, true, Seq::csConnectAndLogin), 0);
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(RunUntil([&] { return account->Status == 2 || info->ConnectJobID == 0; }, 60000))
      << "status " << account->Status;
  EXPECT_EQ(account->Status, 2);
  EXPECT_EQ(detected, 1);
  EXPECT_EQ(info->ProductID, 42276u);
  EXPECT_EQ(info->SerialNo, "0B1C2D3E");
  comm::TSite* site = SiteOf(account);
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->Panel(), nullptr);
  EXPECT_EQ(site->Panel()->ProductID(), 42276u);
  auto* protocol = dynamic_cast<comm::TQuillor37CommProtocolV1*>(site->BaseSiteManager()->COMProtocol());
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->PanelRef(), site->Panel());
  EXPECT_EQ(info->InitializationData().Bytes().size(), 37u);
  // Every report of the connection named its one job.
  for (const TReport& r : Reports) EXPECT_EQ(r.JobID, job);
  const std::vector<int32_t> ops = Operations();
  const std::vector<int32_t> opening = {285, 258, 260, 295};
  std::vector<int32_t> seen;
  for (int32_t op : ops)
    if (std::find(opening.begin(), opening.end(), op) != opening.end() &&
        std::find(seen.begin(), seen.end(), op) == seen.end())
      seen.push_back(op);
  EXPECT_EQ(seen, opening);
  // The login's operations come after the detection.
  const auto detection = std::find(ops.begin(), ops.end(), 295);
  ASSERT_NE(detection, ops.end());
  EXPECT_NE(std::find(detection, ops.end(), 286), ops.end());
  EXPECT_NE(std::find(detection, ops.end(), 287), ops.end());
  EXPECT_TRUE(Reported(287, 0));
  EXPECT_TRUE(sim.LoggedIn());
}

// An OLA account (41325) over a serial line whose panel answers its identification only at
// 38400: the batch asks at 57600 (and keeps it), the failure there switches to 38400 and
// the panel is reached; a panel that answers at no rate fails at 57600 and 38400 and the
// identification ends failed.
TEST_F(ConnectionPeers, AnOlaPanelIsReachedAtItsSecondRateOrFailsAtBoth) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers at 38400" : "answers at no rate");
    Reports.clear();
    peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
    options.familyId = 0xA1;
    options.productId = 0x6D;  // 41325
    options.firmVersion = 1;
    options.firmRevision = 0x40;
    options.panel.rateGatedClasses = {"TNXPID0004_PanelIdentifyMessage"};
    options.panel.answeringRates = {answers ? 38400u : 1u};
    peers::QuillorPanelSim sim(options);
    std::string error;
    ASSERT_TRUE(sim.Panel().OpenPty(&error)) << error;
    ASSERT_EQ(hn_set_serial_port_path(kSerialPort, sim.Panel().SlavePath().c_str()), HN_OK);

    comm::TAccount* account = AddAccount(answers ? 2 : 3, 41325, 1, 0x40);
    account->Password1 = options.panelId;
    account->Password2 = options.pcPassword;
    comm::TPanelInfo* info = account->PanelInfo();
    info->SelectedConnectionType = CT::ctSerial;
    info->ConnectSerialParams().SerialPort = kSerialPort;
    info->ConnectSerialParams().BaudRate = 0;
    info->ReadMinimunPanelProgramming = true;
    uint32_t job = 0;
    ASSERT_GE(SM().NXConnect(info, job, options.panelId, options.pcPassword, true, Seq::csConnectAndLogin), 0);
    if (answers) {
      ASSERT_TRUE(RunUntil([&] { return Reported(269, 0) || info->ConnectJobID == 0; }, 90000));
      EXPECT_TRUE(Reported(269, 0));
      EXPECT_EQ(info->ConnectSerialParams().BaudRate, 38400);
    } else {
      ASSERT_TRUE(RunUntil([&] { return info->ConnectJobID == 0; }, 120000));
      EXPECT_TRUE(Reported(269, 1));
      EXPECT_EQ(info->ConnectSerialParams().BaudRate, 0);
    }
    const std::vector<uint32_t> rates = sim.Panel().GatedRequestRates();
    ASSERT_FALSE(rates.empty());
    EXPECT_EQ(rates.front(), 57600u);
    EXPECT_NE(std::find(rates.begin(), rates.end(), 38400u), rates.end());
    if (answers) {
      EXPECT_EQ(rates.back(), 38400u);
    }
    comm::GetCommunicationManager()->DestroyComLink(SiteOf(account));
    SM().Sites().Remove(SiteOf(account));
    hn_set_serial_port_path(kSerialPort, nullptr);
  }
}

// Disconnecting every account, over the record-based protocol (its NXDisconnect) and
// simulated Solvanta panels: a site whose link is idle (0) is left alone; one logged in (2)
// is disconnected and waited for; one already disconnecting (3: its panel does not answer
// the logout) is only waited for. Each wait ends with the site's link destroyed.
TEST_F(ConnectionPeers, DisconnectingAllAccountsSkipsTheIdleAndWaitsForTheDisconnecting) {
  struct TSimulated {
    comm::TAccount* account;
    std::unique_ptr<peers::RecordPanelSim> sim;
  };
  std::vector<TSimulated> panels;
  for (int32_t no : {11, 12, 13}) {
    peers::RecordPanelSimOptions options = peers::SolvantaPanelOptions();
    options.panel.ipModule = true;
    auto sim = std::make_unique<peers::RecordPanelSim>(options);
    uint16_t port = 0;
    std::string error;
    ASSERT_TRUE(sim->Panel().OpenUdp(&port, &error)) << error;
    comm::TAccount* account = AddAccount(no, 173, 1, 0);
    account->Password1 = options.panel.loginName;
    account->Password2 = options.panel.password;
    comm::TPanelInfo* info = account->PanelInfo();
    info->FCOMProtocolVersion = 1;
    info->SelectedConnectionType = CT::ctIPSocket;
    info->ConnectSocketParams().Address = "127.0.0.1";
    info->ConnectSocketParams().Port = port;
    info->ConnectSocketParams().UDP = true;
    panels.push_back({account, std::move(sim)});
  }
  comm::TAccount* idle = panels[0].account;
  comm::TAccount* loggedIn = panels[1].account;
  comm::TAccount* closing = panels[2].account;
  // The idle site has its link, never connected.
  ASSERT_GE(SM().NXCreateComLink(SiteOf(idle)), 0);
  for (comm::TAccount* a : {loggedIn, closing}) {
    uint32_t job = 0;
    ASSERT_GE(SM().NXConnect(a->PanelInfo(), job, a->Password1, a->Password2, true, Seq::csConnectAndLogin), 0);
    ASSERT_TRUE(RunUntil([&] { return a->Status == 2 || a->PanelInfo()->ConnectJobID == 0; }, 60000))
        << "account " << a->ItemNo << " status " << a->Status;
    ASSERT_EQ(a->Status, 2) << a->ItemNo;
  }
  // The third panel no longer answers its logout: its disconnection stays in progress.
  peers::PanelReply silent;
  silent.silences = 1000;
  panels[2].sim->Panel().Script("TNXPID0001_LogoutMessage", silent);
  ASSERT_EQ(SM().NXDisconnect(closing->PanelInfo(), comm::TSMDisconnectionSequence::csLogoutAndDisconnect), 0);
  const uint32_t closingJob = closing->PanelInfo()->DisconnectJobID;
  ASSERT_NE(closingJob, 0u);
  ASSERT_TRUE(panels[2].sim->Panel().WaitForFrames("TNXPID0001_LogoutMessage", 1, std::chrono::seconds(30)));
  ASSERT_EQ(SM().LinkStatus(SiteOf(closing)), 3);
  ASSERT_EQ(SM().LinkStatus(SiteOf(idle)), 0);
  ASSERT_EQ(SM().LinkStatus(SiteOf(loggedIn)), 2);

  EXPECT_EQ(SM().NXDisconnectAllAccounts(false), 0);
  // The idle site: no disconnection, its link kept.
  EXPECT_EQ(idle->PanelInfo()->DisconnectJobID, 0u);
  EXPECT_TRUE(SiteOf(idle)->ComLinkCreated());
  EXPECT_EQ(panels[0].sim->Panel().Frames().size(), 0u);
  // The logged-in site: disconnected, then its link destroyed after the wait.
  EXPECT_NE(loggedIn->PanelInfo()->DisconnectJobID, 0u);
  EXPECT_EQ(loggedIn->PanelInfo()->ConnectionStatus, 0);
  EXPECT_EQ(SM().LinkStatus(SiteOf(loggedIn)), 0);
  // The disconnecting site: not disconnected again, only waited for.
  EXPECT_EQ(closing->PanelInfo()->DisconnectJobID, closingJob);
  EXPECT_EQ(closing->PanelInfo()->ConnectionStatus, 0);
  EXPECT_EQ(SM().LinkStatus(SiteOf(closing)), 0);
  EXPECT_EQ(panels[2].sim->Panel().Count("TNXPID0001_LogoutMessage"), 1u);
}

// Over the simulated dial-up modem with the answering-machine override on: the first call
// (a reverse dial, step one) of a WQ/RT panel's own connection batch and of the detection
// batch of a panel of unknown model is not answered, which the link reports as 0x05000103;
// the hang-up goes out when the site's AMO delay ends (the test's clock), and the redial 10 s
// after the hang-up. The other modem site keeps its own delay.
TEST_F(ConnectionPeers, TheOverrideHangsUpAfterItsDelayAndRedialsOverTheModem) {
  UseTestClock();
  std::vector<std::unique_ptr<peers::DialupModemSim>> modems;
  std::vector<comm::TAccount*> accounts;
  const int32_t delays[] = {2500, 6000};
  const uint32_t products[] = {42014, 0};
  for (int i = 0; i < 2; ++i) {
    peers::DialupModemSimOptions options;
    options.outcome = peers::DialOutcome::kNoAnswer;
    modems.push_back(std::make_unique<peers::DialupModemSim>(options));
    std::string error;
    ASSERT_TRUE(modems.back()->Open(&error)) << error;
    ASSERT_EQ(hn_set_serial_port_path(kModemPorts[i], modems.back()->SlavePath().c_str()), HN_OK);
    comm::TAccount* account = products[i] != 0 ? AddAccount(21 + i, products[i], 2, 0x30) : AddAccount(21 + i, 0);
    account->Password1 = "1234";
    account->Password2 = "5678";
    comm::TPanelInfo* info = account->PanelInfo();
    info->SelectedConnectionType = CT::ctModem;
    netmsg::TNXChannel_ModemConnectMessage& modem = info->ConnectModemParams();
    modem.SerialPort = kModemPorts[i];
    modem.BaudRate = 9600;
    modem.PanelPhoneNumber = "555123" + std::to_string(i);
    modem.AnsweringMachineOverride = true;
    modem.AMODelay = delays[i];
    modem.ReverseMode = 1;
    accounts.push_back(account);
  }
  // Each account's own batch places the first call: its login parameters, the modem's port
  // and configuration, then the dial of the override's first step.
  for (comm::TAccount* account : accounts) {
    uint32_t job = 0;
    ASSERT_GE(SM().NXConnect(account->PanelInfo(), job, account->Password1, account->Password2, true,
                             Seq::csConnectAndLogin),
              0)
        << account->ItemNo;
  }
  // Both first calls went unanswered: each site waits its own delay, nothing hung up yet.
  ASSERT_TRUE(RunUntil([&] { return Waits.size() == 2; }, 30000)) << Waits.size() << " waits; " << Describe(modems);
  EXPECT_EQ(Waits[0].DelayMs + Waits[1].DelayMs, 2500u + 6000u);
  const size_t first = Waits[0].DelayMs == 2500u ? 0 : 1;
  EXPECT_NE(Waits[first].DelayMs, Waits[1 - first].DelayMs);
  EXPECT_TRUE(Reported(293, 0));
  auto hangups = [](const peers::DialupModemSim& Modem) {
    const std::vector<std::string> lines = Modem.Lines();
    return std::count(lines.begin(), lines.end(), "ATH");
  };
  for (auto& modem : modems) EXPECT_EQ(hangups(*modem), 0);
  const std::vector<std::string> before = modems[0]->Lines();
  ASSERT_EQ(std::count_if(before.begin(), before.end(), [](const std::string& l) { return l.rfind("ATD", 0) == 0; }),
            1);

  // The first site's delay ends: its modem hangs up; then 10 s later (the clock again) it
  // dials again. The second site's wait is untouched meanwhile.
  Waits[first].Fire();
  ASSERT_TRUE(modems[0]->WaitForLine("ATH", 1, std::chrono::seconds(30)));
  ASSERT_TRUE(RunUntil([&] { return Waits.size() == 3; }, 30000));
  EXPECT_EQ(Waits[2].DelayMs, 10000u);
  EXPECT_TRUE(Reported(303, 0));
  Waits[2].Fire();
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::vector<std::string> lines = modems[0]->Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ATD", 0) == 0; }) ==
               2;
      },
      30000));
  EXPECT_FALSE(Waits[1 - first].Cancelled);
  EXPECT_EQ(hangups(*modems[1]), 0);
}

}  // namespace sites::connection_peers_test
