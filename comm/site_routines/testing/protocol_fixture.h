// What the family protocols' tests share over the engine fixture: a fake site manager that
// records what a protocol calls, a test fixture that installs it, an account with a panel
// from the panel factory and its open site with the family site manager, and the common part
// of a driver that plays the site manager's part in a connection (the family's own steps
// stay with its tests).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/link/engine_messages.h"
#include "comm/protocol/com_protocol.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "panel/panel_factory.h"

namespace peers {
class PanelSim;
class DialupModemSim;
}  // namespace peers

namespace comm::engine_fixture {

// The program's site manager as far as every family protocol reaches it; the families'
// fakes add what their protocols call beyond it.
class FakeProtocolSiteManager : public IEngineSiteManager {
 public:
  TSite* site = nullptr;
  std::vector<int32_t> statuses;
  int fills = 0;
  int jobsFinished = 0;
  // Stored record-type streams by record type.
  std::map<uint32_t, std::vector<uint8_t>> store;

  void DoAccountStatusChanged(void*, TAccount*, int32_t NewStatus, bool) override;
  bool GetRecordTypeStream(TPanelInfo*, uint32_t RecordType, panel::TDSMemoryStream& MS) override;
  int32_t NXEndOfJob(TPanelInfo*, uint32_t JobID) override;
  void FillPanelProgramming(TPanelInfo*) override;
  void NXHandleAutomaticOperationJobFinished(TSite*, int32_t, int32_t, int32_t, int32_t) override;
};

// Binds the links to the loopback address, registers the family's panel classes (over the
// engine fixture's stand-ins) and the fake; the engine's own site manager comes back after.
template <class Fake>
class ProtocolTest : public ::testing::Test {
 protected:
  virtual void RegisterPanels() = 0;
  void SetUp() override {
    ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
    RegisterPanels();
    RegisterSiteManager(&fake_);
  }
  void TearDown() override {
    RegisterSiteManager(&SiteManager());
    hn_set_bind_address(nullptr);
  }
  Fake fake_;
};

// Makes the family site manager of a site over its panel.
using SiteManagerFactory = std::function<std::unique_ptr<TBaseSiteManager>(TSite*, panel::THalvion_Panel*)>;

// An account with a panel from the factory, its open site and the family site manager,
// created as the program's site manager does.
struct ProtocolSite {
  ProtocolSite(FakeProtocolSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision,
               const std::string& Name, const SiteManagerFactory& Create);
  ~ProtocolSite();
  TCOMProtocol& Protocol() const { return *site->BaseSiteManager()->COMProtocol(); }
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(site.get()); }
  panel::THalvion_Panel* Panel() const { return site->Panel(); }

  FakeProtocolSiteManager& fake;
  TAccount account;
  TPanelInfo& info = *account.PanelInfo();
  std::unique_ptr<TSite> site;
};

// Points the site at a simulated panel's pseudo-terminal as its serial line `Port`.
template <class SimPanel>
void UsePtyLine(SimPanel& Panel, TPanelInfo& Info, int32_t Port) {
  std::string error;
  ASSERT_TRUE(Panel.OpenPty(&error)) << error;
  ASSERT_EQ(hn_set_serial_port_path(Port, Panel.SlavePath().c_str()), HN_OK);
  Info.SelectedConnectionType = TConnectionType::ctSerial;
  Info.ConnectSerialParams().SerialPort = Port;
}

// Points the site at a simulated panel that listens for TCP connections on 127.0.0.1.
template <class SimPanel>
void UseTcpLine(SimPanel& Panel, TPanelInfo& Info) {
  std::string error;
  uint16_t port = 0;
  ASSERT_TRUE(Panel.ListenTcp(&port, "127.0.0.1", &error)) << error;
  Info.SelectedConnectionType = TConnectionType::ctIPSocket;
  Info.ConnectSocketParams().Address = "127.0.0.1";
  Info.ConnectSocketParams().Port = port;
  Info.ConnectSocketParams().UDP = false;
}

// Calls the simulated panel through the simulated dial-up modem (made into Modem) on serial
// port Port, number 5551234, and logs in on the panel's network session with the panel's
// default name and password: the site's new link is up, the modem in data mode.
void CallPanelOverModem(TSite* Site, peers::PanelSim& Panel, int32_t Port,
                        std::unique_ptr<peers::DialupModemSim>& Modem);

// Sends the protocol's heartbeat batch under a GUID of its own, so that the link's own
// heartbeat replies are left alone.
template <class Site>
void SendOwnHeartBeat(Site& S) {
  netmsg::TNXBatchMessage batch;
  S.P().BuildHeartBeatBatch(&S.info, batch);
  S.info.FHeartBeatMsgGuid = batch.GUID();
  uint32_t job = 0;
  ASSERT_GE(SiteWriteMessage(S.site.get(), &batch, job, true, 0, true, nullptr, false, false), 0);
}

// The site manager's part in a connection over a site's link that every family shares:
// creating the link with the protocol's connection batch, reading the last reply of the
// sequence, waiting for the steps, and handing completed jobs to the protocol.
class ProtocolConnectionDriver {
 public:
  ProtocolConnectionDriver(ProtocolSite& Site, TSMConnectionSequence Sequence, std::string Password1,
                           std::string Password2, bool Installer, uint32_t Job);
  virtual ~ProtocolConnectionDriver() = default;

  // Creates the link and hands it the protocol's (first) connection batch.
  void Start();
  // Hands completed jobs to the protocol until Done() holds (false: none came in time).
  bool RunJobs(const std::function<bool()>& Done);
  // Hands exactly Count completed jobs to the protocol; progress reports met on the way go
  // to HandleProgress.
  bool RunJobCount(int Count);
  // What the site manager got from the site since the last job and the last step taken
  // (message and lParam): told when a wait fails.
  std::string SiteMessages();

  int32_t identifyResult = -1;
  int32_t identifyStatus = -1;
  int32_t failedStep = -1;

 protected:
  // The protocol's connection batch, written to MS.
  HRESULT ValidateParams(foundation::TMemoryStream& MS);
  std::unique_ptr<netmsg::TNXCustomMessage> LastReply();
  // The next connection step reported for the site (false: none came in time).
  bool NextStep(int32_t& Step);
  // Hands the identification reply to the protocol: identifyResult and identifyStatus.
  void Identify();
  virtual void HandleProgress(const platform::ThreadMessage&) {}

  ProtocolSite& site_;
  TSMConnectionSequence sequence_;
  std::string password1_, password2_;
  bool installer_;
  uint32_t job_;

 private:
  size_t windowCursor_ = 0;
  size_t threadCursor_ = 0;
};

}  // namespace comm::engine_fixture
