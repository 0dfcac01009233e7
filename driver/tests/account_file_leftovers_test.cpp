// A save of the account file that died between writing its temporary file and renaming it
// leaves a full copy of the accounts beside the file ("HVNET.acc.tmp-" and six letters or
// digits). The next load of the account file removes those leftovers, and only those: other
// files of the folder stay, whatever their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "driver/account_file.h"
#include "driver/account_registry.h"
#include "driver/driver_settings.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/tests/reporting_fixture.h"
#include "platform/thread_messages.h"

namespace account_file_leftovers_test {

namespace fs = std::filesystem;

std::unique_ptr<TNXIPRAccount> Account(uint8_t macLast, int32_t id) {
  auto account = std::make_unique<TNXIPRAccount>();
  account->fAccountId = id;
  account->fMACAddress = {1, 2, 3, 4, 5, macLast};
  account->fAccountNo = {1, 2, 3, macLast};
  account->fAccountKey.assign(32, static_cast<uint8_t>('A' + macLast));
  return account;
}

class AccountFileLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    platform::EnsureMessageQueue();
    accountFile_ = folder_.Path() + "/HVNET.acc";
    hvnet::SetAccountFilePath(accountFile_);
  }
  void TearDown() override {
    accfile::SetStopAfterTemporaryFile(false);
    hvnet::ResetLibrarySettings();
    platform::CloseMessageQueue();
  }

  std::unique_ptr<TNRX840> NewDriver() { return hvnet_test::NewDriverHostedHere(); }

  // A save that dies before its rename; its temporary file stays.
  void CrashDuringSave(TNRX840& driver) {
    accfile::SetStopAfterTemporaryFile(true);
    EXPECT_LT(driver.SaveToFile(accountFile_, true), 0);
    accfile::SetStopAfterTemporaryFile(false);
  }

  // Names in the folder (not below it).
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  // The regular files that look like the account file's own temporary files.
  std::set<std::string> Leftovers() const {
    std::set<std::string> names;
    for (const std::string& name : Names())
      if (std::regex_match(name, std::regex("HVNET\\.acc\\.tmp-[A-Za-z0-9]{6}")) &&
          fs::is_regular_file(fs::symlink_status(folder_.Path() + "/" + name)))
        names.insert(name);
    return names;
  }

  void Touch(const std::string& name) { std::ofstream(folder_.Path() + "/" + name) << "keep"; }

  hvnet_test::AccountKeyFile keyFile_;
  hvnet_test::TempFolder folder_;
  std::string accountFile_;
};

TEST_F(AccountFileLeftovers, TheLoadRemovesItsOwnUnfinishedSavesOnly) {
  // Files that only look alike: another file's leftover, other lengths, a character
  // mkostemp never uses, a suffix, a folder, a link, and a leftover one folder down.
  const std::set<std::string> others = {"Other.acc.tmp-AbC123", "HVNET.acc.tmp-AbC12",
                                        "HVNET.acc.tmp-AbC1234", "HVNET.acc.tmp-AbC_23",
                                        "HVNET.acc.tmp-AbC123.old", "xHVNET.acc.tmp-AbC123"};
  for (const std::string& name : others) Touch(name);
  fs::create_directory(folder_.Path() + "/HVNET.acc.tmp-Dir123");
  fs::create_directory(folder_.Path() + "/sub");
  Touch("sub/HVNET.acc.tmp-AbC123");
  Touch("target");
  fs::create_symlink(folder_.Path() + "/target", folder_.Path() + "/HVNET.acc.tmp-Lnk123");

  struct Case {
    const char* name;
    bool fileSaved;  // whether a save completed before the crash
    int32_t accounts;
  } cases[] = {
      {"crash after a completed save", true, 1},
      {"crash during the first save", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(accountFile_);
    auto driver = NewDriver();
    driver->fAccounts.Add(Account(1, 1).release());
    if (c.fileSaved) {
      ASSERT_EQ(driver->SaveToFile(accountFile_, true), 0);
    }
    driver->fAccounts.Add(Account(2, 2).release());
    CrashDuringSave(*driver);
    CrashDuringSave(*driver);
    ASSERT_EQ(Leftovers().size(), 2u);

    auto loading = NewDriver();
    loading->LoadFromFile(accountFile_, false);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(loading->fAccounts.GetCount(), c.accounts);
    for (const std::string& name : others) EXPECT_TRUE(Names().count(name)) << name;
    EXPECT_TRUE(fs::is_directory(folder_.Path() + "/HVNET.acc.tmp-Dir123"));
    EXPECT_TRUE(fs::is_symlink(folder_.Path() + "/HVNET.acc.tmp-Lnk123"));
    EXPECT_TRUE(fs::exists(folder_.Path() + "/sub/HVNET.acc.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(folder_.Path() + "/target"));
  }
}

TEST_F(AccountFileLeftovers, LoadingAnotherFileLeavesTheLeftoversBesideIt) {
  // A backup restored by the host is not the account file: what lies beside it is not ours
  // to remove.
  auto driver = NewDriver();
  driver->fAccounts.Add(Account(1, 1).release());
  const std::string backup = folder_.Path() + "/HVNET_2024-03-05-07-08-09-010.acc";
  ASSERT_EQ(driver->SaveToFile(backup, true), 0);
  Touch("HVNET_2024-03-05-07-08-09-010.acc.tmp-AbC123");
  ASSERT_EQ(driver->LoadFromFile(backup, true), 0);
  EXPECT_TRUE(Names().count("HVNET_2024-03-05-07-08-09-010.acc.tmp-AbC123"));
}

}  // namespace account_file_leftovers_test
