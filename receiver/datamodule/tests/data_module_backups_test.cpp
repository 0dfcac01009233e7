// The data module's profiles and backups with the real backup manager (libzip archives in a
// temporary installation), a real database file and a recording stand-in of the driver's
// exports: the merge of restored accounts by class, events deleted only as archived after a
// complete backup, restores with their own password and their failures through the message
// hook, the automatic events backup's 64-bit interval, and profiles stored in one transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/backup/backup_manager.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/datamodule/tests/ticking_main_thread.h"

namespace data_module_backups_test {

using namespace receiver;
namespace fs = std::filesystem;

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);
constexpr const char* kPassword = "backup-pass 7";

// What the stand-in driver knows and was told.
std::map<int32_t, bool> gKnownIds;
std::vector<int32_t> gInternalEvents;
std::vector<int32_t> gRegistered;      // account ids given to InsertAccount
std::vector<int64_t> gRowsAtRegistration;  // rows of table accounts at each registration
std::vector<int32_t> gProfilesSent;
std::vector<int64_t> gProfileRowsAtSend;
std::vector<int32_t> gProfilesDeleted;
std::vector<int64_t> gProfileRowsAtDelete;
std::vector<std::string> gImportAnswers;  // the answers to the driver's import questions
TSQLiteConnection* gDb = nullptr;

int64_t Count(const std::string& sql) {
  const auto text = gDb->QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

THVNETDriverApi BackupsDriver() {
  THVNETDriverApi d = quiet_driver::QuietDriver();
  d.GetRegisteredAccountFromID = [](TRegisteredAccountInfo* account, int32_t id) {
    if (!gKnownIds.count(id)) return kEFail;
    account->AccountID = id;
    return 0;
  };
  d.InsertInternalEvent = [](int32_t EventId, int32_t, const uint8_t*) { gInternalEvents.push_back(EventId); };
  d.ImportNRX840AccountOverwrite = [](uint32_t Overwrite, uint32_t ApplyToAll) {
    gImportAnswers.push_back(std::string(Overwrite ? "overwrite" : "keep") + (ApplyToAll ? " all" : ""));
    return 0;
  };
  d.ImportNRX840AccountCancel = [] {
    gImportAnswers.push_back("cancel");
    return 0;
  };
  d.InsertAccount = [](const TRegisteredAccountEx* a) {
    gRegistered.push_back(a->RegisteredAccount.AccountID);
    gRowsAtRegistration.push_back(Count("SELECT count(*) FROM accounts"));
    return 0;
  };
  d.ConfigureSecurityProfileEx = [](const TSecurityProfileEx* p) {
    gProfilesSent.push_back(p->ProfileID);
    gProfileRowsAtSend.push_back(Count("SELECT count(*) FROM profiles"));
  };
  d.DeleteSecurityProfileEx = [](int32_t id) {
    gProfilesDeleted.push_back(id);
    gProfileRowsAtDelete.push_back(Count("SELECT count(*) FROM profiles WHERE ProfileId = " + std::to_string(id)));
  };
  return d;
}

std::unique_ptr<THVXReceiverAccount> Account(int32_t id, uint8_t macLast, uint8_t numberHigh, bool withMAC = true) {
  auto account = std::make_unique<THVXReceiverAccount>();
  account->SetAccountID(id);
  if (withMAC) {
    const char mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, static_cast<char>(macLast)};
    foundation::TMemoryStream stream(std::string(mac, 6));
    account->SetAccountMACAddress(&stream);
  }
  const char number[4] = {static_cast<char>(numberHigh), 0x34, 0x56, 0x78};
  foundation::TMemoryStream numberStream(std::string(number, 4));
  account->SetAccountNo(&numberStream);
  account->SetAccountRegistrationType(tartIP);
  account->AccountProfile = 1;
  account->AccountStatus = tasActive;
  return account;
}

std::unique_ptr<THVXReceiverEvent> Event(uint8_t tag) {
  auto event = std::make_unique<THVXReceiverEvent>();
  event->EventType = etAccountEvent;
  event->EventDateTime = 46000.0 + tag;
  event->ReceivedFrom = "event " + std::to_string(tag);
  return event;
}

class DataModuleBackups : public ::testing::Test {
 protected:
  void SetUp() override {
    gKnownIds.clear();
    gInternalEvents.clear();
    gImportAnswers.clear();
    gRegistered.clear();
    gRowsAtRegistration.clear();
    gProfilesSent.clear();
    gProfileRowsAtSend.clear();
    gProfilesDeleted.clear();
    gProfileRowsAtDelete.clear();
    root_ = test_installation::MakeTestInstallation("dm_backups");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    gDb = &db_.Connection();
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, BackupsDriver());
    ConnectBackupManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    ASSERT_NE(dm_->BackupMgrThread(), nullptr);
    gProfilesSent.clear();  // the fixed profiles of the start
    gProfileRowsAtSend.clear();
    THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
    ASSERT_TRUE(s.SetBackupFilePassword(kPassword));
    s.ManualAccountBackupDir = (root_ / "manual accounts").string();
    s.ManualAccountBackupPrefix = "M_";
    s.ManualEventBackupDir = (root_ / "manual events").string();
    s.ManualEventBackupPrefix = "E_";
    s.EventBackupDir = (root_ / "auto events").string();
    s.AccountBackupDir = (root_ / "auto accounts").string();
    for (uint8_t id = 0; id <= 4; ++id) {
      auto profile = std::make_unique<THVXReceiverProfile>();
      profile->SetProfileID(id);
      profile->ProfileType = spDefault;
      dm_->HVXReceiverProfileList()->Add(std::move(profile));
    }
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string& Caption, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&,
                                         const std::vector<std::string>&) {
      boxes_.push_back(Caption + "|" + Msg);
      return foundation::mrOk;
    });
  }
  void TearDown() override {
    foundation::SetAppMessageHook({});
    dm_.reset();
    gDb = nullptr;
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  bool PumpUntil(const std::function<bool()>& done, uint32_t ms = 20000) { return main_.ProcessUntil(done, ms); }
  size_t InternalEvents(int32_t id) const { return static_cast<size_t>(std::count(gInternalEvents.begin(), gInternalEvents.end(), id)); }

  THVXReceiverAccount* AddListed(std::unique_ptr<THVXReceiverAccount> account) {
    THVXReceiverAccount* raw = account.get();
    std::lock_guard lock(ReceiverListsLock);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
    dm_->SaveAccountToDB(raw);
    gKnownIds[raw->AccountID()] = true;
    return raw;
  }
  THVXReceiverEvent* Store(uint8_t tag) {
    auto event = Event(tag);
    THVXReceiverEvent* raw = event.get();
    {
      std::lock_guard lock(ReceiverListsLock);
      dm_->StoreEvent(std::move(event));
    }
    // Listed once its row is committed.
    EXPECT_TRUE(dm_->WaitForStoredEvents());
    return raw;
  }
  std::vector<std::string> ListedEvents() const {
    std::vector<std::string> from;
    for (int i = 0; i < dm_->HVXReceiverEventList()->Count(); ++i)
      from.push_back(dm_->HVXReceiverEventList()->Item(i)->ReceivedFrom);
    return from;
  }
  // Writes an accounts archive with a backup manager of the test's own.
  void WriteAccountsArchive(const std::string& name, std::vector<std::unique_ptr<THVXReceiverAccount>> accounts,
                            const std::string& password) {
    TBackupMgrThread manager(0);
    auto job = std::make_shared<TBackupRestoreJob>();
    job->JobTag = brjtBackupAccounts;
    job->BackupType = btManualAccount;
    job->ZipFileName = name;
    job->ZipFilePassword = password;
    for (auto& account : accounts) job->Accounts.Add(std::move(account));
    manager.JobList().Add(job);
    manager.JobRequest.Set();
    for (int i = 0; i < 2000 && job->RunState() != TJobRunState::Ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(job->ResultCode(), kAccountsBackupDone);
  }
  // The archives in a folder.
  std::vector<fs::path> Archives(const std::string& folder) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_ / folder, error)) found.push_back(entry.path());
    return found;
  }

  fs::path root_;
  platform::MainLoop loop_;
  ticking_main_thread::TTickingMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::vector<std::string> boxes_;
};

// Existing: ids 1, 2, 3. The restored accounts, in archive order, with what becomes of each.
TEST_F(DataModuleBackups, RestoredAccountsMergeByClass) {
  AddListed(Account(1, 0xA1, 0x11));
  AddListed(Account(2, 0xA2, 0x22));
  AddListed(Account(3, 0xA3, 0x33));
  enum TOutcome { Discarded, Added, AddedDuplicateNo, DuplicateMAC, Skipped };
  struct Case {
    const char* what;
    int32_t id;
    uint8_t mac;
    uint8_t number;
    bool withMAC;
    TOutcome outcome;
    int32_t listedId;  // the id it is listed with when added
  };
  const Case cases[] = {
      {"1: same MAC, same number", 1, 0xA1, 0x11, true, Discarded, 0},
      // Its id is taken: the highest id + 1 (the list's count, 3, is taken too).
      {"id clash: new MAC, id of another account", 1, 0xB1, 0x55, true, Added, 4},
      {"no readable MAC address", 40, 0xB9, 0x66, false, Skipped, 0},
      {"4: same MAC, other number", 20, 0xA2, 0x77, true, DuplicateMAC, 0},
      {"2: new MAC", 21, 0xB2, 0x88, true, Added, 21},
      {"3: new MAC, existing number", 22, 0xB3, 0x33, true, AddedDuplicateNo, 22},
  };
  std::vector<std::unique_ptr<THVXReceiverAccount>> archived;
  for (const Case& c : cases) archived.push_back(Account(c.id, c.mac, c.number, c.withMAC));
  const std::string archive = (root_ / "restore.zip").string();
  WriteAccountsArchive(archive, std::move(archived), kPassword);

  std::vector<int32_t> announced;
  dm_->Events.OnAccountRegistration = [&](TDMHalvionReceiver&, THVXReceiverAccount* a) {
    announced.push_back(a->AccountID());
  };
  std::vector<std::string> duplicateNo, duplicateMAC;
  bool restored = false;
  dm_->Events.OnAccountsRestored = [&](TDMHalvionReceiver&, THVXReceiverAccountList& No, THVXReceiverAccountList& MAC) {
    for (int i = 0; i < No.Count(); ++i) duplicateNo.push_back(No.GetItem(i)->AccountNoText());
    for (int i = 0; i < MAC.Count(); ++i) duplicateMAC.push_back(MAC.GetItem(i)->AccountNoText());
    restored = true;
  };
  dm_->InitAccountsRestore(archive);
  ASSERT_TRUE(PumpUntil([&] { return restored; }));

  THVXReceiverAccountList& list = *dm_->HVXReceiverAccountList();
  std::vector<int32_t> added;
  int rows = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string number = Account(0, 0, c.number)->AccountNoText();
    TMACAddress mac{};
    const uint8_t bytes[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, c.mac};
    ByteArrayToMACAddress(bytes, mac);
    const THVXReceiverAccount* listed = list.GetAccount(mac, tartIP);
    const bool inDuplicateNo = std::count(duplicateNo.begin(), duplicateNo.end(), number) > 0;
    const bool inDuplicateMAC = std::count(duplicateMAC.begin(), duplicateMAC.end(), number) > 0;
    switch (c.outcome) {
      case Discarded:
      case DuplicateMAC:
        // Only the account that was there holds the MAC address.
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->AccountNoText(), Account(0, 0, c.mac == 0xA1 ? 0x11 : 0x22)->AccountNoText());
        EXPECT_EQ(inDuplicateMAC, c.outcome == DuplicateMAC);
        break;
      case Skipped:
        EXPECT_EQ(list.GetAccount(c.id), nullptr);
        break;
      case Added:
      case AddedDuplicateNo:
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->AccountID(), c.listedId);
        EXPECT_EQ(inDuplicateNo, c.outcome == AddedDuplicateNo);
        EXPECT_FALSE(inDuplicateMAC);
        EXPECT_EQ(Count("SELECT count(*) FROM accounts WHERE account_ID = " + std::to_string(c.listedId)), 1);
        added.push_back(c.listedId);
        ++rows;
        break;
    }
  }
  EXPECT_EQ(duplicateNo.size(), 1u);
  EXPECT_EQ(duplicateMAC.size(), 1u);
  EXPECT_EQ(list.Count(), rows);
  EXPECT_EQ(Count("SELECT count(*) FROM accounts"), rows);
  EXPECT_EQ(Count("SELECT count(DISTINCT account_ID) FROM accounts"), rows);
  EXPECT_EQ(announced, added);
  // Registered in the driver only once every merged row was stored.
  EXPECT_EQ(gRegistered, added);
  EXPECT_EQ(gRowsAtRegistration, std::vector<int64_t>(added.size(), rows));
  // One internal event 4102 per classified account (not for the one left out).
  EXPECT_EQ(InternalEvents(4102), std::size(cases) - 1);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);
}

// A window that waits for the operator after a driver message (a restore's failure box, the
// restore conflicts, the import question and the import's closing box) runs a loop of its own
// in the main thread until he answers. Meanwhile the host thread hands over the next driver
// message (a received event would be stored) and nobody holds the lists lock.
TEST_F(DataModuleBackups, AWindowThatWaitsForTheOperatorHoldsUpNoDriverMessage) {
  THVXReceiverAccount* listed = AddListed(Account(1, 0xA1, 0x11));
  gKnownIds[7] = true;  // the account an import asks about
  const platform::ThreadId host = dm_->HostThreadID();
  int progress = 0;
  dm_->Events.OnImportProgress = [&](TDMHalvionReceiver&, int32_t) { ++progress; };
  struct TWindow {
    bool Opened = false, NextMessageHandled = false, ListsFree = false;
  };
  TWindow window;
  const auto waitForTheOperator = [&] {
    window.Opened = true;
    const int before = progress;
    EXPECT_TRUE(platform::PostThreadMessage(host, WM_ImportProgress, 1, 2));
    window.NextMessageHandled = main_.ProcessUntil([&] { return progress > before; }, 3000);
    window.ListsFree = std::async(std::launch::async, [] {
                         std::unique_lock lock(ReceiverListsLock, std::try_to_lock);
                         return lock.owns_lock();
                       }).get();
  };
  foundation::SetAppMessageHook([&](const std::string&, const std::string&, foundation::TMsgDlgType,
                                    const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
    waitForTheOperator();
    return foundation::mrOk;
  });
  dm_->Events.OnAccountsRestored = [&](TDMHalvionReceiver&, THVXReceiverAccountList&, THVXReceiverAccountList&) {
    waitForTheOperator();
  };
  dm_->Events.AskImportOverwrite = [&](TDMHalvionReceiver&, const std::string&) {
    waitForTheOperator();
    return TImportAnswer{kImportKeep, true};
  };
  dm_->Events.OnImportSuccessfull = [&](TDMHalvionReceiver&, int32_t) { waitForTheOperator(); };

  // A restore job of the listed account's copy under another number: its MAC address is in use.
  const auto restoreJob = [&] {
    auto job = std::make_shared<TBackupRestoreJob>();
    job->JobTag = brjtRestoreAccounts;
    job->Accounts.Add(Account(1, 0xA1, 0x22));
    return static_cast<uintptr_t>(dm_->BackupMgrThread()->JobList().Add(job));
  };
  const struct {
    const char* window;
    uint32_t message;
    std::function<uintptr_t()> wParam;
    std::function<intptr_t()> lParam;
  } cases[] = {
      {"the restore failure box", kMsgEventsRestoreEnded, [] { return static_cast<uintptr_t>(uint32_t{0x80004005u}); },
       [] { return intptr_t{0}; }},
      {"the restore conflicts window", kMsgAccountsRestoreEnded, [] { return uintptr_t{0}; },
       [&] { return static_cast<intptr_t>(restoreJob()); }},
      {"the import question", WM_ImportAccountExists, [] { return uintptr_t{7}; }, [] { return intptr_t{0}; }},
      {"the import's closing box", WM_ImportDone, [] { return uintptr_t{1}; }, [] { return intptr_t{0}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    window = TWindow{};
    ASSERT_TRUE(platform::PostThreadMessage(host, c.message, c.wParam(), c.lParam()));
    ASSERT_TRUE(PumpUntil([&] { return window.Opened; }));
    EXPECT_TRUE(window.NextMessageHandled);
    EXPECT_TRUE(window.ListsFree);
  }
  // The answer reached the driver after the question's window closed; the merge was done.
  EXPECT_EQ(gImportAnswers, std::vector<std::string>{"keep all"});
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), 1);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->GetItem(0), listed);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);

  // A question still waiting for its turn when the stop begins opens no window and the stop
  // goes on: the import is cancelled then, or by freeing the driver when the question's turn
  // comes only after the stop.
  window = TWindow{};
  gImportAnswers.clear();
  dm_->DispatchDriverMessage(TDMMessage{WM_ImportAccountExists, 7, 0});
  dm_->DataModuleDestroy();
  main_.ProcessUntil([] { return false; }, 50);
  EXPECT_FALSE(window.Opened);
  EXPECT_TRUE(gImportAnswers.empty() || gImportAnswers == std::vector<std::string>{"cancel"});
}

TEST_F(DataModuleBackups, ManualBackupsAreEncryptedWithTheBackupPasswordAndRestoresTakeTheirOwn) {
  AddListed(Account(1, 0xA1, 0x11));
  Store(1);
  Store(2);
  EXPECT_EQ(dm_->BackupAccounts(false, false), kEFail);
  EXPECT_EQ(dm_->BackupAccounts(true, true), 0);
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4101) == 1 && InternalEvents(4103) == 1; }));
  const auto accounts = Archives("manual accounts");
  const auto events = Archives("manual events");
  ASSERT_EQ(accounts.size(), 1u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(accounts[0].filename().string().rfind("M_HRVS7_Backup_Accounts_", 0), 0u) << accounts[0];
  EXPECT_EQ(events[0].filename().string().rfind("E_HRVS7_Backup_Events_", 0), 0u) << events[0];
  // Without the switch the events stay.
  EXPECT_EQ(dm_->HVXReceiverEventList()->Count(), 2);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);

  // Restores: a wrong password fails through the message box (its text never the password),
  // the backup password and a password of the job's own read the archives.
  dm_->InitAccountsRestore(accounts[0].string(), std::string("not the password"));
  ASSERT_TRUE(PumpUntil([&] { return boxes_.size() == 1; }));
  EXPECT_EQ(boxes_[0].rfind("HRVS-7|", 0), 0u) << boxes_[0];
  EXPECT_EQ(boxes_[0].find(kPassword), std::string::npos);
  EXPECT_EQ(boxes_[0].find("not the password"), std::string::npos);
  EXPECT_EQ(InternalEvents(4102), 0u);

  TBackupRestoreJob* restoredEvents = nullptr;
  dm_->Events.OnEventsRestored = [&](TDMHalvionReceiver&, TBackupRestoreJob* Job) { restoredEvents = Job; };
  dm_->InitEventsRestore(events[0].string());
  ASSERT_TRUE(PumpUntil([&] { return restoredEvents != nullptr; }));
  ASSERT_EQ(restoredEvents->Events.Count(), 2);
  EXPECT_EQ(restoredEvents->Events.Item(1)->ReceivedFrom, "event 2");
  EXPECT_EQ(InternalEvents(4104), 1u);
  // The restore job stays listed until the restored-events view is done with it.
  const int32_t restoreJob = restoredEvents->JobId;
  ASSERT_NE(dm_->BackupMgrThread()->JobList().GetJob(restoreJob), nullptr);
  dm_->DeleteRestoredEventJob(restoreJob);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().GetJob(restoreJob), nullptr);
  restoredEvents = nullptr;

  ASSERT_TRUE(dm_->HVXReceiverSettings()->SetBackupFilePassword("a later password"));
  const std::string other = (root_ / "other.zip").string();
  std::vector<std::unique_ptr<THVXReceiverAccount>> archived;
  archived.push_back(Account(9, 0xC9, 0x99));
  WriteAccountsArchive(other, std::move(archived), "typed by the operator");
  bool merged = false;
  dm_->Events.OnAccountsRestored = [&](TDMHalvionReceiver&, THVXReceiverAccountList&, THVXReceiverAccountList&) {
    merged = true;
  };
  dm_->InitAccountsRestore(other, std::string("typed by the operator"));
  ASSERT_TRUE(PumpUntil([&] { return merged; }));
  EXPECT_NE(dm_->GetAccount(9), nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
}

// Events archived by a complete backup go, rows and list entries; an event stored between the
// copy and the completion, and rows the list does not hold, stay.
TEST_F(DataModuleBackups, ACompleteEventsBackupDeletesExactlyTheArchivedEvents) {
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.EventBackupDeleteOldEvents = true;
  s.EventBackupIntervalTimeUnit = 2;
  s.EventBackupInterval = 1;
  dm_->SetUpEventBackupTime();
  {
    THVXReceiverEvent beyond;
    beyond.ReceivedFrom = "beyond the list";
    InsertEventRow(db_.Connection(), beyond);
  }
  Store(1);
  Store(2);
  Store(3);
  int cleared = 0;
  dm_->Events.OnClearVSTEvents = [&](TDMHalvionReceiver&) { ++cleared; };
  ASSERT_TRUE(main_.Tick(TModuleTimer::AutomaticEventsBackup));
  const int32_t late = Store(4)->EventId;
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4103) == 1; }));
  EXPECT_EQ(ListedEvents(), std::vector<std::string>{"event 4"});
  EXPECT_EQ(Count("SELECT count(*) FROM events"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM events WHERE event_id = " + std::to_string(late)), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM events WHERE event_receivedfrom = 'beyond the list'"), 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(Archives("auto events").size(), 1u);
}

// A backup that wrote no archive raises no "backup made" event: the failure is reported (the
// backup window shows it), and an events backup deletes nothing.
TEST_F(DataModuleBackups, AFailedBackupIsReportedAndDeletesNothing) {
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.ManualEventBackupDeleteOldEvents = true;
  // The archives' folders cannot be made below a file.
  std::ofstream(root_ / "a file") << "x";
  s.ManualEventBackupDir = (root_ / "a file" / "events").string();
  s.ManualAccountBackupDir = (root_ / "a file" / "accounts").string();
  std::vector<std::pair<bool, int32_t>> failed;
  dm_->Events.OnBackupFailed = [&](TDMHalvionReceiver&, bool Accounts, int32_t Code) {
    failed.emplace_back(Accounts, Code);
  };
  AddListed(Account(1, 0xA1, 0x11));
  Store(1);
  Store(2);
  EXPECT_EQ(dm_->BackupAccounts(true, true), 0);
  ASSERT_TRUE(PumpUntil([&] { return failed.size() == 2; }));
  std::sort(failed.begin(), failed.end());
  EXPECT_FALSE(failed[0].first);
  EXPECT_TRUE(failed[1].first);
  for (const auto& [accounts, code] : failed) EXPECT_LT(code, 0) << accounts;
  EXPECT_EQ(InternalEvents(4101), 0u);
  EXPECT_EQ(InternalEvents(4103), 0u);
  EXPECT_EQ(ListedEvents(), (std::vector<std::string>{"event 1", "event 2"}));
  EXPECT_EQ(Count("SELECT count(*) FROM events"), 2);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);
}

// A new installation's settings name no backup folder: the archives (accounts with their
// keys) go to the installation's own backup folder, readable by the owner only; nothing is
// written to the working folder.
TEST_F(DataModuleBackups, UnsetBackupFoldersAreTheInstallationsOwn) {
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.ManualAccountBackupDir.clear();
  s.ManualEventBackupDir.clear();
  s.AccountBackupDir.clear();
  s.EventBackupDir = "relative events";
  const fs::path work = root_ / "working folder";
  fs::create_directories(work);
  const fs::path before = fs::current_path();
  fs::current_path(work);
  AddListed(Account(1, 0xA1, 0x11));
  Store(1);
  EXPECT_EQ(dm_->BackupAccounts(true, true), 0);
  dm_->PrepareAccountsForBackup(btAutoAccount);
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4101) == 2 && InternalEvents(4103) == 1; }));
  dm_->PrepareEventsForBackup(btAutoEvent);
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4103) == 2; }));
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(work));
  const fs::path own = root_ / "docs" / "Halvion Security Systems" / "Backup" / "HRVS-7";
  EXPECT_EQ(fs::path(TDMHalvionReceiver::InstallationBackupFolder(true)), own / "Accounts");
  std::vector<fs::path> archives;
  for (const fs::path& folder : {own / "Accounts", own / "Events", own / "Events" / "relative events"})
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) archives.push_back(entry.path());
  ASSERT_EQ(archives.size(), 4u);
  for (const fs::path& archive : archives)
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << archive;
  EXPECT_EQ(fs::status(own / "Accounts").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DataModuleBackups, TheAutomaticEventsBackupIntervalIn64Bits) {
  struct Case {
    uint8_t unit;
    int32_t interval;
    bool enabled;
    uint64_t ms;
  };
  const Case cases[] = {
      {2, 5, true, 5ull * 3'600'000},
      {3, 60, true, 60ull * 86'400'000},  // beyond 32 bits
      {3, 30, true, 30ull * 86'400'000},  // beyond 31 bits
      {1, 5, false, 0},                   // minutes: off
      {0, 5, false, 0},                   // seconds: off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " x " + std::to_string(c.interval));
    dm_->HVXReceiverSettings()->EventBackupIntervalTimeUnit = c.unit;
    dm_->HVXReceiverSettings()->EventBackupInterval = c.interval;
    dm_->SetUpEventBackupTime();
    EXPECT_EQ(main_.TimerEnabled(TModuleTimer::AutomaticEventsBackup), c.enabled);
    if (c.enabled) {
      EXPECT_EQ(main_.Interval(TModuleTimer::AutomaticEventsBackup), c.ms);
    }
  }
}

TEST_F(DataModuleBackups, TheAccountListIsCopiedUnderTheListsLock) {
  AddListed(Account(1, 0xA1, 0x11));
  std::promise<void> held, release;
  std::thread holder([&] {
    std::lock_guard lock(ReceiverListsLock);
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  auto backup = std::async(std::launch::async, [&] { dm_->PrepareAccountsForBackup(btManualAccount); });
  EXPECT_EQ(backup.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  release.set_value();
  holder.join();
  backup.get();
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4101) == 1; }));
  EXPECT_EQ(Archives("manual accounts").size(), 1u);
}

TEST_F(DataModuleBackups, ProfilesAreStoredInOneTransactionAndReachTheDriverAfterIt) {
  THVXReceiverProfile* five = dm_->AddSecurityProfile();
  THVXReceiverProfile* six = dm_->AddSecurityProfile();
  ASSERT_NE(five, nullptr);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(five->ProfileID(), 5);
  EXPECT_EQ(six->ProfileID(), 6);
  EXPECT_EQ(dm_->GetSecurityProfile(6), six);
  five->SetSupervisionTimeOut(120);
  six->SetSupervisionTimeOut(180);
  for (int i = 0; i <= 4; ++i) dm_->HVXReceiverProfileList()->GetItem(i)->SetChanged(false);

  // A row that cannot be written stores none and tells the driver nothing.
  db_.Connection().Execute(
      "CREATE TRIGGER refuse_six BEFORE INSERT ON profiles WHEN NEW.ProfileId = 6 BEGIN "
      "SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_ANY_THROW(dm_->SaveProfilesToDB());
  EXPECT_EQ(Count("SELECT count(*) FROM profiles WHERE ProfileId >= 5"), 0);
  EXPECT_TRUE(gProfilesSent.empty());
  EXPECT_TRUE(five->Changed());

  db_.Connection().Execute("DROP TRIGGER refuse_six");
  EXPECT_EQ(dm_->SaveProfilesToDB(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM profiles"), 7);
  EXPECT_EQ(Count("SELECT SupervisionTime FROM profiles WHERE ProfileId = 6"), 180);
  EXPECT_EQ(gProfilesSent, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(gProfileRowsAtSend, (std::vector<int64_t>{7, 7}));
  EXPECT_FALSE(six->Changed());
  EXPECT_GT(six->ItemID, 0);

  // Saved again unchanged: rows edited in place, nothing sent.
  EXPECT_EQ(dm_->SaveProfilesToDB(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM profiles"), 7);
  EXPECT_EQ(gProfilesSent.size(), 2u);

  // Deleting: a built-in profile and one in use stay; a free one goes, its row first.
  five->AccountsCount = 1;
  EXPECT_EQ(dm_->DeleteSecurityProfile(2), 0);
  EXPECT_EQ(dm_->DeleteSecurityProfile(5), 0);
  // A row that cannot be deleted keeps the profile listed, as stored, and in the driver.
  db_.Connection().Execute("CREATE TRIGGER keep BEFORE DELETE ON profiles BEGIN SELECT RAISE(ABORT, 'kept'); END");
  EXPECT_EQ(dm_->DeleteSecurityProfile(6), kEFail);
  EXPECT_NE(dm_->GetSecurityProfile(6), nullptr);
  EXPECT_TRUE(gProfilesDeleted.empty());
  db_.Connection().Execute("DROP TRIGGER keep");
  EXPECT_EQ(dm_->DeleteSecurityProfile(6), 0);
  EXPECT_EQ(dm_->GetSecurityProfile(6), nullptr);
  EXPECT_NE(dm_->GetSecurityProfile(5), nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM profiles"), 6);
  EXPECT_EQ(gProfilesDeleted, std::vector<int32_t>{6});
  EXPECT_EQ(gProfileRowsAtDelete, std::vector<int64_t>{0});
}

// A completion message removes a job only of the kind it tells of.
TEST_F(DataModuleBackups, ACompletionMessageLeavesAJobOfAnotherKind) {
  struct Case {
    uint32_t message;
    TBackupRestoreJobTag listed;
  };
  const Case cases[] = {{kMsgAccountsBackupEnded, brjtBackupEvents},
                        {kMsgEventsBackupEnded, brjtBackupAccounts},
                        {kMsgAccountsRestoreEnded, brjtRestoreEvents}};
  TBackupRestoreJobList& jobs = dm_->BackupMgrThread()->JobList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto job = std::make_shared<TBackupRestoreJob>();
    job->JobTag = c.listed;
    const int32_t id = jobs.Add(job);
    dm_->DispatchDriverMessage(TDMMessage{c.message, 0, id});
    EXPECT_EQ(jobs.GetJob(id), job);
    jobs.Remove(id);
  }
}

TEST_F(DataModuleBackups, AccountsLoadedAndRegistrationsStartAutomaticAccountsBackups) {
  AddListed(Account(1, 0xA1, 0x11));
  dm_->DispatchDriverMessage(TDMMessage{WM_AccountsLoaded, 0, 0});
  ASSERT_TRUE(PumpUntil([&] { return InternalEvents(4101) == 1; }));
  EXPECT_EQ(Archives("auto accounts").size(), 1u);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);
}

}  // namespace data_module_backups_test
