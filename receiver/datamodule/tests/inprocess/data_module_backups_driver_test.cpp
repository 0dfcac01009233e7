// The data module's backups and profiles with the real driver in this process (its exports
// compiled into this test, so that the test can move the driver's supervision clock), the
// real backup manager, a real database file and simulated panel IP modules over UDP on
// 127.0.0.1: restored accounts reach the driver and their modules link again, and a custom
// profile saved by the module makes the driver mark its silent module lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "common/records/text_routines.h"
#include "driver/account_registry.h"
#include "driver/monitoring_thread.h"
#include "driver/nrx840.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/ip_module_sim.h"

namespace data_module_backups_driver_test {

using namespace receiver;
namespace fs = std::filesystem;
constexpr const char* kIPRPassword = "r7x2q9";

class DataModuleBackupsWithDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("dm_backups_driver");
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    wanPort_ = ip_module_peers::FreeUdpPort();
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, kIPRPassword, [&](receiver::THVXReceiverSettings& settings) {
          ASSERT_TRUE(settings.SetBackupFilePassword("archives 4 pass"));
          settings.ManualAccountBackupDir = (root_ / "accounts").string();
          settings.AccountBackupDir = (root_ / "auto").string();
        }));
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");

    dm_ = std::make_unique<TDMHalvionReceiver>(main_, HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    ConnectBackupManager(*dm_);
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    driver_ = ReceiverSingleton();
    ASSERT_NE(driver_, nullptr);
  }
  void TearDown() override {
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  peers::IpModuleSimOptions Module(uint8_t macLast, uint8_t profile = 1) const {
    peers::IpModuleSimOptions options;
    options.password = kIPRPassword;
    options.profileId = profile;
    options.mac[5] = macLast;
    options.accountNo[1] = macLast;  // a number of its own (the first four digits count)
    return options;
  }
  void Pump(uint32_t ms) { ip_module_peers::Pump(main_, ms); }
  bool PumpUntil(const std::function<bool()>& done) { return main_.ProcessUntil(done, 20000); }
  bool RegisterModule(peers::IpModuleSim& module) { return ip_module_peers::RegisterModule(main_, module, wanPort_); }
  bool LinkAcked(peers::IpModuleSim& module) { return ip_module_peers::LinkAcked(main_, module); }
  int Accounts() const { return dm_->HVXReceiverAccountList()->Count(); }
  THVXReceiverAccount* AccountOf(uint8_t macLast) const {
    TMACAddress mac{};
    const uint8_t bytes[6] = {0x00, 0x1B, 0x9D, 0x10, 0x20, macLast};
    ByteArrayToMACAddress(bytes, mac);
    return dm_->HVXReceiverAccountList()->GetAccount(mac, tartIP);
  }
  bool Lost(int32_t accountId) {
    std::lock_guard guard(driver_->CS);
    const TNXIPRAccount* account = driver_->fAccounts.GetTNXIPRAccount(accountId);
    return account && account->fMonitoringStatus == kMonitoringLost;
  }
  std::vector<fs::path> Archives(const std::string& folder) const {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_ / folder, error)) found.push_back(entry.path());
    return found;
  }

  fs::path root_;
  uint16_t wanPort_ = 0;
  platform::MainLoop loop_;
  TLoopMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  TNRX840* driver_ = nullptr;
};

TEST_F(DataModuleBackupsWithDriver, RestoredAccountsReachTheDriverAndTheirModulesLinkAgain) {
  peers::IpModuleSim first(Module(0x30)), second(Module(0x31));
  ASSERT_TRUE(RegisterModule(first));
  ASSERT_TRUE(RegisterModule(second));
  ASSERT_TRUE(PumpUntil([&] { return Accounts() == 2 && AccountOf(0x31); }));
  ASSERT_EQ(dm_->BackupAccounts(true, false), 0);
  ASSERT_TRUE(PumpUntil([&] { return Archives("accounts").size() == 1 && dm_->BackupMgrThread()->JobList().Count() == 0; }));

  // The second module's account goes for good: the driver no longer answers it.
  THVXReceiverAccount* gone = AccountOf(0x31);
  gone->AccountStatus = tasDeleted;
  gone->AccountDeletionDate = 46010.5;
  dm_->MoveAccountToRecycleBin(gone, 0);
  foundation::TMemoryStream mac(gone->AccountMACAddress().View());
  dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
  ASSERT_EQ(Accounts(), 1);
  EXPECT_FALSE(LinkAcked(second));

  int duplicates = -1;
  dm_->Events.OnAccountsRestored = [&](TDMHalvionReceiver&, THVXReceiverAccountList& No, THVXReceiverAccountList& MAC) {
    duplicates = No.Count() + MAC.Count();
  };
  dm_->InitAccountsRestore(Archives("accounts")[0].string());
  ASSERT_TRUE(PumpUntil([&] { return duplicates >= 0; }));
  EXPECT_EQ(duplicates, 0);
  ASSERT_EQ(Accounts(), 2);
  ASSERT_NE(AccountOf(0x31), nullptr);
  EXPECT_EQ(db_.Connection().QueryText("SELECT count(*) FROM accounts"), "2");
  EXPECT_TRUE(LinkAcked(second));
  EXPECT_TRUE(LinkAcked(first));
}

// The driver's own events (a registration's internal events) are archived; a login stored
// while the backup runs stays, and so does everything after a backup that fails.
TEST_F(DataModuleBackupsWithDriver, AnAutomaticEventsBackupDeletesOnlyWhatItArchived) {
  THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.EventBackupDeleteOldEvents = true;
  std::ofstream(root_ / "a file") << "x";
  s.EventBackupDir = (root_ / "a file" / "events").string();  // cannot be made
  peers::IpModuleSim module(Module(0x50));
  ASSERT_TRUE(RegisterModule(module));
  const auto listed = [&] { return dm_->HVXReceiverEventList()->Count(); };
  const auto rows = [&] { return std::stoi(*db_.Connection().QueryText("SELECT count(*) FROM events")); };
  const auto troubles = [&](uint16_t trouble) {
    int n = 0;
    for (int i = 0; i < listed(); ++i) n += dm_->HVXReceiverEventList()->Item(i)->TroubleID == trouble;
    return n;
  };
  // The GUIDs of the listed events (the list is changed only in this thread).
  const auto guids = [&] {
    std::set<std::string> all;
    for (int i = 0; i < listed(); ++i) {
      const platform::Guid& g = dm_->HVXReceiverEventList()->Item(i)->EventGUID;
      all.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
    }
    return all;
  };
  ASSERT_TRUE(PumpUntil([&] { return troubles(4134) == 1; }));

  std::set<std::string> archived = guids();
  dm_->PrepareEventsForBackup(btAutoEvent);
  const auto ended = [&] { return dm_->BackupMgrThread()->JobList().Count() == 0; };  // its 1150 handled
  ASSERT_TRUE(PumpUntil(ended));
  std::set<std::string> now = guids();
  EXPECT_TRUE(std::includes(now.begin(), now.end(), archived.begin(), archived.end()));
  // A row is listed once its commit is reported back: compare when nothing is in between.
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  EXPECT_EQ(rows(), listed());

  s.EventBackupDir = (root_ / "events").string();
  archived = guids();
  dm_->PrepareEventsForBackup(btAutoEvent);
  dm_->Driver().InsertInternalEvent(4105, 0, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ended() && troubles(4105) == 1; }));
  Pump(200);
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  now = guids();
  for (int i = 0; i < listed(); ++i) {
    const THVXReceiverEvent& e = *dm_->HVXReceiverEventList()->Item(i);
    const std::string guid(reinterpret_cast<const char*>(&e.EventGUID), sizeof e.EventGUID);
    EXPECT_EQ(archived.count(guid), 0u) << e.TroubleID << " id " << e.EventId;
  }
  EXPECT_EQ(troubles(4134), 0);
  EXPECT_EQ(troubles(4105), 1);
  EXPECT_EQ(rows(), listed());
  EXPECT_EQ(Archives("events").size(), 1u);
}

TEST_F(DataModuleBackupsWithDriver, ASavedCustomProfileMakesTheDriverMarkItsSilentModuleLost) {
  THVXReceiverProfile* custom = dm_->AddSecurityProfile();
  ASSERT_NE(custom, nullptr);
  custom->SetProfileName("Short");
  custom->SetPollingInterval(25);
  custom->SetPollingRetries(3);
  custom->SetPollingRetryTimeOut(20);
  custom->SetSupervisionTimeOut(90);
  custom->SetEventTimeOut(20);
  custom->SetEventRetries(3);
  ASSERT_EQ(dm_->SaveProfilesToDB(), 0);

  // One module on the custom profile, one on the built-in profile 1 (two hours).
  peers::IpModuleSim shortOne(Module(0x40, custom->ProfileID())), longOne(Module(0x41, 1));
  ASSERT_TRUE(RegisterModule(shortOne));
  ASSERT_TRUE(RegisterModule(longOne));
  ASSERT_TRUE(PumpUntil([&] { return AccountOf(0x40) && AccountOf(0x41); }));
  const int32_t shortId = AccountOf(0x40)->AccountID();
  const int32_t longId = AccountOf(0x41)->AccountID();
  EXPECT_EQ(AccountOf(0x40)->AccountProfile, custom->ProfileID());
  ASSERT_TRUE(LinkAcked(shortOne));
  ASSERT_TRUE(LinkAcked(longOne));
  EXPECT_FALSE(Lost(shortId));

  // Silence past the custom supervision time and its grace, on the driver's clock; the
  // passes follow each other at once.
  driver_->fSupervisionClockShift += (90 + 15 + 5) * 1000LL;
  driver_->fMonitoringThread->SetPassDueTime(-200'000);
  EXPECT_TRUE(PumpUntil([&] { return Lost(shortId); }));
  driver_->fMonitoringThread->SetPassDueTime(-150'000'000);
  EXPECT_FALSE(Lost(longId));
}

}  // namespace data_module_backups_driver_test
