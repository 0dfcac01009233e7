// The backup window end to end: the data module with the real driver (libHVNET.so), its
// backup manager (libzip), its settings file and database in a temporary installation,
// simulated panel IP modules on 127.0.0.1 and the main window's backup hooks. An
// administrator saves a new password, makes a manual backup, empties and refills the
// recycle bin, restores both archives (one under an earlier password) and imports the
// driver's account file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <set>

#include "driver/exports/hvnet_exports.h"
#include "forms/accounts/accounts_form.h"
#include "forms/backup/backup_commands.h"
#include "forms/backup/backup_restore_form.h"
#include "forms/backup/manual_backup_form.h"
#include "forms/backup/restore_conflicts_form.h"
#include "forms/backup/tests/backup_fixture.h"
#include "forms/import_overwrite_form.h"
#include "forms/import_progress_form.h"
#include "forms/main/events_form.h"
#include "platform/clock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "tools/peers/ip_module_sim.h"

namespace backup_e2e_test {

namespace fs = std::filesystem;
using backup_fixture::ArchiveOpens;
using backup_fixture::FilesIn;
using forms::TfrmBackupRestore;

constexpr char kReceiverPassword[] = "r7x2q9";

// Answers the modal windows the backup road opens while the data module's messages run.
class ModalAnswers {
 public:
  std::vector<std::string> Conflicts;  // "same/in use" row counts, then the numbers
  int OverwriteQuestions = 0;
  ModalAnswers() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* w = qobject_cast<forms::TfrmAccountRestoreConflicts*>(modal)) {
        std::string rows = std::to_string(w->VSTDuplicateAccountNo->topLevelItemCount()) + "/" +
                           std::to_string(w->VSTDuplicateMACAddress->topLevelItemCount());
        for (QTreeWidget* grid : {w->VSTDuplicateAccountNo, w->VSTDuplicateMACAddress})
          for (int i = 0; i < grid->topLevelItemCount(); ++i)
            rows += " " + grid->topLevelItem(i)->text(0).toStdString();
        Conflicts.push_back(rows);
        w->btnClose->click();
      } else if (auto* q = qobject_cast<forms::TfrmImportOverwriteAccount*>(modal)) {
        ++OverwriteQuestions;
        q->cbxApplyToAll->setChecked(true);
        q->btnKeep->click();
      }
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

class BackupEndToEnd : public backup_fixture::BackupWindow {
 protected:
  void SetUp() override {
    backup_fixture::BackupWindow::SetUp();
    form_ = std::make_unique<forms::TfrmEvents>(*dm_, std::vector<std::string>{});
    forms::ConnectBackupCommands(*form_, *dm_);
  }
  // The receiver on the real driver with WAN on 127.0.0.1.
  void StartDataModule() override {
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    wanPort_ = ip_module_peers::FreeUdpPort();
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(wanPort_, kReceiverPassword));
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    receiver::ConnectBackupManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
  }
  void TearDown() override {
    form_.reset();
    dm_.reset();
    backup_fixture::BackupWindow::TearDown();
  }

  peers::IpModuleSimOptions Module(uint8_t MacLast, uint8_t NumberHigh) const {
    peers::IpModuleSimOptions options;
    options.password = kReceiverPassword;
    options.mac[5] = MacLast;
    options.accountNo = {NumberHigh, 0x34, 0x56, 0x78};
    return options;
  }
  receiver::THVXReceiverAccount* ByMac(uint8_t MacLast) { return backup_fixture::AccountByMac(*dm_, MacLast); }
  int64_t Rows(const std::string& Sql) {
    const auto text = db_.Connection().QueryText(Sql);
    return text && !text->empty() ? std::stoll(*text) : -1;
  }
  bool Wait(const std::function<bool()>& Done, int Ms = 20000) { return backup_fixture::WaitFor(main_, Done, Ms); }
  // Fills the Backup page's folders and saves a new password (and a daily interval).
  void SavePassword(const std::string& Password) {
    TfrmBackupRestore window(form_.get(), *dm_);
    window.Init(forms::bpBackup);
    window.edtCurrentPassword->setText(QString::fromStdString(Password));
    window.edtConfirmPassword->setText(QString::fromStdString(Password));
    window.cbxEventBackupTimeUnit->setCurrentIndex(1);
    window.cbxEventBackupInterval->setCurrentIndex(0);
    ASSERT_TRUE(window.SaveClick());
  }

  uint16_t wanPort_ = 0;
  std::unique_ptr<forms::TfrmEvents> form_;
};

TEST_F(BackupEndToEnd, BackupRestoreRecycleBinAndImportThroughTheWindow) {
  ModalAnswers modal;
  // Five modules; 0x41 and 0x42 share their account number.
  std::vector<std::unique_ptr<peers::IpModuleSim>> modules;
  const std::pair<uint8_t, uint8_t> kModules[] = {{0x41, 0x11}, {0x42, 0x11}, {0x43, 0x22}, {0x44, 0x33}, {0x45, 0x44}};
  for (const auto& [mac, number] : kModules) {
    modules.push_back(std::make_unique<peers::IpModuleSim>(Module(mac, number)));
    ASSERT_TRUE(ip_module_peers::RegisterModule(main_, *modules.back(), wanPort_));
  }
  ASSERT_TRUE(Wait([&] { return dm_->HVXReceiverAccountList()->Count() == 5; }));
  ASSERT_TRUE(Wait([&] { return dm_->HVXReceiverEventList()->Count() > 0; }));

  // Save with a new confirmed password and a daily interval: the private settings file holds
  // them, and the automatic events backup, off before, is armed again.
  Settings().EventBackupIntervalTimeUnit = 0;
  dm_->SetUpEventBackupTime();
  ASSERT_FALSE(main_.TimerEnabled(receiver::TModuleTimer::AutomaticEventsBackup));
  SavePassword("first pass");
  EXPECT_TRUE(main_.TimerEnabled(receiver::TModuleTimer::AutomaticEventsBackup));
  {
    receiver::THVXReceiverSettings file;
    file.IniFileName = receiver::ReceiverSettingsFileName();
    ASSERT_EQ(file.ReadFromIniFile(""), 0);
    EXPECT_EQ(file.BackupFilePassword(), "first pass");
    EXPECT_EQ(file.EventBackupIntervalTimeUnit, 3);
    struct stat st {};
    ASSERT_EQ(::stat(receiver::ReceiverSettingsFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }

  // A manual backup of both kinds: two archives with the prefix and today's date.
  {
    TfrmBackupRestore window(form_.get(), *dm_);
    window.Init(forms::bpBackup);
    forms::TfrmManualBackup& manual = *window.FfrmManualBackup;
    QTimer::singleShot(0, [&] {
      manual.edtAccountBackupFolder->setText(QString::fromStdString((root_ / "manual accounts").string()));
      manual.edtEventBackupFolder->setText(QString::fromStdString((root_ / "manual events").string()));
      manual.edtAccountFileNamePrefix->setText("Hand_");
      manual.edtEventFileNamePrefix->setText("Hand_");
      manual.LaunchClick();
    });
    window.ManualBackupClick();
  }
  ASSERT_TRUE(Wait([&] {
    return FilesIn(root_ / "manual accounts").size() == 1 && FilesIn(root_ / "manual events").size() == 1;
  }));
  const platform::DateTimeParts today = platform::DecodeDateTime(platform::Now());
  const std::string date = std::to_string(today.day) + "_" + std::to_string(today.month) + "_" +
                           std::to_string(today.year) + "_";
  const std::string accountsArchive = FilesIn(root_ / "manual accounts").front().string();
  const std::string eventsArchive = FilesIn(root_ / "manual events").front().string();
  EXPECT_EQ(fs::path(accountsArchive).filename().string().rfind("Hand_HRVS7_Backup_Accounts_" + date, 0), 0u)
      << accountsArchive;
  EXPECT_EQ(fs::path(eventsArchive).filename().string().rfind("Hand_HRVS7_Backup_Events_" + date, 0), 0u)
      << eventsArchive;
  EXPECT_TRUE(ArchiveOpens(accountsArchive, "Accounts", "first pass"));
  EXPECT_FALSE(ArchiveOpens(accountsArchive, "Accounts", "wrong pass"));
  EXPECT_TRUE(ArchiveOpens(eventsArchive, "Events", "first pass"));
  EXPECT_FALSE(ArchiveOpens(eventsArchive, "Events", "wrong pass"));

  // Three accounts to the recycle bin; two restored link again, one deleted for good.
  // Sent there from the accounts window, as the operator does.
  ASSERT_NE(form_->FfrmAccounts, nullptr);
  for (const uint8_t mac : {0x41, 0x43, 0x44}) form_->FfrmAccounts->DeleteVstAccount(ByMac(mac));
  EXPECT_FALSE(ip_module_peers::LinkAcked(main_, *modules[2]));
  // The automatic account backups made so far (at each registration).
  ASSERT_TRUE(Wait([&] { return dm_->BackupMgrThread()->JobList().Count() == 0; }));
  std::set<fs::path> autoBefore;
  for (const fs::path& f : FilesIn(root_ / "auto accounts")) autoBefore.insert(f);
  {
    TfrmBackupRestore window(form_.get(), *dm_);
    window.Init(forms::bpRecycleBin);
    ASSERT_EQ(window.BinAccounts().size(), 3u);
    EXPECT_EQ(window.lblNoofAccounts->text(), "(3 Accounts)");
    window.SetMarked(ByMac(0x43), true);
    window.SetMarked(ByMac(0x44), true);
    window.RecycleBinRestoreClick();
    EXPECT_EQ(window.BinAccounts().size(), 1u);
    window.SetMarked(ByMac(0x41), true);
    answers_ = {foundation::mrYes};
    window.RecycleBinDeleteClick();
    EXPECT_EQ(window.BinAccounts().size(), 0u);
    EXPECT_EQ(window.lblNoofAccounts->text(), "(0 Accounts)");
  }
  EXPECT_TRUE(ip_module_peers::LinkAcked(main_, *modules[2]));
  EXPECT_TRUE(ip_module_peers::LinkAcked(main_, *modules[3]));
  EXPECT_EQ(ByMac(0x41), nullptr);
  EXPECT_EQ(Rows("SELECT count(*) FROM accounts WHERE hex(account_macaddress) = '001B9D102041'"), 0);
  // The automatic account backup of the delete, under the new password.
  ASSERT_TRUE(Wait([&] {
    for (const fs::path& f : FilesIn(root_ / "auto accounts"))
      if (!autoBefore.count(f) && ArchiveOpens(f.string(), "Accounts", "first pass")) return true;
    return false;
  }));

  // The accounts archive into a changed list: the purged 0x41 comes back beside 0x42 of its
  // number; 0x45, renumbered meanwhile, keeps its MAC address and is not restored.
  {
    const char number[4] = {0x55, 0x34, 0x56, 0x78};
    foundation::TMemoryStream stream(std::string(number, 4));
    ByMac(0x45)->SetAccountNo(&stream);
  }
  {
    TfrmBackupRestore window(form_.get(), *dm_);
    window.Init(forms::bpRestore);
    window.edtAccountRestoreFilename->setText(QString::fromStdString(accountsArchive));
    window.RestoreClick();
  }
  ASSERT_TRUE(Wait([&] { return !modal.Conflicts.empty(); }));
  EXPECT_EQ(modal.Conflicts, std::vector<std::string>{"1/1 1134 4434"});
  EXPECT_NE(ByMac(0x41), nullptr);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), 5);

  // The events archive after the password changed: the stored one fails, the typed earlier
  // one restores it.
  SavePassword("second pass");
  std::vector<int> restoredEvents;
  dm_->Events.OnEventsRestored = [&](receiver::TDMHalvionReceiver&, receiver::TBackupRestoreJob* Job) {
    restoredEvents.push_back(Job ? Job->Events.Count() : -1);
  };
  boxes_.clear();
  std::vector<std::string> failures;
  foundation::SetAppMessageHook([&](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                    const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
    failures.push_back(Msg);
    return foundation::mrOk;
  });
  const auto restoreEvents = [&](const char* Password) {
    TfrmBackupRestore window(form_.get(), *dm_);
    window.Init(forms::bpRestore);
    window.edtEventRestoreFileName->setText(QString::fromStdString(eventsArchive));
    window.edtEventRestorePassword->setText(Password);
    window.RestoreClick();
  };
  restoreEvents("");
  ASSERT_TRUE(Wait([&] { return !failures.empty(); }));
  EXPECT_TRUE(restoredEvents.empty());
  restoreEvents("first pass");
  ASSERT_TRUE(Wait([&] { return !restoredEvents.empty(); }));
  foundation::SetAppMessageHook({});
  EXPECT_GT(restoredEvents.front(), 0);

  // A driver account file of the registered accounts; 0x42 then leaves for good. Imported,
  // 0x42 is asked about (its number is 0x41's) and kept out; the others are updated.
  fs::create_directories(root_ / "driver backup");
  ::ConfigureHVNETBackupSettings(QString::fromStdString((root_ / "driver backup").string()).toStdU16String().c_str());
  ASSERT_GE(::BackupAccounts(), 0);
  ASSERT_EQ(FilesIn(root_ / "driver backup").size(), 1u);
  const fs::path importFile = root_ / "import copy.acc";
  fs::copy_file(FilesIn(root_ / "driver backup").front(), importFile);
  {
    receiver::THVXReceiverAccount* b = ByMac(0x42);
    form_->FfrmAccounts->DeleteVstAccount(b);
    foundation::TMemoryStream mac(b->AccountMACAddress().View());
    dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
  }
  ASSERT_EQ(dm_->HVXReceiverAccountList()->Count(), 4);
  picked_ = QString::fromStdString(importFile.string());
  boxes_.clear();
  forms::ImportAccountsClick(*form_);
  EXPECT_TRUE(form_->FfrmImportProgress->isVisible());
  ASSERT_TRUE(Wait([&] { return !boxes_.empty(); }));
  EXPECT_EQ(modal.OverwriteQuestions, 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"4 account(s) imported successfully"});
  EXPECT_FALSE(form_->FfrmImportProgress->isVisible());
  Wait([] { return false; }, 500);
  EXPECT_EQ(ByMac(0x42), nullptr);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), 4);
}

}  // namespace backup_e2e_test
