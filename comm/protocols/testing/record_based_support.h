// What the record-based protocols' tests share: a fake site manager that records what the
// protocols call, sites whose panels come from the panel factory (product 173, a Solvanta
// panel; 45397, a WQ1550 panel) with the family site manager, and a driver that plays the
// site manager's part in a connection: it judges the link's steps and hands every
// completed job to the protocol, as the program's main thread does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/protocols/solvanta/solvanta_protocols.h"
#include "comm/protocols/wq1550/wq1550_protocol.h"
#include "comm/site_routines/testing/protocol_fixture.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/panel_factory.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test {

using namespace engine_fixture;
namespace em = engine_messages;

// The program's site manager as far as the record-based protocols reach it.
class FakeSiteManager : public FakeProtocolSiteManager {
 public:
  int automaticDisconnections = 0;
  bool simulateRecover = false;

  void NXHandleAutomaticOperationDisconnection(TSite*) override { ++automaticDisconnections; }
  bool IsRecoverSimulationOn() const override { return simulateRecover; }
  void SwitchRecoverSimulationOff() override { simulateRecover = false; }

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

  // Whole programming, resets and the data dump.
  int32_t macrosBeforeWrite = 0;  // the count OnBeforeWrite answers
  bool rebuildAfterMacroIDs = true;
  std::vector<std::vector<uint16_t>> macroIDLists;
  std::vector<uint32_t> endedJobs;
  std::vector<uint32_t> progressionChanged;
  std::vector<std::string> waitNotices;  // "show:<title>|<text>" and "hide", in order
  int downloadButtonUpdates = 0;
  int devicesReset = 0;
  std::function<void(const std::vector<uint16_t>&)> OnMacroIDs;
  void RaiseBeforeWrite(TAccount*, int32_t& MacroCount, panel::THalvion_Panel*) override {
    MacroCount = macrosBeforeWrite;
  }
  void RaiseGetMacroUIDList(TAccount*, const std::vector<uint16_t>& IDs, bool& RebuildRTL) override {
    macroIDLists.push_back(IDs);
    if (OnMacroIDs) OnMacroIDs(IDs);
    RebuildRTL = rebuildAfterMacroIDs;
  }
  void RaiseJobChangedUpdateProgression(uint32_t JobID) override { progressionChanged.push_back(JobID); }
  int32_t NXEndOfJob(TPanelInfo* PanelInfo, uint32_t JobID) override {
    endedJobs.push_back(JobID);
    return FakeProtocolSiteManager::NXEndOfJob(PanelInfo, JobID);
  }
  bool Ended(uint32_t JobID) const {
    return std::find(endedJobs.begin(), endedJobs.end(), JobID) != endedJobs.end();
  }
  void RaiseUpdateDownloadButton(TPanelInfo*, bool) override { ++downloadButtonUpdates; }
  void RaiseResetAllDevicesDataToDefault(TAccount*) override { ++devicesReset; }
  void ShowWaitNotice(const std::string& Title, const std::string& Text) override {
    waitNotices.push_back("show:" + Title + "|" + Text);
  }
  void CloseWaitMsg() override { waitNotices.push_back("hide"); }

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
class RecordBasedTest : public ProtocolTest<FakeSiteManager> {
 protected:
  void RegisterPanels() override;
};

// A site with the record-based family site manager.
struct RecordSite : ProtocolSite {
  RecordSite(FakeSiteManager& Fake, int32_t Product, const std::string& Name);
  TRecordBasedCOMProtocol& P() const { return static_cast<TRecordBasedCOMProtocol&>(Protocol()); }
};

// Plays the site manager's part in a connection over the site's link.
class ConnectionDriver : public ProtocolConnectionDriver {
 public:
  ConnectionDriver(RecordSite& Site, TSMConnectionSequence Sequence, std::string Login, std::string Password);

  // Judges the steps until the login is handled (true) or the sequence stopped: the
  // identification refused, a step failed (false).
  bool RunSteps();

  // The site manager's part with the progress reports of a version-2 site's running
  // batches: record reads (tag 0) and module reads (23, 26) go to the protocol; answered
  // module writes (24, 25) are applied as acknowledged. Off: reports are passed over.
  bool routeProgress = true;
  int progressReports = 0;

 private:
  void HandleProgress(const platform::ThreadMessage& m) override;

  RecordSite& s_;
};

// Makes the site of a Solvanta (173) or, Wireless, a WQ1550 (45397) panel on a link to the
// simulated panel Sim: the WQ1550 over the serial line SerialPort on its pseudo-terminal, the
// others over UDP; V2 switches the site to the version-2 protocol.
void OpenSimulatedSite(FakeSiteManager& Fake, std::unique_ptr<RecordSite>& Site, peers::RecordPanelSim& Sim,
                       bool Wireless, bool V2, int32_t SerialPort);

// The panel classes a connection test picks.
enum class RecordFamily { V1, V2, WQ };

// A site of one class connected to its simulated panel, with the driver that hands its
// completed jobs to the protocol.
struct SimulatedConnection {
  std::unique_ptr<peers::RecordPanelSim> sim;
  std::unique_ptr<RecordSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  int completed = 0;
  TRecordBasedCOMProtocol& P() const { return site->P(); }
  TPanelInfo& Info() const { return site->info; }
  peers::PanelSim& Panel() const { return sim->Panel(); }
};

// Connects a site of that class (V1 with the IP module in front of its panel, the WQ1550 of
// that compatibility over SerialPort) to a simulated panel whose block counters are all 1,
// and runs the connection until it completed.
void ConnectSimulated(FakeSiteManager& Fake, SimulatedConnection& c, RecordFamily Kind, int32_t SerialPort,
                      uint16_t Compatibility = 3);

// The number of frames the simulated panel got and the classes of the last few: what a
// failed wait for a connection tells.
std::string LastFrames(const peers::PanelSim& Panel, size_t Count = 6);

// Hands completed jobs to the protocol until Done holds; false when it does not within 45 s
// (the link's heartbeats keep jobs coming).
bool RunJobsUntil(ConnectionDriver& Driver, const std::function<bool()>& Done);

}  // namespace comm::record_based_test
