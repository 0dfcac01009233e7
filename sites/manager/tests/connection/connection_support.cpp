/*
 * Runs the connection tests against one real site manager that lives for the whole test program,
 * with hooks to feed it a connection state and record what it starts. The environment registers
 * the classes and builds the loop, main thread and manager; each fixture then installs its own
 * callbacks and a fresh group, and removes them again at the end. Tests add accounts, which open
 * sites, then drive the manager and read back the recorded reports, batches and waits. Because the
 * manager outlives each fixture, whatever a test hooks or adds must be gone before the next one
 * starts.
 */
#include "sites/manager/tests/connection/connection_support.h"

#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/com_prog.h"
#include "comm/protocols/autodetect_protocol.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/monitoring.h"
#include "monitoring/model/testing/test_decoder.h"  // RegisterTestDecoder
#include "netmsg/message_units.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "sites/manager/family_site_managers.h"

namespace sites::connection_test {

namespace {

platform::MainLoop* gLoop = nullptr;
receiver::TLoopMainThread* gMainThread = nullptr;
TTestSiteManager* gSM = nullptr;

class TEnvironment : public ::testing::Environment {
 public:
  // Classes and family rows are registered before the manager is built, so it finds them complete
  // from its first use. The main thread wraps the loop and the manager takes the main thread,
  // which fixes the order of the last three.
  void SetUp() override {
    netmsg::RegisterNetmsgUnits();
    comm::RegisterCommEventClasses();
    comm::progress::RegisterComProgressClasses();
    monitoring::RegisterMonitoringClasses();
    monitoring::RegisterTestDecoder();
    comm::RegisterComProgClasses();
    comm::RegisterSiteClasses();
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterVentrimaPanelClasses();
    panel::RegisterWQRTPanels();
    panel::RegisterSolvantaPanels();
    ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
    auto quillor = [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      // The panel the site's protocol refers to until it is replaced must still be there.
      gPanelBeforeNewSiteManager = 0;
      // Reading the product through the site's old protocol object touches the old panel itself,
      // so a panel freed too early would show up here. Converting a connected 42014 account to
      // 42276 must leave 42014; a site with no earlier protocol leaves 0.
      if (Site.BaseSiteManager() && Site.BaseSiteManager()->Panel())
        gPanelBeforeNewSiteManager = Site.BaseSiteManager()->Panel()->ProductID();
      return comm::CreateQuillorSiteManager(&Site, &Panel);
    };
    RegisterFamilySiteManager(kFamilyRowOLA, quillor);
    RegisterFamilySiteManager(kFamilyRowWQRT, quillor);
    RegisterFamilySiteManager(kFamilyRowSolvanta, [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      return comm::CreateRecordBasedSiteManager(&Site, &Panel);
    });
    RegisterFamilySiteManager(kFamilyRowAutoDetect, [](comm::TSite& Site, panel::THalvion_Panel&) {
      return std::unique_ptr<comm::TBaseSiteManager>(std::make_unique<comm::TAutoDetectSiteManager>(&Site));
    });
    gLoop = new platform::MainLoop();
    gMainThread = new receiver::TLoopMainThread(*gLoop);
    TSiteManagerParams params;
    params.MainThread = gMainThread;
    params.CommunicationManager = comm::GetCommunicationManager();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    comm::GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
    gSM = new TTestSiteManager(params);
  }
  void TearDown() override {
    // Deleted in reverse of construction, since the manager was given the main thread, which was
    // built on the loop.
    delete gSM;
    gSM = nullptr;
    delete gMainThread;
    delete gLoop;
    hn_set_bind_address(nullptr);
  }
};

// Registered during static initialization, before the tests run; googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

}  // namespace

uint32_t gPanelBeforeNewSiteManager = 0;

platform::MainLoop& Loop() { return *gLoop; }
TTestSiteManager& SM() { return *gSM; }

bool TTestSiteManager::ReadConnectionState(comm::TSite* Site, comm::progress::THNPConnection& Connection,
                                           int32_t& OutCount, int32_t& InCount) {
  // State holds a pointer to the test's own object, so that object must live until the step has
  // been handled. With no state set, the real reading is used.
  if (!State) return TSiteManager::ReadConnectionState(Site, Connection, OutCount, InCount);
  foundation::TMemoryStream ms;
  (*State)->SaveToStream(ms);
  // Writing leaves the position at the end of the stream; without the rewind the load would start
  // there.
  ms.SetPosition(0);
  Connection.LoadFromStream(ms);
  OutCount = StateOut;
  InCount = StateIn;
  return true;
}

// Records the batch, then starts it only if ForwardBatches is set; otherwise it reports success
// with nothing sent. The record is a copy made by streaming, so tests can inspect the messages
// after the caller's connection object is gone.
foundation::HRESULT TTestSiteManager::StartConnectionBatch(comm::TSite* Site, comm::progress::THNPConnection& Connection,
                                                           uint32_t JobID) {
  TStarted started{Site, JobID, {}, std::make_shared<comm::progress::THNPConnection>()};
  for (int i = 0; i < Connection.Batch.InMsgList.Count(); ++i)
    started.Classes.push_back(Connection.Batch.InMsgList.GetItems(i)->ClassName());
  foundation::TMemoryStream ms;
  // Set before saving so that the recorded copy carries the job number too.
  Connection.JobID = JobID;
  Connection.SaveToStream(ms);
  ms.SetPosition(0);
  started.Connection->LoadFromStream(ms);
  Started.push_back(std::move(started));
  if (!ForwardBatches) return 0;
  return TSiteManager::StartConnectionBatch(Site, Connection, JobID);
}

void Connection::SetUp() {
  TTestSiteManager& sm = SM();
  sm.State.reset();
  sm.Started.clear();
  sm.ForwardBatches = true;
  sm.AMOScheduler = nullptr;
  sm.AMOCancel = nullptr;
  // The callback captures this fixture, so TearDown has to clear it before the fixture dies.
  sm.ConnectionEvents.OnComStatusChanged = [this](TSiteManager*, comm::TPanelInfo*, const std::vector<int32_t>& Ops,
                                                  int32_t IDStatus, int32_t, int32_t, int32_t Result, uint32_t Job) {
    Reports.push_back({Ops, IDStatus, Result, Job});
  };
  auto group = std::make_unique<comm::TGroup>();
  group->GUID = platform::CreateGuid();
  group->Name = "connection";
  Group = group.get();
  sm.Groups().Add(std::move(group));
}

void Connection::TearDown() {
  TTestSiteManager& sm = SM();
  // Cleared first, so that closing the links below adds no reports to a finished test.
  sm.ConnectionEvents = {};
  sm.State.reset();
  // Every site goes with its link (its panel with it), then the tree.
  while (sm.Sites().Count() > 0) {
    // Taking item 0 each time works because Remove shortens the list. The wait is stopped while
    // the site still exists and the scheduler hooks, which capture the fixture, are still
    // installed.
    comm::TSite* site = sm.Sites().GetItems(0);
    comm::GetCommunicationManager()->DestroyComLink(site);
    sm.StopAMOWait(site);
    sm.Sites().Remove(site);
  }
  sm.Groups().Clear();
  sm.ReindexAccounts();
  sm.AMOScheduler = nullptr;
  sm.AMOCancel = nullptr;
  // Posted leftovers of the test run now, while their sites are gone.
  RunUntil([] { return false; }, 50);
}

// Builds the account with its panel data complete before opening it, because product, version and
// revision describe the panel to open; product 0 gives the auto-detect panel. Account 7 gets panel
// item 1007.
comm::TAccount* Connection::AddAccount(int32_t No, uint32_t Product, uint16_t Version, uint16_t Revision) {
  auto account = std::make_unique<comm::TAccount>();
  account->ItemNo = No;
  account->Name = "account " + std::to_string(No);
  account->AccountGuid = platform::CreateGuid();
  account->GroupGUID = Group->GUID;
  comm::TPanelInfo* info = account->PanelInfo();
  info->ItemNo = 1000 + No;
  info->Guid = platform::CreateGuid();
  info->ProductID = Product;
  info->Version = Version;
  info->Revision = Revision;
  // Taken before the move, which leaves the unique pointer empty; the group owns the account from
  // then on.
  comm::TAccount* raw = account.get();
  Group->Accounts().Add(std::move(account));
  SM().ReindexAccounts();
  SM().OpenAccountPanel(raw);
  return raw;
}

comm::TSite* Connection::SiteOf(comm::TAccount* Account) const { return SM().Sites().FindAccount(Account); }

// Uses the same option set as WQRTPanel, so the passwords match the simulated panel, and plain TCP
// because that panel listens on TCP. Port is the one WQRTPanel returned.
comm::TAccount* Connection::WQRTAccount(int32_t No, uint16_t Port) {
  comm::TAccount* account = AddAccount(No, 42014, 2, 0x30);
  const peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  account->Password1 = options.panelId;
  account->Password2 = options.pcPassword;
  comm::TPanelInfo* info = account->PanelInfo();
  info->SelectedConnectionType = comm::TConnectionType::ctIPSocket;
  info->ConnectSocketParams().Address = "127.0.0.1";
  info->ConnectSocketParams().Port = Port;
  info->ConnectSocketParams().UDP = false;
  info->ReadMinimunPanelProgramming = true;
  return account;
}

std::unique_ptr<peers::QuillorPanelSim> Connection::WQRTPanel(uint16_t& Port) {
  peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  options.panel.ipModule = true;
  auto sim = std::make_unique<peers::QuillorPanelSim>(options);
  std::string error;
  // EXPECT rather than ASSERT, since googletest's fatal assertions need a void function; after a
  // failed listen the simulator is still returned.
  EXPECT_TRUE(sim->Panel().ListenTcp(&Port, "127.0.0.1", &error)) << error;
  return sim;
}

bool Connection::RunUntil(const std::function<bool()>& Done, uint32_t TimeoutMs) {
  return Loop().RunUntil(Done, TimeoutMs);
}

// Call it after SetUp, which clears both hooks. Time does not pass here: a wait ends when the test
// calls its Fire.
void Connection::UseTestClock() {
  SM().AMOScheduler = [this](uint32_t DelayMs, std::function<void()> Fire) {
    // Entries are appended and not erased here, so tickets stay unique: the first wait gets 1, the
    // second 2.
    const uint64_t ticket = Waits.size() + 1;
    Waits.push_back({ticket, DelayMs, std::move(Fire)});
    return ticket;
  };
  // Cancelling only marks the entry and keeps its function, so a test can still fire a cancelled
  // wait and check that nothing happens.
  SM().AMOCancel = [this](uint64_t Ticket) {
    for (TWait& w : Waits)
      if (w.Ticket == Ticket) w.Cancelled = true;
  };
}

}  // namespace sites::connection_test
