// The main window's backup menu: the rights check, the converter started without a shell
// in the program folder, the account import's file name and progress, and the conflicts
// window after an accounts restore.
#include "forms/backup/backup_commands.h"

#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "forms/backup/restore_conflicts_form.h"
#include "forms/backup/tests/backup_fixture.h"
#include "forms/import_progress_form.h"
#include "forms/main/events_form.h"

namespace backup_commands_test {

using backup_fixture::BackupWindow;
namespace fs = std::filesystem;

// Drives the main window's backup commands through a TfrmEvents built on the fixture's data
// module, with message boxes and file picks answered by the fixture's hooks. ConnectBackupCommands
// joins window and data module, so a test can call a command directly or fire one of dm_->Events
// and look at the window. The window is made after the data module and must go before it.
class BackupMenu : public BackupWindow {
 protected:
  void SetUp() override {
    BackupWindow::SetUp();
    form_ = std::make_unique<forms::TfrmEvents>(*dm_, std::vector<std::string>{});
    forms::ConnectBackupCommands(*form_, *dm_);
  }
  void TearDown() override {
    // The window lets go of its handlers in dm_->Events when it is destroyed, so dm_ must still
    // exist here; the base TearDown frees it.
    form_.reset();
    BackupWindow::TearDown();
  }
  std::unique_ptr<forms::TfrmEvents> form_;
};

TEST_F(BackupMenu, OnlyAnAdministratorOpensTheBackupWindow) {
  dm_->SetCurrentOperatorID(7);  // no such operator: a guest
  for (int tag : {forms::bmBackup, forms::bmRestore, forms::bmRecycleBin}) form_->OnBackupMenu(*form_, tag);
  EXPECT_EQ(boxes_, std::vector<std::string>(3, "You do not have enough rights to access this menu"));
}

TEST_F(BackupMenu, TheConverterStartsWithoutAShellInTheProgramFolderOrIsNamedInAnError) {
  // A folder name a shell would split and run.
  const fs::path folder = root_ / "bin; touch shell-ran";
  fs::create_directories(folder);
  const fs::path converter = folder / forms::kConverterFileName;
  struct Case {
    const char* what;
    const char* script;  // nullptr: no file
    int mode;
    bool started;
  };
  const Case cases[] = {
      {"missing", nullptr, 0, false},
      {"not executable", "#!/bin/sh\npwd > started\n", 0644, false},
      {"executable", "#!/bin/sh\npwd > started\n", 0755, true},
  };
  // The cases share one path and the startable script comes last, so the file "started" can come
  // from that run alone.
  for (const Case& c : cases) {
    boxes_.clear();
    if (c.script) {
      // The temporary stream closes at the end of this statement, so the script is complete on
      // disk before it gets its mode and is started.
      std::ofstream(converter) << c.script;
      ::chmod(converter.c_str(), c.mode);
    }
    EXPECT_EQ(forms::StartConverter(form_.get(), folder.string()), c.started) << c.what;
    if (!c.started) {
      EXPECT_EQ(boxes_, std::vector<std::string>{"Unable to start NRX840DBConvert."}) << c.what;
    }
  }
  ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return fs::exists(folder / "started"); }));
  std::string pwd;
  // The shell creates the file for the redirection before pwd writes to it, so the file is reread
  // until a line is there.
  backup_fixture::WaitFor(main_, [&] {
    std::ifstream in(folder / "started");
    std::getline(in, pwd);
    return !pwd.empty();
  });
  EXPECT_EQ(pwd, folder.string());
  EXPECT_FALSE(fs::exists(root_ / "shell-ran"));
  EXPECT_FALSE(fs::exists("shell-ran"));
}

TEST_F(BackupMenu, TheImportGetsTheChosenNameAsUTF16AndShowsItsProgress) {
  std::u16string given;
  int32_t answer = -1;
  const auto import = [&](const char16_t* Name) {
    given = Name;
    return answer;
  };
  // The bytes c5 84 and e2 82 ac are UTF-8 for U+0144 and U+20AC, one UTF-16 unit each in the name
  // expected below.
  picked_ = QString::fromUtf8("/data/Ko\xc5\x84to \xe2\x82\xac.acc");
  forms::ImportAccountsClick(*form_, import);
  EXPECT_EQ(given, u"/data/Ko\u0144to \u20ac.acc");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Unable to import the selected ACC file"});
  EXPECT_FALSE(form_->FfrmImportProgress->isVisible());
  boxes_.clear();
  answer = 0;
  // A value left from an earlier import must be back at 0 when the progress window opens again.
  form_->FfrmImportProgress->SetProgress(40);
  forms::ImportAccountsClick(*form_, import);
  EXPECT_TRUE(form_->FfrmImportProgress->isVisible());
  EXPECT_EQ(form_->FfrmImportProgress->Progress(), 0);
  dm_->Events.OnImportProgress(*dm_, 55);
  EXPECT_EQ(form_->FfrmImportProgress->Progress(), 55);
  dm_->Events.OnImportSuccessfull(*dm_, 3);
  EXPECT_FALSE(form_->FfrmImportProgress->isVisible());
  EXPECT_EQ(boxes_, std::vector<std::string>{"3 account(s) imported successfully"});
  // Nothing chosen: nothing imported.
  given.clear();
  picked_.clear();
  forms::ImportAccountsClick(*form_, import);
  EXPECT_TRUE(given.empty());
}

TEST_F(BackupMenu, AnAccountsRestoreWithConflictsShowsTheConflictsWindow) {
  receiver::THVXReceiverAccountList sameNumber, macInUse;
  std::vector<std::string> shown;
  QTimer closer;
  closer.setInterval(10);
  // The conflicts window is modal and holds up OnAccountsRestored until it closes. The timer still
  // fires in its event loop, notes the row counts and clicks Close.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* w = qobject_cast<forms::TfrmAccountRestoreConflicts*>(QApplication::activeModalWidget())) {
      shown.push_back(std::to_string(w->VSTDuplicateAccountNo->topLevelItemCount()) + "/" +
                      std::to_string(w->VSTDuplicateMACAddress->topLevelItemCount()));
      w->btnClose->click();
    }
  });
  closer.start();
  // With both lists empty no window may open, so nothing is noted.
  dm_->Events.OnAccountsRestored(*dm_, sameNumber, macInUse);
  EXPECT_TRUE(shown.empty());
  macInUse.Add(backup_fixture::MakeAccount(4, 4, 0x14, receiver::tasActive));
  dm_->Events.OnAccountsRestored(*dm_, sameNumber, macInUse);
  EXPECT_EQ(shown, std::vector<std::string>{"0/1"});
  // The window goes with the main window's part of the data module.
  form_.reset();
  EXPECT_FALSE(dm_->Events.OnAccountsRestored);
}

}  // namespace backup_commands_test
