// The Quillor protocols' bus modules: the module-list batches per class and connection type,
// the list read during a connection over TCP through the link and the simulated panel (its
// blocks decoded by the test decoder, the completion), version queries and reads, the RAM
// module list; the troubles of every kind of status item; the RF signal strengths; the
// camera modules' located addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/cv48_module.h"
#include "panel/modules/camera/locate_adapter.h"
#include "panel/modules/module_main_thread.h"
#include "panel/modules/ip/ip_module_list.h"
#include "panel/modules/module_holders.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "platform/main_loop.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_test {

namespace {

using CT = TConnectionType;
using Seq = TSMConnectionSequence;
using netmsg::TNXBatchMessage;

// The site manager as far as modules, troubles and cameras reach it.
class ModulesSiteManager : public FakeSiteManager {
 public:
  // Each handler call overwrites its entry, so the last call for an item and type wins. A type
  // that was neither raised nor cleared has no entry at all, which lets Of tell "cleared" from
  // "never touched".
  std::map<std::pair<int32_t, int32_t>, bool> troubles;  // (item, type) -> raised
  int notices = 0;                                      // module statuses notified
  int listUpdates = 0;
  std::vector<int32_t> waitShown;
  int paramsChanged = 0, infoSaves = 0, moduleSaves = 0, disposed = 0;
  // Holds borrowed pointers on both sides. A test must clear or replace the map before its module
  // infos or camera objects go out of scope.
  std::map<panel::TModuleInfo*, panel::TPanelModule*> objects;

  // The handlers are plain callable members, so a test can replace one for its own purpose, as the
  // 0010 test does to read the trouble record's Details2.
  ModulesSiteManager() {
    OnAddTroubleToEventForm = [this](IEngineSiteManager*, TAccount*, int32_t Type, int32_t Item, const TEventRec&) {
      troubles[{Item, Type}] = true;
    };
    OnRemoveTroubleFromEventForm = [this](IEngineSiteManager*, TAccount*, int32_t Type, int32_t Item) {
      troubles[{Item, Type}] = false;
    };
    OnModuleStatus = [this](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatus&) { ++notices; };
    OnBusModulesListUpdated = [this](IEngineSiteManager*) { ++listUpdates; };
  }
  void ShowWaitMsg(uint32_t ProcessId, uint32_t) override { waitShown.push_back(static_cast<int32_t>(ProcessId)); }
  // An info that no test entered gives nullptr, the case of a module without a panel object.
  panel::TPanelModule* DBGetPanelModule(TAccount*, panel::TModuleInfo* ModuleInfo) override {
    auto it = objects.find(ModuleInfo);
    return it == objects.end() ? nullptr : it->second;
  }
  void StoreModuleInfo(TAccount*, panel::TModuleInfo*) override { ++infoSaves; }
  int32_t DBSaveModule(TAccount*, panel::TModuleInfo*, panel::TPanelModule*) override {
    ++moduleSaves;
    return 0;
  }
  void RaiseModuleParamsChanged(void*, TAccount*, panel::TModuleInfo*, panel::TPanelModule*) override {
    ++paramsChanged;
  }
  foundation::HRESULT DisposeAccountModule(TAccount*, panel::TPanelModule*) override {
    ++disposed;
    return 0;
  }
  // Without a match ModuleInfo keeps the value the caller gave it; the loop does not reset it to
  // null.
  void DoGetModuleInfo(panel::THalvion_Panel*, const std::string& SerialNo, const platform::Guid&,
                       panel::TModuleInfo*& ModuleInfo) override {
    for (auto& [info, object] : objects)
      if (info->SerialNo == SerialNo) ModuleInfo = info;
  }
  // The trouble types of an item in the given state.
  std::set<int32_t> Of(int32_t Item, bool Raised) const {
    // Calling it twice, with Raised true and then false, splits the touched types of one item into
    // two disjoint sets.
    std::set<int32_t> out;
    for (const auto& [key, raised] : troubles)
      if (key.first == Item && raised == Raised) out.insert(key.second);
    return out;
  }
};

// Plays the site manager's part beyond the login: the counters' job, the module-list step and
// the end of the list's upload.
class ModuleListDriver : public ConnectionDriver {
 public:
  using ConnectionDriver::ConnectionDriver;
  // Steps that arrive before the wanted one are taken and dropped, so a test cannot wait for them
  // afterwards. The result is false once NextStep has no further step to give.
  bool WaitForStep(int32_t Wanted) {
    int32_t step = 0;
    while (NextStep(step))
      if (step == Wanted) return true;
    return false;
  }
};

constexpr int32_t kModuleSerialPort = 63;

// Connect brings up a site against the simulated panel with the test standing in for the site
// manager. Tests that only look at batches, troubles or addresses build a QuillorSite directly and
// need no link.
class QuillorModules : public ProtocolTest<ModulesSiteManager> {
 protected:
  // Both panel families are registered because the tests run the variable class ("ola") and the
  // 37-byte class ("wqrt") side by side.
  void RegisterPanels() override {
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterVentrimaPanelClasses();
    panel::RegisterWQRTPanels();
    RegisterModuleListDecoders();
  }
  void SetUp() override {
    ProtocolTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    // The handler set in Connect captures the test's local Connected by reference, and that object
    // is already destroyed here. It has to be dropped before the base tear-down, which could
    // otherwise still reach it.
    fake_.OnConnectionCompleted = nullptr;
    hn_set_serial_port_path(kModuleSerialPort, nullptr);
    ProtocolTest::TearDown();
  }

  // The order of the members matters: they are destroyed in reverse, so the driver goes before the
  // site it was built on, and the site before the simulated panel it talks to.
  struct Connected {
    std::unique_ptr<peers::QuillorPanelSim> sim;
    std::unique_ptr<QuillorSite> site;
    std::unique_ptr<ModuleListDriver> driver;
    int completed = 0;
  };

  // A site of the options' class connected over TCP with its module list (or, with
  // `minimum`, without it).
  void Connect(Connected& c, peers::QuillorPanelSimOptions options, bool minimum) {
    options.panel.ipModule = true;  // TCP reaches the panel through its IP module
    // The options are copied into the simulation here, so the IP module flag has to be set above
    // this line.
    c.sim = std::make_unique<peers::QuillorPanelSim>(options);
    if (options.variable)
      c.site = std::make_unique<QuillorSite>(fake_, 41251, 0x02, 0x10, "ola");
    else
      c.site = std::make_unique<QuillorSite>(fake_, 42014, 0x02, 0x30, "wqrt");
    QuillorSite& s = *c.site;
    // The flag decides which of the two endings below applies: with it the connection completes
    // without a module list, without it the test must play the list's steps.
    s.info.ReadMinimunPanelProgramming = minimum;
    // An ASSERT inside a helper only leaves the helper. The wrapper makes this function stop too,
    // instead of driving a line that was never set up.
    ASSERT_NO_FATAL_FAILURE(UseTcpLine(c.sim->Panel(), s.info));
    // Set before the driver starts, so that no completion can slip by uncounted. It captures c by
    // reference, which is why the caller owns the Connected and it must not be moved.
    fake_.OnConnectionCompleted = [&c](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++c.completed;
    };
    c.driver = std::make_unique<ModuleListDriver>(s, Seq::csConnectAndLogin, options.panelId, options.pcPassword, true);
    ASSERT_NO_FATAL_FAILURE(c.driver->Start());
    ASSERT_TRUE(c.driver->RunSteps()) << "step " << c.driver->failedStep;
    // Here completion needs no further help from the test, so running the jobs until the counter
    // moves is enough.
    if (minimum) {
      ASSERT_TRUE(c.driver->RunJobs([&c] { return c.completed > 0; }));
      return;
    }
    // The counters' job, then the list: its step, its job, its upload.
    const size_t mark = SiteManager().thread().Received().size();
    // Exactly one job is run, so the list's own job is still waiting when its step is awaited
    // next.
    ASSERT_TRUE(c.driver->RunJobCount(1));
    ASSERT_TRUE(c.driver->WaitForStep(engine_messages::step::kModuleStatusListParsed));
    EXPECT_EQ(s.P().NXHandleBusModulesReceived(7), 2);
    // The count is taken just before the jobs run, so the wait ends on an update made by this list
    // and not on an earlier one.
    const int updates = fake_.listUpdates;
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.listUpdates > updates; }));
    const uintptr_t id = s.Id();
    // The search starts at the mark taken before the counters' job, so an upload message that was
    // posted while the jobs ran is still found. The id keeps messages of another link from
    // matching.
    ASSERT_GE(SiteManager().thread().WaitForMatch(mark, [id](const platform::ThreadMessage& m) {
      return m.message == engine_messages::kLinkModuleListUploaded && m.wParam == id;
    }), 0);
    // The test does what the site manager does on that message. This call ends the list's upload
    // and with it the connection, so c.completed rises only from here on.
    s.P().NXUpdateModuleListUploadFinished(&s.info.ModuleStatusList);
  }

  // Sends a marker job and hands every job result to the protocol until the marker's.
  void Settle(Connected& c) {
    // The count is read before the marker is queued; read afterwards, it could already include the
    // marker and the wait would never end.
    const int before = fake_.jobsFinished;
    ASSERT_NO_FATAL_FAILURE(QueueMarkerJob(*c.site));
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.jobsFinished > before; }));
  }
};

// ---------------------------------------------------------------------------------------
// The module-list batches

struct ListCase {
  const char* what;
  bool variable;
  // Overrides the product of the site, which is always built as 41251 or 42014. Product 44627
  // therefore runs on the 42014 protocol class.
  uint32_t product;
  CT type;
  uint8_t version, revision;
  // The size of the whole batch, including messages the loop below does not tell apart by type.
  size_t messages;
  int wireless;         // the three wireless reads
  uint32_t serialRead;  // the modem's serial-number block (0: none)
};

TEST_F(QuillorModules, TheModuleListBatchFollowsTheClassAndTheConnectionType) {
  // The two fixed-size products differ by the three wireless reads: 10 - 3 = 7 messages over TCP
  // and 8 - 3 = 5 over the modem. The modem rows also vary the version, since the block of the
  // serial-number read depends on it: 4168 at 3.90 but 3666 at 4.00 for product 42014.
  const std::vector<ListCase> cases = {
      {"variable over TCP", true, 41251, CT::ctIPSocket, 2, 0x10, 32, 0, 0},
      {"variable over the modem", true, 41251, CT::ctModem, 2, 0x10, 23, 0, 0},
      {"42014 over TCP: wireless", false, 42014, CT::ctIPSocket, 2, 0x30, 10, 3, 0},
      {"44627 over TCP", false, 44627, CT::ctIPSocket, 4, 0x70, 7, 0, 0},
      {"42014 at 3.90 over the modem", false, 42014, CT::ctModem, 3, 90, 8, 3, 4168},
      {"42014 at 4.00 over the modem", false, 42014, CT::ctModem, 4, 0, 8, 3, 3666},
      {"44627 at 4.70 over the modem", false, 44627, CT::ctModem, 4, 70, 5, 0, 4168},
  };
  for (const ListCase& k : cases) {
    SCOPED_TRACE(k.what);
    // The constructor picks the protocol class; the fields written after it only change what the
    // batch builder sees. Nothing is connected, so setting a connection type is enough to test its
    // batch.
    QuillorSite s(fake_, k.variable ? 41251 : 42014, 2, 0x30, k.variable ? "ola" : "wqrt");
    s.info.ProductID = k.product;
    s.info.SelectedConnectionType = k.type;
    s.info.Version = k.version;
    s.info.Revision = k.revision;
    TNXBatchMessage batch;
    uint32_t job = 0;
    // E_FAIL does not mean that nothing was done: with a batch passed in, the call has filled it
    // and handed out a job number, which it also keeps in ModuleStatusListJobID.
    EXPECT_EQ(s.P().NXPanelReadModuleStatusList(&s.info, job, &batch, false), foundation::E_FAIL);
    EXPECT_NE(job, 0u);
    EXPECT_EQ(s.info.ModuleStatusListJobID, job);
    EXPECT_EQ(static_cast<size_t>(batch.InMsgList.Count()), k.messages);
    // Only the variable class lets single items of the batch fail without giving up the rest.
    EXPECT_EQ(batch.AllowFailedItems, k.variable);
    int wireless = 0, lists = 0;
    uint32_t serialRead = 0;
    for (int i = 0; i < batch.InMsgList.Count(); ++i) {
      netmsg::TNXCustomMessage* m = batch.InMsgList.GetItems(i);
      if (dynamic_cast<netmsg::TNXPID0004_ReadWirelessRepeaters*>(m) ||
          dynamic_cast<netmsg::TNXPID0004_ReadWirelessKeypads*>(m) ||
          dynamic_cast<netmsg::TNXPID0004_ReadWirelessSirens*>(m))
        ++wireless;
      else if (auto* list = dynamic_cast<netmsg::TNXPID0004_ReadRegisteredBusModules*>(m)) {
        // The blocks must come in rising order without gaps, because lists advances only on this
        // message type: 31162, 31222, 31282 and so on in the variable class, 3937, 3967, 3997 in
        // the other.
        EXPECT_EQ(list->BlockStart, k.variable ? 31162u + 60u * static_cast<uint32_t>(lists) : 3937u + 30u * static_cast<uint32_t>(lists));
        ++lists;
      } else if (auto* read = dynamic_cast<netmsg::TNXPID0004_ReadCPProgrammingMessage*>(m))
        serialRead = read->BlockStart;
    }
    EXPECT_EQ(wireless, k.wireless);
    // serialRead stays 0 when the batch holds no programming read, which is what the TCP rows
    // expect; with several such reads the last would count.
    EXPECT_EQ(serialRead, k.serialRead);
    // The protocol's own answer must agree with the batch, so that a product is not said to
    // support wireless while its three reads are left out.
    EXPECT_EQ(s.P().PanelSupportsWireless(), k.wireless == 3);
  }
}

// ---------------------------------------------------------------------------------------
// Through the link

// Each class reads its module list as the last part of the connection over TCP: the
// messages reach the simulated panel, the decoded list is loaded, the list's job raises
// OnBusModulesListUpdated and the upload completes the connection.
TEST_F(QuillorModules, TheConnectionReadsTheModuleListAndCompletes) {
  for (bool variable : {true, false}) {
    SCOPED_TRACE(variable ? "variable" : "37-byte");
    // fake_ lives for the whole test and serves both rounds, so its counters start again here. The
    // Connected is new in each round.
    fake_.listUpdates = 0;
    fake_.statuses.clear();
    peers::QuillorPanelSimOptions options = variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    // Address 2 is left free on purpose: the second module sits at address 3, so a list that mixed
    // up position and bus address would be noticed.
    options.panel.modules = SimModules({{1, "18000001"}, {3, "24000003"}});
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, options, false));
    QuillorSite& s = *c.site;
    EXPECT_EQ(c.completed, 1);
    EXPECT_EQ(fake_.listUpdates, 1);
    EXPECT_TRUE(s.info.ConnectionCompleted);
    peers::QuillorPanelSim& sim = *c.sim;
    // Counted at the simulated panel, so these are requests that really crossed the link, not only
    // entries of a batch.
    EXPECT_EQ(sim.FramesOf("TNXPID0004_ReadRegisteredBusModules").size(), variable ? 22u : 3u);
    if (variable) {
      EXPECT_EQ(sim.RecordReads(8), 8);
      EXPECT_EQ(sim.RecordReads(11), 1);
      EXPECT_EQ(s.info.ConnectionStatus, 2);
      // The whole vector is compared: exactly one status was notified, and it was 2.
      EXPECT_EQ(fake_.statuses, std::vector<int32_t>{2});
    } else {
      EXPECT_EQ(sim.FramesOf("TNXPID0004_ReadWirelessRepeaters").size(), 1u);
      EXPECT_EQ(sim.FramesOf("TNXPID0004_ReadWirelessKeypads").size(), 1u);
      EXPECT_EQ(sim.FramesOf("TNXPID0004_ReadWirelessSirens").size(), 1u);
      EXPECT_EQ(sim.RecordReads(8), 2);
    }
    ASSERT_EQ(s.info.ModuleStatusList.Count(), 2);
    // GetModule takes a bus address. With two modules in the list, 3 could not be a position.
    monitoring::TModuleStatus* third = s.info.ModuleStatusList.GetModule(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->SerialNo, "24000003");
    EXPECT_TRUE(third->Status().Contains(panel::TModule_Status::msOK));
  }
}

struct VersionCase {
  const char* what;
  bool variable;
  uint8_t version;  // the module's firmware version (0: none reported)
  // Tells whether the record's versions are expected in the status. It is not the VersionAcquired
  // flag, which ends up true in every row.
  bool acquired;
};

// A version query is answered by the module's type-2 record: its versions into the status
// (14 bytes, or 13 in the 37-byte class), VersionAcquired, a notice; a version byte of 0
// leaves them.
TEST_F(QuillorModules, AVersionQueryTakesTheRecordsVersions) {
  const std::vector<VersionCase> cases = {{"variable", true, 4, true},
                                          {"variable, no version", true, 0, false},
                                          {"37-byte", false, 5, true}};
  for (const VersionCase& k : cases) {
    SCOPED_TRACE(k.what);
    peers::QuillorPanelSimOptions options = k.variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    options.panel.modules = SimModules({{2, "18000002"}});
    Connected c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, options, false));
    // Changed only after the connection has read its list, so the new values can reach the status
    // only through a later read.
    c.sim->SetModuleFirmware("18000002", k.version, 0x31, 7);
    QuillorSite& s = *c.site;
    // The query keeps its "already asked" state in the module info, so one with the same serial
    // number and bus address has to stand in the list.
    auto module = std::make_unique<panel::TModuleInfo>();
    module->SerialNo = "18000002";
    module->BusAddress = 2;
    s.info.ModuleInfoList.Add(std::move(module));
    monitoring::TModuleStatus* status = s.info.ModuleStatusList.GetModule(2);
    ASSERT_NE(status, nullptr);
    // Reset so that the true expected further down is the work of this query and not left over
    // from the connection.
    status->VersionAcquired = false;
    const int before = fake_.notices;
    ASSERT_EQ(s.P().NXQueryModulesVersionRevision(status), 0);
    EXPECT_TRUE(s.info.ModuleInfoList.GetModule(2)->QueryingVersion);
    // The outstanding query blocks a second one for the same module; otherwise every status update
    // in the meantime would send another read.
    EXPECT_EQ(s.P().NXQueryModulesVersionRevision(status), foundation::E_FAIL) << "asked once";
    ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.notices > before; }));
    // Without a version the module's notice asks its version block instead (315), which
    // marks the version as asked.
    EXPECT_TRUE(status->VersionAcquired);
    // The notice that ended the wait may itself have queued the read of the version block. The
    // marker job runs behind it, so the frames are counted only after that read went out.
    ASSERT_NO_FATAL_FAILURE(Settle(c));
    EXPECT_EQ(c.sim->FramesOf("TNXPID0004_ReadModuleProgrammingMessage").size(), k.acquired ? 0u : 1u);
    EXPECT_EQ(status->ModuleVersion, k.acquired ? k.version : 0u);
    EXPECT_EQ(status->ModuleRevision, k.acquired ? 0x31u : 0u);
    EXPECT_EQ(status->ModuleBuild, k.acquired ? 7u : 0u);
    // The same in every row: a version byte of 0 leaves the three values above at 0 but does not
    // keep the boot version from being 1.
    EXPECT_EQ(status->BootVersion, 1u);
  }
}

// The modem's version reads: every module of the list but the last nine is read at block 0
// of its memory; over any other link nothing is sent.
TEST_F(QuillorModules, OverTheModemEachModuleButTheLastNineIsReadAtBlockZero) {
  std::vector<std::pair<uint16_t, std::string>> list;
  // The last character is the address as one hex digit, so every serial number keeps its 8
  // characters: address 9 gives 18000009, 10 gives 1800000A and 12 gives 1800000C.
  for (uint16_t a = 1; a <= 12; ++a) list.emplace_back(a, "1800000" + std::string(1, "0123456789ABC"[a]));
  peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
  options.panel.modules = SimModules(list);
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, options, false));
  QuillorSite& s = *c.site;
  ASSERT_EQ(s.info.ModuleStatusList.Count(), 12);
  // A start value other than 0 shows that the refused call leaves the job number alone; it does
  // not merely return 0.
  uint32_t job = 1;
  EXPECT_EQ(s.P().NXUpdateModulesVersionRevision(&s.info.ModuleStatusList, job, nullptr), 0) << "not over TCP";
  EXPECT_EQ(job, 1u);
  // The panel answers as one reached by modem would.
  s.info.SelectedConnectionType = CT::ctModem;
  // Only the connection type in the info has changed. The reads still travel over the TCP line,
  // which is how the simulated panel gets to see them.
  EXPECT_GE(s.P().NXUpdateModulesVersionRevision(&s.info.ModuleStatusList, job, nullptr), 0);
  EXPECT_NE(job, 1u);
  EXPECT_TRUE(s.info.LoadingModuleList);
  // The reads are sent by the running jobs, so they must be finished before the frames are
  // collected.
  ASSERT_NO_FATAL_FAILURE(Settle(c));
  std::vector<int> addresses;
  for (const auto& frame : c.sim->FramesOf("TNXPID0004_ReadModuleProgrammingMessage")) {
    auto* read = dynamic_cast<netmsg::TNXPID0004_ReadModuleProgrammingMessage*>(frame.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->BlockStart, 0u);
    EXPECT_EQ(read->BlockSize, 16);
    addresses.push_back(read->BusAddress);
  }
  // 12 modules less the last 9 leaves 3, read in list order: addresses 1, 2 and 3.
  EXPECT_EQ(addresses, (std::vector<int>{1, 2, 3}));
}

// Product 41325's module list goes on to the RAM list: a bitmap whose byte 0 is 0x03 asks
// the record of address 1 only (address 0 never).
TEST_F(QuillorModules, TheRAMModuleListAsksTheAddressesOfItsBitmap) {
  peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
  options.panel.modules = SimModules({{1, "18000001"}});
  Connected c;
  // Connected without its module list, so the list traffic seen below comes from the explicit
  // request and not from the connection.
  ASSERT_NO_FATAL_FAILURE(Connect(c, options, true));
  QuillorSite& s = *c.site;
  std::vector<uint8_t> bitmap(64, 0);
  // 0x03 sets bits 0 and 1. Bit 0 stands for address 0, which is never asked, so one record
  // remains.
  bitmap[0] = 0x03;
  c.sim->SetRAMModuleBitmap(bitmap);
  // Switched only after the connection is up, because it is the list request that looks at the
  // product here.
  s.info.ProductID = 41325;
  uint32_t job = 0;
  const int before = fake_.listUpdates;
  ASSERT_GE(s.P().NXPanelReadModuleList(&s.info, job), 0);
  EXPECT_TRUE(s.info.LoadingModuleList);
  ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.listUpdates > before; }));
  std::vector<int> asked;
  for (const auto& frame : c.sim->FramesOf("TNXPID0004_RecordTransferMessage")) {
    auto* record = dynamic_cast<netmsg::TNXPID0004_RecordTransferMessage*>(frame.get());
    // Other record types share this message class, so the type has to be checked before the record
    // number means a module address.
    if (record && record->RecordType == 13) {
      EXPECT_EQ(record->Action, 7);
      asked.push_back(record->RecordNo);
    }
  }
  EXPECT_EQ(asked, std::vector<int>{1});
}

// ---------------------------------------------------------------------------------------
// Troubles

struct TroubleCase {
  const char* what;
  bool variable;
  // Takes the protocol and the account as arguments because each case gets a new site, which does
  // not exist yet when the table is built.
  std::function<void(TQuillorCOMProtocol&, TAccount*)> update;
  int32_t item;
  // raised is compared as a whole set in each case, so an extra trouble fails the test as well as
  // a missing one.
  std::set<int32_t> raised, cleared;
  bool allCleared = true;  // cleared names every cleared type, else some of them
};

// Every kind of status item raises what it holds and clears the rest of its rows, per class;
// a trouble type two rows share stays raised while either holds.
TEST_F(QuillorModules, EachStatusItemRaisesAndClearsItsTroubles) {
  using panel::TZoneStatus;
  auto zone = [](std::initializer_list<int> Bits) {
    panel::TZonesStatus z;
    for (int b : Bits) z.Include(static_cast<TZoneStatus>(b));
    return z;
  };
  // The shared pointer must be held by the caller for the length of the update, as the protocol is
  // handed only the raw pointer.
  auto global = [](panel::TTroublesGroup G, panel::TTroublesSystem S, panel::TTroublesDialer D, panel::TTroublesIP I) {
    auto status = std::make_shared<monitoring::TMGlobalSystemStatus>();
    status->SetTroublesGroup(G);
    status->SetTroublesSystem(S);
    status->SetTroublesDialer(D);
    status->SetTroublesIP(I);
    return status;
  };
  using G = panel::TTroubleGroup;
  using S = panel::TTroubleSystem;
  using D = panel::TTroubleDialer;
  using I = panel::TTroubleIP;
  auto module = [](panel::TModulesStatus State, panel::TTroublesModule Troubles) {
    auto status = std::make_shared<monitoring::TModuleStatus>();
    status->SerialNo = "18000009";
    status->BusAddress = 9;
    // Marked as acquired so that these rows are about troubles alone and no version query is due;
    // the site has no link to send one over.
    status->VersionAcquired = true;
    status->SetTroublesModule(Troubles);
    status->SetStatus(State);
    return status;
  };
  using MS = panel::TModule_Status;
  using TM = panel::TTroubleModule;
  // The first and third zone rows are mirror images: bits 2 and 8 raise 3 and 590 and clear six
  // types, the other six bits raise those six and clear 3 and 590. The 37-byte class has no rows
  // for 755, 756 and 758, so it must not touch them.
  const std::vector<TroubleCase> cases = {
      {"zone bits 2 and 8, variable", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) { P.NXUpdateZoneTroubleStatus(A, 5, zone({2, 8})); }, 5, {3, 590},
       {4, 94, 46, 755, 756, 758}},
      {"zone bits 2 and 8, 37-byte", false,
       [&](TQuillorCOMProtocol& P, TAccount* A) { P.NXUpdateZoneTroubleStatus(A, 5, zone({2, 8})); }, 5, {3, 590},
       {4, 94, 46}},
      {"zone bits 14, 15, 3, 21-23, variable", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) { P.NXUpdateZoneTroubleStatus(A, 2, zone({14, 15, 3, 21, 22, 23})); },
       2, {4, 94, 46, 755, 756, 758}, {3, 590}},
      {"area pulse and in alarm", false,
       [](TQuillorCOMProtocol& P, TAccount* A) {
         P.NXUpdatePartitionTroubleStatus(
             A, 2, panel::TPartitionsStatus{panel::TPartitionStatus::ptPulseAlarm, panel::TPartitionStatus::ptInAlarm});
       },
       2, {481, 231}, {479, 478, 53}},
      {"area panic medical, audible, silent", true,
       [](TQuillorCOMProtocol& P, TAccount* A) {
         // The opposite of the row before: the three types cleared there are raised here, and 481
         // and 231 change from raised to cleared.
         P.NXUpdatePartitionTroubleStatus(A, 1,
                                          panel::TPartitionsStatus{panel::TPartitionStatus::ptInPanicMedicalAlarm,
                                                                   panel::TPartitionStatus::ptAudibleAlarm,
                                                                   panel::TPartitionStatus::ptSilentAlarm});
       },
       1, {53, 479, 478}, {481, 231}},
      {"PGM tamper", true,
       [](TQuillorCOMProtocol& P, TAccount* A) {
         // Together with the next row this shows that 589 and 591 are independent: each status
         // raises its own type and clears the other.
         P.NXUpdatePGMTroubleStatus(A, 4, panel::TPGMsStatus{panel::TPGMStatus::pgTamper});
       },
       4, {589}, {591}},
      {"PGM RF supervision", false,
       [](TQuillorCOMProtocol& P, TAccount* A) {
         P.NXUpdatePGMTroubleStatus(A, 4, panel::TPGMsStatus{panel::TPGMStatus::pgRFSupervisionTrouble});
       },
       4, {591}, {589}},
      {"IP receiver reporting link", true,
       [](TQuillorCOMProtocol& P, TAccount* A) {
         P.NXUpdateIPTroubleStatus(A, 1, panel::TIPsStatus{panel::TIPStatus::ipReportingLink});
       },
       1, {462}, {461, 463}},
      {"global: zone tamper without fault keeps 150, variable", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // Tamper and fault both stand for 150. If each row were handled alone, the absent fault
         // would clear what the tamper had just raised.
         auto g = global({G::trblZoneTamper}, {}, {}, {});
         P.NXUpdateGlobalSystemTroubleStatus(A, g.get());
       },
       -1, {150}, {67, 94, 62, 66, 124, 68, 197, 722, 535, 581, 582, 64, 63, 65, 727, 587, 580, 539, 156, 152, 155, 123}, false},
      {"global: zone tamper without fault keeps 150, 37-byte", false,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // The same input in the other class. Its list names 588, 140, 532 and 153, which the
         // variable row does not, and leaves out 722, 727 and 155.
         auto g = global({G::trblZoneTamper}, {}, {}, {});
         P.NXUpdateGlobalSystemTroubleStatus(A, g.get());
       },
       -1, {150}, {67, 94, 62, 66, 124, 68, 197, 535, 539, 580, 581, 582, 64, 63, 65, 587, 588, 156, 140, 532, 153, 152, 123}, false},
      {"global: fault alone, AC, receivers of each class's set, variable", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // One bit from each of the four groups gives the four raised types, with 150 coming from
         // the fault without any tamper.
         auto g = global({G::trblZoneFault}, {S::trblACFail}, {D::trblCentralStation4},
                         {I::trblIPFailToCommReceiver1});
         P.NXUpdateGlobalSystemTroubleStatus(A, g.get());
       },
       -1, {150, 62, 155, 587}, {588, 66, 152}, false},
      {"global: the dialer's receiver 1, 37-byte", false,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // Three bits are set but only two types may be raised, so one of the bits adds no type of
         // its own in this class.
         auto g = global({}, {S::trblIPNoService}, {D::trblIPReceiver1}, {I::trblIPFailToCommReceiver2});
         P.NXUpdateGlobalSystemTroubleStatus(A, g.get());
       },
       -1, {587, 539}, {150, 588}, false},
      {"global: neither tamper nor fault clears 150", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         auto g = global({}, {}, {}, {});
         P.NXUpdateGlobalSystemTroubleStatus(A, g.get());
       },
       -1, {}, {150}, false},
      {"module tamper and AUX, variable", true,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         auto m = module({MS::msOK, MS::msAUXTrouble}, {TM::trblModuleTamper});
         P.NXUpdateModuleTroubleStatus(A, m.get());
       },
       9, {76, 83}, {124, 78, 80, 558, 584, 583, 586, 585, 79, 686, 81, 82, 806, 197, 198, 199, 818, 822, 824, 826, 158}},
      {"module tamper and AUX, 37-byte: AUX is no row", false,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // The input of the previous row. As the cleared set is compared in full here, 83 must be
         // neither raised nor cleared: the class does not touch it.
         auto m = module({MS::msOK, MS::msAUXTrouble}, {TM::trblModuleTamper});
         P.NXUpdateModuleTroubleStatus(A, m.get());
       },
       9, {76}, {558, 584, 583, 586, 585, 79, 686, 81, 82}},
      {"an unassigned module: nothing", false,
       [&](TQuillorCOMProtocol& P, TAccount* A) {
         // Both sets are empty and compared in full, so an unassigned module must not even clear a
         // trouble, although its tamper bit is set.
         auto m = module({MS::msNotAssigned}, {TM::trblModuleTamper});
         P.NXUpdateModuleTroubleStatus(A, m.get());
       },
       9, {}, {}},
  };
  for (const TroubleCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this the entries of the previous case would count as touched types of this one.
    fake_.troubles.clear();
    QuillorSite s(fake_, k.variable ? 41251 : 42014, 2, 0x30, k.variable ? "ola" : "wqrt");
    k.update(s.P(), &s.account);
    EXPECT_EQ(fake_.Of(k.item, true), k.raised);
    if (k.allCleared) {
      EXPECT_EQ(fake_.Of(k.item, false), k.cleared);
    } else {
      const std::set<int32_t> cleared = fake_.Of(k.item, false);
      // Only asks that the named types are among the cleared ones; the global rows clear more than
      // they list.
      for (int32_t type : k.cleared) EXPECT_TRUE(cleared.count(type)) << type;
    }
    // Catches a trouble filed under another item, which the two lookups by item above would miss.
    // The global status uses item -1.
    for (const auto& [key, raised] : fake_.troubles) EXPECT_EQ(key.first, k.item) << "trouble " << key.second;
  }
}

// An 8-character serial number of the prefix 0010 names the module in the trouble record
// by its two bytes as 3-digit decimals (variable class; unassigned modules of that kind too).
TEST_F(QuillorModules, APrefix0010ModuleIsNamedByItsTwoBytes) {
  QuillorSite s(fake_, 41251, 2, 0x10, "ola");
  std::string details;
  // Replaces the recording handler, so the troubles map stays empty in this test and only the text
  // of the record is kept.
  fake_.OnAddTroubleToEventForm = [&](IEngineSiteManager*, TAccount*, int32_t, int32_t, const TEventRec& R) {
    details = R.Details2;
  };
  monitoring::TModuleStatus status;
  // The prefix 0010 is followed by the bytes A0 and FF, which are 160 and 255 in decimal, hence
  // "160255".
  status.SerialNo = "0010A0FF";
  status.BusAddress = 12;
  status.SetTroublesModule({panel::TTroubleModule::trblModuleTamper});
  s.P().NXUpdateModuleTroubleStatus(&s.account, &status);
  EXPECT_EQ(details, "160255");
}

// A missing camera module raises 158 and forgets its version query; back, 158 is cleared and
// the version is queried again (through the link).
TEST_F(QuillorModules, AMissingCameraIsQueriedAgainWhenBack) {
  peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
  options.panel.modules = SimModules({{6, "E0000006"}});
  Connected c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, options, false));
  QuillorSite& s = *c.site;
  auto camera = std::make_unique<panel::TModuleInfo>();
  camera->SerialNo = "E0000006";
  camera->BusAddress = 6;
  // Set as if a query were still under way, so that its reset by the missing state can be seen.
  camera->QueryingVersion = true;
  // Taken before the move: the list owns the info afterwards, and this pointer is valid as long as
  // the list keeps it.
  panel::TModuleInfo* info = camera.get();
  s.info.ModuleInfoList.Add(std::move(camera));
  monitoring::TModuleStatus* status = s.info.ModuleStatusList.GetModule(6);
  ASSERT_NE(status, nullptr);
  status->VersionAcquired = false;
  // Drops what the connection itself has raised or cleared, so that 158 is the only trouble
  // allowed below.
  fake_.troubles.clear();
  status->SetStatus({panel::TModule_Status::msMissing});
  s.P().NXUpdateModuleTroubleStatus(&s.account, status);
  EXPECT_EQ(fake_.Of(6, true), std::set<int32_t>{158});
  // If the flag stayed set, the query on the camera's return would be refused as already asked.
  EXPECT_FALSE(info->QueryingVersion);
  // Read after the missing state was handled, so the comparison at the end counts only the read
  // made on the camera's return.
  const int reads = c.sim->RecordReads(2);
  status->SetStatus({panel::TModule_Status::msOK});
  const int before = fake_.notices;
  s.P().NXUpdateModuleTroubleStatus(&s.account, status);
  EXPECT_TRUE(fake_.Of(6, false).count(158));
  EXPECT_TRUE(info->QueryingVersion);
  ASSERT_TRUE(c.driver->RunJobs([&] { return fake_.notices > before; }));
  // Exactly one more type-2 record read: the return asks once, and the answer does not set off
  // another query.
  EXPECT_EQ(c.sim->RecordReads(2), reads + 1);
  EXPECT_TRUE(status->VersionAcquired);
}

// ---------------------------------------------------------------------------------------
// RF signal strengths

class SignalRecorder : public panel::THalvion_Panel {
 public:
  // Keeps type and length in the order of arrival, so the test also fixes the order in which the
  // four lists are handed over.
  std::vector<std::pair<panel::TRFType, int>> lists;
  void UpdateSignalStrengthList(foundation::TIntegerList* List, panel::TRFType Type) override {
    lists.emplace_back(Type, List->Count());
  }
};

// Block 4 is cut into its four lists; a block 4 shorter than 30 values changes nothing;
// block 3 goes whole to the zones.
TEST_F(QuillorModules, TheRFStrengthsOfBlockFourAreCutIntoFourLists) {
  QuillorSite s(fake_, 42014, 2, 0x30, "wqrt");
  SignalRecorder recorder;
  // Puts the recorder in the panel's place, so the lists end there and not in the site's own
  // panel.
  s.P().SetPanel(&recorder);
  using panel::TRFType;
  // 16 + 2 + 8 + 4 = 30, the least block 4 may hold. With 29 values no list is passed on at all,
  // not even the first ones that would still be full. Block 5 is ignored although it has 30
  // values.
  const std::vector<std::tuple<int32_t, int, std::vector<std::pair<TRFType, int>>>> cases = {
      {4, 30, {{panel::rf_PGM, 16}, {panel::rf_Repeater, 2}, {panel::rf_Keypad, 8}, {panel::rf_Siren, 4}}},
      {4, 29, {}},
      {3, 12, {{panel::rf_Zone, 12}}},
      {5, 30, {}},
  };
  for (const auto& [block, count, expected] : cases) {
    // Labels the case by both values: block 4 with 29 values shows as 429.
    SCOPED_TRACE(block * 100 + count);
    recorder.lists.clear();
    foundation::TIntegerList values;
    for (int i = 0; i < count; ++i) values.Add(i);
    s.P().NXUpdateRFSignalStrength(block, &values);
    EXPECT_EQ(recorder.lists, expected);
  }
  // The recorder was declared after the site and is destroyed before it, so the protocol must get
  // its own panel back or it would keep a pointer to a dead object.
  s.P().SetPanel(s.Panel());
}

// ---------------------------------------------------------------------------------------
// Camera modules

struct CameraCase {
  const char* what;
  bool variable;
  std::string serial;
  panel::TCV47ConnectionType type;
  bool onLAN;
  // Whether the class serves the serial number's family. When false, the four expectations after
  // it are not checked.
  bool handled;
  panel::TNetworkType network;
  int32_t webPort;
  std::string lanAddress, wanAddress;
};

// The located addresses go into the camera modules of the class's family: auto-detect found
// only over the WAN takes ntWAN and the WAN HTTP port, on the LAN ntLAN and the LAN port;
// com_LAN forgets the addresses; a 37-byte site handles family 225 and leaves 224.
TEST_F(QuillorModules, TheLocatedAddressesReachTheCameraModules) {
  using CTp = panel::TCV47ConnectionType;
  using NT = panel::TNetworkType;
  // Each connection type keeps different addresses: auto-detect both, com_DNS only the WAN one,
  // com_LAN neither. In the last row only the handled checks apply, because the loop moves on
  // before it compares network, port and addresses.
  const std::vector<CameraCase> cases = {
      {"auto-detect over the WAN", true, "E0000001", CTp::com_AutoDetect, false, true, NT::ntWAN, 8081, "192.168.1.9",
       "203.0.113.7"},
      {"auto-detect on the LAN", true, "E0000001", CTp::com_AutoDetect, true, true, NT::ntLAN, 8080, "192.168.1.9",
       "203.0.113.7"},
      {"com_LAN", true, "E0000001", CTp::com_LAN, true, true, NT::ntLAN, 80, "", ""},
      {"com_DNS", true, "E0000001", CTp::com_DNS, true, true, NT::ntWAN, 80, "", "203.0.113.7"},
      {"37-byte, family 225", false, "E1000001", CTp::com_AutoDetect, false, true, NT::ntWAN, 8081, "192.168.1.9",
       "203.0.113.7"},
      {"37-byte, family 224", false, "E0000001", CTp::com_AutoDetect, false, false, NT::ntLAN, 80, "", ""},
  };
  for (const CameraCase& k : cases) {
    SCOPED_TRACE(k.what);
    fake_.paramsChanged = 0;
    fake_.objects.clear();  // the last case's objects are gone
    QuillorSite s(fake_, k.variable ? 41251 : 42014, 2, 0x30, k.variable ? "ola" : "wqrt");
    // The variable class serves cameras of product 41325 only, so its site must claim that product
    // for its rows to be handled.
    s.info.ProductID = k.variable ? 41325 : 42014;
    auto info = std::make_unique<panel::TModuleInfo>();
    info->SerialNo = k.serial;
    panel::TModuleInfo* moduleInfo = info.get();
    s.info.ModuleInfoList.Add(std::move(info));
    std::unique_ptr<panel::TCV47Module> camera;
    // Only the start of the serial number counts. E1 is 225 in hex and E0 is 224, the two families
    // of the table.
    if (k.serial.rfind("E1", 0) == 0)
      camera = std::make_unique<panel::TCV48Module>();
    else
      camera = std::make_unique<panel::TCV47Module>();
    camera->ConnectionType = k.type;
    // An address known from before, so that an empty or new LAN address later proves it was
    // overwritten and not just never set.
    camera->SetLAN_IPString("10.0.0.1");
    fake_.objects = {{moduleInfo, camera.get()}};
    panel::TIPModuleList located;
    auto ip = std::make_unique<panel::TIPModule>();
    ip->SerialNoString = k.serial;
    ip->IPString = k.onLAN ? "192.168.1.9" : "203.0.113.7";
    ip->WebPortString = "80";
    // The blanks at both ends are meant: the address stored in the module info is expected without
    // them.
    ip->MacString = " 00-11-22-33-44-55 ";
    ip->DiscoverOnLAN = k.onLAN;
    ip->LAN_IPString = "192.168.1.9";
    ip->LAN_HTTPPortString = "8080";
    ip->WAN_IPString = "203.0.113.7";
    ip->WAN_HTTPPortString = "8081";
    located.Add(std::move(ip));
    // The result is 0 also when no camera was handled, so a caller cannot tell from it whether a
    // module matched; paramsChanged tells.
    EXPECT_EQ(s.P().NXPanelReadModuleParams(&s.info, &located), 0);
    EXPECT_EQ(fake_.paramsChanged, k.handled ? 1 : 0);
    EXPECT_EQ(camera->IsModuleOnline(), k.handled);
    EXPECT_EQ(moduleInfo->MacAddress, k.handled ? "00-11-22-33-44-55" : "");
    if (!k.handled) continue;
    EXPECT_EQ(camera->NetworkType, k.network);
    EXPECT_EQ(camera->WebPort, k.webPort);
    EXPECT_EQ(camera->LAN_IPString(), k.lanAddress);
    EXPECT_EQ(camera->WAN_IPString(), k.wanAddress);
    if (k.type == CTp::com_AutoDetect) {
      // With auto-detect the chosen port has to reach the module info's extra parameters as well
      // as the camera object, and the two must agree.
      EXPECT_EQ(moduleInfo->ExtraParams().WebPort, k.webPort);
    }
  }
  // The last round's info and camera are destroyed, so the map must not keep their pointers.
  fake_.objects.clear();
}

// The variable class serves only product 41325's cameras; a camera object is freed only
// through the site manager, its module info forgetting it.
TEST_F(QuillorModules, OtherProductsGetNoCameraParametersAndAFreedCameraIsForgotten) {
  QuillorSite s(fake_, 41251, 2, 0x10, "ola");
  // The product decides, not the list: the call is refused although it gets a valid, empty list.
  s.info.ProductID = 41251;
  panel::TIPModuleList located;
  EXPECT_EQ(s.P().NXPanelReadModuleParams(&s.info, &located), foundation::E_FAIL);
  EXPECT_EQ(s.P().NXPanelReadModuleParams(&s.info, nullptr), foundation::E_FAIL);
  panel::TModuleInfo info;
  panel::TCV47Module camera;
  info.LinkedObject = &camera;
  // The camera lives on the stack, so it must not be deleted directly here. The fake site manager
  // only counts the request, and the link in the info has to be gone afterwards.
  EXPECT_EQ(s.P().NXFreePanelModule(&info, &camera), 1);
  EXPECT_EQ(fake_.disposed, 1);
  EXPECT_EQ(info.LinkedObject, nullptr);
  // Either pointer missing is refused; neither call may reach the site manager.
  EXPECT_EQ(s.P().NXFreePanelModule(nullptr, &camera), foundation::E_FAIL);
  EXPECT_EQ(s.P().NXFreePanelModule(&info, nullptr), foundation::E_FAIL);
}

// A module list uploaded before the locator's search ended leaves the locator a call-back to
// this protocol: cleared when the protocol goes, and once its result was used.
TEST_F(QuillorModules, TheLocatorsCallBackIsClearedOnceUsedAndWithTheProtocol) {
  platform::MainLoop loop;
  panel::TLoopModuleMainThread mainThread(loop);
  // The adapter keeps a pointer to mainThread, so both locals have to outlive it. That is why the
  // global adapter is reset at the end of the test.
  panel::SetGlobalLocateIPModuleAdapter(std::make_unique<panel::TLocateIPModuleAdapter>(&mainThread));
  panel::TLocateIPModuleAdapter* locator = panel::GlobalLocateIPModuleAdapter();
  ASSERT_NE(locator, nullptr);
  {
    QuillorSite s(fake_, 42014, 2, 0x30, "wqrt");
    // No search has ended yet, so the protocol cannot use a result and leaves its call-back with
    // the locator.
    s.P().NXUpdateModuleListUploadFinished(&s.info.ModuleStatusList);
    EXPECT_TRUE(static_cast<bool>(locator->OnLocateDone));
  }
  // The locator outlives the site. A call-back left behind would run on a destroyed protocol when
  // the search ends.
  EXPECT_FALSE(static_cast<bool>(locator->OnLocateDone)) << "cleared with the protocol";
  {
    QuillorSite s(fake_, 42014, 2, 0x30, "wqrt");
    s.info.ProductID = 42014;
    auto info = std::make_unique<panel::TModuleInfo>();
    info->SerialNo = "E1000002";
    panel::TModuleInfo* moduleInfo = info.get();
    s.info.ModuleInfoList.Add(std::move(info));
    panel::TCV48Module camera;
    fake_.objects = {{moduleInfo, &camera}};
    auto ip = std::make_unique<panel::TIPModule>();
    ip->SerialNoString = "E1000002";
    ip->WAN_IPString = "203.0.113.8";
    ip->WAN_HTTPPortString = "8082";
    // Put into the locator's own list, where a finished search would leave it; the list takes
    // ownership.
    locator->IPModuleList().Add(std::move(ip));
    fake_.paramsChanged = 0;
    s.P().NXUpdateModuleListUploadFinished(&s.info.ModuleStatusList);
    ASSERT_TRUE(static_cast<bool>(locator->OnLocateDone));
    EXPECT_EQ(fake_.paramsChanged, 0) << "not before the search ends";
    // The test stands in for the end of the search. The call-back removes itself while it is
    // running, so a second search does not apply its result through it.
    locator->OnLocateDone(*locator, locator->IPModuleList());
    EXPECT_FALSE(static_cast<bool>(locator->OnLocateDone)) << "cleared once used";
    EXPECT_EQ(fake_.paramsChanged, 1);
    // The port comes from the located module's WAN port text, "8082".
    EXPECT_EQ(camera.WebPort, 8082);
    EXPECT_EQ(camera.NetworkType, panel::TNetworkType::ntWAN);
    // The camera and the info die at the end of this block, before fake_ does.
    fake_.objects.clear();
  }
  panel::SetGlobalLocateIPModuleAdapter(nullptr);
}

}  // namespace

}  // namespace comm::quillor_test
