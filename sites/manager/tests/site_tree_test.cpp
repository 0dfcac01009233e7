// The site tree, the selection, the panel store and the labels of the site manager, against
// the data module's own handlers on a real database file: accounts come from the receiver's
// account list, programming goes to table PanelRecord, panel events through the data module's
// save-event thread. The panels are a test family picked by the panel factory for the
// product the data module gives, with a test family site manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/events/custom_event.h"
#include "comm/events/event_list.h"
#include "foundation/language_manager.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/zones.h"
#include "panel/panel_factory.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/panel_event_rows.h"
#include "receiver/database/panel_record_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_callbacks.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "sites/manager/family_site_managers.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/wait_windows.h"

namespace site_tree_test {

using comm::TAccount;
using comm::TGroup;
using sites::TSiteManager;
namespace fs = std::filesystem;

// Upper limit handed to ProcessUntil by Process. The tests wait for a condition rather than for a
// time, so the figure matters when the condition does not come true.
constexpr uint32_t kGuardMs = 60000;
// The low bytes differ, and BytesOf puts the low byte first in its result, so records stored under
// the wrong type would not compare equal. The five entries are also the 5 that the save tests
// expect as the last step and the total.
constexpr uint32_t kRecordTypes[] = {0x101, 0x102, 0x103, 0x104, 0x105};
// BytesOf must return this many bytes, because FillThePanel reads groups of this length and the
// reopen test compares them whole.
constexpr uint32_t kGroupLength = 4;

// ---- The test family: a panel whose programming is five record types of one 4-byte group,
// read when it fills itself, with eight zones.
class TTestFamilyPanel : public panel::THalvion_Panel {
  NX_CLASS(TTestFamilyPanel, panel::THalvion_Panel)
 public:
  TTestFamilyPanel() {
    SetProductID(42014);
    SetProductName("RT1630");
  }
  // Gives out a plain pointer; the panel keeps ownership, so it is valid while the panel lives.
  panel::TZoneList* GetZoneList() const override { return FZones.get(); }
  // Copies the five records from the data stream manager into Programming. The copy shows what
  // could be read at the moment of filling, and the counter lets a test see that opening an
  // account fills the panel once.
  void FillThePanel() override {
    ++Fills;
    for (uint32_t rt : kRecordTypes) {
      panel::TDynArray bytes;
      DSMan()->GetRecord(rt, 0, 0, bytes, kGroupLength, 0, panel::TDataType::dtFile);
      Programming[rt] = bytes;
    }
  }
  // Writes to the data stream manager and leaves Programming as it was. A value set here therefore
  // appears in Programming after a later fill, which is what makes the comparison on a reopened
  // panel meaningful.
  void SetProgramming(uint32_t RecordType, panel::TDynArray Bytes) {
    DSMan()->SetRecord(RecordType, 0, 0, Bytes, panel::TDataType::dtFile);
  }
  std::map<uint32_t, panel::TDynArray> Programming;
  int Fills = 0;

 protected:
  // The stream manager must be in place before FillThePanel or SetProgramming run, as both go
  // through DSMan(). The eight zones sit at indexes 0 to 7, so zone number 5 is GetItem(4) and
  // zone number 9 has no item.
  void CreateModelObjects() override {
    SetDSMan(std::make_unique<panel::TDataStreamManager>(this));
    FZones = std::make_unique<panel::TZoneList>();
    FZones->CreateItems(&panel::TPanelZone::StaticClassInfo(), 8);
  }

 private:
  std::unique_ptr<panel::TZoneList> FZones;
};
NX_DEFINE_CLASS(TTestFamilyPanel)

panel::TPanelPtr<panel::THalvion_Panel> PickTestPanel(const foundation::TVersion&) {
  return panel::CreatePanelObject<TTestFamilyPanel>();
}

// Notes which accounts and panels the family's site manager and protocol were handed. The pointers
// are not owned and serve for comparison.
struct TFamilyLog {
  std::vector<TAccount*> AfterCreation;
  std::vector<panel::THalvion_Panel*> SetPanel;
};
// A global because the site manager and protocol are built by a registered factory that has no
// access to the fixture. SetUp points it at the fixture's Family and TearDown clears it, hence the
// null checks where it is used.
TFamilyLog* gFamilyLog = nullptr;

class TTestProtocol : public comm::TCOMProtocol {
 public:
  void SetPanel(panel::THalvion_Panel* Panel) override {
    if (gFamilyLog) gFamilyLog->SetPanel.push_back(Panel);
  }
};

class TTestFamilySiteManager : public comm::TBaseSiteManager {
 public:
  // The protocol is set during construction, so it is there to record the panel once the site
  // manager is given one.
  TTestFamilySiteManager() { SetCOMProtocol(std::make_unique<TTestProtocol>()); }
  // Logs the account and then passes the call on, so the base class still does its own part.
  void AfterCreation(TAccount* Account) override {
    if (gFamilyLog) gFamilyLog->AfterCreation.push_back(Account);
    comm::TBaseSiteManager::AfterCreation(Account);
  }
};

// The saving window as the program would show it.
class TRecordingWindows : public sites::IWaitWindows {
 public:
  void ShowSMMessageBox(const std::string&, const std::string&) override {}
  void ShowSiteMessageBox(const std::string&, const std::string&, const std::string&, bool, uint32_t) override {}
  void ShowSavingWindow(const std::string& Title, const std::string& Text) override {
    ++Opened;
    Open = true;
    LastTitle = Title + "|" + Text;
  }
  // Open is cleared before OnClose runs, so a callback that looks at the window finds it closed.
  void CloseSavingWindow() override {
    ++Closed;
    Open = false;
    if (OnClose) OnClose();
  }
  // Counted apart from Open so that a second opening, or an opening without its closing, shows up
  // even when the final state looks right.
  int Opened = 0, Closed = 0;
  bool Open = false;
  std::string LastTitle;
  std::function<void()> OnClose;
};

// One call of OnSaveProgress, together with whether the saving window was open at that moment. The
// window state has to be taken then, since it may have changed by the time the test checks it.
struct TProgress {
  int32_t Step, Total;
  bool Terminated;
  bool WindowOpen;
};

// Joins a real database, the data module and a site manager on one main loop. The database and
// data module last for the whole test, while the site manager can be dropped and rebuilt in
// between, so that a test can check what really reached the store.
class SiteTree : public ::testing::Test {
 protected:
  // The order matters: classes, panel picker and family are registered before an account can be
  // opened, the tables are open before the data module gets the database, and the callbacks exist
  // before MakeSiteManager connects them.
  void SetUp() override {
    comm::RegisterSiteClasses();
    comm::RegisterCommEventClasses();
    panel::RegisterPanelModelClasses();
    netmsg::RegisterClass(TTestFamilyPanel::StaticClassInfo());
    panel::RegisterPanelPicker(panel::kCreateRT1630Panel, &PickTestPanel);
    // The key is the panel's class name. Registering an empty function under the same name takes
    // the family out again, as TearDown and the test of the unlisted family do.
    sites::RegisterFamilySiteManager("TTestFamilyPanel", [](comm::TSite&, panel::THalvion_Panel&) {
      return std::make_unique<TTestFamilySiteManager>();
    });
    gFamilyLog = &Family;
    sites::RegisterWaitWindows(&Windows);
    root_ = test_installation::MakeTestInstallation("site_tree");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    receiver::ConnectPanelEventTables(*dm_);
    receiver::ConnectSaveEventThread(*dm_);
    // A failure here returns from SetUp early, so callbacks_ and SM may still be null when
    // TearDown runs.
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    AddReceiverAccount(42, "RT1630");
    AddReceiverAccount(43, "RT1630");
    callbacks_ = std::make_unique<receiver::TSiteManagerCallbacks>(*dm_);
    MakeSiteManager();
  }
  // The site manager goes first, while the data module whose handlers it uses still exists. The
  // tables are closed before their directory is removed. The registrations are global and partly
  // point into this fixture, so they must be undone before it is destroyed.
  void TearDown() override {
    DropSiteManager();
    dm_.reset();
    db_.CloseAllTables();
    sites::RegisterWaitWindows(nullptr);
    sites::RegisterFamilySiteManager("TTestFamilyPanel", {});
    panel::RegisterPanelPicker(panel::kCreateRT1630Panel, nullptr);
    gFamilyLog = nullptr;
    fs::remove_all(root_);
  }

  // Puts an account into the receiver's own list, from which the site manager later fetches it by
  // ItemID.
  void AddReceiverAccount(int32_t ItemID, const std::string& Model) {
    auto account = std::make_unique<receiver::THVXReceiverAccount>();
    account->ItemID = ItemID;
    account->AccountGUID = platform::CreateGuid();
    // The length is given explicitly because the text begins with a zero byte; without it the
    // string would end up empty.
    foundation::TMemoryStream number(std::string("\x00\x42\x00\x00", 4));
    account->SetAccountNo(&number);
    // The model is padded with zero bytes to 16: "RT1630" has 6 characters and gets 10 more. A
    // model longer than 16 would make the subtraction wrap around, so callers must keep within
    // that length.
    foundation::TMemoryStream model(Model + std::string(16 - Model.size(), '\0'));
    account->SetAccountPanelInfo(&model);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
  }

  // Builds a site manager with freshly connected handlers. Handlers that a test replaced on the
  // previous one are gone after this, which the tests that loop over inline and threaded saves
  // rely on.
  void MakeSiteManager() {
    manager_ = std::make_unique<comm::TCommunicationManager>();
    sites::TSiteManagerParams params;
    params.MainThread = &main_;
    params.CommunicationManager = manager_.get();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    SM = std::make_unique<TSiteManager>(params);
    callbacks_->Connect(SM->DataModuleEvents);
    dm_->SiteManager = SM.get();
    // Reads Windows.Open inside the callback, so each entry pairs a step with the window state of
    // that step. A test that sets its own OnSaveProgress leaves Progress empty.
    SM->OnSaveProgress = [this](TSiteManager*, int32_t Step, int32_t Total, bool Terminated) {
      Progress.push_back({Step, Total, Terminated, Windows.Open});
    };
  }
  // The data module's pointer is cleared before the object behind it is destroyed, and the
  // communication manager goes last because the site manager was given a plain pointer to it. dm_
  // is checked so that this also works when SetUp stopped early.
  void DropSiteManager() {
    if (dm_) dm_->SiteManager = nullptr;
    SM.reset();
    manager_.reset();
  }

  // Opens the account as the monitoring window does.
  TTestFamilyPanel* OpenAsMonitoringWindow(int32_t No) {
    TAccount* account = SM->GetAccount(No, true);
    // The account must be selected before the next call, since LoadAccountPanel takes no account
    // of its own.
    SM->SetSelectedAccount(account);
    SM->LoadAccountPanel();
    // Gives null when no panel was opened or when it is of another class, so callers check the
    // result before using it.
    return dynamic_cast<TTestFamilyPanel*>(SM->GetSelectedPanel());
  }
  // Runs the main loop while waiting, which the threaded saves and the event saving need to get
  // their work done. Callers assert the result, so a wait that runs out fails the test there.
  bool Process(const std::function<bool()>& done) { return main_.ProcessUntil(done, kGuardMs); }
  // Reads the table directly, past the site manager and the data module, so it shows what was
  // stored and not what either of them remembers.
  std::optional<std::string> StoredRecord(int32_t PanelItemNo, uint32_t RecordType) {
    return receiver::TPanelRecordTable(db_.Connection()).ReadData(PanelItemNo, RecordType, 0);
  }

  TFamilyLog Family;
  TRecordingWindows Windows;
  fs::path root_;
  // Must stay declared before main_, which is constructed with a reference to it.
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::unique_ptr<receiver::TSiteManagerCallbacks> callbacks_;
  std::unique_ptr<comm::TCommunicationManager> manager_;
  std::unique_ptr<TSiteManager> SM;
  std::vector<TProgress> Progress;
};

// For type 0x101 and seed 0x10 this gives 01 10 11 5A. The first byte tells the record types apart
// and the next two tell the passes of a test apart.
panel::TDynArray BytesOf(uint32_t RecordType, uint8_t Seed) {
  return {static_cast<uint8_t>(RecordType), Seed, static_cast<uint8_t>(Seed + 1), 0x5A};
}

// ---- Opening an account.

TEST_F(SiteTree, AnAccountOpenedAsTheMonitoringWindowDoesLandsInTheNewGroupLockedWithItsPanelAndSite) {
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  TAccount* account = SM->FindAccount(42);
  ASSERT_NE(account, nullptr);
  // Asking again must return the same object, not a second account with the same number.
  EXPECT_EQ(SM->GetAccount(42, true), account);
  TGroup* group = SM->GetGroup(TSiteManager::NewAccountsGroupGUID());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Name, "New");
  EXPECT_EQ(account->Owner, group);
  EXPECT_EQ(SM->SelectedAccount(), account);
  EXPECT_EQ(account->AccountLockStatus(), 1);
  EXPECT_TRUE(account->LocalAccountLock());
  EXPECT_EQ(account->PanelInfo()->LinkedPanel(), panel);
  EXPECT_EQ(account->PanelInfo()->ProductID, 42014u);
  ASSERT_EQ(SM->Sites().Count(), 1);
  EXPECT_EQ(SM->Sites().First()->Account(), account);
  EXPECT_EQ(SM->GetPanel(account->PanelInfo()), panel);
  // Comparing with one-element lists checks the number of calls as well as their argument: a
  // second AfterCreation or SetPanel would fail here.
  EXPECT_EQ(Family.AfterCreation, std::vector<TAccount*>{account});
  EXPECT_EQ(Family.SetPanel, std::vector<panel::THalvion_Panel*>{panel});
  EXPECT_EQ(panel->Fills, 1);
}

TEST_F(SiteTree, AnAccountWhoseGroupIsNotListedGoesToTheNewAccounts) {
  // A GUID created on the spot, so no group in the tree can have it.
  const platform::Guid elsewhere = platform::CreateGuid();
  SM->DataModuleEvents.OnGetAccount = [&](receiver::ISiteManager*, int32_t No, TAccount* Account, bool& aResult) {
    Account->ItemNo = No;
    Account->GroupGUID = elsewhere;
    aResult = true;
  };
  TAccount* account = SM->GetAccount(7, true);
  ASSERT_NE(account, nullptr);
  ASSERT_NE(account->Owner, nullptr);
  EXPECT_EQ(account->Owner->GUID, TSiteManager::NewAccountsGroupGUID());
  EXPECT_EQ(SM->FindAccount(7), account);
}

TEST_F(SiteTree, APanelOfNoListedFamilyGetsNoSite) {
  sites::RegisterFamilySiteManager("TTestFamilyPanel", {});
  TAccount* account = SM->GetAccount(42, true);
  // Called by hand because this test does not go through OpenAsMonitoringWindow; the panel
  // description has to be loaded before a panel can be picked for it.
  SM->DBLoadPanelInfo(account, account->PanelInfo());
  EXPECT_EQ(SM->OpenAccountPanel(account), nullptr);
  EXPECT_EQ(account->PanelInfo()->LinkedObject, nullptr);
  EXPECT_EQ(SM->Sites().Count(), 0);
}

// ---- Saving programming.

TEST_F(SiteTree, SavedProgrammingInlineAndThreadedReopensInAFreshSiteManager) {
  // Both passes use the same database, so the second one saves over the records of the first.
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "inline");
    TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
    ASSERT_NE(panel, nullptr);
    // The seeds differ so that records left over from the inline pass cannot satisfy the threaded
    // pass.
    const auto seed = static_cast<uint8_t>(threaded ? 0x70 : 0x10);
    for (uint32_t rt : kRecordTypes) panel->SetProgramming(rt, BytesOf(rt, seed));
    TAccount* account = SM->FindAccount(42);
    Progress.clear();
    ASSERT_EQ(SM->DBSavePanel(account, account->PanelInfo(), panel, true, threaded), 0);
    // A zero result from a threaded save does not mean that it has finished, so the test waits for
    // the fifth step and then for the thread to leave the list.
    ASSERT_TRUE(Process([&] { return !Progress.empty() && Progress.back().Step == 5; }));
    ASSERT_TRUE(Process([&] { return SM->SaveThreads().Count() == 0; }));
    for (uint32_t rt : kRecordTypes) EXPECT_TRUE(StoredRecord(42, rt).has_value()) << rt;
    EXPECT_FALSE(Windows.Open);

    // With the old site manager and its panel gone, the values compared below can come from
    // nowhere but the store.
    DropSiteManager();
    MakeSiteManager();
    TTestFamilyPanel* reopened = OpenAsMonitoringWindow(42);
    ASSERT_NE(reopened, nullptr);
    for (uint32_t rt : kRecordTypes) EXPECT_EQ(reopened->Programming[rt], BytesOf(rt, seed)) << rt;
  }
}

TEST_F(SiteTree, AStoreRefusingGroupThreeOfFiveEndsTheSaveThere) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "threaded" : "inline");
    TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
    ASSERT_NE(panel, nullptr);
    TAccount* account = SM->FindAccount(42);
    // Declared inside the loop so that each pass counts from zero. The handler refers to it, so
    // the save has to be over and the site manager dropped before the pass ends.
    int calls = 0;
    SM->DataModuleEvents.OnSetRecordTypeStream = [&](receiver::ISiteManager*, panel::TObjectInfo*,
                                                     foundation::TStream&, uint32_t, bool& aResult) {
      // Answers true to calls 1 and 2, false to call 3 and true to later ones, so a stop after the
      // third group is the save's own doing and not a further refusal.
      aResult = ++calls != 3;
    };
    Progress.clear();
    // Cleared first so that the check at the end of the pass shows the save itself setting the
    // flag.
    account->PanelInfo()->Saved = false;
    ASSERT_EQ(SM->DBSavePanel(account, account->PanelInfo(), panel, true, threaded), 0);
    // Waits for step 3 or later because the two ways of saving end their reports differently:
    // threaded at 3, inline at 5.
    ASSERT_TRUE(Process([&] { return SM->SaveThreads().Count() == 0 && !Progress.empty() && Progress.back().Step >= 3; }));
    std::vector<int32_t> steps;
    for (const TProgress& p : Progress) {
      steps.push_back(p.Step);
      EXPECT_EQ(p.Total, 5);
      // The refusal is reported on step 3 alone. The steps 4 and 5 that an inline save still
      // reports do not carry the flag.
      EXPECT_EQ(p.Terminated, p.Step == 3) << p.Step;
      EXPECT_EQ(p.WindowOpen, p.Step <= 3) << p.Step;  // closed after the refusal
    }
    EXPECT_EQ(steps, threaded ? (std::vector<int32_t>{0, 1, 2, 3}) : (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(account->PanelInfo()->Saved);
    // Compared with each other rather than with a fixed number, because the counts run on from the
    // first pass into the second.
    EXPECT_EQ(Windows.Opened, Windows.Closed);
    DropSiteManager();
    MakeSiteManager();
  }
}

TEST_F(SiteTree, TheSharedSavingWindowClosesWhenTheLastSaveEnds) {
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  TAccount* account = SM->FindAccount(42);
  int finished = 0;
  // Adds 1 for a report whose step equals its total, so the sum is the number of saves that
  // reached their end.
  SM->OnSaveProgress = [&](TSiteManager*, int32_t Step, int32_t Total, bool) { finished += Step == Total; };
  // Stays at -1 if the window is not closed, which tells that apart from a close before either
  // save had finished.
  int finishedAtClose = -1;
  Windows.OnClose = [&] { finishedAtClose = finished; };
  // Both saves are started before the main loop runs again, so the second begins while the first
  // still has the window open. One opening and one closing must then serve both.
  ASSERT_EQ(SM->DBSavePanel(account, account->PanelInfo(), panel, true, true), 0);
  ASSERT_EQ(SM->DBSavePanel(account, account->PanelInfo(), panel, true, true), 0);
  ASSERT_TRUE(Process([&] { return finished == 2 && SM->SaveThreads().Count() == 0; }));
  EXPECT_EQ(Windows.Opened, 1);
  EXPECT_EQ(Windows.Closed, 1);
  EXPECT_EQ(finishedAtClose, 2);
}

TEST_F(SiteTree, FreeingAPanelKeepsItWhenTheStoreRefusedAndFreesItWhenNothingWasToStore) {
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  TAccount* account = SM->FindAccount(42);
  // Gives the list something to lose: it must survive the refused attempt and be empty after the
  // successful one.
  account->PanelInfo()->ModuleInfoList.Add(std::make_unique<panel::TModuleInfo>());
  int freeAsked = 0;
  SM->OnFreePanel = [&](panel::THalvion_Panel*&, comm::TPanelInfo*, bool&) { ++freeAsked; };
  SM->DataModuleEvents.OnSetRecordTypeStream = [](receiver::ISiteManager*, panel::TObjectInfo*, foundation::TStream&,
                                                  uint32_t, bool& aResult) { aResult = false; };
  EXPECT_EQ(SM->DBFreePanel(account), foundation::E_FAIL);
  EXPECT_EQ(account->PanelInfo()->LinkedPanel(), panel);
  EXPECT_EQ(account->PanelInfo()->ModuleInfoList.Count(), 1);
  EXPECT_EQ(SM->GetPanel(account->PanelInfo()), panel);
  // A refused save stops the freeing before OnFreePanel is asked.
  EXPECT_EQ(freeAsked, 0);

  // Leaves the panel without groups to store. DBSavePanel still answers E_FAIL, as it does after a
  // refusal, yet DBFreePanel now goes ahead, so the two cases must be told apart by something
  // other than that result.
  panel->DSMan()->RTGList().Clear();
  EXPECT_EQ(SM->DBSavePanel(account, account->PanelInfo(), panel, false, false), foundation::E_FAIL);
  EXPECT_EQ(SM->DBFreePanel(account), 0);
  EXPECT_EQ(freeAsked, 1);
  EXPECT_EQ(account->PanelInfo()->LinkedObject, nullptr);
  EXPECT_EQ(account->PanelInfo()->ModuleInfoList.Count(), 0);
  // The site outlives its panel, but its site manager must no longer point to it.
  EXPECT_EQ(SM->Sites().First()->BaseSiteManager()->Panel(), nullptr);
}

// ---- Purging and deleting.

TEST_F(SiteTree, PurgingTheSelectedAccountSelectsTheDefaultAccountAndRemovesItsSite) {
  ASSERT_NE(OpenAsMonitoringWindow(42), nullptr);
  int purges = 0;
  SM->OnPurgeAccount = [&](TSiteManager*, TAccount*, bool& aResult) {
    ++purges;
    // The purge needs this consent from the handler.
    aResult = true;
  };
  EXPECT_TRUE(SM->PurgeAccount(SM->FindAccount(42)));
  EXPECT_EQ(purges, 1);
  // Purging the selected account must not leave the selection empty or pointing at the removed
  // account; it moves to the default account.
  EXPECT_EQ(SM->SelectedAccount(), &SM->TheDefaultAccount());
  EXPECT_EQ(SM->Sites().Count(), 0);
  EXPECT_EQ(SM->FindAccount(42), nullptr);
}

TEST_F(SiteTree, AnAccountWithAConnectedPanelIsNeitherPurgedNorDeletedNorIsItsGroup) {
  struct TCase {
    const char* Name;
    std::function<bool(TSiteManager&, TAccount*)> Run;
  };
  const TCase cases[] = {
      {"PurgeAccount", [](TSiteManager& sm, TAccount* a) { return sm.PurgeAccount(a); }},
      {"DeleteAccount", [](TSiteManager& sm, TAccount* a) { return sm.DeleteAccount(a); }},
      {"DeleteGroup", [](TSiteManager& sm, TAccount* a) { return sm.DeleteGroup(a->Owner); }},
  };
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  TAccount* account = SM->FindAccount(42);
  int events = 0;
  // One handler for events with different parameter lists. It sets the last argument, which is the
  // result flag: for OnPurgeAccount with three arguments that is index 2. The tuple holds
  // references, so the caller's flag is changed.
  const auto yes = [&](auto&&... args) {
    ++events;
    std::get<sizeof...(args) - 1>(std::forward_as_tuple(args...)) = true;
  };
  SM->OnPurgeAccount = yes;
  SM->OnDeleteAccount = yes;
  SM->OnDeleteGroup = yes;
  // The one thing that stands in the way here, since the handlers above would agree to all three
  // calls.
  account->PanelInfo()->ConnectionStatus = 2;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(c.Run(*SM, account));
    // The refusal comes before the handlers are asked, so a connected panel cannot be overruled by
    // their consent.
    EXPECT_EQ(events, 0);
    EXPECT_EQ(SM->FindAccount(42), account);
    EXPECT_EQ(SM->SelectedAccount(), account);
    EXPECT_EQ(SM->Sites().Count(), 1);
    EXPECT_EQ(account->PanelInfo()->LinkedPanel(), panel);
  }
  // Put back so that TearDown does not drop the site manager with the account still marked as
  // connected.
  account->PanelInfo()->ConnectionStatus = 0;
}

TEST_F(SiteTree, DeletedAccountsAreCopiedOnlyWhenTheStoreSuppliedTheDeletedGroup) {
  SM->OnDeleteAccount = [](TSiteManager*, TAccount*, bool& aResult) { aResult = true; };
  TAccount* first = SM->GetAccount(42, true);
  ASSERT_TRUE(SM->DeleteAccount(first));
  EXPECT_EQ(SM->FindAccount(42), nullptr);
  // Deleting does not create the group for deleted accounts; without it the account just leaves
  // the tree.
  EXPECT_EQ(SM->GetGroupOfDeletedAccounts(), nullptr);

  auto deleted = std::make_unique<TGroup>();
  deleted->GUID = TSiteManager::DeletedAccountsGroupGUID();
  // Kept because the unique pointer is empty after the move into the tree.
  TGroup* deletedGroup = deleted.get();
  SM->Groups().Add(std::move(deleted));
  TAccount* second = SM->GetAccount(43, true);
  ASSERT_TRUE(SM->DeleteAccount(second));
  // Looked up afresh instead of going on with second, since the tree now holds a copy in place of
  // the deleted account.
  TAccount* copy = SM->FindAccount(43);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Owner, deletedGroup);
  EXPECT_EQ(copy->GroupGUID, TSiteManager::DeletedAccountsGroupGUID());
  EXPECT_EQ(SM->GetGroup(TSiteManager::NewAccountsGroupGUID())->Accounts().Count(), 0);
}

// ---- Finding accounts.

TEST_F(SiteTree, FindAccountGivesTheFirstMatchOfTheTreeByNumberAndByName) {
  SM->OnNewAccount = [](TSiteManager*, TGroup*, TAccount*, bool& aResult) { aResult = true; };
  SM->OnChangeAccountGroup = [](TSiteManager*, TAccount*, TGroup*, bool& aResult) { aResult = true; };
  SM->OnRenameAccount = [](TSiteManager*, TAccount*, bool& aResult) { aResult = true; };
  auto other = std::make_unique<TGroup>();
  other->GUID = platform::CreateGuid();
  TGroup* second = other.get();
  // Asked for before the other group is added, so that it comes first in the tree. The look-ups
  // below depend on that order.
  TGroup* newGroup = SM->GetGroupOfNewAccounts();
  SM->Groups().Add(std::move(other));
  TAccount* a = nullptr;
  ASSERT_TRUE(SM->NewAccount(a, "Main Street", nullptr));
  // The number is set directly on the account, so the index has to be rebuilt before FindAccount
  // can be relied on for it.
  a->ItemNo = 5;
  SM->ReindexAccounts();
  ASSERT_TRUE(SM->MoveAccounts(newGroup, second));
  // Both groups list the account; the first group's comes first.
  EXPECT_EQ(second->Accounts().Count(), 1);
  EXPECT_EQ(SM->FindAccount(5), a);
  // Look-up by name ignores upper and lower case.
  EXPECT_EQ(SM->FindAccount("MAIN street"), a);
  ASSERT_TRUE(SM->RenameAccount(a, "Harbour"));
  EXPECT_EQ(SM->FindAccount("harbour"), a);
  // The rename touched the first group's entry alone. The second group's is an object of its own
  // that keeps the old name, so the old name now leads there.
  EXPECT_EQ(SM->FindAccount("main street"), second->Accounts().First());
  SM->OnPurgeAccount = [](TSiteManager*, TAccount*, bool& aResult) { aResult = true; };
  ASSERT_TRUE(SM->PurgeAccount(a));
  // With the first match purged, the number leads to the next one in tree order instead of to
  // nothing.
  EXPECT_EQ(SM->FindAccount(5), second->Accounts().First());
  EXPECT_EQ(SM->FindAccount("harbour"), nullptr);
}

// ---- Locks.

TEST_F(SiteTree, ALockIsCurrentOnlyStrictlyWithinAMinuteOfTheStoresClock) {
  // Names this workstation so that the "other" lock below belongs to somebody else. The setting is
  // global, so it is emptied again at the end.
  comm::SetWorkstationLockText("me [{11111111-1111-1111-1111-111111111111}]", "me");
  struct TCase {
    double OffsetMinutes;
    bool Locked;
  };
  // The limits are exclusive on both sides: half a minute before or after the store's clock is
  // current, a full minute is not.
  const TCase cases[] = {{-1.0, false}, {-0.5, true}, {0.0, true}, {0.5, true}, {1.0, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.OffsetMinutes);
    TAccount account;
    account.SetLockStatus(1);
    account.Lockinfo = "other [{22222222-2222-2222-2222-222222222222}]";
    account.DBServerTime = 46000.5;
    // Both times are in days, so minutes are divided by 1440; half a minute is about 0.000347.
    account.LockPollingTime = account.DBServerTime + c.OffsetMinutes / (24 * 60);
    EXPECT_EQ(SM->IsAccountLocked(&account, false), c.Locked);
    // The check also changes the account: a lock found to be out of date has its status set from 1
    // to 0.
    EXPECT_EQ(account.AccountLockStatus(), c.Locked ? 1 : 0);
    EXPECT_EQ(account.LockUserInfo, "");
  }
  comm::SetWorkstationLockText("", "");
}

TEST_F(SiteTree, TheLockHoldersUserIsTheLockTextBeforeTheBracketAfterTheDomain) {
  // The domain is cut off when a bracket follows, and the space before the bracket stays in the
  // name. Without a bracket the text comes back whole, domain included.
  const std::pair<std::string, std::string> cases[] = {
      {"OFFICE\\anna [{22222222-2222-2222-2222-222222222222}]", "anna "},
      {"anna [{22222222-2222-2222-2222-222222222222}]", "anna "},
      {"OFFICE\\anna", "OFFICE\\anna"},
      {"", ""},
  };
  for (const auto& [lock, user] : cases) {
    TAccount account;
    account.Lockinfo = lock;
    EXPECT_EQ(TSiteManager::GetAccountLockedByUser(&account), user) << lock;
  }
}

// ---- Labels and catalogue look-ups.

TEST_F(SiteTree, LabelGettersTakeTheCallersTextThenThePanelsLabelThenTheNumberedDefault) {
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  // Index 4 is zone number 5, because the getters count from 1.
  panel->GetZoneList()->GetItem(4)->SetZoneLabel(u"Front door");
  panel->GetZoneList()->GetItem(4)->SetLCDZoneLabel("FRONT\xC4");
  void* loaded = SM->FindAccount(42)->PanelInfo();
  // A description with no panel linked to it, to compare with the loaded one.
  comm::TPanelInfo unloaded;
  struct TCase {
    void* Info;
    std::string Value;
    int32_t No;
    std::string Zone, LCDZone;
    uint16_t CodePage;
  };
  // White space counts as no text from the caller. Zone 6 exists but has no label and zone 9 is
  // past the eight zones; both give the numbered default, as do an unloaded and a null
  // description.
  const TCase cases[] = {
      {loaded, "", 5, "Front door", "FRONT\xC4", 0},
      {loaded, " \t", 5, "Front door", "FRONT\xC4", 0},
      {loaded, "Mine", 5, "Mine", "Mine", 1252},
      {loaded, "", 6, "Zone 6", "Zone 6", 1252},
      {loaded, "", 9, "Zone 9", "Zone 9", 1252},
      {&unloaded, " ", 5, "Zone 5", "Zone 5", 1252},
      {nullptr, "", 2, "Zone 2", "Zone 2", 1252},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value + "/" + std::to_string(c.No));
    EXPECT_EQ(SM->GetZoneLabel(c.Info, c.Value, c.No), c.Zone);
    // Set anew for each case. It comes back as 0 where the panel's own LCD label is used and stays
    // 1252 for the caller's text and the default.
    uint16_t page = 1252;
    EXPECT_EQ(SM->GetLCDZoneLabel(c.Info, c.Value, c.No, page).str(), c.LCDZone);
    EXPECT_EQ(page, c.CodePage);
  }
  // Rows the test family has no list for: the numbered default; the names: nothing.
  EXPECT_EQ(SM->GetAreaLabel(loaded, "", 3), "Area 3");
  EXPECT_EQ(SM->GetDoorLabel(loaded, "", 2), "Door 2");
  EXPECT_EQ(SM->GetKeyswitchLabel(loaded, "", 4), "Keyswitch 4");
  EXPECT_EQ(SM->GetPGMLabel(loaded, "", 1), "PGM 1");
  EXPECT_EQ(SM->GetUserLabel(loaded, "", 7), "User 7");
  // User 0 has a name of its own in place of a numbered default, even with no panel loaded.
  EXPECT_EQ(SM->GetUserLabel(&unloaded, "", 0), "Installer");
  EXPECT_EQ(SM->GetUserFirstName(loaded, "", 1), "");
  EXPECT_EQ(SM->GetPhoneNumber(loaded, 1), "");
}

TEST_F(SiteTree, TheCatalogueEntryOfAPanelDescriptionIsTheLastNotAboveItsVersion) {
  for (uint16_t revision : {32, 48, 60})
    SM->PanelList().Add(u"RT1630", 0, 42014, 4, revision, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);
  // Its revision 10 is below the 20 asked for in one of the cases, so it would be found there if
  // the product were not compared.
  SM->PanelList().Add(u"Other", 0, 99, 4, 10, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);
  struct TCase {
    uint32_t Version, Revision;
    uint16_t EntryRevision;
  };
  // The panel's revision is read by its hex digits: 0x50 means 50, so 48 is the last entry not
  // above it, and 0x32 means 32. For 0x20 no entry is low enough and the last one, 60, is taken.
  // Version 5 is above all the entries, which also gives 60.
  const TCase cases[] = {{4, 0x50, 48}, {4, 0x20, 60}, {4, 0x32, 32}, {4, 0x60, 60}, {5, 0x00, 60}};
  for (const TCase& c : cases) {
    comm::TPanelInfo info;
    info.ProductID = 42014;
    info.Version = c.Version;
    info.Revision = c.Revision;
    panel::TPanelInfos* entry = SM->FindDefaultPanelInfos(&info);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Revision, c.EntryRevision) << c.Version << "." << c.Revision;
  }
  comm::TPanelInfo unknown;
  unknown.ProductID = 7;
  const int before = SM->PanelList().Count();
  // For an unknown product the look-up adds an entry to the list and gives the description a GUID,
  // so it changes both of them.
  panel::TPanelInfos* made = SM->FindDefaultPanelInfos(&unknown);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(SM->PanelList().Count(), before + 1);
  EXPECT_FALSE(platform::IsNullGuid(unknown.Guid));
  EXPECT_EQ(SM->FindDefaultPanelInfos(&unknown), nullptr);  // it has a GUID now
}

// ---- Panel events saved through the data module.

foundation::TMemoryStream ZoneEvent(uint32_t Id, uint16_t Zone) {
  comm::TNXEventList list;
  auto event = std::make_unique<comm::TNXCustomEvent>();
  event->EventID = Id;
  event->GroupID = 0;
  // The zone number as the label getters count it, from 1.
  event->SubGroupID = Zone;
  event->DateTime = 46000.25;
  list.Add(std::move(event));
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  return stream;
}

TEST_F(SiteTree, SavedPanelEventsShowThePanelsZoneLabelAndTheNumberedDefaultWithoutAPanel) {
  TTestFamilyPanel* panel = OpenAsMonitoringWindow(42);
  ASSERT_NE(panel, nullptr);
  // The LCD label is the one set here, and it is the one the stored row must show.
  panel->GetZoneList()->GetItem(4)->SetLCDZoneLabel("FRONT");
  TAccount* withPanel = SM->FindAccount(42);
  TAccount* without = SM->GetAccount(43, true);
  // Loads the description, whose GUID names the event table, without opening a panel, so there is
  // no zone label to find for this account.
  ASSERT_TRUE(SM->DBLoadPanelInfo(without, without->PanelInfo()));
  for (TAccount* account : {withPanel, without}) {
    foundation::TMemoryStream stream = ZoneEvent(static_cast<uint32_t>(account->ItemNo), 5);
    bool answer = false;
    SM->DataModuleEvents.OnNewEvents(SM.get(), account, stream, false, answer);
  }
  const auto rows = [&](TAccount* account) {
    const platform::Guid guid = account->PanelInfo()->Guid;
    // The account's table may not exist until its first event has been written. An empty result
    // then lets the wait below go on instead of failing on the query.
    if (!db_.Connection().TableExists(receiver::PanelEventTableName(guid))) return std::vector<receiver::TPanelEventRow>{};
    receiver::TPanelEventFilter filter;
    return receiver::TPanelEventRows(db_.Connection(), guid).Select(filter);
  };
  // The rows are written on the save-event thread, so they are polled for rather than read
  // straight after the calls.
  ASSERT_TRUE(Process([&] { return rows(withPanel).size() == 1 && rows(without).size() == 1; }));
  EXPECT_EQ(rows(withPanel)[0].EventData[0].str(), "FRONT");
  EXPECT_EQ(rows(without)[0].EventData[0].str(), "Zone 5");
}

}  // namespace site_tree_test
