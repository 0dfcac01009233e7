// The site manager's own rules behind the link relays and result handlers: the locating
// service's address file (trusted only when the installation's user alone may change it),
// the address check, the formatted panel password, the name of a raw read's file, the end of
// a batch task whose wait for the panel's call is refused at once, and the module presence
// check. The site manager runs on a communication manager of its own; no panel is reached.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application_environment.h"
#include "comm/protocol/base_site_manager.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "sites/manager/site_manager.h"

namespace sites::link_relays_test {

namespace fs = std::filesystem;

class LinkRelays : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("hrvs_link_relays_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Ini");
    ::chmod((root_ / "Ini").c_str(), 0700);
    savedIni_ = foundation::ApplicationEnvironment.FolderDocGUIDIni;
    foundation::ApplicationEnvironment.FolderDocGUIDIni = (root_ / "Ini").string() + "/";
    manager_ = std::make_unique<comm::TCommunicationManager>();
    TSiteManagerParams params;
    params.MainThread = &main_;
    params.CommunicationManager = manager_.get();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    SM = std::make_unique<TSiteManager>(params);
  }
  void TearDown() override {
    SM.reset();
    manager_.reset();
    foundation::ApplicationEnvironment.FolderDocGUIDIni = savedIni_;
    fs::remove_all(root_);
  }

  // Writes the locating-service file under Name with the address and mode given.
  fs::path WriteLocara(const std::string& Name, const std::string& Address, fs::perms Mode) {
    const fs::path file = root_ / "Ini" / Name;
    std::ofstream(file) << "[HalvionLocara]\nIPAddress=" << Address << "\n";
    fs::permissions(file, Mode, fs::perm_options::replace);
    return file;
  }

  fs::path root_;
  std::string savedIni_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  std::unique_ptr<comm::TCommunicationManager> manager_;
  std::unique_ptr<TSiteManager> SM;
};

TEST(LinkRelayRules, AnAddressIsFourDottedPartsOfOneToThreeDigitsBelow256) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", false},           {"10.0.0.5", true},     {"255.255.255.255", true}, {"1.2.3", false},
      {"1.2.3.4.5", false},  {"1.2.3.256", false},   {".1.2.3.4", false},      {"1.2.3.4.", false},
      {"1..2.3", false},     {"1.2.3.1234", false},  {"1.2.3.a", false},       {"001.002.003.004", true},
      {"01.2.3.4", true},    {"1.2.3.4 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TSiteManager::IsValidIPAddress(c.text), c.valid) << '"' << c.text << '"';
}

TEST(LinkRelayRules, APanelPasswordHasItsZerosReplacedAndIsPaddedWithZerosToSix) {
  const struct {
    const char* given;
    const char* formatted;
  } cases[] = {
      {"", "000000"},          {"12", "120000"},        {"1020", "1A2A00"},   {" \t12\r\n", "120000"},
      {"1234567", "1234567"},  {"000000", "AAAAAA"},    {"abc0", "abcA00"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSiteManager::GetFormattedPassword(c.given), c.formatted) << c.given;
}

TEST(LinkRelayRules, ARawReadsFileIsNamedAfterTheAccountWithoutAWayOutOfItsFolder) {
  const struct {
    std::string name;
    std::string stem;
  } cases[] = {
      {"a/../b", "a.b"},
      {"..", "account"},
      {"", "account"},
      {"shop\\front\x01\x1f", "shopfront"},
      {"Caf\xC3\xA9 north", "Caf\xC3\xA9 north"},
      {std::string(120, 'x'), std::string(100, 'x')},
      {std::string(99, 'x') + "\xC3\xA9", std::string(99, 'x')},
  };
  for (const auto& c : cases) {
    const std::string stem = TSiteManager::SafeLogFileStem(c.name);
    EXPECT_EQ(stem, c.stem);
    EXPECT_EQ(stem.find('/'), std::string::npos);
    EXPECT_EQ(stem.find(".."), std::string::npos);
    EXPECT_LE(stem.size(), 100u);
  }
}

TEST(LinkRelayRules, AModuleIsOnTheSystemOnlyWhenAnAssignedStatusHasItsSerial) {
  panel::TModuleInfo info;
  info.SerialNo = "0A0B0C0D";
  monitoring::TModuleStatusList list;
  auto unassigned = std::make_unique<monitoring::TModuleStatus>();
  unassigned->SerialNo = "0A0B0C0D";
  list.Add(std::move(unassigned));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  auto other = std::make_unique<monitoring::TModuleStatus>();
  other->SerialNo = "0a0b0c0d";
  panel::TModulesStatus ok;
  ok.Include(panel::TModule_Status::msOK);
  other->SetStatus(ok);
  list.Add(std::move(other));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  list.Items(0)->SetStatus(ok);
  EXPECT_TRUE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(nullptr, &list));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, nullptr));
}

// The file redirects every locating query: one others may change is ignored; the
// installation's own is read whatever the letter case of its name, and a fifth part makes
// its address no address.
TEST_F(LinkRelays, TheLocatingServiceFileCountsOnlyWhenNoOneElseMayChangeIt) {
  std::string address = "unchanged";
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL);

  const fs::path shared = WriteLocara("HalvionLocara.hvxrconfig", "10.0.0.5",
                                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL);
  EXPECT_EQ(address, "unchanged");

  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ::chmod((root_ / "Ini").c_str(), 0777);
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL) << "a folder others may write";
  ::chmod((root_ / "Ini").c_str(), 0700);

  EXPECT_EQ(SM->GetLocatingServiceAddress(address), 0);
  EXPECT_EQ(address, "10.0.0.5");
  std::string host;
  EXPECT_EQ(panel::ModuleSiteServices().ReadLocatingServiceHost(host), 0);
  EXPECT_EQ(host, "10.0.0.5");

  fs::remove(shared);
  WriteLocara("HALVIONLOCARA.HVXRCONFIG", "1.2.3.4.5", fs::perms::owner_read | fs::perms::owner_write);
  address = "unchanged";
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL);
  EXPECT_EQ(address, "unchanged");
}

// A batch task whose wait for the panel's call is refused at once (its family offers no
// modem wait) ends as a finished job: 314 with the refusal, the store told, the task removed,
// and the next pending task starts, which ends the same way.
TEST_F(LinkRelays, ABatchTaskWhoseWaitIsRefusedAtOnceEndsAndTheNextOneStarts) {
  struct TReport {
    platform::Guid Account;
    uint32_t Operation;
    int32_t Result;
  };
  std::vector<TReport> reports;
  std::vector<platform::Guid> stored;
  SM->BatchTaskList().OnUpdateTaskStatus = [&](TBatchTaskList*, const platform::Guid& Account, uint32_t Op, uint32_t,
                                               uint32_t, uint32_t, int32_t Result) {
    reports.push_back({Account, Op, Result});
  };
  SM->OnUpdateDBBatchTaskStatus = [&](TSiteManager*, const platform::Guid& Account, platform::DateTime) {
    stored.push_back(Account);
  };
  auto group = std::make_unique<comm::TGroup>();
  group->GUID = platform::CreateGuid();
  comm::TGroup* g = group.get();
  SM->Groups().Add(std::move(group));
  std::vector<comm::TAccount*> accounts;
  for (int32_t no : {7, 8}) {
    auto account = std::make_unique<comm::TAccount>();
    account->ItemNo = no;
    account->AccountGuid = platform::CreateGuid();
    account->PanelInfo()->ItemNo = 100 + no;
    // The site frees the panel its account links.
    account->PanelInfo()->LinkedObject = new panel::THalvion_Panel();
    auto site = std::make_unique<comm::TSite>();
    site->SetAccount(account.get());
    // A family site manager without a protocol: no wait for a call can be queued.
    auto family = std::make_unique<comm::TBaseSiteManager>();
    family->SetPanel(account->PanelInfo()->LinkedPanel());
    site->SetBaseSiteManager(std::move(family));
    SM->Sites().Add(std::move(site));
    accounts.push_back(account.get());
    g->Accounts().Add(std::move(account));
  }
  SM->ReindexAccounts();

  auto* first = new TBatchTask;
  first->AccountGuid = accounts[1]->AccountGuid;
  SM->BatchTaskList().Add(first);
  SM->UpdateBatchTaskList(accounts[0]);

  EXPECT_EQ(stored, (std::vector<platform::Guid>{accounts[1]->AccountGuid, accounts[0]->AccountGuid}));
  EXPECT_TRUE(SM->BatchTaskList().Empty());
  for (comm::TAccount* account : accounts) {
    SCOPED_TRACE(account->ItemNo);
    EXPECT_EQ(account->PanelInfo()->FAutomaticMode, comm::amNone);
    std::vector<uint32_t> ops;
    int32_t finished = 0;
    for (const TReport& r : reports) {
      if (r.Account != account->AccountGuid) continue;
      ops.push_back(r.Operation);
      if (r.Operation == 314) finished = r.Result;
    }
    EXPECT_EQ(ops, (std::vector<uint32_t>{308, 309, 314}));
    EXPECT_LT(finished, 0);
  }
  while (SM->Sites().Count() > 0) {
    comm::TSite* site = SM->Sites().GetItems(0);
    manager_->DestroyComLink(site);
    SM->Sites().Remove(site);
  }
}

}  // namespace sites::link_relays_test
