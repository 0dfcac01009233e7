// What the record-based protocols' tests share: a fake site manager that records what the
// protocols call, sites whose panels come from the panel factory (product 173, a Solvanta
// panel; 45397, a WQ1550 panel) with the family site manager, and a driver that plays the
// site manager's part in a connection: it judges the link's steps and hands every
// completed job to the protocol, as the program's main thread does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/protocols/solvanta/solvanta_protocols.h"
#include "comm/protocols/wq1550/wq1550_protocol.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/panel_factory.h"

namespace comm::record_based_test {

using namespace engine_fixture;
namespace em = engine_messages;

// The program's site manager as far as the record-based protocols reach it.
class FakeSiteManager : public IEngineSiteManager {
 public:
  TSite* site = nullptr;
  std::vector<int32_t> statuses;
  int fills = 0;
  int automaticDisconnections = 0;
  int jobsFinished = 0;
  bool simulateRecover = false;
  // Stored record-type streams by record type.
  std::map<uint32_t, std::vector<uint8_t>> store;

  void DoAccountStatusChanged(void*, TAccount*, int32_t NewStatus, bool) override { statuses.push_back(NewStatus); }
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
  void NXHandleAutomaticOperationDisconnection(TSite*) override { ++automaticDisconnections; }
  void NXHandleAutomaticOperationJobFinished(TSite*, int32_t, int32_t, int32_t, int32_t) override { ++jobsFinished; }
  bool IsRecoverSimulationOn() const override { return simulateRecover; }
  void SwitchRecoverSimulationOff() override { simulateRecover = false; }
  void FillPanelProgramming(TPanelInfo*) override { ++fills; }

  // Programming transfers.
  bool usePID000D = true;
  bool noLabel = false;
  int modulesSaved = 0;
  std::vector<panel::TModuleInfo*> modulesRead;
  std::vector<uint32_t> jobsInitSender;
  int riloFilesWritten = 0;
  int readWriteCompleted = 0;
  std::vector<uint32_t> progressJobs;  // jobs whose completion reported progress
  void RaiseReadWriteDataCompleted() override { ++readWriteCompleted; }
  void UpdateComProgress(TSite*, uint32_t JobID, foundation::TStream*, int32_t) override {
    progressJobs.push_back(JobID);
  }
  bool ProgressOf(uint32_t JobID) const {
    return std::find(progressJobs.begin(), progressJobs.end(), JobID) != progressJobs.end();
  }
  bool IsNoLabelTransfer() const override { return noLabel; }
  bool IsModuleProgrammingUsePID000D() const override { return usePID000D; }
  int32_t DBSaveModule(TAccount*, panel::TModuleInfo*, panel::TPanelModule*) override {
    ++modulesSaved;
    return 0;
  }
  void RaiseModuleReadFinished(panel::TModuleInfo* ModuleInfo, panel::TPanelModule*) override {
    modulesRead.push_back(ModuleInfo);
  }
  void RaiseJobCompletedInitSender(uint32_t JobID) override { jobsInitSender.push_back(JobID); }
  void RaisePanelRiloFileWriteFinished(TAccount*) override { ++riloFilesWritten; }

  // The events, raised when assigned.
  std::function<void(const std::string& FileSerialNo, bool& CanConnect)> OnPanelDetected;
  std::function<void()> OnConnectionCompleted;
  std::function<void()> OnEmptyPanelDetected;
  std::function<void()> OnAfterProcessBlockCnt;
  void RaisePanelDetected(const std::string& FileSerialNo, const std::string&, uint32_t, uint32_t,
                          bool& CanConnect, uint32_t, uint32_t) override {
    if (OnPanelDetected) OnPanelDetected(FileSerialNo, CanConnect);
  }
  void RaiseConnectionCompleted(TPanelInfo*) override {
    if (OnConnectionCompleted) OnConnectionCompleted();
  }
  void RaiseEmptyPanelDetected(TPanelInfo*) override {
    if (OnEmptyPanelDetected) OnEmptyPanelDetected();
  }
  void RaiseAfterProcessBlockCnt(TPanelInfo*) override {
    if (OnAfterProcessBlockCnt) OnAfterProcessBlockCnt();
  }
};

// Registers the real panel classes (over the engine fixture's stand-ins) and the fake.
class RecordBasedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  FakeSiteManager fake_;
};

// An account with a panel from the factory, its open site and the family site manager,
// created as the program's site manager does.
struct RecordSite {
  RecordSite(FakeSiteManager& Fake, int32_t Product, const std::string& Name);
  ~RecordSite();
  TRecordBasedCOMProtocol& P() const {
    return static_cast<TRecordBasedCOMProtocol&>(*site->BaseSiteManager()->COMProtocol());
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
  ConnectionDriver(RecordSite& Site, TSMConnectionSequence Sequence, std::string Login, std::string Password);

  // Creates the link and hands it the protocol's first connection batch.
  void Start();
  // Judges the steps until the login is handled (true) or the sequence stopped: the
  // identification refused, a step failed (false).
  bool RunSteps();
  // Hands completed jobs to the protocol until Done() holds (false: none came in time).
  bool RunJobs(const std::function<bool()>& Done);
  // Hands exactly Count completed jobs to the protocol.
  bool RunJobCount(int Count);

  // The site manager's part with the progress reports of a version-2 site's running
  // batches: record reads (tag 0) and module reads (23, 26) go to the protocol; answered
  // module writes (24, 25) are applied as acknowledged. Off: reports are passed over.
  bool routeProgress = true;
  int progressReports = 0;

  int32_t identifyResult = -1;
  int32_t identifyStatus = -1;
  int32_t failedStep = -1;

 private:
  std::unique_ptr<netmsg::TNXCustomMessage> LastReply();
  void HandleOneJob(const platform::ThreadMessage& m);
  void HandleProgress(const platform::ThreadMessage& m);

  RecordSite& s_;
  TSMConnectionSequence sequence_;
  std::string login_, password_;
  uint32_t job_ = 1;
  size_t windowCursor_ = 0;
  size_t threadCursor_ = 0;
};

}  // namespace comm::record_based_test
