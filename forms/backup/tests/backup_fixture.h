// The backup window's tests: the data module with its backup manager (libzip archives) on a
// temporary installation and database file, a stand-in of the driver's exports, and the
// operator's answers to the window's questions.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/backup/backup_hooks.h"
#include "foundation/app_message.h"
#include "platform/main_loop.h"
#include "receiver/backup/backup_archive.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/testing/test_installation.h"

namespace backup_fixture {

namespace fs = std::filesystem;

// The internal events the stand-in driver was given.
inline std::vector<int32_t>& InternalEvents() {
  static std::vector<int32_t> events;
  return events;
}

inline receiver::THVNETDriverApi BackupDriver() {
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  // No account is known to the driver: a restored id is taken as it is.
  d.GetRegisteredAccountFromID = [](TRegisteredAccountInfo*, int32_t) { return static_cast<int32_t>(0x80004005u); };
  d.InsertInternalEvent = [](int32_t EventId, int32_t, const uint8_t*) { InternalEvents().push_back(EventId); };
  return d;
}

// An account of the bin (or live), with its MAC address ending in MacLast and its number
// starting with NumberHigh.
inline std::unique_ptr<receiver::THVXReceiverAccount> MakeAccount(int32_t Id, uint8_t MacLast, uint8_t NumberHigh,
                                                                 receiver::TAccountStatus Status) {
  auto account = std::make_unique<receiver::THVXReceiverAccount>();
  account->SetAccountID(Id);
  const char mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, static_cast<char>(MacLast)};
  foundation::TMemoryStream macStream(std::string(mac, 6));
  account->SetAccountMACAddress(&macStream);
  const char number[4] = {static_cast<char>(NumberHigh), 0x34, 0x56, 0x78};
  foundation::TMemoryStream numberStream(std::string(number, 4));
  account->SetAccountNo(&numberStream);
  account->SetAccountRegistrationType(tartIP);
  account->AccountProfile = 1;
  account->AccountStatus = Status;
  account->AccountRegistrationDate = 46000.25;
  if (Status == receiver::tasDeleted) account->AccountDeletionDate = 46001.5;
  return account;
}

// Whether the archive's one entry opens with that password.
inline bool ArchiveOpens(const std::string& Archive, const char* Entry, const std::string& Password) {
  zip_t* zip = nullptr;
  if (receiver::OpenBackupArchive(Archive, zip) != 0) return false;
  std::string bytes;
  int error = 0;
  const bool read =
      receiver::ReadBackupEntry(zip, Entry, Password, 1u << 30, nullptr, bytes, error) ==
          receiver::TReadEntryResult::Read &&
      !bytes.empty();
  receiver::CloseBackupArchive(zip);
  return read;
}

inline std::vector<fs::path> FilesIn(const fs::path& Folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

// The listed account whose MAC address ends in MacLast (null when none).
inline receiver::THVXReceiverAccount* AccountByMac(receiver::TDMHalvionReceiver& DM, uint8_t MacLast) {
  receiver::THVXReceiverAccountList& list = *DM.HVXReceiverAccountList();
  for (int i = 0; i < list.Count(); ++i) {
    receiver::THVXReceiverAccount* a = list.GetItem(i);
    const std::string_view mac = a->AccountMACAddress().View();
    if (mac.size() == 6 && static_cast<uint8_t>(mac[5]) == MacLast) return a;
  }
  return nullptr;
}

// Runs the application's and the data module's events until Done holds (or Ms pass).
inline bool WaitFor(receiver::TMainThread& Main, const std::function<bool()>& Done, int Ms = 10000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!Done() && elapsed.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Main.ProcessUntil([] { return false; }, 10);
  }
  return Done();
}

class BackupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InternalEvents().clear();
    root_ = test_installation::MakeTestInstallation("forms_backup");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    StartDataModule();
    ASSERT_TRUE(dm_);
    dm_->SetCurrentOperatorID(0);
    receiver::THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
    ASSERT_TRUE(s.SetBackupFilePassword("stored secret"));
    for (const char* f : {"auto accounts", "auto events", "manual accounts", "manual events"})
      fs::create_directories(root_ / f);
    s.AccountBackupDir = (root_ / "auto accounts").string();
    s.EventBackupDir = (root_ / "auto events").string();
    s.AccountBackupPrefix = "A_";
    s.EventBackupPrefix = "E_";
    s.EventBackupInterval = 60;
    s.EventBackupIntervalTimeUnit = 2;
    ASSERT_EQ(s.WriteToInifile(""), 0);
    forms::BackupHooks().MessageBox = [this](QWidget*, const std::string& Text, foundation::TMsgDlgType,
                                             const std::vector<foundation::TMsgDlgBtn>&) {
      boxes_.push_back(Text);
      if (answers_.empty()) return foundation::mrOk;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    forms::BackupHooks().PickFolder = [this](QWidget*, const QString&, const QString& Start) {
      return picked_.isEmpty() ? Start : picked_;
    };
    forms::BackupHooks().PickFile = [this](QWidget*, const QString&, const QString& Filter, const QString&) {
      filters_.push_back(Filter.toStdString());
      return picked_;
    };
  }
  void TearDown() override {
    forms::ResetBackupHooks();
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }
  // The data module on the stand-in driver, with its backup manager.
  virtual void StartDataModule() {
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, BackupDriver());
    receiver::ConnectBackupManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
  }
  receiver::THVXReceiverSettings& Settings() { return *dm_->HVXReceiverSettings(); }
  // Adds the account to the data module's list and its row.
  receiver::THVXReceiverAccount* Add(std::unique_ptr<receiver::THVXReceiverAccount> Account) {
    receiver::THVXReceiverAccount* a = Account.get();
    dm_->HVXReceiverAccountList()->Add(std::move(Account));
    EXPECT_EQ(dm_->SaveAccountToDB(a), 0);
    return a;
  }

  fs::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::vector<std::string> boxes_;
  std::deque<int> answers_;
  QString picked_;
  std::vector<std::string> filters_;
};

}  // namespace backup_fixture
