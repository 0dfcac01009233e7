// The site manager's own rules behind the link relays and result handlers: the locating
// service's address file (trusted only when the installation's user alone may change it),
// the address check, the formatted panel password, the name of a raw read's file, the end of
// a batch task whose wait for the panel's call is refused at once, and the module presence
// check. The site manager runs on a communication manager of its own; no panel is reached.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application_environment.h"
#include "comm/protocol/base_site_manager.h"
#include "netmsg/pid0008_messages.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/tests/own_site_manager.h"

namespace sites::link_relays_test {

namespace fs = std::filesystem;

// Every test gets a folder and a site manager of its own. own_ holds the objects, while manager_
// and SM are plain pointers into it that are valid only between SetUp and TearDown.
class LinkRelays : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep runs side by side out of each other's folders. A
    // folder left by an earlier process with the same number is cleared before use.
    root_ = fs::temp_directory_path() /
            ("hrvs_link_relays_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // The mode is set explicitly after the folder is made, because the process's umask would
    // otherwise decide it and the address file is only accepted from a folder that others cannot
    // write.
    fs::create_directories(root_ / "Ini");
    ::chmod((root_ / "Ini").c_str(), 0700);
    // The folder setting is shared by the whole process, so the old value is kept for TearDown to
    // put back. Without that, later tests would look into a deleted folder.
    savedIni_ = foundation::ApplicationEnvironment.FolderDocGUIDIni;
    foundation::ApplicationEnvironment.FolderDocGUIDIni = (root_ / "Ini").string() + "/";
    // The site manager is made only after the setting points into root_, so it never sees the real
    // folder during its life.
    own_ = std::make_unique<tests::TOwnSiteManager>();
    manager_ = own_->Manager.get();
    SM = own_->SM.get();
  }
  void TearDown() override {
    // The site manager goes while its folder still exists and the setting still names it. From
    // here on manager_ and SM point to nothing.
    own_.reset();
    foundation::ApplicationEnvironment.FolderDocGUIDIni = savedIni_;
    fs::remove_all(root_);
  }

  // Writes the locating-service file under Name with the address and mode given.
  fs::path WriteLocara(const std::string& Name, const std::string& Address, fs::perms Mode) {
    const fs::path file = root_ / "Ini" / Name;
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before its mode is changed.
    std::ofstream(file) << "[HalvionLocara]\nIPAddress=" << Address << "\n";
    // With replace the file ends with exactly Mode. Adding bits instead would leave whatever the
    // umask let through, and a case meant to be private could stay readable or writable by others.
    fs::permissions(file, Mode, fs::perm_options::replace);
    return file;
  }

  fs::path root_;
  std::string savedIni_;
  std::unique_ptr<tests::TOwnSiteManager> own_;
  // Borrowed from own_, like SM below; neither is deleted here.
  comm::TCommunicationManager* manager_ = nullptr;
  TSiteManager* SM = nullptr;
};

// The cases sit on both sides of each limit: 255 passes and 256 fails by value, 1234 fails by
// length, and an empty part fails at the start, in the middle and at the end. Leading zeros are
// accepted, and a trailing space is not trimmed away.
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

// The order of the steps shows in 1020: its own zeros become A first, giving 1A2A, and the padding
// added afterwards stays as zeros, giving 1A2A00. Padding first would give 1A2AAA. White space
// around the text is dropped, and a text longer than six is not cut.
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

// The slashes of a/../b go and its double dot shrinks to one, leaving a.b; a name with nothing
// usable left becomes account. The limit is 100 bytes, not characters: 99 letters and a two-byte é
// make 101, and since a cut at 100 would split the é, it is dropped whole.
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
    // The exact stem is checked first, then the rules that must hold for whatever name is added to
    // the table: no slash, no double dot and at most 100 bytes.
    EXPECT_EQ(stem, c.stem);
    EXPECT_EQ(stem.find('/'), std::string::npos);
    EXPECT_EQ(stem.find(".."), std::string::npos);
    EXPECT_LE(stem.size(), 100u);
  }
}

// Both conditions must be met by the same entry. The list first holds a matching serial without a
// status, then also a status with a serial that does not match, and the answer stays false until
// the first entry gets its status.
TEST(LinkRelayRules, AModuleIsOnTheSystemOnlyWhenAnAssignedStatusHasItsSerial) {
  panel::TModuleInfo info;
  info.SerialNo = "0A0B0C0D";
  monitoring::TModuleStatusList list;
  auto unassigned = std::make_unique<monitoring::TModuleStatus>();
  unassigned->SerialNo = "0A0B0C0D";
  list.Add(std::move(unassigned));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  auto other = std::make_unique<monitoring::TModuleStatus>();
  // Same digits in lower case with a status of OK: the answer must still be false, so serials are
  // compared with regard to letter case.
  other->SerialNo = "0a0b0c0d";
  panel::TModulesStatus ok;
  ok.Include(panel::TModule_Status::msOK);
  other->SetStatus(ok);
  list.Add(std::move(other));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  // The list took ownership of the first entry above, so it is reached through the list. Nothing
  // but its status changes, which pins the change of the answer to that.
  list.Items(0)->SetStatus(ok);
  EXPECT_TRUE(TSiteManager::NXModuleExistsOnSystem(&info, &list));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(nullptr, &list));
  EXPECT_FALSE(TSiteManager::NXModuleExistsOnSystem(&info, nullptr));
}

// The file redirects every locating query: one others may change is ignored; the
// installation's own is read whatever the letter case of its name, and a fifth part makes
// its address no address.
TEST_F(LinkRelays, TheLocatingServiceFileCountsOnlyWhenNoOneElseMayChangeIt) {
  // A value no file contains, so that a failing call can be seen to leave its output argument
  // alone.
  std::string address = "unchanged";
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL);

  // The owner may read and write the file, but others may write it too, and that alone must be
  // enough to have it ignored.
  const fs::path shared = WriteLocara("HalvionLocara.hvxrconfig", "10.0.0.5",
                                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL);
  EXPECT_EQ(address, "unchanged");

  // The file itself is now private, and only its folder is open. Whoever may write a folder can
  // replace the files in it, whatever the mode of the files, so the folder has to be checked as
  // well.
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  ::chmod((root_ / "Ini").c_str(), 0777);
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), foundation::E_FAIL) << "a folder others may write";
  ::chmod((root_ / "Ini").c_str(), 0700);

  // The same file that was refused three lines up now counts, with file and folder both writable
  // by the owner alone.
  EXPECT_EQ(SM->GetLocatingServiceAddress(address), 0);
  EXPECT_EQ(address, "10.0.0.5");
  std::string host;
  // The panel library's global services must give the same host as the site manager's own method.
  EXPECT_EQ(panel::ModuleSiteServices().ReadLocatingServiceHost(host), 0);
  EXPECT_EQ(host, "10.0.0.5");

  // The first file has to go, or the valid address in it could still be found beside the file with
  // the upper-case name.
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
  // One status report of the task list. The three numbers that come between operation and result
  // are dropped, as nothing below depends on them.
  struct TReport {
    platform::Guid Account;
    uint32_t Operation;
    int32_t Result;
  };
  // Both lists keep the order of arrival over all accounts, which is how the test can tell which
  // task ran first.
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
  // The group is moved into the manager before its accounts exist, so a plain pointer is kept to
  // add them through. Moving the owner does not move the group.
  comm::TGroup* g = group.get();
  SM->Groups().Add(std::move(group));
  std::vector<comm::TAccount*> accounts;
  for (int32_t no : {7, 8}) {
    auto account = std::make_unique<comm::TAccount>();
    account->ItemNo = no;
    account->AccountGuid = platform::CreateGuid();
    // Account and panel get different numbers, 7 and 107 or 8 and 108, so one cannot pass for the
    // other in a lookup.
    account->PanelInfo()->ItemNo = 100 + no;
    // The site frees the panel its account links.
    account->PanelInfo()->LinkedObject = new panel::THalvion_Panel();
    auto site = std::make_unique<comm::TSite>();
    site->SetAccount(account.get());
    // A family site manager without a protocol: no wait for a call can be queued.
    auto family = std::make_unique<comm::TBaseSiteManager>();
    // The family manager works on the very panel object the account links, not on a copy.
    family->SetPanel(account->PanelInfo()->LinkedPanel());
    site->SetBaseSiteManager(std::move(family));
    SM->Sites().Add(std::move(site));
    // The plain pointers stay valid after the account moves into the group on the next line,
    // because only its ownership changes hands.
    accounts.push_back(account.get());
    g->Accounts().Add(std::move(account));
  }
  // The accounts were put straight into the group's list, so the index has to be rebuilt before
  // the manager can find them.
  SM->ReindexAccounts();

  // The list takes over this object and removes it when its job ends, so the test does not delete
  // it.
  auto* first = new TBatchTask;
  // The task queued first belongs to the second account, number 8. Account 7 is queued after it by
  // the update below, so the order of the results shows the order of the queue and not that of the
  // accounts.
  first->AccountGuid = accounts[1]->AccountGuid;
  SM->BatchTaskList().Add(first);
  SM->UpdateBatchTaskList(accounts[0]);

  // One call of the update was enough to run both tasks to their end: account 8 first, then
  // account 7, and nothing is left waiting.
  EXPECT_EQ(stored, (std::vector<platform::Guid>{accounts[1]->AccountGuid, accounts[0]->AccountGuid}));
  EXPECT_TRUE(SM->BatchTaskList().Empty());
  for (comm::TAccount* account : accounts) {
    SCOPED_TRACE(account->ItemNo);
    // A refused job must also take the account out of its automatic mode.
    EXPECT_EQ(account->PanelInfo()->FAutomaticMode, comm::amNone);
    std::vector<uint32_t> ops;
    int32_t finished = 0;
    for (const TReport& r : reports) {
      // The reports of both accounts share one list, so each account's own sequence is picked out
      // before it is compared.
      if (r.Account != account->AccountGuid) continue;
      ops.push_back(r.Operation);
      if (r.Operation == 314) finished = r.Result;
    }
    EXPECT_EQ(ops, (std::vector<uint32_t>{308, 309, 314}));
    // A failed result is negative. A finished value of 0 would mean that report 314 came without
    // the refusal.
    EXPECT_LT(finished, 0);
  }
  // Each site's link is destroyed before the site itself is removed. Remove shortens the list, so
  // the next site is always at index 0.
  while (SM->Sites().Count() > 0) {
    comm::TSite* site = SM->Sites().GetItems(0);
    manager_->DestroyComLink(site);
    SM->Sites().Remove(site);
  }
}

// The protocol of a site, recording what the wrappers handed it.
class TRecordingProtocol : public comm::TCOMProtocol {
 public:
  // Every override below adds one line here and touches no device, so the content shows which call
  // got through, with which flags and in what order.
  std::vector<std::string> Calls;
  foundation::HRESULT NXPanelPrepareReadData(comm::TPanelInfo*, panel::TSRecordTypeList*, bool IncludeModules) override {
    Calls.push_back(std::string("PrepareRead include=") + (IncludeModules ? "1" : "0"));
    return 0;
  }
  // The site manager is expected to refuse this reset itself. The override is there so that a call
  // passed on by mistake would leave a trace.
  foundation::HRESULT NXPanelResetAllToDefaultData(comm::TPanelInfo*, uint32_t&, uint32_t, foundation::TIntegerList*,
                                                   foundation::TIntegerList*) override {
    Calls.push_back("ResetAll");
    return 0;
  }
  foundation::HRESULT NXModuleWriteData(panel::TModuleInfo*, uint32_t&, bool OnlyChanges, bool, bool LastMsg,
                                        bool WriteToModule, bool SyncModule, bool UpdateCounters,
                                        bool EEPROMOnly) override {
    Calls.push_back(std::string("ModuleWrite") + " only=" + (OnlyChanges ? "1" : "0") + " last=" +
                    (LastMsg ? "1" : "0") + " towrite=" + (WriteToModule ? "1" : "0") +
                    " sync=" + (SyncModule ? "1" : "0") + " counters=" + (UpdateCounters ? "1" : "0") +
                    " eeprom=" + (EEPROMOnly ? "1" : "0"));
    return 0;
  }
  foundation::HRESULT NXModuleReadData(panel::TModuleInfo*, uint32_t&, bool, bool LastMsg, bool EEPROMOnly) override {
    Calls.push_back(std::string("ModuleRead last=") + (LastMsg ? "1" : "0") + " eeprom=" + (EEPROMOnly ? "1" : "0"));
    return 0;
  }
  // The 7 differs from every result the other overrides give, so the test can see that the wrapper
  // hands back the protocol's answer and not a 0 of its own.
  foundation::HRESULT NXPanelCommand(comm::TPanelInfo*, int32_t Command) override {
    Calls.push_back("Panel " + std::to_string(Command));
    return 7;
  }
  foundation::HRESULT NXBeepPulseCommand(comm::TPanelInfo*) override {
    Calls.push_back("Beep");
    return 0;
  }
  foundation::HRESULT NXQueryFamilyModulesVersionRevision(uint8_t FamilyID) override {
    Calls.push_back("Family " + std::to_string(FamilyID));
    return 0;
  }
  foundation::HRESULT NXDiagnosticRegisterDump(comm::TPanelInfo*, uint8_t, uint8_t) override {
    Calls.push_back("Dump");
    return 0;
  }
  // Only the length is recorded, which is enough to show where a long URL is cut.
  foundation::HRESULT NXRequestToStartFirmwareUpgrade(comm::TPanelInfo*, uint8_t, const std::string& URL) override {
    Calls.push_back("Upgrade " + std::to_string(URL.size()));
    return 0;
  }
};

// What each wrapper with a difference of its own hands the site's protocol, and what it
// answers without a site.
TEST_F(LinkRelays, TheWrappersWithADifferenceForwardAsTheirRowsSay) {
  auto group = std::make_unique<comm::TGroup>();
  group->GUID = platform::CreateGuid();
  auto owned = std::make_unique<comm::TAccount>();
  comm::TAccount* account = owned.get();
  account->ItemNo = 9;
  account->AccountGuid = platform::CreateGuid();
  comm::TPanelInfo* info = account->PanelInfo();
  info->ItemNo = 109;
  info->LinkedObject = new panel::THalvion_Panel();
  // NXModuleWriteData is handed the module without its panel or site, so the module has to lead
  // back to its account.
  info->ModuleInfoList.Owner = account;
  auto module = std::make_unique<panel::TModuleInfo>();
  module->SerialNo = "0A0B0C0D";
  panel::TModuleInfo* mi = module.get();
  info->ModuleInfoList.Add(std::move(module));
  auto site = std::make_unique<comm::TSite>();
  site->SetAccount(account);
  auto family = std::make_unique<comm::TBaseSiteManager>();
  family->SetPanel(info->LinkedPanel());
  auto protocol = std::make_unique<TRecordingProtocol>();
  // The protocol is about to move into the family manager and from there into the site. This
  // pointer is good until the site is removed at the end of the test.
  TRecordingProtocol* recorded = protocol.get();
  family->SetCOMProtocol(std::move(protocol));
  site->SetBaseSiteManager(std::move(family));
  comm::TSite* open = site.get();
  SM->Sites().Add(std::move(site));
  group->Accounts().Add(std::move(owned));
  SM->Groups().Add(std::move(group));
  SM->ReindexAccounts();

  panel::TSRecordTypeList rtl;
  uint32_t job = 0;
  // An empty calls list means that the wrapper answers by itself and the protocol is not reached.
  // In the module write the last two arguments are false, yet the record says counters=1 and
  // eeprom=0: the wrapper overrides the first and passes the second. The rows by item number use
  // the panel's number 109, not the account's 9, and 0xA5 is recorded as 165.
  const struct {
    const char* what;
    std::function<foundation::HRESULT()> call;
    foundation::HRESULT result;
    std::vector<std::string> calls;
  } cases[] = {
      {"a read always includes the modules", [&] { return SM->NXPanelPrepareReadData(info, &rtl); }, 0,
       {"PrepareRead include=1"}},
      {"a read without a list", [&] { return SM->NXPanelPrepareReadData(info, nullptr); }, foundation::E_FAIL, {}},
      {"a reset of everything is not offered",
       [&] { return SM->NXPanelResetAllToDefaultData(info, job, 1, nullptr, nullptr); }, foundation::E_FAIL, {}},
      {"a module write always updates the counters",
       [&] { return SM->NXModuleWriteData(mi, job, false, true, false, false, true, false, false); }, 0,
       {"ModuleWrite only=0 last=0 towrite=0 sync=1 counters=1 eeprom=0"}},
      {"a module write by item number writes the EEPROM part, never synchronised",
       [&] { return SM->NXModuleWriteDataEx(109, "0A0B0C0D", job); }, 0,
       {"ModuleWrite only=1 last=1 towrite=1 sync=0 counters=1 eeprom=1"}},
      {"a module read by item number", [&] { return SM->NXModuleReadDataEx(109, "0A0B0C0D", job, true); }, 0,
       {"ModuleRead last=1 eeprom=1"}},
      {"an unknown module by item number", [&] { return SM->NXModuleReadDataEx(109, "FFFFFFFF", job, true); },
       foundation::E_FAIL, {}},
      {"a panel command drops LastMsg", [&] { return SM->NXPanelCommand(info, 4, true); }, 7, {"Panel 4"}},
      {"a beep drops the serial", [&] { return SM->NXBeepPulseCommand(info, "0A0B0C0D"); }, 0, {"Beep"}},
      {"the family query gets the family only", [&] { return SM->NXQueryFamilyModulesVersionRevision(info, 0xA5); },
       0, {"Family 165"}},
      {"an upgrade URL is cut to 255 characters",
       [&] { return SM->NXRequestToStartFirmwareUpgrade(info, 1, std::string(300, 'u')); }, 0, {"Upgrade 255"}},
      {"a panel of no site", [&] { return SM->NXPanelCommand(nullptr, 4, true); }, foundation::E_FAIL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The record is emptied for each row, so a call left over from the row before cannot satisfy
    // this one.
    recorded->Calls.clear();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(recorded->Calls, c.calls);
  }
  // The dump of a panel not connected is marked to be registered, and still forwarded.
  recorded->Calls.clear();
  EXPECT_EQ(SM->NXDiagnosticRegisterDump(info, 1, 2), 0);
  EXPECT_TRUE(info->DiagRegDumpEnabled);
  EXPECT_EQ(recorded->Calls, std::vector<std::string>{"Dump"});
  // The answer follows the job number: false before one is set, true once it is 5.
  EXPECT_FALSE(SM->NXPanelChangeBlockCounterLoading(info));
  info->ChangedBlockCounterJobID = 5;
  EXPECT_TRUE(SM->NXPanelChangeBlockCounterLoading(info));
  SM->Sites().Remove(open);
}

// The command results, by class: the area and zone failures of a WQ1550 panel with their
// control actions, the module reset of the panel itself, a module's programming cleared,
// the reboot (the panel let go when it succeeded) and the receiver registration.
TEST_F(LinkRelays, CommandResultsAreHandledByTheirClass) {
  auto owned = std::make_unique<comm::TAccount>();
  comm::TAccount* account = owned.get();
  comm::TPanelInfo* info = account->PanelInfo();
  info->SerialNo = "0A0B0C0D";
  info->LinkedObject = new panel::THalvion_Panel();
  info->ModuleInfoList.Owner = account;
  auto mi = std::make_unique<panel::TModuleInfo>();
  mi->SerialNo = "11223344";
  // The counter and the two flags start out set, so that the module reset at the end has something
  // to clear.
  mi->Changed = 5;
  panel::TModuleInfo* module = mi.get();
  info->ModuleInfoList.Add(std::move(mi));
  auto ms = std::make_unique<monitoring::TModuleStatus>();
  ms->SerialNo = "11223344";
  ms->Programmed = ms->ProgrammingChanged = true;
  monitoring::TModuleStatus* status = ms.get();
  info->ModuleStatusList.Add(std::move(ms));
  auto site = std::make_unique<comm::TSite>();
  site->SetAccount(account);
  comm::TSite* open = site.get();
  SM->Sites().Add(std::move(site));

  std::vector<std::string> events;
  SM->OnPartitionControlError = [&](TSiteManager*, comm::TPanelInfo*, uint32_t No, int32_t Action, int32_t Error) {
    events.push_back("area " + std::to_string(No) + " " + std::to_string(Action) + " " + std::to_string(Error));
  };
  SM->OnZoneControlError = [&](TSiteManager*, comm::TPanelInfo*, uint32_t No, int32_t Action, int32_t Error) {
    events.push_back("zone " + std::to_string(No) + " " + std::to_string(Action) + " " + std::to_string(Error));
  };
  SM->OnSystemResetStatus = [&](TSiteManager*, foundation::HRESULT R) { events.push_back("reset " + std::to_string(R)); };
  SM->OnSystemRebootStatus = [&](TSiteManager*, foundation::HRESULT R) { events.push_back("reboot " + std::to_string(R)); };
  SM->OnForceReceiverRegisterStatus = [&](TSiteManager*, foundation::HRESULT R) {
    events.push_back("register " + std::to_string(R));
  };
  constexpr foundation::HRESULT kFailed = -2;
  // Takes a new message of its concrete type, fills the common fields and wraps it as the base
  // class. The object keeps its own class, and the class is what decides how the result is
  // handled.
  auto make = [](auto* M, uint8_t Sub, uint16_t Start, foundation::HRESULT Result, std::string Serial = {}) {
    M->SubCommand = Sub;
    M->StartIndex = Start;
    M->ResultCode = Result;
    M->SerialNo = std::move(Serial);
    return std::unique_ptr<netmsg::TNXCustomMessage>(M);
  };
  // An area event gives the start index, the action and the error. Sub-command 5 at index 2
  // becomes action 6, 23 becomes 14, and the unknown 15 becomes 0. A failed zone command raises an
  // event for product 45397 but none for 42014. In the reset row the panel's serial follows eight
  // other characters, and the spaces after it do not matter.
  const struct {
    const char* what;
    uint32_t product;
    std::unique_ptr<netmsg::TNXCustomMessage> result;
    std::vector<std::string> events;
  } cases[] = {
      {"a failed area command of a WQ1550 panel", 45397, make(new netmsg::TNXPID0008_AreaMessage, 5, 2, kFailed),
       {"area 2 6 0"}},
      {"an unknown area sub-command", 45412, make(new netmsg::TNXPID0008_AreaMessage, 15, 1, kFailed), {"area 1 0 0"}},
      {"a late area sub-command", 45413, make(new netmsg::TNXPID0008_AreaMessage, 23, 1, kFailed), {"area 1 14 0"}},
      {"an area command that went through", 45397, make(new netmsg::TNXPID0008_AreaMessage, 5, 2, 0), {}},
      {"a failed zone bypass of a WQ1550 panel", 45397, make(new netmsg::TNXPID0008_ZoneMessage, 1, 7, kFailed),
       {"zone 7 16 128"}},
      {"a failed zone command of another panel", 42014, make(new netmsg::TNXPID0008_ZoneMessage, 1, 7, kFailed), {}},
      {"the panel's own reset", 42014, make(new netmsg::TNXPID0008_ModuleMessage, 0, 0, 0, "XXXXXXXX0A0B0C0D  "),
       {"reset 0"}},
      {"a failed reboot", 42014, make(new netmsg::TNXPID0008_RebootPanelMessage, 0, 0, kFailed), {"reboot -2"}},
      {"a reboot", 42014, make(new netmsg::TNXPID0008_RebootPanelMessage, 0, 0, 0), {"reboot 0"}},
      {"a receiver registration", 42014, make(new netmsg::TNXPID0008_ForceReceiverRegisterMessage, 0, 0, 3),
       {"register 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    // The product is set for each row, because the same failed message is reported for one product
    // and passed over for another.
    info->ProductID = c.product;
    SM->NXHandleCommandResult(open, c.result, 0);
    EXPECT_EQ(events, c.events);
  }
  // The panel's own reset left the module lists as they were; a module's reset clears them.
  EXPECT_TRUE(status->Programmed);
  EXPECT_EQ(module->Changed, 5);
  // After the eight leading characters this serial is the module's, not the panel's, so the result
  // is taken as the reset of that module.
  SM->NXHandleCommandResult(open, make(new netmsg::TNXPID0008_ModuleMessage, 1, 0, 0, "XXXXXXXX11223344"), 0);
  EXPECT_FALSE(status->Programmed);
  EXPECT_FALSE(status->ProgrammingChanged);
  EXPECT_EQ(module->Changed, 0);
  // The account belongs to this test and is freed when it returns, while the site manager lives on
  // until TearDown. The site pointing to it therefore has to go first.
  SM->Sites().Remove(open);
}

}  // namespace sites::link_relays_test
