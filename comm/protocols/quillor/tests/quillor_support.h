// What the Quillor protocols' tests share: a fake site manager that records what the
// protocols call, sites whose panels come from the panel factory (an OLA889, a WQ/RT model)
// with the family site manager, and a driver that plays the site manager's part in a
// connection: it judges the link's steps and hands every completed job to the protocol, as
// the program's main thread does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/testing/protocol_fixture.h"
#include "panel/panel_factory.h"
#include "tools/peers/panel_sim.h"

namespace comm::quillor_test {

using namespace engine_fixture;
namespace em = engine_messages;

// The program's site manager as far as the Quillor protocols reach it.
class FakeSiteManager : public FakeProtocolSiteManager {
 public:
  int saves = 0;

  bool SaveAccount(TAccount*) override {
    ++saves;
    return true;
  }
  // The events, raised when assigned.
  std::function<void(IEngineSiteManager* Sender, TPanelInfo* PanelInfo, monitoring::TModuleStatusList* MSL)>
      OnConnectionCompleted;
  std::function<void(IEngineSiteManager* Sender, const std::string& FileSerialNo, const std::string& DeviceSerialNo,
                     uint32_t FileProductID, uint32_t DeviceProductID, bool& CanConnect, uint32_t Version,
                     uint32_t Revision)>
      OnPanelDetected;
  std::function<void(IEngineSiteManager* Sender)> OnBusModulesListUpdated;
  void RaiseConnectionCompleted(TPanelInfo* PanelInfo) override {
    if (OnConnectionCompleted) OnConnectionCompleted(this, PanelInfo, &PanelInfo->ModuleStatusList);
  }
  void RaisePanelDetected(const std::string& FileSerialNo, const std::string& DeviceSerialNo, uint32_t FileProductID,
                          uint32_t DeviceProductID, bool& CanConnect, uint32_t Version, uint32_t Revision) override {
    if (OnPanelDetected)
      OnPanelDetected(this, FileSerialNo, DeviceSerialNo, FileProductID, DeviceProductID, CanConnect, Version, Revision);
  }
  void RaiseBusModulesListUpdated() override {
    if (OnBusModulesListUpdated) OnBusModulesListUpdated(this);
  }
  // Programming transfers.
  bool overrideOffline = false;
  int overrideAsked = 0, jobsCompleted = 0, writeJobsCompleted = 0, panelSaves = 0;
  std::vector<std::pair<std::string, std::string>> passwordEvents;
  void RaisePanelOverrideOffLineProgramming(TPanelInfo*, bool& Override) override {
    ++overrideAsked;
    Override = overrideOffline;
  }
  void RaiseJobCompletedInitSender(uint32_t) override { ++jobsCompleted; }
  void RaiseWriteJobCompleted(uint32_t) override { ++writeJobsCompleted; }
  int32_t DBSavePanel(TAccount*, TPanelInfo*, panel::THalvion_Panel*, bool, bool) override {
    ++panelSaves;
    return 0;
  }
  void RaiseUpdateAccountPanelIDPCPsswdAfterWrite(int32_t, const std::string& PanelID,
                                                  const std::string& PCPassword) override {
    passwordEvents.emplace_back(PanelID, PCPassword);
  }
  std::string GetPanelNameFromProducID(uint32_t ProductID) override {
    if (ProductID == 41251) return "OLA889";
    if (ProductID == 42014) return "RT1630";
    return {};
  }
};

// Registers the panel model's, the modules' and the Ventrima and WQ/RT panel classes.
void RegisterQuillorPanelClasses();

// Registers the Ventrima and WQ/RT panel classes and the fake.
class QuillorTest : public ProtocolTest<FakeSiteManager> {
 protected:
  void RegisterPanels() override;
};

// A site with the Quillor family site manager; the engine's site manager closes its link
// when asked to.
struct QuillorSite : ProtocolSite {
  QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision, const std::string& Name);
  ~QuillorSite();
  TQuillorCOMProtocol& P() const { return static_cast<TQuillorCOMProtocol&>(Protocol()); }
};

// The bus modules of a simulated panel, from (bus address, serial number) pairs.
std::vector<peers::PanelSimModule> SimModules(const std::vector<std::pair<uint16_t, std::string>>& List);

// Registers the module lists' status decoders of the OLA and WQ/RT/Y panels, played by the
// test decoder, unless decoders of those names are registered already (the events tests
// register their own).
void RegisterModuleListDecoders();

// Queues a marker job on the site's link: one RAM read at priority 1, whose job ends as an
// automatic operation's end (the connection kept); its end tells that what was queued
// before it has been answered.
void QueueMarkerJob(QuillorSite& S);

// Plays the site manager's part in a connection over the site's link.
class ConnectionDriver : public ProtocolConnectionDriver {
 public:
  ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1, std::string Password2,
                   bool Installer);

  // Judges the steps until the login is handled and the counters asked for (true) or the
  // sequence stopped: the identification refused, a step failed (false).
  bool RunSteps();

 private:
  QuillorSite& s_;
};

}  // namespace comm::quillor_test
