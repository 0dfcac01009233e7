// What a connected WQ/RT panel's link reports, end to end: the simulated Quillor panel over
// TCP through its IP module, the process's communication manager and the 37-byte Quillor
// site manager, with the status decoder of the simulated panel standing in for the WQ/RT/Y
// one: a zone opening reaches OnZoneStatus, a module leaving its bus OnModuleDeleted, live
// events the store's OnNewEvents, the panel clock ticks, a raw read of the panel is kept
// under "Panel Logs", and a scheduled "new events only" task runs from its start to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/site_routines/site_routines.h"
#include "foundation/application_environment.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0008_messages.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_callbacks.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "sites/manager/tests/connection/connection_support.h"

namespace sites::live_links_test {

using namespace connection_test;

// The event groups through which the simulated panel's reports carry a zone opening and a
// module leaving the bus (the item: the zone, the bus address).
constexpr uint16_t kZoneOpenedGroup = 0x7A01;
constexpr uint16_t kModuleLeftGroup = 0x7A02;
std::atomic<bool> gLiveLinksDecoder{false};

// The WQ/RT/Y decoder of these tests: the simulated panel's decoder, which also ends an
// event upload with its read batch, turns the two groups above into a zone's and a module's
// status, and decodes nothing while another test of the program runs.
class THNPMonitoringYClass : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringYClass, monitoring::THNPMonitoringTest)
 public:
  foundation::HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override {
    if (!gLiveLinksDecoder) return 1;
    if (DataType == 291) {
      const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(NXMsg);
      if (!batch) return 1;
      DoBufferedEventsUploadFinished(batch->MsgNumber);
      return 0;
    }
    const auto* report = dynamic_cast<const netmsg::TNXPID0003_Message*>(NXMsg);
    if (DataType != 0 || !report) return THNPMonitoringTest::Parse(NXMsg, DataType);
    std::vector<uint8_t> bytes;
    report->GetData(bytes);
    if (bytes.size() < kEventEntrySize) return THNPMonitoringTest::Parse(NXMsg, DataType);
    const auto group = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    const auto item = static_cast<uint32_t>(bytes[6] | bytes[7] << 8);
    if (group == kZoneOpenedGroup) {
      // Zone n is the list's n-th item, as the panel's zone list is.
      while (Zones.Count() < static_cast<int>(item)) {
        auto made = std::make_unique<monitoring::TMZoneStatus>();
        made->ZoneNo = static_cast<uint32_t>(Zones.Count() + 1);
        Zones.Add(std::move(made));
      }
      monitoring::TMZoneStatus* zone = Zones.Items(static_cast<int>(item) - 1);
      panel::TZonesStatus opened;
      opened.Include(panel::TZoneStatus::zsEnabled);
      opened.Include(panel::TZoneStatus::zsOpened);
      zone->SetZoneStatus(opened);
      return 0;
    }
    if (group == kModuleLeftGroup) {
      monitoring::TModuleStatus* module = Modules.GetModule(static_cast<int32_t>(item));
      if (module == nullptr) {
        auto made = std::make_unique<monitoring::TModuleStatus>();
        made->BusAddress = static_cast<int32_t>(item);
        made->SerialNo = "0A0B0C0D";
        module = made.get();
        Modules.Add(std::move(made));
      }
      panel::TModulesStatus missing;
      missing.Include(panel::TModule_Status::msMissing);
      module->SetStatus(missing);
      DoModuleDeleted(*module);
      return 0;
    }
    return THNPMonitoringTest::Parse(NXMsg, DataType);
  }
};
NX_DEFINE_CLASS(THNPMonitoringYClass)

class LiveLinks : public Connection {
 protected:
  void SetUp() override {
    Connection::SetUp();
    netmsg::RegisterClass(THNPMonitoringYClass::StaticClassInfo());
    gLiveLinksDecoder = true;
  }
  void TearDown() override {
    gLiveLinksDecoder = false;
    SM().OnZoneStatus = nullptr;
    SM().OnModuleDeleted = nullptr;
    SM().OnPanelDateTimeChanged = nullptr;
    SM().DataModuleEvents.OnNewEvents = nullptr;
    SM().ScheduledTaskList().Clear();
    SM().ScheduledTaskList().OnUpdateTaskStatus = nullptr;
    SM().OnVerifyDueSchedules = nullptr;
    SM().OnUpdateDBScheduledTaskStatus = nullptr;
    Connection::TearDown();
  }

  // A logged-in WQ/RT account on its own simulated panel.
  comm::TAccount* Connected(int32_t No) {
    sim_ = WQRTPanel(port_);
    comm::TAccount* account = WQRTAccount(No, port_);
    uint32_t job = 0;
    EXPECT_GE(SM().NXConnect(account->PanelInfo(), job, account->Password1, account->Password2, true,
                             comm::TSMConnectionSequence::csConnectAndLogin),
              0);
    EXPECT_TRUE(RunUntil([&] { return account->Status == 2 || account->PanelInfo()->ConnectJobID == 0; }, 60000));
    EXPECT_EQ(account->Status, 2);
    return account;
  }
  // Registers the site's link for live reports at the simulated panel (whose report channel
  // opens with a login of its own).
  void RegisterLive(comm::TAccount* Account) {
    const peers::PanelSimOptions options = peers::WQRTPanelOptions().panel;
    netmsg::TNXPID0001_LoginMessage login;
    login.LoginName = options.loginName;
    login.Password = options.password;
    uint32_t loginJob = 0;
    ASSERT_GE(comm::SiteWriteMessage(SiteOf(Account), &login, loginJob, true, 0, true, nullptr, false, false), 0);
    netmsg::TNXPID0003_RegisterLiveMessage registration;
    uint32_t job = 0;
    ASSERT_GE(comm::SiteWriteMessage(SiteOf(Account), &registration, job, true, 0, true, nullptr, false, false), 0);
    ASSERT_TRUE(RunUntil([&] { return sim_->Panel().SendLiveReports(0); }, 30000));
  }
  // Sends one report of the simulated panel: an entry of Group for Item.
  void Report(uint16_t Group, uint16_t Item, uint32_t EventID) {
    ASSERT_TRUE(sim_->Panel().SendLiveReport(EventID, Group, Item));
  }

  uint16_t port_ = 0;
  std::unique_ptr<peers::QuillorPanelSim> sim_;
};

TEST_F(LiveLinks, AZoneOpeningAndAModuleLeavingItsBusReachTheirEvents) {
  comm::TAccount* account = Connected(71);
  std::vector<std::pair<uint32_t, bool>> zones;
  SM().OnZoneStatus = [&](TSiteManager*, comm::TPanelInfo* Info, uint32_t ZoneNo, panel::TZonesStatus Status, bool) {
    EXPECT_EQ(Info, account->PanelInfo());
    zones.push_back({ZoneNo, Status.Contains(panel::TZoneStatus::zsOpened)});
  };
  std::vector<std::pair<int32_t, bool>> deleted;
  SM().OnModuleDeleted = [&](TSiteManager*, comm::TPanelInfo*, monitoring::TModuleStatus& M) {
    panel::TModulesStatus only;
    only.Include(panel::TModule_Status::msToDelete);
    deleted.push_back({M.BusAddress, M.Status() == only});
  };
  // The module the panel had on its bus.
  auto module = std::make_unique<monitoring::TModuleStatus>();
  module->BusAddress = 4;
  module->SerialNo = "0A0B0C0D";
  module->Programmed = true;
  monitoring::TModuleStatus* stored = module.get();
  account->PanelInfo()->ModuleStatusList.Add(std::move(module));
  RegisterLive(account);

  Report(kZoneOpenedGroup, 3, 1);
  ASSERT_TRUE(RunUntil([&] { return !zones.empty(); }, 30000));
  EXPECT_EQ(zones.front(), (std::pair<uint32_t, bool>{3, true}));

  Report(kModuleLeftGroup, 4, 2);
  ASSERT_TRUE(RunUntil([&] { return !deleted.empty(); }, 30000));
  EXPECT_EQ(deleted.front(), (std::pair<int32_t, bool>{4, true}));
  EXPECT_FALSE(stored->Programmed);
  EXPECT_TRUE(stored->FileStatusUploaded);
}

// The data module's handlers on the installation's SQLite file store what the store hears;
// the data module has a main loop of its own, so that its stop leaves the program's alone.
TEST_F(LiveLinks, LiveEventsAreRowsOfThePanelsEventTableAndThePanelClockTicksEachSecond) {
  namespace fs = std::filesystem;
  const fs::path root = test_installation::MakeTestInstallation("live_links");
  platform::MainLoop dmLoop;
  receiver::TLoopMainThread dmMain(dmLoop);
  receiver::TReceiverDatabase db;
  db.OpenAllTables((root / "Data").string() + "/", (root / "DefData").string() + "/");
  auto dm = std::make_unique<receiver::TDMHalvionReceiver>(dmMain, quiet_driver::QuietDriver());
  receiver::ConnectPanelEventTables(*dm);
  receiver::ConnectSaveEventThread(*dm);
  ASSERT_EQ(dm->DataModuleCreate(), 0);
  dm->SetReceiverDatabase(&db);
  receiver::TSiteManagerCallbacks callbacks(*dm);
  callbacks.Connect(SM().DataModuleEvents);
  struct TDetach {
    std::unique_ptr<receiver::TDMHalvionReceiver>& DM;
    receiver::TReceiverDatabase& DB;
    fs::path Root;
    ~TDetach() {
      receiver::TSiteManagerCallbacks::Disconnect(SM().DataModuleEvents);
      DM.reset();
      DB.CloseAllTables();
      fs::remove_all(Root);
    }
  } detach{dm, db, root};

  comm::TAccount* account = Connected(72);
  RegisterLive(account);
  ASSERT_TRUE(sim_->Panel().SendLiveReports(3, 0, 100));
  const platform::Guid guid = account->PanelInfo()->Guid;
  const auto rows = [&] {
    dmLoop.RunUntil([] { return false; }, 1);
    if (!db.Connection().TableExists(receiver::PanelEventTableName(guid))) return size_t{0};
    receiver::TPanelEventFilter filter;
    return receiver::TPanelEventRows(db.Connection(), guid).Select(filter).size();
  };
  ASSERT_TRUE(RunUntil([&] { return rows() == 3; }, 30000)) << rows() << " rows";

  // The clock of a logged-in panel advances a second per tick and is reported each time.
  std::vector<platform::DateTime> times;
  SM().OnPanelDateTimeChanged = [&](TSiteManager*, comm::TPanelInfo* Info, platform::DateTime DT) {
    if (Info == account->PanelInfo()) times.push_back(DT);
  };
  account->PanelInfo()->ConnectionStatus = 2;
  const platform::DateTime start = account->PanelInfo()->CurrentDateTime;
  SM().TickPanelTime();
  SM().TickPanelTime();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR((times[0] - start) * 86400.0, 1.0, 1e-3);
  EXPECT_NEAR((times[1] - start) * 86400.0, 2.0, 1e-3);
}

// A raw read of the panel itself holds its codes in clear: its file goes to the
// installation's own "Panel Logs", closed to others, under a name that cannot leave it.
TEST_F(LiveLinks, ARawReadOfThePanelIsKeptInOnePrivateFileUnderPanelLogs) {
  namespace fs = std::filesystem;
  const fs::path docs = fs::temp_directory_path() / ("hrvs_live_links_" + std::to_string(::getpid()));
  fs::remove_all(docs);
  fs::create_directories(docs);
  const std::string saved = foundation::ApplicationEnvironment.FolderDocGUID;
  foundation::ApplicationEnvironment.FolderDocGUID = docs.string() + "/";
  comm::TAccount* account = Connected(73);
  account->Name = "a/../b";
  netmsg::TNXPID0009_ReadMessage read;
  read.BusAdd = 0;
  read.StartAdd = 0;
  read.DataLength = 16;
  uint32_t job = 0;
  ASSERT_GE(comm::SiteWriteMessage(SiteOf(account), &read, job, true, 0, true, nullptr, false, false), 0);
  const fs::path logs = docs / "Panel Logs";
  auto files = [&] {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(docs, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) out.push_back(it->path());
    return out;
  };
  EXPECT_TRUE(RunUntil([&] { return !files().empty(); }, 30000));
  const std::vector<fs::path> found = files();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].parent_path(), logs);
  EXPECT_EQ(found[0].filename().string().rfind("a.b [", 0), 0u) << found[0];
  EXPECT_EQ(found[0].extension(), ".bin");
  struct stat st {};
  ASSERT_EQ(::stat(found[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(logs.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  foundation::ApplicationEnvironment.FolderDocGUID = saved;
  fs::remove_all(docs);
}

// The store adds a "new events only" task for a disconnected account: the tick connects it,
// the events are read and the connection closed; the task reports connecting, events and the
// finished job with the job's result, the store hears of its end, and the list is empty.
TEST_F(LiveLinks, AScheduledNewEventsTaskRunsToItsEndAndLeavesTheAccountDisconnected) {
  sim_ = WQRTPanel(port_);
  // Events the panel recorded since it was last read.
  sim_->SetEventPointer37(12, 0);
  comm::TAccount* account = WQRTAccount(74, port_);
  std::vector<uint32_t> operations;
  int32_t finishedResult = 1;
  SM().ScheduledTaskList().OnUpdateTaskStatus = [&](TScheduledTaskList*, const platform::Guid& A, uint32_t Op,
                                                    uint32_t, uint32_t, uint32_t, int32_t Result) {
    if (A != account->AccountGuid) return;
    if (operations.empty() || operations.back() != Op) operations.push_back(Op);
    if (Op == kTaskOpFinished) finishedResult = Result;
  };
  std::vector<uint32_t> storeTold;
  SM().OnUpdateDBScheduledTaskStatus = [&](TSiteManager*, const platform::Guid& A, uint32_t Status,
                                           platform::DateTime) {
    if (A == account->AccountGuid) storeTold.push_back(Status);
  };
  bool added = false;
  SM().OnVerifyDueSchedules = [&](TSiteManager*, TScheduledTaskList& List) {
    if (std::exchange(added, true)) return;
    auto* task = new TScheduledTask;
    task->AccountGuid = account->AccountGuid;
    task->Task().SetEventType(comm::TScheduleEventType::et_NewEventsOnly);
    List.Add(task);
  };

  SM().RunDueSchedules();
  ASSERT_TRUE(RunUntil([&] { return SM().ScheduledTaskList().Empty() && account->Status == 0; }, 90000))
      << "operations " << operations.size() << ", status " << account->Status;
  EXPECT_NE(std::find(operations.begin(), operations.end(), kTaskOpConnecting), operations.end());
  EXPECT_NE(std::find(operations.begin(), operations.end(), kTaskOpEvents), operations.end());
  ASSERT_FALSE(operations.empty());
  EXPECT_EQ(operations.back(), kTaskOpFinished);
  EXPECT_GE(finishedResult, 0);
  EXPECT_EQ(storeTold.size(), 1u);
  EXPECT_EQ(account->PanelInfo()->FAutomaticMode, comm::amNone);
  EXPECT_TRUE(sim_->LoggedIn() == false);
}

}  // namespace sites::live_links_test
