// What the Quillor protocols' tests share: a fake site manager that records what the
// protocols call, sites whose panels come from the panel factory (an OLA889, a WQ/RT model)
// with the family site manager, and a driver that plays the site manager's part in a
// connection: it judges the link's steps and hands every completed job to the protocol, as
// the program's main thread does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "panel/panel_factory.h"

namespace comm::quillor_test {

using namespace engine_fixture;
namespace em = engine_messages;

// The program's site manager as far as the Quillor protocols reach it.
class FakeSiteManager : public IEngineSiteManager {
 public:
  TSite* site = nullptr;
  std::vector<int32_t> statuses;
  int fills = 0;
  int saves = 0;
  int jobsFinished = 0;
  std::map<uint32_t, std::vector<uint8_t>> store;  // stored record-type streams

  void DoAccountStatusChanged(void*, TAccount*, int32_t NewStatus, bool) override { statuses.push_back(NewStatus); }
  bool SaveAccount(TAccount*) override {
    ++saves;
    return true;
  }
  bool GetRecordTypeStream(TPanelInfo*, uint32_t RecordType, panel::TDSMemoryStream& MS) override {
    auto found = store.find(RecordType);
    if (found == store.end()) return false;
    MS.Write(found->second.data(), static_cast<int64_t>(found->second.size()));
    MS.SetPosition(0);
    return true;
  }
  int32_t NXEndOfJob(TPanelInfo*, uint32_t JobID) override {
    return site ? GetCommunicationManager()->EndOfJob(site, JobID) : -1;
  }
  void FillPanelProgramming(TPanelInfo*) override { ++fills; }
  void NXHandleAutomaticOperationJobFinished(TSite*, int32_t, int32_t, int32_t, int32_t) override { ++jobsFinished; }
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
  std::string GetPanelNameFromProducID(uint32_t ProductID) override {
    if (ProductID == 41251) return "OLA889";
    if (ProductID == 42014) return "RT1630";
    return {};
  }
};

// Registers the panel classes (over the engine fixture's stand-ins) and the fake.
class QuillorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  FakeSiteManager fake_;
};

// An account with a panel from the factory, its open site and the family site manager,
// created as the program's site manager does.
struct QuillorSite {
  QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision, const std::string& Name);
  ~QuillorSite();
  TQuillorCOMProtocol& P() const {
    return static_cast<TQuillorCOMProtocol&>(*site->BaseSiteManager()->COMProtocol());
  }
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(site.get()); }
  panel::THalvion_Panel* Panel() const { return site->Panel(); }

  FakeSiteManager& fake;
  TAccount account;
  TPanelInfo& info = *account.PanelInfo();
  std::unique_ptr<TSite> site;
};

// Plays the site manager's part in a connection over the site's link.
class ConnectionDriver {
 public:
  ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1, std::string Password2,
                   bool Installer);

  // Creates the link and hands it the protocol's connection batch.
  void Start();
  // Judges the steps until the login is handled and the counters asked for (true) or the
  // sequence stopped: the identification refused, a step failed (false).
  bool RunSteps();
  // Hands completed jobs to the protocol until Done() holds (false: none came in time).
  bool RunJobs(const std::function<bool()>& Done);
  bool RunJobCount(int Count);

  int32_t identifyResult = -1;
  int32_t identifyStatus = -1;
  int32_t failedStep = -1;

 private:
  std::unique_ptr<netmsg::TNXCustomMessage> LastReply();

  QuillorSite& s_;
  TSMConnectionSequence sequence_;
  std::string password1_, password2_;
  bool installer_;
  uint32_t job_ = 7;
  size_t windowCursor_ = 0;
  size_t threadCursor_ = 0;
};

}  // namespace comm::quillor_test
